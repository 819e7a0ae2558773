// Line output of the message-box displayer: the one-line form goes to the
// clipboard as plain text.
//
// Lacks for now: the report window (lines never block).
#include <windows.h>

#include <cstring>

#include "misc/displayer.h"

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
}

}  // namespace QXMISC
