// Services the scene system and the script runtime call that are not built yet (see core/HoWeakLink.h).
#pragma once

#include <cstdint>

#include "core/HoWeakLink.h"

class EContent;
class EValueBlockPool;
class ESceneElement;
class HoSaveDocument;
class HoScene;
class HoSceneElementHoInfo;
class HoSceneHOItem;
struct HoParticleSystemInstance;
struct ZipData;

namespace pending {

// The content's pool of the values that reads of saves create.
EValueBlockPool* getValuePool(EContent* content) HO_WEAK_LINK;
// Hands a save archive to the content's save-writer thread, which owns the job from then on.
void queueZipData(EContent* content, ZipData* job) HO_WEAK_LINK;
// The running particle instances of the scene that have an explicit depth, with those depths (at most
// `capacity`); their number.
int depthParticlesOfScene(EContent* content, HoScene* scene, HoParticleSystemInstance** instances, int32_t* depths,
                          int capacity) HO_WEAK_LINK;
// The interactive hidden-object scene binds the pieces of one of its sub-scenes once that is initialised
// (`HoSceneIho::bindIhoPieces`).
void bindIhoPieces(HoScene* ihoScene, HoScene* subScene) HO_WEAK_LINK;
// The hidden-object record of an element: reset and bound to it (`HoSceneElementHoInfo::init`), and its
// state written or read under the document's current node (`HoSceneElementHoInfo::serializeXml`).
void initHoInfo(HoSceneElementHoInfo* record, ESceneElement* owner) HO_WEAK_LINK;
bool serializeHoInfoXml(HoSceneElementHoInfo* record, HoSaveDocument* document) HO_WEAK_LINK;
// One entry of a hidden-object list written or read under the document's current node
// (`HoSceneHOItem::serializeXml`).
bool serializeHoItemXml(HoSceneHOItem* item, HoSaveDocument* document) HO_WEAK_LINK;

}  // namespace pending
