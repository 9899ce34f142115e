// Timing wheels: slots, insertion, the unit tick with its cascade, cancel and
// lookup by id, and the service clock.
#include <errno.h>

#include <cstring>
#include <new>

#include "BkTTmPriv.h"
#include "BkWorld.h"

using bkttm::SRC;
using bkttm::traceOn;

namespace {
// The clock read by bkTTmGetMonotonicLinux. It starts as CLOCK_MONOTONIC and is switched once, for
// the rest of the process, to CLOCK_REALTIME when the monotonic clock reports EINVAL.
clockid_t s_clockId = CLOCK_MONOTONIC;
}  // namespace


// Nanoseconds of the last successful uncached reading. Callers passing useCache get this value
// without a system call, so it is only as fresh as the last uncached call, and 0 before the first
// one.
BkTTmClkHR g_CacheHighResClk = 0;

// World timer callback of a root wheel (defined below).
void bkTTmUnitTickHandle(BkWorld* world, BkSensorTimer* sensor);

// ---------------------------------------------------------------------------
// Slots

void BkTTmTimingWheel::mInit(BkTTmEntity* entity) {
  // An empty slot is NULL mList and mFirst with a count of 0; mDeleteFirst and the tick loop test
  // exactly this state.
  mEntity = entity;
  mList = nullptr;
  mNodeCnt = 0;
  mFirst = nullptr;
}

BkTTmNode* BkTTmTimingWheel::mDeleteFirst() {
  BkTTmNode* oldest = mFirst;
  // A NULL oldest with a nonzero count means the count and the list disagree. The slot is reset to
  // empty so that the tick loop, which runs while mNodeCnt is not 0, ends.
  if (oldest == nullptr) {
    if (mNodeCnt != 0) {
      ULOG(L_CRIT, APP, SRC,
           "=======================================================\nmUnitTickHandle: "
           "mDeleteFirst error NodeCnt=%d mList=%p\n"
           "=======================================================",
           static_cast<int>(mNodeCnt), static_cast<void*>(mList));
      mNodeCnt = 0;
      mList = nullptr;
    }
    return nullptr;
  }
  // The oldest node is also the newest, so the slot held one node and both ends are cleared.
  if (oldest == mList) {
    mFirst = nullptr;
    mList = nullptr;
  } else {
    mFirst = oldest->mNext;  // the next one's mPrev is left: it is the oldest now
  }
  // The guard keeps the unsigned count from wrapping below zero.
  if (mNodeCnt > 0) --mNodeCnt;
  // Clearing both links and mWheel marks the node as in no slot, which is what mDelete checks
  // before unlinking.
  oldest->mPrev = nullptr;
  oldest->mNext = nullptr;
  oldest->mWheel = nullptr;
  return oldest;
}

// ---------------------------------------------------------------------------
// Wheels

BkTTmEntity::BkTTmEntity()
    : mWorld(nullptr),
      mTickMsec(0),
      mGrowPercent(0),
      mTickArray(nullptr),
      mTickArrayCnt(0),
      mCurrentTick(0),
      mCurrentTickIdx(0),
      mIsValid(uFalse),
      mSensorTimer(nullptr),
      mCascadeRoot(nullptr),
      mCascadeParent(nullptr),
      mCascadeChild(nullptr),
      mMemPool(nullptr),
      mTickRecip(0) {}

