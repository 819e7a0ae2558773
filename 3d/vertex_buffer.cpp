/*
 * Lays out interleaved vertices and writes values into them. Types are chosen first,
 * setVertexFormat() turns them into offsets and a vertex size, and the writers then find their
 * bytes through valuePointer(). The storage always spans vertex count times vertex size, so the
 * count and the format may be set in either order. Changes are gathered in the touch flags until
 * someone resets them.
 */
#include "3d/vertex_buffer.h"

#include <cstring>

#include "3d/driver.h"
#include "misc/debug.h"

namespace QX3D {

// Indexed by TType, as are the next two tables: Float3 is entry 7, 3 components of 4 bytes, hence
// 12. The order must follow the enumeration.
const uint8_t CVertexBuffer::SizeType[NumType] = {8, 4, 2, 16, 8, 4, 24, 12, 6, 32, 16, 8, 4};
const uint8_t CVertexBuffer::NumComponentsType[NumType] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4};
// GL_DOUBLE 0x140A, GL_FLOAT 0x1406, GL_SHORT 0x1402, GL_UNSIGNED_BYTE 0x1401.
const uint32_t CVertexBuffer::GLType[NumType] = {0x140A, 0x1406, 0x1402, 0x140A, 0x1406, 0x1402, 0x140A,
                                                 0x1406, 0x1402, 0x140A, 0x1406, 0x1402, 0x1401};
const uint8_t CVertexBuffer::DefaultValueType[NumValue] = {
    Float3, Float3, Float2, Float2, Float2, Float2, Float2, Float2, Float2, Float2,
    UChar4, UChar4, Float4, Float4, Float1, Float4};

CVertexBuffer::CVertexBuffer() : _VertexSize(0), _Flags(0), _TouchFlags(0), _NbVerts(0) {
  std::memcpy(_Type, DefaultValueType, sizeof(_Type));
  std::memset(_Offset, 0, sizeof(_Offset));
}

CVertexBuffer::~CVertexBuffer() {}

// Offsets and vertex size do not change here; they follow at the next setVertexFormat().
void CVertexBuffer::setValueType(uint32_t value, TType type) {
  qxAssert(value<NumValue);
  if (value >= NumValue || type >= NumType) return;
  _Type[value] = static_cast<uint8_t>(type);
}

void CVertexBuffer::setVertexFormat(uint16_t flags) {
  uint16_t offset = 0;
  for (uint32_t v = 0; v < NumValue; ++v) {
    _Offset[v] = 0;
    if (!(flags & (1u << v))) continue;
    _Offset[v] = offset;
    // Position, TexCoord0 and PrimaryColor with default types get offsets 0, 12 and 20, and the
    // vertex takes 24 bytes.
    offset = static_cast<uint16_t>(offset + SizeType[_Type[v]]);
  }
  _Flags = flags;
  _VertexSize = offset;
  // The vertex count stays but every byte becomes zero, so values must be written after the format
  // is set.
  _Verts.assign(static_cast<size_t>(_NbVerts) * _VertexSize, 0);
  _TouchFlags = 0xFFFF;
}

void CVertexBuffer::setNumVertices(uint32_t n) {
  _NbVerts = n;
  // Vertices below the new count keep their bytes and added ones are zero. The storage may move,
  // so pointers from getVertexData() must be fetched again.
  _Verts.resize(static_cast<size_t>(_NbVerts) * _VertexSize, 0);
  _TouchFlags = 0xFFFF;
}

uint16_t CVertexBuffer::getValueOffset(uint32_t valueId) const {
  qxAssert(_Flags & (1<<valueId));
  // An absent value gives 0, which is also the offset of the first present one.
  return valueId < NumValue ? _Offset[valueId] : 0;
}

CVertexBuffer::TType CVertexBuffer::getValueType(uint32_t value) const {
  qxAssert(value<NumValue);
  return value < NumValue ? static_cast<TType>(_Type[value]) : Float3;
}

uint8_t* CVertexBuffer::valuePointer(uint32_t i, uint32_t value, TType expected) {
  // The type must match exactly because the writers copy a fixed number of bytes.
  if (i >= _NbVerts || !(_Flags & (1u << value)) || _Type[value] != expected) return nullptr;
  _TouchFlags = static_cast<uint16_t>(_TouchFlags | (1u << value));
  // With 24-byte vertices, the value at offset 12 of vertex 2 starts at byte 2 * 24 + 12 = 60.
  return _Verts.data() + static_cast<size_t>(i) * _VertexSize + _Offset[value];
}

void CVertexBuffer::setVertexCoord(uint32_t i, const CVector3f& v) {
  if (uint8_t* p = valuePointer(i, Position, Float3)) std::memcpy(p, &v.x, 12);
}

void CVertexBuffer::setNormalCoord(uint32_t i, const CVector3f& v) {
  if (uint8_t* p = valuePointer(i, Normal, Float3)) std::memcpy(p, &v.x, 12);
}

void CVertexBuffer::setTexCoord(uint32_t i, uint32_t uv, float u, float v) {
  // Set 8 would be value 10, the primary colour.
  if (uv >= 8) return;
  float uvs[2] = {u, v};
  if (uint8_t* p = valuePointer(i, TexCoord0 + uv, Float2)) std::memcpy(p, uvs, 8);
}

void CVertexBuffer::setColor(uint32_t i, CColorRGBA c) {
  if (uint8_t* p = valuePointer(i, PrimaryColor, UChar4)) std::memcpy(p, &c.R, 4);
}

}  // namespace QX3D
