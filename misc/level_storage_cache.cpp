// CLevelStorageCache (see level_storage_cache.h).  Blocks leave the lock
// before they are freed or zeroed: the lock covers the list only.  The list
// keeps room for one block over the limit, so a release (also from a
// destructor) allocates nothing.
#include "misc/level_storage_cache.h"

#include <utility>

namespace QXMISC {

CLevelStorageCache::CLevelStorageCache(size_t maxBlocks, size_t maxBytes, size_t minBlockBytes)
    : _MaxBlocks(maxBlocks),
      _MaxBytes(maxBytes),
      _MinBlockBytes(minBlockBytes),
      _Mutex("CLevelStorageCache"),
      _Bytes(0),
      _Closed(false) {
  _Blocks.reserve(_MaxBlocks + 1);
}

CLevelStorageCache::~CLevelStorageCache() {}

void CLevelStorageCache::acquire(std::vector<uint8>& level, size_t bytes) {
  release(level);
  std::vector<uint8> block;
  if (bytes >= _MinBlockBytes) {
    CScopedLock lock(_Mutex);
    size_t best = _Blocks.size();
    for (size_t i = 0; i < _Blocks.size(); ++i) {
      const size_t c = _Blocks[i].capacity();
      if (c >= bytes && c / 2 <= bytes && (best == _Blocks.size() || c < _Blocks[best].capacity())) best = i;
    }
    if (best != _Blocks.size()) {
      _Bytes -= _Blocks[best].capacity();
      block.swap(_Blocks[best]);
      _Blocks.erase(_Blocks.begin() + static_cast<std::ptrdiff_t>(best));
    }
  }
  // A cached block keeps its bytes up to its former size; only a longer
  // request zeroes the rest (within the capacity, so the storage stays).
  block.resize(bytes);
  level.swap(block);
}

void CLevelStorageCache::release(std::vector<uint8>& level) {
  std::vector<uint8> block;
  block.swap(level);
  const size_t c = block.capacity();
  if (c < _MinBlockBytes || c > _MaxBytes) return;
  CScopedLock lock(_Mutex);
  if (_Closed || _MaxBlocks == 0) return;
  _Bytes += c;
  _Blocks.push_back(std::move(block));
  evictOverLimits(block);
}

// The list was within the limits before the last block came, so taking out
// the largest block once brings it back (the loop is for safety only).
void CLevelStorageCache::evictOverLimits(std::vector<uint8>& freed) {
  while (!_Blocks.empty() && (_Blocks.size() > _MaxBlocks || _Bytes > _MaxBytes)) {
    size_t largest = 0;
    for (size_t i = 1; i < _Blocks.size(); ++i)
      if (_Blocks[i].capacity() > _Blocks[largest].capacity()) largest = i;
    _Bytes -= _Blocks[largest].capacity();
    freed = std::move(_Blocks[largest]);
    _Blocks.erase(_Blocks.begin() + static_cast<std::ptrdiff_t>(largest));
  }
}

void CLevelStorageCache::trim() {
  std::vector<std::vector<uint8>> freed;
  CScopedLock lock(_Mutex);
  freed.swap(_Blocks);
  _Bytes = 0;
  if (!_Closed) _Blocks.reserve(_MaxBlocks + 1);
}

void CLevelStorageCache::close() {
  {
    CScopedLock lock(_Mutex);
    _Closed = true;
  }
  trim();
}

size_t CLevelStorageCache::cachedBytes() {
  CScopedLock lock(_Mutex);
  return _Bytes;
}

size_t CLevelStorageCache::cachedBlocks() {
  CScopedLock lock(_Mutex);
  return _Blocks.size();
}

namespace {

// Never destroyed, so that a bitmap destroyed late in the module's unload
// still finds it; CCloseAtUnload empties and closes it instead.
CLevelStorageCache& moduleCache() {
  static CLevelStorageCache* cache = new CLevelStorageCache(
      CLevelStorageCache::DefaultMaxBlocks, CLevelStorageCache::DefaultMaxBytes,
      CLevelStorageCache::DefaultMinBlockBytes);
  return *cache;
}

struct CCloseAtUnload {
  ~CCloseAtUnload() { moduleCache().close(); }
} CloseAtUnload;

}  // namespace

CLevelStorageCache& levelStorageCache() { return moduleCache(); }

}  // namespace QXMISC
