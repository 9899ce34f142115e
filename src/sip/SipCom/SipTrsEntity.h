// The transaction layer of one stack instance: its three tables
// (transactions by id, transaction ids by matching key, transaction lists
// per transport), the timer configuration, the registered transaction users
// and the layer's switches.
//
// Tables (N = the stack's mInitTrsNum):
//   SipTrsUID          "SipTrsUID", ids from 1, N slots (128 for 0), grows by
//                      N * 20 / 100 (2 when 0); ids rotate: a freed id comes
//                      back only after the search wraps.
//   SipTrsPID          "SipTrsClientTrsPID", 512-byte keys, E = max(15,
//                      3 * (N / 1000)) entries per bucket, the smallest prime
//                      >= N / E buckets (131 when N / E is 0); a rebuild moves
//                      every key and repoints its transaction's mTrsPIDEntry.
//   SipTrsListInTpUID  "SipTrsListInTpUID", ids from 1, one SipTrsTpData per
//                      transport id, sized as the transport table.
//
// Implemented in SipTrsEntity.cpp (construction, tables), SipTrsRecv.cpp
// (receiving and matching), SipTrsTpEvt.cpp (transport events, deletion,
// clean-up, sweep, CANCEL transaction), SipTrsUser.cpp (users and
// dispatchers) and SipTrsRetrans.cpp (provisional retransmission).
// Single event thread; nothing is locked.
#ifndef SIPTRSENTITY_H
#define SIPTRSENTITY_H

#include <sys/time.h>

#include "GenUId.h"
#include "SipEntity.h"
#include "SipTrs.h"

typedef GenUId<SipTrs> SipTrsUID;
typedef GenUIdEntry<SipTrs> SipTrsUIDEntry;
typedef GenPId<SipTrsId> SipTrsPID;
typedef GenUId<SipTrsTpData> SipTrsListInTpUID;
typedef GenUIdEntry<SipTrsTpData> SipTrsListInTpUIDEntry;

// Longest UUID of the "sigcomp-id" Via parameter.
constexpr xui32 SIP_MAX_SIGCOMP_UUID_LEN = 46;

class SipTrsEntity {
 public:
  xui32 mMaxTrsNum;
  BkWorld* mBkWorld;
  SipTpEntity* mTpEntity;
  SipEntity* mEntity;
  SipTrsCfgTime mTrsCfgTime;
  SipTrsUID* mTrsUID;
  SipTrsPID* mTrsPID;
  SipTrsListInTpUID* mListInTpUID;
  SipTrsRecvMsgFn mTrsRecvFn;
  SipTrsEventFn mTrsEventFn;
  SipTrsRecvMsgFn mTrsRecvFn4RC;
  SipTrsEventFn mTrsEventFn4RC;
  void* mUserPtr4RC;
  SipTrsRecvMsgFn mTrsRecvFn4D;
  SipTrsEventFn mTrsEventFn4D;
  void* mUserPtr4D;
  SipTrsTraceFn mTrsTraceFn;
  SipTraceInfo mTraceInfo;
  SipTrsTraceFn mTrsTraceFn4RC;
  SipTrsTraceFn mTrsTraceFn4D;
  xui16 mClockSeq;
  timeval mSavedUTCTime;
  Boolean mIsValid;
  xui32 mAckTimerValue;  // 0: 64 * T1
  Boolean mAutoAckReSend;
  Boolean mAuto2xxReSend;
  Boolean mDoViaControl;
  Boolean mProtocolChg;
  xui32 mUdpMaxMsgLen;
  Boolean mDoGarbageCollect;
  xui32 mGarbageTmrId;
  xui32 mTTLValue;
  xui32 mCheckTmr;
  xui32 mSearchCnt;
  xui32 mRestCnt;
  xui32 bit_mask;  // bit 0: mTrsKey holds the complete key of the message in hand
  SipTrsMsgKey mTrsKey;
  char mUUID[SIP_MAX_SIGCOMP_UUID_LEN];
  Boolean mIsSetUUID;
  Boolean mIsSendNon2XXACK4NoTrs;

  // Builds the tables, the default phrases and timer values; mIsValid tells.
  SipTrsEntity(SipEntity* pEntity, SipTpEntity* pTpEntity, BkWorld* pWorld, SipTrsRecvMsgFn recvFn,
               SipTrsEventFn eventFn, xui32 maxTrsNum);
  // Deletes every transaction by force, then the tables; terminates the
  // transports that still have a per-transport record; stops the sweep.
  ~SipTrsEntity();
  SipTrsEntity(const SipTrsEntity&) = delete;
  SipTrsEntity& operator=(const SipTrsEntity&) = delete;

  SipRtn mSetDefaultTime();
  SipRtn mSetDftReason();

