// Sensors: their records and option defaults, registration and
// unregistration on the world, enable, disable and the small getters.
#include <signal.h>

#include <cstring>
#include <initializer_list>

#include "BkPoll.h"
#include "BkWorldPriv.h"

using namespace bkworld;

namespace {

// Signals that have ever had a sensor: one process-wide set (bit = signal mod
// 32) to which registrations only add.
xui32 s_caughtSignals = 0;

// Blocks every signal that may run a sensor handler while the signal array
// changes, so that the handler never walks an array in mid-update. The
// synchronous fault signals stay open: blocking them would turn a fault into
// an immediate kill without the crash dump.
class SigArrayGuard {
 public:
  // Blocks every blockable signal except the synchronous fault signals and saves the previous mask
  // in mOld. If sigprocmask fails, mOk stays false and the destructor leaves the mask alone, so a
  // failed guard never installs a mask it did not save.
  SigArrayGuard() {
    sigset_t set;
    sigfillset(&set);
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT}) sigdelset(&set, sig);
    mOk = sigprocmask(SIG_BLOCK, &set, &mOld) == 0;
  }
  // Restores the whole saved mask with SIG_SETMASK rather than unblocking the set. A signal that
  // was already blocked before the guard therefore stays blocked afterwards.
  ~SigArrayGuard() {
    if (mOk) sigprocmask(SIG_SETMASK, &mOld, nullptr);
  }

 private:
  // The signal mask in force when the guard was built; only meaningful when mOk is true.
  sigset_t mOld;
  // True only when the blocking call succeeded.
  bool mOk;
};

// A world with neither an epoll nor a poll back end runs on select. Every enable, disable,
// register and unregister below branches on this test.
bool isSelectWorld(BkWorld* w) { return w->sSensorDevPoll == nullptr && w->sSensorPoll == nullptr; }

// Tells a poll world's descriptor-event function the interest of a pair.
void tellPollFdEvt(BkWorld* w, int fd, short events, BkSensorRW* rw) {
  // Without a registered descriptor-event function there is nothing to tell. The pollfd is built
  // on the stack with revents 0 and lives only for the call.
  if (w->sPollFdEvtFn == nullptr) return;
  pollfd p;
  p.fd = fd;
  p.events = events;
  p.revents = 0;
  w->sPollFdEvtFn(&p, rw);
}

// Builds the interest from the pair's sensors: read only gives 1, write only gives 4, both give 5,
// an empty pair gives 0.
short pairEvents(const BkSensorRW* rw) {
  short ev = 0;
  if (rw->mSensorRd != nullptr) ev |= BK_POLL_IN;
  if (rw->mSensorWr != nullptr) ev |= BK_POLL_OUT;
  return ev;
}

