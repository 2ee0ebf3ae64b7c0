// Starting the hidden-object game and its stages: collecting the entries from the "ho_" elements, choosing
// or cutting them to an iteration's group, ordering them and laying them out.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "SceneObjects/ESceneElement.h"
#include "SceneObjects/ESceneGroup.h"
#include "SceneObjects/HoSceneElementHoInfo.h"
#include "SceneObjects/HoSceneHOItem.h"
#include "core/HoApplication.h"
#include "game/HoContentConfig.h"
#include "game/HoSceneHo.h"
#include "platform/KGame.h"
#include "platform/KTextFace.h"
#include "script/HoScriptContext.h"
#include "script/HoScriptFunction.h"

namespace {

// A null text never matches, and only the prefix's length is compared, so "ho_" matches both
// "ho_key" and "ho_key|2".
bool startsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A uniform number in [0, 1) from the program's Mersenne twister.
double twisterUnit() { return static_cast<double>(static_cast<uint32_t>(randomNumber())) / 4294967296.0; }

// Formats the name into the pattern, cut to 299 characters, and looks up the interned result; for
// example "target_%s" with "ho_key" looks up "target_ho_key". Gives null when the scene has no
// such element.
ESceneElement* elementNamed(HoScene* scene, const char* format, const char* name) {
  char text[300];
  std::snprintf(text, sizeof text, format, name);
  return scene->findElement(HoApplication::intern(text));
}

// The text of a script variable "#..._%.2d" of the scene when it holds a non-empty one, else null.
const char* numberedText(HoScriptContext* script, const char* format, int number) {
  if (!script) return nullptr;
  char name[64];
  std::snprintf(name, sizeof name, format, number);
  HoScriptVariable* variable = script->variables.find(HoApplication::intern(name));
  const char* text = variable && variable->value ? variable->value->asText() : nullptr;
  return text && *text ? text : nullptr;
}

// Membership is judged only by the name of the entry's first element. A null group or an entry
// with no elements counts as outside.
bool memberOf(ESceneGroup* group, HoSceneHOItem* item) {
  if (!group || item->elements.count == 0) return false;
  return group->members.find(item->elements.data[0]->name) != nullptr;
}

// Iteration 3 looks up the group "ho_iteration_3"; null when the scene lacks it.
ESceneGroup* iterationGroup(HoScene* scene, int iteration) {
  char name[32];
  std::snprintf(name, sizeof name, "ho_iteration_%d", iteration);
  return scene->findGroup(HoApplication::intern(name));
}

// Stable sort of items[first, last) by a key.
template <class Key>
void stableSort(EArray<HoSceneHOItem*, 0>& items, int first, int last, Key key) {
  // Equal keys keep their current relative order, so the shuffle from collectItems survives among
  // entries with the same key.
  std::stable_sort(items.data + first, items.data + last,
                   [&key](HoSceneHOItem* a, HoSceneHOItem* b) { return key(a) < key(b); });
}

}  // namespace

// Values above 32767 wrap to a negative count in the 16-bit field, which turns iteration mode off.
// The counter is reset only when the previous game did not finish. The script variables are
// written after startStage, so "init_" functions called during it still see the old values.
void HoSceneHo::startGame(int debug, int count, int iterations) {
  totalIterations = static_cast<int16_t>(iterations & 0xFFFF);
  if (!finished) {
    currentIteration = 0;
    currentIterationValue.setNumber(0);
  }
  startStage(debug, count);
  if (HoScriptContext* script = scriptContext) {
    script->getVariable(HoApplication::intern("#DEBUG_MODE"))->value->setNumber(debug != 0 ? 1.0f : 0.0f);
    script->getVariable(HoApplication::intern("#NUM_OBJECTS"))->value->setNumber(static_cast<float>(count));
    script->getVariable(HoApplication::intern("#TOTAL_ITERATIONS"))->value->setNumber(static_cast<float>(totalIterations));
  }
  raiseSignal("ho_init");
}

