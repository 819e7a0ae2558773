// CDriverGL vertex programs: activation (load once, bind afterwards, syntax
// errors placed by line and character), program constants, matrices tracked
// into constants, two-sided colour, and the attribute arrays of the ARB path.
//
// With NV_vertex_program the programs go to OpenGL as they are.  Without it,
// but with ARB_vertex_program, each program is translated into the ARB
// language (driver_opengl_vertex_program_translate.h) and loaded as an ARB
// program; constants become program environment parameters; tracked matrices
// are computed from the driver's own model-view and projection matrices; and
// switching between a program and fixed function sets the vertex arrays up
// again, since ARB attribute arrays do not stand for the fixed-function ones.
// GL_VERTEX_PROGRAM_ARB and GL_VERTEX_PROGRAM_TWO_SIDE_ARB have the values of
// their NV twins, so the enable switches are the same calls.
//
// "!!VP1.1" programs go to OpenGL as they are where NV_vertex_program1_1 is
// present, are translated on the ARB path, and are refused (with a warning)
// on an NV card without it.  Parameters are sent only when their value
// changes; the program target's switch is the driver's own record.
//
// Lacks: deleting program names from OpenGL, local parameters.
#include "3d/driver/opengl/driver_opengl_vertex_program.h"

#include <cstring>

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/driver_opengl_vertex_program_translate.h"
#include "3d/vertex_program.h"
#include "misc/debug.h"
#include "misc/log.h"

namespace QX3D {

namespace {
const GLenum kTarget = GL_VERTEX_PROGRAM_NV;  // == GL_VERTEX_PROGRAM_ARB
const GLenum kTrackMatrix[3] = {GL_MODELVIEW, GL_PROJECTION, GL_MODELVIEW_PROJECTION_NV};
const GLenum kTrackTransform[4] = {GL_IDENTITY_NV, GL_INVERSE_NV, GL_TRANSPOSE_NV, GL_INVERSE_TRANSPOSE_NV};
}  // namespace

CVertexProgamDrvInfosGL::CVertexProgamDrvInfosGL(CDriverGL* drv) : IVertexProgramDrvInfos(drv), ProgramId(0) {
  if (drv->_Extensions.ARBVertexProgram) {
    gl().glGenProgramsARB(1, &ProgramId);
    return;
  }
  qxAssert(drv->_Extensions.NVVertexProgram);
  gl().glGenProgramsNV(1, &ProgramId);
}

void vertexProgramErrorPlace(const std::string& text, size_t position, int& line, int& character) {
  line = 1;
  character = 1;
  for (size_t i = 0; i < position && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      character = 1;
    } else {
      ++character;
    }
  }
}

bool CDriverGL::supportsVertexProgram() const { return vertexProgramsPresent(); }

bool CDriverGL::isVertexProgramWithoutTextureShader() const {
  return _Extensions.NVVertexProgramWithoutTextureShader;
}

int CDriverGL::loadVertexProgramNV(const std::string& text, uint32_t id) {
  CGlEntryTable& g = gl();
  g.glLoadProgramNV(kTarget, id, static_cast<GLsizei>(text.size()), reinterpret_cast<const GLubyte*>(text.data()));
  GLint position = -1;
  g.glGetIntegerv(GL_PROGRAM_ERROR_POSITION_NV, &position);
  if (position < 0) g.glBindProgramNV(kTarget, id);
  return position;
}

bool CDriverGL::needsVertexProgram1_1(const std::string& text) const {
  return !_Extensions.NVVertexProgram1_1 && text.compare(0, 7, "!!VP1.1") == 0;
}

int CDriverGL::vertexProgram1_1Refused() {
  qxWarning("Vertex program refused: a !!VP1.1 program needs GL_NV_vertex_program1_1 or GL_ARB_vertex_program");
  return ProgramRefused;
}

