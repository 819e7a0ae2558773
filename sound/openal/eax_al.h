// EAX 2.0 as reached through OpenAL: the two entry points the driver looks up
// when the implementation reports the "EAX" extension, and the property sets
// it uses.  EAXSet and EAXGet stay null when EAX is not available, and every
// EAX operation of the listener and the sources then does nothing.
#pragma once
#include <cstdint>

#include <AL/al.h>

namespace QXSOUND {

// Same layout as a Windows GUID, without pulling in windows.h.
struct CEAXGuid {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};

// ALenum EAXSet(property set, property, source name, value, value size).
typedef ALenum(AL_APIENTRY* TEAXSet)(const CEAXGuid*, ALuint, ALuint, ALvoid*, ALuint);
typedef ALenum(AL_APIENTRY* TEAXGet)(const CEAXGuid*, ALuint, ALuint, ALvoid*, ALuint);

extern TEAXSet EAXSet;
extern TEAXGet EAXGet;  // looked up, never called

// {0306A6A8-B224-11D2-99E5-0000E8D8C722}
extern const CEAXGuid EAXListenerProperties;
// {0306A6A7-B224-11D2-99E5-0000E8D8C722}
extern const CEAXGuid EAXBufferProperties;

// Listener properties of the EAX 2.0 listener set used by the driver.
enum TEAXListenerProperty : ALuint {
  EAXListenerRoom = 2,
  EAXListenerEnvironment = 11,
  EAXListenerEnvironmentSize = 12
};

}  // namespace QXSOUND
