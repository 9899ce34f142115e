// Timing-wheel timers.
//
// Every world owns one timer set (BkMTmEntity): a node pool and up to seven
// wheels, one for each of the resolutions 1, 2, 5 and 10 ms and a cascade of
// three for 100 ms. A root wheel is driven by one timer sensor of its world;
// every firing of that sensor is one unit tick. A timer is a node of the pool
// sitting in one slot of one wheel and is named by a 32-bit id (node index in
// bits 8-31, a magic of 1..255 in bits 0-7, never 0).
//
// Two families of the same operations: bkTTm* work on the world bound by the
// first bkTTmInit, bkMTm* take the world as their first argument. Set and
// cancel are inline (BkTTmInline.h): their common cases cost no call.
#ifndef BKTTM_H
#define BKTTM_H

#include <sys/time.h>
#include <time.h>

#include "BkType.h"

class BkWorld;
class BkSensorTimer;
class BkTTmEntity;
class BkTTmFreeList;
class BkTTmMemPool;
struct BkTTmTimingWheel;

typedef xi64 BkTTmMsec64;  // milliseconds
typedef xi64 BkTTmClkHR;   // nanoseconds of the service clock

enum BkTTmResolution {
  TTM_1Msec = 1,
  TTM_2Msec = 2,
  TTM_5Msec = 5,
  TTM_10Msec = 10,
  TTM_100Msec = 100
};

// The record handed to a handler and filled by the get operations.
struct BkTTm {
  xui32 mTmID;
  BkTTmMsec64 mGivenTimeMsec;  // period, rounded up to the root tick
  xi32 mRemainRpt;             // runs to come incl. the current/next one; 0 = unlimited
  void* mUserPtr;
  void* mArg;                  // the timer's own copy of the argument bytes; never NULL
  xui16 mArgSize;
  BkWorld* mWorld;
};

// Handler: uTrue (exactly 1) keeps a repeating timer, anything else ends it.
typedef Boolean (*BkTTmHandle)(BkTTm*);

// Request of the record form of set.
struct BkTTmInfo {
  BkTTmMsec64 mTimeMsec;  // first expiry and period
  xui32 mRepeatNum;       // runs; 0 = unlimited, 1 = one-shot
  void* mUserPtr;
  void* mArg;             // copied at set time; none when NULL
  xui16 mArgSize;         // at most 4096
  BkTTmHandle mTTmHandle;
  BkTTmResolution mRes;
  xui16 mChunkSize;       // argument room to reserve at least; 0 when not wanted
};

// ---------------------------------------------------------------------------
// Timer ids and nodes.

union BkTTmTmID {
  xui32 mID;
  struct {
    xui32 mMagic : 8;   // 1..255
    xui32 mIndex : 24;  // page (bits 16-23 of the index) and entry
  } u;
  // One step of the magic: 255 is followed by 1, never 0. Written as one
  // 32-bit store, so that a read of the whole id right after it is served
  // from that store; the wrap, once in 255 steps, is the branch taken.
  void mUpdateMagic() {
    if (__builtin_expect((mID & 0xFFu) >= 255, 0))
      mID -= 254;
    else
      ++mID;
  }
};
static_assert(sizeof(BkTTmTmID) == 4, "timer id is 32 bits");

// One timer: an 88-byte record whose last field opens the argument bytes,
// which run on up to the node size of its class.
struct BkTTmNode {
  BkTTmMsec64 mGivenTimeMsec;
  BkTTmMsec64 mExpireTick;
  BkTTmTimingWheel* mWheel;  // slot holding the node; NULL when in none
  BkTTmFreeList* mFreeList;  // size class, fixed at creation
  BkTTmTmID mTmID;
  xi32 mRemainRpt;
  BkTTmNode* mPrev;
  BkTTmNode* mNext;
  BkTTmHandle mTTmHandle;
  xui32 mArgSize;
  char mIsCallbacking;
  char mIsDeletePending;
  void* mUserPtr;
  char mArg[4];

