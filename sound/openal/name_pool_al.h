// CNamePoolAL: a pool of OpenAL object names (buffers or sources) handed out
// one at a time and generated in batches.
//
// The names before the next index have been handed out (an entry is 0 once its
// object was deleted); the names from the next index on are generated and not
// yet handed out.  When every name is handed out, the pool is compacted: the
// names still alive move to the front in order.  If all of them are alive, the
// pool grows by a batch of 8; otherwise the reclaimed entries are regenerated
// at once.  A generation that OpenAL refuses throws ESoundDriverGenBuf or
// ESoundDriverGenSrc and cuts the pool before the failed entries, so that no
// entry without a generated name is ever handed out.
//
// The OpenAL functions come in a CNamePoolOps, so that the pool serves both
// kinds of name.
#pragma once
#include <cstdint>
#include <vector>

#include <AL/al.h>

namespace QXSOUND {

struct CNamePoolOps {
  void(AL_APIENTRY* Generate)(ALsizei, ALuint*);
  ALboolean(AL_APIENTRY* IsValid)(ALuint);
  void(AL_APIENTRY* Delete)(ALsizei, const ALuint*);
  ALenum(AL_APIENTRY* GetError)();
  bool Sources;  // which exception a failed generation throws

  static CNamePoolOps buffers();
  static CNamePoolOps sources();
};

class CNamePoolAL {
 public:
  static const uint32_t BatchSize = 8;

  explicit CNamePoolAL(const CNamePoolOps& ops) : _Ops(ops), _Used(0) {}

  // Resizes the pool to index + n and generates the n new names; index must be
  // the pool size.
  void grow(uint32_t index, uint32_t n);
  // Moves the names still alive to the front, keeping their order; answers
  // their count.  The entries behind keep stale values.
  uint32_t compact();
  // The next name, compacting and regenerating or growing when all are out.
  ALuint take();
  // Deletes the OpenAL object of `name` and clears its entry; false when the
  // name is not in the pool (nothing is deleted then).
  bool remove(ALuint name);
  // Deletes every name still alive and empties the pool.
  void releaseAll();

  const std::vector<ALuint>& getNames() const { return names; }
  uint32_t getUsed() const { return _Used; }

 private:
  void generate(uint32_t first, uint32_t n);
  bool alive(ALuint name) const;

  CNamePoolOps _Ops;
  std::vector<ALuint> names;
  uint32_t _Used;
};

}  // namespace QXSOUND
