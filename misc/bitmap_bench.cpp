// Speed of the bitmap code, each figure a ratio measured in one run:
//   - TGA decoding (load from a filled memory stream) against stb_image;
//   - DXTC decompression to RGBA (the whole conversion, and the level
//     decoder alone) against a memcpy of the decoded size;
//   - mipmap building (buildMipMaps, also with the level storage cache
//     emptied each time, the kernel alone in each form this processor has,
//     and the chain's storage alone, from the cache and fresh) against a
//     memcpy of the bytes the chain holds;
//   - a prefetching SSE block copy with non-temporal stores, the candidate
//     for the memory streams' copy, against memcpy (CFastMem takes memcpy
//     because this copy lost).
// Run: tools/wine-run build/bin/bitmap_bench.exe [plain|SSE2]
// (a form's name: every kernel takes that form, or the best the processor
// has, for the whole run; a separate run keeps the SSE2 figures clear of the
// AVX2 code that ran before them, after which SSE2 code was seen to take
// twice its time here).
#include <cstdlib>
#include <cstring>
#include <random>

#include "misc/bench.h"
#include "misc/bitmap.h"
#include "misc/bitmap_kernels.h"
#include "misc/fast_mem.h"
#include "misc/level_storage_cache.h"
#include "misc/mem_stream.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#define STBI_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "stb_image.h"
#pragma GCC diagnostic pop

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>
#define QX_HAVE_X86 1
#endif

using namespace QXMISC;

