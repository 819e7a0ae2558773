// The OpenGL and WGL extensions the driver detected, and the three switches
// that forbid some of them.
//
// Lacks for now: detection (all flags stay false, one texture stage).
#pragma once
#include <cstdint>

namespace QX3D {

struct CGlExtensions {
  uint32_t NbTextureStages = 1;
  bool DisableHardwareVertexProgram = false;
  bool DisableHardwareVertexArrayRange = false;
  bool DisableHardwareTextureShader = false;
};

}  // namespace QX3D
