// The DDS and TGA readers against files written by ImageMagick (compared with
// ImageMagick's own decoding, misc/testdata/make_fixtures.sh), hand-made
// headers, and broken files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "misc/bitmap.h"
#include "misc/mem_stream.h"

using namespace QXMISC;

namespace {

typedef std::vector<uint8> Bytes;

Bytes readFile(const std::string& name) {
  const char* root = std::getenv("QX_SOURCE_DIR");
  std::string path = std::string(root ? root : ".") + "/misc/testdata/" + name;
  Bytes data;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    ADD_FAILURE() << "cannot open " << path;
    return data;
  }
  uint8 buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) data.insert(data.end(), buf, buf + n);
  std::fclose(f);
  return data;
}

uint8 loadBytes(CBitmap& b, const Bytes& data) {
  CMemStream f(true);
  f.fill(data.data(), static_cast<uint32>(data.size()));
  return b.load(f);
}

struct CFixture {
  const char* Name;
  CBitmap::TPixelFormat Format;
  uint8 Depth;
  uint32 Width, Height, Levels;
};

// How exactly our pixels must match ImageMagick's.  Lossless 8-bit channels:
// exactly.  5-bit channels (16-bit TGA): the same 5-bit value (ImageMagick
// widens 5 bits to 8 by scaling, we by bit replication).  DXTC: within 1
// (ImageMagick weighs interpolated colours (2 e0 + e1) / 3 and alphas
// (6 a0 + a1) / 7, we (171 e0 + 85 e1) >> 8 and ((256 - t) a1 + t a0) >> 8; the
// hand-built blocks of bitmap_test pin the exact values).
bool matches(const CFixture& c, uint8 ours, uint8 theirs) {
  if (c.Depth == 16) {
    uint32 five = (theirs * 31u + 127u) / 255u;
    return ours == ((five << 3) | (five >> 2));
  }
  if (CBitmap::isBlockFormat(c.Format)) return ours + 1 >= theirs && ours <= theirs + 1;
  return ours == theirs;
}

class ImageMagickFixture : public ::testing::TestWithParam<CFixture> {};

TEST_P(ImageMagickFixture, DecodesAsImageMagickDoes) {
  const CFixture& c = GetParam();
  Bytes file = readFile(c.Name);
  Bytes reference = readFile(std::string(c.Name) + ".rgba");
  ASSERT_FALSE(file.empty());
  CBitmap b;
  ASSERT_EQ(loadBytes(b, file), c.Depth);
  EXPECT_EQ(b.getPixelFormat(), c.Format);
  EXPECT_EQ(b.getWidth(), c.Width);
  EXPECT_EQ(b.getHeight(), c.Height);
  ASSERT_EQ(b.getMipMapCount(), c.Levels);
  const bool grey = c.Format == CBitmap::Alpha || c.Format == CBitmap::Luminance;
  // DXTC1 carries no alpha: only its colour is compared.
  const int channels = c.Format == CBitmap::DXTC1 ? 3 : 4;
  if (CBitmap::isBlockFormat(c.Format)) {
    ASSERT_TRUE(b.convertToRGBA());
  }
  for (uint32 k = 1; k < c.Levels; ++k) EXPECT_EQ(b.getPixels(k).size(), b.getSize(k) * 4) << k;
  const Bytes& pixels = b.getPixels(0);
  ASSERT_EQ(reference.size(), c.Width * c.Height * 4u);
  ASSERT_EQ(pixels.size(), c.Width * c.Height * (grey ? 1u : 4u));
  int mismatches = 0;
  for (uint32 i = 0; i < c.Width * c.Height; ++i) {
    for (int ch = 0; ch < (grey ? 1 : channels); ++ch) {
      uint8 ours = grey ? pixels[i] : pixels[i * 4 + ch];
      if (!matches(c, ours, reference[i * 4 + ch]) && mismatches++ < 8)
        ADD_FAILURE() << "pixel (" << i % c.Width << ", " << i / c.Width << ") channel " << ch << ": "
                      << int(ours) << " instead of " << int(reference[i * 4 + ch]);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

const CFixture fixtures[] = {
    {"src_raw32_bl.tga", CBitmap::RGBA, 32, 16, 8, 1},      {"src_raw32_tl.tga", CBitmap::RGBA, 32, 16, 8, 1},
    {"src_raw24_bl.tga", CBitmap::RGBA, 24, 16, 8, 1},      {"src_raw24_tl.tga", CBitmap::RGBA, 24, 16, 8, 1},
    {"src_raw16_bl.tga", CBitmap::RGBA, 16, 16, 8, 1},      {"src_rle32_bl.tga", CBitmap::RGBA, 32, 16, 8, 1},
    {"src_rle32_tl.tga", CBitmap::RGBA, 32, 16, 8, 1},      {"src_rle24_bl.tga", CBitmap::RGBA, 24, 16, 8, 1},
    {"src_grey8_bl.tga", CBitmap::Alpha, 8, 16, 8, 1},      {"src_grey8_tl.tga", CBitmap::Alpha, 8, 16, 8, 1},
    {"src_rlegrey8_bl.tga", CBitmap::Alpha, 8, 16, 8, 1},   {"odd_raw32_bl.tga", CBitmap::RGBA, 32, 13, 7, 1},
    {"odd_raw32_tl.tga", CBitmap::RGBA, 32, 13, 7, 1},      {"odd_raw24_bl.tga", CBitmap::RGBA, 24, 13, 7, 1},
    {"odd_raw24_tl.tga", CBitmap::RGBA, 24, 13, 7, 1},      {"odd_raw16_bl.tga", CBitmap::RGBA, 16, 13, 7, 1},
    {"odd_rle32_bl.tga", CBitmap::RGBA, 32, 13, 7, 1},      {"odd_rle32_tl.tga", CBitmap::RGBA, 32, 13, 7, 1},
    {"odd_rle24_bl.tga", CBitmap::RGBA, 24, 13, 7, 1},      {"odd_grey8_bl.tga", CBitmap::Alpha, 8, 13, 7, 1},
    {"odd_grey8_tl.tga", CBitmap::Alpha, 8, 13, 7, 1},      {"odd_rlegrey8_bl.tga", CBitmap::Alpha, 8, 13, 7, 1},
    {"src_dxt1.dds", CBitmap::DXTC1, 24, 16, 8, 5},         {"src_dxt5.dds", CBitmap::DXTC5, 32, 16, 8, 5},
    {"noise_dxt1.dds", CBitmap::DXTC1, 24, 64, 32, 1},      {"noise_dxt5.dds", CBitmap::DXTC5, 32, 64, 32, 1},
};

std::string fixtureName(const ::testing::TestParamInfo<CFixture>& info) {
  std::string n = info.param.Name;
  for (char& ch : n)
    if (ch == '.') ch = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Files, ImageMagickFixture, ::testing::ValuesIn(fixtures), fixtureName);

}  // namespace
