// CHeapAllocator: a sub-allocator over one caller-owned block of memory (the
// driver's AGP and video-memory vertex blocks).
//
// Sizes are rounded up to the alignment (4, 8, 16 or 32 bytes); allocation is
// best fit by size (among equal sizes the free block made first), taken from
// the low end of the free block; freeing merges the block with free
// neighbours that touch it.  Free blocks are indexed twice, by size for the
// best fit and by address for the merge; both are ordered trees, so allocate
// and free are logarithmic in the number of free blocks.  The heap never
// touches the bytes it manages: it works on addresses only.
//
// Reported with "STOP" (and otherwise ignored): an alignment outside 4, 8, 16,
// 32 (4 is used instead) and freeing a pointer that is not the start of an
// allocated block.  Lacks: growing the block, any statistics beyond the used
// size.  Platform-free.
#pragma once
#include <cstdint>
#include <map>

namespace QXMISC {

class CHeapAllocator {
 public:
  CHeapAllocator();
  CHeapAllocator(const CHeapAllocator&) = delete;
  CHeapAllocator& operator=(const CHeapAllocator&) = delete;

  // Manages [base, base + size rounded down to the alignment).  A null base or
  // a block smaller than one alignment unit leaves the heap empty.
  void initHeap(void* base, uint32_t size, uint32_t alignment);
  // Forgets every block; the heap is empty.
  void reset();
  // The low end of the best-fitting free block, or null for 0 bytes, for a
  // request no free block holds, or for one whose rounded size overflows.
  void* allocate(uint32_t size);
  // Returns a block given by allocate; null does nothing.
  void free(void* ptr);
  // Bytes allocated (rounded sizes).
  uint32_t getHeapSizeUsed() const { return _UsedSize; }

  // Read-only views for tests and tools.
  uint8_t* getBase() const { return _Base; }
  uint32_t getHeapSize() const { return _Size; }
  uint32_t getAlignment() const { return _Alignment; }
  struct CFreeBlock;
  typedef std::multimap<uint32_t, uint8_t*> TSizeIndex;
  struct CFreeBlock {
    uint8_t* Ptr;
    uint32_t Size;
    TSizeIndex::iterator SizeIndexPos;
  };
  const std::map<uint8_t*, CFreeBlock>& freeBlocks() const { return _EmptySpaces; }
  const std::map<uint8_t*, uint32_t>& allocatedBlocks() const { return _AllocatedSpaces; }

 private:
  void addFreeBlock(uint8_t* ptr, uint32_t size);
  void removeFreeBlock(std::map<uint8_t*, CFreeBlock>::iterator it);

  uint8_t* _Base;
  uint32_t _Size;
  uint32_t _UsedSize;
  uint32_t _Alignment;
  std::map<uint8_t*, CFreeBlock> _EmptySpaces;
  TSizeIndex _EmptySpacesBySize;
  std::map<uint8_t*, uint32_t> _AllocatedSpaces;
};

}  // namespace QXMISC
