// The demo's OpenGL scene: a checkered ground of quads and three rotated
// cubes, lit by one directional light, in fog, with two materials (vertex
// colours driving the diffuse colour on both, one with specular highlights);
// behind them a brick wall lit by two coloured lightmaps (a warm and a cool
// spot), and in front a lit sphere reflecting a sky cube map, its stripes
// glossier than the rest.  When the driver runs vertex programs, a fourth
// cube in front is drawn by one that colours it from its normals and gives
// the fog its distance, and on the left a torus lit per pixel by a warm
// point light (a vertex program writes its light and half vectors in
// tangent space; the driver looks them up in its lighting cube maps).
//
// The meshes are drawn from hardware vertex buffers when the driver offers
// them (AGP memory, or buffer objects on cards without the vertex array
// range), else from system memory.
//
// Lacks: animation; the scene is one still frame.
#include "host/demo_scene_gl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "3d/driver.h"
#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/gl_recorder.h"
#include "3d/cube_map_builder.h"
#include "3d/index_block.h"
#include "3d/light.h"
#include "3d/material.h"
#include "3d/texture.h"
#include "3d/vertex_buffer.h"
#include "3d/vertex_program.h"
#include "host/demo_png.h"
#include "3d/vertex_buffer_hard.h"
#include "misc/bitmap.h"
#include "misc/matrix.h"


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

// Transformed by the model-view-projection matrix tracked into c[0..3];
// colour = normal / 2 + c[4] (c[4] = 0.5); fog distance from row 2 of the
// model-view matrix tracked into c[8..11].
const char* const NormalColourProgram =
    "!!VP1.0\n"
    "DP4 o[HPOS].x, c[0], v[OPOS];\n"
    "DP4 o[HPOS].y, c[1], v[OPOS];\n"
    "DP4 o[HPOS].z, c[2], v[OPOS];\n"
    "DP4 o[HPOS].w, c[3], v[OPOS];\n"
    "MAD o[COL0], v[NRML], c[4], c[4];\n"
    "DP4 R0.x, c[10], v[OPOS];\n"
    "MOV o[FOGC].x, -R0.x;\n"
    "END\n";

// Per-pixel lighting: c[0..3] model-view-projection, c[8..11] model-view
// (row 2 gives the fog distance), c[12] light and c[13] eye position in
// object space, c[14] the ambient colour; v[TEX1] holds the tangent.  The
// light vector goes to texture coordinate 0, the UV to 1, the half vector
// (normalised light + eye directions) to 2, all in tangent space.
const char* const PixelLightProgram =
    "!!VP1.0\n"
    "DP4 o[HPOS].x, c[0], v[OPOS];\nDP4 o[HPOS].y, c[1], v[OPOS];\n"
    "DP4 o[HPOS].z, c[2], v[OPOS];\nDP4 o[HPOS].w, c[3], v[OPOS];\n"
    "MOV R4, v[NRML];\nMOV R5, v[TEX1];\n"
    "MUL R0, R4.zxyw, R5.yzxw;\nMAD R0, R4.yzxw, R5.zxyw, -R0;\n"
    "ADD R1, c[12], -v[OPOS];\n"
    "DP3 o[TEX0].x, R1, R5;\nDP3 o[TEX0].y, R1, R0;\nDP3 o[TEX0].z, R1, R4;\n"
    "DP3 R2.w, R1, R1;\nRSQ R2.w, R2.w;\nMUL R1, R1, R2.w;\n"
    "ADD R3, c[13], -v[OPOS];\nDP3 R3.w, R3, R3;\nRSQ R3.w, R3.w;\nMAD R3, R3, R3.w, R1;\n"
    "DP3 o[TEX2].x, R3, R5;\nDP3 o[TEX2].y, R3, R0;\nDP3 o[TEX2].z, R3, R4;\n"
    "MOV o[TEX1], v[TEX0];\nMOV o[COL0], c[14];\n"
    "DP4 R0.x, c[10], v[OPOS];\nMOV o[FOGC].x, -R0.x;\n"
    "END\n";
