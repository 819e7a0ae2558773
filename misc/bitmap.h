// CBitmap: the in-memory picture.  One pixel format, a size, and up to 16
// mipmap levels, each a byte array of its pixels row after row from the top
// row down (no padding), or of its 4x4 blocks row after row of blocks.
//
// Level k has width w(k) = max(1, w(k-1) / 2) (rounded down) and likewise for
// the height, as DDS files, Direct3D and OpenGL halve them: 100x60 goes on
// 50x30, 25x15, 12x7, 6x3, 3x1, 1x1.  Sides that are powers of two halve
// exactly either way; a side of 0 stays 0.  A block-format level holds
// ceil(w / 4) x ceil(h / 4) blocks (8 bytes each for DXTC1 and DXTC1Alpha, 16
// for DXTC3 and DXTC5).
//
// DXTC1 decodes to alpha 255: a DXT1 block without punch-through alpha is
// opaque (that is what the format means and what an OpenGL upload of it
// shows), so its texels are not left at alpha 0.
//
// Conversions answer false, and leave the bitmap as it was, when they have no
// rule for the formats or the bitmap is empty.  Block formats decompress to
// RGBA in software (convertToRGBA).  Reading DDS and TGA files: load().
//
// ITexture derives from CBitmap first: the destructor, getWidth and getHeight
// are its first virtual slots.
#pragma once
#include <string>
#include <vector>

#include "misc/debug.h"
#include "misc/stream.h"
#include "misc/types.h"

namespace QXMISC {

// A picture's storage could not be obtained (or its size is beyond memory).
class EAllocationFailure : public Exception {
 public:
  EAllocationFailure() : Exception(std::string("Can't allocate memory")) {}
};

// A DDS header the reader does not take (see bitmap_dds.cpp).
class EDDSBadHeader : public EStream {
 public:
  EDDSBadHeader() : EStream(RawText(), "Bad or unrecognized DDS file header") {}
};

// The stream could not go back to the start of the picture.
class ESeekFailed : public EStream {
 public:
  ESeekFailed() : EStream(RawText(), "Seek failed") {}
};

// Picture data that contradicts its header (run-length packets past the end
// of the picture).
class EBitmapBadData : public EStream {
 public:
  explicit EBitmapBadData(const std::string& what) : EStream(RawText(), "Bad bitmap data: " + what) {}
};

class CBitmap {
 public:
  enum TPixelFormat {
    RGBA = 0,
    Luminance,
    Alpha,
    AlphaLuminance,
    DXTC1,
    DXTC1Alpha,
    DXTC3,
    DXTC5,
    DsDt,
    ModeCount
  };
  static const uint32 bitPerPixels[ModeCount];
  static const uint32 MaxMipMapCount = 16;

  CBitmap();
  virtual ~CBitmap();

  // Size of a level; 0 for a level past the end of the chain.
  virtual uint32 getWidth(uint32 mipMap = 0) const;
  virtual uint32 getHeight(uint32 mipMap = 0) const;
  uint32 getSize(uint32 mipMap = 0) const { return getHeight(mipMap) * getWidth(mipMap); }

  std::vector<uint8>& getPixels(uint32 mipMap = 0) { return _Levels[mipMap]; }
  const std::vector<uint8>& getPixels(uint32 mipMap = 0) const { return _Levels[mipMap]; }
  TPixelFormat getPixelFormat() const { return PixelFormat; }
  uint32 getMipMapCount() const { return _MipMapCount; }

  // Drops the mipmaps, takes `format` unless it is -1, and makes level 0 a
  // zeroed picture of that size.
  void resize(uint32 width, uint32 height, sint32 format = -1);
  // An empty 0x0 picture of `format` with one level.
  void reset(TPixelFormat format = RGBA);
  // Mipmap levels give their storage to the module's level storage cache
  // (misc/level_storage_cache.h), which buildMipMaps draws on.
  void releaseMipMaps();
  // RGBA pictures whose sides are powers of two and that have no mipmaps yet:
  // the chain down to 1x1, each texel the rounded mean of four.
  void buildMipMaps();
  // RGBA only: level 0 resampled (box filter down, linear up); mipmaps are
  // rebuilt when there were some.  A size of 0 empties the picture.
  void resample(uint32 width, uint32 height);
  static void resamplePicture32(const uint32* src, uint32* dst, uint32 srcWidth, uint32 srcHeight,
                                uint32 dstWidth, uint32 dstHeight);
  // RGBA only: mirror left-right / top-bottom.
  void flipH();
  void flipV();
  // The 32x32 white-arrow-on-black picture shown for a missing texture.
  void makePlaceholder();

  bool convertToFormat(TPixelFormat format);
  bool convertToRGBA();
  bool convertToLuminance();
  bool convertToAlpha();
  bool convertToAlphaLuminance();
  // From DXTC1 only: an opaque alpha block before each colour block.
  bool convertToDXTC5();

  // Reads a DDS or TGA picture from an input stream; the picture's bit depth,
  // or 0 when the stream holds neither format (misc/bitmap_load.cpp).
  uint8 load(IStream& f);
  // After the "DDS " magic (misc/bitmap_dds.cpp).
  uint8 readDDS(IStream& f);
  // From the start of the stream (misc/bitmap_tga.cpp).
  uint8 readTga(IStream& f);

  static bool isBlockFormat(TPixelFormat format) { return format >= DXTC1 && format <= DXTC5; }
  static uint32 blockBytes(TPixelFormat format) { return format == DXTC1 || format == DXTC1Alpha ? 8 : 16; }
  // Byte size of a w x h level of `format` (whole blocks for block formats);
  // throws EAllocationFailure when it is beyond what memory can hold.
  static uint32 levelByteSize(TPixelFormat format, uint32 w, uint32 h);
  // The side of the next level: max(1, side / 2), and 0 for 0.
  static uint32 halveSide(uint32 side) { return side > 1 ? side / 2 : side; }
  // Name of a format ("RGBA", "DXTC1", ...).
  static const char* formatName(TPixelFormat format);

  std::vector<uint8> _Levels[MaxMipMapCount];
  uint8 _MipMapCount;
  bool _LoadGrayscaleAsAlpha;
  uint32 _Width;
  uint32 _Height;
  TPixelFormat PixelFormat;

 private:
  // Size of level k of the chain starting at the level-0 size.
  static uint32 levelSide(uint32 side0, uint32 level) {
    for (uint32 k = 0; k < level; ++k) side0 = halveSide(side0);
    return side0;
  }
  // Levels `first` to 15 emptied, their storage given to the cache.
  void releaseLevels(uint32 first);
  bool decompressDXTC();
  bool convertUncompressed(TPixelFormat target);
  // Whether every level holds at least the bytes its size calls for.
  bool levelsComplete() const;
};

}  // namespace QXMISC
