/*
 * Checks CMemStream by writing values, turning the stream round with invert() and reading them
 * back, and by reading hand-made bytes that are short, oversized or malformed. Exact byte
 * comparisons pin the stored format in raw and string mode. Other tests cover seeking, growth,
 * refilling and graphs of polymorphic objects, including who deletes an object when reading breaks
 * off. Those object tests register their classes in CClassTable before any pointer is read.
 */
#include "misc/mem_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

#include "misc/class_registry.h"

using namespace QXMISC;

namespace {

// Returns a copy, so the result stays valid when the stream later grows or is cleared. For an
// output stream it holds the bytes up to the position.
std::vector<uint8> bytesOf(const CMemStream& s) { return std::vector<uint8>(s.buffer(), s.buffer() + s.length()); }

// The caller owns the stream. With empty data fill() does nothing, so the stream keeps its length
// of 0.
CMemStream* inputOf(const std::vector<uint8>& data, bool stringMode = false) {
  CMemStream* s = new CMemStream(true, stringMode);
  s->fill(data.data(), static_cast<uint32>(data.size()));
  return s;
}

// Text always means string mode here; the characters become the data without a terminating zero.
CMemStream* inputOf(const std::string& text) {
  return inputOf(std::vector<uint8>(text.begin(), text.end()), true);
}

// One value of every serialize form; the same function writes and reads.
struct CEverything {
  std::u16string Wide;
  std::string Text;
  char C = 0;
  bool B = false;
  double D = 0;
  float F = 0;
  sint64 S64 = 0;
  uint64 U64 = 0;
  sint32 S32 = 0;
  uint32 U32 = 0, Hex = 0;
  sint16 S16 = 0;
  uint16 U16 = 0;
  sint8 S8 = 0;
  uint8 U8 = 0;
  std::vector<bool> Bits;
  std::vector<uint8> Bytes;
  std::vector<sint8> SBytes;
  uint32 Version = 0;

  // The order of these calls is the stored layout, and sharing them keeps writer and reader in
  // step. A new field needs a line here, a value in the test and a comparison after reading.
  void serialize(CMemStream& f) {
    Version = f.serializeVersion(300);
    f.serialize(Wide);
    f.serialize(Text);
    f.serialize(C);
    f.serialize(B);
    f.serialize(D);
    f.serialize(F);
    f.serialize(S64);
    f.serialize(U64);
    f.serialize(S32);
    f.serialize(U32);
    f.serialize(S16);
    f.serialize(U16);
    f.serialize(S8);
    f.serialize(U8);
    f.serialize(Bits);
    f.serialize(Bytes);
    f.serialize(SBytes);
    f.serializeHex(Hex);
  }
};

// The parameter is the string mode flag.
class RoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(RoundTrip, EveryFormReadsBackWhatWasWritten) {
  const bool stringMode = GetParam();
  // Extremes of each type, and text that holds the token separator.
  CEverything out;
  // Holds a space as well as a character above 255, so both bytes of a wide character matter.
  out.Wide = u"w\u00e9 \u4e2d";
  out.Text = "two words ";
  out.C = ' ';
  out.B = true;
  // Far outside the range of a float, so a detour through float would show.
  out.D = -1.0e300;
  out.F = 3.14159274f;
  out.S64 = std::numeric_limits<sint64>::min();
  out.U64 = std::numeric_limits<uint64>::max();
  out.S32 = std::numeric_limits<sint32>::min();
  out.U32 = std::numeric_limits<uint32>::max();
  out.S16 = -32768;
  out.U16 = 65535;
  out.S8 = -128;
  out.U8 = 255;
  // Ten bits do not fill whole bytes, which covers a partly used last byte.
  out.Bits = {true, false, true, true, false, false, false, false, true, true};
  out.Bytes = {0, 32, 255};
  out.SBytes = {-1, 0, 32};
  out.Hex = 0xDEADBEEF;

