// The DirectInput keyboard on the stand-in DirectInput: key codes and
// modifiers, characters through the keyboard layout, Num Lock and shift-lock
// rules, and the repetition it generates from the time stamps.
#include "misc/di_keyboard_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "misc/testing/di_rig.h"

namespace QXMISC {
namespace {

using QXMISCTEST::CDIRig;
typedef std::vector<std::string> TLines;

const DWORD ScanA = 0x1E, ScanLShift = 0x2A, ScanUp = 0xC8, ScanInsert = 0xD2, ScanPad5 = 0x4C,
            ScanCapsLock = 0x3A, ScanF1 = 0x3B;

// A rig whose keyboard starts from an empty key state, with a repetition
// delay of 500 ms and a period of 100 ms.
struct CKeyRig : CDIRig {
  CDIKeyboard* Kb;
  CKeyRig() : Kb(&keyboard()) {
    std::memset(Kb->_KeyState, 0, sizeof(Kb->_KeyState));
    Kb->_ShiftDown = Kb->_CtrlDown = Kb->_AltDown = false;
    Kb->setKeyRepeatDelay(500);
    Kb->setKeyRepeatPeriod(100);
  }
  void key(DWORD scan, bool down, DWORD time) { fakeKeyboard().feed(scan, down ? 0x80 : 0, time); }
  // One frame read at `now`.
  TLines frameAt(uint32_t now) {
    Fake.Now = now;
    return frame();
  }
};

TEST(DIKeyboard, KeysCarryTheirSpecificCodeAndTheModifiers) {
  CKeyRig rig;
  rig.key(ScanLShift, true, 10);
  rig.key(ScanA, true, 20);
  rig.key(ScanA, false, 30);
  rig.key(ScanLShift, false, 40);
  EXPECT_EQ(TLines({"down 160 b16 first0", "down 65 b16 first0", "char 65 b16", "up 65 b16", "up 160 b0"}),
            rig.frameAt(50));
  rig.key(ScanLShift, true, 60);
  rig.frameAt(60);
  EXPECT_TRUE(rig.Kb->_KeyState[VK_SHIFT] & 0x80);
  EXPECT_TRUE(rig.Kb->_KeyState[VK_LSHIFT] & 0x80);
  EXPECT_EQ(ShiftKey, rig.Kb->getModifierFlags());
}

TEST(DIKeyboard, HeldKeysRepeatAfterTheDelayAtThePeriod) {
  const struct {
    DWORD Scan;
    uint32_t Flush;  // ms after the press
    TLines Lines;
  } cases[] = {
      {ScanA, 499, {"down 65 b0 first0", "char 97 b0"}},
      {ScanA, 500, {"down 65 b0 first0", "char 97 b0"}},
      {ScanA, 750, {"down 65 b0 first0", "char 97 b0", "char 97 b0", "char 97 b0", "char 97 b0"}},
      {ScanUp, 650, {"down 38 b0 first0", "down 38 b0 first1", "down 38 b0 first1"}},
      {ScanF1, 501, {"down 112 b0 first0", "down 112 b0 first1"}},
      {ScanInsert, 10000, {"down 45 b0 first0"}},
  };
  for (const auto& c : cases) {
    CKeyRig rig;
    rig.key(c.Scan, true, 1000);
    EXPECT_EQ(c.Lines, rig.frameAt(1000 + c.Flush)) << c.Scan << " at " << c.Flush;
  }
  // Each repetition comes once however the frames fall; at most 16 per flush.
  CKeyRig rig;
  rig.key(ScanA, true, 1000);
  size_t chars = 0;
  for (uint32_t now : {1000u, 1550u, 1560u, 1700u, 1701u}) chars += rig.frameAt(now).size();
  EXPECT_EQ(2u + 3u, chars);  // the press (key and character), then 1500, 1600 and 1700
  EXPECT_EQ(16u, rig.frameAt(20000).size());
}

TEST(DIKeyboard, RepetitionsDueBeforeAReleaseInTheSameReadAreNotLost) {
  CKeyRig rig;
  rig.key(ScanA, true, 1000);
  rig.frameAt(1000);
  rig.key(ScanA, false, 1750);
  EXPECT_EQ(TLines({"char 97 b0", "char 97 b0", "char 97 b0", "up 65 b0"}), rig.frameAt(1800));
  EXPECT_TRUE(rig.frameAt(5000).empty());
}

TEST(DIKeyboard, AKeyPressedMeanwhileTakesTheRepetitionOver) {
  CKeyRig rig;
  rig.key(ScanA, true, 1000);
  rig.key(ScanUp, true, 1620);
  EXPECT_EQ(TLines({"down 65 b0 first0", "char 97 b0", "char 97 b0", "char 97 b0", "down 38 b0 first0",
                    "down 38 b0 first1"}),
            rig.frameAt(2200));
}

TEST(DIKeyboard, KeypadDigitsGiveCharactersOnlyWithNumLock) {
  CKeyRig rig;
  rig.key(ScanPad5, true, 10);
  rig.key(ScanPad5, false, 20);
  EXPECT_EQ(TLines({"down 101 b0 first0", "up 101 b0"}), rig.frameAt(30));
  rig.key(0x45, true, 40);  // Num Lock toggles on
  rig.key(0x45, false, 50);
  rig.key(ScanPad5, true, 60);
  EXPECT_EQ(TLines({"down 144 b0 first0", "up 144 b0", "down 101 b0 first0", "char 53 b0", "char 53 b0"}),
            rig.frameAt(60 + 501));
  EXPECT_TRUE(rig.Kb->_KeyState[VK_NUMLOCK] & 0x01);
}

TEST(DIKeyboard, InAShiftLockLayoutCapsLockStaysOnUntilShift) {
  CKeyRig rig;
  rig.Kb->_CapsLockToggles = false;
  for (DWORD t : {10u, 30u}) {
    rig.key(ScanCapsLock, true, t);
    rig.key(ScanCapsLock, false, t + 10);
  }
  rig.key(ScanA, true, 50);
  rig.key(ScanA, false, 60);
  TLines lines = rig.frameAt(70);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(1, rig.Kb->_KeyState[VK_CAPITAL] & 0x01);
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "char 65 b0"));  // upper case
  rig.key(ScanLShift, true, 80);
  rig.frameAt(80);
  EXPECT_EQ(0, rig.Kb->_KeyState[VK_CAPITAL] & 0x01);

