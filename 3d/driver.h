// IDriver: the 3D driver interface the engine calls by virtual-table position,
// and the bookkeeping every implementation shares.
//
// The base keeps the registries of driver-side records (texture links, shaders,
// vertex-buffer records, vertex-program records), the texture-sharing map under
// its lock "IDriver::_SyncTexDrvInfos", and the polygon mode.  Records are owned
// by engine objects through CStrongPtr; each record unlinks itself from its
// driver in its destructor.  release() empties the lists: a record nobody
// holds is deleted, one an engine object still holds is detached (its _Driver
// set to null) and freed when its owner drops it, so owners may go in any
// order.  A detached record's destructor touches neither the driver nor
// OpenGL: the context that held its objects is gone with release.
//
// The order of the virtual operations below is part of the interface: the
// slot numbers in the class are the positions in its table; never reorder.
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "3d/types.h"
#include "misc/mutex.h"
#include "misc/smart_ptr.h"

namespace QXMISC {
class CMatrix4;
class CBitmap;
class IEventEmitter;
class IMouseDevice;
class IKeyboardDevice;
class IInputDeviceManager;
}  // namespace QXMISC

namespace QX3D {

// The interface version the driver library's QX3D_interfaceVersion() answers;
// an engine takes a library only when the two agree.
const uint32_t DriverInterfaceVersion = 65;

using QXMISC::CBitmap;
using QXMISC::CMatrix4;
using QXMISC::IEventEmitter;

class ITexture;
class CMaterial;
class CVertexBuffer;
class CIndexBlock;
class CPrimitiveCounters;
class CLightDesc;
class CVertexProgramCode;
class IVertexBufferHard;
using QXMISC::IInputDeviceManager;
using QXMISC::IKeyboardDevice;
using QXMISC::IMouseDevice;
class IDriver;

// Driver record of one texture (one OpenGL texture object in the GL driver).
class ITextureDrvInfos : public QXMISC::CRefCount {
 public:
  typedef std::map<std::string, ITextureDrvInfos*> TTexDrvInfoPtrMap;
  // Shared by name when `driver` is set; `position` is its map entry.
  ITextureDrvInfos(IDriver* driver, TTexDrvInfoPtrMap::iterator position);
  ITextureDrvInfos();
  virtual ~ITextureDrvInfos();

  IDriver* _Driver;
  TTexDrvInfoPtrMap::iterator _DriverPosition;
};

// The link between an engine texture and the record it currently uses.
class CTexDrvShare : public QXMISC::CRefCount {
 public:
  explicit CTexDrvShare(IDriver* driver);
  ~CTexDrvShare();

  IDriver* _Driver;
  std::list<CTexDrvShare*>::iterator _DriverPosition;
  QXMISC::CStrongPtr<ITextureDrvInfos> _TexDrvInfos;
};

// Driver record of a material.
class IShader : public QXMISC::CRefCount {
 public:
  explicit IShader(IDriver* driver);
  virtual ~IShader();
  IDriver* _Driver;
  std::list<IShader*>::iterator _DriverPosition;
};

// Driver record of a vertex buffer.
class IVBDrvInfos : public QXMISC::CRefCount {
 public:
  explicit IVBDrvInfos(IDriver* driver);
  virtual ~IVBDrvInfos();
  IDriver* _Driver;
  std::list<IVBDrvInfos*>::iterator _DriverPosition;
};

// Driver record of a vertex program.
class IVertexProgramDrvInfos : public QXMISC::CRefCount {
 public:
  explicit IVertexProgramDrvInfos(IDriver* driver);
  virtual ~IVertexProgramDrvInfos();
  IDriver* _Driver;
  std::list<IVertexProgramDrvInfos*>::iterator _DriverPosition;
};

// The key under which a sharable texture is set up:
// share name + "@Fmt:<upload format>" + "@MMp:On" or "@MMp:Off".
std::string getTextureShareName(const ITexture& tex);

class IDriver : public QXMISC::CRefCount {
 public:
  typedef void* TWindowHandle;  // a Win32 HWND
  // The function getMessageForwarder hands out (plain C calling convention):
  // an engine that owns its window calls it from its window procedure with
  // the driver, the window and the message's msg, wParam and lParam.
  typedef void (*TMessageForwarder)(IDriver* driver, TWindowHandle hwnd, uint32_t msg, uintptr_t wParam,
                                    intptr_t lParam);

