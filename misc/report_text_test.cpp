/*
 * Checks the platform-free report texts by comparing whole strings, so wording, punctuation and
 * line ends are all fixed by these tests. The log-line test fills one TLogLineInfo and changes it
 * between checks, so its later expectations depend on the earlier assignments. The other tests run
 * tables of inputs and expected results, and pass the address width explicitly so that both widths
 * are checked on either target.
 */
#include "misc/report_text.h"

#include <gtest/gtest.h>

#include <ctime>

#include "misc/common.h"

using namespace QXMISC;

namespace {

TEST(ReportText, BodySubjectAndTitle) {
  TLogLineInfo info;
  info.Time = static_cast<uint32_t>(std::time(nullptr));
  info.Kind = LogAssert;
  info.Process = "game.exe";
  info.SourceFile = "c:\\src\\render.cpp";
  info.SourceLine = 42;
  info.StackAndLog = "\nCallstack:\n";
  // Taken from the stored seconds, not from a second clock reading, so the expected date still
  // matches if a second passes meanwhile.
  std::string date = dateString(static_cast<time_t>(info.Time));
  EXPECT_EQ(reportBody(info, "\"x > 0\" \n"), "A failed assertion occurs\nDate: " + date +
                                                  "\nFile: c:\\src\\render.cpp\nLine: 42\nReason: \"x > 0\" \n"
                                                  "\nCallstack:\n");
  EXPECT_EQ(reportSubject(info), "game.exe Qelt AST c:\\src\\render.cpp 42");
  EXPECT_EQ(reportTitle(info), "game.exe Qelt Assert");

  info.Kind = LogError;
  // A line without a source: the null file is written as "<?}" and the line number -1 as it
  // stands.
  info.SourceFile = nullptr;
  info.SourceLine = -1;
  info.StackAndLog.clear();
  // The reason must be copied literally: "%s%d" would come out changed if it were used as a
  // format. With StackAndLog empty, the body ends right after the reason.
  EXPECT_EQ(reportBody(info, "%s%d\n"),
            "A fatal error occurs. The program must quit\nDate: " + date + "\nFile: <?}\nLine: -1\nReason: %s%d\n");
  EXPECT_EQ(reportTitle(info), "game.exe Qelt Error");
  info.Kind = LogWarning;
  // A warning has no opening sentence, so its body starts with the line feed before "Date: ".
  EXPECT_EQ(reportBody(info, "w\n").substr(0, 7), "\nDate: ");
}

TEST(ReportText, CarriageReturnsAdded) {
  struct Case {
    const char* In;
    const char* Out;
  } cases[] = {
      {"a\nb", "a\r\nb"},
      {"a\r\nb\n", "a\r\nb\r\n"},
      {"\nab", "\nab"},
      {"\n\n", "\n\r\n"},
      {"", ""},
  };
  // In "\n\n" the first line feed is exempt as the start of the text, while the second follows a
  // line feed, not a carriage return, and gains one.
  for (const Case& c : cases) EXPECT_EQ(addCarriageReturns(c.In), c.Out) << c.In;
}

TEST(ReportText, ExceptionHeadlines) {
  // For an access violation the first parameter selects write (1) or read (0) and the second is
  // the address touched.
  const uint64_t write[] = {1, 0xDEAD0};
  const uint64_t readNull[] = {0, 0};
  const uint64_t bytes[] = {4096};
  const uint64_t skip[] = {4};
  struct Case {
    uint32_t Code;
    uint64_t Address;
    uint32_t Count;
    // Null goes with a Count of 0, so the parameters must not be read before the count is checked.
    const uint64_t* Params;
    const char* Text;
    int Skip;
  } cases[] = {
      {0xC0000005, 0x401000, 2, write,
       "Access Violation exception generated at 0x401000, thread attempts to write at 0xDEAD0.\nThe thread attempted "
       "to read from or write to a virtual address for which it does not have the appropriate access.\n",
       0},
      {0xC0000005, 0, 2, readNull,
       "Access Violation exception generated at <NULL>, thread attempts to read at <NULL>.\nThe thread attempted to "
       "read from or write to a virtual address for which it does not have the appropriate access.\n",
       0},
      {0xC0000017, 0x10, 1, bytes,
       "No Memory exception generated at 0x10, unable to allocate 4096 bytes.\nNot enough virtual memory or paging "
       "file quota is available to complete the operation.\n",
       0},
      {0xC0000094, 0x20, 0, nullptr,
       "Integer Divide By Zero exception generated at 0x20.\nThe thread attempted to divide an integer value by an "
       "integer divisor of zero.\n",
       0},
      {0x80000003, 0x30, 0, nullptr, "Breakpoint exception generated at 0x30.\nA breakpoint was encountered.\n", 0},
      {0x102, 0x30, 0, nullptr, "Timeout exception generated at 0x30.\n", 0},
      {0xE06D7363, 0x30, 0, nullptr,
       "Microsoft C++ Exception exception generated at 0x30.\nMicrosoft C++ Exception.\n", 0},
      {0x12345678, 0x30, 0, nullptr,
       "Unknown Exception exception generated at 0x30.\nUnknown Exception 0x12345678.\n", 0},
      {0x0ACE0ACE, 0x30, 1, skip, "", 4},
      {0x0ACE0ACE, 0x30, 0, nullptr, "", 0},
  };
  for (const Case& c : cases) {
    // Without the explicit width, a 64-bit build would pad the addresses to 16 digits and miss the
    // short forms in the table.
    TExceptionHeadline h = exceptionHeadline(c.Code, c.Address, c.Count, c.Params, AddressDigitsI386);
    EXPECT_EQ(h.text(), c.Text) << std::hex << c.Code;
    // Only the capture code with a parameter gives a nonzero Skip; without one it falls back to 0.
    EXPECT_EQ(h.Skip, c.Skip);
  }
}

// On x86_64 the addresses and parameters are 64 bits wide and addresses are
// written with all 16 digits.
TEST(ReportText, X64ExceptionHeadlines) {
  const uint64_t write[] = {1, 0x7FF6DEAD0010ull};
  // 0x180000000 is 6442450944; cut to 32 bits it would read 2147483648, so this row catches a
  // narrowed size.
  const uint64_t bytes[] = {0x180000000ull};
  struct Case {
    uint32_t Code;
    uint64_t Address;
    uint32_t Count;
    const uint64_t* Params;
    const char* Headline;
  } cases[] = {
      {0xC0000005, 0x7FF612341000ull, 2, write,
       "Access Violation exception generated at 0x00007FF612341000, thread attempts to write at 0x00007FF6DEAD0010.\n"},
      {0xC0000005, 0x401000, 0, nullptr, "Access Violation exception generated at 0x0000000000401000.\n"},
      {0xC0000017, 0x140001000ull, 1, bytes,
       "No Memory exception generated at 0x0000000140001000, unable to allocate 6442450944 bytes.\n"},
      {0x80000003, 0, 0, nullptr, "Breakpoint exception generated at <NULL>.\n"},
  };
  for (const Case& c : cases) {
    std::string text = exceptionHeadline(c.Code, c.Address, c.Count, c.Params, AddressDigitsX64).text();
    // Keeps the first line with its line feed. If there were none, npos + 1 wraps to 0 and the
    // empty result fails the comparison.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), c.Headline) << std::hex << c.Code;
  }
  // A width of 0 adds no padding; 16 puts ten zeros before the six digits of 401000.
  EXPECT_EQ(addressText(0x401000, AddressDigitsI386), "0x401000");
  EXPECT_EQ(addressText(0x401000, AddressDigitsX64), "0x0000000000401000");
}

}  // namespace
