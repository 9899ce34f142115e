// The dialog store: start-up, creation, copy and deletion of dialogs.
#include "SipDlgDataMgr.h"

#include <cstring>

#include "GenErr.h"
#include "SipApi.h"
#include "SipDlgMsg.h"
#include "SipDlgUtil.h"
#include "SipUtil.h"

namespace {

// Source tag passed to every log line written from this file.
const char* const kSrc = "SipDlgDataMgr";

// Logs and returns sipRtn_NotAlloc; the public methods call it when mIsValid is not uTrue, the
// state the destructor leaves behind.
SipRtn sNotAlloc(const char* fn) {
  SIP_DLG_MIN(kSrc, "<%s> SipDlgEntity is not allocated", fn);
  return sipRtn_NotAlloc;
}

// Logs which argument was null and returns sipRtn_BadArg, so each guard in the public methods fits
// on one line.
SipRtn sIsNull(const char* fn, const char* what) {
  SIP_DLG_MIN(kSrc, "<%s> %s is null", fn, what);
  return sipRtn_BadArg;
}

}  // namespace

SipDlgDataMgr* SipDlgDataMgr::sInstance = nullptr;

// Creates the manager on the first call; later calls return that same object until its destructor
// clears sInstance.
SipDlgDataMgr* SipDlgDataMgr::sGetInstance() {
  if (sInstance == nullptr) sInstance = new SipDlgDataMgr();
  return sInstance;
}

SipDlgDataMgr::SipDlgDataMgr()
    : mIsValid(uTrue),
      mCapa(),
      mMaxDialog(0),
      mTrsUId(nullptr),
      mTCtxUId(nullptr),
      mTrsCellUId(nullptr),
      mShm(nullptr) {
  // A manager built directly also registers itself, so sGetInstance returns it from then on.
  sInstance = this;
}

// Deletes the three tables that mInit creates. mShm is only cleared here.
SipDlgDataMgr::~SipDlgDataMgr() {
  delete mTrsCellUId;
  delete mTrsUId;
  delete mTCtxUId;
  mTrsCellUId = nullptr;
  mTrsUId = nullptr;
  mTCtxUId = nullptr;
  mShm = nullptr;
  // sInstance is cleared only if it still points here, so destroying some other manager leaves the
  // registered one in place.
  if (sInstance == this) sInstance = nullptr;
  mIsValid = uFalse;
}

