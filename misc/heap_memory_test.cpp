// CHeapAllocator: the layout of small heaps case by case, the reports, and a
// long random run checked against a plain model after every step.
#include "misc/heap_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "misc/debug.h"
#include "misc/log.h"
#include "misc/testing/capture_displayer.h"

using namespace QXMISC;

namespace {

typedef std::vector<std::pair<uint32_t, uint32_t> > TRanges;  // [begin, end) as offsets from the base

struct HeapTest : public ::testing::Test {
  void SetUp() override {
    setupDebug(nullptr, true);
    AssertLog->attachDisplayer(&Asserts);
  }
  void TearDown() override { AssertLog->detachDisplayer(&Asserts); }

  uint32_t off(const void* p) const { return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - Mem); }
  TRanges freeRanges() const {
    TRanges out;
    for (const auto& b : Heap.freeBlocks()) out.push_back({off(b.second.Ptr), off(b.second.Ptr) + b.second.Size});
    return out;
  }
  size_t stops() const { return std::count(Asserts.Lines.begin(), Asserts.Lines.end(), std::string("STOP\n")); }

  alignas(32) uint8_t Mem[4096];
  CHeapAllocator Heap;
  CCaptureDisplayer Asserts;
};

TEST_F(HeapTest, SixtyFourBytesAtAlignmentEight) {
  Heap.initHeap(Mem, 64, 8);
  void* a = Heap.allocate(10);
  void* b = Heap.allocate(20);
  EXPECT_EQ(0u, off(a));
  EXPECT_EQ(16u, off(b));
  EXPECT_EQ(40u, Heap.getHeapSizeUsed());
  Heap.free(a);
  EXPECT_EQ((TRanges{{0, 16}, {40, 64}}), freeRanges());
  Heap.free(b);
  EXPECT_EQ((TRanges{{0, 64}}), freeRanges());
  EXPECT_EQ(0u, Heap.getHeapSizeUsed());
  EXPECT_TRUE(Asserts.Lines.empty());
}

TEST_F(HeapTest, BestFitAndEqualSizesOldestFirst) {
  Heap.initHeap(Mem, 256, 16);
  // Blocks of 32 | 32 used | 64 | 32 used | 32 | 64 used: free 32 at 0, 64 at 64, 32 at 160.
  void* p[6];
  const uint32_t sizes[6] = {32, 32, 64, 32, 32, 64};
  for (int i = 0; i < 6; ++i) p[i] = Heap.allocate(sizes[i]);
  Heap.free(p[4]);  // made first among the 32-byte holes
  Heap.free(p[0]);
  Heap.free(p[2]);
  EXPECT_EQ((TRanges{{0, 32}, {64, 128}, {160, 192}}), freeRanges());
  EXPECT_EQ(160u, off(Heap.allocate(20)));  // the oldest 32-byte hole, not the lowest
  EXPECT_EQ(0u, off(Heap.allocate(32)));
  EXPECT_EQ(64u, off(Heap.allocate(33)));  // 48 bytes from the low end of the 64
  EXPECT_EQ((TRanges{{112, 128}}), freeRanges());
  EXPECT_EQ(nullptr, Heap.allocate(17));
  EXPECT_EQ(nullptr, Heap.allocate(0));
}

TEST_F(HeapTest, ReportsAndEmptyHeaps) {
  struct {
    uint32_t Size, Alignment, ExpectSize, ExpectAlignment;
    bool NullBase;
    size_t Stops;
  } cases[] = {
      {100, 32, 96, 32, false, 0},
      {100, 12, 100, 4, false, 1},  // bad alignment: STOP, 4 instead
      {100, 0, 100, 4, false, 1},
      {7, 8, 0, 8, false, 0},       // smaller than one unit: empty
      {100, 8, 0, 8, true, 0},      // no block: empty
  };
  for (const auto& c : cases) {
    Asserts.clear();
    Heap.initHeap(c.NullBase ? nullptr : Mem, c.Size, c.Alignment);
    EXPECT_EQ(c.ExpectSize, Heap.getHeapSize()) << c.Size << "/" << c.Alignment;
    EXPECT_EQ(c.ExpectAlignment, Heap.getAlignment());
    EXPECT_EQ(c.Stops, stops());
    EXPECT_EQ(c.ExpectSize ? 1u : 0u, Heap.freeBlocks().size());
  }
  EXPECT_EQ(nullptr, Heap.allocate(1));

  // A pointer inside a block, or never given, is unknown: STOP, nothing changes.
  Heap.initHeap(Mem, 128, 8);
  uint8_t* a = static_cast<uint8_t*>(Heap.allocate(24));
  Asserts.clear();
  Heap.free(a + 8);
  Heap.free(Mem + 64);
  Heap.free(nullptr);
  EXPECT_EQ(2u, stops());
  EXPECT_EQ(24u, Heap.getHeapSizeUsed());
  EXPECT_EQ((TRanges{{24, 128}}), freeRanges());
  Heap.free(a);
  Heap.free(a);  // twice: unknown the second time
  EXPECT_EQ(3u, stops());
  EXPECT_EQ((TRanges{{0, 128}}), freeRanges());

  // A request whose rounded size would overflow finds nothing.
  EXPECT_EQ(nullptr, Heap.allocate(0xFFFFFFFFu));
  Heap.reset();
  EXPECT_EQ(nullptr, Heap.getBase());
  EXPECT_TRUE(Heap.freeBlocks().empty());
}

