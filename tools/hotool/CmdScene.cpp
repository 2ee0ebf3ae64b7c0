// hotool scene compile IN.scene OUT.sceneb: the in-memory scene compiler's record stream, written out.
// hotool scene dump DATA_DIR SCENE: a scene as loaded (compiled form first), before any update.
// hotool scene run DATA_DIR SCENE [--ticks N] [--print E.P,...] [--generated]: the scene, of the class the game
// makes for its name (mini-games and special scenes too), loaded with its own script, entered and run for N
// logic ticks, then the listed element properties and the generated texts.
// hotool scene render DATA_DIR SCENE OUT.png [--ticks N]: as run, then one frame of the scene at the game size
// of game.xml (1024x768 without it) written to OUT.png.
// hotool scene hit DATA_DIR SCENE X Y [--ticks N]: as run, then the element a click at game (X, Y) reaches,
// or "-".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <iterator>
#include <string>

#include "HotoolCommand.h"
#include "app/HoProgram.h"
#include "SceneObjects/ESceneLoader.h"
#include "SceneObjects/HoScene.h"
#include "SceneObjects/HoSceneStandalone.h"
#include "core/EFileBuffer.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "core/HoStringTable.h"
#include "core/TextNumbers.h"
#include "platform/KWindowD3D9.h"
#include "platform/KWindowGL.h"
#include <pugixml.hpp>
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "script/HoScriptCommandDescription.h"
#include "script/HoScriptContext.h"

