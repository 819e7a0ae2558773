// Game controllers through the stand-in DirectInput: the controls found on
// opening, the conversions of each poll, lost and unplugged controllers.
#include "misc/di_game_device.h"

#include <gtest/gtest.h>

#include <memory>

#include "misc/di_event_emitter.h"
#include "misc/testing/event_capture.h"
#include "misc/testing/fake_dinput.h"
#include "misc/testing/test_window.h"

namespace QXMISC {
namespace {

using QXMISCTEST::CFakeDeviceDesc;
using QXMISCTEST::CFakeDevice;
using QXMISCTEST::CFakeDirectInputInstall;
using QXMISCTEST::CFakeObject;

// Controls without a name of their own are named "N/A" by their driver.
CFakeObject axis(const GUID& type, DWORD offset, LONG min, LONG max, const char* name = "N/A") {
  CFakeObject o;
  o.Type = type;
  o.Offset = offset;
  // The instance number keeps identifiers apart: the RZ axis at offset 20 gets instance 5.
  o.DIType = DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(offset / 4);
  o.Name = name;
  o.Min = min;
  o.Max = max;
  return o;
}
CFakeObject control(DWORD diType, DWORD offset, const char* name = "N/A") {
  CFakeObject o;
  // No known axis type, so the bits in diType alone decide how the control is filed.
  o.Type = GUID_Unknown;
  o.Offset = offset;
  o.DIType = diType | DIDFT_MAKEINSTANCE(offset & 0xFF);
  o.Name = name;
  return o;
}

// A stand-in controller opened through a DirectInput emitter, polled into an
// engine server whose events the test reads as text.
struct CRig {
  CFakeDirectInputInstall Fake;
  QXMISCTEST::CTestWindow Wnd;
  std::unique_ptr<CDIEventEmitter> DI;
  IGameDevice* Device = nullptr;
  CEventServer Engine;
  CEventCapture Capture;

