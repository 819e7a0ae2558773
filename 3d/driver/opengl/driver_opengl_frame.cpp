// Frame operations: clears, the buffer swap with its full reset of stages and
// states, viewport and scissor, fill mode, forced normalisation, read-back and
// write-back of the colour and depth buffers, copies into textures, the
// statistics of the frame, the descriptions, the capability getters, the
// blend colour and the message box.
//
// Lacks: nothing of the frame operations is left out.
#include <cmath>
#include <cstdio>

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/gl_frame_trace.h"
#include "3d/texture.h"
#include "misc/bitmap.h"
#include "misc/debug.h"
#include "misc/log.h"

namespace QX3D {

// Issues the frame-level GL calls through gl() and keeps the driver's own records in step with
// them. swapBuffers closes a frame: it presents the image, puts texture stages and cached states
// back to defaults, and clears the per-frame counters, so statistics must be read before it.
// Rectangles are scaled to or clipped against the render size before GL sees them. Code that
// changes GL behind _StateCache, the stage texture arrays or _TextureShaderOn has to correct those
// records, or later calls would trust stale values.
static void colorToFloats(CColorRGBA c, float out[4]) {
  const float k = 1.f / 255.f;
  out[0] = c.R * k;
  out[1] = c.G * k;
  out[2] = c.B * k;
  out[3] = c.A * k;
}

bool CDriverGL::clearColorBuffer(CColorRGBA color) {
  float f[4];
  colorToFloats(color, f);
  gl().glClearColor(f[0], f[1], f[2], f[3]);
  // The scissor box and colour mask in force still limit what this clears.
  gl().glClear(GL_COLOR_BUFFER_BIT);
  return true;
}

bool CDriverGL::clearDepthBuffer(float z) {
  gl().glClearDepth(z);
  // GL skips the depth clear while depth writes are masked off. The change goes through the cache
  // so that its record stays right, and depth writing remains enabled afterwards.
  _StateCache.enableZWrite(true);
  gl().glClear(GL_DEPTH_BUFFER_BIT);
  return true;
}

bool CDriverGL::swapBuffers() {
  fenceHardwareBuffersAtSwap();
  pollInputDevices();
  gl().SwapBuffers(_DeviceContext);
  resetStages();
  _StateCache.forceDefaults(inlGetNumTextStages());
  // The test avoids sending a texture shader enum to a GL that may not know it.
  if (_TextureShaderOn) {
    gl().glDisable(GL_TEXTURE_SHADER_NV);
    _TextureShaderOn = false;
  }
  // The stages and states were just reset, so no material can count as set up any more.
  _CurrentMaterial = nullptr;
  _PrimitiveCountersIn.reset();
  _PrimitiveCountersOut.reset();
  _SetupMaterialCount = 0;
  _SetupModelMatrixCount = 0;
  // Drops the strong references held for this frame; sumUsedTextureMemory returns 0 until textures
  // are used again.
  _TexturesUsedThisFrame.clear();
  // Comes last, so the reset calls above are made before the trace is told that the frame ended.
  if (_FrameTrace) endFrameTrace();
  return true;
}

void CDriverGL::startFrameTrace() {
  // Deletes a running trace first, since the pointer is about to be overwritten and the driver
  // owns what it points to.
  stopFrameTrace();
  _FrameTrace = CGlFrameTrace::fromEnvironment();
}

void CDriverGL::endFrameTrace() {
  // Needs a trace to exist, which swapBuffers checks. A true result from endFrame means the trace
  // is finished, and it is deleted at once.
  if (_FrameTrace->endFrame()) stopFrameTrace();
}

void CDriverGL::stopFrameTrace() {
  // Deleting null does nothing, so this may be called with no trace running; clearing the pointer
  // prevents a second delete.
  delete _FrameTrace;
  _FrameTrace = nullptr;
}

// ---------------------------------------------------------------------------
// Rectangles and modes

static int32_t clampInt(int64_t v, int64_t lo, int64_t hi) {
  // Takes 64-bit input so that callers can add positions and sizes without overflow before
  // clamping. The lower bound must not exceed the upper one.
  return static_cast<int32_t>(v < lo ? lo : (v > hi ? hi : v));
}

void CDriverGL::setViewport(const CNormViewport& vp) {
  if (!_WindowHandle && !_RenderToPBuffer) return;
  uint32_t uw = 0, uh = 0;
  getRenderSize(uw, uh);
  // Signed 64-bit copies keep later subtractions and negative positions from wrapping, as they
  // would in uint32_t.
  int64_t w = uw, h = uh;
  int32_t x = clampInt(static_cast<int64_t>(w * vp.X), 0, w);
  int32_t y = clampInt(static_cast<int64_t>(h * vp.Y), 0, h);
  // Limited to what is left to the right of x. For a width of 800, X 0.75 and Width 0.5 give x 600
  // and 400 wanted pixels, cut to 200.
  int32_t width = clampInt(static_cast<int64_t>(w * vp.Width), 0, w - x);
  int32_t height = clampInt(static_cast<int64_t>(h * vp.Height), 0, h - y);
  gl().glViewport(x, y, width, height);
}

void CDriverGL::setScissor(const CNormScissor& sc) {
  if (sc.X == 0 && sc.Width == 1 && sc.Height == 1) {
    gl().glDisable(GL_SCISSOR_TEST);
    return;
  }
  // Placed after the disable above, so switching the scissor off works even without a window or
  // pbuffer.
  if (!_WindowHandle && !_RenderToPBuffer) return;
  uint32_t uw = 0, uh = 0;
  getRenderSize(uw, uh);
  int64_t w = uw, h = uh;
  int32_t x = clampInt(static_cast<int64_t>(std::floor(w * sc.X + 0.5)), 0, w);
  int32_t y = clampInt(static_cast<int64_t>(std::floor(h * sc.Y + 0.5)), 0, h);
  // The far edge is rounded, not the width, so neighbouring rectangles meet without gap or
  // overlap. On 101 pixels, a left half ends at floor(50.5 + 0.5) = 51, and a right half starting
  // at 0.5 begins at 51 too.
  int32_t x2 = clampInt(static_cast<int64_t>(std::floor((sc.X + sc.Width) * w + 0.5)), 0, w);
  int32_t y2 = clampInt(static_cast<int64_t>(std::floor((sc.Y + sc.Height) * h + 0.5)), 0, h);
  // If the far edge lies before the near one, the size becomes 0; GL rejects negative sizes.
  gl().glScissor(x, y, clampInt(x2 - x, 0, w), clampInt(y2 - y, 0, h));
  gl().glEnable(GL_SCISSOR_TEST);
}

void CDriverGL::setFillMode(TPolygonMode mode) {
  IDriver::setFillMode(mode);
  switch (mode) {
    case Filled: gl().glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); break;
    case Line: gl().glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); break;
    case Point: gl().glPolygonMode(GL_FRONT_AND_BACK, GL_POINT); break;
    default: break;
  }
}

