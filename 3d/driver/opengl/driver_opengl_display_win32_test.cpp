// The display on Mesa through Wine (pixel buffer, window, full screen at the
// bench's one mode and a refused mode, release and a second display), the
// failure paths and their warnings through the recording stand-in, the cursor
// and display-mode calls, and window messages turned into engine events, from
// the driver's window and from an engine's own window through the forwarder.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "3d/bad_display.h"
#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/driver_test_rig.h"
#include "3d/driver/opengl/gl_platform_faults.h"
#include "3d/driver/opengl/gl_recorder.h"
#include "misc/event_server.h"
#include "misc/testing/high_address_mode_win32.h"
#include "misc/testing/real_input.h"
#include "misc/win_event_emitter.h"

namespace QX3D {
namespace {

const CDisplayMode OffScreen(256, 128, 32, true, true);

// A driver calling Mesa through the recording stand-in, optionally with the
// OpenGL extension string claimed; the recorder outlives the driver.
struct CRecordedDriver {
  CGlRecorder Rec;
  CDriverGL Drv;
  explicit CRecordedDriver(const char* glExtensions = nullptr) {
    Rec.forwardTo(&realGlTable());
    if (glExtensions) Rec.claimString(GL_EXTENSIONS, glExtensions);
    Rec.install();
    Drv.init();
  }
};

// The screen's current mode.
DEVMODEA currentMode() {
  DEVMODEA mode;
  std::memset(&mode, 0, sizeof(mode));
  mode.dmSize = sizeof(mode);
  EXPECT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode));
  return mode;
}

TEST(Display, PixelBufferOnMesa) {
  CDriverGL drv;
  ASSERT_TRUE(drv.init());
  ASSERT_TRUE(drv.setDisplay(nullptr, OffScreen));
  uint32_t w = 0, h = 0;
  drv.getRenderSize(w, h);
  EXPECT_EQ(256u, w);
  EXPECT_EQ(128u, h);
  EXPECT_EQ(nullptr, drv.getWindowHandle());
  EXPECT_FALSE(drv.isWindowAlive());
  // The window emitter and the DirectInput one; without a window no device
  // can take its cooperative level.
  EXPECT_EQ(2u, drv._EventSources.emitterCount());
  EXPECT_EQ(nullptr, drv.enableDirectMouse(true));
  EXPECT_EQ(nullptr, drv.enableDirectKeyboard(true));

  const std::string adapter = drv.getAdapterDescription();
  EXPECT_NE(std::string::npos, adapter.find("Mesa")) << adapter;
  EXPECT_NE(std::string::npos, adapter.find(" / ")) << adapter;

  const CGlExtensions& e = drv._Extensions;
  EXPECT_TRUE(e.GLVersionAtLeast1_2);
  EXPECT_TRUE(e.ARBMultiTexture);
  EXPECT_EQ(4u, drv.getNumTextureStages());
  EXPECT_TRUE(e.EXTTextureEnvCombine && e.NVTextureEnvCombine4 && e.ARBTextureCubeMap);
  EXPECT_TRUE(e.ARBTextureCompression && e.EXTTextureCompressionS3TC);
  EXPECT_TRUE(e.EXTSecondaryColor && e.EXTBlendColor && e.EXTSeparateSpecularColor);
  EXPECT_TRUE(e.WGLARBPBuffer && e.WGLARBPixelFormat);
  EXPECT_FALSE(e.NVVertexProgram || e.NVVertexArrayRange || e.NVTextureShader || e.EXTVertexWeighting);
  EXPECT_TRUE(drv.release());
  EXPECT_EQ(nullptr, drv._PBufferHandle);
}

// The pixel buffer's size is asked when it is made; a frame's size users
// (viewport, scissor, read-back) ask it no more, and a second buffer of another
// size on the same driver answers its own size.
TEST(Display, PixelBufferSizeIsAskedOnceAtCreation) {
  CRecordedDriver r;
  CDriverGL& drv = r.Drv;
  for (const CDisplayMode& mode : {OffScreen, CDisplayMode(48, 20, 32, true, true)}) {
    r.Rec.clear();
    ASSERT_TRUE(drv.setDisplay(nullptr, mode));
    EXPECT_EQ(2u, r.Rec.callsNamed("wglQueryPbufferARB").size());
    r.Rec.clear();
    for (int frame = 0; frame < 3; ++frame) {
      drv.setViewport(CNormViewport(0, 0, 0.5f, 1));
      drv.setScissor(CNormScissor(0, 0, 0.5f, 0.5f));
      CBitmap shot;
      drv.readColorBuffer(shot);
      EXPECT_EQ(size_t(4) * mode.Width * mode.Height, shot.getPixels(0).size());
      drv.swapBuffers();
    }
    uint32_t w = 0, h = 0;
    drv.getRenderSize(w, h);
    EXPECT_EQ(mode.Width, w);
    EXPECT_EQ(mode.Height, h);
    EXPECT_EQ(std::vector<std::string>{}, r.Rec.callsNamed("wglQueryPbufferARB"));
    const std::string viewport = "glViewport(0, 0, " + std::to_string(mode.Width / 2) + ", " +
                                 std::to_string(mode.Height) + ")";
    EXPECT_EQ(std::vector<std::string>(3, viewport), r.Rec.callsNamed("glViewport"));
    ASSERT_TRUE(drv.release());
  }
  uint32_t w = 7, h = 9;
  drv.getRenderSize(w, h);  // no display: left untouched
  EXPECT_EQ(7u, w);
  EXPECT_EQ(9u, h);
}

