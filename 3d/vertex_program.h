// CVertexProgramCode: the engine's vertex program, a text in the
// NV_vertex_program language ("!!VP1.0 ... END"), and the driver record the
// driver attaches at its first activation.
//
// Lacks: the engine's own bookkeeping of programs (which materials use them).
#pragma once
#include <string>

#include "3d/driver.h"
#include "misc/smart_ptr.h"

namespace QX3D {

class CVertexProgramCode {
 public:
  explicit CVertexProgramCode(const std::string& program = std::string()) : _Program(program) {}

  const std::string& getProgram() const { return _Program; }

  std::string _Program;
  // Null until the first activation.
  QXMISC::CStrongPtr<IVertexProgramDrvInfos> _DrvInfo;
};

}  // namespace QX3D
