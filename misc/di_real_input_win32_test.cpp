// Real input through Wine's DirectInput: SendInput with scan codes into a
// foreground window, read by the DirectInput mouse and keyboard and turned
// into engine events: cursor, buttons, wheel, double clicks, keys,
// characters and repetition, and input that must never stick (a tap among
// the moves of one frame, more input than the buffers hold, keys and buttons
// let go in another window, raw mode's first motion), judged from the
// engine's events alone.  Each step waits for the events it causes (time is
// judged from DirectInput's own time stamps, never from how long a step
// took), so a loaded machine only makes the test slower.  The keyboard's
// repetition rate comes from the registry values this test sets before
// anything in the process reads them.  Needs the desktop: runs alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

#include "misc/di_event_emitter.h"
#include "misc/di_keyboard_device.h"
#include "misc/di_mouse_device.h"
#include "misc/testing/event_capture.h"
#include "misc/testing/real_input.h"
#include "misc/testing/test_window.h"

namespace QXMISC {
namespace {

using namespace QXMISCTEST;
typedef std::vector<std::string> TLines;

// The system's repeat settings for this process: delay 0 (250 ms) and speed
// 10 (1000 / (10 x 0.887 + 2.5) = 87 ms), restored when the tests end.
const char* const KeyboardKey = "Control Panel\\Keyboard";
const uint32_t RepeatDelay = 250, RepeatPeriod = 87;

class CKeyboardSettings : public ::testing::Environment {
 public:
  void SetUp() override {
    _HadDelay = save("KeyboardDelay", _Delay);
    _HadSpeed = save("KeyboardSpeed", _Speed);
    write("KeyboardDelay", "0");
    write("KeyboardSpeed", "10");
  }
  // The values as they were (removed if there were none).
  void TearDown() override {
    restore("KeyboardDelay", _HadDelay, _Delay);
    restore("KeyboardSpeed", _HadSpeed, _Speed);
  }

 private:
  static bool save(const char* name, std::string& out) {
    char buf[32] = {0};
    DWORD size = sizeof(buf) - 1;
    if (RegGetValueA(HKEY_CURRENT_USER, KeyboardKey, name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
      return false;
    out = buf;
    return true;
  }
  static void write(const char* name, const char* value) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, KeyboardKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return;
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
    RegCloseKey(key);
  }
  static void restore(const char* name, bool had, const std::string& value) {
    if (had) return write(name, value.c_str());
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyboardKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    RegDeleteValueA(key, name);
    RegCloseKey(key);
  }
  std::string _Delay, _Speed;
  bool _HadDelay = false, _HadSpeed = false;
};
::testing::Environment* const Settings = ::testing::AddGlobalTestEnvironment(new CKeyboardSettings);

// A foreground window with a DirectInput emitter on Wine's dinput8.
struct CRealRig {
  CTestWindow Wnd{400, 300};
  std::unique_ptr<CDIEventEmitter> DI;
  CEventServer Engine;
  CEventCapture Capture;

  CRealRig() {
    DI.reset(CDIEventEmitter::create(GetModuleHandleA(nullptr), Wnd.Handle, nullptr));
    Capture.listenTo(Engine);
    Engine.addEmitter(DI.get());
  }
  TLines frame() {
    pumpMessages();
    DI->poll();
    Engine.processEvents();
    return Capture.take();
  }
  // Frames until `done` holds for the lines gathered (or 10 s pass: a
  // failure bound, not a measure); the lines.
  TLines until(const std::function<bool(const TLines&)>& done) {
    TLines all;
    const DWORD start = GetTickCount();
    while (!done(all) && GetTickCount() - start < 10000) {
      Sleep(5);
      for (const std::string& l : frame()) all.push_back(l);
    }
    return all;
  }
  TLines untilSeen(const std::string& prefix, size_t times = 1) {
    return until([&](const TLines& l) { return count(l, prefix) >= times; });
  }
  static size_t count(const TLines& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.compare(0, prefix.size(), prefix) == 0; });
  }
};

// X and Y of the last line starting with `kind`.
bool lastPosition(const TLines& lines, const char* kind, float& x, float& y) {
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    char k[16];
    unsigned b;
    if (std::sscanf(it->c_str(), "%15s %f %f b%u", k, &x, &y, &b) == 4 && std::string(k) == kind) return true;
  }
  return false;
}

