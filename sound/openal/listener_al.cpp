// The OpenAL listener.
#include "sound/openal/listener_al.h"

#include <cstddef>

#include <AL/al.h>

#include "misc/debug.h"
#include "misc/log.h"
#include "sound/openal/eax_al.h"
#include "sound/openal/sound_driver_al.h"
#include "sound/openal/source_al.h"

namespace QXSOUND {

// Forwards listener state straight to the current OpenAL context and keeps no copy, so getters
// read back what OpenAL holds. Vectors are converted to OpenAL axes on the way in and back on the
// way out. Rolloff goes through the driver instead, and environment settings go through the EAX
// entry point when there is one.
CListenerAL* CListenerAL::_Instance = nullptr;

CListenerAL::CListenerAL() {
  if (_Instance)
    QXMISC::reportError("Listener singleton instanciated twice");
  else
    _Instance = this;
}

CListenerAL::~CListenerAL() {
  // A second listener that was refused registration must not unregister the first when it is
  // deleted.
  if (_Instance == this) _Instance = nullptr;
}

void CListenerAL::setPos(const CVector3f& pos) {
  ALfloat a[3];
  toALAxes(pos, a);
  alListener3f(AL_POSITION, a[0], a[1], a[2]);
}

CVector3f CListenerAL::getPos() const {
  // Zeroed first, so a query that OpenAL rejects yields the origin and not indeterminate values.
  ALfloat a[3] = {0, 0, 0};
  alGetListener3f(AL_POSITION, &a[0], &a[1], &a[2]);
  return fromALAxes(a);
}

void CListenerAL::setVelocity(const CVector3f& vel) {
  ALfloat a[3];
  toALAxes(vel, a);
  alListener3f(AL_VELOCITY, a[0], a[1], a[2]);
}

CVector3f CListenerAL::getVelocity() const {
  ALfloat a[3] = {0, 0, 0};
  alGetListener3f(AL_VELOCITY, &a[0], &a[1], &a[2]);
  return fromALAxes(a);
}

void CListenerAL::setOrientation(const CVector3f& front, const CVector3f& up) {
  ALfloat v[6];
  toALAxes(front, v);
  // AL_ORIENTATION takes six floats in one array: front in 0 to 2, up in 3 to 5.
  toALAxes(up, v + 3);
  alListenerfv(AL_ORIENTATION, v);
}

void CListenerAL::getOrientation(CVector3f& front, CVector3f& up) const {
  ALfloat v[6] = {0, 0, 0, 0, 0, 0};
  alGetListenerfv(AL_ORIENTATION, v);
  front = fromALAxes(v);
  up = fromALAxes(v + 3);
}

void CListenerAL::setGain(float gain) { alListenerf(AL_GAIN, gain); }

float CListenerAL::getGain() const {
  ALfloat v = 0;
  alGetListenerf(AL_GAIN, &v);
  return v;
}

void CListenerAL::setDopplerFactor(float f) { alDopplerFactor(f); }

void CListenerAL::setRolloffFactor(float f) {
  qxAssert(CSoundDriverAL::instance() != NULL);
  // Tested again because a failed assertion may only be logged, and execution then goes on.
  if (CSoundDriverAL* driver = CSoundDriverAL::instance()) driver->applyRolloffFactor(f);
}

void CListenerAL::setEnvironment(uint32_t environment, float size) {
  if (!EAXSet) return;
  // The environment goes first: in EAX 2.0 selecting one resets the other listener properties, so
  // a size set earlier would be lost.
  EAXSet(&EAXListenerProperties, EAXListenerEnvironment, 0, &environment, sizeof(environment));
  EAXSet(&EAXListenerProperties, EAXListenerEnvironmentSize, 0, &size, sizeof(size));
}

void CListenerAL::setEAXProperty(uint32_t property, void* value, uint32_t valueSize) {
  if (EAXSet) EAXSet(&EAXListenerProperties, property, 0, value, valueSize);
}

}  // namespace QXSOUND
