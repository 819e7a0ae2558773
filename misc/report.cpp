#include "misc/report.h"

#include "misc/mem_displayer.h"

namespace QXMISC {

void appendMemoryLog(std::string& out) {
  out += "Log with no filter:\n";
  out += "-------------------------------\n";
  if (DefaultMemDisplayer)
    DefaultMemDisplayer->appendTo(out);
  else
    out += "No log\n";
  out += "-------------------------------\n";
}

}  // namespace QXMISC