// What the engine's events say about the keys and buttons, checked as a
// game would rely on them: the last event of every key and button says
// released, no repetition comes while nothing is held, and the modifier and
// button flags of every event are those of the keys and buttons held then.
// Answers one line per fault found (none: all is well).
TLines heldInputFaults(const TLines& lines) {
  TLines faults;
  std::map<unsigned, bool> keys;     // key code -> held, from its last event
  bool buttons[3] = {false, false, false};  // left, right, middle
  const unsigned buttonFlag[3] = {1, 4, 2};
  auto modifiers = [&]() {
    auto held = [&](unsigned a, unsigned b) { return keys[a] || keys[b]; };
    return (held(VK_LCONTROL, VK_RCONTROL) ? 8u : 0u) | (held(VK_LSHIFT, VK_RSHIFT) ? 16u : 0u) |
           (held(VK_LMENU, VK_RMENU) ? 32u : 0u);
  };
  auto anyKeyHeld = [&]() {
    for (const auto& k : keys)
      if (k.second) return true;
    return false;
  };
  bool afterPress = false;  // the line before was a press (its characters follow)
  for (const std::string& l : lines) {
    char kind[16] = {0};
    unsigned code = 0, flags = 0;
    int first = 0;
    float x = 0, y = 0;
    std::sscanf(l.c_str(), "%15s", kind);
    const std::string k = kind;
    bool press = false;
    if (k == "down" && std::sscanf(l.c_str(), "down %u b%u first%d", &code, &flags, &first) == 3) {
      if (first && !keys[code]) faults.push_back("repetition of a released key: " + l);
      keys[code] = true;
      press = !first;
      if ((flags & 0x38) != modifiers()) faults.push_back("modifiers not those held: " + l);
    } else if (k == "up" && std::sscanf(l.c_str(), "up %u b%u", &code, &flags) == 2) {
      keys[code] = false;
      if ((flags & 0x38) != modifiers()) faults.push_back("modifiers not those held: " + l);
    } else if (k == "char" && std::sscanf(l.c_str(), "char %u b%u", &code, &flags) == 2) {
      if (!afterPress && !anyKeyHeld()) faults.push_back("repetition while no key is held: " + l);
      press = afterPress;
    } else if ((k == "mdown" || k == "mup") && std::sscanf(l.c_str() + k.size(), " %f %f b%u", &x, &y, &flags) == 3) {
      for (int b = 0; b < 3; ++b)
        if (flags & buttonFlag[b]) buttons[b] = k == "mdown";
      if ((flags & 0x38) != modifiers()) faults.push_back("modifiers not those held: " + l);
    } else if ((k == "move" || k == "wheel") && std::sscanf(l.c_str() + k.size(), " %f %f b%u", &x, &y, &flags) == 3) {
      unsigned held = modifiers();
      for (int b = 0; b < 3; ++b)
        if (buttons[b]) held |= buttonFlag[b];
      if ((flags & 0x3F) != held) faults.push_back("buttons or modifiers not those held: " + l);
    }
    afterPress = press;
  }
  for (const auto& key : keys)
    if (key.second) faults.push_back("key " + std::to_string(key.first) + " left held");
  for (int b = 0; b < 3; ++b)
    if (buttons[b]) faults.push_back("button " + std::to_string(b) + " left held");
  return faults;
}

