// CGLStateCache: compare-then-call setters and the forced reset.
#include "3d/driver/opengl/driver_opengl_state.h"

#include "misc/debug.h"

namespace QX3D {

namespace {
// Keys pack red in the top byte and alpha in the lowest, so 0x000000FF is black with alpha 255.
const uint32_t kOpaqueBlackKey = 0x000000FF;
const uint32_t kOpaqueWhiteKey = 0xFFFFFFFF;

// The four floats of a packed colour key (exact for 0 and 255).
void keyToFloats(uint32_t key, float out[4]) {
  // The shift runs 24, 16, 8, 0, giving red first and alpha last: key 0x000000FF becomes 0, 0, 0,
  // 1.
  for (int i = 0; i < 4; ++i) out[i] = float((key >> (24 - 8 * i)) & 0xFF) / 255.0f;
}

// Touches no cached flag: forceDefaults() has already stored the values it passes here.
void sendCapValue(CGlEntryTable& g, GLenum cap, bool enable) {
  if (enable)
    g.glEnable(cap);
  else
    g.glDisable(cap);
}
}  // namespace

// Fills the members without calling OpenGL. Until forceDefaults() runs, the cache may disagree
// with the context (a fresh one blends with GL_ONE, GL_ZERO), and a setter would then wrongly skip
// its call.
CGLStateCache::CGLStateCache() {
  storeDefaults(MaxStages);
  initCache(false);
}

// Stages from numStages up keep their cached values, but both active units go back to 0 whatever
// the count. The recorded texture environments are left alone.
void CGLStateCache::storeDefaults(uint32_t numStages) {
  _BlendEnabled = false;
  _CullFaceEnabled = true;
  _AlphaTestEnabled = false;
  _LightingEnabled = false;
  _ZWriteEnabled = true;
  _BlendSrc = GL_SRC_ALPHA;
  _BlendDst = GL_ONE_MINUS_SRC_ALPHA;
  _DepthFunc = GL_LEQUAL;
  _AlphaThreshold = 0.5f;
  _EmissiveKey = kOpaqueBlackKey;
  _AmbientKey = kOpaqueWhiteKey;
  _DiffuseKey = kOpaqueWhiteKey;
  _SpecularKey = kOpaqueBlackKey;
  _Shininess = 1.0f;
  _VertexColorLighted = false;
  for (uint32_t stage = 0; stage < numStages; ++stage) {
    _TextureMode[stage] = TextureDisabled;
    _TexGenEnabled[stage] = false;
    _TexGenMode[stage] = GL_SPHERE_MAP;
  }
  _ActiveTexture = 0;
  _ActiveClientTexture = 0;
  _DepthRangeNear = 0.0f;
}

void CGLStateCache::initCache(bool textureCubeMapSupported) {
  _TextureCubeMapSupported = textureCubeMapSupported;
  _VertexArrayEnabled = false;
  _NormalArrayEnabled = false;
  _ColorArrayEnabled = false;
  _SecondaryColorArrayEnabled = false;
  _FogCoordArrayEnabled = false;
  // Forces the next color4ub() to send its colour even if the key matches the last one.
  _CurrentColorKnown = false;
  for (bool& a : _TexCoordArrayEnabled) a = false;
  for (bool& a : _VertexAttribArrayEnabled) a = false;
}

// `cached` refers to the member the inline setter has just compared, so storing here is what lets
// the next equal request be skipped.
void CGLStateCache::setCap(bool& cached, bool enable, GLenum cap) {
  cached = enable;
  if (enable)
    gl().glEnable(cap);
  else
    gl().glDisable(cap);
}

void CGLStateCache::sendClient(bool& cached, bool enable, GLenum array) {
  cached = enable;
  if (enable)
    gl().glEnableClientState(array);
  else
    gl().glDisableClientState(array);
}

// Nothing checks that `color` matches `key`. The caller must keep them in step, since a later
// request with the same key is dropped whatever its floats are.
void CGLStateCache::setColor(uint32_t& cached, uint32_t key, GLenum pname, const float color[4]) {
  cached = key;
  gl().glMaterialfv(GL_FRONT_AND_BACK, pname, color);
}

// The depth mask also governs glClear, so clearing the depth buffer needs writes enabled.
void CGLStateCache::sendZWrite(bool enable) {
  _ZWriteEnabled = enable;
  gl().glDepthMask(enable ? GLboolean(GL_TRUE) : GLboolean(GL_FALSE));
}

void CGLStateCache::sendBlendFunc(GLenum src, GLenum dst) {
  _BlendSrc = src;
  _BlendDst = dst;
  gl().glBlendFunc(src, dst);
}

void CGLStateCache::sendDepthFunc(GLenum func) {
  _DepthFunc = func;
  gl().glDepthFunc(func);
}

// The comparison is strict: with the default 0.5, an alpha byte of 127 (0.498) fails and 128
// (0.502) passes.
void CGLStateCache::sendAlphaFunc(float threshold) {
  _AlphaThreshold = threshold;
  gl().glAlphaFunc(GL_GREATER, threshold);
}

void CGLStateCache::sendShininess(float shininess) {
  _Shininess = shininess;
  gl().glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, shininess);
}

