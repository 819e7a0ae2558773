// NV vertex program to ARB vertex program: a lexer, a parser that checks the
// NV rules and builds a list of instructions, and the writer of the ARB text.
#include "3d/driver/opengl/driver_opengl_vertex_program_translate.h"

#include <cctype>
#include <cstring>

namespace QX3D {

namespace {

const char kHeader[] = "!!VP1.0";
const int kMaxInstructions = 128;
const int kNumTemporaries = 12;
const int kNumParameters = 96;
const int kNumAttributes = 16;

// Operand kinds.
enum TRegKind { RegTemp, RegAttrib, RegParam, RegParamRel, RegOutput, RegAddress };

struct CToken {
  enum TKind { Ident, Number, Punct, End } Kind;
  size_t Pos;
  std::string Text;
};

struct CSyntaxError {
  size_t Pos;
  std::string What;
};

[[noreturn]] void fail(size_t pos, const std::string& what) { throw CSyntaxError{pos, what}; }

// Splits the text after the header into tokens, up to the first END; '#'
// starts a comment that runs to the end of the line.
std::vector<CToken> tokenize(const char* text, size_t length, size_t from) {
  std::vector<CToken> out;
  size_t i = from;
  while (i < length) {
    const unsigned char ch = static_cast<unsigned char>(text[i]);
    if (std::isspace(ch)) {
      ++i;
    } else if (ch == '#') {
      while (i < length && text[i] != '\n') ++i;
    } else if (std::isalpha(ch) || ch == '_') {
      size_t start = i;
      while (i < length && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_')) ++i;
      out.push_back(CToken{CToken::Ident, start, std::string(text + start, i - start)});
      if (out.back().Text == "END") break;  // what follows END is not read
    } else if (std::isdigit(ch)) {
      size_t start = i;
      while (i < length && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
      out.push_back(CToken{CToken::Number, start, std::string(text + start, i - start)});
    } else if (std::strchr(",;[].+-", ch) && ch != 0) {
      out.push_back(CToken{CToken::Punct, i, std::string(1, static_cast<char>(ch))});
      ++i;
    } else {
      fail(i, "unexpected character");
    }
  }
  out.push_back(CToken{CToken::End, length, std::string()});
  return out;
}

struct COpcode {
  const char* Name;
  int Sources;
  bool Scalar;  // its source is one component
};

const COpcode kOpcodes[] = {
    {"ARL", 1, true},  {"MOV", 1, false}, {"LIT", 1, false}, {"RCP", 1, true},  {"RSQ", 1, true},
    {"EXP", 1, true},  {"LOG", 1, true},  {"MUL", 2, false}, {"ADD", 2, false}, {"DP3", 2, false},
    {"DP4", 2, false}, {"DST", 2, false}, {"MIN", 2, false}, {"MAX", 2, false}, {"SLT", 2, false},
    {"SGE", 2, false}, {"MAD", 3, false},
};

const COpcode* findOpcode(const std::string& name) {
  for (const COpcode& op : kOpcodes)
    if (name == op.Name) return &op;
  return nullptr;
}

// Named attributes and their numbers.
struct CNamedIndex {
  const char* Name;
  int Index;
};
const CNamedIndex kAttributes[] = {{"OPOS", 0},  {"WGHT", 1},  {"NRML", 2},  {"COL0", 3},  {"COL1", 4},
                                   {"FOGC", 5},  {"TEX0", 8},  {"TEX1", 9},  {"TEX2", 10}, {"TEX3", 11},
                                   {"TEX4", 12}, {"TEX5", 13}, {"TEX6", 14}, {"TEX7", 15}};

// Results, in the order of their index, with their ARB names.
struct COutput {
  const char* Name;
  const char* Arb;
};
const COutput kOutputs[] = {
    {"HPOS", "result.position"},           {"COL0", "result.color.front.primary"},
    {"COL1", "result.color.front.secondary"}, {"BFC0", "result.color.back.primary"},
    {"BFC1", "result.color.back.secondary"},  {"FOGC", "result.fogcoord"},
    {"PSIZ", "result.pointsize"},          {"TEX0", "result.texcoord[0]"},
    {"TEX1", "result.texcoord[1]"},        {"TEX2", "result.texcoord[2]"},
    {"TEX3", "result.texcoord[3]"},        {"TEX4", "result.texcoord[4]"},
    {"TEX5", "result.texcoord[5]"},        {"TEX6", "result.texcoord[6]"},
    {"TEX7", "result.texcoord[7]"},
};
const int kNumOutputs = sizeof(kOutputs) / sizeof(kOutputs[0]);
const int kOutHPOS = 0, kOutCOL0 = 1, kOutFOGC = 5, kOutPSIZ = 6;

struct COperand {
  TRegKind Kind = RegTemp;
  int Index = 0;           // register number, or the offset of a relative parameter
  bool Negate = false;
  std::string Components;  // swizzle or write mask, empty for all four
  size_t Pos = 0;
};

struct CInstruction {
  const COpcode* Op;
  COperand Dst;
  std::vector<COperand> Src;
  size_t Pos;
};

// Bits x = 1, y = 2, z = 4, w = 8 of the components named (all when empty).
unsigned componentBits(const std::string& comps) {
  if (comps.empty()) return 15;
  unsigned bits = 0;
  for (char c : comps) bits |= 1u << (c == 'x' ? 0 : c == 'y' ? 1 : c == 'z' ? 2 : 3);
  return bits;
}

// "12" -> 12; -1 unless the text is a plain decimal number below `limit`.
int smallNumber(const std::string& text, int limit) {
  if (text.empty() || text.size() > 3) return -1;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  int n = std::atoi(text.c_str());
  if (n >= limit || std::to_string(n) != text) return -1;
  return n;
}

class CParser {
 public:
  explicit CParser(std::vector<CToken> tokens) : _Tokens(std::move(tokens)) {}

  // Parses up to END; answers the position of END.
  size_t parse(std::vector<CInstruction>& out) {
    for (;;) {
      const CToken& t = peek();
      if (t.Kind == CToken::End) fail(t.Pos, "missing END");
      if (t.Kind != CToken::Ident) fail(t.Pos, "instruction expected");
      if (t.Text == "END") return t.Pos;
      if (static_cast<int>(out.size()) == kMaxInstructions) fail(t.Pos, "more than 128 instructions");
      out.push_back(instruction());
    }
  }

 private:
  const CToken& peek() const { return _Tokens[_Next]; }
  const CToken& take() {
    const CToken& t = _Tokens[_Next];
    if (t.Kind != CToken::End) ++_Next;
    return t;
  }
  bool isPunct(char c) const { return peek().Kind == CToken::Punct && peek().Text[0] == c; }
  void expect(char c, const char* what) {
    if (!isPunct(c)) fail(peek().Pos, what);
    take();
  }

  CInstruction instruction() {
    const CToken& name = take();
    CInstruction in;
    in.Pos = name.Pos;
    in.Op = findOpcode(name.Text);
    if (!in.Op) fail(name.Pos, "unknown instruction '" + name.Text + "'");
    if (std::strcmp(in.Op->Name, "ARL") == 0)
      in.Dst = addressDestination();
    else
      in.Dst = destination();
    for (int i = 0; i < in.Op->Sources; ++i) {
      expect(',', "',' expected");
      in.Src.push_back(source(in.Op->Scalar));
    }
    expect(';', "';' expected");
    checkOneAttribOneParam(in);
    return in;
  }

  COperand addressDestination() {
    COperand d;
    d.Pos = peek().Pos;
    const CToken& t = take();
    if (t.Kind != CToken::Ident || t.Text != "A0") fail(t.Pos, "ARL writes A0.x");
    expect('.', "ARL writes A0.x");
    const CToken& m = take();
    if (m.Kind != CToken::Ident || m.Text != "x") fail(m.Pos, "ARL writes A0.x");
    d.Kind = RegAddress;
    d.Components = "x";
    return d;
  }

  COperand destination() {
    COperand d;
    d.Pos = peek().Pos;
    const CToken& t = take();
    if (t.Kind != CToken::Ident) fail(t.Pos, "destination register expected");
    if (t.Text == "o") {
      d.Kind = RegOutput;
      d.Index = bracketedName(kOutputsNames(), "unknown result register");
    } else if (isTemp(t.Text, d.Index)) {
      d.Kind = RegTemp;
    } else if (t.Text == "v" || t.Text == "c") {
      fail(t.Pos, "register is read-only");
    } else {
      fail(t.Pos, "destination register expected");
    }
    if (isPunct('.')) {
      take();
      const CToken& m = take();
      if (m.Kind != CToken::Ident || !isWriteMask(m.Text)) fail(m.Pos, "bad write mask");
      d.Components = m.Text == "xyzw" ? std::string() : m.Text;
    }
    return d;
  }

  COperand source(bool scalar) {
    COperand s;
    s.Pos = peek().Pos;
    if (isPunct('-')) {
      take();
      s.Negate = true;
    }
    const CToken& t = take();
    if (t.Kind != CToken::Ident) fail(t.Pos, "source register expected");
    if (isTemp(t.Text, s.Index)) {
      s.Kind = RegTemp;
    } else if (t.Text == "v") {
      s.Kind = RegAttrib;
      s.Index = attribute();
    } else if (t.Text == "c") {
      parameter(s);
    } else if (t.Text == "o") {
      fail(t.Pos, "result registers are write-only");
    } else {
      fail(t.Pos, "source register expected");
    }
    if (isPunct('.')) {
      take();
      const CToken& m = take();
      if (m.Kind != CToken::Ident || !isSwizzle(m.Text)) fail(m.Pos, "bad swizzle");
      s.Components = m.Text == "xyzw" ? std::string() : m.Text;
    }
    if (scalar && s.Components.size() != 1) fail(peek().Pos, "scalar operand expected");
    return s;
  }

  int attribute() {
    expect('[', "'[' expected");
    const CToken& t = take();
    int index = -1;
    if (t.Kind == CToken::Number) {
      index = smallNumber(t.Text, kNumAttributes);
    } else if (t.Kind == CToken::Ident) {
      for (const CNamedIndex& a : kAttributes)
        if (t.Text == a.Name) index = a.Index;
    }
    if (index < 0) fail(t.Pos, "bad vertex attribute register");
    expect(']', "']' expected");
    return index;
  }

  void parameter(COperand& s) {
    expect('[', "'[' expected");
    const CToken& t = take();
    if (t.Kind == CToken::Number) {
      s.Kind = RegParam;
      s.Index = smallNumber(t.Text, kNumParameters);
      if (s.Index < 0) fail(t.Pos, "bad program parameter register");
    } else if (t.Kind == CToken::Ident && t.Text == "A0") {
      expect('.', "A0.x expected");
      const CToken& x = take();
      if (x.Kind != CToken::Ident || x.Text != "x") fail(x.Pos, "A0.x expected");
      s.Kind = RegParamRel;
      s.Index = 0;
      if (isPunct('+') || isPunct('-')) {
        const bool minus = take().Text[0] == '-';
        const CToken& n = take();
        const int offset = n.Kind == CToken::Number ? smallNumber(n.Text, minus ? 65 : 64) : -1;
        if (offset < 0) fail(n.Pos, "bad relative offset");
        s.Index = minus ? -offset : offset;
      }
    } else {
      fail(t.Pos, "bad program parameter register");
    }
    expect(']', "']' expected");
  }

  // The index of the name between brackets in `names` (null-terminated).
  int bracketedName(const char* const* names, const char* what) {
    expect('[', "'[' expected");
    const CToken& t = take();
    int index = -1;
    for (int i = 0; t.Kind == CToken::Ident && names[i]; ++i)
      if (t.Text == names[i]) index = i;
    if (index < 0) fail(t.Pos, what);
    expect(']', "']' expected");
    return index;
  }
  static const char* const* kOutputsNames() {
    static const char* names[kNumOutputs + 1] = {};
    if (!names[0])
      for (int i = 0; i < kNumOutputs; ++i) names[i] = kOutputs[i].Name;
    return names;
  }

  static bool isTemp(const std::string& name, int& index) {
    if (name.size() < 2 || name[0] != 'R') return false;
    index = smallNumber(name.substr(1), kNumTemporaries);
    return index >= 0;
  }
  static bool isWriteMask(const std::string& m) {
    static const char order[] = "xyzw";
    size_t at = 0;
    for (char c : m) {
      const char* p = std::strchr(order + at, c);
      if (!p || c == 0) return false;
      at = static_cast<size_t>(p - order) + 1;
    }
    return !m.empty();
  }
  static bool isSwizzle(const std::string& s) {
    if (s.size() != 1 && s.size() != 4) return false;
    for (char c : s)
      if (!std::strchr("xyzw", c) || c == 0) return false;
    return true;
  }

  // An instruction reads at most one attribute and one parameter register
  // (the same register more than once counts once).
  static void checkOneAttribOneParam(const CInstruction& in) {
    const COperand* attrib = nullptr;
    const COperand* param = nullptr;
    for (const COperand& s : in.Src) {
      if (s.Kind == RegAttrib) {
        if (attrib && attrib->Index != s.Index) fail(s.Pos, "more than one vertex attribute register");
        attrib = &s;
      } else if (s.Kind == RegParam || s.Kind == RegParamRel) {
        if (param && (param->Kind != s.Kind || param->Index != s.Index))
          fail(s.Pos, "more than one program parameter register");
        param = &s;
      }
    }
  }

  std::vector<CToken> _Tokens;
  size_t _Next = 0;
};

// ---- the ARB text ----

std::string operandText(const COperand& o) {
  std::string out = o.Negate ? "-" : "";
  switch (o.Kind) {
    case RegTemp: out += "R" + std::to_string(o.Index); break;
    case RegAttrib: out += "vertex.attrib[" + std::to_string(o.Index) + "]"; break;
    case RegParam: out += "c[" + std::to_string(o.Index) + "]"; break;
    case RegParamRel:
      out += "c[A0.x";
      if (o.Index > 0) out += " + " + std::to_string(o.Index);
      if (o.Index < 0) out += " - " + std::to_string(-o.Index);
      out += "]";
      break;
    case RegOutput: out += kOutputs[o.Index].Arb; break;
    case RegAddress: out += "A0"; break;
  }
  if (!o.Components.empty()) out += "." + o.Components;
  return out;
}

// What the instructions use, and which registers must be given NV's start values.
struct CUsage {
  bool Temps[kNumTemporaries] = {};
  bool TempNeedsClear[kNumTemporaries] = {};
  unsigned OutputWritten[kNumOutputs] = {};
  bool Params = false;
  bool Address = false;
};

CUsage usage(const std::vector<CInstruction>& program) {
  CUsage u;
  unsigned tempWritten[kNumTemporaries] = {};
  for (const CInstruction& in : program) {
    for (const COperand& s : in.Src) {
      if (s.Kind == RegTemp) {
        u.Temps[s.Index] = true;
        if (componentBits(s.Components) & ~tempWritten[s.Index]) u.TempNeedsClear[s.Index] = true;
      }
      if (s.Kind == RegParam || s.Kind == RegParamRel) u.Params = true;
      if (s.Kind == RegParamRel) u.Address = true;
    }
    const COperand& d = in.Dst;
    if (d.Kind == RegTemp) {
      u.Temps[d.Index] = true;
      tempWritten[d.Index] |= componentBits(d.Components);
    }
    if (d.Kind == RegOutput) u.OutputWritten[d.Index] |= componentBits(d.Components);
    if (d.Kind == RegAddress) u.Address = true;
  }
  return u;
}

// Results NV would show at (0, 0, 0, 1) that ARB leaves undefined: those
// written in part, and the primary colour when never written.  The fog
// coordinate and point size use only x.
bool outputNeedsInit(const CUsage& u, int output) {
  if (output == kOutFOGC || output == kOutPSIZ) return false;
  const unsigned w = u.OutputWritten[output];
  return (w != 0 && w != 15) || (output == kOutCOL0 && w == 0);
}

void writeDeclarations(const CUsage& u, std::string& out) {
  out += "!!ARBvp1.0\n";
  if (u.Params) out += "PARAM c[96] = { program.env[0..95] };\n";
  std::string temps;
  for (int i = 0; i < kNumTemporaries; ++i)
    if (u.Temps[i]) temps += (temps.empty() ? "TEMP R" : ", R") + std::to_string(i);
  if (!temps.empty()) out += temps + ";\n";
  if (u.Address) out += "ADDRESS A0;\n";
  out += "PARAM nvZero = { 0, 0, 0, 0 };\n";
  out += "PARAM nvResultStart = { 0, 0, 0, 1 };\n";
  for (int i = 0; i < kNumTemporaries; ++i)
    if (u.TempNeedsClear[i]) out += "MOV R" + std::to_string(i) + ", nvZero;\n";
  for (int i = 0; i < kNumOutputs; ++i)
    if (outputNeedsInit(u, i)) out += std::string("MOV ") + kOutputs[i].Arb + ", nvResultStart;\n";
}

}  // namespace

size_t CVertexProgramTranslation::nvPosition(size_t arbPosition) const {
  size_t nv = 0;
  for (const auto& p : Positions) {
    if (p.first > arbPosition) break;
    nv = p.second;
  }
  return nv;
}

CVertexProgramTranslation translateVertexProgramNVToARB(const char* text, size_t length) {
  CVertexProgramTranslation result;
  const size_t headerLength = sizeof(kHeader) - 1;
  try {
    if (!text || length < headerLength || std::memcmp(text, kHeader, headerLength) != 0)
      fail(0, "the program does not start with !!VP1.0");
    CParser parser(tokenize(text, length, headerLength));
    std::vector<CInstruction> program;
    const size_t end = parser.parse(program);
    const CUsage u = usage(program);
    if (u.OutputWritten[kOutHPOS] == 0) fail(end, "o[HPOS] is never written");

    writeDeclarations(u, result.Text);
    for (const CInstruction& in : program) {
      result.Positions.emplace_back(result.Text.size(), in.Pos);
      result.Text += std::string(in.Op->Name) + " " + operandText(in.Dst);
      for (const COperand& s : in.Src) result.Text += ", " + operandText(s);
      result.Text += ";\n";
    }
    result.Text += "END\n";
  } catch (const CSyntaxError& e) {
    result.ErrorPosition = static_cast<int>(e.Pos);
    result.Error = e.What;
    result.Text.clear();
    result.Positions.clear();
  }
  return result;
}

}  // namespace QX3D
