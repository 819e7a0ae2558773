// Whole frames on Mesa through Wine (a 64 x 64 pixel buffer): clears,
// viewport and scissor, read-back, textured quads in every upload format and
// filter, blending, alpha test, depth, culling, vertex colours, two-stage
// environments, S3TC, sharing and the copy into a texture.  Each picture is
// compared with one computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/driver_mesa_test.h"
#include "3d/driver/opengl/gl_platform_faults.h"
#include "3d/driver/opengl/driver_test_rig.h"
#include "3d/index_block.h"
#include "3d/material.h"
#include "3d/texture_mem.h"
#include "3d/vertex_buffer.h"
#include "misc/mem_stream.h"
#include "misc/testing/test_data.h"

namespace QX3D {
namespace {

using QXMISC::CBitmap;
using QXMISC::CStrongPtr;
using QXMISCTEST::readTestData;

// The display and the frustum both take these sizes, so one engine unit is one pixel. The halves W
// / 2 and H / 2 fall on pixel borders, which lets most of the split pictures be compared with a
// tolerance of 0.
const uint32_t W = 64, H = 64;

// Channels are ints so that differences and sums of two colours cannot wrap as bytes would. Alpha
// is left out and so is never compared.
struct CRGB {
  int R, G, B;
};

// Fixture with a fresh driver per test. A test clears, lets quad() fill and activate Vb, draws it
// with a material, then reads the frame back and hands it to expectPicture() with a function that
// computes the wanted colour of a pixel.
class RenderOnMesa : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Drv.init());
    ASSERT_TRUE(Drv.setDisplay(nullptr, CDisplayMode(W, H, 32, true, true)));
    // Screen pixels as engine x (right) and z (up); engine y is the depth.
    Drv.setFrustum(0, float(W), 0, float(H), -1, 1, false);
    // With identity view and model matrices the frustum alone places the vertices: a vertex at x =
    // 32, z = 32 lands in the middle of the frame.
    Drv.setupViewMatrix(QXMISC::CMatrix4());
    Drv.setupModelMatrix(QXMISC::CMatrix4());
  }
  void TearDown() override {
    // Every test's frames, of each kind, leave no OpenGL error.
    expectFrameLeavesNoGlError(Drv);
    // The vertex buffer lets go of its driver records before the driver itself is released; keep
    // this order.
    Vb._DrvInfos.release();
    Drv.release();
  }

  // One quad from (x0, z0) to (x1, z1) at depth y, counter-clockwise on
  // screen unless `clockwise`; UV 0 and 1 run 0..UvScale over it.
  void quad(float x0, float z0, float x1, float z1, float y = 0, bool clockwise = false,
            const CColorRGBA* colors = nullptr) {
    // The format is set again on each call, so a quad without colours does not inherit the colour
    // array of an earlier one.
    Vb.setVertexFormat(CVertexBuffer::PositionFlag | (colors ? CVertexBuffer::PrimaryColorFlag : 0) |
                       CVertexBuffer::TexCoord0Flag | CVertexBuffer::TexCoord1Flag);
    Vb.setNumVertices(4);
    // Corner order is lower left, lower right, upper right, upper left; the `colors` array follows
    // the same order.
    const float xs[4] = {x0, x1, x1, x0}, zs[4] = {z0, z0, z1, z1}, us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
    for (uint32_t i = 0; i < 4; ++i) {
      // Reversing the index turns the winding round, while position, UV and colour are all taken
      // from the same k. Each corner therefore keeps its own values and the picture differs only
      // in facing.
      uint32_t k = clockwise ? 3 - i : i;
      Vb.setVertexCoord(i, CVector3f(xs[k], y, zs[k]));
      Vb.setTexCoord(i, 0, us[k] * UvScale, vs[k] * UvScale);
      Vb.setTexCoord(i, 1, us[k] * UvScale, vs[k] * UvScale);
      if (colors) Vb.setColor(i, colors[k]);
    }
    // A failure here leaves quad() but not the test that called it. On success the buffer stays
    // active, so draw() may be called several times for one quad.
    ASSERT_TRUE(Drv.activateVertexBuffer(Vb));
  }
  // Draws whatever quad() activated last, which lets a test change the material and draw the same
  // geometry again.
  void draw(CMaterial& mat) { Drv.renderQuads(mat, 0, 1); }
  void clear(CColorRGBA c) {
    Drv.clearColorBuffer(c);
    Drv.clearDepthBuffer(1);
  }
  // Lies at depth 0, so a later full quad at the same depth still passes LEQUAL over an earlier
  // one.
  void fullQuad(CMaterial& mat) {
    quad(0, 0, float(W), float(H));
    draw(mat);
  }

  CBitmap read() {
    CBitmap b;
    Drv.readColorBuffer(b);
    return b;
  }
  // Row 0 is the bottom row and a pixel takes 4 bytes: (2, 1) in a 64 pixel wide frame starts at
  // byte (64 + 2) * 4 = 264. Nothing is range-checked, so the caller must know the bitmap's size.
  static CRGB at(const CBitmap& b, uint32_t x, uint32_t y) {
    const uint8_t* p = &b.getPixels(0)[(y * b.getWidth(0) + x) * 4];
    return CRGB{p[0], p[1], p[2]};
  }
  // Every pixel within `tol` of expected(x, y); reports the first miss.
  static void expectPicture(const CBitmap& b, const std::function<CRGB(uint32_t, uint32_t)>& expected, int tol,
                            const std::string& what) {
    // The size has to be settled first, because at() indexes the pixels without a check.
    ASSERT_EQ(W, b.getWidth(0));
    ASSERT_EQ(H, b.getHeight(0));
    for (uint32_t y = 0; y < H; ++y)
      for (uint32_t x = 0; x < W; ++x) {
        CRGB got = at(b, x, y), want = expected(x, y);
        // The tolerance holds for each channel by itself. The return after the first miss keeps
        // one wrong frame from reporting up to 4096 pixels.
        if (std::abs(got.R - want.R) > tol || std::abs(got.G - want.G) > tol || std::abs(got.B - want.B) > tol) {
          ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << got.R << "," << got.G << "," << got.B
                        << ", expected " << want.R << "," << want.G << "," << want.B;
          return;
        }
      }
  }
  // The colour is captured by value, so the returned function may outlive the argument.
  static std::function<CRGB(uint32_t, uint32_t)> uniform(CRGB c) {
    return [c](uint32_t, uint32_t) { return c; };
  }

  CDriverGL Drv;
  CVertexBuffer Vb;
  // Keeps its value between quads; a test that changes it must set it back before drawing an
  // ordinary quad.
  float UvScale = 1;
};

