// The dialog segment: opening, formatting and attaching its two tables.
#include "SipDlgShm.h"

#include <unistd.h>

#include <new>

#include "GenErr.h"
#include "GssApp.h"
#include "SipDlgUtil.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipDlgShm";

}  // namespace

// The replication functions the id table registers with. They are read in mInitShmUId, so a
// replacement must be in place before mInit.
SipDlgShmGssFns g_sipDlgShmGssFns = {gssAppAddTblVoid, gssAppSync};

// Only the segment handler is made here. The table objects come later from mInitShm, and the sizes
// and offsets from mInit.
SipDlgShm::SipDlgShm()
    : mShmHandler(new UShmHandler()),
      mShmUId(nullptr),
      mShmHash(nullptr),
      mShmUIdSize(0),
      mShmHashSize(0),
      mShmUIdOffset(0),
      mShmHashOffset(0),
      mParam(),
      mIsValid(uFalse) {}

SipDlgShm::~SipDlgShm() {
  // The table objects go while the segment is still mapped: a part that
  // formatted its region releases its lock there.
  delete mShmUId;
  delete mShmHash;
  mShmUId = nullptr;
  mShmHash = nullptr;
  if (mShmHandler != nullptr) {
    mShmHandler->mClose();
    delete mShmHandler;
    mShmHandler = nullptr;
  }
  mShmUIdSize = mShmHashSize = 0;
  mShmUIdOffset = mShmHashOffset = 0;
  mParam = SipDlgShmParam();
  mIsValid = uFalse;
}

size_t SipDlgShm::mUIdRequiredSize() const {
  return SipDlgShmUId::mGetRequiredSize(mParam.mClustNum, mParam.mMaxEleNum);
}

size_t SipDlgShm::mHashRequiredSize() const {
  return SipDlgShmHash::mGetRequiredSize(mParam.mClustNum, sizeof(SipDlgKey),
                                         sipDlgShmHashBucketNum(mParam.mMaxEleNum),
                                         SIP_DLG_HASH_ENTRY_PER_BUCKET);
}

SipRtn SipDlgShm::mInit(const SipDlgShmParam* param, Boolean isMaster) {
  static const char* const fn = "SipDlgShm::mInit";
  // A null param keeps whatever mParam already holds, so a second mInit repeats the earlier setup.
  if (param != nullptr) mParam = *param;
  SIP_DLG_MIN(kSrc, "<%s> : ClustNum(%u) MaxEleNum(%u)", fn, mParam.mClustNum, mParam.mMaxEleNum);
  // The cluster list has two places; a larger count would read past it.
  if (mParam.mClustNum > 2) {
    SIP_DLG_MIN(kSrc, "<%s> : invalid ClustNum(%u) > max(%u)", fn, mParam.mClustNum, 2u);
    return sipRtn_InvalParam;
  }

  // Both sizes must be known before mOpenShm, which opens one segment of their sum.
  mShmUIdSize = mUIdRequiredSize();
  SIP_DLG_MIN(kSrc, "<%s> : SipDlgShmUId required size(%lu) in clustNum(%u) maxEleNum(%u) objSize(%u)", fn,
              static_cast<unsigned long>(mShmUIdSize), mParam.mClustNum, mParam.mMaxEleNum,
              static_cast<unsigned>(sizeof(SipDlgCTX)));
  mShmUIdOffset = 0;
  // The hash begins right where the id table ends, so the two regions never overlap.
  mShmHashOffset = static_cast<ptrdiff_t>(mShmUIdSize);
  mShmHashSize = mHashRequiredSize();
  SIP_DLG_MIN(kSrc, "<%s> : SipDlgShmHash required size(%lu) in clustNum(%u) hashKey(%u) bucketNum(%u) entryNum(%u)",
              fn, static_cast<unsigned long>(mShmHashSize), mParam.mClustNum, static_cast<unsigned>(sizeof(SipDlgKey)),
              sipDlgShmHashBucketNum(mParam.mMaxEleNum), SIP_DLG_HASH_ENTRY_PER_BUCKET);
  SIP_DLG_MIN(kSrc, "<%s> : Required Shared memory size(%lu)", fn,
              static_cast<unsigned long>(mShmUIdSize + mShmHashSize));

  SipRtn rtn = mOpenShm(isMaster);
  if (rtn != sipRtn_OK) return rtn;
  rtn = mInitShm(isMaster);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : InitShm fail. err(%u:%s)", fn, rtn, STR_SipRtn(rtn));
    return rtn;
  }
  SIP_DLG_CRIT(kSrc, "<%s> : Initialize GenShm OK", fn);
  return sipRtn_OK;
}

