// The level reader's pieces on data made here: zip archives (stored and
// deflated entries, damage), the shader scripts' verdicts, patch
// tessellation, the lightmap brightening, and IBSP files that are read or
// refused with a message.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "host/level_archive.h"
#include "host/level_bsp.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>
#pragma GCC diagnostic pop

using namespace QXHOST;
using Bytes = std::vector<uint8_t>;

namespace {

// Low byte first, as zip and IBSP files store numbers: 0x0102 becomes 02 01. Bits above the
// sixteenth are dropped.
void put16(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void put32(Bytes& b, uint32_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); }
// Copies the float's bits unchanged: 1.0f is 0x3F800000 and is stored as 00 00 80 3F.
void putF(Bytes& b, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  put32(b, u);
}

// A zip archive of the given files, each stored or deflated.
struct CZipFile {
  std::string Name;
  Bytes Data;
  bool Deflate;
};

// Each pass of the loop writes a file's local header and data to `zip` and its directory entry to
// `dir`. The directory is appended after the last file, because its entries need the offsets of
// the local headers and the end record needs the directory's own offset.
Bytes makeZip(const std::vector<CZipFile>& files) {
  Bytes zip, dir;
  for (const CZipFile& f : files) {
    Bytes data = f.Data;
    if (f.Deflate) {
      z_stream z = {};
      // Negative window bits give a raw deflate stream without zlib's header and checksum, which
      // is the form a zip entry holds.
      deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
      // With room for the worst case, a single deflate() call with Z_FINISH completes the stream;
      // the buffer is then cut to the bytes written.
      data.resize(deflateBound(&z, uLong(f.Data.size())));
      z.next_in = const_cast<uint8_t*>(f.Data.data());
      z.avail_in = uInt(f.Data.size());
      z.next_out = data.data();
      z.avail_out = uInt(data.size());
      deflate(&z, Z_FINISH);
      data.resize(z.total_out);
      deflateEnd(&z);
    }
    // The checksum covers the uncompressed bytes for both methods, so a reader can check it only
    // after inflating.
    const uint32_t crc = uint32_t(crc32(crc32(0L, Z_NULL, 0), f.Data.data(), uInt(f.Data.size())));
    // `at` must be taken before the header is written: it is the offset of this file's local
    // header, which the directory entry repeats.
    const uint32_t at = uint32_t(zip.size()), method = f.Deflate ? 8 : 0;
    // The local header takes 30 bytes, followed by the name and the data. The damage cases of the
    // archive test count on this layout.
    put32(zip, 0x04034b50);
    put16(zip, 20), put16(zip, 0), put16(zip, method), put32(zip, 0), put32(zip, crc);
    put32(zip, uint32_t(data.size())), put32(zip, uint32_t(f.Data.size()));
    put16(zip, uint32_t(f.Name.size())), put16(zip, 0);
    zip.insert(zip.end(), f.Name.begin(), f.Name.end());
    zip.insert(zip.end(), data.begin(), data.end());
    // A directory entry takes 46 bytes plus the name, and its last field is the local header's
    // offset.
    put32(dir, 0x02014b50);
    put16(dir, 20), put16(dir, 20), put16(dir, 0), put16(dir, method), put32(dir, 0), put32(dir, crc);
    put32(dir, uint32_t(data.size())), put32(dir, uint32_t(f.Data.size()));
    put16(dir, uint32_t(f.Name.size())), put16(dir, 0), put16(dir, 0), put16(dir, 0), put16(dir, 0);
    put32(dir, 0), put32(dir, at);
    dir.insert(dir.end(), f.Name.begin(), f.Name.end());
  }
  const uint32_t dirAt = uint32_t(zip.size());
  zip.insert(zip.end(), dir.begin(), dir.end());
  // The end record takes 22 bytes, as there is no archive comment. The directory's offset lies in
  // its bytes 16 to 19.
  put32(zip, 0x06054b50);
  put16(zip, 0), put16(zip, 0), put16(zip, uint32_t(files.size())), put16(zip, uint32_t(files.size()));
  put32(zip, uint32_t(dir.size())), put32(zip, dirAt), put16(zip, 0);
  return zip;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(LevelArchive, ReadsStoredAndDeflatedEntriesAndRefusesDamage) {
  Bytes big;
  // The bytes repeat every 13 values, so deflate has matches to find and the inflating side has to
  // resolve them.
  for (int i = 0; i < 5000; ++i) big.push_back(uint8_t(i * 7 % 13));
  const Bytes zip = makeZip({{"a.txt", text("stored bytes"), false}, {"dir/B.bin", big, true}});
  CZipArchive a;
  ASSERT_TRUE(a.openBytes(zip)) << a.error();
  ASSERT_EQ(a.entries().size(), 2u);
  Bytes out;
  ASSERT_TRUE(a.read(a.entries()[0], out));
  EXPECT_EQ(out, text("stored bytes"));
  ASSERT_TRUE(a.read(a.entries()[1], out));
  EXPECT_EQ(out, big);

  // Damage: a flipped byte in each entry's data, a cut archive, no end record.
  struct CDamage {
    // The offsets follow makeZip's layout. The data of a.txt starts at 30 + 5 = 35, so the first
    // case flips its third byte. The second entry starts at 35 + 12 = 47 and its data at 47 + 30 +
    // 9 = 86. Cutting 22 bytes removes just the end record, and the third byte from the end is the
    // top byte of the directory's offset, which 0x7F sends far beyond the archive.
    const char* Name;
    std::function<void(Bytes&)> Damage;
    bool Opens;  // the directory still reads; each entry then fails
  } cases[] = {
      {"stored byte flipped", [](Bytes& z) { z[30 + 5 + 2] ^= 0x40; }, true},
      {"deflated byte flipped", [&](Bytes& z) { z[30 + 5 + 12 + 30 + 9 + 20] ^= 0x40; }, true},
      {"cut before the directory", [](Bytes& z) { z.resize(z.size() / 2); }, false},
      {"no end record", [](Bytes& z) { z.resize(z.size() - 22); }, false},
      {"directory offset past the end", [](Bytes& z) { z[z.size() - 3] = 0x7F; }, false},
  };
  for (const CDamage& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case damages its own copy, so the cases do not add up.
    Bytes z = zip;
    c.Damage(z);
    CZipArchive d;
    ASSERT_EQ(d.openBytes(z), c.Opens) << d.error();
    // A refused archive must also say why; its entries are not looked at.
    if (!c.Opens) {
      EXPECT_FALSE(d.error().empty());
      continue;
    }
    bool allRead = true;
    // read() stands left of && so that it runs for every entry, also after one has failed.
    for (const auto& e : d.entries()) allRead = d.read(e, out) && allRead;
    EXPECT_FALSE(allRead);
  }
}

TEST(LevelShaders, VerdictsOfTheScripts) {
  const std::string script = R"(
// a comment { with a brace
textures/t/sky { surfaceparm sky  { map textures/t/clouds.tga } }
textures/t/hidden { surfaceparm nodraw }
textures/t/mist { surfaceparm fog  fogparms ( 1 1 1 ) 200 }
textures/t/glow { { map $whiteimage rgbGen wave sin 0 1 0 1 } }
textures/t/flare
{
	{
		map textures/t/flare.tga
		blendFunc add
	}
}
textures/t/wall { { map $lightmap } { map textures/t/wall.tga blendFunc GL_DST_COLOR GL_ZERO } }
textures/t/fence
{
	cull none
	{
		map "textures/t/fence.tga"
		alphaFunc GE128
	}
	{ map $lightmap
		blendfunc filter }
}
textures/t/plain { qer_editorimage textures/t/plain.tga }
/* a block
   comment */ textures/t/late { { map textures/t/late.jpg } }
textures/t/open { { map textures/t/open.tga }
)";
  // The results come in script order. The wall's first stage is the lightmap, so its picture comes
  // from the second; `plain` has no stage and falls back to its own name. The flare is skipped for
  // its additive blending, while the fence's filter stage over the lightmap is still drawn.
  std::vector<std::pair<std::string, CLevel::CShaderInfo>> found;
  CLevel::parseShaderScript(script, found);
  struct CWant {
    const char* Name;
    bool Skip;
    const char* Picture;
    bool DoubleSided, AlphaTest;
  } want[] = {
      {"textures/t/sky", true, "textures/t/clouds.tga", false, false},
      {"textures/t/hidden", true, "textures/t/hidden", false, false},
      {"textures/t/mist", true, "textures/t/mist", false, false},
      {"textures/t/glow", true, "", false, false},
      {"textures/t/flare", true, "textures/t/flare.tga", false, false},
      {"textures/t/wall", false, "textures/t/wall.tga", false, false},
      {"textures/t/fence", false, "textures/t/fence.tga", true, true},
      {"textures/t/plain", false, "textures/t/plain", false, false},
      {"textures/t/late", false, "textures/t/late.jpg", false, false},
      {"textures/t/open", false, "textures/t/open.tga", false, false},  // cut short at the end
  };
  // Must stop the test on a mismatch, since the loop indexes both lists by the same number. It
  // also shows that the braces and words in comments produced no shader.
  ASSERT_EQ(found.size(), sizeof(want) / sizeof(want[0]));
  for (size_t i = 0; i < found.size(); ++i) {
    SCOPED_TRACE(want[i].Name);
    EXPECT_EQ(found[i].first, want[i].Name);
    EXPECT_EQ(found[i].second.Skip, want[i].Skip);
    // The picture of a skipped shader is not compared, so the names given for those rows above are
    // not checked.
    if (!want[i].Skip) {
      EXPECT_EQ(found[i].second.Picture, want[i].Picture);
    }
    EXPECT_EQ(found[i].second.DoubleSided, want[i].DoubleSided);
    EXPECT_EQ(found[i].second.AlphaTest, want[i].AlphaTest);
  }
}

// A 3 x 3 control grid in the plane z = 0 bulging in its middle point.
TEST(LevelPatches, TessellatedGridFacesAlongTheNormals) {
  std::vector<CLevelVertex> control(9);
  for (uint32_t j = 0; j < 3; ++j)
    for (uint32_t i = 0; i < 3; ++i) {
      CLevelVertex& v = control[j * 3 + i];
      // Positions run from 0 to 20 and texture coordinates from 0 to 1 in both directions; only
      // the middle point is raised, by 8.
      v = {{float(i) * 10, float(j) * 10, i == 1 && j == 1 ? 8.f : 0.f}, {float(i) / 2, float(j) / 2}, {0, 0}};
    }
  for (const float facing : {1.f, -1.f}) {
    SCOPED_TRACE(facing > 0 ? "normals up" : "normals down");
    const std::vector<float> normals(27, 0);
    std::vector<float> n = normals;
    // Sets the z part of each of the nine normals, at indices 2, 5, 8 and so on; x and y stay
    // zero.
    for (size_t k = 2; k < n.size(); k += 3) n[k] = facing;
    std::vector<CLevelVertex> out;
    std::vector<uint32_t> tris;
    CLevel::tessellatePatch(control, n, 3, 3, out, tris);
    // One 3 x 3 patch gives PatchLevel squares a side, so one more vertex than that; each square
    // makes two triangles, hence 6 indices.
    const uint32_t side = CLevel::PatchLevel + 1;
    ASSERT_EQ(out.size(), side * side);
    ASSERT_EQ(tris.size(), 6u * CLevel::PatchLevel * CLevel::PatchLevel);
    // Corners pass through the control corners; the middle is the curve's.
    EXPECT_FLOAT_EQ(out.back().Pos[0], 20);
    EXPECT_FLOAT_EQ(out.back().Pos[1], 20);
    // Halfway along a quadratic curve the middle control point weighs 2 * 0.5 * 0.5 = 0.5, and in
    // both directions together 0.25. The raised point thus lifts the surface by 2, not 8.
    EXPECT_FLOAT_EQ(out[(side * side) / 2].Pos[2], 8 * 0.25f);
    EXPECT_FLOAT_EQ(out[(side * side) / 2].Uv[0], 0.5f);
    for (size_t t = 0; t < tris.size(); t += 3) {
      const float* a = out[tris[t]].Pos;
      const float* b = out[tris[t + 1]].Pos;
      const float* c = out[tris[t + 2]].Pos;
      // The z part of the cross product of two edges: positive when the triangle runs
      // counter-clockwise seen from above. Multiplied by `facing`, it must be positive for both
      // directions of the normals, so the winding has to follow them.
      const float z = (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
      ASSERT_GT(z * facing, 0) << "triangle " << t / 3;
    }
  }
}

TEST(LevelLightMaps, BrightenedByTheShiftAndScaledBackByTheLargestChannel) {
  struct {
    // Fractions are dropped, not rounded: in the 100 50 25 case the second channel is 200 * 255 /
    // 400 = 127.5 and gives 127, the third 63.75 and gives 63.
    uint8_t In[3], Out[3];
  } cases[] = {
      {{10, 20, 30}, {40, 80, 120}},
      {{0, 0, 0}, {0, 0, 0}},
      {{63, 64, 0}, {251, 255, 0}},  // 252 256 0, scaled by 255 / 256
      {{100, 50, 25}, {255, 127, 63}},  // 400 200 100, scaled by 255 / 400
      {{255, 255, 255}, {255, 255, 255}},
  };
  for (const auto& c : cases) {
    uint8_t out[3];
    CLevel::shiftLight(c.In, CLevel::OverbrightShift, out);
    // Wrapping the arrays in Bytes compares all three channels at once; the casts to int print
    // numbers instead of characters.
    EXPECT_EQ(Bytes(out, out + 3), Bytes(c.Out, c.Out + 3)) << int(c.In[0]) << " " << int(c.In[1]) << " " << int(c.In[2]);
  }
}

// Encodes a plain grey picture in memory; only its size matters to the test.
Bytes jpeg(int w, int h) {
  std::vector<uint8_t> rgb(size_t(w) * h * 3, 128);
  Bytes out;
  // The encoder may hand over its output in several pieces, so each call appends. The lambda
  // captures nothing, as it has to convert to a plain function pointer, and reaches `out` through
  // ctx.
  stbi_write_jpg_to_func([](void* ctx, void* data, int size) {
    Bytes& o = *static_cast<Bytes*>(ctx);
    o.insert(o.end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  }, &out, w, h, 3, rgb.data(), 90);
  return out;
}

TEST(LevelPictures, JpegToPowersOfTwoAndRefusedAboveTheLargestSide) {
  struct {
    int W, H;
    bool Decodes;
    // Sides go down to a power of two, each on its own: 12 becomes 8 and 5 becomes 4. The two
    // refused sizes exceed the limit in one direction each, so both sides must be checked.
    uint32_t OutW, OutH;
  } cases[] = {{4, 4, true, 4, 4}, {12, 5, true, 8, 4}, {8193, 1, false, 0, 0}, {1, 9000, false, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.W) + " x " + std::to_string(c.H));
    QXMISC::CBitmap b;
    ASSERT_EQ(decodePicture("textures/t/x.jpg", jpeg(c.W, c.H), b), c.Decodes);
    if (!c.Decodes) continue;
    EXPECT_EQ(b.getWidth(), c.OutW);
    EXPECT_EQ(b.getHeight(), c.OutH);
    // The JPEG has three channels, yet the bitmap must come out with four.
    EXPECT_EQ(b.getPixelFormat(), QXMISC::CBitmap::RGBA);
  }
  QXMISC::CBitmap b;
  // Data that is no picture must be refused with false under either file extension.
  EXPECT_FALSE(decodePicture("textures/t/x.jpg", text("not a picture"), b));
  EXPECT_FALSE(decodePicture("textures/t/x.tga", text("not a picture at all"), b));
}

// ---- whole levels ------------------------------------------------------------------

// An IBSP file: one texture, the vertices and faces a case gives.
struct CTestBsp {
  // The defaults make a level that loads; a test changes single fields before calling bytes().
  std::string Entities = "{ \"classname\" \"info_player_deathmatch\" \"origin\" \"1 2 3\" \"angle\" \"90\" }";
  std::string Shader = "textures/test/wall";
  uint32_t SurfaceFlags = 0;
  std::vector<CLevelVertex> Vertices = {{{0, 0, 0}, {0, 0}, {0, 0}}, {{64, 0, 0}, {1, 0}, {1, 0}},
                                        {{0, 64, 0}, {0, 1}, {0, 1}}};
  std::vector<int32_t> MeshVertices = {0, 1, 2};
  // texture, type, first vertex, vertices, first mesh vertex, mesh vertices, lightmap, width, height
  std::vector<std::array<int32_t, 9>> Faces = {{0, 1, 0, 3, 0, 3, -1, 0, 0}};
  // When not zero, the directory places lump 13, the faces, this many bytes past the end of the
  // file.
  int32_t LumpOffsetDamage = 0;

  // Fills the 17 lumps first, since the header's directory needs their sizes, then writes the
  // header and the lumps in order. Lumps that no field fills stay empty but still get a directory
  // entry.
  Bytes bytes() const {
    std::vector<Bytes> lumps(17);
    lumps[0] = text(Entities);
    lumps[0].push_back(0);
    Bytes& t = lumps[1];
    t.assign(64, 0);
    // At most 63 of the 64 bytes are copied, so the name always ends with a zero.
    std::memcpy(t.data(), Shader.data(), std::min<size_t>(Shader.size(), 63));
    put32(t, SurfaceFlags), put32(t, 1);
    for (const CLevelVertex& v : Vertices) {
      for (float f : v.Pos) putF(lumps[10], f);
      for (float f : v.Uv) putF(lumps[10], f);
      for (float f : v.LightUv) putF(lumps[10], f);
      // Every vertex gets an upward normal and a white colour, which brings its record to ten
      // floats and four bytes, 44 in all.
      for (float f : {0.f, 0.f, 1.f}) putF(lumps[10], f);
      put32(lumps[10], 0xFFFFFFFF);
    }
    for (int32_t m : MeshVertices) put32(lumps[11], uint32_t(m));
    for (const auto& f : Faces) {
      Bytes r;
      put32(r, uint32_t(f[0])), put32(r, 0), put32(r, uint32_t(f[1]));
      for (int k = 2; k < 7; ++k) put32(r, uint32_t(f[k]));
      // Eight numbers fill 32 bytes so far. The zeros up to byte 96 stand for fields these tests
      // leave unset, and the patch width and height then end the record at 104 bytes.
      r.resize(96, 0);
      put32(r, uint32_t(f[7])), put32(r, uint32_t(f[8]));
      lumps[13].insert(lumps[13].end(), r.begin(), r.end());
    }
    Bytes b = text("IBSP");
    put32(b, 46);
    // The first lump follows the 8 bytes of magic and version and 17 directory entries of 8 bytes,
    // so at offset 144.
    uint32_t at = 8 + 17 * 8;
    for (const Bytes& l : lumps) {
      put32(b, at), put32(b, uint32_t(l.size()));
      at += uint32_t(l.size());
    }
    for (const Bytes& l : lumps) b.insert(b.end(), l.begin(), l.end());
    // Entry 13 sits at 8 + 13 * 8 = 112 and begins with the offset; the length after it stays as
    // it was. This must come last, when the file's full size is known.
    if (LumpOffsetDamage) put32At(b, 8 + 13 * 8, uint32_t(b.size()) + uint32_t(LumpOffsetDamage));
    return b;
  }
  // Overwrites four bytes in place; they must already exist, as the vector does not grow.
  static void put32At(Bytes& b, size_t at, uint32_t v) {
    Bytes four;
    put32(four, v);
    std::copy(four.begin(), four.end(), b.begin() + ptrdiff_t(at));
  }
};

// A 2 x 2 uncompressed 32-bit TGA, stored from the top row.
Bytes wallTga() {
  // The 18-byte header: type 2 is uncompressed colour, the sides are 2 and 2, and 0x28 means 8
  // alpha bits with the top row first.
  Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 0x28};
  // Red is 0, 10, 20, 30 in stored order, so every pixel can be told from the others and a flipped
  // picture is noticed.
  for (int i = 0; i < 4; ++i) b.insert(b.end(), {30, 20, uint8_t(10 * i), 255});  // blue, green, red, alpha
  return b;
}

bool loadLevel(const Bytes& bsp, const std::string& folder, CLevel& level) {
  std::filesystem::create_directories(folder);
  // The level is deflated and the picture stored, so loading goes through both kinds of entry.
  const Bytes zip = makeZip({{"maps/test.bsp", bsp, true}, {"textures/test/wall.tga", wallTga(), false}});
  // The stream is a temporary that closes at the end of this statement, so the archive is complete
  // on disk before openFolder() reads it.
  std::ofstream(folder + "/pak0.pk3", std::ios::binary).write(reinterpret_cast<const char*>(zip.data()),
                                                             std::streamsize(zip.size()));
  CGameFiles files;
  // On this path load() never ran, so the reason is in files.error() and not in level.error().
  if (!files.openFolder(folder)) return false;
  return level.load(files, "test");
}

TEST(LevelBsp, ReadsAPolygonWithItsSpawnPointAndPicture) {
  CLevel level;
  ASSERT_TRUE(loadLevel(CTestBsp().bytes(), "good", level)) << level.error();
  ASSERT_EQ(level.Spawns.size(), 1u);
  EXPECT_EQ(level.Spawns[0].Origin[2], 3);
  EXPECT_EQ(level.Spawns[0].Yaw, 90);
  ASSERT_EQ(level.Materials.size(), 1u);
  // The shader name has no extension; the reader has to find the .tga in the archive.
  EXPECT_EQ(level.Materials[0].File, "textures/test/wall.tga");
  EXPECT_EQ(level.Materials[0].Picture.getWidth(), 2u);
  // Four bytes a pixel put the second pixel's red at index 4. Read from the bottom row, it would
  // be 30.
  EXPECT_EQ(level.Materials[0].Picture.getPixels(0)[4], 10);  // second pixel's red: top row first
  ASSERT_EQ(level.LightMaps.size(), 1u);  // only the white one: the face has no lightmap
  ASSERT_EQ(level.Batches.size(), 1u);
  EXPECT_EQ(level.Batches[0].LightMap, 0u);
  // The file's clockwise triangle comes out counter-clockwise.
  EXPECT_EQ(level.Batches[0].Triangles, (std::vector<uint32_t>{0, 2, 1}));
}

TEST(LevelBsp, SkipsSkyAndRefusesWhatPointsOutside) {
  struct CCase {
    // Each case makes its change to a fresh valid level, so the message can come from nothing
    // else. In a face, index 0 is the texture, 3 the vertex count and 5 the mesh vertex count; 6
    // mesh vertices still make whole triangles, so only the range is wrong.
    const char* Name;
    std::function<void(CTestBsp&)> Change;
    const char* Error;  // "" when the level loads
  } cases[] = {
      {"sky surface", [](CTestBsp& b) { b.SurfaceFlags = 0x4; }, ""},
      {"nodraw surface", [](CTestBsp& b) { b.SurfaceFlags = 0x80; }, ""},
      {"vertices past the lump", [](CTestBsp& b) { b.Faces[0][3] = 4; }, "face 0 refers outside the level"},
      {"texture past the lump", [](CTestBsp& b) { b.Faces[0][0] = 1; }, "face 0 refers outside the level"},
      {"mesh vertices past the lump", [](CTestBsp& b) { b.Faces[0][5] = 6; }, "face 0 refers outside the mesh vertices"},
      {"mesh vertex outside the face", [](CTestBsp& b) { b.MeshVertices[1] = 3; },
       "face 0 has a mesh vertex outside its vertices"},
      {"patch of even width", [](CTestBsp& b) { b.Faces[0] = {0, 2, 0, 3, 0, 0, -1, 2, 1}; }, "face 0 is a patch of a bad size"},
      {"lump past the file", [](CTestBsp& b) { b.LumpOffsetDamage = 1; }, "lump 13 lies outside the file"},
  };
  for (size_t k = 0; k < sizeof(cases) / sizeof(cases[0]); ++k) {
    const CCase& c = cases[k];
    SCOPED_TRACE(c.Name);
    CTestBsp bsp;
    c.Change(bsp);
    CLevel level;
    // Each case has a folder of its own, so no archive of another case is read.
    const bool loaded = loadLevel(bsp.bytes(), "case" + std::to_string(k), level);
    EXPECT_EQ(loaded, *c.Error == 0);
    // Compares the whole message; for a level that loads it must be empty.
    EXPECT_EQ(level.error(), c.Error);
    // Both loading cases hide the only face: it leaves no batch and is counted once as skipped.
    if (loaded) {
      EXPECT_TRUE(level.Batches.empty());
      EXPECT_EQ(level.Counts.SkippedByShader, 1u);
    }
  }
  Bytes notBsp = CTestBsp().bytes();
  // Byte 4 is the low byte of the version, right after the four letters, so 46 becomes 47 and the
  // rest stays valid.
  notBsp[4] = 47;
  CLevel level;
  EXPECT_FALSE(loadLevel(notBsp, "version47", level));
  EXPECT_EQ(level.error(), "not an IBSP version 46 level");
}

}  // namespace
