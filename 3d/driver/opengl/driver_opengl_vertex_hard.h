// Hardware vertex buffers of the OpenGL driver: CVertexMemoryRange (one block
// of AGP or video memory with its heap) and CVertexBufferHardGL (vertices
// carved out of such a block, guarded by an NV_fence fence).
//
// With GL_NV_vertex_array_range the block comes from wglAllocateMemoryNV and
// the buffer's vertices live in it; lock() waits (set and finish a fence) only
// when the card may still read vertices drawn since the last fence.
//
// Where that extension is missing and GL_ARB_vertex_buffer_object exists, the
// same interface is backed by buffer objects: the range holds only a budget
// (the size asked for), each buffer owns one buffer object whose usage hint
// follows the memory kind (AGP: dynamic, video memory: static), lock() maps
// it and unlock() unmaps it; OpenGL orders the writes after earlier draws
// itself, so no fences are used.  A buffer object OpenGL gives no storage
// (GL_OUT_OF_MEMORY), or one larger than glBufferDataARB's signed 32-bit size
// takes, is not handed out (createHardwareVertexBuffer answers null); data
// lost while mapped (glUnmapBufferARB answers GL_FALSE) is told on the
// warning log.  Lacks: packing several buffers into one buffer object.
#pragma once
#include <cstdint>

#include "3d/vertex_buffer_hard.h"
#include "misc/heap_memory.h"

namespace QX3D {

class CDriverGL;

class CVertexMemoryRange {
 public:
  enum TKind { AGP = 0, VRAM = 1 };
  explicit CVertexMemoryRange(CDriverGL* driver);
  ~CVertexMemoryRange();
  CVertexMemoryRange(const CVertexMemoryRange&) = delete;
  CVertexMemoryRange& operator=(const CVertexMemoryRange&) = delete;

  // A block of `size` bytes from wglAllocateMemoryNV (priority 0.5 for AGP,
  // 1.0 for video memory) managed by the heap at alignment 8; false when the
  // card gave none.
  bool allocate(uint32_t size, uint32_t kind);
  // Buffer objects: the budget only.
  void allocateBudget(uint32_t size);
  // Frees the block (or forgets the budget).
  void free();
  bool exists() const { return _VertexArrayPtr != nullptr || _BudgetSize != 0; }

  CDriverGL* _Driver;
  void* _VertexArrayPtr;
  uint32_t _VertexArraySize;
  QXMISC::CHeapAllocator _Heap;
  // Buffer objects: bytes allowed and bytes given to buffers.
  uint32_t _BudgetSize = 0;
  uint32_t _BudgetUsed = 0;
};

class CVertexBufferHardGL : public IVertexBufferHard {
 public:
  explicit CVertexBufferHardGL(CDriverGL* driver);
  ~CVertexBufferHardGL() override;

  void* lock() override;
  void unlock() override;

  // Vertex array range: carves the vertices out of the range's heap.
  // Buffer objects: creates the buffer object within the range's budget.
  bool allocate(CVertexMemoryRange* range, uint32_t kind);
  void setFence();
  void finishFence();
  // The address the client arrays are given for the first vertex: inside the
  // block, or offset 0 of the buffer object.
  const uint8_t* arrayBase() const { return _BufferObject ? nullptr : static_cast<const uint8_t*>(_VertexPtr); }

  bool _Touched;
  CDriverGL* _Driver;
  CVertexMemoryRange* _VertexArrayRange;
  void* _VertexPtr;
  uint32_t _Fence;
  bool _FenceSet;
  // Buffer objects: the name (0 on the range path), its bytes, mapped or not.
  uint32_t _BufferObject = 0;
  uint32_t _BufferBytes = 0;
  bool _Mapped = false;
};

}  // namespace QX3D
