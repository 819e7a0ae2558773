// CDIGameDevice: a DirectInput game controller (see di_game_device.h).
#include "misc/di_game_device.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "misc/di_buffer.h"
#include "misc/di_event_emitter.h"
#include "misc/di_include.h"

namespace QXMISC {

namespace {

// The header keeps the previous state as 272 raw bytes so that it needs no DirectInput headers;
// beginPoll casts those bytes to DIJOYSTATE2, so a structure of another size must stop the build.
static_assert(sizeof(DIJOYSTATE2) == 272, "DIJOYSTATE2 is 272 bytes");
// The name field starts at byte 32 and holds 260 characters, which gives 292. The size checks on
// enumerated records rest on this layout.
static_assert(offsetof(DIDEVICEOBJECTINSTANCEA, tszName) + MAX_PATH == 292, "object record layout");

// In TAxis order, like the tables in axisIndex and beginPoll. objectName passes these texts to
// snprintf as formats, so none may contain a percent sign.
const char* const AxisNames[IGameDevice::MaxNumAxis] = {"X Axis",  "Y Axis",  "Z Axis",
                                                              "RX Axis", "RY Axis", "RZ Axis"};

// Record sizes of DIDEVICEOBJECTINSTANCEA up to the fields read.
const DWORD SizeWithType = offsetof(DIDEVICEOBJECTINSTANCEA, dwType) + sizeof(DWORD);  // 28
const DWORD SizeWithName = offsetof(DIDEVICEOBJECTINSTANCEA, tszName) + MAX_PATH;       // 292

// Returns the TAxis index of an axis type, or -1 for any other, GUID_Slider included.
// classifyObject relies on the -1 to file such an absolute axis as a slider.
int axisIndex(const GUID& type) {
  const GUID* axes[IGameDevice::MaxNumAxis] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,
                                                     &GUID_RxAxis, &GUID_RyAxis, &GUID_RzAxis};
  for (int i = 0; i < IGameDevice::MaxNumAxis; ++i)
    if (IsEqualGUID(type, *axes[i])) return i;
  return -1;
}

// (v - min) / (max - min), 0 for a range without width.
double rangeFraction(int32_t v, int32_t min, int32_t max) {
  // Both differences are taken in double, since a range spanning most of the 32-bit integers would
  // overflow in integer arithmetic.
  if (max == min) return 0;
  return (static_cast<double>(v) - min) / (static_cast<double>(max) - min);
}

// EnumObjects calls this once per object with the device as context. It continues even after an
// object was skipped, because a full button list says nothing about the axes or hats still to
// come.
BOOL CALLBACK classify(LPCDIDEVICEOBJECTINSTANCEA object, LPVOID context) {
  static_cast<CDIGameDevice*>(context)->classifyObject(object);
  return DIENUM_CONTINUE;
}

}  // namespace

CDIGameDevice::CDIGameDevice() : _Device(nullptr), _DIEventEmitter(nullptr) {
  std::memset(_PrevState, 0, sizeof(_PrevState));
}

// Gives a fully set up device or throws; the caller owns the result. The controller is not
// acquired here: the first beginPoll does that when its Poll reports it as not acquired.
CDIGameDevice* CDIGameDevice::createGameDevice(IDirectInput8A* di8, void* hWnd, CDIEventEmitter* diEventEmitter,
                                               const CGameDeviceInfo& info, const _GUID* instance) {
  qxAssert(diEventEmitter);
  qxAssert(di8);
  if (!di8 || !instance) throw EDirectInputGameDeviceNotCreated();
  CDIGameDevice* gd = new CDIGameDevice;
  try {
    if (di8->CreateDevice(*instance, &gd->_Device, nullptr) != DI_OK || !gd->_Device) {
      // The catch block deletes the object, and its destructor must find null here, not whatever a
      // failed call left behind.
      gd->_Device = nullptr;
      throw EDirectInputGameDeviceNotCreated();
    }
    // The format comes before the enumeration: readRange asks for ranges by offset, which
    // DirectInput resolves within the format set, and GetDeviceState later fills a DIJOYSTATE2 by
    // it.
    HRESULT r = gd->_Device->SetDataFormat(&c_dfDIJoystick2);
    qxAssert(r == DI_OK);
    if (FAILED(gd->_Device->SetCooperativeLevel(static_cast<HWND>(hWnd), DISCL_EXCLUSIVE | DISCL_FOREGROUND)))
      throw EDirectInputCooperativeLevelFailed();
    gd->_Info = info;
    gd->_DIEventEmitter = diEventEmitter;
    // Runs classifyObject for each object before returning, so the control lists are complete when
    // the caller gets the device.
    r = gd->_Device->EnumObjects(&classify, gd, DIDFT_ALL);
    qxAssert(r == DI_OK);
  } catch (...) {
    delete gd;
    throw;
  }
  return gd;
}