  CMemStream f(false, stringMode);
  out.serialize(f);
  // From here the same stream reads from its first byte.
  f.invert();
  CEverything in;
  in.serialize(f);
  EXPECT_EQ(in.Version, 300u);
  EXPECT_EQ(in.Wide, out.Wide);
  EXPECT_EQ(in.Text, out.Text);
  EXPECT_EQ(in.C, out.C);
  EXPECT_EQ(in.B, out.B);
  EXPECT_EQ(in.D, out.D);
  EXPECT_EQ(in.F, out.F);
  EXPECT_EQ(in.S64, out.S64);
  EXPECT_EQ(in.U64, out.U64);
  EXPECT_EQ(in.S32, out.S32);
  EXPECT_EQ(in.U32, out.U32);
  EXPECT_EQ(in.S16, out.S16);
  EXPECT_EQ(in.U16, out.U16);
  EXPECT_EQ(in.S8, out.S8);
  EXPECT_EQ(in.U8, out.U8);
  EXPECT_EQ(in.Bits, out.Bits);
  EXPECT_EQ(in.Bytes, out.Bytes);
  EXPECT_EQ(in.SBytes, out.SBytes);
  EXPECT_EQ(in.Hex, out.Hex);
  // Reading must use up exactly what was written, trailing separators included, so that one more
  // byte is too many.
  EXPECT_EQ(f.getPos(), static_cast<sint32>(f.length()));
  uint8 more;
  EXPECT_THROW(f.serialize(more), EStreamOverflow);
}

INSTANTIATE_TEST_SUITE_P(BinaryAndString, RoundTrip, ::testing::Values(false, true));

TEST(MemStream, RawLayoutIsLittleEndianWithLengthsFirst) {
  CMemStream f;
  uint32 v = 258;
  f.serialize(v);
  // 258 is 1 * 256 + 2, so the low byte 2 comes first, then 1.
  EXPECT_EQ(bytesOf(f), (std::vector<uint8>{0x02, 0x01, 0, 0}));

  CMemStream bits;
  std::vector<bool> ten(10, true);
  bits.serialize(ten);
  EXPECT_EQ(bits.length(), 4u + 2u);
  // The count 10 takes four bytes. The first eight bits fill 0xFF and the last two land in the low
  // bits of the next byte, giving 0x03.
  EXPECT_EQ(bytesOf(bits), (std::vector<uint8>{10, 0, 0, 0, 0xFF, 0x03}));

  CMemStream text;
  std::string s = "ab";
  text.serialize(s);
  // Raw strings have a four-byte length and neither a terminator nor a separator.
  EXPECT_EQ(bytesOf(text), (std::vector<uint8>{2, 0, 0, 0, 'a', 'b'}));
}

TEST(MemStream, StringModeWritesSpaceSeparatedTokens) {
  CMemStream f(false, true);
  uint16 a = 7;
  sint32 b = -5;
  f.serialize(a);
  f.serialize(b);
  // The bytes are the characters "7 -5 ".
  EXPECT_EQ(bytesOf(f), (std::vector<uint8>{0x37, 0x20, 0x2D, 0x35, 0x20}));

  CMemStream g(false, true);
  std::string s = "hi";
  char c = 'x';
  g.serialize(s);
  g.serialize(c);
  // Length, text and character are each followed by one space.
  EXPECT_EQ(std::string(g.buffer(), g.buffer() + g.length()), "2 hi x ");
}

TEST(MemStream, VersionsAboveTwoHundredFiftyFourTakeAnEscapeByte) {
  CMemStream f;
  f.serializeVersion(300);
  // 300 is 0x012C, stored after the 255 as four bytes with the low one first.
  EXPECT_EQ(bytesOf(f), (std::vector<uint8>{255, 0x2C, 0x01, 0, 0}));
  f.invert();
  EXPECT_EQ(f.serializeVersion(301), 300u);  // older: returned, the caller decides
  // Back to the start to read the same version once more, this time as code that knows only
  // version 299.
  f.seek(0, IStream::begin);
  try {
    f.serializeVersion(299);
    FAIL() << "no exception";
  } catch (const ENewerStream& e) {
    EXPECT_STREQ(e.what(), "In Stream: : The version in stream is newer than the class");
  }
}

TEST(MemStream, ReadingPastTheDataThrowsAndKeepsThePosition) {
  std::unique_ptr<CMemStream> f(inputOf(std::vector<uint8>{1, 2, 3}));
  uint32 v = 0;
  // Four bytes are wanted and three are there. Reading the single byte 1 afterwards shows that
  // none of them was consumed.
  EXPECT_THROW(f->serialize(v), EStreamOverflow);
  EXPECT_EQ(f->getPos(), 0);
  uint8 b = 0;
  f->serialize(b);
  EXPECT_EQ(b, 1);

  // A fresh input stream holds nothing.
  CMemStream empty(true);
  EXPECT_EQ(empty.length(), 0u);
  EXPECT_THROW(empty.serialize(b), EStreamOverflow);

  // The check above already proves that this throws; this block only looks at the message.
  try {
    empty.serialize(b);
  } catch (const EStreamOverflow& e) {
    EXPECT_STREQ(e.what(), "Stream Overflow Error");
  }
}

TEST(MemStream, CountsTheDataCannotBackFailBeforeAllocating) {
  // Each: a length prefix claiming far more than follows.
  struct Case {
    const char* Name;
    std::vector<uint8> Data;
  } cases[] = {
      {"byte vector of 2^31-1", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2}},
      {"bit vector of 2^31-1", {0xFF, 0xFF, 0xFF, 0x7F, 1}},
      {"negative byte count", {0xFF, 0xFF, 0xFF, 0xFF}},
  };
  // FF FF FF 7F is 2147483647 with the low byte first, and four FF bytes are -1 as a signed count.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<CMemStream> f(inputOf(c.Data));
    std::vector<uint8> bytes;
    std::vector<bool> bits;
    // The case name selects the reader: only a name containing "bit" is read as a bit vector, so
    // renaming a case can change what it tests.
    if (std::strstr(c.Name, "bit"))
      EXPECT_THROW(f->serialize(bits), EStream);
    else
      EXPECT_THROW(f->serialize(bytes), EStream);
    // What was allocated stays near the data there was (the first step).
    EXPECT_LE(bytes.capacity(), 4096u);
  }
  std::unique_ptr<CMemStream> s(inputOf(std::vector<uint8>{0x40, 0x42, 0x0F, 0x00}));  // 1000000
  std::string str;
  EXPECT_THROW(s->serialize(str), EStream);
  // 999,999 claimed, 4 bytes there: the string grows only with the data.
  std::unique_ptr<CMemStream> t(inputOf(std::vector<uint8>{0x3F, 0x42, 0x0F, 0x00, 'a', 'b', 'c', 'd'}));
  std::string shortStr;
  EXPECT_THROW(t->serialize(shortStr), EStreamOverflow);
  EXPECT_LT(shortStr.capacity(), 65536u);
  // The count claims 2147483647 wide characters and no data follows it.
  std::unique_ptr<CMemStream> w(inputOf(std::vector<uint8>{0xFF, 0xFF, 0xFF, 0x7F}));
  std::u16string wide;
  EXPECT_THROW(w->serialize(wide), EStreamOverflow);
}

