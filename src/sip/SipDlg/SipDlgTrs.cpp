// Transaction contexts and records of the dialog layer: tables, lists,
// sharing among forked dialogs, lookups and the end of a context.
#include "SipDlgTrs.h"

#include <cstdint>
#include <cstring>

#include "GenErr.h"
#include "SipDlgDataMgr.h"
#include "SipDlgUtil.h"
#include "SipMsgFactory.h"
#include "SipMsgText.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipDlgTrs";

// Keeps a table only when it was built whole.
template <class T>
T* sKeepValid(T* table) {
  // A failed nothrow new passes through as null; a table that was built but is not valid is
  // deleted, so the caller never holds a half-built table.
  if (table == nullptr) return nullptr;
  if (table->mIsValid != uTrue) {
    delete table;
    return nullptr;
  }
  return table;
}

// The cell table of the store, or null.
SipDlgTrsCellUId* sCells() {
  // Lists take their cells from the store's table, so before the data manager exists every list
  // insert fails.
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  return mgr != nullptr ? mgr->mTrsCellUId : nullptr;
}

}  // namespace

void sipDlgTCtxUIdGrowFn(void* table, int oldSize) {
  // Called after the table grew: mMaxBucketNum already holds the new size, while oldSize is the
  // size before.
  const SipDlgTCtxUId* uid = static_cast<const SipDlgTCtxUId*>(table);
  SIP_DLG_CRIT(kSrc, "[GROW] SipDlgTCtxUId (%u) -> (%u)", static_cast<unsigned>(oldSize),
               uid != nullptr ? uid->mMaxBucketNum : 0u);
}

void sipDlgTrsUIdGrowFn(void* table, int oldSize) {
  const SipDlgTrsUId* uid = static_cast<const SipDlgTrsUId*>(table);
  SIP_DLG_CRIT(kSrc, "[GROW] SipDlgTrsUId (%u) -> (%u)", static_cast<unsigned>(oldSize),
               uid != nullptr ? uid->mMaxBucketNum : 0u);
}

void sipDlgTrsCellUIdGrowFn(void* table, int oldSize) {
  const SipDlgTrsCellUId* uid = static_cast<const SipDlgTrsCellUId*>(table);
  SIP_DLG_CRIT(kSrc, "[GROW] SipDlgTrsCellUId (%u) -> (%u)", static_cast<unsigned>(oldSize),
               uid != nullptr ? uid->mMaxBucketNum : 0u);
}

SipDlgTCtxUId* sipDlgNewTCtxUId(xui32 maxCallNum, xui32 maxSubsNum, void* dataMgr) {
  // The sum must not wrap to a small table: beyond 32 bits the table refuses
  // the size itself.
  const xui64 sum = static_cast<xui64>(maxCallNum) + maxSubsNum;
  // Example: 3,000,000,000 calls plus 2,000,000,000 subscriptions give 5,000,000,000, which is
  // clamped to 4,294,967,295 instead of wrapping to 705,032,704.
  const xui32 num = sum > UINT32_MAX ? UINT32_MAX : static_cast<xui32>(sum);
  return sKeepValid(new (std::nothrow) SipDlgTCtxUId(1, num, nullptr, -1, nullptr, dataMgr, sipDlgTCtxUIdGrowFn));
}

SipDlgTrsUId* sipDlgNewTrsUId(xui32 initTrsNum, void* dataMgr) {
  return sKeepValid(new (std::nothrow) SipDlgTrsUId(1, initTrsNum, nullptr, -1, nullptr, dataMgr, sipDlgTrsUIdGrowFn));
}

SipDlgTrsCellUId* sipDlgNewTrsCellUId(xui32 initTrsNum, void* dataMgr) {
  return sKeepValid(
      new (std::nothrow) SipDlgTrsCellUId(1, initTrsNum, nullptr, -1, nullptr, dataMgr, sipDlgTrsCellUIdGrowFn));
}

// ---------------------------------------------------------------------------
// Lists.

