// Texture set-up and upload: driver records, sharing by key, the choice of
// internal and source formats, full uploads (S3TC data as it is, everything
// else through glTexImage2D with conversion, resampling and mipmaps), uploads
// of changed rectangles, memory accounting and the binding of textures to
// stages.
//
// Lacks: nothing of the upload path; cube textures are uploaded face by face
// but their changed rectangles are not (uploadTextureCube only answers).
#include "3d/driver/opengl/driver_opengl_texture.h"

#include <algorithm>
#include <vector>

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/texture_cube.h"
#include "misc/debug.h"

namespace QX3D {

using QXMISC::CBitmap;

// ---------------------------------------------------------------------------
// Record

CTextureDrvInfosGL::CTextureDrvInfosGL(IDriver* driver, TTexDrvInfoPtrMap::iterator position, CDriverGL* owner)
    : ITextureDrvInfos(driver, position), Owner(owner) {
  // findUploadRecord uses this form for shared textures, passing the map entry it has just made
  // for the share key.
  create();
}

// The form for a texture that is not shared and so has no place in the map.
CTextureDrvInfosGL::CTextureDrvInfosGL(CDriverGL* owner) : ITextureDrvInfos(), Owner(owner) { create(); }

// MemorySize has to start at zero, because loadAll takes it off the driver's total before the
// first load. The sampler values here are just a start: sendSamplerState overwrites them without
// comparing. Generating the name needs a current OpenGL context.
void CTextureDrvInfosGL::create() {
  GlName = 0;
  IsCompressed = false;
  MemorySize = 0;
  CachedWrapU = CachedWrapV = ITexture::WrapRepeat;
  CachedMagFilter = ITexture::MagLinear;
  CachedMinFilter = ITexture::MinLinearMipLinear;
  gl().glGenTextures(1, &GlName);
}

// Takes back what loadAll added for this record, so the driver's total stays balanced. Owner is
// dereferenced here, so the driver has to outlive its records.
CTextureDrvInfosGL::~CTextureDrvInfosGL() {
  gl().glDeleteTextures(1, &GlName);
  Owner->_AllocatedTextureMemory -= MemorySize;
}

// ---------------------------------------------------------------------------
// Formats

ITexture::TUploadFmt autoUploadFormat(const ITexture& tex, bool forceCompression) {
  switch (tex.getPixelFormat()) {
    case CBitmap::RGBA:
      // Compression of plain pixels takes both the driver's wish and the texture's consent. DXTC5
      // is chosen as it keeps a full alpha channel.
      return forceCompression && tex.allowDegradation() ? ITexture::UploadDXTC5 : ITexture::UploadRGBA8888;
    case CBitmap::Luminance: return ITexture::UploadLuminance;
    case CBitmap::Alpha: return ITexture::UploadAlpha;
    case CBitmap::AlphaLuminance: return ITexture::UploadAlphaLuminance;
    case CBitmap::DXTC1: return ITexture::UploadDXTC1;
    case CBitmap::DXTC1Alpha: return ITexture::UploadDXTC1Alpha;
    case CBitmap::DXTC3: return ITexture::UploadDXTC3;
    case CBitmap::DXTC5: return ITexture::UploadDXTC5;
    case CBitmap::DsDt: return ITexture::UploadDsDt;
    default: return ITexture::UploadRGBA8888;
  }
}

// Without S3TC support a DXTC upload format matches no case of the second switch and ends as
// GL_RGBA8, so UploadDXTC5 then gives GL_RGBA8 with `compressed` false. The callers see from the
// source format that such a bitmap has to be converted first.
uint32_t getTextureGlFormat(const ITexture& tex, bool forceCompression, bool s3tc, bool& compressed) {
  ITexture::TUploadFmt fmt = tex.getUploadFormat();
  if (fmt == ITexture::UploadAuto) fmt = autoUploadFormat(tex, forceCompression);
  compressed = false;
  if (s3tc) {
    compressed = true;
    switch (fmt) {
      case ITexture::UploadDXTC1: return GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
      case ITexture::UploadDXTC1Alpha: return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
      case ITexture::UploadDXTC3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
      case ITexture::UploadDXTC5: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
      // Takes back the true set above, as the format is not one of the four block formats.
      default: compressed = false; break;
    }
  }
  switch (fmt) {
    case ITexture::UploadRGBA4444: return GL_RGBA4;
    case ITexture::UploadRGBA5551: return GL_RGB5_A1;
    case ITexture::UploadRGB888: return GL_RGB8;
    case ITexture::UploadRGB565: return GL_RGB5;
    case ITexture::UploadLuminance: return GL_LUMINANCE8;
    case ITexture::UploadAlpha: return GL_ALPHA8;
    case ITexture::UploadAlphaLuminance: return GL_LUMINANCE8_ALPHA8;
    case ITexture::UploadDsDt: return GL_DSDT_NV;
    default: return GL_RGBA8;
  }
}

// Answers GL_RGBA whenever the bitmap's own layout cannot be sent, which the upload code takes as
// the order to convert it. A Luminance bitmap stored as GL_RGBA8 is thus converted, while an RGBA
// bitmap stored as GL_ALPHA8 goes as RGBA and OpenGL picks out the alpha.
uint32_t getTextureGlSrcFormat(const ITexture& tex, uint32_t glfmt) {
  if (glfmt == GL_ALPHA8 || glfmt == GL_LUMINANCE8 || glfmt == GL_LUMINANCE8_ALPHA8) {
    switch (tex.getPixelFormat()) {
      case CBitmap::Luminance: return GL_LUMINANCE;
      case CBitmap::Alpha: return GL_ALPHA;
      case CBitmap::AlphaLuminance: return GL_LUMINANCE_ALPHA;
      default: break;
    }
  }
  if (glfmt == GL_DSDT_NV) return GL_DSDT_NV;
  return GL_RGBA;
}

// The two DXT1 variants are kept apart: their blocks have the same size, but the internal formats
// differ in whether they carry alpha.
bool sameDXTCFormat(const ITexture& tex, uint32_t glfmt) {
  CBitmap::TPixelFormat pf = tex.getPixelFormat();
  return (glfmt == GL_COMPRESSED_RGB_S3TC_DXT1_EXT && pf == CBitmap::DXTC1) ||
         (glfmt == GL_COMPRESSED_RGBA_S3TC_DXT1_EXT && pf == CBitmap::DXTC1Alpha) ||
         (glfmt == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT && pf == CBitmap::DXTC3) ||
         (glfmt == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT && pf == CBitmap::DXTC5);
}

// An estimate for the memory accounting. A 64 by 64 level counts 4096 bytes as DXT5 and 2048 as
// DXT1. Sizes are not rounded up to whole blocks, so a 1 by 1 DXT1 level counts 0;
// loadCompressedLevels adds the real byte size instead.
uint32_t computeMipMapMemory(uint32_t w, uint32_t h, uint32_t glfmt) {
  switch (glfmt) {
    case GL_ALPHA8:
    case GL_LUMINANCE8:
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: return w * h;
    case GL_LUMINANCE8_ALPHA8:
    case GL_RGB5:
    case GL_RGBA4:
    case GL_RGB5_A1:
    case GL_DSDT_NV: return w * h * 2;
    // RGB8 is counted at four bytes a pixel, like RGBA8.
    case GL_RGB8:
    case GL_RGBA8: return w * h * 4;
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT: return w * h / 2;
    default: qxStop(); return w * h * 4;
  }
}

uint32_t translateWrapToGl(ITexture::TWrapMode mode) {
  // GL_CLAMP_TO_EDGE is core from OpenGL 1.2 on, the version this driver needs.
  return mode == ITexture::WrapRepeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
}

uint32_t translateMagFilterToGl(ITexture::TMagFilter mode) {
  return mode == ITexture::MagNearest ? GL_NEAREST : GL_LINEAR;
}

// The MipOff modes give filters that read level 0 alone. With the others OpenGL needs the full
// chain of levels, or it treats the texture as incomplete.
uint32_t translateMinFilterToGl(ITexture::TMinFilter mode) {
  switch (mode) {
    case ITexture::MinNearestMipOff: return GL_NEAREST;
    case ITexture::MinNearestMipNearest: return GL_NEAREST_MIPMAP_NEAREST;
    case ITexture::MinNearestMipLinear: return GL_NEAREST_MIPMAP_LINEAR;
    case ITexture::MinLinearMipOff: return GL_LINEAR;
    case ITexture::MinLinearMipNearest: return GL_LINEAR_MIPMAP_NEAREST;
    case ITexture::MinLinearMipLinear: return GL_LINEAR_MIPMAP_LINEAR;
    default: qxStop(); return GL_LINEAR;
  }
}

// ---------------------------------------------------------------------------
// Helpers of the upload

static CTextureDrvInfosGL* recordOf(const ITexture& tex) {
  // Null when the texture has no link to a driver yet; the link itself may also still lack a
  // record, so callers test the result.
  if (!tex._DrvShare) return nullptr;
  return static_cast<CTextureDrvInfosGL*>(tex._DrvShare->_TexDrvInfos.get());
}

// Source levels to skip for a degradable compressed texture of n levels.
static uint32_t compressedSkip(const ITexture& tex, uint32_t n, uint32_t shift) {
  if (shift == 0 || !tex.allowDegradation() || n <= 1) return 0;
  // At least one level is kept: with 8 levels and a shift of 2 the first 2 are skipped, with 2
  // levels and a shift of 3 just 1.
  return std::min(n - 1, shift);
}

// Whether the texture's levels go to OpenGL as the S3TC blocks they already
// are (else as pixels, which OpenGL compresses itself for an S3TC format).
static bool sendsCompressedData(const ITexture& tex, uint32_t glfmt, bool s3tc) {
  // A texture that wants mipmaps but holds a single level fails the last test. Its missing levels
  // have to be built from pixels, so it takes the converting path.
  return s3tc && sameDXTCFormat(tex, glfmt) && (tex.mipMapOff() || tex.getMipMapCount() > 1);
}

// Bytes per pixel of a source format of getTextureGlSrcFormat.
static uint32_t srcPixelBytes(uint32_t srcFmt) {
  switch (srcFmt) {
    case GL_LUMINANCE:
    case GL_ALPHA: return 1;
    case GL_LUMINANCE_ALPHA:
    case GL_DSDT_NV: return 2;
    default: return 4;
  }
}

// An empty level gives a null pointer, which makes glTexImage2D reserve storage without reading
// pixels.
static const void* levelData(const ITexture& tex, uint32_t level) {
  const std::vector<uint8_t>& p = tex.getPixels(level);
  return p.empty() ? nullptr : p.data();
}

// Indexed by the cube's own face number. The order is not that of OpenGL's constants, where Y
// comes before Z, so a target cannot be had by adding the index to the first one.
static const GLenum CubeFaceTargets[6] = {
    GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB,
    GL_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB, GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB};

bool CDriverGL::setupTexture(ITexture& tex) {
  bool ignored;
  return setupTextureUpload(tex, true, ignored);
}

// Sends glTexImage2D for every level of `img` on `target` (its mipmaps built
// first when the texture asks for them), with the pixels when uploading.
void CDriverGL::sendImageLevels(GLenum target, ITexture& img, bool mipMaps, uint32_t glfmt, uint32_t srcFmt,
                                bool upload, bool& allUploaded, CTextureDrvInfosGL& rec) {
  // Without mipmaps just level 0 is sent, even when the image holds more.
  uint32_t levels = 1;
  if (mipMaps) {
    img.buildMipMaps();
    levels = img.getMipMapCount();
  }
  for (uint32_t i = 0; i < levels; ++i) {
    uint32_t w = img.getWidth(i), h = img.getHeight(i);
    gl().glTexImage2D(target, i, glfmt, w, h, 0, srcFmt, GL_UNSIGNED_BYTE, upload ? levelData(img, i) : nullptr);
    if (upload) allUploaded = true;
    // Adds up over the levels, and for a cube over its faces; loadAll has set it to zero
    // beforehand.
    rec.MemorySize += computeMipMapMemory(w, h, glfmt);
  }
}

// Sends the six faces of a cube texture, each in its own format, level by level.
void CDriverGL::loadCubeFaces(CTextureCube& cube, CTextureDrvInfosGL& rec, bool upload, bool& allUploaded) {
  const bool s3tc = _Extensions.EXTTextureCompressionS3TC;
  cube.generate();
  for (uint32_t k = 0; k < 6; ++k) {
    ITexture* face = cube.getTexture(k);
    // A missing face is passed over and its target gets no storage.
    if (!face) continue;
    bool compressed;
    uint32_t glfmt = getTextureGlFormat(*face, _ForceTextureCompression, s3tc, compressed);
    // The record has one flag for the whole cube, so the last face present decides it.
    rec.IsCompressed = compressed;
    uint32_t srcFmt = getTextureGlSrcFormat(*face, glfmt);
    // A face made of S3TC blocks is converted here as well, because the faces go through
    // glTexImage2D as pixels. OpenGL compresses them again when the internal format asks for it.
    if (srcFmt == GL_RGBA && face->getPixelFormat() != CBitmap::RGBA) face->convertToFormat(CBitmap::RGBA);
    sendImageLevels(CubeFaceTargets[k], *face, cube.mipMapOn(), glfmt, srcFmt, upload, allUploaded, rec);
  }
}

// Sends the S3TC levels as they are (glCompressedTexImage2DARB), skipping the
// levels the resize divisor drops; without an upload, only their storage.
void CDriverGL::loadCompressedLevels(ITexture& tex, CTextureDrvInfosGL& rec, uint32_t glfmt, uint32_t srcFmt,
                                     bool upload, bool& allUploaded) {
  uint32_t n = tex.mipMapOn() ? tex.getMipMapCount() : 1;
  // Levels are renumbered from the first one kept: with 8 levels and a shift of 1, source level 1
  // becomes OpenGL's level 0. uploadTexture subtracts the same number to find a level again.
  uint32_t d = compressedSkip(tex, n, _TextureResizeShift);
  for (uint32_t l = d; l < n; ++l) {
    uint32_t w = tex.getWidth(l), h = tex.getHeight(l);
    uint32_t bytes = static_cast<uint32_t>(tex.getPixels(l).size());
    if (upload) {
      gl().glCompressedTexImage2DARB(GL_TEXTURE_2D, l - d, glfmt, w, h, 0, bytes, levelData(tex, l));
      allUploaded = true;
    } else {
      // The compressed call needs its blocks, so storage alone is reserved through glTexImage2D
      // with a null pointer and the same internal format.
      gl().glTexImage2D(GL_TEXTURE_2D, l - d, glfmt, w, h, 0, srcFmt, GL_UNSIGNED_BYTE, nullptr);
    }
    rec.MemorySize += bytes;
  }
}

// Sends a 2D texture's levels through glTexImage2D after converting it to
// RGBA (which forces the pixels to be sent) and resampling it by the divisor.
void CDriverGL::loadConvertedLevels(ITexture& tex, CTextureDrvInfosGL& rec, uint32_t glfmt, uint32_t srcFmt,
                                    bool upload, bool& allUploaded) {
  if (srcFmt == GL_RGBA && tex.getPixelFormat() != CBitmap::RGBA) {
    // Changes the local copy of the flag. The caller learns through allUploaded that pixels were
    // sent after all.
    upload = true;
    tex.convertToFormat(CBitmap::RGBA);
  }
  // The bitmap itself shrinks, so its mipmaps are built from the smaller image and the level
  // numbers need no offset later. With a shift of 2 a width of 256 becomes 64, and a width of 2
  // would become 0 and is raised to 1.
  if (_TextureResizeShift != 0 && tex.allowDegradation())
    tex.resample(std::max(tex.getWidth(0) >> _TextureResizeShift, 1u),
                 std::max(tex.getHeight(0) >> _TextureResizeShift, 1u));
  sendImageLevels(GL_TEXTURE_2D, tex, tex.mipMapOn(), glfmt, srcFmt, upload, allUploaded, rec);
}

// Sends a 2D texture whole: compressed data as it is, anything else converted.
void CDriverGL::load2DLevels(ITexture& tex, CTextureDrvInfosGL& rec, bool upload, bool& allUploaded) {
  const bool s3tc = _Extensions.EXTTextureCompressionS3TC;
  // Has to come first: size and pixel format are read from what it produces.
  tex.generate();
  // An empty texture sends nothing and leaves the record at the zero size loadAll gave it.
  if (tex.getSize(0) == 0) return;
  bool compressed;
  uint32_t glfmt = getTextureGlFormat(tex, _ForceTextureCompression, s3tc, compressed);
  rec.IsCompressed = compressed;
  uint32_t srcFmt = getTextureGlSrcFormat(tex, glfmt);
  if (sendsCompressedData(tex, glfmt, s3tc))
    loadCompressedLevels(tex, rec, glfmt, srcFmt, upload, allUploaded);
  else
    loadConvertedLevels(tex, rec, glfmt, srcFmt, upload, allUploaded);
}

// Replaces the record's share of the total: a record going from 4000 to 1000 bytes lowers it by
// 3000. The size is zeroed before loading because the loaders add to it.
void CDriverGL::loadAll(ITexture& tex, CTextureDrvInfosGL& rec, bool upload, bool& allUploaded) {
  _AllocatedTextureMemory -= rec.MemorySize;
  rec.MemorySize = 0;
  if (tex.isTextureCube())
    loadCubeFaces(static_cast<CTextureCube&>(tex), rec, upload, allUploaded);
  else
    load2DLevels(tex, rec, upload, allUploaded);
  _AllocatedTextureMemory += rec.MemorySize;
}

// Answers whether the rectangles are dealt with. On false setupTextureUpload keeps them and the
// modified flag, so a later call with upload set can send them.
bool CDriverGL::loadParts(ITexture& tex, CTextureDrvInfosGL& rec, bool upload) {
  if (rec.IsCompressed) return true;
  // Nothing can be sent without pixels: the rectangles wait for an upload.
  if (!upload) return false;
  tex.generate();
  if (tex.getSize(0) == 0) return true;
  bool compressed;
  uint32_t glfmt = getTextureGlFormat(tex, _ForceTextureCompression, _Extensions.EXTTextureCompressionS3TC,
                                      compressed);
  uint32_t srcFmt = getTextureGlSrcFormat(tex, glfmt);
  // The same conversion as in the full upload, so that the pixels match the source format named in
  // the calls below.
  if (srcFmt == GL_RGBA && tex.getPixelFormat() != CBitmap::RGBA) tex.convertToFormat(CBitmap::RGBA);
  bool builtHere = false;
  uint32_t n = 1;
  if (tex.mipMapOn()) {
    // Remembers whether the mipmaps are made just for this update; those the texture already had
    // are kept at the end.
    builtHere = tex.getMipMapCount() == 1;
    tex.buildMipMaps();
    n = tex.getMipMapCount();
  }
  for (const CPixelRect& r : tex._DirtyRects) {
    // 64-bit values keep X + Width from overflowing before the clamp.
    int64_t x0 = r.X, y0 = r.Y;
    int64_t x1 = x0 + r.Width, y1 = y0 + r.Height;
    for (uint32_t i = 0; i < n; ++i) {
      int64_t w = tex.getWidth(i), h = tex.getHeight(i);
      // Clamps the rectangle to the level and keeps its end at or after its start, so the size
      // cannot be negative. X = -4 with a width of 10 becomes 0 to 6.
      int64_t cx0 = std::min(std::max<int64_t>(x0, 0), w), cy0 = std::min(std::max<int64_t>(y0, 0), h);
      int64_t cx1 = std::min(std::max(x1, cx0), w), cy1 = std::min(std::max(y1, cy0), h);
      // The pointer passed is the start of the whole level. The row length tells OpenGL how far
      // apart the rows lie, and the two skips lead it to the rectangle's first pixel.
      gl().glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(w));
      gl().glPixelStorei(GL_UNPACK_SKIP_ROWS, static_cast<GLint>(cy0));
      gl().glPixelStorei(GL_UNPACK_SKIP_PIXELS, static_cast<GLint>(cx0));
      gl().glTexSubImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(cx0), static_cast<GLint>(cy0),
                           static_cast<GLsizei>(cx1 - cx0), static_cast<GLsizei>(cy1 - cy0), srcFmt,
                           GL_UNSIGNED_BYTE, levelData(tex, i));
      // For the next level the start rounds down and the end up, so that pixels partly touched are
      // covered. In a 16 pixel wide texture 5 to 8 becomes 2 to 4, then 1 to 2, then 0 to 1.
      x0 = cx0 / 2;
      y0 = cy0 / 2;
      x1 = (cx1 + 1) / 2;
      y1 = (cy1 + 1) / 2;
    }
  }
  // Unpack settings stay in force for later calls, and the full uploads count on zeros here.
  gl().glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  gl().glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  gl().glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  if (builtHere) tex.releaseMipMaps();
  return true;
}

