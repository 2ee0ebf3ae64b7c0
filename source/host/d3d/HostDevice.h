// A drawing device with the shape, numbering and result codes of the classic Direct3D 9 device,
// built on OpenGL (compatibility profile, fixed function + GLSL programs for pixel shaders).
//
// Conventions kept from that device:
// - matrices are 16 floats, row-major for row vectors (translation in elements 12-14);
// - pixel centres at integer coordinates, depth range 0..1 after projection;
// - y of the render target runs down: row 0 of every surface is the top row;
// - pre-transformed vertices (HD_FVF_XYZRHW) are render-target pixels;
// - results are the device's HRESULT values (HD_OK, HD_ERR_...), printed as such by the log lines.
//
// Threads: objects may be created and locked on any thread (textures in the managed pool keep a CPU copy);
// every call that reaches OpenGL runs on the thread that created the device (the main thread). A managed
// texture is uploaded lazily, when it is first bound after a change.
//
// Where each part is implemented:
// - HostDevice.cpp:          creation, capabilities, format checks, back buffer, present, clear,
//                            viewports, transforms, render states, lights and materials, scenes,
//                            loss/reset, render-target and depth surfaces switching, read-back,
//                            offscreen plain surfaces, HostSurface.
// - HostDeviceTextures.cpp:  HostTexture (managed CPU copy + lazy upload, DXT, render-target
//                            textures with their framebuffers), texture-stage and sampler states,
//                            setTexture.
// - HostDeviceDraw.cpp:      vertex formats, stream sources, HostVertexBuffer, draw calls.
// - HostDeviceShaders.cpp:   HostPixelShader, setPixelShader, pixel-shader constants.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class HostWindow;
class HostDevice;

// ---- Result codes ----------------------------------------------------------------------------------------
using HostResult = int32_t;
constexpr HostResult HD_OK = 0;
constexpr HostResult HD_ERR_OUTOFMEMORY = static_cast<HostResult>(0x8007000E);
constexpr HostResult HD_ERR_WASSTILLDRAWING = static_cast<HostResult>(0x8876021C);
constexpr HostResult HD_ERR_OUTOFVIDEOMEMORY = static_cast<HostResult>(0x8876017C);
constexpr HostResult HD_ERR_DRIVERINTERNALERROR = static_cast<HostResult>(0x88760827);
constexpr HostResult HD_ERR_NOTFOUND = static_cast<HostResult>(0x88760866);
constexpr HostResult HD_ERR_DEVICELOST = static_cast<HostResult>(0x88760868);
constexpr HostResult HD_ERR_DEVICENOTRESET = static_cast<HostResult>(0x88760869);
constexpr HostResult HD_ERR_NOTAVAILABLE = static_cast<HostResult>(0x8876086A);
constexpr HostResult HD_ERR_INVALIDCALL = static_cast<HostResult>(0x8876086C);
inline bool hdFailed(HostResult r) { return r < 0; }

// ---- Formats ---------------------------------------------------------------------------------------------
enum HostFormat : int32_t {
  HD_FMT_UNKNOWN = 0,
  HD_FMT_R8G8B8 = 20,
  HD_FMT_A8R8G8B8 = 21,
  HD_FMT_X8R8G8B8 = 22,
  HD_FMT_R5G6B5 = 23,
  HD_FMT_X1R5G5B5 = 24,
  HD_FMT_A1R5G5B5 = 25,
  HD_FMT_D32 = 71,
  HD_FMT_D15S1 = 73,
  HD_FMT_D24S8 = 75,
  HD_FMT_D24X8 = 77,
  HD_FMT_D24X4S4 = 79,
  HD_FMT_D16 = 80,
  HD_FMT_DXT1 = 0x31545844,  // four characters "DXT1"
  HD_FMT_DXT5 = 0x35545844,  // "DXT5"
};

// Resource kinds asked of checkDeviceFormat.
enum HostResourceType : int32_t { HD_RTYPE_SURFACE = 1, HD_RTYPE_TEXTURE = 3 };

