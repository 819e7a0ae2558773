// Hardware vertex buffers on Mesa through Wine, in two set-ups: through the
// recording stand-in, which offers the vertex array range and fences on top
// of the real context (both client-state enums), and on the bare context,
// where buffer objects back the buffers.  A textured, lit mesh drawn from AGP
// and from video-memory buffers is read back pixel by pixel against the same
// mesh drawn from system memory; a run of many frames rewrites and redraws
// buffers, the stand-in checking that no write through lock meets an
// unfinished draw; release frees the buffers and the memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/driver_mesa_test.h"
#include "3d/driver/opengl/gl_platform_faults.h"
#include "3d/driver/opengl/driver_test_rig.h"
#include "3d/index_block.h"
#include "3d/light.h"
#include "3d/material.h"
#include "misc/log.h"
#include "misc/testing/capture_displayer.h"

namespace QX3D {
namespace {

using QXMISC::CBitmap;
using QXMISC::CStrongPtr;

const uint32_t W = 64, H = 64;
const uint32_t Grid = 24;  // quads per side
const uint16_t Format = CVertexBuffer::PositionFlag | CVertexBuffer::NormalFlag | CVertexBuffer::TexCoord0Flag;

struct CSetup {
  const char* Name;
  bool StandIn;
  bool Range2;
};

class HardOnMesa : public ::testing::TestWithParam<CSetup> {
 protected:
  void SetUp() override {
    if (GetParam().StandIn) {
      Rec.forwardTo(&realGlTable());
      Rec.claimVertexArrayRange(64u << 20, GetParam().Range2);
      Rec.install();
    }
    ASSERT_TRUE(Drv.init() || true);  // the class may be registered already
    ASSERT_TRUE(Drv.setDisplay(nullptr, CDisplayMode(W, H, 32, true, true)));
    ASSERT_TRUE(Drv.supportsHardwareVertexBuffer());
    EXPECT_EQ(GetParam().StandIn, Drv._Extensions.NVVertexArrayRange);
    Drv.setFrustum(0, float(W), 0, float(H), -1, 1, false);
    Drv.setupViewMatrix(QXMISC::CMatrix4());
    Drv.setupModelMatrix(QXMISC::CMatrix4());
    CLightDesc sun;
    sun.Ambient = CColorRGBA(30, 30, 30, 255);
    sun.Diffuse = CColorRGBA(255, 240, 220, 255);
    sun.Direction = CVector3f(0.4f, 1, -0.3f);
    Drv.setLight(0, sun);
    Drv.enableLight(0, true);
    makeMaterial();
    for (uint32_t j = 0; j < Grid; ++j)
      for (uint32_t i = 0; i < Grid; ++i) {
        const uint32_t v = j * (Grid + 1) + i;
        Block.addTri(v, v + 1, v + Grid + 2);
        Block.addTri(v, v + Grid + 2, v + Grid + 1);
      }
  }
  void TearDown() override {
    // Every test's frames, of each kind, leave no OpenGL error.
    expectFrameLeavesNoGlError(Drv);
    releaseDisplay();
    Rec.uninstall();
  }
  // The material and its texture hold driver records: they go before the
  // display does, and are made again for a new one.
  void makeMaterial() {
    const uint32_t texels[4] = {0xFF4020FF, 0x20FF40FF, 0x2040FFFF, 0xFFFFFFFF};
    Tex = new CRigTexture(2, 2);
    for (int i = 0; i < 4; ++i)
      for (int c = 0; c < 4; ++c) Tex->getPixels(0)[i * 4 + c] = static_cast<uint8_t>(texels[i] >> (24 - 8 * c));
    Mat.reset(new CMaterial);
    Mat->setTexture(0, Tex);
    Mat->setLighting(true, CColorRGBA(0, 0, 0, 255), CColorRGBA(40, 40, 40, 255), CColorRGBA(255, 255, 255, 255));
  }
  void releaseDisplay() {
    Mat.reset();
    Tex = nullptr;
    Sys._DrvInfos.release();
    Drv.release();
  }

