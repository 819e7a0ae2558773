// The range check of CBitSet, reported from this file.
#include "misc/bit_set.h"

#include "misc/debug.h"

namespace QXMISC {

bool checkBitNumber(int64_t bitNumber, int64_t NumBits) {
  qxAssert(bitNumber>=0 && bitNumber<NumBits);
  return bitNumber >= 0 && bitNumber < NumBits;
}

}  // namespace QXMISC