// A descriptor whose sensors all left the back end through disable keeps an
// empty record; once its last sensor is unregistered the record goes too, so
// that the descriptor number can be registered again after it is reused.
void dropEmptyRecord(BkWorld* w, int fd) {
  // Only a record with neither a read nor a write sensor is deleted; a record that still holds the
  // other direction's sensor is left in place.
  if (w->sSensorDevPoll != nullptr) {
    BkSensorRW* rw = w->sSensorDevPoll->mFindPair(fd);
    if (rw != nullptr && rw->mSensorRd == nullptr && rw->mSensorWr == nullptr)
      w->sSensorDevPoll->mDel(fd, nullptr, nullptr);
  } else if (w->sSensorPoll != nullptr) {
    BkSensorRW* rw = w->sSensorPoll->mFindPair(fd);
    // On the poll back end mDel fills oevt. The event function is told only when the delete
    // succeeded, and it gets the same pair pointer that was found before the delete.
    short oevt = 0;
    if (rw != nullptr && rw->mSensorRd == nullptr && rw->mSensorWr == nullptr &&
        w->sSensorPoll->mDel(fd, nullptr, nullptr, &oevt) == uTrue)
      tellPollFdEvt(w, fd, oevt, rw);
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Records

BkSensorSig::BkSensorSig() : mId(0), mHandleSig(nullptr), mSignal(0), mUserPtr(nullptr) {}

// mId stays 0 until sRegister stores the sensor and replaces it with the array slot index.
BkSensorSig::BkSensorSig(BkSensorHandleSig handler, uint8_t signal, void* userPtr)
    : mId(0), mHandleSig(handler), mSignal(signal), mUserPtr(userPtr) {}

BkSensorTimer::BkSensorTimer() {
  // Every field not set below starts at zero, including the world pointer, handler, user pointer
  // and repeat counts.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  mId = BK_SENSOR_NO_ID;
  // A default timer fires first after 100 ms and then every 100 ms.
  mInitial = 100;
  mReload = 100;
  mReloadTimeVal = msToTv(100);
  // A fresh slot may be made before any world exists.
  mNextTo = mainEventTime(nullptr) + msToTv(100);
  mEnabled = 1;
  // The guard value is the minimum guard time plus one reload: 3000 + 100 gives 3100 ms.
  mMinGuardTime = 3000;
  mGuardTimeVal = msToTv(3100);
  mGuardNum = 3;
}

BkSensorTimer::BkSensorTimer(BkWorld* world, BkSensorHandleTimer handler, xui32 initial,
                             xui32 reload, void* userPtr, xui32 repeatNum, xui32 minGuardTime,
                             xui32 guardNum) {
  // As in the default constructor, every field not assigned below starts at zero.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  mWorld = world;
  mId = BK_SENSOR_NO_ID;
  mHandleTimer = handler;
  mInitial = initial;
  mReload = reload;
  mRepeatNum = repeatNum;
  // mRemainNum starts equal to mRepeatNum; with the option default of 0 both are 0.
  mRemainNum = repeatNum;
  mUserPtr = userPtr;
  mReloadTimeVal = msToTv(reload);
  // The first expiry uses the initial delay, not the reload: initial 500 puts mNextTo half a
  // second after the time mainEventTime gives for this world.
  mNextTo = mainEventTime(world) + msToTv(initial);
  mIsAdjust = 0;
  mEnabled = 1;
  mMinGuardTime = minGuardTime;
  // Guard value = minimum guard time + reload; minGuardTime 3000 with reload 200 gives 3200 ms.
  mGuardTimeVal = msToTv(minGuardTime) + mReloadTimeVal;
  mGuardNum = guardNum;
}

// Re-enabling restarts the period from the current event time using the reload, not the initial
// delay: reload 250 puts the next expiry 250 ms after the world's eventTime, or after
// mainEventTime(nullptr) when the timer has no world.
void BkSensorTimer::mEnable() {
  timeval base = mWorld != nullptr ? mWorld->eventTime : mainEventTime(nullptr);
  mNextTo = base + mReloadTimeVal;
  mEnabled = 1;
}

// Only the flag changes. mNextTo is left stale because mEnable recomputes it.
void BkSensorTimer::mDisable() { mEnabled = 0; }

// In an epoll or poll world a reload below 2 is raised to 2 with a log. A select world keeps 1. A
// reload of 0 never gets here through bkSensorTimerChangeReload.
void BkSensorTimer::mChangeReload(xui32 reload) {
  if (mWorld != nullptr && !isSelectWorld(mWorld) && reload < 2) {
    ULOG(L_INFO, LIBBK, SRC, "the minimum reload(%d) value is 2", static_cast<int>(reload));
    reload = 2;
  }
  mReload = reload;
  // The guard grows with the reload. With mGuardNum 3 and reload 2000, guard is 6000 > 3000, so
  // both the minimum and the guard value become 6000 ms. When guard is not larger, both fields
  // keep their earlier values.
  xui32 guard = mGuardNum * reload;
  if (mMinGuardTime < guard) {
    mMinGuardTime = guard;
    mGuardTimeVal = msToTv(guard);
  }
  // A new reload also restarts the period from now, like mEnable.
  mReloadTimeVal = msToTv(reload);
  timeval base = mWorld != nullptr ? mWorld->eventTime : mainEventTime(nullptr);
  mNextTo = base + mReloadTimeVal;
}

// A detached read sensor: no world, descriptor -1, priority 1, enabled, and no pair in any back
// end.
BkSensorRdFd::BkSensorRdFd()
    : mWorld(nullptr),
      mId(BK_SENSOR_NO_ID),
      mHandleRdFd(nullptr),
      mHandleCleanRdFd(nullptr),
      mFd(-1),
      mPri(1),
      mEnabled(1),
      mUserPtr(nullptr),
      mSensorRW(nullptr) {}

BkSensorRdFd::BkSensorRdFd(BkWorld* world, BkSensorHandleRdFd handler, xi32 fd, uint8_t pri,
                           void* userPtr, BkSensorHandleCleanRdFd cleanHandler)
    : mWorld(world),
      mId(BK_SENSOR_NO_ID),
      mHandleRdFd(handler),
      mHandleCleanRdFd(cleanHandler),
      mFd(fd),
      mPri(pri),
      mEnabled(1),
      mUserPtr(userPtr),
      mSensorRW(nullptr) {}

// In an epoll or poll world a non-null mSensorRW means the sensor is already in the back end, so a
// repeated enable does nothing. A failed back-end enable is only logged and leaves mSensorRW null,
// so the next call tries again. mEnabled is not touched on these paths.
void BkSensorRdFd::mEnable() {
  BkWorld* w = mWorld;
  if (w == nullptr) return;
  if (w->sSensorDevPoll != nullptr) {
    if (mSensorRW == nullptr) {
      mSensorRW = w->sSensorDevPoll->mEnableSensor(mFd, this, nullptr);
      if (mSensorRW == nullptr)
        ULOG(L_MIN, LIBBK, SRC,
             "<BkSensorRdFd::mEnable> mSensorRW = BkWorld::sSensorDevPoll->mEnableSensor(%d) Fail", mFd);
    }
    return;
  }
  if (w->sSensorPoll != nullptr) {
    if (mSensorRW == nullptr) {
      mSensorRW = w->sSensorPoll->mEnableSensor(mFd, this, nullptr);
      if (mSensorRW == nullptr)
        ULOG(L_MIN, LIBBK, SRC, "<BkSensorRdFd::mEnable> mSensorRW = BkWorld::sSensorPoll->mEnableSensor(%d) Fail",
             mFd);
    }
    return;
  }
  // A select world silently ignores descriptors outside its set size, which keeps FD_SET inside
  // the fd_set.
  if (mFd < 0 || mFd >= BK_WORLD_SELECT_FD_MAX) return;
  FD_SET(mFd, &w->sRdFdBits);
  // Keeps sRdFdMaxFd at least as high as every enabled descriptor.
  if (mFd > w->sRdFdMaxFd) w->sRdFdMaxFd = mFd;
  mEnabled = 1;
}

// In an epoll or poll world, disable takes the sensor out of the back end. On success the pair
// pointer is cleared so that mEnable adds the sensor again. On failure the pointer is kept and
// only a log records it.
void BkSensorRdFd::mDisable() {
  BkWorld* w = mWorld;
  if (w != nullptr && !isSelectWorld(w)) {
    if (mSensorRW == nullptr) return;
    Boolean ok = w->sSensorDevPoll != nullptr ? w->sSensorDevPoll->mDisableSensor(mFd, this, nullptr)
                                              : w->sSensorPoll->mDisableSensor(mFd, this, nullptr);
    if (ok == uTrue)
      mSensorRW = nullptr;
    else
      ULOG(L_MIN, LIBBK, SRC, "<BkSensorRdFd::mDisable> mDisableSensor(%d) Fail", mFd);
    return;
  }
  // A select world only drops the flag and marks the read set for redo; the bit itself is not
  // cleared here.
  mEnabled = 0;
  if (w != nullptr) w->sRdFdRedoFds = uTrue;
}

// mEnableIdx -1 means the sensor holds no slot in the world's write-enable array.
BkSensorWrFd::BkSensorWrFd()
    : mWorld(nullptr),
      mId(BK_SENSOR_NO_ID),
      mHandleWrFd(nullptr),
      mHandleCleanWrFd(nullptr),
      mFd(-1),
      mEnableIdx(-1),
      mPri(1),
      mEnabled(1),
      mUserPtr(nullptr),
      mSensorRW(nullptr) {}

BkSensorWrFd::BkSensorWrFd(BkWorld* world, BkSensorHandleWrFd handler, xi32 fd, uint8_t pri,
                           void* userPtr, BkSensorHandleCleanWrFd cleanHandler)
    : mWorld(world),
      mId(BK_SENSOR_NO_ID),
      mHandleWrFd(handler),
      mHandleCleanWrFd(cleanHandler),
      mFd(fd),
      mEnableIdx(-1),
      mPri(pri),
      mEnabled(1),
      mUserPtr(userPtr),
      mSensorRW(nullptr) {}

// In epoll and poll worlds this follows the read sensor's logic: a held pair makes enable a no-op,
// and a failure is only logged.
void BkSensorWrFd::mEnable() {
  BkWorld* w = mWorld;
  if (w == nullptr) return;
  if (!isSelectWorld(w)) {
    if (mSensorRW != nullptr) return;
    mSensorRW = w->sSensorDevPoll != nullptr ? w->sSensorDevPoll->mEnableSensor(mFd, nullptr, this)
                                             : w->sSensorPoll->mEnableSensor(mFd, nullptr, this);
    if (mSensorRW == nullptr) ULOG(L_MIN, LIBBK, SRC, "<BkSensorWrFd::mEnable> mEnableSensor(%d) Fail", mFd);
    return;
  }
  // Priorities above 1 would index past the two-entry per-priority arrays, and descriptors outside
  // the select range would leave the fd_set, so both return without change.
  if (mPri > 1 || mFd < 0 || mFd >= BK_WORLD_SELECT_FD_MAX) return;
  FD_SET(mFd, &w->sWrFdBits);
  if (mFd > w->sWrFdMaxFd) w->sWrFdMaxFd = mFd;
  mEnabled = 1;
  // The enable array stores the sensor's mId. A slot is taken only when none is held, so repeated
  // enables never add duplicate entries. The returned index is kept so that mDisable can free
  // exactly that slot.
  if (mEnableIdx < 0 && w->sWrFdEnableArray[mPri] != nullptr) {
    GenUInt slot(mId);
    xui32 idx = 0;
    if (w->sWrFdEnableArray[mPri]->mSet(&slot, nullptr, &idx) == nullptr)
      ULOG(L_CRIT, APP, SRC, "ERROR:BkWorld::sWrFdEnableArray[%d]->mSet(%d) Fail. err(%s)",
           static_cast<int>(mPri), static_cast<int>(mId), errorData.string);
    else
      mEnableIdx = static_cast<xi32>(idx);
  }
}

// In epoll and poll worlds this mirrors the read sensor's disable: the pair pointer is cleared
// only when the back end accepts.
void BkSensorWrFd::mDisable() {
  BkWorld* w = mWorld;
  if (w != nullptr && !isSelectWorld(w)) {
    if (mSensorRW == nullptr) return;
    Boolean ok = w->sSensorDevPoll != nullptr ? w->sSensorDevPoll->mDisableSensor(mFd, nullptr, this)
                                              : w->sSensorPoll->mDisableSensor(mFd, nullptr, this);
    if (ok == uTrue)
      mSensorRW = nullptr;
    else
      ULOG(L_MIN, LIBBK, SRC, "<BkSensorWrFd::mDisable> mDisableSensor(%d) Fail", mFd);
    return;
  }
  // In a select world the flag drops even without a world. The write set redo and the enable slot
  // need one.
  mEnabled = 0;
  if (w == nullptr) return;
  w->sWrFdRedoFds = uTrue;
  if (mEnableIdx >= 0 && mPri <= 1 && w->sWrFdEnableArray[mPri] != nullptr) {
    // The index is reset to -1 only when the slot was really freed. After a failure the sensor
    // still points at its old slot.
    if (w->sWrFdEnableArray[mPri]->mReset(static_cast<xui32>(mEnableIdx)) == uTrue)
      mEnableIdx = -1;
    else
      ULOG(L_CRIT, APP, SRC, "ERROR:sWrFdEnableArray[%d]->mReset(%d) Fail. err(%s)",
           static_cast<int>(mPri), static_cast<int>(mEnableIdx), errorData.string);
  }
}

// Two flags start differently: mEnabled is 1 while mIsEnable is uFalse.
BkSensorStFd::BkSensorStFd()
    : mWorld(nullptr),
      mId(BK_SENSOR_NO_ID),
      mHandleStFd(nullptr),
      mFd(-1),
      mPri(1),
      mEnabled(1),
      mIsEnable(uFalse),
      mUserPtr(nullptr) {}

BkSensorStFd::BkSensorStFd(BkWorld* world, BkSensorHandleStFd handler, xi32 fd, uint8_t pri,
                           void* userPtr)
    : mWorld(world),
      mId(BK_SENSOR_NO_ID),
      mHandleStFd(handler),
      mFd(fd),
      mPri(pri),
      mEnabled(1),
      mIsEnable(uFalse),
      mUserPtr(userPtr) {}

// ---------------------------------------------------------------------------
// Registration on the world

BkSensorSig* BkWorld::sRegister(BkSensorSig* sensor) {
  // Signal sensors belong only to the main world g_World. Any other world refuses them.
  if (this != g_World) {
    ULOG(L_MIN, APP, SRC, "BkSensorSig must register to Main-World");
    return nullptr;
  }
  // A sensor without a handler would be called from the signal handler.
  if (sensor->mHandleSig == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sRegisterSig> null handler for signal(%d)", sensor->mSignal);
    return nullptr;
  }
  // Accepts signals 1 to NSIG - 1. 0 is not a signal, and values from NSIG up are out of range.
  if (sensor->mSignal < 1 || sensor->mSignal >= NSIG) {
    ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sRegisterSig> invalid signal(%d)", sensor->mSignal);
    return nullptr;
  }
  if (sSigArray == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sRegisterSig> world has no signal array");
    return nullptr;
  }
  // The guard stays in force until return, so handlers stay blocked through both the array update
  // and the reinstallation loop below.
  SigArrayGuard guard;
  xui32 idx = 0;
  // The pointer mSet returns, not the argument, receives the id and is handed back to the caller.
  BkSensorSig* stored = sSigArray->mSet(sensor, nullptr, &idx);
  if (stored == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR:BkSensorSig[%x,%d] sRegister err(%s)", 0u, 0, errorData.string);
    return nullptr;
  }
  stored->mId = idx;
  // Every stored sensor's signal gets sHandleSignal installed again, not only the new one. Each
  // signal sets bit signal mod 32: SIGINT (2) sets bit 2, while signals 1 and 33 would share bit
  // 1.
  for (xui32 i = 0; i < sSigArray->mMaxEleId; ++i) {
    BkSensorSig* s = slotObj(sSigArray, i);
    if (s == nullptr) continue;
    s_caughtSignals |= 1u << (s->mSignal % 32);
    signal(s->mSignal, BkWorld::sHandleSignal);
  }
  // The world's copy is the process-wide set. Unregistering never clears bits from it and never
  // restores a signal's former disposition.
  sSignals = s_caughtSignals;
  return stored;
}

BkSensorTimer* BkWorld::sRegister(BkSensorTimer* sensor) {
  // Timers have no range checks; any values the constructor set are stored as they are.
  if (sTimerArray == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sRegisterTm> world has no timer array");
    return nullptr;
  }
  xui32 idx = 0;
  BkSensorTimer* stored = sTimerArray->mSet(sensor, nullptr, &idx);
  if (stored == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR:BkSensorTimer[%x,%d] sRegister err(%s)", 0u, 0, errorData.string);
    return nullptr;
  }
  // The slot index becomes mId, which sUnregister later uses to free the slot.
  stored->mId = idx;
  ULOG(L_INFO, LIBBK, SRC, "BkSensorTimer[%x,%d] sRegister", hx(stored), static_cast<int>(idx));
  return stored;
}

BkSensorRdFd* BkWorld::sRegister(BkSensorRdFd* sensor) {
  // The world keeps arrays and maps for priorities 0 and 1 only.
  if (sensor->mPri > 1) {
    ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sRegisterRd> invalid pri(%d) fd(%d)", sensor->mPri,
         sensor->mFd);
    return nullptr;
  }
  // A select world watches descriptors 0..1023 only; anything else would be
  // written outside its descriptor sets.
  if (isSelectWorld(this) && (sensor->mFd < 0 || sensor->mFd >= BK_WORLD_SELECT_FD_MAX)) {
    ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sRegisterRd> fd(%d) out of range(0..%d)", sensor->mFd,
         BK_WORLD_SELECT_FD_MAX - 1);
    return nullptr;
  }
  uint8_t pri = sensor->mPri;
  // Only a select world also needs the descriptor-to-index map. Epoll and poll worlds track
  // descriptors in their back end.
  if (sRdFdArray[pri] == nullptr || (isSelectWorld(this) && sFd2RdArrayIdxArray[pri] == nullptr)) {
    ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sRegisterRd> world has no read array");
    return nullptr;
  }
  xui32 idx = 0;
  BkSensorRdFd* stored = sRdFdArray[pri]->mSet(sensor, nullptr, &idx);
  if (stored == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR:BkSensorRdFd[%x,%d] sRegister err(%s)", 0u, 0, errorData.string);
    return nullptr;
  }
  stored->mId = idx;
  // sRdFdMaxFd is raised in every kind of world, before the back-end branch.
  if (stored->mFd > sRdFdMaxFd) sRdFdMaxFd = stored->mFd;
  // The epoll back end records the sensor in the descriptor's pair. On failure the array slot is
  // released, so the sensor is never half registered.
  if (sSensorDevPoll != nullptr) {
    BkSensorRW* rw = sSensorDevPoll->mAdd(stored->mFd, stored, nullptr);
    if (rw == nullptr) {
      ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sRegisterRd> rw = sSensorDevPoll->mAdd(%d) Fail", stored->mFd);
      sRdFdArray[pri]->mReset(idx);  // a refused sensor keeps no slot
      return nullptr;
    }
    stored->mSensorRW = rw;
    return stored;
  }
  // Poll worlds also skip the select range check, so any descriptor goes to mAdd. After a
  // successful add, the event function gets the pair's full interest: adding a read sensor to a
  // descriptor that already has a write sensor reports 5.
  if (sSensorPoll != nullptr) {
    BkSensorRW* rw = sSensorPoll->mAdd(stored->mFd, stored, nullptr);
    if (rw == nullptr) {
      ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sRegisterRd> rw = sSensorPoll->mAdd(%d) Fail", stored->mFd);
      sRdFdArray[pri]->mReset(idx);
      return nullptr;
    }
    stored->mSensorRW = rw;
    if (rw->mSensorRd == nullptr)
      ULOG(L_WARN, LIBBK, SRC, "<BkWorld::sRegisterRd> invalid NULL rw->mSensorRd for fd(%d)", stored->mFd);
    tellPollFdEvt(this, stored->mFd, pairEvents(rw), rw);
    return stored;
  }
  ULOG(L_INFO, LIBBK, SRC, "BkSensorRdFd[%x,%d] sRegister", hx(stored), static_cast<int>(idx));
  // The hold count rises only when the descriptor had no index yet (-1). Registering fd 7 twice at
  // one priority counts it once, and the map keeps the second slot index.
  if (sFd2RdArrayIdxArray[pri][stored->mFd] < 0) ++sFd2RdArrayIdxArrayHoldNum[pri];
  sFd2RdArrayIdxArray[pri][stored->mFd] = static_cast<xi32>(idx);
  // The bit is set at once because a new sensor starts enabled.
  FD_SET(stored->mFd, &sRdFdBits);
  return stored;
}

