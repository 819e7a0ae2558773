// CSourceDSound: the streaming ring, its refill, start, switch and fade-out
// steps, distance attenuation and the 3D parameters.
#include "sound/dsound/source_dsound.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "misc/log.h"
#include "sound/dsound/buffer_dsound.h"
#include "sound/dsound/dsound_stats.h"
#include "sound/dsound/listener_dsound.h"
#include "sound/dsound/sound_driver_dsound.h"

namespace QXSOUND {

namespace {
const double Pi = 3.14159265358979323846;

// Turns a linear gain into hundredths of a decibel, the unit DirectSound volumes use. Gain 1 gives
// 0, and 0.5 gives 2000 * log10(0.5) = -602.06, cut to -602. A gain of 0 makes the logarithm minus
// infinity, which the clamp turns into -10000.
LONG gainToVolume(float gain) {
  double v = std::trunc(2000.0 * std::log10(double(gain)));
  return LONG(std::min(0.0, std::max(-10000.0, v)));
}
}  // namespace

// The one or two regions of a locked ring range, written front to back.
struct CSourceDSound::CRegions {
  uint8_t* Ptr[2] = {nullptr, nullptr};
  DWORD Len[2] = {0, 0};
  // Index and Offset form the write cursor. Index 2 means both regions are used up.
  int Index = 0;
  uint32_t Offset = 0;

