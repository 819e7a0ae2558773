// The DirectInput mouse on the stand-in DirectInput: cursor, speed, clamping,
// factors, raw mode, buttons, wheel and double clicks from the time stamps.
#include "misc/di_mouse_device.h"

#include <gtest/gtest.h>

#include "misc/testing/di_rig.h"

namespace QXMISC {
namespace {

using QXMISCTEST::CDIRig;
typedef std::vector<std::string> TLines;

// A rig whose mouse is in normal mode with its reference values taken.
struct CMouseRig : CDIRig {
  CDIMouse* Mouse;
  CMouseRig() : Mouse(&mouse()) {
    Mouse->setMessageMode(IMouseDevice::NormalMode);
    fakeMouse().feed(DIMOFS_X, 1000, 1);
    fakeMouse().feed(DIMOFS_Y, 1000, 1);
    frame();
  }
  void button(int b, bool down, DWORD time) { fakeMouse().feed(DIMOFS_BUTTON0 + b, down ? 0x80 : 0, time); }
};

TEST(DIMouse, NormalModeMovesTheCursorTimesTheSpeedAndUpIsPositive) {
  CMouseRig rig;
  rig.Mouse->setSpeed(2);
  rig.fakeMouse().feed(DIMOFS_X, 1003, 10);
  rig.fakeMouse().feed(DIMOFS_Y, 995, 10);  // away from the user
  EXPECT_EQ(TLines({"move 6.000 10.000 b0"}), rig.frame());
  EXPECT_EQ(6 * 65536, rig.Mouse->_XPos);
  EXPECT_EQ(10 * 65536, rig.Mouse->_YPos);
  EXPECT_TRUE(rig.frame().empty());  // no motion, no event

  // setPosition moves the cursor without an event.
  rig.Mouse->setPosition(100.5f, -2.f);
  EXPECT_EQ(static_cast<int32_t>(100.5 * 65536), rig.Mouse->_XPos);
  EXPECT_EQ(-2 * 65536, rig.Mouse->_YPos);
  EXPECT_TRUE(rig.frame().empty());
}

TEST(DIMouse, ClampedAxesStayInTheFrameAndFactorsNormalise) {
  CMouseRig rig;
  CDIMouse& m = *rig.Mouse;
  m.setFrame(CPixelRect(0, 0, 640, 480));
  m.setAxisMode(IMouseDevice::XAxis, IMouseDevice::ClampedAxis);
  m.setAxisMode(IMouseDevice::YAxis, IMouseDevice::ClampedAxis);
  const struct {
    int Dx, Dy;
    const char* Pixels;  // factors 1: positions in the frame
  } steps[] = {{-50, 0, "move 0.000 0.000 b0"},       {700, -600, "move 639.000 479.000 b0"},
               {-320, 0, "move 319.000 479.000 b0"},   {0, 2000, "move 319.000 0.000 b0"}};
  DWORD t = 10;
  int x = 1000, y = 1000;
  for (const auto& s : steps) {
    x += s.Dx;
    y += s.Dy;
    if (s.Dx) rig.fakeMouse().feed(DIMOFS_X, static_cast<DWORD>(x), t);
    if (s.Dy) rig.fakeMouse().feed(DIMOFS_Y, static_cast<DWORD>(y), t);
    t += 10;
    EXPECT_EQ(TLines({s.Pixels}), rig.frame()) << s.Dx << "," << s.Dy;
  }
  // The same cursor in fractions of the frame.
  m.setFactors(1.f / 640, 1.f / 480);
  EXPECT_FLOAT_EQ(1.f / 640, m.getXFactor());
  rig.fakeMouse().feed(DIMOFS_X, static_cast<DWORD>(x + 1), t);
  EXPECT_EQ(TLines({"move 0.500 0.000 b0"}), rig.frame());
  // A smaller frame clamps at once when the axis mode is set again.
  m.setFrame(CPixelRect(10, 10, 100, 100));
  m.setAxisMode(IMouseDevice::XAxis, IMouseDevice::ClampedAxis);
  EXPECT_EQ(109 * 65536, m._XPos);
  EXPECT_EQ(10 * 65536, m._YPos);  // every clamped axis
}

TEST(DIMouse, RawModeReportsTheSumsOfAllMotion) {
  CDIRig rig;
  CDIMouse& m = rig.mouse();  // raw mode from creation
  rig.fakeMouse().feed(DIMOFS_X, 640, 1);  // the first samples are references only
  rig.fakeMouse().feed(DIMOFS_Y, 512, 1);
  EXPECT_TRUE(rig.frame().empty());
  rig.fakeMouse().feed(DIMOFS_X, 645, 2);
  rig.fakeMouse().feed(DIMOFS_Y, 515, 2);
  EXPECT_EQ(TLines({"raw 5 -3"}), rig.frame());
  rig.fakeMouse().feed(DIMOFS_X, 647, 3);
  EXPECT_EQ(TLines({"raw 7 -3"}), rig.frame());
  EXPECT_EQ(IMouseDevice::RawMode, m.getMessageMode());
}

TEST(DIMouse, ButtonsAndWheelFollowTheGatheredMotion) {
  CMouseRig rig;
  rig.fakeMouse().feed(DIMOFS_X, 1004, 10);
  rig.button(0, true, 11);
  rig.fakeMouse().feed(DIMOFS_X, 1006, 12);
  rig.button(1, true, 13);
  rig.fakeMouse().feed(DIMOFS_Z, 120, 14);
  rig.fakeMouse().feed(DIMOFS_Z, 0, 15);
  rig.button(0, false, 16);
  rig.button(1, false, 17);
  rig.fakeMouse().feed(DIMOFS_BUTTON0 + 5, 0x80, 18);  // buttons 3 to 7 are ignored
  EXPECT_EQ(TLines({"move 4.000 0.000 b0", "mdown 4.000 0.000 b1", "move 6.000 0.000 b1", "mdown 6.000 0.000 b4",
                    "wheel 6.000 0.000 b5 fwd1", "wheel 6.000 0.000 b5 fwd0", "mup 6.000 0.000 b1",
                    "mup 6.000 0.000 b4"}),
            rig.frame());
}

TEST(DIMouse, DoubleClicksComeFromTwoQuickReleasesOfOneButton) {
  const struct {
    std::vector<int> Releases;  // button * 100000 + time of each release
    uint32_t Delay;
    int DoubleClicks;
  } cases[] = {
      {{1000, 1250}, 300, 1},         // 250 ms apart
      {{1000, 1350}, 300, 0},         // 350 ms apart
      {{1000, 1299}, 300, 1},         // just inside
      {{1000, 1300}, 300, 0},         // the delay itself is outside
      {{1000, 1100, 1200}, 300, 1},   // a third quick release starts a new pair
      {{1000, 1100, 1200, 1300}, 300, 2},
      {{1000, 101100}, 300, 0},       // another button
      {{1000, 1350}, 400, 1},         // a longer delay
  };
  for (const auto& c : cases) {
    CMouseRig rig;
    rig.Mouse->setDoubleClickDelay(c.Delay);
    for (int r : c.Releases) {
      rig.button(r / 100000, true, (r % 100000) - 1);
      rig.button(r / 100000, false, r % 100000);
    }
    int doubles = 0;
    TLines lines = rig.frame();
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].compare(0, 3, "dbl") == 0) {
        ++doubles;
        ASSERT_GT(i, 0u);
        EXPECT_EQ(0, lines[i - 1].compare(0, 3, "mup"));  // right after the second release
      }
    EXPECT_EQ(c.DoubleClicks, doubles) << c.Releases.size() << " releases, delay " << c.Delay;
  }
}

