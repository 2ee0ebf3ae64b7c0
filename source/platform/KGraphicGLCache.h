// The OpenGL renderer's draw-state cache, shared by the graphics and the batches: what GL holds now.
#pragma once

class KBatchGL;

struct KGraphicGLCache {
  unsigned boundTexture = 0xFFFFFFFFu;
  unsigned boundTarget = 0;
  float divisorX = 1, divisorY = 1;  // texture size for 2D textures, 1 for rectangle textures
  unsigned textureTarget = 0;        // the enabled texture target, 0 none
  int blending = -1;
  unsigned sourceBlend = 0, destinationBlend = 0;
  float colour[4] = {1, 1, 1, 1};
  bool colourKnown = false;
  const KBatchGL* arraysOwner = reinterpret_cast<const KBatchGL*>(1);  // the batch whose arrays are installed
  int texCoordsOn = -1;

  void setTexturing(unsigned target);
  void setBlending(bool on, unsigned source, unsigned destination);
  void setColour(float r, float g, float b, float a);
  void installGraphicArrays(const float* positions, const float* texCoords);
};

extern KGraphicGLCache g_glCache;
