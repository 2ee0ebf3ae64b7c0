// Pixel shaders of the device: GL programs linked from the shader compiler's code; constant register cN is
// element N of the program's uniform vec4 array, sampler sN reads texture unit N.
#include "host/window/HostContextGL.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/d3d/HostDevice.h"
#include "host/d3d/HostDeviceInternal.h"
#include "host/d3dx/ShaderCompiler.h"

using hostcontext::gl;

namespace {

// Registers c0..c31. setPixelShaderConstantF bounds writes by this count.
constexpr int kConstantRegisters = 32;
// Cached so a run of draws with one shader skips UseProgram and constant uploads. It is cleared by
// forgetProgram and by the shader's destructor.
HostPixelShader* g_programShader = nullptr;  // the shader whose program and constants GL holds

// Returns 0 on failure, with the error text in log (at most 1023 characters). On success the
// caller must delete the returned shader object.
GLuint compileStage(GLenum kind, const std::string& source, std::string& log) {
  GLuint shader = gl.CreateShader(kind);
  const char* text = source.c_str();
  gl.ShaderSource(shader, 1, &text, nullptr);
  gl.CompileShader(shader);
  GLint ok = 0;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buffer[1024] = {};
    gl.GetShaderInfoLog(shader, sizeof buffer - 1, nullptr, buffer);
    log = buffer;
    gl.DeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

// Also clears the device's pointer so no later draw reaches this destroyed shader.
HostPixelShader::~HostPixelShader() {
  // GL keeps using a deleted program while it is current: the draws after this one must not.
  if (g_programShader == this) {
    gl.UseProgram(0);
    g_programShader = nullptr;
  }
  if (device && device->pixelShader == this) device->pixelShader = nullptr;
  if (program) gl.DeleteProgram(program);
}

namespace hostdevice {

// Because the cache no longer matches, the next applyPixelShader rebinds the program and
// re-uploads its constants.
void forgetProgram() {
  gl.UseProgram(0);
  g_programShader = nullptr;
}

// Uploads min(constantCount, 32) vec4s starting at c0, only when the constants are dirty or the
// program changed.
bool applyPixelShader(HostDevice* device) {
  HostPixelShader* shader = device->pixelShader;
  if (!shader || !shader->program) {
    if (g_programShader) {
      gl.UseProgram(0);
      g_programShader = nullptr;
    }
    return false;
  }
  if (g_programShader != shader) {
    gl.UseProgram(shader->program);
    g_programShader = shader;
    // Uniforms belong to each program, so a newly bound program needs the device's current
    // constants.
    device->pixelShaderConstantsDirty = true;
  }
  if (device->pixelShaderConstantsDirty && shader->constantLocation >= 0) {
    gl.Uniform4fv(shader->constantLocation, std::min(shader->constantCount, kConstantRegisters),
                 &device->pixelShaderConstants[0][0]);
  }
  // The no-shader path returns earlier, so constants set while no shader is active stay pending.
  device->pixelShaderConstantsDirty = false;
  return true;
}

}  // namespace hostdevice

// Runs on the device thread only. It compiles the vertex stage then the fragment stage, then links
// them. The shader keeps a copy of the code bytes. On any failure *out stays null.
HostResult HostDevice::createPixelShader(const void* code, size_t size, HostPixelShader** out) {
  if (!out) return HD_ERR_INVALIDCALL;
  *out = nullptr;
  d3dx::ShaderProgram source;
  if (!onDeviceThread() || !d3dx::decodeShaderProgram(code, size, source)) return HD_ERR_INVALIDCALL;
  if (isLost()) return HD_ERR_DEVICELOST;
  std::string log;
  GLuint vertex = compileStage(GL_VERTEX_SHADER, source.vertexSource, log);
  // The fragment stage is skipped when the vertex stage fails, so log holds the first error.
  GLuint fragment = vertex ? compileStage(GL_FRAGMENT_SHADER, source.fragmentSource, log) : 0;
  if (!vertex || !fragment) {
    if (vertex) gl.DeleteShader(vertex);
    fprintf(stderr, "pixel shader: %s\n", log.c_str());
    return HD_ERR_INVALIDCALL;
  }
  GLuint program = gl.CreateProgram();
  gl.AttachShader(program, vertex);
  gl.AttachShader(program, fragment);
  gl.LinkProgram(program);
  // Shaders attached to a program are only flagged for deletion here and are freed with the
  // program.
  gl.DeleteShader(vertex);
  gl.DeleteShader(fragment);
  GLint linked = 0;
  gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
  if (!linked) {
    char buffer[1024] = {};
    gl.GetProgramInfoLog(program, sizeof buffer - 1, nullptr, buffer);
    fprintf(stderr, "pixel shader: %s\n", buffer);
    gl.DeleteProgram(program);
    return HD_ERR_INVALIDCALL;
  }
  HostPixelShader* shader = new HostPixelShader();
  shader->device = this;
  shader->program = program;
  shader->code.assign(static_cast<const uint8_t*>(code), static_cast<const uint8_t*>(code) + size);
  shader->constantCount = source.constantCount;
  if (!source.constantArray.empty()) shader->constantLocation = gl.GetUniformLocation(program, source.constantArray.c_str());
  // Samplers read the units of their registers.
  gl.UseProgram(program);
  for (const d3dx::ShaderSampler& s : source.samplers) {
    GLint location = gl.GetUniformLocation(program, s.name.c_str());
    if (location >= 0) gl.Uniform1i(location, s.unit);
  }
  gl.UseProgram(g_programShader ? g_programShader->program : 0);
  *out = shader;
  return HD_OK;
}

HostResult HostDevice::setPixelShader(HostPixelShader* shader) {
  // Without this check, setting the current shader again would release it before storing it.
  if (shader == pixelShader) return HD_OK;
  if (shader) shader->addRef();
  if (pixelShader) pixelShader->release();
  pixelShader = shader;
  pixelShaderConstantsDirty = true;
  return HD_OK;
}

HostResult HostDevice::setPixelShaderConstantF(uint32_t startRegister, const float* data, uint32_t vector4Count) {
  // The check is written as a subtraction so start + count cannot wrap. Example: start 30 allows
  // at most 2 vectors. A count of 0 copies nothing but still marks the constants dirty.
  if (!data || startRegister >= kConstantRegisters || vector4Count > kConstantRegisters - startRegister)
    return HD_ERR_INVALIDCALL;
  memcpy(pixelShaderConstants[startRegister], data, sizeof(float) * 4 * vector4Count);
  pixelShaderConstantsDirty = true;
  return HD_OK;
}
