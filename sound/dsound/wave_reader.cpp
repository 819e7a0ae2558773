// The DirectSound driver's WAV parsing (see wave_reader.h).
#include "sound/dsound/wave_reader.h"

#include <new>

namespace QXSOUND {

namespace {

// Built byte by byte, so neither the host's byte order nor alignment matters: 44 AC 00 00 (hex)
// gives 44100.
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Needs four characters, hence the trailing space in "fmt ".
uint32_t fourCC(const char* s) { return le32(reinterpret_cast<const uint8_t*>(s)); }

struct CChunk {
  uint32_t Id = 0;
  uint32_t Size = 0;
  // 64 bits wide, so adding any 32-bit chunk size cannot overflow.
  int64_t DataOffset = 0;  // of the contents (for RIFF: of the form type)
  uint32_t FormType = 0;
};

// The chunk header at the position; a RIFF chunk's form type is read too.
bool readHeader(IWaveInput& in, int64_t at, CChunk& c) {
  // Reads at the current position; `at` must equal it, as it only serves to compute DataOffset.
  uint8_t h[8];
  if (in.read(h, 8) != 8) return false;
  c.Id = le32(h);
  c.Size = le32(h + 4);
  c.DataOffset = at + 8;
  if (c.Id == fourCC("RIFF")) {
    uint8_t form[4];
    if (in.read(form, 4) != 4) return false;
    c.FormType = le32(form);
  }
  return true;
}

// The first chunk `id` from the position on, inside `parent`; the position
// is then at its contents.
bool findChunk(IWaveInput& in, const CChunk& parent, uint32_t id, CChunk& c) {
  const int64_t parentEnd = parent.DataOffset + parent.Size;
  long pos = in.seek(0, 1);
  // A failed seek (-1) or too little room for a header ends the search.
  while (pos >= 0 && pos + 8 <= parentEnd) {
    if (!readHeader(in, pos, c)) return false;
    if (c.Id == id) return in.seek(long(c.DataOffset), 0) >= 0;
    // A 5-byte chunk with contents at 20 is followed by one at 26.
    const int64_t next = c.DataOffset + c.Size + (c.Size & 1);
    // The limit keeps the cast to a 32-bit long valid.
    if (next > parentEnd || next > 0x7FFFFFFF) return false;
    pos = in.seek(long(next), 0);
  }
  return false;
}

// Channels are tested first, so their message wins when both values are bad.
TSampleFormat formatOf(uint16_t channels, uint16_t bits) {
  if (channels != 1 && channels != 2) throw ESoundDriver("Unsupported number of channels");
  if (bits == 8) return channels == 1 ? Mono8 : Stereo8;
  if (bits == 16) return channels == 1 ? Mono16 : Stereo16;
  throw ESoundDriver("Unsupported sample size");
}

}  // namespace

CWaveContents readWaveDSound(IWaveInput& in) {
  CChunk riff;
  if (in.seek(0, 0) != 0 || !readHeader(in, 0, riff) || riff.Id != fourCC("RIFF") ||
      riff.FormType != fourCC("WAVE"))
    throw ESoundDriver("Not a WAVE file");

  CChunk fmt;
  if (!findChunk(in, riff, fourCC("fmt "), fmt)) throw ESoundDriver("Couldn't find the format chunk");
  if (fmt.Size < 16) throw ESoundDriver("Invalid format chunk size");
  uint8_t f[18];
  if (in.read(f, sizeof f) < long(sizeof f)) throw ESoundDriver("Read failed");
  // Out of the format chunk, to its padded end.
  if (in.seek(long(fmt.DataOffset + fmt.Size + (fmt.Size & 1)), 0) < 0) throw ESoundDriver("Read failed");

  if (le16(f) != 1) throw ESoundDriver("Unsupported sample format");
  const uint16_t channels = le16(f + 2), bits = le16(f + 14);
  CWaveContents out;
  out.Format = formatOf(channels, bits);
  out.Freq = le32(f + 4);

  CChunk data;
  // Skips the 4-byte form type, so a data chunk standing before the format chunk is found too.
  if (in.seek(long(riff.DataOffset + 4), 0) < 0 || !findChunk(in, riff, fourCC("data"), data))
    throw ESoundDriver("Read to set the read position");

  // Measures the bytes left by going to the end, then returns to the samples.
  long here = in.seek(0, 1);
  long end = in.seek(0, 2);
  if (here < 0 || end < 0 || in.seek(here, 0) < 0) throw ESoundDriver("Read to set the read position");
  uint32_t present = end > here ? uint32_t(end - here) : 0;
  uint32_t size = data.Size < present ? data.Size : present;
  const uint32_t frame = uint32_t(channels) * (bits / 8);
  // formatOf has limited both factors, so frame is 1, 2 or 4: with 4, 1003 bytes become 1000.
  size -= size % frame;

  // At least one byte is allocated, so Data is non-null even without samples.
  out.Data.reset(new (std::nothrow) uint8_t[size ? size : 1]);
  if (!out.Data) throw ESoundDriver("Out of memory");
  long got = size ? in.read(out.Data.get(), long(size)) : 0;
  if (got < 0) throw ESoundDriver("Failed to read the samples");
  // A short read is cut to whole frames again.
  out.Size = uint32_t(got) - uint32_t(got) % frame;
  return out;
}

}  // namespace QXSOUND
