// The picture kernels (see bitmap_kernels.h).  The SSE2 and AVX2 forms are
// compiled for their instruction sets function by function, so the rest of
// the build keeps its baseline.
//
// Every function that plain code calls into vector code (QX_VECTOR_ENTRY)
// realigns the stack to 16 bytes: the 32-bit Windows ABI promises only 4, and
// GCC's SSE2 code spills to the stack with instructions that need 16.
// Nothing here is filled by a static initializer: the tables are constant
// and the form is chosen on first use, so a decode run from another file's
// static initializer works as any other.
#include "misc/bitmap_kernels.h"

#include <atomic>
#include <cstring>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#define QX_KERNELS_X86 1
#define QX_SSE2 __attribute__((target("sse2")))
#define QX_AVX2 __attribute__((target("avx2")))
#if defined(__i386__)
#define QX_VECTOR_ENTRY __attribute__((force_align_arg_pointer))
#else
#define QX_VECTOR_ENTRY
#endif
#endif

namespace QXMISC {

namespace {

inline uint32 load32(const uint8* p) {
  uint32 v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store32(uint8* p, uint32 v) { std::memcpy(p, &v, 4); }

inline uint32 swapRB(uint32 v) { return (v & 0xFF00FF00u) | ((v >> 16) & 0xFFu) | ((v & 0xFFu) << 16); }

#ifdef QX_KERNELS_X86
// AVX2 needs the processor's instructions and a system that saves the
// 256-bit registers across thread switches (XCR0 bits 1 and 2, read with
// xgetbv once the processor reports OSXSAVE).
bool detectAVX2() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const unsigned osxsave = 1u << 27, avx = 1u << 28;
  if ((c & (osxsave | avx)) != (osxsave | avx)) return false;
  unsigned xcr0, xcr0High;
  __asm__("xgetbv" : "=a"(xcr0), "=d"(xcr0High) : "c"(0));
  if ((xcr0 & 6) != 6) return false;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid_count(7, 0, a, b, c, d);
  return (b & (1u << 5)) != 0;
}
#endif

TPictureKernelForm detectBestForm() {
#ifdef QX_KERNELS_X86
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("sse2")) return PlainKernels;
  return detectAVX2() ? AVX2Kernels : SSE2Kernels;
#else
  return PlainKernels;
#endif
}

// -1 until the first call detects the processor's forms.  Atomic and
// constant-initialized: threads that race to the first call all store the
// same value.
const int FormUnknown = -1;
std::atomic<int> BestForm(FormUnknown);
// The form taken (setPictureKernelsForm); read by every call.
std::atomic<int> Form(FormUnknown);

TPictureKernelForm bestForm() {
  int best = BestForm.load(std::memory_order_relaxed);
  if (best == FormUnknown) {
    best = detectBestForm();
    BestForm.store(best, std::memory_order_relaxed);
  }
  return static_cast<TPictureKernelForm>(best);
}

TPictureKernelForm form() {
  int f = Form.load(std::memory_order_relaxed);
  if (f == FormUnknown) {
    // A form set meanwhile by setPictureKernelsForm is kept.
    f = bestForm();
    int expected = FormUnknown;
    if (!Form.compare_exchange_strong(expected, f, std::memory_order_relaxed)) f = expected;
  }
  return static_cast<TPictureKernelForm>(f);
}

inline bool useSSE2() { return form() >= SSE2Kernels; }

#ifdef QX_KERNELS_X86
QX_SSE2 QX_VECTOR_ENTRY void swapRedBlueSSE2(const uint8* src, uint8* dst, size_t pixels) {
  const __m128i keep = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
  const __m128i low = _mm_set1_epi32(0xFF);
  size_t i = 0;
  for (; i + 4 <= pixels; i += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 4 * i));
    __m128i r = _mm_or_si128(_mm_and_si128(v, keep),
                             _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), low),
                                          _mm_slli_epi32(_mm_and_si128(v, low), 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * i), r);
  }
  for (; i < pixels; ++i) store32(dst + 4 * i, swapRB(load32(src + 4 * i)));
}

// Four destination texels from eight texels of each of two rows, in bytes:
// with x = avg(a, b) and y = avg(c, d) (each rounded up), avg(x, y) is one
// above (a + b + c + d + 2) >> 2 exactly when x + y is odd and a + b or c + d
// is odd, so that bit is taken off.
QX_SSE2 inline __m128i halve8(const uint8* row0, const uint8* row1) {
  const __m128i one = _mm_set1_epi8(1);
  __m128 a0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row0)));
  __m128 a1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row0 + 16)));
  __m128 b0 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row1)));
  __m128 b1 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row1 + 16)));
  __m128i a = _mm_castps_si128(_mm_shuffle_ps(a0, a1, _MM_SHUFFLE(2, 0, 2, 0)));
  __m128i b = _mm_castps_si128(_mm_shuffle_ps(a0, a1, _MM_SHUFFLE(3, 1, 3, 1)));
  __m128i c = _mm_castps_si128(_mm_shuffle_ps(b0, b1, _MM_SHUFFLE(2, 0, 2, 0)));
  __m128i d = _mm_castps_si128(_mm_shuffle_ps(b0, b1, _MM_SHUFFLE(3, 1, 3, 1)));
  __m128i x = _mm_avg_epu8(a, b), y = _mm_avg_epu8(c, d);
  __m128i oddPair = _mm_or_si128(_mm_xor_si128(a, b), _mm_xor_si128(c, d));
  __m128i fix = _mm_and_si128(_mm_and_si128(_mm_xor_si128(x, y), oddPair), one);
  return _mm_sub_epi8(_mm_avg_epu8(x, y), fix);
}
#endif

