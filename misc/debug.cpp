/*
 * Turns failed assertions, stop sites and exceptions into log reports. debugAssert and debugStop
 * build one line of text and hand it to reportSequence, which writes it to the assert log and
 * passes the site's ignore flag to the message box displayer and back. The exception constructors
 * that take a text log their warning as soon as the object is built, whether or not it is then
 * thrown.
 */
#include "misc/debug.h"

#include <cstdarg>

#include "misc/common.h"
#include "misc/displayer.h"
#include "misc/log.h"
#include "misc/platform.h"

namespace QXMISC {

bool DebugBreakRequested = false;

Exception::Exception() : _Text("Unknown Exception") {}

Exception::Exception(const std::string& reason) : _Text(reason) {
  qxWarning("Exception will be launched: %s", _Text.c_str());
}

Exception::Exception(const char* format, ...) {
  va_list args;
  va_start(args, format);
  _Text = vformatBounded(2048, format, args);
  va_end(args);
  qxWarning("Exception will be launched: %s", _Text.c_str());
}

Exception::~Exception() noexcept {}

const char* Exception::what() const noexcept { return _Text.c_str(); }

EDebug::EDebug(const void* exceptionPointers) : _ExceptionInfo(exceptionPointers) {
  const void* pexp = exceptionPointers;
  qxAssert(pexp != 0);
  _Text = buildDebugReport(exceptionPointers);
}

namespace {

void reportSequence(bool& ignoreNextTime, int line, const char* file, const std::string& text) {
  // Cleared first, so that a request left by an earlier report cannot cause a break after this
  // one.
  DebugBreakRequested = false;
  setupDebug(nullptr, true);
  if (DefaultMsgBoxDisplayer)
    DefaultMsgBoxDisplayer->IgnoreNextTime = ignoreNextTime;
  else
    DebugBreakRequested = true;
  AssertLog->setPosition(line, file);
  // The text goes through "%s" because an expression such as a % b would otherwise be read as a
  // format.
  AssertLog->printLine("%s", text.c_str());
  // Read back only after printing, since the displayer may change the flag while it shows the
  // report.
  if (DefaultMsgBoxDisplayer) ignoreNextTime = DefaultMsgBoxDisplayer->IgnoreNextTime;
  if (DebugBreakRequested) debugBreak();
}

}  // namespace

void debugAssert(bool& ignoreNextTime, bool condition, const char* expression, int line,
                 const char* file, const char* format, ...) {
  if (ignoreNextTime || condition) return;
  std::string text = "\"" + std::string(expression) + "\" ";
  if (format) {
    va_list args;
    va_start(args, format);
    text += vformatBounded(256, format, args);
    va_end(args);
  }
  reportSequence(ignoreNextTime, line, file, text);
}

void debugStop(bool& ignoreNextTime, int line, const char* file, const char* format, ...) {
  if (ignoreNextTime) return;
  std::string text = "STOP";
  if (format) {
    va_list args;
    va_start(args, format);
    text += " " + vformatBounded(256, format, args);
    va_end(args);
  }
  reportSequence(ignoreNextTime, line, file, text);
}

}  // namespace QXMISC
