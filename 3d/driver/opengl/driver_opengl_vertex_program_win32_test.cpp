// Vertex programs on Mesa through Wine (a 64 x 64 pixel buffer), where
// NV_vertex_program is missing and the driver runs its NV programs translated
// to ARB_vertex_program.  Each picture is read back and compared with the
// fixed-function picture of the same scene, or with values computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/driver_mesa_test.h"
#include "3d/driver/opengl/driver_test_rig.h"
#include "3d/driver/opengl/gl_platform_faults.h"
#include "3d/index_block.h"
#include "3d/material.h"
#include "3d/vertex_buffer.h"
#include "3d/vertex_program.h"

namespace QX3D {
namespace {

using QXMISC::CBitmap;
using QXMISC::CMatrix4;

const uint32_t W = 64, H = 64;

// Clip-space position from a tracked model-view-projection matrix in c[0..3].
#define QX_TRACKED_HPOS                  \
  "DP4 o[HPOS].x, c[0], v[OPOS];\n"      \
  "DP4 o[HPOS].y, c[1], v[OPOS];\n"      \
  "DP4 o[HPOS].z, c[2], v[OPOS];\n"      \
  "DP4 o[HPOS].w, c[3], v[OPOS];\n"

const char* const kConstantColour = "!!VP1.0\n" QX_TRACKED_HPOS "MOV o[COL0], c[4];\nEND\n";
const char* const kColourAndUV = "!!VP1.0\n" QX_TRACKED_HPOS "MOV o[COL0], v[COL0];\nMOV o[TEX0], v[TEX0];\nEND\n";

// A rotation of 30 degrees about z, four units forward.
CMatrix4 modelMatrix() {
  const float c = std::cos(0.5236f), s = std::sin(0.5236f);
  CMatrix4 m;
  m.setRot(CVector3f(c, s, 0), CVector3f(-s, c, 0), CVector3f(0, 0, 1));
  m.setPos(CVector3f(0.2f, 4, 0.1f));
  return m;
}

class VertexProgramOnMesa : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Drv.init());
    ASSERT_TRUE(Drv.setDisplay(nullptr, CDisplayMode(W, H, 32, true, true)));
    ASSERT_FALSE(Drv._Extensions.NVVertexProgram);
    ASSERT_TRUE(Drv._Extensions.ARBVertexProgram);
    ASSERT_TRUE(Drv.supportsVertexProgram());
    ASSERT_TRUE(Drv.isVertexProgramWithoutTextureShader());
    // The per-pixel lighting kinds count the translated programs as vertex programs.
    EXPECT_TRUE(Drv.supportsPerPixelLighting(true));
    EXPECT_TRUE(Drv.supportsPerPixelLighting(false));
    Drv.setFrustum(-0.5f, 0.5f, -0.5f, 0.5f, 1, 10, true);
    Drv.setupViewMatrix(CMatrix4());
    Drv.setupModelMatrix(modelMatrix());
  }
  void TearDown() override {
    // Every test's frames, of each kind, leave no OpenGL error.
    expectFrameLeavesNoGlError(Drv);
    Drv.activateVertexProgram(nullptr);
    Programs.clear();  // their records go with them
    Vb._DrvInfos.release();
    Drv.release();
  }

  CVertexProgramCode& program(const std::string& text) {
    Programs.emplace_back(new CVertexProgramCode(text));
    return *Programs.back();
  }
  // A triangle of engine positions around the origin (y is depth).
  void triangle(uint16_t extra = 0) {
    Vb.setVertexFormat(CVertexBuffer::PositionFlag | extra);
    Vb.setNumVertices(3);
    Vb.setVertexCoord(0, CVector3f(-1, 0, -0.8f));
    Vb.setVertexCoord(1, CVector3f(1, 0.2f, -0.6f));
    Vb.setVertexCoord(2, CVector3f(0.1f, -0.1f, 1));
    Block.clear();
    Block.addTri(0, 1, 2);
  }
  // Draws Vb's block with `mat` (activating Vb first, then `prog`, as the
  // engine does) on black and reads the frame back.
  CBitmap frame(CMaterial& mat, CVertexProgramCode* prog) {
    Drv.clearColorBuffer(CColorRGBA(0, 0, 0, 255));
    Drv.clearDepthBuffer(1);
    EXPECT_TRUE(Drv.activateVertexBuffer(Vb));
    EXPECT_TRUE(Drv.activateVertexProgram(prog));
    EXPECT_TRUE(Drv.render(Block, mat));
    CBitmap b;
    Drv.readColorBuffer(b);
    return b;
  }
  static const uint8_t* at(const CBitmap& b, uint32_t x, uint32_t y) { return &b.getPixels(0)[(y * W + x) * 4]; }
  // Pixels whose colour differs by more than 1 in a channel, and how many are lit.
  static void compare(const CBitmap& a, const CBitmap& b, const std::string& what) {
    ASSERT_EQ(a.getPixels(0).size(), b.getPixels(0).size());
    int differ = 0, lit = 0;
    for (uint32_t y = 0; y < H; ++y)
      for (uint32_t x = 0; x < W; ++x) {
        const uint8_t *p = at(a, x, y), *q = at(b, x, y);
        if (p[0] || p[1] || p[2]) ++lit;
        for (int c = 0; c < 3; ++c)
          if (std::abs(p[c] - q[c]) > 1) {
            if (differ++ == 0)
              ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") " << int(p[0]) << "," << int(p[1]) << ","
                            << int(p[2]) << " against " << int(q[0]) << "," << int(q[1]) << "," << int(q[2]);
            break;
          }
      }
    EXPECT_EQ(0, differ) << what;
    EXPECT_GT(lit, 200) << what << ": the scene covers part of the frame";
  }

  CDriverGL Drv;
  CVertexBuffer Vb;
  CIndexBlock Block;
  std::vector<std::unique_ptr<CVertexProgramCode> > Programs;
};

