// The window emitter fed message by message, without the window procedure's
// refresh from the asynchronous key state: each mouse row's buttons and state
// update, the wheel's position words, the system keys, and the drain of the
// thread's message queue with and without a window filter.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "misc/event_server.h"
#include "misc/win_event_emitter.h"

namespace QXMISC {
namespace {

// Every event dispatched, as one line of text.
struct CRecordingServer : CEventServer {
  std::vector<std::string> Lines;
  bool dispatchEvent(CEvent* e) override {
    char buf[96];
    const char* mouse = e->ClassId == CMouseMoveEvent::Id          ? "move"
                        : e->ClassId == CMouseDownEvent::Id        ? "down"
                        : e->ClassId == CMouseUpEvent::Id          ? "up"
                        : e->ClassId == CMouseDoubleClickEvent::Id ? "dbl"
                        : e->ClassId == CMouseWheelEvent::Id       ? "wheel"
                                                                   : nullptr;
    if (mouse) {
      const CMouseEvent& m = *static_cast<const CMouseEvent*>(e);
      std::snprintf(buf, sizeof buf, "%s %.4g %.4g b%u", mouse, m.X, m.Y, unsigned(m.Buttons));
      if (e->ClassId == CMouseWheelEvent::Id)
        std::snprintf(buf + std::strlen(buf), sizeof buf - std::strlen(buf), " fwd%d",
                      static_cast<const CMouseWheelEvent*>(e)->WheelForward);
    } else if (e->ClassId == CKeyDownEvent::Id) {
      const CKeyDownEvent& k = *static_cast<const CKeyDownEvent*>(e);
      std::snprintf(buf, sizeof buf, "keydown %u b%u first%d", k.KeyCode, unsigned(k.Buttons), k.FirstPress);
    } else if (e->ClassId == CKeyUpEvent::Id) {
      const CKeyUpEvent& k = *static_cast<const CKeyUpEvent*>(e);
      std::snprintf(buf, sizeof buf, "keyup %u b%u", k.KeyCode, unsigned(k.Buttons));
    } else {
      std::snprintf(buf, sizeof buf, "other");
    }
    Lines.push_back(buf);
    return true;
  }
  std::vector<std::string> take() {
    processEvents();
    std::vector<std::string> out;
    out.swap(Lines);
    return out;
  }
};

// A hidden window with a 640 x 480 client area; its procedure counts the
// messages it is handed.
struct CTestWindow {
  HWND Wnd = nullptr;
  static int Dispatched;
  static LRESULT CALLBACK proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m >= WM_USER) ++Dispatched;
    return DefWindowProcA(w, m, wp, lp);
  }
  CTestWindow() {
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "EmitterTest";
      registered = RegisterClassA(&wc) != 0;
    }
    RECT r = {0, 0, 640, 480};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    Wnd = CreateWindowExA(0, "EmitterTest", "", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left, r.bottom - r.top,
                          nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  ~CTestWindow() { DestroyWindow(Wnd); }
};
int CTestWindow::Dispatched = 0;

enum { L = 1, M = 2, R = 4 };  // as LeftButton, MiddleButton, RightButton

void setButtons(CWinEventEmitter& e, unsigned held) {
  e._LeftDown = (held & L) != 0;
  e._MiddleDown = (held & M) != 0;
  e._RightDown = (held & R) != 0;
}
unsigned buttonsOf(const CWinEventEmitter& e) {
  return (e._LeftDown ? L : 0) | (e._MiddleDown ? M : 0) | (e._RightDown ? R : 0);
}

// Each mouse row with Shift and a chosen set of buttons held: a button event
// carries the modifiers and its own button only, moves and the wheel carry
// everything held, and only downs and ups change the held set.
TEST(WinEventEmitter, EachMouseRowCarriesItsButtonAndUpdatesTheHeldSet) {
  CTestWindow win;
  ASSERT_NE(nullptr, win.Wnd);
  const struct {
    UINT Msg;
    unsigned Before;
    const char* Event;
    unsigned After;
  } rows[] = {
      {WM_MOUSEMOVE, L | R, "move 0.25 0.75 b21", L | R},
      {WM_LBUTTONDOWN, M | R, "down 0.25 0.75 b17", L | M | R},
      {WM_LBUTTONUP, L | M | R, "up 0.25 0.75 b17", M | R},
      {WM_LBUTTONDBLCLK, M | R, "dbl 0.25 0.75 b17", M | R},
      {WM_RBUTTONDOWN, L | M, "down 0.25 0.75 b20", L | M | R},
      {WM_RBUTTONUP, L | M | R, "up 0.25 0.75 b20", L | M},
      {WM_RBUTTONDBLCLK, L | M, "dbl 0.25 0.75 b20", L | M},
      {WM_MBUTTONDOWN, L | R, "down 0.25 0.75 b18", L | M | R},
      {WM_MBUTTONUP, L | M | R, "up 0.25 0.75 b18", L | R},
      {WM_MBUTTONDBLCLK, L | R, "dbl 0.25 0.75 b18", L | R},
      {WM_MOUSEWHEEL, M, "wheel 0.25 0.75 b18 fwd1", M},
  };
  for (const auto& row : rows) {
    CWinEventEmitter e;
    CRecordingServer server;
    e._CtrlDown = e._AltDown = false;
    e._ShiftDown = true;
    setButtons(e, row.Before);
    e.processMessage(win.Wnd, row.Msg, row.Msg == WM_MOUSEWHEEL ? MAKEWPARAM(0, 120) : 0, MAKELPARAM(160, 120),
                     &server);
    EXPECT_EQ(std::vector<std::string>{row.Event}, server.take()) << std::hex << row.Msg;
    EXPECT_EQ(row.After, buttonsOf(e)) << std::hex << row.Msg;
    EXPECT_TRUE(e._ShiftDown);
  }
  // A press while another button is held: the down carries its own button,
  // the move after it both.
  CWinEventEmitter e;
  CRecordingServer server;
  e._CtrlDown = e._ShiftDown = e._AltDown = false;
  setButtons(e, L);
  e.processMessage(win.Wnd, WM_RBUTTONDOWN, 0, MAKELPARAM(0, 0), &server);
  e.processMessage(win.Wnd, WM_MOUSEMOVE, 0, MAKELPARAM(640, 480), &server);
  EXPECT_EQ(std::vector<std::string>({"down 0 1 b4", "move 1 0 b5"}), server.take());
}

// Button messages carry client positions as signed words; the wheel's words
// are read unsigned, as the message brings them.
TEST(WinEventEmitter, PositionWordsAreSignedForButtonsAndUnsignedForTheWheel) {
  CTestWindow win;
  ASSERT_NE(nullptr, win.Wnd);
  const LPARAM outside = MAKELPARAM(static_cast<WORD>(-64), static_cast<WORD>(-48));  // 0xFFC0, 0xFFD0
  const struct {
    UINT Msg;
    WPARAM W;
    const char* Event;
  } cases[] = {
      {WM_MOUSEMOVE, 0, "move -0.1 1.1 b0"},
      {WM_LBUTTONDOWN, 0, "down -0.1 1.1 b1"},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), "wheel 102.3 -135.4 b0 fwd0"},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, 0), "wheel 102.3 -135.4 b0 fwd1"},
  };
  for (const auto& c : cases) {
    CWinEventEmitter e;
    CRecordingServer server;
    e._CtrlDown = e._ShiftDown = e._AltDown = false;
    setButtons(e, 0);
    e.processMessage(win.Wnd, c.Msg, c.W, outside, &server);
    EXPECT_EQ(std::vector<std::string>{c.Event}, server.take());
  }
}

