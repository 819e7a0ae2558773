// Driver matrices through the recording stand-in: projection calls, the change
// of basis, camera-relative model views, the deferred load and normalisation.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/gl_recorder.h"

namespace QX3D {
namespace {

// Checks the driver's matrix code from two sides: the text of the OpenGL calls a recorder
// receives, and the matrices left in the driver's own members. Expected matrices are built from
// plain float arrays multiplied here, so the driver's CMatrix4 products are not measured against
// themselves. Setting a matrix changes driver state alone; refreshRenderSetup() turns it into
// recorded calls, so tests that look at calls refresh first. Several tests clear the recorder
// between steps, which leaves each expectation with the calls of its own step.
typedef std::vector<std::string> TLines;

// Plain column-major 4x4 arithmetic for reference results.
struct CRef {
  // Column c, row r is m[c * 4 + r], so a translation sits in m[12], m[13] and m[14].
  float m[16];
};
CRef refOf(const CMatrix4& x) {
  CRef r;
  for (int i = 0; i < 16; ++i) r.m[i] = x.get()[i];
  return r;
}
// The product a x b applies b to a point first, then a.
CRef refMul(const CRef& a, const CRef& b) {
  CRef r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      // Starting at +0 keeps a term of -0 from surviving the sum; otherwise printed() could give
      // "-0" and fail a comparison of text.
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[k * 4 + row] * b.m[c * 4 + k];
      r.m[c * 4 + row] = s;
    }
  return r;
}
CRef refTrans(float x, float y, float z) {
  // The initialiser runs column by column, hence x, y, z in the last four values.
  CRef r = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}};
  return r;
}
// Engine to OpenGL eye axes: (x, y, z) -> (x, z, -y).
const CRef kBasis = {{1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1}};

std::string printed(const float* m) {
  std::string s = "{";
  char buf[32];
  for (int i = 0; i < 16; ++i) {
    // The text is compared with the recorder's, so the number format and the commas have to match
    // it exactly.
    std::snprintf(buf, sizeof(buf), i ? ",%g" : "%g", m[i]);
    s += buf;
  }
  return s + "}";
}

void expectMatrix(const CRef& want, const CMatrix4& got, const std::string& what) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(want.m[i], got.get()[i], 1e-4) << what << " element " << i;
}

CMatrix4 trans(float x, float y, float z) {
  CMatrix4 m;
  m.setPos(CVector3f(x, y, z));
  return m;
}
// A quarter turn about the engine's up axis, with a translation.
CMatrix4 quarterTurn(float x, float y, float z) {
  CMatrix4 m;
  // The arguments are the images of the X, Y and Z axes: X goes to Y and Y to -X. As the turn does
  // not commute with a translation, a product in the wrong order shows up.
  m.setRot(CVector3f(0, 1, 0), CVector3f(-1, 0, 0), CVector3f(0, 0, 1), true);
  m.setPos(CVector3f(x, y, z));
  return m;
}

class DriverMatrix : public ::testing::Test {
 protected:
  void SetUp() override { Rec.install(); }
  // Declared before Drv, so it is destroyed after the driver.
  CGlRecorder Rec;
  CDriverGL Drv;
};

TEST_F(DriverMatrix, SetFrustumLoadsTheProjectionAndReturnsToModelView) {
  Drv.setFrustum(-1, 1, -0.75f, 0.75f, 1, 101, true);
  Drv.setFrustum(0, 640, 0, 480, -1, 3, false);
  const TLines expected = {"glMatrixMode(0x1701)", "glLoadIdentity()", "glFrustum(-1, 1, -0.75, 0.75, 1, 101)",
                           "glMatrixMode(0x1700)", "glMatrixMode(0x1701)", "glLoadIdentity()",
                           "glOrtho(0, 640, 0, 480, -1, 3)", "glMatrixMode(0x1700)"};
  EXPECT_EQ(expected, Rec.calls());
  // The second call decides: 1 / (3 - (-1)) = 0.25, where the first would have left 1 / (101 - 1)
  // = 0.01.
  EXPECT_FLOAT_EQ(0.25f, Drv._DepthRangeScale);
}

TEST_F(DriverMatrix, TwoModelMatricesThenOneDrawLoadTheSecondOnce) {
  Drv.setupViewMatrix(quarterTurn(1, 2, 3));
  Drv.setupModelMatrix(trans(7, 7, 7));
  Drv.setupModelMatrix(trans(1, 0, 0));
  EXPECT_EQ(TLines(), Rec.calls()) << "nothing is sent before a draw";
  Drv.refreshRenderSetup();
  // The first refresh cleared the dirty flags, so this one must add no call.
  Drv.refreshRenderSetup();

  // The model origin (1, 0, 0) turns to (0, 1, 0), moves to (1, 3, 3) and becomes (1, 3, -3) in
  // eye axes. Accumulating the two model matrices would give another column.
  const CRef want = refMul(refMul(kBasis, refOf(quarterTurn(1, 2, 3))), refTrans(1, 0, 0));
  // Comparing the whole list also shows that a matrix without scale sends no GL_NORMALIZE switch.
  EXPECT_EQ(TLines{"glLoadMatrixf(" + printed(want.m) + ")"}, Rec.calls());
  EXPECT_EQ(2u, Drv.getSetupModelMatrixCount());
  EXPECT_FALSE(Drv._SetupDirty);
}