Boolean SipDlgTrsList::mInsert(SipDlgTrs* pTrs) {
  SipDlgTrsCellUId* cells = sCells();
  if (cells == nullptr) {
    genErrSet("no SipDlgTrsCellUId");
    return uFalse;
  }
  xi32 id = 0;
  SipDlgTrsCell* cell = nullptr;
  // On failure nothing is linked and the list is unchanged; the cell's row id is kept in mID so
  // that mDelete and mClean can give the row back.
  if (cells->mPreSet(&id, &cell, nullptr, nullptr) != uTrue) return uFalse;
  cell->mID = static_cast<xui32>(id);
  cell->mTrs = pTrs;
  cell->mNext = nullptr;
  // Appends at the tail; on an empty list the cell also becomes the head.
  cell->mPrev = mTail;
  if (mTail != nullptr)
    mTail->mNext = cell;
  else
    mHead = cell;
  mTail = cell;
  ++mCount;
  return uTrue;
}

SipDlgTrsCell* SipDlgTrsList::mFind(const SipDlgTrs* pTrs) const {
  // A linear scan that returns the first cell holding the record.
  for (SipDlgTrsCell* c = mHead; c != nullptr; c = c->mNext)
    if (c->mTrs == pTrs) return c;
  return nullptr;
}

void SipDlgTrsList::mDelete(SipDlgTrs* pTrs) {
  SipDlgTrsCell* cell = mFind(pTrs);
  if (cell == nullptr) return;
  // Unlinking patches head or tail when the cell is at an end, so a list of one becomes empty with
  // both pointers null.
  if (cell->mPrev != nullptr)
    cell->mPrev->mNext = cell->mNext;
  else
    mHead = cell->mNext;
  if (cell->mNext != nullptr)
    cell->mNext->mPrev = cell->mPrev;
  else
    mTail = cell->mPrev;
  --mCount;
  cell->mPrev = cell->mNext = nullptr;
  // The cell's links and record are cleared before its row goes back, so a stale pointer to the
  // cell reaches no record.
  cell->mTrs = nullptr;
  SipDlgTrsCellUId* cells = sCells();
  // Without the cell table the cell is unlinked but its row is not returned.
  if (cells != nullptr) cells->mReset(static_cast<xi32>(cell->mID));
}

void SipDlgTrsList::mClean() {
  SipDlgTrsCellUId* cells = sCells();
  for (SipDlgTrsCell* c = mHead; c != nullptr;) {
    // The next cell is read first because its links are cleared below.
    SipDlgTrsCell* next = c->mNext;
    c->mPrev = c->mNext = nullptr;
    c->mTrs = nullptr;
    if (cells != nullptr) cells->mReset(static_cast<xi32>(c->mID));
    c = next;
  }
  mCount = 0;
  mHead = mTail = nullptr;
}

void SipDlgTCtxList::mInsert(SipDlgTCtx* pCtx) {
  // A sixth context is dropped silently; mCopyTrs checks the count beforehand so that the refusal
  // is reported there.
  if (mCount < SIP_DLG_TCTX_LIST_MAX) mArray[mCount++] = pCtx;
}

void SipDlgTCtxList::mDelete(SipDlgTCtx* pCtx) {
  const xui32 n = mCount < SIP_DLG_TCTX_LIST_MAX ? mCount : SIP_DLG_TCTX_LIST_MAX;
  for (xui32 i = 0; i < n; ++i) {
    if (mArray[i] != pCtx) continue;
    // Later entries move down one place: [A,B,C] with B removed becomes [A,C,null] with count 2.
    for (xui32 j = i + 1; j < n; ++j) mArray[j - 1] = mArray[j];
    mArray[n - 1] = nullptr;
    mCount = n - 1;
    return;
  }
}

// ---------------------------------------------------------------------------
// Records.

void SipDlgTrs::mInit(xui32 id, SipTrsId trsId, SipDlgTCtx* pTCTX, SipDlgUsage usage, SipMethod method, xui32 cseq,
                      Boolean isClient) {
  mID = id;
  mTrsId = trsId;
  mMethod = method;
  mCSeq = cseq;
  mUsage = usage;
  mIsClient = isClient;
  // Clearing only zeroes the count, so a reused row's old pointers remain beyond it; mGetDlgId
  // checks i against mCount before reading.
  mDlgList.mClean();
  mDlgList.mInsert(pTCTX);
  mPrev = mNext = nullptr;
  mRspCls = sipRspCls_none;
  mRspCode = 0;
}

