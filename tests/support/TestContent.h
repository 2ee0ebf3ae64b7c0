// A content for scene tests: an empty content without an application whose scene list the test fills
// with scenes it owns itself.
#pragma once

#include "game/HoContent.h"
#include "SceneObjects/HoScene.h"

inline HoContent* makeTestContent() {
  HoContent* content = new HoContent(nullptr, "data/test", "test");
  content->loaded = 1;
  return content;
}

// The test deletes its scenes itself, before the content.
inline void destroyTestContent(HoContent* content) {
  content->scenes.count = 0;
  content->mainScene = content->activeScene = content->targetScene = nullptr;
  delete content;
}
