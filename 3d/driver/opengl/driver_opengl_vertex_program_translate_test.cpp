// The NV to ARB vertex program translation, text to text: the whole output of
// a program that uses every register kind, the start values NV gives, and the
// table of rejected programs with the offset of their error.
#include "3d/driver/opengl/driver_opengl_vertex_program_translate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <sstream>
#include <vector>

namespace QX3D {
namespace {

TEST(VertexProgramTranslate, EveryRegisterKindMapsToItsArbForm) {
  const std::string nv =
      "!!VP1.0  # skinning\n"
      "ARL A0.x, v[1].x;\n"
      "DP4 R0.x, c[A0.x + 4], v[OPOS];\n"
      "DP4 R0.y, c[A0.x-2], v[0];\n"
      "MAD R1, -R0.xxyw, c[95].x, v[TEX7];\n"
      "MOV o[HPOS], R1;\n"
      "MOV o[COL0], v[COL0];\n"
      "MOV o[COL1], v[4];\n"
      "MOV o[BFC0], c[A0.x];\n"
      "MOV o[BFC1], c[1];\n"
      "MOV o[FOGC].x, v[FOGC].w;\n"
      "MOV o[PSIZ].x, c[2].y;\n"
      "MOV o[TEX0].xyzw, v[NRML];\n"
      "RSQ o[TEX7].xz, v[WGHT].y;\n"
      "END";
  const CVertexProgramTranslation t = translateVertexProgramNVToARB(nv);
  ASSERT_EQ(-1, t.ErrorPosition) << t.Error;
  EXPECT_EQ(
      "!!ARBvp1.0\n"
      "PARAM c[96] = { program.env[0..95] };\n"
      "TEMP R0, R1;\n"
      "ADDRESS A0;\n"
      "SWZ R0, vertex.position, 0, 0, 0, 0;\n"  // R0.z and R0.w are read before any write
      // Every result component never written: texture coordinates 1 to 6, and 7 in part.
      "SWZ result.texcoord[1], vertex.position, 0, 0, 0, 1;\n"
      "SWZ result.texcoord[2], vertex.position, 0, 0, 0, 1;\n"
      "SWZ result.texcoord[3], vertex.position, 0, 0, 0, 1;\n"
      "SWZ result.texcoord[4], vertex.position, 0, 0, 0, 1;\n"
      "SWZ result.texcoord[5], vertex.position, 0, 0, 0, 1;\n"
      "SWZ result.texcoord[6], vertex.position, 0, 0, 0, 1;\n"
      "SWZ result.texcoord[7].yw, vertex.position, 0, 0, 0, 1;\n"
      "ARL A0.x, vertex.attrib[1].x;\n"
      "DP4 R0.x, c[A0.x + 4], vertex.position;\n"
      "DP4 R0.y, c[A0.x - 2], vertex.position;\n"
      "MAD R1, -R0.xxyw, c[95].x, vertex.texcoord[7];\n"
      "MOV result.position, R1;\n"
      "MOV result.color.front.primary, vertex.color;\n"
      "MOV result.color.front.secondary, vertex.color.secondary;\n"
      "MOV result.color.back.primary, c[A0.x];\n"
      "MOV result.color.back.secondary, c[1];\n"
      "MOV result.fogcoord.x, vertex.fogcoord.w;\n"
      "MOV result.pointsize.x, c[2].y;\n"
      "MOV result.texcoord[0], vertex.normal;\n"
      "RSQ result.texcoord[7].xz, vertex.attrib[1].y;\n"
      "END\n",
      t.Text);
  // Each instruction is traced back to where it starts in the NV text.
  ASSERT_EQ(13u, t.Positions.size());
  EXPECT_EQ(nv.find("ARL"), t.Positions[0].second);
  EXPECT_EQ(nv.find("RSQ"), t.nvPosition(t.Text.find("RSQ") + 5));
  EXPECT_EQ(0u, t.nvPosition(3));
}

// NV's registers alias the conventional values: each goes to its ARB twin
// where the card feeds that twin from its array, else to a generic attribute.
TEST(VertexProgramTranslate, AttributeRegistersReadTheConventionalValuesTheCardFeeds) {
  CVertexProgramTarget full, small;
  small.TexCoordUnits = 4;
  small.SecondaryColorArray = false;
  small.FogCoordArray = false;
  const struct {
    const char* Nv;
    const char* Full;
    const char* Small;
  } cases[] = {
      {"v[OPOS]", "vertex.position", "vertex.position"},
      {"v[0]", "vertex.position", "vertex.position"},
      {"v[WGHT]", "vertex.attrib[1]", "vertex.attrib[1]"},
      {"v[NRML]", "vertex.normal", "vertex.normal"},
      {"v[3]", "vertex.color", "vertex.color"},
      {"v[COL1]", "vertex.color.secondary", "vertex.attrib[4]"},
      {"v[FOGC]", "vertex.fogcoord", "vertex.attrib[5]"},
      {"v[6]", "vertex.attrib[6]", "vertex.attrib[6]"},
      {"v[7]", "vertex.attrib[7]", "vertex.attrib[7]"},
      {"v[TEX0]", "vertex.texcoord[0]", "vertex.texcoord[0]"},
      {"v[11]", "vertex.texcoord[3]", "vertex.texcoord[3]"},
      {"v[TEX4]", "vertex.texcoord[4]", "vertex.attrib[12]"},
      {"v[TEX7]", "vertex.texcoord[7]", "vertex.attrib[15]"},
  };
  for (const auto& c : cases) {
    const std::string nv = std::string("!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[TEX0], ") + c.Nv + ";\nEND\n";
    for (const CVertexProgramTarget* t : {&full, &small}) {
      const CVertexProgramTranslation arb = translateVertexProgramNVToARB(nv, *t);
      ASSERT_EQ(-1, arb.ErrorPosition) << arb.Error;
      const std::string want = std::string("MOV result.texcoord[0], ") + (t == &full ? c.Full : c.Small) + ";\n";
      EXPECT_NE(std::string::npos, arb.Text.find(want)) << c.Nv << "\n" << arb.Text;
    }
  }
}

// NV starts every result at (0, 0, 0, 1), A0 at 0 and the temporaries at 0;
// the translation gives the ARB program those start values without a
// parameter of its own, binds only the parameters it reads (all 96 with a
// relative read) and counts its instructions.
TEST(VertexProgramTranslate, NVStartValuesWithinTheGuaranteedParameters) {
  CVertexProgramTarget twoUnits;
  twoUnits.TexCoordUnits = 2;
  const CVertexProgramTranslation t = translateVertexProgramNVToARB("!!VP1.0\nMOV o[HPOS], v[0];\nEND\n", twoUnits);
  ASSERT_EQ(-1, t.ErrorPosition) << t.Error;
  EXPECT_EQ(
      "!!ARBvp1.0\n"
      "SWZ result.color.front.primary, vertex.position, 0, 0, 0, 1;\n"
      "SWZ result.color.front.secondary, vertex.position, 0, 0, 0, 1;\n"
      "SWZ result.color.back.primary, vertex.position, 0, 0, 0, 1;\n"
      "SWZ result.color.back.secondary, vertex.position, 0, 0, 0, 1;\n"
      "SWZ result.fogcoord.x, vertex.position, 0, 0, 0, 1;\n"
      "SWZ result.pointsize.x, vertex.position, 0, 0, 0, 1;\n"
      "SWZ result.texcoord[0], vertex.position, 0, 0, 0, 1;\n"
      "SWZ result.texcoord[1], vertex.position, 0, 0, 0, 1;\n"
      "MOV result.position, vertex.position;\n"
      "END\n",
      t.Text);
  EXPECT_EQ(9, t.Instructions);
  // A relative read before any ARL reads c[0 + offset]: A0 is set to 0 first.
  const CVertexProgramTranslation rel =
      translateVertexProgramNVToARB("!!VP1.0\nMOV o[HPOS], c[A0.x + 3];\nARL A0.x, v[1].x;\nEND\n", twoUnits);
  ASSERT_EQ(-1, rel.ErrorPosition) << rel.Error;
  EXPECT_EQ(0u, rel.Text.find("!!ARBvp1.0\nPARAM c[96] = { program.env[0..95] };\nTEMP R0;\nADDRESS A0;\n"
                              "SWZ R0, vertex.position, 0, 0, 0, 0;\nARL A0.x, R0.x;\n"))
      << rel.Text;
  // Parameters: only c[] and only as far as read; no other PARAM, no literal.
  const struct {
    const char* Text;
    int Params;
  } cases[] = {
      {"!!VP1.0\nMOV o[HPOS], v[0];\nEND\n", 0},
      {"!!VP1.0\nMOV o[HPOS], c[3];\nMOV R4, R5;\nMOV o[COL0].xy, R4;\nEND\n", 4},
      {"!!VP1.0\nMOV o[HPOS], c[95];\nEND\n", 96},
      {"!!VP1.0\nARL A0.x, v[1].x;\nMOV o[HPOS], c[A0.x];\nEND\n", 96},
      {"!!VP1.0\nMOV o[HPOS], c[A0.x - 64];\nEND\n", 96},
  };
  for (const auto& c : cases) {
    const CVertexProgramTranslation arb = translateVertexProgramNVToARB(c.Text);
    ASSERT_EQ(-1, arb.ErrorPosition) << arb.Error;
    const size_t array = arb.Text.find("PARAM c[");
    EXPECT_EQ(c.Params, array == std::string::npos ? 0 : std::atoi(arb.Text.c_str() + array + 8)) << arb.Text;
    // No other parameter: no second PARAM, no literal vector.
    EXPECT_EQ(c.Params ? 1 : 0, std::count(arb.Text.begin(), arb.Text.end(), '{')) << arb.Text;
  }
}

// A card that runs fewer native instructions than the translation with its
// start values takes is told why, and gets no text.
TEST(VertexProgramTranslate, TranslationsPastTheNativeInstructionLimitAreRefused) {
  const std::string nv = "!!VP1.0\nMOV o[HPOS], v[0];\nMOV o[COL0], v[3];\nEND\n";
  CVertexProgramTarget target;
  target.TexCoordUnits = 1;  // start values: COL1, BFC0, BFC1, FOGC, PSIZ, TEX0
  for (uint32_t limit : {0u, 8u, 7u}) {
    target.MaxNativeInstructions = limit;
    const CVertexProgramTranslation t = translateVertexProgramNVToARB(nv, target);
    EXPECT_EQ(-1, t.ErrorPosition) << limit;
    EXPECT_EQ(8, t.Instructions) << limit;
    if (limit == 7) {
      EXPECT_EQ("its translation takes 8 instructions with NV's start values, more than the 7 the card runs", t.Refusal);
      EXPECT_TRUE(t.Text.empty());
    } else {
      EXPECT_TRUE(t.Refusal.empty()) << limit;
      EXPECT_FALSE(t.Text.empty()) << limit;
    }
  }
}

TEST(VertexProgramTranslate, EveryInstructionCarriesOver) {
  const char* const ops[] = {"MOV", "LIT", "MUL", "ADD", "DP3", "DP4", "DST", "MIN", "MAX", "SLT", "SGE", "MAD"};
  for (const char* op : ops) {
    const std::string name = op;
    const int sources = name == "MOV" || name == "LIT" ? 1 : name == "MAD" ? 3 : 2;
    std::string line = name + " o[HPOS], v[0]";
    for (int i = 1; i < sources; ++i) line += ", c[3]";
    const CVertexProgramTranslation t = translateVertexProgramNVToARB("!!VP1.0 " + line + "; END");
    ASSERT_EQ(-1, t.ErrorPosition) << op << ": " << t.Error;
    std::string arb = name + " result.position, vertex.position";
    for (int i = 1; i < sources; ++i) arb += ", c[3]";
    EXPECT_NE(std::string::npos, t.Text.find("\n" + arb + ";\n")) << t.Text;
  }
  for (const char* op : {"RCP", "RSQ", "EXP", "LOG"}) {
    const CVertexProgramTranslation t =
        translateVertexProgramNVToARB(std::string("!!VP1.0 MOV o[HPOS], v[0]; ") + op + " R2.w, -c[7].z; END");
    ASSERT_EQ(-1, t.ErrorPosition) << op << ": " << t.Error;
    EXPECT_NE(std::string::npos, t.Text.find(std::string("\n") + op + " R2.w, -c[7].z;\n")) << t.Text;
  }
}

// "!!VP1.1": DPH, SUB and ABS carry over, RCC becomes NV's clamped
// reciprocal, NV_position_invariant becomes ARB_position_invariant (o[HPOS]
// is then neither written nor started).  None of them exists in "!!VP1.0".
TEST(VertexProgramTranslate, Version11InstructionsAndOption) {
  for (const char* op : {"DPH", "SUB", "ABS"}) {
    const std::string name = op;
    const std::string line = name + " o[HPOS], v[0]" + (name == "ABS" ? "" : ", c[3]") + ";";
    const CVertexProgramTranslation t = translateVertexProgramNVToARB("!!VP1.1 " + line + " END");
    ASSERT_EQ(-1, t.ErrorPosition) << op << ": " << t.Error;
    const std::string arb = name + " result.position, vertex.position" + (name == "ABS" ? "" : ", c[3]") + ";\n";
    EXPECT_NE(std::string::npos, t.Text.find("\n" + arb)) << t.Text;
    const std::string v10 = "!!VP1.0 " + line + " END";
    EXPECT_EQ(static_cast<int>(v10.find(op)), translateVertexProgramNVToARB(v10).ErrorPosition) << op;
  }
  CVertexProgramTarget noTex;
  noTex.TexCoordUnits = 0;
  const std::string rcc = "!!VP1.1\nOPTION NV_position_invariant;\nRCC o[COL0].xw, -c[2].y;\nEND\n";
  const CVertexProgramTranslation t = translateVertexProgramNVToARB(rcc, noTex);
  ASSERT_EQ(-1, t.ErrorPosition) << t.Error;
  EXPECT_EQ(
      "!!ARBvp1.0\n"
      "OPTION ARB_position_invariant;\n"
      "PARAM c[3] = { program.env[0..2] };\n"
      "TEMP nvRcc;\n"
      "SWZ result.color.front.primary.yz, vertex.position, 0, 0, 0, 1;\n"
      "SWZ result.color.front.secondary, vertex.position, 0, 0, 0, 1;\n"
      "SWZ result.color.back.primary, vertex.position, 0, 0, 0, 1;\n"
      "SWZ result.color.back.secondary, vertex.position, 0, 0, 0, 1;\n"
      "SWZ result.fogcoord.x, vertex.position, 0, 0, 0, 1;\n"
      "SWZ result.pointsize.x, vertex.position, 0, 0, 0, 1;\n"
      // 2^64 and 2^-64.
      "SWZ nvRcc, vertex.position, 1, 1, 1, 1;\nADD nvRcc.x, nvRcc.x, nvRcc.x;\n"
      "MUL nvRcc.x, nvRcc.x, nvRcc.x;\nMUL nvRcc.x, nvRcc.x, nvRcc.x;\nMUL nvRcc.x, nvRcc.x, nvRcc.x;\n"
      "MUL nvRcc.x, nvRcc.x, nvRcc.x;\nMUL nvRcc.x, nvRcc.x, nvRcc.x;\nMUL nvRcc.x, nvRcc.x, nvRcc.x;\n"
      "RCP nvRcc.y, nvRcc.x;\n"
      // The reciprocal, its magnitude clamped, its sign kept.
      "RCP nvRcc.z, -c[2].y;\nABS nvRcc.w, nvRcc.z;\nMIN nvRcc.w, nvRcc.w, nvRcc.x;\nMAX nvRcc.w, nvRcc.w, nvRcc.y;\n"
      "SLT nvRcc.z, nvRcc.z, -nvRcc.z;\nADD nvRcc.z, nvRcc.z, nvRcc.z;\n"
      "MAD result.color.front.primary.xw, -nvRcc.z, nvRcc.w, nvRcc.w;\n"
      "END\n",
      t.Text);
  EXPECT_EQ(6 + 9 + 7, t.Instructions);
  EXPECT_EQ(rcc.find("RCC"), t.nvPosition(t.Text.find("MAD result")));
  // Errors.
  const struct {
    const char* Text;
    const char* At;
  } bad[] = {
      {"!!VP1.1\nOPTION NV_position_invariant;\nMOV o[HPOS], v[0];\nEND", "o[HPOS]"},
      {"!!VP1.1\nOPTION NV_other;\nMOV o[HPOS], v[0];\nEND", "NV_other"},
      {"!!VP1.1\nOPTION NV_position_invariant\nMOV o[COL0], v[3];\nEND", "MOV"},
      {"!!VP1.0\nOPTION NV_position_invariant;\nMOV o[COL0], v[3];\nEND", "OPTION"},
      {"!!VP1.1\nMOV o[HPOS], v[0];\nOPTION NV_position_invariant;\nEND", "OPTION"},
      {"!!VP1.1\nMOV o[HPOS], v[0];\nRCC R0.x, v[1];\nEND", ";\nEND"},  // RCC reads one component
  };
  for (const auto& c : bad) {
    const std::string text = c.Text;
    EXPECT_EQ(static_cast<int>(text.find(c.At)), translateVertexProgramNVToARB(text).ErrorPosition) << text;
  }
}

// A small evaluator of the ARB instructions the translation writes for RCC
// (SWZ, ADD, MUL, RCP, ABS, MIN, MAX, SLT, MAD): registers by name, each
// operand with its sign, swizzle or write mask.
class CArbEval {
 public:
  std::map<std::string, std::array<float, 4>> Regs;

