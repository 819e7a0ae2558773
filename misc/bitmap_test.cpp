#include "misc/bitmap.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "misc/dxtc.h"

using namespace QXMISC;

namespace {

typedef std::vector<uint8> Bytes;

CBitmap pictureOf(CBitmap::TPixelFormat format, uint32 w, uint32 h, const Bytes& pixels) {
  CBitmap b;
  b.resize(w, h, format);
  b.getPixels(0) = pixels;
  return b;
}

// Each level halves its sides rounding down, never below 1, as DDS files and
// OpenGL do; past the 1x1 level the size is 0 (a 1x1 bitmap's level 1 is
// still 1x1).
TEST(Bitmap, LevelSizesHalveRoundingDownAndEndAtZero) {
  struct Case {
    uint32 W, H;
    std::vector<std::pair<uint32, uint32>> Levels;  // levels 1, 2, ... then 0x0
  } cases[] = {
      {4, 4, {{2, 2}, {1, 1}}},
      {1, 1, {{1, 1}}},  // level 1 of a 1x1 bitmap is 1x1, level 2 is past the end
      {256, 64, {{128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}}},
      {5, 3, {{2, 1}, {1, 1}}},
      {100, 60, {{50, 30}, {25, 15}, {12, 7}, {6, 3}, {3, 1}, {1, 1}}},
      {52, 36, {{26, 18}, {13, 9}, {6, 4}, {3, 2}, {1, 1}}},
  };
  CBitmap b;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
    b.resize(c.W, c.H);
    uint32 k = 1;
    for (const auto& l : c.Levels) {
      EXPECT_EQ(b.getWidth(k), l.first) << k;
      EXPECT_EQ(b.getHeight(k), l.second) << k;
      EXPECT_EQ(b.getSize(k), l.first * l.second) << k;
      ++k;
    }
    EXPECT_EQ(b.getWidth(k), 0u) << k;
    EXPECT_EQ(b.getHeight(k), 0u) << k;
  }
  EXPECT_EQ(b.getPixels(0).size(), 52u * 36 * 4);

  // Block formats hold whole 4x4 blocks.
  b.resize(2, 2, CBitmap::DXTC1);
  EXPECT_EQ(b.getPixels(0).size(), 8u);
  b.resize(8, 4, CBitmap::DXTC5);
  EXPECT_EQ(b.getPixels(0).size(), 32u);
  EXPECT_THROW(b.resize(65535, 65535, CBitmap::RGBA), EAllocationFailure);

  b.reset(CBitmap::Alpha);
  EXPECT_EQ(b.getWidth(), 0u);
  EXPECT_EQ(b.getMipMapCount(), 1u);
  EXPECT_EQ(b.getPixelFormat(), CBitmap::Alpha);
}

// Every pair of uncompressed formats, from two source pixels each.
TEST(Bitmap, ConversionsBetweenUncompressedFormatsFollowTheTable) {
  struct Source {
    CBitmap::TPixelFormat Format;
    Bytes Pixels;
    Bytes ToRGBA, ToLuminance, ToAlpha, ToAlphaLuminance;
  } sources[] = {
      // (77 R + 150 G + 28 B) / 255: red 77, (10, 200, 30) 123.
      {CBitmap::RGBA, {255, 0, 0, 9, 10, 200, 30, 40}, {255, 0, 0, 9, 10, 200, 30, 40}, {77, 123}, {9, 40}, {77, 9, 123, 40}},
      {CBitmap::Luminance, {100, 255}, {100, 100, 100, 255, 255, 255, 255, 255}, {100, 255}, {100, 255}, {100, 255, 255, 255}},
      {CBitmap::Alpha, {100, 0}, {255, 255, 255, 100, 255, 255, 255, 0}, {100, 0}, {100, 0}, {0, 100, 0, 0}},
      {CBitmap::AlphaLuminance, {60, 70, 255, 0}, {60, 60, 60, 70, 255, 255, 255, 0}, {60, 255}, {70, 0}, {60, 70, 255, 0}},
  };
  const CBitmap::TPixelFormat targets[4] = {CBitmap::RGBA, CBitmap::Luminance, CBitmap::Alpha, CBitmap::AlphaLuminance};
  for (const Source& s : sources) {
    const Bytes* expected[4] = {&s.ToRGBA, &s.ToLuminance, &s.ToAlpha, &s.ToAlphaLuminance};
    for (int t = 0; t < 4; ++t) {
      SCOPED_TRACE(std::string(CBitmap::formatName(s.Format)) + " -> " + CBitmap::formatName(targets[t]));
      CBitmap b = pictureOf(s.Format, 2, 1, s.Pixels);
      EXPECT_TRUE(b.convertToFormat(targets[t]));
      EXPECT_EQ(b.getPixelFormat(), targets[t]);
      EXPECT_EQ(b.getPixels(0), *expected[t]);
    }
  }
  // White stays white.
  CBitmap white = pictureOf(CBitmap::RGBA, 1, 1, {255, 255, 255, 255});
  ASSERT_TRUE(white.convertToLuminance());
  EXPECT_EQ(white.getPixels(0), Bytes{255});
}

