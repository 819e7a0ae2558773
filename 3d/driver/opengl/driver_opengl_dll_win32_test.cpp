// The plug-in seen from the engine: the DLL loaded by file name, its exports,
// the driver's virtual table order, and exceptions crossing the boundary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "3d/bad_display.h"

#include "3d/driver.h"
#include "host/driver_library.h"
#include "misc/debug.h"

using namespace QX3D;

namespace {

// Tests the binary agreement between an engine and its driver DLLs from the caller's side. One
// test works on IDriver's declaration alone, turning member pointers into table positions; the DLL
// tests load a library from the executable's own directory, create a driver through an export and
// call it both by raw slot and by ordinary virtual call. The last two check that a throw inside a
// DLL reaches a catch here with its type and text intact. A path is joined by plain concatenation,
// so the directory string has to end in a separator.
std::string binPath(const char* name) { return QXHOST::executableDirectory() + name; }

// Slot of a virtual member in its class's table (Itanium ABI: a pointer to a
// virtual member holds 1 + the byte offset of its slot).
template <class F>
int slotOf(F member) {
  // Mirrors the two words of a member pointer; only the first is used, since the adjustment to the
  // object pointer does not affect the slot.
  struct { uintptr_t ptr; ptrdiff_t adj; } raw;
  static_assert(sizeof(member) == sizeof(raw), "unexpected member pointer size");
  std::memcpy(&raw, &member, sizeof(raw));
  // With 4-byte pointers, a member in slot 2 lies at byte offset 8 and is stored as 9, so (9 - 1)
  // / 4 gives 2. A non-virtual member would hold a code address and yield a meaningless number.
  return static_cast<int>((raw.ptr - 1) / sizeof(void*));
}

// Entry n of the object's table, called as a member with no argument.
template <class R>
R callSlot(IDriver* obj, int slot) {
  // On 32-bit x86, thiscall passes the object in a register; a plain function type would push it
  // on the stack and the callee would not find it. R must match the member's real return type, as
  // the casts hide any mismatch from the compiler.
  typedef R(__attribute__((thiscall)) * TFn)(IDriver*);
  // The table pointer is the first word of the object.
  void** table = *reinterpret_cast<void***>(obj);
  return reinterpret_cast<TFn>(table[slot])(obj);
}

TEST(DriverInterface, OperationsSitInTheirFixedSlots) {
  // Slot 0 and 1 hold the two forms of the destructor; then the operations in
  // the engine's order.
  const int first = 2;
  // List order is the contract: each entry's position, not its name, decides the slot it must
  // have. A changed signature passes unnoticed, because slotOf accepts any member type.
  const int slots[] = {
      slotOf(&IDriver::init), slotOf(&IDriver::enumerateDisplayModes),
      slotOf(&IDriver::disableVertexProgramExtension), slotOf(&IDriver::disableVertexArrayRangeExtension),
      slotOf(&IDriver::disableTextureShaderExtension), slotOf(&IDriver::setDisplay),
      slotOf(&IDriver::getWindowHandle), slotOf(&IDriver::getMessageForwarder),
      slotOf(&IDriver::makeContextCurrent), slotOf(&IDriver::getNumTextureStages),
      slotOf(&IDriver::textureExists), slotOf(&IDriver::getEventEmitter), slotOf(&IDriver::clearColorBuffer),
      slotOf(&IDriver::clearDepthBuffer), slotOf(&IDriver::setupTexture), slotOf(&IDriver::setupTextureUpload),
      slotOf(&IDriver::uploadTexture), slotOf(&IDriver::uploadTextureCube),
      slotOf(&IDriver::forceTextureCompression), slotOf(&IDriver::setTextureResizeDivisor),
      slotOf(&IDriver::setupMaterial), slotOf(&IDriver::setFrustum), slotOf(&IDriver::setupViewMatrix),
      slotOf(&IDriver::setupCameraViewMatrix), slotOf(&IDriver::setupModelMatrix),
      slotOf(&IDriver::multiplyModelMatrix), slotOf(&IDriver::getViewMatrix), slotOf(&IDriver::forceNormalize),
      slotOf(&IDriver::isNormalizeForced), slotOf(&IDriver::supportsHardwareVertexBuffer),
      slotOf(&IDriver::getMaxHardwareVertexCount), slotOf(&IDriver::initHardwareVertexMemory),
      slotOf(&IDriver::createHardwareVertexBuffer), slotOf(&IDriver::deleteHardwareVertexBuffer),
      slotOf(&IDriver::activateHardwareVertexBuffer), slotOf(&IDriver::activateVertexBufferRange),
      slotOf(&IDriver::activateVertexBuffer), slotOf(&IDriver::bindTextureStageToUV), slotOf(&IDriver::render),
      slotOf(&IDriver::renderTriangles), slotOf(&IDriver::renderRawTriangles), slotOf(&IDriver::renderPoints),
      slotOf(&IDriver::renderQuads), slotOf(&IDriver::swapBuffers), slotOf(&IDriver::getPrimitiveCounters),
      slotOf(&IDriver::getAllocatedTextureMemory), slotOf(&IDriver::getSetupMaterialCount),
      slotOf(&IDriver::getSetupModelMatrixCount), slotOf(&IDriver::enableUsedTextureMemorySum),
      slotOf(&IDriver::sumUsedTextureMemory), slotOf(&IDriver::isFogEnabled), slotOf(&IDriver::enableFog),
      slotOf(&IDriver::setupFog), slotOf(&IDriver::release), slotOf(&IDriver::isWindowAlive),
      slotOf(&IDriver::getBitsPerPixel), slotOf(&IDriver::showMessageBox), slotOf(&IDriver::setViewport),
      slotOf(&IDriver::setScissor), slotOf(&IDriver::getDriverRevision), slotOf(&IDriver::getDriverDescription),
      slotOf(&IDriver::getAdapterDescription), slotOf(&IDriver::setCursorVisible),
      slotOf(&IDriver::setCursorPosition), slotOf(&IDriver::enableDirectMouse),
      slotOf(&IDriver::enableDirectKeyboard), slotOf(&IDriver::setCursorCapture),
      slotOf(&IDriver::getInputDeviceManager), slotOf(&IDriver::getRenderSize), slotOf(&IDriver::readColorBuffer),
      slotOf(&IDriver::readDepthBuffer), slotOf(&IDriver::readColorBufferRect),
      slotOf(&IDriver::readDepthBufferRect), slotOf(&IDriver::copyColorBufferToTexture),
      slotOf(&IDriver::writeColorBuffer), slotOf(&IDriver::setFillMode), slotOf(&IDriver::getMaxLightCount),
      slotOf(&IDriver::setLight), slotOf(&IDriver::enableLight), slotOf(&IDriver::setAmbientColor),
      slotOf(&IDriver::setPerPixelLight), slotOf(&IDriver::supportsVertexProgram),
      slotOf(&IDriver::isVertexProgramWithoutTextureShader), slotOf(&IDriver::activateVertexProgram),
      slotOf(&IDriver::setVertexProgramConstantsDouble), slotOf(&IDriver::setVertexProgramConstantsFloat),
      slotOf(&IDriver::setVertexProgramConstantVectorDouble), slotOf(&IDriver::setVertexProgramConstantVector),
      slotOf(&IDriver::setVertexProgramConstant4d), slotOf(&IDriver::setVertexProgramConstant4f),
      slotOf(&IDriver::trackVertexProgramMatrix), slotOf(&IDriver::enableVertexProgramTwoSidedColor),
      slotOf(&IDriver::supportsTextureShaders), slotOf(&IDriver::supportsTextureAddressingMode),
      slotOf(&IDriver::setTextureOffsetMatrix), slotOf(&IDriver::supportsPerPixelLighting),
      slotOf(&IDriver::supportsBlendConstantColor), slotOf(&IDriver::setBlendColor),
      slotOf(&IDriver::getBlendColor),
  };
  // Fatal on mismatch, because the loop below runs to a literal 99 and would read past a shorter
  // array.
  ASSERT_EQ(sizeof(slots) / sizeof(slots[0]), 99u);  // the destructor makes one hundred
  // The first entry, init, must be in slot 2 and the last, getBlendColor, in slot 100. The message
  // counts from one, so "operation 1" means slot 2.
  for (int i = 0; i < 99; ++i) EXPECT_EQ(slots[i], first + i) << "operation " << i + 1;
}

struct DllTest : public ::testing::Test {
  // A fatal failure in SetUp keeps the test body from running, so tests can use lib without
  // checking it again.
  void SetUp() override { ASSERT_TRUE(lib.load(binPath("qxdriver_opengl_r.dll"))) << lib.error(); }
  QXHOST::CDriverLibrary lib;
};

TEST_F(DllTest, AnswersItsVersionCreatesAndDeletesADriver) {
  EXPECT_EQ(lib.callVersion("QX3D_interfaceVersion"), 65u);
  IDriver* drv = lib.create<IDriver>("QX3D_createIDriverInstance");
  ASSERT_NE(drv, nullptr);
  // By slot, as an engine built elsewhere calls it.
  EXPECT_EQ(callSlot<uint32_t>(drv, slotOf(&IDriver::getNumTextureStages)), 1u);
  // The same getter through both routes: equal pointers show that the computed slot and the
  // compiler's own virtual call agree.
  EXPECT_EQ(callSlot<void*>(drv, slotOf(&IDriver::getEventEmitter)), static_cast<void*>(drv->getEventEmitter()));
  // Neither init nor setDisplay has run on this driver, and in that state no manager is expected.
  EXPECT_EQ(callSlot<void*>(drv, slotOf(&IDriver::getInputDeviceManager)), nullptr);
  // Releasing must succeed twice in a row and must leave the object usable, since it is still
  // called and then deleted below.
  EXPECT_TRUE(callSlot<bool>(drv, slotOf(&IDriver::release)));
  EXPECT_TRUE(drv->release());
  EXPECT_EQ(drv->enableDirectMouse(true), nullptr);
  // The virtual destructor dispatches into the DLL, so the code that frees the object comes from
  // the module that created it.
  delete drv;
  // Two drivers in turn.
  IDriver* again = lib.create<IDriver>("QX3D_createIDriverInstance");
  ASSERT_NE(again, nullptr);
  delete again;
}

TEST(DllBoundary, AnExceptionThrownInADriverLibraryIsCaughtByTheEngine) {
  QXHOST::CDriverLibrary probe;
  ASSERT_TRUE(probe.load(binPath("qxthrow_probe.dll"))) << probe.error();
  typedef uint32_t (*TThrow)(uint32_t);
  TThrow f = reinterpret_cast<TThrow>(probe.symbol("QXPROBE_throw"));
  ASSERT_NE(f, nullptr);
  // Zero is the argument that returns normally, which proves the call itself works before the
  // throwing path is tried.
  EXPECT_EQ(f(0), 0u);
  try {
    f(42);
    FAIL() << "no exception";
  } catch (const QXMISC::Exception& e) {
    // The number in the text is the argument passed in, so the message was built inside the DLL
    // for this call. An exception of another type would bypass this handler and fail the test.
    EXPECT_STREQ(e.what(), "probe exception 42");
  }
}

// An OpenGL without multitexture: Mesa hides the extension when this test runs
// as its own CTest entry (MESA_EXTENSION_OVERRIDE=-GL_ARB_multitexture); the
// driver's EBadDisplay must reach the engine's catch.
TEST(DllBoundary, BadDisplayFromSetDisplayIsCaughtByTheEngine) {
  // Only the variable's presence counts; its value is not read.
  if (!std::getenv("QX_WITHOUT_MULTITEXTURE")) GTEST_SKIP() << "runs as driver_opengl_bad_display";
  QXHOST::CDriverLibrary lib;
  ASSERT_TRUE(lib.load(binPath("qxdriver_opengl_r.dll"))) << lib.error();
  IDriver* drv = lib.create<IDriver>("QX3D_createIDriverInstance");
  ASSERT_NE(drv, nullptr);
  // Initialisation has to succeed first, so that the exception expected below can come only from
  // setDisplay.
  ASSERT_TRUE(drv->init());
  try {
    drv->setDisplay(nullptr, CDisplayMode(64, 64, 32, true, true));
    FAIL() << "setDisplay did not throw";
  } catch (const EBadDisplay& e) {
    EXPECT_STREQ(e.what(), "Missing Required GL extension: GL_ARB_multitexture. Update your driver");
  }
  // The failed display is left as it was; the process ends here.
}

}  // namespace