TEST(MemStream, BufferWithSizeReadsNoMoreThanTheRoomGiven) {
  // Stored size 8, then 8 bytes; in both modes (the size is a token in text,
  // and the text ends with a space so that the token is readable).
  const std::vector<uint8> raw = {8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<uint8> text = {'8', ' ', 1, 2, 3, 4, 5, 6, 7, 8, ' '};
  for (bool stringMode : {false, true}) {
    SCOPED_TRACE(stringMode ? "string mode" : "raw");
    const std::vector<uint8>& data = stringMode ? text : raw;
    uint8 room[12];
    std::memset(room, 0xEE, sizeof(room));
    std::unique_ptr<CMemStream> small(inputOf(data, stringMode));
    // The stored size 8 exceeds the room of 4, so the call must fail before it copies anything.
    EXPECT_THROW(small->serializeBufferWithSize(room, 4), EStreamBadData);
    EXPECT_EQ(room[0], 0xEE) << "nothing written into a buffer too small";
    std::unique_ptr<CMemStream> fits(inputOf(data, stringMode));
    fits->serializeBufferWithSize(room, 10);
    EXPECT_EQ(room[7], 8);
    // Only the stored 8 bytes are written although 10 were allowed, so the ninth keeps its filler.
    EXPECT_EQ(room[8], 0xEE);
    // Text mode uses 2 bytes for "8 " and 8 for the data, leaving the final space unread; raw mode
    // uses 4 + 8.
    EXPECT_EQ(fits->getPos(), stringMode ? 10 : 12);
  }
}

TEST(MemStream, StringModeTokensAreBoundedAndChecked) {
  struct Case {
    const char* Text;
    bool Throws;
    uint32 Value;
  } cases[] = {
      {"4294967295 ", false, 4294967295u},
      {"12345678901 ", true, 0},  // eleven digits: over the limit of 10
      {"4294967296 ", true, 0},   // out of range
      {"12", true, 0},            // no separator at the end of the data
      {"", true, 0},
      {"-1 ", true, 0},
      {"1x ", true, 0},
  };
  // The first value has exactly the ten digits allowed. "-1 " fails on its sign, and "1x " fails
  // because parsing stops before the end of the token.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    std::unique_ptr<CMemStream> f(inputOf(std::string(c.Text)));
    uint32 v = 0;
    if (c.Throws) {
      EXPECT_THROW(f->serialize(v), EStream);
      // Holds also for tokens that were read whole and then failed to parse, since the stream goes
      // back to where they start.
      EXPECT_EQ(f->getPos(), 0);
    } else {
      f->serialize(v);
      EXPECT_EQ(v, c.Value);
    }
  }
  std::unique_ptr<CMemStream> s(inputOf(std::string("5 abc")));  // string shorter than its length
  std::string str;
  EXPECT_THROW(s->serialize(str), EStreamOverflow);
}

