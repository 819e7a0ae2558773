// Hardware vertex buffers: the vertex memory blocks, the buffers with their
// fences, the IDriver operations that create and delete them, the range
// switching and the fence steps used by activation and the buffer swap.
#include "3d/driver/opengl/driver_opengl_vertex_hard.h"

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/gl_entry_table.h"
#include "misc/debug.h"
#include "misc/log.h"

namespace QX3D {

// Largest vertex count a buffer object is given (there is no card limit to read).
static const uint32_t BufferObjectMaxVertices = 1u << 24;
// The largest buffer object: glBufferDataARB takes a signed size, 32 bits
// wide on this platform.
static const uint64_t MaxBufferObjectBytes = 0x7FFFFFFF;
// The smallest block asked for.
static const uint32_t MinVertexMemory = 0x80000;

// ---------------------------------------------------------------------------
// CVertexMemoryRange

CVertexMemoryRange::CVertexMemoryRange(CDriverGL* driver)
    : _Driver(driver), _VertexArrayPtr(nullptr), _VertexArraySize(0) {}

// Releases nothing: the block goes back through free(), which resetVertexArrayRange calls once the
// buffers are deleted.
CVertexMemoryRange::~CVertexMemoryRange() {}

// Must not be called while a block is held. The size is stored even when the card refuses, so
// success is told by _VertexArrayPtr alone, and the heap is initialised only over a real block.
bool CVertexMemoryRange::allocate(uint32_t size, uint32_t kind) {
  qxAssert(_VertexArrayPtr==NULL);
  _VertexArraySize = size;
  const float priority = kind == VRAM ? 1.0f : 0.5f;
  _VertexArrayPtr = gl().wglAllocateMemoryNV(static_cast<GLsizei>(size), 0, 0, priority);
  if (_VertexArrayPtr) _Heap.initHeap(_VertexArrayPtr, size, 8);
  return _VertexArrayPtr != nullptr;
}

// Leaves _VertexArrayPtr null, which is how CVertexBufferHardGL::allocate tells a budget from a
// block.
void CVertexMemoryRange::allocateBudget(uint32_t size) {
  _BudgetSize = size;
  _BudgetUsed = 0;
}

// The buffers of this range must be deleted beforehand, because their destructors give bytes back
// to the heap or the budget.
void CVertexMemoryRange::free() {
  if (_VertexArrayPtr) {
    _Heap.reset();
    gl().wglFreeMemoryNV(_VertexArrayPtr);
    _VertexArrayPtr = nullptr;
  }
  _BudgetSize = 0;
  _BudgetUsed = 0;
}

// ---------------------------------------------------------------------------
// CVertexBufferHardGL

CVertexBufferHardGL::CVertexBufferHardGL(CDriverGL* driver)
    : _Touched(false), _Driver(driver), _VertexArrayRange(nullptr), _VertexPtr(nullptr), _Fence(0),
      _FenceSet(false) {}

bool CVertexBufferHardGL::allocate(CVertexMemoryRange* range, uint32_t kind) {
  // Computed in 64 bits: 256 bytes times 2^24 vertices is 4294967296, which would wrap to 0 in 32
  // bits and pass the size checks.
  const uint64_t bytes = static_cast<uint64_t>(getVertexSize()) * getNumVertices();
  if (!range || !range->exists() || bytes > 0xFFFFFFFFu) return false;
  if (range->_VertexArrayPtr) {
    _VertexPtr = range->_Heap.allocate(static_cast<uint32_t>(bytes));
    if (!_VertexPtr) return false;
    // Set only on success, here and below. The destructor takes a null range to mean that there is
    // nothing to give back.
    _VertexArrayRange = range;
    return true;
  }
  // Buffer objects.
  if (bytes == 0 || bytes > MaxBufferObjectBytes || bytes > range->_BudgetSize - range->_BudgetUsed) return false;
  // The request fits what is left at this point: with a budget of 1000 bytes and 600 used, 400
  // passes and 401 is refused. Used bytes never exceed the budget, so that subtraction cannot
  // wrap.
  CGlEntryTable& g = gl();
  GLuint name = 0;
  g.glGenBuffersARB(1, &name);
  if (!name) return false;
  _Driver->bindArrayBuffer(name);
  g.glBufferDataARB(GL_ARRAY_BUFFER_ARB, static_cast<ptrdiff_t>(bytes), nullptr,
                    kind == CVertexMemoryRange::VRAM ? GL_STATIC_DRAW_ARB : GL_DYNAMIC_DRAW_ARB);
  // Without storage the buffer would map to null.  The call's arguments are
  // sound, so only GL_OUT_OF_MEMORY is its own (another error is older).
  if (g.glGetError() == GL_OUT_OF_MEMORY) {
    g.glDeleteBuffersARB(1, &name);
    // OpenGL may hand out the same name again, and a stale record of it as bound would misstate
    // the real binding.
    _Driver->forgetArrayBuffer(name);
    return false;
  }
  _BufferObject = name;
  _BufferBytes = static_cast<uint32_t>(bytes);
  range->_BudgetUsed += _BufferBytes;
  _VertexArrayRange = range;
  return true;
}

CVertexBufferHardGL::~CVertexBufferHardGL() {
  if (!_VertexArrayRange) return;
  CGlEntryTable& g = gl();
  if (_BufferObject) {
    // Unmapping needs the object to exist, so it comes before the delete.
    if (_Mapped) unlock();
    g.glDeleteBuffersARB(1, &_BufferObject);
    _Driver->forgetArrayBuffer(_BufferObject);
    _VertexArrayRange->_BudgetUsed -= _BufferBytes;
    return;
  }
  // The card may still be reading these vertices, so the memory returns to the heap only after the
  // fence is passed. This covers fenced draws only; the driver's deleting methods first release
  // the current buffer, whose lock() waits for later draws.
  finishFence();
  g.glDeleteFencesNV(1, &_Fence);
  _VertexArrayRange->_Heap.free(_VertexPtr);
}

// A fence already pending is left as it is and does not cover newer draws. To cover them, call
// finishFence first.
void CVertexBufferHardGL::setFence() {
  if (_FenceSet) return;
  gl().glSetFenceNV(_Fence, GL_ALL_COMPLETED_NV);
  _FenceSet = true;
}

// Blocks until the card has completed the commands issued before the fence, and costs nothing when
// none is pending.
void CVertexBufferHardGL::finishFence() {
  if (!_FenceSet) return;
  gl().glFinishFenceNV(_Fence);
  _FenceSet = false;
}

void* CVertexBufferHardGL::lock() {
  if (_BufferObject) {
    // A second lock returns the same address, since OpenGL refuses to map a mapped object. If
    // mapping fails, null is returned and _Mapped stays false, so unlock does nothing.
    if (_Mapped) return _VertexPtr;
    _Driver->bindArrayBuffer(_BufferObject);
    _VertexPtr = gl().glMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_WRITE_ARB);
    _Mapped = _VertexPtr != nullptr;
    _Touched = false;
    return _VertexPtr;
  }
  // The older fence is finished first because setFence ignores a pending one. If draws came after
  // it, a new fence is set and waited for at once, so the caller can write without changing
  // vertices still being read.
  finishFence();
  if (_Touched) {
    setFence();
    finishFence();
    _Touched = false;
  }
  return _VertexPtr;
}

