// The OpenAL driver object: device, EAX detection, name pools, WAV loading.
#include "sound/openal/sound_driver_al.h"

#include <cstddef>

#include "misc/debug.h"
#include "misc/log.h"
#include "sound/openal/buffer_al.h"
#include "sound/openal/eax_al.h"
#include "sound/openal/listener_al.h"
#include "sound/openal/source_al.h"
#include "sound/openal/wave_file_al.h"

namespace QXSOUND {

namespace {

// Opens the OpenAL device and context, hands out buffers and sources that draw their names from
// two pools, and loads WAV files into buffers. init comes before any creation, because generating
// names needs a current context. removeBuffer and removeSource give a name back to its pool. The
// source pool's name list also lets the driver reach its sources without keeping the objects: to
// set the rolloff factor and to find out whether a buffer is attached. EAXSet and EAXGet are
// globals that init fills and the registered driver's destructor clears.
const char* const DeviceName = "DirectSound3D";

// alGetString answers null on an error, and a null pointer must not reach a %s of the log.
const char* alText(ALenum which) {
  const ALchar* s = alGetString(which);
  return s ? s : "";
}

// Both pointers are cleared first, so that without the extension they are null whatever an earlier
// driver left in them. Needs the context current.
void initEAX() {
  EAXSet = nullptr;
  EAXGet = nullptr;
  if (alIsExtensionPresent("EAX") == AL_TRUE) {
    qxInfo("Initializing EAX");
    EAXSet = reinterpret_cast<TEAXSet>(alGetProcAddress("EAXSet"));
    EAXGet = reinterpret_cast<TEAXGet>(alGetProcAddress("EAXGet"));
    if (EAXSet) {
      ALuint zero = 0;
      EAXSet(&EAXListenerProperties, EAXListenerRoom, 0, &zero, sizeof(zero));
      EAXSet(&EAXListenerProperties, EAXListenerEnvironment, 0, &zero, sizeof(zero));
    }
  } else {
    qxInfo("EAX not available");
  }
}

}  // namespace

std::string soundNameOf(const std::string& fileName) {
  size_t cut = fileName.find_last_of('/');
  if (cut == std::string::npos) cut = fileName.find_last_of('\\');
  if (cut == std::string::npos) cut = fileName.find_last_of('@');
  std::string name = cut == std::string::npos ? fileName : fileName.substr(cut + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

CSoundDriverAL* CSoundDriverAL::instance() {
  return dynamic_cast<CSoundDriverAL*>(ISoundDriver::instance());
}

CSoundDriverAL::CSoundDriverAL()
    : _BufferNames(CNamePoolOps::buffers()),
      _SourceNames(CNamePoolOps::sources()),
      _RolloffFactor(1.0f),
      _Device(nullptr),
      _Context(nullptr) {}

bool CSoundDriverAL::init() {
  _Device = alcOpenDevice(DeviceName);
  if (!_Device) throw ESoundDriver(std::string("Unable to open the OpenAL device \"") + DeviceName + "\"");
  _Context = alcCreateContext(_Device, nullptr);
  if (!_Context) throw ESoundDriver("Unable to create an OpenAL context on the sound device");
  // The al calls below act on the current context, so none of them may move above this one. A
  // throw leaves the handles obtained so far in the members, where the destructor finds them.
  if (alcMakeContextCurrent(_Context) != ALC_TRUE)
    throw ESoundDriver("Unable to make the OpenAL context current");

  qxInfo("Loading OpenAL lib: %s, %s, %s", alText(AL_VERSION), alText(AL_RENDERER), alText(AL_VENDOR));
  qxInfo("Listing extensions: %s", alText(AL_EXTENSIONS));
  initEAX();
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  _BufferNames.grow(0, CNamePoolAL::BatchSize);
  _SourceNames.grow(0, CNamePoolAL::BatchSize);
  return true;
}

// The order matters: sources go before buffers, since OpenAL refuses to delete a buffer still
// attached to a source, and the context goes before its device. Either handle may be null when
// init failed or never ran.
CSoundDriverAL::~CSoundDriverAL() {
  if (_Context) {
    _SourceNames.releaseAll();
    _BufferNames.releaseAll();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(_Context);
  }
  if (_Device) alcCloseDevice(_Device);
  if (ISoundDriver::instance() == this) {
    EAXSet = nullptr;
    EAXGet = nullptr;
  }
}

IBuffer* CSoundDriverAL::createBuffer() { return new CBufferAL(_BufferNames.take()); }

IListener* CSoundDriverAL::createListener() {
  qxAssert(CListenerAL::instance() == NULL);
  return new CListenerAL;
}

ISource* CSoundDriverAL::createSource() {
  CSourceAL* source = new CSourceAL(_SourceNames.take());
  // A name generated after applyRolloffFactor ran still has OpenAL's default of 1, so the stored
  // factor is set here; at 1 there is nothing to change.
  if (_RolloffFactor != 1.0f) alSourcef(source->sourceName(), AL_ROLLOFF_FACTOR, _RolloffFactor);
  return source;
}

bool CSoundDriverAL::loadWaveFile(IBuffer* destination, const char* fileName) {
  CBufferAL* buffer = dynamic_cast<CBufferAL*>(destination);
  if (!buffer) return false;
  // OpenAL keeps the data of a buffer attached to a source: refused before
  // the buffer's format and name change, as the DirectSound driver refuses.
  if (isBufferInUse(buffer)) {
    qxWarning("%s", BufferInUseWarning);
    return false;
  }
  CWaveData wave = readWaveFileAL(fileName);
  if (!wave.hasData()) return false;
  TSampleFormat format = Mono16;
  sampleFormatOf(wave.Format, format);
  buffer->setFormat(format, wave.Frequency);
  bool uploaded = buffer->fillBuffer(wave.Data.data(), wave.Size);
  buffer->setName(soundNameOf(fileName));
  // Data OpenAL refused (a block layout it cannot take) is not a loaded sound.
  return uploaded;
}

bool CSoundDriverAL::isBufferInUse(const CBufferAL* buffer) const {
  for (ALuint name : _SourceNames.getNames()) {
    if (!name || alIsSource(name) != AL_TRUE) continue;
    // Stays 0 if the query fails, and 0 is no generated buffer's name.
    ALint attached = 0;
    alGetSourcei(name, AL_BUFFER, &attached);
    if (ALuint(attached) == buffer->bufferName()) return true;
  }
  return false;
}

void CSoundDriverAL::removeBuffer(IBuffer* buffer) {
  qxAssert(buffer != NULL);
  if (!buffer) return;
  if (!_BufferNames.remove(static_cast<CBufferAL*>(buffer)->bufferName()))
    qxWarning("Deleting buffer: name not found");
}

void CSoundDriverAL::removeSource(ISource* source) {
  qxAssert(source != NULL);
  if (!source) return;
  if (!_SourceNames.remove(static_cast<CSourceAL*>(source)->sourceName()))
    qxWarning("Deleting source: name not found");
}

void CSoundDriverAL::applyRolloffFactor(float f) {
  _RolloffFactor = f;
  for (ALuint name : _SourceNames.getNames()) alSourcef(name, AL_ROLLOFF_FACTOR, f);
}

}  // namespace QXSOUND
