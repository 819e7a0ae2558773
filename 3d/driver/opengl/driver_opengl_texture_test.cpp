// Texture set-up and upload against the recording stand-in: sharing, format
// choice, degradation, the compressed and uncompressed paths, rectangles and
// memory accounting.
#include "3d/driver/opengl/driver_opengl_texture.h"

#include <gtest/gtest.h>

#include "3d/driver/opengl/driver_test_rig.h"
#include "3d/texture_cube.h"

namespace QX3D {
namespace {

using QXMISC::CBitmap;
using QXMISC::CStrongPtr;

// GoogleTest constructs a new fixture for each TEST_F, so every test starts with its own rig: the
// driver under test, Drv, and the call recorder, Rec. Tests clear Rec after their set-up steps so
// that the expectations see just the calls of the step being checked.
class TextureUpload : public ::testing::Test, public CDriverRig {
 protected:
  // The internal format, width and height of each glTexImage2D or
  // glCompressedTexImage2DARB call, as "level:format:w x h".
  std::vector<std::string> levels() const {
    std::vector<std::string> out;
    for (const std::string& s : among({"glTexImage2D", "glCompressedTexImage2DARB"})) {
      // Each recorded call is text, so its arguments are split at the commas with spaces dropped.
      // Both entry points begin with target, level, internal format, width and height, which is
      // why args[1] to args[4] work for either.
      size_t open = s.find('(');
      std::vector<std::string> args;
      std::string cur;
      for (size_t i = open + 1; i < s.size() && s[i] != ')'; ++i) {
        if (s[i] == ',') {
          args.push_back(cur);
          cur.clear();
        } else if (s[i] != ' ') {
          cur += s[i];
        }
      }
      // No comma follows the last argument, so the loop leaves it in cur. A call whose text
      // contains "null" also gets a ":null" suffix, as in "0:F:4x4:null", which marks a level
      // allocated without pixels.
      args.push_back(cur);
      out.push_back(args[1] + ":" + args[2] + ":" + args[3] + "x" + args[4] + (s.find("null") != std::string::npos ? ":null" : ""));
    }
    return out;
  }
};

// Textures with the same name share one record as long as their share keys agree. Turning mipmaps
// off changes the key, so c gets a separate record despite its name.
TEST_F(TextureUpload, SharedTexturesAreUploadedOnceAndCountedOnce) {
  CStrongPtr<CRigTexture> a = new CRigTexture(8, 8), b = new CRigTexture(8, 8), c = new CRigTexture(8, 8);
  a->Name = b->Name = c->Name = "rock";
  c->setFilterMode(ITexture::MagLinear, ITexture::MinLinearMipOff);
  ASSERT_TRUE(Drv.setupTexture(*a));
  uint32_t once = Drv.getAllocatedTextureMemory();
  // The 8x8, 4x4, 2x2 and 1x1 levels hold 85 texels, which at 4 bytes each makes 340 bytes.
  EXPECT_EQ(4u * (64 + 16 + 4 + 1), once);  // RGBA8 with its mipmaps
  Rec.clear();
  ASSERT_TRUE(Drv.setupTexture(*b));
  // Setting up b may still make OpenGL calls, but none of them may define an image.
  EXPECT_TRUE(Rec.calls().empty() || levels().empty());
  EXPECT_EQ(a->_DrvShare->_TexDrvInfos.get(), b->_DrvShare->_TexDrvInfos.get());
  EXPECT_EQ(once, Drv.getAllocatedTextureMemory());
  EXPECT_TRUE(Drv.textureExists(*b));
  ASSERT_TRUE(Drv.setupTexture(*c));  // "@MMp:Off": a record of its own
  EXPECT_NE(a->_DrvShare->_TexDrvInfos.get(), c->_DrvShare->_TexDrvInfos.get());
  // Without mipmaps c adds its 8x8 level alone, 256 bytes, for a total of 596.
  EXPECT_EQ(once + 4u * 64, Drv.getAllocatedTextureMemory());
  // Dropping the last reference to c destroys its record, which takes its 256 bytes off the
  // driver's total.
  c = nullptr;
  EXPECT_EQ(once, Drv.getAllocatedTextureMemory());
}

// The first three cases show that UploadAuto becomes DXT5 when compression is forced and the
// texture is degradable; with either one missing it stays RGBA8. The other three name a format
// outright and get it without forcing. Memory follows the internal format: 64 texels take 256
// bytes in RGBA8, 128 in RGB5, 64 in DXT5 or ALPHA8 and 32 in DXT1.
TEST_F(TextureUpload, FormatChoiceFollowsPixelFormatCompressionAndDegradation) {
  struct Case {
    bool Force, Degradable;
    ITexture::TUploadFmt Fmt;
    uint32_t Internal;
    uint32_t Memory;  // of the 8 x 8 level 0 alone (mipmaps off)
  } cases[] = {
      {true, true, ITexture::UploadAuto, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 64},
      {true, false, ITexture::UploadAuto, GL_RGBA8, 256},
      {false, true, ITexture::UploadAuto, GL_RGBA8, 256},
      {false, false, ITexture::UploadRGB565, GL_RGB5, 128},
      {false, false, ITexture::UploadDXTC1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 32},
      {false, false, ITexture::UploadAlpha, GL_ALPHA8, 64},
  };
  for (const Case& k : cases) {
    // The format is chosen during setupTexture, so the driver-wide switch has to be set before it,
    // and set again for every case because it persists.
    Drv.forceTextureCompression(k.Force);
    CStrongPtr<CRigTexture> t = new CRigTexture(8, 8);
    t->Degradable = k.Degradable;
    t->setUploadFormat(k.Fmt);
    t->setFilterMode(ITexture::MagLinear, ITexture::MinLinearMipOff);
    Rec.clear();
    ASSERT_TRUE(Drv.setupTexture(*t));
    EXPECT_EQ(std::vector<std::string>{"0:" + hex(k.Internal) + ":8x8"}, levels());
    auto* rec = static_cast<CTextureDrvInfosGL*>(t->_DrvShare->_TexDrvInfos.get());
    EXPECT_EQ(k.Memory, rec->MemorySize) << hex(k.Internal);
  }
}

// The bitmap has one stored level but the default filter asks for mipmaps. The blocks are
// decompressed to RGBA, the smaller levels are built from that, and OpenGL receives pixels with a
// DXT5 internal format to compress itself.
TEST_F(TextureUpload, AOneLevelDXTC5WithMipmapsIsDecompressedAndHandedToOpenGL) {
  CStrongPtr<CRigTexture> t = new CRigTexture();
  t->makeBlocks(CBitmap::DXTC5, 8, 8, 1);
  bool all = true;
  ASSERT_TRUE(Drv.setupTextureUpload(*t, false, all));
  const std::string dxt5 = hex(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT);
  std::vector<std::string> expected = {"0:" + dxt5 + ":8x8", "1:" + dxt5 + ":4x4", "2:" + dxt5 + ":2x2",
                                       "3:" + dxt5 + ":1x1"};
  EXPECT_EQ(expected, levels());  // pixels sent although upload was false
  EXPECT_TRUE(all);
  EXPECT_EQ(CBitmap::RGBA, t->getPixelFormat());
  // The bitmap no longer holds DXT5 blocks, so every level goes through glTexImage2D.
  EXPECT_TRUE(named("glCompressedTexImage2DARB").empty());
}

TEST_F(TextureUpload, DegradationResamplesOrSkipsLevels) {
  // A divisor of 3 is rounded up to 4 and returned as the shift 2, so a side of 256 becomes 256 >>
  // 2 = 64.
  EXPECT_EQ(2u, Drv.setTextureResizeDivisor(3));
  CStrongPtr<CRigTexture> flat = new CRigTexture(256, 256);
  flat->Degradable = true;
  flat->setFilterMode(ITexture::MagLinear, ITexture::MinLinearMipOff);
  ASSERT_TRUE(Drv.setupTexture(*flat));
  EXPECT_EQ(std::vector<std::string>{"0:" + hex(GL_RGBA8) + ":64x64"}, levels());

  Rec.clear();
  CStrongPtr<CRigTexture> dxt = new CRigTexture();
  // Nine levels run from 256x256 down to 1x1. A shift of 2 drops the two largest, and the
  // remaining seven are renumbered from 0, so the stored blocks are sent as they are instead of
  // being resampled.
  dxt->makeBlocks(CBitmap::DXTC1, 256, 256, 9);
  dxt->Degradable = true;
  ASSERT_TRUE(Drv.setupTexture(*dxt));
  std::vector<std::string> got = levels();
  ASSERT_EQ(7u, got.size());
  EXPECT_EQ("0:" + hex(GL_COMPRESSED_RGB_S3TC_DXT1_EXT) + ":64x64", got[0]);
  EXPECT_EQ("6:" + hex(GL_COMPRESSED_RGB_S3TC_DXT1_EXT) + ":1x1", got[6]);
  EXPECT_EQ(7u, named("glCompressedTexImage2DARB").size());
}

// Two faces are set, yet all six targets must be defined, each at the 4x4 size of the first face
// found.
TEST_F(TextureUpload, CubeFacesGoToTheirOpenGLTargetsClamped) {
  CStrongPtr<CTextureCube> cube = new CTextureCube;
  CStrongPtr<CRigTexture> face = new CRigTexture(4, 4), other = new CRigTexture(2, 2);
  cube->setTexture(2, face);
  cube->setTexture(4, other);  // resampled to the first face's size: every face counts 4 x 4
  cube->_NoFlip = true;
  cube->setFilterMode(ITexture::MagLinear, ITexture::MinLinearMipOff);
  ASSERT_TRUE(Drv.setupTexture(*cube));
  std::vector<std::string> targets;
  // "glTexImage2D(" is 13 characters long and a cube target prints as six, so this cuts out the
  // first argument.
  for (const std::string& s : named("glTexImage2D")) targets.push_back(s.substr(13, 6));
  std::vector<std::string> expected;
  // This is the order in which the driver sends the faces. It differs from the numeric order of
  // the OpenGL constants, where both Y targets come before the Z ones, so a target can't be
  // computed as the first constant plus the face index.
  for (uint32_t t : {GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB,
                     GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB, GL_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB,
                     GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB})
    expected.push_back(hex(t));
  EXPECT_EQ(expected, targets);
  // Each face counts 4 x 4 texels of 4 bytes, 64 bytes, including the faces that were never set.
  EXPECT_EQ(6u * 64u, Drv.getAllocatedTextureMemory());
  const std::string clamp = ", " + hex(GL_CLAMP_TO_EDGE) + ")";
  int clamped = 0;
  // The pattern includes the closing parenthesis, so it matches the clamp value just as the last
  // argument of a call.
  for (const std::string& s : named("glTexParameteri")) clamped += s.find(clamp) != std::string::npos;
  EXPECT_EQ(3, clamped);  // S, T and R
  EXPECT_TRUE(Drv.uploadTextureCube(*cube, CPixelRect(0, 0, 1, 1), 0, 0));
  // A cube has to go through uploadTextureCube, which takes a face index; the plain call refuses
  // it.
  EXPECT_FALSE(Drv.uploadTexture(*cube, CPixelRect(0, 0, 1, 1), 0));
  // Without the cube map extension, set-up still reports success but makes no OpenGL call.
  Drv._Extensions.ARBTextureCubeMap = false;
  CStrongPtr<CTextureCube> unsupported = new CTextureCube;
  Rec.clear();
  EXPECT_TRUE(Drv.setupTexture(*unsupported));
  EXPECT_TRUE(Rec.calls().empty());
}

// The divisor is rounded up to a power of two, limited to 1 through 256, and kept as its base-2
// logarithm. So 0 acts as 1 (shift 0), 3 acts as 4 (shift 2) and 300 acts as 256 (shift 8). The
// return value and the stored shift must agree.
TEST(TextureDivisor, ClampedToPowersOfTwoUpTo256) {
  CDriverRig rig;
  const uint32_t cases[][2] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {256, 8}, {300, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(c[1], rig.Drv.setTextureResizeDivisor(c[0])) << c[0];
    EXPECT_EQ(c[1], rig.Drv._TextureResizeShift);
  }
}

TEST_F(TextureUpload, UploadFalseAllocatesEveryLevelWithoutData) {
  CStrongPtr<CRigTexture> t = new CRigTexture(4, 4);
  // Starting from true shows that the call itself writes false when the levels are left without
  // data.
  bool all = true;
  ASSERT_TRUE(Drv.setupTextureUpload(*t, false, all));
  EXPECT_FALSE(all);
  const std::string f = hex(GL_RGBA8);
  std::vector<std::string> expected = {"0:" + f + ":4x4:null", "1:" + f + ":2x2:null", "2:" + f + ":1x1:null"};
  EXPECT_EQ(expected, levels());
  EXPECT_EQ(3u, t->getMipMapCount());  // pixels kept for a later uploadTexture
}

// At each smaller level the left and top edges round down and the right and bottom edges round up,
// so that every touched texel is covered. Here x spans 2 to 5 and y spans 4 to 6; at level 1 they
// become 1 to 3 and 2 to 3, giving the rectangle 1, 2, 2, 1. At level 3 what is left is the single
// texel.
TEST_F(TextureUpload, DirtyRectanglesGoUpPerLevelWithTheirUnpackOffsets) {
  CStrongPtr<CRigTexture> t = new CRigTexture(8, 8);
  ASSERT_TRUE(Drv.setupTexture(*t));
  t->touchRect(CPixelRect(2, 4, 3, 2));
  Rec.clear();
  ASSERT_TRUE(Drv.setupTexture(*t));
  // Partial updates write into the existing storage; no level is defined again.
  EXPECT_TRUE(levels().empty());
  const std::string T = hex(GL_TEXTURE_2D), F = hex(GL_RGBA), U = hex(GL_UNSIGNED_BYTE);
  std::vector<std::string> expected = {
      "glTexSubImage2D(" + T + ", 0, 2, 4, 3, 2, " + F + ", " + U + ", ptr)",
      "glTexSubImage2D(" + T + ", 1, 1, 2, 2, 1, " + F + ", " + U + ", ptr)",
      "glTexSubImage2D(" + T + ", 2, 0, 1, 2, 1, " + F + ", " + U + ", ptr)",
      "glTexSubImage2D(" + T + ", 3, 0, 0, 1, 1, " + F + ", " + U + ", ptr)",
  };
  EXPECT_EQ(expected, named("glTexSubImage2D"));
  // A successful upload consumes both the rectangle list and the modified flag, so the next set-up
  // doesn't send the same area again.
  EXPECT_TRUE(t->_DirtyRects.empty());
  EXPECT_FALSE(t->_Modified);
  // With upload false nothing can be sent: the rectangle waits.
  t->touchRect(CPixelRect(0, 0, 1, 1));
  Rec.clear();
  bool all = true;
  ASSERT_TRUE(Drv.setupTextureUpload(*t, false, all));
  EXPECT_TRUE(named("glTexSubImage2D").empty());
  EXPECT_EQ(1u, t->_DirtyRects.size());
  EXPECT_TRUE(t->_Modified);
}

TEST_F(TextureUpload, UploadTextureClipsAndGathersCompressedBlockRows) {
  CStrongPtr<CRigTexture> t = new CRigTexture(8, 8);
  CStrongPtr<CRigTexture> none = new CRigTexture(8, 8);
  EXPECT_FALSE(Drv.uploadTexture(*none, CPixelRect(0, 0, 1, 1), 0));  // never set up
  ASSERT_TRUE(Drv.setupTexture(*t));
  Rec.clear();
  // Both corners are clamped to the level: x from -5 to -2 becomes 0 to 0, and y from 20 to 23
  // becomes 8 to 8. The empty region is still sent and counts as success.
  EXPECT_TRUE(Drv.uploadTexture(*t, CPixelRect(-5, 20, 3, 3), 0));
  EXPECT_EQ(1u, named("glBindTexture").size());
  EXPECT_EQ(std::vector<std::string>{"glTexSubImage2D(" + hex(GL_TEXTURE_2D) + ", 0, 0, 8, 0, 0, " + hex(GL_RGBA) +
                                     ", " + hex(GL_UNSIGNED_BYTE) + ", ptr)"},
            named("glTexSubImage2D"));
  EXPECT_FALSE(Drv.uploadTexture(*t, CPixelRect(0, 0, 1, 1), 9));  // no such level

  // A 4-texel-wide column of a 16 x 8 DXT5 level: two block rows of one block.
  CStrongPtr<CRigTexture> dxt = new CRigTexture();
  // The level is 4 by 2 blocks of 16 bytes, so a block row takes 64 bytes. The column's two blocks
  // lie 64 bytes apart in the bitmap and must be gathered into one contiguous 32-byte buffer, the
  // size expected in the call below.
  dxt->makeBlocks(CBitmap::DXTC5, 16, 8, 1);
  dxt->setFilterMode(ITexture::MagLinear, ITexture::MinLinearMipOff);
  ASSERT_TRUE(Drv.setupTexture(*dxt));
  Rec.clear();
  EXPECT_TRUE(Drv.uploadTexture(*dxt, CPixelRect(4, 0, 4, 8), 0));
  EXPECT_EQ(std::vector<std::string>{"glCompressedTexSubImage2DARB(" + hex(GL_TEXTURE_2D) + ", 0, 4, 0, 4, 8, " +
                                     hex(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT) + ", 32, ptr)"},
            named("glCompressedTexSubImage2DARB"));
  // Once its pixels are released there is nothing to send.
  dxt->release();
  Rec.clear();
  EXPECT_FALSE(Drv.uploadTexture(*dxt, CPixelRect(0, 0, 4, 4), 0));
  EXPECT_TRUE(among({"glCompressedTexImage2DARB", "glCompressedTexSubImage2DARB"}).empty());
}

// An RGBA bitmap stored as DXT5 went up as pixels (OpenGL compressed them):
// its rectangles go up as pixels too, with no assertion.
TEST_F(TextureUpload, UploadTextureOfAnRGBABitmapStoredAsDXT5SendsPixels) {
  // The two passes reach DXT5 by different routes: forced compression of an UploadAuto texture,
  // then an explicit UploadDXTC5 with forcing off.
  for (bool forced : {true, false}) {
    CStrongPtr<CRigTexture> t = new CRigTexture(8, 8);
    t->Degradable = true;
    Drv.forceTextureCompression(forced);
    if (!forced) t->setUploadFormat(ITexture::UploadDXTC5);
    ASSERT_TRUE(Drv.setupTexture(*t));
    // If the record weren't compressed, the expectations below would hold without testing the
    // mixed case.
    ASSERT_TRUE(static_cast<CTextureDrvInfosGL*>(t->_DrvShare->_TexDrvInfos.get())->IsCompressed);
    Rec.clear();
    CLogCapture asserts(QXMISC::AssertLog);
    EXPECT_TRUE(Drv.uploadTexture(*t, CPixelRect(4, 0, 4, 4), 0)) << forced;
    EXPECT_EQ(std::vector<std::string>{"glTexSubImage2D(" + hex(GL_TEXTURE_2D) + ", 0, 4, 0, 4, 4, " + hex(GL_RGBA) +
                                       ", " + hex(GL_UNSIGNED_BYTE) + ", ptr)"},
              named("glTexSubImage2D"));
    EXPECT_TRUE(among({"glCompressedTexImage2DARB", "glCompressedTexSubImage2DARB"}).empty());
    // The streamed Lines[0] is evaluated just when the expectation fails, and then the list has at
    // least one entry.
    EXPECT_TRUE(asserts.Lines.empty()) << asserts.Lines[0];
  }
}

// Pixels that do not cover what the source format reads (another format than
// the upload's) are not handed to OpenGL.
TEST_F(TextureUpload, UploadTextureSendsNoPixelsShorterThanTheFormatReads) {
  CStrongPtr<CRigTexture> t = new CRigTexture(8, 8);
  t->setUploadFormat(ITexture::UploadRGBA8888);
  ASSERT_TRUE(Drv.setupTexture(*t));
  // Resizing after set-up leaves the OpenGL texture as RGBA8 while the bitmap shrinks to 64 bytes;
  // a full GL_RGBA upload would read 256.
  t->resize(8, 8, CBitmap::Luminance);  // one byte a texel where GL_RGBA reads four
  Rec.clear();
  {
    CLogCapture asserts(QXMISC::AssertLog);
    EXPECT_FALSE(Drv.uploadTexture(*t, CPixelRect(0, 0, 8, 8), 0));
    ASSERT_EQ(1u, asserts.Lines.size());
    EXPECT_NE(std::string::npos,
              asserts.Lines[0].find("\"glSrcFmt!=GL_RGBA || tex.getPixelFormat()==CBitmap::RGBA\""));
  }
  EXPECT_TRUE(named("glTexSubImage2D").empty());
  // Nothing to read, nothing short: an empty region still goes.
  EXPECT_TRUE(Drv.uploadTexture(*t, CPixelRect(8, 8, 4, 4), 0));
  EXPECT_EQ(1u, named("glTexSubImage2D").size());
}

// The wrap mode isn't part of the share key, so a and b use one record despite their different S
// wrap. The sampler values last set are cached on that record and compared when it is bound.
TEST_F(TextureUpload, ActivationSkipsUnchangedBindingsAndSamplerValues) {
  CStrongPtr<CRigTexture> a = new CRigTexture(), b = new CRigTexture();
  a->Name = b->Name = "shared";
  b->setWrapS(ITexture::WrapClamp);
  ASSERT_TRUE(Drv.setupTexture(*a));
  ASSERT_TRUE(Drv.setupTexture(*b));
  Rec.clear();
  Drv.activateTexture(0, a);
  Drv.activateTexture(0, a);
  EXPECT_EQ(1u, named("glBindTexture").size());
  EXPECT_TRUE(named("glTexParameteri").empty());
  // Same record, other wrap: not noticed while the record stays bound.
  Drv.activateTexture(0, b);
  EXPECT_TRUE(named("glTexParameteri").empty());
  // Unbinding makes the next activation a real bind, which compares b's settings with the cache.
  // The S wrap alone differs, so exactly one parameter is sent.
  Drv.activateTexture(0, nullptr);
  Drv.activateTexture(0, b);
  EXPECT_EQ(std::vector<std::string>{"glTexParameteri(" + hex(GL_TEXTURE_2D) + ", " + hex(GL_TEXTURE_WRAP_S) + ", " +
                                     hex(GL_CLAMP_TO_EDGE) + ")"},
            named("glTexParameteri"));
}

TEST(TextureFormats, SourceFormatAndMemoryTables) {
  CRigTexture lum;
  lum.resize(2, 2, CBitmap::Luminance);
  EXPECT_EQ(uint32_t(GL_LUMINANCE), getTextureGlSrcFormat(lum, GL_LUMINANCE8));
  // The source format follows the internal format as well as the bitmap: luminance pixels are
  // described as GL_RGBA when the target is RGBA8. This is the mismatch uploadTexture has to catch
  // before OpenGL reads past the pixels.
  EXPECT_EQ(uint32_t(GL_RGBA), getTextureGlSrcFormat(lum, GL_RGBA8));
  CRigTexture rgba;
  EXPECT_EQ(uint32_t(GL_RGBA), getTextureGlSrcFormat(rgba, GL_ALPHA8));
  EXPECT_EQ(uint32_t(GL_DSDT_NV), getTextureGlSrcFormat(rgba, GL_DSDT_NV));
  // Starting from true shows that the function clears the flag when it falls back to RGBA8.
  bool compressed = true;
  rgba.setUploadFormat(ITexture::UploadDXTC3);
  EXPECT_EQ(uint32_t(GL_RGBA8), getTextureGlFormat(rgba, false, false, compressed));  // no S3TC
  EXPECT_FALSE(compressed);
  // A 4x4 DXT1 level is one 8-byte block, while GL_DSDT_NV counts 2 bytes a texel, 32 in all.
  EXPECT_EQ(8u, computeMipMapMemory(4, 4, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT));
  EXPECT_EQ(32u, computeMipMapMemory(4, 4, GL_DSDT_NV));
  EXPECT_EQ(64u, computeMipMapMemory(4, 4, 0x1234));  // reports STOP, counts 4 bytes a texel
  // A filter value outside the enumeration falls back to GL_LINEAR, which needs no mipmaps.
  EXPECT_EQ(uint32_t(GL_LINEAR), translateMinFilterToGl(static_cast<ITexture::TMinFilter>(6)));
}

}  // namespace
}  // namespace QX3D
