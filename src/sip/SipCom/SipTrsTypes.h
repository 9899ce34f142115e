// Transaction model types shared by the stack, the transaction layer and
// its users: states, events, owners, timers and the summary a transaction
// keeps of its request.
#ifndef SIPTRSTYPES_H
#define SIPTRSTYPES_H

#include "SipMsgTypes.h"
#include "SipTpTypes.h"
#include "UType.h"

// A transaction: its index in the transaction id table, 1 or more; 0 names
// none. A deleted transaction's id may name a later one.
typedef xui64 SipTrsId;

// State of a transaction (RFC 3261 names).
enum SipTrsState : xui32 {
  sipTrsStateIdle = 1,
  sipTrsStateTrying = 2,
  sipTrsStateCalling = 3,
  sipTrsStateProceeding = 4,
  sipTrsStateCompleted = 5,
  sipTrsStateConfirmed = 6,
  sipTrsStateTerminated = 7,
};

// Event handed to a transaction user's event function.
enum SipTrsEvent : xui32 {
  sipTrsEventTimeOut = 0,
  sipTrsEventNoACK = 1,
  sipTrsEventTransportErr = 2,  // no operation reports it
  sipTrsEventProvRetransTimeOut = 3,
  sipTrsEventServerTimeOut = 4,
};

// Owner of a transaction.
enum SipUserType : xui32 {
  sipUserType_None = 0,
  sipUserType_App = 1,
  sipUserType_RegCore = 2,
  sipUserType_Dialog = 3,
};

// Timers; also the index of the timer configuration.
enum SipTrsTimerType : xui32 {
  sipTrsTimerT1 = 1,
  sipTrsTimerT2 = 2,
  sipTrsTimerT4 = 3,
  sipTrsTimerA = 4,
  sipTrsTimerB = 5,
  sipTrsTimerC = 6,
  sipTrsTimerD = 7,
  sipTrsTimerE = 8,
  sipTrsTimerF = 9,
  sipTrsTimerG = 10,
  sipTrsTimerH = 11,
  sipTrsTimerI = 12,
  sipTrsTimerJ = 13,
  sipTrsTimerK = 14,
  sipTrsTimerHoldMsg = 15,
  sipTrsTimerProvRetrans = 16,
  sipTrsTimerServerTimeOut = 17,
  sipTrsTimerMax = 18,
};

// Timer configuration in milliseconds, indexed by SipTrsTimerType (0 unused).
struct SipTrsCfgTime {
  xui32 mValue[sipTrsTimerMax];
};

// Summary of a transaction's messages. The rows come last: a row is read
// only below its count, so a record in use touches only the rows it fills.
struct SipTrsMsgInfo {
  SipMsgType mMsgType;
  SipMethod mMethod;  // of the request, or of a response's CSeq
  SipStartLineValue mStartLine;
  SipFromValue mFrom;
  SipToValue mTo;
  xui32 mViaCnt;
  SipCallIdValue mCallId;
  SipCSeqValue mCSeq;
  xui32 mRouteCnt;
  char mPTrcInfo[128];     // raw "P-Trc-Info", when present
  char mViaList[10][512];  // raw Via values, top first
  char mRoute[10][128];    // raw route set values
};

// Kind of a transaction's matching key.
enum SipTrsKeyType : xui32 {
  sipTrsKeyTypeMC = 1,    // branch with the magic cookie, method, sent-by host, side
  sipTrsKeyTypeNoMC = 2,  // tagged Request-URI, Call-ID, CSeq, top Via, From and To tags
};

// Bytes of a key (with the NUL after it).
constexpr xui32 SIP_TRS_MAX_KEY_LEN = 512;

// One matching key. Only the first mKeySize bytes of mKey take part in the
// key table; the other fields describe the key for the log.
struct SipTrsMsgKey {
  SipTrsKeyType mType;  // 0 while nothing has been built
  SipMsgType mMsgType;
  SipMethod mMethod;  // the message's own (a response's CSeq method)
  xui32 mStatusCode;  // 0 for a request
  char mKey[SIP_TRS_MAX_KEY_LEN];
  xui32 mKeySize;
};

// Head of the list of the transactions that use one transport (linked by
// their ids through mPreTrsId/mNextTrsId); one per transport that carries
// transactions.
struct SipTrsTpData {
  SipTpId mTpId;
  SipTrsId mStartTrsId;  // 0 when the list is empty
  SipTrsId mEndTrsId;    // 0 when the list is empty
  xui32 mListNum;
  SipTpState mTpState;  // last known state; only Connect lets a message out
};

// Default reason phrases: one entry of 65 bytes per status code 100..699.
constexpr xui32 SIP_DFT_REASON_NUM = 600;
constexpr xui32 SIP_DFT_REASON_LEN = 65;
typedef char SipDftReasonTable[SIP_DFT_REASON_NUM][SIP_DFT_REASON_LEN];

// Writes the 52 default phrases, spelled as they go on the wire, into their
// entries of `table` (entry = code - 100); every other entry is left as it
// is, so a table cleared by its owner has no phrase for the other codes.
// The stack entity fills its own table with it when it is built.
void sipTrsUtilFillDftReason(SipDftReasonTable table);

#endif  // SIPTRSTYPES_H
