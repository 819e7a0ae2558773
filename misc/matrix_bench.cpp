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
using QXMISC::CVector3f;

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
  // Independent pairs, so the rates measure throughput rather than one
  // dependency chain.
  const int kPairs = 256, kRounds = 800, kOps = kPairs * kRounds;
  std::vector<CMatrix4> views, models, scaled, projs;
  std::vector<float> va(kPairs * 16), vb(kPairs * 16);
  const float row[4] = {0, 0, -1, 0};
  for (int i = 0; i < kPairs; ++i) {
    views.push_back(rigid(0.3f + i * 0.01f, float(i)));
    models.push_back(rigid(1.1f - i * 0.02f, -4.0f - i));
    CMatrix4 s = models.back();
    s.scale(CVector3f(1, 2, 3));
    scaled.push_back(s);
    CMatrix4 p;
    p.setProj(row);
    projs.push_back(p * views.back());
    for (int k = 0; k < 16; ++k) {
      va[i * 16 + k] = views.back().get()[k];
      vb[i * 16 + k] = models.back().get()[k];
    }
  }

  const double naive = medianRate([&] {
    float r[16], acc = 0;
    for (int round = 0; round < kRounds; ++round)
      for (int i = 0; i < kPairs; ++i) {
        naiveProduct(&va[i * 16], &vb[i * 16], r);
        acc += r[12];
      }
    gSink = acc;
  }, kOps);

  auto productRate = [&](const std::vector<CMatrix4>& a, const std::vector<CMatrix4>& b) {
    return medianRate([&] {
      float acc = 0;
      for (int round = 0; round < kRounds; ++round)
        for (int i = 0; i < kPairs; ++i) acc += (a[i] * b[i]).getPos().x;
      gSink = acc;
    }, kOps);
  };

  auto inverseRate = [&](const std::vector<CMatrix4>& src) {
    return medianRate([&] {
      float acc = 0;
      for (int round = 0; round < kRounds; ++round)
        for (int i = 0; i < kPairs; ++i) {
          CMatrix4 m = src[i];
          m.invert();
          acc += m.getPos().x;
        }
      gSink = acc;
    }, kOps);
  };

  std::printf("naive 4x4 float product                      %10.2f M/s\n", naive / 1e6);
  report("CMatrix4 product, rotation+translation", productRate(views, models), naive);
  report("CMatrix4 product, projective x rigid", productRate(projs, models), naive);
  report("CMatrix4 inverse, rotation+translation", inverseRate(models), naive);
  report("CMatrix4 inverse, arbitrary scale", inverseRate(scaled), naive);
  report("CMatrix4 inverse, projective", inverseRate(projs), naive);
  return 0;
}
