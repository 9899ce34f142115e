// Where SIP requests enter the proxy's own logic, and the transaction
// entry: the owner of each new server transaction (user selection), the
// application-owned requests and responses and the transaction events,
// each turned into a framework event (class TR_EVT) and run on the state
// machine of its context's type, and the operations on a transaction
// context's two legs.
//
// Transaction entry (torqTrsRcvHdlr), by the transaction's user pointer,
// which holds the context id (never an address; 0 = no context yet):
//
//   user ptr  message      what happens
//   --------  -----------  --------------------------------------------------
//   unread    request      500, transaction ended
//   unread    response     transaction ended
//   0         response     transaction ended ("NO userPtr of transaction")
//   0         request      new context (REGISTER: BCSM_TYPE_reg, else
//                          BCSM_TYPE_tr) in O_Null or T_Null by direction,
//                          user ptr set, trace set-up, request copied into
//                          mSipMsgId, trunk VDN; event bcmTrEvtId_RecvReq.
//                          Any failed step: context freed, 500, ended.
//   id        request      500, ended (a second request on one transaction)
//   id        100          nothing
//   id        1xx/2xx/3-6xx bcmTrEvtId_RecvProvRsp / RecvSuccRsp / RecvFailRsp
//   id        not found    transaction left alone (line only)
//
// To end a transaction is sipTermTrs unforced and, only when that is
// refused (a busy transaction), forced.
//
// World thread only; every callback runs its event to the next wait of
// the state machine before it returns. The event information lives on the
// callback's stack: a handler reads it only during the run.
#ifndef TORQTRIF_H
#define TORQTRIF_H

#include "BcmPcscfCTX.h"
#include "BcmType.h"
#include "SipEntity.h"
#include "SipTpTypes.h"
#include "SipTrsTypes.h"
#include "UType.h"

// The user of a new request's server transaction: sipUserType_None for
// message id 0 ("FAIL invalild msgId"), an unreadable message and a
// response ("SIP-FS disoperated!!! ..."); REGISTER, OPTIONS, SUBSCRIBE,
// MESSAGE, PUBLISH, PING, extension and unknown methods go to the
// application; INVITE, ACK, BYE, CANCEL, PRACK, REFER, INFO and UPDATE to
// the dialog layer; a NOTIFY to the dialog layer when its first Event value
// is exactly "telephone-event" or its Request-URI host is, as text, the
// frame's mMyIP or mMyDomain, else to the application (None when its start
// line cannot be read). sipUserType_RegCore is never chosen.
SipUserType torqSipUserSelectFn(SipEntity* pEntity, SipTrsId trsId, SipTpInfo tpInfo, SipMsgId msgId);
// A request or response of an application-owned transaction (the table
// above). pEncMsg (may be null) is the text as received; only the trace
// set-up reads it.
void torqTrsRcvHdlr(SipEntity* pEntity, SipTrsId trsId, SipMsgId msgId, SipTpInfo tpInfo, char* pEncMsg,
                    xui32 encMsgLen, void* pUserPtr);
// A transaction event: TR_EVT << 32 | the SipTrsEvent value, with the
// transaction id and transport record only, on the context's machine. No
// context (unread or zero user pointer, or not found): the transaction is
// ended.
void torqTrsEvtHdlr(SipEntity* pEntity, SipTrsId trsId, SipTpInfo tpInfo, SipTrsEvent trsEvent,
                    SipTrsState trsState, void* pUserPtr);

// Ends a transaction of the frame's stack; "SipTrsId is invalid" for 0.
void torqTermTrs(SipTrsId trsId);
// Ends the transaction of that leg (when its entry is not 0) and sets the
// entry to 0 in every case. "%s is NULL" for a null context; a leg type
// other than the two is ignored.
void torqTrsTermLeg(BcmPTrCTX_* pTrCtx, B_legType legType);

// The leg whose mLegId entry is trsId (term tested first); LEG_TYPE_max
// when neither is, or for a null context.
B_legType torqTrGetLegType(BcmPTrCTX_* pTrCtx, SipTrsId trsId);
// LEG_TYPE_orig when trsId is the term leg, else LEG_TYPE_term;
// LEG_TYPE_max for a null context.
B_legType torqTrGetOppLegType(BcmPTrCTX_* pTrCtx, SipTrsId trsId);
// The other leg's transaction (orig when trsId is the term leg, else
// term); 0 for a null context.
SipTrsId torqTrGetOppTrsId(BcmPTrCTX_* pTrCtx, SipTrsId trsId);
// Deletes the kept request copy (mSipMsgId, when not 0) and frees the
// context. The legs are not touched: the Disconnect handlers end them
// first.
void torqTrClear(BcmPTrCTX_* pTrCtx);

#endif  // TORQTRIF_H
