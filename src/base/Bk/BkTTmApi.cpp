// Timer service: creating wheels, setting, cancelling and reading timers by
// id, on the bound world (bkTTm*) or a given one (bkMTm*).
#include <new>

#include "BkTTmPriv.h"
#include "BkUtil.h"
#include "BkWorld.h"

// The world bound by the first successful-argument call of bkTTmInit; the bkTTm* calls that take
// no world use it. While it is still null, those calls reach the null-input branch of timerSetSlow
// or getTimer and return bkRtn_BADVAL.
BkWorld* g_BkTTmWorld = nullptr;

namespace {
constexpr const char* SRC = "BkTTm";

// The world's timer set, or null after logging the caller's texts. A set,
// once made, stays in the world for good, so every call after the first
// reads it straight from there.
BkMTmEntity* timerSetSlow(BkWorld* world, const char* nullText, const char* failFmt, BkRtn* rtn);

// Only the check for a set that already exists is kept inline. Logging, the lookup through the
// world and every failure are left to timerSetSlow.
inline BkMTmEntity* timerSet(BkWorld* world, const char* nullText, const char* failFmt, BkRtn* rtn) {
  if (world != nullptr && world->mMTmEntity != nullptr) {
    *rtn = bkRtn_SUCCESS;
    return world->mMTmEntity;
  }
  return timerSetSlow(world, nullText, failFmt, rtn);
}

BkMTmEntity* timerSetSlow(BkWorld* world, const char* nullText, const char* failFmt, BkRtn* rtn) {
  if (world == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "%s", nullText);
    *rtn = bkRtn_BADVAL;
    return nullptr;
  }
  BkMTmEntity* set = nullptr;
  // A failed lookup and a successful one that yields no set both come back as bkRtn_RLIMIT. The
  // lookup's own code appears only in the log, so failFmt must take an unsigned and a string, in
  // that order.
  BkRtn r = bkWorldGetMTmEntity(world, &set);
  if (r != bkRtn_SUCCESS || set == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, failFmt, static_cast<unsigned>(r), bkUtilRtn2Str(r));
    *rtn = bkRtn_RLIMIT;
    return nullptr;
  }
  *rtn = bkRtn_SUCCESS;
  return set;
}

// A set-up wheel, or null when it could not be set up (nothing of it is kept).
BkTTmEntity* makeWheel(BkWorld* world, BkTTmMemPool* pool, xui32 tick, BkTTmMsec64 maxMsec,
                       BkTTmEntity* cascade) {
  // The nothrow form makes an allocation failure come back as null instead of an exception, and
  // makeWheel then returns null too.
  BkTTmEntity* w = new (std::nothrow) BkTTmEntity();
  if (w == nullptr) return nullptr;
  w->mWorld = world;
  // mWorld is in place before mInit runs, but mMemPool is set only after mInit succeeds. On
  // failure, mRelease gives back whatever mInit took before the object is deleted.
  if (!w->mInit(tick, maxMsec, cascade)) {
    w->mRelease();
    delete w;
    return nullptr;
  }
  w->mMemPool = pool;
  return w;
}

// The pointer is taken by reference so the caller's copy is cleared. A null pointer is a no-op,
// which lets initWheels drop wheels that were never made.
void dropWheel(BkTTmEntity*& w) {
  if (w == nullptr) return;
  w->mRelease();
  delete w;
  w = nullptr;
}

