// Multi-pass shaders: the passes of lightmapped, specular and per-pixel lit
// materials around every draw.
//
//   Lightmaps: the lightmaps whose factor is not black are summed, each
//   lightmap x its factor, then modulated by the diffuse texture (stage 0 of
//   the material, UV 0; the lightmaps read UV 1).  With
//   NV_texture_env_combine4 a pass sums (stages - 1) lightmaps, one per stage;
//   without it a pass takes one.  Later passes are added on top, with the fog
//   colour black so that fog is added once.
//   Specular: the reflection cube map of stage 1 (reflection texture
//   coordinates under the specular texture matrix) times the alpha of the
//   stage 0 texture, added to that texture: one pass with combine4, a second
//   additive pass without.
//   Per-pixel lighting: driver-built cube maps of max(0, z) ^ exponent for
//   the diffuse and specular terms, looked up by the coordinates the engine's
//   vertex program writes.
//
// The long combine4 set-ups are special environments: a stage records which
// one it holds and is not set up again while it keeps it.  The UV re-routing
// of the lightmap passes stays in place after them and is undone by the next
// material of another kind or the next vertex source.
#include <cstdio>

#include "3d/cube_map_builder.h"
#include "3d/driver/opengl/driver_opengl.h"
#include "misc/debug.h"

#define QX3D_DRV_MAX_LIGHTMAP 256

