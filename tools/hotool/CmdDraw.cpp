// hotool draw FILE --size WxH [--shot OUT.png]: a test bench for the graphics layer. Each line of FILE calls
// one operation of a named graphic (or of the window) with its arguments in order.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "HotoolCommand.h"
#include "platform/KGraphicD3D9.h"
#include "platform/KGraphicGL.h"
#include "platform/KWindowGL.h"
#include "platform/KSystem.h"
#include "platform/KWindowD3D9.h"

namespace {

// One parsed argument. parseArgs sets number for the 'f', 'b' and 's' kinds and graphic for 'g';
// the other field keeps its default.
struct Arg {
  float number = 0;
  KGraphic* graphic = nullptr;
};

// Argument kinds: 'f' number, 'b' flag (0 or 1), 's' 16-bit integer, 'g' graphic name,
// '*' any count of numbers (the operation checks the count).
using Call = std::function<bool(KGraphic*, const std::vector<Arg>&)>;
using WindowCall = std::function<void(KWindowD3D9*, const std::vector<Arg>&)>;

// The length of kinds is the exact argument count that parseArgs demands, unless kinds starts with
// '*'. Fixed-count calls index a[i] without checks because that count has already been matched,
// and they always return true; only the variable-count calls can return false.
struct Operation {
  const char* kinds;
  Call call;
};

// Same shape as Operation, but the call returns nothing, so a window line can fail only while its
// arguments are parsed.
struct WindowOperation {
  const char* kinds;
  WindowCall call;
};

// Any nonzero value counts as true; parseArgs already limits 'b' arguments to exactly 0 or 1.
bool b(const Arg& a) { return a.number != 0; }
// The cast truncates toward zero, so 12.7 becomes 12. The range check in parseArgs keeps the value
// inside int16_t.
int16_t s(const Arg& a) { return static_cast<int16_t>(a.number); }

const std::map<std::string, Operation>& graphicOperations() {
  using V = const std::vector<Arg>&;
  // Built once, on the first call, as a function-local static. Operation names are matched
  // exactly, case included.
  static const std::map<std::string, Operation> table = {
      {"release", {"", [](KGraphic* g, V) { return g->release(), true; }}},
      {"requestTargetClear", {"", [](KGraphic* g, V) { return g->requestTargetClear(), true; }}},
      {"startRenderToTarget", {"", [](KGraphic* g, V) { return g->startRenderToTarget(), true; }}},
      {"endRenderToTarget", {"", [](KGraphic* g, V) { return g->endRenderToTarget(), true; }}},
      {"setSmoothing", {"b", [](KGraphic* g, V a) { return g->setSmoothing(b(a[0])), true; }}},
      {"setBlendMode", {"f", [](KGraphic* g, V a) { return g->setBlendMode(static_cast<int>(a[0].number)), true; }}},
      {"setBlendFactors",
       {"ff", [](KGraphic* g, V a) {
          // Both numbers are truncated to int, so 2.9 reaches the graphic as 2.
          return g->setBlendFactors(static_cast<int>(a[0].number), static_cast<int>(a[1].number)), true;
        }}},
      {"setWrapMode", {"f", [](KGraphic* g, V a) { return g->setWrapMode(static_cast<int>(a[0].number)), true; }}},
      {"setDrawColour",
       {"ffff", [](KGraphic* g, V a) {
          return g->setDrawColour(a[0].number, a[1].number, a[2].number, a[3].number), true;
        }}},
      {"drawPoint",
       {"ffffff", [](KGraphic* g, V a) {
          return g->drawPoint(a[0].number, a[1].number, a[2].number, a[3].number, a[4].number, a[5].number), true;
        }}},
      {"drawLineSegment",
       {"ffffffff", [](KGraphic* g, V a) {
          return g->drawLineSegment(a[0].number, a[1].number, a[2].number, a[3].number, a[4].number, a[5].number,
                                    a[6].number, a[7].number),
                 true;
        }}},
      {"fillRectangle",
       {"ffffffff", [](KGraphic* g, V a) {
          return g->fillRectangle(a[0].number, a[1].number, a[2].number, a[3].number, a[4].number, a[5].number,
                                  a[6].number, a[7].number),
                 true;
        }}},
      {"fillQuadrilateral",
       {"ffffffffffff", [](KGraphic* g, V a) {
          return g->fillQuadrilateral(a[0].number, a[1].number, a[2].number, a[3].number, a[4].number, a[5].number,
                                      a[6].number, a[7].number, a[8].number, a[9].number, a[10].number,
                                      a[11].number),
                 true;
        }}},
      {"drawOpaque",
       {"ffffssbb", [](KGraphic* g, V a) {
          return g->drawOpaque(a[0].number, a[1].number, a[2].number, a[3].number, s(a[4]), s(a[5]), b(a[6]),
                               b(a[7])),
                 true;
        }}},
      {"drawBlended",
       {"ffffssbb", [](KGraphic* g, V a) {
          return g->drawBlended(a[0].number, a[1].number, a[2].number, a[3].number, s(a[4]), s(a[5]), b(a[6]),
                                b(a[7])),
                 true;
        }}},
      {"drawOpaqueAt",
       {"ffffffbb", [](KGraphic* g, V a) {
          return g->drawOpaqueAt(a[0].number, a[1].number, a[2].number, a[3].number, a[4].number, a[5].number,
                                 b(a[6]), b(a[7])),
                 true;
        }}},
      {"drawBlendedAt",
       {"ffffffbb", [](KGraphic* g, V a) {
          return g->drawBlendedAt(a[0].number, a[1].number, a[2].number, a[3].number, a[4].number, a[5].number,
                                  b(a[6]), b(a[7])),
                 true;
        }}},
      {"drawOpaqueTransformed",
       {"ffffssffbbff", [](KGraphic* g, V a) {
          return g->drawOpaqueTransformed(a[0].number, a[1].number, a[2].number, a[3].number, s(a[4]), s(a[5]),
                                          a[6].number, a[7].number, b(a[8]), b(a[9]), a[10].number, a[11].number),
                 true;
        }}},
      {"drawOpaqueTransformedAt",
       {"ffffffffbbff", [](KGraphic* g, V a) {
          return g->drawOpaqueTransformedAt(a[0].number, a[1].number, a[2].number, a[3].number, a[4].number,
                                            a[5].number, a[6].number, a[7].number, b(a[8]), b(a[9]), a[10].number,
                                            a[11].number),
                 true;
        }}},
      {"drawBlendedTransformed",
       {"ffffssfffbbff", [](KGraphic* g, V a) {
          return g->drawBlendedTransformed(a[0].number, a[1].number, a[2].number, a[3].number, s(a[4]), s(a[5]),
                                           a[6].number, a[7].number, a[8].number, b(a[9]), b(a[10]), a[11].number,
                                           a[12].number),
                 true;
        }}},
      {"drawBlendedTransformedAt",
       {"ffffffffffbbff", [](KGraphic* g, V a) {
          return g->drawBlendedTransformedAt(a[0].number, a[1].number, a[2].number, a[3].number, a[4].number,
                                             a[5].number, a[6].number, a[7].number, a[8].number, b(a[9]), b(a[10]),
                                             a[11].number, a[12].number),
                 true;
        }}},
      {"drawBlendedToCorners",
       {"ffffffffffffffff", [](KGraphic* g, V a) {
          return g->drawBlendedToCorners(a[0].number, a[1].number, a[2].number, a[3].number, a[4].number,
                                         a[5].number, a[6].number, a[7].number, a[8].number, a[9].number,
                                         a[10].number, a[11].number, a[12].number, a[13].number, a[14].number,
                                         a[15].number),
                 true;
        }}},
      {"drawBlendedStretched",
       {"ffffffffffbbff", [](KGraphic* g, V a) {
          return g->drawBlendedStretched(a[0].number, a[1].number, a[2].number, a[3].number, a[4].number,
                                         a[5].number, a[6].number, a[7].number, a[8].number, a[9].number, b(a[10]),
                                         b(a[11]), a[12].number, a[13].number),
                 true;
        }}},
      {"drawMasked",
       {"ffffgffffffffbb", [](KGraphic* g, V a) {
          // a[4] is the mask graphic, resolved by name while the line was parsed. It points into
          // the script's graphic map, which keeps owning it.
          return g->drawMasked(a[0].number, a[1].number, a[2].number, a[3].number, a[4].graphic, a[5].number,
                               a[6].number, a[7].number, a[8].number, a[9].number, a[10].number, a[11].number,
                               a[12].number, b(a[13]), b(a[14])),
                 true;
        }}},
      // texture points (2 x count), positions (2 x count), count
      {"drawPolygon",
       {"*", [](KGraphic* g, V a) {
          const size_t n = a.size();
          // The last argument must equal the number of groups of four before it. For a triangle,
          // count 3 means 6 + 6 values plus the 3, so n = 13, (13 - 1) / 4 = 3, and a[12] must be
          // 3; any other total makes the line fail with "bad arguments".
          if (n < 1 || (n - 1) % 4 != 0 || a[n - 1].number != static_cast<float>((n - 1) / 4)) return false;
          const int count = static_cast<int>((n - 1) / 4);
          std::vector<float> f(n - 1);
          for (size_t i = 0; i + 1 < n; i++) f[i] = a[i].number;
          // The positions begin right after the 2 x count texture values in the same buffer.
          g->drawPolygon(f.data(), f.data() + 2 * count, count);
          return true;
        }}},
      // vertices (x, y, u, v each), vertex count, triangle count
      {"drawTriangles",
       {"*", [](KGraphic* g, V a) {
          const size_t n = a.size();
          // Each vertex takes four values. The second last argument must equal the vertex count;
          // for example 3 vertices give 12 + 2 = 14 arguments with a[12] = 3. The last argument,
          // the triangle count, is passed on unchecked.
          if (n < 2 || (n - 2) % 4 != 0 || a[n - 2].number != static_cast<float>((n - 2) / 4)) return false;
          std::vector<float> f(n - 2);
          for (size_t i = 0; i + 2 < n; i++) f[i] = a[i].number;
          const int vertices = static_cast<int>((n - 2) / 4), triangles = static_cast<int>(a[n - 1].number);
          // drawTriangles is reached through the concrete class, not through KGraphic. A graphic
          // of neither class draws nothing, and the line still succeeds.
          if (auto* d3d = dynamic_cast<KGraphicD3D9*>(g)) d3d->drawTriangles(f.data(), vertices, triangles);
          else if (auto* gl = dynamic_cast<KGraphicGL*>(g)) gl->drawTriangles(f.data(), vertices, triangles);
          return true;
        }}},
  };
  return table;
}

const std::map<std::string, WindowOperation>& windowOperations() {
  using V = const std::vector<Arg>&;
  // Window operations apply to the single window given to the script, whatever graphics are
  // loaded.
  static const std::map<std::string, WindowOperation> table = {
      {"setClearColour",
       {"ffff", [](KWindowD3D9* w, V a) { w->setClearColour(a[0].number, a[1].number, a[2].number, a[3].number); }}},
      {"setView",
       {"ffffb", [](KWindowD3D9* w, V a) { w->setView(a[0].number, a[1].number, a[2].number, a[3].number, b(a[4])); }}},
      {"resetView", {"", [](KWindowD3D9* w, V) { w->resetView(); }}},
      {"setClipRegion",
       {"bffff", [](KWindowD3D9* w, V a) {
          w->setClipRegion(b(a[0]), a[1].number, a[2].number, a[3].number, a[4].number);
        }}},
      {"setBrightness", {"f", [](KWindowD3D9* w, V a) { w->setBrightness(a[0].number); }}},
      {"pushTransform",
       {"ffffff", [](KWindowD3D9* w, V a) {
          // Only the sixth value is truncated to int; the first five are passed as floats.
          w->pushTransform(a[0].number, a[1].number, a[2].number, a[3].number, a[4].number,
                           static_cast<int>(a[5].number));
        }}},
      {"pushRotation",
       {"ffff", [](KWindowD3D9* w, V a) { w->pushRotation(a[0].number, a[1].number, a[2].number, a[3].number); }}},
      {"pushTranslation", {"fff", [](KWindowD3D9* w, V a) { w->pushTranslation(a[0].number, a[1].number, a[2].number); }}},
      {"pushScale", {"fff", [](KWindowD3D9* w, V a) { w->pushScale(a[0].number, a[1].number, a[2].number); }}},
      {"popTransform", {"", [](KWindowD3D9* w, V) { w->popTransform(); }}},
  };
  return table;
}

// The whole text must be consumed, so "3px" is rejected, and errno catches out-of-range values.
// The empty check is needed because strtof on "" leaves end at the terminator and would otherwise
// pass. On failure *out is left unchanged.
bool parseNumber(const std::string& text, float* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  float v = strtof(text.c_str(), &end);
  if (*end || errno) return false;
  *out = v;
  return true;
}

// Holds the window and the graphics by name. The first word of a line picks a built-in command
// (frame, load, target), the window, or a named graphic. Those four words are checked first, so a
// graphic given one of those names can be loaded but never addressed.
class DrawScript {
 public:
  explicit DrawScript(KWindowD3D9* w) : window(w) {}

