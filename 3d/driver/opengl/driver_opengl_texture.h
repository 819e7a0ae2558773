// CTextureDrvInfosGL: the driver record of one texture, one OpenGL texture
// object with the sampler settings last set on it and the memory it counts.
//
// A shared record is entered in the driver's texture-sharing map under the
// texture's share key and leaves it when destroyed; a private record never
// enters it.  The record's memory is part of the owning driver's
// _AllocatedTextureMemory while it lives.
//
// The format helpers below are free functions so that the choice of internal
// and source formats can be checked without a driver.
#pragma once
#include <cstdint>

#include "3d/driver.h"
#include "3d/texture.h"

namespace QX3D {

class CDriverGL;

class CTextureDrvInfosGL : public ITextureDrvInfos {
 public:
  // Shared when `driver` is set (with its map entry); `owner` counts the memory.
  CTextureDrvInfosGL(IDriver* driver, TTexDrvInfoPtrMap::iterator position, CDriverGL* owner);
  explicit CTextureDrvInfosGL(CDriverGL* owner);
  ~CTextureDrvInfosGL() override;

  uint32_t GlName;
  bool IsCompressed;
  uint32_t MemorySize;
  CDriverGL* Owner;
  ITexture::TWrapMode CachedWrapU, CachedWrapV;
  ITexture::TMagFilter CachedMagFilter;
  ITexture::TMinFilter CachedMinFilter;

 private:
  void create();
};

// The upload format UploadAuto stands for, by pixel format.
ITexture::TUploadFmt autoUploadFormat(const ITexture& tex, bool forceCompression);
// The OpenGL internal format of the texture's upload format; `compressed` tells
// whether it is an S3TC format (only when S3TC is available).
uint32_t getTextureGlFormat(const ITexture& tex, bool forceCompression, bool s3tc, bool& compressed);
// The format of the pixels handed to OpenGL for an internal format.
uint32_t getTextureGlSrcFormat(const ITexture& tex, uint32_t glfmt);
// Whether the bitmap already holds data of that S3TC internal format.
bool sameDXTCFormat(const ITexture& tex, uint32_t glfmt);
// Bytes counted for a w x h level of an internal format.
uint32_t computeMipMapMemory(uint32_t w, uint32_t h, uint32_t glfmt);
uint32_t translateWrapToGl(ITexture::TWrapMode mode);
uint32_t translateMagFilterToGl(ITexture::TMagFilter mode);
uint32_t translateMinFilterToGl(ITexture::TMinFilter mode);

}  // namespace QX3D
