// A content for scene tests: until the content pack's own operations are linked in, these weak definitions
// make an empty content whose scene lookup searches its scene list. Include in one file per test program.
#pragma once

#include "game/HoContent.h"
#include "SceneObjects/HoScene.h"

__attribute__((weak)) HoContent::HoContent(HoApplication*, const char*, const char* contentName) { name = contentName; }
__attribute__((weak)) HoContent::~HoContent() {}
__attribute__((weak)) HoScene* HoContent::findScene(const char* sceneName) {
  if (!sceneName) return nullptr;
  for (int i = 0; i < scenes.count; i++)
    if (scenes.data[i] && scenes.data[i]->fullName == sceneName) return scenes.data[i];
  return nullptr;
}

inline HoContent* makeTestContent() {
  HoContent* content = new HoContent(nullptr, "data/test", "test");
  content->loaded = 1;
  return content;
}

inline void destroyTestContent(HoContent* content) { delete content; }
