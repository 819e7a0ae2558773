/*
 * Computes a cube texture on the CPU by asking a functor for the colour of each texel's direction.
 * A direction starts at a face's corner vector and steps along its two edge vectors. The colours
 * fill one byte array per face, which is handed to an in-memory texture and placed on the cube.
 * Sizes are checked before anything is allocated, and failing to get a pixel array midway discards
 * the whole cube.
 */
#include "3d/cube_map_builder.h"

#include <cmath>
#include <new>
#include <vector>

#include "3d/texture_mem.h"

namespace QX3D {

namespace {

struct CFaceBasis {
  CVector3f S, U, V;
};

// OpenGL order: +X, -X, +Y, -Y, +Z, -Z.
const CFaceBasis FaceBases[6] = {
    {CVector3f(1, 1, 1), CVector3f(0, 0, -1), CVector3f(0, -1, 0)},
    {CVector3f(-1, 1, -1), CVector3f(0, 0, 1), CVector3f(0, -1, 0)},
    {CVector3f(-1, 1, -1), CVector3f(1, 0, 0), CVector3f(0, 0, 1)},
    {CVector3f(-1, -1, 1), CVector3f(1, 0, 0), CVector3f(0, 0, -1)},
    {CVector3f(-1, 1, 1), CVector3f(1, 0, 0), CVector3f(0, -1, 0)},
    {CVector3f(1, 1, -1), CVector3f(-1, 0, 0), CVector3f(0, -1, 0)},
};

// A zero vector stays as it is.
CVector3f normalized(const CVector3f& v) {
  float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (n == 0) return v;
  return CVector3f(v.x / n, v.y / n, v.z / n);
}

}  // namespace

const uint32_t CubeFaceOfGlFace[6] = {0, 1, 4, 5, 3, 2};

CColorRGBA CSpecCubeMapFunctor::operator()(const CVector3f& direction) {
  float c = normalized(direction).z;
  // Clamped before the power: a negative base would give NaN for a fractional exponent and light
  // the far side for an even one. Direction (0, 3, 4) with exponent 2 gives 0.8 squared x 255 =
  // 163.2, stored as 163.
  if (c < 0) c = 0;
  float value = std::pow(c, Exponent);
  uint8_t b = static_cast<uint8_t>(value * 255);
  return CColorRGBA(b, b, b, b);
}

CVector3f cubeMapTexelDirection(uint32_t glFace, uint32_t x, uint32_t y, uint32_t size) {
  const CFaceBasis& f = FaceBases[glFace % 6];
  // For size 8 the step is 0.25, so x = 4 gives a = 1, the middle, and x = 7 gives 1.75, short of
  // the far edge at 2.
  const float step = 2.f / static_cast<float>(size), a = step * static_cast<float>(x), b = step * static_cast<float>(y);
  return normalized(CVector3f(f.S.x + a * f.U.x + b * f.V.x, f.S.y + a * f.U.y + b * f.V.y,
                              f.S.z + a * f.U.z + b * f.V.z));
}

CTextureCube* generateCubeMapTexture(uint32_t size, ICubeMapFunctor& functor, bool luminanceOnly,
                                     const std::string& shareName) {
  const uint32_t texelBytes = luminanceOnly ? 1 : 4;
  const uint64_t faceBytes = uint64_t(size) * size * texelBytes;
  // 8192 in RGBA takes 6 x 256 MiB = 1.5 GiB and passes; 16384 would take 6 GiB and passes only as
  // luminance.
  if (size == 0 || size > MaxCubeMapSize || 6 * faceBytes > MaxCubeMapBytes) return nullptr;
  const uint32_t bytes = static_cast<uint32_t>(faceBytes);
  CTextureCube* cube = new CTextureCube;
  for (uint32_t f = 0; f < 6; ++f) {
    uint8_t* data = new (std::nothrow) uint8_t[bytes];
    if (!data) {
      delete cube;  // the faces made so far go with it
      return nullptr;
    }
    uint8_t* p = data;
    for (uint32_t y = 0; y < size; ++y)
      for (uint32_t x = 0; x < size; ++x, p += texelBytes) {
        CColorRGBA c = functor(cubeMapTexelDirection(f, x, y, size));
        if (luminanceOnly) {
          p[0] = c.A;
        } else {
          p[0] = c.R, p[1] = c.G, p[2] = c.B, p[3] = c.A;
        }
      }
    CTextureMem* face = new CTextureMem;
    face->setPointer(data, bytes, true, false, size, size,
                     luminanceOnly ? QXMISC::CBitmap::Luminance : QXMISC::CBitmap::RGBA);
    // The digit is the OpenGL face, not the cube face: +Y (f = 2) ends in 2 but sits on cube face
    // 4.
    if (!shareName.empty()) face->setShareName(shareName + static_cast<char>('0' + f));
    cube->setTexture(CubeFaceOfGlFace[f], face);
  }
  cube->_NoFlip = true;
  return cube;
}

}  // namespace QX3D