TEST(Display, WindowClientAreaIsTheRequestedSize) {
  CDriverGL drv;
  ASSERT_TRUE(drv.init());
  CDriverGL second;
  EXPECT_TRUE(second.init());  // the class is registered once per process
  ASSERT_TRUE(drv.setDisplay(nullptr, CDisplayMode(800, 600, 32, true, false)));
  HWND wnd = static_cast<HWND>(drv.getWindowHandle());
  RECT client;
  ASSERT_TRUE(GetClientRect(wnd, &client));
  EXPECT_EQ(800, client.right - client.left);
  EXPECT_EQ(600, client.bottom - client.top);
  uint32_t w = 0, h = 0;
  drv.getRenderSize(w, h);
  EXPECT_EQ(800u, w);
  EXPECT_EQ(600u, h);
  EXPECT_TRUE(drv.isWindowAlive());
  EXPECT_EQ(32, drv.getBitsPerPixel());
  EXPECT_TRUE(drv.makeContextCurrent());
  drv.release();
  EXPECT_FALSE(IsWindow(wnd));
}

// Each off-screen step made to fail: setDisplay answers false, the four
// handles are null and what was made is freed in reverse order.
TEST(Display, OffScreenFailuresFreeInReverseOrder) {
  const std::set<std::string> freeing = {"wglDeleteContext", "wglReleasePbufferDCARB", "wglDestroyPbufferARB",
                                         "ReleaseDC", "DestroyWindow"};
  const std::string P = "CDriverGL::setDisplay: ";
  const struct {
    const char* Step;
    int Occurrence;
    std::vector<std::string> Freed;  // names of the freeing calls after the failure
    std::string Warning;             // the lines, or their start when they end in a system code
  } cases[] = {
      {"CreateWindowExA", 1, {}, "CreateWindow failed"},
      // A window without a pixel format is left as it is (freeing it faults under Wine).
      {"ChoosePixelFormat", 1, {}, P + "ChoosePixelFormat failed"},
      {"SetPixelFormat", 1, {"ReleaseDC", "DestroyWindow"}, P + "SetPixelFormat failed"},
      {"wglCreateContext", 1, {"ReleaseDC", "DestroyWindow"}, P + "wglCreateContext failed"},
      {"wglMakeCurrent", 1, {"wglDeleteContext", "ReleaseDC", "DestroyWindow"}, P + "wglMakeCurrent failed"},
      {"wglGetExtensionsStringARB", 1, {"wglDeleteContext", "ReleaseDC", "DestroyWindow"},
       "wglGetExtensionsStringARB failed\n" + P + "Extension for off-screen rendering not supported"},
      {"wglChoosePixelFormatARB", 1, {"wglDeleteContext", "ReleaseDC", "DestroyWindow"},
       P + "wglChoosePixelFormatARB failed"},
      {"wglCreatePbufferARB", 1, {"wglDeleteContext", "ReleaseDC", "DestroyWindow"},
       P + "wglCreatePbufferARB failed: 0x"},
      {"wglGetPbufferDCARB", 1, {"wglDestroyPbufferARB", "wglDeleteContext", "ReleaseDC", "DestroyWindow"},
       P + "wglGetPbufferDCARB failed"},
      {"wglCreateContext", 2,
       {"wglReleasePbufferDCARB", "wglDestroyPbufferARB", "wglDeleteContext", "ReleaseDC", "DestroyWindow"},
       P + "wglCreateContext failed"},
      {"wglMakeCurrent", 2,
       {"wglDeleteContext", "wglReleasePbufferDCARB", "wglDestroyPbufferARB", "wglDeleteContext", "ReleaseDC",
        "DestroyWindow"},
       P + "wglMakeCurrent failed"},
  };
  for (const auto& c : cases) {
    CGlRecorder rec;
    rec.forwardTo(&realGlTable());
    rec.failCall(c.Step, c.Occurrence);
    rec.install();
    CDriverGL drv;
    drv.init();
    CLogCapture warnings(QXMISC::WarningLog);
    EXPECT_FALSE(drv.setDisplay(nullptr, OffScreen)) << c.Step;
    std::string said;
    for (const std::string& line : warnings.Lines) said += (said.empty() ? "" : "\n") + line;
    if (c.Warning.compare(c.Warning.size() - 2, 2, "0x") == 0)
      EXPECT_EQ(0u, said.find(c.Warning)) << said;
    else
      EXPECT_EQ(c.Warning, said);
    EXPECT_TRUE(!drv._PBufferHandle && !drv._WindowHandle && !drv._RenderContext && !drv._DeviceContext) << c.Step;

    // The failing call is the last one named c.Step; collect the frees after it.
    int failed = -1;
    for (size_t i = 0, seen = 0; i < rec.calls().size(); ++i)
      if (rec.calls()[i].compare(0, std::string(c.Step).size() + 1, std::string(c.Step) + "(") == 0 &&
          ++seen == static_cast<size_t>(c.Occurrence))
        failed = static_cast<int>(i);
    ASSERT_GE(failed, 0) << c.Step;
    std::vector<std::string> freed;
    for (size_t i = failed + 1; i < rec.calls().size(); ++i) {
      std::string name = rec.calls()[i].substr(0, rec.calls()[i].find('('));
      if (freeing.count(name)) freed.push_back(name);
    }
    EXPECT_EQ(c.Freed, freed) << c.Step << " #" << c.Occurrence << "\n" << rec.text();
  }
}

