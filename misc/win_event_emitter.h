// CWinEventEmitter: turns the Win32 messages of a window into events.
//
// The driver's window procedure hands it every message (processMessage); it
// queues keys, characters, mouse buttons, moves and wheel, activation, focus
// and destruction in its internal CWinEventServer.  transferEvents drains the
// thread's message queue for the window (which runs the window procedure and
// so processMessage) and moves the queued events into the engine's server.
//
// Mouse positions are fractions of the client area: X 0 at the left edge and
// 1 at the right, Y 0 at the bottom and 1 at the top.  A client area of zero
// width or height counts that coordinate as its origin (X 0, Y 1) instead of
// dividing by zero.
//
// The key and button flags are refreshed from the asynchronous key state
// before every message, on activation and on focus gain, and adjusted by the
// key and button messages themselves.  The DirectInput emitter turns mouse
// messages off while it holds a DirectInput mouse.
#pragma once
#include <cstdint>

#include "misc/event_emitter.h"
#include "misc/event_server.h"

namespace QXMISC {

// The emitter's internal queue: its own callbacks first, then each event is
// handed to _Destination (which then owns and deletes it).
class CWinEventServer : public CForwardingEventServer {};

class CWinEventEmitter : public IEventEmitter {
 public:
  CWinEventEmitter();
  ~CWinEventEmitter() override {}

  void transferEvents(CEventServer& server) override;

  // One message in, at most one event queued in `server` (null: the internal
  // server).  Window handles are HWNDs, the parameters Win32's WPARAM/LPARAM.
  void processMessage(void* hWnd, uint32_t msg, uintptr_t wParam, intptr_t lParam,
                      CEventServer* server = nullptr);
  void updateButtonStates();
  TButtonFlags getButtons() const;
  TButtonFlags getModifiers() const;
  void setHWnd(void* hWnd) { _HWnd = hWnd; }
  void enableMouseEvents(bool enabled) { _MouseEventsEnabled = enabled; }
  bool mouseEventsEnabled() const { return _MouseEventsEnabled; }

  CWinEventServer _InternalServer;
  void* _HWnd;
  bool _CtrlDown;
  bool _ShiftDown;
  bool _AltDown;
  bool _LeftDown;
  bool _RightDown;
  bool _MiddleDown;
  bool _MouseEventsEnabled;

 private:
  void queueMouseEvent(void* hWnd, uint32_t msg, uintptr_t wParam, intptr_t lParam, CEventServer& server);
};

// The position of a mouse message as fractions of a client area of
// `width` x `height` (see above for an empty area).
void clientFractions(int32_t x, int32_t y, int32_t width, int32_t height, float& fx, float& fy);

}  // namespace QXMISC
