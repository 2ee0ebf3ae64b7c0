/*
 * Implements the device pixel shader. Every instance sits in a file-level list from construction
 * to destruction and keeps its compiled code in a new[] buffer. createFromByteCode builds the
 * device object from that code. compileFile compiles HLSL from the data folder, and loadCompiled
 * reads precompiled code from a resource. releaseAll and recreateAll walk the list, so device
 * objects can be dropped before a device reset and rebuilt from the kept code afterwards.
 */
#include "platform/KPixelShaderD3D9.h"
#include "platform/KPixelShaderGL.h"

#include <cstring>
#include <string>
#include <vector>

#include "host/d3d/HostDevice.h"
#include "host/d3dx/ShaderCompiler.h"
#include "platform/KObjectList.h"
#include "platform/KResourceFile.h"
#include "platform/KResourceHandle.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"

namespace {

KObjectList<KPixelShaderD3D9> g_shaders;
bool g_supportLogged = false;

// Null when no window is current, which createFromByteCode treats as a failed creation.
HostDevice* currentDevice() { return g_currentWindow ? g_currentWindow->device : nullptr; }

}  // namespace

KPixelShader* createPixelShader() {
  // Renderer types 0 and 3 share the device class; every type other than 0, 1 and 3 gets null.
  if (g_rendererType == 0 || g_rendererType == 3) return new KPixelShaderD3D9();
  if (g_rendererType == 1) return new KPixelShaderGL();
  return nullptr;
}

KPixelShaderD3D9::KPixelShaderD3D9() { g_shaders.append(this); }

KPixelShaderD3D9::~KPixelShaderD3D9() {
  releaseShader();
  g_shaders.unlink(this);
}

bool KPixelShaderD3D9::createFromByteCode() {
  // An existing device object is released first so a rebuild does not keep two; on failure shader
  // stays null.
  if (shader) {
    shader->release();
    shader = nullptr;
  }
  HostDevice* device = currentDevice();
  HostResult result = device ? device->createPixelShader(byteCode, byteCodeSize, &shader) : HD_ERR_INVALIDCALL;
  if (hdFailed(result)) {
    shader = nullptr;
    logError("D3D9: CreatePixelShader returned 0x%X, ERROR", static_cast<unsigned>(result));
    return false;
  }
  return true;
}

bool KPixelShaderD3D9::compileFile(const char* name) {
  char path[260];
  makeDataPath(name, path);
  std::vector<unsigned char> code;
  std::string errors;
  if (!d3dx::compileShaderFile(path, "main", "ps_2_0", code, errors)) {
    char message[400];
    if (!errors.empty()) {
      // "%.395s" keeps the compiler's text inside the 400-byte buffer.
      snprintf(message, sizeof message, "%.395s", errors.c_str());
    } else {
      snprintf(message, sizeof message, "Invalid compile. Unkown. %.360s ", name);
    }
    logError("D3DX: Shader compilation failed with error: %s", message);
    return false;
  }
  if (shader) {
    shader->release();
    shader = nullptr;
  }
  // The new code replaces the old only after a successful compile; a failed compile leaves the
  // earlier code and device object in place.
  delete[] byteCode;
  byteCodeSize = code.size();
  byteCode = new unsigned char[byteCodeSize];
  memcpy(byteCode, code.data(), byteCodeSize);
  // Off the device's thread (a content loading in the background) the device object waits for the
  // shader's first bind on the window.
  HostDevice* device = currentDevice();
  if (device && !device->onDeviceThread()) return true;
  return createFromByteCode();
}

bool KPixelShaderD3D9::loadCompiled(const char* path) {
  // Earlier code and object are dropped before reading, so a failed load leaves the shader empty.
  releaseShader();
  KResourceHandle handle;
  if (handle.open(path) != K_RES_OK || !handle.file()) return false;
  KResourceFile* file = handle.file();
  int64_t size = 0;
  // The size is read as the position after a seek, then the file is rewound. An empty file, or one
  // above 0x7FFFFFFF bytes, is refused because readBytes takes a 32-bit count.
  if (file->seekTo(2, 0) != K_RES_OK || file->position(&size) != K_RES_OK || size <= 0 || size > 0x7FFFFFFF ||
      file->seekTo(0, 0) != K_RES_OK)
    return false;
  byteCode = new unsigned char[size];
  byteCodeSize = static_cast<size_t>(size);
  if (file->readBytes(byteCode, static_cast<uint32_t>(size)) != K_RES_OK) {
    delete[] byteCode;
    byteCode = nullptr;
    byteCodeSize = 0;
    return false;
  }
  handle.close();
  // Returns true even when the device refuses the code, since the code is kept for recreateAll to
  // retry. The support message is logged once per process.
  if (createFromByteCode() && !g_supportLogged) {
    g_supportLogged = true;
    logMessage("D3D9: pixel shaders are supported");
  }
  return true;
}

void KPixelShaderD3D9::releaseShader() {
  if (shader) {
    shader->release();
    shader = nullptr;
  }
  delete[] byteCode;
  byteCode = nullptr;
  byteCodeSize = 0;
}

void KPixelShaderD3D9::releaseAll() {
  // The device lets go of the shader it has bound, so that no object outlives the reset.
  if (HostDevice* device = currentDevice()) device->setPixelShader(nullptr);
  // Each shader's code is kept so recreateAll can build its object again.
  for (KPixelShaderD3D9* s = g_shaders.head; s; s = s->next) {
    if (s->shader) {
      s->shader->release();
      s->shader = nullptr;
    }
  }
}

void KPixelShaderD3D9::recreateAll() {
  for (KPixelShaderD3D9* s = g_shaders.head; s; s = s->next) {
    // Shaders without code (never loaded, or released) are skipped; a refusal is only logged.
    if (s->byteCode) s->createFromByteCode();
  }
}
