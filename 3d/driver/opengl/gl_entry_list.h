// The one list of every OpenGL, WGL and window-system function the driver
// calls.  Both the real binding (gl_entry_table_win32.cpp) and the recording
// stand-in (gl_recorder.cpp) are generated from it, so a function added here
// exists in both at once.
//
// Each entry is   X(return type, name, (parameters), (argument names), "sig")
// where sig has one character for the result, then one per parameter; it tells
// the recorder how to print each value:
//   -  no result          e  GLenum/bitfield/flags, hex   E  int holding an enum, hex
//   i  signed integer     u  unsigned integer             b  boolean / BOOL
//   f  float              d  double                       s  C string (may be null)
//   p  pointer: "null" or "ptr"                           h  opaque handle: h1, h2... by first use
//   v  float vector whose length follows from the last enum printed (4 for colours and positions,
//      3 for GL_SPOT_DIRECTION, otherwise 1)
//   m  16 floats          M  16 doubles
//   N  unsigned array whose length is the previous integer argument
//   P  pixel format descriptor: flags, colour and depth bits
//   R  rectangle {left,top,right,bottom}                  A  zero-terminated int attribute list
//
// Lists: QX_GL_CORE_ENTRIES (opengl32 exports, GL 1.1), QX_GL_WGL_ENTRIES
// (opengl32's wgl exports), QX_GL_SYSTEM_ENTRIES (gdi32, user32, kernel32
// calls of the display code), QX_GL_EXT_ENTRIES (found with wglGetProcAddress;
// null until the extension registry binds them).
#pragma once
#include <cstddef>
#include <cstdint>

#include "3d/driver/opengl/gl_constants.h"

// The calling convention of opengl32, gdi32 and user32 on 32-bit Windows.
#if defined(_WIN32) && defined(__i386__)
#define QX_GLAPI __attribute__((stdcall))
#else
#define QX_GLAPI
#endif

namespace QX3D {

// Fixes the argument types of the OpenGL and window-system calls the driver makes, then lists
// those calls as macros that take another macro, X. A user defines X with five arguments and gets
// one expansion per function, in list order, so a table, its names and its printers cannot drift
// apart. The parameter lists are written in the aliases below. Several of them are one C++ type,
// such as GLenum, GLbitfield and GLuint, so the signature string must carry the difference. When a
// parameter is added, moved or retyped, its argument name and its letter have to change with it.
typedef uint32_t GLenum;
// One byte wide, unlike the four-byte TGlBool of the window-system entries, although both have the
// letter 'b'. The two must not be mixed behind a pointer: glAreProgramsResidentNV writes one byte
// per program into residences, so with n = 3 it fills 3 bytes, and an array of wider elements
// would be read back wrongly. That entry's signature, "biNp", has 'b' for the result and 'p' for
// the residences, because they are output and hold nothing worth printing before the call.
typedef uint8_t GLboolean;
// A union of flag bits, not one value out of a set. The entries that take it, glClear,
// glPushAttrib and glPushClientAttrib, use the letter 'e', since the single bits can be read from
// a hex number but not from a decimal one. Clearing colour (0x4000) and depth (0x100) together,
// for example, passes 0x4100.
typedef uint32_t GLbitfield;
// Signed, and used here only by glSecondaryColor3bEXT and its vector form. On the usual platforms
// int8_t is a character type, so code that prints it must widen it to an integer first; written to
// a stream as it is, it would come out as a character. The same holds for the other one-byte
// aliases, GLboolean and GLubyte. With the letter 'i', a component of -1 is meant to read as -1,
// not as 255.
typedef int8_t GLbyte;
// Sixteen bits, taken by the 's' forms of the texture coordinate, vertex attribute and secondary
// colour calls. By value it has the letter 'i', and behind a pointer 'p', so the elements of an
// array are not printed. An int passed to such an entry is narrowed without an error: 40000
// arrives as -25536 on the usual platforms. Values outside -32768 to 32767 belong in the 'i' or
// 'f' forms.
typedef int16_t GLshort;
// Some calls use this type for a plain number and others for an enum, and only the letter tells
// which. The param of glTexEnvi, glTexGeni, glTexParameteri, glFogi and glLightModeli is 'E', as
// is the internalFormat of glTexImage2D, while glPixelStorei, glLighti and glMateriali have 'i'.
// So an unpack alignment of 1 is shown as 1, and a filter such as GL_LINEAR as its hex value
// 0x2601. Choose the letter by what the driver passes, not by the C++ type.
typedef int32_t GLint;
// Signed, so a negative size can be expressed; OpenGL answers it with GL_INVALID_VALUE. A count
// also steers the printing of arrays, because 'N' takes its length from the integer before it. In
// glDeleteTextures, "-iN", an n of 2 makes two names be read from the array, so n must never
// exceed what the caller's array holds. The letter fits only entries whose count stands before the
// array, as it does in each entry here that uses it.
typedef int32_t GLsizei;
// Unsigned, so a full colour component in glColor4ub reads as 255 under the letter 'u'. Behind a
// pointer it serves for different things: colour components in glColor4ubv, program text in
// glLoadProgramNV, which has its length in len, and the string returned by glGetString. All of
// these are 'p', so only null or not null is shown, never the text. The result of glGetString
// needs a cast before it can be used as a const char string.
typedef uint8_t GLubyte;
// Used only by the two unsigned short forms of the secondary colour, glSecondaryColor3usEXT and
// its vector form. OpenGL scales unsigned integer colour components by their largest value, so
// 65535 stands for full intensity here, where 255 does in the GLubyte form. Passing a byte-range
// colour through this form would therefore come out almost black: 255 of 65535 is about 0.004.
typedef uint16_t GLushort;
// Holds object names, attribute and parameter indices, and stencil masks. It is the same C++ type
// as GLenum, so glBindTexture with target and texture swapped still compiles; the swap shows only
// in the printed call, where "-eu" puts the first value in hex and the second in decimal. Arrays
// of names have two letters: 'p' where the call writes them, as in glGenTextures, since their
// contents are not set before the call, and 'N' where it reads them, as in glDeleteTextures.
typedef uint32_t GLuint;
// A single value is 'f', but a pointer needs a choice between three letters. 'v' fits only where
// an enum before it fixes the length, as in glLightfv: four floats are read for a position, three
// for GL_SPOT_DIRECTION. 'm' reads 16 floats whatever the other arguments are, so it belongs to
// the matrix calls alone. 'p' is for outputs such as glGetFloatv, and for arrays with no enum in
// front, such as glColor4fv. A letter that reads too much would run past the caller's array.
typedef float GLfloat;
// The same C++ type as GLfloat, so the name puts no limit on the value. The range 0 to 1 is
// applied by OpenGL when it takes the argument: a glClearColor component of 1.5 is passed on as
// 1.5 and takes effect as 1. Code that compares or logs the arguments before the call sees the
// unclamped number. In this list it appears in glAlphaFunc, glClearColor and glBlendColorEXT.
typedef float GLclampf;
// Eight bytes, which is two stack slots in a stdcall function on 32-bit Windows. The called
// function removes its own arguments there, so declaring such a parameter as GLfloat would leave
// the stack out of step. Matrices of this type need 'M', which covers 128 bytes; 'm' would read
// only the first 64 and take them for floats. The plane equation of glClipPlane is 'p', because it
// has four doubles and 'M' would read sixteen.
typedef double GLdouble;
// The double counterpart of GLclampf, used by glClearDepth and glDepthRange, and clamped by OpenGL
// in the same way. In glDepthRange, zNear and zFar are window depths between 0 and 1, and zNear
// may be the larger one, which reverses the depth mapping. The parameters with the same names in
// glFrustum and glOrtho are distances of type GLdouble and are not clamped, so values cannot be
// carried over from one to the other.
typedef double GLclampd;
// Used only behind a pointer, for vertices, indices, pixels and program text. Object pointers
// convert to it without a cast, so the compiler cannot check the data against the size, type and
// stride passed beside it. A glDrawElements call with count 6 and GL_UNSIGNED_INT, for example,
// reads 24 bytes from indices. While a buffer object is bound to the matching target, the pointer
// is an offset into that buffer, so a printed null can mean its start and not a missing array.
typedef void GLvoid;

// Opaque handles of the window system (HWND, HDC, HGLRC, HPBUFFERARB, HMENU,
// HINSTANCE) and its small records, laid out as the system expects them.
typedef void* TGlHandle;
// Four bytes wide, so it must not be replaced by bool or GLboolean in an entry: the system passes
// and returns a full 32-bit value. Any nonzero value means true, so results should be tested
// against zero and not compared with 1. For many of the calls that return it, zero means failure,
// and GetLastError then gives the reason, provided that it is read before another system call
// replaces it.
typedef int32_t TGlBool;  // Win32 BOOL
// Passed by address to the system, which reads or writes all 16 bytes, so neither the order nor
// the width of the fields may change. AdjustWindowRect and AdjustWindowRectEx take a wanted client
// area and grow it in place to the outer window, so their rectangle has the letter 'R'.
// GetClientRect only writes its rectangle, so that one is 'p': there is nothing to show before the
// call. ClipCursor also accepts null, which sets the cursor free again.
struct CGlRect {
  // These are edges, not a position with a size, and right and bottom lie just outside the area.
  // Width is right - left and height is bottom - top: {0, 0, 800, 600} is 800 by 600. After
  // AdjustWindowRect on such a rectangle, left and top are usually negative, because the border
  // and title bar lie outside the client area, so right alone is no longer the width.
  int32_t left, top, right, bottom;
};
// ClientToScreen reads a point in client coordinates and overwrites it with the screen position,
// so a caller that still needs the client point must keep a copy. To find where a client area
// starts on the screen, pass {0, 0}. The entry marks it 'p', so neither the value before the call
// nor the one after it is printed.
struct CGlPoint {
  // Signed, because with several monitors the desktop extends to the left of and above the primary
  // one, where screen coordinates are negative. SetCursorPos takes the same kind of screen
  // coordinates, as two separate numbers.
  int32_t x, y;
};
// The 40-byte pixel format descriptor and the 156-byte display mode record are
// passed as untyped pointers; the display code fills them with the platform's
// own definitions.

}  // namespace QX3D

