// The SIP stacks of the fuzz targets that hand received SIP text to the
// stack: every request check on, and an application that answers each
// request reaching it (INVITE with 180 and 200, others with 200, ACK
// never), so responses are built from the received headers too.
#ifndef FUZZSIPSTACK_H
#define FUZZSIPSTACK_H

#include "SipApi.h"

// A new stack on the fuzz world with room for 10 transports and 64
// transactions of cluster `cluster`; every request check on. Stops the
// target when the stack cannot be made.
SipEntity* fuzzSipStack(uint8_t cluster);

// Stops the target (with `what` on standard error) unless ok.
void fuzzSipMust(bool ok, const char* what);

// Messages the store holds now.
xui32 fuzzSipHeld();
// After an input: every transaction of the cluster is ended by force; then
// no transaction may remain and the store must hold `before` messages, or
// the target stops (naming `target`).
void fuzzSipEndInput(SipEntity* e, uint8_t cluster, xui32 before, const char* target);

#endif  // FUZZSIPSTACK_H
