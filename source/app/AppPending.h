// Scene classes that are not built yet (see core/HoWeakLink.h): their makers, registered with the scene type
// resolver when they are linked in.
#pragma once

#include "core/HoWeakLink.h"

class EContent;
class HoScene;

namespace pending {

HoScene* createHoSceneStrategyGuide(EContent* content) HO_WEAK_LINK;
HoScene* createESceneCredits(EContent* content) HO_WEAK_LINK;
HoScene* createEMatch3(EContent* content) HO_WEAK_LINK;
HoScene* createHoSceneMahjong(EContent* content) HO_WEAK_LINK;
HoScene* createHoScenesMatch3(EContent* content) HO_WEAK_LINK;
HoScene* createHoSceneUntangle(EContent* content) HO_WEAK_LINK;
HoScene* createHoSceneHo(EContent* content) HO_WEAK_LINK;
HoScene* createHoSceneIho(EContent* content) HO_WEAK_LINK;

}  // namespace pending
