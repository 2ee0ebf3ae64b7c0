// Glyph tables made in memory and a face that records what the layout asks it to draw.
#pragma once

#include <string>
#include <vector>

#include "platform/KBatch.h"
#include "platform/KGraphic.h"
#include "platform/KPixelImage.h"
#include "platform/KTextEncoding.h"
#include "platform/KTrueText.h"

namespace texttest {

// One row of a glyph table; ktextText prints the ten fields in this order, separated by spaces.
struct GlyphLine {
  int code, x1, y1, x2, y2, advance, height, page, offsetX, offsetY;
};

// Builds a whole table: a header of "%ktext", the version, the page count, the row count and extra
// words, ending in "\r\n", then one "\n"-ended row per glyph. One glyph {65, 12, 0, 20, 19, 10,
// 20, 0, 1, 2} with the defaults gives "%ktext 2 1 1 trailing words\r\n65 12 0 20 19 10 20 0 1
// 2\n".
inline std::string ktextText(const std::vector<GlyphLine>& lines, int pages = 1, int version = 2) {
  std::string text = "%ktext " + std::to_string(version) + " " + std::to_string(pages) + " " +
                     std::to_string(lines.size()) + " trailing words\r\n";
  for (const GlyphLine& g : lines) {
    // Ten ints of at most 11 characters each, plus nine spaces, a newline and the terminator, need
    // at most 121 bytes, well inside 256.
    char line[256];
    snprintf(line, sizeof line, "%d %d %d %d %d %d %d %d %d %d\n", g.code, g.x1, g.y1, g.x2, g.y2, g.advance, g.height,
             g.page, g.offsetX, g.offsetY);
    text += line;
  }
  return text;
}

// Space, then the given characters, each `advance` wide in a row of 12x20 cells, font height 20.
inline std::vector<GlyphLine> evenGlyphs(const std::string& chars, int advance = 10) {
  std::vector<GlyphLine> lines;
  // The space has an empty rectangle at 0, 0 but the same advance and height as every other glyph.
  lines.push_back({' ', 0, 0, 0, 0, advance, 20, 0, 0, 0});
  // Cells start at 12 and step by 12, and each glyph's rectangle is 8 wide and 19 tall inside its
  // cell. For "ab", 'a' gets 12..20 and 'b' gets 24..32, both on page 0 with offsets 1 and 2.
  int x = 12;
  for (char c : chars) {
    lines.push_back({c, x, 0, x + 8, 19, advance, 20, 0, 1, 2});
    x += 12;
  }
  return lines;
}

// Parses the table into face, with the given page count written into the header. The page and
// glyph counts the parser reports are thrown away, leaving only success or failure.
inline bool loadFace(KTrueText& face, const std::vector<GlyphLine>& lines, int pages = 1) {
  std::string text = ktextText(lines, pages);
  int pageCount = 0, glyphCount = 0;
  return face.parseGlyphTable(text.data(), text.size(), &pageCount, &glyphCount);
}

// Reads 32-bit units up to the first zero, so text must be a zero-terminated UTF-32 string.
inline std::u32string utf32(const void* text) {
  std::u32string out;
  for (const uint32_t* p = static_cast<const uint32_t*>(text); *p; p++) out += char32_t(*p);
  return out;
}

// Records the lines the block layout draws.
class RecordingFace : public KTrueText {
 public:
  // One draw call: the string, where it went, its extra spacing, the face's spaceExtra() at that
  // moment and the cursor index, which stays -1 for drawTextLeftF because that call has none.
  struct Drawn {
    std::u32string text;
    float x, y, extra, spaceExtra;
    int cursor = -1;
  };
  std::vector<Drawn> drawn;

