// The native build has no window messages: the emitter only moves what was
// queued in its internal server, and no key is ever held.
#include "misc/win_event_emitter.h"

namespace QXMISC {

CWinEventEmitter::CWinEventEmitter()
    : _HWnd(nullptr), _CtrlDown(false), _ShiftDown(false), _AltDown(false), _LeftDown(false), _RightDown(false),
      _MiddleDown(false), _MouseEventsEnabled(true) {}

void CWinEventEmitter::updateButtonStates() {
  _CtrlDown = _ShiftDown = _AltDown = _LeftDown = _RightDown = _MiddleDown = false;
}

void CWinEventEmitter::transferEvents(CEventServer& server) {
  _InternalServer._Destination = &server;
  _InternalServer.processEvents();
}

void CWinEventEmitter::processMessage(void*, uint32_t, uintptr_t, intptr_t, CEventServer*) {}

void CWinEventEmitter::queueMouseEvent(void*, uint32_t, uintptr_t, intptr_t, CEventServer&) {}

}  // namespace QXMISC
