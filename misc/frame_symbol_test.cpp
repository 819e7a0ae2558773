#include "misc/frame_symbol.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace QXMISC;

namespace {

// A small address space: stack words and a few texts; every other address is
// unreadable.
class CFakeMemory : public IMemoryReader {
 public:
  void put(uint64_t address, const void* data, size_t n) {
    for (size_t i = 0; i < n; ++i) _Bytes[address + i] = static_cast<const unsigned char*>(data)[i];
  }
  // A little-endian word of `size` bytes.
  void word(uint64_t address, uint64_t value, uint32_t size = 4) {
    for (uint32_t i = 0; i < size; ++i) _Bytes[address + i] = static_cast<unsigned char>(value >> (8 * i));
  }
  void text(uint64_t address, const std::string& s) { put(address, s.c_str(), s.size() + 1); }
  bool read(uint64_t address, void* out, size_t size) override {
    for (size_t i = 0; i < size; ++i) {
      auto it = _Bytes.find(address + i);
      if (it == _Bytes.end()) return false;
      static_cast<unsigned char*>(out)[i] = it->second;
    }
    return true;
  }

 private:
  std::map<uint64_t, unsigned char> _Bytes;
};

// Each architecture's stack: i686 words of 4 bytes from the frame pointer + 8
// in low memory; x86_64 words of 8 bytes from the frame pointer + 16, with
// the stack and the texts above 4 GB (as Windows x64 places them), so that an
// address cut to 32 bits reads nothing.
struct TArch {
  const char* Name;
  TStackLayout Layout;
  uint64_t Base;
};
const TArch Arches[] = {{"i686", StackLayoutI386, 0}, {"x86_64", StackLayoutX64, 0x7FF700000000ull}};

const uint32_t Frame = 0x1000;   // arguments start above it
const uint32_t Text = 0x5000;    // "ab\ncd\te\r"
const uint32_t Object = 0x6000;  // a string object: pointer to its characters, length
const uint32_t Unreadable = 0x9000;

class FrameSymbolTest : public ::testing::Test {
 protected:
  // The memory of `arch`: its texts and string object at Base + the offsets above.
  void prepare(const TArch& arch) {
    Arch = arch;
    Memory = CFakeMemory();
    Memory.text(arch.Base + Text, "ab\ncd\te\r");
    Memory.text(arch.Base + 0x7000, "hello");
    Memory.word(arch.Base + Object, arch.Base + 0x7000, arch.Layout.WordSize);
    Memory.word(arch.Base + Object + arch.Layout.WordSize, 5, arch.Layout.WordSize);
  }
  void arguments(std::initializer_list<uint64_t> words) {
    uint64_t a = frame() + Arch.Layout.FirstArgument;
    for (uint64_t w : words) {
      Memory.word(a, w, Arch.Layout.WordSize);
      a += Arch.Layout.WordSize;
    }
  }
  uint64_t frame() const { return Arch.Base + Frame; }
  uint64_t at(uint32_t offset) const { return Arch.Base + offset; }
  std::string report(const char* name, uint32_t displacement = 0) {
    return reportSymbolText(name, displacement, frame(), Memory, Arch.Layout);
  }
  std::string stack(const char* name, uint32_t displacement = 0) {
    return stackSymbolText(name, displacement, frame(), Memory, Arch.Layout);
  }
  TArch Arch = Arches[0];
  CFakeMemory Memory;
};

TEST_F(FrameSymbolTest, ReportShowsEachParameterByItsType) {
  for (const TArch& arch : Arches) {
    prepare(arch);
    struct Case {
      const char* Name;
      std::initializer_list<uint64_t> Words;
      uint32_t Displacement;
      const char* Expected;
    } cases[] = {
        {"main", {}, 0, "main"},
        {"main", {}, 12, "main + 12 bytes"},
        {"f(void)", {}, 0, "f(void)"},
        {"f()", {}, 4, "f() + 4 bytes"},
        {"f(int,int)", {5, 0xFFFFFFFF}, 0, "f(int=5,int=-1)"},
        {"f(char,char,const char &)", {'x', 7, 'y'}, 0, "f(char='x',char=7,const char &='y')"},
        {"f(char *,const char *)", {at(Text), 0}, 0, "f(char *=\"ab\\ncd\\te\\r\",const char *=<NULL>)"},
        {"f(char *)", {Unreadable}, 0, "f(char *=0x9000)"},
        {"f(class std::basic_string<char,class std::char_traits<char>,class std::allocator<char> > const &)",
         {at(Object)},
         0,
         "f(string const &=\"hello\")"},
        {"f(const std::string&,std::string)", {Unreadable, 0}, 0, "f(const string&=0x9000,string=<NULL>)"},
        {"f(float *,struct S)", {0x1234, 0}, 0, "f(float *=0x1234,struct S=<NULL>)"},
        {"g<int,char>(class map<int,char>,int) const", {0xAB, 3}, 8,
         "g<int,char>(class map<int,char>=0xAB,int=3) const + 8 bytes"},
    };
    for (const Case& c : cases) {
      CFakeMemory saved = Memory;
      arguments(c.Words);
      EXPECT_EQ(report(c.Name, c.Displacement), c.Expected) << arch.Name << " " << c.Name;
      Memory = saved;
    }
  }
}

TEST_F(FrameSymbolTest, AnUnreadableStackShowsNoValue) {
  for (const TArch& arch : Arches) {
    prepare(arch);
    // Only the first argument word exists.
    arguments({9});
    EXPECT_EQ(report("f(int,int)"), "f(int=9,int=?)") << arch.Name;
    EXPECT_EQ(stack("f(int,char *)"), "f(int=0x9,char *=?)") << arch.Name;
  }
}

TEST_F(FrameSymbolTest, StackFormShowsRawWords) {
  for (const TArch& arch : Arches) {
    prepare(arch);
    arguments({0x10, Text, 0});
    EXPECT_EQ(stack("f(int,char *,int)", 20), "f(int=0x10,char *=0x5000,int=0x0) + 20 bytes") << arch.Name;
    EXPECT_EQ(stack("f(void)"), "f(void)") << arch.Name;
    EXPECT_EQ(stack("ns::f", 3), "ns::f + 3 bytes") << arch.Name;
  }
}

TEST_F(FrameSymbolTest, X64WordsKeepTheirHighHalf) {
  prepare(Arches[1]);
  arguments({0x7FF612345678ull, 0x7FF612345678ull});
  EXPECT_EQ(report("f(float *,int)"), "f(float *=0x7FF612345678,int=305419896)");
  EXPECT_EQ(stack("f(float *)"), "f(float *=0x7FF612345678)");
}

TEST_F(FrameSymbolTest, QuotedTextIsBounded) {
  struct Case {
    std::string Text;
    size_t Shown;  // characters between the quotes
  } cases[] = {
      {std::string(1019, 'a'), 1019},
      {std::string(1500, 'a'), 1019},
      // An escape that would cross the limit is left out.
      {std::string(1018, 'a') + "\n", 1018},
      {std::string(1017, 'a') + "\n", 1019},
  };
  for (const Case& c : cases) {
    CFakeMemory m;
    m.text(0x100, c.Text);
    std::string q = quotedText(0x100, m);
    ASSERT_GE(q.size(), 2u);
    EXPECT_EQ(q.front(), '"');
    EXPECT_EQ(q.back(), '"');
    EXPECT_EQ(q.size() - 2, c.Shown) << c.Text.size();
  }
  // A text running into unreadable memory shows the raw pointer.
  CFakeMemory m;
  m.put(0x100, "abc", 3);
  EXPECT_EQ(quotedText(0x100, m), "0x100");
}

TEST(FrameSymbolTypes, TypeTextAndValueKey) {
  struct Case {
    const char* Type;
    const char* Text;
    const char* Key;
  } cases[] = {
      {"const char *", "const char *", "char*"},
      {"std::string const &", "string const &", "string"},
      {"class std::basic_string<char,class std::char_traits<char>,class std::allocator<char> >", "string", "string"},
      {"int &", "int &", "int"},
      {"class std::vector<int>", "class vector<int>", "classvector<int>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parameterTypeText(c.Type), c.Text);
    EXPECT_EQ(parameterValueKey(c.Type), c.Key);
  }
}

}  // namespace