  void mInit(BkTTmTmID tmid, BkTTmFreeList* freeList);
  // Start of the argument bytes. They run past mArg, so they are reached by
  // byte arithmetic from the node rather than by indexing mArg.
  char* mArgPtr() { return reinterpret_cast<char*>(this) + offsetof(BkTTmNode, mArg); }
};
static_assert(sizeof(BkTTmNode) == 88, "timer node record is 88 bytes");

constexpr xui32 BKTTM_NODE_HEAD = 88;
constexpr xui32 BKTTM_MAX_NODES = 256u * 65536u;  // id room: 24-bit index

// Id table of all nodes of a pool: 256 pages of 65,536 node pointers.
class BkTTmIdList {
 public:
  BkTTmNode** mIdList[256];
  xui32 mIdCnt;  // ids issued = index of the next node

  BkTTmIdList();
  // Id (magic 1) for a new node, recorded under the next index; 0 when its
  // page cannot be had.
  BkTTmTmID mGetNewBkTTmTmID(BkTTmNode* node);
  // The live node of an id, or NULL (logged) for an unknown or stale id.
  inline BkTTmNode* mGetBkTTmData(xui32 tmid);
  // The same without the log lines.
  inline BkTTmNode* mFindLive(xui32 tmid) const;
  // Makes sure the pages for the next `count` ids exist. uFalse (logged) when
  // a page cannot be allocated.
  Boolean mReserve(xui32 count);

 private:
  Boolean mAllocPage(xui32 page);
  // Logs why tmid names no live node; NULL.
  BkTTmNode* mNotFound(xui32 tmid);
};

// One size class with its free list (a stack through mNext).
class BkTTmFreeList {
 public:
  BkTTmMemPool* mPool;
  xui32 mMaxArgSize;  // 16, 32, ... 4096
  xui32 mNodeSize;    // 88 + mMaxArgSize
  xui32 mGrowPercent;
  BkTTmNode* mFreeList;
  xui32 mFreeCnt;
  xui32 mAllocatedNodeCnt;
  xui32 mGrowCnt;

  void mInit(BkTTmMemPool* pool, xui32 maxArgSize, xui32 growPercent);
  // Creates growCount nodes in one block (0 = a tenth of the class plus one).
  Boolean mGrow(xui32 growCount);
  // Pops a node (its magic steps on); NULL when the list is empty.
  BkTTmNode* mAlloc() { return mDeleteFromList(); }
  // Pushes a node (its magic steps on, so its old id goes stale).
  Boolean mFree(BkTTmNode* node) { return mInsertToList(node); }
  inline Boolean mInsertToList(BkTTmNode* node);
  inline BkTTmNode* mDeleteFromList();
  void mPrint(xui32 lev, const char* pFile, int line, int idx);
};

// Node pool of one world: 256 size classes and the id table.
class BkTTmMemPool {
 public:
  xui32 mMaxArgSize;
  BkTTmFreeList* mList;  // mNodeCnt classes, or NULL when they could not be allocated
  xui32 mNodeCnt;        // number of size classes
  BkTTmIdList mIdList;

  BkTTmMemPool(xui32 maxArgSize, xui32 growPercent);
  // A node of the class for argSize, growing the class when it has none
  // free; NULL (logged) when the size is too large or nothing can be had.
  inline BkTTmNode* mAlloc(xui32 argSize);
  // The class for argSize when it has a free node; NULL otherwise (nothing
  // logged, nothing grown).
  inline BkTTmFreeList* mClassWithFree(xui32 argSize) const;
  // Back onto its class's free list; uFalse for NULL or a node of no class.
  Boolean mFree(BkTTmNode* node) {
    if (node == nullptr || node->mFreeList == nullptr) return uFalse;
    return node->mFreeList->mFree(node);
  }
  // Creates nodes of the class for argSize in advance (0 = the default count).
  Boolean mGrow(xui32 argSize, xui32 growCount);
  void mPrint(xui32 lev, const char* pFile, int line, Boolean detail);

 private:
  BkTTmNode* mAllocSlow(xui32 argSize);
};