Boolean BkTTmEntity::mInit(xui32 tickTimeMsec, BkTTmMsec64 maxTimeMsec, BkTTmEntity* cascade) {
  ULOG(L_CRIT, APP, SRC, "BkTTmEntity::mInit: tickTimeMsec=%d maxTimeMsec=%lld",
       static_cast<int>(tickTimeMsec), static_cast<long long>(maxTimeMsec));
  // A zero tick or a non-positive span is rejected before anything is allocated.
  if (tickTimeMsec == 0 || maxTimeMsec <= 0) return uFalse;
  BkTTmMsec64 tick = tickTimeMsec;
  // This is the slot count, ceil(max/tick). For example, tick 10 with max 100 gives (99/10+1)=10
  // slots, and max 101 gives 11.
  BkTTmMsec64 cnt = tick * ((maxTimeMsec - 1) / tick + 1) / tick;
  mTickMsec = tickTimeMsec;
  // For a tick of 1 the value would be 2^64, which does not fit in 64 bits, hence 0.
  mTickRecip = tickTimeMsec == 1 ? 0 : ~xui64{0} / tickTimeMsec + 1;
  // The nothrow form makes an allocation failure come back as NULL, reported as uFalse instead of
  // an exception.
  mTickArray = new (std::nothrow) BkTTmTimingWheel[static_cast<size_t>(cnt)];
  if (mTickArray == nullptr) {
    ULOG(L_CRIT, APP, SRC, "BkTTmTimingWheel Alloc fail");
    return uFalse;
  }
  mTickArrayCnt = static_cast<xui32>(cnt);
  for (xui32 i = 0; i < mTickArrayCnt; ++i) mTickArray[i].mInit(this);
  mCascadeChild = nullptr;
  mCascadeParent = cascade;
  // A wheel with no finer wheel is a root: it is driven by its own world timer sensor, while a
  // coarser wheel only advances from its parent's tick.
  if (cascade == nullptr) {
    ULOG(L_CRIT, APP, SRC, "BkTTmEntity::mInit set sensor timer callback");
    BkSensorTimerOpt opt;
    bkSensorTimerOptSetDefault(&opt);
    opt.mHandleTimer = bkTTmUnitTickHandle;
    opt.mUserPtr = this;
    // The sensor first fires after 10 and then reloads with the tick length, so each firing is one
    // unit tick.
    opt.mInitial = 10;
    opt.mReload = mTickMsec;
    // mWorld is read here, so the caller must set it before mInit; the constructor leaves it NULL.
    BkRtn rtn = bkWorldRegister(mWorld, &opt, &mSensorTimer);
    if (rtn != bkRtn_SUCCESS) {
      ULOG(L_MIN, LIBBK, SRC, "BkTTmEntity::mInit : sensor timer register fail(%u)",
           static_cast<unsigned>(rtn));
      mSensorTimer = nullptr;
      // On failure the slots are freed and the count zeroed, so mIsValid stays uFalse and
      // mUnitTickHandle finds no slots.
      delete[] mTickArray;
      mTickArray = nullptr;
      mTickArrayCnt = 0;
      return uFalse;
    }
    BkTTmMsec64 ms = bkTTmGetHighResClk(uFalse) / 1000000;
    // This rounds the current ms up to a multiple of the tick. For example, tick 10 and 1234 ms
    // give 124*10 = 1240, and 1240 ms stays 1240.
    mCurrentTick = tick * ((ms - 1) / tick + 1);
    mCascadeRoot = this;
  } else {
    ULOG(L_CRIT, APP, SRC, "BkTTmEntity::mInit set cascade callback");
    cascade->mCascadeChild = this;
    // The coarser wheel starts at the parent's time rounded up to its own tick. For example,
    // parent 1240 with tick 100 gives 13*100 = 1300.
    mCurrentTick = tick * ((cascade->mCurrentTick - 1) / tick + 1);
    mCascadeRoot = cascade->mCascadeRoot;
  }
  BkTTmMsec64 span = tick * static_cast<BkTTmMsec64>(mTickArrayCnt);
  // The index is (time mod span)/tick; the added span keeps it non-negative. For example, tick 10
  // with 10 slots (span 100) at 1240 gives 40/10 = 4.
  mCurrentTickIdx = static_cast<xui32>(((mCurrentTick % span) + span) % span / tick);
  mIsValid = uTrue;
  return uTrue;
}

void BkTTmEntity::mRelease() {
  if (mSensorTimer != nullptr && mWorld != nullptr) bkWorldUnregister(mWorld, mSensorTimer);
  mSensorTimer = nullptr;
  // The parent's child link is cleared only while it still names this wheel.
  if (mCascadeParent != nullptr && mCascadeParent->mCascadeChild == this)
    mCascadeParent->mCascadeChild = nullptr;
  delete[] mTickArray;
  mTickArray = nullptr;
  mTickArrayCnt = 0;
  mIsValid = uFalse;
}

