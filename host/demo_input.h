// The demo's interactive sample (demo_input.cpp, "qxdemo --input"): a window
// whose cursor and key events come through the driver's DirectInput mouse
// and keyboard.
#pragma once
#include <cstdint>
#include <string>

namespace QX3D {
class IDriver;
}

struct CInputDemoOptions {
  uint32_t Seconds = 60;  // runs until Escape or this long
  std::string Png;        // when set, the last frame is saved there
};

// Opens a 480 x 320 window with the driver, switches the DirectInput mouse
// and keyboard on and, every frame, draws the cursor, the clicks and the
// characters typed, and prints each input event.  0 on success.
int runInputDemo(QX3D::IDriver& driver, const CInputDemoOptions& options);