BkSensorWrFd* BkWorld::sRegister(BkSensorWrFd* sensor) {
  if (sensor->mPri > 1) {
    ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sRegisterWr> invalid pri(%d) fd(%d)", sensor->mPri,
         sensor->mFd);
    return nullptr;
  }
  if (isSelectWorld(this) && (sensor->mFd < 0 || sensor->mFd >= BK_WORLD_SELECT_FD_MAX)) {
    ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sRegisterWr> fd(%d) out of range(0..%d)", sensor->mFd,
         BK_WORLD_SELECT_FD_MAX - 1);
    return nullptr;
  }
  uint8_t pri = sensor->mPri;
  // The write-enable array is required in every kind of world, though only the select path below
  // uses it.
  if (sWrFdArray[pri] == nullptr || sWrFdEnableArray[pri] == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sRegisterWr> world has no write array");
    return nullptr;
  }
  xui32 idx = 0;
  BkSensorWrFd* stored = sWrFdArray[pri]->mSet(sensor, nullptr, &idx);
  if (stored == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR:BkSensorWrFd[%x,%d] sRegister err(%s)", 0u, 0, errorData.string);
    return nullptr;
  }
  stored->mId = idx;
  ULOG(L_INFO, LIBBK, SRC, "BkSensorWrFd[%x,%d] sRegister", hx(stored), static_cast<int>(idx));
  if (stored->mFd > sWrFdMaxFd) sWrFdMaxFd = stored->mFd;
  // Same back-end handling as for read sensors: a refused add gives the array slot back.
  if (sSensorDevPoll != nullptr) {
    BkSensorRW* rw = sSensorDevPoll->mAdd(stored->mFd, nullptr, stored);
    if (rw == nullptr) {
      ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sRegisterWr> rw = sSensorDevPoll->mAdd(%d) Fail", stored->mFd);
      sWrFdArray[pri]->mReset(idx);  // a refused sensor keeps no slot
      return nullptr;
    }
    stored->mSensorRW = rw;
    return stored;
  }
  if (sSensorPoll != nullptr) {
    BkSensorRW* rw = sSensorPoll->mAdd(stored->mFd, nullptr, stored);
    if (rw == nullptr) {
      ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sRegisterWr> rw = sSensorPoll->mAdd(%d) Fail", stored->mFd);
      sWrFdArray[pri]->mReset(idx);
      return nullptr;
    }
    stored->mSensorRW = rw;
    if (rw->mSensorWr == nullptr)
      ULOG(L_WARN, LIBBK, SRC, "<BkWorld::sRegisterWr> invalid NULL rw->mSensorWr for fd(%d)", stored->mFd);
    tellPollFdEvt(this, stored->mFd, pairEvents(rw), rw);
    return stored;
  }
  // The select path sets the bit first and then takes an enable slot holding the sensor's index.
  FD_SET(stored->mFd, &sWrFdBits);
  GenUInt slot(idx);
  xui32 enIdx = 0;
  if (sWrFdEnableArray[pri]->mSet(&slot, nullptr, &enIdx) == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR:BkWorld::sWrFdEnableArray[%d]->mSet(%d)Fail. err(%s)",
         static_cast<int>(pri), static_cast<int>(idx), errorData.string);
    // Give the slot back and drop the bit at the next pass.
    sWrFdArray[pri]->mReset(idx);
    // The bit was already set, so a redo is requested to drop it along with the released slot.
    sWrFdRedoFds = uTrue;
    return nullptr;
  }
  // Remembers the enable slot so that mDisable and sUnregister can free it.
  stored->mEnableIdx = static_cast<xi32>(enIdx);
  return stored;
}