enum HostPool : int32_t { HD_POOL_DEFAULT = 0, HD_POOL_MANAGED = 1, HD_POOL_SYSTEMMEM = 2, HD_POOL_SCRATCH = 3 };

enum HostUsage : uint32_t {
  HD_USAGE_RENDERTARGET = 0x1,
  HD_USAGE_DEPTHSTENCIL = 0x2,
  HD_USAGE_WRITEONLY = 0x8,
  HD_USAGE_DYNAMIC = 0x200,
};

enum HostLockFlags : uint32_t {
  HD_LOCK_READONLY = 0x10,
  HD_LOCK_NOOVERWRITE = 0x1000,
  HD_LOCK_DISCARD = 0x2000,
};

// ---- Creation parameters, capabilities -------------------------------------------------------------------
enum HostSwapEffect : int32_t { HD_SWAPEFFECT_DISCARD = 1, HD_SWAPEFFECT_FLIP = 2, HD_SWAPEFFECT_COPY = 3 };
constexpr uint32_t HD_PRESENT_INTERVAL_DEFAULT = 0;
constexpr uint32_t HD_PRESENT_INTERVAL_ONE = 1;
constexpr uint32_t HD_PRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr uint32_t HD_PRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;

constexpr uint32_t HD_CREATE_MULTITHREADED = 0x4;
constexpr uint32_t HD_CREATE_SOFTWARE_VERTEXPROCESSING = 0x20;
constexpr uint32_t HD_CREATE_HARDWARE_VERTEXPROCESSING = 0x40;

struct HostPresentParameters {
  uint32_t backBufferWidth = 0;
  uint32_t backBufferHeight = 0;
  HostFormat backBufferFormat = HD_FMT_X8R8G8B8;
  uint32_t backBufferCount = 1;
  int32_t multiSampleType = 0;
  uint32_t multiSampleQuality = 0;
  HostSwapEffect swapEffect = HD_SWAPEFFECT_DISCARD;
  HostWindow* deviceWindow = nullptr;
  bool windowed = true;
  bool enableAutoDepthStencil = true;
  HostFormat autoDepthStencilFormat = HD_FMT_D24S8;
  uint32_t flags = 0;
  uint32_t fullScreenRefreshRate = 0;
  uint32_t presentationInterval = HD_PRESENT_INTERVAL_ONE;
};

constexpr uint32_t HD_PTEXTURECAPS_POW2 = 0x2;
constexpr uint32_t HD_PTEXTURECAPS_SQUAREONLY = 0x20;
constexpr uint32_t HD_DEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;
constexpr uint32_t HD_VTXPCAPS_DIRECTIONALLIGHTS = 0x8;

struct HostCaps {
  uint32_t devCaps = 0;
  uint32_t textureCaps = 0;
  uint32_t vertexProcessingCaps = 0;
  uint32_t maxTextureWidth = 0;
  uint32_t maxTextureHeight = 0;
  uint32_t maxActiveLights = 0;
  uint32_t maxSimultaneousTextures = 0;
  uint32_t pixelShaderVersion = 0;  // 0xFFFF0200 for model 2.0
};

struct HostDisplayMode {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t refreshRate = 0;
  HostFormat format = HD_FMT_X8R8G8B8;
};

// ---- Pipeline state numbering ----------------------------------------------------------------------------
enum HostTransformState : int32_t { HD_TS_VIEW = 2, HD_TS_PROJECTION = 3, HD_TS_WORLD = 256 };

