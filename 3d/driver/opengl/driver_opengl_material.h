// CShaderGL: the driver record of one material, its blend factors, depth
// function and colours translated to OpenGL once per change, and the shader
// kind the driver actually uses for it.
#pragma once
#include <cstdint>

#include "3d/driver.h"
#include "3d/material.h"

namespace QX3D {

class CShaderGL : public IShader {
 public:
  explicit CShaderGL(IDriver* driver);
  ~CShaderGL() override;

  uint32_t GlSrcBlend, GlDstBlend;
  uint32_t GlDepthFunc;
  float EmissiveF[4], AmbientF[4], DiffuseF[4], SpecularF[4];
  uint32_t EmissiveKey, AmbientKey, DiffuseKey, SpecularKey;
  uint32_t SupportedShader;
};

// OpenGL values of the material enumerations; an unknown value reports "STOP"
// and gives GL_ONE or GL_LEQUAL.
uint32_t translateBlendFactorToGl(uint32_t factor);
uint32_t translateZFuncToGl(uint32_t func);
// The state cache's packed key of a colour: R << 24 | G << 16 | B << 8 | A.
inline uint32_t colorKey(CColorRGBA c) {
  return (static_cast<uint32_t>(c.R) << 24) | (static_cast<uint32_t>(c.G) << 16) |
         (static_cast<uint32_t>(c.B) << 8) | c.A;
}
// The combine function, source and operand of a CStageEnv field.
uint32_t translateEnvOperatorToGl(uint32_t op);
uint32_t translateEnvSourceToGl(uint32_t src);
uint32_t translateEnvOperandToGl(uint32_t operand);
// The third-argument source of the interpolating operators (4 to 7).
uint32_t lerpSourceToGl(uint32_t op);
// The NV texture-shader operation of an addressing mode.
uint32_t translateAddrModeToGl(uint32_t mode, bool cube);

}  // namespace QX3D
