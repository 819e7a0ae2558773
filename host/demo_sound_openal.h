// The demo's OpenAL scene (demo_sound_openal.cpp).
#pragma once

// Plays the positioned scene through qxdriver_openal_r.dll and names the WAV
// file it was captured to.  0 when played or skipped for want of a device.
int runOpenALSoundDemo();
