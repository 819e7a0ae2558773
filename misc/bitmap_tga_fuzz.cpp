// Fuzz target of the TGA reader: any bytes through CBitmap::load (and
// straight into readTga, past load's checks), then, when a picture was read,
// the operations a texture makes of it: conversions, flips and mipmaps.
// Seeds: misc/testdata/*.tga.
#include "misc/bitmap.h"
#include "misc/mem_stream.h"
#include "misc/testing/fuzz_support.h"

using namespace QXMISC;

QX_FUZZ_QUIET_INIT

namespace {

void usePicture(CBitmap& b) {
  CBitmap grey = b;
  grey.convertToAlphaLuminance();
  b.convertToRGBA();
  b.flipV();
  b.buildMipMaps();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return -1;
  for (int direct = 0; direct < 2; ++direct) {
    CMemStream f(true);
    f.fill(data, static_cast<uint32>(size));
    CBitmap b;
    try {
      if ((direct ? b.readTga(f) : b.load(f)) != 0) usePicture(b);
    } catch (const Exception&) {
    }
  }
  return 0;
}