TEST(Display, PixelFormatDepthFollowsTheColourDepth) {
  const struct {
    int Bits;
    const char* Pfd;
  } cases[] = {{16, "pfd{flags=0x25,color=16,depth=16}"}, {24, "pfd{flags=0x25,color=24,depth=24}"},
               {32, "pfd{flags=0x25,color=32,depth=24}"}};
  for (const auto& c : cases) {
    CGlRecorder rec;
    rec.forwardTo(&realGlTable());
    rec.answer("GetDeviceCaps", static_cast<uintptr_t>(c.Bits));
    rec.failCall("ChoosePixelFormat");
    rec.install();
    CDriverGL drv;
    drv.init();
    drv.setDisplay(nullptr, OffScreen);
    ASSERT_EQ(1u, rec.callsNamed("ChoosePixelFormat").size());
    EXPECT_NE(std::string::npos, rec.callsNamed("ChoosePixelFormat")[0].find(c.Pfd)) << c.Bits;
  }
}

TEST(Display, MissingMultitextureThrowsBadDisplay) {
  CRecordedDriver r("GL_EXT_texture_env_combine GL_ARB_texture_cube_map");
  CDriverGL& drv = r.Drv;
  try {
    drv.setDisplay(nullptr, OffScreen);
    ADD_FAILURE() << "no exception";
  } catch (const QXMISC::Exception& e) {
    EXPECT_STREQ("Missing Required GL extension: GL_ARB_multitexture. Update your driver", e.what());
    EXPECT_NE(nullptr, dynamic_cast<const EBadDisplay*>(&e));
  }
  EXPECT_FALSE(drv._DisplayReady);
  EXPECT_NE(nullptr, drv._RenderContext);  // left in place, as documented
  // ... until release (or the destructor) frees it, display never ready.
  EXPECT_TRUE(drv.release());
  EXPECT_TRUE(!drv._RenderContext && !drv._PBufferHandle && !drv._DeviceContext);
  EXPECT_EQ(1u, r.Rec.callsNamed("wglDestroyPbufferARB").size());
}

BOOL CALLBACK collectDriverWindow(HWND wnd, LPARAM found) {
  char name[32] = "";
  GetClassNameA(wnd, name, sizeof(name));
  if (std::strcmp(name, "QXClass") == 0) reinterpret_cast<std::set<HWND>*>(found)->insert(wnd);
  return TRUE;
}

// The "QXClass" windows of this thread.
std::set<HWND> driverWindows() {
  std::set<HWND> out;
  EnumThreadWindows(GetCurrentThreadId(), collectDriverWindow, reinterpret_cast<LPARAM>(&out));
  return out;
}

