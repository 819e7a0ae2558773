// The capability report of qxinfo: sections of named values (one section per
// driver library, one for DirectInput), written as text for a bug report or as
// JSON for tools, both from the one model so that they always say the same.
// A value no slot of the driver interfaces answers is kept as "not answered",
// with the reason, rather than filled in.  Knows nothing of the drivers
// themselves (qxinfo_main.cpp asks them).
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace QXHOST {

// One answer: a text, a count, a yes or no, a list of texts, or no answer.
struct CInfoValue {
  enum TKind { Text, Number, Flag, List, NotAnswered };
  TKind Kind = Text;
  std::string Str;  // Text; the reason for NotAnswered
  uint64_t Num = 0;
  bool Yes = false;
  std::vector<std::string> Items;

  static CInfoValue text(const std::string& s);
  static CInfoValue number(uint64_t n);
  static CInfoValue flag(bool yes);
  static CInfoValue list(const std::vector<std::string>& items);
  static CInfoValue notAnswered(const std::string& why);
};

struct CInfoEntry {
  std::string Key;    // JSON member name (lower case, underscores)
  std::string Label;  // text line's label
  CInfoValue Value;
};

struct CInfoSection {
  std::string Key;    // JSON member name
  std::string Title;  // text heading
  std::vector<CInfoEntry> Entries;

  void add(const std::string& key, const std::string& label, const CInfoValue& value);
};

class CInfoReport {
 public:
  // A new section at the end; the reference stays valid as more are added.
  CInfoSection& addSection(const std::string& key, const std::string& title);

  // "Title" lines, then "  label: value" per entry (lists: the count, then
  // one "    item" line each); yes/no for flags; "not answered (why)".
  std::string text() const;
  // {"section": {"key": value, ...}, ...}: strings, numbers, true/false,
  // arrays of strings; an unanswered value is null and its key is listed,
  // with the reason, in the section's "not_answered" object.
  std::string json() const;

  // The text form of one value, as text() writes it after "label: ".
  static std::string valueText(const CInfoValue& v);
  // The JSON form of one value, as json() writes it after "key": (null for
  // an unanswered one).
  static std::string jsonValue(const CInfoValue& v);
  // A JSON string literal.
  static std::string jsonString(const std::string& s);

 private:
  std::deque<CInfoSection> _Sections;
};

}  // namespace QXHOST
