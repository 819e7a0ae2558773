// Vertex buffers and primitive rendering: activation of system-memory
// buffers, the client-array set-up for fixed function and for NV vertex
// programs (its ARB form is in driver_opengl_vertex_program.cpp), the
// stage-to-UV routing, and the drawing operations with their primitive
// counters.
//
// Hardware buffers (driver_opengl_vertex_hard.cpp) are activated here too:
// their fences and range switching are driven from activation and drawing.
#include "3d/driver/opengl/driver_opengl_vertex.h"

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/index_block.h"
#include "misc/debug.h"

namespace QX3D {

// Indexed by value id. The sixteen entries are the numbers 0 to 15 in another order, so no two
// values share an attribute and a loop over the table reaches each attribute once. Ids 10 and 11
// give attributes 3 and 4, the two that setupGlArrays treats specially.
const uint32_t GLVertexAttribIndex[CVertexBuffer::NumValue] = {0,  2,  8,  9,  10, 11, 12, 13,
                                                               14, 15, 3,  4,  1,  6,  5,  7};

// Stores addresses into the buffer's own memory, not a copy, so the buffer must not move or shrink
// while it is the active source. Entries of values missing from the format keep what an earlier
// buffer left there, so readers have to test VertexFormat before using Type or ValuePtr.
void CVertexBufferInfo::setupVertexBuffer(const CVertexBuffer& vb) {
  VertexFormat = vb.getVertexFormat();
  VertexSize = vb.getVertexSize();
  NumVertices = vb.getNumVertices();
  const uint8_t* data = vb.getVertexData();
  // Marks the pointers as plain addresses. A name left from a hardware buffer would make OpenGL
  // read them as offsets into that object.
  ArrayBuffer = 0;
  // Present values only, lowest first (the format bits say which: no checks needed).
  if (!data) {
    // Each step handles the lowest set bit and then clears it: format 0x0401 gives v = 0, then
    // 0x0400 gives v = 10, then the loop ends.
    for (uint32_t bits = VertexFormat; bits != 0; bits &= bits - 1) {
      const uint32_t v = static_cast<uint32_t>(__builtin_ctz(bits));
      ValuePtr[v] = nullptr;
      Type[v] = vb._Type[v];
    }
    return;
  }
  for (uint32_t bits = VertexFormat; bits != 0; bits &= bits - 1) {
    const uint32_t v = static_cast<uint32_t>(__builtin_ctz(bits));
    ValuePtr[v] = data + vb._Offset[v];
    Type[v] = vb._Type[v];
  }
}

// For a buffer object the caller passes a null base, so each ValuePtr is just the value's offset:
// offset 12 means byte 12 of the object bound when the array pointer is sent.
void CVertexBufferInfo::setupVertexBufferHard(const IVertexBufferHard& vb, const uint8_t* base, uint32_t arrayBuffer) {
  VertexFormat = vb.getVertexFormat();
  VertexSize = vb.getVertexSize();
  NumVertices = vb.getNumVertices();
  ArrayBuffer = arrayBuffer;
  for (uint32_t bits = VertexFormat; bits != 0; bits &= bits - 1) {
    const uint32_t v = static_cast<uint32_t>(__builtin_ctz(bits));
    ValuePtr[v] = base + vb._Offset[v];
    Type[v] = vb._Type[v];
  }
}

void CDriverGL::activateSystemVertexBuffer(CVertexBuffer& vb) {
  // Comes first because disableVertexBufferHard clears _CurrentVertexBufferHard, after which the
  // outgoing buffer could no longer be found to fence it.
  fenceCurrentHardwareBuffer(nullptr);
  _ActiveVertexSource.setupVertexBuffer(vb);
  if (_CurrentVertexBufferHard) disableVertexBufferHard();
  setupGlArrays();
}

// The range is only checked by the asserts: the whole buffer is described, so indices still count
// from vertex 0. An empty buffer is registered but leaves the previous vertex source active, and
// the answer is still true.
bool CDriverGL::activateVertexBufferRange(CVertexBuffer& VB, uint32_t first, uint32_t end) {
  setupVBDrvInfos(VB);
  if (VB.getNumVertices() == 0) return true;
  qxAssert(end<=VB.getNumVertices());
  qxAssert(first<=end);
  activateSystemVertexBuffer(VB);
  return true;
}

void CDriverGL::activateHardwareVertexBuffer(IVertexBufferHard* iVB) {
  qxAssert(iVB);
  if (!iVB || iVB->getNumVertices() == 0) return;
  CVertexBufferHardGL* vb = static_cast<CVertexBufferHardGL*>(iVB);
  // The order matters: the outgoing buffer is fenced while it is still current, then the source is
  // described and the memory range enabled, and only then are the array pointers sent, since they
  // point into that range.
  fenceCurrentHardwareBuffer(vb);
  _ActiveVertexSource.setupVertexBufferHard(*vb, vb->arrayBase(), vb->_BufferObject);
  enableVertexBufferHard(vb);
  setupGlArrays();
}

bool CDriverGL::activateVertexBuffer(CVertexBuffer& vb) {
  setupVBDrvInfos(vb);
  if (vb.getNumVertices() != 0) activateSystemVertexBuffer(vb);
  return true;
}

// The caller must have bound the array buffer of `info`, because glTexCoordPointer takes its
// address relative to the current binding. A missing UV set, or one that is not Float2, turns the
// stage's array off, so no stale pointer is read.
inline void CDriverGL::sendStageUVArray(uint32_t stage, const CVertexBufferInfo& info, uint32_t uv) {
  _StateCache.clientActiveTextureARB(stage);
  uint32_t value = CVertexBuffer::TexCoord0 + uv;
  // Testing uv < 8 first keeps the shift and the Type index in bounds for a larger uv.
  if (uv < 8 && (info.VertexFormat & (1u << value)) && info.Type[value] == CVertexBuffer::Float2) {
    _StateCache.enableTexCoordArray(true);
    gl().glTexCoordPointer(2, GL_FLOAT, info.VertexSize, info.ValuePtr[value]);
  } else {
    _StateCache.enableTexCoordArray(false);
  }
}

void CDriverGL::bindStageUVArray(uint32_t stage, const CVertexBufferInfo& info, uint32_t uv) {
  qxAssert(!isVertexProgramEnabled());
  // Binds again because another buffer may have been bound since activation, for instance by
  // locking a hardware buffer.
  bindArrayBuffer(info.ArrayBuffer);
  sendStageUVArray(stage, info, uv);
}

void CDriverGL::bindTextureStageToUV(uint32_t stage, uint32_t uv) {
  qxAssert(!isVertexProgramEnabled());
  if (stage >= inlGetNumTextStages()) return;
  bindStageUVArray(stage, _ActiveVertexSource, uv);
}

// Sends _ActiveVertexSource to OpenGL in one of three ways: ARB program, NV program or fixed
// function. _ArraysSetForVertexProgram remembers which family of arrays was used last, so the
// other family is switched off only when the mode changes.
void CDriverGL::setupGlArrays() {
  const CVertexBufferInfo& vb = _ActiveVertexSource;
  const bool program = isVertexProgramEnabled();
  bindArrayBuffer(vb.ArrayBuffer);
  if (_ArraysSetForVertexProgram && !program) {
    // The fixed-function set-up below sets the vertex, normal, colour and
    // texture coordinate arrays.
    for (uint32_t v = 0; v < CVertexBuffer::NumValue; ++v) _StateCache.enableVertexAttribArray(GLVertexAttribIndex[v], false);
    _StateCache.enableSecondaryColorArray(false);
    _StateCache.enableFogCoordArray(false);
    _ArraysSetForVertexProgram = false;
  }
  if (!_ArraysSetForVertexProgram && program) {
    _StateCache.enableVertexArray(false);
    // The ARB set-up sets the other conventional arrays itself.
    if (!_Extensions.ARBVertexProgram) {
      // These would otherwise stay enabled with pointers into the previous buffer. Texture
      // coordinate arrays have one enable per unit, hence the loop over the stages.
      _StateCache.enableNormalArray(false);
      _StateCache.enableColorArray(false);
      for (uint32_t s = 0; s < inlGetNumTextStages(); ++s) {
        _StateCache.clientActiveTextureARB(s);
        _StateCache.enableTexCoordArray(false);
      }
    }
    _ArraysSetForVertexProgram = true;
  }
  if (program && _Extensions.ARBVertexProgram) {
    setupArbAttribArrays();
    forgetLightMapUVRouting();
    return;
  }
  if (program) {
    qxAssert(_Extensions.NVVertexProgram);
    for (uint32_t v = 0; v < CVertexBuffer::NumValue; ++v) {
      uint32_t a = GLVertexAttribIndex[v];
      uint32_t t = vb.Type[v];
      // Attributes 3 and 4 can be fed by either the attribute array or the conventional colour
      // array, so a missing value has to switch off both.
      if (!(vb.VertexFormat & (1u << v))) {
        _StateCache.enableVertexAttribArray(a, false);
        if (a == 3) _StateCache.enableColorArray(false);
        if (a == 4) _StateCache.enableSecondaryColorArray(false);
      } else if ((a == 3 || a == 4) && t == CVertexBuffer::UChar4) {
        // NV programs alias attributes 3 and 4 to the primary and secondary colours. An enabled
        // attribute array would take precedence, so it goes off before the colour array supplies
        // the bytes.
        _StateCache.enableVertexAttribArray(a, false);
        if (a == 3) {
          _StateCache.enableColorArray(true);
          gl().glColorPointer(4, GL_UNSIGNED_BYTE, vb.VertexSize, vb.ValuePtr[v]);
        } else {
          _StateCache.enableSecondaryColorArray(true);
          gl().glSecondaryColorPointerEXT(4, GL_UNSIGNED_BYTE, vb.VertexSize, vb.ValuePtr[v]);
        }
      } else {
        // The reverse case: a colour not stored as UChar4 goes through the attribute array, and
        // the colour array that an earlier buffer may have enabled is switched off.
        if (a == 3) _StateCache.enableColorArray(false);
        if (a == 4) _StateCache.enableSecondaryColorArray(false);
        _StateCache.enableVertexAttribArray(a, true);
        gl().glVertexAttribPointerNV(a, CVertexBuffer::NumComponentsType[t], CVertexBuffer::GLType[t],
                                     vb.VertexSize, vb.ValuePtr[v]);
      }
    }
    forgetLightMapUVRouting();
    return;
  }
  setupFixedFunctionArrays(vb);
  forgetLightMapUVRouting();
}

// Position, normal, colour and the UV of each stage, with the array buffer of
// `vb` bound already.
void CDriverGL::setupFixedFunctionArrays(const CVertexBufferInfo& vb) {
  CGlEntryTable& g = gl();
  const GLsizei stride = static_cast<GLsizei>(vb.VertexSize);
  // Position is not tested against the format as normal and colour are, so a buffer drawn with
  // fixed function must contain it.
  qxAssert(vb.Type[CVertexBuffer::Position]==CVertexBuffer::Float3);
  _StateCache.enableVertexArray(true);
  g.glVertexPointer(3, GL_FLOAT, stride, vb.ValuePtr[CVertexBuffer::Position]);
  const bool normal = (vb.VertexFormat & (1u << CVertexBuffer::Normal)) != 0;
  _StateCache.enableNormalArray(normal);
  if (normal) {
    qxAssert(vb.Type[CVertexBuffer::Normal]==CVertexBuffer::Float3);
    g.glNormalPointer(GL_FLOAT, stride, vb.ValuePtr[CVertexBuffer::Normal]);
  }
  const bool color = (vb.VertexFormat & (1u << CVertexBuffer::PrimaryColor)) != 0;
  _StateCache.enableColorArray(color);
  if (color) {
    qxAssert(vb.Type[CVertexBuffer::PrimaryColor]==CVertexBuffer::UChar4);
    g.glColorPointer(4, GL_UNSIGNED_BYTE, stride, vb.ValuePtr[CVertexBuffer::PrimaryColor]);
  }
  const uint32_t numStages = inlGetNumTextStages();
  // By default stage s reads UV set s; bindTextureStageToUV can route a stage elsewhere
  // afterwards. The unbound helper is enough here, as the array buffer is already bound.
  for (uint32_t s = 0; s < numStages; ++s) sendStageUVArray(s, vb, s);
}

// ---------------------------------------------------------------------------
// Drawing

inline bool CDriverGL::beginDraw(CMaterial& mat, uint32_t& passes) {
  // When the material cannot be set up, `passes` stays unwritten, so callers must return before
  // reading it and without calling endPasses.
  refreshRenderSetup();
  if (!setupMaterial(mat)) return false;
  passes = beginPasses();
  return true;
}

// The In counters take what was asked for, the Out counters what was sent over all passes: 10
// triangles in 2 passes send 30 indices each time and add 10 to In and 20 to Out.
bool CDriverGL::render(CIndexBlock& block, CMaterial& mat) {
  uint32_t n;
  if (!beginDraw(mat, n)) return false;
  const uint32_t tris = block.getNumTri(), quads = block.getNumQuad(), lines = block.getNumLine();
  for (uint32_t p = 0; p < n; ++p) {
    preparePass(p);
    CGlEntryTable& g = gl();
    if (tris) g.glDrawElements(GL_TRIANGLES, 3 * tris, GL_UNSIGNED_INT, block.getTriPointer());
    if (quads) g.glDrawElements(GL_QUADS, 4 * quads, GL_UNSIGNED_INT, block.getQuadPointer());
    if (lines) g.glDrawElements(GL_LINES, 2 * lines, GL_UNSIGNED_INT, block.getLinePointer());
  }
  endPasses();
  _PrimitiveCountersIn.NLines += lines;
  _PrimitiveCountersIn.NTriangles += tris;
  _PrimitiveCountersIn.NQuads += quads;
  _PrimitiveCountersOut.NLines += lines * n;
  _PrimitiveCountersOut.NTriangles += tris * n;
  _PrimitiveCountersOut.NQuads += quads * n;
  touchCurrentVertexBufferHard();
  return true;
}

void CDriverGL::renderTriangles(CMaterial& mat, uint32_t* indices, uint32_t numTris) {
  uint32_t n;
  if (!beginDraw(mat, n)) return;
  for (uint32_t p = 0; p < n; ++p) {
    preparePass(p);
    // A count of zero skips the draw call, but the passes are still prepared and ended in pairs.
    if (numTris) gl().glDrawElements(GL_TRIANGLES, 3 * numTris, GL_UNSIGNED_INT, indices);
  }
  endPasses();
  _PrimitiveCountersIn.NTriangles += numTris;
  _PrimitiveCountersOut.NTriangles += numTris * n;
  touchCurrentVertexBufferHard();
}

// Draws once with the material and pass state already in place, so both counters grow by the same
// amount. Pending set-up changes must be flushed first or the draw would use the old state.
void CDriverGL::renderRawTriangles(uint32_t* indices, uint32_t ntris) {
  qxAssert(ntris>0);
  if (_SetupDirty) flushRenderSetup();
  gl().glDrawElements(GL_TRIANGLES, 3 * ntris, GL_UNSIGNED_INT, indices);
  _PrimitiveCountersIn.NTriangles += ntris;
  _PrimitiveCountersOut.NTriangles += ntris;
  touchCurrentVertexBufferHard();
}

void CDriverGL::renderPoints(CMaterial& mat, uint32_t numPoints) {
  uint32_t n;
  if (!beginDraw(mat, n)) return;
  for (uint32_t p = 0; p < n; ++p) {
    preparePass(p);
    // Takes vertices 0 to numPoints - 1 of the active buffer in order, without indices.
    if (numPoints) gl().glDrawArrays(GL_POINTS, 0, numPoints);
  }
  endPasses();
  _PrimitiveCountersIn.NPoints += numPoints;
  _PrimitiveCountersOut.NPoints += numPoints * n;
  touchCurrentVertexBufferHard();
}

void CDriverGL::renderQuads(CMaterial& mat, uint32_t startQuad, uint32_t numQuads) {
  uint32_t n;
  if (!beginDraw(mat, n)) return;
  for (uint32_t p = 0; p < n; ++p) {
    preparePass(p);
    // Quads are four consecutive vertices: startQuad 2 and numQuads 3 draw from vertex 8 and use
    // 12 vertices.
    if (numQuads) gl().glDrawArrays(GL_QUADS, 4 * startQuad, 4 * numQuads);
  }
  endPasses();
  _PrimitiveCountersIn.NQuads += numQuads;
  _PrimitiveCountersOut.NQuads += numQuads * n;
  touchCurrentVertexBufferHard();
}

}  // namespace QX3D