// One destination texel from the 2 x 2 texels at a and b (the next row).
inline void halve1(const uint8* a, const uint8* b, uint8* d) {
  for (int ch = 0; ch < 4; ++ch) d[ch] = static_cast<uint8>((a[ch] + a[4 + ch] + b[ch] + b[4 + ch] + 2) >> 2);
}

// One row of a level whose sides both halve: w2 destination texels from the
// rows at row0 and row1.
typedef void (*THalveRow)(const uint8* row0, const uint8* row1, uint32 w2, uint8* dst);

void halveRowPlain(const uint8* row0, const uint8* row1, uint32 w2, uint8* dst) {
  for (uint32 x = 0; x < w2; ++x) halve1(row0 + 8 * x, row1 + 8 * x, dst + 4 * x);
}

#ifdef QX_KERNELS_X86
QX_SSE2 QX_VECTOR_ENTRY void halveRowSSE2(const uint8* row0, const uint8* row1, uint32 w2, uint8* dst) {
  uint32 x = 0;
  for (; x + 4 <= w2; x += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * x), halve8(row0 + 8 * x, row1 + 8 * x));
  for (; x < w2; ++x) halve1(row0 + 8 * x, row1 + 8 * x, dst + 4 * x);
}

// Eight destination texels from sixteen texels of each of two rows.  The rule
// of halve8 is symmetric in the two directions, so here the rows are averaged
// first (their odd sums noted), then the even and odd texels gathered within
// each 128-bit half; that leaves the 64-bit quarters in the order 0, 2, 1, 3.
QX_AVX2 inline __m256i halve16(const uint8* row0, const uint8* row1) {
  const __m256i one = _mm256_set1_epi8(1);
  const __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row0));
  const __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row0 + 32));
  const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row1));
  const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row1 + 32));
  const __m256 x0 = _mm256_castsi256_ps(_mm256_avg_epu8(a0, b0)), x1 = _mm256_castsi256_ps(_mm256_avg_epu8(a1, b1));
  const __m256 o0 = _mm256_castsi256_ps(_mm256_xor_si256(a0, b0)), o1 = _mm256_castsi256_ps(_mm256_xor_si256(a1, b1));
  const __m256i x = _mm256_castps_si256(_mm256_shuffle_ps(x0, x1, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m256i y = _mm256_castps_si256(_mm256_shuffle_ps(x0, x1, _MM_SHUFFLE(3, 1, 3, 1)));
  const __m256i oddPair = _mm256_castps_si256(_mm256_or_ps(_mm256_shuffle_ps(o0, o1, _MM_SHUFFLE(2, 0, 2, 0)),
                                                           _mm256_shuffle_ps(o0, o1, _MM_SHUFFLE(3, 1, 3, 1))));
  const __m256i fix = _mm256_and_si256(_mm256_and_si256(_mm256_xor_si256(x, y), oddPair), one);
  return _mm256_permute4x64_epi64(_mm256_sub_epi8(_mm256_avg_epu8(x, y), fix), _MM_SHUFFLE(3, 1, 2, 0));
}

QX_AVX2 QX_VECTOR_ENTRY void halveRowAVX2(const uint8* row0, const uint8* row1, uint32 w2, uint8* dst) {
  uint32 x = 0;
  for (; x + 8 <= w2; x += 8)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * x), halve16(row0 + 8 * x, row1 + 8 * x));
  for (; x + 4 <= w2; x += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 4 * x), halve8(row0 + 8 * x, row1 + 8 * x));
  for (; x < w2; ++x) halve1(row0 + 8 * x, row1 + 8 * x, dst + 4 * x);
}
#endif

// The row kernel of the form taken.
THalveRow halveRowOfForm() {
#ifdef QX_KERNELS_X86
  if (form() == AVX2Kernels) return halveRowAVX2;
  if (useSSE2()) return halveRowSSE2;
#endif
  return halveRowPlain;
}

void halveRGBA(const uint8* src, uint32 w, uint32 h, uint8* dst) {
  const THalveRow halveRow = halveRowOfForm();
  const uint32 w2 = w / 2, h2 = h / 2;
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  for (uint32 y = 0; y < h2; ++y) {
    const uint8* row0 = src + 2 * y * rowBytes;
    halveRow(row0, row0 + rowBytes, w2, dst + static_cast<size_t>(y) * w2 * 4);
  }
}

// ---- DXTC ----

template <CBitmap::TPixelFormat F>
constexpr size_t blockBytesOf() {
  return F == CBitmap::DXTC1 || F == CBitmap::DXTC1Alpha ? 8 : 16;
}

inline uint32 read16(const uint8* p) { return p[0] | (p[1] << 8); }

// 5- and 6-bit channels expanded to 8 bits: (c << 3) | (c >> 2), (c << 2) | (c >> 4).
// Computed by the compiler (constexpr): constant data, never initialized at
// run time.
struct CExpandTables {
  uint32 Five[32], Six[64];
  constexpr CExpandTables() : Five(), Six() {
    for (uint32 c = 0; c < 32; ++c) Five[c] = (c << 3) | (c >> 2);
    for (uint32 c = 0; c < 64; ++c) Six[c] = (c << 2) | (c >> 4);
  }
};
constexpr CExpandTables Expand;