// Set and cancel take and give back nodes on every call: the common cases
// are inline, what logs is out of line.

inline BkTTmNode* BkTTmIdList::mFindLive(xui32 tmid) const {
  // Pages are allocated cleared and entries are only written below mIdCnt,
  // so an index not issued yet finds a null entry or no page: no count check.
  BkTTmNode* const* page = mIdList[tmid >> 24];
  BkTTmNode* node = page != nullptr ? page[(tmid >> 8) & 0xFFFF] : nullptr;
  return node != nullptr && node->mTmID.mID == tmid ? node : nullptr;
}

inline BkTTmNode* BkTTmIdList::mGetBkTTmData(xui32 tmid) {
  BkTTmNode* node = mFindLive(tmid);
  return node != nullptr ? node : mNotFound(tmid);
}

inline Boolean BkTTmFreeList::mInsertToList(BkTTmNode* node) {
  if (node == nullptr) return uFalse;
  node->mNext = mFreeList;
  node->mPrev = nullptr;
  mFreeList = node;
  ++mFreeCnt;
  node->mTmID.mUpdateMagic();
  return uTrue;
}

inline BkTTmNode* BkTTmFreeList::mDeleteFromList() {
  BkTTmNode* node = mFreeList;
  if (node == nullptr) return nullptr;
  mFreeList = node->mNext;
  --mFreeCnt;
  node->mNext = nullptr;
  node->mPrev = nullptr;
  node->mTmID.mUpdateMagic();
  return node;
}

inline BkTTmFreeList* BkTTmMemPool::mClassWithFree(xui32 argSize) const {
  // Class index: size 0 and 1..16 share class 0, which exists whenever the
  // classes do; so a size known to be small costs no test of the count.
  xui32 idx = (argSize - (argSize != 0 ? 1u : 0u)) / 16;
  if (mList == nullptr || (idx != 0 && idx >= mNodeCnt) || mList[idx].mFreeList == nullptr) return nullptr;
  return &mList[idx];
}

inline BkTTmNode* BkTTmMemPool::mAlloc(xui32 argSize) {
  BkTTmFreeList* cls = mClassWithFree(argSize);
  return cls != nullptr ? cls->mDeleteFromList() : mAllocSlow(argSize);
}

// ---------------------------------------------------------------------------
// Wheels.

// One slot: a doubly-linked list from its oldest node (mFirst, the next one
// taken) to the node inserted last (mList). The ends are told by mFirst and
// mList, not by the links: the oldest node's mPrev and the newest node's
// mNext are left as they were, so that taking out either end writes only the
// slot, and an insertion touches only the newest node. A node is in a slot
// exactly while its mWheel is set; a node taken out has both links cleared.
struct BkTTmTimingWheel {
  BkTTmEntity* mEntity;
  BkTTmNode* mList;   // newest; NULL when empty
  xui32 mNodeCnt;
  BkTTmNode* mFirst;  // oldest; NULL when empty

  void mInit(BkTTmEntity* entity);
  // Appends node as the newest. uFalse only for a NULL node. kTrace false
  // leaves out the trace lines (for callers that found tracing off).
  template <bool kTrace = true>
  Boolean mInsert(BkTTmNode* node);
  // Unlinks a node of this slot and clears its links and mWheel. uFalse when
  // node is NULL or in another slot.
  inline Boolean mDelete(BkTTmNode* node);
  // The unlinking alone, for a node known to be in this slot: its own links
  // and mWheel are left for the caller.
  inline void mUnlink(BkTTmNode* node);
  // Takes out the oldest node; NULL when the slot is empty (a count that
  // disagrees with an empty list is logged and cleared).
  BkTTmNode* mDeleteFirst();
};

