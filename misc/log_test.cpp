// Loggers and displayers: line layouts, cuts, partial lines, filters, the
// memory log, file rotation and concurrent writers.
#include "misc/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "misc/displayer.h"
#include "misc/testing/capture_displayer.h"
#include "misc/testing/file_text.h"
#include "misc/mem_displayer.h"
#include "misc/platform.h"

using namespace QXMISC;

namespace {


using QXTEST::readFile;

// The thread id in the name keeps test programs running at the same time off each other's files.
std::string tempName(const char* stem) {
  return std::string("qxlogtest_") + stem + "_" + std::to_string(currentThreadId()) + ".log";
}

// Only the first SetUp() builds anything. The global loggers are then shared by all tests of the
// process, so a test that attaches its own displayer to one has to detach it again.
struct LoggerTest : public ::testing::Test {
  void SetUp() override { setupDebug(nullptr, true); }
};

// ---------------------------------------------------------------------------

struct TLayoutCase {
  const char* Name;
  uint32_t Time;
  int32_t Kind;
  const char* Process;
  uint32_t Thread;
  const char* File;
  int32_t Line;
  const char* Std;
  const char* FileForm;
  const char* MsgBox;  // the report window's and clipboard's one-line form
};

TEST(LineLayout, StandardOutputFileAndMessageBoxFormsAreByteExact) {
  // Thread ids are padded to five places: 42 gives "WRN   42", while 123456 overflows the field
  // and touches the kind. A path is reduced to its last part for either separator. Time 0, thread
  // 0, line -1, kind 0 and an empty process each leave their field out.
  const TLayoutCase cases[] = {
      {"everything", 0, LogWarning, "game.exe", 42, "c:\\src\\driver.cpp", 17,
       "WRN   42 driver.cpp 17 game.exe : hello\n", "game.exe WRN   42 driver.cpp 17 : hello\n",
       "WRN game.exe driver.cpp 17: hello\n"},
      {"no position", 0, LogInformation, "game.exe", 7, nullptr, -1,
       "INF    7 game.exe : hello\n", "game.exe INF    7 : hello\n", "INF game.exe: hello\n"},
      {"no process", 0, LogError, "", 123456, "a/b/c.cpp", 3,
       "ERR123456 c.cpp 3 : hello\n", "ERR123456 c.cpp 3 : hello\n", "ERR c.cpp 3: hello\n"},
      {"file without line", 0, LogAssert, "game.exe", 5, "x.cpp", -1,
       "AST    5 x.cpp game.exe : hello\n", "game.exe AST    5 x.cpp : hello\n", "AST game.exe x.cpp: hello\n"},
      {"empty info", 0, LogNone, "", 0, nullptr, -1, "hello\n", "hello\n", "hello\n"},
      {"unknown kind", 0, 9, "", 0, nullptr, -1, "<NotDefined> : hello\n", "<NotDefined> : hello\n",
       "<NotDefined>: hello\n"},
  };
  for (const TLayoutCase& c : cases) {
    TLogLineInfo info;
    info.Time = c.Time;
    info.Kind = c.Kind;
    info.Process = c.Process;
    info.Thread = c.Thread;
    info.SourceFile = c.File;
    info.SourceLine = c.Line;
    EXPECT_EQ(CStdDisplayer::formatLine(info, "hello\n"), c.Std) << c.Name;
    EXPECT_EQ(CFileDisplayer::formatLine(info, "hello\n"), c.FileForm) << c.Name;
    EXPECT_EQ(CMsgBoxDisplayer::formatLine(info, "hello\n"), c.MsgBox) << c.Name;
  }
}

TEST(LineLayout, FileFormStartsWithTheLocalDate) {
  TLogLineInfo info;
  info.Time = 1000000000;  // 2001/09/09 in every time zone but the extreme ones
  info.Kind = LogDebug;
  std::string line = CFileDisplayer::formatLine(info, "x\n");
  EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d DBG : x\n)"))) << line;
  // Only year and month are compared. The instant is 2001-09-09 01:46:40 UTC, so the local day may
  // be the 8th or the 9th, but the month is the same.
  EXPECT_EQ(line.substr(0, 7), "2001/09");
  std::string box = CMsgBoxDisplayer::formatLine(info, "x\n");
  // The first 19 characters are date and time, which both forms share; the message box form puts
  // the colon directly after the kind.
  EXPECT_EQ(box, line.substr(0, 19) + " DBG: x\n");
}