// The colour block's palette as RGBA words; alpha 255, and index 3 of the
// three-colour mode transparent black when `punchThrough`.  Red and blue are
// computed together, 16 bits apart (no channel's sum reaches the other's).
inline void colourPalette(const uint8* block, bool punchThrough, uint32 pal[4]) {
  const uint32 c0 = read16(block), c1 = read16(block + 2);
  const uint32 rb0 = Expand.Five[c0 >> 11] | (Expand.Five[c0 & 31] << 16), g0 = Expand.Six[(c0 >> 5) & 63];
  const uint32 rb1 = Expand.Five[c1 >> 11] | (Expand.Five[c1 & 31] << 16), g1 = Expand.Six[(c1 >> 5) & 63];
  pal[0] = rb0 | (g0 << 8) | 0xFF000000u;
  pal[1] = rb1 | (g1 << 8) | 0xFF000000u;
  if (c0 > c1) {
    pal[2] = (((171 * rb0 + 85 * rb1) >> 8) & 0x00FF00FFu) | (((171 * g0 + 85 * g1) >> 8) << 8) | 0xFF000000u;
    pal[3] = (((85 * rb0 + 171 * rb1) >> 8) & 0x00FF00FFu) | (((85 * g0 + 171 * g1) >> 8) << 8) | 0xFF000000u;
  } else {
    pal[2] = (((rb0 + rb1) >> 1) & 0x00FF00FFu) | (((g0 + g1) >> 1) << 8) | 0xFF000000u;
    pal[3] = punchThrough ? 0u : 0xFF000000u;
  }
}

inline void alphaPalette5(const uint8* block, uint32 pal[8]) {
  const uint32 a0 = block[0], a1 = block[1];
  pal[0] = a0;
  pal[1] = a1;
  if (a0 > a1) {
    static const uint32 t[6] = {219, 183, 146, 110, 73, 37};
    for (int k = 0; k < 6; ++k) pal[2 + k] = ((256 - t[k]) * a1 + t[k] * a0) >> 8;
  } else {
    static const uint32 t[4] = {204, 154, 102, 51};
    for (int k = 0; k < 4; ++k) pal[2 + k] = ((256 - t[k]) * a1 + t[k] * a0) >> 8;
    pal[6] = 0;
    pal[7] = 255;
  }
}

// One block's 16 texels into rows `stride` bytes apart; the block is read
// before the texels are written (the texels may cover it).
template <CBitmap::TPixelFormat F>
inline void decodeBlock(const uint8* block, uint8* out, uint32 stride) {
  const uint8* colour = F == CBitmap::DXTC1 || F == CBitmap::DXTC1Alpha ? block : block + 8;
  uint32 pal[4];
  colourPalette(colour, F == CBitmap::DXTC1Alpha, pal);
  const uint32 indices = load32(colour + 4);
  if (F == CBitmap::DXTC1 || F == CBitmap::DXTC1Alpha) {
    for (uint32 y = 0; y < 4; ++y) {
      uint8* row = out + y * stride;
      const uint32 bits = indices >> (8 * y);
      store32(row, pal[bits & 3]);
      store32(row + 4, pal[(bits >> 2) & 3]);
      store32(row + 8, pal[(bits >> 4) & 3]);
      store32(row + 12, pal[(bits >> 6) & 3]);
    }
  } else if (F == CBitmap::DXTC3) {
    // The explicit alpha v as the word's top byte: v x 17.
    static const uint32 alpha4[16] = {0x00000000u, 0x11000000u, 0x22000000u, 0x33000000u, 0x44000000u, 0x55000000u,
                                      0x66000000u, 0x77000000u, 0x88000000u, 0x99000000u, 0xAA000000u, 0xBB000000u,
                                      0xCC000000u, 0xDD000000u, 0xEE000000u, 0xFF000000u};
    for (int k = 0; k < 4; ++k) pal[k] &= 0x00FFFFFFu;
    uint32 alphaRows[2];
    std::memcpy(alphaRows, block, 8);
    for (uint32 y = 0; y < 4; ++y) {
      uint8* row = out + y * stride;
      const uint32 bits = indices >> (8 * y);
      const uint32 alphas = (alphaRows[y >> 1] >> (16 * (y & 1))) & 0xFFFFu;
      store32(row, pal[bits & 3] | alpha4[alphas & 15]);
      store32(row + 4, pal[(bits >> 2) & 3] | alpha4[(alphas >> 4) & 15]);
      store32(row + 8, pal[(bits >> 4) & 3] | alpha4[(alphas >> 8) & 15]);
      store32(row + 12, pal[(bits >> 6) & 3] | alpha4[alphas >> 12]);
    }
  } else {
    for (int k = 0; k < 4; ++k) pal[k] &= 0x00FFFFFFu;
    uint32 apal[8];
    alphaPalette5(block, apal);
    for (int k = 0; k < 8; ++k) apal[k] <<= 24;
    // The 48 index bits as two 24-bit halves, rows 0-1 and rows 2-3.
    const uint32 half[2] = {block[2] | (block[3] << 8) | (static_cast<uint32>(block[4]) << 16),
                            block[5] | (block[6] << 8) | (static_cast<uint32>(block[7]) << 16)};
    for (uint32 y = 0; y < 4; ++y) {
      uint8* row = out + y * stride;
      const uint32 bits = indices >> (8 * y);
      const uint32 a = half[y >> 1] >> (12 * (y & 1));
      store32(row, pal[bits & 3] | apal[a & 7]);
      store32(row + 4, pal[(bits >> 2) & 3] | apal[(a >> 3) & 7]);
      store32(row + 8, pal[(bits >> 4) & 3] | apal[(a >> 6) & 7]);
      store32(row + 12, pal[(bits >> 6) & 3] | apal[(a >> 9) & 7]);
    }
  }
}

#ifdef QX_KERNELS_X86
// A colour block's palette entries 0 and 2 in every lane, and their
// differences from entries 1 and 3.
struct CColourRows {
  __m128i P0, X01, P2, X23;
};

