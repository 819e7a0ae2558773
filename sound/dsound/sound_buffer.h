// IBuffer: a block of sample data with its format, frequency and name.
//
// Created by ISoundDriver::createBuffer and deleted by the engine through the
// virtual destructor.  Buffers are not reference counted: a buffer must outlive
// every source that plays it.  The order of the operations below is part of the
// binary interface (the engine calls them by slot); never reorder them.
#pragma once
#include <cstdint>
#include <string>

#include "sound/dsound/sound_types.h"

namespace QXSOUND {

class IBuffer {
 public:
  IBuffer() {}
  IBuffer(const IBuffer&) = delete;
  IBuffer& operator=(const IBuffer&) = delete;

  // Slot 0: sets the sample layout and rate of the data.
  virtual void setFormat(TSampleFormat format, uint32_t freq) = 0;
  // Slot 1: uploads raw samples.  The DirectSound driver answers false (its data
  // only comes from files).
  virtual bool fillBuffer(void* data, uint32_t size) = 0;
  // Slot 2: bytes of sample data.
  virtual uint32_t getSize() const = 0;
  // Slot 3: length of the data in milliseconds.
  virtual float getDuration() const = 0;
  // Slot 4: true for Stereo8 and Stereo16.
  virtual bool isStereo() const = 0;
  // Slot 5: the layout and rate.
  virtual void getFormat(TSampleFormat& format, uint32_t& freq) const = 0;
  // Slot 6: both drivers answer false.
  virtual bool checkCapability() const = 0;
  // Slots 7 and 8: reserved; no driver implements them, both throw
  // ESoundDriverNotSupp ("Operation not supported by sound driver").
  virtual void reservedOperationA() { throw ESoundDriverNotSupp(); }
  virtual void reservedOperationB() { throw ESoundDriverNotSupp(); }
  // Slot 9: the file name without directory and extension after loadWaveFile.
  virtual const std::string& getName() const = 0;
  // Slot 10.
  virtual ~IBuffer() {}
};

}  // namespace QXSOUND
