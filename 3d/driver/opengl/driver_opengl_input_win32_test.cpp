// The driver's DirectInput side on Wine's dinput8: the emitter at index 1,
// the mouse and keyboard switches, the manager accessor and real keys
// reaching the engine through the poll at the end of each frame; on the
// stand-in DirectInput, the order in which release lets go.  Run as
// driver_opengl_without_dinput with the library hidden from Wine, the same
// executable checks that the driver logs why, answers null and renders on.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/input_device.h"
#include "misc/bitmap.h"
#include "misc/log.h"
#include "misc/testing/capture_displayer.h"
#include "misc/testing/event_capture.h"
#include "misc/testing/fake_dinput.h"
#include "misc/testing/real_input.h"
#include "misc/win_event_emitter.h"

namespace QX3D {
namespace {

bool libraryHidden() { return std::getenv("QX_WITHOUT_DINPUT") != nullptr; }

struct CEngine {
  // On the heap, as an engine makes it: in the high-address test mode its
  // address lies above 4 GB, where a cut to 32 bits shows.
  std::unique_ptr<CDriverGL> Owned = std::make_unique<CDriverGL>();
  CDriverGL& Drv = *Owned;
  QXMISC::CEventServer Server;
  QXMISC::CEventCapture Capture;
  bool Displayed = false;
  CEngine() {
    Capture.listenTo(Server);
    Server.addEmitter(Drv.getEventEmitter());
    Drv.init();
    Displayed = Drv.setDisplay(nullptr, CDisplayMode(320, 240, 32, true, false));
  }
  QXMISC::CWinEventEmitter& window() {
    return *static_cast<QXMISC::CWinEventEmitter*>(Drv._EventSources.emitterAt(0));
  }
};

TEST(DirectInput, TheDriverHandsOutOneMouseAndOneKeyboard) {
  if (libraryHidden()) GTEST_SKIP() << "DirectInput is hidden in this run";
  CEngine eng;
  ASSERT_TRUE(eng.Displayed);
  ASSERT_EQ(2u, eng.Drv._EventSources.emitterCount());
  IInputDeviceManager* manager = eng.Drv.getInputDeviceManager();
  ASSERT_NE(nullptr, manager);
  IMouseDevice* mouse = eng.Drv.enableDirectMouse(true);
  ASSERT_NE(nullptr, mouse);
  EXPECT_EQ(mouse, eng.Drv.enableDirectMouse(true));
  EXPECT_EQ(mouse, manager->getMouse());
  EXPECT_FALSE(eng.window().mouseEventsEnabled());
  EXPECT_EQ(nullptr, eng.Drv.enableDirectMouse(false));
  EXPECT_TRUE(eng.window().mouseEventsEnabled());
  IKeyboardDevice* keyboard = eng.Drv.enableDirectKeyboard(true);
  ASSERT_NE(nullptr, keyboard);
  EXPECT_EQ(keyboard, manager->getKeyboard());
  EXPECT_EQ(nullptr, eng.Drv.enableDirectKeyboard(false));
  std::vector<CGameDeviceInfo> controllers(3);
  manager->listGameDevices(controllers);
  EXPECT_TRUE(controllers.empty());  // this machine has none
  EXPECT_EQ(nullptr, manager->openGameDevice("Joystick"));
}

// The devices hold the window for their cooperative level: on the stand-in
// DirectInput, release (and the driver's destruction, which releases) lets
// them go while the window still exists.
TEST(DirectInputStandIn, TheDevicesGoBeforeTheWindow) {
  for (bool destroy : {false, true}) {
    QXMISCTEST::CFakeDirectInputInstall fake;
    std::unique_ptr<CDriverGL> drv(new CDriverGL);
    ASSERT_TRUE(drv->init());
    ASSERT_TRUE(drv->setDisplay(nullptr, CDisplayMode(160, 120, 32, true, false)));
    ASSERT_NE(nullptr, drv->enableDirectMouse(true));
    ASSERT_NE(nullptr, drv->enableDirectKeyboard(true));
    HWND wnd = static_cast<HWND>(drv->getWindowHandle());
    QXMISCTEST::CFakeDevice* devices[] = {fake.last()->Mouse, fake.last()->Keyboard};
    if (destroy) drv.reset();
    else ASSERT_TRUE(drv->release());
    EXPECT_FALSE(IsWindow(wnd)) << destroy;
    for (QXMISCTEST::CFakeDevice* d : devices) {
      EXPECT_EQ(wnd, d->Window) << destroy;
      EXPECT_TRUE(d->Released) << destroy;
      EXPECT_TRUE(d->WindowAliveAtRelease) << destroy;
    }
    EXPECT_TRUE(fake.last()->Released) << destroy;
  }
}

TEST(DirectInput, RealKeysReachTheEngineThroughTheFramePoll) {
  if (libraryHidden()) GTEST_SKIP() << "DirectInput is hidden in this run";
  CEngine eng;
  ASSERT_TRUE(eng.Displayed);
  ASSERT_NE(nullptr, eng.Drv.enableDirectKeyboard(true));
  HWND wnd = static_cast<HWND>(eng.Drv.getWindowHandle());
  ASSERT_TRUE(QXMISCTEST::bringToFront(wnd));
  eng.Drv.swapBuffers();
  eng.Server.processEvents();
  eng.Capture.take();
  QXMISCTEST::sendKey('Q', false);
  QXMISCTEST::sendKey('Q', true);
  std::vector<std::string> seen;
  const DWORD start = GetTickCount();
  while (seen.size() < 3 && GetTickCount() - start < 10000) {
    Sleep(5);
    eng.Drv.swapBuffers();  // the poll at the frame's end
    eng.Server.processEvents();
    for (const std::string& l : eng.Capture.take()) seen.push_back(l);
  }
  // The exclusive keyboard takes the keys: none comes as a window message.
  EXPECT_EQ(std::vector<std::string>({"down 81 b0 first0", "char 113 b0", "up 81 b0"}), seen);
}

TEST(DirectInputHidden, TheDriverLogsWhyAndRendersWithoutIt) {
  if (!libraryHidden()) GTEST_SKIP() << "runs as driver_opengl_without_dinput";
  QXMISC::CCaptureDisplayer info;
  QXMISC::setupDebug();
  QXMISC::InfoLog->attachDisplayer(&info);
  CEngine eng;
  QXMISC::InfoLog->detachDisplayer(&info);
  ASSERT_TRUE(eng.Displayed);
  EXPECT_NE(std::string::npos, info.all().find("can't found the direct input dll")) << info.all();
  EXPECT_EQ(1u, eng.Drv._EventSources.emitterCount());
  EXPECT_EQ(nullptr, eng.Drv.enableDirectMouse(true));
  EXPECT_EQ(nullptr, eng.Drv.enableDirectKeyboard(true));
  EXPECT_EQ(nullptr, eng.Drv.getInputDeviceManager());
  EXPECT_TRUE(eng.window().mouseEventsEnabled());

  // Frames go on: clear, swap, and the picture is there.
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_TRUE(eng.Drv.clearColorBuffer(CColorRGBA(200, 40, 10, 255)));
    QXMISC::CBitmap picture;
    eng.Drv.readColorBuffer(picture);
    ASSERT_EQ(320u * 240u * 4u, picture.getPixels(0).size());
    EXPECT_EQ(200, picture.getPixels(0)[0]);
    EXPECT_EQ(40, picture.getPixels(0)[1]);
    EXPECT_TRUE(eng.Drv.swapBuffers());
    eng.Server.processEvents();
  }
}

}  // namespace
}  // namespace QX3D
