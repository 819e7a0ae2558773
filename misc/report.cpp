#include "misc/report.h"

#include "misc/command.h"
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

// Every module that logs links this file; the reference below brings the
// built-in console commands along with it.
extern const int* const BuiltInCommandsLink;
const int* const BuiltInCommandsLink = &BuiltInCommandsAnchor;

}  // namespace QXMISC
