// The crash report window ("QXReportWindow"): its class, controls, modal loop
// and window procedure.
//
// Lacks: keyboard navigation between the controls (Escape is the only key the
// window acts on).
#include <windows.h>

#include <cstdio>

#include "misc/report_text.h"
#include "misc/report_window.h"

namespace QXMISC {

// Null until the program installs a sender. While it is null the Send report button stays disabled
// and the label leaves out the sentence about mail.
TReportEmailSender ReportEmailSender = nullptr;
const char* ReportMailSentText = "The email was successfully sent";
const char* ReportMailFailedText = "Failed to send the email";

namespace {

enum TControlId { IdBody = 100, IdIgnoreBox, IdDebug, IdIgnore, IdQuit, IdSend, IdLabel };

bool ClassRegistered = false;

// What one report window knows; the window keeps a pointer to it, so that a
// report raised while another one is open (by a message the modal loop
// dispatches) gets a window of its own.
struct TReportWindowState {
  HWND Window = nullptr;
  HWND Body = nullptr;
  HWND IgnoreBox = nullptr;
  HWND Debug = nullptr;
  HWND Ignore = nullptr;
  HWND Quit = nullptr;
  HWND Send = nullptr;
  HWND Label = nullptr;
  std::string Subject;
  // Holds the text after addCarriageReturns, so the mail carries the line ends of the edit box and
  // not those of the caller.
  std::string SentBody;  // the body as shown, for the e-mail button
  int Answer = ReportIgnore;
  bool Closed = false;
  // Follows the check box click by click. The box toggles itself, so both must start from the same
  // ignoreNextTime value to stay in step.
  bool IgnoreChecked = false;
  bool BreakOnDebug = false;
  bool ExitOnQuit = false;
};

// Only records the answer. The window stays alive until the loop in showReportWindow sees Closed
// and tears it down, so a message handler never destroys the window it is running for.
void close(TReportWindowState& state, int answer) {
  state.Closed = true;
  state.Answer = answer;
}

void sendReport(TReportWindowState& state) {
  if (!ReportEmailSender) return;
  if (ReportEmailSender("", "", "", state.Subject, state.SentBody, 0)) {
    // Disabled before the message box opens, so a report that went out cannot be sent a second
    // time. After a failure the button stays enabled for another try.
    EnableWindow(state.Send, FALSE);
    MessageBoxA(state.Window, ReportMailSentText, "email", MB_OK);
  } else {
    MessageBoxA(state.Window, ReportMailFailedText, "email", MB_OK | MB_ICONERROR);
  }
}

LRESULT CALLBACK reportWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The pointer is null while CreateWindowA runs and again during destruction, so messages sent
  // then get the default handling and touch no state.
  TReportWindowState* found = reinterpret_cast<TReportWindowState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (!found) return DefWindowProcA(window, message, wParam, lParam);
  TReportWindowState& State = *found;
  // A high word of 0 is BN_CLICKED for a button. Other notifications, such as those of the edit
  // box, carry a nonzero code and are passed over.
  if (message == WM_COMMAND && HIWORD(wParam) == 0) {
    switch (LOWORD(wParam)) {
      case IdIgnoreBox:
        State.IgnoreChecked = !State.IgnoreChecked;
        break;
      case IdDebug:
        close(State, ReportDebug);
        // The answer is already stored, so continuing from the breakpoint closes the window with
        // ReportDebug.
        if (State.BreakOnDebug) DebugBreak();
        break;
      case IdIgnore:
        close(State, ReportIgnore);
        break;
      case IdQuit:
        close(State, ReportQuit);
        if (State.ExitOnQuit) {
          // ExitProcess does not flush the C runtime's buffers, so buffered output would be lost
          // without this. Nothing after ExitProcess runs, and showReportWindow does not return in
          // this mode.
          std::fflush(stdout);
          ExitProcess(ReportQuitExitCode);
        }
        break;
      case IdSend:
        sendReport(State);
        break;
    }
  } else if (message == WM_CHAR && wParam == 27) {
    // Gives the same answer as the Ignore button, even when allowIgnore has left that button
    // disabled.
    close(State, ReportIgnore);
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// The module holding this code: the executable, or the driver library that
// carries its own copy of the support library.  The window class belongs to
// it, so that each library of a process registers and uses its own class with
// its own window procedure, and removes it when it is unloaded.
HINSTANCE thisModule() {
  HMODULE module = nullptr;
  // Looks the module up by an address inside it. The unchanged reference count means there is no
  // handle to free afterwards.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&reportWindowProc), &module);
  return module ? module : GetModuleHandleA(nullptr);
}

// Its static destructor runs when the module is unloaded or the program ends. A class left
// registered would keep pointing at a window procedure that is no longer in memory.
struct CClassRegistration {
  ~CClassRegistration() {
    if (ClassRegistered) UnregisterClassA("QXReportWindow", thisModule());
  }
} ClassRegistration;

bool registerClass() {
  if (ClassRegistered) return true;
  WNDCLASSA wc;
  ZeroMemory(&wc, sizeof(wc));
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = reportWindowProc;
  wc.hInstance = thisModule();
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(5));
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = "QXReportWindow";
  // A failure leaves ClassRegistered false, so the next report tries again.
  if (!RegisterClassA(&wc)) return false;
  ClassRegistered = true;
  return true;
}

HWND control(HWND parent, const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id,
             HFONT font) {
  // For a child window the menu argument carries the control id, which comes back in the low word
  // of WM_COMMAND.
  HWND hwnd = CreateWindowA(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), thisModule(), nullptr);
  // WM_SETFONT does not hand over ownership: the caller must keep the font until the control is
  // destroyed, then delete it.
  if (hwnd && font) SendMessageA(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  return hwnd;
}

// Keys typed into a control reach the control: Escape is handed to the window.
void dispatch(MSG& msg) {
  if (msg.message == WM_CHAR && msg.wParam == 27) {
    HWND top = GetAncestor(msg.hwnd, GA_ROOT);
    char cls[32] = {0};
    // The root is checked by class name, not against one handle, because the loop takes messages
    // for all windows of the thread. Escape thus reaches whichever report window holds the
    // control, nested ones included.
    if (top && top != msg.hwnd && GetClassNameA(top, cls, sizeof(cls)) && lstrcmpA(cls, "QXReportWindow") == 0)
      msg.hwnd = top;
  }
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

}  // namespace

int showReportWindow(const std::string& title, const std::string& message, const std::string& subject,
                     const std::string& body, bool showIgnoreBox, int debugMode, bool allowIgnore, int quitMode,
                     bool allowSend, bool& ignoreNextTime) {
  // On ReportNoWindow, here or below, ignoreNextTime is left as the caller passed it.
  if (!registerClass()) return ReportNoWindow;

  TReportWindowState State;
  // Created without WS_VISIBLE, so it stays hidden until the controls are in place and
  // SetWindowPos shows it.
  State.Window = CreateWindowA("QXReportWindow", title.empty() ? "Qelt report" : title.c_str(), WS_CAPTION,
                               CW_USEDEFAULT, CW_USEDEFAULT, 456, 375, nullptr, nullptr, thisModule(), nullptr);
  if (!State.Window) return ReportNoWindow;
  SetWindowLongPtrA(State.Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&State));
  HFONT font = CreateFontA(-12, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");

  // A multiline edit control breaks lines at "\r\n" only, so "a\nb" has to become "a\r\nb".
  std::string shown = addCarriageReturns(body);
  State.Body = control(State.Window, "EDIT", "", ES_MULTILINE | ES_READONLY | WS_BORDER | WS_VSCROLL | WS_HSCROLL,
                       7, 70, 429, 212, IdBody, font);
  SendMessageA(State.Body, EM_SETLIMITTEXT, 0, 0);
  SetWindowTextA(State.Body, shown.c_str());
  State.Subject = subject;
  State.SentBody = shown;

  State.IgnoreBox = nullptr;
  if (showIgnoreBox) {
    State.IgnoreBox =
        control(State.Window, "BUTTON", "Don't display this report again", BS_AUTOCHECKBOX, 7, 290, 429, 18,
                IdIgnoreBox, font);
    SendMessageA(State.IgnoreBox, BM_SETCHECK, ignoreNextTime ? BST_CHECKED : BST_UNCHECKED, 0);
  }

  State.Debug = control(State.Window, "BUTTON", "Debug", BS_PUSHBUTTON, 7, 315, 75, 25, IdDebug, font);
  State.Ignore = control(State.Window, "BUTTON", "Ignore", BS_PUSHBUTTON, 89, 315, 75, 25, IdIgnore, font);
  State.Quit = control(State.Window, "BUTTON", "Quit", BS_PUSHBUTTON, 171, 315, 75, 25, IdQuit, font);
  State.Send = control(State.Window, "BUTTON", "Send report", BS_PUSHBUTTON, 349, 315, 90, 25, IdSend, font);
  if (debugMode == 0) EnableWindow(State.Debug, FALSE);
  if (!allowIgnore) EnableWindow(State.Ignore, FALSE);
  if (quitMode == 0) EnableWindow(State.Quit, FALSE);

  std::string label = message.empty() ? "This application stopped to display this report." : message;
  if (allowSend && ReportEmailSender)
    label += " Send report will only email the contents of the box below. Please, send it to help us.";
  else
    EnableWindow(State.Send, FALSE);
  State.Label = control(State.Window, "STATIC", label.c_str(), 0, 7, 7, 429, 51, IdLabel, font);

  // Mode 0 disables the button, 1 also acts on the click by breaking into the debugger, and
  // another value such as 2 only returns the answer. quitMode works alike, with 1 ending the
  // process.
  State.BreakOnDebug = debugMode == 1;
  State.ExitOnQuit = quitMode == 1;
  State.IgnoreChecked = ignoreNextTime;
  SetWindowPos(State.Window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);

  // A nested report runs its own copy of this loop inside dispatch. It may also dispatch clicks
  // for this window, but this call can only return after the nested one has.
  while (!State.Closed) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) dispatch(msg);
    if (!State.Closed) Sleep(1);
  }

  // Without a check box nothing toggles the flag, so the caller gets its own value back.
  ignoreNextTime = State.IgnoreChecked;
  ShowWindow(State.Window, SW_HIDE);
  HWND* controls[] = {&State.Body, &State.IgnoreBox, &State.Debug, &State.Ignore,
                      &State.Quit, &State.Send,      &State.Label};
  for (HWND* c : controls) {
    if (*c) DestroyWindow(*c);
    *c = nullptr;
  }
  // Cleared before DestroyWindow, so the messages sent during destruction do not reach the state,
  // which lives on this stack frame.
  SetWindowLongPtrA(State.Window, GWLP_USERDATA, 0);
  DestroyWindow(State.Window);
  // Deleted last, once no control uses it any more.
  if (font) DeleteObject(font);
  return State.Answer;
}

}  // namespace QXMISC
