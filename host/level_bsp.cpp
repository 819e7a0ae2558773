// CLevel: the IBSP reader, the shader-script reading, patch tessellation and
// the pictures.  Every lump's size and every index a face gives is checked
// before it is used; a level that fails a check is refused with a message.
//
// Lacks: see level_bsp.h.
#include "host/level_bsp.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "host/level_archive.h"
#include "misc/mem_stream.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace QXHOST {

using QXMISC::CBitmap;

namespace {

// ---- the file's records ------------------------------------------------------

enum TLump { LumpEntities = 0, LumpTextures = 1, LumpVertices = 10, LumpMeshVertices = 11, LumpFaces = 13,
             // The file has LumpCount directory entries of 8 bytes each, so a level is at least 8
             // + 17 * 8 = 144 bytes long.
             LumpLightMaps = 14, LumpCount = 17 };
// Sizes in bytes as the records lie in the file. Counts come from dividing a lump's size by these,
// so an incomplete record at a lump's end is dropped.
const size_t TextureRecord = 72, VertexRecord = 44, FaceRecord = 104, LightMapSide = 128,
             LightMapRecord = LightMapSide * LightMapSide * 3;
// A face of a type outside these four passes the range checks in readBsp but adds no triangles.
enum TFaceType { FacePolygon = 1, FacePatch = 2, FaceMesh = 3, FaceBillboard = 4 };
// A texture record's surface flags and contents, as the level compiler set them.
enum : uint32_t { SurfaceSky = 0x4, SurfaceNoDraw = 0x80, ContentsFog = 0x40 };

// Little-endian whatever the host's byte order. The bytes are joined as unsigned values because
// shifting into the sign bit of an int is not portable; FF FF FF FF gives -1.
int32_t i32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
// Copies the bit pattern with memcpy, since p may be unaligned and a pointer cast would break the
// aliasing rules.
float f32(const uint8_t* p) {
  const uint32_t u = uint32_t(i32(p));
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// A view into the level's bytes that owns nothing; it must not outlive the vector passed to
// readBsp.
struct CLump {
  const uint8_t* Data = nullptr;
  size_t Size = 0;
};

// ---- shader scripts --------------------------------------------------------------

struct CToken {
  std::string Text;
  // Kept because a directive has no terminator but the end of its line; lineWords groups tokens by
  // this number.
  uint32_t Line;
};

// Serves both the shader scripts and the entity text. Braces become tokens of their own even when
// they touch a word, quoted strings lose their quotes, and comments vanish.
std::vector<CToken> tokenize(const std::string& s) {
  std::vector<CToken> out;
  uint32_t line = 1;
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\n') {
      ++line, ++i;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\0') {
      // NUL counts as a blank because the entity lump is passed by its length, so a terminating
      // NUL in it gets this far.
      ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      // Newlines inside the comment still advance the line number, which keeps later tokens from
      // being grouped with the directive before it. An unclosed comment runs i past the end, which
      // ends the outer loop.
      i += 2;
      while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) line += s[i++] == '\n';
      i += 2;
    } else if (c == '{' || c == '}') {
      out.push_back({std::string(1, c), line});
      ++i;
    } else if (c == '"') {
      const size_t end = s.find('"', i + 1);
      // Without a closing quote the token takes the rest of the text.
      const size_t stop = end == std::string::npos ? s.size() : end;
      out.push_back({s.substr(i + 1, stop - i - 1), line});
      i = stop + 1;
    } else {
      // The first character here is neither a blank nor a brace, so the word has at least one
      // character and the outer loop moves on. A "//" or a quote in mid-word stays part of the
      // word.
      size_t j = i;
      while (j < s.size() && s[j] != '\0' && !std::strchr(" \t\r\n{}", s[j])) ++j;
      out.push_back({s.substr(i, j - i), line});
      i = j;
    }
  }
  return out;
}

// One stage of a shader, as far as the level viewer needs it.
struct CStage {
  std::string Map;
  bool Additive = false, Blended = false, AlphaFunc = false;
};

// Expects lower-case words. Knows the short form "add" and the pair "gl_one gl_one"; "gl_src_alpha
// gl_one" answers false.
bool isAdditive(const std::vector<std::string>& args) {
  if (args.size() == 1) return args[0] == "add";
  return args.size() >= 2 && args[0] == "gl_one" && args[1] == "gl_one";
}

