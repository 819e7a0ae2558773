// ISoundDriver: the object a sound driver library hands to the engine, with
// the library's exports.
//
// Binding: the engine loads qxdriver_dsound_r.dll or qxdriver_openal_r.dll by
// file name, compares QXSOUND_interfaceVersion() with SoundInterfaceVersion (3),
// calls QXSOUND_createISoundDriverInstance() once and from then on uses only
// ISoundDriver, ISource, IBuffer and IListener.  The DirectSound library also
// exports QXSOUND_outputProfile(std::ostream&), which writes the driver's
// profiling report.
//
// Expected calling order: create the listener before playing any source;
// create buffers and load files into them; create sources, attach buffers,
// play; call commit3DSettings after changing a frame's 3D parameters; delete
// sources, buffers and the listener before the driver.
//
// Ownership: every object is allocated by the library and deleted by the
// engine through its virtual destructor.  Sources unregister themselves
// (removeSource); the engine never calls removeBuffer or removeSource.
//
// Singletons: at most one driver per library.  The base keeps the library's
// driver pointer; constructing a second driver while one exists reports
// "Sound driver singleton instanciated twice" on the error log and leaves the
// first registered.  Destroying the registered driver clears the pointer.
//
// Failures: initialisation errors leave the factory as ESoundDriver; run-time
// platform failures log a warning and answer a default.
//
// Slot order is part of the binary interface; never reorder.
#pragma once
#include <cstdint>
#include <iosfwd>

#include "misc/log.h"
#include "sound/dsound/sound_buffer.h"
#include "sound/dsound/sound_listener.h"
#include "sound/dsound/sound_source.h"
#include "sound/dsound/sound_types.h"

namespace QXSOUND {

const uint32_t SoundInterfaceVersion = 3;

// Both drivers refuse to load new data into a buffer a source holds (the
// source keeps playing the old data): loadWaveFile answers false after this
// warning.
const char* const BufferInUseWarning = "Cannot load a wave file into a buffer a source uses";

class ISoundDriver {
 public:
  ISoundDriver(const ISoundDriver&) = delete;
  ISoundDriver& operator=(const ISoundDriver&) = delete;

  virtual IBuffer* createBuffer() = 0;                                  // slot 0
  virtual IListener* createListener() = 0;                              // slot 1
  virtual uint32_t getMaxSources() = 0;                                 // slot 2
  virtual ISource* createSource() = 0;                                  // slot 3
  // Slot 4: reads a RIFF WAVE file into the buffer; false, with a warning,
  // while a source holds the buffer (BufferInUseWarning).
  virtual bool loadWaveFile(IBuffer* destination, const char* fileName) = 0;
  virtual void commit3DSettings() = 0;                                  // slot 5
  virtual void writeProfile(std::ostream& out) = 0;                     // slot 6
  // Slot 7 (two table entries on this ABI).
  virtual ~ISoundDriver() {
    if (_Instance == this) _Instance = nullptr;
  }
  // Slots 8 and 9: called by the driver's own object destructors.
  virtual void removeBuffer(IBuffer* buffer) = 0;
  virtual void removeSource(ISource* source) = 0;

  // The driver of this library, or null.
  static ISoundDriver* instance() { return _Instance; }

 protected:
  ISoundDriver() {
    if (_Instance)
      QXMISC::reportError("Sound driver singleton instanciated twice");
    else
      _Instance = this;
  }

 private:
  // One per library: each DLL links its own copy.
  static inline ISoundDriver* _Instance = nullptr;
};

}  // namespace QXSOUND

// The library exports (plain C names).
extern "C" {
typedef uint32_t (*TQXSoundInterfaceVersion)();
typedef QXSOUND::ISoundDriver* (*TQXSoundCreateDriver)();
typedef void (*TQXSoundOutputProfile)(std::ostream& out);
}
