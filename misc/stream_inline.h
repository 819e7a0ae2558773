// Default behaviours of IStream's basic serialize operations: each value is
// its raw little-endian bytes through serializeBuffer.  Included by stream.h
// (at its end); including it first gives stream.h too.
#pragma once
#include "misc/stream.h"

namespace QXMISC {

inline void IStream::serialize(char& c) { serializeBuffer(reinterpret_cast<uint8*>(&c), 1); }
inline void IStream::serialize(bool& b) { serializeBit(b); }
inline void IStream::serialize(double& v) { serializeBuffer(reinterpret_cast<uint8*>(&v), 8); }
inline void IStream::serialize(float& v) { serializeBuffer(reinterpret_cast<uint8*>(&v), 4); }
inline void IStream::serialize(sint64& v) { serializeBuffer(reinterpret_cast<uint8*>(&v), 8); }
inline void IStream::serialize(uint64& v) { serializeBuffer(reinterpret_cast<uint8*>(&v), 8); }
inline void IStream::serialize(sint32& v) { serializeBuffer(reinterpret_cast<uint8*>(&v), 4); }
inline void IStream::serialize(uint32& v) { serializeBuffer(reinterpret_cast<uint8*>(&v), 4); }
inline void IStream::serialize(sint16& v) { serializeBuffer(reinterpret_cast<uint8*>(&v), 2); }
inline void IStream::serialize(uint16& v) { serializeBuffer(reinterpret_cast<uint8*>(&v), 2); }
inline void IStream::serialize(sint8& v) { serializeBuffer(reinterpret_cast<uint8*>(&v), 1); }
inline void IStream::serialize(uint8& v) { serializeBuffer(&v, 1); }

inline void IStream::serializeBufferWithSize(uint8* buf, uint32 len) {
  // Reading: `len` is the room at buf; the stored size must fit in it.
  uint32 stored = len;
  serialize(stored);
  if (isReading() && stored > len) throw EStreamBadData(*this, "Buffer size in stream larger than the buffer");
  if (stored != 0) serializeBuffer(buf, stored);
}

template <class TVector>
void IStream::readBytesInSteps(TVector& v, uint32 count) {
  // Steps from 4 KB, doubling up to 1 MB: what is allocated stays within
  // twice what the data has backed so far (and 4 KB).
  const uint32 maxStep = 1u << 20;
  uint32 step = 1u << 12;
  v.clear();
  uint32 done = 0;
  while (done < count) {
    uint32 n = count - done < step ? count - done : step;
    v.resize(done + n);
    serializeBuffer(reinterpret_cast<uint8*>(&v[done]), n);
    done += n;
    if (step < maxStep) step *= 2;
  }
}

}  // namespace QXMISC
