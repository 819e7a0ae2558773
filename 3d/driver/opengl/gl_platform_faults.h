// The faults of the OpenGL implementations the tests run on (the README's
// platform section).  Each is shown, outside the driver, by a program of its
// own in host/platform_probes/, which the tests run on every implementation;
// a check that meets one steps aside on that implementation only, saying why.
// Header-only, for the Windows tests of this directory; asks the current
// context.
// Lacks: faults of implementations other than Mesa's llvmpipe, softpipe and zink.
#pragma once
#include <string>

#include "3d/driver/opengl/gl_constants.h"
#include "3d/driver/opengl/gl_entry_table.h"

namespace QX3D {

enum class TGlFault {
  // softpipe: glReadPixels of a single-buffered pixel buffer (what the
  // off-screen display gets) answers the buffer as it was at the last flush,
  // not as drawn since (gl_front_read_probe).
  StaleOffScreenRead,
  // zink: GL_VERTEX_PROGRAM_TWO_SIDE_ARB is taken once per program; switching
  // it after the program has drawn changes nothing (gl_two_sided_probe).
  TwoSidedColourKeptPerProgram,
};

// Why a check that meets `fault` steps aside on the current context's
// implementation; empty where that implementation has not the fault.
inline std::string glFaultHere(TGlFault fault) {
  const GLubyte* name = realGlTable().glGetString(GL_RENDERER);
  const std::string renderer = name ? reinterpret_cast<const char*>(name) : "";
  switch (fault) {
    case TGlFault::StaleOffScreenRead:
      if (renderer.rfind("softpipe", 0) == 0)
        return "softpipe reads a single-buffered pixel buffer as it was at the last flush (gl_front_read_probe)";
      break;
    case TGlFault::TwoSidedColourKeptPerProgram:
      if (renderer.rfind("zink", 0) == 0)
        return "zink keeps a vertex program's first two-sided colour switch (gl_two_sided_probe)";
      break;
  }
  return "";
}

}  // namespace QX3D

// Steps the calling test aside (skipped, saying why) where the current
// implementation has the fault `f` (a TGlFault).
#define QX_STEP_ASIDE_ON(f)                                          \
  do {                                                              \
    const std::string qxStepAsideWhy = ::QX3D::glFaultHere(f);       \
    if (!qxStepAsideWhy.empty()) GTEST_SKIP() << qxStepAsideWhy;    \
  } while (0)