SipDlgId SipDlgTrs::mGetDlgId(xui32 i) const {
  // Returns 0 for an index at or past the count, beyond the array, or on an empty slot.
  if (i >= mDlgList.mCount || i >= SIP_DLG_TCTX_LIST_MAX || mDlgList.mArray[i] == nullptr) return 0;
  return mDlgList.mArray[i]->mDlgId;
}

// ---------------------------------------------------------------------------
// Contexts.

void SipDlgTCtx::mInit(xui32 id, SipDlgId dlgId, const SipTpInfo* pTpInfo) {
  mID = id;
  mDlgId = dlgId;
  // Any cells still linked from the row's earlier use are given back to the cell table.
  mTrsList.mClean();
  // Without addressing, mTpInfo is zeroed.
  if (pTpInfo != nullptr)
    memcpy(&mTpInfo, pTpInfo, sizeof(SipTpInfo));
  else
    memset(&mTpInfo, 0, sizeof(SipTpInfo));
  mPrev = mNext = nullptr;
  mProvRetransTmrId = 0;
  mProvRetransTmOutTmrId = 0;
  m1xxTrs = nullptr;
  m1xxMsg = 0;
  mTpChgFlag = uFalse;
}

SipRtn SipDlgTCtx::mCopyTrs(const SipDlgTrsList& trsList) {
  static const char* const fn = "SipDlgTCtx::mCopyTrs";
  mTrsList.mClean();
  // Only the head record is taken over; an empty source leaves this context with an empty list and
  // gives sipRtn_OK.
  if (trsList.mHead == nullptr || trsList.mHead->mTrs == nullptr) return sipRtn_OK;
  SipDlgTrs* trs = trsList.mHead->mTrs;
  // Checked before anything changes, because SipDlgTCtxList::mInsert would drop a sixth context
  // without reporting it.
  if (trs->mDlgList.mCount >= SIP_DLG_TCTX_LIST_MAX) {
    SIP_DLG_MIN(kSrc, "<%s> : trs(%u) is shared by %u dialogs already. dialog(%lu) refused", fn, trs->mID,
                trs->mDlgList.mCount, static_cast<unsigned long>(mDlgId));
    return sipRtn_ResourceLimit;
  }
  // A cell failure comes before the record's list is touched, so there is nothing to undo.
  if (mTrsList.mInsert(trs) != uTrue) {
    SIP_DLG_MIN(kSrc, "<%s> : list cell for trs(%u) fail. err(%s)", fn, trs->mID, errorData.string);
    return sipRtn_ResourceLimit;
  }
  trs->mDlgList.mInsert(this);
  return sipRtn_OK;
}

SipDlgTrs* SipDlgTCtx::mFindTrs(SipMethod method, xui32 cseq, Boolean isClient) {
  static const char* const fn = "SipDlgTCtx::mFindTrs";
  SIP_DLG_DEB3(kSrc, "method = %s cseq = %d isClient = %d", STR_SipMethod(method, uTrue), static_cast<int>(cseq),
               static_cast<int>(isClient));
  for (SipDlgTrsCell* c = mTrsList.mHead; c != nullptr; c = c->mNext) {
    SipDlgTrs* t = c->mTrs;
    if (t == nullptr || t->mMethod != method || t->mIsClient != isClient) continue;
    // A cseq of 0 matches any CSeq: INVITE, 0, uTrue returns the oldest INVITE client record in
    // the list.
    if (cseq != 0 && t->mCSeq != cseq) continue;
    if (SIP_DLG_ON(L_DEB3, SIP_DLG_TRC_MASK))
      SIP_DLG_DEB3(kSrc, "<%s> %s cseq(%u) found trs(%s) isClient(%u)", fn, STR_SipMethod(method, uTrue), cseq,
                   STR_SipDlgTrs(t, nullptr, 0), isClient);
    return t;
  }
  // On a miss, DEB3 tracing dumps every record in the list to show why none matched.
  if (SIP_DLG_ON(L_DEB3, SIP_DLG_TRC_MASK)) {
    SIP_DLG_DEB3(kSrc, "<%s> condition %s cseq(%u) isClient(%u)", fn, STR_SipMethod(method, uTrue), cseq, isClient);
    for (SipDlgTrsCell* c = mTrsList.mHead; c != nullptr; c = c->mNext)
      if (c->mTrs != nullptr)
        SIP_DLG_DEB3(kSrc, "TrsID(%u) %s cseq(%u) isClient(%u)", c->mTrs->mID, STR_SipMethod(c->mTrs->mMethod, uTrue),
                     c->mTrs->mCSeq, c->mTrs->mIsClient);
  }
  return nullptr;
}

