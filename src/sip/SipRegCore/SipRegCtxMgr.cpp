// The registration segment: sizing, opening, formatting or attaching its
// three tables, replication registration, and closing.
#include "SipRegCtxMgr.h"

#include <unistd.h>

#include <cstring>
#include <new>

#include "GenErr.h"
#include "GenKeyFn.h"
#include "GssApp.h"
#include "UShm.h"
#include "SipRegLog.h"

namespace {

const char* const kSrc = "SipRegCtxMgr";

// Checks after the first one before an attaching opener gives up.
constexpr int kMaxPollRetry = 10;

void sPauseSeconds(unsigned seconds) { sleep(seconds); }

}  // namespace

SipRegShmGssFns g_sipRegShmGssFns = {gssAppAddTblVoid, gssAppSync};
void (*g_sipRegShmPauseFn)(unsigned seconds) = sPauseSeconds;

SipRegCtxMgr::SipRegCtxMgr()
    : mShm(),
      mGssEntity(nullptr),
      mShmKey(0),
      mTableSize(0),
      mTableId{0, 0, 0},
      mOffset(0),
      mClustCnt(0),
      mClustIds(nullptr),
      mElementCnt(0),
      mShmSize{0, 0, 0},
      mShmOffset{0, 0, 0},
      mBindShmUId(nullptr),
      mAorShmHash(nullptr),
      mPridShmHash(nullptr) {}

SipRegCtxMgr::~SipRegCtxMgr() { mTerm(); }

// The order matters: deleting a table object can release a lock that sits inside the mapped
// segment, so every caller that closes the segment calls this first. Deleting null pointers does
// nothing, so a second call is harmless.
void SipRegCtxMgr::mFreeTables() {
  // The table objects go while the segment is still mapped: a part that
  // formatted its region releases its lock there.
  delete mBindShmUId;
  delete mAorShmHash;
  delete mPridShmHash;
  mBindShmUId = nullptr;
  mAorShmHash = nullptr;
  mPridShmHash = nullptr;
}

Boolean SipRegCtxMgr::mInit(const SipCapaInfo* pCapaInfo) {
  if (pCapaInfo == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pCapaInfo");
    return uFalse;
  }
  // The capacity record carries two cluster ids; a larger count would read
  // past them.
  if (pCapaInfo->mClustNum > 2) {
    SIP_REG_MAJ(kSrc, "<SipRegCtxMgr::mInit> invalid mClustNum(%u) > max(%u)", pCapaInfo->mClustNum, 2u);
    return uFalse;
  }
  // mTerm closes the segment only when a binding table exists. The explicit close and the field
  // resets after it also clear a handle that was opened but never got its tables.
  mTerm();
  mShm.mClose();
  mShm.mShmID = USHM_FAIL;
  mShm.mKey = 0;
  mShm.mSize = 0;
  mShm.mMaxRetryCnt = 0;
  mShm.mIsMaster = uFalse;
  mShm.mIsCreated = uFalse;
  mShm.mIsValid = uFalse;

  mShmKey = pCapaInfo->mRegShmKey;
  mTableId[sipRegTbl_Bind] = pCapaInfo->mRegTableId[0];
  mTableId[sipRegTbl_Aor] = -1;
  mTableId[sipRegTbl_Prid] = -1;
  mTableSize = 0;
  mOffset = 0;
  mElementCnt = pCapaInfo->mMaxBindNum;
  mClustCnt = pCapaInfo->mClustNum;
  // The array always has at least one element, so new[] is never asked for zero. With mClustNum 0
  // it is a single zeroed id and the loop copies nothing.
  mClustIds = new xui32[mClustCnt > 0 ? mClustCnt : 1]();
  for (xui32 i = 0; i < mClustCnt; ++i) mClustIds[i] = pCapaInfo->mClustIDs[i];
  mGssEntity = static_cast<GssEntity*>(pCapaInfo->mGssHandler);
  return uTrue;
}

