// Real input through Wine's DirectInput: SendInput with scan codes into a
// foreground window, read by the DirectInput mouse and keyboard and turned
// into engine events.  Each step waits for the events it causes (time is
// judged from DirectInput's own time stamps, never from how long a step
// took), so a loaded machine only makes the test slower.  The keyboard's
// repetition rate comes from the registry values this test sets before
// anything in the process reads them.  Needs the desktop: runs alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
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