// A directive line's words, lower case.
std::vector<std::string> lineWords(const std::vector<CToken>& t, size_t& i) {
  // The caller must ensure i < t.size(). A brace ends the words even in mid-line: from "map a.tga
  // }" come "map" and "a.tga", and i is left on the "}" for the caller's own loop to see.
  std::vector<std::string> words;
  const uint32_t line = t[i].Line;
  while (i < t.size() && t[i].Line == line && t[i].Text != "{" && t[i].Text != "}")
    words.push_back(CGameFiles::lower(t[i++].Text));
  return words;
}

// Reads a stage from just after its "{"; stops after its "}".
CStage readStage(const std::vector<CToken>& t, size_t& i) {
  CStage st;
  while (i < t.size() && t[i].Text != "}") {
    if (t[i].Text == "{") {
      ++i;
      continue;
    }
    std::vector<std::string> w = lineWords(t, i);
    if (w.empty()) continue;
    // A later map line of the same stage replaces an earlier one. The first word after animmap is
    // its rate, so its first picture is w[2].
    if ((w[0] == "map" || w[0] == "clampmap") && w.size() > 1) st.Map = w[1];
    else if (w[0] == "animmap" && w.size() > 2) st.Map = w[2];
    else if (w[0] == "blendfunc") {
      std::vector<std::string> args(w.begin() + 1, w.end());
      st.Additive = isAdditive(args);
      // A blendfunc with no arguments leaves the stage opaque.
      st.Blended = !args.empty();
    } else if (w[0] == "alphafunc") st.AlphaFunc = true;
  }
  // Steps over the closing brace, unless the text ended inside the stage.
  if (i < t.size()) ++i;
  return st;
}

// Reduces a shader to one picture. With the stages "$lightmap" and then "textures/a.tga" under a
// blendfunc, a.tga is drawn; the same blended stage without a lightmap stage makes the shader
// skipped.
CLevel::CShaderInfo judgeShader(const std::string& name, bool skip, bool doubleSided, const std::vector<CStage>& stages) {
  CLevel::CShaderInfo info;
  info.DoubleSided = doubleSided;
  // The length 16 is that of "textures/common/"; the two must change together.
  info.Skip = skip || name.compare(0, 16, "textures/common/") == 0;
  bool lightmapStage = false;
  const CStage* picture = nullptr;
  for (const CStage& st : stages) {
    // Maps starting with '$' are generated by the game and name no file. The first stage with a
    // real file becomes the picture, and later ones are ignored.
    if (st.Map == "$lightmap") lightmapStage = true;
    else if (!picture && !st.Map.empty() && st.Map[0] != '$') picture = &st;
  }
  if (stages.empty()) {
    info.Picture = name;  // no stages: the picture of the shader's own name
  } else if (!picture) {
    info.Skip = true;  // effect-only: nothing but generated stages
  } else {
    info.Picture = picture->Map;
    // Taken from the picture's own stage, as an alpha test on another stage says nothing about
    // this picture's alpha.
    info.AlphaTest = picture->AlphaFunc;
    if (picture->Blended && !lightmapStage) info.Skip = true;  // a glow or other effect layer
  }
  return info;
}

// ---- pictures ----------------------------------------------------------------------

const uint32_t MaxPictureSide = 8192;

// The largest power of two not above v: 640 gives 512, 512 stays 512, and 0 gives 1. v must be
// below 2^31, or p * 2 wraps to 0 and the loop does not end.
uint32_t powerOfTwoBelow(uint32_t v) {
  uint32_t p = 1;
  while (p * 2 <= v) p *= 2;
  return p;
}

bool decodeTga(const std::vector<uint8_t>& bytes, CBitmap& out) {
  // 18 bytes is the length of a TGA header, so anything shorter cannot be a picture.
  if (bytes.size() < 18) return false;
  out._LoadGrayscaleAsAlpha = false;
  QXMISC::CMemStream stream(true);
  stream.fill(bytes.data(), uint32_t(bytes.size()));
  // The reader's exceptions become a plain false, so that one damaged picture does not stop the
  // whole level from loading.
  try {
    if (out.load(stream) == 0) return false;
  } catch (const QXMISC::Exception&) {
    return false;
  }
  if (out.getPixelFormat() != CBitmap::RGBA && !out.convertToRGBA()) return false;
  return true;
}