CDIGameDevice::~CDIGameDevice() {
  releaseDevice(_Device);
}

// The object's range (0 to 65535 when it cannot be read).
static void readRange(IDirectInputDevice8A* dev, const DIDEVICEOBJECTINSTANCEA& o, int32_t& min, int32_t& max) {
  DIPROPRANGE range;
  range.diph.dwSize = sizeof(range);
  range.diph.dwHeaderSize = sizeof(range.diph);
  range.diph.dwObj = o.dwOfs;
  range.diph.dwHow = DIPH_BYOFFSET;
  HRESULT r = dev->GetProperty(DIPROP_RANGE, &range.diph);
  // Only "not found" is asked again, this time by the identifier held in dwType. Any other failure
  // goes straight to the default range.
  if (r == DIERR_NOTFOUND) {
    range.diph.dwObj = o.dwType;
    range.diph.dwHow = DIPH_BYID;
    r = dev->GetProperty(DIPROP_RANGE, &range.diph);
  }
  if (FAILED(r)) {
    min = 0;
    max = 0xFFFF;
  } else {
    min = range.lMin;
    max = range.lMax;
  }
}

// The object's own name, or `fallback` (a printf format of the 1-based number).
static std::string objectName(const DIDEVICEOBJECTINSTANCEA& o, const char* fallback, size_t number) {
  if (o.dwSize >= SizeWithName) {
    // A name may fill the whole field without a terminator, so it is copied into a buffer one
    // longer and ended there.
    char name[MAX_PATH + 1];
    std::memcpy(name, o.tszName, MAX_PATH);
    name[MAX_PATH] = 0;
    if (std::strcmp(name, "N/A") != 0) return name;
  }
  char text[32];
  std::snprintf(text, sizeof(text), fallback, static_cast<int>(number));
  return text;
}

// The order of the tests matters: an absolute axis with one of the six known types is an axis, and
// one left over after the button test becomes a slider. Relative axes match no rule and are
// ignored.
void CDIGameDevice::classifyObject(const void* objectInstance) {
  const DIDEVICEOBJECTINSTANCEA& o = *static_cast<const DIDEVICEOBJECTINSTANCEA*>(objectInstance);
  // Every rule reads the object's type: shorter records are skipped.
  if (o.dwSize < SizeWithType) return;
  const int axis = axisIndex(o.guidType);
  if ((o.dwType & DIDFT_ABSAXIS) && axis >= 0) {
    CAxis& a = _Axes[axis];
    readRange(_Device, o, a.Min, a.Max);
    a.Name = objectName(o, AxisNames[axis], 0);
    a.Present = true;
  } else if (o.dwType & (DIDFT_PSHBUTTON | DIDFT_TGLBUTTON)) {
    // The limits equal the array lengths in DIJOYSTATE2, and beginPoll indexes those arrays by
    // list position. Objects beyond a limit are dropped.
    if (_Buttons.size() >= MaxNumButtons) return;
    CButton b;
    b.Name = objectName(o, "BUTTON %d", _Buttons.size() + 1);
    _Buttons.push_back(b);
  } else if (o.dwType & DIDFT_ABSAXIS) {
    if (_Sliders.size() >= MaxNumSliders) return;
    CSlider s;
    readRange(_Device, o, s.Min, s.Max);
    s.Name = objectName(o, "SLIDER %d", _Sliders.size() + 1);
    _Sliders.push_back(s);
  } else if (o.dwType & DIDFT_POV) {
    if (_POVs.size() >= MaxNumPOVs) return;
    CPOV p;
    p.Name = objectName(o, "POV %d", _POVs.size() + 1);
    _POVs.push_back(p);
  }
}

