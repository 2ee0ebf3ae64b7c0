/*
 * Lays out a text as wrapped lines between job.left and job.right and, by job.mode, draws, draws
 * clipped with a cursor callback, locates a character, hit-tests a point or measures width or
 * height. Each paragraph, up to a line feed, is decoded from the process-wide encoding into a
 * UTF-32 buffer; cutLine picks each line's end, and the face gets that slice by a temporary
 * terminator written after it. Justification works through per-line extra or the face's space
 * extra, which is reset to 0 on every return.
 */
#include "platform/KTextLayout.h"

#include <algorithm>

#include "platform/KTextEncoding.h"

namespace {

// Only space and tab count as blanks; other whitespace never gives a break.
inline bool isBlank(uint32_t c) { return c == ' ' || c == '\t'; }

struct Line {
  int start;  // first stored character
  int end;    // one past the last drawn character
  int next;   // first character of the following line
  // May grow to the widest single character when that exceeds the block.
  float blockWidth;
};

// Finds where the line starting at `start` ends (fitting, break candidates, blanks).
Line cutLine(KTextFace* face, const uint32_t* chars, int count, int start, float blockWidth, float extra,
             int alignment, bool breakAnywhere) {
  // Example: block 30, each advance 10, text "ab cd": the blank at 2 becomes the candidate, the
  // loop stops after 'c' at width 40, the line ends at 2 and the next begins at 3.
  Line line{start, count, count, blockWidth};
  float width = 0;
  int candidate = -1;
  int j = start;
  while (width <= line.blockWidth && j < count) {
    uint32_t c = chars[j];
    if (breakAnywhere || isBlank(c)) candidate = j;
    float advance = face->charAdvance(c, extra);
    // Widening the block to one character keeps a character wider than the block on a line by
    // itself.
    if (advance > line.blockWidth) line.blockWidth = advance;
    width += advance;
    j++;
  }
  int breakAt = count;
  if (width > line.blockWidth) {
    if (candidate < 0) {
      // A word wider than the block keeps its own line; the words after it wrap as usual.
      for (candidate = j; candidate < count && !isBlank(chars[candidate]); candidate++) {
      }
    }
    breakAt = candidate;
  }
  line.end = breakAt;
  line.next = breakAt;
  // Trailing blanks are dropped from the drawn part and leading blanks skipped for the next line,
  // unless blanks are kept.
  if (alignment != K_ALIGN_JUSTIFY_ANYWHERE_KEEP_BLANKS) {
    while (line.end > start && isBlank(chars[line.end - 1])) line.end--;
    while (line.next < count && isBlank(chars[line.next])) line.next++;
  }
  // Without this a line of only blanks would loop forever.
  if (line.next <= start) line.next = start + 1;  // always make progress
  return line;
}

}  // namespace

