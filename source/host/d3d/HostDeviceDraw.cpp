// Vertex formats, vertex stores and draw calls of the device: vertices are read from CPU memory through GL
// client arrays laid out by the flexible vertex format.
#include "host/window/HostContextGL.h"

#include <vector>

#include "host/d3d/HostDevice.h"
#include "host/d3d/HostDeviceInternal.h"

using hostcontext::gl;

namespace {

// Byte offsets inside one vertex, derived from a vertex format. An offset of 0 can mean "absent"
// because the position always takes the first 12 or 16 bytes.
struct Layout {
  uint32_t positionFloats = 3;
  uint32_t normalOffset = 0;   // 0: none
  uint32_t diffuseOffset = 0;  // 0: none
  uint32_t textureOffset = 0;
  uint32_t textureSets = 0;
  uint32_t size = 0;
};

// Offsets follow the order position, normal, diffuse, specular, texture sets. Example for XYZ +
// NORMAL + DIFFUSE + one set: position 0..11, normal at 12, diffuse at 24, texture at 28, size 36.
// Specular takes 4 bytes but records no offset, so it is skipped and never fed to GL.
Layout layoutOf(uint32_t fvf) {
  Layout l;
  uint32_t offset = 0;
  if (fvf & HD_FVF_XYZRHW) {
    l.positionFloats = 4;
    offset = 16;
  } else {
    offset = 12;
  }
  if (fvf & HD_FVF_NORMAL) {
    l.normalOffset = offset;
    offset += 12;
  }
  if (fvf & HD_FVF_DIFFUSE) {
    l.diffuseOffset = offset;
    offset += 4;
  }
  if (fvf & HD_FVF_SPECULAR) offset += 4;
  l.textureOffset = offset;
  // Bits 8..11 give 0 to 15 coordinate sets, each two floats (8 bytes).
  l.textureSets = (fvf >> 8) & 0xF;
  offset += 8 * l.textureSets;
  l.size = offset;
  return l;
}

// Turns a primitive count into a vertex count and GL mode. For example, 4 triangles need 12
// vertices as a list but 6 as a strip or fan. An unknown type returns false and leaves both
// outputs untouched.
bool vertexCountOf(HostPrimitiveType type, uint32_t primitives, uint32_t* count, GLenum* mode) {
  switch (type) {
    case HD_PT_POINTLIST: *count = primitives; *mode = GL_POINTS; return true;
    case HD_PT_LINELIST: *count = primitives * 2; *mode = GL_LINES; return true;
    case HD_PT_LINESTRIP: *count = primitives + 1; *mode = GL_LINE_STRIP; return true;
    case HD_PT_TRIANGLELIST: *count = primitives * 3; *mode = GL_TRIANGLES; return true;
    case HD_PT_TRIANGLESTRIP: *count = primitives + 2; *mode = GL_TRIANGLE_STRIP; return true;
    case HD_PT_TRIANGLEFAN: *count = primitives + 2; *mode = GL_TRIANGLE_FAN; return true;
  }
  return false;
}

// Client-array switches, so that a run of draws with one format changes nothing.
struct ArrayState {
  bool normal = false;
  bool colour = false;
  bool texture[HostDevice::kStages] = {};
};
// Mirrors which optional client arrays GL has enabled. It is only valid while nothing else touches
// them, and forgetClientArrays resets it when something has.
ArrayState g_arrays;
// Reused by every pre-transformed draw, so it keeps its largest capacity and costs no allocation
// once grown.
std::vector<float> g_scratch;  // homogeneous positions of pre-transformed vertices

// Calls GL only when the tracked flag differs. For texture arrays the caller must first make the
// right unit client-active.
void setArray(bool& current, bool on, GLenum array) {
  if (current == on) return;
  current = on;
  if (on) gl.EnableClientState(array);
  else gl.DisableClientState(array);
}

}  // namespace

