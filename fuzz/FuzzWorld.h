// The event world of the fuzz targets that need one (stack timers, link
// engines): made on first use with the 100 ms wheel, never run; nothing
// waits on it.
#ifndef FUZZWORLD_H
#define FUZZWORLD_H

#include "BkWorld.h"

BkWorld* fuzzWorld();

// Points the configuration store's keys at ones no store uses, so that no
// target ever opens the store of another process on this host (a site's):
// every lookup into the store fails as in a process whose site is down.
// Called before anything of a target asks the store.
void fuzzNoStore();

#endif  // FUZZWORLD_H
