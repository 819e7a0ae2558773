/*
 * Backs the named lock with a CRITICAL_SECTION kept in the object's own bytes from constructor to
 * destructor; the owning thread may enter again and must leave as often.
 */
#include "misc/mutex.h"

#include <windows.h>

namespace QXMISC {

static_assert(sizeof(CRITICAL_SECTION) <= 64, "lock storage too small");

static CRITICAL_SECTION* cs(unsigned char* storage) {
  return reinterpret_cast<CRITICAL_SECTION*>(storage);
}

CNamedCriticalSection::CNamedCriticalSection(const std::string& name) : _Name(name) {
  InitializeCriticalSection(cs(_Storage));
}
CNamedCriticalSection::~CNamedCriticalSection() { DeleteCriticalSection(cs(_Storage)); }
void CNamedCriticalSection::enter() { EnterCriticalSection(cs(_Storage)); }
void CNamedCriticalSection::leave() { LeaveCriticalSection(cs(_Storage)); }

}  // namespace QXMISC