// WM_SYSKEYDOWN and WM_SYSKEYUP are keys like the others: Alt sets and clears
// its flag, codes of 255 and above give nothing, WM_SYSCHAR gives nothing.
TEST(WinEventEmitter, SystemKeysAreKeys) {
  CTestWindow win;
  CWinEventEmitter e;
  CRecordingServer server;
  e._CtrlDown = e._ShiftDown = e._AltDown = false;
  setButtons(e, 0);
  const struct {
    UINT Msg;
    WPARAM W;
    LPARAM L;
  } seq[] = {{WM_SYSKEYDOWN, VK_MENU, 0},        {WM_SYSKEYDOWN, VK_MENU, 1 << 30}, {WM_SYSKEYDOWN, VK_F4, 0},
             {WM_SYSCHAR, 'x', 0},               {WM_SYSKEYDOWN, 300, 0},           {WM_SYSKEYUP, 300, 0},
             {WM_SYSKEYUP, VK_F4, 0},            {WM_SYSKEYUP, VK_MENU, 0},         {WM_SYSKEYDOWN, VK_CONTROL, 0},
             {WM_SYSKEYUP, VK_CONTROL, 0}};
  for (const auto& m : seq) e.processMessage(win.Wnd, m.Msg, m.W, m.L, &server);
  const std::vector<std::string> expected = {"keydown 18 b32 first1", "keydown 18 b32 first0", "keydown 115 b32 first1",
                                             "keyup 115 b32",         "keyup 18 b0",           "keydown 17 b8 first1",
                                             "keyup 17 b0"};
  EXPECT_EQ(expected, server.take());
  EXPECT_FALSE(e._AltDown || e._CtrlDown);
}

// transferEvents drains the thread's queue: with no window yet (no message
// forwarded) every message of the thread, thread messages included; with a
// window only that window's.
TEST(WinEventEmitter, TransferDrainsTheWholeQueueUntilAWindowIsKnown) {
  CTestWindow a, b;
  ASSERT_TRUE(a.Wnd && b.Wnd);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  CRecordingServer engine;
  CWinEventEmitter e;
  ASSERT_EQ(nullptr, e._HWnd);
  CTestWindow::Dispatched = 0;
  PostMessageA(a.Wnd, WM_USER, 0, 0);
  PostMessageA(b.Wnd, WM_USER, 0, 0);
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 1, 0, 0);
  e.transferEvents(engine);
  EXPECT_EQ(2, CTestWindow::Dispatched);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER + 1, PM_NOREMOVE)) << "the thread message went too";

  e.setHWnd(a.Wnd);
  CTestWindow::Dispatched = 0;
  PostMessageA(a.Wnd, WM_USER, 0, 0);
  PostMessageA(b.Wnd, WM_USER, 0, 0);
  e.transferEvents(engine);
  EXPECT_EQ(1, CTestWindow::Dispatched);
  EXPECT_TRUE(PeekMessageA(&msg, b.Wnd, WM_USER, WM_USER, PM_REMOVE)) << "the other window's message stays";
}

}  // namespace
}  // namespace QXMISC
