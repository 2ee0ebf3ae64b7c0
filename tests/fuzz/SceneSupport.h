// Reads the input as a scene file into a fresh scene: elements, groups, tracks and includes as the game does.
#pragma once

#include "FuzzData.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"

namespace fuzz {

inline void readScene(const char* relative, const uint8_t* data, size_t size) {
  DataFolder& folder = fuzz::data();
  screenWidth = 2048;
  screenHeight = 1536;
  folder.write(relative, data, size);
  HoScene scene(nullptr);
  scene.readSceneFile(HoApplication::intern("scenes"), HoApplication::intern("fuzz"));
  for (int i = 0; i < scene.tracks.count; i++) scene.tracks.data[i]->apply();
}

}  // namespace fuzz
