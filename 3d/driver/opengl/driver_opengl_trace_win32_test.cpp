// The frame trace on Mesa through Wine: with QX_GL_TRACE set, the calls of
// the next QX_GL_TRACE_FRAMES frames after setDisplay land in the file, one
// per line in the recorder's form, each frame closed by its end line; the
// real table is installed again afterwards; without the variable nothing is
// installed and no file is written.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/gl_entry_table.h"
#include "misc/report_window_driver_win32.h"

namespace QX3D {
namespace {

std::vector<std::string> linesOf(const char* path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t countOf(const std::vector<std::string>& lines, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& l : lines) n += l.compare(0, prefix.size(), prefix) == 0;
  return n;
}

// Three frames of one clear each, on an off-screen display.
void threeFrames(CDriverGL& d) {
  ASSERT_TRUE(d.init());
  ASSERT_TRUE(d.setDisplay(nullptr, CDisplayMode(32, 32, 32, true, true)));
  for (uint8_t f = 1; f <= 3; ++f) {
    d.clearColorBuffer(CColorRGBA(f, 0, 0, 255));
    if (f == 2) {
      EXPECT_NE(&gl(), &realGlTable()) << "the trace is installed while it runs";
    }
    d.swapBuffers();
  }
}

TEST(FrameTrace, WritesTheCallsOfTheNextFramesThenStepsAside) {
  const char* path = "qx_frame_trace.txt";
  std::remove(path);
  {
    QXTEST::CScopedEnvironment trace("QX_GL_TRACE", path);
    QXTEST::CScopedEnvironment frames("QX_GL_TRACE_FRAMES", "2");
    CDriverGL d;
    threeFrames(d);
    EXPECT_EQ(&gl(), &realGlTable()) << "the real table is back after the last traced frame";
    d.release();
  }
  std::vector<std::string> lines = linesOf(path);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(countOf(lines, "# end of frame"), 2u);
  EXPECT_EQ(lines.back(), "# end of frame 2");
  // Each frame: its clear (colour 1/255 then 2/255) and its swap, answered.
  EXPECT_EQ(countOf(lines, "glClear(0x4000)"), 2u);
  EXPECT_EQ(countOf(lines, "SwapBuffers(h1) -> 1"), 2u);
  std::ostringstream frame1;
  frame1 << "glClearColor(" << 1 / 255.0f << ", 0, 0, 1)";
  EXPECT_EQ(countOf(lines, frame1.str()), 1u);
  EXPECT_EQ(countOf(lines, "glClearColor(0.0117647"), 0u) << "the third frame is not traced";
  EXPECT_EQ(countOf(lines, "wglMakeCurrent"), 0u) << "neither setDisplay nor release is traced";
}

TEST(FrameTrace, OffWithoutTheVariable) {
  const char* path = "qx_frame_trace_off.txt";
  std::remove(path);
  QXTEST::CScopedEnvironment trace("QX_GL_TRACE", nullptr);
  CDriverGL d;
  ASSERT_TRUE(d.init());
  ASSERT_TRUE(d.setDisplay(nullptr, CDisplayMode(32, 32, 32, true, true)));
  EXPECT_EQ(&gl(), &realGlTable());
  d.swapBuffers();
  d.release();
  EXPECT_EQ(std::fopen(path, "r"), nullptr);
}

}  // namespace
}  // namespace QX3D
