// CHeapAllocator: best fit by size, merge by address (see heap_memory.h).
#include "misc/heap_memory.h"

#include "misc/debug.h"

namespace QXMISC {

// The name the assertion texts use.
typedef uint8_t uint8;

// The heap starts empty, so allocate returns null until initHeap has given it a block.
CHeapAllocator::CHeapAllocator() : _Base(nullptr), _Size(0), _UsedSize(0), _Alignment(4) {}

void CHeapAllocator::initHeap(void* base, uint32_t size, uint32_t alignment) {
  if (alignment != 4 && alignment != 8 && alignment != 16 && alignment != 32) {
    qxStop();
    alignment = 4;
  }
  _Alignment = alignment;
  // Runs before the checks below, so a rejected block leaves an empty heap rather than the
  // previous one.
  reset();
  // The mask works because the alignment is a power of two: 100 bytes at alignment 32 give 96.
  const uint32_t rounded = size & ~(alignment - 1);
  if (!base || rounded == 0) return;
  _Base = static_cast<uint8_t*>(base);
  _Size = rounded;
  _UsedSize = 0;
  addFreeBlock(_Base, _Size);
}

void CHeapAllocator::reset() {
  _EmptySpaces.clear();
  _EmptySpacesBySize.clear();
  _AllocatedSpaces.clear();
  _Base = nullptr;
  _Size = 0;
  _UsedSize = 0;
}

void CHeapAllocator::addFreeBlock(uint8_t* ptr, uint32_t size) {
  // A multimap inserts after the equal keys it holds: equal sizes stay oldest first.
  CFreeBlock block;
  block.Ptr = ptr;
  block.Size = size;
  // The stored position lets removeFreeBlock erase exactly this entry among equal sizes, without a
  // search.
  block.SizeIndexPos = _EmptySpacesBySize.insert(TSizeIndex::value_type(size, ptr));
  _EmptySpaces.insert(std::make_pair(ptr, block));
}

void CHeapAllocator::removeFreeBlock(std::map<uint8_t*, CFreeBlock>::iterator it) {
  // The size entry goes first, because its position is stored in the address entry erased next.
  _EmptySpacesBySize.erase(it->second.SizeIndexPos);
  _EmptySpaces.erase(it);
}

void* CHeapAllocator::allocate(uint32_t size) {
  if (size == 0) return nullptr;
  const uint32_t mask = _Alignment - 1;
  // Without this test the sum would wrap: 0xFFFFFFFF at alignment 8 would round to 0.
  if (size > UINT32_MAX - mask) return nullptr;
  const uint32_t rounded = (size + mask) & ~mask;
  // The smallest size that is large enough, and the first entry among equal ones.
  TSizeIndex::iterator fit = _EmptySpacesBySize.lower_bound(rounded);
  if (fit == _EmptySpacesBySize.end()) return nullptr;
  std::map<uint8_t*, CFreeBlock>::iterator block = _EmptySpaces.find(fit->second);
  uint8_t* ptr = block->second.Ptr;
  const uint32_t blockSize = block->second.Size;
  removeFreeBlock(block);
  // The rest stays free: 10 bytes at alignment 8 take 16 of a 64-byte block and leave 48 at ptr +
  // 16.
  if (blockSize > rounded) addFreeBlock(ptr + rounded, blockSize - rounded);
  _AllocatedSpaces.insert(std::make_pair(ptr, rounded));
  _UsedSize += rounded;
  return ptr;
}

void CHeapAllocator::free(void* pointer) {
  if (!pointer) return;
  uint8_t* ptr = static_cast<uint8_t*>(pointer);
  std::map<uint8_t*, uint32_t>::iterator used = _AllocatedSpaces.find(ptr);
  if (used == _AllocatedSpaces.end()) {
    qxStop();
    return;
  }
  const uint32_t size = used->second;
  _AllocatedSpaces.erase(used);
  _UsedSize -= size;

  // The first free block above the pointer; the entry before it, if there is one, is the nearest
  // below.
  std::map<uint8_t*, CFreeBlock>::iterator itNext = _EmptySpaces.lower_bound(ptr);
  std::map<uint8_t*, CFreeBlock>::iterator itPrevious = _EmptySpaces.end();
  // (With no free block at or above the pointer there is nothing to check.)
  if (itNext != _EmptySpaces.end()) qxAssert(itNext->second.Ptr >= (uint8*)ptr + size);
  if (itNext != _EmptySpaces.begin()) {
    itPrevious = itNext;
    --itPrevious;
    qxAssert(itPrevious!=_EmptySpaces.end());
    qxAssert(itPrevious->second.Ptr + itPrevious->second.Size <= (uint8*)ptr);
  }
  // Both neighbours are judged before either is removed. Erasing one map entry leaves iterators to
  // the others valid.
  const bool keepNext = itNext != _EmptySpaces.end() && itNext->second.Ptr == ptr + size;
  const bool keepPrevious =
      itPrevious != _EmptySpaces.end() && itPrevious->second.Ptr + itPrevious->second.Size == ptr;
  uint8_t* start = ptr;
  uint32_t merged = size;
  // With 0-16 and 40-64 free, freeing 16-40 adds 24 + 24 + 16 and gives one block of 64 at 0.
  if (keepNext) {
    merged += itNext->second.Size;
    removeFreeBlock(itNext);
  }
  if (keepPrevious) {
    start = itPrevious->second.Ptr;
    merged += itPrevious->second.Size;
    removeFreeBlock(itPrevious);
  }
  // Inserted as a new entry, so a merged block ranks as the youngest of its size.
  addFreeBlock(start, merged);
}

}  // namespace QXMISC
