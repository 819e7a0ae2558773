// The demo host: plays the engine's part against the driver libraries.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "3d/driver.h"
#include "host/demo_input.h"
#include "host/demo_scene_gl.h"
#include "host/demo_sound_dsound.h"
#include "host/demo_sound_openal.h"
#include "host/driver_library.h"
#include "host/level_demo.h"

// qxdemo: the OpenGL, DirectSound and OpenAL scenes.
// qxdemo [[--level] NAME]: the same, then a game level (default oa_dm3).
// qxdemo --level-only [NAME]: the game level alone.
// qxdemo --input [--seconds N] [--png FILE]: the DirectInput sample instead.
// qxdemo --opengl: the OpenGL scene only.
int main(int argc, char** argv) {
  bool input = false, levelOnly = false, openglOnly = false;
  std::string level = "oa_dm3";
  CInputDemoOptions inputOptions;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--input") == 0) input = true;
    else if (std::strcmp(argv[i], "--opengl") == 0) openglOnly = true;
    else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) inputOptions.Seconds = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) inputOptions.Png = argv[++i];
    else if (std::strcmp(argv[i], "--level") == 0 && i + 1 < argc) level = argv[++i];
    else if (std::strcmp(argv[i], "--level-only") == 0) {
      levelOnly = true;
      if (i + 1 < argc && argv[i + 1][0] != '-') level = argv[++i];
    } else if (argv[i][0] != '-') level = argv[i];
  }
  QXHOST::CDriverLibrary gl;
  if (!gl.load(QXHOST::executableDirectory() + "qxdriver_opengl_r.dll")) {
    std::printf("demo: %s\n", gl.error().c_str());
    return 1;
  }
  uint32_t version = gl.callVersion("QX3D_interfaceVersion");
  std::printf("qxdriver_opengl_r.dll: interface version %u\n", static_cast<unsigned>(version));
  if (version != QX3D::DriverInterfaceVersion) return 1;
  QX3D::IDriver* driver = gl.create<QX3D::IDriver>("QX3D_createIDriverInstance");
  if (!driver) {
    std::printf("demo: the driver could not be created\n");
    return 1;
  }
  std::printf("driver created: %u texture stage(s) before any display\n",
              static_cast<unsigned>(driver->getNumTextureStages()));
  if (input) {
    const int r = runInputDemo(*driver, inputOptions);
    delete driver;
    return r;
  }
  if (!levelOnly && runOpenGLSceneDemo(*driver, "opengl_scene.png") != 0) return 1;
  if (!openglOnly && runLevelDemo(*driver, level, "level.png") != 0) return 1;
  driver->release();
  delete driver;
  std::printf("driver released and deleted\n");
  if (levelOnly || openglOnly) return 0;
  if (runDirectSoundDemo("dsound_scene.wav") != 0) return 1;
  if (runOpenALSoundDemo() != 0) return 1;
  return 0;
}
