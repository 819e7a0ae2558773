// qxinfo: the capability report a player sends with a bug report.  Loads each
// driver library beside it as an engine does (by file name, interface version
// compared, factory called once) and prints what the drivers answer:
//   - the 3D driver on a 64 x 64 off-screen display: its description and
//     revision, the adapter's OpenGL strings, colour depth, texture stages,
//     lights, hardware vertex buffers, vertex programs, per-pixel lighting,
//     texture shaders and addressing modes, the blend constant colour, the
//     texture memory it counts and the screen modes;
//   - DirectInput through the 3D driver: the manager, whether a mouse and a
//     keyboard open, the game controllers by name;
//   - each sound driver: whether it loads and creates, its source count, and
//     what its profile report (ISoundDriver::writeProfile) says of the device.
// Every value is a slot's answer; what no slot answers (which path a feature
// takes, cube maps, S3TC, anisotropy, combine4, the largest texture, the
// sound device in use, EAX) is printed as "not answered" with the reason,
// never guessed.
//   qxinfo [--json]        text (default) or JSON on standard output; 0.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "3d/driver.h"
#include "3d/material.h"
#include "host/driver_library.h"
#include "host/qxinfo_report.h"
#include "misc/input_device.h"
#include "sound/dsound/sound_driver.h"