// clang-format off
#define QX_GL_CORE_ENTRIES(X) \
  X(void, glAlphaFunc, (GLenum func, GLclampf ref), (func, ref), "-ef") \
  X(void, glArrayElement, (GLint i), (i), "-i") \
  X(void, glBegin, (GLenum mode), (mode), "-e") \
  X(void, glBindTexture, (GLenum target, GLuint texture), (target, texture), "-eu") \
  X(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor), "-ee") \
  X(void, glClear, (GLbitfield mask), (mask), "-e") \
  X(void, glClearColor, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a), "-ffff") \
  X(void, glClearDepth, (GLclampd depth), (depth), "-d") \
  X(void, glClearStencil, (GLint s), (s), "-i") \
  X(void, glClipPlane, (GLenum plane, const GLdouble* equation), (plane, equation), "-ep") \
  X(void, glColor3f, (GLfloat r, GLfloat g, GLfloat b), (r, g, b), "-fff") \
  X(void, glColor3ub, (GLubyte r, GLubyte g, GLubyte b), (r, g, b), "-uuu") \
  X(void, glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a), "-ffff") \
  X(void, glColor4fv, (const GLfloat* v), (v), "-p") \
  X(void, glColor4ub, (GLubyte r, GLubyte g, GLubyte b, GLubyte a), (r, g, b, a), "-uuuu") \
  X(void, glColor4ubv, (const GLubyte* v), (v), "-p") \
  X(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a), "-bbbb") \
  X(void, glColorMaterial, (GLenum face, GLenum mode), (face, mode), "-ee") \
  X(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer), (size, type, stride, pointer), "-ieip") \
  X(void, glCopyPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum type), (x, y, width, height, type), "-iiiie") \
  X(void, glCopyTexImage2D, (GLenum target, GLint level, GLenum internalFormat, GLint x, GLint y, GLsizei width, GLsizei height, GLint border), (target, level, internalFormat, x, y, width, height, border), "-eieiiiii") \
  X(void, glCopyTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height), (target, level, xoffset, yoffset, x, y, width, height), "-eiiiiiii") \
  X(void, glCullFace, (GLenum mode), (mode), "-e") \
  X(void, glDeleteTextures, (GLsizei n, const GLuint* textures), (n, textures), "-iN") \
  X(void, glDepthFunc, (GLenum func), (func), "-e") \
  X(void, glDepthMask, (GLboolean flag), (flag), "-b") \
  X(void, glDepthRange, (GLclampd zNear, GLclampd zFar), (zNear, zFar), "-dd") \
  X(void, glDisable, (GLenum cap), (cap), "-e") \
  X(void, glDisableClientState, (GLenum array), (array), "-e") \
  X(void, glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count), "-eii") \
  X(void, glDrawBuffer, (GLenum mode), (mode), "-e") \
  X(void, glDrawElements, (GLenum mode, GLsizei count, GLenum type, const GLvoid* indices), (mode, count, type, indices), "-eiep") \
  X(void, glDrawPixels, (GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid* pixels), (width, height, format, type, pixels), "-iieep") \
  X(void, glEnable, (GLenum cap), (cap), "-e") \
  X(void, glEnableClientState, (GLenum array), (array), "-e") \
  X(void, glEnd, (), (), "-") \
  X(void, glFinish, (), (), "-") \
  X(void, glFlush, (), (), "-") \
  X(void, glFogf, (GLenum pname, GLfloat param), (pname, param), "-ef") \
  X(void, glFogfv, (GLenum pname, const GLfloat* params), (pname, params), "-ev") \
  X(void, glFogi, (GLenum pname, GLint param), (pname, param), "-eE") \
  X(void, glFrontFace, (GLenum mode), (mode), "-e") \
  X(void, glFrustum, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar), (left, right, bottom, top, zNear, zFar), "-dddddd") \
  X(void, glGenTextures, (GLsizei n, GLuint* textures), (n, textures), "-ip") \
  X(void, glGetBooleanv, (GLenum pname, GLboolean* params), (pname, params), "-ep") \
  X(void, glGetDoublev, (GLenum pname, GLdouble* params), (pname, params), "-ep") \
  X(GLenum, glGetError, (), (), "e") \
  X(void, glGetFloatv, (GLenum pname, GLfloat* params), (pname, params), "-ep") \
  X(void, glGetIntegerv, (GLenum pname, GLint* params), (pname, params), "-ep") \
  X(const GLubyte*, glGetString, (GLenum name), (name), "pe") \
  X(void, glGetTexImage, (GLenum target, GLint level, GLenum format, GLenum type, GLvoid* pixels), (target, level, format, type, pixels), "-eieep") \
  X(void, glGetTexLevelParameteriv, (GLenum target, GLint level, GLenum pname, GLint* params), (target, level, pname, params), "-eiep") \
  X(void, glHint, (GLenum target, GLenum mode), (target, mode), "-ee") \
  X(GLboolean, glIsEnabled, (GLenum cap), (cap), "be") \
  X(GLboolean, glIsTexture, (GLuint texture), (texture), "bu") \
  X(void, glLightModelf, (GLenum pname, GLfloat param), (pname, param), "-ef") \
  X(void, glLightModelfv, (GLenum pname, const GLfloat* params), (pname, params), "-ev") \
  X(void, glLightModeli, (GLenum pname, GLint param), (pname, param), "-eE") \
  X(void, glLightf, (GLenum light, GLenum pname, GLfloat param), (light, pname, param), "-eef") \
  X(void, glLightfv, (GLenum light, GLenum pname, const GLfloat* params), (light, pname, params), "-eev") \
  X(void, glLighti, (GLenum light, GLenum pname, GLint param), (light, pname, param), "-eei") \
  X(void, glLineWidth, (GLfloat width), (width), "-f") \
  X(void, glLoadIdentity, (), (), "-") \
  X(void, glLoadMatrixd, (const GLdouble* m), (m), "-M") \
  X(void, glLoadMatrixf, (const GLfloat* m), (m), "-m") \
  X(void, glMaterialf, (GLenum face, GLenum pname, GLfloat param), (face, pname, param), "-eef") \
  X(void, glMaterialfv, (GLenum face, GLenum pname, const GLfloat* params), (face, pname, params), "-eev") \
  X(void, glMateriali, (GLenum face, GLenum pname, GLint param), (face, pname, param), "-eei") \
  X(void, glMatrixMode, (GLenum mode), (mode), "-e") \
  X(void, glMultMatrixd, (const GLdouble* m), (m), "-M") \
  X(void, glMultMatrixf, (const GLfloat* m), (m), "-m") \
  X(void, glNormal3f, (GLfloat nx, GLfloat ny, GLfloat nz), (nx, ny, nz), "-fff") \
  X(void, glNormalPointer, (GLenum type, GLsizei stride, const GLvoid* pointer), (type, stride, pointer), "-eip") \
  X(void, glOrtho, (GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar), (left, right, bottom, top, zNear, zFar), "-dddddd") \
  X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param), "-ei") \
  X(void, glPixelTransferf, (GLenum pname, GLfloat param), (pname, param), "-ef") \
  X(void, glPixelZoom, (GLfloat xfactor, GLfloat yfactor), (xfactor, yfactor), "-ff") \
  X(void, glPointSize, (GLfloat size), (size), "-f") \
  X(void, glPolygonMode, (GLenum face, GLenum mode), (face, mode), "-ee") \
  X(void, glPolygonOffset, (GLfloat factor, GLfloat units), (factor, units), "-ff") \
  X(void, glPopAttrib, (), (), "-") \
  X(void, glPopClientAttrib, (), (), "-") \
  X(void, glPopMatrix, (), (), "-") \
  X(void, glPushAttrib, (GLbitfield mask), (mask), "-e") \
  X(void, glPushClientAttrib, (GLbitfield mask), (mask), "-e") \
  X(void, glPushMatrix, (), (), "-") \
  X(void, glRasterPos2f, (GLfloat x, GLfloat y), (x, y), "-ff") \
  X(void, glRasterPos2i, (GLint x, GLint y), (x, y), "-ii") \
  X(void, glReadBuffer, (GLenum mode), (mode), "-e") \
  X(void, glReadPixels, (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, GLvoid* pixels), (x, y, width, height, format, type, pixels), "-iiiieep") \
  X(void, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z), "-ffff") \
  X(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), "-fff") \
  X(void, glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height), "-iiii") \
  X(void, glShadeModel, (GLenum mode), (mode), "-e") \
  X(void, glStencilFunc, (GLenum func, GLint ref, GLuint mask), (func, ref, mask), "-eiu") \
  X(void, glStencilMask, (GLuint mask), (mask), "-u") \
  X(void, glStencilOp, (GLenum fail, GLenum zfail, GLenum zpass), (fail, zfail, zpass), "-eee") \
  X(void, glTexCoord2f, (GLfloat s, GLfloat t), (s, t), "-ff") \
  X(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer), (size, type, stride, pointer), "-ieip") \
  X(void, glTexEnvf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param), "-eef") \
  X(void, glTexEnvfv, (GLenum target, GLenum pname, const GLfloat* params), (target, pname, params), "-eev") \
  X(void, glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param), "-eeE") \
  X(void, glTexGenfv, (GLenum coord, GLenum pname, const GLfloat* params), (coord, pname, params), "-eev") \
  X(void, glTexGeni, (GLenum coord, GLenum pname, GLint param), (coord, pname, param), "-eeE") \
  X(void, glTexImage2D, (GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height, GLint border, GLenum format, GLenum type, const GLvoid* pixels), (target, level, internalFormat, width, height, border, format, type, pixels), "-eiEiiieep") \
  X(void, glTexParameterf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param), "-eef") \
  X(void, glTexParameterfv, (GLenum target, GLenum pname, const GLfloat* params), (target, pname, params), "-eev") \
  X(void, glTexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param), "-eeE") \
  X(void, glTexSubImage2D, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLenum type, const GLvoid* pixels), (target, level, xoffset, yoffset, width, height, format, type, pixels), "-eiiiiieep") \
  X(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), "-fff") \
  X(void, glVertex2f, (GLfloat x, GLfloat y), (x, y), "-ff") \
  X(void, glVertex3f, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), "-fff") \
  X(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer), (size, type, stride, pointer), "-ieip") \
  X(void, glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height), "-iiii")

