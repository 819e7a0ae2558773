// CNamedCriticalSection: a named, per-thread re-entrant lock (a Win32 critical
// section on Windows, a recursive mutex elsewhere), and CLockedValue, which
// couples one with the value it guards.
//
// The header names no platform type, so platform-free code can hold locks.
#pragma once
#include <string>

namespace QXMISC {

class CNamedCriticalSection {
 public:
  explicit CNamedCriticalSection(const std::string& name);
  ~CNamedCriticalSection();
  CNamedCriticalSection(const CNamedCriticalSection&) = delete;
  CNamedCriticalSection& operator=(const CNamedCriticalSection&) = delete;

  void enter();
  void leave();
  const std::string& getName() const { return _Name; }

 private:
  std::string _Name;
  // Storage of the platform lock (a CRITICAL_SECTION is 24 bytes on Win32).
  alignas(8) unsigned char _Storage[64];
};

// Enters on construction, leaves on every way out of the scope.
class CScopedLock {
 public:
  explicit CScopedLock(CNamedCriticalSection& cs) : _Cs(cs) { _Cs.enter(); }
  ~CScopedLock() { _Cs.leave(); }
  CScopedLock(const CScopedLock&) = delete;
  CScopedLock& operator=(const CScopedLock&) = delete;

 private:
  CNamedCriticalSection& _Cs;
};

template <class T>
class CLockedValue {
 public:
  explicit CLockedValue(const std::string& name) : _Mutex(name) {}
  CNamedCriticalSection& mutex() { return _Mutex; }
  // Only while the mutex is held.
  T& value() { return _Value; }
  const T& value() const { return _Value; }

 private:
  CNamedCriticalSection _Mutex;
  T _Value;
};

}  // namespace QXMISC