// A rig with both devices, the mouse in normal mode (its events carry the
// held buttons), in front with its first mouse samples taken as references.
struct CBothRig : CRealRig {
  CDIMouse* Mouse;
  CDIKeyboard* Keyboard;
  TLines Seen;  // every line of every frame
  CBothRig() : Mouse(static_cast<CDIMouse*>(DI->getMouse())), Keyboard(static_cast<CDIKeyboard*>(DI->getKeyboard())) {
    Mouse->setMessageMode(IMouseDevice::NormalMode);
    Mouse->setFactors(0.01f, 0.01f);
    Mouse->setPosition(50, 50);
    ready = bringToFront(Wnd.Handle);
    sendMouse(1, 1);
    until([&](const TLines&) { return !Mouse->_FirstX && !Mouse->_FirstY; });
    frame();
  }
  bool ready = false;
  // Frames until `prefix` was seen `times` times since this call; the lines
  // are kept in Seen.
  void see(const std::string& prefix, size_t times = 1) {
    for (const std::string& l : untilSeen(prefix, times)) Seen.push_back(l);
  }
  // Frames until each of `prefixes` was seen since this call.
  void seeAll(const TLines& prefixes) {
    for (const std::string& l : until([&](const TLines& lines) {
           for (const std::string& p : prefixes)
             if (count(lines, p) == 0) return false;
           return true;
         }))
      Seen.push_back(l);
  }
  // Frames until the clock passed `ms` after `since` (so that a stuck key
  // would have repeated), then a tap of M, seen: every key item sent before
  // it has been read by then, and the repetitions due before it are queued
  // before it.
  void endWithMarker(DWORD since, DWORD ms = RepeatDelay + 3 * RepeatPeriod) {
    for (const std::string& l : until([&](const TLines&) { return GetTickCount() - since > ms; })) Seen.push_back(l);
    sendKey('M', false);
    sendKey('M', true);
    see("up 77");
    // And a small move, seen: every mouse item sent before it has been read.
    // After a new acquisition the first X sample is a reference again.
    sendMouse(1, 0);
    until([&](const TLines&) { return !Mouse->_FirstX; });
    sendMouse(1, 0);
    see("move");
  }
};

TEST(RealInput, ATapBetweenMouseMovesOfOneFrameIsReleased) {
  CNoMouseAcceleration noAcceleration;
  CBothRig rig;
  ASSERT_TRUE(rig.ready);
  // A key's down and up sent back to back share a time stamp; the moves
  // around them fill the frame.
  const unsigned taps = 30;
  for (unsigned attempt = 0; attempt < taps; ++attempt) {
    for (int i = 0; i < 12; ++i) sendMouse(i % 2 ? 1 : -1, 1);
    sendKey('A', false);
    sendKey('A', true);
    for (int i = 0; i < 12; ++i) sendMouse(i % 2 ? 1 : -1, -1);
    // The frame once the tap was read.
    for (const std::string& l : rig.untilSeen("up 65")) rig.Seen.push_back(l);
  }
  rig.endWithMarker(GetTickCount());
  EXPECT_EQ(TLines(), heldInputFaults(rig.Seen));
  EXPECT_EQ(taps, CRealRig::count(rig.Seen, "up 65"));
}

TEST(RealInput, AHeldKeyReleasedAfterMoreTapsThanTheBufferHoldsIsReleased) {
  CBothRig rig;
  ASSERT_TRUE(rig.ready);
  sendKey('B', false);
  rig.see("down 66");
  // 40 items and the release in one frame: more than the 16 the buffer holds.
  for (int i = 0; i < 20; ++i) {
    sendKey('A', false);
    sendKey('A', true);
  }
  sendKey('B', true);
  const DWORD sent = GetTickCount();
  Sleep(20);
  for (const std::string& l : rig.frame()) rig.Seen.push_back(l);
  rig.endWithMarker(sent);
  EXPECT_EQ(TLines(), heldInputFaults(rig.Seen));
}

TEST(RealInput, ShiftReleasedAfterMoreTapsThanTheBufferHoldsIsReleased) {
  CBothRig rig;
  ASSERT_TRUE(rig.ready);
  sendKey(VK_LSHIFT, false);
  rig.see("down 160");
  for (int i = 0; i < 20; ++i) {
    sendKey('A', false);
    sendKey('A', true);
  }
  sendKey(VK_LSHIFT, true);
  const DWORD sent = GetTickCount();
  Sleep(20);
  for (const std::string& l : rig.frame()) rig.Seen.push_back(l);
  // A key of a later frame carries no Shift.
  sendKey('K', false);
  sendKey('K', true);
  rig.see("up 75");
  rig.endWithMarker(sent);
  EXPECT_EQ(TLines(), heldInputFaults(rig.Seen));
  EXPECT_EQ(0u, CRealRig::count(rig.Seen, "down 75 b16"));
}

