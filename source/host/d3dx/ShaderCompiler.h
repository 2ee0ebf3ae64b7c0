// Pixel shader compiler: HLSL for pixel shader model 2.0 into the device's shader code.
// The code is a GLSL 1.20 program (a fragment shader translated through SPIR-V and a generated vertex
// shader) with its reflection: constant register cN is element N of one uniform vec4 array, sampler sN
// is texture unit N.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace d3dx {

struct ShaderSampler {
  std::string name;
  int unit;
};

// What the device needs to build a program; serialised as the shader's code.
struct ShaderProgram {
  std::string vertexSource;
  std::string fragmentSource;
  std::string constantArray;  // name of the uniform vec4 array, empty when the shader uses no constant
  int constantCount = 0;
  std::vector<ShaderSampler> samplers;
};

// Compiles the file at `path` (entry point and profile as named; profile "ps_2_0").
// On success fills `code`; on failure fills `errors` with the compiler's text and returns false.
bool compileShaderFile(const char* path, const char* entry, const char* profile, std::vector<unsigned char>& code,
                       std::string& errors);
// The same from memory; `name` stands for the file in messages.
bool compileShaderSource(const char* source, size_t size, const char* name, const char* entry, const char* profile,
                         std::vector<unsigned char>& code, std::string& errors);

// Shader code <-> program.
std::vector<unsigned char> encodeShaderProgram(const ShaderProgram& program);
bool decodeShaderProgram(const void* code, size_t size, ShaderProgram& program);

}  // namespace d3dx