// ---------------------------------------------------------------------------

TEST_F(LoggerTest, LinesAreCutAt254CharactersPlusLineEnd) {
  CLogger log(LogInformation);
  CCaptureDisplayer cap;
  log.attachDisplayer(&cap);
  // 300 characters are cut to 255 by formatting, and the last of those becomes the line end. The
  // 254 and 253 character texts below lie on the other side of that limit and lose nothing.
  std::string longText(300, 'x');
  log.printLine("%s", longText.c_str());
  log.printLine("%s", std::string(254, 'y').c_str());
  log.printLine("%s", std::string(253, 'z').c_str());
  ASSERT_EQ(cap.Lines.size(), 3u);
  EXPECT_EQ(cap.Lines[0], std::string(254, 'x') + "\n");
  EXPECT_EQ(cap.Lines[1], std::string(254, 'y') + "\n");
  EXPECT_EQ(cap.Lines[2], std::string(253, 'z') + "\n");
}

TEST_F(LoggerTest, PartialLineIsCompletedByAnyLoggerWithTheFirstPartsInfo) {
  CLogger first(LogWarning), second(LogInformation);
  CCaptureDisplayer cap;
  first.attachDisplayer(&cap);
  second.attachDisplayer(&cap);
  first.setPosition(11, "first.cpp");
  // No line end, so nothing is output and the lock of "first" stays held by the pending line.
  first.print("abc");
  EXPECT_TRUE(cap.Lines.empty());
  second.setPosition(22, "second.cpp");
  second.printLine("def");
  ASSERT_EQ(cap.Lines.size(), 1u);
  EXPECT_EQ(cap.Lines[0], "abcdef\n");
  EXPECT_EQ(cap.Infos[0].Kind, LogWarning);
  EXPECT_EQ(cap.Infos[0].SourceLine, 11);
  EXPECT_STREQ(cap.Infos[0].SourceFile, "first.cpp");

  // Both position locks were let go: another thread can log with a position.
  std::thread other([&] {
    first.setPosition(1, "t.cpp");
    first.printLine("from another thread");
    second.setPosition(2, "t.cpp");
    second.printLine("again");
  });
  // If either lock were still held, the other thread would block in setPosition() and this join
  // would not return.
  other.join();
  EXPECT_EQ(cap.Lines.size(), 3u);
}

TEST_F(LoggerTest, FiltersChooseWhatReachesTheFilteredDisplayersOnly) {
  struct TCase {
    std::vector<std::string> Positive, Negative;
    const char* Text;
    bool Accepted;
  };
  const TCase cases[] = {
      {{}, {}, "anything", true},
      {{"foo", "bar"}, {}, "neither here", false},
      {{"foo", "bar"}, {}, "a bar here", true},
      {{"foo"}, {"secret"}, "foo and secret", false},
      {{}, {"secret"}, "no such word", true},
  };
  for (const TCase& c : cases) {
    // A new logger for each case, so filters do not add up from one case to the next.
    CLogger log(LogInformation);
    CCaptureDisplayer filtered, bypass;
    log.attachDisplayer(&filtered);
    log.attachDisplayer(&bypass, true);
    for (const std::string& f : c.Positive) log.addPositiveFilter(f);
    for (const std::string& f : c.Negative) log.addNegativeFilter(f);
    log.printLine("%s", c.Text);
    EXPECT_EQ(filtered.Lines.size(), c.Accepted ? 1u : 0u) << c.Text;
    // The bypass displayer gets the line whatever the filters say.
    EXPECT_EQ(bypass.Lines.size(), 1u) << c.Text;
  }
}

