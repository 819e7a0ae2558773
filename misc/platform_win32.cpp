/*
 * Answers the platform queries through the ANSI forms of the Win32 calls.
 */
#include "misc/platform.h"

#include <windows.h>

namespace QXMISC {

uint32_t currentThreadId() { return GetCurrentThreadId(); }

std::string executableName() {
  char path[MAX_PATH + 1] = {0};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  // A failed call returns 0, which makes the name empty.
  std::string s(path, n);
  size_t slash = s.find_last_of("\\/");
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

bool isDebuggerPresent() { return IsDebuggerPresent() != 0; }

void debuggerOutput(const char* text) { OutputDebugStringA(text); }

void debugBreak() { DebugBreak(); }

bool getEnvironment(const char* name, std::string* value) {
  char small[1];
  // With size 0 the call returns the size needed, terminator included: 2 for the value "1". The
  // second call returns 1, the length without it, and the resize drops the extra null.
  DWORD n = GetEnvironmentVariableA(name, small, 0);
  if (n == 0) {
    // A defined but empty variable answers 0 with no error.
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    if (value) value->clear();
    return true;
  }
  std::string buf(n, '\0');
  DWORD got = GetEnvironmentVariableA(name, &buf[0], n);
  buf.resize(got);
  if (value) *value = buf;
  return true;
}

}  // namespace QXMISC
