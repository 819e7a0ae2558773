// The platform headers of the DirectSound driver, in the order they need
// (the lean Windows header leaves out the multimedia types dsound.h uses).
#pragma once
#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>
