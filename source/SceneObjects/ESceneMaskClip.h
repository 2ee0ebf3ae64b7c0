// Crop and mask clipping. A crop element cuts the elements that name it: a plain picture's quads in the sprite
// batch, anything else through the stencil buffer; a mask element clips an element's quad on the CPU and shapes
// it with its own picture as a second texture.
#pragma once

class ESceneElement;
class HoScene;
class KGraphic;

class ESceneMaskClip {
 public:
  // Rebuilds the record from the mask element.
  static void setMask(ESceneElement* mask);
  // Sutherland-Hodgman: `subject` (count points, x, y pairs) clipped against the convex `clip` polygon;
  // writes at most `capacity` points to `out` and returns their number (0 when empty).
  static int clipPolygon(const float* subject, int count, const float* clip, int clipCount, float* out,
                         int capacity);
  // The element quad (TL, TR, BR, BL) clipped against the mask's quad; `out` holds 8 points.
  static int clipQuad(const float* quad, float* out);
  // The quad clipped to the mask, drawn with the element's source rectangle {u0, v0, u1, v1} and the mask's
  // picture as second texture.
  static void drawClipped(KGraphic* graphic, const float* source, const float* quad);
  // Four source points (texture pixels) drawn onto four corners, through the mask.
  static void drawQuad(KGraphic* target, const float* source, const float* corners);
  // `count` vertices {x, y, u, v} drawn as a triangle list, through the mask.
  static void drawPoints(KGraphic* target, const float* vertices, int count);
  // Scene point to the mask's texture pixels.
  static void maskCoordinates(float x, float y, float* u, float* v);

  // The record.
  static ESceneElement* mask;
  static float maskTime;
  static float quad[8];
  static float source[4];
  static float texelsX, texelsY, sine, cosine, k1, k2;
  static KGraphic* graphic;
};

// The stencil crop shared by the drawing code: the crop element whose rectangle is in the stencil buffer.
struct ESceneCrop {
  static ESceneElement* current;
  // Makes the element's crop element current (flushes the batch; the stencil on or off).
  static void apply(ESceneElement* element);
  // Cuts the element's shapes in the sprite batch to its crop element's quad instead (no stencil, no flush;
  // a stencil crop in force ends); false when the batch cannot cut. clearBatchClip ends the cut.
  static bool clipBatch(ESceneElement* element);
  static void clearBatchClip();
  // Writes a filled quad into the stencil buffer and leaves the test passing only inside it.
  static void beginStencilMask(const float* quad);
  // Switches the stencil test off.
  static void end();
};