// The per-pixel light and the camera, in world space.
const CVector3f PixelLightPos(-1.2f, -2.2f, 2.4f), CameraPos(0, -6.5f, 3.4f);
// Glazed tiles: warm ochre with darker grooves.
uint32_t tilePattern(uint32_t x, uint32_t y) { return (x % 16) < 2 || (y % 16) < 2 ? 0x804828FF : 0xF0C070FF; }

// A soft spot of light around (cx, cy) (fractions of the picture) over a dim base.
uint32_t spot(uint32_t x, uint32_t y, float cx, float cy) {
  float dx = x / 64.f - cx, dy = y / 64.f - cy;
  float d = std::sqrt(dx * dx + dy * dy) / 0.42f, k = d < 1 ? (1 - d) * (1 - d) : 0;
  uint32_t v = uint32_t(25 + 230 * k);
  return v << 24 | v << 16 | v << 8 | 0xFF;
}
uint32_t warmSpot(uint32_t x, uint32_t y) { return spot(x, y, 0.28f, 0.45f); }
uint32_t coolSpot(uint32_t x, uint32_t y) { return spot(x, y, 0.74f, 0.55f); }
// Dark glossy bands that mirror the sky, between matte terracotta ones (alpha is the gloss).
uint32_t stripePattern(uint32_t /*x*/, uint32_t y) { return (y / 8) & 1 ? 0xB0583818 : 0x283040FF; }

// The sky seen in the sphere, by direction in the cube map's basis (y up):
// a blue gradient with a bright sun above, brown ground below.
struct CSkyFunctor : public ICubeMapFunctor {
  CColorRGBA operator()(const CVector3f& d) override {
    if (d.y < 0) return CColorRGBA(uint8_t(90 - 40 * d.y), 70, 50, 255);
    float sun = d.x * -0.5f + d.y * 0.65f + d.z * 0.6f;
    float glow = sun > 0.9f ? (sun - 0.9f) * 10 : 0;
    auto mix = [&](float sky) { return uint8_t(std::min(255.f, sky + 255 * glow)); };
    return CColorRGBA(mix(120 + 60 * (1 - d.y)), mix(160 + 50 * (1 - d.y)), mix(235), 255);
  }
};

struct CMesh {
  CVertexBuffer Vb;
  CIndexBlock Block;
  CMatrix4 Model;
  CMaterial* Material;
  CVertexProgramCode* Program = nullptr;
  IVertexBufferHard* Hard = nullptr;  // a copy of Vb in the driver's vertex memory
};