void CDriverGL::forceNormalize(bool normalize) {
  _ForceNormalize = normalize;
  // Forcing takes effect at once, but lifting it only clears the request and leaves GL_NORMALIZE
  // as it is. _NormalizeEnabled mirrors the GL state and saves a repeated enable.
  if (normalize && !_NormalizeEnabled) {
    _NormalizeEnabled = true;
    gl().glEnable(GL_NORMALIZE);
  }
}

bool CDriverGL::isNormalizeForced() const { return _ForceNormalize; }

// ---------------------------------------------------------------------------
// Screen access

// Clips the rectangle to the render area in place; false when it is empty.
static bool clipToRenderArea(CPixelRect& r, uint32_t uw, uint32_t uh) {
  int64_t w = uw, h = uh;
  int64_t x = clampInt(r.X, 0, w), y = clampInt(r.Y, 0, h);
  // Adds the width to the unclipped X, so the part hanging off the left is lost: X -10 and Width
  // 50 give x 0 and right 40. The lower bound x keeps the difference from going negative.
  int64_t right = clampInt(static_cast<int64_t>(r.X) + r.Width, x, w);
  int64_t top = clampInt(static_cast<int64_t>(r.Y) + r.Height, y, h);
  r = CPixelRect(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<uint32_t>(right - x),
                 static_cast<uint32_t>(top - y));
  return r.Width != 0 && r.Height != 0;
}

