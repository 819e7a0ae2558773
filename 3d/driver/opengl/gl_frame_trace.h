// CGlFrameTrace: what a frame really sent.  With the environment variable
// QX_GL_TRACE naming a file, the driver writes there every OpenGL, WGL and
// window-system call of the next QX_GL_TRACE_FRAMES frames (default 1) after
// setDisplay, in the recording stand-in's text form (gl_recorder.h: one call
// per line, "glEnable(0x0B71)", "SwapBuffers(h1) -> 1"), each frame followed
// by a line "# end of frame N".  A frame ends with its swapBuffers (the swap
// and the state reset after it included).
//
// Free when off: without the variable nothing is installed.  While tracing,
// the recorder's table is the installed entry table (every call forwarded to
// the table that was installed before, and its answer recorded); after the
// last frame the previous table is installed again.  The calls themselves
// never test whether a trace runs.
//
// Lacks: tracing a second display of the same driver (set again when the
// display is set again); the texture bytes of uploads (pointers print "ptr").
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "3d/driver/opengl/gl_recorder.h"

namespace QX3D {

class CGlFrameTrace {
 public:
  // The trace the environment asks for, started; null when QX_GL_TRACE is
  // not set, the file cannot be written (a warning) or a recorder is already
  // installed.
  static CGlFrameTrace* fromEnvironment();

  // Starts recording `frames` frames into `path` (frames 0 counts as 1).
  CGlFrameTrace(std::FILE* file, const std::string& path, uint32_t frames);
  // Writes what the current frame recorded so far and restores the table.
  ~CGlFrameTrace();
  CGlFrameTrace(const CGlFrameTrace&) = delete;
  CGlFrameTrace& operator=(const CGlFrameTrace&) = delete;

  // After a frame's last call: writes its lines; true once the last frame is
  // written and the previous table is back.
  bool endFrame();
  bool finished() const { return _Finished; }

 private:
  void writeCalls();
  void finish();

  CGlRecorder _Recorder;
  std::FILE* _File;
  std::string _Path;
  uint32_t _Frames;
  uint32_t _Done;
  bool _Finished;
};

}  // namespace QX3D
