// The DDS and TGA readers against files written by ImageMagick (compared with
// ImageMagick's own decoding, misc/testdata/make_fixtures.sh), hand-made
// headers, and broken files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "misc/bitmap.h"
#include "misc/mem_stream.h"
#include "misc/testing/test_data.h"

using namespace QXMISC;

namespace {

// Feeds byte vectors to CBitmap::load through an in-memory stream and checks the returned depth,
// the format, the level sizes, the pixels and the kind of failure. Files come from two sources:
// stored fixtures with reference pixels, and images put together by CDds and CTga, whose defaults
// a test edits before bytes() turns them into a file. The fixture table drives both the pixel
// comparison and the random damage run, so a new entry joins both. Block formats are converted to
// RGBA before their pixels are compared, because until then a level holds compressed blocks.
typedef std::vector<uint8> Bytes;

Bytes readFile(const std::string& name) { return QXMISCTEST::readTestData(name); }

// Each call gets its own stream, so reading starts at the first byte. The answer is the depth load
// reports, 0 for a refused file; exceptions pass through to the caller, which the broken-file
// cases rely on.
uint8 loadBytes(CBitmap& b, const Bytes& data) {
  CMemStream f(true);
  f.fill(data.data(), static_cast<uint32>(data.size()));
  return b.load(f);
}

// One stored file and what loading it must give. Depth is the value load returns: 24 for DXTC1 and
// 32 for DXTC5, where the file stores no such pixels. Levels counts level 0 too.
struct CFixture {
  // Also names the reference: the same name with ".rgba" appended.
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
  // Rounds the reference to its nearest 5-bit value, then widens that by bit replication. A
  // reference of 25 gives (775 + 127) / 255 = 3, so ours must be 24; a reference of 255 gives 31
  // and then 255, which also suits the opaque alpha.
  if (c.Depth == 16) {
    uint32 five = (theirs * 31u + 127u) / 255u;
    return ours == ((five << 3) | (five >> 2));
  }
  // The sums are done in int, so a value of 255 plus 1 is 256 and does not wrap to 0. The format
  // tested is that of the file, which stays a block format after the bitmap itself has been
  // converted.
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
  // Grey pictures keep one byte per pixel while the reference always has four, so their single
  // byte is compared with the reference's first channel.
  const bool grey = c.Format == CBitmap::Alpha || c.Format == CBitmap::Luminance;
  // DXTC1 carries no alpha: only its colour is compared.
  const int channels = c.Format == CBitmap::DXTC1 ? 3 : 4;
  // Must come before the size checks below: they expect four bytes per texel, not blocks.
  if (CBitmap::isBlockFormat(c.Format)) {
    ASSERT_TRUE(b.convertToRGBA());
  }
  // Four bytes per texel holds for every entry with lower levels; the grey entries have one level
  // only and never enter this loop.
  for (uint32 k = 1; k < c.Levels; ++k) EXPECT_EQ(b.getPixels(k).size(), b.getSize(k) * 4) << k;
  const Bytes& pixels = b.getPixels(0);
  ASSERT_EQ(reference.size(), c.Width * c.Height * 4u);
  ASSERT_EQ(pixels.size(), c.Width * c.Height * (grey ? 1u : 4u));
  int mismatches = 0;
  for (uint32 i = 0; i < c.Width * c.Height; ++i) {
    for (int ch = 0; ch < (grey ? 1 : channels); ++ch) {
      uint8 ours = grey ? pixels[i] : pixels[i * 4 + ch];
      // The counter moves only on a mismatch, so the first eight are printed one by one and the
      // rest are merely counted for the check after the loop.
      if (!matches(c, ours, reference[i * 4 + ch]) && mismatches++ < 8)
        ADD_FAILURE() << "pixel (" << i % c.Width << ", " << i / c.Width << ") channel " << ch << ": "
                      << int(ours) << " instead of " << int(reference[i * 4 + ch]);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Columns follow CFixture: name, format, depth, width, height, levels. A 16 x 8 picture with a
// full chain has 5 levels: 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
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

// Google Test accepts only letters, digits and underscores in parameter names, and they must be
// unique. Only dots are replaced here, so a fixture name with a hyphen, say, would need its own
// replacement.
std::string fixtureName(const ::testing::TestParamInfo<CFixture>& info) {
  std::string n = info.param.Name;
  for (char& ch : n)
    if (ch == '.') ch = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Files, ImageMagickFixture, ::testing::ValuesIn(fixtures), fixtureName);

// Writes the low byte first and grows the vector with zeros when needed, so header fields that are
// skipped read as 0: writing at 28 after 16 extends 20 bytes to 32 and leaves 20 to 27 zero.
void put32(Bytes& b, size_t at, uint32 v) {
  if (b.size() < at + 4) b.resize(at + 4, 0);
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8>(v >> (8 * k));
}

// The defaults make a valid one-level file: 16 x 16 texels are 16 blocks of 8 bytes, the 128 of
// DataBytes. A test that changes the sides, the code or the level count must set DataBytes to
// match, unless a short file is what it wants.
struct CDds {
  uint32 Width = 16, Height = 16, MipMaps = 1, HeaderSize = 124, Flags = 0x81007, RgbBitCount = 0;
  const char* Code = "DXT1";
  uint32 DataBytes = 128;

  Bytes bytes() const {
    Bytes b;
    put32(b, 0, 0x20534444);
    put32(b, 4, HeaderSize);
    put32(b, 8, Flags);
    put32(b, 12, Height);
    put32(b, 16, Width);
    put32(b, 28, MipMaps);
    // The first letter goes into the lowest byte, so the letters lie in the file in reading order:
    // "DXT1" becomes 0x31545844. Code must have at least four characters.
    put32(b, 84, Code[0] | (Code[1] << 8) | (Code[2] << 16) | (static_cast<uint32>(Code[3]) << 24));
    put32(b, 88, RgbBitCount);
    // The larger of HeaderSize and 88 keeps all fields written above even when the header claims 0
    // bytes. The sum is 32-bit: for a HeaderSize of 0xFFFFFFFC, 4 + HeaderSize wraps to 0 and the
    // file is 128 bytes, not 4 GB. Bytes from 92 on, the header's tail included, are 0x55.
    b.resize(4 + std::max<uint32>(HeaderSize, 88) + DataBytes, 0x55);
    return b;
  }
};

// The defaults describe an uncompressed 2 x 2 picture of 24 bits, stored bottom-up, which needs 12
// bytes of Data; Data starts empty. It holds everything after the header, in file order:
// identification, colour map, pixels.
struct CTga {
  uint8 IdLength = 0, ColorMapType = 0, ImageType = 2, ColorMapEntrySize = 0, Depth = 24, Descriptor = 0;
  uint16 ColorMapLength = 0, Width = 2, Height = 2;
  Bytes Data;

  Bytes bytes() const {
    // Two-byte fields are split low byte first. The first colour-map index and both origins stay
    // 0.
    const uint8 header[18] = {IdLength, ColorMapType, ImageType, 0, 0, static_cast<uint8>(ColorMapLength), static_cast<uint8>(ColorMapLength >> 8),
               ColorMapEntrySize, 0, 0, 0, 0, static_cast<uint8>(Width), static_cast<uint8>(Width >> 8),
               static_cast<uint8>(Height), static_cast<uint8>(Height >> 8), Depth, Descriptor};
    Bytes b(header, header + 18);
    b.resize(18 + Data.size());
    std::copy(Data.begin(), Data.end(), b.begin() + 18);
    return b;
  }
};

// Lets a table row state only what differs from the defaults, in one expression. The parameter is
// a plain function pointer, so the lambda passed may not capture anything.
CDds dds(void (*edit)(CDds&)) {
  CDds d;
  edit(d);
  return d;
}
CTga tga(void (*edit)(CTga&)) {
  CTga t;
  edit(t);
  return t;
}

// Each broken file gives an exception of the stream or bitmap kinds, or 0;
// never a crash, an over-read, or an allocation the file cannot back.
TEST(BitmapReaders, BrokenFilesFailCleanly) {
  // Zero is a quiet refusal: load returns 0 and throws nothing. The other three name the exception
  // family expected.
  enum TOutcome { Zero, StreamError, BadHeader, BadData };
  struct Case {
    const char* Name;
    Bytes File;
    TOutcome Outcome;
  } cases[] = {
      {"stream ends inside the magic", {'D', 'D'}, StreamError},
      {"DDS pixel data cut short", dds([](CDds& d) { d.DataBytes = 10; }).bytes(), StreamError},
      {"DDS mipmaps cut short", dds([](CDds& d) { d.MipMaps = 5; }).bytes(), StreamError},
      {"DDS header cut short", Bytes{'D', 'D', 'S', ' ', 124, 0, 0, 0, 7, 0x10, 8, 0}, StreamError},
      // 116 bytes claiming 65535 x 65535: sides no multiple of 4.
      {"116-byte DDS of 65535 x 65535", dds([](CDds& d) { d.Width = d.Height = 65535; d.DataBytes = 0; }).bytes(), Zero},
      {"116-byte DXT1 of 65532 x 65532", dds([](CDds& d) { d.Width = d.Height = 65532; d.DataBytes = 0; }).bytes(), StreamError},
      {"116-byte DXT5 of 65532 x 65532", dds([](CDds& d) { d.Width = d.Height = 65532; d.Code = "DXT5"; d.DataBytes = 0; }).bytes(), StreamError},
      {"DDS of 16 mipmaps", dds([](CDds& d) { d.Width = 32768; d.Height = 4; d.MipMaps = 16; d.DataBytes = 0; }).bytes(), StreamError},
      {"DDS of 17 mipmaps", dds([](CDds& d) { d.MipMaps = 17; }).bytes(), BadHeader},
      {"DDS of 17 mipmaps in the low byte", dds([](CDds& d) { d.MipMaps = 0x12300011; }).bytes(), BadHeader},
      {"DDS header of 84 bytes", dds([](CDds& d) { d.HeaderSize = 84; }).bytes(), BadHeader},
      {"DDS header of 4 GB", dds([](CDds& d) { d.HeaderSize = 0xFFFFFFFC; }).bytes(), BadHeader},
      {"DDS header of 0 bytes", dds([](CDds& d) { d.HeaderSize = 0; }).bytes(), BadHeader},
      {"DDS without the linear-size flag", dds([](CDds& d) { d.Flags = 0x1007; }).bytes(), BadHeader},
      {"DDS of another code", dds([](CDds& d) { d.Code = "DXT2"; }).bytes(), BadHeader},
      {"DDS of zero width", dds([](CDds& d) { d.Width = 0; }).bytes(), BadHeader},
      {"DDS of 65540 x 4", dds([](CDds& d) { d.Width = 65540; d.Height = 4; }).bytes(), BadHeader},
      {"DDS of 4 x 16777220", dds([](CDds& d) { d.Width = 4; d.Height = 16777220; }).bytes(), BadHeader},
      {"DDS of 6 x 6", dds([](CDds& d) { d.Width = d.Height = 6; }).bytes(), Zero},
      // 19 bytes claiming a 65535 x 65535 picture (16 GB of pixels).
      {"19-byte TGA", tga([](CTga& t) { t.Width = t.Height = 65535; t.Depth = 32; t.Data = {1}; }).bytes(), StreamError},
      {"19-byte RLE TGA", tga([](CTga& t) { t.ImageType = 10; t.Width = t.Height = 65535; t.Data = {0xFF}; }).bytes(), StreamError},
      {"TGA pixels cut short", tga([](CTga& t) { t.Data = Bytes(11, 7); }).bytes(), StreamError},
      {"TGA of header only", tga([](CTga&) {}).bytes(), StreamError},
      {"TGA identification past the end", tga([](CTga& t) { t.IdLength = 200; t.Data = Bytes(12, 7); }).bytes(), StreamError},
      {"RLE run past the picture", tga([](CTga& t) { t.ImageType = 10; t.Data = {0x84, 1, 2, 3}; }).bytes(), BadData},
      {"RLE raw packet past the picture", tga([](CTga& t) { t.ImageType = 10; t.Data = {0x04, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}; }).bytes(), BadData},
      {"RLE raw packet past the data", tga([](CTga& t) { t.ImageType = 10; t.Data = {0x03, 1, 2, 3}; }).bytes(), StreamError},
      {"RLE grey run past the picture", tga([](CTga& t) { t.ImageType = 11; t.Depth = 8; t.Data = {0x81, 9, 0x82, 9}; }).bytes(), BadData},
      {"RLE data ends between packets", tga([](CTga& t) { t.ImageType = 11; t.Depth = 8; t.Width = 200; t.Height = 1; t.Data = {0x81, 9, 0x81}; }).bytes(), StreamError},
      {"TGA of zero width", tga([](CTga& t) { t.Width = 0; t.Data = Bytes(12, 7); }).bytes(), Zero},
      {"colour-mapped TGA (type 1)", tga([](CTga& t) { t.ImageType = 1; t.Depth = 8; t.Data = Bytes(4, 7); }).bytes(), Zero},
      {"true colour of 8 bits", tga([](CTga& t) { t.Depth = 8; t.Data = Bytes(4, 7); }).bytes(), Zero},
      {"grey scale of 16 bits", tga([](CTga& t) { t.ImageType = 3; t.Depth = 16; t.Data = Bytes(8, 7); }).bytes(), Zero},
      {"RLE true colour of 8 bits", tga([](CTga& t) { t.ImageType = 10; t.Depth = 8; t.Data = Bytes(8, 7); }).bytes(), Zero},
      {"TGA depth of 15", tga([](CTga& t) { t.Depth = 15; t.Data = Bytes(8, 7); }).bytes(), Zero},
      {"unknown image type", tga([](CTga& t) { t.ImageType = 9; t.Data = Bytes(12, 7); }).bytes(), Zero},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    CBitmap b;
    switch (c.Outcome) {
      case Zero: EXPECT_EQ(loadBytes(b, c.File), 0); break;
      // EXPECT_THROW takes a single type, and two are right here: a huge claimed size may fail in
      // the allocation or by running out of data. Any other exception leaves the switch and fails
      // the test.
      case StreamError:
        try {
          loadBytes(b, c.File);
          ADD_FAILURE() << "no exception";
        } catch (const EStream&) {
        } catch (const EAllocationFailure&) {
        }
        break;
      // Several rows sit just past a limit. 16 levels pass the header check and fail later for
      // want of data, while 17 are refused. Sides of 65540 and 16777220 are multiples of 4 that
      // would both read as 4 if cut to 16 bits, so they must be refused at full width.
      case BadHeader: EXPECT_THROW(loadBytes(b, c.File), EDDSBadHeader); break;
      // A packet's low seven bits plus 1 give its pixel count. 0x84 is a run of 5 in a picture of
      // 4 pixels, 0x04 is 5 raw pixels, and 0x81 then 0x82 is 2 + 3 = 5.
      case BadData: EXPECT_THROW(loadBytes(b, c.File), EBitmapBadData); break;
    }
  }
}

TEST(BitmapReaders, DdsHeadersSelectFormatAndLevels) {
  CDds d;
  d.Width = d.Height = 256;
  d.MipMaps = 9;
  // The sum of the nine levels: 64 x 64 blocks of 8 bytes, a quarter of that for each next level,
  // and a whole block of 8 bytes for each of 4 x 4, 2 x 2 and 1 x 1.
  d.DataBytes = 32768 + 8192 + 2048 + 512 + 128 + 32 + 8 + 8 + 8;
  CBitmap b;
  ASSERT_EQ(loadBytes(b, d.bytes()), 24);
  EXPECT_EQ(b.getPixelFormat(), CBitmap::DXTC1);
  ASSERT_EQ(b.getMipMapCount(), 9u);
  const uint32 sizes[9] = {32768, 8192, 2048, 512, 128, 32, 8, 8, 8};
  for (uint32 k = 0; k < 9; ++k) EXPECT_EQ(b.getPixels(k).size(), sizes[k]) << k;

  // For "DXT1" the bit-count field decides: 0, as in the header above, gives DXTC1 at depth 24,
  // and 1 gives DXTC1Alpha at depth 32.
  struct Case {
    const char* Code;
    uint32 RgbBitCount;
    CBitmap::TPixelFormat Format;
    uint8 Depth;
  } cases[] = {{"DXT1", 1, CBitmap::DXTC1Alpha, 32}, {"DXT3", 0, CBitmap::DXTC3, 32}, {"DXT5", 0, CBitmap::DXTC5, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Code);
    CDds x;
    x.Code = c.Code;
    x.RgbBitCount = c.RgbBitCount;
    x.MipMaps = 0;  // counts as 1
    // 16 blocks, of 8 bytes for DXTC1Alpha and 16 for the other two.
    x.DataBytes = c.Format == CBitmap::DXTC1Alpha ? 128 : 256;
    CBitmap y;
    EXPECT_EQ(loadBytes(y, x.bytes()), c.Depth);
    EXPECT_EQ(y.getPixelFormat(), c.Format);
    EXPECT_EQ(y.getMipMapCount(), 1u);
    EXPECT_EQ(y.getPixels(0).size(), x.DataBytes);
  }
}

// Only the low byte of the mipmap-count word counts; the upper bytes are
// whatever the writing tool left there.
TEST(BitmapReaders, DdsMipMapCountIsTheWordsLowByte) {
  // A low byte of 0 counts as one level, as in 0x00000100.
  struct Case {
    uint32 Word, Levels;
  } cases[] = {{0x00000105, 5}, {0xFFFFFF03, 3}, {0x00000100, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Word);
    CDds d;
    d.MipMaps = c.Word;
    // Enough for all five levels of 16 x 16; the cases with fewer levels leave the rest of the
    // data unread.
    d.DataBytes = 128 + 32 + 8 + 8 + 8;
    CBitmap b;
    ASSERT_EQ(loadBytes(b, d.bytes()), 24);
    EXPECT_EQ(b.getMipMapCount(), c.Levels);
  }
}

// Files of a texture compressor (nvcompress, misc/testdata/make_fixtures.sh)
// whose lower levels are no multiple of 4: each level halves its sides
// rounding down, max(1, w / 2), as the file holds them (100 x 60: 50 x 30,
// 25 x 15, 12 x 7, 6 x 3, 3 x 1, 1 x 1), each in whole 4 x 4 blocks.  Every
// level decodes as ImageMagick decodes it.
TEST(BitmapReaders, DdsOfATextureCompressorWithOddLowerLevels) {
  struct Case {
    const char* Name;
    CBitmap::TPixelFormat Format;
    uint8 Depth;
    uint32 Width, Height, Levels;
  } cases[] = {{"nv_bc1_100x60.dds", CBitmap::DXTC1, 24, 100, 60, 7},
               {"nv_bc2_52x36.dds", CBitmap::DXTC3, 32, 52, 36, 6},
               {"nv_bc3_132x68.dds", CBitmap::DXTC5, 32, 132, 68, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Bytes file = readFile(c.Name);
    Bytes reference = readFile(std::string(c.Name) + ".levels.rgba");
    CBitmap b;
    ASSERT_EQ(loadBytes(b, file), c.Depth);
    EXPECT_EQ(b.getPixelFormat(), c.Format);
    ASSERT_EQ(b.getMipMapCount(), c.Levels);
    EXPECT_EQ(b.getWidth(c.Levels - 1), 1u);
    EXPECT_EQ(b.getHeight(c.Levels - 1), 1u);
    EXPECT_EQ(b.getWidth(c.Levels), 0u);
    // Sizes are checked while the levels are still blocks, rounding each side up: 50 x 30 takes 13
    // x 8 blocks, 832 bytes in DXTC1.
    for (uint32 k = 0, w = c.Width, h = c.Height; k < c.Levels; ++k, w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
      EXPECT_EQ(b.getWidth(k), w) << k;
      EXPECT_EQ(b.getHeight(k), h) << k;
      EXPECT_EQ(b.getPixels(k).size(), (w + 3) / 4 * ((h + 3) / 4) * CBitmap::blockBytes(c.Format)) << k;
    }
    ASSERT_TRUE(b.convertToRGBA());
    // DXTC1 carries no alpha: only its colour is compared.
    const size_t channels = c.Format == CBitmap::DXTC1 ? 3 : 4;
    // The reference holds all levels back to back; this is where the current one starts.
    size_t at = 0;
    int mismatches = 0;
    for (uint32 k = 0; k < c.Levels; ++k) {
      const Bytes& pixels = b.getPixels(k);
      // After conversion a level holds its own texels only, not the padding of its blocks: 25 x 15
      // gives 1500 bytes although its blocks cover 28 x 16.
      ASSERT_EQ(pixels.size(), b.getSize(k) * 4u) << k;
      ASSERT_LE(at + pixels.size(), reference.size());
      for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % 4 >= channels) continue;
        int d = int(pixels[i]) - int(reference[at + i]);
        if ((d > 1 || d < -1) && mismatches++ < 8)
          ADD_FAILURE() << "level " << k << " byte " << i << ": " << int(pixels[i]) << " instead of "
                        << int(reference[at + i]);
      }
      at += pixels.size();
    }
    // Nothing may be left over, or the reference has more levels or larger ones than the bitmap.
    EXPECT_EQ(at, reference.size());
    EXPECT_EQ(mismatches, 0);
  }
}

TEST(BitmapReaders, TgaPixelRules) {
  // 16 bits: 5:5:5, bit 15 ignored.
  CTga t16;
  t16.Depth = 16;
  t16.Width = 2;
  t16.Height = 1;
  t16.Descriptor = 0x20;
  // Low byte first: 0x7FFF has all three channels at 31, which widen to 255, and 0x8000 has only
  // bit 15 set, which must give opaque black.
  t16.Data = {0xFF, 0x7F, 0x00, 0x80};
  CBitmap b;
  ASSERT_EQ(loadBytes(b, t16.bytes()), 16);
  EXPECT_EQ(b.getPixels(0), (Bytes{255, 255, 255, 255, 0, 0, 0, 255}));

  // A colour map before the pixels is skipped (and logged).
  CTga mapped;
  mapped.ColorMapType = 1;
  mapped.ColorMapLength = 2;
  mapped.ColorMapEntrySize = 24;
  mapped.IdLength = 3;
  mapped.Width = mapped.Height = 1;
  // Three bytes of identification, two map entries of three bytes, then the one pixel as blue,
  // green, red. A skip of the wrong length would show up as different colours.
  mapped.Data = {'i', 'd', '!', 1, 1, 1, 2, 2, 2, 30, 20, 10};
  ASSERT_EQ(loadBytes(b, mapped.bytes()), 24);
  EXPECT_EQ(b.getPixels(0), (Bytes{10, 20, 30, 255}));

  // Grey scale: Alpha by default, Luminance on request.
  CTga grey;
  grey.ImageType = 3;
  grey.Depth = 8;
  grey.Width = 2;
  grey.Height = 1;
  grey.Data = {5, 6};
  CBitmap g;
  ASSERT_EQ(loadBytes(g, grey.bytes()), 8);
  EXPECT_EQ(g.getPixelFormat(), CBitmap::Alpha);
  // Must be set before loading; the same bitmap is then loaded again, so the second load also has
  // to replace the first one's format.
  g._LoadGrayscaleAsAlpha = false;
  ASSERT_EQ(loadBytes(g, grey.bytes()), 8);
  EXPECT_EQ(g.getPixelFormat(), CBitmap::Luminance);
  EXPECT_EQ(g.getPixels(0), (Bytes{5, 6}));

  // Runs may cross rows; a bottom-up RLE file is turned the right way up.
  CTga rle;
  rle.ImageType = 10;
  rle.Width = 3;
  rle.Height = 2;
  rle.Data = {0x83, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9};  // 4 x (3,2,1), then (6,5,4), (9,8,7)
  ASSERT_EQ(loadBytes(b, rle.bytes()), 24);
  // The run of 4 fills the file's first row, the bottom one, and its last pixel begins the second
  // row, which ends with the two raw pixels. Turned over, that mixed row comes first.
  EXPECT_EQ(b.getPixels(0), (Bytes{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255}));

  // An output stream reads nothing.
  CMemStream out;
  // Calls readTga directly, since load asserts that the stream is reading.
  EXPECT_EQ(b.readTga(out), 0);
}

// Random damage to every fixture: whatever comes out, it is a clean answer,
// and what loads converts and builds mipmaps without trouble.
TEST(BitmapReaders, DamagedFixturesNeverCrash) {
  // The fixed seed makes each run damage the files in the same way, so a failure can be repeated.
  // All rounds share the generator: changing the table or the round count changes the damage that
  // follows.
  std::mt19937 random(12345);
  for (const CFixture& c : fixtures) {
    const Bytes original = readFile(c.Name);
    ASSERT_FALSE(original.empty());
    for (int round = 0; round < 150; ++round) {
      Bytes file = original;
      // Three kinds of damage: a cut at a random length, four random bytes anywhere, or one
      // flipped bit in the first 32 bytes. Those cover the whole 18-byte TGA header and the DDS
      // fields up to the mipmap count.
      switch (random() % 3) {
        case 0: file.resize(random() % file.size()); break;
        case 1:
          for (int k = 0; k < 4; ++k) file[random() % file.size()] = static_cast<uint8>(random());
          break;
        default: file[random() % std::min<size_t>(file.size(), 32)] ^= static_cast<uint8>(1u << (random() % 8)); break;
      }
      CBitmap b;
      try {
        // The cut can leave no bytes at all, and a result of 0 leaves no picture to work on; both
        // go to the next round.
        if (file.empty() || loadBytes(b, file) == 0) continue;
        b.convertToRGBA();
        b.releaseMipMaps();
        b.buildMipMaps();
      } catch (const Exception&) {
      }
    }
  }
}

}  // namespace
