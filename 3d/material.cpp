/*
 * Keeps the drawing state of a surface and marks what was altered, so that the driver can
 * recompute just that. On/off settings go through setFlag, which marks a change only when a bit
 * flips, while setters such as setBlendFunc mark one even for an equal value. Calls that take a
 * stage assert it and then test it as well, so a bad stage is ignored or gets a neutral answer if
 * the assert lets execution go on. Matrix storage appears when enableUserTexMat first switches a
 * stage on, which must come before setUserTexMat.
 */
#include "3d/material.h"

#include "3d/driver.h"

namespace QX3D {

// Depth write is the only flag on. The blend function, alpha reference and lighting colours are
// starting values that wait for their flags.
CMaterial::CMaterial()
    : _ShaderKind(ShaderNormal), _MatFlags(IDRV_MATBIT_ZWRITE), _BlendSrc(BlendSrcAlpha),
      _BlendDst(BlendInvSrcAlpha), _DepthFunc(ZLessEqual), _DepthBias(0), _UnlitColor(255, 255, 255, 255),
      _EmissiveColor(0, 0, 0, 255), _AmbientColor(0, 0, 0, 255), _DiffuseColor(255, 255, 255, 255),
      _SpecularColor(0, 0, 0, 255), _SpecularPower(10.f), _AlphaRef(0.5f), _Changed(IDRV_TOUCHED_ALL) {
  // A plain byte array has no value of its own at construction, so it is filled here.
  for (uint8_t& m : _StageAddrModes) m = AddrNone;
}

// Needs no initializer list because copyFrom assigns every member. A new member must be added
// there too, or copies will miss it.
CMaterial::CMaterial(const CMaterial& other) { copyFrom(other); }

CMaterial& CMaterial::operator=(const CMaterial& other) {
  // Without this test a self-assignment would throw away the texture matrices before copying them.
  if (this != &other) copyFrom(other);
  return *this;
}

CMaterial::~CMaterial() {}

// A copy is a new material: it gets its own driver record at its first set-up.
void CMaterial::copyFrom(const CMaterial& o) {
  _ShaderKind = o._ShaderKind;
  _MatFlags = o._MatFlags;
  _BlendSrc = o._BlendSrc;
  _BlendDst = o._BlendDst;
  _DepthFunc = o._DepthFunc;
  _DepthBias = o._DepthBias;
  _UnlitColor = o._UnlitColor;
  _EmissiveColor = o._EmissiveColor;
  _AmbientColor = o._AmbientColor;
  _DiffuseColor = o._DiffuseColor;
  _SpecularColor = o._SpecularColor;
  _SpecularPower = o._SpecularPower;
  _AlphaRef = o._AlphaRef;
  // Everything is marked, whatever the source had pending, because the copy has no driver record
  // to build on.
  _Changed = IDRV_TOUCHED_ALL;
  // The copy gets its own array, so later matrix changes do not reach the source. If the source
  // has none, this one is left without as well.
  _TexUserMat.reset();
  if (o._TexUserMat) {
    _TexUserMat.reset(new QXMISC::CMatrix4[IDRV_MAT_MAXTEXTURES]);
    for (int i = 0; i < IDRV_MAT_MAXTEXTURES; ++i) _TexUserMat[i] = o._TexUserMat[i];
  }
  for (int i = 0; i < IDRV_MAT_MAXTEXTURES; ++i) {
    _StageTextures[i] = o._StageTextures[i];
    _StageAddrModes[i] = o._StageAddrModes[i];
    _StageEnvs[i] = o._StageEnvs[i];
  }
  _DrvRecord.release();
  _LightMaps = o._LightMaps;
}

void CMaterial::setFlag(uint32_t bit, bool on) {
  uint32_t flags = on ? (_MatFlags | bit) : (_MatFlags & ~bit);
  // A repeated setting costs the driver nothing: from flags 0x4, turning on 0x80 gives 0x84 and
  // marks a change, and turning it on again stops here.
  if (flags == _MatFlags) return;
  _MatFlags = flags;
  _Changed |= IDRV_TOUCHED_OTHER;
}

void CMaterial::setShader(TShaderKind kind) {
  _ShaderKind = kind;
  _Changed |= IDRV_TOUCHED_SHADER;
}

void CMaterial::setBlendFunc(TBlend src, TBlend dst) {
  _BlendSrc = src;
  _BlendDst = dst;
  _Changed |= IDRV_TOUCHED_BLENDFUNC;
}

void CMaterial::setZFunc(TZFunc f) {
  _DepthFunc = f;
  _Changed |= IDRV_TOUCHED_ZFUNC;
}

void CMaterial::setZBias(float bias) {
  _DepthBias = bias;
  _Changed |= IDRV_TOUCHED_OTHER;
}

void CMaterial::setAlphaTestThreshold(float ref) {
  _AlphaRef = ref;
  _Changed |= IDRV_TOUCHED_OTHER;
}

void CMaterial::setLighting(bool on, CColorRGBA emissive, CColorRGBA ambient, CColorRGBA diffuse,
                            CColorRGBA specular, float shininess) {
  setFlag(IDRV_MATBIT_LIGHTING, on);
  _EmissiveColor = emissive;
  _AmbientColor = ambient;
  _DiffuseColor = diffuse;
  _SpecularColor = specular;
  _SpecularPower = shininess;
  // Marked even when lighting stays as it was, since setFlag sees only the on/off bit and not the
  // colours.
  _Changed |= IDRV_TOUCHED_LIGHTING_COLORS;
}

void CMaterial::setColor(CColorRGBA unlit) {
  _UnlitColor = unlit;
  _Changed |= IDRV_TOUCHED_OTHER;
}

void CMaterial::setTexture(uint32_t stage, ITexture* tex) {
  qxAssert(stage<IDRV_MAT_MAXTEXTURES);
  if (stage >= IDRV_MAT_MAXTEXTURES) return;
  _StageTextures[stage] = tex;
  // Each stage has its own bit: stage 2 marks 0x40000.
  _Changed |= IDRV_TOUCHED_TEX_0 << stage;
}

void CMaterial::setTexEnv(uint32_t stage, const CStageEnv& env) {
  qxAssert(stage<IDRV_MAT_MAXTEXTURES);
  if (stage >= IDRV_MAT_MAXTEXTURES) return;
  _StageEnvs[stage] = env;
  _Changed |= IDRV_TOUCHED_OTHER;
}

void CMaterial::setTexCoordGen(uint32_t stage, bool on) {
  qxAssert(stage<IDRV_MAT_MAXTEXTURES);
  if (stage >= IDRV_MAT_MAXTEXTURES) return;
  // Relies on the four flags being consecutive bits: stage 3 gives 0x8000.
  setFlag(IDRV_MATBIT_TEXGEN_0 << stage, on);
}

void CMaterial::setTexAddressingMode(uint32_t stage, uint8_t mode) {
  qxAssert(stage<IDRV_MAT_MAXTEXTURES);
  if (stage >= IDRV_MAT_MAXTEXTURES) return;
  _StageAddrModes[stage] = mode;
  _Changed |= IDRV_TOUCHED_OTHER;
}

void CMaterial::enableUserTexMat(uint32_t stage, bool on) {
  qxAssert(stage < IDRV_MAT_MAXTEXTURES);
  if (stage >= IDRV_MAT_MAXTEXTURES) return;
  // All four matrices are allocated together. Switching a stage off keeps them, so a matrix set
  // earlier is still there when the stage is switched on again.
  if (on && !_TexUserMat) _TexUserMat.reset(new QXMISC::CMatrix4[IDRV_MAT_MAXTEXTURES]);
  setFlag(IDRV_MATBIT_USER_TEXMAT_0 << stage, on);
}

void CMaterial::setUserTexMat(uint32_t stage, const QXMISC::CMatrix4& m) {
  qxAssert(isUserTexMatEnabled(stage));
  if (!isUserTexMatEnabled(stage) || !_TexUserMat) return;
  _TexUserMat[stage] = m;
}

ITexture* CMaterial::getTexture(uint32_t n) const {
  qxAssert(n<IDRV_MAT_MAXTEXTURES);
  if (n >= IDRV_MAT_MAXTEXTURES) return nullptr;
  return _StageTextures[n];
}

bool CMaterial::getTexCoordGen(int32_t stage) const {
  qxAssert(stage>=0 && stage<IDRV_MAT_MAXTEXTURES);
  // The stage is signed here, so negative values need their own test before the shift.
  if (stage < 0 || stage >= IDRV_MAT_MAXTEXTURES) return false;
  return (_MatFlags & (IDRV_MATBIT_TEXGEN_0 << stage)) != 0;
}

bool CMaterial::isUserTexMatEnabled(uint32_t stage) const {
  qxAssert(stage < IDRV_MAT_MAXTEXTURES);
  if (stage >= IDRV_MAT_MAXTEXTURES) return false;
  return (_MatFlags & (IDRV_MATBIT_USER_TEXMAT_0 << stage)) != 0;
}

const QXMISC::CMatrix4& CMaterial::getUserTexMat(uint32_t stage) const {
  // Static, so the reference returned for a stage without a matrix stays valid after the call.
  static const QXMISC::CMatrix4 Identity;
  qxAssert(isUserTexMatEnabled(stage));
  qxAssert(_TexUserMat.get() != NULL);
  if (!isUserTexMatEnabled(stage) || !_TexUserMat) return Identity;
  return _TexUserMat[stage];
}

}  // namespace QX3D