// A coarsest wheel of 100 ms with 10 slots gives 100 * 11 = 1100 ms.
BkTTmMsec64 BkTTmEntity::mReachMsec() {
  BkTTmEntity* top = this;
  while (top->mCascadeChild != nullptr) top = top->mCascadeChild;
  // The coarsest wheel holds expiries fewer than its slot count of ticks
  // beyond its current tick, which lies less than one of its ticks ahead.
  return static_cast<BkTTmMsec64>(top->mTickMsec) * (static_cast<BkTTmMsec64>(top->mTickArrayCnt) + 1);
}

xui32 BkTTmEntity::mSet(BkTTmMsec64 timeMsec, xui32 repeatNum, void* userPtr, void* arg,
                        xui16 argSize, BkTTmHandle tTmHandle, xui16 chunkSize) {
  // Tracing is tested once per call to pick the template instance, so the untraced path tests no
  // log level inside.
  if (traceOn()) return mSetOn<true>(timeMsec, repeatNum, userPtr, arg, argSize, tTmHandle, chunkSize);
  return mSetOn<false>(timeMsec, repeatNum, userPtr, arg, argSize, tTmHandle, chunkSize);
}

xui32 BkTTmEntity::mInsert(BkTTmNode* node) { return mInsertOn<true>(node); }

void BkTTmEntity::mUnitTickHandle() {
  if (mTickArray == nullptr || mTickArrayCnt == 0) return;
  bool coarse = mCascadeParent != nullptr;
  if (coarse)
    ULOG(L_DEB3, LIBBK, SRC, "mUnitTickHandle(%p): mTickMsec=%d cur=%lld",
         static_cast<void*>(this), static_cast<int>(mTickMsec),
         static_cast<long long>(mCurrentTick));
  // When this wheel comes back to index 0 after a full turn, the coarser wheel ticks first. The
  // nodes it moves down are then already in this wheel before this slot is drained.
  if (mCurrentTickIdx == 0 && mCascadeChild != nullptr) mCascadeChild->mUnitTickHandle();
  BkTTmTimingWheel* slot = &mTickArray[mCurrentTickIdx];
  if (coarse && slot->mNodeCnt != 0)
    ULOG(L_DEB1, LIBBK, SRC, "CASCADE CNT=%d", static_cast<int>(slot->mNodeCnt));
  // The loop follows the count rather than the links, since the ends of a slot are told only by
  // mFirst and mList.
  while (slot->mNodeCnt != 0) {
    BkTTmNode* node = slot->mDeleteFirst();
    if (node == nullptr) break;  // count and list disagreed; the slot was repaired
    ULOG(L_DEB3, LIBBK, SRC, "mUnitTickHandle: CB begin TicknodeCnt=%d TmID=0x%08x",
         static_cast<int>(slot->mNodeCnt), node->mTmID.mID);
    // A coarser wheel does not run its nodes: each is handed to the next finer wheel, which places
    // it by its expiry. An insert result of 0 means the node went nowhere, so it is given back to
    // the pool.
    if (coarse) {
      ULOG(L_DEB3, LIBBK, SRC, "mUnitTickHandle(%p): cascade", static_cast<void*>(this));
      if (mCascadeParent->mInsert(node) == 0) {
        ULOG(L_MIN, LIBBK, SRC, "mUnitTickHandle: cascade insert fail, timer dropped TmID=0x%08x",
             node->mTmID.mID);
        mMemPool->mFree(node);
      }
    } else {
      mRunNode(node);
    }
  }
  mCurrentTick += mTickMsec;
  // The index wraps to 0 after the last slot; the next tick then cascades from the coarser wheel.
  if (++mCurrentTickIdx >= mTickArrayCnt) mCurrentTickIdx = 0;
}

