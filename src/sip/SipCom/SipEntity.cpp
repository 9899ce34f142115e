// The stack entity: sipInit and the construction of the whole stack in its
// order, destruction, the periodic debug report and the garbage-collection
// switch.
#include "SipEntity.h"

#include <cstring>
#include <new>

#include "SipApi.h"
#include "SipMsgApi.h"
#include "SipMsgValCheck.h"
#include "SipStkLog.h"
#include "SipTpEntity.h"
#include "SipTrsEntity.h"

namespace {

// Source tag passed to every log line of this file.
const char* const kSrc = "SipEntity";

// Debug timer callback: it reads the entity back from the timer's user pointer and logs the
// transaction table size and fill and the message store fill. If the message count fails, it
// zeroes mDebugTmId, so the destructor does not cancel it.
Boolean sDebugFn(BkTTm* pTtm) {
  SipEntity* e = pTtm != nullptr ? static_cast<SipEntity*>(pTtm->mUserPtr) : nullptr;
  if (e == nullptr) {
    SIP_STK_MIN(kSrc, "debugFn] bkTTm(%p) or pEntity is NULL", static_cast<void*>(pTtm));
    return uFalse;
  }
  xui32 held = 0, maxMsg = 0;
  if (sipMsgGetHoldNum(&held, &maxMsg) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "debugFn] sipMsgGetHoldNum() Fail");
    e->mDebugTmId = 0;
    return uFalse;
  }
  xui32 maxTrs = 0, holdTrs = 0, holdKeys = 0;
  SipTrsEntity* te = e->mTrsEntity;
  // Counts stay 0 while the transaction entity or either table is missing, so the report still
  // prints.
  if (te != nullptr && te->mTrsUID != nullptr && te->mTrsPID != nullptr) {
    maxTrs = te->mTrsUID->mMaxBucketNum;
    holdTrs = te->mTrsUID->mGetHoldEntryNum();
    holdKeys = te->mTrsPID->mGetHoldEntryNum();
  }
  SIP_STK_MIN(kSrc, "debugFn] MaxTrsNum(%d), HoldTrsNum(%d), HoldTrsPNum(%d), MaxMsgNum(%d), HoldMsgNum(%d)",
              static_cast<int>(maxTrs), static_cast<int>(holdTrs), static_cast<int>(holdKeys),
              static_cast<int>(maxMsg), static_cast<int>(held));
  return uTrue;
}

}  // namespace

// Zero fill leaves every pointer null and the debug timer id 0, which the destructor treats as
// nothing to free or cancel.
SipEntity::SipEntity() { memset(static_cast<void*>(this), 0, sizeof(*this)); }

