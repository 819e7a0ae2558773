// The few operating-system services the support library needs, behind plain
// functions so that the logging core stays free of platform headers.
#pragma once
#include <cstdint>
#include <string>

namespace QXMISC {

uint32_t currentThreadId();
// The executable's file name with its directory removed.
std::string executableName();
bool isDebuggerPresent();
// Text for the debugger's output window.
void debuggerOutput(const char* text);
// A breakpoint trap.
void debugBreak();
// Whether the environment variable exists, and its value.
bool getEnvironment(const char* name, std::string* value = nullptr);

}  // namespace QXMISC
