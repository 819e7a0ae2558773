/* Shared declarations of the openal32 bridge, a winelib builtin DLL that
 * forwards Windows callers of OpenAL to the host's libopenal.so.1.
 *
 * Windows callers keep the stack aligned to 4 bytes only, while the host
 * library is built for 16-byte alignment and uses aligned SSE stores; every
 * entry point Windows code can reach is therefore a BRIDGE_ENTRY that
 * realigns its stack before calling the host.  The test platform only: it is
 * not part of any driver. */
#ifndef QX_OPENAL_BRIDGE_H
#define QX_OPENAL_BRIDGE_H

#define AL_LIBTYPE_STATIC /* plain prototypes of the host library */
#include <AL/al.h>
#include <AL/alc.h>

#define BRIDGE_ENTRY __attribute__((force_align_arg_pointer))

struct bridge_entry {
  const char* name;
  void* address;
};

/* Every exported function and its wrapper, ended by a null name (forwards.c). */
extern const struct bridge_entry bridge_entries[];

#endif
