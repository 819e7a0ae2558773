// CSourceAL: an ISource over one OpenAL source name from the driver's pool.
//
// Engine axes (x right, y forward, z up) go to OpenAL as (x, z, -y); cone
// angles are radians here and degrees in OpenAL.  A source plays a whole
// buffer: streaming is not implemented, so playing or pausing without a buffer
// only warns.  Attaching a stereo buffer makes the source listener-relative.
// Out-of-range gain, pitch, distances and cone gain report an assertion and
// are still passed to OpenAL.  Deleting the source gives its name back to the
// driver (removeSource).
#pragma once
#include <AL/al.h>

#include "sound/dsound/sound_source.h"

namespace QXSOUND {

class CSourceAL : public ISource {
 public:
  explicit CSourceAL(ALuint sourceName);
  ~CSourceAL() override;

  void setBuffer(IBuffer* buffer) override;
  IBuffer* getBuffer() override { return _Buffer; }
  void setLooping(bool loop) override;
  bool getLooping() const override;
  void play() override;
  void stop() override;
  void pause() override;
  bool isPlaying() const override;
  bool isStopped() const override;
  bool update() override { return false; }
  void setPos(const CVector3f& pos) override;
  CVector3f getPos() const override;
  void setVelocity(const CVector3f& vel) override;
  CVector3f getVelocity() const override;
  void setDirection(const CVector3f& dir) override;
  CVector3f getDirection() const override;
  void setGain(float gain) override;
  float getGain() const override;
  void setPitch(float pitch) override;
  float getPitch() const override;
  void setSourceRelativeMode(bool mode) override;
  bool getSourceRelativeMode() const override;
  void setMinMaxDistances(float mindist, float maxdist) override;
  void getMinMaxDistances(float& mindist, float& maxdist) const override;
  void setCone(float innerAngle, float outerAngle, float outerGain) override;
  void getCone(float& innerAngle, float& outerAngle, float& outerGain) const override;
  void setEAXProperty(uint32_t property, void* value, uint32_t valueSize) override;

  ALuint sourceName() const { return _SourceName; }

 private:
  void set3f(ALenum param, const CVector3f& v);
  CVector3f get3f(ALenum param) const;
  ALint state() const;

  ALuint _SourceName;
};

// Engine vector -> OpenAL (x, z, -y) and back.
void toALAxes(const CVector3f& v, ALfloat out[3]);
CVector3f fromALAxes(const ALfloat in[3]);

}  // namespace QXSOUND
