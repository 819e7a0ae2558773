// Buffered DirectInput device helpers (see di_buffer.h).
#include "misc/di_buffer.h"

#include <cstddef>

#include "misc/debug.h"
#include "misc/log.h"

namespace QXMISC {

// A buffer item's copy holds every value of the item, the application value
// in full (pointer-sized on 64-bit Windows).
static_assert(sizeof(CDIObjectData) == sizeof(DIDEVICEOBJECTDATA), "DirectInput item layout");
// Equal sizes alone would not notice a field that moved, so the position of the application value
// is checked too.
static_assert(offsetof(CDIObjectData, AppData) == offsetof(DIDEVICEOBJECTDATA, uAppData), "application value");

// The header must give both the size of the whole structure and its own; with DIPH_DEVICE the
// object field has to be 0. The strict comparison with DI_OK counts other success codes, such as
// DI_PROPNOEFFECT, as failure.
bool setDeviceDword(IDirectInputDevice8A* device, REFGUID property, DWORD value) {
  DIPROPDWORD p;
  p.diph.dwSize = sizeof(p);
  p.diph.dwHeaderSize = sizeof(p.diph);
  p.diph.dwObj = 0;
  p.diph.dwHow = DIPH_DEVICE;
  p.dwData = value;
  return device->SetProperty(property, &p.diph) == DI_OK;
}

bool setDeviceBufferSize(IDirectInputDevice8A* device, uint32_t size, uint32_t& stored) {
  qxAssert(size > 0);
  qxAssert(device);
  if (size == 0 || !device) return false;
  // DirectInput refuses a new buffer size on an acquired device. The device stays unacquired
  // afterwards, on failure too, so it must be acquired again before it is read.
  device->Unacquire();
  if (!setDeviceDword(device, DIPROP_BUFFERSIZE, size)) return false;
  stored = size;
  return true;
}

void releaseDevice(IDirectInputDevice8A* device) {
  if (!device) return;
  device->Unacquire();
  device->Release();
}

HRESULT readDeviceBuffer(IDirectInputDevice8A* device, DWORD capacity, std::vector<DIDEVICEOBJECTDATA>& items,
                         DWORD& count) {
  items.resize(capacity);
  // Goes in as the room available and comes back as the number of items read; the flags value 0
  // also removes those items from the device's buffer.
  count = capacity;
  HRESULT r = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), items.data(), &count, 0);
  if (count > capacity) count = capacity;
  return r;
}

void addRawEvents(IInputDevice* emitter, const std::vector<DIDEVICEOBJECTDATA>& items, DWORD count,
                  CInputDeviceServer* server) {
  for (DWORD i = 0; i < count && i < items.size(); ++i) {
    const DIDEVICEOBJECTDATA& d = items[i];
    CDIObjectData data = {d.dwOfs, d.dwData, d.dwTimeStamp, d.dwSequence, static_cast<uintptr_t>(d.uAppData)};
    server->addEvent(new CDIEvent(emitter, data));
  }
}

uint32_t timeAfterItems(const std::vector<DIDEVICEOBJECTDATA>& items, DWORD count, uint32_t now) {
  if (count == 0 || count > items.size()) return now;
  const uint32_t last = items[count - 1].dwTimeStamp;
  // The signed difference keeps the order right when the 32-bit clock wraps: with last =
  // 0xFFFFFFF0 and now = 0x10 it is 32, so now is the later one.
  return static_cast<int32_t>(now - last) > 0 ? now : last;
}

uint32_t timeBeforeItems(const std::vector<DIDEVICEOBJECTDATA>& items, DWORD count, uint32_t now) {
  if (count == 0 || items.empty()) return now;
  const uint32_t first = items[0].dwTimeStamp;
  // Same wrap-proof comparison, the other way round: now = 100 and first = 120 give -20, so 100 is
  // returned.
  return static_cast<int32_t>(now - first) < 0 ? now : first;
}

void addResyncEvent(IInputDevice* emitter, uint32_t time, uint32_t stateIndex, TResyncReason reason,
                    CInputDeviceServer* server) {
  CDIObjectData data = {ResyncOffset, stateIndex, time, 0, reason};
  server->addEvent(new CDIEvent(emitter, data));
}

bool isResyncEvent(const CDIEvent& event) { return event.Datas.Offset == ResyncOffset; }

void warnOverflow(const char* device, bool overflowed, bool& overflowing) {
  if (overflowed && !overflowing)
    qxWarning("%s: the DirectInput buffer overflowed, input was lost; resynchronised from the device state", device);
  // Updated on every call, so a normal read arms the warning again: overflow, overflow, normal,
  // overflow warns on the first and the fourth read.
  overflowing = overflowed;
}

}  // namespace QXMISC