// A window display that fails after its window exists, or throws, leaves no
// window holding the driver's address: once the driver is deleted, messages
// to what was its window reach nothing of it.  A window whose device context
// ChoosePixelFormat found nothing for stays, hidden (freeing it faults under
// Wine on a machine without a usable OpenGL).
TEST(Display, FailedWindowDisplaysLeaveNoWindowBehind) {
  const struct {
    const char* Step;  // made to fail; null: the OpenGL lacks multitexture
    bool FullScreen;
    bool Kept = false;  // the window stays, hidden
  } cases[] = {{"SetPixelFormat", false}, {"ChoosePixelFormat", false, true}, {"GetDC", false},
               {"SetPixelFormat", true},  {nullptr, false}};
  for (const auto& c : cases) {
    const std::string name = std::string(c.Step ? c.Step : "EBadDisplay") + (c.FullScreen ? " full screen" : "");
    const DEVMODEA desktop = currentMode();
    const std::set<HWND> before = driverWindows();
    CGlRecorder rec;
    rec.forwardTo(&realGlTable());
    if (c.Step)
      rec.failCall(c.Step);
    else
      rec.claimString(GL_EXTENSIONS, "GL_EXT_texture_env_combine");
    rec.install();
    CDriverGL* drv = new CDriverGL;
    drv->init();
    const CDisplayMode mode = c.FullScreen ? CDisplayMode(static_cast<uint16_t>(desktop.dmPelsWidth),
                                                          static_cast<uint16_t>(desktop.dmPelsHeight),
                                                          static_cast<uint8_t>(desktop.dmBitsPerPel), false, false)
                                           : CDisplayMode(320, 240, 32, true, false);
    bool threw = false;
    try {
      EXPECT_FALSE(drv->setDisplay(nullptr, mode)) << name;
    } catch (const EBadDisplay&) {
      threw = true;
    }
    EXPECT_EQ(c.Step == nullptr, threw) << name;
    if (c.Step) {
      EXPECT_TRUE(!drv->_WindowHandle && !drv->_DeviceContext && !drv->_RenderContext) << name;
      EXPECT_FALSE(drv->_ScreenModeChanged) << name;
      if (!c.Kept) {
        EXPECT_EQ(before, driverWindows()) << name << ": the window goes with the failure";
      }
    }
    std::set<HWND> made;
    for (HWND wnd : driverWindows())
      if (!before.count(wnd)) made.insert(wnd);
    delete drv;
    for (HWND wnd : made) {
      EXPECT_FALSE(IsWindowVisible(wnd)) << name;
      EXPECT_EQ(0, GetWindowLongPtrA(wnd, GWLP_USERDATA)) << name;
      SendMessageA(wnd, WM_KEYDOWN, 'A', 0);  // reaches no freed driver
    }
    if (c.Kept) {
      DestroyWindow(*made.begin());  // the platform is sound here
    }
    EXPECT_EQ(before, driverWindows()) << name;
    EXPECT_EQ(c.Kept ? 0u : 1u, rec.callsNamed("DestroyWindow").size()) << name;
    // A full-screen switch that was made is undone with the failure.
    if (c.FullScreen) {
      EXPECT_EQ(2u, rec.callsNamed("ChangeDisplaySettingsA").size()) << name;
    }
  }
}

// Without EXT_texture_env_combine the display still works, warns once and
// every stage environment is a plain modulation.
TEST(Display, MissingEnvCombineWarnsAndModulates) {
  CRecordedDriver r("GL_ARB_multitexture GL_ARB_texture_cube_map");
  CGlRecorder& rec = r.Rec;
  CDriverGL& drv = r.Drv;
  CLogCapture warnings(QXMISC::WarningLog);
  ASSERT_TRUE(drv.setDisplay(nullptr, OffScreen));
  EXPECT_EQ(std::vector<std::string>{"Missing Important GL extension: GL_EXT_texture_env_combine => All envcombine "
                                     "are setup to GL_MODULATE!!!"},
            warnings.Lines);
  const std::string modulate = "glTexEnvi(" + CGlRecorder::hex(GL_TEXTURE_ENV) + ", " +
                               CGlRecorder::hex(GL_TEXTURE_ENV_MODE) + ", " + CGlRecorder::hex(GL_MODULATE) + ")";
  for (const std::string& line : rec.callsNamed("glTexEnvi")) EXPECT_EQ(modulate, line);
  EXPECT_FALSE(rec.callsNamed("glTexEnvi").empty());
  drv.release();
}

// The bench's display offers one mode: full screen at it switches, gets a
// popup window covering the screen and is switched back by release.
TEST(Display, FullScreenAtTheDesktopModeIsRestoredOnRelease) {
  const DEVMODEA desktop = currentMode();
  const uint16_t w = static_cast<uint16_t>(desktop.dmPelsWidth), h = static_cast<uint16_t>(desktop.dmPelsHeight);
  CRecordedDriver r;
  CGlRecorder& rec = r.Rec;
  CDriverGL& drv = r.Drv;
  CLogCapture warnings(QXMISC::WarningLog);
  ASSERT_TRUE(drv.setDisplay(nullptr, CDisplayMode(w, h, static_cast<uint8_t>(desktop.dmBitsPerPel), false, false)));
  EXPECT_TRUE(warnings.Lines.empty()) << warnings.Lines[0];
  EXPECT_EQ(std::vector<std::string>{"ChangeDisplaySettingsA(ptr, " + CGlRecorder::hex(CDS_FULLSCREEN) + ") -> 0"},
            rec.callsNamed("ChangeDisplaySettingsA"));
  EXPECT_TRUE(drv._ScreenModeChanged);
  HWND wnd = static_cast<HWND>(drv.getWindowHandle());
  const LONG style = GetWindowLongA(wnd, GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME));
  uint32_t rw = 0, rh = 0;
  drv.getRenderSize(rw, rh);
  EXPECT_EQ(w, rw);
  EXPECT_EQ(h, rh);
  rec.clear();
  drv.release();
  EXPECT_EQ(std::vector<std::string>{"ChangeDisplaySettingsA(ptr, " + CGlRecorder::hex(0) + ") -> 0"},
            rec.callsNamed("ChangeDisplaySettingsA"));
  EXPECT_FALSE(drv._ScreenModeChanged);
  EXPECT_FALSE(IsWindow(wnd));
  const DEVMODEA after = currentMode();
  EXPECT_EQ(desktop.dmPelsWidth, after.dmPelsWidth);
  EXPECT_EQ(desktop.dmPelsHeight, after.dmPelsHeight);
}

