// A displayer for tests: keeps every line it is handed, with its line info.
#pragma once
#include <string>
#include <vector>

#include "misc/displayer.h"

namespace QXMISC {

class CCaptureDisplayer : public IDisplayer {
 public:
  CCaptureDisplayer() : IDisplayer("CAPTURE") {}
  std::vector<TLogLineInfo> Infos;
  std::vector<std::string> Lines;

  std::string all() const {
    std::string s;
    for (const std::string& l : Lines) s += l;
    return s;
  }
  void clear() {
    Infos.clear();
    Lines.clear();
  }

 protected:
  void outputLine(const TLogLineInfo& info, const std::string& text) override {
    Infos.push_back(info);
    Lines.push_back(text);
  }
};

}  // namespace QXMISC
