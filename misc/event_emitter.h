// IEventEmitter: a source of events.  An emitter moves what it has gathered
// into a server when asked (transferEvents).  Emitters are reference counted,
// so weak pointers to an emitter read null once it is gone.
#pragma once
#include "misc/smart_ptr.h"

namespace QXMISC {

class CEventServer;

class IEventEmitter : public CRefCount {
 public:
  virtual ~IEventEmitter() {}
  virtual void transferEvents(CEventServer& server) = 0;
};

}  // namespace QXMISC
