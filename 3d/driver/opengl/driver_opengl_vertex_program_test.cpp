// Vertex programs against the recording stand-in: the NV path exactly as the
// driver makes its calls when the card offers NV_vertex_program, the ARB path
// that runs translated programs in its place, and neither when both are
// missing or forbidden.
#include "3d/driver/opengl/driver_opengl_vertex_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "3d/driver/opengl/driver_opengl_vertex_program_translate.h"
#include "3d/driver/opengl/driver_test_rig.h"
#include "3d/material.h"
#include "3d/vertex_program.h"

namespace QX3D {
namespace {

typedef std::vector<std::string> TLines;

const char* const kValid = "!!VP1.0\nDP4 o[HPOS].x, c[0], v[OPOS];\nMOV o[COL0], v[COL0];\nEND\n";

struct CProgramRig : public CDriverRig {
  enum TPath { None, NV, ARB };
  explicit CProgramRig(TPath path) {
    Drv._Extensions.NVVertexProgram = path == NV;
    Drv._Extensions.ARBVertexProgram = path == ARB;
    Drv._StateCache.useArbVertexAttribArrays(path == ARB);
  }
  ~CProgramRig() {
    for (CVertexProgramCode* p : Programs) delete p;
  }
  CVertexProgramCode& program(const std::string& text) {
    Programs.push_back(new CVertexProgramCode(text));
    return *Programs.back();
  }
  std::vector<CVertexProgramCode*> Programs;
};

// The calls of program activation.
const std::set<std::string>& activationCalls() {
  static const std::set<std::string> names = {
      "glEnable",      "glDisable",       "glGenProgramsNV",    "glLoadProgramNV",   "glBindProgramNV",
      "glGetIntegerv", "glGenProgramsARB", "glBindProgramARB", "glProgramStringARB"};
  return names;
}

// Constants 3 and 4 (doubles), 5 (floats), 7 (double vector), 10 (vector),
// 11 (4 doubles) and 12 (4 floats).
void setEveryKindOfConstant(CDriverGL& drv) {
  const double d[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const float f[4] = {1, 2, 3, 4};
  drv.setVertexProgramConstantsDouble(3, 2, d);
  drv.setVertexProgramConstantsFloat(5, 1, f);
  drv.setVertexProgramConstantVectorDouble(7, CVector3d(1, 2, 3));
  drv.setVertexProgramConstantVector(10, CVector3f(1, 2, 3));
  drv.setVertexProgramConstant4d(11, 1, 2, 3, 4);
  drv.setVertexProgramConstant4f(12, 5, 6, 7, 8);
}

TEST(VertexProgramNV, LoadedOnceThenBound) {
  CProgramRig r(CProgramRig::NV);
  EXPECT_TRUE(r.Drv.supportsVertexProgram());
  CVertexProgramCode& p = r.program(kValid);
  EXPECT_TRUE(r.Drv.activateVertexProgram(&p));
  EXPECT_TRUE(r.Drv.activateVertexProgram(&p));
  EXPECT_TRUE(r.Drv.activateVertexProgram(nullptr));
  const std::string len = std::to_string(std::string(kValid).size());
  EXPECT_EQ((TLines{"glEnable(0x8620)", "glGenProgramsNV(1, ptr)", "glLoadProgramNV(0x8620, 0, " + len + ", ptr)",
                    "glGetIntegerv(0x864B, ptr)", "glBindProgramNV(0x8620, 0)",
                    "glBindProgramNV(0x8620, 0)", "glDisable(0x8620)"}),
            r.among(activationCalls()));
  ASSERT_TRUE(p._DrvInfo);
  EXPECT_EQ(1u, r.Drv._VtxPrgDrvInfos.size());
}

// Where the card reports an error, the log gives its line and character;
// the program then stays failed.
TEST(VertexProgramNV, SyntaxErrorsArePlacedAndTheProgramStaysFailed) {
  const std::string text = "!!VP1.0\nMOV o[HPOS], v[0];\nFOO R0;\nEND";
  const struct {
    int Position;
    int Line, Character;
  } cases[] = {
      {0, 1, 1},
      {int(text.find("FOO")), 3, 1},
      {int(text.find("v[0]")), 2, 14},
      {int(text.find("\nFOO")), 2, 19},  // the newline itself ends line 2
      {int(text.size()) + 10, 4, 4},     // past the end: counted to the end
  };
  for (const auto& c : cases) {
    CProgramRig r(CProgramRig::NV);
    r.Rec.claimInteger(GL_PROGRAM_ERROR_POSITION_NV, c.Position);
    CVertexProgramCode& p = r.program(text);
    CInfoLogLines log;
    EXPECT_FALSE(r.Drv.activateVertexProgram(&p));
    EXPECT_EQ((TLines{"Vertex program syntax error line " + std::to_string(c.Line) + " character " +
                      std::to_string(c.Character) + "\n\n"}),
              log.Lines)
        << c.Position;
    EXPECT_EQ("glDisable(0x8620)", r.among(activationCalls()).back());
    r.Rec.clear();
    // Activated again: still false, nothing loaded, the target left off.
    EXPECT_FALSE(r.Drv.activateVertexProgram(&p));
    EXPECT_EQ(TLines(), r.among(activationCalls()));
    EXPECT_FALSE(r.Drv.isVertexProgramEnabled());
    EXPECT_EQ(1u, log.Lines.size());
  }
}

TEST(VertexProgramNV, ConstantsTrackingAndTwoSidedColour) {
  CProgramRig r(CProgramRig::NV);
  r.Drv.setupViewMatrix(QXMISC::CMatrix4());
  setEveryKindOfConstant(r.Drv);
  r.Drv.setupModelMatrix(QXMISC::CMatrix4());
  r.Drv.trackVertexProgramMatrix(4, 2, 3);
  r.Drv.trackVertexProgramMatrix(8, 0, 0);
  r.Drv.trackVertexProgramMatrix(12, 1, 1);
  r.Drv.trackVertexProgramMatrix(16, 2, 2);
  r.Drv.enableVertexProgramTwoSidedColor(true);
  r.Drv.enableVertexProgramTwoSidedColor(false);
  EXPECT_EQ((TLines{"glProgramParameters4dvNV(0x8620, 3, 2, ptr)", "glProgramParameters4fvNV(0x8620, 5, 1, ptr)",
                    "glProgramParameter4dNV(0x8620, 7, 1, 2, 3, 0)", "glProgramParameter4fNV(0x8620, 10, 1, 2, 3, 0)",
                    "glProgramParameter4dNV(0x8620, 11, 1, 2, 3, 4)", "glProgramParameter4fNV(0x8620, 12, 5, 6, 7, 8)",
                    // The pending model-view reaches OpenGL before the first snapshot.
                    "glLoadMatrixf({1,0,0,0,0,0,-1,0,0,1,0,0,0,0,0,1})",
                    "glTrackMatrixNV(0x8620, 4, 0x8629, 0x862D)", "glTrackMatrixNV(0x8620, 4, 0x0000, 0x862A)",
                    "glTrackMatrixNV(0x8620, 8, 0x1700, 0x862A)", "glTrackMatrixNV(0x8620, 8, 0x0000, 0x862A)",
                    "glTrackMatrixNV(0x8620, 12, 0x1701, 0x862B)", "glTrackMatrixNV(0x8620, 12, 0x0000, 0x862A)",
                    "glTrackMatrixNV(0x8620, 16, 0x8629, 0x862C)", "glTrackMatrixNV(0x8620, 16, 0x0000, 0x862A)",
                    "glEnable(0x8643)", "glDisable(0x8643)"}),
            r.among({"glProgramParameters4dvNV", "glProgramParameters4fvNV", "glProgramParameter4dNV",
                     "glProgramParameter4fNV", "glLoadMatrixf", "glTrackMatrixNV", "glEnable", "glDisable"}));
}

// A parameter sent again with the value it holds does not reach OpenGL; a
// tracked matrix (which OpenGL writes itself on the NV path) and a new value
// do.  The program switch is the driver's own: OpenGL is never asked for it.
TEST(VertexProgramParameters, UnchangedValuesAreNotSentAgain) {
  for (CProgramRig::TPath path : {CProgramRig::NV, CProgramRig::ARB}) {
    CProgramRig r(path);
    const char* single = path == CProgramRig::NV ? "glProgramParameter4fNV" : "glProgramEnvParameter4fARB";
    const float block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int twice = 0; twice < 2; ++twice) {
      r.Drv.setVertexProgramConstant4f(4, 1, 2, 3, 4);
      r.Drv.setVertexProgramConstantVector(5, CVector3f(1, 2, 3));
      r.Drv.setVertexProgramConstant4d(6, 0.1, 2, 3, 4);  // compared as the float OpenGL keeps
      r.Drv.setVertexProgramConstantsFloat(7, 2, block);
      r.Drv.setVertexProgramConstant4f(200, 1, 2, 3, 4);  // beyond the 96 recorded: always sent
    }
    const size_t first = r.Rec.calls().size();
    EXPECT_EQ(path == CProgramRig::NV ? 6u : 7u, first) << r.Rec.text();
    r.Drv.setVertexProgramConstant4f(4, 1, 2, 3, 5);
    r.Drv.setVertexProgramConstant4f(4, 1, 2, 3, 5);
    EXPECT_EQ(first + 1, r.Rec.calls().size()) << path;
    r.Drv.setupViewMatrix(QXMISC::CMatrix4());
    r.Drv.trackVertexProgramMatrix(4, 0, 0);
    r.Rec.clear();
    r.Drv.setVertexProgramConstant4f(4, 1, 2, 3, 5);
    EXPECT_EQ(1u, r.named(single).size()) << path << ": the matrix wrote parameter 4";
    // Drawing under a program asks OpenGL nothing.
    CVertexProgramCode& p = r.program(kValid);
    CVertexBuffer vb;
    vb.setVertexFormat(CVertexBuffer::PositionFlag);
    vb.setNumVertices(3);
    ASSERT_TRUE(r.Drv.activateVertexBuffer(vb));
    ASSERT_TRUE(r.Drv.activateVertexProgram(&p));
    ASSERT_TRUE(r.Drv.activateVertexProgram(&p));
    uint32_t tri[3] = {0, 1, 2};
    CMaterial mat;
    r.Drv.renderTriangles(mat, tri, 1);
    EXPECT_TRUE(r.Drv.isVertexProgramEnabled());
    EXPECT_TRUE(r.named("glIsEnabled").empty()) << path;
    const TLines enables = r.named("glEnable");
    EXPECT_EQ(1, std::count(enables.begin(), enables.end(), "glEnable(0x8620)")) << path;
    ASSERT_TRUE(r.Drv.activateVertexProgram(nullptr));
    EXPECT_FALSE(r.Drv.isVertexProgramEnabled());
    vb._DrvInfos.release();
  }
}

TEST(VertexProgramNone, EveryOperationIsIgnored) {
  CProgramRig r(CProgramRig::None);
  CVertexProgramCode& p = r.program(kValid);
  const float f[4] = {1, 2, 3, 4};
  EXPECT_FALSE(r.Drv.supportsVertexProgram());
  EXPECT_FALSE(r.Drv.isVertexProgramWithoutTextureShader());
  EXPECT_FALSE(r.Drv.activateVertexProgram(&p));
  EXPECT_FALSE(r.Drv.activateVertexProgram(nullptr));
  r.Drv.setVertexProgramConstantsFloat(0, 1, f);
  r.Drv.setVertexProgramConstant4f(0, 1, 2, 3, 4);
  r.Drv.trackVertexProgramMatrix(0, 2, 0);
  r.Drv.enableVertexProgramTwoSidedColor(true);
  EXPECT_EQ(TLines(), r.Rec.calls());
  EXPECT_FALSE(p._DrvInfo);
}

// ---- the ARB path ----

TEST(VertexProgramARB, TranslatedLoadedOnceThenBound) {
  CProgramRig r(CProgramRig::ARB);
  EXPECT_TRUE(r.Drv.supportsVertexProgram());
  CVertexProgramCode& p = r.program(kValid);
  EXPECT_TRUE(r.Drv.activateVertexProgram(&p));
  EXPECT_TRUE(r.Drv.activateVertexProgram(&p));
  const std::string len = std::to_string(translateVertexProgramNVToARB(kValid, r.Drv.arbProgramTarget()).Text.size());
  EXPECT_EQ((TLines{"glEnable(0x8620)", "glGenProgramsARB(1, ptr)", "glBindProgramARB(0x8620, 0)",
                    "glProgramStringARB(0x8620, 0x8875, " + len + ", ptr)", "glGetIntegerv(0x864B, ptr)",
                    "glBindProgramARB(0x8620, 0)"}),
            r.among(activationCalls()));
}

// "!!VP1.1" goes to OpenGL as it is where the card has NV_vertex_program1_1;
// on an NV card without it the program is refused with a warning, nothing
// loaded; the ARB path translates it.
TEST(VertexProgramVersion11, LoadedAsItIsTranslatedOrRefused) {
  const std::string text = "!!VP1.1\nOPTION NV_position_invariant;\nDPH o[COL0], v[3], c[1];\nEND\n";
  const struct {
    CProgramRig::TPath Path;
    bool Version11;
    bool Loaded;
  } cases[] = {{CProgramRig::NV, true, true}, {CProgramRig::NV, false, false}, {CProgramRig::ARB, false, true}};
  for (const auto& c : cases) {
    CProgramRig r(c.Path);
    r.Drv._Extensions.NVVertexProgram1_1 = c.Version11;
    CVertexProgramCode& p = r.program(text);
    CLogCapture warnings(QXMISC::WarningLog);
    EXPECT_EQ(c.Loaded, r.Drv.activateVertexProgram(&p)) << c.Path << c.Version11;
    EXPECT_EQ(c.Loaded, r.Drv.isVertexProgramEnabled());
    const TLines loads = r.among({"glLoadProgramNV", "glProgramStringARB"});
    EXPECT_EQ(c.Loaded ? 1u : 0u, loads.size()) << c.Path << c.Version11;
    if (c.Path == CProgramRig::NV && c.Version11 && !loads.empty()) {
      EXPECT_EQ("glLoadProgramNV(0x8620, 0, " + std::to_string(text.size()) + ", ptr)", loads[0]);
    }
    EXPECT_EQ(c.Loaded ? TLines()
                       : TLines{"Vertex program refused: a !!VP1.1 program needs GL_NV_vertex_program1_1 or "
                                "GL_ARB_vertex_program"},
              warnings.Lines);
  }
}

// A record detached by release belongs to no driver: the next activation
// loads the program again, on either path.
TEST(VertexProgramRecords, ARecordFromBeforeReleaseIsMadeAgain) {
  for (CProgramRig::TPath path : {CProgramRig::NV, CProgramRig::ARB}) {
    CProgramRig r(path);
    CVertexProgramCode& p = r.program(kValid);
    ASSERT_TRUE(r.Drv.activateVertexProgram(&p));
    IDriver& base = r.Drv;
    base.IDriver::release();  // what release does to the records
    ASSERT_EQ(nullptr, p._DrvInfo->_Driver);
    r.Rec.clear();
    EXPECT_TRUE(r.Drv.activateVertexProgram(&p));
    EXPECT_EQ(&r.Drv, p._DrvInfo->_Driver) << path;
    EXPECT_EQ(1u, r.named(path == CProgramRig::NV ? "glLoadProgramNV" : "glProgramStringARB").size()) << path;
  }
}

TEST(VertexProgramARB, ErrorsOfTheTextOrOfOpenGLArePlacedInTheNVText) {
  const std::string text = "!!VP1.0\nMOV o[HPOS], v[0];\n  MOV o[COL0], v[3];\nEND";
  {
    // Found by the translation: nothing reaches OpenGL.
    CProgramRig r(CProgramRig::ARB);
    CVertexProgramCode& p = r.program("!!VP1.0\nMOV o[HPOS], v[0];\nBAD;\nEND");
    CInfoLogLines log;
    EXPECT_FALSE(r.Drv.activateVertexProgram(&p));
    EXPECT_EQ((TLines{"Vertex program syntax error line 3 character 1\n\n"}), log.Lines);
    EXPECT_TRUE(r.named("glProgramStringARB").empty());
    EXPECT_FALSE(r.Drv.activateVertexProgram(&p));
    EXPECT_EQ("glDisable(0x8620)", r.among(activationCalls()).back());
  }
  {
    // Refused by OpenGL inside the second instruction: placed at its start.
    CProgramRig r(CProgramRig::ARB);
    const CVertexProgramTranslation arb = translateVertexProgramNVToARB(text, r.Drv.arbProgramTarget());
    r.Rec.claimInteger(GL_PROGRAM_ERROR_POSITION_ARB, int(arb.Text.find("MOV result.color") + 4));
    CVertexProgramCode& p = r.program(text);
    CInfoLogLines log;
    EXPECT_FALSE(r.Drv.activateVertexProgram(&p));
    EXPECT_EQ((TLines{"Vertex program syntax error line 3 character 3\n\n"}), log.Lines);
    r.Rec.clear();
    EXPECT_FALSE(r.Drv.activateVertexProgram(&p));
    EXPECT_TRUE(r.named("glProgramStringARB").empty());
  }
}

// A sound program whose translation, with NV's start values, passes the
// card's native instruction limit is refused with a warning that says so,
// and stays refused; nothing reaches OpenGL.
TEST(VertexProgramARB, TranslationsPastTheCardsInstructionLimitAreRefused) {
  CProgramRig r(CProgramRig::ARB);
  const std::string text = "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[COL0], v[3];\nEND";
  const int instructions = translateVertexProgramNVToARB(text, r.Drv.arbProgramTarget()).Instructions;
  r.Drv._Extensions.ARBMaxNativeInstructions = static_cast<uint32_t>(instructions - 1);
  CVertexProgramCode& p = r.program(text);
  CLogCapture warnings(QXMISC::WarningLog);
  CInfoLogLines info;
  for (int twice = 0; twice < 2; ++twice) {
    EXPECT_FALSE(r.Drv.activateVertexProgram(&p));
    EXPECT_FALSE(r.Drv.isVertexProgramEnabled());
  }
  EXPECT_EQ((TLines{"Vertex program refused: its translation takes " + std::to_string(instructions) +
                    " instructions with NV's start values, more than the " + std::to_string(instructions - 1) +
                    " the card runs"}),
            warnings.Lines);
  EXPECT_TRUE(info.Lines.empty()) << "no syntax error";
  EXPECT_TRUE(r.named("glProgramStringARB").empty());
}

TEST(VertexProgramARB, ConstantsAreEnvironmentParameters) {
  CProgramRig r(CProgramRig::ARB);
  setEveryKindOfConstant(r.Drv);
  EXPECT_EQ((TLines{"glProgramEnvParameter4dARB(0x8620, 3, 1, 2, 3, 4)",
                    "glProgramEnvParameter4dARB(0x8620, 4, 5, 6, 7, 8)",
                    "glProgramEnvParameter4fARB(0x8620, 5, 1, 2, 3, 4)",
                    "glProgramEnvParameter4dARB(0x8620, 7, 1, 2, 3, 0)",
                    "glProgramEnvParameter4fARB(0x8620, 10, 1, 2, 3, 0)",
                    "glProgramEnvParameter4dARB(0x8620, 11, 1, 2, 3, 4)",
                    "glProgramEnvParameter4fARB(0x8620, 12, 5, 6, 7, 8)"}),
            r.Rec.calls());
}

// The model-view of an identity view (engine to OpenGL axes) and a model
// translated by (1, 2, 3): its rows, then its columns for the transpose.
TEST(VertexProgramARB, TrackedMatricesAreTheDriversOwn) {
  CProgramRig r(CProgramRig::ARB);
  r.Drv.setupViewMatrix(QXMISC::CMatrix4());
  QXMISC::CMatrix4 model;
  model.setPos(CVector3f(1, 2, 3));
  r.Drv.setupModelMatrix(model);
  r.Drv.trackVertexProgramMatrix(8, 0, 0);
  r.Drv.trackVertexProgramMatrix(20, 0, 2);
  EXPECT_EQ((TLines{"glProgramEnvParameter4fARB(0x8620, 8, 1, 0, 0, 1)",
                    "glProgramEnvParameter4fARB(0x8620, 9, 0, 0, 1, 3)",
                    "glProgramEnvParameter4fARB(0x8620, 10, 0, -1, 0, -2)",
                    "glProgramEnvParameter4fARB(0x8620, 11, 0, 0, 0, 1)",
                    "glProgramEnvParameter4fARB(0x8620, 20, 1, 0, 0, 0)",
                    "glProgramEnvParameter4fARB(0x8620, 21, 0, 0, -1, 0)",
                    "glProgramEnvParameter4fARB(0x8620, 22, 0, 1, 0, 0)",
                    "glProgramEnvParameter4fARB(0x8620, 23, 1, 3, -2, 1)"}),
            r.named("glProgramEnvParameter4fARB"));
  EXPECT_EQ(1u, r.named("glLoadMatrixf").size());  // the pending set-up was flushed first
}

// Under a running program the values NV aliases to conventional ones go to
// the conventional arrays (those fixed function had on stay on), the
// position and the others to ARB attribute arrays; switching the program on
// or off sets the arrays up again.
TEST(VertexProgramARB, AttributeArraysFollowTheProgramSwitch) {
  CProgramRig r(CProgramRig::ARB);
  CVertexBuffer vb;
  vb.setVertexFormat(CVertexBuffer::PositionFlag | CVertexBuffer::PrimaryColorFlag | CVertexBuffer::TexCoord0Flag |
                     CVertexBuffer::WeightFlag);
  vb.setNumVertices(3);
  ASSERT_TRUE(r.Drv.activateVertexBuffer(vb));  // fixed function
  const uint32_t stride = vb.getVertexSize();
  CVertexProgramCode& p = r.program(kValid);
  r.Rec.clear();
  ASSERT_TRUE(r.Drv.activateVertexProgram(&p));
  const std::string s = std::to_string(stride);
  const std::set<std::string> arrays = {"glEnableClientState",          "glDisableClientState",
                                        "glClientActiveTextureARB",     "glEnableVertexAttribArrayARB",
                                        "glDisableVertexAttribArrayARB", "glVertexAttribPointerARB",
                                        "glVertexPointer",              "glNormalPointer",
                                        "glColorPointer",               "glTexCoordPointer"};
  EXPECT_EQ((TLines{"glDisableClientState(0x8074)", "glEnableVertexAttribArrayARB(0)",
                    "glVertexAttribPointerARB(0, 3, 0x1406, 0, " + s + ", ptr)", "glClientActiveTextureARB(0x84C0)",
                    "glTexCoordPointer(2, 0x1406, " + s + ", ptr)", "glClientActiveTextureARB(0x84C1)",
                    "glClientActiveTextureARB(0x84C2)", "glClientActiveTextureARB(0x84C3)",
                    "glColorPointer(4, 0x1401, " + s + ", ptr)", "glEnableVertexAttribArrayARB(1)",
                    "glVertexAttribPointerARB(1, 4, 0x1406, 0, " + s + ", ptr)"}),
            r.among(arrays));
  r.Rec.clear();
  ASSERT_TRUE(r.Drv.activateVertexProgram(&p));  // already running: nothing to set up
  EXPECT_TRUE(r.named("glVertexAttribPointerARB").empty());
  ASSERT_TRUE(r.Drv.activateVertexProgram(nullptr));
  EXPECT_EQ((TLines{"glDisableVertexAttribArrayARB(0)", "glDisableVertexAttribArrayARB(1)"}),
            r.named("glDisableVertexAttribArrayARB"));
  EXPECT_TRUE(r.named("glDisableClientState").empty()) << "the colour and UV arrays stay on";
  EXPECT_EQ(1u, r.named("glVertexPointer").size());
  vb._DrvInfos.release();
}

// Detection: ARB_vertex_program stands in only when NV_vertex_program is
// missing, and the engine's forbidding request turns both off.
TEST(VertexProgramDetection, ArbStandsInForNVUnlessForbidden) {
  const struct {
    const char* Extensions;
    bool Forbid;
    bool NV, ARB, WithoutTextureShader, NV1_1;
  } cases[] = {
      {"GL_ARB_vertex_program", false, false, true, true, false},
      {"GL_ARB_vertex_program GL_NV_texture_shader", false, false, true, false, false},
      {"GL_NV_vertex_program GL_ARB_vertex_program", false, true, false, true, false},
      {"GL_NV_vertex_program GL_NV_vertex_program1_1", false, true, false, true, true},
      {"GL_NV_vertex_program GL_NV_vertex_program1_1", true, false, false, false, false},
      {"GL_NV_vertex_program GL_ARB_vertex_program", true, false, false, false, false},
      {"", false, false, false, false, false},
  };
  for (const auto& c : cases) {
    CGlRecorder rec;
    rec.install();
    rec.claimString(GL_VERSION, "1.5.0");
    rec.claimString(GL_EXTENSIONS, c.Extensions);
    CGlExtensions ext;
    ext.ForbidNVVertexProgram = c.Forbid;
    registerGlExtensions(ext);
    EXPECT_EQ(c.NV, ext.NVVertexProgram) << c.Extensions;
    EXPECT_EQ(c.ARB, ext.ARBVertexProgram) << c.Extensions;
    EXPECT_EQ(c.WithoutTextureShader, ext.NVVertexProgramWithoutTextureShader) << c.Extensions;
    EXPECT_EQ(c.NV1_1, ext.NVVertexProgram1_1) << c.Extensions;
  }
}

}  // namespace
}  // namespace QX3D
