// The plug-in entry of qxdriver_opengl_r.dll: the interface version and the
// driver factory, exported undecorated.
#include <windows.h>

#include <new>

#include "3d/driver/opengl/driver_opengl.h"

extern "C" {

__declspec(dllexport) uint32_t QX3D_interfaceVersion() { return QX3D::DriverInterfaceVersion; }

__declspec(dllexport) QX3D::IDriver* QX3D_createIDriverInstance() {
  // A constructor that throws frees the memory and lets the exception through.
  return new (std::nothrow) QX3D::CDriverGL;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
}
