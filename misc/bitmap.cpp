// CBitmap: levels and sizes, mipmap building, resampling, flips and the
// placeholder picture.  Conversions are in bitmap_convert.cpp and
// bitmap_dxtc.cpp, the file readers in bitmap_load.cpp, bitmap_dds.cpp and
// bitmap_tga.cpp.
#include "misc/bitmap.h"
#include "misc/bitmap_kernels.h"
#include "misc/level_storage_cache.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace QXMISC {

// Indexed by TPixelFormat, in the same order as the names in formatName, so a new format needs an
// entry in both. For the block formats this is an average; levelByteSize counts their whole blocks
// instead.
const uint32 CBitmap::bitPerPixels[ModeCount] = {32, 8, 8, 16, 4, 4, 8, 8, 16};

namespace {
// Largest level the bitmap accepts: a size the 32-bit processes can index.
const uint64 MaxLevelBytes = 0x7FFFFFFFu;

// Also true for 0, which is why buildMipMaps tests for empty sides separately.
bool isPowerOfTwo(uint32 v) { return (v & (v - 1)) == 0; }
}  // namespace

CBitmap::CBitmap()
    : _MipMapCount(1), _LoadGrayscaleAsAlpha(true), _Width(0), _Height(0), PixelFormat(RGBA) {}

// Only the levels from 1 up go back to the shared cache; level 0 is freed with its own vector.
CBitmap::~CBitmap() { releaseLevels(1); }

// Runs to MaxMipMapCount rather than _MipMapCount, so callers may lower the count before calling
// it.
void CBitmap::releaseLevels(uint32 first) {
  CLevelStorageCache& cache = levelStorageCache();
  for (uint32 k = first; k < MaxMipMapCount; ++k) cache.release(_Levels[k]);
}

// Follows the chain down from level 0 and answers 0 past its 1x1 end: a 4x4 bitmap gives 4, 2, 1,
// then 0. The end is tested only from the second step, so level 1 of a 1x1 bitmap is whatever
// halveSide gives.
uint32 CBitmap::getWidth(uint32 mipMap) const {
  uint32 w = _Width, h = _Height;
  for (uint32 k = 1; k <= mipMap; ++k) {
    if (k > 1 && w == 1 && h == 1) return 0;
    w = halveSide(w);
    h = halveSide(h);
  }
  return w;
}

// The same walk as getWidth, with both sides, because the chain ends only when both have reached
// 1. The two must be kept in step.
uint32 CBitmap::getHeight(uint32 mipMap) const {
  uint32 w = _Width, h = _Height;
  for (uint32 k = 1; k <= mipMap; ++k) {
    if (k > 1 && w == 1 && h == 1) return 0;
    w = halveSide(w);
    h = halveSide(h);
  }
  return h;
}

// Counts in 64 bits, so that 65536 x 65536 RGBA pixels do not wrap round to 0. Block formats round
// each side up to whole 4x4 blocks: 5x5 pixels take 2x2 blocks.
uint32 CBitmap::levelByteSize(TPixelFormat format, uint32 w, uint32 h) {
  uint64 bytes;
  if (isBlockFormat(format))
    bytes = ((static_cast<uint64>(w) + 3) / 4) * ((static_cast<uint64>(h) + 3) / 4) * blockBytes(format);
  else
    bytes = static_cast<uint64>(w) * h * bitPerPixels[format < ModeCount ? format : RGBA] / 8;
  // The first size refused is 2147483648 bytes, for example 32768 x 16384 in RGBA.
  if (bytes > MaxLevelBytes) throw EAllocationFailure();
  return static_cast<uint32>(bytes);
}

const char* CBitmap::formatName(TPixelFormat format) {
  static const char* const names[ModeCount] = {"RGBA",  "Luminance",  "Alpha", "AlphaLuminance", "DXTC1",
                                               "DXTC1Alpha", "DXTC3", "DXTC5", "DsDt"};
  return format >= 0 && format < ModeCount ? names[format] : "<unknown>";
}

