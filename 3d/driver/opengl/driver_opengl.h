// CDriverGL: the OpenGL implementation of IDriver, the one object the 3D driver
// library creates for the engine.
//
// It holds the window or pixel buffer with its rendering context, the detected
// extensions, the caches the pipeline keeps to avoid redundant OpenGL calls,
// the statistics, and the aggregate emitter through which the engine receives
// window and DirectInput events.  Construction makes no window or OpenGL call.
//
// Lacks: uploadTextureCube uploads nothing; where only ARB_vertex_program is
// offered, "!!VP1.1" and "!!VSP1.0" programs are not translated.
#pragma once
#include <algorithm>
#include <functional>
#include <set>

#include "3d/driver.h"
#include "3d/texture_cube.h"
#include "3d/driver/opengl/driver_opengl_extension.h"
#include "3d/driver/opengl/driver_opengl_material.h"
#include "3d/driver/opengl/driver_opengl_texture.h"
#include "3d/driver/opengl/driver_opengl_vertex.h"
#include "3d/driver/opengl/driver_opengl_vertex_hard.h"
#include "3d/driver/opengl/driver_opengl_vertex_program.h"
#include "3d/driver/opengl/driver_opengl_vertex_program_translate.h"
#include "3d/driver/opengl/driver_opengl_state.h"
#include "misc/event_emitter_multi.h"
#include "misc/matrix.h"

namespace QX3D {

class CGlFrameTrace;

class CDriverGL : public IDriver {
 public:
  CDriverGL();
  ~CDriverGL() override;

