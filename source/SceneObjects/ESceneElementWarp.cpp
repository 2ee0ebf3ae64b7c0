// The warp grid: an element's picture drawn as up to 10 x 10 cells whose lines sway with the scene's frame
// counter, optionally with darker creases where the picture is compressed.
#include <algorithm>
#include <cmath>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "SceneObjects/HoScene.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoTexture.h"
#include "platform/KBatch.h"
#include "platform/KGraphic.h"

namespace {

// Arrays below hold kMaxCells + 1 lines per axis, since n cells need n + 1 lines.
constexpr int kMaxCells = 10;

// Texture coordinates, screen position and the crease factors of one grid line crossing; factors
// stay 1 when no shading is drawn.
struct GridPoint {
  float u, v, x, y, columnFactor, rowFactor;
};

// Shared buffers overwritten on every call, so one grid is built and drawn at a time.
float g_columnTexture[kMaxCells + 1], g_columnScreen[kMaxCells + 1];
float g_rowTexture[kMaxCells + 1], g_rowScreen[kMaxCells + 1];
GridPoint g_points[kMaxCells + 1][kMaxCells + 1];

}  // namespace

void warpLineFractions(int i, int count, float speed, float amplitude, int frame, float* texture, float* screen) {
  // Each line is phase-shifted by 137 per index so neighbouring lines sway out of step.
  const float f = (static_cast<float>(frame) + static_cast<float>(i) * 137.0f + 1237.0f) * speed;
  const float even = static_cast<float>(i) / static_cast<float>(count);
  if (i == 0)
    *texture = 0;
  else if (i == count)
    *texture = 1;
  else
    *texture = std::clamp(amplitude * 0.026f * tableSin(f * 0.85f) + even, 0.0f, 1.0f);
  *screen = amplitude * 0.01f * tableCos(f * 0.63f) + even;
}

namespace {

// Fills one axis's line fractions; its cell count (1 for fewer than 2 cells).
int axisLines(int cells, float speed, float amplitude, int frame, float* texture, float* screen) {
  // Fewer than two cells gives one still cell covering the whole range on that axis.
  if (cells < 2) {
    texture[0] = screen[0] = 0;
    texture[1] = screen[1] = 1;
    return 1;
  }
  // Counts above 10 are capped so the fixed buffers hold every line.
  const int count = std::min(cells, kMaxCells);
  for (int i = 0; i <= count; i++) warpLineFractions(i, count, speed, amplitude, frame, &texture[i], &screen[i]);
  return count;
}

float creaseFactor(float screenStep, float textureStep, float averageScreen, float averageTexture) {
  // Zero steps or averages give factor 1, no crease.
  if (textureStep == 0 || averageScreen == 0 || averageTexture == 0) return 1;
  float ratio = (screenStep / textureStep) / (averageScreen / averageTexture);
  ratio = std::fmin(ratio, 1.0f);
  // Stretched or average cells (ratio 1 or more) keep 1; ratio 0.75 gives 0.5; ratio 0.5 or less
  // gives 0, the full crease colour.
  return std::clamp(1 - (1 - ratio) * 2, 0.0f, 1.0f);
}

}  // namespace

