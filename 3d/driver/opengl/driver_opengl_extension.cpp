// Extension detection and binding: the order of the checks and of the entry
// points within each extension is fixed.
#include "3d/driver/opengl/driver_opengl_extension.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "3d/driver/opengl/gl_entry_table.h"
#include "misc/log.h"

namespace QX3D {

// Turns the OpenGL and WGL extension strings into flags in a CGlExtensions and function pointers
// in the table that gl() returns. The bind helpers test a name by substring, then look up their
// entry points in order, and a flag becomes true only if every lookup succeeds.
// registerGlExtensions needs a current context, because it asks GL for its strings and limits, and
// its order matters since later flags build on earlier ones. registerWglExtensions must first look
// up the very function that returns its string. A null GL string lists nothing, so the bindings
// fail without a lookup.
bool isExtensionListed(const char* extensions, const char* name) {
  return extensions && name && std::strstr(extensions, name) != nullptr;
}

// sscanf stops after the second number, so "1.5.0" gives 1 and 5 and any trailing text is ignored.
// Both numbers must convert: "1" yields one and "Mesa" none, and both return false.
bool glVersionAtLeast1_2(const char* version) {
  int major = 0, minor = 0;
  if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2) return false;
  // Every version after 1.x counts: 2.0 has all of 1.2.
  return major > 1 || (major == 1 && minor >= 2);
}

// Looks each entry point up, in order, into the active table; stops at the
// first one missing.
static bool bindEntryPoints(std::initializer_list<const char*> names) {
  CGlEntryTable& t = gl();
  for (const char* name : names) {
    void** slot = t.slot(name);
    // Without wglGetProcAddress the pointer is null, so the binding fails at its first name
    // instead of calling through null.
    void* p = t.wglGetProcAddress ? t.wglGetProcAddress(name) : nullptr;
    // Stored before the test on purpose: a missing entry point overwrites a pointer left from an
    // earlier detection with null. Entries after the missing one are not touched.
    if (slot) *slot = p;
    // A name the table has no slot for also fails the binding, since nobody could call it.
    if (!p || !slot) return false;
  }
  return true;
}

static bool bindExtension(const char* extensions, const char* name, std::initializer_list<const char*> entries) {
  // The && keeps unlisted extensions from causing any lookup, so their table entries stay as they
  // were.
  return isExtensionListed(extensions, name) && bindEntryPoints(entries);
}

static bool bindMultiTexture(const char* e) {
  // All 34 entry points must be found: the two unit selectors and the 32 coordinate forms (1 to 4
  // components, four number types, by value or by pointer). If the fifth is missing, the first
  // four stay bound but the result is false.
  return bindExtension(
      e, "GL_ARB_multitexture",
      {"glActiveTextureARB",     "glClientActiveTextureARB", "glMultiTexCoord1sARB",  "glMultiTexCoord1iARB",
       "glMultiTexCoord1fARB",   "glMultiTexCoord1dARB",     "glMultiTexCoord2sARB",  "glMultiTexCoord2iARB",
       "glMultiTexCoord2fARB",   "glMultiTexCoord2dARB",     "glMultiTexCoord3sARB",  "glMultiTexCoord3iARB",
       "glMultiTexCoord3fARB",   "glMultiTexCoord3dARB",     "glMultiTexCoord4sARB",  "glMultiTexCoord4iARB",
       "glMultiTexCoord4fARB",   "glMultiTexCoord4dARB",     "glMultiTexCoord1svARB", "glMultiTexCoord1ivARB",
       "glMultiTexCoord1fvARB",  "glMultiTexCoord1dvARB",    "glMultiTexCoord2svARB", "glMultiTexCoord2ivARB",
       "glMultiTexCoord2fvARB",  "glMultiTexCoord2dvARB",    "glMultiTexCoord3svARB", "glMultiTexCoord3ivARB",
       "glMultiTexCoord3fvARB",  "glMultiTexCoord3dvARB",    "glMultiTexCoord4svARB", "glMultiTexCoord4ivARB",
       "glMultiTexCoord4fvARB",  "glMultiTexCoord4dvARB"});
}

