// What the DirectSound driver really plays, judged from the recording of the
// sink (run through tools/audio_capture_run): tone and level, seamless loops,
// fade-out and silence after stop, pause and resume, buffer switch, pitch,
// distance attenuation and 16 sources at once.
//
// Scenes are timed by what the mixer played (the cursor of a ring that
// plays silence all along), not by the wall clock, and lengths are judged
// against what was played between the commands; the silences the sound
// server inserts when the machine is too busy to feed it are cut out of the
// recording first, and a jump where one was cut (the server lost the samples
// it replaced) is not taken for the driver's click.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "sound/dsound/buffer_dsound.h"
#include "sound/dsound/listener_dsound.h"
#include "sound/dsound/sound_driver_dsound.h"
#include "sound/dsound/source_dsound.h"
#include "sound/dsound/test_audio.h"

using namespace QXSOUND;
using namespace QXSOUNDTEST;

namespace {

// A centred 3D source plays at -3 dB per channel.
const double CentreGain = std::pow(10.0, -3.0 / 20.0);

class CapturedSound : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!Capture.active()) return;
    Driver.reset(static_cast<CSoundDriverDSound*>(createSoundDriverDSound()));
    ASSERT_TRUE(Driver);
    Listener.reset(Driver->createListener());
    Listener->setPos(CVector3f(0, 0, 0));
    Listener->setOrientation(CVector3f(0, 1, 0), CVector3f(0, 0, 1));
    Listener->setRolloffFactor(1.0f);
    Driver->commit3DSettings();
    ClockSource.reset(static_cast<CSourceDSound*>(Driver->createSource()));
    Clock.reset(new CRingClock<IDirectSoundBuffer>(ClockSource->ring()));
  }
  static void TearDownTestSuite() {
    Clock.reset();
    ClockSource.reset();
    Listener.reset();
    Driver.reset();
  }
  // Lets the mixer play `ms` milliseconds.
  static void playFor(double ms) { Clock->waitPlayed(ms); }
  // Milliseconds the mixer has played so far.
  static double mixMs() { return Clock->ms(); }
  // When a command was given, in seconds of mix time: before and after the
  // call (which may wait for the timer's tick).
  struct CMoment {
    double Before, After;
  };
  static CMoment at(const std::function<void()>& command) {
    double before = mixMs() / 1000.0;
    command();
    return CMoment{before, mixMs() / 1000.0};
  }
  // What was heard from one command to another lies between what was surely
  // played between them and what may have been, give or take the analysis
  // windows and the write cursor's lead.
  static void spanBetween(CChecks& c, const std::string& what, double heard, const CMoment& from,
                          const CMoment& to) {
    c.between(what, heard, to.Before - from.After - 0.03, to.After - from.Before + 0.03);
  }
  void SetUp() override {
    if (!Capture.active()) GTEST_SKIP() << "not recording (run through tools/audio_capture_run)";
  }

  std::unique_ptr<CBufferDSound> load(const std::string& path) {
    std::unique_ptr<CBufferDSound> b(static_cast<CBufferDSound*>(Driver->createBuffer()));
    Driver->loadWaveFile(b.get(), path.c_str());
    return b;
  }
  // A source in front of the listener, inside its minimum distance.
  std::unique_ptr<CSourceDSound> source(IBuffer* b, bool loop) {
    std::unique_ptr<CSourceDSound> s(static_cast<CSourceDSound*>(Driver->createSource()));
    s->setPos(CVector3f(0, 0.5f, 0));
    s->setMinMaxDistances(1.0f, 100.0f);
    s->setLooping(loop);
    s->setBuffer(b);
    Driver->commit3DSettings();
    return s;
  }
  // Records the scene and `tailMs` of mixing after it; the left channel,
  // without the silences the sound server inserted (where they were cut out
  // is left in Joins).  Waits until the recording holds all that was mixed
  // (it comes a little later, and longer by what the server inserted).
  CSamples hear(CChecks&, const std::function<void()>& scene, double tailMs = 700) {
    uint64_t from = Capture.frames();
    double start = mixMs();
    scene();
    playFor(tailMs);
    double mixed = (mixMs() - start) / 1000.0 + 0.3;  // and what is on its way
    // Every scene ends in silence: the recording is complete once it holds
    // all that was mixed and ends in a quarter second of silence.
    auto silentEnd = [](const CSamples& l) {
      size_t n = CCapture::Rate / 4;
      return l.size() >= n && rms(l, l.size() - n, l.size()) < 1e-4;
    };
    CSamples l, r;
    for (int i = 0; i < 200; ++i) {
      Capture.read(from, Capture.frames(), l, r);
      spliceDropouts(l, &Joins);
      if (double(l.size()) >= mixed * CCapture::Rate && silentEnd(l)) break;
      sleepMs(50);
    }
    return l;
  }
  // Waits (in mix time, at most `ms`) until the source reports stopped.
  static bool stopsWithin(CSourceDSound& s, double ms) {
    for (double end = mixMs() + ms; !s.isStopped() && mixMs() < end;) sleepMs(5);
    return s.isStopped();
  }

  // Where the last recording heard had the sound server's silences cut out.
  std::vector<size_t> Joins;

  static CCapture Capture;
  static std::unique_ptr<CSoundDriverDSound> Driver;
  static std::unique_ptr<IListener> Listener;
  static std::unique_ptr<CSourceDSound> ClockSource;
  static std::unique_ptr<CRingClock<IDirectSoundBuffer>> Clock;
};
CCapture CapturedSound::Capture;
std::unique_ptr<CSoundDriverDSound> CapturedSound::Driver;
std::unique_ptr<IListener> CapturedSound::Listener;
std::unique_ptr<CSourceDSound> CapturedSound::ClockSource;
std::unique_ptr<CRingClock<IDirectSoundBuffer>> CapturedSound::Clock;