// Copies the capacity, derives mMaxDialog, then creates each table only while its pointer is still
// null. If a step fails, the tables already made are kept, and a later call resumes at the step
// that failed.
SipRtn SipDlgDataMgr::mInit(const SipCapaInfo* capaInfo) {
  static const char* const fn = "SipDlgDataMgr::mInit";
  if (mIsValid != uTrue) return sNotAlloc(fn);
  if (capaInfo == nullptr) return sIsNull(fn, "capaInfo");
  mCapa = *capaInfo;
  SIP_DLG_MIN(kSrc, "<%s> : %s", fn, STR_SipCapaInfo(&mCapa));
  // The row number must not wrap into a small table.
  const xui64 sum = static_cast<xui64>(mCapa.mMaxCallNum) + mCapa.mMaxSubsNum;
  // The sum is taken in 64 bits and clamped. Example: 3,000,000,000 calls plus 2,000,000,000
  // subscriptions gives 5,000,000,000, which is stored as 4,294,967,295. 1000 plus 500 gives 1500.
  mMaxDialog = sum > UINT32_MAX ? UINT32_MAX : static_cast<xui32>(sum);

  if (mTCtxUId == nullptr) {
    // The transaction-context table is sized from both the call and the subscription capacity. On
    // failure mTCtxUId stays null, so the next mInit tries again.
    mTCtxUId = sipDlgNewTCtxUId(mCapa.mMaxCallNum, mCapa.mMaxSubsNum, this);
    if (mTCtxUId == nullptr) {
      SIP_DLG_MIN(kSrc, "<%s> new SipDlgTCtxUId(%u:%s) fail. err(%s)", fn, mMaxDialog, "SipDlgTCtxUId",
                  errorData.string);
      return sipRtn_NotAlloc;
    }
    SIP_DLG_MIN(kSrc, "<%s> new SipDlgTCtxUId(%u,%u) OK objSize(%u)", fn, mTCtxUId->mMaxBucketNum,
                mTCtxUId->mGrowNum, static_cast<unsigned>(sizeof(SipDlgTCtx)));
  }
  if (mTrsUId == nullptr) {
    // The transaction table and the cell table below both take mInitTrsNum as their initial size.
    mTrsUId = sipDlgNewTrsUId(mCapa.mInitTrsNum, this);
    if (mTrsUId == nullptr) {
      SIP_DLG_MIN(kSrc, "<%s> new SipDlgTrsUId(%u,%u) fail. err(%s)", fn, mCapa.mInitTrsNum, mCapa.mInitTrsNum,
                  errorData.string);
      return sipRtn_NotAlloc;
    }
    SIP_DLG_MIN(kSrc, "<%s> new SipDlgTrsUId(%u,%u) OK objSize(%u)", fn, mTrsUId->mMaxBucketNum,
                mTrsUId->mGrowNum, static_cast<unsigned>(sizeof(SipDlgTrs)));
  }
  if (mTrsCellUId == nullptr) {
    mTrsCellUId = sipDlgNewTrsCellUId(mCapa.mInitTrsNum, this);
    if (mTrsCellUId == nullptr) {
      SIP_DLG_MIN(kSrc, "<%s> new SipDlgTrsCellUId(%u,%u) fail. err(%s)", fn, mCapa.mInitTrsNum,
                  mCapa.mInitTrsNum, errorData.string);
      return sipRtn_NotAlloc;
    }
  }
  if (mShm == nullptr) {
    SipDlgShmParam param;
    // Zeroing the parameters leaves every field and cluster slot that is not set below at 0.
    memset(&param, 0, sizeof(param));
    param.mShmKey = mCapa.mDlgShmKey;
    param.mMaxEleNum = mMaxDialog;
    // Index 0 of mDlgTableId names the UID table and index 1 names the hash table.
    param.mUIdTableId = mCapa.mDlgTableId[0];
    param.mHashTableId = mCapa.mDlgTableId[1];
    SIP_DLG_MIN(kSrc, "<%s> : TableID for UID(%d) Hash(%d)", fn, param.mUIdTableId, param.mHashTableId);
    param.mClustNum = mCapa.mClustNum;
    // At most two cluster ids are copied, but mClustNum is passed on as given. Example: with
    // mClustNum 3, only mClustIDs[0] and [1] reach the parameters.
    for (xui32 i = 0; i < mCapa.mClustNum && i < 2; ++i) param.mClustIDs[i] = mCapa.mClustIDs[i];
    param.mGssEntity = mCapa.mGssHandler;
    // With nothrow, a failed allocation yields nullptr instead of throwing, so the check below
    // works.
    mShm = new (std::nothrow) SipDlgShm();
    if (mShm == nullptr) {
      SIP_DLG_MIN(kSrc, "<%s> : new SipDlgShm() fail", fn);
      return sipRtn_NotAlloc;
    }
    // If this init fails, mShm stays set, so a later mInit call skips this whole block.
    SipRtn rtn = mShm->mInit(&param, mCapa.mCreateShm);
    if (rtn != sipRtn_OK) {
      SIP_DLG_MIN(kSrc, "<%s> : SipDlgShm->mInit() fail. err(%u:%s)", fn, rtn, STR_SipRtn(rtn));
      return rtn;
    }
  }
  return sipRtn_OK;
}

// Reserves a free row in the UID table of the given cluster and wipes it. It then stamps a new
// dialog id built from the cluster, the uid and the instance id, and sets the state to Null. It
// returns NotInit before mInit has run and ResourceLimit when no row can be reserved.
SipRtn SipDlgDataMgr::mAllocRow(const char* fn, uint8_t clustId, SipDlgCTX** ppCTX) {
  if (mShm == nullptr || mShm->mShmUId == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : Not initialized.", fn);
    return sipRtn_NotInit;
  }
  xi32 uid = 0;
  SipDlgCTX* row = nullptr;
  if (mShm->mShmUId->mPreSet(clustId, &uid, &row, nullptr) != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> : DIALOG CONTEXT assign fail. err(%s)", fn, errorData.string);
    return sipRtn_ResourceLimit;
  }
  // The wipe runs before the id is stamped, so nothing left by the row's previous dialog survives,
  // and the new id is not erased.
  row->mClean();
  row->mDlgId = sipDlgUtilMakeDlgId(clustId, uid, mCapa.mInstID);
  row->mDlgState = sipDlgState_Null;
  *ppCTX = row;
  return sipRtn_OK;
}