  bool init() override;
  std::vector<CDisplayMode> enumerateDisplayModes() override;
  void disableVertexProgramExtension() override;
  void disableVertexArrayRangeExtension() override;
  void disableTextureShaderExtension() override;
  bool setDisplay(TWindowHandle wnd, const CDisplayMode& mode) override;
  TWindowHandle getWindowHandle() override;
  TMessageForwarder getMessageForwarder() override;
  bool makeContextCurrent() override;
  uint32_t getNumTextureStages() override;
  IEventEmitter* getEventEmitter() override;
  bool clearColorBuffer(CColorRGBA color) override;
  bool clearDepthBuffer(float z) override;
  bool setupTexture(ITexture& tex) override;
  bool setupTextureUpload(ITexture& tex, bool upload, bool& allUploaded) override;
  bool uploadTexture(ITexture& tex, CPixelRect rect, uint8_t mipLevel) override;
  bool uploadTextureCube(ITexture& tex, CPixelRect rect, uint8_t mipLevel, uint8_t face) override;
  void forceTextureCompression(bool force) override;
  uint32_t setTextureResizeDivisor(uint32_t divisor) override;
  bool setupMaterial(CMaterial& mat) override;
  void setFrustum(float left, float right, float bottom, float top, float znear, float zfar,
                  bool perspective) override;
  void setupViewMatrix(const CMatrix4& mtx) override;
  void setupCameraViewMatrix(const CMatrix4& mtx, const CVector3f& cameraPos) override;
  void setupModelMatrix(const CMatrix4& mtx) override;
  void multiplyModelMatrix(const CMatrix4& mtx) override;
  CMatrix4 getViewMatrix() const override;
  void forceNormalize(bool normalize) override;
  bool isNormalizeForced() const override;
  bool supportsHardwareVertexBuffer() override;
  uint32_t getMaxHardwareVertexCount() override;
  bool initHardwareVertexMemory(uint32_t agpBytes, uint32_t videoBytes) override;
  IVertexBufferHard* createHardwareVertexBuffer(uint16_t vertexFormat, const uint8_t* valueTypes,
                                                uint32_t numVertices, uint32_t kind) override;
  void deleteHardwareVertexBuffer(IVertexBufferHard* vb) override;
  void activateHardwareVertexBuffer(IVertexBufferHard* vb) override;
  bool activateVertexBufferRange(CVertexBuffer& vb, uint32_t first, uint32_t end) override;
  bool activateVertexBuffer(CVertexBuffer& vb) override;
  void bindTextureStageToUV(uint32_t stage, uint32_t uv) override;
  bool render(CIndexBlock& block, CMaterial& mat) override;
  void renderTriangles(CMaterial& mat, uint32_t* indices, uint32_t triangleCount) override;
  void renderRawTriangles(uint32_t* indices, uint32_t triangleCount) override;
  void renderPoints(CMaterial& mat, uint32_t pointCount) override;
  void renderQuads(CMaterial& mat, uint32_t firstQuad, uint32_t quadCount) override;
  bool swapBuffers() override;
  void getPrimitiveCounters(CPrimitiveCounters& in, CPrimitiveCounters& out) override;
  uint32_t getAllocatedTextureMemory() override;
  uint32_t getSetupMaterialCount() override;
  uint32_t getSetupModelMatrixCount() override;
  void enableUsedTextureMemorySum(bool enable) override;
  uint32_t sumUsedTextureMemory() override;
  bool isFogEnabled() const override;
  void enableFog(bool enable) override;
  void setupFog(float start, float end, CColorRGBA color) override;
  bool release() override;
  bool isWindowAlive() override;
  uint8_t getBitsPerPixel() override;
  void setViewport(const CNormViewport& viewport) override;
  void setScissor(const CNormScissor& scissor) override;
  uint32_t getDriverRevision() override;
  const char* getDriverDescription() override;
  const char* getAdapterDescription() override;
  void setCursorVisible(bool visible) override;
  void setCursorPosition(float x, float y) override;
  IMouseDevice* enableDirectMouse(bool enable) override;
  IKeyboardDevice* enableDirectKeyboard(bool enable) override;
  void setCursorCapture(bool capture) override;
  IInputDeviceManager* getInputDeviceManager() override;
  void getRenderSize(uint32_t& width, uint32_t& height) override;
  void readColorBuffer(CBitmap& bitmap) override;
  void readDepthBuffer(std::vector<float>& depth) override;
  void readColorBufferRect(CBitmap& bitmap, CPixelRect& rect) override;
  void readDepthBufferRect(std::vector<float>& depth, CPixelRect& rect) override;
  void copyColorBufferToTexture(ITexture* tex, uint32_t level, uint32_t offsetX, uint32_t offsetY, uint32_t x,
                                uint32_t y, uint32_t width, uint32_t height) override;
  bool writeColorBuffer(CBitmap& bitmap) override;
  uint32_t getMaxLightCount() const override;
  void setLight(uint8_t index, const CLightDesc& light) override;
  void enableLight(uint8_t index, bool enable) override;
  void setAmbientColor(CColorRGBA color) override;
  void setPerPixelLight(CColorRGBA diffuse, CColorRGBA specular, float shininess) override;
  bool supportsVertexProgram() const override;
  bool isVertexProgramWithoutTextureShader() const override;
  bool activateVertexProgram(CVertexProgramCode* program) override;
  void setVertexProgramConstantsDouble(uint32_t index, uint32_t count, const double* values) override;
  void setVertexProgramConstantsFloat(uint32_t index, uint32_t count, const float* values) override;
  void setVertexProgramConstantVectorDouble(uint32_t index, const CVector3d& value) override;
  void setVertexProgramConstantVector(uint32_t index, const CVector3f& value) override;
  void setVertexProgramConstant4d(uint32_t index, double x, double y, double z, double w) override;
  void setVertexProgramConstant4f(uint32_t index, float x, float y, float z, float w) override;
  void trackVertexProgramMatrix(uint32_t index, uint32_t matrix, uint32_t transform) override;
  void enableVertexProgramTwoSidedColor(bool enable) override;
  bool supportsTextureShaders() const override;
  bool supportsTextureAddressingMode(TTexAddressingMode mode) const override;
  void setTextureOffsetMatrix(uint32_t stage, const float mat[4]) override;
  bool supportsPerPixelLighting(bool specular) const override;
  bool supportsBlendConstantColor() const override;
  void setBlendColor(CColorRGBA color) override;
  CColorRGBA getBlendColor() const override;

  // Platform handles, kept opaque here (HWND, HDC, HGLRC, HPBUFFERARB).
  typedef void* THandle;
  enum { MaxStages = 4 };