void CGLStateCache::sendVertexColorLighted(bool enable) {
  _VertexColorLighted = enable;
  if (enable) {
    gl().glEnable(GL_COLOR_MATERIAL);
    gl().glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
  } else {
    // Must come before the glMaterialfv below, because OpenGL ignores a diffuse material call
    // while colour material tracks that colour.
    gl().glDisable(GL_COLOR_MATERIAL);
    // Colour material overwrote the diffuse colour: send the cached one again.
    const float k = 1.0f / 255.0f;
    const float diffuse[4] = {float((_DiffuseKey >> 24) & 0xFF) * k, float((_DiffuseKey >> 16) & 0xFF) * k,
                              float((_DiffuseKey >> 8) & 0xFF) * k, float(_DiffuseKey & 0xFF) * k};
    gl().glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  }
}

// The range is shifted, not squeezed, before clamping: 0.1 gives 0.1 to 1, and -0.1 gives 0 to
// 0.9.
void CGLStateCache::sendDepthRange(float znear) {
  _DepthRangeNear = znear;
  gl().glDepthRange(znear, double(znear) + 1.0);
}

void CGLStateCache::sendTexGen(uint32_t stage, bool enable) {
  // The inline setter lets a bad stage through on purpose so that it is reported here; the return
  // keeps it away from the arrays.
  if (stage >= MaxStages) {
    qxAssert(stage < MaxStages);
    return;
  }
  _TexGenEnabled[stage] = enable;
  // Generation switches belong to the active unit, so it is selected first, and it stays selected
  // afterwards.
  activeTextureARB(stage);
  if (enable) {
    gl().glEnable(GL_TEXTURE_GEN_S);
    gl().glEnable(GL_TEXTURE_GEN_T);
    gl().glEnable(GL_TEXTURE_GEN_R);
  } else {
    gl().glDisable(GL_TEXTURE_GEN_S);
    gl().glDisable(GL_TEXTURE_GEN_T);
    gl().glDisable(GL_TEXTURE_GEN_R);
  }
}

void CGLStateCache::sendTexGenMode(uint32_t stage, GLenum mode) {
  if (stage >= MaxStages) {
    qxAssert(stage < MaxStages);
    return;
  }
  _TexGenMode[stage] = mode;
  activeTextureARB(stage);
  sendTexGenModes(gl(), mode);
}

void CGLStateCache::sendTexGenModes(CGlEntryTable& g, GLenum mode) {
  g.glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GLint(mode));
  g.glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GLint(mode));
  // OpenGL refuses GL_SPHERE_MAP for R (GL_INVALID_ENUM): R keeps its mode,
  // which a sphere-mapped 2D texture does not read.
  if (mode != GL_SPHERE_MAP) g.glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, GLint(mode));
}

