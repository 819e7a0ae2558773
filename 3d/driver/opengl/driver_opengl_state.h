// CGLStateCache: the shadow of the fixed-function OpenGL states the driver
// changes many times a frame.
//
// Every setter compares the request with the cached value and calls OpenGL
// only when they differ.  The cache never reads state back: it is valid
// because forceDefaults() puts both itself and OpenGL into a known state right
// after the context is created and after every buffer swap.
//
// The cache owns these OpenGL calls; no other driver code makes them:
//   glEnable/glDisable of GL_BLEND, GL_CULL_FACE, GL_ALPHA_TEST, GL_LIGHTING,
//   GL_COLOR_MATERIAL, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP_ARB and
//   GL_TEXTURE_GEN_S/T/R; glBlendFunc, glDepthFunc, glAlphaFunc, glDepthMask,
//   glDepthRange, glMaterialfv, glMaterialf, glColorMaterial, glTexGeni,
//   glActiveTextureARB, glClientActiveTextureARB, and glEnableClientState /
//   glDisableClientState of the vertex, normal, colour, secondary colour, fog
//   coordinate, texture coordinate and NV vertex attribute arrays, and
//   glEnableVertexAttribArrayARB / glDisableVertexAttribArrayARB.
// (driver_opengl_state_test.cpp checks the driver sources for this.)
//
// Material colours are compared by a packed key (R << 24 | G << 16 | B << 8 |
// A); the floats given beside it are only sent, never compared.
//
// Texture environments: the combine parameters OpenGL holds per stage (mode,
// RGB and alpha functions, three sources and operands each, and the fourth
// arguments of NV_texture_env_combine4) are recorded as they are sent; until
// a parameter is sent (after forgetTexEnv) its value is unknown and the next
// one always goes out.  Other parameters and the constant colour are sent
// every time.
//
// The active unit: the setters that take a stage (texture generation,
// environments, the constant colour, the texture target given a stage)
// select that stage's unit themselves just before a call goes out, so a stage
// already as asked costs no unit switch; setTextureMode(mode) and the calls
// outside the cache act on the unit selected last.
//
// Stage indices are below 4 and attribute indices below 16; larger ones are
// refused with an assertion.
//
// Lacks: stencil, polygon offset, fog and GL_NORMALIZE (switched by their own
// code), and any read-back of OpenGL state.
#pragma once
#include <cstdint>

#include "3d/driver/opengl/gl_entry_table.h"

namespace QX3D {

class CGLStateCache {
 public:
  enum TTextureMode { TextureDisabled = 0, Texture2D = 1, TextureCubeMap = 2 };
  enum { MaxStages = 4, MaxVertexAttribs = 16 };

  CGLStateCache();

  // Stores the cube-map support flag and clears every client-array flag, as
  // they are in a fresh context.  No OpenGL call.
  void initCache(bool textureCubeMapSupported);
  // Puts the cache and OpenGL into the default state (stages 0 to numStages - 1;
  // the client-array flags are left alone).
  void forceDefaults(uint32_t numStages);

  void enableBlend(bool enable) {
    if (_BlendEnabled != enable) setCap(_BlendEnabled, enable, GL_BLEND);
  }
  void enableCullFace(bool enable) {
    if (_CullFaceEnabled != enable) setCap(_CullFaceEnabled, enable, GL_CULL_FACE);
  }
  void enableAlphaTest(bool enable) {
    if (_AlphaTestEnabled != enable) setCap(_AlphaTestEnabled, enable, GL_ALPHA_TEST);
  }
  void enableLighting(bool enable) {
    if (_LightingEnabled != enable) setCap(_LightingEnabled, enable, GL_LIGHTING);
  }
  void enableZWrite(bool enable) {
    if (_ZWriteEnabled != enable) sendZWrite(enable);
  }
  // Sent when either factor differs; both are stored.
  void blendFunc(GLenum src, GLenum dst) {
    if (_BlendSrc != src || _BlendDst != dst) sendBlendFunc(src, dst);
  }
  void depthFunc(GLenum func) {
    if (_DepthFunc != func) sendDepthFunc(func);
  }
  // glAlphaFunc(GL_GREATER, threshold).
  void alphaFunc(float threshold) {
    if (_AlphaThreshold != threshold) sendAlphaFunc(threshold);
  }