namespace {

typedef std::vector<uint8> Bytes;

// A picture with smooth parts and flat parts, BGRA rows bottom-up.
Bytes makeBgra(uint32 w, uint32 h) {
  Bytes p(static_cast<size_t>(w) * h * 4);
  for (uint32 y = 0; y < h; ++y)
    for (uint32 x = 0; x < w; ++x) {
      uint8* d = &p[(static_cast<size_t>(y) * w + x) * 4];
      bool flat = ((x / 64) + (y / 64)) % 2 == 0;
      d[0] = flat ? 40 : static_cast<uint8>(x);
      d[1] = flat ? 80 : static_cast<uint8>(y);
      d[2] = flat ? 120 : static_cast<uint8>(x ^ y);
      d[3] = 255;
    }
  return p;
}

Bytes tgaHeader(uint8 type, uint32 w, uint32 h, uint8 depth) {
  return {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<uint8>(w), static_cast<uint8>(w >> 8),
          static_cast<uint8>(h), static_cast<uint8>(h >> 8), depth, static_cast<uint8>(depth == 32 ? 8 : 0)};
}

Bytes rawTga(const Bytes& bgra, uint32 w, uint32 h, uint32 bytes) {
  Bytes f = tgaHeader(2, w, h, static_cast<uint8>(bytes * 8));
  for (size_t i = 0; i < bgra.size(); i += 4) f.insert(f.end(), &bgra[i], &bgra[i] + bytes);
  return f;
}

// Run-length encoding: runs of equal pixels, raw packets otherwise; packets
// stop at row ends.
Bytes rleTga(const Bytes& bgra, uint32 w, uint32 h, uint32 bytes) {
  Bytes f = tgaHeader(10, w, h, static_cast<uint8>(bytes * 8));
  for (uint32 y = 0; y < h; ++y) {
    const uint8* row = &bgra[static_cast<size_t>(y) * w * 4];
    uint32 x = 0;
    while (x < w) {
      uint32 run = 1;
      while (x + run < w && run < 128 && std::memcmp(row + x * 4, row + (x + run) * 4, bytes) == 0) ++run;
      if (run > 1) {
        f.push_back(static_cast<uint8>(0x80 | (run - 1)));
        f.insert(f.end(), row + x * 4, row + x * 4 + bytes);
        x += run;
        continue;
      }
      uint32 n = 1;
      while (x + n < w && n < 128 && std::memcmp(row + (x + n - 1) * 4, row + (x + n) * 4, bytes) != 0) ++n;
      f.push_back(static_cast<uint8>(n - 1));
      for (uint32 k = 0; k < n; ++k) f.insert(f.end(), row + (x + k) * 4, row + (x + k) * 4 + bytes);
      x += n;
    }
  }
  return f;
}

volatile uint32 sink;

bool hasSSE() {
#ifdef QX_HAVE_X86
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse");
#else
  return false;
#endif
}

// Touches a block of up to 64 x 64 bytes of the source with prefetches, then
// copies it in 64-byte lines with non-temporal stores; the bytes before the
// first aligned line and the tail go through memcpy.
#ifdef QX_HAVE_X86
__attribute__((target("sse"))) void* memcpySSE(void* dst, const void* src, size_t n) {
  uint8* d = static_cast<uint8*>(dst);
  const uint8* s = static_cast<const uint8*>(src);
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
      __m128 a = _mm_loadu_ps(from), b = _mm_loadu_ps(from + 4), c = _mm_loadu_ps(from + 8), e = _mm_loadu_ps(from + 12);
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
void* memcpySSE(void* dst, const void* src, size_t n) { return std::memcpy(dst, src, n); }
#endif

void benchTga(const char* name, const Bytes& file, uint32 outBytes) {
  Bytes dst(outBytes);
  // The stream is filled once, as stb_image is handed the file once: both
  // sides time the decoding alone.
  CMemStream f(true);
  f.fill(file.data(), static_cast<uint32>(file.size()));
  QXBENCH::compare(
      name, "ours",
      [&] {
        f.seek(0, IStream::begin);
        CBitmap b;
        sink = b.load(f);
      },
      "stb_image",
      [&] {
        int w, h, c;
        stbi_uc* p = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &w, &h, &c, 4);
        sink = p ? p[0] : 0;
        stbi_image_free(p);
      });
}

// Timed: resize to the block format, the blocks copied into level 0, and
// convertToRGBA (which decodes the level in the storage it already has);
// against a memcpy of the decoded size.
void benchDxtc(const char* name, CBitmap::TPixelFormat format, uint32 w, uint32 h) {
  std::mt19937 random(7);
  Bytes blocks(CBitmap::levelByteSize(format, w, h));
  for (uint8& v : blocks) v = static_cast<uint8>(random());
  Bytes out(static_cast<size_t>(w) * h * 4), from(out.size(), 1);
  CBitmap b;
  QXBENCH::compare(
      name, "decompress",
      [&] {
        b.resize(w, h, format);
        b.getPixels(0) = blocks;
        b.convertToRGBA();
        sink = b.getPixels(0)[0];
      },
      "memcpy",
      [&] {
        std::memcpy(out.data(), from.data(), out.size());
        sink = out[0];
      });
}

// The level decoder alone, into storage made beforehand, in the form the
// kernels take now.
void benchDxtcKernel(CBitmap::TPixelFormat format, uint32 w, uint32 h) {
  std::mt19937 random(7);
  Bytes blocks(CBitmap::levelByteSize(format, w, h));
  for (uint8& v : blocks) v = static_cast<uint8>(random());
  Bytes out(static_cast<size_t>(w) * h * 4), from(out.size(), 1);
  char name[64];
  std::snprintf(name, sizeof(name), "%s %ux%u level decoder", CBitmap::formatName(format), w, h);
  if (pictureKernelsForm() != pictureKernelsBestForm())
    std::snprintf(name + std::strlen(name), sizeof(name) - std::strlen(name), " %s",
                  pictureKernelsFormName(pictureKernelsForm()));
  QXBENCH::compare(
      name, "decode",
      [&] {
        decodeDXTCLevel(format, blocks.data(), w / 4, h / 4, out.data(), w * 4);
        sink = out[0];
      },
      "memcpy",
      [&] {
        std::memcpy(out.data(), from.data(), out.size());
        sink = out[0];
      });
}

// The byte sizes of the mipmap levels below a w x h level.
std::vector<size_t> mipChainSizes(uint32 w, uint32 h) {
  std::vector<size_t> sizes;
  for (uint32 lw = w, lh = h; lw > 1 || lh > 1;) {
    lw = (lw + 1) / 2;
    lh = (lh + 1) / 2;
    sizes.push_back(static_cast<size_t>(lw) * lh * 4);
  }
  return sizes;
}

size_t sum(const std::vector<size_t>& sizes) {
  size_t bytes = 0;
  for (size_t n : sizes) bytes += n;
  return bytes;
}

// The mipmap kernel alone, the chain's storage made beforehand, in the form
// the kernels take now.
void benchMipKernel(uint32 w, uint32 h) {
  Bytes level0 = makeBgra(w, h);
  const std::vector<size_t> sizes = mipChainSizes(w, h);
  std::vector<Bytes> chain;
  for (size_t n : sizes) chain.emplace_back(n);
  Bytes out(sum(sizes)), from(out.size(), 1);
  char name[64];
  if (pictureKernelsForm() == pictureKernelsBestForm())
    std::snprintf(name, sizeof(name), "mipmap kernel %ux%u", w, h);
  else
    std::snprintf(name, sizeof(name), "mipmap kernel %ux%u %s form", w, h, pictureKernelsFormName(pictureKernelsForm()));
  QXBENCH::compare(
      name, "build",
      [&] {
        const uint8* src = level0.data();
        uint32 lw = w, lh = h;
        for (Bytes& l : chain) {
          buildMipLevelRGBA(src, lw, lh, l.data());
          src = l.data();
          lw = (lw + 1) / 2;
          lh = (lh + 1) / 2;
        }
        sink = chain[0][0];
      },
      "memcpy",
      [&] {
        std::memcpy(out.data(), from.data(), out.size());
        sink = out[0];
      });
}

// Timed: releaseMipMaps and buildMipMaps (the large levels come back from
// the level storage cache that releasing gave them to; with `coldCache` the
// cache is emptied first, so every level is new storage); against a memcpy
// of the chain's bytes.
void benchMipMaps(uint32 w, uint32 h, bool coldCache) {
  CBitmap b;
  b.resize(w, h);
  Bytes picture = makeBgra(w, h);
  b.getPixels(0) = picture;
  b.buildMipMaps();
  size_t chain = 0;
  for (uint32 k = 1; k < b.getMipMapCount(); ++k) chain += b.getPixels(k).size();
  Bytes out(chain), from(chain, 1);
  char name[64];
  std::snprintf(name, sizeof(name), "mipmaps %ux%u%s", w, h, coldCache ? " cold cache" : "");
  QXBENCH::compare(
      name, "build",
      [&] {
        b.releaseMipMaps();
        if (coldCache) levelStorageCache().trim();
        b.buildMipMaps();
        sink = b.getPixels(1)[0];
      },
      "memcpy",
      [&] {
        std::memcpy(out.data(), from.data(), out.size());
        sink = out[0];
      });
}

// The floor under buildMipMaps: the chain's storage alone, level by level,
// taken from the level storage cache and given back to it (as buildMipMaps
// and releaseMipMaps do), or with `fresh` made new and zero-filled and freed
// (what a cold cache costs); against the same memcpy of the chain.
void benchMipStorage(uint32 w, uint32 h, bool fresh) {
  const std::vector<size_t> sizes = mipChainSizes(w, h);
  Bytes out(sum(sizes)), from(out.size(), 1);
  std::vector<Bytes> chain(sizes.size());
  char name[64];
  std::snprintf(name, sizeof(name), "mipmap %s storage %ux%u", fresh ? "fresh" : "cached", w, h);
  QXBENCH::compare(
      name, "allocate",
      [&] {
        for (size_t k = 0; k < sizes.size(); ++k) {
          if (fresh)
            chain[k].assign(sizes[k], 0);
          else
            levelStorageCache().acquire(chain[k], sizes[k]);
        }
        sink = chain[0][0];
        for (Bytes& level : chain) {
          if (fresh)
            Bytes().swap(level);
          else
            levelStorageCache().release(level);
        }
      },
      "memcpy",
      [&] {
        std::memcpy(out.data(), from.data(), out.size());
        sink = out[0];
      });
}

void benchCopy(size_t size) {
  Bytes from(size + 64, 3), to(size + 64);
  QXBENCH::COptions o;
  o.Inner = size < 65536 ? static_cast<int>(65536 / size) * 16 : 1;
  char name[64];
  std::snprintf(name, sizeof(name), "stream copy %zu bytes", size);
  QXBENCH::compare(
      name, "SSE",
      [&] {
        memcpySSE(to.data() + 1, from.data() + 3, size);
        sink = to[1];
      },
      "memcpy",
      [&] {
        std::memcpy(to.data() + 1, from.data() + 3, size);
        sink = to[1];
      },
      o);
}

// The kernels' form named by the first argument ("plain", "SSE2"), taken
// for the whole run; the best form without one.
TPictureKernelForm formOfArguments(int argc, char** argv) {
  for (int f = PlainKernels; argc > 1 && f <= AVX2Kernels; ++f) {
    const TPictureKernelForm form = static_cast<TPictureKernelForm>(f);
    if (std::strcmp(argv[1], pictureKernelsFormName(form)) == 0) return setPictureKernelsForm(form);
  }
  return pictureKernelsForm();
}

}  // namespace