// After a successful mOpen, mBindShmUId is set. The segment is then closed after the tables are
// freed, and mFreeTables runs again with all pointers already null.
void SipRegCtxMgr::mTerm() {
  if (mBindShmUId != nullptr) {
    mFreeTables();
    mShm.mClose();
  }
  mFreeTables();
  delete[] mClustIds;
  mClustIds = nullptr;
  for (int& id : mTableId) id = 0;
  mTableSize = 0;
  mOffset = 0;
  mClustCnt = 0;
  mElementCnt = 0;
  mGssEntity = nullptr;
}

// Each size is the family's required size, and each offset is the running sum of the sizes before
// it. For sizes 100, 50 and 30, the offsets are 0, 100 and 150 and mTableSize is 180.
Boolean SipRegCtxMgr::mOpen(Boolean isShmMaster) {
  const xui32 n = mElementCnt;
  const xui32 k = mClustCnt;
  mShmSize[sipRegTbl_Bind] = BindShmUId::mGetRequiredSize(k, n);
  mShmSize[sipRegTbl_Aor] = AorShmHash::mGetRequiredSize(k, SIP_REG_HASH_KEY_LEN, sipRegAorBucketNum(n),
                                                         SIP_REG_HASH_ENTRY_PER_BUCKET);
  mShmSize[sipRegTbl_Prid] = PridShmHash::mGetRequiredSize(k, SIP_REG_HASH_KEY_LEN, sipRegPridBucketNum(n),
                                                           SIP_REG_HASH_ENTRY_PER_BUCKET);
  mShmOffset[sipRegTbl_Bind] = 0;
  mShmOffset[sipRegTbl_Aor] = static_cast<ptrdiff_t>(mShmSize[sipRegTbl_Bind]);
  mShmOffset[sipRegTbl_Prid] = mShmOffset[sipRegTbl_Aor] + static_cast<ptrdiff_t>(mShmSize[sipRegTbl_Aor]);
  mTableSize = mShmSize[sipRegTbl_Bind] + mShmSize[sipRegTbl_Aor] + mShmSize[sipRegTbl_Prid];
  SIP_REG_MAJ(kSrc,
              "<SipRegCtxMgr::mOpen> total table size is %lu. (clustCnt:%d elementCnt:%d SipRegBindCtx size:%d "
              "size:%lu/%lu/%lu offset:%lu/%lu/%lu)",
              static_cast<unsigned long>(mTableSize), static_cast<int>(k), static_cast<int>(n),
              static_cast<int>(sizeof(SipRegBindCtx)), static_cast<unsigned long>(mShmSize[0]),
              static_cast<unsigned long>(mShmSize[1]), static_cast<unsigned long>(mShmSize[2]),
              static_cast<unsigned long>(mShmOffset[0]), static_cast<unsigned long>(mShmOffset[1]),
              static_cast<unsigned long>(mShmOffset[2]));

  if (mShm.mOpen(static_cast<key_t>(mShmKey), mTableSize, isShmMaster) != uTrue) {
    SIP_REG_MAJ(kSrc, "<SipRegCtxMgr::mOpen> shm open fail.");
    return uFalse;
  }
  // The || short-circuits, so a failing step stops the later ones from opening. The tables are
  // freed before the segment is closed so that no object outlives the mapping it points into.
  if (mOpenBindShmUId() != uTrue ||
      mOpenAorShmHash(sipRegAorBucketNum(n), SIP_REG_HASH_ENTRY_PER_BUCKET) != uTrue ||
      mOpenPridShmHash(sipRegPridBucketNum(n), SIP_REG_HASH_ENTRY_PER_BUCKET) != uTrue) {
    mFreeTables();
    mShm.mClose();
    return uFalse;
  }
  return uTrue;
}

template <class Table>
Boolean SipRegCtxMgr::mWaitTable(Table* table, int tblId) {
  // Check number 0 runs at once, and a pause follows each failed check until retry reaches
  // kMaxPollRetry. That gives at most 11 checks and 10 pauses. A table that is ready on the third
  // check costs 2 pauses.
  for (int retry = 0;; ++retry) {
    if (table->mChkInitCompleted(tblId) == uTrue) return uTrue;
    if (retry == kMaxPollRetry) return uFalse;
    g_sipRegShmPauseFn(1);
  }
}

