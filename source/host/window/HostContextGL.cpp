/*
 * Fills the shared GL table from SDL's GL_GetProcAddress. Every entry point is resolved into a
 * local copy first, so a missing one leaves the shared table untouched. DrawArrays is rerouted
 * through a wrapper that draws only while hostScriptDrawing() is true.
 */
#include "host/window/HostContextGL.h"

#include "host/system/HostSdl.h"
#include "host/window/HostWindow.h"

namespace hostcontext {
HostContextGL gl;
}  // namespace hostcontext

namespace {
hostcontextgl::DrawArraysType contextDrawArrays = nullptr;
void drawArraysWhenDrawing(GLenum mode, GLint first, GLsizei count) {
  if (hostScriptDrawing()) contextDrawArrays(mode, first, count);
}
}  // namespace

bool hostLoadContextGL(const char** missing) {
  using hostcontext::gl;
  // A set GetString means an earlier call succeeded; a failed call leaves it null, so the next
  // call tries again.
  if (gl.GetString) return true;
  const HostSdl* sdl = hostSdl();
  if (!sdl) return false;
  HostContextGL table;
#define HOST_CONTEXT_GL_RESOLVE(name)                                                                      \
  table.name = reinterpret_cast<hostcontextgl::name##Type>(sdl->GL_GetProcAddress("gl" #name));          \
  if (!table.name) {                                                                                       \
    if (missing) *missing = "gl" #name;                                                                    \
    return false;                                                                                          \
  }
  HOST_CONTEXT_GL_FUNCTIONS(HOST_CONTEXT_GL_RESOLVE)
#undef HOST_CONTEXT_GL_RESOLVE
  contextDrawArrays = table.DrawArrays;
  table.DrawArrays = drawArraysWhenDrawing;
  gl = table;
  return true;
}
