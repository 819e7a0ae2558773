// CDIMouse: the system mouse through DirectInput 8 (exclusive, foreground),
// its buffered data turned into mouse events.
//
// Normal mode keeps a cursor in 16.16 fixed point that moves with the motion
// times the speed, each axis optionally clamped to the frame; events carry
// the cursor's integer position times the factors.  Raw mode reports the sums
// of all raw counts since creation (CRawMouseMoveEvent).  Motion is gathered
// and sent as one move event before each button or wheel item and at the end
// of the poll.  Double clicks come from the DirectInput time stamps of two
// releases of one button closer than the double-click delay (300 ms).
//
// The motion of an absolute axis is the 32-bit wrapping difference of two
// samples, so an axis passing 2^31 moves on as it did.  The first X and Y
// samples only set the reference values, in raw mode too (selecting it keeps
// the references as they are).  Every successful read delivers its items.
// When a read overflowed (input was lost; a warning is written, once per run
// of overflowing reads) and after every new acquisition (focus regained),
// the mouse resynchronises from the device state (DIMOUSESTATE2) in the
// place of the lost input: the gathered motion is sent, a button-up for
// every button it held that is now up (no double click), buttons now held
// taken as held without an event, and the wheel's reference rebased.  After
// an overflow the X and Y references are rebased too (the motion lost is not
// replayed); after an acquisition the next X and Y samples are references
// again, as the first ones are: the platform may restart its absolute axes
// on acquisition.  The cursor saturates at the limits of its 32-bit
// fixed-point range rather than wrapping.  Reads deliver nothing while the
// window is disabled or hidden.  Windows only (di_mouse_device_win32.cpp).
#pragma once
#include <cstdint>
#include <vector>

#include "misc/input_device.h"

struct IDirectInput8A;
struct IDirectInputDevice8A;

namespace QXMISC {

class CDIEventEmitter;

class CDIMouse : public IMouseDevice {
 public:
  // Throws EDirectInputNoMouse or EDirectInputCooperativeLevelFailed.
  static CDIMouse* createMouse(IDirectInput8A* di8, void* hWnd, CDIEventEmitter* diEventEmitter);
  ~CDIMouse() override;

  bool setEventBufferSize(uint32_t size) override;
  uint32_t getEventBufferSize() const override { return _MouseBufferSize; }
  void readBuffer(CInputDeviceServer* server) override;
  void convertEvent(IInputDeviceEvent* event, CEventServer* destination) override;
  void flushUntil(CEventServer* destination, IInputDeviceEvent* next) override;

  void setMessageMode(TMessageMode mode) override;
  TMessageMode getMessageMode() const override { return _MessageMode; }
  void setAxisMode(TAxis axis, TAxisMode mode) override;
  TAxisMode getAxisMode(TAxis axis) const override;
  void setSpeed(float speed) override;
  float getSpeed() const override;
  void setFrame(const CPixelRect& frame) override;
  void setFactors(float xFactor, float yFactor) override;
  float getXFactor() const override;
  float getYFactor() const override;
  CPixelRect getFrame() const override;
  void setDoubleClickDelay(uint32_t ms) override;
  uint32_t getDoubleClickDelay() const override { return _DoubleClickDelay; }
  void setPosition(float x, float y) override;

  bool isButtonPushed(int32_t button) const;

  IDirectInputDevice8A* _Mouse;
  TMessageMode _MessageMode;
  TAxisMode _AxisMode[NumMouseAxis];
  int32_t _XPos, _YPos;
  int32_t _XRaw, _YRaw;
  bool _FirstX, _FirstY;
  float _Speed;
  CPixelRect _Frame;
  bool _ButtonDown[MaxNumMouseButtons];
  uint32_t _LastClickTime;
  int32_t _LastClickButton;
  uint32_t _DoubleClickDelay;
  uint32_t _MouseBufferSize;
  void* _hWnd;
  int32_t _PrevX, _PrevY, _PrevZ;
  int32_t _DeltaX, _DeltaY;
  float _XFactor, _YFactor;
  CDIEventEmitter* _DIEventEmitter;
  // Device states read for the resynchronisations of the current poll:
  // X, Y, Z and the first three buttons.
  struct CResyncState {
    int32_t X, Y, Z;
    bool Buttons[MaxNumMouseButtons];
  };
  std::vector<CResyncState> _ResyncStates;
  bool _Overflowing;  // the last read overflowed

 private:
  explicit CDIMouse(CDIEventEmitter* diEventEmitter);
  void flushMotion(CEventServer& destination);
  void clampPosition();
  void eventPosition(float& x, float& y) const;
  TButtonFlags getButtonFlags() const;
  void convertButton(int32_t button, bool pressed, uint32_t time, CEventServer& destination);
  TButtonFlags modifierFlags() const;
  // Reads the device state into _ResyncStates; false if it cannot be read.
  bool readResyncState(uint32_t& index);
  void resynchronise(const CResyncState& state, bool acquired, CEventServer& destination);
};

}  // namespace QXMISC
