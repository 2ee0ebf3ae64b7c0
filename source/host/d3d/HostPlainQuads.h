// Reference loop for the quad benchmark: the same frame as the engine's sprite batch draws, issued straight
// to OpenGL with no device in between, so that the engine's overhead can be measured against it.
#pragma once

#include <cstdint>

class HostWindow;

// Draws `frames` frames into the window's default framebuffer after one warm-up frame. Each frame clears the
// colour buffer to opaque black, draws `quads` alpha-blended, linearly filtered `size` x `size` quads of the
// texture `pixels` (32-bit words, alpha 24-31, red 16-23, green 8-15, blue 0-7) at `positions` (x, y pairs,
// top-left corners, y down) in one client-array draw, and swaps. Waits for the last frame, then returns the
// milliseconds per frame (negative when the window has no usable GL context).
double hostPlainQuadsBench(HostWindow* window, int width, int height, const uint32_t* pixels, int size,
                           const float* positions, int quads, int frames);

// Waits until the GL work queued so far on this thread's context is done: the benchmark's clock stops there.
void hostFinishDrawing();
