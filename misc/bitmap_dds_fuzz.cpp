// Fuzz target of the DDS reader: any bytes through CBitmap::load as a DDS
// file, then, when the picture was read, its decompression to RGBA and the
// DXTC1 to DXTC5 conversion.  Seeds: misc/testdata/*.dds.
#include "misc/bitmap.h"
#include "misc/mem_stream.h"
#include "misc/testing/fuzz_support.h"

using namespace QXMISC;

QX_FUZZ_QUIET_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || data[0] != 'D' || data[1] != 'D' || data[2] != 'S' || data[3] != ' ') return -1;
  CMemStream f(true);
  f.fill(data, static_cast<uint32>(size));
  CBitmap b;
  try {
    if (b.load(f) == 0) return 0;
    CBitmap copy = b;
    copy.convertToDXTC5();
    b.convertToRGBA();
  } catch (const Exception&) {
  }
  return 0;
}
