// CBufferAL: an IBuffer over one OpenAL buffer name from the driver's pool.
//
// The format is kept as an OpenAL format enum (AL_INVALID until set) with the
// sample rate; the data lives in OpenAL (fillBuffer uploads it, getSize asks
// OpenAL).  Filled from WAV files by CSoundDriverAL::loadWaveFile.  Deleting
// the buffer gives its name back to the driver (removeBuffer).  Streaming is
// not implemented.
#pragma once
#include <string>

#include <AL/al.h>

#include "sound/dsound/sound_buffer.h"

namespace QXSOUND {

// TSampleFormat <-> OpenAL format; other values report "STOP" and give
// AL_INVALID (to OpenAL) or false (from OpenAL).
ALenum alFormatOf(TSampleFormat format);
bool sampleFormatOf(ALenum alFormat, TSampleFormat& format);

class CBufferAL : public IBuffer {
 public:
  explicit CBufferAL(ALuint bufferName);
  ~CBufferAL() override;

  void setFormat(TSampleFormat format, uint32_t freq) override;
  bool fillBuffer(void* src, uint32_t size) override;
  uint32_t getSize() const override;
  float getDuration() const override;
  bool isStereo() const override;
  void getFormat(TSampleFormat& format, uint32_t& freq) const override;
  bool checkCapability() const override { return false; }
  const std::string& getName() const override { return _Name; }

  virtual void setName(const std::string& name) { _Name = name; }

  ALuint bufferName() const { return _BufferName; }

 private:
  ALuint _BufferName;
  std::string _Name;
  ALenum _SampleFormat;
  uint32_t _Frequency;
};

}  // namespace QXSOUND