// Undoes mAllocRow by decoding the cluster and uid from the dialog id. The id is read before
// mDlgId is zeroed. A failed reset is only logged, because the method returns nothing.
void SipDlgDataMgr::mFreeRow(SipDlgCTX* pCTX) {
  const SipDlgId id = pCTX->mDlgId;
  pCTX->mDlgId = 0;
  if (mShm->mShmUId->mReset(sipDlgUtilGetClustId(id), static_cast<xi32>(sipDlgUtilGetUID(id))) != uTrue)
    SIP_DLG_MIN(kSrc, "<%s> reset dialog(%lu) fail.UID(%u) err(%s)", "mFreeRow", static_cast<unsigned long>(id),
                sipDlgUtilGetUID(id), errorData.string);
}

// Reserves a transaction context and records its id in the dialog's mTDlgId, which links the two.
// It initialises the context with that id, the dialog id and tpInfo. ppTCTX may be null when the
// caller does not need the context.
SipRtn SipDlgDataMgr::mAllocTCtx(const char* fn, SipDlgCTX* pCTX, const SipTpInfo* tpInfo, SipDlgTCtx** ppTCTX) {
  xi32 id = 0;
  SipDlgTCtx* ctx = nullptr;
  if (mTCtxUId == nullptr || mTCtxUId->mPreSet(&id, &ctx, nullptr, nullptr) != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> pre-set tctx fail. err(%s)", fn, mTCtxUId == nullptr ? "no table" : errorData.string);
    return sipRtn_ResourceLimit;
  }
  pCTX->mTDlgId = static_cast<xui32>(id);
  ctx->mInit(static_cast<xui32>(id), pCTX->mDlgId, tpInfo);
  if (ppTCTX != nullptr) *ppTCTX = ctx;
  return sipRtn_OK;
}

// Shared last step of create and copy. It logs if info level is on, stores the result, calls mSync
// and always returns OK.
SipRtn SipDlgDataMgr::mHandOut(const char* fn, const char* what, SipDlgCTX* pCTX, SipDlgCTX** ppCTX) {
  if (SIP_DLG_ON(L_INFO, SIP_DLG_ERR_MASK))
    SIP_DLG_INFO(kSrc, "<%s> %s dialog(%s)", fn, what, STR_SipDlgCTX(pCTX, nullptr, 0));
  *ppCTX = pCTX;
  pCTX->mSync();
  return sipRtn_OK;
}

// Builds an originating dialog in this order: row, type, optional create info, transport, usage,
// transaction context. If the context cannot be reserved, the row is freed so it does not stay
// taken.
SipRtn SipDlgDataMgr::mCreateDlg(SipDlgUsage usage, void* usageInfo, const SipTpInfo* tpInfo,
                                 const SipDlgCreateInfo* info, SipDlgCTX** ppCtx) {
  static const char* const fn = "SipDlgDataMgr::mCreateDlg";
  if (mIsValid != uTrue) return sNotAlloc(fn);
  if (ppCtx == nullptr) return sIsNull(fn, "ppCtx");
  if (tpInfo == nullptr) return sIsNull(fn, "tpInfo");
  SipDlgCTX* row = nullptr;
  SipRtn rtn = mAllocRow(fn, tpInfo->mClusterId, &row);
  if (rtn != sipRtn_OK) return rtn;
  row->mDlgType = sipDlgType_orig;
  // With a null info, the identity fields keep the values mClean gave them.
  if (info != nullptr) sipDlgSetCreateInfo(row, info);
  sipDlgSetTpInfo(row, tpInfo);
  sipDlgSetUsage(row, usage, usageInfo);
  rtn = mAllocTCtx(fn, row, tpInfo, nullptr);
  if (rtn != sipRtn_OK) {
    mFreeRow(row);
    return rtn;
  }
  return mHandOut(fn, "create", row, ppCtx);
}