// Repeating a call for the same resolution returns success and changes nothing. Fine resolutions
// get one wheel each; TTM_100Msec builds a chain of three wheels.
BkRtn initWheels(BkWorld* world, BkTTmResolution res) {
  BkRtn rtn;
  BkMTmEntity* set =
      timerSet(world, "bkMTmInit() : null input()",
               "bkMTmInit() : bkWorldGetMTmEntity() fail. err(%u:%s)", &rtn);
  if (set == nullptr) return rtn;
  BkTTmEntity** slot = nullptr;
  xui32 tick = 0;
  BkTTmMsec64 maxMsec = 0;
  const char* name = nullptr;
  switch (res) {
    case TTM_1Msec:
      // Each fine wheel covers its span in whole ticks: 2000 / 1 = 2000 ticks here, and 2000 / 2 =
      // 1000 for TTM_2Msec.
      slot = &set->mTTmEnt1Msec, tick = 1, maxMsec = 2000, name = "bkTTmInit: TTM_1Msec";
      break;
    case TTM_2Msec:
      slot = &set->mTTmEnt2Msec, tick = 2, maxMsec = 2000, name = "bkTTmInit: TTM_2Msec";
      break;
    case TTM_5Msec:
      slot = &set->mTTmEnt5Msec, tick = 5, maxMsec = 5000, name = "bkTTmInit: TTM_5Msec";
      break;
    case TTM_10Msec:
      slot = &set->mTTmEnt10Msec, tick = 10, maxMsec = 10000, name = "bkTTmInit: TTM_10Msec";
      break;
    case TTM_100Msec:
      name = "bkTTmInit: TTM_100Msec";
      break;
    default:
      ULOG(L_CRIT, APP, SRC, "bkTTmInit: unknown resolution=%d", static_cast<int>(res));
      return bkRtn_BADVAL;
  }
  if (res != TTM_100Msec) {
    if (*slot != nullptr) return bkRtn_SUCCESS;
    if (res != TTM_1Msec) ULOG(L_CRIT, APP, SRC, "%s", name);
    ULOG(L_CRIT, APP, SRC, "%s", name);
    *slot = makeWheel(world, set->mMemPool, tick, maxMsec, nullptr);
    if (*slot == nullptr) {
      ULOG(L_CRIT, APP, SRC, "bkTTmInit: wheel of resolution=%d not created", static_cast<int>(res));
      return bkRtn_RLIMIT;
    }
    return bkRtn_SUCCESS;
  }
  // Only the root is tested, because the three 100 ms wheels are stored together or not at all.
  if (set->mTTmEnt100Msec != nullptr) return bkRtn_SUCCESS;
  ULOG(L_CRIT, APP, SRC, "%s", name);
  ULOG(L_CRIT, APP, SRC, "%s", name);
  // Each wheel's tick equals the whole span of the one before it. The root covers 409600 / 100 =
  // 4096 ticks. The middle ticks every 409600 ms over 209715200 / 409600 = 512 ticks, and the top
  // ticks every 209715200 ms over 512 ticks. Each coarser wheel receives the finer one as its
  // cascade argument.
  BkTTmEntity* root = makeWheel(world, set->mMemPool, 100, 409600, nullptr);
  BkTTmEntity* middle = nullptr;
  BkTTmEntity* top = nullptr;
  if (root != nullptr) {
    ULOG(L_CRIT, APP, SRC, "%s", name);
    middle = makeWheel(world, set->mMemPool, 409600, 209715200LL, root);
  }
  if (middle != nullptr) {
    ULOG(L_CRIT, APP, SRC, "%s", name);
    top = makeWheel(world, set->mMemPool, 209715200, 107374182400LL, middle);
  }
  // If any wheel is missing, the ones already built are dropped and the set's fields stay null, so
  // a later init can try again from scratch.
  if (top == nullptr) {
    dropWheel(middle);
    dropWheel(root);
    ULOG(L_CRIT, APP, SRC, "bkTTmInit: wheel of resolution=%d not created", static_cast<int>(res));
    return bkRtn_RLIMIT;
  }
  // The fields are written only once all three wheels exist, so the set never holds a partial
  // chain.
  set->mTTmEnt100Msec = root;
  set->mTTmEnt100Msec1 = middle;
  set->mTTmEnt100Msec2 = top;
  return bkRtn_SUCCESS;
}

