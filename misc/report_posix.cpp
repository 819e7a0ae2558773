#include "misc/call_stack.h"
#include "misc/debug.h"
#include "misc/report.h"

namespace QXMISC {

std::string buildDebugReport(const void* /*exceptionPointers*/) {
  std::string text = "\nCallstack:\n-------------------------------\n-------------------------------\n\n";
  appendMemoryLog(text);
  return text;
}

void getCurrentCallStack(TCallStack& frames) { frames.clear(); }

}  // namespace QXMISC