// Storage larger than needed passes; only a level that is too short makes the bitmap incomplete.
bool CBitmap::levelsComplete() const {
  for (uint32 k = 0; k < _MipMapCount; ++k)
    if (_Levels[k].size() < levelByteSize(PixelFormat, levelSide(_Width, k), levelSide(_Height, k)))
      return false;
  return true;
}

void CBitmap::resize(uint32 width, uint32 height, sint32 format) {
  releaseMipMaps();
  // A number outside the known formats, such as -1, keeps the current format.
  if (format >= 0 && format < ModeCount) PixelFormat = static_cast<TPixelFormat>(format);
  uint32 bytes = levelByteSize(PixelFormat, width, height);
  _Width = width;
  _Height = height;
  // Without the clear, resize would zero only the added bytes and leave old pixels at the front.
  _Levels[0].clear();
  _Levels[0].resize(bytes, 0);
}

void CBitmap::reset(TPixelFormat format) {
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<uint8>().swap(_Levels[0]);
  releaseLevels(1);
  _Width = _Height = 0;
  _MipMapCount = 1;
  PixelFormat = format;
}

void CBitmap::releaseMipMaps() {
  if (_MipMapCount <= 1) return;
  _MipMapCount = 1;
  releaseLevels(1);
}

// Does nothing when a chain already exists, so a caller that changed level 0 has to call
// releaseMipMaps first.
void CBitmap::buildMipMaps() {
  if (PixelFormat != RGBA || _MipMapCount != 1) return;
  if (!isPowerOfTwo(_Width) || !isPowerOfTwo(_Height)) return;
  // A side of 0 has no chain; a short level 0 is not a picture of its size.
  if (_Width == 0 || _Height == 0 || _Levels[0].size() < static_cast<uint64>(_Width) * _Height * 4) return;
  uint32 w = _Width, h = _Height;
  // An 8x2 picture gets 4x1, 2x1 and 1x1, which makes four levels with level 0.
  while ((w > 1 || h > 1) && _MipMapCount < MaxMipMapCount) {
    uint32 w2 = halveSide(w), h2 = halveSide(h);
    const uint8* src = _Levels[_MipMapCount - 1].data();
    // Every byte of the level is written by the kernel: the storage may
    // come from the cache as it was left.
    std::vector<uint8>& level = _Levels[_MipMapCount];
    levelStorageCache().acquire(level, static_cast<size_t>(w2) * h2 * 4);
    buildMipLevelRGBA(src, w, h, level.data());
    // Raised only once the level is filled, so an exception on the way leaves the count at the
    // finished levels.
    ++_MipMapCount;
    w = w2;
    h = h2;
  }
}

void CBitmap::resample(uint32 width, uint32 height) {
  qxAssert(PixelFormat == RGBA);
  if (PixelFormat != RGBA) return;
  // Has to be read before the release, which sets the count back to 1.
  bool hadMipMaps = _MipMapCount > 1;
  releaseMipMaps();
  if (width == 0 || height == 0) {
    _Width = _Height = 0;
    return;
  }
  if (_Levels[0].size() < static_cast<uint64>(_Width) * _Height * 4) return;
  // A separate buffer, since the source is read throughout. A size that is too large throws here,
  // before the sides change.
  std::vector<uint8> resampled(levelByteSize(RGBA, width, height), 0);
  resamplePicture32(reinterpret_cast<const uint32*>(_Levels[0].data()),
                    reinterpret_cast<uint32*>(resampled.data()), _Width, _Height, width, height);
  _Levels[0].swap(resampled);
  _Width = width;
  _Height = height;
  // A new size that is not a power of two on both sides is left with level 0 only.
  if (hadMipMaps) buildMipMaps();
}

