// Operations on transaction contexts shared by the transaction and
// registration handlers: the closing charging record.
#ifndef TORQTRLIB_H
#define TORQTRLIB_H

#include "BcmChrgInfo.h"
#include "BcmPcscfCTX.h"
#include "SipMsgTypes.h"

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

#endif  // TORQTRLIB_H
