// Periodic tick timers: sets, tick elements, setting, cancelling, the
// count-down driven by the set's world sensor, expiry and control commands.
#include "BkPTm.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "BkUtil.h"
#include "GenErr.h"

// Scratch objects shared by every set. staticPTmData holds the expiring record's copy, staticBkPTm
// is what handlers receive, and staticPTmID is the entry stored for a new timer. Each expiry or
// set overwrites them.
BkPTmData staticPTmData;
BkPTm staticBkPTm;
BkPTmID staticPTmID;

namespace {

constexpr const char* SRC = "BkPTm";

// Record head of a pool in front of every payload.
constexpr xui32 kPoolHead = 40;
// A record's lifetime, first expiry of the sensor and its guards.
constexpr xui32 kSensorInitial = 100;
constexpr xui32 kSensorMinGuard = 3000;
constexpr xui32 kSensorGuardNum = 3;

// recordLen, bkPTmDataLen and the length check in bkGenPoolTtlHandle all rely on this layout:
// fixed fields first, then exactly mArgSize argument bytes.
static_assert(offsetof(BkPTmData, mArgSize) == 40 && offsetof(BkPTmData, mArg) == BK_PTM_DATA_HEAD_SIZE,
              "a record's fixed fields are its first 44 bytes");

// Length of a unit in milliseconds, 0 for an unknown unit.
xui32 unitMsec(BkPTmUnit unit) {
  // Used to compute how many sensor firings make up one unit.
  switch (unit) {
    case BkPTmUnit10MSEC: return 10;
    case BkPTmUnit50MSEC: return 50;
    case BkPTmUnit100MSEC: return 100;
    case BkPTmUnitSEC: return 1000;
    case BkPTmUnitMIN: return 60000;
    case BkPTmUnit1MSEC: return 1;
  }
  return 0;
}

// For example, clampU32(5000000000) gives UINT32_MAX.
xui32 clampU32(xui64 v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<xui32>(v); }
xi32 clampI32(xui64 v) { return v > INT32_MAX ? INT32_MAX : static_cast<xi32>(v); }

// Pool bytes for `num` records of a given record length.
xui32 poolBytes(xui16 dataLen, xui32 num) { return clampU32((static_cast<xui64>(dataLen) + kPoolHead) * num); }

// A record of the pool: the fixed fields and `argSize` argument bytes.
xui16 recordLen(xui32 argSize) { return static_cast<xui16>(argSize + BK_PTM_DATA_HEAD_SIZE); }

// Releases a timer id that is held; nothing happens for one that is not.
void releaseId(BkPTmEntity* entity, xui32 uid) {
  // The lookup comes first, so an id that is already free is skipped silently.
  BkPTmID* id = nullptr;
  if (entity->mTmUID->mFind(static_cast<xi32>(uid), &id, nullptr) != uTrue) return;
  if (entity->mTmUID->mReset(static_cast<xi32>(uid)) != uTrue) {
    ULOG(L_MIN, APP, SRC, "entity->mTmUID->mReset(%d) Fail", static_cast<int>(uid));
    return;
  }
  ULOG(L_DEB1, LIBBK, SRC, "entity->mTmUID->mReset(%d) OK hold(%d)", static_cast<int>(uid),
       static_cast<int>(entity->mTmUID->mHoldBucket));
}

// Whether any active element's pool holds a record.
bool anyRecordHeld(BkPTmEntity* entity) {
  // Scans only ticks up to the highest id used and within the capacity. Inactive or poolless
  // elements are skipped.
  BkPTmTickArray* ticks = entity->mTickArray;
  for (xui32 i = 0; i < ticks->mMaxEleId && i < ticks->mMaxEleNum; ++i) {
    BkPTmTickArrayEle* slot = ticks->mArray[i];
    if (slot->mIsUsed != uTrue) continue;
    BkPTmEle* ele = entity->mFindEle(slot->mObj);
    if (ele == nullptr || ele->mIsActive != uTrue || ele->mPool == nullptr) continue;
    if (ele->mPool->mCurPCount > 0) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Units

const char* bkPTmBkPTmUnit2Str(BkPTmUnit unit) {
  // The text for an unknown unit goes in a static buffer that each such call overwrites.
  static char invalid[128];
  switch (unit) {
    case BkPTmUnit10MSEC: return "10MSEC";
    case BkPTmUnit50MSEC: return "50MSEC";
    case BkPTmUnit100MSEC: return "100MSEC";
    case BkPTmUnitSEC: return "SEC";
    case BkPTmUnitMIN: return "MIN";
    case BkPTmUnit1MSEC: return "1MSEC";
  }
  snprintf(invalid, sizeof(invalid), "invalid unit=%d", static_cast<int>(unit));
  return invalid;
}

// The default reload interval of the set's sensor in milliseconds, used when the resolution is 0.
xui32 bkPTmGetReladIntv(BkPTmUnit unit) {
  switch (unit) {
    case BkPTmUnit10MSEC: return 2;
    case BkPTmUnit50MSEC:
    case BkPTmUnit100MSEC: return 10;
    case BkPTmUnitSEC:
    case BkPTmUnitMIN: return 100;
    case BkPTmUnit1MSEC: return 1;
  }
  ULOG(L_MIN, APP, SRC, "Undefined BkPTmUnit(%d)", static_cast<int>(unit));
  return 0;
}

// Turns a resolution into the sensor's reload interval, or 0 when it is out of range. For 100MSEC,
// 35 gives 30 and 150 gives 0. For 50MSEC, 5 gives 0. For MIN, 250 gives 200. For 10MSEC, 1 gives
// 2 and 7 gives 7. A negative value becomes a huge unsigned value and gives 0.
xui32 bkPTmGetIntvFromUnitNResolution(BkPTmUnit unit, xi32 resolution) {
  const xui32 res = static_cast<xui32>(resolution);  // negative is out of range
  if (res == 0) return bkPTmGetReladIntv(unit);
  switch (unit) {
    case BkPTmUnit10MSEC:
      if (res == 1) return 2;
      return res <= 10 ? res : 0;
    case BkPTmUnit50MSEC:
    case BkPTmUnit100MSEC:
    case BkPTmUnitSEC:
      return res <= unitMsec(unit) ? res / 10 * 10 : 0;
    case BkPTmUnitMIN:
      return res <= 60000 ? res / 100 * 100 : 0;
    case BkPTmUnit1MSEC:
      return 1;
  }
  ULOG(L_MIN, APP, SRC, "Undefined BkPTmUnit(%d)", static_cast<int>(unit));
  return 0;
}

// The unit in 10 ms steps. 1MSEC is not listed and returns 0 with a log.
xui32 bkPTmGetIntvFromPTmUnit(BkPTmUnit unit) {
  switch (unit) {
    case BkPTmUnit10MSEC: return 1;
    case BkPTmUnit50MSEC: return 5;
    case BkPTmUnit100MSEC: return 10;
    case BkPTmUnitSEC: return 100;
    case BkPTmUnitMIN: return 6000;
    default: break;
  }
  ULOG(L_MIN, APP, SRC, "Undefined BkPTmUnit(%d)", static_cast<int>(unit));
  return 0;
}

// For example, an argSize of 100 gives 144.
xui16 bkPTmDataLen(xui32 argSize) { return static_cast<xui16>(argSize + BK_PTM_DATA_HEAD_SIZE); }

// ---------------------------------------------------------------------------
// Records and tick elements

BkPTmData::BkPTmData(BkPTmEntity* entity)
    : mEntity(entity), mEle(nullptr), mUId(0), mRemainRpt(0), mPTmHandle(nullptr), mUserPtr(nullptr), mArgSize(0) {
  memset(mArg, 0, sizeof(mArg));
}

// mGivenTick is the tick expressed in sensor firings, passed to the pool. With unit SEC and a 100
// ms reload the multiple is 10, so tick 5 becomes 50.
BkPTmEle::BkPTmEle(BkPTmEntity* entity, xui32 tick, xui32 unitMultiple, xui32 poolLen, xui32 growSize,
                   xui32 eleNum, xi32 growNum, Boolean isActive)
    : mEntity(entity),
      mIsActive(isActive),
      mGivenTick(clampU32(static_cast<xui64>(tick) * unitMultiple)),
      mTickArrayIdx(0),
      mUnitLoop(0),
      mPool(nullptr),
      mIsValid(uFalse) {
  // With no set, the element stays invalid and gets no pool.
  if (entity == nullptr) {
    ULOG(L_MIN, APP, SRC, "Invalid NULL Input for BkPTmEle::BkPTmEle()");
    return;
  }
  char name[64];
  snprintf(name, sizeof(name), "BkPTmPool_%s_%d", bkPTmBkPTmUnit2Str(entity->mUnit), static_cast<int>(tick));
  GenPool* pool = new (std::nothrow) GenPool(poolLen, mGivenTick, growSize, eleNum, growNum, -1, name, 0,
                                             bkPTmPoolGrowNotifyFn, BK_PTM_POOL_MAX_PAYLOAD);
  // On failure mPool stays null and mIsValid stays uFalse; mAddEle deletes the element.
  if (pool == nullptr || pool->mIsValid != uTrue) {
    ULOG(L_MIN, APP, SRC, "new GenPool(%d,%d,%d,%d,%d) Fail", static_cast<int>(poolLen),
         static_cast<int>(mGivenTick), static_cast<int>(growSize), static_cast<int>(eleNum),
         static_cast<int>(growNum));
    delete pool;
    return;
  }
  mPool = pool;
  ULOG(L_DEB0, LIBBK, SRC, "new BkPTmEle:tick(%d) maxTTL(%d) poolLen(%d) eleNum(%d)totalTmNum(%d) holdTmNum(%d)",
       static_cast<int>(tick), static_cast<int>(mGivenTick), static_cast<int>(poolLen), static_cast<int>(eleNum),
       entity->mTmUID != nullptr ? static_cast<int>(entity->mTmUID->mMaxBucketNum) : 0,
       entity->mTmUID != nullptr ? static_cast<int>(entity->mTmUID->mHoldBucket) : 0);
  mIsValid = uTrue;
}

BkPTmEle::~BkPTmEle() {
  // Deleting the pool drops its pending records without running their handlers.
  delete mPool;
  mPool = nullptr;
}

// ---------------------------------------------------------------------------
// Sets

BkPTmEntity::BkPTmEntity(BkWorld* world, BkPTmUnit unit, xui32 totalTmNum, xui32 perTmNum, xui32 perTmArgSize,
                         xi32 totalGrowNum, xi32 perGrowNum, xi32 resolution)
    : mWorld(world),
      mUnit(unit),
      mResolution(0),
      mPerTmNum(0),
      mTotalGrowNum(0),
      mPerGrowLen(0),
      mPerGrowNum(0),
      mUnitMultiple(0),
      mTmPoolLen(0),
      mTmUID(nullptr),
      mTickArray(nullptr),
      mElePtrArray(nullptr),
      mTmData(nullptr),
      mSensorTimer(nullptr),
      mIsValid(uFalse),
      mReloadIntv(0),
      mInPass(uFalse),
      mCloseRequested(uFalse),
      mCountingEle(nullptr),
      mFiringUId(0) {
  // A total of 0 takes the default. A per-tick count of 0 takes the total. A growth count of -1
  // means the same as the base count.
  const xui32 total = totalTmNum == 0 ? BK_PTM_DEFAULT_TOTAL_NUM : totalTmNum;
  const xui32 per = perTmNum == 0 ? total : perTmNum;
  mPerTmNum = per;
  mTotalGrowNum = totalGrowNum == -1 ? clampI32(total) : totalGrowNum;
  mPerGrowNum = perGrowNum == -1 ? clampI32(per) : perGrowNum;
  const xui16 dataLen = bkPTmDataLen(perTmArgSize);
  // A growth count below -1 still sizes the growth as per records.
  const xui64 growRecs = mPerGrowNum < 0 ? per : static_cast<xui64>(mPerGrowNum);
  mPerGrowLen = clampI32(static_cast<xui64>(dataLen) * growRecs);
  // Example: an argSize of 16 gives a 60-byte record. With per 100 the pool is (60 + 40) * 100 =
  // 10000 bytes.
  mTmPoolLen = poolBytes(dataLen, per);

  mTickArray = new (std::nothrow) BkPTmTickArray(BK_PTM_TICK_ARRAY_NUM, BK_PTM_TICK_ARRAY_GROW);
  // Each failed step returns with mIsValid uFalse. bkPTmOpen then deletes the set, and the
  // destructor frees whatever was built, because every pointer started null.
  if (mTickArray == nullptr || mTickArray->mIsValid != uTrue) {
    ULOG(L_MIN, APP, SRC, "<BkPTmEntity::BkPTmEntity> mTickArray = new BkPTmTickArray(%d,%d) Fail. err(%s)",
         static_cast<int>(BK_PTM_TICK_ARRAY_NUM), static_cast<int>(BK_PTM_TICK_ARRAY_GROW), errorData.string);
    return;
  }
  mElePtrArray = new (std::nothrow) BkPTmElePtrArray(BK_PTM_MAX_TICK, 0);
  if (mElePtrArray == nullptr || mElePtrArray->mIsValid != uTrue) {
    ULOG(L_MIN, APP, SRC, "<BkPTmEntity::BkPTmEntity> mElePtrArray = new BkPTmElePtrArray(%d,%d) Fail. err(%s)",
         static_cast<int>(BK_PTM_MAX_TICK), 0, errorData.string);
    return;
  }
  char label[256];
  snprintf(label, sizeof(label), "BkPTmUID_%s", bkPTmBkPTmUnit2Str(unit));
  mTmUID = new (std::nothrow) BkPTmUID(1, total, label, mTotalGrowNum, nullptr, this, bkPTmUIDGrowNotifyFn);
  if (mTmUID == nullptr || mTmUID->mIsValid != uTrue) {
    ULOG(L_MIN, APP, SRC, "new BkPTmUID(1,%d,%d) Fail. Not Valid", static_cast<int>(total),
         static_cast<int>(mTotalGrowNum));
    return;
  }
  mTmData = new (std::nothrow) BkPTmData(this);
  if (mTmData == nullptr) {
    ULOG(L_MIN, APP, SRC, "new BkPTmData() Fail");
    return;
  }
  if (unitMsec(unit) == 0) ULOG(L_MIN, APP, SRC, "Undefined BkPTmUnit(%d)", static_cast<int>(unit));
  mReloadIntv = unitMsec(unit) == 0 ? 0 : bkPTmGetIntvFromUnitNResolution(unit, resolution);
  if (mReloadIntv == 0) {
    ULOG(L_MIN, APP, SRC, "Invalid Resolution for this Unit. u(%d)/r(%d)", static_cast<int>(unit),
         static_cast<int>(resolution));
    return;
  }
  // Sensor firings per unit. MIN with a 100 ms reload gives 600; 10MSEC with a 2 ms reload gives
  // 5.
  mUnitMultiple = unitMsec(unit) / mReloadIntv;

  BkSensorTimerOpt opt;
  bkSensorTimerOptSetDefault(&opt);
  opt.mHandleTimer = bkPTmUnitTickHandle;
  opt.mInitial = kSensorInitial;
  opt.mReload = mReloadIntv;
  opt.mUserPtr = this;
  opt.mRepeatNum = 0;
  opt.mMinGuardTime = kSensorMinGuard;
  opt.mGuardNum = kSensorGuardNum;
  // Without its sensor no timer of the set would ever fire.
  BkRtn rtn = bkWorldRegister(world, &opt, &mSensorTimer);
  if (rtn != bkRtn_SUCCESS || mSensorTimer == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkWorldRegister(BkSensorTimer) Fail. rtn(%d:%s)", static_cast<int>(rtn),
         bkUtilRtn2Str(rtn));
    mSensorTimer = nullptr;
    return;
  }
  // Registered disabled. bkPTmInternalSet enables the sensor when a timer is set, and the pass
  // disables it again when no record is left.
  bkSensorTimerDisable(mSensorTimer);
  mIsValid = uTrue;
}

BkPTmEntity::~BkPTmEntity() {
  delete mTickArray;
  mTickArray = nullptr;
  // The element objects are owned through the pointer table; the tick table only lists ticks.
  if (mElePtrArray != nullptr) {
    for (xui32 i = 0; i < mElePtrArray->mMaxEleNum; ++i) {
      BkPTmElePtrArrayEle* slot = mElePtrArray->mArray[i];
      if (slot == nullptr || slot->mIsUsed != uTrue) continue;
      delete slot->mObj;
      slot->mObj = nullptr;
    }
    delete mElePtrArray;
    mElePtrArray = nullptr;
  }
  delete mTmUID;
  mTmUID = nullptr;
  delete mTmData;
  mTmData = nullptr;
  if (mSensorTimer != nullptr) bkWorldUnregister(mWorld, mSensorTimer);
  mSensorTimer = nullptr;
}

BkPTmEle* BkPTmEntity::mFindEle(xui32 tick) {
  BkPTmEle** pEle = nullptr;
  // Null when the tick has no element.
  if (mElePtrArray->mFind(tick, &pEle, nullptr) != uTrue) return nullptr;
  return *pEle;
}

// Places the element in two tables. mElePtrArray finds it by tick; mTickArray lists the ticks the
// count-down visits. The slot index is kept so mDestroyTick can free it. If the second insert
// fails, the first is undone. isCreateTick only chooses the log text.
BkPTmEle* BkPTmEntity::mAddEle(xui32 tick, xui32 poolLen, xui32 growSize, xui32 eleNum, xi32 growNum,
                               Boolean isCreateTick) {
  BkPTmEle* ele = new (std::nothrow) BkPTmEle(this, tick, mUnitMultiple, poolLen, growSize, eleNum, growNum, uTrue);
  if (ele == nullptr || ele->mIsValid != uTrue) {
    if (isCreateTick == uTrue)
      ULOG(L_MIN, APP, SRC, "new BkPTmEle(%d,%d,%d,%d) is Not Valid", static_cast<int>(tick),
           static_cast<int>(poolLen), static_cast<int>(growSize), static_cast<int>(eleNum));
    else
      ULOG(L_MIN, APP, SRC, "new BkPTmEle(%d,%d,%d,%d,%d,%d) is Not Valid", static_cast<int>(tick),
           static_cast<int>(mUnitMultiple), static_cast<int>(poolLen), static_cast<int>(growSize),
           static_cast<int>(eleNum), static_cast<int>(growNum));
    delete ele;
    return nullptr;
  }
  BkPTmEle* value = ele;
  if (mElePtrArray->mISet(&value, tick, nullptr, uFalse) == nullptr) {
    if (isCreateTick == uTrue)
      ULOG(L_MIN, APP, SRC, "entity->mPTmElePtrArray->mISet(%d) Fail", static_cast<int>(tick));
    else
      ULOG(L_MIN, APP, SRC, "entity->mPTmElePtrArray->mISet(%d) Fail. err(%s)", static_cast<int>(tick),
           errorData.string);
    delete ele;
    return nullptr;
  }
  xui32 tickValue = tick;
  xui32 slot = 0;
  if (mTickArray->mSet(&tickValue, nullptr, &slot) == nullptr) {
    ULOG(L_MIN, APP, SRC, "entity->mTickArray->mSet(%d) Fail. err(%s)", static_cast<int>(tick), errorData.string);
    mElePtrArray->mReset(tick);
    delete ele;
    return nullptr;
  }
  ele->mTickArrayIdx = slot;
  return ele;
}

// With a 100 ms reload, changing to 10MSEC is refused and changing to SEC sets the multiple to 10.
// Only elements made afterwards use the new multiple, because mGivenTick is fixed when an element
// is built.
Boolean BkPTmEntity::mChangeUnit(BkPTmUnit unit) {
  const xui32 len = unitMsec(unit);
  if (len == 0) {
    ULOG(L_MIN, APP, SRC, "Undefined BkPTmUnit(%d)", static_cast<int>(unit));
    return uFalse;
  }
  // A unit counts in firings of the set's own sensor; one shorter than a
  // firing cannot be counted.
  if (mReloadIntv == 0 || len < mReloadIntv) {
    ULOG(L_MIN, APP, SRC, "BkPTmUnit(%s) is shorter than the reload interval(%d)", bkPTmBkPTmUnit2Str(unit),
         static_cast<int>(mReloadIntv));
    return uFalse;
  }
  mUnit = unit;
  mUnitMultiple = len / mReloadIntv;
  return uTrue;
}

Boolean BkPTmEntity::mCreateTick(BkPTmCreateTickPara* para) {
  if (para == nullptr) {
    ULOG(L_MIN, APP, SRC, "Invalid NULL Input for BkPTmEntity::mCreateTicks()");
    return uFalse;
  }
  if (para->mTick == 0) {
    ULOG(L_MIN, APP, SRC, "Invalid (0) tick for BkPTmEntity::mCreateTicks()");
    return uFalse;
  }
  // An existing tick is accepted as it stands, and the given sizes are ignored. The capacity check
  // comes before mArray is read directly.
  if (para->mTick < mElePtrArray->mMaxEleNum && mElePtrArray->mArray[para->mTick]->mIsUsed == uTrue) return uTrue;
  const xui16 dataLen = bkPTmDataLen(para->mPerTmArgSize);
  xui32 poolLen = poolBytes(dataLen, para->mPerTmNum);
  // A per-tick count of 0 gives 0 bytes, so 1024 bytes are used instead.
  if (poolLen == 0) poolLen = 1024;
  const xui32 growRecs = para->mPerGrowNum < 0 ? para->mPerTmNum : static_cast<xui32>(para->mPerGrowNum);
  const xui32 growLen = poolBytes(dataLen, growRecs);
  return mAddEle(para->mTick, poolLen, growLen, para->mPerTmNum, para->mPerGrowNum, uTrue) != nullptr ? uTrue
                                                                                                     : uFalse;
}

Boolean BkPTmEntity::mDestroyTick(xui32 tick) {
  if (tick == 0) {
    ULOG(L_MIN, APP, SRC, "Invalid (0) tick for BkPTmEntity::mDestroyTick()");
    return uFalse;
  }
  // Refuses tick 0, an unknown tick, and the element being counted down.
  BkPTmEle* ele = mFindEle(tick);
  if (ele == nullptr) {
    ULOG(L_MIN, APP, SRC, "mElePtrArray->mFind(%d) Fail. err(%s)", static_cast<int>(tick), errorData.string);
    return uFalse;
  }
  // The pool counting down runs the caller's handler: it must outlive it.
  if (ele == mCountingEle) {
    ULOG(L_MIN, APP, SRC, "tick(%d) is being counted down: not destroyed", static_cast<int>(tick));
    return uFalse;
  }
  if (mElePtrArray->mReset(tick) != uTrue)
    ULOG(L_MIN, APP, SRC, "entity->mPTmElePtrArray->mReset(%d) Fail", static_cast<int>(tick));
  if (mTickArray->mReset(ele->mTickArrayIdx) != uTrue)
    ULOG(L_MIN, APP, SRC, "mTickArray->mReset(%d,%d) Fail. err(%s)", static_cast<int>(ele->mTickArrayIdx),
         static_cast<int>(tick), errorData.string);
  // The timers of the tick go with its pool: their ids are free again, so a
  // later cancel cannot reach a record of a tick made anew.
  std::vector<xi32> ids;
  BkPTmID* id = nullptr;
  xi32 uid = 0;
  // The ids are gathered first and released afterwards, so the id table is not changed while mNext
  // walks it.
  mTmUID->mRewind();
  while (mTmUID->mNext(&id, &uid, nullptr) == uTrue) {
    if (id->mTick == static_cast<xi32>(tick)) ids.push_back(uid);
  }
  for (xi32 u : ids) releaseId(this, static_cast<xui32>(u));
  // The element's pending records go with its pool, and their handlers never run.
  delete ele;
  return uTrue;
}

BkPTmEntity* bkPTmOpen(BkWorld* world, BkPTmUnit unit, xui32 totalTmNum, xui32 perTmNum, xui32 perTmArgSize,
                       xi32 totalGrowNum, xi32 perGrowNum, xi32 resolution) {
  BkPTmEntity* entity = new (std::nothrow)
      BkPTmEntity(world, unit, totalTmNum, perTmNum, perTmArgSize, totalGrowNum, perGrowNum, resolution);
  if (entity == nullptr || entity->mIsValid != uTrue) {
    ULOG(L_MIN, APP, SRC, "new BkPTmEntity() Fail");
    // Runs the destructor on a half-built set too.
    delete entity;  // what the construction built goes with it
    return nullptr;
  }
  return entity;
}

void bkPTmClose(BkPTmEntity* entity) {
  if (entity == nullptr) {
    ULOG(L_MIN, APP, SRC, "Invalid NULL Input for bkPTmClose()");
    return;
  }
  // Asked for by a handler: the pool in use must outlive the pass.
  if (entity->mInPass == uTrue) {
    entity->mCloseRequested = uTrue;
    return;
  }
  // Outside a pass, the set, its sensor and all pending timers go at once.
  delete entity;
}

// ---------------------------------------------------------------------------
// Setting and cancelling

xui32 bkPTmSet(BkPTmEntity* entity, xui32 tick, xui32 repeatNum, void* userPtr, void* arg, xui16 argSize,
               BkPTmHandle pTmHandle, BkPTm* bkPTm) {
  (void)bkPTm;
  if (entity == nullptr) {
    ULOG(L_MIN, APP, SRC, "Invalid NULL Input for bkPTmSet()");
    return 0;
  }
  // A repeatNum of 0 becomes -1, a timer with no end: the expiry only counts down positive values,
  // so -1 stays and rearms while the handler returns uTrue. With 3, the handler sees 2, then 1,
  // then 0, and the timer ends after the third firing.
  const xi32 count = repeatNum == 0 ? -1 : clampI32(repeatNum);
  xui32 uid = bkPTmInternalSet(entity, tick, count, userPtr, arg, argSize, pTmHandle);
  if (uid == 0) {
    ULOG(L_MIN, APP, SRC, "bkPTmInternalSet(%d) Fail", static_cast<int>(tick));
    return 0;
  }
  return uid;
}

// The count is already in the -1 or positive form. The element for the tick is made on demand with
// the set's default sizes. Returns the timer id, or 0 on failure.
xui32 bkPTmInternalSet(BkPTmEntity* entity, xui32 tick, xi32 repeatNum, void* userPtr, void* arg, xui16 argSize,
                       BkPTmHandle pTmHandle) {
  if (entity == nullptr) return 0;
  if (tick == 0) {
    ULOG(L_MIN, APP, SRC, "Invalid tick(%d) or repeatNum(%d) for bkPTmSet()", static_cast<int>(tick),
         static_cast<int>(repeatNum));
    return 0;
  }
  if (pTmHandle == nullptr) {
    ULOG(L_MIN, APP, SRC, "Invalid NULL pTmHandle for bkPTmSet() tick(%d)", static_cast<int>(tick));
    return 0;
  }
  BkPTmEle* ele = nullptr;
  BkPTmElePtrArray* eles = entity->mElePtrArray;
  // The capacity is checked before mArray is read directly.
  if (tick < eles->mMaxEleNum && eles->mArray[tick]->mIsUsed == uTrue) {
    ele = entity->mFindEle(tick);
    if (ele == nullptr) {
      ULOG(L_MIN, APP, SRC, "entity->mPTmElePtrArray->mFind(%d) Fail", static_cast<int>(tick));
      return 0;
    }
  } else {
    const xui32 poolLen = entity->mTmPoolLen == 0 ? 1024 : entity->mTmPoolLen;
    ele = entity->mAddEle(tick, poolLen, static_cast<xui32>(entity->mPerGrowLen < 0 ? 0 : entity->mPerGrowLen),
                          entity->mPerTmNum, entity->mPerGrowNum, uFalse);
    if (ele == nullptr) return 0;
  }
  if (ele->mIsActive != uTrue) {
    ULOG(L_MIN, APP, SRC, "pTmEle(%d) is Not Active(%d)", static_cast<int>(tick), static_cast<int>(ele->mIsActive));
    return 0;
  }
  // Checked after the element is made, so a refused set can still leave a new tick behind.
  if (argSize > BK_PTM_MAX_ARG_SIZE) {
    ULOG(L_MIN, APP, SRC, "Too Big argSize (%d)/(%d)", static_cast<int>(argSize),
         static_cast<int>(BK_PTM_MAX_ARG_SIZE));
    return 0;
  }
  BkPTmUID* ids = entity->mTmUID;
  xi32 uid = 0;
  if (ids->mGetNextEntryId(&uid) != uTrue) {
    ULOG(L_MIN, APP, SRC,
         "entity->mTmUID->mGetNextEntryId() tick(%d) Fail mMaxBucketNum(%d) mHoldBucket(%d) mLastBucket(%d) "
         "err(%s)mGrowNum(%d)",
         static_cast<int>(tick), static_cast<int>(ids->mMaxBucketNum), static_cast<int>(ids->mHoldBucket),
         static_cast<int>(ids->mLastBucket), errorData.string, static_cast<int>(ids->mGrowNum));
    return 0;
  }
  // The record is assembled in the set's one scratch record, then handed to mSetPayload together
  // with its expiry handler.
  BkPTmData* data = entity->mTmData;
  data->mRemainRpt = repeatNum;
  data->mEntity = entity;
  data->mPTmHandle = pTmHandle;
  data->mEle = ele;
  data->mUId = static_cast<xui32>(uid);
  data->mUserPtr = userPtr;
  data->mArgSize = argSize;
  if (argSize != 0 && arg != nullptr) memcpy(data->mArg, arg, argSize);
  // Only the fixed fields and argSize argument bytes are stored.
  const xui16 len = recordLen(argSize);
  xi32 poolId = 0;
  if (ele->mPool->mSetPayload(data, len, &poolId, bkGenPoolTtlHandle, 0) != uTrue) {
    ULOG(L_MIN, APP, SRC, "ele->mPool->mSetPayload(%d) Fail", static_cast<int>(len));
    return 0;
  }
  ULOG(L_DEB1, LIBBK, SRC, "pool->mSetPayload() tmID(%d)", static_cast<int>(poolId));
  staticPTmID.mTick = static_cast<xi32>(tick);
  staticPTmID.mId = poolId;
  if (ids->mSet(uid, &staticPTmID, nullptr) == nullptr) {
    ULOG(L_MIN, APP, SRC, "entity->mTmUID->mSet(%d) Fail", static_cast<int>(uid));
    ele->mPool->mCancelPayload(poolId);  // no timer without its id
    return 0;
  }
  // Enabling again is harmless when the sensor already runs.
  bkSensorTimerEnable(entity->mSensorTimer);
  ULOG(L_INFO, LIBBK, SRC, "<bkPTmInternalSet> entity->mSensorTimer->mEnable()");
  ULOG(L_DEB1, LIBBK, SRC, "<bkPTmInternalSet> entity->mTmUID->mSet(%d) OK. (%d)/(%d)", static_cast<int>(uid),
       static_cast<int>(ids->mHoldBucket), static_cast<int>(ids->mMaxBucketNum));
  return static_cast<xui32>(uid);
}

Boolean bkPTmCancel(BkPTmEntity* entity, xui32 uid, BkPTm* bkPTm) {
  // Cleared before any check. A handler that cancels its own timer through its BkPTm stops the
  // rearm even though the cancel itself fails, because the expiry rearms only while mRemainRpt is
  // non-zero.
  if (bkPTm != nullptr) bkPTm->mRemainRpt = 0;
  if (entity == nullptr) {
    ULOG(L_MIN, APP, SRC, "Invalid NULL Input for bkPTmCancel()");
    return uFalse;
  }
  BkPTmUID* ids = entity->mTmUID;
  BkPTmID* id = nullptr;
  if (ids->mFind(static_cast<xi32>(uid), &id, nullptr) != uTrue) {
    ULOG(L_MIN, APP, SRC, "entity->mTmUID->mFind(%d) Fail. err(%s) (%d)/(%d)", static_cast<int>(uid),
         errorData.string, static_cast<int>(ids->mHoldBucket), static_cast<int>(ids->mMaxBucketNum));
    return uFalse;
  }
  // Tick 0 is never set, so it marks an entry that cannot be cancelled.
  if (id->mTick == 0) {
    ULOG(L_MIN, APP, SRC, "ptmID->mTick(0)");
    return uFalse;
  }
  BkPTmEle* ele = entity->mFindEle(static_cast<xui32>(id->mTick));
  if (ele == nullptr) {
    ULOG(L_MIN, APP, SRC, "entity->mElePtrArray->mFind(%d) uid(%d) Fail", static_cast<int>(id->mTick),
         static_cast<int>(uid));
    return uFalse;
  }
  // A timer whose handler runs has left its pool: its old record id may
  // already name another timer's record.
  if (uid == entity->mFiringUId) {
    genErrSet("timer(%u) is being handled", uid);
    ULOG(L_MIN, APP, SRC, "ele->mPool->mCancelPayload(%d) Fail err(%s)", static_cast<int>(id->mId),
         errorData.string);
    return uFalse;
  }
  // The pending record goes first, then the id is freed for reuse.
  if (ele->mPool->mCancelPayload(id->mId) != uTrue) {
    ULOG(L_MIN, APP, SRC, "ele->mPool->mCancelPayload(%d) Fail err(%s)", static_cast<int>(id->mId),
         errorData.string);
    return uFalse;
  }
  ULOG(L_DEB1, LIBBK, SRC, "pool->mCancelPayload(%d) OK", static_cast<int>(id->mId));
  if (ids->mReset(static_cast<xi32>(uid)) != uTrue) {
    ULOG(L_MIN, APP, SRC, "entity->mTmUID->mReset(%d) Fail err(%s)", static_cast<int>(uid), errorData.string);
    return uFalse;
  }
  ULOG(L_DEB1, LIBBK, SRC, "<bkPTmCancel> entity->mTmUID->mReset(%d) OK (%d)/(%d)", static_cast<int>(uid),
       static_cast<int>(ids->mHoldBucket), static_cast<int>(ids->mMaxBucketNum));
  return uTrue;
}

Boolean bkPTmControl(BkPTmEntity* entity, BkPTmCtrl* ctrl) {
  if (entity == nullptr || ctrl == nullptr) {
    ULOG(L_MIN, APP, SRC, "Invalid NULL Input for bkPTmControl()");
    return uFalse;
  }
  switch (ctrl->mCmd) {
    case BkPTmCmdChangeUnit:
      if (entity->mChangeUnit(ctrl->mPara.mUnit) != uTrue) {
        ULOG(L_MIN, APP, SRC, "entity->mChangeUnit() Fail");
        return uFalse;
      }
      return uTrue;
    case BkPTmCmdCreateTick:
      if (entity->mCreateTick(&ctrl->mPara.mCrtTickPara) != uTrue) {
        ULOG(L_MIN, APP, SRC, "entity->mCreateTick() Fail");
        return uFalse;
      }
      return uTrue;
    case BkPTmCmdDestroyTick:
      if (entity->mDestroyTick(ctrl->mPara.mDstTickPara) != uTrue) {
        ULOG(L_MIN, APP, SRC, "entity->mDestroyTick() Fail");
        return uFalse;
      }
      return uTrue;
    case BkPTmCmdGetUnit:
      // The current unit is written back into ctrl.
      ctrl->mPara.mUnit = entity->mUnit;
      return uTrue;
  }
  // The switch has no default, so an unknown command ends here.
  ULOG(L_MIN, APP, SRC, "Undefine cmd(%d) for bkPTmControl()", static_cast<int>(ctrl->mCmd));
  return uFalse;
}

// ---------------------------------------------------------------------------
// Count-down and expiry

void bkPTmUnitTickHandle(BkWorld* pWorld, BkSensorTimer* sensor) {
  (void)pWorld;
  // The set's sensor handler. On each firing, every active element's pool counts down once through
  // mHandleTtl, which calls bkGenPoolTtlHandle for each record that expires.
  if (sensor == nullptr) {
    ULOG(L_MIN, APP, SRC, "Invalid NULL Input for sensor");
    return;
  }
  void* user = nullptr;
  bkSensorTimerGetUserPtr(sensor, &user);
  if (user == nullptr) {
    ULOG(L_MIN, APP, SRC, "Invalid NULL mUserPtr from BkSensorTimer");
    return;
  }
  BkPTmEntity* entity = static_cast<BkPTmEntity*>(user);
  // While set, bkPTmClose only records the request, so the set cannot be deleted under the loop.
  entity->mInPass = uTrue;
  // Handlers may add ticks: the table and its bound are read again each time.
  for (xui32 i = 0; entity->mCloseRequested != uTrue; ++i) {
    BkPTmTickArray* ticks = entity->mTickArray;
    if (i >= ticks->mMaxEleId || i >= ticks->mMaxEleNum) break;
    BkPTmTickArrayEle* slot = ticks->mArray[i];
    if (slot->mIsUsed != uTrue) continue;
    BkPTmEle* ele = entity->mFindEle(slot->mObj);
    if (ele == nullptr || ele->mIsActive != uTrue) continue;
    // Marks the element being counted down, so mDestroyTick from a handler refuses to delete its
    // pool.
    entity->mCountingEle = ele;
    Boolean ok = ele->mPool->mHandleTtl();
    entity->mCountingEle = nullptr;
    if (ok != uTrue)
      ULOG(L_MIN, APP, SRC, "ele->mPool->mHandleTtl() tick(%d) mMaxTTL(%d) Fail (%s)",
           static_cast<int>(ele->mGivenTick), static_cast<int>(ele->mPool->mMaxTTL), errorData.string);
  }
  entity->mInPass = uFalse;
  // A close asked for by a handler is carried out once no pool is in use.
  if (entity->mCloseRequested == uTrue) {
    delete entity;
    return;
  }
  if (!anyRecordHeld(entity)) {
    // Nothing is pending, so the sensor stops firing until the next bkPTmSet enables it.
    bkSensorTimerDisable(entity->mSensorTimer);
    ULOG(L_INFO, LIBBK, SRC, "bkPTmUnitTickHandle : entity->mSensorTimer->mDisable()");
  }
}

// Expiry of one record, which has already left its pool. It runs the handler, then either rearms
// the timer in the same pool or frees its id.
void bkGenPoolTtlHandle(void* payload, xui16 plen, GenPool* pool) {
  if (payload == nullptr) {
    ULOG(L_MIN, APP, SRC, "Invalid NULL Input for bkGenPoolTtlHandle()");
    return;
  }
  // The bounds are checked before the copy, so it fits staticPTmData. The exact length check
  // follows on the copied mArgSize.
  if (plen < BK_PTM_DATA_HEAD_SIZE || plen > sizeof(BkPTmData)) {
    ULOG(L_MIN, APP, SRC, "payload Len is not consistent(%d)/(%d)", static_cast<int>(plen),
         static_cast<int>(plen < BK_PTM_DATA_HEAD_SIZE ? BK_PTM_DATA_HEAD_SIZE : sizeof(BkPTmData)));
    return;
  }
  // Copied out first, because the handler may set timers that reuse the pool's space and the
  // shared scratch record.
  memcpy(static_cast<void*>(&staticPTmData), payload, plen);
  const xui16 expect = staticPTmData.mGetPTmDataLen();
  if (plen != expect) {
    ULOG(L_MIN, APP, SRC, "payload Len is not consistent(%d)/(%d)", static_cast<int>(plen), static_cast<int>(expect));
    return;
  }
  BkPTmEntity* entity = staticPTmData.mEntity;
  // A set being closed runs no further handler.
  if (entity == nullptr || entity->mCloseRequested == uTrue) return;
  // Only positive counts go down; -1 stays for a timer with no end.
  if (staticPTmData.mRemainRpt > 0) --staticPTmData.mRemainRpt;
  staticBkPTm.mEle = staticPTmData.mEle;
  staticBkPTm.mTmID = staticPTmData.mUId;
  staticBkPTm.mRemainRpt = staticPTmData.mRemainRpt;
  staticBkPTm.mUserPtr = staticPTmData.mUserPtr;
  staticBkPTm.mArg = staticPTmData.mArg;
  staticBkPTm.mArgSize = static_cast<xui16>(staticPTmData.mArgSize);

  const xui32 uid = staticPTmData.mUId;
  // Marks this id so bkPTmCancel refuses it while its handler runs. 0 is never a valid id, since
  // bkPTmSet uses 0 for failure.
  entity->mFiringUId = uid;
  Boolean again = staticPTmData.mPTmHandle != nullptr ? staticPTmData.mPTmHandle(&staticBkPTm) : uFalse;
  entity->mFiringUId = 0;
  if (entity->mCloseRequested == uTrue) return;  // everything goes at the end of the pass

  // Rearms only when the handler returns uTrue and the count is not yet 0.
  if (again == uTrue && staticBkPTm.mRemainRpt != 0) {
    BkPTmID* id = nullptr;
    if (entity->mTmUID->mFind(static_cast<xi32>(uid), &id, nullptr) != uTrue) {
      ULOG(L_MIN, APP, SRC, "entity->mTmUID->mFind(%d) Fail holdUID(%d)", static_cast<int>(uid),
           static_cast<int>(entity->mTmUID->mHoldBucket));
      return;
    }
    // A record whose element no longer owns this pool is not rearmed.
    if (staticPTmData.mEle == nullptr || pool != staticPTmData.mEle->mPool) {
      ULOG(L_MIN, APP, SRC, "poo is not same to gpool");
      releaseId(entity, uid);  // the timer ends: its id is free again
      return;
    }
    xi32 poolId = 0;
    if (pool->mSetPayload(&staticPTmData, plen, &poolId, bkGenPoolTtlHandle, 0) != uTrue) {
      ULOG(L_MIN, APP, SRC, "ele->mPool->mSetPayload() Fail");
      releaseId(entity, uid);
      return;
    }
    // The id now names the new record, so a later cancel reaches it.
    id->mId = poolId;
    return;
  }
  // A finished or declined timer frees its id.
  releaseId(entity, uid);
}

// ---------------------------------------------------------------------------
// Growth notices

void bkPTmPoolGrowNotifyFn(void* gen, int oldSize) {
  if (gen == nullptr) {
    ULOG(L_MIN, APP, SRC, "Invalid NULL for bkPTmPoolGrowNotifyFn()");
    return;
  }
  GenPool* pool = static_cast<GenPool*>(gen);
  // Logged at L_CRIT whenever a tick pool grows.
  ULOG(L_CRIT, APP, SRC, "GenPool(%s) grow (%d)->(%d) cur_pcount=%d", pool->mLable, oldSize,
       static_cast<int>(pool->mQueueSize), static_cast<int>(pool->mCurPCount));
}

void bkPTmUIDGrowNotifyFn(void* gen, int oldNum) {
  if (gen == nullptr) {
    ULOG(L_MIN, APP, SRC, "Invalid NULL for bkPTmUIDGrowNotifyFn()");
    return;
  }
  BkPTmUID* uid = static_cast<BkPTmUID*>(gen);
  // Logged at L_CRIT whenever a set's id table grows.
  ULOG(L_CRIT, APP, SRC, "%s Grow (%d)->(%d)", uid->mLable, oldNum, static_cast<int>(uid->mMaxBucketNum));
}
