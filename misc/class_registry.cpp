// The class table behind CClassTable: a map guarded by its own lock, built on
// first use so that registrations from static initialisers find it ready.
#include "misc/class_registry.h"

#include <map>

#include "misc/mutex.h"

namespace QXMISC {

namespace {

struct CTable {
  CTable() : Mutex("CClassTable::_Mutex") {}
  CNamedCriticalSection Mutex;
  std::map<std::string, CClassTable::TCreator> Creators;
};

// Never destroyed: objects may still be created while static data goes away.
CTable& table() {
  static CTable* t = new CTable;
  return *t;
}

}  // namespace

bool CClassTable::registerClass(const std::string& className, TCreator creator) {
  if (className.empty() || creator == nullptr) return false;
  CTable& t = table();
  CScopedLock lock(t.Mutex);
  return t.Creators.insert(std::make_pair(className, creator)).second;
}

bool CClassTable::unregisterClass(const std::string& className) {
  CTable& t = table();
  CScopedLock lock(t.Mutex);
  return t.Creators.erase(className) != 0;
}

bool CClassTable::isRegistered(const std::string& className) {
  CTable& t = table();
  CScopedLock lock(t.Mutex);
  return t.Creators.count(className) != 0;
}

IClassable* CClassTable::create(const std::string& className) {
  TCreator creator = nullptr;
  {
    CTable& t = table();
    CScopedLock lock(t.Mutex);
    std::map<std::string, TCreator>::const_iterator it = t.Creators.find(className);
    if (it == t.Creators.end()) return nullptr;
    creator = it->second;
  }
  return creator();
}

}  // namespace QXMISC
