// The demo's OpenGL scene: a checkered ground of quads and three rotated
// cubes, lit by one directional light, in fog, with two materials (vertex
// colours driving the diffuse colour on both, one with specular highlights).
//
// The meshes are drawn from hardware vertex buffers when the driver offers
// them (AGP memory, or buffer objects on cards without the vertex array
// range), else from system memory.
//
// Lacks: animation; the scene is one still frame.
#include "host/demo_scene_gl.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "3d/driver.h"
#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/gl_recorder.h"
#include "3d/index_block.h"
#include "3d/light.h"
#include "3d/material.h"
#include "3d/texture.h"
#include "3d/vertex_buffer.h"
#include "3d/vertex_buffer_hard.h"
#include "misc/bitmap.h"
#include "misc/matrix.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

using namespace QX3D;
using QXMISC::CMatrix4;
using QXMISC::CStrongPtr;

namespace {

const uint32_t Width = 320, Height = 240;

// A texture whose picture is computed once, on first upload.
class CPatternTexture : public ITexture {
 public:
  typedef uint32_t (*TPattern)(uint32_t x, uint32_t y);
  CPatternTexture(uint32_t size, TPattern pattern) : _Size(size), _Pattern(pattern) {}
  void doGenerate() override {
    resize(_Size, _Size, RGBA);
    std::vector<uint8_t>& p = getPixels(0);
    for (uint32_t y = 0; y < _Size; ++y)
      for (uint32_t x = 0; x < _Size; ++x) {
        uint32_t c = _Pattern(x, y);
        uint8_t* t = &p[(y * _Size + x) * 4];
        t[0] = uint8_t(c >> 24), t[1] = uint8_t(c >> 16), t[2] = uint8_t(c >> 8), t[3] = uint8_t(c);
      }
  }

 private:
  uint32_t _Size;
  TPattern _Pattern;
};

uint32_t checkerPattern(uint32_t x, uint32_t y) { return ((x / 8 + y / 8) & 1) ? 0xF0F0F0FF : 0x707878FF; }
uint32_t brickPattern(uint32_t x, uint32_t y) {
  bool mortar = (y % 16) < 2 || ((x + ((y / 16) & 1) * 16) % 32) < 2;
  return mortar ? 0x505050FF : 0xFFFFFFFF;
}

struct CMesh {
  CVertexBuffer Vb;
  CIndexBlock Block;
  CMatrix4 Model;
  CMaterial* Material;
  IVertexBufferHard* Hard = nullptr;  // a copy of Vb in the driver's vertex memory
};

class CDemoScene {
 public:
  CDemoScene() {
    _Checker = new CPatternTexture(64, checkerPattern);
    _Brick = new CPatternTexture(64, brickPattern);
    _Ground.setTexture(0, _Checker);
    _Ground.setLighting(true, CColorRGBA(0, 0, 0, 255), CColorRGBA(60, 60, 60, 255),
                        CColorRGBA(255, 255, 255, 255), CColorRGBA(0, 0, 0, 255), 1);
    _Ground.setColorMaterial(true);
    _Shiny.setTexture(0, _Brick);
    _Shiny.setLighting(true, CColorRGBA(0, 0, 0, 255), CColorRGBA(70, 70, 70, 255),
                       CColorRGBA(255, 255, 255, 255), CColorRGBA(255, 255, 255, 255), 24);
    _Shiny.setColorMaterial(true);
    buildGround();
    const float cx[3] = {-2.2f, 0.3f, 2.6f}, cy[3] = {2.5f, 5.5f, 1.5f}, angle[3] = {0.4f, 1.1f, -0.3f};
    const CColorRGBA tint[3] = {CColorRGBA(255, 120, 90), CColorRGBA(120, 230, 120), CColorRGBA(110, 150, 255)};
    for (int i = 0; i < 3; ++i) buildCube(CVector3f(cx[i], cy[i], 0.8f), angle[i], tint[i]);
  }