TEST_F(DriverMatrix, ModelViewIsTheBasisTimesViewTimesCameraRelativeModel) {
  struct {
    const char* name;
    std::function<void(CDriverGL&)> view;
    CMatrix4 model;
    CRef expected;
  } cases[] = {
      {"plain view keeps its translation", [](CDriverGL& d) { d.setupViewMatrix(quarterTurn(1, 2, 3)); },
       trans(4, 5, 6), refMul(refMul(kBasis, refOf(quarterTurn(1, 2, 3))), refTrans(4, 5, 6))},
      {"camera view drops its translation; the model is made camera-relative",
       [](CDriverGL& d) { d.setupCameraViewMatrix(quarterTurn(1000, 2000, 3000), CVector3f(100, 200, 300)); },
       trans(101, 202, 303), refMul(refMul(kBasis, refOf(quarterTurn(0, 0, 0))), refTrans(1, 2, 3))},
      {"a model at the camera position sits at the eye",
       [](CDriverGL& d) { d.setupCameraViewMatrix(quarterTurn(9, 9, 9), CVector3f(100, 200, 300)); },
       trans(100, 200, 300), refMul(kBasis, refOf(quarterTurn(0, 0, 0)))},
      {"a plain view forgets an earlier camera position",
       [](CDriverGL& d) { d.setupCameraViewMatrix(CMatrix4(), CVector3f(5, 5, 5)); d.setupViewMatrix(CMatrix4()); },
       trans(1, 0, 0), refMul(kBasis, refTrans(1, 0, 0))},
  };
  for (auto& c : cases) {
    // A new driver per case keeps one case's camera position out of the next.
    CDriverGL drv;
    c.view(drv);
    drv.setupModelMatrix(c.model);
    // In the camera case the model offset is (101, 202, 303) - (100, 200, 300) = (1, 2, 3), which
    // the view turns to (-2, 1, 3) and the basis to (-2, 3, -1).
    expectMatrix(c.expected, drv._ModelViewMtx, c.name);
  }

  // getViewMatrix answers the user's matrix, translation included.
  Drv.setupCameraViewMatrix(quarterTurn(1, 2, 3), CVector3f(1, 2, 3));
  expectMatrix(refOf(quarterTurn(1, 2, 3)), Drv.getViewMatrix(), "getViewMatrix");
  EXPECT_EQ(0.0f, Drv._ViewMtx.getPos().x);
  EXPECT_EQ(0.0f, Drv._ViewMtx.getPos().z);

  // A new view alone does not change the model view.
  Drv.setupModelMatrix(trans(1, 2, 3));
  // Copies the sixteen floats, so later changes in the driver cannot reach the reference.
  const CRef before = refOf(Drv._ModelViewMtx);
  Drv.setupViewMatrix(trans(50, 0, 0));
  // The product is formed in setupModelMatrix, so a caller that changes the view has to set the
  // model matrix again.
  expectMatrix(before, Drv._ModelViewMtx, "view change before the next model matrix");
}

TEST_F(DriverMatrix, MultiplyModelMatrixNeitherSubtractsTheCameraNorCounts) {
  Drv.setupCameraViewMatrix(CMatrix4(), CVector3f(5, 0, 0));
  Drv.setupModelMatrix(trans(5, 0, 0));
  // Clears the dirty flag, so that finding it set below is the work of multiplyModelMatrix.
  Drv.refreshRenderSetup();
  Rec.clear();
  Drv.multiplyModelMatrix(trans(1, 2, 0));
  EXPECT_TRUE(Drv._SetupDirty);
  // The model sits at the camera, so its relative offset is 0 and the multiplied offset stays (1,
  // 2, 0). Subtracting the camera again would make x -4.
  expectMatrix(refMul(kBasis, refTrans(1, 2, 0)), Drv._ModelViewMtx, "multiplied");
  EXPECT_EQ(1u, Drv.getSetupModelMatrixCount());
  Drv.refreshRenderSetup();
  EXPECT_EQ(1u, Rec.callsNamed("glLoadMatrixf").size());
}

