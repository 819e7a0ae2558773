// The openal32 bridge of the Wine test bench (tools/openal_bridge): entry
// points asked for by name are the bridge's own realigning wrappers, the very
// ones the import library binds, never host addresses; extension entry points
// are not offered; the old Windows device name opens the default device.
#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

namespace {

TEST(OpenALBridge, EntryPointsByNameAreTheExportedWrappers) {
  ALCdevice* device = alcOpenDevice("DirectSound3D");
  ASSERT_NE(device, nullptr) << "the old Windows name opens the default device";
  ALCcontext* context = alcCreateContext(device, nullptr);
  ASSERT_TRUE(alcMakeContextCurrent(context));
  struct Case {
    const char* Name;
    void* Imported;  // null: not offered
  } cases[] = {
      {"alGenSources", reinterpret_cast<void*>(&alGenSources)},
      {"alSource3f", reinterpret_cast<void*>(&alSource3f)},
      {"alGetProcAddress", reinterpret_cast<void*>(&alGetProcAddress)},
      {"alcOpenDevice", reinterpret_cast<void*>(&alcOpenDevice)},
      {"alBufferDataStatic", nullptr},
      {"alSourcedSOFT", nullptr},
      {"EAXSet", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(alGetProcAddress(c.Name), c.Imported);
    EXPECT_EQ(alcGetProcAddress(device, c.Name), c.Imported);
  }
  typedef void(AL_APIENTRY * TGen)(ALsizei, ALuint*);
  ALuint name = 0;
  reinterpret_cast<TGen>(alGetProcAddress("alGenSources"))(1, &name);
  EXPECT_TRUE(alIsSource(name));
  alDeleteSources(1, &name);
  EXPECT_FALSE(alIsExtensionPresent("EAX"));
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);
}

}  // namespace
