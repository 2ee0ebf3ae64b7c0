// Scenes built in a test: a data folder, a fresh intern table with the built-in names, the command table,
// a 1024x768 game and the angle tables; elements attached and listed by hand. Header only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "script/HoScriptCommandDescription.h"
#include "script/HoScriptContext.h"
#include "support/DataFolderTest.h"

class SceneTest : public DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    strings.registerNames();
    registerMainCommandTable();
    screenWidth = 1024;
    screenHeight = 768;
    buildSineTables();
    clearLogBuffer();
  }
  void TearDown() override {
    scenes.clear();
    DataFolderTest::TearDown();
  }

  // A scene owned by the test, named `name`.
  template <class S>
  S* adopt(S* scene, const char* name) {
    scene->fileName = scene->fullName = HoApplication::intern(name);
    scene->nameValue.setText(scene->fullName);
    scenes.emplace_back(scene);
    return scene;
  }
  HoScene* newScene(const char* name, HoContent* content = nullptr) { return adopt(new HoScene(content), name); }

  // An element of the scene's pool (or the given one), attached under `text` and listed in the element and
  // update lists.
  static ESceneElement* addElement(HoScene* scene, const char* text, ESceneElement* element = nullptr) {
    if (!element) element = scene->elementPool.allocate();
    element->attach(scene, text);
    scene->elements.add(element);
    scene->updateList.add(element);
    return element;
  }

  static float busyCount(HoScene* scene) { return static_cast<float>(scene->scriptContext->state()->busyCount); }

  std::vector<std::unique_ptr<HoScene>> scenes;
};