// Fills a dialog from an incoming request and stops at the first getter that fails, returning its
// code. From gives the remote URI and tag, To gives the local URI but not its tag, and CSeq gives
// mRemoteCSeq.
SipRtn SipDlgDataMgr::mReadRequest(SipMsgId msgId, SipDlgCTX* pCTX) {
  SipRtn rtn = sipDlgMsgGetReqURI(msgId, pCTX->mReqURI, sizeof(pCTX->mReqURI));
  if (rtn == sipRtn_OK) rtn = sipDlgMsgGetCallID(msgId, pCTX->mCallID, sizeof(pCTX->mCallID));
  if (rtn == sipRtn_OK)
    rtn = sipDlgMsgGetFrom(msgId, pCTX->mRemoteURI, sizeof(pCTX->mRemoteURI), pCTX->mRemoteTag,
                           sizeof(pCTX->mRemoteTag));
  if (rtn == sipRtn_OK) rtn = sipDlgMsgGetTo(msgId, pCTX->mLocalURI, sizeof(pCTX->mLocalURI), nullptr, 0);
  if (rtn == sipRtn_OK) rtn = sipDlgMsgGetCSeq(msgId, &pCTX->mRemoteCSeq);
  if (rtn == sipRtn_OK) rtn = sipDlgMsgGetContact(msgId, pCTX->mRemoteTargetURI, sizeof(pCTX->mRemoteTargetURI));
  if (rtn != sipRtn_OK) return rtn;
  // A request without a Contact leaves the remote target empty, so the From URI is used instead.
  if (pCTX->mRemoteTargetURI[0] == '\0')
    sipCopyText(pCTX->mRemoteTargetURI, sizeof(pCTX->mRemoteTargetURI), pCTX->mRemoteURI,
                   sizeof(pCTX->mRemoteURI));
  return pCTX->mConstructRoute(msgId, sipMsgType_Request, sipRspCls_none);
}

// Builds a terminating dialog from request msgId. A failure in reading the request or in reserving
// the context frees the row.
SipRtn SipDlgDataMgr::mCreateDlg(SipMsgId msgId, const SipTpInfo* tpInfo, SipDlgCTX** ppCTX) {
  static const char* const fn = "SipDlgDataMgr::mCreateDlg";
  if (mIsValid != uTrue) return sNotAlloc(fn);
  if (ppCTX == nullptr) return sIsNull(fn, "ppCTX");
  if (tpInfo == nullptr) return sIsNull(fn, "tpInfo");
  SipDlgCTX* row = nullptr;
  SipRtn rtn = mAllocRow(fn, tpInfo->mClusterId, &row);
  if (rtn != sipRtn_OK) return rtn;
  row->mDlgType = sipDlgType_term;
  sipDlgSetTpInfo(row, tpInfo);
  rtn = mReadRequest(msgId, row);
  if (rtn == sipRtn_OK) rtn = mAllocTCtx(fn, row, tpInfo, nullptr);
  if (rtn != sipRtn_OK) {
    mFreeRow(row);
    return rtn;
  }
  return mHandOut(fn, "create", row, ppCTX);
}

