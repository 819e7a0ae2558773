// What the OpenAL driver makes heard: each test plays a short scene through
// qxdriver_openal_r.dll, loaded by the test host as the engine loads it, and
// then measures openal-soft's real-time capture of the mix (frequency, level,
// which channel, when it sounds).  Buffers come from WAV files made by sox.
#include <gtest/gtest.h>

#include <vector>

#include "sound/openal/test_support_al.h"

using namespace QXSOUND;
using namespace QXSOUNDTEST;

namespace {

// Margin around each scene change: the mixer works in blocks of about 20 ms,
// and a loaded machine delays a command by a few more.
const double Margin = 0.08;

const double FirstSound = 0.10;

class PlaybackAL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Host.Loaded) << Host.Lib.error();
    ASSERT_NE(Host.Driver, nullptr);
    Listener = Host.Driver->createListener();
  }

  IBuffer* load(const char* name) {
    IBuffer* b = Host.Driver->createBuffer();
    Buffers.push_back(b);
    EXPECT_TRUE(Host.Driver->loadWaveFile(b, fixture(name).c_str())) << name;
    return b;
  }

  ISource* source(IBuffer* b) {
    ISource* s = Host.Driver->createSource();
    Sources.push_back(s);
    s->setBuffer(b);
    return s;
  }

  // Ends the scene (objects, then the driver, which closes the capture) and
  // reads what was heard.
  void finish() {
    for (ISource* s : Sources) delete s;
    for (IBuffer* b : Buffers) delete b;
    delete Listener;
    Sources.clear();
    Buffers.clear();
    Listener = nullptr;
    Host.close();
    ASSERT_TRUE(Heard.load(capturePath())) << capturePath();
    ASSERT_EQ(Heard.Channels, 2u);
    // Every scene starts its first sound at FirstSound.
    ASSERT_TRUE(Heard.alignFirstSound(FirstSound)) << "nothing heard";
  }

  void TearDown() override {
    if (Host.Driver) finish();
  }

  CHostedDriver Host;
  IListener* Listener = nullptr;
  std::vector<IBuffer*> Buffers;
  std::vector<ISource*> Sources;
  CCapture Heard;
};

TEST_F(PlaybackAL, FrequencyGainAndPitch) {
  ISource* s = source(load("tone440_m16.wav"));  // 1 s, 440 Hz
  struct Phase {
    float Gain, Pitch;
    double Start, End;
  } phases[] = {{1.0f, 1.0f, 0.10, 0.60}, {0.25f, 1.0f, 0.70, 1.20}, {1.0f, 0.5f, 1.30, 1.80}};
  for (const Phase& p : phases) {
    Host.until(p.Start);
    s->setGain(p.Gain);
    s->setPitch(p.Pitch);
    s->play();
    Host.until(p.End);
    s->stop();
  }
  finish();
  double full = Heard.rmsBoth(0.10 + Margin, 0.60 - Margin);
  EXPECT_GT(full, 0.05);
  EXPECT_NEAR(Heard.frequency(0, 0.10 + Margin, 0.60 - Margin), 440, 10);
  EXPECT_NEAR(Heard.rmsBoth(0.70 + Margin, 1.20 - Margin) / full, 0.25, 0.03);
  EXPECT_NEAR(Heard.frequency(1, 0.70 + Margin, 1.20 - Margin), 440, 10);
  EXPECT_NEAR(Heard.frequency(0, 1.30 + Margin, 1.80 - Margin), 220, 6);
  EXPECT_NEAR(Heard.rmsBoth(1.30 + Margin, 1.80 - Margin) / full, 1.0, 0.1);
  // Silence between the phases: stop is heard at once.
  EXPECT_LT(Heard.rmsBoth(0.60 + Margin, 0.70 - 0.01), full * 0.02);
}

