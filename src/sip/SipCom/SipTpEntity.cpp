// The transport entity: its table, lookup, creation and deletion of
// records, and the `received` parameter of received requests.
#include "SipTpEntity.h"

#include <cstring>

#include "BkUtil.h"
#include "GenErr.h"
#include "SipMsgApi.h"
#include "SipMsgText.h"
#include "SipStkLog.h"
#include "SipTpMatch.h"
#include "SipUtil.h"

namespace {

// Keeps the transport table of one stack instance and the TCP engine that feeds it. The
// constructor builds a table with one slot more than requested, reserving slot 0, then the 100 ms
// timer wheel and the connection engine, whose callbacks receive this entity. Records are found by
// id directly, or by scanning ascending ids for the first SipTpInfo that sipTpIsMatch accepts.
// mCreateTp takes the lowest free slot after such a scan, and mDeleteTp stops timers and detaches
// the connection before freeing the slot. mNotify reports a state to the application's callback
// before the transaction layer's, and mSetViaReceived writes the sender's host into the top Via.
const char* const kSrc = "SipTpEntity";

}  // namespace

SipTpEntity::SipTpEntity(SipEntity* pEntity, BkWorld* pWorld, xui32 maxTpNum)
    : mMaxTpNum(0),
      mBkWorld(nullptr),
      mBkCTCPEntity(nullptr),
      mEntity(nullptr),
      mIsValid(uFalse),
      mIsRelay(uFalse),
      mRelayTpId(0),
      mTpArray(nullptr),
      mReadBuffLen(0),
      mReceiveNum(0),
      mTraceOn(uFalse),
      mTcpTraceOn(uFalse),
      mUdpTraceOn(uFalse),
      mTlsTraceOn(uFalse),
      mTermTimerValue(0),
      mIsUsedTerminateTimer(uFalse),
      mStatValue(nullptr),
      mUserPtr(nullptr),
      mTpRecvFn(nullptr),
      mTpEventFn(nullptr),
      mRelayFn(nullptr),
      mTpEventFnForApp(nullptr),
      mTpEventFnForDF(nullptr) {
  // A bad argument returns with mIsValid still uFalse and every pointer null, so the destructor
  // finds nothing to free.
  if (pEntity == nullptr || pWorld == nullptr || maxTpNum == 0) {
    SIP_STK_MIN(kSrc, "SipEntity::SipTpEntity] pEntity(%p), pWorld(%p), or maxTpNum(%d) is NULL",
                static_cast<void*>(pEntity), static_cast<void*>(pWorld), maxTpNum);
    return;
  }
  mEntity = pEntity;
  mBkWorld = pWorld;
  mMaxTpNum = maxTpNum;
  // A failure leaves the entity invalid; whatever was already built stays for the destructor to
  // release.
  if (mInitTpEntity() != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipEntity::SipTpEntity] mInitTpEntity() Fail");
    return;
  }
  mIsValid = uTrue;
}

SipTpEntity::~SipTpEntity() {
  // The engine goes first, before the records its connections point at are freed.
  if (mBkCTCPEntity != nullptr) bkCTCPDestroy(mBkCTCPEntity);
  mBkCTCPEntity = nullptr;
  if (mTpArray != nullptr) {
    // Records are not ended one by one (no notices), but no socket or timer
    // of theirs may outlive the table.
    for (xui32 i = 1; i < mTpArray->mMaxEleId && i < mTpArray->mMaxEleNum; ++i) {
      SipTpArrayEle* ele = mTpArray->mArray[i];
      if (ele->mIsUsed != uTrue) continue;
      SipTp* tp = &ele->mObj;
      tp->mStopTimers();
      // Only outside relay mode do UDP records hold an endpoint of their own; TCP connections died
      // with the engine above, so their pointer is only cleared.
      if (mIsRelay != uTrue && tp->mProtocol == sipProtocol_udp && tp->u.mUDPConn != nullptr)
        (void)bkUDPClose(tp->u.mUDPConn);
      tp->u.mTCPConn = nullptr;
    }
    delete mTpArray;
  }
  mTpArray = nullptr;
  mIsValid = uFalse;
}

