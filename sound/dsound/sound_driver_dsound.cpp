// CSoundDriverDSound: device set-up, the update timer, master volume, the
// profiling report and the release order.
#include "sound/dsound/sound_driver_dsound.h"

#include <cmath>
#include <cstring>
#include <ostream>

#include "misc/log.h"
#include "sound/dsound/buffer_dsound.h"
#include "sound/dsound/dsound_platform.h"
#include "sound/dsound/dsound_stats.h"
#include "sound/dsound/listener_dsound.h"
#include "sound/dsound/source_dsound.h"

namespace QXSOUND {

// ---------------------------------------------------------------- descriptions

CDeviceDescription::CDeviceDescription(const char* text, CDeviceDescription* next) : _Next(next) {
  // Null text becomes an empty string. One byte is always allocated, so text() never returns null.
  size_t n = text ? std::strlen(text) : 0;
  _Text = new char[n + 1];
  if (n) std::memcpy(_Text, text, n);
  _Text[n] = 0;
}

CDeviceDescription::~CDeviceDescription() {
  delete[] _Text;
  // Deletes the rest of the list recursively, so only the head may be deleted from outside.
  delete _Next;
}

// Returns the head by reference because the enumeration callback replaces it.
CDeviceDescription*& deviceDescriptions() {
  static CDeviceDescription* head = nullptr;
  return head;
}

namespace {
BOOL CALLBACK enumerateCallback(LPGUID, LPCSTR description, LPCSTR, LPVOID) {
  // The old head becomes the new node's successor, so the list runs in reverse order of
  // enumeration. Returning TRUE asks for the next device.
  deviceDescriptions() = new CDeviceDescription(description, deviceDescriptions());
  return TRUE;
}

HINSTANCE ModuleInstance = nullptr;
HWND HiddenWindow = nullptr;

// Converts a linear gain to hundredths of a decibel, the unit of SetVolume. Gain 1 gives 0, and
// 0.5 gives 2000 * log10(0.5) = -602.06, cut to -602. The lower limit on the gain keeps log10 away
// from zero and matches the floor of -10000; gains above 1 end at 0 because DirectSound cannot
// amplify.
LONG gainToVolume(float gain) {
  if (gain < 0.00001f) gain = 0.00001f;
  double v = std::trunc(2000.0 * std::log10(double(gain)));
  if (v < -10000) v = -10000;
  if (v > 0) v = 0;
  return LONG(v);
}
}  // namespace

void setSoundModuleInstance(HINSTANCE instance) { ModuleInstance = instance; }

// ---------------------------------------------------------------- driver

CSoundDriverDSound::CSoundDriverDSound()
    : _DirectSound(nullptr),
      _PrimaryBuffer(nullptr),
      _SourcesLock("CSoundDriverDSound::_Sources"),
      _TimerId(0),
      _TimerPeriod(0),
      _Releasing(false),
      _TickTimeMs(0),
      _Ticks(0),
      _PassRefills(0),
      _Passes(0) {
  // The structure is cleared so that caps() reads zeros until init has queried the device.
  std::memset(&_Caps, 0, sizeof _Caps);
  _Caps.dwSize = sizeof(DSCAPS);
}

CSoundDriverDSound* CSoundDriverDSound::instance() {
  // The cast is valid because the registered driver of this library is a CSoundDriverDSound.
  return static_cast<CSoundDriverDSound*>(ISoundDriver::instance());
}

// GetCaps needs dwSize filled in beforehand. A missing device throws just like a failed query, so
// getMaxSources and writeProfile can throw too.
void CSoundDriverDSound::queryCaps(DSCAPS& caps) {
  std::memset(&caps, 0, sizeof caps);
  caps.dwSize = sizeof(DSCAPS);
  if (!_DirectSound || FAILED(_DirectSound->GetCaps(&caps)))
    throw ESoundDriver("Failed to query the sound device caps");
}

bool CSoundDriverDSound::createPrimaryBuffer(DWORD locationFlags, bool with3D) {
  DSBUFFERDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof(DSBUFFERDESC);
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER | locationFlags | DSBCAPS_CTRLVOLUME | (with3D ? DSBCAPS_CTRL3D : 0);
  // Only a software buffer with 3D control asks for this algorithm; in the other cases the field
  // stays zeroed.
  if (with3D && locationFlags == DSBCAPS_LOCSOFTWARE) desc.guid3DAlgorithm = DS3DALG_NO_VIRTUALIZATION;
  return SUCCEEDED(_DirectSound->CreateSoundBuffer(&desc, &_PrimaryBuffer, nullptr)) && _PrimaryBuffer;
}

// Each step relies on the one before, and the timer starts last because its first tick may run on
// another thread while init is still returning. A throw leaves the members set so far in place;
// the destructor releases exactly those, so the caller must delete the driver after a failure.
bool CSoundDriverDSound::init(HWND window) {
  CDSoundPlatform& platform = dsoundPlatform();
  if (FAILED(platform.enumerateDevices(&enumerateCallback, nullptr)))
    throw ESoundDriver("Failed to enumerate the DirectSound devices");
  if (FAILED(platform.createDevice(nullptr, &_DirectSound, nullptr)) || !_DirectSound) {
    // Discards whatever a failed call left here, so the destructor does not release it.
    _DirectSound = nullptr;
    throw ESoundDriver("Failed to create the DirectSound object");
  }
  // The priority level is required for the SetFormat call on the primary buffer further down.
  if (FAILED(_DirectSound->SetCooperativeLevel(window, DSSCL_PRIORITY)))
    throw ESoundDriver("Failed to set the cooperative level");
  queryCaps(_Caps);

  bool created;
  // Free hardware 3D buffers decide where the primary buffer is placed. With none free, the
  // software location is requested.
  if (_Caps.dwFreeHw3DStreamingBuffers > 0) {
    qxDebug("Primary buffer: Allocating 3D buffer in hardware");
    created = createPrimaryBuffer(DSBCAPS_LOCHARDWARE, true);
  } else {
    qxDebug("Primary buffer: Allocating 3D buffer in software");
    created = createPrimaryBuffer(DSBCAPS_LOCSOFTWARE, true);
  }
  // Second attempt without 3D control, placed by the count of free 2D hardware buffers. The driver
  // can still play after this, but createListener may then find no 3D interface.
  if (!created) {
    qxWarning("Primary buffer: Failed to create a buffer with 3D capabilities.");
    if (_Caps.dwFreeHwMixingStreamingBuffers > 0) {
      qxDebug("Primary buffer: Allocating 2D buffer in hardware");
      created = createPrimaryBuffer(DSBCAPS_LOCHARDWARE, false);
    } else {
      qxDebug("Primary buffer: Allocating 2D buffer in software");
      created = createPrimaryBuffer(DSBCAPS_LOCSOFTWARE, false);
    }
    if (!created) {
      _PrimaryBuffer = nullptr;
      throw ESoundDriver("Failed to create the primary buffer");
    }
  }

  // Both ends of the range are inclusive: a device whose maximum is exactly 22050 passes.
  if (!(_Caps.dwMinSecondarySampleRate <= StreamFrequency && StreamFrequency <= _Caps.dwMaxSecondarySampleRate))
    throw ESoundDriver("Unsupported sample rate range");
  if (!(_Caps.dwFlags & DSCAPS_PRIMARY16BIT)) throw ESoundDriver("Unsupported sample size [16bits]");

  WAVEFORMATEX format;
  std::memset(&format, 0, sizeof format);
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = StreamFrequency;
  format.wBitsPerSample = StreamBits;
  // One 16-bit channel makes 2 bytes per frame, hence 22050 * 2 = 44100 bytes per second below.
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = StreamFrequency * 2;
  format.cbSize = 0;
  if (FAILED(_PrimaryBuffer->SetFormat(&format)))
    throw ESoundDriver("Failed to create set the format of the primary buffer");

  TIMECAPS tc;
  UINT period = MinTimerResolution;
  // Uses the coarser of 10 ms and the device's minimum: a minimum of 1 gives 10, a minimum of 15
  // gives 15. If the query fails, 10 stays.
  if (platform.timerCaps(&tc, sizeof tc) == TIMERR_NOERROR && tc.wPeriodMin > period) period = tc.wPeriodMin;
  // Given back by the destructor, whether the timer starts or not.
  platform.beginPeriod(period);
  // endPeriod must be called with the same value as beginPeriod, so it is kept here. Zero means
  // there is nothing to give back.
  _TimerPeriod = period;

  // Killing the timer waits for a tick in progress.
  _TimerId = platform.setTimer(TimerDelay, 0, &CSoundDriverDSound::timerCallback, DWORD_PTR(this),
                               TIME_PERIODIC | TIME_KILL_SYNCHRONOUS);
  if (_TimerId == 0) throw ESoundDriver("Failed to create the timer");
  return true;
}

IBuffer* CSoundDriverDSound::createBuffer() {
  if (!_PrimaryBuffer) throw ESoundDriver("Corrupt driver");
  return new CBufferDSound;
}

IListener* CSoundDriverDSound::createListener() {
  // A second call returns the existing listener, so the engine must delete it only once.
  if (CListenerDSound* l = CListenerDSound::instance()) return l;
  if (!_PrimaryBuffer) throw ESoundDriver("Corrupt driver");
  IDirectSound3DListener* itf = nullptr;
  if (FAILED(_PrimaryBuffer->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&itf))) ||
      !itf) {
    qxWarning("The 3D listener interface is not available.");
    // The listener is still created without an interface: its 3D calls do nothing, but its gain
    // still works through the driver.
    itf = nullptr;
  }
  return new CListenerDSound(itf);
}