// These calls are needed before an extension can be looked up. The device context must have a
// pixel format before wglCreateContext, and the new context must be made current before
// wglGetProcAddress can answer, since it looks names up for the current context and returns null
// for unknown ones. Passing a null rc to wglMakeCurrent leaves the thread without a context. In
// "bhh" the first letter is the BOOL result and the other two are dc and rc; in "ps" the result is
// shown only as null or ptr, while the requested name is printed as text.
#define QX_GL_WGL_ENTRIES(X) \
  X(TGlHandle, wglCreateContext, (TGlHandle dc), (dc), "hh") \
  X(TGlBool, wglDeleteContext, (TGlHandle rc), (rc), "bh") \
  X(TGlHandle, wglGetCurrentContext, (), (), "h") \
  X(TGlHandle, wglGetCurrentDC, (), (), "h") \
  X(void*, wglGetProcAddress, (const char* name), (name), "ps") \
  X(TGlBool, wglMakeCurrent, (TGlHandle dc, TGlHandle rc), (dc, rc), "bhh")

// The window's pointer-sized user data (the driver's address): with
// SetWindowLongA on 32-bit Windows, where a LONG holds a pointer, and with
// SetWindowLongPtrA on 64-bit Windows, where SetWindowLongA would cut it to
// 32 bits.  setWindowUserData (gl_entry_table.h) calls whichever exists.
#ifdef _WIN64
#define QX_GL_WINDOW_DATA_ENTRY(X) \
  X(intptr_t, SetWindowLongPtrA, (TGlHandle wnd, int32_t index, intptr_t value), (wnd, index, value), "ihii")
