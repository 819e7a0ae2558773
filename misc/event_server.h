// CEventServer: a queue of events and the callbacks they are dispatched to.
//
// processEvents first asks every registered emitter for its events, then
// dispatches the queue oldest first (events queued meanwhile included) and
// deletes each event whose dispatch answered true.  Callbacks are kept per
// class identifier in registration order.  Registration is the engine's: the
// driver only queues and processes.
//
// The forwarding servers inside the driver's emitters (CWinEventServer,
// CDIEventServer) override dispatchEvent to hand each event on to another
// server after their own callbacks.
#pragma once
#include <functional>
#include <list>
#include <map>

#include "misc/events.h"

namespace QXMISC {

class CEventServer {
 public:
  CEventServer() {}
  virtual ~CEventServer();
  CEventServer(const CEventServer&) = delete;
  CEventServer& operator=(const CEventServer&) = delete;

  // Calls the callbacks registered for the event's kind, in registration
  // order; true: the event may be deleted.
  virtual bool dispatchEvent(CEvent* event);

  // Appends the event; the server owns it from now on.
  void queueEvent(CEvent* event);
  void processEvents();

  void addListener(TEventClassId id, IEventCallback* callback);
  // Removes one registration of `callback` for `id`; false if there was none.
  bool removeListener(TEventClassId id, IEventCallback* callback);
  void addEmitter(IEventEmitter* emitter);
  void removeEmitter(IEventEmitter* emitter);

  size_t queuedCount() const { return _EventQueue.size(); }
  // Deletes and unlinks every queued event for which `match` answers true
  // (the others keep their order); answers how many went.  Safe from a
  // callback: the event being dispatched is no longer queued.
  size_t dropEvents(const std::function<bool(const CEvent&)>& match);

 protected:
  // Calls only this server's own callbacks.
  void callListeners(const CEvent& event);

  std::multimap<TEventClassId, IEventCallback*> _Callbacks;
  std::list<IEventEmitter*> _EmitterList;
  std::list<CEvent*> _EventQueue;
};

// A server that hands each event on to _Destination after its own callbacks
// (the destination then owns and deletes it).  Without a destination the
// event is deleted here.
class CForwardingEventServer : public CEventServer {
 public:
  CForwardingEventServer() : _Destination(nullptr) {}
  bool dispatchEvent(CEvent* event) override;
  CEventServer* _Destination;
};

}  // namespace QXMISC