BkRtn setTimer(BkWorld* world, BkTTmMsec64 timeMsec, xui32 repeatNum, BkTTmHandle handle,
               void* userPtr, xui32* tmId, void* arg, xui16 argSize, BkTTmResolution res,
               xui16 chunkSize) {
  BkRtn rtn;
  BkMTmEntity* set =
      timerSet(world, "bkMTmInit() : null input()",
               "bkMTmInit() : bkWorldGetMTmEntity() fail. err(%u:%s)", &rtn);
  if (set == nullptr) return rtn;
  // The id pointer is checked only after the set lookup, so a null world reports bkRtn_BADVAL even
  // when tmId is also null.
  if (tmId == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkTTmSet : invalid input(%p)", static_cast<void*>(tmId));
    return bkRtn_BADARG;
  }
  BkTTmEntity* wheel = nullptr;
  switch (res) {
    case TTM_1Msec: wheel = set->mTTmEnt1Msec; break;
    case TTM_2Msec: wheel = set->mTTmEnt2Msec; break;
    case TTM_5Msec: wheel = set->mTTmEnt5Msec; break;
    case TTM_10Msec: wheel = set->mTTmEnt10Msec; break;
    case TTM_100Msec:
      wheel = set->mTTmEnt100Msec;
      // A time below 1 is refused here only for an existing 100 ms chain. For the other
      // resolutions, the time goes unchecked to mSetOn.
      if (wheel != nullptr && timeMsec < 1) return bkRtn_BADVAL;
      break;
    default:
      ULOG(L_CRIT, APP, SRC, "bkTTmSet: invalid resolution=%d", static_cast<int>(res));
      return bkRtn_BADVAL;
  }
  // Asking for a resolution that was never initialised gives bkRtn_NOTALLOC.
  if (wheel == nullptr) return bkRtn_NOTALLOC;
  // There would be nothing to call at expiry.
  if (handle == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkTTmSet : null handler");
    return bkRtn_BADARG;
  }
  // traceOn is read on every call, so a change of log level takes effect on the very next set.
  xui32 id = bkttm::traceOn()
                 ? wheel->mSetOn<true>(timeMsec, repeatNum, userPtr, arg, argSize, handle, chunkSize)
                 : wheel->mSetOn<false>(timeMsec, repeatNum, userPtr, arg, argSize, handle, chunkSize);
  *tmId = id;
  // An id of 0 means the set failed, and even then it is written to *tmId. The pool never hands
  // out id 0, because each id's low byte is 1.
  return id != 0 ? bkRtn_SUCCESS : bkRtn_BADVAL;
}

BkRtn cancelTimer(BkWorld* world, xui32 tmID) {
  BkRtn rtn;
  BkMTmEntity* set =
      timerSet(world, "bkMTmCancel : null input()",
               "bkMTmCancel : bkWorldGetMTmEntity() fail. err(%u:%s)", &rtn);
  // The cancel goes through the pool rather than a wheel, so an id is found whichever wheel of the
  // world holds it.
  if (set == nullptr) return rtn;
  // Unknown, stale and pending ids are only logged: the caller cannot tell.
  if (bkttm::traceOn())
    BkTTmEntity::mCancelOn<true>(set->mMemPool, tmID);
  else
    BkTTmEntity::mCancelOn<false>(set->mMemPool, tmID);
  return bkRtn_SUCCESS;
}

BkRtn getTimer(BkWorld* world, xui32 tmID, BkTTm* ttm) {
  if (world == nullptr || ttm == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkMTmGetUserPtr : null input()");
    return bkRtn_BADVAL;
  }
  BkRtn rtn;
  BkMTmEntity* set =
      timerSet(world, "bkMTmGetUserPtr : null input()",
               "bkMTmGetUserPtr : bkWorldGetMTmEntity() fail. err(%u:%s)", &rtn);
  if (set == nullptr) return rtn;
  // The node is found by id alone. mArg receives the address of the node's own argument bytes, not
  // a copy of them.
  BkTTmNode* node = BkTTmEntity::mGetNode(set->mMemPool, tmID);
  if (node == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkMTmGetUserPtr : pNode is NULL");
    // A known world with an id that does not resolve gives bkRtn_BADARG, which is distinct from
    // the bkRtn_BADVAL returned for null input.
    return bkRtn_BADARG;
  }
  ttm->mTmID = node->mTmID.mID;
  ttm->mGivenTimeMsec = node->mGivenTimeMsec;
  ttm->mRemainRpt = node->mRemainRpt;
  ttm->mUserPtr = node->mUserPtr;
  ttm->mArg = node->mArgPtr();
  ttm->mArgSize = static_cast<xui16>(node->mArgSize);
  ttm->mWorld = world;
  return bkRtn_SUCCESS;
}

