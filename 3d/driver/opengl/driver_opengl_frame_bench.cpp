// Benchmark of the rendering pipeline on a reference frame: 520 draws over 20
// materials and 50 textures, 10 vertex buffers; and on a lightmapped frame of
// 200 draws with 3 lightmaps each on 4 stages, with and without
// NV_texture_env_combine4 (passes, GL calls, redundant calls); and on a frame
// of 100 draws under a translated vertex program (redundant calls).
//
//   1. GL calls per frame: the driver (state cache, material records, stage
//      records) against a cache-less pass-through that sends every draw's full
//      state, both counted by the recording stand-in.
//   2. Redundant calls in the driver's recorded stream: a call that sets a
//      state to the value it already holds (what the buffer swap's forced
//      reset before the frame left included), or asks OpenGL for a state the
//      driver set itself.
//   3. CPU time of the driver's frame with a null entry table (every entry a
//      no-op), against replaying the driver's own captured calls directly
//      through the same null table.
//
// Run: tools/wine-run build/bin/driver_opengl_frame_bench.exe
// (QX_BENCH_SPLIT=1 adds the time of each draw-path operation alone).  The
// bench is platform-free, so the native build has it too, for profilers:
//   valgrind --tool=callgrind build-native/bin/driver_opengl_frame_bench
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/driver_test_rig.h"
#include "3d/index_block.h"
#include "3d/material.h"
#include "3d/vertex_buffer.h"
#include "3d/vertex_program.h"
#include "misc/bench.h"

using namespace QX3D;
using QXMISC::CMatrix4;
using QXMISC::CStrongPtr;

namespace {

// ---- the null table and the capture table ---------------------------------

template <class T>
T nullValue() {
  return T();
}
template <>
void nullValue<void>() {}

#define QX_NULL_STUB(ret, name, params, args, sig) \
  ret QX_GLAPI null_##name params { return nullValue<ret>(); }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
QX_GL_ALL_ENTRIES(QX_NULL_STUB)
#pragma GCC diagnostic pop
#undef QX_NULL_STUB

CGlEntryTable makeNullTable() {
  CGlEntryTable t;
#define QX_NULL_FILL(ret, name, params, args, sig) t.name = &null_##name;
  QX_GL_ALL_ENTRIES(QX_NULL_FILL)
#undef QX_NULL_FILL
  return t;
}

CGlEntryTable NullTable = makeNullTable();
std::vector<std::function<void()>> Captured;

#define QX_CAPTURE_STUB(ret, name, params, args, sig)                    \
  ret QX_GLAPI capture_##name params {                                   \
    Captured.push_back([=]() { NullTable.name args; });                  \
    return nullValue<ret>();                                             \
  }
QX_GL_ALL_ENTRIES(QX_CAPTURE_STUB)
#undef QX_CAPTURE_STUB

CGlEntryTable makeCaptureTable() {
  CGlEntryTable t;
#define QX_CAPTURE_FILL(ret, name, params, args, sig) t.name = &capture_##name;
  QX_GL_ALL_ENTRIES(QX_CAPTURE_FILL)
#undef QX_CAPTURE_FILL
  return t;
}

// ---- the reference frame ---------------------------------------------------

struct CFrame {
  std::vector<CStrongPtr<CRigTexture>> Textures;
  std::vector<CMaterial> Materials;
  std::vector<CVertexBuffer*> Buffers;
  CIndexBlock Block;
  struct CDraw {
    uint32_t Material, Buffer;
    CMatrix4 Model;
  };
  std::vector<CDraw> Draws;