TEST(RealInput, AButtonReleasedAfterMoreMovesThanTheBufferHoldsIsReleased) {
  CNoMouseAcceleration noAcceleration;
  CBothRig rig;
  ASSERT_TRUE(rig.ready);
  sendMouse(0, 0, MOUSEEVENTF_LEFTDOWN);
  rig.see("mdown");
  // 200 axis items and the release in one frame: more than the 64 the buffer holds.
  for (int i = 0; i < 100; ++i) sendMouse(i % 2 ? 1 : -1, i % 2 ? 1 : -1);
  sendMouse(0, 0, MOUSEEVENTF_LEFTUP);
  const DWORD sent = GetTickCount();
  Sleep(20);
  TLines burst = rig.frame();
  for (const std::string& l : burst) rig.Seen.push_back(l);
  rig.endWithMarker(sent, 0);
  EXPECT_EQ(TLines(), heldInputFaults(rig.Seen));
  EXPECT_LT(0u, CRealRig::count(burst, "move")) << "the read that overflowed delivers its moves";
}

TEST(RealInput, AKeyAndAButtonReleasedInAnotherWindowAreReleased) {
  CTestWindow other(200, 150);
  CBothRig rig;
  ASSERT_TRUE(rig.ready);
  sendKey('F', false);
  sendMouse(0, 0, MOUSEEVENTF_LEFTDOWN);
  rig.seeAll({"down 70", "mdown"});
  // The focus moves away; both are let go there; the focus comes back.
  ASSERT_TRUE(bringToFront(other.Handle));
  for (int i = 0; i < 3; ++i) rig.frame();
  sendKey('F', true);
  sendMouse(0, 0, MOUSEEVENTF_LEFTUP);
  Sleep(20);
  for (int i = 0; i < 3; ++i)
    for (const std::string& l : rig.frame()) rig.Seen.push_back(l);
  const DWORD away = GetTickCount();
  ASSERT_TRUE(bringToFront(rig.Wnd.Handle));
  rig.endWithMarker(away);
  EXPECT_EQ(TLines(), heldInputFaults(rig.Seen));
}

TEST(RealInput, RawModeStartsFromTheReferencesNotTheOrigin) {
  CNoMouseAcceleration noAcceleration;
  CRealRig rig;
  // In front first: the mouse is acquired at its creation, so no later
  // acquisition takes its first samples as references again.
  ASSERT_TRUE(bringToFront(rig.Wnd.Handle));
  // Wine's absolute axes read the cursor's screen position: away from the
  // origin, a first sample taken as motion is plain to see.
  ASSERT_TRUE(SetCursorPos(640, 512));
  CDIMouse& mouse = *static_cast<CDIMouse*>(rig.DI->getMouse());
  mouse.setMessageMode(IMouseDevice::RawMode);
  // The first samples are the references.
  sendMouse(1, 1);
  rig.until([&](const TLines&) { return !mouse._FirstX && !mouse._FirstY; });
  // Every raw event is a sum of the small moves sent, never an absolute position.
  TLines raw;
  for (int i = 0; i < 4; ++i) {
    sendMouse(2, -1);
    for (const std::string& l : rig.untilSeen("raw")) raw.push_back(l);
  }
  ASSERT_FALSE(raw.empty());
  for (const std::string& l : raw) {
    int x = 0, y = 0;
    ASSERT_EQ(2, std::sscanf(l.c_str(), "raw %d %d", &x, &y)) << l;
    EXPECT_LE(std::abs(x), 8) << l;
    EXPECT_LE(std::abs(y), 4) << l;
  }
}

