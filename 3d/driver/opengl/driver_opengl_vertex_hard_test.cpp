// Hardware vertex buffers against the recording stand-in's vertex array
// range and fences (no real context): the memory requests and their log
// lines, buffer creation and deletion, range switching, the lazy fences of
// lock, activation and the buffer swap; and the calls of the buffer-object
// path.
#include "3d/driver/opengl/driver_opengl_vertex_hard.h"

#include <gtest/gtest.h>

#include "3d/driver/opengl/driver_test_rig.h"
#include "3d/index_block.h"
#include "3d/material.h"
#include "misc/log.h"
#include "misc/testing/capture_displayer.h"

namespace QX3D {
namespace {

using QXMISC::CCaptureDisplayer;

const uint16_t Format = CVertexBuffer::PositionFlag | CVertexBuffer::NormalFlag | CVertexBuffer::TexCoord0Flag;

class HardBuffers : public ::testing::Test, public CDriverRig {
 protected:
  HardBuffers() : CDriverRig(2) {
    QXMISC::setupDebug(nullptr, true);
    QXMISC::InfoLog->attachDisplayer(&Infos);
    QXMISC::ErrorLog->attachDisplayer(&Errors);
  }
  ~HardBuffers() override {
    QXMISC::InfoLog->detachDisplayer(&Infos);
    QXMISC::ErrorLog->detachDisplayer(&Errors);
  }
  // The card: the range extension and fences, 1000 vertices at most.
  void claimRange(uint32_t grant, bool range2 = false) {
    Rec.claimVertexArrayRange(grant, range2, 1000);
    CGlExtensions& e = Drv._Extensions;
    e.NVVertexArrayRange = true;
    e.NVVertexArrayRangeMaxVertices = 1000;
    e.NVVertexArrayRange2 = range2;
    e.VertexArrayRangeEnableEnum = range2 ? GL_VERTEX_ARRAY_RANGE_WITHOUT_FLUSH_NV : GL_VERTEX_ARRAY_RANGE_NV;
  }
  IVertexBufferHard* create(uint32_t n, uint32_t kind = 0) {
    return Drv.createHardwareVertexBuffer(Format, CVertexBuffer::DefaultValueType, n, kind);
  }
  // The sizes and priorities asked for (results left out).
  std::vector<std::string> allocations() const {
    std::vector<std::string> out;
    for (const std::string& c : named("wglAllocateMemoryNV")) out.push_back(c.substr(0, c.find(" -> ")));
    return out;
  }
  static std::string allocation(uint32_t size, const char* priority = "0.5") {
    return "wglAllocateMemoryNV(" + std::to_string(size) + ", 0, 0, " + priority + ")";
  }
  void draw() {
    static uint32_t tri[3] = {0, 1, 2};
    Drv.renderTriangles(Mat, tri, 1);
  }
  std::vector<std::string> fenceCalls() const {
    return among({"glSetFenceNV", "glFinishFenceNV", "glGenFencesNV", "glDeleteFencesNV"});
  }
  static CVertexBufferHardGL& gl(IVertexBufferHard* vb) { return *static_cast<CVertexBufferHardGL*>(vb); }