// The plain model: a sorted list of free ranges and a list of used ones,
// searched linearly.
struct CModel {
  TRanges Free;
  std::map<uint32_t, uint32_t> Used;  // offset -> size
  std::vector<uint32_t> Order;        // creation stamp of each free range, parallel to Free
  uint32_t Stamp = 0;

  void init(uint32_t size) {
    Free = {{0, size}};
    Order = {Stamp++};
    Used.clear();
  }
  // Best fit; among equal sizes the oldest range.
  int64_t allocate(uint32_t size, uint32_t align) {
    const uint32_t r = (size + align - 1) / align * align;
    int best = -1;
    for (size_t i = 0; i < Free.size(); ++i) {
      const uint32_t s = Free[i].second - Free[i].first;
      if (s < r) continue;
      const uint32_t bs = best < 0 ? 0 : Free[best].second - Free[best].first;
      if (best < 0 || s < bs || (s == bs && Order[i] < Order[best])) best = static_cast<int>(i);
    }
    if (best < 0) return -1;
    const uint32_t at = Free[best].first;
    if (Free[best].second - at == r) {
      Free.erase(Free.begin() + best);
      Order.erase(Order.begin() + best);
    } else {
      Free[best].first += r;
      Order[best] = Stamp++;
    }
    Used[at] = r;
    return at;
  }
  void free(uint32_t at) {
    const uint32_t end = at + Used[at];
    Used.erase(at);
    size_t i = 0;
    while (i < Free.size() && Free[i].first < at) ++i;
    uint32_t b = at, e = end;
    if (i < Free.size() && Free[i].first == end) {
      e = Free[i].second;
      Free.erase(Free.begin() + i);
      Order.erase(Order.begin() + i);
    }
    if (i > 0 && Free[i - 1].second == at) {
      b = Free[i - 1].first;
      Free.erase(Free.begin() + i - 1);
      Order.erase(Order.begin() + i - 1);
      --i;
    }
    Free.insert(Free.begin() + i, {b, e});
    Order.insert(Order.begin() + i, Stamp++);
  }
};

TEST_F(HeapTest, RandomRunMatchesThePlainModel) {
  std::mt19937 rng(1234);
  for (uint32_t align : {4u, 8u, 16u, 32u}) {
    Heap.initHeap(Mem, sizeof(Mem), align);
    CModel model;
    model.init(sizeof(Mem));
    std::vector<void*> live;
    for (int step = 0; step < 6000; ++step) {
      const bool doAlloc = live.empty() || (rng() % 100) < 55;
      if (doAlloc) {
        const uint32_t size = 1 + rng() % (rng() % 4 == 0 ? 400 : 64);
        void* got = Heap.allocate(size);
        const int64_t want = model.allocate(size, align);
        ASSERT_EQ(want < 0, got == nullptr) << "step " << step;
        if (got) {
          ASSERT_EQ(want, off(got)) << "step " << step;
          live.push_back(got);
        }
      } else {
        const size_t k = rng() % live.size();
        Heap.free(live[k]);
        model.free(off(live[k]));
        live[k] = live.back();
        live.pop_back();
      }
      ASSERT_EQ(model.Free, freeRanges()) << "step " << step << ", alignment " << align;
      uint32_t used = 0;
      for (const auto& u : model.Used) used += u.second;
      ASSERT_EQ(used, Heap.getHeapSizeUsed());
    }
  }
  EXPECT_TRUE(Asserts.Lines.empty());
}

}  // namespace