  // Runs one line; false (with `error` set) stops the script.
  bool run(const std::vector<std::string>& words, std::string& error) {
    // words is never empty here, because runDraw skips lines with no words.
    const std::string& name = words[0];
    if (name == "frame") {
      if (words.size() != 1) return fail(error, "frame takes no argument");
      window->flipBackBuffer(false);
      return true;
    }
    if (name == "load") {
      if (words.size() != 3) return fail(error, "usage: load NAME PATH");
      auto g = std::unique_ptr<KGraphic>(createGraphic());
      if (!g->loadImageFile(words[2].c_str(), 0)) return fail(error, "cannot load '" + words[2] + "'");
      // Reusing a name replaces the previous graphic, and the map destroys the old one.
      graphics[words[1]] = std::move(g);
      return true;
    }
    if (name == "target") {
      float w = 0, h = 0;
      // Sizes are checked as floats and then truncated, so "64.9" makes a 64-pixel target and
      // "0.5" is rejected.
      if (words.size() != 4 || !parseNumber(words[2], &w) || !parseNumber(words[3], &h) || w < 1 || h < 1)
        return fail(error, "usage: target NAME W H");
      auto g = std::unique_ptr<KGraphic>(createGraphic());
      if (!g->createRenderTarget(static_cast<int>(w), static_cast<int>(h), true, true, false))
        return fail(error, "cannot create render target '" + words[1] + "'");
      graphics[words[1]] = std::move(g);
      return true;
    }
    // From here every line has the form TARGET OPERATION ARGUMENTS...
    if (words.size() < 2) return fail(error, "missing operation");
    const std::string& op = words[1];
    std::vector<Arg> args;
    if (name == "window") {
      auto it = windowOperations().find(op);
      if (it == windowOperations().end()) return fail(error, "unknown operation '" + op + "'");
      if (!parseArgs(it->second.kinds, words, args, error)) return false;
      it->second.call(window, args);
      return true;
    }
    auto found = graphics.find(name);
    if (found == graphics.end()) return fail(error, "unknown graphic '" + name + "'");
    auto it = graphicOperations().find(op);
    if (it == graphicOperations().end()) return fail(error, "unknown operation '" + op + "'");
    if (!parseArgs(it->second.kinds, words, args, error)) return false;
    // Only the variable-count operations can return false, when their counts disagree.
    if (!it->second.call(found->second.get(), args)) return fail(error, "bad arguments for " + op);
    return true;
  }

