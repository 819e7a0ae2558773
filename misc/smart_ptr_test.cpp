/*
 * Checks when counted objects and their weak records are freed, by counting destructor calls and
 * by reading _WeakInfo directly to tell the shared null record from an object's own.
 */
#include "misc/smart_ptr.h"

#include <gtest/gtest.h>

using namespace QXMISC;

namespace {

struct CCounted : public CRefCount {
  explicit CCounted(int* deaths) : Deaths(deaths) {}
  virtual ~CCounted() { ++*Deaths; }
  // Points outside the object, so the count can still be read after the deletion.
  int* Deaths;
};

TEST(StrongPtr, DeletesWithTheLastReference) {
  int deaths = 0;
  CCounted* obj = new CCounted(&deaths);
  {
    CStrongPtr<CCounted> a(obj);
    EXPECT_EQ(obj->getRefCount(), 1);
    {
      CStrongPtr<CCounted> b = a;
      EXPECT_EQ(obj->getRefCount(), 2);
    }
    EXPECT_EQ(deaths, 0);
    // assign raises the count to 2 before lowering it to 1, so it never touches zero.
    a = a;  // self-assignment keeps the object
    EXPECT_EQ(deaths, 0);
  }
  EXPECT_EQ(deaths, 1);
}

TEST(WeakPtr, ReadsNullOnceTheObjectIsGoneAndFreesItsRecord) {
  int deaths = 0;
  CCounted* obj = new CCounted(&deaths);
  CStrongPtr<CCounted> strong(obj);
  EXPECT_TRUE(obj->_WeakInfo->IsNullInfo);
  CWeakPtr<CCounted> w1(obj);
  CWeakPtr<CCounted> w2 = w1;
  EXPECT_FALSE(obj->_WeakInfo->IsNullInfo);
  EXPECT_EQ(obj->_WeakInfo->WeakCount, 2);
  EXPECT_EQ(w1.get(), obj);

  strong.release();
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(w1.get(), nullptr);
  EXPECT_EQ(w2.get(), nullptr);
  EXPECT_EQ(w2.info()->Object, nullptr);
  // The object is dead, but the record must outlive it until w2 lets go too: the count drops from
  // 2 to 1.
  w1 = nullptr;
  EXPECT_EQ(w2.info()->WeakCount, 1);
}

TEST(WeakPtr, LastWeakPointerOfALiveObjectResetsItToTheNullRecord) {
  int deaths = 0;
  CStrongPtr<CCounted> strong(new CCounted(&deaths));
  {
    CWeakPtr<CCounted> w(strong.get());
    EXPECT_FALSE(strong->_WeakInfo->IsNullInfo);
  }
  EXPECT_TRUE(strong->_WeakInfo->IsNullInfo);
  // A new weak pointer gets a new record.
  CWeakPtr<CCounted> again(strong.get());
  EXPECT_EQ(again.info()->WeakCount, 1);
  EXPECT_EQ(CRefCount::nullInfo()->Object, nullptr);
}

}  // namespace
