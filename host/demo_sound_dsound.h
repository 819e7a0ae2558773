// The demo's DirectSound scene (demo_sound_dsound.cpp).
#pragma once

// Plays the positioned scene through qxdriver_dsound_r.dll, records what the
// sound device played and names the WAV file it wrote.  0 when played or
// skipped for want of a device.
int runDirectSoundDemo(const char* wavFile);