  explicit CRig(const std::vector<CFakeObject>& objects) {
    CFakeDeviceDesc d;
    d.Instance = {0x12345678, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    d.Name = "Stick";
    d.Product = "Stand-in Stick";
    d.Objects = objects;
    // The controller is described before the emitter is created. Later changes go to the created
    // instance, through Fake.last().
    Fake.Controllers = {d};
    DI.reset(CDIEventEmitter::create(GetModuleHandleA(nullptr), Wnd.Handle, nullptr));
    // Null when no controller has that name, which is why tests assert Device before using it.
    Device = DI->openGameDevice("Stick");
    Capture.listenTo(Engine);
    Engine.addEmitter(DI.get());
  }
  CFakeDevice& fake() { return *Fake.last()->controller("Stick"); }
  // One engine frame: the emitter reads its devices, then processEvents moves the waiting events
  // to the listener. Without the second step the capture would stay empty.
  std::vector<std::string> poll() {
    DI->poll();
    Engine.processEvents();
    return Capture.take();
  }
};

TEST(DIGameDevice, ControlsFoundOnOpeningWithTheirNamesAndLimits) {
  std::vector<CFakeObject> objects = {axis(GUID_XAxis, DIJOFS_X, 0, 65535, "Stick X"),
                                      axis(GUID_YAxis, DIJOFS_Y, 0, 65535, "N/A")};
  // Two more than the 128 that the device keeps.
  for (DWORD i = 0; i < 130; ++i) objects.push_back(control(DIDFT_PSHBUTTON, DIJOFS_BUTTON(i)));
  objects[2 + 4].Name = "Trigger";  // the fifth button
  // One slider and, below, one hat too many. The state has no place for them, so each reuses the
  // last valid offset.
  for (DWORD i = 0; i < 3; ++i) objects.push_back(axis(GUID_Slider, DIJOFS_SLIDER(i < 2 ? i : 1), 0, 100));
  for (DWORD i = 0; i < 5; ++i) objects.push_back(control(DIDFT_POV, DIJOFS_POV(i < 4 ? i : 3)));
  CFakeObject shortRecord = axis(GUID_ZAxis, DIJOFS_Z, 0, 10);
  // The type ends at byte 28, so 24 bytes cannot contain it.
  shortRecord.RecordSize = 24;  // too short to hold its type: skipped
  objects.push_back(shortRecord);
  CFakeObject nameless = axis(GUID_RzAxis, DIJOFS_RZ, 0, 10, "Twist");
  // 100 lies between the 28 bytes needed for the type and the 292 needed for the name: the axis is
  // filed, but "Twist" is ignored in favour of the default name.
  nameless.RecordSize = 100;  // holds its type, not its name
  objects.push_back(nameless);
  CRig rig(objects);
  ASSERT_NE(nullptr, rig.Device);
  IGameDevice& d = *rig.Device;

  EXPECT_TRUE(d.hasAxis(IGameDevice::XAxis));
  EXPECT_TRUE(d.hasAxis(IGameDevice::YAxis));
  // The only Z axis came in the record that was too short.
  EXPECT_FALSE(d.hasAxis(IGameDevice::ZAxis));
  EXPECT_TRUE(d.hasAxis(IGameDevice::RZAxis));
  EXPECT_STREQ("Stick X", d.getAxisName(IGameDevice::XAxis));
  EXPECT_STREQ("Y Axis", d.getAxisName(IGameDevice::YAxis));
  EXPECT_STREQ("RZ Axis", d.getAxisName(IGameDevice::RZAxis));
  EXPECT_EQ(128u, d.getNumButtons());
  EXPECT_STREQ("BUTTON 3", d.getButtonName(2));
  EXPECT_STREQ("Trigger", d.getButtonName(4));
  // Default numbers follow the position in the list, so the named fifth button still uses up
  // number 5.
  EXPECT_STREQ("BUTTON 128", d.getButtonName(127));
  EXPECT_EQ(2u, d.getNumSliders());
  EXPECT_STREQ("SLIDER 2", d.getSliderName(1));
  EXPECT_EQ(4u, d.getNumPOV());
  EXPECT_STREQ("POV 4", d.getPOVName(3));

  // Out of range: an assertion failure, then an empty answer.
  EXPECT_STREQ("", d.getAxisName(IGameDevice::ZAxis));
  EXPECT_EQ(0.f, d.getAxisValue(IGameDevice::ZAxis));
  EXPECT_STREQ("", d.getButtonName(128));
  EXPECT_FALSE(d.getButtonState(500));
  EXPECT_EQ(0.f, d.getSliderPos(2));
  EXPECT_EQ(0.f, d.getPOVAngle(4));
  // Beyond the six axes, hence a cast to get such a value.
  EXPECT_FALSE(d.hasAxis(static_cast<IGameDevice::TAxis>(9)));
}

TEST(DIGameDevice, PollsTurnChangedControlsIntoEvents) {
  // Raw 50 in -100 to 100 is three quarters of the way, so 0.75 * 2 - 1 = 0.5 is expected below.
  CFakeObject rx = axis(GUID_RxAxis, DIJOFS_RX, -100, 100);
  rx.RangeByOffset = DIERR_NOTFOUND;  // asked again by identifier
  // Both range queries fail. Over the default range 16384 is 0.250004 of the way, which gives
  // -0.49999.
  CFakeObject ry = axis(GUID_RyAxis, DIJOFS_RY, 0, 0);
  ry.RangeByOffset = DIERR_NOTFOUND;
  ry.RangeById = E_FAIL;  // unreadable: 0 to 65535
  // Moving to 9 still sends an event, with the value 0.
  CFakeObject rz = axis(GUID_RzAxis, DIJOFS_RZ, 7, 7);  // no width
  CRig rig({axis(GUID_XAxis, DIJOFS_X, 0, 65535), axis(GUID_YAxis, DIJOFS_Y, 0, 65535), rx, ry, rz,
            control(DIDFT_PSHBUTTON, DIJOFS_BUTTON0), control(DIDFT_TGLBUTTON, DIJOFS_BUTTON1),
            axis(GUID_Slider, DIJOFS_SLIDER(0), 0, 200), control(DIDFT_POV, DIJOFS_POV(0))});
  ASSERT_NE(nullptr, rig.Device);
  DIJOYSTATE2& s = rig.fake().State;

  // The first poll acquires the controller; nothing is off zero.
  EXPECT_TRUE(rig.poll().empty());
  EXPECT_TRUE(rig.fake().Acquired);

  s.lX = 32767;
  s.lY = 65535;
  s.lRx = 50;
  s.lRy = 16384;
  s.lRz = 9;
  s.rgbButtons[1] = 0x80;
  s.rglSlider[0] = 50;
  s.rgdwPOV[0] = 9000;
  // Events come by kind (axes, buttons, sliders, hats) and by index within each, whatever the
  // order of enumeration. Axis 2 and button 0 are missing: the first does not exist, the second
  // did not change.
  EXPECT_EQ(std::vector<std::string>({"axis 0 -0.00002", "axis 1 1.00000", "axis 3 0.50000", "axis 4 -0.49999",
                                      "axis 5 0.00000", "button 1 down", "slider 0 0.250", "pov 0 centered0 90.0"}),
            rig.poll());
  EXPECT_FLOAT_EQ(1.f, rig.Device->getAxisValue(IGameDevice::YAxis));
  EXPECT_TRUE(rig.Device->getButtonState(1));
  EXPECT_FLOAT_EQ(0.25f, rig.Device->getSliderPos(0));

  // Held controls report nothing more; releases and a centred hat (keeping
  // its angle) do.
  EXPECT_TRUE(rig.poll().empty());
  // The low end of the range is -1, not 0. The slider is left alone and must not appear again.
  s.lX = 0;
  s.rgbButtons[1] = 0;
  s.rgdwPOV[0] = 0xFFFFFFFF;
  EXPECT_EQ(std::vector<std::string>({"axis 0 -1.00000", "button 1 up", "pov 0 centered1 90.0"}), rig.poll());
  EXPECT_FLOAT_EQ(90.f, rig.Device->getPOVAngle(0));
}

TEST(DIGameDevice, AnUnpluggedControllerGivesNoEventsUntilItComesBack) {
  CRig rig({axis(GUID_XAxis, DIJOFS_X, 0, 100), control(DIDFT_PSHBUTTON, DIJOFS_BUTTON0)});
  ASSERT_NE(nullptr, rig.Device);
  // Acquires the controller and takes the resting state, so what follows is a loss and not a first
  // acquisition.
  rig.poll();
  CFakeDevice& f = rig.fake();
  f.Unplugged = true;
  // Makes the next poll try to acquire again, which the unplugged controller refuses.
  f.Acquired = false;
  f.State.lX = 100;
  f.State.rgbButtons[0] = 0x80;
  EXPECT_TRUE(rig.poll().empty());
  EXPECT_TRUE(rig.poll().empty());

  // Listed as not attached now.
  rig.Fake.last()->Controllers[0].Attached = false;
  std::vector<CGameDeviceInfo> list;
  rig.DI->listGameDevices(list);
  ASSERT_EQ(1u, list.size());
  EXPECT_FALSE(list[0].Attached);

  f.Unplugged = false;  // plugged in again: acquired at the next poll
  // The changes made while it was away were not swallowed by the two empty polls: 100 in 0 to 100
  // gives 1.
  EXPECT_EQ(std::vector<std::string>({"axis 0 1.00000", "button 0 down"}), rig.poll());
}

TEST(DIGameDevice, CreationFailuresThrowAndLeaveNoDevice) {
  CRig rig({});
  ASSERT_NE(nullptr, rig.Device);
  // Closes the device opened by the rig, so the count at the end covers the failed openings alone.
  rig.DI->closeInputDevice(rig.Device);
  // Fails after the DirectInput device exists, so the half-made object must release it.
  rig.Fake.last()->CooperativeResult = DIERR_INVALIDPARAM;
  EXPECT_THROW(rig.DI->openGameDevice("Stick"), EDirectInputCooperativeLevelFailed);
  EXPECT_TRUE(rig.fake().Released);
  // The cooperative level is still set to fail, but creation comes first and decides which
  // exception is thrown.
  rig.Fake.last()->CreateResult = DIERR_DEVICENOTREG;
  try {
    rig.DI->openGameDevice("Stick");
    ADD_FAILURE() << "no exception";
  } catch (const EDirectInputGameDeviceNotCreated& e) {
    EXPECT_STREQ("Unable to create a game device", e.what());
  }
  // Neither failed opening left a device registered with the emitter.
  EXPECT_EQ(0u, rig.DI->_DeviceServer.deviceCount());
}

}  // namespace
}  // namespace QXMISC
