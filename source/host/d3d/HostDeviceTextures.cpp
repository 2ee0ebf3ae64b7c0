// Textures (managed CPU copies uploaded lazily, render-target textures on framebuffers), texture stages and
// samplers of the device.
#include "host/window/HostContextGL.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "host/d3d/HostDevice.h"
#include "host/d3d/HostDeviceInternal.h"

using hostcontext::gl;

namespace {

// Guards the lock state and CPU copies of managed textures against the upload on the device thread.
std::mutex g_textureLock;
// GL names of textures released away from the device thread, deleted by the device thread later.
std::mutex g_pendingLock;
// Filled by deleteTextureObjects off the device thread and emptied by collectReleasedObjects; each
// access in this file holds g_pendingLock.
std::vector<GLuint> g_pendingTextures;
std::vector<GLuint> g_pendingFramebuffers;

// Only the two DXT formats count as compressed; every other format takes the four-bytes-per-pixel
// paths below.
bool isCompressed(HostFormat format) { return format == HD_FMT_DXT1 || format == HD_FMT_DXT5; }

size_t levelBytes(HostFormat format, uint32_t width, uint32_t height) {
  if (isCompressed(format)) {
    // Partial blocks round up: a 10x6 level is 3x2 = 6 blocks, so 48 bytes as DXT1 and 96 as DXT5,
    // while the same level uncompressed is 10*6*4 = 240 bytes.
    size_t blocks = static_cast<size_t>((width + 3) / 4) * ((height + 3) / 4);
    return blocks * (format == HD_FMT_DXT1 ? 8 : 16);
  }
  return static_cast<size_t>(width) * height * 4;
}

int32_t levelPitch(HostFormat format, uint32_t width) {
  // For compressed formats the pitch is one row of 4x4 blocks, which covers four pixel rows: width
  // 10 in DXT1 gives 3 blocks * 8 = 24 bytes, and width 10 uncompressed gives 40.
  if (isCompressed(format)) return static_cast<int32_t>((width + 3) / 4 * (format == HD_FMT_DXT1 ? 8 : 16));
  return static_cast<int32_t>(width * 4);
}

GLenum glFilter(uint32_t filter) { return filter == HD_TEXF_LINEAR ? GL_LINEAR : GL_NEAREST; }

// Every mode other than wrap and mirror clamps at the edge.
GLenum glAddress(uint32_t mode) {
  switch (mode) {
    case HD_TADDRESS_WRAP: return GL_REPEAT;
    case HD_TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    default: return GL_CLAMP_TO_EDGE;
  }
}

}  // namespace

