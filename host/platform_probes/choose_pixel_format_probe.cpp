// choose_pixel_format_probe: what a program meets on a machine without a
// usable OpenGL.  ChoosePixelFormat on a window's device context answers 0
// there; the probe then releases that device context as any program would.
// Under Wine that ReleaseDC faults (an execute access to an address nothing is
// mapped at; seen with zink without a software Vulkan device and with a
// Gallium driver that does not exist), so the process ends there, before its
// "ReleaseDC returned" line.  (In the driver's test process, destroying such a
// window without releasing its device context faulted too; in this small one
// it does not.)
// Lacks: any OpenGL call after the failure (there is no context to call).
#include "host/platform_probes/probe_gl.h"

int main() {
  HWND window = CreateWindowA("STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  HDC dc = GetDC(window);
  const PIXELFORMATDESCRIPTOR pfd = QXPROBE::driverPixelFormat();
  std::printf("ChoosePixelFormat answered %d\n", ChoosePixelFormat(dc, &pfd));
  std::fflush(stdout);
  ReleaseDC(window, dc);
  std::printf("ReleaseDC returned\n");
  DestroyWindow(window);
  std::printf("main returns 0\n");
  return 0;
}
