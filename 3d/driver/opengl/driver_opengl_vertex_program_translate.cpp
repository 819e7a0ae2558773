// NV vertex program to ARB vertex program: a lexer, a parser that checks the
// NV rules and builds a list of instructions, and the writer of the ARB text.
#include "3d/driver/opengl/driver_opengl_vertex_program_translate.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace QX3D {

namespace {

const char kHeader10[] = "!!VP1.0";
const char kHeader11[] = "!!VP1.1";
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
  bool Scalar;     // its source is one component
  bool Version11;  // "!!VP1.1" only
};

const COpcode kOpcodes[] = {
    {"ARL", 1, true, false},  {"MOV", 1, false, false}, {"LIT", 1, false, false}, {"RCP", 1, true, false},
    {"RSQ", 1, true, false},  {"EXP", 1, true, false},  {"LOG", 1, true, false},  {"MUL", 2, false, false},
    {"ADD", 2, false, false}, {"DP3", 2, false, false}, {"DP4", 2, false, false}, {"DST", 2, false, false},
    {"MIN", 2, false, false}, {"MAX", 2, false, false}, {"SLT", 2, false, false}, {"SGE", 2, false, false},
    {"MAD", 3, false, false}, {"DPH", 2, false, true},  {"RCC", 1, true, true},   {"SUB", 2, false, true},
    {"ABS", 1, false, true},
};

const COpcode* findOpcode(const std::string& name, bool version11) {
  for (const COpcode& op : kOpcodes)
    if (name == op.Name && (version11 || !op.Version11)) return &op;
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

// The results, in the order of their index: their NV names (null-terminated,
// for the parser) and their ARB names.  Constants: translations may run on
// several threads at once.
const char* const kOutputNames[] = {"HPOS", "COL0", "COL1", "BFC0", "BFC1", "FOGC", "PSIZ", "TEX0",
                                    "TEX1", "TEX2", "TEX3", "TEX4", "TEX5", "TEX6", "TEX7", nullptr};
const char* const kOutputs[] = {
    "result.position",           "result.color.front.primary",  "result.color.front.secondary",
    "result.color.back.primary", "result.color.back.secondary", "result.fogcoord",
    "result.pointsize",          "result.texcoord[0]",          "result.texcoord[1]",
    "result.texcoord[2]",        "result.texcoord[3]",          "result.texcoord[4]",
    "result.texcoord[5]",        "result.texcoord[6]",          "result.texcoord[7]",
};
const int kNumOutputs = sizeof(kOutputs) / sizeof(kOutputs[0]);
static_assert(sizeof(kOutputNames) / sizeof(kOutputNames[0]) == kNumOutputs + 1, "one NV name per result");
const int kOutHPOS = 0, kOutFOGC = 5, kOutPSIZ = 6, kOutTEX0 = 7;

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
  CParser(std::vector<CToken> tokens, bool version11) : _Tokens(std::move(tokens)), _Version11(version11) {}

  // "!!VP1.1": the options before the first instruction; true when
  // NV_position_invariant is among them (the only one).
  bool options() {
    bool invariant = false;
    while (_Version11 && peek().Kind == CToken::Ident && peek().Text == "OPTION") {
      take();
      const CToken& name = take();
      if (name.Kind != CToken::Ident || name.Text != "NV_position_invariant") fail(name.Pos, "unknown option");
      invariant = true;
      expect(';', "';' expected");
    }
    return invariant;
  }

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
    in.Op = findOpcode(name.Text, _Version11);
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
      d.Index = bracketedName(kOutputNames, "unknown result register");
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
  bool _Version11;
};

// ---- the ARB text ----

// The ARB binding of NV attribute register `index`: the conventional value
// NV aliases there, where the target feeds it from its own array, else the
// generic attribute.
std::string attribText(int index, const CVertexProgramTarget& target) {
  switch (index) {
    case 0: return "vertex.position";
    case 2: return "vertex.normal";
    case 3: return "vertex.color";
    case 4:
      if (target.SecondaryColorArray) return "vertex.color.secondary";
      break;
    case 5:
      if (target.FogCoordArray) return "vertex.fogcoord";
      break;
    default:
      if (index >= 8 && index - 8 < static_cast<int>(target.TexCoordUnits))
        return "vertex.texcoord[" + std::to_string(index - 8) + "]";
      break;
  }
  return "vertex.attrib[" + std::to_string(index) + "]";
}

