// CBitmap::readTga: Truevision TGA files, uncompressed or run-length encoded,
// true colour or grey scale, stored from the top or from the bottom row.
//
//   type 2  (true colour)        16, 24, 32 bits -> RGBA
//   type 3  (grey scale)          8 bits         -> Alpha or Luminance
//   type 10 (run-length colour)  16, 24, 32 bits -> RGBA
//   type 11 (run-length grey)     8 bits         -> Alpha or Luminance
// Grey scale loads as Alpha while _LoadGrayscaleAsAlpha is set.  16-bit
// pixels are 5:5:5 with bit 15 ignored; pixels without alpha are opaque.
// Other depths of these types, a zero width or height, and other types
// answer 0.  A colour map is skipped (logged once per file on the info log).
//
// The header's claims are checked against the stream's length before any
// pixel storage is allocated; data shorter than the picture needs throws the
// stream's overflow, a run-length packet running past the last pixel throws
// EBitmapBadData.
//
// Lacks: colour-mapped pictures, right-to-left pixel order, the TGA 2.0
// extension area (the footer is read and has no effect).
#include <cstring>

#include "misc/bitmap.h"
#include "misc/bitmap_kernels.h"
#include "misc/log.h"

namespace QXMISC {

namespace {

struct CTgaHeader {
  uint8 IdLength, ColorMapType, ImageType;
  uint16 ColorMapFirst, ColorMapLength;
  uint8 ColorMapEntrySize;
  uint16 XOrigin, YOrigin, Width, Height;
  uint8 Depth, Descriptor;