  CFrame() : Materials(20) {
    for (int i = 0; i < 50; ++i) {
      Textures.push_back(new CRigTexture(8, 8, 0x10203000u + i));
      Textures.back()->setFilterMode(ITexture::MagLinear, ITexture::MinLinearMipOff);
      if (i % 3 == 0) Textures.back()->setWrapS(ITexture::WrapClamp);
    }
    for (int m = 0; m < 20; ++m) {
      CMaterial& mat = Materials[m];
      mat.setTexture(0, Textures[(m * 7) % 50]);
      if (m % 2) {
        mat.setTexture(1, Textures[(m * 11 + 3) % 50]);
        CStageEnv env;
        env.setColorOp(m % 4 == 1 ? CStageEnv::OpAdd : CStageEnv::OpLerpTexture);
        env.setColorArg(1, CStageEnv::SrcPrevious, CStageEnv::ArgColor);
        mat.setTexEnv(1, env);
      }
      mat.setLighting(m % 3 != 0, CColorRGBA(0, 0, 0, 255), CColorRGBA(uint8_t(m * 10), 40, 40, 255));
      mat.setColor(CColorRGBA(uint8_t(m * 12), 100, 200, 255));
      mat.setBlend(m % 5 == 0);
      mat.setAlphaTest(m % 7 == 0);
      mat.setDoubleSided(m % 6 == 0);
      mat.setZFunc(m % 8 == 0 ? CMaterial::ZLess : CMaterial::ZLessEqual);
    }
    for (int b = 0; b < 10; ++b) {
      CVertexBuffer* vb = new CVertexBuffer;
      vb->setVertexFormat(CVertexBuffer::PositionFlag | CVertexBuffer::NormalFlag | CVertexBuffer::TexCoord0Flag |
                          (b % 2 ? CVertexBuffer::TexCoord1Flag : 0) | (b % 3 ? 0 : CVertexBuffer::PrimaryColorFlag));
      vb->setNumVertices(64);
      Buffers.push_back(vb);
    }
    for (uint32_t t = 0; t < 12; ++t) Block.addTri(t, t + 1, t + 2);
    // Drawn grouped by material, as an engine sorts them, several objects each.
    for (uint32_t d = 0; d < 520; ++d) {
      CDraw draw;
      draw.Material = (d / 26) % 20;
      draw.Buffer = (d * 3) % 10;
      draw.Model.setPos(CVector3f(float(d), 0, 0));
      Draws.push_back(draw);
    }
  }
  ~CFrame() {
    for (CVertexBuffer* vb : Buffers) delete vb;
  }

  void render(CDriverGL& drv) {
    for (const CDraw& d : Draws) {
      drv.setupModelMatrix(d.Model);
      drv.activateVertexBuffer(*Buffers[d.Buffer]);
      drv.render(Block, Materials[d.Material]);
    }
  }

