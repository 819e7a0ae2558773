/*
 * Holds the shared null record in a function-local static, usable during static initialization.
 */
#include "misc/smart_ptr.h"

namespace QXMISC {

CWeakRefInfo* CRefCount::nullInfo() {
  static CWeakRefInfo info = {nullptr, 0x7FFFFFFF, true};
  return &info;
}

}  // namespace QXMISC
