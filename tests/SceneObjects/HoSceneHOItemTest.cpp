// The hidden-object list entry and element record of the scene system: the list grid, an entry's layout
// and silhouette, the concealed test, and the record's reset.
#include <gtest/gtest.h>

#include "SceneObjects/HoSceneElementHoInfo.h"
#include "SceneObjects/HoSceneHOItem.h"
#include "support/SceneTestSupport.h"

namespace {

class HoListEntries : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    scene = newScene("hall");
  }
  // Each test gets a fresh scene named "hall" from SetUp, so list entries built on it start with
  // no elements and default script variables.
  HoScene* scene = nullptr;
};

}  // namespace

TEST_F(HoListEntries, GridShapes) {
  struct Case {
    int slots, columns, rows;
  };
  // Columns stop at 4 and rows at 3, so the grid holds at most 12 slots: 5 slots give 3 columns by
  // 2 rows, and 13 or 40 still give 4 by 3.
  const Case cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 2, 1}, {4, 2, 2}, {5, 3, 2},
                        {9, 3, 3}, {10, 4, 3}, {12, 4, 3}, {13, 4, 3}, {40, 4, 3}};
  for (const Case& c : cases) {
    int columns = -1, rows = -1;
    HoSceneHOItem::gridShape(c.slots, &columns, &rows);
    EXPECT_EQ(columns, c.columns) << c.slots;
    EXPECT_EQ(rows, c.rows) << c.slots;
  }
}

TEST_F(HoListEntries, LayoutPlacesSlotsAroundTheListCentre) {
  struct Case {
    int slot, slots;
    float x, y;
  };
  // Centre (512, 711), columns of 168, rows of 23; row 0 is the lowest on screen.
  const Case cases[] = {{0, 1, 512, 711},
                        {0, 5, 512 - 168, 711 + 11.5f},
                        {4, 5, 512, 711 - 11.5f},
                        {0, 12, 512 - 252, 711 + 23},
                        {11, 12, 512 + 252, 711 - 23},
                        {15, 20, 512 + 252, 711 + 23 - 3 * 23}};
  // Slot 15 of 20 shows that slots past the 4 by 3 grid keep stepping: column 15 % 4 = 3 gives 512
  // + 252, and row 15 / 4 = 3 gives 711 + 23 - 69, above the grid's top row.
  for (const Case& c : cases) {
    HoSceneHOItem item(scene);
    item.layout(c.slot, c.slots);
    EXPECT_TRUE(item.enabled);
    EXPECT_EQ(item.index, c.slot);
    EXPECT_EQ(item.x, c.x) << c.slot << " of " << c.slots;
    EXPECT_EQ(item.y, c.y) << c.slot << " of " << c.slots;
    // The home position is recorded at layout, equal to the placed position.
    EXPECT_EQ(item.homeX, item.x);
    EXPECT_EQ(item.w, 168.0f);
    EXPECT_EQ(item.h, 23.0f);
  }
}

TEST_F(HoListEntries, ColumnWidthVariablesAndTheZoomZoneBackground) {
  HoScriptContext* script = scene->scriptContext;
  // A number in "#e_inventory_ho_dw" replaces the 168 column width: slot 1 of 2 then sits half a
  // column, 50, right of centre.
  script->getVariable("#e_inventory_ho_dw")->value->setNumber(100);
  HoSceneHOItem item(scene);
  item.layout(1, 2);
  EXPECT_EQ(item.w, 100.0f);
  EXPECT_EQ(item.x, 512 + 50.0f);
  script->getVariable("#e_inventory_ho_w")->value->setNumber(60);
  item.layout(1, 2);
  EXPECT_EQ(item.w, 60.0f) << "#e_inventory_ho_w wins";
  // A zoom zone centres its list on its background; without one the place stays as it was.
  scene->kindFlags = kSceneZoomZone;
  // With width 60, x stays at 512 + 30 from the previous layout, not the 512 that slot 0 of 1
  // would give.
  item.layout(0, 1);
  EXPECT_EQ(item.x, 512 + 30.0f);
  ESceneElement* background = addElement(scene, "inventory_mho_background");
  background->cx.setNumber(300);
  background->cy.setNumber(200);
  item.layout(0, 1);
  EXPECT_EQ(item.x, 300.0f);
  EXPECT_EQ(item.y, 200.0f);
}

