// CSoundDriverDSound against a stand-in device: every failing step of init
// (the timer resolution given back on each), the 2D primary fallback, the
// source count, the profile report, the singleton and release rules, the
// deferred 3D rule, failing 3D calls, and the timer's own ticks, also while
// the driver is deleted.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <sstream>

#include "misc/log.h"
#include "sound/dsound/buffer_dsound.h"
#include "sound/dsound/dsound_stats.h"
#include "sound/dsound/listener_dsound.h"
#include "sound/dsound/sound_driver_dsound.h"
#include "sound/dsound/source_dsound.h"
#include "sound/dsound/test_dsound_fake.h"
#include "sound/dsound/test_log_capture.h"

using namespace QXSOUND;
using namespace QXSOUNDTEST;

namespace {

// 2 s of silence as a WAV file.
std::string silenceFile(const char* name) {
  // Falls back to the current directory when TEMP is unset. The caller's name is used as it is, so
  // two tests sharing a name would overwrite each other's file.
  std::string path = std::string(std::getenv("TEMP") ? std::getenv("TEMP") : ".") + "\\" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  // The sizes must agree with each other: 2 s x 22050 frames x 2 bytes = 88200 data bytes, and
  // 22050 x 2 = 44100 bytes per second. The RIFF size leaves out its own 8-byte header: 4 for
  // WAVE, 24 for the fmt chunk and 8 for the data header make 36.
  uint32_t data = 88200, riff = 36 + data, fmt = 16, rate = 22050, avg = 44100;
  uint16_t pcm = 1, ch = 1, align = 2, bits = 16;
  // The fields are written one by one in file order, straight from memory. This relies on a
  // little-endian machine, as WAV stores its numbers that way.
  std::fwrite("RIFF", 1, 4, f); std::fwrite(&riff, 4, 1, f); std::fwrite("WAVEfmt ", 1, 8, f);
  std::fwrite(&fmt, 4, 1, f); std::fwrite(&pcm, 2, 1, f); std::fwrite(&ch, 2, 1, f);
  std::fwrite(&rate, 4, 1, f); std::fwrite(&avg, 4, 1, f); std::fwrite(&align, 2, 1, f);
  std::fwrite(&bits, 2, 1, f); std::fwrite("data", 1, 4, f); std::fwrite(&data, 4, 1, f);
  std::vector<char> zeros(data, 0);
  std::fwrite(zeros.data(), 1, data, f);
  std::fclose(f);
  return path;
}

class DriverInit : public ::testing::Test {
 protected:
  void SetUp() override { installFakeDevice(&Device); }
  void TearDown() override { resetDSoundPlatform(); }
  // The message init throws, or "" when it succeeds.
  std::string initMessage() {
    // The driver lives only for this call. When the message reaches the caller its destructor has
    // run, which is why the loop below can compare the timer periods and construct the next driver
    // without meeting a registered one.
    CSoundDriverDSound d;
    try {
      d.init(nullptr);
      return "";
    } catch (const ESoundDriver& e) {
      // The text is copied into the returned string before the exception object goes away.
      return e.what();
    }
  }
  // The platform holds a pointer to this member, so tests may change its flags and caps after
  // installation and the driver sees the change at its next call.
  CFakeDevice Device;
};

TEST_F(DriverInit, EachFailingStepThrowsItsMessage) {
  struct {
    const char* Name;
    // Breaks exactly one thing per row. Most rows change the device passed in; enumeration and the
    // timer belong to the platform, so those rows ignore the argument.
    std::function<void(CFakeDevice&)> Break;
    const char* Message;
  } cases[] = {
      {"healthy device", [](CFakeDevice&) {}, ""},
      {"enumeration refused", [](CFakeDevice&) { fakePlatform().FailEnumerate = true; },
       "Failed to enumerate the DirectSound devices"},
      {"caps refused", [](CFakeDevice& d) { d.FailCaps = true; }, "Failed to query the sound device caps"},
      {"no device object", [](CFakeDevice& d) { d.FailCreate = true; }, "Failed to create the DirectSound object"},
      {"cooperative level", [](CFakeDevice& d) { d.FailCooperative = true; }, "Failed to set the cooperative level"},
      {"no primary buffer", [](CFakeDevice& d) { d.FailPrimary = true; }, "Failed to create the primary buffer"},
      {"rate range above 22050", [](CFakeDevice& d) { d.Caps.dwMinSecondarySampleRate = 22051; },
       "Unsupported sample rate range"},
      {"rate range below 22050", [](CFakeDevice& d) { d.Caps.dwMaxSecondarySampleRate = 22049; },
       "Unsupported sample rate range"},
      {"8 kHz to 48 kHz", [](CFakeDevice& d) {
         // 22050 lies inside 8000 to 48000, so init succeeds: the range has to contain the stream
         // rate, not equal it. The two rows above miss it by 1 Hz on either side.
         d.Caps.dwMinSecondarySampleRate = 8000;
         d.Caps.dwMaxSecondarySampleRate = 48000;
       }, ""},
      {"no 16-bit primary", [](CFakeDevice& d) { d.Caps.dwFlags &= ~DWORD(DSCAPS_PRIMARY16BIT); },
       "Unsupported sample size [16bits]"},
      {"format refused", [](CFakeDevice& d) { d.FailSetFormat = true; },
       "Failed to create set the format of the primary buffer"},
      {"timer refused", [](CFakeDevice&) { fakeTimerFails() = true; }, "Failed to create the timer"},
  };
  for (const auto& c : cases) {
    // Rows must not inherit a fault. Assigning a new device clears the device flags; the platform
    // flags depend on the installation that follows, since the 8 kHz to 48 kHz row expects success
    // after an earlier row set FailEnumerate.
    Device = CFakeDevice();
    installFakeDevice(&Device);
    c.Break(Device);
    EXPECT_EQ(initMessage(), c.Message) << c.Name;
    // Compares the two counts instead of expecting a fixed number, so a row that fails before any
    // resolution was requested passes with 0 and 0, and one that fails later must have ended what
    // it began.
    EXPECT_EQ(fakePlatform().EndPeriods, fakePlatform().BeginPeriods) << c.Name << ": timer resolution given back";
  }
}

TEST_F(DriverInit, PrimaryBufferIsSoftware3DAtTheStreamFormat) {
  CSoundDriverDSound d;
  d.init(nullptr);
  // Stops the test here if there is no primary buffer, because the next lines dereference it.
  ASSERT_TRUE(Device.Primary);
  EXPECT_TRUE(Device.Primary->Flags & DSBCAPS_CTRL3D);
  EXPECT_TRUE(Device.Primary->Flags & DSBCAPS_LOCSOFTWARE);
  EXPECT_EQ(Device.Primary->Format.nSamplesPerSec, 22050u);
  EXPECT_EQ(Device.Primary->Format.wBitsPerSample, 16);
  EXPECT_EQ(Device.Primary->Format.nChannels, 1);
  EXPECT_GE(d.getTimerPeriod(), 10u);
}

TEST_F(DriverInit, Without3DPrimaryFallsBackTo2DAndAListenerOfDefaults) {
  // Must be set before init, which creates the primary buffer. The log capture likewise has to
  // exist first to see the warning.
  Device.Fail3DPrimary = true;
  CLogCapture warnings(QXMISC::WarningLog);
  CSoundDriverDSound d;
  d.init(nullptr);
  ASSERT_TRUE(Device.Primary);
  EXPECT_FALSE(Device.Primary->Flags & DSBCAPS_CTRL3D);
  // Declared after the driver and so destroyed before it, the order the listener interface asks
  // for.
  std::unique_ptr<IListener> l(d.createListener());
  // The second call returns the same object and not a new one, so only the unique_ptr may delete
  // it.
  EXPECT_EQ(d.createListener(), l.get()) << "one listener per driver";
  std::string log = warnings.text();
  EXPECT_NE(log.find("Primary buffer: Failed to create a buffer with 3D capabilities."), std::string::npos);
  EXPECT_NE(log.find("The 3D listener interface is not available."), std::string::npos);
  // With no 3D interface there is nowhere to keep the position: the set is dropped and the getter
  // answers the zero vector, not (1, 2, 3).
  l->setPos(CVector3f(1, 2, 3));
  EXPECT_EQ(l->getPos(), CVector3f());
  CVector3f front, up;
  l->getOrientation(front, up);
  EXPECT_EQ(front, CVector3f(0, 0, 1));
  EXPECT_EQ(up, CVector3f(0, 1, 0));
  // The cast is needed because IListener has no getter for the rolloff factor.
  EXPECT_FLOAT_EQ(static_cast<CListenerDSound*>(l.get())->getRolloffFactor(), 1.0f);
}

TEST_F(DriverInit, MaxSourcesPrefersFreeHardwareBuffers) {
  struct {
    // The order of preference is free 3D buffers, then free 2D buffers, then 32 when both are
    // zero. With 5 and 7 the answer is 5: the 3D count wins although it is smaller.
    DWORD Free3D, Free2D, Expected;
  } cases[] = {{0, 0, 32}, {0, 7, 7}, {5, 7, 5}};
  CSoundDriverDSound d;
  d.init(nullptr);
  for (const auto& c : cases) {
    Device.Caps.dwFreeHw3DStreamingBuffers = c.Free3D;
    Device.Caps.dwFreeHwMixingStreamingBuffers = c.Free2D;
    EXPECT_EQ(d.getMaxSources(), c.Expected);
  }
  // Asked afresh each time: a device that stops answering throws.
  Device.FailCaps = true;
  try {
    d.getMaxSources();
    ADD_FAILURE() << "no exception";
  } catch (const ESoundDriver& e) {
    EXPECT_STREQ(e.what(), "Failed to query the sound device caps");
  }
}

TEST_F(DriverInit, ObjectsOfADriverWithoutPrimaryBufferAreRefused) {
  CSoundDriverDSound d;  // never initialised
  // std::function gives the three lambdas one common type for the list. The delete would run only
  // if a create call wrongly returned an object; the expected exception leaves before it.
  for (auto create : {std::function<void()>([&] { delete d.createBuffer(); }),
                      std::function<void()>([&] { delete d.createSource(); }),
                      std::function<void()>([&] { delete d.createListener(); })}) {
    try {
      create();
      ADD_FAILURE() << "no exception";
    } catch (const ESoundDriver& e) {
      EXPECT_STREQ(e.what(), "Corrupt driver");
    }
  }
  // The master volume can still be read without a primary buffer and reports full gain.
  EXPECT_FLOAT_EQ(d.getMasterVolume(), 1.0f);
}

TEST_F(DriverInit, ProfileWithoutSourcesCountsTicksAndAveragesZero) {
  // The stream statistics are shared by the whole process, so without this reset the refills of
  // earlier tests would appear in the report.
  resetStreamStats();
  CSoundDriverDSound d;
  d.init(nullptr);
  // The ticks are driven by hand. With no source there is nothing to average, and the report must
  // print 0 for each average.
  d.onTimerTick();
  d.onTimerTick();
  std::ostringstream out;
  d.writeProfile(out);
  std::string text = out.str();
  // The tick's own time varies; everything else is fixed.
  size_t at = text.find("update time total --- ");
  ASSERT_NE(at, std::string::npos);
  size_t eol = text.find('\n', at);
  // 22 is the length of the label including its last space. The erase removes only the measured
  // number and keeps the label and the line end, which the expected text also has.
  text.erase(at + 22, eol - at - 22);
  std::string expected = std::string("Stand-in device\n") +
                         "\n"
                         "buffer size: 65536\n"
                         "copy size: 16384\n"
                         "swap size: 32768\n"
                         "\n"
                         "3d hw buffers: 0\n"
                         "2d hw buffers: 0\n"
                         "\n"
                         "update time total --- \n"
                         "update time source --- 0\n"
                         "update --- t: 0 - p: 0 - l: 0 - c: 0 - u: 0\n"
                         "update percentage: --- 0\n"
                         "update num sources --- 0\n"
                         "update byte size --- 0\n"
                         "swap time --- 0\n"
                         "src --- 0\n";
  // Earlier drivers of this process enumerated too: the newest device first.
  EXPECT_EQ(text.substr(0, 16), "Stand-in device\n");
  // Compares from the blank line before the buffer size onwards. The device list above it may hold
  // several entries and is checked only by its first 16 characters, the device name and its line
  // end.
  EXPECT_EQ(text.substr(text.find("\n\nbuffer size")), expected.substr(expected.find("\n\nbuffer size")));
}

TEST_F(DriverInit, ProfileCountsRefillsOfPlayingSources) {
  resetStreamStats();
  CSoundDriverDSound d;
  d.init(nullptr);
  std::unique_ptr<IBuffer> b(d.createBuffer());
  // The file's 88200 bytes exceed the 32768 + 16384 = 49152 bytes copied here, so the source
  // cannot run out of samples during the test.
  ASSERT_TRUE(d.loadWaveFile(b.get(), silenceFile("qx_prof.wav").c_str()));
  std::unique_ptr<ISource> s(d.createSource());
  s->setBuffer(b.get());
  s->play();
  d.onTimerTick();  // one refill of 16384 bytes
  std::ostringstream out;
  d.writeProfile(out);
  std::string text = out.str();
  EXPECT_NE(text.find("update num sources --- 1\n"), std::string::npos) << text;
  // The figure is an average over the two copies: (32768 + 16384) / 2 = 24576.
  EXPECT_NE(text.find("update byte size --- 24576\n"), std::string::npos) << "start 32768 and refill 16384";
  EXPECT_NE(text.find("update percentage: --- 1\n"), std::string::npos);
  EXPECT_NE(text.find("src --- 1\n"), std::string::npos);
}

TEST_F(DriverInit, SecondDriverIsReportedAndTheFirstStaysRegistered) {
  CLogCapture errors(QXMISC::ErrorLog);
  // Neither driver is initialised: registration happens in the constructor, so the error is logged
  // as soon as the second one exists.
  CSoundDriverDSound first;
  {
    CSoundDriverDSound second;
    EXPECT_EQ(ISoundDriver::instance(), &first);
  }
  // The destructor of the second driver has run by now. It must clear the instance only when it is
  // the registered one, or the first driver would be lost here.
  EXPECT_EQ(ISoundDriver::instance(), &first);
  EXPECT_NE(errors.text().find("Sound driver singleton instanciated twice"), std::string::npos);
}

TEST_F(DriverInit, ReleaseStopsRingsAndLeavesSourcesSafeToDelete) {
  // A raw pointer lets the test delete the driver before its listener and source, the reverse of
  // the usual order.
  auto* d = new CSoundDriverDSound;
  d->init(nullptr);
  std::unique_ptr<IListener> l(d->createListener());
  std::unique_ptr<ISource> s(d->createSource());
  CFakeBuffer* ring = Device.rings()[0];
  EXPECT_EQ(d->getSourceCount(), 1u);
  delete d;
  EXPECT_EQ(ISoundDriver::instance(), nullptr);
  EXPECT_FALSE(ring->Playing);
  // Releasing the driver takes the 3D interface away from the listener, which itself stays alive
  // and usable until it is deleted.
  EXPECT_FALSE(static_cast<CListenerDSound*>(l.get())->has3DInterface());
  s->play();  // no ring any more: nothing happens
  s.reset();
  l.reset();
  EXPECT_EQ(CListenerDSound::instance(), nullptr);
}

TEST_F(DriverInit, ListenerSettingsAreDeferredUntilCommitAndSentInDeviceAxes) {
  CSoundDriverDSound d;
  d.init(nullptr);
  std::unique_ptr<IListener> l(d.createListener());
  l->setPos(CVector3f(1, 2, 3));
  // Engine z is up while device y is up, so y and z change places: (1, 2, 3) arrives with y = 3.
  // The getter swaps back and returns the original vector.
  EXPECT_EQ(Device.Listener.S.Pos.y, 3.0f);
  EXPECT_EQ(l->getPos(), CVector3f(1, 2, 3));
  struct {
    // Doppler factors are clamped to 0..10: 25 becomes 10, -1 becomes 0 and 2.5 passes unchanged.
    float Given, Set;
  } doppler[] = {{25, 10}, {-1, 0}, {2.5f, 2.5f}};
  for (const auto& c : doppler) {
    l->setDopplerFactor(c.Given);
    EXPECT_FLOAT_EQ(Device.Listener.S.Doppler, c.Set);
  }
  l->setRolloffFactor(3.0f);
  // The 3 just given is not what is reported: with a 3D interface the factor reads 0, while the
  // listener without one answered 1.
  EXPECT_FLOAT_EQ(static_cast<CListenerDSound*>(l.get())->getRolloffFactor(), 0.0f);
  // Measured as a difference, so commits made during creation do not matter.
  int before = Device.Listener.Commits;
  d.commit3DSettings();
  EXPECT_EQ(Device.Listener.Commits, before + 1);
  l->setGain(0.5f);
  // Volume is in hundredths of a decibel: 2000 x log10(0.5) = -602.06, cut to -602. Converting
  // back gives slightly more than 0.5, hence the tolerance below.
  EXPECT_EQ(Device.Primary->Volume, -602);
  EXPECT_NEAR(l->getGain(), 0.5f, 0.001f);
  l->setGain(0.0f);
  // The logarithm of zero does not exist, so a zero gain maps to -10000, the lowest volume
  // DirectSound accepts.
  EXPECT_EQ(Device.Primary->Volume, -10000);
}

}  // namespace