// Sends nothing: the texture's link to this driver, made when it has none
// (or one to a released driver); true when it is new.
bool CDriverGL::linkTextureShare(ITexture& tex) {
  // A new link makes setupTextureUpload go on even for a texture not marked as modified, since
  // this driver holds nothing for it yet.
  if (tex._DrvShare && tex._DrvShare->_Driver == this) return false;
  tex._DrvShare = new CTexDrvShare(this);
  return true;
}

// Sends nothing: the record to load, found or made by share key; null when
// a shared record already holds the texture or nothing changed.
// `loadEverything` is false when only the changed rectangles need sending.
CTextureDrvInfosGL* CDriverGL::findUploadRecord(ITexture& tex, bool& loadEverything) {
  loadEverything = true;
  CTextureDrvInfosGL* rec = recordOf(tex);
  if (tex.supportsSharing()) {
    std::string key = getTextureShareName(tex);
    // Held from the search until the new entry has its record, so another user of the lock cannot
    // find the entry while it is still null.
    QXMISC::CScopedLock lock(_SyncTexDrvInfos.mutex());
    TTexDrvInfoPtrMap& map = _SyncTexDrvInfos.value();
    TTexDrvInfoPtrMap::iterator it = map.find(key);
    if (it == map.end()) {
      // The entry goes in with a null pointer because the record's constructor wants its position
      // in the map; the record is filled in right after.
      it = map.insert(std::make_pair(key, static_cast<ITextureDrvInfos*>(nullptr))).first;
      rec = new CTextureDrvInfosGL(this, it, this);
      it->second = rec;
      tex._DrvShare->_TexDrvInfos = rec;
      return rec;
    }
    // The upload made for the first texture with this key serves this one too, so its changes are
    // marked as settled without being sent.
    tex._DrvShare->_TexDrvInfos = it->second;
    tex._Modified = false;
    tex._DirtyRects.clear();
    return nullptr;
  }
  if (rec) {
    if (!tex._Modified) {
      tex._DirtyRects.clear();
      return nullptr;
    }
    // Modified without any rectangle means the whole texture changed.
    loadEverything = tex._DirtyRects.empty();
    return rec;
  }
  // A first upload outside the sharing: loadEverything is still true, so any rectangles are
  // covered by the full load.
  rec = new CTextureDrvInfosGL(this);
  tex._DrvShare->_TexDrvInfos = rec;
  return rec;
}

