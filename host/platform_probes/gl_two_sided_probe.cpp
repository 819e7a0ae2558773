// gl_two_sided_probe: does switching GL_VERTEX_PROGRAM_TWO_SIDE_ARB take effect
// for a program already drawn with?  An ARB vertex program writes red as the
// front colour and green as the back colour; a back-facing quad is drawn with
// two-sided colour on (green expected), then off (red expected: without
// two-sided colour both faces take the front colour), then in the opposite
// order with a second program.  A switch that changes nothing once a program
// has drawn is the fault (seen on zink).
// Lacks: the fixed-function two-sided lighting switch, which is another state.
#include <cstring>

#include "host/platform_probes/probe_gl.h"

using namespace QXPROBE;

typedef void(APIENTRY* TGenProgramsARB)(GLsizei, GLuint*);
typedef void(APIENTRY* TBindProgramARB)(GLenum, GLuint);
typedef void(APIENTRY* TProgramStringARB)(GLenum, GLenum, GLsizei, const void*);

const GLenum VertexProgram = 0x8620, TwoSide = 0x8643, ProgramFormatAscii = 0x8875;

int main() {
  CWindowContext window;
  if (!window.open()) return verdict(NoSetUp, "no OpenGL context on a window");
  auto gen = entry<TGenProgramsARB>("glGenProgramsARB");
  auto bind = entry<TBindProgramARB>("glBindProgramARB");
  auto load = entry<TProgramStringARB>("glProgramStringARB");
  if (!gen || !bind || !load) return verdict(NoSetUp, "no GL_ARB_vertex_program");
  std::printf("%s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  const char* text =
      "!!ARBvp1.0\nMOV result.position, vertex.position;\nMOV result.color, {1,0,0,1};\n"
      "MOV result.color.back, {0,1,0,1};\nEND\n";
  GLuint programs[2];
  gen(2, programs);
  glEnable(VertexProgram);
  bool sound = true;
  for (int p = 0; p < 2; ++p) {
    bind(VertexProgram, programs[p]);
    load(VertexProgram, ProgramFormatAscii, GLsizei(std::strlen(text)), text);
    for (int pass = 0; pass < 2; ++pass) {
      const bool twoSided = (pass == 0) == (p == 0);  // on then off, then off then on
      if (twoSided) glEnable(TwoSide);
      else glDisable(TwoSide);
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glBegin(GL_QUADS);  // clockwise on screen: a back face
      glVertex2f(-1, -1);
      glVertex2f(-1, 1);
      glVertex2f(1, 1);
      glVertex2f(1, -1);
      glEnd();
      unsigned char px[4];
      readPixel(16, 16, px);
      const bool right = twoSided ? (px[0] == 0 && px[1] == 255) : (px[0] == 255 && px[1] == 0);
      std::printf("program %d, two-sided colour %s: back face %d,%d,%d%s\n", p + 1, twoSided ? "on" : "off", px[0],
                  px[1], px[2], right ? "" : " (wrong)");
      sound = sound && right;
    }
  }
  return verdict(sound ? Sound : Fault, sound ? "the switch takes effect at once"
                                              : "the switch is taken once per program and kept");
}
