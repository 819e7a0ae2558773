// The start-up choice of CFastMem::memcpy and the SSE block copy.
#include "misc/fast_mem.h"

#include <cstdint>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#define QX_HAVE_X86 1
#endif

namespace QXMISC {

bool CFastMem::hasSSE() {
#ifdef QX_HAVE_X86
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse");
#else
  return false;
#endif
}

// Measured by bitmap_bench (stream-sized copies, 64 bytes to 1 MB): the C
// library's copy wins at every size, so the SSE copy is not taken.
bool CFastMem::useSSECopy() { return false; }

void* CFastMem::memcpyStd(void* dst, const void* src, size_t n) { return std::memcpy(dst, src, n); }

#ifdef QX_HAVE_X86
__attribute__((target("sse"))) void* CFastMem::memcpySSE(void* dst, const void* src, size_t n) {
  uint8_t* d = static_cast<uint8_t*>(dst);
  const uint8_t* s = static_cast<const uint8_t*>(src);
  size_t head = (16 - (reinterpret_cast<uintptr_t>(d) & 15)) & 15;
  if (head > n) head = n;
  std::memcpy(d, s, head);
  d += head;
  s += head;
  n -= head;
  const size_t maxBlock = 64 * 64;
  while (n >= 64) {
    size_t block = n & ~static_cast<size_t>(63);
    if (block > maxBlock) block = maxBlock;
    for (size_t i = 0; i < block; i += 64) _mm_prefetch(reinterpret_cast<const char*>(s + i), _MM_HINT_NTA);
    for (size_t i = 0; i < block; i += 64) {
      const float* from = reinterpret_cast<const float*>(s + i);
      float* to = reinterpret_cast<float*>(d + i);
      __m128 a = _mm_loadu_ps(from);
      __m128 b = _mm_loadu_ps(from + 4);
      __m128 c = _mm_loadu_ps(from + 8);
      __m128 e = _mm_loadu_ps(from + 12);
      _mm_stream_ps(to, a);
      _mm_stream_ps(to + 4, b);
      _mm_stream_ps(to + 8, c);
      _mm_stream_ps(to + 12, e);
    }
    d += block;
    s += block;
    n -= block;
  }
  _mm_sfence();
  std::memcpy(d, s, n);
  return dst;
}
#else
void* CFastMem::memcpySSE(void* dst, const void* src, size_t n) { return std::memcpy(dst, src, n); }
#endif

// Constant-initialised, so copies made by other start-up code are safe; the
// choice below runs once during start-up.
CFastMem::TCopy CFastMem::memcpy = &CFastMem::memcpyStd;

namespace {
const bool chosen = (CFastMem::useSSECopy() && CFastMem::hasSSE())
                        ? (CFastMem::memcpy = &CFastMem::memcpySSE, true)
                        : false;
}  // namespace

}  // namespace QXMISC
