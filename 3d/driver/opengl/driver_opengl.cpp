#include "3d/driver/opengl/driver_opengl.h"

#include "3d/driver/opengl/gl_entry_table.h"
#include "3d/texture.h"

namespace QX3D {

// Every member has its initial value where it is declared.
CDriverGL::CDriverGL() {}

CDriverGL::~CDriverGL() {
  release();
  _TexturesUsedThisFrame.clear();
  // Buffers still here (the display was never set) go before their blocks,
  // so that each returns its vertices to a live heap.
  resetVertexArrayRange();
  delete[] _ActiveLightMapIndices;
  _ActiveLightMapIndices = nullptr;
  // _EventSources deletes the emitters it owns; then the IDriver destructor
  // checks that every registry is empty.
}

bool CDriverGL::release() {
  stopFrameTrace();
  if (!_DisplayReady) {
    // A setDisplay that threw (EBadDisplay) left its context and window.
    if (_RenderContext || _WindowHandle || _PBufferHandle) {
      releaseDisplay();
      _RenderContext = _DeviceContext = _WindowHandle = _PBufferHandle = nullptr;
    }
    return true;
  }
  // Textures the driver holds itself go first, while their links still exist.
  _TexturesUsedThisFrame.clear();
  for (auto& cube : _SpecularCubeMaps) cube.release();
  _StateCache.forgetTexEnvs();  // the next context holds nothing known
  IDriver::release();
  resetVertexArrayRange();
  releaseDisplay();
  _RenderContext = nullptr;
  _DeviceContext = nullptr;
  _WindowHandle = nullptr;
  _PBufferHandle = nullptr;
  return true;
}

void CDriverGL::releaseDisplay() {
  releaseDirectInputEmitter();
  gl().wglMakeCurrent(nullptr, nullptr);
  releaseSurface();
}

void CDriverGL::releaseSurface() {
  CGlEntryTable& g = gl();
  if (_RenderToPBuffer) {
    if (_RenderContext) g.wglDeleteContext(_RenderContext);
    if (_PBufferHandle && _DeviceContext) g.wglReleasePbufferDCARB(_PBufferHandle, _DeviceContext);
    if (_PBufferHandle) g.wglDestroyPbufferARB(_PBufferHandle);
    return;
  }
  if (_RenderContext) g.wglDeleteContext(_RenderContext);
  if (_WindowHandle) {
    if (_DeviceContext) g.ReleaseDC(_WindowHandle, _DeviceContext);
    if (_OwnsWindow) {
      // Its messages must no longer reach this driver, even if the window
      // outlived the call.
      setWindowUserData(g, _WindowHandle, nullptr);
      g.DestroyWindow(_WindowHandle);
    }
  }
  if (_ScreenModeChanged) {
    g.ChangeDisplaySettingsA(_SavedDisplayMode, 0);
    _ScreenModeChanged = false;
  }
}

IEventEmitter* CDriverGL::getEventEmitter() { return &_EventSources; }

uint32_t CDriverGL::getNumTextureStages() { return _Extensions.NumTextureStages; }

void CDriverGL::disableVertexProgramExtension() { _Extensions.ForbidNVVertexProgram = true; }
void CDriverGL::disableVertexArrayRangeExtension() { _Extensions.ForbidNVVertexArrayRange = true; }
void CDriverGL::disableTextureShaderExtension() { _Extensions.ForbidNVTextureShader = true; }

}  // namespace QX3D
