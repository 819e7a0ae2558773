// Multi-pass shaders against the recording stand-in: which lightmaps each
// pass binds and how passes blend, the special environments that are not
// sent again, the lightmap UV routing and its lazy restore, no unit selected
// without a call on it, the specular passes, the per-pixel passes (the
// stand-in claims NV_vertex_program) and the exponent table of their cube
// maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "3d/driver/opengl/driver_test_rig.h"
#include "3d/index_block.h"
#include "3d/material.h"
#include "3d/texture_mem.h"
#include "3d/vertex_buffer.h"

namespace QX3D {
namespace {

using QXMISC::CStrongPtr;

// One driver for the whole test: the engine objects below go before it.
class Passes : public ::testing::Test, public CDriverRig {
 protected:
  Passes() : CDriverRig(4) {}
  // Position, colour and UV 0 and 1 (UV 1 left out when `uv1` is false).
  static void fill(CVertexBuffer& vb, bool uv1 = true) {
    vb.setVertexFormat(CVertexBuffer::PositionFlag | CVertexBuffer::PrimaryColorFlag | CVertexBuffer::TexCoord0Flag |
                       (uv1 ? CVertexBuffer::TexCoord1Flag : 0));
    vb.setNumVertices(4);
  }
  // A lightmapped material: diffuse texture, one lightmap per factor.
  CMaterial& lightMapped(const std::vector<CColorRGBA>& factors, bool blend = false) {
    Materials.emplace_back(new CMaterial);
    CMaterial& m = *Materials.back();
    m.setShader(CMaterial::ShaderLightMap);
    m.setTexture(0, Diffuse);
    m.setBlend(blend);
    for (const CColorRGBA& f : factors) {
      Textures.push_back(new CRigTexture());
      CLightMapSlot slot;
      slot.Texture = Textures.back().get();
      slot.Factor = f;
      m._LightMaps.push_back(slot);
    }
    return m;
  }
  ITexture* lightMap(const CMaterial& m, size_t i) { return m._LightMaps[i].Texture; }
  // Runs the passes of `mat` as a draw does; after each prepared pass,
  // `each(pass)` looks at the driver.
  template <class F>
  uint32_t passes(CDriverRig& rig, CMaterial& mat, F each) {
    EXPECT_TRUE(rig.Drv.setupMaterial(mat));
    uint32_t n = rig.Drv.beginPasses();
    for (uint32_t p = 0; p < n; ++p) {
      rig.Drv.preparePass(p);
      each(p);
    }
    rig.Drv.endPasses();
    return n;
  }
  static bool isCombine4Send(const std::string& call) {
    for (uint32_t v : {GL_COMBINE4_NV, GL_SOURCE3_RGB_NV, GL_OPERAND3_RGB_NV, GL_SOURCE3_ALPHA_NV, GL_OPERAND3_ALPHA_NV})
      if (call.find(CGlRecorder::hex(v)) != std::string::npos) return true;
    return false;
  }