namespace hostdevice {

// Deletes the names at once on the device thread, where the device's GL context is current; from
// any other thread they are queued for collectReleasedObjects instead. A zero name is skipped
// either way.
void deleteTextureObjects(uint32_t texture, uint32_t framebuffer, bool onDeviceThread) {
  if (onDeviceThread) {
    if (framebuffer) gl.DeleteFramebuffers(1, &framebuffer);
    if (texture) gl.DeleteTextures(1, &texture);
    return;
  }
  std::lock_guard<std::mutex> lock(g_pendingLock);
  if (texture) g_pendingTextures.push_back(texture);
  if (framebuffer) g_pendingFramebuffers.push_back(framebuffer);
}

// Drains both queues with one GL call each and must run with the device's context current;
// applyTextureStages and createTexture call it before they do their own GL work.
void collectReleasedObjects() {
  std::lock_guard<std::mutex> lock(g_pendingLock);
  if (!g_pendingFramebuffers.empty()) {
    gl.DeleteFramebuffers(static_cast<GLsizei>(g_pendingFramebuffers.size()), g_pendingFramebuffers.data());
    g_pendingFramebuffers.clear();
  }
  if (!g_pendingTextures.empty()) {
    gl.DeleteTextures(static_cast<GLsizei>(g_pendingTextures.size()), g_pendingTextures.data());
    g_pendingTextures.clear();
  }
}

// GL sampler objects, one per stage, carrying the stage's sampler states.
struct Samplers {
  // Zero until GenSamplers fills them; owner records the device they were made for.
  GLuint names[HostDevice::kStages] = {};
  HostDevice* owner = nullptr;
};
// One set for the whole process, so switching to another device regenerates the names and marks
// all of that device's stages for reapply.
Samplers g_samplers;

void applyStage(HostDevice* device, int stage, bool shaderActive);

// Reapplies only the stages whose bit is set in stagesDirty and then clears the whole mask; queued
// GL names are freed first.
void applyTextureStages(HostDevice* device, bool shaderActive) {
  hostdevice::collectReleasedObjects();
  // IsSampler is asked only when some stage is dirty, and a false answer means the names no longer
  // belong to the current context.
  if (g_samplers.owner != device || (device->stagesDirty && !gl.IsSampler(g_samplers.names[0]))) {
    // A new device or a new GL context: make the sampler objects again.
    gl.GenSamplers(HostDevice::kStages, g_samplers.names);
    g_samplers.owner = device;
    // Setting bits 0 to 7 makes the loop below reapply each stage with the new sampler objects.
    device->stagesDirty = 0xFF;
  }
  for (int stage = 0; stage < HostDevice::kStages; stage++) {
    if (device->stagesDirty & (1u << stage)) applyStage(device, stage, shaderActive);
  }
  device->stagesDirty = 0;
  // Leaves unit 0 active, because applyStage switched the active unit to each stage it touched.
  gl.ActiveTexture(GL_TEXTURE0);
}

namespace {

GLenum glTextureArgument(uint32_t arg, int stage) {
  // Only the low four bits select the source, so any upper bits of the argument are ignored. Any
  // source not listed reads the vertex colour on stage 0 and the previous stage's result on later
  // stages.
  switch (arg & 0xF) {
    case HD_TA_DIFFUSE: return GL_PRIMARY_COLOR;
    case HD_TA_TEXTURE: return GL_TEXTURE;
    case HD_TA_TFACTOR: return GL_CONSTANT;
    default: return stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;
  }
}

// One combiner (colour or alpha) of a stage as GL_COMBINE state.
void setCombiner(bool alpha, uint32_t op, uint32_t arg1, uint32_t arg2, int stage) {
  // Picks the RGB or the alpha name of each GL_COMBINE parameter, so one body serves both
  // combiners.
  const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
  const GLenum source0 = alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB;
  const GLenum source1 = alpha ? GL_SOURCE1_ALPHA : GL_SOURCE1_RGB;
  const GLenum operand0 = alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB;
  const GLenum operand1 = alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB;
  // Both operands read colour in the RGB combiner and alpha in the alpha combiner; no complement
  // modifier is passed through.
  const GLenum operand = alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
  // MODULATE itself and any operation not in the switch multiply the two arguments at scale 1.
  GLenum mode = GL_MODULATE;
  GLenum a = glTextureArgument(arg1, stage);
  GLenum b = glTextureArgument(arg2, stage);
  float scale = 1.0f;
  switch (op) {
    case HD_TOP_SELECTARG1: mode = GL_REPLACE; break;
    case HD_TOP_SELECTARG2:
      mode = GL_REPLACE;
      // REPLACE reads only source 0, so argument 2 is moved there.
      a = b;
      break;
    // GL scales the product by 2, so 0.6 * 0.8 becomes 0.96, and results above 1 are clamped.
    case HD_TOP_MODULATE2X: scale = 2.0f; break;
    case HD_TOP_ADD: mode = GL_ADD; break;
    case HD_TOP_DISABLE:
      // Alpha of a stage whose alpha operation is off: the previous alpha passes.
      mode = GL_REPLACE;
      a = stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;
      break;
    default: break;
  }
  gl.TexEnvi(GL_TEXTURE_ENV, combine, static_cast<GLint>(mode));
  gl.TexEnvi(GL_TEXTURE_ENV, source0, static_cast<GLint>(a));
  gl.TexEnvi(GL_TEXTURE_ENV, source1, static_cast<GLint>(b));
  gl.TexEnvi(GL_TEXTURE_ENV, operand0, static_cast<GLint>(operand));
  gl.TexEnvi(GL_TEXTURE_ENV, operand1, static_cast<GLint>(operand));
  gl.TexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
}

}  // namespace

// Pushes one stage's sampler states, texture binding and combiner setup into texture unit `stage`
// and leaves that unit active.
void applyStage(HostDevice* device, int stage, bool shaderActive) {
  (void)shaderActive;
  gl.ActiveTexture(GL_TEXTURE0 + stage);
  const uint32_t* s = device->stageStates[stage];
  const uint32_t* samp = device->samplerStates[stage];
  // Filter and address states go into the stage's sampler object, which takes precedence over the
  // texture's own parameters while it is bound to the unit.
  GLuint sampler = g_samplers.names[stage];
  gl.SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(glFilter(samp[HD_SAMP_MAGFILTER])));
  gl.SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(glFilter(samp[HD_SAMP_MINFILTER])));
  gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(glAddress(samp[HD_SAMP_ADDRESSU])));
  gl.SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(glAddress(samp[HD_SAMP_ADDRESSV])));
  gl.BindSampler(static_cast<GLuint>(stage), sampler);

  HostTexture* texture = device->stageTextures[stage];
  // The fixed-function chain ends at the first stage whose colour operation is off; a stage without a
  // texture passes the previous colour on (a missing texture reads as opaque white).
  bool chainOpen = true;
  // The stage is open only when it and each earlier stage have their colour operation on. For
  // example, if stage 1's colour operation is disabled, stage 2 is off even with a texture and its
  // own operation set.
  for (int k = 0; k <= stage; k++) chainOpen &= device->stageStates[k][HD_TSS_COLOROP] != HD_TOP_DISABLE;
  // The texture is bound, which uploads a pending CPU copy, even when the chain is closed, so the
  // unit's binding matches stageTextures.
  if (texture) {
    texture->bindForDrawing();
  } else {
    gl.BindTexture(GL_TEXTURE_2D, 0);
  }
  if (texture && chainOpen) {
    gl.Enable(GL_TEXTURE_2D);
    // Combiner state belongs to the active unit's texture environment, which is why the unit was
    // selected first.
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    setCombiner(false, s[HD_TSS_COLOROP], s[HD_TSS_COLORARG1], s[HD_TSS_COLORARG2], stage);
    setCombiner(true, s[HD_TSS_ALPHAOP], s[HD_TSS_ALPHAARG1], s[HD_TSS_ALPHAARG2], stage);
    // The constant colour is set only when some argument reads the texture factor; otherwise the
    // environment colour keeps its last value.
    if ((s[HD_TSS_COLORARG1] & 0xF) == HD_TA_TFACTOR || (s[HD_TSS_COLORARG2] & 0xF) == HD_TA_TFACTOR ||
        (s[HD_TSS_ALPHAARG1] & 0xF) == HD_TA_TFACTOR || (s[HD_TSS_ALPHAARG2] & 0xF) == HD_TA_TFACTOR) {
      // The factor packs alpha in the top byte, then red, green and blue: 0x80FF0000 gives red 1,
      // green 0, blue 0 and alpha 128/255, about 0.5.
      uint32_t f = device->renderStates[HD_RS_TEXTUREFACTOR];
      const float colour[4] = {((f >> 16) & 0xFF) / 255.0f, ((f >> 8) & 0xFF) / 255.0f, (f & 0xFF) / 255.0f,
                               (f >> 24) / 255.0f};
      gl.TexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, colour);
    }
  } else {
    // With no texture or a closed chain the unit does no texturing, and the incoming colour passes
    // on.
    gl.Disable(GL_TEXTURE_2D);
  }
}

