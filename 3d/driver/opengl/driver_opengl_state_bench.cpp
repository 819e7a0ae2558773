// Benchmark: a redundant state change through CGLStateCache against the call
// it saves, made bare through the recording stand-in and through a table whose
// entries do nothing.  Each case runs a batch several times and reports the
// median rate.  Run: tools/wine-run build/bin/driver_opengl_state_bench.exe
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "3d/driver/opengl/driver_opengl_state.h"
#include "3d/driver/opengl/gl_recorder.h"

using namespace QX3D;

namespace {

// Runs `setup` then times `batch` (which makes `ops` calls), `reps` times;
// answers the median number of calls per second.
template <class S, class F>
double medianRate(S setup, F batch, int ops, int reps = 15) {
  std::vector<double> rates;
  for (int r = 0; r < reps; ++r) {
    setup();
    auto t0 = std::chrono::steady_clock::now();
    batch();
    auto t1 = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(t1 - t0).count();
    rates.push_back(ops / (s > 0 ? s : 1e-9));
  }
  std::sort(rates.begin(), rates.end());
  return rates[rates.size() / 2];
}

void QX_GLAPI nopEnable(GLenum) {}
void QX_GLAPI nopMaterialfv(GLenum, GLenum, const GLfloat*) {}

void line(const char* name, double rate, double base) {
  std::printf("%-52s %9.2f M/s  %8.1f ns/call  (x%.1f)\n", name, rate / 1e6, 1e9 / rate, rate / base);
}

}  // namespace

int main() {
  const int kOps = 20000;
  const float diffuse[4] = {0.5f, 0.5f, 0.5f, 1};
  CGlRecorder rec;
  rec.install();
  CGLStateCache cache;
  cache.initCache(true);
  cache.forceDefaults(4);
  cache.enableBlend(true);
  cache.setDiffuse(0x808080FF, diffuse);

  auto clear = [&] { rec.clear(); };
  const double recordedEnable = medianRate(clear, [&] {
    for (int i = 0; i < kOps; ++i) gl().glEnable(GL_BLEND);
  }, kOps);
  const double recordedMaterial = medianRate(clear, [&] {
    for (int i = 0; i < kOps; ++i) gl().glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  }, kOps);
  // Requests read through volatile, so the compiler cannot hoist the test.
  volatile bool on = true;
  volatile uint32_t key = 0x808080FF;
  const double cachedEnable = medianRate(clear, [&] {
    for (int i = 0; i < kOps * 50; ++i) cache.enableBlend(on);
  }, kOps * 50);
  const double cachedMaterial = medianRate(clear, [&] {
    for (int i = 0; i < kOps * 50; ++i) cache.setDiffuse(key, diffuse);
  }, kOps * 50);
  if (!rec.calls().empty()) std::printf("error: a redundant change reached OpenGL\n");

  // The same bare calls into entries that do nothing: the cost of the call alone.
  CGlEntryTable nop;
  nop.glEnable = &nopEnable;
  nop.glMaterialfv = &nopMaterialfv;
  rec.uninstall();
  CGlEntryTable* previous = installGlTable(&nop);
  auto none = [] {};
  const double nopEnableRate = medianRate(none, [&] {
    for (int i = 0; i < kOps * 50; ++i) gl().glEnable(GL_BLEND);
  }, kOps * 50);
  const double nopMaterialRate = medianRate(none, [&] {
    for (int i = 0; i < kOps * 50; ++i) gl().glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  }, kOps * 50);
  installGlTable(previous);

  std::printf("relative to the bare recorded call of each kind:\n");
  line("bare recorded glEnable(GL_BLEND)", recordedEnable, recordedEnable);
  line("bare glEnable into an empty entry", nopEnableRate, recordedEnable);
  line("redundant enableBlend(true) through the cache", cachedEnable, recordedEnable);
  line("bare recorded glMaterialfv(GL_DIFFUSE)", recordedMaterial, recordedMaterial);
  line("bare glMaterialfv into an empty entry", nopMaterialRate, recordedMaterial);
  line("redundant setDiffuse(key) through the cache", cachedMaterial, recordedMaterial);
  return 0;
}