TEST_F(VertexProgramOnMesa, TrackedMatrixAndConstantColourDrawTheFixedFunctionPixels) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  triangle();
  CMaterial mat;
  mat.setColor(CColorRGBA(200, 120, 40, 255));
  const CBitmap fixed = frame(mat, nullptr);
  CVertexProgramCode& p = program(kConstantColour);
  Drv.setVertexProgramConstant4f(4, 200 / 255.f, 120 / 255.f, 40 / 255.f, 1);
  Drv.trackVertexProgramMatrix(0, 2, 0);
  compare(fixed, frame(mat, &p), "tracked model-view-projection");
  // NV's attribute registers alias the current values: a program reading the
  // colour (or texture coordinates) of a vertex buffer without them sees
  // those the driver set, as fixed function does: the material's unlit
  // colour sent with glColor4ub, a lightmap factor likewise.
  compare(fixed, frame(mat, &program(kColourAndUV)), "the current colour");
}

TEST_F(VertexProgramOnMesa, ColourAndTextureCoordinatesComeThroughTheAttributeArrays) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  triangle(CVertexBuffer::PrimaryColorFlag | CVertexBuffer::TexCoord0Flag);
  const CColorRGBA colours[3] = {CColorRGBA(255, 0, 0, 255), CColorRGBA(0, 255, 128, 255),
                                 CColorRGBA(64, 64, 255, 255)};
  for (uint32_t i = 0; i < 3; ++i) {
    Vb.setColor(i, colours[i]);
    Vb.setTexCoord(i, 0, i == 1 ? 1.f : 0.f, i == 2 ? 1.f : 0.f);
  }
  QXMISC::CStrongPtr<CRigTexture> tex = new CRigTexture(2, 2);
  const uint32_t texels[4] = {0xFFFFFFFF, 0x808080FF, 0xFF8000FF, 0x40C0FFFF};
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 4; ++c) tex->getPixels(0)[i * 4 + c] = static_cast<uint8_t>(texels[i] >> (24 - 8 * c));
  CMaterial mat;
  mat.setTexture(0, tex);
  const CBitmap fixed = frame(mat, nullptr);
  CVertexProgramCode& p = program(kColourAndUV);
  Drv.trackVertexProgramMatrix(0, 2, 0);
  compare(fixed, frame(mat, &p), "vertex colours and UV");
}

