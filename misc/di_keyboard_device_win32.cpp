// CDIKeyboard: the DirectInput keyboard (see di_keyboard_device.h).
#include "misc/di_keyboard_device.h"

#include <cstring>
#include <vector>

#include "misc/di_buffer.h"
#include "misc/di_event_emitter.h"
#include "misc/di_platform.h"

namespace QXMISC {

namespace {

// One fixed scan-code entry: the virtual key, a display name (not read by the
// driver) and whether a repetition is a key-down event (else characters).
struct CKeyEntry {
  // In the DirectInput form, where bit 7 marks an extended key: the keypad Enter is 0x9C, the main
  // one's 0x1C with 0x80 added. It is also the position of the entry in CKeyIndex.
  uint8_t ScanCode;
  uint8_t VirtualKey;
  const char* Name;
  // Not consulted for the keypad digits and the decimal key: generateRepetitions lets Num Lock
  // decide for them.
  bool KeyDownRepeat;
};

// Looked up before the layout, so these keys keep their codes under any layout. It also keeps left
// and right modifiers apart: 0x2A gives 0xA0, not the generic VK_SHIFT, which updateKeyState
// derives afterwards.
const CKeyEntry KeyTable[] = {
    {0x3B, 0x70, "F1", true},          {0x3C, 0x71, "F2", true},        {0x3D, 0x72, "F3", true},
    {0x3E, 0x73, "F4", true},          {0x3F, 0x74, "F5", true},        {0x40, 0x75, "F6", true},
    {0x41, 0x76, "F7", true},          {0x42, 0x77, "F8", true},        {0x43, 0x78, "F9", true},
    {0x44, 0x79, "F10", true},         {0x57, 0x7A, "F11", true},       {0x58, 0x7B, "F12", true},
    {0x64, 0x7C, "F13", true},         {0x65, 0x7D, "F14", true},       {0x66, 0x7E, "F15", true},
    {0x52, 0x60, "NUMPAD0", true},     {0x4F, 0x61, "NUMPAD1", true},   {0x50, 0x62, "NUMPAD2", true},
    {0x51, 0x63, "NUMPAD3", true},     {0x4B, 0x64, "NUMPAD4", true},   {0x4C, 0x65, "NUMPAD5", true},
    {0x4D, 0x66, "NUMPAD6", true},     {0x47, 0x67, "NUMPAD7", true},   {0x48, 0x68, "NUMPAD8", true},
    {0x49, 0x69, "NUMPAD9", true},     {0xB5, 0x6F, "/", true},         {0x53, 0x6E, "NUMPAD .", true},
    {0x2A, 0xA0, "LEFT SHIFT", false}, {0x36, 0xA1, "RIGHT SHIFT", false}, {0x1D, 0xA2, "LEFT CONTROL", false},
    {0x9D, 0xA3, "RIGHT CONTROL", false}, {0x38, 0xA4, "ALT", false},   {0xB8, 0xA5, "ALT GR", false},
    {0xC8, 0x26, "UP", true},          {0xC9, 0x21, "PRIOR", true},     {0xCB, 0x25, "LEFT", true},
    {0xCD, 0x27, "RIGHT", true},       {0xCF, 0x23, "END", true},       {0xD0, 0x28, "DOWN", true},
    {0xD1, 0x22, "NEXT", true},        {0xD2, 0x2D, "INSERT", true},    {0xD3, 0x2E, "DELETE", true},
    {0xC7, 0x24, "HOME", true},        {0xDB, 0x5B, "LEFT WIN", false}, {0xDC, 0x5C, "RIGHT WIN", false},
    {0xDD, 0x5D, "APPS", false},       {0xB7, 0x2C, "SNAPSHOT", false}, {0x46, 0x91, "SCROLL", false},
    {0xC5, 0x13, "PAUSE", false},      {0x45, 0x90, "NUMLOCK", false},  {0x79, 0x1C, "CONVERT", false},
    {0x7B, 0x1D, "NOCONVERT", true},   {0x70, 0x15, nullptr, false},    {0x94, 0x19, nullptr, false},
    // Enter of the numeric keypad: the system maps its scan code to nothing.
    {0x9C, 0x0D, "NUMPAD ENTER", false},
};

// Keys the layout may not map (media, browser and launch keys): their own
// virtual keys, taken only when the system maps the scan code to nothing.
// They repeat as key-down events.
const CKeyEntry MediaKeyTable[] = {
    {0x90, 0xB1, "PREV TRACK", true},  {0x99, 0xB0, "NEXT TRACK", true}, {0xA0, 0xAD, "MUTE", true},
    {0xA1, 0xB7, "CALCULATOR", true},  {0xA2, 0xB3, "PLAY PAUSE", true}, {0xA4, 0xB2, "MEDIA STOP", true},
    {0xAE, 0xAE, "VOLUME DOWN", true}, {0xB0, 0xAF, "VOLUME UP", true},  {0xB2, 0xAC, "WEB HOME", true},
    {0xDF, 0x5F, "SLEEP", true},       {0xE5, 0xAA, "WEB SEARCH", true}, {0xE6, 0xAB, "WEB FAVORITES", true},
    {0xE7, 0xA8, "WEB REFRESH", true}, {0xE8, 0xA9, "WEB STOP", true},   {0xE9, 0xA7, "WEB FORWARD", true},
    {0xEA, 0xA6, "WEB BACK", true},    {0xEB, 0xB6, "MY COMPUTER", true}, {0xEC, 0xB4, "MAIL", true},
    {0xED, 0xB5, "MEDIA SELECT", true},
};
// Insert is kept out of repetition by its scan code in generateRepetitions, although its table
// entry says key-down events.
const uint32_t InsertScanCode = 0xD2;

// A table indexed by scan code.
struct CKeyIndex {
  // Null for a scan code the table does not list. The pointers refer into the table itself, which
  // must therefore outlive the index.
  const CKeyEntry* Entries[256];
  template <size_t N>
  explicit CKeyIndex(const CKeyEntry (&table)[N]) {
    for (const CKeyEntry*& e : Entries) e = nullptr;
    // Should a table list a scan code twice, the later entry wins.
    for (const CKeyEntry& e : table) Entries[e.ScanCode] = &e;
  }
};

// The tables indexed by scan code, built on first use.
const CKeyEntry* const* keyIndex() {
  static const CKeyIndex index(KeyTable);
  return index.Entries;
}
const CKeyEntry* const* mediaKeyIndex() {
  static const CKeyIndex index(MediaKeyTable);
  return index.Entries;
}

// DirectInput marks extended keys with bit 7 of the scan code, Windows with
// bit 8 (0x100, as in the key messages): the form the layout functions take.
uint32_t windowsScanCode(uint32_t scanCode) { return (scanCode & 0x80) ? (scanCode & 0x7F) | 0x100 : scanCode; }

// The keys whose characters and repetition depend on Num Lock. The keypad's "/" (0x6F) is not
// among them and repeats as its table entry says.
bool isKeypadDigit(uint32_t vk) { return (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) || vk == VK_DECIMAL; }

// On failure every key counts as up and every lock as off, so callers always get a defined state.
void readKeyState(uint8_t state[256]) {
  if (!GetKeyboardState(state)) std::memset(state, 0, 256);
}

// Whether Caps Lock toggles: false for shift-lock layouts.
bool capsLockToggles() {
  HKEY key;
  // Without the registry key, or without a well-formed DWORD in it, Caps Lock is taken to toggle.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Keyboard Layout", 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
  DWORD value = 0, size = sizeof(value), type = 0;
  bool toggles = true;
  if (RegQueryValueExA(key, "Attributes", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof(value))
    toggles = (value & 0x10000) == 0;
  RegCloseKey(key);
  return toggles;
}

}  // namespace

CDIKeyboard::CDIKeyboard(CDIEventEmitter* diEventEmitter, CWinEventEmitter* winEventEmitter)
    : _ShiftDown(false), _CtrlDown(false), _AltDown(false), _CapsLockToggles(true), _RepeatDelay(250),
      _RepeatPeriod(200), _Keyboard(nullptr), _KeyboardBufferSize(0), _PressTime(0xFFFFFFFFu), _LastRepeatTime(0),
      _Now(0), _RepeatScanCode(0), _WinEmitter(winEventEmitter), _hWnd(nullptr), _Layout(nullptr),
      _DIEventEmitter(diEventEmitter), _Overflowing(false) {
  // Starting from the Win32 state brings in locks that are already on, which DirectInput items
  // alone would not tell.
  readKeyState(_KeyState);
  _CapsLockToggles = capsLockToggles();
  UINT delay = 0, speed = 0;
  // The setting runs from 0 to 3 in steps of 250 ms, so 1 gives 500 ms. If the query fails, the
  // initial 250 ms stays.
  if (SystemParametersInfoA(SPI_GETKEYBOARDDELAY, 0, &delay, 0)) _RepeatDelay = (delay + 1) * 250;
  // The setting runs from 0 to 31 and is turned linearly into repetitions per second, then into a
  // period: 0 gives 2.5 per second, or 400 ms, and 31 gives about 30 per second, or 33 ms.
  if (SystemParametersInfoA(SPI_GETKEYBOARDSPEED, 0, &speed, 0))
    _RepeatPeriod = static_cast<uint32_t>(1000.0 / (speed * 0.8870967626571655 + 2.5));
  // The layout of the thread that creates the keyboard; mapScanCode and translateChar both use it,
  // so key codes and characters agree.
  _Layout = GetKeyboardLayout(0);
}

// The caller owns the returned keyboard. On an exception the half-built one is deleted here, and
// its destructor passes on whatever device was created.
CDIKeyboard* CDIKeyboard::createKeyboard(IDirectInput8A* di8, void* hWnd, CDIEventEmitter* diEventEmitter,
                                         CWinEventEmitter* winEventEmitter) {
  CDIKeyboard* kb = new CDIKeyboard(diEventEmitter, winEventEmitter);
  try {
    if (!di8 || di8->CreateDevice(GUID_SysKeyboard, &kb->_Keyboard, nullptr) != DI_OK || !kb->_Keyboard) {
      kb->_Keyboard = nullptr;
      throw EDirectInputNoKeyboard();
    }
    if (FAILED(kb->_Keyboard->SetCooperativeLevel(static_cast<HWND>(hWnd), DISCL_EXCLUSIVE | DISCL_FOREGROUND)))
      throw EDirectInputCooperativeLevelFailed();
    // This format has one byte per key, so an item's Offset is the scan code and bit 7 of its data
    // means down. DirectInput needs the format before the device can be acquired.
    kb->_Keyboard->SetDataFormat(&c_dfDIKeyboard);
    // Has to come before Acquire, as DirectInput refuses to change the buffer size of an acquired
    // device.
    kb->setEventBufferSize(16);
    // May fail while the window is not in the foreground. That is no error here: readBuffer
    // acquires again when a read reports the device as not acquired.
    kb->_Keyboard->Acquire();
    kb->_hWnd = hWnd;
  } catch (...) {
    delete kb;
    throw;
  }
  return kb;
}

CDIKeyboard::~CDIKeyboard() {
  releaseDevice(_Keyboard);
}

bool CDIKeyboard::setEventBufferSize(uint32_t size) {
  return setDeviceBufferSize(_Keyboard, size, _KeyboardBufferSize);
}

void CDIKeyboard::setKeyRepeatDelay(uint32_t delay) {
  qxAssert(delay > 0);
  if (delay > 0) _RepeatDelay = delay;
}

void CDIKeyboard::setKeyRepeatPeriod(uint32_t period) {
  qxAssert(period > 0);
  // Zero is ignored because generateRepetitions divides by the period.
  if (period > 0) _RepeatPeriod = period;
}

// Replaces the former set rather than adding to it; a null `keys` or a zero count lets every key
// repeat again.
void CDIKeyboard::disableRepetition(const TKeyCode* keys, uint32_t count) {
  _NoRepeatKeys.clearAll();
  for (uint32_t i = 0; keys && i < count; ++i) _NoRepeatKeys.set(keys[i]);
  // A key already repeating would otherwise go on until its release, since convertEvent checks the
  // set only when a key is pressed.
  if (_RepeatScanCode) {
    const uint32_t vk = mapScanCode(_RepeatScanCode, nullptr);
    if (vk && _NoRepeatKeys.get(vk)) _RepeatScanCode = 0;
  }
}

uint32_t CDIKeyboard::getNumDisabledRepetition() const { return _NoRepeatKeys.count(); }

// Writes the codes in ascending order. `out` needs room for getNumDisabledRepetition() entries;
// null writes nothing.
void CDIKeyboard::getDisabledRepetitions(TKeyCode* out) const {
  for (uint32_t k = 0; out && k < 256; ++k)
    if (_NoRepeatKeys.get(k)) *out++ = k;
}

// Reflects the last key state update, so an event for a modifier includes its own change: pressing
// Shift posts its key-down with ShiftKey set, releasing it posts the key-up without.
TButtonFlags CDIKeyboard::getModifierFlags() const {
  TButtonFlags f = NoButton;
  if (_AltDown) f = f | AltKey;
  if (_ShiftDown) f = f | ShiftKey;
  if (_CtrlDown) f = f | CtrlKey;
  return f;
}

// Reads only the generic entries, so these must be brought up to date from the left and right ones
// first.
void CDIKeyboard::refreshModifiers() {
  _ShiftDown = (_KeyState[VK_SHIFT] & 0x80) != 0;
  _CtrlDown = (_KeyState[VK_CONTROL] & 0x80) != 0;
  _AltDown = (_KeyState[VK_MENU] & 0x80) != 0;
}

// Only queues raw events and resynchronisation events on the server; the key state and the posted
// events follow in convertEvent, in queue order.
void CDIKeyboard::readBuffer(CInputDeviceServer* server) {
  qxAssert(_Keyboard);
  qxAssert(_KeyboardBufferSize > 0);
  if (!_Keyboard || _KeyboardBufferSize == 0) return;
  std::vector<DIDEVICEOBJECTDATA> items;
  DWORD count = 0;
  HRESULT r = readDeviceBuffer(_Keyboard, _KeyboardBufferSize, items, count);
  bool acquired = false;
  uint32_t acquiredState = 0;
  if (r == DIERR_NOTACQUIRED || r == DIERR_INPUTLOST) {
    // Still without focus: nothing is delivered, and the next poll tries again.
    if (FAILED(_Keyboard->Acquire())) return;
    // Keys released elsewhere meanwhile: the state right after the
    // acquisition, before anything read after it.
    _RepeatScanCode = 0;
    acquired = readResyncState(acquiredState);
    if (!acquired) {
      // Without the device state, the Win32 one.
      readKeyState(_KeyState);
      refreshModifiers();
    }
    r = readDeviceBuffer(_Keyboard, _KeyboardBufferSize, items, count);
  }
  // DI_BUFFEROVERFLOW is a success: its items are valid, later ones were lost.
  if (FAILED(r)) count = 0;
  const uint32_t now = directInputPlatform().milliseconds();
  // Queued even if the second read failed. The device is acquired now, so the next poll need not
  // report a loss again, and keys released meanwhile would stay held.
  if (acquired) addResyncEvent(this, timeBeforeItems(items, count, now), acquiredState, ResyncAfterAcquire, server);
  if (FAILED(r)) return;
  _Now = now;
  addRawEvents(this, items, count, server);
  warnOverflow("CDIKeyboard", r == DI_BUFFEROVERFLOW, _Overflowing);
  uint32_t overflowState = 0;
  // If the state cannot be read, nothing is queued and the key state stays as the delivered items
  // leave it.
  if (r == DI_BUFFEROVERFLOW && readResyncState(overflowState))
    addResyncEvent(this, timeAfterItems(items, count, _Now), overflowState, ResyncAfterOverflow, server);
}

// Keeps a copy of the state, since the event that uses it is converted later and carries only
// `index`. One poll can add two: after an acquisition and after an overflow. On failure `index` is
// left alone.
bool CDIKeyboard::readResyncState(uint32_t& index) {
  std::array<uint8_t, 256> keys;
  if (FAILED(_Keyboard->GetDeviceState(static_cast<DWORD>(keys.size()), keys.data()))) return false;
  index = static_cast<uint32_t>(_ResyncStates.size());
  _ResyncStates.push_back(keys);
  return true;
}

void CDIKeyboard::resynchronise(const uint8_t* deviceKeys, bool acquired, CEventServer& destination) {
  _RepeatScanCode = 0;
  // Held now: a key any of whose scan codes is down.
  bool heldNow[256] = {false};
  // The lowest scan code of each virtual key, which updateKeyState needs for the release. Several
  // can share one: both Enter keys give 0x0D, and Enter is up only when neither is down.
  uint32_t scanOf[256] = {0};
  for (uint32_t c = 1; c < 256; ++c) {
    const uint32_t v = mapScanCode(c, nullptr);
    if (v == 0 || v > 255) continue;
    if (!scanOf[v]) scanOf[v] = c;
    if (deviceKeys[c] & 0x80) heldNow[v] = true;
  }
  if (acquired) {
    uint8_t win[256];
    // Takes just bit 0, the toggle, from Win32; the down bits come from the device state. If the
    // call fails, the old toggles stay.
    if (GetKeyboardState(win))
      for (int v = 0; v < 256; ++v) _KeyState[v] = static_cast<uint8_t>((_KeyState[v] & 0xFE) | (win[v] & 0x01));
  }
  for (uint32_t v = 1; v < 256; ++v) {
    if (!scanOf[v]) continue;
    const bool held = (_KeyState[v] & 0x80) != 0;
    if (held && !heldNow[v]) {
      uint32_t g = 0;
      // Runs before the event is built, so that the key-up carries the modifiers left after it.
      // Keys go in ascending code order: when A (65) and left Shift (160) were both released, A's
      // key-up still carries Shift.
      updateKeyState(scanOf[v], false, g);
      destination.queueEvent(new CKeyUpEvent(v, getModifierFlags(), _DIEventEmitter));
    } else if (!held && heldNow[v]) {
      // Set directly, because updateKeyState would treat it as a press and flip the toggle of a
      // lock key.
      _KeyState[v] |= 0x80;
    }
  }
  // The generic entries follow both sides.
  const uint32_t sides[3][3] = {{VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
                                {VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
                                {VK_MENU, VK_LMENU, VK_RMENU}};
  // With left Shift released and right Shift held, the key-up above cleared the generic entry;
  // 0x00 | 0x80 sets it down again.
  for (const auto& s : sides) {
    const bool held = ((_KeyState[s[1]] | _KeyState[s[2]]) & 0x80) != 0;
    _KeyState[s[0]] = static_cast<uint8_t>((_KeyState[s[0]] & 0x7F) | (held ? 0x80 : 0));
  }
  // Needed for modifiers taken as held without an event, which have not passed through
  // updateKeyState.
  refreshModifiers();
}

// Gives 0 only for a scan code outside 1 to 255. `keyDownRepeat` may be null; it ends up false for
// keys the layout maps, which thus repeat as characters.
uint32_t CDIKeyboard::mapScanCode(uint32_t scanCode, bool* keyDownRepeat) const {
  if (keyDownRepeat) *keyDownRepeat = false;
  if (scanCode == 0 || scanCode > 255) return 0;
  if (const CKeyEntry* e = keyIndex()[scanCode]) {
    if (keyDownRepeat) *keyDownRepeat = e->KeyDownRepeat;
    return e->VirtualKey;
  }
  const UINT vk = MapVirtualKeyExA(scanCode, 1 /* MAPVK_VSC_TO_VK */, static_cast<HKL>(_Layout));
  if (vk > 0 && vk < 256) return vk;
  if (keyDownRepeat) *keyDownRepeat = true;
  if (const CKeyEntry* e = mediaKeyIndex()[scanCode]) return e->VirtualKey;
  return UnmappedKeyCode;
}

uint32_t CDIKeyboard::updateKeyState(uint32_t scanCode, bool pressed, uint32_t& generic) {
  const uint32_t v = mapScanCode(scanCode, nullptr);
  generic = v;
  if (v == 0) return 0;
  if (pressed) {
    // Bit 0 is the toggle and bit 7 the down state, as in GetKeyboardState. Toggles change on the
    // press alone; a release clears just bit 7.
    if (v == VK_PAUSE || v == VK_KANA || v == VK_KANJI || v == VK_NUMLOCK || v == VK_SCROLL)
      _KeyState[v] ^= 0x01;
    else if (v == VK_CAPITAL)
      _KeyState[v] = _CapsLockToggles ? (_KeyState[v] ^ 0x01) : (_KeyState[v] | 0x01);
    _KeyState[v] |= 0x80;
  } else {
    _KeyState[v] &= 0x7F;
  }
  if (v == VK_LSHIFT || v == VK_RSHIFT) generic = VK_SHIFT;
  else if (v == VK_LCONTROL || v == VK_RCONTROL) generic = VK_CONTROL;
  else if (v == VK_LMENU || v == VK_RMENU) generic = VK_MENU;
  // Applies to the press and the release of either Shift key.
  if (generic == VK_SHIFT && !_CapsLockToggles) _KeyState[VK_CAPITAL] &= 0xFE;
  // The generic entry is what refreshModifiers reads and what ToUnicodeEx looks at for Shift, Ctrl
  // and Alt.
  if (generic != v) _KeyState[generic] = _KeyState[v];
  refreshModifiers();
  return v;
}

void CDIKeyboard::translateChar(uint32_t virtualKey, uint32_t scanCode, bool pressed, CEventServer& destination) {
  const uint8_t savedShift = _KeyState[VK_SHIFT];
  const bool shiftLock = !_CapsLockToggles && (_KeyState[VK_CAPITAL] & 0x01);
  // With the shift lock on, a held Shift must not alter the character, so it is hidden from the
  // translation and put back afterwards.
  if (shiftLock) _KeyState[VK_SHIFT] = 0;
  WCHAR chars[8];
  // Bit 15 of the scan code tells ToUnicodeEx that the key is up. A dead key gives a negative
  // count and so posts no character; a count above one posts one event per UTF-16 unit.
  const int n = ToUnicodeEx(virtualKey, windowsScanCode(scanCode) + (pressed ? 0 : 0x8000), _KeyState, chars, 8, 0,
                            static_cast<HKL>(_Layout));
  if (shiftLock) _KeyState[VK_SHIFT] = savedShift;
  for (int i = 0; i < n && i < 8; ++i)
    destination.queueEvent(new CCharEvent(static_cast<uint16_t>(chars[i]), getModifierFlags(), _DIEventEmitter));
}

void CDIKeyboard::convertEvent(IInputDeviceEvent* event, CEventServer* destination) {
  const CDIEvent* e = dynamic_cast<const CDIEvent*>(event);
  if (!e || !destination) return;
  const uint32_t scanCode = e->Datas.Offset, t = e->Datas.TimeStamp;
  if (isResyncEvent(*e)) {
    // Data is a position in _ResyncStates here, not a key state. The check skips an event whose
    // state has already been cleared.
    if (e->Datas.Data < _ResyncStates.size())
      resynchronise(_ResyncStates[e->Datas.Data].data(), e->Datas.AppData == ResyncAfterAcquire, *destination);
    return;
  }
  const bool pressed = (e->Datas.Data & 0x80) != 0;
  // Repetitions due before this item come first.
  generateRepetitions(t, *destination);
  uint32_t g = 0;
  const uint32_t v = updateKeyState(scanCode, pressed, g);
  if (v == 0) return;
  if (pressed) destination->queueEvent(new CKeyDownEvent(v, getModifierFlags(), false, _DIEventEmitter));
  else destination->queueEvent(new CKeyUpEvent(v, getModifierFlags(), _DIEventEmitter));
  if (pressed) {
    // A key without repetition also gives no character, and pressing it ends the repetition of the
    // key held before.
    if (_NoRepeatKeys.get(v)) {
      _RepeatScanCode = 0;
      return;
    }
    // Equal times mean that nothing has been repeated yet; generateRepetitions then counts from
    // the end of the delay.
    _PressTime = _LastRepeatTime = t;
    _RepeatScanCode = scanCode;
  } else {
    // Compares scan codes, not virtual keys, so releasing one Enter key does not stop the other.
    if (scanCode == _RepeatScanCode) _RepeatScanCode = 0;
    if (_NoRepeatKeys.get(v)) return;
  }
  // The press time was set with the press above: a release leaves the
  // repetition of the key still held as it was.
  if (isKeypadDigit(v) && !(_KeyState[VK_NUMLOCK] & 0x01)) return;
  // Takes the generic code, which differs from `v` only for Shift, Ctrl and Alt.
  translateChar(g, scanCode, pressed, *destination);
}

void CDIKeyboard::flushUntil(CEventServer* destination, IInputDeviceEvent* next) {
  const CDIEvent* e = dynamic_cast<const CDIEvent*>(next);
  // Without a following DirectInput event, repetitions run up to the time of the last successful
  // read.
  if (destination) generateRepetitions(e ? e->Datas.TimeStamp : _Now, *destination);
  // The end of the poll: its resynchronisations are done.
  if (!next) _ResyncStates.clear();
}

// Posts the repetitions due from the last call up to, but not including, T. With a press at 1000,
// a delay of 500 and a period of 100, T = 1750 gives three: 1500, 1600 and 1700. One due exactly
// at T is left to the next later call.
void CDIKeyboard::generateRepetitions(uint32_t T, CEventServer& destination) {
  if (_RepeatScanCode == 0 || _RepeatScanCode == InsertScanCode) return;
  bool keyDownRepeat = false;
  const uint32_t v = mapScanCode(_RepeatScanCode, &keyDownRepeat);
  if (v == 0) return;
  // A reference time before the press (clocks a millisecond apart) repeats nothing.
  if (static_cast<int32_t>(T - _PressTime) < 0 || T - _PressTime < _RepeatDelay) return;
  const int64_t x = static_cast<int64_t>(T - _PressTime - _RepeatDelay);
  // How far past the delay the last call reached. The unsigned subtraction survives a wrap of the
  // clock, and the cast makes it negative while the delay had not yet passed: 1000 - 500 - 1000 =
  // -500, taken as 0.
  int64_t g = static_cast<int32_t>(_LastRepeatTime - _RepeatDelay - _PressTime);
  if (g < 0) g = 0;
  if (x < g) return;
  const int64_t period = _RepeatPeriod;
  // Repetitions due before x minus those due before g, both rounded up. Calls at 1550 and 1560
  // give x = 60 and g = 50, so 1 - 1 = 0: the one at 1500 is not repeated.
  int64_t n = (x + period - 1) / period - (g + period - 1) / period;
  if (n > 16) n = 16;
  if (n < 0) return;
  for (int64_t i = 0; i < n; ++i) {
    // With Num Lock off a digit repeats as key-down events, with it on as characters; the lock can
    // change while the key is held.
    if (isKeypadDigit(v)) {
      if (!(_KeyState[VK_NUMLOCK] & 0x01))
        destination.queueEvent(new CKeyDownEvent(v, getModifierFlags(), true, _DIEventEmitter));
      else
        translateChar(v, _RepeatScanCode, true, destination);
    } else if (keyDownRepeat) {
      destination.queueEvent(new CKeyDownEvent(v, getModifierFlags(), true, _DIEventEmitter));
    } else {
      translateChar(v, _RepeatScanCode, true, destination);
    }
  }
  // Set to T even when the limit cut the count, so the surplus is dropped rather than spread over
  // later calls: of 182 due after a long pause, 16 are posted.
  _LastRepeatTime = T;
}

}  // namespace QXMISC
