// Helpers shared by the DirectInput devices: setting a whole-device DWORD
// property and the buffer size, releasing a device, reading the event buffer,
// turning its items into raw events of the device server, and the raw event
// that tells a device to resynchronise itself from its device state.
// Windows only.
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

// Resynchronisation.  When a read overflowed (input was lost) or the device
// was acquired again (input went elsewhere meanwhile), the device reads its
// whole state and adds a raw event with offset ResyncOffset in its place in
// time: after the items of an overflowing read, before those of the first
// read after an acquisition.  Its data is the index of the state the device
// kept, its application data the reason.  Converting it brings the device's
// own state to the one read.
const uint32_t ResyncOffset = 0xFFFFFFFFu;
enum TResyncReason : uint32_t { ResyncAfterOverflow = 0, ResyncAfterAcquire = 1 };
// Time stamp for a resynchronisation: after the read (the last item's stamp,
// or `now` if later) or before it (the first item's, or `now` if earlier).
uint32_t timeAfterItems(const std::vector<DIDEVICEOBJECTDATA>& items, DWORD count, uint32_t now);
uint32_t timeBeforeItems(const std::vector<DIDEVICEOBJECTDATA>& items, DWORD count, uint32_t now);
void addResyncEvent(IInputDevice* emitter, uint32_t time, uint32_t stateIndex, TResyncReason reason,
                    CInputDeviceServer* server);
bool isResyncEvent(const CDIEvent& event);
// Writes the warning of an overflowing read, once per run of overflowing
// reads (`overflowing` remembers the last read).
void warnOverflow(const char* device, bool overflowed, bool& overflowing);

}  // namespace QXMISC