// Reports differences from the last reported state. Each early return leaves that state untouched,
// so changes made while the controller was out of reach appear at the next successful poll.
void CDIGameDevice::beginPoll(CEventServer* destination) {
  qxAssert(_Device);
  if (!_Device || !destination) return;
  HRESULT r = _Device->Poll();
  // Exclusive foreground access is lost when the window goes to the background, so acquiring again
  // belongs to normal running. One attempt is made per poll.
  if (r == DIERR_INPUTLOST || r == DIERR_NOTACQUIRED) {
    if (FAILED(_Device->Acquire())) return;
    r = _Device->Poll();
  }
  if (FAILED(r)) return;
  DIJOYSTATE2 state;
  if (FAILED(_Device->GetDeviceState(sizeof(state), &state))) return;
  DIJOYSTATE2& prev = *reinterpret_cast<DIJOYSTATE2*>(_PrevState);

  LONG* const now[MaxNumAxis] = {&state.lX, &state.lY, &state.lZ, &state.lRx, &state.lRy, &state.lRz};
  LONG* const was[MaxNumAxis] = {&prev.lX, &prev.lY, &prev.lZ, &prev.lRx, &prev.lRy, &prev.lRz};
  for (int i = 0; i < MaxNumAxis; ++i) {
    CAxis& a = _Axes[i];
    // Raw values are compared, not scaled ones, so an axis without width still sends an event when
    // its raw value moves.
    if (!a.Present || *now[i] == *was[i]) continue;
    // A zero range is handled here because rangeFraction's 0 would scale to -1. With 0 to 65535, a
    // raw 32767 gives about 0.49999 * 2 - 1, just below the centre.
    a.Value = a.Max == a.Min ? 0.f : static_cast<float>(rangeFraction(*now[i], a.Min, a.Max) * 2 - 1);
    destination->queueEvent(new CGameAxisEvent(this, i, a.Value, _DIEventEmitter));
    *was[i] = *now[i];
  }
  for (uint32_t k = 0; k < _Buttons.size(); ++k) {
    // The high bit alone means pressed; changes in the other bits of the byte send nothing.
    const bool pressed = (state.rgbButtons[k] & 0x80) != 0;
    if (pressed == ((prev.rgbButtons[k] & 0x80) != 0)) continue;
    _Buttons[k].Pressed = pressed;
    if (pressed) destination->queueEvent(new CGameButtonDownEvent(this, k, _DIEventEmitter));
    else destination->queueEvent(new CGameButtonUpEvent(this, k, _DIEventEmitter));
    prev.rgbButtons[k] = state.rgbButtons[k];
  }
  for (uint32_t k = 0; k < _Sliders.size(); ++k) {
    if (state.rglSlider[k] == prev.rglSlider[k]) continue;
    CSlider& s = _Sliders[k];
    s.Position = static_cast<float>(rangeFraction(state.rglSlider[k], s.Min, s.Max));
    destination->queueEvent(new CGameSliderEvent(this, k, s.Position, _DIEventEmitter));
    prev.rglSlider[k] = state.rglSlider[k];
  }
  for (uint32_t k = 0; k < _POVs.size(); ++k) {
    const DWORD v = state.rgdwPOV[k];
    if (v == prev.rgdwPOV[k]) continue;
    CPOV& p = _POVs[k];
    // Only the low word is tested, so both 0xFFFF and 0xFFFFFFFF count as centred. Otherwise the
    // value is in hundredths of a degree: 9000 gives 90. A centred hat keeps its last angle.
    p.IsCentered = (v & 0xFFFF) == 0xFFFF;
    if (!p.IsCentered) p.Angle = static_cast<float>(v * 0.01);
    destination->queueEvent(new CGamePOVEvent(this, k, p.IsCentered, p.Angle, _DIEventEmitter));
    prev.rgdwPOV[k] = v;
  }
}

void CDIGameDevice::convertEvent(IInputDeviceEvent*, CEventServer*) { qxAssert(0); }

// The range is tested again after the assertion, as in the getters below, so execution that
// continues past a failed assertion still gets an answer without reading outside the array.
bool CDIGameDevice::hasAxis(TAxis axis) const {
  qxAssert(axis < MaxNumAxis);
  return axis >= 0 && axis < MaxNumAxis && _Axes[axis].Present;
}

const char* CDIGameDevice::getAxisName(TAxis axis) const {
  qxAssert(axis < MaxNumAxis);
  qxAssert(hasAxis(axis));
  // The pointer refers to the device's own string; names are filed during creation, so it stays
  // usable as long as the device lives.
  return hasAxis(axis) ? _Axes[axis].Name.c_str() : "";
}

float CDIGameDevice::getAxisValue(TAxis axis) const {
  qxAssert(axis < MaxNumAxis);
  qxAssert(hasAxis(axis));
  return hasAxis(axis) ? _Axes[axis].Value : 0.f;
}

const char* CDIGameDevice::getButtonName(uint32_t index) const {
  qxAssert(index < _Buttons.size());
  return index < _Buttons.size() ? _Buttons[index].Name.c_str() : "";
}

bool CDIGameDevice::getButtonState(uint32_t index) const {
  qxAssert(index < _Buttons.size());
  return index < _Buttons.size() && _Buttons[index].Pressed;
}

const char* CDIGameDevice::getSliderName(uint32_t index) const {
  qxAssert(index < _Sliders.size());
  return index < _Sliders.size() ? _Sliders[index].Name.c_str() : "";
}

float CDIGameDevice::getSliderPos(uint32_t index) const {
  qxAssert(index < _Sliders.size());
  return index < _Sliders.size() ? _Sliders[index].Position : 0.f;
}

const char* CDIGameDevice::getPOVName(uint32_t index) const {
  qxAssert(index < _POVs.size());
  return index < _POVs.size() ? _POVs[index].Name.c_str() : "";
}

// The angle alone does not tell whether the hat is centred; the event carries that flag.
float CDIGameDevice::getPOVAngle(uint32_t index) const {
  qxAssert(index < _POVs.size());
  return index < _POVs.size() ? _POVs[index].Angle : 0.f;
}

}  // namespace QXMISC
