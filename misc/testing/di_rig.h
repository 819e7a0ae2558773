// Test rig for the buffered DirectInput devices on the stand-in DirectInput:
// a visible window, a DirectInput emitter with its mouse and keyboard, and an
// engine server whose events the test reads as text (CEventCapture lines).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "misc/di_event_emitter.h"
#include "misc/di_keyboard_device.h"
#include "misc/di_mouse_device.h"
#include "misc/testing/event_capture.h"
#include "misc/testing/fake_dinput.h"
#include "misc/testing/test_window.h"

namespace QXMISCTEST {

struct CDIRig {
  CFakeDirectInputInstall Fake;
  CTestWindow Wnd;
  std::unique_ptr<QXMISC::CDIEventEmitter> DI;
  QXMISC::CEventServer Engine;
  QXMISC::CEventCapture Capture;

  CDIRig() {
    DI.reset(QXMISC::CDIEventEmitter::create(GetModuleHandleA(nullptr), Wnd.Handle, nullptr));
    Capture.listenTo(Engine);
    Engine.addEmitter(DI.get());
  }
  QXMISC::CDIMouse& mouse() { return *static_cast<QXMISC::CDIMouse*>(DI->getMouse()); }
  QXMISC::CDIKeyboard& keyboard() { return *static_cast<QXMISC::CDIKeyboard*>(DI->getKeyboard()); }
  CFakeDevice& fakeMouse() { return *Fake.last()->Mouse; }
  CFakeDevice& fakeKeyboard() { return *Fake.last()->Keyboard; }
  // One frame: the poll, then the engine's processing; the lines it produced.
  std::vector<std::string> frame() {
    DI->poll();
    Engine.processEvents();
    return Capture.take();
  }
};

}  // namespace QXMISCTEST