// A mode the display refuses: a warning, then the display goes on at the
// screen's own mode with a popup window of the requested client size.
TEST(Display, UnavailableFullScreenModeWarnsAndGoesOnAtTheScreensMode) {
  CRecordedDriver r;
  CGlRecorder& rec = r.Rec;
  CDriverGL& drv = r.Drv;
  CLogCapture warnings(QXMISC::WarningLog);
  ASSERT_TRUE(drv.setDisplay(nullptr, CDisplayMode(800, 600, 32, false, false)));
  EXPECT_EQ(std::vector<std::string>{"CDriverGL::setDisplay: ChangeDisplaySettings failed for 800x600x32"},
            warnings.Lines);
  EXPECT_EQ(std::vector<std::string>{"ChangeDisplaySettingsA(ptr, " + CGlRecorder::hex(CDS_FULLSCREEN) + ") -> -2"},
            rec.callsNamed("ChangeDisplaySettingsA"));
  EXPECT_TRUE(GetWindowLongA(static_cast<HWND>(drv.getWindowHandle()), GWL_STYLE) & WS_POPUP);
  uint32_t w = 0, h = 0;
  drv.getRenderSize(w, h);
  EXPECT_EQ(800u, w);
  EXPECT_EQ(600u, h);
  EXPECT_TRUE(drv.clearColorBuffer(CColorRGBA(0, 0, 0, 255)));
  rec.clear();
  drv.release();
  EXPECT_EQ(1u, rec.callsNamed("ChangeDisplaySettingsA").size()) << "the saved mode is set back all the same";
}

// The cursor and display-mode operations, as the stand-in sees them.
TEST(Display, CursorAndDisplayModeCalls) {
  CRecordedDriver r;
  CGlRecorder& rec = r.Rec;
  CDriverGL& drv = r.Drv;
  std::vector<CDisplayMode> modes = drv.enumerateDisplayModes();
  const std::vector<std::string> enums = rec.callsNamed("EnumDisplaySettingsA");
  ASSERT_EQ(modes.size() + 1, enums.size());
  for (size_t i = 0; i < enums.size(); ++i)
    EXPECT_EQ("EnumDisplaySettingsA(null, " + CGlRecorder::hex(static_cast<uint32_t>(i)) + ", ptr) -> " +
                  (i < modes.size() ? "1" : "0"),
              enums[i]);
  ASSERT_FALSE(modes.empty());
  for (const CDisplayMode& m : modes) EXPECT_TRUE(!m.OffScreen && !m.Windowed && m.Width > 0 && m.Depth > 0);

  rec.clear();
  drv.setCursorPosition(0.5f, 0.5f);  // no window yet: nothing
  drv.setCursorVisible(false);
  drv.setCursorVisible(true);
  EXPECT_EQ(std::vector<std::string>({"ShowCursor(0) -> -1", "ShowCursor(1) -> 0"}), rec.calls());

  ASSERT_TRUE(drv.setDisplay(nullptr, CDisplayMode(400, 300, 32, true, false)));
  HWND wnd = static_cast<HWND>(drv.getWindowHandle());
  POINT origin = {0, 0};
  ClientToScreen(wnd, &origin);
  const struct {
    float X, Y;
    int Cx, Cy;  // client point
  } points[] = {{0, 0, 0, 300}, {1, 1, 400, 0}, {0.5f, 0.25f, 200, 225}, {0.999f, 0.001f, 399, 299}};
  for (const auto& p : points) {
    rec.clear();
    drv.setCursorPosition(p.X, p.Y);
    char line[64];
    std::snprintf(line, sizeof(line), "SetCursorPos(%ld, %ld) -> 1", origin.x + p.Cx, origin.y + p.Cy);
    EXPECT_EQ(std::vector<std::string>{line}, rec.callsNamed("SetCursorPos")) << p.X << "," << p.Y;
  }
  rec.clear();
  drv.setCursorCapture(true);
  drv.setCursorCapture(false);
  char clip[96];
  std::snprintf(clip, sizeof(clip), "ClipCursor({%ld,%ld,%ld,%ld}) -> 1", origin.x, origin.y, origin.x + 400,
                origin.y + 300);
  EXPECT_EQ(std::vector<std::string>({clip, "ClipCursor(null) -> 1"}), rec.callsNamed("ClipCursor"));
  drv.release();
}

