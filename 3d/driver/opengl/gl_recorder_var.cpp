// The recorder's stand-in for GL_NV_vertex_array_range and GL_NV_fence: real
// vertex memory within a grant, the declared range and its client state, the
// fences with their states, and the draws still waiting for a finished fence.
// Also hands out buffer-object names when nothing is forwarded.
#include <cstdlib>
#include <cstring>

#include "3d/driver/opengl/gl_recorder.h"

namespace QX3D {

namespace {

bool is(const char* name, const char* what) { return std::strcmp(name, what) == 0; }

// The key of a client array: its enum, with the texture unit above for
// texture coordinates.
uint32_t arrayKey(uint32_t array, uint32_t unit) {
  // The array enums fit in 16 bits, so the unit above them cannot collide: GL_TEXTURE_COORD_ARRAY
  // is 0x8078, and unit 1 gives 0x18078.
  return array == GL_TEXTURE_COORD_ARRAY ? array | (unit << 16) : array;
}

const uint8_t* bytes(uintptr_t w) { return reinterpret_cast<const uint8_t*>(w); }

}  // namespace

// Turns on the answers in emulate, which leaves the range and fence calls alone until this has
// run. The vertex limit goes through the ordinary integer claims.
void CGlRecorder::claimVertexArrayRange(uint32_t grantBytes, bool range2, GLint maxVertices) {
  _VarClaimed = true;
  _VarRange2 = range2;
  _VarGrant = grantBytes;
  claimInteger(GL_MAX_VERTEX_ARRAY_RANGE_ELEMENT_NV, maxVertices);
}

// The result points into _VarExtensions, so it holds only until the next call or the end of the
// recorder. A null base counts as an empty string.
const char* CGlRecorder::extensionsWithVar(const char* base) {
  _VarExtensions = base ? base : "";
  _VarExtensions += " GL_NV_vertex_array_range GL_NV_fence";
  if (_VarRange2) _VarExtensions += " GL_NV_vertex_array_range2";
  return _VarExtensions.c_str();
}

// upper_bound gives the first block that starts after p, so the one before it is the only block
// that can contain p. The end is exclusive: in a block of 3000 bytes, offset 2999 is inside and
// 3000 is not.
bool CGlRecorder::inVertexMemory(const uint8_t* p) const {
  auto it = _VarBlocks.upper_bound(p);
  if (it == _VarBlocks.begin()) return false;
  --it;
  return p < it->first + it->second;
}

// Each draw takes a number, even one that reads no vertex memory, but only draws with an enabled
// array in such memory are kept waiting. Arrays that are enabled but have no pointer yet are
// passed over.
void CGlRecorder::varDraw() {
  CPendingDraw draw;
  draw.Seq = _DrawCount++;
  for (uint32_t key : _EnabledArrays) {
    auto p = _ArrayPointers.find(key);
    if (p != _ArrayPointers.end() && inVertexMemory(p->second)) draw.Reads.push_back(p->second);
  }
  if (!draw.Reads.empty()) _PendingDraws.push_back(draw);
}

void CGlRecorder::finishFence(GLuint fence) {
  auto f = _Fences.find(fence);
  if (f == _Fences.end() || !f->second.Set) {
    ++_VarFaults;  // GL_INVALID_OPERATION on a card
    return;
  }
  f->second.Complete = true;
  // Mark is the number of draws made when the fence was set, so it covers the draws numbered below
  // it. With Mark 1, draw 0 is dropped and draw 1 stays.
  const uint64_t mark = f->second.Mark;
  std::vector<CPendingDraw> left;
  for (const CPendingDraw& d : _PendingDraws)
    if (d.Seq >= mark) left.push_back(d);
  _PendingDraws.swap(left);
}

// Counts the waiting draws with an array starting in the bytes from p up to, but not including, p
// + count. Each one found is also added to the faults, so asking twice counts twice.
int CGlRecorder::checkLock(const void* p, size_t count) {
  const uint8_t* begin = static_cast<const uint8_t*>(p);
  int found = 0;
  for (const CPendingDraw& d : _PendingDraws)
    for (const uint8_t* r : d.Reads)
      if (r >= begin && r < begin + count) {
        ++found;
        // One draw counts once, however many of its arrays start in the range.
        break;
      }
  _VarFaults += found;
  return found;
}

// Releases the live blocks and those wglFreeMemoryNV set aside. Both lists are emptied, so a
// second call frees nothing.
void CGlRecorder::freeVertexMemory() {
  for (auto& b : _VarBlocks) std::free(const_cast<uint8_t*>(b.first));
  _VarBlocks.clear();
  for (const uint8_t* p : _VarFreed) std::free(const_cast<uint8_t*>(p));
  _VarFreed.clear();
}

// Returns true when the call is answered here, with its result in word, and false when the caller
// must carry on with it. The arguments arrive as words in the order of the entry's signature.
bool CGlRecorder::emulate(const char* name, const uintptr_t* a, size_t n, uintptr_t& word) {
  // Cleared first, so the branches that return true without setting it report 0 or null.
  word = 0;
  if (!_Forward && is(name, "glGenBuffersARB")) {
    GLuint* out = reinterpret_cast<GLuint*>(a[1]);
    for (uintptr_t i = 0; i < a[0] && out; ++i) out[i] = ++_LastBufferName;
    return true;
  }
  if (!_VarClaimed || n > 12) return false;
  if (name[0] == 'w') {
    if (is(name, "wglAllocateMemoryNV")) {
      const int32_t size = static_cast<int32_t>(a[0]);
      uint64_t out = 0;
      // The sum is 64 bits wide and cannot wrap. With 3000 bytes out and a grant of 4096, a
      // request for 2000 is refused: the call counts as answered and word stays null.
      for (auto& b : _VarBlocks) out += b.second;
      if (size <= 0 || out + static_cast<uint32_t>(size) > _VarGrant) return true;
      uint8_t* p = static_cast<uint8_t*>(std::calloc(1, static_cast<size_t>(size)));
      if (p) _VarBlocks[p] = static_cast<uint32_t>(size);
      word = reinterpret_cast<uintptr_t>(p);
      return true;
    }
    if (is(name, "wglFreeMemoryNV")) {
      // Only the exact start of a live block matches, so a second free of the same pointer, or a
      // pointer into the middle, is a fault.
      auto it = _VarBlocks.find(bytes(a[0]));
      if (it == _VarBlocks.end()) {
        ++_VarFaults;
        return true;
      }
      // Kept until the recorder goes: the context may still hold array
      // pointers into it, as it would into a card's memory.
      _VarFreed.push_back(it->first);
      // From here the block no longer counts against the grant or as vertex memory. The erase
      // comes after the push_back because it invalidates the iterator.
      _VarBlocks.erase(it);
      return true;
    }
    return false;
  }
  // Fences and the range: answered here.
  if (is(name, "glGenFencesNV")) {
    GLuint* out = reinterpret_cast<GLuint*>(a[1]);
    for (uintptr_t i = 0; i < a[0] && out; ++i) {
      out[i] = ++_LastFenceName;
      // The name is known at once but not yet set, so finishing it now is a fault.
      _Fences[out[i]] = CFenceState();
    }
    return true;
  }
  if (is(name, "glDeleteFencesNV")) {
    const GLuint* in = reinterpret_cast<const GLuint*>(a[1]);
    for (uintptr_t i = 0; i < a[0] && in; ++i) _Fences.erase(in[i]);
    return true;
  }
  if (is(name, "glSetFenceNV")) {
    if (a[1] != GL_ALL_COMPLETED_NV) ++_VarFaults;
    // Creates the state if the name was never generated. Setting a fence again clears its
    // completion and moves its mark to the current draw count.
    CFenceState& f = _Fences[static_cast<GLuint>(a[0])];
    f.Set = true;
    f.Complete = false;
    f.Mark = _DrawCount;
    return true;
  }
  if (is(name, "glFinishFenceNV")) {
    finishFence(static_cast<GLuint>(a[0]));
    return true;
  }
  if (is(name, "glTestFenceNV")) {
    finishFence(static_cast<GLuint>(a[0]));  // this card is always done
    word = 1;
    return true;
  }
  if (is(name, "glIsFenceNV")) {
    auto f = _Fences.find(static_cast<GLuint>(a[0]));
    // A name that was generated but never set is not yet a fence, so the answer is 0.
    word = f != _Fences.end() && f->second.Set;
    return true;
  }
  if (is(name, "glGetFenceivNV")) {
    auto f = _Fences.find(static_cast<GLuint>(a[0]));
    GLint* out = reinterpret_cast<GLint*>(a[2]);
    if (out && f != _Fences.end())
      *out = a[1] == GL_FENCE_STATUS_NV ? f->second.Complete : static_cast<GLint>(GL_ALL_COMPLETED_NV);
    return true;
  }
  if (is(name, "glVertexArrayRangeNV")) {
    _DeclaredSize = static_cast<GLsizei>(a[0]);
    _DeclaredBase = bytes(a[1]);
    return true;
  }
  if (is(name, "glFlushVertexArrayRangeNV")) return true;
  // Client state: the range enums stay here, the arrays are tracked and forwarded.
  const bool enable = is(name, "glEnableClientState");
  if (enable || is(name, "glDisableClientState")) {
    const uint32_t array = static_cast<uint32_t>(a[0]);
    if (array == GL_VERTEX_ARRAY_RANGE_NV || array == GL_VERTEX_ARRAY_RANGE_WITHOUT_FLUSH_NV) {
      // Each of the two range enums has its own bit, so disabling one leaves the other as it was.
      const int bit = array == GL_VERTEX_ARRAY_RANGE_NV ? 1 : 2;
      _RangeStateOn = enable ? (_RangeStateOn | bit) : (_RangeStateOn & ~bit);
      return true;
    }
    // Texture coordinate arrays are kept per unit, so the unit chosen by the last
    // glClientActiveTextureARB decides which one is meant.
    if (enable) _EnabledArrays.insert(arrayKey(array, _ClientUnit));
    else _EnabledArrays.erase(arrayKey(array, _ClientUnit));
    return false;
  }
  if (is(name, "glClientActiveTextureARB")) {
    _ClientUnit = static_cast<uint32_t>(a[0] - GL_TEXTURE0_ARB);
    return false;
  }
  // The pointer is the last argument: word 3 after size, type and stride, but word 2 for normals
  // and fog, which have no size. It is recorded whether or not the array is enabled; varDraw
  // brings the two together.
  if (is(name, "glVertexPointer")) _ArrayPointers[GL_VERTEX_ARRAY] = bytes(a[3]);
  else if (is(name, "glNormalPointer")) _ArrayPointers[GL_NORMAL_ARRAY] = bytes(a[2]);
  else if (is(name, "glColorPointer")) _ArrayPointers[GL_COLOR_ARRAY] = bytes(a[3]);
  else if (is(name, "glTexCoordPointer")) _ArrayPointers[arrayKey(GL_TEXTURE_COORD_ARRAY, _ClientUnit)] = bytes(a[3]);
  else if (is(name, "glSecondaryColorPointerEXT")) _ArrayPointers[GL_SECONDARY_COLOR_ARRAY_EXT] = bytes(a[3]);
  else if (is(name, "glFogCoordPointerEXT")) _ArrayPointers[GL_FOG_COORDINATE_ARRAY_EXT] = bytes(a[2]);
  else if (is(name, "glVertexAttribPointerNV"))
    _ArrayPointers[GL_VERTEX_ATTRIB_ARRAY0_NV + static_cast<uint32_t>(a[0])] = bytes(a[4]);
  else if (is(name, "glDrawElements") || is(name, "glDrawArrays")) varDraw();
  return false;
}

}  // namespace QX3D