TEST(MemStream, SeekInvertClearAndFill) {
  CMemStream f;
  for (uint8 i = 1; i <= 5; ++i) f.serialize(i);
  EXPECT_EQ(f.length(), 5u);
  EXPECT_TRUE(f.seek(0, IStream::end));  // the end of what was written
  EXPECT_EQ(f.getPos(), 5);
  f.invert();
  EXPECT_TRUE(f.isReading());
  EXPECT_EQ(f.length(), 5u);
  EXPECT_EQ(f.getPos(), 0);

  struct Case {
    sint32 Offset;
    IStream::TSeekOrigin Origin;
    bool Ok;
    sint32 Pos;
  } cases[] = {{0, IStream::end, true, 5},     {1, IStream::end, false, 5},  {-5, IStream::end, true, 0},
               {-6, IStream::end, false, 0},   {4, IStream::begin, true, 4}, {5, IStream::begin, false, 4},
               {-1, IStream::current, true, 3}, {-4, IStream::current, false, 3},
               {-1, IStream::begin, false, 3}};
  // The cases share one stream and depend on their order: each starts where the one before it
  // ended. From 4, an offset of -1 gives 3; from 3, an offset of -4 would give -1 and is refused.
  // A refused seek must report the previous position.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Offset);
    EXPECT_EQ(f.seek(c.Offset, c.Origin), c.Ok);
    EXPECT_EQ(f.getPos(), c.Pos);
  }

  // The position is 3 here, yet the 6 must land after the fifth byte and overwrite nothing.
  f.invert();  // input -> output: appends
  uint8 six = 6;
  f.serialize(six);
  EXPECT_EQ(bytesOf(f), (std::vector<uint8>{1, 2, 3, 4, 5, 6}));
  f.clear();
  EXPECT_EQ(f.length(), 0u);

  const uint8 data[3] = {9, 8, 7};
  f.fill(data, 3);  // output: writing goes on after the data
  f.serialize(six);
  EXPECT_EQ(bytesOf(f), (std::vector<uint8>{9, 8, 7, 6}));

  // Growth keeps everything written so far.
  CMemStream big(false, false, 1);
  std::vector<uint8> block(100000);
  // Neighbouring bytes differ, so a block copied one byte off would be noticed.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8>(i * 7);
  for (int i = 0; i < 3; ++i) big.serializeBuffer(block.data(), static_cast<uint32>(block.size()));
  ASSERT_EQ(big.length(), 300000u);
  // Compares the third block, which starts at offset 200000.
  EXPECT_EQ(std::memcmp(big.buffer() + 200000, block.data(), block.size()), 0);
}

