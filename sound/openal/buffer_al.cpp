// OpenAL buffers: format bookkeeping, upload, size and duration.
#include "sound/openal/buffer_al.h"

#include <cstddef>

#include "misc/debug.h"
#include "sound/openal/sound_driver_al.h"

namespace QXSOUND {

// Keeps a buffer's format as an OpenAL enum and its sample rate in the object, while the samples
// and their size stay in OpenAL. setFormat has to come before fillBuffer, which uploads with the
// stored values. Duration combines both sides: the byte count asked of OpenAL and the frame size
// implied by the stored enum.
ALenum alFormatOf(TSampleFormat format) {
  switch (format) {
    case Mono8: return AL_FORMAT_MONO8;
    case Mono16: return AL_FORMAT_MONO16;
    case Stereo8: return AL_FORMAT_STEREO8;
    case Stereo16: return AL_FORMAT_STEREO16;
  }
  qxStop();
  return AL_INVALID;
}

bool sampleFormatOf(ALenum alFormat, TSampleFormat& format) {
  switch (alFormat) {
    case AL_FORMAT_MONO8: format = Mono8; return true;
    case AL_FORMAT_MONO16: format = Mono16; return true;
    case AL_FORMAT_STEREO8: format = Stereo8; return true;
    case AL_FORMAT_STEREO16: format = Stereo16; return true;
  }
  qxStop();
  return false;
}

CBufferAL::CBufferAL(ALuint bufferName)
    : _BufferName(bufferName), _SampleFormat(AL_INVALID), _Frequency(0) {}

CBufferAL::~CBufferAL() {
  // With no driver instance left, the name is not given back at all.
  if (CSoundDriverAL* driver = CSoundDriverAL::instance()) driver->removeBuffer(this);
}

void CBufferAL::setFormat(TSampleFormat format, uint32_t freq) {
  _SampleFormat = alFormatOf(format);
  _Frequency = freq;
}

bool CBufferAL::fillBuffer(void* src, uint32_t size) {
  qxAssert(src != NULL);
  qxAssert((_SampleFormat != AL_INVALID) && (_Frequency != 0 ));
  alGetError();  // judge this upload only
  alBufferData(_BufferName, _SampleFormat, src, static_cast<ALsizei>(size),
               static_cast<ALsizei>(_Frequency));
  return alGetError() == AL_NO_ERROR;
}

uint32_t CBufferAL::getSize() const {
  ALint size = 0;
  // Clears any older error, so that the assertion below judges this query only.
  alGetError();
  alGetBufferi(_BufferName, AL_SIZE, &size);
  qxAssert(alGetError() == AL_NO_ERROR);
  return static_cast<uint32_t>(size);
}

float CBufferAL::getDuration() const {
  uint32_t bytesPerFrame;
  switch (_SampleFormat) {
    case AL_FORMAT_MONO8: bytesPerFrame = 1; break;
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO8: bytesPerFrame = 2; break;
    case AL_FORMAT_STEREO16: bytesPerFrame = 4; break;
    default: return 0.0f;
  }
  if (_Frequency == 0) return 0.0f;
  // Milliseconds: 8820 bytes of Stereo16 at 22050 Hz are 8820 * 1000 / 22050 / 4 = 100.
  return float(getSize()) * 1000.0f / float(_Frequency) / float(bytesPerFrame);
}

bool CBufferAL::isStereo() const {
  return _SampleFormat == AL_FORMAT_STEREO8 || _SampleFormat == AL_FORMAT_STEREO16;
}

void CBufferAL::getFormat(TSampleFormat& format, uint32_t& freq) const {
  // Before a valid setFormat this reports "STOP" and leaves format as the caller had it; freq is
  // written regardless.
  sampleFormatOf(_SampleFormat, format);
  freq = _Frequency;
}

}  // namespace QXSOUND
