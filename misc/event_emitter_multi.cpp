/*
 * Keeps an ordered list of emitters, each paired with a flag that says whether the aggregate owns
 * it, and passes a transfer request to each in turn. The flag given on appending decides whether
 * erasing or destruction also deletes the emitter.
 */
#include "misc/event_emitter_multi.h"

#include "misc/debug.h"

namespace QXMISC {

CEventEmitterMulti::~CEventEmitterMulti() {
  for (auto& p : _Emitters)
    if (p.second) delete p.first;
  _Emitters.clear();
}

void CEventEmitterMulti::appendEmitter(IEventEmitter* e, bool mustDelete) {
  // Itself would recurse for ever in transferEvents; a second entry of an
  // owned emitter would delete it twice.
  qxAssert(e != this);
  if (e == this) return;
  qxAssert(!isEmitter(e));
  if (isEmitter(e)) return;
  _Emitters.push_back(std::make_pair(e, mustDelete));
}

void CEventEmitterMulti::eraseEmitter(IEventEmitter* e) {
  auto it = _Emitters.begin();
  for (; it != _Emitters.end(); ++it)
    if (it->first == e) break;
  qxAssert(it!= _Emitters.end());
  // Repeats the asserted condition, so an unknown emitter changes nothing if execution continues.
  if (it == _Emitters.end()) return;
  if (it->second) delete it->first;
  _Emitters.erase(it);
}

bool CEventEmitterMulti::isEmitter(IEventEmitter* e) const {
  for (const auto& p : _Emitters)
    if (p.first == e) return true;
  return false;
}

IEventEmitter* CEventEmitterMulti::emitterAt(unsigned index) {
  qxAssert(index < _Emitters.size());
  if (index >= _Emitters.size()) return nullptr;
  return _Emitters[index].first;
}

void CEventEmitterMulti::transferEvents(CEventServer& server) {
  // Walks the live vector, so an emitter must not append or erase entries here during its
  // transfer.
  for (auto& p : _Emitters) p.first->transferEvents(server);
}

}  // namespace QXMISC
