// Google Benchmark run of the picture kernels on the native build (not a
// test): the kernels into storage made beforehand (the DXTC decoder and the
// mipmap kernel in each of their forms), the whole CBitmap paths that use
// them, and a memcpy of the same output as the yardstick.
//   build-native/bin/bitmap_kernels_bench
// (configure with -DQX_SANITIZE=OFF for figures without the sanitizers).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "misc/bitmap.h"
#include "misc/bitmap_kernels.h"
#include "misc/mem_stream.h"

using namespace QXMISC;

namespace {

const uint32 W = 1024, H = 1024;

std::vector<uint8> randomBytes(size_t n) {
  std::mt19937 random(7);
  std::vector<uint8> v(n);
  for (uint8& b : v) b = static_cast<uint8>(random());
  return v;
}

void BM_Memcpy4MB(benchmark::State& state) {
  std::vector<uint8> from(W * H * 4, 1), to(W * H * 4);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(to.size()));
}
BENCHMARK(BM_Memcpy4MB);

// Takes the form given; false (the benchmark skipped) where the processor
// lacks it.
bool takeForm(benchmark::State& state, TPictureKernelForm form) {
  if (setPictureKernelsForm(form) == form) return true;
  state.SkipWithError("the processor lacks this form");
  setPictureKernelsForm(pictureKernelsBestForm());
  return false;
}

// The block format, then the form.
void BM_DecodeDXTC(benchmark::State& state) {
  const CBitmap::TPixelFormat f = static_cast<CBitmap::TPixelFormat>(state.range(0));
  const TPictureKernelForm form = static_cast<TPictureKernelForm>(state.range(1));
  if (!takeForm(state, form)) return;
  std::vector<uint8> blocks = randomBytes(CBitmap::levelByteSize(f, W, H)), out(W * H * 4);
  for (auto _ : state) {
    decodeDXTCLevel(f, blocks.data(), W / 4, H / 4, out.data(), W * 4);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
  state.SetLabel(std::string(CBitmap::formatName(f)) + " " + pictureKernelsFormName(form));
  setPictureKernelsForm(pictureKernelsBestForm());
}
BENCHMARK(BM_DecodeDXTC)->ArgsProduct({{CBitmap::DXTC1, CBitmap::DXTC3, CBitmap::DXTC5},
                                       {PlainKernels, SSE2Kernels, AVX2Kernels}});

// In the form given (skipped where the processor lacks it).
void BM_MipChainKernel(benchmark::State& state) {
  const TPictureKernelForm form = static_cast<TPictureKernelForm>(state.range(0));
  if (!takeForm(state, form)) return;
  state.SetLabel(pictureKernelsFormName(form));
  std::vector<uint8> level0 = randomBytes(W * H * 4);
  std::vector<std::vector<uint8>> chain;
  for (uint32 w = W / 2, h = H / 2; w >= 1 && h >= 1; w /= 2, h /= 2) chain.emplace_back(size_t(w) * h * 4);
  size_t bytes = 0;
  for (const auto& l : chain) bytes += l.size();
  for (auto _ : state) {
    const uint8* src = level0.data();
    uint32 w = W, h = H;
    for (auto& l : chain) {
      buildMipLevelRGBA(src, w, h, l.data());
      src = l.data();
      w /= 2;
      h /= 2;
    }
    benchmark::DoNotOptimize(chain.back().data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  setPictureKernelsForm(pictureKernelsBestForm());
}
BENCHMARK(BM_MipChainKernel)->Arg(PlainKernels)->Arg(SSE2Kernels)->Arg(AVX2Kernels);

// A memcpy of the bytes of the 1024x1024 chain (the yardstick of the mipmap rows).
void BM_MemcpyMipChain(benchmark::State& state) {
  size_t bytes = 0;
  for (uint32 w = W / 2, h = H / 2; w >= 1 && h >= 1; w /= 2, h /= 2) bytes += size_t(w) * h * 4;
  std::vector<uint8> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size());
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_MemcpyMipChain);

void BM_SwapRedBlue(benchmark::State& state) {
  std::vector<uint8> from = randomBytes(W * H * 4), to(W * H * 4);
  for (auto _ : state) {
    swapRedBlue32(from.data(), to.data(), W * H);
    benchmark::DoNotOptimize(to.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(to.size()));
}
BENCHMARK(BM_SwapRedBlue);

// The CBitmap paths (each with its own allocations).
void BM_LoadTga32(benchmark::State& state) {
  std::vector<uint8> file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, W & 0xFF, W >> 8, H & 0xFF, H >> 8, 32, 8};
  std::vector<uint8> pixels = randomBytes(W * H * 4);
  file.insert(file.end(), pixels.begin(), pixels.end());
  CMemStream f(true);
  f.fill(file.data(), static_cast<uint32>(file.size()));
  for (auto _ : state) {
    f.seek(0, IStream::begin);
    CBitmap b;
    benchmark::DoNotOptimize(b.load(f));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(W * H * 4));
}
BENCHMARK(BM_LoadTga32);

void BM_ConvertDXTC1ToRGBA(benchmark::State& state) {
  std::vector<uint8> blocks = randomBytes(CBitmap::levelByteSize(CBitmap::DXTC1, W, H));
  for (auto _ : state) {
    state.PauseTiming();
    CBitmap b;
    b.resize(W, H, CBitmap::DXTC1);
    b.getPixels(0) = blocks;
    state.ResumeTiming();
    b.convertToRGBA();
    benchmark::DoNotOptimize(b.getPixels(0).data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(W * H * 4));
}
BENCHMARK(BM_ConvertDXTC1ToRGBA);

// releaseMipMaps and buildMipMaps: the large levels come back from the level
// storage cache.
void BM_BuildMipMaps(benchmark::State& state) {
  CBitmap b;
  b.resize(W, H);
  b.getPixels(0) = randomBytes(W * H * 4);
  for (auto _ : state) {
    b.releaseMipMaps();
    b.buildMipMaps();
    benchmark::DoNotOptimize(b.getPixels(1).data());
  }
}
BENCHMARK(BM_BuildMipMaps);

}  // namespace

BENCHMARK_MAIN();
