// Test rig for the pipeline: a CDriverGL with chosen extensions and its state
// cache forced to the defaults, calling into a recording stand-in, with no
// display; and a capture of one logger's lines.  Header-only, for the
// *_test.cpp files of this directory.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "3d/driver/opengl/driver_opengl.h"
#include "3d/driver/opengl/gl_recorder.h"
#include "3d/texture.h"
#include "misc/displayer.h"
#include "misc/log.h"

namespace QX3D {

// The texts of the lines one logger writes while this lives (WarningLog,
// AssertLog...), without their line ends.
class CLogCapture : public QXMISC::IDisplayer {
 public:
  explicit CLogCapture(QXMISC::CLogger*& log) : IDisplayer("CAPTURE"), _Log(log) {
    QXMISC::setupDebug(nullptr, true);
    _Log->attachDisplayer(this);
  }
  ~CLogCapture() override { _Log->detachDisplayer(this); }
  bool has(const std::string& text) const {
    for (const std::string& l : Lines)
      if (l == text) return true;
    return false;
  }
  std::vector<std::string> Lines;

 protected:
  void outputLine(const QXMISC::TLogLineInfo&, const std::string& text) override {
    Lines.push_back(!text.empty() && text.back() == '\n' ? text.substr(0, text.size() - 1) : text);
  }

 private:
  QXMISC::CLogger*& _Log;
};

// A texture whose picture is written by the test: RGBA of w x h, every texel
// `rgba`, or level data filled in directly.
struct CRigTexture : public ITexture {
  CRigTexture(uint32_t w = 4, uint32_t h = 4, uint32_t rgba = 0xFFFFFFFF) {
    resize(w, h, RGBA);
    std::vector<uint8_t>& p = getPixels(0);
    for (size_t i = 0; i + 3 < p.size(); i += 4) {
      p[i] = static_cast<uint8_t>(rgba >> 24);
      p[i + 1] = static_cast<uint8_t>(rgba >> 16);
      p[i + 2] = static_cast<uint8_t>(rgba >> 8);
      p[i + 3] = static_cast<uint8_t>(rgba);
    }
    _ReleaseAfterUpload = false;
  }
  // A block-format picture of `levels` levels (their bytes zero).
  void makeBlocks(TPixelFormat fmt, uint32_t w, uint32_t h, uint32_t levels) {
    PixelFormat = fmt;
    _Width = w;
    _Height = h;
    _MipMapCount = static_cast<uint8_t>(levels);
    for (uint32_t i = 0; i < MaxMipMapCount; ++i) _Levels[i].clear();
    for (uint32_t i = 0; i < levels; ++i) _Levels[i].assign(levelByteSize(fmt, getWidth(i), getHeight(i)), 0);
  }
  bool supportsSharing() const override { return !Name.empty(); }
  std::string getShareName() const override { return Name; }
  bool allowDegradation() const override { return Degradable; }
  std::string Name;
  bool Degradable = false;
};

struct CDriverRig {
  CGlRecorder Rec;  // destroyed after the driver, which still calls OpenGL
  CDriverGL Drv;

  explicit CDriverRig(uint32_t stages = 4) {
    Rec.install();
    CGlExtensions& e = Drv._Extensions;
    e.ARBMultiTexture = true;
    e.NumTextureStages = static_cast<int32_t>(stages);
    e.EXTTextureEnvCombine = true;
    e.ARBTextureCompression = true;
    e.EXTTextureCompressionS3TC = true;
    e.ARBTextureCubeMap = true;
    Drv._StateCache.initCache(true);
    Drv._StateCache.forceDefaults(stages);
    Rec.clear();
  }
  ~CDriverRig() {
    Drv.release();
    Drv._TexturesUsedThisFrame.clear();
    for (auto& cube : Drv._SpecularCubeMaps) cube.release();
    IDriver& base = Drv;
    base.IDriver::release();
  }

  std::vector<std::string> named(const std::string& n) const { return Rec.callsNamed(n); }
  std::vector<std::string> among(const std::set<std::string>& names) const { return Rec.callsAmong(names); }
  static std::string hex(uint32_t v) { return CGlRecorder::hex(v); }
};

// The calls that carry a material's shared state.
inline const std::set<std::string>& sharedStateCalls() {
  static const std::set<std::string> names = {"glEnable",     "glDisable",   "glBlendFunc",  "glDepthFunc",
                                              "glDepthMask",  "glAlphaFunc", "glDepthRange", "glMaterialfv",
                                              "glMaterialf",  "glColor4ub",  "glColorMaterial"};
  return names;
}

// The lines written on the information log while it lives (text only, with
// its line end).
struct CInfoLogLines : public QXMISC::IDisplayer {
  CInfoLogLines() {
    QXMISC::setupDebug(nullptr, false);
    QXMISC::InfoLog->attachDisplayer(this);
  }
  ~CInfoLogLines() override { QXMISC::InfoLog->detachDisplayer(this); }
  void outputLine(const QXMISC::TLogLineInfo&, const std::string& text) override { Lines.push_back(text); }
  std::vector<std::string> Lines;
};

}  // namespace QX3D
