// IStream's non-inline parts: the stream exceptions, strings and vectors,
// versions and polymorphic pointers.
#include "misc/stream.h"

#include <utility>
#include <vector>

namespace QXMISC {

EStream::EStream(const IStream& f, const std::string& reason)
    : Exception("In Stream: " + f.getStreamName() + ": " + reason), _StreamName(f.getStreamName()) {}

EStream::EStream(const std::string& streamName, const std::string& reason)
    : Exception("In Stream: " + streamName + ": " + reason), _StreamName(streamName) {}

// Takes the text as it is, without the "In Stream" prefix the other constructors add.
EStream::EStream(RawText, const std::string& text, const std::string& streamName)
    : Exception(text), _StreamName(streamName) {}

EStream::~EStream() noexcept {}

// Forgets the ids only. The objects they point to are not deleted here.
IStream::~IStream() { _PointerIds.clear(); }

// Counts travel as signed 32-bit values, so 0xFFFFFFFF in the data reads as -1 and is refused.
// When reading, the argument is overwritten and only the result counts.
uint32 IStream::serializeCount(uint32 count) {
  sint32 len = static_cast<sint32>(count);
  serialize(len);
  if (isReading() && len < 0) throw EStreamBadData(*this, "Negative length");
  return static_cast<uint32>(len);
}

void IStream::serialize(std::u16string& s) {
  uint32 len = serializeCount(static_cast<uint32>(s.size()));
  if (isReading()) {
    // Read character by character: a length the data cannot back fails at
    // the end of the data, having grown the string only as far as it goes.
    s.clear();
    for (uint32 i = 0; i < len; ++i) {
      uint16 c = 0;
      serialize(c);
      s.push_back(static_cast<char16_t>(c));
    }
  } else {
    for (uint32 i = 0; i < len; ++i) {
      uint16 c = static_cast<uint16>(s[i]);
      serialize(c);
    }
  }
}

void IStream::serialize(std::string& s) {
  uint32 len = serializeCount(static_cast<uint32>(s.size()));
  if (isReading()) {
    qxAssert(len<1000000);
    // Checked before any character is read, so a length of 1000000 or more throws even where the
    // assertion does nothing.
    if (len >= 1000000) throw EStreamBadData(*this, "String too long");
    readBytesInSteps(s, len);
    return;
  }
  for (uint32 i = 0; i < len; ++i) serialize(s[i]);
}

// Stores a count, then the bits packed eight to a byte, lowest bit first. Ten bits take (10 + 7) /
// 8 = 2 bytes, and element 9 is bit 1 of byte 1.
void IStream::serialize(std::vector<bool>& v) {
  uint32 count = serializeCount(static_cast<uint32>(v.size()));
  uint32 bytes = static_cast<uint32>((static_cast<uint64>(count) + 7) / 8);
  if (isReading()) {
    std::vector<uint8> packed;
    // Read before v is resized, so a read that throws leaves v as it was.
    readBytesInSteps(packed, bytes);
    v.assign(count, false);
    for (uint32 i = 0; i < count; ++i) v[i] = ((packed[i / 8] >> (i % 8)) & 1) != 0;
  } else if (bytes != 0) {
    std::vector<uint8> packed(bytes, 0);
    for (uint32 i = 0; i < count; ++i)
      if (v[i]) packed[i / 8] = static_cast<uint8>(packed[i / 8] | (1u << (i % 8)));
    serializeBuffer(packed.data(), bytes);
  }
}

void IStream::serialize(std::vector<uint8>& v) {
  uint32 count = serializeCount(static_cast<uint32>(v.size()));
  if (isReading())
    readBytesInSteps(v, count);
  else if (count != 0)
    serializeBuffer(v.data(), count);
}

void IStream::serialize(std::vector<sint8>& v) {
  uint32 count = serializeCount(static_cast<uint32>(v.size()));
  if (isReading())
    readBytesInSteps(v, count);
  else if (count != 0)
    serializeBuffer(reinterpret_cast<uint8*>(v.data()), count);
}

bool IStream::seek(sint32, TSeekOrigin) { throw ESeekNotSupported(*this); }

sint32 IStream::getPos() { throw ESeekNotSupported(*this); }

// Versions below 255 take one byte. From 255 on, the byte 255 is an escape followed by the full
// uint32: 254 is written as 254, and 300 as 255 then 300. Reading returns the stored version, so
// the caller can adapt to it, unless one of the two flags makes a mismatch throw.
uint32 IStream::serializeVersion(uint32 current) {
  if (_NodeMode && beginNode("VERSION")) endNodeHeader();
  uint32 version = current;
  if (isReading()) {
    uint8 small = 0;
    serialize(small);
    version = small;
    if (small == 255) serialize(version);
    if (_OlderVersionThrows && version < current) throw EOlderStream(*this);
    if (_NewerVersionThrows && version > current) throw ENewerStream(*this);
  } else if (current < 255) {
    uint8 small = static_cast<uint8>(current);
    serialize(small);
  } else {
    uint8 escape = 255;
    serialize(escape);
    serialize(version);
  }
  if (_NodeMode) closeNode();
  return version;
}

namespace {
// Ids registered by the objects being read on this thread, innermost last,
// and how deep the reading is nested.
thread_local std::vector<std::pair<IStream*, uint64> > ReadIds;
thread_local unsigned ReadDepth = 0;
}  // namespace

// Reads a new object's contents.  When the stream fails inside it, the
// half-read object is deleted and every id registered since it was made is
// forgotten (no later pointer may find them), then the failure goes on.
void IStream::readObject(uint64 id, IStreamable* obj) {
  const size_t mark = ReadIds.size();
  // Registered before the contents are read, so a pointer inside them that leads back to this
  // object finds it.
  _PointerIds[id] = obj;
  // The stream is kept with the id because reads from several streams can be nested on one thread,
  // and a failure must only erase ids from its own map.
  ReadIds.push_back(std::make_pair(this, id));
  ++ReadDepth;
  try {
    obj->serialize(*this);
  } catch (...) {
    for (size_t i = mark; i < ReadIds.size(); ++i)
      if (ReadIds[i].first == this) _PointerIds.erase(ReadIds[i].second);
    ReadIds.resize(mark);
    --ReadDepth;
    delete obj;
    throw;
  }
  // Kept until the outermost read ends. If A holds B and fails after B was read, the id of B must
  // still be listed here to be erased with A's.
  if (--ReadDepth == 0) ReadIds.clear();
}

// Writes an id, and after an id's first appearance the class name and contents; later pointers to
// the same object are the id alone. Zero stands for null.
void IStream::serializePolyPtr(IStreamable*& ptr) {
  if (_NodeMode) {
    beginNode("POLYPTR");
    setNodeAttribute("id");
  }
  // The id is the object's address, so objects must stay alive while the stream is being written:
  // a new object at a reused address would be taken for the old one.
  uint64 id = isReading() ? 0 : static_cast<uint64>(reinterpret_cast<uintptr_t>(ptr));
  serialize(id);
  if (isReading()) {
    if (id == 0) {
      ptr = nullptr;
    } else {
      std::map<uint64, IStreamable*>::const_iterator it = _PointerIds.find(id);
      if (it != _PointerIds.end()) {
        ptr = it->second;
      } else {
        std::string className;
        if (_NodeMode) setNodeAttribute("class");
        serialize(className);
        if (_NodeMode) endNodeHeader();
        IClassable* made = CClassTable::create(className);
        IStreamable* obj = dynamic_cast<IStreamable*>(made);
        if (obj == nullptr) {
          // Reached when the result is null or not an IStreamable. Deleting null does nothing.
          delete made;
          throw EUnregisteredClass();
        }
        readObject(id, obj);
        // Set only after a complete read, so a failure leaves the caller's pointer unchanged.
        ptr = obj;
      }
    }
  } else if (ptr != nullptr && _PointerIds.find(id) == _PointerIds.end()) {
    // Entered before the contents are written, so an object that points back to itself writes its
    // id there and does not recurse forever.
    _PointerIds[id] = ptr;
    std::string className = ptr->getClassName();
    if (_NodeMode) setNodeAttribute("class");
    serialize(className);
    if (_NodeMode) endNodeHeader();
    ptr->serialize(*this);
  }
  if (_NodeMode) closeNode();
}

}  // namespace QXMISC
