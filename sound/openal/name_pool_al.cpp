// Name pools of the OpenAL driver: batches of 8, compaction, regeneration.
#include "sound/openal/name_pool_al.h"

#include <cstddef>

#include "misc/debug.h"
#include "sound/dsound/sound_types.h"

namespace QXSOUND {

CNamePoolOps CNamePoolOps::buffers() {
  CNamePoolOps ops = {alGenBuffers, alIsBuffer, alDeleteBuffers, alGetError, false};
  return ops;
}

CNamePoolOps CNamePoolOps::sources() {
  CNamePoolOps ops = {alGenSources, alIsSource, alDeleteSources, alGetError, true};
  return ops;
}

// Buffer 0 is OpenAL's null buffer, which alIsBuffer accepts: an entry cleared
// by remove must still count as reclaimable.
bool CNamePoolAL::alive(ALuint name) const { return name != 0 && _Ops.IsValid(name) != AL_FALSE; }

void CNamePoolAL::generate(uint32_t first, uint32_t n) {
  if (n == 0) return;
  _Ops.GetError();  // an error left by an earlier call is not ours
  _Ops.Generate(static_cast<ALsizei>(n), &names[first]);
  bool failed = _Ops.GetError() != AL_NO_ERROR;
  for (uint32_t i = first; !failed && i < first + n; ++i) failed = !alive(names[i]);
  if (!failed) return;
  // Entries that hold no generated name must not be handed out: the pool ends
  // where generation failed, so the next take tries again.
  names.resize(first);
  if (_Used > first) _Used = first;
  if (_Ops.Sources) throw ESoundDriverGenSrc();
  throw ESoundDriverGenBuf();
}

void CNamePoolAL::grow(uint32_t index, uint32_t n) {
  qxAssert(index == names.size());
  names.resize(index + n, 0);
  generate(index, n);
}

uint32_t CNamePoolAL::compact() {
  std::vector<ALuint>::iterator ibcompacted = names.begin();
  for (std::vector<ALuint>::iterator it = names.begin(); it != names.end(); ++it) {
    if (alive(*it)) *ibcompacted++ = *it;
  }
  qxAssert(ibcompacted <= names.end());
  return static_cast<uint32_t>(ibcompacted - names.begin());
}

ALuint CNamePoolAL::take() {
  uint32_t& index = _Used;
  qxAssert(index <= names.size());
  if (index == names.size()) {
    uint32_t nbalive = compact();
    if (nbalive == names.size()) {
      grow(index, BatchSize);
    } else {
      qxAssert(nbalive < names.size());
      index = nbalive;
      generate(nbalive, static_cast<uint32_t>(names.size()) - nbalive);
    }
  }
  qxAssert(index < names.size());
  return names[index++];
}

bool CNamePoolAL::remove(ALuint name) {
  if (name == 0) return false;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] != name) continue;
    _Ops.Delete(1, &names[i]);
    names[i] = 0;
    return true;
  }
  return false;
}

void CNamePoolAL::releaseAll() {
  uint32_t nbalive = compact();
  if (nbalive > 0) _Ops.Delete(static_cast<ALsizei>(nbalive), &names[0]);
  names.clear();
  _Used = 0;
}

}  // namespace QXSOUND
