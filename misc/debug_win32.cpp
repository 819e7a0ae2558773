// Call-stack capture on Windows.
//
// captureCallStack raises the structured exception 0x0ACE0ACE.  A vectored
// handler, installed once for the whole process, sees it on whichever thread
// raised it, builds the EDebug from the exception pointers while the frames of
// the capture are still live, keeps its text for that thread and resumes
// execution after the raise.  No other exception code is touched, and nothing
// the handler does can escape from it.
//
// Every library of the process holds its own copy of this code: a handler
// takes only the captures its own copy raised (the others pass on), and is
// removed when its library unloads, so no handler is left in freed code.  The
// removal is the last static destruction of the library (and of a program):
// static objects destroyed before it (command objects, for one) may still log
// errors with their call stacks.  A capture asked for after the removal
// reports the memory log alone instead of raising with no handler left.
#include <windows.h>

#include <cstdio>
#include <mutex>

#include "misc/debug.h"

namespace QXMISC {

namespace {

thread_local std::string* CaptureTarget = nullptr;

LONG CALLBACK captureHandler(EXCEPTION_POINTERS* ep) {
  if (!ep || !ep->ExceptionRecord || ep->ExceptionRecord->ExceptionCode != CaptureExceptionCode)
    return EXCEPTION_CONTINUE_SEARCH;
  std::string* target = CaptureTarget;
  if (!target) return EXCEPTION_CONTINUE_SEARCH;  // raised by another library's copy
  try {
    EDebug e(ep);
    target->append(e.what());
  } catch (...) {
    // A report that cannot be built is left out.
  }
  return EXCEPTION_CONTINUE_EXECUTION;
}

// Plain values, set before any constructor runs and never destroyed.
void* HandlerHandle = nullptr;
bool HandlerRemoved = false;

// Constructed before, and so destroyed after, every static object of normal
// priority of this library.
struct CHandlerRemoval {
  ~CHandlerRemoval() {
    HandlerRemoved = true;
    if (HandlerHandle) RemoveVectoredExceptionHandler(HandlerHandle);
    HandlerHandle = nullptr;
  }
};
CHandlerRemoval HandlerRemoval __attribute__((init_priority(101)));

}  // namespace

void installExceptionTranslator() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!HandlerRemoved) HandlerHandle = AddVectoredExceptionHandler(1, captureHandler);
  });
}

void captureCallStack(std::string& out, int skip) {
  std::fflush(stdout);
  installExceptionTranslator();
  if (!HandlerHandle) {
    out += buildDebugReport(nullptr);
    return;
  }
  std::string text;
  std::string* previous = CaptureTarget;
  CaptureTarget = &text;
  ULONG_PTR args[1] = {static_cast<ULONG_PTR>(skip)};
  RaiseException(CaptureExceptionCode, 0, 1, args);
  CaptureTarget = previous;
  out += text;
}

}  // namespace QXMISC