  // What a renderer without any cache sends: every draw's full state.
  void renderPassThrough(CDriverGL& drv) {
    CGlEntryTable& g = gl();
    for (const CDraw& d : Draws) {
      const CMaterial& m = Materials[d.Material];
      const CVertexBuffer& vb = *Buffers[d.Buffer];
      g.glLoadMatrixf(d.Model.get());
      uint16_t f = vb.getVertexFormat();
      const uint8_t* data = vb.getVertexData();
      g.glEnableClientState(GL_VERTEX_ARRAY);
      g.glVertexPointer(3, GL_FLOAT, vb.getVertexSize(), data);
      if (f & CVertexBuffer::NormalFlag) g.glEnableClientState(GL_NORMAL_ARRAY); else g.glDisableClientState(GL_NORMAL_ARRAY);
      if (f & CVertexBuffer::NormalFlag) g.glNormalPointer(GL_FLOAT, vb.getVertexSize(), data);
      if (f & CVertexBuffer::PrimaryColorFlag) g.glEnableClientState(GL_COLOR_ARRAY); else g.glDisableClientState(GL_COLOR_ARRAY);
      if (f & CVertexBuffer::PrimaryColorFlag) g.glColorPointer(4, GL_UNSIGNED_BYTE, vb.getVertexSize(), data);
      for (uint32_t s = 0; s < 2; ++s) {
        g.glClientActiveTextureARB(GL_TEXTURE0_ARB + s);
        g.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        g.glTexCoordPointer(2, GL_FLOAT, vb.getVertexSize(), data);
      }
      (m._MatFlags & IDRV_MATBIT_BLEND) ? g.glEnable(GL_BLEND) : g.glDisable(GL_BLEND);
      g.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      (m._MatFlags & IDRV_MATBIT_DOUBLE_SIDED) ? g.glDisable(GL_CULL_FACE) : g.glEnable(GL_CULL_FACE);
      (m._MatFlags & IDRV_MATBIT_ALPHA_TEST) ? g.glEnable(GL_ALPHA_TEST) : g.glDisable(GL_ALPHA_TEST);
      g.glAlphaFunc(GL_GREATER, m._AlphaRef);
      g.glDepthMask(1);
      g.glDepthFunc(translateZFuncToGl(m._DepthFunc));
      g.glDepthRange(0, 1);
      const float c[4] = {1, 1, 1, 1};
      if (m._MatFlags & IDRV_MATBIT_LIGHTING) {
        g.glEnable(GL_LIGHTING);
        for (GLenum p : {GL_EMISSION, GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR}) g.glMaterialfv(GL_FRONT_AND_BACK, p, c);
        g.glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m._SpecularPower);
      } else {
        g.glDisable(GL_LIGHTING);
        g.glColor4ub(m._UnlitColor.R, m._UnlitColor.G, m._UnlitColor.B, m._UnlitColor.A);
      }
      g.glDisable(GL_COLOR_MATERIAL);
      for (uint32_t s = 0; s < 2; ++s) {
        g.glActiveTextureARB(GL_TEXTURE0_ARB + s);
        ITexture* t = m._StageTextures[s];
        if (!t) {
          g.glDisable(GL_TEXTURE_2D);
          continue;
        }
        g.glEnable(GL_TEXTURE_2D);
        auto* rec = static_cast<CTextureDrvInfosGL*>(t->_DrvShare->_TexDrvInfos.get());
        g.glBindTexture(GL_TEXTURE_2D, rec->GlName);
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, translateWrapToGl(t->_WrapU));
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, translateWrapToGl(t->_WrapV));
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, translateMagFilterToGl(t->_MagFilter));
        g.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, translateMinFilterToGl(t->_MinFilter));
        g.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT);
        for (GLenum p : {GL_COMBINE_RGB_EXT, GL_SOURCE0_RGB_EXT, GL_OPERAND0_RGB_EXT, GL_SOURCE1_RGB_EXT,
                         GL_OPERAND1_RGB_EXT, GL_COMBINE_ALPHA_EXT, GL_SOURCE0_ALPHA_EXT, GL_OPERAND0_ALPHA_EXT,
                         GL_SOURCE1_ALPHA_EXT, GL_OPERAND1_ALPHA_EXT})
          g.glTexEnvi(GL_TEXTURE_ENV, p, 0);
        g.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
        g.glDisable(GL_TEXTURE_GEN_S);
        g.glDisable(GL_TEXTURE_GEN_T);
        g.glDisable(GL_TEXTURE_GEN_R);
      }
      g.glDrawElements(GL_TRIANGLES, 3 * Block.getNumTri(), GL_UNSIGNED_INT, Block._Tris.data());
    }
    (void)drv;
  }
};

// The lightmapped reference frame: 200 draws, each surface with its own
// material (a diffuse texture and 3 coloured lightmaps of its own), over 10
// vertex buffers with UV 0 and 1, on 4 texture stages.
struct CLightMapFrame {
  std::vector<CStrongPtr<CRigTexture>> Textures;
  std::vector<CMaterial> Materials;
  std::vector<CVertexBuffer*> Buffers;
  CIndexBlock Block;
  enum { Draws = 200, LightMaps = 3 };

