// Call stack of the current thread, one (location, symbol) pair per frame, for
// the memory displayer's dump.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace QXMISC {

typedef std::vector<std::pair<std::string, std::string> > TCallStack;

// Frames of the calling thread, innermost first, the caller of this function first.
void getCurrentCallStack(TCallStack& frames);

}  // namespace QXMISC
