// The hidden-object scene class as far as the content uses it (its maker is registered when it is built).
#pragma once

#include "SceneObjects/HoScene.h"

class HoSceneHo : public HoScene {
 public:
  using HoScene::HoScene;

  bool started = false;   // "_IsHOStarted": a stage is running
  bool finished = false;  // "_IsHOFinished": every item of the list was found
};
