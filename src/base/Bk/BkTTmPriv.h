// The full set, insert and cancel of the timing wheels, shared by the timer
// sources (not part of their interface). They are written once, with their
// trace lines behind kTrace: the entry points take the form without them
// whenever tracing of the timers is off, so that no per-line log guard is
// passed then. The quick routes are in BkTTmInline.h.
#ifndef BKTTMPRIV_H
#define BKTTMPRIV_H

#include <cstdint>

#include "BkTTm.h"

template <bool kTrace>
xui32 BkTTmEntity::mSetOn(BkTTmMsec64 timeMsec, xui32 repeatNum, void* userPtr, void* arg,
                          xui16 argSize, BkTTmHandle tTmHandle, xui16 chunkSize) {
  if constexpr (kTrace)
    ULOG(L_DEB3, LIBBK, bkttm::SRC,
         "mSet: timeMsec=%lld repeatNum=%d userPtr=%08x arg=%p argSize=%d tTmHandle=%p",
         static_cast<long long>(timeMsec), static_cast<int>(repeatNum),
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(userPtr)), arg, static_cast<int>(argSize),
         reinterpret_cast<void*>(tTmHandle));
  xui32 maxArg = mMemPool != nullptr ? mMemPool->mMaxArgSize : 0;
  if (argSize > maxArg) {
    ULOG(L_CRIT, APP, bkttm::SRC, "BkTTmEntity::mSet invalid argSize=%d", static_cast<int>(argSize));
    return 0;
  }
  // A time below one millisecond would give a period of 0 or less, which a
  // repeating timer would re-enter for ever.
  if (timeMsec < 1) {
    ULOG(L_CRIT, APP, bkttm::SRC, "BkTTmEntity::mSet(%p) invalid timeMsec=%d mTickMsec=%d",
         static_cast<void*>(this), static_cast<int>(timeMsec), static_cast<int>(mTickMsec));
    return 0;
  }
  // Times beyond the reach of the coarsest wheel are refused before the
  // rounding below, which could otherwise overflow. A time within this
  // wheel's own span is within that reach.
  const BkTTmMsec64 span = static_cast<BkTTmMsec64>(mTickMsec) * mTickArrayCnt;
  if (timeMsec > span && timeMsec > mReachMsec()) {
    BkTTmEntity* top = this;
    while (top->mCascadeChild != nullptr) top = top->mCascadeChild;
    ULOG(L_MIN, LIBBK, bkttm::SRC, "mInsert(%p): No cascade, duration is out of range",
         static_cast<void*>(top));
    ULOG(L_MIN, LIBBK, bkttm::SRC, "mSet: Fail");
    return 0;
  }
  xui32 need = argSize > chunkSize ? argSize : chunkSize;
  BkTTmNode* node = mMemPool != nullptr ? mMemPool->mAlloc(need) : nullptr;
  if (node == nullptr) {
    ULOG(L_CRIT, APP, bkttm::SRC, "BkTTmEntity::mSet node alloc fail");
    return 0;
  }
  // The period in whole ticks, rounded up.
  const xui64 ticks = mTicksIn(static_cast<xui64>(timeMsec - 1)) + 1;
  mFillNode(node, ticks, repeatNum, userPtr, arg, argSize, tTmHandle);
  // Most timers land in this wheel, `ticks` slots after the current one
  // (the expiry lies exactly that many ticks ahead): untraced, that slot is
  // taken here without the walk over the cascade.
  xui32 id;
  if (!kTrace && ticks < mTickArrayCnt && mTickArray != nullptr) {
    mTickArray[mSlotIdx(static_cast<xui32>(ticks))].template mInsert<false>(node);
    id = node->mTmID.mID;
  } else if (!kTrace && mCascadeChild != nullptr && mTickArray != nullptr) {
    id = mCascadeChild->mInsertOn<false>(node);  // beyond this wheel's span
  } else {
    id = mInsertOn<kTrace>(node);
  }
  if (id == 0) {
    ULOG(L_MIN, LIBBK, bkttm::SRC, "mSet: Fail");
    mMemPool->mFree(node);
    return 0;
  }
  if constexpr (kTrace)
    ULOG(L_DEB1, LIBBK, bkttm::SRC,
         "mSet: tmid=%08x timeMsec=%lld repeatNum=%d userPtr=%08x arg=%p argSize=%d tTmHandle=%p "
         "chunkSize=%d",
         id, static_cast<long long>(timeMsec), static_cast<int>(repeatNum),
         static_cast<unsigned>(reinterpret_cast<uintptr_t>(userPtr)), arg, static_cast<int>(argSize),
         reinterpret_cast<void*>(tTmHandle), static_cast<int>(chunkSize));
  return id;
}