SipEntity::SipEntity(BkWorld* pWorld, SipTrsRecvMsgFn recvFn, SipTrsEventFn eventFn, SipCapaInfo* pCapaInfo,
                     void* pUserPtr) {
  // Clearing first means every early return below leaves unbuilt parts null and mIsValid cleared,
  // which sipInit checks before keeping the entity.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  mIsValid = uFalse;
  if (pCapaInfo == nullptr) {
    SIP_STK_MIN(kSrc, "<%s> pCapaInfo(%p) is NULL", __func__, static_cast<void*>(pCapaInfo));
    return;
  }
  SIP_STK_MAJ(kSrc, "======================== SipCapaInfo ===============================");
  SIP_STK_MAJ(kSrc, "%s", STR_SipCapaInfo(pCapaInfo));
  mUserPtr = pUserPtr;
  mWorld = pWorld;
  mPlugInFn = nullptr;
  mUnusualTraceFn = nullptr;
  // Points into this entity's own statistics record, one reason the entity cannot be copied.
  mStatGenValue = &mStatValue.mGeneral;
  // The caller's record is copied, and every later step reads the copy.
  mCapaInfo = *pCapaInfo;

  (void)bkTTmInit(pWorld, TTM_100Msec);
  // One timer node per transaction, binding, call and subscription: sizes 100, 50, 200 and 30 ask
  // for 380. A failed preallocation is only logged, and construction goes on.
  xui32 timers = mCapaInfo.mInitTrsNum + mCapaInfo.mMaxBindNum + mCapaInfo.mMaxCallNum + mCapaInfo.mMaxSubsNum;
  SIP_STK_INFO(kSrc, "<%s> Try Grow TimerNum(%u)", __func__, timers);
  BkRtn br = bkTTmPreAllocNode(4, timers);
  if (br != bkRtn_SUCCESS)
    SIP_STK_MIN(kSrc, "<%s> : bkTTmPreAllocNode() arg=%u timerNum=%u fail. err(%u:%s)", __func__, 4u, timers,
                static_cast<unsigned>(br), STR_SipRtn(STR_BkRtn2SipRtn(br)));
  else
    SIP_STK_INFO(kSrc, "<%s> SUCCESS Grow TimerNum(%u)", __func__, timers);

  // Only a failure here or in the steps below leaves mIsValid cleared; the timer preallocation
  // above cannot.
  SipRtn rtn = mInitEntity(recvFn, eventFn, mCapaInfo.mInitTpNum, mCapaInfo.mInitTrsNum);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "<%s> mInitEntity() Fail(%s)", __func__, STR_SipRtn(rtn));
    return;
  }
  // A message count of 0 skips growing the message store.
  if (mCapaInfo.mInitMsgNum != 0) {
    rtn = sipMsgGrow(mCapaInfo.mInitMsgNum);
    if (rtn != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "<%s> sipMsgGrow(%u) Fail(%s)", __func__, mCapaInfo.mInitMsgNum, STR_SipRtn(rtn));
      return;
    }
  }
  // The record holds two cluster ids: a larger count is refused before any
  // entry beyond them is read.
  if (mCapaInfo.mClustNum > SIP_HA_CLUST_MAX) {
    SIP_STK_MIN(kSrc, "<%s> : Registered cluster num(%u) >= max(%u)", __func__, mCapaInfo.mClustNum,
                SIP_HA_CLUST_MAX);
    SIP_STK_MIN(kSrc, "<%s> : RegCluster(%u) to HaTable fail. err(%u:%s)", __func__, mCapaInfo.mClustNum,
                static_cast<unsigned>(sipRtn_ResourceLimit), STR_SipRtn(sipRtn_ResourceLimit));
    return;
  }
  // Ids keep only their low 8 bits, so 0x101 registers as 1. A duplicate or refused id stops
  // construction with mIsValid still cleared.
  for (xui32 i = 0; i < mCapaInfo.mClustNum; ++i) {
    uint8_t id = static_cast<uint8_t>(mCapaInfo.mClustIDs[i] & 0xFF);
    rtn = mHaTable.mRegClust(id);
    if (rtn != sipRtn_OK) {
      SIP_STK_MIN(kSrc, "<%s> : RegCluster(%u) to HaTable fail. err(%u:%s)", __func__, id, static_cast<unsigned>(rtn),
                  STR_SipRtn(rtn));
      return;
    }
    SIP_STK_INFO(kSrc, "<%s> : RegClust(%u) to HaTable OK", __func__, id);
  }
  mIsValid = uTrue;
}

// Builds only the working parts and the debug timer, with no capacity check, timer preallocation,
// message growth or cluster registration. The sizes are recorded only after success.
SipEntity::SipEntity(BkWorld* pWorld, SipTrsRecvMsgFn recvFn, SipTrsEventFn eventFn, xui32 tpNum, xui32 trsNum,
                     void* pUserPtr) {
  memset(static_cast<void*>(this), 0, sizeof(*this));
  mWorld = pWorld;
  mUserPtr = pUserPtr;
  mPlugInFn = nullptr;
  mUnusualTraceFn = nullptr;
  mStatGenValue = &mStatValue.mGeneral;
  mIsRelay = uFalse;
  SipRtn rtn = mInitEntity(recvFn, eventFn, tpNum, trsNum);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipEntity::SipEntity] mInitEntity() Fail(%s)", STR_SipRtn(rtn));
    return;
  }
  mCapaInfo.mInitTpNum = tpNum;
  mCapaInfo.mInitTrsNum = trsNum;
  mIsValid = uTrue;
}

// The transport entity comes first because the transaction entity is built on it. On a failure,
// the parts already made stay in their fields for the destructor to free.
SipRtn SipEntity::mInitEntity(SipTrsRecvMsgFn recvFn, SipTrsEventFn eventFn, xui32 tpNum, xui32 trsNum) {
  mTpEntity = new (std::nothrow) SipTpEntity(this, mWorld, tpNum);
  if (mTpEntity == nullptr || mTpEntity->mIsValid != uTrue) {
    SIP_STK_MIN(kSrc, "SipEntity::mInitEntity] pTpEntity(%p) or pTpEntity->mIsValid(%u) is NULL",
                static_cast<void*>(mTpEntity), mTpEntity != nullptr ? static_cast<unsigned>(mTpEntity->mIsValid) : 0u);
    return sipRtn_NotAlloc;
  }
  mTrsEntity = new (std::nothrow) SipTrsEntity(this, mTpEntity, mWorld, recvFn, eventFn, trsNum);
  // A transaction entity without its tables would fail at its first use.
  if (mTrsEntity == nullptr || mTrsEntity->mIsValid != uTrue) {
    SIP_STK_MIN(kSrc, "SipEntity::mInitEntity] new SipTrsEntity fail");
    return sipRtn_NotAlloc;
  }
  // Messages and events the transport entity receives go to the transaction entity's functions.
  mTpEntity->mTpRecvFn = SipTrsEntity::mTpRecvFn;
  mTpEntity->mTpEventFn = SipTrsEntity::mTpEventFn;
  mMsgValEntity = new (std::nothrow) SipMsgValEntity(this);
  if (mMsgValEntity == nullptr) return sipRtn_NotAlloc;
  // The entity is the timer's user pointer, which sDebugFn reads back, and the timer id lands in
  // mDebugTmId.
  BkRtn br = bkTTmSet(SIP_ENTITY_DEBUG_MSEC, 0, sDebugFn, this, &mDebugTmId, nullptr, 0, TTM_100Msec, 0);
  if (br != bkRtn_SUCCESS) {
    SIP_STK_MIN(kSrc, "SipEntity::mInitEntity] Timer Set fail for Debug");
    mDebugTmId = 0;
    return sipRtn_InternalErr;
  }
  return sipRtn_OK;
}