class CDemoScene {
 public:
  CDemoScene() {
    _Checker = new CPatternTexture(64, checkerPattern);
    _Brick = new CPatternTexture(64, brickPattern);
    _Warm = new CPatternTexture(64, warmSpot);
    _Cool = new CPatternTexture(64, coolSpot);
    _Stripes = new CPatternTexture(64, stripePattern);
    CSkyFunctor sky;
    _Sky = generateCubeMapTexture(32, sky, false, "demo sky ");
    _Wall.setShader(CMaterial::ShaderLightMap);
    _Wall.setTexture(0, _Brick);
    const CColorRGBA factors[2] = {CColorRGBA(255, 140, 50), CColorRGBA(70, 130, 255)};
    ITexture* maps[2] = {_Warm, _Cool};
    for (int i = 0; i < 2; ++i) {
      CLightMapSlot slot;
      slot.Texture = maps[i];
      slot.Factor = factors[i];
      _Wall._LightMaps.push_back(slot);
    }
    _Chrome.setShader(CMaterial::ShaderSpecular);
    _Chrome.setTexture(0, _Stripes);
    _Chrome.setTexture(1, _Sky);
    _Chrome.setLighting(true, CColorRGBA(0, 0, 0, 255), CColorRGBA(60, 60, 60, 255),
                        CColorRGBA(200, 200, 200, 255), CColorRGBA(0, 0, 0, 255), 1);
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
    buildWall();
    buildSphere(CVector3f(1.5f, 3.4f, 0.95f), 0.95f);
    buildCube(CVector3f(-0.7f, 0.2f, 0.8f), 0.7f, CColorRGBA(255, 255, 255), &_Plain);
    _Meshes.back()->Program = &_NormalColours;
    buildTorus(CVector3f(-2.9f, 0.6f, 0.95f), 0.45f);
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
    camera.setPos(CameraPos);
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
    drv.setupFog(9, 28, CColorRGBA(150, 180, 210, 255));
    for (CMesh* m : _Meshes) {
      if (m->Program && !drv.supportsVertexProgram()) continue;
      drv.setupModelMatrix(m->Model);
      if (m->Hard) drv.activateHardwareVertexBuffer(m->Hard);
      else drv.activateVertexBuffer(m->Vb);
      if (m->Program) {
        drv.activateVertexProgram(m->Program);
        drv.trackVertexProgramMatrix(0, 2, 0);
        drv.trackVertexProgramMatrix(8, 0, 0);
        drv.setVertexProgramConstant4f(4, 0.5f, 0.5f, 0.5f, 0.5f);
        if (m->Program == &_PixelLight) setPixelLightConstants(drv, m->Model);
      }
      drv.render(m->Block, *m->Material);
      if (m->Program) drv.activateVertexProgram(nullptr);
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
    _NormalColours._DrvInfo.release();
    _PixelLight._DrvInfo.release();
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

  void buildCube(const CVector3f& pos, float angle, CColorRGBA tint, CMaterial* material = nullptr) {
    CMesh* m = new CMesh;
    m->Material = material ? material : &_Shiny;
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

  // A brick wall behind the cubes: UV 0 tiles the bricks, UV 1 spans the lightmaps.
  void buildWall() {
    CMesh* m = new CMesh;
    m->Material = &_Wall;
    m->Vb.setVertexFormat(CVertexBuffer::PositionFlag | CVertexBuffer::NormalFlag | CVertexBuffer::TexCoord0Flag |
                          CVertexBuffer::TexCoord1Flag);
    m->Vb.setNumVertices(4);
    const float xs[4] = {-6, 6, 6, -6}, zs[4] = {0, 0, 4, 4};
    for (uint32_t i = 0; i < 4; ++i) {
      m->Vb.setVertexCoord(i, CVector3f(xs[i], 7.5f, zs[i]));
      m->Vb.setNormalCoord(i, CVector3f(0, -1, 0));
      m->Vb.setTexCoord(i, 0, (xs[i] + 6) / 2, zs[i] / 2);
      m->Vb.setTexCoord(i, 1, (xs[i] + 6) / 12, zs[i] / 4);
    }
    m->Block.addQuad(0, 1, 2, 3);
    _Meshes.push_back(m);
  }

  void buildSphere(const CVector3f& pos, float radius) {
    CMesh* m = new CMesh;
    m->Material = &_Chrome;
    const uint32_t R = 16, S = 32;
    m->Vb.setVertexFormat(CVertexBuffer::PositionFlag | CVertexBuffer::NormalFlag | CVertexBuffer::TexCoord0Flag);
    m->Vb.setNumVertices((R + 1) * (S + 1));
    for (uint32_t j = 0; j <= R; ++j)
      for (uint32_t i = 0; i <= S; ++i) {
        const float theta = 3.14159265f * j / R, phi = 2 * 3.14159265f * i / S;
        CVector3f n(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta));
        uint32_t v = j * (S + 1) + i;
        m->Vb.setVertexCoord(v, CVector3f(n.x * radius, n.y * radius, n.z * radius));
        m->Vb.setNormalCoord(v, n);
        m->Vb.setTexCoord(v, 0, 4.f * i / S, 2.f * j / R);
      }
    for (uint32_t j = 0; j < R; ++j)
      for (uint32_t i = 0; i < S; ++i) {
        uint32_t a = j * (S + 1) + i, b = a + S + 1;
        m->Block.addTri(a, b, b + 1);
        m->Block.addTri(a, b + 1, a + 1);
      }
    m->Model.setPos(pos);
    _Meshes.push_back(m);
  }

  // A torus standing on the ground, its ring facing the camera turned by
  // `angle` about the vertical, lit per pixel: UV 0 tiles it, UV 1 holds the
  // tangent along the ring.
  void buildTorus(const CVector3f& pos, float angle) {
    CMesh* m = new CMesh;
    m->Material = &_PixelLit;
    m->Program = &_PixelLight;
    _Tiles = new CPatternTexture(64, tilePattern);
    _PixelLit.setShader(CMaterial::ShaderPixelLightSpec);
    _PixelLit.setTexture(0, _Tiles);
    _PixelLit._SpecularPower = 48;
    const uint32_t R = 24, S = 48;
    const float ring = 0.62f, tube = 0.3f, pi = 3.14159265f;
    m->Vb.setValueType(CVertexBuffer::TexCoord1, CVertexBuffer::Float3);
    m->Vb.setVertexFormat(CVertexBuffer::PositionFlag | CVertexBuffer::NormalFlag | CVertexBuffer::TexCoord0Flag |
                          CVertexBuffer::TexCoord1Flag);
    m->Vb.setNumVertices((R + 1) * (S + 1));
    for (uint32_t j = 0; j <= R; ++j)
      for (uint32_t i = 0; i <= S; ++i) {
        const float a = 2 * pi * i / S, b = 2 * pi * j / R;
        const CVector3f n(std::cos(b) * std::cos(a), std::sin(b), std::cos(b) * std::sin(a));
        const uint32_t v = j * (S + 1) + i;
        m->Vb.setVertexCoord(v, CVector3f(ring * std::cos(a) + tube * n.x, tube * n.y, ring * std::sin(a) + tube * n.z));
        m->Vb.setNormalCoord(v, n);
        m->Vb.setTexCoord(v, 0, 6.f * i / S, 2.f * j / R);
        float* t = reinterpret_cast<float*>(m->Vb.getVertexData() + v * m->Vb.getVertexSize() +
                                            m->Vb.getValueOffset(CVertexBuffer::TexCoord1));
        t[0] = -std::sin(a), t[1] = 0, t[2] = std::cos(a);
      }
    for (uint32_t j = 0; j < R; ++j)
      for (uint32_t i = 0; i < S; ++i) {
        uint32_t a = j * (S + 1) + i, b = a + S + 1;
        m->Block.addTri(a, b + 1, a + 1);
        m->Block.addTri(a, b, b + 1);
      }
    m->Model.setRot(CVector3f(std::cos(angle), std::sin(angle), 0), CVector3f(-std::sin(angle), std::cos(angle), 0),
                    CVector3f(0, 0, 1), true);
    m->Model.setPos(pos);
    _Meshes.push_back(m);
  }

  // The light and eye positions in the object space of `model` (a rotation
  // and a translation), the light's colours and the ambient colour.
  static void setPixelLightConstants(IDriver& drv, const CMatrix4& model) {
    const CVector3f t = model.getPos(), i = model.getI(), j = model.getJ(), k = model.getK();
    auto local = [&](const CVector3f& p, uint32_t index) {
      const CVector3f d(p.x - t.x, p.y - t.y, p.z - t.z);
      drv.setVertexProgramConstant4f(index, d.x * i.x + d.y * i.y + d.z * i.z, d.x * j.x + d.y * j.y + d.z * j.z,
                                     d.x * k.x + d.y * k.y + d.z * k.z, 1);
    };
    local(PixelLightPos, 12);
    local(CameraPos, 13);
    drv.setVertexProgramConstant4f(14, 0.16f, 0.14f, 0.18f, 1);
    drv.setPerPixelLight(CColorRGBA(255, 225, 170, 255), CColorRGBA(255, 250, 230, 255), 48);
  }

  CStrongPtr<ITexture> _Checker, _Brick, _Warm, _Cool, _Stripes, _Sky, _Tiles;
  CMaterial _Ground, _Shiny, _Wall, _Chrome, _Plain, _PixelLit;
  CVertexProgramCode _NormalColours{NormalColourProgram}, _PixelLight{PixelLightProgram};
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
    if (!QXHOST::saveFramePng(drv, pngPath, frame)) {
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