// release, then a new display on the same driver: a working context and a
// fresh window emitter; the first window is gone.
TEST(Display, ReleaseThenASecondDisplayOnTheSameDriver) {
  CDriverGL drv;
  ASSERT_TRUE(drv.init());
  ASSERT_TRUE(drv.setDisplay(nullptr, CDisplayMode(320, 200, 32, true, false)));
  HWND first = static_cast<HWND>(drv.getWindowHandle());
  ASSERT_TRUE(drv.release());
  EXPECT_FALSE(IsWindow(first));
  const CDisplayMode second[] = {CDisplayMode(160, 120, 32, true, false), OffScreen};
  for (const CDisplayMode& mode : second) {
    ASSERT_TRUE(drv.setDisplay(nullptr, mode)) << mode.OffScreen;
    EXPECT_EQ(2u, drv._EventSources.emitterCount());  // window and DirectInput
    uint32_t w = 0, h = 0;
    drv.getRenderSize(w, h);
    EXPECT_EQ(mode.Width, w);
    EXPECT_EQ(mode.Height, h);
    EXPECT_EQ(mode.OffScreen, !drv.isWindowAlive());
    EXPECT_TRUE(drv.clearColorBuffer(CColorRGBA(0, 255, 0, 255)));
    CBitmap shot;
    drv.readColorBuffer(shot);
    ASSERT_EQ(size_t(4) * w * h, shot.getPixels(0).size());
    const std::string stale = mode.OffScreen ? glFaultHere(TGlFault::StaleOffScreenRead) : "";
    if (stale.empty()) {
      EXPECT_EQ(0, shot.getPixels(0)[0]);
      EXPECT_EQ(255, shot.getPixels(0)[1]);
    }
    ASSERT_TRUE(drv.release());
    if (!stale.empty()) GTEST_SKIP() << "the off-screen colour check: " << stale;
  }
}

// ---- a machine without a usable OpenGL (run as driver_opengl_without_gl.*) ----

// Every kind of display answers false, the off-screen one with its warning;
// release and deletion are clean, and a window the display leaves (freeing it
// faults under Wine, choose_pixel_format_probe) is hidden and no longer reaches
// the driver.  Judged by the test's own summary, before the process exits.
TEST(WithoutOpenGL, EveryDisplayAnswersFalseAndReleaseAndDeletionAreClean) {
  if (!std::getenv("QX_WITHOUT_GL")) GTEST_SKIP() << "runs as driver_opengl_without_gl.*";
  const struct {
    CDisplayMode Mode;
    const char* Warning;  // null: the on-screen path answers false without a message
  } cases[] = {{OffScreen, "CDriverGL::setDisplay: ChoosePixelFormat failed"},
               {CDisplayMode(320, 200, 32, true, false), nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode.OffScreen ? "off screen" : "window");
    CLogCapture warnings(QXMISC::WarningLog), asserts(QXMISC::AssertLog);
    CDriverGL* drv = new CDriverGL;
    ASSERT_TRUE(drv->init());
    EXPECT_FALSE(drv->setDisplay(nullptr, c.Mode));
    if (c.Warning) {
      EXPECT_TRUE(warnings.has(c.Warning));
    }
    EXPECT_STREQ("OpenGL isn't initialized", drv->getAdapterDescription());
    EXPECT_TRUE(drv->release());
    EXPECT_TRUE(drv->release());
    EXPECT_TRUE(!drv->getWindowHandle() && !drv->_DeviceContext && !drv->_PBufferHandle && !drv->_RenderContext);
    delete drv;
    for (HWND wnd : driverWindows()) {
      EXPECT_FALSE(IsWindowVisible(wnd));
      EXPECT_EQ(0, GetWindowLongPtrA(wnd, GWLP_USERDATA));
      SendMessageA(wnd, WM_SIZE, 0, 0);  // reaches no driver
    }
    EXPECT_EQ(std::vector<std::string>(), asserts.Lines);
  }
}

// ---- window messages ----

struct CCapture : QXMISC::IEventCallback {
  std::vector<std::string> Lines;
  void operator()(const QXMISC::CEvent& e) override {
    using namespace QXMISC;
    char buf[128];
    if (e.ClassId == CKeyDownEvent::Id) {
      const CKeyDownEvent& k = static_cast<const CKeyDownEvent&>(e);
      snprintf(buf, sizeof buf, "down %u b%u first%d", k.KeyCode, unsigned(k.Buttons), k.FirstPress);
    } else if (e.ClassId == CKeyUpEvent::Id) {
      const CKeyUpEvent& k = static_cast<const CKeyUpEvent&>(e);
      snprintf(buf, sizeof buf, "up %u b%u", k.KeyCode, unsigned(k.Buttons));
    } else if (e.ClassId == CCharEvent::Id) {
      snprintf(buf, sizeof buf, "char %u", static_cast<const CCharEvent&>(e).Character);
    } else if (e.ClassId == CMouseDownEvent::Id || e.ClassId == CMouseUpEvent::Id ||
               e.ClassId == CMouseMoveEvent::Id || e.ClassId == CMouseDoubleClickEvent::Id) {
      const CMouseEvent& m = static_cast<const CMouseEvent&>(e);
      const char* kind = e.ClassId == CMouseDownEvent::Id ? "mdown" : e.ClassId == CMouseUpEvent::Id ? "mup"
                         : e.ClassId == CMouseMoveEvent::Id ? "move" : "dbl";
      snprintf(buf, sizeof buf, "%s %.3f %.3f b%u", kind, m.X, m.Y, unsigned(m.Buttons));
    } else if (e.ClassId == CMouseWheelEvent::Id) {
      snprintf(buf, sizeof buf, "wheel fwd%d", static_cast<const CMouseWheelEvent&>(e).WheelForward);
    } else if (e.ClassId == CActivateEvent::Id) {
      snprintf(buf, sizeof buf, "activate %d", static_cast<const CActivateEvent&>(e).Active);
    } else if (e.ClassId == CFocusEvent::Id) {
      snprintf(buf, sizeof buf, "focus %d", static_cast<const CFocusEvent&>(e).HasFocus);
    } else if (e.ClassId == CDestroyWindowEvent::Id) {
      snprintf(buf, sizeof buf, "destroy");
    } else {
      return;
    }
    Lines.push_back(buf);
  }
};

