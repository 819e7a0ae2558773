/*
 * Backs the named lock with a std::recursive_mutex built inside the object's own bytes, so the
 * owning thread may enter again and must leave once for each enter.
 */
#include "misc/mutex.h"

#include <mutex>
#include <new>

namespace QXMISC {

static_assert(sizeof(std::recursive_mutex) <= 64, "lock storage too small");

static std::recursive_mutex* mx(unsigned char* storage) {
  return std::launder(reinterpret_cast<std::recursive_mutex*>(storage));
}

CNamedCriticalSection::CNamedCriticalSection(const std::string& name) : _Name(name) {
  // Placement new allocates nothing, which is why the destructor calls the mutex's destructor by
  // hand.
  new (_Storage) std::recursive_mutex();
}
CNamedCriticalSection::~CNamedCriticalSection() { mx(_Storage)->~recursive_mutex(); }
void CNamedCriticalSection::enter() { mx(_Storage)->lock(); }
void CNamedCriticalSection::leave() { mx(_Storage)->unlock(); }

}  // namespace QXMISC
