#include "3d/texture.h"

#include "3d/driver.h"

namespace QX3D {

ITexture::ITexture()
    : _Modified(false), _Generated(false), _ReleaseAfterUpload(true), _UploadFmt(UploadAuto),
      _WrapU(WrapRepeat), _WrapV(WrapRepeat), _MinFilter(MinLinearMipLinear), _MagFilter(MagLinear) {}

ITexture::~ITexture() {}

void ITexture::setUploadFormat(TUploadFmt f) {
  if (f == _UploadFmt) return;
  _UploadFmt = f;
  _DirtyRects.clear();
  _Modified = true;
  _Generated = false;
}

void ITexture::setFilterMode(TMagFilter mag, TMinFilter min) {
  bool wasMipMapped = mipMapOn();
  _MagFilter = mag;
  _MinFilter = min;
  if (wasMipMapped != mipMapOn()) {
    _DirtyRects.clear();
    _Modified = true;
    _Generated = false;
  }
}

}  // namespace QX3D