bool decodeJpeg(const std::vector<uint8_t>& bytes, CBitmap& out) {
  int w = 0, h = 0, n = 0;
  // The size first: a picture larger than any texture the driver takes is
  // refused before its pixels are allocated.
  if (!stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n) || w <= 0 || h <= 0 ||
      w > int(MaxPictureSide) || h > int(MaxPictureSide))
    return false;
  // The last argument asks for four channels whatever the file holds; the copy of w * h * 4 bytes
  // below relies on it, not on n.
  stbi_uc* p = stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &n, 4);
  if (!p) return false;
  out.resize(uint32_t(w), uint32_t(h), CBitmap::RGBA);
  std::memcpy(out.getPixels(0).data(), p, size_t(w) * h * 4);
  // The pixels belong to stb_image until freed here; by now they have been copied into the bitmap.
  stbi_image_free(p);
  return true;
}

// A dot counts only after the last slash: "textures/a/wall.tga" loses its extension, while
// "textures/v1.2/wall" is returned whole.
std::string withoutExtension(const std::string& name) {
  const size_t dot = name.rfind('.'), slash = name.rfind('/');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? name.substr(0, dot) : name;
}

}  // namespace

bool decodePicture(const std::string& name, const std::vector<uint8_t>& bytes, CBitmap& out) {
  // Only a name ending in ".tga" goes to the TGA reader; any other ending is tried as JPEG.
  const std::string ext = CGameFiles::lower(name.size() > 4 ? name.substr(name.size() - 4) : name);
  const bool ok = ext == ".tga" ? decodeTga(bytes, out) : decodeJpeg(bytes, out);
  if (!ok || out.getWidth() == 0 || out.getHeight() == 0) return false;
  // Each side is rounded down by itself, so a 640 x 300 picture becomes 512 x 256.
  const uint32_t w = powerOfTwoBelow(out.getWidth()), h = powerOfTwoBelow(out.getHeight());
  if (w != out.getWidth() || h != out.getHeight()) out.resample(w, h);
  return true;
}

// Appends the shaders in text order and keeps duplicates; readBsp relies on that order to let the
// first definition win.
void CLevel::parseShaderScript(const std::string& text, std::vector<std::pair<std::string, CShaderInfo>>& out) {
  const std::vector<CToken> t = tokenize(text);
  size_t i = 0;
  while (i + 1 < t.size()) {
    const std::string name = CGameFiles::lower(t[i].Text);
    if (t[i + 1].Text != "{") {
      ++i;  // not a shader's start: resynchronise on the next name
      continue;
    }
    i += 2;
    bool skip = false, doubleSided = false;
    std::vector<CStage> stages;
    // Inside a shader a "{" opens a stage, which readStage consumes together with its "}". A "}"
    // seen here therefore closes the shader itself.
    while (i < t.size() && t[i].Text != "}") {
      if (t[i].Text == "{") {
        ++i;
        stages.push_back(readStage(t, i));
        continue;
      }
      std::vector<std::string> w = lineWords(t, i);
      if (w.empty()) continue;
      if (w[0] == "surfaceparm" && w.size() > 1 && (w[1] == "nodraw" || w[1] == "sky" || w[1] == "fog"))
        skip = true;
      else if (w[0] == "skyparms")
        skip = true;
      else if (w[0] == "cull" && w.size() > 1 && (w[1] == "none" || w[1] == "disable" || w[1] == "twosided"))
        doubleSided = true;
    }
    // A shader cut off by the end of the text is still judged on what was read.
    if (i < t.size()) ++i;
    out.emplace_back(name, judgeShader(name, skip, doubleSided, stages));
  }
}

// Shifts the channels, then scales all three by the largest so that the hue survives. With shift
// 2, {200, 100, 50} becomes {800, 400, 200} and, divided by 800 and multiplied by 255, {255, 127,
// 63}.
void CLevel::shiftLight(const uint8_t in[3], uint32_t shift, uint8_t out[3]) {
  // Starting at 255 means that texels which fit after the shift are not scaled: {40, 20, 10}
  // simply becomes {160, 80, 40}.
  int c[3], top = 255;
  for (int k = 0; k < 3; ++k) {
    c[k] = int(in[k]) << shift;
    top = std::max(top, c[k]);
  }
  for (int k = 0; k < 3; ++k) out[k] = uint8_t(c[k] * 255 / top);
}

