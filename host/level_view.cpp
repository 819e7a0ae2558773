// The level through the driver and through the hand-written OpenGL 1.3
// renderer; the camera both use.
//
// Lacks: see level_view.h.
#include "host/level_view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "3d/driver.h"
#include "3d/driver/opengl/gl_constants.h"
#include "3d/driver/opengl/gl_entry_table.h"
#include "3d/vertex_buffer_hard.h"

namespace QXHOST {

using QX3D::CMaterial;
using QX3D::CVertexBuffer;
using QX3D::ITexture;
using QX3D::gl;
using QX3D::GLint;
using QX3D::GLsizei;
using QXMISC::CBitmap;
using QXMISC::CMatrix4;

namespace {
// glPushAttrib and glPushClientAttrib: everything.
const QX3D::GLbitfield AllAttribBits = 0x000FFFFF, ClientAllAttribBits = 0xFFFFFFFF;
}  // namespace

// ---- the camera ----------------------------------------------------------------

CLevelCamera CLevelCamera::atSpawn(const CSpawnPoint& s, uint32_t width, uint32_t height) {
  CLevelCamera c;
  // Only the eye's height is moved, so a spawn at (100, 200, 24) puts the eye at (100, 200, 56).
  c.Eye[0] = s.Origin[0], c.Eye[1] = s.Origin[1], c.Eye[2] = s.Origin[2] + 32;
  c.Yaw = s.Yaw;
  c.Width = width, c.Height = height;
  return c;
}

// Both renderers take their planes from here, so their projections agree. The half width at the
// near plane equals Near, and the half height follows from the picture's shape: at 640 x 480,
// right is 4 and top is 4 x 480 / 640 = 3. Width is a divisor and must not be 0.
void CLevelCamera::frustum(float& left, float& right, float& bottom, float& top) const {
  right = Near;  // tan(45 degrees) x near
  left = -right;
  top = right * float(Height) / float(Width);
  bottom = -top;
}

// The result takes camera space to world space, so both renderers invert it to get their view
// matrix. The three axes passed are right, forward and up: yaw 0 gives right (0, -1, 0) and
// forward (1, 0, 0), yaw 90 gives right (1, 0, 0) and forward (0, 1, 0). There is no pitch or
// roll, so the view stays level.
CMatrix4 CLevelCamera::cameraMatrix() const {
  const float a = Yaw * 3.14159265f / 180;
  const float c = std::cos(a), s = std::sin(a);
  CMatrix4 m;
  m.setRot(QX3D::CVector3f(s, -c, 0), QX3D::CVector3f(c, s, 0), QX3D::CVector3f(0, 0, 1), true);
  m.setPos(QX3D::CVector3f(Eye[0], Eye[1], Eye[2]));
  return m;
}

// ---- the driver's scene ----------------------------------------------------------

void CLevelTexture::doGenerate() {
  // The resize comes first because it makes the room that the copy fills. The byte count is the
  // source's, so the source must hold 4-byte RGBA texels too. _Source is a reference: the level's
  // bitmap has to outlive the texture.
  resize(_Source.getWidth(), _Source.getHeight(), RGBA);
  std::memcpy(getPixels(0).data(), _Source.getPixels(0).data(), _Source.getPixels(0).size());
}

CLevelDriverScene::CLevelDriverScene(const CLevel& level) : _Level(level) {
  // The format is set before the stride and offsets are asked for, since they depend on it. Each
  // field is then copied to its own offset, which leaves the buffer free to order its values
  // differently from CLevelVertex. Vertex order is kept, so the batches' indices fit this buffer
  // unchanged.
  _Vb.setVertexFormat(CVertexBuffer::PositionFlag | CVertexBuffer::TexCoord0Flag | CVertexBuffer::TexCoord1Flag);
  _Vb.setNumVertices(uint32_t(level.Vertices.size()));
  uint8_t* data = _Vb.getVertexData();
  const uint32_t size = _Vb.getVertexSize();
  const uint16_t pos = _Vb.getValueOffset(CVertexBuffer::Position), uv = _Vb.getValueOffset(CVertexBuffer::TexCoord0),
                 luv = _Vb.getValueOffset(CVertexBuffer::TexCoord1);
  for (size_t v = 0; v < level.Vertices.size(); ++v) {
    uint8_t* p = data + v * size;
    std::memcpy(p + pos, level.Vertices[v].Pos, 12);
    std::memcpy(p + uv, level.Vertices[v].Uv, 8);
    std::memcpy(p + luv, level.Vertices[v].LightUv, 8);
  }
  makeTextures();
}

CLevelDriverScene::~CLevelDriverScene() {}

void CLevelDriverScene::makeTextures() {
  // Three vectors run parallel to the level's: _Pictures to its Materials, _LightMaps to its
  // LightMaps and _Materials to its Batches. Batch indices are therefore used on them directly,
  // and batches with the same picture share one texture.
  _Pictures.clear();
  _LightMaps.clear();
  for (const CLevelMaterial& m : _Level.Materials) _Pictures.push_back(new CLevelTexture(m.Picture));
  for (const CBitmap& lm : _Level.LightMaps) {
    ITexture* t = new CLevelTexture(lm);
    t->setFilterMode(ITexture::MagLinear, ITexture::MinLinearMipOff);
    // With repeat wrapping, linear filtering at a lightmap's border would blend in texels from the
    // opposite edge.
    t->setWrapS(ITexture::WrapClamp);
    t->setWrapT(ITexture::WrapClamp);
    _LightMaps.push_back(t);
  }
  // Every material starts afresh here. Kept from an earlier call, it would gain a second lightmap
  // slot from the push_back below.
  _Materials.assign(_Level.Batches.size(), CMaterial());
  for (size_t b = 0; b < _Level.Batches.size(); ++b) {
    const CLevelBatch& batch = _Level.Batches[b];
    const CLevelMaterial& lm = _Level.Materials[batch.Material];
    CMaterial& m = _Materials[b];
    m.setShader(CMaterial::ShaderLightMap);
    m.setTexture(0, _Pictures[batch.Material]);
    m.setDoubleSided(lm.DoubleSided);
    m.setAlphaTest(lm.AlphaTest);
    QX3D::CLightMapSlot slot;
    slot.Texture = _LightMaps[batch.LightMap];
    m._LightMaps.push_back(slot);
  }
}

void CLevelDriverScene::generateTextures() {
  for (auto& t : _Pictures) t->generate();
  for (auto& t : _LightMaps) t->generate();
}

void CLevelDriverScene::uploadTextures(QX3D::IDriver& drv) {
  for (auto& t : _Pictures) drv.setupTexture(*t);
  for (auto& t : _LightMaps) drv.setupTexture(*t);
}

// On every false return _Hard is null, and render draws from _Vb instead, so a caller may ignore
// the answer.
bool CLevelDriverScene::useHardwareBuffer(QX3D::IDriver& drv) {
  const uint32_t n = _Vb.getNumVertices();
  if (!drv.supportsHardwareVertexBuffer() || n > drv.getMaxHardwareVertexCount()) return false;
  // The format and value types are those of _Vb, which is what lets the whole block be copied at
  // once below.
  _Hard = drv.createHardwareVertexBuffer(_Vb.getVertexFormat(), _Vb._Type, n, 0);
  if (!_Hard) return false;
  void* p = _Hard->lock();
  if (p) std::memcpy(p, _Vb.getVertexData(), size_t(_Vb.getVertexSize()) * n);
  _Hard->unlock();
  // The lock's result is tested after the unlock, so a buffer that could not be filled is deleted
  // and never drawn from.
  if (!p) releaseHardwareBuffer(drv);
  return p != nullptr;
}

// Deleting needs the driver, which the destructor does not have, so the owner calls this while the
// driver still exists. Clearing the pointer sends render back to _Vb and makes a second call
// harmless.
void CLevelDriverScene::releaseHardwareBuffer(QX3D::IDriver& drv) {
  if (_Hard) drv.deleteHardwareVertexBuffer(_Hard);
  _Hard = nullptr;
}

void CLevelDriverScene::render(QX3D::IDriver& drv, const CLevelCamera& camera) {
  // A width of 0 means not asked yet. The size is then kept for the scene's life, so the render
  // target is expected to keep its size.
  if (_RenderWidth == 0) drv.getRenderSize(_RenderWidth, _RenderHeight);  // asked once, as an engine would
  // The lower bound of 1 keeps the divisions below from dividing by 0. For a 640 wide camera on an
  // 800 wide target the fraction is 640.5 / 800, which scales back to 640.5 and truncates to 640;
  // a plain 640 / 800 could round to just under 640 and lose a column.
  const uint32_t w = std::max(_RenderWidth, 1u), h = std::max(_RenderHeight, 1u);
  // Fractions a hair above the pixel counts, so that the driver's truncation
  // gives the camera's size exactly.
  drv.setViewport(QX3D::CNormViewport(0, 0, (camera.Width + 0.5f) / float(w), (camera.Height + 0.5f) / float(h)));
  drv.clearColorBuffer(QX3D::CColorRGBA(0, 0, 0, 255));
  drv.clearDepthBuffer(1);
  float l, r, b, t;
  camera.frustum(l, r, b, t);
  drv.setFrustum(l, r, b, t, CLevelCamera::Near, CLevelCamera::Far, true);
  drv.setupViewMatrix(camera.cameraMatrix().inverted());
  // The vertices are already in world coordinates, so the model matrix is the identity.
  drv.setupModelMatrix(CMatrix4());
  if (_Hard) drv.activateHardwareVertexBuffer(_Hard);
  else drv.activateVertexBuffer(_Vb);
  for (size_t k = 0; k < _Level.Batches.size(); ++k) {
    const std::vector<uint32_t>& tris = _Level.Batches[k].Triangles;
    // The count is in triangles, three indices each: 6 indices give 2.
    drv.renderTriangles(_Materials[k], const_cast<uint32_t*>(tris.data()), uint32_t(tris.size() / 3));
  }
}

// ---- the hand-written renderer ------------------------------------------------------

CLevelGlScene::CLevelGlScene(const CLevel& level) : _Level(level) {
  // The level is const, so the mipmaps are built in the scene's own bitmaps. Lightmaps get none
  // and are read straight from the level.
  for (const CLevelMaterial& m : level.Materials) {
    _Mipmapped.push_back(m.Picture);
    _Mipmapped.back().buildMipMaps();
  }
}

CLevelGlScene::~CLevelGlScene() { deleteTextures(); }

// Empty lists make no OpenGL call, so a scene without textures can be destroyed with no context.
// Otherwise the context that owns the names must be current, also in the destructor.
void CLevelGlScene::deleteTextures() {
  if (!_PictureNames.empty()) gl().glDeleteTextures(GLsizei(_PictureNames.size()), _PictureNames.data());
  if (!_LightMapNames.empty()) gl().glDeleteTextures(GLsizei(_LightMapNames.size()), _LightMapNames.data());
  _PictureNames.clear();
  _LightMapNames.clear();
}

namespace {

void uploadLevels(uint32_t name, const CBitmap& bm, bool mipmapped) {
  QX3D::CGlEntryTable& g = gl();
  g.glBindTexture(QX3D::GL_TEXTURE_2D, name);
  for (uint32_t i = 0; i < bm.getMipMapCount(); ++i)
    g.glTexImage2D(QX3D::GL_TEXTURE_2D, GLint(i), QX3D::GL_RGBA8, GLsizei(bm.getWidth(i)), GLsizei(bm.getHeight(i)), 0,
                   QX3D::GL_RGBA, QX3D::GL_UNSIGNED_BYTE, bm.getPixels(i).data());
  const GLint wrap = mipmapped ? QX3D::GL_REPEAT : QX3D::GL_CLAMP_TO_EDGE;
  g.glTexParameteri(QX3D::GL_TEXTURE_2D, QX3D::GL_TEXTURE_WRAP_S, wrap);
  g.glTexParameteri(QX3D::GL_TEXTURE_2D, QX3D::GL_TEXTURE_WRAP_T, wrap);
  g.glTexParameteri(QX3D::GL_TEXTURE_2D, QX3D::GL_TEXTURE_MAG_FILTER, QX3D::GL_LINEAR);
  // OpenGL's default minifying filter uses mipmaps, and a texture lacking the levels its filter
  // needs is incomplete and does not texture. A lightmap with its single level therefore needs
  // plain GL_LINEAR.
  g.glTexParameteri(QX3D::GL_TEXTURE_2D, QX3D::GL_TEXTURE_MIN_FILTER,
                    mipmapped ? QX3D::GL_LINEAR_MIPMAP_LINEAR : QX3D::GL_LINEAR);
}

}  // namespace

void CLevelGlScene::uploadTextures() {
  deleteTextures();
  QX3D::CGlEntryTable& g = gl();
  _PictureNames.resize(_Mipmapped.size());
  _LightMapNames.resize(_Level.LightMaps.size());
  g.glGenTextures(GLsizei(_PictureNames.size()), _PictureNames.data());
  g.glGenTextures(GLsizei(_LightMapNames.size()), _LightMapNames.data());
  g.glActiveTextureARB(QX3D::GL_TEXTURE0_ARB);
  // An alignment of 8 left by earlier code would misread levels of odd width: rows of one texel
  // take 4 bytes but would be stepped over by 8.
  g.glPixelStorei(QX3D::GL_UNPACK_ALIGNMENT, 1);
  for (size_t k = 0; k < _Mipmapped.size(); ++k) uploadLevels(_PictureNames[k], _Mipmapped[k], true);
  for (size_t k = 0; k < _Level.LightMaps.size(); ++k) uploadLevels(_LightMapNames[k], _Level.LightMaps[k], false);
  g.glBindTexture(QX3D::GL_TEXTURE_2D, 0);
}

// The sum comes from the bitmaps, so it is valid before any upload. A 4 x 4 picture with levels
// down to 1 x 1 counts 64 + 16 + 4 = 84 bytes.
uint64_t CLevelGlScene::uploadedBytes() const {
  uint64_t n = 0;
  for (const CBitmap& b : _Mipmapped)
    for (uint32_t i = 0; i < b.getMipMapCount(); ++i) n += b.getPixels(i).size();
  for (const CBitmap& b : _Level.LightMaps) n += b.getPixels(0).size();
  return n;
}

void CLevelGlScene::render(const CLevelCamera& camera) {
  using namespace QX3D;
  CGlEntryTable& g = gl();
  g.glViewport(0, 0, GLsizei(camera.Width), GLsizei(camera.Height));
  g.glClearColor(0, 0, 0, 1);
  g.glClearDepth(1);
  // glClear obeys the depth mask, so with writes off the depth buffer would keep its old contents.
  g.glDepthMask(GL_TRUE);
  g.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  float l, r, b, t;
  camera.frustum(l, r, b, t);
  g.glMatrixMode(GL_PROJECTION);
  g.glLoadIdentity();
  g.glFrustum(l, r, b, t, CLevelCamera::Near, CLevelCamera::Far);
  g.glMatrixMode(GL_MODELVIEW);
  // OpenGL's eye axes from the engine's: x stays, y is the engine's z (up),
  // z the engine's -y (OpenGL looks down -z).
  const CMatrix4 view = camera.cameraMatrix().inverted();
  const float* v = view.get();
  float mv[16];
  // Each pass handles one column of a column-major matrix, swapping rows 1 and 2 and negating the
  // new row 2. A point at (0, 10, 2) in camera space, 10 ahead and 2 up, comes out as (0, 2, -10).
  for (int c = 0; c < 4; ++c) {
    mv[c * 4 + 0] = v[c * 4 + 0];
    mv[c * 4 + 1] = v[c * 4 + 2];
    mv[c * 4 + 2] = -v[c * 4 + 1];
    mv[c * 4 + 3] = v[c * 4 + 3];
  }
  g.glLoadMatrixf(mv);
  g.glEnable(GL_DEPTH_TEST);
  g.glDepthFunc(GL_LEQUAL);
  g.glEnable(GL_CULL_FACE);
  g.glColor4ub(255, 255, 255, 255);
  // This takes effect only in batches that enable the alpha test: an alpha of 127 is dropped, 128
  // is kept.
  g.glAlphaFunc(GL_GREATER, 0.5f);

  // These are client memory addresses, read at each glDrawElements. A bound vertex buffer object
  // would turn them into offsets, which is why takeFromDriver unbinds it.
  const uint8_t* base = reinterpret_cast<const uint8_t*>(_Level.Vertices.data());
  const GLsizei stride = sizeof(CLevelVertex);
  g.glEnableClientState(GL_VERTEX_ARRAY);
  g.glVertexPointer(3, GL_FLOAT, stride, base + offsetof(CLevelVertex, Pos));
  for (uint32_t unit = 0; unit < 2; ++unit) {
    // The active unit governs the enable, environment and bindings, the client active unit the
    // coordinate array, so both are switched.
    g.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
    g.glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
    g.glEnable(GL_TEXTURE_2D);
    g.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    g.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    g.glTexCoordPointer(2, GL_FLOAT, stride,
                        base + (unit == 0 ? offsetof(CLevelVertex, LightUv) : offsetof(CLevelVertex, Uv)));
  }
  // These mirror OpenGL's state to skip repeated calls. The loop above left unit 1 active, and ~0u
  // matches no index, so the first batch binds both textures.
  uint32_t boundUnit = 1, boundPicture = ~0u, boundLightMap = ~0u;
  // Culling was enabled above, but the alpha test is not set at the start of a frame, so its state
  // is carried over from the previous one.
  bool culling = true, alphaTest = _AlphaTestLeftOn;
  for (const CLevelBatch& batch : _Level.Batches) {
    const CLevelMaterial& m = _Level.Materials[batch.Material];
    // Equal values mean a mismatch, since a double-sided material needs culling off.
    if (m.DoubleSided == culling) {
      culling = !m.DoubleSided;
      if (culling) g.glEnable(GL_CULL_FACE);
      else g.glDisable(GL_CULL_FACE);
    }
    if (m.AlphaTest != alphaTest) {
      alphaTest = m.AlphaTest;
      if (alphaTest) g.glEnable(GL_ALPHA_TEST);
      else g.glDisable(GL_ALPHA_TEST);
    }
    if (boundPicture != batch.Material) {
      // The unit is switched only when a bind needs it, and boundUnit is updated inside the call.
      // A run of batches sharing a picture stays on unit 0 and binds only new lightmaps.
      if (boundUnit != 1) g.glActiveTextureARB(GL_TEXTURE0_ARB + (boundUnit = 1));
      g.glBindTexture(GL_TEXTURE_2D, _PictureNames[batch.Material]);
      boundPicture = batch.Material;
    }
    if (boundLightMap != batch.LightMap) {
      if (boundUnit != 0) g.glActiveTextureARB(GL_TEXTURE0_ARB + (boundUnit = 0));
      g.glBindTexture(GL_TEXTURE_2D, _LightMapNames[batch.LightMap]);
      boundLightMap = batch.LightMap;
    }
    g.glDrawElements(GL_TRIANGLES, GLsizei(batch.Triangles.size()), GL_UNSIGNED_INT, batch.Triangles.data());
  }
  _AlphaTestLeftOn = alphaTest;
}

void CLevelGlScene::takeFromDriver() {
  using namespace QX3D;
  CGlEntryTable& g = gl();
  // Server and client state have separate stacks of limited depth, so each call here needs exactly
  // one leaveToDriver, in the same context.
  g.glPushAttrib(AllAttribBits);
  g.glPushClientAttrib(ClientAllAttribBits);
  // Vertices come from client memory, as in OpenGL 1.3.
  if (g.glBindBufferARB) g.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  _AlphaTestLeftOn = false;
}

void CLevelGlScene::leaveToDriver() {
  QX3D::CGlEntryTable& g = gl();
  g.glPopClientAttrib();
  g.glPopAttrib();
  _AlphaTestLeftOn = false;
}

}  // namespace QXHOST
