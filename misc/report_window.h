// The crash report window: a top-most window with the report in a read-only
// box and Debug, Ignore, Quit and Send report buttons, run as a modal loop on
// the calling thread, which blocks until the user answers.
//
// Each window has its own state: a report raised on the same thread while
// another one is open (by a message its modal loop dispatches) gets a window
// of its own, answered first.  Reports on two threads at once are not
// supported.
#pragma once
#include <string>

namespace QXMISC {

// E-mail hook an application may set: (three strings this library passes
// empty, subject, body, 0) -> whether the mail went out.  Null by default;
// nothing in the drivers sets it.
typedef bool (*TReportEmailSender)(std::string, std::string, std::string, std::string subject,
                                   std::string body, int);
extern TReportEmailSender ReportEmailSender;

// What the message box says after Send report: "The email was successfully
// sent" or "Failed to send the email".  The sound drivers show their own
// spelling ("The email was succefully sent", "Failed to sent the email") and
// set these when they load.
extern const char* ReportMailSentText;
extern const char* ReportMailFailedText;

enum TReportAnswer { ReportDebug = 0, ReportIgnore = 1, ReportQuit = 2, ReportNoWindow = 3 };

// Exit code of the process when Quit ends it: the program did not finish its
// work, so whatever started it must not read success.
const int ReportQuitExitCode = 1;

// Shows the window and answers the button pressed (Escape answers Ignore), or
// ReportNoWindow when the window class cannot be registered.
//   debugMode 0: Debug disabled; 1: Debug breaks into the debugger at once;
//             other: Debug only answers.
//   quitMode  0: Quit disabled; 1: Quit ends the process; other: Quit only answers.
//   ignoreNextTime: ticks the "Don't display this report again" box (when
//             showIgnoreBox) and receives its state when the window closes.
int showReportWindow(const std::string& title, const std::string& message, const std::string& subject,
                     const std::string& body, bool showIgnoreBox, int debugMode, bool allowIgnore, int quitMode,
                     bool allowSend, bool& ignoreNextTime);

}  // namespace QXMISC
