// An engine built from the installed package alone (include/ and lib/ of
// `cmake --install`), run beside the installed DLLs by tools/package_check.sh:
// loads each driver by file name, checks its interface version, creates it
// and uses it a little.  The 3D driver renders off-screen frames: a quad
// written into a hardware vertex buffer between lock and unlock, textured
// with a CTextureMem read from a TGA file held in memory, read back and
// checked pixel by pixel; then a cube map built from a function of the
// direction, its faces checked, set up in the driver.  Each sound driver loads a
// WAV file; a driver's exception (ESoundDriver for a missing file) is caught
// here, across the module boundary.  Prints one line per step and answers 0
// when every step passed.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "3d/cube_map_builder.h"
#include "3d/driver.h"
#include "3d/index_block.h"
#include "3d/material.h"
#include "3d/texture_mem.h"
#include "3d/vertex_buffer.h"
#include "3d/vertex_buffer_hard.h"
#include "misc/mem_stream.h"
#include "sound/dsound/sound_driver.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  if (!ok) ++failures;
}

std::string besideExecutable(const char* name) {
  char path[MAX_PATH + 1] = {0};
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of("\\/") + 1) + name;
}

typedef uint32_t (*TVersion)();

// Loads a driver library and checks its version export.
HMODULE loadDriver(const char* dll, const char* versionExport, uint32_t expected) {
  HMODULE m = LoadLibraryA(besideExecutable(dll).c_str());
  check(m != nullptr, dll);
  if (!m) return nullptr;
  TVersion version = reinterpret_cast<TVersion>(GetProcAddress(m, versionExport));
  check(version && version() == expected, versionExport);
  return m;
}

const uint16_t Side = 64;
// The four texels of the TGA picture, as R, G, B.
const uint8_t Texels[4][3] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}};

// An uncompressed 2 x 2 true-colour TGA file (pixels stored B, G, R, A).
std::vector<uint8_t> tgaFile() {
  std::vector<uint8_t> f = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
  for (const uint8_t* t : Texels) f.insert(f.end(), {t[2], t[1], t[0], 255});
  return f;
}

// The colour at (x, y) of a read-back frame.
const uint8_t* pixelAt(const QXMISC::CBitmap& frame, uint32_t x, uint32_t y) {
  return &frame.getPixels(0)[(y * Side + x) * 4];
}

// What a failed check saw: the colour at each (x, y).
void printPixels(const QXMISC::CBitmap& frame, std::initializer_list<std::pair<uint32_t, uint32_t>> points) {
  for (const auto& p : points) {
    const uint8_t* c = pixelAt(frame, p.first, p.second);
    std::printf("  pixel (%u, %u): %u %u %u\n", p.first, p.second, c[0], c[1], c[2]);
  }
}

bool isTexel(const uint8_t* p, const uint8_t* texel) {
  for (int c = 0; c < 3; ++c)
    if (p[c] + 2 < texel[c] || p[c] > texel[c] + 2) return false;
  return true;
}

