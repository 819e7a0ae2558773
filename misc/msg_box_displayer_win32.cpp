// Line output of the message-box displayer (attached to the error and assert
// logs): the one-line form goes to the clipboard as plain text, then the
// report window shows the report body, unless QELT_IGNORE_ASSERT is defined.
// Debug in the window requests a break into the debugger after the report.
#include <windows.h>

#include <cstring>

#include "misc/debug.h"
#include "misc/displayer.h"
#include "misc/platform.h"
#include "misc/report_text.h"
#include "misc/report_window.h"

namespace QXMISC {

static void copyToClipboard(const std::string& text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (mem) {
    void* p = GlobalLock(mem);
    if (p) {
      std::memcpy(p, text.c_str(), text.size() + 1);
      GlobalUnlock(mem);
      if (!SetClipboardData(CF_TEXT, mem)) GlobalFree(mem);
    } else {
      GlobalFree(mem);
    }
  }
  CloseClipboard();
}

void CMsgBoxDisplayer::outputLine(const TLogLineInfo& info, const std::string& text) {
  copyToClipboard(formatLine(info, text));
  std::string body = reportBody(info, text);
  std::string subject = reportSubject(info);
  if (getEnvironment("QELT_IGNORE_ASSERT")) return;
  int answer = showReportWindow(reportTitle(info), "", subject, body, true, 2, true, 1, true, IgnoreNextTime);
  if (answer == ReportDebug) DebugBreakRequested = true;
}

}  // namespace QXMISC
