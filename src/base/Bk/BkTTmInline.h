// Set and cancel of timers, inline. Every SIP transaction sets and cancels
// timers, so their common cases are made right in the caller: a timer
// without argument bytes whose node is free in its class and whose expiry
// falls within the root wheel or the next one, and the cancel of a waiting
// timer. Anything else (errors, tracing on, argument bytes, growth, the far
// wheels) goes to the full operations of BkTTmApi.cpp, which behave as the
// quick routes would have and log what the service logs.
//
// Included at the end of BkTTm.h; not included on its own.
#ifndef BKTTMINLINE_H
#define BKTTMINLINE_H

#include <cstring>

#include "BkWorld.h"

namespace bkttm {

constexpr const char* SRC = "BkTTm";

// Any trace line of the wheels (DEB1 or DEB3 of the event library) wanted.
inline bool traceOn() { return (g_logLev & (L_DEB1 | L_DEB3)) && (g_procMask & LIBBK); }

// The full set and cancel, with every check and line of the service: what
// the inline entry points below fall back to. Same arguments and results as
// bkMTmSet and bkMTmCancel.
BkRtn setFull(BkWorld* world, BkTTmMsec64 timeMsec, xui32 repeatNum, BkTTmHandle handle,
              void* userPtr, xui32* tmId, void* arg, xui16 argSize, BkTTmResolution res,
              xui16 chunkSize);
BkRtn cancelFull(BkWorld* world, xui32 tmID);

// The wheel of res for a set that may take the quick route: a world with
// its timer set, an id to write, a handler, and tracing off. NULL otherwise.
inline BkTTmEntity* quickWheel(BkWorld* world, xui32* tmId, BkTTmHandle handle, BkTTmResolution res) {
  if (world == nullptr || world->mMTmEntity == nullptr || tmId == nullptr || handle == nullptr || traceOn())
    return nullptr;
  BkMTmEntity* set = world->mMTmEntity;
  switch (res) {
    case TTM_100Msec: return set->mTTmEnt100Msec;
    case TTM_1Msec: return set->mTTmEnt1Msec;
    case TTM_2Msec: return set->mTTmEnt2Msec;
    case TTM_5Msec: return set->mTTmEnt5Msec;
    case TTM_10Msec: return set->mTTmEnt10Msec;
    default: return nullptr;
  }
}

}  // namespace bkttm

template <bool kTrace>
Boolean BkTTmTimingWheel::mInsert(BkTTmNode* node) {
  if (node == nullptr) return uFalse;
  if constexpr (kTrace) ULOG(L_DEB3, LIBBK, bkttm::SRC, "mInsert: Before mNodeCnt=%d", static_cast<int>(mNodeCnt));
  node->mPrev = mList;  // its mNext means nothing while it is the newest
  if (mList != nullptr)
    mList->mNext = node;
  else
    mFirst = node;
  mList = node;
  ++mNodeCnt;
  node->mWheel = this;
  if constexpr (kTrace) ULOG(L_DEB3, LIBBK, bkttm::SRC, "mInsert: mNodeCnt=%d", static_cast<int>(mNodeCnt));
  return uTrue;
}

inline xui64 BkTTmEntity::mTicksIn32(xui64 n) const {
  // The reciprocal is exact for n and the tick both below 2^32: the error it
  // adds to n / tick stays below 1 / tick.
  if (mTickRecip == 0) return mTickMsec == 1 ? n : n / mTickMsec;
  return static_cast<xui64>((static_cast<unsigned __int128>(n) * mTickRecip) >> 64);
}

inline xui64 BkTTmEntity::mTicksIn(xui64 n) const {
  return n <= 0xFFFFFFFFu ? mTicksIn32(n) : n / mTickMsec;
}

inline xui32 BkTTmEntity::mSlotIdx(xui32 offset) const {
  // mCurrentTick is a multiple of the tick whose slot is mCurrentTickIdx, so
  // the slot of mCurrentTick + diff is offset slots further on: the same as
  // (mExpireTick mod span) / tick without its divisions.
  xui32 idx = mCurrentTickIdx + offset;
  return idx >= mTickArrayCnt ? idx - mTickArrayCnt : idx;
}

inline void BkTTmEntity::mFillNode(BkTTmNode* node, xui64 ticks, xui32 repeatNum, void* userPtr,
                                   void* arg, xui16 argSize, BkTTmHandle tTmHandle) const {
  node->mRemainRpt = static_cast<xi32>(repeatNum);
  node->mUserPtr = userPtr;
  node->mGivenTimeMsec = static_cast<BkTTmMsec64>(mTickMsec) * static_cast<BkTTmMsec64>(ticks);
  node->mExpireTick = mCurrentTick + node->mGivenTimeMsec;
  if (arg != nullptr) {
    node->mArgSize = argSize;
    if (argSize > 0) memcpy(node->mArgPtr(), arg, argSize);
  } else {
    node->mArgSize = 0;
  }
  node->mTTmHandle = tTmHandle;
  node->mIsCallbacking = 0;
  node->mIsDeletePending = 0;
}

