// The driver's frame trace (see gl_frame_trace.h).
#include "3d/driver/opengl/gl_frame_trace.h"

#include <cstdlib>

#include "misc/log.h"
#include "misc/platform.h"

namespace QX3D {

// Logs the entry-table calls of a set number of frames to a file. The recorder gathers lines in
// memory; each endFrame() writes and clears them, and the last one finishes the trace. finish()
// puts the earlier table back and closes the file once, whether endFrame() or the destructor gets
// there first.
CGlFrameTrace* CGlFrameTrace::fromEnvironment() {
  std::string path, frames;
  if (!QXMISC::getEnvironment("QX_GL_TRACE", &path) || path.empty()) return nullptr;
  if (CGlRecorder::active()) {
    qxWarning("GL frame trace: a recording table is already installed, no trace");
    return nullptr;
  }
  uint32_t count = 1;
  // Text that is not a number reads as 0, which the constructor turns into 1.
  if (QXMISC::getEnvironment("QX_GL_TRACE_FRAMES", &frames)) count = static_cast<uint32_t>(std::strtoul(frames.c_str(), nullptr, 10));
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file) {
    qxWarning("GL frame trace: cannot write \"%s\"", path.c_str());
    return nullptr;
  }
  return new CGlFrameTrace(file, path, count);
}

CGlFrameTrace::CGlFrameTrace(std::FILE* file, const std::string& path, uint32_t frames)
    : _File(file), _Path(path), _Frames(frames == 0 ? 1 : frames), _Done(0), _Finished(false) {
  qxInfo("GL frame trace: the calls of %u frame(s) to \"%s\"", static_cast<unsigned>(_Frames), _Path.c_str());
  // gl() has to be read before install(): afterwards it answers the recorder's own table, and the
  // stubs would forward to themselves.
  _Recorder.forwardTo(&gl());
  _Recorder.install();
}

CGlFrameTrace::~CGlFrameTrace() { finish(); }

void CGlFrameTrace::writeCalls() {
  for (const std::string& line : _Recorder.calls()) {
    std::fputs(line.c_str(), _File);
    std::fputc('\n', _File);
  }
  _Recorder.clear();
}

bool CGlFrameTrace::endFrame() {
  if (_Finished) return true;
  writeCalls();
  ++_Done;
  std::fprintf(_File, "# end of frame %u\n", static_cast<unsigned>(_Done));
  if (_Done >= _Frames) finish();
  return _Finished;
}

void CGlFrameTrace::finish() {
  if (_Finished) return;
  _Finished = true;
  _Recorder.uninstall();
  writeCalls();
  std::fclose(_File);
  _File = nullptr;
}

}  // namespace QX3D
