// Services of other subsystems that the script engine calls link weakly until those subsystems define
// them; they are only reached through objects of their classes.
#pragma once

#define HO_WEAK_LINK __attribute__((weak))
