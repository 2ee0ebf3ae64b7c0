// Plain OpenGL quad loop, the benchmark's reference.
#define GL_GLEXT_PROTOTYPES 1
#include "host/d3d/HostPlainQuads.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <vector>

#include "host/window/HostWindow.h"

double hostPlainQuadsBench(HostWindow* window, int width, int height, const uint32_t* pixels, int size,
                           const float* positions, int quads, int frames) {
  if (!window || !glGetString(GL_VERSION) || frames < 1) return -1.0;
  window->setSwapInterval(0);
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

  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

  // Vertices: x, y, u, v and a white colour, four per quad.
  struct Vertex {
    float x, y, u, v;
    uint32_t colour;
  };
  std::vector<Vertex> vertices(static_cast<size_t>(quads) * 4);
  const float s = static_cast<float>(size);
  for (int i = 0; i < quads; ++i) {
    float x = positions[2 * i], y = positions[2 * i + 1];
    Vertex* v = &vertices[static_cast<size_t>(i) * 4];
    v[0] = {x, y, 0, 0, 0xFFFFFFFFu};
    v[1] = {x + s, y, 1, 0, 0xFFFFFFFFu};
    v[2] = {x + s, y + s, 1, 1, 0xFFFFFFFFu};
    v[3] = {x, y + s, 0, 1, 0xFFFFFFFFu};
  }
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  if (quads > 0) {
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &vertices[0].u);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), &vertices[0].colour);
  }

  auto frame = [&] {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    if (quads > 0) glDrawArrays(GL_QUADS, 0, quads * 4);
    window->swapBuffers();
  };
  frame();
  hostFinishDrawing();
  const auto start = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) frame();
  hostFinishDrawing();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDeleteTextures(1, &texture);
  return ms / frames;
}

void hostFinishDrawing() { glFinish(); }
