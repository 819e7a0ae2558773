// CDIMouse: the DirectInput mouse (see di_mouse_device.h).
#include "misc/di_mouse_device.h"

#include <algorithm>

#include "misc/di_buffer.h"
#include "misc/di_event_emitter.h"
#include "misc/di_platform.h"

namespace QXMISC {

namespace {

// Callers add in 64 bits and pass the sum here, because a 32-bit sum would already have overflowed
// before it could be limited.
int32_t saturate(int64_t v) {
  return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, v)));
}

// Fixed-point step of `delta` counts times `speed`, truncated toward zero.
int64_t fixedStep(int32_t delta, float speed) {
  // 3 counts at speed 2 give 3 * 2 * 65536 = 393216, which is 6 pixels in 16.16.
  double step = static_cast<double>(delta) * speed * 65536.0;
  // Converting an out-of-range double to int64_t is undefined. This bound also leaves room for the
  // caller to add a 32-bit position.
  step = std::max(-9.0e15, std::min(9.0e15, step));
  return static_cast<int64_t>(step);
}

// a - b on the 32-bit circle: an absolute axis passing 2^31 keeps moving.
int32_t wrappingDifference(int32_t a, int32_t b) {
  // The subtraction is unsigned because signed overflow is undefined: 0x80000010 - 0x7FFFFFF0
  // gives 0x20, a motion of 32.
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Indexed by the DirectInput button number, so the order must match DIMOFS_BUTTON0 to
// DIMOFS_BUTTON2.
const TButtonFlags ButtonFlag[3] = {LeftButton, RightButton, MiddleButton};

}  // namespace

// _LastClickButton starts at -1, which equals no button, so the first release can't complete a
// double click.
CDIMouse::CDIMouse(CDIEventEmitter* diEventEmitter)
    : _Mouse(nullptr), _MessageMode(RawMode), _XPos(0), _YPos(0), _XRaw(0), _YRaw(0), _FirstX(true), _FirstY(true),
      _Speed(1.0f), _Frame(0, 0, 640, 480), _LastClickTime(0), _LastClickButton(-1), _DoubleClickDelay(300),
      _MouseBufferSize(0), _hWnd(nullptr), _PrevX(0), _PrevY(0), _PrevZ(0), _DeltaX(0), _DeltaY(0), _XFactor(1.0f),
      _YFactor(1.0f), _DIEventEmitter(diEventEmitter), _Overflowing(false) {
  for (TAxisMode& m : _AxisMode) m = FreeAxis;
  for (bool& b : _ButtonDown) b = false;
}

CDIMouse* CDIMouse::createMouse(IDirectInput8A* di8, void* hWnd, CDIEventEmitter* diEventEmitter) {
  CDIMouse* mouse = new CDIMouse(diEventEmitter);
  try {
    if (!di8 || di8->CreateDevice(GUID_SysMouse, &mouse->_Mouse, nullptr) != DI_OK || !mouse->_Mouse) {
      mouse->_Mouse = nullptr;
      throw EDirectInputNoMouse();
    }
    // Foreground access means DirectInput takes the mouse away when the window loses the
    // foreground; readBuffer acquires it again.
    if (FAILED(mouse->_Mouse->SetCooperativeLevel(static_cast<HWND>(hWnd), DISCL_EXCLUSIVE | DISCL_FOREGROUND)))
      throw EDirectInputCooperativeLevelFailed();
    // The data format fixes the DIMOFS_ offsets used in convertEvent and the DIMOUSESTATE2 layout
    // read in readResyncState. Format, buffer size and axis mode must all be set before Acquire.
    mouse->_Mouse->SetDataFormat(&c_dfDIMouse2);
    mouse->setEventBufferSize(64);
    // With absolute axes each item holds a position, not a step, which is why convertEvent
    // subtracts the previous sample.
    HRESULT r = setDeviceDword(mouse->_Mouse, DIPROP_AXISMODE, DIPROPAXISMODE_ABS) ? DI_OK : E_FAIL;
    qxAssert(r == DI_OK);
    // The result is not checked: a mouse that is not acquired yet is acquired by a later
    // readBuffer.
    mouse->_Mouse->Acquire();
    mouse->_hWnd = hWnd;
  } catch (...) {
    // The destructor releases the device if one was created, then the exception goes on to the
    // caller.
    delete mouse;
    throw;
  }
  return mouse;
}

CDIMouse::~CDIMouse() {
  releaseDevice(_Mouse);
}

bool CDIMouse::setEventBufferSize(uint32_t size) {
  return setDeviceBufferSize(_Mouse, size, _MouseBufferSize);
}

