/*
 * Keeps a texture's settings and decides when a change to them calls for a new picture. Changes to
 * the upload format or to the use of mipmaps end in one private helper that clears the generated
 * flag, so the next generate() runs doGenerate() again. Setting a wrap mode alone does not.
 */
#include "3d/texture.h"

#include "3d/driver.h"

namespace QX3D {

ITexture::ITexture()
    : _Modified(false), _Generated(false), _ReleaseAfterUpload(true), _UploadFmt(UploadAuto),
      _WrapU(WrapRepeat), _WrapV(WrapRepeat), _MinFilter(MinLinearMipLinear), _MagFilter(MagLinear) {}

ITexture::~ITexture() {}

void ITexture::forceReupload() {
  _DirtyRects.clear();
  _Modified = true;
  _Generated = false;
}

void ITexture::setUploadFormat(TUploadFmt f) {
  if (f == _UploadFmt) return;
  _UploadFmt = f;
  forceReupload();
}

void ITexture::setFilterMode(TMagFilter mag, TMinFilter min) {
  // Read before the filters change: going from MinLinearMipOff to MinNearestMipOff keeps the
  // upload, going to MinLinearMipLinear forces a new one.
  bool wasMipMapped = mipMapOn();
  _MagFilter = mag;
  _MinFilter = min;
  if (wasMipMapped != mipMapOn()) forceReupload();
}

void ITexture::release() {
  reset(getPixelFormat());
  _Generated = false;
}

void ITexture::generate() {
  if (_Generated) return;
  doGenerate();
  _Generated = true;
}

void ITexture::serialize(QXMISC::IStream& f) {
  f.serializeVersion(0);
  uint32_t values[5] = {static_cast<uint32_t>(_UploadFmt), static_cast<uint32_t>(_WrapU),
                        static_cast<uint32_t>(_WrapV), static_cast<uint32_t>(_MinFilter),
                        static_cast<uint32_t>(_MagFilter)};
  // One array serves both directions: writing sends the current settings, reading replaces them
  // with raw numbers that are checked below before use.
  for (uint32_t& v : values) f.serialize(v);
  if (!f.isReading()) return;
  // Out-of-range values read from a stream fall back to the defaults.
  _UploadFmt = values[0] < UploadFormatCount ? static_cast<TUploadFmt>(values[0]) : UploadAuto;
  _WrapU = values[1] ? WrapClamp : WrapRepeat;
  _WrapV = values[2] ? WrapClamp : WrapRepeat;
  _MinFilter = values[3] <= MinLinearMipLinear ? static_cast<TMinFilter>(values[3]) : MinLinearMipLinear;
  _MagFilter = values[4] ? MagLinear : MagNearest;
  forceReupload();
}

}  // namespace QX3D