  // Material colours of both faces: `key` is the packed colour, `color` the
  // four floats sent when the key changes.
  void setEmissive(uint32_t key, const float color[4]) {
    if (_EmissiveKey != key) setColor(_EmissiveKey, key, GL_EMISSION, color);
  }
  void setAmbient(uint32_t key, const float color[4]) {
    if (_AmbientKey != key) setColor(_AmbientKey, key, GL_AMBIENT, color);
  }
  void setDiffuse(uint32_t key, const float color[4]) {
    if (_DiffuseKey != key) setColor(_DiffuseKey, key, GL_DIFFUSE, color);
  }
  void setSpecular(uint32_t key, const float color[4]) {
    if (_SpecularKey != key) setColor(_SpecularKey, key, GL_SPECULAR, color);
  }
  void setShininess(float shininess) {
    if (_Shininess != shininess) sendShininess(shininess);
  }
  // Colour material tracking the diffuse colour.  Turning it off re-sends the
  // cached diffuse colour, which colour material overwrote.
  void enableVertexColorLighted(bool enable) {
    if (_VertexColorLighted != enable) sendVertexColorLighted(enable);
  }

  // glDepthRange(znear, znear + 1); OpenGL clamps the far value to 1.
  void setDepthRange(float znear) {
    if (_DepthRangeNear != znear) sendDepthRange(znear);
  }

  // Texture generation of S, T and R of `stage`.  When a call goes out the
  // cache selects the stage's unit first (activeTextureARB(stage)); when
  // nothing changes no unit is selected either.  The mode goes to R only where
  // OpenGL takes it there (not GL_SPHERE_MAP).
  void enableTexGen(uint32_t stage, bool enable) {
    if (stage >= MaxStages || _TexGenEnabled[stage] != enable) sendTexGen(stage, enable);
  }
  void setTexGenMode(uint32_t stage, GLenum mode) {
    if (stage >= MaxStages || _TexGenMode[stage] != mode) sendTexGenMode(stage, mode);
  }
  // The texture target enabled on the active stage.
  void setTextureMode(TTextureMode mode) {
    if (_TextureMode[_ActiveTexture] != mode) sendTextureMode(mode);
  }
  // The same on `stage`, whose unit is selected only when the target changes.
  void setTextureMode(uint32_t stage, TTextureMode mode) {
    if (stage >= MaxStages) return reportBadStage(stage);
    if (_TextureMode[stage] == mode) return;
    activeTextureARB(stage);
    sendTextureMode(mode);
  }
  // The recorded combine parameters of a stage's environment, by index.
  enum TTexEnvParam {
    EnvMode = 0, EnvCombineRgb, EnvSrcRgb0, EnvOpRgb0 = EnvSrcRgb0 + 3, EnvCombineAlpha = EnvOpRgb0 + 3,
    EnvSrcAlpha0, EnvOpAlpha0 = EnvSrcAlpha0 + 3,
    // The fourth arguments of NV_texture_env_combine4.
    EnvSrcRgb3 = EnvOpAlpha0 + 3, EnvOpRgb3, EnvSrcAlpha3, EnvOpAlpha3, TexEnvParamCount
  };
  // glTexEnvi(GL_TEXTURE_ENV, pname, value) for recorded parameter `index`
  // of `stage`, unless OpenGL is known to hold `value`; the stage's unit is
  // selected just before the call, only when it goes out.
  void texEnvParam(uint32_t stage, uint32_t index, GLenum pname, GLenum value) {
    if (stage >= MaxStages || _TexEnvInFull || !(_TexEnvKnown[stage] & (1u << index)) || _TexEnv[stage][index] != value)
      sendTexEnvParam(stage, index, pname, value);
  }
  // The same for a parameter named by `pname`: recorded when it has an index,
  // sent every time when it has none.
  void texEnvi(uint32_t stage, GLenum pname, GLenum value);
  // glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color) on the unit of
  // `stage` (selected first), every time.
  void texEnvColor(uint32_t stage, const float color[4]);
  // Every recorded parameter of `stage` unknown: the next ones are all sent.
  void forgetTexEnv(uint32_t stage) {
    if (stage < MaxStages) _TexEnvKnown[stage] = 0;
  }
  // While on, every recorded parameter is sent (and recorded) even when
  // OpenGL is known to hold it: the buffer swap's reset sends the default
  // environments in full, and the parameters it does not send stay known.
  void sendTexEnvInFull(bool full) { _TexEnvInFull = full; }
  // Every recorded parameter of every stage unknown (a new context).
  void forgetTexEnvs() {
    for (uint32_t& known : _TexEnvKnown) known = 0;
  }
  // Selects the unit that the next calls outside the cache act on (a bind,
  // a sampler parameter, a texture matrix...).  The cache's own per-unit
  // setters select their unit themselves, and only when they send: call this
  // just before a call of your own that needs the unit, not ahead of them.
  void activeTextureARB(uint32_t stage) {
    if (_ActiveTexture != stage) sendActiveTexture(stage);
  }

