// Helpers shared by the DirectInput devices: setting a whole-device DWORD
// property and the buffer size, releasing a device, reading the event buffer and
// turning its items into raw events of the device server.  Windows only.
#pragma once
#include <vector>

#include "misc/di_include.h"
#include "misc/input_device_server.h"

namespace QXMISC {

// SetProperty of a DWORD for the whole device; true on DI_OK.
bool setDeviceDword(IDirectInputDevice8A* device, REFGUID property, DWORD value);
// Unacquires the device and gives its buffer `size` items; on success `stored` = size.
// A size of 0 or no device is asserted and answers false.
bool setDeviceBufferSize(IDirectInputDevice8A* device, uint32_t size, uint32_t& stored);
// Unacquires and releases a device, if there is one.
void releaseDevice(IDirectInputDevice8A* device);
// GetDeviceData of up to `capacity` items into `items` (resized); the count read in `count`.
HRESULT readDeviceBuffer(IDirectInputDevice8A* device, DWORD capacity, std::vector<DIDEVICEOBJECTDATA>& items,
                         DWORD& count);
// One CDIEvent of `emitter` per item, in buffer order.
void addRawEvents(IInputDevice* emitter, const std::vector<DIDEVICEOBJECTDATA>& items, DWORD count,
                  CInputDeviceServer* server);

}  // namespace QXMISC