  IDriver();
  // Slots 0 and 1: the two forms of the destructor (CDriverGL's calls
  // release() first).
  virtual ~IDriver();

  // Arguments are the engine's and only borrowed for the call unless a slot
  // says otherwise; pointers returned are the driver's and live until
  // release() unless a slot says otherwise.  "GL:" names the file of
  // 3d/driver/opengl/ that implements the slot (display, input: the _win32
  // file; the _posix one is the native build's stand-in).

  // --- Display and context (GL: driver_opengl_display_win32.cpp).
  // Slot 2.  Registers the driver's window class once; false when that fails.
  virtual bool init() = 0;
  // Slot 3.  The screen modes of the primary display, by value.
  virtual std::vector<CDisplayMode> enumerateDisplayModes() = 0;
  // Slots 4-6 (GL: driver_opengl.cpp).  Before setDisplay: keep
  // NV_vertex_program, NV_vertex_array_range or NV_texture_shader unused.
  virtual void disableVertexProgramExtension() = 0;
  virtual void disableVertexArrayRangeExtension() = 0;
  virtual void disableTextureShaderExtension() = 0;
  // Slot 7.  Creates the context on `wnd` (the engine's window, which stays
  // the engine's), or on a window or pixel buffer of the driver's own when
  // `wnd` is null; false when a step fails, with nothing left behind.  A
  // context without GL_ARB_multitexture throws EBadDisplay and leaves its
  // handles to release().
  virtual bool setDisplay(TWindowHandle wnd, const CDisplayMode& mode) = 0;
  // Slot 8.  The window rendered to (null off-screen or before setDisplay).
  virtual TWindowHandle getWindowHandle() = 0;
  // Slot 9.  The function an engine-owned window procedure forwards to.
  virtual TMessageForwarder getMessageForwarder() = 0;
  // Slot 10.  Makes the driver's context current on this thread; true.
  virtual bool makeContextCurrent() = 0;
  // Slot 11 (GL: driver_opengl.cpp).  Texture units OpenGL offers (at least 1).
  virtual uint32_t getNumTextureStages() = 0;
  // Slot 12 (driver.cpp).  Whether a texture of the same share key is set up.
  virtual bool textureExists(const ITexture& tex);
  // Slot 13 (GL: driver_opengl.cpp).  The aggregate of the window and
  // DirectInput emitters; the driver's.
  virtual IEventEmitter* getEventEmitter() = 0;
  // Slots 14-15 (GL: driver_opengl_frame.cpp).  Clear the colour or depth
  // buffer; true.
  virtual bool clearColorBuffer(CColorRGBA color) = 0;
  virtual bool clearDepthBuffer(float z) = 0;

  // --- Textures (GL: driver_opengl_texture.cpp).  The texture's driver
  // link and record are held by the texture (CStrongPtr).
  // Slot 16.  setupTextureUpload(tex, true, ignored).
  virtual bool setupTexture(ITexture& tex) = 0;
  // Slot 17.  Gives `tex` its record and sends it when modified (pixels only
  // when `upload`; `allUploaded` says whether they were sent); true.
  virtual bool setupTextureUpload(ITexture& tex, bool upload, bool& allUploaded) = 0;
  // Slot 18.  Re-sends `rect` of one level of a set-up 2D texture; false
  // for a texture without a record, a cube or a missing level.
  virtual bool uploadTexture(ITexture& tex, CPixelRect rect, uint8_t mipLevel) = 0;
  // Slot 19.  Answers whether `tex` is a set-up cube; sends nothing.
  virtual bool uploadTextureCube(ITexture& tex, CPixelRect rect, uint8_t mipLevel, uint8_t face) = 0;
  // Slot 20.  Uploads textures of automatic format compressed from now on.
  virtual void forceTextureCompression(bool force) = 0;
  // Slot 21.  Divides later uploads' sizes by `divisor` (1 to 256, rounded up
  // to a power of two); returns the shift kept.
  virtual uint32_t setTextureResizeDivisor(uint32_t divisor) = 0;

