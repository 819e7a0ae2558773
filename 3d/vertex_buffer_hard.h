// IVertexBufferHard: the engine's interface of a hardware vertex buffer, a
// block of vertices the driver keeps in AGP or video memory.
//
// The engine writes its vertices between lock() and unlock() (lock answers the
// first vertex) and draws from the buffer with activateHardwareVertexBuffer.
// The layout is that of CVertexBuffer: interleaved values in value-id order,
// each the byte size of its type.  Buffers are created and deleted by the
// driver only (createHardwareVertexBuffer, deleteHardwareVertexBuffer).
//
// Lacks: the engine's own helpers for filling vertices.
#pragma once
#include <cstdint>

#include "3d/vertex_buffer.h"
#include "misc/smart_ptr.h"

namespace QX3D {

class IVertexBufferHard : public QXMISC::CRefCount {
 public:
  IVertexBufferHard();
  // Slot order: lock, unlock, destructor.
  virtual void* lock() = 0;
  virtual void unlock() = 0;
  virtual ~IVertexBufferHard();

  // Lays out the values present in `vertexFormat`, in value-id order, with the
  // types of `valueTypes` (16 entries; an unknown type reports "STOP" and the
  // value's default type is used).
  void initFormat(uint16_t vertexFormat, const uint8_t* valueTypes, uint32_t numVertices);

  uint16_t getVertexFormat() const { return _Flags; }
  uint16_t getVertexSize() const { return _VertexSize; }
  uint32_t getNumVertices() const { return _NbVerts; }
  // Type of a value id (asserts it is below 16; answers Float3 otherwise).
  CVertexBuffer::TType getValueType(uint32_t value) const;
  // Offset of a present value (asserts it is present; answers 0 otherwise).
  uint16_t getValueOff(uint32_t value) const;

  uint8_t _Type[CVertexBuffer::NumValue];
  uint16_t _VertexSize;
  uint16_t _Flags;
  uint32_t _NbVerts;
  uint16_t _Offset[CVertexBuffer::NumValue];
};

}  // namespace QX3D