TEST_F(DriverMatrix, SpecularTextureMatrixIsTheBasisTimesTheInverseViewRotation) {
  Drv.setupViewMatrix(quarterTurn(7, 8, 9));
  // _ViewMtx rotation is basis x R; its inverse is R^T x basis^T.
  CRef rt = refOf(quarterTurn(0, 0, 0));
  // The turn's off-diagonal values are m[1] and m[4] alone, so one swap transposes it; for a
  // rotation the transpose is the inverse.
  std::swap(rt.m[1], rt.m[4]);
  CRef basisT = kBasis;
  // Likewise, the basis has just m[6] and m[9] off the diagonal.
  std::swap(basisT.m[6], basisT.m[9]);
  // The view's translation (7, 8, 9) must leave no trace in the result.
  expectMatrix(refMul(kBasis, refMul(rt, basisT)), Drv._SpecularTexMtx, "specular texture matrix");
}

TEST_F(DriverMatrix, NormalizeFollowsTheScaleBitsOrTheForceFlag) {
  CMatrix4 unknownScale;
  // The axes are unit length, but the last argument withholds that promise, so hasScalePart()
  // answers true without measuring them.
  unknownScale.setRot(CVector3f(1, 0, 0), CVector3f(0, 1, 0), CVector3f(0, 0, 1), false);
  CMatrix4 noScale;
  noScale.setRot(CVector3f(0, 1, 0), CVector3f(-1, 0, 0), CVector3f(0, 0, 1), true);
  CMatrix4 uniform = noScale;
  uniform.scale(2);
  struct {
    const char* name;
    CMatrix4 model;
    bool force;
    TLines expected;
  } steps[] = {
      {"translation only stays off", trans(1, 2, 3), false, {}},
      {"unit axes of unknown scale turn it on", unknownScale, false, {"glEnable(0x0BA1)"}},
      {"the no-scale hint turns it off", noScale, false, {"glDisable(0x0BA1)"}},
      {"a uniform scale turns it on", uniform, false, {"glEnable(0x0BA1)"}},
      {"again: no call", uniform, false, {}},
      {"forced: stays on without scale", noScale, true, {}},
      {"force dropped: off at the next load", noScale, false, {"glDisable(0x0BA1)"}},
      {"forced from off", trans(1, 0, 0), true, {"glEnable(0x0BA1)"}},
  };
  Drv.setupViewMatrix(CMatrix4());
  // The steps share one driver and depend on their order: a call is expected just where the wanted
  // state differs from the one the previous step left.
  for (auto& s : steps) {
    Drv._ForceNormalize = s.force;
    // Changing the force flag does not mark the model view dirty; without a new model matrix the
    // refresh would skip the normalisation check.
    Drv.setupModelMatrix(s.model);
    Drv.refreshRenderSetup();
    EXPECT_EQ(s.expected, Rec.callsAmong({"glEnable", "glDisable"})) << s.name;
    EXPECT_EQ(Drv._NormalizeEnabled, s.model.hasScalePart() || s.force) << s.name;
    Rec.clear();
  }
}

TEST_F(DriverMatrix, InitialStateSetsViewportMatricesAndSwitchesBeforeTheDefaults) {
  // Both flags start on, so finding them off at the end proves that the initialisation resets
  // them.
  Drv._ForceNormalize = Drv._NormalizeEnabled = true;
  Drv.setupCameraViewMatrix(CMatrix4(), CVector3f(1, 2, 3));
  Rec.clear();
  Drv.initPipelineState(800, 600, true);
  const TLines expected = {"glViewport(0, 0, 800, 600)", "glMatrixMode(0x1701)", "glLoadIdentity()",
                           "glOrtho(0, 800, 600, 0, -1, 1)", "glMatrixMode(0x1700)", "glLoadIdentity()",
                           "glDisable(0x0D80)", "glDisable(0x0B60)", "glDisable(0x0B20)", "glEnable(0x0BD0)",
                           "glPolygonMode(0x0408, 0x1B02)", "glEnable(0x0B71)", "glDisable(0x0BA1)",
                           // the state cache's forced defaults follow
                           "glDisable(0x0BE2)"};
  const TLines& calls = Rec.calls();
  // Has to stop the test on a short list, as the range built next would otherwise run past the end
  // of calls.
  ASSERT_GT(calls.size(), expected.size());
  EXPECT_EQ(expected, TLines(calls.begin(), calls.begin() + expected.size()));
  // The last call comes from the state cache's defaults; the resets after them send nothing to
  // OpenGL.
  EXPECT_EQ("glDepthRange(0, 1)", calls.back());
  EXPECT_TRUE(Drv._StateCache.isTextureCubeMapSupported());
  EXPECT_FALSE(Drv._NormalizeEnabled);
  EXPECT_FALSE(Drv._ForceNormalize);
  // The camera's x was 1 before, so 0 shows that the old position was dropped.
  EXPECT_EQ(0.0f, Drv._CameraPosition.x);
}

}  // namespace
}  // namespace QX3D
