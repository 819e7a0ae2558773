// Text of an EDebug: the call stack of the exception's context, then the
// memory log; and the call stack of the current thread.
//
// Lacks for now: symbol look-up and stack walking (the frame list is empty).
#include <windows.h>

#include "misc/call_stack.h"
#include "misc/debug.h"
#include "misc/report.h"

namespace QXMISC {

std::string buildDebugReport(const void* exceptionPointers) {
  if (!exceptionPointers) return "Unknown exception, don't have context.";
  std::string text;
  text += "\nCallstack:\n";
  text += "-------------------------------\n";
  text += "-------------------------------\n";
  text += "\n";
  appendMemoryLog(text);
  return text;
}

void getCurrentCallStack(TCallStack& frames) { frames.clear(); }

}  // namespace QXMISC
