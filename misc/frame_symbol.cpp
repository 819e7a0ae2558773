// Parameter lists of undecorated names, shown with the values on the stack.
#include "misc/frame_symbol.h"

#include <vector>

#include "misc/common.h"

namespace QXMISC {

namespace {

// Counts output characters between the quotes, so an escape uses two of them. It also ends the
// read loops when a text has no terminator or a length word is garbage.
const size_t MaxQuotedChars = 1019;

// The search resumes after the inserted text, so a replacement is not scanned again. An empty
// `from` would match at every position, hence the early return.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
}

std::string hexValue(uint64_t v) {
  return v ? formatBounded(24, "0x%llX", static_cast<unsigned long long>(v)) : std::string("<NULL>");
}

// The parameter list of a name: the first '(' outside angle brackets and its
// matching ')'.
bool findParameterList(const std::string& name, size_t& open, size_t& close) {
  // The angle count skips parentheses inside template arguments: in "g<void (*)(int)>(char)" the
  // '(' taken is the one before "char". A '>' with no open '<', as in "operator->", leaves the
  // count at 0.
  int angles = 0;
  open = std::string::npos;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '<') ++angles;
    if (c == '>' && angles > 0) --angles;
    if (c == '(' && angles == 0) {
      open = i;
      break;
    }
  }
  if (open == std::string::npos) return false;
  // This pass starts on the '(' itself, so depth becomes 1 there and returns to 0 at its partner,
  // past nested pairs such as those of a function pointer. Without a partner the result is false
  // and the callers show the name without values.
  int depth = 0;
  angles = 0;
  for (size_t i = open; i < name.size(); ++i) {
    char c = name[i];
    if (c == '<') ++angles;
    if (c == '>' && angles > 0) --angles;
    if (angles > 0) continue;
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) {
      close = i;
      return true;
    }
  }
  return false;
}