void BkWorld::sUnregister(BkSensorSig* sensor) {
  // Signal sensors exist only on g_World, as in sRegister.
  if (this != g_World) {
    ULOG(L_MIN, APP, SRC, "BkSensorSig must register to Main-World");
    return;
  }
  // Handlers stay blocked while the slot is freed. The handler installed for the signal and its
  // bit in the process set stay as they are.
  SigArrayGuard guard;
  if (sSigArray != nullptr && sSigArray->mReset(sensor->mId) == uTrue)
    ULOG(L_INFO, LIBBK, SRC, "BkSensorSig sUnregister %d invoked", 1);
  else
    ULOG(L_CRIT, APP, SRC, "ERROR:BkSensorSig sUnregister %d invoked err(%s)", 1, errorData.string);
}

void BkWorld::sUnregister(BkSensorTimer* sensor) {
  // The slot is found only through mId. A sensor never registered, or already unregistered, fails
  // mReset and is logged.
  xui32 id = sensor->mId;
  if (sTimerArray != nullptr && sTimerArray->mReset(id) == uTrue)
    ULOG(L_INFO, LIBBK, SRC, "BkSensorTimer[%x,%d] sUnregister", hx(sensor), static_cast<int>(id));
  else
    ULOG(L_CRIT, APP, SRC, "ERROR:BkSensorTimer[%x,%d] sUnregister err(%s)", hx(sensor),
         static_cast<int>(id), errorData.string);
}