static bool bindTextureCompression(const char* e) {
  return bindExtension(e, "GL_ARB_texture_compression",
                       {"glCompressedTexImage3DARB", "glCompressedTexImage2DARB", "glCompressedTexImage1DARB",
                        "glCompressedTexSubImage3DARB", "glCompressedTexSubImage2DARB",
                        "glCompressedTexSubImage1DARB", "glGetCompressedTexImageARB"});
}

static bool bindVertexArrayRange(const char* e) {
  // One flag stands for two extensions, so both names are tested here before any lookup. The
  // substring search lets "GL_NV_vertex_array_range2" satisfy the first test too.
  if (!isExtensionListed(e, "GL_NV_vertex_array_range") || !isExtensionListed(e, "GL_NV_fence")) return false;
  // Range, memory and fence functions share one list, so a missing fence function makes the whole
  // range count as absent.
  return bindEntryPoints({"glFlushVertexArrayRangeNV", "glVertexArrayRangeNV", "wglAllocateMemoryNV",
                          "wglFreeMemoryNV", "glDeleteFencesNV", "glGenFencesNV", "glIsFenceNV", "glTestFenceNV",
                          "glGetFenceivNV", "glFinishFenceNV", "glSetFenceNV"});
}

static bool bindVertexBufferObject(const char* e) {
  return bindExtension(e, "GL_ARB_vertex_buffer_object",
                       {"glBindBufferARB", "glDeleteBuffersARB", "glGenBuffersARB", "glIsBufferARB",
                        "glBufferDataARB", "glBufferSubDataARB", "glGetBufferSubDataARB", "glMapBufferARB",
                        "glUnmapBufferARB", "glGetBufferParameterivARB", "glGetBufferPointervARB"});
}

static bool bindVertexWeighting(const char* e) {
  return bindExtension(e, "GL_EXT_vertex_weighting",
                       {"glVertexWeightfEXT", "glVertexWeightfvEXT", "glVertexWeightPointerEXT"});
}

static bool bindVertexProgram(const char* e) {
  return bindExtension(
      e, "GL_NV_vertex_program",
      {"glAreProgramsResidentNV", "glBindProgramNV", "glDeleteProgramsNV", "glExecuteProgramNV", "glGenProgramsNV",
       "glGetProgramParameterdvNV", "glGetProgramParameterfvNV", "glGetProgramivNV", "glGetProgramStringNV",
       "glGetTrackMatrixivNV", "glGetVertexAttribdvNV", "glGetVertexAttribfvNV", "glGetVertexAttribivNV",
       "glGetVertexAttribPointervNV", "glIsProgramNV", "glLoadProgramNV", "glProgramParameter4dNV",
       "glProgramParameter4dvNV", "glProgramParameter4fNV", "glProgramParameter4fvNV", "glProgramParameters4dvNV",
       "glProgramParameters4fvNV", "glRequestResidentProgramsNV", "glTrackMatrixNV", "glVertexAttribPointerNV",
       "glVertexAttrib1dNV", "glVertexAttrib1dvNV", "glVertexAttrib1fNV", "glVertexAttrib1fvNV",
       "glVertexAttrib1sNV", "glVertexAttrib1svNV", "glVertexAttrib2dNV", "glVertexAttrib2dvNV",
       "glVertexAttrib2fNV", "glVertexAttrib2fvNV", "glVertexAttrib2sNV", "glVertexAttrib2svNV",
       "glVertexAttrib3dNV", "glVertexAttrib3dvNV", "glVertexAttrib3fNV", "glVertexAttrib3fvNV",
       "glVertexAttrib3sNV", "glVertexAttrib3svNV", "glVertexAttrib4dNV", "glVertexAttrib4dvNV",
       "glVertexAttrib4fNV", "glVertexAttrib4fvNV", "glVertexAttrib4sNV", "glVertexAttrib4svNV",
       "glVertexAttrib4ubvNV", "glVertexAttribs1dvNV", "glVertexAttribs1fvNV", "glVertexAttribs1svNV",
       "glVertexAttribs2dvNV", "glVertexAttribs2fvNV", "glVertexAttribs2svNV", "glVertexAttribs3dvNV",
       "glVertexAttribs3fvNV", "glVertexAttribs3svNV", "glVertexAttribs4dvNV", "glVertexAttribs4fvNV",
       "glVertexAttribs4svNV", "glVertexAttribs4ubvNV"});
}