  // Ends any render target still open on either backend before the graphics are destroyed. runDraw
  // calls it after the screenshot, on both the success and the script-failure paths.
  void end() {
    KGraphicD3D9::endOpenRenderTargets();
    KGraphicGL::endOpenRenderTargets();
    graphics.clear();
  }

 private:
  static bool fail(std::string& error, const std::string& text) {
    error = text;
    return false;
  }

  // words[0] is the target and words[1] the operation, so given cannot wrap: run has already
  // required at least two words. An empty kinds string has '\0' as its first character, so it
  // counts as fixed and takes zero arguments.
  bool parseArgs(const char* kinds, const std::vector<std::string>& words, std::vector<Arg>& args,
                 std::string& error) {
    const size_t given = words.size() - 2;
    const bool variable = kinds[0] == '*';
    if (!variable && given != strlen(kinds))
      return fail(error, words[1] + " takes " + std::to_string(strlen(kinds)) + " arguments, got " +
                             std::to_string(given));
    for (size_t i = 0; i < given; i++) {
      const std::string& w = words[i + 2];
      const char kind = variable ? 'f' : kinds[i];
      Arg a;
      // A 'g' argument is looked up now, while the line is parsed, and may name the same graphic
      // as the target.
      if (kind == 'g') {
        auto g = graphics.find(w);
        if (g == graphics.end()) return fail(error, "bad argument '" + w + "': no graphic of that name");
        a.graphic = g->second.get();
      } else if (!parseNumber(w, &a.number) || (kind == 'b' && a.number != 0 && a.number != 1) ||
                 (kind == 's' && (a.number < -32768 || a.number > 32767))) {
        return fail(error, "bad argument '" + w + "'");
      }
      args.push_back(a);
    }
    return true;
  }