SipRtn SipTpEntity::mInitTpEntity() {
  xui32 requested = mMaxTpNum;
  // Example: maxTpNum 100 gives 101 slots, so ids run from 1 to 100.
  mMaxTpNum = requested + 1;
  SipRtn rtn = mInitTpArray();
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTpEntity::mInitTpEntity] Object Array Initialization Fail(%s)", STR_SipRtn(rtn));
    return rtn;
  }
  (void)bkTTmInit(mBkWorld, TTM_100Msec);
  BkCTCPInitOpt opt;
  bkCTCPInitOptSetDefault(&opt);
  // mReadBuffLen is still 0 at construction, so the engine starts with SIP_TP_BUFF_LEN.
  opt.mBuffLen = mReadBuffLen != 0 ? mReadBuffLen : SIP_TP_BUFF_LEN;
  BkRtn br = bkCTCPInit(mBkWorld, bkCTCPEntityNoHead, sipCTCPHandleRecvFn, sipCTCPHandleEventFn, this, &opt,
                        &mBkCTCPEntity);
  if (br != bkRtn_SUCCESS) {
    mBkCTCPEntity = nullptr;
    SIP_STK_MIN(kSrc, "SipTpEntity::mInitTpEntity] bkCTCPInit() Fail(%s)", bkUtilRtn2Str(br));
    return STR_BkRtn2SipRtn(br);
  }
  return sipRtn_OK;
}

SipRtn SipTpEntity::mInitTpArray() {
  xui32 requested = mMaxTpNum > 0 ? mMaxTpNum - 1 : 0;
  // Example: 100 requested grows by 20 slots; 4 requested gives 0, raised to 1.
  xui32 grow = requested * 20 / 100;
  if (grow == 0) grow = 1;
  mTpArray = new (std::nothrow) SipTpArray(mMaxTpNum, grow, nullptr, this, tpGrowNotifyFn, uFalse);
  if (mTpArray == nullptr || mTpArray->mIsValid != uTrue) {
    SIP_STK_MIN(kSrc, "SipTpEntity::mInitTpArray] new SipTpArray fail(%s)", errorData.string);
    delete mTpArray;
    mTpArray = nullptr;
    return sipRtn_NotAlloc;
  }
  // Slot 0 is never a transport, so ids start at 1 and 0 names none.
  if (mTpArray->mPreISet(0, nullptr, uFalse) == nullptr) {
    SIP_STK_MIN(kSrc, "SipTpEntity::mInitTpArray] Tp PreISet() Fail(%s)", errorData.string);
    delete mTpArray;
    mTpArray = nullptr;
    return sipRtn_NotGenSet;
  }
  return sipRtn_OK;
}

SipTp* SipTpEntity::mFindTp(SipTpInfo* pTpInfo) {
  if (pTpInfo == nullptr || mTpArray == nullptr) return nullptr;
  // The caller's record is normalised in place, so the comparison sees the same filled fields as
  // the stored records.
  sipUtilFillTpInfo(pTpInfo);
  for (xui32 i = 1; i < mTpArray->mMaxEleId && i < mTpArray->mMaxEleNum; ++i) {
    SipTpArrayEle* ele = mTpArray->mArray[i];
    // The first match by ascending id wins; mIsRelay switches the matching rule to relay mode.
    if (ele->mIsUsed == uTrue && sipTpIsMatch(ele->mObj.mTpInfo, *pTpInfo, mIsRelay) == uTrue) return &ele->mObj;
  }
  SIP_STK_DEB0(kSrc, "SipTpEntity::mFindTp] Not Exist Tp[P:%s, L:%s:%d, R:%s:%d, ClusterId:%d]",
               STR_SipProtocol(pTpInfo->mProtocol), pTpInfo->mLocalAddr.mHost.mValue, pTpInfo->mLocalAddr.mPort,
               pTpInfo->mRemoteAddr.mHost.mValue, pTpInfo->mRemoteAddr.mPort, pTpInfo->mClusterId);
  return nullptr;
}

SipTp* SipTpEntity::mFindTp(SipTpId tpId) {
  if (tpId == 0) {
    SIP_STK_MIN(kSrc, "SipTpEntity::mFindTp] TpId is 0");
    return nullptr;
  }
  // An id beyond the capacity gives null instead of indexing past the array.
  if (mTpArray == nullptr || tpId >= mTpArray->mMaxEleNum) return nullptr;
  SipTpArrayEle* ele = mTpArray->mArray[tpId];
  return ele->mIsUsed == uTrue ? &ele->mObj : nullptr;
}

