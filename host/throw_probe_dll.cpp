// A probe library for the test bench: throws a support-library Exception
// across the DLL boundary, to prove the engine's module can catch it with the
// shared compiler runtime.
#include <cstdint>

#include "misc/debug.h"

extern "C" __declspec(dllexport) uint32_t QXPROBE_throw(uint32_t value) {
  if (value != 0) throw QXMISC::Exception("probe exception %u", static_cast<unsigned>(value));
  return 0;
}