// Sends the record's binding on stage 0 with the texture mode of its target
// and byte unpack alignment; answers the target.
GLenum CDriverGL::bindForUpload(CTextureDrvInfosGL& rec, bool cube) {
  // The bind below goes past the driver's notes on what stage 0 holds, so callers finish with
  // forgetStage0.
  _StateCache.activeTextureARB(0);
  GLenum target = GL_TEXTURE_2D;
  if (cube) {
    _StateCache.setTextureMode(CGLStateCache::TextureCubeMap);
    target = GL_TEXTURE_CUBE_MAP_ARB;
  } else {
    _StateCache.setTextureMode(CGLStateCache::Texture2D);
  }
  gl().glBindTexture(target, rec.GlName);
  // Rows are packed without padding. A row of 3 luminance pixels is 3 bytes, but OpenGL's default
  // alignment of 4 would step 4.
  gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  return target;
}

// Sends the texture's wrap modes (clamp on every axis for a cube) and filters,
// recording them in the record.
void CDriverGL::sendSamplerState(const ITexture& tex, CTextureDrvInfosGL& rec, GLenum target, bool cube) {
  // Stored without comparing, as the values are sent in any case. For a cube the wrap modes are
  // noted although clamping is sent; bindStageTexture does not compare them for cubes.
  rec.CachedWrapU = tex._WrapU;
  rec.CachedWrapV = tex._WrapV;
  rec.CachedMagFilter = tex._MagFilter;
  rec.CachedMinFilter = tex._MinFilter;
  if (cube) {
    GLint clamp = static_cast<GLint>(translateWrapToGl(ITexture::WrapClamp));
    gl().glTexParameteri(target, GL_TEXTURE_WRAP_S, clamp);
    gl().glTexParameteri(target, GL_TEXTURE_WRAP_T, clamp);
    gl().glTexParameteri(target, GL_TEXTURE_WRAP_R, clamp);
  } else {
    gl().glTexParameteri(target, GL_TEXTURE_WRAP_S, static_cast<GLint>(translateWrapToGl(tex._WrapU)));
    gl().glTexParameteri(target, GL_TEXTURE_WRAP_T, static_cast<GLint>(translateWrapToGl(tex._WrapV)));
  }
  gl().glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(translateMagFilterToGl(tex._MagFilter)));
  gl().glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(translateMinFilterToGl(tex._MinFilter)));
}

