// The input device interfaces the engine receives from the driver (through
// enableDirectMouse, enableDirectKeyboard and getInputDeviceManager): the
// mouse, the keyboard, game controllers and the manager that opens them.
// The engine calls them by virtual-table position: the order of the
// operations below is part of the interface.  The DirectInput implementations
// are in misc/ (di_mouse_device, di_keyboard_device, di_game_device,
// di_event_emitter).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "misc/value_types.h"
#include "misc/events.h"
#include "misc/input_device_server.h"

namespace QXMISC {

// The DirectInput mouse: in NormalMode it keeps its own cursor, a position
// that moves with the mouse times a speed, may be clamped to a frame and is
// reported times per-axis factors; in RawMode it reports the sums of raw
// counts (CRawMouseMoveEvent).  The operations that concern the cursor are
// for NormalMode only.
class IMouseDevice : public IInputDevice {
 public:
  enum TMessageMode : int32_t { NormalMode = 0, RawMode = 1 };
  enum TAxisMode : int32_t { FreeAxis = 0, ClampedAxis = 1, AxisModeLast = 2 };
  enum TAxis : int32_t { XAxis = 0, YAxis = 1, AxisLast = 2 };
  static const int32_t NumMouseAxis = 3;
  static const int32_t MaxNumMouseButtons = 3;

  virtual void setMessageMode(TMessageMode mode) = 0;
  virtual TMessageMode getMessageMode() const = 0;
  virtual void setAxisMode(TAxis axis, TAxisMode mode) = 0;
  virtual TAxisMode getAxisMode(TAxis axis) const = 0;
  virtual void setSpeed(float speed) = 0;
  virtual float getSpeed() const = 0;
  // The clamping rectangle, in cursor units (pixels).
  virtual void setFrame(const CPixelRect& frame) = 0;
  // Event position = cursor position x factor, per axis.
  virtual void setFactors(float xFactor, float yFactor) = 0;
  virtual float getXFactor() const = 0;
  virtual float getYFactor() const = 0;
  virtual CPixelRect getFrame() const = 0;
  virtual void setDoubleClickDelay(uint32_t ms) = 0;
  virtual uint32_t getDoubleClickDelay() const = 0;
  // Moves the cursor, without clamping and without an event.
  virtual void setPosition(float x, float y) = 0;
};

// The DirectInput keyboard: key-down, key-up and character events with its
// own key repetition.
class IKeyboardDevice : public IInputDevice {
 public:
  virtual uint32_t getKeyRepeatDelay() const = 0;
  virtual void setKeyRepeatDelay(uint32_t ms) = 0;
  virtual uint32_t getKeyRepeatPeriod() const = 0;
  virtual void setKeyRepeatPeriod(uint32_t ms) = 0;
  // Keys that neither repeat nor produce characters (replaces the earlier list).
  virtual void disableRepetition(const TKeyCode* keys, uint32_t count) = 0;
  virtual uint32_t getNumDisabledRepetition() const = 0;
  // Writes getNumDisabledRepetition codes, ascending.
  virtual void getDisabledRepetitions(TKeyCode* out) const = 0;
};

enum TGameDeviceKind : int32_t { GamePadKind = 0, JoystickKind = 1, OtherKind = 2 };

// One game controller known to DirectInput.
struct CGameDeviceInfo {
  TGameDeviceKind Kind = OtherKind;
  std::string Name;     // instance name
  std::string Product;  // product name
  bool Attached = false;
};

// A game controller: axes X, Y, Z, RX, RY, RZ (0 to 5), up to 128 buttons,
// 2 sliders and 4 points of view.  Values: axes -1 to 1, sliders 0 to 1,
// angles in degrees.  An index out of range is an assertion failure and
// answers an empty name, false or 0.
class IGameDevice : public IInputDevice {
 public:
  enum TAxis : int32_t { XAxis = 0, YAxis, ZAxis, RXAxis, RYAxis, RZAxis, MaxNumAxis };

  virtual const CGameDeviceInfo& getInfo() const = 0;
  virtual uint32_t getNumButtons() const = 0;
  virtual bool hasAxis(TAxis axis) const = 0;
  virtual uint32_t getNumSliders() const = 0;
  virtual uint32_t getNumPOV() const = 0;
  virtual const char* getButtonName(uint32_t index) const = 0;
  virtual const char* getAxisName(TAxis axis) const = 0;
  virtual const char* getSliderName(uint32_t index) const = 0;
  virtual const char* getPOVName(uint32_t index) const = 0;
  virtual bool getButtonState(uint32_t index) const = 0;
  virtual float getAxisValue(TAxis axis) const = 0;
  virtual float getSliderPos(uint32_t index) const = 0;
  virtual float getPOVAngle(uint32_t index) const = 0;
};

// Creates and releases the input devices.  Devices live until their release
// (or closeInputDevice) or until the manager goes with its display.
class IInputDeviceManager {
 public:
  // The one mouse (created on first call); throws the DirectInput exceptions.
  virtual IMouseDevice* getMouse() = 0;
  virtual void releaseMouse() = 0;
  virtual IKeyboardDevice* getKeyboard() = 0;
  virtual void releaseKeyboard() = 0;
  virtual void listGameDevices(std::vector<CGameDeviceInfo>& devices) = 0;
  // Opens the first controller whose instance name is `name`; null if none.
  virtual IGameDevice* openGameDevice(const std::string& name) = 0;
  // Closes and deletes a device of this manager.
  virtual void closeInputDevice(IInputDevice* device) = 0;

 protected:
  ~IInputDeviceManager() {}
};

}  // namespace QXMISC
