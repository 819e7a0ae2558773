// The Win32 half of the window emitter: key state, message translation and
// the message pump.
#include <windows.h>

#include "misc/win_event_emitter.h"

namespace QXMISC {

// Turns window messages into queued events and pumps the thread's message queue. transferEvents
// dispatches the waiting messages; a window procedure that passes them to processMessage fills
// _InternalServer, which is then drained into the caller's server. processMessage handles keys,
// characters, focus and activation itself and leaves mouse messages to queueMouseEvent. Both read
// and change the same held flags, which updateButtonStates overwrites from the real key state, so
// events carry whatever the flags say at that moment. The constructor takes a first reading, so
// keys already down at creation count as held.
CWinEventEmitter::CWinEventEmitter()
    : _HWnd(nullptr), _CtrlDown(false), _ShiftDown(false), _AltDown(false), _LeftDown(false), _RightDown(false),
      _MiddleDown(false), _MouseEventsEnabled(true) {
  updateButtonStates();
}

// GetAsyncKeyState sets the top bit of its 16-bit result while the key is down, which makes the
// value negative. The low bits are ignored by testing the sign only.
static bool held(int key) { return GetAsyncKeyState(key) < 0; }

void CWinEventEmitter::updateButtonStates() {
  _CtrlDown = held(VK_CONTROL);
  _ShiftDown = held(VK_SHIFT);
  _AltDown = held(VK_MENU);
  _LeftDown = held(VK_LBUTTON);
  _RightDown = held(VK_RBUTTON);
  _MiddleDown = held(VK_MBUTTON);
}

void CWinEventEmitter::transferEvents(CEventServer& server) {
  MSG msg;
  // PeekMessageA returns at once when nothing is waiting, so the loop ends instead of blocking. A
  // null _HWnd means no window filter.
  while (PeekMessageA(&msg, static_cast<HWND>(_HWnd), 0, 0, PM_REMOVE)) {
    // Posts a WM_CHAR for a key message that yields a character; without it the WM_CHAR case of
    // processMessage would get nothing from typing.
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // The destination must be set before processEvents, which forwards to it. Draining after the
  // pump lets events queued by this round's messages leave in the same call.
  _InternalServer._Destination = &server;
  _InternalServer.processEvents();
}

void CWinEventEmitter::queueMouseEvent(void* hWnd, uint32_t msg, uintptr_t wParam, intptr_t lParam,
                                       CEventServer& server) {
  // The zeroed rectangle matters if GetClientRect fails: width and height are then 0 and
  // clientFractions gives X 0, Y 1.
  RECT client = {0, 0, 0, 0};
  GetClientRect(static_cast<HWND>(hWnd), &client);
  int32_t width = client.right - client.left, height = client.bottom - client.top;
  float x, y;
  if (msg == WM_MOUSEWHEEL)  // screen position words, read unsigned as they come
    clientFractions(static_cast<uint16_t>(LOWORD(lParam)), static_cast<uint16_t>(HIWORD(lParam)), width, height, x,
                    y);
  else
    clientFractions(static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)), width, height, x, y);

