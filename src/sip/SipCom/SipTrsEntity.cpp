// The transaction entity: construction with its three tables, the default
// timer values and reason phrases, destruction, and the tables' notices.
#include "SipTrsEntity.h"

#include <cstring>

#include "GenErr.h"
#include "GenKeyFn.h"
#include "SipApi.h"
#include "SipStkLog.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipTrsEntity";

// Default timer values, ms, by SipTrsTimerType (entry 0 unused).
const xui32 kDefaultTime[sipTrsTimerMax] = {0,     500,   4000, 5000,  500,   32000, 0,     32000, 500,
                                            32000, 500,   32000, 5000, 32000, 5000,  32000, 32000, 32000};

}  // namespace

// Every failure returns early with mIsValid still uFalse, so the creator must check mIsValid
// before using the entity.
SipTrsEntity::SipTrsEntity(SipEntity* pEntity, SipTpEntity* pTpEntity, BkWorld* pWorld, SipTrsRecvMsgFn recvFn,
                           SipTrsEventFn eventFn, xui32 maxTrsNum) {
  // Zeroing first leaves every table pointer and timer id null or zero, so the destructor also
  // works on a partly built entity.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  gettimeofday(&mSavedUTCTime, nullptr);
  mTpEntity = pTpEntity;
  mBkWorld = pWorld;
  mMaxTrsNum = maxTrsNum;
  mEntity = pEntity;
  mTrsRecvFn = recvFn;
  mTrsEventFn = eventFn;
  mDoViaControl = uTrue;
  mUdpMaxMsgLen = 65536;
  mTTLValue = 600000;
  mRestCnt = 1;
  mIsSetUUID = uFalse;
  mIsSendNon2XXACK4NoTrs = uFalse;
  mIsValid = uFalse;
  // Registers this entity as the transport entity's user pointer before any table exists.
  if (sipSetTpEntityUserPtr(pEntity, this) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSipTrsEntity] sipSetTpEntityUserPtr fail");
    return;
  }
  if (bkTTmInit(pWorld, TTM_100Msec) != bkRtn_SUCCESS) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSipTrsEntity] bkTTmInit fail");
    return;
  }
  // The id table grows by 20 percent of its capacity, e.g. 1000 transactions give 200; below 5 the
  // result is 0 and 2 is used instead.
  xi32 uidGrow = static_cast<xi32>(maxTrsNum * 20 / 100);
  if (uidGrow == 0) uidGrow = 2;
  mTrsUID = new (std::nothrow) SipTrsUID(1, maxTrsNum, "SipTrsUID", uidGrow, nullptr, this, sipTrsUIDGrowNotiFn);
  if (mTrsUID == nullptr || mTrsUID->mIsValid != uTrue) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSipTrsEntity] new SipTrsUID (MinIndex=%d, maxTrNum=%d, Grow=%d) fail", 1,
                maxTrsNum, uidGrow);
    delete mTrsUID;
    mTrsUID = nullptr;
    return;
  }
  // At least 15 entries per bucket: 10000 transactions give 30 per bucket and 333 buckets (growth
  // 66); 1000 give 3, raised to 15, so 66 buckets.
  xui32 perBucket = 3 * (maxTrsNum / 1000);
  if (perBucket < 15) perBucket = 15;
  xui32 buckets = maxTrsNum / perBucket;
  xi32 bucketGrow = static_cast<xi32>(buckets * 20 / 100);
  if (bucketGrow == 0) bucketGrow = 2;
  mTrsPID = new (std::nothrow)
      SipTrsPID(buckets, perBucket, SIP_TRS_MAX_KEY_LEN, "SipTrsClientTrsPID", bucketGrow, -1, nullptr, this,
                genKeyFnDefOver16Byte, sipTrsPIDGrowNotiFn, sipTrsPIDGrowEachNotiFn);
  if (mTrsPID == nullptr || mTrsPID->mIsValid != uTrue) {
    SIP_STK_MIN(kSrc,
                "SipTrsEntity::SipTrsEntity] new SipTrsPID (maxBNum=%d, maxBENum=%d, keySize=%d, growBNum=%d, "
                "growBENum=%d)fail",
                buckets, perBucket, SIP_TRS_MAX_KEY_LEN, bucketGrow, -1);
    delete mTrsPID;
    mTrsPID = nullptr;
    delete mTrsUID;
    mTrsUID = nullptr;
    return;
  }
  xui32 maxTp = 0, holdTp = 0;
  if (sipTpGetTpNum(pEntity, &maxTp, &holdTp) != sipRtn_OK) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSipTrsEntity] sipTpGetTpObjNum fail(SipTpEntity*=%p)",
                static_cast<void*>(pTpEntity));
    delete mTrsPID;
    mTrsPID = nullptr;
    delete mTrsUID;
    mTrsUID = nullptr;
    return;
  }
  // When the transport layer reports no maximum, 128 transports are assumed and growth falls back
  // to 1.
  xui32 tpCap = maxTp != 0 ? maxTp : 128;
  xi32 tpGrow = static_cast<xi32>(maxTp * 20 / 100);
  if (tpGrow < 1) tpGrow = 1;
  mListInTpUID = new (std::nothrow)
      SipTrsListInTpUID(1, tpCap, "SipTrsListInTpUID", tpGrow, nullptr, this, sipTrsListInTpUIDGrowNotiFn);
  if (mListInTpUID == nullptr || mListInTpUID->mIsValid != uTrue) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mSipTrsEntity] new SipTrsListInTpUID(%u) fail(%s)", tpCap, errorData.string);
    delete mListInTpUID;
    mListInTpUID = nullptr;
    delete mTrsPID;
    mTrsPID = nullptr;
    delete mTrsUID;
    mTrsUID = nullptr;
    return;
  }
  // Reason phrases and timer defaults are set only once all three tables exist, and mIsValid is
  // set last.
  mSetDftReason();
  mSetDefaultTime();
  bit_mask = 0;
  mIsValid = uTrue;
}

