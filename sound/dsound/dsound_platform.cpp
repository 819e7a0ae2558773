// Default platform functions of the DirectSound driver (see dsound_platform.h).
#include "sound/dsound/dsound_platform.h"

namespace QXSOUND {

namespace {
CDSoundPlatform realPlatform() {
  CDSoundPlatform p;
  p.createDevice = &DirectSoundCreate;
  p.enumerateDevices = &DirectSoundEnumerateA;
  p.setTimer = &timeSetEvent;
  p.killTimer = &timeKillEvent;
  p.timerCaps = &timeGetDevCaps;
  p.beginPeriod = &timeBeginPeriod;
  p.endPeriod = &timeEndPeriod;
  return p;
}
CDSoundPlatform Platform = realPlatform();
}  // namespace

CDSoundPlatform& dsoundPlatform() { return Platform; }
void resetDSoundPlatform() { Platform = realPlatform(); }

}  // namespace QXSOUND