// Links the texture, finds its record, binds it, loads all of it or the changed rectangles, sends
// the sampler state and then forgets stage 0. `allUploaded` reports pixels sent by a full load; an
// update by rectangles leaves it false. The returns are true throughout, also when there was
// nothing to do.
bool CDriverGL::setupTextureUpload(ITexture& tex, bool upload, bool& allUploaded) {
  allUploaded = false;
  const bool cube = tex.isTextureCube();
  if (cube && !_Extensions.ARBTextureCubeMap) return true;
  // Stands before the early returns so that unchanged textures count as used too. The strong
  // pointer keeps the texture alive while the set holds it.
  if (_SumTextureMemoryUsed) _TexturesUsedThisFrame.insert(QXMISC::CStrongPtr<ITexture>(&tex));
  const bool newLink = linkTextureShare(tex);
  if (!tex._Modified && !newLink) return true;
  // Empties the stages before the texture object is bound and changed, so that none keeps a
  // texture from before the upload.
  for (uint32_t stage = 0; stage < inlGetNumTextStages(); ++stage) activateTexture(stage, nullptr);
  bool loadEverything;
  CTextureDrvInfosGL* rec = findUploadRecord(tex, loadEverything);
  if (!rec) return true;
  const GLenum target = bindForUpload(*rec, cube);
  bool partsDone = true;
  if (loadEverything)
    loadAll(tex, *rec, upload, allUploaded);
  else
    partsDone = loadParts(tex, *rec, upload);
  // A full load without upload may have reserved storage alone, so the pixels are kept for a later
  // call; rectangles still waiting keep them as well.
  if (tex._ReleaseAfterUpload && partsDone && (upload || !loadEverything)) tex.release();
  // Needs the texture still bound, so it comes before forgetStage0. It reads settings and no
  // pixels, so the release above does not disturb it.
  sendSamplerState(tex, *rec, target, cube);
  forgetStage0();
  if (partsDone) {
    tex._Modified = false;
    tex._DirtyRects.clear();
  }
  return true;
}