// Expected largest sample step of a sine of this frequency and peak.
double sineStep(double freq, double peak) { return 2 * Pi * freq / CCapture::Rate * peak; }

TEST_F(CapturedSound, OneShotToneHasItsFrequencyLevelAndLength) {
  auto b = load(toneFile("qx_tone440.wav", 440, 0.5, 1.0));
  EXPECT_EQ(heardCleanly(3, [&](CChecks& c) {
    auto s = source(b.get(), false);
    bool stopped = false;
    CSamples l = hear(c, [&] {
      s->play();
      // Data, then at most a ring of silence, and a tick.
      stopped = stopsWithin(*s, 1000 + 1500 + 300);
    });
    CSpan span = activeSpan(l, 0.02);
    c.within("tone length (s)", span.seconds(), 1.0, 0.03);
    if (span.seconds() < 0.5) return;
    size_t mid0 = span.First + 4800, mid1 = span.Last - 4800;
    c.within("frequency", zeroCrossingFrequency(l, mid0, mid1), 440.0, 440.0 * 0.01);
    c.within("rms level", soundingRms(l, mid0, mid1), 0.5 / std::sqrt(2.0) * CentreGain, 0.03);
    c.holds("a one-shot source stops once its data has played", stopped);
  }), "");
}

TEST_F(CapturedSound, ShortLoopWrapsWithoutGapOrClick) {
  // 44 whole periods of 441 Hz: 4400 bytes, far shorter than one refill step.
  auto b = load(toneFile("qx_loop441.wav", 441, 0.5, 0, 44));
  EXPECT_EQ(heardCleanly(3, [&](CChecks& c) {
    auto s = source(b.get(), true);
    CMoment start{}, end{};
    CSamples l = hear(c, [&] {
      start = at([&] { s->play(); });
      playFor(1600);
      end = at([&] { s->stop(); });
    });
    CSpan span = activeSpan(l, 0.02);
    spanBetween(c, "loop length (s)", span.seconds(), start, end);
    if (span.seconds() < 0.5) return;
    size_t from = span.First + 4800, to = span.Last - 4800;
    c.within("silent windows in the loop", double(quietWindows(l, from, to, 0.1)), 0, 0);
    c.below("largest step (click)", maxStep(l, from, to, Joins), 1.5 * sineStep(441, 0.5 * CentreGain));
    c.within("frequency", zeroCrossingFrequency(l, from, to), 441.0, 441.0 * 0.01);
  }), "");
}

