// Benchmark on a real game level (default oa_dm3): the driver against the
// hand-written OpenGL 1.3 renderer of the same data, side by side in one run.
//
//   frame      one frame (clear, every batch, buffer swap, glFinish), at
//              640 x 480 and in a 16 x 12 pixel buffer, where the frame is
//              all submission; the driver with its hardware vertex buffer
//              and with the vertices in system memory;
//   GL calls   of one frame, the driver's reset after its swap counted
//              apart, with the calls of each side by name;
//   load       every picture and lightmap set up through setupTexture (the
//              driver builds the mipmaps) against glTexImage2D of the same
//              levels built beforehand; the texture memory the driver counts
//              against the bytes of the levels sent.
//
// Each figure is the median of repetitions that alternate the two sides
// (blocks of frames or one whole load each); the per-repetition ratios'
// median and middle half are printed beside.  Not a test: nothing is judged.
//
// Run: tools/wine-run build/bin/level_bench.exe [LEVEL] [REPETITIONS]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/level_archive.h"
#include "host/level_bsp.h"
#include "host/level_measure.h"
#include "host/level_view.h"

using namespace QXHOST;

namespace {

void countCalls(const CLevel& level) {
  const CLevelCamera camera = CLevelCamera::atSpawn(level.Spawns[0], 640, 480);
  for (const bool hard : {true, false}) {
    CLevelFrameCalls c;
    if (!countLevelFrameCalls(level, camera, hard, c)) return;
    std::printf("GL calls per frame, %s: driver %u (and %u in the reset after the swap), hand-written %u: "
                "ratio %.2f (%.2f with the reset)\n",
                hard ? "hardware vertex buffer" : "system memory", unsigned(c.Driver.size()), unsigned(c.Reset.size()),
                unsigned(c.Hand.size()), double(c.Driver.size()) / double(c.Hand.size()),
                double(c.Driver.size() + c.Reset.size()) / double(c.Hand.size()));
    std::printf("  driver frame: %s\n  driver reset: %s\n  hand-written frame: %s\n", callsByName(c.Driver).c_str(),
                callsByName(c.Reset).c_str(), callsByName(c.Hand).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = argc > 1 ? argv[1] : "oa_dm3";
  const int reps = argc > 2 ? std::max(3, std::atoi(argv[2])) : 21;
  CGameFiles files;
  CLevel level;
  if (!files.openFolder(defaultGameFolder()) || !level.load(files, name)) {
    std::printf("%s\n", files.error().empty() ? level.error().c_str() : files.error().c_str());
    return 1;
  }
  if (level.Spawns.empty()) return 1;
  std::printf("level %s: %u triangles in %u batches, %u pictures, %u lightmaps\n", name.c_str(),
              unsigned(level.triangleCount()), unsigned(level.Batches.size()), unsigned(level.Materials.size()),
              unsigned(level.LightMaps.size()));
  countCalls(level);
  timeLevelFrames(level, 640, 480, 5, reps);
  timeLevelFrames(level, 16, 12, 20, reps);
  timeLevelLoad(level, reps);
  return 0;
}