template <bool kTrace>
xui32 BkTTmEntity::mInsertOn(BkTTmNode* node) {
  // A node too far for a wheel moves on to the coarser one; the chain of
  // coarser wheels ends, so this loop does too.
  BkTTmEntity* w = this;
  for (;;) {
    if constexpr (kTrace) ULOG(L_DEB3, LIBBK, bkttm::SRC, "mInsert(%p)", static_cast<void*>(w));
    if (node == nullptr || w->mTickArray == nullptr || w->mTickArrayCnt == 0) return 0;
    BkTTmMsec64 tick = w->mTickMsec;
    BkTTmMsec64 diff = node->mExpireTick - w->mCurrentTick;
    BkTTmMsec64 offset = diff >= 0 ? static_cast<BkTTmMsec64>(w->mTicksIn(static_cast<xui64>(diff))) : diff / tick;
    if (offset < 0) {
      if (w->mCascadeParent != nullptr) {
        ULOG(L_CRIT, APP, bkttm::SRC,
             "mInsert(%p): expire??? offset=%d mTickMsec=%d given=%lld cur=%lld expire=%lld "
             "diff=%lld",
             static_cast<void*>(w), static_cast<int>(offset), static_cast<int>(w->mTickMsec),
             static_cast<long long>(node->mGivenTimeMsec), static_cast<long long>(w->mCurrentTick),
             static_cast<long long>(node->mExpireTick), static_cast<long long>(diff));
        w->mPrint(L_CRIT, bkttm::SRC, __LINE__, uFalse);
        return w->mCascadeParent->mInsertOn<kTrace>(node);
      }
      if constexpr (kTrace)
        ULOG(L_DEB1, LIBBK, bkttm::SRC, "mInsert(%p): ADJUST offset=%d arr=%d curidx=%d ch1idx=%d",
             static_cast<void*>(w), static_cast<int>(offset), static_cast<int>(w->mTickArrayCnt),
             static_cast<int>(w->mCurrentTickIdx),
             w->mCascadeChild != nullptr ? static_cast<int>(w->mCascadeChild->mCurrentTickIdx) : -1);
      offset = 1;
    }
    if constexpr (kTrace)
      ULOG(L_DEB3, LIBBK, bkttm::SRC,
           "mInsert(%p): mTickMsec=%d offset=%d given=%lld cur=%lld expire=%lld diff=%lld",
           static_cast<void*>(w), static_cast<int>(w->mTickMsec), static_cast<int>(offset),
           static_cast<long long>(node->mGivenTimeMsec), static_cast<long long>(w->mCurrentTick),
           static_cast<long long>(node->mExpireTick), static_cast<long long>(diff));
    if (static_cast<xui64>(offset) >= w->mTickArrayCnt) {
      if (w->mCascadeChild != nullptr) {
        if constexpr (kTrace)
          ULOG(L_DEB3, LIBBK, bkttm::SRC, "mInsert(%p): cascaded offset=%d arr=%d", static_cast<void*>(w),
               static_cast<int>(offset), static_cast<int>(w->mTickArrayCnt));
        w = w->mCascadeChild;
        continue;
      }
      ULOG(L_MIN, LIBBK, bkttm::SRC, "mInsert(%p): No cascade, duration is out of range",
           static_cast<void*>(w));
      return 0;
    }
    xui32 idx = w->mSlotIdx(static_cast<xui32>(offset));
    if constexpr (kTrace)
      ULOG(L_DEB3, LIBBK, bkttm::SRC, "idx=%d cur=%d offset=%d", static_cast<int>(idx),
           static_cast<int>(w->mCurrentTickIdx), static_cast<int>(offset));
    w->mTickArray[idx].template mInsert<kTrace>(node);
    return node->mTmID.mID;
  }
}

template <bool kTrace>
Boolean BkTTmEntity::mCancelOn(BkTTmMemPool* pool, xui32 tmID) {
  if constexpr (kTrace) ULOG(L_DEB1, LIBBK, bkttm::SRC, "mCancel id=%08x", tmID);
  if (pool == nullptr) {
    ULOG(L_MIN, LIBBK, bkttm::SRC, "mCancel : pool is null");
    return uFalse;
  }
  BkTTmNode* node = pool->mIdList.mGetBkTTmData(tmID);
  if (node == nullptr) {
    ULOG(L_MIN, LIBBK, bkttm::SRC, "mCancel id not found id=%08x", tmID);
    return uFalse;
  }
  if (node->mIsDeletePending) {
    ULOG(L_MIN, LIBBK, bkttm::SRC,
         "mGetBkTTmData: Fail: mIsDeletePending is already set tmid=%08x mNext=%p mPrev=%p", tmID,
         static_cast<void*>(node->mNext), static_cast<void*>(node->mPrev));
    return uFalse;
  }
  if (node->mIsCallbacking) {
    if constexpr (kTrace)
      ULOG(L_DEB3, LIBBK, bkttm::SRC,
           "mGetBkTTmData: OK: callbackstate set mIsDeletePending tmid=%08x mNext=%p mPrev=%p",
           tmID, static_cast<void*>(node->mNext), static_cast<void*>(node->mPrev));
    node->mIsDeletePending = 1;
    return uTrue;
  }
  if (node->mWheel != nullptr) {
    node->mWheel->mDelete(node);
    pool->mFree(node);
    if constexpr (kTrace) ULOG(L_DEB3, LIBBK, bkttm::SRC, "mCancel END id=%08x", tmID);
    return uTrue;
  }
  if constexpr (kTrace)
    ULOG(L_DEB3, LIBBK, bkttm::SRC,
         "mGetBkTTmData: OK2: callbackstate set mIsDeletePending tmid=%08x mNext=%p mPrev=%p", tmID,
         static_cast<void*>(node->mNext), static_cast<void*>(node->mPrev));
  node->mIsDeletePending = 1;
  return uTrue;
}

#endif  // BKTTMPRIV_H
