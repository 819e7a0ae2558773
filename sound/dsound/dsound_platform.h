// The one seam between the DirectSound driver and the platform: the functions
// that create the device, enumerate devices, query, raise and give back the
// timer resolution and start and kill the update timer.  They default to dsound.dll
// and winmm.dll; a test replaces them to hand in a stand-in device object (any
// object implementing IDirectSound and the buffer interfaces the driver uses)
// or a timer of its own.
#pragma once
#include "sound/dsound/dsound_include.h"

namespace QXSOUND {

struct CDSoundPlatform {
  HRESULT(WINAPI* createDevice)(LPCGUID device, LPDIRECTSOUND* out, LPUNKNOWN outer);
  HRESULT(WINAPI* enumerateDevices)(LPDSENUMCALLBACKA callback, LPVOID context);
  MMRESULT(WINAPI* setTimer)(UINT delay, UINT resolution, LPTIMECALLBACK callback,
                             DWORD_PTR user, UINT flags);
  MMRESULT(WINAPI* killTimer)(UINT id);
  MMRESULT(WINAPI* timerCaps)(LPTIMECAPS caps, UINT size);
  MMRESULT(WINAPI* beginPeriod)(UINT period);
  MMRESULT(WINAPI* endPeriod)(UINT period);
};

// The functions in use (process-wide; change only while no driver exists).
CDSoundPlatform& dsoundPlatform();
// Back to the real platform functions.
void resetDSoundPlatform();

}  // namespace QXSOUND