  // Where Caps Lock toggles, two presses leave it off.
  CKeyRig toggling;
  for (DWORD t : {10u, 30u}) {
    toggling.key(ScanCapsLock, true, t);
    toggling.key(ScanCapsLock, false, t + 10);
  }
  toggling.frameAt(50);
  EXPECT_EQ(0, toggling.Kb->_KeyState[VK_CAPITAL] & 0x01);
}

TEST(DIKeyboard, KeysWithoutRepetitionGiveNoCharacters) {
  CKeyRig rig;
  const TKeyCode keys[] = {'A', VK_F1};
  rig.Kb->disableRepetition(keys, 2);
  ASSERT_EQ(2u, rig.Kb->getNumDisabledRepetition());
  TKeyCode out[2] = {0, 0};
  rig.Kb->getDisabledRepetitions(out);
  EXPECT_EQ(VK_F1, static_cast<int>(out[1]));
  EXPECT_EQ('A', static_cast<int>(out[0]));
  rig.key(ScanA, true, 1000);
  EXPECT_EQ(TLines({"down 65 b0 first0"}), rig.frameAt(3000));
  rig.key(ScanA, false, 3100);
  EXPECT_EQ(TLines({"up 65 b0"}), rig.frameAt(3100));

  // Disabling the key that repeats stops it at once; a code out of range is
  // an assertion failure and ignored.
  rig.key(ScanUp, true, 4000);
  rig.frameAt(4000);
  const TKeyCode up[] = {VK_UP, 300};
  rig.Kb->disableRepetition(up, 2);
  EXPECT_EQ(1u, rig.Kb->getNumDisabledRepetition());
  EXPECT_TRUE(rig.frameAt(6000).empty());
}

TEST(DIKeyboard, ALostKeyboardIsResynchronisedAndStopsRepeating) {
  CKeyRig rig;
  rig.key(ScanA, true, 1000);
  rig.key(ScanLShift, true, 1001);
  rig.frameAt(1001);
  // Away, A is let go; Shift stays held.
  rig.fakeKeyboard().Acquired = false;
  rig.fakeKeyboard().keyState()[ScanA] = 0;
  EXPECT_EQ(TLines({"up 65 b16"}), rig.frameAt(3000));
  EXPECT_EQ(0u, rig.Kb->_RepeatScanCode);
  EXPECT_TRUE(rig.frameAt(5000).empty());
  EXPECT_EQ(ShiftKey, rig.Kb->getModifierFlags());
  // Lost for good: nothing comes.
  rig.fakeKeyboard().Unplugged = true;
  rig.key(ScanLShift, false, 5100);
  EXPECT_TRUE(rig.frameAt(5200).empty());
}