enum HostRenderState : int32_t {
  HD_RS_ZENABLE = 7,
  HD_RS_FILLMODE = 8,
  HD_RS_SHADEMODE = 9,
  HD_RS_ZWRITEENABLE = 14,
  HD_RS_ALPHATESTENABLE = 15,
  HD_RS_SRCBLEND = 19,
  HD_RS_DESTBLEND = 20,
  HD_RS_CULLMODE = 22,
  HD_RS_ZFUNC = 23,
  HD_RS_ALPHAREF = 24,
  HD_RS_ALPHAFUNC = 25,
  HD_RS_DITHERENABLE = 26,
  HD_RS_ALPHABLENDENABLE = 27,
  HD_RS_SPECULARENABLE = 29,
  HD_RS_STENCILENABLE = 52,
  HD_RS_STENCILFAIL = 53,
  HD_RS_STENCILZFAIL = 54,
  HD_RS_STENCILPASS = 55,
  HD_RS_STENCILFUNC = 56,
  HD_RS_STENCILREF = 57,
  HD_RS_STENCILMASK = 58,
  HD_RS_STENCILWRITEMASK = 59,
  HD_RS_TEXTUREFACTOR = 60,
  HD_RS_LIGHTING = 137,
  HD_RS_AMBIENT = 139,
  HD_RS_COLORVERTEX = 141,
  HD_RS_NORMALIZENORMALS = 143,
  HD_RS_DIFFUSEMATERIALSOURCE = 145,
  HD_RS_AMBIENTMATERIALSOURCE = 147,
  HD_RS_COLORWRITEENABLE = 168,
  HD_RS_BLENDOP = 171,
  HD_RS_COUNT = 256,
};

enum HostBlend : uint32_t {
  HD_BLEND_ZERO = 1,
  HD_BLEND_ONE = 2,
  HD_BLEND_SRCCOLOR = 3,
  HD_BLEND_INVSRCCOLOR = 4,
  HD_BLEND_SRCALPHA = 5,
  HD_BLEND_INVSRCALPHA = 6,
  HD_BLEND_DESTALPHA = 7,
  HD_BLEND_INVDESTALPHA = 8,
  HD_BLEND_DESTCOLOR = 9,
  HD_BLEND_INVDESTCOLOR = 10,
  HD_BLEND_SRCALPHASAT = 11,
};

enum HostCull : uint32_t { HD_CULL_NONE = 1, HD_CULL_CW = 2, HD_CULL_CCW = 3 };
enum HostCmpFunc : uint32_t {
  HD_CMP_NEVER = 1, HD_CMP_LESS = 2, HD_CMP_EQUAL = 3, HD_CMP_LESSEQUAL = 4,
  HD_CMP_GREATER = 5, HD_CMP_NOTEQUAL = 6, HD_CMP_GREATEREQUAL = 7, HD_CMP_ALWAYS = 8,
};
enum HostStencilOp : uint32_t {
  HD_STENCILOP_KEEP = 1, HD_STENCILOP_ZERO = 2, HD_STENCILOP_REPLACE = 3, HD_STENCILOP_INCRSAT = 4,
  HD_STENCILOP_DECRSAT = 5, HD_STENCILOP_INVERT = 6, HD_STENCILOP_INCR = 7, HD_STENCILOP_DECR = 8,
};
enum HostMaterialSource : uint32_t { HD_MCS_MATERIAL = 0, HD_MCS_COLOR1 = 1, HD_MCS_COLOR2 = 2 };

enum HostTextureStageState : int32_t {
  HD_TSS_COLOROP = 1,
  HD_TSS_COLORARG1 = 2,
  HD_TSS_COLORARG2 = 3,
  HD_TSS_ALPHAOP = 4,
  HD_TSS_ALPHAARG1 = 5,
  HD_TSS_ALPHAARG2 = 6,
  HD_TSS_TEXCOORDINDEX = 11,
  HD_TSS_COUNT = 33,
};
enum HostTextureOp : uint32_t {
  HD_TOP_DISABLE = 1,
  HD_TOP_SELECTARG1 = 2,
  HD_TOP_SELECTARG2 = 3,
  HD_TOP_MODULATE = 4,
  HD_TOP_MODULATE2X = 5,
  HD_TOP_ADD = 7,
};
enum HostTextureArg : uint32_t { HD_TA_DIFFUSE = 0, HD_TA_CURRENT = 1, HD_TA_TEXTURE = 2, HD_TA_TFACTOR = 3 };

