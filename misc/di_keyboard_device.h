// CDIKeyboard: the system keyboard through DirectInput 8 (exclusive,
// foreground), with its own key state, characters and key repetition.
//
// Scan codes map to virtual keys through a fixed table (function keys, the
// keypad, modifiers, arrows, ...) and otherwise through the keyboard layout;
// characters come from ToUnicodeEx on the keyboard's own copy of the key
// state.  A held key repeats after the system's delay at the system's rate
// (SPI_GETKEYBOARDDELAY, SPI_GETKEYBOARDSPEED), either as key-down events
// (FirstPress true) or as characters, as its table entry says; at most 16
// repetitions per flush.  Repetitions due before each of the keyboard's own
// items are generated before that item, so none is lost when a key is
// released or another pressed within one poll.  Shift-lock layouts (bit 16
// of HKCU "Keyboard Layout" "Attributes") make Shift turn Caps Lock off.
//
// Windows only (di_keyboard_device_win32.cpp).
#pragma once
#include <cstdint>

#include "misc/input_device.h"
#include "misc/bit_set.h"

struct IDirectInput8A;
struct IDirectInputDevice8A;

namespace QXMISC {

class CDIEventEmitter;
class CWinEventEmitter;

class CDIKeyboard : public IKeyboardDevice {
 public:
  // Throws EDirectInputNoKeyboard or EDirectInputCooperativeLevelFailed.
  static CDIKeyboard* createKeyboard(IDirectInput8A* di8, void* hWnd, CDIEventEmitter* diEventEmitter,
                                     CWinEventEmitter* winEventEmitter);
  ~CDIKeyboard() override;

  bool setEventBufferSize(uint32_t size) override;
  uint32_t getEventBufferSize() const override { return _KeyboardBufferSize; }
  void readBuffer(CInputDeviceServer* server) override;
  void convertEvent(IInputDeviceEvent* event, CEventServer* destination) override;
  void flushUntil(CEventServer* destination, IInputDeviceEvent* next) override;

  uint32_t getKeyRepeatDelay() const override { return _RepeatDelay; }
  void setKeyRepeatDelay(uint32_t ms) override;
  uint32_t getKeyRepeatPeriod() const override { return _RepeatPeriod; }
  void setKeyRepeatPeriod(uint32_t ms) override;
  void disableRepetition(const TKeyCode* keys, uint32_t count) override;
  uint32_t getNumDisabledRepetition() const override;
  void getDisabledRepetitions(TKeyCode* out) const override;

  TButtonFlags getModifierFlags() const;

  bool _ShiftDown;
  bool _CtrlDown;
  bool _AltDown;
  bool _CapsLockToggles;
  uint32_t _RepeatDelay;
  uint32_t _RepeatPeriod;
  IDirectInputDevice8A* _Keyboard;
  uint32_t _KeyboardBufferSize;
  uint8_t _KeyState[256];
  CBitSet<256> _NoRepeatKeys;
  uint32_t _PressTime;
  uint32_t _LastRepeatTime;
  uint32_t _Now;
  uint32_t _RepeatScanCode;
  CWinEventEmitter* _WinEmitter;
  void* _hWnd;
  void* _Layout;
  CDIEventEmitter* _DIEventEmitter;

 private:
  CDIKeyboard(CDIEventEmitter* diEventEmitter, CWinEventEmitter* winEventEmitter);
  // Virtual key of a scan code (0: none); `keyDownRepeat` tells how it repeats.
  uint32_t mapScanCode(uint32_t scanCode, bool* keyDownRepeat) const;
  // Updates the key state; answers the specific key (0: none) and the generic one.
  uint32_t updateKeyState(uint32_t scanCode, bool pressed, uint32_t& generic);
  void refreshModifiers();
  void translateChar(uint32_t virtualKey, uint32_t scanCode, bool pressed, CEventServer& destination);
  void generateRepetitions(uint32_t until, CEventServer& destination);
};

}  // namespace QXMISC