// The surface shares the texture's framebuffer and gets a copy of its description retyped as a
// surface; the caller supplies the reference that the surface holds.
HostSurface* makeTextureSurface(HostTexture* texture) {
  HostSurface* surface = new HostSurface();
  surface->kind = HostSurface::TextureLevel;
  surface->device = texture->device;
  surface->desc = texture->desc;
  surface->desc.type = HD_RTYPE_SURFACE;
  surface->texture = texture;
  surface->framebuffer = texture->framebuffer;
  return surface;
}

// The colour attachment is made with the framebuffer bound, and the binding found before is then
// restored, so the current render target is left unchanged.
void attachTargetFramebuffer(HostDevice* device, HostTexture* texture) {
  (void)device;
  // The depth-stencil buffer is attached whenever the framebuffer becomes the render target.
  GLint previous = 0;
  gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  gl.BindFramebuffer(GL_FRAMEBUFFER, texture->framebuffer);
  gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->glTexture, 0);
  gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

}  // namespace hostdevice

// ---- HostTexture ------------------------------------------------------------------------------------------

HostTexture::~HostTexture() {
  // Render targets were counted in the default pool at creation, so the count is lowered here to
  // match.
  if (desc.usage & HD_USAGE_RENDERTARGET) {
    if (device) device->trackDefaultPool(-1);
  }
  // With no device, or away from the device thread, the GL names are queued rather than deleted.
  hostdevice::deleteTextureObjects(glTexture, framebuffer, device && device->onDeviceThread());
}