namespace {

struct CPixelF {
  float C[4];
};

CPixelF toFloat(uint32 v) {
  CPixelF p;
  for (int ch = 0; ch < 4; ++ch) p.C[ch] = static_cast<float>((v >> (8 * ch)) & 0xFF) / 255.f;
  return p;
}

// One line of the two passes: `count` pixels `stride` apart resampled to
// `outCount` pixels `outStride` apart.  Positions, weights and sums are
// doubles: a float position stops moving past 2^24 pixels, where
// floor(x) + 1 == x.
void resampleLine(const CPixelF* in, uint32 count, uint32 stride, CPixelF* out, uint32 outCount,
                  uint32 outStride, bool horizontal) {
  // Equal lengths are copied as they are, with no rounding.
  if (outCount == count) {
    for (uint32 j = 0; j < count; ++j) out[j * outStride] = in[j * stride];
    return;
  }
  const double delta = static_cast<double>(count) / static_cast<double>(outCount);
  // Enlarging blends each pixel with its nearer neighbour, taking pixel centres at .5. Two pixels
  // a, b made into four are read at 0, 0.5, 1 and 1.5 and give a, a, half of each, b.
  if (outCount > count) {
    double fX = 0.;
    for (uint32 j = 0; j < outCount; ++j, fX += delta) {
      const float fVirgule = static_cast<float>(fX - std::floor(fX));
      qxAssert(fVirgule>=0.f);
      // The summed position can drift up to `count` by rounding; the limit keeps the index on the
      // last pixel.
      uint32 i = std::min(static_cast<uint32>(std::floor(fX)), count - 1);
      CPixelF v = in[static_cast<size_t>(i) * stride];
      // The two weights add up to 1. The tests on fX keep i + 1 and i - 1 inside the line, so the
      // end pixels are used unblended.
      if (fVirgule >= 0.5f && fX < static_cast<double>(count - 1)) {
        const CPixelF& n = in[static_cast<size_t>(i + 1) * stride];
        for (int ch = 0; ch < 4; ++ch) v.C[ch] = (1.5f - fVirgule) * v.C[ch] + (fVirgule - 0.5f) * n.C[ch];
      } else if (fVirgule < 0.5f && fX >= 1.) {
        const CPixelF& p = in[static_cast<size_t>(i - 1) * stride];
        for (int ch = 0; ch < 4; ++ch) v.C[ch] = (fVirgule + 0.5f) * v.C[ch] + (0.5f - fVirgule) * p.C[ch];
      }
      out[static_cast<size_t>(j) * outStride] = v;
    }
    return;
  }
  if (horizontal) {
    double fXdelta = delta;
    qxAssert(fXdelta>1.f);
  } else {
    double fYdelta = delta;
    qxAssert(fYdelta>1.f);
  }
  // Shrinking takes the mean of the stretch each output pixel covers. From three pixels to two,
  // delta is 1.5 and the first result is (p0 + 0.5 * p1) / 1.5.
  const double scale = 1. / delta;
  double fX = 0.;
  for (uint32 j = 0; j < outCount; ++j) {
    double fFinal = fX + delta;
    // Sums of millions of pixels need more than a float's 24 bits.
    double sum[4] = {0., 0., 0., 0.};
    bool pastEnd = false;
    while (fX < fFinal) {
      uint32 i = static_cast<uint32>(std::floor(fX));
      if (i >= count) {
        pastEnd = true;  // rounding of the last step
        break;
      }
      // Stops at the next pixel border or at the end of the stretch. Because the last step takes
      // fFinal itself, the exact comparison in the assertion below holds.
      double next = std::min(std::floor(fX) + 1., fFinal);
      const double weight = next - fX;
      const CPixelF& p = in[static_cast<size_t>(i) * stride];
      for (int ch = 0; ch < 4; ++ch) sum[ch] += weight * p.C[ch];
      fX = next;
    }
    if (!pastEnd) qxAssert(fX==fFinal);
    CPixelF& v = out[static_cast<size_t>(j) * outStride];
    for (int ch = 0; ch < 4; ++ch) v.C[ch] = static_cast<float>(sum[ch] * scale);
  }
}

}  // namespace

