// Frame operations against the recording stand-in: the swap's reset, the
// message boxes, blend colour, statistics and the capability getters.
#include <gtest/gtest.h>

#include <cstdio>

#include "3d/driver/opengl/driver_test_rig.h"
#include "3d/material.h"

namespace QX3D {
namespace {

// Exercises the driver's per-frame and utility calls on a two-stage rig, comparing the text of the
// GL and Win32 calls it records with the driver's own fields. The recorder's log accumulates, so
// tests clear it before a step whose calls are to be counted alone. Extension flags are switched
// by hand, which lets one rig show a feature both absent and present. The console message box is
// tested without the rig, through a redirected stdin.
class FrameOps : public ::testing::Test, public CDriverRig {
 protected:
  FrameOps() : CDriverRig(2) {}
};

TEST_F(FrameOps, SwapResetsStagesStatesAndCounters) {
  QXMISC::CStrongPtr<CRigTexture> tex = new CRigTexture();
  CMaterial mat;
  mat.setTexture(0, tex);
  Drv.enableUsedTextureMemorySum(true);
  ASSERT_TRUE(Drv.setupMaterial(mat));
  // The mip chain of a 4x4 texture at 4 bytes per texel: (16 + 4 + 1) * 4 = 84 bytes.
  EXPECT_EQ(4u * (16 + 4 + 1), Drv.sumUsedTextureMemory());
  Rec.clear();
  ASSERT_TRUE(Drv.swapBuffers());
  EXPECT_EQ(1u, named("SwapBuffers").size());
  EXPECT_EQ(nullptr, Drv._StageTexture[0]);
  EXPECT_EQ(nullptr, Drv._CurrentMaterial);
  EXPECT_EQ(0u, Drv.sumUsedTextureMemory());
  // Both stages get the default environment and a white constant.
  const std::string white = "glTexEnvfv(" + hex(GL_TEXTURE_ENV) + ", " + hex(GL_TEXTURE_ENV_COLOR) + ", {1,1,1,1})";
  EXPECT_EQ(2u, named("glTexEnvfv").size());
  EXPECT_EQ(white, named("glTexEnvfv")[1]);
  // The state cache was forced back: the swap ends with the depth range reset.
  EXPECT_EQ("glDepthRange(0, 1)", Rec.calls().back());
  // The next material sends its shared state again: what the reset changed
  // (blending back off) goes out, what OpenGL still holds does not.
  mat.setBlend(true);
  // Sends blending on, so that the following swap has a state to force back off; without this step
  // the last setup could not show that the cache noticed the reset.
  ASSERT_TRUE(Drv.setupMaterial(mat));
  ASSERT_TRUE(Drv.swapBuffers());
  Rec.clear();
  ASSERT_TRUE(Drv.setupMaterial(mat));
  EXPECT_GE(Rec.indexOf("glEnable(" + hex(GL_BLEND) + ")"), 0);
  EXPECT_TRUE(named("glColor4ub").empty() && named("glDepthFunc").empty()) << Rec.text();
}

TEST_F(FrameOps, MessageBoxStyleAndAnswers) {
  struct Case {
    TMessageBoxKind Kind;
    TMessageBoxIcon Icon;
    // Win32 style bits: the low hex digit picks the buttons, the next one the icon. 0x34 is
    // MB_YESNO (4) plus MB_ICONEXCLAMATION (0x30); kind 9 and icon 12 match no enumerator and add
    // nothing, giving 0x00.
    uint32_t Style;
    uintptr_t Result;
    TMessageBoxAnswer Answer;
  } cases[] = {
      {yesNoType, errorIcon, 0x34, 7, noId},
      {okCancelType, questionIcon, 0x21, 2, cancelId},
      {abortRetryIgnoreType, warningIcon, 0x32, 5, ignoreId},
      {yesNoCancelType, informationIcon, 0x43, 6, yesId},
      {retryCancelType, noIcon, 0x05, 4, retryId},
      {static_cast<TMessageBoxKind>(9), static_cast<TMessageBoxIcon>(12), 0x00, 1, okId},
      {okType, stopIcon, 0x10, 99, okId},  // an unexpected result reports STOP
  };
  for (const Case& c : cases) {
    Rec.clear();
    Rec.answer("MessageBoxA", c.Result);
    EXPECT_EQ(c.Answer, Drv.showMessageBox("text", "title", c.Kind, c.Icon));
    ASSERT_EQ(1u, named("MessageBoxA").size());
    EXPECT_EQ("MessageBoxA(null, \"text\", \"title\", " + hex(c.Style) + ") -> " + std::to_string(c.Result),
              named("MessageBoxA")[0]);
  }
}

// Keys that the kind does not offer are skipped and case is ignored: with yes/no, "cN" passes over
// c and answers no on N.
TEST(ConsoleMessageBox, ReadsKeysUntilOneTheKindOffers) {
  struct Case {
    TMessageBoxKind Kind;
    const char* Input;
    TMessageBoxAnswer Answer;
  } cases[] = {
      {retryCancelType, "xyr", retryId},
      {retryCancelType, "c", cancelId},
      {yesNoType, "cN", noId},
      {okType, "z", okId},
      {abortRetryIgnoreType, "I", ignoreId},
      {okCancelType, "", cancelId},  // end of input: the safe answer
  };
  for (const Case& c : cases) {
    const char* path = "console_box_input.txt";
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(nullptr, f);
    std::fputs(c.Input, f);
    std::fclose(f);
    // Redirects stdin for the whole process; each case reopens it, which also drops the previous
    // case's leftover input and end-of-file state.
    ASSERT_NE(nullptr, std::freopen(path, "rb", stdin));
    CDriverGL drv;
    IDriver& base = drv;
    // The qualified name bypasses virtual dispatch, so the console version in IDriver runs instead
    // of the driver's MessageBoxA one.
    EXPECT_EQ(c.Answer, base.IDriver::showMessageBox("message", "title", c.Kind, questionIcon)) << c.Input;
  }
}

TEST_F(FrameOps, BlendColourAndCapabilitiesFollowTheExtensions) {
  Drv.setBlendColor(CColorRGBA(255, 0, 51, 255));
  // Without the extension the colour is only stored, and the getter still returns it.
  EXPECT_TRUE(named("glBlendColorEXT").empty());
  EXPECT_TRUE(Drv.getBlendColor() == CColorRGBA(255, 0, 51, 255));
  Drv._Extensions.EXTBlendColor = true;
  Drv.setBlendColor(CColorRGBA(0, 255, 51, 0));
  // Bytes are scaled by 1/255, so 51 becomes 0.2.
  EXPECT_EQ(std::vector<std::string>{"glBlendColorEXT(0, 1, 0.2, 0)"}, named("glBlendColorEXT"));
  EXPECT_TRUE(Drv.supportsBlendConstantColor());

  EXPECT_FALSE(Drv.supportsTextureAddressingMode(CMaterial::AddrDotProduct));
  const float offset[4] = {1, 0, 0, 1};
  Drv.setTextureOffsetMatrix(0, offset);
  EXPECT_TRUE(named("glTexEnvfv").empty());
  Drv._Extensions.NVTextureShader = true;
  Drv.setTextureOffsetMatrix(1, offset);
  EXPECT_EQ(1u, named("glTexEnvfv").size());

  Drv._Extensions.NVTextureEnvCombine4 = Drv._Extensions.NVVertexProgram = true;
  // Support is worked out again after the flags change, before it is queried.
  Drv.computePerPixelLightingSupport();
  EXPECT_FALSE(Drv.supportsPerPixelLighting(true));  // the specular pass binds 3 stages
  EXPECT_TRUE(Drv.supportsPerPixelLighting(false));  // 2 are enough without specular
  EXPECT_EQ(7u, Drv.getDriverRevision());
  EXPECT_STREQ("Opengl 1.2 Qelt Driver", Drv.getDriverDescription());
}

TEST_F(FrameOps, NormalisationAndFillMode) {
  Drv.forceNormalize(true);
  Drv.forceNormalize(true);
  EXPECT_EQ(std::vector<std::string>{"glEnable(" + hex(GL_NORMALIZE) + ")"}, named("glEnable"));
  Drv.forceNormalize(false);
  // Dropping the request clears the flag but sends no glDisable at that point.
  EXPECT_TRUE(named("glDisable").empty());
  EXPECT_FALSE(Drv.isNormalizeForced());
  Drv.setFillMode(Line);
  Drv.setFillMode(static_cast<TPolygonMode>(7));
  EXPECT_EQ(std::vector<std::string>{"glPolygonMode(" + hex(GL_FRONT_AND_BACK) + ", " + hex(GL_LINE) + ")"},
            named("glPolygonMode"));
  // An unknown mode is stored as given, yet sends no glPolygonMode.
  EXPECT_EQ(7, static_cast<int>(Drv._FillMode));
}

}  // namespace
}  // namespace QX3D