TEST(RealInput, MouseMovesDriveAClampedNormalisedCursor) {
  CNoMouseAcceleration noAcceleration;
  CRealRig rig;
  CDIMouse& mouse = *static_cast<CDIMouse*>(rig.DI->getMouse());
  ASSERT_TRUE(bringToFront(rig.Wnd.Handle));
  mouse.setMessageMode(IMouseDevice::NormalMode);
  mouse.setFrame(CPixelRect(0, 0, 100, 100));
  mouse.setFactors(0.01f, 0.01f);
  mouse.setAxisMode(IMouseDevice::XAxis, IMouseDevice::ClampedAxis);
  mouse.setAxisMode(IMouseDevice::YAxis, IMouseDevice::ClampedAxis);
  mouse.setPosition(50, 50);
  rig.frame();

  // The first samples only set the references; then a move shows where the
  // cursor is.
  sendMouse(1, 1);
  rig.until([&](const TLines&) { return !mouse._FirstX && !mouse._FirstY; });
  ASSERT_FALSE(mouse._FirstX || mouse._FirstY) << "no DirectInput mouse data; foreground "
                                               << (GetForegroundWindow() == rig.Wnd.Handle);
  sendMouse(1, 1);
  float x0 = 0, y0 = 0;
  ASSERT_TRUE(lastPosition(rig.untilSeen("move"), "move", x0, y0));
  EXPECT_NEAR(0.51f, x0, 0.0201f);  // one or two counts from the middle
  EXPECT_NEAR(0.49f, y0, 0.0201f);

  // Right by 5, then towards the user by 3 (down: Y falls).
  sendMouse(5, 0);
  float x = 0, y = 0;
  ASSERT_TRUE(lastPosition(rig.untilSeen("move"), "move", x, y));
  EXPECT_NEAR(x0 + 0.05f, x, 1e-4f);
  EXPECT_NEAR(y0, y, 1e-4f);
  sendMouse(0, 3);
  ASSERT_TRUE(lastPosition(rig.untilSeen("move"), "move", x, y));
  EXPECT_NEAR(y0 - 0.03f, y, 1e-4f);

  // Pushed past the right and bottom edges, the cursor stops at the last
  // pixel of the frame: 99 x 0.01 and 0.
  float maxX = 0, minY = 1;
  for (int i = 0; i < 20; ++i) {
    sendMouse(6, 6);
    ASSERT_TRUE(lastPosition(rig.untilSeen("move"), "move", x, y));
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
  }
  EXPECT_FLOAT_EQ(0.99f, x);
  EXPECT_FLOAT_EQ(0.99f, maxX);
  EXPECT_FLOAT_EQ(0.f, y);
  EXPECT_FLOAT_EQ(0.f, minY);

  // Raw mode: the sums of the counts from here on.
  mouse.setMessageMode(IMouseDevice::RawMode);
  sendMouse(-4, 0);
  TLines raw = rig.untilSeen("raw");
  sendMouse(-4, 2);
  for (const std::string& l : rig.untilSeen("raw")) raw.push_back(l);
  EXPECT_EQ(TLines({"raw -4 0", "raw -8 -2"}), raw);
}

TEST(RealInput, MouseButtonsWheelAndDoubleClicks) {
  CRealRig rig;
  CDIMouse& mouse = *static_cast<CDIMouse*>(rig.DI->getMouse());
  ASSERT_TRUE(bringToFront(rig.Wnd.Handle));
  mouse.setMessageMode(IMouseDevice::NormalMode);
  mouse.setFactors(0.01f, 0.01f);
  mouse.setPosition(25, 75);
  const uint32_t delay = GetDoubleClickTime();
  mouse.setDoubleClickDelay(delay);
  rig.frame();

  sendMouse(0, 0, MOUSEEVENTF_RIGHTDOWN);
  sendMouse(0, 0, MOUSEEVENTF_RIGHTUP);
  sendMouse(0, 0, MOUSEEVENTF_WHEEL, 120);
  sendMouse(0, 0, MOUSEEVENTF_WHEEL, static_cast<DWORD>(-120));
  EXPECT_EQ(TLines({"mdown 0.250 0.750 b4", "mup 0.250 0.750 b4", "wheel 0.250 0.750 b0 fwd1",
                    "wheel 0.250 0.750 b0 fwd0"}),
            rig.until([](const TLines& l) { return l.size() >= 4; }));

  // Two clicks sent at once fall within the system's double-click time (a
  // stalled machine may part them: then the pair is tried again).
  bool paired = false;
  for (int attempt = 0; attempt < 5 && !paired; ++attempt) {
    const DWORD start = GetTickCount();
    for (int i = 0; i < 2; ++i) {
      sendMouse(0, 0, MOUSEEVENTF_LEFTDOWN);
      sendMouse(0, 0, MOUSEEVENTF_LEFTUP);
    }
    const bool quick = GetTickCount() - start < delay;
    TLines l = rig.until([](const TLines& l) { return CRealRig::count(l, "mup") >= 2; });
    for (const std::string& e : rig.frame()) l.push_back(e);
    if (!quick) continue;
    EXPECT_EQ(TLines({"mdown 0.250 0.750 b1", "mup 0.250 0.750 b1", "mdown 0.250 0.750 b1", "mup 0.250 0.750 b1",
                      "dbl 0.250 0.750 b1"}),
              l);
    paired = true;
  }
  EXPECT_TRUE(paired);

  // Clicks further apart than that time are two single clicks.
  sendMouse(0, 0, MOUSEEVENTF_LEFTDOWN);
  sendMouse(0, 0, MOUSEEVENTF_LEFTUP);
  TLines apart = rig.untilSeen("mup");
  Sleep(delay + 100);
  sendMouse(0, 0, MOUSEEVENTF_LEFTDOWN);
  sendMouse(0, 0, MOUSEEVENTF_LEFTUP);
  for (const std::string& e : rig.untilSeen("mup")) apart.push_back(e);
  for (const std::string& e : rig.frame()) apart.push_back(e);
  EXPECT_EQ(4u, apart.size());
  EXPECT_EQ(0u, CRealRig::count(apart, "dbl"));
}