void CVertexBufferHardGL::unlock() {
  if (!_BufferObject || !_Mapped) return;
  // Another buffer may have been bound since lock(), and glUnmapBufferARB acts on whichever is
  // bound.
  _Driver->bindArrayBuffer(_BufferObject);
  // GL_FALSE: the contents were lost while mapped (a mode change, for one).
  if (!gl().glUnmapBufferARB(GL_ARRAY_BUFFER_ARB))
    qxWarning("VBO: the contents of a hardware vertex buffer were lost while it was locked: write them again");
  _Mapped = false;
  _VertexPtr = nullptr;
}

// ---------------------------------------------------------------------------
// CDriverGL: the IDriver operations

bool CDriverGL::usesBufferObjects() const {
  // The vertex array range wins when both extensions exist, so one driver does not mix the two
  // kinds of buffer.
  return !_Extensions.NVVertexArrayRange && _Extensions.ARBVertexBufferObject;
}

bool CDriverGL::supportsHardwareVertexBuffer() {
  return _Extensions.NVVertexArrayRange || _Extensions.ARBVertexBufferObject;
}

uint32_t CDriverGL::getMaxHardwareVertexCount() {
  if (_Extensions.NVVertexArrayRange) return static_cast<uint32_t>(_Extensions.NVVertexArrayRangeMaxVertices);
  return _Extensions.ARBVertexBufferObject ? BufferObjectMaxVertices : 0;
}