TEST_F(CapturedSound, StopFadesOutThenStaysSilent) {
  auto b = load(toneFile("qx_loop441b.wav", 441, 0.8, 0, 441));
  EXPECT_EQ(heardCleanly(3, [&](CChecks& c) {
    auto s = source(b.get(), true);
    CMoment start{}, end{};
    CSamples l = hear(
        c, [&] {
          start = at([&] { s->play(); });
          playFor(800);
          end = at([&] { s->stop(); });
          c.holds("stopped at once", s->isStopped());
        },
        1500);
    CSpan span = activeSpan(l, 0.01);
    spanBetween(c, "tone length (s)", span.seconds(), start, end);
    if (span.empty() || l.size() < span.Last + 48000) {
      c.holds("a second of recording after the tone", false);
      return;
    }
    // The end is a fade, not a cut: no step larger than the sine's own.
    c.below("largest step at the end", maxStep(l, span.Last - 2400, span.Last + 2400, Joins),
            1.5 * sineStep(441, 0.8 * CentreGain));
    // Nothing at all after it (stale ring data would show here).
    c.below("rms after the fade", rms(l, span.Last + 480, l.size()), 1e-4);
  }), "");
}

TEST_F(CapturedSound, PauseThenPlayResumes) {
  auto b = load(toneFile("qx_loop441c.wav", 441, 0.5, 0, 441));
  EXPECT_EQ(heardCleanly(3, [&](CChecks& c) {
    auto s = source(b.get(), true);
    CMoment start{}, paused{}, resumed{}, end{};
    CSamples l = hear(c, [&] {
      start = at([&] { s->play(); });
      playFor(600);
      paused = at([&] { s->pause(); });
      c.holds("paused", s->isPaused());
      playFor(600);
      resumed = at([&] { s->play(); });
      playFor(600);
      end = at([&] { s->stop(); });
    });
    CSpan span = activeSpan(l, 0.02);
    // Counted in 10 ms windows, the fade's among them.
    const double gap = quietWindows(l, span.First, span.Last, 0.02) * 0.01;
    // Silence the sound server inserts while the source is paused (its
    // writer late on a loaded machine) cannot be told from the pause's own:
    // the pause and the whole are at least as long as the commands made them,
    // and what sounds is exactly what was played before and after the pause,
    // so a resumption that comes late, or not at all, shows there.  The
    // tolerances are those of the two spans it is the difference of (the
    // windows at the fades count as sounding).
    c.above("from first note to last (s)", span.seconds(), end.Before - start.After - 0.03);
    c.above("gap of the pause (s)", gap, resumed.Before - paused.After - 0.03);
    c.between("sounding before and after the pause (s)", span.seconds() - gap,
              (paused.Before - start.After) + (end.Before - resumed.After) - 0.06,
              (paused.After - start.Before) + (end.After - resumed.Before) + 0.06);
  }), "");
}

TEST_F(CapturedSound, BufferSwitchWhilePlayingChangesToneWithoutGap) {
  auto low = load(toneFile("qx_loop440.wav", 440, 0.5, 0, 440));
  auto high = load(toneFile("qx_loop660.wav", 660, 0.5, 0, 660));
  EXPECT_EQ(heardCleanly(3, [&](CChecks& c) {
    auto s = source(low.get(), true);
    CMoment start{}, end{};
    CSamples l = hear(c, [&] {
      start = at([&] { s->play(); });
      playFor(800);
      s->setBuffer(high.get());
      s->play();
      c.holds("the switched buffer is current", s->getBuffer() == high.get());
      playFor(800);
      end = at([&] { s->stop(); });
    });
    CSpan span = activeSpan(l, 0.02);
    spanBetween(c, "length (s)", span.seconds(), start, end);
    if (span.seconds() < 1.0) return;
    size_t q = (span.Last - span.First) / 4;
    c.within("frequency before", zeroCrossingFrequency(l, span.First + q / 4, span.First + q), 440.0, 5.0);
    c.within("frequency after", zeroCrossingFrequency(l, span.Last - q, span.Last - q / 4), 660.0, 7.0);
    c.within("silent windows", double(quietWindows(l, span.First + 480, span.Last - 480, 0.05)), 0, 0);
  }), "");
}

