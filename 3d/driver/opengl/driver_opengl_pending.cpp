// Operations whose implementation lives in later parts of the driver: each logs
// that it is not available and answers its neutral default.
#include "3d/driver/opengl/driver_opengl.h"
#include "misc/log.h"

namespace QX3D {

static void notAvailable(const char* operation) {
  qxWarning("CDriverGL::%s is not available", operation);
}

bool CDriverGL::init() {
  notAvailable("init");
  return false;
}

std::vector<CDisplayMode> CDriverGL::enumerateDisplayModes() {
  notAvailable("enumerateDisplayModes");
  return std::vector<CDisplayMode>();
}

bool CDriverGL::setDisplay(TWindowHandle /*wnd*/, const CDisplayMode& /*mode*/) {
  notAvailable("setDisplay");
  return false;
}

IDriver::TWindowHandle CDriverGL::getWindowHandle() {
  notAvailable("getWindowHandle");
  return _WindowHandle;
}

void* CDriverGL::getMessageForwarder() {
  notAvailable("getMessageForwarder");
  return nullptr;
}

bool CDriverGL::makeContextCurrent() {
  notAvailable("makeContextCurrent");
  return false;
}

bool CDriverGL::supportsHardwareVertexBuffer() {
  notAvailable("supportsHardwareVertexBuffer");
  return false;
}

uint32_t CDriverGL::getMaxHardwareVertexCount() {
  notAvailable("getMaxHardwareVertexCount");
  return 0;
}

bool CDriverGL::initHardwareVertexMemory(uint32_t /*agpBytes*/, uint32_t /*videoBytes*/) {
  notAvailable("initHardwareVertexMemory");
  return false;
}

IVertexBufferHard* CDriverGL::createHardwareVertexBuffer(uint16_t /*vertexFormat*/, const uint8_t* /*valueTypes*/, uint32_t /*numVertices*/, uint32_t /*kind*/) {
  notAvailable("createHardwareVertexBuffer");
  return nullptr;
}

void CDriverGL::deleteHardwareVertexBuffer(IVertexBufferHard* /*vb*/) {
  notAvailable("deleteHardwareVertexBuffer");
}

void CDriverGL::activateHardwareVertexBuffer(IVertexBufferHard* /*vb*/) {
  notAvailable("activateHardwareVertexBuffer");
}

bool CDriverGL::isWindowAlive() {
  notAvailable("isWindowAlive");
  return false;
}

uint8_t CDriverGL::getBitsPerPixel() {
  notAvailable("getBitsPerPixel");
  return _ColorDepth;
}

const char* CDriverGL::getAdapterDescription() {
  notAvailable("getAdapterDescription");
  return "";
}

void CDriverGL::setCursorVisible(bool /*visible*/) {
  notAvailable("setCursorVisible");
}

void CDriverGL::setCursorPosition(float /*x*/, float /*y*/) {
  notAvailable("setCursorPosition");
}

void CDriverGL::setCursorCapture(bool /*capture*/) {
  notAvailable("setCursorCapture");
}

void CDriverGL::getRenderSize(uint32_t& /*width*/, uint32_t& /*height*/) {
  notAvailable("getRenderSize");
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