// Queries the device afresh and reports free buffers, not the total, so the answer can shrink as
// sources take hardware buffers. 3D buffers are preferred over 2D ones; when neither is free, 32
// is returned.
uint32_t CSoundDriverDSound::getMaxSources() {
  DSCAPS caps;
  queryCaps(caps);
  if (caps.dwFreeHw3DStreamingBuffers > 0) return caps.dwFreeHw3DStreamingBuffers;
  if (caps.dwFreeHwMixingStreamingBuffers > 0) return caps.dwFreeHwMixingStreamingBuffers;
  return 32;
}

ISource* CSoundDriverDSound::createSource() {
  if (!_PrimaryBuffer) throw ESoundDriver("Corrupt driver");
  // The ring is created before the source enters the set, so the timer never meets a source
  // without one.
  CSourceDSound* source = new CSourceDSound;
  try {
    source->createRing(_DirectSound, _Caps);
  } catch (...) {
    // Not yet in the set: its destructor finds nothing to unregister.
    delete source;
    throw;
  }
  QXMISC::CScopedLock lock(_SourcesLock);
  _Sources.insert(source);
  return source;
}

bool CSoundDriverDSound::loadWaveFile(IBuffer* destination, const char* fileName) {
  // A null pointer or a buffer of another class gives null here and throws, whereas a buffer in
  // use only returns false.
  CBufferDSound* buffer = dynamic_cast<CBufferDSound*>(destination);
  if (!buffer) throw ESoundDriver("Not a DirectSound buffer");
  // The timer copies from the data of every buffer a source holds: replacing
  // it under the source would free what the copy reads.  Refused, as OpenAL
  // refuses new data for a buffer attached to a source.
  if (isBufferInUse(buffer)) {
    qxWarning("%s", BufferInUseWarning);
    return false;
  }
  return buffer->readWaveFile(fileName);
}

