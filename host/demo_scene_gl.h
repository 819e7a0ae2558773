// The demo's OpenGL scene (demo_scene_gl.cpp): lit, textured, vertex-coloured
// meshes with two materials and fog, rendered off-screen.
#pragma once
#include <cstdint>
#include <string>

namespace QX3D {
class IDriver;
}

// Renders the scene through `driver` (the one the DLL created) into a
// 320 x 240 pixel buffer, saves the frame as a PNG at `pngPath` and prints the
// primitive counters; then renders it once more with the driver code linked
// into the demo, every call counted by the recording stand-in on its way to
// OpenGL, and prints the GL calls of one frame.  0 on success.
int runOpenGLSceneDemo(QX3D::IDriver& driver, const std::string& pngPath);