  void run(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.empty() || line.back() != ';' || line.compare(0, 5, "PARAM") == 0 || line.compare(0, 4, "TEMP") == 0 ||
          line.compare(0, 6, "OPTION") == 0)
        continue;
      const std::string op = line.substr(0, 3);
      std::vector<std::string> args;
      std::string rest = line.substr(4, line.size() - 5);
      for (size_t at; (at = rest.find(", ")) != std::string::npos; rest = rest.substr(at + 2))
        args.push_back(rest.substr(0, at));
      args.push_back(rest);
      std::array<float, 4> r{};
      if (op == "SWZ") {
        for (int i = 0; i < 4; ++i) r[i] = args[2 + i] == "1" ? 1.f : 0.f;
      } else {
        std::vector<std::array<float, 4>> a;
        for (size_t i = 1; i < args.size(); ++i) a.push_back(read(args[i]));
        for (int i = 0; i < 4; ++i) {
          if (op == "ADD") r[i] = a[0][i] + a[1][i];
          if (op == "MUL") r[i] = a[0][i] * a[1][i];
          if (op == "MAD") r[i] = a[0][i] * a[1][i] + a[2][i];
          if (op == "MIN") r[i] = std::min(a[0][i], a[1][i]);
          if (op == "MAX") r[i] = std::max(a[0][i], a[1][i]);
          if (op == "SLT") r[i] = a[0][i] < a[1][i] ? 1.f : 0.f;
          if (op == "ABS") r[i] = std::fabs(a[0][i]);
          if (op == "RCP") r[i] = 1 / a[0][0];
        }
      }
      write(args[0], r);
    }
  }

