// Per-pixel lighting on Mesa through Wine (a 64 x 64 pixel buffer): a
// gently curved surface drawn with the per-pixel lit materials and an
// engine-style vertex program (translated to ARB_vertex_program by the
// driver) that writes the tangent-space light vector into texture
// coordinate 0, the UV into 1 and the half vector into 2.  The picture is
// computed here: the same per-vertex vectors interpolated over each
// triangle, looked up in cube maps sampled as OpenGL samples them, whose
// texels come from CSpecCubeMapFunctor, and combined as the passes combine
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "3d/cube_map_builder.h"
#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/driver_mesa_test.h"
#include "3d/driver/opengl/driver_test_rig.h"
#include "3d/driver/opengl/gl_platform_faults.h"
#include "3d/index_block.h"
#include "3d/material.h"
#include "3d/texture_mem.h"
#include "3d/vertex_buffer.h"
#include "3d/vertex_program.h"

namespace QX3D {
namespace {

using QXMISC::CBitmap;
using QXMISC::CStrongPtr;

const uint32_t Size = 64;

// c[0..3] model-view-projection, c[4] light position and c[5] eye position
// in object space, c[6] the ambient colour.  v[TEX1] holds the tangent.
const char* const kPixelLightProgram =
    "!!VP1.0\n"
    "DP4 o[HPOS].x, c[0], v[OPOS];\nDP4 o[HPOS].y, c[1], v[OPOS];\n"
    "DP4 o[HPOS].z, c[2], v[OPOS];\nDP4 o[HPOS].w, c[3], v[OPOS];\n"
    "MOV R4, v[NRML];\nMOV R5, v[TEX1];\n"
    "MUL R0, R4.zxyw, R5.yzxw;\n"
    "MAD R0, R4.yzxw, R5.zxyw, -R0;     # binormal = normal x tangent\n"
    "ADD R1, c[4], -v[OPOS];\n"
    "DP3 o[TEX0].x, R1, R5;\nDP3 o[TEX0].y, R1, R0;\nDP3 o[TEX0].z, R1, R4;\n"
    "DP3 R2.w, R1, R1;\nRSQ R2.w, R2.w;\nMUL R1, R1, R2.w;\n"
    "ADD R3, c[5], -v[OPOS];\n"
    "DP3 R3.w, R3, R3;\nRSQ R3.w, R3.w;\n"
    "MAD R3, R3, R3.w, R1;              # half vector\n"
    "DP3 o[TEX2].x, R3, R5;\nDP3 o[TEX2].y, R3, R0;\nDP3 o[TEX2].z, R3, R4;\n"
    "MOV o[TEX1], v[TEX0];\n"
    "MOV o[COL0], c[6];\n"
    "END\n";

struct CVec {
  double x, y, z;
  CVec operator+(const CVec& o) const { return {x + o.x, y + o.y, z + o.z}; }
  CVec operator-(const CVec& o) const { return {x - o.x, y - o.y, z - o.z}; }
  CVec operator*(double k) const { return {x * k, y * k, z * k}; }
  double dot(const CVec& o) const { return x * o.x + y * o.y + z * o.z; }
  CVec cross(const CVec& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
  CVec unit() const { return *this * (1 / std::sqrt(dot(*this))); }
};

const CVec EyePos = {40, -90, 30};
// Lights whose vectors stay on the +Z face of the cube maps, and one so
// low and to the side that they reach the +X and -X faces.
const CVec LightPositions[2] = {{24, -36, 40}, {10, -20, 40}};
const CColorRGBA Ambient(30, 30, 50, 255), LightDiffuse(230, 200, 150, 255), LightSpecular(200, 210, 255, 255);
const uint32_t Grid = 5;  // vertices per side

// One vertex of the surface: the engine position (x right, z up, facing the
// viewer at -y), its frame, and what the program writes for it.
struct CVertex {
  CVec Pos, Normal, Tangent;
  double U, V;
  CVec Light, Half;  // tangent space
};

CVertex surfaceVertex(uint32_t i, uint32_t j, const CVec& lightPos) {
  CVertex v;
  const double x = Size * i / double(Grid - 1), z = Size * j / double(Grid - 1);
  v.Pos = {x, 0, z};
  v.Normal = CVec{(x - 32) / 110, -1, (z - 32) / 110}.unit();
  const CVec along = {1, 0, 0};
  v.Tangent = (along - v.Normal * along.dot(v.Normal)).unit();
  v.U = x / Size, v.V = z / Size;
  const CVec binormal = v.Normal.cross(v.Tangent);
  const CVec l = lightPos - v.Pos, h = l.unit() + (EyePos - v.Pos).unit();
  v.Light = {l.dot(v.Tangent), l.dot(binormal), l.dot(v.Normal)};
  v.Half = {h.dot(v.Tangent), h.dot(binormal), h.dot(v.Normal)};
  return v;
}

// An OpenGL cube map of `size` texels whose texels are the functor's colours
// (quantised to 5-6-5 when `rgb565`), sampled bilinearly as OpenGL does,
// each face clamped at its edges (the functor is continuous across them).
struct CCubeSampler {
  CSpecCubeMapFunctor Functor;
  uint32_t Size;
  bool Rgb565;
  double texel(uint32_t face, int x, int y) const {
    x = std::min(std::max(x, 0), int(Size) - 1), y = std::min(std::max(y, 0), int(Size) - 1);
    CSpecCubeMapFunctor f = Functor;
    const double v = f(cubeMapTexelDirection(face, uint32_t(x), uint32_t(y), Size)).R;
    return Rgb565 ? std::round(std::round(v * 31 / 255) * 255 / 31) : v;
  }
  double operator()(const CVec& r) const {
    const double ax = std::fabs(r.x), ay = std::fabs(r.y), az = std::fabs(r.z);
    uint32_t face;
    double sc, tc, ma;
    if (ax >= ay && ax >= az) {
      face = r.x > 0 ? 0 : 1, sc = r.x > 0 ? -r.z : r.z, tc = -r.y, ma = ax;
    } else if (ay >= az) {
      face = r.y > 0 ? 2 : 3, sc = r.x, tc = r.y > 0 ? r.z : -r.z, ma = ay;
    } else {
      face = r.z > 0 ? 4 : 5, sc = r.z > 0 ? r.x : -r.x, tc = -r.y, ma = az;
    }
    const double u = (sc / ma + 1) / 2 * Size - 0.5, v = (tc / ma + 1) / 2 * Size - 0.5;
    const int x = int(std::floor(u)), y = int(std::floor(v));
    const double a = u - x, b = v - y;
    return (texel(face, x, y) * (1 - a) + texel(face, x + 1, y) * a) * (1 - b) +
           (texel(face, x, y + 1) * (1 - a) + texel(face, x + 1, y + 1) * a) * b;
  }
};

double clamp255(double v) { return std::min(255.0, std::max(0.0, v)); }

// A 2 x 2 diffuse texture, sampled nearest (0xRRGGBBAA, the first row first).
const uint32_t DiffuseTexels[4] = {0xFFFFFFFF, 0xC0E0FF80, 0xFF8040FF, 0x80FFC040};
uint32_t diffuseTexel(double u, double v) { return DiffuseTexels[std::min(int(v * 2), 1) * 2 + std::min(int(u * 2), 1)]; }
double channel(uint32_t texel, int c) { return double((texel >> (24 - 8 * c)) & 255); }
double channel(CColorRGBA col, int c) { return double(c == 0 ? col.R : c == 1 ? col.G : col.B); }

class PixelLightOnMesa : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Drv.init());
    ASSERT_TRUE(Drv.setDisplay(nullptr, CDisplayMode(Size, Size, 32, true, true)));
    ASSERT_TRUE(Drv.supportsVertexProgram());
    ASSERT_TRUE(Drv.supportsPerPixelLighting(true));
    ASSERT_TRUE(Drv.supportsPerPixelLighting(false));
    Drv.setFrustum(0, float(Size), 0, float(Size), -1, 100, false);
    Drv.setupViewMatrix(QXMISC::CMatrix4());
    Drv.setupModelMatrix(QXMISC::CMatrix4());
    uint8_t* data = new uint8_t[16];
    for (int k = 0; k < 16; ++k) data[k] = static_cast<uint8_t>(DiffuseTexels[k / 4] >> (24 - 8 * (k % 4)));
    Diffuse = new CTextureMem;
    Diffuse->setPointer(data, 16, true, false, 2, 2, CBitmap::RGBA);
    Diffuse->setFilterMode(ITexture::MagNearest, ITexture::MinNearestMipOff);
  }
  void TearDown() override {
    // Every test's frames, of each kind, leave no OpenGL error.
    expectFrameLeavesNoGlError(Drv);
    Drv.activateVertexProgram(nullptr);
    Program.reset();
    Vb._DrvInfos.release();
    Drv.release();
  }

