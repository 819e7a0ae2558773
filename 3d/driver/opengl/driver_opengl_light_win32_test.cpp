// Lights and fog on the real OpenGL context of an off-screen display: a lit
// triangle and fogged quads are drawn through the driver's matrices, lights
// and state cache, read back and compared with the fixed-function result
// computed by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/light.h"

namespace QX3D {
namespace {

const int kSize = 64;

// The driver's own off-screen display: a pixel buffer with its context made
// current and the initial state of setDisplay.
class RealContext : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Drv.init());
    ASSERT_TRUE(Drv.setDisplay(nullptr, CDisplayMode(kSize, kSize, 32, true, true)));
    ASSERT_EQ(8u, Drv.getMaxLightCount());
    gl().glClearColor(0, 0, 0, 0);
    gl().glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  void readPixel(int x, int y, uint8_t rgba[4]) {
    gl().glFinish();
    gl().glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  }

  CDriverGL Drv;
};

struct CVec {
  double x, y, z;
};
CVec sub(CVec a, CVec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(CVec a, CVec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
CVec unit(CVec a) {
  const double l = std::sqrt(dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

// Views of a camera at `cam` looking along the engine's forward axis (+y).
const struct {
  const char* name;
  bool cameraRelative;
} kViews[] = {{"camera-relative view", true}, {"plain view", false}};

void setView(CDriverGL& drv, CVector3f cam, bool cameraRelative) {
  CMatrix4 view;  // the inverse of the camera's world matrix (a translation)
  view.setPos(CVector3f(-cam.x, -cam.y, -cam.z));
  if (cameraRelative)
    drv.setupCameraViewMatrix(view, cam);
  else
    drv.setupViewMatrix(view);
  drv.setupModelMatrix(CMatrix4());  // geometry is given in world coordinates
}

// The fixed-function diffuse factor of one light at a vertex (offsets from
// the camera; the normal faces the camera; no attenuation).
struct CLightCase {
  const char* name;
  uint32_t mode;
  CVec offset;  // point and spot
  CVec dir;     // directional and spot
  double cutoffDeg;

  double factor(CVec vertex) const {
    const CVec l = mode == CLightDesc::LightDirectional ? unit(CVec{-dir.x, -dir.y, -dir.z})
                                                        : unit(sub(offset, vertex));
    double f = std::max(0.0, dot(CVec{0, -1, 0}, l));
    if (mode == CLightDesc::LightSpot) {
      const double c = dot(unit(dir), CVec{-l.x, -l.y, -l.z});
      if (c < std::cos(cutoffDeg * 3.14159265358979 / 180)) f = 0;  // outside the cone; exponent 0
    }
    return f;
  }
};

TEST_F(RealContext, LightsLightTheTriangleAsFixedFunctionPredicts) {
  const CVector3f cam(1000, 2000, 30);
  // A triangle 2 units ahead of the camera, facing it.
  const CVec offsets[3] = {{-0.5, 2, -0.5}, {0.5, 2, -0.5}, {0, 2, 0.5}};
  const float diffuse[4] = {0.8f, 0.6f, 0.4f, 1.0f};
  const float black[4] = {0, 0, 0, 1};
  const CLightCase lights[] = {
      {"point between camera and triangle", CLightDesc::LightPoint, {0.2, 1, 0}, {0, 0, 0}, 0},
      {"directional shining forward and down", CLightDesc::LightDirectional, {0, 0, 0}, {0, 1, -1}, 0},
      {"spot aimed at the triangle", CLightDesc::LightSpot, {0.2, 1, 0}, {0, 1, 0}, 60},
      {"spot aimed away", CLightDesc::LightSpot, {0.2, 1, 0}, {0, -1, 0}, 60},
  };

  for (const auto& v : kViews) {
    for (const CLightCase& lc : lights) {
      const std::string what = std::string(v.name) + ", " + lc.name;
      gl().glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      Drv.setFrustum(-0.5f, 0.5f, -0.5f, 0.5f, 1, 10, true);
      Drv.setAmbientColor(CColorRGBA(0, 0, 0, 255));
      CLightDesc light;
      light.Mode = lc.mode;
      light.Ambient = CColorRGBA(0, 0, 0);
      light.Diffuse = CColorRGBA(255, 255, 255);
      light.Specular = CColorRGBA(0, 0, 0);
      light.Position = CVector3f(cam.x + float(lc.offset.x), cam.y + float(lc.offset.y), cam.z + float(lc.offset.z));
      light.Direction = CVector3f(float(lc.dir.x), float(lc.dir.y), float(lc.dir.z));
      light.Cutoff = float(lc.cutoffDeg * 3.14159265358979 / 180);
      Drv.setLight(0, light);
      Drv.enableLight(0, true);
      setView(Drv, cam, v.cameraRelative);
      Drv._StateCache.enableLighting(true);
      Drv._StateCache.setAmbient(0x000000FF, black);
      Drv._StateCache.setDiffuse(0xCC9966FF, diffuse);
      Drv.refreshRenderSetup();

      gl().glBegin(GL_TRIANGLES);
      gl().glNormal3f(0, -1, 0);
      for (const CVec& o : offsets) gl().glVertex3f(cam.x + float(o.x), cam.y + float(o.y), cam.z + float(o.z));
      gl().glEnd();

      // Per-vertex lighting, then Gouraud interpolation at the pixel centre.
      // Every vertex is at eye depth 2, where the frustum maps eye x, z in
      // [-1, 1] onto the 64 pixels.
      double lit[3], wx[3], wy[3];
      for (int i = 0; i < 3; ++i) {
        lit[i] = lc.factor(offsets[i]);
        wx[i] = (offsets[i].x + 1) * kSize / 2;
        wy[i] = (offsets[i].z + 1) * kSize / 2;
      }
      const int px = 32, py = 28;
      const double cx = px + 0.5, cy = py + 0.5;
      const double area = (wx[1] - wx[0]) * (wy[2] - wy[0]) - (wx[2] - wx[0]) * (wy[1] - wy[0]);
      const double b1 = ((cx - wx[0]) * (wy[2] - wy[0]) - (wx[2] - wx[0]) * (cy - wy[0])) / area;
      const double b2 = ((wx[1] - wx[0]) * (cy - wy[0]) - (cx - wx[0]) * (wy[1] - wy[0])) / area;
      const double nl = lit[0] * (1 - b1 - b2) + lit[1] * b1 + lit[2] * b2;

      uint8_t rgba[4];
      readPixel(px, py, rgba);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(255.0 * diffuse[c] * nl, rgba[c], 3.0) << what << ", channel " << c;
      uint8_t outside[4];
      readPixel(4, 4, outside);
      EXPECT_EQ(0, outside[0] + outside[1] + outside[2]) << what;
    }
  }
}

TEST_F(RealContext, LinearFogBlendsTowardsItsColourWithEyeDistance) {
  const CVector3f cam(-500, 4000, 12);
  Drv.setFrustum(-0.5f, 0.5f, -0.5f, 0.5f, 1, 40, true);
  Drv.setupFog(2, 10, CColorRGBA(0, 0, 255, 255));
  Drv.enableFog(true);
  const float distances[] = {1.5f, 3, 5, 8, 12};
  for (const auto& v : kViews) {
    for (float d : distances) {
      gl().glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      setView(Drv, cam, v.cameraRelative);
      Drv.refreshRenderSetup();
      gl().glColor4ub(255, 255, 255, 255);
      gl().glBegin(GL_QUADS);
      const float s = d * 0.2f;  // covers the centre at any distance
      gl().glVertex3f(cam.x - s, cam.y + d, cam.z - s);
      gl().glVertex3f(cam.x + s, cam.y + d, cam.z - s);
      gl().glVertex3f(cam.x + s, cam.y + d, cam.z + s);
      gl().glVertex3f(cam.x - s, cam.y + d, cam.z + s);
      gl().glEnd();

      const double f = std::min(1.0, std::max(0.0, (10.0 - d) / (10.0 - 2.0)));
      uint8_t rgba[4];
      readPixel(32, 32, rgba);
      EXPECT_NEAR(255 * f, rgba[0], 3.0) << v.name << " at " << d;
      EXPECT_NEAR(255 * f, rgba[1], 3.0) << v.name << " at " << d;
      EXPECT_NEAR(255, rgba[2], 3.0) << v.name << " at " << d;
    }
  }
}

}  // namespace
}  // namespace QX3D
