// CLevel: a game level (IBSP version 46, the format of OpenArena's maps) read
// from the game files, in the form a renderer draws it.
//
// What is read: the entities (spawn points), the textures (shader names),
// vertices, mesh vertices, faces and lightmaps.  Polygons and meshes are
// taken as they are, curved patches are tessellated (each 3 x 3 piece of the
// control grid into a grid of quadratic Bezier points), billboards are left
// out.  The shader scripts are read far enough to leave out sky, nodraw, fog
// and effect-only surfaces (no picture stage, or an additive first stage and
// no lightmap stage), to find each shader's picture, and to know which are
// drawn double-sided or alpha-tested.  Every surface becomes triangles in
// counter-clockwise order seen from its front.
//
// Faces are gathered into one batch per (picture, lightmap) pair, in picture
// order; the vertices of every batch live in one array.  Faces lit by their
// vertices (no lightmap) use a white lightmap added after the level's.
// Pictures: TGA through the driver's own reader (CBitmap::load), JPEG
// through stb_image; sides that are not powers of two are resampled to the
// power of two below.  Lightmaps: 128 x 128 RGB, shifted left by the
// overbright shift (2, the game's default) and scaled back into range by
// their largest channel, as the game does.
//
// Lacks: shader animation, multi-stage blending, fog, visibility (every
// batch is drawn), the lighting grid, models other than through their faces.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "misc/bitmap.h"

namespace QXHOST {

class CGameFiles;

struct CLevelVertex {
  float Pos[3];
  float Uv[2];       // picture coordinates
  float LightUv[2];  // lightmap coordinates
};

struct CLevelMaterial {
  std::string Shader;  // the shader name the faces give
  std::string File;    // the picture file found for it
  bool DoubleSided = false;
  bool AlphaTest = false;  // alpha >= 0.5 passes
  QXMISC::CBitmap Picture;  // RGBA, sides powers of two, one level
};

struct CLevelBatch {
  uint32_t Material = 0;
  uint32_t LightMap = 0;
  std::vector<uint32_t> Triangles;  // 3 vertex indices each
};

struct CSpawnPoint {
  float Origin[3];
  float Yaw;  // degrees about the vertical, 0 along +x
};

struct CLevelCounts {
  uint32_t Faces = 0, Polygons = 0, Meshes = 0, Patches = 0, Billboards = 0;
  uint32_t SkippedByShader = 0, MissingPicture = 0;
};

class CLevel {
 public:
  static const uint32_t OverbrightShift = 2;
  // The tessellation of one 3 x 3 patch piece: Level + 1 points a side.
  static const uint32_t PatchLevel = 8;

  // Reads "maps/<name>.bsp" and what it refers to; false with error().
  bool load(const CGameFiles& files, const std::string& name);
  const std::string& error() const { return _Error; }

  std::vector<CLevelVertex> Vertices;
  std::vector<CLevelBatch> Batches;
  std::vector<CLevelMaterial> Materials;
  std::vector<QXMISC::CBitmap> LightMaps;  // RGBA, the white one last
  std::vector<CSpawnPoint> Spawns;
  CLevelCounts Counts;

  uint32_t triangleCount() const;

  // ---- the pieces, for tests ----
  // The shader scripts' verdict on one shader.
  struct CShaderInfo {
    bool Skip = false;
    std::string Picture;  // first picture stage's file, "" when none
    bool DoubleSided = false, AlphaTest = false;
  };
  // Every shader of one script text, by lower-case name.
  static void parseShaderScript(const std::string& text, std::vector<std::pair<std::string, CShaderInfo>>& out);
  // Tessellates a patch of width x height control points (both odd) into
  // `out` vertices and counter-clockwise triangles facing along `normals`.
  static void tessellatePatch(const std::vector<CLevelVertex>& control, const std::vector<float>& normals,
                              uint32_t width, uint32_t height, std::vector<CLevelVertex>& out,
                              std::vector<uint32_t>& triangles);
  // The game's lightmap brightening of one RGB texel.
  static void shiftLight(const uint8_t in[3], uint32_t shift, uint8_t out[3]);

 private:
  bool readBsp(const std::vector<uint8_t>& bsp, const CGameFiles& files);
  std::string _Error;
};

// Decodes a TGA (through CBitmap::load) or JPEG picture into RGBA, top row
// first, and makes its sides powers of two.  False when it cannot, and for a
// JPEG picture with a side above 8192.
bool decodePicture(const std::string& name, const std::vector<uint8_t>& bytes, QXMISC::CBitmap& out);

}  // namespace QXHOST