  CCaptureDisplayer Infos, Errors;
  CMaterial Mat;
};

TEST_F(HardBuffers, MemoryRequestsHalveDownToTheMinimumAndLogTheOutcome) {
  const struct {
    uint32_t Agp, Grant;
    std::vector<uint32_t> Tries;
    bool Result;
    const char* Line;
  } cases[] = {
      {100000, 1u << 26, {0x80000}, true, "VAR: Success to allocate 0.5 Mo of AGP VAR Ram\n"},
      {4u << 20, 1u << 20, {4u << 20, 2u << 20, 1u << 20}, true, "VAR: Success to allocate 1.0 Mo of AGP VAR Ram\n"},
      {4u << 20, 0, {4u << 20, 2u << 20, 1u << 20, 0x80000}, false,
       "VAR: Failed to allocate 0.5 Mo of AGP VAR Ram\n"},
      {(3u << 20) + 7, 1u << 26, {3u << 20}, true, "VAR: Success to allocate 3.1 Mo of AGP VAR Ram\n"},
  };
  for (const auto& c : cases) {
    claimRange(c.Grant);
    Rec.clear();
    Infos.clear();
    EXPECT_EQ(c.Result, Drv.initHardwareVertexMemory(c.Agp, 0)) << c.Agp;
    std::vector<std::string> tries;
    for (uint32_t t : c.Tries) tries.push_back(allocation(t));
    EXPECT_EQ(tries, allocations()) << c.Agp;
    ASSERT_EQ(2u, Infos.Lines.size());
    EXPECT_EQ("VAR: 1000 vertices supported\n", Infos.Lines[0]);
    EXPECT_EQ(c.Line, Infos.Lines[1]);
  }
  // Video memory: priority 1 and no log line; its failure fails the call.
  claimRange(0x100000);
  Rec.clear();
  Infos.clear();
  EXPECT_TRUE(Drv.initHardwareVertexMemory(0, 0x200000));
  EXPECT_EQ((std::vector<std::string>{allocation(0x200000, "1"), allocation(0x100000, "1")}), allocations());
  EXPECT_TRUE(Infos.Lines.empty());
  Rec.setVertexMemoryGrant(0);
  EXPECT_FALSE(Drv.initHardwareVertexMemory(0, 0x80000));
  Rec.setVertexMemoryGrant(0x100000);
  EXPECT_TRUE(Drv.initHardwareVertexMemory(0, 0x80000));
  // A new call frees the blocks of the previous one first.
  EXPECT_EQ(1u, Rec.vertexMemoryBlocks().size());
  Rec.clear();
  EXPECT_TRUE(Drv.initHardwareVertexMemory(0x80000, 0));
  EXPECT_EQ(1u, Rec.vertexMemoryBlocks().size());
  EXPECT_EQ(1u, named("wglFreeMemoryNV").size());
}

TEST_F(HardBuffers, CreationTakesVerticesFromTheBlockOfItsKind) {
  EXPECT_FALSE(Drv.supportsHardwareVertexBuffer());
  EXPECT_EQ(nullptr, create(10));  // no extension
  claimRange(1u << 26);
  EXPECT_TRUE(Drv.supportsHardwareVertexBuffer());
  EXPECT_EQ(1000u, Drv.getMaxHardwareVertexCount());
  EXPECT_EQ(nullptr, create(10));  // no memory yet
  ASSERT_TRUE(Drv.initHardwareVertexMemory(0x80000, 0x80000));
  Rec.clear();
  EXPECT_EQ(nullptr, create(1001));  // more than the card takes: the heap is not asked
  EXPECT_EQ(nullptr, create(10, 2));  // no such kind
  EXPECT_EQ(0u, Drv._AGPVertexArrayRange._Heap.getHeapSizeUsed());
  EXPECT_TRUE(Rec.calls().empty());

  IVertexBufferHard* agp = create(10, 0);
  IVertexBufferHard* vram = create(20, 1);
  ASSERT_TRUE(agp && vram);
  EXPECT_EQ(32u, agp->getVertexSize());  // 12 + 12 + 8
  EXPECT_EQ(24u, agp->getValueOff(CVertexBuffer::TexCoord0));
  EXPECT_EQ(320u, Drv._AGPVertexArrayRange._Heap.getHeapSizeUsed());
  EXPECT_EQ(640u, Drv._VRAMVertexArrayRange._Heap.getHeapSizeUsed());
  EXPECT_EQ(Drv._AGPVertexArrayRange._VertexArrayPtr, agp->lock());
  EXPECT_EQ(Drv._VRAMVertexArrayRange._VertexArrayPtr, vram->lock());
  EXPECT_EQ(2u, named("glGenFencesNV").size());
  EXPECT_EQ(2u, Drv._VertexBufferHardSet.size());

  // Deleting: its fence and vertices go back; an unknown buffer is an error.
  Drv.deleteHardwareVertexBuffer(agp);
  EXPECT_EQ(0u, Drv._AGPVertexArrayRange._Heap.getHeapSizeUsed());
  EXPECT_EQ(1u, named("glDeleteFencesNV").size());
  Drv.deleteHardwareVertexBuffer(agp);
  ASSERT_EQ(1u, Errors.Lines.size());
  EXPECT_EQ("Object do not exist in the set\n", Errors.Lines[0]);
  EXPECT_EQ(1u, Drv._VertexBufferHardSet.size());
  // A block too small for the request: null, and nothing stays behind.
  uint32_t made = 0;
  while (create(1000, 1)) ++made;
  EXPECT_EQ(16u, made);  // 32000 bytes each, 640 used: 16 fit in 512 KB
  EXPECT_EQ(16u + 1, Drv._VertexBufferHardSet.size());
  EXPECT_EQ(16u + 2, named("glGenFencesNV").size());
}

TEST_F(HardBuffers, SwitchingWithinOneBlockDeclaresTheRangeOnce) {
  for (bool range2 : {false, true}) {
    claimRange(1u << 26, range2);
    ASSERT_TRUE(Drv.initHardwareVertexMemory(0x80000, 0x80000));
    IVertexBufferHard* a = create(10);
    IVertexBufferHard* b = create(10);
    IVertexBufferHard* v = create(10, 1);
    CVertexBuffer sys;
    sys.setVertexFormat(Format);
    sys.setNumVertices(3);
    Rec.clear();
    Drv.activateHardwareVertexBuffer(a);
    Drv.activateHardwareVertexBuffer(b);
    Drv.activateHardwareVertexBuffer(a);
    EXPECT_TRUE(Rec.rangeClientStateOn());
    Drv.activateVertexBuffer(sys);
    EXPECT_FALSE(Rec.rangeClientStateOn());
    Drv.activateHardwareVertexBuffer(b);
    const std::string base = hex(range2 ? GL_VERTEX_ARRAY_RANGE_WITHOUT_FLUSH_NV : GL_VERTEX_ARRAY_RANGE_NV);
    EXPECT_EQ(1u, named("glVertexArrayRangeNV").size()) << range2;
    std::vector<std::string> rangeState;
    for (const std::string& c : among({"glEnableClientState", "glDisableClientState"}))
      if (c.find(base) != std::string::npos) rangeState.push_back(c);
    EXPECT_EQ((std::vector<std::string>{"glEnableClientState(" + base + ")", "glDisableClientState(" + base + ")",
                                        "glEnableClientState(" + base + ")"}),
              rangeState);
    // The other block: declared anew.
    Drv.activateHardwareVertexBuffer(v);
    EXPECT_EQ(2u, named("glVertexArrayRangeNV").size());
    EXPECT_EQ(Drv._VRAMVertexArrayRange._VertexArrayPtr, Rec.declaredRangeBase());
    EXPECT_EQ(0x80000, Rec.declaredRangeSize());
    EXPECT_EQ(static_cast<const void*>(v->lock()), Drv._ActiveVertexSource.ValuePtr[CVertexBuffer::Position]);
    Drv.swapBuffers();
  }
}

TEST_F(HardBuffers, FencesAreSetOnlyBehindDrawsAndFinishedBeforeWrites) {
  claimRange(1u << 26);
  ASSERT_TRUE(Drv.initHardwareVertexMemory(0x80000, 0));
  IVertexBufferHard* a = create(10);
  IVertexBufferHard* b = create(10);
  const std::string fa = std::to_string(gl(a)._Fence), fb = std::to_string(gl(b)._Fence);
  const std::string all = hex(GL_ALL_COMPLETED_NV);

  // lock right after a draw: set and finish, touched cleared; again: no wait.
  Drv.activateHardwareVertexBuffer(a);
  draw();
  EXPECT_TRUE(gl(a)._Touched);
  Rec.clear();
  a->lock();
  a->unlock();
  EXPECT_EQ((std::vector<std::string>{"glSetFenceNV(" + fa + ", " + all + ")", "glFinishFenceNV(" + fa + ")"}),
            fenceCalls());
  EXPECT_FALSE(gl(a)._Touched);
  Rec.clear();
  a->lock();
  EXPECT_TRUE(fenceCalls().empty());

  // Leaving a drawn buffer puts a fence behind it, without waiting; locking
  // it later waits for that fence only.
  draw();
  Rec.clear();
  Drv.activateHardwareVertexBuffer(b);
  EXPECT_EQ((std::vector<std::string>{"glSetFenceNV(" + fa + ", " + all + ")"}), fenceCalls());
  EXPECT_TRUE(gl(a)._FenceSet);
  Drv.activateHardwareVertexBuffer(b);  // already current: nothing
  draw();
  Rec.clear();
  a->lock();
  EXPECT_EQ((std::vector<std::string>{"glFinishFenceNV(" + fa + ")"}), fenceCalls());

  // The swap: the current buffer waits, then every fence is finished.
  Drv.activateHardwareVertexBuffer(a);  // b was drawn from: fenced
  Rec.clear();
  Drv.swapBuffers();
  EXPECT_EQ((std::vector<std::string>{"glFinishFenceNV(" + fb + ")"}), fenceCalls());
  EXPECT_EQ(nullptr, Drv._CurrentVertexBufferHard);
  EXPECT_FALSE(Rec.rangeClientStateOn());
  EXPECT_FALSE(gl(a)._FenceSet || gl(b)._FenceSet || gl(a)._Touched || gl(b)._Touched);
  for (const auto& f : Rec.fences()) EXPECT_TRUE(!f.second.Set || f.second.Complete) << f.first;
  EXPECT_EQ(0, Rec.varFaults());

  // Deleting a buffer releases the current one first (whichever it is).
  Drv.activateHardwareVertexBuffer(b);
  draw();
  Drv.deleteHardwareVertexBuffer(a);
  EXPECT_EQ(nullptr, Drv._CurrentVertexBufferHard);
  EXPECT_FALSE(gl(b)._Touched);
  EXPECT_EQ(0, Rec.checkLock(b->lock(), 320));
}

TEST_F(HardBuffers, BufferObjectsBackTheBuffersWhereTheRangeIsMissing) {
  Drv._Extensions.ARBVertexBufferObject = true;
  EXPECT_TRUE(Drv.supportsHardwareVertexBuffer());
  ASSERT_TRUE(Drv.initHardwareVertexMemory(1000, 320));
  ASSERT_EQ(1u, Infos.Lines.size());
  EXPECT_EQ("VBO: 0.0 Mo of AGP and 0.0 Mo of video memory budget for vertex buffer objects\n", Infos.Lines[0]);
  Rec.clear();
  IVertexBufferHard* agp = create(10, 0);
  IVertexBufferHard* vram = create(10, 1);
  ASSERT_TRUE(agp && vram);
  EXPECT_EQ(nullptr, create(1, 1));  // the video budget is spent
  EXPECT_EQ((std::vector<std::string>{
                "glBindBufferARB(" + hex(GL_ARRAY_BUFFER_ARB) + ", 1)",
                "glBufferDataARB(" + hex(GL_ARRAY_BUFFER_ARB) + ", 320, null, " + hex(GL_DYNAMIC_DRAW_ARB) + ")",
                "glBindBufferARB(" + hex(GL_ARRAY_BUFFER_ARB) + ", 2)",
                "glBufferDataARB(" + hex(GL_ARRAY_BUFFER_ARB) + ", 320, null, " + hex(GL_STATIC_DRAW_ARB) + ")"}),
            among({"glBindBufferARB", "glBufferDataARB"}));
  // lock maps, unlock unmaps; arrays take offsets into the bound buffer;
  // no range, no fences.
  Rec.clear();
  agp->lock();
  agp->unlock();
  Drv.activateHardwareVertexBuffer(agp);
  draw();
  Drv.activateHardwareVertexBuffer(vram);
  EXPECT_EQ(nullptr, Drv._ActiveVertexSource.ValuePtr[CVertexBuffer::Position]);
  CVertexBuffer sys;
  sys.setVertexFormat(Format);
  sys.setNumVertices(3);
  Drv.activateVertexBuffer(sys);
  Drv.swapBuffers();
  EXPECT_EQ((std::vector<std::string>{"glBindBufferARB(" + hex(GL_ARRAY_BUFFER_ARB) + ", 1)",
                                      "glMapBufferARB(" + hex(GL_ARRAY_BUFFER_ARB) + ", " + hex(GL_READ_WRITE_ARB) +
                                          ") -> null",
                                      "glBindBufferARB(" + hex(GL_ARRAY_BUFFER_ARB) + ", 2)",
                                      "glBindBufferARB(" + hex(GL_ARRAY_BUFFER_ARB) + ", 0)"}),
            among({"glBindBufferARB", "glMapBufferARB", "glUnmapBufferARB"}));
  EXPECT_TRUE(among({"glVertexArrayRangeNV", "glSetFenceNV", "glFinishFenceNV", "glGenFencesNV"}).empty());
  // Deleting returns the budget.
  Drv.deleteHardwareVertexBuffer(vram);
  EXPECT_EQ(1u, named("glDeleteBuffersARB").size());
  EXPECT_NE(nullptr, create(10, 1));
}

// A buffer object OpenGL gave no storage, or one larger than glBufferDataARB
// takes on 32 bits (its size would turn negative), is never handed out: the
// engine falls back to system memory.  Data lost while mapped is reported.
TEST_F(HardBuffers, BufferObjectsWithoutStorageAreRefused) {
  Drv._Extensions.ARBVertexBufferObject = true;
  ASSERT_TRUE(Drv.initHardwareVertexMemory(0xFFFFFFF0u, 0));
  // 128 bytes a vertex: four values of four doubles.
  uint8_t types[CVertexBuffer::NumValue];
  for (uint8_t& t : types) t = CVertexBuffer::Double4;
  const uint16_t wide = CVertexBuffer::PositionFlag | CVertexBuffer::NormalFlag | CVertexBuffer::TexCoord0Flag |
                        CVertexBuffer::TexCoord1Flag;
  const struct {
    const char* What;
    uint32_t Vertices;
    GLenum Error;
    size_t BufferData;  // glBufferDataARB calls made
  } cases[] = {
      {"out of memory", 100, GL_OUT_OF_MEMORY, 1},
      {"2 GB", 1u << 24, GL_NO_ERROR, 0},
  };
  for (const auto& c : cases) {
    Rec.clear();
    Rec.answer("glGetError", c.Error);
    EXPECT_EQ(nullptr, Drv.createHardwareVertexBuffer(wide, types, c.Vertices, 0)) << c.What;
    EXPECT_EQ(c.BufferData, named("glBufferDataARB").size()) << c.What;
    EXPECT_EQ(c.BufferData, named("glDeleteBuffersARB").size()) << c.What;
    EXPECT_EQ(0u, Drv._AGPVertexArrayRange._BudgetUsed) << c.What;
  }
  Rec.answer("glGetError", GL_NO_ERROR);
  IVertexBufferHard* vb = create(10, 0);
  ASSERT_NE(nullptr, vb);
  uint8_t storage[320];
  Rec.answer("glMapBufferARB", reinterpret_cast<uintptr_t>(storage));
  Rec.answer("glUnmapBufferARB", 0);  // GL_FALSE: the contents were lost
  CCaptureDisplayer warnings;
  QXMISC::WarningLog->attachDisplayer(&warnings);
  EXPECT_EQ(storage, vb->lock());
  vb->unlock();
  QXMISC::WarningLog->detachDisplayer(&warnings);
  ASSERT_EQ(1u, warnings.Lines.size());
  EXPECT_EQ("VBO: the contents of a hardware vertex buffer were lost while it was locked: write them again\n",
            warnings.Lines[0]);
}

}  // namespace
}  // namespace QX3D