Boolean SipRegCtxMgr::mAddTbl(SipRegTbl t) {
  // mInit gives both hashes id -1, so with a client present only the binding table is announced.
  // Each announcement passes the whole segment size together with this table's offset.
  if (mGssEntity == nullptr || mTableId[t] == -1) return uTrue;
  return g_sipRegShmGssFns.mAddTblFn(mGssEntity, static_cast<key_t>(mShmKey), mTableSize, mShmOffset[t]);
}

Boolean SipRegCtxMgr::mOpenBindShmUId() {
  delete mBindShmUId;
  // The object is built over this table's place in the mapped segment. Any previous object is
  // deleted first, so reopening does not leak it.
  mBindShmUId = new (std::nothrow) BindShmUId(mShm.mShmPtr + mShmOffset[sipRegTbl_Bind], 0);
  if (mBindShmUId == nullptr) {
    SIP_REG_MAJ(kSrc, "<SipRegCtxMgr::mOpen> mBindShmUId init fail. err(%s)", "no memory");
    return uFalse;
  }
  const int tblId = mTableId[sipRegTbl_Bind];
  // Only the process that made the segment formats the table. Every other opener must wait until
  // the creator has marked the table ready before it attaches.
  if (mShm.mIsCreated == uTrue) {
    GenShmChgdNotifyFn fn = mGssEntity != nullptr ? g_sipRegShmGssFns.mSyncFn : nullptr;
    if (mBindShmUId->mInit(mShmSize[sipRegTbl_Bind], 1, mElementCnt, nullptr, nullptr, fn, tblId, mClustCnt,
                           mClustIds, mGssEntity, uTrue) != uTrue) {
      SIP_REG_MAJ(kSrc, "<SipRegCtxMgr::mOpen> mBindShmUId init fail. err(%s)", errorData.string);
      return uFalse;
    }
    SIP_REG_MAJ(kSrc, "<SipRegCtxMgr::mOpen> OK mBindShmUId init");
  } else {
    if (mWaitTable(mBindShmUId, tblId) != uTrue) {
      SIP_REG_MAJ(kSrc, "<SipRegCtxMgr::mOpenBindShmUId> polling timeout. err(%s)", errorData.string);
      return uFalse;
    }
    GenShmChgdNotifyFn fn = mGssEntity != nullptr && tblId != -1 ? g_sipRegShmGssFns.mSyncFn : nullptr;
    if (mBindShmUId->mChgNtfyUser(tblId, fn, mGssEntity, GEN_SHM_ALL_VCLUSTER, nullptr) != uTrue) {
      SIP_REG_MAJ(kSrc, "<SipRegCtxMgr::mOpen> mBindShmUId->ChgNtfyUser(%u) fail. err(%s)", GEN_SHM_ALL_VCLUSTER,
                  errorData.string);
      return uFalse;
    }
    SIP_REG_MAJ(kSrc, "<SipRegCtxMgr::mOpenBindShmUId> mBindShmUId->ChgNtfyUser(%u) OK", GEN_SHM_ALL_VCLUSTER);
    // The loop only logs how many rows each cluster holds after the attach. The result does not
    // depend on these counts.
    for (xui32 i = 0; i < mClustCnt; ++i)
      SIP_REG_MAJ(kSrc, "<SipRegCtxMgr::mOpenBindShmUId> REG_BIND_UID->mGetHoldEleNum(clustId:%d)(%u) OK",
                  static_cast<int>(mClustIds[i]), mBindShmUId->mGetHoldEleNum(mClustIds[i]));
  }
  if (mAddTbl(sipRegTbl_Bind) != uTrue) {
    SIP_REG_MAJ(kSrc, "<SipRegCtxMgr:mOpenBindShmUId> fail");
    return uFalse;
  }
  SIP_REG_MAJ(kSrc, "<SipRegCtxMgr::mOpenBindShmUId> OK!");
  return uTrue;
}