TEST(Bitmap, ConversionsWithoutARuleLeaveTheBitmapAlone) {
  struct Case {
    CBitmap::TPixelFormat From, To;
  } cases[] = {
      {CBitmap::DXTC1, CBitmap::Luminance}, {CBitmap::DXTC3, CBitmap::Alpha},
      {CBitmap::DXTC5, CBitmap::AlphaLuminance}, {CBitmap::DXTC3, CBitmap::DXTC5},
      {CBitmap::RGBA, CBitmap::DXTC5}, {CBitmap::RGBA, CBitmap::DXTC1},
      {CBitmap::DsDt, CBitmap::RGBA}, {CBitmap::RGBA, CBitmap::DsDt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(CBitmap::formatName(c.From)) + " -> " + CBitmap::formatName(c.To));
    CBitmap b;
    b.resize(4, 4, c.From);
    Bytes before = b.getPixels(0);
    EXPECT_FALSE(b.convertToFormat(c.To));
    EXPECT_EQ(b.getPixelFormat(), c.From);
    EXPECT_EQ(b.getPixels(0), before);
  }
  CBitmap empty;
  EXPECT_FALSE(empty.convertToLuminance());
  EXPECT_TRUE(empty.convertToRGBA());  // already RGBA
  empty.reset(CBitmap::DXTC1);
  EXPECT_FALSE(empty.convertToRGBA());
  // A level shorter than its size is not decoded.
  CBitmap shortLevel;
  shortLevel.resize(8, 8, CBitmap::DXTC1);
  shortLevel.getPixels(0).resize(8);
  EXPECT_FALSE(shortLevel.convertToRGBA());
}

// Hand-built blocks.  Colours: c0 = pure red 0xF800, c1 = pure blue 0x001F.
Bytes colourBlock(uint16 c0, uint16 c1, uint32 indices) {
  return {static_cast<uint8>(c0), static_cast<uint8>(c0 >> 8), static_cast<uint8>(c1), static_cast<uint8>(c1 >> 8),
          static_cast<uint8>(indices), static_cast<uint8>(indices >> 8), static_cast<uint8>(indices >> 16),
          static_cast<uint8>(indices >> 24)};
}
const uint32 Index0123 = 0xE4E4E4E4;  // each row: indices 0, 1, 2, 3
const uint32 AllIndex3 = 0xFFFFFFFF;

Bytes decodeOne(CBitmap::TPixelFormat format, const Bytes& block) {
  CBitmap b = pictureOf(format, 4, 4, block);
  EXPECT_TRUE(b.convertToRGBA());
  return b.getPixels(0);
}

