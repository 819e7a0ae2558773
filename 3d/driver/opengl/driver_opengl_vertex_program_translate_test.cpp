// The NV to ARB vertex program translation, text to text: the whole output of
// a program that uses every register kind, the start values NV gives, and the
// table of rejected programs with the offset of their error.
#include "3d/driver/opengl/driver_opengl_vertex_program_translate.h"

#include <gtest/gtest.h>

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
      "PARAM nvZero = { 0, 0, 0, 0 };\n"
      "PARAM nvResultStart = { 0, 0, 0, 1 };\n"
      "MOV R0, nvZero;\n"  // R0.z and R0.w are read before any write
      "MOV result.texcoord[7], nvResultStart;\n"  // written in part
      "ARL A0.x, vertex.attrib[1].x;\n"
      "DP4 R0.x, c[A0.x + 4], vertex.attrib[0];\n"
      "DP4 R0.y, c[A0.x - 2], vertex.attrib[0];\n"
      "MAD R1, -R0.xxyw, c[95].x, vertex.attrib[15];\n"
      "MOV result.position, R1;\n"
      "MOV result.color.front.primary, vertex.attrib[3];\n"
      "MOV result.color.front.secondary, vertex.attrib[4];\n"
      "MOV result.color.back.primary, c[A0.x];\n"
      "MOV result.color.back.secondary, c[1];\n"
      "MOV result.fogcoord.x, vertex.attrib[5].w;\n"
      "MOV result.pointsize.x, c[2].y;\n"
      "MOV result.texcoord[0], vertex.attrib[2];\n"
      "RSQ result.texcoord[7].xz, vertex.attrib[1].y;\n"
      "END\n",
      t.Text);
  // Each instruction is traced back to where it starts in the NV text.
  ASSERT_EQ(13u, t.Positions.size());
  EXPECT_EQ(nv.find("ARL"), t.Positions[0].second);
  EXPECT_EQ(nv.find("RSQ"), t.nvPosition(t.Text.find("RSQ") + 5));
  EXPECT_EQ(0u, t.nvPosition(3));
}

TEST(VertexProgramTranslate, PrimaryColourStartsBlackWhenNeverWritten) {
  const CVertexProgramTranslation t = translateVertexProgramNVToARB("!!VP1.0\nMOV o[HPOS], v[0];\nEND\n");
  ASSERT_EQ(-1, t.ErrorPosition) << t.Error;
  EXPECT_EQ(
      "!!ARBvp1.0\n"
      "PARAM nvZero = { 0, 0, 0, 0 };\n"
      "PARAM nvResultStart = { 0, 0, 0, 1 };\n"
      "MOV result.color.front.primary, nvResultStart;\n"
      "MOV result.position, vertex.attrib[0];\n"
      "END\n",
      t.Text);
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
    std::string arb = name + " result.position, vertex.attrib[0]";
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
