/*
 * Formats text and dates into strings and finds the file name within a path; the variadic
 * formatter only wraps its va_list twin, and a failed format or time conversion gives an empty
 * string.
 */
#include "misc/common.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace QXMISC {

std::string vformatBounded(size_t bufferSize, const char* format, va_list args) {
  // A size of 0 still gets one byte, so that buf.size() - 1 below cannot wrap around.
  std::vector<char> buf(bufferSize > 0 ? bufferSize : 1);
  int n = std::vsnprintf(buf.data(), buf.size(), format, args);
  if (n < 0) return std::string();
  // vsnprintf returns the length the full text needs: with 10 bytes and 25 characters needed, len
  // is 9.
  size_t len = static_cast<size_t>(n) < buf.size() ? static_cast<size_t>(n) : buf.size() - 1;
  return std::string(buf.data(), len);
}

std::string formatBounded(size_t bufferSize, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = vformatBounded(bufferSize, format, args);
  va_end(args);
  return s;
}

std::string dateString(time_t t) {
  char buf[25];
  struct tm tmv;
#ifdef _WIN32
  struct tm* p = localtime(&t);  // thread-local storage in msvcrt
  if (!p) return std::string();
  tmv = *p;
#else
  if (!localtime_r(&t, &tmv)) return std::string();
#endif
  size_t n = std::strftime(buf, sizeof(buf), "%Y/%m/%d %H:%M:%S", &tmv);
  return std::string(buf, n);
}

const char* fileNameOnly(const char* path) {
  if (!path) return nullptr;
  const char* p = path;
  for (const char* c = path; *c; ++c)
    if (*c == '/' || *c == '\\') p = c + 1;
  return p;
}

}  // namespace QXMISC
