// CMaterial and CStageEnv: how the engine says a surface is drawn.
//
// A material holds blending, depth test and write, alpha test, culling,
// lighting colours, up to four textures each with its texture environment
// (CStageEnv), texture-coordinate generation, user texture matrices, texture
// addressing modes and a shader kind.  The setters record in _Changed what they
// touched; the driver reads _Changed, recomputes its record (_DrvRecord) for
// those parts only and clears it.
//
// Lacks: serialization and the engine's own helpers beyond simple setters.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "3d/texture.h"
#include "3d/types.h"
#include "misc/debug.h"
#include "misc/matrix.h"
#include "misc/smart_ptr.h"

namespace QX3D {

class IShader;

#define IDRV_MAT_MAXTEXTURES 4

// _MatFlags bits.
enum : uint32_t {
  IDRV_MATBIT_ZWRITE = 0x4,
  IDRV_MATBIT_LIGHTING = 0x10,
  IDRV_MATBIT_BLEND = 0x80,
  IDRV_MATBIT_DOUBLE_SIDED = 0x100,
  IDRV_MATBIT_ALPHA_TEST = 0x200,
  IDRV_MATBIT_TEX_ADDR = 0x400,
  IDRV_MATBIT_COLOR_MATERIAL = 0x800,
  IDRV_MATBIT_TEXGEN_0 = 0x1000,
  IDRV_MATBIT_TEXGEN_1 = 0x2000,
  IDRV_MATBIT_TEXGEN_2 = 0x4000,
  IDRV_MATBIT_TEXGEN_3 = 0x8000,
  IDRV_MATBIT_USER_TEXMAT_0 = 0x100000,
  IDRV_MATBIT_USER_TEXMAT_1 = 0x200000,
  IDRV_MATBIT_USER_TEXMAT_2 = 0x400000,
  IDRV_MATBIT_USER_TEXMAT_3 = 0x800000,
  IDRV_MATBIT_USER_TEXMAT_ALL = 0xF00000,
};

// _Changed bits.
enum : uint32_t {
  IDRV_TOUCHED_BLENDFUNC = 0x1,
  IDRV_TOUCHED_SHADER = 0x4,
  IDRV_TOUCHED_ZFUNC = 0x8,
  IDRV_TOUCHED_LIGHTING_COLORS = 0x40,
  IDRV_TOUCHED_OTHER = 0x100,  // any other setting: counts as a change besides textures
  IDRV_TOUCHED_TEX_0 = 0x10000,  // << stage
  IDRV_TOUCHED_ALL = 0xFFFFFFFF,
};

// A texture stage's environment: the combine set-up packed in 32 bits and the
// environment colour.
class CStageEnv {
 public:
  enum TOperator { OpReplace = 0, OpModulate, OpAdd, OpAddSigned, OpLerpTexture, OpLerpPrevious, OpLerpDiffuse,
                   OpLerpConstant };
  enum TSource { SrcTexture = 0, SrcPrevious, SrcDiffuse, SrcConstant };
  enum TOperand { ArgColor = 0, ArgInvColor, ArgAlpha, ArgInvAlpha };

  // The driver-visible bits 0..21; bits 22..31 belong to the engine.
  static const uint32_t DefaultPacked = 0x260881;
  static const uint32_t DriverMask = 0x3FFFFF;

  CStageEnv() : Packed(DefaultPacked), Constant(255, 255, 255, 255) {}

  // Default environment: texture x previous for RGB and alpha, white constant.
  void setDefault() {
    Packed = (Packed & ~DriverMask) | DefaultPacked;
    Constant = CColorRGBA(255, 255, 255, 255);
  }

  uint32_t rgbOp() const { return field(0, 3); }
  uint32_t rgbSrc(uint32_t arg) const { return field(arg ? 7 : 3, 2); }
  uint32_t rgbArg(uint32_t arg) const { return field(arg ? 9 : 5, 2); }
  uint32_t alphaOp() const { return field(11, 3); }
  uint32_t alphaSrc(uint32_t arg) const { return field(arg ? 18 : 14, 2); }
  uint32_t alphaArg(uint32_t arg) const { return field(arg ? 20 : 16, 2); }

  void setColorOp(TOperator op) { setField(0, 3, op); }
  void setColorArg(uint32_t arg, TSource src, TOperand operand) {
    setField(arg ? 7 : 3, 2, src);
    setField(arg ? 9 : 5, 2, operand);
  }
  void setAlphaOp(TOperator op) { setField(11, 3, op); }
  // The alpha operands are ArgAlpha or ArgInvAlpha in practice; any operand is stored.
  void setAlphaArg(uint32_t arg, TSource src, TOperand operand) {
    setField(arg ? 18 : 14, 2, src);
    setField(arg ? 20 : 16, 2, operand);
  }

  uint32_t Packed;
  CColorRGBA Constant;

