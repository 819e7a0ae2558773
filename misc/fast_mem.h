// CFastMem: the block copy every memory-stream copy goes through.
//
// The routine is a pointer set once at start-up.  A prefetching SSE copy with
// non-temporal stores (64-byte lines after touching up to 64 x 64 bytes of the
// source) was measured against the C library's memcpy by misc/bitmap_bench.cpp
// (Wine, 32-bit build): it lost at every size from 1 KB to 16 MB (ratios 1.25
// to 11), so the C library's copy is the one taken; the SSE candidate lives
// in the benchmark only.
#pragma once
#include <cstddef>

namespace QXMISC {

class CFastMem {
 public:
  typedef void* (*TCopy)(void* dst, const void* src, size_t n);

  // The routine every stream copy goes through.
  static TCopy memcpy;
  // The C library's copy.
  static void* memcpyStd(void* dst, const void* src, size_t n);
};

}  // namespace QXMISC
