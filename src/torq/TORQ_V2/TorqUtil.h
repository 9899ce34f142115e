// Header readers, message edits and small conversions of the P-CSCF
// application.
//
// Readers copy the first value of a request header into a context field;
// the copy is cut to the destination's width (buffLen - 1 characters and a
// terminator) and the destination is untouched on every failure. Edits work
// on the message in place before it is relayed; only the P-Asserted-Identity
// insertion reports the message model's result.
//
// One thread: torqUtilStripAngleQuote answers in one static buffer that the
// next call overwrites.
#ifndef TORQUTIL_H
#define TORQUTIL_H

#include <sys/time.h>

#include <string>

#include "BcmPcscfCTX.h"
#include "CscfComENUM.h"
#include "SipMsgFactory.h"
#include "UType.h"

class IpcEntity;
class IpcConn;
struct IpcMsg;

// Widths of the context fields the readers fill.
constexpr xui32 TORQ_HDR_FIELD_LEN = 128;       // mPPreferredSVC, mPAccessNetworkInfo, ...
constexpr xui32 TORQ_RES_PRIORITY_LEN = 32;     // mResoursePriority
// Work buffer of an asserted user and of the stripped URI.
constexpr xui32 TORQ_USER_BUFF_LEN = 128;

// Block type of a system type.
enum BlkSysType : xi32 {
  blkSysType_UNKNOWN = 0,
  blkSysType_PCSCF = 1,
  blkSysType_ICSCF = 2,
  blkSysType_SCSCF = 3,
  blkSysType_BGCF = 4,
  blkSysType_HSS = 5,
  blkSysType_TAS = 6
};

// --- Readers: the first value of the header into buff (at most buffLen - 1
// characters and a terminator). uFalse for id 0, a NULL buff, a zero
// buffLen or an absent header ("FAIL sipMsgGetValue(<name>)" at MIN), buff
// then untouched. The named forms take the width of their context field.
Boolean torqUtilGetHeader(SipMsgId msgId, const char* HeaderName, char* buff, xui32 buffLen = TORQ_HDR_FIELD_LEN);
Boolean torqUtilGetPPAccessNetworkInfo(SipMsgId msgId, char* buff, xui32 buffLen = TORQ_HDR_FIELD_LEN);
Boolean torqUtilGetPPreferredSVC(SipMsgId msgId, char* buff, xui32 buffLen = TORQ_HDR_FIELD_LEN);
Boolean torqUtilGetResourcePriority(SipMsgId msgId, char* buff, xui32 buffLen = TORQ_RES_PRIORITY_LEN);
// The first P-KT-UE-IP value into buff (buffLen - 1 characters at most);
// nothing is written when the header is absent or an argument is missing.
void torqMsgGetPKTUEIP(SipMsgId msgId, char* buff, xui16 buffLen);

// --- Edits.
// Deletes the first P-Charging-Function-Addresses and P-Charging-Vector
// values and every P-Profile-Key value (before a message goes to the UE).
void torqUtilRemovePHdr(SipMsgId msgId);
// Deletes every value of header hdr.
void torqMsgRemoveHdrVal(SipMsgId msgId, const char* hdr);
// Adds pAssrtUser (or, when NULL or empty, the first P-Preferred-Identity
// value) as the first P-Asserted-Identity value; the first
// P-Preferred-Identity value is removed in both cases. uFalse only when the
// insertion is refused; uTrue also when there was nothing to assert.
Boolean torqMsgAssertUserOnMsg(SipMsgId msgId, const char* pAssrtUser);
// Rewrites the Request-URI and the To URI to "tel:<number>" of the
// Request-URI and asserts vdn (in angle brackets) as the only
// P-Asserted-Identity. uFalse at the first failing step; earlier changes
// stay in the message.
Boolean torqUtilSIPConnectOnMsg(SipMsgId msgId, const char* vdn);

// --- Conversions and switches.
// The URI without enclosing angle brackets (and what follows the last ">"),
// at most 127 characters, in a static buffer valid until the next call.
char* torqUtilStripAngleQuote(const char* uri);
// "application/reginfo+xml" for the package "reg" (exact), else NULL.
const char* torqUtilGetContType(const char* evtPkg);
// Failure code of the release that follows an abort by the policy function.
B_failCode torqQmReleaseCode(CscfRxACause mRxAbortCause);
BlkSysType getBlkSysType(B_sysType sysType);
void torqUtilSetCurrTime(timeval* pTmVal);
// uTrue when "ALG_USE" is "yes" in any letter case.
Boolean bcmUtilIsUseALG();
// Handler of the trace manager's MA_rqRegElem: registers the SIP trace
// interest again. The body is not read.
void RcvIpcTRCB(IpcEntity* entity, IpcConn* conn, IpcMsg* msg, void* userPtr);

// --- Security agreement and the binding's IPsec state (TorqUtilSec.cpp).
// Option tags compare with the tag's whole length; "sec-agree" only in this
// letter case, every other tag in any case.

// uTrue when one value of header hdrName equals optionTag ignoring letter
// case. *count = the header's number of values; 0 when the header is absent
// or a value reads as absent; unchanged after another read failure. uFalse
// without touching *count for id 0, a NULL hdrName, optionTag or count.
Boolean torqUtilGetOptionTagInHeader(SipMsgId msgId, const char* hdrName, const char* optionTag, xui32* count);
// The same for the tag "sec-agree", matched exactly (9 characters, this
// letter case).
Boolean torqUtilGetSecAgree(SipMsgId msgId, const char* hdrName, xui32* count);
// Adds "sec-agree" as the first Require value. uFalse for id 0 or a refusal
// of the message model.
Boolean torqUtilSetSecAgreeInRequire(SipMsgId msgId);
// mOldIPSecState := mIPSecState, mIPSecState := state (also when equal).
// uFalse, nothing changed, for NULL or a state of secState_MAX or more.
Boolean torqUtilChgSecState(BcmPBindCTX_* pBindCtx, SecState state);
// Drops every IPsec trace of a binding: the UE's record cleared; the
// server record cleared after the deletion of its pair was asked for (when
// its mSaIdx is above 0; the answer is not waited for); the state
// secState_UNPROTECTED through torqUtilChgSecState; mIsIpscQuery uFalse.
// uFalse, nothing changed, for NULL or a binding whose mIPSecState is
// secState_MAX or more.
Boolean torqUtilDeleteIPSecInfo(BcmPBindCTX_* pBindCtx);
// Rewrites the first WWW-Authenticate value of a 401 so that the UE never
// sees the integrity and cipher keys: the decoded challenge is written back
// as Digest realm, nonce, then stale, domain, opaque, algorithm and qop as
// present, nothing else. A value that does not decode, or whose rewrite
// would not fit TORQ_WWW_AUTH_LEN bytes, keeps its text with only its ik
// and ck parameters removed (MAJ line). Nothing happens for id 0 or a
// message without the header.
constexpr xui32 TORQ_WWW_AUTH_LEN = 1024;
void torqMsgDelIkCkParam(SipMsgId msgId);
// The raw form of that removal on a text: removes every auth-param named ik
// or ck (any case) with its separating comma from a challenge value,
// quoted strings kept whole. Returns the number removed.
xui32 torqUtilStripIkCk(std::string* value);

#endif  // TORQUTIL_H
