// CDIEventEmitter: DirectInput loading, the device manager and the poll (see
// di_event_emitter.h).
#include "misc/di_event_emitter.h"

#include "misc/di_game_device.h"
#include "misc/di_include.h"
#include "misc/di_keyboard_device.h"
#include "misc/di_mouse_device.h"
#include "misc/di_platform.h"

namespace QXMISC {

void* CDIEventEmitter::_DirectInputLibHandle = nullptr;
void* CDIEventEmitter::_DirectInput8Create = nullptr;
int32_t CDIEventEmitter::_EmitterCount = 0;

namespace {

typedef HRESULT(WINAPI* TDirectInput8Create)(HINSTANCE, DWORD, REFIID, LPVOID*, LPUNKNOWN);

// Loads the library once. The handle and the entry point are stored only when both were obtained,
// so a failed lookup leaves the shared state untouched and a later call can try again.
bool loadLibrary() {
  if (CDIEventEmitter::_DirectInputLibHandle) return true;
  CDirectInputPlatform& p = directInputPlatform();
  void* lib = p.loadLibrary(p.LibraryName);
  if (!lib) return false;
  void* entry = p.getEntryPoint(lib, "DirectInput8Create");
  if (!entry) {
    p.freeLibrary(lib);
    return false;
  }
  CDIEventEmitter::_DirectInputLibHandle = lib;
  CDIEventEmitter::_DirectInput8Create = entry;
  return true;
}

// Clears the handle and the entry point together; loadLibrary tests only the handle, and the next
// creation then loads both afresh.
void unloadLibrary() {
  qxAssert(CDIEventEmitter::_DirectInputLibHandle != 0);
  if (CDIEventEmitter::_DirectInputLibHandle) directInputPlatform().freeLibrary(CDIEventEmitter::_DirectInputLibHandle);
  CDIEventEmitter::_DirectInputLibHandle = nullptr;
  CDIEventEmitter::_DirectInput8Create = nullptr;
}

// One enumerated controller: its descriptor and instance GUID.
struct CEnumeratedDevice {
  CGameDeviceInfo Info;
  GUID Instance;
};

BOOL CALLBACK collectDevice(LPCDIDEVICEINSTANCEA inst, LPVOID context) {
  CEnumeratedDevice d;
  // The low byte of dwDevType is the device type; the byte above it is a subtype and must not take
  // part in the comparison.
  const BYTE type = static_cast<BYTE>(inst->dwDevType & 0xFF);
  d.Info.Kind = type == DI8DEVTYPE_JOYSTICK ? JoystickKind
                : type == DI8DEVTYPE_GAMEPAD ? GamePadKind
                                             : OtherKind;
  d.Info.Name = inst->tszInstanceName;
  d.Info.Product = inst->tszProductName;
  // Not known during enumeration; listGameDevices sets it later by comparing two lists.
  d.Info.Attached = false;
  d.Instance = inst->guidInstance;
  static_cast<std::vector<CEnumeratedDevice>*>(context)->push_back(d);
  return DIENUM_CONTINUE;
}

HRESULT enumerateGameDevices(IDirectInput8A* di, DWORD flags, std::vector<CEnumeratedDevice>& out) {
  out.clear();
  return di->EnumDevices(DI8DEVCLASS_GAMECTRL, &collectDevice, &out, flags);
}

}  // namespace

CDIEventEmitter::CDIEventEmitter(void* hWnd, CWinEventEmitter* winEmitter)
    : _hWnd(hWnd), _ButtonsFlags(NoButton), _WinEmitter(winEmitter), _DInput8(nullptr), _MouseDevice(nullptr),
      _KeyboardDevice(nullptr), _Counted(false) {}

CDIEventEmitter* CDIEventEmitter::create(void* instance, void* hWnd, CWinEventEmitter* winEmitter) {
  // Taken before loading, so that the failure path can tell a library this call brought in from
  // one already there.
  const bool wasLoaded = _DirectInputLibHandle != nullptr;
  if (!loadLibrary()) throw EDirectInputLibNotFound();
  CDIEventEmitter* e = new CDIEventEmitter(hWnd, winEmitter);
  TDirectInput8Create createDI = reinterpret_cast<TDirectInput8Create>(_DirectInput8Create);
  void* di = nullptr;
  HRESULT r = createDI(static_cast<HINSTANCE>(instance), 0x0800, IID_IDirectInput8A, &di, nullptr);
  if (FAILED(r) || !di) {
    // The destructor finds _Counted false and _DInput8 null here, so it neither lowers the emitter
    // count nor releases anything of DirectInput.
    delete e;
    // No emitter uses a library this call loaded: let it go again.
    if (!wasLoaded && _EmitterCount == 0) unloadLibrary();
    throw EDirectInputInitFailed();
  }
  e->_DInput8 = static_cast<IDirectInput8A*>(di);
  // Set together with the increment below; the destructor lowers the count only for emitters
  // marked this way.
  e->_Counted = true;
  ++_EmitterCount;
  return e;
}

// The order matters: the mouse and keyboard go first through their own release, which clears their
// pointers, so the loop deletes only the remaining devices. The DirectInput object is released
// after its devices, and the library goes last because the code of those objects lives in it.
CDIEventEmitter::~CDIEventEmitter() {
  releaseMouse();
  releaseKeyboard();
  while (_DeviceServer.deviceCount() > 0) {
    // Index 0 is taken each time because every pass removes a device from the list.
    IInputDevice* d = _DeviceServer.deviceAt(0);
    _DeviceServer.removeDevice(d);
    dropEventsOf(d);
    delete d;
  }
  if (_DInput8) _DInput8->Release();
  _DInput8 = nullptr;
  if (_Counted && --_EmitterCount == 0) unloadLibrary();
}

void CDIEventEmitter::transferEvents(CEventServer& server) {
  // The destination has to be set before processEvents, which forwards the waiting events to it.
  _InternalServer._Destination = &server;
  _InternalServer.processEvents();
}

void CDIEventEmitter::poll(CEventServer* server) {
  // Keeps a copy of the window emitter's buttons for buildButtonsFlags; if that emitter is gone,
  // the last copy stays in use.
  if (CWinEventEmitter* win = _WinEmitter.get()) _ButtonsFlags = win->getButtons();
  _DeviceServer.poll(server ? server : &_InternalServer);
}

// Mouse and keyboard fall back separately. With a DirectInput mouse holding its left button, no
// DirectInput keyboard, and window flags of RightButton and CtrlKey, the result is LeftButton and
// CtrlKey: the window's mouse bits are ignored, its modifier bits kept.
TButtonFlags CDIEventEmitter::buildButtonsFlags() const {
  TButtonFlags f = NoButton;
  if (_MouseDevice) {
    if (_MouseDevice->isButtonPushed(0)) f = f | LeftButton;
    if (_MouseDevice->isButtonPushed(1)) f = f | RightButton;
    if (_MouseDevice->isButtonPushed(2)) f = f | MiddleButton;
  } else {
    f = f | (_ButtonsFlags & (LeftButton | RightButton | MiddleButton));
  }
  if (_KeyboardDevice) {
    f = f | _KeyboardDevice->getModifierFlags();
  } else {
    f = f | (_ButtonsFlags & (CtrlKey | ShiftKey | AltKey));
  }
  return f;
}

// Creates the mouse on the first call and returns the same one until it is released. If creation
// throws an EDirectInput, _MouseDevice stays null, the window's mouse messages are switched on,
// and the exception goes on to the caller.
IMouseDevice* CDIEventEmitter::getMouse() {
  if (_MouseDevice) return _MouseDevice;
  try {
    _MouseDevice = CDIMouse::createMouse(_DInput8, _hWnd, this);
  } catch (const EDirectInput&) {
    if (CWinEventEmitter* win = _WinEmitter.get()) win->enableMouseEvents(true);
    throw;
  }
  _DeviceServer.addDevice(_MouseDevice);
  // Window mouse messages stop only once the DirectInput mouse is in the server, so a failed
  // creation does not leave the program without mouse input.
  if (CWinEventEmitter* win = _WinEmitter.get()) win->enableMouseEvents(false);
  return _MouseDevice;
}

void CDIEventEmitter::releaseMouse() {
  if (!_MouseDevice) return;
  if (CWinEventEmitter* win = _WinEmitter.get()) {
    win->updateButtonStates();
    win->enableMouseEvents(true);
  }
  // The device leaves the server and its waiting events are dropped before the delete, because
  // those events hold a plain pointer to it.
  _DeviceServer.removeDevice(_MouseDevice);
  dropEventsOf(_MouseDevice);
  delete _MouseDevice;
  _MouseDevice = nullptr;
}

void CDIEventEmitter::dropEventsOf(const IInputDevice* device) {
  // The class id is checked before each downcast, as only these event classes have a Mouse or
  // Device member to compare. Both sides are compared as IInputDevice pointers, since the address
  // of a base part can differ from that of the derived interface.
  _InternalServer.dropEvents([device](const CEvent& e) {
    const TEventClassId id = e.ClassId;
    if (id == CRawMouseMoveEvent::Id)
      return static_cast<const IInputDevice*>(static_cast<const CRawMouseMoveEvent&>(e).Mouse) == device;
    if (id == CGameButtonDownEvent::Id || id == CGameButtonUpEvent::Id || id == CGameAxisEvent::Id ||
        id == CGameSliderEvent::Id || id == CGamePOVEvent::Id)
      return static_cast<const IInputDevice*>(static_cast<const CGameDeviceEvent&>(e).Device) == device;
    return false;
  });
}

IKeyboardDevice* CDIEventEmitter::getKeyboard() {
  if (_KeyboardDevice) return _KeyboardDevice;
  // If creation throws, the pointer stays null and the next call tries again.
  _KeyboardDevice = CDIKeyboard::createKeyboard(_DInput8, _hWnd, this, _WinEmitter.get());
  _DeviceServer.addDevice(_KeyboardDevice);
  return _KeyboardDevice;
}

void CDIEventEmitter::releaseKeyboard() {
  if (!_KeyboardDevice) return;
  if (CWinEventEmitter* win = _WinEmitter.get()) win->updateButtonStates();
  _DeviceServer.removeDevice(_KeyboardDevice);
  delete _KeyboardDevice;
  _KeyboardDevice = nullptr;
}

// Enumerates twice, once for all known controllers and once for the attached ones, and marks a
// controller as attached when both its instance name and product name appear in the second list.
// Without a DirectInput object the list comes back empty.
void CDIEventEmitter::listGameDevices(std::vector<CGameDeviceInfo>& devices) {
  qxAssert(_DInput8);
  devices.clear();
  if (!_DInput8) return;
  std::vector<CEnumeratedDevice> all, attached;
  enumerateGameDevices(_DInput8, DIEDFL_ALLDEVICES, all);
  enumerateGameDevices(_DInput8, DIEDFL_ATTACHEDONLY, attached);
  for (CEnumeratedDevice& d : all) {
    for (const CEnumeratedDevice& a : attached)
      if (a.Info.Name == d.Info.Name && a.Info.Product == d.Info.Product) d.Info.Attached = true;
    devices.push_back(d.Info);
  }
}

// Returns the first controller whose instance name equals the given one, or null if none does. The
// descriptors carry no GUID, so a second enumeration supplies it and the two lists are paired by
// index; this relies on both enumerations giving the same order.
IGameDevice* CDIEventEmitter::openGameDevice(const std::string& name) {
  qxAssert(_DInput8);
  if (!_DInput8) return nullptr;
  std::vector<CGameDeviceInfo> deviceDescs;
  listGameDevices(deviceDescs);
  std::vector<CEnumeratedDevice> deviceGUID;
  HRESULT r = enumerateGameDevices(_DInput8, DIEDFL_ALLDEVICES, deviceGUID);
  qxAssert(r == DI_OK);
  qxAssert(deviceDescs.size() == deviceGUID.size());
  for (size_t i = 0; i < deviceDescs.size() && i < deviceGUID.size(); ++i) {
    if (deviceDescs[i].Name != name) continue;
    CDIGameDevice* gd = CDIGameDevice::createGameDevice(_DInput8, _hWnd, this, deviceDescs[i],
                                                        &deviceGUID[i].Instance);
    _DeviceServer.addDevice(gd);
    return gd;
  }
  return nullptr;
}

void CDIEventEmitter::closeInputDevice(IInputDevice* gd) {
  qxAssert(gd);
  if (!gd) return;
  // The mouse and the keyboard go through their own release, so that the
  // manager forgets them; a device this manager does not hold is left alone.
  if (gd == static_cast<IInputDevice*>(_MouseDevice)) return releaseMouse();
  if (gd == static_cast<IInputDevice*>(_KeyboardDevice)) return releaseKeyboard();
  // Asked before the removal, because afterwards the server would no longer know the device and
  // nothing would be deleted.
  const bool held = _DeviceServer.isDevice(gd);
  _DeviceServer.removeDevice(gd);
  if (!held) return;
  dropEventsOf(gd);
  delete gd;
}

}  // namespace QXMISC