// Whole levels of random blocks (every palette mode turns up) against the
// one-block rules, then cropped (each level is decoded in its own storage):
// wide, tall, and sides that are not multiples of four; the bitmap's storage
// from an earlier conversion is reused.
TEST(Bitmap, DXTCLevelsConvertAsTheBlockRules) {
  const CBitmap::TPixelFormat formats[] = {CBitmap::DXTC1, CBitmap::DXTC1Alpha, CBitmap::DXTC3, CBitmap::DXTC5};
  struct {
    uint32 W, H;
  } sizes[] = {{64, 32}, {256, 4}, {8, 64}, {6, 10}, {1, 3}};
  std::mt19937 random(5);
  CBitmap b;
  for (CBitmap::TPixelFormat f : formats)
    for (const auto& s : sizes) {
      SCOPED_TRACE(testing::Message() << CBitmap::formatName(f) << " " << s.W << "x" << s.H);
      const uint32 w4 = (s.W + 3) & ~3u, h4 = (s.H + 3) & ~3u, bb = CBitmap::blockBytes(f);
      Bytes blocks(CBitmap::levelByteSize(f, s.W, s.H));
      for (uint8& v : blocks) v = static_cast<uint8>(random());
      Bytes whole(w4 * h4 * 4), expected;
      for (uint32 n = 0; n < blocks.size() / bb; ++n)
        decodeDXTCBlock(f, &blocks[n * bb], &whole[((n / (w4 / 4)) * 4 * w4 + (n % (w4 / 4)) * 4) * 4], w4 * 4);
      for (uint32 y = 0; y < s.H; ++y) expected.insert(expected.end(), &whole[y * w4 * 4], &whole[y * w4 * 4] + s.W * 4);
      b.resize(s.W, s.H, f);
      b.getPixels(0) = blocks;
      ASSERT_TRUE(b.convertToRGBA());
      EXPECT_EQ(b.getPixels(0), expected);
    }
}

// The texel (x, y) of a decoded 4x4 block.
Bytes texel(const Bytes& rgba, int x, int y) { return Bytes(&rgba[(y * 4 + x) * 4], &rgba[(y * 4 + x) * 4] + 4); }

TEST(Bitmap, DXTC1BlocksDecodeInFourAndThreeColourModes) {
  // Four-colour: entries red, blue, (171 e0 + 85 e1) >> 8, (85 e0 + 171 e1) >> 8.
  Bytes four = decodeOne(CBitmap::DXTC1, colourBlock(0xF800, 0x001F, Index0123));
  EXPECT_EQ(texel(four, 0, 0), (Bytes{255, 0, 0, 255}));
  EXPECT_EQ(texel(four, 1, 0), (Bytes{0, 0, 255, 255}));
  EXPECT_EQ(texel(four, 2, 3), (Bytes{170, 0, 84, 255}));
  EXPECT_EQ(texel(four, 3, 2), (Bytes{84, 0, 170, 255}));
  // 5:6:5 expansion: (r << 3) | (r >> 2), (g << 2) | (g >> 4).
  Bytes grey = decodeOne(CBitmap::DXTC1, colourBlock(0x8410, 0x0000, 0));  // r 16, g 32, b 16
  EXPECT_EQ(texel(grey, 0, 0), (Bytes{132, 130, 132, 255}));

  // Three-colour (c0 <= c1): entry 2 the mean, entry 3 black; transparent
  // only with one-bit alpha.
  Bytes three = decodeOne(CBitmap::DXTC1, colourBlock(0x001F, 0xF800, Index0123));
  EXPECT_EQ(texel(three, 2, 0), (Bytes{127, 0, 127, 255}));
  EXPECT_EQ(texel(three, 3, 0), (Bytes{0, 0, 0, 255}));
  Bytes punch = decodeOne(CBitmap::DXTC1Alpha, colourBlock(0x001F, 0xF800, AllIndex3));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(texel(punch, i % 4, i / 4), (Bytes{0, 0, 0, 0}));
  Bytes punchFour = decodeOne(CBitmap::DXTC1Alpha, colourBlock(0xF800, 0x001F, AllIndex3));
  EXPECT_EQ(texel(punchFour, 1, 1), (Bytes{84, 0, 170, 255}));
}

