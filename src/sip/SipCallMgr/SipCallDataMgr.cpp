// The call table's segment and its owners (see SipCallDataMgr.h).
#include "SipCallDataMgr.h"

#include <unistd.h>

#include <new>

#include "GenErr.h"
#include "GssApp.h"
#include "SipCallUtil.h"

namespace {

const char* const kSrc = "SipCallDataMgr";

// Pauses of one second an attaching process waits for the creator's layout.
constexpr int kLayoutPauses = 10;

}  // namespace

// mOpen reads the hooks from this table when it runs, so hooks replaced later do not reach a table
// that is already open.
SipCallShmGssFns g_sipCallShmGssFns = {gssAppAddTblVoid, gssAppSync};

SipCallCtxMgr::SipCallCtxMgr()
    : mShm(),
      mGssEntity(nullptr),
      mShmKey(0),
      mTableSize(0),
      mTableId(0),
      mOffset(0),
      mClstCnt(0),
      mClstIds(nullptr),
      mElementCnt(0),
      mShmUId(nullptr) {}

SipCallCtxMgr::~SipCallCtxMgr() { mTerm(); }

Boolean SipCallCtxMgr::mInit(const SipCapaInfo* pCapaInfo) {
  SIP_CALL_FN(kSrc);
  if (pCapaInfo == nullptr) {
    SIP_CALL_NULL(kSrc, "pCapaInfo");
    return uFalse;
  }
  // mTerm comes first, so a repeated mInit releases the earlier segment and cluster ids before
  // taking the new settings.
  mTerm();
  // The capacity record carries two cluster ids; a larger count would lay
  // out parts for ids it does not have.
  if (pCapaInfo->mClustNum > 2) {
    SIP_CALL_MAJ(kSrc, "<SipCallCtxMgr::mInit> invalid cluster count(%u)", pCapaInfo->mClustNum);
    return uFalse;
  }
  mShmKey = pCapaInfo->mCallShmKey;
  // Only the first table id of the record is used.
  mTableId = pCapaInfo->mCallTableId[0];
  mElementCnt = pCapaInfo->mMaxCallNum;
  mClstCnt = pCapaInfo->mClustNum;
  // At least one element is allocated and value-initialised to 0, so a cluster count of 0 still
  // yields a non-null array.
  mClstIds = new (std::nothrow) xui32[mClstCnt > 0 ? mClstCnt : 1]();
  if (mClstIds == nullptr) return uFalse;
  for (xui32 i = 0; i < mClstCnt; ++i) mClstIds[i] = pCapaInfo->mClustIDs[i];
  mGssEntity = pCapaInfo->mGssHandler;
  mTableSize = 0;
  mOffset = 0;
  return uTrue;
}

