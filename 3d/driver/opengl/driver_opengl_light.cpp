// CDriverGL lights and fog: up to eight fixed-function lights and linear fog.
//
// Light colours, attenuation and spot parameters go to OpenGL at once.
// Positions and directions are kept in world space and sent at the next draw
// (flushRenderSetup) under the view matrix alone and relative to the camera
// position, since OpenGL transforms them by the model-view matrix current when
// they are given.  The fog colour is remembered so that multi-pass materials
// can blacken it for additive passes and put it back.
//
// Lacks: exponential fog, per-light local viewer or two-sided lighting.
#include "3d/driver/opengl/driver_opengl.h"

#include "3d/light.h"
#include "misc/debug.h"

namespace QX3D {

namespace {
const float kPi = 3.14159265358979323846f;

void colorToFloats(CColorRGBA c, float out[4]) {
  out[0] = c.R / 255.0f;
  out[1] = c.G / 255.0f;
  out[2] = c.B / 255.0f;
  out[3] = 1.0f;
}
}  // namespace

uint32_t CDriverGL::getMaxLightCount() const { return _MaxLight; }

void CDriverGL::setLight(uint8_t index, const CLightDesc& light) {
  if (index >= _MaxLight) return;
  CGlEntryTable& g = gl();
  const GLenum l = GL_LIGHT0 + index;
  _LightMode[index] = light.Mode;

  float color[4];
  colorToFloats(light.Ambient, color);
  g.glLightfv(l, GL_AMBIENT, color);
  colorToFloats(light.Diffuse, color);
  g.glLightfv(l, GL_DIFFUSE, color);
  colorToFloats(light.Specular, color);
  g.glLightfv(l, GL_SPECULAR, color);
  g.glLightf(l, GL_CONSTANT_ATTENUATION, light.ConstantAttenuation);
  g.glLightf(l, GL_LINEAR_ATTENUATION, light.LinearAttenuation);
  g.glLightf(l, GL_QUADRATIC_ATTENUATION, light.QuadraticAttenuation);

  const bool directional = light.Mode == CLightDesc::LightDirectional;
  const bool spot = light.Mode == CLightDesc::LightSpot;
  const bool point = light.Mode == CLightDesc::LightPoint;
  if (directional || spot) _WorldLightDirection[index] = light.Direction;
  if (point || spot) _WorldLightPos[index] = light.Position;
  if (spot) {
    g.glLightf(l, GL_SPOT_EXPONENT, light.Exponent);
    g.glLightf(l, GL_SPOT_CUTOFF, light.Cutoff / kPi * 180.0f);
  } else {
    g.glLighti(l, GL_SPOT_CUTOFF, 180);
    g.glLighti(l, GL_SPOT_EXPONENT, 0);
  }
  _LightSetupDirty = true;
  _SetupDirty = true;
}

void CDriverGL::enableLight(uint8_t index, bool enable) {
  if (index >= _MaxLight) return;
  _LightEnable[index] = enable;
  if (enable)
    gl().glEnable(GL_LIGHT0 + index);
  else
    gl().glDisable(GL_LIGHT0 + index);
}

void CDriverGL::setAmbientColor(CColorRGBA color) {
  float c[4];
  colorToFloats(color, c);
  gl().glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
}

void CDriverGL::setupLightPositions() {
  qxAssert(_LightSetupDirty);
  CGlEntryTable& g = gl();
  bool pushed = false;
  for (uint32_t i = 0; i < _MaxLight && i < MaxLights; ++i) {
    if (!_LightEnable[i]) continue;
    if (!pushed) {
      g.glPushMatrix();
      g.glLoadMatrixf(_ViewMtx.get());
      pushed = true;
    }
    const GLenum l = GL_LIGHT0 + i;
    const uint32_t mode = _LightMode[i];
    const CVector3f& d = _WorldLightDirection[i];
    if (mode == CLightDesc::LightDirectional) {
      // OpenGL's directional position points towards the light (0 - d keeps
      // zero components positive).
      const float pos[4] = {0.0f - d.x, 0.0f - d.y, 0.0f - d.z, 0.0f};
      g.glLightfv(l, GL_POSITION, pos);
    }
    if (mode == CLightDesc::LightSpot) {
      const float dir[3] = {d.x, d.y, d.z};
      g.glLightfv(l, GL_SPOT_DIRECTION, dir);
    }
    if (mode == CLightDesc::LightPoint || mode == CLightDesc::LightSpot) {
      const CVector3f& p = _WorldLightPos[i];
      const float pos[4] = {p.x - _CameraPosition.x, p.y - _CameraPosition.y, p.z - _CameraPosition.z, 1.0f};
      g.glLightfv(l, GL_POSITION, pos);
    }
  }
  if (pushed) g.glPopMatrix();
  _LightSetupDirty = false;
}

void CDriverGL::initLights() {
  GLint maxLights = 0;
  gl().glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
  _MaxLight = maxLights < 0 ? 0 : (maxLights > MaxLights ? uint32_t(MaxLights) : uint32_t(maxLights));
  for (bool& e : _LightEnable) e = false;
  gl().glEnable(GL_LIGHT0);
}

bool CDriverGL::isFogEnabled() const { return _FogEnabled; }

void CDriverGL::enableFog(bool enable) {
  _FogEnabled = enable;
  if (enable)
    gl().glEnable(GL_FOG);
  else
    gl().glDisable(GL_FOG);
}

void CDriverGL::setupFog(float start, float end, CColorRGBA color) {
  CGlEntryTable& g = gl();
  g.glFogf(GL_FOG_MODE, float(GL_LINEAR));
  g.glFogf(GL_FOG_START, start);
  g.glFogf(GL_FOG_END, end);
  _CurrentFogColor[0] = color.R / 255.0f;
  _CurrentFogColor[1] = color.G / 255.0f;
  _CurrentFogColor[2] = color.B / 255.0f;
  _CurrentFogColor[3] = color.A / 255.0f;
  g.glFogfv(GL_FOG_COLOR, _CurrentFogColor);
}

}  // namespace QX3D
