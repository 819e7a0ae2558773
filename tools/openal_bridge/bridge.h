/* Shared declarations of the openal32 bridge, a winelib builtin DLL that
 * forwards Windows callers of OpenAL to the host's libopenal.so.1.
 *
 * Windows callers keep the stack aligned to 4 bytes only, while the host
 * library is built for 16-byte alignment and uses aligned SSE stores; every
 * entry point Windows code can reach is therefore a BRIDGE_ENTRY that
 * realigns its stack before calling the host.
 *
 * On x86_64 the two sides differ in calling convention too: Windows callers
 * use the Microsoft x64 convention, the host library the System V one, and
 * winegcc's __cdecl (which AL/al.h puts on every host prototype) means the
 * Microsoft one.  The host prototypes are therefore read with __cdecl as
 * sysv_abi, and every BRIDGE_ENTRY is ms_abi.  The test platform only: it is
 * not part of any driver. */
#ifndef QX_OPENAL_BRIDGE_H
#define QX_OPENAL_BRIDGE_H

#define AL_LIBTYPE_STATIC /* plain prototypes of the host library */
#ifdef __x86_64__
#pragma push_macro("__cdecl")
#undef __cdecl
#define __cdecl __attribute__((sysv_abi))
#endif
#include <AL/al.h>
#include <AL/alc.h>
#ifdef __x86_64__
#pragma pop_macro("__cdecl")
#define BRIDGE_ENTRY __attribute__((ms_abi))
#else
#define BRIDGE_ENTRY __attribute__((force_align_arg_pointer))
#endif

struct bridge_entry {
  const char* name;
  void* address;
};

/* Every exported function and its wrapper, ended by a null name (forwards.c). */
extern const struct bridge_entry bridge_entries[];

#endif
