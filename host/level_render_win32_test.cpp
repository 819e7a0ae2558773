// Real game levels through the driver, checked pixel for pixel against the
// hand-written OpenGL 1.3 renderer of the same data (two units in
// GL_MODULATE, the same mipmaps): three views of each of two levels, with the
// vertices in the driver's hardware vertex buffer and in system memory.
//
// The levels are read where Debian installs OpenArena's game data
// (tools/setup.sh installs it); without it the tests are skipped.
#include <gtest/gtest.h>

#include <memory>

#include "3d/driver/opengl/driver_opengl.h"
#include "host/level_archive.h"
#include "host/level_bsp.h"
#include "host/level_view.h"

using namespace QXHOST;

namespace {

const uint32_t Width = 320, Height = 240;

struct CFrameDiff {
  uint32_t Different = 0, Lit = 0;  // pixels that differ; pixels not black in the driver's frame
  uint32_t MaxDelta = 0;
};

CFrameDiff diff(const QXMISC::CBitmap& a, const QXMISC::CBitmap& b) {
  CFrameDiff d;
  const std::vector<uint8_t>& pa = a.getPixels(0);
  const std::vector<uint8_t>& pb = b.getPixels(0);
  if (pa.size() != pb.size()) {
    d.Different = ~0u;
    return d;
  }
  for (size_t p = 0; p + 3 < pa.size(); p += 4) {
    uint32_t delta = 0;
    for (int c = 0; c < 3; ++c) delta = std::max<uint32_t>(delta, uint32_t(std::abs(pa[p + c] - pb[p + c])));
    d.Different += delta != 0;
    d.MaxDelta = std::max(d.MaxDelta, delta);
    d.Lit += pa[p] + pa[p + 1] + pa[p + 2] > 24;
  }
  return d;
}

class LevelRender : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (!_Files.openFolder(defaultGameFolder())) GTEST_SKIP() << _Files.error() << " (the game data is not installed)";
    ASSERT_TRUE(_Level.load(_Files, GetParam())) << _Level.error();
    ASSERT_GE(_Level.Spawns.size(), 3u);
    _Drv.init();
    ASSERT_TRUE(_Drv.setDisplay(nullptr, QX3D::CDisplayMode(Width, Height, 32, true, true)));
  }
  void TearDown() override { _Drv.release(); }

  CGameFiles _Files;
  CLevel _Level;
  QX3D::CDriverGL _Drv;
};

TEST_P(LevelRender, DriverFrameEqualsHandWrittenRenderer) {
  CLevelGlScene hand(_Level);
  hand.uploadTextures();
  {
    CLevelDriverScene scene(_Level);
    scene.uploadTextures(_Drv);
    for (const bool hard : {true, false}) {
      if (hard) {
        ASSERT_TRUE(scene.useHardwareBuffer(_Drv));
      }
      const size_t n = _Level.Spawns.size();
      for (const size_t spawn : {size_t(0), n / 2, n - 1}) {
        SCOPED_TRACE(std::string(GetParam()) + " at spawn point " + std::to_string(spawn) +
                     (hard ? ", hardware vertex buffer" : ", system memory"));
        const CLevelCamera camera = CLevelCamera::atSpawn(_Level.Spawns[spawn], Width, Height);
        QXMISC::CBitmap drawn, expected;
        scene.render(_Drv, camera);
        QX3D::CPrimitiveCounters in, out;
        _Drv.getPrimitiveCounters(in, out);
        EXPECT_EQ(out.NTriangles, _Level.triangleCount());
        _Drv.readColorBuffer(drawn);
        _Drv.swapBuffers();
        hand.takeFromDriver();
        hand.render(camera);
        _Drv.readColorBuffer(expected);
        hand.leaveToDriver();
        _Drv.swapBuffers();
        const CFrameDiff d = diff(drawn, expected);
        EXPECT_EQ(d.Different, 0u) << "largest difference " << d.MaxDelta;
        // Not a comparison of two black frames: most of the view shows the level.
        EXPECT_GT(d.Lit, Width * Height / 2);
      }
      if (hard) scene.releaseHardwareBuffer(_Drv);
    }
  }
  hand.deleteTextures();
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelRender, ::testing::Values("oa_dm3", "oa_dm1"));

}  // namespace
