// CInputDeviceServer: the per-frame poll of the input devices (see the header).
#include "misc/input_device_server.h"

#include <algorithm>

#include "misc/debug.h"

namespace QXMISC {

bool CDIEvent::isEarlierThan(const IInputDeviceEvent& other) const {
  const CDIEvent* o = dynamic_cast<const CDIEvent*>(&other);
  // The unsigned difference wraps before the cast: 0xFFFFFFF0 against 0x10 gives 0xFFFFFFE0, or
  // -32, so the stamp from before the wrap counts as earlier.
  return o && static_cast<int32_t>(Datas.TimeStamp - o->Datas.TimeStamp) < 0;
}

CInputDeviceServer::~CInputDeviceServer() {
  // Frees events added since the last poll; polled ones have already left the list.
  for (IInputDeviceEvent* e : _Events) delete e;
}

void CInputDeviceServer::addDevice(IInputDevice* device) {
  qxAssert(!isDevice(device));
  if (!isDevice(device)) _Devices.push_back(device);
}

void CInputDeviceServer::removeDevice(IInputDevice* device) {
  auto it = std::find(_Devices.begin(), _Devices.end(), device);
  qxAssert(it != _Devices.end());
  // Tested again because erasing end() is undefined if execution continues past the assertion.
  if (it != _Devices.end()) _Devices.erase(it);
}

bool CInputDeviceServer::isDevice(IInputDevice* device) const {
  return std::find(_Devices.begin(), _Devices.end(), device) != _Devices.end();
}

void CInputDeviceServer::addEvent(IInputDeviceEvent* event) {
  if (event) _Events.push_back(event);
}

void CInputDeviceServer::poll(CEventServer* destination) {
  qxAssert(_Events.empty());
  for (IInputDevice* d : _Devices) {
    d->beginPoll(destination);
    // The device calls back into addEvent, which appends to _Events.
    d->readBuffer(this);
  }
  // Stable: events stamped alike keep their read order.
  std::stable_sort(_Events.begin(), _Events.end(),
                   [](const IInputDeviceEvent* a, const IInputDeviceEvent* b) { return a->isEarlierThan(*b); });
  IInputDevice* previous = nullptr;
  for (auto eventIt = _Events.begin(); eventIt != _Events.end(); ++eventIt) {
    IInputDevice* device = (*eventIt)->Emitter;
    // With mouse events at 100 and 300 and a key at 200, the mouse is flushed to 200 before the
    // key is converted.
    if (previous && device != previous) previous->flushUntil(destination, *eventIt);
    qxAssert((*eventIt)->Emitter != NULL);
    if (device) device->convertEvent(*eventIt, destination);
    previous = device;
  }
  // Includes devices that had no events this poll.
  for (IInputDevice* d : _Devices) d->flushUntil(destination, nullptr);
  for (IInputDeviceEvent* e : _Events) delete e;
  // Without this the next poll or the destructor would delete the same events again.
  _Events.clear();
}

}  // namespace QXMISC