struct CEngine {
  // On the heap, as an engine makes it: in the high-address test mode its
  // address lies above 4 GB, where a cut to 32 bits shows.
  std::unique_ptr<CDriverGL> Owned = std::make_unique<CDriverGL>();
  CDriverGL& Drv = *Owned;
  QXMISC::CEventServer Server;
  CCapture Capture;
  HWND Wnd = nullptr;
  // A 640 x 480 display in the driver's window, or in `own`, the engine's.
  explicit CEngine(HWND own = nullptr) {
    using namespace QXMISC;
    for (TEventClassId id : {CKeyDownEvent::Id, CKeyUpEvent::Id, CCharEvent::Id, CMouseDownEvent::Id,
                             CMouseUpEvent::Id, CMouseMoveEvent::Id, CMouseDoubleClickEvent::Id,
                             CMouseWheelEvent::Id, CActivateEvent::Id, CFocusEvent::Id, CDestroyWindowEvent::Id})
      Server.addListener(id, &Capture);
    Server.addEmitter(Drv.getEventEmitter());
    Drv.init();
    if (Drv.setDisplay(own, CDisplayMode(640, 480, 32, true, false))) Wnd = static_cast<HWND>(Drv.getWindowHandle());
  }
  std::vector<std::string> pump() {
    Capture.Lines.clear();
    Server.processEvents();
    return Capture.Lines;
  }
};

TEST(WindowMessages, PostedMessagesBecomeEvents) {
  CEngine eng;
  ASSERT_NE(nullptr, eng.Wnd);
  if (QXMISCTEST::runningInHighAddressMode()) {
    EXPECT_GE(reinterpret_cast<uintptr_t>(&eng.Drv), 0x100000000ull) << "the driver lies above 4 GB";
  }
  eng.pump();
  const struct {
    UINT Msg;
    WPARAM W;
    LPARAM L;
    const char* Event;
  } cases[] = {
      {WM_KEYDOWN, VK_SHIFT, 0, "down 16 b16 first1"},
      // Flags are refreshed from the asynchronous key state before every
      // message: a posted Shift is forgotten by the next message.
      {WM_KEYDOWN, VK_F1, 1 << 30, "down 112 b0 first0"},
      {WM_KEYUP, VK_SHIFT, 0, "up 16 b0"},
      {WM_CHAR, 'a', 0, "char 97"},
      {WM_LBUTTONDOWN, 0, MAKELPARAM(0, 0), "mdown 0.000 1.000 b1"},
      {WM_RBUTTONDOWN, 0, MAKELPARAM(320, 240), "mdown 0.500 0.500 b4"},
      {WM_MOUSEMOVE, 0, MAKELPARAM(160, 120), "move 0.250 0.750 b0"},
      {WM_RBUTTONUP, 0, MAKELPARAM(320, 240), "mup 0.500 0.500 b4"},
      {WM_LBUTTONUP, 0, MAKELPARAM(0, 0), "mup 0.000 1.000 b1"},
      {WM_MBUTTONDBLCLK, 0, MAKELPARAM(640, 480), "dbl 1.000 0.000 b2"},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0, "wheel fwd0"},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0, "wheel fwd1"},
      {WM_CHAR, 255, 0, nullptr},
      {WM_KEYDOWN, 300, 0, nullptr},
      {WM_KILLFOCUS, 0, 0, "focus 0"},
  };
  // The buttons seen by the move depend on the downs before it: post all,
  // then compare in order.
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    PostMessageA(eng.Wnd, c.Msg, c.W, c.L);
    if (c.Event) expected.push_back(c.Event);
  }
  EXPECT_EQ(expected, eng.pump());

  QXMISC::CWinEventEmitter* win = static_cast<QXMISC::CWinEventEmitter*>(eng.Drv._EventSources.emitterAt(0));
  win->enableMouseEvents(false);
  PostMessageA(eng.Wnd, WM_MOUSEMOVE, 0, 0);
  PostMessageA(eng.Wnd, WM_LBUTTONDOWN, 0, 0);
  EXPECT_TRUE(eng.pump().empty());
  win->enableMouseEvents(true);
  PostMessageA(eng.Wnd, WM_ACTIVATE, WA_ACTIVE, 0);
  PostMessageA(eng.Wnd, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(std::vector<std::string>({"activate 1", "focus 1"}), eng.pump());
  // Whether the window still has the desktop's focus when it goes depends on
  // what else runs: the deactivation is optional, the destruction comes last.
  DestroyWindow(eng.Wnd);
  std::vector<std::string> last = eng.pump();
  ASSERT_FALSE(last.empty());
  EXPECT_EQ(last.back(), "destroy");
  for (size_t i = 0; i + 1 < last.size(); ++i) EXPECT_TRUE(last[i] == "activate 0" || last[i] == "focus 0") << last[i];
}