void CGLStateCache::sendTextureMode(TTextureMode mode) {
  // A reference, so the assignment at the end updates the cache. The index is in range because
  // sendActiveTexture() refuses larger stages. The old target goes off first because an enabled
  // cube map takes precedence over a 2D texture on the same unit.
  TTextureMode& current = _TextureMode[_ActiveTexture];
  // Old target off.
  if (current == Texture2D)
    gl().glDisable(GL_TEXTURE_2D);
  else if (current == TextureCubeMap)
    gl().glDisable(_TextureCubeMapSupported ? GLenum(GL_TEXTURE_CUBE_MAP_ARB) : GLenum(GL_TEXTURE_2D));
  // New target on; without cube-map support the stage stays untextured.
  if (mode == Texture2D)
    gl().glEnable(GL_TEXTURE_2D);
  else if (mode == TextureCubeMap) {
    if (_TextureCubeMapSupported)
      gl().glEnable(GL_TEXTURE_CUBE_MAP_ARB);
    else
      gl().glDisable(GL_TEXTURE_2D);
  }
  // TextureCubeMap is recorded even without cube-map support, so repeating the request sends
  // nothing more.
  current = mode;
}

void CGLStateCache::reportBadStage(uint32_t stage) { qxAssert(stage < MaxStages); }

void CGLStateCache::sendVertexAttribArray(uint32_t index, bool enable) {
  if (index >= MaxVertexAttribs) {
    qxAssert(index < MaxVertexAttribs);
    return;
  }
  // Both paths share the same flags. Changing the path while an array is on would send its later
  // disable through the other call.
  if (!_ArbVertexAttribArrays) {
    sendClient(_VertexAttribArrayEnabled[index], enable, GL_VERTEX_ATTRIB_ARRAY0_NV + index);
    return;
  }
  _VertexAttribArrayEnabled[index] = enable;
  if (enable)
    gl().glEnableVertexAttribArrayARB(index);
  else
    gl().glDisableVertexAttribArrayARB(index);
}

void CGLStateCache::sendTexEnvParam(uint32_t stage, uint32_t index, GLenum pname, GLenum value) {
  if (stage >= MaxStages || index >= TexEnvParamCount) {
    qxAssert(stage < MaxStages && index < TexEnvParamCount);
    return;
  }
  // One bit per parameter: index 3 sets 0x8. The 19 parameters fit in the 32-bit mask.
  _TexEnvKnown[stage] |= 1u << index;
  _TexEnv[stage][index] = value;
  activeTextureARB(stage);
  gl().glTexEnvi(GL_TEXTURE_ENV, pname, static_cast<GLint>(value));
}

void CGLStateCache::texEnvi(uint32_t stage, GLenum pname, GLenum value) {
  // The position in this table is the parameter's index, so the order must match TTexEnvParam:
  // GL_OPERAND0_RGB_EXT is entry 5, as is EnvOpRgb0.
  static const GLenum Recorded[TexEnvParamCount] = {
      GL_TEXTURE_ENV_MODE,   GL_COMBINE_RGB_EXT,    GL_SOURCE0_RGB_EXT,    GL_SOURCE1_RGB_EXT,
      GL_SOURCE2_RGB_EXT,    GL_OPERAND0_RGB_EXT,   GL_OPERAND1_RGB_EXT,   GL_OPERAND2_RGB_EXT,
      GL_COMBINE_ALPHA_EXT,  GL_SOURCE0_ALPHA_EXT,  GL_SOURCE1_ALPHA_EXT,  GL_SOURCE2_ALPHA_EXT,
      GL_OPERAND0_ALPHA_EXT, GL_OPERAND1_ALPHA_EXT, GL_OPERAND2_ALPHA_EXT,
      GL_SOURCE3_RGB_NV,     GL_OPERAND3_RGB_NV,    GL_SOURCE3_ALPHA_NV,   GL_OPERAND3_ALPHA_NV};
  for (uint32_t i = 0; i < TexEnvParamCount; ++i)
    if (Recorded[i] == pname) return texEnvParam(stage, i, pname, value);
  // Checked before selecting the unit: activeTextureARB() would refuse the stage but leave the
  // previous unit active, and glTexEnvi would then change that one.
  if (stage >= MaxStages) return reportBadStage(stage);
  activeTextureARB(stage);
  gl().glTexEnvi(GL_TEXTURE_ENV, pname, static_cast<GLint>(value));
}