TEST_F(LoggerTest, RemoveFilterAndDisplayFilter) {
  CLogger log(LogInformation), target(LogInformation);
  CCaptureDisplayer cap;
  target.attachDisplayer(&cap);
  log.addPositiveFilter("a");
  log.addPositiveFilter("b");
  log.addNegativeFilter("a");
  // "a" is in both lists and goes from both, which leaves "b" as the only filter to be shown
  // between the two headings.
  log.removeFilter("a");
  log.displayFilter(target);
  ASSERT_EQ(cap.Lines.size(), 3u);
  EXPECT_EQ(cap.Lines[0], "Positive Filter(s):\n");
  EXPECT_EQ(cap.Lines[1], "'b'\n");
  EXPECT_EQ(cap.Lines[2], "Negative Filter(s):\n");
  // Null drops the remaining "b"; without that, "anything" would be refused for not containing it.
  log.removeFilter(nullptr);
  EXPECT_TRUE(log.acceptsText("anything"));
}

TEST_F(LoggerTest, AttachingTwiceWarnsAndKeepsOneEntry) {
  CLogger log(LogInformation);
  CCaptureDisplayer cap, warnings;
  // WarningLog outlives this test while the capture displayer is a local, so it is detached again
  // below.
  WarningLog->attachDisplayer(&warnings);
  log.attachDisplayer(&cap);
  log.attachDisplayer(&cap);
  log.attachDisplayer(&cap, true);  // the other list is fine
  log.attachDisplayer(nullptr);
  WarningLog->detachDisplayer(&warnings);
  log.printLine("once");
  // The displayer sits in both lists, so one printLine() reaches it twice.
  EXPECT_EQ(cap.Lines.size(), 2u);  // once filtered, once bypass
  ASSERT_EQ(warnings.Lines.size(), 2u);
  EXPECT_EQ(warnings.Lines[0], "Couldn't add the displayer, it was already added\n");
  EXPECT_EQ(warnings.Lines[1], "Trying to add a NULL displayer\n");
}

TEST_F(LoggerTest, DefaultSetupSendsDebugLinesOnlyToTheMemoryLog) {
  EXPECT_TRUE(DebugLog->attached(DefaultMemDisplayer));
  EXPECT_FALSE(DebugLog->attached(DefaultStdDisplayer));
  EXPECT_FALSE(DebugLog->attached(DefaultFileDisplayer));
  for (CLogger* l : {InfoLog, WarningLog, AssertLog, ErrorLog}) {
    EXPECT_TRUE(l->attached(DefaultStdDisplayer));
    EXPECT_TRUE(l->attached(DefaultFileDisplayer));
    EXPECT_TRUE(l->attached(DefaultMemDisplayer));
  }
  // The last eight characters include the separator, so this also shows that a directory precedes
  // the file name.
  EXPECT_EQ(DefaultFileDisplayer->getFileName().substr(DefaultFileDisplayer->getFileName().size() - 8), "/log.log");

  // The file may already hold lines of other tests, so the whole content is compared before and
  // after instead of expecting it to be empty.
  std::string before = readFile(DefaultFileDisplayer->getFileName());
  testing::internal::CaptureStdout();
  qxDebug("debug only %d", 5);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "");
  EXPECT_EQ(readFile(DefaultFileDisplayer->getFileName()), before);
  std::string mem;
  DefaultMemDisplayer->appendTo(mem);
  EXPECT_NE(mem.find("DBG"), std::string::npos);
  EXPECT_NE(mem.find("debug only 5\n"), std::string::npos);
}

TEST_F(LoggerTest, SetupRunsOnceAndASecondAttachWarns) {
  CLogger* before = InfoLog;
  // Setup has already run, so both arguments are ignored and the existing loggers stay.
  setupDebug("elsewhere/", false);
  EXPECT_EQ(InfoLog, before);
  CCaptureDisplayer warnings;
  WarningLog->attachDisplayer(&warnings);
  // Warns and returns before attaching anything; a repeated attach would add a warning per
  // displayer, and the count below would not be 1.
  initDebug2(true);
  WarningLog->detachDisplayer(&warnings);
  ASSERT_EQ(warnings.Lines.size(), 1u);
  EXPECT_EQ(warnings.Lines[0], "QXMISC::initDebug2() already called\n");
}