// The whole target in a hardware vertex buffer, filled between lock and
// unlock, drawn with the TGA picture read from memory through CTextureMem:
// the centre of each quadrant shows one of the four texels, each once.
void drawHardwareBufferWithMemoryTexture(QX3D::IDriver* driver) {
  using QX3D::CVertexBuffer;
  check(driver->supportsHardwareVertexBuffer() && driver->initHardwareVertexMemory(1u << 20, 0),
        "IDriver::initHardwareVertexMemory");
  uint8_t types[CVertexBuffer::NumValue];
  std::memcpy(types, CVertexBuffer::DefaultValueType, sizeof(types));
  const uint16_t format = CVertexBuffer::PositionFlag | CVertexBuffer::TexCoord0Flag;
  QX3D::IVertexBufferHard* vb = driver->createHardwareVertexBuffer(format, types, 4, 0);
  check(vb != nullptr && vb->getVertexSize() == 20, "IDriver::createHardwareVertexBuffer (position, uv)");
  if (!vb) return;
  float* v = static_cast<float*>(vb->lock());
  check(v != nullptr, "IVertexBufferHard::lock");
  if (!v) return;
  // Screen pixels are engine x (right) and z (up); engine y is the depth.
  const float corners[4][5] = {{0, 0, 0, 0, 0}, {Side, 0, 0, 1, 0}, {Side, 0, Side, 1, 1}, {0, 0, Side, 0, 1}};
  std::memcpy(v, corners, sizeof(corners));
  vb->unlock();

  std::vector<uint8_t> file = tgaFile();
  QXMISC::CStrongPtr<QX3D::CTextureMem> texture = new QX3D::CTextureMem;
  texture->setPointer(file.data(), static_cast<uint32_t>(file.size()), false, true);
  texture->setFilterMode(QX3D::ITexture::MagNearest, QX3D::ITexture::MinNearestMipOff);
  QX3D::CMaterial material;
  material.setTexture(0, texture);
  material.setDoubleSided(true);
  QX3D::CIndexBlock quad;
  quad.addQuad(0, 1, 2, 3);
  driver->clearColorBuffer(QX3D::CColorRGBA(0, 0, 0, 255));
  driver->clearDepthBuffer(1);
  driver->activateHardwareVertexBuffer(vb);
  check(driver->render(quad, material), "IDriver::render from the hardware buffer");
  QXMISC::CBitmap frame;
  driver->readColorBuffer(frame);
  std::set<int> seen;
  const uint32_t q = Side / 4;
  for (uint32_t y : {q, 3 * q})
    for (uint32_t x : {q, 3 * q})
      for (int t = 0; t < 4; ++t)
        if (isTexel(pixelAt(frame, x, y), Texels[t])) seen.insert(t);
  const bool drawn = seen.size() == 4;
  check(drawn, "CTextureMem from a TGA file in memory, drawn from the hardware buffer");
  if (!drawn) printPixels(frame, {{q, q}, {3 * q, q}, {q, 3 * q}, {3 * q, 3 * q}});
  driver->swapBuffers();
  material.setTexture(0, nullptr);
  driver->deleteHardwareVertexBuffer(vb);
}

// A cube map from the builder with the specular function (255 x max(0, z)):
// the centre of the +Z face is 255, every texel of the -Z face 0; the driver
// then sets the cube up and counts its memory.
void buildCubeMap(QX3D::IDriver* driver) {
  const uint32_t size = 16;
  QX3D::CSpecCubeMapFunctor specular(1);
  QXMISC::CStrongPtr<QX3D::CTextureCube> cube = QX3D::generateCubeMapTexture(size, specular, false, "");
  // Each face is a CTextureMem holding its RGBA texels until the upload.
  const auto* plusZ = static_cast<const QX3D::CTextureMem*>(cube->getTexture(QX3D::CubeFaceOfGlFace[4]));
  const auto* minusZ = static_cast<const QX3D::CTextureMem*>(cube->getTexture(QX3D::CubeFaceOfGlFace[5]));
  const uint32_t bytes = size * size * 4;
  check(plusZ && minusZ && plusZ->getLength() == bytes && minusZ->getLength() == bytes,
        "generateCubeMapTexture (six faces of 16 x 16)");
  if (!plusZ || !minusZ || plusZ->getLength() != bytes || minusZ->getLength() != bytes) return;
  const uint8_t* centre = plusZ->getPointer() + ((size / 2) * size + size / 2) * 4;
  bool behindDark = true;
  for (uint32_t i = 0; i < bytes; ++i) behindDark = behindDark && minusZ->getPointer()[i] == 0;
  check(centre[0] >= 250 && centre[3] >= 250 && behindDark, "the cube map's +Z and -Z faces");
  const uint32_t before = driver->getAllocatedTextureMemory();
  check(driver->setupTexture(*cube) && driver->getAllocatedTextureMemory() > before,
        "IDriver::setupTexture (cube map), its memory counted");
}