// A 2 x 2 texture: texel (i, j) (j = 0 the first row) of the given colours.
CStrongPtr<CRigTexture> checker(const uint32_t texels[4]) {
  CStrongPtr<CRigTexture> t = new CRigTexture(2, 2);
  std::vector<uint8_t>& p = t->getPixels(0);
  // Texels are packed with red in the top byte and alpha in the lowest: the shifts 24, 16, 8 and 0
  // turn 0xFF0000FF into the bytes 255, 0, 0, 255.
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 4; ++c) p[i * 4 + c] = static_cast<uint8_t>(texels[i] >> (24 - 8 * c));
  return t;
}

TEST_F(RenderOnMesa, ClearViewportScissorAndReadBack) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  Drv.clearColorBuffer(CColorRGBA(255, 0, 0, 255));
  // Origin and size are fractions of the frame, so this limits the next clear to pixels 32..63 on
  // both axes; the red of the first clear must survive elsewhere.
  Drv.setScissor(CNormScissor(0.5f, 0.5f, 0.5f, 0.5f));
  Drv.clearColorBuffer(CColorRGBA(0, 255, 0, 255));
  Drv.setScissor(CNormScissor(0, 0.5f, 1, 1));  // switches scissoring off: Y is not examined
  CBitmap b = read();
  expectPicture(b, [](uint32_t x, uint32_t y) { return x >= W / 2 && y >= H / 2 ? CRGB{0, 255, 0} : CRGB{255, 0, 0}; },
                0, "scissored clear, bottom row first");

  // A viewport on the upper-right quarter (the size is clamped): a full-screen
  // quad lands there only.
  clear(CColorRGBA(0, 0, 0, 255));
  Drv.setViewport(CNormViewport(0.5f, 0.5f, 1, 1));
  CMaterial blue;
  blue.setColor(CColorRGBA(0, 0, 255, 255));
  fullQuad(blue);
  Drv.setViewport(CNormViewport(0, 0, 1, 1));
  expectPicture(read(), [](uint32_t x, uint32_t y) { return x >= W / 2 && y >= H / 2 ? CRGB{0, 0, 255} : CRGB{0, 0, 0}; },
                0, "viewport");

  // The rectangle is clipped to the frame and written back: x from -8 to 8 leaves 0..8, so width
  // 8, and y from 60 to 76 leaves 60..64, so height 4.
  CPixelRect r(-8, 60, 16, 16);
  Drv.readColorBufferRect(b, r);
  EXPECT_EQ(0, r.X);
  EXPECT_EQ(60, r.Y);
  EXPECT_EQ(8u, r.Width);
  EXPECT_EQ(4u, r.Height);
  EXPECT_EQ(8u, b.getWidth(0));
  // Starts right of the 64 pixel frame, so nothing is left after clipping and the bitmap must come
  // back empty rather than keep the previous 8 x 4 picture.
  CPixelRect outside(100, 0, 5, 5);
  Drv.readColorBufferRect(b, outside);
  EXPECT_EQ(0u, b.getWidth(0));

  // The first and last values stand for opposite corners of the frame. The comparison is loose
  // because the depth buffer rounds what it stores.
  Drv.clearDepthBuffer(0.25f);
  std::vector<float> depth;
  Drv.readDepthBuffer(depth);
  ASSERT_EQ(size_t(W * H), depth.size());
  EXPECT_NEAR(0.25f, depth[0], 1e-3);
  EXPECT_NEAR(0.25f, depth[W * H - 1], 1e-3);

  // One column short: a bitmap of another size must be refused.
  CBitmap wrong;
  wrong.resize(W - 1, H, CBitmap::RGBA);
  EXPECT_FALSE(Drv.writeColorBuffer(wrong));
}

