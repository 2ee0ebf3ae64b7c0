// Named moments at which a test can stop the program for good (HO_PAUSE_AT), so that it can kill the
// process there every time instead of by chance: between two files of a save, before a rename.
#pragma once

// The Nth pass (counted from 1) of any thread through the point NAME that HO_PAUSE_AT=NAME[:N][@TEXT] arms
// (N is 1 when not given; with TEXT only the passes whose detail holds TEXT count) logs "Paused at NAME N:
// DETAIL", calls the arming's callback (when there is one) and blocks that thread for good; every other
// pass returns at once. Unarmed, a pass costs one atomic load.
void hostPausePoint(const char* name, const char* detail = nullptr);

// Arms a point as HO_PAUSE_AT does, in place of the environment's setting (`spec` "NAME[:N][@TEXT]"; null or
// empty disarms), its count starting again from 0. `reached` is called by the pausing thread after the
// log line, with the pass's detail. False when `spec` is malformed (nothing armed then).
bool hostArmPausePoint(const char* spec, void (*reached)(const char* detail, void* user) = nullptr,
                       void* user = nullptr);