void run3D() {
  HMODULE m = loadDriver("qxdriver_opengl_r.dll", "QX3D_interfaceVersion", QX3D::DriverInterfaceVersion);
  if (!m) return;
  typedef QX3D::IDriver* (*TFactory)();
  TFactory create = reinterpret_cast<TFactory>(GetProcAddress(m, "QX3D_createIDriverInstance"));
  QX3D::IDriver* driver = create ? create() : nullptr;
  check(driver != nullptr, "QX3D_createIDriverInstance");
  if (!driver) return;
  check(driver->init(), "IDriver::init");
  check(driver->setDisplay(nullptr, QX3D::CDisplayMode(Side, Side, 32, true, true)), "IDriver::setDisplay (off-screen)");
  check(driver->clearColorBuffer(QX3D::CColorRGBA(10, 20, 30, 255)), "IDriver::clearColorBuffer");
  check(driver->swapBuffers(), "IDriver::swapBuffers");
  driver->setFrustum(0, Side, 0, Side, -1, 1, false);
  driver->setupViewMatrix(QXMISC::CMatrix4());
  driver->setupModelMatrix(QXMISC::CMatrix4());
  drawHardwareBufferWithMemoryTexture(driver);
  buildCubeMap(driver);
  check(driver->release(), "IDriver::release");
  delete driver;
}

// A 0.1 s mono 16-bit silent WAV file.
std::string writeWave() {
  std::string path = besideExecutable("package_host.wav");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return path;
  const uint32_t data = 4410, riff = 36 + data, fmtSize = 16, rate = 22050, bytesPerSec = 44100;
  const uint16_t pcm = 1, channels = 1, align = 2, bits = 16;
  std::fwrite("RIFF", 1, 4, f); std::fwrite(&riff, 4, 1, f); std::fwrite("WAVEfmt ", 1, 8, f);
  std::fwrite(&fmtSize, 4, 1, f); std::fwrite(&pcm, 2, 1, f); std::fwrite(&channels, 2, 1, f);
  std::fwrite(&rate, 4, 1, f); std::fwrite(&bytesPerSec, 4, 1, f); std::fwrite(&align, 2, 1, f);
  std::fwrite(&bits, 2, 1, f); std::fwrite("data", 1, 4, f); std::fwrite(&data, 4, 1, f);
  for (uint32_t i = 0; i < data; ++i) std::fputc(0, f);
  std::fclose(f);
  return path;
}

void runSound(const char* dll, bool missingFileThrows) {
  HMODULE m = loadDriver(dll, "QXSOUND_interfaceVersion", QXSOUND::SoundInterfaceVersion);
  if (!m) return;
  typedef QXSOUND::ISoundDriver* (*TFactory)();
  TFactory create = reinterpret_cast<TFactory>(GetProcAddress(m, "QXSOUND_createISoundDriverInstance"));
  QXSOUND::ISoundDriver* driver = nullptr;
  try {
    driver = create ? create() : nullptr;
  } catch (const QXSOUND::ESoundDriver& e) {
    std::printf("%s: no sound device (%s)\n", dll, e.what());
  }
  check(driver != nullptr, "QXSOUND_createISoundDriverInstance");
  if (!driver) return;
  QXSOUND::IListener* listener = driver->createListener();
  QXSOUND::IBuffer* buffer = driver->createBuffer();
  check(driver->loadWaveFile(buffer, writeWave().c_str()) && buffer->getSize() == 4410, "ISoundDriver::loadWaveFile");
  if (missingFileThrows) {
    bool caught = false;
    try {
      driver->loadWaveFile(buffer, "no such file.wav");
    } catch (const QXSOUND::ESoundDriver& e) {
      caught = std::string(e.what()) == "Failed to open the file";
    }
    check(caught, "ESoundDriver thrown in the driver, caught in the engine");
  }
  delete buffer;
  delete listener;
  delete driver;
}

}  // namespace

int main() {
  run3D();
  runSound("qxdriver_dsound_r.dll", true);
  runSound("qxdriver_openal_r.dll", false);
  std::printf("%s\n", failures == 0 ? "package host: all passed" : "package host: FAILED");
  return failures == 0 ? 0 : 1;
}