TEST_F(RenderOnMesa, TexturedQuadsInEachFormatAndFilter) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  // Each channel is 0 or 255 and alpha is full, so the 4, 5 and 6 bit formats store these colours
  // without loss and can be held to a tolerance of 0.
  const uint32_t texels[4] = {0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF};
  struct Case {
    ITexture::TUploadFmt Fmt;
    CBitmap::TPixelFormat Pixels;
    ITexture::TMagFilter Mag;
    int Tol;
  } cases[] = {
      {ITexture::UploadRGBA8888, CBitmap::RGBA, ITexture::MagNearest, 0},
      {ITexture::UploadRGBA4444, CBitmap::RGBA, ITexture::MagNearest, 0},
      {ITexture::UploadRGBA5551, CBitmap::RGBA, ITexture::MagNearest, 0},
      {ITexture::UploadRGB888, CBitmap::RGBA, ITexture::MagNearest, 0},
      {ITexture::UploadRGB565, CBitmap::RGBA, ITexture::MagNearest, 0},
      {ITexture::UploadAuto, CBitmap::Luminance, ITexture::MagNearest, 1},
      {ITexture::UploadRGBA8888, CBitmap::RGBA, ITexture::MagLinear, 3},
  };
  for (const Case& c : cases) {
    CStrongPtr<CRigTexture> t = checker(texels);
    if (c.Pixels != CBitmap::RGBA) t->convertToFormat(c.Pixels);
    // Copied after the conversion, so the expected grey comes from the converted bytes and the
    // test needs no luminance weights of its own.
    std::vector<uint8_t> lum = t->getPixels(0);
    t->setUploadFormat(c.Fmt);
    t->setFilterMode(c.Mag, ITexture::MinNearestMipOff);
    CMaterial mat;
    mat.setTexture(0, t);
    clear(CColorRGBA(0, 0, 0, 255));
    fullQuad(mat);
    // Texel colour as the format stores it.
    auto texel = [&](int i, int j) {
      // Texture coordinates repeat, and the linear filter asks for texel -1 at the left and bottom
      // edges. In C++ -1 % 2 is -1, so 2 is added before the second remainder: -1 becomes 1.
      i = (i % 2 + 2) % 2;
      j = (j % 2 + 2) % 2;
      if (c.Pixels == CBitmap::Luminance) {
        int l = lum[j * 2 + i];
        return CRGB{l, l, l};
      }
      uint32_t v = texels[j * 2 + i];
      return CRGB{int(v >> 24), int((v >> 16) & 255), int((v >> 8) & 255)};
    };
    auto expected = [&](uint32_t x, uint32_t y) {
      // Samples are taken at pixel centres: x = 31 gives u = 0.984, texel 0, and x = 32 gives u =
      // 1.016, texel 1.
      float u = (x + 0.5f) / W * 2, v = (y + 0.5f) / H * 2;
      if (c.Mag == ITexture::MagNearest) return texel(int(u), int(v));
      // Texel centres lie at halves, hence the shift. For x = 0, fu is -0.484, so i0 is -1 and a
      // is 0.516: the wrapped texel 1 and texel 0 mix almost equally.
      float fu = u - 0.5f, fv = v - 0.5f;
      int i0 = int(std::floor(fu)), j0 = int(std::floor(fv));
      float a = fu - i0, b = fv - j0;
      CRGB t00 = texel(i0, j0), t10 = texel(i0 + 1, j0), t01 = texel(i0, j0 + 1), t11 = texel(i0 + 1, j0 + 1);
      auto mix = [&](int p, int q, int r, int s) {
        return int(std::lround((p * (1 - a) + q * a) * (1 - b) + (r * (1 - a) + s * a) * b));
      };
      return CRGB{mix(t00.R, t10.R, t01.R, t11.R), mix(t00.G, t10.G, t01.G, t11.G), mix(t00.B, t10.B, t01.B, t11.B)};
    };
    expectPicture(read(), expected, c.Tol, "upload format " + std::to_string(c.Fmt) + " filter " + std::to_string(c.Mag));
    Drv.swapBuffers();
  }
}

