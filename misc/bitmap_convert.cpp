// CBitmap's pixel-format conversions: dispatch, the rules between the four
// uncompressed formats, block decompression to RGBA and DXTC1 to DXTC5.
// Nothing converts from or to DsDt.
#include <cstring>
#include <new>
#include <stdexcept>

#include "misc/bitmap.h"
#include "misc/bitmap_kernels.h"

namespace QXMISC {

namespace {

uint32 bytesOf(CBitmap::TPixelFormat f) { return CBitmap::bitPerPixels[f] / 8; }

bool isUncompressed(CBitmap::TPixelFormat f) {
  return f == CBitmap::RGBA || f == CBitmap::Luminance || f == CBitmap::Alpha || f == CBitmap::AlphaLuminance;
}

uint8 luminanceOf(const uint8* p) { return static_cast<uint8>((77 * p[0] + 150 * p[1] + 28 * p[2]) / 255); }

// One pixel from `from` to `to` (both uncompressed and different).
void convertPixel(CBitmap::TPixelFormat from, CBitmap::TPixelFormat to, const uint8* s, uint8* d) {
  uint8 r, g, b, a, l;
  switch (from) {
    case CBitmap::RGBA: r = s[0]; g = s[1]; b = s[2]; a = s[3]; l = luminanceOf(s); break;
    case CBitmap::Luminance: r = g = b = l = s[0]; a = 255; break;
    case CBitmap::Alpha: r = g = b = 255; a = s[0]; l = 0; break;
    default: r = g = b = l = s[0]; a = s[1]; break;  // AlphaLuminance
  }
  switch (to) {
    case CBitmap::RGBA: d[0] = r; d[1] = g; d[2] = b; d[3] = a; break;
    case CBitmap::Luminance: d[0] = from == CBitmap::Alpha ? s[0] : l; break;
    case CBitmap::Alpha: d[0] = from == CBitmap::Luminance ? s[0] : a; break;
    default: d[0] = l; d[1] = a; break;  // AlphaLuminance
  }
}

}  // namespace

bool CBitmap::convertToFormat(TPixelFormat format) {
  if (format == PixelFormat) return true;
  switch (format) {
    case RGBA: return convertToRGBA();
    case Luminance: return convertToLuminance();
    case Alpha: return convertToAlpha();
    case AlphaLuminance: return convertToAlphaLuminance();
    case DXTC5: return convertToDXTC5();
    default: return false;
  }
}

bool CBitmap::convertUncompressed(TPixelFormat target) {
  if (PixelFormat == target) return true;
  if (!isUncompressed(PixelFormat)) return false;
  if (static_cast<uint64>(_Width) * _Height == 0) return false;
  uint32 inBytes = bytesOf(PixelFormat), outBytes = bytesOf(target);
  for (uint32 k = 0; k < _MipMapCount; ++k) {
    std::vector<uint8>& level = _Levels[k];
    size_t count = level.size() / inBytes;
    std::vector<uint8> out(count * outBytes);
    for (size_t i = 0; i < count; ++i) convertPixel(PixelFormat, target, &level[i * inBytes], &out[i * outBytes]);
    level.swap(out);
  }
  PixelFormat = target;
  return true;
}

bool CBitmap::convertToRGBA() {
  if (PixelFormat == RGBA) return true;
  if (isBlockFormat(PixelFormat)) return decompressDXTC();
  return convertUncompressed(RGBA);
}

bool CBitmap::convertToLuminance() { return convertUncompressed(Luminance); }
bool CBitmap::convertToAlpha() { return convertUncompressed(Alpha); }
bool CBitmap::convertToAlphaLuminance() { return convertUncompressed(AlphaLuminance); }

// Each level is decoded in place: its storage grows to the texels' size (the
// blocks stay at its start; the decoder goes from the last block to the
// first) and the rows are then cropped to the level's size.  All storage is
// made first, so a failed allocation leaves the bitmap as it was.
bool CBitmap::decompressDXTC() {
  if (static_cast<uint64>(_Width) * _Height == 0) return false;
  // Levels shorter than their size calls for cannot be decoded.
  if (!levelsComplete()) return false;
  for (uint32 k = 0; k < _MipMapCount; ++k) {
    uint32 w4 = (levelSide(_Width, k) + 3) & ~3u, h4 = (levelSide(_Height, k) + 3) & ~3u;
    try {
      _Levels[k].reserve(levelByteSize(RGBA, w4, h4));
    } catch (const std::bad_alloc&) {
      throw EAllocationFailure();
    } catch (const std::length_error&) {
      throw EAllocationFailure();
    }
  }
  for (uint32 k = 0; k < _MipMapCount; ++k) {
    uint32 w = levelSide(_Width, k), h = levelSide(_Height, k);
    uint32 w4 = (w + 3) & ~3u, h4 = (h + 3) & ~3u;
    std::vector<uint8>& level = _Levels[k];
    // Bytes past the level's blocks (a longer level) are not part of it.
    level.resize(levelByteSize(PixelFormat, w, h));
    level.resize(levelByteSize(RGBA, w4, h4));
    const uint32 stride = w4 * 4;
    decodeDXTCLevel(PixelFormat, level.data(), w4 / 4, h4 / 4, level.data(), stride);
    if (w4 != w || h4 != h) {
      for (uint32 y = 1; y < h; ++y)
        std::memmove(&level[static_cast<size_t>(y) * w * 4], &level[static_cast<size_t>(y) * stride], w * 4);
      level.resize(static_cast<size_t>(w) * h * 4);
    }
  }
  PixelFormat = RGBA;
  return true;
}

bool CBitmap::convertToDXTC5() {
  if (PixelFormat != DXTC1) return false;
  for (uint32 k = 0; k < _MipMapCount; ++k) {
    const std::vector<uint8>& level = _Levels[k];
    size_t blocks = level.size() / 8;
    std::vector<uint8> out(blocks * 16, 255);
    for (size_t n = 0; n < blocks; ++n) std::copy(&level[n * 8], &level[n * 8] + 8, &out[n * 16 + 8]);
    _Levels[k].swap(out);
  }
  PixelFormat = DXTC5;
  return true;
}

}  // namespace QXMISC