enum HostSamplerState : int32_t {
  HD_SAMP_ADDRESSU = 1,
  HD_SAMP_ADDRESSV = 2,
  HD_SAMP_MAGFILTER = 5,
  HD_SAMP_MINFILTER = 6,
  HD_SAMP_MIPFILTER = 7,
  HD_SAMP_COUNT = 14,
};
enum HostTextureAddress : uint32_t { HD_TADDRESS_WRAP = 1, HD_TADDRESS_MIRROR = 2, HD_TADDRESS_CLAMP = 3 };
enum HostTextureFilter : uint32_t { HD_TEXF_NONE = 0, HD_TEXF_POINT = 1, HD_TEXF_LINEAR = 2 };

// Flexible vertex format bits.
constexpr uint32_t HD_FVF_XYZ = 0x002;
constexpr uint32_t HD_FVF_XYZRHW = 0x004;
constexpr uint32_t HD_FVF_NORMAL = 0x010;
constexpr uint32_t HD_FVF_DIFFUSE = 0x040;
constexpr uint32_t HD_FVF_SPECULAR = 0x080;
constexpr uint32_t HD_FVF_TEX1 = 0x100;
constexpr uint32_t HD_FVF_TEX2 = 0x200;

enum HostPrimitiveType : int32_t {
  HD_PT_POINTLIST = 1,
  HD_PT_LINELIST = 2,
  HD_PT_LINESTRIP = 3,
  HD_PT_TRIANGLELIST = 4,
  HD_PT_TRIANGLESTRIP = 5,
  HD_PT_TRIANGLEFAN = 6,
};

constexpr uint32_t HD_CLEAR_TARGET = 0x1;
constexpr uint32_t HD_CLEAR_ZBUFFER = 0x2;
constexpr uint32_t HD_CLEAR_STENCIL = 0x4;

struct HostViewport {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  float minZ = 0.0f, maxZ = 1.0f;
};

struct HostColourValue {
  float r = 0, g = 0, b = 0, a = 0;
};

enum HostLightType : int32_t { HD_LIGHT_POINT = 1, HD_LIGHT_SPOT = 2, HD_LIGHT_DIRECTIONAL = 3 };

struct HostLight {
  HostLightType type = HD_LIGHT_POINT;
  HostColourValue diffuse, specular, ambient;
  float position[3] = {0, 0, 0};
  float direction[3] = {0, 0, 1};
  float range = 0;
  float falloff = 0;
  float attenuation0 = 0, attenuation1 = 0, attenuation2 = 0;
  float theta = 0, phi = 0;
};

struct HostMaterial {
  HostColourValue diffuse, ambient, specular, emissive;
  float power = 0;
};

struct HostLockedRect {
  int32_t pitch = 0;   // bytes from one row to the next
  void* bits = nullptr;
};

struct HostSurfaceDesc {
  HostFormat format = HD_FMT_UNKNOWN;
  HostResourceType type = HD_RTYPE_SURFACE;
  uint32_t usage = 0;
  HostPool pool = HD_POOL_DEFAULT;
  uint32_t width = 0, height = 0;
};

// ---- Objects ---------------------------------------------------------------------------------------------
// Reference counted like the device's interfaces: created with one reference, freed by the last release().
class HostObject {
 public:
  HostObject(const HostObject&) = delete;
  HostObject& operator=(const HostObject&) = delete;
  void addRef() { refs.fetch_add(1); }
  // Returns the references left; deletes the object at 0.
  uint32_t release();
  uint32_t references() const { return refs.load(); }

 protected:
  HostObject() = default;
  virtual ~HostObject() = default;

 private:
  std::atomic<uint32_t> refs{1};
};

class HostTexture;

// A 2D picture the device can draw into or read: the back buffer, a level of a render-target texture,
// a depth-stencil buffer or a CPU-side offscreen plain surface. (HostDevice.cpp)
class HostSurface : public HostObject {
 public:
  enum Kind { BackBuffer, TextureLevel, DepthStencil, OffscreenPlain };

