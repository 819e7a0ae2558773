// CTextureCube: six face textures forming a cube map.
//
// Face k is uploaded to the OpenGL cube face 0 +X, 1 -X, 2 -Z, 3 +Z, 4 +Y,
// 5 -Y (in the engine's basis the faces are +X, -X, +Y, -Y, +Z, -Z).  The cube
// shares under the concatenation of its faces' share names when every face it
// has shares; a cube with a face that does not share gets its own record
// (its name would not tell it from other such cubes).
// Generating it generates each face, gives null faces the first face's
// picture, resamples faces to the first face's size and, unless _NoFlip,
// mirrors the faces into OpenGL's cube-map orientation: only those whose
// picture this generation built, so that generating the cube again (after a
// change of upload format, mipmapping or variant) leaves a face that kept its
// picture as it was.  Variants are the
// faces' variants: selecting one selects it on every face.
//
// Serialized form: version 1, the texture settings, the six faces as
// polymorphic pointers (null allowed), then _NoFlip (from version 1 on).
#pragma once
#include "3d/texture.h"

namespace QX3D {

class CTextureCube : public ITexture {
 public:
  CTextureCube() : _NoFlip(false) {}

  // Holds `tex` (null allowed) on a face; the previous face is let go.
  void setTexture(uint32_t face, ITexture* tex) {
    if (face < 6) _Faces[face] = tex;
  }
  ITexture* getTexture(uint32_t face) const { return face < 6 ? _Faces[face].get() : nullptr; }

  void release() override;
  bool supportsSharing() const override;
  std::string getShareName() const override;
  void selectVariant(uint32_t index) override;
  bool hasVariants() const override;
  // A new cube of the variant's faces, or this cube when no face has variants.
  ITexture* copyForVariant(uint32_t index) override;
  bool isTextureCube() const override { return true; }
  void doGenerate() override;
  std::string getClassName() override { return "CTextureCube"; }
  void serialize(QXMISC::IStream& f) override;

  QXMISC::CStrongPtr<ITexture> _Faces[6];
  bool _NoFlip;
};

}  // namespace QX3D
