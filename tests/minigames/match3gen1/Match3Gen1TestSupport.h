// A first-generation match-3 scene "match3_t" built in a test: a table element of `columns` x `rows` cells of
// 64 units centred at (512, 384), template elements "fig_<k>" (56 x 56, a picture without texture) and its
// "#mg_match3Properties" written as script text and run, as a scene script sets it up.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "core/HoApplication.h"
#include "host/system/HostRandom.h"
#include "minigames/match3gen1/HoScenesMatch3.h"
#include "minigames/match3gen1/HoScenesMatch3Effects.h"
#include "support/SceneTestSupport.h"
#include "support/TestContent.h"

namespace m3g1 {

struct Kind {
  int color = 0;
  int type = 0;
  int drop = 1;
};

// The board's set-up: the layout's rows are kind digits ('.' empty), cell types by index, more members of
// the properties as script lines (written `set &props.<member> <value>`).
struct BoardSpec {
  int columns = 5, rows = 5;
  std::vector<std::string> layout;
  std::vector<Kind> kinds = {{0, 0, 1}, {1, 0, 1}, {2, 0, 1}, {3, 0, 1}};
  std::map<int, int> cellTypes;
  std::string extra;
  float hintTime = 0;  // hints off unless a test turns them on
};

inline std::string propertiesScript(const BoardSpec& s) {
  std::string text = "fun setup {\n";
  char line[600];
  for (size_t k = 0; k < s.kinds.size(); k++) {
    std::snprintf(line, sizeof line,
                  " set &k%zu.background $fig_%zu\n set &k%zu.foreground 0\n set &k%zu.color %d\n"
                  " set &k%zu.type %d\n set &k%zu.drop_chance %d\n set &props.figures[%zu] &k%zu\n",
                  k, k, k, k, s.kinds[k].color, k, s.kinds[k].type, k, s.kinds[k].drop, k, k);
    text += line;
  }
  for (int i = 0; i < s.columns * s.rows; i++) {
    const int column = i % s.columns, row = i / s.columns;
    int kind = -1;
    if (row < static_cast<int>(s.layout.size()) && column < static_cast<int>(s.layout[row].size()) &&
        s.layout[row][column] != '.')
      kind = s.layout[row][column] - '0';
    auto type = s.cellTypes.find(i);
    std::snprintf(line, sizeof line,
                  " set &c%d.figure %d\n set &c%d.bottom -1\n set &c%d.top -1\n set &c%d.type %d\n"
                  " set &props.fields[%d] &c%d\n",
                  i, kind, i, i, i, type == s.cellTypes.end() ? 0 : type->second, i, i);
    text += line;
  }
  std::snprintf(line, sizeof line, " set &props.table $table\n set &props.cols %d\n set &props.rows %d\n"
                " set &props.hintTime %g\n", s.columns, s.rows, s.hintTime);
  text += line;
  text += s.extra;
  text += " set &props.created 1\n set #mg_match3Properties &props\n}\n";
  return text;
}

}  // namespace m3g1

class Match3Gen1Test : public SceneTest {
 protected:
  using Figure = HoScenesMatch3::Figure;
  using Cell = HoScenesMatch3::Cell;

  void SetUp() override {
    SceneTest::SetUp();
    application = std::make_unique<HoApplication>(nullptr);
    content = makeTestContent();
    runtimeSeedRand(12345);
  }
  void TearDown() override {
    scenes.clear();
    destroyTestContent(content);
    application.reset();
    SceneTest::TearDown();
  }

