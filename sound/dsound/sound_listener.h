// IListener: the single listener of a sound driver (position, velocity,
// orientation, master gain, Doppler and rolloff, environment).
//
// Created by ISoundDriver::createListener (at most one per library) and deleted
// by the engine before the driver.  The DirectSound driver defers every 3D
// setting until ISoundDriver::commit3DSettings.  Slot order is part of the
// binary interface; never reorder.
#pragma once
#include <cstdint>

#include "sound/dsound/sound_types.h"

namespace QXSOUND {

class IListener {
 public:
  IListener() {}
  IListener(const IListener&) = delete;
  IListener& operator=(const IListener&) = delete;

  virtual void setPos(const CVector3f& pos) = 0;                               // slot 0
  virtual CVector3f getPos() const = 0;                                        // slot 1
  virtual void setVelocity(const CVector3f& vel) = 0;                          // slot 2
  virtual CVector3f getVelocity() const = 0;                                   // slot 3
  virtual void setOrientation(const CVector3f& front, const CVector3f& up) = 0; // slot 4
  virtual void getOrientation(CVector3f& front, CVector3f& up) const = 0;      // slot 5
  // Master gain (linear).
  virtual void setGain(float gain) = 0;                                        // slot 6
  virtual float getGain() const = 0;                                           // slot 7
  virtual void setDopplerFactor(float f) = 0;                                  // slot 8
  virtual void setRolloffFactor(float f) = 0;                                  // slot 9
  // EAX environment preset and size (ignored by DirectSound).
  virtual void setEnvironment(uint32_t environment, float size) = 0;           // slot 10
  virtual void setEAXProperty(uint32_t property, void* value, uint32_t valueSize) = 0; // slot 11
  virtual ~IListener() {}                                                      // slot 12
};

}  // namespace QXSOUND
