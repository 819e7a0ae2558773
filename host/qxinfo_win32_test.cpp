// qxinfo.exe as a player runs it, on Mesa: its text and its JSON are checked
// line by line against what the drivers answer when this test asks them the
// same slots itself, and against what the bench's Mesa is known to offer.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "3d/driver.h"
#include "3d/material.h"
#include "host/driver_library.h"
#include "host/qxinfo_report.h"
#include "misc/input_device.h"
#include "misc/testing/file_text.h"
#include "sound/dsound/sound_driver.h"

namespace {

using QXHOST::CInfoReport;
using QXHOST::CInfoSection;
using QXHOST::CInfoValue;

using QXTEST::readFile;

// Runs qxinfo.exe (beside this test) with `args`; its standard output (kept
// in qxinfo_ARGS.txt), or an empty text when it did not start or did not
// answer 0.
std::string runQxInfo(const std::string& args) {
  // Each argument gets its own file, so one run does not overwrite another's: "--json" is kept in
  // qxinfo___json.txt and an empty argument in qxinfo_.txt.
  std::string outFile = "qxinfo_" + args + ".txt";
  for (char& c : outFile)
    if (c == ' ' || c == '-') c = '_';
  // The TRUE makes the file handle inheritable. Together with the TRUE passed to CreateProcessA it
  // lets the child write to it; without either one the redirection would fail.
  SECURITY_ATTRIBUTES sa = {sizeof(sa), nullptr, TRUE};
  // CREATE_ALWAYS empties a file left by an earlier run, so old output cannot pass for this run's.
  HANDLE out = CreateFileA(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return std::string();
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  // This flag makes the child take all three standard handles from si, which is why error and
  // input are filled in below although only the output is redirected.
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = out;
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi = {};
  // The quotes keep a directory with spaces in one piece. The text is a non-const string because
  // CreateProcessA takes a writable command line.
  std::string cmd = "\"" + QXHOST::executableDirectory() + "qxinfo.exe\" " + args;
  const bool started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  // The child has its own inherited handle by now, so this process drops its copy at once, on the
  // failure path too. Once the child exits nothing holds the file open for writing.
  CloseHandle(out);
  if (!started) return std::string();
  // There is no time limit: a qxinfo.exe that hangs also hangs the test.
  WaitForSingleObject(pi.hProcess, INFINITE);
  // Preset to a failure, so that an exit code that cannot be read does not count as 0.
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return code == 0 ? readFile(outFile) : std::string();
}

// One value the report must show: its section, JSON key, text label and the
// driver's own answer.
struct CExpected {
  // Section is the JSON key of the section; expectReport looks up the matching text title in its
  // list of titles.
  std::string Section, Key, Label;
  CInfoValue Value;
};

// The text of one section: its title line up to the next title line.
std::string textSection(const std::string& text, const std::string& title) {
  // A missing title gives an empty text, so each line looked for in that section is then reported
  // as not found.
  size_t begin = text.find(title + "\n");
  if (begin == std::string::npos) return std::string();
  // Starts just after the heading and skips whole lines for as long as they begin with a space.
  // Entries are indented by two and list items by four, so the first line without an indent is the
  // next heading or the end.
  size_t end = begin + title.size() + 1;
  while (end < text.size() && text[end] == ' ') end = text.find('\n', end) + 1;
  return text.substr(begin, end - begin);
}

// The JSON object of one section ("key": { ... }).
std::string jsonSection(const std::string& json, const std::string& key) {
  size_t begin = json.find("  " + CInfoReport::jsonString(key) + ": {\n");
  if (begin == std::string::npos) return std::string();
  // The closing brace of a section stands at two spaces. The nested "not_answered" object closes
  // at four, so its brace does not match here and stays inside the returned part.
  size_t end = json.find("\n  }", begin);
  return json.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Checks every expected value in both forms.
void expectReport(const std::string& text, const std::string& json, const std::vector<CExpected>& expected,
                  const std::vector<std::pair<std::string, std::string>>& titles) {
  // The checks below are EXPECT, not ASSERT, so one run reports every value that differs, in both
  // forms.
  for (const CExpected& e : expected) {
    std::string title;
    for (const auto& t : titles)
      if (t.first == e.Section) title = t.second;
    const std::string textPart = textSection(text, title), jsonPart = jsonSection(json, e.Section);
    // A list's lines are joined into one search text, for example "  items: 2", "    one", "
    // two". The count, the order of the items and their position right under the label are
    // therefore checked together.
    std::string line = "  " + e.Label + ": " + CInfoReport::valueText(e.Value) + "\n";
    for (const std::string& item : e.Value.Kind == CInfoValue::List ? e.Value.Items : std::vector<std::string>())
      line += "    " + item + "\n";
    EXPECT_NE(textPart.find(line), std::string::npos) << e.Section << ": no line \"" << line << "\" in\n" << textPart;
    const std::string member = "    " + CInfoReport::jsonString(e.Key) + ": " + CInfoReport::jsonValue(e.Value);
    // The comma can be required even for a section's last entry, because each section checked here
    // has an unanswered value and so ends with the "not_answered" object.
    EXPECT_NE(jsonPart.find(member + ",\n"), std::string::npos) << e.Section << ": no " << member << " in\n" << jsonPart;
    // The member itself is only null, so the reason has to be looked for in the nested object, at
    // six spaces. No comma is asked for, since the reason may be the last one there.
    if (e.Value.Kind == CInfoValue::NotAnswered) {
      EXPECT_NE(jsonPart.find("      " + CInfoReport::jsonString(e.Key) + ": " + CInfoReport::jsonString(e.Value.Str)),
                std::string::npos)
          << e.Key << " missing from not_answered";
    }
  }
}

// Short forms for the tables below. The name is that of the kind, not of the answer: yes(false)
// expects "no" and false.
CInfoValue yes(bool b) { return CInfoValue::flag(b); }
CInfoValue num(uint64_t n) { return CInfoValue::number(n); }
CInfoValue none(const char* why) { return CInfoValue::notAnswered(why); }

// These reasons are compared word for word with the report's text and JSON, so a change of wording
// in qxinfo must be made here too.
const char* const NoDriverSlot = "no IDriver slot answers it";
const char* const NoSoundSlot = "no ISoundDriver slot answers it";

// What the 3D driver answers this test, as qxinfo is to print it.
void askTheDriver3D(std::vector<CExpected>& out) {
  // The code of the driver object lives in this library, so lib has to outlive d. A failed ASSERT
  // leaves only this function; the calling test goes on with what is in `out` so far.
  QXHOST::CDriverLibrary lib;
  ASSERT_TRUE(lib.load(QXHOST::executableDirectory() + "qxdriver_opengl_r.dll")) << lib.error();
  QX3D::IDriver* d = lib.create<QX3D::IDriver>("QX3D_createIDriverInstance");
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->init());
  // The first of two displays: its answers go under "opengl". The input devices are asked later,
  // on a second display opened with the last flag false.
  ASSERT_TRUE(d->setDisplay(nullptr, QX3D::CDisplayMode(64, 64, 32, true, true)));
  const std::string adapter = d->getAdapterDescription();
  // The bench's Mesa, as measured: the report shows the machine, not defaults.
  EXPECT_NE(adapter.find("Mesa"), std::string::npos) << adapter;
  // Fixed figures, because comparing the report with the driver alone would also pass if both gave
  // the same wrong answer.
  EXPECT_EQ(d->getNumTextureStages(), 4u);
  EXPECT_EQ(d->getMaxLightCount(), 8u);
  EXPECT_TRUE(d->supportsHardwareVertexBuffer());
  EXPECT_TRUE(d->supportsVertexProgram());
  uint32_t modes = 0;
  // Each answer adds 0 or 1, so this counts the addressing modes the driver supports.
  for (uint32_t m = 0; m < QX3D::CMaterial::TexAddrCount; ++m) modes += d->supportsTextureAddressingMode(m);
  std::vector<std::string> screenModes;
  for (const QX3D::CDisplayMode& m : d->enumerateDisplayModes())
    screenModes.push_back(std::to_string(m.Width) + " x " + std::to_string(m.Height) + ", " + std::to_string(m.Depth) +
                          " bits");
  const std::string gl = "opengl";
  // The driver is asked while this list is built, so it must stand before the release() below. The
  // order of the rows does not matter, as each one is searched for separately.
  out.insert(out.end(), {
      {gl, "loaded", "loaded", yes(true)},
      {gl, "interface_version", "interface version", num(lib.callVersion("QX3D_interfaceVersion"))},
      {gl, "created", "created", yes(true)},
      {gl, "description", "description", CInfoValue::text(d->getDriverDescription())},
      {gl, "revision", "revision", num(d->getDriverRevision())},
      {gl, "offscreen_display", "off-screen display 64 x 64", yes(true)},
      {gl, "adapter", "adapter (vendor / renderer / version)", CInfoValue::text(adapter)},
      {gl, "gl_extensions", "OpenGL extensions", none(NoDriverSlot)},
      {gl, "bits_per_pixel", "bits per pixel", num(d->getBitsPerPixel())},
      {gl, "texture_stages", "texture stages", num(d->getNumTextureStages())},
      {gl, "lights", "lights", num(d->getMaxLightCount())},
      {gl, "hardware_vertex_buffers", "hardware vertex buffers", yes(d->supportsHardwareVertexBuffer())},
      {gl, "hardware_vertex_buffer_max_vertices", "hardware vertex buffer, most vertices",
       num(d->getMaxHardwareVertexCount())},
      {gl, "hardware_vertex_buffer_path", "hardware vertex buffer path (NV range or buffer objects)", none(NoDriverSlot)},
      {gl, "vertex_programs", "vertex programs", yes(d->supportsVertexProgram())},
      {gl, "vertex_programs_without_texture_shaders", "vertex programs without texture shaders",
       yes(d->isVertexProgramWithoutTextureShader())},
      {gl, "vertex_program_path", "vertex program path (NV or translated to ARB)", none(NoDriverSlot)},
      {gl, "per_pixel_lighting_diffuse", "per-pixel lighting, diffuse", yes(d->supportsPerPixelLighting(false))},
      {gl, "per_pixel_lighting_specular", "per-pixel lighting, specular", yes(d->supportsPerPixelLighting(true))},
      {gl, "texture_shaders", "texture shaders", yes(d->supportsTextureShaders())},
      {gl, "texture_addressing_modes", "texture addressing modes (of 15)", num(modes)},
      {gl, "blend_constant_color", "blend constant colour", yes(d->supportsBlendConstantColor())},
      {gl, "texture_env_combine4", "texture environment combine4", none(NoDriverSlot)},
      {gl, "cube_maps", "cube maps", none(NoDriverSlot)},
      {gl, "s3tc", "S3TC compressed textures", none(NoDriverSlot)},
      {gl, "anisotropic_filtering", "anisotropic filtering", none(NoDriverSlot)},
      {gl, "largest_texture", "largest texture", none(NoDriverSlot)},
      {gl, "texture_memory_bytes", "texture memory counted (bytes)", num(d->getAllocatedTextureMemory())},
      {gl, "screen_modes", "screen modes", CInfoValue::list(screenModes)},
  });

  // The same driver object is used again without a second init(): the first display is released,
  // then the windowed one is opened for the input questions.
  d->release();
  ASSERT_TRUE(d->setDisplay(nullptr, QX3D::CDisplayMode(64, 64, 32, true, false)));
  QXMISC::IInputDeviceManager* manager = d->getInputDeviceManager();
  ASSERT_NE(manager, nullptr);
  // Only whether a device comes back is kept. The mouse is switched off again before the keyboard
  // is tried.
  const bool mouse = d->enableDirectMouse(true) != nullptr;
  d->enableDirectMouse(false);
  const bool keyboard = d->enableDirectKeyboard(true) != nullptr;
  d->enableDirectKeyboard(false);
  // Wine's DirectInput offers the system mouse and keyboard.
  EXPECT_TRUE(mouse);
  EXPECT_TRUE(keyboard);
  std::vector<QXMISC::CGameDeviceInfo> devices;
  manager->listGameDevices(devices);
  std::vector<std::string> names;
  for (const QXMISC::CGameDeviceInfo& g : devices)
    names.push_back(g.Name + " (" + g.Product + "), " +
                    (g.Kind == QXMISC::GamePadKind ? "gamepad" : g.Kind == QXMISC::JoystickKind ? "joystick" : "other") +
                    (g.Attached ? ", attached" : ", not attached"));
  const std::string di = "directinput";
  out.insert(out.end(), {
      {di, "window", "window 64 x 64", yes(true)},
      {di, "manager", "device manager", yes(true)},
      {di, "mouse", "mouse", yes(mouse)},
      {di, "keyboard", "keyboard", yes(keyboard)},
      {di, "mouse_and_keyboard_names", "mouse and keyboard names", none("no device slot answers them")},
  });
  // An empty list is a valid answer: with no controller present the report must read "game
  // controllers: none" and have [] in the JSON.
  out.push_back({di, "game_controllers", "game controllers", CInfoValue::list(names)});
  // The display goes first, then the driver, and the library last, when lib leaves the scope.
  d->release();
  delete d;
}

// What a sound driver answers this test.
void askTheSoundDriver(const std::string& section, const char* file, bool profiled, std::vector<CExpected>& out) {
  QXHOST::CDriverLibrary lib;
  ASSERT_TRUE(lib.load(QXHOST::executableDirectory() + file)) << lib.error();
  QXSOUND::ISoundDriver* d = nullptr;
  // An exception from the creation becomes a failure of this driver alone instead of ending the
  // whole test. The pointer is declared beforehand because the assignment happens inside the
  // macro.
  ASSERT_NO_THROW(d = lib.create<QXSOUND::ISoundDriver>("QXSOUND_createISoundDriverInstance"));
  ASSERT_NE(d, nullptr);
  std::ostringstream profile;
  d->writeProfile(profile);
  out.insert(out.end(), {
      {section, "loaded", "loaded", yes(true)},
      {section, "interface_version", "interface version", num(lib.callVersion("QXSOUND_interfaceVersion"))},
      {section, "created", "created", yes(true)},
      {section, "max_sources", "sources at once", num(d->getMaxSources())},
      {section, "device_in_use", "device in use", none(NoSoundSlot)},
      {section, "eax", "EAX", none(NoSoundSlot)},
  });
  // Checked both ways: a driver expected to stay silent also fails once it writes a profile.
  EXPECT_EQ(profiled, !profile.str().empty()) << file;
  if (profiled) {
    // The profile report's device lines (up to its first empty line) and its
    // two hardware buffer counts.
    std::istringstream in(profile.str());
    std::vector<std::string> devices;
    std::string line;
    // -1 means that the line was not found. The ASSERT_GE checks below must come before num(),
    // which would turn -1 into 18446744073709551615.
    long long hw3d = -1, hw2d = -1;
    while (std::getline(in, line) && !line.empty()) devices.push_back(line);
    // Goes on in the same stream after the empty line that ended the device list.
    while (std::getline(in, line)) {
      // rfind with position 0 asks whether the line starts with the prefix. The prefix is 15
      // characters long, so "3d hw buffers: 32" gives 32.
      if (line.rfind("3d hw buffers: ", 0) == 0) hw3d = std::atoll(line.c_str() + 15);
      if (line.rfind("2d hw buffers: ", 0) == 0) hw2d = std::atoll(line.c_str() + 15);
    }
    EXPECT_FALSE(devices.empty());
    ASSERT_GE(hw3d, 0);
    ASSERT_GE(hw2d, 0);
    out.insert(out.end(), {
        {section, "devices", "devices listed (profile report)", CInfoValue::list(devices)},
        {section, "hardware_3d_buffers", "hardware 3D buffers (profile report)", num(hw3d)},
        {section, "hardware_2d_buffers", "hardware 2D buffers (profile report)", num(hw2d)},
    });
  } else {
    // Same key as in the other branch but a different label, without "(profile report)", and a
    // reason in place of a list.
    out.push_back({section, "devices", "devices listed",
                   none("its profile report is empty; no ISoundDriver slot answers it")});
  }
  delete d;
}

TEST(QxInfo, PrintsWhatTheDriversAnswer) {
  // runQxInfo waits for its process to end, so no qxinfo.exe is still using a device when this
  // test opens the drivers itself.
  const std::string text = runQxInfo(""), json = runQxInfo("--json");
  ASSERT_FALSE(text.empty());
  ASSERT_FALSE(json.empty());
  std::vector<CExpected> expected;
  askTheDriver3D(expected);
  askTheSoundDriver("dsound", "qxdriver_dsound_r.dll", true, expected);
  askTheSoundDriver("openal", "qxdriver_openal_r.dll", false, expected);
  expectReport(text, json, expected,
               {{"opengl", "qxdriver_opengl_r.dll (3D driver)"},
                {"directinput", "DirectInput (through qxdriver_opengl_r.dll)"},
                {"dsound", "qxdriver_dsound_r.dll (DirectSound sound driver)"},
                {"openal", "qxdriver_openal_r.dll (OpenAL sound driver)"}});
  // The JSON is one object of four sections, in the text's order.
  EXPECT_EQ(json.front(), '{');
  // Each key is searched for from where the one before it was found, which checks the order. A
  // missing key leaves the position alone, so the rest are still checked.
  size_t at = 0;
  for (const char* key : {"\"opengl\": {", "\"directinput\": {", "\"dsound\": {", "\"openal\": {"}) {
    size_t p = json.find(key, at);
    EXPECT_NE(p, std::string::npos) << key;
    at = p == std::string::npos ? at : p;
  }
}

// Each kind of value in both forms; texts that JSON must escape.
TEST(QxInfoReport, WritesEachValueInBothForms) {
  // The text form leaves quotes and control characters as they are, and only the JSON escapes
  // them. 4294967296 is one more than 32 bits can hold. A list's text form is just its count, or
  // "none" when empty.
  const struct {
    CInfoValue Value;
    const char* Text;
    const char* Json;
  } cases[] = {
      {CInfoValue::text("a \"quoted\" C:\\path"), "a \"quoted\" C:\\path", "\"a \\\"quoted\\\" C:\\\\path\""},
      {CInfoValue::text("tab\tline\nbell\x07"), "tab\tline\nbell\x07", "\"tab\\tline\\nbell\\u0007\""},
      {CInfoValue::number(4294967296ull), "4294967296", "4294967296"},
      {CInfoValue::flag(true), "yes", "true"},
      {CInfoValue::flag(false), "no", "false"},
      {CInfoValue::list({}), "none", "[]"},
      {CInfoValue::list({"a", "b\""}), "2", "[\"a\", \"b\\\"\"]"},
      {CInfoValue::notAnswered("no slot"), "not answered (no slot)", "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CInfoReport::valueText(c.Value), c.Text);
    EXPECT_EQ(CInfoReport::jsonValue(c.Value), c.Json);
  }
  // The whole output is compared here, which also pins the indents and line ends that textSection
  // and jsonSection rely on to find a section.
  CInfoReport r;
  CInfoSection& s = r.addSection("sec", "Section");
  s.add("items", "items", CInfoValue::list({"one", "two"}));
  s.add("why", "why", CInfoValue::notAnswered("no slot"));
  EXPECT_EQ(r.text(), "Section\n  items: 2\n    one\n    two\n  why: not answered (no slot)\n");
  EXPECT_EQ(r.json(),
            "{\n  \"sec\": {\n    \"items\": [\"one\", \"two\"],\n    \"why\": null,\n"
            "    \"not_answered\": {\n      \"why\": \"no slot\"\n    }\n  }\n}\n");
}

// An empty text also stands for a program that did not start; that it does start is shown by the
// test that reads its report.
TEST(QxInfo, RefusesAnUnknownArgument) { EXPECT_TRUE(runQxInfo("--frobnicate").empty()); }

}  // namespace
