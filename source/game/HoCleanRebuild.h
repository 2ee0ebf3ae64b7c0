// "goto_clean": a scene and its sub-scenes rebuilt from their files once the script passes of the tick
// are over, then the main scene changes to it. The request waits here until the tick runs it.
#pragma once

#include <cstdint>

class HoContent;
class HoScene;

class HoCleanRebuild {
 public:
  explicit HoCleanRebuild(HoContent* content) : content(content) {}
  HoCleanRebuild(const HoCleanRebuild&) = delete;
  HoCleanRebuild& operator=(const HoCleanRebuild&) = delete;

  // Asks for the rebuild of the target (null: none, only the goto) with the scenes of the list owner (null:
  // this content); while loading, the goto that follows goes to the start-up scene.
  void requestCleanRebuild(HoScene* target, HoContent* listOwner, bool whileLoading);
  // The requested rebuild, then the goto.
  void runCleanRebuild();
  bool isRequested() const { return cleanRequested != 0; }

 private:
  HoContent* content;
  HoScene* cleanTarget = nullptr;
  HoContent* cleanListOwner = nullptr;
  uint8_t cleanRequested = 0, cleanWhileLoading = 0;
};
