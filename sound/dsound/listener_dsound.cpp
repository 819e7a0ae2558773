// CListenerDSound: deferred 3D listener settings.
#include "sound/dsound/listener_dsound.h"

#include <algorithm>

#include "misc/log.h"
#include "sound/dsound/sound_driver_dsound.h"

namespace QXSOUND {

// The driver reaches the listener only through this pointer, to commit settings and to release the
// interface. It is null while no listener is registered.
CListenerDSound* CListenerDSound::_Instance = nullptr;

// The newest listener becomes the registered one.
CListenerDSound::CListenerDSound(IDirectSound3DListener* listener) : _Listener(listener) {
  _Instance = this;
}

CListenerDSound::~CListenerDSound() {
  qxDebug("Destroying DirectSound listener");
  release();
  // The check keeps a newer listener registered when an older one is destroyed.
  if (_Instance == this) _Instance = nullptr;
}

// The driver's destructor may call this before the engine deletes the listener. Clearing the
// pointer makes the second call harmless and turns later 3D calls into no-ops.
void CListenerDSound::release() {
  if (_Listener) _Listener->Release();
  _Listener = nullptr;
}

void CListenerDSound::commit() {
  if (_Listener) _Listener->CommitDeferredSettings();
}

void CListenerDSound::setPos(const CVector3f& pos) {
  if (!_Listener) return;
  // Y and z trade places: engine (1, 2, 3) goes out as (1, 3, 2). Nothing is heard until commit.
  if (FAILED(_Listener->SetPosition(pos.x, pos.z, pos.y, DS3D_DEFERRED))) qxWarning("SetPosition failed");
}

CVector3f CListenerDSound::getPos() const {
  if (!_Listener) return CVector3f();
  D3DVECTOR v;
  if (FAILED(_Listener->GetPosition(&v))) {
    qxWarning("GetPosition failed");
    return CVector3f();
  }
  // The same swap undoes itself: device (1, 3, 2) comes back as (1, 2, 3).
  return CVector3f(v.x, v.z, v.y);
}

void CListenerDSound::setVelocity(const CVector3f& vel) {
  if (!_Listener) return;
  if (FAILED(_Listener->SetVelocity(vel.x, vel.z, vel.y, DS3D_DEFERRED))) qxWarning("SetVelocity failed");
}

CVector3f CListenerDSound::getVelocity() const {
  if (!_Listener) return CVector3f();
  D3DVECTOR v;
  if (FAILED(_Listener->GetVelocity(&v))) {
    qxWarning("GetVelocity failed");
    return CVector3f();
  }
  return CVector3f(v.x, v.z, v.y);
}

void CListenerDSound::setOrientation(const CVector3f& front, const CVector3f& up) {
  if (!_Listener) return;
  if (FAILED(_Listener->SetOrientation(front.x, front.z, front.y, up.x, up.z, up.y, DS3D_DEFERRED)))
    qxWarning("SetOrientation failed");
}

void CListenerDSound::getOrientation(CVector3f& front, CVector3f& up) const {
  // Set first, so that both early returns leave the outputs defined.
  front = CVector3f(0, 0, 1);
  up = CVector3f(0, 1, 0);
  if (!_Listener) return;
  D3DVECTOR f, u;
  if (FAILED(_Listener->GetOrientation(&f, &u))) {
    qxWarning("GetOrientation failed");
    return;
  }
  front = CVector3f(f.x, f.z, f.y);
  up = CVector3f(u.x, u.z, u.y);
}

void CListenerDSound::setGain(float gain) {
  // Unlike the 3D settings, the gain takes effect at once, without a commit. With no driver it is
  // dropped.
  if (CSoundDriverDSound* d = CSoundDriverDSound::instance()) d->setMasterVolume(gain);
}

float CListenerDSound::getGain() const {
  CSoundDriverDSound* d = CSoundDriverDSound::instance();
  return d ? d->getMasterVolume() : 1.0f;
}

void CListenerDSound::setDopplerFactor(float f) {
  if (!_Listener) return;
  // DirectSound accepts factors from 0 to 10 only, so 12 is sent as 10 and -1 as 0.
  f = std::min(10.0f, std::max(0.0f, f));
  if (FAILED(_Listener->SetDopplerFactor(f, DS3D_DEFERRED))) qxWarning("SetDopplerFactor failed");
}

void CListenerDSound::setRolloffFactor(float) {
  if (!_Listener) return;
  if (FAILED(_Listener->SetRolloffFactor(0.0f, DS3D_DEFERRED))) qxWarning("SetRolloffFactor failed");
}

// Reads the device's value, not the argument last given to setRolloffFactor, which is ignored.
float CListenerDSound::getRolloffFactor() const {
  if (!_Listener) return 1.0f;
  D3DVALUE f = 1.0f;
  if (FAILED(_Listener->GetRolloffFactor(&f))) return 1.0f;
  return f;
}

}  // namespace QXSOUND