  HostResult getDesc(HostSurfaceDesc* desc) const;
  // Offscreen plain surfaces only (CPU memory, rows top first, 32-bit words for 32-bit formats).
  HostResult lockRect(HostLockedRect* locked, uint32_t flags);
  HostResult unlockRect();

  Kind kind = OffscreenPlain;
  HostDevice* device = nullptr;
  HostSurfaceDesc desc;
  HostTexture* texture = nullptr;       // TextureLevel: the owning texture (holds a reference)
  uint32_t framebuffer = 0;             // GL framebuffer drawing into this surface (BackBuffer, TextureLevel)
  uint32_t renderbuffer = 0;            // GL renderbuffer of a DepthStencil surface
  std::vector<uint32_t> memory;         // OffscreenPlain pixels
  bool locked = false;
  bool countsInDefaultPool = false;     // counted by HostDevice::trackDefaultPool while alive

 protected:
  ~HostSurface() override;
  friend class HostDevice;
};

// One-level 2D texture. (HostDeviceTextures.cpp)
// Managed pool: the pixels live in `cpuCopy`; lock/unlock edit it from any thread and mark it dirty; the GL
// texture is made or refreshed on the device thread when the texture is bound (HostDevice::setTexture).
// Default pool with HD_USAGE_RENDERTARGET: a GL texture with a framebuffer, made at creation (device thread);
// its level-0 surface draws into it, using the device's depth-stencil buffer (depthStencilRenderbuffer()).
class HostTexture : public HostObject {
 public:
  HostResult getLevelDesc(uint32_t level, HostSurfaceDesc* desc);
  HostResult lockRect(uint32_t level, HostLockedRect* locked, uint32_t flags);
  HostResult unlockRect(uint32_t level);
  HostResult getSurfaceLevel(uint32_t level, HostSurface** surface);
  // Device thread: makes the GL texture current on the active unit, uploading a dirty CPU copy first.
  void bindForDrawing();

  HostDevice* device = nullptr;
  HostSurfaceDesc desc;
  std::vector<uint8_t> cpuCopy;  // managed and system-memory pools: 32-bit rows or DXT blocks
  bool dirty = false;
  bool locked = false;
  uint32_t glTexture = 0;
  uint32_t framebuffer = 0;     // render targets
  HostSurface* level0 = nullptr;  // render targets: the cached level-0 surface
  bool uploaded = false;         // the GL texture has storage of the level's size

 protected:
  ~HostTexture() override;
  friend class HostDevice;
};

// Vertex store. (HostDeviceDraw.cpp)
class HostVertexBuffer : public HostObject {
 public:
  HostResult lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
  HostResult unlock();

  HostDevice* device = nullptr;
  uint32_t length = 0;
  uint32_t usage = 0;
  uint32_t fvf = 0;
  HostPool pool = HD_POOL_DEFAULT;
  std::vector<uint8_t> memory;
  bool locked = false;

 protected:
  ~HostVertexBuffer() override;
  friend class HostDevice;
};

// Pixel shader: a linked GL program built from the shader compiler's code. (HostDeviceShaders.cpp)
class HostPixelShader : public HostObject {
 public:
  HostDevice* device = nullptr;
  uint32_t program = 0;
  int32_t constantLocation = -1;
  int32_t constantCount = 0;
  std::vector<uint8_t> code;

 protected:
  ~HostPixelShader() override;
  friend class HostDevice;
};

// ---- The device ------------------------------------------------------------------------------------------
class HostDevice {
 public:
  // ---- HostDevice.cpp ----

  // Adapter queries (no device needed): display mode of the desktop, format checks, capabilities.
  static HostResult getAdapterDisplayMode(HostDisplayMode* mode);
  // usage: 0, HD_USAGE_RENDERTARGET or HD_USAGE_DEPTHSTENCIL; checkFormat is the texture or surface format.
  static HostResult checkDeviceFormat(HostFormat adapterFormat, uint32_t usage, HostResourceType type,
                                      HostFormat checkFormat);
  static HostResult checkDeviceType(HostFormat displayFormat, HostFormat backBufferFormat, bool windowed);
  static HostResult checkDepthStencilMatch(HostFormat adapterFormat, HostFormat renderTargetFormat,
                                           HostFormat depthStencilFormat);
  static HostResult getAdapterCaps(HostCaps* caps);