  void buildSurface(const CVec& lightPos) {
    LightPos = lightPos;
    Block.clear();
    Vb.setValueType(CVertexBuffer::TexCoord1, CVertexBuffer::Float3);
    Vb.setVertexFormat(CVertexBuffer::PositionFlag | CVertexBuffer::NormalFlag | CVertexBuffer::TexCoord0Flag |
                       CVertexBuffer::TexCoord1Flag);
    Vb.setNumVertices(Grid * Grid);
    for (uint32_t j = 0; j < Grid; ++j)
      for (uint32_t i = 0; i < Grid; ++i) {
        const uint32_t n = j * Grid + i;
        Vertices[n] = surfaceVertex(i, j, lightPos);
        const CVertex& v = Vertices[n];
        Vb.setVertexCoord(n, CVector3f(float(v.Pos.x), float(v.Pos.y), float(v.Pos.z)));
        Vb.setNormalCoord(n, CVector3f(float(v.Normal.x), float(v.Normal.y), float(v.Normal.z)));
        Vb.setTexCoord(n, 0, float(v.U), float(v.V));
        float* t = reinterpret_cast<float*>(Vb.getVertexData() + n * Vb.getVertexSize() +
                                            Vb.getValueOffset(CVertexBuffer::TexCoord1));
        t[0] = float(v.Tangent.x), t[1] = float(v.Tangent.y), t[2] = float(v.Tangent.z);
      }
    for (uint32_t j = 0; j + 1 < Grid; ++j)
      for (uint32_t i = 0; i + 1 < Grid; ++i) {
        const uint32_t a = j * Grid + i;
        Block.addTri(a, a + 1, a + Grid + 1);
        Block.addTri(a, a + Grid + 1, a + Grid);
      }
  }