 private:
  static std::pair<std::string, std::string> split(const std::string& operand) {
    const size_t dot = operand.rfind('.');
    const std::string comps = dot == std::string::npos ? "" : operand.substr(dot + 1);
    const bool isComps = !comps.empty() && comps.find_first_not_of("xyzw") == std::string::npos;
    return isComps ? std::make_pair(operand.substr(0, dot), comps) : std::make_pair(operand, std::string());
  }
  std::array<float, 4> read(std::string operand) const {
    const bool negate = operand[0] == '-';
    if (negate) operand = operand.substr(1);
    const auto [name, swizzle] = split(operand);
    const std::array<float, 4> v = Regs.at(name);
    std::array<float, 4> r{};
    for (int i = 0; i < 4; ++i) {
      const char c = swizzle.empty() ? "xyzw"[i] : swizzle[swizzle.size() == 1 ? 0 : i];
      r[i] = (negate ? -1 : 1) * v[c == 'x' ? 0 : c == 'y' ? 1 : c == 'z' ? 2 : 3];
    }
    return r;
  }
  void write(const std::string& operand, const std::array<float, 4>& r) {
    const auto [name, mask] = split(operand);
    std::array<float, 4>& d = Regs[name];
    for (int i = 0; i < 4; ++i)
      if (mask.empty() || mask.find("xyzw"[i]) != std::string::npos) d[i] = r[i];
  }
};