TEST_F(CapturedSound, PitchScalesTheFrequency) {
  auto b = load(toneFile("qx_loop440b.wav", 440, 0.5, 0, 440));
  EXPECT_EQ(heardCleanly(3, [&](CChecks& c) {
    auto s = source(b.get(), true);
    s->setPitch(1.5f);
    CSamples l = hear(c, [&] {
      s->play();
      c.within("getPitch", s->getPitch(), 1.5, 0.001);
      playFor(800);
      s->stop();
    });
    CSpan span = activeSpan(l, 0.02);
    c.above("length (s)", span.seconds(), 0.6);
    if (span.seconds() < 0.3) return;
    c.within("frequency", zeroCrossingFrequency(l, span.First + 2400, span.Last - 2400), 660.0, 7.0);
  }), "");
}

TEST_F(CapturedSound, VolumeFallsWithDistanceAsTheCurveSays) {
  auto b = load(toneFile("qx_loop441d.wav", 441, 0.8, 0, 441));
  struct {
    float Distance;
    double Alpha;
    double ExpectedDb;  // relative to the source inside its minimum distance
  } cases[] = {
      {2.0f, 0.0, -10.0},  // (2 - 1) * -10000 / 10 hundredths of dB
      {3.5f, 0.0, -25.0},
      {6.0f, 0.0, -50.0},  // the midpoint: -5000
      {3.5f, -1.0, 20 * std::log10(1.0 / 3.5)},  // inverse distance
  };
  // Level of the tone at distance d (the 0.4 s after its first 0.1 s).
  auto levelAt = [&](CChecks& c, float d, double alpha) {
    auto s = source(b.get(), true);
    s->setMinMaxDistances(1.0f, 11.0f);
    s->setAlpha(alpha);
    s->setPos(CVector3f(0, d, 0));
    Driver->commit3DSettings();
    CSamples l = hear(c, [&] {
      s->play();
      playFor(600);
      s->stop();
    });
    CSpan loud = activeSpan(l, 1e-5);
    if (loud.seconds() < 0.5) return 0.0;
    return soundingRms(l, loud.First + 4800, loud.First + 24000);
  };
  EXPECT_EQ(heardCleanly(3, [&](CChecks& c) {
    double reference = levelAt(c, 0.5f, 0.0);
    c.within("level inside the minimum distance", reference, 0.8 / std::sqrt(2.0) * CentreGain, 0.05);
    for (const auto& k : cases)
      c.within("dB at distance " + std::to_string(k.Distance) + " alpha " + std::to_string(k.Alpha),
             dB(levelAt(c, k.Distance, k.Alpha) / reference), k.ExpectedDb, 1.5);
  }), "");
}

TEST_F(CapturedSound, SixteenSourcesAreEachHeard) {
  const int N = 16;
  std::vector<std::unique_ptr<CBufferDSound>> buffers;
  for (int k = 0; k < N; ++k)
    buffers.push_back(load(toneFile("qx_multi" + std::to_string(k) + ".wav", 330 + 110 * k, 0.05, 1.2)));
  EXPECT_EQ(heardCleanly(3, [&](CChecks& c) {
    std::vector<std::unique_ptr<CSourceDSound>> sources;
    for (auto& b : buffers) sources.push_back(source(b.get(), false));
    CSamples l = hear(c, [&] {
      for (auto& s : sources) s->play();
      playFor(1500);
    });
    CSpan span = activeSpan(l, 0.01);
    c.above("length (s)", span.seconds(), 1.0);
    if (span.seconds() < 0.8) return;
    size_t from = span.First + 4800, to = span.Last - 4800;
    for (int k = 0; k < N; ++k)
      c.within("amplitude of source " + std::to_string(k), toneAmplitude(l, from, to, 330 + 110 * k),
             0.05 * CentreGain, 0.01);
    // Between the tones there is nothing (no aliasing or stale data).
    c.below("amplitude between the tones", toneAmplitude(l, from, to, 385), 0.004);
  }), "");
}

}  // namespace