  CLightMapFrame() : Materials(Draws) {
    for (int i = 0; i < 20; ++i) Textures.push_back(new CRigTexture(8, 8, 0x80808000u + i));
    for (uint32_t m = 0; m < Draws; ++m) {
      CMaterial& mat = Materials[m];
      mat.setShader(CMaterial::ShaderLightMap);
      mat.setTexture(0, Textures[m % 20]);
      for (uint32_t l = 0; l < LightMaps; ++l) {
        CLightMapSlot slot;
        CStrongPtr<CRigTexture> lm = new CRigTexture(8, 8, 0x40404000u + m * 3 + l);
        Textures.push_back(lm);
        slot.Texture = lm.get();
        slot.Factor = CColorRGBA(uint8_t(40 + m % 200), uint8_t(30 + l * 50), uint8_t(200 - m % 150), 255);
        mat._LightMaps.push_back(slot);
      }
    }
    for (int b = 0; b < 10; ++b) {
      CVertexBuffer* vb = new CVertexBuffer;
      vb->setVertexFormat(CVertexBuffer::PositionFlag | CVertexBuffer::NormalFlag | CVertexBuffer::TexCoord0Flag |
                          CVertexBuffer::TexCoord1Flag);
      vb->setNumVertices(64);
      Buffers.push_back(vb);
    }
    for (uint32_t t = 0; t < 12; ++t) Block.addTri(t, t + 1, t + 2);
  }
  ~CLightMapFrame() {
    for (CVertexBuffer* vb : Buffers) delete vb;
  }
  static CMatrix4 model(uint32_t d) {
    CMatrix4 m;
    m.setPos(CVector3f(float(d), 1, 0));
    return m;
  }
  void render(CDriverGL& drv) {
    for (uint32_t d = 0; d < Draws; ++d) {
      drv.setupModelMatrix(model(d));
      drv.activateVertexBuffer(*Buffers[(d * 3) % 10]);
      drv.render(Block, Materials[d]);
    }
  }
  // A renderer without any cache, summing the 3 lightmaps in one combine4
  // pass: every draw sends its arrays, its shared state and, per stage, the
  // texture, its sampler and the whole combine set-up.
  void renderPassThrough() {
    CGlEntryTable& g = gl();
    for (uint32_t d = 0; d < Draws; ++d) {
      const CMaterial& m = Materials[d];
      const CVertexBuffer& vb = *Buffers[(d * 3) % 10];
      const uint8_t* data = vb.getVertexData();
      g.glLoadMatrixf(model(d).get());
      g.glEnableClientState(GL_VERTEX_ARRAY);
      g.glVertexPointer(3, GL_FLOAT, vb.getVertexSize(), data);
      g.glEnableClientState(GL_NORMAL_ARRAY);
      g.glNormalPointer(GL_FLOAT, vb.getVertexSize(), data);
      g.glDisableClientState(GL_COLOR_ARRAY);
      for (uint32_t s = 0; s < 4; ++s) {
        g.glClientActiveTextureARB(GL_TEXTURE0_ARB + s);
        g.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        g.glTexCoordPointer(2, GL_FLOAT, vb.getVertexSize(), data);
      }
      g.glDisable(GL_BLEND);
      g.glEnable(GL_CULL_FACE);
      g.glDisable(GL_ALPHA_TEST);
      g.glDepthMask(1);
      g.glDepthFunc(GL_LEQUAL);
      g.glDepthRange(0, 1);
      g.glDisable(GL_LIGHTING);
      g.glDisable(GL_COLOR_MATERIAL);
      const CColorRGBA f0 = m._LightMaps[0].Factor;
      g.glColor4ub(f0.R, f0.G, f0.B, 255);
      for (uint32_t s = 0; s < 4; ++s) {
        ITexture* t = s < LightMaps ? static_cast<ITexture*>(m._LightMaps[s].Texture) : m._StageTextures[0].get();
        g.glActiveTextureARB(GL_TEXTURE0_ARB + s);
        g.glEnable(GL_TEXTURE_2D);
        auto* rec = static_cast<CTextureDrvInfosGL*>(t->_DrvShare->_TexDrvInfos.get());
        g.glBindTexture(GL_TEXTURE_2D, rec->GlName);
        for (GLenum p : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER})
          g.glTexParameteri(GL_TEXTURE_2D, p, 0);
        g.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE4_NV);
        for (GLenum p : {GL_COMBINE_RGB_EXT, GL_COMBINE_ALPHA_EXT, GL_SOURCE0_RGB_EXT, GL_OPERAND0_RGB_EXT,
                         GL_SOURCE1_RGB_EXT, GL_OPERAND1_RGB_EXT, GL_SOURCE2_RGB_EXT, GL_OPERAND2_RGB_EXT,
                         GL_SOURCE3_RGB_NV, GL_OPERAND3_RGB_NV})
          g.glTexEnvi(GL_TEXTURE_ENV, p, 0);
        const float c[4] = {1, 1, 1, 1};
        g.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, c);
        g.glDisable(GL_TEXTURE_GEN_S);
        g.glDisable(GL_TEXTURE_GEN_T);
        g.glDisable(GL_TEXTURE_GEN_R);
      }
      g.glDrawElements(GL_TRIANGLES, 3 * Block.getNumTri(), GL_UNSIGNED_INT, Block._Tris.data());
    }
  }
};

