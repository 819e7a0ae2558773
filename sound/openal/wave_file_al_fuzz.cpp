// Fuzz target of the OpenAL driver's WAV reader: any bytes as a file (a
// memory file, fmemopen), read from the start.  The data must be the whole
// sample frames present, followed by the 31 zero bytes.  Seeds: the WAV
// fixtures (build/openal-fixtures) and sound/dsound/testdata.
#include <cstdio>
#include <cstdlib>

#include "sound/openal/wave_file_al.h"

using namespace QXSOUND;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return -1;
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  CWaveData w = readWaveFileAL(file);
  std::fclose(file);
  if (w.Size > size || (w.hasData() && w.Data.size() != size_t(w.Size) + 31)) std::abort();
  for (size_t i = w.Size; i < w.Data.size(); ++i)
    if (w.Data[i] != 0) std::abort();
  return 0;
}
