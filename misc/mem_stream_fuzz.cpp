// Fuzz target of the memory stream's reading, built twice: raw mode and
// string (text token) mode (QX_FUZZ_STRING_MODE).  The input is a script and
// the stream's data: byte 0 is the script length n, bytes 1..n pick the values
// read one after the other (every basic type, strings, vectors, versions,
// polymorphic pointers, seeks, hex), the rest is the data.  The script
// stops after its fourth failed read.  A read that fails
// must throw one of the library's exceptions and nothing else.
#include <algorithm>
#include <string>
#include <vector>

#include "misc/mem_stream.h"
#include "misc/testing/fuzz_support.h"

using namespace QXMISC;

#ifndef QX_FUZZ_STRING_MODE
#define QX_FUZZ_STRING_MODE 0
#endif

namespace {

// An object read through a polymorphic pointer: a value and a child pointer
// (nested at most a few deep).  Every object made and not yet deleted (the
// stream deletes a half-read one itself) is deleted after the input.
std::vector<IStreamable*> made;
int depth = 0;

class CFuzzNode : public IStreamable {
 public:
  CFuzzNode() { made.push_back(this); }
  ~CFuzzNode() override {
    std::vector<IStreamable*>::iterator it = std::find(made.begin(), made.end(), this);
    if (it != made.end()) made.erase(it);
  }
  std::string getClassName() override { return "CFuzzNode"; }
  void serialize(IStream& f) override {
    f.serialize(Value);
    if (depth >= 4) return;
    ++depth;
    IStreamable* child = nullptr;
    try {
      f.serializePolyPtr(child);
    } catch (...) {
      --depth;
      throw;
    }
    --depth;
  }
  uint32 Value = 0;
};

QX_REGISTER_CLASS(CFuzzNode);

void readOne(CMemStream& f, uint8 op, uint8 arg) {
  switch (op % 24) {
    case 0: { uint8 v; f.serialize(v); break; }
    case 1: { sint8 v; f.serialize(v); break; }
    case 2: { uint16 v; f.serialize(v); break; }
    case 3: { sint16 v; f.serialize(v); break; }
    case 4: { uint32 v; f.serialize(v); break; }
    case 5: { sint32 v; f.serialize(v); break; }
    case 6: { uint64 v; f.serialize(v); break; }
    case 7: { sint64 v; f.serialize(v); break; }
    case 8: { float v; f.serialize(v); break; }
    case 9: { double v; f.serialize(v); break; }
    case 10: { bool v; f.serialize(v); break; }
    case 11: { char v; f.serialize(v); break; }
    case 12: { std::string v; f.serialize(v); break; }
    case 13: { std::u16string v; f.serialize(v); break; }
    case 14: { std::vector<bool> v; f.serialize(v); break; }
    case 15: { std::vector<uint8> v; f.serialize(v); break; }
    case 16: { std::vector<sint8> v; f.serialize(v); break; }
    case 17: f.serializeVersion(arg); break;
    case 18: { IStreamable* p = nullptr; f.serializePolyPtr(p); break; }
    case 19: f.seek(static_cast<sint8>(arg), static_cast<IStream::TSeekOrigin>(arg % 4)); break;
    case 20: { uint32 v; f.serializeHex(v); break; }
    case 21: { uint8 buf[32]; f.serializeBufferWithSize(buf, arg % 33); break; }
    case 22: { uint8 buf[256]; if (arg) f.serializeBuffer(buf, arg); break; }
    default: f.resetPointerIds(); break;
  }
}

}  // namespace

QX_FUZZ_QUIET_INIT

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return -1;
  const size_t scriptLength = data[0] < size - 1 ? data[0] : size - 1;
  const uint8* script = data + 1;
  CMemStream f(true, QX_FUZZ_STRING_MODE != 0);
  if (size > 1 + scriptLength) f.fill(data + 1 + scriptLength, static_cast<uint32>(size - 1 - scriptLength));
  // Reading goes on after a failed read (the position must be unchanged), but
  // stops after a few: throwing is what costs the most time here.
  int failures = 0;
  for (size_t i = 0; i < scriptLength && failures < 4; ++i) {
    try {
      readOne(f, script[i], script[(i + 1) % scriptLength]);
    } catch (const Exception&) {
      ++failures;
    }
  }
  f.resetPointerIds();
  while (!made.empty()) delete made.back();
  return 0;
}