void CDIMouse::readBuffer(CInputDeviceServer* server) {
  qxAssert(_Mouse);
  qxAssert(_MouseBufferSize > 0);
  if (!_Mouse || _MouseBufferSize == 0) return;
  std::vector<DIDEVICEOBJECTDATA> items;
  DWORD count = 0;
  HRESULT r = readDeviceBuffer(_Mouse, _MouseBufferSize, items, count);
  bool acquired = false;
  uint32_t acquiredState = 0;
  if (r == DIERR_NOTACQUIRED || r == DIERR_INPUTLOST) {
    // A new acquisition may restart the absolute axes: their next samples
    // are references again, not motion.  Buttons released elsewhere
    // meanwhile: the state right after the acquisition.
    if (SUCCEEDED(_Mouse->Acquire())) {
      _FirstX = _FirstY = true;
      acquired = readResyncState(acquiredState);
    }
    r = readDeviceBuffer(_Mouse, _MouseBufferSize, items, count);
  }
  // DI_BUFFEROVERFLOW is a success: its items are valid, later ones were lost.
  if (FAILED(r)) count = 0;
  HWND wnd = static_cast<HWND>(_hWnd);
  // Tested after the read, so input that arrived while the window was hidden or disabled has left
  // the buffer and is not delivered later.
  if (!IsWindowEnabled(wnd) || !IsWindowVisible(wnd)) return;
  const uint32_t now = directInputPlatform().milliseconds();
  // Queued before the check for a failed read, so buttons released while the mouse was away still
  // get their button-up when the second read fails.
  if (acquired) addResyncEvent(this, timeBeforeItems(items, count, now), acquiredState, ResyncAfterAcquire, server);
  if (FAILED(r)) return;
  addRawEvents(this, items, count, server);
  warnOverflow("CDIMouse", r == DI_BUFFEROVERFLOW, _Overflowing);
  uint32_t overflowState = 0;
  if (r == DI_BUFFEROVERFLOW && readResyncState(overflowState))
    addResyncEvent(this, timeAfterItems(items, count, now), overflowState, ResyncAfterOverflow, server);
}

bool CDIMouse::readResyncState(uint32_t& index) {
  DIMOUSESTATE2 state;
  // On failure the index is left alone and no state is stored, so the caller must not queue an
  // event for it.
  if (FAILED(_Mouse->GetDeviceState(sizeof(state), &state))) return false;
  CResyncState s = {static_cast<int32_t>(state.lX), static_cast<int32_t>(state.lY), static_cast<int32_t>(state.lZ),
                    {false, false, false}};
  for (int b = 0; b < MaxNumMouseButtons; ++b) s.Buttons[b] = (state.rgbButtons[b] & 0x80) != 0;
  // Events refer to a state by index because push_back may move the vector's elements. One poll
  // can store two states, one for an acquisition and one for an overflow.
  index = static_cast<uint32_t>(_ResyncStates.size());
  _ResyncStates.push_back(s);
  return true;
}

void CDIMouse::resynchronise(const CResyncState& state, bool acquired, CEventServer& destination) {
  // Motion gathered before the loss must go out while _ButtonDown still holds the old buttons,
  // since the move event carries them.
  flushMotion(destination);
  for (int32_t b = 0; b < MaxNumMouseButtons; ++b) {
    if (_ButtonDown[b] && !state.Buttons[b]) {
      float x, y;
      eventPosition(x, y);
      destination.queueEvent(new CMouseUpEvent(x, y, ButtonFlag[b] | modifierFlags(), _DIEventEmitter));
    }
    _ButtonDown[b] = state.Buttons[b];
  }
  _LastClickButton = -1;  // a click cut by lost input pairs with nothing
  if (!acquired) {
    _PrevX = state.X;
    _PrevY = state.Y;
    _FirstX = _FirstY = false;
  }
  // With the reference at 360 and the device now at 600, a next sample of 480 is a backward turn;
  // against the old 360 it would look forward.
  _PrevZ = state.Z;
}

