// IStream: the two-way serialization stream.  One serialize call per value
// reads it from an input stream and writes it to an output stream, so that a
// class's reading and writing code is one function.  Values are stored in
// little-endian order with no padding and no type tags; lengths precede their
// contents.  IStreamable objects travel through serializePolyPtr: an object
// shared by several pointers is written once and read back as one object,
// rebuilt by class name through the class table (misc/class_registry.h).
//
// The order of the virtual operations is fixed: streams may be implemented on
// the engine's side.  The default behaviours are in misc/stream_inline.h.
//
// Lacks: node-structured streams (the node hooks answer true and do nothing).
#pragma once
#include <map>
#include <string>
#include <vector>

#include "misc/class_registry.h"
#include "misc/debug.h"
#include "misc/types.h"

namespace QXMISC {

class IStream;

// An object that can be written to and read from a stream through a pointer.
class IStreamable : public IClassable {
 public:
  // The name under which its class is registered in the class table.
  virtual std::string getClassName() = 0;
  virtual void serialize(IStream& f) = 0;
};

// "In Stream: <stream name>: <reason>".
class EStream : public Exception {
 public:
  EStream(const IStream& f, const std::string& reason);
  EStream(const std::string& streamName, const std::string& reason);
  ~EStream() noexcept override;
  const std::string& streamName() const { return _StreamName; }

 protected:
  // The text as given, without the stream prefix.
  struct RawText {};
  EStream(RawText, const std::string& text, const std::string& streamName = std::string());
  std::string _StreamName;
};

class EOlderStream : public EStream {
 public:
  explicit EOlderStream(const IStream& f) : EStream(f, "The version in stream is older than the class") {}
};

class ENewerStream : public EStream {
 public:
  explicit ENewerStream(const IStream& f) : EStream(f, "The version in stream is newer than the class") {}
};

class ESeekNotSupported : public EStream {
 public:
  explicit ESeekNotSupported(const IStream& f) : EStream(f, "Seek fonctionnality is not supported") {}
};

// A value that could not be read (bad token, impossible length).
class EStreamBadData : public EStream {
 public:
  EStreamBadData(const IStream& f, const std::string& what) : EStream(f, what) {}
};

class EMemStream : public EStream {
 public:
  EMemStream(const IStream& f, const std::string& reason) : EStream(f, reason) {}

 protected:
  EMemStream(RawText r, const std::string& text) : EStream(r, text) {}
};

// Reading past the end of the data.
class EStreamOverflow : public EMemStream {
 public:
  EStreamOverflow() : EMemStream(RawText(), "Stream Overflow Error") {}
};

class EReallocationFailed : public Exception {
 public:
  EReallocationFailed() : Exception(std::string("Can't reallocate memory")) {}
};

class ERegistry : public Exception {
 public:
  explicit ERegistry(const std::string& text) : Exception(text) {}
};

class EUnregisteredClass : public ERegistry {
 public:
  EUnregisteredClass() : ERegistry("Class not registered") {}
};

class IStream {
 public:
  enum TSeekOrigin { begin = 0, current = 1, end = 2 };

  explicit IStream(bool inputStream) : _Input(inputStream), _NodeMode(false) {}
  virtual ~IStream();

  virtual void serialize(std::u16string& s);
  virtual void serialize(std::string& s);
  virtual void serialize(char& c);
  virtual void serialize(bool& b);
  virtual void serialize(double& v);
  virtual void serialize(float& v);
  virtual void serialize(sint64& v);
  virtual void serialize(uint64& v);
  virtual void serialize(sint32& v);
  virtual void serialize(uint32& v);
  virtual void serialize(sint16& v);
  virtual void serialize(uint16& v);
  virtual void serialize(sint8& v);
  virtual void serialize(uint8& v);
  // Bit count, then (count + 7) / 8 bytes, bit i at bit i % 8 of byte i / 8.
  virtual void serialize(std::vector<bool>& v);
  // Byte count, then the bytes.
  virtual void serialize(std::vector<uint8>& v);
  virtual void serialize(std::vector<sint8>& v);

  // The default stream cannot seek: both throw ESeekNotSupported.
  virtual bool seek(sint32 offset, TSeekOrigin origin);
  virtual sint32 getPos();
  virtual std::string getStreamName() const { return std::string(); }

  // Node hooks of structured streams; here they answer true and do nothing.
  virtual bool beginNode(const char* /*name*/) { return true; }
  virtual bool endNodeHeader() { return true; }
  virtual bool closeNode() { return true; }
  virtual bool setNodeAttribute(const char* /*name*/) { return true; }
  virtual bool nodeLineBreak() { return true; }
  virtual bool nodeComment() { return true; }

  virtual void serializeBuffer(uint8* buf, uint32 len) = 0;
  virtual void serializeBit(bool& bit) = 0;
  // len as a uint32, then the bytes.  Reading, len is the room at buf: the
  // stored size is read, and one larger than len throws EStreamBadData.
  virtual void serializeBufferWithSize(uint8* buf, uint32 len);

  bool isReading() const { return _Input; }

  // Writes `current`, or reads the stored version: a newer one than `current`
  // throws ENewerStream, an older one is returned for the caller to handle.
  uint32 serializeVersion(uint32 current);
  // A pointer to an IStreamable: written once per object and sharing scope,
  // rebuilt by class name when read (objects read belong to the caller).  A
  // stream failing inside an object deletes what it had read of it and leaves
  // `ptr` as it was.
  void serializePolyPtr(IStreamable*& ptr);
  template <class T>
  void serializePtr(T*& ptr) {
    IStreamable* p = ptr;
    serializePolyPtr(p);
    if (isReading()) {
      ptr = dynamic_cast<T*>(p);
      if (p != nullptr && ptr == nullptr) throw EUnregisteredClass();
    }
  }
  void resetPointerIds() { _PointerIds.clear(); }

  static const bool _OlderVersionThrows = false;
  static const bool _NewerVersionThrows = true;

 protected:
  // Reads a byte or element count and checks it is not negative.
  uint32 serializeCount(uint32 count);
  // Reads `count` bytes into `v` in growing steps, so that a count the data
  // cannot back fails before it allocates much more than the data holds.
  template <class TVector>
  void readBytesInSteps(TVector& v, uint32 count);
  // The contents of a new object of id `id`, deleted when the stream fails
  // inside it.
  void readObject(uint64 id, IStreamable* obj);

  bool _Input;
  std::map<uint64, IStreamable*> _PointerIds;
  bool _NodeMode;
};

}  // namespace QXMISC

#include "misc/stream_inline.h"