#else
// This branch serves every build without _WIN64, so a native 64-bit build on another system gets
// this name too, with a value of 32 bits. Both branches have the signature "ihii", so only the
// function name differs in the recorded text, and a comparison that spells out the name depends on
// the platform. The result is the previous value, so a zero can mean either that nothing was
// stored before or that the call failed.
#define QX_GL_WINDOW_DATA_ENTRY(X) \
  X(int32_t, SetWindowLongA, (TGlHandle wnd, int32_t index, int32_t value), (wnd, index, value), "ihii")
#endif

// The names with an A are the real exports that take char strings; the unsuffixed ones are macros
// in the system headers. In CreateWindowExA, "hesseiiiihhhp" is the window handle followed by
// twelve arguments, with both style words in hex. A descriptor or rectangle that the call only
// fills is 'p', as in DescribePixelFormat, while one it reads is 'P' or 'R'. Each GetDC needs its
// ReleaseDC. ShowCursor changes a counter and returns it, so calls must balance.
// ChangeDisplaySettingsA with a null mode restores the desktop's own mode.
#define QX_GL_SYSTEM_ENTRIES(X) \
  X(int32_t, ChoosePixelFormat, (TGlHandle dc, const void* pfd), (dc, pfd), "ihP") \
  X(TGlBool, SetPixelFormat, (TGlHandle dc, int32_t format, const void* pfd), (dc, format, pfd), "bhiP") \
  X(int32_t, DescribePixelFormat, (TGlHandle dc, int32_t format, uint32_t bytes, void* pfd), (dc, format, bytes, pfd), "ihiup") \
  X(TGlBool, SwapBuffers, (TGlHandle dc), (dc), "bh") \
  X(int32_t, GetDeviceCaps, (TGlHandle dc, int32_t index), (dc, index), "ihi") \
  X(TGlHandle, CreateWindowExA, (uint32_t exStyle, const char* className, const char* title, uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height, TGlHandle parent, TGlHandle menu, TGlHandle instance, void* param), (exStyle, className, title, style, x, y, width, height, parent, menu, instance, param), "hesseiiiihhhp") \
  X(TGlBool, DestroyWindow, (TGlHandle wnd), (wnd), "bh") \
  X(TGlBool, IsWindow, (TGlHandle wnd), (wnd), "bh") \
  X(TGlHandle, GetDC, (TGlHandle wnd), (wnd), "hh") \
  X(int32_t, ReleaseDC, (TGlHandle wnd, TGlHandle dc), (wnd, dc), "ihh") \
  X(TGlBool, AdjustWindowRect, (CGlRect* rect, uint32_t style, TGlBool menu), (rect, style, menu), "bReb") \
  X(TGlBool, AdjustWindowRectEx, (CGlRect* rect, uint32_t style, TGlBool menu, uint32_t exStyle), (rect, style, menu, exStyle), "bRebe") \
  X(TGlBool, SetWindowPos, (TGlHandle wnd, TGlHandle after, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t flags), (wnd, after, x, y, cx, cy, flags), "bhhiiiie") \
  X(TGlBool, ShowWindow, (TGlHandle wnd, int32_t cmd), (wnd, cmd), "bhi") \
  X(int32_t, GetWindowLongA, (TGlHandle wnd, int32_t index), (wnd, index), "ihi") \
  QX_GL_WINDOW_DATA_ENTRY(X) \
  X(TGlHandle, GetMenu, (TGlHandle wnd), (wnd), "hh") \
  X(TGlBool, GetClientRect, (TGlHandle wnd, CGlRect* rect), (wnd, rect), "bhp") \
  X(TGlBool, ClientToScreen, (TGlHandle wnd, CGlPoint* point), (wnd, point), "bhp") \
  X(TGlBool, SetCursorPos, (int32_t x, int32_t y), (x, y), "bii") \
  X(int32_t, ShowCursor, (TGlBool show), (show), "ib") \
  X(TGlBool, ClipCursor, (const CGlRect* rect), (rect), "bR") \
  X(int32_t, ChangeDisplaySettingsA, (void* mode, uint32_t flags), (mode, flags), "ipe") \
  X(TGlBool, EnumDisplaySettingsA, (const char* device, uint32_t index, void* mode), (device, index, mode), "bsep") \
  X(uint32_t, GetLastError, (), (), "e") \
  X(int32_t, MessageBoxA, (TGlHandle wnd, const char* text, const char* caption, uint32_t type), (wnd, text, caption, type), "ihsse")

