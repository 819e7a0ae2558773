// CSourceDSound's streaming against a stand-in device whose cursors the test
// moves: what lands in the ring on start, refill, loop, switch, fade-out and
// drain, the state changes, lock failures, and the gain, pitch, cone and
// distance arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>
#include <memory>

#include "misc/debug.h"
#include "sound/dsound/buffer_dsound.h"
#include "sound/dsound/dsound_stats.h"
#include "sound/dsound/listener_dsound.h"
#include "sound/dsound/sound_driver_dsound.h"
#include "sound/dsound/source_dsound.h"
#include "sound/dsound/test_audio.h"
#include "sound/dsound/test_dsound_fake.h"
#include "sound/dsound/test_log_capture.h"

using namespace QXSOUND;
using namespace QXSOUNDTEST;

namespace {

class SourceStreaming : public ::testing::Test {
 protected:
  void SetUp() override {
    Device.Buffers.clear();
    Device.Primary = nullptr;
    installFakeDevice(&Device);
    Driver.reset(new CSoundDriverDSound);
    Driver->init(nullptr);
    Listener.reset(Driver->createListener());
  }
  void TearDown() override {
    Sources.clear();
    Buffers.clear();
    Listener.reset();
    Driver.reset();
    resetDSoundPlatform();
  }
  // A buffer whose 16-bit sample i is (i * 7) & 0x7fff, so every position is
  // recognisable.
  CBufferDSound* rampBuffer(uint32_t samples, const std::string& name) {
    CWavSpec w;
    for (uint32_t i = 0; i < samples; ++i) put16(w.Data, uint16_t((i * 7) & 0x7fff));
    std::string path = tempPath(name);
    writeFile(path, wavImage(w));
    Buffers.emplace_back(static_cast<CBufferDSound*>(Driver->createBuffer()));
    Driver->loadWaveFile(Buffers.back().get(), path.c_str());
    return Buffers.back().get();
  }
  static int16_t rampSample(uint32_t i) { return int16_t((i * 7) & 0x7fff); }
  CSourceDSound* newSource(IBuffer* b, bool loop) {
    Sources.emplace_back(static_cast<CSourceDSound*>(Driver->createSource()));
    CSourceDSound* s = Sources.back().get();
    s->setLooping(loop);
    if (b) s->setBuffer(b);
    return s;
  }
  CFakeBuffer* ringOf(size_t index) { return Device.rings()[index]; }

