// Real input for tests: SendInput with scan codes (DirectInput reads scan
// codes; keys and mouse go in separate calls), a foreground window to receive
// it, and the Windows pointer acceleration switched off so that relative
// moves arrive unchanged.
#pragma once
#include <windows.h>

namespace QXMISCTEST {

inline void sendKey(WORD vk, bool up) {
  INPUT in;
  ZeroMemory(&in, sizeof(in));
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, 0));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof(in));
}

inline void sendMouse(int dx, int dy, DWORD flags = MOUSEEVENTF_MOVE, DWORD data = 0) {
  INPUT in;
  ZeroMemory(&in, sizeof(in));
  in.type = INPUT_MOUSE;
  in.mi.dx = dx;
  in.mi.dy = dy;
  in.mi.dwFlags = flags;
  in.mi.mouseData = data;
  SendInput(1, &in, sizeof(in));
}

inline void pumpMessages() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

// Brings the window to the front with the keyboard focus; true once it has them.
inline bool bringToFront(HWND wnd) {
  for (int i = 0; i < 100; ++i) {
    SetForegroundWindow(wnd);
    SetFocus(wnd);
    pumpMessages();
    if (GetForegroundWindow() == wnd && GetFocus() == wnd) return true;
    Sleep(10);
  }
  return false;
}

// Pointer acceleration off for its lifetime.
class CNoMouseAcceleration {
 public:
  CNoMouseAcceleration() : _Saved{0, 0, 0} {
    SystemParametersInfoA(SPI_GETMOUSE, 0, _Saved, 0);
    int off[3] = {0, 0, 0};
    SystemParametersInfoA(SPI_SETMOUSE, 0, off, 0);
  }
  ~CNoMouseAcceleration() { SystemParametersInfoA(SPI_SETMOUSE, 0, _Saved, 0); }

 private:
  int _Saved[3];
};

}  // namespace QXMISCTEST