HostResult HostTexture::getLevelDesc(uint32_t level, HostSurfaceDesc* out) {
  // Only level 0 exists, because createTexture refuses more than one level.
  if (level != 0 || !out) return HD_ERR_INVALIDCALL;
  *out = desc;
  return HD_OK;
}

HostResult HostTexture::lockRect(uint32_t level, HostLockedRect* out, uint32_t flags) {
  (void)flags;
  // Default-pool textures are render targets with no CPU copy, so they can't be locked. The flags
  // are ignored.
  if (level != 0 || !out || desc.pool == HD_POOL_DEFAULT) return HD_ERR_INVALIDCALL;
  std::lock_guard<std::mutex> lock(g_textureLock);
  // Only one lock may be open at a time; a second lockRect before unlockRect fails.
  if (locked) return HD_ERR_INVALIDCALL;
  locked = true;
  out->pitch = levelPitch(desc.format, desc.width);
  // The caller writes straight into the CPU copy, and bindForDrawing won't upload while locked is
  // set.
  out->bits = cpuCopy.data();
  return HD_OK;
}

HostResult HostTexture::unlockRect(uint32_t level) {
  if (level != 0) return HD_ERR_INVALIDCALL;
  std::lock_guard<std::mutex> lock(g_textureLock);
  if (!locked) return HD_ERR_INVALIDCALL;
  locked = false;
  // Marking the texture dirty makes the next bindForDrawing upload the whole level.
  dirty = true;
  return HD_OK;
}

HostResult HostTexture::getSurfaceLevel(uint32_t level, HostSurface** surface) {
  if (level != 0 || !surface) return HD_ERR_INVALIDCALL;
  *surface = nullptr;
  // Only render targets have a framebuffer to draw into, so other textures give no surface and
  // leave *surface null.
  if (!(desc.usage & HD_USAGE_RENDERTARGET)) return HD_ERR_INVALIDCALL;
  // Each call hands out a new surface object that holds a reference to this texture.
  addRef();
  *surface = hostdevice::makeTextureSurface(this);
  return HD_OK;
}

