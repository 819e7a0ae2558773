// Timing and streaming statistics of the DirectSound driver.
#include "sound/dsound/dsound_stats.h"

#include <windows.h>
#include <mmsystem.h>

#include "misc/mutex.h"

namespace QXSOUND {

namespace {
// Being a function-local static, the lock is built on first use, whatever the order in which
// globals are initialised.
QXMISC::CNamedCriticalSection& statsLock() {
  static QXMISC::CNamedCriticalSection cs("QXSOUND::StreamStats");
  return cs;
}
CStreamStats Stats;

// The unsigned subtraction stays right when the millisecond clock wraps. Example: 3,003,000 ticks
// over 1001 ms give 3,000,000 per second.
double calibratedFrequency() {
  // Counts ticks while more than one second of the multimedia clock passes.
  LARGE_INTEGER a, b;
  DWORD t0 = timeGetTime();
  QueryPerformanceCounter(&a);
  DWORD t1;
  while ((t1 = timeGetTime()) - t0 <= 1000) {
  }
  QueryPerformanceCounter(&b);
  return double(b.QuadPart - a.QuadPart) * 1000.0 / double(t1 - t0);
}

// Zero marks the frequency as not yet known; after the first call the cached value is returned.
double counterFrequency() {
  static double freq = 0;
  if (freq <= 0) {
    LARGE_INTEGER f;
    if (QueryPerformanceFrequency(&f) && f.QuadPart > 0)
      freq = double(f.QuadPart);
    else
      freq = calibratedFrequency();
  }
  return freq;
}
}  // namespace

uint64_t readHighResCounter() {
  LARGE_INTEGER c;
  if (!QueryPerformanceCounter(&c)) return 0;
  return uint64_t(c.QuadPart);
}

// The difference is taken as signed, so swapped readings give a small negative time instead of a
// huge one.
double highResSeconds(uint64_t from, uint64_t to) {
  double f = counterFrequency();
  return f > 0 ? double(int64_t(to - from)) / f : 0.0;
}

// One lock covers all the totals, so a snapshot never has a refill count that disagrees with its
// sums.
void addRefillStats(uint32_t bytes, double position, double lock, double copy, double unlock) {
  QXMISC::CScopedLock l(statsLock());
  Stats.PositionTime += position;
  Stats.LockTime += lock;
  Stats.CopyTime += copy;
  Stats.UnlockTime += unlock;
  Stats.Refills++;
  Stats.RefillBytes += bytes;
}

void addSourceUpdateStats(double seconds) {
  QXMISC::CScopedLock l(statsLock());
  Stats.SourceUpdateTime += seconds;
  Stats.SourceUpdates++;
}

void addSwapStats(double seconds) {
  QXMISC::CScopedLock l(statsLock());
  Stats.SwapTime += seconds;
  Stats.Swaps++;
}

// Returns a copy, letting the caller compute averages without holding the lock.
CStreamStats streamStats() {
  QXMISC::CScopedLock l(statsLock());
  return Stats;
}

void resetStreamStats() {
  QXMISC::CScopedLock l(statsLock());
  Stats = CStreamStats();
}

}  // namespace QXSOUND
