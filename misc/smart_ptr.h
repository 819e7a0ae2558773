// Intrusive reference counting.
//
//   CRefCount      base of every counted object: a strong count and a pointer to
//                  the object's weak-reference record.
//   CStrongPtr<T>  owns one strong reference; the object is deleted when the
//                  last one goes.
//   CWeakPtr<T>    reads null once the object is gone; the record it shares with
//                  the other weak pointers of the object is freed with the last
//                  of them.
//
// Not thread-safe: a counted object is used from one thread at a time.
#pragma once
#include <cstdint>

namespace QXMISC {

struct CWeakRefInfo {
  const void* Object;
  int32_t WeakCount;
  bool IsNullInfo;
};

class CRefCount {
 public:
  CRefCount() : _RefCount(0), _WeakInfo(nullInfo()) {}
  // A copy is a new object: it has its own counts.
  CRefCount(const CRefCount&) : _RefCount(0), _WeakInfo(nullInfo()) {}
  CRefCount& operator=(const CRefCount&) { return *this; }
  ~CRefCount() {
    if (!_WeakInfo->IsNullInfo) _WeakInfo->Object = nullptr;
  }

  int32_t getRefCount() const { return _RefCount; }

  // The one shared record of objects that never had a weak pointer.
  static CWeakRefInfo* nullInfo();

  mutable int32_t _RefCount;
  mutable CWeakRefInfo* _WeakInfo;
};

template <class T>
class CStrongPtr {
 public:
  CStrongPtr() : _Ptr(nullptr) {}
  CStrongPtr(T* p) : _Ptr(nullptr) { assign(p); }  // NOLINT: implicit by design
  CStrongPtr(const CStrongPtr& o) : _Ptr(nullptr) { assign(o._Ptr); }
  ~CStrongPtr() { assign(nullptr); }
  CStrongPtr& operator=(T* p) {
    assign(p);
    return *this;
  }
  CStrongPtr& operator=(const CStrongPtr& o) {
    assign(o._Ptr);
    return *this;
  }

  T* get() const { return _Ptr; }
  T* operator->() const { return _Ptr; }
  T& operator*() const { return *_Ptr; }
  operator T*() const { return _Ptr; }  // NOLINT
  bool isNull() const { return _Ptr == nullptr; }
  void release() { assign(nullptr); }

 private:
  void assign(T* p) {
    if (p) ++p->_RefCount;
    T* old = _Ptr;
    _Ptr = p;
    if (old && --old->_RefCount == 0) delete old;
  }
  T* _Ptr;
};

template <class T>
class CWeakPtr {
 public:
  CWeakPtr() : _Info(CRefCount::nullInfo()), _Ptr(nullptr) {}
  CWeakPtr(T* p) : _Info(CRefCount::nullInfo()), _Ptr(nullptr) { assign(p); }  // NOLINT
  CWeakPtr(const CWeakPtr& o) : _Info(CRefCount::nullInfo()), _Ptr(nullptr) { assign(o.get()); }
  ~CWeakPtr() { releaseInfo(_Info); }
  CWeakPtr& operator=(T* p) {
    assign(p);
    return *this;
  }
  CWeakPtr& operator=(const CWeakPtr& o) {
    assign(o.get());
    return *this;
  }

  // Null once the object is destroyed.
  T* get() const { return _Info->Object ? _Ptr : nullptr; }
  T* operator->() const { return get(); }
  operator T*() const { return get(); }  // NOLINT
  const CWeakRefInfo* info() const { return _Info; }

 private:
  void assign(T* p) {
    CWeakRefInfo* old = _Info;
    if (p) {
      const CRefCount* rc = p;
      if (rc->_WeakInfo->IsNullInfo) rc->_WeakInfo = new CWeakRefInfo{rc, 0, false};
      CWeakRefInfo* info = rc->_WeakInfo;
      ++info->WeakCount;
      releaseInfo(old);
      _Info = info;
      _Ptr = p;
    } else {
      releaseInfo(old);
      _Info = CRefCount::nullInfo();
      _Ptr = nullptr;
    }
  }
  static void releaseInfo(CWeakRefInfo* info) {
    if (--info->WeakCount != 0) return;
    if (info->IsNullInfo) {
      info->WeakCount = 0x7FFFFFFF;
      return;
    }
    if (info->Object) static_cast<const CRefCount*>(info->Object)->_WeakInfo = CRefCount::nullInfo();
    delete info;
  }
  CWeakRefInfo* _Info;
  T* _Ptr;
};

}  // namespace QXMISC
