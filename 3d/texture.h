// ITexture: an engine texture, a bitmap with texture settings.
//
// A texture is first a CBitmap (its picture and mipmaps), then a counted object
// (the engine and the driver hold it through CStrongPtr), then a streamable
// object.  The driver reads its upload format, wrap modes and filters, asks
// whether it may share its driver record and under which name, and uploads the
// rectangles listed in _DirtyRects.  generate() fills the bitmap once through
// the subclass's doGenerate().
//
// Changing the upload format, or the filters so that the texture changes
// between using and not using mipmaps, marks the texture modified: the next
// setupTexture uploads it again.
//
// Lacks: the engine's file and procedural texture classes (only the driver's
// view is here).  doGenerate defaults to keeping the bitmap as it stands, so a
// texture whose pixels were written directly is valid as it is.
#pragma once
#include <list>
#include <string>

#include "3d/types.h"
#include "misc/bitmap.h"
#include "misc/smart_ptr.h"
#include "misc/stream.h"

namespace QX3D {

class CTexDrvShare;

class ITexture : public QXMISC::CBitmap, public QXMISC::CRefCount, public QXMISC::IStreamable {
 public:
  enum TUploadFmt {
    UploadAuto = 0, UploadRGBA8888, UploadRGBA4444, UploadRGBA5551, UploadRGB888, UploadRGB565,
    UploadDXTC1, UploadDXTC1Alpha, UploadDXTC3, UploadDXTC5, UploadLuminance, UploadAlpha,
    UploadAlphaLuminance, UploadDsDt, UploadFormatCount
  };
  enum TWrapMode { WrapRepeat = 0, WrapClamp };
  enum TMagFilter { MagNearest = 0, MagLinear };
  enum TMinFilter {
    MinNearestMipOff = 0, MinNearestMipNearest, MinNearestMipLinear,
    MinLinearMipOff, MinLinearMipNearest, MinLinearMipLinear
  };

  ITexture();
  ~ITexture() override;

  // Virtual operations, in this order after the bitmap's.
  virtual void setFilterMode(TMagFilter mag, TMinFilter min);
  // Empties the picture (level 0 of 0 x 0, no mipmaps) and clears _Generated.
  virtual void release();
  virtual bool supportsSharing() const { return false; }
  virtual std::string getShareName() const { return std::string(); }
  // May the driver store it smaller or compressed?
  virtual bool allowDegradation() const { return false; }
  virtual void selectVariant(uint32_t /*index*/) {}
  virtual bool hasVariants() const { return false; }
  virtual ITexture* copyForVariant(uint32_t /*index*/) { return this; }
  virtual bool isTextureCube() const { return false; }
  // Fills the bitmap with the texture's picture.
  virtual void doGenerate() {}

  std::string getClassName() override { return "ITexture"; }
  // Version 0, then upload format, wrap U, wrap V, min filter, mag filter.
  void serialize(QXMISC::IStream& f) override;

  // doGenerate() once, until the texture is released or modified.
  void generate();

  bool mipMapOn() const { return _MinFilter != MinNearestMipOff && _MinFilter != MinLinearMipOff; }
  bool mipMapOff() const { return !mipMapOn(); }

  TUploadFmt getUploadFormat() const { return _UploadFmt; }
  void setUploadFormat(TUploadFmt f);
  void setWrapS(TWrapMode m) { _WrapU = m; }
  void setWrapT(TWrapMode m) { _WrapV = m; }
  void setReleasable(bool r) { _ReleaseAfterUpload = r; }
  // Marks the whole texture for a new upload.
  void touch() {
    _DirtyRects.clear();
    _Modified = true;
  }
  // Marks a rectangle of level 0 for upload.
  void touchRect(const CPixelRect& r) {
    _DirtyRects.push_back(r);
    _Modified = true;
  }

  bool _Modified;
  bool _Generated;
  bool _ReleaseAfterUpload;
  TUploadFmt _UploadFmt;
  TWrapMode _WrapU;
  TWrapMode _WrapV;
  TMinFilter _MinFilter;
  TMagFilter _MagFilter;
  QXMISC::CStrongPtr<CTexDrvShare> _DrvShare;
  std::list<CPixelRect> _DirtyRects;

 private:
  void forceReupload();
};

}  // namespace QX3D