  // The scene with its table and `kinds` templates, the events counted in "#<event>" and the last figure
  // event's parameters in "#type", "#kind", "#x", "#y", "#column", "#row".
  HoScenesMatch3* newScene(const m3g1::BoardSpec& setup, const std::string& scriptText = "") {
    scene = adopt(new HoScenesMatch3(content), "match3_t");
    script = scene->scriptContext;
    table = addNamed("table", 64.0f * static_cast<float>(setup.columns), 64.0f * static_cast<float>(setup.rows), 512, 384);
    for (size_t k = 0; k < setup.kinds.size(); k++) {
      ESceneElement* e = addNamed(("fig_" + std::to_string(k)).c_str(), 56, 56, -100, -100);
      HoSceneImage* picture = scene->sceneImagePool.allocate();
      picture->load(nullptr);
      e->renderable = picture;
    }
    std::string events;
    for (const char* name : {"onClick", "onSelected", "onDroped", "onStartDestroying", "onDestroyed"})
      if (scriptText.find(std::string("fun ") + name + " ") == std::string::npos)
        events += std::string("fun ") + name + " %t %k %x %y %c %r {\n add #" + name +
                " 1\n set #type %t\n set #kind %k\n set #x %x\n set #y %y\n set #column %c\n set #row %r\n}\n";
    if (scriptText.find("fun onMove ") == std::string::npos) events += "fun onMove {\n add #onMove 1\n}\n";
    events += "fun onResetFigures {\n add #onResetFigures 1\n}\n";
    const std::string text = m3g1::propertiesScript(setup) + events + scriptText;
    script->compileText(text.c_str(), script->topLevelBlock, "test", false);
    script->compileScripts();
    script->getFunction(HoApplication::intern("setup"))->call(true, nullptr);
    return scene;
  }
  ESceneElement* addNamed(const char* name, float w, float h, float x, float y) {
    ESceneElement* e = addElement(scene, name);
    e->baseWidth = w;
    e->baseHeight = h;
    e->x.setNumber(x);
    e->y.setNumber(y);
    e->sx.setNumber(1);
    e->sy.setNumber(1);
    script->getVariable((std::string("$") + name).c_str())->value->setPointer(EValueKind::Element, e);
    return e;
  }
  void ticks(int n) {
    for (int i = 0; i < n; i++) scene->update();
  }
  // Ticks (each followed by a pass of the scene's effects, as a frame draws it) until no figure moves, no
  // effect runs and no cell waits for a drop; false when that takes more than `limit` ticks.
  bool settle(int limit = 2000) {
    for (int i = 0; i < limit; i++) {
      scene->update();
      content->playClock += 10;
      scene->stepSceneEffects();
      if (atRest()) return true;
    }
    return false;
  }
  bool atRest() {
    if (scene->sceneEffects.count > 0) return false;
    for (int i = 0; i < scene->cellCount; i++) {
      const Cell& cell = scene->cells[i];
      if ((cell.type & HoScenesMatch3::kSpawner) && !cell.occupied) return false;
      if (cell.occupied && cell.figure && (cell.figure->effects.count > 0 || cell.figure->moving)) return false;
    }
    return true;
  }
  Figure* at(int column, int row) {
    Cell* cell = scene->cellAt(column, row);
    return cell && cell->occupied ? cell->figure : nullptr;
  }
  int kindAt(int column, int row) {
    Figure* f = at(column, row);
    return f ? static_cast<int>(f->kindIndex) : -1;
  }
  float number(const char* name) { return numberOr(script->getVariable(HoApplication::intern(name))->value, 0); }
  // The pointer at a cell's centre (cells of 64 units, table at 512, 384), the button held or not.
  void pointAt(float column, float row, bool held) {
    const float left = 512 - 32.0f * static_cast<float>(scene->columns);
    const float top = 384 - 32.0f * static_cast<float>(scene->rows);
    content->pointer.x = left + 32 + 64 * column;
    content->pointer.y = top + 32 + 64 * row;
    application->buttonsDown[0] = held ? 1 : 0;
  }
  int usedFigures() {
    int n = 0;
    for (int i = 0; i < scene->poolSize; i++) n += scene->pool[i].free ? 0 : 1;
    return n;
  }

  std::unique_ptr<HoApplication> application;
  HoContent* content = nullptr;
  HoScenesMatch3* scene = nullptr;
  HoScriptContext* script = nullptr;
  ESceneElement* table = nullptr;
};
