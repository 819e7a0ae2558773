/* The hand-written entry points of the openal32 bridge:
 *   - alcOpenDevice maps the old Windows device name "DirectSound3D" to the
 *     default device, as the Windows OpenAL does;
 *   - alGetProcAddress / alcGetProcAddress answer our own realigning wrappers
 *     for core names and never a host pointer; other extension entry points
 *     are not offered (null);
 *   - an EAX stand-in for tests: when the Windows environment variable
 *     QX_AL_EAX_STANDIN names a file, "EAX" is reported present and the
 *     "EAXSet" / "EAXGet" entry points exist; each EAXSet call appends one line
 *     "EAXSet <set guid> <property> <source> <size> <value bytes in hex>" to
 *     that file.  The host library itself has no EAX. */
#include <stdio.h>
#include <string.h>

#include <windows.h>

#include "bridge.h"

static char eax_record_path[MAX_PATH];

static int eax_standin_active(void) {
  DWORD n = GetEnvironmentVariableA("QX_AL_EAX_STANDIN", eax_record_path, sizeof(eax_record_path));
  return n > 0 && n < sizeof(eax_record_path);
}

static void eax_record(const GUID* set, ALuint property, ALuint source, const unsigned char* value,
                       ALuint size) {
  char line[512];
  int len;
  ALuint i;
  HANDLE file;
  DWORD written;
  if (!eax_standin_active()) return;
  len = snprintf(line, sizeof(line), "EAXSet {%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X} %u %u %u ",
                 set ? (unsigned long)set->Data1 : 0ul, set ? set->Data2 : 0, set ? set->Data3 : 0,
                 set ? set->Data4[0] : 0, set ? set->Data4[1] : 0, set ? set->Data4[2] : 0,
                 set ? set->Data4[3] : 0, set ? set->Data4[4] : 0, set ? set->Data4[5] : 0,
                 set ? set->Data4[6] : 0, set ? set->Data4[7] : 0, property, source, size);
  for (i = 0; value && i < size && i < 64 && len + 3 < (int)sizeof(line); ++i)
    len += snprintf(line + len, sizeof(line) - len, "%02X", value[i]);
  line[len++] = '\n';
  file = CreateFileA(eax_record_path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  WriteFile(file, line, (DWORD)len, &written, NULL);
  CloseHandle(file);
}

static BRIDGE_ENTRY ALenum standin_EAXSet(const GUID* set, ALuint property, ALuint source, ALvoid* value,
                                          ALuint size) {
  eax_record(set, property, source, (const unsigned char*)value, size);
  return AL_NO_ERROR;
}

static BRIDGE_ENTRY ALenum standin_EAXGet(const GUID* set, ALuint property, ALuint source, ALvoid* value,
                                          ALuint size) {
  (void)set;
  (void)property;
  (void)source;
  if (value) memset(value, 0, size);
  return AL_NO_ERROR;
}

static void* find_entry(const char* name) {
  const struct bridge_entry* e;
  if (!name) return NULL;
  for (e = bridge_entries; e->name; ++e)
    if (strcmp(e->name, name) == 0) return e->address;
  if (eax_standin_active()) {
    if (strcmp(name, "EAXSet") == 0) return (void*)standin_EAXSet;
    if (strcmp(name, "EAXGet") == 0) return (void*)standin_EAXGet;
  }
  return NULL;
}

BRIDGE_ENTRY void* bridge_alGetProcAddress(const ALchar* fname) { return find_entry(fname); }

BRIDGE_ENTRY void* bridge_alcGetProcAddress(ALCdevice* device, const ALCchar* funcname) {
  (void)device;
  return find_entry(funcname);
}

BRIDGE_ENTRY ALboolean bridge_alIsExtensionPresent(const ALchar* extname) {
  if (extname && eax_standin_active() &&
      (lstrcmpiA(extname, "EAX") == 0 || lstrcmpiA(extname, "EAX2.0") == 0))
    return AL_TRUE;
  return alIsExtensionPresent(extname);
}

BRIDGE_ENTRY ALCdevice* bridge_alcOpenDevice(const ALCchar* devicename) {
  if (devicename && strcmp(devicename, "DirectSound3D") == 0) devicename = NULL;
  return alcOpenDevice(devicename);
}
