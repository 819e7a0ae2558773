// A stand-in DirectSound device for tests: implements the device, buffer, 3D
// buffer and 3D listener interfaces the driver uses, over plain memory, with
// cursors the test moves itself and switches that make single calls fail.
// Install it with installFakeDevice(); the driver then reaches it through its
// platform seam (dsound_platform.h).
#pragma once
#include <cstring>
#include <memory>
#include <vector>

#include "sound/dsound/dsound_platform.h"

namespace QXSOUNDTEST {

struct CFake3DState {
  D3DVECTOR Pos = {0, 0, 0}, Vel = {0, 0, 0}, Cone = {0, 0, 1};
  DWORD Inner = 360, Outer = 360, Mode = DS3DMODE_NORMAL;
  LONG OutsideVolume = 0;
  D3DVALUE Min = 1, Max = 1e9f, Rolloff = 1, Doppler = 1;
  D3DVECTOR Front = {0, 0, 1}, Top = {0, 1, 0};
  int Commits = 0;
};

class CFake3DBuffer : public IDirectSound3DBuffer {
 public:
  CFake3DState S;
  STDMETHOD_(HRESULT, QueryInterface)(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHOD_(ULONG, AddRef)() override { return 1; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(GetAllParameters)(LPDS3DBUFFER) override { return E_NOTIMPL; }
  STDMETHOD(GetConeAngles)(LPDWORD i, LPDWORD o) override { *i = S.Inner; *o = S.Outer; return DS_OK; }
  STDMETHOD(GetConeOrientation)(LPD3DVECTOR v) override { *v = S.Cone; return DS_OK; }
  STDMETHOD(GetConeOutsideVolume)(LPLONG v) override { *v = S.OutsideVolume; return DS_OK; }
  STDMETHOD(GetMaxDistance)(LPD3DVALUE v) override { *v = S.Max; return DS_OK; }
  STDMETHOD(GetMinDistance)(LPD3DVALUE v) override { *v = S.Min; return DS_OK; }
  STDMETHOD(GetMode)(LPDWORD m) override { *m = S.Mode; return DS_OK; }
  STDMETHOD(GetPosition)(LPD3DVECTOR v) override { *v = S.Pos; return DS_OK; }
  STDMETHOD(GetVelocity)(LPD3DVECTOR v) override { *v = S.Vel; return DS_OK; }
  STDMETHOD(SetAllParameters)(LPCDS3DBUFFER, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(SetConeAngles)(DWORD i, DWORD o, DWORD) override { S.Inner = i; S.Outer = o; return DS_OK; }
  STDMETHOD(SetConeOrientation)(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD) override {
    S.Cone = {x, y, z};
    return DS_OK;
  }
  STDMETHOD(SetConeOutsideVolume)(LONG v, DWORD) override { S.OutsideVolume = v; return DS_OK; }
  STDMETHOD(SetMaxDistance)(D3DVALUE v, DWORD) override { S.Max = v; return DS_OK; }
  STDMETHOD(SetMinDistance)(D3DVALUE v, DWORD) override { S.Min = v; return DS_OK; }
  STDMETHOD(SetMode)(DWORD m, DWORD) override { S.Mode = m; return DS_OK; }
  STDMETHOD(SetPosition)(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD) override {
    S.Pos = {x, y, z};
    return DS_OK;
  }
  STDMETHOD(SetVelocity)(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD) override {
    S.Vel = {x, y, z};
    return DS_OK;
  }
};

class CFakeListener : public IDirectSound3DListener {
 public:
  CFake3DState S;
  STDMETHOD_(HRESULT, QueryInterface)(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHOD_(ULONG, AddRef)() override { return 1; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(GetAllParameters)(LPDS3DLISTENER) override { return E_NOTIMPL; }
  STDMETHOD(GetDistanceFactor)(LPD3DVALUE) override { return E_NOTIMPL; }
  STDMETHOD(GetDopplerFactor)(LPD3DVALUE v) override { *v = S.Doppler; return DS_OK; }
  STDMETHOD(GetOrientation)(LPD3DVECTOR f, LPD3DVECTOR t) override { *f = S.Front; *t = S.Top; return DS_OK; }
  STDMETHOD(GetPosition)(LPD3DVECTOR v) override { *v = S.Pos; return DS_OK; }
  STDMETHOD(GetRolloffFactor)(LPD3DVALUE v) override { *v = S.Rolloff; return DS_OK; }
  STDMETHOD(GetVelocity)(LPD3DVECTOR v) override { *v = S.Vel; return DS_OK; }
  STDMETHOD(SetAllParameters)(LPCDS3DLISTENER, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(SetDistanceFactor)(D3DVALUE, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(SetDopplerFactor)(D3DVALUE v, DWORD) override { S.Doppler = v; return DS_OK; }
  STDMETHOD(SetOrientation)(D3DVALUE a, D3DVALUE b, D3DVALUE c, D3DVALUE d, D3DVALUE e, D3DVALUE f, DWORD) override {
    S.Front = {a, b, c};
    S.Top = {d, e, f};
    return DS_OK;
  }
  STDMETHOD(SetPosition)(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD) override {
    S.Pos = {x, y, z};
    return DS_OK;
  }
  STDMETHOD(SetRolloffFactor)(D3DVALUE v, DWORD) override { S.Rolloff = v; return DS_OK; }
  STDMETHOD(SetVelocity)(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD) override {
    S.Vel = {x, y, z};
    return DS_OK;
  }
  STDMETHOD(CommitDeferredSettings)() override { S.Commits++; return DS_OK; }
};

struct CFakeDevice;

// Primary or secondary buffer: memory, cursors set by the test.
class CFakeBuffer : public IDirectSoundBuffer {
 public:
  CFakeBuffer(CFakeDevice& d, const DSBUFFERDESC& desc) : Device(d), Flags(desc.dwFlags) {
    Memory.assign(desc.dwBufferBytes ? desc.dwBufferBytes : 4096, 0xAB);
  }
  CFakeDevice& Device;
  DWORD Flags;
  std::vector<uint8_t> Memory;
  DWORD PlayCursor = 0, WriteCursor = 0, Frequency = 22050, PlayFlags = 0;
  LONG Volume = 0;
  bool Playing = false, FailLock = false, Lost = false;
  CFake3DBuffer ThreeD;
  WAVEFORMATEX Format = {};

  // Moves both cursors (the write cursor stays `lead` bytes ahead).
  void setCursor(DWORD play, DWORD lead = 882) {
    PlayCursor = play % Memory.size();
    WriteCursor = (play + lead) % Memory.size();
  }
  int16_t sample(DWORD byteOffset) const {
    int16_t s;
    std::memcpy(&s, &Memory[byteOffset % Memory.size()], 2);
    return s;
  }

  STDMETHOD_(HRESULT, QueryInterface)(REFIID riid, void** out) override;
  STDMETHOD_(ULONG, AddRef)() override { return 1; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(GetCaps)(LPDSBCAPS) override { return E_NOTIMPL; }
  STDMETHOD(GetCurrentPosition)(LPDWORD p, LPDWORD w) override {
    if (p) *p = PlayCursor;
    if (w) *w = WriteCursor;
    return DS_OK;
  }
  STDMETHOD(GetFormat)(LPWAVEFORMATEX, DWORD, LPDWORD) override { return E_NOTIMPL; }
  STDMETHOD(GetVolume)(LPLONG v) override { *v = Volume; return DS_OK; }
  STDMETHOD(GetPan)(LPLONG) override { return E_NOTIMPL; }
  STDMETHOD(GetFrequency)(LPDWORD f) override { *f = Frequency; return DS_OK; }
  STDMETHOD(GetStatus)(LPDWORD) override { return E_NOTIMPL; }
  STDMETHOD(Initialize)(LPDIRECTSOUND, LPCDSBUFFERDESC) override { return E_NOTIMPL; }
  STDMETHOD(Lock)(DWORD offset, DWORD bytes, LPVOID* p1, LPDWORD l1, LPVOID* p2, LPDWORD l2, DWORD) override {
    if (Lost) return DSERR_BUFFERLOST;
    if (FailLock || bytes == 0 || bytes > Memory.size() || offset >= Memory.size()) return DSERR_INVALIDPARAM;
    DWORD first = std::min<DWORD>(bytes, DWORD(Memory.size()) - offset);
    *p1 = &Memory[offset];
    *l1 = first;
    if (p2) *p2 = bytes > first ? &Memory[0] : nullptr;
    if (l2) *l2 = bytes - first;
    return DS_OK;
  }
  STDMETHOD(Play)(DWORD, DWORD, DWORD f) override { Playing = true; PlayFlags = f; return DS_OK; }
  STDMETHOD(SetCurrentPosition)(DWORD) override { return E_NOTIMPL; }
  STDMETHOD(SetFormat)(LPCWAVEFORMATEX f) override;
  STDMETHOD(SetVolume)(LONG v) override { Volume = v; return DS_OK; }
  STDMETHOD(SetPan)(LONG) override { return E_NOTIMPL; }
  STDMETHOD(SetFrequency)(DWORD f) override { Frequency = f; return DS_OK; }
  STDMETHOD(Stop)() override { Playing = false; return DS_OK; }
  STDMETHOD(Unlock)(LPVOID, DWORD, LPVOID, DWORD) override { return DS_OK; }
  STDMETHOD(Restore)() override { Lost = false; return DS_OK; }
};

struct CFakeDevice : public IDirectSound {
  DSCAPS Caps;
  bool FailCreate = false, FailCooperative = false, Fail3DPrimary = false, FailPrimary = false;
  bool FailSetFormat = false, NoListener = false, Fail3DSecondary = false;
  std::vector<std::unique_ptr<CFakeBuffer>> Buffers;
  CFakeListener Listener;
  CFakeBuffer* Primary = nullptr;

  CFakeDevice() {
    std::memset(&Caps, 0, sizeof Caps);
    Caps.dwSize = sizeof Caps;
    Caps.dwFlags = DSCAPS_PRIMARY16BIT | DSCAPS_PRIMARYMONO | DSCAPS_SECONDARY16BIT;
    Caps.dwMinSecondarySampleRate = 100;
    Caps.dwMaxSecondarySampleRate = 200000;
  }
  // The secondary buffers (rings) created so far.
  std::vector<CFakeBuffer*> rings() {
    std::vector<CFakeBuffer*> r;
    for (auto& b : Buffers)
      if (!(b->Flags & DSBCAPS_PRIMARYBUFFER)) r.push_back(b.get());
    return r;
  }

  STDMETHOD_(HRESULT, QueryInterface)(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHOD_(ULONG, AddRef)() override { return 1; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(CreateSoundBuffer)(LPCDSBUFFERDESC desc, LPLPDIRECTSOUNDBUFFER out, IUnknown*) override {
    bool primary = desc->dwFlags & DSBCAPS_PRIMARYBUFFER;
    bool with3D = desc->dwFlags & DSBCAPS_CTRL3D;
    if ((primary && FailPrimary) || (primary && with3D && Fail3DPrimary) || (!primary && with3D && Fail3DSecondary))
      return DSERR_INVALIDPARAM;
    Buffers.emplace_back(new CFakeBuffer(*this, *desc));
    if (primary) Primary = Buffers.back().get();
    *out = Buffers.back().get();
    return DS_OK;
  }
  STDMETHOD(GetCaps)(LPDSCAPS caps) override {
    if (caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
    *caps = Caps;
    return DS_OK;
  }
  STDMETHOD(DuplicateSoundBuffer)(LPDIRECTSOUNDBUFFER, LPLPDIRECTSOUNDBUFFER) override { return E_NOTIMPL; }
  STDMETHOD(SetCooperativeLevel)(HWND, DWORD) override { return FailCooperative ? DSERR_INVALIDPARAM : DS_OK; }
  STDMETHOD(Compact)() override { return DS_OK; }
  STDMETHOD(GetSpeakerConfig)(LPDWORD) override { return E_NOTIMPL; }
  STDMETHOD(SetSpeakerConfig)(DWORD) override { return E_NOTIMPL; }
  STDMETHOD(Initialize)(LPCGUID) override { return DS_OK; }
};

inline HRESULT CFakeBuffer::QueryInterface(REFIID riid, void** out) {
  *out = nullptr;
  if (IsEqualGUID(riid, IID_IDirectSound3DListener) && (Flags & DSBCAPS_PRIMARYBUFFER) && (Flags & DSBCAPS_CTRL3D) &&
      !Device.NoListener) {
    *out = &Device.Listener;
    return DS_OK;
  }
  if (IsEqualGUID(riid, IID_IDirectSound3DBuffer) && !(Flags & DSBCAPS_PRIMARYBUFFER) && (Flags & DSBCAPS_CTRL3D)) {
    *out = &ThreeD;
    return DS_OK;
  }
  return E_NOINTERFACE;
}

inline HRESULT CFakeBuffer::SetFormat(LPCWAVEFORMATEX f) {
  if (Device.FailSetFormat) return DSERR_INVALIDPARAM;
  Format = *f;
  return DS_OK;
}

// The device handed to the driver, and timer behaviour.
inline CFakeDevice*& fakeDevice() {
  static CFakeDevice* d = nullptr;
  return d;
}
inline bool& fakeTimerFails() {
  static bool f = false;
  return f;
}

inline HRESULT WINAPI fakeCreate(LPCGUID, LPDIRECTSOUND* out, LPUNKNOWN) {
  CFakeDevice* d = fakeDevice();
  if (!d || d->FailCreate) return DSERR_NODRIVER;
  *out = d;
  return DS_OK;
}
inline HRESULT WINAPI fakeEnumerate(LPDSENUMCALLBACKA cb, LPVOID ctx) {
  cb(nullptr, "Stand-in device", "fake", ctx);
  return DS_OK;
}
// The timer never fires on its own: tests call onTimerTick.
inline MMRESULT WINAPI fakeSetTimer(UINT, UINT, LPTIMECALLBACK, DWORD_PTR, UINT) {
  return fakeTimerFails() ? 0 : 77;
}

inline void installFakeDevice(CFakeDevice* d) {
  fakeDevice() = d;
  fakeTimerFails() = false;
  QXSOUND::dsoundPlatform().createDevice = &fakeCreate;
  QXSOUND::dsoundPlatform().enumerateDevices = &fakeEnumerate;
  QXSOUND::dsoundPlatform().setTimer = &fakeSetTimer;
}

}  // namespace QXSOUNDTEST
