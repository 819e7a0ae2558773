// A callback for tests: registers itself for every event kind on a server and
// keeps one line of text per event it sees ("down 65 b16 first0",
// "char 97 b0", "move 0.250 0.750 b1", "axis 0 -1.000", ...).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "misc/event_server.h"

namespace QXMISC {

// Turns the events an event server delivers into text lines that a test can compare. listenTo
// subscribes the object under a fixed list of event ids; from then on the server's call to
// operator() formats the event through describe and appends the result to Lines. take hands the
// collected lines to the test and starts a fresh list, so each batch covers what arrived since the
// previous take.
class CEventCapture : public IEventCallback {
 public:
  std::vector<std::string> Lines;

  void listenTo(CEventServer& server) {
    // This list and the branches of describe belong together: an id added here without a branch
    // there is logged as "?", and a branch whose id is not here gets no event through listenTo.
    const TEventClassId ids[] = {CKeyDownEvent::Id,        CKeyUpEvent::Id,         CCharEvent::Id,
                                 CActivateEvent::Id,       CFocusEvent::Id,         CDestroyWindowEvent::Id,
                                 CMouseMoveEvent::Id,      CMouseDownEvent::Id,     CMouseUpEvent::Id,
                                 CMouseDoubleClickEvent::Id, CMouseWheelEvent::Id,  CRawMouseMoveEvent::Id,
                                 CGameButtonDownEvent::Id, CGameButtonUpEvent::Id,  CGameAxisEvent::Id,
                                 CGameSliderEvent::Id,     CGamePOVEvent::Id};
    for (TEventClassId id : ids) server.addListener(id, this);
  }
  // The lines seen so far, forgotten here.
  std::vector<std::string> take() {
    std::vector<std::string> l;
    // Swapping with an empty vector hands over the strings without copying them and leaves Lines
    // empty, so a second take with no event in between returns nothing.
    l.swap(Lines);
    return l;
  }
  void operator()(const CEvent& e) override { Lines.push_back(describe(e)); }

  static std::string describe(const CEvent& e) {
    char buf[160];
    // The id decides which derived type the reference is cast to. static_cast checks nothing at
    // run time, so each branch must cast to a type that matches its id.
    const TEventClassId id = e.ClassId;
    if (id == CKeyDownEvent::Id) {
      const CKeyDownEvent& k = static_cast<const CKeyDownEvent&>(e);
      std::snprintf(buf, sizeof buf, "down %u b%u first%d", k.KeyCode, unsigned(k.Buttons), k.FirstPress);
    } else if (id == CKeyUpEvent::Id) {
      const CKeyUpEvent& k = static_cast<const CKeyUpEvent&>(e);
      std::snprintf(buf, sizeof buf, "up %u b%u", k.KeyCode, unsigned(k.Buttons));
    } else if (id == CCharEvent::Id) {
      const CCharEvent& c = static_cast<const CCharEvent&>(e);
      std::snprintf(buf, sizeof buf, "char %u b%u", c.Character, unsigned(c.Buttons));
    } else if (id == CMouseMoveEvent::Id || id == CMouseDownEvent::Id || id == CMouseUpEvent::Id ||
               id == CMouseDoubleClickEvent::Id || id == CMouseWheelEvent::Id) {
      const CMouseEvent& m = static_cast<const CMouseEvent&>(e);
      const char* kind = id == CMouseMoveEvent::Id   ? "move"
                         : id == CMouseDownEvent::Id ? "mdown"
                         : id == CMouseUpEvent::Id   ? "mup"
                         : id == CMouseWheelEvent::Id ? "wheel"
                                                      : "dbl";
      // n is the length written so far and the place where the wheel suffix goes, over the
      // terminator: "wheel 0.500 0.500 b0" is 20 characters, so " fwd1" starts at buf + 20.
      int n = std::snprintf(buf, sizeof buf, "%s %.3f %.3f b%u", kind, m.X, m.Y, unsigned(m.Buttons));
      if (id == CMouseWheelEvent::Id)
        std::snprintf(buf + n, sizeof buf - n, " fwd%d", static_cast<const CMouseWheelEvent&>(e).WheelForward);
    } else if (id == CRawMouseMoveEvent::Id) {
      const CRawMouseMoveEvent& r = static_cast<const CRawMouseMoveEvent&>(e);
      std::snprintf(buf, sizeof buf, "raw %d %d", r.X, r.Y);
    } else if (id == CGameButtonDownEvent::Id) {
      std::snprintf(buf, sizeof buf, "button %u down", static_cast<const CGameButtonDownEvent&>(e).ButtonIndex);
    } else if (id == CGameButtonUpEvent::Id) {
      std::snprintf(buf, sizeof buf, "button %u up", static_cast<const CGameButtonUpEvent&>(e).ButtonIndex);
    } else if (id == CGameAxisEvent::Id) {
      const CGameAxisEvent& a = static_cast<const CGameAxisEvent&>(e);
      // Axis values get five decimals where mouse and slider positions get three: 0.5 is logged as
      // "0.50000", and a test's expected line must match that exactly.
      std::snprintf(buf, sizeof buf, "axis %d %.5f", a.Axis, a.Value);
    } else if (id == CGameSliderEvent::Id) {
      const CGameSliderEvent& s = static_cast<const CGameSliderEvent&>(e);
      std::snprintf(buf, sizeof buf, "slider %u %.3f", s.SliderIndex, s.Position);
    } else if (id == CGamePOVEvent::Id) {
      const CGamePOVEvent& p = static_cast<const CGamePOVEvent&>(e);
      std::snprintf(buf, sizeof buf, "pov %u centered%d %.1f", p.POVIndex, p.IsCentered, p.Angle);
    } else if (id == CActivateEvent::Id) {
      std::snprintf(buf, sizeof buf, "activate %d", static_cast<const CActivateEvent&>(e).Active);
    } else if (id == CFocusEvent::Id) {
      std::snprintf(buf, sizeof buf, "focus %d", static_cast<const CFocusEvent&>(e).HasFocus);
    } else if (id == CDestroyWindowEvent::Id) {
      std::snprintf(buf, sizeof buf, "destroy");
    } else {
      std::snprintf(buf, sizeof buf, "?");
    }
    return buf;
  }
};

}  // namespace QXMISC
