// The recording stand-in: printed forms, claims, failures and forwarding.
#include "3d/driver/opengl/gl_recorder.h"

#include <gtest/gtest.h>

namespace QX3D {
namespace {

// The calls are made with no table to forward to, so the results printed after the arrows are
// plain zeros and nulls. What is under test is the text the recorder builds from each argument.
TEST(GlRecorder, PrintsEachCallAsItsSignatureSays) {
  CGlRecorder rec;
  rec.install();
  const float pos[4] = {1, 2, 3, 0};
  const float cutoff = 45;
  const GLuint names[3] = {7, 8, 9};
  CGlRect rect = {0, 0, 800, 600};
  // A list ended by 0. The expected text shows the pair 0x202D, 1 and stops before the terminator.
  const int32_t attribs[] = {0x202D, 1, 0};
  // In the expected line byte 4 comes out as flags=0x25, byte 9 as color=16 and byte 23, set
  // below, as depth=16.
  uint8_t pfd[40] = {40, 0, 1, 0, 0x25, 0, 0, 0, 0, 16};
  pfd[23] = 16;
  gl().glEnable(GL_DEPTH_TEST);
  gl().glLightfv(GL_LIGHT1, GL_POSITION, pos);
  gl().glLightfv(GL_LIGHT1, GL_SPOT_CUTOFF, &cutoff);  // one float only: must not read past it
  gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl().glDeleteTextures(3, names);
  gl().glClearColor(0.5f, 0, 1, 1);
  gl().AdjustWindowRect(&rect, 0x06CF0000, 0);
  gl().wglChoosePixelFormatARB(nullptr, attribs, nullptr, 4, nullptr, nullptr);
  gl().ChoosePixelFormat(nullptr, pfd);
  gl().CreateWindowExA(0, "QXClass", "", 0, 1, 2, 3, 4, nullptr, nullptr, nullptr, nullptr);

  // Enums and flag words print in hex with at least four digits, so 0x0B71 keeps its leading zero
  // while 0x06CF0000 becomes 0x6CF0000. Counts and coordinates print in decimal, and calls that
  // return a value end with an arrow and the result.
  const std::vector<std::string> expected = {
      "glEnable(0x0B71)",
      "glLightfv(0x4001, 0x1203, {1,2,3,0})",
      "glLightfv(0x4001, 0x1206, {45})",
      "glTexParameteri(0x0DE1, 0x2801, 0x2601)",
      "glDeleteTextures(3, {7,8,9})",
      "glClearColor(0.5, 0, 1, 1)",
      "AdjustWindowRect({0,0,800,600}, 0x6CF0000, 0) -> 0",
      "wglChoosePixelFormatARB(null, {0x202D,0x0001}, null, 4, null, null) -> 0",
      "ChoosePixelFormat(null, pfd{flags=0x25,color=16,depth=16}) -> 0",
      "CreateWindowExA(0x0000, \"QXClass\", \"\", 0x0000, 1, 2, 3, 4, null, null, null, null) -> null",
  };
  // Comparing the whole list also checks the order, and that nothing beyond these ten calls was
  // recorded.
  EXPECT_EQ(expected, rec.calls());
}

TEST(GlRecorder, ClaimsAnswerQueriesAndHiddenProcsAreNull) {
  CGlRecorder rec;
  rec.install();
  rec.claimString(GL_EXTENSIONS, "GL_ARB_multitexture");
  rec.claimInteger(GL_MAX_TEXTURE_UNITS_ARB, 8);
  rec.claimWglExtensions("WGL_ARB_pbuffer");
  rec.hideProc("glBlendColorEXT");

  EXPECT_STREQ("GL_ARB_multitexture", reinterpret_cast<const char*>(gl().glGetString(GL_EXTENSIONS)));
  // Only GL_EXTENSIONS was claimed, so another string query gets null.
  EXPECT_EQ(nullptr, gl().glGetString(GL_VERSION));
  GLint units = 0;
  gl().glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
  EXPECT_EQ(8, units);
  EXPECT_STREQ("WGL_ARB_pbuffer", gl().wglGetExtensionsStringARB(nullptr));
  // A known entry that is not hidden has an address; a hidden one and a name the table does not
  // know both give null.
  EXPECT_NE(nullptr, gl().wglGetProcAddress("glActiveTextureARB"));
  EXPECT_EQ(nullptr, gl().wglGetProcAddress("glBlendColorEXT"));
  EXPECT_EQ(nullptr, gl().wglGetProcAddress("glNotAnEntry"));
  GLuint tex[2] = {0, 0};
  // With nothing to forward to, the recorder hands out names itself, counting from 1.
  gl().glGenTextures(2, tex);
  EXPECT_EQ(1u, tex[0]);
  EXPECT_EQ(2u, tex[1]);
}

// A fake "real" table: the recorder forwards to it unless a failure or an
// answer says otherwise.
static TGlHandle QX_GLAPI fakeCreateContext(TGlHandle) { return reinterpret_cast<TGlHandle>(0x1234); }

TEST(GlRecorder, FailsTheChosenOccurrenceAndForwardsTheOthers) {
  CGlEntryTable fake;
  // The one entry the test fills in; the GetLastError value further down comes from answer().
  fake.wglCreateContext = &fakeCreateContext;
  CGlRecorder rec;
  rec.install();
  rec.forwardTo(&fake);
  // Occurrences count from 1: the first and third calls reach the fake and return 0x1234, the
  // second gives null.
  rec.failCall("wglCreateContext", 2);
  rec.answer("GetLastError", 0x57);

  EXPECT_NE(nullptr, gl().wglCreateContext(nullptr));
  EXPECT_EQ(nullptr, gl().wglCreateContext(nullptr));
  EXPECT_NE(nullptr, gl().wglCreateContext(nullptr));
  EXPECT_EQ(0x57u, gl().GetLastError());
  // Handles print by order of first appearance; the same handle keeps its name.
  EXPECT_EQ(std::vector<std::string>({"wglCreateContext(null) -> h1", "wglCreateContext(null) -> null",
                                      "wglCreateContext(null) -> h1"}),
            rec.callsNamed("wglCreateContext"));
}

TEST(GlRecorder, UninstallRestoresThePreviousTable) {
  // The address is kept, not a copy, because the check at the end is about which table gl() refers
  // to.
  CGlEntryTable* before = &gl();
  {
    // No explicit uninstall is called: the end of this block destroys the recorder, and that alone
    // must put the earlier table back.
    CGlRecorder rec;
    rec.install();
    EXPECT_EQ(&rec.table(), &gl());
  }
  EXPECT_EQ(before, &gl());
  CGlEntryTable t;
  // A slot is the address of the table's own member, found by the entry's name; an unknown name
  // gives null.
  EXPECT_EQ(reinterpret_cast<void**>(&t.glEnable), t.slot("glEnable"));
  EXPECT_EQ(nullptr, t.slot("glNotAnEntry"));
}

// The vertex array range stand-in: claimed names, memory within the grant,
// fence states, and a write over a draw that no finished fence covers.
TEST(GlRecorder, VertexArrayRangeStandInTracksMemoryFencesAndUnfinishedDraws) {
  CGlRecorder rec;
  rec.claimString(GL_EXTENSIONS, "GL_ARB_multitexture");
  // The grant is 4096 bytes: 3000 fit, and a further 2000 would make 5000, so the second
  // allocation below must return null. The refusal is not counted as a fault.
  rec.claimVertexArrayRange(4096, true);
  rec.install();
  CGlEntryTable& g = gl();
  EXPECT_STREQ("GL_ARB_multitexture GL_NV_vertex_array_range GL_NV_fence GL_NV_vertex_array_range2",
               reinterpret_cast<const char*>(g.glGetString(GL_EXTENSIONS)));
  uint8_t* a = static_cast<uint8_t*>(g.wglAllocateMemoryNV(3000, 0, 0, 0.5f));
  ASSERT_NE(nullptr, a);
  EXPECT_EQ(nullptr, g.wglAllocateMemoryNV(2000, 0, 0, 0.5f));  // beyond the grant
  a[2999] = 1;                                                  // real memory

  GLuint fence = 0;
  g.glGenFencesNV(1, &fence);
  g.glEnableClientState(GL_VERTEX_ARRAY_RANGE_WITHOUT_FLUSH_NV);
  EXPECT_TRUE(rec.rangeClientStateOn());
  g.glEnableClientState(GL_VERTEX_ARRAY);
  // The array starts at byte 120, inside the range 100 to 199 asked about below and outside 0 to
  // 99.
  g.glVertexPointer(3, GL_FLOAT, 12, a + 120);
  g.glDrawArrays(GL_TRIANGLES, 0, 3);
  EXPECT_EQ(1, rec.checkLock(a + 100, 100));  // the draw reads these bytes
  EXPECT_EQ(0, rec.checkLock(a, 100));
  // One draw has been made, so the fence covers draw 0 only.
  g.glSetFenceNV(fence, GL_ALL_COMPLETED_NV);
  g.glDrawArrays(GL_TRIANGLES, 0, 3);  // after the fence: not covered by it
  g.glFinishFenceNV(fence);
  EXPECT_TRUE(rec.fences().at(fence).Complete);
  // Finishing the fence dropped draw 0, but draw 1 reads the same array and still waits, so one
  // draw is found again.
  EXPECT_EQ(1, rec.checkLock(a + 100, 100));
  // Setting the same fence again moves it past both draws, and finishing it then leaves none
  // waiting.
  g.glSetFenceNV(fence, GL_ALL_COMPLETED_NV);
  g.glFinishFenceNV(fence);
  EXPECT_EQ(0, rec.checkLock(a + 100, 100));
  // The two checks that found a draw added one fault each; the checks that found none added
  // nothing.
  EXPECT_EQ(2, rec.varFaults());

  g.glDisableClientState(GL_VERTEX_ARRAY_RANGE_WITHOUT_FLUSH_NV);
  EXPECT_FALSE(rec.rangeClientStateOn());
  GLuint unset = 0;
  g.glGenFencesNV(1, &unset);
  g.glFinishFenceNV(unset);  // never set: a fault
  g.wglFreeMemoryNV(a);
  g.wglFreeMemoryNV(a);      // twice: a fault
  // The two earlier faults, plus the fence that was never set and the second free.
  EXPECT_EQ(4, rec.varFaults());
  EXPECT_TRUE(rec.vertexMemoryBlocks().empty());
  EXPECT_NE(nullptr, g.wglAllocateMemoryNV(4096, 0, 0, 1.0f));  // the grant is free again
}

}  // namespace
}  // namespace QX3D
