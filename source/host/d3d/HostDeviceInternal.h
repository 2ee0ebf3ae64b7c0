// Helpers shared by the device's implementation files (textures, draws, shaders).
#pragma once

#include <cstdint>

class HostDevice;
class HostSurface;
class HostTexture;

namespace hostdevice {

// Texture and framebuffer names released on any thread: deleted at once on the device thread, else queued
// until the device thread next draws or creates a target.
void deleteTextureObjects(uint32_t texture, uint32_t framebuffer, bool onDeviceThread);
void collectReleasedObjects();

// Sends the texture stages and samplers that changed to GL (device thread, before a draw).
void applyTextureStages(HostDevice* device, bool shaderActive);

// Level-0 surface of a render-target texture; the caller has added the texture reference it holds.
HostSurface* makeTextureSurface(HostTexture* texture);
// Attaches the texture as the colour buffer of its framebuffer.
void attachTargetFramebuffer(HostDevice* device, HostTexture* texture);

// Binds the current pixel shader's program and its constants (or none); true when a shader is active.
bool applyPixelShader(HostDevice* device);
// GL's program was changed behind the device: none is bound now.
void forgetProgram();
// GL's client arrays were changed behind the device: all but the vertex array are off now.
void forgetClientArrays();

}  // namespace hostdevice