// Redundant calls in a recorded stream: a state-setting call that repeats
// the value its state already holds, and a query of a state the stream set
// itself.  The state key includes the active unit for per-unit state and the
// bound texture for sampler parameters.  The state lives across frames: the
// calls of the buffer swap (its forced reset) are applied without being
// counted, and the next frame is judged against what they left.
class CRedundancyCounter {
 public:
  // Applies `calls` in order; answers how many of them were redundant (0
  // when `count` is false).
  int feed(const std::vector<std::string>& calls, bool count = true) {
    _Counting = count;
    int redundant = 0;
    for (const std::string& c : calls) redundant += apply(c) && count;
    return redundant;
  }

 private:
  bool setState(const std::string& key, const std::string& value) {
    auto it = _State.find(key);
    const bool same = it != _State.end() && it->second == value;
    if (same && _Counting && getenv("QX_BENCH_SHOW_REDUNDANT")) std::printf("  redundant: %s = %s\n", key.c_str(), value.c_str());
    _State[key] = value;
    return same;
  }
  bool known(const std::string& key) const { return _State.count(key) != 0; }
  std::string capKey(const std::string& cap) const {
    const bool perUnit = cap == CGlRecorder::hex(GL_TEXTURE_2D) || cap == CGlRecorder::hex(GL_TEXTURE_CUBE_MAP_ARB) ||
                         cap.compare(0, 5, "0x0C6") == 0;  // GL_TEXTURE_GEN_*
    return "cap " + cap + (perUnit ? " unit " + _Unit : "");
  }
  // True when the call was redundant.
  bool apply(const std::string& c) {
    std::string name = c.substr(0, c.find('(')), args = c.substr(c.find('(') + 1);
    args = args.substr(0, args.rfind(')'));
    const std::string first = args.substr(0, args.find(','));
    const std::string rest = args.find(',') == std::string::npos ? "" : args.substr(args.find(',') + 2);
    if (name == "glActiveTextureARB") {
      _Unit = args;
      return setState("active", args);
    }
    if (name == "glClientActiveTextureARB") {
      _ClientUnit = args;
      return setState("clientActive", args);
    }
    if (name == "glEnable" || name == "glDisable") return setState(capKey(first), name);
    if (name == "glIsEnabled") return known(capKey(first.substr(0, first.find(' '))));
    if (name == "glEnableClientState" || name == "glDisableClientState") {
      // Texture coordinate arrays are per client unit.
      const bool perUnit = first == CGlRecorder::hex(GL_TEXTURE_COORD_ARRAY);
      return setState("client " + first + (perUnit ? " unit " + _ClientUnit : ""), name);
    }
    if (name == "glBlendFunc" || name == "glDepthFunc" || name == "glDepthMask" || name == "glAlphaFunc" ||
        name == "glDepthRange" || name == "glColor4ub")
      return setState(name, args);
    if (name == "glMaterialfv" || name == "glMaterialf") return setState("material " + rest.substr(0, rest.find(',')), rest);
    if (name == "glBindTexture") return setState("bind " + first + " unit " + _Unit, rest);
    if (name == "glTexParameteri")
      return setState("param " + rest.substr(0, rest.find(',')) + " of " + _State["bind " + first + " unit " + _Unit], rest);
    if (name == "glTexEnvi" || name == "glTexEnvfv")  // the key: target and parameter (a vector has commas)
      return setState("env " + args.substr(0, args.find(',', args.find(',') + 1)) + " unit " + _Unit, args);
    if (name == "glTexGeni") return setState("texgen " + args.substr(0, args.rfind(',')) + " unit " + _Unit, args);
    // Program parameters, by index, whichever call and precision set them.
    if (name == "glProgramEnvParameter4fARB" || name == "glProgramEnvParameter4dARB" ||
        name == "glProgramParameter4fNV" || name == "glProgramParameter4dNV")
      return setState("program parameter " + rest.substr(0, rest.find(',')), rest.substr(rest.find(',') + 2));
    if (name == "glTrackMatrixNV") _State.erase("program parameter " + rest.substr(0, rest.find(',')));
    return false;
  }

