/*
 * Treats six faces as one texture by passing release, sharing and variant calls on to the faces
 * that are set. Generation goes through doGenerate(), which picks a reference face, fills empty
 * slots with it, brings the sizes into line and then mirrors. One face object may therefore sit in
 * several slots, and the code must not process its picture twice. The cube keeps its own modified
 * and generated flags apart from those of its faces.
 */
#include "3d/texture_cube.h"

#include <algorithm>

namespace QX3D {

void CTextureCube::release() {
  for (auto& f : _Faces)
    if (f) f->release();
  _Generated = false;
}

bool CTextureCube::supportsSharing() const {
  bool any = false;
  for (const auto& f : _Faces) {
    if (!f) continue;
    if (!f->supportsSharing()) return false;
    any = true;
  }
  // A cube without faces reports false, since its share name would be empty.
  return any;
}

std::string CTextureCube::getShareName() const {
  std::string name;
  for (const auto& f : _Faces)
    if (f) name += f->getShareName();
  return name;
}

void CTextureCube::selectVariant(uint32_t index) {
  for (auto& f : _Faces)
    if (f) f->selectVariant(index);
  _DirtyRects.clear();
  _Modified = true;
  _Generated = false;
}

bool CTextureCube::hasVariants() const {
  for (const auto& f : _Faces)
    if (f && f->hasVariants()) return true;
  return false;
}

ITexture* CTextureCube::copyForVariant(uint32_t index) {
  if (!hasVariants()) return this;
  CTextureCube* copy = new CTextureCube;
  copy->_UploadFmt = _UploadFmt;
  copy->_ReleaseAfterUpload = _ReleaseAfterUpload;
  copy->_WrapU = _WrapU;
  copy->_WrapV = _WrapV;
  copy->_MinFilter = _MinFilter;
  copy->_MagFilter = _MagFilter;
  copy->_Modified = true;
  copy->_NoFlip = _NoFlip;
  // A face without variants may return itself, as ITexture does by default, and is then held by
  // both cubes. The copy's generated flag is still false from construction.
  for (uint32_t k = 0; k < 6; ++k)
    if (_Faces[k]) copy->_Faces[k] = _Faces[k]->copyForVariant(index);
  return copy;
}

void CTextureCube::serialize(QXMISC::IStream& f) {
  uint32_t version = f.serializeVersion(1);
  ITexture::serialize(f);
  for (auto& face : _Faces) {
    if (f.isReading()) {
      // Reading goes through a plain pointer, and the assignment to the slot then takes the
      // counted reference.
      ITexture* t = nullptr;
      f.serializePtr(t);
      face = t;
    } else {
      ITexture* t = face.get();
      f.serializePtr(t);
    }
  }
  // A version 0 stream has no such field, so _NoFlip keeps its present value.
  if (version >= 1) f.serialize(_NoFlip);
  if (f.isReading()) {
    _DirtyRects.clear();
    _Modified = true;
    _Generated = false;
  }
}

void CTextureCube::doGenerate() {
  ITexture* first = nullptr;
  for (auto& f : _Faces)
    if (f) {
      first = f;
      break;
    }
  if (!first) return;
  // The faces whose picture this call builds; the others keep theirs, already
  // mirrored by an earlier generation.
  ITexture* fresh[6] = {};
  uint32_t numFresh = 0;
  auto generateFace = [&](ITexture* face) {
    // The flag must be read before generate() sets it. A face met again in a later slot is already
    // generated, so it is listed once and six entries are enough.
    if (!face->_Generated) fresh[numFresh++] = face;
    face->generate();
  };
  // The reference face comes first because its size is what the loop compares the others with.
  generateFace(first);
  for (uint32_t k = 0; k < 6; ++k) {
    if (!_Faces[k]) {
      _Faces[k] = first;
      continue;
    }
    if (_Faces[k] != first) generateFace(_Faces[k]);
    if (_Faces[k]->getWidth(0) != first->getWidth(0) || _Faces[k]->getHeight(0) != first->getHeight(0))
      _Faces[k]->resample(first->getWidth(0), first->getHeight(0));
  }
  if (_NoFlip) return;
  // With only slot 2 filled at the start, all six slots now hold that face: slot 0 finds it in the
  // list and flips it horizontally, and slots 1 to 5 find nothing. The lowest slot holding a face
  // thus decides its flip direction.
  for (uint32_t k = 0; k < 6; ++k) {
    // A face shared by several slots is mirrored once, and only when built now.
    ITexture** end = fresh + numFresh;
    ITexture** at = std::find(fresh, end, _Faces[k].get());
    if (at == end) continue;
    *at = nullptr;
    if (k < 4) _Faces[k]->flipH();
    else _Faces[k]->flipV();
  }
}

}  // namespace QX3D
