// Default platform functions of the DirectInput devices (see di_platform.h).
#include <windows.h>
#include <mmsystem.h>

#include "misc/di_platform.h"

namespace QXMISC {

namespace {
void* loadLibrary(const char* fileName) { return LoadLibraryA(fileName); }
void* getEntryPoint(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
// Gives back one reference on the module, so each successful load needs its own matching call
// here.
void freeLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
// Wraps to zero after 2^32 ms, about 49.7 days, so times are to be compared by unsigned
// subtraction.
uint32_t milliseconds() { return timeGetTime(); }

CDirectInputPlatform realPlatform() {
  CDirectInputPlatform p;
  p.LibraryName = "dinput8.dll";
  p.loadLibrary = &loadLibrary;
  p.getEntryPoint = &getEntryPoint;
  p.freeLibrary = &freeLibrary;
  p.milliseconds = &milliseconds;
  return p;
}
CDirectInputPlatform Platform = realPlatform();
}  // namespace

CDirectInputPlatform& directInputPlatform() { return Platform; }
// Assigns in place, so references already handed out by directInputPlatform() stay valid and see
// the defaults again.
void resetDirectInputPlatform() { Platform = realPlatform(); }

}  // namespace QXMISC