// RCC by NV's rule: the reciprocal, clamped in magnitude to 2^-64 .. 2^64,
// keeping its sign (zero counts as positive).
float nvRcc(float x) {
  const float out = 1 / x, lo = std::ldexp(1.f, -64), hi = std::ldexp(1.f, 64);
  if (out >= 0) return std::min(std::max(out, lo), hi);
  return std::max(std::min(out, -lo), -hi);
}

TEST(VertexProgramTranslate, RccComputesNVsClampedReciprocal) {
  const CVertexProgramTranslation t =
      translateVertexProgramNVToARB("!!VP1.1\nOPTION NV_position_invariant;\nRCC o[COL0].yz, -c[0].w;\nEND\n");
  ASSERT_EQ(-1, t.ErrorPosition) << t.Error;
  const float inputs[] = {4,
                          -0.5f,
                          1,
                          std::ldexp(1.f, -70),
                          -std::ldexp(1.f, -70),
                          std::ldexp(1.f, 70),
                          -std::ldexp(1.f, 70),
                          std::ldexp(1.f, -64),
                          std::ldexp(1.f, 64),
                          0,
                          -0.f,
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity()};
  for (float x : inputs) {
    CArbEval e;
    e.Regs["c[0]"] = {0, 0, 0, -x};  // the program reads -c[0].w
    e.Regs["vertex.position"] = {3, 4, 5, 1};
    e.run(t.Text);
    const std::array<float, 4> col = e.Regs["result.color.front.primary"];
    EXPECT_EQ(nvRcc(x), col[1]) << x;
    EXPECT_EQ(nvRcc(x), col[2]) << x;
    EXPECT_EQ(0.f, col[0]) << x << ": x is started at 0";
    EXPECT_EQ(1.f, col[3]) << x << ": w is started at 1";
  }
}

