// Second-generation match-3 scenes built in a test: level records and files, a scene of boards and figure
// templates attached by hand, and the application whose mouse state the boards read. Header only.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/EContent.h"
#include "core/HoApplication.h"
#include "host/system/HostRandom.h"
#include "minigames/match3/EField.h"
#include "minigames/match3/EFigure.h"
#include "minigames/match3/EInfoTable.h"
#include "minigames/match3/EMatch3.h"
#include "minigames/match3/ETable.h"
#include "minigames/match3/Match3Commands.h"
#include "support/LogText.h"
#include "support/SceneTestSupport.h"
#include "support/TestContent.h"

namespace m3 {

using namespace NSMatch3;

// A level record: `columns` x `rows` active cells, kind k matching id k and drawn white.
inline std::unique_ptr<EInfoTable> record(int columns, int rows) {
  auto level = std::make_unique<EInfoTable>();
  level->setDefaults();
  level->columns = columns;
  level->rows = rows;
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < columns; c++) level->cell(c, r).flags = kCellActive;
  for (int k = 0; k < kKindCount; k++) level->kinds[k].matchId = k;
  return level;
}

// Rows of the grid, top row first: a digit is the initial kind, '.' an empty active cell, '#' an inactive
// cell, 'f' a frozen empty cell.
inline std::unique_ptr<EInfoTable> grid(const std::vector<std::string>& lines) {
  const int rows = static_cast<int>(lines.size()), columns = static_cast<int>(lines[0].size());
  auto level = record(columns, rows);
  for (int r = 0; r < rows; r++)
    for (int c = 0; c < columns; c++) {
      EInfoCell& cell = level->cell(c, r);
      const char mark = lines[r][c];
      if (mark >= '0' && mark <= '9') cell.initialKind = mark - '0';
      if (mark == '#') cell.flags = 0;
      if (mark == 'f') cell.flags = kCellActive | kCellFrozen;
    }
  return level;
}

// A spawner on the cell working for the drop side, drawing from these chances (kind k gets chances[k]).
inline void addSpawner(EInfoTable& level, int column, int row, int side, std::initializer_list<float> chances) {
  EInfoCell& cell = level.cell(column, row);
  cell.hasSpawner = 1;
  cell.sides[side] = 1;
  int k = 0;
  for (float chance : chances) cell.chances[k++] = chance;
}

// The bytes of a level file holding the records.
inline std::string levelFile(const std::vector<const EInfoTable*>& records) {
  std::string bytes(kLevelHeaderSize + records.size() * kLevelRecordSize, '\0');
  auto put = [&bytes](size_t at, uint32_t word) {
    for (int i = 0; i < 4; i++) bytes[at + i] = static_cast<char>((word >> (8 * i)) & 255);
  };
  put(0, kLevelMagic);
  put(4, kLevelVersion);
  put(8, static_cast<uint32_t>(bytes.size()));
  put(32, static_cast<uint32_t>(records.size()));
  for (size_t i = 0; i < records.size(); i++)
    std::memcpy(&bytes[kLevelHeaderSize + i * kLevelRecordSize], records[i], kLevelRecordSize);
  return bytes;
}

}  // namespace m3

// A match-3 scene "m3" in the folder "data/m3", owned by the test, over a content without an application of
// its own; the test's application holds the mouse buttons.
class Match3Test : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    NSMatch3::registerCommands();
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

  NSMatch3::EMatch3* newMatch3(const char* name = "m3") {
    scene = adopt(new NSMatch3::EMatch3(content), name);
    scene->folder = HoApplication::intern("data/m3");
    script = scene->scriptContext;
    return scene;
  }
  // A board element of `columns` x `rows` cells of 64 units, centred at (512, 384).
  ESceneElement* addBoard(const char* name, int columns = 5, int rows = 5, float index = 0) {
    ESceneElement* e = addElement(scene, name);
    e->baseWidth = 64.0f * static_cast<float>(columns);
    e->baseHeight = 64.0f * static_cast<float>(rows);
    e->x.setNumber(512);
    e->y.setNumber(384);
    e->sx.setNumber(1);
    e->sy.setNumber(1);
    e->index.setNumber(index);
    return e;
  }
  ESceneElement* addTemplate(int index, const char* name = nullptr) {
    char text[32];
    std::snprintf(text, sizeof text, "figure_%02d", index);
    ESceneElement* e = addElement(scene, name ? name : text);
    e->baseWidth = e->baseHeight = 56;
    e->sx.setNumber(1);
    e->sy.setNumber(1);
    e->index.setNumber(static_cast<float>(index));
    return e;
  }
  void writeLevel(const std::vector<const NSMatch3::EInfoTable*>& records, const char* name = "m3") {
    writeFile(std::string("data/m3/") + name + ".m3bin", m3::levelFile(records));
  }
  // Compiles the script text, then initialises and sets up the scene.
  void start(const std::string& text = "") {
    if (!text.empty()) {
      script->compileText(text.c_str(), script->topLevelBlock, "test", false);
      script->compileScripts();
    }
    scene->initialize();
    scene->setUp();
  }
  NSMatch3::ETable* board(int i = 0) { return scene->boards->data[i]; }
  NSMatch3::EField* cell(int column, int row, int i = 0) { return board(i)->cellAt(column, row); }
  int kindAt(int column, int row, int i = 0) {
    NSMatch3::EField* c = cell(column, row, i);
    return c && c->figure ? c->figure->matchId : -1;
  }
  void ticks(int n) {
    for (int i = 0; i < n; i++) scene->update();
  }
  float number(const char* name) { return numberOr(script->getVariable(name)->value, -999); }
  void setNumber(const char* name, float value) { script->getVariable(name)->value->setNumber(value); }
  // The pointer at a cell's centre (cells of 64 units, board at 512, 384), the button held or not.
  void pointAt(int column, int row, bool held, int columns = 5, int rows = 5) {
    content->pointer.x = 512 - 32.0f * static_cast<float>(columns) + 32 + 64.0f * static_cast<float>(column);
    content->pointer.y = 384 - 32.0f * static_cast<float>(rows) + 32 + 64.0f * static_cast<float>(row);
    application->buttonsDown[0] = held ? 1 : 0;
  }

  std::unique_ptr<HoApplication> application;
  HoContent* content = nullptr;
  NSMatch3::EMatch3* scene = nullptr;
  HoScriptContext* script = nullptr;
};
