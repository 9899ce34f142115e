// Operations on transaction contexts shared by the transaction and
// registration handlers: the closing charging record, the final status of
// a refusal, and the relay of a next hop's answer to the other leg.
#ifndef TORQTRLIB_H
#define TORQTRLIB_H

#include "BcmChrgInfo.h"
#include "BcmPcscfCTX.h"
#include "SipMsgTypes.h"
#include "SipTpTypes.h"
#include "SipTrsTypes.h"

// Sends the charging record of an out-of-dialog or REGISTER transaction to
// CDRM on the own host and instance (relay not specified; once more to any
// instance when that fails): the context's identities and numbers (the
// numbers sent on are the ones received), transaction times, release
// cause, charging vector and function addresses, trace job, and the SIP
// details of msgId (0: none). Nothing for a null context. The context is not
// changed. World thread; uses the frame's send buffer.
void torqTrSendCDR(BcmPTrCTX_* pTrCtx, B_CallTicketType callticketType, SipMsgId msgId);

// The final status a request is answered with for a release cause: the
// cause's own status when it is a final one (300-699), else 500. A failure
// code whose table row is missing leaves the status 0, which no response
// can carry, and the request would never get a final answer.
B_sipStatusCode torqTrFinalStatus(const BcmRelCauseInd& cause);

// A copy of a received message that the context may hand to a transaction:
// the received message stays the stack's, which deletes it once its
// receive callback returns. 0 (MIN line behind "trCtxId:0x%lx) ") when
// msgId is 0 or the copy fails. The caller owns the copy.
SipMsgId torqTrCopyMsg(const BcmPTrCTX_* pTrCtx, SipMsgId msgId);
// Sends the response msgId (owned by the caller) on server transaction
// trsId, over *pTpInfo when given. uTrue: the transaction owns it now.
// uFalse ("trCtxId:0x%lx) FAIL bcmSndSipRsp"): msgId has been deleted here,
// whatever step refused it, so the caller never holds a dangling id.
Boolean torqTrSndRsp(const BcmPTrCTX_* pTrCtx, SipMsgId msgId, SipTrsId trsId, SipTpInfo* pTpInfo);

#endif  // TORQTRLIB_H
