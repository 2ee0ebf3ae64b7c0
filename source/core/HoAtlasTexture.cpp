/*
 * Parses atlas map files into image entries and page textures, and draws atlas images from those
 * pages. HoAtlas::load reads every entry and then fetches one texture per page.
 * HoAtlasTexture::load finds its entry through the application, acquires the page and copies the
 * entry's page position and logical size; unload releases that page. Entry coordinates are
 * logical, with the trimmed margins included. trimQuad cuts those margins from a source quad and
 * its destination and shifts the source onto the page for mapSourceRect and addToBatch, while blit
 * only adds the page offset.
 */
#include "core/HoAtlasTexture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/EFileBuffer.h"
#include "core/ETextLineReader.h"
#include "core/HoApplication.h"
#include "core/HoResourceManager.h"
#include "core/HoStringTable.h"
#include "core/TextNumbers.h"
#include "platform/KGraphic.h"
#include "platform/KSystem.h"

namespace {

// The index of each name is its format code, so the order matters, and kFormatCount must equal the
// array length.
const char* const kFormatNames[] = {"dds", "pvr", "png", "pkm", "tga", "jpg", "bid"};
constexpr int kFormatCount = 7;
// Pages past this are left out (each is a texture fetched at load), so a map line cannot ask for billions.
constexpr int kMaxPages = 256;

// A size plus its trimmed margins, held to the int range.
int withMargins(int size, int before, int after) {
  // Summed in 64 bits so that large margins cannot overflow before the clamp.
  const int64_t sum = int64_t(size) + before + after;
  return static_cast<int>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

// Reads up to `count` integers separated by `separator` from `text`; missing numbers stay 0. Returns the
// rest of the text after the last number read (at the first character that is neither digit nor separator
// nor sign), so a caller can look for a following ':'.
const char* readIntegers(const char* text, char separator, int* out, int count) {
  char field[32];
  for (int i = 0; i < count; i++) {
    int length = 0;
    while (*text && *text != separator && *text != ':' && length < 31) field[length++] = *text++;
    field[length] = 0;
    out[i] = length ? parseInt(field) : 0;
    if (*text != separator) break;
    text++;
  }
  return text;
}

HoResourceManager* managerOf(HoApplication* application) {
  return application ? application->resourceManager : HoResourceManager::current();
}

}  // namespace

int atlasFormatCode(const char* extension) {
  for (int i = 0; i < kFormatCount; i++)
    if (std::strcmp(extension, kFormatNames[i]) == 0) return i;
  return -1;
}

const char* atlasFormatName(int code) {
  return HoStringTable::active()->intern(kFormatNames[code >= 0 && code < kFormatCount ? code : 0]);
}

HoAtlas::HoAtlas(HoApplication* owner, const char* atlasName)
    : name(HoStringTable::active()->intern(atlasName)), application(owner) {}

HoAtlas::~HoAtlas() {
  delete[] pageFormats;
  pages.freeStorage();
  deleteAll();
}

void HoAtlas::load(const char* mapPath) {
  EFileBuffer file;
  if (!file.load(mapPath)) return;
  ETextLineReader reader;
  reader.setText(file.data);
  file.release();
  HoStringTable* strings = HoStringTable::active();
  while (reader.readLine()) {
    char* line = reader.line;
    char* equals = std::strchr(line, '=');
    if (!equals) continue;
    *equals = 0;
    const char* value = equals + 1;
    if (std::strcmp(line, "pages") == 0) {
      // A zero or negative count allocates nothing, so a later "format" line has no array to fill.
      pageCount = parseInt(value);
      if (pageCount > kMaxPages) {
        logWarning("Atlas %s: %d pages, only the first %d are read", name, pageCount, kMaxPages);
        pageCount = kMaxPages;
      }
      if (pageCount > 0) {
        delete[] pageFormats;
        // Value-initialised, so any page not named in a "format" line is dds (code 0).
        pageFormats = new int[pageCount]();
      }
    } else if (std::strcmp(line, "scale") == 0) {
      scale = parseFloat(value);
    } else if (std::strcmp(line, "format") == 0) {
      char extension[16];
      // One comma-separated extension per page, each cut to 15 characters. For example, "png,dds"
      // with pages=3 gives 2, 0, 0, and names past pageCount are ignored.
      for (int page = 0; page < pageCount && pageFormats && *value; page++) {
        int length = 0;
        while (*value && *value != ',') {
          if (length < 15) extension[length++] = *value;
          value++;
        }
        extension[length] = 0;
        if (*value == ',') value++;
        pageFormats[page] = atlasFormatCode(extension);
        if (pageFormats[page] < 0) logWarning("Atlas %s: unknown page format '%s'", name, extension);
      }
    } else {
      // Every other key is an image entry. A repeated key adds a second entry, and name lookups
      // find the first one.
      HoAtlasTextureInfo* entry = new HoAtlasTextureInfo();
      entry->name = strings->intern(line);
      entry->atlas = this;
      int numbers[5] = {};
      const char* rest = readIntegers(value, ',', numbers, 5);
      entry->x = numbers[0];
      entry->y = numbers[1];
      entry->w = numbers[2];
      entry->h = numbers[3];
      entry->page = numbers[4];
      if (const char* colon = std::strchr(rest, ':')) {
        int margins[4] = {};
        readIntegers(colon + 1, ',', margins, 4);
        entry->left = margins[0];
        entry->top = margins[1];
        entry->right = margins[2];
        entry->bottom = margins[3];
        // Width and height become the logical size: a stored width of 30 with left 2 and right 3
        // gives 35.
        entry->w = withMargins(entry->w, entry->left, entry->right);
        entry->h = withMargins(entry->h, entry->top, entry->bottom);
      }
      add(entry);
    }
  }
  HoResourceManager* manager = managerOf(application);
  // Pages are numbered from 1, as in entry->page. So page 3 of atlas ui in png is
  // data/atlas/ui_03.png, held at index 2 of pages. Without a resource manager, no page is
  // fetched.
  for (int page = 1; page <= pageCount && manager; page++) {
    int format = pageFormats ? pageFormats[page - 1] : 0;
    if (format < 0) {
      // No file can be named for an unknown format: the page has no texture and draws nothing.
      pages.add(nullptr);
      continue;
    }
    char pagePath[260];
    std::snprintf(pagePath, sizeof pagePath, "data/atlas/%s_%.2d.%s", name, page, atlasFormatName(format));
    pages.add(manager->getTexture(pagePath, 0, false));
  }
}

void HoAtlasTexture::clear() {
  graphic = nullptr;
  pageX = pageY = 0;
  width = height = 0;
}

void HoAtlasTexture::load(HoResourceManager* manager) {
  HoApplication* app = manager && manager->application ? manager->application : HoApplication::instance();
  HoAtlasTextureInfo* record = app ? app->findAtlasImage(name) : nullptr;
  // A name found in no atlas leaves this texture unchanged.
  if (!record) return;
  HoAtlas* atlas = record->atlas;
  // A page number out of range, or a null page, sets no graphic, but the position and size are
  // still copied.
  if (record->page >= 1 && record->page <= atlas->pageCount && record->page <= atlas->pages.count) {
    HoTexture* page = atlas->pages.data[record->page - 1];
    if (page && manager) {
      // Acquired here and released in unload; the two calls must stay paired.
      manager->acquire(page);
      graphic = page->graphic;
    }
  }
  info = record;
  pageX = static_cast<float>(record->x);
  pageY = static_cast<float>(record->y);
  width = static_cast<float>(record->w);
  height = static_cast<float>(record->h);
}

void HoAtlasTexture::unload(HoResourceManager* manager) {
  if (info && info->page >= 1) {
    HoAtlas* atlas = info->atlas;
    // Mirrors the acquire in load for an entry with a page in range. An entry whose page is below
    // 1 is only logged.
    if (info->page <= atlas->pages.count && manager) manager->release(atlas->pages.data[info->page - 1]);
    info = nullptr;
  } else if (info) {
    logWarning("No AtlasInfo for texture: %s", name);
  }
  clear();
}

bool HoAtlasTexture::trimQuad(float* s, float* d) const {
  if (!info) return false;
  const float L = static_cast<float>(info->left), T = static_cast<float>(info->top);
  const float R = static_cast<float>(info->right), B = static_cast<float>(info->bottom);
  const float W = static_cast<float>(info->w), H = static_cast<float>(info->h);
  // Points: TL 0, TR 1, BR 2, BL 3; x at 2i, y at 2i + 1.
  if (L != 0 || T != 0 || R != 0 || B != 0) {
    // Rejected when both points on the facing side lie in one margin. For example, with W 35 and L
    // 2, a quad whose right edge is at x 1 lies wholly in the left margin.
    if ((s[2] < L && s[4] < L) || (s[0] > W - R && s[6] > W - R) || (s[7] < T && s[5] < T) ||
        (s[1] > H - B && s[3] > H - B))
      return false;
    // The quad covers the whole image. The destination shrinks by the margins divided by the atlas
    // scale: margin 2 at scale 2 moves it 1 unit, and scale 0 counts as 1. The source's far edges
    // shrink by L+R and T+B, so source 0..35 with L 2 and R 3 becomes 0..30.
    if (s[0] <= 0 && s[1] <= 0 && s[4] >= W && s[5] >= H) {
      const float k = info->atlas && info->atlas->scale != 0 ? 1.0f / info->atlas->scale : 1.0f;
      d[0] += L * k, d[6] += L * k, d[2] -= R * k, d[4] -= R * k;
      d[1] += T * k, d[3] += T * k, d[5] -= B * k, d[7] -= B * k;
      s[2] -= L + R, s[4] -= L + R, s[5] -= T + B, s[7] -= T + B;
    } else {
      // Copies of the untrimmed values, because move must read the original corners while d is
      // being changed.
      const float os[8] = {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]};
      const float od[8] = {d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]};
      // Moves corner `a` toward corner `b` by the share f of the destination edge between them.
      auto move = [&](int a, int b, float f) {
        d[2 * a] += f * (od[2 * b] - od[2 * a]);
        d[2 * a + 1] += f * (od[2 * b + 1] - od[2 * a + 1]);
      };
      // axis 0: rows (TL-TR, BL-BR) against L and R; axis 1: columns (TL-BL, TR-BR) against T and B.
      const int near[2][2] = {{0, 3}, {0, 1}};
      const int far[2][2] = {{1, 2}, {3, 2}};
      for (int axis = 0; axis < 2; axis++) {
        const float lead = axis ? T : L, trail = axis ? B : R, size = axis ? H : W;
        for (int line = 0; line < 2; line++) {
          const int a = near[axis][line], b = far[axis][line];
          // Trace on the x axis with W 35, L 2, R 3, source 1..33 and destination 0..320. TL moves
          // right by 1/32 of the edge to 10, TR moves left by (33-32)/32 to 310, and the source
          // becomes 0..30.
          const float va = os[2 * a + axis], vb = os[2 * b + axis], span = vb - va;
          if (va < lead) {
            if (span > 0) move(a, b, (lead - va) / span);
            s[2 * a + axis] = 0;
          } else {
            s[2 * a + axis] = va - lead;
          }
          s[2 * b + axis] = std::min(vb - lead, size - lead - trail);
          if (vb > size - trail && span > 0) move(b, a, (vb - (size - trail)) / span);
        }
      }
    }
  }
  for (int i = 0; i < 4; i++) {
    s[2 * i] += pageX;
    s[2 * i + 1] += pageY;
  }
  return true;
}