SipRtn SipDlgShm::mOpenShm(Boolean isMaster) {
  static const char* const fn = "SipDlgShm::mOpenShm";
  const size_t size = mShmUIdSize + mShmHashSize;
  // Any result other than uTrue from mOpen, for example a segment that exists with another size,
  // is reported as sipRtn_ResourceLimit.
  if (mShmHandler == nullptr || mShmHandler->mOpen(mParam.mShmKey, size, isMaster) != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> : open shared memory fail. key(0x%08x) size(%lu) isMaster(%u)", fn,
                static_cast<unsigned>(mParam.mShmKey), static_cast<unsigned long>(size), isMaster);
    SIP_DLG_MIN(kSrc, "<%s> : open shared memory fail. err(%u:%s)", fn, sipRtn_ResourceLimit,
                STR_SipRtn(sipRtn_ResourceLimit));
    return sipRtn_ResourceLimit;
  }
  SIP_DLG_MIN(kSrc, "<%s> : Shared memory Open  OK~~~", fn);
  return sipRtn_OK;
}

SipRtn SipDlgShm::mInitShm(Boolean isMaster) {
  static const char* const fn = "SipDlgShm::mInitShm";
  (void)isMaster;  // the handler knows whether this process made the segment
  if (mShmHandler == nullptr || mShmHandler->mShmPtr == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : first OpenShm() API", fn);
    return sipRtn_BadState;
  }
  // Deleting the previous table objects lets mInitShm run again without leaking. The new ones use
  // nothrow, so an allocation failure yields null and sipRtn_NotInit instead of an exception.
  delete mShmUId;
  delete mShmHash;
  char* base = mShmHandler->mShmPtr;
  mShmUId = new (std::nothrow) SipDlgShmUId(base + mShmUIdOffset, 0);
  mShmHash = new (std::nothrow) SipDlgShmHash(base + mShmHashOffset, 0);
  if (mShmUId == nullptr || mShmHash == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : new table object fail", fn);
    return sipRtn_NotInit;
  }
  // The handler's created flag, not isMaster, decides the path: only the process that actually
  // made the segment formats the tables, and every other opener waits.
  const Boolean isCreated = mShmHandler->mIsCreated;
  if (mInitShmUId(isCreated) != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : CTXShmUId Init fail", fn);
    return sipRtn_InternalErr;
  }
  if (mInitShmHash(isCreated) != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : CTXShmHash Init fail", fn);
    return sipRtn_InternalErr;
  }
  return sipRtn_OK;
}

template <class Table>
Boolean SipDlgShm::mWaitComplete(Table* table, xi32 tblId, const char* what) {
  static const char* const fn = "SipDlgShm::mWaitComplete";
  // Each failed check is followed by a one-second sleep until the count passes maxTry. With maxTry
  // 60 the table is checked 61 times and the process sleeps 60 seconds before giving up.
  const xui32 maxTry = mShmHandler->mMaxRetryCnt;
  // Comparing the addresses tells which of the two tables is waited on, which only selects the
  // wording of the log lines.
  const bool isUId = static_cast<const void*>(table) == static_cast<const void*>(mShmUId);
  for (xui32 count = 1;; ++count) {
    if (table->mChkInitCompleted(tblId) == uTrue) return uTrue;
    if (isUId)
      SIP_DLG_MIN(kSrc, "<%s> : Wait for Initialize. count(%u/%u) error(%s) ", fn, count, maxTry, errorData.string);
    else
      SIP_DLG_MIN(kSrc, "<%s> : Wait for Initialize. count(%u/%u) ", fn, count, maxTry);
    if (count > maxTry) {
      if (isUId)
        SIP_DLG_MIN(kSrc, "<%s> %s Initialize fail. (polling timeout)", fn, what);
      else
        SIP_DLG_MIN(kSrc, "<%s> %s Initialize fail. (polling timeout) err(%s)", fn, what, errorData.string);
      return uFalse;
    }
    sleep(1);
  }
}

