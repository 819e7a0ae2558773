// gl_front_read_probe: does glReadPixels see what was just drawn into a
// single-buffered pixel buffer, the kind the driver's off-screen display gets
// (WGL_ARB_pixel_format's first answer to the driver's request, which asks
// nothing of double buffering)?  OpenGL says a read sees every command before
// it.  The probe clears the buffer green and reads it, then clears it red after
// a glFinish and reads again; a read that answers the buffer as it was at the
// last flush is the fault (seen on softpipe).
// Lacks: other read formats than RGBA bytes, and a double-buffered buffer.
#include "host/platform_probes/probe_gl.h"

using namespace QXPROBE;

typedef BOOL(WINAPI* TChoosePixelFormatARB)(HDC, const int*, const FLOAT*, UINT, int*, UINT*);
typedef BOOL(WINAPI* TGetPixelFormatAttribivARB)(HDC, int, int, UINT, const int*, int*);
typedef HANDLE(WINAPI* TCreatePbufferARB)(HDC, int, int, int, const int*);
typedef HDC(WINAPI* TGetPbufferDCARB)(HANDLE);
typedef int(WINAPI* TReleasePbufferDCARB)(HANDLE, HDC);
typedef BOOL(WINAPI* TDestroyPbufferARB)(HANDLE);

int main() {
  CWindowContext window;
  if (!window.open()) return verdict(NoSetUp, "no OpenGL context on a window");
  auto choose = entry<TChoosePixelFormatARB>("wglChoosePixelFormatARB");
  auto attributes = entry<TGetPixelFormatAttribivARB>("wglGetPixelFormatAttribivARB");
  auto create = entry<TCreatePbufferARB>("wglCreatePbufferARB");
  auto getDC = entry<TGetPbufferDCARB>("wglGetPbufferDCARB");
  auto releaseDC = entry<TReleasePbufferDCARB>("wglReleasePbufferDCARB");
  auto destroy = entry<TDestroyPbufferARB>("wglDestroyPbufferARB");
  if (!choose || !attributes || !create || !getDC || !releaseDC || !destroy)
    return verdict(NoSetUp, "no WGL_ARB_pbuffer or WGL_ARB_pixel_format");
  // The driver's request: draw to a pixel buffer, RGBA, some depth, OpenGL.
  const int request[] = {0x202D /* DRAW_TO_PBUFFER */, 1, 0x2013 /* PIXEL_TYPE */, 0x202B /* TYPE_RGBA */,
                         0x2022 /* DEPTH_BITS */,      1, 0x2010 /* SUPPORT_OPENGL */, 1, 0};
  int formats[4];
  UINT count = 0;
  if (!choose(window.DC, request, nullptr, 4, formats, &count) || count == 0)
    return verdict(NoSetUp, "no pixel-buffer format");
  const int doubleBuffer = 0x2011;
  int doubled = -1;
  attributes(window.DC, formats[0], 0, 1, &doubleBuffer, &doubled);
  const int none[] = {0};
  HANDLE buffer = create(window.DC, formats[0], 64, 64, none);
  HDC dc = buffer ? getDC(buffer) : nullptr;
  HGLRC rc = dc ? wglCreateContext(dc) : nullptr;
  if (!rc || !wglMakeCurrent(dc, rc)) return verdict(NoSetUp, "no context on a 64 x 64 pixel buffer");
  std::printf("%s, pixel buffer format %d, %s-buffered\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              formats[0], doubled ? "double" : "single");

  unsigned char first[4], second[4];
  glClearColor(0, 1, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  readPixel(32, 32, first);
  glFinish();
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  readPixel(32, 32, second);
  std::printf("cleared green, read %d,%d,%d; glFinish, cleared red, read %d,%d,%d\n", first[0], first[1], first[2],
              second[0], second[1], second[2]);
  const bool sound = first[0] == 0 && first[1] == 255 && first[2] == 0 && second[0] == 255 && second[1] == 0 &&
                     second[2] == 0;

  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(rc);
  releaseDC(buffer, dc);
  destroy(buffer);
  return verdict(sound ? Sound : Fault, sound ? "each read sees the clear before it"
                                              : "a read answers the buffer as it was at the last flush");
}
