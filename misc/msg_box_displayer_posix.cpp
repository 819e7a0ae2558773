#include "misc/displayer.h"

namespace QXMISC {

// No clipboard and no report window on this platform.
void CMsgBoxDisplayer::outputLine(const TLogLineInfo&, const std::string&) {}

}  // namespace QXMISC
