/*
 * Parses a text atlas into pages and regions. The text is split into line views over the caller's
 * buffer, so parsing must finish inside readText. A page starts with a name line followed by key:
 * value entries, of which only size is used. Region blocks follow until a blank line, and the next
 * non-blank line names another page. Errors carry the 1-based line number. The hooks read files
 * and create textures; the destructor passes each page to the disposePageTexture hook stored at
 * read time.
 */
#include "spine/Atlas.h"

#include <cstdlib>

#include "spine/TextParsing.h"

namespace skel {
namespace {

// This is the bound for every number: sizes, positions, offsets and index.
constexpr int kMaxPageSide = 65536;

// One "key: a, b, c, d" line.
struct Entry {
  std::string_view key;
  std::string_view values[4];
  int count = 0;
};

// Any non-blank line containing a colon counts as an entry, so a name line must not contain one.
bool isEntry(std::string_view line) {
  line = trimText(line);
  return !line.empty() && line.find(':') != std::string_view::npos;
}

// Example: "bounds: 2, 4, 30, 40" gives the key bounds and 4 values. Text after a fourth comma is
// dropped, and an empty value part still yields one empty value.
Entry splitEntry(std::string_view line) {
  Entry entry;
  line = trimText(line);
  const size_t colon = line.find(':');
  entry.key = trimText(line.substr(0, colon));
  std::string_view rest = line.substr(colon + 1);
  while (entry.count < 4) {
    const size_t comma = rest.find(',');
    entry.values[entry.count++] = trimText(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return entry;
}

class Parser {
 public:
  Parser(const char* text, size_t length, std::string* error) : error_(error) {
    std::string_view all(text, length);
    // Splitting stops when the view is empty, so a trailing newline adds no empty last line.
    while (!all.empty()) {
      const size_t end = all.find('\n');
      lines_.push_back(all.substr(0, end));
      if (end == std::string_view::npos) break;
      all.remove_prefix(end + 1);
    }
  }

  bool fail(size_t line, const std::string& what) {
    if (error_) *error_ = "atlas line " + std::to_string(line + 1) + ": " + what;
    return false;
  }

  // `count` whole numbers of the entry, each within -limit..limit.
  bool numbers(size_t line, const Entry& entry, int count, int limit, int* out) {
    // Too few values fail; any values beyond count are ignored.
    if (entry.count < count) return fail(line, std::string(entry.key) + " needs " + std::to_string(count) + " numbers");
    for (int i = 0; i < count; i++)
      if (!parseWholeNumber(entry.values[i], limit, &out[i]))
        return fail(line, "bad number in " + std::string(entry.key));
    return true;
  }

  bool parse(Atlas* atlas, const std::string& folder, const FileHooks& hooks) {
    size_t i = 0;
    const size_t n = lines_.size();
    while (i < n) {
      if (trimText(lines_[i]).empty()) {
        i++;
        continue;
      }
      if (isEntry(lines_[i])) return fail(i, "an entry before any page name");
      auto page = std::make_unique<AtlasPage>();
      page->name = std::string(trimText(lines_[i]));
      const size_t pageLine = i++;
      // Page entries with any key other than size are skipped.
      for (; i < n && isEntry(lines_[i]); i++) {
        const Entry entry = splitEntry(lines_[i]);
        if (entry.key == "size") {
          int size[2];
          if (!numbers(i, entry, 2, kMaxPageSide, size)) return false;
          page->width = size[0];
          page->height = size[1];
        }
      }
      // A page without a positive width and height is rejected.
      if (page->width <= 0 || page->height <= 0) return fail(pageLine, "page '" + page->name + "' has no size");
      const std::string path = folder.empty() ? page->name : folder + "/" + page->name;
      if (hooks.createPageTexture) hooks.createPageTexture(page.get(), path.c_str());
      AtlasPage* current = page.get();
      atlas->pages.push_back(std::move(page));
      // Each region call consumes the region's name and entries and advances i. A blank line ends
      // the page.
      while (i < n && !trimText(lines_[i]).empty()) {
        if (!region(i, current, atlas)) return false;
      }
    }
    return true;
  }

  bool region(size_t& i, AtlasPage* page, Atlas* atlas) {
    AtlasRegion region;
    region.page = page;
    region.name = std::string(trimText(lines_[i]));
    const size_t regionLine = i++;
    bool hasPlace = false, hasOriginal = false;
    // Unknown keys are ignored, and later keys overwrite earlier ones; for example, bounds after
    // xy replaces the position.
    for (; i < lines_.size() && isEntry(lines_[i]); i++) {
      const Entry entry = splitEntry(lines_[i]);
      int v[4];
      if (entry.key == "rotate") {
        const std::string_view value = entry.values[0];
        if (value == "true" || value == "90") region.rotate = true;
        else if (value == "false" || value == "0") region.rotate = false;
        else return fail(i, "bad rotate value");
      } else if (entry.key == "xy") {
        if (!numbers(i, entry, 2, kMaxPageSide, v)) return false;
        region.x = v[0];
        region.y = v[1];
        hasPlace = true;
      } else if (entry.key == "size") {
        if (!numbers(i, entry, 2, kMaxPageSide, v)) return false;
        region.width = v[0];
        region.height = v[1];
      } else if (entry.key == "bounds") {
        if (!numbers(i, entry, 4, kMaxPageSide, v)) return false;
        region.x = v[0];
        region.y = v[1];
        region.width = v[2];
        region.height = v[3];
        hasPlace = true;
      } else if (entry.key == "orig") {
        if (!numbers(i, entry, 2, kMaxPageSide, v)) return false;
        region.originalWidth = v[0];
        region.originalHeight = v[1];
        hasOriginal = true;
      } else if (entry.key == "offset") {
        if (!numbers(i, entry, 2, kMaxPageSide, v)) return false;
        region.offsetX = v[0];
        region.offsetY = v[1];
      } else if (entry.key == "offsets") {
        if (!numbers(i, entry, 4, kMaxPageSide, v)) return false;
        region.offsetX = v[0];
        region.offsetY = v[1];
        region.originalWidth = v[2];
        region.originalHeight = v[3];
        hasOriginal = true;
      } else if (entry.key == "index") {
        if (!numbers(i, entry, 1, kMaxPageSide, v)) return false;
        region.index = v[0];
      }
    }
    if (!hasPlace) return fail(regionLine, "region '" + region.name + "' has no position");
    // A rotated region occupies height by width on the page.
    const int packedWidth = region.rotate ? region.height : region.width;
    const int packedHeight = region.rotate ? region.width : region.height;
    // Example: on a 256x128 page, xy 200,0 with size 40,60 and rotate gives a packed width of 60,
    // and 200 + 60 > 256 fails.
    if (region.x < 0 || region.y < 0 || region.width < 0 || region.height < 0 ||
        region.x + packedWidth > page->width || region.y + packedHeight > page->height)
      return fail(regionLine, "region '" + region.name + "' lies outside its page");
    // Without orig or offsets, the original size equals the region size.
    if (!hasOriginal) {
      region.originalWidth = region.width;
      region.originalHeight = region.height;
    }
    if (region.originalWidth < 0 || region.originalHeight < 0)
      return fail(regionLine, "region '" + region.name + "' has a negative original size");
    // Example: x = 64 with packed width 32 on a 256-wide page gives u = 0.25 and u2 = 0.375.
    const float pw = static_cast<float>(page->width), ph = static_cast<float>(page->height);
    region.u = static_cast<float>(region.x) / pw;
    region.v = static_cast<float>(region.y) / ph;
    region.u2 = static_cast<float>(region.x + packedWidth) / pw;
    region.v2 = static_cast<float>(region.y + packedHeight) / ph;
    atlas->regions.push_back(std::move(region));
    return true;
  }

 private:
  std::vector<std::string_view> lines_;
  std::string* error_;
};

}  // namespace

Atlas* Atlas::readText(const char* text, size_t length, const std::string& folder, const FileHooks& hooks,
                       std::string* error) {
  Atlas* atlas = new Atlas();
  atlas->hooks_ = hooks;
  // Null text parses as empty input, which then fails with "atlas has no page".
  Parser parser(text ? text : "", text ? length : 0, error);
  if (!parser.parse(atlas, folder, hooks)) {
    delete atlas;
    return nullptr;
  }
  if (atlas->pages.empty()) {
    if (error) *error = "atlas has no page";
    delete atlas;
    return nullptr;
  }
  return atlas;
}

Atlas* Atlas::readFile(const char* path, const FileHooks& hooks, std::string* error) {
  int length = 0;
  // The buffer returned by the readFile hook is released with std::free below, so it must be
  // allocated compatibly.
  char* text = hooks.readFile && path ? hooks.readFile(path, &length) : nullptr;
  if (!text) {
    if (error) *error = std::string("Unable to read atlas file: ") + (path ? path : "");
    return nullptr;
  }
  const std::string whole(path);
  const size_t slash = whole.rfind('/');
  // Example: "a/b/x.atlas" gives the folder "a/b"; a path with no slash leaves page paths as bare
  // names.
  const std::string folder = slash == std::string::npos ? std::string() : whole.substr(0, slash);
  Atlas* atlas = readText(text, length > 0 ? static_cast<size_t>(length) : 0, folder, hooks, error);
  std::free(text);
  return atlas;
}

Atlas::~Atlas() {
  // The hook copied in readText is used, so disposal works whichever hooks the caller keeps
  // afterwards.
  if (hooks_.disposePageTexture)
    for (auto& page : pages) hooks_.disposePageTexture(page.get());
}

const AtlasRegion* Atlas::findRegion(std::string_view name) const {
  // This is a linear search, and with duplicate names the first region read wins.
  for (const AtlasRegion& region : regions)
    if (region.name == name) return &region;
  return nullptr;
}

}  // namespace skel
