// For the tests that draw through Mesa (*_win32_test.cpp of this directory):
// the check that a frame leaves OpenGL without an error.  Header-only.
#pragma once
#include <gtest/gtest.h>

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/gl_recorder.h"

namespace QX3D {

// The frame drawn so far, the buffer swap and its forced reset leave OpenGL
// without an error, as an engine that checks glGetError, or a debug context,
// needs.  Nothing to check once the driver was released (no context).
inline void expectFrameLeavesNoGlError(CDriverGL& drv) {
  if (!drv._RenderContext) return;
  drv.swapBuffers();
  EXPECT_EQ(CGlRecorder::hex(GL_NO_ERROR), CGlRecorder::hex(gl().glGetError())) << "glGetError after the frame";
}

}  // namespace QX3D