// The colour block's palette (the rules of colourPalette) in 16-bit lanes,
// both modes computed and one picked by a mask.  The end points' channels
// are expanded where they lie: (c << 3) | (c >> 2) is c x 33 / 4 and
// (c << 2) | (c >> 4) is c x 65 / 16, rounded down, each one high-half
// multiply of the field (blue moved up to the top first).  Alpha is 255
// when `Opaque`, else 0 (the caller adds its own).
template <bool PunchThrough, bool Opaque>
QX_SSE2 inline CColourRows colourRowsSSE2(const uint8* colour) {
  const uint32 c0 = read16(colour), c1 = read16(colour + 2);
  const __m128i zero = _mm_setzero_si128();
  const __m128i up = _mm_setr_epi16(1, 1, 2048, 0, 1, 1, 2048, 0);
  const short r = static_cast<short>(0xF800), g = 0x07E0;
  const __m128i field = _mm_setr_epi16(r, g, r, 0, r, g, r, 0);
  const __m128i scale = _mm_setr_epi16(264, 8320, 264, 0, 264, 8320, 264, 0);
  const __m128i alpha = Opaque ? _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255) : zero;
  __m128i c = _mm_cvtsi32_si128(static_cast<int>(c0 | (c1 << 16)));
  c = _mm_unpacklo_epi16(c, c);
  c = _mm_unpacklo_epi32(c, c);
  const __m128i ends = _mm_or_si128(_mm_mulhi_epu16(_mm_and_si128(_mm_mullo_epi16(c, up), field), scale), alpha);
  const __m128i e0 = _mm_unpacklo_epi64(ends, ends), e1 = _mm_unpackhi_epi64(ends, ends);
  const __m128i w0 = _mm_setr_epi16(171, 171, 171, 171, 85, 85, 85, 85);
  const __m128i w1 = _mm_setr_epi16(85, 85, 85, 85, 171, 171, 171, 171);
  const __m128i thirds = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(e0, w0), _mm_mullo_epi16(e1, w1)), 8);
  const __m128i half = _mm_srli_epi16(_mm_add_epi16(e0, e1), 1);
  const __m128i three = _mm_unpacklo_epi64(half, PunchThrough ? zero : alpha);
  const __m128i four = _mm_set1_epi16(static_cast<short>(-static_cast<int>(c0 > c1)));
  const __m128i middle = _mm_or_si128(_mm_and_si128(four, thirds), _mm_andnot_si128(four, three));
  const __m128i p = _mm_packus_epi16(ends, middle);
  CColourRows rows;
  rows.P0 = _mm_shuffle_epi32(p, 0x00);
  rows.X01 = _mm_xor_si128(rows.P0, _mm_shuffle_epi32(p, 0x55));
  rows.P2 = _mm_shuffle_epi32(p, 0xAA);
  rows.X23 = _mm_xor_si128(rows.P2, _mm_shuffle_epi32(p, 0xFF));
  return rows;
}

// The four texels of a row from its index byte (the low byte of every lane
// of `bits`): lane p takes the entry its bits 2p and 2p + 1 pick, chosen by
// masks (SSE2 has no variable shuffle).
QX_SSE2 inline __m128i colourRow(const CColourRows& c, __m128i bits) {
  const __m128i lowBit = _mm_setr_epi32(1, 4, 16, 64), highBit = _mm_setr_epi32(2, 8, 32, 128);
  const __m128i lo = _mm_cmpeq_epi32(_mm_and_si128(bits, lowBit), lowBit);
  const __m128i hi = _mm_cmpeq_epi32(_mm_and_si128(bits, highBit), highBit);
  const __m128i t0 = _mm_xor_si128(c.P0, _mm_and_si128(c.X01, lo));
  const __m128i t1 = _mm_xor_si128(c.P2, _mm_and_si128(c.X23, lo));
  return _mm_xor_si128(t0, _mm_and_si128(_mm_xor_si128(t0, t1), hi));
}

// A row of explicit alphas (its 16 bits in the low four 16-bit lanes) as the
// top bytes of four texels: nibble p moved to bits 12-15 of the lane's upper
// half by a multiply, then v x 17 = (v << 4) | v.
QX_SSE2 inline __m128i explicitAlphaRow(__m128i word) {
  const __m128i mask = _mm_setr_epi16(0, 0x000F, 0, 0x00F0, 0, 0x0F00, 0, static_cast<short>(0xF000));
  const __m128i scale = _mm_setr_epi16(0, 4096, 0, 256, 0, 16, 0, 1);
  const __m128i h = _mm_mullo_epi16(_mm_and_si128(_mm_shuffle_epi32(word, 0x44), mask), scale);
  return _mm_or_si128(h, _mm_srli_epi16(h, 4));
}

// The eight alphas of alphaPalette5 in the low bytes of 16-bit lanes.  The
// weights of the two end points add up to 256 in both modes, so entry k is
// (256 a1 + w_k (a0 - a1)) >> 8: the sum lies in 0..65280, so the 16-bit
// lanes' wrap-around leaves it exact.  The six-alpha mode's last two
// entries are 0 and 255.
QX_SSE2 inline __m128i alphaPaletteSSE2(const uint8* block) {
  const __m128i w8 = _mm_setr_epi16(256, 0, 219, 183, 146, 110, 73, 37);
  const __m128i w6 = _mm_setr_epi16(256, 0, 204, 154, 102, 51, 0, 0);
  const __m128i lastTwo = _mm_setr_epi16(0, 0, 0, 0, 0, 0, -1, -1);
  const __m128i top = _mm_setr_epi16(0, 0, 0, 0, 0, 0, 0, 255);
  const __m128i ends = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(read16(block))), _mm_setzero_si128());
  const __m128i a0 = _mm_shuffle_epi32(_mm_shufflelo_epi16(ends, 0x00), 0x00);
  const __m128i a1 = _mm_shuffle_epi32(_mm_shufflelo_epi16(ends, 0x55), 0x00);
  const __m128i eight = _mm_cmpgt_epi16(a0, a1);
  const __m128i w = _mm_xor_si128(w6, _mm_and_si128(eight, _mm_xor_si128(w6, w8)));
  const __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(a1, 8), _mm_mullo_epi16(w, _mm_sub_epi16(a0, a1))), 8);
  const __m128i fixed = _mm_andnot_si128(eight, lastTwo);
  return _mm_or_si128(_mm_andnot_si128(fixed, v), _mm_and_si128(fixed, top));
}