// Tries `size` (rounded down to 16, at least the minimum), halving while the
// card refuses and the size stays at or above the minimum.  The size obtained,
// or 0.
static uint32_t allocateHalving(CVertexMemoryRange& range, uint32_t bytes, uint32_t kind) {
  // A request of 3000000 bytes is tried at 3000000, 1500000 and 750000; the next half, 375000, is
  // under the minimum of 524288 and ends the loop with 0. A request of 100 is raised to 524288.
  uint32_t size = std::max<uint32_t>(bytes & ~15u, MinVertexMemory);
  while (size >= MinVertexMemory) {
    if (range.allocate(size, kind)) return size;
    size = (size / 2) & ~15u;
  }
  return 0;
}

// Deletes every existing hardware buffer first, so pointers obtained earlier are invalid
// afterwards. A size of 0 skips that kind and is not a failure. A false answer can still leave one
// of the two blocks allocated.
bool CDriverGL::initHardwareVertexMemory(uint32_t agpBytes, uint32_t videoBytes) {
  if (!supportsHardwareVertexBuffer()) return false;
  resetVertexArrayRange();
  bool result = true;
  if (usesBufferObjects()) {
    // No memory to obtain: the sizes bound what the buffers may take.
    if (agpBytes > 0) _AGPVertexArrayRange.allocateBudget(agpBytes);
    if (videoBytes > 0) _VRAMVertexArrayRange.allocateBudget(videoBytes);
    qxInfo("VBO: %.1f Mo of AGP and %.1f Mo of video memory budget for vertex buffer objects", agpBytes * 0.000001,
           videoBytes * 0.000001);
    return true;
  }
  if (agpBytes > 0) {
    const uint32_t size = allocateHalving(_AGPVertexArrayRange, agpBytes, CVertexMemoryRange::AGP);
    qxInfo("VAR: %.d vertices supported", _Extensions.NVVertexArrayRangeMaxVertices);
    if (size) {
      qxInfo("VAR: Success to allocate %.1f Mo of AGP VAR Ram", size * 0.000001);
    } else {
      qxInfo("VAR: Failed to allocate %.1f Mo of AGP VAR Ram", MinVertexMemory * 0.000001);
      result = false;
    }
  }
  if (videoBytes > 0 && !allocateHalving(_VRAMVertexArrayRange, videoBytes, CVertexMemoryRange::VRAM))
    result = false;
  return result;
}

void CDriverGL::releaseCurrentVertexBufferHard() {
  CVertexBufferHardGL* cur = _CurrentVertexBufferHard;
  if (!cur) return;
  // Waits for the card; a buffer object needs no wait (and no map).
  if (!cur->_BufferObject) {
    // On the range path lock() does the waiting and unlock() does nothing.
    cur->lock();
    cur->unlock();
  }
  disableVertexBufferHard();
}

void CDriverGL::resetVertexArrayRange() {
  releaseCurrentVertexBufferHard();
  std::set<CVertexBufferHardGL*, std::less<> > buffers;
  // The set is emptied before the deletes, so it never holds a dangling pointer. The ranges are
  // freed last because each destructor still uses its range.
  buffers.swap(_VertexBufferHardSet);
  for (CVertexBufferHardGL* vb : buffers) delete vb;
  _AGPVertexArrayRange.free();
  _VRAMVertexArrayRange.free();
}

IVertexBufferHard* CDriverGL::createHardwareVertexBuffer(uint16_t vertexFormat, const uint8_t* valueTypes,
                                                         uint32_t numVertices, uint32_t kind) {
  if (!supportsHardwareVertexBuffer() || numVertices > getMaxHardwareVertexCount()) return nullptr;
  CVertexBufferHardGL* vb = new CVertexBufferHardGL(this);
  // The format must be set before allocate, which computes the byte size from it. An unknown kind
  // gives a null range, which allocate refuses.
  vb->initFormat(vertexFormat, valueTypes, numVertices);
  CVertexMemoryRange* range = kind == CVertexMemoryRange::AGP    ? &_AGPVertexArrayRange
                              : kind == CVertexMemoryRange::VRAM ? &_VRAMVertexArrayRange
                                                                 : nullptr;
  if (!vb->allocate(range, kind)) {
    delete vb;
    return nullptr;
  }
  // The fence is generated only once memory is obtained, matching the destructor, which deletes it
  // only when a range is set.
  if (!vb->_BufferObject) gl().glGenFencesNV(1, &vb->_Fence);
  _VertexBufferHardSet.insert(vb);
  return vb;
}

