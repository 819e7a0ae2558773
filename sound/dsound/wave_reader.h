// The DirectSound driver's RIFF WAVE reading, free of the platform: the file
// is reached through an IWaveInput (the multimedia file functions in the
// driver, memory in the fuzz target), so the same parsing runs everywhere.
//
// Accepted: an outer "RIFF" chunk of form "WAVE"; a "fmt " chunk of at least
// 16 bytes inside it (18 bytes read: tag, channels, rate, bytes per second,
// block align, bits, extra size); PCM (tag 1), 1 or 2 channels, 8 or 16 bits;
// a "data" chunk searched again from the start of the outer chunk's contents.
// Chunks are walked like the multimedia file API's descend: each header is
// 8 bytes, odd sizes are padded, the search stays inside the outer chunk.
//
// The data chunk's size is a claim: only the bytes the file really holds are
// allocated and kept, cut to whole sample frames.  Every failure throws
// ESoundDriver with the reader's message (see readWaveDSound).
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>

#include "sound/dsound/sound_types.h"

namespace QXSOUND {

// Sequential access to a file.
class IWaveInput {
 public:
  virtual ~IWaveInput() {}
  // Up to n bytes at the position into dst: the count read, or -1 on error.
  virtual long read(void* dst, long n) = 0;
  // Moves to offset from the start (origin 0), the position (1) or the end
  // (2): the new position, or -1.  A position past the end reads nothing.
  virtual long seek(long offset, int origin) = 0;
};

// A file held in memory.
class CMemoryWaveInput : public IWaveInput {
 public:
  CMemoryWaveInput(const uint8_t* data, size_t size) : _Data(data), _Size(long(size)), _Pos(0) {}
  long read(void* dst, long n) override {
    if (n < 0) return -1;
    long left = _Pos < _Size ? _Size - _Pos : 0;
    long got = n < left ? n : left;
    if (got > 0) std::memcpy(dst, _Data + _Pos, size_t(got));
    _Pos += got;
    return got;
  }
  long seek(long offset, int origin) override {
    long base = origin == 0 ? 0 : origin == 1 ? _Pos : _Size;
    if ((offset < 0 && -offset > base) || (offset > 0 && offset > 0x7FFFFFFFL - base)) return -1;
    _Pos = base + offset;
    return _Pos;
  }

 private:
  const uint8_t* _Data;
  long _Size;
  long _Pos;
};

struct CWaveContents {
  std::unique_ptr<uint8_t[]> Data;
  uint32_t Size = 0;
  TSampleFormat Format = Mono16;
  uint32_t Freq = 0;
};

// Reads the whole file.  Messages: "Not a WAVE file", "Couldn't find the
// format chunk", "Invalid format chunk size", "Read failed", "Unsupported
// sample format", "Unsupported sample size", "Unsupported number of
// channels", "Read to set the read position", "Out of memory", "Failed to
// read the samples".
CWaveContents readWaveDSound(IWaveInput& in);

}  // namespace QXSOUND
