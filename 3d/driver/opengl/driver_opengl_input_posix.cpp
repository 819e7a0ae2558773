// The driver's DirectInput side where no DirectInput exists (the native build
// of the pipeline): no emitter, the switches answer null, the poll does nothing.
#include "3d/driver/opengl/driver_opengl.h"

namespace QX3D {

void CDriverGL::addDirectInputEmitter() {}
void CDriverGL::pollInputDevices() {}
void CDriverGL::releaseDirectInputEmitter() {}
IMouseDevice* CDriverGL::enableDirectMouse(bool /*enable*/) { return nullptr; }
IKeyboardDevice* CDriverGL::enableDirectKeyboard(bool /*enable*/) { return nullptr; }
IInputDeviceManager* CDriverGL::getInputDeviceManager() { return nullptr; }

}  // namespace QX3D