  CFakeDevice Device;
  std::unique_ptr<CSoundDriverDSound> Driver;
  std::unique_ptr<IListener> Listener;
  std::vector<std::unique_ptr<CBufferDSound>> Buffers;
  std::vector<std::unique_ptr<CSourceDSound>> Sources;
};

TEST_F(SourceStreaming, RingIsBuiltSilentAndLoopingWith3D) {
  newSource(nullptr, false);
  CFakeBuffer* ring = ringOf(0);
  EXPECT_EQ(ring->Memory.size(), RingSize);
  EXPECT_TRUE(ring->Playing);
  EXPECT_EQ(ring->PlayFlags, DWORD(DSBPLAY_LOOPING));
  EXPECT_TRUE(ring->Flags & DSBCAPS_CTRL3D);
  for (size_t i = 0; i < RingSize; ++i) ASSERT_EQ(ring->Memory[i], 0) << i;
}

TEST_F(SourceStreaming, StartWritesSwapSizeAtTheWriteCursorThenRefillsBehind) {
  CSourceDSound* s = newSource(rampBuffer(40000, "qx_ramp40k.wav"), false);
  CFakeBuffer* ring = ringOf(0);
  ring->setCursor(60000);  // the start wraps around the ring end
  s->play();
  EXPECT_TRUE(s->isPlaying());
  DWORD w = ring->WriteCursor;
  for (uint32_t k = 0; k < SwapSize / 2; ++k) ASSERT_EQ(ring->sample(w + 2 * k), rampSample(k)) << k;
  EXPECT_EQ(s->writePos(), (w + SwapSize) % RingSize);
  EXPECT_EQ(s->readPos(), SwapSize);

  // Room for one step: the next 16384 bytes follow the data without a seam.
  EXPECT_TRUE(s->updateStream());
  for (uint32_t k = 0; k < CopySize / 2; ++k)
    ASSERT_EQ(ring->sample(w + SwapSize + 2 * k), rampSample(SwapSize / 2 + k)) << k;
  // Less than one step of room left: nothing more until the cursor moves.
  EXPECT_FALSE(s->updateStream());
  ring->setCursor(60000 + 2000);
  EXPECT_TRUE(s->updateStream());
}

TEST_F(SourceStreaming, ShortOneShotIsFollowedBySilenceAndStopsOncePlayed) {
  CSourceDSound* s = newSource(rampBuffer(1000, "qx_ramp1k.wav"), false);
  CFakeBuffer* ring = ringOf(0);
  ring->setCursor(0);
  s->play();
  DWORD w = ring->WriteCursor;
  EXPECT_EQ(s->fillState(), CSourceDSound::Draining);
  EXPECT_EQ(ring->sample(w + 2 * 999), rampSample(999));
  for (uint32_t b = 2000; b < SwapSize; b += 2) ASSERT_EQ(ring->sample(w + b), 0) << b;
  EXPECT_TRUE(s->isPlaying());
  // The play cursor passes the end of the data: the drain step notices.
  ring->setCursor(52000);
  EXPECT_TRUE(s->updateStream());
  EXPECT_TRUE(s->isStopped());
}

TEST_F(SourceStreaming, LoopShorterThanARefillRepeatsAsOftenAsNeeded) {
  const uint32_t n = 300;  // 600 bytes: dozens of wraps per step
  CSourceDSound* s = newSource(rampBuffer(n, "qx_ramp300.wav"), true);
  CFakeBuffer* ring = ringOf(0);
  ring->setCursor(1000);
  s->play();
  DWORD w = ring->WriteCursor;
  ring->setCursor(1000 + 30000);
  EXPECT_TRUE(s->updateStream());
  for (uint32_t k = 0; k < (SwapSize + CopySize) / 2; ++k)
    ASSERT_EQ(ring->sample(w + 2 * k), rampSample(k % n)) << k;
  EXPECT_EQ(s->fillState(), CSourceDSound::Filling);
  EXPECT_LT(s->readPos(), n * 2);
}

// The fade starts from the very sample that plays at the write cursor, so
// stopping never jumps.
TEST_F(SourceStreaming, StopFadesFromTheSamplePlayingAtTheWriteCursor) {
  struct {
    uint32_t Samples;
    bool Loop;
    DWORD StartCursor, StopCursor;
  } cases[] = {
      {40000, false, 0, 20000},     // inside the first swap block
      {40000, false, 0, 50000},     // inside the refilled part
      {10000, true, 5000, 60000},   // the loop has wrapped in between
      {22050, true, 64000, 30000},  // ring wrap in between
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    SCOPED_TRACE(testing::Message() << c.Samples << " samples, stop at " << c.StopCursor);
    CSourceDSound* s = newSource(rampBuffer(c.Samples, "qx_rampfade.wav"), c.Loop);
    CFakeBuffer* ring = ringOf(0);
    ring->setCursor(c.StartCursor);
    s->play();
    DWORD start = ring->WriteCursor;
    // Keep the ring filled while the cursor moves to the stop point.
    for (DWORD moved = 0; moved < ringDistance(c.StartCursor, c.StopCursor); moved += 4000) {
      ring->setCursor(c.StartCursor + moved);
      s->updateStream();
    }
    ring->setCursor(c.StopCursor);
    DWORD w = ring->WriteCursor;
    // What the ring holds at w is what would have played there.
    uint32_t playingAtW = (ringDistance(start, w) / 2) % c.Samples;
    ASSERT_EQ(ring->sample(w), rampSample(playingAtW));
    s->stop();
    EXPECT_TRUE(s->isStopped());
    for (uint32_t k = 0; k < FadeLength; ++k) {
      int16_t expected = int16_t(std::trunc(rampSample((playingAtW + k) % c.Samples) * (1.0 - k / 64.0)));
      ASSERT_EQ(ring->sample(w + 2 * k), expected) << "sample " << k << " stop at " << c.StopCursor;
    }
    for (uint32_t b = 2 * FadeLength; b < SwapSize; b += 2) ASSERT_EQ(ring->sample(w + b), 0) << b;
    EXPECT_EQ(s->readPos(), 0u) << "a stopped source restarts at the beginning";
  }
}

TEST_F(SourceStreaming, PauseKeepsThePositionAndPlayResumesThere) {
  CSourceDSound* s = newSource(rampBuffer(40000, "qx_ramp40kb.wav"), false);
  CFakeBuffer* ring = ringOf(0);
  ring->setCursor(0);
  s->play();
  DWORD start = ring->WriteCursor;
  ring->setCursor(10000);
  DWORD w = ring->WriteCursor;
  s->pause();
  EXPECT_TRUE(s->isPaused());
  uint32_t resumeAt = ringDistance(start, w) / 2 + FadeLength;
  EXPECT_EQ(s->readPos(), resumeAt * 2);
  // Resumed while the ring still drains the pause's silence.
  ring->setCursor(14000);
  s->play();
  EXPECT_TRUE(s->isPlaying());
  EXPECT_EQ(ring->sample(ring->WriteCursor), rampSample(resumeAt));
}

TEST_F(SourceStreaming, SwitchFadesTheOldDataIntoTheNextBuffersStart) {
  CBufferDSound* first = rampBuffer(40000, "qx_rampa.wav");
  CBufferDSound* second = rampBuffer(30000, "qx_rampb.wav");
  CSourceDSound* s = newSource(first, true);
  CFakeBuffer* ring = ringOf(0);
  ring->setCursor(0);
  s->play();
  DWORD start = ring->WriteCursor;
  ring->setCursor(6000);
  DWORD w = ring->WriteCursor;
  uint32_t playingAtW = ringDistance(start, w) / 2;
  s->setBuffer(second);
  EXPECT_EQ(s->getBuffer(), first) << "the next buffer is taken by play";
  s->play();
  EXPECT_EQ(s->getBuffer(), second);
  for (uint32_t k = 0; k < FadeLength; ++k)
    ASSERT_EQ(ring->sample(w + 2 * k), int16_t(std::trunc(rampSample(playingAtW + k) * (1.0 - k / 64.0))));
  for (uint32_t k = 0; k < 1000; ++k) ASSERT_EQ(ring->sample(w + 2 * FadeLength + 2 * k), rampSample(k));
  EXPECT_EQ(s->writePos(), (w + SwapSize) % RingSize);
}

TEST_F(SourceStreaming, NullBufferStopsAndTheNextPlayEndsInStopped) {
  CSourceDSound* s = newSource(rampBuffer(40000, "qx_rampc.wav"), true);
  CFakeBuffer* ring = ringOf(0);
  s->play();
  s->setBuffer(nullptr);
  EXPECT_TRUE(s->isStopped());
  EXPECT_EQ(s->getBuffer(), nullptr);
  s->play();
  EXPECT_TRUE(s->isPlaying());
  for (DWORD c = 0; c < 5 * RingSize && !s->isStopped(); c += 8000) {
    ring->setCursor(c);
    s->updateStream();
  }
  EXPECT_TRUE(s->isStopped()) << "at the latest after one ring of silence";
}

TEST_F(SourceStreaming, RefillLockFailuresLeaveTheRingAndRetryLater) {
  CSourceDSound* s = newSource(rampBuffer(60000, "qx_rampd.wav"), false);
  CFakeBuffer* ring = ringOf(0);
  s->play();
  ring->setCursor(30000);
  uint32_t before = s->writePos();
  ring->FailLock = true;
  EXPECT_FALSE(s->updateStream());
  EXPECT_EQ(s->writePos(), before);
  ring->FailLock = false;
  ring->Lost = true;  // restored, then locked again
  EXPECT_TRUE(s->updateStream());
  EXPECT_EQ(s->writePos(), (before + CopySize) % RingSize);
}

// stop, pause and a switch write at the write cursor at once: a lock that
// fails throws to the engine and leaves the source's lock free.
TEST_F(SourceStreaming, ALockThatFailsInStopPauseOrSwitchThrowsAndReleasesTheLock) {
  struct {
    const char* Name;
    std::function<void(CSourceDSound&, IBuffer&)> Act;
  } cases[] = {
      {"stop", [](CSourceDSound& s, IBuffer&) { s.stop(); }},
      {"pause", [](CSourceDSound& s, IBuffer&) { s.pause(); }},
      {"switch", [](CSourceDSound& s, IBuffer& next) {
         s.setBuffer(&next);
         s.play();
       }},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    CBufferDSound* next = rampBuffer(1000, "qx_rampe2.wav");
    CSourceDSound* s = newSource(rampBuffer(60000, "qx_rampe.wav"), false);
    CFakeBuffer* ring = ringOf(0);
    s->play();
    ring->FailLock = true;
    try {
      c.Act(*s, *next);
      ADD_FAILURE() << c.Name << ": no exception";
    } catch (const ESoundDriver& e) {
      EXPECT_STREQ(e.what(), "Failed to lock the DirectSound secondary buffer") << c.Name;
    }
    ring->FailLock = false;
    // Another thread can take the source's lock again (the timer's tick).
    bool done = false;
    std::thread t([&] {
      s->updateStream();
      done = true;
    });
    t.join();
    EXPECT_TRUE(done) << c.Name;
  }
}

TEST_F(SourceStreaming, TickRefillsEverySourceThatNeedsDataWhateverItsRank) {
  CBufferDSound* b = rampBuffer(200000, "qx_rampf.wav");
  CSourceDSound* a = newSource(b, true);
  CSourceDSound* c = newSource(b, true);
  a->play();
  c->play();
  // Only the faster ring has moved on (as with a higher pitch).
  Driver->onTimerTick();  // both take the steps they have room for
  Driver->onTimerTick();
  CSourceDSound* lowest = std::min(a, c);
  CSourceDSound* other = std::max(a, c);
  CFakeBuffer* otherRing = ringOf(other == a ? 0 : 1);
  otherRing->setCursor(otherRing->PlayCursor + 30000);
  uint32_t lowWrite = lowest->writePos(), otherWrite = other->writePos();
  Driver->onTimerTick();
  EXPECT_EQ(lowest->writePos(), lowWrite);
  EXPECT_EQ(other->writePos(), (otherWrite + CopySize) % RingSize);
}

TEST_F(SourceStreaming, GetTimeCountsBytesAtTheRingFrequency) {
  CSourceDSound* s = newSource(rampBuffer(22050, "qx_rampg.wav"), false);
  CFakeBuffer* ring = ringOf(0);
  s->play();  // 32768 bytes copied
  ring->setCursor(20000);
  s->updateStream();  // the other 11332: 44100 in all
  EXPECT_EQ(s->getTime(), 2000u);
}

TEST_F(SourceStreaming, GainPitchAndConeArithmetic) {
  CSourceDSound* s = newSource(rampBuffer(1000, "qx_ramph.wav"), false);
  struct {
    float Gain, StoredGain;
    int32_t Volume;
  } gains[] = {{0.0f, 0.00001f, -10000}, {2.0f, 1.0f, 0}, {0.5f, 0.5f, -602}, {1.0f, 1.0f, 0}};
  for (const auto& g : gains) {
    s->setGain(g.Gain);
    EXPECT_FLOAT_EQ(s->getGain(), g.StoredGain);
    EXPECT_EQ(s->volume(), g.Volume) << g.Gain;
  }

  s->play();
  s->setPitch(2.0f);
  EXPECT_EQ(ringOf(0)->Frequency, 44100u);
  EXPECT_FLOAT_EQ(s->getPitch(), 2.0f);

  struct {
    float Inner, Outer;
    DWORD InnerDeg, OuterDeg;
  } cones[] = {{4.0f, 1.0f, 229, 229}, {7.0f, 7.0f, 41, 41}, {1.0f, 2.0f, 57, 114}, {12.566371f, 12.566371f, 360, 360}};
  for (const auto& c : cones) {
    s->setCone(c.Inner, c.Outer, 0.5f);
    EXPECT_EQ(ringOf(0)->ThreeD.S.Inner, c.InnerDeg) << c.Inner;
    EXPECT_EQ(ringOf(0)->ThreeD.S.Outer, c.OuterDeg) << c.Outer;
  }
  EXPECT_EQ(ringOf(0)->ThreeD.S.OutsideVolume, -602);
  float in, out, g;
  s->getCone(in, out, g);
  EXPECT_NEAR(g, 0.5f, 0.001f);

  // Engine axes (x right, y forward, z up) go to the device as (x, z, y).
  s->setPos(CVector3f(1, 2, 3));
  EXPECT_EQ(ringOf(0)->ThreeD.S.Pos.y, 3.0f);
  EXPECT_EQ(s->getPos(), CVector3f(1, 2, 3));
}

TEST(DistanceVolume, FollowsTheCurveOfTheAlphaBlend) {
  struct {
    int32_t Volume;
    double Alpha;
    float D, Min, Max;
    int32_t Expected;
  } cases[] = {
      {0, 0.0, 0.5f, 1, 11, 0},          // inside the minimum distance
      {-300, 0.0, 0.5f, 1, 11, -300},    // keeps the source's own volume
      {0, 0.0, 12, 1, 11, -10000},       // beyond the maximum
      {0, 0.0, 6, 1, 11, -5000},         // midpoint
      {-6000, 0.0, 6, 1, 11, -10000},    // clamped
      {0, -1.0, 2, 1, 11, -602},         // inverse distance
      {0, 1.0, 6, 1, 11, -602},          // logarithmic: half the range left
      {0, 0.0, 5, 5, 5, 0},              // equal distances: at the edge, full volume
  };
  // Within one hundredth of a dB: the curve truncates toward zero.
  for (const auto& c : cases)
    EXPECT_NEAR(CSourceDSound::distanceVolume(c.Volume, c.Alpha, c.D * c.D, c.Min, c.Max), c.Expected, 1)
        << "d " << c.D << " alpha " << c.Alpha;
}

TEST_F(SourceStreaming, PlayBeforeAnyListenerMeasuresFromTheOrigin) {
  Listener.reset();
  CSourceDSound* s = newSource(rampBuffer(1000, "qx_rampi.wav"), false);
  s->setMinMaxDistances(1, 11);
  s->setPos(CVector3f(0, 6, 0));
  s->play();
  EXPECT_EQ(ringOf(0)->Volume, -5000);
}

}  // namespace

