// Small value types shared by the support library, the engine and the
// drivers: a colour of four bytes, the float and double vectors and a
// rectangle of pixels.  The 3D
// side names them through 3d/types.h; nothing here knows of 3D.
#pragma once
#include <cstdint>
#include <cstring>

namespace QXMISC {

struct CColorRGBA {
  uint8_t R, G, B, A;
  CColorRGBA() : R(0), G(0), B(0), A(0) {}
  CColorRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) : R(r), G(g), B(b), A(a) {}
  // The four bytes as one word: a single compare instead of four.
  uint32_t packed() const {
    uint32_t v;
    std::memcpy(&v, this, sizeof v);
    return v;
  }
  bool operator==(const CColorRGBA& o) const { return packed() == o.packed(); }
  bool operator!=(const CColorRGBA& o) const { return !(*this == o); }
};

struct CVector3f {
  float x, y, z;
  CVector3f() : x(0), y(0), z(0) {}
  CVector3f(float X, float Y, float Z) : x(X), y(Y), z(Z) {}
};

struct CVector3d {
  double x, y, z;
  CVector3d() : x(0), y(0), z(0) {}
  CVector3d(double X, double Y, double Z) : x(X), y(Y), z(Z) {}
};

// Pixels of the render area, origin at the bottom left.
struct CPixelRect {
  int32_t X, Y;
  uint32_t Width, Height;
  CPixelRect() : X(0), Y(0), Width(0), Height(0) {}
  CPixelRect(int32_t x, int32_t y, uint32_t w, uint32_t h) : X(x), Y(y), Width(w), Height(h) {}
};

}  // namespace QXMISC