SipTrsEntity::~SipTrsEntity() {
  // From here on the stack's transport events find no transaction layer.
  if (mEntity != nullptr && mEntity->mTrsEntity == this) mEntity->mTrsEntity = nullptr;
  // Each remaining transaction is deleted by force before the tables themselves are freed.
  if (mTrsUID != nullptr) {
    SipTrs* trs = nullptr;
    xi32 uid = 0;
    mTrsUID->mRewind();
    while (mTrsUID->mNext(&trs, &uid, nullptr) == uTrue) {
      SipRtn rtn = mDeleteTrs(trs, uTrue);
      if (rtn != sipRtn_OK) SIP_STK_MIN(kSrc, "SipTrsEntity::~SipTrsEntity] mDeleteTrs(%d) Fail(%s)", uid, STR_SipRtn(rtn));
    }
  }
  delete mTrsUID;
  mTrsUID = nullptr;
  delete mTrsPID;
  mTrsPID = nullptr;
  // The per-transport list is walked before it is cleaned so each recorded transport id can be
  // ended.
  if (mListInTpUID != nullptr) {
    // Every transport that carried transactions and has not closed ends
    // here, the relay transport included.
    SipTrsTpData* data = nullptr;
    xi32 uid = 0;
    mListInTpUID->mRewind();
    while (mListInTpUID->mNext(&data, &uid, nullptr) == uTrue) {
      SipRtn rtn = sipTermTp(mEntity, data->mTpId);
      if (rtn != sipRtn_OK)
        SIP_STK_MIN(kSrc, "SipTrsEntity::~SipTrsEntity] sipTermTp(%d) Fail(%s)", static_cast<int>(data->mTpId),
                    STR_SipRtn(rtn));
    }
    mListInTpUID->mClean();
    delete mListInTpUID;
    mListInTpUID = nullptr;
  }
  // The garbage timer runs on the world's timer, so it is cancelled with bkMTmCancel rather than
  // bkTTmCancel.
  if (mGarbageTmrId != 0) {
    (void)bkMTmCancel(mBkWorld, mGarbageTmrId);
    mGarbageTmrId = 0;
  }
  mIsValid = uFalse;
}

SipRtn SipTrsEntity::mSetDefaultTime() {
  // Entry 0 is never written; timer types start at 1.
  for (xui32 i = 1; i < sipTrsTimerMax; ++i) mTrsCfgTime.mValue[i] = kDefaultTime[i];
  return sipRtn_OK;
}