  // Display and context (driver_opengl_display_win32.cpp; released by
  // releaseDisplay, reset by driver_opengl.cpp's release).
  bool _ScreenModeChanged = false;
  bool _RenderToPBuffer = false;
  THandle _WindowHandle = nullptr;
  THandle _DeviceContext = nullptr;
  alignas(4) uint8_t _PixelFormat[40] = {};       // PIXELFORMATDESCRIPTOR
  THandle _RenderContext = nullptr;
  alignas(4) uint8_t _SavedDisplayMode[156] = {};  // DEVMODEA
  bool _OwnsWindow = false;
  THandle _PBufferHandle = nullptr;
  uint32_t _PBufferWidth = 0, _PBufferHeight = 0;  // reported once, at creation
  bool _DisplayReady = false;
  uint8_t _ColorDepth = 0;

  // Window and DirectInput emitters (display and driver_opengl_input_win32.cpp).
  QXMISC::CEventEmitterMulti _EventSources;

  // Extensions found by setDisplay (driver_opengl_extension.cpp), read everywhere.
  CGlExtensions _Extensions;

  // The OpenGL state cache (driver_opengl_state.cpp), used by every file.
  CGLStateCache _StateCache;

  // Matrices (driver_opengl_matrix.cpp); GL_NORMALIZE forced by
  // driver_opengl_frame.cpp's forceNormalize.
  bool _ForceNormalize = false;
  bool _NormalizeEnabled = false;
  bool _LightSetupDirty = false;
  bool _ModelViewDirty = false;
  bool _SetupDirty = false;
  float _DepthRangeScale = 1.0f;
  CMatrix4 _UserViewMtx;
  CMatrix4 _ViewMtx;
  CMatrix4 _SpecularTexMtx;
  CVector3f _CameraPosition;
  bool _CameraAtOrigin = true;  // _CameraPosition is (+0, +0, +0): see setCameraPosition
  CMatrix4 _ModelViewMtx;
  CMatrix4 _ProjectionMtx;  // what setFrustum (or the display's initial ortho) gave OpenGL

  // Lights and fog (driver_opengl_light.cpp).
  enum { MaxLights = 8 };
  uint32_t _MaxLight = 0;
  bool _LightEnable[MaxLights] = {};
  uint32_t _LightMode[MaxLights] = {};
  CVector3f _WorldLightPos[MaxLights];
  CVector3f _WorldLightDirection[MaxLights];
  bool _FogEnabled = false;
  float _CurrentFogColor[4] = {};

  // Textures (driver_opengl_texture.cpp): the stage bindings, the memory
  // counted and the upload options.
  ITexture* _StageTexture[MaxStages] = {};
  CTextureDrvInfosGL* _StageTextureGL[MaxStages] = {};
  uint32_t _AllocatedTextureMemory = 0;
  bool _ForceTextureCompression = false;
  uint32_t _TextureResizeShift = 0;

  // Materials (driver_opengl_material.cpp).
  CMaterial* _CurrentMaterial = nullptr;
  // Change bits that leave the material's record and state as they are: a
  // stage texture's, which setupStageTextures sends on its own.
  static constexpr uint32_t IgnoredMaterialChanges = (IDRV_TOUCHED_TEX_0 << 0) | (IDRV_TOUCHED_TEX_0 << 1) |
                                                     (IDRV_TOUCHED_TEX_0 << 2) | (IDRV_TOUCHED_TEX_0 << 3);
  uint32_t _IgnoredChangeMask = IgnoredMaterialChanges;
  uint32_t _CurrentShaderKind = 0;
  CStageEnv _StageTexEnv[MaxStages];
  uint32_t _StageEnvSpecial[MaxStages] = {};
  uint32_t _StageAddrMode[MaxStages] = {};
  uint32_t _UserTexMatMask = 0;

  // Multi-pass shaders (driver_opengl_shader.cpp).
  enum { MaxLightMaps = 256, NumSpecularCubeMaps = 8 };
  // Special texture environments: a stage set up directly by a pass holds one
  // of these numbers in _StageEnvSpecial instead of an ordinary environment.
  enum TEnvSpecial {
    EnvSpecialNone = 0, EnvSpecialLightMap, EnvSpecialSpecular0, EnvSpecialSpecular1, EnvSpecialSpecular1NoTex,
    EnvSpecialPixelLight0, EnvSpecialPixelLight2
  };
  uint32_t* _ActiveLightMapIndices = new uint32_t[MaxLightMaps]();
  uint32_t _NLightMaps = 0;        // lightmaps of the current material switched on
  uint32_t _NLightMapPerPass = 1;  // lightmaps summed in one pass
  uint32_t _NLightMapPass = 0;     // passes they need
  // The stage applying the diffuse texture after the lightmaps: RGB texture x
  // previous, alpha the texture's.
  CStageEnv _LightMapDiffuseEnv = lightMapDiffuseEnv();
  // Per stage: UV channel a lightmap pass routed it to (0 or 1), 255 normal.
  uint8_t _LightMapUVMap[MaxStages] = {255, 255, 255, 255};
  // The per-pixel lighting cube maps built so far, by exponent index.
  QXMISC::CStrongPtr<CTextureCube> _SpecularCubeMaps[NumSpecularCubeMaps];