void BkWorld::sUnregister(BkSensorRdFd* sensor) {
  uint8_t pri = sensor->mPri;
  xui32 id = sensor->mId;
  // The priority is checked before it indexes the two-entry arrays.
  if (pri > 1 || sRdFdArray[pri] == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR:BkSensorRdFd[%x,%d] sUnregister err(%s)", hx(sensor),
         static_cast<int>(id), "invalid pri");
    return;
  }
  // In epoll and poll worlds the back-end record goes first. A sensor still holding a pair is
  // deleted through it. A disabled sensor has no pair, so dropEmptyRecord removes the descriptor's
  // record if no sensor is left in it.
  if (sSensorDevPoll != nullptr || sSensorPoll != nullptr) {
    if (sensor->mSensorRW != nullptr) {
      if (sSensorDevPoll != nullptr) {
        if (sSensorDevPoll->mDel(sensor->mFd, sensor, nullptr) != uTrue)
          ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sUnregisterRd> sSensorDevPoll->mDel(%d) Fail", sensor->mFd);
      } else {
        // The pair pointer is read before the delete because mSensorRW is cleared afterwards, and
        // the event function still receives it along with the interest that mDel reports.
        BkSensorRW* former = sensor->mSensorRW;
        short oevt = 0;
        if (sSensorPoll->mDel(sensor->mFd, sensor, nullptr, &oevt) == uTrue)
          tellPollFdEvt(this, sensor->mFd, oevt, former);
        else
          ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sUnregisterRd> sSensorPoll->mDel(%d) Fail", sensor->mFd);
      }
      sensor->mSensorRW = nullptr;
    } else {
      dropEmptyRecord(this, sensor->mFd);
    }
  }
  // When the slot cannot be freed the select map is left untouched, though the back-end removal
  // above has already happened.
  if (sRdFdArray[pri]->mReset(id) != uTrue) {
    ULOG(L_CRIT, APP, SRC, "ERROR:BkSensorRdFd[%x,%d] sUnregister err(%s)", hx(sensor),
         static_cast<int>(id), errorData.string);
    return;
  }
  ULOG(L_INFO, LIBBK, SRC, "BkSensorRdFd[%x,%d] sUnregister", hx(sensor), static_cast<int>(id));
  if (isSelectWorld(this)) {
    sRdFdRedoFds = uTrue;
    // The map entry is cleared only for an in-range descriptor that still has an index. The hold
    // count never drops below zero, so a second unregister changes nothing.
    int fd = sensor->mFd;
    if (fd >= 0 && static_cast<xui32>(fd) < sFd2RdArrayIdxArrayMaxNum &&
        sFd2RdArrayIdxArray[pri] != nullptr && sFd2RdArrayIdxArray[pri][fd] >= 0) {
      sFd2RdArrayIdxArray[pri][fd] = -1;
      if (sFd2RdArrayIdxArrayHoldNum[pri] > 0) --sFd2RdArrayIdxArrayHoldNum[pri];
    }
  }
}