// The order matters: items are rebuilt, then counted before any are dropped, then cut to a group
// or a slot count, then ordered, and only then laid out and bound to their records.
void HoSceneHo::startStage(int debug, int count) {
  started = true;
  finished = false;
  deleteItems();
  clearSilhouetteBar();
  collectItems(debug);
  // Runs before choosing because it counts entries of every iteration group, which chooseItems or
  // startIteration would delete.
  if (firstStart) countTotalItemsBeforeChoice();
  // A count of zero or less means 12 slots. In iteration mode the value is replaced, so every
  // entry kept for the iteration is shown.
  visibleSlots = count > 0 ? count : 12;
  if (totalIterations < 1) {
    chooseItems(debug, visibleSlots);
  } else {
    startIteration();
    visibleSlots = items.count;
  }
  const int n = std::min(items.count, visibleSlots);
  orderItems(n);

  int bound = 0;
  for (int i = 0; i < items.count; i++) {
    HoSceneHOItem* item = items.data[i];
    // Entries past n are laid out as waiting; updateStrikeOut later swaps them into freed slots.
    item->layout(i, n);
    char functionName[HoSceneHOItem::kNameSize + 8];
    std::snprintf(functionName, sizeof functionName, "init_%s", item->name);
    if (HoScriptFunction* init = scriptContext ? scriptContext->functions.find(HoApplication::intern(functionName)) : nullptr) {
      const EValue argument = EValue::makeText(HoApplication::intern(item->name));
      init->callWithArgument(&argument);
    }
    // wasInLastHo makes the next collectItems skip these elements, and the target gets a link back
    // to its element. bound counts only elements with a record, and it becomes #total_ho_items.
    for (int j = 0; j < item->elements.count; j++) {
      ESceneElement* element = item->elements.data[j];
      HoSceneElementHoInfo* record = element->hoInfo;
      if (!record) continue;
      record->item = item;
      record->wasInLastHo = true;
      if (record->target && record->target->hoInfo) record->target->hoInfo->targetOf = element;
      bound++;
    }
  }
  if (scriptContext) scriptContext->getVariable(HoApplication::intern("#total_ho_items"))->value->setNumber(static_cast<float>(bound));
  if (kindFlags & kSceneZoomZone) attachListBackground();
  // The after-setup count is taken only on the first start and adds only the entries kept by
  // chooseItems.
  if (firstStart) {
    countTotalItemsAfterSetUp();
    firstStart = false;
  }
}

