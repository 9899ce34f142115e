// The proxy's use of the IPsec-manager client: what goes into a create and
// a delete request for one UE's association pair, and what a create result
// does to the registration transaction and its binding.
//
// One registration with security agreement, as seen from here:
//
//   binding mIPSecState   transaction            IPsec manager
//   secState_INITIALIZE   401 from registrar ->  torqIpscSndRqCreateSa
//                         (mIsIpscQuery uTrue,   ---- create (user = trCtxId) --->
//                          BCSM_TIMER_IpscQuery
//                          5 s running)
//                                                <--- create result --------------
//                         torqIpscHandler: timer cancelled, event
//                         bcmIPSecEvtId_rsCtrlSa on the transaction's machine;
//                         a Challenging binding gets its server record
//                         (mServer: SPIs of the result, the protected port on
//                         both sides, mSaIdx); a failed result gives the
//                         transaction FC_temp_fail / 500 first.
//   (no result in 5 s)    the timer's event TIMER_EVT | BCSM_TIMER_IpscQuery
//                         reaches the transaction's machine instead.
//   any state but 0       torqIpscSndRqDeleteSa (mServer.mSaIdx > 0 only)
//                         ---- delete (user = bindId) ---> (result only logged)
//
// What the session handling does on the event or the expiry is its own
// business; nothing here changes mIPSecState or clears mIsIpscQuery.
//
// World thread only: the result arrives through the IPC dispatch of the
// event loop. The transport record handed with the event is one static
// record of this module, overwritten by the next result.
#ifndef TORQIPSCIF_H
#define TORQIPSCIF_H

#include "BcmPcscfCTX.h"
#include "IpscEntity.h"
#include "UType.h"

// Asks for the association pair of the transaction's binding (found by
// mUserBindId) with the binding's private id, UE address, keys and the UE's
// Security-Client SPIs and ports; the proxy's own address and its protected
// port on both proxy sides; user = the transaction's context id.
// Refused (MIN line, uFalse, nothing sent, nothing changed): a null
// transaction, mUserBindId 0, no such binding, or a binding whose
// mIPSecState is not secState_INITIALIZE. Otherwise the binding's
// mIsIpscQuery becomes uTrue whatever the send gives, and when the request
// went out the transaction's timer runs as BCSM_TIMER_IpscQuery. Returns
// the client's result (uTrue: handed to IPC).
Boolean torqIpscSndRqCreateSa(IpscEntity* pEntity, BcmPTrCTX_* pTrCtx);

// Asks for the deletion of the binding's pair (user = the binding id) when
// its mIPSecState is not secState_UNPROTECTED and mServer.mSaIdx is above
// 0; returns the client's result. uFalse without sending for a null
// argument (MIN line) or when there is nothing to delete. The binding is
// not changed.
Boolean torqIpscSndRqDeleteSa(IpscEntity* pEntity, BcmPBindCTX_* pBindCtx);

// The client's result callback (IpscHandleMsgFn); see the diagram above.
// Results for transactions that are gone, and delete results, are logged
// and go no further.
void torqIpscHandler(IpscEntity* pEntity, IpscResult* pResult);

#endif  // TORQIPSCIF_H
