// The GL calls and times of level frames and of the level load on both
// renderers (level_measure.h).
#include "host/level_measure.h"

#include <map>

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/gl_recorder.h"

namespace QXHOST {

using QX3D::gl;

bool countLevelFrameCalls(const CLevel& level, const CLevelCamera& camera, bool hard, CLevelFrameCalls& out) {
  QX3D::CGlRecorder rec;
  // The recorder passes each call on to the real table, so frames are truly drawn while their
  // calls are listed.
  rec.forwardTo(&QX3D::realGlTable());
  rec.install();
  QX3D::CDriverGL drv;
  drv.init();  // false when another driver registered the window class: harmless
  if (!drv.setDisplay(nullptr, QX3D::CDisplayMode(camera.Width, camera.Height, 32, true, true))) return false;
  {
    // The inner block destroys both scenes before drv.release() takes the display away.
    CLevelDriverScene scene(level);
    CLevelGlScene hand(level);
    scene.uploadTextures(drv);
    hand.uploadTextures();
    if (hard) scene.useHardwareBuffer(drv);
    scene.render(drv, camera);
    drv.swapBuffers();
    // The first frame only warms up: clearing here keeps one-time calls out of the count, so the
    // list describes a steady frame.
    rec.clear();
    scene.render(drv, camera);
    out.Driver = rec.calls();
    rec.clear();
    drv.swapBuffers();
    // SwapBuffers belongs to the frame; what follows it is the reset.
    out.Reset = rec.calls();
    // An empty list has no front() to move. Otherwise the first call of the swap goes to the end
    // of Driver, so a swap that records four calls leaves three in Reset.
    if (!out.Reset.empty()) {
      out.Driver.push_back(out.Reset.front());
      out.Reset.erase(out.Reset.begin());
    }
    hand.takeFromDriver();
    hand.render(camera);
    // Swapping through the table instead of drv.swapBuffers() keeps the driver's reset out of the
    // hand-written renderer's count.
    QX3D::gl().SwapBuffers(drv._DeviceContext);
    rec.clear();
    hand.render(camera);
    QX3D::gl().SwapBuffers(drv._DeviceContext);
    out.Hand = rec.calls();
    hand.leaveToDriver();
    drv.swapBuffers();
    scene.releaseHardwareBuffer(drv);
    hand.deleteTextures();
  }
  drv.release();
  return true;
}

std::string callsByName(const std::vector<std::string>& calls) {
  std::map<std::string, unsigned> n;
  // Arguments are cut off at the bracket, so glEnable(1) and glEnable(2) count as one name.
  // Without a bracket find() gives npos and the whole string is kept.
  for (const std::string& c : calls) ++n[c.substr(0, c.find('('))];
  std::vector<std::pair<unsigned, std::string>> sorted;
  for (auto& e : n) sorted.emplace_back(e.second, e.first);
  // Equal counts fall back to the name, since std::sort does not keep the map's order among
  // equals.
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  std::string s;
  for (auto& e : sorted) s += (s.empty() ? "" : ", ") + e.second + " " + std::to_string(e.first);
  return s;
}

namespace {

// Driver and camera for one timing run. After a successful open() the caller must call
// Drv.release(), once its scenes are gone.
struct CRun {
  QX3D::CDriverGL Drv;
  CLevelCamera Camera;
  bool open(const CLevel& level, uint32_t w, uint32_t h) {
    Drv.init();
    if (!Drv.setDisplay(nullptr, QX3D::CDisplayMode(w, h, 32, true, true))) return false;
    // The level needs at least one spawn point; an empty list is not checked here.
    Camera = CLevelCamera::atSpawn(level.Spawns[0], w, h);
    return true;
  }
};

}  // namespace

// Frame times at one size, per frame (blocks of `frames`).
void timeLevelFrames(const CLevel& level, uint32_t w, uint32_t h, int frames, int reps) {
  CRun run;
  if (!run.open(level, w, h)) {
    std::printf("no %u x %u pixel buffer\n", unsigned(w), unsigned(h));
    return;
  }
  QX3D::CDriverGL& drv = run.Drv;
  {
    CLevelDriverScene scene(level);
    CLevelGlScene hand(level);
    scene.uploadTextures(drv);
    hand.uploadTextures();
    QX3D::CGlEntryTable& g = gl();
    // Tells whether the hand-written renderer holds the GL state. toDriver runs first of all, when
    // there is nothing to give back yet.
    bool handHolds = false;
    auto driverFrames = [&] {
      for (int f = 0; f < frames; ++f) {
        scene.render(drv, run.Camera);
        drv.swapBuffers();
        // glFinish waits until the frame is really drawn, so the block's time covers the drawing
        // and not just the issuing of calls.
        g.glFinish();
      }
    };
    auto handFrames = [&] {
      for (int f = 0; f < frames; ++f) {
        hand.render(run.Camera);
        g.SwapBuffers(drv._DeviceContext);
        g.glFinish();
      }
    };
    auto toDriver = [&] {
      if (handHolds) hand.leaveToDriver();
      handHolds = false;
      drv.swapBuffers();
    };
    auto toHand = [&] {
      hand.takeFromDriver();
      handHolds = true;
    };
    char name[96];
    for (const bool hard : {true, false}) {
      // When the driver refuses a hardware buffer, only the system memory run is printed.
      if (hard && !scene.useHardwareBuffer(drv)) continue;
      std::snprintf(name, sizeof(name), "frame %ux%u, %s (blocks of %d)", unsigned(w), unsigned(h),
                    hard ? "hardware vertex buffer" : "system memory", frames);
      alternate(name, reps, frames, toDriver, driverFrames, toHand, handFrames);
      // alternate() ends with a hand-written block, so the state goes back to the driver before
      // its buffer is released or the next run starts.
      toDriver();
      if (hard) scene.releaseHardwareBuffer(drv);
    }
  }
  drv.release();
}

void timeLevelLoad(const CLevel& level, int reps) {
  CRun run;
  // No frame is drawn here, so a tiny buffer is enough.
  if (!run.open(level, 64, 64)) return;
  QX3D::CDriverGL& drv = run.Drv;
  {
    CLevelDriverScene scene(level);
    CLevelGlScene hand(level);
    QX3D::CGlEntryTable& g = gl();
    char name[96];
    // First as an engine loads: each picture copied into its texture by
    // generate() inside setupTexture; then with the pictures already in the
    // textures, as the hand-written side has its levels.
    for (const bool inMemory : {false, true}) {
      std::snprintf(name, sizeof(name), "level load, %u textures%s", unsigned(scene.textureCount()),
                    inMemory ? ", pictures in memory" : "");
      alternate(
          name, reps, 1,
          [&] {
            // Making the textures anew is untimed and gives every repetition a full upload to
            // measure.
            scene.makeTextures();
            if (inMemory) scene.generateTextures();
          },
          [&] {
            scene.uploadTextures(drv);
            g.glFinish();
          },
          [&] { hand.deleteTextures(); },
          [&] {
            hand.uploadTextures();
            g.glFinish();
          });
    }
    // The sizes are read before deleteTextures(), while the last upload of each side still stands.
    std::printf("texture memory: the driver counts %u bytes, the levels sent hold %u bytes\n",
                unsigned(drv.getAllocatedTextureMemory()), unsigned(hand.uploadedBytes()));
    hand.deleteTextures();
  }
  drv.release();
}

}  // namespace QXHOST
