// Multi-pass shaders on Mesa through Wine (a 64 x 64 pixel buffer): lightmaps
// summed in one pass with NV_texture_env_combine4 or added pass by pass
// without it, black factors, no lightmap, fog, blending; the specular
// reflection cube map weighted by the diffuse alpha; and the cube-map
// builder's faces read back from OpenGL texel by texel.  Every picture is
// compared with one computed here.
//
// CTest runs this file twice: as it is, and as driver_opengl_shader_render_
// without_combine4 with the extension hidden (MESA_EXTENSION_OVERRIDE), where
// the same pictures must come out of more passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "3d/cube_map_builder.h"
#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/driver_mesa_test.h"
#include "3d/driver/opengl/driver_test_rig.h"
#include "3d/driver/opengl/gl_platform_faults.h"
#include "3d/material.h"
#include "3d/texture_mem.h"
#include "3d/vertex_buffer.h"

namespace QX3D {
namespace {

using QXMISC::CBitmap;
using QXMISC::CStrongPtr;

const uint32_t Size = 64;

struct CPixel {
  int R, G, B, A;
};
typedef std::function<CPixel(uint32_t x, uint32_t y)> TPicture;

// A 2 x 2 texture of raw RGBA texels (0xRRGGBBAA, the first row first), sampled nearest.
struct CChecker {
  uint32_t Texels[4];
  CPixel at(float u, float v) const {
    int i = std::min(int(u * 2), 1), j = std::min(int(v * 2), 1);
    uint32_t t = Texels[j * 2 + i];
    return CPixel{int(t >> 24), int((t >> 16) & 255), int((t >> 8) & 255), int(t & 255)};
  }
  CStrongPtr<CTextureMem> texture() const {
    uint8_t* data = new uint8_t[16];
    for (int k = 0; k < 16; ++k) data[k] = static_cast<uint8_t>(Texels[k / 4] >> (24 - 8 * (k % 4)));
    CStrongPtr<CTextureMem> t = new CTextureMem;
    t->setPointer(data, 16, true, false, 2, 2, CBitmap::RGBA);
    t->setFilterMode(ITexture::MagNearest, ITexture::MinNearestMipOff);
    return t;
  }
};

int clamp255(double v) { return int(std::lround(std::min(255.0, std::max(0.0, v)))); }

class ShadersOnMesa : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Drv.init());
    ASSERT_TRUE(Drv.setDisplay(nullptr, CDisplayMode(Size, Size, 32, true, true)));
    Combine4 = Drv._Extensions.NVTextureEnvCombine4;
    // The second run must really be without the extension.
    if (std::getenv("QX_WITHOUT_COMBINE4")) {
      ASSERT_FALSE(Combine4);
    }
    ASSERT_GE(Drv.getNumTextureStages(), 4u);
    Drv.setupViewMatrix(QXMISC::CMatrix4());
    Drv.setupModelMatrix(QXMISC::CMatrix4());
  }
  void TearDown() override {
    // Every test's frames, of each kind, leave no OpenGL error.
    expectFrameLeavesNoGlError(Drv);
    Vb._DrvInfos.release();
    Drv.release();
  }

  // The full screen in pixels (engine x right, z up) at depth y: UV 0 runs
  // 0..1 over it, UV 1 the other way along x; normals face the viewer.
  void screenQuad(float y) {
    Drv.setFrustum(0, float(Size), 0, float(Size), -1, 1, false);
    quad(0, float(Size), y);
  }
  // A quad from -h to h at depth y; with `perspective` the view shows exactly it.
  void quad(float lo, float hi, float y) {
    Vb.setVertexFormat(CVertexBuffer::PositionFlag | CVertexBuffer::NormalFlag | CVertexBuffer::TexCoord0Flag |
                       CVertexBuffer::TexCoord1Flag);
    Vb.setNumVertices(4);
    const float xs[4] = {lo, hi, hi, lo}, zs[4] = {lo, lo, hi, hi}, us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (uint32_t i = 0; i < 4; ++i) {
      Vb.setVertexCoord(i, CVector3f(xs[i], y, zs[i]));
      Vb.setNormalCoord(i, CVector3f(0, -1, 0));
      Vb.setTexCoord(i, 0, us[i], vs[i]);
      Vb.setTexCoord(i, 1, 1 - us[i], vs[i]);
    }
    ASSERT_TRUE(Drv.activateVertexBuffer(Vb));
  }
  // Draws the quad with `mat` over `background`; answers the passes it took.
  uint32_t draw(CMaterial& mat, CColorRGBA background = CColorRGBA(0, 0, 0, 255)) {
    Drv.swapBuffers();
    Drv.clearColorBuffer(background);
    Drv.clearDepthBuffer(1);
    Drv.renderQuads(mat, 0, 1);
    CPrimitiveCounters in, out;
    Drv.getPrimitiveCounters(in, out);
    return in.NQuads ? out.NQuads / in.NQuads : 0;
  }
  static float u(uint32_t x) { return (x + 0.5f) / Size; }
  // Every pixel within `tol` of `want` (RGB), except where `skip` says so.
  void expectPicture(const TPicture& want, int tol, const std::string& what,
                     const std::function<bool(uint32_t, uint32_t)>& skip = nullptr) {
    CBitmap b;
    Drv.readColorBuffer(b);
    ASSERT_EQ(Size, b.getWidth(0));
    for (uint32_t y = 0; y < Size; ++y)
      for (uint32_t x = 0; x < Size; ++x) {
        if (skip && skip(x, y)) continue;
        const uint8_t* p = &b.getPixels(0)[(y * Size + x) * 4];
        CPixel w = want(x, y);
        if (std::abs(p[0] - w.R) > tol || std::abs(p[1] - w.G) > tol || std::abs(p[2] - w.B) > tol) {
          ADD_FAILURE() << what << (Combine4 ? " (combine4)" : " (no combine4)") << ": pixel (" << x << ", " << y
                        << ") is " << int(p[0]) << "," << int(p[1]) << "," << int(p[2]) << ", expected " << w.R << ","
                        << w.G << "," << w.B;
          return;
        }
      }
  }

  CDriverGL Drv;
  CVertexBuffer Vb;
  bool Combine4 = false;
};

