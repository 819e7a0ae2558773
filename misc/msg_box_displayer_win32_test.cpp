// The message-box displayer as every error and assertion reaches it: the
// clipboard copy, QELT_IGNORE_ASSERT, the report window raised by assertion
// sites, the call stack in "log.log", and Quit and Debug in a child process.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "misc/common.h"
#include "misc/debug.h"
#include "misc/displayer.h"
#include "misc/testing/capture_displayer.h"
#include "misc/testing/file_text.h"
#include "misc/log.h"
#include "misc/platform.h"
#include "misc/report_window.h"
#include "misc/report_window_driver_win32.h"

using namespace QXMISC;
using namespace QXTEST;

namespace {

// Keeps what the assert log hands its displayers.
using CCapture = CCaptureDisplayer;

class MsgBoxDisplayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setupDebug(nullptr, true);
    ASSERT_NE(DefaultMsgBoxDisplayer, nullptr) << "a debugger is attached";
    AssertLog->attachDisplayer(&Seen, true);
  }
  void TearDown() override { AssertLog->detachDisplayer(&Seen); }
  CCapture Seen;
};

std::string clipboardText() {
  std::string s;
  if (!OpenClipboard(nullptr)) return s;
  HANDLE h = GetClipboardData(CF_TEXT);
  if (h) {
    const char* p = static_cast<const char*>(GlobalLock(h));
    if (p) s = p;
    GlobalUnlock(h);
  }
  CloseClipboard();
  return s;
}

using QXTEST::readFile;

// One assertion site, reached again and again.
__attribute__((noinline)) void assertionSite(int value) { qxAssertMsg(value == 0, "site value %d", value); }

TEST_F(MsgBoxDisplayerTest, IgnoreContinuesAndTheBoxSilencesTheSite) {
  CScopedEnvironment showWindows("QELT_IGNORE_ASSERT", nullptr);
  std::string title;
  {
    CReportDriver driver([&](HWND w) {
      title = windowText(w);
      pressButton(w, "Ignore");
    });
    assertionSite(1);
    EXPECT_EQ(driver.windowsSeen(), 1);
  }
  EXPECT_EQ(title, Seen.Infos.at(0).Process + " Qelt Assert");
  {
    CReportDriver driver([&](HWND w) {
      pressButton(w, "Don't display this report again");
      pressButton(w, "Ignore");
    });
    assertionSite(2);
    EXPECT_EQ(driver.windowsSeen(), 1);
  }
  ASSERT_EQ(Seen.Lines.size(), 2u);
  EXPECT_EQ(Seen.Lines[1], "\"value == 0\" site value 2\n");
  {
    CReportDriver driver(nullptr);
    assertionSite(3);
    Sleep(300);
    EXPECT_EQ(driver.windowsSeen(), 0);
  }
  EXPECT_EQ(Seen.Lines.size(), 2u) << "the silenced site still reported";
}

TEST_F(MsgBoxDisplayerTest, DebugRequestsABreakAfterTheReport) {
  CScopedEnvironment showWindows("QELT_IGNORE_ASSERT", nullptr);
  struct Case {
    const char* Press;
    bool Requested;
  } cases[] = {{"Debug", true}, {"Ignore", false}};
  for (const Case& c : cases) {
    CReportDriver driver([&](HWND w) { pressButton(w, c.Press); });
    TLogLineInfo info;
    info.Kind = LogAssert;
    info.Process = "test.exe";
    DebugBreakRequested = false;
    DefaultMsgBoxDisplayer->output(info, "\"a\" \n");
    EXPECT_EQ(DebugBreakRequested, c.Requested) << c.Press;
    EXPECT_EQ(driver.windowsSeen(), 1);
  }
  DebugBreakRequested = false;
}

TEST_F(MsgBoxDisplayerTest, WithoutWindowsTheLineStillReachesClipboardAndLog) {
  CScopedEnvironment noWindows("QELT_IGNORE_ASSERT", "1");
  CReportDriver driver(nullptr);
  // The clipboard is shared with every program of the desktop, other tests
  // included: a copy may be overwritten at once, so a few tries are allowed.
  std::string expected, copied;
  for (int attempt = 0; attempt < 3 && (copied != expected || expected.empty()); ++attempt) {
    Seen.Lines.clear();
    Seen.Infos.clear();
    qxAssertMsg(1 + 1 == 3, "clipboard marker");
    copied = clipboardText();
    ASSERT_EQ(Seen.Lines.size(), 1u);
    // Date, kind, process, file, line and ": ", then the text.
    expected = dateString(static_cast<time_t>(Seen.Infos[0].Time)) + " AST " + executableName() +
               " msg_box_displayer_win32_test.cpp " + std::to_string(Seen.Infos[0].SourceLine) +
               ": \"1 + 1 == 3\" clipboard marker\n";
  }
  EXPECT_EQ(copied, expected);
  EXPECT_NE(Seen.Infos[0].Time, 0u);
  EXPECT_EQ(driver.windowsSeen(), 0);
}

