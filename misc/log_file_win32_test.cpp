// One log file written by two processes at once, across the move of the file
// aside: every line arrives once and whole, and only a file past the limit is
// moved.  Each process is this program again, running the disabled writer.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "misc/displayer.h"
#include "misc/log.h"
#include "misc/log_file.h"

using namespace QXMISC;

namespace {

const char* const SharedName = "shared.log";
// Two writers add 16000 lines of more than 50 bytes, over 800000 in all. That passes the 200000
// bytes left below the limit, yet stays far from filling a second file.
const int LinesPerProcess = 8000;

std::string rotatedName(int i) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "shared%03d.log", i);
  return buf;
}

// The body of the child processes. It skips itself unless startWriter() has set the variable that
// carries the writer's tag.
TEST(LogFileWriter, DISABLED_WriteLines) {
  char tag[8] = {0};
  if (GetEnvironmentVariableA("QX_LOG_WRITER", tag, sizeof(tag)) == 0) GTEST_SKIP();
  CLogger log(LogInformation);
  CFileDisplayer fd(SharedName, false, "WRITER");
  log.attachDisplayer(&fd);
  for (int i = 0; i < LinesPerProcess; ++i) log.printLine("writer %s line %d", tag, i);
}

// Returns the process handle, which the caller has to close, or null on failure. The child gets a
// copy of the environment when it is created, so the variable can be removed right after.
HANDLE startWriter(const char* tag) {
  char exe[MAX_PATH + 1] = {0};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string cmd = std::string("\"") + exe +
                    "\" --gtest_also_run_disabled_tests --gtest_filter=LogFileWriter.DISABLED_WriteLines";
  SetEnvironmentVariableA("QX_LOG_WRITER", tag);
  STARTUPINFOA si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  BOOL ok = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableA("QX_LOG_WRITER", nullptr);
  if (!ok) return nullptr;
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

TEST(LogFile, TwoProcessesKeepEveryLineWholeAcrossTheMoveAside) {
  // Leftovers of an earlier run would be counted as lines or as moved files.
  std::remove(SharedName);
  for (int i = 0; i < 10; ++i) std::remove(rotatedName(i).c_str());
  {
    // Just below the limit: the file is moved aside while both write.
    std::ofstream f(SharedName, std::ios::binary);
    f << std::string(CFileDisplayer::RotationSize - 200000, '.') << "\n";
  }
  HANDLE writers[2] = {startWriter("A"), startWriter("B")};
  ASSERT_NE(writers[0], nullptr);
  ASSERT_NE(writers[1], nullptr);
  ASSERT_EQ(WaitForMultipleObjects(2, writers, TRUE, 300000), WAIT_OBJECT_0);
  for (HANDLE h : writers) {
    DWORD code = 1;
    GetExitCodeProcess(h, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(h);
  }

  // Matches a whole line, so a cut or merged entry fails. No position was set, hence no source
  // file between thread and colon.
  const std::regex whole(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d \S+ INF +\d+ : writer ([AB]) line (\d+))");
  std::set<std::string> seen;
  size_t torn = 0, duplicated = 0;
  int rotated = 0;
  // -1 stands for the live file, 0 to 9 for the names it may have been moved to.
  for (int k = -1; k < 10; ++k) {
    std::string name = k < 0 ? SharedName : rotatedName(k);
    std::ifstream in(name.c_str(), std::ios::binary);
    if (!in) continue;
    if (k >= 0) {
      ++rotated;
      EXPECT_GT(logFileSize(name), static_cast<int64_t>(CFileDisplayer::RotationSize)) << name;
    }
    std::string l;
    std::smatch m;
    while (std::getline(in, l)) {
      // Skips what the writers did not log: blank lines, the displayer's header and the filler
      // dots.
      if (l.empty() || l.compare(0, 14, "Log Starting [") == 0 || l.find_first_not_of('.') == std::string::npos)
        continue;
      if (!std::regex_match(l, m, whole)) {
        // Reports the first five torn lines only, but counts them all.
        if (torn++ < 5) ADD_FAILURE() << "torn: " << l;
        continue;
      }
      // Writer and number form the key, such as "A12"; a failed insert means the line arrived
      // twice.
      if (!seen.insert(m[1].str() + m[2].str()).second) ++duplicated;
    }
  }
  EXPECT_EQ(rotated, 1);
  EXPECT_EQ(torn, 0u);
  EXPECT_EQ(duplicated, 0u);
  EXPECT_EQ(seen.size(), 2u * LinesPerProcess) << "lines missing";
}

// Every spelling of one file names one lock.
TEST(LogFile, LockNameFollowsTheFullPath) {
  // Relative path, other case and backslash resolve and fold to one full path, so the hash is the
  // same.
  EXPECT_EQ(CLogFileLock::lockName("log.log"), CLogFileLock::lockName(".\\LOG.log"));
  EXPECT_EQ(CLogFileLock::lockName("log.log"), CLogFileLock::lockName(fullLogPath("log.log")));
  EXPECT_NE(CLogFileLock::lockName("log.log"), CLogFileLock::lockName("other.log"));
}

}  // namespace