void CDIMouse::convertEvent(IInputDeviceEvent* event, CEventServer* destination) {
  const CDIEvent* e = dynamic_cast<const CDIEvent*>(event);
  if (!e || !destination) return;
  if (isResyncEvent(*e)) {
    // For these events Data is an index into _ResyncStates, not an axis or button value.
    if (e->Datas.Data < _ResyncStates.size())
      resynchronise(_ResyncStates[e->Datas.Data], e->Datas.AppData == ResyncAfterAcquire, *destination);
    return;
  }
  const int32_t value = static_cast<int32_t>(e->Datas.Data);
  switch (e->Datas.Offset) {
    case DIMOFS_X:
      // The first sample only becomes _PrevX; counting it would report the axis origin as a jump.
      if (_FirstX) _FirstX = false;
      else _DeltaX = saturate(static_cast<int64_t>(_DeltaX) + wrappingDifference(value, _PrevX));
      _PrevX = value;
      break;
    case DIMOFS_Y:
      // The operands are swapped compared with X, so that motion away from the user is positive:
      // 1000 followed by 995 adds 5.
      if (_FirstY) _FirstY = false;
      else _DeltaY = saturate(static_cast<int64_t>(_DeltaY) + wrappingDifference(_PrevY, value));
      _PrevY = value;
      break;
    case DIMOFS_Z: {
      flushMotion(*destination);
      // Only the sign is used: each wheel item gives one event, whatever the size of the turn.
      const int32_t d = wrappingDifference(value, _PrevZ);
      _PrevZ = value;
      float x, y;
      eventPosition(x, y);
      destination->queueEvent(new CMouseWheelEvent(x, y, getButtonFlags(), d > 0, _DIEventEmitter));
      break;
    }
    case DIMOFS_BUTTON0:
    case DIMOFS_BUTTON1:
    case DIMOFS_BUTTON2:
      // The move must precede convertButton, which changes the button state that the move event
      // reports.
      flushMotion(*destination);
      convertButton(static_cast<int32_t>(e->Datas.Offset - DIMOFS_BUTTON0), (e->Datas.Data & 0x80) != 0,
                    e->Datas.TimeStamp, *destination);
      break;
    default:
      break;
  }
}

void CDIMouse::convertButton(int32_t button, bool pressed, uint32_t time, CEventServer& destination) {
  float x, y;
  eventPosition(x, y);
  // Holds the button that changed plus the modifier keys; other held buttons are not included,
  // unlike in move and wheel events.
  const TButtonFlags flags = ButtonFlag[button] | modifierFlags();
  if (pressed) {
    destination.queueEvent(new CMouseDownEvent(x, y, flags, _DIEventEmitter));
  } else {
    destination.queueEvent(new CMouseUpEvent(x, y, flags, _DIEventEmitter));
    if (button != _LastClickButton) {
      _LastClickButton = button;
      // The next release is measured from here in unsigned arithmetic, which stays right when the
      // millisecond counter wraps. With a delay of 300, releases at 1000 and 1299 pair, while 1000
      // and 1300 do not.
      _LastClickTime = time;
    } else if (time - _LastClickTime < _DoubleClickDelay) {
      destination.queueEvent(new CMouseDoubleClickEvent(x, y, flags, _DIEventEmitter));
      // Forgetting the button makes a third quick release start a new pair instead of a second
      // double click.
      _LastClickButton = -1;
    } else {
      // Too late for a pair, so this release becomes the first of the next one.
      _LastClickTime = time;
    }
  }
  _ButtonDown[button] = pressed;
}

// Queued resynchronisation events hold indexes into _ResyncStates, so the states must stay until
// next is null.
void CDIMouse::flushUntil(CEventServer* destination, IInputDeviceEvent* next) {
  if (destination) flushMotion(*destination);
  // The end of the poll: its resynchronisations are done.
  if (!next) _ResyncStates.clear();
}

void CDIMouse::flushMotion(CEventServer& destination) {
  // Opposite motions that cancel out within one gathering send no event.
  if (_DeltaX == 0 && _DeltaY == 0) return;
  if (_MessageMode == NormalMode) {
    // The fraction stays in the position, so slow speeds lose little: at speed 0.5, two separate
    // counts add 32768 each and make one pixel.
    _XPos = saturate(_XPos + fixedStep(_DeltaX, _Speed));
    _YPos = saturate(_YPos + fixedStep(_DeltaY, _Speed));
    clampPosition();
    float x, y;
    eventPosition(x, y);
    destination.queueEvent(new CMouseMoveEvent(x, y, getButtonFlags(), _DIEventEmitter));
  } else {
    // Raw sums wrap instead of saturating; the unsigned addition keeps that defined.
    _XRaw = static_cast<int32_t>(static_cast<uint32_t>(_XRaw) + static_cast<uint32_t>(_DeltaX));
    _YRaw = static_cast<int32_t>(static_cast<uint32_t>(_YRaw) + static_cast<uint32_t>(_DeltaY));
    destination.queueEvent(new CRawMouseMoveEvent(this, _XRaw, _YRaw, _DIEventEmitter));
  }
  // Cleared in both modes, or the same motion would be counted again at the next flush.
  _DeltaX = 0;
  _DeltaY = 0;
}

void CDIMouse::clampPosition() {
  auto clamp = [](int32_t& pos, int64_t start, int64_t size) {
    // The upper limit is the last pixel inside the frame: start 0 and size 640 give 639 * 65536.
    const int64_t lo = start * 65536, hi = (start + size) * 65536 - 65536;
    // The lower limit is applied last, so it wins when the frame is empty.
    pos = saturate(std::max(lo, std::min<int64_t>(pos, hi)));
  };
  if (_AxisMode[XAxis] == ClampedAxis) clamp(_XPos, _Frame.X, _Frame.Width);
  if (_AxisMode[YAxis] == ClampedAxis) clamp(_YPos, _Frame.Y, _Frame.Height);
}

