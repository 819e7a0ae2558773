// The demo's game level: read, drawn through the driver at the first spawn
// point, saved; then drawn once more by the driver code linked into the demo
// and by the hand-written renderer, each frame's OpenGL calls counted by the
// recording stand-in on their way to OpenGL.
//
// Lacks: moving through the level; the benchmark (level_bench.cpp) measures
// at length.
#include "host/level_demo.h"

#include <chrono>
#include <cstdio>

#include "3d/driver.h"
#include "host/demo_png.h"
#include "host/level_archive.h"
#include "host/level_bsp.h"
#include "host/level_measure.h"
#include "host/level_view.h"


using namespace QXHOST;

namespace {

const uint32_t Width = 640, Height = 480;

double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The calls of one frame on each side, and the frame times side by side
// (a short run; the level benchmark measures at length).
void compareRenderers(const CLevel& level, const CLevelCamera& camera) {
  CLevelFrameCalls c;
  if (!countLevelFrameCalls(level, camera, true, c)) {
    std::printf("level: the counted driver has no off-screen display\n");
    return;
  }
  std::printf("GL calls per frame: driver %u (and %u in the reset after the swap), hand-written OpenGL 1.3 "
              "renderer %u: ratio %.2f\n",
              unsigned(c.Driver.size()), unsigned(c.Reset.size()), unsigned(c.Hand.size()),
              double(c.Driver.size()) / double(c.Hand.size()));
  std::printf("  driver: %s\n  hand-written: %s\n", callsByName(c.Driver).c_str(), callsByName(c.Hand).c_str());
  std::printf("side by side (medians of 5 alternating blocks; level_bench.exe measures at length):\n");
  timeLevelFrames(level, camera.Width, camera.Height, 2, 5);
  timeLevelFrames(level, 16, 12, 5, 5);
  timeLevelLoad(level, 5);
}

}  // namespace

int runLevelDemo(QX3D::IDriver& drv, const std::string& name, const std::string& pngPath) {
  const std::string folder = defaultGameFolder();
  CGameFiles files;
  CLevel level;
  auto t0 = std::chrono::steady_clock::now();
  if (!files.openFolder(folder) || !level.load(files, name)) {
    std::printf("level: %s (install openarena-081-maps, openarena-081-textures and "
                "openarena-085-data: tools/setup.sh does)\n",
                files.error().empty() ? level.error().c_str() : files.error().c_str());
    return 1;
  }
  const double readTime = secondsSince(t0);
  if (level.Spawns.empty()) {
    std::printf("level: %s has no spawn point\n", name.c_str());
    return 1;
  }
  const CLevelCounts& c = level.Counts;
  std::printf("level %s: %u faces (%u polygons, %u meshes, %u patches; %u billboards, %u by their shaders and %u "
              "without a picture left out), %u vertices, %u triangles in %u batches, %u pictures, %u lightmaps; "
              "read and decoded in %.0f ms\n",
              name.c_str(), unsigned(c.Faces), unsigned(c.Polygons), unsigned(c.Meshes), unsigned(c.Patches),
              unsigned(c.Billboards), unsigned(c.SkippedByShader), unsigned(c.MissingPicture),
              unsigned(level.Vertices.size()), unsigned(level.triangleCount()), unsigned(level.Batches.size()),
              unsigned(level.Materials.size()), unsigned(level.LightMaps.size()), readTime * 1e3);
  drv.init();  // answers false when the window class is there already (an earlier display)
  if (!drv.setDisplay(nullptr, QX3D::CDisplayMode(Width, Height, 32, true, true))) {
    std::printf("level: no off-screen OpenGL display\n");
    return 1;
  }
  const CLevelCamera camera = CLevelCamera::atSpawn(level.Spawns[0], Width, Height);
  {
    CLevelDriverScene scene(level);
    const bool hard = scene.useHardwareBuffer(drv);
    t0 = std::chrono::steady_clock::now();
    scene.uploadTextures(drv);
    const double uploadTime = secondsSince(t0);
    scene.render(drv, camera);
    drv.swapBuffers();
    t0 = std::chrono::steady_clock::now();
    scene.render(drv, camera);
    QX3D::CPrimitiveCounters in, out;
    drv.getPrimitiveCounters(in, out);
    std::printf("level frame: %u triangles drawn (%u requested), %u material set-ups, vertices in %s; "
                "%u textures uploaded in %.0f ms, %u bytes of texture memory\n",
                unsigned(out.NTriangles), unsigned(in.NTriangles), unsigned(drv.getSetupMaterialCount()),
                hard ? "one hardware vertex buffer" : "system memory", scene.textureCount(), uploadTime * 1e3,
                unsigned(drv.getAllocatedTextureMemory()));
    const bool saved = saveFramePng(drv, pngPath);
    std::printf("level frame drawn in %.1f ms, %s %s\n", secondsSince(t0) * 1e3, saved ? "saved as" : "NOT saved as",
                pngPath.c_str());
    drv.swapBuffers();
    scene.releaseHardwareBuffer(drv);
    if (!saved) return 1;
  }
  drv.release();
  compareRenderers(level, camera);
  return 0;
}
