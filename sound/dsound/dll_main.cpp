// The plug-in entry of qxdriver_dsound_r.dll: interface version, driver
// factory and profile report, exported undecorated.
#include <windows.h>

#include <ostream>

#include "sound/dsound/sound_driver_dsound.h"
#include "sound/dsound/sound_report_texts.h"

// The report window of this library says "succefully sent" and "Failed to
// sent" (set when the library is loaded).
namespace {
[[maybe_unused]] const bool MailTexts = QXSOUND::useSoundReportTexts();
}

extern "C" {

__declspec(dllexport) uint32_t QXSOUND_interfaceVersion() { return QXSOUND::SoundInterfaceVersion; }

__declspec(dllexport) QXSOUND::ISoundDriver* QXSOUND_createISoundDriverInstance() {
  return QXSOUND::createSoundDriverDSound();
}

__declspec(dllexport) void QXSOUND_outputProfile(std::ostream& out) {
  if (QXSOUND::ISoundDriver* d = QXSOUND::ISoundDriver::instance()) d->writeProfile(out);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DisableThreadLibraryCalls(instance);
    QXSOUND::setSoundModuleInstance(instance);
  }
  return TRUE;
}
}