TEST(RealInput, KeysArriveWithModifiersAndCharacters) {
  CRealRig rig;
  CDIKeyboard& kb = *static_cast<CDIKeyboard*>(rig.DI->getKeyboard());
  ASSERT_TRUE(bringToFront(rig.Wnd.Handle));
  rig.frame();
  (void)kb;
  const struct {
    WORD Vk;
    bool Up;
    TLines Events;
  } steps[] = {
      {VK_LSHIFT, false, {"down 160 b16 first0"}},
      {'B', false, {"down 66 b16 first0", "char 66 b16"}},
      {'B', true, {"up 66 b16"}},
      {VK_LSHIFT, true, {"up 160 b0"}},
      {VK_LCONTROL, false, {"down 162 b8 first0"}},
      {'C', false, {"down 67 b8 first0", "char 3 b8"}},
      {'C', true, {"up 67 b8"}},
      {VK_LCONTROL, true, {"up 162 b0"}},
      {'7', false, {"down 55 b0 first0", "char 55 b0"}},
      {'7', true, {"up 55 b0"}},
  };
  for (const auto& s : steps) {
    sendKey(s.Vk, s.Up);
    const size_t n = s.Events.size();
    EXPECT_EQ(s.Events, rig.until([n](const TLines& l) { return l.size() >= n; })) << s.Vk << (s.Up ? " up" : " down");
  }
}

TEST(RealInput, AHeldKeyRepeatsAtTheRateOfTheRegistry) {
  CRealRig rig;
  CDIKeyboard& kb = *static_cast<CDIKeyboard*>(rig.DI->getKeyboard());
  EXPECT_EQ(RepeatDelay, kb.getKeyRepeatDelay());
  EXPECT_EQ(RepeatPeriod, kb.getKeyRepeatPeriod());
  ASSERT_TRUE(bringToFront(rig.Wnd.Handle));
  rig.frame();

  // Held until three repetitions were seen, then released.  The time stamps
  // DirectInput gives are those of the sending, which lies between the
  // bounds taken around each SendInput.
  const DWORD downBefore = GetTickCount();
  sendKey('A', false);
  const DWORD downAfter = GetTickCount();
  TLines held = rig.untilSeen("char 97", 1 + 3);
  const DWORD upBefore = GetTickCount();
  sendKey('A', true);
  const DWORD upAfter = GetTickCount();
  for (const std::string& l : rig.untilSeen("up 65")) held.push_back(l);
  for (const std::string& l : rig.frame()) held.push_back(l);

  ASSERT_GE(held.size(), 5u);
  EXPECT_EQ("down 65 b0 first0", held.front());
  EXPECT_EQ("up 65 b0", held.back());
  const size_t repeats = CRealRig::count(held, "char 97") - 1;
  EXPECT_EQ(held.size(), repeats + 3);  // only the press, its characters and the release
  // Repetitions fall at delay + k x period after the press, k = 0, 1, ...
  auto due = [](int64_t held) -> int64_t {
    return held <= RepeatDelay ? 0 : (held - RepeatDelay + RepeatPeriod - 1) / RepeatPeriod;
  };
  const int64_t fewest = due(static_cast<int64_t>(upBefore) - downAfter);
  const int64_t most = due(static_cast<int64_t>(upAfter) - downBefore);
  EXPECT_GE(static_cast<int64_t>(repeats), fewest);
  EXPECT_LE(static_cast<int64_t>(repeats), most);
  EXPECT_GE(repeats, 3u);
}

}  // namespace
}  // namespace QXMISC