void BkTTmEntity::mRunNode(BkTTmNode* node) {
  // The loop makes a repeating timer whose next expiry already lies behind the current tick run
  // again at once, rather than being inserted into the past.
  for (;;) {
    ULOG(L_DEB3, LIBBK, SRC, "mUnitTickHandle(%p): expire=%lld cur=%lld",
         static_cast<void*>(this), static_cast<long long>(node->mExpireTick),
         static_cast<long long>(mCurrentTick));
    BkTTm rec;
    rec.mTmID = node->mTmID.mID;
    rec.mGivenTimeMsec = node->mGivenTimeMsec;
    rec.mRemainRpt = node->mRemainRpt;
    rec.mUserPtr = node->mUserPtr;
    rec.mArg = node->mArgPtr();
    rec.mArgSize = static_cast<xui16>(node->mArgSize);
    rec.mWorld = mWorld;
    node->mIsCallbacking = 1;
    // The pending flag is cleared before the handler runs, so only a request made during this call
    // is seen after it.
    node->mIsDeletePending = 0;
    // A node without a handler counts as uFalse and ends.
    Boolean ret = node->mTTmHandle != nullptr ? node->mTTmHandle(&rec) : uFalse;
    node->mIsCallbacking = 0;
    // A timer repeats only when no delete is pending, the handler returned exactly uTrue, and it
    // is not on its last run. With repeatNum 3, the count goes 3 to 2 to 1 and ends after the
    // third run; 0 stays 0 and never ends this way.
    if (node->mIsDeletePending == 0 && ret == uTrue && node->mRemainRpt != 1) {
      ULOG(L_DEB3, LIBBK, SRC, "mUnitTickHandle: Set Again TmID=0x%08x remain=%d ret=%d",
           node->mTmID.mID, static_cast<int>(node->mRemainRpt), static_cast<int>(ret));
      if (node->mRemainRpt > 0) --node->mRemainRpt;
      // The next expiry counts from the previous expiry, not from now, so repeated runs do not
      // drift.
      node->mExpireTick += node->mGivenTimeMsec;
      if (node->mExpireTick < mCurrentTick) continue;  // catch up at once
      if (mInsert(node) == 0) {
        ULOG(L_MIN, LIBBK, SRC, "mUnitTickHandle: re-insert fail, timer dropped TmID=0x%08x",
             node->mTmID.mID);
        mMemPool->mFree(node);
      }
      return;
    }
    node->mIsDeletePending = 0;
    ULOG(L_DEB1, LIBBK, SRC, "mUnitTickHandle: Cancel TmID=0x%08x remain=%d ret=%d",
         node->mTmID.mID, static_cast<int>(node->mRemainRpt), static_cast<int>(ret));
    // Freeing steps the node's magic, so its id no longer finds it.
    mMemPool->mFree(node);
    return;
  }
}

Boolean BkTTmEntity::mCancel(BkTTmMemPool* pool, xui32 tmID) {
  return traceOn() ? mCancelOn<true>(pool, tmID) : mCancelOn<false>(pool, tmID);
}

BkTTmNode* BkTTmEntity::mGetNode(BkTTmMemPool* pool, xui32 tmID) {
  ULOG(L_DEB1, LIBBK, SRC, "id=%08x", tmID);
  if (pool == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "mGetNode : pool is null");
    return nullptr;
  }
  // The id table returns NULL, and logs it, when the id's magic no longer matches the node's, so a
  // stale id finds nothing.
  BkTTmNode* node = pool->mIdList.mGetBkTTmData(tmID);
  if (node == nullptr) ULOG(L_MIN, LIBBK, SRC, "mGetNode : id not found id=%08x", tmID);
  return node;
}

void BkTTmEntity::mPrint(xui32 lev, const char* pFile, int line, Boolean detail) {
  // Nothing is printed when none of lev's bits are enabled in g_logLev.
  if (!(g_logLev & lev)) return;
  BkTTmEntity* w = this;
  bool first = true;
  while (w != nullptr) {
    uLogGen(lev, pFile, line,
            "BkTTmEntity: this=%p ticMsec=%d arrCnt=%d curTick=%lld curTickIdx=%d\n\t\t"
            "mIsValid=%d growPercent=%d mTickArray=%p mMemPool=%p mSensorTimer=%p "
            "mCascadeParent=%p mCascadeChild=%p mCascadeRoot=%p",
            static_cast<void*>(w), static_cast<int>(w->mTickMsec),
            static_cast<int>(w->mTickArrayCnt), static_cast<long long>(w->mCurrentTick),
            static_cast<int>(w->mCurrentTickIdx), static_cast<int>(w->mIsValid),
            static_cast<int>(w->mGrowPercent), static_cast<void*>(w->mTickArray),
            static_cast<void*>(w->mMemPool), static_cast<void*>(w->mSensorTimer),
            static_cast<void*>(w->mCascadeParent), static_cast<void*>(w->mCascadeChild),
            static_cast<void*>(w->mCascadeRoot));
    // Slot counts are listed only for the wheel mPrint was called on; the coarser wheels get only
    // their header line.
    if (first && detail && w->mTickArray != nullptr) {
      xui64 total = 0;
      for (xui32 i = 0; i < w->mTickArrayCnt; ++i) {
        if (w->mTickArray[i].mNodeCnt == 0) continue;
        total += w->mTickArray[i].mNodeCnt;
        uLogGen(lev, pFile, line, "wheel[%d]: nodeCnt=%d", static_cast<int>(i),
                static_cast<int>(w->mTickArray[i].mNodeCnt));
      }
      uLogGen(lev, pFile, line, " nodeCount=%d", static_cast<int>(total));
    }
    first = false;
    w = w->mCascadeChild;
  }
}