// The diffuse texture (alpha varies) and three coloured lightmaps.
const CChecker DiffuseTex = {{0xFFFFFFFF, 0xC0E0FF80, 0xFF8040FF, 0x80FFC040}};
const CChecker LightTex[5] = {{{0xFFFFFFFF, 0x808080FF, 0x404040FF, 0xFFFFFFFF}},
                              {{0x202020FF, 0xFFFFFFFF, 0xC0C0C0FF, 0x606060FF}},
                              {{0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF}},
                              {{0x808080FF, 0x808080FF, 0xFFFFFFFF, 0x000000FF}},
                              {{0xFFFFFFFF, 0x000000FF, 0xFFFFFFFF, 0x000000FF}}};
const CColorRGBA Factors[5] = {CColorRGBA(120, 40, 10, 0), CColorRGBA(30, 110, 20, 77), CColorRGBA(20, 30, 140, 255),
                               CColorRGBA(40, 20, 30, 255), CColorRGBA(10, 30, 20, 9)};

struct CLightMapped {
  CStrongPtr<CTextureMem> Diffuse = DiffuseTex.texture();
  std::vector<CStrongPtr<CTextureMem>> Maps;
  CMaterial Mat;
  // Lightmaps 0..n-1 with their factors; `off` gets a black factor.
  CLightMapped(uint32_t n, int off = -1, bool blend = false) {
    Mat.setShader(CMaterial::ShaderLightMap);
    Mat.setTexture(0, Diffuse);
    Mat.setBlend(blend);
    for (uint32_t i = 0; i < n; ++i) {
      Maps.push_back(LightTex[i].texture());
      CLightMapSlot slot;
      slot.Texture = Maps.back().get();
      slot.Factor = int(i) == off ? CColorRGBA(0, 0, 0, 255) : Factors[i];
      Mat._LightMaps.push_back(slot);
    }
  }
  // sum(lightmap x factor) x diffuse; the lightmaps read UV 1 (mirrored in x).
  CPixel colour(uint32_t x, uint32_t y) const {
    const float s = (x + 0.5f) / Size, t = (y + 0.5f) / Size;
    double r = 0, g = 0, b = 0;
    for (size_t i = 0; i < Mat._LightMaps.size(); ++i) {
      CPixel l = LightTex[i].at(1 - s, t);
      const CColorRGBA& f = Mat._LightMaps[i].Factor;
      r += l.R * f.R / 255.0, g += l.G * f.G / 255.0, b += l.B * f.B / 255.0;
    }
    CPixel d = DiffuseTex.at(s, t);
    return CPixel{clamp255(r * d.R / 255), clamp255(g * d.G / 255), clamp255(b * d.B / 255), d.A};
  }
};

