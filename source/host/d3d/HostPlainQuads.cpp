// Plain OpenGL quad loop, the benchmarks' reference.
#define GL_GLEXT_PROTOTYPES 1
#include "host/d3d/HostPlainQuads.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include "host/system/HostSdl.h"

#include <chrono>

#include "host/system/HostClock.h"
#include "host/window/HostWindow.h"

namespace {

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
  if (!glGetString(GL_VERSION)) {
    hostSdl()->GL_DeleteContext(context);
    makeWindowContextCurrent(window);
    return nullptr;
  }
  HostPlainQuads* loop = new HostPlainQuads();
  loop->window = window;
  loop->context = context;
  loop->quads = quads;
  hostSdl()->GL_SetSwapInterval(0);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);

  glGenTextures(1, &loop->texture);
  glBindTexture(GL_TEXTURE_2D, loop->texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  // Vertices: x, y, u, v and a white colour, four per quad.
  loop->vertices = new Vertex[static_cast<size_t>(quads) * 4 + 1];
  const float s = static_cast<float>(size);
  for (int i = 0; i < quads; ++i) {
    float x = positions[2 * i], y = positions[2 * i + 1];
    Vertex* v = &loop->vertices[static_cast<size_t>(i) * 4];
    v[0] = {x, y, 0, 0, 0xFFFFFFFFu};
    v[1] = {x + s, y, 1, 0, 0xFFFFFFFFu};
    v[2] = {x + s, y + s, 1, 1, 0xFFFFFFFFu};
    v[3] = {x, y + s, 0, 1, 0xFFFFFFFFu};
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &loop->vertices[0].x);
  glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &loop->vertices[0].u);
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &loop->vertices[0].colour);
  makeWindowContextCurrent(window);
  return loop;
}

HostPlainQuads::~HostPlainQuads() {
  SDL_Window* sdlWindow = static_cast<SDL_Window*>(window->sdlWindow);
  hostSdl()->GL_MakeCurrent(sdlWindow, static_cast<SDL_GLContext>(context));
  glDeleteTextures(1, &texture);
  hostSdl()->GL_DeleteContext(static_cast<SDL_GLContext>(context));
  makeWindowContextCurrent(window);
  delete[] vertices;
}

void HostPlainQuads::frame() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (quads > 0) glDrawArrays(GL_QUADS, 0, quads * 4);
  window->swapBuffers();
}

void HostPlainQuads::run(int frames, double* wallMs, double* threadCpuMs) {
  hostSdl()->GL_MakeCurrent(static_cast<SDL_Window*>(window->sdlWindow), static_cast<SDL_GLContext>(context));
  frame();
  glFinish();
  const double cpuStart = hostThreadCpuMs();
  const auto start = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) frame();
  glFinish();
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  const double cpu = hostThreadCpuMs() - cpuStart;
  makeWindowContextCurrent(window);
  const double count = frames > 0 ? frames : 1;
  if (wallMs) *wallMs = wall / count;
  if (threadCpuMs) *threadCpuMs = cpu / count;
}

double hostPlainQuadsBench(HostWindow* window, int width, int height, const uint32_t* pixels, int size,
                           const float* positions, int quads, int frames) {
  if (frames < 1) return -1.0;
  HostPlainQuads* loop = HostPlainQuads::create(window, width, height, pixels, size, positions, quads);
  if (!loop) return -1.0;
  double ms = 0;
  loop->run(frames, &ms, nullptr);
  delete loop;
  return ms;
}

void hostFinishDrawing() { glFinish(); }