// The call returns success once the set exists, whether or not the growth happened. With no pool,
// the growth is skipped.
BkRtn preAlloc(BkWorld* world, xui32 size, xui32 preAllocCnt) {
  BkRtn rtn;
  BkMTmEntity* set =
      timerSet(world, "bkMTmInit() : null input()",
               "bkMTmInit() : bkWorldGetMTmEntity() fail. err(%u:%s)", &rtn);
  if (set == nullptr) return rtn;
  ULOG(L_CRIT, APP, SRC, "bkTTmPreAllocNode: size=%d preAllocCnt=%d", static_cast<int>(size),
       static_cast<int>(preAllocCnt));
  // size chooses the size class and preAllocCnt the number of nodes added; the pool refuses a size
  // of 0 or one above its maximum.
  if (set->mMemPool != nullptr) set->mMemPool->mGrow(size, preAllocCnt);
  return bkRtn_SUCCESS;
}

}  // namespace

BkRtn bkttm::setFull(BkWorld* world, BkTTmMsec64 timeMsec, xui32 repeatNum, BkTTmHandle handle,
                     void* userPtr, xui32* tmId, void* arg, xui16 argSize, BkTTmResolution res,
                     xui16 chunkSize) {
  return setTimer(world, timeMsec, repeatNum, handle, userPtr, tmId, arg, argSize, res, chunkSize);
}

BkRtn bkttm::cancelFull(BkWorld* world, xui32 tmID) { return cancelTimer(world, tmID); }

BkMTmEntity::BkMTmEntity()
    : mMemPool(nullptr),
      mTTmEnt1Msec(nullptr),
      mTTmEnt2Msec(nullptr),
      mTTmEnt5Msec(nullptr),
      mTTmEnt10Msec(nullptr),
      mTTmEnt100Msec(nullptr),
      mTTmEnt100Msec1(nullptr),
      mTTmEnt100Msec2(nullptr) {
  // This gives 4096 argument bytes at most, split into 4096 / 16 = 256 classes, each growing by 10
  // percent. If the allocation fails it is only logged: mMemPool stays null, preAlloc then skips
  // its growth and the quick set refuses.
  mMemPool = new (std::nothrow) BkTTmMemPool(4096, 10);
  if (mMemPool == nullptr) ULOG(L_CRIT, APP, SRC, "mempool grow malloc fail");
}

BkRtn bkTTmInit(BkWorld* world, BkTTmResolution res) {
  if (g_BkTTmWorld == nullptr) {
    if (world == nullptr) {
      ULOG(L_MIN, LIBBK, SRC, "bkMTmInit() : null input()");
      return bkRtn_BADVAL;
    }
    // The binding is made before the wheels, so it stays even if initWheels then fails.
    g_BkTTmWorld = world;
  } else if (world != g_BkTTmWorld) {
    ULOG(L_MIN, LIBBK, SRC,
         "bkTTmInit : already initialized(%p). but other world(%p).If you have multi-world, you "
         "must call bkMTmInit()",
         static_cast<void*>(g_BkTTmWorld), static_cast<void*>(world));
    return bkRtn_BADSTATE;
  }
  return initWheels(world, res);
}

// This binds no world, so any number of worlds can each get their own wheels.
BkRtn bkMTmInit(BkWorld* world, BkTTmResolution res) { return initWheels(world, res); }

BkRtn bkTTmGetUserTTm(xui32 tmID, BkTTm* pTTm) { return getTimer(g_BkTTmWorld, tmID, pTTm); }

BkRtn bkMTmGetUserTTm(BkWorld* world, xui32 tmID, BkTTm* ttm) { return getTimer(world, tmID, ttm); }

BkRtn bkTTmPreAllocNode(xui32 size, xui32 preAllocCnt) {
  return preAlloc(g_BkTTmWorld, size, preAllocCnt);
}

BkRtn bkMTmPreAllocNode(BkWorld* world, xui32 size, xui32 preAllocCnt) {
  return preAlloc(world, size, preAllocCnt);
}
