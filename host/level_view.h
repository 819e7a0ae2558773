// Drawing a CLevel (level_bsp.h): the camera both renderers share, the
// level drawn through the driver (CLevelDriverScene) and the same level drawn
// by a plain OpenGL 1.3 renderer written directly (CLevelGlScene), so that
// their pictures and their costs can be set side by side.
//
// The driver scene is what an engine writes: one ITexture per picture and
// per lightmap (the pictures mipmapped by the driver, the lightmaps without
// mipmaps, clamped), one lightmapped material per (picture, lightmap) pair,
// every vertex in one vertex buffer and, when the driver offers them, in one
// hardware vertex buffer; a frame is one renderTriangles per batch.
//
// The hand-written renderer sends the same pictures (with the mipmaps the
// driver's bitmap code builds, made beforehand) through glTexImage2D, draws
// with two texture units in GL_MODULATE (unit 0 the lightmap, unit 1 the
// picture) from client arrays, and sends only what changes between batches.
// It calls OpenGL through the driver's entry table (gl()), so that a recorder
// counts its calls too, and needs the driver's context current.
//
// Lacks: visibility culling, sky and effects (the level reader leaves them
// out), animated shaders.
#pragma once
#include <cstdint>
#include <vector>

#include "3d/material.h"
#include "3d/texture.h"
#include "3d/vertex_buffer.h"
#include "host/level_bsp.h"
#include "misc/matrix.h"
#include "misc/smart_ptr.h"

namespace QX3D {
class IDriver;
class IVertexBufferHard;
}

namespace QXHOST {

// A view of the level: the eye, its heading and the picture's size.
struct CLevelCamera {
  float Eye[3] = {0, 0, 0};
  float Yaw = 0;  // degrees, 0 along +x
  uint32_t Width = 640, Height = 480;
  // Near and far planes, a 90 degree horizontal field of view.
  static constexpr float Near = 4, Far = 8192;
  // At a spawn point, at eye height.
  static CLevelCamera atSpawn(const CSpawnPoint& s, uint32_t width, uint32_t height);
  void frustum(float& left, float& right, float& bottom, float& top) const;
  // The camera's placement in the world (engine axes: x right, y forward, z up).
  QXMISC::CMatrix4 cameraMatrix() const;
};

// A texture whose picture is copied from the level's bitmap at upload.
class CLevelTexture : public QX3D::ITexture {
 public:
  explicit CLevelTexture(const QXMISC::CBitmap& source) : _Source(source) {}
  void doGenerate() override;

 private:
  const QXMISC::CBitmap& _Source;
};

class CLevelDriverScene {
 public:
  explicit CLevelDriverScene(const CLevel& level);
  ~CLevelDriverScene();
  // Copies the vertices into one hardware vertex buffer when the driver
  // offers one big enough; true when it did.
  bool useHardwareBuffer(QX3D::IDriver& drv);
  void releaseHardwareBuffer(QX3D::IDriver& drv);
  // Clears and draws one frame (no buffer swap).
  void render(QX3D::IDriver& drv, const CLevelCamera& camera);
  // Sets up every texture (the level load); the driver uploads each.
  void uploadTextures(QX3D::IDriver& drv);
  // Fresh textures, as for a new level load (the old ones are dropped).
  void makeTextures();
  // Copies every picture into its texture now (generate()), so that
  // uploadTextures finds the pixels in memory.
  void generateTextures();
  uint32_t textureCount() const { return uint32_t(_Pictures.size() + _LightMaps.size()); }

 private:
  const CLevel& _Level;
  std::vector<QXMISC::CStrongPtr<QX3D::ITexture>> _Pictures, _LightMaps;
  std::vector<QX3D::CMaterial> _Materials;  // one per batch
  QX3D::CVertexBuffer _Vb;
  QX3D::IVertexBufferHard* _Hard = nullptr;
  uint32_t _RenderWidth = 0, _RenderHeight = 0;  // the render target's size
};

class CLevelGlScene {
 public:
  // Builds every picture's mipmaps (the uploads then send them as they are).
  explicit CLevelGlScene(const CLevel& level);
  ~CLevelGlScene();
  // glGenTextures and glTexImage2D of every level of every picture and
  // lightmap; any earlier textures are deleted first.
  void uploadTextures();
  void deleteTextures();
  // Clears and draws one frame into the current context's viewport of the
  // camera's size (at the bottom-left corner).  Frame after frame it sends
  // only what a renderer of its own sends; the state it leaves is its own.
  void render(const CLevelCamera& camera);
  // Around a run of frames in the driver's context: the driver's OpenGL
  // state is pushed (and the vertex buffer object unbound) before, and popped
  // after, so that the driver's state cache holds again.
  void takeFromDriver();
  void leaveToDriver();
  // Bytes of the levels uploaded (4 per texel).
  uint64_t uploadedBytes() const;

 private:
  const CLevel& _Level;
  std::vector<QXMISC::CBitmap> _Mipmapped;  // the pictures with their mipmaps
  std::vector<uint32_t> _PictureNames, _LightMapNames;
  bool _AlphaTestLeftOn = false;
};

}  // namespace QXHOST