bool HoAtlasTexture::mapSourceRect(float* sourceRect, float* quad) {
  // The rectangle becomes the corners TL, TR, BR, BL. The trimmed result is read back from TL and
  // BR, and quad is trimmed in place.
  float s[8] = {sourceRect[0], sourceRect[1], sourceRect[2], sourceRect[1],
                sourceRect[2], sourceRect[3], sourceRect[0], sourceRect[3]};
  if (!trimQuad(s, quad)) return false;
  sourceRect[0] = s[0];
  sourceRect[1] = s[1];
  sourceRect[2] = s[4];
  sourceRect[3] = s[5];
  return true;
}

void HoAtlasTexture::addToBatch(const float* source, const float* destination) {
  float s[8], d[8];
  // Copied so the caller's arrays stay untouched. A quad lying wholly in a margin is dropped.
  std::memcpy(s, source, sizeof s);
  std::memcpy(d, destination, sizeof d);
  if (trimQuad(s, d)) addQuadToApplicationBatch(s, d);
}

void HoAtlasTexture::blit(float sx1, float sy1, float sx2, float sy2, float x1, float y1, float x2, float y2,
                          float opacity, float angle, bool flipX, bool flipY, float pivotX, float pivotY) {
  if (!graphic) return;
  // Untrimmed: only the page offset is added, so the margins are not removed here.
  graphic->drawBlendedStretched(sx1 + pageX, sy1 + pageY, sx2 + pageX, sy2 + pageY, x1, y1, x2, y2, opacity, angle,
                                flipX, flipY, pivotX, pivotY);
}