TEST(Bitmap, DXTC3AndDXTC5AlphaDecodes) {
  // DXTC3: texel i has the 4-bit alpha i, times 17.
  Bytes dxt3 = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
  Bytes colour = colourBlock(0xF800, 0x001F, 0);
  dxt3.insert(dxt3.end(), colour.begin(), colour.end());
  Bytes d3 = decodeOne(CBitmap::DXTC3, dxt3);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(texel(d3, i % 4, i / 4), (Bytes{255, 0, 0, static_cast<uint8>(17 * i)}));

  // DXTC5: texel i takes alpha index i % 8.
  auto dxt5Block = [&](uint8 a0, uint8 a1) {
    uint64 bits = 0;
    for (int i = 0; i < 16; ++i) bits |= static_cast<uint64>(i % 8) << (3 * i);
    Bytes b = {a0, a1};
    for (int k = 0; k < 6; ++k) b.push_back(static_cast<uint8>(bits >> (8 * k)));
    b.insert(b.end(), colour.begin(), colour.end());
    return b;
  };
  struct Case {
    uint8 A0, A1;
    uint8 Palette[8];
  } cases[] = {
      // ((256 - t) a1 + t a0) >> 8 with t = 219, 183, 146, 110, 73, 37.
      {200, 100, {200, 100, 185, 171, 157, 142, 128, 114}},
      // t = 204, 154, 102, 51, then 0 and 255.
      {100, 200, {100, 200, 120, 139, 160, 180, 0, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.A0));
    Bytes d5 = decodeOne(CBitmap::DXTC5, dxt5Block(c.A0, c.A1));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(texel(d5, i % 4, i / 4)[3], c.Palette[i % 8]) << i;
    EXPECT_EQ(texel(d5, 2, 2)[0], 255);
  }
}

TEST(Bitmap, DecompressionPlacesBlocksAndCropsSmallLevels) {
  // 8x4 DXTC1 with its chain 4x2 and 2x1 (one block each, cropped).
  CBitmap b;
  b._Width = 8;
  b._Height = 4;
  b.PixelFormat = CBitmap::DXTC1;
  b._MipMapCount = 4;
  Bytes red = colourBlock(0xF800, 0xF800, 0), blue = colourBlock(0x001F, 0x001F, 0);
  b._Levels[0] = red;
  b._Levels[0].insert(b._Levels[0].end(), blue.begin(), blue.end());
  b._Levels[1] = blue;
  b._Levels[2] = red;
  b._Levels[3] = blue;
  ASSERT_TRUE(b.convertToRGBA());
  EXPECT_EQ(b.getPixels(0).size(), 8u * 4 * 4);
  EXPECT_EQ(b.getPixels(0)[(2 * 8 + 3) * 4 + 0], 255);  // (3, 2): first block, red
  EXPECT_EQ(b.getPixels(0)[(2 * 8 + 4) * 4 + 2], 255);  // (4, 2): second block, blue
  EXPECT_EQ(b.getPixels(0)[(2 * 8 + 4) * 4 + 0], 0);
  EXPECT_EQ(b.getPixels(1).size(), 4u * 2 * 4);
  EXPECT_EQ(b.getPixels(2).size(), 2u * 1 * 4);
  EXPECT_EQ(b.getPixels(3).size(), 1u * 1 * 4);
  EXPECT_EQ(b.getPixels(2)[0], 255);

  // A 6x6 level (sides neither multiples of 4 nor below 4): 2x2 blocks, cropped.
  CBitmap odd;
  odd.resize(6, 6, CBitmap::DXTC1);
  ASSERT_EQ(odd.getPixels(0).size(), 32u);
  for (int n = 0; n < 4; ++n) std::copy(red.begin(), red.end(), odd.getPixels(0).begin() + 8 * n);
  ASSERT_TRUE(odd.convertToRGBA());
  EXPECT_EQ(odd.getPixels(0).size(), 6u * 6 * 4);
  EXPECT_EQ(odd.getPixels(0)[(5 * 6 + 5) * 4], 255);
}

TEST(Bitmap, DXTC1BecomesOpaqueDXTC5) {
  CBitmap b;
  b.resize(8, 4, CBitmap::DXTC1);
  Bytes block = colourBlock(0xF800, 0x001F, Index0123);
  b.getPixels(0) = block;
  b.getPixels(0).insert(b.getPixels(0).end(), block.begin(), block.end());
  Bytes before = decodeOne(CBitmap::DXTC1, block);
  ASSERT_TRUE(b.convertToFormat(CBitmap::DXTC5));
  EXPECT_EQ(b.getPixelFormat(), CBitmap::DXTC5);
  ASSERT_EQ(b.getPixels(0).size(), 32u);
  EXPECT_EQ(Bytes(b.getPixels(0).begin(), b.getPixels(0).begin() + 8), Bytes(8, 255));
  EXPECT_EQ(Bytes(b.getPixels(0).begin() + 8, b.getPixels(0).begin() + 16), block);
  ASSERT_TRUE(b.convertToRGBA());
  EXPECT_EQ(Bytes(b.getPixels(0).begin(), b.getPixels(0).begin() + 16), Bytes(before.begin(), before.begin() + 16));
}

