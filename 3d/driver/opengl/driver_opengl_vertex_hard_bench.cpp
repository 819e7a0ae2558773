// Benchmark on Mesa through Wine: a lit, textured mesh of 103,041 vertices
// (204,800 triangles) drawn frame after frame into a 256 x 256 pixel buffer,
// its vertices in system memory against the same vertices in hardware
// vertex buffers (buffer objects of AGP and of video-memory kind, Mesa
// having no vertex array range).  Each frame ends with glFinish, so the
// time is that of the whole frame.  Also: the same with the vertices
// rewritten every frame (system memory: written in place; hardware: written
// through lock and unlock).
//
// Run: tools/wine-run build/bin/driver_opengl_vertex_hard_bench.exe
#include <cmath>
#include <cstdio>
#include <cstring>

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/driver_test_rig.h"
#include "3d/index_block.h"
#include "3d/light.h"
#include "3d/material.h"
#include "misc/bench.h"

using namespace QX3D;

namespace {

const uint32_t Size = 256, Grid = 320;
const uint16_t Format = CVertexBuffer::PositionFlag | CVertexBuffer::NormalFlag | CVertexBuffer::TexCoord0Flag;

void fill(CVertexBuffer& vb, float t) {
  for (uint32_t j = 0; j <= Grid; ++j)
    for (uint32_t i = 0; i <= Grid; ++i) {
      const uint32_t v = j * (Grid + 1) + i;
      const float x = 8 + 240.f * i / Grid, z = 8 + 240.f * j / Grid;
      const float sx = std::sin(0.1f * x + t), sz = std::cos(0.1f * z - t);
      vb.setVertexCoord(v, CVector3f(x + sx, 0, z + sz));
      const float l = std::sqrt(sx * sx + sz * sz + 1);
      vb.setNormalCoord(v, CVector3f(sx / l, -1 / l, sz / l));
      vb.setTexCoord(v, 0, 8.f * i / Grid, 8.f * j / Grid);
    }
}

}  // namespace

int main() {
  CDriverGL drv;
  drv.init();
  if (!drv.setDisplay(nullptr, CDisplayMode(Size, Size, 32, true, true))) {
    std::printf("no off-screen display\n");
    return 1;
  }
  std::printf("hardware vertex buffers: %s\n",
              !drv.supportsHardwareVertexBuffer() ? "none"
              : drv._Extensions.NVVertexArrayRange ? "vertex array range"
                                                   : "buffer objects");
  drv.initHardwareVertexMemory(16u << 20, 16u << 20);
  drv.setFrustum(0, float(Size), 0, float(Size), -1, 1, false);
  drv.setupViewMatrix(QXMISC::CMatrix4());
  drv.setupModelMatrix(QXMISC::CMatrix4());
  CLightDesc sun;
  sun.Diffuse = CColorRGBA(255, 240, 220, 255);
  sun.Direction = CVector3f(0.4f, 1, -0.3f);
  drv.setLight(0, sun);
  drv.enableLight(0, true);
  {
    QXMISC::CStrongPtr<CRigTexture> tex = new CRigTexture(4, 4, 0xC0A080FF);
    CMaterial mat;
    mat.setTexture(0, tex);
    mat.setLighting(true);
    CVertexBuffer sys;
    sys.setVertexFormat(Format);
    sys.setNumVertices((Grid + 1) * (Grid + 1));
    fill(sys, 0);
    CIndexBlock block;
    for (uint32_t j = 0; j < Grid; ++j)
      for (uint32_t i = 0; i < Grid; ++i) {
        const uint32_t v = j * (Grid + 1) + i;
        block.addTri(v, v + 1, v + Grid + 2);
        block.addTri(v, v + Grid + 2, v + Grid + 1);
      }
    const size_t bytes = size_t(sys.getVertexSize()) * sys.getNumVertices();
    IVertexBufferHard* hard[2] = {};
    for (uint32_t kind = 0; kind < 2; ++kind) {
      hard[kind] = drv.createHardwareVertexBuffer(Format, sys._Type, sys.getNumVertices(), kind);
      if (!hard[kind]) {
        std::printf("no hardware buffer of kind %u\n", unsigned(kind));
        return 1;
      }
      std::memcpy(hard[kind]->lock(), sys.getVertexData(), bytes);
      hard[kind]->unlock();
    }
    std::printf("mesh: %u vertices, %u triangles, %u bytes of vertices\n", unsigned(sys.getNumVertices()),
                unsigned(block.getNumTri()), unsigned(bytes));

    auto frame = [&](IVertexBufferHard* vb) {
      drv.clearColorBuffer(CColorRGBA(0, 0, 0, 255));
      drv.clearDepthBuffer(1);
      if (vb) drv.activateHardwareVertexBuffer(vb);
      else drv.activateVertexBuffer(sys);
      drv.render(block, mat);
      gl().glFinish();
      drv.swapBuffers();
    };
    float t = 0;
    auto rewritten = [&](IVertexBufferHard* vb) {
      t += 0.01f;
      fill(sys, t);
      if (vb) {
        std::memcpy(vb->lock(), sys.getVertexData(), bytes);
        vb->unlock();
      }
      frame(vb);
    };
    QXBENCH::COptions opt;
    opt.Repetitions = 9;
    opt.Inner = 4;
    const char* kinds[2] = {"AGP", "video memory"};
    for (uint32_t kind = 0; kind < 2; ++kind) {
      char name[80];
      std::snprintf(name, sizeof(name), "static mesh, hardware = %s", kinds[kind]);
      QXBENCH::compare(name, "system memory", [&] { frame(nullptr); }, "hardware", [&] { frame(hard[kind]); }, opt);
    }
    QXBENCH::compare("mesh rewritten every frame (AGP)", "system memory", [&] { rewritten(nullptr); }, "hardware",
                     [&] { rewritten(hard[0]); }, opt);
    for (IVertexBufferHard* vb : hard) drv.deleteHardwareVertexBuffer(vb);
  }
  drv.release();
  return 0;
}
