// The platform-free parts of the window emitter: its forwarding server, the
// flag sets and the position rule.
#include "misc/win_event_emitter.h"

namespace QXMISC {

TButtonFlags CWinEventEmitter::getButtons() const {
  TButtonFlags f = NoButton;
  if (_AltDown) f = f | AltKey;
  if (_ShiftDown) f = f | ShiftKey;
  if (_CtrlDown) f = f | CtrlKey;
  if (_RightDown) f = f | RightButton;
  if (_MiddleDown) f = f | MiddleButton;
  if (_LeftDown) f = f | LeftButton;
  return f;
}

TButtonFlags CWinEventEmitter::getModifiers() const { return getButtons() & (AltKey | ShiftKey | CtrlKey); }

void clientFractions(int32_t x, int32_t y, int32_t width, int32_t height, float& fx, float& fy) {
  fx = width != 0 ? static_cast<float>(x) / static_cast<float>(width) : 0.0f;
  fy = 1.0f - (height != 0 ? static_cast<float>(y) / static_cast<float>(height) : 0.0f);
}

}  // namespace QXMISC