// After an upload the object bound to unit 0 is not the one the driver noted. Were the notes kept,
// bindStageTexture could find its record already there and skip a bind that is needed.
void CDriverGL::forgetStage0() {
  _StageTexture[0] = nullptr;
  _StageTextureGL[0] = nullptr;
  _StateCache.activeTextureARB(0);
  _StateCache.setTextureMode(CGLStateCache::TextureDisabled);
}

// Copies the block rows of a compressed region into one contiguous run, as
// glCompressedTexSubImage2DARB reads it.
static void gatherBlocks(const std::vector<uint8_t>& level, uint32_t levelWidth, uint32_t blockBytes, uint32_t x0,
                         uint32_t y0, uint32_t x1, uint32_t y1, std::vector<uint8_t>& out) {
  // Blocks are 4 by 4 pixels; starts round down and ends round up. In a 16 pixel wide level with
  // 16-byte blocks, x 4 to 8 and y 4 to 12 take block 1 of rows 1 and 2: bytes 80 to 96 and 144 to
  // 160, 32 in all.
  uint32_t rowBlocks = (levelWidth + 3) / 4;
  uint32_t bx0 = x0 / 4, bx1 = (x1 + 3) / 4, by0 = y0 / 4, by1 = (y1 + 3) / 4;
  out.clear();
  for (uint32_t by = by0; by < by1; ++by) {
    size_t start = (static_cast<size_t>(by) * rowBlocks + bx0) * blockBytes;
    size_t end = (static_cast<size_t>(by) * rowBlocks + bx1) * blockBytes;
    // A level shorter than its size implies ends the copy with the rows gathered so far.
    if (end > level.size()) break;
    out.insert(out.end(), level.begin() + start, level.begin() + end);
  }
}

