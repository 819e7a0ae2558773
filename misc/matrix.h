// CMatrix4: the engine's 4 x 4 float matrix.
//
// Lacks for now: state bits, products and inverses (only identity storage).
#pragma once

namespace QXMISC {

class CMatrix4 {
 public:
  CMatrix4() { identity(); }
  void identity() {
    for (int i = 0; i < 16; ++i) _M[i] = (i % 5 == 0) ? 1.0f : 0.0f;
  }
  const float* get() const { return _M; }

 private:
  float _M[16];
};

}  // namespace QXMISC
