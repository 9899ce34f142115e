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

#endif  // TORQUTIL_H
