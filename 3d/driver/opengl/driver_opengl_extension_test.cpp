// Extension detection against claimed extension strings and limits.
#include "3d/driver/opengl/driver_opengl_extension.h"

#include <gtest/gtest.h>

#include "3d/driver/opengl/gl_recorder.h"

namespace QX3D {
namespace {

// Checks detection by running it on a CGlRecorder that poses as the GL, with made-up strings,
// limits and missing functions. CDetect bundles a recorder with a fresh CGlExtensions; its
// constructor sets the claims, and run() detects and hands back the flags. Tests look at the flags
// and, through the recorder, at which calls were made or left out. The WGL test uses bare
// recorders, since it needs none of the GL claims.
struct CDetect {
  CGlRecorder Rec;
  CGlExtensions Ext;
  explicit CDetect(const char* extensions, GLint units = 4) {
    Rec.install();
    Rec.claimString(GL_VERSION, "1.5.0");
    Rec.claimString(GL_EXTENSIONS, extensions);
    Rec.claimInteger(GL_MAX_TEXTURE_UNITS_ARB, units);
    Rec.claimInteger(GL_MAX_VERTEX_ARRAY_RANGE_ELEMENT_NV, 65535);
  }
  // Detection is kept out of the constructor so that a test can set forbid switches or hide
  // functions first. It may be called again on the same struct to test repeated detection.
  CGlExtensions& run() {
    registerGlExtensions(Ext);
    return Ext;
  }
};

TEST(GlExtensions, TextureStagesAreTheUnitsCappedAtFour) {
  const struct {
    GLint Units;
    // The cases lie above, at and below the cap of four.
    int32_t Stages;
  } cases[] = {{8, 4}, {4, 4}, {2, 2}};
  for (const auto& c : cases) {
    CDetect d("GL_ARB_multitexture", c.Units);
    EXPECT_TRUE(d.run().ARBMultiTexture);
    EXPECT_EQ(c.Stages, d.Ext.NumTextureStages) << c.Units;
  }
  // Eight units are claimed, yet the count stays at its default of 1, which shows the limit is
  // ignored without multitexture.
  CDetect none("GL_EXT_texture_env_combine", 8);
  EXPECT_FALSE(none.run().ARBMultiTexture);
  EXPECT_EQ(1, none.Ext.NumTextureStages);
  EXPECT_TRUE(none.Ext.EXTTextureEnvCombine);
}

TEST(GlExtensions, VertexArrayRangeNeedsFenceAndIsFoundAsSubstring) {
  // The plain range name occurs here only as the start of "GL_NV_vertex_array_range2", and that is
  // enough to bind the range.
  CDetect only2("GL_NV_vertex_array_range2 GL_NV_fence");
  only2.run();
  EXPECT_TRUE(only2.Ext.NVVertexArrayRange);
  EXPECT_TRUE(only2.Ext.NVVertexArrayRange2);
  EXPECT_EQ(65535, only2.Ext.NVVertexArrayRangeMaxVertices);
  EXPECT_EQ(uint32_t(GL_VERTEX_ARRAY_RANGE_WITHOUT_FLUSH_NV), only2.Ext.VertexArrayRangeEnableEnum);

  CDetect noFence("GL_NV_vertex_array_range");
  noFence.run();
  EXPECT_FALSE(noFence.Ext.NVVertexArrayRange);
  EXPECT_EQ(0, noFence.Ext.NVVertexArrayRangeMaxVertices);
  // An index of -1 means the recorder holds no such call: the range limit is not queried unless
  // the range was bound.
  EXPECT_EQ(-1, noFence.Rec.indexOf("glGetIntegerv(0x8520, ptr)"));
  EXPECT_EQ(uint32_t(GL_VERTEX_ARRAY_RANGE_NV), noFence.Ext.VertexArrayRangeEnableEnum);
}

TEST(GlExtensions, S3TCNeedsTextureCompression) {
  // S3TC is listed by itself, without the extension that supplies its upload functions, so it must
  // not count.
  CDetect without("GL_EXT_texture_compression_s3tc");
  EXPECT_FALSE(without.run().EXTTextureCompressionS3TC);
  CDetect with("GL_ARB_texture_compression GL_EXT_texture_compression_s3tc");
  EXPECT_TRUE(with.run().EXTTextureCompressionS3TC);
}

TEST(GlExtensions, ForbiddenExtensionsKeepTheirFlag) {
  const char* all = "GL_NV_vertex_program GL_NV_texture_shader GL_NV_vertex_array_range GL_NV_fence";
  CDetect d(all);
  d.Ext.ForbidNVVertexProgram = d.Ext.ForbidNVTextureShader = d.Ext.ForbidNVVertexArrayRange = true;
  d.run();
  EXPECT_FALSE(d.Ext.NVVertexProgram);
  // Texture shaders are listed but forbidden, and no vertex program flag is set, so this stays
  // false as well.
  EXPECT_FALSE(d.Ext.NVVertexProgramWithoutTextureShader);
  EXPECT_FALSE(d.Ext.NVTextureShader);
  EXPECT_FALSE(d.Ext.NVVertexArrayRange);
  // Only extensions covered by the switches are listed, so an empty record proves that forbidding
  // prevents the lookups and not just the flags.
  EXPECT_TRUE(d.Rec.callsNamed("wglGetProcAddress").empty());

  // Detected once, then forbidden: the flag keeps its earlier value.
  CDetect again("GL_NV_vertex_program");
  again.run();
  EXPECT_TRUE(again.Ext.NVVertexProgram);
  EXPECT_TRUE(again.Ext.NVVertexProgramWithoutTextureShader);
  // The struct from the first run is used again, so a flag that is still true afterwards was
  // skipped, not detected anew.
  again.Ext.ForbidNVVertexProgram = true;
  again.Rec.claimString(GL_EXTENSIONS, "");
  again.run();
  EXPECT_TRUE(again.Ext.NVVertexProgram);
}

TEST(GlExtensions, BindingStopsAtTheFirstMissingEntryPoint) {
  CDetect d("GL_ARB_multitexture GL_EXT_blend_color", 8);
  // This is the fifth name in the multitexture list, so exactly four lookups succeed before it.
  d.Rec.hideProc("glMultiTexCoord1fARB");
  d.run();
  EXPECT_FALSE(d.Ext.ARBMultiTexture);
  EXPECT_EQ(1, d.Ext.NumTextureStages);
  // A failed binding ends only its own extension; later ones are still detected.
  EXPECT_TRUE(d.Ext.EXTBlendColor);
  const std::vector<std::string> lookups = d.Rec.callsNamed("wglGetProcAddress");
  ASSERT_EQ(6u, lookups.size());  // four bound, the missing one, then blend colour
  EXPECT_EQ("wglGetProcAddress(\"glMultiTexCoord1fARB\") -> null", lookups[4]);
  EXPECT_NE(nullptr, d.Rec.table().glMultiTexCoord1iARB);  // bound before it: stays set
  // The failing entry is written as null, not skipped.
  EXPECT_EQ(nullptr, d.Rec.table().glMultiTexCoord1fARB);
}

TEST(GlExtensions, VersionTextNamesOnePointTwoOrLater) {
  const struct {
    const char* Text;
    // Two numbers are required, so "1" fails, while text after them, as in the Mesa string, does
    // no harm.
    bool AtLeast;
  } cases[] = {{"1.5.0", true}, {"1.2", true}, {"2.1", true}, {"4.5 (Compatibility Profile) Mesa 22.3.6", true},
               {"1.1.0", false}, {"1", false}, {"Mesa", false}, {nullptr, false}};
  for (const auto& c : cases) EXPECT_EQ(c.AtLeast, glVersionAtLeast1_2(c.Text)) << (c.Text ? c.Text : "null");
}

TEST(GlExtensions, WindowSystemExtensions) {
  {
    CGlRecorder rec;
    rec.install();
    rec.hideProc("wglGetExtensionsStringARB");
    CGlExtensions ext;
    ext.WGLARBPBuffer = true;  // left from an earlier detection
    registerWglExtensions(ext, nullptr);
    EXPECT_TRUE(ext.WGLARBPBuffer);
    // With the lookup hidden, the function must not be called at all, and the flag set beforehand
    // survives.
    EXPECT_TRUE(rec.callsNamed("wglGetExtensionsStringARB").empty());
  }
  {
    CGlRecorder rec;
    rec.install();
    rec.failCall("wglGetExtensionsStringARB");
    CGlExtensions ext;
    registerWglExtensions(ext, nullptr);
    EXPECT_FALSE(ext.WGLARBPBuffer);
    // Here the function exists but fails, so one call is recorded and detection ends there.
    EXPECT_EQ(1u, rec.callsNamed("wglGetExtensionsStringARB").size());
  }
  {
    CGlRecorder rec;
    rec.install();
    rec.claimWglExtensions("WGL_ARB_extensions_string WGL_ARB_pbuffer");
    CGlExtensions ext;
    registerWglExtensions(ext, nullptr);
    EXPECT_TRUE(ext.WGLARBPBuffer);
    // Pixel format is not in the claimed list, so it stays false although pbuffers next to it were
    // bound.
    EXPECT_FALSE(ext.WGLARBPixelFormat);
  }
}

}  // namespace
}  // namespace QX3D