TEST_F(HoListEntries, SilhouetteByFullOrShortName) {
  ESceneElement* shortOne = addElement(scene, "sil_coin");
  HoSceneHOItem item(scene);
  item.setName("ho_coin");
  item.layout(0, 1);
  EXPECT_EQ(item.silhouette, shortOne);
  // The silhouette is looked up again at each layout, and "sil_" plus the full name wins over
  // "sil_coin" once both exist.
  ESceneElement* full = addElement(scene, "sil_ho_coin");
  item.layout(0, 1);
  EXPECT_EQ(item.silhouette, full);
  item.setName("ho_cup");
  item.layout(0, 1);
  // A name with no matching "sil_" element leaves the silhouette null rather than keeping the
  // earlier one.
  EXPECT_EQ(item.silhouette, nullptr);
}

TEST_F(HoListEntries, ConcealedByAPositiveNumber) {
  HoSceneHOItem item(scene);
  ESceneElement* a = addElement(scene, "ho_a");
  ESceneElement* b = addElement(scene, "ho_b");
  item.elements.add(a);
  item.elements.add(b);
  EXPECT_FALSE(item.isConcealed());
  // The property is looked at on every element of the entry, so the second element alone decides
  // here.
  b->getProperty(HoApplication::intern("concealed"), true)->value.setText("yes");
  EXPECT_FALSE(item.isConcealed()) << "a text is not a number";
  b->getProperty(HoApplication::intern("concealed"), true)->value.setNumber(0);
  EXPECT_FALSE(item.isConcealed());
  b->getProperty(HoApplication::intern("concealed"), true)->value.setNumber(1);
  EXPECT_TRUE(item.isConcealed());
}

TEST_F(HoListEntries, RecordResetKeepsOnlyWasInLastHo) {
  ESceneElement* element = addElement(scene, "ho_a");
  ESceneElement* other = addElement(scene, "target_ho_a");
  HoSceneHOItem item(scene);
  HoSceneElementHoInfo record;
  // Every flag and link is set first so the checks below show which ones init clears.
  record.found = record.disappearing = record.strikingOut = record.foundTriggered = record.wasInLastHo = true;
  record.disappearType = 3;
  record.item = &item;
  record.target = record.targetOf = other;
  record.foundIndex = 2;
  record.strikeoutWidth = 40;
  record.disappearTimer = 12;
  record.disappearProgress = 9;
  record.usedByPickNext = true;
  // Calling init both binds the element and resets the record.
  record.init(element);
  EXPECT_EQ(record.element, element);
  EXPECT_FALSE(record.found || record.disappearing || record.strikingOut || record.foundTriggered ||
               record.usedByPickNext);
  EXPECT_TRUE(record.wasInLastHo);
  // The disappear type returns to 1, not 0.
  EXPECT_EQ(record.disappearType, 1);
  EXPECT_EQ(record.item, nullptr);
  EXPECT_EQ(record.target, nullptr);
  EXPECT_EQ(record.targetOf, nullptr);
  // The picked element starts as the record's own element.
  EXPECT_EQ(record.picked, element);
  EXPECT_EQ(record.foundIndex, 0);
  EXPECT_EQ(record.strikeoutWidth, 0.0f);
  EXPECT_EQ(record.disappearTimer, 0);
  EXPECT_EQ(record.disappearProgress, 0.0f);
  EXPECT_EQ(record.disappearMin[0], 0.0f);
  // The disappear bounds reset to a full 1024 by 768 area starting at 0.
  EXPECT_EQ(record.disappearMax[0], 1024.0f);
  EXPECT_EQ(record.disappearMax[1], 768.0f);
}