namespace {

TEST_F(SourceStreaming, PitchPlaysAtTheNearestRateTheDevicePlays) {
  CSourceDSound* s = newSource(rampBuffer(40000, "qx_rampj.wav"), false);
  CFakeBuffer* ring = ringOf(0);
  s->play();
  struct {
    float Pitch;
    uint32_t Rate;
  } cases[] = {
      {0.5f, 11025},
      {0.0f, 100},      // 0 would be "the ring's own rate" to the device
      {-2.0f, 100},
      {100.0f, 200000},
      {1.0f, 22050},
  };
  for (const auto& c : cases) {
    s->setPitch(c.Pitch);
    EXPECT_EQ(ring->Frequency, c.Rate) << c.Pitch;
    EXPECT_EQ(s->ringFrequency(), c.Rate) << c.Pitch << ": getTime counts at the rate played";
  }
  // A rate the device refuses is not taken for the ring's.
  s->setPitch(0.5f);
  ring->FailFrequency = true;
  s->setPitch(2.0f);
  EXPECT_EQ(s->ringFrequency(), 11025u);
  EXPECT_EQ(s->getTime(), uint32_t(uint64_t(s->readPos()) * 1000 / 11025));
}

TEST_F(SourceStreaming, AFadeOverTheLoopPointKeepsThePositionInTheData) {
  const uint32_t n = 10000;
  CSourceDSound* s = newSource(rampBuffer(n, "qx_rampk.wav"), true);
  CFakeBuffer* ring = ringOf(0);
  ring->setCursor(0);
  s->play();
  DWORD start = ring->WriteCursor;
  // Ten samples before the loop point plays at the write cursor.
  ring->setCursor(2 * (n - 10));
  ASSERT_EQ(ringDistance(start, ring->WriteCursor) / 2, n - 10);
  s->pause();
  const uint32_t resumeAt = (n - 10 + FadeLength) % n;
  EXPECT_EQ(s->readPos(), 2 * resumeAt);
  EXPECT_LE(s->getTime(), uint32_t(uint64_t(2 * n) * 1000 / 22050));
  ring->setCursor(2 * (n - 10) + 4000);
  s->play();
  EXPECT_EQ(ring->sample(ring->WriteCursor), rampSample(resumeAt)) << "resumed where the fade ended";
}

TEST_F(SourceStreaming, ABufferASourceHoldsIsNotReloaded) {
  CBufferDSound* playing = rampBuffer(40000, "qx_rampl.wav");
  CBufferDSound* next = rampBuffer(30000, "qx_rampm.wav");
  std::string shorter = tempPath("qx_rampn.wav");
  CWavSpec w;
  w.Data = std::string(200, '\x11');
  writeFile(shorter, wavImage(w));
  CSourceDSound* s = newSource(playing, false);
  s->play();
  s->setBuffer(next);  // set, not yet played
  CLogCapture warnings(QXMISC::WarningLog);
  for (CBufferDSound* b : {playing, next}) {
    uint32_t size = b->getSize();
    EXPECT_FALSE(Driver->loadWaveFile(b, shorter.c_str()));
    EXPECT_EQ(b->getSize(), size) << "the data the source copies from stays";
  }
  EXPECT_NE(warnings.text().find("Cannot load a wave file into a buffer a source uses"), std::string::npos);
  ringOf(0)->setCursor(30000);
  EXPECT_TRUE(s->updateStream());
  // Once no source holds it, the buffer takes new data.
  s->setBuffer(nullptr);
  EXPECT_TRUE(Driver->loadWaveFile(playing, shorter.c_str()));
  EXPECT_EQ(playing->getSize(), 200u);
}

}  // namespace