// Updates one region of one level in the existing object, with no change to the modified flag or
// the rectangles. False means that nothing was sent.
bool CDriverGL::uploadTexture(ITexture& tex, CPixelRect region, uint8_t nNumMipMap) {
  typedef QXMISC::uint8 uint8;
  const uint32_t level = nNumMipMap;
  CTextureDrvInfosGL* rec = recordOf(tex);
  if (!rec || tex.isTextureCube()) return false;
  qxAssert(nNumMipMap<(uint8)tex.getMipMapCount());
  // A level the bitmap does not hold has no pixels to send.
  if (level >= tex.getMipMapCount()) return false;
  int64_t w = tex.getWidth(level), h = tex.getHeight(level);
  // Clamped as in loadParts, so a region wholly outside the level becomes empty.
  int64_t x0 = std::min(std::max<int64_t>(region.X, 0), w);
  int64_t y0 = std::min(std::max<int64_t>(region.Y, 0), h);
  int64_t x1 = std::min(std::max<int64_t>(region.X + static_cast<int64_t>(region.Width), x0), w);
  int64_t y1 = std::min(std::max<int64_t>(region.Y + static_cast<int64_t>(region.Height), y0), h);

  _StateCache.activeTextureARB(0);
  _StateCache.setTextureMode(CGLStateCache::Texture2D);
  gl().glBindTexture(GL_TEXTURE_2D, rec->GlName);
  gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  bool compressed;
  uint32_t glfmt = getTextureGlFormat(tex, _ForceTextureCompression, _Extensions.EXTTextureCompressionS3TC,
                                      compressed);
  uint32_t glSrcFmt = getTextureGlSrcFormat(tex, glfmt);

  bool result = true;
  // The full upload's own rule: an RGBA bitmap stored as DXT5 went up as
  // pixels and is updated as pixels.
  if (sendsCompressedData(tex, glfmt, _Extensions.EXTTextureCompressionS3TC)) {
    qxAssert(_Extensions.EXTTextureCompressionS3TC && sameDXTCFormat(tex, glfmt) && (tex.mipMapOff() || tex.getMipMapCount()>1));
    uint32_t n = tex.mipMapOn() ? tex.getMipMapCount() : 1;
    uint32_t d = compressedSkip(tex, n, _TextureResizeShift);
    // Without the level's pixels (released after the upload) there is
    // nothing to send, and re-sending an empty level would destroy it.
    if (level < d || !sameDXTCFormat(tex, glfmt) || tex.getPixels(level).empty()) {
      // Reached also for a level below `d`, which the full upload skipped and OpenGL does not
      // hold.
      result = false;
    } else {
      qxAssert(((x0&3) == 0) && ((y0&3) == 0));
      const std::vector<uint8_t>& data = tex.getPixels(level);
      // A level under 4 pixels in either direction is sent whole, whatever the region.
      if (w < 4 || h < 4) {
        gl().glCompressedTexImage2DARB(GL_TEXTURE_2D, level - d, glfmt, static_cast<GLsizei>(w),
                                       static_cast<GLsizei>(h), 0, static_cast<GLsizei>(data.size()),
                                       levelData(tex, level));
      } else {
        std::vector<uint8_t> blocks;
        gatherBlocks(data, static_cast<uint32_t>(w), CBitmap::blockBytes(tex.getPixelFormat()),
                     static_cast<uint32_t>(x0), static_cast<uint32_t>(y0), static_cast<uint32_t>(x1),
                     static_cast<uint32_t>(y1), blocks);
        // The size is given in pixels while the data is the gathered run of whole blocks.
        gl().glCompressedTexSubImage2DARB(GL_TEXTURE_2D, level - d, static_cast<GLint>(x0),
                                          static_cast<GLint>(y0), static_cast<GLsizei>(x1 - x0),
                                          static_cast<GLsizei>(y1 - y0), glfmt,
                                          static_cast<GLsizei>(blocks.size()),
                                          blocks.empty() ? nullptr : blocks.data());
      }
    }
  } else {
    qxAssert(glSrcFmt!=GL_RGBA || tex.getPixelFormat()==CBitmap::RGBA);
    // Pixels of another format, or none (released after the upload): OpenGL
    // would read past them.
    const uint64_t reads =
        x1 > x0 && y1 > y0 ? static_cast<uint64_t>((y1 - 1) * w + x1) * srcPixelBytes(glSrcFmt) : 0;
    // `reads` is where the last byte read ends: for x 2 to 6 and y 1 to 3 in an 8 pixel wide RGBA
    // level, ((3 - 1) * 8 + 6) * 4 = 88 bytes. An empty region needs none.
    if (tex.getPixels(level).size() < reads) {
      result = false;
    } else {
      gl().glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(w));
      gl().glPixelStorei(GL_UNPACK_SKIP_ROWS, static_cast<GLint>(y0));
      gl().glPixelStorei(GL_UNPACK_SKIP_PIXELS, static_cast<GLint>(x0));
      gl().glTexSubImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(x0), static_cast<GLint>(y0),
                           static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0), glSrcFmt, GL_UNSIGNED_BYTE,
                           levelData(tex, level));
      gl().glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      gl().glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
      gl().glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    }
  }
  // Runs after a refusal too, since the texture has been bound on unit 0 by then.
  forgetStage0();
  return result;
}