TEST_F(RenderOnMesa, BlendAlphaTestDepthCullingAndVertexColours) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  CMaterial red, green, cutout, nearQuad, farQuad, backFacing;
  red.setColor(CColorRGBA(255, 0, 0, 255));
  green.setColor(CColorRGBA(0, 255, 0, 128));
  green.setBlend(true);
  // Green at alpha 128 weighs 128 / 255 and the red beneath it 127 / 255, which gives 127, 128, 0.
  green.setBlendFunc(CMaterial::BlendSrcAlpha, CMaterial::BlendInvSrcAlpha);
  Drv.clearColorBuffer(CColorRGBA(0, 0, 0, 255));
  Drv.clearDepthBuffer(1);
  fullQuad(red);
  quad(0, 0, float(W), float(H), -0.5f);  // nearer, so it passes LEQUAL
  draw(green);
  expectPicture(read(), uniform(CRGB{127, 128, 0}), 2, "blend");

  // Alpha test: texels of alpha 0 are discarded, the others kept.
  const uint32_t texels[4] = {0xFFFFFF00, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFF00};
  CStrongPtr<CRigTexture> t = checker(texels);
  t->setFilterMode(ITexture::MagNearest, ITexture::MinNearestMipOff);
  cutout.setTexture(0, t);
  // Texels 0 and 3 have alpha 0, so the lower left and upper right quarters keep the blue of the
  // clear. Blending is not switched on here, so a kept texel shows as pure white.
  cutout.setAlphaTest(true);
  Drv.clearColorBuffer(CColorRGBA(0, 0, 255, 255));
  Drv.clearDepthBuffer(1);
  fullQuad(cutout);
  expectPicture(read(),
                [](uint32_t x, uint32_t y) { return (x < W / 2) == (y < H / 2) ? CRGB{0, 0, 255} : CRGB{255, 255, 255}; },
                0, "alpha test");

  // Depth: a farther quad fails ZLess, a ZGreater one passes.
  nearQuad.setColor(CColorRGBA(255, 0, 0, 255));
  farQuad.setColor(CColorRGBA(0, 255, 0, 255));
  farQuad.setZFunc(CMaterial::ZLess);
  Drv.clearColorBuffer(CColorRGBA(0, 0, 0, 255));
  Drv.clearDepthBuffer(1);
  quad(0, 0, float(W), float(H), -0.5f);
  draw(nearQuad);
  quad(0, 0, float(W), float(H), 0.5f);
  draw(farQuad);
  expectPicture(read(), uniform(CRGB{255, 0, 0}), 0, "ZLess rejects the farther quad");
  // The rejected draw left the depth of the near quad in place, so the same active quad at 0.5 now
  // passes against -0.5. Changing a material that has already been drawn also shows that the new
  // depth function reaches OpenGL.
  farQuad.setZFunc(CMaterial::ZGreater);
  draw(farQuad);
  expectPicture(read(), uniform(CRGB{0, 255, 0}), 0, "ZGreater keeps it");

  // Culling: a clockwise quad is dropped unless the material is double-sided.
  backFacing.setColor(CColorRGBA(255, 255, 0, 255));
  Drv.clearColorBuffer(CColorRGBA(0, 0, 0, 255));
  Drv.clearDepthBuffer(1);
  quad(0, 0, float(W), float(H), 0, true);
  draw(backFacing);
  expectPicture(read(), uniform(CRGB{0, 0, 0}), 0, "culled");
  // The clockwise quad is still active and its first draw changed nothing, so any yellow comes
  // from this second draw.
  backFacing.setDoubleSided(true);
  draw(backFacing);
  expectPicture(read(), uniform(CRGB{255, 255, 0}), 0, "double-sided");

  // Vertex colours: the corners keep theirs.
  const CColorRGBA corners[4] = {CColorRGBA(255, 0, 0), CColorRGBA(0, 255, 0), CColorRGBA(0, 0, 255),
                                 CColorRGBA(255, 255, 255)};
  // No colour is set on this material; the picture has to come from the vertex colours.
  CMaterial plain;
  clear(CColorRGBA(0, 0, 0, 255));
  quad(0, 0, float(W), float(H), 0, false, corners);
  draw(plain);
  CBitmap b = read();
  // The centre of a corner pixel lies half a pixel, 1/128 of the side, inside the quad. A little
  // of the neighbouring corners' colours mixes in, so the checks use bounds instead of exact
  // values.
  CRGB bl = at(b, 0, 0), br = at(b, W - 1, 0), tr = at(b, W - 1, H - 1), tl = at(b, 0, H - 1);
  EXPECT_GT(bl.R, 240);
  EXPECT_LT(bl.G + bl.B, 20);
  EXPECT_GT(br.G, 240);
  EXPECT_GT(tr.B, 240);
  EXPECT_LT(tr.R + tr.G, 20);
  EXPECT_GT(std::min(tl.R, std::min(tl.G, tl.B)), 200);
}

