// Display operations where no window system exists (the native build of the
// pipeline): no window, no context; every query answers "nothing displayed".
#include "3d/driver/opengl/driver_opengl.h"
#include "misc/log.h"

namespace QX3D {

bool CDriverGL::init() { return false; }

IDriver::TMessageForwarder CDriverGL::getMessageForwarder() { return nullptr; }

bool CDriverGL::setDisplay(TWindowHandle /*wnd*/, const CDisplayMode& /*mode*/) {
  qxWarning("CDriverGL::setDisplay: no window system on this platform");
  return false;
}

std::vector<CDisplayMode> CDriverGL::enumerateDisplayModes() { return std::vector<CDisplayMode>(); }

IDriver::TWindowHandle CDriverGL::getWindowHandle() { return _WindowHandle; }

bool CDriverGL::makeContextCurrent() { return false; }

bool CDriverGL::isWindowAlive() { return false; }

uint8_t CDriverGL::getBitsPerPixel() { return _ColorDepth; }

void CDriverGL::getRenderSize(uint32_t& width, uint32_t& height) {
  width = 0;
  height = 0;
}

const char* CDriverGL::getAdapterDescription() { return ""; }

void CDriverGL::setCursorVisible(bool /*visible*/) {}
void CDriverGL::setCursorPosition(float /*x*/, float /*y*/) {}
void CDriverGL::setCursorCapture(bool /*capture*/) {}

}  // namespace QX3D