// Every element's record is reset first, even for elements not named "ho_". Elements that share
// the base name before '|' are gathered into one entry, so "ho_key|1" and "ho_key|2" give a single
// entry with two elements.
void HoSceneHo::collectItems(int debug) {
  const EValue* rewardValue = variable("#reward");
  const char* reward = rewardValue ? rewardValue->asText() : nullptr;
  const bool riddle = isNumberOne(variable("#ho_is_riddle"));
  for (int e = 0; e < elements.count; e++) {
    ESceneElement* element = elements.data[e];
    HoSceneElementHoInfo* record = element->hoInfo;
    if (record) {
      stopRecordParticles(record);
      record->init(element);
      element->offsetZ.setNumber(0);
    }
    if (!startsWith(element->name, "ho_")) {
      if (startsWith(element->name, "picked_ho_")) element->visible = 0;
      continue;
    }
    if (!record || record->disappearType == 1) element->resetHoItemValues();
    char base[HoSceneHOItem::kNameSize];
    std::snprintf(base, sizeof base, "%s", element->name);
    if (char* bar = std::strchr(base, '|')) *bar = 0;
    HoSceneHOItem* item = findItem(base);
    ESceneElement* target = elementNamed(this, "target_%s", element->name);

    // Debug mode lists everything. Otherwise an element is skipped when it is the riddle reward,
    // when its name without "ho_" appears in #ho_ignore_object_01 to _12, or when it was used in
    // the previous stage.
    if (!debug) {
      bool ignored = riddle && reward && std::strcmp(base, reward) == 0;
      for (int i = 1; i <= 12 && !ignored; i++) {
        const char* text = numberedText(scriptContext, "#ho_ignore_object_%.2d", i);
        ignored = text && std::strcmp(text, base + 3) == 0;
      }
      const bool inLastHo = record && record->wasInLastHo;
      if (ignored || inLastHo) {
        if (currentIteration == 0) element->visible = 1;
        // An element kept from the previous stage stays visible only when it was not ignored and
        // has no target.
        if (inLastHo && (ignored || target)) {
          element->visible = 0;
          if (target) target->visible = 0;
        }
        continue;
      }
    }

    if (!item) {
      item = new HoSceneHOItem(this);
      item->setName(base);
      items.add(item);
    }
    if (reward && std::strcmp(base, reward) == 0) item->forced = true;
    // The first matching slot number becomes forcedOrder; for example "key" in
    // #ho_forced_object_03 gives 3. The text may name the entry without "ho_" or the full element
    // name.
    for (int i = 1; i <= 12; i++) {
      const char* text = numberedText(scriptContext, "#ho_forced_object_%.2d", i);
      if (text && (std::strcmp(text, base + 3) == 0 || std::strcmp(text, element->name) == 0)) {
        item->forcedOrder = i;
        item->forced = true;
        break;
      }
    }
    if (target) item->hasTarget = true;
    ESceneElement* picked = elementNamed(this, "picked_%s", element->name);
    if (record) {
      record->target = target;
      // Without a "picked_" element, the element itself stands for its picked state.
      record->picked = picked ? picked : element;
    }
    // Visibility is set only in the first iteration; later iterations leave it as it was.
    if (currentIteration == 0) {
      element->visible = 1;
      if (target) target->visible = 1;
    }
    if (record) {
      record->found = false;
      if (HoSceneElementHoInfo* partner = record->picked ? record->picked->hoInfo : nullptr) {
        partner->disappearing = false;
        partner->strikingOut = false;
      }
    }
    item->elements.add(element);
  }
  // The unforced entries are shuffled; forced ones keep their places.
  const int count = items.count;
  for (int i = 0; i < count; i++) {
    if (items.data[i]->forced) continue;
    // u is in [0, 1), so j runs from i to count-1. For example, with count 5 and i 0, j =
    // floor(u*4.95) gives 0 to 4. Only a later unforced entry is swapped, so forced entries keep
    // their indices.
    const int j = static_cast<int>(twisterUnit() * (count - i - 1 + 0.95)) + i;
    if (j > i && j < count && !items.data[j]->forced) std::swap(items.data[i], items.data[j]);
  }
}

void HoSceneHo::chooseItems(int debug, int slots) {
  // Debug and iteration modes keep every collected entry.
  if (debug || totalIterations >= 1) return;
  if (slots > 1) {
    const EValue* kept = variable("#ho_num_forced_interactive_items");
    // k is the number of entries with a target or a concealed element to keep, 2 by default, less
    // those already forced. The walk from the end forces the first k it meets and deletes the
    // other unforced ones.
    int k = kept && kept->kind == EValueKind::Number ? static_cast<int>(kept->number) : 2;
    auto interactive = [](HoSceneHOItem* item) { return item->hasTarget || item->isConcealed(); };
    for (int i = 0; i < items.count; i++)
      if (items.data[i]->forced && interactive(items.data[i])) k--;
    for (int i = items.count - 1; i >= 0; i--) {
      HoSceneHOItem* item = items.data[i];
      if (!interactive(item) || item->forced) continue;
      if (k > 0) {
        item->forced = true;
        k--;
      } else {
        delete items.removeAt(i);
      }
    }
  }
  // This is computed once; when there are already fewer entries than slots it is negative and
  // nothing is removed.
  const int removals = items.count - slots;
  for (int r = 0; r < removals; r++) {
    int unforced = 0;
    for (int i = 0; i < items.count; i++)
      if (!items.data[i]->forced) unforced++;
    if (unforced == 0) break;
    // m is between 1 and unforced, and the entry removed is the m-th unforced one. For example,
    // with 3 unforced and u 0.5, m = floor(2.475) = 2, so the second is removed.
    int m = static_cast<int>(twisterUnit() * (unforced - 1 + 0.95) + 1);
    for (int i = 0; i < items.count; i++) {
      if (items.data[i]->forced || --m > 0) continue;
      delete items.removeAt(i);
      break;
    }
  }
}

