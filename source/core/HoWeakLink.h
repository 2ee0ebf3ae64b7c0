// Services that are declared before the code that defines them is built. Each layer declares its own in one
// header (SceneObjects/ScenePending.h, game/GamePending.h), in the namespace `pending` and linked
// weakly; every call is guarded by the function's address (`if (pending::service) pending::service(...)`).
// The code that defines a service removes its declaration and guards.
#pragma once

#define HO_WEAK_LINK __attribute__((weak))