void HostTexture::bindForDrawing() {
  // Managed textures get their GL name here on first bind, because createTexture makes none for
  // them.
  if (!glTexture) gl.GenTextures(1, &glTexture);
  gl.BindTexture(GL_TEXTURE_2D, glTexture);
  std::lock_guard<std::mutex> lock(g_textureLock);
  // The upload is skipped when nothing changed, while a lock is open, or for render targets with
  // an empty copy. A skipped dirty flag stays set for a later bind.
  if (!dirty || locked || cpuCopy.empty()) return;
  dirty = false;
  const GLsizei w = static_cast<GLsizei>(desc.width);
  const GLsizei h = static_cast<GLsizei>(desc.height);
  // Rows in the CPU copy are tightly packed at the pitch levelPitch gives, so unpacking uses byte
  // alignment and no row-length override.
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // Level 0 is the only level, so the texture is complete without mipmaps.
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  // Compressed data is always respecified in full; uncompressed data is replaced in place once its
  // storage exists.
  if (isCompressed(desc.format)) {
    GLenum internal = desc.format == HD_FMT_DXT1 ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    gl.CompressedTexImage2D(GL_TEXTURE_2D, 0, internal, w, h, 0, static_cast<GLsizei>(cpuCopy.size()),
                           cpuCopy.data());
  } else if (uploaded) {
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, cpuCopy.data());
  } else {
    // X8R8G8B8 is stored without alpha, so the unused byte reads back as opaque.
    GLenum internal = desc.format == HD_FMT_X8R8G8B8 ? GL_RGB8 : GL_RGBA8;
    gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 cpuCopy.data());
  }
  uploaded = true;
}

// ---- Device: textures, stages, samplers -------------------------------------------------------------------

HostResult HostDevice::createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                     HostFormat format, HostPool pool, HostTexture** out) {
  if (!out) return HD_ERR_INVALIDCALL;
  *out = nullptr;
  // A zero cap means no known limit, and 16384 is used instead.
  const uint32_t maxW = caps.maxTextureWidth ? caps.maxTextureWidth : 16384;
  const uint32_t maxH = caps.maxTextureHeight ? caps.maxTextureHeight : 16384;
  if (width == 0 || height == 0 || width > maxW || height > maxH || levels > 1) return HD_ERR_INVALIDCALL;
  if (format != HD_FMT_A8R8G8B8 && format != HD_FMT_X8R8G8B8 && !isCompressed(format)) return HD_ERR_INVALIDCALL;
  const bool renderTarget = (usage & HD_USAGE_RENDERTARGET) != 0;
  if (renderTarget && (pool != HD_POOL_DEFAULT || isCompressed(format))) return HD_ERR_INVALIDCALL;
  if (pool == HD_POOL_DEFAULT && !renderTarget) return HD_ERR_INVALIDCALL;  // only targets live on the GPU alone
  // Render targets need GL calls at once, so they can only be created on the device thread.
  if (renderTarget && !onDeviceThread()) return HD_ERR_INVALIDCALL;
  // While the counter is positive, each render-target request fails with out of video memory and
  // uses up one count; managed textures are not affected.
  if (renderTarget && refuseTargetsOutOfMemory > 0) {
    refuseTargetsOutOfMemory--;
    return HD_ERR_OUTOFVIDEOMEMORY;
  }

  HostTexture* texture = new HostTexture();
  texture->device = this;
  texture->desc.format = format;
  texture->desc.type = HD_RTYPE_TEXTURE;
  texture->desc.usage = usage;
  texture->desc.pool = pool;
  texture->desc.width = width;
  texture->desc.height = height;
  if (!renderTarget) {
    // Managed textures start as a zeroed CPU copy with no GL object, and dirty makes the first
    // bind upload it.
    texture->cpuCopy.assign(levelBytes(format, width, height), 0);
    texture->dirty = true;
    *out = texture;
    return HD_OK;
  }

  hostdevice::collectReleasedObjects();
  // Clears any older GL errors so that the GetError after TexImage2D reports only this allocation.
  while (gl.GetError() != GL_NO_ERROR) {
  }
  gl.GenTextures(1, &texture->glTexture);
  gl.BindTexture(GL_TEXTURE_2D, texture->glTexture);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  GLenum internal = format == HD_FMT_X8R8G8B8 ? GL_RGB8 : GL_RGBA8;
  // Null pixels allocate the storage without filling it.
  gl.TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  GLenum error = gl.GetError();
  gl.BindTexture(GL_TEXTURE_2D, 0);
  stagesDirty = 0xFF;  // the unit's binding changed behind the stage cache
  if (error != GL_NO_ERROR) {
    // The failed texture is released here, and *out stays null.
    texture->release();
    return error == GL_OUT_OF_MEMORY ? HD_ERR_OUTOFVIDEOMEMORY : HD_ERR_INVALIDCALL;
  }
  texture->uploaded = true;
  gl.GenFramebuffers(1, &texture->framebuffer);
  hostdevice::attachTargetFramebuffer(this, texture);
  // Pairs with the destructor's trackDefaultPool(-1).
  trackDefaultPool(1);
  *out = texture;
  return HD_OK;
}