void HoSceneHo::startIteration() {
  // Incrementing first makes the first call select ho_iteration_1. A missing group deletes every
  // entry.
  currentIteration++;
  currentIterationValue.setNumber(static_cast<float>(currentIteration));
  ESceneGroup* group = iterationGroup(this, currentIteration);
  for (int i = items.count - 1; i >= 0; i--)
    if (!memberOf(group, items.data[i])) delete items.removeAt(i);
  if (HoScriptFunction* init = scriptContext ? scriptContext->functions.find(HoApplication::intern("ho_init_iteration")) : nullptr) {
    const EValue argument = EValue::makeNumber(static_cast<float>(currentIteration));
    init->callWithArgument(&argument);
  }
}

void HoSceneHo::orderItems(int n) {
  (void)n;
  bool forcedByScript = false;
  // Only slots 01 up to the entry count are checked. Any set slot replaces the width ordering with
  // a sort by forcedOrder.
  for (int i = 1; i <= items.count && !forcedByScript; i++)
    forcedByScript = numberedText(scriptContext, "#ho_forced_object_%.2d", i) != nullptr;
  if (forcedByScript) {
    stableSort(items, 0, items.count, [](HoSceneHOItem* item) { return item->forcedOrder; });
    return;
  }
  HoApplication* application = HoApplication::instance();
  if (!application) return;
  const HoContentConfig config(application);
  KTextFace* face = application->getFont(config.integer("hud.ho.inventory_font", 0));
  if (!face) return;
  struct Measured {
    HoSceneHOItem* item;
    float width;
  };
  EArray<Measured, 0> measured;
  for (int i = 0; i < items.count; i++) {
    HoSceneHOItem* item = items.data[i];
    char key[300];
    // The localization key is the owner scene's full name, "_", then the entry name. Entries
    // without localized text are not measured.
    if (ownerScene)
      std::snprintf(key, sizeof key, "%s_%s", ownerScene->fullName ? ownerScene->fullName : "", item->name);
    else
      std::snprintf(key, sizeof key, "%s", item->name);
    const char* text = application->getLocalizedText(key, 1);
    if (!text) continue;
    const int encoding = face->encodingInUse();
    measured.add(Measured{item, face->measureText(convertUtf8(text, encoding), 0, 1, encoding)});
  }
  const int m = measured.count;
  // Width ordering applies only when at least 12 names were measured; the rank by width becomes
  // forcedOrder.
  if (m >= 12) {
    std::stable_sort(measured.data, measured.data + m,
                     [](const Measured& a, const Measured& b) { return a.width < b.width; });
    for (int rank = 0; rank < m; rank++) measured.data[rank].item->forcedOrder = rank;
    stableSort(items, 0, std::min(m, items.count), [](HoSceneHOItem* item) { return item->forcedOrder; });
    // Long names go to the outer columns of the four-column grid.
    const int swaps[5][2] = {{m - 1, 0}, {m - 2, 3}, {m - 3, 4}, {m - 4, 7}, {m - 6, 11}};
    // With m 12 the swaps are 11↔0, 10↔3, 9↔4, 8↔7, then 6↔11, applied in that order.
    for (const auto& swap : swaps)
      if (swap[0] >= 0 && swap[0] < items.count && swap[1] < items.count)
        std::swap(items.data[swap[0]], items.data[swap[1]]);
  }
  measured.freeStorage();
}

void HoSceneHo::countTotalItemsBeforeChoice() {
  // Runs only on the first start with iterations. An entry in two groups adds its elements twice.
  if (!firstStart || totalIterations < 1) return;
  totalIterationsAtStart = totalIterations;
  float total = numberOf(totalItems);
  for (int k = 1; k <= totalIterations; k++) {
    ESceneGroup* group = iterationGroup(this, k);
    for (int i = 0; i < items.count; i++)
      if (memberOf(group, items.data[i])) total += static_cast<float>(items.data[i]->elements.count);
  }
  totalItems.setNumber(total);
}

void HoSceneHo::countTotalItemsAfterSetUp() {
  // Counts only when there are no iterations.
  if (totalIterations != 0) return;
  float total = numberOf(totalItems);
  for (int i = 0; i < items.count; i++) total += static_cast<float>(items.data[i]->elements.count);
  totalItems.setNumber(total);
}
