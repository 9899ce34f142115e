// Periodic tick timers: repeating timers whose periods are whole numbers of
// a time unit (10 ms, 50 ms, 100 ms, 1 s, 1 min or 1 ms), grouped by that
// number, the tick. A timer set (BkPTmEntity) is opened on an event world
// with one unit and driven by one world timer sensor that fires every reload
// interval, a fraction of the unit fixed at opening. Each tick value in use
// has a tick element (BkPTmEle) owning one payload pool; every running timer
// is one record of the pool of its tick, whose lifetime is counted in sensor
// firings. A timer is named by a 32-bit id from the set's id table and fires
// every `tick` units until its repeat count runs out, its handler returns
// uFalse, or it is cancelled.
//
// The sensor is off while no pool holds a record: every set switches it on,
// and the count-down switches it off when the last record is gone.
//
// Handlers run inside the count-down step of their tick's pool. They may set
// and cancel timers of their set and create or destroy other ticks; a
// destroy of the tick being counted down is refused, and a close of the set
// is carried out at the end of the pass (no further handler of the set runs
// once it is asked for).
#ifndef BKPTM_H
#define BKPTM_H

#include "BkWorld.h"
#include "GenArray.h"
#include "GenPool.h"
#include "GenUId.h"
#include "UType.h"

// Fixed types: a caller may hand in any number, which the functions refuse.
enum BkPTmUnit : unsigned int {
  BkPTmUnit10MSEC = 0,
  BkPTmUnit50MSEC = 1,
  BkPTmUnit100MSEC = 2,
  BkPTmUnitSEC = 3,
  BkPTmUnitMIN = 4,
  BkPTmUnit1MSEC = 5
};

enum BkPTmCmd : unsigned int {
  BkPTmCmdChangeUnit = 0,
  BkPTmCmdCreateTick = 1,
  BkPTmCmdDestroyTick = 2,
  BkPTmCmdGetUnit = 3
};

class BkPTmEle;
class BkPTmEntity;

// What a handler is given.
struct BkPTm {
  BkPTmEle* mEle;     // tick element of the timer
  xui32 mTmID;        // timer id
  xi32 mRemainRpt;    // firings still allowed after this one; negative: unlimited
  void* mUserPtr;     // given to bkPTmSet
  void* mArg;         // copy of the timer's argument bytes
  xui16 mArgSize;
};

// uTrue asks for the timer to run again; uFalse ends it.
typedef Boolean (*BkPTmHandle)(BkPTm*);

// Element of the id table: where a running timer's record lies.
struct BkPTmID {
  xi32 mTick;  // the timer's tick
  xi32 mId;    // the record's id in the pool of that tick
};
static_assert(sizeof(BkPTmID) == 8, "BkPTmID is 8 bytes");

// Longest argument copied into a record, and the fixed fields before it.
constexpr xui32 BK_PTM_MAX_ARG_SIZE = 1088;
constexpr xui32 BK_PTM_DATA_HEAD_SIZE = 44;
// Largest record a tick pool takes (record head included).
constexpr xui32 BK_PTM_POOL_MAX_PAYLOAD = 1024;
// Tick values run from 1 to BK_PTM_MAX_TICK - 1.
constexpr xui32 BK_PTM_MAX_TICK = 7200;
constexpr xui32 BK_PTM_TICK_ARRAY_NUM = 100;
constexpr xui32 BK_PTM_TICK_ARRAY_GROW = 100;
constexpr xui32 BK_PTM_DEFAULT_TOTAL_NUM = 1024;

// One timer. A pool stores the fixed fields (the first 44 bytes) followed by
// the first mArgSize bytes of mArg.
class BkPTmData {
 public:
  BkPTmEntity* mEntity;
  BkPTmEle* mEle;          // element whose pool holds the record
  xui32 mUId;              // timer id
  xi32 mRemainRpt;         // remaining firings; negative: unlimited
  BkPTmHandle mPTmHandle;
  void* mUserPtr;
  xui32 mArgSize;
  char mArg[BK_PTM_MAX_ARG_SIZE];

