// Test support: the lines one logger writes while a CLogCapture lives.
#pragma once
#include <string>

#include "misc/debug.h"
#include "misc/log.h"
#include "misc/mem_displayer.h"

namespace QXSOUNDTEST {

// Collects the lines of one logger while alive.
class CLogCapture {
 public:
  explicit CLogCapture(QXMISC::CLogger*& logger) : _Logger(logger) {
    QXMISC::setupDebug(nullptr, false);
    _Logger->attachDisplayer(&_Mem, true);
  }
  ~CLogCapture() { _Logger->detachDisplayer(&_Mem); }
  std::string text() {
    std::string s;
    _Mem.appendTo(s);
    return s;
  }

 private:
  QXMISC::CLogger*& _Logger;
  QXMISC::CMemDisplayer _Mem;
};

}  // namespace QXSOUNDTEST
