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
    ASSERT_EQ(Heard.Rate, Host.Mix.Rate);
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
    Host.at(p.Start, [&] {
      s->setGain(p.Gain);
      s->setPitch(p.Pitch);
      s->play();
    });
    Host.at(p.End, [&] { s->stop(); });
  }
  Host.until(1.90);
  // Each phase, without its edges.
  auto rms = [&](const Phase& p) { return Heard.rmsBoth(Host.from(p.Start), Host.to(p.End)); };
  auto freq = [&](uint32_t channel, const Phase& p) {
    return Heard.frequency(channel, Host.from(p.Start), Host.to(p.End));
  };
  double silence0 = Host.from(0.60), silence1 = Host.to(0.70);
  finish();
  double full = rms(phases[0]);
  EXPECT_GT(full, 0.05);
  EXPECT_NEAR(freq(0, phases[0]), 440, 10);
  EXPECT_NEAR(rms(phases[1]) / full, 0.25, 0.03);
  EXPECT_NEAR(freq(1, phases[1]), 440, 10);
  EXPECT_NEAR(freq(0, phases[2]), 220, 6);
  EXPECT_NEAR(rms(phases[2]) / full, 1.0, 0.1);
  // Silence between the phases: stop is heard at once.
  ASSERT_GT(silence1 - silence0, 0.02);
  EXPECT_LT(Heard.rmsBoth(silence0, silence1), full * 0.02);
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

  Host.at(0.10, [&] { looping->play(); });
  Host.at(1.00, [&] {  // more than three lengths of the buffer
    EXPECT_TRUE(looping->isPlaying());
    looping->stop();
    EXPECT_TRUE(looping->isStopped());
  });
  Host.at(1.40, [&] { once->play(); });
  Host.at(2.00, [&] { EXPECT_TRUE(once->isStopped()); });
  Host.at(2.10, [&] { paused->play(); });
  Host.at(2.40, [&] {
    paused->pause();
    EXPECT_FALSE(paused->isPlaying());
    EXPECT_FALSE(paused->isStopped());
  });
  Host.at(2.90, [&] { paused->play(); });  // resumes where it was paused
  Host.at(4.20, [&] { EXPECT_TRUE(paused->isStopped()); });
  double loop0 = Host.from(0.10), loop1 = Host.to(1.00), stopped0 = Host.from(1.00), stopped1 = Host.to(1.40);
  double once0 = Host.to(1.40), once1 = Host.from(2.00), pause0 = Host.from(2.40), pause1 = Host.to(2.90);
  double long0 = Host.to(2.10), resumed = Host.to(2.90), long1 = Host.from(4.20);
  finish();

  double level = Heard.rmsBoth(loop0, loop0 + 0.25);
  EXPECT_GT(level, 0.05);
  EXPECT_NEAR(Heard.rmsBoth(loop1 - 0.3, loop1) / level, 1.0, 0.1) << "the loop goes on";
  EXPECT_NEAR(Heard.frequency(0, loop1 - 0.3, loop1), 200, 6);
  EXPECT_LT(Heard.rmsBoth(stopped0, stopped1), level * 0.02) << "stopped";
  EXPECT_NEAR(Heard.soundingTime(once0, once1, level / 2), 0.30, 0.04) << "played once";
  EXPECT_LT(Heard.rmsBoth(pause0, pause1), level * 0.02) << "paused";
  // The whole second of the tone, part before the pause and the rest after it
  // (a restart would play the whole second again after the pause).
  double before = Heard.soundingTime(long0, resumed, level / 2);
  EXPECT_NEAR(before, 0.30, 0.06);
  EXPECT_NEAR(Heard.soundingTime(long0, long1, level / 2), 1.00, 0.05);
  EXPECT_NEAR(Heard.soundingTime(resumed, long1, level / 2), 1.00 - before, 0.04);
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
  const int Count = sizeof(phases) / sizeof(phases[0]);
  for (int i = 0; i < Count; ++i) {
    Host.at(First + i * Step, [&] {
      Listener->setOrientation(phases[i].Front, CVector3f(0, 0, 1));
      s->setMinMaxDistances(1.0f, phases[i].MaxDist);
      s->setPos(phases[i].Pos);
      if (i == 0) s->play();
    });
  }
  Host.until(First + Count * Step);
  // Phase i, without its edges.
  std::vector<std::pair<double, double>> spans;
  for (int i = 0; i < Count; ++i) spans.push_back({Host.from(First + i * Step), Host.to(First + (i + 1) * Step)});
  finish();

  auto level = [&](int i, int channel) {
    double t0 = spans[i].first, t1 = spans[i].second;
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
