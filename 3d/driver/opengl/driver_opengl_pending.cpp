// Operations whose implementation lives in later parts of the driver: each logs
// that it is not available and answers its neutral default.
#include "3d/driver/opengl/driver_opengl.h"
#include "misc/log.h"

namespace QX3D {

static void notAvailable(const char* operation) {
  qxWarning("CDriverGL::%s is not available", operation);
}

bool CDriverGL::init() {
  notAvailable("init");
  return false;
}

std::vector<CDisplayMode> CDriverGL::enumerateDisplayModes() {
  notAvailable("enumerateDisplayModes");
  return std::vector<CDisplayMode>();
}

bool CDriverGL::setDisplay(TWindowHandle /*wnd*/, const CDisplayMode& /*mode*/) {
  notAvailable("setDisplay");
  return false;
}

IDriver::TWindowHandle CDriverGL::getWindowHandle() {
  notAvailable("getWindowHandle");
  return _WindowHandle;
}

void* CDriverGL::getMessageForwarder() {
  notAvailable("getMessageForwarder");
  return nullptr;
}

bool CDriverGL::makeContextCurrent() {
  notAvailable("makeContextCurrent");
  return false;
}

bool CDriverGL::clearColorBuffer(CColorRGBA /*color*/) {
  notAvailable("clearColorBuffer");
  return false;
}

bool CDriverGL::clearDepthBuffer(float /*z*/) {
  notAvailable("clearDepthBuffer");
  return false;
}

bool CDriverGL::setupTexture(ITexture& /*tex*/) {
  notAvailable("setupTexture");
  return false;
}

bool CDriverGL::setupTextureUpload(ITexture& /*tex*/, bool /*upload*/, bool& /*allUploaded*/) {
  notAvailable("setupTextureUpload");
  return false;
}

bool CDriverGL::uploadTexture(ITexture& /*tex*/, CPixelRect /*rect*/, uint8_t /*mipLevel*/) {
  notAvailable("uploadTexture");
  return false;
}

bool CDriverGL::uploadTextureCube(ITexture& /*tex*/, CPixelRect /*rect*/, uint8_t /*mipLevel*/, uint8_t /*face*/) {
  notAvailable("uploadTextureCube");
  return false;
}

void CDriverGL::forceTextureCompression(bool /*force*/) {
  notAvailable("forceTextureCompression");
}

uint32_t CDriverGL::setTextureResizeDivisor(uint32_t /*divisor*/) {
  notAvailable("setTextureResizeDivisor");
  return 0;
}

bool CDriverGL::setupMaterial(CMaterial& /*mat*/) {
  notAvailable("setupMaterial");
  return false;
}

void CDriverGL::forceNormalize(bool /*normalize*/) {
  notAvailable("forceNormalize");
}

bool CDriverGL::isNormalizeForced() const {
  notAvailable("isNormalizeForced");
  return _ForceNormalize;
}

bool CDriverGL::supportsHardwareVertexBuffer() {
  notAvailable("supportsHardwareVertexBuffer");
  return false;
}

uint32_t CDriverGL::getMaxHardwareVertexCount() {
  notAvailable("getMaxHardwareVertexCount");
  return 0;
}

bool CDriverGL::initHardwareVertexMemory(uint32_t /*agpBytes*/, uint32_t /*videoBytes*/) {
  notAvailable("initHardwareVertexMemory");
  return false;
}

IVertexBufferHard* CDriverGL::createHardwareVertexBuffer(uint16_t /*vertexFormat*/, const uint8_t* /*valueTypes*/, uint32_t /*numVertices*/, uint32_t /*kind*/) {
  notAvailable("createHardwareVertexBuffer");
  return nullptr;
}

void CDriverGL::deleteHardwareVertexBuffer(IVertexBufferHard* /*vb*/) {
  notAvailable("deleteHardwareVertexBuffer");
}

void CDriverGL::activateHardwareVertexBuffer(IVertexBufferHard* /*vb*/) {
  notAvailable("activateHardwareVertexBuffer");
}

bool CDriverGL::activateVertexBufferRange(CVertexBuffer& /*vb*/, uint32_t /*first*/, uint32_t /*end*/) {
  notAvailable("activateVertexBufferRange");
  return false;
}

bool CDriverGL::activateVertexBuffer(CVertexBuffer& /*vb*/) {
  notAvailable("activateVertexBuffer");
  return false;
}

void CDriverGL::bindTextureStageToUV(uint32_t /*stage*/, uint32_t /*uv*/) {
  notAvailable("bindTextureStageToUV");
}

bool CDriverGL::render(CIndexBlock& /*block*/, CMaterial& /*mat*/) {
  notAvailable("render");
  return false;
}

void CDriverGL::renderTriangles(CMaterial& /*mat*/, uint32_t* /*indices*/, uint32_t /*triangleCount*/) {
  notAvailable("renderTriangles");
}

void CDriverGL::renderRawTriangles(uint32_t* /*indices*/, uint32_t /*triangleCount*/) {
  notAvailable("renderRawTriangles");
}

void CDriverGL::renderPoints(CMaterial& /*mat*/, uint32_t /*pointCount*/) {
  notAvailable("renderPoints");
}

void CDriverGL::renderQuads(CMaterial& /*mat*/, uint32_t /*firstQuad*/, uint32_t /*quadCount*/) {
  notAvailable("renderQuads");
}

bool CDriverGL::swapBuffers() {
  notAvailable("swapBuffers");
  return false;
}

void CDriverGL::getPrimitiveCounters(CPrimitiveCounters& /*in*/, CPrimitiveCounters& /*out*/) {
  notAvailable("getPrimitiveCounters");
}

uint32_t CDriverGL::getAllocatedTextureMemory() {
  notAvailable("getAllocatedTextureMemory");
  return _AllocatedTextureMemory;
}

uint32_t CDriverGL::getSetupMaterialCount() {
  notAvailable("getSetupMaterialCount");
  return _SetupMaterialCount;
}

uint32_t CDriverGL::getSetupModelMatrixCount() {
  notAvailable("getSetupModelMatrixCount");
  return _SetupModelMatrixCount;
}

void CDriverGL::enableUsedTextureMemorySum(bool /*enable*/) {
  notAvailable("enableUsedTextureMemorySum");
}

uint32_t CDriverGL::sumUsedTextureMemory() {
  notAvailable("sumUsedTextureMemory");
  return 0;
}

bool CDriverGL::isWindowAlive() {
  notAvailable("isWindowAlive");
  return false;
}

uint8_t CDriverGL::getBitsPerPixel() {
  notAvailable("getBitsPerPixel");
  return _ColorDepth;
}

void CDriverGL::setViewport(const CNormViewport& /*viewport*/) {
  notAvailable("setViewport");
}

void CDriverGL::setScissor(const CNormScissor& /*scissor*/) {
  notAvailable("setScissor");
}

uint32_t CDriverGL::getDriverRevision() {
  notAvailable("getDriverRevision");
  return 0;
}

const char* CDriverGL::getDriverDescription() {
  notAvailable("getDriverDescription");
  return "";
}

const char* CDriverGL::getAdapterDescription() {
  notAvailable("getAdapterDescription");
  return "";
}

void CDriverGL::setCursorVisible(bool /*visible*/) {
  notAvailable("setCursorVisible");
}

void CDriverGL::setCursorPosition(float /*x*/, float /*y*/) {
  notAvailable("setCursorPosition");
}

void CDriverGL::setCursorCapture(bool /*capture*/) {
  notAvailable("setCursorCapture");
}

void CDriverGL::getRenderSize(uint32_t& /*width*/, uint32_t& /*height*/) {
  notAvailable("getRenderSize");
}

void CDriverGL::readColorBuffer(CBitmap& /*bitmap*/) {
  notAvailable("readColorBuffer");
}

void CDriverGL::readDepthBuffer(std::vector<float>& /*depth*/) {
  notAvailable("readDepthBuffer");
}

void CDriverGL::readColorBufferRect(CBitmap& /*bitmap*/, CPixelRect& /*rect*/) {
  notAvailable("readColorBufferRect");
}

void CDriverGL::readDepthBufferRect(std::vector<float>& /*depth*/, CPixelRect& /*rect*/) {
  notAvailable("readDepthBufferRect");
}

void CDriverGL::copyColorBufferToTexture(ITexture* /*tex*/, uint32_t /*level*/, uint32_t /*offsetX*/, uint32_t /*offsetY*/, uint32_t /*x*/, uint32_t /*y*/, uint32_t /*width*/, uint32_t /*height*/) {
  notAvailable("copyColorBufferToTexture");
}

bool CDriverGL::writeColorBuffer(CBitmap& /*bitmap*/) {
  notAvailable("writeColorBuffer");
  return false;
}

void CDriverGL::setPerPixelLight(CColorRGBA /*diffuse*/, CColorRGBA /*specular*/, float /*shininess*/) {
  notAvailable("setPerPixelLight");
}

bool CDriverGL::supportsVertexProgram() const {
  notAvailable("supportsVertexProgram");
  return false;
}

bool CDriverGL::isVertexProgramWithoutTextureShader() const {
  notAvailable("isVertexProgramWithoutTextureShader");
  return false;
}

bool CDriverGL::activateVertexProgram(CVertexProgramCode* /*program*/) {
  notAvailable("activateVertexProgram");
  return false;
}

void CDriverGL::setVertexProgramConstantsDouble(uint32_t /*index*/, uint32_t /*count*/, const double* /*values*/) {
  notAvailable("setVertexProgramConstantsDouble");
}

void CDriverGL::setVertexProgramConstantsFloat(uint32_t /*index*/, uint32_t /*count*/, const float* /*values*/) {
  notAvailable("setVertexProgramConstantsFloat");
}

void CDriverGL::setVertexProgramConstantVectorDouble(uint32_t /*index*/, const CVector3d& /*value*/) {
  notAvailable("setVertexProgramConstantVectorDouble");
}

void CDriverGL::setVertexProgramConstantVector(uint32_t /*index*/, const CVector3f& /*value*/) {
  notAvailable("setVertexProgramConstantVector");
}

void CDriverGL::setVertexProgramConstant4d(uint32_t /*index*/, double /*x*/, double /*y*/, double /*z*/, double /*w*/) {
  notAvailable("setVertexProgramConstant4d");
}

void CDriverGL::setVertexProgramConstant4f(uint32_t /*index*/, float /*x*/, float /*y*/, float /*z*/, float /*w*/) {
  notAvailable("setVertexProgramConstant4f");
}

void CDriverGL::trackVertexProgramMatrix(uint32_t /*index*/, uint32_t /*matrix*/, uint32_t /*transform*/) {
  notAvailable("trackVertexProgramMatrix");
}

void CDriverGL::enableVertexProgramTwoSidedColor(bool /*enable*/) {
  notAvailable("enableVertexProgramTwoSidedColor");
}

bool CDriverGL::supportsTextureShaders() const {
  notAvailable("supportsTextureShaders");
  return false;
}

bool CDriverGL::supportsTextureAddressingMode(TTexAddressingMode /*mode*/) const {
  notAvailable("supportsTextureAddressingMode");
  return false;
}

void CDriverGL::setTextureOffsetMatrix(uint32_t /*stage*/, const float /*mat*/[4]) {
  notAvailable("setTextureOffsetMatrix");
}

bool CDriverGL::supportsPerPixelLighting(bool /*specular*/) const {
  notAvailable("supportsPerPixelLighting");
  return false;
}

bool CDriverGL::supportsBlendConstantColor() const {
  notAvailable("supportsBlendConstantColor");
  return false;
}

void CDriverGL::setBlendColor(CColorRGBA /*color*/) {
  notAvailable("setBlendColor");
}

CColorRGBA CDriverGL::getBlendColor() const {
  notAvailable("getBlendColor");
  return _BlendConstantColor;
}

}  // namespace QX3D
