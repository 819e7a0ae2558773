// The display on Mesa through Wine (pixel buffer, window), the off-screen
// failure paths through the recording stand-in, and window messages turned
// into engine events.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include <set>
#include <string>
#include <vector>

#include "3d/bad_display.h"
#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/gl_recorder.h"
#include "misc/event_server.h"
#include "misc/win_event_emitter.h"

namespace QX3D {
namespace {

const CDisplayMode OffScreen(256, 128, 32, true, true);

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
  EXPECT_EQ(1u, drv._EventSources.emitterCount());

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
  const struct {
    const char* Step;
    int Occurrence;
    std::vector<std::string> Freed;  // names of the freeing calls after the failure
  } cases[] = {
      {"CreateWindowExA", 1, {}},
      {"ChoosePixelFormat", 1, {"ReleaseDC", "DestroyWindow"}},
      {"SetPixelFormat", 1, {"ReleaseDC", "DestroyWindow"}},
      {"wglCreateContext", 1, {"ReleaseDC", "DestroyWindow"}},
      {"wglMakeCurrent", 1, {"wglDeleteContext", "ReleaseDC", "DestroyWindow"}},
      {"wglGetExtensionsStringARB", 1, {"wglDeleteContext", "ReleaseDC", "DestroyWindow"}},
      {"wglChoosePixelFormatARB", 1, {"wglDeleteContext", "ReleaseDC", "DestroyWindow"}},
      {"wglCreatePbufferARB", 1, {"wglDeleteContext", "ReleaseDC", "DestroyWindow"}},
      {"wglGetPbufferDCARB", 1, {"wglDestroyPbufferARB", "wglDeleteContext", "ReleaseDC", "DestroyWindow"}},
      {"wglCreateContext", 2,
       {"wglReleasePbufferDCARB", "wglDestroyPbufferARB", "wglDeleteContext", "ReleaseDC", "DestroyWindow"}},
      {"wglMakeCurrent", 2,
       {"wglDeleteContext", "wglReleasePbufferDCARB", "wglDestroyPbufferARB", "wglDeleteContext", "ReleaseDC",
        "DestroyWindow"}},
  };
  for (const auto& c : cases) {
    CGlRecorder rec;
    rec.forwardTo(&realGlTable());
    rec.failCall(c.Step, c.Occurrence);
    rec.install();
    CDriverGL drv;
    drv.init();
    EXPECT_FALSE(drv.setDisplay(nullptr, OffScreen)) << c.Step;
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
  CGlRecorder rec;
  rec.forwardTo(&realGlTable());
  rec.claimString(GL_EXTENSIONS, "GL_EXT_texture_env_combine GL_ARB_texture_cube_map");
  rec.install();
  CDriverGL drv;
  drv.init();
  try {
    drv.setDisplay(nullptr, OffScreen);
    ADD_FAILURE() << "no exception";
  } catch (const QXMISC::Exception& e) {
    EXPECT_STREQ("Missing Required GL extension: GL_ARB_multitexture. Update your driver", e.what());
    EXPECT_NE(nullptr, dynamic_cast<const EBadDisplay*>(&e));
  }
  EXPECT_FALSE(drv._DisplayReady);
  EXPECT_NE(nullptr, drv._RenderContext);  // left in place, as documented
  drv._DisplayReady = true;                // let release free it
  drv.release();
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
  CDriverGL Drv;
  QXMISC::CEventServer Server;
  CCapture Capture;
  HWND Wnd = nullptr;
  CEngine() {
    using namespace QXMISC;
    for (TEventClassId id : {CKeyDownEvent::Id, CKeyUpEvent::Id, CCharEvent::Id, CMouseDownEvent::Id,
                             CMouseUpEvent::Id, CMouseMoveEvent::Id, CMouseDoubleClickEvent::Id,
                             CMouseWheelEvent::Id, CActivateEvent::Id, CFocusEvent::Id, CDestroyWindowEvent::Id})
      Server.addListener(id, &Capture);
    Server.addEmitter(Drv.getEventEmitter());
    Drv.init();
    if (Drv.setDisplay(nullptr, CDisplayMode(640, 480, 32, true, false))) Wnd = static_cast<HWND>(Drv.getWindowHandle());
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

TEST(WindowMessages, RealKeyboardInputArrivesWithModifiers) {
  CEngine eng;
  ASSERT_NE(nullptr, eng.Wnd);
  SetForegroundWindow(eng.Wnd);
  SetFocus(eng.Wnd);
  eng.pump();
  auto key = [](WORD vk, bool up) {
    INPUT in;
    ZeroMemory(&in, sizeof(in));
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyA(vk, 0));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof(in));
  };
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