void BkWorld::sUnregister(BkSensorWrFd* sensor) {
  uint8_t pri = sensor->mPri;
  xui32 id = sensor->mId;
  if (pri > 1 || sWrFdArray[pri] == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR:BkSensorWrFd[%x,%d] sUnregister err(%s)", hx(sensor),
         static_cast<int>(id), "invalid pri");
    return;
  }
  // Back-end removal follows the same order as for read sensors.
  if (sSensorDevPoll != nullptr || sSensorPoll != nullptr) {
    if (sensor->mSensorRW != nullptr) {
      if (sSensorDevPoll != nullptr) {
        if (sSensorDevPoll->mDel(sensor->mFd, nullptr, sensor) != uTrue)
          ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sUnregisterWr> sSensorDevPoll->mDel(%d) Fail", sensor->mFd);
      } else {
        BkSensorRW* former = sensor->mSensorRW;
        short oevt = 0;
        if (sSensorPoll->mDel(sensor->mFd, nullptr, sensor, &oevt) == uTrue)
          tellPollFdEvt(this, sensor->mFd, oevt, former);
        else
          ULOG(L_MIN, LIBBK, SRC, "<BkWorld::sUnregisterWr> sSensorPoll->mDel(%d) Fail", sensor->mFd);
      }
      sensor->mSensorRW = nullptr;
    } else {
      dropEmptyRecord(this, sensor->mFd);
    }
  }
  if (sWrFdArray[pri]->mReset(id) == uTrue) {
    ULOG(L_INFO, LIBBK, SRC, "BkSensorWrFd[%x,%d] sUnregister", hx(sensor), static_cast<int>(id));
    // The write set redo is requested only when the slot was really freed.
    sWrFdRedoFds = uTrue;
  } else {
    ULOG(L_CRIT, APP, SRC, "ERROR:BkSensorWrFd[%x,%d] sUnregister err(%s)", hx(sensor),
         static_cast<int>(id), errorData.string);
  }
  // Select worlds release the sensor's write-enable slot as well.
  if (isSelectWorld(this) && sensor->mEnableIdx >= 0 && sWrFdEnableArray[pri] != nullptr) {
    GenUInt* held = nullptr;
    // Free the enable slot only while it still names this sensor.
    if (sWrFdEnableArray[pri]->mFind(static_cast<xui32>(sensor->mEnableIdx), &held, nullptr) ==
            uTrue &&
        held->mVal == id) {
      // The slot is freed only if mFind finds it and it still holds this sensor's id. A slot
      // already freed and reused for another sensor is left alone.
      sWrFdEnableArray[pri]->mReset(static_cast<xui32>(sensor->mEnableIdx));
      sensor->mEnableIdx = -1;
    }
  }
}

// ---------------------------------------------------------------------------
// Entry functions

BkRtn bkSensorSigOptSetDefault(BkSensorSigOpt* opt) {
  // Signal option defaults: no handler, signal 0 and no user pointer. sRegister refuses such a
  // sensor until both the handler and the signal are set.
  if (opt == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorSigOptSetDefault : null input");
    return bkRtn_BADARG;
  }
  opt->mHandleSig = nullptr;
  opt->mSig = 0;
  opt->mUserPtr = nullptr;
  return bkRtn_SUCCESS;
}

// Timer option defaults match the default timer: 100 ms first and reload, no repeat count, 3000 ms
// minimum guard, guard count 3.
BkRtn bkSensorTimerOptSetDefault(BkSensorTimerOpt* opt) {
  if (opt == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorTimerOptSetDefault : null input");
    return bkRtn_BADARG;
  }
  opt->mHandleTimer = nullptr;
  opt->mInitial = 100;
  opt->mReload = 100;
  opt->mUserPtr = nullptr;
  opt->mRepeatNum = 0;
  opt->mMinGuardTime = 3000;
  opt->mGuardNum = 3;
  return bkRtn_SUCCESS;
}