class BkTTmEntity {
 public:
  BkWorld* mWorld;
  xui32 mTickMsec;
  xi32 mGrowPercent;
  BkTTmTimingWheel* mTickArray;
  xui32 mTickArrayCnt;
  BkTTmMsec64 mCurrentTick;  // time of the slot the next unit tick processes
  xui32 mCurrentTickIdx;
  Boolean mIsValid;
  BkSensorTimer* mSensorTimer;   // drives a root; NULL on coarser wheels
  BkTTmEntity* mCascadeRoot;
  BkTTmEntity* mCascadeParent;   // next finer wheel
  BkTTmEntity* mCascadeChild;    // next coarser wheel
  BkTTmMemPool* mMemPool;
  // floor(2^64 / mTickMsec) + 1, set by mInit: the quotient of any value
  // below 2^32 by the tick is one multiplication (0 for a tick of 1).
  xui64 mTickRecip;

  BkTTmEntity();
  Boolean mInit(xui32 tickTimeMsec, BkTTmMsec64 maxTimeMsec, BkTTmEntity* cascade);
  // Gives back what mInit took (world timer, slots); for a wheel that is dropped.
  void mRelease();
  xui32 mSet(BkTTmMsec64 timeMsec, xui32 repeatNum, void* userPtr, void* arg, xui16 argSize,
             BkTTmHandle tTmHandle, xui16 chunkSize);
  xui32 mInsert(BkTTmNode* node);
  void mUnitTickHandle();
  static Boolean mCancel(BkTTmMemPool* pool, xui32 tmID);
  static BkTTmNode* mGetNode(BkTTmMemPool* pool, xui32 tmID);
  void mPrint(xui32 lev, const char* pFile, int line, Boolean detail);

  // mSet, mInsert and mCancel with (kTrace true) or without their trace
  // lines, for the timer sources (BkTTmPriv.h); others call the forms above.
  template <bool kTrace>
  xui32 mSetOn(BkTTmMsec64 timeMsec, xui32 repeatNum, void* userPtr, void* arg, xui16 argSize,
               BkTTmHandle tTmHandle, xui16 chunkSize);
  template <bool kTrace>
  xui32 mInsertOn(BkTTmNode* node);
  template <bool kTrace>
  static Boolean mCancelOn(BkTTmMemPool* pool, xui32 tmID);
  // The common cases of an untraced set (no argument bytes, a node free in
  // its class, an expiry within this wheel or the next coarser one) and
  // cancel (a waiting timer), made without a call (BkTTmInline.h). false
  // when the case is not one of them; nothing has changed then, and the
  // caller takes the full operation.
  inline bool mSetQuick(BkTTmMsec64 timeMsec, xui32 repeatNum, void* userPtr, void* arg,
                        xui16 argSize, BkTTmHandle tTmHandle, xui16 chunkSize, xui32* tmId);
  static inline bool mCancelQuick(BkTTmMemPool* pool, xui32 tmID);

 private:
  void mRunNode(BkTTmNode* node);
  // The coarsest wheel of this cascade and the longest time it may hold.
  BkTTmMsec64 mReachMsec();
  // n / mTickMsec for n >= 0.
  inline xui64 mTicksIn(xui64 n) const;
  // The same for n below 2^32.
  inline xui64 mTicksIn32(xui64 n) const;
  // The slot offset slots after the current one (offset below the count).
  inline xui32 mSlotIdx(xui32 offset) const;
  // Fills a node taken for a set whose period is `ticks` ticks.
  inline void mFillNode(BkTTmNode* node, xui64 ticks, xui32 repeatNum, void* userPtr, void* arg,
                        xui16 argSize, BkTTmHandle tTmHandle) const;
};

// Timer set of one world, created by the world on first request, never freed.
class BkMTmEntity {
 public:
  BkTTmMemPool* mMemPool;
  BkTTmEntity* mTTmEnt1Msec;
  BkTTmEntity* mTTmEnt2Msec;
  BkTTmEntity* mTTmEnt5Msec;
  BkTTmEntity* mTTmEnt10Msec;
  BkTTmEntity* mTTmEnt100Msec;
  BkTTmEntity* mTTmEnt100Msec1;
  BkTTmEntity* mTTmEnt100Msec2;

  BkMTmEntity();
};

