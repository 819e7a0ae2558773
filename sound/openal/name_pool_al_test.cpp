// CNamePoolAL over a scripted OpenAL: generation failures of either kind throw
// their exception, and an error left by some earlier OpenAL call is not taken
// for a failure of the pool's own generation.  (The pool over the real OpenAL
// is tested with the driver.)
#include "sound/openal/name_pool_al.h"

#include <gtest/gtest.h>

#include "sound/dsound/sound_types.h"

using namespace QXSOUND;

namespace {

// One scripted OpenAL: names counted from 100, an error code to report, and
// names that fail the validity test.
struct CScript {
  ALuint Next = 100;
  ALenum PendingError = AL_NO_ERROR;
  ALenum ErrorOnGenerate = AL_NO_ERROR;
  ALuint Invalid = 0;
} script;

void AL_APIENTRY gen(ALsizei n, ALuint* out) {
  for (ALsizei i = 0; i < n; ++i) out[i] = script.Next++;
  if (script.ErrorOnGenerate != AL_NO_ERROR) script.PendingError = script.ErrorOnGenerate;
}
ALboolean AL_APIENTRY isValid(ALuint name) { return name != script.Invalid ? AL_TRUE : AL_FALSE; }
void AL_APIENTRY del(ALsizei, const ALuint*) {}
ALenum AL_APIENTRY getError() {
  ALenum e = script.PendingError;
  script.PendingError = AL_NO_ERROR;
  return e;
}

CNamePoolOps ops(bool sources) {
  CNamePoolOps o = {gen, isValid, del, getError, sources};
  return o;
}

TEST(NamePoolTest, FailedGenerationThrowsItsKindAndHandsOutNothing) {
  struct Case {
    const char* Name;
    bool Sources;
    ALenum Error;
    ALuint Invalid;
    const char* Message;
  } cases[] = {
      {"buffers, error", false, AL_OUT_OF_MEMORY, 0, "Unable to generate sound buffers"},
      {"buffers, invalid name", false, AL_NO_ERROR, 103, "Unable to generate sound buffers"},
      {"sources, error", true, AL_INVALID_VALUE, 0, "Unable to generate sound sources"},
      {"sources, invalid name", true, AL_NO_ERROR, 107, "Unable to generate sound sources"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    script = CScript();
    script.ErrorOnGenerate = c.Error;
    script.Invalid = c.Invalid;
    CNamePoolAL pool(ops(c.Sources));
    try {
      pool.grow(0, CNamePoolAL::BatchSize);
      ADD_FAILURE() << "no exception";
    } catch (const ESoundDriver& e) {
      EXPECT_STREQ(e.what(), c.Message);
      EXPECT_EQ(dynamic_cast<const ESoundDriverGenSrc*>(&e) != nullptr, c.Sources);
    }
    EXPECT_TRUE(pool.getNames().empty());
    // Once OpenAL recovers, the next take generates afresh.
    script.ErrorOnGenerate = AL_NO_ERROR;
    script.Invalid = 0;
    EXPECT_GE(pool.take(), 100u);
    EXPECT_EQ(pool.getNames().size(), 8u);
  }
}

TEST(NamePoolTest, AnEarlierErrorIsNotAGenerationFailure) {
  script = CScript();
  CNamePoolAL pool(ops(true));
  script.PendingError = AL_INVALID_NAME;  // left by an unrelated call
  EXPECT_NO_THROW(pool.grow(0, CNamePoolAL::BatchSize));
  EXPECT_EQ(pool.take(), 100u);
}

}  // namespace