  uint32_t total() const { return Len[0] + Len[1]; }
  uint32_t remaining() const {
    // When region 0 is exactly full, Index is still 0 and Offset equals Len[0], so this still
    // yields Len[1].
    return Index > 1 ? 0 : (Index == 0 ? Len[0] - Offset + Len[1] : Len[1] - Offset);
  }
  // Calls fill once for each contiguous piece, so callers need not care where the ring wraps. A
  // 32768-byte lock at offset 49152 has two regions of 16384; writing 20000 bytes fills the first
  // and puts 3616 in the second. Bytes that do not fit are dropped, so callers check remaining()
  // first.
  template <class F>
  void write(uint32_t n, F fill) {
    while (n && Index < 2) {
      uint32_t room = Len[Index] - Offset;
      if (room == 0) {
        Index++;
        Offset = 0;
        continue;
      }
      uint32_t k = std::min(room, n);
      fill(Ptr[Index] + Offset, k);
      Offset += k;
      n -= k;
    }
  }
  void put(const uint8_t* src, uint32_t n) {
    // src is captured by reference so that the second piece continues where the first one stopped.
    write(n, [&src](uint8_t* dst, uint32_t k) {
      std::memcpy(dst, src, k);
      src += k;
    });
  }
  void zero(uint32_t n) {
    write(n, [](uint8_t* dst, uint32_t k) { std::memset(dst, 0, k); });
  }
};

// A new source has no ring until createRing runs. Until then play and the refill steps return
// before touching a DirectSound interface.
CSourceDSound::CSourceDSound()
    : _BufferSize(0),
      _NextBuffer(nullptr),
      _Looping(false),
      _UserState(Stopped),
      _SecondaryBuffer(nullptr),
      _FillState(Idle),
      _3DBuffer(nullptr),
      _Lock("CSourceDSound::_Lock"),
      _WritePos(0),
      _ReadPos(0),
      _SilenceBytes(0),
      _EndPos(0),
      _EndState(EndAfterWrap),
      _Pitch(1.0f),
      _RingFrequency(StreamFrequency),
      _MinFrequency(DSBFREQUENCY_MIN),
      _MaxFrequency(DSBFREQUENCY_MAX),
      _Volume(0),
      _Gain(1.0f),
      _Alpha(0.0) {}

CSourceDSound::~CSourceDSound() {
  qxDebug("Destroying DirectSound source");
  // The driver is called before _Lock is taken, which keeps the order of driver lock first, source
  // lock second.
  if (CSoundDriverDSound* d = CSoundDriverDSound::instance()) d->removeSource(this);
  QXMISC::CScopedLock lock(_Lock);
  releaseDSound();
}

// ---------------------------------------------------------------- creation

void CSourceDSound::createRing(IDirectSound* device, const DSCAPS& caps) {
  // The device's rates replace the DSBFREQUENCY defaults only when they form a usable range: a
  // minimum that is not zero and not above the maximum. setPitch clamps to this range.
  if (caps.dwMinSecondarySampleRate && caps.dwMinSecondarySampleRate <= caps.dwMaxSecondarySampleRate) {
    _MinFrequency = caps.dwMinSecondarySampleRate;
    _MaxFrequency = caps.dwMaxSecondarySampleRate;
  }
  WAVEFORMATEX format;
  std::memset(&format, 0, sizeof format);
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = StreamFrequency;
  format.wBitsPerSample = StreamBits;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = StreamFrequency * 2;
  format.cbSize = 0;

  DSBUFFERDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof(DSBUFFERDESC);
  desc.dwBufferBytes = RingSize;
  desc.lpwfxFormat = &format;
  // CTRLVOLUME is needed by SetVolume in updateDistanceVolume and CTRLFREQUENCY by SetFrequency in
  // setPitch. GLOBALFOCUS keeps the ring audible when the application's window loses focus.
  const DWORD common = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME |
                       DSBCAPS_CTRLFREQUENCY;
  desc.dwFlags = common | DSBCAPS_MUTE3DATMAXDISTANCE | DSBCAPS_CTRL3D;
  if (caps.dwFreeHw3DStreamingBuffers > 0) {
    desc.dwFlags |= DSBCAPS_LOCHARDWARE;
  } else {
    desc.dwFlags |= DSBCAPS_LOCSOFTWARE;
    // A 3D algorithm may be chosen only for a software buffer, so it is set in this branch alone.
    desc.guid3DAlgorithm = DS3DALG_NO_VIRTUALIZATION;
  }
  bool with3D = true;
  if (FAILED(device->CreateSoundBuffer(&desc, &_SecondaryBuffer, nullptr)) || !_SecondaryBuffer) {
    qxWarning("Source: Failed to create a buffer with 3D capabilities.");
    with3D = false;
    // The second attempt drops CTRL3D and picks hardware by the count of free 2D mixing buffers
    // instead of 3D ones.
    desc.dwFlags = common | (caps.dwFreeHwMixingStreamingBuffers > 0 ? DSBCAPS_LOCHARDWARE : DSBCAPS_LOCSOFTWARE);
    // DirectSound requires GUID_NULL here for a buffer without CTRL3D.
    desc.guid3DAlgorithm = GUID_NULL;
    _SecondaryBuffer = nullptr;
    if (FAILED(device->CreateSoundBuffer(&desc, &_SecondaryBuffer, nullptr)) || !_SecondaryBuffer) {
      _SecondaryBuffer = nullptr;
      throw ESoundDriver("Failed to allocate the DirectSound secondary buffer");
    }
  }
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD l1 = 0, l2 = 0;
  if (FAILED(_SecondaryBuffer->Lock(0, RingSize, &p1, &l1, &p2, &l2, 0)))
    throw ESoundDriver("Failed to lock the DirectSound secondary buffer");
  // The ring starts playing below, before any sound is written, so its initial contents must be
  // silence, which is 0 for signed 16-bit samples.
  if (p1) std::memset(p1, 0, l1);
  if (p2) std::memset(p2, 0, l2);
  _SecondaryBuffer->Unlock(p1, l1, p2, l2);
  // A 2D ring has no 3D interface: the source then plays without one and its
  // 3D operations only warn.
  if (with3D &&
      (FAILED(_SecondaryBuffer->QueryInterface(IID_IDirectSound3DBuffer, reinterpret_cast<void**>(&_3DBuffer))) ||
       !_3DBuffer)) {
    // From here on a throw leaves _SecondaryBuffer set; releaseDSound, which the destructor calls,
    // releases it.
    _3DBuffer = nullptr;
    throw ESoundDriver("Failed to allocate the DirectSound 3D buffer");
  }
  if (FAILED(_SecondaryBuffer->Play(0, 0, DSBPLAY_LOOPING))) throw ESoundDriver("Play failed");
}

// The destructor calls this with _Lock already held, which works because the lock is re-entrant.
// _NextBuffer and the two states are kept; with _SecondaryBuffer null the steps no longer touch
// the ring.
void CSourceDSound::releaseDSound() {
  QXMISC::CScopedLock lock(_Lock);
  _Buffer = nullptr;
  _BufferSize = 0;
  _ReadPos = 0;
  if (_SecondaryBuffer) _SecondaryBuffer->Stop();
  if (_3DBuffer) _3DBuffer->Release();
  _3DBuffer = nullptr;
  if (_SecondaryBuffer) _SecondaryBuffer->Release();
  _SecondaryBuffer = nullptr;
}

// ---------------------------------------------------------------- helpers

const CBufferDSound* CSourceDSound::currentData() const { return static_cast<const CBufferDSound*>(_Buffer); }

// Requires a ring. On failure both cursors are 0 and the result is false.
bool CSourceDSound::readCursors(DWORD& play, DWORD& write) const {
  play = write = 0;
  if (FAILED(_SecondaryBuffer->GetCurrentPosition(&play, &write))) return false;
  play %= RingSize;
  write %= RingSize;
  return true;
}

bool CSourceDSound::needsUpdate() {
  if (!_SecondaryBuffer) return true;
  DWORD p, w;
  if (!readCursors(p, w)) return false;
  // The distance from _WritePos forward to the play cursor is the part already played and free to
  // overwrite. With _WritePos 10000 and the cursor at 30000 it is 20000, more than CopySize, so a
  // refill fits; with 60000 and 5000 it is 65536 - 60000 + 5000 = 10536, so it does not.
  return ringDistance(_WritePos, p) > CopySize;
}

// Locks part of the ring and, if the buffer was lost, restores it and tries once more. False means
// nothing is locked, so the caller must return without calling Unlock.
bool CSourceDSound::lockForRefill(uint32_t offset, uint32_t size, CRegions& r) {
  void* p1 = nullptr;
  void* p2 = nullptr;
  HRESULT hr = _SecondaryBuffer->Lock(offset, size, &p1, &r.Len[0], &p2, &r.Len[1], 0);
  if (hr == DSERR_BUFFERLOST) {
    if (FAILED(_SecondaryBuffer->Restore())) {
      qxWarning("Lock failed (1)");
      return false;
    }
    if (FAILED(_SecondaryBuffer->Lock(offset, size, &p1, &r.Len[0], &p2, &r.Len[1], 0))) {
      qxWarning("Lock failed (2)");
      return false;
    }
  } else if (FAILED(hr)) {
    qxWarning("Lock failed (3)");
    return false;
  }
  r.Ptr[0] = static_cast<uint8_t*>(p1);
  r.Ptr[1] = static_cast<uint8_t*>(p2);
  // A missing region counts as empty, so nothing is written through a null pointer and total()
  // counts only bytes that can be written.
  if (!r.Ptr[0]) r.Len[0] = 0;
  if (!r.Ptr[1]) r.Len[1] = 0;
  return true;
}

// Copies `count` data bytes from _ReadPos, then fills what is left of the
// regions: with the data again from its start (as many times as needed) when
// looping, with silence otherwise.
void CSourceDSound::copyData(CRegions& r, uint32_t count) {
  const CBufferDSound* b = currentData();
  const uint8_t* data = b ? b->getData() : nullptr;
  // Without data the whole range becomes silence, and _ReadPos stays where it is.
  if (!data) count = 0;
  count = std::min(count, r.remaining());
  if (count) r.put(data + _ReadPos, count);
  _ReadPos += count;
  uint32_t rest = r.remaining();
  if (!rest) return;
  if (_Looping && data && _BufferSize > 0) {
    // Short loops may repeat several times in one refill. With 10000 bytes of data, _ReadPos 4000
    // and a 16384-byte range, 6000 bytes were copied above; this loop adds 10000 and then 384,
    // leaving _ReadPos at 384. If the range ends exactly with the data, _ReadPos stays at
    // _BufferSize and the calling step resets it.
    while (rest) {
      if (_ReadPos >= _BufferSize) _ReadPos = 0;
      uint32_t k = std::min(rest, _BufferSize - _ReadPos);
      r.put(data + _ReadPos, k);
      _ReadPos += k;
      rest -= k;
    }
  } else {
    r.zero(rest);
    // Records how much silence follows the data. fadeParams needs it to find the data's end, and
    // drainStep goes on counting from it.
    _SilenceBytes = rest;
  }
}

// Works out which data byte the ring holds at offset c, by counting back from _WritePos, where the
// last write ended. It relies on _ReadPos, _BufferSize and _SilenceBytes still describing the
// sound in the ring, so it must run before takeNextBuffer or any reset of those members.
CSourceDSound::CFadeParams CSourceDSound::fadeParams(uint32_t c) const {
  CFadeParams f;
  f.Count = FadeLength;
  uint32_t ahead = ringDistance(c, _WritePos);
  // Equal offsets are taken as a full ring ahead, not an empty one.
  if (ahead == 0) ahead = RingSize;
  if (_SilenceBytes > 0) {
    if (ahead > _SilenceBytes) {
      // Only the part before the trailing silence is data. With 20000 bytes ahead, 12000 of them
      // silence, 8000 data bytes are left, so c is at _BufferSize - 8000. If just 100 data bytes
      // are left, the fade shrinks from 64 to 50 samples.
      ahead -= _SilenceBytes;
      f.Offset = _BufferSize - std::min(ahead, _BufferSize);
      if (ahead < 2 * f.Count) f.Count = ahead / 2;
    } else {
      // c already lies in the silence, so there is nothing to fade.
      f.Offset = _BufferSize;
      f.Count = 0;
    }
  } else if (_Looping && _BufferSize > 0) {
    // The ring holds the loop back to back, possibly many times over.
    f.Offset = uint32_t((int64_t(_ReadPos) - int64_t(ahead % _BufferSize) + _BufferSize) % _BufferSize) & ~1u;
    // With _BufferSize 8000, _ReadPos 3000 and 20000 bytes ahead, the offset is (3000 - 4000 +
    // 8000) % 8000 = 7000; 20000 bytes further on, the loop is at 3000 again. The early return
    // skips the clamp to the data's end, because writeFade wraps the offsets of a looping sound.
    if (_BufferSize < 2 || !currentData() || !currentData()->getData()) f.Count = 0;
    return f;
  } else if (ahead >= _ReadPos) {
    // More lies ahead than was read since the data's start, so the excess is counted back from the
    // data's end, as for a pass played before this one. With _ReadPos 2000 and 5000 ahead, the
    // offset is _BufferSize - 3000.
    ahead -= _ReadPos;
    f.Offset = _BufferSize - std::min(ahead, _BufferSize);
    if (ahead < 2 * f.Count) f.Count = ahead / 2;
  } else {
    // The plain case in mid-sound: _ReadPos 50000 with 16384 bytes ahead puts c at data offset
    // 33616.
    f.Offset = std::min(_ReadPos - ahead, _BufferSize);
  }
  // Never read past the data.
  f.Count = std::min(f.Count, (_BufferSize - f.Offset) / 2);
  // writeFade fetches the data pointer only when Count is not 0, so this spares it a null buffer.
  if (!currentData() || !currentData()->getData()) f.Count = 0;
  return f;
}

// Writes f.Count samples with a gain falling in a straight line from 1. With 64 samples, sample 0
// keeps its level, sample 16 is scaled by 0.75 (1000 becomes 750) and sample 63 by 1/64. `written`
// receives bytes, not samples, and is smaller than 2 * Count if the regions run out first.
void CSourceDSound::writeFade(CRegions& r, const CFadeParams& f, uint32_t& written) {
  written = 0;
  const uint8_t* data = f.Count ? currentData()->getData() : nullptr;
  // A looping sound's fade may run over the loop point.
  bool cyclic = _Looping && _BufferSize >= 2;
  for (uint32_t k = 0; k < f.Count && r.remaining() >= 2; ++k) {
    uint32_t at = f.Offset + 2 * k;
    // Wrapping at the even part of the size keeps each 2-byte read inside the data: a size of 1001
    // wraps at 1000, so the last read covers bytes 998 and 999.
    if (cyclic) at %= (_BufferSize & ~1u);
    int16_t s;
    // memcpy reads the sample without needing the byte pointer to be aligned for int16_t.
    std::memcpy(&s, data + at, 2);
    int16_t v = int16_t(std::trunc(double(s) * (1.0 - double(k) / double(f.Count))));
    r.put(reinterpret_cast<const uint8_t*>(&v), 2);
    written += 2;
  }
}

// Makes the queued buffer the current one, read from its start. The old buffer is only forgotten,
// not freed. What is already in the ring stays there, so a caller that wants to fade the old sound
// must do it first.
void CSourceDSound::takeNextBuffer() {
  _Buffer = _NextBuffer;
  _BufferSize = _NextBuffer ? _NextBuffer->getSize() : 0;
  _ReadPos = 0;
  _NextBuffer = nullptr;
}

// ---------------------------------------------------------------- steps

void CSourceDSound::startStep() {
  if (!_Buffer) {
    // With nothing to play, later updates fill the ring with silence.
    _FillState = Draining;
    _UserState = Stopped;
    return;
  }
  if (!_SecondaryBuffer) return;
  uint64_t t0 = readHighResCounter();
  // The rate depends on the current buffer's frequency, and setPitch merely stores the pitch while
  // there is no buffer, so it is applied again here.
  setPitch(_Pitch);
  // Without a listener, the device's listener stands at the origin.
  CListenerDSound* listener = CListenerDSound::instance();
  updateDistanceVolume(listener ? listener->getPos() : CVector3f());
  DWORD p, w;
  if (!readCursors(p, w)) return;
  // Bytes of data left to copy, capped at SwapSize; copyData fills the rest of the range.
  uint32_t t = _ReadPos >= _BufferSize ? 0 : std::min(SwapSize, _BufferSize - _ReadPos);
  // Must be cleared before copyData, which sets it only when it pads with silence.
  _SilenceBytes = 0;
  uint64_t t1 = readHighResCounter();
  CRegions r;
  // Writing starts at the device's write cursor; the bytes between the play cursor and there are
  // already committed to playback.
  if (!lockForRefill(w, SwapSize, r)) return;
  uint64_t t2 = readHighResCounter();
  copyData(r, t);
  uint64_t t3 = readHighResCounter();
  _SecondaryBuffer->Unlock(r.Ptr[0], r.Len[0], r.Ptr[1], r.Len[1]);
  _FillState = Filling;
  if (_ReadPos >= _BufferSize) {
    if (_Looping) {
      _ReadPos = 0;
    } else {
      _FillState = Draining;
      // The ring offset just after the last data byte. With w 60000 and t 10000 it is 70000 -
      // 65536 = 4464; if the play cursor is at 58000, it must wrap before it can reach the end,
      // hence EndAfterWrap.
      _EndPos = (w + t) % RingSize;
      _EndState = _EndPos >= p ? EndAhead : EndAfterWrap;
    }
  }
  // Advances by everything written, padding included, so that the next step continues without a
  // gap.
  _WritePos = (w + r.total()) % RingSize;
  uint64_t t4 = readHighResCounter();
  addRefillStats(r.total(), highResSeconds(t0, t1), highResSeconds(t1, t2), highResSeconds(t2, t3),
                 highResSeconds(t3, t4));
}

// Replaces the sound in the ring at the write cursor: a short fade of the old data, followed
// directly by the new. _NextBuffer must not be null, which play checks.
void CSourceDSound::switchStep() {
  if (!_Buffer || !_SecondaryBuffer) return;
  uint64_t t0 = readHighResCounter();
  DWORD p, w;
  readCursors(p, w);
  uint32_t n = std::min(SwapSize, _NextBuffer->getSize());
  // A very short new sound still needs a range large enough for the old one's whole fade, 2 bytes
  // for each of FadeLength samples.
  n = std::max(n, 2 * FadeLength);
  CRegions r;
  void* p1 = nullptr;
  void* p2 = nullptr;
  if (FAILED(_SecondaryBuffer->Lock(w, n, &p1, &r.Len[0], &p2, &r.Len[1], 0)))
    throw ESoundDriver("Failed to lock the DirectSound secondary buffer");
  r.Ptr[0] = static_cast<uint8_t*>(p1);
  r.Ptr[1] = static_cast<uint8_t*>(p2);
  if (!r.Ptr[0]) r.Len[0] = 0;
  if (!r.Ptr[1]) r.Len[1] = 0;
  uint32_t faded;
  // The fade comes first because it reads the old buffer through members that takeNextBuffer
  // overwrites.
  writeFade(r, fadeParams(w), faded);
  takeNextBuffer();
  _SilenceBytes = 0;
  // New data gets the room the fade left. With a 5000-byte sound and a 128-byte fade, 4872 bytes
  // go in now and fillStep writes the other 128 later.
  uint32_t t = std::min(r.remaining(), _BufferSize);
  copyData(r, t);
  _SecondaryBuffer->Unlock(r.Ptr[0], r.Len[0], r.Ptr[1], r.Len[1]);
  _WritePos = (w + r.total()) % RingSize;
  _FillState = Filling;
  // The new buffer may have another frequency, so the ring's rate is worked out again.
  setPitch(_Pitch);
  if (_ReadPos >= _BufferSize) {
    if (_Looping) {
      _ReadPos = 0;
    } else {
      // The drain step needs to know where the data ends.
      _FillState = Draining;
      _EndPos = (w + faded + t) % RingSize;
      _EndState = _EndPos >= p ? EndAhead : EndAfterWrap;
    }
  }
  addSwapStats(highResSeconds(t0, readHighResCounter()));
}

// Fades from the write cursor and makes the rest of the range silent. The data written further
// ahead is given up, and _ReadPos goes back to match what is really heard. Used by both stop and
// pause.
void CSourceDSound::fadeOut() {
  if (!_Buffer) {
    _FillState = Draining;
    _UserState = Stopped;
    return;
  }
  if (!_SecondaryBuffer) return;
  uint64_t t0 = readHighResCounter();
  DWORD p, w;
  readCursors(p, w);
  CRegions r;
  void* p1 = nullptr;
  void* p2 = nullptr;
  if (FAILED(_SecondaryBuffer->Lock(w, SwapSize, &p1, &r.Len[0], &p2, &r.Len[1], 0)))
    throw ESoundDriver("Failed to lock the DirectSound secondary buffer");
  r.Ptr[0] = static_cast<uint8_t*>(p1);
  r.Ptr[1] = static_cast<uint8_t*>(p2);
  if (!r.Ptr[0]) r.Len[0] = 0;
  if (!r.Ptr[1]) r.Len[1] = 0;
  CFadeParams f = fadeParams(w);
  // _ReadPos had run ahead with the refills. Moving it back to the sample at the write cursor lets
  // a paused sound resume where it went quiet: an offset of 33616 with 128 bytes faded ends at
  // 33744.
  _ReadPos = f.Offset;
  uint32_t faded;
  writeFade(r, f, faded);
  // Must be read before zero(), which uses up the remaining room.
  _SilenceBytes = r.remaining();
  r.zero(r.remaining());
  _ReadPos += faded;
  // A looping sound's fade may have run over the loop point.
  if (_Looping && _BufferSize >= 2 && _ReadPos >= _BufferSize) _ReadPos %= (_BufferSize & ~1u);
  _SecondaryBuffer->Unlock(r.Ptr[0], r.Len[0], r.Ptr[1], r.Len[1]);
  // This may move _WritePos back. Old data beyond the range is then overwritten with silence by
  // the following drain steps.
  _WritePos = (w + r.total()) % RingSize;
  _FillState = Draining;
  // The sound now ends where the fade ends, and the rest of the range is silence.
  _EndPos = (w + faded) % RingSize;
  _EndState = _EndPos >= p ? EndAhead : EndAfterWrap;
  addSwapStats(highResSeconds(t0, readHighResCounter()));
}

bool CSourceDSound::fillStep() {
  if (!_Buffer) {
    _FillState = Draining;
    _UserState = Stopped;
    return false;
  }
  if (!_SecondaryBuffer) return false;
  uint64_t t0 = readHighResCounter();
  DWORD p, w;
  if (!readCursors(p, w)) return false;
  // Waits until a whole step has been played, since writing sooner would overwrite sound not yet
  // heard. With _WritePos 10000, a play cursor at 20000 is too early and one at 26384 is just
  // enough.
  if (p == _WritePos || ringDistance(_WritePos, p) < CopySize) return false;
  uint32_t t = _ReadPos >= _BufferSize ? 0 : std::min(CopySize, _BufferSize - _ReadPos);
  uint64_t t1 = readHighResCounter();
  CRegions r;
  // A failed lock changes no stream state, so the next update tries the same step again.
  if (!lockForRefill(_WritePos, CopySize, r)) return false;
  uint64_t t2 = readHighResCounter();
  copyData(r, t);
  uint64_t t3 = readHighResCounter();
  _SecondaryBuffer->Unlock(r.Ptr[0], r.Len[0], r.Ptr[1], r.Len[1]);
  if (_ReadPos >= _BufferSize) {
    // The flag is read at each step, so switching looping off in mid-sound lets the current pass
    // run to its end.
    if (_Looping) {
      _ReadPos = 0;
    } else {
      _FillState = Draining;
      // Uses _WritePos as it was for this write, so it must come before the advance below.
      _EndPos = (_WritePos + t) % RingSize;
      _EndState = _EndPos >= p ? EndAhead : EndAfterWrap;
    }
  }
  _WritePos = (_WritePos + r.total()) % RingSize;
  uint64_t t4 = readHighResCounter();
  addRefillStats(r.total(), highResSeconds(t0, t1), highResSeconds(t1, t2), highResSeconds(t2, t3),
                 highResSeconds(t3, t4));
  return true;
}

// Writes silence behind the last data, while tracking when the play cursor passes the sound's end
// and when the whole ring has become silent.
bool CSourceDSound::drainStep() {
  if (!_SecondaryBuffer) return false;
  uint64_t t0 = readHighResCounter();
  DWORD p, w;
  if (!readCursors(p, w)) return false;
  if (p == _WritePos || ringDistance(_WritePos, p) < CopySize) return false;
  uint64_t t1 = readHighResCounter();
  CRegions r;
  if (!lockForRefill(_WritePos, CopySize, r)) return false;
  uint64_t t2 = readHighResCounter();
  r.zero(r.remaining());
  uint64_t t3 = readHighResCounter();
  _SecondaryBuffer->Unlock(r.Ptr[0], r.Len[0], r.Ptr[1], r.Len[1]);
  _WritePos = (_WritePos + r.total()) % RingSize;
  // With the end at 4464 and the play cursor at 58000 the state is EndAfterWrap. A step that sees
  // the cursor at 2000 turns it into EndAhead, and a later one that sees 5000 marks the end as
  // passed.
  if (p > _EndPos && _EndState == EndAhead) {
    _EndState = EndPassed;
    // Only a playing source becomes stopped; a paused one keeps its state while its ring drains.
    if (_UserState == Playing) _UserState = Stopped;
  } else if (p < _EndPos && _EndState == EndAfterWrap) {
    _EndState = EndAhead;
  }
  _SilenceBytes += r.total();
  // Once the silence covers the ring, no old data can come round again and writing may cease. With
  // 12000 bytes of padding after the data, four steps of 16384 reach 77536 and end the drain. This
  // also stops a source whose end the cursor test above did not catch.
  if (_SilenceBytes >= RingSize) {
    _FillState = Idle;
    if (_UserState == Playing) _UserState = Stopped;
  }
  uint64_t t4 = readHighResCounter();
  addRefillStats(r.total(), highResSeconds(t0, t1), highResSeconds(t1, t2), highResSeconds(t2, t3),
                 highResSeconds(t3, t4));
  return true;
}

bool CSourceDSound::updateStream() {
  uint64_t t0 = readHighResCounter();
  bool wrote = false;
  {
    QXMISC::CScopedLock lock(_Lock);
    switch (_FillState) {
      case Filling:
        wrote = fillStep();
        break;
      case Draining:
        wrote = drainStep();
        break;
      case Idle:
        // Nothing needs writing into a silent ring; moving _WritePos reduces the distance that
        // needsUpdate measures. startStep sets it afresh from the write cursor.
        _WritePos = (_WritePos + CopySize) % RingSize;
        break;
    }
  }
  // Timing covers the wait for _Lock, and the statistics call is made after the lock is released.
  addSourceUpdateStats(highResSeconds(t0, readHighResCounter()));
  return wrote;
}

// ---------------------------------------------------------------- control

bool CSourceDSound::uses(const IBuffer* b) const {
  QXMISC::CScopedLock lock(_Lock);
  // The null test matters because both members are null on an unused source and would otherwise
  // match.
  return b && (_Buffer == b || _NextBuffer == b);
}

void CSourceDSound::setBuffer(IBuffer* buffer) {
  QXMISC::CScopedLock lock(_Lock);
  if (!buffer) {
    // The fade in stop reads the current data, so it must run before _Buffer is cleared.
    stop();
    _Buffer = nullptr;
    _BufferSize = 0;
    _ReadPos = 0;
  }
  // The buffer is only queued: the current sound goes on until play is called.
  _NextBuffer = buffer;
}

void CSourceDSound::play() {
  QXMISC::CScopedLock lock(_Lock);
  switch (_FillState) {
    case Filling:
      // Without a queued buffer, play on a source that is still being filled leaves the stream
      // alone and does not restart it.
      if (_NextBuffer) switchStep();
      break;
    case Draining:
      if (_NextBuffer) {
        // A draining sound that still counts as playing may be audible, so it is faded into the
        // new one. After a pause or stop the fade is already written, and the new sound just
        // starts.
        if (_Buffer && _UserState == Playing) {
          switchStep();
        } else {
          takeNextBuffer();
          startStep();
        }
      } else if (_Buffer && _UserState != Playing) {
        // Resume after pause, or restart after stop, while the ring still
        // drains: the current buffer starts again at _ReadPos.
        startStep();
      }
      break;
    case Idle:
      if (_NextBuffer) takeNextBuffer();
      startStep();
      break;
  }
  // Set last, because the tests above need the former state.
  _UserState = Playing;
}

void CSourceDSound::stop() {
  QXMISC::CScopedLock lock(_Lock);
  // A paused source was faded when it paused, so it needs no second fade.
  if (_UserState == Playing) fadeOut();
  _UserState = Stopped;
  // This is what separates stop from pause: the next play starts from the beginning.
  _ReadPos = 0;
}

void CSourceDSound::pause() {
  QXMISC::CScopedLock lock(_Lock);
  if (_UserState == Playing) fadeOut();
  _UserState = Paused;
}

uint32_t CSourceDSound::getTime() {
  if (_RingFrequency == 0) return 0;
  return uint32_t(uint64_t(_ReadPos) * 1000u / _RingFrequency);
}

// ---------------------------------------------------------------- gain, pitch

void CSourceDSound::setGain(float gain) {
  // The lower limit corresponds to -10000 hundredths of a decibel, so getGain returns 0.00001
  // after a gain of 0. The ring's volume itself changes at the next updateDistanceVolume.
  gain = std::min(1.0f, std::max(0.00001f, gain));
  _Gain = gain;
  _Volume = gainToVolume(gain);
}

void CSourceDSound::setPitch(float pitch) {
  // Kept even when there is no buffer or ring, so that startStep and switchStep can apply it
  // later.
  _Pitch = pitch;
  const CBufferDSound* b = currentData();
  if (!b || !_SecondaryBuffer) return;
  TSampleFormat f;
  uint32_t freq;
  b->getFormat(f, freq);
  // The nearest rate the device plays: a pitch of 0 or below would ask for
  // 0, which the device reads as "the ring's own rate".  A rate the device
  // refuses is not kept, so getTime counts at the rate really played.
  double ringFreq = std::trunc(double(freq) * double(pitch));
  ringFreq = std::min(double(_MaxFrequency), std::max(double(_MinFrequency), ringFreq));
  uint32_t rate = uint32_t(ringFreq);
  if (FAILED(_SecondaryBuffer->SetFrequency(rate)))
    qxWarning("SetFrequency failed");
  else
    _RingFrequency = rate;
}

float CSourceDSound::getPitch() const {
  const CBufferDSound* b = currentData();
  if (!b || !_SecondaryBuffer) return 1.0f;
  // Asks the device for the actual rate, so the result can differ from the pitch that was set,
  // through truncation or clamping.
  DWORD ringFreq = 0;
  if (FAILED(_SecondaryBuffer->GetFrequency(&ringFreq))) {
    qxWarning("GetFrequency failed");
    return 1.0f;
  }
  TSampleFormat f;
  uint32_t freq;
  b->getFormat(f, freq);
  return freq ? float(ringFreq) / float(freq) : 1.0f;
}

// ---------------------------------------------------------------- distance

int32_t CSourceDSound::distanceVolume(int32_t volume, double alpha, float d2, float mindist, float maxdist) {
  if (mindist * mindist > d2) return volume;
  if (d2 > maxdist * maxdist) return -10000;
  double range = double(maxdist) - double(mindist);
  // Equal distances: the source is exactly at the edge of its full-volume
  // sphere, so it keeps its volume.
  if (range <= 0) return volume;
  double d = std::sqrt(double(d2));
  double lin = (d - mindist) * -10000.0 / range;
  // alpha 0 falls in a straight line to -10000 at maxdist; positive values blend in a logarithmic
  // curve towards maxdist, negative ones a curve on mindist / d. For volume 0, mindist 1, maxdist
  // 11 and distance 6, alpha 0 gives -5000, alpha 1 gives -601 and alpha -1 gives -1556. The
  // 0.0001 term keeps the logarithm finite at maxdist.
  double v;
  if (alpha == 0.0)
    v = volume + std::trunc(lin);
  else if (alpha > 0.0)
    v = volume + std::trunc(alpha * 2000.0 * std::log10((maxdist - d) * 0.9999 / range + 0.0001) +
                            (1.0 - alpha) * lin);
  else
    v = volume + std::trunc((alpha + 1.0) * lin - alpha * 2000.0 * std::log10(mindist / d));
  return int32_t(std::min(0.0, std::max(-10000.0, v)));
}

void CSourceDSound::updateDistanceVolume(const CVector3f& l) {
  if (!_SecondaryBuffer) return;
  CVector3f s = getPos();
  float dx = s.x - l.x, dy = s.y - l.y, dz = s.z - l.z;
  float d2 = dx * dx + dy * dy + dz * dz;
  float mn = 0, mx = 0;
  getMinMaxDistances(mn, mx);
  // _Volume carries the gain, so gain and distance reach the ring together as one value.
  _SecondaryBuffer->SetVolume(distanceVolume(_Volume, _Alpha, d2, mn, mx));
}

// ---------------------------------------------------------------- 3D

void CSourceDSound::setPos(const CVector3f& pos) {
  if (!_3DBuffer) return;
  // DirectSound's y and z are swapped against this interface, so (1, 2, 3) is sent as (1, 3, 2),
  // and getPos swaps them back. Velocity and direction do the same. A deferred setting takes
  // effect only when the listener's deferred settings are committed.
  if (FAILED(_3DBuffer->SetPosition(pos.x, pos.z, pos.y, DS3D_DEFERRED))) qxWarning("SetPosition failed");
}

CVector3f CSourceDSound::getPos() const {
  if (!_3DBuffer) return CVector3f();
  D3DVECTOR v;
  if (FAILED(_3DBuffer->GetPosition(&v))) {
    qxWarning("GetPosition failed");
    return CVector3f();
  }
  return CVector3f(v.x, v.z, v.y);
}

void CSourceDSound::setVelocity(const CVector3f& vel) {
  if (!_3DBuffer) return;
  if (FAILED(_3DBuffer->SetVelocity(vel.x, vel.z, vel.y, DS3D_DEFERRED))) qxWarning("SetVelocity failed");
}

CVector3f CSourceDSound::getVelocity() const {
  if (!_3DBuffer) return CVector3f();
  D3DVECTOR v;
  if (FAILED(_3DBuffer->GetVelocity(&v))) {
    qxWarning("GetVelocity failed");
    return CVector3f();
  }
  return CVector3f(v.x, v.z, v.y);
}

void CSourceDSound::setDirection(const CVector3f& dir) {
  if (!_3DBuffer) return;
  if (FAILED(_3DBuffer->SetConeOrientation(dir.x, dir.z, dir.y, DS3D_DEFERRED)))
    qxWarning("SetConeOrientation failed (x=%.2f, y=%.2f, z=%.2f)", dir.x, dir.y, dir.z);
}

CVector3f CSourceDSound::getDirection() const {
  // The same fallback direction serves a source without 3D and a failed query.
  if (!_3DBuffer) return CVector3f(0, 0, 1);
  D3DVECTOR v;
  if (FAILED(_3DBuffer->GetConeOrientation(&v))) {
    qxWarning("GetConeOrientation failed");
    return CVector3f(0, 0, 1);
  }
  return CVector3f(v.x, v.z, v.y);
}

void CSourceDSound::setSourceRelativeMode(bool mode) {
  if (!_3DBuffer) {
    qxWarning("Requested setSourceRelativeMode on a non-3D source");
    return;
  }
  if (FAILED(_3DBuffer->SetMode(mode ? DS3DMODE_HEADRELATIVE : DS3DMODE_NORMAL, DS3D_DEFERRED)))
    qxWarning("SetMode failed");
}

bool CSourceDSound::getSourceRelativeMode() const {
  if (!_3DBuffer) {
    qxWarning("Requested setSourceRelativeMode on a non-3D source");
    return false;
  }
  DWORD mode = 0;
  if (FAILED(_3DBuffer->GetMode(&mode))) {
    qxWarning("GetMode failed");
    return false;
  }
  return mode == DS3DMODE_HEADRELATIVE;
}

void CSourceDSound::setMinMaxDistances(float mindist, float maxdist) {
  if (!_3DBuffer) {
    qxWarning("Requested setMinMaxDistances on a non-3D source");
    return;
  }
  // If setting the minimum fails, the maximum is not attempted.
  if (FAILED(_3DBuffer->SetMinDistance(mindist, DS3D_DEFERRED)) ||
      FAILED(_3DBuffer->SetMaxDistance(maxdist, DS3D_DEFERRED)))
    qxWarning("SetMinDistance or SetMaxDistance failed");
}

void CSourceDSound::getMinMaxDistances(float& mindist, float& maxdist) const {
  if (!_3DBuffer) {
    qxWarning("Requested getMinMaxDistances on a non-3D source");
    mindist = maxdist = 0;
    return;
  }
  D3DVALUE mn = 0, mx = 0;
  if (FAILED(_3DBuffer->GetMinDistance(&mn)) || FAILED(_3DBuffer->GetMaxDistance(&mx))) {
    qxWarning("GetMinDistance or GetMaxDistance failed");
    mindist = maxdist = 0;
    return;
  }
  mindist = mn;
  maxdist = mx;
}

void CSourceDSound::setCone(float innerAngle, float outerAngle, float outerGain) {
  if (!_3DBuffer) {
    qxWarning("Requested setCone on a non-3D source");
    return;
  }
  // Radians become whole degrees, cut towards zero, with negative angles raised to 0: 1 radian is
  // sent as 57.
  uint32_t inner = uint32_t(std::max(0.0, std::trunc(double(innerAngle) * (1.0 / Pi) * 180.0)));
  uint32_t outer = uint32_t(std::max(0.0, std::trunc(double(outerAngle) * (1.0 / Pi) * 180.0)));
  // DirectSound does not accept an outside cone angle smaller than the inside one.
  if (outer < inner) outer = inner;
  // Folds larger angles into 1 to 360, so a full turn stays 360 and does not become 0: 720 gives
  // 719 % 360 + 1 = 360, and 450 gives 90.
  if (inner > 360) inner = (inner - 1) % 360 + 1;
  if (outer > 360) outer = (outer - 1) % 360 + 1;
  if (FAILED(_3DBuffer->SetConeAngles(inner, outer, DS3D_DEFERRED))) qxWarning("SetConeAngles failed");
  if (outerGain < 0.00001f) outerGain = 0.00001f;
  if (FAILED(_3DBuffer->SetConeOutsideVolume(gainToVolume(outerGain), DS3D_DEFERRED)))
    qxWarning("SetConeOutsideVolume failed");
}

void CSourceDSound::getCone(float& innerAngle, float& outerAngle, float& outerGain) const {
  if (!_3DBuffer) {
    qxWarning("Requested getCone on a non-3D source");
    // The three outputs are left untouched here, so callers must initialise them.
    return;
  }
  DWORD inner = 0, outer = 0;
  if (FAILED(_3DBuffer->GetConeAngles(&inner, &outer))) {
    qxWarning("GetConeAngles failed");
    // A full circle for both angles means the source is treated as having no cone.
    innerAngle = outerAngle = float(2 * Pi);
  } else {
    innerAngle = float(inner * Pi / 180.0);
    outerAngle = float(outer * Pi / 180.0);
  }
  LONG v = 0;
  if (FAILED(_3DBuffer->GetConeOutsideVolume(&v))) {
    qxWarning("GetConeOutsideVolume failed");
    outerGain = 0;
  } else {
    // The inverse of gainToVolume: -602 gives 10 to the power -0.301, about 0.5.
    outerGain = float(std::pow(10.0, double(v) * 0.0005));
  }
}

}  // namespace QXSOUND
