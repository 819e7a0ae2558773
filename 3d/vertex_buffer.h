// CVertexBuffer: the engine's interleaved vertices in system memory, and
// CPrimitiveCounters, the driver's per-frame counts of what was drawn.
//
// A vertex holds up to 16 values (position, normal, eight texture coordinates,
// two colours, weight, fog coordinate and two extra values).  Bit v of the
// vertex format is set when value v is present; value v of vertex n lies at
// vertex data + n * vertex size + offset of v.  The driver reads the layout and
// draws straight from the data; it creates its record (_DrvInfos) at the first
// activation and clears the touch flags each time.
//
// Lacks: the engine's skinning and packing helpers.
#pragma once
#include <cstdint>
#include <vector>

#include "3d/types.h"
#include "misc/smart_ptr.h"

namespace QX3D {

class IVBDrvInfos;

struct CPrimitiveCounters {
  uint32_t NPoints;
  uint32_t NLines;
  uint32_t NTriangles;
  uint32_t NQuads;
  uint32_t NReserved;
  CPrimitiveCounters() { reset(); }
  void reset() { NPoints = NLines = NTriangles = NQuads = NReserved = 0; }
  bool operator==(const CPrimitiveCounters& o) const {
    return NPoints == o.NPoints && NLines == o.NLines && NTriangles == o.NTriangles && NQuads == o.NQuads &&
           NReserved == o.NReserved;
  }
};

class CVertexBuffer {
 public:
  enum TValue {
    Position = 0, Normal = 1, TexCoord0 = 2, TexCoord1, TexCoord2, TexCoord3, TexCoord4, TexCoord5, TexCoord6,
    TexCoord7, PrimaryColor = 10, SecondaryColor = 11, Weight = 12, Extra0 = 13, FogCoord = 14, Extra1 = 15,
    NumValue = 16
  };
  enum TType {
    Double1 = 0, Float1, Short1, Double2, Float2, Short2, Double3, Float3, Short3, Double4, Float4, Short4, UChar4,
    NumType
  };
  // Format bits.
  enum : uint16_t {
    PositionFlag = 1 << Position, NormalFlag = 1 << Normal, TexCoord0Flag = 1 << TexCoord0,
    TexCoord1Flag = 1 << TexCoord1, PrimaryColorFlag = 1 << PrimaryColor, SecondaryColorFlag = 1 << SecondaryColor,
    WeightFlag = 1 << Weight, FogFlag = 1 << FogCoord
  };

  // Bytes, component count and OpenGL type (GL_DOUBLE, GL_FLOAT, GL_SHORT,
  // GL_UNSIGNED_BYTE) of each value type.
  static const uint8_t SizeType[NumType];
  static const uint8_t NumComponentsType[NumType];
  static const uint32_t GLType[NumType];
  // The type each value takes unless setValueType says otherwise.
  static const uint8_t DefaultValueType[NumValue];

  CVertexBuffer();
  ~CVertexBuffer();
  CVertexBuffer(const CVertexBuffer&) = delete;
  CVertexBuffer& operator=(const CVertexBuffer&) = delete;

  // Chooses the type of a value before setVertexFormat lays the vertex out.
  void setValueType(uint32_t value, TType type);
  // Lays out the values of `flags`, in value order, and keeps the vertices
  // (their contents are not converted).
  void setVertexFormat(uint16_t flags);
  void setNumVertices(uint32_t n);

  uint16_t getVertexFormat() const { return _Flags; }
  uint16_t getVertexSize() const { return _VertexSize; }
  uint32_t getNumVertices() const { return _NbVerts; }
  uint8_t* getVertexData() { return _Verts.empty() ? nullptr : _Verts.data(); }
  const uint8_t* getVertexData() const { return _Verts.empty() ? nullptr : _Verts.data(); }
  // Offset of a present value inside a vertex.
  uint16_t getValueOffset(uint32_t valueId) const;
  TType getValueType(uint32_t value) const;
  uint16_t getTouchFlags() const { return _TouchFlags; }
  void resetTouchFlags() { _TouchFlags = 0; }

  // Writers for the common values (checked: a missing value writes nothing).
  void setVertexCoord(uint32_t i, const CVector3f& v);
  void setNormalCoord(uint32_t i, const CVector3f& v);
  void setTexCoord(uint32_t i, uint32_t uv, float u, float v);
  void setColor(uint32_t i, CColorRGBA c);

  uint8_t _Type[NumValue];
  uint16_t _VertexSize;
  uint16_t _Flags;
  uint16_t _TouchFlags;
  uint32_t _NbVerts;
  std::vector<uint8_t> _Verts;
  uint16_t _Offset[NumValue];
  QXMISC::CStrongPtr<IVBDrvInfos> _DrvInfos;

 private:
  uint8_t* valuePointer(uint32_t i, uint32_t value, TType expected);
};

}  // namespace QX3D
