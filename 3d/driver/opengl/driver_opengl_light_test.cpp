// Lights and fog through the recording stand-in: what setLight sends at once,
// what the flush sends under the view, and the fog calls.
#include <gtest/gtest.h>

#include <functional>

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/gl_recorder.h"
#include "3d/light.h"

namespace QX3D {
namespace {

typedef std::vector<std::string> TLines;

// The channel values divide by 255 into short decimals (51 gives 0.2), so expected call strings
// stay exact. The ambient alpha of 7 and diffuse alpha of 0 are there to show that setLight
// ignores them and sends 1.
CLightDesc light(uint32_t mode, CVector3f pos, CVector3f dir) {
  CLightDesc l;
  l.Mode = mode;
  l.Ambient = CColorRGBA(0, 0, 0, 7);
  l.Diffuse = CColorRGBA(255, 51, 0, 0);
  l.Specular = CColorRGBA(255, 255, 255);
  l.Position = pos;
  l.Direction = dir;
  l.Exponent = 2;
  l.Cutoff = 0.78539816f;  // pi / 4
  l.ConstantAttenuation = 1;
  l.LinearAttenuation = 0.5f;
  l.QuadraticAttenuation = 0.25f;
  return l;
}

// initLights must run before a test touches a light, because setLight and enableLight reject
// indices from _MaxLight up. Clearing the recorder afterwards drops the calls made by initLights,
// so tests can compare the whole call list. Rec is declared before Drv and therefore outlives it.
class DriverLight : public ::testing::Test {
 protected:
  void SetUp() override {
    Rec.install();
    Rec.claimInteger(GL_MAX_LIGHTS, 8);
    Drv.initLights();
    Rec.clear();
  }
  CGlRecorder Rec;
  CDriverGL Drv;
};

TEST(DriverLightCount, MaxLightIsTheContextsCountCappedAtEight) {
  const struct {
    GLint claimed;
    uint32_t expected;
  } cases[] = {{12, 8}, {8, 8}, {2, 2}};
  // A new recorder and driver per case keep the call list to what one initLights makes. A claim of
  // 12 is cut to 8, the size of the driver's light arrays, while 2 passes through.
  for (const auto& c : cases) {
    CGlRecorder rec;
    rec.install();
    rec.claimInteger(GL_MAX_LIGHTS, c.claimed);
    CDriverGL drv;
    drv.initLights();
    EXPECT_EQ(c.expected, drv.getMaxLightCount()) << c.claimed;
    EXPECT_EQ((TLines{"glGetIntegerv(0x0D31, ptr)", "glEnable(0x4000)"}), rec.calls());
    for (bool e : drv._LightEnable) EXPECT_FALSE(e);
  }
}

TEST_F(DriverLight, SetLightSendsColoursAttenuationAndSpotAtOnce) {
  // 0x4002 is GL_LIGHT0 + 2. 0x1200 to 0x1202 are ambient, diffuse and specular, and 0x1207 to
  // 0x1209 the constant, linear and quadratic attenuation.
  const TLines common = {"glLightfv(0x4002, 0x1200, {0,0,0,1})", "glLightfv(0x4002, 0x1201, {1,0.2,0,1})",
                         "glLightfv(0x4002, 0x1202, {1,1,1,1})", "glLightf(0x4002, 0x1207, 1)",
                         "glLightf(0x4002, 0x1208, 0.5)", "glLightf(0x4002, 0x1209, 0.25)"};
  // The call order counts: a spot sends its exponent (0x1205) before its cut-off (0x1206), the
  // other modes reset the cut-off first. The spot's pi / 4 radians become 45 degrees.
  const struct {
    const char* name;
    uint32_t mode;
    TLines tail;
  } cases[] = {
      {"directional", CLightDesc::LightDirectional, {"glLighti(0x4002, 0x1206, 180)", "glLighti(0x4002, 0x1205, 0)"}},
      {"point", CLightDesc::LightPoint, {"glLighti(0x4002, 0x1206, 180)", "glLighti(0x4002, 0x1205, 0)"}},
      {"spot: cut-off in degrees", CLightDesc::LightSpot, {"glLightf(0x4002, 0x1205, 2)", "glLightf(0x4002, 0x1206, 45)"}},
  };
  for (const auto& c : cases) {
    Rec.clear();
    // No flush runs between cases, so without this reset the flags left set by one case would
    // satisfy the check in the next.
    Drv._SetupDirty = Drv._LightSetupDirty = false;
    Drv.setLight(2, light(c.mode, CVector3f(1, 2, 3), CVector3f(0, 0, -1)));
    TLines expected = common;
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(expected, Rec.calls()) << c.name;
    EXPECT_TRUE(Drv._LightSetupDirty && Drv._SetupDirty) << c.name;
  }
}

TEST_F(DriverLight, IndicesBeyondTheUsableLightsAreIgnored) {
  // With eight lights the valid indices are 0 to 7, so 8 is the first one refused. The early
  // return comes before the dirty flags are set, which the last two checks rely on.
  Drv.setLight(8, light(CLightDesc::LightPoint, CVector3f(), CVector3f()));
  Drv.enableLight(8, true);
  Drv.enableLight(200, false);
  EXPECT_EQ(TLines(), Rec.calls());
  EXPECT_FALSE(Drv._SetupDirty);
  EXPECT_FALSE(Drv._LightSetupDirty);
}

TEST_F(DriverLight, FlushSendsEnabledLightsUnderTheViewRelativeToTheCamera) {
  CMatrix4 view;
  view.setPos(CVector3f(0, 0, -4));
  Drv.setLight(0, light(CLightDesc::LightDirectional, CVector3f(), CVector3f(0, 0, -1)));
  Drv.setLight(1, light(CLightDesc::LightPoint, CVector3f(9, 9, 9), CVector3f()));  // stays disabled
  // Less the camera position (100, 200, 300), this light is sent as (1, 2, 3).
  Drv.setLight(2, light(CLightDesc::LightPoint, CVector3f(101, 202, 303), CVector3f()));
  Drv.setLight(3, light(CLightDesc::LightSpot, CVector3f(100, 200, 300), CVector3f(0, 1, 0)));
  Drv.enableLight(0, true);
  Drv.enableLight(2, true);
  Drv.enableLight(3, true);
  Drv.setupCameraViewMatrix(view, CVector3f(100, 200, 300));
  Rec.clear();
  Drv.refreshRenderSetup();

  // The view alone: basis x view, translation dropped for the camera view.
  const std::string viewLoad = "glLoadMatrixf({1,0,0,0,0,0,-1,0,0,1,0,0,0,0,0,1})";
  // 0x1203 is the position and 0x1204 the spot direction. The fourth component is 0 for the
  // directional light and 1 for the others. Light 1 leaves no call, and one push and pop enclose
  // all three enabled lights.
  const TLines expected = {"glPushMatrix()", viewLoad,
                           "glLightfv(0x4000, 0x1203, {0,0,1,0})",  // points towards the light
                           "glLightfv(0x4002, 0x1203, {1,2,3,1})",
                           "glLightfv(0x4003, 0x1204, {0,1,0})",
                           "glLightfv(0x4003, 0x1203, {0,0,0,1})",  // at the camera: the eye
                           "glPopMatrix()",
                           "glLoadMatrixf({1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1})"};  // the model view
  EXPECT_EQ(expected, Rec.calls());
  EXPECT_FALSE(Drv._LightSetupDirty);
}

TEST_F(DriverLight, FlushWithoutEnabledLightsSendsNothingAndEnableDoesNotDirty) {
  Drv.setLight(0, light(CLightDesc::LightPoint, CVector3f(1, 1, 1), CVector3f()));
  // With this flag set, the flush would also load the model-view matrix and the empty call list
  // below would not hold.
  Drv._ModelViewDirty = false;  // only the lights pending
  Rec.clear();
  Drv.refreshRenderSetup();
  EXPECT_EQ(TLines(), Rec.calls());
  // The flag is cleared even when no light was sent. The matrix is pushed only on meeting the
  // first enabled light, so no push or pop appears either.
  EXPECT_FALSE(Drv._LightSetupDirty);
  EXPECT_FALSE(Drv._SetupDirty);

  Drv.enableLight(0, true);
  EXPECT_EQ(TLines{"glEnable(0x4000)"}, Rec.calls());
  EXPECT_FALSE(Drv._SetupDirty) << "a light switched on keeps its last sent position";
}

TEST_F(DriverLight, AmbientAndFogCalls) {
  // The cases share one driver and run in order, and the checks after the loop depend on what they
  // leave behind: fog last switched off, and a fog colour whose alpha is 102 / 255 = 0.4.
  struct {
    const char* name;
    std::function<void(CDriverGL&)> run;
    TLines expected;
  } cases[] = {
      {"ambient alpha is always 1", [](CDriverGL& d) { d.setAmbientColor(CColorRGBA(255, 0, 51, 0)); },
       {"glLightModelfv(0x0B53, {1,0,0.2,1})"}},
      {"enableFog always calls", [](CDriverGL& d) { d.enableFog(true); d.enableFog(true); d.enableFog(false); },
       {"glEnable(0x0B60)", "glEnable(0x0B60)", "glDisable(0x0B60)"}},
      {"linear fog keeps the colour's alpha",
       [](CDriverGL& d) { d.setupFog(10, 100, CColorRGBA(255, 0, 51, 102)); },
       {"glFogf(0x0B65, 9729)", "glFogf(0x0B63, 10)", "glFogf(0x0B64, 100)", "glFogfv(0x0B66, {1,0,0.2,0.4})"}},
  };
  for (auto& c : cases) {
    Rec.clear();
    c.run(Drv);
    EXPECT_EQ(c.expected, Rec.calls()) << c.name;
  }
  EXPECT_FALSE(Drv.isFogEnabled());
  EXPECT_FLOAT_EQ(0.4f, Drv._CurrentFogColor[3]);
  Drv.enableFog(true);
  EXPECT_TRUE(Drv.isFogEnabled());
}

}  // namespace
}  // namespace QX3D