void CDriverGL::readColorBufferRect(CBitmap& bitmap, CPixelRect& rect) {
  // Done before clipping, so an empty rectangle leaves an empty bitmap and not the old picture.
  bitmap.reset(CBitmap::RGBA);
  uint32_t w = 0, h = 0;
  getRenderSize(w, h);
  // The caller's rectangle is shrunk in place, which tells it what area was really read.
  if (!clipToRenderArea(rect, w, h)) return;
  // Must precede the read, because glReadPixels writes width * height * 4 bytes straight into this
  // storage. GL delivers the bottom row first.
  bitmap.resize(rect.Width, rect.Height, CBitmap::RGBA);
  gl().glReadPixels(rect.X, rect.Y, rect.Width, rect.Height, GL_RGBA, GL_UNSIGNED_BYTE, bitmap.getPixels(0).data());
}

void CDriverGL::readColorBuffer(CBitmap& bitmap) {
  uint32_t w = 0, h = 0;
  getRenderSize(w, h);
  CPixelRect r(0, 0, w, h);
  readColorBufferRect(bitmap, r);
}

void CDriverGL::readDepthBufferRect(std::vector<float>& depth, CPixelRect& rect) {
  depth.clear();
  uint32_t w = 0, h = 0;
  getRenderSize(w, h);
  if (!clipToRenderArea(rect, w, h)) return;
  // The cast makes the product size_t, so it is not computed in 32 bits.
  depth.resize(static_cast<size_t>(rect.Width) * rect.Height);
  // Scale 1 and bias 0 make the read return the stored depths unchanged, whatever transfer
  // settings were in force.
  gl().glPixelTransferf(GL_DEPTH_SCALE, 1.0f);
  gl().glPixelTransferf(GL_DEPTH_BIAS, 0.0f);
  gl().glReadPixels(rect.X, rect.Y, rect.Width, rect.Height, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
}

void CDriverGL::readDepthBuffer(std::vector<float>& depth) {
  uint32_t w = 0, h = 0;
  getRenderSize(w, h);
  CPixelRect r(0, 0, w, h);
  readDepthBufferRect(depth, r);
}

bool CDriverGL::writeColorBuffer(CBitmap& bitmap) {
  uint32_t w = 0, h = 0;
  getRenderSize(w, h);
  // Nothing is scaled or converted: the bitmap must match the render size exactly and be RGBA.
  if (bitmap.getWidth(0) != w || bitmap.getHeight(0) != h || bitmap.getPixelFormat() != CBitmap::RGBA) return false;
  // glDrawPixels reads this many bytes without knowing the buffer's length; 800 by 600 needs
  // 1,920,000.
  if (bitmap.getPixels(0).size() < static_cast<size_t>(w) * h * 4) return false;
  gl().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl().glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, bitmap.getPixels(0).data());
  return true;
}

void CDriverGL::copyColorBufferToTexture(ITexture* tex, uint32_t level, uint32_t offsetX, uint32_t offsetY,
                                         uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  if (!tex) return;
  qxAssert(!tex->isTextureCube());
  bool compressed;
  getTextureGlFormat(*tex, _ForceTextureCompression, _Extensions.EXTTextureCompressionS3TC, compressed);
  qxAssert(!compressed);
  // Runs before the driver record is fetched, so that the record read below reflects the set-up
  // texture.
  setupTexture(*tex);
  CTextureDrvInfosGL* rec =
      tex->_DrvShare ? static_cast<CTextureDrvInfosGL*>(tex->_DrvShare->_TexDrvInfos.get()) : nullptr;
  if (!rec) return;
  // Unit 0 must be active first, since glBindTexture acts on the active unit.
  _StateCache.activeTextureARB(0);
  _StateCache.setTextureMode(CGLStateCache::Texture2D);
  gl().glBindTexture(GL_TEXTURE_2D, rec->GlName);
  gl().glCopyTexSubImage2D(GL_TEXTURE_2D, level, offsetX, offsetY, x, y, width, height);
  _StateCache.setTextureMode(CGLStateCache::TextureDisabled);
  // The direct bind replaced whatever stage 0 held. Forgetting both records keeps later code from
  // believing the old texture is still bound.
  _StageTexture[0] = nullptr;
  _StageTextureGL[0] = nullptr;
}

