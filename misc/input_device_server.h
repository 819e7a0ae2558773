// Input devices polled once per frame, and the server that merges their raw
// events in time order.
//
//   IInputDevice        a device (the DirectInput mouse, keyboard and game
//                       devices): reads its buffered data as raw events and
//                       turns its own raw events into engine events.
//   IInputDeviceEvent   one raw event, tied to the device that read it.
//   CDIEvent            the raw event of a DirectInput buffer item.
//   CInputDeviceServer  the devices (not owned) and the raw events of one poll.
//
// poll: every device's beginPoll then readBuffer, in the order the devices
// were added; the raw events sorted by time, equal times keeping the order
// they were read in (so each device's own order holds: a key's press and
// release stamped alike stay press first); each event converted by its
// device, the previous device first brought up to the event's time
// (flushUntil) whenever the device changes; finally every device flushed up
// to now.  Platform-free.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace QXMISC {

class CEventServer;
class CInputDeviceServer;
class IInputDeviceEvent;

class IInputDevice {
 public:
  // Size of the device's event buffer, in items.
  virtual bool setEventBufferSize(uint32_t size) = 0;
  virtual uint32_t getEventBufferSize() const = 0;
  // Called first for each device at every poll.
  virtual void beginPoll(CEventServer* /*destination*/) {}
  // Adds one raw event per buffered item to `server` (addEvent).
  virtual void readBuffer(CInputDeviceServer* server) = 0;
  // Turns one of this device's raw events into engine events queued in `destination`.
  virtual void convertEvent(IInputDeviceEvent* event, CEventServer* destination) = 0;
  // Brings the device's own state up to `next`'s time (null: up to now).
  virtual void flushUntil(CEventServer* /*destination*/, IInputDeviceEvent* /*next*/) {}
  virtual ~IInputDevice() {}
};

class IInputDeviceEvent {
 public:
  explicit IInputDeviceEvent(IInputDevice* emitter) : Emitter(emitter) {}
  IInputDevice* Emitter;
  virtual bool isEarlierThan(const IInputDeviceEvent& other) const = 0;
  virtual ~IInputDeviceEvent() {}
};

// The fields of a DirectInput buffer item (DIDEVICEOBJECTDATA: 20 bytes on
// 32-bit Windows, 24 on 64-bit, where the application value is pointer-sized).
struct CDIObjectData {
  uint32_t Offset;
  uint32_t Data;
  uint32_t TimeStamp;  // milliseconds
  uint32_t Sequence;
  uintptr_t AppData;
};

class CDIEvent : public IInputDeviceEvent {
 public:
  CDIEvent(IInputDevice* emitter, const CDIObjectData& datas) : IInputDeviceEvent(emitter), Datas(datas) {}
  CDIObjectData Datas;
  // Time stamps compared by their 32-bit wrapping distance (the signed
  // difference), so that the frame that straddles the clock's wrap keeps its
  // order; this holds for events less than 2^31 ms (24.8 days) apart, which
  // one frame's reads always are.  A raw event of another kind is never
  // earlier.
  bool isEarlierThan(const IInputDeviceEvent& other) const override;
};

class CInputDeviceServer {
 public:
  CInputDeviceServer() {}
  virtual ~CInputDeviceServer();
  CInputDeviceServer(const CInputDeviceServer&) = delete;
  CInputDeviceServer& operator=(const CInputDeviceServer&) = delete;

  // Asserts "!isDevice(device)".
  void addDevice(IInputDevice* device);
  // Asserts "it != _Devices.end()"; the others keep their order.
  void removeDevice(IInputDevice* device);
  bool isDevice(IInputDevice* device) const;
  size_t deviceCount() const { return _Devices.size(); }
  IInputDevice* deviceAt(size_t index) const { return _Devices[index]; }
  // The server owns the event from now on (deleted at the end of the poll).
  void addEvent(IInputDeviceEvent* event);
  void poll(CEventServer* destination);

 private:
  std::vector<IInputDevice*> _Devices;
  std::vector<IInputDeviceEvent*> _Events;
};

}  // namespace QXMISC
