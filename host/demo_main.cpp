// The demo host: plays the engine's part against the driver libraries.
#include <cstdio>

#include "3d/driver.h"
#include "host/demo_scene_gl.h"
#include "host/demo_sound_dsound.h"
#include "host/demo_sound_openal.h"
#include "host/driver_library.h"

int main() {
  QXHOST::CDriverLibrary gl;
  if (!gl.load(QXHOST::executableDirectory() + "qxdriver_opengl_r.dll")) {
    std::printf("demo: %s\n", gl.error().c_str());
    return 1;
  }
  uint32_t version = gl.callVersion("QX3D_interfaceVersion");
  std::printf("qxdriver_opengl_r.dll: interface version %u\n", static_cast<unsigned>(version));
  if (version != 65) return 1;
  QX3D::IDriver* driver = gl.create<QX3D::IDriver>("QX3D_createIDriverInstance");
  if (!driver) {
    std::printf("demo: the driver could not be created\n");
    return 1;
  }
  std::printf("driver created: %u texture stage(s) before any display\n",
              static_cast<unsigned>(driver->getNumTextureStages()));
  if (runOpenGLSceneDemo(*driver, "opengl_scene.png") != 0) return 1;
  driver->release();
  delete driver;
  std::printf("driver released and deleted\n");
  if (runDirectSoundDemo("dsound_scene.wav") != 0) return 1;
  if (runOpenALSoundDemo() != 0) return 1;
  return 0;
}