  void serialize(IStream& f) {
    f.serialize(IdLength);
    f.serialize(ColorMapType);
    f.serialize(ImageType);
    f.serialize(ColorMapFirst);
    f.serialize(ColorMapLength);
    f.serialize(ColorMapEntrySize);
    f.serialize(XOrigin);
    f.serialize(YOrigin);
    f.serialize(Width);
    f.serialize(Height);
    f.serialize(Depth);
    f.serialize(Descriptor);
  }
};

const uint32 HeaderBytes = 18;
const uint32 FooterBytes = 26;

uint8 expand5(uint32 c) { return static_cast<uint8>((c << 3) | (c >> 2)); }

// One stored pixel of `bytes` bytes to RGBA (true colour) or one byte (grey).
inline void storePixel(const uint8* s, uint32 bytes, uint8* d) {
  switch (bytes) {
    case 1: d[0] = s[0]; break;
    case 2: {
      uint32 v = s[0] | (s[1] << 8);
      d[0] = expand5((v >> 10) & 31);
      d[1] = expand5((v >> 5) & 31);
      d[2] = expand5(v & 31);
      d[3] = 255;
      break;
    }
    case 3: d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = 255; break;
    default: d[0] = s[2]; d[1] = s[1]; d[2] = s[0]; d[3] = s[3]; break;
  }
}

// The stored rows, read one by one, into the level.
template <uint32 BYTES>
void readRows(IStream& f, uint8* level, uint32 width, uint32 height, bool topDown) {
  const uint32 outBytes = BYTES == 1 ? 1 : 4;
  const size_t rowBytes = static_cast<size_t>(width) * outBytes;
  std::vector<uint8> row(static_cast<size_t>(width) * BYTES);
  for (uint32 i = 0; i < height; ++i) {
    f.serializeBuffer(row.data(), static_cast<uint32>(row.size()));
    const uint8* s = row.data();
    uint8* d = level + static_cast<size_t>(topDown ? i : height - 1 - i) * rowBytes;
    if (BYTES == 4) {
      swapRedBlue32(s, d, width);
      continue;
    }
    for (uint32 j = 0; j < width; ++j, s += BYTES, d += outBytes) storePixel(s, BYTES, d);
  }
}

// `count` bytes of the stream (which holds at least that many).
std::vector<uint8> readData(IStream& f, uint32 count) {
  std::vector<uint8> data;
  try {
    data.resize(count);
  } catch (const std::bad_alloc&) {
    throw EAllocationFailure();
  }
  if (count != 0) f.serializeBuffer(data.data(), count);
  return data;
}

}  // namespace

uint8 CBitmap::readTga(IStream& f) {
  if (!f.isReading()) return 0;
  if (!f.seek(0, IStream::end)) throw ESeekFailed();
  const sint32 end = f.getPos();
  const uint32 length = end > 0 ? static_cast<uint32>(end) : 0;
  if (length >= FooterBytes) {
    if (!f.seek(-static_cast<sint32>(FooterBytes), IStream::end)) throw ESeekFailed();
    uint32 extensionOffset = 0, developerOffset = 0;
    uint8 signature[18];
    f.serialize(extensionOffset);
    f.serialize(developerOffset);
    f.serializeBuffer(signature, sizeof(signature));
    // A TGA 2.0 footer ("TRUEVISION-XFILE") changes nothing of the reading.
  }
  if (!f.seek(0, IStream::begin)) throw ESeekFailed();

  CTgaHeader h;
  h.serialize(f);
  if (h.ColorMapType != 0) qxInfo("readTga : color-map not supported");

  const uint32 bytes = h.Depth / 8u;
  const bool grey = h.ImageType == 3 || h.ImageType == 11;
  const bool runLength = h.ImageType == 10 || h.ImageType == 11;
  if (h.ImageType != 2 && h.ImageType != 3 && h.ImageType != 10 && h.ImageType != 11) return 0;
  if (grey ? h.Depth != 8 : (h.Depth != 16 && h.Depth != 24 && h.Depth != 32)) return 0;
  if (h.Width == 0 || h.Height == 0) return 0;

  // The identification field and any colour map come before the pixels.
  const uint64 colorMapBytes = h.ColorMapType != 0 ? static_cast<uint64>(h.ColorMapLength) * ((h.ColorMapEntrySize + 7u) / 8u) : 0;
  const uint64 dataStart = HeaderBytes + h.IdLength + colorMapBytes;
  if (dataStart >= length) throw EStreamOverflow();
  const uint32 available = length - static_cast<uint32>(dataStart);

  const uint32 width = h.Width, height = h.Height, pixels = width * height;
  const bool topDown = (h.Descriptor & 0x20) != 0;
  const uint32 outBytes = grey ? 1 : 4;
  // Whatever the data, it must hold the bytes the header claims: every pixel
  // stored, or one packet for each 128 pixels.
  const uint64 needed = runLength ? (static_cast<uint64>(pixels) + 127) / 128 * (1 + bytes)
                                  : static_cast<uint64>(pixels) * bytes;
  if (needed > available) throw EStreamOverflow();
  if (!f.seek(static_cast<sint32>(dataStart), IStream::begin)) throw ESeekFailed();

  std::vector<uint8> level;
  try {
    level.resize(levelByteSize(grey ? Luminance : RGBA, width, height));
  } catch (const std::bad_alloc&) {
    throw EAllocationFailure();
  }
  const uint32 rowBytes = width * outBytes;
  if (!runLength) {
    switch (bytes) {
      case 1: readRows<1>(f, level.data(), width, height, topDown); break;
      case 2: readRows<2>(f, level.data(), width, height, topDown); break;
      case 3: readRows<3>(f, level.data(), width, height, topDown); break;
      default: readRows<4>(f, level.data(), width, height, topDown); break;
    }
  } else {
    const std::vector<uint8> data = readData(f, available);
    const uint8* s = data.data();
    const uint8* const sEnd = s + data.size();
    uint32 produced = 0;
    while (produced < pixels) {
      if (s >= sEnd) throw EStreamOverflow();
      const uint8 packet = *s++;
      const uint32 n = (packet & 0x7F) + 1u;
      const bool run = (packet & 0x80) != 0;
      if (produced + n > pixels) throw EBitmapBadData("run-length packet past the end of the picture");
      if (static_cast<size_t>(sEnd - s) < (run ? bytes : n * bytes)) throw EStreamOverflow();
      for (uint32 k = 0; k < n; ++k, ++produced) {
        uint32 row = produced / width, col = produced % width;
        uint8* d = &level[static_cast<size_t>(topDown ? row : height - 1 - row) * rowBytes + col * outBytes];
        storePixel(s, bytes, d);
        if (!run) s += bytes;
      }
      if (run) s += bytes;
    }
  }

  _Width = width;
  _Height = height;
  _Levels[0].swap(level);
  _MipMapCount = 1;
  PixelFormat = grey ? (_LoadGrayscaleAsAlpha ? Alpha : Luminance) : RGBA;
  return h.Depth;
}

}  // namespace QXMISC