int CDriverGL::loadVertexProgramARB(const std::string& text, uint32_t id) {
  const CVertexProgramTranslation arb = translateVertexProgramNVToARB(text, arbProgramTarget());
  if (arb.ErrorPosition >= 0) {
    qxDebug("Vertex program: %s", arb.Error.c_str());
    return arb.ErrorPosition;
  }
  if (!arb.Refusal.empty()) {
    qxWarning("Vertex program refused: %s", arb.Refusal.c_str());
    return ProgramRefused;
  }
  CGlEntryTable& g = gl();
  g.glBindProgramARB(kTarget, id);
  g.glProgramStringARB(kTarget, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(arb.Text.size()),
                       arb.Text.data());
  GLint position = -1;
  g.glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &position);
  if (position < 0) return -1;
  // Refused by OpenGL though the NV text is sound (a limit of the card): the
  // error is placed at the NV instruction it came from.
  const char* why = reinterpret_cast<const char*>(g.glGetString(GL_PROGRAM_ERROR_STRING_ARB));
  qxDebug("ARB vertex program refused at %d: %s", position, why ? why : "");
  return static_cast<int>(arb.nvPosition(static_cast<size_t>(position)));
}

void CDriverGL::enableVertexProgramTarget(bool enable) {
  if (enable == _VertexProgramEnabled) return;
  _VertexProgramEnabled = enable;
  if (enable)
    gl().glEnable(kTarget);
  else
    gl().glDisable(kTarget);
}

bool CDriverGL::activateVertexProgram(CVertexProgramCode* program) {
  if (!vertexProgramsPresent()) return false;
  CGlEntryTable& g = gl();
  if (!program) {
    enableVertexProgramTarget(false);
    arbProgramSwitched();
    return true;
  }
  CVertexProgamDrvInfosGL* rec = static_cast<CVertexProgamDrvInfosGL*>(program->_DrvInfo.get());
  // A record of another driver, or one release detached, names no program of
  // this context: the program is loaded again.
  if (rec && rec->_Driver != this) rec = nullptr;
  if (rec && rec->LoadFailed) {
    enableVertexProgramTarget(false);
    arbProgramSwitched();
    return false;
  }
  enableVertexProgramTarget(true);
  if (rec) {
    if (_Extensions.ARBVertexProgram)
      g.glBindProgramARB(kTarget, rec->ProgramId);
    else
      g.glBindProgramNV(kTarget, rec->ProgramId);
    arbProgramSwitched();
    return true;
  }
  rec = new CVertexProgamDrvInfosGL(this);
  program->_DrvInfo = rec;
  const std::string& text = program->getProgram();
  const int error = _Extensions.ARBVertexProgram ? loadVertexProgramARB(text, rec->ProgramId)
                    : needsVertexProgram1_1(text)   ? vertexProgram1_1Refused()
                                                    : loadVertexProgramNV(text, rec->ProgramId);
  if (error == -1) {
    arbProgramSwitched();
    return true;
  }
  rec->LoadFailed = true;
  if (error == ProgramRefused) {
    enableVertexProgramTarget(false);
    arbProgramSwitched();
    return false;
  }
  int line, character;
  vertexProgramErrorPlace(text, static_cast<size_t>(error), line, character);
  qxInfo("Vertex program syntax error line %d character %d\n", line, character);
  enableVertexProgramTarget(false);
  arbProgramSwitched();
  return false;
}

void CDriverGL::arbProgramSwitched() {
  if (!_Extensions.ARBVertexProgram || _ActiveVertexSource.NumVertices == 0) return;
  if (_ArraysSetForVertexProgram != isVertexProgramEnabled()) setupGlArrays();
}

CVertexProgramTarget CDriverGL::arbProgramTarget() const {
  CVertexProgramTarget t;
  t.TexCoordUnits = inlGetNumTextStages();
  t.SecondaryColorArray = _Extensions.EXTSecondaryColor;
  t.FogCoordArray = _Extensions.EXTFogCoord;
  t.MaxNativeInstructions = _Extensions.ARBMaxNativeInstructions;
  return t;
}

