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
  void put(uint32_t address, const void* data, size_t n) {
    for (size_t i = 0; i < n; ++i) _Bytes[address + static_cast<uint32_t>(i)] = static_cast<const unsigned char*>(data)[i];
  }
  void word(uint32_t address, uint32_t value) { put(address, &value, 4); }
  void text(uint32_t address, const std::string& s) { put(address, s.c_str(), s.size() + 1); }
  bool read(uint32_t address, void* out, size_t size) override {
    for (size_t i = 0; i < size; ++i) {
      auto it = _Bytes.find(address + static_cast<uint32_t>(i));
      if (it == _Bytes.end()) return false;
      static_cast<unsigned char*>(out)[i] = it->second;
    }
    return true;
  }

 private:
  std::map<uint32_t, unsigned char> _Bytes;
};

const uint32_t Frame = 0x1000;   // arguments start at 0x1008
const uint32_t Text = 0x5000;    // "ab\ncd\te\r"
const uint32_t Object = 0x6000;  // a string object: pointer to its characters, length
const uint32_t Unreadable = 0x9000;

class FrameSymbolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Memory.text(Text, "ab\ncd\te\r");
    Memory.text(0x7000, "hello");
    Memory.word(Object, 0x7000);
    Memory.word(Object + 4, 5);
  }
  void arguments(std::initializer_list<uint32_t> words) {
    uint32_t a = Frame + 8;
    for (uint32_t w : words) {
      Memory.word(a, w);
      a += 4;
    }
  }
  CFakeMemory Memory;
};

TEST_F(FrameSymbolTest, ReportShowsEachParameterByItsType) {
  struct Case {
    const char* Name;
    std::initializer_list<uint32_t> Words;
    uint32_t Displacement;
    const char* Expected;
  } cases[] = {
      {"main", {}, 0, "main"},
      {"main", {}, 12, "main + 12 bytes"},
      {"f(void)", {}, 0, "f(void)"},
      {"f()", {}, 4, "f() + 4 bytes"},
      {"f(int,int)", {5, 0xFFFFFFFF}, 0, "f(int=5,int=-1)"},
      {"f(char,char,const char &)", {'x', 7, 'y'}, 0, "f(char='x',char=7,const char &='y')"},
      {"f(char *,const char *)", {Text, 0}, 0, "f(char *=\"ab\\ncd\\te\\r\",const char *=<NULL>)"},
      {"f(char *)", {Unreadable}, 0, "f(char *=0x9000)"},
      {"f(class std::basic_string<char,class std::char_traits<char>,class std::allocator<char> > const &)",
       {Object},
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
    EXPECT_EQ(reportSymbolText(c.Name, c.Displacement, Frame, Memory), c.Expected) << c.Name;
    Memory = saved;
  }
}

TEST_F(FrameSymbolTest, AnUnreadableStackShowsNoValue) {
  // Only the first argument word exists.
  arguments({9});
  EXPECT_EQ(reportSymbolText("f(int,int)", 0, Frame, Memory), "f(int=9,int=?)");
  EXPECT_EQ(stackSymbolText("f(int,char *)", 0, Frame, Memory), "f(int=0x9,char *=?)");
}

TEST_F(FrameSymbolTest, StackFormShowsRawWords) {
  arguments({0x10, Text});
  EXPECT_EQ(stackSymbolText("f(int,char *)", 20, Frame, Memory), "f(int=0x10,char *=0x5000) + 20 bytes");
  EXPECT_EQ(stackSymbolText("f(void)", 0, Frame, Memory), "f(void)");
  EXPECT_EQ(stackSymbolText("ns::f", 3, Frame, Memory), "ns::f + 3 bytes");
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