  std::map<std::string, std::string> _State;
  std::string _Unit = "0", _ClientUnit = "0";
  bool _Counting = true;
};

// The redundant calls of one frame of `render` after one frame of warm-up
// (uploads, records) and the driver's buffer swap; the frame's calls are left
// in `calls`.
template <class F>
int countRedundantInFrame(CDriverRig& rig, F render, std::vector<std::string>& calls) {
  CRedundancyCounter counter;
  rig.Rec.clear();
  render();
  counter.feed(rig.Rec.calls(), false);
  rig.Rec.clear();
  rig.Drv.swapBuffers();
  counter.feed(rig.Rec.calls(), false);
  rig.Rec.clear();
  render();
  calls = rig.Rec.calls();
  return counter.feed(calls);
}

}  // namespace

// The lightmapped frame with and without NV_texture_env_combine4: passes,
// GL calls against the cache-less pass-through, redundant state calls.
void lightMapFrameReport() {
  std::printf("Lightmapped frame: %d draws, %d lightmaps each, 4 texture stages\n", int(CLightMapFrame::Draws),
              int(CLightMapFrame::LightMaps));
  for (bool combine4 : {true, false}) {
    CDriverRig rig(4);
    rig.Drv._Extensions.NVTextureEnvCombine4 = combine4;
    CLightMapFrame frame;
    std::vector<std::string> cached;
    const int redundant = countRedundantInFrame(rig, [&] { frame.render(rig.Drv); }, cached);
    CPrimitiveCounters in, out;
    rig.Drv.getPrimitiveCounters(in, out);
    const unsigned passes = in.NTriangles ? unsigned(out.NTriangles / (in.NTriangles / CLightMapFrame::Draws)) : 0;
    std::printf("  %s: %u passes, %u GL calls per frame", combine4 ? "with combine4" : "without combine4", passes,
                unsigned(cached.size()));
    if (combine4) {
      rig.Rec.clear();
      frame.renderPassThrough();
      size_t passThrough = rig.Rec.calls().size();
      std::printf("; cache-less pass-through %u (driver %.0f %%)", unsigned(passThrough),
                  100.0 * cached.size() / passThrough);
    }
    std::printf("; redundant calls %d\n", redundant);
    rig.Drv.swapBuffers();
  }
}

// A frame of 100 draws under a vertex program on the ARB path (the NV
// program translated): per draw the model matrix tracked into c[0..3], a
// colour that alternates and a light direction that does not change.
void vertexProgramFrameReport() {
  CDriverRig rig(4);
  rig.Drv._Extensions.ARBVertexProgram = true;
  rig.Drv._StateCache.useArbVertexAttribArrays(true);
  CVertexProgramCode program(
      "!!VP1.0\nDP4 o[HPOS].x, c[0], v[OPOS];\nDP4 o[HPOS].y, c[1], v[OPOS];\nDP4 o[HPOS].z, c[2], v[OPOS];\n"
      "DP4 o[HPOS].w, c[3], v[OPOS];\nDP3 R0, v[NRML], c[5];\nMUL o[COL0], R0.x, c[4];\nMOV o[TEX0], v[TEX0];\nEND\n");
  CStrongPtr<CRigTexture> tex = new CRigTexture(8, 8);
  CMaterial mat;
  mat.setTexture(0, tex);
  CVertexBuffer vb[4];
  for (CVertexBuffer& b : vb) {
    b.setVertexFormat(CVertexBuffer::PositionFlag | CVertexBuffer::NormalFlag | CVertexBuffer::TexCoord0Flag);
    b.setNumVertices(64);
  }
  CIndexBlock block;
  for (uint32_t t = 0; t < 12; ++t) block.addTri(t, t + 1, t + 2);
  auto render = [&] {
    for (uint32_t d = 0; d < 100; ++d) {
      CMatrix4 model;
      model.setPos(CVector3f(float(d), 2, 0));
      rig.Drv.setupModelMatrix(model);
      rig.Drv.activateVertexBuffer(vb[d % 4]);
      rig.Drv.activateVertexProgram(&program);
      rig.Drv.trackVertexProgramMatrix(0, 2, 0);
      rig.Drv.setVertexProgramConstant4f(4, d % 2 ? 1.f : 0.5f, 0.5f, 0.25f, 1);
      rig.Drv.setVertexProgramConstantVector(5, CVector3f(0, 0.6f, 0.8f));
      rig.Drv.render(block, mat);
    }
    rig.Drv.activateVertexProgram(nullptr);
  };
  std::vector<std::string> calls;
  const int redundant = countRedundantInFrame(rig, render, calls);
  std::printf("Vertex-program frame (ARB path): 100 draws, %u GL calls, redundant calls %d\n", unsigned(calls.size()),
              redundant);
  rig.Drv.swapBuffers();
  for (CVertexBuffer& b : vb) b._DrvInfos.release();
}

