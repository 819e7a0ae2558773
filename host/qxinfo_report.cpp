// The capability report's model and its text and JSON forms (see the header).
#include "host/qxinfo_report.h"

#include <cstdio>

namespace QXHOST {

CInfoValue CInfoValue::text(const std::string& s) {
  CInfoValue v;
  v.Kind = Text;
  v.Str = s;
  return v;
}

CInfoValue CInfoValue::number(uint64_t n) {
  CInfoValue v;
  v.Kind = Number;
  v.Num = n;
  return v;
}

CInfoValue CInfoValue::flag(bool yes) {
  CInfoValue v;
  v.Kind = Flag;
  v.Yes = yes;
  return v;
}

CInfoValue CInfoValue::list(const std::vector<std::string>& items) {
  CInfoValue v;
  v.Kind = List;
  v.Items = items;
  return v;
}

// The reason shares Str with Text values, so Kind must be checked before Str is read as an answer.
CInfoValue CInfoValue::notAnswered(const std::string& why) {
  CInfoValue v;
  v.Kind = NotAnswered;
  v.Str = why;
  return v;
}

// Entries keep the order they are added in, which is also the output order. Keys aren't checked
// for duplicates: a repeated key would appear twice in the JSON object.
void CInfoSection::add(const std::string& key, const std::string& label, const CInfoValue& value) {
  Entries.push_back(CInfoEntry{key, label, value});
}

// The reference points into _Sections, so callers fill the section through it instead of adding a
// finished one.
CInfoSection& CInfoReport::addSection(const std::string& key, const std::string& title) {
  _Sections.push_back(CInfoSection{key, title, {}});
  return _Sections.back();
}

// A list yields only its item count here, or "none"; text() prints the items beneath. Three screen
// modes give "3" and then three indented lines.
std::string CInfoReport::valueText(const CInfoValue& v) {
  switch (v.Kind) {
    case CInfoValue::Text:
      return v.Str;
    case CInfoValue::Number:
      return std::to_string(v.Num);
    case CInfoValue::Flag:
      return v.Yes ? "yes" : "no";
    case CInfoValue::List:
      return v.Items.empty() ? "none" : std::to_string(v.Items.size());
    case CInfoValue::NotAnswered:
      return "not answered (" + v.Str + ")";
  }
  return std::string();
}

std::string CInfoReport::text() const {
  std::string out;
  for (const CInfoSection& s : _Sections) {
    out += s.Title + "\n";
    for (const CInfoEntry& e : s.Entries) {
      out += "  " + e.Label + ": " + valueText(e.Value) + "\n";
      if (e.Value.Kind == CInfoValue::List)
        for (const std::string& item : e.Value.Items) out += "    " + item + "\n";
    }
  }
  return out;
}

// Iterating as unsigned char keeps bytes from 0x80 up out of the control-character branch, where a
// signed char would be negative and so below 0x20. Those bytes are copied unchanged.
std::string CInfoReport::jsonString(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof(buf), "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string CInfoReport::jsonValue(const CInfoValue& v) {
  switch (v.Kind) {
    case CInfoValue::Text:
      return jsonString(v.Str);
    case CInfoValue::Number:
      return std::to_string(v.Num);
    case CInfoValue::Flag:
      return v.Yes ? "true" : "false";
    case CInfoValue::List: {
      std::string out = "[";
      for (size_t k = 0; k < v.Items.size(); ++k) out += (k ? ", " : "") + jsonString(v.Items[k]);
      return out + "]";
    }
    // The reason isn't lost: json() writes it under the section's "not_answered" object.
    case CInfoValue::NotAnswered:
      return "null";
  }
  return "null";
}

std::string CInfoReport::json() const {
  std::string out = "{\n";
  for (size_t i = 0; i < _Sections.size(); ++i) {
    const CInfoSection& s = _Sections[i];
    out += "  " + jsonString(s.Key) + ": {\n";
    // Starts empty for each section and gathers the reasons while the entries are written, so one
    // pass builds both parts.
    std::string notAnswered;
    for (size_t j = 0; j < s.Entries.size(); ++j) {
      const CInfoEntry& e = s.Entries[j];
      out += "    " + jsonString(e.Key) + ": ";
      out += jsonValue(e.Value);
      if (e.Value.Kind == CInfoValue::NotAnswered)
        notAnswered += std::string(notAnswered.empty() ? "" : ",\n") + "      " + jsonString(e.Key) + ": " +
                       jsonString(e.Value.Str);
      // The comma is right even after the last entry, because "not_answered" always follows, as {}
      // when there are no reasons.
      out += ",\n";
    }
    out += "    \"not_answered\": {" + (notAnswered.empty() ? std::string() : "\n" + notAnswered + "\n    ") + "}\n";
    // JSON allows no trailing comma, so the last section gets none: of three sections, those at 0
    // and 1 do.
    out += std::string("  }") + (i + 1 < _Sections.size() ? "," : "") + "\n";
  }
  return out + "}\n";
}

}  // namespace QXHOST
