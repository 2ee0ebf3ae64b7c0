/*
 * Leaves, on destruction, the lock that its constructor entered.
 */
#include "core/KSysLockAutoRelease.h"

KSysLockAutoRelease::~KSysLockAutoRelease() { criticalSection->leave(); }
