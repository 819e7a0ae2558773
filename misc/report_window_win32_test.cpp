/*
 * Drives real report windows and checks what they show and answer. A test builds a CReportDriver
 * with an action and then calls showReportWindow, which blocks in its modal loop until the action
 * presses a button or Escape. The driver must therefore exist before the call. The window is gone
 * when the call returns, so the actions copy what they see into captured locals, and the
 * expectations run on those copies afterwards. ReportEmailSender, Mail and NestedAnswer are
 * globals shared with callbacks, so the tests that use them set them first.
 */
#include "misc/report_window.h"

#include <gtest/gtest.h>

#include <string>

#include "misc/report_window_driver_win32.h"
#include "misc/testing/module_copy_win32.h"

using namespace QXMISC;
using namespace QXTEST;

namespace {

// A snapshot of one window, taken while it is open, since its handles are dead by the time the
// checks run.
struct TShown {
  std::string Title, Label, Body;
  bool DebugEnabled = false, IgnoreEnabled = false, QuitEnabled = false, SendEnabled = false;
  bool HasBox = false, BoxTicked = false;
};

// The label and the body are the only controls of their classes, so the class is enough to find
// them. The check box is a Button like the push buttons, so those five are told apart by their
// text.
TShown readWindow(HWND w) {
  TShown s;
  s.Title = windowText(w);
  s.Label = windowText(childControl(w, "Static", nullptr));
  s.Body = windowText(childControl(w, "Edit", nullptr));
  s.DebugEnabled = IsWindowEnabled(childControl(w, "Button", "Debug"));
  s.IgnoreEnabled = IsWindowEnabled(childControl(w, "Button", "Ignore"));
  s.QuitEnabled = IsWindowEnabled(childControl(w, "Button", "Quit"));
  s.SendEnabled = IsWindowEnabled(childControl(w, "Button", "Send report"));
  HWND box = childControl(w, "Button", "Don't display this report again");
  s.HasBox = box != nullptr;
  // With no box this stays false without sending a message to a null handle.
  s.BoxTicked = box && SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
  return s;
}

// This text and the mail sentence repeat literals in showReportWindow and must change with them.
// The mail sentence begins with a space because it is appended to the label.
const char* const DefaultLabel = "This application stopped to display this report.";
const char* const MailSentence =
    " Send report will only email the contents of the box below. Please, send it to help us.";

// Fixes the subject and body for tests that do not look at them.
int show(const char* title, const char* message, bool box, int debugMode, bool allowIgnore, int quitMode,
         bool allowSend, bool& ignoreNextTime) {
  return showReportWindow(title, message, "the subject", "a\nb", box, debugMode, allowIgnore, quitMode, allowSend,
                          ignoreNextTime);
}

// Each way out of the window gives its answer (Debug and Quit here only
// answer: debugMode and quitMode 2).
TEST(ReportWindow, Answers) {
  struct Case {
    const char* Press;  // a button text, or null for Escape
    // Sends Escape to the edit box instead of the window, which exercises the redirection in
    // dispatch.
    bool EscapeOnBody;
    int Answer;
  } cases[] = {
      {"Ignore", false, ReportIgnore},
      {"Debug", false, ReportDebug},
      {"Quit", false, ReportQuit},
      {nullptr, false, ReportIgnore},
      {nullptr, true, ReportIgnore},  // typed while the body box has the focus
  };
  for (const Case& c : cases) {
    CReportDriver driver([&](HWND w) {
      if (c.Press)
        pressButton(w, c.Press);
      else
        pressEscape(c.EscapeOnBody ? childControl(w, "Edit", nullptr) : w);
    });
    bool ignore = false;
    // Every case passes mode 2 for Debug and Quit. With mode 1 the Debug case would hit a
    // breakpoint and the Quit case would end the test program.
    EXPECT_EQ(show("answers", "", true, 2, true, 2, true, ignore), c.Answer) << (c.Press ? c.Press : "Escape");
    // The action closed the window, not the driver's watchdog.
    ASSERT_NE(driver.firstActionAt(), 0u);
    EXPECT_EQ(driver.rescues(), 0) << "the window was closed by the watchdog";
    EXPECT_EQ(driver.windowsSeen(), 1);
    // The check box is not clicked, so none of the ways out may set the flag.
    EXPECT_FALSE(ignore);
  }
}

// The first case has its options on and an empty message; the second has them off and an empty
// title. Together they cover both default texts and both states of each button but Send report.
// The second also shows that Escape closes the window while Ignore is disabled.
TEST(ReportWindow, TextsAndDisabledButtons) {
  struct Case {
    const char* Title;
    const char* Message;
    bool Box;
    int DebugMode;
    bool AllowIgnore;
    int QuitMode;
    bool Ticked;
    const char* ShownTitle;
    const char* ShownLabel;
  } cases[] = {
      {"My title", "", true, 2, true, 1, true, "My title", DefaultLabel},
      {"", "A message", false, 0, false, 0, false, "Qelt report", "A message"},
  };
  for (const Case& c : cases) {
    TShown shown;
    CReportDriver driver([&](HWND w) {
      shown = readWindow(w);
      pressEscape(w);
    });
    bool ignore = c.Ticked;
    showReportWindow(c.Title, c.Message, "subject", "first\nsecond\r\nthird\n", c.Box, c.DebugMode, c.AllowIgnore,
                     c.QuitMode, true, ignore);
    EXPECT_EQ(shown.Title, c.ShownTitle);
    EXPECT_EQ(shown.Label, c.ShownLabel);  // no sender: no mail sentence
    // The lone "\n" after "first" and "third" each gain a "\r", while the "\r\n" after "second" is
    // not doubled.
    EXPECT_EQ(shown.Body, "first\r\nsecond\r\nthird\r\n");
    EXPECT_EQ(shown.DebugEnabled, c.DebugMode != 0);
    EXPECT_EQ(shown.IgnoreEnabled, c.AllowIgnore);
    EXPECT_EQ(shown.QuitEnabled, c.QuitMode != 0);
    // Sending is allowed by the call, but no sender is installed, and the button needs both.
    EXPECT_FALSE(shown.SendEnabled);
    EXPECT_EQ(shown.HasBox, c.Box);
    EXPECT_EQ(shown.BoxTicked, c.Box && c.Ticked);
    EXPECT_EQ(ignore, c.Ticked);  // untouched box: the flag comes back as it went in
  }
}

// The expected edges are position plus size from showReportWindow: the body at 7, 70 with size 429
// by 212 gives 436 and 282.
TEST(ReportWindow, ControlPositions) {
  struct Case {
    const char* Class;
    const char* Text;
    RECT Rect;  // left, top, right, bottom in the window's client area
  } cases[] = {
      {"Static", nullptr, {7, 7, 436, 58}},
      {"Edit", nullptr, {7, 70, 436, 282}},
      {"Button", "Don't display this report again", {7, 290, 436, 308}},
      {"Button", "Debug", {7, 315, 82, 340}},
      {"Button", "Ignore", {89, 315, 164, 340}},
      {"Button", "Quit", {171, 315, 246, 340}},
      {"Button", "Send report", {349, 315, 439, 340}},
  };
  RECT outer = {0, 0, 0, 0};
  RECT found[sizeof(cases) / sizeof(cases[0])];
  DWORD topmost = 0;
  CReportDriver driver([&](HWND w) {
    GetWindowRect(w, &outer);
    // Read inside the action because the style can only be queried while the window exists.
    topmost = GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
      HWND c = childControl(w, cases[i].Class, cases[i].Text);
      RECT r = {0, 0, 0, 0};
      // A control that is not found leaves an all-zero rectangle, which matches no case and so
      // fails the check.
      if (c) {
        GetWindowRect(c, &r);
        // GetWindowRect gives screen coordinates. Mapping the rectangle as two points turns them
        // into client coordinates, so the result does not depend on where the window was placed.
        MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&r), 2);
      }
      found[i] = r;
    }
    pressEscape(w);
  });
  bool ignore = false;
  show("positions", "", true, 2, true, 2, true, ignore);
  // The outer size includes the caption and borders, unlike the control positions, which are
  // relative to the client area.
  EXPECT_EQ(outer.right - outer.left, 456);
  EXPECT_EQ(outer.bottom - outer.top, 375);
  EXPECT_NE(topmost, 0u);
  for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
    const RECT& e = cases[i].Rect;
    const RECT& f = found[i];
    EXPECT_TRUE(e.left == f.left && e.top == f.top && e.right == f.right && e.bottom == f.bottom)
        << cases[i].Class << " " << (cases[i].Text ? cases[i].Text : "") << ": " << f.left << "," << f.top << " "
        << f.right << "," << f.bottom;
  }
}