namespace {

// Shared by the usage message and the command registration.
const char kUsage[] =
    "scene compile IN.scene OUT.sceneb | scene dump DATA_DIR SCENE | "
    "scene run DATA_DIR SCENE [--ticks N] [--print E.P,...] [--generated] | "
    "scene render DATA_DIR SCENE OUT.png [--ticks N] | scene hit DATA_DIR SCENE X Y [--ticks N]";

// The whole file is read into memory, compiled and written in one piece, replacing OUT.
int compileScene(const std::string& in, const std::string& out) {
  std::ifstream input(in, std::ios::binary);
  if (!input) {
    std::fprintf(stderr, "hotool scene: cannot read '%s'\n", in.c_str());
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  std::string stream;
  compileSceneText(text.data(), static_cast<uint32_t>(text.size()), &stream);
  std::ofstream output(out, std::ios::binary | std::ios::trunc);
  output.write(stream.data(), static_cast<std::streamsize>(stream.size()));
  // Only the output stream's state is checked, after the write, so a failure to open or to write
  // gives the same message.
  if (!output) {
    std::fprintf(stderr, "hotool scene: cannot write '%s'\n", out.c_str());
    return 1;
  }
  return 0;
}

// Names the channel a track animates by comparing its target to each value field of the element;
// any other target prints as "E".
const char* channelName(const ESceneElement* e, const EValue* target) {
  if (target == &e->x) return "x";
  if (target == &e->y) return "y";
  if (target == &e->z) return "z";
  if (target == &e->sx) return "sx";
  if (target == &e->sy) return "sy";
  if (target == &e->angle) return "angle";
  if (target == &e->a) return "a";
  if (target == &e->r) return "r";
  if (target == &e->g) return "g";
  if (target == &e->b) return "b";
  return "E";
}

// The picture's own name when it has one; otherwise an animated image prints as folder/fileName;
// otherwise "-".
std::string imagePath(const ESceneElement* e) {
  const HoRenderable* picture = e->renderable;
  if (!picture) return "-";
  if (picture->name && *picture->name) return picture->name;
  if (picture->type == HO_RENDERABLE_ANIMATED_IMAGE) {
    const auto* animated = static_cast<const HoAnimatedImage*>(picture);
    return std::string(animated->folder ? animated->folder : "") + "/" + (animated->fileName ? animated->fileName : "");
  }
  return "-";
}

// Values that are not numbers print as 0.
double number(const EValue& value) { return value.kind == EValueKind::Number ? value.number : 0.0; }

// The data folder as the file system archive, the game size, and the scene path split into folder and name.
struct SceneArguments {
  // A scene path "rooms/hall" splits into folder "rooms" and name "hall"; a path with no slash
  // gets folder ".".
  std::string folder, name;
};

SceneArguments openData(const std::string& dataDir, const std::string& scenePath) {
  setDataPath(dataDir.c_str());
  initDirectArchive();
  // A game size of 2048x1536 is set only when none is set yet, so a size chosen beforehand (as
  // useGameSize does) is kept.
  if (screenWidth <= 0 || screenHeight <= 0) {
    screenWidth = 2048;
    screenHeight = 1536;
  }
  const size_t slash = scenePath.rfind('/');
  return {slash == std::string::npos ? std::string(".") : scenePath.substr(0, slash),
          slash == std::string::npos ? scenePath : scenePath.substr(slash + 1)};
}

// The scene file must read whole; otherwise its reason goes to standard error.
bool sceneFileReadable(const SceneArguments& scene) {
  std::string error;
  // On failure the archives are shut down here, so callers only need to return 1.
  if (checkSceneFile(HoApplication::intern(scene.folder.c_str()), HoApplication::intern(scene.name.c_str()), &error))
    return true;
  std::fprintf(stderr, "%s\n", error.c_str());
  shutdownArchives();
  return false;
}

int dumpScene(const std::string& dataDir, const std::string& scenePath) {
  const SceneArguments arguments = openData(dataDir, scenePath);
  const std::string& folder = arguments.folder;
  const std::string& name = arguments.name;
  if (!sceneFileReadable(arguments)) return 1;
  {
    HoScene scene(nullptr);
    // Only the file is read; the scene is neither entered nor ticked, so values are as stored.
    scene.readSceneFile(HoApplication::intern(folder.c_str()), HoApplication::intern(name.c_str()));
    for (int i = 0; i < scene.elements.count; i++) {
      const ESceneElement* e = scene.elements.data[i];
      // Values that are not numbers print as 0 through `number`.
      std::printf("element %s parent=%s image=%s x=%g y=%g z=%g sx=%g sy=%g angle=%g alpha=%g\n", e->name,
                  e->parentName ? e->parentName : "-", imagePath(e).c_str(), number(e->x), number(e->y),
                  number(e->z), number(e->sx), number(e->sy), number(e->angle), number(e->a));
    }
    for (int i = 0; i < scene.groups.count; i++) {
      const ESceneGroup* group = scene.groups.data[i];
      std::string members;
      for (int j = 0; j < group->members.count; j++) {
        // Member names are comma separated with no spaces.
        if (j) members += ",";
        members += group->members.data[j]->name;
      }
      std::printf("group %s members=%s\n", group->name, members.c_str());
    }
    for (int i = 0; i < scene.tracks.count; i++) {
      const ESceneElementProperty* track = scene.tracks.data[i];
      std::printf("track %s %s keys=%d\n", track->element->name, channelName(track->element, track->target),
                  track->count);
    }
  }
  shutdownArchives();
  return 0;
}

void printScriptError(const char* text, void*) { std::fprintf(stderr, "%s\n", text); }

void ignoreScriptError(const char*, void*) {}

// Whether the scene's own script (folder/name.script, when there is one) compiles; its reports are printed
// by the scene's run.
bool sceneScriptCompiles(const SceneArguments& scene) {
  const std::string path = scene.folder + "/" + scene.name + ".script";
  EFileBuffer probe;
  // A scene with no script file counts as compiling.
  if (!probe.load(path.c_str())) return true;
  HoScriptContext context(nullptr, nullptr);
  // This probe context stays silent; the scene's own context reports the errors as the scene runs.
  context.state()->errorCallback = ignoreScriptError;
  context.loadScriptFile(path.c_str(), context.topLevelBlock, path.c_str());
  context.compileScripts();
  if (!context.state()->errorFlag) return true;
  std::fprintf(stderr, "hotool scene: the script %s does not compile\n", path.c_str());
  return false;
}

// One property of one element, as the script engine prints it (numbers as %g).
bool printProperty(HoScene* scene, const std::string& item) {
  // The item splits at the first dot, e.g. "door.x" is element "door" and property "x"; an item
  // with no dot is reported as having no element.
  const size_t dot = item.find('.');
  ESceneElement* element = dot == std::string::npos ? nullptr : scene->findElement(item.substr(0, dot).c_str());
  if (!element) {
    std::fprintf(stderr, "hotool scene: no element for '%s'\n", item.c_str());
    return false;
  }
  // A property missing from the element gives null and prints as an empty value converted by the
  // script context.
  const EValue* value = element->getPropertyAddress(HoApplication::intern(item.substr(dot + 1).c_str()), false);
  std::string text;
  if (value && value->kind == EValueKind::Number) {
    char number[64];
    std::snprintf(number, sizeof number, "%g", static_cast<double>(value->number));
    text = number;
  } else {
    const EValue none;
    scene->scriptContext->valueToText(value ? value : &none, text);
  }
  std::printf("%s=%s\n", item.c_str(), text.c_str());
  return true;
}

int playScene(const std::vector<std::string>& args) {
  int ticks = 0;
  std::vector<std::string> printed;
  bool generated = false;
  // Options start after the subcommand, DATA_DIR and SCENE; an unknown or incomplete option
  // returns 2, which the caller turns into the usage.
  for (size_t i = 3; i < args.size(); i++) {
    if (args[i] == "--ticks" && i + 1 < args.size()) {
      char* end = nullptr;
      const long value = std::strtol(args[++i].c_str(), &end, 10);
      // Ticks must parse completely and lie in 0 to 100000000.
      if (!end || *end || value < 0 || value > 100000000) return 2;
      ticks = static_cast<int>(value);
    } else if (args[i] == "--print" && i + 1 < args.size()) {
      const std::string& list = args[++i];
      // Empty items are dropped, e.g. "a.x,,b.y," gives a.x and b.y; several --print options add
      // up.
      for (size_t start = 0; start <= list.size();) {
        const size_t comma = list.find(',', start);
        const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!item.empty()) printed.push_back(item);
        if (comma == std::string::npos) break;
        start = comma + 1;
      }
    } else if (args[i] == "--generated") {
      generated = true;
    } else {
      return 2;
    }
  }
  const SceneArguments arguments = openData(args[1], args[2]);
  if (!sceneFileReadable(arguments)) return 1;
  buildSineTables();
  int status = 0;
  {
    HoApplication application(nullptr);
    installProgramServices();
    application.loadLocalization();
    std::vector<std::string> texts;
    HoScene* scene = makeSceneOnItsOwn(arguments.folder.c_str(), arguments.name.c_str());
    scene->generatedTexts = &texts;
    scene->scriptContext->state()->errorCallback = printScriptError;
    // A script that does not compile sets the exit status to 1, but the scene is still entered,
    // ticked and printed.
    if (!sceneScriptCompiles(arguments)) status = 1;
    enterSceneOnItsOwn(scene);
    for (int t = 0; t < ticks; t++) tickSceneOnItsOwn(scene);
    for (const std::string& item : printed)
      if (!printProperty(scene, item)) status = 1;
    if (generated) {
      for (std::string text : texts) {
        // Each newline becomes the two characters "\\n", so the next search starts two characters
        // on, past the replacement; each generated text stays on one output line.
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.replace(at, 1, "\\n");
        std::printf("%s\n", text.c_str());
      }
    }
    // The scene is deleted while the application still exists; archives are shut down only after
    // both are gone.
    delete scene;
  }
  shutdownArchives();
  return status;
}

// The game size of the data folder's game.xml (1024x768 without it), as the display state.
void useGameSize() {
  float width = 1024, height = 768;
  EFileBuffer file;
  pugi::xml_document document;
  if (file.load("game.xml") && document.load_buffer(file.data, file.size)) {
    const pugi::xml_node game = document.child("Game");
    // A size outside 1 to 8192, or missing, keeps the default 1024x768 for that side.
    const float w = parseFloat(game.child_value("ScreenWidth")), h = parseFloat(game.child_value("ScreenHeight"));
    if (w >= 1 && w <= 8192) width = w;
    if (h >= 1 && h <= 8192) height = h;
  }
  // The wide screen width is set equal to the width and both offsets to 0, so game coordinates map
  // straight to pixels.
  screenWidth = wideScreenWidth = width;
  screenHeight = height;
  halfScreenWidth = width / 2;
  halfScreenHeight = height / 2;
  screenOffsetX = screenOffsetY = 0;
}

// Loads, enters and ticks the scene in a window of the game size, then hands it to `use`.
int withSceneInWindow(const std::string& dataDir, const std::string& scenePath, int ticks,
                      const std::function<int(HoScene*, KWindowD3D9*)>& use) {
  setDataPath(dataDir.c_str());
  initDirectArchive();
  // The game size is set before openData, so openData's 2048x1536 default does not replace it.
  useGameSize();
  const SceneArguments arguments = openData(dataDir, scenePath);
  if (!sceneFileReadable(arguments)) return 1;
  initPlatform();
  auto window = std::unique_ptr<KWindowD3D9>(createGameWindow());
  const int width = static_cast<int>(screenWidth), height = static_cast<int>(screenHeight);
  window->setWindowedSize(width, height);
  // The window is opened at the game size so the back buffer matches game coordinates.
  if (!window->openGameWindow(width, height, -1, true, "hotool scene", 0)) {
    std::fprintf(stderr, "hotool scene: cannot open the window\n");
    shutdownArchives();
    return 1;
  }
  buildSineTables();
  int status = 0;
  {
    HoApplication application(nullptr);
    // The batch is created before the scene is made so drawing in `use` has one to flush.
    application.createBatch();
    installProgramServices();
    application.loadLocalization();
    HoScene* scene = makeSceneOnItsOwn(arguments.folder.c_str(), arguments.name.c_str());
    scene->scriptContext->state()->errorCallback = printScriptError;
    const bool compiles = sceneScriptCompiles(arguments);
    enterSceneOnItsOwn(scene);
    for (int t = 0; t < ticks; t++) tickSceneOnItsOwn(scene);
    status = use(scene, window.get());
    // A script that does not compile overrides the result of `use` with 1.
    if (!compiles) status = 1;
    delete scene;
  }
  // The window is destroyed after the scene and application, and before the archives are shut
  // down.
  window.reset();
  shutdownArchives();
  return status;
}

// "--ticks N" from position `from` on; false for anything else.
bool readTicks(const std::vector<std::string>& args, size_t from, int* ticks) {
  for (size_t i = from; i < args.size(); i++) {
    // Only "--ticks N" pairs may follow; any other word or a trailing --ticks fails, and the last
    // pair wins.
    if (args[i] != "--ticks" || i + 1 >= args.size()) return false;
    char* end = nullptr;
    const long value = std::strtol(args[++i].c_str(), &end, 10);
    if (!end || *end || value < 0 || value > 100000000) return false;
    *ticks = static_cast<int>(value);
  }
  return true;
}

int renderScene(const std::vector<std::string>& args) {
  int ticks = 0;
  if (!readTicks(args, 4, &ticks)) return 2;
  const std::string out = args[3];
  return withSceneInWindow(args[1], args[2], ticks, [&](HoScene* scene, KWindowD3D9* window) {
    // Clears colour, depth and stencil, the colour to opaque black, before the scene draws.
    window->device->clear(0, nullptr, HD_CLEAR_TARGET | HD_CLEAR_ZBUFFER | HD_CLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    scene->draw(1);
    // Batched drawing is flushed before the back buffer is saved, or the batch's content could be
    // missing from the image.
    if (HoApplication* application = HoApplication::instance()) application->flushBatch();
    if (!window->saveBackBuffer(out.c_str(), 3, 0, 0)) {
      std::fprintf(stderr, "hotool scene: cannot write '%s'\n", out.c_str());
      return 1;
    }
    return 0;
  });
}

int hitScene(const std::vector<std::string>& args) {
  int ticks = 0;
  if (!readTicks(args, 5, &ticks)) return 2;
  char* endX = nullptr;
  char* endY = nullptr;
  const float x = std::strtof(args[3].c_str(), &endX), y = std::strtof(args[4].c_str(), &endY);
  // X and Y must each parse completely as numbers, or the usage is shown.
  if (!endX || *endX || !endY || *endY) return 2;
  return withSceneInWindow(args[1], args[2], ticks, [&](HoScene* scene, KWindowD3D9*) {
    // The topmost element under game point (X, Y) after the ticks; an unnamed or missing one
    // prints "-".
    ESceneElement* found = topElementAt(scene, x, y);
    std::printf("%s\n", found && found->name ? found->name : "-");
    return 0;
  });
}

int runScene(const std::vector<std::string>& args) {
  if (args.size() == 3 && args[0] == "compile") return compileScene(args[1], args[2]);
  // All subcommands but compile need a readable DATA_DIR, checked before any archive is set up.
  if (args.size() >= 3 && args[0] != "compile" && !hotool::dataFolderReadable("scene", args[1])) return 1;
  if (args.size() == 3 && args[0] == "dump") return dumpScene(args[1], args[2]);
  int status = 2;
  if (args.size() >= 3 && args[0] == "run") status = playScene(args);
  if (args.size() >= 4 && args[0] == "render") status = renderScene(args);
  if (args.size() >= 5 && args[0] == "hit") status = hitScene(args);
  // A status of 2 means no subcommand matched or its options were wrong; both print the usage.
  if (status != 2) return status;
  std::fprintf(stderr, "usage: %s\n", kUsage);
  return 2;
}

}  // namespace

HOTOOL_COMMAND("scene", kUsage, runScene);
