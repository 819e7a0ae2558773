// Parts of the crash report shared by every platform.
#pragma once
#include <string>

namespace QXMISC {

// Appends "Log with no filter:" and the memory log (or "No log").
void appendMemoryLog(std::string& out);

}  // namespace QXMISC