TEST(Bitmap, MipMapChainsGoDownToOneByOne) {
  CBitmap b;
  b.resize(256, 64);
  b.buildMipMaps();
  ASSERT_EQ(b.getMipMapCount(), 9u);
  const uint32 sizes[9][2] = {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
  for (uint32 k = 0; k < 9; ++k) {
    EXPECT_EQ(b.getWidth(k), sizes[k][0]);
    EXPECT_EQ(b.getHeight(k), sizes[k][1]);
    EXPECT_EQ(b.getPixels(k).size(), sizes[k][0] * sizes[k][1] * 4);
  }

  // Values: (p1 + p2 + p3 + p4 + 2) >> 2, a side of 1 taking its pixel twice.
  CBitmap row = pictureOf(CBitmap::RGBA, 4, 1, {0, 1, 2, 3, 10, 2, 2, 3, 100, 0, 0, 0, 201, 0, 0, 0});
  row.buildMipMaps();
  ASSERT_EQ(row.getMipMapCount(), 3u);
  EXPECT_EQ(row.getPixels(1), (Bytes{5, 2, 2, 3, 151, 0, 0, 0}));  // (0+0+10+10+2)>>2, (100+100+201+201+2)>>2
  EXPECT_EQ(row.getPixels(2), (Bytes{78, 1, 1, 2}));

  CBitmap square = pictureOf(CBitmap::RGBA, 2, 2, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0});
  square.buildMipMaps();
  EXPECT_EQ(square.getPixels(1), (Bytes{3, 0, 0, 0}));  // (11 + 2) >> 2

  // Nothing to do: a side that is no power of two, 1x1, mipmaps already there,
  // another format.
  CBitmap six;
  six.resize(6, 4);
  six.buildMipMaps();
  EXPECT_EQ(six.getMipMapCount(), 1u);
  CBitmap one;
  one.resize(1, 1);
  one.buildMipMaps();
  EXPECT_EQ(one.getMipMapCount(), 1u);
  b.buildMipMaps();
  EXPECT_EQ(b.getMipMapCount(), 9u);
  CBitmap grey;
  grey.resize(4, 4, CBitmap::Luminance);
  grey.buildMipMaps();
  EXPECT_EQ(grey.getMipMapCount(), 1u);

  // A chain longer than 16 levels stops at 16.
  CBitmap longRow;
  longRow.resize(65536, 1);
  longRow.buildMipMaps();
  EXPECT_EQ(longRow.getMipMapCount(), 16u);
  EXPECT_EQ(longRow.getPixels(15).size(), 2u * 4);

  b.releaseMipMaps();
  EXPECT_EQ(b.getMipMapCount(), 1u);
  EXPECT_TRUE(b.getPixels(1).empty());
  EXPECT_EQ(b.getPixels(0).size(), 256u * 64 * 4);
}

