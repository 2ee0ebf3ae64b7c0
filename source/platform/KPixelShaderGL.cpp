// OpenGL pixel shaders: ARB fragment programs and GLSL programs.
#include "platform/KPixelShaderGL.h"

#include <cstdio>

#include "host/d3d/HostGL.h"
#include "platform/KObjectList.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "platform/KWindowGL.h"

namespace {

// Holds every GL shader from construction to destruction.
KObjectList<KPixelShaderGL> g_shadersGL;

// Null unless the current window is the OpenGL one with its shaders flag set; the loading and
// parameter calls return early without it.
KWindowGL* shaderWindow() {
  KWindowGL* window = dynamic_cast<KWindowGL*>(g_currentWindow);
  return window && window->shaders ? window : nullptr;
}

// GL calls are made only on the window's GL thread; elsewhere the sources are stored as pending.
bool onWindowThread() {
  KWindowGL* window = shaderWindow();
  return window && window->onGLThread();
}

}  // namespace

KPixelShaderGL::KPixelShaderGL() { g_shadersGL.append(this); }

KPixelShaderGL::~KPixelShaderGL() {
  releaseShader();
  g_shadersGL.unlink(this);
}

bool KPixelShaderGL::readTextFile(const char* name, std::string& text) {
  // A null or empty name is refused before a path is built.
  if (!name || !*name) return false;
  char path[260];
  makeDataPath(name, path);
  char* data = nullptr;
  uint32_t size = 0;
  if (!readWholeResource(path, &data, &size)) return false;
  text.assign(data, size);
  delete[] data;
  return true;
}

void KPixelShaderGL::defaultVertexShaderPath(std::string& path, const char* fragmentPath) {
  path = fragmentPath ? fragmentPath : "";
  const size_t slash = path.rfind('/');
  // For "fx/blur.psh" the result is "fx/default_vertex.vsh"; a name without '/' gives just
  // "default_vertex.vsh".
  path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "default_vertex.vsh";
}

bool KPixelShaderGL::loadCompiled(const char* path) {
  if (!shaderWindow()) return false;
  std::string text;
  // The file is read before releaseShader, so an unreadable file leaves the current program in
  // place.
  if (!path || !readTextFile(path, text)) return false;
  releaseShader();
  if (!onWindowThread()) {
    pendingArb = text;
    pending = true;
    return true;
  }
  // buildArb's result is not checked; true means the text was read.
  buildArb(text);
  return true;
}

bool KPixelShaderGL::buildArb(const std::string& text) {
  const HostGL& gl = hostGL();
  // Without the ARB entry points nothing is built and program stays 0.
  if (!gl.GenProgramsARB || !gl.BindProgramARB || !gl.ProgramStringARB) return false;
  gl.GenProgramsARB(1, &program);
  gl.BindProgramARB(hgl::kFragmentProgram, program);
  gl.ProgramStringARB(hgl::kFragmentProgram, hgl::kProgramFormatASCII, static_cast<int>(text.size()), text.data());
  // The program is unbound after its text is given, so the fragment program binding is left at 0.
  gl.BindProgramARB(hgl::kFragmentProgram, 0);
  arbProgram = true;
  return true;
}

bool KPixelShaderGL::compileFile(const char* name) {
  if (!shaderWindow() || !name) return false;
  std::string fragment, vertex, vertexPath;
  defaultVertexShaderPath(vertexPath, name);
  if (!readTextFile(name, fragment) || !readTextFile(vertexPath.c_str(), vertex)) {
    fprintf(stderr, "%s: GLSL error\n%s\n", name, "Cannot load vertex and fragment shaders");
    return false;
  }
  releaseShader();
  if (!onWindowThread()) {
    pendingName = name;
    pendingVertex = vertex;
    pendingFragment = fragment;
    pending = true;
    return true;
  }
  return buildGLSL(name, vertex, fragment);
}