TEST(DIMouse, AHiddenWindowGetsNothingAndTheBufferedDataIsLost) {
  CMouseRig rig;
  rig.fakeMouse().feed(DIMOFS_X, 1010, 10);
  ShowWindow(rig.Wnd.Handle, SW_HIDE);
  EXPECT_TRUE(rig.frame().empty());
  ShowWindow(rig.Wnd.Handle, SW_SHOW);
  EXPECT_TRUE(rig.frame().empty());
  EXPECT_EQ(0, rig.Mouse->_XPos);
}

TEST(DIMouse, ALostDeviceIsAcquiredAgainAndResynchronised) {
  CMouseRig rig;
  rig.button(0, true, 5);
  rig.fakeMouse().feed(DIMOFS_Z, 360, 6);
  rig.frame();
  // Away: the button is let go and the wheel turned where the mouse is not
  // acquired; what happened there is not buffered.
  rig.fakeMouse().Acquired = false;
  rig.fakeMouse().mouseState().rgbButtons[0] = 0;
  rig.fakeMouse().mouseState().lZ = 600;
  rig.fakeMouse().feed(DIMOFS_X, 1, 10);  // the axis restarted: a reference only
  rig.fakeMouse().feed(DIMOFS_Z, 480, 11);
  EXPECT_EQ(TLines({"mup 0.000 0.000 b1", "wheel 0.000 0.000 b0 fwd0"}), rig.frame());
  EXPECT_FALSE(rig.Mouse->isButtonPushed(0));
  rig.fakeMouse().feed(DIMOFS_X, 2, 12);
  EXPECT_EQ(TLines({"move 1.000 0.000 b0"}), rig.frame());
}

