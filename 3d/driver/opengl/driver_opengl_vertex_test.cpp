// Vertex arrays and drawing against the recording stand-in: array set-up,
// UV routing, draw calls and the primitive counters.
#include "3d/driver/opengl/driver_opengl_vertex.h"

#include <gtest/gtest.h>

#include "3d/driver/opengl/driver_test_rig.h"
#include "3d/index_block.h"
#include "3d/material.h"

namespace QX3D {
namespace {

// Fixture and tests that check vertex set-up and drawing through the text of the recorded OpenGL
// calls, so no display or real context is needed. A test fills a buffer, activates it, then reads
// either the calls in Rec or the state kept in Drv. Drawing relies on that order, because the draw
// calls take their vertices from the buffer activated last. Where only later calls matter, Rec is
// cleared after the set-up. Two further tests build their own driver, one to make material set-up
// fail and one to switch vertex programs on.
class VertexArrays : public ::testing::Test, public CDriverRig {
 protected:
  // Two texture stages keep the expected call lists short: stage 0 carries UV 0 and stage 1 is the
  // one that is routed or left off.
  VertexArrays() : CDriverRig(2) {}
  // Position, normal, colour and UV 0 of `n` vertices.
  static void fill(CVertexBuffer& vb, uint32_t n, uint16_t extra = 0) {
    vb.setVertexFormat(CVertexBuffer::PositionFlag | CVertexBuffer::NormalFlag | CVertexBuffer::PrimaryColorFlag |
                       CVertexBuffer::TexCoord0Flag | extra);
    vb.setNumVertices(n);
  }
};

TEST_F(VertexArrays, ActivationDescribesTheBufferAndEnablesItsArrays) {
  CVertexBuffer vb;
  fill(vb, 8);
  ASSERT_TRUE(Drv.activateVertexBuffer(vb));
  // Activation makes the driver's record for the buffer and consumes its touch flags, so a buffer
  // left untouched afterwards has nothing pending.
  EXPECT_NE(nullptr, vb._DrvInfos.get());
  EXPECT_EQ(0, vb.getTouchFlags());
  const std::string stride = std::to_string(vb.getVertexSize());
  // The order matters, as whole lists are compared. The last call selects client unit 1 and no
  // array call follows it, because the buffer has no UV 1 and that array is already off.
  std::vector<std::string> expected = {
      "glEnableClientState(" + hex(GL_VERTEX_ARRAY) + ")",
      "glVertexPointer(3, " + hex(GL_FLOAT) + ", " + stride + ", ptr)",
      "glEnableClientState(" + hex(GL_NORMAL_ARRAY) + ")",
      "glNormalPointer(" + hex(GL_FLOAT) + ", " + stride + ", ptr)",
      "glEnableClientState(" + hex(GL_COLOR_ARRAY) + ")",
      "glColorPointer(4, " + hex(GL_UNSIGNED_BYTE) + ", " + stride + ", ptr)",
      "glEnableClientState(" + hex(GL_TEXTURE_COORD_ARRAY) + ")",
      "glTexCoordPointer(2, " + hex(GL_FLOAT) + ", " + stride + ", ptr)",
      "glClientActiveTextureARB(" + hex(GL_TEXTURE0_ARB + 1) + ")",
  };
  EXPECT_EQ(expected, Rec.calls());
  // The same format again costs only the pointer calls.
  Rec.clear();
  ASSERT_TRUE(Drv.activateVertexBuffer(vb));
  EXPECT_TRUE(named("glEnableClientState").empty());
  EXPECT_TRUE(named("glDisableClientState").empty());
}

// Activating a buffer of zero vertices succeeds and still gives it a record, but it sends nothing,
// and the source stays the one with 8 vertices.
TEST_F(VertexArrays, AnEmptyBufferKeepsThePreviousSource) {
  CVertexBuffer vb, empty;
  fill(vb, 8);
  fill(empty, 0);
  ASSERT_TRUE(Drv.activateVertexBuffer(vb));
  Rec.clear();
  ASSERT_TRUE(Drv.activateVertexBuffer(empty));
  EXPECT_TRUE(Rec.calls().empty());
  EXPECT_EQ(8u, Drv._ActiveVertexSource.NumVertices);
  EXPECT_NE(nullptr, empty._DrvInfos.get());
}

TEST_F(VertexArrays, UVRoutingSendsOnlyFloat2Coordinates) {
  CVertexBuffer vb;
  vb.setValueType(CVertexBuffer::TexCoord1, CVertexBuffer::Float3);
  fill(vb, 4, CVertexBuffer::TexCoord1Flag);
  ASSERT_TRUE(Drv.activateVertexBuffer(vb));
  EXPECT_FALSE(Drv._StateCache.isTexCoordArrayEnabled(1));  // UV 1 is Float3
  // Stage 1 now reads UV 0, which is Float2, so its array comes on at once without activating the
  // buffer again.
  Drv.bindTextureStageToUV(1, 0);
  EXPECT_TRUE(Drv._StateCache.isTexCoordArrayEnabled(1));
  Drv.bindTextureStageToUV(1, 1);
  EXPECT_FALSE(Drv._StateCache.isTexCoordArrayEnabled(1));
}

TEST_F(VertexArrays, DrawCallsAndCounters) {
  CVertexBuffer vb;
  fill(vb, 32);
  ASSERT_TRUE(Drv.activateVertexBuffer(vb));
  CMaterial mat;
  CIndexBlock block;
  block.addTri(0, 1, 2);
  block.addTri(2, 1, 3);
  block.addLine(0, 1);
  Rec.clear();
  ASSERT_TRUE(Drv.render(block, mat));
  // Quads are given as first quad and count, at four vertices each: first 2 becomes vertex 8, and
  // 3 quads become 12 vertices.
  Drv.renderQuads(mat, 2, 3);
  Drv.renderPoints(mat, 5);
  Drv.renderTriangles(mat, block.getTriPointer(), 1);
  Drv.renderRawTriangles(block.getTriPointer(), 2);
  std::vector<std::string> expected = {
      "glDrawElements(" + hex(GL_TRIANGLES) + ", 6, " + hex(GL_UNSIGNED_INT) + ", ptr)",
      "glDrawElements(" + hex(GL_LINES) + ", 2, " + hex(GL_UNSIGNED_INT) + ", ptr)",
      "glDrawArrays(" + hex(GL_QUADS) + ", 8, 12)",
      "glDrawArrays(" + hex(GL_POINTS) + ", 0, 5)",
      "glDrawElements(" + hex(GL_TRIANGLES) + ", 3, " + hex(GL_UNSIGNED_INT) + ", ptr)",
      "glDrawElements(" + hex(GL_TRIANGLES) + ", 6, " + hex(GL_UNSIGNED_INT) + ", ptr)",
  };
  EXPECT_EQ(expected, among({"glDrawElements", "glDrawArrays"}));
  CPrimitiveCounters in, out;
  Drv.getPrimitiveCounters(in, out);
  EXPECT_EQ(5u, in.NPoints);
  EXPECT_EQ(1u, in.NLines);
  // Two triangles from the block, one from renderTriangles and two from renderRawTriangles make 5.
  EXPECT_EQ(5u, in.NTriangles);
  EXPECT_EQ(3u, in.NQuads);
  EXPECT_EQ(0u, in.NReserved);
  EXPECT_TRUE(in == out);
  // One set-up each for render, renderQuads, renderPoints and renderTriangles; renderRawTriangles
  // takes no material and adds none.
  EXPECT_EQ(4u, Drv.getSetupMaterialCount());

  // The counters cover one frame: the swap returns them to zero and also forgets the current
  // material.
  ASSERT_TRUE(Drv.swapBuffers());
  Drv.getPrimitiveCounters(in, out);
  EXPECT_TRUE(in == CPrimitiveCounters());
  EXPECT_TRUE(out == CPrimitiveCounters());
  EXPECT_EQ(0u, Drv.getSetupMaterialCount());
  EXPECT_EQ(0u, Drv.getSetupModelMatrixCount());
  EXPECT_EQ(0u, Drv.sumUsedTextureMemory());
  EXPECT_EQ(nullptr, Drv._CurrentMaterial);
}

// A driver whose material set-up fails, as when a texture cannot be set up.
struct CFailingDriver : public CDriverGL {
  bool setupMaterial(CMaterial&) override { return false; }
};

TEST(VertexDrawing, AFailedMaterialDrawsAndCountsNothing) {
  // Declared before the driver so that it is destroyed after it and can still receive the calls
  // made by the driver's destructor.
  CGlRecorder rec;
  rec.install();
  CFailingDriver drv;
  CMaterial mat;
  CIndexBlock block;
  block.addTri(0, 1, 2);
  EXPECT_FALSE(drv.render(block, mat));
  drv.renderQuads(mat, 0, 1);
  drv.renderPoints(mat, 3);
  drv.renderTriangles(mat, block.getTriPointer(), 1);
  EXPECT_TRUE(rec.callsAmong({"glDrawElements", "glDrawArrays"}).empty());
  CPrimitiveCounters in, out;
  drv.getPrimitiveCounters(in, out);
  EXPECT_TRUE(in == CPrimitiveCounters());
  EXPECT_TRUE(out == CPrimitiveCounters());
}

TEST(VertexProgramArrays, AttributesReplaceFixedArraysAndBackAgain) {
  CDriverRig rig(2);
  rig.Drv._Extensions.NVVertexProgram = true;
  rig.Drv._VertexProgramEnabled = true;  // as activateVertexProgram leaves it
  CVertexBuffer vb;
  // As Float3 the secondary colour goes to attribute 4, next to the position in attribute 0.
  vb.setValueType(CVertexBuffer::SecondaryColor, CVertexBuffer::Float3);
  vb.setVertexFormat(CVertexBuffer::PositionFlag | CVertexBuffer::PrimaryColorFlag |
                     CVertexBuffer::SecondaryColorFlag);
  vb.setNumVertices(3);
  ASSERT_TRUE(rig.Drv.activateVertexBuffer(vb));
  EXPECT_TRUE(rig.Drv._ArraysSetForVertexProgram);
  const std::string stride = std::to_string(vb.getVertexSize());
  std::vector<std::string> expected = {
      "glVertexAttribPointerNV(0, 3, " + rig.hex(GL_FLOAT) + ", " + stride + ", ptr)",
      "glVertexAttribPointerNV(4, 3, " + rig.hex(GL_FLOAT) + ", " + stride + ", ptr)",
  };
  EXPECT_EQ(expected, rig.named("glVertexAttribPointerNV"));
  // The UChar4 primary colour goes through the colour array, not attribute 3.
  EXPECT_EQ(std::vector<std::string>{"glColorPointer(4, " + rig.hex(GL_UNSIGNED_BYTE) + ", " + stride + ", ptr)"},
            rig.named("glColorPointer"));

  rig.Drv._VertexProgramEnabled = false;
  rig.Rec.clear();
  ASSERT_TRUE(rig.Drv.activateVertexBuffer(vb));
  EXPECT_FALSE(rig.Drv._ArraysSetForVertexProgram);
  std::vector<std::string> calls = rig.Rec.calls();
  // -1 means not seen. Each index keeps the last match, so the checks below prove that attribute 4
  // was switched off, and that the fixed vertex array came on only afterwards.
  int lastAttribOff = -1, vertexOn = -1;
  for (int i = 0; i < static_cast<int>(calls.size()); ++i) {
    if (calls[i] == "glDisableClientState(" + rig.hex(GL_VERTEX_ATTRIB_ARRAY0_NV + 4) + ")") lastAttribOff = i;
    if (calls[i] == "glEnableClientState(" + rig.hex(GL_VERTEX_ARRAY) + ")") vertexOn = i;
  }
  EXPECT_GE(lastAttribOff, 0);
  EXPECT_GT(vertexOn, lastAttribOff);
}

}  // namespace
}  // namespace QX3D
