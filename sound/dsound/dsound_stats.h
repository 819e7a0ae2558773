// Streaming constants of the DirectSound driver and the statistics its update
// timer and sources accumulate for the profiling report.
//
// Durations are taken from the high-resolution performance counter; when its
// frequency cannot be queried it is calibrated once against the multimedia
// clock (that first conversion busy-waits about one second).
#pragma once
#include <cstdint>

namespace QXSOUND {

const uint32_t RingSize = 65536;       // bytes of each source's secondary buffer
const uint32_t CopySize = 16384;       // bytes written per refill step
const uint32_t SwapSize = 32768;       // bytes written by a start or a switch
const uint32_t FadeLength = 64;        // samples of the fade-out
const uint32_t StreamFrequency = 22050;
const uint32_t StreamBits = 16;
const uint32_t TimerDelay = 100;       // ms between update ticks
const uint32_t MinTimerResolution = 10;

// Counter reading (0 when the counter is unavailable).
uint64_t readHighResCounter();
// Seconds between two readings.
double highResSeconds(uint64_t from, uint64_t to);

// Totals written by the sources (refills, updates, swaps); every update holds
// the statistics lock, so the timer thread and the engine thread may add.
struct CStreamStats {
  double PositionTime = 0, LockTime = 0, CopyTime = 0, UnlockTime = 0;  // seconds
  uint32_t Refills = 0;
  uint64_t RefillBytes = 0;
  double SourceUpdateTime = 0;  // seconds
  uint32_t SourceUpdates = 0;
  double SwapTime = 0;  // seconds
  uint32_t Swaps = 0;
};

void addRefillStats(uint32_t bytes, double position, double lock, double copy, double unlock);
void addSourceUpdateStats(double seconds);
void addSwapStats(double seconds);
CStreamStats streamStats();
void resetStreamStats();

}  // namespace QXSOUND
