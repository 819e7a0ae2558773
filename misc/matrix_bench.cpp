// Benchmark: CMatrix4 products and inverses per second, against a naive 4x4
// float product in the same run.  Each case runs a fixed batch several times
// and reports the median rate.  Run: tools/wine-run build/bin/matrix_bench.exe
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "misc/matrix.h"

using QXMISC::CMatrix4;
using QX3D::CVector3f;

namespace {

volatile float gSink;

// Runs `batch` (which performs `ops` operations) `reps` times and returns the
// median number of operations per second.
template <class F>
double medianRate(F batch, int ops, int reps = 15) {
  std::vector<double> rates;
  for (int r = 0; r < reps; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    batch();
    auto t1 = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    rates.push_back(ops / (s > 0 ? s : 1e-9));
  }
  std::sort(rates.begin(), rates.end());
  return rates[rates.size() / 2];
}

void naiveProduct(const float* a, const float* b, float* r) {
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row)
      r[c * 4 + row] = a[row] * b[c * 4] + a[4 + row] * b[c * 4 + 1] + a[8 + row] * b[c * 4 + 2] +
                       a[12 + row] * b[c * 4 + 3];
}

// A view-like and a model-like matrix: rotation with no scale plus translation.
CMatrix4 rigid(float angle, float tx) {
  CMatrix4 m;
  const float c = std::cos(angle), s = std::sin(angle);
  m.setRot(CVector3f(c, s, 0), CVector3f(-s, c, 0), CVector3f(0, 0, 1), true);
  m.setPos(CVector3f(tx, 2, 3));
  return m;
}

void report(const char* name, double rate, double reference) {
  std::printf("%-44s %10.2f M/s  (x%.2f of naive product)\n", name, rate / 1e6, rate / reference);
}

}  // namespace

int main() {
  const int kOps = 200000;
  CMatrix4 view = rigid(0.3f, 1), model = rigid(1.1f, -4);
  CMatrix4 scaled = model;
  scaled.scale(CVector3f(1, 2, 3));
  CMatrix4 proj;
  const float row[4] = {0, 0, -1, 0};
  proj.setProj(row);
  proj = proj * view;

  float a[16], b[16], r[16];
  for (int i = 0; i < 16; ++i) {
    a[i] = view.get()[i];
    b[i] = model.get()[i];
  }

  const double naive = medianRate([&] {
    for (int i = 0; i < kOps; ++i) {
      naiveProduct(a, b, r);
      a[12] = r[12] * 1e-3f;  // keep each step dependent on the previous one
    }
    gSink = r[0];
  }, kOps);

  const double affine = medianRate([&] {
    CMatrix4 m = view;
    for (int i = 0; i < kOps; ++i) {
      CMatrix4 p = m * model;
      m.setPos(CVector3f(p.getPos().x * 1e-3f, 2, 3));
    }
    gSink = m.get()[12];
  }, kOps);

  const double full = medianRate([&] {
    float acc = 0;
    for (int i = 0; i < kOps; ++i) {
      CMatrix4 p = proj * model;
      acc += p.get()[15];
    }
    gSink = acc;
  }, kOps);

  auto inverseRate = [&](const CMatrix4& src) {
    return medianRate([&] {
      float acc = 0;
      for (int i = 0; i < kOps; ++i) {
        CMatrix4 m = src;
        m.invert();
        acc += m.getPos().x;
      }
      gSink = acc;
    }, kOps);
  };

  std::printf("naive 4x4 float product                      %10.2f M/s\n", naive / 1e6);
  report("CMatrix4 product, rotation+translation", affine, naive);
  report("CMatrix4 product, projective x rigid", full, naive);
  report("CMatrix4 inverse, rotation+translation", inverseRate(model), naive);
  report("CMatrix4 inverse, arbitrary scale", inverseRate(scaled), naive);
  report("CMatrix4 inverse, projective", inverseRate(proj), naive);
  return 0;
}