// The 16 three-bit alpha indices (the 48 bits after the end points) as
// bytes in texel order: the four 12-bit rows moved to the low lanes by
// 64-bit shifts, each row spread over four 16-bit lanes, index p moved to
// bits 13-15 of its lane by a multiply (the bits above fall out) and down.
QX_SSE2 inline __m128i alphaIndicesSSE2(const uint8* block) {
  const __m128i field = _mm_srli_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(block)), 16);
  const __m128i r01 = _mm_unpacklo_epi16(field, _mm_srli_epi64(field, 12));
  const __m128i r23 = _mm_unpacklo_epi16(_mm_srli_epi64(field, 24), _mm_srli_epi64(field, 36));
  __m128i rows = _mm_unpacklo_epi32(r01, r23);
  rows = _mm_unpacklo_epi16(rows, rows);
  const __m128i up = _mm_setr_epi16(8192, 1024, 128, 16, 8192, 1024, 128, 16);
  const __m128i i01 = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi32(rows, rows), up), 13);
  const __m128i i23 = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi32(rows, rows), up), 13);
  return _mm_packus_epi16(i01, i23);
}

// The bytes where `index` equals K, taken from palette entry K (lane K % 4
// of `entries`, whose 32-bit lanes hold entries repeated four times).
template <int K>
QX_SSE2 inline __m128i pickAlpha(__m128i index, __m128i entries) {
  return _mm_and_si128(_mm_cmpeq_epi8(index, _mm_set1_epi8(K)), _mm_shuffle_epi32(entries, (K & 3) * 0x55));
}

// The 16 alphas of a DXTC5 block as bytes in texel order: each palette entry
// spread over a register and kept where the index equals its number.
QX_SSE2 inline __m128i interpolatedAlphasSSE2(const uint8* block) {
  const __m128i index = alphaIndicesSSE2(block);
  __m128i p = _mm_packus_epi16(alphaPaletteSSE2(block), _mm_setzero_si128());
  p = _mm_unpacklo_epi8(p, p);
  const __m128i p0123 = _mm_unpacklo_epi16(p, p), p4567 = _mm_unpackhi_epi16(p, p);
  const __m128i a = _mm_or_si128(_mm_or_si128(pickAlpha<0>(index, p0123), pickAlpha<1>(index, p0123)),
                                 _mm_or_si128(pickAlpha<2>(index, p0123), pickAlpha<3>(index, p0123)));
  const __m128i b = _mm_or_si128(_mm_or_si128(pickAlpha<4>(index, p4567), pickAlpha<5>(index, p4567)),
                                 _mm_or_si128(pickAlpha<6>(index, p4567), pickAlpha<7>(index, p4567)));
  return _mm_or_si128(a, b);
}

// One block's rows as 128-bit stores; the block is read before any store.
template <CBitmap::TPixelFormat F>
QX_SSE2 inline void decodeBlockSSE2(const uint8* block, uint8* out, uint32 stride) {
  const bool colourOnly = F == CBitmap::DXTC1 || F == CBitmap::DXTC1Alpha;
  const uint8* colour = colourOnly ? block : block + 8;
  const CColourRows c = colourRowsSSE2<F == CBitmap::DXTC1Alpha, colourOnly>(colour);
  __m128i bits = _mm_set1_epi32(static_cast<int>(load32(colour + 4)));
  __m128i alpha[4];
  if (F == CBitmap::DXTC3) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(block));
    alpha[0] = explicitAlphaRow(_mm_shufflelo_epi16(a, 0x00));
    alpha[1] = explicitAlphaRow(_mm_shufflelo_epi16(a, 0x55));
    alpha[2] = explicitAlphaRow(_mm_shufflelo_epi16(a, 0xAA));
    alpha[3] = explicitAlphaRow(_mm_shufflelo_epi16(a, 0xFF));
  } else if (F == CBitmap::DXTC5) {
    // Each alpha into the top byte of its texel's word.
    const __m128i zero = _mm_setzero_si128(), a = interpolatedAlphasSSE2(block);
    const __m128i a01 = _mm_unpacklo_epi8(zero, a), a23 = _mm_unpackhi_epi8(zero, a);
    alpha[0] = _mm_unpacklo_epi16(zero, a01);
    alpha[1] = _mm_unpackhi_epi16(zero, a01);
    alpha[2] = _mm_unpacklo_epi16(zero, a23);
    alpha[3] = _mm_unpackhi_epi16(zero, a23);
  }
#pragma GCC unroll 4
  for (uint32 y = 0; y < 4; ++y, bits = _mm_srli_epi32(bits, 8)) {
    __m128i row = colourRow(c, bits);
    if (!colourOnly) row = _mm_or_si128(row, alpha[y]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + y * stride), row);
  }
}

template <CBitmap::TPixelFormat F>
QX_SSE2 QX_VECTOR_ENTRY void decodeRowSSE2(const uint8* blocks, uint32 count, uint8* out, uint32 stride) {
  for (uint32 c = count; c-- > 0;) decodeBlockSSE2<F>(blocks + c * blockBytesOf<F>(), out + 16 * c, stride);
}