// Read and write option defaults: descriptor -1 and priority 1, the lower of the two priorities
// sRegister accepts.
BkRtn bkSensorRdFdOptSetDefault(BkSensorRdFdOpt* opt) {
  if (opt == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorRdFdOptSetDefault : null input");
    return bkRtn_BADARG;
  }
  opt->mHandleRdFd = nullptr;
  opt->mFd = -1;
  opt->mPri = 1;
  opt->mUserPtr = nullptr;
  opt->mHandleCleanRdFd = nullptr;
  return bkRtn_SUCCESS;
}

BkRtn bkSensorWrFdOptSetDefault(BkSensorWrFdOpt* opt) {
  if (opt == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorWrFdOptSetDefault : null input");
    return bkRtn_BADARG;
  }
  opt->mHandleWrFd = nullptr;
  opt->mFd = -1;
  opt->mPri = 1;
  opt->mUserPtr = nullptr;
  opt->mHandleCleanWrFd = nullptr;
  return bkRtn_SUCCESS;
}

namespace {
// Any refusal by sRegister, whatever its cause, is reported as bkRtn_RLIMIT, and *newSensor is
// left unchanged.
template <class S>
BkRtn finishRegister(S* handle, S** newSensor) {
  if (handle == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldRegister : register fail");
    return bkRtn_RLIMIT;
  }
  *newSensor = handle;
  return bkRtn_SUCCESS;
}
}  // namespace

// The sensor built from the options lives on the stack only until return, so the caller gets the
// pointer sRegister returns, never the local.
BkRtn bkWorldRegister(BkWorld* world, BkSensorSigOpt* opt, BkSensorSig** newSensor) {
  if (world == nullptr || opt == nullptr || newSensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldRegister : invalid input(%p,%p, %p)", static_cast<void*>(world),
         static_cast<void*>(opt), static_cast<void*>(newSensor));
    return bkRtn_BADARG;
  }
  BkSensorSig sensor(opt->mHandleSig, opt->mSig, opt->mUserPtr);
  return finishRegister(world->sRegister(&sensor), newSensor);
}

BkRtn bkWorldRegister(BkWorld* world, BkSensorTimerOpt* opt, BkSensorTimer** newSensor) {
  if (world == nullptr || opt == nullptr || newSensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldRegister : invalid input(%p,%p,%p)", static_cast<void*>(world),
         static_cast<void*>(opt), static_cast<void*>(newSensor));
    return bkRtn_BADARG;
  }
  // Building with the world lets the constructor compute the first expiry from that world's time.
  BkSensorTimer sensor(world, opt->mHandleTimer, opt->mInitial, opt->mReload, opt->mUserPtr,
                       opt->mRepeatNum, opt->mMinGuardTime, opt->mGuardNum);
  return finishRegister(world->sRegister(&sensor), newSensor);
}

BkRtn bkWorldRegister(BkWorld* world, BkSensorRdFdOpt* opt, BkSensorRdFd** newSensor) {
  if (world == nullptr || opt == nullptr || newSensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldRegister : invalid input(%p,%p,%p)", static_cast<void*>(world),
         static_cast<void*>(opt), static_cast<void*>(newSensor));
    return bkRtn_BADARG;
  }
  // The priority and descriptor are not checked here; sRegister refuses priorities above 1 and, in
  // select worlds, out-of-range descriptors.
  BkSensorRdFd sensor(world, opt->mHandleRdFd, opt->mFd, opt->mPri, opt->mUserPtr,
                      opt->mHandleCleanRdFd);
  return finishRegister(world->sRegister(&sensor), newSensor);
}

BkRtn bkWorldRegister(BkWorld* world, BkSensorWrFdOpt* opt, BkSensorWrFd** newSensor) {
  if (world == nullptr || opt == nullptr || newSensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldRegister : invalid input(%p,%p,%p)", static_cast<void*>(world),
         static_cast<void*>(opt), static_cast<void*>(newSensor));
    return bkRtn_BADARG;
  }
  BkSensorWrFd sensor(world, opt->mHandleWrFd, opt->mFd, opt->mPri, opt->mUserPtr,
                      opt->mHandleCleanWrFd);
  return finishRegister(world->sRegister(&sensor), newSensor);
}

// After the null checks the unregister wrappers report success even when sUnregister only logs a
// failure.
BkRtn bkWorldUnregister(BkWorld* world, BkSensorSig* sensor) {
  if (world == nullptr || sensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldUnregister : invalid input(%p,%p)", static_cast<void*>(world),
         static_cast<void*>(sensor));
    return bkRtn_BADARG;
  }
  world->sUnregister(sensor);
  return bkRtn_SUCCESS;
}

BkRtn bkWorldUnregister(BkWorld* world, BkSensorTimer* sensor) {
  if (world == nullptr || sensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldUnregister : invalid input (%p,%p)", static_cast<void*>(world),
         static_cast<void*>(sensor));
    return bkRtn_BADARG;
  }
  world->sUnregister(sensor);
  return bkRtn_SUCCESS;
}

BkRtn bkWorldUnregister(BkWorld* world, BkSensorRdFd* sensor) {
  if (world == nullptr || sensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldUnregister : invalid input(%p,%p)", static_cast<void*>(world),
         static_cast<void*>(sensor));
    return bkRtn_BADARG;
  }
  world->sUnregister(sensor);
  return bkRtn_SUCCESS;
}

BkRtn bkWorldUnregister(BkWorld* world, BkSensorWrFd* sensor) {
  if (world == nullptr || sensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldUnregister : invalid input(%p,%p)", static_cast<void*>(world),
         static_cast<void*>(sensor));
    return bkRtn_BADARG;
  }
  world->sUnregister(sensor);
  return bkRtn_SUCCESS;
}