void CGLStateCache::texEnvColor(uint32_t stage, const float color[4]) {
  if (stage >= MaxStages) return reportBadStage(stage);
  activeTextureARB(stage);
  gl().glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
}

void CGLStateCache::forceDefaults(uint32_t numStages) {
  if (numStages > MaxStages) numStages = MaxStages;
  // Stored first because the calls below read their values from the members. They go out without
  // comparing, since the cached values can't be relied on at this point.
  storeDefaults(numStages);
  CGlEntryTable& g = gl();

  // Switches.
  sendCapValue(g, GL_BLEND, _BlendEnabled);
  sendCapValue(g, GL_CULL_FACE, _CullFaceEnabled);
  sendCapValue(g, GL_ALPHA_TEST, _AlphaTestEnabled);
  sendCapValue(g, GL_LIGHTING, _LightingEnabled);
  g.glDepthMask(_ZWriteEnabled ? GLboolean(GL_TRUE) : GLboolean(GL_FALSE));

  // Functions.
  g.glBlendFunc(_BlendSrc, _BlendDst);
  g.glDepthFunc(_DepthFunc);
  g.glAlphaFunc(GL_GREATER, _AlphaThreshold);

  // Material.
  sendCapValue(g, GL_COLOR_MATERIAL, _VertexColorLighted);
  const struct {
    GLenum Name;
    uint32_t Key;
  } colors[] = {{GL_EMISSION, _EmissiveKey}, {GL_AMBIENT, _AmbientKey}, {GL_DIFFUSE, _DiffuseKey},
                {GL_SPECULAR, _SpecularKey}};
  // Colour material was switched off just above, so the diffuse colour sent here takes effect.
  for (const auto& c : colors) {
    float f[4];
    keyToFloats(c.Key, f);
    g.glMaterialfv(GL_FRONT_AND_BACK, c.Name, f);
  }
  g.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, _Shininess);

  // Texture stages: no target, generation off in the default mode.
  for (uint32_t stage = 0; stage < numStages; ++stage) {
    // Calls the table directly: _ActiveTexture is already 0 and must stay so while the loop walks
    // the units. The entry may be null, hence the test.
    if (g.glActiveTextureARB) g.glActiveTextureARB(GL_TEXTURE0_ARB + stage);
    g.glDisable(GL_TEXTURE_2D);
    // Without cube-map support OpenGL would reject this target with GL_INVALID_ENUM.
    if (_TextureCubeMapSupported) g.glDisable(GL_TEXTURE_CUBE_MAP_ARB);
    sendTexGenModes(g, _TexGenMode[stage]);
    for (GLenum cap : {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R}) sendCapValue(g, cap, _TexGenEnabled[stage]);
  }
  // The loop left the last stage's unit selected; this brings OpenGL back to the cached unit 0.
  if (g.glActiveTextureARB) g.glActiveTextureARB(GL_TEXTURE0_ARB + _ActiveTexture);
  if (g.glClientActiveTextureARB) g.glClientActiveTextureARB(GL_TEXTURE0_ARB + _ActiveClientTexture);
  g.glDepthRange(_DepthRangeNear, double(_DepthRangeNear) + 1.0);
}

}  // namespace QX3D