  void render(IDriver& drv) {
    drv.clearColorBuffer(CColorRGBA(150, 180, 210, 255));
    drv.clearDepthBuffer(1);
    const float n = 0.1f, halfW = n * 0.62f, halfH = halfW * Height / Width;
    drv.setFrustum(-halfW, halfW, -halfH, halfH, n, 60, true);
    // The camera stands back and looks forward (+y) and slightly down.
    const float a = 0.33f;
    CMatrix4 camera;
    camera.setRot(CVector3f(1, 0, 0), CVector3f(0, std::cos(a), -std::sin(a)), CVector3f(0, std::sin(a), std::cos(a)),
                  true);
    camera.setPos(CVector3f(0, -6.5f, 3.4f));
    drv.setupViewMatrix(camera.inverted());
    CLightDesc sun;
    sun.Mode = CLightDesc::LightDirectional;
    sun.Ambient = CColorRGBA(40, 40, 40, 255);
    sun.Diffuse = CColorRGBA(255, 245, 225, 255);
    sun.Specular = CColorRGBA(255, 255, 255, 255);
    sun.Direction = CVector3f(0.5f, 0.6f, -0.65f);
    drv.setLight(0, sun);
    drv.enableLight(0, true);
    drv.setAmbientColor(CColorRGBA(50, 50, 60, 255));
    drv.enableFog(true);
    drv.setupFog(7, 20, CColorRGBA(150, 180, 210, 255));
    for (CMesh* m : _Meshes) {
      drv.setupModelMatrix(m->Model);
      if (m->Hard) drv.activateHardwareVertexBuffer(m->Hard);
      else drv.activateVertexBuffer(m->Vb);
      drv.render(m->Block, *m->Material);
    }
  }

  // Copies every mesh into a hardware buffer of AGP memory when the driver
  // offers them; answers how many meshes got one.
  uint32_t useHardwareBuffers(IDriver& drv) {
    if (!drv.supportsHardwareVertexBuffer()) return 0;
    uint32_t n = 0;
    for (CMesh* m : _Meshes) {
      m->Hard = drv.createHardwareVertexBuffer(m->Vb.getVertexFormat(), m->Vb._Type, m->Vb.getNumVertices(), 0);
      if (!m->Hard) continue;
      void* p = m->Hard->lock();
      if (p) std::memcpy(p, m->Vb.getVertexData(), size_t(m->Vb.getVertexSize()) * m->Vb.getNumVertices());
      m->Hard->unlock();
      ++n;
    }
    return n;
  }
  size_t meshCount() const { return _Meshes.size(); }
  void releaseHardwareBuffers(IDriver& drv) {
    for (CMesh* m : _Meshes) {
      if (m->Hard) drv.deleteHardwareVertexBuffer(m->Hard);
      m->Hard = nullptr;
    }
  }

  ~CDemoScene() {
    for (CMesh* m : _Meshes) delete m;
  }

 private:
  void buildGround() {
    CMesh* m = new CMesh;
    m->Material = &_Ground;
    const int N = 12;
    m->Vb.setVertexFormat(CVertexBuffer::PositionFlag | CVertexBuffer::NormalFlag | CVertexBuffer::PrimaryColorFlag |
                          CVertexBuffer::TexCoord0Flag);
    m->Vb.setNumVertices((N + 1) * (N + 1));
    for (int j = 0; j <= N; ++j)
      for (int i = 0; i <= N; ++i) {
        uint32_t v = j * (N + 1) + i;
        m->Vb.setVertexCoord(v, CVector3f(-9 + 18.f * i / N, -3 + 22.f * j / N, 0));
        m->Vb.setNormalCoord(v, CVector3f(0, 0, 1));
        m->Vb.setTexCoord(v, 0, i * 1.5f, j * 1.5f);
        m->Vb.setColor(v, CColorRGBA(uint8_t(160 + 95 * i / N), 200, uint8_t(255 - 95 * i / N), 255));
      }
    for (int j = 0; j < N; ++j)
      for (int i = 0; i < N; ++i) {
        uint32_t v = j * (N + 1) + i;
        m->Block.addQuad(v, v + 1, v + N + 2, v + N + 1);
      }
    _Meshes.push_back(m);
  }