// ---- DXTC, two blocks at a time (AVX2) ----
//
// Blocks A and B, side by side in a row, are decoded together: each 128-bit
// lane of the palette registers holds one block's palette (lane 0 A's, lane 1
// B's), and every texel row of both blocks leaves as one 256-bit store (A's
// four texels, then B's).  Texels are picked from the palettes by variable
// 32-bit permutes, their indices moved down by variable shifts.

// The colour palettes of two blocks: in each 128-bit lane of `x`, the low 8
// bytes a colour block (end points, then indices).  The rules and the 16-bit
// arithmetic of colourRowsSSE2; answers each lane's four entries as RGBA
// words (alpha 255 when `Opaque`, else 0).
template <bool PunchThrough, bool Opaque>
QX_AVX2 inline __m256i colourPalettesAVX2(__m256i x) {
  const __m256i spread = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3, 0, 1, 0, 1, 0, 1, 0, 1, 2,
                                          3, 2, 3, 2, 3, 2, 3);
  const __m256i c = _mm256_shuffle_epi8(x, spread);
  const __m256i up = _mm256_setr_epi16(1, 1, 2048, 0, 1, 1, 2048, 0, 1, 1, 2048, 0, 1, 1, 2048, 0);
  const short r = static_cast<short>(0xF800), g = 0x07E0;
  const __m256i field = _mm256_setr_epi16(r, g, r, 0, r, g, r, 0, r, g, r, 0, r, g, r, 0);
  const __m256i scale = _mm256_setr_epi16(264, 8320, 264, 0, 264, 8320, 264, 0, 264, 8320, 264, 0, 264, 8320, 264, 0);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alpha =
      Opaque ? _mm256_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255) : zero;
  const __m256i ends =
      _mm256_or_si256(_mm256_mulhi_epu16(_mm256_and_si256(_mm256_mullo_epi16(c, up), field), scale), alpha);
  const __m256i e0 = _mm256_unpacklo_epi64(ends, ends), e1 = _mm256_unpackhi_epi64(ends, ends);
  const __m256i w0 = _mm256_setr_epi16(171, 171, 171, 171, 85, 85, 85, 85, 171, 171, 171, 171, 85, 85, 85, 85);
  const __m256i w1 = _mm256_setr_epi16(85, 85, 85, 85, 171, 171, 171, 171, 85, 85, 85, 85, 171, 171, 171, 171);
  const __m256i thirds =
      _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(e0, w0), _mm256_mullo_epi16(e1, w1)), 8);
  const __m256i half = _mm256_srli_epi16(_mm256_add_epi16(e0, e1), 1);
  const __m256i three = _mm256_unpacklo_epi64(half, PunchThrough ? zero : alpha);
  // c0 <= c1 (unsigned) in every lane of the block: the three-colour mode.
  const __m256i c0 = _mm256_shuffle_epi32(c, 0x00), c1 = _mm256_shuffle_epi32(c, 0xAA);
  const __m256i threeColour = _mm256_cmpeq_epi16(_mm256_max_epu16(c0, c1), c1);
  return _mm256_packus_epi16(ends, _mm256_blendv_epi8(thirds, three, threeColour));
}

// Texel row `Y` of both blocks from their palettes; `bits` holds A's 32
// index bits in lanes 0-3, B's in lanes 4-7.
template <int Y>
QX_AVX2 inline __m256i colourRowAVX2(__m256i palettes, __m256i bits) {
  const __m256i shifts = _mm256_setr_epi32(8 * Y, 8 * Y + 2, 8 * Y + 4, 8 * Y + 6, 8 * Y, 8 * Y + 2, 8 * Y + 4,
                                           8 * Y + 6);
  const __m256i three = _mm256_set1_epi32(3), secondBlock = _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4);
  const __m256i index = _mm256_or_si256(_mm256_and_si256(_mm256_srlv_epi32(bits, shifts), three), secondBlock);
  return _mm256_permutevar8x32_epi32(palettes, index);
}

// The explicit alphas of texel row `Y` of both blocks, as the words' top
// bytes: `rows` holds A's 32 bits of rows Y & ~1 and Y | 1 in lanes 0-3, B's
// in lanes 4-7; nibble p is moved to bits 28-31, then v x 17 = v | v >> 4.
template <int Y>
QX_AVX2 inline __m256i explicitAlphaRowAVX2(__m256i rows) {
  const int p = 16 * (Y & 1);
  const __m256i shifts =
      _mm256_setr_epi32(28 - p, 24 - p, 20 - p, 16 - p, 28 - p, 24 - p, 20 - p, 16 - p);
  const __m256i h = _mm256_and_si256(_mm256_sllv_epi32(rows, shifts), _mm256_set1_epi32(static_cast<int>(0xF0000000u)));
  return _mm256_or_si256(h, _mm256_srli_epi32(h, 4));
}

