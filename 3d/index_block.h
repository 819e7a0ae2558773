// CIndexBlock: the engine's list of primitives, three lists of 32-bit vertex
// indices: triangles (3 each), quads (4 each) and lines (2 each).  The driver
// draws them straight from these arrays.
#pragma once
#include <cstdint>
#include <vector>

namespace QX3D {

class CIndexBlock {
 public:
  void addTri(uint32_t a, uint32_t b, uint32_t c) { _Tris.insert(_Tris.end(), {a, b, c}); }
  void addQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { _Quads.insert(_Quads.end(), {a, b, c, d}); }
  void addLine(uint32_t a, uint32_t b) { _Lines.insert(_Lines.end(), {a, b}); }
  void clear() {
    _Tris.clear();
    _Quads.clear();
    _Lines.clear();
  }

  uint32_t getNumTri() const { return static_cast<uint32_t>(_Tris.size() / 3); }
  uint32_t getNumQuad() const { return static_cast<uint32_t>(_Quads.size() / 4); }
  uint32_t getNumLine() const { return static_cast<uint32_t>(_Lines.size() / 2); }
  // Null when the list is empty.
  uint32_t* getTriPointer() { return _Tris.empty() ? nullptr : _Tris.data(); }
  uint32_t* getQuadPointer() { return _Quads.empty() ? nullptr : _Quads.data(); }
  uint32_t* getLinePointer() { return _Lines.empty() ? nullptr : _Lines.data(); }

  std::vector<uint32_t> _Tris;
  std::vector<uint32_t> _Quads;
  std::vector<uint32_t> _Lines;
};

}  // namespace QX3D
