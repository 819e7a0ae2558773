// The plug-in entry of qxdriver_openal_r.dll: the sound interface version and
// the driver factory, exported undecorated.
#include <windows.h>

#include "sound/dsound/sound_report_texts.h"
#include "sound/openal/sound_driver_al.h"

// The report window of this library says "succefully sent" and "Failed to
// sent" (set when the library is loaded).
namespace {
[[maybe_unused]] const bool MailTexts = QXSOUND::useSoundReportTexts();
}

extern "C" {

__declspec(dllexport) uint32_t QXSOUND_interfaceVersion() { return QXSOUND::SoundInterfaceVersion; }

// Creates and initialises the driver.  An initialisation failure (no device,
// no context, no names) deletes the half-built driver and leaves as
// ESoundDriver.
__declspec(dllexport) QXSOUND::ISoundDriver* QXSOUND_createISoundDriverInstance() {
  QXSOUND::CSoundDriverAL* driver = new QXSOUND::CSoundDriverAL;
  try {
    driver->init();
  } catch (...) {
    delete driver;
    throw;
  }
  return driver;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(instance);
  return TRUE;
}
}