  // Creates the device on the window's GL context with a back buffer of the parameters' size (the window's own
  // framebuffer when it has that size, else an offscreen one) and a D24S8 depth-stencil buffer. Must run on the
  // main thread.
  static HostResult create(HostWindow* window, uint32_t behaviourFlags, HostPresentParameters* params,
                           HostDevice** device);
  void release();  // destroys the device; every object made by it must be released first

  HostResult getDeviceCaps(HostCaps* caps);
  uint32_t getAvailableTextureMem();
  HostResult getCreationParameters(uint32_t* behaviourFlags);

  HostResult testCooperativeLevel();
  HostResult reset(HostPresentParameters* params);
  HostResult beginScene();
  HostResult endScene();
  // Shows the back buffer: a swap, after a scaled copy when the back buffer is offscreen.
  HostResult present();
  // Clears the current viewport (or the given rectangles inside it) of the current render target.
  HostResult clear(uint32_t rectCount, const int32_t* rects, uint32_t flags, uint32_t colour, float z,
                   uint32_t stencil);
  HostResult setViewport(const HostViewport* viewport);
  HostResult getViewport(HostViewport* viewport);
  HostResult setTransform(HostTransformState state, const float* matrix16);
  HostResult getTransform(HostTransformState state, float* matrix16);
  HostResult setRenderState(HostRenderState state, uint32_t value);
  HostResult getRenderState(HostRenderState state, uint32_t* value);
  HostResult setLight(uint32_t index, const HostLight* light);
  HostResult lightEnable(uint32_t index, bool enable);
  HostResult setMaterial(const HostMaterial* material);

  // Back buffer 0 of swap chain 0 (adds a reference).
  HostResult getBackBuffer(uint32_t swapChain, uint32_t index, HostSurface** surface);
  HostResult getRenderTarget(uint32_t index, HostSurface** surface);
  HostResult setRenderTarget(uint32_t index, HostSurface* surface);
  HostResult getDepthStencilSurface(HostSurface** surface);
  HostResult setDepthStencilSurface(HostSurface* surface);
  HostResult createDepthStencilSurface(uint32_t width, uint32_t height, HostFormat format, HostSurface** surface);
  HostResult createOffscreenPlainSurface(uint32_t width, uint32_t height, HostFormat format, HostPool pool,
                                         HostSurface** surface);
  // Copies a render-target surface (back buffer or texture level) into an offscreen plain surface of the
  // same size, as 32-bit words (alpha 24-31, red 16-23, green 8-15, blue 0-7), rows top first.
  HostResult getRenderTargetData(HostSurface* renderTarget, HostSurface* destination);

  // For draw code: sends pending transforms, viewport, lights and render states to GL. Every draw call
  // runs it first. `pretransformed` selects the pixel mapping of HD_FVF_XYZRHW vertices.
  void prepareDraw(bool pretransformed);
  // The GL renderbuffer of the automatic depth-stencil buffer (render-target framebuffers attach it).
  uint32_t depthStencilRenderbuffer() const;
  // Binds the current render target's framebuffer (GL_FRAMEBUFFER) with the current depth-stencil buffer
  // attached when it covers the target; draw code calls it after binding other framebuffers.
  void bindRenderTargetFramebuffer();
  bool onDeviceThread() const;
  // Another drawer on this GL context (the OpenGL back end) takes GL over: the current render target's
  // framebuffer is bound, a presented frame still in the back buffer is set aside, no program and no sampler
  // objects stay bound, and the device sends its whole state again before its next draw. `foreignDrawing`
  // stays true until the device touches GL again (a draw, a clear, a present, a render-target switch): the
  // other drawer must then take over again before it draws.
  void beginForeignDrawing();
  // The other drawer is done: the device's state goes back to GL now.
  void endForeignDrawing() {
    if (foreignDrawing) takeBackFromForeignDrawing();
  }
  bool foreignDrawing = false;

