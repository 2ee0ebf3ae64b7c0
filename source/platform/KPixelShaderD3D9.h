// A pixel shader on the device: HLSL compiled for pixel shader model 2.0, kept as code so that the device
// object can be rebuilt after a device reset.
#pragma once

#include <cstddef>

#include "platform/KPixelShader.h"

class HostPixelShader;

class KPixelShaderD3D9 : public KPixelShader {
 public:
  KPixelShaderD3D9();
  ~KPixelShaderD3D9() override;

  bool loadCompiled(const char* path) override;
  bool compileFile(const char* name) override;
  void releaseShader() override;

  // Device loss: every shader drops its device object / builds it again from its code.
  static void releaseAll();
  static void recreateAll();

  // Builds the device object from the held code; false (logged) when the device refuses it.
  bool createFromByteCode();

  // ---- Fields ----
  KPixelShaderD3D9* previous = nullptr;
  KPixelShaderD3D9* next = nullptr;
  HostPixelShader* shader = nullptr;     // the device object, or null (what KWindow::bindPixelShader binds)
  unsigned char* byteCode = nullptr;     // new[]; null when none
  size_t byteCodeSize = 0;
};