// Splits at commas outside angle brackets and parentheses.
std::vector<std::string> splitParameters(const std::string& list) {
  std::vector<std::string> out;
  std::string current;
  // One counter serves both bracket kinds, so "class map<int,char>,int" splits into two
  // parameters, not three.
  int depth = 0;
  for (char c : list) {
    if (c == '<' || c == '(') ++depth;
    if ((c == '>' || c == ')') && depth > 0) --depth;
    if (c == ',' && depth == 0) {
      out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  // The last piece has no comma after it. An empty list therefore gives one empty string, which
  // the callers skip as blank.
  out.push_back(current);
  return out;
}

bool isBlankParameter(const std::string& p) { return p.find_first_not_of(" \t") == std::string::npos; }

// One little-endian word of `size` bytes (4 or 8).
bool readWord(IMemoryReader& memory, uint64_t address, uint32_t size, uint64_t& word) {
  unsigned char bytes[8] = {0};
  // The size test comes first because the read would otherwise overrun the buffer. On failure
  // `word` is left as it was.
  if (size > sizeof(bytes) || !memory.read(address, bytes, size)) return false;
  word = 0;
  // Goes from the highest byte down: 78 56 34 12 becomes 0x12345678. A 4-byte word leaves the
  // upper half 0.
  for (uint32_t i = size; i-- > 0;) word = (word << 8) | bytes[i];
  return true;
}

// A cursor over the argument words of one frame. With the i686 layout and a frame pointer of
// 0x1000 it reads 0x1008, then 0x100C. It keeps a reference to the reader, which must outlive it.
class CStackArguments {
 public:
  CStackArguments(uint64_t framePointer, IMemoryReader& memory, const TStackLayout& layout)
      : _Next(framePointer + layout.FirstArgument), _Memory(memory), _WordSize(layout.WordSize) {}
  bool next(uint64_t& word) {
    bool ok = readWord(_Memory, _Next, _WordSize, word);
    // Advances even after a failed read, so later parameters stay paired with their own words.
    _Next += _WordSize;
    return ok;
  }
  uint32_t wordSize() const { return _WordSize; }

 private:
  uint64_t _Next;
  IMemoryReader& _Memory;
  uint32_t _WordSize;
};

// Appends one character of a quoted string to `out` (which starts with the
// opening quote), line feed, carriage return and tab as two-character escapes;
// false, with nothing written, when it would pass the length limit.
static bool appendQuotedChar(std::string& out, char c) {
  const char* escape = c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : nullptr;
  size_t width = escape ? 2 : 1;
  // The 1 taken off is the opening quote, so `out` must not be empty. With 1018 characters
  // written, an escape would make 1020 and is refused, while a plain character still fits.
  if (out.size() - 1 + width > MaxQuotedChars) return false;
  if (escape)
    out += escape;
  else
    out += c;
  return true;
}

// The text of a std::string object at `address`: its character pointer and
// length, a word each, lead the object.
std::string quotedStringObject(uint64_t address, uint32_t wordSize, IMemoryReader& memory) {
  if (!address) return "<NULL>";
  uint64_t characters, length;
  if (!readWord(memory, address, wordSize, characters) || !readWord(memory, address + wordSize, wordSize, length))
    return hexValue(address);
  std::string out = "\"";
  // The length comes from suspect memory; a failed read or the character limit ends the loop early
  // if it is too large. Zero bytes inside the text do not end it.
  for (uint64_t i = 0; i < length; ++i) {
    char c;
    // Drops the partial text and shows the address of the object, not that of its characters.
    if (!memory.read(characters + i, &c, 1)) return hexValue(address);
    if (!appendQuotedChar(out, c)) break;
  }
  return out + "\"";
}

// The key must match exactly; other types fall through to hexadecimal. For "char*" and "string"
// the word is an address to follow, for "int" and "char" it is the value itself.
std::string valueText(const std::string& key, uint64_t word, uint32_t wordSize, IMemoryReader& memory) {
  // Keeps the low 32 bits as a signed number: 0xFFFFFFFF shows as -1, even when the word is 8
  // bytes wide.
  if (key == "int") return std::to_string(static_cast<int32_t>(word));
  if (key == "char") {
    char c = static_cast<char>(word & 0xFF);
    if (c >= 0x20 && c < 0x7F) return std::string("'") + c + "'";
    return std::to_string(static_cast<int>(c));
  }
  if (key == "char*") return quotedText(word, memory);
  if (key == "string") return quotedStringObject(word, wordSize, memory);
  return hexValue(word);
}

std::string withDisplacement(const std::string& text, uint32_t displacement) {
  if (displacement == 0) return text;
  return text + " + " + std::to_string(displacement) + " bytes";
}

}  // namespace

std::string parameterTypeText(const std::string& type) {
  std::string t = type;
  // Must come before the class names are replaced, because the patterns below are written without
  // "std::".
  replaceAll(t, "std::", "");
  static const char* const StringClasses[] = {
      "class basic_string<char,class char_traits<char>,class allocator<char> >",
      "class basic_string<char,struct char_traits<char>,class allocator<char> >",
      "__cxx11::basic_string<char, char_traits<char>, allocator<char> >",
      "basic_string<char, char_traits<char>, allocator<char> >",
  };
  // The "__cxx11::" pattern stands before the shorter one it contains; the other order would leave
  // "__cxx11::string".
  for (const char* s : StringClasses) replaceAll(t, s, "string");
  return t;
}

std::string parameterValueKey(const std::string& type) {
  std::string k = parameterTypeText(type);
  replaceAll(k, "const", "");
  std::string out;
  for (char c : k)
    if (c != ' ' && c != '\t' && c != '&') out += c;
  return out;
}

std::string quotedText(uint64_t address, IMemoryReader& memory) {
  if (!address) return "<NULL>";
  std::string out = "\"";
  for (uint64_t a = address;; ++a) {
    char c;
    // Reading byte by byte touches nothing past the terminator, so a text that ends right before
    // unreadable memory is still shown.
    if (!memory.read(a, &c, 1)) return hexValue(address);
    if (c == '\0') break;
    if (!appendQuotedChar(out, c)) break;
  }
  return out + "\"";
}

std::string reportSymbolText(const std::string& name, uint32_t displacement, uint64_t framePointer,
                             IMemoryReader& memory, const TStackLayout& layout) {
  size_t open, close;
  if (!findParameterList(name, open, close)) return withDisplacement(name, displacement);
  std::vector<std::string> params = splitParameters(name.substr(open + 1, close - open - 1));
  CStackArguments args(framePointer, memory, layout);
  std::string out = name.substr(0, open + 1);
  for (size_t i = 0; i < params.size(); ++i) {
    const std::string& p = params[i];
    out += parameterTypeText(p);
    std::string key = parameterValueKey(p);
    // A blank or "void" parameter takes no stack word, so "f(void)" and "f()" come out unchanged.
    if (!isBlankParameter(p) && key != "void") {
      uint64_t word;
      out += "=";
      out += args.next(word) ? valueText(key, word, args.wordSize(), memory) : std::string("?");
    }
    if (i + 1 < params.size()) out += ",";
  }
  // Starts at the ')' itself, so a trailing " const" is kept.
  out += name.substr(close);
  return withDisplacement(out, displacement);
}

// Walks the parameters as reportSymbolText does but copies their text unchanged and follows no
// pointer: only the argument words are read. The value key serves just to recognise "void".
std::string stackSymbolText(const std::string& name, uint32_t displacement, uint64_t framePointer,
                            IMemoryReader& memory, const TStackLayout& layout) {
  size_t open, close;
  if (!findParameterList(name, open, close)) return withDisplacement(name, displacement);
  std::vector<std::string> params = splitParameters(name.substr(open + 1, close - open - 1));
  CStackArguments args(framePointer, memory, layout);
  std::string out = name.substr(0, open + 1);
  for (size_t i = 0; i < params.size(); ++i) {
    const std::string& p = params[i];
    out += p;
    if (!isBlankParameter(p) && parameterValueKey(p) != "void") {
      uint64_t word;
      // Zero shows as "=0x0" here, not as "<NULL>".
      out += args.next(word) ? formatBounded(24, "=0x%llX", static_cast<unsigned long long>(word)) : std::string("=?");
    }
    if (i + 1 < params.size()) out += ",";
  }
  out += name.substr(close);
  return withDisplacement(out, displacement);
}

}  // namespace QXMISC
