// "log.log" shared by two driver libraries of one process, as an engine's 3D
// driver (logging on the render thread) and sound driver (on its own thread)
// share it: each library has its own support library, loggers and displayer
// lock.  Every line must arrive whole, also across the move of the file aside
// past 5,000,000 bytes.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "3d/driver.h"
#include "sound/openal/test_support_al.h"

using namespace QXSOUNDTEST;

namespace {

const char* const Text3D = "PERFORMANCE INFO: enableUsedTextureMemorySum has been set to true in CDriverGL";
const char* const TextAL = "Orv: Cannot stop null buffer; streaming not implemented";

std::string logName(int rotated) {
  if (rotated < 0) return "log.log";
  char buf[16];
  std::snprintf(buf, sizeof(buf), "log%03d.log", rotated);
  return buf;
}

bool startsWithDate(const std::string& l) {
  static const char pattern[] = "dddd/dd/dd dd:dd:dd ";
  if (l.size() < sizeof(pattern) - 1) return false;
  for (size_t i = 0; i + 1 < sizeof(pattern); ++i) {
    bool digit = std::isdigit(static_cast<unsigned char>(l[i])) != 0;
    if (pattern[i] == 'd' ? !digit : l[i] != pattern[i]) return false;
  }
  return true;
}

bool endsWith(const std::string& l, const std::string& tail) {
  return l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
}

size_t occurrences(const std::string& l, const char* what) {
  size_t n = 0;
  for (size_t at = l.find(what); at != std::string::npos; at = l.find(what, at + 1)) ++n;
  return n;
}

struct CTally {
  size_t Lines3D = 0, LinesAL = 0, Torn = 0;
  std::vector<std::string> TornSamples;

  // A whole line: a date, the prefix, " : " and one of the texts, alone.
  void read(const std::string& file) {
    std::ifstream in(file.c_str(), std::ios::binary);
    std::string l;
    while (std::getline(in, l)) {
      if (l.empty() || l.compare(0, 14, "Log Starting [") == 0) continue;
      size_t n3 = occurrences(l, Text3D), nA = occurrences(l, TextAL);
      // Pieces of another line show as a second " : ", "PERFORMANCE" or "Orv".
      bool whole = startsWithDate(l) && n3 + nA <= 1 && occurrences(l, "PERFORMANCE") == n3 &&
                   occurrences(l, "Orv") == nA && (n3 + nA == 0 || occurrences(l, " : ") == 1) &&
                   (n3 == 0 || endsWith(l, std::string(" : ") + Text3D)) &&
                   (nA == 0 || endsWith(l, std::string(" : ") + TextAL));
      if (!whole) {
        ++Torn;
        if (TornSamples.size() < 5) TornSamples.push_back(l);
      } else {
        Lines3D += n3;
        LinesAL += nA;
      }
    }
  }
};

TEST(SharedLogFile, TwoLibrariesLoggingAtOnceLoseAndTearNoLine) {
  for (int k = -1; k < 20; ++k) std::remove(logName(k).c_str());

  QXHOST::CDriverLibrary gl;
  ASSERT_TRUE(gl.load(QXHOST::executableDirectory() + "qxdriver_opengl_r.dll")) << gl.error();
  QX3D::IDriver* drv3d = gl.create<QX3D::IDriver>("QX3D_createIDriverInstance");
  ASSERT_NE(drv3d, nullptr);
  CHostedDriver al;
  ASSERT_NE(al.Driver, nullptr);
  QXSOUND::ISource* source = al.Driver->createSource();
  ASSERT_NE(source, nullptr);

  // About 115 bytes a line: 2 x 30,000 lines move the file aside once.
  const int count = 30000;
  std::thread render([&] {
    for (int i = 0; i < count; ++i) drv3d->enableUsedTextureMemorySum(true);
  });
  std::thread sound([&] {
    for (int i = 0; i < count; ++i) source->stop();
  });
  render.join();
  sound.join();
  delete source;
  delete drv3d;
  al.close();

  CTally t;
  t.read(logName(-1));
  int rotated = 0;
  for (; rotated < 20; ++rotated) {
    std::ifstream probe(logName(rotated).c_str(), std::ios::binary | std::ios::ate);
    if (!probe) break;
    // Only a file past the limit is ever moved aside.
    EXPECT_GT(static_cast<long long>(probe.tellg()), 5000000LL) << logName(rotated);
    t.read(logName(rotated));
  }
  EXPECT_EQ(rotated, 1) << "the file is moved aside once";
  EXPECT_EQ(t.Torn, 0u);
  for (const std::string& s : t.TornSamples) ADD_FAILURE() << "torn: " << s;
  EXPECT_EQ(t.Lines3D, size_t(count)) << "3D driver lines missing";
  EXPECT_EQ(t.LinesAL, size_t(count)) << "OpenAL driver lines missing";
}

}  // namespace
