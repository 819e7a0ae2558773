// A stand-in DirectInput for tests: the DirectInput object and its devices
// (the system mouse and keyboard and any game controllers the test
// describes) over plain memory.  The test feeds buffered items with their time
// stamps, sets a controller's state, unplugs it or makes single calls fail.
// The mouse and keyboard keep their device state as their items say, fed or
// lost: items past the buffer size are lost and the next read answers
// DI_BUFFEROVERFLOW, as DirectInput does.
// Install it with CFakeDirectInputInstall: the devices' library seam
// (misc/di_platform.h) then loads a stand-in library whose DirectInput8Create
// hands out this object, and the keyboard's clock reads Now.
#pragma once
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "misc/di_include.h"
#include "misc/di_platform.h"

namespace QXMISCTEST {

// One control of a stand-in controller.
struct CFakeObject {
  GUID Type;
  DWORD Offset;
  DWORD DIType;  // DIDFT_* flags
  std::string Name;
  LONG Min = 0, Max = 0;
  HRESULT RangeByOffset = DI_OK;  // DIERR_NOTFOUND: asked again by identifier
  HRESULT RangeById = DI_OK;
  // Copied into dwSize of the enumerated record, so a test can present a record that claims
  // another size.
  DWORD RecordSize = sizeof(DIDEVICEOBJECTINSTANCEA);
};

struct CFakeDeviceDesc {
  GUID Instance;
  std::string Name, Product;
  BYTE Type = DI8DEVTYPE_JOYSTICK;
  bool Attached = true;
  std::vector<CFakeObject> Objects;
};

class CFakeDevice : public IDirectInputDevice8A {
 public:
  explicit CFakeDevice(const CFakeDeviceDesc* desc) : Desc(desc) { std::memset(&State, 0, sizeof(State)); }
  // Points into the Controllers vector of the CFakeDirectInput that created the device, so that
  // vector must not grow or shrink while the device is in use.
  const CFakeDeviceDesc* Desc;  // null for the mouse and the keyboard
  std::deque<DIDEVICEOBJECTDATA> Items;
  // One block of storage for all three kinds. A DIJOYSTATE2 is larger than both the 256 key bytes
  // and a DIMOUSESTATE2, which the two accessors below lay over it. For a controller, feed leaves
  // it alone and the test sets it directly.
  DIJOYSTATE2 State;
  bool Acquired = false;
  bool Unplugged = false;  // Acquire fails, reads answer DIERR_INPUTLOST
  HRESULT DataResult = DI_OK;
  HRESULT CooperativeResult = DI_OK;
  // Set through DIPROP_BUFFERSIZE. While it is 0, feed queues without a limit.
  DWORD BufferSize = 0;
  HWND Window = nullptr;
  int Polls = 0;
  bool Released = false;
  bool WindowAliveAtRelease = false;  // the cooperative window still existed when released
  DWORD Sequence = 0;
  enum TKind { Controller, SysMouse, SysKeyboard } Kind = Controller;
  bool Overflowed = false;  // items were lost since the last read

  // The mouse's (absolute axes) and the keyboard's device states.
  DIMOUSESTATE2& mouseState() { return *reinterpret_cast<DIMOUSESTATE2*>(&State); }
  BYTE* keyState() { return reinterpret_cast<BYTE*>(&State); }