TEST_F(ShadersOnMesa, LightMapsSumInOnePassWithCombine4OrOnePassEachWithout) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  struct Case {
    uint32_t Maps;
    int Off;
    uint32_t PassesCombine4, PassesWithout;
  } cases[] = {
      {3, -1, 1, 3},
      {5, -1, 2, 5},
      {3, 1, 1, 2},  // the black factor is skipped: its bright lightmap adds nothing
  };
  screenQuad(0);
  for (const Case& c : cases) {
    CLightMapped lm(c.Maps, c.Off);
    uint32_t passes = draw(lm.Mat);
    const std::string what = std::to_string(c.Maps) + " lightmaps, " + std::to_string(c.Off) + " off";
    EXPECT_EQ(Combine4 ? c.PassesCombine4 : c.PassesWithout, passes) << what;
    expectPicture([&](uint32_t x, uint32_t y) { return lm.colour(x, y); }, 4, what);
  }
}

TEST_F(ShadersOnMesa, WithoutALightMapSwitchedOnTheSurfaceIsBlackWhereItsTextureIs) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  // Alpha-tested: the texels of alpha 0x40 are cut, the others drawn black.
  screenQuad(0);
  CLightMapped lm(2, -1);
  lm.Mat._LightMaps[0].Factor = lm.Mat._LightMaps[1].Factor = CColorRGBA(0, 0, 0, 200);
  lm.Mat.setAlphaTest(true);
  lm.Mat.setAlphaTestThreshold(0.4f);
  EXPECT_EQ(1u, draw(lm.Mat, CColorRGBA(0, 90, 200, 255)));
  expectPicture(
      [&](uint32_t x, uint32_t y) {
        return DiffuseTex.at(u(x), u(y)).A > 0x66 ? CPixel{0, 0, 0, 255} : CPixel{0, 90, 200, 255};
      },
      0, "no lightmap on");
}

TEST_F(ShadersOnMesa, FogIsAddedOnceAndBlendingWeighsTheSum) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  // Fog from 0 to 1 and the quad at distance 0.5: half the colour, half fog.
  screenQuad(0.5f);
  const CColorRGBA fog(200, 60, 100, 255), background(30, 200, 90, 255);
  Drv.setupFog(0, 1, fog);
  Drv.enableFog(true);
  CLightMapped lm(3);
  draw(lm.Mat);
  expectPicture(
      [&](uint32_t x, uint32_t y) {
        CPixel c = lm.colour(x, y);
        return CPixel{clamp255(c.R * 0.5 + fog.R * 0.5), clamp255(c.G * 0.5 + fog.G * 0.5),
                      clamp255(c.B * 0.5 + fog.B * 0.5), 255};
      },
      4, "fogged");
  EXPECT_FLOAT_EQ(200 / 255.f, Drv._CurrentFogColor[0]);
  Drv.enableFog(false);

  // Blended by the diffuse alpha over the background, unblended it replaces it.
  for (bool blend : {true, false}) {
    CLightMapped b(3, -1, blend);
    draw(b.Mat, background);
    expectPicture(
        [&](uint32_t x, uint32_t y) {
          CPixel c = b.colour(x, y);
          if (!blend) return c;
          const double a = c.A / 255.0;
          return CPixel{clamp255(c.R * a + background.R * (1 - a)), clamp255(c.G * a + background.G * (1 - a)),
                        clamp255(c.B * a + background.B * (1 - a)), 255};
        },
        4, blend ? "blended" : "unblended");
  }
}

// Four colours by the quadrant of the direction (signs of x and y), for the
// +Z face a view along -Z reflects into.
struct CQuadrants : public ICubeMapFunctor {
  static CPixel of(bool right, bool up) {
    static const CPixel colours[4] = {{90, 0, 0, 255}, {0, 90, 0, 255}, {0, 0, 90, 255}, {90, 90, 0, 255}};
    return colours[(up ? 2 : 0) + (right ? 1 : 0)];
  }
  CColorRGBA operator()(const CVector3f& d) override {
    // Column 16 of a face of 32 looks along x = 0 and lies right of the
    // centre; row 16 looks along y = 0 and lies below it.
    CPixel c = of(d.x >= 0, d.y > 0);
    return CColorRGBA(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B), 255);
  }
};