// Makes a new dialog that duplicates ctx. ctx's transaction context must be found first; otherwise
// the method returns InternalErr before reserving anything.
SipRtn SipDlgDataMgr::mCopyDlg(SipDlgCTX* ctx, SipDlgCTX** ppCTX, const char* toTag, Boolean keepBind) {
  static const char* const fn = "SipDlgDataMgr::mCopyDlg";
  if (mIsValid != uTrue) return sNotAlloc(fn);
  if (ctx == nullptr) return sIsNull(fn, "ctx");
  if (ppCTX == nullptr) return sIsNull(fn, "ppCTX");
  SipDlgTCtx* srcCtx = nullptr;
  if (mFindTCTX(ctx, &srcCtx) != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> : Find Transaction Conext(%u) fail", fn, ctx->mTDlgId);
    return sipRtn_InternalErr;
  }
  SipDlgCTX* row = nullptr;
  SipRtn rtn = mAllocRow(fn, ctx->mTpInfo.mClusterId, &row);
  if (rtn != sipRtn_OK) return rtn;
  // The id from mAllocRow is saved because the byte copy below overwrites the whole row.
  const SipDlgId newId = row->mDlgId;
  memmove(static_cast<void*>(row), static_cast<const void*>(ctx), sizeof(SipDlgCTX));
  // The copy is not yet in the key hash, so the flag inherited from the source is cleared.
  row->bit_mask &= ~SIP_DLG_IN_KEY_HASH;
  row->mDlgId = newId;
  row->mDlgState = sipDlgState_Null;
  // Cleared so the copy does not point at the source's transaction context; mAllocTCtx sets a new
  // one.
  row->mTDlgId = 0;
  // Without keepBind, the binding flags are cleared, but the copied usage pointers stay in the
  // row.
  if (keepBind != uTrue) {
    row->mCallBind = uFalse;
    row->mSubsBind = uFalse;
  }
  // For an originating dialog, toTag is required and becomes the remote tag, and the route set is
  // emptied and unfixed. Otherwise the record-route set is emptied and toTag, if given, replaces
  // the local tag.
  if (row->mDlgType == sipDlgType_orig) {
    if (toTag == nullptr) {
      SIP_DLG_MIN(kSrc, "<%s> need to-tag for copy originating-dialog", fn);
      mFreeRow(row);
      return sipRtn_BadArg;
    }
    row->mRouteNum = 0;
    row->bit_mask &= ~SIP_DLG_ROUTE_SET_FIXED;
    sipCopyText(row->mRemoteTag, sizeof(row->mRemoteTag), toTag);
  } else {
    row->mRecRouteNum = 0;
    row->bit_mask &= ~SIP_DLG_REC_ROUTE_SET_FIXED;
    if (toTag != nullptr) sipCopyText(row->mLocalTag, sizeof(row->mLocalTag), toTag);
  }
  SipDlgTCtx* newCtx = nullptr;
  // The new context takes the source context's transport info, not the dialog's copy.
  rtn = mAllocTCtx(fn, row, &srcCtx->mTpInfo, &newCtx);
  if (rtn != sipRtn_OK) {
    mFreeRow(row);
    return rtn;
  }
  // If copying the transactions fails, the new context's transactions are ended, its link is
  // cleared and the row is freed.
  rtn = newCtx->mCopyTrs(srcCtx->mTrsList);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s> copy transaction of TCtx(%u) fail. err(%u:%s)", fn, srcCtx->mID, rtn, STR_SipRtn(rtn));
    newCtx->mTermAll();
    row->mTDlgId = 0;
    mFreeRow(row);
    return rtn;
  }
  return mHandOut(fn, "copy", row, ppCTX);
}

// Looks the dialog up by id and returns the lookup's error unchanged, so an unknown id produces no
// deletion.
SipRtn SipDlgDataMgr::mDeleteDlg(SipDlgId dlgId) {
  static const char* const fn = "SipDlgDataMgr::mDeleteDlg";
  SipDlgCTX* row = nullptr;
  SipRtn rtn = mFindDlg(dlgId, &row);
  if (rtn != sipRtn_OK) {
    SIP_DLG_MIN(kSrc, "<%s>: find dialog(%lu) fail. err(%u:%s)", fn, static_cast<unsigned long>(dlgId), rtn,
                STR_SipRtn(rtn));
    return rtn;
  }
  return mDeleteDlg(row);
}

// Deletes in this order: end the transactions of the linked context if one is found (a missing
// context is no error), clear the link, remove the dialog from the hash, then free its UID row.
SipRtn SipDlgDataMgr::mDeleteDlg(SipDlgCTX* pCTX) {
  static const char* const fn = "SipDlgDataMgr::mDeleteDlg";
  if (mIsValid != uTrue) return sNotAlloc(fn);
  if (pCTX == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : SipDlgCTX is NULL", fn);
    return sipRtn_BadArg;
  }
  if (mShm == nullptr || mShm->mShmUId == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : Not initialized.", fn);
    return sipRtn_NotInit;
  }
  const SipDlgId id = pCTX->mDlgId;
  // The cluster is read here because mFreeRow zeroes mDlgId.
  const uint8_t clust = sipDlgUtilGetClustId(id);
  SipDlgTCtx* ctx = nullptr;
  if (mFindTCTX(pCTX, &ctx) == sipRtn_OK) ctx->mTermAll();
  pCTX->mTDlgId = 0;
  pCTX->mDeleteInHash(clust);
  mFreeRow(pCTX);
  SIP_DLG_INFO(kSrc, "<%s> dialog(%lu) delete OK", fn, static_cast<unsigned long>(id));
  return sipRtn_OK;
}

