// Engine-side value types shared by the engine and the 3D driver.  The colour
// and vectors live in the support library (misc/value_types.h).
#pragma once
#include <cstdint>

#include "misc/value_types.h"

namespace QX3D {

// The shared value types, under the engine's 3D names.
using QXMISC::CColorRGBA;
using QXMISC::CPixelRect;
using QXMISC::CVector3d;
using QXMISC::CVector3f;

// The display request of setDisplay.
struct CDisplayMode {
  bool OffScreen;
  bool Windowed;
  uint16_t Width;
  uint16_t Height;
  uint8_t Depth;
  CDisplayMode() : OffScreen(false), Windowed(true), Width(640), Height(480), Depth(32) {}
  CDisplayMode(uint16_t w, uint16_t h, uint8_t depth, bool windowed = true, bool offScreen = false)
      : OffScreen(offScreen), Windowed(windowed), Width(w), Height(h), Depth(depth) {}
};

// Fractions of the render target, origin at the bottom left.
struct CNormViewport {
  float X, Y, Width, Height;
  CNormViewport() : X(0), Y(0), Width(1), Height(1) {}
  CNormViewport(float x, float y, float w, float h) : X(x), Y(y), Width(w), Height(h) {}
};

struct CNormScissor {
  float X, Y, Width, Height;
  CNormScissor() : X(0), Y(0), Width(1), Height(1) {}
  CNormScissor(float x, float y, float w, float h) : X(x), Y(y), Width(w), Height(h) {}
};

// Engine values may lie outside the named ones: the enumerations have a fixed
// 32-bit type so that every value is representable.
enum TPolygonMode : int32_t { Filled = 0, Line = 1, Point = 2 };

enum TMessageBoxKind : int32_t { okType = 0, okCancelType, yesNoType, abortRetryIgnoreType, yesNoCancelType, retryCancelType };
enum TMessageBoxIcon : int32_t { noIcon = 0, handIcon, questionIcon, exclamationIcon, asteriskIcon, warningIcon, errorIcon,
                       informationIcon, stopIcon };
enum TMessageBoxAnswer : int32_t { okId = 0, yesId, noId, abortId, retryId, cancelId, ignoreId };

// Texture addressing modes of NV texture shaders (0 to 14).
typedef uint32_t TTexAddressingMode;

}  // namespace QX3D
