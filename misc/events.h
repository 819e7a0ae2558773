// Event objects: what emitters produce and CEventServer dispatches.
//
// Every event begins with its 64-bit class identifier, the value callbacks are
// registered by; the identifiers below are fixed and shared with the engine.
// Then comes Source, the emitter that made the event, and the fields of the
// kind.  Events are heap objects owned by the queue they sit in.
//
// Event kinds carry only plain values (no virtual operations, nothing to
// destroy), so any kind is deleted through a CEvent pointer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

namespace QXMISC {
// Events hold these types by pointer alone, so declarations are enough and the header needs none
// of their definitions.
class IMouseDevice;
class IGameDevice;

class IEventEmitter;

typedef uint64_t TEventClassId;

// Button and modifier flags of key and mouse events.
enum TButtonFlags : uint32_t {
  NoButton = 0,
  LeftButton = 1,
  MiddleButton = 2,
  RightButton = 4,
  CtrlKey = 8,
  ShiftKey = 16,
  AltKey = 32,
};
// The built-in operator on two of these flags yields an integer, which does not convert back to
// the enum implicitly; the overload keeps the result usable as a Buttons value. LeftButton |
// CtrlKey is 9.
inline TButtonFlags operator|(TButtonFlags a, TButtonFlags b) {
  return static_cast<TButtonFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
inline TButtonFlags operator&(TButtonFlags a, TButtonFlags b) {
  return static_cast<TButtonFlags>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
// The mask keeps the complement within the six defined flags, so ~CtrlKey is 55, and 9 & 55 clears
// Ctrl and leaves LeftButton. A new flag above 32 needs a wider mask.
inline TButtonFlags operator~(TButtonFlags a) { return static_cast<TButtonFlags>(~static_cast<uint32_t>(a) & 63u); }

// Win32 virtual-key codes, 1 to 254.
typedef uint32_t TKeyCode;

// A virtual function here would normally put a table pointer in front of ClassId and shift every
// field. Since deletion through this type runs no derived destructor, a kind with a member such as
// std::string would leak it.
class CEvent {
 public:
  TEventClassId ClassId;
  // Borrowed: deleting the event leaves the emitter alone. It may be null, so check it before use.
  IEventEmitter* Source;

  // Events hold plain values only: deleting through CEvent* frees the whole
  // object whatever its kind.
  static void operator delete(void* p) { ::operator delete(p); }

 protected:
  // Protected, so code outside cannot make a bare CEvent; each concrete kind passes its own Id,
  // which keeps ClassId in step with the real type.
  CEvent(TEventClassId id, IEventEmitter* source) : ClassId(id), Source(source) {}
};

class CKeyEvent : public CEvent {
 public:
  // Sits in the base, so it comes before the fields of the derived kinds; moving it would change
  // their offsets.
  TButtonFlags Buttons;

 protected:
  CKeyEvent(TEventClassId id, TButtonFlags buttons, IEventEmitter* source) : CEvent(id, source), Buttons(buttons) {}
};

// The move, down, up and double-click kinds add no fields to this one, so their handlers can share
// code that reads a CMouseEvent.
class CMouseEvent : public CEvent {
 public:
  float X, Y;
  TButtonFlags Buttons;

 protected:
  CMouseEvent(TEventClassId id, float x, float y, TButtonFlags buttons, IEventEmitter* source)
      : CEvent(id, source), X(x), Y(y), Buttons(buttons) {}
};

class CGameDeviceEvent : public CEvent {
 public:
  // Borrowed like Source. Its size depends on the platform: the next field lies at 16 with 4-byte
  // pointers and at 24 with 8-byte ones.
  IGameDevice* Device;

 protected:
  CGameDeviceEvent(TEventClassId id, IGameDevice* device, IEventEmitter* source)
      : CEvent(id, source), Device(device) {}
};

class CKeyDownEvent : public CKeyEvent {
 public:
  // The initializer inside the class is not a definition. Use Id as a value; binding it to a
  // reference or taking its address would need a definition at link time.
  static const TEventClassId Id = 0x3C2643DA43F802A1ull;
  TKeyCode KeyCode;
  bool FirstPress;
  CKeyDownEvent(TKeyCode key, TButtonFlags buttons, bool firstPress, IEventEmitter* source)
      : CKeyEvent(Id, buttons, source), KeyCode(key), FirstPress(firstPress) {}
};

class CKeyUpEvent : public CKeyEvent {
 public:
  static const TEventClassId Id = 0x01E62E8568A35D46ull;
  TKeyCode KeyCode;
  CKeyUpEvent(TKeyCode key, TButtonFlags buttons, IEventEmitter* source)
      : CKeyEvent(Id, buttons, source), KeyCode(key) {}
};

class CCharEvent : public CKeyEvent {
 public:
  static const TEventClassId Id = 0x552255FE75A2373Full;
  // Sixteen bits wide, so a code point above 0xFFFF does not fit in a single event.
  uint16_t Character;
  CCharEvent(uint16_t c, TButtonFlags buttons, IEventEmitter* source)
      : CKeyEvent(Id, buttons, source), Character(c) {}
};

class CActivateEvent : public CEvent {
 public:
  static const TEventClassId Id = 0x7DA66B0A1EF74519ull;
  bool Active;
  CActivateEvent(bool active, IEventEmitter* source) : CEvent(Id, source), Active(active) {}
};

class CFocusEvent : public CEvent {
 public:
  static const TEventClassId Id = 0x17650FAC19F85DDEull;
  bool HasFocus;
  CFocusEvent(bool hasFocus, IEventEmitter* source) : CEvent(Id, source), HasFocus(hasFocus) {}
};

// Carries no data of its own; the identifier is the whole message.
class CDestroyWindowEvent : public CEvent {
 public:
  static const TEventClassId Id = 0x69BE73FE4B07603Bull;
  explicit CDestroyWindowEvent(IEventEmitter* source) : CEvent(Id, source) {}
};

class CMouseMoveEvent : public CMouseEvent {
 public:
  static const TEventClassId Id = 0x3DD12FDB472F548Bull;
  CMouseMoveEvent(float x, float y, TButtonFlags buttons, IEventEmitter* source)
      : CMouseEvent(Id, x, y, buttons, source) {}
};

class CMouseDownEvent : public CMouseEvent {
 public:
  static const TEventClassId Id = 0x035B78785D4A0F86ull;
  CMouseDownEvent(float x, float y, TButtonFlags buttons, IEventEmitter* source)
      : CMouseEvent(Id, x, y, buttons, source) {}
};

class CMouseUpEvent : public CMouseEvent {
 public:
  static const TEventClassId Id = 0x0CCE1F7E7ED344D7ull;
  CMouseUpEvent(float x, float y, TButtonFlags buttons, IEventEmitter* source)
      : CMouseEvent(Id, x, y, buttons, source) {}
};

class CMouseDoubleClickEvent : public CMouseEvent {
 public:
  static const TEventClassId Id = 0x55A94CB33E641517ull;
  CMouseDoubleClickEvent(float x, float y, TButtonFlags buttons, IEventEmitter* source)
      : CMouseEvent(Id, x, y, buttons, source) {}
};

class CMouseWheelEvent : public CMouseEvent {
 public:
  static const TEventClassId Id = 0x73AC43214C273150ull;
  // Gives the direction alone; there is no field for a distance.
  bool WheelForward;
  CMouseWheelEvent(float x, float y, TButtonFlags buttons, bool forward, IEventEmitter* source)
      : CMouseEvent(Id, x, y, buttons, source), WheelForward(forward) {}
};

// Derives from CEvent directly, so unlike the other mouse kinds it has no Buttons, and its X and Y
// are signed integers rather than floats.
class CRawMouseMoveEvent : public CEvent {
 public:
  static const TEventClassId Id = 0x12142BC443C73E74ull;
  IMouseDevice* Mouse;
  int32_t X, Y;
  CRawMouseMoveEvent(IMouseDevice* mouse, int32_t x, int32_t y, IEventEmitter* source)
      : CEvent(Id, source), Mouse(mouse), X(x), Y(y) {}
};

class CGameButtonDownEvent : public CGameDeviceEvent {
 public:
  static const TEventClassId Id = 0x571419573EFB143Aull;
  uint32_t ButtonIndex;
  // Fixed by the constructor to match the kind. The up event has the same fields in the same
  // order, with Pressed false.
  bool Pressed;
  CGameButtonDownEvent(IGameDevice* device, uint32_t button, IEventEmitter* source)
      : CGameDeviceEvent(Id, device, source), ButtonIndex(button), Pressed(true) {}
};

class CGameButtonUpEvent : public CGameDeviceEvent {
 public:
  static const TEventClassId Id = 0x16105E06302536B2ull;
  uint32_t ButtonIndex;
  bool Pressed;
  CGameButtonUpEvent(IGameDevice* device, uint32_t button, IEventEmitter* source)
      : CGameDeviceEvent(Id, device, source), ButtonIndex(button), Pressed(false) {}
};

class CGameAxisEvent : public CGameDeviceEvent {
 public:
  static const TEventClassId Id = 0x0007330641173626ull;
  int32_t Axis;
  float Value;
  CGameAxisEvent(IGameDevice* device, int32_t axis, float value, IEventEmitter* source)
      : CGameDeviceEvent(Id, device, source), Axis(axis), Value(value) {}
};

class CGameSliderEvent : public CGameDeviceEvent {
 public:
  static const TEventClassId Id = 0x68776586394A6916ull;
  uint32_t SliderIndex;
  float Position;
  CGameSliderEvent(IGameDevice* device, uint32_t slider, float position, IEventEmitter* source)
      : CGameDeviceEvent(Id, device, source), SliderIndex(slider), Position(position) {}
};

class CGamePOVEvent : public CGameDeviceEvent {
 public:
  static const TEventClassId Id = 0x362851B9395C4D61ull;
  uint32_t POVIndex;
  // One byte followed by three of padding, because Angle needs 4-byte alignment: 20 leads to 24 on
  // 32-bit Windows and 28 to 32 on 64-bit.
  bool IsCentered;
  // Stored as given even when centered is true; the constructor does not reconcile the two.
  float Angle;
  CGamePOVEvent(IGameDevice* device, uint32_t pov, bool centered, float angle, IEventEmitter* source)
      : CGameDeviceEvent(Id, device, source), POVIndex(pov), IsCentered(centered), Angle(angle) {}
};

// The engine's callback interface: called for each dispatched event of a
// kind it was registered for.
class IEventCallback {
 public:
  // The reference is valid for the duration of the call. The server may delete the event straight
  // after dispatch, so copy any values needed later.
  virtual void operator()(const CEvent& event) = 0;
  // Declared after operator(), which leaves the call operator in the first virtual slot under the
  // usual C++ ABIs. Swapping the two would break callers compiled against the present order.
  virtual ~IEventCallback() {}
};

}  // namespace QXMISC
