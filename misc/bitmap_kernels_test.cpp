// The picture kernels against the rules they implement, on random data, in
// every form this processor has (plain, SSE2, AVX2): DXTC levels texel for
// texel against the one-block decoder of dxtc.h (every palette mode turns up;
// odd and even rows of blocks; also decoded in place), mipmap levels against the mean of four (square,
// wide, tall and one-texel-high levels, widths that leave a tail after the
// eight- and four-texel steps, rows at every alignment), and the red-blue
// exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "misc/bitmap_kernels.h"
#include "misc/dxtc.h"

using namespace QXMISC;

namespace {

// Runs `check` once in each form of the kernels this processor has, then
// gives the kernels back their best form.
template <class F>
void inEveryForm(F check) {
  for (int f = PlainKernels; f <= pictureKernelsBestForm(); ++f) {
    const TPictureKernelForm form = static_cast<TPictureKernelForm>(f);
    SCOPED_TRACE(pictureKernelsFormName(form));
    ASSERT_EQ(form, setPictureKernelsForm(form));
    check();
  }
  setPictureKernelsForm(pictureKernelsBestForm());
}

std::vector<uint8> randomBytes(size_t n, uint32 seed) {
  std::mt19937 random(seed);
  std::vector<uint8> v(n);
  for (uint8& b : v) b = static_cast<uint8>(random());
  return v;
}

TEST(PictureKernels, DXTCLevelsDecodeAsTheBlockRules) {
  // Odd and even rows of blocks (the AVX2 form decodes pairs), one block wide.
  struct {
    uint32 Cols, Rows;
  } sizes[] = {{7, 5}, {8, 2}, {1, 3}};
  inEveryForm([&] {
    const CBitmap::TPixelFormat formats[] = {CBitmap::DXTC1, CBitmap::DXTC1Alpha, CBitmap::DXTC3, CBitmap::DXTC5};
    for (const auto& s : sizes)
      for (CBitmap::TPixelFormat f : formats) {
        SCOPED_TRACE(testing::Message() << CBitmap::formatName(f) << " " << s.Cols << "x" << s.Rows << " blocks");
        const uint32 cols = s.Cols, rows = s.Rows, bb = CBitmap::blockBytes(f), stride = cols * 16;
        std::vector<uint8> blocks = randomBytes(cols * rows * bb, 11 + f + cols);
        // Equal end points in some blocks (the three-colour and six-alpha
        // modes, by the comparison's equal case).
        for (uint32 n = 0; n < cols * rows; n += 3) {
          uint8* block = &blocks[n * bb];
          block[bb - 6] = block[bb - 8];
          block[bb - 5] = block[bb - 7];
          if (bb == 16) block[1] = block[0];
        }
        std::vector<uint8> fast(stride * rows * 4), reference(stride * rows * 4);
        decodeDXTCLevel(f, blocks.data(), cols, rows, fast.data(), stride);
        for (uint32 n = 0; n < cols * rows; ++n)
          decodeDXTCBlock(f, &blocks[n * bb], &reference[(n / cols) * 4 * stride + (n % cols) * 16], stride);
        EXPECT_EQ(fast, reference);
        // In place: the blocks at the start of the texel storage.
        std::vector<uint8> inPlace(stride * rows * 4);
        std::copy(blocks.begin(), blocks.end(), inPlace.begin());
        decodeDXTCLevel(f, inPlace.data(), cols, rows, inPlace.data(), stride);
        EXPECT_EQ(inPlace, reference);
      }
  });
}

TEST(PictureKernels, MipLevelsAreTheRoundedMeanOfFour) {
  struct {
    uint32 W, H, Offset;
  } sizes[] = {{64, 64, 0}, {256, 4, 0}, {4, 32, 0}, {16, 1, 0}, {1, 8, 0},  {2, 2, 0},
               {24, 2, 0},  {40, 6, 0},  {64, 4, 4}, {64, 4, 8}, {48, 2, 12}};
  inEveryForm([&] {
    for (const auto& s : sizes) {
      SCOPED_TRACE(testing::Message() << s.W << "x" << s.H << " at offset " << s.Offset);
      // The source and the level `Offset` bytes past the storage's start.
      std::vector<uint8> src = randomBytes(s.W * s.H * 4 + s.Offset, s.W * 31 + s.H);
      const uint8* from = src.data() + s.Offset;
      const uint32 w2 = (s.W + 1) / 2, h2 = (s.H + 1) / 2;
      std::vector<uint8> dst(w2 * h2 * 4 + s.Offset);
      buildMipLevelRGBA(from, s.W, s.H, dst.data() + s.Offset);
      const uint8* to = dst.data() + s.Offset;
      for (uint32 y = 0; y < h2; ++y)
        for (uint32 x = 0; x < w2; ++x)
          for (uint32 ch = 0; ch < 4; ++ch) {
            uint32 x0 = 2 * x, x1 = s.W > 1 ? 2 * x + 1 : 0, y0 = 2 * y, y1 = s.H > 1 ? 2 * y + 1 : 0;
            auto at = [&](uint32 xx, uint32 yy) { return from[(yy * s.W + xx) * 4 + ch]; };
            uint32 mean = (at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) >> 2;
            ASSERT_EQ(to[(y * w2 + x) * 4 + ch], mean) << x << "," << y << " channel " << ch;
          }
    }
  });
}

// A level with a side of 0 has no texels: nothing is read or written.
TEST(PictureKernels, MipLevelOfASideOfZeroWritesNothing) {
  inEveryForm([] {
    for (auto s : {std::make_pair(0u, 4u), std::make_pair(4u, 0u), std::make_pair(0u, 0u)}) {
      SCOPED_TRACE(testing::Message() << s.first << "x" << s.second);
      std::vector<uint8> dst(16, 0xA5);
      buildMipLevelRGBA(nullptr, s.first, s.second, dst.data());
      EXPECT_EQ(dst, std::vector<uint8>(16, 0xA5));
    }
  });
}

TEST(PictureKernels, RedAndBlueExchanged) {
  inEveryForm([] {
    for (size_t pixels : {0u, 1u, 4u, 7u, 1029u}) {
      std::vector<uint8> src = randomBytes(pixels * 4, static_cast<uint32>(pixels)), dst(pixels * 4);
      swapRedBlue32(src.data(), dst.data(), pixels);
      for (size_t i = 0; i < pixels; ++i) {
        ASSERT_EQ(dst[4 * i], src[4 * i + 2]);
        ASSERT_EQ(dst[4 * i + 1], src[4 * i + 1]);
        ASSERT_EQ(dst[4 * i + 2], src[4 * i]);
        ASSERT_EQ(dst[4 * i + 3], src[4 * i + 3]);
      }
    }
  });
}

// A decode run by a static initializer of another file, before any other
// initializer of the program (init_priority), as an engine's own static
// objects may do: the kernels' tables and chosen form are already there.
// End points 0xF81F (magenta) and 0x07E0 (green), indices 0, 1, 2, 3.
const uint8 EarlyBlock[8] = {0x1F, 0xF8, 0xE0, 0x07, 0xE4, 0xE4, 0xE4, 0xE4};

struct CEarlyDecode {
  std::vector<uint8> Texels;
  TPictureKernelForm Best;
  CEarlyDecode() : Texels(earlyBlockTexels()), Best(pictureKernelsBestForm()) {}
  static std::vector<uint8> earlyBlockTexels() {
    std::vector<uint8> texels(64);
    decodeDXTCLevel(CBitmap::DXTC1, EarlyBlock, 1, 1, texels.data(), 16);
    return texels;
  }
};
__attribute__((init_priority(101))) const CEarlyDecode EarlyDecode;

TEST(PictureKernels, ReadyForStaticInitializersOfOtherFiles) {
  EXPECT_EQ(EarlyDecode.Best, pictureKernelsBestForm());
  std::vector<uint8> reference(64);
  decodeDXTCBlock(CBitmap::DXTC1, EarlyBlock, reference.data(), 16);
  EXPECT_EQ(EarlyDecode.Texels, reference);
}

TEST(PictureKernels, FormsAboveTheBestAreRefused) {
  const TPictureKernelForm best = pictureKernelsBestForm();
  EXPECT_EQ(PlainKernels, setPictureKernelsForm(PlainKernels));
  EXPECT_FALSE(pictureKernelsUseSSE2());
  // The AVX2 form where the processor has it, else the best there is.
  EXPECT_EQ(best, setPictureKernelsForm(AVX2Kernels));
  EXPECT_EQ(best, pictureKernelsForm());
}

}  // namespace