HostResult HostDevice::setTexture(uint32_t stage, HostTexture* texture) {
  if (stage >= static_cast<uint32_t>(kStages)) return HD_ERR_INVALIDCALL;
  // Setting the texture already bound changes neither reference counts nor the dirty mask.
  if (stageTextures[stage] == texture) return HD_OK;
  // The stage holds a reference to its texture; the new reference is taken before the old one is
  // released.
  if (texture) texture->addRef();
  if (stageTextures[stage]) stageTextures[stage]->release();
  stageTextures[stage] = texture;
  stagesDirty |= 1u << stage;
  return HD_OK;
}

HostResult HostDevice::setTextureStageState(uint32_t stage, HostTextureStageState state, uint32_t value) {
  if (stage >= static_cast<uint32_t>(kStages) || state < 0 || state >= HD_TSS_COUNT) return HD_ERR_INVALIDCALL;
  // An unchanged value leaves the dirty mask alone, so setting the same value again costs no GL
  // work.
  if (stageStates[stage][state] == value) return HD_OK;
  stageStates[stage][state] = value;
  // A colour operation switched on or off changes where the chain ends for the stages after it.
  stagesDirty |= state == HD_TSS_COLOROP ? (0xFFu << stage) & 0xFFu : 1u << stage;
  return HD_OK;
}

HostResult HostDevice::setSamplerState(uint32_t sampler, HostSamplerState state, uint32_t value) {
  if (sampler >= static_cast<uint32_t>(kStages) || state < 0 || state >= HD_SAMP_COUNT) return HD_ERR_INVALIDCALL;
  if (samplerStates[sampler][state] == value) return HD_OK;
  samplerStates[sampler][state] = value;
  // Sampler states reach GL only in applyStage, so the stage is marked for it.
  stagesDirty |= 1u << sampler;
  return HD_OK;
}

HostResult HostDevice::updateTexture(HostTexture* source, HostTexture* destination) {
  // Both textures must match in size and format, and the source needs a CPU copy, so a render
  // target can't be the source.
  if (!source || !destination || source->desc.width != destination->desc.width ||
      source->desc.height != destination->desc.height || source->desc.format != destination->desc.format ||
      source->cpuCopy.empty())
    return HD_ERR_INVALIDCALL;
  // A managed destination just takes a copy of the bytes and uploads it at its next bind, from any
  // thread.
  if (!destination->cpuCopy.empty()) {
    std::lock_guard<std::mutex> lock(g_textureLock);
    destination->cpuCopy = source->cpuCopy;
    destination->dirty = true;
    return HD_OK;
  }
  // A render-target destination is written through GL at once, which needs the device thread.
  if (!onDeviceThread() || isCompressed(source->desc.format)) return HD_ERR_INVALIDCALL;
  gl.BindTexture(GL_TEXTURE_2D, destination->glTexture);
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(source->desc.width),
                  static_cast<GLsizei>(source->desc.height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                  source->cpuCopy.data());
  gl.BindTexture(GL_TEXTURE_2D, 0);
  // Binding 0 above left the active unit without its stage texture, so the stages are marked for
  // reapply.
  stagesDirty = 0xFF;
  return HD_OK;
}