std::string operandText(const COperand& o, const CVertexProgramTarget& target) {
  std::string out = o.Negate ? "-" : "";
  switch (o.Kind) {
    case RegTemp: out += "R" + std::to_string(o.Index); break;
    case RegAttrib: out += attribText(o.Index, target); break;
    case RegParam: out += "c[" + std::to_string(o.Index) + "]"; break;
    case RegParamRel:
      out += "c[A0.x";
      if (o.Index > 0) out += " + " + std::to_string(o.Index);
      if (o.Index < 0) out += " - " + std::to_string(-o.Index);
      out += "]";
      break;
    case RegOutput: out += kOutputs[o.Index]; break;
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
  int Params = 0;  // parameters bound: 0, the highest read + 1, or all with relative reads
  bool Address = false;
  bool AddressNeedsClear = false;  // a relative read comes before any ARL
  bool Rcc = false;
};

CUsage usage(const std::vector<CInstruction>& program) {
  CUsage u;
  unsigned tempWritten[kNumTemporaries] = {};
  bool addressWritten = false;
  for (const CInstruction& in : program) {
    for (const COperand& s : in.Src) {
      if (s.Kind == RegTemp) {
        u.Temps[s.Index] = true;
        if (componentBits(s.Components) & ~tempWritten[s.Index]) u.TempNeedsClear[s.Index] = true;
      }
      if (s.Kind == RegParam) u.Params = std::max(u.Params, s.Index + 1);
      if (s.Kind == RegParamRel) {
        u.Params = kNumParameters;
        u.Address = true;
        if (!addressWritten) u.AddressNeedsClear = true;
      }
    }
    const COperand& d = in.Dst;
    if (d.Kind == RegTemp) {
      u.Temps[d.Index] = true;
      tempWritten[d.Index] |= componentBits(d.Components);
    }
    if (d.Kind == RegOutput) u.OutputWritten[d.Index] |= componentBits(d.Components);
    if (d.Kind == RegAddress) u.Address = addressWritten = true;
    if (std::strcmp(in.Op->Name, "RCC") == 0) u.Rcc = true;
  }
  // A0 is set from R0 cleared to 0 (see writeStartValues).
  if (u.AddressNeedsClear) u.Temps[0] = true;
  return u;
}

// The components of result `output` NV starts at (0, 0, 0, 1) that the
// program never writes (the fog coordinate and point size have only x); none
// for texture coordinate sets the target does not have.
unsigned outputStartBits(const CUsage& u, int output, const CVertexProgramTarget& target, bool invariant) {
  if (output == kOutHPOS && invariant) return 0;
  if (output >= kOutTEX0 && output - kOutTEX0 >= static_cast<int>(target.TexCoordUnits)) return 0;
  const unsigned all = output == kOutFOGC || output == kOutPSIZ ? 1u : 15u;
  return all & ~u.OutputWritten[output];
}

// ".xz" for bits x and z; empty for all four.
std::string maskText(unsigned bits) {
  if (bits == 15) return "";
  std::string m = ".";
  for (int c = 0; c < 4; ++c)
    if (bits & (1u << c)) m += "xyzw"[c];
  return m;
}

// The declarations: parameters c[0..Params-1] bound to the environment (no
// other parameter, so a program stays within ARB's guaranteed 96), the
// temporaries used and A0.
void writeDeclarations(const CUsage& u, bool invariant, std::string& out) {
  out += "!!ARBvp1.0\n";
  if (invariant) out += "OPTION ARB_position_invariant;\n";
  if (u.Params)
    out += "PARAM c[" + std::to_string(u.Params) + "] = { program.env[0.." + std::to_string(u.Params - 1) + "] };\n";
  std::string temps;
  for (int i = 0; i < kNumTemporaries; ++i)
    if (u.Temps[i]) temps += (temps.empty() ? "TEMP R" : ", R") + std::to_string(i);
  if (!temps.empty()) out += temps + ";\n";
  if (u.Rcc) out += "TEMP nvRcc;\n";
  if (u.Address) out += "ADDRESS A0;\n";
}

// NV's start values, which ARB leaves undefined: the temporaries read before
// they are written at 0, A0 at 0 when a relative read comes before any ARL,
// every result component the program never writes at (0, 0, 0, 1).  SWZ
// makes the constants from the position's binding, so they take no
// parameter.  Answers the number of instructions written.
int writeStartValues(const CUsage& u, const CVertexProgramTarget& target, bool invariant, std::string& out) {
  int n = 0;
  for (int i = 0; i < kNumTemporaries; ++i)
    if (u.TempNeedsClear[i] || (i == 0 && u.AddressNeedsClear)) {
      out += "SWZ R" + std::to_string(i) + ", vertex.position, 0, 0, 0, 0;\n";
      ++n;
    }
  if (u.AddressNeedsClear) {
    // R0 is 0 here, as NV starts it: the program reads it as 0 or writes it first.
    out += "ARL A0.x, R0.x;\n";
    ++n;
  }
  for (int i = 0; i < kNumOutputs; ++i) {
    const unsigned bits = outputStartBits(u, i, target, invariant);
    if (!bits) continue;
    out += std::string("SWZ ") + kOutputs[i] + maskText(bits) + ", vertex.position, 0, 0, 0, 1;\n";
    ++n;
  }
  return n;
}

// RCC's bounds, 2^64 in nvRcc.x and 2^-64 in nvRcc.y, made without a
// parameter: 1 doubled, then squared six times.
const int kRccBoundInstructions = 9;
void writeRccBounds(std::string& out) {
  out += "SWZ nvRcc, vertex.position, 1, 1, 1, 1;\nADD nvRcc.x, nvRcc.x, nvRcc.x;\n";
  for (int i = 0; i < 6; ++i) out += "MUL nvRcc.x, nvRcc.x, nvRcc.x;\n";
  out += "RCP nvRcc.y, nvRcc.x;\n";
}

// RCC as NV defines it: the reciprocal, its magnitude clamped to
// 2^-64 .. 2^64, with the sign of the reciprocal (a zero reciprocal counts
// as positive).
const int kRccInstructions = 7;
void writeRcc(const CInstruction& in, const CVertexProgramTarget& target, std::string& out) {
  out += "RCP nvRcc.z, " + operandText(in.Src[0], target) + ";\n";
  out += "ABS nvRcc.w, nvRcc.z;\n";
  out += "MIN nvRcc.w, nvRcc.w, nvRcc.x;\n";
  out += "MAX nvRcc.w, nvRcc.w, nvRcc.y;\n";
  out += "SLT nvRcc.z, nvRcc.z, -nvRcc.z;\n";  // 1 when negative
  out += "ADD nvRcc.z, nvRcc.z, nvRcc.z;\n";   // 2 when negative, else 0
  out += "MAD " + operandText(in.Dst, target) + ", -nvRcc.z, nvRcc.w, nvRcc.w;\n";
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

CVertexProgramTranslation translateVertexProgramNVToARB(const char* text, size_t length,
                                                        const CVertexProgramTarget& target) {
  CVertexProgramTranslation result;
  const size_t headerLength = sizeof(kHeader10) - 1;
  try {
    const bool version11 = text && length >= headerLength && std::memcmp(text, kHeader11, headerLength) == 0;
    if (!version11 && (!text || length < headerLength || std::memcmp(text, kHeader10, headerLength) != 0))
      fail(0, "the program does not start with !!VP1.0 or !!VP1.1");
    CParser parser(tokenize(text, length, headerLength), version11);
    const bool invariant = parser.options();
    std::vector<CInstruction> program;
    const size_t end = parser.parse(program);
    const CUsage u = usage(program);
    if (!invariant && u.OutputWritten[kOutHPOS] == 0) fail(end, "o[HPOS] is never written");
    for (const CInstruction& in : program)
      if (invariant && in.Dst.Kind == RegOutput && in.Dst.Index == kOutHPOS)
        fail(in.Dst.Pos, "a position-invariant program writes o[HPOS]");

    writeDeclarations(u, invariant, result.Text);
    int instructions = writeStartValues(u, target, invariant, result.Text);
    if (u.Rcc) {
      writeRccBounds(result.Text);
      instructions += kRccBoundInstructions;
    }
    for (const CInstruction& in : program) {
      result.Positions.emplace_back(result.Text.size(), in.Pos);
      if (std::strcmp(in.Op->Name, "RCC") == 0) {
        writeRcc(in, target, result.Text);
        instructions += kRccInstructions;
        continue;
      }
      result.Text += std::string(in.Op->Name) + " " + operandText(in.Dst, target);
      for (const COperand& s : in.Src) result.Text += ", " + operandText(s, target);
      result.Text += ";\n";
      ++instructions;
    }
    result.Text += "END\n";
    result.Instructions = instructions;
    if (target.MaxNativeInstructions && instructions > static_cast<int>(target.MaxNativeInstructions)) {
      result.Refusal = "its translation takes " + std::to_string(instructions) +
                       " instructions with NV's start values, more than the " +
                       std::to_string(target.MaxNativeInstructions) + " the card runs";
      result.Text.clear();
      result.Positions.clear();
    }
  } catch (const CSyntaxError& e) {
    result.ErrorPosition = static_cast<int>(e.Pos);
    result.Error = e.What;
    result.Text.clear();
    result.Positions.clear();
  }
  return result;
}

}  // namespace QX3D
