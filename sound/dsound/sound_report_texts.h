// The report window's e-mail texts as both sound libraries spell them.  Each
// sound library's entry file sets them into its own copy of the support
// library when the library is loaded.
#pragma once
#include "misc/report_window.h"

namespace QXSOUND {

const char* const ReportMailSentTextSound = "The email was succefully sent";
const char* const ReportMailFailedTextSound = "Failed to sent the email";

// Gives this library's report window the sound libraries' texts; true.
inline bool useSoundReportTexts() {
  QXMISC::ReportMailSentText = ReportMailSentTextSound;
  QXMISC::ReportMailFailedText = ReportMailFailedTextSound;
  return true;
}

}  // namespace QXSOUND