TEST_F(RenderOnMesa, TwoStageEnvironments) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  // Stage 0: texture A modulated by white; stage 1: B combined with it.
  const CRGB A{200, 100, 40}, B{60, 120, 250};
  const int alphaB = 64;
  struct Case {
    CStageEnv::TOperator Op;
    // For red, modulate gives 200 * 60 / 255 = 47, add gives 260 clamped to 255, and the lerp with
    // B's alpha of 64 gives (60 * 64 + 200 * 191) / 255 = 164. Integer division truncates, which
    // the tolerance of 2 absorbs.
    CRGB Expected;
  } cases[] = {
      {CStageEnv::OpModulate, {A.R * B.R / 255, A.G * B.G / 255, A.B * B.B / 255}},
      {CStageEnv::OpAdd, {std::min(255, A.R + B.R), std::min(255, A.G + B.G), std::min(255, A.B + B.B)}},
      {CStageEnv::OpReplace, B},
      {CStageEnv::OpLerpTexture,
       {(B.R * alphaB + A.R * (255 - alphaB)) / 255, (B.G * alphaB + A.G * (255 - alphaB)) / 255,
        (B.B * alphaB + A.B * (255 - alphaB)) / 255}},
  };
  for (const Case& c : cases) {
    // The cast comes before the shift because 200 << 24 does not fit a signed int. A single texel
    // makes the result the same for all pixels.
    CStrongPtr<CRigTexture> ta = new CRigTexture(1, 1, uint32_t(A.R) << 24 | A.G << 16 | A.B << 8 | 255);
    CStrongPtr<CRigTexture> tb = new CRigTexture(1, 1, uint32_t(B.R) << 24 | B.G << 16 | B.B << 8 | alphaB);
    ta->setFilterMode(ITexture::MagNearest, ITexture::MinNearestMipOff);
    tb->setFilterMode(ITexture::MagNearest, ITexture::MinNearestMipOff);
    CMaterial mat;
    mat.setTexture(0, ta);
    mat.setTexture(1, tb);
    CStageEnv env;
    env.setColorOp(c.Op);
    // Argument 0 is texture B and argument 1 the result of stage 0, so replace must show B alone.
    env.setColorArg(0, CStageEnv::SrcTexture, CStageEnv::ArgColor);
    env.setColorArg(1, CStageEnv::SrcPrevious, CStageEnv::ArgColor);
    mat.setTexEnv(1, env);
    clear(CColorRGBA(0, 0, 0, 255));
    fullQuad(mat);
    expectPicture(read(), uniform(c.Expected), 2, "operator " + std::to_string(c.Op));
  }
}