bool CDriverGL::uploadTextureCube(ITexture& tex, CPixelRect /*rect*/, uint8_t /*level*/, uint8_t /*face*/) {
  return tex._DrvShare && tex.isTextureCube();
}

// Sends nothing itself; the flag is read when a format is next chosen.
void CDriverGL::forceTextureCompression(bool force) { _ForceTextureCompression = force; }

// Rounds the divisor up to a power of two and answers its exponent: 1 gives 0, 3 gives 2 and 256
// gives 8. Zero counts as 1.
uint32_t CDriverGL::setTextureResizeDivisor(uint32_t divisor) {
  if (divisor == 0) divisor = 1;
  if (divisor > 256) divisor = 256;
  uint32_t shift = 0;
  while ((1u << shift) < divisor) ++shift;
  _TextureResizeShift = shift;
  return shift;
}

// Sets a sampler parameter of the bound object when the record's value differs.
template <class T>
static void updateSampler(GLenum target, GLenum pname, T wanted, T& cached, uint32_t glValue) {
  // Sampler parameters belong to the texture object and not to the stage, which is why the last
  // values sent are kept in the record. The object has to be bound on the active unit.
  if (wanted == cached) return;
  cached = wanted;
  gl().glTexParameteri(target, pname, static_cast<GLint>(glValue));
}

