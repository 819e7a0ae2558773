// OpenAL sources: state, 3D parameters with the axis and angle conversions,
// and the EAX buffer properties.
#include "sound/openal/source_al.h"

#include <cstddef>

#include "misc/debug.h"
#include "misc/log.h"
#include "sound/openal/buffer_al.h"
#include "sound/openal/eax_al.h"
#include "sound/openal/sound_driver_al.h"

namespace QXSOUND {

namespace {
// Each method turns an engine call into OpenAL calls on the one source name given to the
// constructor, and the getters query OpenAL instead of a local copy. The attached buffer is the
// exception: its pointer is kept here and decides whether play, stop and pause reach OpenAL at
// all. Vectors pass through set3f and get3f for the axis change, and cone angles are converted on
// the way in and out.
const float Pi = 3.14159265358979323846f;
}

// A pure rotation, so lengths and handedness survive and positions, velocities and directions can
// share it. Engine (1, 2, 3) becomes (1, 3, -2).
void toALAxes(const CVector3f& v, ALfloat out[3]) {
  out[0] = v.x;
  out[1] = v.z;
  out[2] = -v.y;
}

// Exact inverse of toALAxes: (1, 3, -2) gives back (1, 2, 3).
CVector3f fromALAxes(const ALfloat in[3]) { return CVector3f(in[0], -in[2], in[1]); }

CSourceAL::CSourceAL(ALuint sourceName) : _SourceName(sourceName) {}

CSourceAL::~CSourceAL() {
  if (CSoundDriverAL* driver = CSoundDriverAL::instance()) driver->removeSource(this);
}

// The buffer must be a CBufferAL, because the cast is unchecked. Passing null detaches the current
// buffer and leaves the relative mode as it was.
void CSourceAL::setBuffer(IBuffer* buffer) {
  _Buffer = buffer;
  // OpenAL refuses to change AL_BUFFER on a playing or paused source, so the stop has to come
  // first.
  alSourceStop(_SourceName);
  if (buffer) {
    alSourcei(_SourceName, AL_BUFFER, static_cast<ALint>(static_cast<CBufferAL*>(buffer)->bufferName()));
    // Runs on each attach, so it overrides a mode the caller set earlier, and a mono buffer
    // switches it back off.
    setSourceRelativeMode(buffer->isStereo());
  } else {
    alSourcei(_SourceName, AL_BUFFER, 0);
  }
}

void CSourceAL::setLooping(bool loop) { alSourcei(_SourceName, AL_LOOPING, loop ? AL_TRUE : AL_FALSE); }

bool CSourceAL::getLooping() const {
  ALint v = AL_FALSE;
  alGetSourcei(_SourceName, AL_LOOPING, &v);
  return v == AL_TRUE;
}

void CSourceAL::play() {
  if (_Buffer) {
    alSourcePlay(_SourceName);
  } else {
    qxWarning("Orv: Cannot play null buffer; streaming not implemented");
    qxStop();
  }
}

void CSourceAL::stop() {
  // Unlike play and pause, a missing buffer here brings only the warning, without qxStop.
  if (_Buffer)
    alSourceStop(_SourceName);
  else
    qxWarning("Orv: Cannot stop null buffer; streaming not implemented");
}

void CSourceAL::pause() {
  if (_Buffer) {
    alSourcePause(_SourceName);
  } else {
    qxWarning("Orv: Cannot pause null buffer; streaming not implemented");
    qxStop();
  }
}

ALint CSourceAL::state() const {
  // If the query fails, this value remains and the source counts as neither playing nor stopped.
  ALint s = AL_INITIAL;
  alGetSourcei(_SourceName, AL_SOURCE_STATE, &s);
  return s;
}

// Paused sources, and sources never played, answer false here and in isStopped.
bool CSourceAL::isPlaying() const { return state() == AL_PLAYING; }
bool CSourceAL::isStopped() const { return state() == AL_STOPPED; }

void CSourceAL::set3f(ALenum param, const CVector3f& v) {
  ALfloat a[3];
  toALAxes(v, a);
  alSource3f(_SourceName, param, a[0], a[1], a[2]);
}

CVector3f CSourceAL::get3f(ALenum param) const {
  ALfloat a[3] = {0, 0, 0};
  alGetSource3f(_SourceName, param, &a[0], &a[1], &a[2]);
  return fromALAxes(a);
}

void CSourceAL::setPos(const CVector3f& pos) { set3f(AL_POSITION, pos); }
CVector3f CSourceAL::getPos() const { return get3f(AL_POSITION); }
void CSourceAL::setVelocity(const CVector3f& vel) { set3f(AL_VELOCITY, vel); }
CVector3f CSourceAL::getVelocity() const { return get3f(AL_VELOCITY); }
void CSourceAL::setDirection(const CVector3f& dir) { set3f(AL_DIRECTION, dir); }
CVector3f CSourceAL::getDirection() const { return get3f(AL_DIRECTION); }

void CSourceAL::setGain(float gain) {
  qxAssert((gain >= 0.0f) && (gain <= 1.0f ));
  alSourcef(_SourceName, AL_GAIN, gain);
}

float CSourceAL::getGain() const {
  ALfloat v = 0;
  alGetSourcef(_SourceName, AL_GAIN, &v);
  return v;
}

void CSourceAL::setPitch(float pitch) {
  // Zero is excluded because OpenAL needs a positive pitch; 0.5 plays at half speed, an octave
  // lower.
  qxAssert((pitch > 0) && (pitch <= 1.0f ));
  alSourcef(_SourceName, AL_PITCH, pitch);
}

float CSourceAL::getPitch() const {
  ALfloat v = 0;
  alGetSourcef(_SourceName, AL_PITCH, &v);
  return v;
}

void CSourceAL::setSourceRelativeMode(bool mode) {
  alSourcei(_SourceName, AL_SOURCE_RELATIVE, mode ? AL_TRUE : AL_FALSE);
}

bool CSourceAL::getSourceRelativeMode() const {
  ALint v = AL_FALSE;
  alGetSourcei(_SourceName, AL_SOURCE_RELATIVE, &v);
  return v == AL_TRUE;
}

void CSourceAL::setMinMaxDistances(float mindist, float maxdist) {
  qxAssert((mindist >= 0.0f) && (maxdist >= 0.0f));
  alSourcef(_SourceName, AL_REFERENCE_DISTANCE, mindist);
  alSourcef(_SourceName, AL_MAX_DISTANCE, maxdist);
}

void CSourceAL::getMinMaxDistances(float& mindist, float& maxdist) const {
  alGetSourcef(_SourceName, AL_REFERENCE_DISTANCE, &mindist);
  alGetSourcef(_SourceName, AL_MAX_DISTANCE, &maxdist);
}

void CSourceAL::setCone(float innerAngle, float outerAngle, float outerGain) {
  qxAssert((outerGain >= 0.0f) && (outerGain <= 1.0f ));
  // Radians to degrees: Pi / 2 becomes 90.
  alSourcef(_SourceName, AL_CONE_INNER_ANGLE, innerAngle * 180.0f / Pi);
  alSourcef(_SourceName, AL_CONE_OUTER_ANGLE, outerAngle * 180.0f / Pi);
  alSourcef(_SourceName, AL_CONE_OUTER_GAIN, outerGain);
}

void CSourceAL::getCone(float& innerAngle, float& outerAngle, float& outerGain) const {
  ALfloat inner = 0, outer = 0;
  alGetSourcef(_SourceName, AL_CONE_INNER_ANGLE, &inner);
  alGetSourcef(_SourceName, AL_CONE_OUTER_ANGLE, &outer);
  alGetSourcef(_SourceName, AL_CONE_OUTER_GAIN, &outerGain);
  // The factor is 1/180 as a float, so 90 degrees comes back as about 1.5708.
  innerAngle = inner * Pi * 0.0055555557f;
  outerAngle = outer * Pi * 0.0055555557f;
}

void CSourceAL::setEAXProperty(uint32_t property, void* value, uint32_t valueSize) {
  // With EAXSet null the property is silently dropped.
  if (EAXSet) EAXSet(&EAXBufferProperties, property, _SourceName, value, valueSize);
}

}  // namespace QXSOUND
