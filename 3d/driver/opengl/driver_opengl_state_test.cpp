// The state cache: exact OpenGL call sequences through the recording stand-in,
// and a check that no other driver source makes the calls the cache owns.
#include "3d/driver/opengl/driver_opengl_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "3d/driver/opengl/gl_recorder.h"

namespace QX3D {
namespace {

// Drives a CGLStateCache with short scripts of requests and compares the recorded OpenGL calls, as
// ordered text, with literal lists. The fixture installs the recorder first, then resets the
// cache, then clears the recording, so an expected list holds just the calls of the script under
// test. The second half treats the driver's sources as plain text: readFile loads one,
// callArguments cuts out the arguments of a named call, and ownedCalls turns them into a list of
// offences. The scanner is tried on a sample of its own, because a scanner that finds nothing
// would look the same as a clean driver.
typedef std::vector<std::string> TLines;

// A cache after initCache and forceDefaults(4), with the recording cleared.
class StateCache : public ::testing::Test {
 protected:
  // The order matters: the recorder has to be in place before the cache sends its first call, and
  // the calls of the reset have to be cleared or they would head the recorded lists. Tests call it
  // again to begin afresh with another cube map setting.
  void start(bool cubeMaps) {
    Rec.install();
    Cache.initCache(cubeMaps);
    Cache.forceDefaults(4);
    Rec.clear();
  }
  // Cube map support is on unless a test calls start(false) itself.
  void SetUp() override { start(true); }