// The alpha palettes of two DXTC5 blocks (the rules of alphaPaletteSSE2): in
// each 128-bit lane of `x`, bytes 8 and 9 the end points.  Answers the eight
// entries of each block as words with the alpha in the top byte (A's in
// `a`, B's in `b`), ready for a permute.
QX_AVX2 inline void alphaPalettesAVX2(__m256i x, __m256i& a, __m256i& b) {
  const char n = -1;
  const __m256i first = _mm256_setr_epi8(8, n, 8, n, 8, n, 8, n, 8, n, 8, n, 8, n, 8, n, 8, n, 8, n, 8, n, 8, n, 8, n,
                                         8, n, 8, n, 8, n);
  const __m256i second = _mm256_setr_epi8(9, n, 9, n, 9, n, 9, n, 9, n, 9, n, 9, n, 9, n, 9, n, 9, n, 9, n, 9, n, 9,
                                          n, 9, n, 9, n, 9, n);
  const __m256i w8 = _mm256_setr_epi16(256, 0, 219, 183, 146, 110, 73, 37, 256, 0, 219, 183, 146, 110, 73, 37);
  const __m256i w6 = _mm256_setr_epi16(256, 0, 204, 154, 102, 51, 0, 0, 256, 0, 204, 154, 102, 51, 0, 0);
  const __m256i lastTwo = _mm256_setr_epi16(0, 0, 0, 0, 0, 0, -1, -1, 0, 0, 0, 0, 0, 0, -1, -1);
  const short top = static_cast<short>(0xFF00);
  const __m256i fixedValues = _mm256_setr_epi16(0, 0, 0, 0, 0, 0, 0, top, 0, 0, 0, 0, 0, 0, 0, top);
  const __m256i a0 = _mm256_shuffle_epi8(x, first), a1 = _mm256_shuffle_epi8(x, second);
  const __m256i eight = _mm256_cmpgt_epi16(a0, a1);
  const __m256i w = _mm256_blendv_epi8(w6, w8, eight);
  const __m256i sum = _mm256_add_epi16(_mm256_slli_epi16(a1, 8), _mm256_mullo_epi16(w, _mm256_sub_epi16(a0, a1)));
  const __m256i v = _mm256_blendv_epi8(_mm256_and_si256(sum, _mm256_set1_epi16(top)), fixedValues,
                                       _mm256_andnot_si256(eight, lastTwo));
  // Lane 0: A's entries 0-3, B's 0-3; lane 1: A's 4-7, B's 4-7.
  const __m256i q = _mm256_permute4x64_epi64(v, _MM_SHUFFLE(3, 1, 2, 0));
  a = _mm256_unpacklo_epi16(_mm256_setzero_si256(), q);
  b = _mm256_unpackhi_epi16(_mm256_setzero_si256(), q);
}

// The 3-bit alpha indices of eight texels (two rows) from the 32 bits at
// `p`: texel k's index in the low bits of lane k (the bits above are not
// read by the permute).
QX_AVX2 inline __m256i alphaIndicesAVX2(const uint8* p) {
  const __m256i shifts = _mm256_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21);
  return _mm256_srlv_epi32(_mm256_set1_epi32(static_cast<int>(load32(p))), shifts);
}

// Rows Y and Y + 1 of both blocks' interpolated alphas, from the two blocks'
// palettes and the two blocks' index bits of those rows (at pa and pb).
QX_AVX2 inline void interpolatedAlphaRowsAVX2(__m256i a, __m256i b, const uint8* pa, const uint8* pb, __m256i& row0,
                                              __m256i& row1) {
  const __m256i ra = _mm256_permutevar8x32_epi32(a, alphaIndicesAVX2(pa));
  const __m256i rb = _mm256_permutevar8x32_epi32(b, alphaIndicesAVX2(pb));
  row0 = _mm256_permute2x128_si256(ra, rb, 0x20);
  row1 = _mm256_permute2x128_si256(ra, rb, 0x31);
}

QX_AVX2 inline void storeRow(uint8* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }

// Two neighbouring blocks at `blocks` to the texels at `out`; both blocks are
// read before any store.
template <CBitmap::TPixelFormat F>
QX_AVX2 inline void decodePairAVX2(const uint8* blocks, uint8* out, uint32 stride) {
  if (F == CBitmap::DXTC1 || F == CBitmap::DXTC1Alpha) {
    const __m256i x = _mm256_permute4x64_epi64(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks))), _MM_SHUFFLE(1, 1, 0, 0));
    const __m256i pal = colourPalettesAVX2<F == CBitmap::DXTC1Alpha, true>(x);
    const __m256i bits = _mm256_shuffle_epi32(x, 0x55);
    storeRow(out, colourRowAVX2<0>(pal, bits));
    storeRow(out + stride, colourRowAVX2<1>(pal, bits));
    storeRow(out + 2 * stride, colourRowAVX2<2>(pal, bits));
    storeRow(out + 3 * stride, colourRowAVX2<3>(pal, bits));
    return;
  }
  // Lane 0: A's colour block, then its alpha block; lane 1 the same of B.
  const __m256i x = _mm256_permute4x64_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks)),
                                             _MM_SHUFFLE(2, 3, 0, 1));
  const __m256i pal = colourPalettesAVX2<false, false>(x);
  const __m256i bits = _mm256_shuffle_epi32(x, 0x55);
  __m256i alpha0, alpha1, alpha2, alpha3;
  if (F == CBitmap::DXTC3) {
    const __m256i rows01 = _mm256_shuffle_epi32(x, 0xAA), rows23 = _mm256_shuffle_epi32(x, 0xFF);
    alpha0 = explicitAlphaRowAVX2<0>(rows01);
    alpha1 = explicitAlphaRowAVX2<1>(rows01);
    alpha2 = explicitAlphaRowAVX2<2>(rows23);
    alpha3 = explicitAlphaRowAVX2<3>(rows23);
  } else {
    __m256i a, b;
    alphaPalettesAVX2(x, a, b);
    interpolatedAlphaRowsAVX2(a, b, blocks + 2, blocks + 18, alpha0, alpha1);
    interpolatedAlphaRowsAVX2(a, b, blocks + 5, blocks + 21, alpha2, alpha3);
  }
  storeRow(out, _mm256_or_si256(colourRowAVX2<0>(pal, bits), alpha0));
  storeRow(out + stride, _mm256_or_si256(colourRowAVX2<1>(pal, bits), alpha1));
  storeRow(out + 2 * stride, _mm256_or_si256(colourRowAVX2<2>(pal, bits), alpha2));
  storeRow(out + 3 * stride, _mm256_or_si256(colourRowAVX2<3>(pal, bits), alpha3));
}

