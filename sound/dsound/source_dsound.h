// CSourceDSound: the ISource of the DirectSound driver.
//
// Each source owns one secondary buffer in the stream format (22050 Hz, 16-bit
// mono) used as a 65536-byte ring that loops from creation to destruction.
// Playing, switching, pausing and stopping never start or stop that buffer:
// they decide what is written ahead of the play cursor - data of the current
// CBufferDSound, a 64-sample linear fade-out, or silence.  The driver's timer
// calls updateStream to keep the ring filled in 16384-byte steps; starts and
// switches write up to 32768 bytes at the device's write cursor.
//
// Sample bytes are copied as they are, whatever the buffer's format (fades
// read them as signed 16-bit); the ring's rate follows the buffer's frequency
// times the pitch, kept within the rates the device plays (a pitch of 0 or
// below plays at the lowest).  A ring the device cannot give 3D control
// plays in 2D: the 3D operations then only warn.  Distance attenuation is computed here from the listener
// position and written as the ring's volume.
//
// Locks: the streaming members are guarded by _Lock (re-entrant); the driver
// lock is always taken first.  The 3D setters, gain, pitch, looping and the
// getters take no lock.
#pragma once
#include "sound/dsound/dsound_include.h"

#include <cstdint>

#include "misc/mutex.h"
#include "sound/dsound/sound_source.h"

namespace QXSOUND {

class CBufferDSound;

class CSourceDSound : public ISource {
 public:
  enum TUserState : int32_t { Playing = 0, Paused = 1, Stopped = 2 };
  enum TFillState : int32_t { Filling = 0, Draining = 1, Idle = 2 };
  // Where the play cursor stands against the end of a draining sound:
  // numerically past it (it must wrap first), before it, or through it.
  enum TEndState : uint32_t { EndAfterWrap = 0, EndAhead = 1, EndPassed = 2 };

  CSourceDSound();

  void setBuffer(IBuffer* buffer) override;
  void setLooping(bool loop) override { _Looping = loop; }
  bool getLooping() const override { return _Looping; }
  void play() override;
  void stop() override;
  void pause() override;
  bool isPlaying() const override { return _UserState == Playing; }
  bool isStopped() const override { return _UserState == Stopped; }
  bool update() override { return updateStream(); }
  uint32_t getTime() override;
  void setPos(const CVector3f& pos) override;
  CVector3f getPos() const override;
  void setVelocity(const CVector3f& vel) override;
  CVector3f getVelocity() const override;
  void setDirection(const CVector3f& dir) override;
  CVector3f getDirection() const override;
  void setGain(float gain) override;
  float getGain() const override { return _Gain; }
  void setPitch(float pitch) override;
  float getPitch() const override;
  void setSourceRelativeMode(bool mode) override;
  bool getSourceRelativeMode() const override;
  void setMinMaxDistances(float mindist, float maxdist) override;
  void getMinMaxDistances(float& mindist, float& maxdist) const override;
  void setCone(float innerAngle, float outerAngle, float outerGain) override;
  void getCone(float& innerAngle, float& outerAngle, float& outerGain) const override;
  void setEAXProperty(uint32_t, void*, uint32_t) override {}
  void setAlpha(double a) override { _Alpha = a; }
  ~CSourceDSound() override;
  virtual bool isPaused() const { return _UserState == Paused; }
  // One refill step; true when it wrote into the ring.
  virtual bool updateStream();

  // Driver use: builds the ring on `device` (throws ESoundDriver); the caps
  // give the rates the ring may play at.
  void createRing(IDirectSound* device, const DSCAPS& caps);
  // Driver use: stops and releases the ring and its 3D interface, forgets the
  // current buffer.
  void releaseDSound();
  // Sets the ring volume for a listener at `listenerPos` (hundredths of dB).
  void updateDistanceVolume(const CVector3f& listenerPos);
  // The attenuation curve: volume for squared distance d2 (testable alone).
  static int32_t distanceVolume(int32_t volume, double alpha, float d2, float mindist, float maxdist);

  // Read-only views for tests and the driver.
  TUserState userState() const { return _UserState; }
  TFillState fillState() const { return _FillState; }
  int32_t volume() const { return _Volume; }
  uint32_t readPos() const { return _ReadPos; }
  uint32_t writePos() const { return _WritePos; }
  uint32_t ringFrequency() const { return _RingFrequency; }
  IDirectSoundBuffer* ring() const { return _SecondaryBuffer; }
  IBuffer* nextBuffer() const { return _NextBuffer; }
  // True when `b` is the buffer playing or the one set to play next.
  bool uses(const IBuffer* b) const;
  // True when the ring has room for a refill step (or there is no ring).
  bool needsUpdate();

 private:
  struct CRegions;
  struct CFadeParams {
    uint32_t Offset;  // byte offset in the current data of the sample playing at C
    uint32_t Count;   // samples to fade
  };

  const CBufferDSound* currentData() const;
  bool lockForRefill(uint32_t offset, uint32_t size, CRegions& r);
  void copyData(CRegions& r, uint32_t count);
  CFadeParams fadeParams(uint32_t c) const;
  void writeFade(CRegions& r, const CFadeParams& f, uint32_t& written);
  void takeNextBuffer();
  void startStep();
  void switchStep();
  void fadeOut();
  bool fillStep();
  bool drainStep();
  bool readCursors(DWORD& play, DWORD& write) const;

  uint32_t _BufferSize;
  IBuffer* _NextBuffer;
  bool _Looping;
  volatile TUserState _UserState;
  IDirectSoundBuffer* _SecondaryBuffer;
  TFillState _FillState;
  IDirectSound3DBuffer* _3DBuffer;
  mutable QXMISC::CNamedCriticalSection _Lock;
  uint32_t _WritePos;
  uint32_t _ReadPos;
  uint32_t _SilenceBytes;
  uint32_t _EndPos;
  TEndState _EndState;
  float _Pitch;
  uint32_t _RingFrequency;
  uint32_t _MinFrequency, _MaxFrequency;  // the rates the device plays
  int32_t _Volume;
  float _Gain;
  double _Alpha;
};

// Ring distance from offset a forward to offset b (0 when equal).
inline uint32_t ringDistance(uint32_t a, uint32_t b) {
  return b >= a ? b - a : 65536u - a + b;
}

}  // namespace QXSOUND
