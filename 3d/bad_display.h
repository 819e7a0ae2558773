// EBadDisplay: thrown by setDisplay when the display cannot be used (the
// OpenGL implementation lacks what the driver requires).  Its text says why.
#pragma once
#include <string>

#include "misc/debug.h"

namespace QX3D {

class EBadDisplay : public QXMISC::Exception {
 public:
  explicit EBadDisplay(const std::string& reason) : QXMISC::Exception(reason) {}
};

}  // namespace QX3D
