// CMemStream: an IStream over a growable memory block.
//
// Raw mode stores each value as its bytes.  String mode writes each value as a
// text token followed by a space ("7 -5 "), strings as their length token,
// their raw characters and a space.  An output stream grows geometrically
// (2 x capacity + the item size); an input stream usually receives its data
// through fill().  invert() turns a written stream into one that reads it
// back (or a read one into one that appends).
//
// Reading past the data throws EStreamOverflow and leaves the position as it
// was.  Copies go through CFastMem::memcpy.
#pragma once
#include <string>

#include "misc/stream.h"

namespace QXMISC {

class CMemStream : public IStream {
 public:
  // An input stream starts with no data (length 0); an output stream with
  // max(defaultCapacity, 16) bytes of room.
  explicit CMemStream(bool inputStream = false, bool stringMode = false, uint32 defaultCapacity = 0);
  ~CMemStream() override;
  CMemStream(const CMemStream&) = delete;
  CMemStream& operator=(const CMemStream&) = delete;

  void serialize(std::u16string& s) override;
  void serialize(std::string& s) override;
  void serialize(char& c) override;
  void serialize(bool& b) override;
  void serialize(double& v) override;
  void serialize(float& v) override;
  void serialize(sint64& v) override;
  void serialize(uint64& v) override;
  void serialize(sint32& v) override;
  void serialize(uint32& v) override;
  void serialize(sint16& v) override;
  void serialize(uint16& v) override;
  void serialize(sint8& v) override;
  void serialize(uint8& v) override;
  using IStream::serialize;

  // begin: 0 <= offset < length(); current: 0 <= getPos() + offset < length();
  // end: -length() <= offset <= 0.  False, position unchanged, otherwise.
  bool seek(sint32 offset, TSeekOrigin origin) override;
  sint32 getPos() override { return static_cast<sint32>(_Pos - _Buffer); }

  void serializeBuffer(uint8* buf, uint32 len) override;
  void serializeBit(bool& bit) override;

  // Empties the stream (an output stream gets its default capacity back).
  void clear();
  // Input: the data size; output: the bytes written.
  uint32 length() const;
  void invert();
  // Raw: 4 bytes; string mode: a "%x" token.
  void serializeHex(uint32& v);
  // Replaces the content by a copy of `data`; reading starts at the first
  // byte, writing appends after the last.  Nothing happens for size 0.
  void fill(const uint8* data, uint32 size);

  // The data (length() bytes from the start).
  const uint8* buffer() const { return _Buffer; }
  bool stringMode() const { return _StringMode; }

 private:
  uint32 used() const { return static_cast<uint32>(_Pos - _Buffer); }
  // Makes room for n more bytes at the position, growing to 2 x capacity + n.
  void reserveForWrite(uint32 n);
  void readRaw(void* dst, uint32 n);
  void writeRaw(const void* src, uint32 n);
  void writeToken(const char* text);
  // The next token of at most maxLen characters, its space consumed.
  std::string readToken(uint32 maxLen);
  template <class T>
  void serializeRawOrToken(T& v, uint32 maxLen);

  uint8* _Buffer;
  uint32 _BufferLength;
  uint8* _Pos;
  bool _StringMode;
  uint32 _DefaultCapacity;
};

}  // namespace QXMISC
