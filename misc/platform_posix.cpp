/*
 * Answers the platform queries with Linux and C library calls: a gettid system call, the
 * /proc/self/exe link, stderr as debugger output and SIGTRAP as breakpoint.
 */
#include "misc/platform.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <sys/syscall.h>

namespace QXMISC {

uint32_t currentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

std::string executableName() {
  char path[4096];
  // readlink writes no terminator, so the string is built from the returned length; a failure
  // gives an empty name.
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  if (n <= 0) return "";
  std::string s(path, static_cast<size_t>(n));
  size_t slash = s.find_last_of('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

bool isDebuggerPresent() { return false; }

void debuggerOutput(const char* text) { std::fputs(text, stderr); }

void debugBreak() { std::raise(SIGTRAP); }

bool getEnvironment(const char* name, std::string* value) {
  const char* v = std::getenv(name);
  if (!v) return false;
  if (value) *value = v;
  return true;
}

}  // namespace QXMISC