namespace {

// Compares raw bytes, not values: 0.0 and -0.0 count as different, and so would differing padding.
bool sameState(const CFake3DState& a, const CFake3DState& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every 3D setting of the listener and of a source, given as the engine does.
void setEvery3DValue(IListener& l, ISource& s) {
  // The values differ from the defaults on purpose. A setting equal to the state already in force
  // would leave no trace for the tests to find.
  l.setPos(CVector3f(1, 2, 3));
  l.setVelocity(CVector3f(4, 5, 6));
  l.setOrientation(CVector3f(0, 1, 0), CVector3f(0, 0, 1));
  l.setDopplerFactor(2.0f);
  l.setRolloffFactor(3.0f);
  s.setPos(CVector3f(7, 8, 9));
  s.setVelocity(CVector3f(1, 1, 2));
  s.setDirection(CVector3f(0, 1, 0));
  s.setMinMaxDistances(2, 20);
  s.setCone(1.0f, 2.0f, 0.5f);
  s.setSourceRelativeMode(true);
}

TEST_F(DriverInit, NoThreeDSettingReachesTheDeviceBeforeTheCommit) {
  CSoundDriverDSound d;
  d.init(nullptr);
  std::unique_ptr<IListener> l(d.createListener());
  std::unique_ptr<ISource> s(d.createSource());
  CFake3DBuffer& ring3D = Device.rings()[0]->ThreeD;
  // These are copies, taken after both objects exist, so that settings made during creation belong
  // to the starting state. S holds what was given, Heard what is in force.
  const CFake3DState listenerBefore = Device.Listener.Heard, sourceBefore = ring3D.Heard;
  setEvery3DValue(*l, *s);
  EXPECT_TRUE(sameState(Device.Listener.Heard, listenerBefore)) << "listener setting heard before the commit";
  EXPECT_TRUE(sameState(ring3D.Heard, sourceBefore)) << "source setting heard before the commit";
  // Guards against an empty pass: if the setters did nothing, the two checks above would hold as
  // well.
  EXPECT_FALSE(sameState(Device.Listener.S, listenerBefore)) << "the settings were given";
  // One commit on the driver puts the settings of both the listener and the source's ring in
  // force.
  d.commit3DSettings();
  EXPECT_TRUE(sameState(Device.Listener.Heard, Device.Listener.S));
  EXPECT_TRUE(sameState(ring3D.Heard, ring3D.S));
}

TEST_F(DriverInit, FailingThreeDCallsWarnAndAnswerTheirDefaults) {
  CSoundDriverDSound d;
  d.init(nullptr);
  std::unique_ptr<IListener> l(d.createListener());
  std::unique_ptr<ISource> s(d.createSource());
  // The faults are switched on only after creation, so that both objects have their 3D interfaces
  // and each later call reaches a failing one.
  Device.Listener.Fail = true;
  Device.rings()[0]->ThreeD.Fail = true;
  CLogCapture warnings(QXMISC::WarningLog);
  setEvery3DValue(*l, *s);
  CVector3f front, up;
  l->getOrientation(front, up);
  // Start values that differ from the expected answers: a getter that left its arguments untouched
  // on failure would be caught.
  float mn = 5, mx = 5, in = 1, out = 1, gain = 1;
  s->getMinMaxDistances(mn, mx);
  s->getCone(in, out, gain);
  EXPECT_EQ(l->getPos(), CVector3f());
  EXPECT_EQ(l->getVelocity(), CVector3f());
  EXPECT_EQ(front, CVector3f(0, 0, 1));
  EXPECT_EQ(up, CVector3f(0, 1, 0));
  EXPECT_EQ(s->getPos(), CVector3f());
  EXPECT_EQ(s->getVelocity(), CVector3f());
  EXPECT_EQ(s->getDirection(), CVector3f(0, 0, 1));
  EXPECT_FALSE(s->getSourceRelativeMode());
  EXPECT_EQ(mn, 0.0f);
  EXPECT_EQ(mx, 0.0f);
  // The default cone is a full circle, 360 degrees or about 6.283 radians. The tolerance allows
  // for float rounding.
  EXPECT_NEAR(in, 2 * 3.14159265f, 1e-5);
  EXPECT_NEAR(out, 2 * 3.14159265f, 1e-5);
  EXPECT_EQ(gain, 0.0f);
  std::string log = warnings.text();
  // The coordinates in the SetConeOrientation text are in engine axes: setDirection got (0, 1, 0)
  // and the message repeats that, not the swapped device vector.
  for (const char* w : {"SetPosition failed", "SetVelocity failed", "SetOrientation failed", "SetDopplerFactor failed",
                        "SetRolloffFactor failed", "GetOrientation failed", "GetPosition failed", "GetVelocity failed",
                        "SetConeOrientation failed (x=0.00, y=1.00, z=0.00)", "SetMinDistance or SetMaxDistance failed",
                        "SetConeAngles failed", "SetConeOutsideVolume failed", "SetMode failed", "GetMode failed",
                        "GetMinDistance or GetMaxDistance failed", "GetConeAngles failed",
                        "GetConeOutsideVolume failed", "GetConeOrientation failed"})
    EXPECT_NE(log.find(w), std::string::npos) << w;
}

TEST_F(DriverInit, WithoutThreeDRingsASourcePlaysInTwoD) {
  Device.Fail3DSecondary = true;
  CLogCapture warnings(QXMISC::WarningLog);
  CSoundDriverDSound d;
  d.init(nullptr);
  std::unique_ptr<ISource> s(d.createSource());
  // The refused 3D attempt must leave no ring behind, so exactly one exists, the 2D one.
  ASSERT_EQ(Device.rings().size(), 1u);
  CFakeBuffer* ring = Device.rings()[0];
  EXPECT_FALSE(ring->Flags & DSBCAPS_CTRL3D);
  EXPECT_FALSE(ring->Flags & DSBCAPS_MUTE3DATMAXDISTANCE);
  EXPECT_TRUE(ring->Flags & DSBCAPS_CTRLFREQUENCY);
  // Nobody called play: a ring runs from the moment its source is created.
  EXPECT_TRUE(ring->Playing);
  EXPECT_EQ(d.getSourceCount(), 1u);
  s->setCone(1, 2, 0.5f);
  s->setPos(CVector3f(1, 2, 3));
  EXPECT_EQ(s->getPos(), CVector3f());
  std::string log = warnings.text();
  EXPECT_NE(log.find("Source: Failed to create a buffer with 3D capabilities."), std::string::npos);
  EXPECT_NE(log.find("Requested setCone on a non-3D source"), std::string::npos);
}

TEST_F(DriverInit, ARingThatWillNotPlayIsNoSource) {
  // Since the ring is started during creation, a refused Play makes createSource itself throw.
  Device.FailPlay = true;
  CSoundDriverDSound d;
  d.init(nullptr);
  try {
    delete d.createSource();
    ADD_FAILURE() << "no exception";
  } catch (const ESoundDriver& e) {
    EXPECT_STREQ(e.what(), "Play failed");
  }
  // The failed source must not stay registered, or the driver would keep a pointer to an object
  // that no longer exists.
  EXPECT_EQ(d.getSourceCount(), 0u);
}

TEST_F(DriverInit, TheTimerRefillsOnItsOwnThread) {
  // Has to be set before init, which creates the timer.
  fakePlatform().RealTimer = true;
  CSoundDriverDSound d;
  d.init(nullptr);
  std::unique_ptr<IBuffer> b(d.createBuffer());
  ASSERT_TRUE(d.loadWaveFile(b.get(), silenceFile("qx_timer.wav").c_str()));
  std::unique_ptr<CSourceDSound> s(static_cast<CSourceDSound*>(d.createSource()));
  s->setBuffer(b.get());
  s->play();
  // Taken after play, so the first fill is already included and only a later refill can change it.
  uint32_t written = s->writePos();
  Device.rings()[0]->setCursor(30000);  // room for a refill
  // No tick by hand: the timer's own ticks (some may come late).
  for (int i = 0; i < 500 && s->writePos() == written; ++i) Sleep(10);
  EXPECT_NE(s->writePos(), written);
  EXPECT_GT(fakePlatform().Timer->Ticks, 0);
}

TEST_F(DriverInit, DeletingTheDriverWaitsForTheTickInProgress) {
  fakePlatform().RealTimer = true;
  auto* d = new CSoundDriverDSound;
  d->init(nullptr);
  std::unique_ptr<ISource> s(d->createSource());
  s->play();  // no buffer: the ring drains, and each tick reads its cursor
  CFakeBuffer* ring = Device.rings()[0];
  // The next tick asks the ring for its cursor and takes its time to answer.
  int before = ring->CursorQueries;
  ring->CursorDelayMs = 300;
  // The query is counted before the 300 ms delay ends, so polling every 2 ms finds the tick while
  // it is still inside the ring.
  for (int i = 0; i < 500 && ring->CursorQueries == before; ++i) Sleep(2);
  ASSERT_GT(ring->CursorQueries, before) << "no tick came";
  // The destructor has to block until the running tick returns; otherwise the tick would go on
  // using a deleted driver.
  delete d;  // while that tick runs
  EXPECT_FALSE(fakePlatform().CallbackOutlivedKill) << "the driver went while its tick still ran";
  EXPECT_EQ(fakePlatform().Kills, 1);
  EXPECT_EQ(fakePlatform().EndPeriods, fakePlatform().BeginPeriods);
  // Sampled once the driver is gone. The 250 ms sleep then gives a timer that was still alive time
  // to show itself by another tick.
  int ticks = fakePlatform().Timer->Ticks;
  ring->CursorDelayMs = 0;
  Sleep(250);
  EXPECT_EQ(fakePlatform().Timer->Ticks, ticks) << "no tick after the release";
  // The source outlives its driver, so its destructor must cope with having no driver to
  // unregister from.
  s.reset();
  EXPECT_EQ(ISoundDriver::instance(), nullptr);
}

}  // namespace