  // Declared before Cache, so it is built first and destroyed last.
  CGlRecorder Rec;
  CGLStateCache Cache;
};

// The cases build their own caches and take just the recorder from the fixture. An expected list
// is compared whole, so a surplus call fails a case as surely as a missing one.
TEST_F(StateCache, SettersCallOpenGLOnlyOnAChange) {
  const float white[4] = {1, 1, 1, 1};
  const float red[4] = {1, 0, 0, 1};
  struct {
    const char* name;
    std::function<void(CGLStateCache&)> run;
    TLines expected;
  } cases[] = {
      {"two enableBlend(true) give one call",
       [](CGLStateCache& c) { c.enableBlend(true); c.enableBlend(true); },
       {"glEnable(0x0BE2)"}},
      {"switches at their defaults call nothing",
       [](CGLStateCache& c) { c.enableBlend(false); c.enableCullFace(true); c.enableAlphaTest(false);
                              // These six values are the ones forceDefaults leaves: culling and
                              // depth writes on, blending, alpha test and lighting off, and
                              // GL_LEQUAL as depth function.
                              c.enableLighting(false); c.enableZWrite(true); c.depthFunc(GL_LEQUAL); },
       {}},
      {"each switch its own cap",
       [](CGLStateCache& c) { c.enableCullFace(false); c.enableAlphaTest(true); c.enableLighting(true);
                              // Depth writing has no glEnable cap and goes through glDepthMask.
                              // The repeated request adds nothing, so five requests give four
                              // calls.
                              c.enableZWrite(false); c.enableZWrite(false); },
       {"glDisable(0x0B44)", "glEnable(0x0BC0)", "glEnable(0x0B50)", "glDepthMask(0)"}},
      {"blendFunc sends both factors when one differs",
       [](CGLStateCache& c) { c.blendFunc(GL_ONE, GL_ZERO); c.blendFunc(GL_ONE, GL_ONE); c.blendFunc(GL_ONE, GL_ONE); },
       {"glBlendFunc(0x0001, 0x0000)", "glBlendFunc(0x0001, 0x0001)"}},
      {"alphaFunc compares the threshold, always GL_GREATER",
       [](CGLStateCache& c) { c.alphaFunc(0.5f); c.alphaFunc(0.25f); c.alphaFunc(0.25f); },
       {"glAlphaFunc(0x0204, 0.25)"}},
      {"a new key with equal floats is sent",
       [&](CGLStateCache& c) { c.setDiffuse(0xFFFFFFFE, white); },
       {"glMaterialfv(0x0408, 0x1201, {1,1,1,1})"}},
      {"the same key with other floats is not",
       [&](CGLStateCache& c) { c.setDiffuse(0xFFFFFFFF, red); c.setAmbient(0xFFFFFFFF, red);
                               // The reset left key 0xFFFFFFFF for diffuse and ambient and
                               // 0x000000FF for emissive and specular. The key alone decides, so
                               // red floats under an unchanged key are not sent; a caller with a
                               // new colour has to bring a new key.
                               c.setEmissive(0x000000FF, red); c.setSpecular(0x000000FF, red); },
       {}},
      {"each colour its own parameter",
       [&](CGLStateCache& c) { c.setEmissive(1, red); c.setAmbient(2, red); c.setSpecular(3, red);
                               // Shininess has no key and is compared by value: 1 is what the
                               // reset left, so just the 8 is sent.
                               c.setShininess(1.0f); c.setShininess(8.0f); },
       {"glMaterialfv(0x0408, 0x1600, {1,0,0,1})", "glMaterialfv(0x0408, 0x1200, {1,0,0,1})",
        "glMaterialfv(0x0408, 0x1202, {1,0,0,1})", "glMaterialf(0x0408, 0x1601, 8)"}},
      {"colour material off re-sends the reset diffuse key",
       [](CGLStateCache& c) { c.enableVertexColorLighted(true); c.enableVertexColorLighted(true);
                              // While colour material is on, OpenGL overwrites the diffuse
                              // material with vertex colours. The cached key then no longer tells
                              // what OpenGL holds, so turning it off has to send the diffuse
                              // colour again.
                              c.enableVertexColorLighted(false); },
       {"glEnable(0x0B57)", "glColorMaterial(0x0408, 0x1201)", "glDisable(0x0B57)",
        "glMaterialfv(0x0408, 0x1201, {1,1,1,1})"}},
      {"colour material off derives the floats from the key",
       [&](CGLStateCache& c) { c.setDiffuse(0x336699CC, white); c.enableVertexColorLighted(true);
                               // The key is read as RGBA from the highest byte down, each byte
                               // over 255: 0x33 is 51 and gives 0.2, 0x66 gives 0.4, 0x99 gives
                               // 0.6 and 0xCC gives 0.8. The white floats passed with the key do
                               // not come back.
                               c.enableVertexColorLighted(false); },
       {"glMaterialfv(0x0408, 0x1201, {1,1,1,1})", "glEnable(0x0B57)", "glColorMaterial(0x0408, 0x1201)",
        "glDisable(0x0B57)", "glMaterialfv(0x0408, 0x1201, {0.2,0.4,0.6,0.8})"}},
      {"setDepthRange(0.25) sends a far value of 1.25",
       [](CGLStateCache& c) { c.setDepthRange(0.25f); c.setDepthRange(0.25f); c.setDepthRange(0); },
       {"glDepthRange(0.25, 1.25)", "glDepthRange(0, 1)"}},
      {"texture generation acts on the active unit",
       [](CGLStateCache& c) { c.activeTextureARB(1); c.activeTextureARB(1); c.enableTexGen(1, true);
                              // Sphere mapping is the mode the reset left, so that request sends
                              // nothing.
                              c.enableTexGen(1, true); c.setTexGenMode(1, GL_SPHERE_MAP);
                              // The reflection map is sent for S, T and R, three calls, and
                              // switching generation on or off takes three more, one for each
                              // coordinate.
                              c.setTexGenMode(1, GL_REFLECTION_MAP_ARB); c.enableTexGen(1, false); },
       {"glActiveTextureARB(0x84C1)", "glEnable(0x0C60)", "glEnable(0x0C61)", "glEnable(0x0C62)",
        "glTexGeni(0x2000, 0x2500, 0x8512)", "glTexGeni(0x2001, 0x2500, 0x8512)",
        "glTexGeni(0x2002, 0x2500, 0x8512)", "glDisable(0x0C60)", "glDisable(0x0C61)", "glDisable(0x0C62)"}},
      {"per-unit setters select their stage's unit only when they send",
       [&](CGLStateCache& c) { c.enableTexGen(2, false); c.setTexGenMode(2, GL_SPHERE_MAP);
                               // The first three requests repeat what the reset left, so they do
                               // not even select their units. The first unit switch comes from
                               // enableTexGen(2, true).
                               c.setTextureMode(3, CGLStateCache::TextureDisabled);
                               c.enableTexGen(2, true); c.setTextureMode(3, CGLStateCache::Texture2D);
                               c.setTexGenMode(3, GL_SPHERE_MAP);
                               // texEnvParam and texEnvi share one cached value: the first sends
                               // GL_MODULATE for unit 1, and the texEnvi after it finds the value
                               // unchanged.
                               c.texEnvParam(1, CGLStateCache::EnvMode, GL_TEXTURE_ENV_MODE, GL_MODULATE);
                               c.texEnvi(1, GL_TEXTURE_ENV_MODE, GL_MODULATE); c.texEnvColor(0, red); },
       {"glActiveTextureARB(0x84C2)", "glEnable(0x0C60)", "glEnable(0x0C61)", "glEnable(0x0C62)",
        "glActiveTextureARB(0x84C3)", "glEnable(0x0DE1)", "glActiveTextureARB(0x84C1)",
        "glTexEnvi(0x2300, 0x2200, 0x2100)", "glActiveTextureARB(0x84C0)", "glTexEnvfv(0x2300, 0x2201, {1,0,0,1})"}},
      {"texture generation is cached per stage",
       [](CGLStateCache& c) { c.enableTexGen(0, true); c.activeTextureARB(2); c.enableTexGen(2, true); },
       {"glEnable(0x0C60)", "glEnable(0x0C61)", "glEnable(0x0C62)", "glActiveTextureARB(0x84C2)",
        "glEnable(0x0C60)", "glEnable(0x0C61)", "glEnable(0x0C62)"}},
      {"client arrays",
       [](CGLStateCache& c) { c.enableVertexArray(true); c.enableVertexArray(true); c.enableNormalArray(true);
                              c.enableColorArray(true); c.enableSecondaryColorArray(true);
                              // Attribute array 3 is sent as client state
                              // GL_VERTEX_ATTRIB_ARRAY0_NV + 3, which is 0x8650 + 3 = 0x8653.
                              c.enableColorArray(false); c.enableVertexAttribArray(3, true);
                              c.enableVertexAttribArray(3, true); },
       {"glEnableClientState(0x8074)", "glEnableClientState(0x8075)", "glEnableClientState(0x8076)",
        "glEnableClientState(0x845E)", "glDisableClientState(0x8076)", "glEnableClientState(0x8653)"}},
      {"texture coordinate arrays follow the client active stage",
       [](CGLStateCache& c) { c.enableTexCoordArray(true); c.clientActiveTextureARB(1);
                              // Stage 0 kept its array on while stage 1 was selected, so going
                              // back costs the stage switch and no second enable.
                              c.enableTexCoordArray(true); c.clientActiveTextureARB(0); c.enableTexCoordArray(true); },
       {"glEnableClientState(0x8078)", "glClientActiveTextureARB(0x84C1)", "glEnableClientState(0x8078)",
        "glClientActiveTextureARB(0x84C0)"}},
      {"stage and attribute indices out of range are refused",
       [&](CGLStateCache& c) { c.activeTextureARB(4); c.enableTexGen(4, true); c.clientActiveTextureARB(7);
                              // Stage 3 is used by an earlier case, so stage 4 is the first index
                              // past the end.
                              c.enableVertexAttribArray(16, true); c.setTextureMode(4, CGLStateCache::Texture2D);
                              c.texEnvColor(4, red); c.texEnvi(4, GL_RGB_SCALE_EXT, 2);
                              // This form takes no stage and acts on the active unit. The refused
                              // activeTextureARB(4) left unit 0 active, so the enable arrives
                              // without a unit switch before it.
                              c.setTextureMode(CGLStateCache::Texture2D); },
       {"glEnable(0x0DE1)"}},
  };
  for (auto& c : cases) {
    // A fresh cache for each case keeps one script's state from hiding or adding calls in the
    // next.
    CGLStateCache cache;
    cache.initCache(true);
    cache.forceDefaults(4);
    Rec.clear();
    c.run(cache);
    EXPECT_EQ(c.expected, Rec.calls()) << c.name;
  }
}

// A change of target turns the old one off before the new one on. Without cube maps a cube request
// sends glDisable(GL_TEXTURE_2D), again when repeated, and a later Texture2D request still gives
// its glEnable.
TEST_F(StateCache, TextureModeSwitchesTargetsWithAndWithoutCubeMaps) {
  struct {
    const char* name;
    bool cubeMaps;
    std::vector<CGLStateCache::TTextureMode> modes;
    TLines expected;
  } cases[] = {
      {"2D, cube, 2D, off with cube maps", true,
       {CGLStateCache::Texture2D, CGLStateCache::TextureCubeMap, CGLStateCache::Texture2D,
        CGLStateCache::TextureDisabled},
       {"glEnable(0x0DE1)", "glDisable(0x0DE1)", "glEnable(0x8513)", "glDisable(0x8513)", "glEnable(0x0DE1)",
        "glDisable(0x0DE1)"}},
      {"cube without support leaves the stage untextured", false,
       {CGLStateCache::TextureCubeMap, CGLStateCache::TextureCubeMap, CGLStateCache::Texture2D},
       {"glDisable(0x0DE1)", "glDisable(0x0DE1)", "glEnable(0x0DE1)"}},
      {"repeating a mode calls nothing", true, {CGLStateCache::TextureDisabled}, {}},
  };
  for (auto& c : cases) {
    // The reset puts unit 0 back to TextureDisabled, the state from which the expected lists
    // start.
    start(c.cubeMaps);
    for (auto m : c.modes) Cache.setTextureMode(m);
    EXPECT_EQ(c.expected, Rec.calls()) << c.name;
    // Unit 0 is active after the reset, so the modes set without a stage are read back from stage
    // 0. The requested mode is remembered even if it was a cube.
    EXPECT_EQ(c.modes.back(), Cache.getTextureMode(0)) << c.name;
  }
}

TEST_F(StateCache, ForceDefaultsSendsTheWholeResetInOrder) {
  // Disturb everything first, so the reset cannot lean on equal cached values.
  const float red[4] = {1, 0, 0, 1};
  Cache.enableBlend(true);
  Cache.blendFunc(GL_ONE, GL_ONE);
  Cache.setDiffuse(0x12345678, red);
  Cache.activeTextureARB(1);
  Cache.setTextureMode(CGLStateCache::Texture2D);
  Cache.setDepthRange(0.5f);
  Rec.clear();

  // The values are sent whatever the cache holds, and two stages are reset although start() had
  // reset four.
  Cache.forceDefaults(2);
  // Colour material goes off before the material colours, since while it is on OpenGL would not
  // keep the diffuse value sent. Each stage's block begins by selecting its unit, and unit 0 is
  // selected again once the stages are done.
  const TLines expected = {
      "glDisable(0x0BE2)", "glEnable(0x0B44)", "glDisable(0x0BC0)", "glDisable(0x0B50)", "glDepthMask(1)",
      "glBlendFunc(0x0302, 0x0303)", "glDepthFunc(0x0203)", "glAlphaFunc(0x0204, 0.5)",
      "glDisable(0x0B57)",
      "glMaterialfv(0x0408, 0x1600, {0,0,0,1})", "glMaterialfv(0x0408, 0x1200, {1,1,1,1})",
      "glMaterialfv(0x0408, 0x1201, {1,1,1,1})", "glMaterialfv(0x0408, 0x1202, {0,0,0,1})",
      "glMaterialf(0x0408, 0x1601, 1)",
      "glActiveTextureARB(0x84C0)", "glDisable(0x0DE1)", "glDisable(0x8513)",
      "glTexGeni(0x2000, 0x2500, 0x2402)", "glTexGeni(0x2001, 0x2500, 0x2402)",  // R takes no sphere map
      "glDisable(0x0C60)", "glDisable(0x0C61)", "glDisable(0x0C62)",
      "glActiveTextureARB(0x84C1)", "glDisable(0x0DE1)", "glDisable(0x8513)",
      "glTexGeni(0x2000, 0x2500, 0x2402)", "glTexGeni(0x2001, 0x2500, 0x2402)",  // R takes no sphere map
      "glDisable(0x0C60)", "glDisable(0x0C61)", "glDisable(0x0C62)",
      "glActiveTextureARB(0x84C0)", "glClientActiveTextureARB(0x84C0)",
      "glDepthRange(0, 1)",
  };
  EXPECT_EQ(expected, Rec.calls());

  // Without cube maps no cube target is touched.
  start(false);
  Cache.forceDefaults(1);
  // An answer of -1 means the call was not recorded.
  EXPECT_EQ(-1, Rec.indexOf("glDisable(0x8513)"));
  // The first call opens the block of stage 0 and the second is the return to unit 0 at the end;
  // both are sent although unit 0 was active already.
  EXPECT_EQ((TLines{"glActiveTextureARB(0x84C0)", "glActiveTextureARB(0x84C0)"}), Rec.callsNamed("glActiveTextureARB"));
}

// What the reset leaves alone in OpenGL has to stay in the cache too. Were those cached values
// forgotten, repeated requests would send calls; were they replaced by defaults, needed calls
// would be lost.
TEST_F(StateCache, ForceDefaultsKeepsStagesBeyondItsCountAndTheClientArrays) {
  // Stages 2 and 3 get values unlike the defaults, so that a reset reaching them would show up
  // below.
  for (uint32_t stage = 2; stage < 4; ++stage) {
    Cache.activeTextureARB(stage);
    Cache.setTextureMode(CGLStateCache::Texture2D);
    Cache.enableTexGen(stage, true);
    Cache.setTexGenMode(stage, GL_OBJECT_LINEAR);
  }
  Cache.enableVertexArray(true);
  Cache.clientActiveTextureARB(1);
  Cache.enableTexCoordArray(true);
  // Covers stages 0 and 1, so the two prepared above lie beyond the count.
  Cache.forceDefaults(2);
  Rec.clear();

  // Stages 2 and 3 kept their modes: repeating them calls only the unit switches.
  for (uint32_t stage = 2; stage < 4; ++stage) {
    Cache.activeTextureARB(stage);
    Cache.setTextureMode(CGLStateCache::Texture2D);
    Cache.enableTexGen(stage, true);
    Cache.setTexGenMode(stage, GL_OBJECT_LINEAR);
  }
  // The client arrays stayed as OpenGL has them.
  Cache.enableVertexArray(true);
  Cache.clientActiveTextureARB(1);
  Cache.enableTexCoordArray(true);
  // The reset had returned both the active unit and the client stage to 0, so the three switches
  // are real changes. The modes, generation settings and arrays repeat cached values and add
  // nothing.
  EXPECT_EQ((TLines{"glActiveTextureARB(0x84C2)", "glActiveTextureARB(0x84C3)", "glClientActiveTextureARB(0x84C1)"}),
            Rec.calls());

  // initCache forgets the client arrays, as a fresh context has them all off.
  Cache.initCache(true);
  Rec.clear();
  // The same two requests that were silent above are sent now.
  Cache.enableVertexArray(true);
  Cache.enableTexCoordArray(true);
  EXPECT_EQ((TLines{"glEnableClientState(0x8074)", "glEnableClientState(0x8078)"}), Rec.calls());
}

// ---- Ownership: no other driver source makes the calls the cache owns ----

std::string readFile(const std::string& path) {
  // Binary mode hands over the bytes unchanged. A file that cannot be opened gives an empty
  // string.
  std::ifstream in(path.c_str(), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The argument text of each call of `name` (".name(" through its closing parenthesis).
std::vector<std::string> callArguments(const std::string& text, const std::string& name) {
  std::vector<std::string> out;
  const std::string open = name + "(";
  // The parenthesis is part of the search text, so a search for glEnable does not stop at
  // glEnableClientState.
  for (size_t pos = text.find(open); pos != std::string::npos; pos = text.find(open, pos + 1)) {
    // At the start of the text there is no character before the name, so a blank stands in and the
    // match is passed over.
    const char before = pos ? text[pos - 1] : ' ';
    if (before != '.' && before != '>') continue;  // only calls through the entry table
    // The count starts at 1 for the parenthesis already matched. In "f(a), b)" the inner pair
    // takes it to 2 and back, and the last one ends the argument, giving "f(a), b".
    size_t i = pos + open.size(), depth = 1;
    std::string arg;
    for (; i < text.size() && depth; ++i) {
      if (text[i] == '(') ++depth;
      if (text[i] == ')' && --depth == 0) break;
      arg += text[i];
    }
    out.push_back(arg);
  }
  return out;
}

// Finds the calls the cache owns in `text`; answers one line per offence.
std::vector<std::string> ownedCalls(const std::string& text) {
  // These belong to the cache whatever their arguments. glEnable and its kin also serve states the
  // cache does not hold, so for them the first argument decides.
  static const char* const kAlways[] = {"glBlendFunc", "glDepthFunc", "glAlphaFunc", "glDepthMask",
                                        "glDepthRange", "glMaterialfv", "glMaterialf", "glColorMaterial",
                                        "glTexGeni", "glActiveTextureARB", "glClientActiveTextureARB",
                                        "glEnableVertexAttribArrayARB", "glDisableVertexAttribArrayARB"};
  static const char* const kCaps[] = {"GL_BLEND", "GL_CULL_FACE", "GL_ALPHA_TEST", "GL_LIGHTING",
                                      "GL_COLOR_MATERIAL", "GL_TEXTURE_2D", "GL_TEXTURE_CUBE_MAP_ARB",
                                      "GL_TEXTURE_GEN_S", "GL_TEXTURE_GEN_T", "GL_TEXTURE_GEN_R"};
  static const char* const kArrays[] = {"GL_VERTEX_ARRAY", "GL_NORMAL_ARRAY", "GL_COLOR_ARRAY",
                                        "GL_SECONDARY_COLOR_ARRAY_EXT", "GL_TEXTURE_COORD_ARRAY",
                                        "GL_VERTEX_ATTRIB_ARRAY"};
  std::vector<std::string> found;
  // Results come grouped by the order of these searches and not by their place in the text, which
  // matters to whoever compares the list.
  for (const char* name : kAlways)
    for (const std::string& arg : callArguments(text, name)) found.push_back(std::string(name) + "(" + arg + ")");
  // Reports calls of `name` whose first argument is one of the `n` owned names. The test is made
  // on a copy without leading blanks, while the report keeps the argument as written.
  auto withArgs = [&](const char* name, const char* const* owned, size_t n) {
    for (const std::string& arg : callArguments(text, name)) {
      std::string a = arg;
      a.erase(0, a.find_first_not_of(" \t\n"));
      // A matching prefix is not enough: GL_TEXTURE_2D_ARRAY_X starts with GL_TEXTURE_2D but goes
      // on with an underscore, so it is another name. GL_VERTEX_ATTRIB_ARRAY is exempt because an
      // index follows it directly, as in GL_VERTEX_ATTRIB_ARRAY0_NV.
      for (size_t i = 0; i < n; ++i) {
        const std::string tok = owned[i];
        // Whole identifier, or the attribute array prefix.
        if (a.compare(0, tok.size(), tok) == 0 &&
            (a.size() == tok.size() || !(std::isalnum((unsigned char)a[tok.size()]) || a[tok.size()] == '_') ||
             tok == "GL_VERTEX_ATTRIB_ARRAY"))
          found.push_back(std::string(name) + "(" + arg + ")");
      }
    }
  };
  static const char* const kEnv[] = {"GL_TEXTURE_ENV"};  // not GL_TEXTURE_SHADER_NV
  withArgs("glTexEnvi", kEnv, 1);
  withArgs("glTexEnvfv", kEnv, 1);
  withArgs("glEnable", kCaps, sizeof(kCaps) / sizeof(kCaps[0]));
  withArgs("glDisable", kCaps, sizeof(kCaps) / sizeof(kCaps[0]));
  withArgs("glEnableClientState", kArrays, sizeof(kArrays) / sizeof(kArrays[0]));
  withArgs("glDisableClientState", kArrays, sizeof(kArrays) / sizeof(kArrays[0]));
  return found;
}

TEST(StateCacheOwnership, TheScannerFindsOwnedCallsOnly) {
  // Owned calls are mixed with near misses: longer names with an owned prefix, caps outside the
  // list, another glTexEnvi target and a comment naming the cache's methods.
  const std::string sample =
      "gl().glEnable(GL_BLEND);\n"
      "g.glDisable( GL_TEXTURE_2D );\n"
      "gl().glEnable(GL_TEXTURE_2D_ARRAY_X);\n"  // another cap, same prefix
      "gl().glEnable(GL_NORMALIZE); gl().glDisable(GL_FOG); gl().glEnable(GL_LIGHT0 + i);\n"
      "gl().glEnableClientState(GL_VERTEX_ARRAY_RANGE_NV);\n"
      "gl().glEnableClientState(GL_VERTEX_ATTRIB_ARRAY0_NV + i);\n"
      "t->glBlendFunc(a, b); gl().glTexGenfv(GL_S, GL_OBJECT_PLANE, p);\n"
      "gl().glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, v); gl().glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, f);\n"
      "gl().glTexEnvi(GL_TEXTURE_SHADER_NV, GL_SHADER_OPERATION_NV, op);\n"  // NV texture shaders: not the cache's
      "// _StateCache.blendFunc(a, b) and enableBlend(true) are the right way\n";
  // Grouped as the scanner searches: unconditional calls, texture environment, enables, disables,
  // then client arrays.
  const TLines expected = {"glBlendFunc(a, b)", "glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB_EXT, v)",
                           "glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, f)", "glEnable(GL_BLEND)",
                           "glDisable( GL_TEXTURE_2D )", "glEnableClientState(GL_VERTEX_ATTRIB_ARRAY0_NV + i)"};
  EXPECT_EQ(expected, ownedCalls(sample));
}

TEST(StateCacheOwnership, NoOtherDriverSourceMakesTheCallsTheCacheOwns) {
  // The sources are read at run time, so the test needs the root of the source tree in its
  // environment.
  const char* root = std::getenv("QX_SOURCE_DIR");
  ASSERT_TRUE(root != nullptr) << "QX_SOURCE_DIR is not set";
  const std::string dir = std::string(root) + "/3d/driver/opengl";
  DIR* d = opendir(dir.c_str());
  ASSERT_TRUE(d != nullptr) << dir;
  int scanned = 0;
  std::vector<std::string> offences;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    // The length test comes first because the subtractions below would wrap on a shorter name;
    // names of four characters or fewer are passed over.
    const bool source = name.size() > 4 && (name.compare(name.size() - 4, 4, ".cpp") == 0 ||
                                            name.compare(name.size() - 2, 2, ".h") == 0);
    // Tests and benchmarks may make the bare calls.
    if (!source || name.find("_test.cpp") != std::string::npos || name.find("_bench.cpp") != std::string::npos)
      continue;
    // The cache itself, and the entry table and recorder that only forward calls.
    if (name.compare(0, 20, "driver_opengl_state.") == 0 || name.compare(0, 3, "gl_") == 0) continue;
    // Counted so that a directory without a matching source fails the test instead of passing with
    // no offences.
    ++scanned;
    for (const std::string& call : ownedCalls(readFile(dir + "/" + name))) offences.push_back(name + ": " + call);
  }
  closedir(d);
  EXPECT_GT(scanned, 0);
  EXPECT_EQ(TLines(), offences) << "go through _StateCache instead";
}

}  // namespace
}  // namespace QX3D
