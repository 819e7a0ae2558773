// A plain visible top-level window for tests that need a window handle
// (DirectInput cooperative levels, the mouse's visibility check).
#pragma once
#include <windows.h>

namespace QXMISCTEST {

class CTestWindow {
 public:
  explicit CTestWindow(int width = 320, int height = 240)
      : Handle(CreateWindowExA(0, "STATIC", "qx test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, width, height,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr)) {}
  ~CTestWindow() {
    if (Handle) DestroyWindow(Handle);
  }
  CTestWindow(const CTestWindow&) = delete;
  CTestWindow& operator=(const CTestWindow&) = delete;
  HWND Handle;
};

}  // namespace QXMISCTEST