void CBitmap::resamplePicture32(const uint32* src, uint32* dst, uint32 srcWidth, uint32 srcHeight,
                                uint32 dstWidth, uint32 dstHeight) {
  if (srcWidth == 0 || srcHeight == 0 || dstHeight == 0 || dstWidth == 0) return;
  std::vector<CPixelF> row(srcWidth);
  // Holds the result of the first pass: already as wide as the target, still as high as the
  // source.
  std::vector<CPixelF> mid(static_cast<size_t>(srcHeight) * dstWidth);
  for (uint32 y = 0; y < srcHeight; ++y) {
    for (uint32 x = 0; x < srcWidth; ++x) row[x] = toFloat(src[static_cast<size_t>(y) * srcWidth + x]);
    resampleLine(row.data(), srcWidth, 1, &mid[static_cast<size_t>(y) * dstWidth], dstWidth, 1, true);
  }
  std::vector<CPixelF> column(dstHeight);
  for (uint32 x = 0; x < dstWidth; ++x) {
    // Starting at &mid[x] with a stride of dstWidth walks down one column.
    resampleLine(&mid[x], srcHeight, dstWidth, column.data(), dstHeight, 1, false);
    for (uint32 y = 0; y < dstHeight; ++y) {
      uint32 v = 0;
      // The cast cuts the fraction off, so 127.5 becomes 127. Each channel returns to the byte
      // toFloat took it from.
      for (int ch = 0; ch < 4; ++ch) v |= (static_cast<uint32>(static_cast<int>(column[y].C[ch] * 255.f)) & 0xFF) << (8 * ch);
      dst[static_cast<size_t>(y) * dstWidth + x] = v;
    }
  }
}

void CBitmap::flipH() {
  if (PixelFormat != RGBA) return;
  if (_Levels[0].size() < static_cast<uint64>(_Width) * _Height * 4) return;
  bool hadMipMaps = _MipMapCount > 1;
  // The old chain must go first: buildMipMaps does nothing while one exists, and the levels would
  // keep showing the unflipped picture.
  releaseMipMaps();
  uint32* pixels = reinterpret_cast<uint32*>(_Levels[0].data());
  for (uint32 y = 0; y < _Height; ++y) std::reverse(pixels + static_cast<size_t>(y) * _Width, pixels + static_cast<size_t>(y + 1) * _Width);
  if (hadMipMaps) buildMipMaps();
}

void CBitmap::flipV() {
  if (PixelFormat != RGBA) return;
  if (_Levels[0].size() < static_cast<uint64>(_Width) * _Height * 4) return;
  bool hadMipMaps = _MipMapCount > 1;
  releaseMipMaps();
  uint8* pixels = _Levels[0].data();
  size_t rowBytes = static_cast<size_t>(_Width) * 4;
  // Half the height is enough, as each swap places two rows. With 5 rows, 0 and 4 then 1 and 3 are
  // swapped and row 2 stays.
  for (uint32 y = 0; y < _Height / 2; ++y)
    std::swap_ranges(pixels + y * rowBytes, pixels + (y + 1) * rowBytes, pixels + (_Height - 1 - y) * rowBytes);
  if (hadMipMaps) buildMipMaps();
}

void CBitmap::makePlaceholder() {
  // One 16x16 cell: an upward arrow; bit 15 - c is column c.
  static const uint16 cell[16] = {
      0x0000, 0x0100, 0x0380, 0x0380, 0x07C0, 0x07C0, 0x0FE0, 0x0FE0,
      0x1FF0, 0x0380, 0x0380, 0x0380, 0x0380, 0x0380, 0x0380, 0x0000};
  releaseMipMaps();
  PixelFormat = RGBA;
  _Width = _Height = 32;
  _Levels[0].assign(32 * 32 * 4, 0);
  uint8* p = _Levels[0].data();
  for (uint32 y = 0; y < 32; ++y)
    for (uint32 x = 0; x < 32; ++x, p += 4) {
      // The remainders repeat the cell twice in each direction: x = 17 is column 1 again and reads
      // bit 14.
      bool set = (cell[y % 16] >> (15 - x % 16)) & 1;
      uint8 v = set ? 255 : 0;
      // Set pixels are white and the others black, all of them opaque.
      p[0] = p[1] = p[2] = v;
      p[3] = 255;
    }
}

}  // namespace QXMISC
