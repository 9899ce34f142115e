// Reading reg-event NOTIFY bodies ("application/reginfo+xml") into flat
// contact records. The only entry of the reginfo codec that the rest of the
// process uses.
#ifndef REGEVTAPI_H
#define REGEVTAPI_H

#include <cstddef>

#include "UType.h"

// One contact of a reginfo document. The texts hold at most 127 characters
// and are always NUL-terminated; a longer aor or uri is cut to 127 (with a
// MIN line).
struct RegEvtContact {
  xc8 mAor[128];  // aor of the registration holding the contact; empty for a bare contact document
  xc8 mUri[128];  // text of the contact's uri element
  xi32 mState;    // PxmlTnsContactAttrState: 1 active, 2 terminated, -1 any other text
  xi32 mEvent;    // PxmlTnsContactAttrEvent: 1 registered .. 9 rejected, -1 any other text
};
static_assert(offsetof(RegEvtContact, mUri) == 128 && offsetof(RegEvtContact, mState) == 256 &&
                  offsetof(RegEvtContact, mEvent) == 260 && sizeof(RegEvtContact) == 264,
              "RegEvtContact layout");

// Decodes the `xmlLen` bytes of `xmlBody` (no terminator needed) and fills
// contactList[0..] with its contacts in document order, at most `maxCount`
// (the capacity of contactList, at least 1).
// - uTrue: *contactCount records are valid (possibly 0); records past it are
//   untouched. More contacts than maxCount: the first maxCount, with the MAJ
//   line "maxCount = %d". A registration without contacts inside a reginfo
//   is skipped.
// - uFalse: nothing filled and *contactCount untouched: NULL body or length
//   0 or less (no line), NULL list or count or maxCount below 1 (DEB2 line),
//   a body that does not decode, a reginfo without registrations, a bare
//   registration without contacts.
// Every call builds and gives up its own document object and arenas, so
// nothing survives it. World thread only; not re-entrant (the arenas and the
// trace buffer are process-wide). Lines: source "RegEvtApi", library APP.
Boolean GetRegEvt(const xc8* xmlBody, xi32 xmlLen, RegEvtContact* contactList, xi32* contactCount, xi32 maxCount);

#endif  // REGEVTAPI_H