void CDIMouse::eventPosition(float& x, float& y) const {
  // The shift drops the fraction and int16_t restores the sign, so the result rounds down: -2.0
  // gives -2 and -0.5 gives -1.
  x = static_cast<float>(static_cast<int16_t>(static_cast<uint32_t>(_XPos) >> 16)) * _XFactor;
  y = static_cast<float>(static_cast<int16_t>(static_cast<uint32_t>(_YPos) >> 16)) * _YFactor;
}

TButtonFlags CDIMouse::modifierFlags() const {
  // The mask drops any button bits from the emitter; held buttons come from _ButtonDown, which
  // follows the events in order.
  return _DIEventEmitter ? _DIEventEmitter->buildButtonsFlags() & (CtrlKey | ShiftKey | AltKey) : NoButton;
}

TButtonFlags CDIMouse::getButtonFlags() const {
  TButtonFlags f = modifierFlags();
  for (int i = 0; i < MaxNumMouseButtons; ++i)
    if (_ButtonDown[i]) f = f | ButtonFlag[i];
  return f;
}

void CDIMouse::setMessageMode(TMessageMode newMode) {
  const int32_t mode = newMode;
  qxAssert(mode < AxisModeLast);
  if (newMode != NormalMode && newMode != RawMode) return;
  // The references stay as they are: a first sample not yet taken must not
  // report the axes' absolute origin as motion.
  _MessageMode = newMode;
}

void CDIMouse::setAxisMode(TAxis axis, TAxisMode axisMode) {
  qxAssert(axisMode < AxisModeLast);
  qxAssert(axis < AxisLast);
  if (axisMode < 0 || axisMode >= AxisModeLast || axis < 0 || axis >= AxisLast) return;
  _AxisMode[axis] = axisMode;
  // Moves the cursor into the current frame at once, on every clamped axis and without an event.
  clampPosition();
}

IMouseDevice::TAxisMode CDIMouse::getAxisMode(TAxis axis) const {
  qxAssert(axis < NumMouseAxis);
  if (axis < 0 || axis >= NumMouseAxis) return FreeAxis;
  return _AxisMode[axis];
}

void CDIMouse::setSpeed(float speed) {
  qxAssert(_MessageMode == NormalMode);
  qxAssert(speed > 0);
  // NaN fails this comparison too, so the old speed is kept.
  if (speed > 0) _Speed = speed;
}

float CDIMouse::getSpeed() const {
  qxAssert(_MessageMode == NormalMode);
  return _Speed;
}

void CDIMouse::setFrame(const CPixelRect& frame) {
  qxAssert(_MessageMode == NormalMode);
  // The cursor is not clamped here; that waits for the next motion in normal mode or a call to
  // setAxisMode.
  _Frame = frame;
}

void CDIMouse::setFactors(float xFactor, float yFactor) {
  qxAssert(_MessageMode == NormalMode);
  // Factors scale only the positions in events; the stored cursor and the clamping stay in pixels.
  // Pixel 320 with a factor of 1/640 is reported as 0.5.
  _XFactor = xFactor;
  _YFactor = yFactor;
}

float CDIMouse::getXFactor() const {
  qxAssert(_MessageMode == NormalMode);
  return _XFactor;
}

float CDIMouse::getYFactor() const {
  qxAssert(_MessageMode == NormalMode);
  return _YFactor;
}

CPixelRect CDIMouse::getFrame() const {
  qxAssert(_MessageMode == NormalMode);
  return _Frame;
}

void CDIMouse::setDoubleClickDelay(uint32_t ms) {
  qxAssert(ms > 0);
  if (ms > 0) _DoubleClickDelay = ms;
}

// x times 65536, truncated toward zero; saturated (NaN gives 0).
static int32_t toFixed(float v) {
  const double d = static_cast<double>(v) * 65536.0;
  // NaN is the only value not equal to itself; it must be caught before the cast to an integer.
  if (!(d == d)) return 0;
  return saturate(static_cast<int64_t>(std::max(-3.0e14, std::min(3.0e14, d))));
}

void CDIMouse::setPosition(float x, float y) {
  qxAssert(_MessageMode == NormalMode);
  // Neither clamped nor reported as an event; motion already gathered is still added at the next
  // flush.
  _XPos = toFixed(x);
  _YPos = toFixed(y);
}

bool CDIMouse::isButtonPushed(int32_t button) const {
  qxAssert(button < MaxNumMouseButtons);
  if (button < 0 || button >= MaxNumMouseButtons) return false;
  // This is the state after the last converted event, which can lag behind the device until the
  // next poll.
  return _ButtonDown[button];
}

}  // namespace QXMISC
