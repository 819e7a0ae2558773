// CListenerAL: the single IListener of the OpenAL driver, over the current
// context's listener.
//
// Position, velocity and both orientation vectors go through the engine-to-
// OpenAL axis conversion.  The rolloff factor is not a listener value in
// OpenAL: it is kept by the driver and set on every pooled source.  The
// environment and EAX properties reach the EAX 2.0 listener set, and do
// nothing without EAX.  A second listener reports "Listener singleton
// instanciated twice" and stays unregistered.
#pragma once
#include "sound/dsound/sound_listener.h"

namespace QXSOUND {

class CListenerAL : public IListener {
 public:
  CListenerAL();
  ~CListenerAL() override;

  void setPos(const CVector3f& pos) override;
  CVector3f getPos() const override;
  void setVelocity(const CVector3f& vel) override;
  CVector3f getVelocity() const override;
  void setOrientation(const CVector3f& front, const CVector3f& up) override;
  void getOrientation(CVector3f& front, CVector3f& up) const override;
  void setGain(float gain) override;
  float getGain() const override;
  void setDopplerFactor(float f) override;
  void setRolloffFactor(float f) override;
  void setEnvironment(uint32_t environment, float size) override;
  void setEAXProperty(uint32_t property, void* value, uint32_t valueSize) override;

  // The registered listener, or null.
  static CListenerAL* instance() { return _Instance; }

 private:
  static CListenerAL* _Instance;
};

}  // namespace QXSOUND