  // Fails the test unless layout hands over UTF-32, then stores the call; the fifth float is not
  // recorded.
  void drawTextLeftF(const void* text, float x, float y, float extra, float, int encoding) override {
    EXPECT_EQ(encoding, K_ENCODING_UTF32);
    drawn.push_back({utf32(text), x, y, extra, spaceExtra()});
  }
  // Stores the start point as clipLeft + scrollX and clipTop + offsetY. The clip's size, the
  // callback and its data are not recorded.
  void drawTextWithCallbackF(const void* text, float clipLeft, float clipTop, float, float, float scrollX,
                             float offsetY, float extra, int cursorIndex, KTextCallback, void*, int) override {
    drawn.push_back({utf32(text), clipLeft + scrollX, clipTop + offsetY, extra, spaceExtra(), cursorIndex});
  }
};


// A page graphic of a given size that remembers the colour and blend mode set on it.
class FakePage : public KGraphic {
 public:
  // imageWidth and textureWidth both report the given width, likewise for the height, while
  // texCoordWidth and texCoordHeight report 1.
  FakePage(float width, float height) : width_(width), height_(height) {}
  // -1 in every channel, like blendMode's -1, means no call has set it yet; setDrawColour and
  // setBlendMode overwrite them.
  float colour[4] = {-1, -1, -1, -1};
  int blendMode = -1;
  // Loading always succeeds without reading anything. Render targets, back-buffer grabs and screen
  // reads always fail, and every draw call does nothing.
  bool loadImageFile(const char*, int) override { return true; }
  bool loadImageMemory(const char*, const unsigned char*, size_t, int) override { return true; }
  bool createFromPixels(const uint32_t*, int, int, bool, bool) override { return true; }
  void release() override {}
  bool createRenderTarget(int, int, bool, bool, bool) override { return false; }
  void requestTargetClear() override {}
  void startRenderToTarget() override {}
  void endRenderToTarget() override {}
  bool takeContentLost() override { return false; }
  bool grabBackBuffer(KPixelFilter) override { return false; }
  uint32_t* copyPixelsOut() override { return nullptr; }
  float imageWidth() override { return width_; }
  float imageHeight() override { return height_; }
  float textureWidth() override { return width_; }
  float textureHeight() override { return height_; }
  void setSmoothing(bool) override {}
  void setBlendMode(int mode) override { blendMode = mode; }
  void setBlendFactors(int, int) override {}
  void setWrapMode(int) override {}
  void setDrawColour(float r, float g, float b, float a) override {
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = a;
  }
  void drawPoint(float, float, float, float, float, float) override {}
  void drawLineSegment(float, float, float, float, float, float, float, float) override {}
  void fillRectangle(float, float, float, float, float, float, float, float) override {}
  void fillQuadrilateral(float, float, float, float, float, float, float, float, float, float, float, float) override {}
  void drawOpaque(float, float, float, float, int16_t, int16_t, bool, bool) override {}
  void drawOpaqueTransformed(float, float, float, float, int16_t, int16_t, float, float, bool, bool, float,
                             float) override {}
  void drawBlended(float, float, float, float, int16_t, int16_t, bool, bool) override {}
  void drawBlendedTransformed(float, float, float, float, int16_t, int16_t, float, float, float, bool, bool, float,
                              float) override {}
  void drawBlendedToCorners(float, float, float, float, float, float, float, float, float, float, float, float, float,
                            float, float, float) override {}
  void drawBlendedStretched(float, float, float, float, float, float, float, float, float, float, bool, bool, float,
                            float) override {}
  void drawOpaqueAt(float, float, float, float, float, float, bool, bool) override {}
  void drawOpaqueTransformedAt(float, float, float, float, float, float, float, float, bool, bool, float,
                               float) override {}
  void drawBlendedAt(float, float, float, float, float, float, bool, bool) override {}
  void drawBlendedTransformedAt(float, float, float, float, float, float, float, float, float, bool, bool, float,
                                float) override {}
  void drawMasked(float, float, float, float, KGraphic*, float, float, float, float, float, float, float, float, bool,
                  bool) override {}
  void drawPolygon(const float*, const float*, int) override {}
  void drawMaskedPolygon(KGraphic*, const float*, const float*, const float*, int) override {}
  float texCoordWidth() override { return 1; }
  float texCoordHeight() override { return 1; }
  uintptr_t nativeTexture() override { return 0; }
  KPixelImage& image() override { return image_; }
  bool readScreenRegion(int, int, int, int, uint32_t*) override { return false; }

 private:
  float width_, height_;
  KPixelImage image_;
};

// A face whose pages are fake graphics, drawing into a recording batch.
class PagedFace : public KTrueText {
 public:
  // Puts a new fake page at index and deletes the graphic that was there before, so index must be
  // a valid slot of pages_. The face keeps the pointer; the caller uses the returned one to read
  // the colour and blend mode the face set.
  FakePage* addPage(int index, float width = 256, float height = 256) {
    auto* page = new FakePage(width, height);
    delete pages_[index];
    pages_[index] = page;
    return page;
  }
};

// Records the sprites a face adds to the shared batch.
class RecordingBatch : public KBatch {
 public:
  // One sprite as the face queued it: the graphic last passed to beginWith, the source rectangle,
  // the screen position and the opacity.
  struct Sprite {
    KGraphic* graphic;
    float sx1, sy1, sx2, sy2, x, y, opacity;
  };
  std::vector<Sprite> sprites;
  std::vector<std::vector<float>> corners;
  // flushes counts flushQuads calls; current is the graphic of the batch in progress and stays
  // null until beginWith.
  int flushes = 0;
  KGraphic* current = nullptr;

  bool reserveQuads(int) override { return true; }
  bool reserveVertices(int, int) override { return true; }
  void releaseVertices() override {}
  void beginWith(KGraphic* graphic) override { current = graphic; }
  void flushQuads() override { flushes++; }
  void addColouredTriangle(float, float, float, float, float, float, float, float, float, float) override {}
  void addColouredRectangle(float, float, float, float, float, float, float, float) override {}
  void addSpriteFlipped(float, float, float, float, float, float, bool, bool) override {}
  void addSpriteTransformed(float, float, float, float, float, float, float, float, float, bool, bool, float,
                            float) override {}
  // Any zoom other than 1 fails the test; the two trailing floats are ignored.
  void addSpriteScaled(float sx1, float sy1, float sx2, float sy2, float x, float y, float zoom, float opacity, float,
                       float) override {
    EXPECT_EQ(zoom, 1.0f);
    sprites.push_back({current, sx1, sy1, sx2, sy2, x, y, opacity});
  }
  void addQuadFromArrays(const float*, const float*, const float*) override {}
  // Keeps a copy of the 16 floats at points.
  void addSpriteToCorners(const float* points) override { corners.emplace_back(points, points + 16); }
  void addProjectedTriangle(const float*, const float*) override {}
  void addShadedProjectedTriangle(const float*, const float*) override {}
  void addTintedProjectedTriangle(const float*, const float*) override {}
  void lockVertices() override {}
  void setVertex(int, float, float, float, float, float, float, float, float) override {}
  void unlockVertices() override {}
  void drawVertexRange(int, int, KGraphic*) override {}
  bool takeContentLost() override { return false; }
};

}  // namespace texttest
