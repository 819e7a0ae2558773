// CBufferDSound: the IBuffer of the DirectSound driver, sample bytes read from
// a RIFF WAVE file (PCM, 1 or 2 channels, 8 or 16 bits) through the
// multimedia file functions.  Sources copy from it into their rings, so one
// buffer may feed several sources.  No raw upload: fillBuffer answers false.
#pragma once
#include <cstdint>
#include <string>

#include "sound/dsound/sound_buffer.h"

namespace QXSOUND {

class CBufferDSound : public IBuffer {
 public:
  CBufferDSound();
  ~CBufferDSound() override;

  void setFormat(TSampleFormat format, uint32_t freq) override;
  bool fillBuffer(void* data, uint32_t size) override;
  uint32_t getSize() const override { return _Size; }
  float getDuration() const override;
  bool isStereo() const override;
  void getFormat(TSampleFormat& format, uint32_t& freq) const override;
  bool checkCapability() const override { return false; }
  const std::string& getName() const override { return _Name; }

  // Replaces the data with the file's; true on success, otherwise throws
  // ESoundDriver (the buffer then holds no data).
  virtual bool readWaveFile(const char* fileName);
  virtual const uint8_t* getData() const { return _Data; }

  // The name a file gets: after the last '/', else '\\', else '@'; cut
  // before the last '.'.
  static std::string nameFromFileName(const std::string& fileName);

 private:
  void freeData();

  std::string _Name;
  uint8_t* _Data;
  uint32_t _Size;
  TSampleFormat _Format;
  uint32_t _Freq;
};

}  // namespace QXSOUND