// release detaches the program's record; after a new setDisplay the program
// is loaded again into the new context and draws as before.
TEST_F(VertexProgramOnMesa, AProgramDrawsAgainAfterReleaseAndANewDisplay) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  triangle();
  CMaterial mat;
  mat.setColor(CColorRGBA(200, 120, 40, 255));
  CVertexProgramCode& p = program(kConstantColour);
  auto draw = [&] {
    Drv.setupModelMatrix(modelMatrix());
    Drv.setVertexProgramConstant4f(4, 200 / 255.f, 120 / 255.f, 40 / 255.f, 1);
    Drv.trackVertexProgramMatrix(0, 2, 0);
    return frame(mat, &p);
  };
  const CBitmap before = draw();
  Drv.activateVertexProgram(nullptr);
  Vb._DrvInfos.release();
  Drv.release();
  ASSERT_TRUE(Drv.setDisplay(nullptr, CDisplayMode(W, H, 32, true, true)));
  Drv.setFrustum(-0.5f, 0.5f, -0.5f, 0.5f, 1, 10, true);
  Drv.setupViewMatrix(CMatrix4());
  compare(before, draw(), "after release and a new display");
}

// "!!VP1.1" programs on the ARB path, by pixels: DPH, SUB, ABS and RCC
// (with NV's clamp of the reciprocal to 2^-64 .. 2^64 in magnitude) give the
// colours NV's rules give, and NV_position_invariant the fixed-function
// position: each frame equals the fixed-function frame of that colour.
TEST_F(VertexProgramOnMesa, Version11InstructionsAndPositionInvariance) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  triangle();
  Drv.setVertexProgramConstant4f(5, 0.1f, 0.2f, 0.3f, 0.9f);
  Drv.setVertexProgramConstant4f(6, 0.5f, 0.5f, 0.5f, 0.1f);
  Drv.setVertexProgramConstant4f(7, -0.25f, 0.5f, -0.75f, 1);
  Drv.setVertexProgramConstant4f(8, 4, std::ldexp(1.f, -70), -std::ldexp(1.f, -70), std::ldexp(1.f, 70));
  Drv.setVertexProgramConstant4f(9, std::ldexp(1.f, -65), -std::ldexp(1.f, -65), std::ldexp(1.f, 63), 0);
  const struct {
    const char* Body;
    CColorRGBA Colour;  // by NV's rules
  } cases[] = {
      // 0.1 x 0.5 + 0.2 x 0.5 + 0.3 x 0.5 + 0.1
      {"MOV R2, c[5];\nDPH o[COL0], R2, c[6];\n", CColorRGBA(102, 102, 102, 255)},
      {"MOV R2, c[5];\nSUB o[COL0], c[6], R2;\n", CColorRGBA(102, 77, 51, 255)},
      {"ABS o[COL0], -c[7];\n", CColorRGBA(64, 128, 191, 255)},
      // 1/4; 1/2^-70 clamped to 2^64, times 2^-65; the same negated twice.
      {"RCC R0.x, c[8].x;\nRCC R1.x, c[8].y;\nMUL R0.y, R1.x, c[9].x;\nRCC R1.x, c[8].z;\n"
       "MUL R0.z, R1.x, c[9].y;\nMOV o[COL0], R0;\n",
       CColorRGBA(64, 128, 128, 255)},
      // 1/2^70 clamped to 2^-64, times 2^63.
      {"RCC R1.x, c[8].w;\nMUL o[COL0], R1.x, c[9].z;\n", CColorRGBA(128, 128, 128, 255)},
  };
  for (const auto& c : cases) {
    CMaterial mat;
    mat.setColor(c.Colour);
    const CBitmap fixed = frame(mat, nullptr);
    const std::string text = std::string("!!VP1.1\nOPTION NV_position_invariant;\n") + c.Body + "END\n";
    compare(fixed, frame(mat, &program(text)), text);
  }
}

