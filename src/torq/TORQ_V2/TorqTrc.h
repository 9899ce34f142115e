// Call trace of the proxy's sessions: the decision, taken once when a
// transaction or call context is made, whether the session matches an
// operator's trace job, and the SIP trace callbacks that log every message
// of a transaction, call or subscription and report the messages of traced
// sessions to the call-trace library (sipTrcReport).
//
// A session's trace jobs are those matched at set-up (the context's
// mTrcJobs); the callbacks match again only to decide, and report with the
// jobs kept. A message whose text holds no "\r\n" (no start line) is never
// reported. The brief of a report is the start line, at most 127
// characters, written into the frame's one mBriefBuff; the detail is the
// whole text, ended with a NUL in a buffer of this unit (the stack's text
// need not be terminated).
//
// World thread only: the callbacks run inside the stack's send and receive
// paths and read the frame (BcmMain::sInstance) afresh.
#ifndef TORQTRC_H
#define TORQTRC_H

#include "ATrcType.h"
#include "BcmType.h"
#include "SipCallTypes.h"
#include "SipEntity.h"
#include "SipSubsTypes.h"
#include "SipTpTypes.h"
#include "UType.h"

// Set-up of a new context's trace. Runs only when text is given and its
// first len bytes hold a "\r\n". Matches (trcCond, key as call key) the
// calling URI for BCSM_DIR_originate, the called URI otherwise (each cut to
// the condition's 63 characters). On a match with a non-zero mask and call
// key: *pJobs = the match, and the message is reported as received (mode 1,
// event 1; source the remote address of *pTpInfo, destination the local
// one). uTrue only when that report went out (the caller then sets its
// context's mIsTrc); uFalse otherwise, *pJobs untouched unless the match
// had both values. fn names the caller in the "not found mask or callkey"
// line. A null pTpInfo, pJobs or URI gives uFalse.
Boolean torqTrcSetup(const char* fn, B_bcsmDir dir, const char* callingURI, const char* calledURI, xui64 key,
                     const SipTpInfo* pTpInfo, const char* text, xui32 len, AS_TRC_CALL_ID* pJobs);

// The SIP trace callbacks of the callback list. Each logs the message
// (bcmUtilTrcLog with "TRS", "CALL", "SUBSCRIPTION"), finds the context
// through the SIP object's user pointer (silently nothing more when there
// is none), matches the condition of the context's direction (the
// subscription: calling, then called) and on a match reports the message
// with the context's mTrcJobs: a sent one as mode 2 from the local to the
// remote address, a received one as mode 1 from the remote to the local
// address, event 3. A zero key logs "SipTrsId is invalid" (and so on) and
// a null text "%s is NULL", and nothing more happens.
void torqTrsTrcHdlr(SipEntity* pEntity, SipTrsId trsId, SipTraceInfo trcInfo, SipMsgId msgId);
void torqCallTrcHdlr(SipCallId callId, SipTraceInfo trcInfo, SipMsgId msgId);
void torqSubsTrcHdlr(SipSubsId subsId, SipTraceInfo trcInfo);
// Messages outside any transaction: logged with the label "UNUSUAL" only.
void torqUnusalTrcHdlr(SipEntity* pEntity, SipTraceInfo trcInfo);

#endif  // TORQTRC_H
