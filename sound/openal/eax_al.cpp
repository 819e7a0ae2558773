// The EAX entry points and property set identifiers of the OpenAL driver.
#include "sound/openal/eax_al.h"

namespace QXSOUND {

TEAXSet EAXSet = nullptr;
TEAXGet EAXGet = nullptr;

const CEAXGuid EAXListenerProperties = {0x0306A6A8, 0xB224, 0x11D2,
                                        {0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22}};
const CEAXGuid EAXBufferProperties = {0x0306A6A7, 0xB224, 0x11D2,
                                      {0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22}};

}  // namespace QXSOUND