static bool bindArbVertexProgram(const char* e) {
  // glGetProgramivARB belongs to this list because registerGlExtensions calls it as soon as this
  // binding succeeds.
  return bindExtension(e, "GL_ARB_vertex_program",
                       {"glVertexAttribPointerARB", "glEnableVertexAttribArrayARB", "glDisableVertexAttribArrayARB",
                        "glProgramStringARB", "glBindProgramARB", "glGenProgramsARB", "glProgramEnvParameter4dARB",
                        "glProgramEnvParameter4fARB", "glGetProgramivARB"});
}

static bool bindFogCoord(const char* e) { return bindExtension(e, "GL_EXT_fog_coord", {"glFogCoordPointerEXT"}); }

static bool bindSecondaryColor(const char* e) {
  return bindExtension(
      e, "GL_EXT_secondary_color",
      {"glSecondaryColor3bEXT", "glSecondaryColor3bvEXT", "glSecondaryColor3dEXT", "glSecondaryColor3dvEXT",
       "glSecondaryColor3fEXT", "glSecondaryColor3fvEXT", "glSecondaryColor3iEXT", "glSecondaryColor3ivEXT",
       "glSecondaryColor3sEXT", "glSecondaryColor3svEXT", "glSecondaryColor3ubEXT", "glSecondaryColor3ubvEXT",
       "glSecondaryColor3uiEXT", "glSecondaryColor3uivEXT", "glSecondaryColor3usEXT", "glSecondaryColor3usvEXT",
       "glSecondaryColorPointerEXT"});
}

static bool bindBlendColor(const char* e) { return bindExtension(e, "GL_EXT_blend_color", {"glBlendColorEXT"}); }

static GLint getInteger(GLenum pname) {
  // GL leaves the variable alone when it rejects the query, so an unknown limit reads as 0.
  GLint v = 0;
  gl().glGetIntegerv(pname, &v);
  return v;
}

