// Fuzz target of the DirectSound driver's WAV parsing: any bytes as a file in
// memory.  A file that is read must keep no more than it holds, in whole
// sample frames; every other one must throw ESoundDriver.  Seeds: the WAV
// fixtures (build/openal-fixtures).
#include <cstdlib>

#include "misc/testing/fuzz_support.h"
#include "sound/dsound/wave_reader.h"

using namespace QXSOUND;

QX_FUZZ_QUIET_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return -1;
  CMemoryWaveInput in(data, size);
  try {
    CWaveContents w = readWaveDSound(in);
    const uint32_t frame = (w.Format == Stereo16 ? 4 : w.Format == Mono8 ? 1 : 2);
    if (w.Size > size || w.Size % frame != 0) std::abort();
    volatile uint8_t last = w.Size ? w.Data[w.Size - 1] : 0;
    (void)last;
  } catch (const ESoundDriver&) {
  }
  return 0;
}
