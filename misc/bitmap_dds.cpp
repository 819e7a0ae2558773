// CBitmap::readDDS: DirectDraw Surface files holding DXT1, DXT3 or DXT5
// pictures with their mipmaps.  The pixel data stays compressed.
//
// Header limits: the header must be 88 to 1024 bytes, a multiple of 4 (the
// fields read lie in its first 88 bytes), carry the linear-size flag, give a
// width and height of 1 to 65536 and at most 16 mipmap levels (the low byte
// of the count word); anything else is EDDSBadHeader.  Pictures whose sides
// are not multiples of 4 answer 0.  The lower levels are those of the file:
// each halves the sides rounding down, max(1, w / 2) (a 100x60 picture holds
// 50x30, 25x15, 12x7, 6x3, 3x1 and 1x1), and is sized in whole 4x4 blocks:
// ceil(w/4) x ceil(h/4) x block bytes.
// Level data is read in bounded steps, so a header claiming more than the
// stream holds fails with the stream's overflow before it allocates much.
//
// Lacks: uncompressed DDS, cube maps and volume textures.
#include "misc/bitmap.h"

namespace QXMISC {

namespace {

const uint32 FlagLinearSize = 0x80000;
const uint32 MinHeaderSize = 88;
const uint32 MaxHeaderSize = 1024;
// Sides beyond any texture a driver holds; they also keep the resampling of a
// decoded level within the sizes it handles exactly.
const uint32 MaxSide = 65536;

uint32 fourCC(const char* s) {
  return static_cast<uint8>(s[0]) | (static_cast<uint8>(s[1]) << 8) | (static_cast<uint8>(s[2]) << 16) |
         (static_cast<uint32>(static_cast<uint8>(s[3])) << 24);
}

// `n` bytes of the stream into `level`, growing it a step at a time.
void readLevel(IStream& f, std::vector<uint8>& level, uint32 n) {
  const uint32 step = 1u << 20;
  level.clear();
  for (uint32 done = 0; done < n;) {
    uint32 chunk = n - done < step ? n - done : step;
    level.resize(done + chunk);
    f.serializeBuffer(&level[done], chunk);
    done += chunk;
  }
}

}  // namespace

uint8 CBitmap::readDDS(IStream& f) {
  uint32 headerSize = 0;
  f.serialize(headerSize);
  if (headerSize < MinHeaderSize || headerSize > MaxHeaderSize || headerSize % 4 != 0) throw EDDSBadHeader();
  std::vector<uint32> header(headerSize / 4);
  header[0] = headerSize;
  for (size_t i = 1; i < header.size(); ++i) f.serialize(header[i]);

  // The mipmap count is the low byte of its word.
  const uint32 flags = header[1], height = header[2], width = header[3], mipMaps = header[6] & 0xFF;
  const uint32 code = header[20], rgbBitCount = header[21];
  if ((flags & FlagLinearSize) == 0) throw EDDSBadHeader();
  if (width == 0 || height == 0 || width > MaxSide || height > MaxSide || mipMaps > MaxMipMapCount)
    throw EDDSBadHeader();
  TPixelFormat format;
  if (code == fourCC("DXT1"))
    format = rgbBitCount != 0 ? DXTC1Alpha : DXTC1;
  else if (code == fourCC("DXT3"))
    format = DXTC3;
  else if (code == fourCC("DXT5"))
    format = DXTC5;
  else
    throw EDDSBadHeader();

  _Height = height;
  _Width = width;
  _MipMapCount = static_cast<uint8>(mipMaps == 0 ? 1 : mipMaps);
  PixelFormat = format;
  if (width % 4 != 0 || height % 4 != 0) return 0;

  std::vector<uint8> levels[MaxMipMapCount];
  for (uint32 k = 0; k < _MipMapCount; ++k)
    readLevel(f, levels[k], levelByteSize(format, levelSide(width, k), levelSide(height, k)));
  for (uint32 k = 0; k < _MipMapCount; ++k) _Levels[k].swap(levels[k]);
  return format == DXTC1 ? 24 : 32;
}

}  // namespace QXMISC