// The transaction entity goes before the transport entity it was built on; a debug timer id of 0
// means none is set.
SipEntity::~SipEntity() {
  delete mTrsEntity;
  mTrsEntity = nullptr;
  delete mTpEntity;
  mTpEntity = nullptr;
  delete mMsgValEntity;
  mMsgValEntity = nullptr;
  if (mDebugTmId != 0) (void)bkTTmCancel(mDebugTmId);
  mDebugTmId = 0;
}

// Checks the five pointers and the capacity record, then builds the entity; *ppEntity is written
// only on success.
SipRtn sipInit(BkWorld* pWorld, SipTrsRecvMsgFn recvHandler, SipTrsEventFn eventHandler, SipCapaInfo* pCapaInfo,
               void* pUserPtr, SipEntity** ppEntity) {
  if (pWorld == nullptr || recvHandler == nullptr || eventHandler == nullptr || pCapaInfo == nullptr ||
      ppEntity == nullptr) {
    SIP_STK_MIN(kSrc, "sipInit] pWorld(%p) recvHandler(%p) eventHandler(%p) pCapaInfo(%p) ppEntity(%p) is NULL",
                static_cast<void*>(pWorld), reinterpret_cast<void*>(recvHandler),
                reinterpret_cast<void*>(eventHandler), static_cast<void*>(pCapaInfo), static_cast<void*>(ppEntity));
    return sipRtn_BadArg;
  }
  SipRtn rtn = sipUtilIsValidCapaInfo(pCapaInfo);
  if (rtn != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "sipInit] : invalid CapaInfo. Check capaInfo[%s]", STR_SipCapaInfo(pCapaInfo));
    return rtn;
  }
  SipEntity* e = new (std::nothrow) SipEntity(pWorld, recvHandler, eventHandler, pCapaInfo, pUserPtr);
  if (e == nullptr || e->mIsValid != uTrue) {
    SIP_STK_MIN(kSrc, "sipInit] new SipEntity fail");
    delete e;  // nothing of a failed stack is kept
    return sipRtn_NotAlloc;
  }
  *ppEntity = e;
  return sipRtn_OK;
}

// Frees the whole stack, and the caller's pointer is dangling afterwards.
SipRtn sipTerm(SipEntity* pEntity) {
  if (pEntity == nullptr) {
    SIP_STK_MIN(kSrc, "sipTerm] pEntity is NULL");
    return sipRtn_BadArg;
  }
  delete pEntity;
  return sipRtn_OK;
}

// Sets the transaction entity first, then the message store; a failure of the second returns its
// code without undoing the first.
SipRtn sipSetGarbageCollection(SipEntity* pEntity, Boolean on, xui32 ttl, xui32 checkTmr) {
  if (pEntity == nullptr || pEntity->mTrsEntity == nullptr) {
    SIP_STK_MIN(kSrc, "sipSetGarbageCollection] pEntity(%p) or mTrsEntity is NULL", static_cast<void*>(pEntity));
    return sipRtn_InternalErr;
  }
  SipTrsEntity* te = pEntity->mTrsEntity;
  SipRtn rtn = te->mSetGarbageCollect(on, ttl, checkTmr);
  if (rtn != sipRtn_OK) return rtn;
  rtn = sipMsgSetGarbageCollection(te->mBkWorld, on, ttl, checkTmr);
  if (rtn != sipRtn_OK) return rtn;
  // ttl and checkTmr are logged as 0 when collection is off.
  SIP_STK_DEB3(kSrc, "sipSetGarbageCollection] Garbage Collect:%s, ttl:%d, checkTmr:%d", on == uTrue ? "ON" : "OFF",
               on == uTrue ? static_cast<int>(ttl) : 0, on == uTrue ? static_cast<int>(checkTmr) : 0);
  return sipRtn_OK;
}
