// CDriverGL matrices: projection, view and model matrices, the engine-to-GL
// change of basis, and the deferred render set-up flushed before each draw.
//
// The engine's basis is x right, y forward, z up; OpenGL's eye space looks
// along -z with y up.  The view matrix is premultiplied by a fixed change of
// basis so the engine never sees OpenGL's convention.  With a camera position
// given apart (setupCameraViewMatrix), the view carries no translation and
// every model matrix is made relative to the camera, which keeps precision in
// large worlds.  Nothing reaches OpenGL until a draw calls
// refreshRenderSetup(): several model matrices between two draws cost one
// glLoadMatrixf.
//
// The projection matrix is also kept here, for the matrices vertex programs
// track.
//
// Lacks: texture matrices (material code).
#include "3d/driver/opengl/driver_opengl.h"

#include <cmath>
#include <cstring>

#include "misc/debug.h"

namespace QX3D {

namespace {

// Engine X stays X, engine Y (forward) becomes -Z, engine Z (up) becomes Y.
CMatrix4 changeOfBasis() {
  CMatrix4 m;
  m.setRot(CVector3f(1, 0, 0), CVector3f(0, 0, -1), CVector3f(0, 1, 0), true);
  return m;
}

const CMatrix4& changeOfBasisMtx() {
  static const CMatrix4 basis = changeOfBasis();
  return basis;
}

// v == 0.0f (either zero; false for a NaN), read from the bits: no floating-point
// compare per model matrix.
bool isZero(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return (bits & 0x7FFFFFFFu) == 0;
}

}  // namespace

// The matrices glFrustum and glOrtho make, kept so that vertex programs get
// the projection without reading it back from OpenGL.
static CMatrix4 projectionMatrix(double l, double r, double b, double t, double n, double f, bool perspective) {
  float m[16] = {};
  if (perspective) {
    m[0] = float(2 * n / (r - l));
    m[5] = float(2 * n / (t - b));
    m[8] = float((r + l) / (r - l));
    m[9] = float((t + b) / (t - b));
    m[10] = float(-(f + n) / (f - n));
    m[11] = -1;
    m[14] = float(-2 * f * n / (f - n));
  } else {
    m[0] = float(2 / (r - l));
    m[5] = float(2 / (t - b));
    m[10] = float(-2 / (f - n));
    m[12] = float(-(r + l) / (r - l));
    m[13] = float(-(t + b) / (t - b));
    m[14] = float(-(f + n) / (f - n));
    m[15] = 1;
  }
  CMatrix4 p;
  p.set(m);
  return p;
}

void CDriverGL::setFrustum(float left, float right, float bottom, float top, float znear, float zfar,
                           bool perspective) {
  CGlEntryTable& g = gl();
  g.glMatrixMode(GL_PROJECTION);
  g.glLoadIdentity();
  if (perspective)
    g.glFrustum(left, right, bottom, top, znear, zfar);
  else
    g.glOrtho(left, right, bottom, top, znear, zfar);
  _ProjectionMtx = projectionMatrix(left, right, bottom, top, znear, zfar, perspective);
  // Callers never pass equal planes; the scale is then infinite.
  _DepthRangeScale = 1.0f / (zfar - znear);
  g.glMatrixMode(GL_MODELVIEW);
}

// The view matrix without its translation, inverted, in the engine's basis:
// the specular cube map's texture matrix.
static CMatrix4 specularTexMatrix(const CMatrix4& view) {
  CMatrix4 rot = view;
  rot.setPos(CVector3f(0, 0, 0));
  rot.invert();
  return changeOfBasisMtx() * rot;
}

void CDriverGL::setCameraPosition(const CVector3f& pos) {
  _CameraPosition = pos;
  _CameraAtOrigin = pos.x == 0.0f && pos.y == 0.0f && pos.z == 0.0f && !std::signbit(pos.x) &&
                    !std::signbit(pos.y) && !std::signbit(pos.z);
}

void CDriverGL::setupViewMatrix(const CMatrix4& mtx) {
  _UserViewMtx = mtx;
  _ViewMtx = changeOfBasisMtx() * mtx;
  setCameraPosition(CVector3f(0, 0, 0));
  _LightSetupDirty = true;
  _ModelViewDirty = true;
  _SetupDirty = true;
  _SpecularTexMtx = specularTexMatrix(_ViewMtx);
}

void CDriverGL::setupCameraViewMatrix(const CMatrix4& mtx, const CVector3f& cameraPos) {
  _UserViewMtx = mtx;
  _ViewMtx = changeOfBasisMtx() * mtx;
  _ViewMtx.setPos(CVector3f(0, 0, 0));
  setCameraPosition(cameraPos);
  _LightSetupDirty = true;
  _ModelViewDirty = true;
  _SetupDirty = true;
  _SpecularTexMtx = specularTexMatrix(_ViewMtx);
}

void CDriverGL::setupModelMatrix(const CMatrix4& mtx) {
  ++_SetupModelMatrixCount;
  _ModelViewDirty = true;
  _SetupDirty = true;
  if (modelNeedsNoCameraShift(mtx)) {
    _ModelViewMtx.setMul(_ViewMtx, mtx);
    return;
  }
  CMatrix4 model = mtx;
  const CVector3f p = mtx.getPos();
  model.setPos(CVector3f(p.x - _CameraPosition.x, p.y - _CameraPosition.y, p.z - _CameraPosition.z));
  _ModelViewMtx.setMul(_ViewMtx, model);
}

// True when the camera-relative model matrix is the given one, bit for bit:
// the camera is at +0 (subtracting it changes no value, not even the sign of
// a zero) and the translation flag already says what setPos would.
bool CDriverGL::modelNeedsNoCameraShift(const CMatrix4& mtx) const {
  if (!_CameraAtOrigin) return false;
  const CVector3f p = mtx.getPos();
  const bool translated = !(isZero(p.x) && isZero(p.y) && isZero(p.z));
  return translated == ((mtx.getStateBits() & CMatrix4::MAT_TRANS) != 0);
}

void CDriverGL::multiplyModelMatrix(const CMatrix4& mtx) {
  _ModelViewMtx *= mtx;
  _ModelViewDirty = true;
  _SetupDirty = true;
}

CMatrix4 CDriverGL::getViewMatrix() const { return _UserViewMtx; }

void CDriverGL::flushRenderSetup() {
  if (_LightSetupDirty) {
    setupLightPositions();
    qxAssert(_LightSetupDirty==false);
  }
  if (_ModelViewDirty) {
    gl().glLoadMatrixf(_ModelViewMtx.get());
    const bool normalize = _ModelViewMtx.hasScalePart() || _ForceNormalize;
    if (normalize != _NormalizeEnabled) {
      _NormalizeEnabled = normalize;
      if (normalize)
        gl().glEnable(GL_NORMALIZE);
      else
        gl().glDisable(GL_NORMALIZE);
    }
    _ModelViewDirty = false;
  }
  _SetupDirty = false;
}

void CDriverGL::initPipelineState(uint32_t width, uint32_t height, bool textureCubeMaps) {
  CGlEntryTable& g = gl();
  _StateCache.initCache(textureCubeMaps);
  _StateCache.useArbVertexAttribArrays(_Extensions.ARBVertexProgram);

  g.glViewport(0, 0, GLsizei(width), GLsizei(height));
  g.glMatrixMode(GL_PROJECTION);
  g.glLoadIdentity();
  g.glOrtho(0, width, height, 0, -1, 1);
  _ProjectionMtx = projectionMatrix(0, width, height, 0, -1, 1, false);
  g.glMatrixMode(GL_MODELVIEW);
  g.glLoadIdentity();
  // Colour material belongs to the state cache: forceDefaults below turns it off.
  g.glDisable(GL_AUTO_NORMAL);
  g.glDisable(GL_FOG);
  g.glDisable(GL_LINE_SMOOTH);
  g.glEnable(GL_DITHER);
  g.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  g.glEnable(GL_DEPTH_TEST);
  g.glDisable(GL_NORMALIZE);
  _NormalizeEnabled = false;
  _ForceNormalize = false;

  _StateCache.forceDefaults(_Extensions.NbTextureStages);
  setCameraPosition(CVector3f(0, 0, 0));
  // A new context: no program running, no parameter known.
  _VertexProgramEnabled = false;
  _VertexProgramParams.forgetAll();
}

}  // namespace QX3D