// An engine that owns its window: its own window procedure hands every
// message to the driver through the forwarder the driver gives out, typed as
// the interface declares it.
IDriver* ForwardingDriver = nullptr;
IDriver::TMessageForwarder Forwarder = nullptr;

LRESULT CALLBACK engineWindowProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (ForwardingDriver && Forwarder) Forwarder(ForwardingDriver, wnd, msg, wParam, lParam);
  return DefWindowProcA(wnd, msg, wParam, lParam);
}

TEST(WindowMessages, AnEngineWindowForwardsItsMessages) {
  WNDCLASSA wc;
  std::memset(&wc, 0, sizeof(wc));
  wc.lpfnWndProc = engineWindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "EngineWindow";
  ASSERT_TRUE(RegisterClassA(&wc));
  RECT r = {0, 0, 640, 480};
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND own = CreateWindowExA(0, "EngineWindow", "engine", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(nullptr, own);
  ShowWindow(own, SW_SHOW);
  {
    CEngine eng(own);
    ASSERT_EQ(own, eng.Wnd);
    EXPECT_EQ(0, GetWindowLongPtrA(own, GWLP_USERDATA)) << "an engine window gets no driver address";
    Forwarder = eng.Drv.getMessageForwarder();
    ForwardingDriver = &eng.Drv;
    ASSERT_NE(nullptr, Forwarder);
    eng.pump();
    PostMessageA(own, WM_KEYDOWN, VK_F2, 0);
    PostMessageA(own, WM_CHAR, 'a', 0);
    PostMessageA(own, WM_LBUTTONDOWN, 0, MAKELPARAM(320, 240));
    PostMessageA(own, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(std::vector<std::string>({"down 113 b0 first1", "char 97", "mdown 0.500 0.500 b1", "wheel fwd1"}),
              eng.pump());
    eng.Drv.release();
    EXPECT_TRUE(IsWindow(own)) << "release leaves the engine's window";
    ForwardingDriver = nullptr;
  }
  DestroyWindow(own);
  UnregisterClassA("EngineWindow", GetModuleHandleA(nullptr));
}

TEST(WindowMessages, RealKeyboardInputArrivesWithModifiers) {
  CEngine eng;
  ASSERT_NE(nullptr, eng.Wnd);
  SetForegroundWindow(eng.Wnd);
  SetFocus(eng.Wnd);
  eng.pump();
  auto key = &QXMISCTEST::sendKey;
  // The key state is read when each message is handled: pump after each step.
  std::vector<std::string> got;
  auto step = [&](WORD vk, bool up, size_t events) {
    key(vk, up);
    // Until the events arrive (a loaded machine may take a while).
    for (int i = 0; i < 500; ++i) {
      Sleep(10);
      for (const std::string& l : eng.pump()) got.push_back(l);
      if (got.size() >= events) break;
    }
  };
  step(VK_SHIFT, false, 1);
  step('B', false, 3);
  step('B', true, 4);
  step(VK_SHIFT, true, 5);
  const std::vector<std::string> expected = {"down 16 b16 first1", "down 66 b16 first1", "char 66", "up 66 b16",
                                             "up 16 b0"};
  EXPECT_EQ(expected, got);
}


TEST(WindowMessages, RealMouseMoveArrivesWithNormalisedPosition) {
  // Buttons and wheel are covered by the posted messages above: without a
  // window manager, a synthesised X click hands the focus away from the window.
  CEngine eng;
  ASSERT_NE(nullptr, eng.Wnd);
  POINT centre = {320, 240};
  ClientToScreen(eng.Wnd, &centre);
  SetCursorPos(centre.x, centre.y);
  SetForegroundWindow(eng.Wnd);
  SetFocus(eng.Wnd);
  Sleep(50);
  eng.pump();
  // A quarter from the left and a quarter from the top of the client area.
  POINT p = {160, 120};
  ClientToScreen(eng.Wnd, &p);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  INPUT in;
  ZeroMemory(&in, sizeof(in));
  in.type = INPUT_MOUSE;
  in.mi.dx = (p.x * 65536 + sw / 2) / sw;
  in.mi.dy = (p.y * 65536 + sh / 2) / sh;
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof(in));
  std::string move;
  for (int i = 0; i < 500 && move.empty(); ++i) {
    Sleep(10);
    for (const std::string& l : eng.pump())
      if (l.compare(0, 4, "move") == 0) move = l;
  }
  float x = -1, y = -1;
  unsigned b = 99;
  ASSERT_EQ(3, std::sscanf(move.c_str(), "move %f %f b%u", &x, &y, &b)) << move;
  EXPECT_NEAR(x, 0.25f, 0.01f);
  EXPECT_NEAR(y, 0.75f, 0.01f);
  EXPECT_EQ(b, 0u);
}

}  // namespace
}  // namespace QX3D
