// A library with its own copy of the support library, as each driver has:
// the report window test loads two copies of it beside the test program.
#include <windows.h>

#include "misc/report_window.h"

extern "C" __declspec(dllexport) int reportFromModule(const char* title) {
  bool ignoreNextTime = false;
  return QXMISC::showReportWindow(title, "", "", "", true, 2, true, 2, false, ignoreNextTime);
}

#include <cstring>
#include <string>

#include "misc/debug.h"

// The call stack as this library's own copy of the support library captures it.
extern "C" __declspec(dllexport) void captureFromModule(char* out, int size) {
  std::string text;
  QXMISC::captureCallStack(text, 0);
  std::strncpy(out, text.c_str(), size - 1);
  out[size - 1] = '\0';
}

#include "misc/log.h"

namespace {

// A static object of the library whose destructor, run as the library
// unloads, logs an error once armed (as a command object destroyed late may).
struct CUnloadLogger {
  bool Armed = false;
  ~CUnloadLogger() {
    if (Armed) qxError("error logged at unload");
  }
} UnloadLogger;

}  // namespace

// Logs one error now (the capture is set up by it) and arms the unload error.
extern "C" __declspec(dllexport) void armUnloadError() {
  qxError("error logged before unload");
  UnloadLogger.Armed = true;
}
