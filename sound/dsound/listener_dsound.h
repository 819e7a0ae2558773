// CListenerDSound: the IListener of the DirectSound driver, a thin wrapper of
// the device's 3D listener interface.  Every 3D setting is deferred until the
// driver's commit3DSettings; the gain is the driver's master volume.  Without a
// 3D interface every operation does nothing and every getter answers its
// default.  Engine axes (x right, y forward, z up) are sent as (x, z, y).
#pragma once
#include "sound/dsound/dsound_include.h"

#include "sound/dsound/sound_listener.h"

namespace QXSOUND {

class CListenerDSound : public IListener {
 public:
  // Takes over one reference of `listener` (may be null).
  explicit CListenerDSound(IDirectSound3DListener* listener);
  ~CListenerDSound() override;

  void setPos(const CVector3f& pos) override;
  CVector3f getPos() const override;
  void setVelocity(const CVector3f& vel) override;
  CVector3f getVelocity() const override;
  void setOrientation(const CVector3f& front, const CVector3f& up) override;
  void getOrientation(CVector3f& front, CVector3f& up) const override;
  void setGain(float gain) override;
  float getGain() const override;
  void setDopplerFactor(float f) override;
  // Always sets the device rolloff to 0: the sources attenuate by distance
  // themselves.
  void setRolloffFactor(float f) override;
  void setEnvironment(uint32_t, float) override {}
  void setEAXProperty(uint32_t, void*, uint32_t) override {}
  virtual float getRolloffFactor() const;

  // Driver use: commits all deferred 3D settings of the device.
  void commit();
  // Driver use: releases the 3D interface.
  void release();
  bool has3DInterface() const { return _Listener != nullptr; }

  static CListenerDSound* instance() { return _Instance; }

 private:
  IDirectSound3DListener* _Listener;
  static CListenerDSound* _Instance;
};

}  // namespace QXSOUND
