// Material set-up: the per-material record recomputed by change bits, the
// shared blending, depth, alpha-test and colour state sent through the state
// cache when the material changes, the texture environments of each stage
// (EXT_texture_env_combine), texture-coordinate generation, user texture
// matrices and NV texture-shader addressing modes.  The passes of the
// multi-pass kinds are in driver_opengl_shader.cpp.
#include "3d/driver/opengl/driver_opengl_material.h"

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/texture.h"
#include "misc/debug.h"

namespace QX3D {

// Turns a CMaterial into OpenGL state, sending as little as it can. setupMaterial drives the work:
// it refreshes the CShaderGL record from the material's change bits, takes the shader kind from
// it, uploads and binds the stage textures, sends the fixed state and addressing modes if the
// material is not the current one, and ends with the texture matrices. The kind must be stored
// before the later steps, because they branch on it. What OpenGL already holds is remembered in
// _StateCache, _StageTexEnv, _StageAddrMode and _UserTexMatMask, so a change made without updating
// them would leave later materials with wrong state.
CShaderGL::CShaderGL(IDriver* driver)
    : IShader(driver), GlSrcBlend(GL_ONE), GlDstBlend(GL_ZERO), GlDepthFunc(GL_LEQUAL), EmissiveKey(0),
      AmbientKey(0), DiffuseKey(0), SpecularKey(0), SupportedShader(CMaterial::ShaderNormal) {
  // The zero floats agree with the zero keys above: colorKey gives 0 for a colour of four zero
  // bytes, so key and value describe the same colour even before the first refresh.
  for (int i = 0; i < 4; ++i) EmissiveF[i] = AmbientF[i] = DiffuseF[i] = SpecularF[i] = 0;
}

CShaderGL::~CShaderGL() {}

uint32_t translateBlendFactorToGl(uint32_t factor) {
  // Indexed directly by the CMaterial blend value, so the entries must keep the order of that
  // enumeration. A value past the end, such as 10, is reported and becomes GL_ONE, which keeps the
  // read inside the table.
  static const uint32_t Table[CMaterial::BlendCount] = {
      GL_ONE,           GL_ZERO,           GL_SRC_ALPHA,          GL_ONE_MINUS_SRC_ALPHA,        GL_SRC_COLOR,
      GL_ONE_MINUS_SRC_COLOR, GL_CONSTANT_COLOR_EXT, GL_ONE_MINUS_CONSTANT_COLOR_EXT, GL_CONSTANT_ALPHA_EXT,
      GL_ONE_MINUS_CONSTANT_ALPHA_EXT};
  if (factor < CMaterial::BlendCount) return Table[factor];
  qxStop();
  return GL_ONE;
}

uint32_t translateZFuncToGl(uint32_t func) {
  // Same rule as the blend table: the position is the CMaterial value. The last entry, index 7, is
  // GL_GEQUAL, and 8 already takes the fallback GL_LEQUAL.
  static const uint32_t Table[CMaterial::ZFuncCount] = {GL_ALWAYS, GL_NEVER,   GL_EQUAL,   GL_NOTEQUAL,
                                                        GL_LESS,   GL_LEQUAL, GL_GREATER, GL_GEQUAL};
  if (func < CMaterial::ZFuncCount) return Table[func];
  qxStop();
  return GL_LEQUAL;
}

uint32_t translateEnvOperatorToGl(uint32_t op) {
  // Operators 4 to 7 share one OpenGL function. What tells them apart is the third argument, which
  // lerpSourceToGl supplies, so the two functions have to be changed together.
  static const uint32_t Table[8] = {GL_REPLACE,        GL_MODULATE,       GL_ADD,            GL_ADD_SIGNED_EXT,
                                    GL_INTERPOLATE_EXT, GL_INTERPOLATE_EXT, GL_INTERPOLATE_EXT, GL_INTERPOLATE_EXT};
  return Table[op & 7];
}

uint32_t translateEnvSourceToGl(uint32_t src) {
  static const uint32_t Table[4] = {GL_TEXTURE, GL_PREVIOUS_EXT, GL_PRIMARY_COLOR_EXT, GL_CONSTANT_EXT};
  return Table[src & 3];
}

uint32_t translateEnvOperandToGl(uint32_t operand) {
  static const uint32_t Table[4] = {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
  return Table[operand & 3];
}

uint32_t lerpSourceToGl(uint32_t op) {
  static const uint32_t Table[4] = {GL_TEXTURE, GL_PREVIOUS_EXT, GL_PRIMARY_COLOR_EXT, GL_CONSTANT_EXT};
  // Subtracting the first lerp operator turns the operator into a source index. OpLerpDiffuse is
  // 6, so 6 - 4 = 2 selects GL_PRIMARY_COLOR_EXT. The order matches the table of
  // translateEnvSourceToGl.
  return Table[(op - CStageEnv::OpLerpTexture) & 3];
}

uint32_t translateAddrModeToGl(uint32_t mode, bool cube) {
  static const uint32_t Table[CMaterial::TexAddrCount] = {
      GL_NONE,
      GL_TEXTURE_2D,
      GL_PASS_THROUGH_NV,
      GL_CULL_FRAGMENT_NV,
      GL_OFFSET_TEXTURE_2D_NV,
      GL_OFFSET_TEXTURE_2D_SCALE_NV,
      GL_DEPENDENT_AR_TEXTURE_2D_NV,
      GL_DEPENDENT_GB_TEXTURE_2D_NV,
      GL_DOT_PRODUCT_NV,
      GL_DOT_PRODUCT_TEXTURE_2D_NV,
      GL_DOT_PRODUCT_TEXTURE_CUBE_MAP_NV,
      GL_DOT_PRODUCT_REFLECT_CUBE_MAP_NV,
      GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV,
      GL_DOT_PRODUCT_DIFFUSE_CUBE_MAP_NV,
      GL_DOT_PRODUCT_DEPTH_REPLACE_NV};
  qxAssert(mode < CMaterial::TexAddrCount);
  // Repeats the asserted condition so that execution continuing past the assertion yields GL_NONE
  // instead of reading beyond the table.
  if (mode >= CMaterial::TexAddrCount) return GL_NONE;
  // A plain fetch is the one mode whose operation depends on the texture type; the other modes
  // give the same result for cube and 2D textures.
  if (mode == CMaterial::AddrFetch && cube) return GL_TEXTURE_CUBE_MAP_ARB;
  return Table[mode];
}

static void colorToFloats(CColorRGBA c, float out[4]) {
  // Maps a byte to the 0 to 1 range: 255 gives 1 and 51 gives about 0.2.
  const float k = 1.f / 255.f;
  out[0] = c.R * k;
  out[1] = c.G * k;
  out[2] = c.B * k;
  out[3] = c.A * k;
}

// Picks the kind the driver will really run. A kind that needs more texture stages or per-pixel
// lighting than the driver has falls back to ShaderNormal, so a lightmap material on one stage is
// drawn as a normal one. Kinds not listed here pass through unchanged.
uint32_t CDriverGL::computeSupportedShader(uint32_t kind) {
  switch (kind) {
    case CMaterial::ShaderLightMap:
    case CMaterial::ShaderSpecular:
      return inlGetNumTextStages() >= 2 ? kind : static_cast<uint32_t>(CMaterial::ShaderNormal);
    case CMaterial::ShaderPixelLightSpec:
      return supportsPerPixelLighting(true) ? kind : static_cast<uint32_t>(CMaterial::ShaderNormal);
    case CMaterial::ShaderPixelLightDiffuse:
      return supportsPerPixelLighting(false) ? kind : static_cast<uint32_t>(CMaterial::ShaderNormal);
    default: return kind;
  }
}

// ---------------------------------------------------------------------------
// Stage environments

// The recorded combine parameters of the state cache.
enum { EnvMode = CGLStateCache::EnvMode, EnvCombineRgb = CGLStateCache::EnvCombineRgb,
       EnvCombineAlpha = CGLStateCache::EnvCombineAlpha };

void CDriverGL::applyStageEnv(uint32_t stage, const CStageEnv& env) {
  // Recorded before the extension test, so that even a driver limited to GL_MODULATE sees the
  // environment as applied and does not come back here for the same Packed value. Clearing the
  // special mark says the stage now holds an ordinary environment.
  _StageTexEnv[stage].Packed = env.Packed;
  _StageEnvSpecial[stage] = 0;
  if (!_Extensions.EXTTextureEnvCombine) {
    _StateCache.texEnvParam(stage, EnvMode, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    return;
  }
  // The combine functions, sources and operands below have an effect only while the stage is in
  // combine mode.
  _StateCache.texEnvParam(stage, EnvMode, GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
  static const GLenum RgbSources[3] = {GL_SOURCE0_RGB_EXT, GL_SOURCE1_RGB_EXT, GL_SOURCE2_RGB_EXT};
  static const GLenum RgbOperands[3] = {GL_OPERAND0_RGB_EXT, GL_OPERAND1_RGB_EXT, GL_OPERAND2_RGB_EXT};
  static const GLenum AlphaSources[3] = {GL_SOURCE0_ALPHA_EXT, GL_SOURCE1_ALPHA_EXT, GL_SOURCE2_ALPHA_EXT};
  static const GLenum AlphaOperands[3] = {GL_OPERAND0_ALPHA_EXT, GL_OPERAND1_ALPHA_EXT, GL_OPERAND2_ALPHA_EXT};
  // RGB, then alpha: the function, argument 0, argument 1 unless the operator
  // is a replace, and the interpolation factor of the lerp operators.
  for (int alpha = 0; alpha < 2; ++alpha) {
    const uint32_t op = alpha ? env.alphaOp() : env.rgbOp();
    // First of seven consecutive cache slots: the function at base, sources at base + 1 to base +
    // 3, operands at base + 4 to base + 6. For an RGB add, the loop below fills base + 1, base +
    // 4, base + 2 and base + 5. The slot must match the parameter name passed with it, or the
    // cache would compare unrelated values.
    const uint32_t base = alpha ? EnvCombineAlpha : EnvCombineRgb;
    const GLenum* sources = alpha ? AlphaSources : RgbSources;
    const GLenum* operands = alpha ? AlphaOperands : RgbOperands;
    _StateCache.texEnvParam(stage, base, alpha ? GL_COMBINE_ALPHA_EXT : GL_COMBINE_RGB_EXT, translateEnvOperatorToGl(op));
    // A replace reads argument 0 alone, so whatever an earlier environment left in argument 1 can
    // stay there unsent.
    const uint32_t args = op == CStageEnv::OpReplace ? 1 : 2;
    for (uint32_t a = 0; a < args; ++a) {
      uint32_t src = alpha ? env.alphaSrc(a) : env.rgbSrc(a);
      uint32_t operand = alpha ? env.alphaArg(a) : env.rgbArg(a);
      _StateCache.texEnvParam(stage, base + 1 + a, sources[a], translateEnvSourceToGl(src));
      _StateCache.texEnvParam(stage, base + 4 + a, operands[a], translateEnvOperandToGl(operand));
    }
    // Interpolation computes arg0 * arg2 + arg1 * (1 - arg2). The factor is the alpha of the
    // source chosen by the operator, for the RGB half as well, since EXT_texture_env_combine
    // accepts only GL_SRC_ALPHA as operand 2.
    if (op >= CStageEnv::OpLerpTexture) {
      _StateCache.texEnvParam(stage, base + 3, sources[2], lerpSourceToGl(op));
      _StateCache.texEnvParam(stage, base + 6, operands[2], GL_SRC_ALPHA);
    }
  }
}

void CDriverGL::applyStageEnvIfChanged(uint32_t stage, const CStageEnv& env) {
  // A nonzero special mark forces a resend even if Packed matches, because the recorded value then
  // cannot be relied on to describe the stage. The constant colour is not compared here; it has
  // its own path through applyStageColor.
  if (_StageEnvSpecial[stage] != 0 || _StageTexEnv[stage].Packed != env.Packed) applyStageEnv(stage, env);
}

void CDriverGL::applyStageColor(uint32_t stage, CColorRGBA color) {
  _StageTexEnv[stage].Constant = color;
  float f[4];
  colorToFloats(color, f);
  _StateCache.texEnvColor(stage, f);
}

inline void CDriverGL::setupTextureStage(uint32_t stage, CMaterial& mat) {
  // stage < inlGetNumTextStages() <= IDRV_MAT_MAXTEXTURES: the fields are read directly.
  ITexture* tex = mat._StageTextures[stage];
  // An empty stage keeps its last environment and coordinate generation. They are brought up to
  // date when a material with a texture on this stage arrives.
  if (!tex) return;
  const CStageEnv& env = mat._StageEnvs[stage];
  applyStageEnvIfChanged(stage, env);
  applyStageColorIfChanged(stage, env.Constant);
  if (mat._MatFlags & (IDRV_MATBIT_TEXGEN_0 << stage)) {
    _StateCache.enableTexGen(stage, true);
    _StateCache.setTexGenMode(stage, tex->isTextureCube() ? static_cast<GLenum>(GL_REFLECTION_MAP_ARB) : static_cast<GLenum>(GL_SPHERE_MAP));
  } else {
    // Switching generation off explicitly matters: otherwise the stage would go on generating
    // coordinates for the next material, which expects its own UVs.
    _StateCache.enableTexGen(stage, false);
  }
}

// ---------------------------------------------------------------------------
// User texture matrices

void CDriverGL::setupUserTextureMatrix(uint32_t numStages, CMaterial& mat) {
  // With no matrix left over and none requested there is nothing to load or reset, so even the
  // matrix mode changes are saved.
  if (_UserTexMatMask == 0 && (mat._MatFlags & IDRV_MATBIT_USER_TEXMAT_ALL) == 0) return;
  gl().glMatrixMode(GL_TEXTURE);
  for (uint32_t s = 0; s < numStages && s < IDRV_MAT_MAXTEXTURES; ++s) {
    if (mat._MatFlags & (IDRV_MATBIT_USER_TEXMAT_0 << s)) {
      _StateCache.activeTextureARB(s);
      gl().glLoadMatrixf(mat.getUserTexMat(s).get());
      // The mask remembers which stages hold something other than identity. Matrices on stages 0
      // and 2 give 0x5; a following material without matrices then resets just those two in the
      // branch below and brings the mask back to 0.
      _UserTexMatMask |= 1u << s;
    } else if (_UserTexMatMask & (1u << s)) {
      _StateCache.activeTextureARB(s);
      gl().glLoadIdentity();
      _UserTexMatMask &= ~(1u << s);
    }
  }
  // Later matrix loads expect the modelview stack; left in texture mode, they would overwrite a
  // texture matrix.
  gl().glMatrixMode(GL_MODELVIEW);
}

void CDriverGL::disableUserTextureMatrix() {
  if (_UserTexMatMask == 0) return;
  gl().glMatrixMode(GL_TEXTURE);
  // The mask itself ends the loop, so no stage count is needed. With 0x5, stage 0 is reset, stage
  // 1 skipped, stage 2 reset, and the loop stops.
  for (uint32_t s = 0; _UserTexMatMask != 0; ++s) {
    if (!(_UserTexMatMask & (1u << s))) continue;
    _StateCache.activeTextureARB(s);
    gl().glLoadIdentity();
    _UserTexMatMask &= ~(1u << s);
  }
  gl().glMatrixMode(GL_MODELVIEW);
}

// ---------------------------------------------------------------------------
// setupMaterial: named steps, in the order OpenGL receives them

// Sends nothing: the driver record, created on first use, recomputed from the
// change bits the driver does not ignore.
CShaderGL* CDriverGL::rebuildMaterialRecord(CMaterial& mat) {
  CShaderGL* rec = static_cast<CShaderGL*>(mat._DrvRecord.get());
  if (!rec || rec->_Driver != this) {  // none yet, or detached by a release
    rec = new CShaderGL(this);
    mat._DrvRecord = rec;
    // A new record holds just constructor defaults, so each group of fields has to be counted as
    // changed, whatever bits the material had.
    mat._Changed = IDRV_TOUCHED_ALL;
  }
  if (mat._Changed == 0) return rec;
  // When all the changes are of ignored kinds, such as a swapped texture, the record and
  // _CurrentMaterial are kept and the shared state is not resent. The bits are still cleared
  // below, so they do not pile up.
  if (mat._Changed & ~_IgnoredChangeMask) {
    if (mat._Changed & IDRV_TOUCHED_BLENDFUNC) {
      rec->GlSrcBlend = translateBlendFactorToGl(mat._BlendSrc);
      rec->GlDstBlend = translateBlendFactorToGl(mat._BlendDst);
    }
    if (mat._Changed & IDRV_TOUCHED_ZFUNC) rec->GlDepthFunc = translateZFuncToGl(mat._DepthFunc);
    if (mat._Changed & IDRV_TOUCHED_LIGHTING_COLORS) refreshLightingColors(mat, *rec);
    if (mat._Changed & IDRV_TOUCHED_SHADER) rec->SupportedShader = computeSupportedShader(mat._ShaderKind);
    // The material may be the current one with new contents. Forgetting it makes the pointer
    // comparison in setupMaterial fail, so the changed state is really sent.
    _CurrentMaterial = nullptr;
  }
  mat._Changed = 0;
  return rec;
}

void CDriverGL::refreshLightingColors(const CMaterial& mat, CShaderGL& rec) {
  // The floats are what OpenGL receives and the keys are what the cache is given to identify them.
  // Both must be refreshed together, or a new colour could be taken for the old one.
  colorToFloats(mat._EmissiveColor, rec.EmissiveF);
  colorToFloats(mat._AmbientColor, rec.AmbientF);
  colorToFloats(mat._DiffuseColor, rec.DiffuseF);
  colorToFloats(mat._SpecularColor, rec.SpecularF);
  rec.EmissiveKey = colorKey(mat._EmissiveColor);
  rec.AmbientKey = colorKey(mat._AmbientColor);
  rec.DiffuseKey = colorKey(mat._DiffuseColor);
  rec.SpecularKey = colorKey(mat._SpecularColor);
}

// Sends the uploads of the stage (or lightmap) textures not yet set up, then,
// for the kinds whose passes do not set the stages themselves, each stage's
// binding, environment, constant colour and coordinate generation.
bool CDriverGL::setupStageTextures(CMaterial& mat, uint32_t numStages) {
  // A texture already set up and unchanged needs nothing unless the frame
  // counts the textures it uses.
  const bool countUse = _SumTextureMemoryUsed;
  for (uint32_t stage = 0; stage < numStages; ++stage) {
    ITexture* tex = mat._StageTextures[stage];
    if (!tex || (!countUse && tex->_DrvShare && tex->_DrvShare->_Driver == this && !tex->_Modified)) continue;
    // A failure ends setupMaterial before the fixed state is sent and before the material becomes
    // current.
    if (!setupTexture(*tex)) return false;
  }
  if (_CurrentShaderKind == CMaterial::ShaderLightMap) {
    for (CLightMapSlot& lm : mat._LightMaps)
      if (lm.Texture && !setupTexture(*lm.Texture)) return false;
  } else if (_CurrentShaderKind != CMaterial::ShaderPixelLightSpec) {
    for (uint32_t stage = 0; stage < numStages; ++stage) {
      activateTexture(stage, mat._StageTextures[stage]);
      setupTextureStage(stage, mat);
    }
  }
  return true;
}

// Sends, through the state cache, blending, culling, alpha test, depth write,
// function and range, and lighting with the material colours (or the unlit
// colour).
void CDriverGL::setupFixedState(const CMaterial& mat, const CShaderGL& rec) {
  const uint32_t flags = mat._MatFlags;
  bool blend = (flags & IDRV_MATBIT_BLEND) != 0;
  _StateCache.enableBlend(blend);
  // The factors are sent only while blending is on, since OpenGL ignores them otherwise.
  if (blend) _StateCache.blendFunc(rec.GlSrcBlend, rec.GlDstBlend);
  _StateCache.enableCullFace((flags & IDRV_MATBIT_DOUBLE_SIDED) == 0);
  bool alphaTest = (flags & IDRV_MATBIT_ALPHA_TEST) != 0;
  _StateCache.enableAlphaTest(alphaTest);
  if (alphaTest) _StateCache.alphaFunc(mat._AlphaRef);
  _StateCache.enableZWrite((flags & IDRV_MATBIT_ZWRITE) != 0);
  _StateCache.depthFunc(rec.GlDepthFunc);
  _StateCache.setDepthRange(mat._DepthBias * _DepthRangeScale);
  bool lighting = (flags & IDRV_MATBIT_LIGHTING) != 0;
  _StateCache.enableLighting(lighting);
  if (lighting) {
    _StateCache.setEmissive(rec.EmissiveKey, rec.EmissiveF);
    _StateCache.setAmbient(rec.AmbientKey, rec.AmbientF);
    _StateCache.setDiffuse(rec.DiffuseKey, rec.DiffuseF);
    _StateCache.setSpecular(rec.SpecularKey, rec.SpecularF);
    _StateCache.setShininess(mat._SpecularPower);
    _StateCache.enableVertexColorLighted((flags & IDRV_MATBIT_COLOR_MATERIAL) != 0);
  } else {
    // Without lighting the vertex colour comes from glColor, so the unlit colour takes the place
    // of the four material colours.
    _StateCache.color4ub(mat._UnlitColor.R, mat._UnlitColor.G, mat._UnlitColor.B, mat._UnlitColor.A);
    _StateCache.enableVertexColorLighted(false);
  }
}

// Sends the NV texture-shader switch and each stage's shader operation that
// differs from the one OpenGL holds (only where NV_texture_shader exists).
void CDriverGL::setupAddressingModes(CMaterial& mat, uint32_t numStages) {
  if (!_Extensions.NVTextureShader) return;
  if (_CurrentShaderKind != CMaterial::ShaderNormal || !(mat._MatFlags & IDRV_MATBIT_TEX_ADDR)) {
    enableNVTextureShader(false);
    return;
  }
  enableNVTextureShader(true);
  for (uint32_t stage = 0; stage < numStages; ++stage) {
    ITexture* tex = mat.getTexture(stage);
    uint32_t operation = translateAddrModeToGl(mat._StageAddrModes[stage], tex && tex->isTextureCube());
    // _StageAddrMode keeps its values while the texture shader is switched off, so a material that
    // returns with the same modes costs one enable and no operations.
    if (operation == _StageAddrMode[stage]) continue;
    _StateCache.activeTextureARB(stage);
    gl().glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, static_cast<GLint>(operation));
    _StageAddrMode[stage] = operation;
  }
}

// Sends the normal UV routing back after a lightmap material, then the user
// texture matrices of a normal material (identity where they were dropped).
void CDriverGL::sendTextureMatrices(CMaterial& mat, uint32_t numStages) {
  if (_CurrentShaderKind != CMaterial::ShaderLightMap && _LightMapUVSetup) restoreLightMapUVRouting();
  if (_CurrentShaderKind == CMaterial::ShaderNormal) {
    if (_UserTexMatMask != 0 || (mat._MatFlags & IDRV_MATBIT_USER_TEXMAT_ALL) != 0) setupUserTextureMatrix(numStages, mat);
  } else
    disableUserTextureMatrix();
}

bool CDriverGL::setupMaterial(CMaterial& mat) {
  ++_SetupMaterialCount;
  CShaderGL* rec = refreshMaterialRecord(mat);
  // The later steps test this supported kind, not the one the material asked for, so a fallback to
  // ShaderNormal also gets the normal stage set-up and user matrices.
  _CurrentShaderKind = rec->SupportedShader;
  const uint32_t numStages = inlGetNumTextStages();
  // Runs even for the current material, because a texture can be modified or replaced without
  // making the fixed state stale.
  if (!setupStageTextures(mat, numStages)) return false;
  if (&mat != _CurrentMaterial) {  // the state below depends on the material alone
    setupFixedState(mat, *rec);
    setupAddressingModes(mat, numStages);
    _CurrentMaterial = &mat;
  }
  setupTextureMatrices(mat, numStages);
  return true;
}

// ---------------------------------------------------------------------------
// The normal UV routing after the lightmap passes

void CDriverGL::restoreLightMapUVRouting() {
  for (uint32_t s = 0; s < inlGetNumTextStages(); ++s) {
    // Stage s reads UV set s again, the plain one-to-one routing.
    bindStageUVArray(s, _ActiveVertexSource, s);
  }
  // Colours are read from the array again only if the active vertex format has them; enabling it
  // otherwise would make OpenGL read an array that is not there.
  if (_ActiveVertexSource.VertexFormat & (1u << CVertexBuffer::PrimaryColor)) _StateCache.enableColorArray(true);
  forgetLightMapUVRouting();
}

}  // namespace QX3D