namespace {

// Quadratic Bezier weights at t.
void bezier(float t, float w[3]) {
  // The weights sum to 1. At t = 0 and t = 1 only an end control point counts, so adjoining pieces
  // meet exactly; at 0.5 they are 0.25, 0.5 and 0.25.
  w[0] = (1 - t) * (1 - t);
  w[1] = 2 * t * (1 - t);
  w[2] = t * t;
}

}  // namespace

void CLevel::tessellatePatch(const std::vector<CLevelVertex>& control, const std::vector<float>& normals,
                             uint32_t width, uint32_t height, std::vector<CLevelVertex>& out,
                             std::vector<uint32_t>& triangles) {
  // A 3 x 3 piece gives 9 x 9 = 81 vertices and 8 * 8 * 2 = 128 triangles. A 5 x 3 patch has two
  // pieces, hence 162 vertices and 256 triangles; the points on the shared edge are stored twice.
  const uint32_t L = PatchLevel, side = L + 1;
  float facing = 0;  // which way the grid's triangles face against the control normals
  // The caller's list may already hold triangles of other faces in the same batch, and the flip at
  // the end must leave those alone.
  const size_t firstTriangle = triangles.size();
  for (uint32_t py = 0; py + 2 < height; py += 2)
    for (uint32_t px = 0; px + 2 < width; px += 2) {
      const uint32_t base = uint32_t(out.size());
      for (uint32_t j = 0; j <= L; ++j)
        for (uint32_t i = 0; i <= L; ++i) {
          float wu[3], wv[3];
          bezier(float(i) / L, wu);
          bezier(float(j) / L, wv);
          CLevelVertex v = {};
          for (uint32_t b = 0; b < 3; ++b)
            for (uint32_t a = 0; a < 3; ++a) {
              // Control points lie row by row, width to a row. Steps of two in px and py make
              // neighbouring pieces share a row or column, which is why both sizes must be odd.
              const CLevelVertex& c = control[(py + b) * width + px + a];
              const float k = wu[a] * wv[b];
              for (int e = 0; e < 3; ++e) v.Pos[e] += k * c.Pos[e];
              for (int e = 0; e < 2; ++e) v.Uv[e] += k * c.Uv[e], v.LightUv[e] += k * c.LightUv[e];
            }
          out.push_back(v);
        }
      for (uint32_t j = 0; j < L; ++j)
        for (uint32_t i = 0; i < L; ++i) {
          // With base 0 and side 9 the first cell has a = 0, b = 1, c = 9, d = 10 and gives the
          // triangles 0, 1, 10 and 0, 10, 9. Both turn the same way, so one test can settle the
          // whole grid.
          const uint32_t a = base + j * side + i, b = a + 1, c = a + side, d = c + 1;
          triangles.insert(triangles.end(), {a, b, d, a, d, c});
        }
      // The grid's orientation against the normals of this piece's corners.
      const CLevelVertex& p0 = out[base];
      // The references into out hold because it does not grow again before the next piece.
      const CLevelVertex& pu = out[base + L];
      const CLevelVertex& pv = out[base + L * side];
      const float du[3] = {pu.Pos[0] - p0.Pos[0], pu.Pos[1] - p0.Pos[1], pu.Pos[2] - p0.Pos[2]};
      const float dv[3] = {pv.Pos[0] - p0.Pos[0], pv.Pos[1] - p0.Pos[1], pv.Pos[2] - p0.Pos[2]};
      // The cross product du x dv points to the side from which the triangles above are
      // counter-clockwise. It is not normalised, so larger pieces weigh more, and a piece with a
      // collapsed edge adds nothing.
      const float n[3] = {du[1] * dv[2] - du[2] * dv[1], du[2] * dv[0] - du[0] * dv[2], du[0] * dv[1] - du[1] * dv[0]};
      for (uint32_t b = 0; b < 3; ++b)
        for (uint32_t a = 0; a < 3; ++a) {
          const float* cn = &normals[((py + b) * width + px + a) * 3];
          facing += n[0] * cn[0] + n[1] * cn[1] + n[2] * cn[2];
        }
    }
  // One decision for the whole patch: a negative sum means the grid faces against its normals, and
  // swapping two corners of each new triangle turns it round.
  if (facing < 0)
    for (size_t t = firstTriangle; t < triangles.size(); t += 3) std::swap(triangles[t + 1], triangles[t + 2]);
}

