// One SIP transaction (RFC 3261 section 17), held inside a slot of its
// entity's id table and named everywhere by its id (mTrsIdx, 1 or more).
//
// Four machines share this record (the dispatcher mCtrlMsg picks one: a
// received response or a sent request goes to a client machine, a received
// request or a sent response to a server machine; INVITE and ACK go to the
// INVITE machines):
//
//   INVITE client   Idle -send-> Calling -1xx-> Proceeding
//                   Calling|Proceeding -2xx-> Terminated (kept for the ACK)
//                   Calling|Proceeding -300..699 or user's ACK-> Completed
//                   Completed -D (UDP) or B-> Terminated
//   INVITE server   Idle -recv-> Proceeding -2xx sent-> Terminated
//                   Proceeding -300..699 sent-> Completed -ACK-> Confirmed
//                   Completed -H-> Terminated; Confirmed -I (UDP)-> Terminated
//   non-INVITE cli  Idle -send-> Trying -1xx-> Proceeding -final-> Completed
//                   Trying|Proceeding -F-> Terminated; Completed -K (UDP)->
//                   Terminated
//   non-INVITE srv  Idle -recv-> Trying -1xx sent-> Proceeding -final sent->
//                   Completed -J (UDP)-> Terminated
//   server time-out (Trying, Proceeding) -> Terminated after its report
//
// Implemented in SipTrsInv.cpp (mCtrlINVCli, mCtrlINVSer and A, B, D, G, H,
// I), SipTrsNonInv.cpp (mCtrlNonINVCli, mCtrlNonINVSer and E, F, J, K),
// SipTrsCtrl.cpp (dispatch, timers, state change), SipTrsSend.cpp (mSend),
// SipTrsRetrans.cpp (provisional and 2xx retransmission, ACK wait, server
// time-out), SipTrsMake.cpp (responses and CANCEL), SipTrsVia.cpp (top Via)
// and SipTrsInfo.cpp (initialisation and the saved summary).
//
// A deletion is refused or deferred by state (SipTrsEntity::mDeleteTrs);
// every timer is cancelled before a slot is freed (mTerm). Callbacks of the
// users may delete the transaction: every later step looks it up again by
// id. Single event thread.
#ifndef SIPTRS_H
#define SIPTRS_H

#include <sys/time.h>

#include "BkTTm.h"
#include "GenPId.h"
#include "SipTpTypes.h"
#include "SipTrsTypes.h"

class SipTrsEntity;

// The encode buffer of a transaction (and of every stack encoding).
constexpr xui32 SIP_TRS_ENC_BUFF_LEN = 18432;
// Fixed wait of the INVITE server transaction for a final response.
constexpr xui32 SIP_TRS_INV_SERVER_TIMEOUT_MSEC = 300000;

typedef GenPIdEntry<SipTrsId> SipTrsPIDEntry;

class SipTrs {
 public:
  xui32 mTrsIdx;
  SipTrsEntity* mTrsEntity;
  SipTrsState mTrsState;
  Boolean mIsClientTrs;
  Boolean mIsProcessACK;
  SipTpId mTpId;
  SipTpInfo mTpInfo;
  SipTrsPIDEntry* mTrsPIDEntry;  // its key, null until registered
  xui32 mTmrId[sipTrsTimerMax];
  xui32 mT1Value;
  xui32 mT1DoubleNum;
  SipTrsId mPreTrsId;
  SipTrsId mNextTrsId;
  Boolean mIsHold;
  void* mUserPtr;
  void* mUserPtr4Trace;
  // The fields every transaction uses lie together at the front, the rows
  // of the saved Via and route texts and the send buffer (23 KB, used only
  // as far as their counts and length) at the end: a new transaction
  // touches a few cache lines and pages of its record, not all of it.
  xui32 mEncMsgLen;
  Boolean mIsSetVia;
  SipTrsId mOrigReq;  // a CANCEL transaction: the INVITE it cancels
  Boolean mIsNormTerm;
  Boolean m2XXRcvd;
  Boolean mDoDelete;  // never cleared
  xui32 mAckTmrId;
  xui32 m2xxTmrId;
  xui32 mNonAckTmrId;
  xui32 mProvRetransTmrId;
  xui32 mProvRetransTmOutTmrId;
  BkTTmMsec64 mT1DoubleVal;
  SipUserType mUserType;
  timeval mStartTime;
  timeval mUsedTime;
  Boolean mIsUsed;
  Boolean mIsChgTp;
  SipTrsMsgInfo mMsgInfo;  // its rows last
  char mEncBuffer[SIP_TRS_ENC_BUFF_LEN];  // the last message sent

  // --- initialisation and summary (SipTrsInfo.cpp) ---
  // Clears the record, stores id, entity, transport and side, state Idle,
  // both user pointers pUserPtr, the start time. sipRtn_InternalErr when the
  // clock cannot be read.
  SipRtn mInit(xui32 trsIdx, SipTrsEntity* pTrsEntity, SipTpId tpId, Boolean isClientTrs, SipTpInfo* pTpInfo,
               void* pUserPtr);
  // Saves type, method and start line of msgId; for a request also From,
  // To, Call-ID, CSeq, every Via (at most 10), P-Trc-Info (at most 127
  // characters kept) and the route set (received: Record-Route; sent
  // INVITE: Route; at most 10 of under 128 characters). More than 10 Via or
  // route values: sipRtn_ResourceLimit with the count cut to 10.
  SipRtn mSaveMsgInfo(SipMsgId msgId, Boolean isRecv);