  // Frame operations, statistics and capabilities (driver_opengl_frame.cpp).
  uint32_t _SetupMaterialCount = 0;
  uint32_t _SetupModelMatrixCount = 0;
  bool _SumTextureMemoryUsed = false;
  std::set<QXMISC::CStrongPtr<ITexture> > _TexturesUsedThisFrame;
  CPrimitiveCounters _PrimitiveCountersIn;
  CPrimitiveCounters _PrimitiveCountersOut;
  CColorRGBA _BlendConstantColor;
  bool _TextureShaderOn = false;
  bool _SupportPerPixelShader = false;        // per-pixel lighting with specular
  bool _SupportPerPixelShaderNoSpec = false;  // ... without specular
  float _PPLightShininess = 0;
  CColorRGBA _PPLightDiffuseColor = CColorRGBA(255, 255, 255, 255);
  CColorRGBA _PPLightSpecularColor = CColorRGBA(255, 255, 255, 255);

  // Vertex programs (driver_opengl_vertex_program.cpp): the program target's
  // switch and the parameter values sent, both cleared by setDisplay.
  bool _VertexProgramEnabled = false;
  CVertexProgramParams _VertexProgramParams;

  // Vertex arrays (driver_opengl_vertex.cpp).
  CVertexBufferInfo _ActiveVertexSource;
  bool _ArraysSetForVertexProgram = false;
  bool _LightMapUVSetup = false;

  // Hardware vertex buffers (driver_opengl_vertex_hard.cpp).  The driver
  // owns the buffers of the set and deletes them.
  // Transparent order: an engine pointer is looked up without being cast (it
  // may be one the driver never made, or made and deleted).
  std::set<CVertexBufferHardGL*, std::less<> > _VertexBufferHardSet;
  CVertexMemoryRange* _CurrentVertexArrayRange = nullptr;  // range whose client state is on
  CVertexBufferHardGL* _CurrentVertexBufferHard = nullptr;
  const void* _DeclaredRangeBase = nullptr;  // last glVertexArrayRangeNV
  uint32_t _DeclaredRangeSize = 0;
  CVertexMemoryRange _AGPVertexArrayRange{this};
  CVertexMemoryRange _VRAMVertexArrayRange{this};
  bool _VertexBufferHardFlag = false;  // cleared by setDisplay
  uint32_t _BoundArrayBuffer = 0;      // buffer objects: GL_ARRAY_BUFFER_ARB binding

