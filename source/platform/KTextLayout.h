// Block layout: cuts a text into paragraphs and lines inside a rectangle, aligns and
// justifies the lines, then measures, draws, places a cursor or hit-tests a point.
#pragma once

#include "platform/KTextFace.h"

enum {
  K_LAYOUT_MEASURE_HEIGHT = 0,
  K_LAYOUT_DRAW = 1,
  K_LAYOUT_DRAW_CLIPPED = 2,
  K_LAYOUT_LOCATE = 3,
  K_LAYOUT_HIT_TEST = 4,
  K_LAYOUT_MEASURE_WIDTH = 5,
};

// Code points kept of one paragraph.
constexpr int K_LAYOUT_LINE_BUFFER = 4094;

struct KTextLayoutJob {
  const void* text = nullptr;  // in the process-wide encoding
  int limit = -1;
  float left = 0, top = 0, right = 0, bottom = 0;
  int alignment = 0;
  float xOffset = 0, yOffset = 0;
  float extra = 0;
  float lineHeight = 0;
  float lineSpacing = 0;
  int mode = K_LAYOUT_MEASURE_HEIGHT;
  int index = -1;  // in: cursor index; out (hit test): the character index or -1
  KTextCallback callback = nullptr;
  void* callbackValue = nullptr;
  float x = 0, y = 0;  // in (hit test): the point; out (locate): the cursor's left and top
  float rightX = 0, bottomY = 0;  // out (locate)
  bool found = false;
};

// Width of the widest line for K_LAYOUT_MEASURE_WIDTH, else the bottom of the last line.
// Leaves the face's space extra at 0.
float layoutTextBlock(KTextFace* face, KTextLayoutJob& job);