  KWindowD3D9* window;
  // Ordered by name, so clear() destroys the graphics alphabetically.
  std::map<std::string, std::unique_ptr<KGraphic>> graphics;
};

// Exit status 2 means a usage error, 1 a runtime failure and 0 success. A trailing --size or
// --shot with no value starts with "--", so it is reported as an unexpected argument.
int runDraw(const std::vector<std::string>& args) {
  std::string file, shot;
  int width = 0, height = 0;
  for (size_t i = 0; i < args.size(); i++) {
    if (args[i] == "--size" && i + 1 < args.size()) {
      // "640x480" sets both values. "640" alone matches one field, so width is reset to 0 and the
      // usage check fails. Text after the height, as in "640x480px", is ignored by sscanf.
      if (sscanf(args[++i].c_str(), "%dx%d", &width, &height) != 2) width = 0;
    } else if (args[i] == "--shot" && i + 1 < args.size()) {
      shot = args[++i];
    } else if (file.empty() && args[i].rfind("--", 0) != 0) {
      file = args[i];
    } else {
      fprintf(stderr, "hotool draw: unexpected argument '%s'\n", args[i].c_str());
      return 2;
    }
  }
  if (file.empty() || width <= 0 || height <= 0) {
    fprintf(stderr, "usage: hotool draw FILE --size WxH [--shot OUT.png]\n");
    return 2;
  }
  // The script is opened before the platform starts, so a missing file exits without opening a
  // window.
  std::ifstream in(file);
  if (!in) {
    fprintf(stderr, "hotool draw: cannot open '%s'\n", file.c_str());
    return 1;
  }
  initPlatform();
  auto window = std::unique_ptr<KWindowD3D9>(createGameWindow());
  window->setWindowedSize(width, height);
  if (!window->openGameWindow(width, height, -1, true, "hotool draw", 0)) {
    fprintf(stderr, "hotool draw: cannot open the window\n");
    return 1;
  }
  // Clears colour, depth and stencil once, before the first line runs, so drawing starts from a
  // known buffer.
  window->device->clear(0, nullptr, HD_CLEAR_TARGET | HD_CLEAR_ZBUFFER | HD_CLEAR_STENCIL, 0xFF000000, 1.0f, 0);
  DrawScript script(window.get());
  std::string line;
  int number = 0;
  int status = 0;
  while (std::getline(in, line)) {
    number++;
    // '#' starts a comment anywhere in the line, even in the middle of a word.
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> parts;
    for (std::string w; words >> w;) parts.push_back(w);
    if (parts.empty()) continue;
    std::string error;
    // The first failing line stops the script. number is 1-based and also counts blank and comment
    // lines, so it matches the line shown in an editor.
    if (!script.run(parts, error)) {
      fprintf(stderr, "hotool draw: %s:%d: %s\n", file.c_str(), number, error.c_str());
      status = 1;
      break;
    }
  }
  // The screenshot is written only when every line succeeded.
  if (status == 0 && !shot.empty() && !window->saveBackBuffer(shot.c_str(), 3, 0, 0)) {
    fprintf(stderr, "hotool draw: cannot write '%s'\n", shot.c_str());
    status = 1;
  }
  script.end();
  return status;
}

}  // namespace

HOTOOL_COMMAND("draw", "draw FILE --size WxH [--shot OUT.png]", runDraw);