// The values NV aliases to conventional ones go to the conventional arrays
// the translation reads (see arbProgramTarget); a value the buffer lacks, or
// one of a type its array does not take, leaves the array off, so that the
// program reads the current value (the colour of glColor4ub for one).  The
// position (ARB's attribute 0 is the position) and the values without a
// conventional twin go to generic attribute arrays.
void CDriverGL::setupArbAttribArrays() {
  const CVertexBufferInfo& vb = _ActiveVertexSource;
  const CVertexProgramTarget target = arbProgramTarget();
  CGlEntryTable& g = gl();
  const GLsizei stride = static_cast<GLsizei>(vb.VertexSize);
  for (uint32_t v = 0; v < CVertexBuffer::NumValue; ++v) {
    const uint32_t a = GLVertexAttribIndex[v];
    const bool present = (vb.VertexFormat & (1u << v)) != 0;
    const uint32_t t = vb.Type[v];
    const GLint n = present ? CVertexBuffer::NumComponentsType[t] : 0;
    const GLenum type = CVertexBuffer::GLType[t];
    const void* p = vb.ValuePtr[v];
    if (a == 2) {  // the normal: three components
      _StateCache.enableNormalArray(n == 3);
      if (n == 3) g.glNormalPointer(type, stride, p);
    } else if (a == 3) {
      _StateCache.enableColorArray(n >= 3);
      if (n >= 3) g.glColorPointer(n, type, stride, p);
    } else if (a == 4 && target.SecondaryColorArray) {
      _StateCache.enableSecondaryColorArray(n >= 3);
      if (n >= 3) g.glSecondaryColorPointerEXT(3, type, stride, p);
    } else if (a == 5 && target.FogCoordArray) {
      const bool on = n == 1 && type != GL_SHORT;
      _StateCache.enableFogCoordArray(on);
      if (on) g.glFogCoordPointerEXT(type, stride, p);
    } else if (a >= 8 && a - 8 < target.TexCoordUnits) {
      const bool on = present && t != CVertexBuffer::UChar4;
      _StateCache.clientActiveTextureARB(a - 8);
      _StateCache.enableTexCoordArray(on);
      if (on) g.glTexCoordPointer(n, type, stride, p);
    } else {
      _StateCache.enableVertexAttribArray(a, present);
      // Bytes (colours) reach the program as 0..1, as NV attribute arrays give them.
      if (present)
        g.glVertexAttribPointerARB(a, n, type, GLboolean(t == CVertexBuffer::UChar4 ? GL_TRUE : GL_FALSE), stride, p);
    }
  }
}

// ---- constants ----

bool CVertexProgramParams::holds(uint32_t index, float x, float y, float z, float w) {
  if (index >= Count) return false;
  const float v[4] = {x, y, z, w};
  if (_Known[index] && std::memcmp(_Values[index], v, sizeof(v)) == 0) return true;
  std::memcpy(_Values[index], v, sizeof(v));
  _Known[index] = true;
  return false;
}

void CVertexProgramParams::forget(uint32_t index, uint32_t count) {
  for (uint32_t i = index; i < Count && i - index < count; ++i) _Known[i] = false;
}

// Whether every vector of the block is held already; records them all.
template <class T>
static bool blockHeld(CVertexProgramParams& params, uint32_t index, uint32_t count, const T* values) {
  bool held = true;
  for (uint32_t i = 0; i < count; ++i, values += 4)
    held = params.holds(index + i, float(values[0]), float(values[1]), float(values[2]), float(values[3])) && held;
  return held;
}

void CDriverGL::setVertexProgramConstantsDouble(uint32_t index, uint32_t count, const double* values) {
  if (_Extensions.NVVertexProgram) {
    if (!blockHeld(_VertexProgramParams, index, count, values))
      gl().glProgramParameters4dvNV(kTarget, index, count, values);
    return;
  }
  if (!_Extensions.ARBVertexProgram) return;
  for (uint32_t i = 0; i < count; ++i, values += 4)
    setVertexProgramConstant4d(index + i, values[0], values[1], values[2], values[3]);
}

