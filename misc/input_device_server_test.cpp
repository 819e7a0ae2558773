// The per-frame poll of the input device server: time order across devices,
// flushUntil before a change of device and at the end, ownership of the raw
// events, and the device list.
#include "misc/input_device_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "misc/event_server.h"

namespace QXMISC {
namespace {

// A device that reads the items a test gave it (as raw events with a time
// stamp) and logs every call it receives as "<name>.<call>[:<time>]".
struct CLogDevice : IInputDevice {
  CLogDevice(const char* name, std::vector<std::string>& log) : Name(name), Log(log) {}
  std::string Name;
  std::vector<std::string>& Log;
  std::vector<uint32_t> Pending;  // time stamps of the next read

  bool setEventBufferSize(uint32_t) override { return true; }
  uint32_t getEventBufferSize() const override { return 0; }
  void beginPoll(CEventServer*) override { Log.push_back(Name + ".begin"); }
  // Items numbered in read order (the offset).
  void readBuffer(CInputDeviceServer* server) override {
    for (uint32_t i = 0; i < Pending.size(); ++i)
      server->addEvent(new CDIEvent(this, CDIObjectData{i, 0, Pending[i], 0, 0}));
    Pending.clear();
  }
  void convertEvent(IInputDeviceEvent* e, CEventServer*) override {
    Log.push_back(Name + ".convert:" + std::to_string(static_cast<CDIEvent*>(e)->Datas.TimeStamp));
  }
  void flushUntil(CEventServer*, IInputDeviceEvent* next) override {
    Log.push_back(Name + ".flush:" + (next ? std::to_string(static_cast<CDIEvent*>(next)->Datas.TimeStamp) : "now"));
  }
};

// Counts its live instances, so the test sees that the server deletes them.
struct CCountedEvent : CDIEvent {
  static int Live;
  CCountedEvent(IInputDevice* d, uint32_t t) : CDIEvent(d, CDIObjectData{0, 0, t, 0, 0}) { ++Live; }
  ~CCountedEvent() override { --Live; }
};
int CCountedEvent::Live = 0;

TEST(InputDeviceServer, MergesDevicesInTimeOrderFlushingTheOneBeforeEachChange) {
  std::vector<std::string> log;
  CLogDevice mouse("mouse", log), keyboard("keyboard", log);
  CInputDeviceServer server;
  server.addDevice(&mouse);
  server.addDevice(&keyboard);
  CEventServer destination;
  // Two mouse moves of one frame with a key between them, read in device order.
  mouse.Pending = {100, 300};
  keyboard.Pending = {200};
  server.poll(&destination);
  const std::vector<std::string> expected = {
      "mouse.begin",    "keyboard.begin",      "mouse.convert:100", "mouse.flush:200", "keyboard.convert:200",
      "keyboard.flush:300", "mouse.convert:300", "mouse.flush:now",   "keyboard.flush:now"};
  EXPECT_EQ(expected, log);

  // A frame without data still begins and flushes every device.
  log.clear();
  server.poll(&destination);
  EXPECT_EQ(std::vector<std::string>({"mouse.begin", "keyboard.begin", "mouse.flush:now", "keyboard.flush:now"}),
            log);
}

// A device that logs its conversions only, as "<name><number>".
struct CNumberedDevice : CLogDevice {
  using CLogDevice::CLogDevice;
  void beginPoll(CEventServer*) override {}
  void convertEvent(IInputDeviceEvent* e, CEventServer*) override {
    Log.push_back(Name + std::to_string(static_cast<CDIEvent*>(e)->Datas.Offset));
  }
  void flushUntil(CEventServer*, IInputDeviceEvent*) override {}
};

TEST(InputDeviceServer, EqualTimesKeepTheReadOrderAndTheClocksWrapKeepsTime) {
  const struct {
    const char* Name;
    std::vector<uint32_t> Mouse, Keyboard;
    std::vector<std::string> Order;
  } cases[] = {
      // A key's press and release stamped alike among many moves of that time.
      {"equal stamps", std::vector<uint32_t>(40, 100), {100, 100}, {}},
      // The frame that straddles the 32-bit wrap.
      {"wrap", {0xFFFFFFF0u, 0x10}, {0xFFFFFFF8u, 0x8}, {"m0", "k0", "k1", "m1"}},
      {"wrap and ties", {0xFFFFFFFFu, 0, 0}, {0xFFFFFFFFu, 0}, {"m0", "k0", "m1", "m2", "k1"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> log;
    CNumberedDevice mouse("m", log), keyboard("k", log);
    CInputDeviceServer server;
    server.addDevice(&mouse);
    server.addDevice(&keyboard);
    mouse.Pending = c.Mouse;
    keyboard.Pending = c.Keyboard;
    std::vector<std::string> order = c.Order;
    if (order.empty()) {  // all alike: the devices in turn, each in its read order
      for (size_t i = 0; i < c.Mouse.size(); ++i) order.push_back("m" + std::to_string(i));
      for (size_t i = 0; i < c.Keyboard.size(); ++i) order.push_back("k" + std::to_string(i));
    }
    CEventServer destination;
    server.poll(&destination);
    EXPECT_EQ(order, log) << c.Name;
  }
}

TEST(InputDeviceServer, DeletesTheRawEventsOfEachPoll) {
  std::vector<std::string> log;
  CLogDevice device("d", log);
  {
    CInputDeviceServer server;
    server.addDevice(&device);
    server.addEvent(new CCountedEvent(&device, 5));
    server.addEvent(new CCountedEvent(&device, 1));
    server.poll(nullptr);
    EXPECT_EQ(0, CCountedEvent::Live);
    EXPECT_EQ(std::vector<std::string>({"d.begin", "d.convert:1", "d.convert:5", "d.flush:now"}), log);
    server.addEvent(new CCountedEvent(&device, 7));  // never polled: the server's destructor frees it
  }
  EXPECT_EQ(0, CCountedEvent::Live);
}

TEST(InputDeviceServer, KeepsTheOrderOfTheDevicesThatRemain) {
  std::vector<std::string> log;
  CLogDevice a("a", log), b("b", log), c("c", log);
  CInputDeviceServer server;
  server.addDevice(&a);
  server.addDevice(&b);
  server.addDevice(&c);
  server.addDevice(&b);  // assertion "!isDevice(device)": not added twice
  EXPECT_EQ(3u, server.deviceCount());
  server.removeDevice(&b);
  server.removeDevice(&b);  // assertion "it != _Devices.end()": nothing happens
  ASSERT_EQ(2u, server.deviceCount());
  EXPECT_EQ(&a, server.deviceAt(0));
  EXPECT_EQ(&c, server.deviceAt(1));
  EXPECT_FALSE(server.isDevice(&b));
}

}  // namespace
}  // namespace QXMISC