SipRtn SipTrsEntity::mSetDftReason() {
  // Fills the stack entity's default reason table; does nothing without a stack entity.
  if (mEntity != nullptr) sipTrsUtilFillDftReason(mEntity->mDftReason);
  return sipRtn_OK;
}

SipTrs* SipTrsEntity::mFindTrs(SipTrsId trsId) {
  if (trsId == 0) {
    SIP_STK_MIN(kSrc, "SipTrsEntity::mFindTrs] trsId is NULL");
    return nullptr;
  }
  SipTrs* trs = nullptr;
  // Ids above 0x7FFFFFFF are refused because the id table keys are signed 32-bit values.
  if (mTrsUID == nullptr || trsId > 0x7FFFFFFFu ||
      mTrsUID->mFind(static_cast<xi32>(trsId & 0xFFFFFFFFu), &trs, nullptr) != uTrue) {
    SIP_STK_DEB0(kSrc, "SipTrsEntity::mFindTrs] mFind(%lu) Fail", trsId);
    return nullptr;
  }
  SIP_STK_DEB3(kSrc, "SipTrsEntity::mFindTrs] Trs(%lu) is Found", trsId);
  return trs;
}

void sipTrsUIDGrowNotiFn(void* table, int oldNum) {
  if (table == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsUIDGrowNotiFn] table is NULL");
    return;
  }
  // Logs the id table's old and new bucket count after it grows.
  SIP_STK_MIN(kSrc, "sipTrsUIDGrowNotiFn] %d --> %d", oldNum, static_cast<int>(static_cast<SipTrsUID*>(table)->mMaxBucketNum));
}

void sipTrsListInTpUIDGrowNotiFn(void* table, int oldNum) {
  if (table == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsListInTpUIDGrowNotiFn] table is NULL");
    return;
  }
  // Logs the transport list's old and new bucket count after it grows.
  SIP_STK_MIN(kSrc, "sipTrsListInTpUIDGrowNotiFn] %d --> %d", oldNum,
              static_cast<int>(static_cast<SipTrsListInTpUID*>(table)->mMaxBucketNum));
}

// Logs the key table's new bucket count, its entry count and the real entries per bucket after
// growth.
void sipTrsPIDGrowNotiFn(void* table, int oldNum) {
  if (table == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsPIDGrowNotiFn] table is NULL");
    return;
  }
  SipTrsPID* t = static_cast<SipTrsPID*>(table);
  SIP_STK_MIN(kSrc, "sipTrsPIDGrowNotiFn] %d --> B:%d, E:%d  Real: %d", oldNum, static_cast<int>(t->mMaxBucketNum),
              static_cast<int>(t->mMaxEntryNum), static_cast<int>(t->mGetMaxEntryPerBucket()));
}

// Called by the key table for each held value with its entry during growth; the value is a
// transaction id, and the transaction's cached entry pointer is set to the entry passed.
void sipTrsPIDGrowEachNotiFn(void* table, void* value, void* entry) {
  if (table == nullptr || value == nullptr || entry == nullptr) {
    SIP_STK_MIN(kSrc, "sipTrsPIDGrowEachNotiFn] table(%p), value(%p) or entry(%p) is NULL", table, value, entry);
    return;
  }
  SipTrsEntity* te = static_cast<SipTrsEntity*>(static_cast<SipTrsPID*>(table)->mUserArg);
  if (te == nullptr || te->mTrsUID == nullptr) return;
  SipTrsId id = *static_cast<SipTrsId*>(value);
  SipTrs* trs = nullptr;
  // Same id rules as mFindTrs: 0 and values above 0x7FFFFFFF are not looked up.
  if (id == 0 || id > 0x7FFFFFFFu || te->mTrsUID->mFind(static_cast<xi32>(id), &trs, nullptr) != uTrue) {
    SIP_STK_MAJ(kSrc, "sipTrsPIDGrowEachNotiFn] mTrsUID->mFind(%d) fail(%s)", static_cast<int>(id), errorData.string);
    return;
  }
  trs->mTrsPIDEntry = static_cast<SipTrsPIDEntry*>(entry);
}