  explicit BkPTmData(BkPTmEntity* entity = nullptr);
  ~BkPTmData() {}
  // Bytes of the record in a pool.
  xui16 mGetPTmDataLen() const { return static_cast<xui16>(mArgSize + BK_PTM_DATA_HEAD_SIZE); }
};

// The tables of a set: timer id -> BkPTmID, the tick values in use (one slot
// each), and the tick elements indexed directly by tick value.
typedef GenUId<BkPTmID> BkPTmUID;
typedef GenUIdEntry<BkPTmID> BkPTmUIDEntry;
typedef GenArray<xui32> BkPTmTickArray;
typedef GenArrayEle<xui32> BkPTmTickArrayEle;
typedef GenArray<BkPTmEle*> BkPTmElePtrArray;
typedef GenArrayEle<BkPTmEle*> BkPTmElePtrArrayEle;
static_assert(sizeof(BkPTmTickArrayEle) == 16 && sizeof(BkPTmElePtrArrayEle) == 24, "tick table slots");

// One tick value of a set.
class BkPTmEle {
 public:
  BkPTmEntity* mEntity;
  Boolean mIsActive;      // only active elements count down and take timers
  xui32 mGivenTick;       // tick x unit multiple: record lifetime in firings
  xui32 mTickArrayIdx;    // slot of this tick in the tick table
  xui32 mUnitLoop;        // not used
  GenPool* mPool;         // the records of the timers on this tick
  Boolean mIsValid;       // uTrue once the pool exists

  BkPTmEle(BkPTmEntity* entity, xui32 tick, xui32 unitMultiple, xui32 poolLen, xui32 growSize, xui32 eleNum,
           xi32 growNum, Boolean isActive);
  ~BkPTmEle();
  BkPTmEle(const BkPTmEle&) = delete;
  BkPTmEle& operator=(const BkPTmEle&) = delete;
};

struct BkPTmCreateTickPara {
  xui32 mTick;
  xui32 mPerTmNum;
  xui32 mPerTmArgSize;
  xi32 mPerGrowNum;
};

union BkPTmCtrlPara {
  BkPTmUnit mUnit;
  BkPTmCreateTickPara mCrtTickPara;
  xui32 mDstTickPara;
};

struct BkPTmCtrl {
  BkPTmCmd mCmd;
  BkPTmCtrlPara mPara;
};

// One timer set.
class BkPTmEntity {
 public:
  BkWorld* mWorld;
  BkPTmUnit mUnit;                // current unit
  xui32 mResolution;              // not used
  xui32 mPerTmNum;                // default records per tick pool
  xi32 mTotalGrowNum;             // growth step of the id table
  xi32 mPerGrowLen;               // default growth of a tick pool, bytes
  xi32 mPerGrowNum;               // default growth of a pool's record index
  xui32 mUnitMultiple;            // sensor firings per unit
  xui32 mTmPoolLen;               // default first length of a tick pool, bytes
  BkPTmUID* mTmUID;
  BkPTmTickArray* mTickArray;
  BkPTmElePtrArray* mElePtrArray;
  BkPTmData* mTmData;             // where bkPTmSet assembles a record
  BkSensorTimer* mSensorTimer;
  Boolean mIsValid;
  // Process-local state of the count-down.
  xui32 mReloadIntv;              // ms between sensor firings
  Boolean mInPass;                // inside bkPTmUnitTickHandle
  Boolean mCloseRequested;        // bkPTmClose asked for during a pass
  BkPTmEle* mCountingEle;         // element whose pool is counting down
  xui32 mFiringUId;               // timer whose handler runs, 0: none

