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
// Lacks: deleting program names from OpenGL, local parameters.
#include "3d/driver/opengl/driver_opengl_vertex_program.h"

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

int CDriverGL::loadVertexProgramARB(const std::string& text, uint32_t id) {
  const CVertexProgramTranslation arb = translateVertexProgramNVToARB(text);
  if (arb.ErrorPosition >= 0) {
    qxDebug("Vertex program: %s", arb.Error.c_str());
    return arb.ErrorPosition;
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

bool CDriverGL::activateVertexProgram(CVertexProgramCode* program) {
  if (!vertexProgramsPresent()) return false;
  CGlEntryTable& g = gl();
  if (!program) {
    g.glDisable(kTarget);
    arbProgramSwitched();
    return true;
  }
  CVertexProgamDrvInfosGL* rec = static_cast<CVertexProgamDrvInfosGL*>(program->_DrvInfo.get());
  if (rec && rec->LoadFailed) {
    g.glDisable(kTarget);
    arbProgramSwitched();
    return false;
  }
  g.glEnable(kTarget);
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
                                                 : loadVertexProgramNV(text, rec->ProgramId);
  if (error < 0) {
    arbProgramSwitched();
    return true;
  }
  int line, character;
  vertexProgramErrorPlace(text, static_cast<size_t>(error), line, character);
  qxInfo("Vertex program syntax error line %d character %d\n", line, character);
  rec->LoadFailed = true;
  g.glDisable(kTarget);
  arbProgramSwitched();
  return false;
}

void CDriverGL::arbProgramSwitched() {
  if (!_Extensions.ARBVertexProgram || _ActiveVertexSource.NumVertices == 0) return;
  if (_ArraysSetForVertexProgram != isVertexProgramEnabled()) setupGlArrays();
}

void CDriverGL::setupArbAttribArrays() {
  const CVertexBufferInfo& vb = _ActiveVertexSource;
  _StateCache.enableColorArray(false);
  _StateCache.enableSecondaryColorArray(false);
  for (uint32_t v = 0; v < CVertexBuffer::NumValue; ++v) {
    const uint32_t a = GLVertexAttribIndex[v];
    if (!(vb.VertexFormat & (1u << v))) {
      _StateCache.enableVertexAttribArray(a, false);
      continue;
    }
    const uint32_t t = vb.Type[v];
    _StateCache.enableVertexAttribArray(a, true);
    // Bytes (colours) reach the program as 0..1, as NV attribute arrays give them.
    gl().glVertexAttribPointerARB(a, CVertexBuffer::NumComponentsType[t], CVertexBuffer::GLType[t],
                                  GLboolean(t == CVertexBuffer::UChar4 ? GL_TRUE : GL_FALSE), vb.VertexSize,
                                  vb.ValuePtr[v]);
  }
}

// ---- constants ----

void CDriverGL::setVertexProgramConstantsDouble(uint32_t index, uint32_t count, const double* values) {
  if (_Extensions.NVVertexProgram) {
    gl().glProgramParameters4dvNV(kTarget, index, count, values);
    return;
  }
  if (!_Extensions.ARBVertexProgram) return;
  for (uint32_t i = 0; i < count; ++i, values += 4)
    gl().glProgramEnvParameter4dARB(kTarget, index + i, values[0], values[1], values[2], values[3]);
}

void CDriverGL::setVertexProgramConstantsFloat(uint32_t index, uint32_t count, const float* values) {
  if (_Extensions.NVVertexProgram) {
    gl().glProgramParameters4fvNV(kTarget, index, count, values);
    return;
  }
  if (!_Extensions.ARBVertexProgram) return;
  for (uint32_t i = 0; i < count; ++i, values += 4)
    gl().glProgramEnvParameter4fARB(kTarget, index + i, values[0], values[1], values[2], values[3]);
}

void CDriverGL::setVertexProgramConstantVectorDouble(uint32_t index, const CVector3d& value) {
  setVertexProgramConstant4d(index, value.x, value.y, value.z, 0.0);
}

void CDriverGL::setVertexProgramConstantVector(uint32_t index, const CVector3f& value) {
  setVertexProgramConstant4f(index, value.x, value.y, value.z, 0.0f);
}

void CDriverGL::setVertexProgramConstant4d(uint32_t index, double x, double y, double z, double w) {
  if (_Extensions.NVVertexProgram)
    gl().glProgramParameter4dNV(kTarget, index, x, y, z, w);
  else if (_Extensions.ARBVertexProgram)
    gl().glProgramEnvParameter4dARB(kTarget, index, x, y, z, w);
}

void CDriverGL::setVertexProgramConstant4f(uint32_t index, float x, float y, float z, float w) {
  if (_Extensions.NVVertexProgram)
    gl().glProgramParameter4fNV(kTarget, index, x, y, z, w);
  else if (_Extensions.ARBVertexProgram)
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
    return;
  }
  CMatrix4 m = matrix == 0 ? _ModelViewMtx : matrix == 1 ? _ProjectionMtx : _ProjectionMtx * _ModelViewMtx;
  if (transform == 1 || transform == 3) m.invert();
  const bool transposed = transform >= 2;
  const float* f = m.get();  // column-major
  for (uint32_t r = 0; r < 4; ++r) {
    // Constant index + r is row r of the (transformed) matrix.
    if (transposed)
      gl().glProgramEnvParameter4fARB(kTarget, index + r, f[4 * r], f[4 * r + 1], f[4 * r + 2], f[4 * r + 3]);
    else
      gl().glProgramEnvParameter4fARB(kTarget, index + r, f[r], f[4 + r], f[8 + r], f[12 + r]);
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