  CStrongPtr<CRigTexture> Diffuse = new CRigTexture();
  std::vector<CStrongPtr<CRigTexture>> Textures;
  std::vector<std::unique_ptr<CMaterial>> Materials;
  CIndexBlock Block;
};

const CColorRGBA Red(200, 0, 0, 0), Green(0, 150, 0, 7), Blue(0, 0, 99, 255), Black(0, 0, 0, 255);

TEST_F(Passes, LightMapsPerPassAndTheStagesEachPassBinds) {
  struct Case {
    const char* What;
    bool Combine4;
    std::vector<CColorRGBA> Factors;
    uint32_t On, Passes;
    // Per pass, per stage: index of the lightmap bound, -1 the diffuse texture, -2 none.
    std::vector<std::vector<int>> Stages;
  } cases[] = {
      {"5 lightmaps, combine4", true, {Red, Green, Blue, Red, Green}, 5, 2, {{0, 1, 2, -1}, {3, 4, -1, -2}}},
      {"a black factor is skipped", true, {Red, Black, Green, Blue}, 3, 1, {{0, 2, 3, -1}}},
      {"one per pass without combine4", false, {Green, Blue}, 2, 2, {{0, -1, -2, -2}, {1, -1, -2, -2}}},
      {"none switched on: the diffuse texture alone", true, {Black}, 0, 1, {{-1, -2, -2, -2}}},
      {"6 lightmaps, combine4: the diffuse stage stays", true, {Red, Red, Red, Blue, Blue, Blue}, 6, 2,
       {{0, 1, 2, -1}, {3, 4, 5, -1}}},
  };
  for (const Case& c : cases) {
    CDriverRig& rig = *this;
    rig.Drv.swapBuffers();
    rig.Rec.clear();
    rig.Drv._Extensions.NVTextureEnvCombine4 = c.Combine4;
    CVertexBuffer vb;
    fill(vb);
    rig.Drv.activateVertexBuffer(vb);
    CMaterial& mat = lightMapped(c.Factors);
    std::vector<std::vector<int>> bound;
    uint32_t n = passes(rig, mat, [&](uint32_t) {
      std::vector<int> stages;
      for (uint32_t s = 0; s < 4; ++s) {
        ITexture* t = rig.Drv._StageTexture[s];
        int id = t == Diffuse.get() ? -1 : -2;
        for (size_t i = 0; i < mat._LightMaps.size(); ++i)
          if (t && t == lightMap(mat, i)) id = int(i);
        stages.push_back(id);
      }
      bound.push_back(stages);
    });
    EXPECT_EQ(c.On, rig.Drv._NLightMaps) << c.What;
    EXPECT_EQ(c.Passes, n) << c.What;
    EXPECT_EQ(c.Stages, bound) << c.What;
  }
}

TEST_F(Passes, LightMapColoursBlendingAndFogOfEachPass) {
  CDriverRig& rig = *this;
  CVertexBuffer vb;
  fill(vb);
  rig.Drv.activateVertexBuffer(vb);
  rig.Drv.setupFog(1, 2, CColorRGBA(255, 0, 51, 255));
  rig.Drv.enableFog(true);
  const std::string fog = "glFogfv(" + rig.hex(GL_FOG_COLOR);
  struct Case {
    bool Blend;
    std::vector<std::string> Blending;
  } cases[] = {
      {false, {"glDisable(" + rig.hex(GL_BLEND) + ")", "glEnable(" + rig.hex(GL_BLEND) + ")",
               "glBlendFunc(" + rig.hex(GL_ONE) + ", " + rig.hex(GL_ONE) + ")"}},
      {true, {"glEnable(" + rig.hex(GL_BLEND) + ")", "glBlendFunc(" + rig.hex(GL_ONE) + ", " + rig.hex(GL_ZERO) + ")",
              "glBlendFunc(" + rig.hex(GL_SRC_ALPHA) + ", " + rig.hex(GL_ONE_MINUS_SRC_ALPHA) + ")",
              "glBlendFunc(" + rig.hex(GL_SRC_ALPHA) + ", " + rig.hex(GL_ONE) + ")"}},
  };
  for (const Case& c : cases) {
    rig.Drv._Extensions.NVTextureEnvCombine4 = false;
    CMaterial& mat = lightMapped({Red, Green, Blue}, c.Blend);
    mat.setBlendFunc(CMaterial::BlendOne, CMaterial::BlendZero);  // never used by the passes
    mat.setLighting(true);
    rig.Drv._StateCache.enableBlend(!c.Blend);  // the opposite of what pass 0 wants
    rig.Rec.clear();
    std::vector<std::string> colours, fogs, blending;
    uint32_t n = passes(rig, mat, [&](uint32_t) {
      for (const std::string& s : rig.named("glColor4ub")) colours.push_back(s);
      for (const std::string& s : rig.Rec.calls())
        if (s.compare(0, fog.size(), fog) == 0) fogs.push_back(s);
      for (const std::string& s : rig.among({"glBlendFunc", "glEnable", "glDisable"}))
        if (s.find(rig.hex(GL_BLEND)) != std::string::npos || s.compare(0, 11, "glBlendFunc") == 0) blending.push_back(s);
      rig.Rec.clear();
    });
    EXPECT_EQ(3u, n);
    // The shared block's unlit colour is replaced by each pass's factor, alpha 255.
    std::vector<std::string> wantColours = {"glColor4ub(200, 0, 0, 255)", "glColor4ub(0, 150, 0, 255)",
                                            "glColor4ub(0, 0, 99, 255)"};
    EXPECT_EQ(wantColours, colours);
    EXPECT_EQ(std::vector<std::string>{fog + ", {0,0,0,0})"}, fogs) << "black from pass 1 on";
    EXPECT_EQ(c.Blending, blending) << "blend " << c.Blend;
    EXPECT_FALSE(rig.Drv._StateCache.isLightingEnabled());
    EXPECT_EQ(std::vector<std::string>{fog + ", {1,0,0.2,1})"}, rig.named("glFogfv")) << "restored";
  }
}

TEST_F(Passes, CombineSetUpsAreNotSentAgainWhileTheStagesKeepThem) {
  CDriverRig& rig = *this;
  rig.Drv._Extensions.NVTextureEnvCombine4 = true;
  CVertexBuffer vb;
  fill(vb);
  rig.Drv.activateVertexBuffer(vb);
  CMaterial &first = lightMapped({Red, Green, Blue}), &second = lightMapped({Blue, Red, Green});
  CMaterial plain;
  CStageEnv add;
  add.setColorOp(CStageEnv::OpAdd);
  plain.setTexture(1, Diffuse);
  plain.setTexEnv(1, add);
  auto combine4Sends = [&] {
    int n = 0;
    for (const std::string& s : rig.named("glTexEnvi")) n += isCombine4Send(s);
    return n;
  };
  ASSERT_TRUE(rig.Drv.render(Block, first));
  // Stages 1 and 2: mode, source 3 and operand 3.
  EXPECT_EQ(6, combine4Sends());
  EXPECT_EQ(uint32_t(CDriverGL::EnvSpecialLightMap), rig.Drv._StageEnvSpecial[1]);
  EXPECT_EQ(uint32_t(CDriverGL::EnvSpecialLightMap), rig.Drv._StageEnvSpecial[2]);
  EXPECT_EQ(0u, rig.Drv._StageEnvSpecial[3]);
  // Another lightmapped material: new factors, no environment at all.
  rig.Rec.clear();
  ASSERT_TRUE(rig.Drv.render(Block, second));
  EXPECT_TRUE(rig.named("glTexEnvi").empty()) << rig.Rec.text();
  EXPECT_EQ(2u, rig.named("glTexEnvfv").size());  // the factors of stages 1 and 2
  // An ordinary environment after the special one sends only what differs.
  rig.Rec.clear();
  ASSERT_TRUE(rig.Drv.render(Block, plain));
  EXPECT_EQ(0u, rig.Drv._StageEnvSpecial[1]);
  const std::vector<std::string> sent = rig.named("glTexEnvi");
  EXPECT_EQ(1, std::count(sent.begin(), sent.end(),
                          "glTexEnvi(" + rig.hex(GL_TEXTURE_ENV) + ", " + rig.hex(GL_TEXTURE_ENV_MODE) + ", " +
                              rig.hex(GL_COMBINE_EXT) + ")"));
  EXPECT_EQ(0, std::count(sent.begin(), sent.end(),
                          "glTexEnvi(" + rig.hex(GL_TEXTURE_ENV) + ", " + rig.hex(GL_SOURCE0_RGB_EXT) + ", " +
                              rig.hex(GL_TEXTURE) + ")"))
      << "the lightmap set-up left it so";
  rig.Rec.clear();
  ASSERT_TRUE(rig.Drv.render(Block, first));
  EXPECT_EQ(1, combine4Sends()) << "stage 1's mode only: its fourth arguments and stage 2's set-up stayed";
  // The buffer swap's reset leaves the fourth arguments as they are: only the
  // modes go out again.
  rig.Drv.swapBuffers();
  rig.Rec.clear();
  ASSERT_TRUE(rig.Drv.render(Block, first));
  EXPECT_EQ(2, combine4Sends()) << rig.Rec.text();
}

TEST_F(Passes, LightMapUVRoutingStaysUntilAnotherKindOrANewVertexSource) {
  CDriverRig& rig = *this;
  rig.Drv._Extensions.NVTextureEnvCombine4 = true;
  // Without UV 1, a stage routed to it has its coordinate array off.
  CVertexBuffer vb, other;
  fill(vb, false);
  fill(other, false);
  rig.Drv.activateVertexBuffer(vb);
  CMaterial& mat = lightMapped({Red, Green});
  CMaterial plain;
  plain.setTexture(0, Diffuse);
  const std::string colourArray = "ClientState(" + rig.hex(GL_COLOR_ARRAY) + ")";
  rig.Rec.clear();
  ASSERT_TRUE(rig.Drv.render(Block, mat));
  EXPECT_TRUE(rig.Drv._LightMapUVSetup);
  const uint8_t routed[4] = {1, 1, 0, 255};
  for (uint32_t s = 0; s < 4; ++s) EXPECT_EQ(routed[s], rig.Drv._LightMapUVMap[s]) << "stage " << s;
  EXPECT_FALSE(rig.Drv._StateCache.isTexCoordArrayEnabled(0));
  EXPECT_TRUE(rig.Drv._StateCache.isTexCoordArrayEnabled(2));
  EXPECT_GE(rig.Rec.indexOf("glDisable" + colourArray), 0) << "the lightmap colour is the current colour";
  // The same material again: the routing in place is kept.
  rig.Rec.clear();
  ASSERT_TRUE(rig.Drv.render(Block, mat));
  EXPECT_TRUE(rig.named("glTexCoordPointer").empty());
  EXPECT_TRUE(rig.named("glClientActiveTextureARB").empty());
  // An ordinary material restores the normal routing and the colour array.
  rig.Rec.clear();
  ASSERT_TRUE(rig.Drv.render(Block, plain));
  EXPECT_FALSE(rig.Drv._LightMapUVSetup);
  for (uint32_t s = 0; s < 4; ++s) EXPECT_EQ(255, rig.Drv._LightMapUVMap[s]) << "stage " << s;
  EXPECT_TRUE(rig.Drv._StateCache.isTexCoordArrayEnabled(0));
  EXPECT_FALSE(rig.Drv._StateCache.isTexCoordArrayEnabled(2));
  EXPECT_GE(rig.Rec.indexOf("glEnable" + colourArray), 0);
  // A lightmap draw, then a new vertex source: its activation rebuilds the
  // normal routing, and the next lightmap draw routes again.
  ASSERT_TRUE(rig.Drv.render(Block, mat));
  rig.Drv.activateVertexBuffer(other);
  EXPECT_FALSE(rig.Drv._LightMapUVSetup);
  EXPECT_TRUE(rig.Drv._StateCache.isTexCoordArrayEnabled(0));
  rig.Rec.clear();
  ASSERT_TRUE(rig.Drv.render(Block, mat));
  EXPECT_FALSE(rig.Drv._StateCache.isTexCoordArrayEnabled(0));
  EXPECT_GE(rig.Rec.indexOf("glDisableClientState(" + rig.hex(GL_TEXTURE_COORD_ARRAY) + ")"), 0);
}

// A new vertex source forgets where the lightmap passes routed each stage:
// a later lightmap draw routes again every stage it uses.  (A 3-lightmap
// material, the buffer activated again, a 1-lightmap material, the
// 3-lightmap one again: stages 2 and 3 kept stale records.)
TEST_F(Passes, ANewVertexSourceForgetsTheLightMapRoutingOfEveryStage) {
  CDriverRig& rig = *this;
  rig.Drv._Extensions.NVTextureEnvCombine4 = true;
  CVertexBuffer vb;
  fill(vb);  // UV 0 and 1
  CMaterial &three = lightMapped({Red, Green, Blue}), &one = lightMapped({Green});
  rig.Drv.activateVertexBuffer(vb);
  ASSERT_TRUE(rig.Drv.render(Block, three));
  rig.Drv.activateVertexBuffer(vb);
  ASSERT_TRUE(rig.Drv.render(Block, one));
  ASSERT_TRUE(rig.Drv.render(Block, three));
  // Stages 0 to 2 read UV 1, stage 3 (the diffuse texture) UV 0: all present.
  for (uint32_t s = 0; s < 4; ++s) EXPECT_TRUE(rig.Drv._StateCache.isTexCoordArrayEnabled(s)) << "stage " << s;
}

// A lightmap material drawn in several passes whose factors then all turn
// black (the engine dims its lights) is drawn again in one pass: it blends
// as any first pass does, not with the additive blend its last pass left.
TEST_F(Passes, NoLightMapOnBlendsAsAFirstPass) {
  CDriverRig& rig = *this;
  rig.Drv._Extensions.NVTextureEnvCombine4 = false;
  CVertexBuffer vb;
  fill(vb);
  rig.Drv.activateVertexBuffer(vb);
  for (bool blend : {false, true}) {
    CMaterial& mat = lightMapped({Red, Green, Blue}, blend);  // 3 passes, additive from pass 1 on
    ASSERT_TRUE(rig.Drv.render(Block, mat));
    for (CLightMapSlot& lm : mat._LightMaps) lm.Factor = Black;
    rig.Rec.clear();
    ASSERT_TRUE(rig.Drv.render(Block, mat));
    EXPECT_EQ(blend, rig.Drv._StateCache.isBlendEnabled()) << "blend " << blend;
    if (blend) {
      EXPECT_EQ((std::vector<std::string>{"glBlendFunc(" + rig.hex(GL_SRC_ALPHA) + ", " +
                                          rig.hex(GL_ONE_MINUS_SRC_ALPHA) + ")"}),
                rig.named("glBlendFunc"));
    }
  }
}

// A unit is selected only for a call that acts on it: between a
// glActiveTextureARB and the next switch or draw there is at least one bind,
// environment, generation, target switch, sampler parameter or texture
// matrix.  A frame as a game level draws it (one lightmap per draw over a
// picture that changes now and then) then switches units only where a
// picture changes.
TEST_F(Passes, UnitsAreSelectedOnlyForACallOnThem) {
  static const std::set<std::string> perUnit = {"glBindTexture", "glTexEnvi", "glTexEnvfv", "glTexGeni",
                                                "glTexParameteri", "glLoadMatrixf", "glLoadIdentity"};
  const std::set<std::string> perUnitCaps = {"(" + hex(GL_TEXTURE_2D) + ")", "(" + hex(GL_TEXTURE_CUBE_MAP_ARB) + ")",
                                             "(" + hex(GL_TEXTURE_GEN_S) + ")"};
  auto unusedSwitches = [&](const std::vector<std::string>& calls) {
    std::vector<std::string> unused;
    std::string open;  // the switch not yet followed by a call on its unit
    for (const std::string& c : calls) {
      const std::string name = c.substr(0, c.find('('));
      const bool cap = (name == "glEnable" || name == "glDisable") && perUnitCaps.count(c.substr(c.find('(')));
      if (perUnit.count(name) || cap) open.clear();
      if (name == "glActiveTextureARB" || name == "glDrawElements" || name == "glDrawArrays") {
        if (!open.empty()) unused.push_back(open);
        open = name == "glActiveTextureARB" ? c : "";
      }
    }
    if (!open.empty()) unused.push_back(open);
    return unused;
  };
  CStrongPtr<CTextureCube> cube = new CTextureCube;
  cube->setTexture(0, new CRigTexture());
  CStrongPtr<CRigTexture> other = new CRigTexture();
  struct Case {
    const char* What;
    bool Combine4;
    std::vector<std::vector<CColorRGBA>> Draws;  // the lightmap factors of each draw
    bool Specular;
  } cases[] = {
      {"one lightmap per draw", false, {{Red}, {Green}, {Blue}, {Red}}, false},
      {"one lightmap per draw, combine4", true, {{Red}, {Green}, {Blue}, {Red}}, false},
      {"several lightmaps, a pass each", false, {{Red, Green}, {Blue}, {Green, Blue, Red}}, false},
      {"several lightmaps, combine4", true, {{Red, Green, Blue, Red, Green}, {Blue, Red}}, false},
      {"none switched on", false, {{Black}, {Red}, {Black}}, false},
      {"lightmaps between specular draws", false, {{Red}, {Green}}, true},
      {"lightmaps between specular draws, combine4", true, {{Red}, {Green}}, true},
  };
  for (const Case& c : cases) {
    CDriverRig& rig = *this;
    rig.Drv._Extensions.NVTextureEnvCombine4 = c.Combine4;
    CVertexBuffer vb;
    fill(vb);
    rig.Drv.activateVertexBuffer(vb);
    std::vector<CMaterial*> frame;
    for (size_t i = 0; i < c.Draws.size(); ++i) {
      CMaterial& m = lightMapped(c.Draws[i]);
      if (i == 2) m.setTexture(0, other);  // a picture change
      frame.push_back(&m);
      if (!c.Specular) continue;
      Materials.emplace_back(new CMaterial);
      CMaterial& specular = *Materials.back();
      specular.setShader(CMaterial::ShaderSpecular);
      specular.setTexture(0, Diffuse);
      specular.setTexture(1, cube);
      frame.push_back(&specular);
    }
    for (int f = 0; f < 2; ++f) {  // the first frame uploads
      rig.Drv.swapBuffers();
      rig.Rec.clear();
      for (CMaterial* m : frame) ASSERT_TRUE(rig.Drv.render(Block, *m)) << c.What;
    }
    EXPECT_EQ(std::vector<std::string>{}, unusedSwitches(rig.Rec.calls())) << c.What << "\n" << rig.Rec.text();
  }

  // The level's frame: after the first draw's lightmap on unit 0 only the
  // picture change goes to unit 1 and back.
  CDriverRig& rig = *this;
  rig.Drv._Extensions.NVTextureEnvCombine4 = false;
  CVertexBuffer vb;
  fill(vb);
  rig.Drv.activateVertexBuffer(vb);
  std::vector<CMaterial*> frame;
  for (int i = 0; i < 5; ++i) frame.push_back(&lightMapped({Red}));
  frame[3]->setTexture(0, other);
  for (CMaterial* m : frame) ASSERT_TRUE(rig.Drv.render(Block, *m));
  rig.Rec.clear();
  for (CMaterial* m : frame) ASSERT_TRUE(rig.Drv.render(Block, *m));
  const std::vector<std::string> u0 = {"glActiveTextureARB(" + hex(GL_TEXTURE0_ARB) + ")"},
                                 u1 = {"glActiveTextureARB(" + hex(GL_TEXTURE1_ARB) + ")"};
  EXPECT_EQ((std::vector<std::string>{u0[0], u1[0], u0[0], u1[0]}), rig.named("glActiveTextureARB")) << rig.Rec.text();
}

TEST_F(Passes, SpecularInOnePassWithCombine4AndTwoWithout) {
  CStrongPtr<CTextureCube> cube = new CTextureCube;
  cube->setTexture(0, new CRigTexture());
  struct Case {
    bool Combine4, Gloss, Cube;
    uint32_t Passes;
    std::vector<uint32_t> Specials;  // stages 0 and 1 after the last pass
    bool Blend;
  } cases[] = {
      {true, true, true, 1, {CDriverGL::EnvSpecialSpecular0, CDriverGL::EnvSpecialSpecular1}, false},
      {true, false, true, 1, {CDriverGL::EnvSpecialSpecular0, CDriverGL::EnvSpecialSpecular1NoTex}, false},
      {false, true, true, 2, {0, 0}, true},
      {true, true, false, 1, {0, 0}, false},  // no cube on stage 1: one plain pass
  };
  for (const Case& c : cases) {
    CDriverRig& rig = *this;
    rig.Drv.swapBuffers();
    rig.Rec.clear();
    rig.Drv._Extensions.NVTextureEnvCombine4 = c.Combine4;
    CMaterial mat;
    mat.setShader(CMaterial::ShaderSpecular);
    if (c.Gloss) mat.setTexture(0, Diffuse);
    if (c.Cube) mat.setTexture(1, cube);
    mat.setBlend(true);  // a specular material is never blended by its flag
    std::vector<bool> texGen;
    uint32_t n = passes(rig, mat, [&](uint32_t) { texGen.push_back(rig.Drv._StateCache.isTexGenEnabled(1)); });
    EXPECT_EQ(c.Passes, n);
    EXPECT_EQ(c.Specials[0], rig.Drv._StageEnvSpecial[0]);
    EXPECT_EQ(c.Specials[1], rig.Drv._StageEnvSpecial[1]);
    EXPECT_EQ(c.Blend, rig.Drv._StateCache.isBlendEnabled());
    EXPECT_FALSE(rig.Drv._StateCache.isTexGenEnabled(1)) << "off after the passes";
    // The cube's pass generates reflection coordinates under the specular matrix.
    EXPECT_EQ(c.Cube, texGen.back());
    if (c.Cube) {
      EXPECT_EQ(uint32_t(GL_REFLECTION_MAP_ARB), rig.Drv._StateCache.getTexGenMode(1));
    }
    const std::vector<std::string> matrices = rig.among({"glLoadMatrixf", "glLoadIdentity"});
    ASSERT_EQ(2u, matrices.size());
    EXPECT_EQ(0u, matrices[0].find("glLoadMatrixf({1,0,0,0,0,1,0,0")) << matrices[0];
    EXPECT_EQ("glLoadIdentity()", matrices[1]);
    if (!c.Combine4) {
      // Pass 1: stage 0 gives its alpha as grey, stage 1 the cube times it.
      EXPECT_EQ(uint32_t(CStageEnv::OpReplace), rig.Drv._StageTexEnv[0].rgbOp());
      EXPECT_EQ(uint32_t(CStageEnv::ArgAlpha), rig.Drv._StageTexEnv[0].rgbArg(0));
      EXPECT_EQ(uint32_t(CStageEnv::OpModulate), rig.Drv._StageTexEnv[1].rgbOp());
      EXPECT_EQ("glBlendFunc(" + rig.hex(GL_ONE) + ", " + rig.hex(GL_ONE) + ")", rig.named("glBlendFunc").back());
    }
  }
}

class PixelLighting : public Passes {
 protected:
  // NV_vertex_program and the rest claimed.
  static void claimPerPixel(CDriverRig& rig) {
    CGlExtensions& e = rig.Drv._Extensions;
    e.NVTextureEnvCombine4 = e.NVVertexProgram = e.ARBTextureCubeMap = true;
    rig.Drv.computePerPixelLightingSupport();
  }
  static std::string faceShareName(CTextureCube* cube) {
    return cube && cube->getTexture(0) ? cube->getTexture(0)->getShareName() : "";
  }
};

TEST(PixelLightingKinds, SupportFollowsTheStagesEachKindBinds) {
  struct Case {
    uint32_t Stages;
    CMaterial::TShaderKind Kind;
    uint32_t Used;
  } cases[] = {
      {3, CMaterial::ShaderPixelLightSpec, CMaterial::ShaderPixelLightSpec},
      {2, CMaterial::ShaderPixelLightSpec, CMaterial::ShaderNormal},
      {2, CMaterial::ShaderPixelLightDiffuse, CMaterial::ShaderPixelLightDiffuse},
      {1, CMaterial::ShaderPixelLightDiffuse, CMaterial::ShaderNormal},
  };
  for (const Case& c : cases) {
    CDriverRig rig(c.Stages);
    CGlExtensions& e = rig.Drv._Extensions;
    e.NVTextureEnvCombine4 = e.NVVertexProgram = e.ARBTextureCubeMap = true;
    rig.Drv.computePerPixelLightingSupport();
    CMaterial mat;
    mat.setShader(c.Kind);
    ASSERT_TRUE(rig.Drv.setupMaterial(mat));
    EXPECT_EQ(c.Used, rig.Drv._CurrentShaderKind) << "kind " << c.Kind << " on " << c.Stages << " stages";
  }
}

TEST_F(PixelLighting, PassesBindTheCubeMapsAndTheirEnvironments) {
  CDriverRig& rig = *this;
  claimPerPixel(rig);
  rig.Drv.setPerPixelLight(CColorRGBA(255, 0, 0, 255), CColorRGBA(0, 0, 255, 255), 3);
  QXMISC::CWeakPtr<CTextureCube> watch;
  {
  CStrongPtr<CRigTexture> Diffuse = new CRigTexture();  // gone before the release below
  CMaterial specular, diffuse;
  specular.setShader(CMaterial::ShaderPixelLightSpec);
  specular.setTexture(0, Diffuse);
  specular.setLighting(false, CColorRGBA(0, 0, 0), CColorRGBA(0, 0, 0), CColorRGBA(255, 255, 255),
                   CColorRGBA(255, 255, 255), 100.9f);
  diffuse.setShader(CMaterial::ShaderPixelLightDiffuse);
  diffuse.setTexture(0, Diffuse);
  diffuse.setTexture(2, Diffuse);

  EXPECT_EQ(1u, passes(rig, specular, [](uint32_t) {}));
  CTextureCube* d = rig.Drv._SpecularCubeMaps[0];
  CTextureCube* s = rig.Drv._SpecularCubeMaps[5];  // 100 is nearest to 128
  ASSERT_NE(nullptr, d);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(d, rig.Drv._StageTexture[0]);
  EXPECT_EQ(Diffuse.get(), rig.Drv._StageTexture[1]);
  EXPECT_EQ(s, rig.Drv._StageTexture[2]);
  EXPECT_EQ(nullptr, rig.Drv._StageTexture[3]);
  EXPECT_EQ(uint32_t(CDriverGL::EnvSpecialPixelLight0), rig.Drv._StageEnvSpecial[0]);
  EXPECT_EQ(uint32_t(CStageEnv::SrcDiffuse), rig.Drv._StageTexEnv[1].alphaSrc(1));
  EXPECT_EQ(uint32_t(CDriverGL::EnvSpecialPixelLight2), rig.Drv._StageEnvSpecial[2]);
  EXPECT_TRUE(rig.Drv._StageTexEnv[0].Constant == CColorRGBA(255, 0, 0, 255));
  EXPECT_TRUE(rig.Drv._StageTexEnv[2].Constant == CColorRGBA(0, 0, 255, 255));
  EXPECT_NE(nullptr, d->_DrvShare.get()) << "set up by the pass";
  // Stage 2: the diffuse cube's environment plus an alpha passed through.
  const std::string E = "glTexEnvi(" + rig.hex(GL_TEXTURE_ENV) + ", ";
  EXPECT_GE(rig.Rec.indexOf(E + rig.hex(GL_SOURCE0_ALPHA_EXT) + ", " + rig.hex(GL_PREVIOUS_EXT) + ")"), 0);
  EXPECT_GE(rig.Rec.indexOf(E + rig.hex(GL_SOURCE2_RGB_EXT) + ", " + rig.hex(GL_PRIMARY_COLOR_EXT) + ")"), 0);

  // The same material again: nothing but what a draw always re-checks.
  rig.Rec.clear();
  EXPECT_EQ(1u, passes(rig, specular, [](uint32_t) {}));
  EXPECT_TRUE(rig.named("glTexEnvi").empty()) << rig.Rec.text();
  EXPECT_TRUE(rig.named("glTexImage2D").empty());

  // The diffuse kind: stage 2 and up are off, whatever the material holds there.
  EXPECT_EQ(1u, passes(rig, diffuse, [](uint32_t) {}));
  EXPECT_EQ(d, rig.Drv._StageTexture[0]);
  EXPECT_EQ(Diffuse.get(), rig.Drv._StageTexture[1]);
  EXPECT_EQ(nullptr, rig.Drv._StageTexture[2]);
  EXPECT_EQ(uint32_t(CDriverGL::EnvSpecialPixelLight0), rig.Drv._StageEnvSpecial[0]);

  watch = d;
  }
  // The cube maps stay with the driver until it is released.
  EXPECT_NE(nullptr, watch.get());
  rig.Drv._DisplayReady = true;  // as after setDisplay
  EXPECT_TRUE(rig.Drv.release());
  EXPECT_EQ(nullptr, rig.Drv._SpecularCubeMaps[0].get());
  EXPECT_EQ(nullptr, watch.get());
  EXPECT_TRUE(rig.Drv._TexDrvShares.empty());
}

TEST_F(PixelLighting, ExponentTableEdgeCases) {
  CDriverRig& rig = *this;
  struct Case {
    uint32_t Exponent;
    uint32_t Index;
    uint32_t Size;
  } cases[] = {
      {0, 0, 32}, {1, 0, 32}, {2, 0, 32}, {3, 1, 32}, {16, 2, 32}, {17, 3, 32},
      {100, 5, 64}, {128, 5, 64}, {48, 4, 32}, {383, 6, 64}, {384, 7, 64}, {511, 7, 64}, {600, 7, 64},
  };
  for (const Case& c : cases) {
    CTextureCube* cube = rig.Drv.getExponentCubeMap(c.Exponent);
    ASSERT_NE(nullptr, cube);
    EXPECT_EQ(rig.Drv._SpecularCubeMaps[c.Index].get(), cube) << "exponent " << c.Exponent;
    EXPECT_EQ("#SM" + std::to_string(c.Index) + "0", faceShareName(cube)) << "exponent " << c.Exponent;
    CTextureMem* face = static_cast<CTextureMem*>(cube->getTexture(0));
    EXPECT_EQ(c.Size, face->_RawWidth) << "exponent " << c.Exponent;
    // Every map but the one of exponent 1 is stored as RGB 565.
    for (uint32_t k = 0; k < 6; ++k)
      EXPECT_EQ(c.Index == 0 ? ITexture::UploadAuto : ITexture::UploadRGB565, cube->getTexture(k)->_UploadFmt)
          << "exponent " << c.Exponent << " face " << k;
  }
  // Built once: the same object for the same entry.
  EXPECT_EQ(rig.Drv.getExponentCubeMap(8), rig.Drv.getExponentCubeMap(16));
  EXPECT_EQ(rig.Drv.getExponentCubeMap(0), rig.Drv.getExponentCubeMap(1));
}

}  // namespace
}  // namespace QX3D
