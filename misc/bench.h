// A small benchmark harness: both sides of a comparison run in one process,
// interleaved, each repetition timed on its own; the medians and their ratio
// are printed.
//
//   QXBENCH::compare("TGA decode 1024x1024", "ours", [&] { ... },
//                    "stb_image", [&] { ... });
//
// A repetition runs its function `inner` times (to lift short work above the
// clock's resolution); the printed times are per call.  Lacks: warm-up
// control beyond one untimed call per side, statistics beyond the median and
// the middle half of the per-repetition ratios (COptions::PrintSpread).
#pragma once
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace QXBENCH {

struct COptions {
  int Repetitions = 15;
  int Inner = 1;
  // Also print the median and middle half of the per-repetition ratios.
  bool PrintSpread = false;
};

template <class F>
double timeOnce(F& f, int inner) {
  std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < inner; ++i) f();
  std::chrono::steady_clock::time_point t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(t1 - t0).count() / inner;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

inline void printTime(double s) {
  if (s < 1e-6)
    std::printf("%9.1f ns", s * 1e9);
  else if (s < 1e-3)
    std::printf("%9.2f us", s * 1e6);
  else
    std::printf("%9.3f ms", s * 1e3);
}

// Runs both sides alternately and prints "name: A t, B t, A/B ratio".
// Answers the ratio of the medians (A / B).
template <class A, class B>
double compare(const char* name, const char* nameA, A a, const char* nameB, B b, COptions options = COptions()) {
  a();
  b();
  std::vector<double> ta, tb;
  for (int r = 0; r < options.Repetitions; ++r) {
    ta.push_back(timeOnce(a, options.Inner));
    tb.push_back(timeOnce(b, options.Inner));
  }
  double ma = median(ta), mb = median(tb);
  std::printf("%-40s %s ", name, nameA);
  printTime(ma);
  std::printf("   %s ", nameB);
  printTime(mb);
  std::printf("   ratio %.2f", mb > 0 ? ma / mb : 0.0);
  if (options.PrintSpread) {
    // The ratio of each repetition's pair (run back to back): its spread
    // shows how far one run's figure can be trusted.
    std::vector<double> ratios;
    for (size_t i = 0; i < ta.size(); ++i)
      if (tb[i] > 0) ratios.push_back(ta[i] / tb[i]);
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty())
      std::printf(" (per repetition: median %.2f, middle half %.2f..%.2f, %u repetitions)", median(ratios),
                  ratios[ratios.size() / 4], ratios[(3 * ratios.size()) / 4], static_cast<unsigned>(ratios.size()));
  }
  std::printf("\n");
  std::fflush(stdout);
  return mb > 0 ? ma / mb : 0.0;
}

}  // namespace QXBENCH
