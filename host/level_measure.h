// Measuring a level's frames on both renderers: the GL calls of one frame
// (the driver's reset after its buffer swap apart), and a timer that
// alternates the two sides.  Used by the demo (few repetitions) and by the
// level benchmark (level_bench.cpp).
//
// Lacks: statistics beyond the median and the middle half of the
// per-repetition ratios.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "host/level_bsp.h"
#include "host/level_view.h"
#include "misc/bench.h"

namespace QX3D {
class CDriverGL;
}

namespace QXHOST {

// The calls of one steady frame of each renderer, as the recording stand-in
// saw them on their way to OpenGL.
struct CLevelFrameCalls {
  std::vector<std::string> Driver;    // one frame, its SwapBuffers last
  std::vector<std::string> Reset;     // the rest of the driver's buffer swap
  std::vector<std::string> Hand;      // one frame, its SwapBuffers last
};

// Renders `camera`'s view twice on each side in a fresh off-screen driver of
// the camera's size (the second frame is counted); the driver with its
// hardware vertex buffer when `hard` (and the driver offers one).  False
// without a display.
bool countLevelFrameCalls(const CLevel& level, const CLevelCamera& camera, bool hard, CLevelFrameCalls& out);

// Frame times in a fresh off-screen driver of w x h at the first spawn point
// (blocks of `frames` frames, each frame cleared, drawn, swapped and
// finished), the driver with its hardware vertex buffer and with system
// memory against the hand-written renderer; printed.
void timeLevelFrames(const CLevel& level, uint32_t w, uint32_t h, int frames, int reps);
// Every texture set up through setupTexture (mipmaps built by the driver)
// against glTexImage2D of the levels built beforehand, with each picture
// copied into its texture during setupTexture and already in memory, and the
// texture memory the driver counts against the bytes sent; printed.
void timeLevelLoad(const CLevel& level, int reps);

// "name count, name count, ..." of a call list, the most frequent first.
std::string callsByName(const std::vector<std::string>& calls);

// Alternates A and B `reps` times after one untimed pair; `beforeA` and
// `beforeB` run untimed before each block.  Prints the times divided by
// `per` (a block's frames) and answers the ratio of the medians A / B.
template <class PA, class A, class PB, class B>
double alternate(const char* name, int reps, int per, PA beforeA, A a, PB beforeB, B b) {
  auto now = [] { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); };
  std::vector<double> ta, tb, ratios;
  for (int r = -1; r < reps; ++r) {
    beforeA();
    double t0 = now();
    a();
    const double da = (now() - t0) / per;
    beforeB();
    t0 = now();
    b();
    const double db = (now() - t0) / per;
    if (r < 0) continue;
    ta.push_back(da);
    tb.push_back(db);
    ratios.push_back(da / db);
  }
  const double ma = QXBENCH::median(ta), mb = QXBENCH::median(tb);
  std::sort(ratios.begin(), ratios.end());
  std::printf("%-48s driver ", name);
  QXBENCH::printTime(ma);
  std::printf("   hand-written ");
  QXBENCH::printTime(mb);
  std::printf("   ratio %.3f (per repetition: median %.3f, middle half %.3f..%.3f)\n", ma / mb, QXBENCH::median(ratios),
              ratios[ratios.size() / 4], ratios[(3 * ratios.size()) / 4]);
  std::fflush(stdout);
  return ma / mb;
}

}  // namespace QXHOST
