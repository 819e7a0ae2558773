// CFastMem: the block copy used by the memory streams, chosen once at start-up.
//
// memcpySSE prefetches a block of up to 64 x 64 bytes of the source and then
// copies it in 64-byte lines with non-temporal stores (the tail of under 64
// bytes, and the bytes before the first aligned line, with an ordinary copy).
// It is kept only where it beats the C library's copy: see misc/bitmap_bench.cpp
// for the measurement and useSSECopy() for the decision.
#pragma once
#include <cstddef>

namespace QXMISC {

class CFastMem {
 public:
  typedef void* (*TCopy)(void* dst, const void* src, size_t n);

  // The routine every stream copy goes through.
  static TCopy memcpy;

  // Whether the processor has SSE (processor identification flags).
  static bool hasSSE();
  // Whether the start-up choice takes memcpySSE on a processor with SSE.
  static bool useSSECopy();
  // The prefetching, non-temporal copy; needs SSE.
  static void* memcpySSE(void* dst, const void* src, size_t n);
  // The C library's copy.
  static void* memcpyStd(void* dst, const void* src, size_t n);
};

}  // namespace QXMISC