TEST_F(ShadersOnMesa, SpecularAddsTheReflectionWeightedByTheDiffuseAlpha) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  // A perspective view showing exactly the quad at distance 2: every
  // reflected direction keeps z as its major axis, x and y their screen signs.
  Drv.setFrustum(-0.5f, 0.5f, -0.5f, 0.5f, 1, 10, true);
  quad(-1, 1, 2);
  CQuadrants quadrants;
  CStrongPtr<CTextureCube> cube = generateCubeMapTexture(32, quadrants, false, "");
  cube->setFilterMode(ITexture::MagNearest, ITexture::MinNearestMipOff);
  CStrongPtr<CTextureMem> diffuse = DiffuseTex.texture();
  CMaterial mat;
  mat.setShader(CMaterial::ShaderSpecular);
  mat.setTexture(0, diffuse);
  mat.setTexture(1, cube);
  mat.setBlend(true);  // not used by the specular passes
  EXPECT_EQ(Combine4 ? 1u : 2u, draw(mat, CColorRGBA(255, 0, 255, 255)));
  const uint32_t mid = Size / 2;
  expectPicture(
      [&](uint32_t x, uint32_t y) {
        CPixel d = DiffuseTex.at(u(x), u(y)), r = CQuadrants::of(x >= mid, y >= mid);
        const double a = d.A / 255.0;
        return CPixel{clamp255(d.R + r.R * a), clamp255(d.G + r.G * a), clamp255(d.B + r.B * a), 255};
      },
      3, "specular", [&](uint32_t x, uint32_t y) { return (x + 1 >= mid && x <= mid) || (y + 1 >= mid && y <= mid); });
}

TEST_F(ShadersOnMesa, BuilderFacesReadBackFromOpenGLTexelByTexel) {
  struct CDirections : public ICubeMapFunctor {
    CColorRGBA operator()(const CVector3f& d) override {
      auto b = [](float v) { return uint8_t(std::lround((v + 1) * 127)); };
      return CColorRGBA(b(d.x), b(d.y), b(d.z), 255);
    }
  } directions;
  CSpecCubeMapFunctor exponent1(1), exponent24(24);
  struct Case {
    CTextureCube* Cube;
    ICubeMapFunctor* Functor;
    uint32_t Size;
    int Tol;  // RGB 565 faces keep 5 or 6 bits
    const char* What;
  } cases[] = {
      {generateCubeMapTexture(8, directions, false, ""), &directions, 8, 0, "directions"},
      {Drv.getExponentCubeMap(1), &exponent1, 32, 0, "#SM0"},
      {Drv.getExponentCubeMap(24), &exponent24, 32, 8, "#SM3"},
  };
  CStrongPtr<CTextureCube> own = cases[0].Cube;
  EXPECT_EQ("#SM30#SM31#SM35#SM34#SM32#SM33", cases[2].Cube->getShareName());
  for (const Case& c : cases) {
    ASSERT_TRUE(Drv.setupTexture(*c.Cube));
    auto* rec = static_cast<CTextureDrvInfosGL*>(c.Cube->_DrvShare->_TexDrvInfos.get());
    gl().glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, rec->GlName);
    for (uint32_t f = 0; f < 6; ++f) {
      std::vector<uint8_t> texels(c.Size * c.Size * 4);
      gl().glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + f, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
      for (uint32_t y = 0; y < c.Size; ++y)
        for (uint32_t x = 0; x < c.Size; ++x) {
          CColorRGBA want = (*c.Functor)(cubeMapTexelDirection(f, x, y, c.Size));
          const uint8_t* p = &texels[(y * c.Size + x) * 4];
          ASSERT_TRUE(std::abs(p[0] - want.R) <= c.Tol && std::abs(p[1] - want.G) <= c.Tol &&
                      std::abs(p[2] - want.B) <= c.Tol)
              << c.What << ", OpenGL face " << f << ", texel (" << x << ", " << y << "): " << int(p[0]) << ","
              << int(p[1]) << "," << int(p[2]) << " for " << int(want.R) << "," << int(want.G) << "," << int(want.B);
        }
      if (c.Functor != &exponent1 || f != 0) continue;
      // The corner looks along (1, 1, 1); half-way down the first column along (1, 0, 1).
      EXPECT_EQ(147, texels[0]) << "255 x 0.577";
      EXPECT_EQ(180, texels[(16 * 32 + 0) * 4]) << "255 x 0.7071";
    }
  }
  gl().glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, 0);
}

}  // namespace
}  // namespace QX3D
