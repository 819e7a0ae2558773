// Call-stack capture where no structured exceptions exist: the report holds
// the memory log only.
#include <cstdio>

#include "misc/debug.h"

namespace QXMISC {

void installExceptionTranslator() {}

void captureCallStack(std::string& out, int /*skip*/) {
  std::fflush(stdout);
  out += buildDebugReport(nullptr);
}

}  // namespace QXMISC
