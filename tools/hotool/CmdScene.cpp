// hotool scene compile IN.scene OUT.sceneb: the in-memory scene compiler's record stream, written out.
// hotool scene dump DATA_DIR SCENE: a scene as loaded (compiled form first), before any update.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "HotoolCommand.h"
#include "SceneObjects/ESceneLoader.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"

namespace {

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
  if (!output) {
    std::fprintf(stderr, "hotool scene: cannot write '%s'\n", out.c_str());
    return 1;
  }
  return 0;
}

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

double number(const EValue& value) { return value.kind == EValueKind::Number ? value.number : 0.0; }

int dumpScene(const std::string& dataDir, const std::string& scenePath) {
  setDataPath(dataDir.c_str());
  initDirectArchive();
  if (screenWidth <= 0 || screenHeight <= 0) {
    screenWidth = 2048;
    screenHeight = 1536;
  }
  const size_t slash = scenePath.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : scenePath.substr(0, slash);
  const std::string name = slash == std::string::npos ? scenePath : scenePath.substr(slash + 1);
  {
    HoScene scene(nullptr);
    scene.readSceneFile(HoApplication::intern(folder.c_str()), HoApplication::intern(name.c_str()));
    for (int i = 0; i < scene.elements.count; i++) {
      const ESceneElement* e = scene.elements.data[i];
      std::printf("element %s parent=%s image=%s x=%g y=%g z=%g sx=%g sy=%g angle=%g alpha=%g\n", e->name,
                  e->parentName ? e->parentName : "-", imagePath(e).c_str(), number(e->x), number(e->y),
                  number(e->z), number(e->sx), number(e->sy), number(e->angle), number(e->a));
    }
    for (int i = 0; i < scene.groups.count; i++) {
      const ESceneGroup* group = scene.groups.data[i];
      std::string members;
      for (int j = 0; j < group->members.count; j++) {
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

int runScene(const std::vector<std::string>& args) {
  if (args.size() == 3 && args[0] == "compile") return compileScene(args[1], args[2]);
  if (args.size() == 3 && args[0] == "dump") return dumpScene(args[1], args[2]);
  std::fprintf(stderr, "usage: hotool scene compile IN.scene OUT.sceneb | scene dump DATA_DIR SCENE\n");
  return 2;
}

}  // namespace

HOTOOL_COMMAND("scene", "scene compile IN.scene OUT.sceneb | scene dump DATA_DIR SCENE", runScene);
