// CMemStream: raw values, text tokens, growth, seeking and inversion.
#include "misc/mem_stream.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "misc/fast_mem.h"

namespace QXMISC {

namespace {

// Token text of each basic type.  Floating-point values are written with as
// many digits as it takes to read the same value back, in a form any decimal
// floating-point reader takes.
void formatValue(char* out, size_t size, uint8 v) { snprintf(out, size, "%hu", static_cast<unsigned short>(v)); }
// The cast to short makes the value print as a number: -128 gives "-128", four characters.
void formatValue(char* out, size_t size, sint8 v) { snprintf(out, size, "%hd", static_cast<short>(v)); }
void formatValue(char* out, size_t size, uint16 v) { snprintf(out, size, "%hu", v); }
void formatValue(char* out, size_t size, sint16 v) { snprintf(out, size, "%hd", v); }
void formatValue(char* out, size_t size, uint32 v) { snprintf(out, size, "%" PRIu32, v); }
void formatValue(char* out, size_t size, sint32 v) { snprintf(out, size, "%" PRId32, v); }
void formatValue(char* out, size_t size, uint64 v) { snprintf(out, size, "%" PRIu64, v); }
void formatValue(char* out, size_t size, sint64 v) { snprintf(out, size, "%" PRId64, v); }
void formatValue(char* out, size_t size, float v) { snprintf(out, size, "%.9g", static_cast<double>(v)); }
// Seventeen significant digits tell any two doubles apart: 0.1 is written as 0.10000000000000001.
void formatValue(char* out, size_t size, double v) { snprintf(out, size, "%.17g", v); }

template <class T>
bool parseSigned(const std::string& t, T& v) {
  // Without this test an empty token would pass as 0, since strtoll then stops at once on the
  // terminating zero.
  if (t.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long x = strtoll(t.c_str(), &end, 10);
  // errno catches what long long cannot hold, the end test catches trailing characters, and the
  // limits catch what T cannot hold: "-129" parses but is refused for sint8. v is written only
  // after all of them pass.
  if (errno != 0 || *end != 0 || x < std::numeric_limits<T>::min() || x > std::numeric_limits<T>::max())
    return false;
  v = static_cast<T>(x);
  return true;
}

template <class T>
bool parseUnsigned(const std::string& t, T& v, int base = 10) {
  // strtoull accepts a minus sign and wraps the value, so "-1" would otherwise read as the largest
  // 64-bit number.
  if (t.empty() || t[0] == '-' || t[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long long x = strtoull(t.c_str(), &end, base);
  if (errno != 0 || *end != 0 || x > std::numeric_limits<T>::max()) return false;
  v = static_cast<T>(x);
  return true;
}

bool parseValue(const std::string& t, uint8& v) { return parseUnsigned(t, v); }
bool parseValue(const std::string& t, sint8& v) { return parseSigned(t, v); }
bool parseValue(const std::string& t, uint16& v) { return parseUnsigned(t, v); }
bool parseValue(const std::string& t, sint16& v) { return parseSigned(t, v); }
bool parseValue(const std::string& t, uint32& v) { return parseUnsigned(t, v); }
bool parseValue(const std::string& t, sint32& v) { return parseSigned(t, v); }
bool parseValue(const std::string& t, uint64& v) { return parseUnsigned(t, v); }
bool parseValue(const std::string& t, sint64& v) { return parseSigned(t, v); }
bool parseValue(const std::string& t, double& v) {
  if (t.empty()) return false;
  char* end = nullptr;
  v = strtod(t.c_str(), &end);
  // errno is not consulted: strtod may report a range error for a subnormal value, which
  // formatValue can write. Unlike the integer parsers, this one has already written v when it
  // fails.
  return *end == 0;
}
bool parseValue(const std::string& t, float& v) {
  double d = 0;
  if (!parseValue(t, d)) return false;
  v = static_cast<float>(d);
  return true;
}

// Longest token of each type.
const uint32 TokenU8 = 3, TokenS8 = 4, TokenU16 = 5, TokenS16 = 6, TokenU32 = 10, TokenS32 = 11,
             TokenU64 = 20, TokenS64 = 20, TokenFloat = 128, TokenHex = 10;

}  // namespace

// _Buffer must be null before clear() runs, because clear() frees it.
CMemStream::CMemStream(bool inputStream, bool stringMode, uint32 defaultCapacity)
    : IStream(inputStream),
      _Buffer(nullptr),
      _BufferLength(0),
      _Pos(nullptr),
      _StringMode(stringMode),
      _DefaultCapacity(defaultCapacity > 16 ? defaultCapacity : 16) {
  clear();
}

CMemStream::~CMemStream() { std::free(_Buffer); }

// An input stream ends up with a null buffer and length 0, so reading throws until fill() supplies
// data.
void CMemStream::clear() {
  _PointerIds.clear();
  std::free(_Buffer);
  _Buffer = nullptr;
  _BufferLength = 0;
  if (!isReading()) {
    _Buffer = static_cast<uint8*>(std::malloc(_DefaultCapacity));
    if (_Buffer == nullptr) throw EReallocationFailed();
    _BufferLength = _DefaultCapacity;
  }
  _Pos = _Buffer;
}

uint32 CMemStream::length() const { return isReading() ? _BufferLength : used(); }

void CMemStream::reserveForWrite(uint32 n) {
  // The sum is taken in 64 bits so that a large n cannot wrap around and seem to fit.
  if (static_cast<uint64>(used()) + n <= _BufferLength) return;
  // With 16 bytes of capacity, 14 used and 4 to write, 18 does not fit and the block grows to 2 *
  // 16 + 4 = 36.
  uint64 wanted = 2 * static_cast<uint64>(_BufferLength) + n;
  // The position is kept as an offset because realloc may move the block and leave _Pos pointing
  // into the old one.
  uint32 at = used();
  uint8* grown = nullptr;
  if (wanted <= std::numeric_limits<uint32>::max())
    grown = static_cast<uint8*>(std::realloc(_Buffer, static_cast<size_t>(wanted)));
  if (grown == nullptr) {
    // A failed realloc leaves the old block allocated, so it is freed here. The stream loses its
    // content but stays consistent: a later write starts again from a null buffer, which realloc
    // treats as a new allocation.
    std::free(_Buffer);
    _Buffer = _Pos = nullptr;
    _BufferLength = 0;
    throw EReallocationFailed();
  }
  _Buffer = grown;
  _BufferLength = static_cast<uint32>(wanted);
  _Pos = _Buffer + at;
}

void CMemStream::readRaw(void* dst, uint32 n) {
  // Checked before anything is copied, so a short read leaves dst untouched as well as the
  // position.
  if (static_cast<uint64>(used()) + n > _BufferLength) throw EStreamOverflow();
  CFastMem::memcpy(dst, _Pos, n);
  _Pos += n;
}

// src must not point into this stream's own buffer, since making room may move or free that block.
void CMemStream::writeRaw(const void* src, uint32 n) {
  reserveForWrite(n);
  CFastMem::memcpy(_Pos, src, n);
  _Pos += n;
}

void CMemStream::serializeBuffer(uint8* buf, uint32 len) {
  qxAssert(len > 0);
  qxAssert(buf != NULL);
  // Repeats the asserted conditions, so an empty or null buffer is a no-op wherever the asserts do
  // not stop the run. The bytes go in raw in both modes, with no separator after them.
  if (len == 0 || buf == nullptr) return;
  if (isReading())
    readRaw(buf, len);
  else
    writeRaw(buf, len);
}

// Goes through the uint8 form, so string mode stores "1 " or "0 ". Any non-zero value reads as
// true.
void CMemStream::serializeBit(bool& bit) {
  if (isReading()) {
    uint8 v = 0;
    serialize(v);
    bit = v != 0;
  } else {
    uint8 v = bit ? 1 : 0;
    serialize(v);
  }
}

void CMemStream::writeToken(const char* text) {
  qxAssert(_StringMode && (!isReading()));
  uint32 n = static_cast<uint32>(std::strlen(text));
  reserveForWrite(n + 1);
  CFastMem::memcpy(_Pos, text, n);
  _Pos[n] = ' ';
  _Pos += n + 1;
}

std::string CMemStream::readToken(uint32 maxLen) {
  qxAssert(_StringMode && isReading());
  uint32 remaining = _BufferLength - used();
  // A token can be read if a full-length one and its space still fit, or if the data ends with a
  // space that stops the scan. With maxLen 10, "12" fails both tests, while "12 " passes the
  // second.
  bool readable = remaining != 0 && (remaining >= maxLen + 1 || _Buffer[_BufferLength - 1] == ' ');
  if (!readable) throw EStreamOverflow();
  uint32 n = 0;
  while (n < maxLen && n < remaining && _Pos[n] != ' ') ++n;
  // The bound is tested first so that _Pos[n] is never read past the data. A token longer than
  // maxLen stops on a character that is not a space and is refused too; _Pos has not moved yet.
  if (n >= remaining || _Pos[n] != ' ') throw EStreamOverflow();
  std::string token(reinterpret_cast<const char*>(_Pos), n);
  _Pos += n + 1;
  return token;
}

template <class T>
void CMemStream::serializeRawOrToken(T& v, uint32 maxLen) {
  if (!_StringMode) {
    if (isReading())
      readRaw(&v, sizeof(T));
    else
      writeRaw(&v, sizeof(T));
    return;
  }
  if (isReading()) {
    // readToken has already stepped over the token when parsing fails, so the start is kept to go
    // back to. Parsing into a temporary keeps the caller's value unchanged on failure.
    uint8* before = _Pos;
    std::string token = readToken(maxLen);
    T parsed = T();
    if (!parseValue(token, parsed)) {
      _Pos = before;
      throw EStreamBadData(*this, "Unreadable token \"" + token + "\"");
    }
    v = parsed;
  } else {
    char text[160];
    formatValue(text, sizeof(text), v);
    writeToken(text);
  }
}

void CMemStream::serialize(uint8& v) { serializeRawOrToken(v, TokenU8); }
void CMemStream::serialize(sint8& v) { serializeRawOrToken(v, TokenS8); }
void CMemStream::serialize(uint16& v) { serializeRawOrToken(v, TokenU16); }
void CMemStream::serialize(sint16& v) { serializeRawOrToken(v, TokenS16); }
void CMemStream::serialize(uint32& v) { serializeRawOrToken(v, TokenU32); }
void CMemStream::serialize(sint32& v) { serializeRawOrToken(v, TokenS32); }
void CMemStream::serialize(uint64& v) { serializeRawOrToken(v, TokenU64); }
void CMemStream::serialize(sint64& v) { serializeRawOrToken(v, TokenS64); }
void CMemStream::serialize(float& v) { serializeRawOrToken(v, TokenFloat); }
void CMemStream::serialize(double& v) { serializeRawOrToken(v, TokenFloat); }

void CMemStream::serialize(bool& b) {
  if (_StringMode) {
    serializeBit(b);
  } else if (isReading()) {
    uint8 v = 0;
    readRaw(&v, 1);
    // Raw mode takes only a byte of 1 as true, while serializeBit takes any non-zero one.
    b = v == 1;
  } else {
    uint8 v = b ? 1 : 0;
    writeRaw(&v, 1);
  }
}

void CMemStream::serialize(char& c) {
  if (!_StringMode) {
    IStream::serialize(c);
  } else if (isReading()) {
    // Read as a fixed pair and not as a token, so that a space can itself be the character. The
    // second byte is skipped without being checked.
    char pair[2];
    readRaw(pair, 2);
    c = pair[0];
  } else {
    char pair[2] = {c, ' '};
    writeRaw(pair, 2);
  }
}

void CMemStream::serialize(std::string& s) {
  if (!_StringMode) {
    IStream::serialize(s);
    return;
  }
  if (isReading()) {
    uint8* before = _Pos;
    sint32 len = 0;
    serialize(len);
    qxAssert(len<1000000);
    // The sign is tested before len enters the unsigned sum, and the extra 1 is the closing space.
    // Since the length token is already consumed, a failure puts the position back in front of it.
    if (len < 0 || len >= 1000000 || static_cast<uint64>(used()) + len + 1 > _BufferLength) {
      _Pos = before;
      if (len < 0 || len >= 1000000) throw EStreamBadData(*this, "Bad string length");
      throw EStreamOverflow();
    }
    s.assign(reinterpret_cast<const char*>(_Pos), static_cast<size_t>(len));
    _Pos += len + 1;
  } else {
    sint32 len = static_cast<sint32>(s.size());
    serialize(len);
    reserveForWrite(static_cast<uint32>(len) + 1);
    if (len != 0) CFastMem::memcpy(_Pos, s.data(), static_cast<size_t>(len));
    // Written for an empty string too, which therefore takes three bytes: "0", its space and this
    // one.
    _Pos[len] = ' ';
    _Pos += len + 1;
  }
}

void CMemStream::serialize(std::u16string& s) {
  if (!_StringMode) {
    IStream::serialize(s);
    return;
  }
  if (isReading()) {
    uint8* before = _Pos;
    sint32 len = 0;
    serialize(len);
    // Each character takes two bytes, and the check comes before the resize, so a huge length with
    // little data behind it allocates nothing.
    if (len < 0 || static_cast<uint64>(used()) + 2 * static_cast<uint64>(len) + 1 > _BufferLength) {
      _Pos = before;
      if (len < 0) throw EStreamBadData(*this, "Bad string length");
      throw EStreamOverflow();
    }
    s.resize(static_cast<size_t>(len));
    for (sint32 i = 0; i < len; ++i) s[i] = static_cast<char16_t>(_Pos[2 * i] | (_Pos[2 * i + 1] << 8));
    _Pos += 2 * len + 1;
  } else {
    sint32 len = static_cast<sint32>(s.size());
    serialize(len);
    reserveForWrite(2 * static_cast<uint32>(len) + 1);
    for (sint32 i = 0; i < len; ++i) {
      // Low byte first whatever the host's byte order: U+4E2D is stored as 2D 4E.
      _Pos[2 * i] = static_cast<uint8>(s[i] & 0xFF);
      _Pos[2 * i + 1] = static_cast<uint8>(s[i] >> 8);
    }
    _Pos[2 * len] = ' ';
    _Pos += 2 * len + 1;
  }
}

void CMemStream::serializeHex(uint32& v) {
  if (!_StringMode) {
    serializeRawOrToken(v, TokenU32);
    return;
  }
  if (isReading()) {
    uint8* before = _Pos;
    // Ten characters leave room for eight digits and a "0x" prefix, which strtoull accepts in base
    // 16. The writer adds no prefix.
    std::string token = readToken(TokenHex);
    uint32 parsed = 0;
    if (!parseUnsigned(token, parsed, 16)) {
      _Pos = before;
      throw EStreamBadData(*this, "Unreadable token \"" + token + "\"");
    }
    v = parsed;
  } else {
    char text[16];
    snprintf(text, sizeof(text), "%" PRIx32, v);
    writeToken(text);
  }
}

bool CMemStream::seek(sint32 offset, TSeekOrigin origin) {
  // In 64 bits, neither the sums nor negating the smallest offset can overflow. For an output
  // stream the length is the position itself, so seeking can only keep it or move it back, and
  // moving back shortens length().
  sint64 len = length();
  sint64 target;
  switch (origin) {
    case begin: target = offset; break;
    case current: target = static_cast<sint64>(getPos()) + offset; break;
    case end:
      if (offset > 0 || -static_cast<sint64>(offset) > len) return false;
      _Pos = _Buffer + (len + offset);
      return true;
    default: return true;
  }
  if (target < 0 || target >= len) return false;
  _Pos = _Buffer + target;
  return true;
}

void CMemStream::invert() {
  _PointerIds.clear();
  if (isReading()) {
    _Input = false;
    // Wherever reading had stopped, writing goes on after the last byte. The block is full at that
    // point, so the first write makes it grow.
    _Pos = _Buffer + _BufferLength;
    return;
  }
  uint32 written = used();
  _Input = true;
  // realloc with a size of 0 behaves differently between C libraries, so an empty stream frees its
  // block instead.
  if (written == 0) {
    std::free(_Buffer);
    _Buffer = nullptr;
  } else {
    uint8* shrunk = static_cast<uint8*>(std::realloc(_Buffer, written));
    // If shrinking fails the old block is still valid and is kept; only its first `written` bytes
    // count from here on.
    if (shrunk != nullptr) _Buffer = shrunk;
  }
  _BufferLength = written;
  _Pos = _Buffer;
}

void CMemStream::fill(const uint8* data, uint32 size) {
  if (size == 0) return;
  // A new block, filled before the old one goes: the data may lie inside it.
  uint8* block = static_cast<uint8*>(std::malloc(size));
  // The old content is given up as well when this allocation fails, which leaves an empty stream
  // with a null position.
  if (block == nullptr) {
    std::free(_Buffer);
    _Buffer = _Pos = nullptr;
    _BufferLength = 0;
    throw EReallocationFailed();
  }
  CFastMem::memcpy(block, data, size);
  std::free(_Buffer);
  _Buffer = block;
  _BufferLength = size;
  _Pos = isReading() ? _Buffer : _Buffer + size;
}

}  // namespace QXMISC