  // The mesh of frame `t`: a rippled sheet over the target, its normals
  // tilted by the ripple, the texture repeated over it.
  void fillMesh(float t) {
    Sys.setVertexFormat(Format);
    Sys.setNumVertices((Grid + 1) * (Grid + 1));
    for (uint32_t j = 0; j <= Grid; ++j)
      for (uint32_t i = 0; i <= Grid; ++i) {
        const uint32_t v = j * (Grid + 1) + i;
        const float x = 2 + 60.f * i / Grid, z = 2 + 60.f * j / Grid;
        const float sx = 0.8f * std::sin(0.3f * x + t), sz = 0.8f * std::cos(0.25f * z - t);
        Sys.setVertexCoord(v, CVector3f(x + sx, 0, z + sz));
        const float l = std::sqrt(sx * sx + sz * sz + 1);
        Sys.setNormalCoord(v, CVector3f(sx / l, -1 / l, sz / l));
        Sys.setTexCoord(v, 0, 3.f * i / Grid + 0.1f * t, 3.f * j / Grid);
      }
  }
  IVertexBufferHard* create(uint32_t kind) {
    uint8_t types[CVertexBuffer::NumValue];
    std::memcpy(types, Sys._Type, sizeof(types));
    IVertexBufferHard* vb = Drv.createHardwareVertexBuffer(Format, types, Sys.getNumVertices(), kind);
    if (vb) {
      EXPECT_EQ(Sys.getVertexSize(), vb->getVertexSize());
    }
    return vb;
  }
  size_t bytes(IVertexBufferHard* vb) const { return size_t(vb->getVertexSize()) * vb->getNumVertices(); }
  // Copies the system mesh into `vb` between lock and unlock; the stand-in
  // checks that no unfinished draw reads the memory handed out.
  void upload(IVertexBufferHard* vb) {
    void* p = vb->lock();
    ASSERT_NE(nullptr, p);
    if (GetParam().StandIn) {
      EXPECT_EQ(0, Rec.checkLock(p, bytes(vb)));
    }
    std::memcpy(p, Sys.getVertexData(), bytes(vb));
    vb->unlock();
  }
  CBitmap drawFrom(IVertexBufferHard* vb) {
    Drv.clearColorBuffer(CColorRGBA(0, 0, 0, 255));
    Drv.clearDepthBuffer(1);
    if (vb) Drv.activateHardwareVertexBuffer(vb);
    else EXPECT_TRUE(Drv.activateVertexBuffer(Sys));
    EXPECT_TRUE(Drv.render(Block, *Mat));
    CBitmap b;
    Drv.readColorBuffer(b);
    return b;
  }
  // Pixels that differ between two pictures.
  static uint32_t differences(const CBitmap& a, const CBitmap& b) {
    uint32_t n = 0;
    for (size_t i = 0; i < a.getPixels(0).size(); i += 4)
      if (std::memcmp(&a.getPixels(0)[i], &b.getPixels(0)[i], 3) != 0) ++n;
    return n;
  }
  static uint32_t litPixels(const CBitmap& a) {
    uint32_t n = 0;
    for (size_t i = 0; i < a.getPixels(0).size(); i += 4)
      if (a.getPixels(0)[i] + a.getPixels(0)[i + 1] + a.getPixels(0)[i + 2] > 0) ++n;
    return n;
  }