// From the row's end: pairs of blocks, then (an odd count) block 0 alone in
// the SSE2 form.  A pair's texels lie at or after its first block.
template <CBitmap::TPixelFormat F>
QX_AVX2 QX_VECTOR_ENTRY void decodeRowAVX2(const uint8* blocks, uint32 count, uint8* out, uint32 stride) {
  const size_t bb = blockBytesOf<F>();
  uint32 c = count;
  for (; c >= 2; c -= 2) decodePairAVX2<F>(blocks + (c - 2) * bb, out + 16 * (c - 2), stride);
  if (c) decodeBlockSSE2<F>(blocks, out, stride);
}
#endif

template <CBitmap::TPixelFormat F>
void decodeRowPlain(const uint8* blocks, uint32 count, uint8* out, uint32 stride) {
  for (uint32 c = count; c-- > 0;) decodeBlock<F>(blocks + c * blockBytesOf<F>(), out + 16 * c, stride);
}

// One row of `count` blocks to the texels of its four rows at `out`, from the
// last block to the first.
typedef void (*TDecodeBlockRow)(const uint8* blocks, uint32 count, uint8* out, uint32 stride);

template <CBitmap::TPixelFormat F>
TDecodeBlockRow decodeRowOfForm() {
#ifdef QX_KERNELS_X86
  if (form() == AVX2Kernels) return decodeRowAVX2<F>;
  if (useSSE2()) return decodeRowSSE2<F>;
#endif
  return decodeRowPlain<F>;
}

// From the last block to the first: a block's texels lie at or after the
// block itself, so the blocks may sit at the start of the texel storage.
template <CBitmap::TPixelFormat F>
void decodeLevel(const uint8* blocks, uint32 blocksPerRow, uint32 blockRows, uint8* rgba, uint32 stride) {
  const TDecodeBlockRow decodeRow = decodeRowOfForm<F>();
  for (uint32 r = blockRows; r-- > 0;)
    decodeRow(blocks + static_cast<size_t>(r) * blocksPerRow * blockBytesOf<F>(), blocksPerRow,
              rgba + static_cast<size_t>(4 * r) * stride, stride);
}

}  // namespace

bool pictureKernelsUseSSE2() { return useSSE2(); }

TPictureKernelForm pictureKernelsBestForm() { return bestForm(); }
TPictureKernelForm pictureKernelsForm() { return form(); }

TPictureKernelForm setPictureKernelsForm(TPictureKernelForm wanted) {
  const TPictureKernelForm taken = wanted <= bestForm() ? wanted : bestForm();
  Form.store(taken, std::memory_order_relaxed);
  return taken;
}

const char* pictureKernelsFormName(TPictureKernelForm form) {
  static const char* const names[] = {"plain", "SSE2", "AVX2"};
  return form >= PlainKernels && form <= AVX2Kernels ? names[form] : "<unknown>";
}

void swapRedBlue32(const uint8* src, uint8* dst, size_t pixels) {
#ifdef QX_KERNELS_X86
  if (useSSE2()) return swapRedBlueSSE2(src, dst, pixels);
#endif
  for (size_t i = 0; i < pixels; ++i) store32(dst + 4 * i, swapRB(load32(src + 4 * i)));
}

void buildMipLevelRGBA(const uint8* src, uint32 w, uint32 h, uint8* dst) {
  if (w == 0 || h == 0) return;  // no texels
  const uint32 w2 = (w + 1) / 2, h2 = (h + 1) / 2;
  const uint32 sx = w / w2, sy = h / h2;
  if (sx == 2 && sy == 2) return halveRGBA(src, w, h, dst);
  // A side of 1 (or odd sides): the general form.
  const uint32 dx = sx != 1 ? 1 : 0, dy = sy != 1 ? 1 : 0;
  for (uint32 y = 0; y < h2; ++y) {
    const uint8* row0 = src + static_cast<size_t>(y * sy) * w * 4;
    const uint8* row1 = src + static_cast<size_t>(y * sy + dy) * w * 4;
    for (uint32 x = 0; x < w2; ++x) {
      const uint8* a = row0 + x * sx * 4;
      const uint8* b = row0 + (x * sx + dx) * 4;
      const uint8* c = row1 + x * sx * 4;
      const uint8* d = row1 + (x * sx + dx) * 4;
      for (int ch = 0; ch < 4; ++ch) *dst++ = static_cast<uint8>((a[ch] + b[ch] + c[ch] + d[ch] + 2) >> 2);
    }
  }
}

void decodeDXTCLevel(CBitmap::TPixelFormat format, const uint8* blocks, uint32 blocksPerRow, uint32 blockRows,
                     uint8* rgba, uint32 stride) {
  switch (format) {
    case CBitmap::DXTC1: decodeLevel<CBitmap::DXTC1>(blocks, blocksPerRow, blockRows, rgba, stride); break;
    case CBitmap::DXTC1Alpha: decodeLevel<CBitmap::DXTC1Alpha>(blocks, blocksPerRow, blockRows, rgba, stride); break;
    case CBitmap::DXTC3: decodeLevel<CBitmap::DXTC3>(blocks, blocksPerRow, blockRows, rgba, stride); break;
    case CBitmap::DXTC5: decodeLevel<CBitmap::DXTC5>(blocks, blocksPerRow, blockRows, rgba, stride); break;
    default: break;
  }
}

}  // namespace QXMISC