void ESceneElement::drawWarpGrid(const float* q, float alphaArgument, const float* source) {
  HoApplication* application = HoApplication::instance();
  if (!application || !application->batch) return;
  const int frame = scene ? scene->frameCounter : 0;
  const int columns = axisLines(warp.columns, warp.speedX, warp.amplitudeX, frame, g_columnTexture, g_columnScreen);
  const int rows = axisLines(warp.rows, warp.speedY, warp.amplitudeY, frame, g_rowTexture, g_rowScreen);
  const float u0 = source[0], v0 = source[1], u1 = source[2], v1 = source[3];
  for (int i = 0; i <= columns; i++) {
    // q holds four corners: top-left (0,1), top-right (2,3), bottom-right (4,5), bottom-left
    // (6,7). Each column line is placed on the top and bottom edges; row fractions then
    // interpolate between those points.
    const float topX = q[0] + (q[2] - q[0]) * g_columnScreen[i], topY = q[1] + (q[3] - q[1]) * g_columnScreen[i];
    const float bottomX = q[6] + (q[4] - q[6]) * g_columnScreen[i];
    const float bottomY = q[7] + (q[5] - q[7]) * g_columnScreen[i];
    for (int j = 0; j <= rows; j++) {
      GridPoint& p = g_points[i][j];
      p.u = u0 + (u1 - u0) * g_columnTexture[i];
      p.v = v0 + (v1 - v0) * g_rowTexture[j];
      p.x = topX + (bottomX - topX) * g_rowScreen[j];
      p.y = topY + (bottomY - topY) * g_rowScreen[j];
      p.columnFactor = 1;
      p.rowFactor = 1;
    }
  }

  HoTexture* texture = renderable ? renderable->getTexture() : nullptr;
  // The texture and draw colour are set only when a texture with a graphic exists; the sprites are
  // added either way.
  if (texture && texture->graphic) {
    application->bindBatchTexture(texture, renderable->blendKind);
    texture->graphic->setDrawColour(numberOf(r), numberOf(g), numberOf(b), alphaArgument);
  }
  KBatch* batch = application->batch;

  const int mode = warp.shading;
  // Modes 0 and 1 draw one plain sprite per cell, corners clockwise from the top-left.
  if (mode < 2) {
    for (int i = 0; i < columns; i++)
      for (int j = 0; j < rows; j++) {
        const GridPoint &a = g_points[i][j], &b2 = g_points[i + 1][j], &c = g_points[i + 1][j + 1],
                        &d = g_points[i][j + 1];
        const float points[16] = {a.u, a.v, b2.u, b2.v, c.u, c.v, d.u, d.v, a.x, a.y, b2.x, b2.y, c.x, c.y, d.x, d.y};
        batch->addSpriteToCorners(points);
      }
    return;
  }

  // Crease factors: columns measured on the top row, rows per column.
  const float averageColumnScreen = (q[2] - q[0]) / static_cast<float>(columns);
  const float averageColumnTexture = (u1 - u0) / static_cast<float>(columns);
  const float averageRowScreen = (q[7] - q[1]) / static_cast<float>(rows);
  const float averageRowTexture = (v1 - v0) / static_cast<float>(rows);
  for (int i = 0; i < columns; i++) {
    // A column's factor is measured on the top row and copied down the column; row factors are
    // measured per column line.
    const float factor = creaseFactor(g_points[i + 1][0].x - g_points[i][0].x, g_points[i + 1][0].u - g_points[i][0].u,
                                      averageColumnScreen, averageColumnTexture);
    for (int j = 0; j <= rows; j++) g_points[i][j].columnFactor = factor;
  }
  for (int i = 0; i <= columns; i++)
    for (int j = 0; j < rows; j++)
      g_points[i][j].rowFactor = creaseFactor(g_points[i][j + 1].y - g_points[i][j].y,
                                              g_points[i][j + 1].v - g_points[i][j].v, averageRowScreen,
                                              averageRowTexture);

  // The tint is read as 0xRRGGBB; shade gives white at factor 1, the tint at factor 0, and with
  // tint 0 a factor of 0.5 gives mid grey.
  const float tint[3] = {static_cast<float>((warp.shadingColour >> 16) & 0xFF) / 255.0f,
                         static_cast<float>((warp.shadingColour >> 8) & 0xFF) / 255.0f,
                         static_cast<float>(warp.shadingColour & 0xFF) / 255.0f};
  auto shade = [&](float factor, float* out) {
    for (int k = 0; k < 3; k++) out[k] = (1 - tint[k]) * factor + tint[k];
    out[3] = alphaArgument;
  };
  const float white[4] = {1, 1, 1, alphaArgument};
  for (int i = 0; i < columns; i++)
    for (int j = 0; j < rows; j++) {
      const GridPoint &a = g_points[i][j], &b2 = g_points[i + 1][j], &c = g_points[i + 1][j + 1],
                      &d = g_points[i][j + 1];
      float colours[16];
      // Mode 2 halves each cell vertically: outer edges take column factors, the centre line stays
      // white. The right edge takes the next column's factor, which stays 1 for the last column.
      if (mode == 2) {
        // Split between the left and right column lines.
        const float mu = (a.u + b2.u) * 0.5f;
        const float topX = (a.x + b2.x) * 0.5f, topY = (a.y + b2.y) * 0.5f;
        const float bottomX = (d.x + c.x) * 0.5f, bottomY = (d.y + c.y) * 0.5f;
        float left[4], right[4];
        shade(a.columnFactor, left);
        shade(b2.columnFactor, right);
        const float source1[4] = {a.u, a.v, mu, d.v}, corners1[8] = {a.x, a.y, topX, topY, bottomX, bottomY, d.x, d.y};
        for (int k = 0; k < 4; k++) colours[k] = left[k], colours[4 + k] = white[k], colours[8 + k] = white[k],
                                    colours[12 + k] = left[k];
        batch->addQuadFromArrays(source1, corners1, colours);
        const float source2[4] = {mu, a.v, b2.u, d.v}, corners2[8] = {topX, topY, b2.x, b2.y, c.x, c.y, bottomX, bottomY};
        for (int k = 0; k < 4; k++) colours[k] = white[k], colours[4 + k] = right[k], colours[8 + k] = right[k],
                                    colours[12 + k] = white[k];
        batch->addQuadFromArrays(source2, corners2, colours);
      } else {
        // Split between the top and bottom row lines.
        const float mv = (a.v + d.v) * 0.5f;
        const float leftX = (a.x + d.x) * 0.5f, leftY = (a.y + d.y) * 0.5f;
        const float rightX = (b2.x + c.x) * 0.5f, rightY = (b2.y + c.y) * 0.5f;
        float topLeft[4], topRight[4], bottomLeft[4], bottomRight[4];
        shade(a.rowFactor, topLeft);
        shade(b2.rowFactor, topRight);
        shade(d.rowFactor, bottomLeft);
        shade(c.rowFactor, bottomRight);
        const float source1[4] = {a.u, a.v, b2.u, mv}, corners1[8] = {a.x, a.y, b2.x, b2.y, rightX, rightY, leftX, leftY};
        for (int k = 0; k < 4; k++) colours[k] = topLeft[k], colours[4 + k] = topRight[k], colours[8 + k] = white[k],
                                    colours[12 + k] = white[k];
        batch->addQuadFromArrays(source1, corners1, colours);
        const float source2[4] = {a.u, mv, b2.u, d.v}, corners2[8] = {leftX, leftY, rightX, rightY, c.x, c.y, d.x, d.y};
        for (int k = 0; k < 4; k++) colours[k] = white[k], colours[4 + k] = white[k], colours[8 + k] = bottomRight[k],
                                    colours[12 + k] = bottomLeft[k];
        batch->addQuadFromArrays(source2, corners2, colours);
      }
    }
}
