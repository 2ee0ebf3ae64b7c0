// Services the scene system and the script runtime call that are not built yet (see core/HoWeakLink.h).
#pragma once

#include <cstdint>

#include "core/HoWeakLink.h"

class EContent;
class EValueBlockPool;
class ESceneElement;
class HoSaveDocument;
class HoScene;
struct HoParticleSystemInstance;
struct ZipData;

namespace pending {

// The running particle instances of the scene that have an explicit depth, with those depths (at most
// `capacity`); their number.
int depthParticlesOfScene(EContent* content, HoScene* scene, HoParticleSystemInstance** instances, int32_t* depths,
                          int capacity) HO_WEAK_LINK;

}  // namespace pending
