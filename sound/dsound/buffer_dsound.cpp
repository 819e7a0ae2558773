// CBufferDSound: format bookkeeping, and WAV reading through the multimedia
// file functions (the parsing is sound/dsound/wave_reader.cpp).
#include "sound/dsound/buffer_dsound.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstring>
#include <new>

#include "misc/log.h"
#include "sound/dsound/wave_reader.h"

namespace QXSOUND {

// Holds one sound's sample bytes with their format and rate, and loads them from a WAV file.
// readWaveFile opens the file, lets readWaveDSound parse it through a small input adapter, then
// takes over the resulting array. The buffer owns that array until freeData, which runs on
// destruction and before each load.
CBufferDSound::CBufferDSound() : _Data(nullptr), _Size(0), _Format(Mono16), _Freq(0) {}

CBufferDSound::~CBufferDSound() {
  qxDebug("Destroying DirectSound buffer");
  freeData();
}

void CBufferDSound::freeData() {
  delete[] _Data;
  _Data = nullptr;
  _Size = 0;
}

void CBufferDSound::setFormat(TSampleFormat format, uint32_t freq) {
  _Format = format;
  _Freq = freq;
}

bool CBufferDSound::fillBuffer(void*, uint32_t) { return false; }

float CBufferDSound::getDuration() const {
  // A new buffer has rate 0, which would otherwise be a divisor.
  if (_Freq == 0) return 0.0f;
  float samples = float(_Size);
  // Turns bytes into sample frames: 44100 bytes of Mono16 are 22050 frames, which at 22050 Hz last
  // 1000 ms.
  if (_Format == Mono16 || _Format == Stereo8) samples /= 2.0f;
  if (_Format == Stereo16) samples /= 4.0f;
  return samples * 1000.0f / float(_Freq);
}

bool CBufferDSound::isStereo() const { return _Format == Stereo8 || _Format == Stereo16; }

void CBufferDSound::getFormat(TSampleFormat& format, uint32_t& freq) const {
  format = _Format;
  freq = _Freq;
}

std::string CBufferDSound::nameFromFileName(const std::string& fileName) {
  size_t cut = fileName.rfind('/');
  if (cut == std::string::npos) cut = fileName.rfind('\\');
  if (cut == std::string::npos) cut = fileName.rfind('@');
  std::string base = cut == std::string::npos ? fileName : fileName.substr(cut + 1);
  // Searched after the directory is cut, so "dir/with.dot/noext" keeps "noext".
  size_t dot = base.rfind('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

namespace {
// Closes the file on every way out of the reader.
struct CMmioFile {
  HMMIO H;
  explicit CMmioFile(HMMIO h) : H(h) {}
  ~CMmioFile() {
    if (H) mmioClose(H, 0);
  }
};

// The parser's view of a file open through the multimedia file functions.
class CMmioWaveInput : public IWaveInput {
 public:
  explicit CMmioWaveInput(HMMIO h) : _H(h) {}
  long read(void* dst, long n) override { return mmioRead(_H, static_cast<HPSTR>(dst), LONG(n)); }
  long seek(long offset, int origin) override { return mmioSeek(_H, LONG(offset), origin); }

 private:
  HMMIO _H;
};
}  // namespace

bool CBufferDSound::readWaveFile(const char* fileName) {
  // Freed before anything can throw, so a failed load leaves no data; format, rate and name keep
  // their earlier values.
  freeData();
  if (!fileName) throw ESoundDriver("Failed to open the file");
  CMmioFile file(mmioOpenA(const_cast<char*>(fileName), nullptr, MMIO_READ | MMIO_DENYWRITE));
  if (!file.H) throw ESoundDriver("Failed to open the file");
  // Borrows the handle; file closes it, also when the parser throws.
  CMmioWaveInput input(file.H);
  CWaveContents contents = readWaveDSound(input);
  // Ownership passes to this buffer, and freeData deletes the array.
  _Data = contents.Data.release();
  _Size = contents.Size;
  _Format = contents.Format;
  _Freq = contents.Freq;
  _Name = nameFromFileName(fileName);
  return true;
}

}  // namespace QXSOUND
