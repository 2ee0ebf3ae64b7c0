// A pixel shader of the OpenGL renderer: an ARB fragment program (loadCompiled) or a GLSL program of a fragment
// source and the "default_vertex.vsh" beside it (compileFile). Everything does nothing without the window's
// shader capability. GL objects are made on the window's thread: a shader read on another thread (a content
// loading in the background) is compiled at its first use.
#pragma once

#include <string>

#include "platform/KPixelShader.h"

class KPixelShaderGL : public KPixelShader {
 public:
  KPixelShaderGL();
  ~KPixelShaderGL() override;
  bool loadCompiled(const char* path) override;
  bool compileFile(const char* name) override;
  void releaseShader() override;
  virtual void setLocalParameter(int index, float x, float y, float z, float w);
  virtual void setUniform4(const char* name, float x, float y, float z, float w);
  virtual void setUniformInt(const char* name, int value);
  // The file through makeDataPath and the resource layer, as text; false when it cannot be read.
  virtual bool readTextFile(const char* name, std::string& text);
  // The fragment path up to and including its last '/', then "default_vertex.vsh".
  virtual void defaultVertexShaderPath(std::string& path, const char* fragmentPath);
  virtual int uniformLocation(const char* name);

  // Window side (main thread): makes this program current / not current.
  void apply();
  void unapply();

  // ---- Fields ----
  KPixelShaderGL* previous = nullptr;
  KPixelShaderGL* next = nullptr;
  unsigned program = 0;     // 0: none
  bool arbProgram = false;  // an ARB fragment program (else a GLSL program)
  // Sources waiting for the window's thread.
  std::string pendingName, pendingVertex, pendingFragment, pendingArb;
  bool pending = false;

 private:
  bool buildGLSL(const char* name, const std::string& vertex, const std::string& fragment);
  bool buildArb(const std::string& text);
  void buildPending();
};