// Two bones blended by the vertex weight; every constant setter gives part of
// the program's constants.  The picture is that of the same triangle skinned
// here and drawn by fixed function.
TEST_F(VertexProgramOnMesa, TwoBoneSkinningWithEveryConstantSetter) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  const char* const skinning =
      "!!VP1.0\n"
      "DP4 R0.x, c[10], v[OPOS];\nDP4 R0.y, c[11], v[OPOS];\nDP4 R0.z, c[12], v[OPOS];\n"
      "DP4 R1.x, c[13], v[OPOS];\nDP4 R1.y, c[14], v[OPOS];\nDP4 R1.z, c[15], v[OPOS];\n"
      "ADD R2, R0, -R1;\n"
      "MAD R3, R2, v[WGHT].x, R1;   # weight x bone 0 + (1 - weight) x bone 1\n"
      "ADD R3, R3, c[16];\nADD R3, R3, c[17];\n"
      "MOV R3.w, c[18].w;\n"
      "DP4 o[HPOS].x, c[0], R3;\nDP4 o[HPOS].y, c[1], R3;\nDP4 o[HPOS].z, c[2], R3;\nDP4 o[HPOS].w, c[3], R3;\n"
      "MOV o[COL0], c[19];\n"
      "END\n";
  // Bone 0 moves by (0.3, 0, 0); bone 1 turns 90 degrees about the forward
  // axis (y) and moves by (0, 0, 0.2).
  const float bone0[12] = {1, 0, 0, 0.3f, 0, 1, 0, 0, 0, 0, 1, 0};
  const double bone1[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0.2};
  const CVector3f offsetF(0.1f, 0, 0);
  const CVector3d offsetD(0, 0, -0.2);
  const float weights[3] = {1, 0.5f, 0};

  triangle();
  CVector3f skinned[3];
  for (uint32_t i = 0; i < 3; ++i) {
    const CVector3f p = *reinterpret_cast<const CVector3f*>(Vb.getVertexData() + i * Vb.getVertexSize());
    const float in[4] = {p.x, p.y, p.z, 1};
    float out[3];
    for (int r = 0; r < 3; ++r) {
      float a = 0, b = 0;
      for (int k = 0; k < 4; ++k) {
        a += bone0[r * 4 + k] * in[k];
        b += float(bone1[r * 4 + k]) * in[k];
      }
      out[r] = weights[i] * a + (1 - weights[i]) * b;
    }
    skinned[i] = CVector3f(out[0] + offsetF.x + float(offsetD.x), out[1] + offsetF.y + float(offsetD.y),
                           out[2] + offsetF.z + float(offsetD.z));
  }
  for (uint32_t i = 0; i < 3; ++i) Vb.setVertexCoord(i, skinned[i]);
  CMaterial mat;
  mat.setColor(CColorRGBA(51, 153, 255, 255));
  mat.setDoubleSided(true);
  const CBitmap fixed = frame(mat, nullptr);

  Vb.setValueType(CVertexBuffer::Weight, CVertexBuffer::Float1);
  triangle(CVertexBuffer::WeightFlag);
  for (uint32_t i = 0; i < 3; ++i)
    *reinterpret_cast<float*>(Vb.getVertexData() + i * Vb.getVertexSize() +
                              Vb.getValueOffset(CVertexBuffer::Weight)) = weights[i];
  CVertexProgramCode& p = program(skinning);
  Drv.setVertexProgramConstantsFloat(10, 3, bone0);
  Drv.setVertexProgramConstantsDouble(13, 3, bone1);
  Drv.setVertexProgramConstantVector(16, offsetF);
  Drv.setVertexProgramConstantVectorDouble(17, offsetD);
  Drv.setVertexProgramConstant4f(18, 0, 0, 0, 1);
  Drv.setVertexProgramConstant4d(19, 0.2, 0.6, 1.0, 1.0);
  Drv.trackVertexProgramMatrix(0, 2, 0);
  compare(fixed, frame(mat, &p), "skinned");
}

