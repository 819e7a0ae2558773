// Text of an EDebug: the exception's name and description, the call stack of
// its thread context with source positions, symbols and argument values, then
// the memory log.  For a real exception (any code but the capture's) the
// report window is shown as well.
//
// Built inside the capture's exception handler, while the frames are live.
// The symbol handler is initialised once for the process and never cleaned
// up, so that reports on several threads share it under its lock.
#include <windows.h>

#include "misc/debug.h"
#include "misc/platform.h"
#include "misc/report.h"
#include "misc/report_text.h"
#include "misc/report_window.h"
#include "misc/symbol_handler_win32.h"

namespace QXMISC {

namespace {

const char* const Rule = "-------------------------------\n";

void appendCallStack(std::string& text, const CONTEXT& context, int skip) {
  text += "\nCallstack:\n";
  text += Rule;
  if (CSymbolHandler::ready()) {
    CProcessMemoryReader memory;
    CSymbolHandler::walk(context, skip, true, [&](const CSymbolHandler::TFrame& f) {
      std::string name;
      DWORD displacement = 0;
      std::string symbol = CSymbolHandler::symbol(f.ProgramCounter, name, displacement)
                               ? reportSymbolText(name, displacement, f.FramePointer, memory)
                               : std::string("NoSymbol");
      text += CSymbolHandler::location(f.ProgramCounter, true) + ": " + symbol + "\n";
    });
  }
  text += Rule;
  text += "\n";
}

}  // namespace

std::string buildDebugReport(const void* exceptionPointers) {
  if (!exceptionPointers) return "Unknown exception, don't have context.";
  const EXCEPTION_POINTERS* ep = static_cast<const EXCEPTION_POINTERS*>(exceptionPointers);
  if (!ep->ExceptionRecord || !ep->ContextRecord) return "Unknown exception, don't have context.";
  const EXCEPTION_RECORD& record = *ep->ExceptionRecord;

  uint64_t parameters[EXCEPTION_MAXIMUM_PARAMETERS];
  DWORD count = record.NumberParameters < EXCEPTION_MAXIMUM_PARAMETERS ? record.NumberParameters
                                                                       : EXCEPTION_MAXIMUM_PARAMETERS;
  for (DWORD i = 0; i < count; ++i) parameters[i] = record.ExceptionInformation[i];
  TExceptionHeadline headline = exceptionHeadline(
      record.ExceptionCode, reinterpret_cast<uintptr_t>(record.ExceptionAddress), count, parameters);

  std::string text = headline.text();
  appendCallStack(text, *ep->ContextRecord, headline.Skip);
  appendMemoryLog(text);

  if (!headline.Name.empty() || !headline.Description.empty()) {
    std::string prefix = executableName() + " ";
    bool ignoreNextTime = false;
    if (!getEnvironment("QELT_IGNORE_ASSERT"))
      showReportWindow(prefix + headline.Name, "", prefix + headline.Name + headline.Where, text, true, 1, true, 1,
                       true, ignoreNextTime);
  }
  return text;
}

}  // namespace QXMISC