  void setFillMode(TPolygonMode mode) override;
  TMessageBoxAnswer showMessageBox(const char* message, const char* title, TMessageBoxKind kind,
                                   TMessageBoxIcon icon) override;
  // getNumTextureStages() without the call, clamped to the stages recorded here.
  uint32_t inlGetNumTextStages() const { return std::min<uint32_t>(_Extensions.NumTextureStages, MaxStages); }
  // Textures.
  // The texture of a stage (null: untextured); nothing when it is already there.
  bool activateTexture(uint32_t stage, ITexture* tex) { return tex == _StageTexture[stage] || bindStageTexture(stage, tex); }
  bool bindStageTexture(uint32_t stage, ITexture* tex);
  // The steps of setupTextureUpload (driver_opengl_texture.cpp).
  bool linkTextureShare(ITexture& tex);
  CTextureDrvInfosGL* findUploadRecord(ITexture& tex, bool& loadEverything);
  GLenum bindForUpload(CTextureDrvInfosGL& rec, bool cube);
  void sendSamplerState(const ITexture& tex, CTextureDrvInfosGL& rec, GLenum target, bool cube);
  void loadAll(ITexture& tex, CTextureDrvInfosGL& rec, bool upload, bool& allUploaded);
  // The steps of loadAll (driver_opengl_texture.cpp).
  void loadCubeFaces(CTextureCube& cube, CTextureDrvInfosGL& rec, bool upload, bool& allUploaded);
  void load2DLevels(ITexture& tex, CTextureDrvInfosGL& rec, bool upload, bool& allUploaded);
  void loadCompressedLevels(ITexture& tex, CTextureDrvInfosGL& rec, uint32_t glfmt, uint32_t srcFmt, bool upload,
                            bool& allUploaded);
  void loadConvertedLevels(ITexture& tex, CTextureDrvInfosGL& rec, uint32_t glfmt, uint32_t srcFmt, bool upload,
                           bool& allUploaded);
  void sendImageLevels(GLenum target, ITexture& img, bool mipMaps, uint32_t glfmt, uint32_t srcFmt, bool upload,
                       bool& allUploaded, CTextureDrvInfosGL& rec);
  bool loadParts(ITexture& tex, CTextureDrvInfosGL& rec, bool upload);
  void forgetStage0();
  // Materials.
  uint32_t computeSupportedShader(uint32_t kind);
  void applyStageEnv(uint32_t stage, const CStageEnv& env);
  void applyStageEnvIfChanged(uint32_t stage, const CStageEnv& env);
  void applyStageColor(uint32_t stage, CColorRGBA color);
  void applyStageColorIfChanged(uint32_t stage, CColorRGBA color) {
    if (_StageTexEnv[stage].Constant != color) applyStageColor(stage, color);
  }
  // Inline: defined in driver_opengl_material.cpp, its only caller (once per stage per draw).
  inline void setupTextureStage(uint32_t stage, CMaterial& mat);
  // The steps of setupMaterial, in order (driver_opengl_material.cpp).
  // The record of an unchanged material that has one answers at once.
  CShaderGL* refreshMaterialRecord(CMaterial& mat) {
    CShaderGL* rec = static_cast<CShaderGL*>(mat._DrvRecord.get());
    return rec && rec->_Driver == this && mat._Changed == 0 ? rec : rebuildMaterialRecord(mat);
  }
  CShaderGL* rebuildMaterialRecord(CMaterial& mat);
  void refreshLightingColors(const CMaterial& mat, CShaderGL& rec);
  bool setupStageTextures(CMaterial& mat, uint32_t numStages);
  void setupFixedState(const CMaterial& mat, const CShaderGL& rec);
  void setupAddressingModes(CMaterial& mat, uint32_t numStages);
  // Nothing to do for a normal material without user texture matrices, when
  // neither lightmap routing nor a matrix of an earlier one is in place.
  void setupTextureMatrices(CMaterial& mat, uint32_t numStages) {
    if (_CurrentShaderKind == CMaterial::ShaderNormal && !_LightMapUVSetup && _UserTexMatMask == 0 &&
        (mat._MatFlags & IDRV_MATBIT_USER_TEXMAT_ALL) == 0)
      return;
    sendTextureMatrices(mat, numStages);
  }
  void sendTextureMatrices(CMaterial& mat, uint32_t numStages);
  void setupUserTextureMatrix(uint32_t numStages, CMaterial& mat);
  void disableUserTextureMatrix();
  // The passes of the supported shader kind around every draw: the number
  // of passes (at least 1), the set-up of each, the clean-up after the last.
  // A single-pass kind that sets no stage itself costs no dispatch.
  uint32_t beginPasses() { return _CurrentShaderKind == CMaterial::ShaderNormal ? 1 : beginShaderPasses(); }
  void preparePass(uint32_t pass) {
    if (_CurrentShaderKind != CMaterial::ShaderNormal) prepareShaderPass(pass);
  }
  void endPasses() {
    if (_CurrentShaderKind != CMaterial::ShaderNormal) endShaderPasses();
  }
  uint32_t beginShaderPasses();
  void prepareShaderPass(uint32_t pass);
  void endShaderPasses();
  void restoreLightMapUVRouting();
  static CStageEnv lightMapDiffuseEnv();
  // Lightmaps: counts those switched on (a non-black factor) and the passes.
  void countActiveLightMaps(const CMaterial& mat);
  uint32_t beginLightMapPasses();
  void prepareLightMapPass(uint32_t pass);
  void endLightMapPasses();
  // Pass 0: blending by the material's flag; later passes add on top.
  void blendLightMapPass(uint32_t pass);
  // The normal routing is in place (a vertex source set it): no stage keeps
  // a lightmap pass's record.
  void forgetLightMapUVRouting();
  // Routes a stage's coordinates to UV channel `uv` for a lightmap pass,
  // unless the routing in place already does.
  void routeLightMapUV(uint32_t stage, uint8_t uv);
  // Specular: a reflection cube map on stage 1 weighted by stage 0's alpha.
  uint32_t beginSpecularPasses();
  void prepareSpecularPass(uint32_t pass);
  void endSpecularPasses();
  // Per-pixel lighting: the cube map of the exponent table entry nearest to
  // `exponent` (built on first use), and the passes of both kinds.
  CTextureCube* getExponentCubeMap(uint32_t exponent);
  void preparePixelLightSpecPass(uint32_t pass);
  void preparePixelLightDiffusePass(uint32_t pass);
  void setupPixelLightStages(ITexture* diffuseCube, ITexture* tex, ITexture* specularCube);
  // Sets a stage's special environment when it holds another one.
  void applySpecialEnvIfChanged(uint32_t stage, TEnvSpecial special);
  // Frame: texture-shader switch and the per-pixel lighting flags (computed
  // at the end of setDisplay).
  void enableNVTextureShader(bool enable);
  void resetTextureShaders();
  // Forgets every stage's texture and sends the default environment and white.
  void resetStages();
  void computePerPixelLightingSupport();
  // Vertex arrays.
  // GL_VERTEX_PROGRAM_NV (== _ARB) as activateVertexProgram left it: only the
  // driver switches it, so OpenGL is not asked.
  bool isVertexProgramEnabled() const { return _VertexProgramEnabled; }
  bool modelNeedsNoCameraShift(const CMatrix4& mtx) const;
  void setCameraPosition(const CVector3f& pos);
  // The buffer's record is this driver's (one is made when it has none, or
  // a detached one) and its touch flags are cleared.
  void setupVBDrvInfos(CVertexBuffer& vb) {
    if (!vb._DrvInfos || vb._DrvInfos->_Driver != this) vb._DrvInfos = new CVBDrvInfosGL(this);
    if (vb.getTouchFlags() != 0) vb.resetTouchFlags();
  }
  // activateVertexBuffer after the buffer's record is set up, for a buffer
  // with vertices: the buffer becomes the vertex source and its arrays are sent.
  void activateSystemVertexBuffer(CVertexBuffer& vb);
  void setupGlArrays();
  void bindStageUVArray(uint32_t stage, const CVertexBufferInfo& info, uint32_t uv);
  void setupFixedFunctionArrays(const CVertexBufferInfo& vb);
  // bindStageUVArray once the buffer of `info` is bound and no vertex program is on.
  // Inline: defined in driver_opengl_vertex.cpp, the one file calling it (per stage per activation).
  inline void sendStageUVArray(uint32_t stage, const CVertexBufferInfo& info, uint32_t uv);
  // The render set-up and the material before a draw, and its number of passes.
  // Inline: defined in driver_opengl_vertex.cpp, where every draw is.
  inline bool beginDraw(CMaterial& mat, uint32_t& passes);
  // Vertex programs (driver_opengl_vertex_program.cpp): NV_vertex_program, or
  // ARB_vertex_program running translated NV programs in its place.
  bool vertexProgramsPresent() const { return _Extensions.NVVertexProgram || _Extensions.ARBVertexProgram; }
  // glEnable / glDisable of the program target, when it is not so already.
  void enableVertexProgramTarget(bool enable);
  // Load a program text into program `id`; answer -1, the error's offset in
  // the text, or ProgramRefused (a sound program the card cannot run, logged).
  enum { ProgramRefused = -2 };
  // A "!!VP1.1" text on the NV path of a card without NV_vertex_program1_1;
  // its refusal, logged.
  bool needsVertexProgram1_1(const std::string& text) const;
  int vertexProgram1_1Refused();
  int loadVertexProgramNV(const std::string& text, uint32_t id);
  int loadVertexProgramARB(const std::string& text, uint32_t id);
  // What the translated programs read from this card's arrays.
  CVertexProgramTarget arbProgramTarget() const;
  // ARB path: sets the arrays up again when a program was switched on or off.
  void arbProgramSwitched();
  // ARB path: the vertex-program branch of setupGlArrays, on ARB attribute arrays.
  void setupArbAttribArrays();
  // Hardware vertex buffers.
  // Buffer objects back them (no NV_vertex_array_range, ARB_vertex_buffer_object present).
  bool usesBufferObjects() const;
  // Lock and unlock the current buffer (the range path), then disable it.
  void releaseCurrentVertexBufferHard();
  // The current buffer released, every buffer deleted, both blocks freed.
  void resetVertexArrayRange();
  // Its range becomes the vertex array range (declared only when base or size
  // change) and it becomes the current buffer.
  void enableVertexBufferHard(CVertexBufferHardGL* vb);
  // The range client state off; no current range or buffer.
  void disableVertexBufferHard();
  void enableRangeClientState(bool on);
  // Before another vertex source: a fence behind the current buffer's draws.
  void fenceCurrentHardwareBuffer(CVertexBufferHardGL* next) {
    if (_CurrentVertexBufferHard && _CurrentVertexBufferHard != next) fenceTouchedHardwareBuffer();
  }
  // The fence of fenceCurrentHardwareBuffer, when the current buffer was drawn
  // from since its last one (range buffers only).
  void fenceTouchedHardwareBuffer();
  // Before the swap: the current buffer released, then every buffer's fence
  // finished and its touched flag cleared.
  void fenceHardwareBuffersAtSwap();
  void touchCurrentVertexBufferHard() {
    if (_CurrentVertexBufferHard) _CurrentVertexBufferHard->_Touched = true;
  }
  // Binds GL_ARRAY_BUFFER_ARB unless it is bound already; forgetArrayBuffer
  // records that a deleted buffer object is bound no more.
  void bindArrayBuffer(uint32_t name) {
    if (name != _BoundArrayBuffer) sendBindArrayBuffer(name);
  }
  void sendBindArrayBuffer(uint32_t name);
  void forgetArrayBuffer(uint32_t name);
  // setDisplay: the flag, the current range and buffer, the declared range.
  void clearVertexBufferHardState();

