// CFastMem's routine: the C library's copy (see fast_mem.h for the choice).
#include "misc/fast_mem.h"

#include <cstring>

namespace QXMISC {

void* CFastMem::memcpyStd(void* dst, const void* src, size_t n) { return std::memcpy(dst, src, n); }

// Constant-initialised, so copies made by other start-up code are safe.
CFastMem::TCopy CFastMem::memcpy = &CFastMem::memcpyStd;

}  // namespace QXMISC