  // Draws the surface with `mat` under the engine-style program and reads it
  // back; `before` is drawn first in the same frame and cleared away.
  CBitmap draw(CMaterial& mat, CMaterial* before = nullptr) {
    Drv.swapBuffers();
    if (before) drawSurface(*before);
    drawSurface(mat);
    CBitmap b;
    Drv.readColorBuffer(b);
    return b;
  }
  void drawSurface(CMaterial& mat) {
    Drv.clearColorBuffer(CColorRGBA(0, 0, 0, 255));
    Drv.clearDepthBuffer(1);
    Drv.setPerPixelLight(LightDiffuse, LightSpecular, 1);
    EXPECT_TRUE(Drv.activateVertexBuffer(Vb));
    if (!Program) Program.reset(new CVertexProgramCode(kPixelLightProgram));
    EXPECT_TRUE(Drv.activateVertexProgram(Program.get()));
    Drv.trackVertexProgramMatrix(0, 2, 0);
    Drv.setVertexProgramConstant4f(4, float(LightPos.x), float(LightPos.y), float(LightPos.z), 1);
    Drv.setVertexProgramConstant4f(5, float(EyePos.x), float(EyePos.y), float(EyePos.z), 1);
    Drv.setVertexProgramConstant4f(6, Ambient.R / 255.f, Ambient.G / 255.f, Ambient.B / 255.f, 1);
    EXPECT_TRUE(Drv.render(Block, mat));
  }