  // Updates the device state first and queues the item second, whether or not the device is
  // acquired.
  void feed(DWORD offset, DWORD data, DWORD time) {
    if (Kind == SysKeyboard && offset < 256) keyState()[offset] = static_cast<BYTE>(data);
    if (Kind == SysMouse) {
      DIMOUSESTATE2& m = mouseState();
      // The axes are absolute, so a new value replaces the old one: feeding X 5 and then 3 leaves
      // lX at 3, not 8.
      if (offset == DIMOFS_X) m.lX = static_cast<LONG>(data);
      if (offset == DIMOFS_Y) m.lY = static_cast<LONG>(data);
      if (offset == DIMOFS_Z) m.lZ = static_cast<LONG>(data);
      if (offset >= DIMOFS_BUTTON0 && offset <= DIMOFS_BUTTON7)
        m.rgbButtons[offset - DIMOFS_BUTTON0] = static_cast<BYTE>(data);
    }
    // The state above has already changed when an item is dropped here. With a buffer of 2 and
    // three key items fed, the third is missing from Items but still shows in the key state.
    // Controllers are exempt and their queue keeps growing.
    if (Kind != Controller && BufferSize > 0 && Items.size() >= BufferSize) {
      Overflowed = true;
      return;
    }
    DIDEVICEOBJECTDATA d;
    std::memset(&d, 0, sizeof(d));
    d.dwOfs = offset;
    d.dwData = data;
    d.dwTimeStamp = time;
    // Numbered from 1, and only for items that are queued; a dropped item uses up no number.
    d.dwSequence = ++Sequence;
    Items.push_back(d);
  }