// The lock is released on return, so the answer holds only until a source is given the buffer.
// Attaching and loading therefore belong on the same thread.
bool CSoundDriverDSound::isBufferInUse(const IBuffer* buffer) {
  QXMISC::CScopedLock lock(_SourcesLock);
  for (CSourceDSound* s : _Sources)
    if (s->uses(buffer)) return true;
  return false;
}

// The listener is committed first, so that getPos supplies the position used for the distance
// volumes. Sources that are not playing are skipped. Without a listener, a default-constructed
// position is used.
void CSoundDriverDSound::commit3DSettings() {
  CListenerDSound* listener = CListenerDSound::instance();
  CVector3f pos;
  if (listener) {
    listener->commit();
    pos = listener->getPos();
  }
  QXMISC::CScopedLock lock(_SourcesLock);
  for (CSourceDSound* s : _Sources)
    if (s->isPlaying()) s->updateDistanceVolume(pos);
}

void CSoundDriverDSound::removeSource(ISource* source) {
  QXMISC::CScopedLock lock(_SourcesLock);
  // Erasing a source that is not in the set does nothing, which createSource relies on when it
  // deletes a source whose ring failed.
  _Sources.erase(static_cast<CSourceDSound*>(source));
}

uint32_t CSoundDriverDSound::getSourceCount() {
  QXMISC::CScopedLock lock(_SourcesLock);
  return uint32_t(_Sources.size());
}

