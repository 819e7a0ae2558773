// 32 sources created, played, switched, paused, stopped and deleted from the
// engine thread while the driver's timer refills them on its own thread, for
// a number of operations and of timer ticks: no deadlock, no crash, no source
// lost from or left in the driver's set, and once all are stopped every ring
// holds silence.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <thread>

#include "sound/dsound/buffer_dsound.h"
#include "sound/dsound/dsound_stats.h"
#include "sound/dsound/sound_driver_dsound.h"
#include "sound/dsound/source_dsound.h"
#include "sound/dsound/test_audio.h"

using namespace QXSOUND;
using namespace QXSOUNDTEST;

namespace {

TEST(SourceStress, ThirtyTwoSourcesChurnWhileTheTimerRefills) {
  std::unique_ptr<CSoundDriverDSound> driver(static_cast<CSoundDriverDSound*>(createSoundDriverDSound()));
  ASSERT_TRUE(driver);
  std::unique_ptr<IListener> listener(driver->createListener());
  const int BufferCount = 4;
  std::unique_ptr<IBuffer> buffers[BufferCount];
  const double lengths[BufferCount] = {0.05, 0.3, 1.0, 2.5};  // shorter and longer than a ring
  for (int i = 0; i < BufferCount; ++i) {
    buffers[i].reset(driver->createBuffer());
    driver->loadWaveFile(buffers[i].get(),
                         toneFile("qx_stress" + std::to_string(i) + ".wav", 200 + 100 * i, 0.02, lengths[i]).c_str());
  }
  const int N = 32;
  std::unique_ptr<ISource> sources[N];
  for (auto& s : sources) s.reset(driver->createSource());
  ASSERT_EQ(driver->getSourceCount(), uint32_t(N));

  // A watchdog: the engine loop must keep moving (a deadlock stops it for
  // good; 30 s is far more than a loaded machine keeps a thread waiting).
  std::atomic<int> progress(0);
  std::atomic<bool> finished(false), stalled(false);
  std::thread watchdog([&] {
    int last = -1;
    while (!finished) {
      for (int i = 0; i < 300 && !finished; ++i) sleepMs(100);
      if (!finished && progress == last) {
        stalled = true;
        return;
      }
      last = progress;
    }
  });

  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  // At least 2000 operations over at least 40 ticks of the timer (about 4 s
  // on an idle machine, longer on a loaded one).
  const uint32_t firstTick = driver->tickCount();
  int operations = 0;
  while ((operations < 2000 || driver->tickCount() - firstTick < 40) && !stalled) {
    int k = int(next(N));
    ISource* s = sources[k].get();
    switch (next(7)) {
      case 0:
        sources[k].reset(driver->createSource());
        break;
      case 1:
      case 2:
        s->setLooping(next(2) == 0);
        s->setBuffer(buffers[next(BufferCount)].get());
        s->play();
        break;
      case 3:
        s->stop();
        break;
      case 4:
        s->pause();
        break;
      case 5:
        s->play();
        break;
      case 6:
        s->setPitch(0.5f + 0.25f * float(next(6)));
        s->setPos(CVector3f(float(next(10)), float(next(10)), 0));
        driver->commit3DSettings();
        break;
    }
    ++operations;
    ++progress;
    if (operations % 16 == 0) sleepMs(5);  // let the ticks interleave
  }
  finished = true;
  watchdog.join();
  ASSERT_FALSE(stalled) << "the engine thread stopped moving (deadlock?)";
  EXPECT_EQ(driver->getSourceCount(), uint32_t(N)) << "every live source is in the set, and only those";

  // Everything still streams: stop all, and every ring drains to silence.
  for (auto& s : sources) s->stop();
  for (auto& s : sources) EXPECT_TRUE(s->isStopped());
  // A full ring of silence written after each fade (timed by what the rings
  // played: four turns at most).
  CRingClock<IDirectSoundBuffer> clock(static_cast<CSourceDSound*>(sources[0].get())->ring());
  auto allIdle = [&] {
    for (auto& s : sources)
      if (static_cast<CSourceDSound*>(s.get())->fillState() != CSourceDSound::Idle) return false;
    return true;
  };
  for (int i = 0; i < 12000 && !allIdle() && clock.ms() < 4 * 1486.0; ++i) sleepMs(5);
  ASSERT_TRUE(allIdle()) << "the rings did not drain";
  for (auto& s : sources) {
    IDirectSoundBuffer* ring = static_cast<CSourceDSound*>(s.get())->ring();
    void *p1 = nullptr, *p2 = nullptr;
    DWORD l1 = 0, l2 = 0;
    ASSERT_TRUE(SUCCEEDED(ring->Lock(0, RingSize, &p1, &l1, &p2, &l2, 0)));
    size_t loud = 0;
    for (DWORD k = 0; k < l1; ++k) loud += static_cast<uint8_t*>(p1)[k] != 0;
    ring->Unlock(p1, l1, p2, l2);
    EXPECT_EQ(l1, RingSize);
    EXPECT_EQ(loud, 0u) << "bytes of sound left in a stopped ring";
  }
  std::ostringstream report;
  driver->writeProfile(report);
  EXPECT_EQ(report.str().find("update percentage: --- 0\n"), std::string::npos) << "the timer refilled\n" << report.str();

  for (auto& s : sources) s.reset();
  EXPECT_EQ(driver->getSourceCount(), 0u);
  for (auto& b : buffers) b.reset();
  listener.reset();
  driver.reset();
  EXPECT_EQ(ISoundDriver::instance(), nullptr);
}

}  // namespace
