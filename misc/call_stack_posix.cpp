// Without the image-help library no frames are known: the dump shows an empty
// call stack.
#include "misc/call_stack.h"

namespace QXMISC {

void getCurrentCallStack(TCallStack& frames) { frames.clear(); }

}  // namespace QXMISC
