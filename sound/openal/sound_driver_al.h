// CSoundDriverAL: the ISoundDriver of qxdriver_openal_r.dll, over OpenAL.
//
// init opens the device "DirectSound3D" (the default device of the Windows
// OpenAL) with a context, logs the implementation's strings, switches EAX on
// when the implementation offers it, selects the inverse-distance-clamped
// model and generates the first 8 buffer and 8 source names.  A device or
// context that cannot be opened throws ESoundDriver.  Buffers and sources take
// their OpenAL names from two CNamePoolAL and give them back on deletion.
//
// No thread, no streaming, no profiling: OpenAL plays whole buffers and
// attenuates by distance itself; commit3DSettings and writeProfile do nothing.
// Release deletes all pooled names, then the context and the device.
#pragma once
#include <AL/al.h>
#include <AL/alc.h>

#include "sound/dsound/sound_driver.h"
#include "sound/openal/name_pool_al.h"

namespace QXSOUND {

class CBufferAL;

class CSoundDriverAL : public ISoundDriver {
 public:
  CSoundDriverAL();
  ~CSoundDriverAL() override;

  IBuffer* createBuffer() override;
  IListener* createListener() override;
  uint32_t getMaxSources() override { return 32; }
  ISource* createSource() override;
  // Reads a PCM WAV file into a CBufferAL and names it after the file; false
  // when the file has no PCM data or OpenAL refuses the data, and (with a
  // warning, the buffer unchanged) when a source has the buffer attached.
  bool loadWaveFile(IBuffer* destination, const char* fileName) override;
  void commit3DSettings() override {}
  void writeProfile(std::ostream&) override {}
  void removeBuffer(IBuffer* buffer) override;
  void removeSource(ISource* source) override;
  // Called once by the factory export.  Throws ESoundDriver when no device or
  // context can be had, ESoundDriverGenBuf/GenSrc when no names can.
  virtual bool init();

  // The rolloff factor the listener was given; set on every pooled source.
  void applyRolloffFactor(float f);
  float getRolloffFactor() const { return _RolloffFactor; }

  const CNamePoolAL& bufferNames() const { return _BufferNames; }
  const CNamePoolAL& sourceNames() const { return _SourceNames; }

  // True when a source of the pool has `buffer` attached.
  bool isBufferInUse(const CBufferAL* buffer) const;

  // The driver of this library, or null.
  static CSoundDriverAL* instance();

 private:
  CNamePoolAL _BufferNames;
  CNamePoolAL _SourceNames;
  float _RolloffFactor;
  ALCdevice* _Device;
  ALCcontext* _Context;
};

// The name part of a file path: after the last '/', else after the last '\\',
// else after the last '@'; cut before the last '.'.
std::string soundNameOf(const std::string& fileName);

}  // namespace QXSOUND
