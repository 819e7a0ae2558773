// The EDebug report: call-stack capture on any thread, the skipped frames, and
// the report of a real structured exception with its window.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "misc/debug.h"
#include "misc/log.h"
#include "misc/platform.h"
#include "misc/report_window_driver_win32.h"
#include "misc/testing/module_copy_win32.h"

using namespace QXMISC;
using namespace QXTEST;

namespace {

int CaptureLine = 0;

__attribute__((noinline)) void captureHere(std::string& out, int skip) {
  // The store after the call, on the same line, keeps the return address on
  // the line of the call.
  captureCallStack(out, skip); CaptureLine = __LINE__;
}

std::vector<std::string> frameLines(const std::string& report) {
  std::vector<std::string> lines;
  const std::string head = "\nCallstack:\n-------------------------------\n";
  size_t at = report.find(head);
  if (at == std::string::npos) return lines;
  at += head.size();
  size_t end = report.find("-------------------------------\n", at);
  while (at < end) {
    size_t nl = report.find('\n', at);
    lines.push_back(report.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

TEST(CallStackCapture, NamesTheCallingFunctionOnASecondThread) {
  setupDebug(nullptr, true);
  qxInfo("capture memory marker");
  std::string text;
  std::thread worker([&] { captureHere(text, 0); });
  worker.join();
  std::vector<std::string> frames = frameLines(text);
  ASSERT_GE(frames.size(), 3u) << text;
  bool found = false;
  for (const std::string& f : frames)
    if (f.find("report_win32_test.cpp(" + std::to_string(CaptureLine) + "): ") != std::string::npos &&
        f.find("captureHere") != std::string::npos)
      found = true;
  EXPECT_TRUE(found) << text;
  size_t memlog = text.find("\nLog with no filter:\n-------------------------------\n");
  ASSERT_NE(memlog, std::string::npos);
  EXPECT_NE(text.find("capture memory marker", memlog), std::string::npos);
}

TEST(CallStackCapture, SkipsTheInnermostFrames) {
  std::string all, skipped;
  captureHere(all, 0);
  captureHere(skipped, 2);
  std::vector<std::string> a = frameLines(all), s = frameLines(skipped);
  ASSERT_GE(a.size(), 4u);
  ASSERT_EQ(s.size() + 2, a.size());
  EXPECT_EQ(s[0], a[2]);
  EXPECT_NE(s[0].find("captureHere"), std::string::npos) << s[0];
}

// The symbol handler is single-threaded: reports built at the same time on
// several threads each get their own, whole call stack.
TEST(CallStackCapture, ThreadsCaptureAtTheSameTime) {
  const int Threads = 4, Rounds = 5;
  std::vector<std::string> texts(Threads * Rounds);
  std::vector<std::thread> workers;
  for (int t = 0; t < Threads; ++t)
    workers.emplace_back([&, t] {
      for (int r = 0; r < Rounds; ++r) captureHere(texts[t * Rounds + r], 0);
    });
  for (std::thread& w : workers) w.join();
  for (const std::string& text : texts) {
    std::vector<std::string> frames = frameLines(text);
    ASSERT_GE(frames.size(), 3u) << text;
    EXPECT_NE(frames[2].find("captureHere"), std::string::npos) << text;
  }
}

// A real exception, not a capture: its name and description head the report,
// and the report window offers Debug as a break into the debugger.
TEST(ExceptionReport, RealExceptionShowsItsWindow) {
  setupDebug(nullptr, true);
  EXCEPTION_RECORD record;
  ZeroMemory(&record, sizeof(record));
  record.ExceptionCode = 0xC0000094;
  record.ExceptionAddress = reinterpret_cast<void*>(0x1234);
  CONTEXT context;
  ZeroMemory(&context, sizeof(context));
  EXCEPTION_POINTERS pointers = {&record, &context};
  // Addresses have all 16 digits on 64-bit Windows.
  const std::string at = sizeof(void*) == 8 ? "0x0000000000001234" : "0x1234";
  const std::string headline = "Integer Divide By Zero exception generated at " + at +
                               ".\nThe thread attempted to divide an integer value by an "
                               "integer divisor of zero.\n\nCallstack:\n";

  std::string title, body;
  bool debugEnabled = false;
  {
    CScopedEnvironment showWindows("QELT_IGNORE_ASSERT", nullptr);
    CReportDriver driver([&](HWND w) {
      title = windowText(w);
      body = windowText(childControl(w, "Edit", nullptr));
      debugEnabled = IsWindowEnabled(childControl(w, "Button", "Debug"));
      pressButton(w, "Ignore");  // Debug would break at once
    });
    EDebug e(&pointers);
    EXPECT_EQ(std::string(e.what()).substr(0, headline.size()), headline);
    EXPECT_EQ(driver.windowsSeen(), 1);
  }
  EXPECT_EQ(title, executableName() + " Integer Divide By Zero");
  const std::string first = "Integer Divide By Zero exception generated at " + at + ".\r\n";
  EXPECT_EQ(body.substr(0, first.size()), first);
  EXPECT_TRUE(debugEnabled);

  CReportDriver none(nullptr);
  EDebug quiet(&pointers);  // QELT_IGNORE_ASSERT is set again
  EXPECT_EQ(std::string(quiet.what()).substr(0, headline.size()), headline);
  EXPECT_EQ(none.windowsSeen(), 0);
  EXPECT_STREQ(EDebug(nullptr).what(), "Unknown exception, don't have context.");
}

// The symbol handler is one per process, however many libraries carry this
// code: the driver libraries loaded side by side all get their call stacks.
TEST(CallStackCapture, EveryLibraryOfTheProcessGetsItsFrames) {
  std::string first, second;
  ASSERT_TRUE(copyReportModule("stack", first, second)) << first;
  HMODULE modules[2] = {LoadLibraryA(first.c_str()), LoadLibraryA(second.c_str())};
  ASSERT_NE(modules[0], nullptr);
  ASSERT_NE(modules[1], nullptr);
  typedef void (*TCapture)(char*, int);
  std::string here;
  captureHere(here, 0);
  EXPECT_GE(frameLines(here).size(), 3u) << here;
  for (HMODULE m : modules) {
    TCapture capture = reinterpret_cast<TCapture>(reinterpret_cast<void*>(GetProcAddress(m, "captureFromModule")));
    ASSERT_NE(capture, nullptr);
    std::vector<char> text(65536);
    capture(text.data(), static_cast<int>(text.size()));
    std::vector<std::string> frames = frameLines(text.data());
    bool named = false;
    for (const std::string& f : frames) named = named || f.find("report_module_dll.cpp(") != std::string::npos;
    EXPECT_TRUE(named) << text.data();
  }
  // Unloading the copies takes their capture handlers with them: the next
  // capture of the program itself still works.
  for (HMODULE m : modules) FreeLibrary(m);
  std::string after;
  captureHere(after, 0);
  EXPECT_GE(frameLines(after).size(), 3u) << after;
}

// An error logged by a static destructor of a library as it unloads (after
// the library's first capture set the handler up) still gets its report: no
// structured exception escapes from the unload.
TEST(CallStackCapture, AnErrorLoggedAtUnloadIsReportedWithoutEscaping) {
  std::string first, copy;
  ASSERT_TRUE(copyReportModule("unload", first, copy)) << first;
  DeleteFileA("log.log");
  HMODULE m = LoadLibraryA(copy.c_str());
  ASSERT_NE(m, nullptr);
  typedef void (*TArm)();
  TArm arm = reinterpret_cast<TArm>(reinterpret_cast<void*>(GetProcAddress(m, "armUnloadError")));
  ASSERT_NE(arm, nullptr);
  arm();
  FreeLibrary(m);
  std::string log;
  if (FILE* f = std::fopen("log.log", "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) log.append(buf, n);
    std::fclose(f);
  }
  size_t at = log.find(" : error logged at unload\n");
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_NE(log.find("report_module_dll.cpp(", at), std::string::npos) << "no call stack:\n" << log.substr(at);
}

}  // namespace