namespace hostdevice {

// Disables every tracked array on every unit without checking the mirror. It then resets the
// mirror so the next draw enables exactly what it needs, and leaves unit 0 client-active as
// drawVertices does.
void forgetClientArrays() {
  gl.DisableClientState(GL_NORMAL_ARRAY);
  gl.DisableClientState(GL_COLOR_ARRAY);
  for (int unit = 0; unit < HostDevice::kStages; unit++) {
    gl.ClientActiveTexture(GL_TEXTURE0 + unit);
    gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  gl.ClientActiveTexture(GL_TEXTURE0);
  g_arrays = ArrayState();
}

}  // namespace hostdevice

namespace {

// base points at the first vertex to draw. A stride of 0 means vertices are packed at the layout's
// size. Device state, shader and texture stages are applied before the arrays are pointed and
// drawn.
HostResult drawVertices(HostDevice* device, HostPrimitiveType type, uint32_t primitives, const uint8_t* base,
                        uint32_t stride) {
  uint32_t count = 0;
  GLenum mode = GL_TRIANGLES;
  // A null base or unknown type is an error even when there are zero primitives.
  if (!base || !vertexCountOf(type, primitives, &count, &mode)) return HD_ERR_INVALIDCALL;
  if (primitives == 0) return HD_OK;
  // Reports success so callers carry on while the device is lost.
  if (device->isLost()) return HD_OK;  // a lost device drops draws
  const uint32_t fvf = device->fvf;
  const Layout layout = layoutOf(fvf);
  if (stride == 0) stride = layout.size;
  const bool pretransformed = (fvf & HD_FVF_XYZRHW) != 0;

  // The shader goes first because the texture-stage setup depends on whether a shader is active.
  device->prepareDraw(pretransformed);
  const bool shader = hostdevice::applyPixelShader(device);
  hostdevice::applyTextureStages(device, shader);

  gl.EnableClientState(GL_VERTEX_ARRAY);
  // Example: (100, 50, 0.5, rhw 0.25) gives w = 4 and (400, 200, 2, 4). GL's divide by w restores
  // (100, 50, 0.5), while the fourth component drives perspective-correct interpolation. An rhw of
  // 0 is treated as w = 1.
  if (pretransformed) {
    // x, y, z, 1/w become the homogeneous (x w, y w, z w, w) so that texturing stays perspective-correct.
    g_scratch.resize(static_cast<size_t>(count) * 4);
    for (uint32_t i = 0; i < count; i++) {
      const float* v = reinterpret_cast<const float*>(base + static_cast<size_t>(i) * stride);
      float w = v[3] != 0.0f ? 1.0f / v[3] : 1.0f;
      float* o = &g_scratch[static_cast<size_t>(i) * 4];
      o[0] = v[0] * w;
      o[1] = v[1] * w;
      o[2] = v[2] * w;
      o[3] = w;
    }
    // Packed 4-float rows, so stride 0. GL reads client arrays when DrawArrays runs, so g_scratch
    // must not change before then.
    gl.VertexPointer(4, GL_FLOAT, 0, g_scratch.data());
  } else {
    // Only the first three floats of each vertex are read.
    gl.VertexPointer(3, GL_FLOAT, static_cast<GLsizei>(stride), base);
  }
  setArray(g_arrays.normal, layout.normalOffset != 0, GL_NORMAL_ARRAY);
  if (layout.normalOffset) gl.NormalPointer(GL_FLOAT, static_cast<GLsizei>(stride), base + layout.normalOffset);
  setArray(g_arrays.colour, layout.diffuseOffset != 0, GL_COLOR_ARRAY);
  if (layout.diffuseOffset) {
    // The diffuse colour is 4 unsigned bytes read in BGRA order.
    gl.ColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(stride), base + layout.diffuseOffset);
  } else {
    // The current colour is used whenever the colour array is off.
    gl.Color4f(1.0f, 1.0f, 1.0f, 1.0f);  // no diffuse colour: opaque white
  }
  for (int unit = 0; unit < HostDevice::kStages; unit++) {
    // The low 16 bits of TEXCOORDINDEX pick the coordinate set. A set the format lacks turns the
    // unit's array off. Example: set 1 reads at textureOffset + 8.
    const uint32_t set = device->stageStates[unit][HD_TSS_TEXCOORDINDEX] & 0xFFFF;
    const bool on = set < layout.textureSets;
    // Avoids switching the client-active unit for units that stay off.
    if (!on && !g_arrays.texture[unit]) continue;
    gl.ClientActiveTexture(GL_TEXTURE0 + unit);
    setArray(g_arrays.texture[unit], on, GL_TEXTURE_COORD_ARRAY);
    if (on) gl.TexCoordPointer(2, GL_FLOAT, static_cast<GLsizei>(stride), base + layout.textureOffset + 8 * set);
  }
  // Unit 0 is the client-active unit the rest of this file assumes.
  gl.ClientActiveTexture(GL_TEXTURE0);
  gl.DrawArrays(mode, 0, static_cast<GLsizei>(count));
  return HD_OK;
}

}  // namespace