  BkPTmEntity(BkWorld* world, BkPTmUnit unit, xui32 totalTmNum, xui32 perTmNum, xui32 perTmArgSize,
              xi32 totalGrowNum, xi32 perGrowNum, xi32 resolution);
  // Frees the tick table, every tick element with its pool (records still
  // held are dropped without their handlers), the element table, the id
  // table and the work record, then unregisters the sensor.
  ~BkPTmEntity();
  BkPTmEntity(const BkPTmEntity&) = delete;
  BkPTmEntity& operator=(const BkPTmEntity&) = delete;

  // New unit for ticks created from now on: its length over the reload
  // interval. uFalse for an undefined unit or one shorter than the reload.
  Boolean mChangeUnit(BkPTmUnit unit);
  Boolean mCreateTick(BkPTmCreateTickPara* para);
  Boolean mDestroyTick(xui32 tick);

  // The element of a tick, or null (the table's reason in errorData).
  BkPTmEle* mFindEle(xui32 tick);
  // Creates a tick's element with a pool of these sizes and enters it into
  // both tables; null when any step fails (nothing of it is kept).
  BkPTmEle* mAddEle(xui32 tick, xui32 poolLen, xui32 growSize, xui32 eleNum, xi32 growNum, Boolean isCreateTick);
};

// Unit names ("10MSEC" ... "1MSEC"); "invalid unit=%d" in one process-wide
// buffer for any other value.
const char* bkPTmBkPTmUnit2Str(BkPTmUnit unit);
// Reload interval of a unit for resolution 0; 0 for an unknown unit.
xui32 bkPTmGetReladIntv(BkPTmUnit unit);
// Reload interval of a unit for a requested resolution (0: the unit's
// default); 0 when the unit or the resolution is refused.
xui32 bkPTmGetIntvFromUnitNResolution(BkPTmUnit unit, xi32 resolution);
// The unit's length in 10 ms steps; 0 for units below 10 ms and unknown ones.
xui32 bkPTmGetIntvFromPTmUnit(BkPTmUnit unit);
// Bytes of a record with that argument size: (argSize + 44) mod 65536.
xui16 bkPTmDataLen(xui32 argSize);

BkPTmEntity* bkPTmOpen(BkWorld* world, BkPTmUnit unit, xui32 totalTmNum, xui32 perTmNum, xui32 perTmArgSize,
                       xi32 totalGrowNum, xi32 perGrowNum, xi32 resolution);
void bkPTmClose(BkPTmEntity* entity);
// The timer id (1 or more), or 0. repeatNum 0 means unlimited.
xui32 bkPTmSet(BkPTmEntity* entity, xui32 tick, xui32 repeatNum, void* userPtr, void* arg, xui16 argSize,
               BkPTmHandle pTmHandle, BkPTm* bkPTm);
xui32 bkPTmInternalSet(BkPTmEntity* entity, xui32 tick, xi32 repeatNum, void* userPtr, void* arg, xui16 argSize,
                       BkPTmHandle pTmHandle);
Boolean bkPTmCancel(BkPTmEntity* entity, xui32 uid, BkPTm* bkPTm);
Boolean bkPTmControl(BkPTmEntity* entity, BkPTmCtrl* ctrl);

// Handler of a set's sensor: one count-down step of every active tick.
void bkPTmUnitTickHandle(BkWorld* pWorld, BkSensorTimer* sensor);
// Expiry handler of every record.
void bkGenPoolTtlHandle(void* payload, xui16 plen, GenPool* pool);
// Growth notices of the tick pools and of the id table.
void bkPTmPoolGrowNotifyFn(void* gen, int oldSize);
void bkPTmUIDGrowNotifyFn(void* gen, int oldNum);

// One copy each for the process, overwritten at the next expiry: the copy of
// the expired record, the record handed to the handler (its mArg points into
// staticPTmData), and where bkPTmSet assembles an id-table element.
extern BkPTmData staticPTmData;
extern BkPTm staticBkPTm;
extern BkPTmID staticPTmID;

#endif  // BKPTM_H