TEST_F(RenderOnMesa, S3TCAsItIsOrCompressedByOpenGL) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  // One DXT1 block: colour 0 pure red (565 0xF800), colour 1 blue, every index 0.
  CStrongPtr<CRigTexture> dxt = new CRigTexture();
  dxt->makeBlocks(CBitmap::DXTC1, 4, 4, 1);
  std::vector<uint8_t>& block = dxt->getPixels(0);
  // The two 565 colours are stored low byte first: 00 F8 is 0xF800 and 1F 00 is 0x001F.
  block[0] = 0x00;
  block[1] = 0xF8;
  block[2] = 0x1F;
  block[3] = 0x00;
  dxt->setFilterMode(ITexture::MagNearest, ITexture::MinNearestMipOff);
  CStrongPtr<CRigTexture> rgba = new CRigTexture(8, 8, 0x00FF00FF);
  rgba->setUploadFormat(ITexture::UploadDXTC5);
  CMaterial a, b;
  a.setTexture(0, dxt);
  b.setTexture(0, rgba);
  clear(CColorRGBA(0, 0, 0, 255));
  fullQuad(a);
  expectPicture(read(), uniform(CRGB{255, 0, 0}), 0, "DXT1 data uploaded as it is");
  // The driver's record is looked at after the draw that uploads the texture. Its size of 8 bytes
  // is one DXT1 block, 16 texels at 4 bits, which shows that the data was not expanded.
  auto* rec = static_cast<CTextureDrvInfosGL*>(dxt->_DrvShare->_TexDrvInfos.get());
  EXPECT_TRUE(rec->IsCompressed);
  EXPECT_EQ(8u, rec->MemorySize);
  fullQuad(b);
  expectPicture(read(), uniform(CRGB{0, 255, 0}), 0, "RGBA compressed to DXT5 by OpenGL");
  EXPECT_TRUE(static_cast<CTextureDrvInfosGL*>(rgba->_DrvShare->_TexDrvInfos.get())->IsCompressed);
}