  // --- dispatch, timers, state (SipTrsCtrl.cpp) ---
  SipRtn mCtrlMsg(SipMsgId msgId, Boolean isRecv, Boolean* isPass, Boolean* doRetrans);
  // value 0: the configured value. sipRtn_OK without a second start when
  // one of the type runs; sipRtn_InvalParam for a type outside 1..17 or
  // ProvRetrans; sipRtn_InternalErr when the wheel refuses.
  SipRtn mSetTimer(SipTrsTimerType timer, xui32 value);
  SipRtn mCancelTimer(SipTrsTimerType timer);
  SipRtn mTimerCancel4TCP();
  SipRtn mTerm();
  SipRtn mSetState(SipTrsState state, Boolean isReport, Boolean isDelete);
  SipRtn mRptEvent(SipTrsEvent event);
  // Entity and transaction of an expired timer (user pointer: the index;
  // argument: the entity pointer).
  static SipRtn sGetTimeInfo(BkTTm* pTtm, SipTrsEntity** ppTrsEntity, SipTrs** ppTrs);
  static Boolean sT1TimeOut(BkTTm* pTtm);
  static Boolean sT2TimeOut(BkTTm* pTtm);
  static Boolean sT4TimeOut(BkTTm* pTtm);
  static Boolean sCTimeOut(BkTTm* pTtm);
  // uTrue for INVITE and ACK (by the saved method).
  bool mIsInviteTrs() const;
  // The configured value of a timer.
  xui32 mCfg(SipTrsTimerType timer) const;

  // --- machines (SipTrsInv.cpp, SipTrsNonInv.cpp) ---
  SipRtn mCtrlINVCli(SipMsgId msgId, SipMsgType msgtype, SipMethod method, xui32 statuscode, Boolean* isPass,
                     Boolean* doRetrans);
  SipRtn mCtrlINVSer(SipMsgId msgId, SipMsgType msgtype, SipMethod method, xui32 statuscode, Boolean* isPass,
                     Boolean* doRetrans);
  SipRtn mCtrlNonINVCli(SipMsgId msgId, SipMsgType msgtype, SipMethod method, xui32 statuscode, Boolean* isPass);
  SipRtn mCtrlNonINVSer(SipMsgId msgId, SipMsgType msgtype, SipMethod method, xui32 statuscode, Boolean* isPass,
                        Boolean* doRetrans);
  static Boolean sATimeOut(BkTTm* pTtm);
  static Boolean sBTimeOut(BkTTm* pTtm);
  static Boolean sDTimeOut(BkTTm* pTtm);
  static Boolean sGTimeOut(BkTTm* pTtm);
  static Boolean sHTimeOut(BkTTm* pTtm);
  static Boolean sITimeOut(BkTTm* pTtm);
  static Boolean sETimeOut(BkTTm* pTtm);
  static Boolean sFTimeOut(BkTTm* pTtm);
  static Boolean sJTimeOut(BkTTm* pTtm);
  static Boolean sKTimeOut(BkTTm* pTtm);

  // --- sending (SipTrsSend.cpp) ---
  // isRetrans uFalse: sends message msgId (deleted after a completed send
  // or a hold; absorbed or failed messages stay with the caller). uTrue: resends
  // the kept text. ppEncBuff/pEncBuffLen (both) receive the kept text;
  // pTpInfo, when given, becomes the transaction's addressing.
  SipRtn mSend(SipMsgId msgId, Boolean isRetrans, char** ppEncBuff, xui32* pEncBuffLen, SipTpInfo* pTpInfo,
               Boolean doNotTrace);
  SipRtn mReTrans(SipMsgId msgId, char** ppEncBuff, xui32* pEncBuffLen);
  SipRtn mReMakeTp(SipTpInfo tpInfo);
  static Boolean sHoldMsgTimeOut(BkTTm* pTtm);

  // --- top Via (SipTrsVia.cpp) ---
  SipRtn mSetTopVia(SipMsgId msgId, char* pBranch, char* pGenPrmName, char* pGenPrmValue, Boolean quoted);

  // --- built messages (SipTrsMake.cpp) ---
  // A response from the saved request (pReason null: the default phrase;
  // over 128 characters: sipRtn_InvalParam). The caller owns *pMsgId.
  SipRtn mMakeResponse(xui16 rspCode, SipMsgId* pMsgId, char* pReason);
  SipRtn mMakeCancelMsg(SipMsgId* pMsgId);
  SipRtn mMakeMsg(SipMsgId* pMsgId, Boolean isCancel);
  SipRtn mAddContentLen(SipMsgId msgId);

  // --- retransmission timers (SipTrsRetrans.cpp) ---
  static Boolean s2xxReSendFn(BkTTm* pTtm);
  static Boolean sNonAckHandleFn(BkTTm* pTtm);
  static Boolean sAckTimeOut(BkTTm* pTtm);
  static Boolean sServerTimeOut(BkTTm* pTtm);
  // A single-shot 100 ms timer for this transaction: user pointer mTrsIdx,
  // argument the entity pointer; the id into *pId.
  BkRtn mStartTimer(BkTTmMsec64 msec, BkTTmHandle handle, xui32* pId);
};

#endif  // SIPTRS_H
