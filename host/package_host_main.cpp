// An engine built from the installed package alone (include/ and lib/ of
// `cmake --install`), run beside the installed DLLs by tools/package_check.sh:
// loads each driver by file name, checks its interface version, creates it
// and uses it a little.  The 3D driver renders one off-screen frame; each
// sound driver loads a WAV file; a driver's exception (ESoundDriver for a
// missing file) is caught here, across the module boundary.  Prints one line
// per step and answers 0 when every step passed.
#include <windows.h>

#include <cstdio>
#include <string>

#include "3d/driver.h"
#include "sound/dsound/sound_driver.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

std::string besideExecutable(const char* name) {
  char path[MAX_PATH + 1] = {0};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/") + 1) + name;
}

typedef uint32_t (*TVersion)();

// Loads a driver library and checks its version export.
HMODULE loadDriver(const char* dll, const char* versionExport, uint32_t expected) {
  HMODULE m = LoadLibraryA(besideExecutable(dll).c_str());
  check(m != nullptr, dll);
  if (!m) return nullptr;
  TVersion version = reinterpret_cast<TVersion>(GetProcAddress(m, versionExport));
  check(version && version() == expected, versionExport);
  return m;
}

void run3D() {
  HMODULE m = loadDriver("qxdriver_opengl_r.dll", "QX3D_interfaceVersion", 65);
  if (!m) return;
  typedef QX3D::IDriver* (*TFactory)();
  TFactory create = reinterpret_cast<TFactory>(GetProcAddress(m, "QX3D_createIDriverInstance"));
  QX3D::IDriver* driver = create ? create() : nullptr;
  check(driver != nullptr, "QX3D_createIDriverInstance");
  if (!driver) return;
  check(driver->init(), "IDriver::init");
  check(driver->setDisplay(nullptr, QX3D::CDisplayMode(64, 64, 32, true, true)), "IDriver::setDisplay (off-screen)");
  check(driver->clearColorBuffer(QX3D::CColorRGBA(10, 20, 30, 255)), "IDriver::clearColorBuffer");
  check(driver->swapBuffers(), "IDriver::swapBuffers");
  check(driver->release(), "IDriver::release");
  delete driver;
}

// A 0.1 s mono 16-bit silent WAV file.
std::string writeWave() {
  std::string path = besideExecutable("package_host.wav");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return path;
  const uint32_t data = 4410, riff = 36 + data, fmtSize = 16, rate = 22050, bytesPerSec = 44100;
  const uint16_t pcm = 1, channels = 1, align = 2, bits = 16;
  std::fwrite("RIFF", 1, 4, f); std::fwrite(&riff, 4, 1, f); std::fwrite("WAVEfmt ", 1, 8, f);
  std::fwrite(&fmtSize, 4, 1, f); std::fwrite(&pcm, 2, 1, f); std::fwrite(&channels, 2, 1, f);
  std::fwrite(&rate, 4, 1, f); std::fwrite(&bytesPerSec, 4, 1, f); std::fwrite(&align, 2, 1, f);
  std::fwrite(&bits, 2, 1, f); std::fwrite("data", 1, 4, f); std::fwrite(&data, 4, 1, f);
  for (uint32_t i = 0; i < data; ++i) std::fputc(0, f);
  std::fclose(f);
  return path;
}

void runSound(const char* dll, bool missingFileThrows) {
  HMODULE m = loadDriver(dll, "QXSOUND_interfaceVersion", QXSOUND::SoundInterfaceVersion);
  if (!m) return;
  typedef QXSOUND::ISoundDriver* (*TFactory)();
  TFactory create = reinterpret_cast<TFactory>(GetProcAddress(m, "QXSOUND_createISoundDriverInstance"));
  QXSOUND::ISoundDriver* driver = nullptr;
  try {
    driver = create ? create() : nullptr;
  } catch (const QXSOUND::ESoundDriver& e) {
    std::printf("%s: no sound device (%s)\n", dll, e.what());
  }
  check(driver != nullptr, "QXSOUND_createISoundDriverInstance");
  if (!driver) return;
  QXSOUND::IListener* listener = driver->createListener();
  QXSOUND::IBuffer* buffer = driver->createBuffer();
  check(driver->loadWaveFile(buffer, writeWave().c_str()) && buffer->getSize() == 4410, "ISoundDriver::loadWaveFile");
  if (missingFileThrows) {
    bool caught = false;
    try {
      driver->loadWaveFile(buffer, "no such file.wav");
    } catch (const QXSOUND::ESoundDriver& e) {
      caught = std::string(e.what()) == "Failed to open the file";
    }
    check(caught, "ESoundDriver thrown in the driver, caught in the engine");
  }
  delete buffer;
  delete listener;
  delete driver;
}

}  // namespace

int main() {
  run3D();
  runSound("qxdriver_dsound_r.dll", true);
  runSound("qxdriver_openal_r.dll", false);
  std::printf("%s\n", failures == 0 ? "package host: all passed" : "package host: FAILED");
  return failures == 0 ? 0 : 1;
}