// DDS files of a texture compressor whose lower levels are no multiple of 4
// (100 x 60 down to 1 x 1 through 12 x 7, 6 x 3, 3 x 1), uploaded with their
// mipmaps as they are.  OpenGL draws a chain of wrong sizes as if no texture
// were bound; drawn 64 times over the quad, the texture shows its 1 x 1 level.
TEST_F(RenderOnMesa, DdsWithOddLowerLevelsDrawsItsSmallestLevel) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  for (const char* name : {"nv_bc1_100x60.dds", "nv_bc2_52x36.dds", "nv_bc3_132x68.dds"}) {
    SCOPED_TRACE(name);
    std::vector<uint8_t> file = readTestData(name);
    // The file is also decoded here on the CPU, so the expected colour does not depend on the
    // upload under test.
    CBitmap decoded;
    QXMISC::CMemStream in(true);
    in.fill(file.data(), static_cast<uint32_t>(file.size()));
    ASSERT_NE(0, decoded.load(in));
    const uint32_t last = decoded.getMipMapCount() - 1;
    ASSERT_EQ(1u, decoded.getWidth(last));
    ASSERT_TRUE(decoded.convertToRGBA());
    const std::vector<uint8_t>& texel = decoded.getPixels(last);

    CStrongPtr<CTextureMem> t = new CTextureMem;
    t->setPointer(file.data(), static_cast<uint32_t>(file.size()), false, true);
    // Picks one level without blending between levels, so the picture can be compared with a
    // single texel.
    t->setFilterMode(ITexture::MagNearest, ITexture::MinNearestMipNearest);
    CMaterial mat;
    mat.setTexture(0, t);
    clear(CColorRGBA(0, 0, 0, 255));
    // For the 100 texel wide file, 64 repeats over 64 pixels move 100 texels per pixel. log2(100)
    // is about 6.6, and the chain 100, 50, 25, 12, 6, 3, 1 ends at level 6, so the smallest level
    // is chosen.
    UvScale = 64;
    fullQuad(mat);
    UvScale = 1;
    EXPECT_TRUE(static_cast<CTextureDrvInfosGL*>(t->_DrvShare->_TexDrvInfos.get())->IsCompressed);
    expectPicture(read(), uniform(CRGB{texel[0], texel[1], texel[2]}), 2, "the 1 x 1 level");
    Drv.swapBuffers();
  }
}

TEST_F(RenderOnMesa, ASharedTextureIsUploadedOnceAndTheCopyRoundTrips) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  CStrongPtr<CRigTexture> first = new CRigTexture(4, 4, 0xFF00FFFF), second = new CRigTexture(4, 4, 0x00FFFFFF);
  // The equal name is what makes the two textures share one upload. Their own colours differ,
  // magenta and cyan, so a second upload would show in the picture as well as in the memory count.
  first->Name = second->Name = "shared.tga";
  CMaterial m1, m2;
  m1.setTexture(0, first);
  m2.setTexture(0, second);
  clear(CColorRGBA(0, 0, 0, 255));
  fullQuad(m1);
  uint32_t memory = Drv.getAllocatedTextureMemory();
  fullQuad(m2);
  EXPECT_EQ(memory, Drv.getAllocatedTextureMemory());
  expectPicture(read(), uniform(CRGB{255, 0, 255}), 0, "the second texture shows the first one's upload");

  CStrongPtr<CRigTexture> target = new CRigTexture(W, H, 0);
  target->setFilterMode(ITexture::MagNearest, ITexture::MinNearestMipOff);
  Drv.clearColorBuffer(CColorRGBA(10, 200, 30, 255));
  Drv.copyColorBufferToTexture(target, 0, 0, 0, 0, 0, W, H);
  // The copy must leave stage 0 without a remembered texture, so that the next draw binds its own.
  EXPECT_EQ(nullptr, Drv._StageTexture[0]);
  // The copied colour is wiped from the frame, so the picture below can only come from the
  // texture.
  clear(CColorRGBA(0, 0, 0, 255));
  CMaterial show;
  show.setTexture(0, target);
  fullQuad(show);
  expectPicture(read(), uniform(CRGB{10, 200, 30}), 0, "copied frame");
}

TEST_F(RenderOnMesa, ReleaseLetsGoOfTexturesTheFrameStillCounts) {
  Drv.enableUsedTextureMemorySum(true);
  {
    CStrongPtr<CRigTexture> t = new CRigTexture(4, 4);
    ASSERT_TRUE(Drv.setupTexture(*t));
  }  // the engine dropped it; only the frame's used set holds it now
  // A 4 x 4 texture with its mipmaps holds 16 + 4 + 1 = 21 texels of 4 bytes, 84 bytes in all,
  // still counted after the last outside reference has gone.
  EXPECT_EQ(4u * (16 + 4 + 1), Drv.sumUsedTextureMemory());
  // Release has to empty the used set too; a texture still held there would keep its share and its
  // memory count alive.
  EXPECT_TRUE(Drv.release());
  EXPECT_EQ(0u, Drv.getAllocatedTextureMemory());
  EXPECT_TRUE(Drv._TexDrvShares.empty());
}

}  // namespace
}  // namespace QX3D
