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
// The order of the virtual operations below is part of the interface.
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
  virtual ~IDriver();

  virtual bool init() = 0;
  virtual std::vector<CDisplayMode> enumerateDisplayModes() = 0;
  virtual void disableVertexProgramExtension() = 0;
  virtual void disableVertexArrayRangeExtension() = 0;
  virtual void disableTextureShaderExtension() = 0;
  virtual bool setDisplay(TWindowHandle wnd, const CDisplayMode& mode) = 0;
  virtual TWindowHandle getWindowHandle() = 0;
  virtual TMessageForwarder getMessageForwarder() = 0;
  virtual bool makeContextCurrent() = 0;
  virtual uint32_t getNumTextureStages() = 0;
  virtual bool textureExists(const ITexture& tex);
  virtual IEventEmitter* getEventEmitter() = 0;
  virtual bool clearColorBuffer(CColorRGBA color) = 0;
  virtual bool clearDepthBuffer(float z) = 0;
  virtual bool setupTexture(ITexture& tex) = 0;
  virtual bool setupTextureUpload(ITexture& tex, bool upload, bool& allUploaded) = 0;
  virtual bool uploadTexture(ITexture& tex, CPixelRect rect, uint8_t mipLevel) = 0;
  virtual bool uploadTextureCube(ITexture& tex, CPixelRect rect, uint8_t mipLevel, uint8_t face) = 0;
  virtual void forceTextureCompression(bool force) = 0;
  virtual uint32_t setTextureResizeDivisor(uint32_t divisor) = 0;
  virtual bool setupMaterial(CMaterial& mat) = 0;
  virtual void setFrustum(float left, float right, float bottom, float top, float znear, float zfar,
                          bool perspective) = 0;
  virtual void setupViewMatrix(const CMatrix4& mtx) = 0;
  virtual void setupCameraViewMatrix(const CMatrix4& mtx, const CVector3f& cameraPos) = 0;
  virtual void setupModelMatrix(const CMatrix4& mtx) = 0;
  virtual void multiplyModelMatrix(const CMatrix4& mtx) = 0;
  virtual CMatrix4 getViewMatrix() const = 0;
  virtual void forceNormalize(bool normalize) = 0;
  virtual bool isNormalizeForced() const = 0;
  virtual bool supportsHardwareVertexBuffer() = 0;
  virtual uint32_t getMaxHardwareVertexCount() = 0;
  virtual bool initHardwareVertexMemory(uint32_t agpBytes, uint32_t videoBytes) = 0;
  virtual IVertexBufferHard* createHardwareVertexBuffer(uint16_t vertexFormat, const uint8_t* valueTypes,
                                                        uint32_t numVertices, uint32_t kind) = 0;
  virtual void deleteHardwareVertexBuffer(IVertexBufferHard* vb) = 0;
  virtual void activateHardwareVertexBuffer(IVertexBufferHard* vb) = 0;
  virtual bool activateVertexBufferRange(CVertexBuffer& vb, uint32_t first, uint32_t end) = 0;
  virtual bool activateVertexBuffer(CVertexBuffer& vb) = 0;
  virtual void bindTextureStageToUV(uint32_t stage, uint32_t uv) = 0;
  virtual bool render(CIndexBlock& block, CMaterial& mat) = 0;
  virtual void renderTriangles(CMaterial& mat, uint32_t* indices, uint32_t triangleCount) = 0;
  virtual void renderRawTriangles(uint32_t* indices, uint32_t triangleCount) = 0;
  virtual void renderPoints(CMaterial& mat, uint32_t pointCount) = 0;
  virtual void renderQuads(CMaterial& mat, uint32_t firstQuad, uint32_t quadCount) = 0;
  virtual bool swapBuffers() = 0;
  virtual void getPrimitiveCounters(CPrimitiveCounters& in, CPrimitiveCounters& out) = 0;
  virtual uint32_t getAllocatedTextureMemory() = 0;
  virtual uint32_t getSetupMaterialCount() = 0;
  virtual uint32_t getSetupModelMatrixCount() = 0;
  virtual void enableUsedTextureMemorySum(bool enable) = 0;
  virtual uint32_t sumUsedTextureMemory() = 0;
  virtual bool isFogEnabled() const = 0;
  virtual void enableFog(bool enable) = 0;
  virtual void setupFog(float start, float end, CColorRGBA color) = 0;
  virtual bool release();
  virtual bool isWindowAlive() = 0;
  virtual uint8_t getBitsPerPixel() = 0;
  virtual TMessageBoxAnswer showMessageBox(const char* message, const char* title, TMessageBoxKind kind,
                                           TMessageBoxIcon icon);
  virtual void setViewport(const CNormViewport& viewport) = 0;
  virtual void setScissor(const CNormScissor& scissor) = 0;
  virtual uint32_t getDriverRevision() = 0;
  virtual const char* getDriverDescription() = 0;
  virtual const char* getAdapterDescription() = 0;
  virtual void setCursorVisible(bool visible) = 0;
  virtual void setCursorPosition(float x, float y) = 0;
  virtual IMouseDevice* enableDirectMouse(bool enable) = 0;
  virtual IKeyboardDevice* enableDirectKeyboard(bool enable) = 0;
  virtual void setCursorCapture(bool capture) = 0;
  virtual IInputDeviceManager* getInputDeviceManager() = 0;
  virtual void getRenderSize(uint32_t& width, uint32_t& height) = 0;
  virtual void readColorBuffer(CBitmap& bitmap) = 0;
  virtual void readDepthBuffer(std::vector<float>& depth) = 0;
  virtual void readColorBufferRect(CBitmap& bitmap, CPixelRect& rect) = 0;
  virtual void readDepthBufferRect(std::vector<float>& depth, CPixelRect& rect) = 0;
  virtual void copyColorBufferToTexture(ITexture* tex, uint32_t level, uint32_t offsetX, uint32_t offsetY,
                                        uint32_t x, uint32_t y, uint32_t width, uint32_t height) = 0;
  virtual bool writeColorBuffer(CBitmap& bitmap) = 0;
  virtual void setFillMode(TPolygonMode mode);
  virtual uint32_t getMaxLightCount() const = 0;
  virtual void setLight(uint8_t index, const CLightDesc& light) = 0;
  virtual void enableLight(uint8_t index, bool enable) = 0;
  virtual void setAmbientColor(CColorRGBA color) = 0;
  virtual void setPerPixelLight(CColorRGBA diffuse, CColorRGBA specular, float shininess) = 0;
  virtual bool supportsVertexProgram() const = 0;
  virtual bool isVertexProgramWithoutTextureShader() const = 0;
  virtual bool activateVertexProgram(CVertexProgramCode* program) = 0;
  virtual void setVertexProgramConstantsDouble(uint32_t index, uint32_t count, const double* values) = 0;
  virtual void setVertexProgramConstantsFloat(uint32_t index, uint32_t count, const float* values) = 0;
  virtual void setVertexProgramConstantVectorDouble(uint32_t index, const CVector3d& value) = 0;
  virtual void setVertexProgramConstantVector(uint32_t index, const CVector3f& value) = 0;
  virtual void setVertexProgramConstant4d(uint32_t index, double x, double y, double z, double w) = 0;
  virtual void setVertexProgramConstant4f(uint32_t index, float x, float y, float z, float w) = 0;
  virtual void trackVertexProgramMatrix(uint32_t index, uint32_t matrix, uint32_t transform) = 0;
  virtual void enableVertexProgramTwoSidedColor(bool enable) = 0;
  virtual bool supportsTextureShaders() const = 0;
  virtual bool supportsTextureAddressingMode(TTexAddressingMode mode) const = 0;
  virtual void setTextureOffsetMatrix(uint32_t stage, const float mat[4]) = 0;
  virtual bool supportsPerPixelLighting(bool specular) const = 0;
  virtual bool supportsBlendConstantColor() const = 0;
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