inline bool BkTTmEntity::mSetQuick(BkTTmMsec64 timeMsec, xui32 repeatNum, void* userPtr, void* arg,
                                   xui16 argSize, BkTTmHandle tTmHandle, xui16 chunkSize,
                                   xui32* tmId) {
  // One unsigned test refuses a time below 1 and a time whose tick count
  // would not take the quick division.
  const xui64 beforeLast = static_cast<xui64>(timeMsec) - 1;
  if (beforeLast > 0xFFFFFFFEu || (arg != nullptr && argSize != 0) || mTickArray == nullptr ||
      mMemPool == nullptr || argSize > mMemPool->mMaxArgSize)
    return false;
  // A period within this wheel's span or the next one's needs no check of
  // the reach: the coarsest wheel reaches further.
  const xui64 ticks = mTicksIn32(beforeLast) + 1;
  BkTTmTimingWheel* slot;
  if (ticks < mTickArrayCnt) {
    // The expiry lies exactly `ticks` ticks ahead, so `ticks` slots on.
    slot = &mTickArray[mSlotIdx(static_cast<xui32>(ticks))];
  } else {
    BkTTmEntity* next = mCascadeChild;
    if (next == nullptr || next->mTickArray == nullptr) return false;
    BkTTmMsec64 diff = mCurrentTick + static_cast<BkTTmMsec64>(mTickMsec * ticks) - next->mCurrentTick;
    if (diff < 0) return false;
    xui64 offset = next->mTicksIn(static_cast<xui64>(diff));
    if (offset >= next->mTickArrayCnt) return false;
    slot = &next->mTickArray[next->mSlotIdx(static_cast<xui32>(offset))];
  }
  BkTTmFreeList* cls = mMemPool->mClassWithFree(argSize > chunkSize ? argSize : chunkSize);
  if (cls == nullptr) return false;
  BkTTmNode* node = cls->mDeleteFromList();
  mFillNode(node, ticks, repeatNum, userPtr, nullptr, 0, tTmHandle);
  slot->template mInsert<false>(node);
  *tmId = node->mTmID.mID;
  return true;
}

inline bool BkTTmEntity::mCancelQuick(BkTTmMemPool* pool, xui32 tmID) {
  BkTTmNode* node = pool != nullptr ? pool->mIdList.mFindLive(tmID) : nullptr;
  // A node in a slot is neither running nor cancelled while running: its
  // handler runs out of the slot, and it goes back only after the handler
  // returned uncancelled. The flags need no look here; a node out of its slot
  // goes the full way, which handles them.
  if (node == nullptr || node->mWheel == nullptr) return false;
  node->mWheel->mUnlink(node);
  node->mWheel = nullptr;
  pool->mFree(node);  // sets both links as a free node has them
  return true;
}

inline BkRtn bkMTmSet(BkWorld* world, BkTTmMsec64 timeMsec, xui32 repeatNum, BkTTmHandle handle,
                      void* userPtr, xui32* tmId, void* arg, xui16 argSize, BkTTmResolution res,
                      xui16 chunkSize) {
  BkTTmEntity* wheel = bkttm::quickWheel(world, tmId, handle, res);
  if (wheel != nullptr &&
      wheel->mSetQuick(timeMsec, repeatNum, userPtr, arg, argSize, handle, chunkSize, tmId))
    return bkRtn_SUCCESS;
  return bkttm::setFull(world, timeMsec, repeatNum, handle, userPtr, tmId, arg, argSize, res,
                        chunkSize);
}

inline BkRtn bkMTmSet(BkWorld* world, BkTTmInfo info, xui32* tmId) {
  return bkMTmSet(world, info.mTimeMsec, info.mRepeatNum, info.mTTmHandle, info.mUserPtr, tmId,
                  info.mArg, info.mArgSize, info.mRes, info.mChunkSize);
}

inline BkRtn bkTTmSet(BkTTmMsec64 timeMsec, xui32 repeatNum, BkTTmHandle handle, void* userPtr,
                      xui32* tmId, void* arg, xui16 argSize, BkTTmResolution res,
                      xui16 chunkSize) {
  return bkMTmSet(g_BkTTmWorld, timeMsec, repeatNum, handle, userPtr, tmId, arg, argSize, res,
                  chunkSize);
}

inline BkRtn bkTTmSet(BkTTmInfo info, xui32* tmId) { return bkMTmSet(g_BkTTmWorld, info, tmId); }

inline BkRtn bkMTmCancel(BkWorld* world, xui32 tmID) {
  if (world != nullptr && world->mMTmEntity != nullptr && !bkttm::traceOn() &&
      BkTTmEntity::mCancelQuick(world->mMTmEntity->mMemPool, tmID))
    return bkRtn_SUCCESS;
  return bkttm::cancelFull(world, tmID);
}

inline BkRtn bkTTmCancel(xui32 tmID) { return bkMTmCancel(g_BkTTmWorld, tmID); }

#endif  // BKTTMINLINE_H
