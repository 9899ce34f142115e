// Routing answers: the framework's callback-list slot mNrcRecvFn. The
// framework receives the routing controller's answers, checks their length
// and serves its own announcement contexts; every other answer comes here
// and goes, as event bcmNrcEvtId_rsTran, to the state machine of the
// context that asked (the context id the request carried, echoed in the
// answer's mCallID).
//
// World thread only (the framework's IPC dispatch). An answer that cannot
// be placed (another id, id 0, an unknown type, a context that is gone) is
// logged at MIN and dropped; the asking context keeps waiting under its
// routing timer.
#ifndef TORQNRCIF_H
#define TORQNRCIF_H

#include <cstddef>

#include "UType.h"

// msgBody is a CSCF_Tran_RS of the length the framework checked; it is
// valid during the call only. Only CSCF_rsTran (0x02950E2E) is taken.
void torqNrcRecvHdlr(xui32 msgId, void* msgBody);

struct CSCF_Tran_RQ;
// Fills the Service-Route fields of a routing request from the first
// rteLen characters of a Service-Route URI text: the host goes to
// mServiceRouteIP (an IPv4 or IPv6 address) or mServiceRouteDomain (at
// most 63 characters), with its IP version and port. uFalse, with a MIN
// line behind "ctxId:0x%lx) ", when the text is no SIP URI or its host
// has another type; the request is then left as it was.
Boolean torqNrcSetServiceRoute(CSCF_Tran_RQ* rq, const char* rte, size_t rteLen, unsigned long ctxId);

#endif  // TORQNRCIF_H