  void enableVertexArray(bool enable) { setClient(_VertexArrayEnabled, enable, GL_VERTEX_ARRAY); }
  void enableNormalArray(bool enable) { setClient(_NormalArrayEnabled, enable, GL_NORMAL_ARRAY); }
  void enableColorArray(bool enable) {
    setClient(_ColorArrayEnabled, enable, GL_COLOR_ARRAY);
    if (enable) _CurrentColorKnown = false;  // a draw from the array leaves it undefined
  }
  // glColor4ub(r, g, b, a), unless the current colour is known to be that.
  // It is known from the call on while the colour array stays off (a draw
  // with it on leaves the current colour undefined), until a new context.
  void color4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const uint32_t key = (uint32_t(r) << 24) | (uint32_t(g) << 16) | (uint32_t(b) << 8) | a;
    if (_CurrentColorKnown && _CurrentColorKey == key) return;
    gl().glColor4ub(r, g, b, a);
    _CurrentColorKey = key;
    _CurrentColorKnown = !_ColorArrayEnabled;
  }
  void enableSecondaryColorArray(bool enable) {
    setClient(_SecondaryColorArrayEnabled, enable, GL_SECONDARY_COLOR_ARRAY_EXT);
  }
  void enableFogCoordArray(bool enable) { setClient(_FogCoordArrayEnabled, enable, GL_FOG_COORDINATE_ARRAY_EXT); }
  void clientActiveTextureARB(uint32_t stage) {
    if (_ActiveClientTexture != stage) sendClientActiveTexture(stage);
  }
  // For the client active stage.
  void enableTexCoordArray(bool enable) {
    setClient(_TexCoordArrayEnabled[_ActiveClientTexture], enable, GL_TEXTURE_COORD_ARRAY);
  }
  // Vertex attribute arrays are the NV client states (GL_VERTEX_ATTRIB_ARRAY0_NV
  // + i) unless `arb`: then glEnableVertexAttribArrayARB / glDisable...ARB(i).
  void useArbVertexAttribArrays(bool arb) { _ArbVertexAttribArrays = arb; }
  void enableVertexAttribArray(uint32_t index, bool enable) {
    if (index >= MaxVertexAttribs || _VertexAttribArrayEnabled[index] != enable) sendVertexAttribArray(index, enable);
  }

  // Cached values, for the driver's own decisions and for tests.
  bool isBlendEnabled() const { return _BlendEnabled; }
  bool isLightingEnabled() const { return _LightingEnabled; }
  bool isZWriteEnabled() const { return _ZWriteEnabled; }
  float getDepthRangeNear() const { return _DepthRangeNear; }
  uint32_t getActiveTextureARB() const { return _ActiveTexture; }
  uint32_t getClientActiveTextureARB() const { return _ActiveClientTexture; }
  TTextureMode getTextureMode(uint32_t stage) const { return stage < MaxStages ? _TextureMode[stage] : TextureDisabled; }
  bool isTexGenEnabled(uint32_t stage) const { return stage < MaxStages && _TexGenEnabled[stage]; }
  GLenum getTexGenMode(uint32_t stage) const { return stage < MaxStages ? _TexGenMode[stage] : 0; }
  bool isTextureCubeMapSupported() const { return _TextureCubeMapSupported; }
  bool isTexCoordArrayEnabled(uint32_t stage) const { return stage < MaxStages && _TexCoordArrayEnabled[stage]; }