// ---- matrices read back from OpenGL itself, for the expected values ----

typedef double TMat[16];  // column-major

void glMatrix(GLenum which, TMat out) {
  float f[16];
  gl().glGetFloatv(which, f);
  for (int i = 0; i < 16; ++i) out[i] = f[i];
}

void multiply(const TMat a, const TMat b, TMat out) {
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = s;
    }
}

// Gauss-Jordan inverse with partial pivoting.
bool invert(const TMat m, TMat out) {
  double a[4][8];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      a[r][c] = m[c * 4 + r];
      a[r][c + 4] = r == c;
    }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
    if (std::fabs(a[pivot][c]) < 1e-12) return false;
    for (int k = 0; k < 8; ++k) std::swap(a[c][k], a[pivot][k]);
    const double d = a[c][c];
    for (int k = 0; k < 8; ++k) a[c][k] /= d;
    for (int r = 0; r < 4; ++r)
      if (r != c) {
        const double f = a[r][c];
        for (int k = 0; k < 8; ++k) a[r][k] -= f * a[c][k];
      }
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out[c * 4 + r] = a[r][c + 4];
  return true;
}

// A full-screen quad given in clip coordinates, whose colour is constant
// c[4 + row] scaled by c[20] and biased by c[21]; the row comes from c[22].x
// through the address register.
const char* const kShowRow =
    "!!VP1.0\n"
    "MOV o[HPOS], v[OPOS];\n"
    "ARL A0.x, c[22].x;\n"
    "MOV R0, c[A0.x + 4];\n"
    "MUL R0, R0, c[20];\n"  // one parameter register per instruction
    "ADD o[COL0], R0, c[21];\n"
    "END\n";

TEST_F(VertexProgramOnMesa, TrackedInverseTransposeIsASnapshotOfTheCall) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  // The matrices OpenGL holds for the current model, view and frustum.
  Drv.refreshRenderSetup();
  TMat mv, proj, mvp, inv;
  glMatrix(GL_MODELVIEW_MATRIX, mv);
  glMatrix(GL_PROJECTION_MATRIX, proj);
  multiply(proj, mv, mvp);
  ASSERT_TRUE(invert(mvp, inv));
  double largest = 0;
  for (double v : inv) largest = std::max(largest, std::fabs(v));
  const double scale = 0.5 / largest;

  Drv.trackVertexProgramMatrix(4, 2, 3);
  // Later changes of every matrix leave constants 4 to 7 as they were.
  CMatrix4 other;
  other.setPos(CVector3f(3, 9, -2));
  Drv.setupModelMatrix(other);
  Drv.setupViewMatrix(other);
  Drv.setFrustum(-1, 1, -1, 1, 0.5f, 20, true);
  Drv.setVertexProgramConstant4f(20, float(scale), float(scale), float(scale), float(scale));
  Drv.setVertexProgramConstant4f(21, 0.5f, 0.5f, 0.5f, 0.5f);

  Vb.setVertexFormat(CVertexBuffer::PositionFlag);
  Vb.setNumVertices(4);
  const float xs[4] = {-1, 1, 1, -1}, ys[4] = {-1, -1, 1, 1};
  for (uint32_t i = 0; i < 4; ++i) Vb.setVertexCoord(i, CVector3f(xs[i], ys[i], 0));
  Block.clear();
  Block.addQuad(0, 1, 2, 3);
  CMaterial mat;
  mat.setBlend(false);
  CVertexProgramCode& p = program(kShowRow);
  for (uint32_t row = 0; row < 4; ++row) {
    Drv.setVertexProgramConstant4f(22, float(row), 0, 0, 0);
    const CBitmap b = frame(mat, &p);
    // Constant 4 + row is row `row` of the inverse transpose: column `row` of
    // the inverse.  Red, green, blue and alpha carry its four values.
    const uint8_t* px = at(b, W / 2, H / 2);
    for (int k = 0; k < 3; ++k) {
      const double got = (px[k] / 255.0 - 0.5) / scale;
      EXPECT_NEAR(inv[row * 4 + k], got, 1.5 / 255 / scale) << "row " << row << " component " << k;
    }
  }
}

