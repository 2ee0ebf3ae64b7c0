// The GL loader: entry points through SDL's lookup in the current context.
#include "host/d3d/HostGL.h"

#include "host/system/HostSdl.h"
#include "host/window/HostWindow.h"

#include <cstring>

namespace {

HostGL g_gl{};
// The driver's glDrawArrays, reached only through drawArraysWhenDrawing, which is installed as
// g_gl.DrawArrays.
void (*glDrawArraysLoaded)(unsigned mode, int first, int count) = nullptr;

// Drops the draw unless hostScriptDrawing() reports drawing, so DrawArrays through hostGL() does
// nothing at other times.
void drawArraysWhenDrawing(unsigned mode, int first, int count) {
  if (hostScriptDrawing()) glDrawArraysLoaded(mode, first, count);
}

template <typename F>
bool load(F& slot, const char* name) {
  // Looks the name up in the current context through SDL; a null result leaves the slot null and
  // returns false.
  slot = reinterpret_cast<F>(hostSdl()->GL_GetProcAddress(name));
  return slot != nullptr;
}

}  // namespace

const HostGL& hostGL() { return g_gl; }

bool hostLoadGL() {
  // Lookups need a current context, so without one no slot is filled.
  if (!hostSdl() || !hostSdl()->GL_GetCurrentContext()) return false;
  HostGL& g = g_gl;
  // Each core load is ANDed into the result, so one missing entry point makes the call return
  // false while loading still continues for the rest.
  bool core = true;
  core &= load(g.Enable, "glEnable");
  core &= load(g.Disable, "glDisable");
  core &= load(g.BlendFunc, "glBlendFunc");
  core &= load(g.Color4f, "glColor4f");
  core &= load(g.GenTextures, "glGenTextures");
  core &= load(g.DeleteTextures, "glDeleteTextures");
  core &= load(g.BindTexture, "glBindTexture");
  core &= load(g.TexImage2D, "glTexImage2D");
  core &= load(g.TexSubImage2D, "glTexSubImage2D");
  core &= load(g.CompressedTexImage2D, "glCompressedTexImage2D");
  core &= load(g.TexParameteri, "glTexParameteri");
  core &= load(g.PixelStorei, "glPixelStorei");
  core &= load(g.GetTexImage, "glGetTexImage");
  core &= load(g.TexEnvi, "glTexEnvi");
  core &= load(g.VertexPointer, "glVertexPointer");
  core &= load(g.TexCoordPointer, "glTexCoordPointer");
  core &= load(g.ColorPointer, "glColorPointer");
  core &= load(g.NormalPointer, "glNormalPointer");
  core &= load(g.EnableClientState, "glEnableClientState");
  core &= load(g.DisableClientState, "glDisableClientState");
  core &= load(g.ClientActiveTexture, "glClientActiveTexture");
  core &= load(g.ActiveTexture, "glActiveTexture");
  core &= load(glDrawArraysLoaded, "glDrawArrays");
  // The slot holds the wrapper whether or not the lookup above succeeded; only the driver
  // pointer's lookup counts in the result.
  g.DrawArrays = drawArraysWhenDrawing;
  core &= load(g.MatrixMode, "glMatrixMode");
  core &= load(g.LoadMatrixf, "glLoadMatrixf");
  core &= load(g.LoadIdentity, "glLoadIdentity");
  core &= load(g.PushMatrix, "glPushMatrix");
  core &= load(g.PopMatrix, "glPopMatrix");
  core &= load(g.Translatef, "glTranslatef");
  core &= load(g.Rotatef, "glRotatef");
  core &= load(g.Scalef, "glScalef");
  core &= load(g.ReadPixels, "glReadPixels");
  core &= load(g.Flush, "glFlush");
  core &= load(g.Finish, "glFinish");
  core &= load(g.GetIntegerv, "glGetIntegerv");
  core &= load(g.GetString, "glGetString");
  // Extensions: buffers, ARB fragment programs, GLSL.
  load(g.GenBuffers, "glGenBuffers");
  load(g.DeleteBuffers, "glDeleteBuffers");
  load(g.BindBuffer, "glBindBuffer");
  load(g.BufferData, "glBufferData");
  load(g.GenProgramsARB, "glGenProgramsARB");
  load(g.DeleteProgramsARB, "glDeleteProgramsARB");
  load(g.BindProgramARB, "glBindProgramARB");
  load(g.ProgramStringARB, "glProgramStringARB");
  load(g.ProgramLocalParameter4fARB, "glProgramLocalParameter4fARB");
  load(g.CreateProgram, "glCreateProgram");
  load(g.CreateShader, "glCreateShader");
  load(g.ShaderSource, "glShaderSource");
  load(g.CompileShader, "glCompileShader");
  load(g.GetShaderiv, "glGetShaderiv");
  load(g.GetShaderInfoLog, "glGetShaderInfoLog");
  load(g.AttachShader, "glAttachShader");
  load(g.LinkProgram, "glLinkProgram");
  load(g.GetProgramiv, "glGetProgramiv");
  load(g.DeleteShader, "glDeleteShader");
  load(g.DeleteProgram, "glDeleteProgram");
  load(g.UseProgram, "glUseProgram");
  load(g.GetUniformLocation, "glGetUniformLocation");
  load(g.Uniform4f, "glUniform4f");
  load(g.Uniform1i, "glUniform1i");
  load(g.BindSampler, "glBindSampler");
  // The extension lookups above don't affect the result.
  return core;
}

bool hostGLHasExtension(const char* extension) {
  // A null or empty name, or a missing context, answers false without asking SDL.
  if (!extension || !*extension || !hostSdl() || !hostSdl()->GL_GetCurrentContext()) return false;
  return hostSdl()->GL_ExtensionSupported(extension) == SDL_TRUE;
}
