// CVBDrvInfosGL and CVertexBufferInfo: the driver's side of vertex buffers.
//
// System-memory buffers have no OpenGL object: their record only registers
// the engine's buffer with the driver.  CVertexBufferInfo describes the active
// vertex source (a system-memory or a hardware buffer) as the array set-up
// reads it: format, stride, count, and per value its type and the address of
// the value in the first vertex.
#pragma once
#include <cstdint>

#include "3d/driver.h"
#include "3d/vertex_buffer.h"
#include "3d/vertex_buffer_hard.h"

namespace QX3D {

class CVBDrvInfosGL : public IVBDrvInfos {
 public:
  explicit CVBDrvInfosGL(IDriver* driver) : IVBDrvInfos(driver) {}
};

struct CVertexBufferInfo {
  uint16_t VertexFormat;
  uint16_t VertexSize;
  uint32_t NumVertices;
  uint32_t Type[CVertexBuffer::NumValue];
  const void* ValuePtr[CVertexBuffer::NumValue];
  // The buffer object the pointers are offsets into (0: addresses).
  uint32_t ArrayBuffer = 0;

  CVertexBufferInfo() : VertexFormat(0), VertexSize(0), NumVertices(0) {
    for (uint32_t v = 0; v < CVertexBuffer::NumValue; ++v) {
      Type[v] = CVertexBuffer::Float3;
      ValuePtr[v] = nullptr;
    }
  }
  // Describes a system-memory buffer.
  void setupVertexBuffer(const CVertexBuffer& vb);
  // Describes a hardware buffer: its layout over `base`, the first vertex in
  // its memory (or offset 0 of buffer object `arrayBuffer`).
  void setupVertexBufferHard(const IVertexBufferHard& vb, const uint8_t* base, uint32_t arrayBuffer);
};

// The vertex-program attribute of each value id.
extern const uint32_t GLVertexAttribIndex[CVertexBuffer::NumValue];

}  // namespace QX3D