// Polymorphic pointers: a small graph with one shared object.
struct CNode : public IStreamable {
  // Must match the name the class is registered under, because reading looks up the creator by it.
  std::string getClassName() override { return "CNodeForStreamTest"; }
  void serialize(IStream& f) override {
    f.serialize(Value);
    // serializePolyPtr takes a reference to an IStreamable pointer, to which a CNode pointer
    // cannot bind, hence the local copy. The cast back relies on these streams holding nothing but
    // CNode objects.
    IStreamable* p = Next;
    f.serializePolyPtr(p);
    Next = static_cast<CNode*>(p);
  }
  sint32 Value = 0;
  CNode* Next = nullptr;
};
// Can be registered and created by name, but is no IStreamable, so it cannot be read through a
// polymorphic pointer.
struct CNotStreamable : public IClassable {};

TEST(MemStream, SharedObjectsAreWrittenOnceAndReadBackAsOne) {
  ASSERT_TRUE(CClassTable::registerClass("CNodeForStreamTest", &CClassTable::creatorOf<CNode>));
  // A name already in the table is refused.
  EXPECT_FALSE(CClassTable::registerClass("CNodeForStreamTest", &CClassTable::creatorOf<CNode>));
  CNode shared, a, b;
  shared.Value = 42;
  a.Value = 1;
  b.Value = 2;
  a.Next = &shared;
  b.Next = &shared;

  for (bool stringMode : {false, true}) {
    SCOPED_TRACE(stringMode);
    CMemStream f(false, stringMode);
    IStreamable* pa = &a;
    IStreamable* pb = &b;
    IStreamable* null = nullptr;
    f.serializePolyPtr(pa);
    f.serializePolyPtr(pb);
    f.serializePolyPtr(null);
    std::string written(f.buffer(), f.buffer() + f.length());
    size_t first = written.find("CNodeForStreamTest");
    ASSERT_NE(first, std::string::npos);
    // a, shared and b each carry their class name once: three in all.
    size_t count = 0;
    // The second reference to the shared object must be stored without its class name, otherwise
    // the count would be four.
    for (size_t at = written.find("CNodeForStreamTest"); at != std::string::npos; at = written.find("CNodeForStreamTest", at + 1)) ++count;
    EXPECT_EQ(count, 3u);

    f.invert();
    // rn starts out non-null so that reading a stored null has to overwrite it.
    IStreamable *ra = nullptr, *rb = nullptr, *rn = &a;
    f.serializePolyPtr(ra);
    f.serializePolyPtr(rb);
    f.serializePolyPtr(rn);
    CNode* na = dynamic_cast<CNode*>(ra);
    CNode* nb = dynamic_cast<CNode*>(rb);
    ASSERT_TRUE(na && nb && na->Next);
    EXPECT_EQ(na->Value, 1);
    EXPECT_EQ(nb->Value, 2);
    EXPECT_EQ(na->Next, nb->Next);
    EXPECT_EQ(na->Next->Value, 42);
    EXPECT_EQ(rn, nullptr);
    // Nodes do not own Next. The shared node is deleted once, through na while na still exists,
    // and nb's pointer to it is left alone.
    delete na->Next;
    delete na;
    delete nb;
  }

  // Unknown names and classes that are not streamable.
  ASSERT_TRUE(CClassTable::registerClass("CNotStreamable", &CClassTable::creatorOf<CNotStreamable>));
  for (const char* name : {"CNoSuchClass", "CNotStreamable"}) {
    SCOPED_TRACE(name);
    CMemStream f;
    // Builds by hand what a pointer to a new object looks like in the stream: an id not seen
    // before, then the class name. The name alone then decides the outcome.
    uint64 id = 1234;
    std::string className = name;
    f.serialize(id);
    f.serialize(className);
    f.invert();
    IStreamable* p = nullptr;
    EXPECT_THROW(f.serializePolyPtr(p), EUnregisteredClass);
  }
  // Takes the name out of the shared table again, after which create() must return null.
  EXPECT_TRUE(CClassTable::unregisterClass("CNotStreamable"));
  EXPECT_EQ(CClassTable::create("CNotStreamable"), nullptr);
}