bool KPixelShaderGL::buildGLSL(const char* name, const std::string& vertex, const std::string& fragment) {
  const HostGL& gl = hostGL();
  if (!gl.CreateProgram || !gl.CreateShader) return false;
  const unsigned created = gl.CreateProgram();
  const unsigned vertexShader = gl.CreateShader(hgl::kVertexShader);
  const unsigned fragmentShader = gl.CreateShader(hgl::kFragmentShader);
  // Both stages go through the same compile-and-check loop. The first that fails prints its info
  // log, at most 1023 characters, and stops the loop.
  const struct {
    unsigned shader;
    const std::string* source;
    const char* words;
  } parts[2] = {{vertexShader, &vertex, "%s: GLSL vertex error\n%s\n"},
                {fragmentShader, &fragment, "%s: GLSL fragment error\n%s\n"}};
  bool ok = true;
  for (const auto& part : parts) {
    const char* text = part.source->c_str();
    gl.ShaderSource(part.shader, 1, &text, nullptr);
    gl.CompileShader(part.shader);
    int compiled = 0;
    gl.GetShaderiv(part.shader, hgl::kCompileStatus, &compiled);
    if (!compiled) {
      char log[1024] = {};
      gl.GetShaderInfoLog(part.shader, 1023, nullptr, log);
      fprintf(stderr, part.words, name, log);
      ok = false;
      break;
    }
  }
  // Shaders are attached and linked only when both compiled.
  if (ok) {
    gl.AttachShader(created, vertexShader);
    gl.AttachShader(created, fragmentShader);
    gl.LinkProgram(created);
  }
  // The shader objects are deleted in every case; once attached, GL keeps them alive while the
  // program uses them.
  gl.DeleteShader(vertexShader);
  gl.DeleteShader(fragmentShader);
  if (!ok) {
    gl.DeleteProgram(created);
    return false;
  }
  // program is set only on success, so a failed build leaves it 0 (releaseShader ran before).
  program = created;
  arbProgram = false;
  return true;
}

void KPixelShaderGL::buildPending() {
  // Called from apply; a non-empty pendingArb selects the ARB build, otherwise the stored GLSL
  // sources are used.
  if (!pending || !onWindowThread()) return;
  pending = false;
  if (!pendingArb.empty()) buildArb(pendingArb);
  else buildGLSL(pendingName.c_str(), pendingVertex, pendingFragment);
  pendingArb.clear();
  pendingVertex.clear();
  pendingFragment.clear();
}

void KPixelShaderGL::releaseShader() {
  // Pending sources are dropped too, so a shader released before its first use is never built.
  pending = false;
  pendingArb.clear();
  pendingVertex.clear();
  pendingFragment.clear();
  KWindowGL* window = dynamic_cast<KWindowGL*>(g_currentWindow);
  // The window's binding to this shader is cleared before the program goes away.
  if (window && window->currentShaderGL == this) window->bindShaderGL(nullptr);
  if (!program) return;
  const HostGL& gl = hostGL();
  // GL objects are deleted only on the window's thread, and arbProgram selects which delete call
  // applies.
  if (onWindowThread()) {
    if (arbProgram && gl.DeleteProgramsARB) gl.DeleteProgramsARB(1, &program);
    else if (!arbProgram && gl.DeleteProgram) gl.DeleteProgram(program);
  }
  program = 0;
}

void KPixelShaderGL::apply() {
  // Sources read off the window's thread are built here, at first use.
  buildPending();
  if (!program) return;
  const HostGL& gl = hostGL();
  if (arbProgram) {
    gl.Enable(hgl::kFragmentProgram);
    gl.BindProgramARB(hgl::kFragmentProgram, program);
  } else {
    gl.UseProgram(program);
  }
}

void KPixelShaderGL::unapply() {
  const HostGL& gl = hostGL();
  // Does nothing when no program was built or the GL entry points are absent.
  if (!program || !gl.Enable) return;
  if (arbProgram) {
    gl.BindProgramARB(hgl::kFragmentProgram, 0);
    gl.Disable(hgl::kFragmentProgram);
  } else {
    gl.UseProgram(0);
  }
}

void KPixelShaderGL::setLocalParameter(int index, float x, float y, float z, float w) {
  // Local parameters exist only for ARB programs; the program is bound and left bound.
  if (!shaderWindow() || !program || !arbProgram || index < 0 || !onWindowThread()) return;
  const HostGL& gl = hostGL();
  gl.BindProgramARB(hgl::kFragmentProgram, program);
  gl.ProgramLocalParameter4fARB(hgl::kFragmentProgram, static_cast<unsigned>(index), x, y, z, w);
}

int KPixelShaderGL::uniformLocation(const char* name) {
  if (!shaderWindow() || !program || arbProgram || !name || !onWindowThread()) return -1;
  return hostGL().GetUniformLocation(program, name);
}

void KPixelShaderGL::setUniform4(const char* name, float x, float y, float z, float w) {
  const int location = uniformLocation(name);
  if (location < 0) return;
  // Uniform calls act on the current program, so this one is made current first and stays current.
  hostGL().UseProgram(program);
  hostGL().Uniform4f(location, x, y, z, w);
}

void KPixelShaderGL::setUniformInt(const char* name, int value) {
  const int location = uniformLocation(name);
  if (location < 0) return;
  hostGL().UseProgram(program);
  hostGL().Uniform1i(location, value);
}