  void buildCube(const CVector3f& pos, float angle, CColorRGBA tint) {
    CMesh* m = new CMesh;
    m->Material = &_Shiny;
    m->Vb.setVertexFormat(CVertexBuffer::PositionFlag | CVertexBuffer::NormalFlag | CVertexBuffer::PrimaryColorFlag |
                          CVertexBuffer::TexCoord0Flag);
    m->Vb.setNumVertices(24);
    const CVector3f normals[6] = {CVector3f(1, 0, 0), CVector3f(-1, 0, 0), CVector3f(0, 1, 0),
                                  CVector3f(0, -1, 0), CVector3f(0, 0, 1),  CVector3f(0, 0, -1)};
    for (uint32_t f = 0; f < 6; ++f) {
      const CVector3f& nrm = normals[f];
      // Two axes across the face, so that (u x v) points along the normal.
      CVector3f u = std::fabs(nrm.z) > 0.5f ? CVector3f(1, 0, 0) : CVector3f(0, 0, 1);
      CVector3f v(nrm.y * u.z - nrm.z * u.y, nrm.z * u.x - nrm.x * u.z, nrm.x * u.y - nrm.y * u.x);
      const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
      for (uint32_t k = 0; k < 4; ++k) {
        uint32_t i = f * 4 + k;
        CVector3f p((nrm.x + su[k] * u.x + sv[k] * v.x) * 0.8f, (nrm.y + su[k] * u.y + sv[k] * v.y) * 0.8f,
                    (nrm.z + su[k] * u.z + sv[k] * v.z) * 0.8f);
        m->Vb.setVertexCoord(i, p);
        m->Vb.setNormalCoord(i, nrm);
        m->Vb.setTexCoord(i, 0, (su[k] + 1) / 2, (sv[k] + 1) / 2);
        m->Vb.setColor(i, tint);
      }
      m->Block.addTri(f * 4, f * 4 + 1, f * 4 + 2);
      m->Block.addTri(f * 4, f * 4 + 2, f * 4 + 3);
    }
    m->Model.setRot(CVector3f(std::cos(angle), std::sin(angle), 0), CVector3f(-std::sin(angle), std::cos(angle), 0),
                    CVector3f(0, 0, 1), true);
    m->Model.setPos(pos);
    _Meshes.push_back(m);
  }

  CStrongPtr<ITexture> _Checker, _Brick;
  CMaterial _Ground, _Shiny;
  std::vector<CMesh*> _Meshes;
};

void printCounters(const char* what, IDriver& drv) {
  CPrimitiveCounters in, out;
  drv.getPrimitiveCounters(in, out);
  std::printf("%s: %u triangles, %u quads, %u lines, %u points drawn (%u triangles, %u quads requested); "
              "%u material set-ups, %u model matrices, %u bytes of texture memory\n",
              what, unsigned(out.NTriangles), unsigned(out.NQuads), unsigned(out.NLines), unsigned(out.NPoints),
              unsigned(in.NTriangles), unsigned(in.NQuads), unsigned(drv.getSetupMaterialCount()),
              unsigned(drv.getSetupModelMatrixCount()), unsigned(drv.getAllocatedTextureMemory()));
}

}  // namespace

int runOpenGLSceneDemo(IDriver& drv, const std::string& pngPath) {
  if (!drv.init() || !drv.setDisplay(nullptr, CDisplayMode(Width, Height, 32, true, true))) {
    std::printf("demo: no off-screen OpenGL display\n");
    return 1;
  }
  std::printf("OpenGL: %s\n", drv.getAdapterDescription());
  {
    CDemoScene scene;
    const uint32_t hard = scene.useHardwareBuffers(drv);
    if (hard) std::printf("vertices: %u of %u meshes in hardware vertex buffers\n", unsigned(hard), unsigned(scene.meshCount()));
    else std::printf("vertices: system memory (no hardware vertex buffers offered)\n");
    scene.render(drv);  // the first frame uploads the textures
    drv.swapBuffers();
    scene.render(drv);
    printCounters("frame", drv);
    QXMISC::CBitmap frame;
    drv.readColorBuffer(frame);
    stbi_flip_vertically_on_write(1);  // OpenGL's rows come bottom row first
    if (!stbi_write_png(pngPath.c_str(), int(frame.getWidth(0)), int(frame.getHeight(0)), 4,
                        frame.getPixels(0).data(), int(frame.getWidth(0) * 4))) {
      std::printf("demo: cannot write %s\n", pngPath.c_str());
      return 1;
    }
    std::printf("frame saved as %s (%ux%u)\n", pngPath.c_str(), unsigned(frame.getWidth(0)),
                unsigned(frame.getHeight(0)));
    drv.swapBuffers();
    scene.releaseHardwareBuffers(drv);
  }
  drv.release();

  // The same frame once more through the driver code linked into the demo,
  // with every OpenGL call counted on its way.
  CGlRecorder rec;
  rec.forwardTo(&realGlTable());
  rec.install();
  CDriverGL counted;
  // The DLL's copy of the driver registered the window class already, so
  // this copy's init answers false; the class is there either way.
  counted.init();
  if (!counted.setDisplay(nullptr, CDisplayMode(Width, Height, 32, true, true))) {
    std::printf("demo: the counted driver has no off-screen display\n");
    return 1;
  }
  {
    CDemoScene scene;
    scene.render(counted);
    counted.swapBuffers();
    rec.clear();
    scene.render(counted);
    counted.swapBuffers();
    std::printf("GL calls in one frame, its buffer swap included: %u\n", unsigned(rec.calls().size()));
  }
  counted.release();
  return 0;
}
