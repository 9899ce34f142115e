// Call message construction and session-timer headers. An in-call request
// or response is built by the dialog layer on the call's determined dialog;
// the call manager adds only the RAck of a PRACK and the Min-SE of a 422,
// and reads the Session-Expires of messages. Nothing here sends.
//
// The methods the call manager never builds (REGISTER, SUBSCRIBE, MESSAGE,
// PUBLISH, PING, EXTENSION) are refused by both make functions with
// "callId:0x%lx) invalid SIP method(method:%s)"; any other value goes to the
// dialog layer, which refuses what it cannot build.
//
// Every result is uTrue on success; an out-parameter is written only then.
// Event thread only.
#ifndef SIPCALLMSG_H
#define SIPCALLMSG_H

#include "SipCallCtx.h"
#include "SipMsgTypes.h"
#include "UType.h"

// Smallest Min-SE ever written (RFC 4028).
constexpr xui32 SIP_CALL_MIN_SE_FLOOR = 90;

// A new in-dialog request of method on the determined dialog; a PRACK gets
// the RAck {determined dialog's mRSeq, invCSeq, INVITE} as its first RAck.
// The request is the caller's.
Boolean sipCallMsgMakeRequest(SipCallCtx* pCallCtx, SipMethod method, SipMsgId* pReqMsgId);
// The response rspCode (default phrase) to the determined dialog's pending
// request of method (any CSeq); a 422 to INVITE or UPDATE gets Min-SE =
// the call's mMinSE when that is not 0 (a failure to add it leaves the 422
// without, still uTrue).
Boolean sipCallMsgMakeResponse(SipCallCtx* pCallCtx, SipMethod method, xui16 rspCode, SipMsgId* pRspMsgId);
// Adds "Min-SE: <minSE>" before any existing value; uFalse below 90.
Boolean sipCallMsgAddMinSE(SipMsgId msgId, xui32 minSE);
// The To tag with its terminator into buff (its length must be below
// buffSize); uFalse without tag.
Boolean sipCallMsgGetToTag(SipMsgId msgId, char* buff, xui16 buffSize);
// The leading decimal number of the first Session-Expires value
// (saturating at 0xFFFFFFFF; no digits: 0). uFalse, *pSessExpires untouched,
// without the header. pSessExpires must point to the caller's variable.
Boolean sipCallMsgGetSessionExpires(SipMsgId msgId, xui32* pSessExpires);
// The same and the refresher parameter: "refresher=uac" anywhere behind the
// number wins over "refresher=uas" (plain, case-sensitive substring search,
// no blanks around "="). isSend changes nothing.
Boolean sipCallMsgGetSessionExpiresInfo(SipMsgId msgId, Boolean isSend, xui32* pSessExpires,
                                        SipCallSessRefresherParm* pRefresherParm);

#endif  // SIPCALLMSG_H