Boolean SipCallCtxMgr::mOpen(Boolean isShmMaster) {
  SIP_CALL_DEB1(kSrc, "<SipCallCtxMgr::mOpen> Begin.");
  // SIZE_MAX means the cluster and row counts give no usable size; nothing is opened then.
  const size_t size = CallShmUId::mGetRequiredSize(mClstCnt, mElementCnt);
  if (size == SIZE_MAX) {
    SIP_CALL_MAJ(kSrc, "<SipCallCtxMgr::mOpen> shm open fail.");
    return uFalse;
  }
  mTableSize = size;
  SIP_CALL_MAJ(kSrc, "<SipCallCtxMgr::mOpen> table size is %lu. (clustCnt:%d elementCnt:%d elementSize:%d)",
               static_cast<unsigned long>(mTableSize), static_cast<int>(mClstCnt), static_cast<int>(mElementCnt),
               static_cast<int>(sizeof(SipCallCtx)));
  if (mShm.mOpen(static_cast<key_t>(mShmKey), mTableSize, isShmMaster) != uTrue) {
    SIP_CALL_MAJ(kSrc, "<SipCallCtxMgr::mOpen> shm open fail.");
    return uFalse;
  }
  // Any earlier table object is dropped before a new one is built on the mapped segment, so a
  // repeated mOpen replaces it.
  delete mShmUId;
  mShmUId = new (std::nothrow) CallShmUId(mShm.mShmPtr, 0);
  if (mShmUId == nullptr) {
    mShm.mClose();
    return uFalse;
  }
  SIP_CALL_MAJ(kSrc, "<SipCallCtxMgr::mOpen> isShmMaster:%s", isShmMaster == uTrue ? "true" : "false");
  // Without a replication client no notify function is given, and changes of rows are not
  // reported.
  GenShmChgdNotifyFn notify = mGssEntity != nullptr ? g_sipCallShmGssFns.mSyncFn : nullptr;
  // mShm.mOpen sets mIsCreated when this process made the segment; only that process formats the
  // table.
  if (mShm.mIsCreated == uTrue) {
    if (mShmUId->mInit(mTableSize, 1, mElementCnt, nullptr, nullptr, notify, mTableId, mClstCnt, mClstIds, mGssEntity,
                       uTrue) != uTrue) {
      SIP_CALL_MAJ(kSrc, "<SipCallCtxMgr::mOpen> mShmUId init fail. err(%s)", errorData.string);
      delete mShmUId;
      mShmUId = nullptr;
      mShm.mClose();
      return uFalse;
    }
    SIP_CALL_MAJ(kSrc, "<SipCallCtxMgr::mOpen> OK mShmUId init");
  } else {
    // If the mark is already there, no pause is taken. Otherwise the wait ends at the first check
    // that finds it, or after kLayoutPauses seconds.
    bool complete = mShmUId->mChkInitCompleted(mTableId) == uTrue;
    for (int pause = 0; !complete && pause < kLayoutPauses; ++pause) {
      sleep(1);
      complete = mShmUId->mChkInitCompleted(mTableId) == uTrue;
    }
    if (!complete) {
      SIP_CALL_MAJ(kSrc, "<SipCallCtxMgr::mOpen> polling timeout. err(%s)", errorData.string);
      delete mShmUId;
      mShmUId = nullptr;
      mShm.mClose();
      return uFalse;
    }
    // The attaching process installs its own notify function and replication client for every
    // virtual cluster of the table.
    if (mShmUId->mChgNtfyUser(mTableId, notify, mGssEntity, GEN_SHM_ALL_VCLUSTER, nullptr) != uTrue) {
      SIP_CALL_MAJ(kSrc, "<SipCallCtxMgr::mOpen> mShmUId->ChgNtfyUser(%u) fail. err(%s)",
                   static_cast<unsigned>(mTableId), errorData.string);
      return uFalse;
    }
    SIP_CALL_MAJ(kSrc, "<SipCallCtxMgr::mOpen> mShmUId->ChgNtfyUser(%u) OK", static_cast<unsigned>(mTableId));
    for (xui32 i = 0; i < mClstCnt; ++i)
      SIP_CALL_MAJ(kSrc, "<SipCallCtxMgr::mOpen> CALL_CTX_UID->mGetHoldEleNum(clustId:%d)(%u) OK",
                   static_cast<int>(mClstIds[i]), mShmUId->mGetHoldEleNum(mClstIds[i]));
  }
  // Registration with the replication client comes last, once the table is usable. Without a
  // client this step is skipped and the open succeeds.
  if (mGssEntity != nullptr &&
      g_sipCallShmGssFns.mAddTblFn(mGssEntity, static_cast<key_t>(mShmKey), mTableSize, mOffset) != uTrue) {
    SIP_CALL_MAJ(kSrc, "<SipCallCtxMgr:mOpen> fail");
    return uFalse;
  }
  SIP_CALL_MAJ(kSrc, "<SipCallCtxMgr::mOpen> OK!");
  return uTrue;
}

void SipCallCtxMgr::mTerm() {
  if (mShmUId != nullptr) {
    // The table object goes while the segment is mapped: a part that
    // formatted its region releases its lock there.
    delete mShmUId;
    mShmUId = nullptr;
    // A manager that never opened the segment skips the close and only resets its fields.
    mShm.mClose();
  }
  delete[] mClstIds;
  mClstIds = nullptr;
  mTableSize = 0;
  mTableId = 0;
  mOffset = 0;
  mClstCnt = 0;
  mElementCnt = 0;
  mGssEntity = nullptr;
}

SipCallDataMgr::SipCallDataMgr() : mCallCtxMgr(nullptr) {}

SipCallDataMgr::~SipCallDataMgr() { mTerminate(); }

Boolean SipCallDataMgr::mInitialize(const SipCapaInfo* pCapaInfo) {
  SIP_CALL_FN(kSrc);
  if (pCapaInfo == nullptr) {
    SIP_CALL_NULL(kSrc, "pCapaInfo");
    return uFalse;
  }
  // An existing context manager is reused; its mInit releases what it held before.
  if (mCallCtxMgr == nullptr) mCallCtxMgr = new (std::nothrow) SipCallCtxMgr();
  if (mCallCtxMgr == nullptr || mCallCtxMgr->mInit(pCapaInfo) != uTrue) {
    SIP_CALL_MAJ(kSrc, "FAIL mCallCtxMgr->mInit");
    return uFalse;
  }
  if (mCallCtxMgr->mOpen(pCapaInfo->mCreateShm) != uTrue) {
    SIP_CALL_MAJ(kSrc, "FAIL mCallCtxMgr->mOpen(isShmMaster:%s)", pCapaInfo->mCreateShm == uTrue ? "true" : "false");
    return uFalse;
  }
  return uTrue;
}

void SipCallDataMgr::mTerminate() {
  if (mCallCtxMgr == nullptr) return;
  // mTerm clears the table pointer. The destructor's own mTerm call then finds no table and only
  // resets the fields again.
  mCallCtxMgr->mTerm();
  delete mCallCtxMgr;
  mCallCtxMgr = nullptr;
}
