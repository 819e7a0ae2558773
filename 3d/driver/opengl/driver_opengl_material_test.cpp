// Material set-up against the recording stand-in: the lazy record, the shared
// block, stage environments, texture generation and user texture matrices.
#include "3d/driver/opengl/driver_opengl_material.h"

#include <gtest/gtest.h>

#include "3d/driver/opengl/driver_test_rig.h"
#include "3d/material.h"
#include "3d/texture_cube.h"

namespace QX3D {
namespace {

// Runs small materials through setupMaterial on a rig that records OpenGL calls as text, then
// compares those lines and some driver fields with what is expected. Most checks follow one
// pattern: set up a material, clear the recording, set up again, and look at what the second call
// sent. The clear is essential, since calls from the first set-up would otherwise be counted too.
// Tests that need a certain stage count or extension build their own rig in place of the
// fixture's.
class MaterialSetup : public ::testing::Test, public CDriverRig {};

TEST_F(MaterialSetup, TheSameMaterialTwiceSendsNoSharedState) {
  QXMISC::CStrongPtr<CRigTexture> tex = new CRigTexture();
  CMaterial mat;
  mat.setTexture(0, tex);
  mat.setBlend(true);
  mat.setLighting(true);
  ASSERT_TRUE(Drv.setupMaterial(mat));
  // Shows that the first set-up does send shared state; without this, the empty list expected
  // below would prove nothing.
  EXPECT_FALSE(among(sharedStateCalls()).empty());
  Rec.clear();
  ASSERT_TRUE(Drv.setupMaterial(mat));
  EXPECT_EQ(std::vector<std::string>(), among(sharedStateCalls())) << Rec.text();
  // The counter counts calls, not work sent, so the second set-up is included although it sent no
  // shared state.
  EXPECT_EQ(2u, Drv.getSetupMaterialCount());
}

TEST_F(MaterialSetup, ATextureOnlyChangeDoesNotRecomputeNorResendTheSharedBlock) {
  QXMISC::CStrongPtr<CRigTexture> a = new CRigTexture(), b = new CRigTexture();
  CMaterial mat;
  mat.setTexture(0, a);
  mat.setBlend(true);
  ASSERT_TRUE(Drv.setupMaterial(mat));
  // The record stays attached to the material, so this pointer can be used to look at the same
  // record after the second set-up.
  CShaderGL* rec = static_cast<CShaderGL*>(mat._DrvRecord.get());
  ASSERT_NE(nullptr, rec);
  EXPECT_EQ(uint32_t(GL_SRC_ALPHA), rec->GlSrcBlend);
  // Changed behind the setters' back: only a recomputation would see it.
  mat._BlendSrc = CMaterial::BlendOne;
  mat.setTexture(0, b);
  // Only the bit of stage 0 may be set. Any further bit could start a recomputation and defeat the
  // purpose of the test.
  EXPECT_EQ(uint32_t(IDRV_TOUCHED_TEX_0), mat._Changed);
  Rec.clear();
  ASSERT_TRUE(Drv.setupMaterial(mat));
  // Still the old factor although _BlendSrc now says BlendOne, which proves that the translation
  // did not run again.
  EXPECT_EQ(uint32_t(GL_SRC_ALPHA), rec->GlSrcBlend);
  EXPECT_TRUE(named("glBlendFunc").empty());
  EXPECT_EQ(0u, mat._Changed);
  EXPECT_EQ(b.get(), Drv._StageTexture[0]);
}

TEST_F(MaterialSetup, LightingOffSendsTheUnlitColourEachTimeTheBlockRuns) {
  CMaterial a, b;
  a.setColor(CColorRGBA(10, 20, 30, 40));
  ASSERT_TRUE(Drv.setupMaterial(a));
  ASSERT_TRUE(Drv.setupMaterial(b));
  // Returning to the first material makes the pointer differ from _CurrentMaterial once more, so
  // the fixed state runs a third time. The colour also differs from the one before it, so it is
  // not held back as a repeat.
  ASSERT_TRUE(Drv.setupMaterial(a));
  std::vector<std::string> expected = {"glColor4ub(10, 20, 30, 40)", "glColor4ub(255, 255, 255, 255)",
                                       "glColor4ub(10, 20, 30, 40)"};
  EXPECT_EQ(expected, named("glColor4ub"));
  EXPECT_TRUE(named("glColorMaterial").empty());
}

TEST_F(MaterialSetup, StageEnvironmentsSendOnlyTheArgumentsTheirOperatorReads) {
  const std::string E = "glTexEnvi(" + hex(GL_TEXTURE_ENV) + ", ";
  // Builds the exact text the recorder writes for one parameter, so that a failure shows readable
  // call lines.
  auto line = [&](uint32_t pname, uint32_t value) { return E + hex(pname) + ", " + hex(value) + ")"; };
  struct Case {
    CStageEnv::TOperator Op;
    std::vector<std::string> Rgb;
  } cases[] = {
      {CStageEnv::OpReplace,
       {line(GL_COMBINE_RGB_EXT, GL_REPLACE), line(GL_SOURCE0_RGB_EXT, GL_TEXTURE),
        line(GL_OPERAND0_RGB_EXT, GL_SRC_COLOR)}},
      {CStageEnv::OpAdd,
       {line(GL_COMBINE_RGB_EXT, GL_ADD), line(GL_SOURCE0_RGB_EXT, GL_TEXTURE),
        line(GL_OPERAND0_RGB_EXT, GL_SRC_COLOR), line(GL_SOURCE1_RGB_EXT, GL_PRIMARY_COLOR_EXT),
        line(GL_OPERAND1_RGB_EXT, GL_SRC_COLOR)}},
      {CStageEnv::OpLerpDiffuse,
       {line(GL_COMBINE_RGB_EXT, GL_INTERPOLATE_EXT), line(GL_SOURCE0_RGB_EXT, GL_TEXTURE),
        line(GL_OPERAND0_RGB_EXT, GL_SRC_COLOR), line(GL_SOURCE1_RGB_EXT, GL_PRIMARY_COLOR_EXT),
        line(GL_OPERAND1_RGB_EXT, GL_SRC_COLOR), line(GL_SOURCE2_RGB_EXT, GL_PRIMARY_COLOR_EXT),
        line(GL_OPERAND2_RGB_EXT, GL_SRC_ALPHA)}},
  };
  // The three cases cover the three argument counts. A replace gives three RGB lines: function,
  // source 0 and operand 0. An add gives five, and a lerp seven, the last two being the factor
  // source and its alpha operand.
  for (const Case& c : cases) {
    QXMISC::CStrongPtr<CRigTexture> tex = new CRigTexture();
    CMaterial mat;
    CStageEnv env;
    env.setColorOp(c.Op);
    env.setColorArg(0, CStageEnv::SrcTexture, CStageEnv::ArgColor);
    env.setColorArg(1, CStageEnv::SrcDiffuse, CStageEnv::ArgColor);
    // Alpha stays a replace in each case, so the RGB operator is the only thing that varies and
    // the alpha count below can be fixed at zero.
    env.setAlphaOp(CStageEnv::OpReplace);
    mat.setTexture(1, tex);
    mat.setTexEnv(1, env);
    Drv._StateCache.forgetTexEnv(1);  // OpenGL state unknown: the whole set-up is sent
    Rec.clear();
    ASSERT_TRUE(Drv.setupMaterial(mat));
    std::vector<std::string> rgb;
    for (const std::string& s : named("glTexEnvi")) {
      // Keeps the RGB parameters alone, in the order they were sent. The comparison covers the
      // common prefix plus the six characters of the parameter name in hexadecimal, so the value
      // that follows does not matter.
      for (uint32_t p : {GL_COMBINE_RGB_EXT, GL_SOURCE0_RGB_EXT, GL_SOURCE1_RGB_EXT, GL_SOURCE2_RGB_EXT,
                         GL_OPERAND0_RGB_EXT, GL_OPERAND1_RGB_EXT, GL_OPERAND2_RGB_EXT})
        if (s.compare(0, E.size() + 6, E + hex(p)) == 0) rgb.push_back(s);
    }
    EXPECT_EQ(c.Rgb, rgb) << "operator " << c.Op;
    // Alpha with OpReplace: the function and argument 0 only.
    int alphaArgs = 0;
    for (const std::string& s : named("glTexEnvi"))
      for (uint32_t p : {GL_SOURCE1_ALPHA_EXT, GL_OPERAND1_ALPHA_EXT, GL_SOURCE2_ALPHA_EXT}) alphaArgs += s.find(hex(p)) != std::string::npos;
    EXPECT_EQ(0, alphaArgs);
    EXPECT_EQ(uint32_t(0), Drv._StageEnvSpecial[1]);
    EXPECT_EQ(env.Packed, Drv._StageTexEnv[1].Packed);
  }
}

TEST_F(MaterialSetup, TexGenUsesReflectionForCubesAndSphereFor2D) {
  QXMISC::CStrongPtr<CTextureCube> cube = new CTextureCube();
  // All six faces are filled so that the upload in setupMaterial has a complete cube to work on.
  for (uint32_t face = 0; face < 6; ++face) cube->setTexture(face, new CRigTexture());
  const struct {
    ITexture* Tex;
    uint32_t Mode;
  } cases[] = {{cube, GL_REFLECTION_MAP_ARB}, {new CRigTexture(), GL_SPHERE_MAP}};  // each mode a change
  for (const auto& c : cases) {
    // The table holds raw pointers. This strong pointer owns the 2D texture created inside the
    // table and keeps it alive for the whole pass.
    QXMISC::CStrongPtr<ITexture> tex = c.Tex;
    CMaterial mat;
    mat.setTexture(1, tex);
    mat.setTexCoordGen(1, true);
    Rec.clear();
    ASSERT_TRUE(Drv.setupMaterial(mat));
    EXPECT_TRUE(Drv._StateCache.isTexGenEnabled(1));
    EXPECT_EQ(c.Mode, Drv._StateCache.getTexGenMode(1));
    std::vector<std::string> expected;
    // A cube expects three lines, for S, T and R; a sphere map expects two, for S and T.
    for (uint32_t coord : {GL_S, GL_T, GL_R})
      if (coord != GL_R || c.Mode != GL_SPHERE_MAP)  // OpenGL refuses a sphere map for R
        expected.push_back("glTexGeni(" + hex(coord) + ", " + hex(GL_TEXTURE_GEN_MODE) + ", " + hex(c.Mode) + ")");
    EXPECT_EQ(expected, named("glTexGeni")) << hex(c.Mode);
  }
}

// Without EXT_texture_env_combine every stage environment is GL_MODULATE,
// whatever its operator.
TEST(MaterialStages, WithoutEnvCombineEveryStageModulates) {
  CDriverRig rig;
  // Has to be switched off before the first set-up, because applyStageEnv reads the flag when it
  // sends the stage.
  rig.Drv._Extensions.EXTTextureEnvCombine = false;
  QXMISC::CStrongPtr<CRigTexture> tex = new CRigTexture();
  CMaterial mat;
  CStageEnv env;
  // An add and a lerp are chosen because neither is a modulate: if the operators were still looked
  // at, the calls would differ from the single mode line expected below.
  env.setColorOp(CStageEnv::OpAdd);
  env.setAlphaOp(CStageEnv::OpLerpTexture);
  mat.setTexture(0, tex);
  mat.setTexEnv(0, env);
  ASSERT_TRUE(rig.Drv.setupMaterial(mat));
  EXPECT_EQ(std::vector<std::string>{"glTexEnvi(" + CDriverRig::hex(GL_TEXTURE_ENV) + ", " +
                                     CDriverRig::hex(GL_TEXTURE_ENV_MODE) + ", " + CDriverRig::hex(GL_MODULATE) + ")"},
            rig.named("glTexEnvi"));
}

TEST_F(MaterialSetup, UserMatricesOnStagesZeroAndTwoThenNoneResetOnlyThoseStages) {
  QXMISC::CMatrix4 m;
  m.setPos(CVector3f(1, 2, 3));
  CMaterial withMats, plain;
  withMats.enableUserTexMat(0, true);
  withMats.enableUserTexMat(2, true);
  withMats.setUserTexMat(0, m);
  withMats.setUserTexMat(2, m);
  ASSERT_TRUE(Drv.setupMaterial(withMats));
  EXPECT_EQ(2u, named("glLoadMatrixf").size());
  // Bits 0 and 2, so 1 + 4 = 5. Stage 1 has no matrix and must not appear.
  EXPECT_EQ(0x5u, Drv._UserTexMatMask);
  Rec.clear();
  ASSERT_TRUE(Drv.setupMaterial(plain));
  // One pair of matrix mode calls encloses both resets, and stage 1 is not even made active, as it
  // never held a matrix.
  std::vector<std::string> expected = {"glMatrixMode(" + hex(GL_TEXTURE) + ")",
                                       "glActiveTextureARB(" + hex(GL_TEXTURE0_ARB) + ")",
                                       "glLoadIdentity()",
                                       "glActiveTextureARB(" + hex(GL_TEXTURE0_ARB + 2) + ")",
                                       "glLoadIdentity()",
                                       "glMatrixMode(" + hex(GL_MODELVIEW) + ")"};
  EXPECT_EQ(expected, among({"glMatrixMode", "glActiveTextureARB", "glLoadIdentity", "glLoadMatrixf"}));
  EXPECT_EQ(0u, Drv._UserTexMatMask);
}

TEST_F(MaterialSetup, OtherKindsDropUserMatricesLeftByANormalMaterial) {
  CMaterial withMat, specular;
  withMat.enableUserTexMat(1, true);
  // The specular material asks for a matrix on the same stage, yet the request must be ignored:
  // user matrices are applied for ShaderNormal alone. The stage is therefore reset, not reloaded.
  specular.enableUserTexMat(1, true);
  specular.setShader(CMaterial::ShaderSpecular);
  ASSERT_TRUE(Drv.setupMaterial(withMat));
  Rec.clear();
  ASSERT_TRUE(Drv.setupMaterial(specular));
  EXPECT_EQ(std::vector<std::string>{"glLoadIdentity()"}, named("glLoadIdentity"));
  EXPECT_TRUE(named("glLoadMatrixf").empty());
  EXPECT_EQ(0u, Drv._UserTexMatMask);
}

TEST_F(MaterialSetup, ASecondEnvironmentSendsOnlyTheParametersThatChange) {
  QXMISC::CStrongPtr<CRigTexture> tex = new CRigTexture();
  CMaterial add, modulate;
  CStageEnv env;
  env.setColorOp(CStageEnv::OpAdd);
  add.setTexture(0, tex);
  add.setTexEnv(0, env);
  // The same environment object is reused, so sources, operands and the alpha half stay equal and
  // the colour function is the single difference between the two materials.
  env.setColorOp(CStageEnv::OpModulate);
  modulate.setTexture(0, tex);
  modulate.setTexEnv(0, env);
  ASSERT_TRUE(Drv.setupMaterial(add));
  Rec.clear();
  ASSERT_TRUE(Drv.setupMaterial(modulate));
  // Packed differs, so applyStageEnv goes through the whole environment; it is the state cache
  // that drops each parameter already held and lets one line through.
  EXPECT_EQ(std::vector<std::string>{"glTexEnvi(" + hex(GL_TEXTURE_ENV) + ", " + hex(GL_COMBINE_RGB_EXT) + ", " +
                                     hex(GL_MODULATE) + ")"},
            named("glTexEnvi"));
  // The swap sends every stage's default in full (mode, 5 RGB and 5 alpha
  // parameters), whatever was known before.
  Rec.clear();
  ASSERT_TRUE(Drv.swapBuffers());
  // Four stages with 1 + 5 + 5 parameters each make 44 calls. The five are the function, two
  // sources and two operands of an operator with two arguments.
  EXPECT_EQ(4u * 11u, named("glTexEnvi").size());
}

// Each row gives a stage count, the requested kind and the kind expected in use. Lightmap appears
// with one and with two stages to pin the limit from both sides. The cloud row shows that a kind
// without a requirement in computeSupportedShader is kept.
TEST(MaterialKinds, SupportedShaderFollowsStagesAndExtensions) {
  struct Case {
    uint32_t Stages;
    CMaterial::TShaderKind Kind;
    uint32_t Used;
  } cases[] = {
      {1, CMaterial::ShaderLightMap, CMaterial::ShaderNormal},
      {2, CMaterial::ShaderLightMap, CMaterial::ShaderLightMap},
      {1, CMaterial::ShaderSpecular, CMaterial::ShaderNormal},
      {4, CMaterial::ShaderPixelLightSpec, CMaterial::ShaderNormal},  // no NV_vertex_program
      {4, CMaterial::ShaderCloud, CMaterial::ShaderCloud},
  };
  for (const Case& c : cases) {
    // The stage count is fixed when the rig is built, so each row needs a new one.
    CDriverRig rig(c.Stages);
    CMaterial mat;
    mat.setShader(c.Kind);
    ASSERT_TRUE(rig.Drv.setupMaterial(mat));
    EXPECT_EQ(c.Used, rig.Drv._CurrentShaderKind) << "kind " << c.Kind << " on " << c.Stages << " stage(s)";
  }
}

TEST(MaterialTables, BlendAndDepthTranslationsWithStopOnUnknownValues) {
  EXPECT_EQ(uint32_t(GL_ONE_MINUS_CONSTANT_ALPHA_EXT), translateBlendFactorToGl(CMaterial::BlendInvConstAlpha));
  EXPECT_EQ(uint32_t(GL_GEQUAL), translateZFuncToGl(CMaterial::ZGreaterEqual));
  // The first value past the blend table; the next line does the same for the depth table, whose
  // first invalid value is 8. Both must return their fallback after the report.
  EXPECT_EQ(uint32_t(GL_ONE), translateBlendFactorToGl(10));
  EXPECT_EQ(uint32_t(GL_LEQUAL), translateZFuncToGl(8));
  // Four different bytes make a swapped channel or a wrong shift visible: red ends up in the top
  // byte and alpha in the lowest.
  EXPECT_EQ(0x12345678u, colorKey(CColorRGBA(0x12, 0x34, 0x56, 0x78)));
  EXPECT_EQ(uint32_t(GL_TEXTURE_CUBE_MAP_ARB), translateAddrModeToGl(CMaterial::AddrFetch, true));
  EXPECT_EQ(uint32_t(GL_TEXTURE_2D), translateAddrModeToGl(CMaterial::AddrFetch, false));
  EXPECT_EQ(uint32_t(GL_NONE), translateAddrModeToGl(15, false));
}

TEST(MaterialTextureShader, AddressingModesAreSentOncePerChange) {
  CDriverRig rig(2);
  rig.Drv._Extensions.NVTextureShader = true;
  QXMISC::CStrongPtr<CRigTexture> tex = new CRigTexture();
  CMaterial mat, other;
  mat.setTexture(0, tex);
  mat.enableTexAddrMode(true);
  mat.setTexAddressingMode(0, CMaterial::AddrFetch);
  // Stage 1 has no texture, but its operation must still be sent, since the addressing loop covers
  // all stages and treats a missing texture as not being a cube.
  mat.setTexAddressingMode(1, CMaterial::AddrDotProduct);
  ASSERT_TRUE(rig.Drv.setupMaterial(mat));
  const std::string op = "glTexEnvi(" + rig.hex(GL_TEXTURE_SHADER_NV) + ", " + rig.hex(GL_SHADER_OPERATION_NV) + ", ";
  std::vector<std::string> ops;
  // Ordinary stage environments go through glTexEnvi as well, so the lines are filtered by the
  // texture-shader target and parameter name.
  for (const std::string& s : rig.named("glTexEnvi"))
    if (s.compare(0, op.size(), op) == 0) ops.push_back(s);
  std::vector<std::string> expected = {op + rig.hex(GL_TEXTURE_2D) + ")", op + rig.hex(GL_DOT_PRODUCT_NV) + ")"};
  EXPECT_EQ(expected, ops);
  EXPECT_TRUE(rig.Drv._TextureShaderOn);
  // This material does not enable addressing modes, so the texture shader is turned off while the
  // recorded operations of both stages remain.
  ASSERT_TRUE(rig.Drv.setupMaterial(other));
  EXPECT_FALSE(rig.Drv._TextureShaderOn);
  rig.Rec.clear();
  ASSERT_TRUE(rig.Drv.setupMaterial(mat));
  // The shader is switched on again; the operations it holds are not resent.
  EXPECT_EQ(1, rig.Rec.indexOf("glEnable(" + rig.hex(GL_TEXTURE_SHADER_NV) + ")") >= 0 ? 1 : 0);
  // A comparison result other than 0 means the line does not begin with the shader-operation
  // prefix, so environment calls are allowed here and a resent operation is not.
  for (const std::string& s : rig.named("glTexEnvi")) EXPECT_NE(0, s.compare(0, op.size(), op)) << s;
}

}  // namespace
}  // namespace QX3D
