// Reference loop for the quad benchmarks: the same frame as the engine's sprite batch draws, issued straight
// to OpenGL with no device in between, so that the engine's overhead can be measured against it.
#pragma once

#include <cstdint>

class HostWindow;

// Each frame clears the colour buffer to opaque black, draws `quads` alpha-blended, linearly filtered
// `size` x `size` quads of the texture `pixels` (32-bit words, alpha 24-31, red 16-23, green 8-15, blue 0-7)
// at `positions` (x, y pairs, top-left corners, y down) in one client-array draw, and swaps. The loop has a
// GL context of its own on the window: it neither sees nor changes the state of the window's context (the
// device's), and it draws through the same renderer (and its threads). The window's context is current
// again whenever a call returns.
class HostPlainQuads {
 public:
  // The context, the texture and the vertices; null when no context can be made.
  static HostPlainQuads* create(HostWindow* window, int width, int height, const uint32_t* pixels, int size,
                                const float* positions, int quads);
  ~HostPlainQuads();
  HostPlainQuads(const HostPlainQuads&) = delete;
  HostPlainQuads& operator=(const HostPlainQuads&) = delete;

  // One warm-up frame, then `frames` timed frames, waiting for the last. Milliseconds per frame: wall
  // time, and processor time of the calling thread (the renderer's own threads not counted).
  void run(int frames, double* wallMs, double* threadCpuMs);

 private:
  HostPlainQuads() = default;
  void frame();

  HostWindow* window = nullptr;
  void* context = nullptr;
  unsigned texture = 0;
  int quads = 0;
  struct Vertex {
    float x, y, u, v;
    uint32_t colour;
  };
  Vertex* vertices = nullptr;
};

// The loop of HostPlainQuads run once: milliseconds per frame, negative when the window has no usable GL
// context or `frames` < 1.
double hostPlainQuadsBench(HostWindow* window, int width, int height, const uint32_t* pixels, int size,
                           const float* positions, int quads, int frames);

// Waits until the GL work queued so far on this thread's context is done: the benchmark's clock stops there.
void hostFinishDrawing();
