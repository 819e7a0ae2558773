// The event contract as an engine built with another compiler reads it on
// 32-bit and on 64-bit Windows: the 17 class identifiers, each in the first 8
// bytes of its event, and the byte offset of every field the engine reads
// (the fields in their documented order, each at its natural alignment, a
// derived kind's fields right after its base's).  On 64-bit Windows the
// pointers (Source, Mouse, Device) take 8 bytes, so every field after one
// moves: Source still at 8, a kind's first field at 16 instead of 12.
#include <gtest/gtest.h>

#include <cstring>

#include "misc/events.h"

using namespace QXMISC;

namespace {

// Made-up addresses that are compared but must not be dereferenced. They differ from one another,
// so a mixed-up pointer field would show.
IEventEmitter* const Source = reinterpret_cast<IEventEmitter*>(0x1234);
IGameDevice* const Device = reinterpret_cast<IGameDevice*>(0x5678);
IMouseDevice* const Mouse = reinterpret_cast<IMouseDevice*>(0x9ABC);

// One sample of each kind, at namespace scope so that the tables below can refer to them for the
// whole run. They are never queued, and so never deleted.
const CKeyDownEvent keyDown(65, CtrlKey, true, Source);
const CKeyUpEvent keyUp(65, CtrlKey, Source);
const CCharEvent character(0x263A, ShiftKey, Source);
const CActivateEvent activate(true, Source);
const CFocusEvent focus(true, Source);
const CDestroyWindowEvent destroyWindow(Source);
const CMouseMoveEvent mouseMove(0.25f, 0.75f, LeftButton, Source);
const CMouseDownEvent mouseDown(0.25f, 0.75f, LeftButton, Source);
const CMouseUpEvent mouseUp(0.25f, 0.75f, LeftButton, Source);
const CMouseDoubleClickEvent doubleClick(0.25f, 0.75f, LeftButton, Source);
const CMouseWheelEvent wheel(0.25f, 0.75f, LeftButton, true, Source);
const CRawMouseMoveEvent rawMove(Mouse, -3, 4, Source);
const CGameButtonDownEvent buttonDown(Device, 7, Source);
const CGameButtonUpEvent buttonUp(Device, 7, Source);
const CGameAxisEvent axis(Device, 5, -0.5f, Source);
const CGameSliderEvent slider(Device, 1, 0.5f, Source);
const CGamePOVEvent pov(Device, 2, false, 90.f, Source);

// Checks each identifier in two places: the constant declared in the class and the bytes stored in
// a constructed event. Both are compared with a literal written out again here, so changing a
// constant in events.h fails the test instead of passing unnoticed.
TEST(EventContract, ClassIdentifiersLeadEachEvent) {
  const struct {
    const char* Kind;
    // A reference rather than a copy, since copying into a CEvent would slice off the derived
    // part. The object must outlive the table.
    const CEvent& Event;
    TEventClassId Declared;
    uint64_t Literal;
  } rows[] = {
      {"CKeyDownEvent", keyDown, CKeyDownEvent::Id, 0x3C2643DA43F802A1ull},
      {"CKeyUpEvent", keyUp, CKeyUpEvent::Id, 0x01E62E8568A35D46ull},
      {"CCharEvent", character, CCharEvent::Id, 0x552255FE75A2373Full},
      {"CActivateEvent", activate, CActivateEvent::Id, 0x7DA66B0A1EF74519ull},
      {"CFocusEvent", focus, CFocusEvent::Id, 0x17650FAC19F85DDEull},
      {"CDestroyWindowEvent", destroyWindow, CDestroyWindowEvent::Id, 0x69BE73FE4B07603Bull},
      {"CMouseMoveEvent", mouseMove, CMouseMoveEvent::Id, 0x3DD12FDB472F548Bull},
      {"CMouseDownEvent", mouseDown, CMouseDownEvent::Id, 0x035B78785D4A0F86ull},
      {"CMouseUpEvent", mouseUp, CMouseUpEvent::Id, 0x0CCE1F7E7ED344D7ull},
      {"CMouseDoubleClickEvent", doubleClick, CMouseDoubleClickEvent::Id, 0x55A94CB33E641517ull},
      {"CMouseWheelEvent", wheel, CMouseWheelEvent::Id, 0x73AC43214C273150ull},
      {"CRawMouseMoveEvent", rawMove, CRawMouseMoveEvent::Id, 0x12142BC443C73E74ull},
      {"CGameButtonDownEvent", buttonDown, CGameButtonDownEvent::Id, 0x571419573EFB143Aull},
      {"CGameButtonUpEvent", buttonUp, CGameButtonUpEvent::Id, 0x16105E06302536B2ull},
      {"CGameAxisEvent", axis, CGameAxisEvent::Id, 0x0007330641173626ull},
      {"CGameSliderEvent", slider, CGameSliderEvent::Id, 0x68776586394A6916ull},
      {"CGamePOVEvent", pov, CGamePOVEvent::Id, 0x362851B9395C4D61ull},
  };
  for (const auto& r : rows) {
    // Adds the kind's name to any failure in this pass; the expectations alone would not say which
    // row broke.
    SCOPED_TRACE(r.Kind);
    EXPECT_EQ(r.Declared, r.Literal);
    uint64_t first8 = 0;
    // Copies raw bytes from the start of the event instead of reading ClassId, so a member or
    // table pointer placed in front of the identifier would be caught.
    std::memcpy(&first8, &r.Event, sizeof(first8));
    EXPECT_EQ(first8, r.Literal);
    EXPECT_EQ(r.Event.Source, Source);
  }
}

// Measures the distance on a real object because offsetof is only conditionally supported for
// these types: their data members are spread over base and derived classes, so they are not
// standard-layout. The field must be passed by reference; a copy would have an unrelated address.
template <class E, class F>
size_t offsetIn(const E& e, const F& field) {
  return static_cast<size_t>(reinterpret_cast<const char*>(&field) - reinterpret_cast<const char*>(&e));
}

// Each row holds the measured offset and the expected one for each pointer size. For CKeyDownEvent
// on 64-bit, 8 bytes of identifier and 8 of Source put Buttons at 16, KeyCode at 20 and FirstPress
// at 24; with a 4-byte Source each of the three lies 4 lower. A new field needs a row with both
// numbers.
TEST(EventContract, FieldsLieWhereTheEngineReadsThem) {
  const struct {
    const char* Field;
    size_t At, I386, X64;
  } rows[] = {
      {"CEvent.Source", offsetIn(keyDown, keyDown.Source), 8, 8},
      {"CKeyDownEvent.Buttons", offsetIn(keyDown, keyDown.Buttons), 12, 16},
      {"CKeyDownEvent.KeyCode", offsetIn(keyDown, keyDown.KeyCode), 16, 20},
      {"CKeyDownEvent.FirstPress", offsetIn(keyDown, keyDown.FirstPress), 20, 24},
      {"CKeyUpEvent.Buttons", offsetIn(keyUp, keyUp.Buttons), 12, 16},
      {"CKeyUpEvent.KeyCode", offsetIn(keyUp, keyUp.KeyCode), 16, 20},
      {"CCharEvent.Buttons", offsetIn(character, character.Buttons), 12, 16},
      {"CCharEvent.Character", offsetIn(character, character.Character), 16, 20},
      {"CActivateEvent.Active", offsetIn(activate, activate.Active), 12, 16},
      {"CFocusEvent.HasFocus", offsetIn(focus, focus.HasFocus), 12, 16},
      {"CMouseMoveEvent.X", offsetIn(mouseMove, mouseMove.X), 12, 16},
      {"CMouseMoveEvent.Y", offsetIn(mouseMove, mouseMove.Y), 16, 20},
      {"CMouseMoveEvent.Buttons", offsetIn(mouseMove, mouseMove.Buttons), 20, 24},
      {"CMouseDownEvent.Buttons", offsetIn(mouseDown, mouseDown.Buttons), 20, 24},
      {"CMouseUpEvent.Buttons", offsetIn(mouseUp, mouseUp.Buttons), 20, 24},
      {"CMouseDoubleClickEvent.Buttons", offsetIn(doubleClick, doubleClick.Buttons), 20, 24},
      {"CMouseWheelEvent.Buttons", offsetIn(wheel, wheel.Buttons), 20, 24},
      {"CMouseWheelEvent.WheelForward", offsetIn(wheel, wheel.WheelForward), 24, 28},
      {"CRawMouseMoveEvent.Mouse", offsetIn(rawMove, rawMove.Mouse), 12, 16},
      {"CRawMouseMoveEvent.X", offsetIn(rawMove, rawMove.X), 16, 24},
      {"CRawMouseMoveEvent.Y", offsetIn(rawMove, rawMove.Y), 20, 28},
      {"CGameButtonDownEvent.Device", offsetIn(buttonDown, buttonDown.Device), 12, 16},
      {"CGameButtonDownEvent.ButtonIndex", offsetIn(buttonDown, buttonDown.ButtonIndex), 16, 24},
      {"CGameButtonDownEvent.Pressed", offsetIn(buttonDown, buttonDown.Pressed), 20, 28},
      {"CGameButtonUpEvent.ButtonIndex", offsetIn(buttonUp, buttonUp.ButtonIndex), 16, 24},
      {"CGameButtonUpEvent.Pressed", offsetIn(buttonUp, buttonUp.Pressed), 20, 28},
      {"CGameAxisEvent.Axis", offsetIn(axis, axis.Axis), 16, 24},
      {"CGameAxisEvent.Value", offsetIn(axis, axis.Value), 20, 28},
      {"CGameSliderEvent.SliderIndex", offsetIn(slider, slider.SliderIndex), 16, 24},
      {"CGameSliderEvent.Position", offsetIn(slider, slider.Position), 20, 28},
      {"CGamePOVEvent.POVIndex", offsetIn(pov, pov.POVIndex), 16, 24},
      {"CGamePOVEvent.IsCentered", offsetIn(pov, pov.IsCentered), 20, 28},
      {"CGamePOVEvent.Angle", offsetIn(pov, pov.Angle), 24, 32},
  };
  // The build's own pointer size picks the column, so one run checks one layout; covering both
  // takes a 32-bit and a 64-bit build.
  for (const auto& r : rows) EXPECT_EQ(r.At, sizeof(void*) == 8 ? r.X64 : r.I386) << r.Field;
  // The values arrive as constructed, through the same offsets.
  EXPECT_EQ(keyDown.KeyCode, 65u);
  EXPECT_TRUE(keyDown.FirstPress);
  // Pressed is not a constructor argument, so these two lines check the value each kind sets for
  // itself.
  EXPECT_FALSE(buttonUp.Pressed);
  EXPECT_TRUE(buttonDown.Pressed);
  EXPECT_EQ(rawMove.X, -3);
  // Exact comparison works because 90 has an exact float representation and is stored without
  // arithmetic.
  EXPECT_EQ(pov.Angle, 90.f);
}

// Pins the numeric value of each flag, because Buttons reaches the engine as a plain number.
// Renumbering the enum would compile cleanly but change what the engine reads.
TEST(EventContract, ButtonAndModifierFlags) {
  const struct {
    TButtonFlags Flag;
    uint32_t Literal;
  } rows[] = {{LeftButton, 1}, {MiddleButton, 2}, {RightButton, 4}, {CtrlKey, 8}, {ShiftKey, 16}, {AltKey, 32}};
  for (const auto& r : rows) EXPECT_EQ(static_cast<uint32_t>(r.Flag), r.Literal);
  // The width matters to the layout as well: KeyCode follows Buttons directly, so a different size
  // could move it from 16 or 20.
  EXPECT_EQ(sizeof(TButtonFlags), 4u);
}

}  // namespace
