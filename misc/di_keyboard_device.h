// CDIKeyboard: the system keyboard through DirectInput 8 (exclusive,
// foreground), with its own key state, characters and key repetition.
//
// Scan codes map to virtual keys through a fixed table (function keys, the
// keypad with its Enter, modifiers, arrows, ...) and otherwise through the
// keyboard layout; what the layout cannot map is taken from a table of media,
// browser and launch keys, and any other key posts UnmappedKeyCode (both
// repeat as key-down events), so that no key goes unseen;
// characters come from ToUnicodeEx on the keyboard's own copy of the key
// state.  A held key repeats after the system's delay at the system's rate
// (SPI_GETKEYBOARDDELAY, SPI_GETKEYBOARDSPEED), either as key-down events
// (FirstPress true) or as characters, as its table entry says; at most 16
// repetitions per flush.  Repetitions due before each of the keyboard's own
// items are generated before that item, so none is lost when a key is
// released or another pressed within one poll.  Only presses restart the
// repeat delay: releasing another key leaves the held key's repetition as it
// was.  Shift-lock layouts (bit 16 of HKCU "Keyboard Layout" "Attributes")
// make Shift turn Caps Lock off.
//
// Every successful read delivers its items.  When a read overflowed (input
// was lost; a warning is written, once per run of overflowing reads) and
// after every new acquisition (focus regained), the keyboard resynchronises
// from the device state: a key-up for every key it held that is now up,
// keys now held taken as held without an event, repetition stopped and the
// modifiers refreshed; after an acquisition the lock toggles come from the
// Win32 key state.  An overflow's resynchronisation comes after the items of
// that read, an acquisition's before the items read after it.
//
// Windows only (di_keyboard_device_win32.cpp).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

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

  // Posted for a key that neither the tables nor the layout map (a code
  // Windows leaves unassigned).
  static const uint32_t UnmappedKeyCode = 0xE8;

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
  // Device states read for the resynchronisations of the current poll.
  std::vector<std::array<uint8_t, 256>> _ResyncStates;
  bool _Overflowing;  // the last read overflowed

 private:
  CDIKeyboard(CDIEventEmitter* diEventEmitter, CWinEventEmitter* winEventEmitter);
  // Virtual key of a scan code (0: none); `keyDownRepeat` tells how it repeats.
  uint32_t mapScanCode(uint32_t scanCode, bool* keyDownRepeat) const;
  // Updates the key state; answers the specific key (0: none) and the generic one.
  uint32_t updateKeyState(uint32_t scanCode, bool pressed, uint32_t& generic);
  void refreshModifiers();
  void translateChar(uint32_t virtualKey, uint32_t scanCode, bool pressed, CEventServer& destination);
  void generateRepetitions(uint32_t until, CEventServer& destination);
  // Reads the device state into _ResyncStates; false if it cannot be read.
  bool readResyncState(uint32_t& index);
  void resynchronise(const uint8_t* deviceKeys, bool acquired, CEventServer& destination);
};

}  // namespace QXMISC
