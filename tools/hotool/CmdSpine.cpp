// hotool spine run DATA_DIR SKELETON --animate NAME [--loop] --ticks N [--events]: loads a skeleton onto an
// element as a script's "sp_load" does, plays one animation for N ticks of 10 ms and prints the callbacks
// (with --events) and every bone's local pose at the end.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "HotoolCommand.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/Spine/SpineBase.h"
#include "core/HoApplication.h"
#include "core/HoSpineAtlasResource.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"

namespace {

struct Run {
  int tick = 0;
  bool events = false;
  bool reported = false;  // the application's error hook printed a message
};
Run g_run;

void printCallback(skel::AnimationState* state, const skel::TrackEntry* entry, int kind, const skel::Event* event,
                   int loopCount) {
  static const char* const kKinds[] = {"start", "end", "complete", "event"};
  if (g_run.events && kind >= 0 && kind <= 3) {
    const std::string& name = kind == skel::kStateEvent && event && event->data ? event->data->name
                                                                               : entry->animation->name;
    std::printf("%d %s %s\n", g_run.tick, kKinds[kind], name.c_str());
  }
  SpineAnimation::onStateEvent(state, entry, kind, event, loopCount);
}

void reportToStderr(const char* text, void*) {
  std::fprintf(stderr, "hotool spine: %s\n", text);
  g_run.reported = true;
}

int usage() {
  std::fprintf(stderr, "usage: hotool spine run DATA_DIR SKELETON --animate NAME [--loop] --ticks N [--events]\n");
  return 2;
}

int play(const std::string& dataDir, const std::string& skeletonName, const std::string& animationName, bool loop,
         int ticks) {
  if (!hotool::dataFolderReadable("spine", dataDir)) return 1;
  setDataPath(dataDir.c_str());
  initDirectArchive();
  // Headless: page textures are looked up and counted, never uploaded.
  g_rendererType = 2;
  int status = 0;
  {
    HoApplication application(nullptr);
    application.errorCallback = reportToStderr;
    ESceneElement element;
    element.attach(nullptr, skeletonName.c_str());
    SpineAnimation* spine = makeSpineAnimation(skeletonName.c_str(), "");
    element.spine = spine;
    if (!spine->loadSkeleton()) {
      // A damaged skeleton file was reported through the error hook; an atlas that cannot be read is not.
      const HoSpineAtlasResource* resource = spine->atlasResource;
      if (resource && resource->skeletonData)
        std::fprintf(stderr, "hotool spine: %s has no animation or no skin\n", skeletonName.c_str());
      else if (!g_run.reported)
        std::fprintf(stderr, "hotool spine: %s\n", resource ? resource->lastError.c_str() : "no resources");
      status = 1;
    } else {
      element.spineLoaded = 1;
      element.acquireResources();
      spine->state->listener = printCallback;
      if (!spine->setAnimation(animationName.c_str(), loop, -1)) {
        std::fprintf(stderr, "hotool spine: Cannot find animation: %s\n", animationName.c_str());
        status = 1;
      } else {
        spine->x = 0;
        spine->y = 0;
        for (g_run.tick = 1; g_run.tick <= ticks; g_run.tick++) spine->update(0.01f);
        for (const skel::Bone& bone : spine->skeleton->bones)
          std::printf("bone %s x=%g y=%g rotation=%g\n", bone.data->name.c_str(), bone.x, bone.y, bone.rotation);
      }
      element.releaseResources();
    }
  }
  shutdownArchives();
  return status;
}

int runSpine(const std::vector<std::string>& args) {
  if (args.size() < 3 || args[0] != "run") return usage();
  std::string animationName;
  bool loop = false;
  int ticks = 0;
  g_run.events = false;
  g_run.reported = false;
  for (size_t i = 3; i < args.size(); i++) {
    if (args[i] == "--animate" && i + 1 < args.size()) {
      animationName = args[++i];
    } else if (args[i] == "--ticks" && i + 1 < args.size()) {
      char* end = nullptr;
      const long value = std::strtol(args[++i].c_str(), &end, 10);
      if (!end || *end || value < 0 || value > 100000000) return usage();
      ticks = static_cast<int>(value);
    } else if (args[i] == "--loop") {
      loop = true;
    } else if (args[i] == "--events") {
      g_run.events = true;
    } else {
      return usage();
    }
  }
  if (animationName.empty()) return usage();
  return play(args[1], args[2], animationName, loop, ticks);
}

}  // namespace

HOTOOL_COMMAND("spine", "spine run DATA_DIR SKELETON --animate NAME [--loop] --ticks N [--events]", runSpine);