// Front faces show o[COL0]; with two-sided colour, back faces show o[BFC0],
// which NV starts at (0, 0, 0, 1) like every result: black where the program
// never writes it.
TEST_F(VertexProgramOnMesa, TwoSidedColour) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  const struct {
    const char* Text;
    uint8_t BackRed, BackGreen;  // the back face with two-sided colour
  } programs[] = {
      {"!!VP1.0\nMOV o[HPOS], v[OPOS];\nMOV o[COL0], c[1];\nMOV o[BFC0], c[2];\nEND\n", 0, 255},
      {"!!VP1.0\nMOV o[HPOS], v[OPOS];\nMOV o[COL0], c[1];\nEND\n", 0, 0},
  };
  // The left half wound clockwise on screen (a back face), the right half counter-clockwise.
  Vb.setVertexFormat(CVertexBuffer::PositionFlag);
  Vb.setNumVertices(8);
  const float xs[8] = {-1, -1, 0, 0, 0, 1, 1, 0}, ys[8] = {-1, 1, 1, -1, -1, -1, 1, 1};
  for (uint32_t i = 0; i < 8; ++i) Vb.setVertexCoord(i, CVector3f(xs[i], ys[i], 0));
  Block.clear();
  Block.addQuad(0, 1, 2, 3);
  Block.addQuad(4, 5, 6, 7);
  CMaterial mat;
  mat.setDoubleSided(true);
  Drv.setVertexProgramConstant4f(1, 1, 0, 0, 1);
  Drv.setVertexProgramConstant4f(2, 0, 1, 0, 1);
  std::vector<CVertexProgramCode*> drawn;
  for (const auto& prog : programs) drawn.push_back(&program(prog.Text));
  // Every program drawn with the switch on first, then with it off.
  for (bool twoSided : {true, false}) {
    // Switched off after the program drew with it on.
    if (!twoSided) QX_STEP_ASIDE_ON(TGlFault::TwoSidedColourKeptPerProgram);
    Drv.enableVertexProgramTwoSidedColor(twoSided);
    for (size_t i = 0; i < drawn.size(); ++i) {
      const auto& prog = programs[i];
      const CBitmap b = frame(mat, drawn[i]);
      const uint8_t *left = at(b, W / 4, H / 2), *right = at(b, 3 * W / 4, H / 2);
      EXPECT_EQ(255, right[0]) << twoSided << prog.Text;
      EXPECT_EQ(0, right[1]) << twoSided << prog.Text;
      EXPECT_EQ(twoSided ? prog.BackRed : 255, left[0]) << twoSided << prog.Text;
      EXPECT_EQ(twoSided ? prog.BackGreen : 0, left[1]) << twoSided << prog.Text;
      EXPECT_EQ(0, left[2]) << twoSided << prog.Text;
    }
  }
  Drv.enableVertexProgramTwoSidedColor(false);
}

// ---- loading ----

