// CEventEmitterMulti: an emitter made of other emitters, asked in the order
// they were added.  Emitters added with mustDelete are deleted when they are
// removed or when the aggregate is destroyed.
#pragma once
#include <utility>
#include <vector>

#include "misc/event_emitter.h"

namespace QXMISC {

class CEventEmitterMulti : public IEventEmitter {
 public:
  CEventEmitterMulti() {}
  ~CEventEmitterMulti() override;
  CEventEmitterMulti(const CEventEmitterMulti&) = delete;
  CEventEmitterMulti& operator=(const CEventEmitterMulti&) = delete;

  void appendEmitter(IEventEmitter* e, bool mustDelete);
  void eraseEmitter(IEventEmitter* e);
  bool isEmitter(IEventEmitter* e) const;
  IEventEmitter* emitterAt(unsigned index);
  unsigned emitterCount() const { return static_cast<unsigned>(_Emitters.size()); }

  void transferEvents(CEventServer& server) override;

 private:
  std::vector<std::pair<IEventEmitter*, bool> > _Emitters;
};

}  // namespace QXMISC