uint32_t CSoundDriverDSound::tickCount() {
  QXMISC::CScopedLock lock(_SourcesLock);
  return _Ticks;
}

void CSoundDriverDSound::setMasterVolume(float gain) {
  if (!_PrimaryBuffer) return;
  if (FAILED(_PrimaryBuffer->SetVolume(gainToVolume(gain)))) qxDebug("Failed to set the volume");
}

float CSoundDriverDSound::getMasterVolume() const {
  if (!_PrimaryBuffer) return 1.0f;
  LONG v = 0;
  if (FAILED(_PrimaryBuffer->GetVolume(&v))) {
    qxDebug("Failed to get the volume");
    return 1.0f;
  }
  // Inverse of gainToVolume: -602 gives 10^(-0.301), about 0.5. A gain set above 1 reads back as
  // 1.
  return float(std::pow(10.0, double(v) * 0.0005));
}

// The user value is the driver pointer that init passed to setTimer.
void CALLBACK CSoundDriverDSound::timerCallback(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  reinterpret_cast<CSoundDriverDSound*>(user)->onTimerTick();
}

void CSoundDriverDSound::onTimerTick() {
  // Read before taking the lock, so the tick time includes any wait for the engine thread.
  uint64_t start = readHighResCounter();
  QXMISC::CScopedLock lock(_SourcesLock);
  if (_Releasing) return;
  if (!_Sources.empty()) {
    // Every source checks its own cursor: rings played at different rates
    // (pitch) need data at different ticks.
    uint32_t refills = 0;
    for (CSourceDSound* s : _Sources)
      if (s->updateStream()) refills++;
    // A pass is a tick in which at least one source refilled. If two of three sources refill,
    // _Passes grows by 1 and _PassRefills by 2.
    if (refills) {
      _Passes++;
      _PassRefills += refills;
    }
  }
  _TickTimeMs += highResSeconds(start, readHighResCounter()) * 1000.0;
  _Ticks++;
}

void CSoundDriverDSound::writeProfile(std::ostream& out) {
  for (CDeviceDescription* d = deviceDescriptions(); d; d = d->next()) out << d->text() << "\n";
  out << "\n";
  out << "buffer size: " << RingSize << "\n"
      << "copy size: " << CopySize << "\n"
      << "swap size: " << SwapSize << "\n"
      << "\n";
  DSCAPS caps;
  queryCaps(caps);
  out << "3d hw buffers: " << caps.dwMaxHw3DAllBuffers << "\n"
      << "2d hw buffers: " << caps.dwMaxHwMixingAllBuffers << "\n"
      << "\n";

  // Copies the streaming totals under their own lock and the tick totals under the driver lock,
  // one after the other. A tick may fall between them, so the two sets can differ slightly. The
  // averages are written after both locks are released, so slow output does not hold up the timer.
  CStreamStats st = streamStats();
  double tickMs;
  uint32_t ticks, passRefills, passes, playing = 0;
  {
    QXMISC::CScopedLock lock(_SourcesLock);
    tickMs = _TickTimeMs;
    ticks = _Ticks;
    passRefills = _PassRefills;
    passes = _Passes;
    for (CSourceDSound* s : _Sources)
      if (s->isPlaying()) playing++;
  }
  // Gives 0 instead of dividing by zero when nothing has been counted yet.
  auto avg = [](double sum, uint32_t n) { return n ? sum / n : 0.0; };
  double r = st.Refills;
  out << "update time total --- " << avg(tickMs, ticks) << "\n";
  out << "update time source --- " << avg(st.SourceUpdateTime * 1000.0, st.SourceUpdates) << "\n";
  out << "update --- t: "
      << (r ? (st.PositionTime + st.LockTime + st.CopyTime + st.UnlockTime) * 1000.0 / r : 0.0)
      << " - p: " << avg(st.PositionTime * 1000.0, st.Refills)
      << " - l: " << avg(st.LockTime * 1000.0, st.Refills)
      << " - c: " << avg(st.CopyTime * 1000.0, st.Refills)
      << " - u: " << avg(st.UnlockTime * 1000.0, st.Refills) << "\n";
  // Printed as a fraction: 30 passes in 100 ticks give 0.3.
  out << "update percentage: --- " << (ticks ? double(passes) / double(ticks) : 0.0) << "\n";
  // Integer division drops the remainder: 7 refills in 4 passes print 1.
  out << "update num sources --- " << (passes ? passRefills / passes : 0) << "\n";
  out << "update byte size --- " << (st.Refills ? st.RefillBytes / st.Refills : 0) << "\n";
  out << "swap time --- " << avg(st.SwapTime * 1000.0, st.Swaps) << "\n";
  out << "src --- " << playing << "\n";
}

