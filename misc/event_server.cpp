/*
 * Owns queued events and runs them through registered callbacks. processEvents asks the emitters
 * once, then pops events one by one and hands each to the virtual dispatchEvent, whose answer
 * decides whether the event is deleted here. Callbacks and emitters are plain pointers that the
 * server does not delete, so they must outlive their registration.
 */
#include "misc/event_server.h"

#include "misc/event_emitter.h"

namespace QXMISC {

CEventServer::~CEventServer() {
  for (CEvent* e : _EventQueue) delete e;
  _EventQueue.clear();
}

void CEventServer::queueEvent(CEvent* event) {
  if (event) _EventQueue.push_back(event);
}

void CEventServer::processEvents() {
  for (IEventEmitter* e : _EmitterList) e->transferEvents(*this);
  while (!_EventQueue.empty()) {
    CEvent* event = _EventQueue.front();
    // Unlinked before dispatch, so a callback that calls dropEvents cannot delete the event it is
    // handling.
    _EventQueue.pop_front();
    if (dispatchEvent(event)) delete event;
  }
}

size_t CEventServer::dropEvents(const std::function<bool(const CEvent&)>& match) {
  size_t dropped = 0;
  for (auto it = _EventQueue.begin(); it != _EventQueue.end();) {
    if (match(**it)) {
      delete *it;
      it = _EventQueue.erase(it);
      ++dropped;
    } else {
      ++it;
    }
  }
  return dropped;
}

void CEventServer::callListeners(const CEvent& event) {
  auto range = _Callbacks.equal_range(event.ClassId);
  // A callback must not remove the registration being called, since that would invalidate the
  // iterator before it advances.
  for (auto it = range.first; it != range.second; ++it) (*it->second)(event);
}

bool CEventServer::dispatchEvent(CEvent* event) {
  callListeners(*event);
  return true;
}

void CEventServer::addListener(TEventClassId id, IEventCallback* callback) {
  // multimap insertion keeps equal keys in insertion order.
  _Callbacks.insert(std::make_pair(id, callback));
}

bool CEventServer::removeListener(TEventClassId id, IEventCallback* callback) {
  auto range = _Callbacks.equal_range(id);
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == callback) {
      _Callbacks.erase(it);
      return true;
    }
  return false;
}

void CEventServer::addEmitter(IEventEmitter* emitter) { _EmitterList.push_back(emitter); }

void CEventServer::removeEmitter(IEventEmitter* emitter) { _EmitterList.remove(emitter); }

bool CForwardingEventServer::dispatchEvent(CEvent* event) {
  callListeners(*event);
  if (_Destination) {
    _Destination->queueEvent(event);
    // False stops processEvents from deleting an event the destination now owns.
    return false;
  }
  return true;
}

}  // namespace QXMISC
