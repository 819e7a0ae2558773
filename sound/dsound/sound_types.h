// Value types and exceptions of the sound interface, shared by both sound
// drivers (DirectSound and OpenAL).  Platform-free: no Windows, DirectSound or
// OpenAL type appears here.
//
// Units used throughout the sound interface:
//   frequencies  sample rates in Hz (unsigned 32-bit)
//   sizes        byte counts (unsigned 32-bit)
//   durations    milliseconds
//   gains        linear amplitude factors, 1.0 = unchanged
//   pitch        playback-rate factor, 1.0 = the buffer's own rate
//   distances    world units; cone angles are full angles in radians
//   EAX values   passed through unchanged
#pragma once
#include <cstdint>
#include <string>

#include "misc/debug.h"

namespace QXSOUND {

// Three floats in engine axes: x to the right, y forward, z up.  Each driver
// converts to its API's axes itself.  Same layout as the engine's vector.
struct CVector3f {
  float x, y, z;
  CVector3f() : x(0), y(0), z(0) {}
  CVector3f(float X, float Y, float Z) : x(X), y(Y), z(Z) {}
  bool operator==(const CVector3f& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const CVector3f& o) const { return !(*this == o); }
};

// Sample layouts, stored as a 32-bit integer.  8-bit samples are unsigned,
// 16-bit samples signed little-endian; stereo frames interleave left, right.
enum TSampleFormat : int32_t { Mono8 = 0, Mono16 = 1, Stereo8 = 2, Stereo16 = 3 };

// Every failure of a sound driver that reaches the engine: thrown by value,
// one text returned by what().
class ESoundDriver : public QXMISC::Exception {
 public:
  explicit ESoundDriver(const std::string& reason) : QXMISC::Exception(reason) {}
  explicit ESoundDriver(const char* reason) : QXMISC::Exception(std::string(reason)) {}
};

// An operation no driver implements (the reserved IBuffer slots).
class ESoundDriverNotSupp : public ESoundDriver {
 public:
  ESoundDriverNotSupp() : ESoundDriver("Operation not supported by sound driver") {}
};

// OpenAL driver only: the buffer name pool could not grow.
class ESoundDriverGenBuf : public ESoundDriver {
 public:
  ESoundDriverGenBuf() : ESoundDriver("Unable to generate sound buffers") {}
};

// OpenAL driver only: the source name pool could not grow.
class ESoundDriverGenSrc : public ESoundDriver {
 public:
  ESoundDriverGenSrc() : ESoundDriver("Unable to generate sound sources") {}
};

}  // namespace QXSOUND
