#include "3d/texture_cube.h"

namespace QX3D {

void CTextureCube::release() {
  for (auto& f : _Faces)
    if (f) f->release();
  _Generated = false;
}

std::string CTextureCube::getShareName() const {
  std::string name;
  for (const auto& f : _Faces)
    if (f) name += f->getShareName();
  return name;
}

void CTextureCube::doGenerate() {
  ITexture* first = nullptr;
  for (auto& f : _Faces)
    if (f) {
      first = f;
      break;
    }
  if (!first) return;
  first->generate();
  for (uint32_t k = 0; k < 6; ++k) {
    if (!_Faces[k]) {
      _Faces[k] = first;
      continue;
    }
    _Faces[k]->generate();
    if (_Faces[k]->getWidth(0) != first->getWidth(0) || _Faces[k]->getHeight(0) != first->getHeight(0))
      _Faces[k]->resample(first->getWidth(0), first->getHeight(0));
  }
  if (_NoFlip) return;
  for (uint32_t k = 0; k < 6; ++k) {
    // A face shared by several slots is mirrored once.
    bool seen = false;
    for (uint32_t j = 0; j < k; ++j) seen = seen || _Faces[j] == _Faces[k];
    if (seen) continue;
    if (k < 4) _Faces[k]->flipH();
    else _Faces[k]->flipV();
  }
}

}  // namespace QX3D