 private:
  uint32_t field(uint32_t shift, uint32_t bits) const { return (Packed >> shift) & ((1u << bits) - 1); }
  void setField(uint32_t shift, uint32_t bits, uint32_t value) {
    uint32_t mask = ((1u << bits) - 1) << shift;
    Packed = (Packed & ~mask) | ((value << shift) & mask);
  }
};

// One lightmap of a lightmapped material: its texture and colour factor.
struct CLightMapSlot {
  QXMISC::CStrongPtr<ITexture> Texture;
  CColorRGBA Factor;
  CLightMapSlot() : Factor(255, 255, 255, 255) {}
};

class CMaterial {
 public:
  enum TShaderKind { ShaderNormal = 0, ShaderBump = 1, ShaderUserColor = 2, ShaderLightMap = 3,
                     ShaderSpecular = 4, ShaderCaustics = 5, ShaderPixelLightSpec = 6,
                     ShaderPixelLightDiffuse = 7, ShaderCloud = 8 };
  enum TBlend { BlendOne = 0, BlendZero, BlendSrcAlpha, BlendInvSrcAlpha, BlendSrcColor, BlendInvSrcColor,
                BlendConstColor, BlendInvConstColor, BlendConstAlpha, BlendInvConstAlpha, BlendCount };
  enum TZFunc { ZAlways = 0, ZNever, ZEqual, ZNotEqual, ZLess, ZLessEqual, ZGreater, ZGreaterEqual, ZFuncCount };
  enum TTexAddrMode {
    AddrNone = 0, AddrFetch, AddrPassThrough, AddrCullFragment, AddrOffset2D, AddrOffset2DScale,
    AddrDependentAR, AddrDependentGB, AddrDotProduct, AddrDotProduct2D, AddrDotProductCube,
    AddrDotProductReflectCube, AddrDotProductConstEyeReflectCube, AddrDotProductDiffuseCube,
    AddrDotProductDepthReplace, TexAddrCount
  };

  // Opaque, depth-tested and depth-written, culled, unlit white, modulate on
  // every stage; every change bit set so the first set-up computes everything.
  CMaterial();
  CMaterial(const CMaterial& other);
  CMaterial& operator=(const CMaterial& other);
  ~CMaterial();

  // Setters: each stores its value and records the change.
  void setShader(TShaderKind kind);
  void setBlend(bool on) { setFlag(IDRV_MATBIT_BLEND, on); }
  void setBlendFunc(TBlend src, TBlend dst);
  void setZFunc(TZFunc f);
  void setZWrite(bool on) { setFlag(IDRV_MATBIT_ZWRITE, on); }
  void setZBias(float bias);
  void setDoubleSided(bool on) { setFlag(IDRV_MATBIT_DOUBLE_SIDED, on); }
  void setAlphaTest(bool on) { setFlag(IDRV_MATBIT_ALPHA_TEST, on); }
  void setAlphaTestThreshold(float ref);
  void setLighting(bool on, CColorRGBA emissive = CColorRGBA(0, 0, 0, 255),
                   CColorRGBA ambient = CColorRGBA(0, 0, 0, 255), CColorRGBA diffuse = CColorRGBA(255, 255, 255, 255),
                   CColorRGBA specular = CColorRGBA(0, 0, 0, 255), float shininess = 10.f);
  void setColorMaterial(bool on) { setFlag(IDRV_MATBIT_COLOR_MATERIAL, on); }
  void setColor(CColorRGBA unlit);
  void setTexture(uint32_t stage, ITexture* tex);
  void setTexEnv(uint32_t stage, const CStageEnv& env);
  void setTexCoordGen(uint32_t stage, bool on);
  void setTexAddressingMode(uint32_t stage, uint8_t mode);
  void enableTexAddrMode(bool on) { setFlag(IDRV_MATBIT_TEX_ADDR, on); }
  // User texture matrix of a stage; allocates the four matrices on first use.
  void enableUserTexMat(uint32_t stage, bool on);
  void setUserTexMat(uint32_t stage, const QXMISC::CMatrix4& m);

  // Accessors that check their stage index.
  ITexture* getTexture(uint32_t n) const;
  bool getTexCoordGen(int32_t stage) const;
  bool isUserTexMatEnabled(uint32_t stage) const;
  const QXMISC::CMatrix4& getUserTexMat(uint32_t stage) const;

  uint32_t getFlags() const { return _MatFlags; }

  // What the driver reads.
  uint32_t _ShaderKind;
  uint32_t _MatFlags;
  uint32_t _BlendSrc, _BlendDst;
  uint32_t _DepthFunc;
  float _DepthBias;
  CColorRGBA _UnlitColor;
  CColorRGBA _EmissiveColor, _AmbientColor, _DiffuseColor, _SpecularColor;
  float _SpecularPower;
  float _AlphaRef;
  uint32_t _Changed;
  std::unique_ptr<QXMISC::CMatrix4[]> _TexUserMat;
  QXMISC::CStrongPtr<ITexture> _StageTextures[IDRV_MAT_MAXTEXTURES];
  uint8_t _StageAddrModes[IDRV_MAT_MAXTEXTURES];
  CStageEnv _StageEnvs[IDRV_MAT_MAXTEXTURES];
  QXMISC::CStrongPtr<IShader> _DrvRecord;
  std::vector<CLightMapSlot> _LightMaps;

 private:
  void setFlag(uint32_t bit, bool on);
  void copyFrom(const CMaterial& other);
};

}  // namespace QX3D