  // --- Materials (GL: driver_opengl_material.cpp).
  // Slot 22.  Sends the material's textures, environments and fixed state;
  // the material holds its record.  False when a texture fails to set up.
  virtual bool setupMaterial(CMaterial& mat) = 0;

  // --- Matrices (GL: driver_opengl_matrix.cpp).
  // Slot 23.  The projection: glFrustum, or glOrtho unless `perspective`.
  virtual void setFrustum(float left, float right, float bottom, float top, float znear, float zfar,
                          bool perspective) = 0;
  // Slots 24-25.  The view matrix (the camera's position given or taken
  // from the matrix); lights are placed again.
  virtual void setupViewMatrix(const CMatrix4& mtx) = 0;
  virtual void setupCameraViewMatrix(const CMatrix4& mtx, const CVector3f& cameraPos) = 0;
  // Slots 26-27.  Sets or multiplies the model matrix, sent at the next draw.
  virtual void setupModelMatrix(const CMatrix4& mtx) = 0;
  virtual void multiplyModelMatrix(const CMatrix4& mtx) = 0;
  // Slot 28.  The view matrix last given, by value.
  virtual CMatrix4 getViewMatrix() const = 0;
  // Slots 29-30 (GL: driver_opengl_frame.cpp).  GL_NORMALIZE forced on.
  virtual void forceNormalize(bool normalize) = 0;
  virtual bool isNormalizeForced() const = 0;

  // --- Hardware vertex buffers (GL: driver_opengl_vertex_hard.cpp).
  // Slot 31.  Whether NV_vertex_array_range or ARB_vertex_buffer_object exists.
  virtual bool supportsHardwareVertexBuffer() = 0;
  // Slot 32.  Most vertices one buffer may hold (0 without support).
  virtual uint32_t getMaxHardwareVertexCount() = 0;
  // Slot 33.  Deletes every buffer and reserves the two memory blocks; false
  // without support or when no block could be had.
  virtual bool initHardwareVertexMemory(uint32_t agpBytes, uint32_t videoBytes) = 0;
  // Slot 34.  A new buffer owned by the driver (deleted by slot 35 or by
  // release); null without support, above getMaxHardwareVertexCount or when
  // its memory has no room.  `valueTypes` is only read.
  virtual IVertexBufferHard* createHardwareVertexBuffer(uint16_t vertexFormat, const uint8_t* valueTypes,
                                                        uint32_t numVertices, uint32_t kind) = 0;
  // Slot 35.  Releases the current buffer and deletes `vb` when it is one of
  // this driver's; any other pointer is logged as an error and left alone.
  virtual void deleteHardwareVertexBuffer(IVertexBufferHard* vb) = 0;

  // --- Vertex arrays and drawing (GL: driver_opengl_vertex.cpp).
  // Slot 36.  Makes a buffer of slot 34 the vertex source.
  virtual void activateHardwareVertexBuffer(IVertexBufferHard* vb) = 0;
  // Slots 37-38.  Makes an engine buffer (vertices first to end, or all) the
  // vertex source; the buffer holds its record.  True.
  virtual bool activateVertexBufferRange(CVertexBuffer& vb, uint32_t first, uint32_t end) = 0;
  virtual bool activateVertexBuffer(CVertexBuffer& vb) = 0;
  // Slot 39.  Routes a stage's texture coordinates to UV channel `uv`.
  virtual void bindTextureStageToUV(uint32_t stage, uint32_t uv) = 0;
  // Slot 40.  Draws the block's triangles, quads and lines with `mat`, pass by
  // pass; false when the material cannot be set up.
  virtual bool render(CIndexBlock& block, CMaterial& mat) = 0;
  // Slots 41-44.  Draw triangles (with or without a material set-up), points
  // or quads of the current source; `indices` are only read.
  virtual void renderTriangles(CMaterial& mat, uint32_t* indices, uint32_t triangleCount) = 0;
  virtual void renderRawTriangles(uint32_t* indices, uint32_t triangleCount) = 0;
  virtual void renderPoints(CMaterial& mat, uint32_t pointCount) = 0;
  virtual void renderQuads(CMaterial& mat, uint32_t firstQuad, uint32_t quadCount) = 0;

