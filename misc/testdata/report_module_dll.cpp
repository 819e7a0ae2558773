// A library with its own copy of the support library, as each driver has:
// the report window test loads two copies of it beside the test program.
#include <windows.h>

#include "misc/report_window.h"

extern "C" __declspec(dllexport) int reportFromModule(const char* title) {
  bool ignoreNextTime = false;
  return QXMISC::showReportWindow(title, "", "", "", true, 2, true, 2, false, ignoreNextTime);
}