TEST_F(LoggerTest, InfoLineReachesStandardOutputAndLogFileByteExact) {
  std::string name = DefaultFileDisplayer->getFileName();
  // Everything past this size was added by the one line logged here.
  size_t before = readFile(name).size();
  testing::internal::CaptureStdout();
  // Has to stay directly above the qxInfo() call: the macro records the line it stands on, which
  // is this one plus 1.
  int line = __LINE__ + 1;
  qxInfo("value=%d", 12);
  std::string out = testing::internal::GetCapturedStdout();
  std::string proc = executableName();
  std::string thread = std::to_string(currentThreadId());
  while (thread.size() < 5) thread = " " + thread;
  // Standard output names the process after the position; the file form below puts it before the
  // kind and adds date and time.
  EXPECT_EQ(out, "INF" + thread + " log_test.cpp " + std::to_string(line) + " " + proc + " : value=12\n");
  std::string added = readFile(name).substr(before);
  // The header is optional because it comes only with the displayer's first line, which an earlier
  // test may already have written.
  std::regex expected("(\nLog Starting \\[\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\]\n)?"
                      "\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d " +
                      std::regex_replace(proc, std::regex("\\."), "\\.") + " INF" + thread + " log_test\\.cpp " +
                      std::to_string(line) + " : value=12\n");
  EXPECT_TRUE(std::regex_match(added, expected)) << added;
}

TEST_F(LoggerTest, MemoryDisplayerKeepsTheLast51Lines) {
  CLogger log(LogInformation);
  CMemDisplayer mem("MEM");
  log.attachDisplayer(&mem, true);
  for (int i = 0; i < 60; ++i) log.printLine("line %d", i);
  EXPECT_EQ(mem.lineCount(), 51u);
  std::string all;
  mem.appendTo(all);
  EXPECT_EQ(all.find("line 8\n"), std::string::npos);
  EXPECT_NE(all.find("line 9\n"), std::string::npos);
  EXPECT_NE(all.find("line 59\n"), std::string::npos);
}

TEST_F(LoggerTest, MemoryDumpPassesStoredLinesAsTextNotFormats) {
  CLogger log(LogInformation), target(LogInformation);
  CMemDisplayer mem("MEM");
  CCaptureDisplayer cap;
  log.attachDisplayer(&mem, true);
  target.attachDisplayer(&cap);
  // Logged through "%s", so the stored text itself holds percent signs; a dump that used it as a
  // format would change it or read missing arguments.
  log.printLine("%s", "100%s sure %n");
  // A stored line is its prefix and up to 254 characters: past 255 in all.
  const std::string longText(250, 'x');
  log.printLine("%s", longText.c_str());
  mem.dumpTo(&target);
  ASSERT_GE(cap.Lines.size(), 10u);
  EXPECT_EQ(cap.Lines[1], "----------------------------------------- display MemDisplayer history -------\n");
  bool found = false;
  for (auto& l : cap.Lines)
    if (l.find("100%s sure %n\n") != std::string::npos) found = true;
  EXPECT_TRUE(found);
  bool whole = false;
  // The compared tail is 252 characters: one space, 250 times 'x' and the line end. A size above
  // 255 shows that the usual cut was not applied to the dump.
  for (auto& l : cap.Lines)
    if (l.size() > 255 && l.compare(l.size() - 252, 252, " " + longText + "\n") == 0) whole = true;
  EXPECT_TRUE(whole) << "the long line lost its end";
  EXPECT_EQ(cap.Lines.back(),
            "------------------------------------------------------------------------------\n");
}

// ---------------------------------------------------------------------------

