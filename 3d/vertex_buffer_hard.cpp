// IVertexBufferHard: vertex layout and accessors (see vertex_buffer_hard.h).
#include "3d/vertex_buffer_hard.h"

#include <cstring>

#include "misc/debug.h"

namespace QX3D {

IVertexBufferHard::IVertexBufferHard() : _VertexSize(0), _Flags(0), _NbVerts(0) {
  std::memcpy(_Type, CVertexBuffer::DefaultValueType, sizeof(_Type));
  std::memset(_Offset, 0, sizeof(_Offset));
}

IVertexBufferHard::~IVertexBufferHard() {}

// Records a layout and a vertex count without allocating storage. Values are packed in index
// order: Position and Normal as Float3 get offsets 0 and 12, for a vertex of 24 bytes. A null
// valueTypes selects the default types.
void IVertexBufferHard::initFormat(uint16_t vertexFormat, const uint8_t* valueTypes, uint32_t numVertices) {
  uint32_t size = 0;
  for (uint32_t v = 0; v < CVertexBuffer::NumValue; ++v) {
    _Offset[v] = 0;
    if (!(vertexFormat & (1u << v))) continue;
    uint8_t type = valueTypes ? valueTypes[v] : CVertexBuffer::DefaultValueType[v];
    // The type indexes SizeType below, so an unknown one is reported and replaced by the default
    // for that value.
    if (type >= CVertexBuffer::NumType) {
      qxStop();
      type = CVertexBuffer::DefaultValueType[v];
    }
    // Values not in the format keep their earlier type, while their offset returns to 0.
    _Type[v] = type;
    _Offset[v] = static_cast<uint16_t>(size);
    size += CVertexBuffer::SizeType[type];
  }
  _VertexSize = static_cast<uint16_t>(size);
  _Flags = vertexFormat;
  _NbVerts = numVertices;
}

CVertexBuffer::TType IVertexBufferHard::getValueType(uint32_t value) const {
  qxAssert(value<CVertexBuffer::NumValue);
  if (value >= CVertexBuffer::NumValue) return CVertexBuffer::Float3;
  return static_cast<CVertexBuffer::TType>(_Type[value]);
}

uint16_t IVertexBufferHard::getValueOff(uint32_t value) const {
  qxAssert(_Flags & (1<<value));
  // The assertion does not stop execution, so this test still guards the array and gives 0 for an
  // absent value.
  if (value >= CVertexBuffer::NumValue || !(_Flags & (1u << value))) return 0;
  return _Offset[value];
}

}  // namespace QX3D
