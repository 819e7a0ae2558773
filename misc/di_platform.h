// The one seam between the DirectInput devices and the platform: how the
// DirectInput library is loaded and its entry point found, and the clock of
// the keyboard's repetition.  By default the real "dinput8.dll" through
// LoadLibraryA, GetProcAddress and FreeLibrary, and timeGetTime; a test
// replaces them to hand in a stand-in DirectInput (misc/testing/fake_dinput.h)
// or to make loading fail.  Process-wide: change only while no DirectInput
// emitter exists.
#pragma once
#include <cstdint>

namespace QXMISC {

struct CDirectInputPlatform {
  const char* LibraryName;
  // Module handle, or null.
  void* (*loadLibrary)(const char* fileName);
  // The address of an export (DirectInput8Create's signature), or null.
  void* (*getEntryPoint)(void* library, const char* name);
  void (*freeLibrary)(void* library);
  // Milliseconds, in the time base of DirectInput's time stamps.
  uint32_t (*milliseconds)();
};

CDirectInputPlatform& directInputPlatform();
void resetDirectInputPlatform();

}  // namespace QXMISC