SipRtn SipDlgShm::mInitShmUId(Boolean isCreated) {
  static const char* const fn = "SipDlgShm::mInitShmUId";
  if (mShmUId == nullptr) return sipRtn_NotInit;
  GenShmChgdNotifyFn notify = nullptr;
  void* gss = nullptr;
  // Replication is set up only when a table id is given and a replication entity exists. Otherwise
  // notify and gss stay null and the id table is formatted or attached without change
  // notification.
  if (mParam.mUIdTableId != -1 && mParam.mGssEntity != nullptr) {
    const size_t size = static_cast<size_t>(mShmHandler->mSize);
    // The whole segment is registered at offset 0, so the replication client covers the hash
    // region as well as the id table.
    if (g_sipDlgShmGssFns.mAddTblFn(mParam.mGssEntity, mParam.mShmKey, size, 0) != uTrue) {
      SIP_DLG_MIN(kSrc, "<%s> : Register Table fail. key(0x%08x) shmSize(%lu) offset(%lu)", fn,
                  static_cast<unsigned>(mParam.mShmKey), static_cast<unsigned long>(size), 0ul);
      return sipRtn_NotInit;
    }
    SIP_DLG_MIN(kSrc, "<%s> : Register Dialog UID Table OK. key(0x%08x) shmSize(%lu) offset(%lu)", fn,
                static_cast<unsigned>(mParam.mShmKey), static_cast<unsigned long>(size), 0ul);
    notify = g_sipDlgShmGssFns.mSyncFn;
    gss = mParam.mGssEntity;
  }
  if (isCreated == uTrue) {
    // The creator formats the id table, passing the notify function and entity chosen above so
    // that changes to its rows are reported.
    if (mShmUId->mInit(mShmUIdSize, 1, mParam.mMaxEleNum, nullptr, nullptr, notify, mParam.mUIdTableId,
                       mParam.mClustNum, mParam.mClustIDs, gss, uTrue) != uTrue) {
      SIP_DLG_MIN(kSrc, "<%s> : mShmUId->mInit(%u,%u,%u) fail. err(%s)", fn,
                  static_cast<unsigned>(mShmUIdSize), mParam.mMaxEleNum, mParam.mClustNum, errorData.string);
      return sipRtn_NotInit;
    }
    return sipRtn_OK;
  }
  // A non-creator first waits for the creator's complete mark, then registers its own notify
  // function for all virtual clusters.
  if (mWaitComplete(mShmUId, mParam.mUIdTableId, "mShmUId") != uTrue) return sipRtn_NotInit;
  if (mShmUId->mChgNtfyUser(mParam.mUIdTableId, notify, gss, GEN_SHM_ALL_VCLUSTER, nullptr) != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> : mShmUId->mChgNtfyUser(%d,%p,%p) fail. err(%s)", fn, mParam.mUIdTableId,
                reinterpret_cast<void*>(notify), gss, errorData.string);
    return sipRtn_NotInit;
  }
  return sipRtn_OK;
}

SipRtn SipDlgShm::mInitShmHash(Boolean isCreated) {
  static const char* const fn = "SipDlgShm::mInitShmHash";
  if (mShmHash == nullptr) return sipRtn_NotInit;
  SIP_DLG_MIN(kSrc, "<%s> : Hash Table do not use GenShmSync", fn);
  // The bucket count is derived from the row count. For example, 1000 rows ask for (1000 + 4) / 4
  // = 251 buckets of SIP_DLG_HASH_ENTRY_PER_BUCKET entries each.
  const xui32 buckets = sipDlgShmHashBucketNum(mParam.mMaxEleNum);
  if (isCreated == uTrue) {
    // The hash is formatted with no notify function and no replication entity, so key-to-id
    // entries stay local to the segment.
    if (mShmHash->mInit(mShmHashSize, sizeof(SipDlgKey), genKeyMethodChoiceDefOver16Byte, buckets,
                        SIP_DLG_HASH_ENTRY_PER_BUCKET, nullptr, nullptr, nullptr, mParam.mHashTableId,
                        mParam.mClustNum, mParam.mClustIDs, nullptr, uFalse) != uTrue) {
      SIP_DLG_MIN(kSrc, "<%s> : mShmHash->mInit(%u,%u, %u,%u) fail. err(%s)", fn,
                  static_cast<unsigned>(mShmHashSize), static_cast<unsigned>(sizeof(SipDlgKey)), buckets,
                  SIP_DLG_HASH_ENTRY_PER_BUCKET, errorData.string);
      return sipRtn_NotInit;
    }
    return sipRtn_OK;
  }
  if (mWaitComplete(mShmHash, mParam.mHashTableId, "mShmHash") != uTrue) return sipRtn_NotInit;
  // Attaching a reader with null notify arguments mirrors the creator's unreplicated format.
  if (mShmHash->mChgNtfyUser(mParam.mHashTableId, nullptr, nullptr, GEN_SHM_ALL_VCLUSTER, nullptr) != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> : mShmHash->mChgNtfyUser(%d,%p,%p) fail. err(%s)", fn, mParam.mHashTableId,
                static_cast<void*>(nullptr), static_cast<void*>(nullptr), errorData.string);
    return sipRtn_NotInit;
  }
  return sipRtn_OK;
}