namespace {

// A fresh, cleared record in the lowest free slot, or null.
SipTp* sTakeSlot(SipTpArray* table) {
  xui32 idx = 0;
  SipTp* tp = table->mPreSet(&idx, nullptr);
  if (tp == nullptr) return nullptr;
  // Wipes everything the slot's previous owner left behind; the id is then the slot index.
  memset(static_cast<void*>(tp), 0, sizeof(SipTp));
  tp->mUid = idx;
  return tp;
}

}  // namespace

SipRtn SipTpEntity::mCreateTp(SipTpInfo* pTpInfo, SipTp** ppTp, Boolean isRelay) {
  if (pTpInfo == nullptr || ppTp == nullptr) {
    SIP_STK_MIN(kSrc, "SipTpEntity::mCreateTp] pTpInfo(%p) or ppTp(%p) is NULL", static_cast<void*>(pTpInfo),
                static_cast<void*>(ppTp));
    return sipRtn_BadArg;
  }
  if (mTpArray == nullptr) return sipRtn_InternalErr;
  // The relay path ignores pTpInfo; a second request returns the existing relay record with
  // sipRtn_OK, so callers get the same id.
  if (isRelay == uTrue) {
    if (mIsRelay != uTrue) {
      SIP_STK_MIN(kSrc, "SipTpEntity::mCreateTp] Not Relay Mode");
      return sipRtn_BadArg;
    }
    if (mRelayTpId != 0) {
      SipTp* tp = mFindTp(mRelayTpId);
      if (tp == nullptr) {
        SIP_STK_MIN(kSrc, "SipTpEntity::mCreateTp] RelayTpId(%lu) does not exist", mRelayTpId);
        return sipRtn_InternalErr;
      }
      *ppTp = tp;
      return sipRtn_OK;
    }
    SipTp* tp = sTakeSlot(mTpArray);
    if (tp == nullptr) {
      SIP_STK_MIN(kSrc, "SipTpEntity::mCreateTp] Tp Preset() Fail(%s)", errorData.string);
      return sipRtn_NotGenSet;
    }
    mRelayTpId = tp->mUid;
    // Unlike ordinary records, which start in Init, the relay record starts in Connect.
    tp->mTpState = sipTpStateConnect;
    *ppTp = tp;
    return sipRtn_OK;
  }
  SipTp* found = mFindTp(pTpInfo);
  if (found != nullptr) {
    // *ppTp is still set, so the caller can use the existing match.
    SIP_STK_MIN(kSrc, "SipTpEntity::mCreateTp] Already Exist[%d]", found->mUid);
    *ppTp = found;
    return sipRtn_Already;
  }
  SipTp* tp = sTakeSlot(mTpArray);
  if (tp == nullptr) {
    SIP_STK_MIN(kSrc, "SipTpEntity::mCreateTp] Tp Preset() Fail(%s)", errorData.string);
    return sipRtn_NotGenSet;
  }
  tp->mTpState = sipTpStateInit;
  *ppTp = tp;
  return sipRtn_OK;
}

SipRtn SipTpEntity::mDeleteTp(SipTp* pTp) {
  // Comparing with the lookup by id rejects a pointer whose slot is free or taken by another
  // record, so a second deletion fails with sipRtn_BadArg.
  if (pTp == nullptr || mTpArray == nullptr || pTp->mUid == 0 || mFindTp(pTp->mUid) != pTp) {
    SIP_STK_MIN(kSrc, "SipTpEntity::mDeleteTp(%d) fail(%s)", pTp != nullptr ? static_cast<int>(pTp->mUid) : 0,
                "not a record in use");
    return sipRtn_BadArg;
  }
  // No timer or connection event may reach the slot's next owner.
  pTp->mStopTimers();
  pTp->mDetachConn();
  // After the reset, sTakeSlot may hand this slot and id out again.
  if (mTpArray->mReset(pTp->mUid) != uTrue) {
    SIP_STK_MIN(kSrc, "SipTpEntity::mDeleteTp(%d) fail(%s)", pTp->mUid, errorData.string);
    return sipRtn_BadArg;
  }
  return sipRtn_OK;
}