// The two hashes differ in their names only.
template <class Hash>
Boolean SipRegCtxMgr::mOpenHash(Hash** ppHash, SipRegTbl t, xui32 numBucket, xui32 numEntryPerB,
                                const char* fnName, const char* member) {
  // Same flow as mOpenBindShmUId, with the key length, the key method and the bucket layout passed
  // to the family's formatter. *ppHash is overwritten even when allocation fails, so the member is
  // null afterwards.
  delete *ppHash;
  *ppHash = new (std::nothrow) Hash(mShm.mShmPtr + mShmOffset[t], 0);
  Hash* hash = *ppHash;
  if (hash == nullptr) {
    SIP_REG_MAJ(kSrc, "<SipRegCtxMgr::%s> %s init fail. err(%s)", fnName, member, "no memory");
    return uFalse;
  }
  const int tblId = mTableId[t];
  if (mShm.mIsCreated == uTrue) {
    GenShmChgdNotifyFn fn = mGssEntity != nullptr ? g_sipRegShmGssFns.mSyncFn : nullptr;
    if (hash->mInit(mShmSize[t], SIP_REG_HASH_KEY_LEN, genKeyMethodChoiceDefOver16Byte, numBucket, numEntryPerB,
                    nullptr, nullptr, fn, tblId, mClustCnt, mClustIds, mGssEntity, uTrue) != uTrue) {
      SIP_REG_MAJ(kSrc, "<SipRegCtxMgr::%s> %s init fail. err(%s)", fnName, member, errorData.string);
      return uFalse;
    }
    SIP_REG_MAJ(kSrc, "<SipRegCtxMgr::%s> OK %s init", fnName, member);
  } else {
    // Both hashes have id -1, so the attacher passes a null notify function here unless mInit was
    // bypassed.
    if (mWaitTable(hash, tblId) != uTrue) {
      SIP_REG_MAJ(kSrc, "<SipRegCtxMgr::%s> polling timeout. err(%s)", fnName, errorData.string);
      return uFalse;
    }
    GenShmChgdNotifyFn fn = mGssEntity != nullptr && tblId != -1 ? g_sipRegShmGssFns.mSyncFn : nullptr;
    if (hash->mChgNtfyUser(tblId, fn, mGssEntity, GEN_SHM_ALL_VCLUSTER, nullptr) != uTrue) {
      SIP_REG_MAJ(kSrc, "<SipRegCtxMgr::%s> %s->ChgNtfyUser(%u) fail. err(%s)", fnName, member,
                  GEN_SHM_ALL_VCLUSTER, errorData.string);
      return uFalse;
    }
    SIP_REG_MAJ(kSrc, "<SipRegCtxMgr::%s> %s->ChgNtfyUser(%u) OK", fnName, member, GEN_SHM_ALL_VCLUSTER);
    for (xui32 i = 0; i < mClustCnt; ++i)
      SIP_REG_MAJ(kSrc, "<SipRegCtxMgr::%s> %s->mGetHoldEleNum(clustId:%d)(%u) OK", fnName, member,
                  static_cast<int>(mClustIds[i]), hash->mGetHoldEleNum(mClustIds[i]));
  }
  if (mAddTbl(t) != uTrue) {
    SIP_REG_MAJ(kSrc, "<SipRegCtxMgr:%s> fail", fnName);
    return uFalse;
  }
  SIP_REG_MAJ(kSrc, "<SipRegCtxMgr::%s> OK!", fnName);
  return uTrue;
}

Boolean SipRegCtxMgr::mOpenAorShmHash(xui32 numBucket, xui32 numEntryPerB) {
  return mOpenHash(&mAorShmHash, sipRegTbl_Aor, numBucket, numEntryPerB, "mOpenAorShmHash", "mAorShmHash");
}

Boolean SipRegCtxMgr::mOpenPridShmHash(xui32 numBucket, xui32 numEntryPerB) {
  return mOpenHash(&mPridShmHash, sipRegTbl_Prid, numBucket, numEntryPerB, "mOpenPridShmHash", "mPridShmHash");
}
