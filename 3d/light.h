// CLightDesc: the engine's description of one fixed-function light, as the 3D
// driver reads it in setLight.
//
// Positions and directions are in world space (engine axes: x right, y
// forward, z up); the driver turns them into eye space itself.
#pragma once
#include <cstdint>

#include "3d/types.h"

namespace QX3D {

class CLightDesc {
 public:
  enum TLightMode { LightDirectional = 0, LightPoint = 1, LightSpot = 2 };

  uint32_t Mode = LightDirectional;
  CColorRGBA Ambient;
  CColorRGBA Diffuse;
  CColorRGBA Specular;
  CVector3f Position;   // point and spot lights
  CVector3f Direction;  // where directional and spot lights shine
  float Exponent = 0;   // spot exponent
  float Cutoff = 0;     // spot cut-off half-angle, radians
  float ConstantAttenuation = 1;
  float LinearAttenuation = 0;
  float QuadraticAttenuation = 0;
};

}  // namespace QX3D