uint32_t CLevel::triangleCount() const {
  size_t n = 0;
  for (const CLevelBatch& b : Batches) n += b.Triangles.size() / 3;
  return uint32_t(n);
}

namespace {

// The entities' key/value blocks; spawn points from them.
void readSpawns(const std::string& text, std::vector<CSpawnPoint>& spawns) {
  // tokenize has removed the quotes, so keys and values arrive as alternating tokens between
  // braces.
  const std::vector<CToken> t = tokenize(text);
  std::map<std::string, std::string> keys;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].Text == "{") {
      keys.clear();
    } else if (t[i].Text == "}") {
      // A missing key reads as an empty string. Entries that keys[] adds below do not move
      // existing ones in a std::map, so this reference stays valid.
      const std::string& cls = keys["classname"];
      if (cls != "info_player_deathmatch" && cls != "info_player_start") continue;
      CSpawnPoint s = {{0, 0, 0}, 0};
      // All three coordinates are required: a spawn point with a missing or incomplete origin is
      // dropped.
      if (std::sscanf(keys["origin"].c_str(), "%f %f %f", &s.Origin[0], &s.Origin[1], &s.Origin[2]) != 3) continue;
      // A missing angle reads as 0.
      s.Yaw = float(std::atof(keys["angle"].c_str()));
      spawns.push_back(s);
    } else if (i + 1 < t.size() && t[i + 1].Text != "{" && t[i + 1].Text != "}") {
      // The value is consumed along with its key, so the next round starts at a key again. A
      // repeated key keeps its last value.
      keys[t[i].Text] = t[i + 1].Text;
      ++i;
    }
  }
}

}  // namespace

bool CLevel::load(const CGameFiles& files, const std::string& name) {
  *this = CLevel();
  // Must live until readBsp returns, as the lumps point into it.
  std::vector<uint8_t> bsp;
  if (!files.read("maps/" + name + ".bsp", bsp)) {
    _Error = "no level maps/" + name + ".bsp in the game files";
    return false;
  }
  return readBsp(bsp, files);
}