int main() {
  std::printf("Reference frame: 520 draws, 20 materials, 50 textures, 10 vertex buffers, 2 texture stages\n");
  {
    CDriverRig rig(2);
    CFrame frame;  // engine objects go before the driver
    std::vector<std::string> cached;
    const int redundant = countRedundantInFrame(rig, [&] { frame.render(rig.Drv); }, cached);
    rig.Rec.clear();
    frame.renderPassThrough(rig.Drv);
    size_t passThrough = rig.Rec.calls().size();
    std::printf("GL calls per frame: driver %u, cache-less pass-through %u (%.0f %%)\n", unsigned(cached.size()),
                unsigned(passThrough), 100.0 * cached.size() / passThrough);
    std::printf("Redundant calls in the driver's stream: %d\n", redundant);
    rig.Drv.swapBuffers();
  }
  {
    CDriverRig rig(2);
    CFrame frame;
    CGlEntryTable capture = makeCaptureTable();
    rig.Rec.uninstall();
    installGlTable(&capture);
    frame.render(rig.Drv);
    rig.Drv.swapBuffers();
    Captured.clear();
    frame.render(rig.Drv);
    std::vector<std::function<void()>> calls = Captured;
    installGlTable(&NullTable);
    QXBENCH::COptions o;
    // A frame is a fraction of a millisecond: each repetition times 20 of
    // them, so that scheduler noise under Wine weighs less on the medians.
    o.Repetitions = 101;
    o.Inner = 20;
    o.PrintSpread = true;
    double ratio = QXBENCH::compare(
        "frame CPU time (null entry table)", "driver", [&] { frame.render(rig.Drv); }, "replay",
        [&] {
          for (auto& c : calls) c();
        },
        o);
    std::vector<double> times;
    auto driverFrame = [&] { frame.render(rig.Drv); };
    for (int r = 0; r < o.Repetitions; ++r) times.push_back(QXBENCH::timeOnce(driverFrame, o.Inner));
    std::printf("Driver time per render: %.2f us; %u calls replayed per frame; driver / replay %.2f\n",
                QXBENCH::median(times) * 1e6 / frame.Draws.size(), unsigned(calls.size()), ratio);
    if (getenv("QX_BENCH_SPLIT")) {
      auto part = [&](const char* what, std::function<void()> f) {
        std::vector<double> t;
        for (int r = 0; r < o.Repetitions; ++r) t.push_back(QXBENCH::timeOnce(f, o.Inner));
        std::printf("  %-28s %.2f us per draw\n", what, QXBENCH::median(t) * 1e6 / frame.Draws.size());
      };
      part("setupModelMatrix", [&] { for (auto& d : frame.Draws) rig.Drv.setupModelMatrix(d.Model); });
      part("activateVertexBuffer", [&] { for (auto& d : frame.Draws) rig.Drv.activateVertexBuffer(*frame.Buffers[d.Buffer]); });
      part("setupMaterial", [&] { for (auto& d : frame.Draws) rig.Drv.setupMaterial(frame.Materials[d.Material]); });
      part("render", [&] { for (auto& d : frame.Draws) rig.Drv.render(frame.Block, frame.Materials[d.Material]); });
    }
    installGlTable(nullptr);
    rig.Rec.install();
  }
  lightMapFrameReport();
  vertexProgramFrameReport();
  return 0;
}