  // --- receiving and matching (SipTrsRecv.cpp) ---
  static void mTpRecvFn(SipEntity* pEntity, SipMsgId msgId, SipTpInfo tpInfo, char* pEncMsg, xui32 encMsgLen);
  SipRtn mFindTrs(SipMsgId msgId, SipTrsId* pTrsId, Boolean isCancel, Boolean isClient);
  SipTrs* mFindTrs(SipTrsId trsId);
  SipRtn mMakeTrsKey4NoMC(SipMsgId msgId, SipTrsMsgKey* pMsgKey);
  SipRtn mCtrlRecvMsg(SipMsgId msgId, Boolean* pIsContinue, SipTpInfo tpInfo, char* pEncMsg, xui32 encMsgLen,
                      SipTrs** ppTrs);
  SipRtn mSetPID(SipTrsId trsId, SipMsgId msgId);
  SipRtn mCreateTrs(SipTpInfo tpInfo, SipTrs** ppTrs, Boolean isClientTrs, void* pUserPtr);
  SipRtn mSendNon2XXACK4NoTrs(SipMsgId rspMsgId, SipTpInfo tpInfo, SipMsgId* pMsgACKId);

  // --- users (SipTrsUser.cpp) ---
  SipRtn mRecvCallBack(SipTrsId trsId, SipMsgId msgId, SipTpInfo tpInfo, char* pEncMsg, xui32 encMsgLen);
  SipRtn mEventCallBack(SipTrsId trsId, SipTpInfo tpInfo, SipTrsEvent event, SipTrsState state, SipMsgId msgId);
  SipRtn mTraceCallBack(SipTrsId trsId, SipTpInfo tpInfo, Boolean isSend, Boolean isRetrans, char* pEncMsg,
                        xui32 encMsgLen, SipMsgId msgId);
  SipRtn mSendNotImpleMsg(SipTrsId trsId);

  // --- transport events, deletion, clean-up (SipTrsTpEvt.cpp) ---
  static void mTpEventFn(SipEntity* pEntity, SipTpId tpId, SipTpState state, SipTpInfo tpInfo);
  SipRtn mCreateTpData(SipTpId tpId, SipTrsTpData** ppTpData);
  // The record of a transport id, or null.
  SipTrsTpData* mFindTpData(SipTpId tpId);
  SipRtn mLinkInTp(SipTrsTpData* pTpData, SipTrs* pTrs);
  SipRtn mUnlinkInTp(SipTrsTpData* pTpData, SipTrs* pTrs);
  // Releases the record of the transport tpInfo designates (mReleaseTpData
  // of its id); the record's transactions keep their transport id, unlinked.
  SipRtn mDeleteTpData(SipTpInfo tpInfo);
  SipRtn mReleaseTpData(SipTpId tpId);
  SipRtn mTpTerminated(SipTrsTpData* pTpData, SipTpInfo tpInfo);
  SipRtn mTpStateChanged(SipTrsTpData* pTpData, SipTpInfo tpInfo, SipTpState state);
  SipRtn mDeleteTrs(SipTrs* pTrs, Boolean isForce);
  // uTrue when an unforced deletion would delete the transaction now (not
  // refuse or defer it): Terminated without ACK wait, or a non-INVITE
  // Completed or INVITE server Confirmed on a reliable transport.
  Boolean mMayGoNow(const SipTrs* pTrs) const;
  SipRtn mDeleteTrsCID(uint8_t clusterId);
  SipRtn mSetGarbageCollect(Boolean on, xui32 ttl, xui32 checkTmr);
  SipRtn mMakeCancelTrs(SipTrsId reqTrsId, void* pUserPtr, SipTrsId* pCancelTrsId);
  SipRtn mDeleteTopVia(SipMsgId msgId);

  // --- provisional retransmission (SipTrsRetrans.cpp) ---
  SipRtn mSetProvRetrans(SipTrsId trsId);
  SipRtn mResetProvRetrans(SipTrsId trsId);
};

// Grow notices of the tables, and the re-pointing of each moved key.
void sipTrsUIDGrowNotiFn(void* table, int oldNum);
void sipTrsListInTpUIDGrowNotiFn(void* table, int oldNum);
void sipTrsPIDGrowNotiFn(void* table, int oldNum);
void sipTrsPIDGrowEachNotiFn(void* table, void* value, void* entry);
// Expiry handlers of the garbage sweep and the provisional retransmission.
Boolean sipTrsGarbageHandle(BkTTm* pTtm);
Boolean sipTrsProvRetransFn(BkTTm* pTtm);
Boolean sipTrsProvRetransTmOutFn(BkTTm* pTtm);

// Branch id and its Base64 (SipTrsVia.cpp).
SipRtn sipTrsUtilGenerateGID(xui16* pClockSeq, timeval* pSavedUTCTime, char* pBuff, xui32 buffLen,
                             xui32* pUsedLen);
Boolean sipTrsUtilBase64Encode(const uint8_t* src, xui32 srcLen, uint8_t* dst, xui32 dstLen);
Boolean sipTrsUtilIsExistMC(const char* pRecvBranch, xui32 branchLen);

#endif  // SIPTRSENTITY_H
