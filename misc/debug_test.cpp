// Exceptions, assertion and stop sites, and the call-stack capture.
#include "misc/debug.h"

#include <gtest/gtest.h>

#include <thread>

#include "misc/common.h"
#include "misc/displayer.h"
#include "misc/testing/capture_displayer.h"
#include "misc/log.h"

using namespace QXMISC;

namespace {



// Attaches a capture to one logger for the life of the fixture.
struct CaptureOn {
  // The logger pointer is held by reference and read only after setupDebug has run, so a logger
  // set up by that call is the one the capture attaches to.
  explicit CaptureOn(CLogger*& log) : Log(log) {
    setupDebug(nullptr, true);
    Log->attachDisplayer(&Cap);
  }
  // Detached before Cap is destroyed, so the logger is not left with a pointer to a dead
  // displayer.
  ~CaptureOn() { Log->detachDisplayer(&Cap); }
  CLogger*& Log;
  CCaptureDisplayer Cap;
};

TEST(ExceptionTest, TextsAndTheWarningTheyLog) {
  CaptureOn warnings(WarningLog);
  EXPECT_STREQ(Exception().what(), "Unknown Exception");
  EXPECT_TRUE(warnings.Cap.Lines.empty());

  // The std::string constructor takes its text as it stands, so the percent sign survives; the
  // next line goes through the printf-style one.
  EXPECT_STREQ(Exception(std::string("bad display 50%")).what(), "bad display 50%");
  EXPECT_STREQ(Exception("code %d", 7).what(), "code 7");
  ASSERT_EQ(warnings.Cap.Lines.size(), 2u);
  EXPECT_EQ(warnings.Cap.Lines[0], "Exception will be launched: bad display 50%\n");
  EXPECT_EQ(warnings.Cap.Lines[1], "Exception will be launched: code 7\n");

  std::string huge(3000, 'q');
  // The formatting buffer has 2048 bytes and one holds the terminator, so 2047 of the 3000
  // characters remain.
  EXPECT_EQ(std::string(Exception("%s", huge.c_str()).what()), std::string(2047, 'q'));

  // Caught as the standard exception too.
  try {
    throw Exception("as std");
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "as std");
  }
}

// Each helper holds one site, whose static ignore flag is shared by all calls of that helper.
void failingAssertion(int value) { qxAssert(value == 2); }
void failingAssertionWithMessage(int value) { qxAssertMsg(value < 0, "value is %d", value); }
void stopSite() { qxStopMsg("unexpected mode %d", 9); }

TEST(AssertionTest, SitesReportTheirExpressionOnTheAssertLog) {
  CaptureOn asserts(AssertLog);
  failingAssertion(2);  // holds: nothing
  failingAssertion(3);
  failingAssertionWithMessage(4);
  stopSite();
  ASSERT_EQ(asserts.Cap.Lines.size(), 3u);
  // debugAssert puts a space after the quoted expression even when no message follows, hence the
  // blank before the newline.
  EXPECT_EQ(asserts.Cap.Lines[0], "\"value == 2\" \n");
  EXPECT_EQ(asserts.Cap.Infos[0].Kind, LogAssert);
  EXPECT_STREQ(fileNameOnly(asserts.Cap.Infos[0].SourceFile), "debug_test.cpp");
  EXPECT_EQ(asserts.Cap.Lines[1], "\"value < 0\" value is 4\n");
  EXPECT_EQ(asserts.Cap.Lines[2], "STOP unexpected mode 9\n");
  EXPECT_FALSE(DebugBreakRequested);  // a report window exists: no break
}

TEST(AssertionTest, AnIgnoredSiteSkipsItsTest) {
  CaptureOn asserts(AssertLog);
  // Calling the functions directly with a local flag gets past the macros' own check and exercises
  // the one inside them.
  bool ignore = true;
  debugAssert(ignore, false, "never shown", __LINE__, __FILE__);
  debugStop(ignore, __LINE__, __FILE__);
  EXPECT_TRUE(asserts.Cap.Lines.empty());
  bool live = false;
  debugAssert(live, false, "shown", __LINE__, __FILE__);
  EXPECT_EQ(asserts.Cap.Lines.size(), 1u);
}

TEST(CallStackTest, AssertLinesCarryTheCaptureAndNeverEscapeOnAnyThread) {
  CaptureOn asserts(AssertLog);
  std::thread worker([] { failingAssertion(5); });
  worker.join();
  failingAssertion(6);
  // Joining the worker before the second failure fixes the order and lets both lines be read
  // without a lock.
  ASSERT_EQ(asserts.Cap.Lines.size(), 2u);
  for (auto& l : asserts.Cap.Infos) {
    EXPECT_NE(l.StackAndLog.find("\nCallstack:\n"), std::string::npos);
    EXPECT_NE(l.StackAndLog.find("Log with no filter:\n"), std::string::npos);
  }
  // A capture from a thread the logging setup never saw.
  std::string fromThread;
  std::thread other([&] { captureCallStack(fromThread, 0); });
  // fromThread is written by reference on the other thread and may be read only after this join.
  other.join();
  EXPECT_NE(fromThread.find("\nCallstack:\n"), std::string::npos);
}

}  // namespace
