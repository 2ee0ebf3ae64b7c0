// The OpenGL entry points of the window's context that the device and the plain quad loop call, taken through
// SDL once the window layer has made its first context current, rather than linked: a program that opens no
// window maps no GL library. Every call needs a current context anyway; before the first one the pointers
// are null (`gl.GetString` tells).
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>

// X(name) for every entry point: gl<name>.
#define HOST_CONTEXT_GL_FUNCTIONS(X) \
  X(ActiveTexture) X(AlphaFunc) X(AttachShader) X(BindBuffer) X(BindFramebuffer) X(BindRenderbuffer) \
  X(BindSampler) X(BindTexture) X(BlendEquation) X(BlendFunc) X(BlitFramebuffer) X(CheckFramebufferStatus) \
  X(Clear) X(ClearColor) X(ClearDepth) X(ClearStencil) X(ClientActiveTexture) X(ClipControl) X(Color4f) \
  X(ColorMask) X(ColorMaterial) X(ColorPointer) X(CompileShader) X(CompressedTexImage2D) X(CreateProgram) \
  X(CreateShader) X(CullFace) X(DeleteFramebuffers) X(DeleteProgram) X(DeleteRenderbuffers) X(DeleteShader) \
  X(DeleteTextures) X(DepthFunc) X(DepthMask) X(DepthRange) X(Disable) X(DisableClientState) X(DrawArrays) \
  X(Enable) X(EnableClientState) X(Finish) X(Flush) X(FramebufferRenderbuffer) X(FramebufferTexture2D) \
  X(FrontFace) X(GenFramebuffers) X(GenRenderbuffers) X(GenSamplers) X(GenTextures) X(GetError) \
  X(GetIntegerv) X(GetProgramInfoLog) X(GetProgramiv) X(GetShaderInfoLog) X(GetShaderiv) X(GetString) \
  X(GetUniformLocation) X(IsEnabled) X(IsSampler) X(LightModelfv) X(LightModeli) X(Lightf) X(Lightfv) \
  X(LinkProgram) X(LoadIdentity) X(LoadMatrixf) X(Materialf) X(Materialfv) X(MatrixMode) X(NormalPointer) \
  X(Ortho) X(PixelStorei) X(PolygonMode) X(PopMatrix) X(PushMatrix) X(ReadBuffer) X(ReadPixels) \
  X(RenderbufferStorage) X(SamplerParameteri) X(Scissor) X(ShadeModel) X(ShaderSource) X(StencilFunc) \
  X(StencilMask) X(StencilOp) X(TexCoordPointer) X(TexEnvf) X(TexEnvfv) X(TexEnvi) X(TexImage2D) \
  X(TexParameteri) X(TexSubImage2D) X(Uniform1i) X(Uniform4fv) X(UseProgram) X(VertexPointer) X(Viewport)

namespace hostcontextgl {
#define HOST_CONTEXT_GL_TYPE(name) using name##Type = decltype(&::gl##name);
HOST_CONTEXT_GL_FUNCTIONS(HOST_CONTEXT_GL_TYPE)
#undef HOST_CONTEXT_GL_TYPE
}  // namespace hostcontextgl

// Each member points to OpenGL's function of its name with "gl" before it.
struct HostContextGL {
#define HOST_CONTEXT_GL_MEMBER(name) hostcontextgl::name##Type name = nullptr;
  HOST_CONTEXT_GL_FUNCTIONS(HOST_CONTEXT_GL_MEMBER)
#undef HOST_CONTEXT_GL_MEMBER
};

namespace hostcontext {
// The table, filled by hostLoadContextGL.
extern HostContextGL gl;
}  // namespace hostcontext

// Fills the table from the current context (once; later calls answer at once). False when an entry point is
// missing, `*missing` (when given) naming it.
bool hostLoadContextGL(const char** missing = nullptr);
