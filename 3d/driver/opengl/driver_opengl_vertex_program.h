// CVertexProgamDrvInfosGL: the driver record of an engine vertex program (the
// class name is spelled without the r of Program), and the placing of a
// syntax error in the program text.
//
// The record holds the OpenGL program name, generated when the record is made
// (by NV_vertex_program, or by ARB_vertex_program when the driver runs its
// programs translated), and whether loading the program failed: a failed
// program is never bound.  Destruction only unregisters the record; the
// program name stays with OpenGL.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "3d/driver.h"

namespace QX3D {

class CDriverGL;

class CVertexProgamDrvInfosGL : public IVertexProgramDrvInfos {
 public:
  explicit CVertexProgamDrvInfosGL(CDriverGL* drv);

  uint32_t ProgramId;
  // Loading failed: later activations answer false and load nothing.
  bool LoadFailed = false;
};

// The values the driver last gave program parameters 0 to 95 (constants of
// the NV language, environment parameters of the ARB one), so that a value
// sent again unchanged does not reach OpenGL.  A parameter is unknown until
// it is sent, and again after a tracked matrix wrote it or a new context.
class CVertexProgramParams {
 public:
  enum { Count = 96 };
  // True when parameter `index` is known to hold (x, y, z, w) (compared bit
  // for bit as OpenGL stores them, in floats); otherwise records it and
  // answers false.
  bool holds(uint32_t index, float x, float y, float z, float w);
  // Parameters index .. index + count - 1 unknown.
  void forget(uint32_t index, uint32_t count);
  void forgetAll() { forget(0, Count); }

 private:
  float _Values[Count][4] = {};
  bool _Known[Count] = {};
};

// Line and character, both from 1, of byte offset `position` in `text`: each
// newline before it starts a new line at character 1.  A position past the
// end counts up to the end.
void vertexProgramErrorPlace(const std::string& text, size_t position, int& line, int& character);

}  // namespace QX3D
