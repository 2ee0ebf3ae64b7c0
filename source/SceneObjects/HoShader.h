// A scene element drawn through a pixel shader: the ".shader" file naming the shader sources of each
// renderer family and declaring typed parameters, which advance every logic tick and are applied each time
// the element's drawing switches the shader on.
#pragma once

#include <string>

#include "core/EArray.h"

class ESceneElement;
class HoShader;
class KPixelShader;
class KWindow;

// The shader files of each renderer family (the vertex-shader names are kept, not used).
struct HoShaderSources {
  HoShader* shader = nullptr;
  std::string pixelShader, vertexShader;      // Direct3D 9
  std::string pixelShaderGL, vertexShaderGL;  // OpenGL
};

class HoShaderParam {
 public:
  HoShaderParam(int registerIndex, const std::string& paramName, HoShader* owner)
      : index(registerIndex), name(paramName), shader(owner) {}
  virtual ~HoShaderParam() = default;
  virtual void update(float seconds);
  virtual void apply() = 0;

  int index;  // the number of parameters declared before this one
  std::string name;
  HoShader* shader;

 protected:
  // The four floats into the parameter's constant register (Direct3D 9) or its uniform by name (OpenGL).
  void setConstant(float x, float y, float z, float w);
};

class HoShaderParamFloat : public HoShaderParam {
 public:
  HoShaderParamFloat(int index, const std::string& name, HoShader* owner, const float* values, int count);
  void apply() override;
  float value;
};

class HoShaderParamFloat2 : public HoShaderParam {
 public:
  HoShaderParamFloat2(int index, const std::string& name, HoShader* owner, const float* values, int count);
  void apply() override;
  float x, y;
};

class HoShaderParamFloat4 : public HoShaderParam {
 public:
  HoShaderParamFloat4(int index, const std::string& name, HoShader* owner, const float* values, int count);
  void apply() override;
  float values[4];
};

class HoShaderParamTime : public HoShaderParam {
 public:
  HoShaderParamTime(int index, const std::string& name, HoShader* owner, const float* values, int count);
  void update(float seconds) override;
  void apply() override;
  float value = 0;
  float speed;
};

class HoShaderParamRandom : public HoShaderParam {
 public:
  HoShaderParamRandom(int index, const std::string& name, HoShader* owner, const float* values, int count);
  void apply() override;
  float min, max;
};

class HoShaderParamPointer : public HoShaderParam {
 public:
  using HoShaderParam::HoShaderParam;
  void update(float seconds) override;
  void apply() override;
  float x = 0, y = 0;
};

// The sampler of the OpenGL renderer, always unit 0.
class HoShaderParamGLTexture : public HoShaderParam {
 public:
  using HoShaderParam::HoShaderParam;
  void apply() override;
};

class HoShader {
 public:
  HoShader() { parameters.setGrowBy(10); }
  ~HoShader();
  HoShader(const HoShader&) = delete;
  HoShader& operator=(const HoShader&) = delete;

  // Makes the pixel shader of the renderer type, parses the file at `path` (data folder) and compiles the
  // pixel-shader file of the renderer family in use; false when any step fails.
  bool load(const char* path, ESceneElement* owner);
  // Reads the file into new sources and the parameter list; true when the renderer family in use has a
  // pixel-shader file.
  bool parse(const char* path);
  // Binds the pixel shader on the window, then applies every parameter in order.
  void begin();
  // Binds no pixel shader.
  void end();
  void updateParameters(float seconds);
  KPixelShader* getPixelShader() { return pixelShader; }
  HoShaderSources* getSources() { return sources; }

  // The window the shader binds on: the game's, else the one the graphics draw into.
  static KWindow* window();

  KPixelShader* pixelShader = nullptr;
  HoShaderSources* sources = nullptr;
  ESceneElement* owner = nullptr;
  EArray<HoShaderParam*, 0> parameters;
  std::string path;  // as given to load
};

// A shader loaded from the file for an element; null when it does not load.
HoShader* loadShader(const char* path, ESceneElement* owner);
// Loads the shader "data/shaders/NAME.shader" for an element; null when it does not load.
HoShader* loadElementShader(const char* name, ESceneElement* owner);