// Check that the extension is present before calling one of these, since an unbound pointer is
// null. Comments inside the list must stay in the slash-star form: the backslashes join the lines
// before comments are removed, so a double slash would swallow the rest of the list. Signatures
// follow the parameters one by one: glVertexAttribPointerNV, "-uieip", gives index, size, hex
// type, stride and pointer. 'A' reads up to a zero, so the attribute lists of wglCreatePbufferARB
// and wglChoosePixelFormatARB must end with one. Buffer sizes are ptrdiff_t and can be wider than
// the other integers marked 'i'.
#define QX_GL_EXT_ENTRIES(X) \
  /* GL_ARB_multitexture */ \
  X(void, glActiveTextureARB, (GLenum texture), (texture), "-e") \
  X(void, glClientActiveTextureARB, (GLenum texture), (texture), "-e") \
  X(void, glMultiTexCoord1sARB, (GLenum target, GLshort s), (target, s), "-ei") \
  X(void, glMultiTexCoord1iARB, (GLenum target, GLint s), (target, s), "-ei") \
  X(void, glMultiTexCoord1fARB, (GLenum target, GLfloat s), (target, s), "-ef") \
  X(void, glMultiTexCoord1dARB, (GLenum target, GLdouble s), (target, s), "-ed") \
  X(void, glMultiTexCoord2sARB, (GLenum target, GLshort s, GLshort t), (target, s, t), "-eii") \
  X(void, glMultiTexCoord2iARB, (GLenum target, GLint s, GLint t), (target, s, t), "-eii") \
  X(void, glMultiTexCoord2fARB, (GLenum target, GLfloat s, GLfloat t), (target, s, t), "-eff") \
  X(void, glMultiTexCoord2dARB, (GLenum target, GLdouble s, GLdouble t), (target, s, t), "-edd") \
  X(void, glMultiTexCoord3sARB, (GLenum target, GLshort s, GLshort t, GLshort r), (target, s, t, r), "-eiii") \
  X(void, glMultiTexCoord3iARB, (GLenum target, GLint s, GLint t, GLint r), (target, s, t, r), "-eiii") \
  X(void, glMultiTexCoord3fARB, (GLenum target, GLfloat s, GLfloat t, GLfloat r), (target, s, t, r), "-efff") \
  X(void, glMultiTexCoord3dARB, (GLenum target, GLdouble s, GLdouble t, GLdouble r), (target, s, t, r), "-eddd") \
  X(void, glMultiTexCoord4sARB, (GLenum target, GLshort s, GLshort t, GLshort r, GLshort q), (target, s, t, r, q), "-eiiii") \
  X(void, glMultiTexCoord4iARB, (GLenum target, GLint s, GLint t, GLint r, GLint q), (target, s, t, r, q), "-eiiii") \
  X(void, glMultiTexCoord4fARB, (GLenum target, GLfloat s, GLfloat t, GLfloat r, GLfloat q), (target, s, t, r, q), "-effff") \
  X(void, glMultiTexCoord4dARB, (GLenum target, GLdouble s, GLdouble t, GLdouble r, GLdouble q), (target, s, t, r, q), "-edddd") \
  X(void, glMultiTexCoord1svARB, (GLenum target, const GLshort* v), (target, v), "-ep") \
  X(void, glMultiTexCoord1ivARB, (GLenum target, const GLint* v), (target, v), "-ep") \
  X(void, glMultiTexCoord1fvARB, (GLenum target, const GLfloat* v), (target, v), "-ep") \
  X(void, glMultiTexCoord1dvARB, (GLenum target, const GLdouble* v), (target, v), "-ep") \
  X(void, glMultiTexCoord2svARB, (GLenum target, const GLshort* v), (target, v), "-ep") \
  X(void, glMultiTexCoord2ivARB, (GLenum target, const GLint* v), (target, v), "-ep") \
  X(void, glMultiTexCoord2fvARB, (GLenum target, const GLfloat* v), (target, v), "-ep") \
  X(void, glMultiTexCoord2dvARB, (GLenum target, const GLdouble* v), (target, v), "-ep") \
  X(void, glMultiTexCoord3svARB, (GLenum target, const GLshort* v), (target, v), "-ep") \
  X(void, glMultiTexCoord3ivARB, (GLenum target, const GLint* v), (target, v), "-ep") \
  X(void, glMultiTexCoord3fvARB, (GLenum target, const GLfloat* v), (target, v), "-ep") \
  X(void, glMultiTexCoord3dvARB, (GLenum target, const GLdouble* v), (target, v), "-ep") \
  X(void, glMultiTexCoord4svARB, (GLenum target, const GLshort* v), (target, v), "-ep") \
  X(void, glMultiTexCoord4ivARB, (GLenum target, const GLint* v), (target, v), "-ep") \
  X(void, glMultiTexCoord4fvARB, (GLenum target, const GLfloat* v), (target, v), "-ep") \
  X(void, glMultiTexCoord4dvARB, (GLenum target, const GLdouble* v), (target, v), "-ep") \
  /* GL_ARB_texture_compression */ \
  X(void, glCompressedTexImage3DARB, (GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height, GLsizei depth, GLint border, GLsizei imageSize, const GLvoid* data), (target, level, internalFormat, width, height, depth, border, imageSize, data), "-eieiiiiip") \
  X(void, glCompressedTexImage2DARB, (GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height, GLint border, GLsizei imageSize, const GLvoid* data), (target, level, internalFormat, width, height, border, imageSize, data), "-eieiiiip") \
  X(void, glCompressedTexImage1DARB, (GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLint border, GLsizei imageSize, const GLvoid* data), (target, level, internalFormat, width, border, imageSize, data), "-eieiiip") \
  X(void, glCompressedTexSubImage3DARB, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLsizei imageSize, const GLvoid* data), (target, level, xoffset, yoffset, zoffset, width, height, depth, format, imageSize, data), "-eiiiiiiieip") \
  X(void, glCompressedTexSubImage2DARB, (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format, GLsizei imageSize, const GLvoid* data), (target, level, xoffset, yoffset, width, height, format, imageSize, data), "-eiiiiieip") \
  X(void, glCompressedTexSubImage1DARB, (GLenum target, GLint level, GLint xoffset, GLsizei width, GLenum format, GLsizei imageSize, const GLvoid* data), (target, level, xoffset, width, format, imageSize, data), "-eiiieip") \
  X(void, glGetCompressedTexImageARB, (GLenum target, GLint level, GLvoid* img), (target, level, img), "-eip") \
  /* GL_NV_vertex_array_range with GL_NV_fence */ \
  X(void, glFlushVertexArrayRangeNV, (), (), "-") \
  X(void, glVertexArrayRangeNV, (GLsizei length, const GLvoid* pointer), (length, pointer), "-ip") \
  X(void*, wglAllocateMemoryNV, (GLsizei size, GLfloat readFrequency, GLfloat writeFrequency, GLfloat priority), (size, readFrequency, writeFrequency, priority), "pifff") \
  X(void, wglFreeMemoryNV, (void* pointer), (pointer), "-p") \
  X(void, glDeleteFencesNV, (GLsizei n, const GLuint* fences), (n, fences), "-iN") \
  X(void, glGenFencesNV, (GLsizei n, GLuint* fences), (n, fences), "-ip") \
  X(GLboolean, glIsFenceNV, (GLuint fence), (fence), "bu") \
  X(GLboolean, glTestFenceNV, (GLuint fence), (fence), "bu") \
  X(void, glGetFenceivNV, (GLuint fence, GLenum pname, GLint* params), (fence, pname, params), "-uep") \
  X(void, glFinishFenceNV, (GLuint fence), (fence), "-u") \
  X(void, glSetFenceNV, (GLuint fence, GLenum condition), (fence, condition), "-ue") \
  /* GL_EXT_vertex_weighting */ \
  X(void, glVertexWeightfEXT, (GLfloat weight), (weight), "-f") \
  X(void, glVertexWeightfvEXT, (const GLfloat* weight), (weight), "-p") \
  X(void, glVertexWeightPointerEXT, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer), (size, type, stride, pointer), "-ieip") \
  /* GL_NV_vertex_program */ \
  X(GLboolean, glAreProgramsResidentNV, (GLsizei n, const GLuint* programs, GLboolean* residences), (n, programs, residences), "biNp") \
  X(void, glBindProgramNV, (GLenum target, GLuint id), (target, id), "-eu") \
  X(void, glDeleteProgramsNV, (GLsizei n, const GLuint* programs), (n, programs), "-iN") \
  X(void, glExecuteProgramNV, (GLenum target, GLuint id, const GLfloat* params), (target, id, params), "-eup") \
  X(void, glGenProgramsNV, (GLsizei n, GLuint* programs), (n, programs), "-ip") \
  X(void, glGetProgramParameterdvNV, (GLenum target, GLuint index, GLenum pname, GLdouble* params), (target, index, pname, params), "-euep") \
  X(void, glGetProgramParameterfvNV, (GLenum target, GLuint index, GLenum pname, GLfloat* params), (target, index, pname, params), "-euep") \
  X(void, glGetProgramivNV, (GLuint id, GLenum pname, GLint* params), (id, pname, params), "-uep") \
  X(void, glGetProgramStringNV, (GLuint id, GLenum pname, GLubyte* program), (id, pname, program), "-uep") \
  X(void, glGetTrackMatrixivNV, (GLenum target, GLuint address, GLenum pname, GLint* params), (target, address, pname, params), "-euep") \
  X(void, glGetVertexAttribdvNV, (GLuint index, GLenum pname, GLdouble* params), (index, pname, params), "-uep") \
  X(void, glGetVertexAttribfvNV, (GLuint index, GLenum pname, GLfloat* params), (index, pname, params), "-uep") \
  X(void, glGetVertexAttribivNV, (GLuint index, GLenum pname, GLint* params), (index, pname, params), "-uep") \
  X(void, glGetVertexAttribPointervNV, (GLuint index, GLenum pname, GLvoid** pointer), (index, pname, pointer), "-uep") \
  X(GLboolean, glIsProgramNV, (GLuint id), (id), "bu") \
  X(void, glLoadProgramNV, (GLenum target, GLuint id, GLsizei len, const GLubyte* program), (target, id, len, program), "-euip") \
  X(void, glProgramParameter4dNV, (GLenum target, GLuint index, GLdouble x, GLdouble y, GLdouble z, GLdouble w), (target, index, x, y, z, w), "-eudddd") \
  X(void, glProgramParameter4dvNV, (GLenum target, GLuint index, const GLdouble* v), (target, index, v), "-eup") \
  X(void, glProgramParameter4fNV, (GLenum target, GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (target, index, x, y, z, w), "-euffff") \
  X(void, glProgramParameter4fvNV, (GLenum target, GLuint index, const GLfloat* v), (target, index, v), "-eup") \
  X(void, glProgramParameters4dvNV, (GLenum target, GLuint index, GLuint count, const GLdouble* v), (target, index, count, v), "-euup") \
  X(void, glProgramParameters4fvNV, (GLenum target, GLuint index, GLuint count, const GLfloat* v), (target, index, count, v), "-euup") \
  X(void, glRequestResidentProgramsNV, (GLsizei n, const GLuint* programs), (n, programs), "-iN") \
  X(void, glTrackMatrixNV, (GLenum target, GLuint address, GLenum matrix, GLenum transform), (target, address, matrix, transform), "-euee") \
  X(void, glVertexAttribPointerNV, (GLuint index, GLint size, GLenum type, GLsizei stride, const GLvoid* pointer), (index, size, type, stride, pointer), "-uieip") \
  X(void, glVertexAttrib1dNV, (GLuint index, GLdouble x), (index, x), "-ud") \
  X(void, glVertexAttrib1dvNV, (GLuint index, const GLdouble* v), (index, v), "-up") \
  X(void, glVertexAttrib1fNV, (GLuint index, GLfloat x), (index, x), "-uf") \
  X(void, glVertexAttrib1fvNV, (GLuint index, const GLfloat* v), (index, v), "-up") \
  X(void, glVertexAttrib1sNV, (GLuint index, GLshort x), (index, x), "-ui") \
  X(void, glVertexAttrib1svNV, (GLuint index, const GLshort* v), (index, v), "-up") \
  X(void, glVertexAttrib2dNV, (GLuint index, GLdouble x, GLdouble y), (index, x, y), "-udd") \
  X(void, glVertexAttrib2dvNV, (GLuint index, const GLdouble* v), (index, v), "-up") \
  X(void, glVertexAttrib2fNV, (GLuint index, GLfloat x, GLfloat y), (index, x, y), "-uff") \
  X(void, glVertexAttrib2fvNV, (GLuint index, const GLfloat* v), (index, v), "-up") \
  X(void, glVertexAttrib2sNV, (GLuint index, GLshort x, GLshort y), (index, x, y), "-uii") \
  X(void, glVertexAttrib2svNV, (GLuint index, const GLshort* v), (index, v), "-up") \
  X(void, glVertexAttrib3dNV, (GLuint index, GLdouble x, GLdouble y, GLdouble z), (index, x, y, z), "-uddd") \
  X(void, glVertexAttrib3dvNV, (GLuint index, const GLdouble* v), (index, v), "-up") \
  X(void, glVertexAttrib3fNV, (GLuint index, GLfloat x, GLfloat y, GLfloat z), (index, x, y, z), "-ufff") \
  X(void, glVertexAttrib3fvNV, (GLuint index, const GLfloat* v), (index, v), "-up") \
  X(void, glVertexAttrib3sNV, (GLuint index, GLshort x, GLshort y, GLshort z), (index, x, y, z), "-uiii") \
  X(void, glVertexAttrib3svNV, (GLuint index, const GLshort* v), (index, v), "-up") \
  X(void, glVertexAttrib4dNV, (GLuint index, GLdouble x, GLdouble y, GLdouble z, GLdouble w), (index, x, y, z, w), "-udddd") \
  X(void, glVertexAttrib4dvNV, (GLuint index, const GLdouble* v), (index, v), "-up") \
  X(void, glVertexAttrib4fNV, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (index, x, y, z, w), "-uffff") \
  X(void, glVertexAttrib4fvNV, (GLuint index, const GLfloat* v), (index, v), "-up") \
  X(void, glVertexAttrib4sNV, (GLuint index, GLshort x, GLshort y, GLshort z, GLshort w), (index, x, y, z, w), "-uiiii") \
  X(void, glVertexAttrib4svNV, (GLuint index, const GLshort* v), (index, v), "-up") \
  X(void, glVertexAttrib4ubvNV, (GLuint index, const GLubyte* v), (index, v), "-up") \
  X(void, glVertexAttribs1dvNV, (GLuint index, GLsizei count, const GLdouble* v), (index, count, v), "-uip") \
  X(void, glVertexAttribs1fvNV, (GLuint index, GLsizei count, const GLfloat* v), (index, count, v), "-uip") \
  X(void, glVertexAttribs1svNV, (GLuint index, GLsizei count, const GLshort* v), (index, count, v), "-uip") \
  X(void, glVertexAttribs2dvNV, (GLuint index, GLsizei count, const GLdouble* v), (index, count, v), "-uip") \
  X(void, glVertexAttribs2fvNV, (GLuint index, GLsizei count, const GLfloat* v), (index, count, v), "-uip") \
  X(void, glVertexAttribs2svNV, (GLuint index, GLsizei count, const GLshort* v), (index, count, v), "-uip") \
  X(void, glVertexAttribs3dvNV, (GLuint index, GLsizei count, const GLdouble* v), (index, count, v), "-uip") \
  X(void, glVertexAttribs3fvNV, (GLuint index, GLsizei count, const GLfloat* v), (index, count, v), "-uip") \
  X(void, glVertexAttribs3svNV, (GLuint index, GLsizei count, const GLshort* v), (index, count, v), "-uip") \
  X(void, glVertexAttribs4dvNV, (GLuint index, GLsizei count, const GLdouble* v), (index, count, v), "-uip") \
  X(void, glVertexAttribs4fvNV, (GLuint index, GLsizei count, const GLfloat* v), (index, count, v), "-uip") \
  X(void, glVertexAttribs4svNV, (GLuint index, GLsizei count, const GLshort* v), (index, count, v), "-uip") \
  X(void, glVertexAttribs4ubvNV, (GLuint index, GLsizei count, const GLubyte* v), (index, count, v), "-uip") \
  /* GL_ARB_vertex_program (what the driver uses of it) */ \
  X(void, glVertexAttribPointerARB, (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const GLvoid* pointer), (index, size, type, normalized, stride, pointer), "-uiebip") \
  X(void, glEnableVertexAttribArrayARB, (GLuint index), (index), "-u") \
  X(void, glDisableVertexAttribArrayARB, (GLuint index), (index), "-u") \
  X(void, glProgramStringARB, (GLenum target, GLenum format, GLsizei len, const GLvoid* string), (target, format, len, string), "-eeip") \
  X(void, glBindProgramARB, (GLenum target, GLuint program), (target, program), "-eu") \
  X(void, glGenProgramsARB, (GLsizei n, GLuint* programs), (n, programs), "-ip") \
  X(void, glProgramEnvParameter4dARB, (GLenum target, GLuint index, GLdouble x, GLdouble y, GLdouble z, GLdouble w), (target, index, x, y, z, w), "-eudddd") \
  X(void, glProgramEnvParameter4fARB, (GLenum target, GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (target, index, x, y, z, w), "-euffff") \
  X(void, glGetProgramivARB, (GLenum target, GLenum pname, GLint* params), (target, pname, params), "-eep") \
  /* GL_EXT_fog_coord (what the driver uses of it) */ \
  X(void, glFogCoordPointerEXT, (GLenum type, GLsizei stride, const GLvoid* pointer), (type, stride, pointer), "-eip") \
  /* GL_EXT_secondary_color */ \
  X(void, glSecondaryColor3bEXT, (GLbyte r, GLbyte g, GLbyte b), (r, g, b), "-iii") \
  X(void, glSecondaryColor3bvEXT, (const GLbyte* v), (v), "-p") \
  X(void, glSecondaryColor3dEXT, (GLdouble r, GLdouble g, GLdouble b), (r, g, b), "-ddd") \
  X(void, glSecondaryColor3dvEXT, (const GLdouble* v), (v), "-p") \
  X(void, glSecondaryColor3fEXT, (GLfloat r, GLfloat g, GLfloat b), (r, g, b), "-fff") \
  X(void, glSecondaryColor3fvEXT, (const GLfloat* v), (v), "-p") \
  X(void, glSecondaryColor3iEXT, (GLint r, GLint g, GLint b), (r, g, b), "-iii") \
  X(void, glSecondaryColor3ivEXT, (const GLint* v), (v), "-p") \
  X(void, glSecondaryColor3sEXT, (GLshort r, GLshort g, GLshort b), (r, g, b), "-iii") \
  X(void, glSecondaryColor3svEXT, (const GLshort* v), (v), "-p") \
  X(void, glSecondaryColor3ubEXT, (GLubyte r, GLubyte g, GLubyte b), (r, g, b), "-uuu") \
  X(void, glSecondaryColor3ubvEXT, (const GLubyte* v), (v), "-p") \
  X(void, glSecondaryColor3uiEXT, (GLuint r, GLuint g, GLuint b), (r, g, b), "-uuu") \
  X(void, glSecondaryColor3uivEXT, (const GLuint* v), (v), "-p") \
  X(void, glSecondaryColor3usEXT, (GLushort r, GLushort g, GLushort b), (r, g, b), "-uuu") \
  X(void, glSecondaryColor3usvEXT, (const GLushort* v), (v), "-p") \
  X(void, glSecondaryColorPointerEXT, (GLint size, GLenum type, GLsizei stride, const GLvoid* pointer), (size, type, stride, pointer), "-ieip") \
  /* GL_EXT_blend_color */ \
  X(void, glBlendColorEXT, (GLclampf r, GLclampf g, GLclampf b, GLclampf a), (r, g, b, a), "-ffff") \
  /* GL_ARB_vertex_buffer_object */ \
  X(void, glBindBufferARB, (GLenum target, GLuint buffer), (target, buffer), "-eu") \
  X(void, glDeleteBuffersARB, (GLsizei n, const GLuint* buffers), (n, buffers), "-iN") \
  X(void, glGenBuffersARB, (GLsizei n, GLuint* buffers), (n, buffers), "-ip") \
  X(GLboolean, glIsBufferARB, (GLuint buffer), (buffer), "bu") \
  X(void, glBufferDataARB, (GLenum target, ptrdiff_t size, const GLvoid* data, GLenum usage), (target, size, data, usage), "-eipe") \
  X(void, glBufferSubDataARB, (GLenum target, ptrdiff_t offset, ptrdiff_t size, const GLvoid* data), (target, offset, size, data), "-eiip") \
  X(void, glGetBufferSubDataARB, (GLenum target, ptrdiff_t offset, ptrdiff_t size, GLvoid* data), (target, offset, size, data), "-eiip") \
  X(GLvoid*, glMapBufferARB, (GLenum target, GLenum access), (target, access), "pee") \
  X(GLboolean, glUnmapBufferARB, (GLenum target), (target), "be") \
  X(void, glGetBufferParameterivARB, (GLenum target, GLenum pname, GLint* params), (target, pname, params), "-eep") \
  X(void, glGetBufferPointervARB, (GLenum target, GLenum pname, GLvoid** params), (target, pname, params), "-eep") \
  /* WGL_ARB_extensions_string */ \
  X(const char*, wglGetExtensionsStringARB, (TGlHandle dc), (dc), "ph") \
  /* WGL_ARB_pbuffer */ \
  X(TGlHandle, wglCreatePbufferARB, (TGlHandle dc, int32_t format, int32_t width, int32_t height, const int32_t* attribs), (dc, format, width, height, attribs), "hhiiiA") \
  X(TGlHandle, wglGetPbufferDCARB, (TGlHandle pbuffer), (pbuffer), "hh") \
  X(int32_t, wglReleasePbufferDCARB, (TGlHandle pbuffer, TGlHandle dc), (pbuffer, dc), "ihh") \
  X(TGlBool, wglDestroyPbufferARB, (TGlHandle pbuffer), (pbuffer), "bh") \
  X(TGlBool, wglQueryPbufferARB, (TGlHandle pbuffer, int32_t attribute, int32_t* value), (pbuffer, attribute, value), "bhEp") \
  /* WGL_ARB_pixel_format */ \
  X(TGlBool, wglGetPixelFormatAttribivARB, (TGlHandle dc, int32_t format, int32_t layer, uint32_t count, const int32_t* attributes, int32_t* values), (dc, format, layer, count, attributes, values), "bhiiupp") \
  X(TGlBool, wglGetPixelFormatAttribfvARB, (TGlHandle dc, int32_t format, int32_t layer, uint32_t count, const int32_t* attributes, GLfloat* values), (dc, format, layer, count, attributes, values), "bhiiupp") \
  X(TGlBool, wglChoosePixelFormatARB, (TGlHandle dc, const int32_t* intAttribs, const GLfloat* floatAttribs, uint32_t maxFormats, int32_t* formats, uint32_t* count), (dc, intAttribs, floatAttribs, maxFormats, formats, count), "bhApupp")

// Every entry, in list order.
#define QX_GL_ALL_ENTRIES(X) \
  QX_GL_CORE_ENTRIES(X) QX_GL_WGL_ENTRIES(X) QX_GL_SYSTEM_ENTRIES(X) QX_GL_EXT_ENTRIES(X)
// clang-format on
