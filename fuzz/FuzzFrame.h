// The process frame of the targets that run the application's code: made
// once, the way the process makes it where no site is needed. Block "TORQ"
// instance 0 on host 1 with the application's callback list, one served
// cluster (kFuzzClust) active, the SIP stack in relay mode towards a
// load-distributor link that is out of service (every outgoing text is
// dropped with its lines), the MIME library and the application's extension
// headers. What the site would give (configuration store, HA, database,
// the link itself, the system-parameter and failure-code segments) is
// absent (the store's keys point where no store is, fuzzNoStore): lookups
// into it fail with their lines, as in a process whose peers are down.
// Logging is left to the caller.
#ifndef FUZZFRAME_H
#define FUZZFRAME_H

#include "BcmMain.h"

constexpr xui8 kFuzzClust = 1;
constexpr xBlockID kFuzzTorqBlk = 40;
constexpr xHostID kFuzzHost = 1;

BcmMain* fuzzFrame();

#endif  // FUZZFRAME_H