void SipDlgTCtx::mTermAll() {
  static const char* const fn = "SipDlgTCtx::mTermAll";
  // Retransmission is stopped before any record is let go, so both of its timers are cancelled
  // first.
  mClear100rel();
  // Each record is let go on its own; its cell goes with it, so the next
  // one is taken first.
  for (SipDlgTrsCell* c = mTrsList.mHead; c != nullptr;) {
    SipDlgTrsCell* next = c->mNext;
    mTermTrs(c->mTrs, uTrue);
    c = next;
  }
  // The list should be empty once every record is let go; anything left is only logged and the row
  // is returned anyway.
  if (mTrsList.mCount > 0) SIP_DLG_MIN(kSrc, "<%s> : TCtx(%u) have some transaction", fn, mID);
  if (mPrev != nullptr || mNext != nullptr) SIP_DLG_MIN(kSrc, "<%s> : TCtx(%u) have some tctx list information", fn, mID);
  SipDlgDataMgr* mgr = SipDlgDataMgr::sInstance;
  // mID is 0 once the context has ended, so a second mTermAll gives no row back again.
  if (mgr != nullptr && mgr->mTCtxUId != nullptr && mID != 0) mgr->mTCtxUId->mReset(static_cast<xi32>(mID));
  mID = 0;
  mDlgId = 0;
}

// ---------------------------------------------------------------------------
// Texts.

char* STR_SipDlgTrs(const SipDlgTrs* pTrs, char* buff, xui32 buffLen) {
  static char sBuf[512];
  char* out = sipDlgPrintBuf(buff, &buffLen, sBuf, sizeof(sBuf));
  SipDlgTextBuf t(out, buffLen);
  // A null record gets fixed text instead of a dereference.
  if (pTrs == nullptr) {
    t.mAdd("invalid null SipDlgTrs");
    return out;
  }
  t.mAdd("ID(%u) trsID(%lu) %s cseq(%u) %s dlgListNum(%u) respCode(%u:%s)", pTrs->mID,
         static_cast<unsigned long>(pTrs->mTrsId), STR_SipMethod(pTrs->mMethod, uTrue), pTrs->mCSeq,
         STR_SipDlgUsage(pTrs->mUsage), pTrs->mDlgList.mCount, pTrs->mRspCode, STR_SipRspCls(pTrs->mRspCls));
  return out;
}

char* STR_SipDlgTCtx(const SipDlgTCtx* pTCtx, char* buff, xui32 buffLen) {
  static char sBuf[512];
  char* out = sipDlgPrintBuf(buff, &buffLen, sBuf, sizeof(sBuf));
  SipDlgTextBuf t(out, buffLen);
  if (pTCtx == nullptr) {
    t.mAdd("invalid null SipDlgTCtx");
    return out;
  }
  // The dialog id is cast to unsigned long to match %lu.
  t.mAdd("TCtxID(%u) dialogID(%lu) trsListNum(%u) TP(%s)", pTCtx->mID, static_cast<unsigned long>(pTCtx->mDlgId),
         pTCtx->mTrsList.mCount, STR_SipTpInfo(&pTCtx->mTpInfo));
  return out;
}
