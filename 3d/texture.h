// ITexture: an engine texture, a bitmap with texture settings.  The driver
// reads its settings and its sharing answers; the engine's subclasses say
// whether a texture may share its driver record and under which name.
//
// Lacks for now: the bitmap base and the upload operations.
#pragma once
#include <list>
#include <string>

#include "3d/types.h"
#include "misc/smart_ptr.h"

namespace QX3D {

class CTexDrvShare;

class ITexture : public QXMISC::CRefCount {
 public:
  enum TUploadFmt {
    UploadAuto = 0, UploadRGBA8888, UploadRGBA4444, UploadRGBA5551, UploadRGB888, UploadRGB565,
    UploadDXTC1, UploadDXTC1Alpha, UploadDXTC3, UploadDXTC5, UploadLuminance, UploadAlpha,
    UploadAlphaLuminance, UploadDsDt
  };
  enum TWrapMode { WrapRepeat = 0, WrapClamp };
  enum TMagFilter { MagNearest = 0, MagLinear };
  enum TMinFilter {
    MinNearestMipOff = 0, MinNearestMipNearest, MinNearestMipLinear,
    MinLinearMipOff, MinLinearMipNearest, MinLinearMipLinear
  };

  ITexture();
  virtual ~ITexture();

  virtual bool supportsSharing() const { return false; }
  virtual std::string getShareName() const { return std::string(); }

  bool mipMapOn() const { return _MinFilter != MinNearestMipOff && _MinFilter != MinLinearMipOff; }
  bool mipMapOff() const { return !mipMapOn(); }

  TUploadFmt getUploadFormat() const { return _UploadFmt; }
  void setUploadFormat(TUploadFmt f);
  void setFilterMode(TMagFilter mag, TMinFilter min);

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
};

}  // namespace QX3D