// The entry in "log.log": the line, the call stack naming this test body with
// its file and line, then the memory log.
TEST_F(MsgBoxDisplayerTest, LogFileEntryCarriesTheCallStack) {
  const int line = __LINE__ + 1;
  qxAssertMsg(false, "log file marker %d", line);
  std::string log = readFile("log.log");
  std::string marker = "\"false\" log file marker " + std::to_string(line) + "\n";
  size_t at = log.rfind("msg_box_displayer_win32_test.cpp " + std::to_string(line) + " : " + marker +
                        "\nCallstack:\n-------------------------------\n");
  ASSERT_NE(at, std::string::npos) << "no entry with its call stack in log.log";
  std::string entry = log.substr(at);
  size_t stackEnd = entry.find("-------------------------------\n\nLog with no filter:\n");
  ASSERT_NE(stackEnd, std::string::npos);
  std::string stack = entry.substr(0, stackEnd);
  std::string frame = "msg_box_displayer_win32_test.cpp(" + std::to_string(line) + "): ";
  size_t f = stack.find(frame);
  ASSERT_NE(f, std::string::npos) << stack;
  std::string frameLine = stack.substr(f, stack.find('\n', f) - f);
  EXPECT_NE(frameLine.find("MsgBoxDisplayerTest_LogFileEntryCarriesTheCallStack_Test::TestBody"), std::string::npos)
      << frameLine;
  // The capture's own frames are left out: the assertion site is the first
  // frame of this support library's reporting code shown.
  EXPECT_EQ(stack.find("captureCallStack"), std::string::npos) << stack;
  // The memory log that follows holds the assertion line itself.
  std::string memlog = entry.substr(stackEnd);
  EXPECT_NE(memlog.find(marker), std::string::npos);
}

// --- In a child process -------------------------------------------------

// Counts breakpoints and steps over them, so that a child can go on after Debug.
LONG CALLBACK stepOverBreakpoint(EXCEPTION_POINTERS* ep) {
  if (ep->ExceptionRecord->ExceptionCode != EXCEPTION_BREAKPOINT) return EXCEPTION_CONTINUE_SEARCH;
  std::printf("breakpoint reached\n");
  std::fflush(stdout);
#ifdef _WIN64
  DWORD64& pc = ep->ContextRecord->Rip;
#else
  DWORD& pc = ep->ContextRecord->Eip;
#endif
  if (*reinterpret_cast<unsigned char*>(pc) == 0xCC) pc += 1;
  return EXCEPTION_CONTINUE_EXECUTION;
}

TEST(MsgBoxDisplayerChild, DISABLED_Assert) {
  if (!isChild()) GTEST_SKIP();
  AddVectoredExceptionHandler(1, stepOverBreakpoint);
  qxAssertMsg(2 < 1, "child marker");
  std::printf("after the report\n");
  std::fflush(stdout);
}

const char* const ChildTest = "MsgBoxDisplayerChild.DISABLED_Assert";

TEST(MsgBoxDisplayerInChild, QuitEndsTheProcessWithAFailureCode) {
  CReportDriver driver([](HWND w) { pressButton(w, "Quit"); });
  TChildResult r = runChild(ChildTest, false, driver);
  ASSERT_TRUE(r.Finished) << r.Output;
  EXPECT_EQ(r.ExitCode, static_cast<DWORD>(ReportQuitExitCode));
  EXPECT_NE(r.ExitCode, 0u);
  EXPECT_NE(r.Output.find("\"2 < 1\" child marker"), std::string::npos) << r.Output;
  EXPECT_EQ(r.Output.find("after the report"), std::string::npos);
  EXPECT_EQ(driver.windowsSeen(), 1);
}

TEST(MsgBoxDisplayerInChild, DebugBreaksOnceAfterTheWindowCloses) {
  CReportDriver driver([](HWND w) { pressButton(w, "Debug"); });
  TChildResult r = runChild(ChildTest, false, driver);
  ASSERT_TRUE(r.Finished) << r.Output;
  EXPECT_EQ(r.ExitCode, 0u) << r.Output;
  size_t brk = r.Output.find("breakpoint reached");
  ASSERT_NE(brk, std::string::npos) << r.Output;
  EXPECT_EQ(r.Output.find("breakpoint reached", brk + 1), std::string::npos);
  size_t after = r.Output.find("after the report");
  ASSERT_NE(after, std::string::npos) << r.Output;
  EXPECT_LT(brk, after);
  EXPECT_EQ(driver.windowsSeen(), 1);
}

TEST(MsgBoxDisplayerInChild, IgnoreAssertShowsNoWindowButWritesTheLine) {
  CReportDriver driver(nullptr);
  TChildResult r = runChild(ChildTest, true, driver);
  ASSERT_TRUE(r.Finished) << r.Output;
  EXPECT_EQ(r.ExitCode, 0u);
  size_t line = r.Output.find("\"2 < 1\" child marker\n");
  ASSERT_NE(line, std::string::npos) << r.Output;
  EXPECT_NE(r.Output.find("\nCallstack:\n", line), std::string::npos);
  EXPECT_NE(r.Output.find("after the report"), std::string::npos);
  EXPECT_EQ(r.Output.find("breakpoint reached"), std::string::npos);
  EXPECT_EQ(driver.windowsSeen(), 0);
  EXPECT_NE(readFile("log.log").find("\"2 < 1\" child marker\n"), std::string::npos);
}

}  // namespace
