// Plain OpenGL quad loop, the benchmarks' reference.
#include "host/d3d/HostPlainQuads.h"

#include "host/window/HostContextGL.h"
#include "host/system/HostSdl.h"

#include <chrono>

#include "host/system/HostClock.h"
#include "host/window/HostWindow.h"

using hostcontext::gl;

namespace {

// Makes the window's own context current again after the loop's context was used.
void makeWindowContextCurrent(HostWindow* window) {
  hostSdl()->GL_MakeCurrent(static_cast<SDL_Window*>(window->sdlWindow), static_cast<SDL_GLContext>(window->glContext));
}

}  // namespace

HostPlainQuads* HostPlainQuads::create(HostWindow* window, int width, int height, const uint32_t* pixels, int size,
                                       const float* positions, int quads) {
  if (!window || !window->sdlWindow || quads < 0) return nullptr;
  SDL_Window* sdlWindow = static_cast<SDL_Window*>(window->sdlWindow);
  SDL_GLContext context = hostSdl()->GL_CreateContext(sdlWindow);  // made current
  if (!context) return nullptr;
  // A null version string is taken as a context that can't draw, so the new context is dropped and
  // the window's context made current again.
  if (!gl.GetString || !gl.GetString(GL_VERSION)) {
    hostSdl()->GL_DeleteContext(context);
    makeWindowContextCurrent(window);
    return nullptr;
  }
  HostPlainQuads* loop = new HostPlainQuads();
  loop->window = window;
  loop->context = context;
  loop->quads = quads;
  // Swap interval 0 keeps buffer swaps from waiting for vertical sync, so frame times measure the
  // drawing.
  hostSdl()->GL_SetSwapInterval(0);
  gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.Viewport(0, 0, width, height);
  gl.MatrixMode(GL_PROJECTION);
  gl.LoadIdentity();
  // Top 0 and bottom height put the origin at the top-left, with y growing downward in pixels.
  gl.Ortho(0, width, height, 0, -1, 1);
  gl.MatrixMode(GL_MODELVIEW);
  gl.LoadIdentity();
  gl.Disable(GL_DEPTH_TEST);
  gl.Disable(GL_CULL_FACE);
  gl.Disable(GL_LIGHTING);

  gl.GenTextures(1, &loop->texture);
  gl.BindTexture(GL_TEXTURE_2D, loop->texture);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
  gl.Enable(GL_TEXTURE_2D);
  // With MODULATE and white vertex colours, the texture's colour and alpha pass unchanged.
  gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  gl.Enable(GL_BLEND);
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  // Vertices: x, y, u, v and a white colour, four per quad.
  loop->vertices = new Vertex[static_cast<size_t>(quads) * 4 + 1];
  const float s = static_cast<float>(size);
  for (int i = 0; i < quads; ++i) {
    float x = positions[2 * i], y = positions[2 * i + 1];
    Vertex* v = &loop->vertices[static_cast<size_t>(i) * 4];
    // A quad at (10, 20) with size 32 gets the corners (10, 20), (42, 20), (42, 52) and (10, 52),
    // with texture coordinates running 0 to 1 across it.
    v[0] = {x, y, 0, 0, 0xFFFFFFFFu};
    v[1] = {x + s, y, 1, 0, 0xFFFFFFFFu};
    v[2] = {x + s, y + s, 1, 1, 0xFFFFFFFFu};
    v[3] = {x, y + s, 0, 1, 0xFFFFFFFFu};
  }
  gl.EnableClientState(GL_VERTEX_ARRAY);
  gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
  gl.EnableClientState(GL_COLOR_ARRAY);
  // The client arrays point into vertices, so those must outlive the context's use of them; the
  // destructor frees them only after deleting the context.
  gl.VertexPointer(2, GL_FLOAT, sizeof(Vertex), &loop->vertices[0].x);
  gl.TexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &loop->vertices[0].u);
  gl.ColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &loop->vertices[0].colour);
  // The loop's context is left not current here, so run makes it current again.
  makeWindowContextCurrent(window);
  return loop;
}

HostPlainQuads::~HostPlainQuads() {
  SDL_Window* sdlWindow = static_cast<SDL_Window*>(window->sdlWindow);
  // Deleting the texture needs the loop's context current.
  hostSdl()->GL_MakeCurrent(sdlWindow, static_cast<SDL_GLContext>(context));
  gl.DeleteTextures(1, &texture);
  hostSdl()->GL_DeleteContext(static_cast<SDL_GLContext>(context));
  makeWindowContextCurrent(window);
  delete[] vertices;
}

void HostPlainQuads::frame() {
  gl.ClearColor(0, 0, 0, 1);
  gl.Clear(GL_COLOR_BUFFER_BIT);
  // With zero quads a frame only clears and swaps.
  if (quads > 0) gl.DrawArrays(GL_QUADS, 0, quads * 4);
  window->swapBuffers();
}

void HostPlainQuads::run(int frames, double* wallMs, double* threadCpuMs) {
  hostSdl()->GL_MakeCurrent(static_cast<SDL_Window*>(window->sdlWindow), static_cast<SDL_GLContext>(context));
  // One frame and a Finish before timing keep first-frame setup and earlier queued work out of the
  // measured time.
  frame();
  gl.Finish();
  const double cpuStart = hostThreadCpuMs();
  const auto start = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) frame();
  // Waiting for the GPU again puts all the work of the drawn frames inside the wall time.
  gl.Finish();
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double cpu = hostThreadCpuMs() - cpuStart;
  makeWindowContextCurrent(window);
  // With 0 frames the totals are divided by 1, which avoids a division by zero.
  const double count = frames > 0 ? frames : 1;
  if (wallMs) *wallMs = wall / count;
  if (threadCpuMs) *threadCpuMs = cpu / count;
}

double hostPlainQuadsBench(HostWindow* window, int width, int height, const uint32_t* pixels, int size,
                           const float* positions, int quads, int frames) {
  // Returns -1 when there are no frames or the loop couldn't be created, and otherwise the mean
  // wall time per frame in milliseconds.
  if (frames < 1) return -1.0;
  HostPlainQuads* loop = HostPlainQuads::create(window, width, height, pixels, size, positions, quads);
  if (!loop) return -1.0;
  double ms = 0;
  loop->run(frames, &ms, nullptr);
  delete loop;
  return ms;
}

// Blocks until the current context has finished all queued GL commands.
void hostFinishDrawing() { gl.Finish(); }
