// Failure signalling of the support library.
//
//   Exception          base of every exception the drivers throw; one text.
//   ETrapDebug/EDebug  the exception a call-stack capture turns into; its text
//                      is the call stack and the memory log of a thread context.
//   qxAssert(...)      assertion site: reports "\"<expression>\" " on the assert
//                      log when the condition is false, then goes on.
//   qxStop(...)        stop site: reports "STOP" unconditionally, then goes on.
//
// Each site has its own ignoreNextTime flag (the report window's "Don't display
// this report again" sets it).  A report never ends the program by itself.
#pragma once
#include <exception>
#include <string>

namespace QXMISC {

class Exception : public std::exception {
 public:
  // "Unknown Exception", nothing logged.
  Exception();
  // The text as given; logs "Exception will be launched: <text>" on the warning log.
  explicit Exception(const std::string& reason);
  // printf-style, cut at 2047 characters; logged as above.
  explicit Exception(const char* format, ...) __attribute__((format(printf, 2, 3)));
  ~Exception() noexcept override;
  const char* what() const noexcept override;

 protected:
  struct NoLog {};
  Exception(NoLog, const std::string& text) : _Text(text) {}
  std::string _Text;
};

class ETrapDebug : public Exception {
 public:
  ETrapDebug() {}
};

// Built from the Win32 exception pointers (record and thread context) of a
// structured exception.
class EDebug : public ETrapDebug {
 public:
  explicit EDebug(const void* exceptionPointers);
  const void* exceptionInfo() const { return _ExceptionInfo; }

 private:
  const void* _ExceptionInfo;
};

// Set by a report when the program should break into the debugger after it.
extern bool DebugBreakRequested;

// Code of the structured exception raised by captureCallStack.
const unsigned long CaptureExceptionCode = 0x0ACE0ACE;

// Appends the call stack of the calling point, without its `skip` innermost
// frames, followed by the memory log.  Works on every thread and never lets
// its exception escape.
void captureCallStack(std::string& out, int skip);

// Installs the handler that turns the capture's structured exception into an
// EDebug (process-wide; idempotent).
void installExceptionTranslator();

// Text of an EDebug built from exception pointers (null: no context).
std::string buildDebugReport(const void* exceptionPointers);

// The report sequence of assertion and stop sites.
void debugAssert(bool& ignoreNextTime, bool condition, const char* expression, int line,
                 const char* file, const char* format = nullptr, ...)
    __attribute__((format(printf, 6, 7)));
void debugStop(bool& ignoreNextTime, int line, const char* file, const char* format = nullptr, ...)
    __attribute__((format(printf, 4, 5)));

}  // namespace QXMISC

#define qxAssert(exp)                                                               \
  do {                                                                              \
    static bool qxIgnoreNextTime_ = false;                                          \
    if (!qxIgnoreNextTime_ && !(exp))                                               \
      ::QXMISC::debugAssert(qxIgnoreNextTime_, false, #exp, __LINE__, __FILE__);    \
  } while (0)

#define qxAssertMsg(exp, ...)                                                               \
  do {                                                                                      \
    static bool qxIgnoreNextTime_ = false;                                                  \
    if (!qxIgnoreNextTime_ && !(exp))                                                       \
      ::QXMISC::debugAssert(qxIgnoreNextTime_, false, #exp, __LINE__, __FILE__, __VA_ARGS__); \
  } while (0)

#define qxStop()                                                                    \
  do {                                                                              \
    static bool qxIgnoreNextTime_ = false;                                          \
    if (!qxIgnoreNextTime_) ::QXMISC::debugStop(qxIgnoreNextTime_, __LINE__, __FILE__); \
  } while (0)

#define qxStopMsg(...)                                                                           \
  do {                                                                                           \
    static bool qxIgnoreNextTime_ = false;                                                       \
    if (!qxIgnoreNextTime_) ::QXMISC::debugStop(qxIgnoreNextTime_, __LINE__, __FILE__, __VA_ARGS__); \
  } while (0)

// An assertion whose source position is given by the caller (for code that
// reports on behalf of a named source file).
#define qxAssertAt(exp, file)                                                     \
  do {                                                                            \
    static bool qxIgnoreNextTime_ = false;                                        \
    if (!qxIgnoreNextTime_ && !(exp))                                             \
      ::QXMISC::debugAssert(qxIgnoreNextTime_, false, #exp, __LINE__, file);      \
  } while (0)