// The flag must follow the box from either starting state: one click turns true into false, and
// two clicks bring false back to false.
TEST(ReportWindow, CheckBoxTogglesTheIgnoreFlag) {
  struct Case {
    bool Before;
    int Clicks;
    bool After;
  } cases[] = {{false, 1, true}, {true, 1, false}, {false, 2, false}};
  for (const Case& c : cases) {
    CReportDriver driver([&](HWND w) {
      for (int i = 0; i < c.Clicks; ++i) pressButton(w, "Don't display this report again");
      pressButton(w, "Ignore");
    });
    bool ignore = c.Before;
    EXPECT_EQ(show("box", "", true, 2, true, 2, true, ignore), ReportIgnore);
    EXPECT_EQ(ignore, c.After) << c.Before << " " << c.Clicks;
  }
}

// What fakeSender received, and the result it is to give. Last starts at -1 so that the expected 0
// can only come from a call.
struct TMail {
  int Calls = 0;
  std::string Empty, Subject, Body;
  int Last = -1;
  bool Answer = true;
};
TMail Mail;

bool fakeSender(std::string a, std::string b, std::string c, std::string subject, std::string body, int last) {
  ++Mail.Calls;
  // The joined string is empty only if all three arguments are, so one check covers them.
  Mail.Empty = a + b + c;
  Mail.Subject = subject;
  Mail.Body = body;
  Mail.Last = last;
  return Mail.Answer;
}