// A stream that ends inside an object: the half-read objects are deleted and
// the caller's pointer keeps its value, never pointing at one of them.
struct CCountedNode : public IStreamable {
  // Counts the objects alive, which shows whether a broken read deleted what it had created.
  static int Live;
  CCountedNode() { ++Live; }
  ~CCountedNode() override {
    // Deletes the whole chain recursively, so a list must not be shared or circular.
    delete Next;  // owns the rest of its list
    --Live;
  }
  std::string getClassName() override { return "CCountedNodeForStreamTest"; }
  void serialize(IStream& f) override {
    f.serialize(Value);
    IStreamable* p = Next;
    f.serializePolyPtr(p);
    Next = static_cast<CCountedNode*>(p);
    // Comes after the nested pointer, so an object still has data to read once its child is
    // complete.
    f.serialize(Tail);
  }
  sint32 Value = 0;
  uint32 Tail = 0;
  CCountedNode* Next = nullptr;
};
int CCountedNode::Live = 0;

TEST(MemStream, AStreamEndingInsideAnObjectHandsNoHalfReadObject) {
  ASSERT_TRUE(CClassTable::registerClass("CCountedNodeForStreamTest", &CClassTable::creatorOf<CCountedNode>));
  std::unique_ptr<CCountedNode> outer(new CCountedNode);
  outer->Next = new CCountedNode;
  CMemStream out;
  IStreamable* p = outer.get();
  out.serializePolyPtr(p);
  const std::vector<uint8> whole = bytesOf(out);
  // Cut inside the inner object, and inside the outer one's tail after the
  // inner object is complete.
  for (size_t cut : {whole.size() - 6, whole.size() - 2}) {
    SCOPED_TRACE(cut);
    std::unique_ptr<CMemStream> in(inputOf(std::vector<uint8>(whole.begin(), whole.begin() + cut)));
    // An arbitrary non-null value that is only compared, to show that the failed read did not
    // assign the caller's pointer.
    IStreamable* const before = reinterpret_cast<IStreamable*>(0x10);  // never followed
    IStreamable* read = before;
    EXPECT_THROW(in->serializePolyPtr(read), EStreamOverflow);
    EXPECT_EQ(read, before);
    // The two are the written objects, outer and its Next; anything above that was left behind by
    // the read.
    EXPECT_EQ(CCountedNode::Live, 2) << "half-read objects left alive";
  }
  // The whole stream still reads.
  std::unique_ptr<CMemStream> in(inputOf(whole));
  IStreamable* read = nullptr;
  in->serializePolyPtr(read);
  ASSERT_NE(read, nullptr);
  // Deletes both objects read, as each owns its Next. With outer reset as well, the count must
  // return to 0.
  delete read;
  outer.reset();
  EXPECT_EQ(CCountedNode::Live, 0);
  EXPECT_TRUE(CClassTable::unregisterClass("CCountedNodeForStreamTest"));
}

// Data inside the stream's own buffer is copied before that buffer goes.
TEST(MemStream, FillFromItsOwnBuffer) {
  std::vector<uint8> data(64);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8>(i);
  std::unique_ptr<CMemStream> f(inputOf(data));
  // The source is the old block itself, so freeing it before the copy would lose the data. Bytes
  // 10 to 49 become the whole content.
  f->fill(f->buffer() + 10, 40);
  EXPECT_EQ(bytesOf(*f), std::vector<uint8>(data.begin() + 10, data.begin() + 50));
}

// CNullStream overrides only the two buffer and bit functions, so seek and getPos are the ones
// IStream itself provides.
TEST(MemStream, TheDefaultStreamCannotSeek) {
  struct CNullStream : public IStream {
    CNullStream() : IStream(true) {}
    void serializeBuffer(uint8*, uint32) override {}
    void serializeBit(bool&) override {}
  } s;
  EXPECT_THROW(s.seek(0, IStream::begin), ESeekNotSupported);
  EXPECT_THROW(s.getPos(), ESeekNotSupported);
}

}  // namespace