void CDriverGL::deleteHardwareVertexBuffer(IVertexBufferHard* vb) {
  // Happens whichever buffer is passed, even null, so a vertex buffer must be activated again
  // before the next draw if a hardware one was current.
  releaseCurrentVertexBufferHard();
  if (!vb) return;
  // The lookup compares addresses only; the set's own pointer is then deleted, so an unknown
  // buffer is reported and left alone.
  auto it = _VertexBufferHardSet.find(vb);
  if (it != _VertexBufferHardSet.end()) {
    CVertexBufferHardGL* known = *it;
    _VertexBufferHardSet.erase(it);
    delete known;
  } else {
    qxError("Object do not exist in the set");
  }
}

// ---------------------------------------------------------------------------
// Range switching and fences

void CDriverGL::enableVertexBufferHard(CVertexBufferHardGL* vb) {
  if (vb == _CurrentVertexBufferHard) return;
  qxAssert(vb->_VertexArrayRange);
  CVertexMemoryRange* range = vb->_VertexArrayRange;
  if (range && range != _CurrentVertexArrayRange && !vb->_BufferObject) {
    // Declaring a range is costly, so it is skipped when the same base and size were declared
    // last. Going back to a range after a system-memory buffer then needs only the client state.
    if (range->_VertexArraySize != _DeclaredRangeSize || range->_VertexArrayPtr != _DeclaredRangeBase) {
      gl().glVertexArrayRangeNV(static_cast<GLsizei>(range->_VertexArraySize), range->_VertexArrayPtr);
      _DeclaredRangeSize = range->_VertexArraySize;
      _DeclaredRangeBase = range->_VertexArrayPtr;
    }
    enableRangeClientState(true);
  }
  _CurrentVertexArrayRange = range;
  _CurrentVertexBufferHard = vb;
}

void CDriverGL::disableVertexBufferHard() {
  CVertexBufferHardGL* vb = _CurrentVertexBufferHard;
  if (!vb) return;
  qxAssert(vb->_VertexArrayRange);
  // The declared base and size are kept, since disabling the client state does not undo the
  // declaration.
  if (!vb->_BufferObject) enableRangeClientState(false);
  _CurrentVertexArrayRange = nullptr;
  _CurrentVertexBufferHard = nullptr;
}

void CDriverGL::enableRangeClientState(bool on) {
  if (on) gl().glEnableClientState(_Extensions.VertexArrayRangeEnableEnum);
  else gl().glDisableClientState(_Extensions.VertexArrayRangeEnableEnum);
}

// Needs a current hardware buffer, as the pointer is not tested. The old fence is finished before
// setting the new one, which would otherwise be ignored; clearing _Touched then records that all
// draws so far are covered.
void CDriverGL::fenceTouchedHardwareBuffer() {
  CVertexBufferHardGL* cur = _CurrentVertexBufferHard;
  if (!cur->_Touched || cur->_BufferObject) return;
  cur->finishFence();
  cur->setFence();
  cur->_Touched = false;
}

// Waits for every pending fence, so a lock() early in the next frame has nothing left to wait for.
// Buffer objects never set a fence and pass through untouched.
void CDriverGL::fenceHardwareBuffersAtSwap() {
  releaseCurrentVertexBufferHard();
  for (CVertexBufferHardGL* vb : _VertexBufferHardSet) {
    vb->finishFence();
    vb->_Touched = false;
  }
}

// Binds have to go through here so that _BoundArrayBuffer matches OpenGL's real state.
void CDriverGL::sendBindArrayBuffer(uint32_t name) {
  gl().glBindBufferARB(GL_ARRAY_BUFFER_ARB, name);
  _BoundArrayBuffer = name;
}

void CDriverGL::forgetArrayBuffer(uint32_t name) {
  if (name == _BoundArrayBuffer) _BoundArrayBuffer = 0;  // deleting a bound buffer unbinds it
  // Otherwise a later bindTextureStageToUV would bind the deleted name.
  if (name == _ActiveVertexSource.ArrayBuffer) _ActiveVertexSource.ArrayBuffer = 0;
}

// Resets the records only and makes no OpenGL call. The null declared base makes the next
// enableVertexBufferHard declare its range again.
void CDriverGL::clearVertexBufferHardState() {
  _VertexBufferHardFlag = false;
  _CurrentVertexArrayRange = nullptr;
  _CurrentVertexBufferHard = nullptr;
  _DeclaredRangeBase = nullptr;
  _DeclaredRangeSize = 0;
  _BoundArrayBuffer = 0;
}

}  // namespace QX3D
