// CBitmap::load: tells a DDS file ("DDS " magic) from a TGA file (a header
// with an image type and pixel depth the TGA reader may take) and hands the
// stream to the matching reader.
#include "misc/bitmap.h"

namespace QXMISC {

namespace {
const uint32 DDSMagic = 0x20534444;  // "DDS "
}

uint8 CBitmap::load(IStream& f) {
  qxAssert(f.isReading());
  if (!f.isReading()) return 0;
  uint32 magic = 0;
  f.serialize(magic);
  if (magic == DDSMagic) return readDDS(f);

  if (!f.seek(0, IStream::begin)) throw ESeekFailed();
  uint8 idLength = 0, colorMapType = 0, imageType = 0;
  f.serialize(idLength);
  f.serialize(colorMapType);
  f.serialize(imageType);
  if (imageType != 2 && imageType != 3 && imageType != 10 && imageType != 11) return 0;
  uint16 colorMapFirst = 0, colorMapLength = 0, xOrigin = 0, yOrigin = 0, width = 0, height = 0;
  uint8 colorMapEntrySize = 0, depth = 0, descriptor = 0;
  f.serialize(colorMapFirst);
  f.serialize(colorMapLength);
  f.serialize(colorMapEntrySize);
  f.serialize(xOrigin);
  f.serialize(yOrigin);
  f.serialize(width);
  f.serialize(height);
  f.serialize(depth);
  if (depth != 8 && depth != 16 && depth != 24 && depth != 32) return 0;
  f.serialize(descriptor);
  if (!f.seek(0, IStream::begin)) throw ESeekFailed();
  return readTga(f);
}

}  // namespace QXMISC