float layoutTextBlock(KTextFace* face, KTextLayoutJob& job) {
  // One slot beyond the buffer holds the terminator written at chars[count].
  uint32_t chars[K_LAYOUT_LINE_BUFFER + 1];
  const int encoding = textEncodingInUse();
  const int alignment = job.alignment;
  const bool breakAnywhere = textBreaksAnywhere() || alignment == K_ALIGN_JUSTIFY_ANYWHERE ||
                             alignment == K_ALIGN_JUSTIFY_ANYWHERE_KEEP_BLANKS || alignment == K_ALIGN_CENTRE_ANYWHERE;
  const bool justify = alignment >= K_ALIGN_JUSTIFY && alignment <= K_ALIGN_JUSTIFY_ANYWHERE_KEEP_BLANKS;
  const bool centre = alignment == K_ALIGN_CENTRE || alignment == K_ALIGN_CENTRE_ANYWHERE;
  const bool widestOfAll = job.mode == K_LAYOUT_MEASURE_WIDTH;
  const bool widestOfAligned = alignment == K_ALIGN_RIGHT || centre;
  const float blockWidth = job.right - job.left;
  float lineTop = job.top;
  float widest = 0;
  int limit = job.limit;
  int position = 0;
  int charsBefore = 0;  // decoded characters of the earlier paragraphs
  bool textEnded = job.text == nullptr;
  job.found = false;
  if (job.mode == K_LAYOUT_HIT_TEST) job.index = -1;

  while (true) {
    // One paragraph: up to a line feed or the end of the text.
    int count = 0;
    int decoded = 0;
    while (!textEnded) {
      uint32_t c = decodeChar(encoding, job.text, &position, true);
      if (c == 0) {
        textEnded = true;
        break;
      }
      decoded++;
      if (c == '\n') break;
      // Control characters and BOM are dropped and characters beyond the buffer cut off, but
      // decoded still counts them for charsBefore.
      if (c >= 32 && c != 0xFEFF && count < K_LAYOUT_LINE_BUFFER) chars[count++] = c;
    }
    chars[count] = 0;

    int i = 0;
    do {
      Line line = cutLine(face, chars, count, i, blockWidth, job.extra, alignment, breakAnywhere);
      const int lineChars = line.end - i;
      const bool lastLine = line.next >= count;
      uint32_t* lineText = chars + i;
      // The overwritten character must come back before cutLine reads the next line.
      const uint32_t saved = chars[line.end];
      chars[line.end] = 0;
      const float lineWidth = face->measureText(lineText, job.extra, 1, K_ENCODING_UTF32);

      float lineExtra = job.extra;
      float spaceExtra = 0;
      // Only lines with at least two stored characters after them are stretched; e.g. five
      // characters, width 40, block 48 gives each gap 8 / 4 = 2 extra.
      if (justify && line.end <= count - 2) {
        if (breakAnywhere && lineChars > 1) {
          lineExtra += (line.blockWidth - lineWidth) / float(lineChars - 1);
        } else {
          int spaces = int(std::count(lineText, lineText + lineChars, uint32_t(' ')));
          if (spaces > 0) spaceExtra = (line.blockWidth - lineWidth) / float(spaces);
        }
      }
      float lineX = job.left;
      if (alignment == K_ALIGN_RIGHT)
        lineX = job.right - lineWidth;
      else if (centre)
        lineX = job.left + (blockWidth - lineWidth) / 2;
      if (widestOfAll || widestOfAligned) widest = std::max(widest, lineWidth);
      if (job.mode != K_LAYOUT_MEASURE_HEIGHT) face->setSpaceExtra(spaceExtra);

      // Cursor within this line, counted from the line's start.
      const int cursor = job.index - charsBefore - i;
      // The place after the last character belongs to a line only at the paragraph's end;
      // elsewhere it is the next line's start.
      const bool cursorInLine = job.index >= 0 && cursor >= 0 && (cursor < lineChars || (cursor == lineChars && lastLine));
      const float lineY = float(int(lineTop)) + job.yOffset;

      switch (job.mode) {
        case K_LAYOUT_DRAW:
          if (limit < 0) {
            face->drawTextLeftF(lineText, lineX, lineTop, lineExtra, 1, K_ENCODING_UTF32);
          } else if (limit > i) {
            uint32_t cut = 0;
            int cutAt = std::min(line.end, limit);
            std::swap(cut, chars[cutAt]);
            face->drawTextLeftF(lineText, lineX, lineTop, lineExtra, 1, K_ENCODING_UTF32);
            chars[cutAt] = cut;
          }
          break;
        case K_LAYOUT_DRAW_CLIPPED:
          // Only lines that overlap the clip vertically reach the face.
          if (lineY + float(int(job.lineHeight)) >= job.top && lineY < job.bottom)
            face->drawTextWithCallbackF(lineText, job.left, job.top, job.right, job.bottom,
                                        lineX - job.left + job.xOffset, lineY - job.top, lineExtra,
                                        cursorInLine ? cursor : -1, job.callback, job.callbackValue,
                                        K_ENCODING_UTF32);
          break;
        case K_LAYOUT_LOCATE:
          if (cursorInLine && !job.found) {
            float left = 0, right = 0;
            face->locateCharF(lineText, job.left, job.right, lineX - job.left + job.xOffset, lineExtra, cursor, &left,
                              &right, K_ENCODING_UTF32);
            job.x = left;
            job.rightX = right;
            job.y = lineY - float(int(job.top));
            job.bottomY = job.y + job.lineHeight;
            job.found = true;
          }
          break;
        case K_LAYOUT_HIT_TEST: {
          const float hitTop = lineY - float(int(job.top));
          // The hit band includes the spacing below the line, so points between lines hit the
          // upper one.
          if (job.y >= hitTop && job.y < hitTop + job.lineHeight + job.lineSpacing) {
            int hit = face->charIndexAtXF(lineText, job.left, job.right, lineX - job.left + job.xOffset, lineExtra,
                                          job.x, true, K_ENCODING_UTF32);
            job.index = hit < 0 ? -1 : charsBefore + i + hit;
            chars[line.end] = saved;
            face->setSpaceExtra(0);
            // Returns the hit line's top right away after restoring the buffer and space extra.
            return lineTop;
          }
          break;
        }
        default:
          break;
      }
      chars[line.end] = saved;
      lineTop += job.lineHeight + job.lineSpacing;
      i = line.next;
    } while (i < count);

    if (limit > 0) limit = std::max(0, limit - count);
    charsBefore += decoded;
    if (textEnded) break;
  }

  face->setSpaceExtra(0);
  if (job.mode == K_LAYOUT_MEASURE_WIDTH) return widest;
  // The bottom of the last line, without spacing after it.
  return lineTop - job.lineSpacing;
}
