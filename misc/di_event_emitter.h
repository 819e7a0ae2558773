// CDIEventEmitter: the driver's DirectInput emitter (index 1 of its aggregate
// emitter) and its input device manager.
//
// create loads DirectInput 8 at run time (through the seam of di_platform.h)
// and makes the DirectInput object.  The library is process-wide state: it is
// loaded by the first successful creation and unloaded when the last emitter
// that was created successfully is destroyed (a failed creation leaves the
// count as it was, and leaves no library loaded that no emitter uses).
//
// The manager side creates and releases the DirectInput mouse, keyboard and
// game devices; they are polled by poll (the driver calls it at the end of
// every frame) through a CInputDeviceServer, and the events they make wait in
// the internal server until the engine's transferEvents.  When a device goes
// (releaseMouse, closeInputDevice, the emitter's destruction), the events
// still waiting there that name it (raw mouse moves, game device events) go
// with it, so the engine never receives a pointer to a deleted device; its
// other events stay.  While a DirectInput mouse exists the window emitter's
// mouse messages are off.
//
// Exceptions (texts as listed): EDirectInputLibNotFound, EDirectInputInitFailed
// from create; the device ones from the device creations.  All derive from
// EDirectInput, EInputDevice and Exception.
//
// Single thread: the window's.  Windows only (di_event_emitter_win32.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "misc/input_device.h"
#include "misc/debug.h"
#include "misc/event_emitter.h"
#include "misc/event_server.h"
#include "misc/input_device_server.h"
#include "misc/smart_ptr.h"
#include "misc/win_event_emitter.h"

struct IDirectInput8A;

namespace QXMISC {

class CDIMouse;
class CDIKeyboard;

class EInputDevice : public Exception {
 public:
  explicit EInputDevice(const std::string& text) : Exception(text) {}
};
class EDirectInput : public EInputDevice {
 public:
  explicit EDirectInput(const std::string& text) : EInputDevice(text) {}
};
class EDirectInputLibNotFound : public EDirectInput {
 public:
  EDirectInputLibNotFound() : EDirectInput("can't found the direct input dll") {}
};
class EDirectInputInitFailed : public EDirectInput {
 public:
  EDirectInputInitFailed() : EDirectInput("Direct input initialization failed") {}
};
class EDirectInputCooperativeLevelFailed : public EDirectInput {
 public:
  EDirectInputCooperativeLevelFailed() : EDirectInput("Direct Input Device Cooperative level couldn't be set") {}
};
class EDirectInputNoMouse : public EDirectInput {
 public:
  EDirectInputNoMouse() : EDirectInput("No mouse found") {}
};
class EDirectInputNoKeyboard : public EDirectInput {
 public:
  EDirectInputNoKeyboard() : EDirectInput("No keyboard found") {}
};
class EDirectInputGameDeviceNotCreated : public EDirectInput {
 public:
  EDirectInputGameDeviceNotCreated() : EDirectInput("Unable to create a game device") {}
};

// The emitter's internal queue, forwarded to the engine's server.
class CDIEventServer : public CForwardingEventServer {};

class CDIEventEmitter : public IEventEmitter, public IInputDeviceManager {
 public:
  // `instance` and `hWnd` are the HINSTANCE and HWND; `winEmitter` the
  // window emitter (held weakly; may be null).
  static CDIEventEmitter* create(void* instance, void* hWnd, CWinEventEmitter* winEmitter);
  ~CDIEventEmitter() override;

  void transferEvents(CEventServer& server) override;

  IMouseDevice* getMouse() override;
  void releaseMouse() override;
  IKeyboardDevice* getKeyboard() override;
  void releaseKeyboard() override;
  void listGameDevices(std::vector<CGameDeviceInfo>& devices) override;
  IGameDevice* openGameDevice(const std::string& name) override;
  void closeInputDevice(IInputDevice* device) override;

  // Polls the devices; their events go to `server` (null: the internal server).
  void poll(CEventServer* server = nullptr);
  // Mouse buttons from the DirectInput mouse (else the window emitter's),
  // modifiers from the DirectInput keyboard (else the window emitter's).
  TButtonFlags buildButtonsFlags() const;

  // Process-wide library state.
  static void* _DirectInputLibHandle;
  static void* _DirectInput8Create;
  static int32_t _EmitterCount;

  void* _hWnd;
  TButtonFlags _ButtonsFlags;
  CWeakPtr<CWinEventEmitter> _WinEmitter;
  CDIEventServer _InternalServer;
  CInputDeviceServer _DeviceServer;
  IDirectInput8A* _DInput8;
  CDIMouse* _MouseDevice;
  CDIKeyboard* _KeyboardDevice;

 private:
  CDIEventEmitter(void* hWnd, CWinEventEmitter* winEmitter);
  // Drops the waiting events that name `device`.
  void dropEventsOf(const IInputDevice* device);
  bool _Counted;
};

}  // namespace QXMISC
