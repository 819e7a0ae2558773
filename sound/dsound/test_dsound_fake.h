// A stand-in DirectSound device for tests: implements the device, buffer, 3D
// buffer and 3D listener interfaces the driver uses, over plain memory, with
// cursors the test moves itself and switches that make single calls fail.
// 3D settings given with DS3D_DEFERRED reach what the device plays (`Heard`)
// only at CommitDeferredSettings.  Install it with installFakeDevice(); the
// driver then reaches it through its platform seam (dsound_platform.h), with
// a timer that really calls back on a thread of its own (CFakeTimer).
#pragma once
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "sound/dsound/dsound_platform.h"

namespace QXSOUNDTEST {

// One state record serves both 3D interfaces: buffers use the cone, mode and distance fields, the
// listener uses Front, Top, Rolloff and Doppler, and both use Pos and Vel. The initial values are
// DirectSound's own defaults.
struct CFake3DState {
  D3DVECTOR Pos = {0, 0, 0}, Vel = {0, 0, 0}, Cone = {0, 0, 1};
  DWORD Inner = 360, Outer = 360, Mode = DS3DMODE_NORMAL;
  LONG OutsideVolume = 0;
  D3DVALUE Min = 1, Max = 1e9f, Rolloff = 1, Doppler = 1;
  D3DVECTOR Front = {0, 0, 1}, Top = {0, 1, 0};
};

// What the application set (S) and what the device plays (Heard): immediate
// settings reach both, deferred ones Heard only at the commit.  Fail makes
// every call fail.
struct CFake3DObject {
  // S and Heard differ only while a deferred setting waits for its commit. After SetPosition(1, 2,
  // 3, DS3D_DEFERRED), S.Pos is (1, 2, 3) while Heard.Pos is still (0, 0, 0).
  CFake3DState S, Heard;
  bool Fail = false;
  // The change runs once on each state rather than S being copied into Heard. An immediate setting
  // thus reaches Heard alone, and other fields deferred earlier keep waiting.
  template <class F>
  HRESULT set(DWORD apply, F change) {
    if (Fail) return DSERR_GENERIC;
    change(S);
    if (apply == DS3D_IMMEDIATE) change(Heard);
    return DS_OK;
  }
  // Reads S, not Heard, so a getter answers a deferred value before it is committed. With Fail set
  // the caller's output variables are left untouched.
  template <class F>
  HRESULT get(F read) const {
    if (Fail) return DSERR_GENERIC;
    read(S);
    return DS_OK;
  }
  // Copies the whole state, so several deferred changes become audible together; with nothing
  // pending it changes nothing.
  void commit() { Heard = S; }
};

// Lives as a member of its CFakeBuffer, so the reference counts are constants and Release destroys
// nothing. Values are stored as given, without range checks, so a test sees exactly what was
// passed.
class CFake3DBuffer : public IDirectSound3DBuffer, public CFake3DObject {
 public:
  STDMETHOD_(HRESULT, QueryInterface)(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHOD_(ULONG, AddRef)() override { return 1; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(GetAllParameters)(LPDS3DBUFFER) override { return E_NOTIMPL; }
  STDMETHOD(GetConeAngles)(LPDWORD i, LPDWORD o) override {
    return get([&](const CFake3DState& s) { *i = s.Inner; *o = s.Outer; });
  }
  STDMETHOD(GetConeOrientation)(LPD3DVECTOR v) override { return get([&](const CFake3DState& s) { *v = s.Cone; }); }
  STDMETHOD(GetConeOutsideVolume)(LPLONG v) override {
    return get([&](const CFake3DState& s) { *v = s.OutsideVolume; });
  }
  STDMETHOD(GetMaxDistance)(LPD3DVALUE v) override { return get([&](const CFake3DState& s) { *v = s.Max; }); }
  STDMETHOD(GetMinDistance)(LPD3DVALUE v) override { return get([&](const CFake3DState& s) { *v = s.Min; }); }
  STDMETHOD(GetMode)(LPDWORD m) override { return get([&](const CFake3DState& s) { *m = s.Mode; }); }
  STDMETHOD(GetPosition)(LPD3DVECTOR v) override { return get([&](const CFake3DState& s) { *v = s.Pos; }); }
  STDMETHOD(GetVelocity)(LPD3DVECTOR v) override { return get([&](const CFake3DState& s) { *v = s.Vel; }); }
  STDMETHOD(SetAllParameters)(LPCDS3DBUFFER, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(SetConeAngles)(DWORD i, DWORD o, DWORD a) override {
    return set(a, [&](CFake3DState& s) { s.Inner = i; s.Outer = o; });
  }
  STDMETHOD(SetConeOrientation)(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD a) override {
    return set(a, [&](CFake3DState& s) { s.Cone = {x, y, z}; });
  }
  STDMETHOD(SetConeOutsideVolume)(LONG v, DWORD a) override {
    return set(a, [&](CFake3DState& s) { s.OutsideVolume = v; });
  }
  STDMETHOD(SetMaxDistance)(D3DVALUE v, DWORD a) override { return set(a, [&](CFake3DState& s) { s.Max = v; }); }
  STDMETHOD(SetMinDistance)(D3DVALUE v, DWORD a) override { return set(a, [&](CFake3DState& s) { s.Min = v; }); }
  STDMETHOD(SetMode)(DWORD m, DWORD a) override { return set(a, [&](CFake3DState& s) { s.Mode = m; }); }
  STDMETHOD(SetPosition)(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD a) override {
    return set(a, [&](CFake3DState& s) { s.Pos = {x, y, z}; });
  }
  STDMETHOD(SetVelocity)(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD a) override {
    return set(a, [&](CFake3DState& s) { s.Vel = {x, y, z}; });
  }
};

struct CFakeDevice;

// The single listener of a device, held by value in CFakeDevice and handed out by the primary
// buffer's QueryInterface. Device leads back to the rings whose deferred settings a commit has to
// apply.
class CFakeListener : public IDirectSound3DListener, public CFake3DObject {
 public:
  CFakeDevice* Device = nullptr;
  // Counts successful commits only; a call refused because of Fail is not included.
  int Commits = 0;
  STDMETHOD_(HRESULT, QueryInterface)(REFIID, void**) override { return E_NOINTERFACE; }
  STDMETHOD_(ULONG, AddRef)() override { return 1; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  STDMETHOD(GetAllParameters)(LPDS3DLISTENER) override { return E_NOTIMPL; }
  STDMETHOD(GetDistanceFactor)(LPD3DVALUE) override { return E_NOTIMPL; }
  STDMETHOD(GetDopplerFactor)(LPD3DVALUE v) override { return get([&](const CFake3DState& s) { *v = s.Doppler; }); }
  STDMETHOD(GetOrientation)(LPD3DVECTOR f, LPD3DVECTOR t) override {
    return get([&](const CFake3DState& s) { *f = s.Front; *t = s.Top; });
  }
  STDMETHOD(GetPosition)(LPD3DVECTOR v) override { return get([&](const CFake3DState& s) { *v = s.Pos; }); }
  STDMETHOD(GetRolloffFactor)(LPD3DVALUE v) override { return get([&](const CFake3DState& s) { *v = s.Rolloff; }); }
  STDMETHOD(GetVelocity)(LPD3DVECTOR v) override { return get([&](const CFake3DState& s) { *v = s.Vel; }); }
  STDMETHOD(SetAllParameters)(LPCDS3DLISTENER, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(SetDistanceFactor)(D3DVALUE, DWORD) override { return E_NOTIMPL; }
  STDMETHOD(SetDopplerFactor)(D3DVALUE v, DWORD a) override { return set(a, [&](CFake3DState& s) { s.Doppler = v; }); }
  STDMETHOD(SetOrientation)(D3DVALUE a, D3DVALUE b, D3DVALUE c, D3DVALUE d, D3DVALUE e, D3DVALUE f,
                            DWORD apply) override {
    // Both vectors change in one step, the first three values being the front and the last three
    // the top, so Heard never holds a new front with an old top.
    return set(apply, [&](CFake3DState& s) {
      s.Front = {a, b, c};
      s.Top = {d, e, f};
    });
  }
  STDMETHOD(SetPosition)(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD a) override {
    return set(a, [&](CFake3DState& s) { s.Pos = {x, y, z}; });
  }
  STDMETHOD(SetRolloffFactor)(D3DVALUE v, DWORD a) override { return set(a, [&](CFake3DState& s) { s.Rolloff = v; }); }
  STDMETHOD(SetVelocity)(D3DVALUE x, D3DVALUE y, D3DVALUE z, DWORD a) override {
    return set(a, [&](CFake3DState& s) { s.Vel = {x, y, z}; });
  }
  // Commits every deferred setting of the device (listener and buffers).
  STDMETHOD(CommitDeferredSettings)() override;
};

struct CFakeDevice;

// Primary or secondary buffer: memory, cursors set by the test.
class CFakeBuffer : public IDirectSoundBuffer {
 public:
  // A description with 0 bytes, as DirectSound requires for a primary buffer, gets 4096 so that
  // the cursor arithmetic never divides by zero. The fill byte makes unwritten memory
  // recognizable: sample() reads it as -21589, which cannot be mistaken for silence.
  CFakeBuffer(CFakeDevice& d, const DSBUFFERDESC& desc) : Device(d), Flags(desc.dwFlags) {
    Memory.assign(desc.dwBufferBytes ? desc.dwBufferBytes : 4096, 0xAB);
  }
  CFakeDevice& Device;
  DWORD Flags;
  std::vector<uint8_t> Memory;
  // Frequency starts at 22050 whatever format the description names, and SetFormat does not change
  // it.
  DWORD PlayCursor = 0, WriteCursor = 0, Frequency = 22050, PlayFlags = 0;
  LONG Volume = 0;
  // Switches the test flips on one buffer while it is in use. Lost is the only one the driver can
  // clear itself, by calling Restore.
  bool Playing = false, FailLock = false, Lost = false, FailPlay = false, FailFrequency = false;
  // Milliseconds each cursor query takes (a slow tick), and a count of them.
  std::atomic<int> CursorDelayMs{0}, CursorQueries{0};
  // Present in every buffer, but QueryInterface hands it out only for a secondary buffer created
  // with DSBCAPS_CTRL3D.
  CFake3DBuffer ThreeD;
  WAVEFORMATEX Format = {};

  // Moves both cursors (the write cursor stays `lead` bytes ahead).
  void setCursor(DWORD play, DWORD lead = 882) {
    // Both positions wrap at the end of the memory. In a ring of 65536 bytes, play 65000 with the
    // default lead puts the write cursor at 65882 - 65536 = 346. The default of 882 bytes is 441
    // 16-bit mono samples, or 20 ms at 22050 Hz.
    PlayCursor = play % Memory.size();
    WriteCursor = (play + lead) % Memory.size();
  }
  // Reads the 16-bit sample at a byte offset, wrapping round the ring, so a test can walk past the
  // end without reducing the offset itself. The offset counts bytes, not samples, and must be even
  // to fall on a sample.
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
    // Counted before the delay, so a test can tell that a query has begun while it is still
    // sleeping. The cursors are read after the delay and therefore show any move made in the
    // meantime.
    ++CursorQueries;
    if (int ms = CursorDelayMs) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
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
    // Tested before the arguments, so a lost buffer answers DSERR_BUFFERLOST to every lock until
    // Restore is called.
    if (Lost) return DSERR_BUFFERLOST;
    if (FailLock || bytes == 0 || bytes > Memory.size() || offset >= Memory.size()) return DSERR_INVALIDPARAM;
    // A range running past the end is split in two. In 4096 bytes, offset 4000 with 200 bytes
    // gives 96 bytes at 4000 and the other 104 at the start; a range that fits gives a null second
    // pointer and length 0.
    DWORD first = std::min<DWORD>(bytes, DWORD(Memory.size()) - offset);
    *p1 = &Memory[offset];
    *l1 = first;
    if (p2) *p2 = bytes > first ? &Memory[0] : nullptr;
    if (l2) *l2 = bytes - first;
    return DS_OK;
  }
  // Only records the request: the cursors stay where they are until the test moves them. The flags
  // are kept so that a test can check for looping. A refused call leaves Playing and PlayFlags as
  // they were.
  STDMETHOD(Play)(DWORD, DWORD, DWORD f) override {
    if (FailPlay) return DSERR_GENERIC;
    Playing = true;
    PlayFlags = f;
    return DS_OK;
  }
  STDMETHOD(SetCurrentPosition)(DWORD) override { return E_NOTIMPL; }
  STDMETHOD(SetFormat)(LPCWAVEFORMATEX f) override;
  STDMETHOD(SetVolume)(LONG v) override { Volume = v; return DS_OK; }
  STDMETHOD(SetPan)(LONG) override { return E_NOTIMPL; }
  // 0 is the buffer's own rate; rates outside the device's range are refused.
  STDMETHOD(SetFrequency)(DWORD f) override;
  STDMETHOD(Stop)() override { Playing = false; return DS_OK; }
  // Lock hands out pointers straight into Memory, so what was written is already in place and
  // nothing needs copying back.
  STDMETHOD(Unlock)(LPVOID, DWORD, LPVOID, DWORD) override { return DS_OK; }
  // Makes the buffer lockable again and leaves its contents as they were.
  STDMETHOD(Restore)() override { Lost = false; return DS_OK; }
};

// Owns the buffers it creates and the listener. Since Release frees nothing, a test can still
// inspect a buffer after the driver has let go of it; all of them go when the device is destroyed.
struct CFakeDevice : public IDirectSound {
  DSCAPS Caps;
  bool FailCreate = false, FailCooperative = false, Fail3DPrimary = false, FailPrimary = false;
  bool FailSetFormat = false, NoListener = false, Fail3DSecondary = false, FailCaps = false, FailPlay = false;
  // Held by pointer so that a buffer keeps its address when the vector grows; the driver, Primary
  // and the results of rings() all refer to buffers by address.
  std::vector<std::unique_ptr<CFakeBuffer>> Buffers;
  CFakeListener Listener;
  CFakeBuffer* Primary = nullptr;

  CFakeDevice() {
    Listener.Device = this;
    std::memset(&Caps, 0, sizeof Caps);
    Caps.dwSize = sizeof Caps;
    // A plain 16-bit device. The two rates below are the inclusive limits that SetFrequency
    // checks, so a test can narrow them here to have a rate refused.
    Caps.dwFlags = DSCAPS_PRIMARY16BIT | DSCAPS_PRIMARYMONO | DSCAPS_SECONDARY16BIT;
    Caps.dwMinSecondarySampleRate = 100;
    Caps.dwMaxSecondarySampleRate = 200000;
  }
  // The secondary buffers (rings) created so far.
  std::vector<CFakeBuffer*> rings() {
    // Built anew on each call, in order of creation. The pointers are borrowed from Buffers.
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
    // FailPrimary refuses every primary buffer, while the two 3D switches refuse only requests
    // that include DSBCAPS_CTRL3D, so the same request without 3D still succeeds.
    if ((primary && FailPrimary) || (primary && with3D && Fail3DPrimary) || (!primary && with3D && Fail3DSecondary))
      return DSERR_INVALIDPARAM;
    Buffers.emplace_back(new CFakeBuffer(*this, *desc));
    // Copied at creation: changing the device's switch later affects new buffers only, and an
    // existing one is switched through its own FailPlay.
    Buffers.back()->FailPlay = FailPlay;
    if (primary) Primary = Buffers.back().get();
    *out = Buffers.back().get();
    return DS_OK;
  }
  STDMETHOD(GetCaps)(LPDSCAPS caps) override {
    // The caller must fill in dwSize before the call, as with the real DirectSound.
    if (FailCaps || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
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
  // The listener belongs to a primary buffer created with 3D control. NoListener makes just this
  // query fail, although creating the buffer succeeded.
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

inline HRESULT CFakeListener::CommitDeferredSettings() {
  if (Fail) return DSERR_GENERIC;
  Commits++;
  commit();
  // Goes straight to the stored state of each ring, so a ring whose own Fail is set is committed
  // too. Rings without 3D control merely copy their untouched defaults.
  for (CFakeBuffer* r : Device->rings()) r->ThreeD.commit();
  return DS_OK;
}

inline HRESULT CFakeBuffer::SetFrequency(DWORD f) {
  if (FailFrequency) return DSERR_GENERIC;
  // The replacement rate passes through the range check as well. A refused rate leaves Frequency
  // at its previous value.
  if (f == 0) f = 22050;
  if (f < Device.Caps.dwMinSecondarySampleRate || f > Device.Caps.dwMaxSecondarySampleRate) return DSERR_INVALIDPARAM;
  Frequency = f;
  return DS_OK;
}

inline HRESULT CFakeBuffer::SetFormat(LPCWAVEFORMATEX f) {
  if (Device.FailSetFormat) return DSERR_INVALIDPARAM;
  Format = *f;
  return DS_OK;
}

// A multimedia timer: calls back every `delay` ms on a thread of its own
// until killed.  Killing it waits for a callback in progress only when the
// timer was started with TIME_KILL_SYNCHRONOUS, as winmm does.
class CFakeTimer {
 public:
  CFakeTimer(UINT delay, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags)
      : _Synchronous(flags & TIME_KILL_SYNCHRONOUS) {
    // The thread starts in the constructor's body, when the flags it reads are already
    // initialized. Callbacks run one after another on this one thread, so they never overlap, and
    // the time from one to the next is the delay plus the callback's own duration.
    _Thread = std::thread([=] {
      while (!_Killed) {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        // Checked again after the sleep, so a timer killed while it waited ends without another
        // callback.
        if (_Killed) break;
        _InCallback = true;
        callback(Id, 0, user, 0, 0);
        _InCallback = false;
        // Counted once the callback has returned, so Ticks is the number of completed callbacks.
        ++Ticks;
      }
    });
  }
  ~CFakeTimer() {
    // Ends the loop and waits for the thread. It may already have been joined by a synchronous
    // kill(), hence the test; destroying a std::thread that is still joinable would terminate the
    // program.
    _Killed = true;
    if (_Thread.joinable()) _Thread.join();
  }
  // What timeKillEvent does; true when a callback was still running after it.
  bool kill() {
    _Killed = true;
    // After the join no callback can be running, so a synchronous kill answers false. Otherwise
    // the thread is left to finish by itself and is joined in the destructor. A synchronous kill
    // must come from another thread than the callback's, which cannot join itself.
    if (_Synchronous) _Thread.join();
    return _InCallback;
  }
  // Any nonzero value would do, since 0 is how timeSetEvent reports failure.
  static const UINT Id = 77;
  std::atomic<int> Ticks{0};

 private:
  bool _Synchronous;
  std::atomic<bool> _Killed{false}, _InCallback{false};
  std::thread _Thread;
};

// What the platform functions of the stand-in saw and do.
// The timer only runs (RealTimer) for the tests that want its ticks; the
// others tick by hand (onTimerTick) while they move the cursors.
struct CFakePlatform {
  CFakeDevice* Device = nullptr;
  bool FailEnumerate = false, FailTimer = false, RealTimer = false;
  std::unique_ptr<CFakeTimer> Timer;
  int Kills = 0, BeginPeriods = 0, EndPeriods = 0;
  // Set once a kill returned with a callback still running, and kept until the next
  // installFakeDevice.
  bool CallbackOutlivedKill = false;
};
// The platform functions are plain function pointers with no room for an object, so they find
// their state here. Being inline, the function shares one instance among all sources that include
// it.
inline CFakePlatform& fakePlatform() {
  static CFakePlatform p;
  return p;
}
inline CFakeDevice*& fakeDevice() { return fakePlatform().Device; }
inline bool& fakeTimerFails() { return fakePlatform().FailTimer; }

inline HRESULT WINAPI fakeCreate(LPCGUID, LPDIRECTSOUND* out, LPUNKNOWN) {
  // Every creation answers the same installed device, which stays the property of the test. With
  // none installed, creation fails as on a machine without a sound driver.
  CFakeDevice* d = fakeDevice();
  if (!d || d->FailCreate) return DSERR_NODRIVER;
  *out = d;
  return DS_OK;
}
inline HRESULT WINAPI fakeEnumerate(LPDSENUMCALLBACKA cb, LPVOID ctx) {
  if (fakePlatform().FailEnumerate) return DSERR_NODRIVER;
  cb(nullptr, "Stand-in device", "fake", ctx);
  return DS_OK;
}
inline MMRESULT WINAPI fakeSetTimer(UINT delay, UINT, LPTIMECALLBACK cb, DWORD_PTR user, UINT flags) {
  CFakePlatform& p = fakePlatform();
  if (p.FailTimer) return 0;
  // Without RealTimer no thread is started, yet the id is still returned, so the caller goes on as
  // if its timer were running.
  if (p.RealTimer) p.Timer.reset(new CFakeTimer(delay, cb, user, flags));
  return CFakeTimer::Id;
}
inline MMRESULT WINAPI fakeKillTimer(UINT id) {
  CFakePlatform& p = fakePlatform();
  if (id != CFakeTimer::Id) return TIMERR_NOCANDO;
  p.Kills++;
  // The timer object is kept after the kill, so its Ticks can still be read; it goes when another
  // timer or another device is installed.
  if (p.Timer && p.Timer->kill()) p.CallbackOutlivedKill = true;
  return TIMERR_NOERROR;
}
inline MMRESULT WINAPI fakeBeginPeriod(UINT) {
  // Begins and ends are counted separately, so a test can check that each raised timer resolution
  // was given back.
  fakePlatform().BeginPeriods++;
  return TIMERR_NOERROR;
}
inline MMRESULT WINAPI fakeEndPeriod(UINT) {
  fakePlatform().EndPeriods++;
  return TIMERR_NOERROR;
}

// Hands `d` to the next driver, with a timer of its own and every switch of
// the platform reset.
inline void installFakeDevice(CFakeDevice* d) {
  CFakePlatform& p = fakePlatform();
  // Ends the old timer's thread first, while the platform still holds the old device, so a last
  // callback does not run into the reset below.
  p.Timer.reset();
  // Clears counters and switches alike, so FailTimer, RealTimer and FailEnumerate have to be set
  // after this function, not before it.
  p = CFakePlatform();
  p.Device = d;
  if (d) d->Listener.Device = d;
  // From here on the driver's platform calls land in the functions above. The device is only
  // borrowed and must outlive the driver that uses it; with a null `d` the functions are installed
  // all the same and device creation fails.
  QXSOUND::CDSoundPlatform& q = QXSOUND::dsoundPlatform();
  q.createDevice = &fakeCreate;
  q.enumerateDevices = &fakeEnumerate;
  q.setTimer = &fakeSetTimer;
  q.killTimer = &fakeKillTimer;
  q.beginPeriod = &fakeBeginPeriod;
  q.endPeriod = &fakeEndPeriod;
}

}  // namespace QXSOUNDTEST
