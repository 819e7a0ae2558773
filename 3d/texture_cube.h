// CTextureCube: six face textures forming a cube map.
//
// Face k is uploaded to the OpenGL cube face 0 +X, 1 -X, 2 -Z, 3 +Z, 4 +Y,
// 5 -Y (in the engine's basis the faces are +X, -X, +Y, -Y, +Z, -Z).  The cube
// always reports sharing, under the concatenation of its faces' share names.
// Generating it generates each face, gives null faces the first face's
// picture, resamples faces to the first face's size and, unless _NoFlip,
// mirrors the faces into OpenGL's cube-map orientation.
//
// Lacks: serialization of the faces and variants.
#pragma once
#include "3d/texture.h"

namespace QX3D {

class CTextureCube : public ITexture {
 public:
  CTextureCube() : _NoFlip(false) {}

  void setTexture(uint32_t face, ITexture* tex) {
    if (face < 6) _Faces[face] = tex;
  }
  ITexture* getTexture(uint32_t face) const { return face < 6 ? _Faces[face].get() : nullptr; }

  void release() override;
  bool supportsSharing() const override { return true; }
  std::string getShareName() const override;
  bool isTextureCube() const override { return true; }
  void doGenerate() override;
  std::string getClassName() override { return "CTextureCube"; }

  QXMISC::CStrongPtr<ITexture> _Faces[6];
  bool _NoFlip;
};

}  // namespace QX3D