  // Test switches: the device reports itself lost for `lostChecks` further testCooperativeLevel calls, then
  // not-reset until reset() succeeds; `failingResets` further reset() calls fail with HD_ERR_DEVICELOST.
  void simulateDeviceLoss(int lostChecks, int failingResets = 0);
  bool isLost() const { return lostState != 0; }
  // Default-pool objects alive (render-target textures, default-pool vertex buffers and depth surfaces);
  // reset() fails with HD_ERR_INVALIDCALL while any is alive, as the device it imitates does.
  void trackDefaultPool(int delta) { defaultPoolObjects.fetch_add(delta); }
  int presentedFrames() const { return presentCount; }
  // While on, the last presented frame stays readable with readPresentedFrame, without any copy, until the
  // next drawing into the back buffer (on a window whose swap does not keep its buffer, the back buffer is
  // then the offscreen one).
  void keepPresentedFrame(bool on);
  // From now on, while keeping, the first drawing into the back buffer after a present copies the presented
  // frame aside first, so that it stays readable however much of the next frame is drawn. For the last
  // moments of a window (a copy per frame from here on).
  void holdPresentedFrame();
  // Reads the last presented frame as 32-bit words, rows top first (see getRenderTargetData); false when
  // not keeping, when nothing was presented, or when the back buffer was drawn into since without holding.
  bool readPresentedFrame(std::vector<uint32_t>& pixels, uint32_t* width, uint32_t* height);

