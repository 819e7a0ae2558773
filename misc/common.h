// Small helpers shared by the whole support library: bounded printf-style
// formatting, dates, file names.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <string>

namespace QXMISC {

// printf into a buffer of bufferSize bytes: at most bufferSize - 1 characters,
// the rest cut silently.
std::string formatBounded(size_t bufferSize, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
std::string vformatBounded(size_t bufferSize, const char* format, va_list args);

// "%Y/%m/%d %H:%M:%S" in local time.
std::string dateString(time_t t);

// The part after the last '/' or '\\'.
const char* fileNameOnly(const char* path);

}  // namespace QXMISC
