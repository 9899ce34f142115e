// The event world of the fuzz targets that need one (stack timers, link
// engines): made on first use with the 100 ms wheel, never run; nothing
// waits on it.
#ifndef FUZZWORLD_H
#define FUZZWORLD_H

#include "BkWorld.h"

BkWorld* fuzzWorld();

#endif  // FUZZWORLD_H
