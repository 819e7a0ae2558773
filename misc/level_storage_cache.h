// CLevelStorageCache: a small, bounded cache of recently freed picture level
// storage (the byte arrays of CBitmap's levels), so that a mipmap chain
// released after one texture upload serves the next texture's chain without
// new pages.  Fresh large blocks are dear on some heaps: each one is mapped,
// faulted in and zeroed page by page, then unmapped when freed.
//
// A block is a std::vector<uint8> whose buffer moves in and out of the
// cache: the level that releases it is left empty (no storage), the level
// that acquires it owns it.  Blocks smaller than MinBlockBytes (the heap
// serves those quickly) or larger than the byte ceiling are freed at once.
// The cache keeps at most a few blocks and bytes; when a release goes over
// either limit the largest blocks leave first.  An acquire takes the
// smallest cached block that holds the request and is at most twice its
// size, else new zeroed storage.
//
// Thread-safe: every operation holds the cache's lock.  One cache serves each
// module (levelStorageCache()); it is emptied by trim() and closed when the
// module unloads, after which released blocks are freed at once.  Lacks: any
// ageing of blocks that stay unused.  Platform-free.
#pragma once
#include <cstddef>
#include <vector>

#include "misc/mutex.h"
#include "misc/types.h"

namespace QXMISC {

class CLevelStorageCache {
 public:
  // The limits of the module's cache.
  static constexpr size_t DefaultMaxBlocks = 8;
  static constexpr size_t DefaultMaxBytes = 8u << 20;
  static constexpr size_t DefaultMinBlockBytes = 64u << 10;

  CLevelStorageCache(size_t maxBlocks, size_t maxBytes, size_t minBlockBytes);
  ~CLevelStorageCache();
  CLevelStorageCache(const CLevelStorageCache&) = delete;
  CLevelStorageCache& operator=(const CLevelStorageCache&) = delete;

  // Makes `level` `bytes` long, its former storage released first.  From a
  // cached block the bytes are whatever the block held (for callers that
  // write them all); new storage is zeroed.  Throws std::bad_alloc as the
  // heap does.
  void acquire(std::vector<uint8>& level, size_t bytes);
  // Takes `level`'s storage (the level is left empty, with no capacity):
  // kept for a later acquire, or freed.
  void release(std::vector<uint8>& level);
  // Frees every cached block.
  void trim();
  // Frees every cached block and keeps none from now on.
  void close();

  // Bytes (capacities) and number of the cached blocks.
  size_t cachedBytes();
  size_t cachedBlocks();

 private:
  // Moves the largest block into `freed` while over the limits.
  void evictOverLimits(std::vector<uint8>& freed);

  const size_t _MaxBlocks, _MaxBytes, _MinBlockBytes;
  CNamedCriticalSection _Mutex;
  std::vector<std::vector<uint8>> _Blocks;
  size_t _Bytes;
  bool _Closed;
};

// The module's cache (DefaultMaxBlocks, DefaultMaxBytes, DefaultMinBlockBytes),
// used by CBitmap for its mipmap levels; closed when the module unloads.
CLevelStorageCache& levelStorageCache();

}  // namespace QXMISC