int main(int argc, char** argv) {
  std::printf("ratio: first time / second time (below 1: the first side is faster)\n");
  const uint32 w = 1024, h = 1024;
  const TPictureKernelForm form = formOfArguments(argc, argv);
  Bytes bgra = makeBgra(w, h);
  benchTga("TGA raw 32-bit 1024x1024", rawTga(bgra, w, h, 4), w * h * 4);
  benchTga("TGA raw 24-bit 1024x1024", rawTga(bgra, w, h, 3), w * h * 4);
  benchTga("TGA RLE 32-bit 1024x1024", rleTga(bgra, w, h, 4), w * h * 4);
  benchTga("TGA RLE 24-bit 1024x1024", rleTga(bgra, w, h, 3), w * h * 4);
  benchDxtc("DXTC1 1024x1024 to RGBA", CBitmap::DXTC1, w, h);
  benchDxtc("DXTC3 1024x1024 to RGBA", CBitmap::DXTC3, w, h);
  benchDxtc("DXTC5 1024x1024 to RGBA", CBitmap::DXTC5, w, h);
  for (CBitmap::TPixelFormat format : {CBitmap::DXTC1, CBitmap::DXTC3, CBitmap::DXTC5}) benchDxtcKernel(format, w, h);
  benchMipMaps(1024, 1024, false);
  benchMipMaps(2048, 256, false);
  benchMipMaps(1024, 1024, true);
  benchMipKernel(1024, 1024);
  // The kernel's forms below the one taken, for processors without it.
  for (int f = form - 1; f >= PlainKernels; --f) {
    setPictureKernelsForm(static_cast<TPictureKernelForm>(f));
    benchMipKernel(1024, 1024);
  }
  setPictureKernelsForm(form);
  benchMipStorage(1024, 1024, false);
  benchMipStorage(1024, 1024, true);
  std::printf("picture kernels: %s\n", pictureKernelsFormName(pictureKernelsForm()));
  if (hasSSE())
    for (size_t size : {64u, 1024u, 16384u, 262144u, 1048576u, 16777216u}) benchCopy(size);
  return 0;
}
