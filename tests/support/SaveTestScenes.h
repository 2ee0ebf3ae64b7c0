// Scenes for save tests: the "hall" scene of tests/data/save/data read from its scene file and named as a
// content names it, and element states filled with values that every save row can tell apart.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "SceneObjects/ESceneElementState.h"
#include "SceneObjects/HoScene.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "platform/KResourceArchive.h"
#include "platform/KSystem.h"
#include "script/HoScriptContext.h"
#include "support/SavedDataPath.h"

inline const char* saveTestIntern(const char* text) { return HoApplication::intern(text); }

// The data folder of the save fixtures, mounted for the life of the object.
class SaveTestData {
 public:
  SaveTestData() {
    setDataPath((std::string(HO_SOURCE_DIR) + "/tests/data/save/data").c_str());
    initDirectArchive();
    if (screenWidth <= 0) screenWidth = 2048;
    if (screenHeight <= 0) screenHeight = 1536;
  }
  ~SaveTestData() { shutdownArchives(); }

  // A fresh "hall" scene, named "hall".
  std::unique_ptr<HoScene> hall() {
    auto scene = std::make_unique<HoScene>(nullptr);
    scene->readSceneFile(saveTestIntern("scenes/hall"), saveTestIntern("hall"));
    scene->fullName = saveTestIntern("hall");
    return scene;
  }

 private:
  SavedDataPath savedDataPath;  // constructed first: the folder before this one
};

// Gives every saved row of `e` a value that differs from the element's defaults and from `seed`'s
// neighbours; references point at other elements of the scene. The picture borrowing row stays empty
// (restoring it changes the renderable, which its own test covers).
inline void fillElementState(ESceneElement* e, HoScene* scene, int seed) {
  const float s = static_cast<float>(seed);
  e->fromTime = -100 * seed;
  e->toTime = -7 * seed - 3;
  e->speed = 1.25f + s;
  e->currentTime = -0.1f * s - 12.345678f;
  e->animateActive = 1;
  e->animateIsEffect = 1;
  e->forces.position = 1;
  e->forced.x = 1234567.0f + s;
  e->forced.y = -0.3f - s;
  e->forces.z = 1;
  e->forces.colour = 1;
  e->forced.r = 0.1f;
  e->forced.g = 0.2f + s / 100;
  e->forced.b = 0.3f;
  e->forced.a = 0.4f;
  e->forced.z = 77.5f + s;
  e->forces.angle = 1;
  e->forced.angle = 359.999f;
  e->customAlpha = 0.0625f * s;
  e->parent = scene->findElement("frame");
  e->visible = 0;
  e->active.setNumber(2 + s);
  e->proActive.setText(saveTestIntern("pro"));
  e->behaviour.lookable = 1;
  e->behaviour.pickable = 1;
  e->behaviour.gotoable = 1;
  e->behaviour.movable = 1;
  e->forcedBounder = scene->findElement("lamp");
  e->movingType = 3;
  e->behaviour.rotatable = 1;
  e->behaviour.clickable = 1;
  e->behaviour.slidable = 1;
  e->behaviour.takeable = 1;
  e->pointerIndex = 255;
  e->noHint.setNumber(1);
  e->hover.volume = 0.75f;
  e->text.setText(saveTestIntern("A lamp, lit"));
  e->textKey.setText(saveTestIntern("TXT_LAMP"));
  e->textColorR.setNumber(0.5f);
  e->textColorG.setNumber(0.25f + s);
  e->textColorB.clear();
  e->properties.get(saveTestIntern("colour"), true)->value.setNumber(3 + s);
  e->properties.get(saveTestIntern("label"), true)->value.setText(saveTestIntern("brass"));
  e->changed = 1;
}

inline std::string elementStateValueText(const EValue& v) {
  switch (v.kind) {
    case EValueKind::Number: return "n" + std::to_string(v.number);
    case EValueKind::Text: return std::string("t") + (v.text ? v.text : "(null)");
    case EValueKind::Element:
      return std::string("e") + (v.pointer ? static_cast<ESceneElement*>(v.pointer)->name : "-");
    case EValueKind::None: return "none";
    default: return "k" + std::to_string(static_cast<int>(v.kind));
  }
}

// Expects every row that `version` holds (every row for XML, version 0) to be equal in `a` and `b`, and
// every other row of `b` to equal `untouched`.
inline void expectElementRows(ESceneElement* a, ESceneElement* b, ESceneElement* untouched, int version) {
  int count = 0;
  const ESceneElementStateRow* rows = elementStateRows(&count);
  for (int i = 0; i < count; i++) {
    const ESceneElementStateRow& r = rows[i];
    // The property bag travels apart from the rows; the particles row has no field of its own.
    const bool hasField = r.intField || r.floatField || r.byteField || r.valueField || r.elementField || r.soundField;
    if (!hasField) continue;
    const bool held = version == 0 || elementStateRowInBinary(r, version, a->forces.colour != 0);
    ESceneElement* expected = held ? a : untouched;
    SCOPED_TRACE(std::string(r.key) + " version " + std::to_string(version));
    if (r.intField) {
      EXPECT_EQ(*r.intField(b), *r.intField(expected));
    }
    if (r.floatField) {
      EXPECT_EQ(*r.floatField(b), *r.floatField(expected));
    }
    if (r.byteField) {
      EXPECT_EQ(*r.byteField(b), *r.byteField(expected));
    }
    if (r.valueField) {
      EXPECT_EQ(elementStateValueText(*r.valueField(b)), elementStateValueText(*r.valueField(expected)));
    }
    if (r.elementField) {
      const ESceneElement* got = *r.elementField(b);
      const ESceneElement* want = *r.elementField(expected);
      EXPECT_STREQ(got ? got->name : "-", want ? want->name : "-");
    }
    if (r.soundField) {
      EXPECT_EQ(*r.soundField(b), *r.soundField(expected));
    }
  }
}