// ---------------------------------------------------------------------------
// Statistics

void CDriverGL::getPrimitiveCounters(CPrimitiveCounters& in, CPrimitiveCounters& out) {
  in = _PrimitiveCountersIn;
  out = _PrimitiveCountersOut;
}

uint32_t CDriverGL::getAllocatedTextureMemory() { return _AllocatedTextureMemory; }
uint32_t CDriverGL::getSetupMaterialCount() { return _SetupMaterialCount; }
uint32_t CDriverGL::getSetupModelMatrixCount() { return _SetupModelMatrixCount; }

void CDriverGL::enableUsedTextureMemorySum(bool enable) {
  if (enable) qxInfo("PERFORMANCE INFO: enableUsedTextureMemorySum has been set to true in CDriverGL\n");
  _SumTextureMemoryUsed = enable;
}

uint32_t CDriverGL::sumUsedTextureMemory() {
  uint32_t sum = 0;
  for (const QXMISC::CStrongPtr<ITexture>& t : _TexturesUsedThisFrame) {
    // Textures without a driver record add nothing to the sum.
    if (!t->_DrvShare || !t->_DrvShare->_TexDrvInfos) continue;
    sum += static_cast<CTextureDrvInfosGL*>(t->_DrvShare->_TexDrvInfos.get())->MemorySize;
  }
  return sum;
}

// ---------------------------------------------------------------------------
// Descriptions and capabilities

uint32_t CDriverGL::getDriverRevision() { return 7; }
const char* CDriverGL::getDriverDescription() { return "Opengl 1.2 Qelt Driver"; }

bool CDriverGL::supportsTextureShaders() const { return _Extensions.NVTextureShader; }
bool CDriverGL::supportsTextureAddressingMode(TTexAddressingMode /*mode*/) const {
  return _Extensions.NVTextureShader;
}

void CDriverGL::setTextureOffsetMatrix(uint32_t stage, const float mat[4]) {
  // Without the extension the request is silently ignored, before the stage is even checked.
  if (!supportsTextureShaders()) return;
  typedef unsigned int uint;
  qxAssert(stage < (uint) inlGetNumTextStages());
  if (stage >= inlGetNumTextStages()) return;
  // glTexEnv changes the active unit only, so the stage has to be selected first.
  _StateCache.activeTextureARB(stage);
  gl().glTexEnvfv(GL_TEXTURE_SHADER_NV, GL_OFFSET_TEXTURE_MATRIX_NV, mat);
}

bool CDriverGL::supportsPerPixelLighting(bool specular) const {
  return specular ? _SupportPerPixelShader : _SupportPerPixelShaderNoSpec;
}

void CDriverGL::computePerPixelLightingSupport() {
  // The extension flags are read here and the results stored, so this must run after detection.
  // With two stages only the diffuse kind is supported, with three or more both are.
  bool base = _Extensions.NVTextureEnvCombine4 && _Extensions.ARBTextureCubeMap && vertexProgramsPresent();
  uint32_t stages = CDriverGL::getNumTextureStages();
  // The specular kind binds stages 0 to 2; the diffuse kind stages 0 and 1.
  _SupportPerPixelShader = base && stages >= 3;
  _SupportPerPixelShaderNoSpec = base && stages >= 2;
}

void CDriverGL::setPerPixelLight(CColorRGBA diffuse, CColorRGBA specular, float shininess) {
  // Only stores the values; no GL call is made here.
  _PPLightDiffuseColor = diffuse;
  _PPLightSpecularColor = specular;
  _PPLightShininess = shininess;
}

bool CDriverGL::supportsBlendConstantColor() const { return _Extensions.EXTBlendColor; }

void CDriverGL::setBlendColor(CColorRGBA color) {
  // Stored even without the extension, so getBlendColor returns the last colour set although GL
  // never received it.
  _BlendConstantColor = color;
  if (!_Extensions.EXTBlendColor) return;
  float f[4];
  colorToFloats(color, f);
  gl().glBlendColorEXT(f[0], f[1], f[2], f[3]);
}