CSoundDriverDSound::~CSoundDriverDSound() {
  qxDebug("Destroying DirectSound driver");
  // The timer must be killed before the driver lock is taken. The kill waits for a running tick,
  // and that tick needs the lock, so the reverse order would deadlock.
  if (_TimerId) dsoundPlatform().killTimer(_TimerId);
  _TimerId = 0;
  if (_TimerPeriod) dsoundPlatform().endPeriod(_TimerPeriod);
  _TimerPeriod = 0;
  {
    // Waits for a tick in progress; later ticks see _Releasing.
    QXMISC::CScopedLock lock(_SourcesLock);
    _Releasing = true;
    // The sources give up their DirectSound objects while the device still exists, but are not
    // deleted: the engine owns them.
    for (CSourceDSound* s : _Sources) s->releaseDSound();
  }
  // The listener object also stays with the engine. Its interface came from the primary buffer, so
  // it is released before that buffer, and the device goes last.
  if (CListenerDSound* l = CListenerDSound::instance()) l->release();
  if (_PrimaryBuffer) _PrimaryBuffer->Release();
  _PrimaryBuffer = nullptr;
  if (_DirectSound) _DirectSound->Release();
  _DirectSound = nullptr;
  QXMISC::CScopedLock lock(_SourcesLock);
  // Drops the pointers only; no source is destroyed here.
  _Sources.clear();
}

// ---------------------------------------------------------------- factory

ISoundDriver* createSoundDriverDSound() {
  // Falls back to the executable's module when the entry point has set no instance.
  HINSTANCE instance = ModuleInstance ? ModuleInstance : GetModuleHandleA(nullptr);
  WNDCLASSA wc;
  std::memset(&wc, 0, sizeof wc);
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(5);
  wc.lpszClassName = "CSoundDriver";
  // Window failures return null, while device failures throw ESoundDriver, so a caller must handle
  // both.
  if (!RegisterClassA(&wc)) {
    qxWarning("Failed to initialize the sound driver (RegisterClass)");
    return nullptr;
  }
  // The window is never shown; it exists because SetCooperativeLevel needs a window handle, so it
  // must be created before init runs.
  HiddenWindow = CreateWindowA("CSoundDriver", "CSoundDriver", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                               CW_USEDEFAULT, 400, 300, nullptr, nullptr, instance, nullptr);
  if (!HiddenWindow) {
    qxWarning("Failed to initialize the sound driver (CreateWindow)");
    return nullptr;
  }
  CSoundDriverDSound* driver = new CSoundDriverDSound;
  try {
    driver->init(HiddenWindow);
  } catch (...) {
    // The engine never receives this driver: release the device and the
    // singleton before the exception leaves the factory.
    delete driver;
    throw;
  }
  return driver;
}

}  // namespace QXSOUND