TEST(ReportWindow, SendReportCallsTheSender) {
  struct Case {
    bool Sent;
    const char* Text;
    bool EnabledAfter;
  } cases[] = {{true, "The email was successfully sent", false}, {false, "Failed to send the email", true}};
  // Stays installed for the whole test and is reset at its end, because other tests expect the
  // button to be disabled for want of a sender.
  ReportEmailSender = fakeSender;
  for (const Case& c : cases) {
    Mail = TMail();
    Mail.Answer = c.Sent;
    TShown shown;
    std::string boxText;
    // Starts as the opposite of the expected value, so the check fails if the message box never
    // appears.
    bool enabledAfter = !c.EnabledAfter;
    CReportDriver driver([&](HWND w) {
      shown = readWindow(w);
      pressButton(w, "Send report");
      // The mail's message box, owned by the report window.
      HWND box = nullptr;
      // Polls for up to 2000 times 10 ms, about 20 seconds. The class "#32770" is the standard
      // Windows dialog class, which message boxes use.
      for (int i = 0; i < 2000 && !box; ++i, Sleep(10)) box = findTopWindow(GetCurrentProcessId(), "#32770", "email");
      if (box) {
        // Looks for a label with exactly the expected text. Any other text leaves boxText empty
        // and fails the comparison.
        HWND text = FindWindowExA(box, nullptr, "Static", c.Text);
        boxText = text ? windowText(text) : "";
        // Read while the message box is still open, so it relies on sendReport disabling the
        // button before it shows the box.
        enabledAfter = IsWindowEnabled(childControl(w, "Button", "Send report"));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        // The message box disables its owner while it is open, so the test waits for it to go
        // before pressing Ignore in the report window.
        for (int i = 0; i < 2000 && findTopWindow(GetCurrentProcessId(), "#32770", "email"); ++i) Sleep(10);
      }
      pressButton(w, "Ignore");
    });
    bool ignore = false;
    EXPECT_EQ(showReportWindow("send", "", "the subject", "one\ntwo", true, 2, true, 2, true, ignore), ReportIgnore);
    EXPECT_TRUE(shown.SendEnabled);
    EXPECT_EQ(shown.Label, std::string(DefaultLabel) + MailSentence);
    EXPECT_EQ(Mail.Calls, 1);
    EXPECT_EQ(Mail.Empty, "");
    EXPECT_EQ(Mail.Subject, "the subject");
    EXPECT_EQ(Mail.Body, "one\r\ntwo");
    EXPECT_EQ(Mail.Last, 0);
    EXPECT_EQ(boxText, c.Text);
    EXPECT_EQ(enabledAfter, c.EnabledAfter);
  }
  // Sending not allowed by the caller: no sentence, no button.
  TShown shown;
  {
    // The sender is still installed here, so only the caller's refusal can account for the missing
    // sentence and the disabled button.
    CReportDriver driver([&](HWND w) {
      shown = readWindow(w);
      pressEscape(w);
    });
    bool ignore = false;
    show("no send", "", true, 2, true, 2, false, ignore);
  }
  EXPECT_EQ(shown.Label, DefaultLabel);
  EXPECT_FALSE(shown.SendEnabled);
  ReportEmailSender = nullptr;
}

// A report raised while another is open, by a message the open report's loop
// dispatches (a driver window logging an error, say), has a window and an
// answer of its own; the first report then goes on.
const UINT NestedReportMessage = WM_APP + 1;
int NestedAnswer = -1;

// Shows the inner report from within the outer report's dispatch, so the outer call is suspended
// on the stack until the inner one is answered.
LRESULT CALLBACK nestingWindowProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == NestedReportMessage) {
    bool ignore = false;
    NestedAnswer = showReportWindow("inner", "", "", "", true, 2, true, 2, true, ignore);
    return 0;
  }
  return DefWindowProcA(w, message, wParam, lParam);
}