  STDMETHOD_(HRESULT, QueryInterface)(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHOD_(ULONG, AddRef)() override { return 1; }
  // Does not delete the object: CFakeDirectInput::Created owns it, so a test can still read these
  // flags after the code under test has let go. The window is checked now because it may be gone
  // by the time the test looks.
  STDMETHOD_(ULONG, Release)() override {
    Released = true;
    WindowAliveAtRelease = Window && IsWindow(Window);
    return 0;
  }
  STDMETHOD(GetCapabilities)(LPDIDEVCAPS) override { return E_NOTIMPL; }
  // The flags are ignored and the controls are passed in the order of Objects. The record lives on
  // this stack frame, so a callback that wants to keep it must copy it.
  STDMETHOD(EnumObjects)(LPDIENUMDEVICEOBJECTSCALLBACKA callback, LPVOID ref, DWORD) override {
    if (!Desc) return DI_OK;
    for (const CFakeObject& o : Desc->Objects) {
      DIDEVICEOBJECTINSTANCEA inst;
      std::memset(&inst, 0, sizeof(inst));
      inst.dwSize = o.RecordSize;
      inst.guidType = o.Type;
      inst.dwOfs = o.Offset;
      inst.dwType = o.DIType;
      std::strncpy(inst.tszName, o.Name.c_str(), MAX_PATH - 1);
      if (callback(&inst, ref) != DIENUM_CONTINUE) break;
    }
    return DI_OK;
  }
  STDMETHOD(GetProperty)(REFGUID prop, LPDIPROPHEADER h) override {
    // Compared by address, not by value: DIPROP_RANGE is a small integer dressed up as a GUID
    // reference, and reading a GUID through it would fault.
    if (!Desc || &prop != &DIPROP_RANGE) return DIERR_UNSUPPORTED;
    for (const CFakeObject& o : Desc->Objects) {
      const bool byOffset = h->dwHow == DIPH_BYOFFSET && h->dwObj == o.Offset;
      const bool byId = h->dwHow == DIPH_BYID && h->dwObj == o.DIType;
      if (!byOffset && !byId) continue;
      // The two ways of asking have separate results. With RangeByOffset at DIERR_NOTFOUND, a
      // DIPH_BYOFFSET request fails while a DIPH_BYID request for the same control's DIType still
      // gets Min and Max.
      HRESULT r = byOffset ? o.RangeByOffset : o.RangeById;
      if (r != DI_OK) return r;
      // The header is the first member of DIPROPRANGE, so the cast is valid as long as the caller
      // passed a whole DIPROPRANGE.
      DIPROPRANGE* range = reinterpret_cast<DIPROPRANGE*>(h);
      range->lMin = o.Min;
      range->lMax = o.Max;
      return DI_OK;
    }
    return DIERR_NOTFOUND;
  }
  STDMETHOD(SetProperty)(REFGUID prop, LPCDIPROPHEADER h) override {
    if (&prop == &DIPROP_BUFFERSIZE) BufferSize = reinterpret_cast<const DIPROPDWORD*>(h)->dwData;
    return DI_OK;
  }
  STDMETHOD(Acquire)() override {
    if (Unplugged) return DIERR_UNPLUGGED;
    Acquired = true;
    return DI_OK;
  }
  STDMETHOD(Unacquire)() override {
    Acquired = false;
    return DI_OK;
  }
  STDMETHOD(GetDeviceState)(DWORD size, LPVOID out) override {
    if (!Acquired) return DIERR_NOTACQUIRED;
    // Copies the smaller of the two sizes: a keyboard read of 256 bytes gets just the key bytes,
    // and a larger request leaves the tail of `out` untouched.
    std::memcpy(out, &State, size < sizeof(State) ? size : sizeof(State));
    return DI_OK;
  }
  STDMETHOD(GetDeviceData)(DWORD, LPDIDEVICEOBJECTDATA out, LPDWORD inOut, DWORD) override {
    if (Unplugged) return DIERR_INPUTLOST;
    if (!Acquired) return DIERR_NOTACQUIRED;
    DWORD n = 0;
    // *inOut is the room on entry and the number copied on return. With three items queued and
    // room for two, the first call yields 2 and the next 1. The flags are ignored, so reading
    // always removes items.
    while (n < *inOut && !Items.empty()) {
      out[n++] = Items.front();
      Items.pop_front();
    }
    *inOut = n;
    // The overflow is reported once, along with the items that did fit. A DataResult set by the
    // test takes precedence and leaves the overflow pending for a later read.
    if (Overflowed && DataResult == DI_OK) {
      Overflowed = false;
      return DI_BUFFEROVERFLOW;
    }
    return DataResult;
  }
  STDMETHOD(SetDataFormat)(LPCDIDATAFORMAT) override { return DI_OK; }
  STDMETHOD(SetEventNotification)(HANDLE) override { return E_NOTIMPL; }
  STDMETHOD(SetCooperativeLevel)(HWND wnd, DWORD) override {
    Window = wnd;
    return CooperativeResult;
  }
  STDMETHOD(GetObjectInfo)(LPDIDEVICEOBJECTINSTANCEA, DWORD, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(GetDeviceInfo)(LPDIDEVICEINSTANCEA) override { return E_NOTIMPL; }
  STDMETHOD(RunControlPanel)(HWND, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(Initialize)(HINSTANCE, DWORD, REFGUID) override { return E_NOTIMPL; }
  STDMETHOD(CreateEffect)(REFGUID, LPCDIEFFECT, LPDIRECTINPUTEFFECT*, LPUNKNOWN) override { return E_NOTIMPL; }
  STDMETHOD(EnumEffects)(LPDIENUMEFFECTSCALLBACKA, LPVOID, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(GetEffectInfo)(LPDIEFFECTINFOA, REFGUID) override { return E_NOTIMPL; }
  STDMETHOD(GetForceFeedbackState)(LPDWORD) override { return E_NOTIMPL; }
  STDMETHOD(SendForceFeedbackCommand)(DWORD) override { return E_NOTIMPL; }
  STDMETHOD(EnumCreatedEffectObjects)(LPDIENUMCREATEDEFFECTOBJECTSCALLBACK, LPVOID, DWORD) override {
    return E_NOTIMPL;
  }
  STDMETHOD(Escape)(LPDIEFFESCAPE) override { return E_NOTIMPL; }
  STDMETHOD(Poll)() override {
    ++Polls;
    if (Unplugged) return DIERR_INPUTLOST;
    // DI_NOEFFECT is a success code: the device needs no polling.
    return Acquired ? DI_NOEFFECT : DIERR_NOTACQUIRED;
  }
  STDMETHOD(SendDeviceData)(DWORD, LPCDIDEVICEOBJECTDATA, LPDWORD, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(EnumEffectsInFile)(LPCSTR, LPDIENUMEFFECTSINFILECALLBACK, LPVOID, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(WriteEffectToFile)(LPCSTR, DWORD, LPDIFILEEFFECT, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(BuildActionMap)(LPDIACTIONFORMATA, LPCSTR, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(SetActionMap)(LPDIACTIONFORMATA, LPCSTR, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(GetImageInfo)(LPDIDEVICEIMAGEINFOHEADERA) override { return E_NOTIMPL; }
};

class CFakeDirectInput : public IDirectInput8A {
 public:
  std::vector<CFakeDeviceDesc> Controllers;
  // Every device created, kept until the stand-in goes.
  std::vector<std::unique_ptr<CFakeDevice>> Created;
  CFakeDevice* Mouse = nullptr;
  CFakeDevice* Keyboard = nullptr;
  HRESULT CreateResult = DI_OK;  // of CreateDevice
  HRESULT CooperativeResult = DI_OK;  // given to each new device
  bool Released = false;

  // The last device created for a controller instance name, or null.
  CFakeDevice* controller(const std::string& name) const {
    // The search runs to the end, so a controller that was created again answers with its newest
    // device.
    CFakeDevice* found = nullptr;
    for (const auto& d : Created)
      if (d->Desc && d->Desc->Name == name) found = d.get();
    return found;
  }

  STDMETHOD_(HRESULT, QueryInterface)(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHOD_(ULONG, AddRef)() override { return 1; }
  STDMETHOD_(ULONG, Release)() override {
    Released = true;
    return 0;
  }
  STDMETHOD(CreateDevice)(REFGUID guid, LPDIRECTINPUTDEVICE8A* out, LPUNKNOWN) override {
    *out = nullptr;
    // Checked before the lookup, so a forced failure adds nothing to Created.
    if (CreateResult != DI_OK) return CreateResult;
    const CFakeDeviceDesc* desc = nullptr;
    for (const CFakeDeviceDesc& c : Controllers)
      if (IsEqualGUID(c.Instance, guid)) desc = &c;
    const bool mouse = IsEqualGUID(guid, GUID_SysMouse), keyboard = IsEqualGUID(guid, GUID_SysKeyboard);
    if (!desc && !mouse && !keyboard) return DIERR_DEVICENOTREG;
    // The vector may move its pointers as it grows, but the devices stay where they are, so Mouse,
    // Keyboard and the pointers handed out remain valid.
    Created.emplace_back(new CFakeDevice(desc));
    CFakeDevice* d = Created.back().get();
    // Taken at creation: changing the factory's value later affects new devices only.
    d->CooperativeResult = CooperativeResult;
    if (mouse) {
      Mouse = d;
      d->Kind = CFakeDevice::SysMouse;
    }
    if (keyboard) {
      Keyboard = d;
      d->Kind = CFakeDevice::SysKeyboard;
    }
    *out = d;
    return DI_OK;
  }
  STDMETHOD(EnumDevices)(DWORD devClass, LPDIENUMDEVICESCALLBACKA callback, LPVOID ref, DWORD flags) override {
    if (devClass != DI8DEVCLASS_GAMECTRL) return DI_OK;
    for (const CFakeDeviceDesc& c : Controllers) {
      if ((flags & DIEDFL_ATTACHEDONLY) && !c.Attached) continue;
      DIDEVICEINSTANCEA inst;
      std::memset(&inst, 0, sizeof(inst));
      inst.dwSize = sizeof(inst);
      inst.guidInstance = c.Instance;
      // The low byte is the device type and the next one the subtype, here 1: type 0x14 becomes
      // 0x114.
      inst.dwDevType = c.Type | (1u << 8);
      std::strncpy(inst.tszInstanceName, c.Name.c_str(), MAX_PATH - 1);
      std::strncpy(inst.tszProductName, c.Product.c_str(), MAX_PATH - 1);
      if (callback(&inst, ref) != DIENUM_CONTINUE) break;
    }
    return DI_OK;
  }
  STDMETHOD(GetDeviceStatus)(REFGUID) override { return E_NOTIMPL; }
  STDMETHOD(RunControlPanel)(HWND, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(Initialize)(HINSTANCE, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(FindDevice)(REFGUID, LPCSTR, LPGUID) override { return E_NOTIMPL; }
  STDMETHOD(EnumDevicesBySemantics)(LPCSTR, LPDIACTIONFORMATA, LPDIENUMDEVICESBYSEMANTICSCBA, LPVOID,
                                    DWORD) override {
    return E_NOTIMPL;
  }
  STDMETHOD(ConfigureDevices)(LPDICONFIGUREDEVICESCALLBACK, LPDICONFIGUREDEVICESPARAMSA, DWORD, LPVOID) override {
    return E_NOTIMPL;
  }
};

// Puts a stand-in library behind the DirectInput seam for its lifetime.  Each
// DirectInput8Create hands out a new CFakeDirectInput (kept in Instances).
class CFakeDirectInputInstall {
 public:
  bool MissingLibrary = false;
  bool MissingEntryPoint = false;
  HRESULT CreateResult = DI_OK;  // of DirectInput8Create
  // Loads counts successful loads only, so a test can compare it with Frees to see that the
  // library was given back.
  int Loads = 0, Frees = 0;
  uint32_t Now = 0;  // the keyboard's clock
  std::vector<std::unique_ptr<CFakeDirectInput>> Instances;
  // Applied to each new stand-in before it is handed out.
  std::vector<CFakeDeviceDesc> Controllers;

  CFakeDirectInputInstall() {
    // The platform's hooks are plain functions without a context argument, so they find the
    // installation through this one pointer. Keep one installation alive at a time: a second would
    // take over the pointer, and its destructor would clear it.
    current() = this;
    QXMISC::CDirectInputPlatform& p = QXMISC::directInputPlatform();
    p.LibraryName = "stand-in dinput8.dll";
    p.loadLibrary = &load;
    p.getEntryPoint = &entry;
    p.freeLibrary = &unload;
    p.milliseconds = &clock;
  }
  ~CFakeDirectInputInstall() {
    // The hooks are taken out before the pointer they read is cleared. Whoever loaded the library
    // must free it before this runs, since unload counts through current(); CDIRig declares Fake
    // first so that it is destroyed last.
    QXMISC::resetDirectInputPlatform();
    current() = nullptr;
  }
  CFakeDirectInput* last() const { return Instances.empty() ? nullptr : Instances.back().get(); }

 private:
  static CFakeDirectInputInstall*& current() {
    static CFakeDirectInputInstall* c = nullptr;
    return c;
  }
  static void* load(const char*) {
    if (current()->MissingLibrary) return nullptr;
    ++current()->Loads;
    // The address serves merely as a non-null library handle; entry and unload ignore the handle
    // they are given.
    return current();
  }
  static void* entry(void*, const char* name) {
    if (current()->MissingEntryPoint || std::strcmp(name, "DirectInput8Create") != 0) return nullptr;
    return reinterpret_cast<void*>(&create);
  }
  static void unload(void*) { ++current()->Frees; }
  static uint32_t clock() { return current()->Now; }
  static HRESULT WINAPI create(HINSTANCE, DWORD version, REFIID iid, LPVOID* out, LPUNKNOWN) {
    *out = nullptr;
    if (current()->CreateResult != DI_OK) return current()->CreateResult;
    // Any other version or interface is refused, so a caller asking for the wrong one fails in the
    // test too.
    if (version != 0x0800 || !IsEqualGUID(iid, IID_IDirectInput8A)) return DIERR_INVALIDPARAM;
    current()->Instances.emplace_back(new CFakeDirectInput);
    // A copy: editing the installation's list afterwards changes the next instance, not this one.
    current()->Instances.back()->Controllers = current()->Controllers;
    *out = static_cast<IDirectInput8A*>(current()->Instances.back().get());
    return DI_OK;
  }
};

}  // namespace QXMISCTEST
