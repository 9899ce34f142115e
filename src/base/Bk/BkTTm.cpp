// Timing wheels: slots, insertion, the unit tick with its cascade, cancel and
// lookup by id, and the service clock.
#include <errno.h>

#include <cstring>
#include <new>

#include "BkTTm.h"
#include "BkWorld.h"

namespace {
constexpr const char* SRC = "BkTTm";
clockid_t s_clockId = CLOCK_MONOTONIC;
}  // namespace

BkTTmClkHR g_CacheHighResClk = 0;

// World timer callback of a root wheel (defined below).
void bkTTmUnitTickHandle(BkWorld* world, BkSensorTimer* sensor);

// ---------------------------------------------------------------------------
// Slots

void BkTTmTimingWheel::mInit(BkTTmEntity* entity) {
  mEntity = entity;
  mList = nullptr;
  mNodeCnt = 0;
}

Boolean BkTTmTimingWheel::mInsert(BkTTmNode* node) {
  if (node == nullptr) return uFalse;
  ULOG(L_DEB3, LIBBK, SRC, "mInsert: Before mNodeCnt=%d", static_cast<int>(mNodeCnt));
  if (mList == nullptr) {
    node->mPrev = node;
    node->mNext = node;
  } else {
    BkTTmNode* oldest = mList->mPrev;
    node->mPrev = oldest;
    node->mNext = mList;
    oldest->mNext = node;
    mList->mPrev = node;
  }
  mList = node;
  ++mNodeCnt;
  node->mWheel = this;
  ULOG(L_DEB3, LIBBK, SRC, "mInsert: mNodeCnt=%d", static_cast<int>(mNodeCnt));
  return uTrue;
}

Boolean BkTTmTimingWheel::mDelete(BkTTmNode* node) {
  if (node == nullptr || node->mNext == nullptr || node->mPrev == nullptr) return uFalse;
  if (node->mNext == node) {
    mList = nullptr;
  } else {
    node->mPrev->mNext = node->mNext;
    node->mNext->mPrev = node->mPrev;
    if (mList == node) mList = node->mNext;
  }
  if (mNodeCnt > 0) --mNodeCnt;
  node->mPrev = nullptr;
  node->mNext = nullptr;
  node->mWheel = nullptr;
  return uTrue;
}

