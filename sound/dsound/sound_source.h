// ISource: a playing voice with its buffer, looping, state, 3D parameters,
// gain and pitch.
//
// Created by ISoundDriver::createSource, deleted by the engine through the
// virtual destructor, which unregisters the source from its driver.  The base
// keeps two values itself: the buffer pointer (setBuffer's default, returned by
// getBuffer) and an opaque 32-bit user value no driver reads; both are cleared
// on construction and destruction.  Slot order is part of the binary
// interface; never reorder.
#pragma once
#include <cstdint>

#include "sound/dsound/sound_buffer.h"
#include "sound/dsound/sound_types.h"

namespace QXSOUND {

class ISource {
 public:
  ISource() : _Buffer(nullptr), _UserValue(0) {}
  ISource(const ISource&) = delete;
  ISource& operator=(const ISource&) = delete;

  // Slot 0.  Default: stores the pointer.  DirectSound: the next buffer, taken
  // by play; OpenAL: stops and attaches at once.
  virtual void setBuffer(IBuffer* buffer) { _Buffer = buffer; }
  // Slot 1.  The buffer now playing (DirectSound: not one set but not started).
  virtual IBuffer* getBuffer() { return _Buffer; }
  // Slot 2.  Opaque engine value; no driver reads it.
  virtual void setUserValue(uint32_t value) { _UserValue = value; }
  virtual void setLooping(bool loop) = 0;                 // slot 3
  virtual bool getLooping() const = 0;                    // slot 4
  virtual void play() = 0;                                // slot 5
  virtual void stop() = 0;                                // slot 6
  virtual void pause() = 0;                               // slot 7
  virtual bool isPlaying() const = 0;                     // slot 8
  virtual bool isStopped() const = 0;                     // slot 9
  // Slot 10.  DirectSound: one refill step; OpenAL: nothing, false.
  virtual bool update() = 0;
  // Slot 11.  Playing position in ms (default 0).
  virtual uint32_t getTime() { return 0; }
  virtual void setPos(const CVector3f& pos) = 0;          // slot 12
  virtual CVector3f getPos() const = 0;                   // slot 13
  virtual void setVelocity(const CVector3f& vel) = 0;     // slot 14
  virtual CVector3f getVelocity() const = 0;              // slot 15
  // Slot 16: the cone direction.
  virtual void setDirection(const CVector3f& dir) = 0;
  virtual CVector3f getDirection() const = 0;             // slot 17
  // Slot 18: linear gain 0..1.
  virtual void setGain(float gain) = 0;
  virtual float getGain() const = 0;                      // slot 19
  // Slot 20: playback-rate factor.
  virtual void setPitch(float pitch) = 0;
  virtual float getPitch() const = 0;                     // slot 21
  // Slot 22: position relative to the listener when true.
  virtual void setSourceRelativeMode(bool mode) = 0;
  virtual bool getSourceRelativeMode() const = 0;         // slot 23
  virtual void setMinMaxDistances(float mindist, float maxdist) = 0;        // slot 24
  virtual void getMinMaxDistances(float& mindist, float& maxdist) const = 0; // slot 25
  // Slot 26: full angles in radians, gain outside the outer cone.
  virtual void setCone(float innerAngle, float outerAngle, float outerGain) = 0;
  virtual void getCone(float& innerAngle, float& outerAngle, float& outerGain) const = 0; // 27
  virtual void setEAXProperty(uint32_t property, void* value, uint32_t valueSize) = 0; // 28
  // Slot 29.  Blend factor of a driver's own distance curve (default: ignored).
  virtual void setAlpha(double /*a*/) {}
  // Slot 30.
  virtual ~ISource() {
    _Buffer = nullptr;
    _UserValue = 0;
  }

  // Not virtual: the value given to setUserValue.
  uint32_t getUserValue() const { return _UserValue; }

 protected:
  IBuffer* _Buffer;
  uint32_t _UserValue;
};

}  // namespace QXSOUND
