// The level storage cache: its limits (never over its ceiling or block
// count, the largest blocks out first, small and huge blocks never kept),
// which block an acquire takes, trim and close, CBitmap's mipmaps drawing on
// the module's cache (a reused block gives the same pixels as a fresh one,
// releasing still leaves the bitmap without the storage), and threads
// sharing the module's cache.
#include "misc/level_storage_cache.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "misc/bitmap.h"

using namespace QXMISC;

namespace {

typedef std::vector<uint8> Bytes;

// A level of `bytes` bytes (capacity exactly that).
Bytes block(size_t bytes) { return Bytes(bytes, 7); }

// A cache of at most 3 blocks and 1000 bytes, keeping blocks of 100 or more.
struct LevelStorageCache : testing::Test {
  CLevelStorageCache Cache{3, 1000, 100};

  // Releases a block of `bytes` and answers its storage.
  const uint8* release(size_t bytes) {
    Bytes b = block(bytes);
    const uint8* storage = b.data();
    Cache.release(b);
    EXPECT_EQ(0u, b.capacity());
    return storage;
  }
};

TEST_F(LevelStorageCache, StaysWithinItsLimitsLargestOut) {
  struct {
    size_t Released, Blocks, Bytes;
  } steps[] = {
      {50, 0, 0},       // too small to keep
      {1001, 0, 0},     // over the ceiling alone
      {400, 1, 400},    //
      {300, 2, 700},    //
      {200, 3, 900},    //
      {250, 3, 750},    // a fourth block: the largest (400) leaves
      {600, 3, 750},    // over the ceiling: the largest is the new one
      {280, 3, 730},    // 300 leaves
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Released);
    release(s.Released);
    EXPECT_EQ(s.Blocks, Cache.cachedBlocks());
    EXPECT_EQ(s.Bytes, Cache.cachedBytes());
  }
}

TEST_F(LevelStorageCache, AcquireTakesTheSmallestBlockThatFitsAtMostTwiceTheRequest) {
  const uint8* b150 = release(150);
  const uint8* b200 = release(200);
  const uint8* b500 = release(500);
  struct {
    size_t Bytes;
    const uint8* Storage;  // null: new storage
  } cases[] = {{160, b200}, {120, b150}, {240, nullptr}, {250, b500}, {90, nullptr}, {2000, nullptr}};
  std::vector<Bytes> levels;  // all kept, so no new storage lands where an old block was
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    levels.emplace_back();
    Bytes& level = levels.back();
    Cache.acquire(level, c.Bytes);
    EXPECT_EQ(c.Bytes, level.size());
    if (c.Storage) {
      EXPECT_EQ(c.Storage, level.data());
    } else {
      EXPECT_NE(b150, level.data());
      EXPECT_NE(b200, level.data());
      EXPECT_NE(b500, level.data());
      EXPECT_EQ(Bytes(c.Bytes, 0), level);  // new storage is zeroed
    }
  }
  EXPECT_EQ(0u, Cache.cachedBlocks());
  EXPECT_EQ(0u, Cache.cachedBytes());
}

TEST_F(LevelStorageCache, AcquireReleasesTheLevelsFormerStorageAndLengthensWithZeros) {
  Bytes level(150, 9);
  const uint8* storage = level.data();
  level.resize(120);
  Cache.acquire(level, 300);  // the 150-byte block is cached, too small for 300
  EXPECT_EQ(Bytes(300, 0), level);
  Bytes again;
  Cache.acquire(again, 140);  // the cached block, its 120 bytes kept, 20 zeroed
  EXPECT_EQ(storage, again.data());
  Bytes expected(140, 9);
  std::fill(expected.begin() + 120, expected.end(), 0);
  EXPECT_EQ(expected, again);
}