// Works in the order of dependence: shader verdicts, then materials, lightmaps and vertices, and
// last the faces, which refer to all of them. On false the members keep what had been read so far,
// so a caller must not use them.
bool CLevel::readBsp(const std::vector<uint8_t>& bsp, const CGameFiles& files) {
  // The size test comes first because the two after it read the first 8 bytes.
  if (bsp.size() < 8 + LumpCount * 8 || std::memcmp(bsp.data(), "IBSP", 4) != 0 || i32(&bsp[4]) != 46) {
    _Error = "not an IBSP version 46 level";
    return false;
  }
  CLump lumps[LumpCount];
  for (uint32_t l = 0; l < LumpCount; ++l) {
    const uint32_t offset = uint32_t(i32(&bsp[8 + l * 8])), size = uint32_t(i32(&bsp[12 + l * 8]));
    // The sum is made in 64 bits so that it cannot wrap. A negative number in the file turns into
    // a huge unsigned one and fails here too.
    if (uint64_t(offset) + size > bsp.size()) {
      _Error = "lump " + std::to_string(l) + " lies outside the file";
      return false;
    }
    lumps[l].Data = bsp.data() + offset;
    lumps[l].Size = size;
  }
  readSpawns(std::string(reinterpret_cast<const char*>(lumps[LumpEntities].Data), lumps[LumpEntities].Size), Spawns);

  // Shader scripts: the verdict on every shader name.
  std::map<std::string, CShaderInfo> shaders;
  for (const std::string& script : files.list("scripts/", ".shader")) {
    std::vector<uint8_t> text;
    if (!files.read(script, text)) continue;
    std::vector<std::pair<std::string, CShaderInfo>> found;
    parseShaderScript(std::string(text.begin(), text.end()), found);
    for (auto& f : found) shaders.insert(f);  // the first definition holds, as in the game
  }

  // The level's textures: a material each, or none (skipped / no picture).
  const size_t textureCount = lumps[LumpTextures].Size / TextureRecord;
  // -1 marks a texture without a material. skipped is kept apart so that Counts can tell faces
  // left out by their shader from those whose picture was not found.
  std::vector<int32_t> materialOf(textureCount, -1);
  std::vector<bool> skipped(textureCount, false);
  for (size_t k = 0; k < textureCount; ++k) {
    const char* raw = reinterpret_cast<const char*>(lumps[LumpTextures].Data + k * TextureRecord);
    // The name field is 64 bytes, and a name that fills it has no terminator, hence strnlen. Lower
    // case matches the keys from parseShaderScript.
    const std::string shader = CGameFiles::lower(std::string(raw, strnlen(raw, 64)));
    const uint32_t surfaceFlags = uint32_t(i32(lumps[LumpTextures].Data + k * TextureRecord + 64));
    const uint32_t contents = uint32_t(i32(lumps[LumpTextures].Data + k * TextureRecord + 68));
    CShaderInfo info;
    auto it = shaders.find(shader);
    if (it != shaders.end()) info = it->second;
    else info = judgeShader(shader, shader == "noshader", false, {});  // no script: the picture of its name
    // The compiler's verdict travels in the file too, for shaders whose
    // script is not among the game files.
    if ((surfaceFlags & (SurfaceSky | SurfaceNoDraw)) || (contents & ContentsFog)) info.Skip = true;
    if (info.Skip) {
      skipped[k] = true;
      continue;
    }
    CLevelMaterial m;
    m.Shader = shader;
    m.DoubleSided = info.DoubleSided;
    m.AlphaTest = info.AlphaTest;
    // The extension a script gives is ignored: ".tga" is tried first, then ".jpg". A TGA that is
    // there but does not decode also falls through to the JPEG.
    const std::string stem = withoutExtension(info.Picture);
    for (const char* ext : {".tga", ".jpg"}) {
      std::vector<uint8_t> bytes;
      if (files.read(stem + ext, bytes) && decodePicture(stem + ext, bytes, m.Picture)) {
        m.File = stem + ext;
        break;
      }
    }
    // File is set only after a successful decode, so an empty one means no usable picture.
    if (m.File.empty()) continue;
    materialOf[k] = int32_t(Materials.size());
    Materials.push_back(std::move(m));
  }

  // Lightmaps, brightened; then the white one for faces lit by their vertices.
  const size_t lightMapCount = lumps[LumpLightMaps].Size / LightMapRecord;
  // The extra round, k == lightMapCount, makes the white lightmap, so its index equals the number
  // of lightmaps in the file.
  for (size_t k = 0; k <= lightMapCount; ++k) {
    CBitmap lm;
    lm.resize(LightMapSide, LightMapSide, CBitmap::RGBA);
    std::vector<uint8_t>& p = lm.getPixels(0);
    for (size_t t = 0; t < LightMapSide * LightMapSide; ++t) {
      if (k < lightMapCount) shiftLight(lumps[LumpLightMaps].Data + k * LightMapRecord + t * 3, OverbrightShift, &p[t * 4]);
      else p[t * 4] = p[t * 4 + 1] = p[t * 4 + 2] = 255;
      p[t * 4 + 3] = 255;
    }
    LightMaps.push_back(std::move(lm));
  }

  // Vertices as the file holds them (normals kept apart for the patches).
  const size_t vertexCount = lumps[LumpVertices].Size / VertexRecord;
  std::vector<CLevelVertex> fileVertices(vertexCount);
  std::vector<float> fileNormals(vertexCount * 3);
  for (size_t v = 0; v < vertexCount; ++v) {
    const uint8_t* r = lumps[LumpVertices].Data + v * VertexRecord;
    CLevelVertex& o = fileVertices[v];
    // Within a vertex record the position starts at byte 0, the picture coordinates at 12, the
    // lightmap coordinates at 20 and the normal at 28. The last 4 bytes are not read.
    for (int e = 0; e < 3; ++e) o.Pos[e] = f32(r + 4 * e), fileNormals[v * 3 + e] = f32(r + 28 + 4 * e);
    for (int e = 0; e < 2; ++e) o.Uv[e] = f32(r + 12 + 4 * e), o.LightUv[e] = f32(r + 20 + 4 * e);
  }
  const size_t meshVertexCount = lumps[LumpMeshVertices].Size / 4;
  const uint8_t* meshVertices = lumps[LumpMeshVertices].Data;

  // Faces into batches keyed by (material, lightmap).
  std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> batches;
  const size_t faceCount = lumps[LumpFaces].Size / FaceRecord;
  Counts.Faces = uint32_t(faceCount);
  for (size_t f = 0; f < faceCount; ++f) {
    const uint8_t* r = lumps[LumpFaces].Data + f * FaceRecord;
    const int32_t texture = i32(r), type = i32(r + 8), first = i32(r + 12), count = i32(r + 16);
    const int32_t firstMesh = i32(r + 20), meshCount = i32(r + 24), lightMap = i32(r + 28);
    const int32_t width = i32(r + 96), height = i32(r + 100);
    // Billboards leave before the range checks, so their indices are neither checked nor used.
    if (type == FaceBillboard) {
      ++Counts.Billboards;
      continue;
    }
    // Checked before the skip tests, so a bad reference refuses the level even on a face that
    // would not be drawn.
    if (texture < 0 || size_t(texture) >= textureCount || first < 0 || count < 0 ||
        uint64_t(first) + uint64_t(count) > vertexCount) {
      _Error = "face " + std::to_string(f) + " refers outside the level";
      return false;
    }
    if (skipped[size_t(texture)]) {
      ++Counts.SkippedByShader;
      continue;
    }
    if (materialOf[size_t(texture)] < 0) {
      ++Counts.MissingPicture;
      continue;
    }
    // A lightmap index that is negative or too large selects the white one.
    const uint32_t lm = lightMap >= 0 && size_t(lightMap) < lightMapCount ? uint32_t(lightMap) : uint32_t(lightMapCount);
    // The reference stays valid while the face is read, as std::map does not move its values. The
    // map's ordering is also what sorts Batches by material and then lightmap.
    std::vector<uint32_t>& tris = batches[std::make_pair(uint32_t(materialOf[size_t(texture)]), lm)];
    if (type == FacePolygon || type == FaceMesh) {
      if (firstMesh < 0 || meshCount < 0 || uint64_t(firstMesh) + uint64_t(meshCount) > meshVertexCount) {
        _Error = "face " + std::to_string(f) + " refers outside the mesh vertices";
        return false;
      }
      ++(type == FacePolygon ? Counts.Polygons : Counts.Meshes);
      // Mesh vertices count from the face's own first vertex, so base moves them to where its copy
      // begins in the shared array.
      const uint32_t base = uint32_t(Vertices.size());
      Vertices.insert(Vertices.end(), fileVertices.begin() + first, fileVertices.begin() + first + count);
      // The file's triangles are clockwise seen from the front.
      for (int32_t m = 0; m + 2 < meshCount; m += 3) {
        int32_t idx[3];
        for (int e = 0; e < 3; ++e) idx[e] = i32(meshVertices + 4 * size_t(firstMesh + m + e));
        // Tested against the face's count, not the whole array, so a triangle cannot reach into
        // another face's vertices.
        if (idx[0] < 0 || idx[1] < 0 || idx[2] < 0 || idx[0] >= count || idx[1] >= count || idx[2] >= count) {
          _Error = "face " + std::to_string(f) + " has a mesh vertex outside its vertices";
          return false;
        }
        // The last two corners change places to make the triangle counter-clockwise: with base
        // 100, the file's 0, 1, 2 is stored as 100, 102, 101.
        tris.insert(tris.end(), {base + uint32_t(idx[0]), base + uint32_t(idx[2]), base + uint32_t(idx[1])});
      }
    } else if (type == FacePatch) {
      // The product is taken in 64 bits to avoid overflow. Since it must equal count, already
      // checked against the vertices, tessellatePatch cannot index past its control points: a 5 x
      // 3 patch needs exactly 15.
      if (width < 3 || height < 3 || !(width & 1) || !(height & 1) || int64_t(width) * height != count) {
        _Error = "face " + std::to_string(f) + " is a patch of a bad size";
        return false;
      }
      ++Counts.Patches;
      std::vector<CLevelVertex> control(fileVertices.begin() + first, fileVertices.begin() + first + count);
      // Three floats per vertex, so the range is that of the control points times three.
      std::vector<float> normals(fileNormals.begin() + size_t(first) * 3, fileNormals.begin() + size_t(first + count) * 3);
      tessellatePatch(control, normals, uint32_t(width), uint32_t(height), Vertices, tris);
    }
  }
  for (auto& b : batches) {
    // A key can exist without triangles, for instance when its faces have fewer than three mesh
    // vertices; such a batch is not kept.
    if (b.second.empty()) continue;
    CLevelBatch batch;
    batch.Material = b.first.first;
    batch.LightMap = b.first.second;
    batch.Triangles = std::move(b.second);
    Batches.push_back(std::move(batch));
  }
  return true;
}

}  // namespace QXHOST
