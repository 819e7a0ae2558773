// The display of the OpenGL driver: the "QXClass" window class and window
// procedure, setDisplay (a window made by the driver, windowed or full screen;
// a window of the engine; an off-screen pixel buffer), the initial OpenGL
// state, display modes, context activation, and the cursor and window
// queries.  Every OpenGL and WGL call, and every window call of setDisplay,
// release and the queries, goes through gl(), so tests can record it or make
// any step fail.  Three places call user32 and kernel32 directly: init's class
// registration (GetModuleHandleA, LoadCursor, RegisterClassA), the window
// procedure (GetWindowLongPtrA, DefWindowProcA), which runs inside the
// system's message dispatch, and createWindow's GetModuleHandleA.  Each handle
// is stored as soon as it exists; a failed display frees whatever exists
// through one path (releaseDisplay's, the off-screen temporaries after it), so
// every failure is one return.  One that throws EBadDisplay leaves the handles
// to release or the destructor.
//
// Lacks: a second setDisplay without release() in between (the engine
// releases first; the handles of the first display would be dropped).
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "3d/bad_display.h"
#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/gl_entry_table.h"
#include "misc/log.h"
#include "misc/win_event_emitter.h"

namespace QX3D {

static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40, "pixel format descriptor layout");
static_assert(sizeof(DEVMODEA) == 156, "display mode record layout");
static_assert(sizeof(CGlRect) == sizeof(RECT) && sizeof(CGlPoint) == sizeof(POINT), "rect and point layout");

static const uint32_t WindowedStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;  // 0x06CF0000
static const uint32_t FullScreenStyle = WS_POPUP;                                               // 0x80000000
static const char* const WindowClass = "QXClass";
// The AGP vertex memory every new display reserves (16 MB).
static const uint32_t InitialVertexMemory = 0x1000000;

// Set once "QXClass" is registered by any driver object of the process.
static bool WindowClassRegistered = false;

// ---- window procedure and message forwarding ----

// Hands one message of the driver's window to its window emitter.
static void __cdecl forwardMessage(IDriver* driver, void* wnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  CDriverGL* drv = static_cast<CDriverGL*>(driver);
  if (!drv || drv->_EventSources.emitterCount() < 1) return;
  QXMISC::CWinEventEmitter* emitter = static_cast<QXMISC::CWinEventEmitter*>(drv->_EventSources.emitterAt(0));
  emitter->setHWnd(wnd);
  emitter->updateButtonStates();
  emitter->processMessage(wnd, msg, wParam, lParam, nullptr);
}

static LRESULT CALLBACK windowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  IDriver* drv = reinterpret_cast<IDriver*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
  if (drv) forwardMessage(drv, wnd, msg, wParam, lParam);
  return DefWindowProcA(wnd, msg, wParam, lParam);
}

bool CDriverGL::init() {
  if (WindowClassRegistered) return true;
  WNDCLASSA wc;
  std::memset(&wc, 0, sizeof(wc));
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = windowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = WindowClass;
  if (!RegisterClassA(&wc)) return false;
  WindowClassRegistered = true;
  return true;
}

IDriver::TMessageForwarder CDriverGL::getMessageForwarder() { return &forwardMessage; }

// ---- setDisplay ----

static void fillPixelFormat(uint8_t* out, uint8_t colorDepth) {
  PIXELFORMATDESCRIPTOR pfd;
  std::memset(&pfd, 0, sizeof(pfd));
  pfd.nSize = sizeof(pfd);
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;  // 0x25
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = colorDepth;
  pfd.cDepthBits = colorDepth > 16 ? 24 : 16;
  pfd.iLayerType = PFD_MAIN_PLANE;
  std::memcpy(out, &pfd, sizeof(pfd));
}

// The outer size of a window whose client area is width x height.
static CGlRect outerRect(uint16_t width, uint16_t height, uint32_t style) {
  CGlRect r = {0, 0, width, height};
  gl().AdjustWindowRect(&r, style, FALSE);
  return r;
}