  // --- Frame and statistics (GL: driver_opengl_frame.cpp).
  // Slot 45.  Shows the frame, polls DirectInput, resets the state; true.
  virtual bool swapBuffers() = 0;
  // Slot 46.  Copies of the primitive counters: `in` those asked for, `out`
  // those sent (once per pass).
  virtual void getPrimitiveCounters(CPrimitiveCounters& in, CPrimitiveCounters& out) = 0;
  // Slots 47-49.  Texture bytes held, setupMaterial and setupModelMatrix
  // calls counted.
  virtual uint32_t getAllocatedTextureMemory() = 0;
  virtual uint32_t getSetupMaterialCount() = 0;
  virtual uint32_t getSetupModelMatrixCount() = 0;
  // Slots 50-51.  Collecting the textures set up while on (the swap empties
  // the set); the bytes of those collected.
  virtual void enableUsedTextureMemorySum(bool enable) = 0;
  virtual uint32_t sumUsedTextureMemory() = 0;

  // --- Fog (GL: driver_opengl_light.cpp).
  // Slots 52-54.  Linear fog: whether on, switching, distances and colour.
  virtual bool isFogEnabled() const = 0;
  virtual void enableFog(bool enable) = 0;
  virtual void setupFog(float start, float end, CColorRGBA color) = 0;

  // Slot 55 (driver.cpp, GL: driver_opengl.cpp).  Destroys every record and
  // the display; the driver may be set up again.  True.
  virtual bool release();
  // Slots 56-57 (GL: display).  Whether the window still exists; the colour
  // depth of the display.
  virtual bool isWindowAlive() = 0;
  virtual uint8_t getBitsPerPixel() = 0;
  // Slot 58 (driver.cpp, GL: driver_opengl_frame.cpp).  A modal message box;
  // the button chosen.
  virtual TMessageBoxAnswer showMessageBox(const char* message, const char* title, TMessageBoxKind kind,
                                           TMessageBoxIcon icon);
  // Slots 59-60 (GL: driver_opengl_frame.cpp).  Viewport and scissor in
  // fractions of the render size.
  virtual void setViewport(const CNormViewport& viewport) = 0;
  virtual void setScissor(const CNormScissor& scissor) = 0;
  // Slots 61-62.  The revision number and the fixed description text (static).
  virtual uint32_t getDriverRevision() = 0;
  virtual const char* getDriverDescription() = 0;
  // Slot 63 (GL: display).  Vendor, renderer and version of the context
  // (static storage, overwritten by the next call).
  virtual const char* getAdapterDescription() = 0;
  // Slots 64-65 (GL: display).  The cursor's visibility and position in
  // fractions of the client area (y from the bottom).
  virtual void setCursorVisible(bool visible) = 0;
  virtual void setCursorPosition(float x, float y) = 0;

  // --- Input (GL: driver_opengl_input_win32.cpp).
  // Slots 66-67.  The DirectInput mouse or keyboard, created on demand
  // (null when switched off or without DirectInput); the driver's.
  virtual IMouseDevice* enableDirectMouse(bool enable) = 0;
  virtual IKeyboardDevice* enableDirectKeyboard(bool enable) = 0;
  // Slot 68 (GL: display).  Confines the cursor to the window.
  virtual void setCursorCapture(bool capture) = 0;
  // Slot 69.  The DirectInput device manager, or null; the driver's.
  virtual IInputDeviceManager* getInputDeviceManager() = 0;
  // Slot 70 (GL: display).  The size of the window's client area or buffer.
  virtual void getRenderSize(uint32_t& width, uint32_t& height) = 0;

  // --- Screen access (GL: driver_opengl_frame.cpp).
  // Slots 71-74.  Read the colour (RGBA) or depth buffer, whole or the
  // rectangle (clipped to the render size, the clipped one written back).
  virtual void readColorBuffer(CBitmap& bitmap) = 0;
  virtual void readDepthBuffer(std::vector<float>& depth) = 0;
  virtual void readColorBufferRect(CBitmap& bitmap, CPixelRect& rect) = 0;
  virtual void readDepthBufferRect(std::vector<float>& depth, CPixelRect& rect) = 0;
  // Slot 75.  Copies a screen rectangle into a level of a set-up texture.
  virtual void copyColorBufferToTexture(ITexture* tex, uint32_t level, uint32_t offsetX, uint32_t offsetY,
                                        uint32_t x, uint32_t y, uint32_t width, uint32_t height) = 0;
  // Slot 76.  Draws an RGBA bitmap of the render size; false for any other.
  virtual bool writeColorBuffer(CBitmap& bitmap) = 0;
  // Slot 77 (driver.cpp, GL: driver_opengl_frame.cpp).  Filled, lines or points.
  virtual void setFillMode(TPolygonMode mode);