namespace QX3D {

namespace {

// One combine4 set-up: the mode, the RGB and alpha functions (0: not sent)
// and the (source, operand) pairs of the arguments sent.
struct CSpecialEnv {
  GLenum CombineRgb, CombineAlpha;
  GLenum Rgb[4][2];
  uint32_t RgbArgs;
  GLenum Alpha[4][2];
  uint32_t AlphaArgs;
};

const CSpecialEnv& specialEnv(uint32_t special) {
  static const CSpecialEnv None = {0, 0, {}, 0, {}, 0};
  // lightmap x factor + previous
  static const CSpecialEnv LightMap = {
      GL_ADD, GL_ADD,
      {{GL_TEXTURE, GL_SRC_COLOR}, {GL_CONSTANT_EXT, GL_SRC_COLOR}, {GL_PREVIOUS_EXT, GL_SRC_COLOR},
       {GL_ZERO, GL_ONE_MINUS_SRC_COLOR}},
      4, {}, 0};
  // texture x previous; alpha: the texture's
  static const CSpecialEnv Specular0 = {
      GL_ADD, GL_ADD,
      {{GL_TEXTURE, GL_SRC_COLOR}, {GL_PREVIOUS_EXT, GL_SRC_COLOR}, {GL_ZERO, GL_SRC_COLOR}, {GL_ZERO, GL_SRC_COLOR}},
      4,
      {{GL_TEXTURE, GL_SRC_ALPHA}, {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA}, {GL_ZERO, GL_SRC_ALPHA}, {GL_ZERO, GL_SRC_ALPHA}},
      4};
  // cube x gloss (previous alpha) + previous
  static const CSpecialEnv Specular1 = {
      GL_ADD, GL_ADD,
      {{GL_TEXTURE, GL_SRC_COLOR}, {GL_PREVIOUS_EXT, GL_SRC_ALPHA}, {GL_PREVIOUS_EXT, GL_SRC_COLOR},
       {GL_ZERO, GL_ONE_MINUS_SRC_COLOR}},
      4, {}, 0};
  // cube x 1 + previous
  static const CSpecialEnv Specular1NoTex = {
      GL_ADD, GL_ADD,
      {{GL_TEXTURE, GL_SRC_COLOR}, {GL_ZERO, GL_ONE_MINUS_SRC_COLOR}, {GL_PREVIOUS_EXT, GL_SRC_COLOR},
       {GL_ZERO, GL_ONE_MINUS_SRC_COLOR}},
      4, {}, 0};
  // diffuse cube x light colour + vertex colour
  static const CSpecialEnv PixelLight0 = {
      GL_ADD, 0,
      {{GL_TEXTURE, GL_SRC_COLOR}, {GL_CONSTANT_EXT, GL_SRC_COLOR}, {GL_PRIMARY_COLOR_EXT, GL_SRC_COLOR},
       {GL_ZERO, GL_ONE_MINUS_SRC_COLOR}},
      4, {}, 0};
  // specular cube x specular colour + previous; alpha passes through
  static const CSpecialEnv PixelLight2 = {
      GL_ADD, GL_ADD,
      {{GL_TEXTURE, GL_SRC_COLOR}, {GL_CONSTANT_EXT, GL_SRC_COLOR}, {GL_PREVIOUS_EXT, GL_SRC_COLOR},
       {GL_ZERO, GL_ONE_MINUS_SRC_COLOR}},
      4, {{GL_PREVIOUS_EXT, GL_SRC_ALPHA}, {GL_ZERO, GL_ONE_MINUS_SRC_ALPHA}, {GL_ZERO, GL_SRC_ALPHA}}, 3};
  switch (special) {
    case CDriverGL::EnvSpecialLightMap: return LightMap;
    case CDriverGL::EnvSpecialSpecular0: return Specular0;
    case CDriverGL::EnvSpecialSpecular1: return Specular1;
    case CDriverGL::EnvSpecialSpecular1NoTex: return Specular1NoTex;
    case CDriverGL::EnvSpecialPixelLight0: return PixelLight0;
    case CDriverGL::EnvSpecialPixelLight2: return PixelLight2;
    default: return None;
  }
}

const GLenum RgbSourceNames[4] = {GL_SOURCE0_RGB_EXT, GL_SOURCE1_RGB_EXT, GL_SOURCE2_RGB_EXT, GL_SOURCE3_RGB_NV};
const GLenum RgbOperandNames[4] = {GL_OPERAND0_RGB_EXT, GL_OPERAND1_RGB_EXT, GL_OPERAND2_RGB_EXT,
                                   GL_OPERAND3_RGB_NV};
const GLenum AlphaSourceNames[4] = {GL_SOURCE0_ALPHA_EXT, GL_SOURCE1_ALPHA_EXT, GL_SOURCE2_ALPHA_EXT,
                                    GL_SOURCE3_ALPHA_NV};
const GLenum AlphaOperandNames[4] = {GL_OPERAND0_ALPHA_EXT, GL_OPERAND1_ALPHA_EXT, GL_OPERAND2_ALPHA_EXT,
                                     GL_OPERAND3_ALPHA_NV};

// The exponents of the per-pixel lighting cube maps.
const uint32_t CubeMapExponents[CDriverGL::NumSpecularCubeMaps] = {1, 4, 8, 24, 48, 128, 256, 511};

// For each exponent 0..511, the index of the nearest table entry (the lower
// one on ties); built once per process.
const uint8_t* exponentIndexTable() {
  static uint8_t table[512];
  static const bool built = [] {
    for (uint32_t e = 0; e < 512; ++e) {
      uint32_t best = 0, bestDist = 0xFFFFFFFF;
      for (uint32_t j = 0; j < CDriverGL::NumSpecularCubeMaps; ++j) {
        uint32_t x = CubeMapExponents[j], dist = x > e ? x - e : e - x;
        if (dist < bestDist) best = j, bestDist = dist;
      }
      table[e] = static_cast<uint8_t>(best);
    }
    return true;
  }();
  (void)built;
  return table;
}

// The static environment of the per-pixel passes' stage 1: RGB texture x
// previous, alpha texture alpha x vertex alpha.
const CStageEnv& pixelLightStage1Env() {
  static const CStageEnv env = [] {
    CStageEnv e;
    e.setAlphaArg(1, CStageEnv::SrcDiffuse, CStageEnv::ArgAlpha);
    return e;
  }();
  return env;
}

}  // namespace

CStageEnv CDriverGL::lightMapDiffuseEnv() {
  CStageEnv e;
  e.setAlphaOp(CStageEnv::OpReplace);
  e.setAlphaArg(0, CStageEnv::SrcTexture, CStageEnv::ArgAlpha);
  return e;
}

void CDriverGL::applySpecialEnvIfChanged(uint32_t stage, TEnvSpecial special) {
  if (_StageEnvSpecial[stage] == static_cast<uint32_t>(special)) return;
  _StageEnvSpecial[stage] = special;
  const CSpecialEnv& e = specialEnv(special);
  _StateCache.texEnvi(stage, GL_TEXTURE_ENV_MODE, GL_COMBINE4_NV);
  if (e.CombineRgb) _StateCache.texEnvi(stage, GL_COMBINE_RGB_EXT, e.CombineRgb);
  if (e.CombineAlpha) _StateCache.texEnvi(stage, GL_COMBINE_ALPHA_EXT, e.CombineAlpha);
  for (uint32_t a = 0; a < e.RgbArgs; ++a) {
    _StateCache.texEnvi(stage, RgbSourceNames[a], e.Rgb[a][0]);
    _StateCache.texEnvi(stage, RgbOperandNames[a], e.Rgb[a][1]);
  }
  for (uint32_t a = 0; a < e.AlphaArgs; ++a) {
    _StateCache.texEnvi(stage, AlphaSourceNames[a], e.Alpha[a][0]);
    _StateCache.texEnvi(stage, AlphaOperandNames[a], e.Alpha[a][1]);
  }
}

// ---------------------------------------------------------------------------
// Dispatch

uint32_t CDriverGL::beginShaderPasses() {
  switch (_CurrentShaderKind) {
    case CMaterial::ShaderLightMap: return beginLightMapPasses();
    case CMaterial::ShaderSpecular: return beginSpecularPasses();
    default: return 1;
  }
}

void CDriverGL::prepareShaderPass(uint32_t pass) {
  switch (_CurrentShaderKind) {
    case CMaterial::ShaderLightMap: prepareLightMapPass(pass); break;
    case CMaterial::ShaderSpecular: prepareSpecularPass(pass); break;
    case CMaterial::ShaderPixelLightSpec: preparePixelLightSpecPass(pass); break;
    case CMaterial::ShaderPixelLightDiffuse: preparePixelLightDiffusePass(pass); break;
    default: break;
  }
}

void CDriverGL::endShaderPasses() {
  switch (_CurrentShaderKind) {
    case CMaterial::ShaderLightMap: endLightMapPasses(); break;
    case CMaterial::ShaderSpecular: endSpecularPasses(); break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Lightmaps

void CDriverGL::countActiveLightMaps(const CMaterial& mat) {
  qxAssert(mat._LightMaps.size()<=QX3D_DRV_MAX_LIGHTMAP);
  _NLightMaps = 0;
  for (uint32_t i = 0; i < mat._LightMaps.size() && _NLightMaps < MaxLightMaps; ++i) {
    const CColorRGBA& f = mat._LightMaps[i].Factor;
    if (f.R == 0 && f.G == 0 && f.B == 0) continue;
    _ActiveLightMapIndices[_NLightMaps++] = i;
  }
  _NLightMapPerPass = _Extensions.NVTextureEnvCombine4 ? inlGetNumTextStages() - 1 : 1;
  _NLightMapPass = (_NLightMaps + _NLightMapPerPass - 1) / _NLightMapPerPass;
}

uint32_t CDriverGL::beginLightMapPasses() {
  countActiveLightMaps(*_CurrentMaterial);
  _StateCache.enableLighting(false);
  // The lightmap colour is the current colour.
  if (_ActiveVertexSource.VertexFormat & (1u << CVertexBuffer::PrimaryColor)) _StateCache.enableColorArray(false);
  return _NLightMapPass > 1 ? _NLightMapPass : 1;
}

void CDriverGL::routeLightMapUV(uint32_t stage, uint8_t uv) {
  if (_LightMapUVSetup && _LightMapUVMap[stage] == uv) return;
  bindStageUVArray(stage, _ActiveVertexSource, uv);
  _LightMapUVMap[stage] = uv;
}

void CDriverGL::prepareLightMapPass(uint32_t pass) {
  const CMaterial& mat = *_CurrentMaterial;
  ITexture* diffuse = mat._StageTextures[0];
  const uint32_t numStages = inlGetNumTextStages();
  if (_NLightMaps == 0) {
    // Black where the texture is opaque.
    activateTexture(0, diffuse);
    applyStageEnvIfChanged(0, CStageEnv());
    _StateCache.color4ub(0, 0, 0, 255);
    _StateCache.enableTexGen(0, false);
    routeLightMapUV(0, 0);
    for (uint32_t s = 1; s < numStages; ++s) activateTexture(s, nullptr);
    blendLightMapPass(0);
    return;
  }
  qxAssert(pass<_NLightMapPass);
  const uint32_t first = pass * _NLightMapPerPass;
  const uint32_t k = first < _NLightMaps ? std::min(_NLightMapPerPass, _NLightMaps - first) : 0;
  for (uint32_t s = 0; s < numStages; ++s) {
    if (s < k) {
      const CLightMapSlot& lm = mat._LightMaps[_ActiveLightMapIndices[first + s]];
      const CColorRGBA c(lm.Factor.R, lm.Factor.G, lm.Factor.B, 255);
      activateTexture(s, lm.Texture);
      if (!lm.Texture) continue;  // the stage is off
      if (s == 0) {
        _StateCache.color4ub(c.R, c.G, c.B, 255);
        applyStageEnvIfChanged(0, CStageEnv());
        _StateCache.enableTexGen(0, false);
      } else {
        qxAssert(_Extensions.NVTextureEnvCombine4);
        if (!_Extensions.NVTextureEnvCombine4) continue;
        applyStageColorIfChanged(s, c);
        applySpecialEnvIfChanged(s, EnvSpecialLightMap);
      }
      routeLightMapUV(s, 1);
    } else if (s == k) {
      // The set-up of pass 0 is still in place when this stage held it.
      if (pass != 0 && s == _NLightMapPerPass) continue;
      activateTexture(s, diffuse);
      applyStageEnvIfChanged(s, _LightMapDiffuseEnv);
      _StateCache.enableTexGen(s, false);
      routeLightMapUV(s, 0);
    } else {
      activateTexture(s, nullptr);
    }
  }
  if (pass == 1 && _FogEnabled) {
    static const float black[4] = {0, 0, 0, 0};
    gl().glFogfv(GL_FOG_COLOR, black);
  }
  blendLightMapPass(pass);
}

void CDriverGL::blendLightMapPass(uint32_t pass) {
  const bool blended = (_CurrentMaterial->_MatFlags & IDRV_MATBIT_BLEND) != 0;
  if (pass == 0) {
    _StateCache.enableBlend(blended);
    if (blended) _StateCache.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else if (pass == 1) {
    _StateCache.enableBlend(true);
    _StateCache.blendFunc(blended ? GL_SRC_ALPHA : GL_ONE, GL_ONE);
  }
}

void CDriverGL::forgetLightMapUVRouting() {
  for (uint8_t& uv : _LightMapUVMap) uv = 255;
  _LightMapUVSetup = false;
}

void CDriverGL::endLightMapPasses() {
  _LightMapUVSetup = true;
  if (_NLightMapPass > 1 && _FogEnabled) gl().glFogfv(GL_FOG_COLOR, _CurrentFogColor);
}

// ---------------------------------------------------------------------------
// Specular

uint32_t CDriverGL::beginSpecularPasses() {
  _StateCache.activeTextureARB(1);
  gl().glMatrixMode(GL_TEXTURE);
  gl().glLoadMatrixf(_SpecularTexMtx.get());
  gl().glMatrixMode(GL_MODELVIEW);
  if (!_CurrentMaterial->_StageTextures[1] || !_Extensions.ARBTextureCubeMap) return 1;
  return _Extensions.NVTextureEnvCombine4 ? 1 : 2;
}

void CDriverGL::prepareSpecularPass(uint32_t pass) {
  const CMaterial& mat = *_CurrentMaterial;
  if (!mat._StageTextures[1]) {
    _StateCache.enableBlend(false);
    return;
  }
  const bool gloss = mat._StageTextures[0] != nullptr;
  if (_Extensions.NVTextureEnvCombine4) {
    _StateCache.enableBlend(false);
    applySpecialEnvIfChanged(0, EnvSpecialSpecular0);
    applySpecialEnvIfChanged(1, gloss ? EnvSpecialSpecular1 : EnvSpecialSpecular1NoTex);
  } else if (pass == 0) {
    // The diffuse pass, with the material's own stage 0 environment.
    _StateCache.enableBlend(false);
    _StateCache.setTextureMode(1, CGLStateCache::TextureDisabled);
    return;
  } else {
    _StateCache.enableBlend(true);
    _StateCache.blendFunc(GL_ONE, GL_ONE);
    CStageEnv alphaAsGrey;
    alphaAsGrey.setColorOp(CStageEnv::OpReplace);
    alphaAsGrey.setColorArg(0, CStageEnv::SrcTexture, CStageEnv::ArgAlpha);
    applyStageEnvIfChanged(0, alphaAsGrey);
    CStageEnv cube;
    if (gloss) {
      cube.setColorOp(CStageEnv::OpModulate);
      cube.setColorArg(0, CStageEnv::SrcTexture, CStageEnv::ArgColor);
      cube.setColorArg(1, CStageEnv::SrcPrevious, CStageEnv::ArgColor);
    } else {
      cube.setColorOp(CStageEnv::OpReplace);
      cube.setColorArg(0, CStageEnv::SrcTexture, CStageEnv::ArgColor);
    }
    applyStageEnvIfChanged(1, cube);
  }
  _StateCache.setTextureMode(1, CGLStateCache::TextureCubeMap);
  _StateCache.setTexGenMode(1, GL_REFLECTION_MAP_ARB);
  _StateCache.enableTexGen(1, true);
}

void CDriverGL::endSpecularPasses() {
  _StateCache.activeTextureARB(1);
  _StateCache.enableTexGen(1, false);
  gl().glMatrixMode(GL_TEXTURE);
  gl().glLoadIdentity();
  gl().glMatrixMode(GL_MODELVIEW);
}

// ---------------------------------------------------------------------------
// Per-pixel lighting

CTextureCube* CDriverGL::getExponentCubeMap(uint32_t exponent) {
  if (exponent == 0) exponent = 1;
  if (exponent > 511) exponent = 511;
  const uint32_t cubeMapIndex = exponentIndexTable()[exponent], numCubeMap = NumSpecularCubeMaps;
  qxAssert(cubeMapIndex < numCubeMap);
  if (cubeMapIndex >= numCubeMap) return nullptr;
  QXMISC::CStrongPtr<CTextureCube>& slot = _SpecularCubeMaps[cubeMapIndex];
  if (slot) return slot;
  const uint32_t e = CubeMapExponents[cubeMapIndex];
  CSpecCubeMapFunctor functor(static_cast<float>(e));
  char name[16];
  std::snprintf(name, sizeof(name), "#SM%d", static_cast<int>(cubeMapIndex));
  CTextureCube* tc = generateCubeMapTexture(e >= 128 ? 64 : 32, functor, false, name);
  slot = tc;
  if (tc && e != 1) {
    for (uint32_t k = 0; k < 6; ++k) {
      qxAssert(tc->getTexture(CubeFaceOfGlFace[k]));
      if (ITexture* face = tc->getTexture(CubeFaceOfGlFace[k])) face->setUploadFormat(ITexture::UploadRGB565);
    }
  }
  return tc;
}

// The exponent of a material's shininess: truncated, negative and NaN as 0.
static uint32_t shininessExponent(float power) {
  if (!(power > 0)) return 0;
  if (power >= 511) return 511;
  return static_cast<uint32_t>(power);
}

void CDriverGL::setupPixelLightStages(ITexture* diffuseCube, ITexture* tex, ITexture* specularCube) {
  // A texture that cannot be set up leaves the stage with what is bound.
  if (diffuseCube) setupTexture(*diffuseCube);
  if (specularCube) setupTexture(*specularCube);
  if (tex) setupTexture(*tex);
  activateTexture(0, diffuseCube);
  activateTexture(1, tex);
  uint32_t s = 2;
  if (specularCube) activateTexture(s++, specularCube);
  for (; s < inlGetNumTextStages(); ++s) activateTexture(s, nullptr);
  applySpecialEnvIfChanged(0, EnvSpecialPixelLight0);
  applyStageColorIfChanged(0, _PPLightDiffuseColor);
  applyStageEnvIfChanged(1, pixelLightStage1Env());
  if (!specularCube) return;
  applySpecialEnvIfChanged(2, EnvSpecialPixelLight2);
  applyStageColorIfChanged(2, _PPLightSpecularColor);
}

void CDriverGL::preparePixelLightSpecPass(uint32_t pass) {
  qxAssert(pass == 0);
  CTextureCube* d = getExponentCubeMap(1);
  CTextureCube* s = getExponentCubeMap(shininessExponent(_CurrentMaterial->_SpecularPower));
  setupPixelLightStages(d, _CurrentMaterial->_StageTextures[0], s);
}

void CDriverGL::preparePixelLightDiffusePass(uint32_t pass) {
  qxAssert(pass == 0);
  setupPixelLightStages(getExponentCubeMap(1), _CurrentMaterial->_StageTextures[0], nullptr);
}

}  // namespace QX3D
