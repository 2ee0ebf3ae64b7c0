// One device pixel shader, switched on by the window around the drawing of an element.
#pragma once

class KPixelShader {
 public:
  KPixelShader() = default;
  KPixelShader(const KPixelShader&) = delete;
  KPixelShader& operator=(const KPixelShader&) = delete;

  virtual ~KPixelShader() = default;
  // A resource holding compiled shader code.
  virtual bool loadCompiled(const char* path) = 0;
  // An HLSL source file (pixel shader model 2.0, entry "main") under the data folder.
  virtual bool compileFile(const char* name) = 0;
  virtual void releaseShader() = 0;
};

// A pixel shader of the process's renderer type, or null when that type has no shader class.
KPixelShader* createPixelShader();
