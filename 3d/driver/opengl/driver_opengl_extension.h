// The OpenGL and WGL extensions the driver detected, the three switches that
// forbid some of them, and detection itself.
//
// Detection runs inside setDisplay with the new context current.  An extension
// counts as listed when its name occurs anywhere in the extension string (a
// plain substring search).  Binding an extension looks its entry points up
// with wglGetProcAddress, in a fixed order, into the process-wide entry table
// (gl_entry_table.h); the first missing one stops the binding and the
// extension counts as absent (the pointers bound before it stay set).
//
// Detection logs the extension strings to the debug log ("GLExt: %s",
// "WGLExt: %s").  A forbidden extension is not detected again: its flag keeps
// the value it had.
#pragma once
#include <cstdint>

#include "3d/driver/opengl/gl_entry_list.h"

namespace QX3D {

struct CGlExtensions {
  // The GL_VERSION text names 1.2 or later.
  bool GLVersionAtLeast1_2 = false;
  bool ARBMultiTexture = false;
  // Texture stages the driver uses: GL_MAX_TEXTURE_UNITS_ARB capped at 4.
  union {
    int32_t NumTextureStages = 1;
    int32_t NbTextureStages;  // older name of the same count
  };
  bool EXTTextureEnvCombine = false;
  bool ARBTextureCompression = false;
  bool NVVertexArrayRange = false;  // vertex array range with fences
  int32_t NVVertexArrayRangeMaxVertices = 0;
  bool EXTTextureCompressionS3TC = false;
  bool EXTVertexWeighting = false;
  bool EXTSeparateSpecularColor = false;
  bool NVTextureEnvCombine4 = false;
  bool ARBTextureCubeMap = false;
  bool NVVertexProgram = false;
  bool NVTextureShader = false;
  // Vertex programs are present (NV, or ARB in its place) and
  // "GL_NV_texture_shader" is not listed.
  bool NVVertexProgramWithoutTextureShader = false;
  // GL_NV_vertex_program1_1 beside NV_vertex_program: "!!VP1.1" programs
  // load as they are.
  bool NVVertexProgram1_1 = false;
  // GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB of ARB_vertex_program (0: unknown).
  uint32_t ARBMaxNativeInstructions = 0;
  bool EXTSecondaryColor = false;
  // GL_EXT_fog_coord's array (the translated vertex programs read it).
  bool EXTFogCoord = false;
  bool EXTBlendColor = false;
  bool NVVertexArrayRange2 = false;
  // What to enable for the vertex array range.
  uint32_t VertexArrayRangeEnableEnum = GL_VERTEX_ARRAY_RANGE_NV;
  // GL_ARB_vertex_buffer_object, bound unless the vertex array range is
  // forbidden: backs hardware vertex buffers where the range is missing.
  bool ARBVertexBufferObject = false;
  bool WGLARBPBuffer = false;
  bool WGLARBPixelFormat = false;
  // The engine's requests not to detect these.
  bool ForbidNVVertexProgram = false;
  bool ForbidNVVertexArrayRange = false;
  bool ForbidNVTextureShader = false;
  // ARB_vertex_program, bound only when NV_vertex_program is absent: the
  // driver then translates its NV programs and runs them as ARB programs.
  // Forbidden together with NV_vertex_program.
  bool ARBVertexProgram = false;
};

// Whether `name` occurs in `extensions` (null lists nothing).
bool isExtensionListed(const char* extensions, const char* name);

// Reads "%d.%d" from a GL_VERSION text: true for 1.2 and every later version.
bool glVersionAtLeast1_2(const char* version);

// Detects the OpenGL extensions of the current context into `ext`.
void registerGlExtensions(CGlExtensions& ext);

// Detects the window-system extensions for device context `dc`.
void registerWglExtensions(CGlExtensions& ext, TGlHandle dc);

}  // namespace QX3D
