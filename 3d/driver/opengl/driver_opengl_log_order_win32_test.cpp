// "log.log" read back while it is written, as an engine-style host reads it:
// the driver library (loaded by file name, with its own support library and
// file displayer) logs its vertex-program lines and the host logs its own,
// one after the other on one thread, while a second host thread logs as well
// and a third reads the file over and over.  In every read, each thread's
// lines stand once each and in the order that thread logged them.
//
// Lacks: error and assert lines (their entries carry the memory log, whose
// copies of earlier lines stand after them by design).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "3d/driver.h"
#include "3d/vertex_program.h"
#include "host/driver_library.h"
#include "misc/log.h"

using namespace QX3D;

namespace {

// Programs of at most 121 lines: 128 instructions are the most a program holds.
const int Programs = 120;
const int OtherLines = 400;
const char* const DriverText = "Vertex program syntax error line ";
const char* const HostText = "host line ";
const char* const OtherText = "other thread line ";

// A program that the driver refuses at line `line` (2 or more): line - 2 good
// instructions after the header, then an unknown one.
std::string programFailingAt(int line) {
  std::string text = "!!VP1.0\n";
  for (int k = 2; k < line; ++k) text += "MOV o[HPOS], v[OPOS];\n";
  return text + "FOO o[COL0], c[1];\nEND\n";
}

// The number after `what` in `line`, or -1 when `what` is not in it.
int numberAfter(const std::string& line, const char* what) {
  size_t at = line.find(what);
  if (at == std::string::npos) return -1;
  return std::atoi(line.c_str() + at + std::string(what).size());
}

// The lines of one read of the file, in file order, as the tokens "D n" (the
// driver's line of a program failing at n), "H n" (the host thread) and
// "O n" (the other thread); a last line without its line end is still being
// written and is left out.
struct CRead {
  std::vector<int> Driver, Host, Other;
  std::vector<std::string> MainThread;  // "D n" and "H n" in file order
};

CRead readLog() {
  CRead r;
  std::ifstream in("log.log", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  size_t end = text.rfind('\n');
  text = end == std::string::npos ? std::string() : text.substr(0, end + 1);
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) {
    int n;
    if ((n = numberAfter(l, DriverText)) >= 0) {
      r.Driver.push_back(n);
      r.MainThread.push_back("D " + std::to_string(n));
    } else if ((n = numberAfter(l, HostText)) >= 0) {
      r.Host.push_back(n);
      r.MainThread.push_back("H " + std::to_string(n));
    } else if ((n = numberAfter(l, OtherText)) >= 0) {
      r.Other.push_back(n);
    }
  }
  return r;
}

// The main thread's lines in the order logged: the driver's line for the
// program failing at line k + 2, then the host's line k.
std::vector<std::string> mainThreadOrder() {
  std::vector<std::string> order;
  for (int k = 0; k < Programs; ++k) {
    order.push_back("D " + std::to_string(k + 2));
    order.push_back("H " + std::to_string(k));
  }
  return order;
}

// Whether `got` is the start of `all`.
template <class T>
bool isPrefix(const std::vector<T>& got, const std::vector<T>& all) {
  return got.size() <= all.size() && std::equal(got.begin(), got.end(), all.begin());
}

std::vector<int> upTo(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(i);
  return v;
}

TEST(LogFileAsTheEngineReadsIt, EachThreadsLinesOnceAndInOrderInEveryRead) {
  std::remove("log.log");
  QXHOST::CDriverLibrary lib;
  ASSERT_TRUE(lib.load(QXHOST::executableDirectory() + "qxdriver_opengl_r.dll")) << lib.error();
  IDriver* drv = lib.create<IDriver>("QX3D_createIDriverInstance");
  ASSERT_NE(drv, nullptr);
  ASSERT_TRUE(drv->init());
  ASSERT_TRUE(drv->setDisplay(nullptr, CDisplayMode(64, 64, 32, true, true)));
  ASSERT_TRUE(drv->supportsVertexProgram());

  const std::vector<std::string> order = mainThreadOrder();
  std::atomic<bool> done(false);
  std::atomic<int> reads(0);
  int badReads = 0;
  std::string firstBad;
  std::thread reader([&] {
    while (!done.load()) {
      CRead r = readLog();
      ++reads;
      if (!isPrefix(r.MainThread, order) || !isPrefix(r.Other, upTo(OtherLines))) {
        if (badReads++ == 0) {
          for (const std::string& t : r.MainThread) firstBad += t + ", ";
          firstBad += "| other: " + std::to_string(r.Other.size()) + " lines";
        }
      }
    }
  });
  std::thread other([] {
    for (int i = 0; i < OtherLines; ++i) qxInfo("%s%d", OtherText, i);
  });
  std::vector<CVertexProgramCode> programs;
  for (int k = 0; k < Programs; ++k) programs.emplace_back(programFailingAt(k + 2));
  for (int k = 0; k < Programs; ++k) {
    // Halfway, a whole read of the file while it is being written, however
    // busy the machine is.
    if (k == Programs / 2)
      for (const int before = reads.load(); reads.load() < before + 2;) std::this_thread::yield();
    EXPECT_FALSE(drv->activateVertexProgram(&programs[k]));
    qxInfo("%s%d", HostText, k);
  }
  other.join();
  done = true;
  reader.join();
  EXPECT_TRUE(drv->release());
  delete drv;

  CRead last = readLog();
  EXPECT_EQ(last.MainThread, order);
  EXPECT_EQ(last.Other, upTo(OtherLines));
  EXPECT_EQ(badReads, 0) << "of " << reads.load() << " reads; the first: " << firstBad;
}

}  // namespace
