// The per-kind table of the conversion dispatch (private to SipMsgCnvt*):
// for each typed kind the size of its top tree node and its two
// conversions. The raw-text kinds (Call-ID, Expires, Content-Length) have
// no row functions and no tree.
#ifndef SIPMSGCNVTKINDS_H
#define SIPMSGCNVTKINDS_H

#include "SipMsgCnvt.h"

// Size of the kind's top tree node (the list head for the digest kinds), 0
// for a kind without a tree.
xui32 sipMsgCnvtKindTreeSize(SipMsgPDU pdu);
// The kind's conversions; the record has been checked. A kind whose
// conversion is not linked in gives sipRtn_NotSupport with a MIN line.
SipRtn sipMsgCnvtKindToFlat(SipMsgPDU pdu, void* fsValue, void* sipValue);
SipRtn sipMsgCnvtKindToTree(SipMsgPDU pdu, const void* value, char* slist, void* fsValue);

#endif  // SIPMSGCNVTKINDS_H
