// What the platform probes share: a hidden window with an OpenGL context of
// the kind the driver asks for (double-buffered RGBA, 24-bit depth), the
// extension entry points they look up, and their verdict lines.  The probes
// call opengl32 directly, never the driver or its entry table: they show what
// the platform does on its own.
// Lacks: any error recovery beyond reporting that the set-up failed.
#pragma once
#include <windows.h>

#include <GL/gl.h>

#include <cstdio>

namespace QXPROBE {

// A probe's exit code: the platform behaved as OpenGL says, the fault showed,
// or the probe could not set up what it looks at.
enum TVerdict { Sound = 0, Fault = 1, NoSetUp = 2 };

inline int verdict(TVerdict v, const char* what) {
  std::printf("verdict: %s (%s)\n", v == Sound ? "sound" : v == Fault ? "fault" : "no set-up", what);
  std::fflush(stdout);
  return v;
}

// The pixel format the driver asks for on a window.
inline PIXELFORMATDESCRIPTOR driverPixelFormat() {
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cDepthBits = 24;
  return pfd;
}

// A hidden window whose device context holds the driver's pixel format, with
// a context made current on it.
struct CWindowContext {
  HWND Window = nullptr;
  HDC DC = nullptr;
  HGLRC RC = nullptr;

  bool open() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QXProbe";
    RegisterClassA(&wc);
    Window = CreateWindowA("QXProbe", "", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr, wc.hInstance, nullptr);
    if (!Window) return false;
    DC = GetDC(Window);
    const PIXELFORMATDESCRIPTOR pfd = driverPixelFormat();
    const int format = ChoosePixelFormat(DC, &pfd);
    if (!format || !SetPixelFormat(DC, format, &pfd)) return false;
    RC = wglCreateContext(DC);
    return RC && wglMakeCurrent(DC, RC);
  }
  ~CWindowContext() {
    wglMakeCurrent(nullptr, nullptr);
    if (RC) wglDeleteContext(RC);
    if (DC) ReleaseDC(Window, DC);
    if (Window) DestroyWindow(Window);
  }
};

// An extension entry point of the current context, cast to its type.
template <class F>
F entry(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(wglGetProcAddress(name)));
}

// The pixel at (x, y) of the read buffer, as RGBA bytes.
inline void readPixel(int x, int y, unsigned char out[4]) {
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

}  // namespace QXPROBE