TEST(VertexProgramTranslate, RejectedProgramsReportTheOffsetOfTheirError) {
  struct CCase {
    const char* Text;
    const char* At;  // the error starts at the first occurrence of this text (null: at the end)
  };
  const std::string ok = "MOV o[HPOS], v[0];\n";
  const CCase cases[] = {
      {"!!ARBvp1.0\nMOV result.position, vertex.position;\nEND", "!!ARBvp1.0"},
      {" !!VP1.0\nMOV o[HPOS], v[0];\nEND", " !!VP1.0"},
      {"", ""},
      {"!!VP1.0\nMOV o[HPOS], v[0];\nFOO R0, R1;\nEND", "FOO"},
      {"!!VP1.0\nMOV o[HPOS], v[0]\nEND", "END"},  // the missing ';' is found at END
      {"!!VP1.0\nMOV o[HPOS], v[0];\n", nullptr},    // no END
      {"!!VP1.0\nMOV o[HPOS], v[16];\nEND", "16"},
      {"!!VP1.0\nMOV o[HPOS], v[POS];\nEND", "POS];"},
      {"!!VP1.0\nMOV o[HPOS], c[96];\nEND", "96"},
      {"!!VP1.0\nMOV o[HPOS], R12;\nEND", "R12"},
      {"!!VP1.0\nMOV o[HPOS], v[0]; MOV v[1], R0;\nEND", "v[1]"},
      {"!!VP1.0\nMOV o[HPOS], o[COL0];\nEND", "o[COL0]"},
      {"!!VP1.0\nMOV o[HPOS], v[0]; MOV o[COLR], v[0];\nEND", "COLR"},
      {"!!VP1.0\nMOV o[HPOS].yx, v[0];\nEND", "yx"},
      {"!!VP1.0\nMOV o[HPOS], v[0].xy;\nEND", "xy;"},
      {"!!VP1.0\nMOV o[HPOS], v[0]; RCP R0, v[1];\nEND", ";\nEND"},  // no scalar component
      {"!!VP1.0\nMOV o[HPOS], v[0]; ARL A0.y, c[0].x;\nEND", "y, c"},
      {"!!VP1.0\nADD o[HPOS], v[0], v[1];\nEND", "v[1]"},
      {"!!VP1.0\nADD o[HPOS], c[0], -c[A0.x];\nEND", "-c[A0.x]"},
      {"!!VP1.0\nMOV o[HPOS], c[A0.x + 64];\nEND", "64"},
      {"!!VP1.0\nMOV o[HPOS], c[A0.y];\nEND", "y]"},
      {"!!VP1.0\nMOV R0, v[0];\nEND", "END"},  // o[HPOS] never written
      {"!!VP1.0\nMOV o[HPOS], v[0] $;\nEND", "$"},
  };
  for (const CCase& c : cases) {
    const std::string text = c.Text;
    const CVertexProgramTranslation t = translateVertexProgramNVToARB(text);
    const size_t want = c.At ? text.find(c.At) : text.size();
    ASSERT_NE(std::string::npos, want) << text;
    EXPECT_EQ(static_cast<int>(want), t.ErrorPosition) << text << "\n(" << t.Error << ")";
    EXPECT_FALSE(t.Error.empty()) << text;
    EXPECT_TRUE(t.Text.empty());
  }
  // The same parameter register twice is one register; the same attribute too.
  EXPECT_EQ(-1, translateVertexProgramNVToARB("!!VP1.0 MAD o[HPOS], v[2], c[4].x, -c[4]; END").ErrorPosition);
  EXPECT_EQ(-1, translateVertexProgramNVToARB("!!VP1.0 MUL o[HPOS], v[2], v[NRML].y; END").ErrorPosition);
  // Text after END is not read.
  EXPECT_EQ(-1, translateVertexProgramNVToARB("!!VP1.0 MOV o[HPOS], v[0]; END $$$").ErrorPosition);
}

