// Helpers shared by the buffered DirectInput devices (mouse and keyboard):
// setting a whole-device DWORD property, reading the event buffer and
// turning its items into raw events of the device server.  Windows only.
#pragma once
#include <vector>

#include "misc/di_include.h"
#include "misc/input_device_server.h"

namespace QXMISC {

// SetProperty of a DWORD for the whole device; true on DI_OK.
bool setDeviceDword(IDirectInputDevice8A* device, REFGUID property, DWORD value);
// GetDeviceData of up to `capacity` items into `items` (resized); the count read in `count`.
HRESULT readDeviceBuffer(IDirectInputDevice8A* device, DWORD capacity, std::vector<DIDEVICEOBJECTDATA>& items,
                         DWORD& count);
// One CDIEvent of `emitter` per item, in buffer order.
void addRawEvents(IInputDevice* emitter, const std::vector<DIDEVICEOBJECTDATA>& items, DWORD count,
                  CInputDeviceServer* server);

}  // namespace QXMISC