// ---------------------------------------------------------------------------
// World timer callback of a root wheel: one unit tick per call.

void bkTTmUnitTickHandle(BkWorld* world, BkSensorTimer* sensor) {
  (void)world;
  if (sensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "Invalid NULL Input for sensor");
    return;
  }
  // mUserPtr is the wheel that registered this sensor in BkTTmEntity::mInit.
  BkTTmEntity* wheel = static_cast<BkTTmEntity*>(sensor->mUserPtr);
  if (wheel == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "Invalid NULL mUserPtr from BkSensorTimer");
    return;
  }
  wheel->mUnitTickHandle();
}

// ---------------------------------------------------------------------------
// Service clock

int bkTTmGetMonotonicLinux(timespec* tp) {
  if (tp == nullptr) return -1;
  if (clock_gettime(s_clockId, tp) == 0) return 0;
  int e = errno;
  ULOG(L_CRIT, APP, SRC, "bkTTmGetMonotonicLinux: clock_gettime clk_id=%d fail(%d):%s",
       static_cast<int>(s_clockId), e, strerror(e));
  // The switch happens only from the monotonic clock on EINVAL. Any other error returns -1 and
  // leaves the clock unchanged.
  if (s_clockId == CLOCK_MONOTONIC && e == EINVAL) {
    s_clockId = CLOCK_REALTIME;
    ULOG(L_CRIT, APP, SRC, "bkTTmGetMonotonicLinux: new clk_id=%d", static_cast<int>(s_clockId));
    if (clock_gettime(s_clockId, tp) != 0) {
      int e2 = errno;
      ULOG(L_CRIT, APP, SRC, "bkTTmGetMonotonicLinux: clock_gettime clk_id=%d fail(%d):%s",
           static_cast<int>(s_clockId), e2, strerror(e2));
    }
    return 0;
  }
  return -1;
}

BkTTmClkHR bkTTmGetHighResClk(Boolean useCache) {
  // The cached path reads no clock and gives the last stored value.
  if (useCache) return g_CacheHighResClk;
  timespec ts;
  // On failure 0 is returned and the cache is left as it was.
  if (bkTTmGetMonotonicLinux(&ts) == -1) return 0;
  // The reading becomes nanoseconds. For example, 2 s and 500 ns give 2000000500.
  g_CacheHighResClk = static_cast<BkTTmClkHR>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
  return g_CacheHighResClk;
}

xi32 bkTTmGetHighResClk(timeval* tv, Boolean useCache) {
  if (tv == nullptr) {
    ULOG(L_CRIT, APP, SRC, "bkTTmGetHighResClk: tv is NULL");
    return -1;
  }
  if (useCache) {
    tv->tv_sec = static_cast<time_t>(g_CacheHighResClk / 1000000000LL);
    // The cache splits back into seconds and microseconds, with sub-microsecond nanoseconds
    // truncated. For example, 2000000500 gives tv_sec 2 and tv_usec 0.
    tv->tv_usec = static_cast<suseconds_t>((g_CacheHighResClk % 1000000000LL) / 1000);
    return 0;
  }
  timespec ts;
  if (bkTTmGetMonotonicLinux(&ts) == -1) return -1;
  tv->tv_sec = ts.tv_sec;
  tv->tv_usec = ts.tv_nsec / 1000;
  // An uncached call also refreshes the cache, just as the nanosecond form does.
  g_CacheHighResClk = static_cast<BkTTmClkHR>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
  return 0;
}
