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
// first bkTTmInit, bkMTm* take the world as their first argument.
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
  // One step of the magic: 255 is followed by 1, never 0.
  void mUpdateMagic() { u.mMagic = u.mMagic >= 255 ? 1 : u.mMagic + 1; }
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
  BkTTmNode* mGetBkTTmData(xui32 tmid);
  // Makes sure the pages for the next `count` ids exist. uFalse (logged) when
  // a page cannot be allocated.
  Boolean mReserve(xui32 count);

 private:
  Boolean mAllocPage(xui32 page);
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
  BkTTmNode* mAlloc();
  Boolean mFree(BkTTmNode* node);
  Boolean mInsertToList(BkTTmNode* node);
  BkTTmNode* mDeleteFromList();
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
  BkTTmNode* mAlloc(xui32 argSize);
  Boolean mFree(BkTTmNode* node);
  // Creates nodes of the class for argSize in advance (0 = the default count).
  Boolean mGrow(xui32 argSize, xui32 growCount);
  void mPrint(xui32 lev, const char* pFile, int line, Boolean detail);
};

// ---------------------------------------------------------------------------
// Wheels.

// One slot: a circular doubly-linked list; mList is the node inserted last,
// its predecessor the oldest.
struct BkTTmTimingWheel {
  BkTTmEntity* mEntity;
  BkTTmNode* mList;
  xui32 mNodeCnt;

  void mInit(BkTTmEntity* entity);
  Boolean mInsert(BkTTmNode* node);
  Boolean mDelete(BkTTmNode* node);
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

 private:
  void mRunNode(BkTTmNode* node);
  // The coarsest wheel of this cascade and the longest time it may hold.
  BkTTmMsec64 mReachMsec();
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

// ---------------------------------------------------------------------------
// Service.

extern BkWorld* g_BkTTmWorld;        // world of the single-world family
extern BkTTmClkHR g_CacheHighResClk; // last reading of the service clock

BkRtn bkTTmInit(BkWorld* world, BkTTmResolution res);
BkRtn bkMTmInit(BkWorld* world, BkTTmResolution res);

BkRtn bkTTmSet(BkTTmInfo info, xui32* tmId);
BkRtn bkTTmSet(BkTTmMsec64 timeMsec, xui32 repeatNum, BkTTmHandle handle, void* userPtr,
               xui32* tmId, void* arg, xui16 argSize, BkTTmResolution res, xui16 chunkSize);
BkRtn bkMTmSet(BkWorld* world, BkTTmInfo info, xui32* tmId);
BkRtn bkMTmSet(BkWorld* world, BkTTmMsec64 timeMsec, xui32 repeatNum, BkTTmHandle handle,
               void* userPtr, xui32* tmId, void* arg, xui16 argSize, BkTTmResolution res,
               xui16 chunkSize);

BkRtn bkTTmCancel(xui32 tmID);
BkRtn bkMTmCancel(BkWorld* world, xui32 tmID);

BkRtn bkTTmGetUserTTm(xui32 tmID, BkTTm* pTTm);
BkRtn bkMTmGetUserTTm(BkWorld* world, xui32 tmID, BkTTm* ttm);

BkRtn bkTTmPreAllocNode(xui32 size, xui32 preAllocCnt);
BkRtn bkMTmPreAllocNode(BkWorld* world, xui32 size, xui32 preAllocCnt);

// Service clock: CLOCK_MONOTONIC, switched to CLOCK_REALTIME for good when
// the monotonic clock gives EINVAL.
int bkTTmGetMonotonicLinux(timespec* tp);
BkTTmClkHR bkTTmGetHighResClk(Boolean useCache);
xi32 bkTTmGetHighResClk(timeval* tv, Boolean useCache);

#endif  // BKTTM_H
