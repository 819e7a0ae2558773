// The input device interfaces under the engine's 3D names: the driver hands
// them out through enableDirectMouse, enableDirectKeyboard and
// getInputDeviceManager.  They are declared with the DirectInput devices in
// the support library (misc/input_device.h).
#pragma once
#include "3d/types.h"
#include "misc/input_device.h"

namespace QX3D {

using QXMISC::CGameDeviceInfo;
using QXMISC::IGameDevice;
using QXMISC::IInputDevice;
using QXMISC::IInputDeviceManager;
using QXMISC::IKeyboardDevice;
using QXMISC::IMouseDevice;
using QXMISC::TGameDeviceKind;
using QXMISC::GamePadKind;
using QXMISC::JoystickKind;
using QXMISC::OtherKind;

}  // namespace QX3D