BkTTmNode* BkTTmTimingWheel::mDeleteFirst() {
  if (mList == nullptr) {
    if (mNodeCnt != 0) {
      ULOG(L_CRIT, APP, SRC,
           "=======================================================\nmUnitTickHandle: "
           "mDeleteFirst error NodeCnt=%d mList=%p\n"
           "=======================================================",
           static_cast<int>(mNodeCnt), static_cast<void*>(mList));
      mNodeCnt = 0;
    }
    return nullptr;
  }
  BkTTmNode* oldest = mList->mPrev;
  mDelete(oldest);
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
      mMemPool(nullptr) {}

Boolean BkTTmEntity::mInit(xui32 tickTimeMsec, BkTTmMsec64 maxTimeMsec, BkTTmEntity* cascade) {
  ULOG(L_CRIT, APP, SRC, "BkTTmEntity::mInit: tickTimeMsec=%d maxTimeMsec=%lld",
       static_cast<int>(tickTimeMsec), static_cast<long long>(maxTimeMsec));
  if (tickTimeMsec == 0 || maxTimeMsec <= 0) return uFalse;
  BkTTmMsec64 tick = tickTimeMsec;
  BkTTmMsec64 cnt = tick * ((maxTimeMsec - 1) / tick + 1) / tick;
  mTickMsec = tickTimeMsec;
  mTickArray = new (std::nothrow) BkTTmTimingWheel[static_cast<size_t>(cnt)];
  if (mTickArray == nullptr) {
    ULOG(L_CRIT, APP, SRC, "BkTTmTimingWheel Alloc fail");
    return uFalse;
  }
  mTickArrayCnt = static_cast<xui32>(cnt);
  for (xui32 i = 0; i < mTickArrayCnt; ++i) mTickArray[i].mInit(this);
  mCascadeChild = nullptr;
  mCascadeParent = cascade;
  if (cascade == nullptr) {
    ULOG(L_CRIT, APP, SRC, "BkTTmEntity::mInit set sensor timer callback");
    BkSensorTimerOpt opt;
    bkSensorTimerOptSetDefault(&opt);
    opt.mHandleTimer = bkTTmUnitTickHandle;
    opt.mUserPtr = this;
    opt.mInitial = 10;
    opt.mReload = mTickMsec;
    BkRtn rtn = bkWorldRegister(mWorld, &opt, &mSensorTimer);
    if (rtn != bkRtn_SUCCESS) {
      ULOG(L_MIN, LIBBK, SRC, "BkTTmEntity::mInit : sensor timer register fail(%u)",
           static_cast<unsigned>(rtn));
      mSensorTimer = nullptr;
      delete[] mTickArray;
      mTickArray = nullptr;
      mTickArrayCnt = 0;
      return uFalse;
    }
    BkTTmMsec64 ms = bkTTmGetHighResClk(uFalse) / 1000000;
    mCurrentTick = tick * ((ms - 1) / tick + 1);
    mCascadeRoot = this;
  } else {
    ULOG(L_CRIT, APP, SRC, "BkTTmEntity::mInit set cascade callback");
    cascade->mCascadeChild = this;
    mCurrentTick = tick * ((cascade->mCurrentTick - 1) / tick + 1);
    mCascadeRoot = cascade->mCascadeRoot;
  }
  BkTTmMsec64 span = tick * static_cast<BkTTmMsec64>(mTickArrayCnt);
  mCurrentTickIdx = static_cast<xui32>(((mCurrentTick % span) + span) % span / tick);
  mIsValid = uTrue;
  return uTrue;
}

void BkTTmEntity::mRelease() {
  if (mSensorTimer != nullptr && mWorld != nullptr) bkWorldUnregister(mWorld, mSensorTimer);
  mSensorTimer = nullptr;
  if (mCascadeParent != nullptr && mCascadeParent->mCascadeChild == this)
    mCascadeParent->mCascadeChild = nullptr;
  delete[] mTickArray;
  mTickArray = nullptr;
  mTickArrayCnt = 0;
  mIsValid = uFalse;
}

BkTTmMsec64 BkTTmEntity::mReachMsec() {
  BkTTmEntity* top = this;
  while (top->mCascadeChild != nullptr) top = top->mCascadeChild;
  // The coarsest wheel holds expiries fewer than its slot count of ticks
  // beyond its current tick, which lies less than one of its ticks ahead.
  return static_cast<BkTTmMsec64>(top->mTickMsec) * (static_cast<BkTTmMsec64>(top->mTickArrayCnt) + 1);
}

xui32 BkTTmEntity::mSet(BkTTmMsec64 timeMsec, xui32 repeatNum, void* userPtr, void* arg,
                        xui16 argSize, BkTTmHandle tTmHandle, xui16 chunkSize) {
  ULOG(L_DEB3, LIBBK, SRC,
       "mSet: timeMsec=%lld repeatNum=%d userPtr=%08x arg=%p argSize=%d tTmHandle=%p",
       static_cast<long long>(timeMsec), static_cast<int>(repeatNum),
       static_cast<unsigned>(reinterpret_cast<uintptr_t>(userPtr)), arg, static_cast<int>(argSize),
       reinterpret_cast<void*>(tTmHandle));
  xui32 maxArg = mMemPool != nullptr ? mMemPool->mMaxArgSize : 0;
  if (argSize > maxArg) {
    ULOG(L_CRIT, APP, SRC, "BkTTmEntity::mSet invalid argSize=%d", static_cast<int>(argSize));
    return 0;
  }
  // A time below one millisecond would give a period of 0 or less, which a
  // repeating timer would re-enter for ever.
  if (timeMsec < 1) {
    ULOG(L_CRIT, APP, SRC, "BkTTmEntity::mSet(%p) invalid timeMsec=%d mTickMsec=%d",
         static_cast<void*>(this), static_cast<int>(timeMsec), static_cast<int>(mTickMsec));
    return 0;
  }
  // Times beyond the reach of the coarsest wheel are refused before the
  // rounding below, which could otherwise overflow.
  if (timeMsec > mReachMsec()) {
    BkTTmEntity* top = this;
    while (top->mCascadeChild != nullptr) top = top->mCascadeChild;
    ULOG(L_MIN, LIBBK, SRC, "mInsert(%p): No cascade, duration is out of range",
         static_cast<void*>(top));
    ULOG(L_MIN, LIBBK, SRC, "mSet: Fail");
    return 0;
  }
  xui32 need = argSize > chunkSize ? argSize : chunkSize;
  BkTTmNode* node = mMemPool != nullptr ? mMemPool->mAlloc(need) : nullptr;
  if (node == nullptr) {
    ULOG(L_CRIT, APP, SRC, "BkTTmEntity::mSet node alloc fail");
    return 0;
  }
  BkTTmMsec64 tick = mTickMsec;
  node->mRemainRpt = static_cast<xi32>(repeatNum);
  node->mUserPtr = userPtr;
  node->mGivenTimeMsec = tick * ((timeMsec - 1) / tick + 1);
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
  xui32 id = mInsert(node);
  if (id == 0) {
    ULOG(L_MIN, LIBBK, SRC, "mSet: Fail");
    mMemPool->mFree(node);
    return 0;
  }
  ULOG(L_DEB1, LIBBK, SRC,
       "mSet: tmid=%08x timeMsec=%lld repeatNum=%d userPtr=%08x arg=%p argSize=%d tTmHandle=%p "
       "chunkSize=%d",
       id, static_cast<long long>(timeMsec), static_cast<int>(repeatNum),
       static_cast<unsigned>(reinterpret_cast<uintptr_t>(userPtr)), arg, static_cast<int>(argSize),
       reinterpret_cast<void*>(tTmHandle), static_cast<int>(chunkSize));
  return id;
}

xui32 BkTTmEntity::mInsert(BkTTmNode* node) {
  ULOG(L_DEB3, LIBBK, SRC, "mInsert(%p)", static_cast<void*>(this));
  if (node == nullptr || mTickArray == nullptr || mTickArrayCnt == 0) return 0;
  BkTTmMsec64 tick = mTickMsec;
  BkTTmMsec64 diff = node->mExpireTick - mCurrentTick;
  BkTTmMsec64 offset = diff / tick;
  if (offset < 0) {
    if (mCascadeParent != nullptr) {
      ULOG(L_CRIT, APP, SRC,
           "mInsert(%p): expire??? offset=%d mTickMsec=%d given=%lld cur=%lld expire=%lld "
           "diff=%lld",
           static_cast<void*>(this), static_cast<int>(offset), static_cast<int>(mTickMsec),
           static_cast<long long>(node->mGivenTimeMsec), static_cast<long long>(mCurrentTick),
           static_cast<long long>(node->mExpireTick), static_cast<long long>(diff));
      mPrint(L_CRIT, SRC, __LINE__, uFalse);
      return mCascadeParent->mInsert(node);
    }
    ULOG(L_DEB1, LIBBK, SRC, "mInsert(%p): ADJUST offset=%d arr=%d curidx=%d ch1idx=%d",
         static_cast<void*>(this), static_cast<int>(offset), static_cast<int>(mTickArrayCnt),
         static_cast<int>(mCurrentTickIdx),
         mCascadeChild != nullptr ? static_cast<int>(mCascadeChild->mCurrentTickIdx) : -1);
    offset = 1;
  }
  ULOG(L_DEB3, LIBBK, SRC,
       "mInsert(%p): mTickMsec=%d offset=%d given=%lld cur=%lld expire=%lld diff=%lld",
       static_cast<void*>(this), static_cast<int>(mTickMsec), static_cast<int>(offset),
       static_cast<long long>(node->mGivenTimeMsec), static_cast<long long>(mCurrentTick),
       static_cast<long long>(node->mExpireTick), static_cast<long long>(diff));
  if (static_cast<xui64>(offset) >= mTickArrayCnt) {
    if (mCascadeChild != nullptr) {
      ULOG(L_DEB3, LIBBK, SRC, "mInsert(%p): cascaded offset=%d arr=%d", static_cast<void*>(this),
           static_cast<int>(offset), static_cast<int>(mTickArrayCnt));
      return mCascadeChild->mInsert(node);
    }
    ULOG(L_MIN, LIBBK, SRC, "mInsert(%p): No cascade, duration is out of range",
         static_cast<void*>(this));
    return 0;
  }
  xui32 idx;
  if (offset == 1) {
    idx = (mCurrentTickIdx + 1) % mTickArrayCnt;
  } else {
    BkTTmMsec64 span = tick * static_cast<BkTTmMsec64>(mTickArrayCnt);
    idx = static_cast<xui32>(((node->mExpireTick % span) + span) % span / tick);
  }
  ULOG(L_DEB3, LIBBK, SRC, "idx=%d cur=%d offset=%d", static_cast<int>(idx),
       static_cast<int>(mCurrentTickIdx), static_cast<int>(offset));
  mTickArray[idx].mInsert(node);
  return node->mTmID.mID;
}

void BkTTmEntity::mUnitTickHandle() {
  if (mTickArray == nullptr || mTickArrayCnt == 0) return;
  bool coarse = mCascadeParent != nullptr;
  if (coarse)
    ULOG(L_DEB3, LIBBK, SRC, "mUnitTickHandle(%p): mTickMsec=%d cur=%lld",
         static_cast<void*>(this), static_cast<int>(mTickMsec),
         static_cast<long long>(mCurrentTick));
  if (mCurrentTickIdx == 0 && mCascadeChild != nullptr) mCascadeChild->mUnitTickHandle();
  BkTTmTimingWheel* slot = &mTickArray[mCurrentTickIdx];
  if (coarse && slot->mNodeCnt != 0)
    ULOG(L_DEB1, LIBBK, SRC, "CASCADE CNT=%d", static_cast<int>(slot->mNodeCnt));
  while (slot->mNodeCnt != 0) {
    BkTTmNode* node = slot->mDeleteFirst();
    if (node == nullptr) break;  // count and list disagreed; the slot was repaired
    ULOG(L_DEB3, LIBBK, SRC, "mUnitTickHandle: CB begin TicknodeCnt=%d TmID=0x%08x",
         static_cast<int>(slot->mNodeCnt), node->mTmID.mID);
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
  mCurrentTickIdx = (mCurrentTickIdx + 1) % mTickArrayCnt;
}

void BkTTmEntity::mRunNode(BkTTmNode* node) {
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
    node->mIsDeletePending = 0;
    Boolean ret = node->mTTmHandle != nullptr ? node->mTTmHandle(&rec) : uFalse;
    node->mIsCallbacking = 0;
    if (node->mIsDeletePending == 0 && ret == uTrue && node->mRemainRpt != 1) {
      ULOG(L_DEB3, LIBBK, SRC, "mUnitTickHandle: Set Again TmID=0x%08x remain=%d ret=%d",
           node->mTmID.mID, static_cast<int>(node->mRemainRpt), static_cast<int>(ret));
      if (node->mRemainRpt > 0) --node->mRemainRpt;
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
    mMemPool->mFree(node);
    return;
  }
}

Boolean BkTTmEntity::mCancel(BkTTmMemPool* pool, xui32 tmID) {
  ULOG(L_DEB1, LIBBK, SRC, "mCancel id=%08x", tmID);
  if (pool == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "mCancel : pool is null");
    return uFalse;
  }
  BkTTmNode* node = pool->mIdList.mGetBkTTmData(tmID);
  if (node == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "mCancel id not found id=%08x", tmID);
    return uFalse;
  }
  if (node->mIsDeletePending) {
    ULOG(L_MIN, LIBBK, SRC,
         "mGetBkTTmData: Fail: mIsDeletePending is already set tmid=%08x mNext=%p mPrev=%p", tmID,
         static_cast<void*>(node->mNext), static_cast<void*>(node->mPrev));
    return uFalse;
  }
  if (node->mIsCallbacking) {
    ULOG(L_DEB3, LIBBK, SRC,
         "mGetBkTTmData: OK: callbackstate set mIsDeletePending tmid=%08x mNext=%p mPrev=%p",
         tmID, static_cast<void*>(node->mNext), static_cast<void*>(node->mPrev));
    node->mIsDeletePending = 1;
    return uTrue;
  }
  if (node->mNext != nullptr && node->mPrev != nullptr && node->mWheel != nullptr) {
    node->mWheel->mDelete(node);
    pool->mFree(node);
    ULOG(L_DEB3, LIBBK, SRC, "mCancel END id=%08x", tmID);
    return uTrue;
  }
  ULOG(L_DEB3, LIBBK, SRC,
       "mGetBkTTmData: OK2: callbackstate set mIsDeletePending tmid=%08x mNext=%p mPrev=%p", tmID,
       static_cast<void*>(node->mNext), static_cast<void*>(node->mPrev));
  node->mIsDeletePending = 1;
  return uTrue;
}

BkTTmNode* BkTTmEntity::mGetNode(BkTTmMemPool* pool, xui32 tmID) {
  ULOG(L_DEB1, LIBBK, SRC, "id=%08x", tmID);
  if (pool == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "mGetNode : pool is null");
    return nullptr;
  }
  BkTTmNode* node = pool->mIdList.mGetBkTTmData(tmID);
  if (node == nullptr) ULOG(L_MIN, LIBBK, SRC, "mGetNode : id not found id=%08x", tmID);
  return node;
}

void BkTTmEntity::mPrint(xui32 lev, const char* pFile, int line, Boolean detail) {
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
  if (useCache) return g_CacheHighResClk;
  timespec ts;
  if (bkTTmGetMonotonicLinux(&ts) == -1) return 0;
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
    tv->tv_usec = static_cast<suseconds_t>((g_CacheHighResClk % 1000000000LL) / 1000);
    return 0;
  }
  timespec ts;
  if (bkTTmGetMonotonicLinux(&ts) == -1) return -1;
  tv->tv_sec = ts.tv_sec;
  tv->tv_usec = ts.tv_nsec / 1000;
  g_CacheHighResClk = static_cast<BkTTmClkHR>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
  return 0;
}
