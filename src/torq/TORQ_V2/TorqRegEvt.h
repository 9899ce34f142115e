// Applying a reg-event document ("application/reginfo+xml") to the
// registration bindings: a contact that the document reports terminated,
// and that the same document does not also report active, loses its
// binding. This is how a de-registration decided by the home network
// reaches the proxy (NOTIFYs of its own "reg" subscriptions, and
// out-of-dialog NOTIFYs).
//
// World thread only (the reginfo codec is not re-entrant); the bindings are
// changed in place in the context store.
#ifndef TORQREGEVT_H
#define TORQREGEVT_H

#include "UType.h"

// Most contacts of one document that are looked at; the codec stops after
// them (its MAJ line "maxCount = %d") and later contacts are not seen.
constexpr xi32 TORQ_REGEVT_MAX_CONTACT = 10;

// Decodes the xmlLen bytes at xmlBody (no terminator needed) and, for every
// terminated contact whose uri is not also listed active, finds the binding
// of (aor, uri) (the uri anywhere inside the binding's Contact text), tells
// the load distributor the UE address is gone when the binding had
// announced it (mNotiReg2Sld), and removes the binding. Contacts in another
// state are only logged; a terminated contact without binding is skipped.
// A body that does not decode (also NULL or a length of 0 or less) changes
// nothing ("torqProcRegEvt() FAIL at GetRegEvt(..)").
void torqProcRegEvt(const char* xmlBody, xi32 xmlLen);

#endif  // TORQREGEVT_H