namespace {

using QXHOST::CDriverLibrary;
using QXHOST::CInfoReport;
using QXHOST::CInfoSection;
using QXHOST::CInfoValue;

const uint16_t Side = 64;
const char* const NoDriverSlot = "no IDriver slot answers it";
const char* const NoSoundSlot = "no ISoundDriver slot answers it";

CInfoValue yes(bool b) { return CInfoValue::flag(b); }
CInfoValue num(uint64_t n) { return CInfoValue::number(n); }
CInfoValue str(const std::string& s) { return CInfoValue::text(s); }

// Loads `file` beside this program and checks its version export; false (with
// the entries saying why) when the driver cannot be used.
bool loadLibrary(CInfoSection& s, CDriverLibrary& lib, const char* file, const char* versionExport,
                 uint32_t expected) {
  const bool loaded = lib.load(QXHOST::executableDirectory() + file);
  s.add("loaded", "loaded", loaded ? yes(true) : str("no: " + lib.error()));
  if (!loaded) return false;
  if (!lib.symbol(versionExport)) {
    s.add("interface_version", "interface version", str(std::string("no export ") + versionExport));
    return false;
  }
  const uint32_t version = lib.callVersion(versionExport);
  s.add("interface_version", "interface version", num(version));
  if (version != expected) {
    s.add("usable", "usable", str("no: this tool speaks version " + std::to_string(expected)));
    return false;
  }
  return true;
}

std::string modeText(const QX3D::CDisplayMode& m) {
  return std::to_string(m.Width) + " x " + std::to_string(m.Height) + ", " + std::to_string(m.Depth) + " bits";
}

std::string gameDeviceText(const QXMISC::CGameDeviceInfo& d) {
  const char* kind = d.Kind == QXMISC::GamePadKind ? "gamepad" : d.Kind == QXMISC::JoystickKind ? "joystick" : "other";
  return d.Name + " (" + d.Product + "), " + kind + (d.Attached ? ", attached" : ", not attached");
}

// DirectInput needs a window for its cooperative levels: the driver is set up
// again on a small window of its own.
void reportDirectInput(CInfoReport& report, QX3D::IDriver* driver) {
  CInfoSection& s = report.addSection("directinput", "DirectInput (through qxdriver_opengl_r.dll)");
  driver->release();
  bool window = false;
  std::string why = "no: setDisplay answered false (the log says why)";
  try {
    window = driver->setDisplay(nullptr, QX3D::CDisplayMode(Side, Side, 32, true, false));
  } catch (const std::exception& e) {
    why = std::string("no: ") + e.what();
  }
  s.add("window", "window " + std::to_string(Side) + " x " + std::to_string(Side), window ? yes(true) : str(why));
  if (!window) return;
  QXMISC::IInputDeviceManager* manager = driver->getInputDeviceManager();
  s.add("manager", "device manager", yes(manager != nullptr));
  if (!manager) return;
  const bool mouse = driver->enableDirectMouse(true) != nullptr;
  driver->enableDirectMouse(false);
  const bool keyboard = driver->enableDirectKeyboard(true) != nullptr;
  driver->enableDirectKeyboard(false);
  s.add("mouse", "mouse", yes(mouse));
  s.add("keyboard", "keyboard", yes(keyboard));
  s.add("mouse_and_keyboard_names", "mouse and keyboard names", CInfoValue::notAnswered("no device slot answers them"));
  std::vector<QXMISC::CGameDeviceInfo> devices;
  manager->listGameDevices(devices);
  std::vector<std::string> names;
  for (const QXMISC::CGameDeviceInfo& d : devices) names.push_back(gameDeviceText(d));
  s.add("game_controllers", "game controllers", CInfoValue::list(names));
}

void report3D(CInfoReport& report) {
  CInfoSection& s = report.addSection("opengl", "qxdriver_opengl_r.dll (3D driver)");
  CDriverLibrary lib;
  if (!loadLibrary(s, lib, "qxdriver_opengl_r.dll", "QX3D_interfaceVersion", QX3D::DriverInterfaceVersion)) return;
  QX3D::IDriver* driver = lib.create<QX3D::IDriver>("QX3D_createIDriverInstance");
  s.add("created", "created", yes(driver != nullptr));
  if (!driver) return;
  s.add("description", "description", str(driver->getDriverDescription()));
  s.add("revision", "revision", num(driver->getDriverRevision()));
  bool display = false;
  std::string why;
  try {
    display = driver->init() && driver->setDisplay(nullptr, QX3D::CDisplayMode(Side, Side, 32, true, true));
    if (!display) why = "no: setDisplay answered false (the log says why)";
  } catch (const std::exception& e) {
    why = std::string("no: ") + e.what();
  }
  const std::string displayLabel = "off-screen display " + std::to_string(Side) + " x " + std::to_string(Side);
  s.add("offscreen_display", displayLabel, display ? yes(true) : str(why));
  if (display) {
    s.add("adapter", "adapter (vendor / renderer / version)", str(driver->getAdapterDescription()));
    s.add("gl_extensions", "OpenGL extensions", CInfoValue::notAnswered(NoDriverSlot));
    s.add("bits_per_pixel", "bits per pixel", num(driver->getBitsPerPixel()));
    s.add("texture_stages", "texture stages", num(driver->getNumTextureStages()));
    s.add("lights", "lights", num(driver->getMaxLightCount()));
    const bool hard = driver->supportsHardwareVertexBuffer();
    s.add("hardware_vertex_buffers", "hardware vertex buffers", yes(hard));
    s.add("hardware_vertex_buffer_max_vertices", "hardware vertex buffer, most vertices",
          num(driver->getMaxHardwareVertexCount()));
    s.add("hardware_vertex_buffer_path", "hardware vertex buffer path (NV range or buffer objects)",
          CInfoValue::notAnswered(NoDriverSlot));
    s.add("vertex_programs", "vertex programs", yes(driver->supportsVertexProgram()));
    s.add("vertex_programs_without_texture_shaders", "vertex programs without texture shaders",
          yes(driver->isVertexProgramWithoutTextureShader()));
    s.add("vertex_program_path", "vertex program path (NV or translated to ARB)",
          CInfoValue::notAnswered(NoDriverSlot));
    s.add("per_pixel_lighting_diffuse", "per-pixel lighting, diffuse", yes(driver->supportsPerPixelLighting(false)));
    s.add("per_pixel_lighting_specular", "per-pixel lighting, specular", yes(driver->supportsPerPixelLighting(true)));
    s.add("texture_shaders", "texture shaders", yes(driver->supportsTextureShaders()));
    uint32_t modes = 0;
    for (uint32_t m = 0; m < QX3D::CMaterial::TexAddrCount; ++m) modes += driver->supportsTextureAddressingMode(m);
    s.add("texture_addressing_modes", "texture addressing modes (of " + std::to_string(QX3D::CMaterial::TexAddrCount) + ")",
          num(modes));
    s.add("blend_constant_color", "blend constant colour", yes(driver->supportsBlendConstantColor()));
    s.add("texture_env_combine4", "texture environment combine4", CInfoValue::notAnswered(NoDriverSlot));
    s.add("cube_maps", "cube maps", CInfoValue::notAnswered(NoDriverSlot));
    s.add("s3tc", "S3TC compressed textures", CInfoValue::notAnswered(NoDriverSlot));
    s.add("anisotropic_filtering", "anisotropic filtering", CInfoValue::notAnswered(NoDriverSlot));
    s.add("largest_texture", "largest texture", CInfoValue::notAnswered(NoDriverSlot));
    s.add("texture_memory_bytes", "texture memory counted (bytes)", num(driver->getAllocatedTextureMemory()));
    std::vector<std::string> modeList;
    for (const QX3D::CDisplayMode& m : driver->enumerateDisplayModes()) modeList.push_back(modeText(m));
    s.add("screen_modes", "screen modes", CInfoValue::list(modeList));
    reportDirectInput(report, driver);
  }
  driver->release();
  delete driver;
}

// The device lines of a profile report: those before its first empty line.
std::vector<std::string> profileDevices(const std::string& profile) {
  std::vector<std::string> out;
  std::istringstream in(profile);
  std::string line;
  while (std::getline(in, line) && !line.empty()) out.push_back(line);
  return out;
}

// The number after "key: " on the profile line that starts so, or -1.
long long profileNumber(const std::string& profile, const std::string& key) {
  std::istringstream in(profile);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, key.size() + 2, key + ": ") == 0) return std::atoll(line.c_str() + key.size() + 2);
  return -1;
}