static TGlHandle createWindow(uint16_t width, uint16_t height, uint32_t style) {
  CGlRect r = outerRect(width, height, style);
  return gl().CreateWindowExA(0, WindowClass, "", style, CW_USEDEFAULT, CW_USEDEFAULT, r.right, r.bottom, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
}

// The temporary window and context the off-screen path needs to reach the
// pixel-buffer extensions, freed in reverse order.
struct CTempContext {
  TGlHandle Wnd = nullptr, DC = nullptr, RC = nullptr;
  void free(bool logFailures) {
    CGlEntryTable& g = gl();
    if (RC && !g.wglDeleteContext(RC) && logFailures) qxWarning("CDriverGL::setDisplay: wglDeleteContext failed");
    if (DC) g.ReleaseDC(Wnd, DC);
    if (Wnd && !g.DestroyWindow(Wnd) && logFailures) qxWarning("CDriverGL::setDisplay: DestroyWindow failed");
    Wnd = DC = RC = nullptr;
  }
};

// A window whose device context ChoosePixelFormat found nothing for (a
// machine without a usable OpenGL) is left as it is, its device context
// unreleased: under Wine, releasing that device context or destroying the
// window faults (choose_pixel_format_probe shows the first).  The driver's own
// window no longer reaches the driver and is hidden; release then finds
// nothing to free.
static void forgetWindowWithoutPixelFormat(CDriverGL& d) {
  if (d._OwnsWindow) {
    setWindowUserData(gl(), d._WindowHandle, nullptr);
    gl().ShowWindow(d._WindowHandle, SW_HIDE);
  }
  d._DeviceContext = d._WindowHandle = nullptr;
}

static void clearHandles(CDriverGL& d) {
  d._PBufferHandle = d._WindowHandle = d._RenderContext = d._DeviceContext = nullptr;
}

// The one way out of a failed off-screen set-up: the warning (naming the call
// that failed), the pixel buffer's handles freed as far as they exist, then
// the temporary context, and the driver's handles cleared.
static bool offScreenFailed(CDriverGL& d, CTempContext& tmp, const char* warning) {
  qxWarning("%s", warning);
  d.releaseSurface();
  tmp.free(false);
  clearHandles(d);
  return false;
}

static bool setDisplayOffScreen(CDriverGL& d, const CDisplayMode& mode) {
  CGlEntryTable& g = gl();
  CTempContext tmp;
  tmp.Wnd = createWindow(mode.Width, mode.Height, WindowedStyle);
  if (!tmp.Wnd) return offScreenFailed(d, tmp, "CreateWindow failed");
  tmp.DC = g.GetDC(tmp.Wnd);
  d._ColorDepth = static_cast<uint8_t>(g.GetDeviceCaps(tmp.DC, BITSPIXEL));
  fillPixelFormat(d._PixelFormat, d._ColorDepth);
  int32_t format = g.ChoosePixelFormat(tmp.DC, d._PixelFormat);
  if (!format) {
    if (tmp.DC) tmp.DC = tmp.Wnd = nullptr;  // left as they are: see forgetWindowWithoutPixelFormat
    return offScreenFailed(d, tmp, "CDriverGL::setDisplay: ChoosePixelFormat failed");
  }
  if (!g.SetPixelFormat(tmp.DC, format, d._PixelFormat))
    return offScreenFailed(d, tmp, "CDriverGL::setDisplay: SetPixelFormat failed");
  tmp.RC = g.wglCreateContext(tmp.DC);
  if (!tmp.RC) return offScreenFailed(d, tmp, "CDriverGL::setDisplay: wglCreateContext failed");
  if (!g.wglMakeCurrent(tmp.DC, tmp.RC)) return offScreenFailed(d, tmp, "CDriverGL::setDisplay: wglMakeCurrent failed");

  registerWglExtensions(d._Extensions, tmp.DC);
  d._OwnsWindow = false;
  d._ScreenModeChanged = false;
  if (!d._Extensions.WGLARBPBuffer || !d._Extensions.WGLARBPixelFormat)
    return offScreenFailed(d, tmp, "CDriverGL::setDisplay: Extension for off-screen rendering not supported");

  const int32_t formatRequest[] = {WGL_DRAW_TO_PBUFFER_ARB, 1, WGL_PIXEL_TYPE_ARB, WGL_TYPE_RGBA_ARB,
                                   WGL_DEPTH_BITS_ARB,      1, WGL_SUPPORT_OPENGL_ARB, 1, 0};
  const GLfloat noFloatAttribs[] = {0};
  int32_t formats[4] = {0, 0, 0, 0};
  uint32_t count = 0;
  // No format at all is a failure too: formats[0] would be meaningless.
  if (!g.wglChoosePixelFormatARB(tmp.DC, formatRequest, noFloatAttribs, 4, formats, &count) || count == 0)
    return offScreenFailed(d, tmp, "CDriverGL::setDisplay: wglChoosePixelFormatARB failed");

  const int32_t noAttribs[] = {0};
  d._PBufferHandle = g.wglCreatePbufferARB(tmp.DC, formats[0], mode.Width, mode.Height, noAttribs);
  if (!d._PBufferHandle) {
    char warning[96];
    std::snprintf(warning, sizeof(warning), "CDriverGL::setDisplay: wglCreatePbufferARB failed: 0x%x",
                  static_cast<unsigned>(g.GetLastError()));
    return offScreenFailed(d, tmp, warning);
  }
  // A pixel buffer keeps its size for its whole life: asked here once, answered
  // by getRenderSize (under Wine each query costs about a tenth of a
  // millisecond, and setViewport asks every frame).
  int32_t w = 0, h = 0;
  g.wglQueryPbufferARB(d._PBufferHandle, WGL_PBUFFER_WIDTH_ARB, &w);
  g.wglQueryPbufferARB(d._PBufferHandle, WGL_PBUFFER_HEIGHT_ARB, &h);
  d._PBufferWidth = static_cast<uint32_t>(w);
  d._PBufferHeight = static_cast<uint32_t>(h);
  d._DeviceContext = g.wglGetPbufferDCARB(d._PBufferHandle);
  if (!d._DeviceContext) return offScreenFailed(d, tmp, "CDriverGL::setDisplay: wglGetPbufferDCARB failed");
  d._RenderContext = g.wglCreateContext(d._DeviceContext);
  if (!d._RenderContext) return offScreenFailed(d, tmp, "CDriverGL::setDisplay: wglCreateContext failed");
  if (!g.wglMakeCurrent(d._DeviceContext, d._RenderContext))
    return offScreenFailed(d, tmp, "CDriverGL::setDisplay: wglMakeCurrent failed");
  d._ColorDepth = static_cast<uint8_t>(g.GetDeviceCaps(d._DeviceContext, BITSPIXEL));
  tmp.free(true);
  return true;
}

static void switchToFullScreen(CDriverGL& d, const CDisplayMode& mode) {
  CGlEntryTable& g = gl();
  d._ScreenModeChanged = true;
  DEVMODEA saved;
  std::memset(&saved, 0, sizeof(saved));
  saved.dmSize = sizeof(saved);
  g.EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &saved);
  saved.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY;  // 0x5C0000
  std::memcpy(d._SavedDisplayMode, &saved, sizeof(saved));

  DEVMODEA wanted;
  std::memset(&wanted, 0, sizeof(wanted));
  wanted.dmSize = sizeof(wanted);
  wanted.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;  // 0x1C0000
  wanted.dmBitsPerPel = mode.Depth;
  wanted.dmPelsWidth = mode.Width;
  wanted.dmPelsHeight = mode.Height;
  if (g.ChangeDisplaySettingsA(&wanted, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL)
    qxWarning("CDriverGL::setDisplay: ChangeDisplaySettings failed for %ux%ux%u", mode.Width, mode.Height,
              mode.Depth);
}

static bool setDisplayOnScreen(CDriverGL& d, TGlHandle wnd, const CDisplayMode& mode) {
  CGlEntryTable& g = gl();
  d._ScreenModeChanged = false;
  if (wnd) {
    d._WindowHandle = wnd;
    d._OwnsWindow = false;
  } else {
    d._OwnsWindow = true;
    uint32_t style = mode.Windowed ? WindowedStyle : FullScreenStyle;
    if (!mode.Windowed) switchToFullScreen(d, mode);
    d._WindowHandle = createWindow(mode.Width, mode.Height, style);
    if (!d._WindowHandle) return false;
    setWindowUserData(g, d._WindowHandle, &d);
    // The client area must be exactly Width x Height, whatever the frame.
    CGlRect r = {0, 0, mode.Width, mode.Height};
    g.AdjustWindowRectEx(&r, static_cast<uint32_t>(g.GetWindowLongA(d._WindowHandle, GWL_STYLE)),
                         g.GetMenu(d._WindowHandle) != nullptr,
                         static_cast<uint32_t>(g.GetWindowLongA(d._WindowHandle, GWL_EXSTYLE)));
    g.SetWindowPos(d._WindowHandle, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    g.ShowWindow(d._WindowHandle, SW_SHOW);
  }
  d._DeviceContext = g.GetDC(d._WindowHandle);
  g.wglMakeCurrent(d._DeviceContext, nullptr);
  d._ColorDepth = static_cast<uint8_t>(g.GetDeviceCaps(d._DeviceContext, BITSPIXEL));
  fillPixelFormat(d._PixelFormat, d._ColorDepth);
  int32_t format = g.ChoosePixelFormat(d._DeviceContext, d._PixelFormat);
  if (!format) {
    if (d._DeviceContext) forgetWindowWithoutPixelFormat(d);
    return false;
  }
  if (!g.SetPixelFormat(d._DeviceContext, format, d._PixelFormat)) return false;
  d._RenderContext = g.wglCreateContext(d._DeviceContext);
  if (!d._RenderContext) {
    qxWarning("CDriverGL::setDisplay: wglCreateContext failed");
    return false;
  }
  if (!g.wglMakeCurrent(d._DeviceContext, d._RenderContext)) {
    qxWarning("CDriverGL::setDisplay: wglMakeCurrent failed");
    return false;
  }
  return true;
}

// A new window emitter at index 0, and the DirectInput emitter at index 1
// when DirectInput can be initialised.
static void installEmitters(CDriverGL& d) {
  QXMISC::CEventEmitterMulti& sources = d._EventSources;
  while (sources.emitterCount() > 0) sources.eraseEmitter(sources.emitterAt(sources.emitterCount() - 1));
  sources.appendEmitter(new QXMISC::CWinEventEmitter, true);
  d.addDirectInputEmitter();
}

// The initial OpenGL and driver state of a new display.
static void initDisplayState(CDriverGL& d, const CDisplayMode& mode) {
  // State cache, viewport, projection, model-view, fixed switches, forced
  // defaults, camera position.
  d.initPipelineState(mode.Width, mode.Height, d._Extensions.ARBTextureCubeMap);
  if (d._TextureShaderOn) d.enableNVTextureShader(false);
  if (d._Extensions.EXTSeparateSpecularColor)
    gl().glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL_EXT, GL_SEPARATE_SPECULAR_COLOR_EXT);
  d.clearVertexBufferHardState();
  // Buffer objects get the same 16 MB, as a budget.
  if (d._Extensions.NVVertexArrayRange || d.usesBufferObjects()) d.initHardwareVertexMemory(InitialVertexMemory, 0);
  for (uint32_t stage = 0; stage < d.inlGetNumTextStages(); ++stage) {
    d._StageTexture[stage] = nullptr;
    d._StageTextureGL[stage] = nullptr;
    d.applyStageEnv(stage, CStageEnv());
    d.applyStageColor(stage, CColorRGBA(255, 255, 255, 255));
    d._StageEnvSpecial[stage] = 0;
  }
  d.resetTextureShaders();
  d.initLights();
  d._PPLightDiffuseColor = d._PPLightSpecularColor = CColorRGBA(255, 255, 255, 255);
  d._DisplayReady = true;
  d._ForceTextureCompression = false;
  d._TextureResizeShift = 0;
  d._AllocatedTextureMemory = 0;
  d._TexturesUsedThisFrame.clear();
  d._PrimitiveCountersIn.reset();
  d._PrimitiveCountersOut.reset();
  d._SetupMaterialCount = 0;
  d._SetupModelMatrixCount = 0;
  d.computePerPixelLightingSupport();
}

bool CDriverGL::setDisplay(TWindowHandle wnd, const CDisplayMode& mode) {
  _RenderToPBuffer = mode.OffScreen;
  clearHandles(*this);
  if (mode.OffScreen) {
    if (!setDisplayOffScreen(*this, mode)) return false;
  } else if (!setDisplayOnScreen(*this, wnd, mode)) {
    // Nothing of a failed display may outlive it: the window would keep the
    // driver's address after the driver is gone.
    releaseDisplay();
    clearHandles(*this);
    return false;
  }

  installEmitters(*this);
  registerGlExtensions(_Extensions);
  registerWglExtensions(_Extensions, _DeviceContext);
  if (!_Extensions.ARBMultiTexture) {
    static const char* const text = "Missing Required GL extension: GL_ARB_multitexture. Update your driver";
    qxWarning("%s", text);
    throw EBadDisplay(text);
  }
  if (!_Extensions.EXTTextureEnvCombine)
    qxWarning("Missing Important GL extension: GL_EXT_texture_env_combine => All envcombine are setup to "
              "GL_MODULATE!!!");
  initDisplayState(*this, mode);
  startFrameTrace();
  return true;
}
// ---- queries ----

std::vector<CDisplayMode> CDriverGL::enumerateDisplayModes() {
  std::vector<CDisplayMode> modes;
  DEVMODEA dm;
  std::memset(&dm, 0, sizeof(dm));
  dm.dmSize = sizeof(dm);
  for (uint32_t i = 0; gl().EnumDisplaySettingsA(nullptr, i, &dm); ++i)
    modes.push_back(CDisplayMode(static_cast<uint16_t>(dm.dmPelsWidth), static_cast<uint16_t>(dm.dmPelsHeight),
                                 static_cast<uint8_t>(dm.dmBitsPerPel), false, false));
  return modes;
}

IDriver::TWindowHandle CDriverGL::getWindowHandle() { return _WindowHandle; }

bool CDriverGL::makeContextCurrent() {
  if (gl().wglGetCurrentContext() != _RenderContext) gl().wglMakeCurrent(_DeviceContext, _RenderContext);
  return true;
}

bool CDriverGL::isWindowAlive() { return _WindowHandle && gl().IsWindow(_WindowHandle); }

uint8_t CDriverGL::getBitsPerPixel() { return _ColorDepth; }

void CDriverGL::getRenderSize(uint32_t& width, uint32_t& height) {
  if (_RenderToPBuffer) {
    if (!_PBufferHandle) return;
    width = _PBufferWidth;  // as wglQueryPbufferARB reported it at creation
    height = _PBufferHeight;
  } else if (_WindowHandle) {
    CGlRect r = {0, 0, 0, 0};
    gl().GetClientRect(_WindowHandle, &r);
    width = static_cast<uint32_t>(r.right - r.left);
    height = static_cast<uint32_t>(r.bottom - r.top);
  }
}

const char* CDriverGL::getAdapterDescription() {
  static char description[1024];
  if (!_DisplayReady) return "OpenGL isn't initialized";
  auto text = [](GLenum name) {
    const char* s = reinterpret_cast<const char*>(gl().glGetString(name));
    return s ? s : "";
  };
  std::snprintf(description, sizeof(description), "%s / %s / %s", text(GL_VENDOR), text(GL_RENDERER),
                text(GL_VERSION));
  return description;
}

// ---- cursor ----

void CDriverGL::setCursorVisible(bool visible) { gl().ShowCursor(visible ? TRUE : FALSE); }

void CDriverGL::setCursorPosition(float x, float y) {
  if (!_WindowHandle) return;
  CGlRect r = {0, 0, 0, 0};
  gl().GetClientRect(_WindowHandle, &r);
  CGlPoint p = {static_cast<int32_t>(static_cast<float>(r.right - r.left) * x),
                static_cast<int32_t>(static_cast<float>(r.bottom - r.top) * (1.0f - y))};
  gl().ClientToScreen(_WindowHandle, &p);
  gl().SetCursorPos(p.x, p.y);
}

void CDriverGL::setCursorCapture(bool capture) {
  if (!capture) {
    gl().ClipCursor(nullptr);
    return;
  }
  if (!_WindowHandle) return;
  CGlRect r = {0, 0, 0, 0};
  gl().GetClientRect(_WindowHandle, &r);
  CGlPoint topLeft = {r.left, r.top}, bottomRight = {r.right, r.bottom};
  gl().ClientToScreen(_WindowHandle, &topLeft);
  gl().ClientToScreen(_WindowHandle, &bottomRight);
  CGlRect screen = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  gl().ClipCursor(&screen);
}

}  // namespace QX3D