  // The light and half vectors at the centre of pixel (x, y), interpolated
  // over the triangle of the grid that holds it.
  void interpolate(uint32_t px, uint32_t py, CVec& light, CVec& half, double& u, double& v) const {
    const double x = px + 0.5, z = py + 0.5, cell = double(Size) / (Grid - 1);
    const uint32_t i = std::min(uint32_t(x / cell), Grid - 2), j = std::min(uint32_t(z / cell), Grid - 2);
    const double fx = x / cell - i, fz = z / cell - j;
    const uint32_t a = j * Grid + i;
    // Triangle (a, a+1, a+Grid+1) below the diagonal, (a, a+Grid+1, a+Grid) above it.
    uint32_t k[3];
    double w[3];
    if (fx >= fz) {
      k[0] = a, k[1] = a + 1, k[2] = a + Grid + 1, w[0] = 1 - fx, w[1] = fx - fz, w[2] = fz;
    } else {
      k[0] = a, k[1] = a + Grid + 1, k[2] = a + Grid, w[0] = 1 - fz, w[1] = fx, w[2] = fz - fx;
    }
    light = half = CVec{0, 0, 0}, u = v = 0;
    for (int n = 0; n < 3; ++n) {
      const CVertex& vt = Vertices[k[n]];
      light = light + vt.Light * w[n], half = half + vt.Half * w[n];
      u += vt.U * w[n], v += vt.V * w[n];
    }
  }

  // (diffuse cube x light colour + ambient) x texture [+ specular cube x specular colour]
  void expectLitPicture(const CBitmap& b, const CCubeSampler* specular, double tol, const std::string& what) {
    const CCubeSampler diffuse{CSpecCubeMapFunctor(1), 32, false};
    double worst = 0;
    int lit = 0;
    for (uint32_t y = 0; y < Size; ++y)
      for (uint32_t x = 0; x < Size; ++x) {
        CVec light, half;
        double u, v;
        interpolate(x, y, light, half, u, v);
        const double nDotL = diffuse(light), nDotH = specular ? (*specular)(half) : 0;
        const uint32_t tex = diffuseTexel(u, v);
        const uint8_t* p = &b.getPixels(0)[(y * Size + x) * 4];
        for (int c = 0; c < 3; ++c) {
          double want = clamp255(nDotL * channel(LightDiffuse, c) / 255 + channel(Ambient, c)) * channel(tex, c) / 255;
          want = clamp255(want + nDotH * channel(LightSpecular, c) / 255);
          const double err = std::fabs(p[c] - want);
          if (err > tol && worst <= tol)
            ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") channel " << c << " is " << int(p[c])
                          << ", expected " << want;
          worst = std::max(worst, err);
        }
        if (nDotH > 128) ++lit;
      }
    if (specular) {
      EXPECT_GT(lit, 20) << what << ": the highlight shows";
    }
    std::printf("%s: largest difference %.1f\n", what.c_str(), worst);
  }

  CDriverGL Drv;
  CVertexBuffer Vb;
  CIndexBlock Block;
  CVertex Vertices[Grid * Grid];
  CVec LightPos;
  CStrongPtr<CTextureMem> Diffuse;
  std::unique_ptr<CVertexProgramCode> Program;
};

TEST_F(PixelLightOnMesa, DiffuseKindLightsEachPixelThroughTheNormalisationCubeMap) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  CMaterial mat;
  mat.setShader(CMaterial::ShaderPixelLightDiffuse);
  mat.setTexture(0, Diffuse);
  for (int light = 0; light < 2; ++light) {
    buildSurface(LightPositions[light]);
    expectLitPicture(draw(mat), nullptr, 3, "per-pixel diffuse, light " + std::to_string(light));
  }
  // After a specular draw in the same frame its highlight stage is off.
  CMaterial specular;
  specular.setShader(CMaterial::ShaderPixelLightSpec);
  specular.setTexture(0, Diffuse);
  expectLitPicture(draw(mat, &specular), nullptr, 3, "per-pixel diffuse after specular");
}

TEST_F(PixelLightOnMesa, SpecularKindAddsTheHighlightOfTheExponentCubeMap) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  // Shininess 20 takes the map of exponent 24 (32 texels, 5-6-5 faces).
  CMaterial mat;
  mat.setShader(CMaterial::ShaderPixelLightSpec);
  mat.setTexture(0, Diffuse);
  mat._SpecularPower = 20;
  const CCubeSampler specular{CSpecCubeMapFunctor(24), 32, true};
  for (int light = 0; light < 2; ++light) {
    buildSurface(LightPositions[light]);
    const std::string what = "per-pixel specular, light " + std::to_string(light);
    expectLitPicture(draw(mat), &specular, 4, what);
    // A second draw keeps the pass set-up and gives the same picture.
    expectLitPicture(draw(mat), &specular, 4, what + ", drawn again");
  }
}

}  // namespace
}  // namespace QX3D