// Counts the rows of one cluster whose dialog id carries this instance's id. If rewind fails, the
// count is 0 and OK is still returned. pNum may be null.
SipRtn SipDlgDataMgr::mGetDlgNum(uint8_t clustID, xui32* pNum) {
  static const char* const fn = "SipDlgDataMgr::mGetDlgNum";
  if (mIsValid != uTrue) return sNotAlloc(fn);
  if (mShm == nullptr || mShm->mShmUId == nullptr) {
    SIP_DLG_MIN(kSrc, "<%s> : Not initialized.", fn);
    return sipRtn_NotInit;
  }
  xui32 count = 0;
  if (mShm->mShmUId->mRewind(clustID) == uTrue) {
    SipDlgCTX* row = nullptr;
    xi32 uid = 0;
    while (mShm->mShmUId->mNext(clustID, &row, &uid, nullptr) == uTrue)
      if (sipDlgUtilGetInstId(row->mDlgId) == mCapa.mInstID) ++count;
  }
  SIP_DLG_INFO(kSrc, "<%s> : Get Dialog Count(%u)", fn, count);
  if (pNum != nullptr) *pNum = count;
  return sipRtn_OK;
}

// Copies each field bounded by both buffer sizes. The remote target is seeded from mReqURI, the
// same value as the request URI.
void sipDlgSetCreateInfo(SipDlgCTX* pDLG, const SipDlgCreateInfo* info) {
  if (pDLG == nullptr || info == nullptr) return;
  sipCopyText(pDLG->mCallID, sizeof(pDLG->mCallID), info->mCallID, sizeof(info->mCallID));
  sipCopyText(pDLG->mLocalTag, sizeof(pDLG->mLocalTag), info->mLocalTag, sizeof(info->mLocalTag));
  sipCopyText(pDLG->mLocalURI, sizeof(pDLG->mLocalURI), info->mLocalURI, sizeof(info->mLocalURI));
  sipCopyText(pDLG->mRemoteURI, sizeof(pDLG->mRemoteURI), info->mRemoteURI, sizeof(info->mRemoteURI));
  sipCopyText(pDLG->mLocalTargetURI, sizeof(pDLG->mLocalTargetURI), info->mLocalTargetURI,
                 sizeof(info->mLocalTargetURI));
  sipCopyText(pDLG->mReqURI, sizeof(pDLG->mReqURI), info->mReqURI, sizeof(info->mReqURI));
  sipCopyText(pDLG->mRemoteTargetURI, sizeof(pDLG->mRemoteTargetURI), info->mReqURI, sizeof(info->mReqURI));
  pDLG->mLocalCSeq = info->mLocalCSeq;
}

// Copies the whole transport struct byte for byte.
void sipDlgSetTpInfo(SipDlgCTX* pDLG, const SipTpInfo* tpInfo) {
  if (pDLG == nullptr || tpInfo == nullptr) return;
  memcpy(&pDLG->mTpInfo, tpInfo, sizeof(SipTpInfo));
}

// Only call and subscription usages set a binding. Separate calls can set both. Any other usage is
// just logged and leaves the dialog unchanged.
void sipDlgSetUsage(SipDlgCTX* pDLG, SipDlgUsage usage, void* usageInfo) {
  if (pDLG == nullptr) return;
  switch (usage) {
    case sipDlgUsage_Call:
      pDLG->mCallBind = uTrue;
      pDLG->mCallUsage = usageInfo;
      break;
    case sipDlgUsage_Subscription:
      pDLG->mSubsBind = uTrue;
      pDLG->mSubsUsage = usageInfo;
      break;
    default:
      SIP_DLG_MIN(kSrc, "<%s> dialog(%lu) %s", "sipDlgSetUsage", static_cast<unsigned long>(pDLG->mDlgId),
                  STR_SipDlgUsage(usage));
      break;
  }
}