SipRtn SipTpEntity::mCreateTcpGClient(BkCTCPEntity* pCTCPEntity, BkCTCPConn* pConn, SipTpInfo* pTpInfo,
                                      SipTp** ppTp) {
  if (pCTCPEntity == nullptr || pConn == nullptr || pTpInfo == nullptr || ppTp == nullptr) {
    SIP_STK_MIN(kSrc, "SipTpEntity::mCreateTcpGClient] bad argument");
    return sipRtn_BadArg;
  }
  SipTp* tp = nullptr;
  SipRtn rtn = mCreateTp(pTpInfo, &tp, uFalse);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTpEntity::mCreateTcpGClient] mCreateTp Fail(%s)", STR_SipRtn(rtn));
    // The connection is dropped so it does not stay open without a record; the engine's error wins
    // over the create error.
    BkRtn br = bkCTCPRequestDisConn(pCTCPEntity, pConn);
    return br != bkRtn_SUCCESS ? STR_BkRtn2SipRtn(br) : rtn;
  }
  // mInitTp fills the record's SipTpInfo from pTpInfo.
  rtn = tp->mInitTp(this, pTpInfo, tp);
  if (rtn != sipRtn_OK) {
    (void)mDeleteTp(tp);
    (void)bkCTCPRequestDisConn(pCTCPEntity, pConn);
    return rtn;
  }
  tp->u.mTCPConn = pConn;
  tp->mBkCTCPEntity = pCTCPEntity;
  // The user pointer is how the engine's callbacks find the record again.
  BkRtn br = bkCTCPConnSetUserPtr(pConn, tp);
  if (br != bkRtn_SUCCESS) {
    // Cleared first so that mDeleteTp does not detach a connection that never pointed at the
    // record.
    tp->u.mTCPConn = nullptr;
    (void)mDeleteTp(tp);
    return STR_BkRtn2SipRtn(br);
  }
  *ppTp = tp;
  return sipRtn_OK;
}

SipRtn SipTpEntity::mSetViaReceived(SipMsgId msgId, char* pRemoteAddr) {
  if (msgId == 0 || pRemoteAddr == nullptr) {
    SIP_STK_MIN(kSrc, "mSetViaReceived] msgId(%lu) or pRemoteAddr(%p) is NULL", msgId,
                static_cast<void*>(pRemoteAddr));
    return sipRtn_BadArg;
  }
  SipViaValue via;
  memset(&via, 0, sizeof(via));
  // Index 0 reads the top Via.
  if (sipMsgGetValue(msgId, sipMsgPDU_Via, &via, sizeof(via), 0) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "mSetViaReceived] sipMsgGetValue() Fail");
    return sipRtn_NotExist;
  }
  size_t n = strlen(pRemoteAddr);
  // A host longer than SIP_TP_HOST_MAX is refused rather than cut.
  if (n > SIP_TP_HOST_MAX) {
    SIP_STK_MIN(kSrc, "mSetViaReceived] RemoteAddr String is too long(%d)", static_cast<int>(n));
    return sipRtn_InternalErr;
  }
  // Clearing first removes the tail of an earlier, longer value.
  memset(via.mReceived, 0, sizeof(via.mReceived));
  memcpy(via.mReceived, pRemoteAddr, n);
  via.bit_mask |= SipViaValue_received_present;
  if (sipMsgChgOwnVia(msgId, &via) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "mSetViaReceived] sipMsgChgValue() Fail");
    return sipRtn_InternalErr;
  }
  return sipRtn_OK;
}

void SipTpEntity::mNotify(SipTp* pTp) {
  // The values are copied before the first callback, so the transaction layer gets the same id,
  // state and record even if the application's callback changes or deletes the transport.
  SipTpId id = pTp->mUid;
  SipTpState state = pTp->mTpState;
  SipTpInfo info = pTp->mTpInfo;
  if (mTpEventFnForApp != nullptr) mTpEventFnForApp(mEntity, id, state, info);
  if (mTpEventFn != nullptr) mTpEventFn(mEntity, id, state, info);
}

// Only logs the old and new capacity; the table grows by itself.
void tpGrowNotifyFn(void* table, int oldNum) {
  if (table == nullptr) {
    SIP_STK_MIN(kSrc, "tpGrowNotifyFn] table is NULL");
    return;
  }
  SIP_STK_CRIT(kSrc, "tpGrowNotifyFn] Grow (%u) ->(%u)", static_cast<unsigned>(oldNum),
               static_cast<SipTpArray*>(table)->mMaxEleNum);
}