// ---- HostVertexBuffer -------------------------------------------------------------------------------------

HostVertexBuffer::~HostVertexBuffer() {
  // Buffers not made by createVertexBuffer have no device and do nothing here. Clearing the stream
  // source makes drawPrimitive fail instead of reading freed memory.
  if (!device) return;
  if (pool == HD_POOL_DEFAULT) device->trackDefaultPool(-1);
  if (device->streamSource == this) device->streamSource = nullptr;
}

// Only one lock may be held at a time, and flags are ignored. A size of 0 locks from offset to the
// end. Example: length 100, offset 80, size 30 ends at 110 and is rejected.
HostResult HostVertexBuffer::lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
  (void)flags;
  if (!data || locked || offset > length || (size && offset + size > length)) return HD_ERR_INVALIDCALL;
  locked = true;
  *data = memory.data() + offset;
  return HD_OK;
}

// drawPrimitive refuses a locked source, so unlock must come before drawing.
HostResult HostVertexBuffer::unlock() {
  if (!locked) return HD_ERR_INVALIDCALL;
  locked = false;
  return HD_OK;
}

// ---- Device: vertex input and draws -----------------------------------------------------------------------

HostResult HostDevice::setFVF(uint32_t format) {
  // Not validated. The layout is derived from it at each draw.
  fvf = format;
  return HD_OK;
}

// Memory starts zero-filled. On any failure *buffer stays null. A default-pool buffer is counted
// here and uncounted by its destructor.
HostResult HostDevice::createVertexBuffer(uint32_t length, uint32_t usage, uint32_t format, HostPool pool,
                                          HostVertexBuffer** buffer) {
  if (!buffer) return HD_ERR_INVALIDCALL;
  *buffer = nullptr;
  if (length == 0 || pool == HD_POOL_SCRATCH) return HD_ERR_INVALIDCALL;
  if (isLost()) return HD_ERR_DEVICELOST;
  HostVertexBuffer* b = new HostVertexBuffer();
  b->device = this;
  b->length = length;
  b->usage = usage;
  b->fvf = format;
  b->pool = pool;
  b->memory.assign(length, 0);
  if (pool == HD_POOL_DEFAULT) trackDefaultPool(1);
  *buffer = b;
  return HD_OK;
}

// Only stream 0 exists. A stride of 0 makes draws use the layout size.
HostResult HostDevice::setStreamSource(uint32_t stream, HostVertexBuffer* buffer, uint32_t offset, uint32_t stride) {
  if (stream != 0) return HD_ERR_INVALIDCALL;
  // Not referenced: a store released while set simply stops being the source (see ~HostVertexBuffer).
  streamSource = buffer;
  streamOffset = offset;
  streamStride = stride;
  return HD_OK;
}

// Bounds are checked in 64 bits so the products cannot wrap. Example: stride 32, startVertex 10, 2
// triangles in a list gives begin 320 and end 512, which must not exceed length.
HostResult HostDevice::drawPrimitive(HostPrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  if (!streamSource || streamSource->locked) return HD_ERR_INVALIDCALL;
  uint32_t count = 0;
  GLenum mode;
  if (!vertexCountOf(type, primitiveCount, &count, &mode)) return HD_ERR_INVALIDCALL;
  const uint64_t stride = streamStride ? streamStride : layoutOf(fvf).size;
  const uint64_t begin = streamOffset + startVertex * stride;
  if (begin + count * stride > streamSource->length) return HD_ERR_INVALIDCALL;
  return drawVertices(this, type, primitiveCount, streamSource->memory.data() + begin,
                      static_cast<uint32_t>(stride));
}

// The caller's memory is passed straight through and cannot be bounds-checked. It is only read
// during this call.
HostResult HostDevice::drawPrimitiveUP(HostPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                       uint32_t stride) {
  return drawVertices(this, type, primitiveCount, static_cast<const uint8_t*>(vertices), stride);
}