 private:
  // The setters above compare inline; these store the new value and call
  // OpenGL (the index checks are theirs too).
  void setCap(bool& cached, bool enable, GLenum cap);
  void setClient(bool& cached, bool enable, GLenum array) {
    if (cached != enable) sendClient(cached, enable, array);
  }
  void sendClient(bool& cached, bool enable, GLenum array);
  void setColor(uint32_t& cached, uint32_t key, GLenum pname, const float color[4]);
  void sendZWrite(bool enable);
  void sendBlendFunc(GLenum src, GLenum dst);
  void sendDepthFunc(GLenum func);
  void sendAlphaFunc(float threshold);
  void sendShininess(float shininess);
  void sendVertexColorLighted(bool enable);
  void sendDepthRange(float znear);
  void sendTexGen(uint32_t stage, bool enable);
  void sendTexGenMode(uint32_t stage, GLenum mode);
  // glTexGeni of the generation mode for S and T, and for R where OpenGL
  // takes that mode there (every mode but GL_SPHERE_MAP).
  static void sendTexGenModes(CGlEntryTable& g, GLenum mode);
  void sendTextureMode(TTextureMode mode);
  // Inline: the unit switches come several times a draw.
  void sendActiveTexture(uint32_t stage) {
    if (stage >= MaxStages) return reportBadStage(stage);
    _ActiveTexture = stage;
    CGlEntryTable& g = gl();
    if (g.glActiveTextureARB) g.glActiveTextureARB(GL_TEXTURE0_ARB + stage);
  }
  void sendClientActiveTexture(uint32_t stage) {
    if (stage >= MaxStages) return reportBadStage(stage);
    _ActiveClientTexture = stage;
    CGlEntryTable& g = gl();
    if (g.glClientActiveTextureARB) g.glClientActiveTextureARB(GL_TEXTURE0_ARB + stage);
  }
  // The assertion of a unit out of range (nothing is sent).
  static void reportBadStage(uint32_t stage);
  void sendVertexAttribArray(uint32_t index, bool enable);
  void sendTexEnvParam(uint32_t stage, uint32_t index, GLenum pname, GLenum value);
  // The default values of forceDefaults (stages 0 to numStages - 1), stored
  // without a call; the constructor's too.
  void storeDefaults(uint32_t numStages);

  bool _BlendEnabled;
  bool _CullFaceEnabled;
  bool _AlphaTestEnabled;
  bool _LightingEnabled;
  bool _ZWriteEnabled;
  GLenum _BlendSrc;
  GLenum _BlendDst;
  GLenum _DepthFunc;
  float _AlphaThreshold;
  uint32_t _EmissiveKey;
  uint32_t _AmbientKey;
  uint32_t _DiffuseKey;
  uint32_t _SpecularKey;
  float _Shininess;
  bool _VertexColorLighted;
  bool _TextureCubeMapSupported;
  uint32_t _ActiveTexture;
  TTextureMode _TextureMode[MaxStages];
  bool _VertexArrayEnabled;
  bool _NormalArrayEnabled;
  bool _ColorArrayEnabled;
  bool _SecondaryColorArrayEnabled;
  bool _FogCoordArrayEnabled;
  uint32_t _ActiveClientTexture;
  bool _TexCoordArrayEnabled[MaxStages];
  bool _VertexAttribArrayEnabled[MaxVertexAttribs];
  bool _ArbVertexAttribArrays = false;
  bool _TexGenEnabled[MaxStages];
  GLenum _TexGenMode[MaxStages];
  float _DepthRangeNear;
  // Bit i of _TexEnvKnown[stage]: _TexEnv[stage][i] is what OpenGL holds.
  GLenum _TexEnv[MaxStages][TexEnvParamCount] = {};
  uint32_t _TexEnvKnown[MaxStages] = {};
  bool _TexEnvInFull = false;
  uint32_t _CurrentColorKey = 0;
  bool _CurrentColorKnown = false;
};

}  // namespace QX3D
