// The one builder of the registrar's answers on the transaction a binding
// keeps open (reqTrsId). Private to src/sip/SipRegCore.
//
// Header values go in with toLast uFalse, in front of the values already
// there, so within one header name the values appear in the reverse order
// of their additions:
//   200  Contact: the other Registered bindings of the AOR in reverse slot
//        order, the binding's own Contact (";expires=") last, with GRUU
//        parameters when the UE and the core use GRUU; P-Associated-URI:
//        the default identity first, then the others in reverse list
//        order; Path and Service-Route unless the binding is de-registering.
//   401  a Digest WWW-Authenticate built from the current vector, with a
//        fresh nonce (and opaque) written into the binding.
//   423  Min-Expires: the binding's minRegiExpires.
//   any other code: the response as the transaction layer built it.
#ifndef SIPREGMSG_H
#define SIPREGMSG_H

#include "SipMsgTypes.h"
#include "SipRegTypes.h"
#include "UType.h"

// Builds the response rspCode to the binding's pending REGISTER. uTrue: the
// new message id in *pRspMsgId, owned by the caller (send or delete it).
// uFalse: nothing left behind, *pRspMsgId not written.
Boolean sipRegMakeResponse(SipRegBindCtx* pBinding, xui16 rspCode, SipMsgId* pRspMsgId);

#endif  // SIPREGMSG_H
