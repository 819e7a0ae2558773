// The class table: a process-wide map from a class name to the function that
// creates an object of that class, used by streams to rebuild polymorphic
// pointers (IStream::serializePolyPtr) from the name written before the object.
//
// The table is built on first use.  The library itself registers nothing: the
// engine enters its classes (registerClass, or QX_REGISTER_CLASS in one of its
// source files) before any stream creates them.
#pragma once
#include <string>

namespace QXMISC {

// Base of every class the table can create.
class IClassable {
 public:
  virtual ~IClassable() {}
};

class CClassTable {
 public:
  typedef IClassable* (*TCreator)();

  // Enters a class under its name.  Answers false, and changes nothing, when
  // the name is empty, the creator null or the name already taken.
  static bool registerClass(const std::string& className, TCreator creator);
  // Removes a class; false when it was not registered.
  static bool unregisterClass(const std::string& className);
  static bool isRegistered(const std::string& className);
  // A new object of the class registered under that name, or null.
  static IClassable* create(const std::string& className);

  template <class T>
  static IClassable* creatorOf() { return new T; }
};

}  // namespace QXMISC

// Registers CLASS under its own name at start-up (use at namespace scope).
#define QX_REGISTER_CLASS(cls)                                                      \
  static const bool qxRegistered_##cls =                                           \
      ::QXMISC::CClassTable::registerClass(#cls, &::QXMISC::CClassTable::creatorOf<cls>)