TEST(Bitmap, ResampleBoxFiltersDownAndInterpolatesUp) {
  // 4 -> 2: means of pairs, truncated (15.5 -> 15, 35.5 -> 35).
  CBitmap down = pictureOf(CBitmap::RGBA, 4, 1, {10, 0, 0, 255, 21, 0, 0, 255, 30, 0, 0, 255, 41, 0, 0, 255});
  down.resample(2, 1);
  EXPECT_EQ(down.getWidth(), 2u);
  EXPECT_EQ(down.getPixels(0), (Bytes{15, 0, 0, 255, 35, 0, 0, 255}));

  // 2 -> 4: p0, p0, the mean (127.5 -> 127), p1.  The height stays: no mixing.
  CBitmap up = pictureOf(CBitmap::RGBA, 2, 2, {0, 255, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255});
  up.resample(4, 2);
  ASSERT_EQ(up.getPixels(0).size(), 4u * 2 * 4);
  const uint8* r0 = up.getPixels(0).data();
  EXPECT_EQ(Bytes(r0, r0 + 16), (Bytes{0, 255, 0, 255, 0, 255, 0, 255, 127, 127, 0, 255, 255, 0, 0, 255}));
  EXPECT_EQ(Bytes(r0 + 16, r0 + 20), (Bytes{0, 0, 255, 255}));

  // Mipmaps are rebuilt when there were some; a zero size empties.
  CBitmap withMips;
  withMips.resize(8, 8);
  withMips.buildMipMaps();
  withMips.resample(4, 4);
  EXPECT_EQ(withMips.getMipMapCount(), 3u);
  withMips.resample(0, 5);
  EXPECT_EQ(withMips.getWidth(), 0u);
  EXPECT_EQ(withMips.getHeight(), 0u);
  EXPECT_EQ(withMips.getMipMapCount(), 1u);

  // Other formats: an assertion, and the picture is left alone.
  CBitmap grey;
  grey.resize(4, 4, CBitmap::Luminance);
  grey.resample(2, 2);
  EXPECT_EQ(grey.getWidth(), 4u);
  EXPECT_EQ(grey.getPixels(0).size(), 16u);
}

// Past 2^24 pixels a float position no longer moves by one pixel: the
// reduction must still end, with the right means.
TEST(Bitmap, ResampleReducesALineLongerThanTwoToThe24) {
  const uint32 width = (1u << 24) + 8;
  std::vector<uint32> src(width);
  for (uint32 x = 0; x < width; ++x) src[x] = x < width / 2 ? 0xFF0000C8u : 0xFF000064u;  // red 200, then 100
  uint32 dst[2] = {0, 0};
  CBitmap::resamplePicture32(src.data(), dst, width, 1, 2, 1);
  EXPECT_NEAR(double(dst[0] & 0xFF), 200., 1.);
  EXPECT_NEAR(double(dst[1] & 0xFF), 100., 1.);
  EXPECT_NEAR(double(dst[1] >> 24), 255., 1.);
}

TEST(Bitmap, FlipsMirrorLevelZero) {
  const Bytes pixels = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0};  // 3x2
  CBitmap h = pictureOf(CBitmap::RGBA, 3, 2, pixels);
  h.flipH();
  EXPECT_EQ(h.getPixels(0), (Bytes{3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 6, 0, 0, 0, 5, 0, 0, 0, 4, 0, 0, 0}));
  CBitmap v = pictureOf(CBitmap::RGBA, 3, 2, pixels);
  v.flipV();
  EXPECT_EQ(v.getPixels(0), (Bytes{4, 0, 0, 0, 5, 0, 0, 0, 6, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}));
  CBitmap grey = pictureOf(CBitmap::Luminance, 2, 1, {1, 2});
  grey.flipH();
  EXPECT_EQ(grey.getPixels(0), (Bytes{1, 2}));
}

TEST(Bitmap, PlaceholderIsAnUpwardArrowInFourCells) {
  CBitmap b;
  b.makePlaceholder();
  ASSERT_EQ(b.getWidth(), 32u);
  ASSERT_EQ(b.getPixels(0).size(), 32u * 32 * 4);
  auto pixel = [&](int x, int y) { return Bytes(&b.getPixels(0)[(y * 32 + x) * 4], &b.getPixels(0)[(y * 32 + x) * 4] + 4); };
  auto whiteInRow = [&](int y) {
    int n = 0;
    for (int x = 0; x < 16; ++x) n += pixel(x, y)[0] == 255;
    return n;
  };
  EXPECT_EQ(pixel(7, 1), (Bytes{255, 255, 255, 255}));
  EXPECT_EQ(pixel(7, 0), (Bytes{0, 0, 0, 255}));
  EXPECT_EQ(pixel(7 + 16, 1 + 16), (Bytes{255, 255, 255, 255}));
  const int widths[16] = {0, 1, 3, 3, 5, 5, 7, 7, 9, 3, 3, 3, 3, 3, 3, 0};
  for (int y = 0; y < 16; ++y) EXPECT_EQ(whiteInRow(y), widths[y]) << y;
}

}  // namespace
