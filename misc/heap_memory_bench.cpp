// Benchmark (Google Benchmark, native build): the cost of one free and one
// allocate on a fragmented heap holding 10^3 to 10^6 live blocks.  The heap
// only computes addresses, so its block is reserved and never touched.
// Run: build-native/bin/heap_memory_bench  (the complexity line should read lgN;
// at 10^6 blocks the trees outgrow the caches, so each level also costs a
// miss: MapEraseInsert, one std::map erase and insert, is the yardstick).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <random>
#include <vector>

#include "misc/heap_memory.h"

namespace {

void HeapFreeAllocate(benchmark::State& state) {
  const size_t live = static_cast<size_t>(state.range(0));
  const uint32_t bytes = 0xF0000000u;  // room for 2 * 10^6 blocks of up to 1 KB
  static uint8_t* base = static_cast<uint8_t*>(std::malloc(1));  // never read: any address will do
  QXMISC::CHeapAllocator heap;
  heap.initHeap(base + 4096, bytes, 8);
  std::mt19937 rng(7);
  std::vector<void*> blocks;
  blocks.reserve(2 * live);
  for (size_t i = 0; i < 2 * live; ++i) blocks.push_back(heap.allocate(8 + rng() % 1016));
  // Free every other block: `live` blocks stay, with holes of mixed sizes between them.
  std::vector<void*> kept;
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (i % 2) heap.free(blocks[i]);
    else kept.push_back(blocks[i]);
  }
  // Each step frees a random block and allocates one of a random size again:
  // both trees keep their size, so the step's cost is that of the tree walks.
  for (auto _ : state) {
    const size_t k = rng() % kept.size();
    heap.free(kept[k]);
    kept[k] = heap.allocate(8 + rng() % 1016);
    benchmark::DoNotOptimize(kept[k]);
  }
  state.SetComplexityN(static_cast<int64_t>(live));
  state.counters["free_blocks"] = static_cast<double>(heap.freeBlocks().size());
}
BENCHMARK(HeapFreeAllocate)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oLogN);

// The yardstick: one erase and one insert at random keys in one std::map of
// the same number of entries.  Past the caches each tree level costs a
// memory miss; the heap's step should stay a fixed multiple of this one.
void MapEraseInsert(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::mt19937 rng(7);
  std::map<uintptr_t, uint32_t> tree;
  std::vector<uintptr_t> keys;
  for (size_t i = 0; i < n; ++i) {
    keys.push_back((uintptr_t(rng()) << 8) | i);
    tree[keys.back()] = 1;
  }
  for (auto _ : state) {
    const size_t k = rng() % keys.size();
    tree.erase(keys[k]);
    keys[k] = (uintptr_t(rng()) << 8) | k;
    tree[keys[k]] = 1;
  }
  state.SetComplexityN(static_cast<int64_t>(n));
}
BENCHMARK(MapEraseInsert)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oLogN);

}  // namespace

BENCHMARK_MAIN();
