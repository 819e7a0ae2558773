// Text of an EDebug where no structured exceptions or symbols exist: an empty
// call stack, then the memory log.
#include "misc/debug.h"
#include "misc/report.h"

namespace QXMISC {

std::string buildDebugReport(const void* /*exceptionPointers*/) {
  std::string text = "\nCallstack:\n-------------------------------\n-------------------------------\n\n";
  appendMemoryLog(text);
  return text;
}

}  // namespace QXMISC