  // --- Lights (GL: driver_opengl_light.cpp).
  // Slot 78.  The lights OpenGL offers (at most 8).
  virtual uint32_t getMaxLightCount() const = 0;
  // Slots 79-81.  One light's description, its switch, the ambient colour.
  virtual void setLight(uint8_t index, const CLightDesc& light) = 0;
  virtual void enableLight(uint8_t index, bool enable) = 0;
  virtual void setAmbientColor(CColorRGBA color) = 0;
  // Slot 82 (GL: driver_opengl_frame.cpp).  The light of the per-pixel
  // lighting shaders.
  virtual void setPerPixelLight(CColorRGBA diffuse, CColorRGBA specular, float shininess) = 0;

  // --- Vertex programs (GL: driver_opengl_vertex_program.cpp).
  // Slots 83-84.  Whether programs run; whether they run without texture
  // shaders.
  virtual bool supportsVertexProgram() const = 0;
  virtual bool isVertexProgramWithoutTextureShader() const = 0;
  // Slot 85.  Switches to `program` (null: fixed pipeline), loading it on
  // first use; the program holds its record.  False without vertex programs
  // or when it does not load.
  virtual bool activateVertexProgram(CVertexProgramCode* program) = 0;
  // Slots 86-91.  Program constants from `index` on (`values`: 4 per
  // constant, only read).
  virtual void setVertexProgramConstantsDouble(uint32_t index, uint32_t count, const double* values) = 0;
  virtual void setVertexProgramConstantsFloat(uint32_t index, uint32_t count, const float* values) = 0;
  virtual void setVertexProgramConstantVectorDouble(uint32_t index, const CVector3d& value) = 0;
  virtual void setVertexProgramConstantVector(uint32_t index, const CVector3f& value) = 0;
  virtual void setVertexProgramConstant4d(uint32_t index, double x, double y, double z, double w) = 0;
  virtual void setVertexProgramConstant4f(uint32_t index, float x, float y, float z, float w) = 0;
  // Slot 92.  Constants index to index + 3 track a matrix.
  virtual void trackVertexProgramMatrix(uint32_t index, uint32_t matrix, uint32_t transform) = 0;
  // Slot 93.  Two-sided colour of programs.
  virtual void enableVertexProgramTwoSidedColor(bool enable) = 0;

  // --- Capabilities (GL: driver_opengl_frame.cpp).
  // Slots 94-96.  Texture shaders, an addressing mode, a stage's offset matrix.
  virtual bool supportsTextureShaders() const = 0;
  virtual bool supportsTextureAddressingMode(TTexAddressingMode mode) const = 0;
  virtual void setTextureOffsetMatrix(uint32_t stage, const float mat[4]) = 0;
  // Slots 97-98.  Whether per-pixel lighting of the kind, and the blend
  // constant colour, are available.
  virtual bool supportsPerPixelLighting(bool specular) const = 0;
  virtual bool supportsBlendConstantColor() const = 0;
  // Slots 99-100.  The blend constant colour, set and read back.
  virtual void setBlendColor(CColorRGBA color) = 0;
  virtual CColorRGBA getBlendColor() const = 0;

  // Registry access of the driver implementation.
  typedef ITextureDrvInfos::TTexDrvInfoPtrMap TTexDrvInfoPtrMap;
  QXMISC::CLockedValue<TTexDrvInfoPtrMap> _SyncTexDrvInfos;
  std::list<CTexDrvShare*> _TexDrvShares;
  std::list<IShader*> _Shaders;
  std::list<IVBDrvInfos*> _VBDrvInfos;
  TPolygonMode _FillMode;
  std::list<IVertexProgramDrvInfos*> _VtxPrgDrvInfos;
};

}  // namespace QX3D