TEST_F(PlaybackAL, LoopingStopPauseAndResume) {
  IBuffer* shortTone = load("tone200_m16.wav");  // 0.3 s
  IBuffer* longTone = load("tone440_m16.wav");   // 1 s
  ISource* looping = source(shortTone);
  ISource* once = source(shortTone);
  ISource* paused = source(longTone);
  looping->setLooping(true);
  EXPECT_TRUE(looping->getLooping());
  EXPECT_FALSE(once->getLooping());
  EXPECT_FALSE(once->isStopped());  // never played: neither playing nor stopped
  EXPECT_FALSE(once->isPlaying());

  Host.until(0.10);
  looping->play();
  Host.until(1.00);  // more than three lengths of the buffer
  EXPECT_TRUE(looping->isPlaying());
  looping->stop();
  EXPECT_TRUE(looping->isStopped());

  Host.until(1.40);
  once->play();
  Host.until(2.00);
  EXPECT_TRUE(once->isStopped());

  Host.until(2.10);
  paused->play();
  Host.until(2.40);
  paused->pause();
  EXPECT_FALSE(paused->isPlaying());
  EXPECT_FALSE(paused->isStopped());
  Host.until(2.90);
  paused->play();  // resumes where it was paused
  Host.until(4.20);
  EXPECT_TRUE(paused->isStopped());
  finish();

  double level = Heard.rmsBoth(0.10 + Margin, 0.40);
  EXPECT_GT(level, 0.05);
  EXPECT_NEAR(Heard.rmsBoth(0.70, 1.00 - Margin) / level, 1.0, 0.1) << "the loop goes on";
  EXPECT_NEAR(Heard.frequency(0, 0.70, 1.00 - Margin), 200, 6);
  EXPECT_LT(Heard.rmsBoth(1.00 + Margin, 1.40 - 0.01), level * 0.02) << "stopped";
  EXPECT_NEAR(Heard.soundingTime(1.35, 2.05, level / 2), 0.30, 0.04) << "played once";
  EXPECT_LT(Heard.rmsBoth(2.40 + Margin, 2.90 - 0.01), level * 0.02) << "paused";
  // 0.3 s before the pause and the remaining 0.7 s after it.
  EXPECT_NEAR(Heard.soundingTime(2.05, 4.20, level / 2), 1.00, 0.05);
  EXPECT_NEAR(Heard.soundingTime(2.90, 4.20, level / 2), 0.70, 0.05);
}

// A looping source moved around the listener, then away from it, with OpenAL's
// inverse distance clamped model (reference distance 1, rolloff 1: gain = 1/d
// for d between the reference and the maximum distance).
TEST_F(PlaybackAL, PositionOrientationAndDistance) {
  ISource* s = source(load("tone440_m16.wav"));
  s->setLooping(true);
  s->setMinMaxDistances(1.0f, 1000.0f);
  Listener->setOrientation(CVector3f(0, 1, 0), CVector3f(0, 0, 1));  // engine forward, up

  struct Phase {
    CVector3f Pos;
    CVector3f Front;   // listener orientation
    float MaxDist;
  } phases[] = {
      {CVector3f(0, 1, 0), CVector3f(0, 1, 0), 1000},   // 0: in front, reference level
      {CVector3f(1, 0, 0), CVector3f(0, 1, 0), 1000},   // 1: on the engine's right
      {CVector3f(-1, 0, 0), CVector3f(0, 1, 0), 1000},  // 2: on the left
      {CVector3f(1, 0, 0), CVector3f(0, -1, 0), 1000},  // 3: right, listener turned round
      {CVector3f(0, 2, 0), CVector3f(0, 1, 0), 1000},   // 4: twice as far
      {CVector3f(0, 4, 0), CVector3f(0, 1, 0), 1000},   // 5: four times
      {CVector3f(0, 0.5f, 0), CVector3f(0, 1, 0), 1000}, // 6: inside the reference distance
      {CVector3f(0, 4, 0), CVector3f(0, 1, 0), 2},      // 7: clamped at the maximum distance
  };
  const double Step = 0.35, First = FirstSound;
  Host.until(First);
  s->play();
  for (size_t i = 0; i < sizeof(phases) / sizeof(phases[0]); ++i) {
    Host.until(First + i * Step);
    Listener->setOrientation(phases[i].Front, CVector3f(0, 0, 1));
    s->setMinMaxDistances(1.0f, phases[i].MaxDist);
    s->setPos(phases[i].Pos);
  }
  Host.until(First + 8 * Step);
  finish();

  auto level = [&](int i, int channel) {
    double t0 = First + i * Step + Margin, t1 = First + (i + 1) * Step - Margin / 2;
    return channel < 0 ? Heard.rmsBoth(t0, t1) : Heard.rms(channel, t0, t1);
  };
  double ref = level(0, -1);
  ASSERT_GT(ref, 0.05);
  EXPECT_NEAR(level(0, 0) / level(0, 1), 1.0, 0.05) << "in front: centred";
  EXPECT_GT(level(1, 1), 3 * level(1, 0)) << "right of the engine: right channel";
  EXPECT_GT(level(2, 0), 3 * level(2, 1)) << "left of the engine: left channel";
  EXPECT_GT(level(3, 0), 3 * level(3, 1)) << "listener turned round: the right is now left";
  struct Expect {
    int Phase;
    double Ratio;
  } gains[] = {{4, 0.5}, {5, 0.25}, {6, 1.0}, {7, 0.5}};
  for (const Expect& e : gains) EXPECT_NEAR(level(e.Phase, -1) / ref, e.Ratio, e.Ratio * 0.1) << e.Phase;
}

}  // namespace
