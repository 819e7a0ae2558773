// Operations whose implementation lives in later parts of the driver: each logs
// that it is not available and answers its neutral default.
#include "3d/driver/opengl/driver_opengl.h"
#include "misc/log.h"

namespace QX3D {

static void notAvailable(const char* operation) {
  qxWarning("CDriverGL::%s is not available", operation);
}

bool CDriverGL::supportsVertexProgram() const {
  notAvailable("supportsVertexProgram");
  return false;
}

bool CDriverGL::isVertexProgramWithoutTextureShader() const {
  notAvailable("isVertexProgramWithoutTextureShader");
  return false;
}

bool CDriverGL::activateVertexProgram(CVertexProgramCode* /*program*/) {
  notAvailable("activateVertexProgram");
  return false;
}

void CDriverGL::setVertexProgramConstantsDouble(uint32_t /*index*/, uint32_t /*count*/, const double* /*values*/) {
  notAvailable("setVertexProgramConstantsDouble");
}

void CDriverGL::setVertexProgramConstantsFloat(uint32_t /*index*/, uint32_t /*count*/, const float* /*values*/) {
  notAvailable("setVertexProgramConstantsFloat");
}

void CDriverGL::setVertexProgramConstantVectorDouble(uint32_t /*index*/, const CVector3d& /*value*/) {
  notAvailable("setVertexProgramConstantVectorDouble");
}

void CDriverGL::setVertexProgramConstantVector(uint32_t /*index*/, const CVector3f& /*value*/) {
  notAvailable("setVertexProgramConstantVector");
}

void CDriverGL::setVertexProgramConstant4d(uint32_t /*index*/, double /*x*/, double /*y*/, double /*z*/, double /*w*/) {
  notAvailable("setVertexProgramConstant4d");
}

void CDriverGL::setVertexProgramConstant4f(uint32_t /*index*/, float /*x*/, float /*y*/, float /*z*/, float /*w*/) {
  notAvailable("setVertexProgramConstant4f");
}

void CDriverGL::trackVertexProgramMatrix(uint32_t /*index*/, uint32_t /*matrix*/, uint32_t /*transform*/) {
  notAvailable("trackVertexProgramMatrix");
}

void CDriverGL::enableVertexProgramTwoSidedColor(bool /*enable*/) {
  notAvailable("enableVertexProgramTwoSidedColor");
}

}  // namespace QX3D
