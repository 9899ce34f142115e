// The point-in-call handlers of a REGISTER transaction (BCSM_TYPE_reg),
// reached only through g_RegPicFunc. One transaction context carries one
// REGISTER from its reception to its end:
//
//   PIC              entered by     waits for                     leaves to
//   O_Null           creation       -                             O_AuthAttempt (REGISTER),
//                                                                 O_Disconnect (anything else)
//   O_AuthAttempt    transition     -                             O_AnalyzeNumber, O_Disconnect
//                                                                 (binding control refused)
//   O_AnalyzeNumber  transition     -                             O_SelectRoute
//   O_SelectRoute    transition     routing answer or its timer   O_SendCall, O_Disconnect
//   O_SendCall       transition     the registrar's answers; after O_Disconnect
//                                   a challenge under security
//                                   agreement, the IPsec answer
//                                   (or its timer)
//   O_Disconnect     transition     the policy answer or its      context released
//                    or event       timer, when a request went
//
// The binding's own state moves inside torqRegBindCtrl: with the REGISTER
// in O_AuthAttempt, with a 401 in O_SendCall, with every other final answer
// (and the IPsec event) in O_Disconnect. torqRegBindCtrl may free the
// binding, so every handler looks it up again by mUserBindId afterwards.
//
// Messages: the REGISTER copy the entry keeps in mSipMsgId is forwarded
// (and forgotten, mSipMsgId 0); an answer of the registrar is received in
// the stack's own message, so the handlers relay a copy of it; a 401 held
// for the IPsec answer lives in mSipMsgId until it is relayed (then
// forgotten) or the context is released (then deleted).
//
// World thread only, inside BcmBcsm runs. Only O_Disconnect releases the
// context (torqTrClear), after cancelling the context timer.
#ifndef TORQREGPIC_H
#define TORQREGPIC_H

#include "BcmNrcMsg.h"
#include "BcmPcscfCTX.h"
#include "BcmType.h"
#include "UType.h"

// The six handlers; the other slots of g_RegPicFunc stay empty.
void torqReg_O_Null(BcsmEvent_* event);
void torqReg_O_AuthAttempt(BcsmEvent_* event);
void torqReg_O_AnalyzeNumber(BcsmEvent_* event);
void torqReg_O_SelectRoute(BcsmEvent_* event);
void torqReg_O_SendCall(BcsmEvent_* event);
void torqReg_O_Disconnect(BcsmEvent_* event);

// The routing request of a transaction context (nrcReq: a REGISTER's
// NrcReq_p_register_chk_RoamingDomain, another out-of-dialog request's
// NrcReq_p_routing), built zeroed in the shared IPC message g_IpcMsg from
// the kept request mSipMsgId and sent to the routing controller; the
// caller starts the routing timer. uFalse (a line says which step) for a
// null context, no IPC message, a service route that does not decode or
// whose host is neither IPv4, IPv6 nor a domain, or a refused send.
Boolean torqNrcSndRqTran(BcmPTrCTX_* pTrCtx, B_nrcReq nrcReq);
// Applies a routing answer to a transaction context: TodoNrc_routeTo with a next-hop
// IP copies the answer's flags and changed addresses into mNrcRslt, sets
// mIsNrcQuery and copies the next hop into mOgtAddr (uTrue). uFalse for a
// null answer, a route without IP, an unknown outcome, and TodoNrc_fail
// (whose fail code, unless FC_none, becomes the release cause).
Boolean torqNrcProcRsTran(BcmPTrCTX_* pTrCtx, const CSCF_Tran_RS* pRsTranMsg);

#endif  // TORQREGPIC_H