void reportSound(CInfoReport& report, const char* key, const char* file, const char* title) {
  CInfoSection& s = report.addSection(key, std::string(file) + " (" + title + ")");
  CDriverLibrary lib;
  if (!loadLibrary(s, lib, file, "QXSOUND_interfaceVersion", QXSOUND::SoundInterfaceVersion)) return;
  QXSOUND::ISoundDriver* driver = nullptr;
  try {
    driver = lib.create<QXSOUND::ISoundDriver>("QXSOUND_createISoundDriverInstance");
    s.add("created", "created", driver ? yes(true) : str("no: the factory answered null"));
  } catch (const std::exception& e) {
    s.add("created", "created", str(std::string("no: ") + e.what()));
  }
  if (!driver) return;
  s.add("max_sources", "sources at once", num(driver->getMaxSources()));
  std::ostringstream profileStream;
  try {
    driver->writeProfile(profileStream);
  } catch (const std::exception& e) {
    s.add("profile", "profile report", str(std::string("failed: ") + e.what()));
  }
  const std::string profile = profileStream.str();
  if (profile.empty()) {
    s.add("devices", "devices listed", CInfoValue::notAnswered("its profile report is empty; " + std::string(NoSoundSlot)));
  } else {
    s.add("devices", "devices listed (profile report)", CInfoValue::list(profileDevices(profile)));
    for (const char* k : {"3d hw buffers", "2d hw buffers"}) {
      const long long n = profileNumber(profile, k);
      std::string jsonKey = std::string("hardware_") + (k[0] == '3' ? "3d" : "2d") + "_buffers";
      s.add(jsonKey, std::string("hardware ") + (k[0] == '3' ? "3D" : "2D") + " buffers (profile report)",
            n >= 0 ? num(static_cast<uint64_t>(n)) : CInfoValue::notAnswered("not in its profile report"));
    }
  }
  s.add("device_in_use", "device in use", CInfoValue::notAnswered(NoSoundSlot));
  s.add("eax", "EAX", CInfoValue::notAnswered(NoSoundSlot));
  delete driver;
}

}  // namespace

// The report goes to the standard output the tool was started with; the
// drivers' console log lines, which go to the standard output of the shared C
// runtime, are sent to the standard error instead.
int main(int argc, char** argv) {
  bool json = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else {
      std::fprintf(stderr, "usage: qxinfo [--json]\n");
      return 2;
    }
  }
  std::fflush(stdout);
  const int reportOut = _dup(_fileno(stdout));
  if (reportOut >= 0) _dup2(_fileno(stderr), _fileno(stdout));
  CInfoReport report;
  report3D(report);
  reportSound(report, "dsound", "qxdriver_dsound_r.dll", "DirectSound sound driver");
  reportSound(report, "openal", "qxdriver_openal_r.dll", "OpenAL sound driver");
  const std::string out = json ? report.json() : report.text();
  std::fflush(stdout);
  if (reportOut >= 0) _setmode(reportOut, _O_BINARY);
  FILE* f = reportOut >= 0 ? _fdopen(reportOut, "wb") : stdout;
  std::fwrite(out.data(), 1, out.size(), f);
  std::fflush(f);
  return 0;
}