  // Pushes pending light positions and the model-view matrix to OpenGL.  Every
  // draw calls refreshRenderSetup(), which checks _SetupDirty inline.
  void refreshRenderSetup() {
    if (_SetupDirty) flushRenderSetup();
  }
  void flushRenderSetup();
  // Sends the world positions and directions of the enabled lights under the
  // view matrix, relative to the camera position.
  void setupLightPositions();
  // Initial state of setDisplay once extensions are known: state cache,
  // viewport, projection and model-view, fixed switches, the forced defaults
  // and the camera position.
  void initPipelineState(uint32_t width, uint32_t height, bool textureCubeMaps);
  // _MaxLight from GL_MAX_LIGHTS (at most 8), every light flag off, then
  // OpenGL light 0 enabled.
  void initLights();
  // Deletes the DirectInput emitter (its devices hold the window), makes no
  // context current, frees the context, the pixel buffer or the window and
  // restores the screen mode: for release, and for what a failed
  // or thrown setDisplay left.  A window the driver owns loses the driver's
  // address before it goes.  Any handle may be null: what does not exist is
  // skipped.
  void releaseDisplay();
  // releaseDisplay without making the context not current first: what a
  // failed off-screen set-up frees before its temporary context.
  void releaseSurface();
  // The DirectInput emitter at index 1, when DirectInput can be initialised
  // (driver_opengl_input_*.cpp); otherwise its text goes to the info log.
  void addDirectInputEmitter();
  // The DirectInput poll of the frame's end, when that emitter exists.
  void pollInputDevices();
  // Deletes the DirectInput emitter, and with it its devices: they hold the
  // window for their cooperative level, so they go before it.
  void releaseDirectInputEmitter();

 private:

  // The frame trace QX_GL_TRACE asks for (gl_frame_trace.h): started at the
  // end of setDisplay, advanced by swapBuffers, dropped by release.
  void startFrameTrace();
  void endFrameTrace();
  void stopFrameTrace();
  CGlFrameTrace* _FrameTrace = nullptr;
};

}  // namespace QX3D
