// CBufferDSound: WAV reading and format bookkeeping.
#include "sound/dsound/buffer_dsound.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstring>
#include <new>

#include "misc/log.h"

namespace QXSOUND {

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
  if (_Freq == 0) return 0.0f;
  float samples = float(_Size);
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

#pragma pack(push, 1)
struct CWaveFormatRecord {
  uint16_t FormatTag;
  uint16_t Channels;
  uint32_t SamplesPerSec;
  uint32_t AvgBytesPerSec;
  uint16_t BlockAlign;
  uint16_t BitsPerSample;
  uint16_t ExtraSize;
};
#pragma pack(pop)
}  // namespace

bool CBufferDSound::readWaveFile(const char* fileName) {
  freeData();
  if (!fileName) throw ESoundDriver("Failed to open the file");
  CMmioFile file(mmioOpenA(const_cast<char*>(fileName), nullptr, MMIO_READ | MMIO_DENYWRITE));
  if (!file.H) throw ESoundDriver("Failed to open the file");

  MMCKINFO riff;
  std::memset(&riff, 0, sizeof riff);
  if (mmioDescend(file.H, &riff, nullptr, 0) != MMSYSERR_NOERROR || riff.ckid != FOURCC_RIFF ||
      riff.fccType != mmioFOURCC('W', 'A', 'V', 'E'))
    throw ESoundDriver("Not a WAVE file");

  MMCKINFO chunk;
  std::memset(&chunk, 0, sizeof chunk);
  chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
  if (mmioDescend(file.H, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
    throw ESoundDriver("Couldn't find the format chunk");
  if (chunk.cksize < 16) throw ESoundDriver("Invalid format chunk size");

  CWaveFormatRecord fmt;
  std::memset(&fmt, 0, sizeof fmt);
  if (mmioRead(file.H, reinterpret_cast<HPSTR>(&fmt), sizeof fmt) < LONG(sizeof fmt))
    throw ESoundDriver("Read failed");
  if (mmioAscend(file.H, &chunk, 0) != MMSYSERR_NOERROR) throw ESoundDriver("Read failed");

  if (fmt.FormatTag != 1) throw ESoundDriver("Unsupported sample format");
  TSampleFormat format;
  if (fmt.Channels == 1 || fmt.Channels == 2) {
    if (fmt.BitsPerSample == 8)
      format = fmt.Channels == 1 ? Mono8 : Stereo8;
    else if (fmt.BitsPerSample == 16)
      format = fmt.Channels == 1 ? Mono16 : Stereo16;
    else
      throw ESoundDriver("Unsupported sample size");
  } else {
    throw ESoundDriver("Unsupported number of channels");
  }

  if (mmioSeek(file.H, LONG(riff.dwDataOffset + 4), SEEK_SET) == -1)
    throw ESoundDriver("Read to set the read position");
  std::memset(&chunk, 0, sizeof chunk);
  chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
  if (mmioDescend(file.H, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
    throw ESoundDriver("Read to set the read position");

  // The size in the chunk header is a claim: only what the file really holds
  // is allocated and kept, cut to whole sample frames.
  LONG here = mmioSeek(file.H, 0, SEEK_CUR);
  LONG end = mmioSeek(file.H, 0, SEEK_END);
  if (here == -1 || end == -1 || mmioSeek(file.H, here, SEEK_SET) == -1)
    throw ESoundDriver("Read to set the read position");
  uint32_t present = end > here ? uint32_t(end - here) : 0;
  uint32_t size = chunk.cksize < present ? chunk.cksize : present;
  uint32_t frame = uint32_t(fmt.Channels) * (fmt.BitsPerSample / 8);
  size -= size % frame;

  uint8_t* data = new (std::nothrow) uint8_t[size ? size : 1];
  if (!data) throw ESoundDriver("Out of memory");
  LONG got = size ? mmioRead(file.H, reinterpret_cast<HPSTR>(data), LONG(size)) : 0;
  if (got < 0) {
    delete[] data;
    throw ESoundDriver("Failed to read the samples");
  }
  size = uint32_t(got) - uint32_t(got) % frame;

  _Data = data;
  _Size = size;
  _Format = format;
  _Freq = fmt.SamplesPerSec;
  _Name = nameFromFileName(fileName);
  return true;
}

}  // namespace QXSOUND
