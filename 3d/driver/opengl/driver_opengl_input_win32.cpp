// The driver's DirectInput side: the emitter at index 1 of the aggregate, the
// low-level mouse and keyboard switches, the input device manager accessor,
// the poll at the end of every frame, and the emitter's release before the
// window goes (its devices hold the window for their cooperative level).
// Device creation failures answer null; a DirectInput that cannot be
// initialised leaves the driver with the window emitter only, its text
// written to the info log.
#include <windows.h>

#include "3d/driver/opengl/driver_opengl.h"
#include "misc/di_event_emitter.h"
#include "misc/log.h"
#include "misc/win_event_emitter.h"

namespace QX3D {

static QXMISC::CDIEventEmitter* directInputEmitter(QXMISC::CEventEmitterMulti& sources) {
  if (sources.emitterCount() < 2) return nullptr;
  return static_cast<QXMISC::CDIEventEmitter*>(sources.emitterAt(1));
}

void CDriverGL::addDirectInputEmitter() {
  if (_EventSources.emitterCount() < 1) return;
  QXMISC::CWinEventEmitter* win = static_cast<QXMISC::CWinEventEmitter*>(_EventSources.emitterAt(0));
  try {
    _EventSources.appendEmitter(QXMISC::CDIEventEmitter::create(GetModuleHandleA(nullptr), _WindowHandle, win), true);
  } catch (const QXMISC::EDirectInput& e) {
    qxInfo("%s", e.what());
  }
}

void CDriverGL::pollInputDevices() {
  if (QXMISC::CDIEventEmitter* di = directInputEmitter(_EventSources)) di->poll(nullptr);
}

void CDriverGL::releaseDirectInputEmitter() {
  if (QXMISC::CDIEventEmitter* di = directInputEmitter(_EventSources)) _EventSources.eraseEmitter(di);
}

// The switch of one low-level device: when `enable`, the device from `get`
// (null when DirectInput refuses it); otherwise `release` and null.
template <class TDevice>
static TDevice* switchDevice(QXMISC::CEventEmitterMulti& sources, bool enable,
                             TDevice* (QXMISC::CDIEventEmitter::*get)(), void (QXMISC::CDIEventEmitter::*release)()) {
  QXMISC::CDIEventEmitter* di = directInputEmitter(sources);
  if (!di) return nullptr;
  if (!enable) {
    (di->*release)();
    return nullptr;
  }
  try {
    return (di->*get)();
  } catch (const QXMISC::EDirectInput&) {
    return nullptr;
  }
}

IMouseDevice* CDriverGL::enableDirectMouse(bool enable) {
  return switchDevice(_EventSources, enable, &QXMISC::CDIEventEmitter::getMouse, &QXMISC::CDIEventEmitter::releaseMouse);
}

IKeyboardDevice* CDriverGL::enableDirectKeyboard(bool enable) {
  return switchDevice(_EventSources, enable, &QXMISC::CDIEventEmitter::getKeyboard,
                      &QXMISC::CDIEventEmitter::releaseKeyboard);
}

IInputDeviceManager* CDriverGL::getInputDeviceManager() {
  return directInputEmitter(_EventSources);
}

}  // namespace QX3D
