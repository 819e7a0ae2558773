// Event server dispatch, forwarding servers and the aggregating emitter.
#include "misc/event_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "misc/event_emitter_multi.h"
#include "misc/win_event_emitter.h"

namespace QXMISC {
namespace {

// Appends "<tag>:<kind>" for every event it sees.
struct CLogCallback : IEventCallback {
  CLogCallback(std::vector<std::string>& log, const char* tag) : Log(log), Tag(tag) {}
  void operator()(const CEvent& e) override {
    Log.push_back(Tag + ":" + (e.ClassId == CKeyDownEvent::Id ? "down" : e.ClassId == CKeyUpEvent::Id ? "up" : "?"));
  }
  std::vector<std::string>& Log;
  std::string Tag;
};

TEST(EventServer, DispatchesByKindInRegistrationOrderAndEmptiesTheQueue) {
  std::vector<std::string> log;
  CLogCallback first(log, "a"), second(log, "b"), other(log, "c");
  CEventServer server;
  server.addListener(CKeyDownEvent::Id, &first);
  server.addListener(CKeyUpEvent::Id, &other);
  server.addListener(CKeyDownEvent::Id, &second);
  server.queueEvent(new CKeyDownEvent(65, NoButton, true, nullptr));
  server.queueEvent(new CFocusEvent(true, nullptr));  // no callback: deleted unseen
  server.queueEvent(new CKeyUpEvent(65, NoButton, nullptr));
  server.processEvents();
  EXPECT_EQ(std::vector<std::string>({"a:down", "b:down", "c:up"}), log);
  EXPECT_EQ(0u, server.queuedCount());

  EXPECT_TRUE(server.removeListener(CKeyDownEvent::Id, &first));
  EXPECT_FALSE(server.removeListener(CKeyDownEvent::Id, &first));
  log.clear();
  server.queueEvent(new CKeyDownEvent(65, NoButton, true, nullptr));
  server.processEvents();
  EXPECT_EQ(std::vector<std::string>({"b:down"}), log);
}

// Queues a key-up while a key-down is dispatched.
struct CChainCallback : IEventCallback {
  CChainCallback(CEventServer& s, std::vector<std::string>& log) : Server(s), Log(log) {}
  void operator()(const CEvent& e) override {
    Log.push_back(e.ClassId == CKeyDownEvent::Id ? "down" : "up");
    if (e.ClassId == CKeyDownEvent::Id) Server.queueEvent(new CKeyUpEvent(65, NoButton, nullptr));
  }
  CEventServer& Server;
  std::vector<std::string>& Log;
};

TEST(EventServer, EventsQueuedDuringDispatchAreHandledInTheSameCall) {
  std::vector<std::string> log;
  CEventServer server;
  CChainCallback chain(server, log);
  server.addListener(CKeyDownEvent::Id, &chain);
  server.addListener(CKeyUpEvent::Id, &chain);
  server.queueEvent(new CKeyDownEvent(65, NoButton, true, nullptr));
  server.processEvents();
  EXPECT_EQ(std::vector<std::string>({"down", "up"}), log);
}

// An emitter that hands over one prepared key-down per transfer.
struct COneShotEmitter : IEventEmitter {
  explicit COneShotEmitter(int* deleted = nullptr) : Deleted(deleted) {}
  ~COneShotEmitter() override {
    if (Deleted) ++*Deleted;
  }
  void transferEvents(CEventServer& server) override { server.queueEvent(new CKeyDownEvent(1, NoButton, true, this)); }
  int* Deleted;
};

TEST(EventServer, ForwardingServerCallsItsOwnCallbacksFirstAndHandsEventsOn) {
  std::vector<std::string> log;
  CLogCallback inner(log, "inner"), outer(log, "outer");
  CEventServer engine;
  CWinEventServer internal;
  internal._Destination = &engine;
  internal.addListener(CKeyDownEvent::Id, &inner);
  engine.addListener(CKeyDownEvent::Id, &outer);
  internal.queueEvent(new CKeyDownEvent(65, NoButton, true, nullptr));
  internal.processEvents();
  EXPECT_EQ(std::vector<std::string>({"inner:down"}), log);
  EXPECT_EQ(1u, engine.queuedCount());  // ownership moved to the engine's queue
  engine.processEvents();
  EXPECT_EQ(std::vector<std::string>({"inner:down", "outer:down"}), log);
}

TEST(EventEmitterMulti, TransfersInOrderAndDeletesOnlyOwnedEmitters) {
  int deleted = 0;
  std::vector<std::string> log;
  CLogCallback cb(log, "k");
  COneShotEmitter* owned = new COneShotEmitter(&deleted);
  COneShotEmitter kept(&deleted);
  {
    CEventEmitterMulti multi;
    multi.appendEmitter(owned, true);
    multi.appendEmitter(&kept, false);
    EXPECT_EQ(2u, multi.emitterCount());
    EXPECT_EQ(&kept, multi.emitterAt(1));
    CEventServer engine;
    engine.addListener(CKeyDownEvent::Id, &cb);
    engine.addEmitter(&multi);
    engine.processEvents();
    EXPECT_EQ(2u, log.size());

    multi.eraseEmitter(&kept);
    EXPECT_EQ(0, deleted);
    EXPECT_FALSE(multi.isEmitter(&kept));
  }
  EXPECT_EQ(1, deleted);  // the owned one, with the aggregate
  kept.Deleted = nullptr;
}

// Refused appends (each an assertion) leave the list as it was: no entry of
// the aggregate itself, no second entry of an owned emitter.
TEST(EventEmitterMulti, RefusedAppendsChangeNothing) {
  int deleted = 0;
  {
    CEventEmitterMulti multi;
    COneShotEmitter* owned = new COneShotEmitter(&deleted);
    multi.appendEmitter(owned, true);
    multi.appendEmitter(owned, true);
    multi.appendEmitter(&multi, false);
    EXPECT_EQ(1u, multi.emitterCount());
    CEventServer engine;
    engine.addEmitter(&multi);
    engine.processEvents();  // would never return with itself in its list
  }
  EXPECT_EQ(1, deleted);  // once
}

}  // namespace
}  // namespace QXMISC

namespace QXMISC {
namespace {

TEST(WinEventEmitter, ClientFractionsAndAnEmptyClientArea) {
  const struct {
    int32_t X, Y, W, H;
    float FX, FY;
  } cases[] = {{0, 0, 640, 480, 0, 1}, {320, 240, 640, 480, 0.5f, 0.5f}, {640, 480, 640, 480, 1, 0},
               // An empty area (a minimised window) counts as its origin, not a division by zero.
               {10, 10, 0, 480, 0, 1 - 10.0f / 480}, {10, 10, 640, 0, 10.0f / 640, 1}, {5, 5, 0, 0, 0, 1}};
  for (const auto& c : cases) {
    float fx = -1, fy = -1;
    clientFractions(c.X, c.Y, c.W, c.H, fx, fy);
    EXPECT_FLOAT_EQ(c.FX, fx) << c.X << "," << c.Y << " in " << c.W << "x" << c.H;
    EXPECT_FLOAT_EQ(c.FY, fy) << c.X << "," << c.Y << " in " << c.W << "x" << c.H;
  }
}

}  // namespace
}  // namespace QXMISC