BkRtn bkSensorSigGetUserPtr(BkSensorSig* sensor, void** userPtr) {
  if (sensor == nullptr || userPtr == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorSigGetUserPtr : invalid input(%p,%p)",
         static_cast<void*>(sensor), static_cast<void*>(userPtr));
    return bkRtn_BADARG;
  }
  *userPtr = sensor->mUserPtr;
  return bkRtn_SUCCESS;
}

BkRtn bkSensorSigGetSigNum(BkSensorSig* sensor, uint8_t* sigNum) {
  if (sensor == nullptr || sigNum == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorSigGetSigNum : invalid input(%p,%p)",
         static_cast<void*>(sensor), static_cast<void*>(sigNum));
    return bkRtn_BADARG;
  }
  *sigNum = sensor->mSignal;
  return bkRtn_SUCCESS;
}

BkRtn bkSensorTimerChangeReload(BkSensorTimer* sensor, xui32 reload) {
  // A reload of 0 is refused here. mChangeReload then raises 1 to 2 in epoll and poll worlds. The
  // log prints the reload through a pointer cast for %p.
  if (sensor == nullptr || reload == 0) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorTimerChangeReload : invalid input(%p,%p)",
         static_cast<void*>(sensor), reinterpret_cast<void*>(static_cast<uintptr_t>(reload)));
    return bkRtn_BADARG;
  }
  sensor->mChangeReload(reload);
  return bkRtn_SUCCESS;
}

// Enabling restarts the period from the world's current event time.
BkRtn bkSensorTimerEnable(BkSensorTimer* sensor) {
  if (sensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorTimerEnable : invalid input(%p)", static_cast<void*>(sensor));
    return bkRtn_BADARG;
  }
  sensor->mEnable();
  return bkRtn_SUCCESS;
}

// Disabling keeps the timer's slot; only sUnregister frees it.
BkRtn bkSensorTimerDisable(BkSensorTimer* sensor) {
  if (sensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorTimerDisable invalid input(%p)", static_cast<void*>(sensor));
    return bkRtn_BADARG;
  }
  sensor->mDisable();
  return bkRtn_SUCCESS;
}

BkRtn bkSensorTimerGetUserPtr(BkSensorTimer* sensor, void** userPtr) {
  if (sensor == nullptr || userPtr == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorTimerGetUserPtr : invalid input (%p,%p)",
         static_cast<void*>(sensor), static_cast<void*>(userPtr));
    return bkRtn_BADARG;
  }
  *userPtr = sensor->mUserPtr;
  return bkRtn_SUCCESS;
}

BkRtn bkSensorTimerGetReload(BkSensorTimer* sensor, xui32* reload) {
  if (sensor == nullptr || reload == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorTimerGetReload : invalid input (%p,%p)",
         static_cast<void*>(sensor), static_cast<void*>(reload));
    return bkRtn_BADARG;
  }
  *reload = sensor->mReload;
  return bkRtn_SUCCESS;
}

// Success means only that the sensor was not null. A back-end failure inside mEnable is only
// logged.
BkRtn bkSensorRdFdEnable(BkSensorRdFd* sensor) {
  if (sensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorRdFdEnable : invalid input(%p)", static_cast<void*>(sensor));
    return bkRtn_BADARG;
  }
  sensor->mEnable();
  return bkRtn_SUCCESS;
}

// Disabling keeps the sensor registered, so a later enable restores it without registering again.
BkRtn bkSensorRdFdDisable(BkSensorRdFd* sensor) {
  if (sensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorRdFdDisable : invalid input(%p)", static_cast<void*>(sensor));
    return bkRtn_BADARG;
  }
  sensor->mDisable();
  return bkRtn_SUCCESS;
}

BkRtn bkSensorRdFdGetUserPtr(BkSensorRdFd* sensor, void** userPtr) {
  if (sensor == nullptr || userPtr == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorRdFdGetUserPtr : invalid input(%p,%p)",
         static_cast<void*>(sensor), static_cast<void*>(userPtr));
    return bkRtn_BADARG;
  }
  *userPtr = sensor->mUserPtr;
  return bkRtn_SUCCESS;
}

BkRtn bkSensorRdFdGetFd(BkSensorRdFd* sensor, xi32* fd) {
  if (sensor == nullptr || fd == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorRdFdGetFd : invalid input(%p,%p)", static_cast<void*>(sensor),
         static_cast<void*>(fd));
    return bkRtn_BADARG;
  }
  *fd = sensor->mFd;
  return bkRtn_SUCCESS;
}

// As for read sensors, back-end failures are only logged, and success is still returned.
BkRtn bkSensorWrFdEnable(BkSensorWrFd* sensor) {
  if (sensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorWrFdEnable : invalid input(%p)", static_cast<void*>(sensor));
    return bkRtn_BADARG;
  }
  sensor->mEnable();
  return bkRtn_SUCCESS;
}

// In a select world this also frees the sensor's write-enable slot. In epoll and poll worlds it
// removes the sensor from the back end.
BkRtn bkSensorWrFdDisable(BkSensorWrFd* sensor) {
  if (sensor == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorWrFdDisable : invalid input(%p)", static_cast<void*>(sensor));
    return bkRtn_BADARG;
  }
  sensor->mDisable();
  return bkRtn_SUCCESS;
}

BkRtn bkSensorWrFdGetUserPtr(BkSensorWrFd* sensor, void** userPtr) {
  if (sensor == nullptr || userPtr == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorWrFdGetUserPtr : invalid input(%p,%p)",
         static_cast<void*>(sensor), static_cast<void*>(userPtr));
    return bkRtn_BADARG;
  }
  *userPtr = sensor->mUserPtr;
  return bkRtn_SUCCESS;
}

BkRtn bkSensorWrFdGetFd(BkSensorWrFd* sensor, xi32* fd) {
  if (sensor == nullptr || fd == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkSensorWrFdGetFd : invalid input(%p,%p)", static_cast<void*>(sensor),
         static_cast<void*>(fd));
    return bkRtn_BADARG;
  }
  *fd = sensor->mFd;
  return bkRtn_SUCCESS;
}
