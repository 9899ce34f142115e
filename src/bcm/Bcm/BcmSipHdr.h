// Typed access to the IMS extension headers of a SIP message named by its
// SipMsgId: P-Visited-Network-ID, the security agreement headers, the
// charging headers, P-UE-Flow-Info and Feature-Caps.
//
// Getters read the first value of their header (value 0 as the message
// model stores it) and decode it with the IMS header grammar through one
// shared context and arena (BcmSipHdrCom.h): a getter's decoded tree and
// any text it points a caller at (the non-standard mechanism name) live
// until the next getter runs. Setters compose their value in the one
// 1024-byte set buffer and add it in front of the header's existing values,
// so that the newest value is the one a getter reads; a composition of more
// than 1023 characters is refused, never cut, and caller texts that would
// break the header line (CR, LF, stray double quotes) are refused. A setter
// that returns uFalse leaves the message unchanged.
//
// Texts written into caller fields are always NUL-terminated and never
// longer than the field. Log lines go under library bit APP.
//
// Context: the SIP thread of the process only; nothing here is re-entrant.
#ifndef BCMSIPHDR_H
#define BCMSIPHDR_H

#include "BcmSipAbnf.h"
#include "BcmType.h"
#include "SipMsgTypes.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// P-Visited-Network-ID.

// Adds the value "<pVNID>" (the id between double quotes, as it stands) in
// front of the header's values. uFalse for id 0, a null pVNID, an id holding
// CR, LF or an unescaped double quote (or ending in a lone backslash), an id
// over 1021 characters, or a refusal of the message model.
Boolean bcmSipMsgSetPVisitNetID(SipMsgId msgId, const char* pVNID);
// Writes the first network spec of the first value into *pVNID (a token as
// it stands, a quoted string's bytes without the quotes; at most 127
// characters); further specs and all parameters are ignored. uTrue with
// *pVNID untouched when the header is absent. uFalse for id 0, a null
// pVNID, a failed read (pVNID untouched) or a value that does not decode
// (pVNID emptied).
Boolean bcmSipMsgGetPVisitNetID(SipMsgId msgId, CscfVNID* pVNID);

#endif  // BCMSIPHDR_H
