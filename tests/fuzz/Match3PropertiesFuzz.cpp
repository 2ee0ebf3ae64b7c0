// The first-generation match-3 board's "#mg_match3Properties": the bytes describe the structured value a scene
// script builds (members of function values, numbers, elements, arrays of further function values), which
// the scene loads as its update does; the board then plays 300 ticks with its effects, swapping the hint's
// figure now and then.
//
// Encoding: a function value is a member count (byte mod 16) and that many members, each a name (byte mod the
// name list) and a value: kind byte mod 5 -> 0 a number (signed 16-bit, little-endian, divided by 4), 1 an
// element (byte mod 6: the table, four templates with pictures, one without), 2 an array (byte count, each
// entry a function value below depth 2, else a number), 3 a nested function value (below depth 2), 4 none.
#include <memory>

#include "FuzzScript.h"
#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/HoRenderable.h"
#include "core/HoAngleTables.h"
#include "core/HoApplication.h"
#include "core/HoDisplayState.h"
#include "host/system/HostRandom.h"
#include "minigames/match3gen1/HoScenesMatch3.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

namespace {

const char* const kNames[] = {"created", "table", "cols", "rows", "hintTime", "movingSpeed", "figures", "fields",
                              "effectThunderbolt", "effectSelection", "effectExplosion", "hintSpecial",
                              "tutorial1", "tutorial2", "tutorial3", "matched2", "background", "foreground",
                              "color", "type", "drop_chance", "figure", "bottom", "top"};
constexpr int kNameCount = sizeof kNames / sizeof kNames[0];

struct Builder {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  HoScriptContext* context;
  ESceneElement* elements[6];
  int functions = 0;

  int byte() { return at < size ? data[at++] : 0; }
  bool more() const { return at < size; }

  HoScriptFunction* function(int depth) {
    char name[24];
    std::snprintf(name, sizeof name, "fz%d", functions++);
    HoScriptFunction* f = context->getFunction(HoApplication::intern(name));
    const int count = byte() % 16;
    for (int i = 0; i < count && more(); i++) {
      EValue* value = f->members.get(context, HoApplication::intern(kNames[byte() % kNameCount]), true);
      fill(value, depth);
    }
    return f;
  }
  void fill(EValue* value, int depth) {
    switch (byte() % 5) {
      case 0: {
        const int low = byte(), high = byte();
        value->setNumber(static_cast<float>(static_cast<int16_t>(low | (high << 8))) / 4.0f);
        break;
      }
      case 1: value->setPointer(EValueKind::Element, elements[byte() % 6]); break;
      case 2: {
        EValueArray* array = context->newArray();
        const int count = byte();
        for (int i = 0; i < count && more() && functions < 4000; i++) {
          EValue* slot = context->allocateCells(1);
          if (depth < 2)
            slot->setPointer(EValueKind::Function, function(depth + 1));
          else
            fill(slot, depth + 1);
          array->add(slot);
        }
        value->setPointer(EValueKind::Array, array);
        break;
      }
      case 3:
        if (depth < 2) value->setPointer(EValueKind::Function, function(depth + 1));
        break;
      default: value->clear(); break;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::scriptData();
  screenWidth = 1024;
  screenHeight = 768;
  static const bool tables = (buildSineTables(), true);
  (void)tables;
  runtimeSeedRand(1);
  auto scene = std::make_unique<HoScenesMatch3>(nullptr);
  scene->scriptContext->state()->errorCallback = [](const char*, void*) {};
  Builder builder{data, size, 0, scene->scriptContext, {}};
  const char* names[6] = {"table", "k0", "k1", "k2", "k3", "bare"};
  for (int i = 0; i < 6; i++) {
    ESceneElement* e = scene->elementPool.allocate();
    e->attach(scene.get(), names[i]);
    e->baseWidth = e->baseHeight = i == 0 ? 320.0f : 56.0f;
    e->x.setNumber(i == 0 ? 512.0f : -100.0f);
    e->y.setNumber(i == 0 ? 384.0f : -100.0f);
    e->sx.setNumber(1);
    e->sy.setNumber(1);
    if (i > 0 && i < 5) {
      HoSceneImage* picture = scene->sceneImagePool.allocate();
      picture->load(nullptr);
      e->renderable = picture;
    }
    scene->elements.add(e);
    scene->updateList.add(e);
    builder.elements[i] = e;
  }
  HoScriptFunction* root = builder.function(0);
  scene->scriptContext->getVariable(HoApplication::intern("#mg_match3Properties"))
      ->value->setPointer(EValueKind::Function, root);
  for (int tick = 0; tick < 300; tick++) {
    scene->update();
    scene->stepSceneEffects();
    if (tick % 50 == 49 && scene->created)
      if (HoScenesMatch3::Figure* figure = scene->findHint(); figure && figure->cell) {
        scene->selectedFigure = figure;
        scene->trySwap(figure, figure->cell->column, figure->cell->row + 1);
      }
  }
  return 0;
}
