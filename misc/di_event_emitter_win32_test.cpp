// The DirectInput emitter through the stand-in DirectInput: library loading
// and its count, creation failures, the manager's devices and the time order
// of one frame across the mouse and the keyboard, and the events of a device
// that goes.
#include "misc/di_event_emitter.h"

#include <gtest/gtest.h>

#include <memory>

#include "misc/di_keyboard_device.h"
#include "misc/di_mouse_device.h"
#include "misc/testing/event_capture.h"
#include "misc/testing/fake_dinput.h"
#include "misc/testing/test_window.h"

namespace QXMISC {
namespace {

using QXMISCTEST::CFakeDeviceDesc;
using QXMISCTEST::CFakeDirectInputInstall;
using QXMISCTEST::CTestWindow;

CDIEventEmitter* createEmitter(HWND wnd, CWinEventEmitter* win = nullptr) {
  return CDIEventEmitter::create(GetModuleHandleA(nullptr), wnd, win);
}

// The stand-in mouse's first samples, taken at a poll as the references.
void takeReferences(QXMISCTEST::CFakeDevice& mouse, CDIEventEmitter& di) {
  mouse.feed(DIMOFS_X, 500, 10);
  mouse.feed(DIMOFS_Y, 500, 10);
  di.poll();
}

// An engine server taking the emitter's events, read as text.
struct CEngine {
  CEventServer Server;
  CEventCapture Capture;
  explicit CEngine(CDIEventEmitter& di) {
    Capture.listenTo(Server);
    Server.addEmitter(&di);
  }
  std::vector<std::string> process() {
    Server.processEvents();
    return Capture.take();
  }
};

TEST(DIEventEmitter, TwoEmittersLoadTheLibraryOnceAndTheSecondToGoUnloadsIt) {
  CFakeDirectInputInstall fake;
  CTestWindow wnd;
  std::unique_ptr<CDIEventEmitter> first(createEmitter(wnd.Handle));
  std::unique_ptr<CDIEventEmitter> second(createEmitter(wnd.Handle));
  EXPECT_EQ(1, fake.Loads);
  EXPECT_EQ(2, CDIEventEmitter::_EmitterCount);
  ASSERT_EQ(2u, fake.Instances.size());
  first.reset();
  EXPECT_EQ(0, fake.Frees);
  EXPECT_NE(nullptr, CDIEventEmitter::_DirectInputLibHandle);
  EXPECT_TRUE(fake.Instances[0]->Released);
  second.reset();
  EXPECT_EQ(1, fake.Frees);
  EXPECT_EQ(0, CDIEventEmitter::_EmitterCount);
  EXPECT_EQ(nullptr, CDIEventEmitter::_DirectInputLibHandle);
  EXPECT_EQ(nullptr, CDIEventEmitter::_DirectInput8Create);
}

TEST(DIEventEmitter, CreationFailuresThrowTheirTextAndLeaveTheCountAlone) {
  const struct {
    const char* Case;
    bool MissingLibrary, MissingEntryPoint;
    HRESULT CreateResult;
    bool OtherEmitterLive;
    const char* Text;
    int Loads, Frees;
  } cases[] = {
      {"no library", true, false, DI_OK, false, "can't found the direct input dll", 0, 0},
      {"no entry point", false, true, DI_OK, false, "can't found the direct input dll", 1, 1},
      {"create fails", false, false, DIERR_OLDDIRECTINPUTVERSION, false, "Direct input initialization failed", 1, 1},
      {"create fails beside a live emitter", false, false, E_FAIL, true, "Direct input initialization failed", 1, 0},
  };
  CTestWindow wnd;
  for (const auto& c : cases) {
    CFakeDirectInputInstall fake;
    std::unique_ptr<CDIEventEmitter> live(c.OtherEmitterLive ? createEmitter(wnd.Handle) : nullptr);
    const int32_t before = CDIEventEmitter::_EmitterCount;
    fake.MissingLibrary = c.MissingLibrary;
    fake.MissingEntryPoint = c.MissingEntryPoint;
    fake.CreateResult = c.CreateResult;
    try {
      delete createEmitter(wnd.Handle);
      ADD_FAILURE() << c.Case << ": no exception";
    } catch (const EDirectInput& e) {
      EXPECT_STREQ(c.Text, e.what()) << c.Case;
      EXPECT_EQ(c.CreateResult == DI_OK, dynamic_cast<const EDirectInputLibNotFound*>(&e) != nullptr) << c.Case;
    }
    EXPECT_EQ(before, CDIEventEmitter::_EmitterCount) << c.Case;
    EXPECT_EQ(c.Loads, fake.Loads) << c.Case;
    EXPECT_EQ(c.Frees, fake.Frees) << c.Case;
    EXPECT_EQ(c.OtherEmitterLive, CDIEventEmitter::_DirectInputLibHandle != nullptr) << c.Case;
  }
  EXPECT_EQ(0, CDIEventEmitter::_EmitterCount);
}

TEST(DIEventEmitter, OneMouseWhileItLivesTheWindowEmitterSendsNoMouseEvents) {
  CFakeDirectInputInstall fake;
  CTestWindow wnd;
  CWinEventEmitter win;
  std::unique_ptr<CDIEventEmitter> di(createEmitter(wnd.Handle, &win));
  IMouseDevice* mouse = di->getMouse();
  ASSERT_NE(nullptr, mouse);
  EXPECT_EQ(mouse, di->getMouse());
  EXPECT_EQ(1u, fake.last()->Created.size());
  EXPECT_FALSE(win.mouseEventsEnabled());
  EXPECT_EQ(wnd.Handle, fake.last()->Mouse->Window);
  EXPECT_EQ(64u, mouse->getEventBufferSize());
  di->releaseMouse();
  EXPECT_TRUE(win.mouseEventsEnabled());
  EXPECT_TRUE(fake.last()->Mouse->Released);
  EXPECT_EQ(nullptr, di->_MouseDevice);
  EXPECT_EQ(0u, di->_DeviceServer.deviceCount());

  // Failed creations: the device is let go and the window emitter's mouse
  // events stay on.
  fake.last()->CreateResult = DIERR_NOTFOUND;
  EXPECT_THROW(di->getMouse(), EDirectInputNoMouse);
  EXPECT_THROW(di->getKeyboard(), EDirectInputNoKeyboard);
  fake.last()->CreateResult = DI_OK;
  fake.last()->CooperativeResult = DIERR_INVALIDPARAM;
  EXPECT_THROW(di->getMouse(), EDirectInputCooperativeLevelFailed);
  EXPECT_TRUE(fake.last()->Mouse->Released);
  EXPECT_TRUE(win.mouseEventsEnabled());
  EXPECT_EQ(0u, di->_DeviceServer.deviceCount());
}

TEST(DIEventEmitter, GameDevicesAreListedOpenedByNameAndClosed) {
  CFakeDirectInputInstall fake;
  CFakeDeviceDesc pad;
  pad.Instance = {0x11111111, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
  pad.Name = "Pad 1";
  pad.Product = "Stand-in Pad";
  pad.Type = DI8DEVTYPE_GAMEPAD;
  CFakeDeviceDesc stick = pad;
  stick.Instance.Data1 = 0x22222222;
  stick.Name = "Stick 1";
  stick.Product = "Stand-in Stick";
  stick.Type = DI8DEVTYPE_JOYSTICK;
  stick.Attached = false;  // unplugged since start-up
  CFakeDeviceDesc wheel = pad;
  wheel.Instance.Data1 = 0x33333333;
  wheel.Name = "Wheel 1";
  wheel.Product = "Stand-in Wheel";
  wheel.Type = DI8DEVTYPE_DRIVING;
  fake.Controllers = {pad, stick, wheel};
  CTestWindow wnd;
  std::unique_ptr<CDIEventEmitter> di(createEmitter(wnd.Handle));

  std::vector<CGameDeviceInfo> list(1);
  di->listGameDevices(list);
  ASSERT_EQ(3u, list.size());
  const struct {
    TGameDeviceKind Kind;
    const char *Name, *Product;
    bool Attached;
  } expected[] = {{GamePadKind, "Pad 1", "Stand-in Pad", true},
                  {JoystickKind, "Stick 1", "Stand-in Stick", false},
                  {OtherKind, "Wheel 1", "Stand-in Wheel", true}};
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(expected[i].Kind, list[i].Kind) << i;
    EXPECT_EQ(expected[i].Name, list[i].Name) << i;
    EXPECT_EQ(expected[i].Product, list[i].Product) << i;
    EXPECT_EQ(expected[i].Attached, list[i].Attached) << i;
  }

  EXPECT_EQ(nullptr, di->openGameDevice("Pad"));  // names match exactly
  EXPECT_EQ(nullptr, di->openGameDevice("No Such Pad"));
  EXPECT_TRUE(fake.last()->Created.empty());
  EXPECT_EQ(0u, di->_DeviceServer.deviceCount());

  IGameDevice* stickDevice = di->openGameDevice("Stick 1");
  ASSERT_NE(nullptr, stickDevice);
  EXPECT_EQ("Stand-in Stick", stickDevice->getInfo().Product);
  EXPECT_FALSE(stickDevice->getInfo().Attached);
  IGameDevice* padDevice = di->openGameDevice("Pad 1");
  ASSERT_NE(nullptr, padDevice);
  EXPECT_EQ(2u, di->_DeviceServer.deviceCount());
  di->closeInputDevice(stickDevice);
  EXPECT_TRUE(fake.last()->controller("Stick 1")->Released);
  EXPECT_EQ(1u, di->_DeviceServer.deviceCount());
  di.reset();  // the pad goes with the emitter
  EXPECT_TRUE(fake.last()->controller("Pad 1")->Released);
}

TEST(DIEventEmitter, ClosingTheMouseThroughCloseInputDeviceReleasesIt) {
  CFakeDirectInputInstall fake;
  CTestWindow wnd;
  CWinEventEmitter win;
  std::unique_ptr<CDIEventEmitter> di(createEmitter(wnd.Handle, &win));
  di->closeInputDevice(di->getMouse());
  EXPECT_EQ(nullptr, di->_MouseDevice);
  EXPECT_TRUE(win.mouseEventsEnabled());
  di->closeInputDevice(di->getKeyboard());
  EXPECT_EQ(nullptr, di->_KeyboardDevice);
  EXPECT_EQ(0u, di->_DeviceServer.deviceCount());
}

// One frame: a mouse move, a key, another move.  The key is converted
// between the two moves (the mouse's gathered motion flushed first), and the
// engine receives everything through transferEvents.
TEST(DIEventEmitter, AKeyBetweenTwoMovesOfAFrameIsConvertedBetweenThem) {
  CFakeDirectInputInstall fake;
  CTestWindow wnd;
  std::unique_ptr<CDIEventEmitter> di(createEmitter(wnd.Handle));
  IMouseDevice* mouse = di->getMouse();
  di->getKeyboard();
  mouse->setMessageMode(IMouseDevice::NormalMode);
  QXMISCTEST::CFakeDevice& m = *fake.last()->Mouse;
  QXMISCTEST::CFakeDevice& k = *fake.last()->Keyboard;
  takeReferences(m, *di);

  CEngine engine(*di);
  m.feed(DIMOFS_X, 510, 100);
  m.feed(DIMOFS_X, 530, 300);
  k.feed(0x1E, 0x80, 200);  // "A" pressed
  di->poll();
  EXPECT_EQ(std::vector<std::string>({"move 10.000 0.000 b0", "down 65 b0 first0", "char 97 b0",
                                      "move 30.000 0.000 b0"}),
            engine.process());
  // Shift held: the keyboard's modifiers reach the mouse's events.
  k.feed(0x2A, 0x80, 400);
  m.feed(DIMOFS_BUTTON0, 0x80, 500);
  di->poll();
  EXPECT_EQ(std::vector<std::string>({"down 160 b16 first0", "mdown 30.000 0.000 b17"}), engine.process());
}

// Events converted at a poll wait in the emitter until the engine's next
// transfer; a device that goes meanwhile takes those that name it along, so
// the engine never receives a pointer to a deleted device.
TEST(DIEventEmitter, ADeviceThatGoesTakesItsWaitingEventsAlong) {
  CFakeDirectInputInstall fake;
  CFakeDeviceDesc pad;
  pad.Instance = {0x11111111, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
  pad.Name = "Pad 1";
  QXMISCTEST::CFakeObject button;
  button.Type = GUID_Button;
  button.Offset = DIJOFS_BUTTON(0);
  button.DIType = DIDFT_PSHBUTTON;
  pad.Objects = {button};
  fake.Controllers = {pad};
  CTestWindow wnd;
  std::unique_ptr<CDIEventEmitter> di(createEmitter(wnd.Handle));
  di->getMouse();  // raw mode: its moves name the mouse
  di->getKeyboard();
  IGameDevice* padDevice = di->openGameDevice("Pad 1");
  ASSERT_NE(nullptr, padDevice);
  QXMISCTEST::CFakeDevice& m = *fake.last()->Mouse;
  takeReferences(m, *di);

  CEngine engine(*di);
  m.feed(DIMOFS_X, 510, 100);
  fake.last()->controller("Pad 1")->State.rgbButtons[0] = 0x80;
  fake.last()->Keyboard->feed(0x1E, 0x80, 100);
  di->poll();
  ASSERT_EQ(4u, di->_InternalServer.queuedCount());  // raw move, pad button, key down, character
  di->releaseMouse();
  di->closeInputDevice(padDevice);
  // The key's events stay: they name no device.
  EXPECT_EQ(std::vector<std::string>({"down 65 b0 first0", "char 97 b0"}), engine.process());

  // A new mouse released before any transfer leaves nothing of it either.
  di->getMouse();
  QXMISCTEST::CFakeDevice& m2 = *fake.last()->Mouse;
  takeReferences(m2, *di);
  m2.feed(DIMOFS_X, 520, 210);
  di->poll();
  EXPECT_EQ(1u, di->_InternalServer.queuedCount());
  di->releaseMouse();
  EXPECT_EQ(0u, di->_InternalServer.queuedCount());
}

}  // namespace
}  // namespace QXMISC
