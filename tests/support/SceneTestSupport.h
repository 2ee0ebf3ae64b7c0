// Scenes built in a test: a data folder, a fresh intern table with the built-in names, the command table,
// a 1024x768 game and the angle tables; elements attached and listed by hand. Header only.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/HoScene.h"
#include "commands/HoScriptCommands.h"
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
  HoScene* newScene(const char* name, EContent* content = nullptr) { return adopt(new HoScene(content), name); }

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

// A scene "room" whose elements are bound to "$" + their names in its script, with test commands
// registered, and script text run from a function "start" while the task "job" on the first element is
// current.
class ScriptedSceneTest : public SceneTest {
 protected:
  // Adds the rows (up to the empty-name row) as a command table.
  void registerCommands(HoScriptCommandDescription* table) {
    for (HoScriptCommandDescription* row = table; row->name[0]; row++) strings.addString(row->name);
    appendCommandTable(table);
  }
  // A fresh scene "room" with these elements.
  void newRoom(std::initializer_list<const char*> names) {
    scene = newScene("room");
    script = scene->scriptContext;
    for (const char* name : names) {
      ESceneElement* e = addElement(scene, name);
      script->getVariable((std::string("$") + name).c_str())->value->setPointer(EValueKind::Element, e);
    }
    first = *names.begin();
  }
  // Compiles "task job $FIRST {}" and the text, then calls "start" with the task current.
  void runStart(const std::string& text) {
    const std::string all = "task job $" + first + " {\n}\n" + text;
    script->compileText(all.c_str(), script->topLevelBlock, "test", false);
    script->compileScripts();
    script->setCurrentTask(job());
    script->getFunction("start")->call(true, nullptr);
    script->setCurrentTask(nullptr);
  }
  EValue* variable(const char* name) { return script->getVariable(name)->value; }
  HoScriptTask* job() { return script->getTask("job"); }

  HoScene* scene = nullptr;
  HoScriptContext* script = nullptr;
  std::string first;
};