  // ---- HostDeviceTextures.cpp ----
  HostResult createTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, HostFormat format,
                           HostPool pool, HostTexture** texture);
  HostResult setTexture(uint32_t stage, HostTexture* texture);
  HostResult setTextureStageState(uint32_t stage, HostTextureStageState state, uint32_t value);
  HostResult setSamplerState(uint32_t sampler, HostSamplerState state, uint32_t value);
  // Copies a system-memory texture into a default-pool one of the same size and format.
  HostResult updateTexture(HostTexture* source, HostTexture* destination);

  // ---- HostDeviceDraw.cpp ----
  HostResult setFVF(uint32_t fvf);
  HostResult createVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, HostPool pool,
                                HostVertexBuffer** buffer);
  HostResult setStreamSource(uint32_t stream, HostVertexBuffer* buffer, uint32_t offset, uint32_t stride);
  HostResult drawPrimitive(HostPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount);
  HostResult drawPrimitiveUP(HostPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                             uint32_t stride);

  // ---- HostDeviceShaders.cpp ----
  // `code` is what d3dx::compileShaderFile produced (an encoded d3dx::ShaderProgram).
  HostResult createPixelShader(const void* code, size_t size, HostPixelShader** shader);
  HostResult setPixelShader(HostPixelShader* shader);
  HostResult setPixelShaderConstantF(uint32_t startRegister, const float* data, uint32_t vector4Count);

  // ---- State (public so that each implementation file reaches what it needs) ----
  HostWindow* window = nullptr;
  HostPresentParameters params;
  uint32_t behaviourFlags = 0;
  HostCaps caps;
  bool inScene = false;
  int lostState = 0;            // 0 fine, 1 lost, 2 lost and resettable
  int lostChecksLeft = 0;
  int failingResetsLeft = 0;
  std::atomic<int> defaultPoolObjects{0};
  int presentCount = 0;

  // Back buffer and its depth-stencil (HostDevice.cpp).
  HostSurface* backBuffer = nullptr;
  HostSurface* autoDepthStencil = nullptr;
  uint32_t backBufferTexture = 0;
  HostSurface* currentRenderTarget = nullptr;  // not referenced: back buffer or a texture level
  HostSurface* currentDepthStencil = nullptr;
  // Direct back buffer: when the window's framebuffer has the back buffer's size (and 8-bit alpha, 24-bit depth,
  // 8-bit stencil), the back buffer IS the window's framebuffer: drawing goes there with y flipped (GL's row 0 is
  // the bottom one) and presenting is a swap. Otherwise it is an offscreen framebuffer (backBufferFramebuffer,
  // colour texture + the automatic depth-stencil) copied, scaled, to the window at present.
  bool directBackBuffer = false;
  bool clipUpperLeft = false;  // GL's clip control origin, upper left while drawing into the window's framebuffer
  int windowBuffersKnown = 0;  // 0 not asked yet, 1 the window's framebuffer has them, 2 it has not
  uint32_t backBufferFramebuffer = 0;
  // The last presented frame (keepPresentedFrame): still in the back buffer (in the window's framebuffer when
  // it was presented from there), or copied aside (holdPresentedFrame) into the kept framebuffer, rows top
  // first.
  uint32_t keptFrameFramebuffer = 0, keptFrameRenderbuffer = 0;
  uint32_t keptFrameWidth = 0, keptFrameHeight = 0;
  bool keepFrames = false;
  bool holdFrames = false;
  bool presentedInBackBuffer = false;
  bool presentedFromWindow = false;
  bool frameKept = false;
  // Called before drawing into the current render target: a presented frame still in the back buffer is
  // copied aside when holding, and is no longer there afterwards.
  void backBufferWillChange() {
    if (presentedInBackBuffer && currentRenderTarget == backBuffer) setPresentedFrameAside();
  }
  void setPresentedFrameAside();
  // The back buffer may be the window's framebuffer: it fits, and a kept frame survives the swap there.
  bool canDrawIntoWindow();

  // Pipeline state shadows; GL receives them in prepareDraw.
  HostViewport viewport;
  float world[16] = {}, view[16] = {}, projection[16] = {};
  bool transformsDirty = true;
  bool lastPretransformed = false;
  bool viewportDirty = true;
  uint32_t renderStates[HD_RS_COUNT] = {};
  HostLight lights[8];
  bool lightEnabled[8] = {};
  bool lightsDirty = true;
  HostMaterial material;
  bool materialDirty = true;

  // Texture stages and samplers (HostDeviceTextures.cpp).
  static constexpr int kStages = 8;
  HostTexture* stageTextures[kStages] = {};
  uint32_t stageStates[kStages][HD_TSS_COUNT] = {};
  uint32_t samplerStates[kStages][HD_SAMP_COUNT] = {};
  uint32_t stagesDirty = 0xFF;  // one bit per stage
  // Test switch: the next that many render-target textures are refused as out of video memory.
  int refuseTargetsOutOfMemory = 0;

  // Vertex input (HostDeviceDraw.cpp).
  uint32_t fvf = 0;
  HostVertexBuffer* streamSource = nullptr;
  uint32_t streamOffset = 0;
  uint32_t streamStride = 0;

  // Pixel shader (HostDeviceShaders.cpp).
  HostPixelShader* pixelShader = nullptr;
  float pixelShaderConstants[32][4] = {};
  bool pixelShaderConstantsDirty = true;

 private:
  HostDevice() = default;
  ~HostDevice();
  HostDevice(const HostDevice&) = delete;
  HostDevice& operator=(const HostDevice&) = delete;
  bool makeBackBuffer();
  void freeBackBuffer();
  bool windowFitsBackBuffer();
  bool makeOffscreenBackBuffer();
  void useDirectBackBuffer(bool direct);
  // The current render target is the window's framebuffer, whose rows run bottom up.
  bool targetFlipped() const { return directBackBuffer && currentRenderTarget == backBuffer; }
  int glRow(int top, int height) const;
  void applyRenderState(HostRenderState state, uint32_t value);
  void takeBackFromForeignDrawing();
  void applyViewport();
  void applyTransforms(bool pretransformed);
  void applyLights();
  void setDefaultStates();
};