  // Taken before the switch changes a flag, so the events below combine the earlier state with the
  // button of the message.
  const TButtonFlags held = getButtons();
  switch (msg) {
    case WM_MOUSEMOVE:
      server.queueEvent(new CMouseMoveEvent(x, y, held, this));
      break;
    case WM_LBUTTONDOWN:
      _LeftDown = true;
      // The mask drops the other two buttons and keeps the modifiers. With Shift, Middle and Right
      // held, 16 + 2 + 4 = 22 becomes 16, and adding Left gives 17.
      server.queueEvent(new CMouseDownEvent(x, y, (held & ~(MiddleButton | RightButton)) | LeftButton, this));
      break;
    case WM_LBUTTONUP:
      _LeftDown = false;
      // The released button is still named in the event although its flag is already cleared, so
      // the receiver can tell which one went up.
      server.queueEvent(new CMouseUpEvent(x, y, (held & ~(MiddleButton | RightButton)) | LeftButton, this));
      break;
    case WM_LBUTTONDBLCLK:
      server.queueEvent(new CMouseDoubleClickEvent(x, y, (held & ~(MiddleButton | RightButton)) | LeftButton, this));
      break;
    case WM_RBUTTONDOWN:
      _RightDown = true;
      server.queueEvent(new CMouseDownEvent(x, y, (held & ~(LeftButton | MiddleButton)) | RightButton, this));
      break;
    case WM_RBUTTONUP:
      _RightDown = false;
      server.queueEvent(new CMouseUpEvent(x, y, (held & ~(LeftButton | MiddleButton)) | RightButton, this));
      break;
    case WM_RBUTTONDBLCLK:
      server.queueEvent(new CMouseDoubleClickEvent(x, y, (held & ~(LeftButton | MiddleButton)) | RightButton, this));
      break;
    case WM_MBUTTONDOWN:
      _MiddleDown = true;
      server.queueEvent(new CMouseDownEvent(x, y, (held & ~(LeftButton | RightButton)) | MiddleButton, this));
      break;
    case WM_MBUTTONUP:
      _MiddleDown = false;
      server.queueEvent(new CMouseUpEvent(x, y, (held & ~(LeftButton | RightButton)) | MiddleButton, this));
      break;
    case WM_MBUTTONDBLCLK:
      server.queueEvent(new CMouseDoubleClickEvent(x, y, (held & ~(LeftButton | RightButton)) | MiddleButton, this));
      break;
    case WM_MOUSEWHEEL:
      // The wheel delta is the signed high word. A delta of -120 arrives as 0xFF88 and would pass
      // as positive without the cast; a delta of 0 counts as forward.
      server.queueEvent(new CMouseWheelEvent(x, y, held, static_cast<int16_t>(HIWORD(wParam)) >= 0, this));
      break;
  }
}

void CWinEventEmitter::processMessage(void* hWnd, uint32_t msg, uintptr_t wParam, intptr_t lParam,
                                      CEventServer* target) {
  CEventServer& server = target ? *target : _InternalServer;
  switch (msg) {
    case WM_ACTIVATE:
      // Only activation rereads the keys; deactivation leaves the flags as they were.
      if (LOWORD(wParam) != WA_INACTIVE) updateButtonStates();
      server.queueEvent(new CActivateEvent(LOWORD(wParam) != WA_INACTIVE, this));
      break;
    case WM_SETFOCUS:
      updateButtonStates();
      server.queueEvent(new CFocusEvent(true, this));
      break;
    case WM_KILLFOCUS:
      server.queueEvent(new CFocusEvent(false, this));
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // The flag changes before getModifiers runs, so pressing Alt alone gives an event that
      // already carries AltKey.
      if (wParam == VK_MENU) _AltDown = true;
      else if (wParam == VK_CONTROL) _CtrlDown = true;
      else if (wParam == VK_SHIFT) _ShiftDown = true;
      else if (wParam >= 255) break;
      // Bit 30 of lParam is set when the key was already down, so auto-repeat messages are marked
      // as not the first press.
      server.queueEvent(new CKeyDownEvent(static_cast<TKeyCode>(wParam), getModifiers(), (lParam & (1 << 30)) == 0,
                                          this));
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // Cleared before getModifiers runs, so the release of Alt no longer carries AltKey.
      if (wParam == VK_MENU) _AltDown = false;
      else if (wParam == VK_CONTROL) _CtrlDown = false;
      else if (wParam == VK_SHIFT) _ShiftDown = false;
      else if (wParam >= 255) break;
      server.queueEvent(new CKeyUpEvent(static_cast<TKeyCode>(wParam), getModifiers(), this));
      break;
    case WM_CHAR:
      if (wParam >= 255) break;
      server.queueEvent(new CCharEvent(static_cast<uint16_t>(wParam), getModifiers(), this));
      break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
      // With mouse events disabled the whole message is dropped, including its change to the
      // button flags.
      if (_MouseEventsEnabled) queueMouseEvent(hWnd, msg, wParam, lParam, server);
      break;
    case WM_DESTROY:
      server.queueEvent(new CDestroyWindowEvent(this));
      break;
    default:
      break;
  }
}

}  // namespace QXMISC