CColorRGBA CDriverGL::getBlendColor() const { return _BlendConstantColor; }

void CDriverGL::enableNVTextureShader(bool enable) {
  // Relies on _TextureShaderOn matching GL, which is why swapBuffers and resetTextureShaders
  // update it when they switch the mode directly.
  if (enable == _TextureShaderOn) return;
  if (enable) gl().glEnable(GL_TEXTURE_SHADER_NV);
  else gl().glDisable(GL_TEXTURE_SHADER_NV);
  _TextureShaderOn = enable;
}

void CDriverGL::resetStages() {
  const CStageEnv defaultEnv;
  // The frame starts from the default environments sent in full.
  _StateCache.sendTexEnvInFull(true);
  for (uint32_t s = 0; s < inlGetNumTextStages(); ++s) {
    // Both records are cleared so that no stage counts as still holding last frame's texture.
    _StageTexture[s] = nullptr;
    _StageTextureGL[s] = nullptr;
    applyStageEnv(s, defaultEnv);
    applyStageColor(s, CColorRGBA(255, 255, 255, 255));
  }
  // Full sending is meant for this loop alone and is switched off once every stage has its
  // defaults.
  _StateCache.sendTexEnvInFull(false);
}

void CDriverGL::resetTextureShaders() {
  if (!_Extensions.NVTextureShader) return;
  gl().glEnable(GL_TEXTURE_SHADER_NV);
  for (uint32_t i = 0; i < inlGetNumTextStages(); ++i) {
    _StateCache.activeTextureARB(i);
    // Each stage takes the one before it as input: stage 2 gets GL_TEXTURE0_ARB + 1. Stage 0 has
    // no predecessor and is skipped.
    if (i > 0) gl().glTexEnvi(GL_TEXTURE_SHADER_NV, GL_PREVIOUS_TEXTURE_INPUT_NV, GL_TEXTURE0_ARB + i - 1);
    gl().glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, GL_NONE);
    _StageAddrMode[i] = 0;
  }
  gl().glDisable(GL_TEXTURE_SHADER_NV);
  // The mode was switched directly above, so the flag is set by hand to agree with GL.
  _TextureShaderOn = false;
}

// ---------------------------------------------------------------------------
// Message box

TMessageBoxAnswer CDriverGL::showMessageBox(const char* message, const char* title, TMessageBoxKind kind,
                                            TMessageBoxIcon icon) {
  // MB_OK 0, MB_OKCANCEL 1, MB_ABORTRETRYIGNORE 2, MB_YESNOCANCEL 3, MB_RETRYCANCEL 5.
  uint32_t style = 0;
  switch (kind) {
    case okCancelType: style = 1; break;
    case retryCancelType: style = 5; break;
    case abortRetryIgnoreType: style = 2; break;
    case yesNoCancelType: style = 3; break;
    // Combines the yes/no buttons (4) with the question icon (0x20), so the question mark appears
    // even if no icon is chosen.
    case yesNoType: style = 0x24; break;
    default: style = 0; break;
  }
  // Icon bits are combined with the button value: okCancelType with warningIcon gives 1 | 0x30 =
  // 0x31. Names on the same line share one system icon.
  switch (icon) {
    case handIcon: case errorIcon: case stopIcon: style |= 0x10; break;
    case questionIcon: style |= 0x20; break;
    case exclamationIcon: case warningIcon: style |= 0x30; break;
    case asteriskIcon: case informationIcon: style |= 0x40; break;
    default: break;
  }
  // IDOK 1, IDCANCEL 2, IDABORT 3, IDRETRY 4, IDIGNORE 5, IDYES 6, IDNO 7.
  switch (gl().MessageBoxA(nullptr, message, title, style)) {
    case 1: return okId;
    case 2: return cancelId;
    case 3: return abortId;
    case 4: return retryId;
    case 5: return ignoreId;
    case 6: return yesId;
    case 7: return noId;
    // MessageBoxA returns 0 when it fails, which ends up here; if execution goes on after qxStop,
    // the answer is okId.
    default: qxStop(); return okId;
  }
}

}  // namespace QX3D
