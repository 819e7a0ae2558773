// Cost of one timer tick that refills 32 playing sources, as a share of the
// 100 ms period.
//
//  1. Stand-in device (the driver's own work: cursor test, copy, bookkeeping):
//     a tick where all 32 rings need a 16384-byte step, against a tick where
//     none does.
//  2. Wine's DirectSound: 32 looping sources stream for a few seconds; the
//     driver's statistics give the time of the ticks that refilled.
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include "misc/bench.h"
#include "sound/dsound/buffer_dsound.h"
#include "sound/dsound/dsound_stats.h"
#include "sound/dsound/sound_driver_dsound.h"
#include "sound/dsound/source_dsound.h"
#include "sound/dsound/test_audio.h"
#include "sound/dsound/test_dsound_fake.h"

using namespace QXSOUND;
using namespace QXSOUNDTEST;

namespace {

const int Sources = 32;

double reportValue(const std::string& report, const std::string& key) {
  size_t at = report.find(key);
  return at == std::string::npos ? 0.0 : std::atof(report.c_str() + at + key.size());
}

void standInDevice() {
  CFakeDevice device;
  installFakeDevice(&device);
  std::unique_ptr<CSoundDriverDSound> driver(new CSoundDriverDSound);
  driver->init(nullptr);
  std::unique_ptr<IBuffer> buffer(driver->createBuffer());
  driver->loadWaveFile(buffer.get(), toneFile("qx_bench.wav", 440, 0.3, 3.0).c_str());
  std::vector<std::unique_ptr<ISource>> sources;
  for (int i = 0; i < Sources; ++i) {
    sources.emplace_back(driver->createSource());
    sources.back()->setLooping(true);
    sources.back()->setBuffer(buffer.get());
    sources.back()->play();
  }
  std::vector<CFakeBuffer*> rings = device.rings();
  // Every ring has played one more step: each source writes 16384 bytes.
  auto refillTick = [&] {
    for (CFakeBuffer* r : rings) r->setCursor(r->PlayCursor + CopySize);
    driver->onTimerTick();
  };
  auto idleTick = [&] { driver->onTimerTick(); };
  QXBENCH::COptions o;
  o.Repetitions = 41;
  double ratio = QXBENCH::compare("tick, 32 sources (stand-in device)", "refill", refillTick, "idle", idleTick, o);
  // Time of one refill tick alone.
  std::vector<double> t;
  for (int r = 0; r < 41; ++r) t.push_back(QXBENCH::timeOnce(refillTick, 1));
  double m = QXBENCH::median(t);
  std::printf("stand-in refill tick: %.3f ms = %.3f %% of the 100 ms period (refill/idle %.1f)\n", m * 1e3,
              m * 1e3 / 100.0 * 100.0, ratio);
  sources.clear();
  buffer.reset();
  driver.reset();
  resetDSoundPlatform();
}

void wineDirectSound() {
  resetStreamStats();
  std::unique_ptr<CSoundDriverDSound> driver(static_cast<CSoundDriverDSound*>(createSoundDriverDSound()));
  if (!driver) {
    std::printf("Wine DirectSound: no driver\n");
    return;
  }
  std::unique_ptr<IBuffer> buffer(driver->createBuffer());
  driver->loadWaveFile(buffer.get(), toneFile("qx_bench2.wav", 440, 0.01, 3.0).c_str());
  std::vector<std::unique_ptr<ISource>> sources;
  for (int i = 0; i < Sources; ++i) {
    sources.emplace_back(driver->createSource());
    sources.back()->setLooping(true);
    sources.back()->setBuffer(buffer.get());
    sources.back()->play();
  }
  sleepMs(6000);
  std::ostringstream out;
  driver->writeProfile(out);
  std::string r = out.str();
  double perTick = reportValue(r, "update time total --- ");
  double share = reportValue(r, "update percentage: --- ");
  double perPass = share > 0 ? perTick / share : 0;
  std::printf("Wine DirectSound, 32 looping sources for 6 s:\n%s", r.c_str());
  std::printf("Wine DirectSound refill tick: %.3f ms = %.3f %% of the 100 ms period (%.0f %% of ticks refill)\n",
              perPass, perPass / 100.0 * 100.0, share * 100.0);
  sources.clear();
  buffer.reset();
  driver.reset();
}

}  // namespace

int main() {
  standInDevice();
  wineDirectSound();
  return 0;
}