void CDriverGL::setVertexProgramConstantsFloat(uint32_t index, uint32_t count, const float* values) {
  if (_Extensions.NVVertexProgram) {
    if (!blockHeld(_VertexProgramParams, index, count, values))
      gl().glProgramParameters4fvNV(kTarget, index, count, values);
    return;
  }
  if (!_Extensions.ARBVertexProgram) return;
  for (uint32_t i = 0; i < count; ++i, values += 4)
    setVertexProgramConstant4f(index + i, values[0], values[1], values[2], values[3]);
}

void CDriverGL::setVertexProgramConstantVectorDouble(uint32_t index, const CVector3d& value) {
  setVertexProgramConstant4d(index, value.x, value.y, value.z, 0.0);
}

void CDriverGL::setVertexProgramConstantVector(uint32_t index, const CVector3f& value) {
  setVertexProgramConstant4f(index, value.x, value.y, value.z, 0.0f);
}

void CDriverGL::setVertexProgramConstant4d(uint32_t index, double x, double y, double z, double w) {
  if (!vertexProgramsPresent() || _VertexProgramParams.holds(index, float(x), float(y), float(z), float(w))) return;
  if (_Extensions.NVVertexProgram)
    gl().glProgramParameter4dNV(kTarget, index, x, y, z, w);
  else
    gl().glProgramEnvParameter4dARB(kTarget, index, x, y, z, w);
}

void CDriverGL::setVertexProgramConstant4f(uint32_t index, float x, float y, float z, float w) {
  if (!vertexProgramsPresent() || _VertexProgramParams.holds(index, x, y, z, w)) return;
  if (_Extensions.NVVertexProgram)
    gl().glProgramParameter4fNV(kTarget, index, x, y, z, w);
  else
    gl().glProgramEnvParameter4fARB(kTarget, index, x, y, z, w);
}

// ---- tracked matrices ----

void CDriverGL::trackVertexProgramMatrix(uint32_t index, uint32_t matrix, uint32_t transform) {
  if (!vertexProgramsPresent()) return;
  if (matrix > 2 || transform > 3) {
    qxStopMsg("trackVertexProgramMatrix: matrix %u, transform %u", matrix, transform);
    return;
  }
  if (_SetupDirty) flushRenderSetup();
  if (_Extensions.NVVertexProgram) {
    CGlEntryTable& g = gl();
    g.glTrackMatrixNV(kTarget, index, kTrackMatrix[matrix], kTrackTransform[transform]);
    // Stop tracking at once: the constants keep the matrix of this call.
    g.glTrackMatrixNV(kTarget, index, GL_NONE, GL_IDENTITY_NV);
    _VertexProgramParams.forget(index, 4);
    return;
  }
  CMatrix4 m = matrix == 0 ? _ModelViewMtx : matrix == 1 ? _ProjectionMtx : _ProjectionMtx * _ModelViewMtx;
  if (transform == 1 || transform == 3) m.invert();
  const bool transposed = transform >= 2;
  const float* f = m.get();  // column-major
  for (uint32_t r = 0; r < 4; ++r) {
    // Constant index + r is row r of the (transformed) matrix.
    if (transposed)
      setVertexProgramConstant4f(index + r, f[4 * r], f[4 * r + 1], f[4 * r + 2], f[4 * r + 3]);
    else
      setVertexProgramConstant4f(index + r, f[r], f[4 + r], f[8 + r], f[12 + r]);
  }
}

void CDriverGL::enableVertexProgramTwoSidedColor(bool enable) {
  if (!vertexProgramsPresent()) return;
  if (enable)
    gl().glEnable(GL_VERTEX_PROGRAM_TWO_SIDE_NV);
  else
    gl().glDisable(GL_VERTEX_PROGRAM_TWO_SIDE_NV);
}

}  // namespace QX3D