void registerGlExtensions(CGlExtensions& ext) {
  const char* version = reinterpret_cast<const char*>(gl().glGetString(GL_VERSION));
  ext.GLVersionAtLeast1_2 = glVersionAtLeast1_2(version);

  const char* e = reinterpret_cast<const char*>(gl().glGetString(GL_EXTENSIONS));
  qxDebug("GLExt: %s", e ? e : "");

  ext.ARBMultiTexture = bindMultiTexture(e);
  // The limit is asked for only once multitexture is bound, because its enum belongs to that
  // extension. With 8 units the count becomes 4, with 2 it stays 2; a fresh struct without the
  // extension keeps 1.
  if (ext.ARBMultiTexture) ext.NumTextureStages = std::min<GLint>(getInteger(GL_MAX_TEXTURE_UNITS_ARB), 4);
  ext.EXTTextureEnvCombine = isExtensionListed(e, "GL_EXT_texture_env_combine");
  ext.ARBTextureCompression = bindTextureCompression(e);
  if (!ext.ForbidNVVertexArrayRange) ext.NVVertexArrayRange = bindVertexArrayRange(e);
  // Tests the flag, not the binding just made: if the range is forbidden but its flag is still
  // true from before, the limit is read again.
  if (ext.NVVertexArrayRange) ext.NVVertexArrayRangeMaxVertices = getInteger(GL_MAX_VERTEX_ARRAY_RANGE_ELEMENT_NV);
  // Has to follow the texture compression binding, as S3TC data is uploaded through those
  // glCompressedTexImage functions. S3TC adds no entry points, so being listed is enough.
  ext.EXTTextureCompressionS3TC =
      ext.ARBTextureCompression && isExtensionListed(e, "GL_EXT_texture_compression_s3tc");
  ext.EXTVertexWeighting = bindVertexWeighting(e);
  ext.EXTSeparateSpecularColor = isExtensionListed(e, "GL_EXT_separate_specular_color");
  ext.NVTextureEnvCombine4 = isExtensionListed(e, "GL_NV_texture_env_combine4");
  ext.ARBTextureCubeMap = isExtensionListed(e, "GL_ARB_texture_cube_map");
  if (!ext.ForbidNVVertexProgram) {
    ext.NVVertexProgram = bindVertexProgram(e);
    // ARB programs are tried only when the NV binding failed, so after this line at most one of
    // the two flags is true.
    ext.ARBVertexProgram = !ext.NVVertexProgram && bindArbVertexProgram(e);
    ext.NVVertexProgram1_1 = ext.NVVertexProgram && isExtensionListed(e, "GL_NV_vertex_program1_1");
    if (ext.ARBVertexProgram) {
      GLint n = 0;
      // Allowed only inside this branch: the pointer was bound a few lines above and may be null
      // otherwise.
      gl().glGetProgramivARB(GL_VERTEX_PROGRAM_ARB, GL_MAX_PROGRAM_NATIVE_INSTRUCTIONS_ARB, &n);
      // A negative answer becomes 0, which means unknown, instead of wrapping to a huge unsigned
      // count.
      ext.ARBMaxNativeInstructions = n > 0 ? static_cast<uint32_t>(n) : 0;
    }
  }
  if (!ext.ForbidNVTextureShader) ext.NVTextureShader = isExtensionListed(e, "GL_NV_texture_shader");
  // Looks at the extension string and not at the NVTextureShader flag. Forbidding texture shaders
  // on hardware that lists them therefore does not make this true.
  ext.NVVertexProgramWithoutTextureShader =
      (ext.NVVertexProgram || ext.ARBVertexProgram) && !isExtensionListed(e, "GL_NV_texture_shader");
  ext.EXTSecondaryColor = bindSecondaryColor(e);
  ext.EXTFogCoord = bindFogCoord(e);
  ext.EXTBlendColor = bindBlendColor(e);
  ext.NVVertexArrayRange2 = isExtensionListed(e, "GL_NV_vertex_array_range2");
  // The choice depends on the listing alone, so the enum is set even when the range itself was
  // forbidden or failed to bind.
  ext.VertexArrayRangeEnableEnum =
      ext.NVVertexArrayRange2 ? GL_VERTEX_ARRAY_RANGE_WITHOUT_FLUSH_NV : GL_VERTEX_ARRAY_RANGE_NV;
  // Forbidding the vertex array range also keeps buffer objects out.
  ext.ARBVertexBufferObject = !ext.ForbidNVVertexArrayRange && bindVertexBufferObject(e);
}

void registerWglExtensions(CGlExtensions& ext, TGlHandle dc) {
  CGlEntryTable& t = gl();
  void* p = t.wglGetProcAddress ? t.wglGetProcAddress("wglGetExtensionsStringARB") : nullptr;
  *t.slot("wglGetExtensionsStringARB") = p;
  // Both early returns leave the WGL flags untouched, so values from an earlier detection survive.
  // The table slot has already been overwritten, with null if the lookup failed.
  if (!p) {
    qxWarning("wglGetExtensionsStringARB not supported");
    return;
  }
  // Calls through the table entry that was filled just above, so the store has to come before this
  // line.
  const char* e = t.wglGetExtensionsStringARB(dc);
  if (!e) {
    qxWarning("wglGetExtensionsStringARB failed");
    return;
  }
  qxDebug("WGLExt: %s", e);
  // From here on both WGL flags are assigned afresh, each true only if its name is listed and all
  // its functions are found.
  ext.WGLARBPBuffer = bindExtension(e, "WGL_ARB_pbuffer",
                                    {"wglCreatePbufferARB", "wglGetPbufferDCARB", "wglReleasePbufferDCARB",
                                     "wglDestroyPbufferARB", "wglQueryPbufferARB"});
  ext.WGLARBPixelFormat = bindExtension(
      e, "WGL_ARB_pixel_format",
      {"wglGetPixelFormatAttribivARB", "wglGetPixelFormatAttribfvARB", "wglChoosePixelFormatARB"});
}

}  // namespace QX3D
