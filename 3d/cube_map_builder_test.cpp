// Cube textures and the cube-map builder: generation with missing faces,
// resampling and mirroring, variants, the serialized form; the builder's
// face bases, placement, share names and luminance faces; the specular
// functor's values.
#include "3d/cube_map_builder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "3d/texture_mem.h"
#include "misc/class_registry.h"
#include "misc/mem_stream.h"

namespace QX3D {
namespace {

using QXMISC::CBitmap;
using QXMISC::CStrongPtr;

// A streamable face of w x h texels, each `rgba`; with variants, variant i
// paints its texels i.
struct CFace : public ITexture {
  explicit CFace(uint32_t w = 2, uint32_t h = 2, uint32_t rgba = 0) : Rgba(rgba), W(w), H(h) {}
  void doGenerate() override {
    resize(W, H, RGBA);
    std::vector<uint8_t>& p = getPixels(0);
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(Rgba >> (24 - 8 * (i % 4)));
  }
  bool hasVariants() const override { return Variants; }
  void selectVariant(uint32_t i) override { Rgba = i; }
  ITexture* copyForVariant(uint32_t i) override {
    CFace* f = new CFace(W, H, i);
    f->Variants = Variants;
    return f;
  }
  bool supportsSharing() const override { return !Name.empty(); }
  std::string getShareName() const override { return Name; }
  std::string getClassName() override { return "CFace"; }
  void serialize(QXMISC::IStream& f) override {
    ITexture::serialize(f);
    f.serialize(Rgba);
    f.serialize(W);
    f.serialize(H);
  }
  uint32_t Rgba, W, H;
  bool Variants = false;
  std::string Name;
};
QX_REGISTER_CLASS(CFace);

uint32_t texel(const ITexture& t, uint32_t x, uint32_t y) {
  const uint8_t* p = &t.getPixels(0)[(y * t.getWidth(0) + x) * 4];
  return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// A 2 x 2 face whose texels are its base colour plus 0, 1, 2, 3 (row by row).
struct CNumberedFace : public CFace {
  explicit CNumberedFace(uint32_t base) : CFace(2, 2, base) {}
  void doGenerate() override {
    CFace::doGenerate();
    for (uint32_t i = 0; i < 4; ++i) getPixels(0)[i * 4 + 3] = static_cast<uint8_t>(Rgba + i);
  }
};
CStrongPtr<CFace> numbered(uint32_t base) { return new CNumberedFace(base); }

TEST(TextureCube, GenerationFillsMissingFacesResamplesAndMirrors) {
  // Only face 2: every face refers to its texture, mirrored once.
  CStrongPtr<CTextureCube> single = new CTextureCube;
  CStrongPtr<CFace> two = numbered(0x20);
  single->setTexture(2, two);
  single->generate();
  for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(two.get(), single->getTexture(k)) << "face " << k;
  EXPECT_EQ(0x21u, texel(*two, 0, 0) & 0xFF);  // flipped left-right once

  // Faces 0 to 3 left-right, 4 and 5 top-bottom; face 1 resampled to face 0's size.
  CStrongPtr<CTextureCube> cube = new CTextureCube;
  cube->setTexture(0, new CFace(128, 128, 0x10203040));
  cube->setTexture(1, new CFace(64, 64, 0x50607080));
  for (uint32_t k = 2; k < 6; ++k) cube->setTexture(k, numbered(0x40 * k).get());
  cube->generate();
  EXPECT_EQ(128u, cube->getTexture(1)->getWidth(0));
  EXPECT_EQ(128u, cube->getTexture(1)->getHeight(0));
  EXPECT_EQ(0x50607080u, texel(*cube->getTexture(1), 100, 7));
  // Texel (0, 0) after the mirror: from (1, 0) left-right, from (0, 1) top-bottom.
  EXPECT_EQ(0x81u, texel(*cube->getTexture(2), 0, 0) & 0xFF);
  EXPECT_EQ(0xC1u, texel(*cube->getTexture(3), 0, 0) & 0xFF);
  EXPECT_EQ(0x102u & 0xFF, texel(*cube->getTexture(4), 0, 0) & 0xFF);
  EXPECT_EQ(0x142u & 0xFF, texel(*cube->getTexture(5), 0, 0) & 0xFF);

  // _NoFlip keeps the pictures as they are.
  CStrongPtr<CTextureCube> kept = new CTextureCube;
  kept->_NoFlip = true;
  CStrongPtr<CFace> k0 = numbered(0x10);
  kept->setTexture(0, k0);
  kept->generate();
  EXPECT_EQ(0x10u, texel(*k0, 0, 0) & 0xFF);
}

// Generating the cube again (its upload format, mipmapping or variant
// changed) mirrors only the faces that generated anew: a face that kept its
// picture keeps its orientation.
TEST(TextureCube, GeneratingAgainMirrorsOnlyTheFacesGeneratedAgain) {
  const struct {
    const char* What;
    void (*Change)(CTextureCube&);
  } cases[] = {
      {"upload format", [](CTextureCube& c) { c.setUploadFormat(ITexture::UploadRGB565); }},
      {"mipmaps off", [](CTextureCube& c) { c.setFilterMode(ITexture::MagLinear, ITexture::MinLinearMipOff); }},
      {"variant", [](CTextureCube& c) { c.selectVariant(0); }},
      {"faces released", [](CTextureCube& c) { c.release(); }},
  };
  for (const auto& c : cases) {
    CStrongPtr<CTextureCube> cube = new CTextureCube;
    for (uint32_t k = 0; k < 6; ++k) cube->setTexture(k, numbered(0x40 * k).get());
    cube->generate();
    c.Change(*cube);
    cube->generate();
    // Texel (0, 0) mirrored once: from (1, 0) left-right, from (0, 1) top-bottom.
    EXPECT_EQ(0x01u, texel(*cube->getTexture(0), 0, 0) & 0xFF) << c.What;
    EXPECT_EQ(0x81u, texel(*cube->getTexture(2), 0, 0) & 0xFF) << c.What;
    EXPECT_EQ(0x142u & 0xFF, texel(*cube->getTexture(5), 0, 0) & 0xFF) << c.What;
  }
}

TEST(TextureCube, SharesOnlyWhenEveryFaceShares) {
  CStrongPtr<CTextureCube> cube = new CTextureCube;
  EXPECT_FALSE(cube->supportsSharing());
  CStrongPtr<CFace> a = new CFace, b = new CFace;
  a->Name = "sky_a";
  b->Name = "sky_b";
  cube->setTexture(1, a);
  cube->setTexture(4, b);
  EXPECT_TRUE(cube->supportsSharing());
  EXPECT_EQ("sky_asky_b", cube->getShareName());
  // An unnamed face would give every such cube the same name.
  cube->setTexture(5, new CFace);
  EXPECT_FALSE(cube->supportsSharing());
}

TEST(TextureCube, VariantsAreTheFacesVariants) {
  CStrongPtr<CTextureCube> plain = new CTextureCube;
  plain->setTexture(0, new CFace);
  EXPECT_FALSE(plain->hasVariants());
  EXPECT_EQ(plain.get(), plain->copyForVariant(3));

  CStrongPtr<CTextureCube> cube = new CTextureCube;
  CStrongPtr<CFace> varying = new CFace;
  varying->Variants = true;
  cube->setTexture(1, new CFace(2, 2, 7));
  cube->setTexture(3, varying);
  cube->_NoFlip = true;
  cube->setUploadFormat(ITexture::UploadRGB565);
  cube->setWrapS(ITexture::WrapClamp);
  cube->setFilterMode(ITexture::MagNearest, ITexture::MinNearestMipOff);
  cube->setReleasable(false);
  cube->_Modified = false;
  EXPECT_TRUE(cube->hasVariants());
  CStrongPtr<ITexture> copy = cube->copyForVariant(5);
  ASSERT_NE(cube.get(), copy.get());
  CTextureCube& c = static_cast<CTextureCube&>(*copy);
  EXPECT_TRUE(c._NoFlip);
  EXPECT_TRUE(c._Modified);
  EXPECT_EQ(ITexture::UploadRGB565, c._UploadFmt);
  EXPECT_EQ(ITexture::WrapClamp, c._WrapU);
  EXPECT_EQ(ITexture::MinNearestMipOff, c._MinFilter);
  EXPECT_EQ(ITexture::MagNearest, c._MagFilter);
  EXPECT_FALSE(c._ReleaseAfterUpload);
  EXPECT_EQ(nullptr, c.getTexture(0));
  EXPECT_EQ(5u, static_cast<CFace*>(c.getTexture(3))->Rgba);
  EXPECT_EQ(5u, static_cast<CFace*>(c.getTexture(1))->Rgba);  // a face without variants copies itself too

  cube->generate();
  cube->touchRect(CPixelRect(0, 0, 1, 1));
  cube->_Modified = false;
  cube->selectVariant(9);
  EXPECT_EQ(9u, varying->Rgba);
  EXPECT_TRUE(cube->_Modified);
  EXPECT_FALSE(cube->_Generated);
  EXPECT_TRUE(cube->_DirtyRects.empty());
}

TEST(TextureCube, SerializedFormRoundTrips) {
  CStrongPtr<CTextureCube> cube = new CTextureCube;
  CStrongPtr<CFace> shared = new CFace(4, 4, 0x11223344);
  cube->setTexture(0, shared);
  cube->setTexture(4, shared);
  cube->setTexture(5, new CFace(8, 8, 0x55667788));
  cube->_NoFlip = true;
  cube->setUploadFormat(ITexture::UploadDXTC5);
  cube->setWrapT(ITexture::WrapClamp);
  QXMISC::CMemStream out;
  cube->serialize(out);
  // Version 1, the texture part (a version and five values), the six face pointers, _NoFlip.
  EXPECT_EQ(1, out.buffer()[0]);
  EXPECT_EQ(1, out.buffer()[out.length() - 1]);

  out.invert();
  CStrongPtr<CTextureCube> back = new CTextureCube;
  back->setTexture(2, new CFace);
  back->serialize(out);
  EXPECT_TRUE(back->_NoFlip);
  EXPECT_TRUE(back->_Modified);
  EXPECT_EQ(ITexture::UploadDXTC5, back->_UploadFmt);
  EXPECT_EQ(ITexture::WrapClamp, back->_WrapV);
  ASSERT_NE(nullptr, back->getTexture(0));
  EXPECT_EQ(back->getTexture(0), back->getTexture(4));  // one object, written once
  EXPECT_EQ(0x11223344u, static_cast<CFace*>(back->getTexture(0))->Rgba);
  EXPECT_EQ(8u, static_cast<CFace*>(back->getTexture(5))->W);
  for (uint32_t k : {1u, 2u, 3u}) EXPECT_EQ(nullptr, back->getTexture(k)) << "face " << k;
}

// Colour of a direction: each axis from -1..1 to 0..254.
struct CDirectionColour : public ICubeMapFunctor {
  CColorRGBA operator()(const CVector3f& d) override {
    auto b = [](float v) { return static_cast<uint8_t>(std::lround((v + 1) * 127)); };
    return CColorRGBA(b(d.x), b(d.y), b(d.z), 200);
  }
};

TEST(CubeMapBuilder, FacesShareNamesAndPlacementFollowOpenGL) {
  CSpecCubeMapFunctor highlight(24);
  CStrongPtr<CTextureCube> cube = generateCubeMapTexture(32, highlight, false, "#SM3");
  EXPECT_TRUE(cube->_NoFlip);
  const char* faceNames[6] = {"#SM30", "#SM31", "#SM35", "#SM34", "#SM32", "#SM33"};
  for (uint32_t k = 0; k < 6; ++k) {
    CTextureMem* face = dynamic_cast<CTextureMem*>(cube->getTexture(k));
    ASSERT_NE(nullptr, face);
    EXPECT_EQ(faceNames[k], face->getShareName()) << "cube face " << k;
    EXPECT_TRUE(face->_DeleteData);
    EXPECT_FALSE(face->isFile());
    EXPECT_TRUE(face->_Modified);
    EXPECT_EQ(32u, face->_RawWidth);
    EXPECT_EQ(32u * 32u * 4u, face->getLength());
  }
  EXPECT_EQ("#SM30#SM31#SM35#SM34#SM32#SM33", cube->getShareName());
  CStrongPtr<CTextureCube> unnamed = generateCubeMapTexture(4, highlight, true, "");
  EXPECT_FALSE(unnamed->getTexture(0)->supportsSharing());

  // Each OpenGL face f, on cube face CubeFaceOfGlFace[f], holds the colours
  // of its own directions; texel (0, 0) of +X is the exact corner.
  CDirectionColour colour;
  CStrongPtr<CTextureCube> dirs = generateCubeMapTexture(8, colour, false, "");
  dirs->generate();
  const float r = 1 / std::sqrt(3.f);
  CVector3f corner = cubeMapTexelDirection(0, 0, 0, 8);
  EXPECT_FLOAT_EQ(r, corner.x);
  EXPECT_FLOAT_EQ(r, corner.y);
  EXPECT_FLOAT_EQ(r, corner.z);
  // The centre texel (4, 4) of each OpenGL face looks along its axis.
  const CVector3f axes[6] = {CVector3f(1, 0, 0), CVector3f(-1, 0, 0), CVector3f(0, 1, 0),
                             CVector3f(0, -1, 0), CVector3f(0, 0, 1), CVector3f(0, 0, -1)};
  const uint32_t cubeFaces[6] = {0, 1, 4, 5, 3, 2};
  for (uint32_t f = 0; f < 6; ++f) {
    EXPECT_EQ(cubeFaces[f], CubeFaceOfGlFace[f]);
    CVector3f d = cubeMapTexelDirection(f, 4, 4, 8);
    EXPECT_NEAR(axes[f].x, d.x, 1e-6) << "face " << f;
    EXPECT_NEAR(axes[f].y, d.y, 1e-6) << "face " << f;
    EXPECT_NEAR(axes[f].z, d.z, 1e-6) << "face " << f;
    const ITexture& face = *dirs->getTexture(cubeFaces[f]);
    for (uint32_t y = 0; y < 8; ++y)
      for (uint32_t x = 0; x < 8; ++x) {
        CColorRGBA want = colour(cubeMapTexelDirection(f, x, y, 8));
        ASSERT_EQ(uint32_t(want.R) << 24 | want.G << 16 | want.B << 8 | want.A, texel(face, x, y))
            << "face " << f << " texel " << x << ", " << y;
      }
  }

  // Luminance faces keep the alpha byte alone.
  CStrongPtr<CTextureCube> lum = generateCubeMapTexture(8, colour, true, "L");
  lum->generate();
  EXPECT_EQ(CBitmap::Luminance, lum->getTexture(0)->getPixelFormat());
  EXPECT_EQ(std::vector<uint8_t>(64, 200), lum->getTexture(0)->getPixels(0));
  EXPECT_EQ("L0", lum->getTexture(0)->getShareName());
}

// Sizes no card takes, or whose faces a 32-bit process cannot hold, are
// refused before any texel is computed (a face of 32768 x 32768 RGBA texels
// is 4 GB: 0 in 32 bits).
TEST(CubeMapBuilder, SizesBeyondWhatCanBeHeldAreRefused) {
  struct CCounting : public ICubeMapFunctor {
    CColorRGBA operator()(const CVector3f&) override {
      ++Calls;
      return CColorRGBA(1, 2, 3, 4);
    }
    uint64_t Calls = 0;
  } counting;
  const struct {
    uint32_t Size;
    bool Luminance;
  } refused[] = {{0, false}, {32768, false}, {32768, true}, {65536, true}, {1u << 20, false}, {0xFFFFFFFFu, true}};
  for (const auto& c : refused) {
    EXPECT_EQ(nullptr, generateCubeMapTexture(c.Size, counting, c.Luminance, "")) << c.Size;
    EXPECT_EQ(0u, counting.Calls) << c.Size;
  }
  CStrongPtr<CTextureCube> one = generateCubeMapTexture(1, counting, false, "");
  ASSERT_NE(nullptr, one);
  EXPECT_EQ(6u, counting.Calls);
}

TEST(CubeMapBuilder, SpecularFunctorValues) {
  struct Case {
    float Exponent;
    CVector3f Direction;
    uint8_t Byte;
  } cases[] = {
      {1, CVector3f(1, 0, 1), 180},  // 255 x 0.7071, truncated
      {1, CVector3f(0, 0, 5), 255},
      {24, CVector3f(0, 0, 1), 255},
      {1, CVector3f(1, 2, 0), 0},
      {4, CVector3f(0, 1, -1), 0},
      {2, CVector3f(0, 1, 1), 127},  // 255 x 0.5 = 127.5
      {8, CVector3f(0, 0, 0), 0},
  };
  for (const Case& c : cases) {
    CSpecCubeMapFunctor f(c.Exponent);
    CColorRGBA got = f(c.Direction);
    EXPECT_EQ(CColorRGBA(c.Byte, c.Byte, c.Byte, c.Byte), got)
        << "exponent " << c.Exponent << " along " << c.Direction.x << "," << c.Direction.y << "," << c.Direction.z
        << ": " << int(got.R);
  }
}

}  // namespace
}  // namespace QX3D