// Selects the stage, sets its texture mode, and binds the texture's record if the stage does not
// hold it yet. Nothing is uploaded: a texture without a record gets its mode and no bind.
bool CDriverGL::bindStageTexture(uint32_t stage, ITexture* tex) {
  _StateCache.activeTextureARB(stage);
  if (!tex) {
    _StageTextureGL[stage] = nullptr;
    _StateCache.setTextureMode(CGLStateCache::TextureDisabled);
  } else {
    CTextureDrvInfosGL* rec = recordOf(*tex);
    if (tex->isTextureCube()) {
      _StateCache.setTextureMode(CGLStateCache::TextureCubeMap);
      // With the record already on the stage the sampler settings are not compared either, so a
      // changed filter is sent at the next real bind.
      if (_Extensions.ARBTextureCubeMap && rec && rec != _StageTextureGL[stage]) {
        _StageTextureGL[stage] = rec;
        gl().glBindTexture(GL_TEXTURE_CUBE_MAP_ARB, rec->GlName);
        updateSampler(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MAG_FILTER, tex->_MagFilter, rec->CachedMagFilter,
                      translateMagFilterToGl(tex->_MagFilter));
        updateSampler(GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_MIN_FILTER, tex->_MinFilter, rec->CachedMinFilter,
                      translateMinFilterToGl(tex->_MinFilter));
      }
    } else {
      _StateCache.setTextureMode(CGLStateCache::Texture2D);
      if (rec && rec != _StageTextureGL[stage]) {
        _StageTextureGL[stage] = rec;
        gl().glBindTexture(GL_TEXTURE_2D, rec->GlName);
        // Wrap modes are compared for 2D textures alone; cubes were given clamping at their
        // upload.
        updateSampler(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, tex->_WrapU, rec->CachedWrapU, translateWrapToGl(tex->_WrapU));
        updateSampler(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, tex->_WrapV, rec->CachedWrapV, translateWrapToGl(tex->_WrapV));
        updateSampler(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, tex->_MagFilter, rec->CachedMagFilter,
                      translateMagFilterToGl(tex->_MagFilter));
        updateSampler(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, tex->_MinFilter, rec->CachedMinFilter,
                      translateMinFilterToGl(tex->_MinFilter));
      }
    }
  }
  // Noted even when there was no record to bind, so it can differ from what _StageTextureGL tells.
  _StageTexture[stage] = tex;
  return true;
}

}  // namespace QX3D
