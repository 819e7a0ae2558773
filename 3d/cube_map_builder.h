// The cube-map builder: fills a CTextureCube texel by texel from a function of
// the direction (ICubeMapFunctor), and CSpecCubeMapFunctor, the function of
// the driver's per-pixel lighting cube maps (max(0, z) raised to an exponent).
//
// Directions are OpenGL cube-map coordinates.  Face f of OpenGL (+X, -X, +Y,
// -Y, +Z, -Z) is computed from its corner S along U (a row) and V (down the
// rows), texel (x, y) looking towards normalize(S + 2x/size U + 2y/size V),
// with no half-texel offset.  Each face becomes a CTextureMem owning its
// pixels (RGBA, or the alpha byte alone when luminance-only), placed on the
// cube face whose upload target is that OpenGL face; the cube is marked
// _NoFlip since the faces are already in OpenGL's orientation.
#pragma once
#include <cstdint>
#include <string>

#include "3d/texture_cube.h"
#include "3d/types.h"

namespace QX3D {

class ICubeMapFunctor {
 public:
  virtual ~ICubeMapFunctor() {}
  virtual CColorRGBA operator()(const CVector3f& direction) = 0;
};

class CSpecCubeMapFunctor : public ICubeMapFunctor {
 public:
  explicit CSpecCubeMapFunctor(float exponent = 1.f) : Exponent(exponent) {}
  // byte = 255 * max(0, normalize(d).z) ^ Exponent, truncated; (byte, byte, byte, byte).
  CColorRGBA operator()(const CVector3f& direction) override;
  float Exponent;
};

// The cube face on which OpenGL face f (0..5: +X, -X, +Y, -Y, +Z, -Z) is placed.
extern const uint32_t CubeFaceOfGlFace[6];
// The direction of texel (x, y) of OpenGL face f of a size x size face.
CVector3f cubeMapTexelDirection(uint32_t glFace, uint32_t x, uint32_t y, uint32_t size);

// The largest face size built: no card takes larger cube maps.
const uint32_t MaxCubeMapSize = 32768;
// The most bytes the six faces may take: what a 32-bit process can address.
const uint64_t MaxCubeMapBytes = 0x80000000u;

// A new cube (the caller holds it through a strong pointer).  With a share
// name, OpenGL face f is shared as shareName followed by the digit of f.
// Null, with nothing computed, for a size of 0 or above MaxCubeMapSize, for
// faces beyond MaxCubeMapBytes, and when the memory cannot be had.
CTextureCube* generateCubeMapTexture(uint32_t size, ICubeMapFunctor& functor, bool luminanceOnly,
                                     const std::string& shareName);

}  // namespace QX3D