inline void BkTTmTimingWheel::mUnlink(BkTTmNode* node) {
  // Only the links that point into the slot are read: the oldest node's
  // mPrev and the newest node's mNext mean nothing.
  const bool first = node == mFirst;
  const bool last = node == mList;
  if (first && last) {
    mFirst = nullptr;
    mList = nullptr;
  } else if (first) {
    mFirst = node->mNext;
  } else if (last) {
    mList = node->mPrev;
  } else {
    BkTTmNode* const prev = node->mPrev;
    BkTTmNode* const next = node->mNext;
    prev->mNext = next;
    next->mPrev = prev;
  }
  mNodeCnt -= mNodeCnt != 0 ? 1u : 0u;
}

inline Boolean BkTTmTimingWheel::mDelete(BkTTmNode* node) {
  if (node == nullptr || node->mWheel != this) return uFalse;
  mUnlink(node);
  node->mPrev = nullptr;
  node->mNext = nullptr;
  node->mWheel = nullptr;
  return uTrue;
}

// ---------------------------------------------------------------------------
// Service.

extern BkWorld* g_BkTTmWorld;        // world of the single-world family
extern BkTTmClkHR g_CacheHighResClk; // last reading of the service clock

BkRtn bkTTmInit(BkWorld* world, BkTTmResolution res);
BkRtn bkMTmInit(BkWorld* world, BkTTmResolution res);

// Sets a timer of timeMsec ms (rounded up to the root tick of res) that runs
// handle repeatNum times (0: until the handler returns other than uTrue).
// argSize bytes of arg (none when arg is NULL; at most 4096) are copied into
// the timer; chunkSize reserves argument room. Writes the id (never 0) to
// *tmId and gives bkRtn_SUCCESS; on failure *tmId is 0 once the request
// reached its wheel, and the result tells why (bkRtn_BADVAL no world, a bad
// time, size or resolution; bkRtn_BADARG NULL tmId or handler; bkRtn_NOTALLOC
// wheel of res not created; bkRtn_RLIMIT no timer set). World thread only;
// handlers may call it. Inline (BkTTmInline.h).
inline BkRtn bkTTmSet(BkTTmInfo info, xui32* tmId);
inline BkRtn bkTTmSet(BkTTmMsec64 timeMsec, xui32 repeatNum, BkTTmHandle handle, void* userPtr,
                      xui32* tmId, void* arg, xui16 argSize, BkTTmResolution res,
                      xui16 chunkSize);
inline BkRtn bkMTmSet(BkWorld* world, BkTTmInfo info, xui32* tmId);
inline BkRtn bkMTmSet(BkWorld* world, BkTTmMsec64 timeMsec, xui32 repeatNum, BkTTmHandle handle,
                      void* userPtr, xui32* tmId, void* arg, xui16 argSize, BkTTmResolution res,
                      xui16 chunkSize);

// Cancels a timer: a waiting one is freed at once, one whose handler runs
// ends when the handler returns. bkRtn_SUCCESS also for an unknown, stale or
// already cancelled id (only logged); bkRtn_BADVAL without a world,
// bkRtn_RLIMIT without a timer set. World thread only; handlers may call it.
inline BkRtn bkTTmCancel(xui32 tmID);
inline BkRtn bkMTmCancel(BkWorld* world, xui32 tmID);

BkRtn bkTTmGetUserTTm(xui32 tmID, BkTTm* pTTm);
BkRtn bkMTmGetUserTTm(BkWorld* world, xui32 tmID, BkTTm* ttm);

BkRtn bkTTmPreAllocNode(xui32 size, xui32 preAllocCnt);
BkRtn bkMTmPreAllocNode(BkWorld* world, xui32 size, xui32 preAllocCnt);

// Service clock: CLOCK_MONOTONIC, switched to CLOCK_REALTIME for good when
// the monotonic clock gives EINVAL.
int bkTTmGetMonotonicLinux(timespec* tp);
BkTTmClkHR bkTTmGetHighResClk(Boolean useCache);
xi32 bkTTmGetHighResClk(timeval* tv, Boolean useCache);

#include "BkTTmInline.h"

#endif  // BKTTM_H