TEST_F(VertexProgramOnMesa, SyntaxErrorsAreLoggedWithTheirLineAndCharacter) {
  const struct {
    const char* Text;
    const char* Log;
  } cases[] = {
      {"!!ARBvp1.0\nMOV result.position, vertex.position;\nEND\n",
       "Vertex program syntax error line 1 character 1\n\n"},
      {"!!VP1.0\nMOV o[HPOS], v[OPOS];\nFOO o[COL0], c[1];\nEND\n", "Vertex program syntax error line 3 character 1\n\n"},
      {"!!VP1.0\nMOV o[HPOS], v[OPOS];\nMOV o[COL0], c[1]\nEND\n", "Vertex program syntax error line 4 character 1\n\n"},
      {"!!VP1.0\nMOV o[HPOS], v[OPOS];\n  ADD o[COL0], v[3], v[4];\nEND\n",
       "Vertex program syntax error line 3 character 22\n\n"},
  };
  for (const auto& c : cases) {
    CInfoLogLines log;
    CVertexProgramCode& p = program(c.Text);
    EXPECT_FALSE(Drv.activateVertexProgram(&p)) << c.Text;
    EXPECT_EQ(std::vector<std::string>{c.Log}, log.Lines) << c.Text;
    EXPECT_FALSE(gl().glIsEnabled(GL_VERTEX_PROGRAM_ARB));
  }
}

// With every call recorded on its way to Mesa: a program activated twice is
// loaded once and bound each time; a failed program stays failed, loads
// nothing and leaves the next draw to fixed function, even right after a
// working program.
TEST_F(VertexProgramOnMesa, LoadedOnceAndAFailedProgramStaysFailed) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  triangle();
  CMaterial mat;
  mat.setColor(CColorRGBA(0, 200, 0, 255));
  const CBitmap fixed = frame(mat, nullptr);

  CGlRecorder rec;
  rec.forwardTo(&realGlTable());
  rec.install();
  CVertexProgramCode& good = program(kConstantColour);
  CVertexProgramCode& bad = program("!!VP1.0\nMOV o[HPOS], v[OPOS];\nMOV o[COL0], c[1]\nEND\n");
  Drv.setVertexProgramConstant4f(4, 1, 0, 1, 1);
  Drv.trackVertexProgramMatrix(0, 2, 0);
  EXPECT_TRUE(Drv.activateVertexProgram(&good));
  EXPECT_TRUE(Drv.activateVertexProgram(&good));
  EXPECT_EQ(1u, rec.callsNamed("glProgramStringARB").size());
  EXPECT_EQ(2u, rec.callsNamed("glBindProgramARB").size());
  const CBitmap magenta = frame(mat, &good);
  EXPECT_EQ(255, at(magenta, W / 2, H / 2)[0]);
  EXPECT_EQ(255, at(magenta, W / 2, H / 2)[2]);

  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(Drv.activateVertexProgram(&good));
    EXPECT_FALSE(Drv.activateVertexProgram(&bad)) << i;
    EXPECT_FALSE(gl().glIsEnabled(GL_VERTEX_PROGRAM_ARB)) << i;
    Drv.clearColorBuffer(CColorRGBA(0, 0, 0, 255));
    Drv.clearDepthBuffer(1);
    EXPECT_TRUE(Drv.render(Block, mat));
    CBitmap b;
    Drv.readColorBuffer(b);
    compare(fixed, b, "after the failed program");
  }
  EXPECT_EQ(1u, rec.callsNamed("glProgramStringARB").size());
  rec.uninstall();
}

// The engine's request not to use vertex programs turns the ARB path off too.
TEST(VertexProgramForbidden, NeitherPathIsUsed) {
  CDriverGL drv;
  drv.init();  // answers false once another driver registered the window class
  drv.disableVertexProgramExtension();
  ASSERT_TRUE(drv.setDisplay(nullptr, CDisplayMode(W, H, 32, true, true)));
  EXPECT_FALSE(drv.supportsVertexProgram());
  EXPECT_FALSE(drv.isVertexProgramWithoutTextureShader());
  EXPECT_FALSE(drv.supportsPerPixelLighting(true));
  CVertexProgramCode p(kConstantColour);
  EXPECT_FALSE(drv.activateVertexProgram(&p));
  EXPECT_FALSE(p._DrvInfo);
  drv.release();
}

}  // namespace
}  // namespace QX3D
