// Operations whose implementation lives in later parts of the driver: each logs
// that it is not available and answers its neutral default.
#include "3d/driver/opengl/driver_opengl.h"
#include "misc/log.h"

namespace QX3D {

static void notAvailable(const char* operation) {
  qxWarning("CDriverGL::%s is not available", operation);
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

}  // namespace QX3D