TEST(DIMouse, AnOverflowingReadDeliversItsItemsThenResynchronises) {
  CMouseRig rig;
  rig.button(1, true, 5);
  rig.frame();
  ASSERT_TRUE(rig.Mouse->isButtonPushed(1));
  // More than the buffer holds: the release and the last moves are lost.
  const DWORD size = rig.fakeMouse().BufferSize;
  ASSERT_EQ(64u, size);
  for (DWORD i = 1; i <= size + 10; ++i) rig.fakeMouse().feed(DIMOFS_X, 1000 + i, 10 + i);
  rig.button(1, false, 100);
  rig.button(0, true, 101);  // held now, its press lost: taken as held, no event
  const TLines lines = rig.frame();
  EXPECT_EQ(TLines({"move 64.000 0.000 b4", "mup 64.000 0.000 b4"}), lines);
  EXPECT_TRUE(rig.Mouse->isButtonPushed(0));
  // The references follow the device: the next move counts from 1074.
  rig.fakeMouse().feed(DIMOFS_X, 1076, 200);
  EXPECT_EQ(TLines({"move 66.000 0.000 b1"}), rig.frame());
  // Every poll overflowing still moves the cursor.
  for (int frame = 0; frame < 3; ++frame) {
    for (DWORD i = 1; i <= size + 1; ++i) rig.fakeMouse().feed(DIMOFS_Y, 1000 + frame * 100 + i, 300);
    EXPECT_EQ(1u, rig.frame().size()) << frame;
  }
}

TEST(DIMouse, AbsoluteAxesWrapAt32Bits) {
  const struct {
    uint32_t From, To;
    const char* Move;
  } cases[] = {
      {0x7FFFFFF0u, 0x80000010u, "raw 32 0"},   // past 2^31
      {0x80000010u, 0x7FFFFFF0u, "raw -32 0"},  // back again
      {0xFFFFFFF0u, 0x00000010u, "raw 32 0"},   // past 2^32
  };
  for (const auto& c : cases) {
    CDIRig rig;
    rig.mouse();
    rig.fakeMouse().feed(DIMOFS_X, c.From, 1);
    rig.fakeMouse().feed(DIMOFS_Y, 0, 1);
    rig.frame();
    rig.fakeMouse().feed(DIMOFS_X, c.To, 2);
    EXPECT_EQ(TLines({c.Move}), rig.frame()) << std::hex << c.From << " to " << c.To;
  }
  // The wheel's direction too.
  CMouseRig rig;
  rig.fakeMouse().feed(DIMOFS_Z, 0x7FFFFF88u, 1);
  rig.frame();
  rig.fakeMouse().feed(DIMOFS_Z, 0x80000000u, 2);
  EXPECT_EQ(TLines({"wheel 0.000 0.000 b0 fwd1"}), rig.frame());
}

TEST(DIMouse, SelectingRawModeKeepsTheFirstSamplesAsReferences) {
  CDIRig rig;
  CDIMouse& m = rig.mouse();
  m.setMessageMode(IMouseDevice::RawMode);
  rig.fakeMouse().feed(DIMOFS_X, 641, 1);  // DirectInput's absolute origin
  rig.fakeMouse().feed(DIMOFS_Y, static_cast<DWORD>(-513), 1);
  EXPECT_TRUE(rig.frame().empty());
  rig.fakeMouse().feed(DIMOFS_X, 643, 2);
  rig.fakeMouse().feed(DIMOFS_Y, static_cast<DWORD>(-514), 2);
  EXPECT_EQ(TLines({"raw 2 1"}), rig.frame());
}

TEST(DIMouse, MisuseIsRefused) {
  CMouseRig rig;
  CDIMouse& m = *rig.Mouse;
  m.setSpeed(-1);
  EXPECT_EQ(1.f, m.getSpeed());
  m.setDoubleClickDelay(0);
  EXPECT_EQ(300u, m.getDoubleClickDelay());
  m.setAxisMode(IMouseDevice::XAxis, static_cast<IMouseDevice::TAxisMode>(7));
  EXPECT_EQ(IMouseDevice::FreeAxis, m.getAxisMode(IMouseDevice::XAxis));
  m.setMessageMode(static_cast<IMouseDevice::TMessageMode>(2));
  EXPECT_EQ(IMouseDevice::NormalMode, m.getMessageMode());
  EXPECT_FALSE(m.isButtonPushed(3));
  EXPECT_FALSE(m.setEventBufferSize(0));
  EXPECT_TRUE(m.setEventBufferSize(8));
  EXPECT_EQ(8u, rig.fakeMouse().BufferSize);
}

}  // namespace
}  // namespace QXMISC