TEST_F(LoggerTest, FileIsMovedAsideBeyondFiveMillionBytes) {
  std::string name = tempName("rotate");
  // Drops the four characters of ".log", so that a number can be put before the extension.
  std::string base = name.substr(0, name.size() - 4);
  std::remove(name.c_str());
  std::remove((base + "000.log").c_str());
  std::remove((base + "001.log").c_str());
  {
    std::ofstream f(name.c_str(), std::ios::binary);
    // One byte past the limit, the smallest size that is moved.
    f << std::string(5000001, 'a');
  }
  {
    // With "000" taken, the displayer has to go on to "001" and leave this file as it is.
    std::ofstream taken((base + "000.log").c_str(), std::ios::binary);
    taken << "taken";
  }
  CLogger log(LogInformation);
  CFileDisplayer fd(name, false, "ROT");
  log.attachDisplayer(&fd);
  log.printLine("first");
  log.printLine("second");

  struct stat st;
  ASSERT_EQ(stat((base + "001.log").c_str(), &st), 0);
  // The size is unchanged, so the file was moved before "first" was written, not after.
  EXPECT_EQ(st.st_size, 5000001);
  EXPECT_EQ(readFile(base + "000.log"), "taken");
  std::string now = readFile(name);
  // The displayer had not written a line yet: the new file gets the header.
  EXPECT_EQ(now.find("\nLog Starting ["), 0u);
  EXPECT_NE(now.find(" : first\n"), std::string::npos);
  EXPECT_NE(now.find(" : second\n"), std::string::npos);

  // Exactly at the limit nothing moves.
  {
    std::ofstream f(name.c_str(), std::ios::binary | std::ios::trunc);
    // Rewritten to exactly the limit: the comparison is strict, so "third" is appended and no
    // "002" file appears.
    f << std::string(5000000, 'b');
  }
  log.printLine("third");
  EXPECT_NE(stat((base + "002.log").c_str(), &st), 0);
  for (const char* n : {"", "000", "001"}) std::remove((base + n + ".log").c_str());
}

TEST_F(LoggerTest, EmptyFileNameWarnsAndLogsNothing) {
  CCaptureDisplayer warnings;
  // Attached before the file displayer is built, because the warning comes from its constructor.
  WarningLog->attachDisplayer(&warnings);
  CFileDisplayer fd("", false, "EMPTY");
  WarningLog->detachDisplayer(&warnings);
  ASSERT_EQ(warnings.Lines.size(), 1u);
  EXPECT_EQ(warnings.Lines[0],
            "CFileDisplayer::setParam(): Can't create file with empty filename, don't log\n");
}

// ---------------------------------------------------------------------------

TEST_F(LoggerTest, TwoThreadsLoggingWithPositionsLoseAndMixNothing) {
  std::string name = tempName("threads");
  std::remove(name.c_str());
  // One logger per thread: their position locks do not serialise each other.
  CLogger logA(LogInformation), logB(LogInformation);
  CFileDisplayer fd(name, false, "THREADS");
  logA.attachDisplayer(&fd);
  logB.attachDisplayer(&fd);
  const int PerThread = 400;
  auto writer = [&](char tag) {
    CLogger& log = tag == 'A' ? logA : logB;
    for (int i = 0; i < PerThread; ++i) {
      // The loop index doubles as the source line, so each output line can be checked for carrying
      // the position of its own text.
      log.setPosition(i, "writer.cpp");
      if (i % 3 == 0) {
        // Built from pieces: the pieces of two threads must never mix.
        log.print("%c-%d-", tag, i);
        // Only the first piece uses the position; the lock it took is kept until printLine() ends
        // the line.
        log.print("%s", "middle-");
        log.printLine("end");
      } else {
        log.printLine("%c-%d-whole", tag, i);
      }
    }
  };
  std::thread a(writer, 'A'), b(writer, 'B');
  a.join();
  b.join();

  std::istringstream in(readFile(name));
  std::string line;
  std::map<std::string, int> seen;
  int lines = 0;
  // Groups: source line, writer, index and form. Pieces of two threads run together would not fit
  // the shape.
  std::regex shape(R"(.* INF\s*\d+ writer\.cpp (\d+) : ([AB])-(\d+)-(whole|middle-end))");
  while (std::getline(in, line)) {
    if (line.empty() || line.find("Log Starting") == 0) continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
    EXPECT_EQ(m[1], m[3]) << line;  // the position belongs to the text
    // Indexes divisible by 3 were built from pieces, 134 of the 400 per thread; the others were
    // logged whole.
    EXPECT_EQ(m[4] == "middle-end", std::stoi(m[3]) % 3 == 0) << line;
    ++seen[m[2].str() + m[3].str()];
    ++lines;
  }
  EXPECT_EQ(lines, 2 * PerThread);
  // 800 lines with 800 different keys: none lost and none written twice.
  EXPECT_EQ(seen.size(), static_cast<size_t>(2 * PerThread));
  std::remove(name.c_str());
}

}  // namespace