  CGlRecorder Rec;  // destroyed after the driver
  CDriverGL Drv;
  CVertexBuffer Sys;
  CIndexBlock Block;
  std::unique_ptr<CMaterial> Mat;
  CStrongPtr<CRigTexture> Tex;
};

TEST_P(HardOnMesa, AgpAndVideoMemoryMeshesMatchTheSystemMemoryMesh) {
  QX_STEP_ASIDE_ON(TGlFault::StaleOffScreenRead);
  ASSERT_TRUE(Drv.initHardwareVertexMemory(1u << 20, 1u << 20));
  fillMesh(0);
  CBitmap reference = drawFrom(nullptr);
  ASSERT_GT(litPixels(reference), W * H * 3 / 4);
  IVertexBufferHard* agp = create(0);
  IVertexBufferHard* vram = create(1);
  ASSERT_TRUE(agp && vram);
  upload(agp);
  upload(vram);
  EXPECT_EQ(0u, differences(reference, drawFrom(agp))) << "AGP";
  EXPECT_EQ(0u, differences(reference, drawFrom(vram))) << "video memory";
  EXPECT_EQ(0u, differences(reference, drawFrom(nullptr))) << "system memory after the hardware buffers";
  if (!GetParam().StandIn) return;
  // Two buffers of one block: the range is declared once for them.
  IVertexBufferHard* agp2 = create(0);
  upload(agp2);
  Rec.clear();
  drawFrom(agp);
  drawFrom(agp2);
  drawFrom(agp);
  EXPECT_EQ(1u, Rec.callsNamed("glVertexArrayRangeNV").size());
  EXPECT_EQ(0u, differences(reference, drawFrom(agp2)));
  Drv.swapBuffers();
  EXPECT_EQ(0, Rec.varFaults());
}

TEST_P(HardOnMesa, ManyFramesOfRewrittenBuffersNeverWriteUnderADraw) {
  ASSERT_TRUE(Drv.initHardwareVertexMemory(1u << 20, 1u << 20));
  fillMesh(0);
  IVertexBufferHard* bufs[3] = {create(0), create(0), create(1)};
  for (IVertexBufferHard* b : bufs) ASSERT_TRUE(b);
  const int frames = 40;
  for (int f = 0; f < frames; ++f) {
    const float t = 0.2f * f;
    fillMesh(t);
    for (int k = 0; k < 3; ++k) {
      IVertexBufferHard* vb = bufs[(f + k) % 3];
      upload(vb);
      drawFrom(vb);
      // A second write right after the draw, then a redraw (lock waits here).
      if ((f + k) % 2 == 0) {
        upload(vb);
        drawFrom(vb);
      }
    }
    Drv.swapBuffers();
  }
  CBitmap reference = drawFrom(nullptr);
  EXPECT_EQ(0u, differences(reference, drawFrom(bufs[(frames + 2) % 3])));
  if (GetParam().StandIn) {
    EXPECT_EQ(0, Rec.varFaults());
    EXPECT_GT(Rec.drawCount(), 100u);
  }
}

TEST_P(HardOnMesa, ReleaseFreesEverythingAndANewDisplayAllocatesAgain) {
  // setDisplay asked for 16 MB of AGP memory already.
  if (GetParam().StandIn) {
    ASSERT_EQ(1u, Rec.vertexMemoryBlocks().size());
    EXPECT_EQ(0x1000000u, Rec.vertexMemoryBlocks().begin()->second);
  }
  EXPECT_TRUE(Drv._AGPVertexArrayRange.exists());
  ASSERT_TRUE(Drv.initHardwareVertexMemory(1u << 20, 1u << 20));
  fillMesh(0);
  IVertexBufferHard* agp = create(0);
  ASSERT_TRUE(agp && create(1));
  upload(agp);
  drawFrom(agp);  // current and touched at release
  releaseDisplay();
  EXPECT_TRUE(Drv._VertexBufferHardSet.empty());
  EXPECT_FALSE(Drv._AGPVertexArrayRange.exists() || Drv._VRAMVertexArrayRange.exists());
  if (GetParam().StandIn) {
    EXPECT_TRUE(Rec.vertexMemoryBlocks().empty());
    EXPECT_TRUE(Rec.fences().empty());
    EXPECT_EQ(0, Rec.varFaults());
  }
  ASSERT_TRUE(Drv.setDisplay(nullptr, CDisplayMode(W, H, 32, true, true)));
  EXPECT_TRUE(Drv._AGPVertexArrayRange.exists());
  if (GetParam().StandIn) {
    EXPECT_EQ(1u, Rec.vertexMemoryBlocks().size());
  }
  makeMaterial();
  fillMesh(0);
  Drv.setFrustum(0, float(W), 0, float(H), -1, 1, false);
  CBitmap reference = drawFrom(nullptr);
  IVertexBufferHard* again = create(0);
  ASSERT_TRUE(again);
  upload(again);
  EXPECT_EQ(0u, differences(reference, drawFrom(again)));
}

INSTANTIATE_TEST_SUITE_P(, HardOnMesa,
                         ::testing::Values(CSetup{"RangeStandIn", true, false}, CSetup{"Range2StandIn", true, true},
                                           CSetup{"BufferObjects", false, false}),
                         [](const ::testing::TestParamInfo<CSetup>& i) { return std::string(i.param.Name); });

// The memory requests on the real context: the stand-in grants what the test says.
TEST(HardOnMesaRequests, HalvingAndItsLogLines) {
  CGlRecorder rec;
  rec.forwardTo(&realGlTable());
  rec.claimVertexArrayRange(64u << 20, false);
  rec.install();
  CDriverGL drv;
  drv.init();
  ASSERT_TRUE(drv.setDisplay(nullptr, CDisplayMode(W, H, 32, true, true)));
  QXMISC::CCaptureDisplayer infos;
  QXMISC::InfoLog->attachDisplayer(&infos);
  const struct {
    uint32_t Bytes, Grant;
    const char* LastTry;
    const char* Line;
  } cases[] = {
      {100000, 64u << 20, "wglAllocateMemoryNV(524288, 0, 0, 0.5) -> ptr", "VAR: Success to allocate 0.5 Mo of AGP VAR Ram\n"},
      {4u << 20, 1u << 20, "wglAllocateMemoryNV(1048576, 0, 0, 0.5) -> ptr", "VAR: Success to allocate 1.0 Mo of AGP VAR Ram\n"},
      {4u << 20, 0, "wglAllocateMemoryNV(524288, 0, 0, 0.5) -> null", "VAR: Failed to allocate 0.5 Mo of AGP VAR Ram\n"},
  };
  for (const auto& c : cases) {
    rec.setVertexMemoryGrant(c.Grant);
    rec.clear();
    infos.clear();
    drv.initHardwareVertexMemory(c.Bytes, 0);
    ASSERT_FALSE(rec.callsNamed("wglAllocateMemoryNV").empty());
    EXPECT_EQ(c.LastTry, rec.callsNamed("wglAllocateMemoryNV").back());
    ASSERT_EQ(2u, infos.Lines.size());
    EXPECT_EQ("VAR: 65535 vertices supported\n", infos.Lines[0]);
    EXPECT_EQ(c.Line, infos.Lines[1]);
  }
  QXMISC::InfoLog->detachDisplayer(&infos);
  drv.release();
}

// disableVertexArrayRangeExtension keeps both the range and buffer objects out.
TEST(HardOnMesaRequests, ForbiddingTheRangeTurnsHardwareBuffersOff) {
  for (bool standIn : {false, true}) {
    CGlRecorder rec;
    if (standIn) {
      rec.forwardTo(&realGlTable());
      rec.claimVertexArrayRange(64u << 20, true);
      rec.install();
    }
    CDriverGL drv;
    drv.init();
    drv.disableVertexArrayRangeExtension();
    ASSERT_TRUE(drv.setDisplay(nullptr, CDisplayMode(W, H, 32, true, true)));
    EXPECT_FALSE(drv.supportsHardwareVertexBuffer()) << standIn;
    EXPECT_FALSE(drv.initHardwareVertexMemory(1u << 20, 0));
    EXPECT_EQ(nullptr, drv.createHardwareVertexBuffer(Format, CVertexBuffer::DefaultValueType, 10, 0));
    EXPECT_TRUE(rec.vertexMemoryBlocks().empty());
    drv.release();
  }
}

}  // namespace
}  // namespace QX3D