TEST_F(LevelStorageCache, TrimEmptiesAndCloseKeepsNothingMore) {
  release(300);
  release(400);
  Cache.trim();
  EXPECT_EQ(0u, Cache.cachedBlocks());
  EXPECT_EQ(0u, Cache.cachedBytes());
  release(300);
  EXPECT_EQ(1u, Cache.cachedBlocks());
  Cache.close();
  EXPECT_EQ(0u, Cache.cachedBlocks());
  release(300);
  EXPECT_EQ(0u, Cache.cachedBlocks());
  EXPECT_EQ(0u, Cache.cachedBytes());
}

Bytes randomPicture(uint32 w, uint32 h, uint32 seed) {
  std::mt19937 random(seed);
  Bytes p(static_cast<size_t>(w) * h * 4);
  for (uint8& v : p) v = static_cast<uint8>(random());
  return p;
}

CBitmap picture(uint32 w, uint32 h, uint32 seed) {
  CBitmap b;
  b.resize(w, h);
  b.getPixels(0) = randomPicture(w, h, seed);
  return b;
}

// 512x512: levels 1 (256 KB) and 2 (64 KB) are large enough to be cached.
TEST(BitmapLevelStorage, ReusedLevelsGiveTheSamePixelsAsFreshOnes) {
  CLevelStorageCache& cache = levelStorageCache();
  cache.trim();
  CBitmap fresh = picture(512, 512, 1);
  fresh.buildMipMaps();

  CBitmap other = picture(512, 512, 2);
  other.buildMipMaps();
  const uint8* level1 = other.getPixels(1).data();
  const uint8* level2 = other.getPixels(2).data();
  other.releaseMipMaps();
  for (uint32 k = 1; k < CBitmap::MaxMipMapCount; ++k) EXPECT_EQ(0u, other.getPixels(k).capacity()) << k;
  EXPECT_EQ(2u, cache.cachedBlocks());
  EXPECT_EQ((256u + 64u) << 10, cache.cachedBytes());

  // The other picture's levels, as it left them, become this one's.
  CBitmap reused = picture(512, 512, 1);
  reused.buildMipMaps();
  EXPECT_EQ(level1, reused.getPixels(1).data());
  EXPECT_EQ(level2, reused.getPixels(2).data());
  ASSERT_EQ(fresh.getMipMapCount(), reused.getMipMapCount());
  for (uint32 k = 0; k < fresh.getMipMapCount(); ++k) EXPECT_EQ(fresh.getPixels(k), reused.getPixels(k)) << k;
  EXPECT_EQ(0u, cache.cachedBlocks());

  // A bitmap destroyed or reset gives its mipmaps to the cache too.
  reused.reset();
  EXPECT_EQ(2u, cache.cachedBlocks());
  { CBitmap gone(fresh); }
  EXPECT_LE(cache.cachedBytes(), CLevelStorageCache::DefaultMaxBytes);
  EXPECT_EQ(4u, cache.cachedBlocks());
  cache.trim();
}

// Threads building and releasing chains of different sizes through the
// module's cache: every chain right, the cache within its limits.
TEST(BitmapLevelStorage, ThreadsShareTheModulesCache) {
  CLevelStorageCache& cache = levelStorageCache();
  cache.trim();
  const uint32 sides[] = {512, 256, 1024, 128};
  std::vector<CBitmap> references;
  for (uint32 side : sides) {
    references.push_back(picture(side, side, side));
    references.back().buildMipMaps();
  }
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      CBitmap b = picture(sides[t], sides[t], sides[t]);
      for (int round = 0; round < 20; ++round) {
        b.buildMipMaps();
        for (uint32 k = 0; k < b.getMipMapCount(); ++k)
          if (b.getPixels(k) != references[t].getPixels(k)) ++wrong[t];
        b.releaseMipMaps();
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(std::vector<int>(4, 0), wrong);
  EXPECT_LE(cache.cachedBlocks(), CLevelStorageCache::DefaultMaxBlocks);
  EXPECT_LE(cache.cachedBytes(), CLevelStorageCache::DefaultMaxBytes);
  cache.trim();
}

}  // namespace
