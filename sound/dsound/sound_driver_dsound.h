// CSoundDriverDSound: the ISoundDriver of qxdriver_dsound_r.  Owns the
// DirectSound device, the primary buffer (22050 Hz, 16-bit mono) and the set
// of live sources, and runs a 100 ms multimedia timer whose tick refills every
// source's ring (CSourceDSound).  Keeps timing statistics and writes them with
// writeProfile.
//
// Threads: the engine thread calls the interface; the timer thread runs the
// tick.  The source set is guarded by the driver lock, which is always taken
// before a source's own lock.
//
// The device is created and enumerated, and the timer queried, requested,
// started and killed, only through dsoundPlatform() (dsound_platform.h).
//
// Lacks: hardware mixing is only used when the device offers free hardware
// buffers; device selection (the default device is always used).
#pragma once
#include "sound/dsound/dsound_include.h"

#include <cstdint>
#include <iosfwd>
#include <set>
#include <string>

#include "misc/mutex.h"
#include "sound/dsound/sound_driver.h"

namespace QXSOUND {

class CSourceDSound;
class CListenerDSound;

// One enumerated device: a copy of its description and the next node.  The
// list (head: deviceDescriptions()) is prepended to by each enumeration and
// lives as long as the library.
class CDeviceDescription {
 public:
  CDeviceDescription(const char* text, CDeviceDescription* next);
  virtual ~CDeviceDescription();
  const char* text() const { return _Text; }
  CDeviceDescription* next() const { return _Next; }

 private:
  char* _Text;
  CDeviceDescription* _Next;
};
CDeviceDescription*& deviceDescriptions();

class CSoundDriverDSound : public ISoundDriver {
 public:
  CSoundDriverDSound();

  IBuffer* createBuffer() override;
  IListener* createListener() override;
  uint32_t getMaxSources() override;
  ISource* createSource() override;
  bool loadWaveFile(IBuffer* destination, const char* fileName) override;
  void commit3DSettings() override;
  void writeProfile(std::ostream& out) override;
  ~CSoundDriverDSound() override;
  void removeBuffer(IBuffer*) override {}
  void removeSource(ISource* source) override;
  // True when a source of the set plays `buffer` or holds it as its next one
  // (loadWaveFile then refuses to replace its data).
  bool isBufferInUse(const IBuffer* buffer);
  // Opens the device for `window`; true, or throws ESoundDriver.
  virtual bool init(HWND window);

  // Master volume of the primary buffer (the listener's gain).
  void setMasterVolume(float gain);
  float getMasterVolume() const;

  // One timer tick (the timer thread calls it; tests may call it directly).
  void onTimerTick();

  uint32_t getSourceCount();
  // Timer ticks run so far.
  uint32_t tickCount();
  const DSCAPS& caps() const { return _Caps; }
  IDirectSound* device() const { return _DirectSound; }
  uint32_t getTimerPeriod() const { return _TimerPeriod; }

  static CSoundDriverDSound* instance();

 private:
  void queryCaps(DSCAPS& caps);
  bool createPrimaryBuffer(DWORD locationFlags, bool with3D);
  static void CALLBACK timerCallback(UINT id, UINT msg, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

  IDirectSound* _DirectSound;
  IDirectSoundBuffer* _PrimaryBuffer;
  DSCAPS _Caps;
  std::set<CSourceDSound*> _Sources;
  QXMISC::CNamedCriticalSection _SourcesLock;
  UINT _TimerId;
  UINT _TimerPeriod;
  bool _Releasing;
  // Tick statistics (written under the driver lock).
  double _TickTimeMs;
  uint32_t _Ticks;
  uint32_t _PassRefills;
  uint32_t _Passes;
};

// The factory's work: hidden "CSoundDriver" window, driver, init.
ISoundDriver* createSoundDriverDSound();
// Module instance of the library (set by the entry point; the exe otherwise).
void setSoundModuleInstance(HINSTANCE instance);

}  // namespace QXSOUND