TEST(DIKeyboard, AnOverflowingReadDeliversItsItemsThenResynchronises) {
  const struct {
    const char* Name;
    DWORD Held;  // pressed in an earlier frame, released among the lost items
    TLines Last;  // the events after the 16 delivered items
    TButtonFlags Modifiers;
  } cases[] = {
      {"a held key", 0x30 /* B */, {"up 66 b0"}, NoButton},
      {"Shift", ScanLShift, {"up 160 b0"}, NoButton},
  };
  for (const auto& c : cases) {
    CKeyRig rig;
    rig.key(c.Held, true, 1000);
    rig.frameAt(1000);
    // 20 taps and the release in one frame: more than the 16 items the buffer holds.
    for (DWORD i = 0; i < 20; ++i) {
      rig.key(ScanA, true, 1100 + 2 * i);
      rig.key(ScanA, false, 1101 + 2 * i);
    }
    rig.key(c.Held, false, 1200);
    const TLines lines = rig.frameAt(1300);
    ASSERT_EQ(8u * 3 + c.Last.size(), lines.size()) << c.Name;  // 8 taps: down, char, up
    EXPECT_EQ(c.Last, TLines(lines.end() - c.Last.size(), lines.end())) << c.Name;
    EXPECT_EQ(c.Modifiers, rig.Kb->getModifierFlags()) << c.Name;
    // No repetition afterwards; a later key carries no Shift.
    EXPECT_TRUE(rig.frameAt(5000).empty()) << c.Name;
    rig.key(ScanA, true, 5100);
    EXPECT_EQ(TLines({"down 65 b0 first0", "char 97 b0"}), rig.frameAt(5100)) << c.Name;
  }
}

TEST(DIKeyboard, ReleasingAnotherKeyLeavesTheRepetitionOfTheHeldOne) {
  CKeyRig rig;
  rig.key(ScanA, true, 1000);
  rig.key(ScanUp, true, 1010);  // takes the repetition over
  rig.key(ScanA, false, 1550);
  const TLines lines = rig.frameAt(1760);
  // Up repeats at 1510, 1610 and 1710 as if A had not been let go.
  EXPECT_EQ(3u, std::count(lines.begin(), lines.end(), "down 38 b0 first1"));
  EXPECT_EQ("down 38 b0 first1", lines.back());
}

TEST(DIKeyboard, KeysTheLayoutCannotMapStillArrive) {
  const struct {
    DWORD Scan;
    TLines Lines;  // press and release
  } cases[] = {
      {0x9C, {"down 13 b0 first0", "char 13 b0", "up 13 b0"}},  // Enter of the keypad
      {0xA2, {"down 179 b0 first0", "up 179 b0"}},              // play / pause
      {0xAE, {"down 174 b0 first0", "up 174 b0"}},              // volume down
      {0xEA, {"down 166 b0 first0", "up 166 b0"}},              // browser back
  };
  for (const auto& c : cases) {
    CKeyRig rig;
    rig.key(c.Scan, true, 10);
    rig.key(c.Scan, false, 20);
    EXPECT_EQ(c.Lines, rig.frameAt(30)) << std::hex << c.Scan;
  }
  // A key no table and no layout knows posts the fallback code, and repeats
  // as key-down events.
  CKeyRig rig;
  const DWORD unknown = 0x84;
  ASSERT_EQ(0u, MapVirtualKeyExA(unknown, 1, GetKeyboardLayout(0)));
  rig.key(unknown, true, 1000);
  EXPECT_EQ(TLines({"down 232 b0 first0", "down 232 b0 first1"}), rig.frameAt(1501));
  rig.key(unknown, false, 1650);
  EXPECT_EQ(TLines({"down 232 b0 first1", "up 232 b0"}), rig.frameAt(1700));
}

TEST(DIKeyboard, TheRepeatRateComesFromTheSystemSettings) {
  CDIRig rig;
  UINT delay = 0, speed = 0;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETKEYBOARDDELAY, 0, &delay, 0));
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETKEYBOARDSPEED, 0, &speed, 0));
  CDIKeyboard& kb = rig.keyboard();
  EXPECT_EQ((delay + 1) * 250, kb.getKeyRepeatDelay());
  EXPECT_EQ(static_cast<uint32_t>(1000 / (speed * 0.8870967626571655 + 2.5)), kb.getKeyRepeatPeriod());
  EXPECT_EQ(16u, kb.getEventBufferSize());
}

}  // namespace
}  // namespace QXMISC