// Every cut of a sound program, and every byte of it replaced by another,
// gives a translation or an error inside the text (read under the sanitizers
// of the native build, so any read past the text shows).
TEST(VertexProgramTranslate, DamagedProgramsGiveAnErrorInsideTheText) {
  const std::string sound =
      "!!VP1.0 # c\nARL A0.x, v[1].x;\nMAD R1, -c[A0.x - 3].y, v[TEX0], R1;\nDP4 o[HPOS].x, c[95], R1;\nEND";
  for (size_t cut = 0; cut < sound.size(); ++cut) {
    const std::vector<char> text(sound.begin(), sound.begin() + cut);  // no terminating zero
    const CVertexProgramTranslation t = translateVertexProgramNVToARB(text.data(), text.size());
    EXPECT_GE(t.ErrorPosition, 0) << cut;
    EXPECT_LE(t.ErrorPosition, static_cast<int>(cut));
  }
  const char replacements[] = {'\0', ' ', '#', '.', '-', '[', '9', 'x', '\n', ';'};
  for (size_t at = 0; at < sound.size(); ++at)
    for (char r : replacements) {
      std::string text = sound;
      text[at] = r;
      const CVertexProgramTranslation t = translateVertexProgramNVToARB(text);
      EXPECT_LE(t.ErrorPosition, static_cast<int>(text.size()));
      EXPECT_EQ(t.ErrorPosition < 0, !t.Text.empty()) << text;
    }
}

TEST(VertexProgramTranslate, AtMost128Instructions) {
  std::string body;
  for (int i = 0; i < 128; ++i) body += "MOV o[HPOS], v[0];\n";
  EXPECT_EQ(-1, translateVertexProgramNVToARB("!!VP1.0\n" + body + "END").ErrorPosition);
  const std::string tooLong = "!!VP1.0\n" + body + "MOV o[HPOS], v[0];\nEND";
  EXPECT_EQ(static_cast<int>(tooLong.rfind("MOV")), translateVertexProgramNVToARB(tooLong).ErrorPosition);
}

}  // namespace
}  // namespace QX3D
