// CDIGameDevice: a joystick, game pad or other game controller opened through
// DirectInput 8 (exclusive, foreground).
//
// No event buffer: every poll reads the whole state (DIJOYSTATE2), compares it
// with the previous one and queues one event per changed axis, button, slider
// or point of view straight into the destination server.  Axes are scaled to
// -1..1 over their range, sliders to 0..1, hats to degrees.  A control whose
// range has no width reads 0.  The previous state starts at zero, so the first
// poll reports every control that is not at zero.  A controller that cannot
// be acquired (unplugged) gives no events until it can.
//
// Windows only (di_game_device_win32.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "misc/input_device.h"

struct IDirectInput8A;
struct IDirectInputDevice8A;
struct _GUID;

namespace QXMISC {

class CDIEventEmitter;

class CDIGameDevice : public IGameDevice {
 public:
  // Throws EDirectInputGameDeviceNotCreated or EDirectInputCooperativeLevelFailed.
  static CDIGameDevice* createGameDevice(IDirectInput8A* di8, void* hWnd, CDIEventEmitter* diEventEmitter,
                                         const CGameDeviceInfo& info, const _GUID* instance);
  ~CDIGameDevice() override;

  bool setEventBufferSize(uint32_t) override { return false; }
  uint32_t getEventBufferSize() const override { return 0; }
  void beginPoll(CEventServer* destination) override;
  void readBuffer(CInputDeviceServer*) override {}
  // Never called: this device adds no raw events.
  void convertEvent(IInputDeviceEvent* event, CEventServer* destination) override;

  const CGameDeviceInfo& getInfo() const override { return _Info; }
  uint32_t getNumButtons() const override { return static_cast<uint32_t>(_Buttons.size()); }
  bool hasAxis(TAxis axis) const override;
  uint32_t getNumSliders() const override { return static_cast<uint32_t>(_Sliders.size()); }
  uint32_t getNumPOV() const override { return static_cast<uint32_t>(_POVs.size()); }
  const char* getButtonName(uint32_t index) const override;
  const char* getAxisName(TAxis axis) const override;
  const char* getSliderName(uint32_t index) const override;
  const char* getPOVName(uint32_t index) const override;
  bool getButtonState(uint32_t index) const override;
  float getAxisValue(TAxis axis) const override;
  float getSliderPos(uint32_t index) const override;
  float getPOVAngle(uint32_t index) const override;

  struct CAxis {
    std::string Name;
    bool Present = false;
    int32_t Min = 0, Max = 0;
    float Value = 0;
  };
  struct CButton {
    std::string Name;
    bool Pressed = false;
  };
  struct CSlider {
    std::string Name;
    int32_t Min = 0, Max = 0;
    float Position = 0;
  };
  struct CPOV {
    std::string Name;
    bool IsCentered = true;
    float Angle = 0;
  };
  static const uint32_t MaxNumButtons = 128, MaxNumSliders = 2, MaxNumPOVs = 4;

  IDirectInputDevice8A* _Device;
  CGameDeviceInfo _Info;
  CDIEventEmitter* _DIEventEmitter;
  CAxis _Axes[MaxNumAxis];
  std::vector<CButton> _Buttons;
  std::vector<CSlider> _Sliders;
  std::vector<CPOV> _POVs;
  alignas(4) uint8_t _PrevState[272];  // DIJOYSTATE2

  // Files one enumerated object (DIDEVICEOBJECTINSTANCEA) into its record.
  void classifyObject(const void* objectInstance);

 private:
  CDIGameDevice();
};

}  // namespace QXMISC