BOOL CALLBACK findOtherReport(HWND w, LPARAM p) {
  HWND* io = reinterpret_cast<HWND*>(p);  // [0] the window to skip, [1] the result
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[32] = {0};
  GetClassNameA(w, cls, sizeof(cls));
  // A report window is hidden while its controls are being made, so requiring visibility avoids
  // finding one that is half built.
  if (pid == GetCurrentProcessId() && w != io[0] && IsWindowVisible(w) && lstrcmpA(cls, "QXReportWindow") == 0) {
    io[1] = w;
    // FALSE stops EnumWindows at the first match.
    return FALSE;
  }
  return TRUE;
}

TEST(ReportWindow, ANestedReportHasItsOwnWindow) {
  WNDCLASSA wc;
  ZeroMemory(&wc, sizeof(wc));
  wc.lpfnWndProc = nestingWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "QXTestNesting";
  RegisterClassA(&wc);
  HWND helper = CreateWindowA("QXTestNesting", "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(helper, nullptr);
  NestedAnswer = -1;
  std::string innerTitle;
  bool outerStillOpen = false;
  CReportDriver driver([&](HWND outer) {
    // Posted, not sent: a sent message would not return until the inner report was answered, and
    // this action is what answers it.
    PostMessageA(helper, NestedReportMessage, 0, 0);
    HWND io[2] = {outer, nullptr};
    for (int i = 0; i < 2000 && !io[1]; ++i, Sleep(10)) EnumWindows(findOtherReport, reinterpret_cast<LPARAM>(io));
    if (!io[1]) return;
    innerTitle = windowText(io[1]);
    pressButton(io[1], "Debug");
    // Waits until the inner window is destroyed, so the next line shows that the outer one
    // outlived it.
    for (int i = 0; i < 2000 && IsWindow(io[1]); ++i) Sleep(10);
    outerStillOpen = IsWindowVisible(outer) != 0;
    pressButton(outer, "Quit");
  });
  bool ignore = false;
  // The two reports get different buttons, Debug inside and Quit outside, so a mixed-up answer
  // would show.
  EXPECT_EQ(show("outer", "", true, 2, true, 2, true, ignore), ReportQuit);
  EXPECT_EQ(innerTitle, "inner");
  EXPECT_EQ(NestedAnswer, ReportDebug);
  EXPECT_TRUE(outerStillOpen);
  DestroyWindow(helper);
}

// Each library of a process (the 3D driver, a sound driver) carries its own
// report window code: each registers its own window class, and unloading one
// leaves the others working.
TEST(ReportWindow, EachModuleHasItsOwnWindowClass) {
  std::string first, second;
  ASSERT_TRUE(copyReportModule("copy", first, second)) << first;
  HMODULE modules[2] = {LoadLibraryA(first.c_str()), LoadLibraryA(second.c_str())};
  ASSERT_NE(modules[0], nullptr);
  ASSERT_NE(modules[1], nullptr);
  // Loading one path twice would return the same handle, and the test would then compare a module
  // with itself.
  ASSERT_NE(modules[0], modules[1]);
  typedef int (*TReport)(const char*);

  // Shows a report from `module` (null: this program) and tells which module
  // its window class belongs to.
  auto report = [&](HMODULE module, HMODULE& classModule) {
    classModule = nullptr;
    CReportDriver driver([&](HWND w) {
      // The module that registered the class, which is what registerClass took from thisModule.
      classModule = reinterpret_cast<HMODULE>(GetClassLongPtrA(w, GCLP_HMODULE));
      pressButton(w, "Ignore");
    });
    if (!module) {
      bool ignore = false;
      return show("program", "", true, 2, true, 2, false, ignore);
    }
    TReport fn = reinterpret_cast<TReport>(reinterpret_cast<void*>(GetProcAddress(module, "reportFromModule")));
    return fn ? fn("module") : -1;
  };
  HMODULE owner;
  EXPECT_EQ(report(nullptr, owner), ReportIgnore);
  EXPECT_EQ(owner, GetModuleHandleA(nullptr));
  for (HMODULE m : modules) {
    EXPECT_EQ(report(m, owner), ReportIgnore);
    EXPECT_EQ(owner, m);
  }
  // Unloading removes only the class of the first copy. The second copy and the program must still
  // be able to show a report with their own.
  FreeLibrary(modules[0]);
  EXPECT_EQ(report(modules[1], owner), ReportIgnore);
  EXPECT_EQ(owner, modules[1]);
  EXPECT_EQ(report(nullptr, owner), ReportIgnore);
  FreeLibrary(modules[1]);
  // Windows does not delete a library file that is still loaded, so this comes after FreeLibrary.
  DeleteFileA(second.c_str());
}

}  // namespace
