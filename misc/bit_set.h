// CBitSet: a fixed-size set of NumBits bits, all clear at construction.
//
// Setting, clearing or reading a bit outside 0 to NumBits - 1 is the assertion
// failure "bitNumber>=0 && bitNumber<NumBits"; the call then does nothing (a
// read answers false).
#pragma once
#include <cstdint>

namespace QXMISC {

// Reports the out-of-range bit number (bit_set.cpp); false when it is out of range.
bool checkBitNumber(int64_t bitNumber, int64_t NumBits);

template <unsigned NumBits>
class CBitSet {
 public:
  CBitSet() { clearAll(); }
  void set(int64_t bitNumber, bool value = true) {
    if (!checkBitNumber(bitNumber, NumBits)) return;
    uint32_t mask = 1u << (bitNumber & 31);
    if (value) _Words[bitNumber >> 5] |= mask;
    else _Words[bitNumber >> 5] &= ~mask;
  }
  void clear(int64_t bitNumber) { set(bitNumber, false); }
  bool get(int64_t bitNumber) const {
    if (!checkBitNumber(bitNumber, NumBits)) return false;
    return (_Words[bitNumber >> 5] >> (bitNumber & 31)) & 1u;
  }
  void clearAll() {
    for (uint32_t& w : _Words) w = 0;
  }
  unsigned count() const {
    unsigned n = 0;
    for (unsigned i = 0; i < NumBits; ++i) n += (_Words[i >> 5] >> (i & 31)) & 1u;
    return n;
  }
  static unsigned size() { return NumBits; }

 private:
  uint32_t _Words[(NumBits + 31) / 32];
};

}  // namespace QXMISC
