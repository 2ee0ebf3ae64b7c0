// The hidden-object record of a scene element: its find, its found animation and the strike-out of its list
// entry. A scene with the hidden-object kind gives one from its pool to every element named "ho_...",
// "picked_ho_..." or "target_..." when it loads; the records live as long as the scene.
#pragma once

#include <cstdint>

#include "SceneObjects/HoSceneHOItem.h"

class ESceneElement;
class HoSaveDocument;
class HoSaveStream;
struct HoParticleSystemInstance;

class HoSceneElementHoInfo {
 public:
  static constexpr int kDissolveParticles = 5;

  // Binds the record to its element and resets it: every flag false except wasInLastHo, disappearType 1,
  // no entry, target or targetOf, picked := the element, counters 0, the box from (0, 0) to the screen's
  // visible size, no particle instances (the scene that started them stops them first).
  void init(ESceneElement* owner);
  // Hands the list entry of `from` to `to` ("pick" with a second element): `to` gets a record of its own
  // when it has none (from its scene's pool), both records refer to the entry, and `to` takes the place of
  // `from` among the entry's elements. False when `from` has no record.
  static bool handOverEntry(ESceneElement* from, ESceneElement* to);
  // The record's fields in the stream's direction (foundTriggered and wasInLastHo from version 13 on).
  bool serializeBinary(HoSaveStream* stream);
  // The record's keyed entries under the document's current node.
  bool serializeXml(HoSaveDocument* document);

  ESceneElement* element = nullptr;  // the element the record belongs to
  bool found = false;                // "_HOFound"
  bool disappearing = false;         // "_HOIsDisappearing": its found animation runs
  bool strikingOut = false;          // "_HOIsStrikingout": the strike-out of its entry runs
  bool foundTriggered = false;       // "_HOFoundTriggered": a find was started on it
  int32_t disappearType = 1;         // the running found animation's type
  bool wasInLastHo = false;          // "_WasInLastHo": bound to a list since the game was last cleared
  HoSceneHOItem* item = nullptr;     // the list entry; null when unbound
  int32_t foundIndex = 0;            // "_HOFoundIndex": order of the find within its entry, from 1
  ESceneElement* target = nullptr;   // "target_<name>": the object is dropped there instead of clicked
  ESceneElement* targetOf = nullptr;  // on a target's record: the object that targets it
  ESceneElement* picked = nullptr;    // "picked_<name>", else the element: plays the found animation
  float strikeoutWidth = 0;           // "_HOStrikeoutWidth"; negative once the strike-out has ended
  HoParticleSystemInstance* foundParticle = nullptr;  // "ho_found", following the strike-out
  int32_t disappearTimer = 0;                         // "_HODisappearTimer", from -70
  float disappearProgress = 0;                        // "_HODisappearHeight": how far the dissolve swept
  float disappearMin[2] = {0, 0};                     // "_HODisappearMinPoint"
  float disappearMax[2] = {0, 0};                     // "_HODisappearMaxPoint"
  HoParticleSystemInstance* dissolveParticles[kDissolveParticles] = {};
  bool usedByPickNext = false;  // taken by the scene's pick-next operation (not saved)
  float partnerDepth = 0;       // the picked partner's z before its found animation brought it to the front
};
