// Event world: options, construction and initialisation, the run loop with
// its wait and dispatch, and the recovery after a failed wait.
#include <errno.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "BkPoll.h"
#include "BkWorldPriv.h"

using namespace bkworld;

// The process world: the first world that bkWorldInit completes. Only this world installs the
// signal policy and re-arms signals; the destructor clears it.
BkWorld* g_World = nullptr;

// ---------------------------------------------------------------------------
// Options and construction

BkRtn bkWorldOptSetDefault(BkWorldType type, BkWorldOpt* opt) {
  if (opt == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldOptSetDefault : null input");
    return bkRtn_BADARG;
  }
  // The known types are checked before any field is written, so a bad type leaves opt untouched.
  if (type != bkWorld_Select && type != bkWorld_Poll && type != bkWorld_DevPoll) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldOptSetDefault : unknown type[%u]", static_cast<unsigned>(type));
    return bkRtn_BADVAL;
  }
  // The defaults give 256 slots per priority, a growth step of 10, and at most 100 callbacks per
  // class in a pass.
  opt->mIsUseSignalHandler = uTrue;
  opt->mMaxEleNum0 = 256;
  opt->mGrowNum0 = 10;
  opt->mMaxEleNum1 = 256;
  opt->mGrowNum1 = 10;
  opt->mDispatchNum = 100;
  opt->mIsUseStFdHandler = uFalse;
  opt->mIsDisplaySelTime = uFalse;
  // For Select a 0 makes init skip BkSensorDevPoll; other types ask for a 256-descriptor poll
  // table.
  opt->mMaxPollFdVal = type == bkWorld_Select ? 0 : 256;
  opt->mPollFdEvtFn = nullptr;
  return bkRtn_SUCCESS;
}

// Only names the program and creates the stack trace. All other fields stay zero until init.
BkWorld::BkWorld(int argc, char** argv) {
  // Zeroes every field, so pointers are null, counters and flags are 0, and mIsValid stays false
  // unless the constructor gets to its end.
  memset(static_cast<void*>(this), 0, sizeof(*this));
  world = this;
  // An empty name stands in when argv gives none, so strrchr and strdup always get a string.
  const char* arg0 = (argc > 0 && argv != nullptr && argv[0] != nullptr) ? argv[0] : "";
  const char* slash = strrchr(arg0, '/');
  // Keeps the text after the last '/', so "/usr/bin/app" becomes "app"; the destructor frees it.
  progName = strdup(slash != nullptr ? slash + 1 : arg0);
  mStackTrace = BkStackTrace::create(argc, argv);
  // Without a stack trace the object stays invalid, and bkWorldInit deletes it.
  if (mStackTrace == nullptr) {
    ULOG(L_CRIT, APP, SRC, "bkStackTrace: argc & argv should be given at first time");
    return;
  }
  running = uFalse;
  mIsValid = uTrue;
}

// Runs cleanUp first and then frees the status arrays and fd index tables that init allocated.
// Pointers are nulled after the deletes.
BkWorld::~BkWorld() {
  cleanUp();
  // Both priorities are released; deleting a null pointer does nothing for arrays that were never
  // allocated.
  for (int p = 0; p < 2; ++p) {
    delete sStEnFdArray[p];
    delete sStDiFdArray[p];
    delete[] sFd2RdArrayIdxArray[p];
    sStEnFdArray[p] = sStDiFdArray[p] = nullptr;
    sFd2RdArrayIdxArray[p] = nullptr;
  }
  free(progName);
  delete mStackTrace;
  if (g_World == this) g_World = nullptr;
}

// Builds the sensor arrays for both priorities, clears the cached select sets, and then decides
// how the world waits: an epoll-style BkSensorDevPoll when it is requested and valid, or select
// with fd-to-slot index tables.
Boolean BkWorld::init(Boolean isUseSignalHandler, unsigned maxEleNum0, unsigned growNum0,
                      unsigned maxEleNum1, unsigned growNum1, unsigned dispatchNum,
                      Boolean isUseStFdHandler, Boolean isDisplaySelTime, int maxPollFdVal) {
  // The world counts as running from init on; run() sets the flag again on entry.
  running = uTrue;
  // Timers live in a single array that uses the priority-0 sizes.
  sTimerArray = new BkSensorTimerArray(maxEleNum0, growNum0, nullptr, nullptr, nullptr, uFalse);
  sRdFdArray[0] = new BkSensorRdFdArray(maxEleNum0, growNum0, nullptr, nullptr, nullptr, uFalse);
  sRdFdArray[1] = new BkSensorRdFdArray(maxEleNum1, growNum1, nullptr, nullptr, nullptr, uFalse);
  sRdFdMaxFd = -1;
  FD_ZERO(&sRdFdBits);
  sRdFdRedoFds = uFalse;
  sWrFdArray[0] = new BkSensorWrFdArray(maxEleNum0, growNum0, nullptr, nullptr, nullptr, uFalse);
  sWrFdArray[1] = new BkSensorWrFdArray(maxEleNum1, growNum1, nullptr, nullptr, nullptr, uFalse);
  // Both write-enable lists follow the priority-0 sizes.
  sWrFdEnableArray[0] =
      new BkSensorEnableArray(maxEleNum0, growNum0, nullptr, nullptr, nullptr, uFalse);
  sWrFdEnableArray[1] =
      new BkSensorEnableArray(maxEleNum0, growNum0, nullptr, nullptr, nullptr, uFalse);
  sWrFdMaxFd = -1;
  FD_ZERO(&sWrFdBits);
  sWrFdRedoFds = uFalse;
  // 65 slots, one per signal number up to 64.
  sSigArray = new BkSensorSigArray(65, 10, nullptr, nullptr, nullptr, uFalse);
  // A world that is not the process world never installs signal handlers, whatever the option
  // says.
  if (isUseSignalHandler == uTrue && g_World == this) sInstallSignalPolicy();
  sDispatchNum = dispatchNum;
  // eventTime starts at init time, so bkWorldGetEventTime has a value before the first pass.
  gettimeofday(&eventTime, nullptr);
  if ((g_logLev & L_DEB3) && (g_procMask & LIBBK)) {
    char tbuf[32];
    bkUtilGetTimeStr(tbuf, &eventTime, uFalse);
    ULOG(L_DEB3, LIBBK, SRC, "init eventTime(%s)", tbuf);
  }
  // Status-fd arrays exist only when asked for. Without them both pointers stay null from the
  // constructor, and every status path checks sIsUseStFd or null.
  if (isUseStFdHandler == uTrue) {
    sStEnFdArray[0] = new BkSensorStFdArray(maxEleNum0, growNum0, nullptr, nullptr, nullptr, uFalse);
    sStEnFdArray[1] = new BkSensorStFdArray(maxEleNum1, growNum1, nullptr, nullptr, nullptr, uFalse);
    sStDiFdArray[0] = new BkSensorStFdArray(maxEleNum0, growNum0, nullptr, nullptr, nullptr, uFalse);
    sStDiFdArray[1] = new BkSensorStFdArray(maxEleNum1, growNum1, nullptr, nullptr, nullptr, uFalse);
    sIsUseStFd = uTrue;
  } else {
    sIsUseStFd = uFalse;
  }
  sStEnFdRedoFds = uFalse;
  sIsDisplaySelTime = isDisplaySelTime;
  // maxPollFdVal of 1 or more requests the poll sensor; Select always passes 0.
  if (maxPollFdVal >= 1) {
    sSensorDevPoll = new (std::nothrow) BkSensorDevPoll(this, maxPollFdVal);
    if (sSensorDevPoll == nullptr) {
      ULOG(L_CRIT, APP, SRC, "sSensorDevPoll = new BkSensorDevPoll(%d) Fail", maxPollFdVal);
      return uFalse;
    }
    // With a valid poll sensor, the select sets and index tables are not used for waiting, so none
    // are allocated.
    if (sSensorDevPoll->mIsValid == uTrue) {
      // Registration keeps the descriptors in the epoll table instead.
      sFd2RdArrayIdxArrayMaxNum = 0;
      for (int p = 0; p < 2; ++p) {
        sFd2RdArrayIdxArray[p] = nullptr;
        sFd2RdArrayIdxArrayHoldNum[p] = 0;
      }
      return uTrue;
    }
    // The world waits with select instead.
    ULOG(L_CRIT, APP, SRC, "sSensorDevPoll->mIsValid is uFalse. maxFd(%d)", maxPollFdVal);
    delete sSensorDevPoll;
    sSensorDevPoll = nullptr;
  }
  // An existing sSensorPoll also makes the index tables unnecessary.
  if (sSensorPoll != nullptr) {
    sFd2RdArrayIdxArrayMaxNum = 0;
    return uTrue;
  }
  // Select mode: one table per priority maps a descriptor to its read-sensor slot, which
  // sDispatchSensorRdFdsFromFdFirst uses.
  sFd2RdArrayIdxArrayMaxNum = BK_WORLD_FD2RD_MAX;
  for (int p = 0; p < 2; ++p) {
    sFd2RdArrayIdxArray[p] = new xi32[BK_WORLD_FD2RD_MAX];
    // −1 marks a descriptor with no read sensor.
    for (xui32 i = 0; i < BK_WORLD_FD2RD_MAX; ++i) sFd2RdArrayIdxArray[p][i] = -1;
    sFd2RdArrayIdxArrayHoldNum[p] = 0;
  }
  return uTrue;
}

// Creates and initialises a world of the given type. On failure it deletes the world and undoes
// its claim on g_World, so nothing leaks into the process world.
BkRtn bkWorldInit(BkWorldType type, int argc, char** argv, BkWorldOpt opt, BkWorld** newWorld) {
  // argc 0 is rejected because the constructor needs argv[0] for the program name and the stack
  // trace.
  if (argc == 0 || argv == nullptr || newWorld == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldInit : invalid input (%u, %p, %p)",
         static_cast<unsigned>(argc), static_cast<void*>(argv), static_cast<void*>(newWorld));
    return bkRtn_BADARG;
  }
  BkWorld* w = new (std::nothrow) BkWorld(argc, argv);
  if (w == nullptr || w->mIsValid != uTrue) {
    ULOG(L_CRIT, APP, SRC, "bkWorldInit : new BkWorld() Fail");
    delete w;
    return bkRtn_BADARG;
  }
  // The first world becomes the process world before init, so that init
  // installs the signal policy for it; a failed init takes it back.
  bool isMain = false;
  // Only the first successful world keeps g_World; later worlds leave it unchanged.
  if (g_World == nullptr) {
    g_World = w;
    isMain = true;
  }
  Boolean ok = uFalse;
  const char* typeName = nullptr;
  switch (type) {
    case bkWorld_Select:
      typeName = "Select";
      ok = w->init(opt.mIsUseSignalHandler, opt.mMaxEleNum0, opt.mGrowNum0, opt.mMaxEleNum1,
                   opt.mGrowNum1, opt.mDispatchNum, opt.mIsUseStFdHandler, opt.mIsDisplaySelTime,
                   0);
      break;
    case bkWorld_DevPoll:
      typeName = "DevPoll";
      ok = w->init(opt.mIsUseSignalHandler, opt.mMaxEleNum0, opt.mGrowNum0, opt.mMaxEleNum1,
                   opt.mGrowNum1, opt.mDispatchNum, opt.mIsUseStFdHandler, opt.mIsDisplaySelTime,
                   opt.mMaxPollFdVal);
      break;
    case bkWorld_Poll:
      typeName = "Poll";
      // Poll worlds are set up by sInitPoll, which also takes the event callback from opt.
      if (w->sInitPoll(opt.mIsUseSignalHandler, opt.mMaxEleNum0, opt.mGrowNum0, opt.mMaxEleNum1,
                       opt.mGrowNum1, opt.mDispatchNum, opt.mIsUseStFdHandler,
                       opt.mIsDisplaySelTime, opt.mMaxPollFdVal, opt.mPollFdEvtFn) != uTrue) {
        ULOG(L_CRIT, APP, SRC, "bkWorldInit : world->sInitPoll() Fail");
        if (isMain) g_World = nullptr;
        delete w;
        return bkRtn_BADVAL;
      }
      ok = uTrue;
      break;
    default:
      ULOG(L_CRIT, APP, SRC, "bkWorldInit : unknown type[%u]", static_cast<unsigned>(type));
      if (isMain) g_World = nullptr;
      delete w;
      return bkRtn_BADVAL;
  }
  if (ok != uTrue) {
    ULOG(L_CRIT, APP, SRC, "bkWorldInit : world->init() Fail");
    if (isMain) g_World = nullptr;
    delete w;
    return bkRtn_BADVAL;
  }
  // mType is set only on success; bkWorldRun uses it to choose the loop.
  w->mType = type;
  ULOG(L_CRIT, APP, SRC, "bkWorldInit : type[%s] OK", typeName);
  *newWorld = w;
  return bkRtn_SUCCESS;
}

// Copies the time of the current or last pass, which timers and handlers use as their common
// "now".
BkRtn bkWorldGetEventTime(BkWorld* world, timeval* eventTime) {
  if (world == nullptr || eventTime == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldGetEventTime : null input[%p,%p]", static_cast<void*>(world),
         static_cast<void*>(eventTime));
    return bkRtn_BADARG;
  }
  *eventTime = world->eventTime;
  return bkRtn_SUCCESS;
}

// Returns a pointer to the loop flag. Setting *running to uFalse ends run() after the current
// pass. Both pointers must be non-null, and clearing the flag before run() has no effect because
// run() sets it again.
BkRtn bkWorldGetRunningFlag(BkWorld* world, Boolean** running) {
  *running = &world->running;
  return bkRtn_SUCCESS;
}

// Holding is not nested: a second hold without a release gives bkRtn_BADSTATE.
BkRtn bkWorldHoldSignals(BkWorld* world) {
  if (world == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldHoldSignals : invalid input (%p)", static_cast<void*>(world));
    return bkRtn_BADARG;
  }
  if (world->sHoldingSignals == uTrue) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldHoldSignals : already holding signal");
    return bkRtn_BADSTATE;
  }
  world->sHoldSignals();
  return bkRtn_SUCCESS;
}

// A release without a prior hold gives bkRtn_BADSTATE.
BkRtn bkWorldReleaseSignals(BkWorld* world) {
  if (world == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldReleaseSignals : invalid input (%p)", static_cast<void*>(world));
    return bkRtn_BADARG;
  }
  if (world->sHoldingSignals != uTrue) {
    ULOG(L_MIN, LIBBK, SRC, "bkWorldReleaseSignals : does not have holdSignal()");
    return bkRtn_BADSTATE;
  }
  world->sReleaseSignals();
  return bkRtn_SUCCESS;
}

// Calls cleanUp without deleting the world.
BkRtn bkWorldCleanUp(BkWorld* world) {
  if (world == nullptr) {
    ULOG(L_CRIT, APP, SRC, "bkWorldCleanUp : invalid input");
    return bkRtn_BADARG;
  }
  world->cleanUp();
  return bkRtn_SUCCESS;
}

// ---------------------------------------------------------------------------
// Run loop

BkRtn bkWorldRun(BkWorld* world) {
  // Select and DevPoll share run(), which sends the wait and dispatch to the poll sensor when one
  // exists; Poll worlds have their own loop.
  if (world == nullptr) {
    ULOG(L_CRIT, APP, SRC, "bkWorldRun : invalid input");
    return bkRtn_BADARG;
  }
  switch (world->mType) {
    case bkWorld_Select:
    case bkWorld_DevPoll:
      world->run();
      return bkRtn_SUCCESS;
    case bkWorld_Poll:
      world->sRunPoll();
      return bkRtn_SUCCESS;
    default:
      return bkRtn_BADVAL;
  }
}

// Each pass builds the timeout and request sets, waits, and dispatches. It repeats until running
// becomes false, which is only checked between passes.
void BkWorld::run() {
  running = uTrue;
  while (running == uTrue) {
    fd_set rd, wr, ex;
    FD_ZERO(&rd);
    FD_ZERO(&wr);
    FD_ZERO(&ex);
    // The "no timer" value is sent to sSelect when no timer shortens it, and sSelect turns it into
    // an unbounded wait.
    timeval tout = noTimerTimeout();
    // uTrue overwrites rd and wr with the cached sets instead of OR-ing into them.
    sMakeSelectRequest(&rd, &wr, &ex, &tout, uTrue);
    int rcvNum = sSelect(sSelectNfds(), &rd, &wr, &ex, &tout);
    // A failed wait dispatches nothing, not even timers. The next pass rebuilds everything.
    if (rcvNum < 0) {
      int e = errno;
      ULOG(L_DEB3, LIBBK, SRC, "select rcvNum -1 (%d,%s)", e, strerror(e));
      // EINTR only means a signal arrived, so the pass is retried. Any other error is taken to
      // mean a bad descriptor in the sets.
      if (e != EINTR) sSelectError(&rd, &wr, &ex);
      continue;
    }
    // A timeout (rcvNum 0) still dispatches, because expired timers run there.
    sDispatchSensors(&rd, &wr, &ex, &tout, rcvNum);
  }
}

// The select nfds is one more than the highest cached read, write or status descriptor. With
// nothing registered it is 0.
int BkWorld::sSelectNfds() {
  int m = sWrFdMaxFd;
  if (sRdFdMaxFd > m) m = sRdFdMaxFd;
  if (sStEnFdMaxFd > m) m = sStEnFdMaxFd;
  return m + 1;
}

// Computes the timeout and handles signals, then builds the descriptor sets, but only when select
// waits.
void BkWorld::sMakeSelectRequest(fd_set* rd, fd_set* wr, fd_set* ex, timeval* tout,
                                 Boolean isFdSetNoBits) {
  sMakeSelectRequestSigNTime(tout);
  // The poll sensor keeps its own registrations, so rd, wr and ex stay empty.
  if (sSensorDevPoll != nullptr) return;
  makeSelectRequest(rd, wr, ex, nullptr, isFdSetNoBits);
}

// A null tout skips the timer part, since sMakeSelectRequest has already done it for this pass.
void BkWorld::makeSelectRequest(fd_set* rd, fd_set* wr, fd_set* ex, timeval* tout,
                                Boolean isFdSetNoBits) {
  if (tout != nullptr) sMakeSelectRequestSigNTime(tout);
  (void)ex;  // the exception set is always requested empty
  // Read bits are built before status bits, because a read rebuild already ORs in the status set.
  sMakeSelectRequestRdFds(rd, isFdSetNoBits);
  sMakeSelectRequestWrFds(wr, isFdSetNoBits);
  if (sIsUseStFd == uTrue) sMakeSelectRequestStFds(rd);
}

// Re-arms the signal that fired since the last pass, refreshes eventTime, and shortens tout to the
// nearest timer.
void BkWorld::sMakeSelectRequestSigNTime(timeval* tout) {
  // Re-arm the signal whose sensors ran since the last pass.
  if (sIsInvokedSig == uTrue && g_World == this) {
    sIsInvokedSig = uFalse;
    // Only the most recently fired signal id is kept, so one re-arm happens per pass.
    int sig = sInvokedSigId;
    // Bit sig % 32 of sSignals chooses the world's handler over the default one. Signals 32 and up
    // share bits with signals 0 and up.
    if (sSignals & (1u << (static_cast<unsigned>(sig) % 32)))
      signal(sig, BkWorld::sHandleSignal);
    else
      sUseDefaultSignalHandler(sig);
  }
  // sInvNum stays 0 until the first dispatch, so eventTime is refreshed here only before then;
  // later passes refresh it in the timer steps.
  if (sInvNum == 0) gettimeofday(&eventTime, nullptr);
  sMakeSelectRequestSensorTimers(tout);
  // A wait under 1 ms is raised to 1 ms, so 0.000300 s becomes 0.001000 s. A zero timeout stays
  // zero as an immediate poll.
  if (tout->tv_sec == 0 && tout->tv_usec > 0 && tout->tv_usec < 1000) tout->tv_usec = 1000;
}

// Lowers tout to the time left on the nearest enabled timer. It stops at zero when any timer is
// already due.
void BkWorld::sMakeSelectRequestSensorTimers(timeval* tout) {
  if (sTimerArray == nullptr || sTimerArray->mHoldNum == 0) return;
  gettimeofday(&eventTime, nullptr);
  for (xui32 i = 0; i < sTimerArray->mMaxEleId; ++i) {
    BkSensorTimer* t = slotObj(sTimerArray, i);
    if (t == nullptr || !t->mEnabled) continue;
    // A due timer makes the wait an immediate poll, so there is no need to look at the rest.
    if (tvLess(t->mNextTo, eventTime)) {
      tout->tv_sec = 0;
      tout->tv_usec = 0;
      break;
    }
    timeval d = t->mNextTo - eventTime;
    // For example, with a 1 s period a timer due at 100.5 s that finds eventTime at 40.5 s after
    // the clock stepped back would wait 60 s. It is reset to 41.5 s instead. The check only
    // applies after the first dispatch.
    if (tvLess(t->mGuardTimeVal, d) && sInvNum != 0) {
      // The clock stepped back: restart the timer one period from now.
      timeval pre = t->mNextTo;
      t->mNextTo = eventTime + t->mReloadTimeVal;
      t->mIsAdjust = 1;
      if ((g_logLev & L_DEB3) && (g_procMask & LIBBK)) {
        char b1[32], b2[32];
        bkUtilGetTimeStr(b1, &pre, uFalse);
        bkUtilGetTimeStr(b2, &t->mNextTo, uFalse);
        ULOG(L_DEB3, LIBBK, SRC, "TimeBack, Pre(%s) Pos(%s)", b1, b2);
      }
      d = t->mNextTo - eventTime;
    }
    // The minimum over all timers wins. tout starts at the no-timer value, so any timer shortens
    // it.
    if (tvLess(d, *tout)) *tout = d;
  }
}

// Recomputes the cached read set from the enabled read sensors of both priorities, plus the cached
// status set.
void BkWorld::sRebuildRdBits() {
  sRdFdRedoFds = uFalse;
  FD_ZERO(&sRdFdBits);
  sRdFdMaxFd = -1;
  for (int p = 0; p < 2; ++p) {
    BkSensorRdFdArray* arr = sRdFdArray[p];
    if (arr == nullptr) continue;
    for (xui32 i = 0; i < arr->mMaxEleId; ++i) {
      BkSensorRdFd* s = slotObj(arr, i);
      // Descriptors outside 0 to BK_WORLD_SELECT_FD_MAX−1 cannot go into an fd_set and are never
      // selected.
      if (s == nullptr || !s->mEnabled || s->mFd < 0 || s->mFd >= BK_WORLD_SELECT_FD_MAX) continue;
      FD_SET(s->mFd, &sRdFdBits);
      if (s->mFd > sRdFdMaxFd) sRdFdMaxFd = s->mFd;
    }
  }
  // The status descriptors share the read set, but sRdFdMaxFd does not count them; sSelectNfds
  // covers them through sStEnFdMaxFd.
  if (sIsUseStFd == uTrue) orFdSet(&sRdFdBits, &sStEnFdBits);
}

// Rebuilds only when a change has flagged the cache. Otherwise the cached bits are copied or
// merged as they are.
void BkWorld::sMakeSelectRequestRdFds(fd_set* rd, Boolean isFdSetNoBits) {
  bool rebuilt = sRdFdRedoFds == uTrue;
  if (rebuilt) sRebuildRdBits();
  // After a rebuild the caller's set is overwritten even in merge mode.
  if (isFdSetNoBits == uTrue || rebuilt)
    *rd = sRdFdBits;
  else
    orFdSet(rd, &sRdFdBits);
}

// Write interest comes only from the enable lists. Each entry's mVal indexes a sensor in
// sWrFdArray of the same priority.
void BkWorld::sRebuildWrBits() {
  sWrFdRedoFds = uFalse;
  FD_ZERO(&sWrFdBits);
  sWrFdMaxFd = -1;
  for (int p = 0; p < 2; ++p) {
    BkSensorEnableArray* en = sWrFdEnableArray[p];
    if (en == nullptr) continue;
    for (xui32 i = 0; i < en->mMaxEleId; ++i) {
      GenUInt* e = slotObj(en, i);
      if (e == nullptr) continue;
      // An enable entry whose sensor is gone or disabled adds no bit.
      BkSensorWrFd* s = slotObj(sWrFdArray[p], e->mVal);
      if (s == nullptr || !s->mEnabled || s->mFd < 0 || s->mFd >= BK_WORLD_SELECT_FD_MAX) continue;
      FD_SET(s->mFd, &sWrFdBits);
      if (s->mFd > sWrFdMaxFd) sWrFdMaxFd = s->mFd;
    }
  }
}

// Same copy-or-merge rule as for reads, for the cached write set.
void BkWorld::sMakeSelectRequestWrFds(fd_set* wr, Boolean isFdSetNoBits) {
  bool rebuilt = sWrFdRedoFds == uTrue;
  if (rebuilt) sRebuildWrBits();
  if (isFdSetNoBits == uTrue || rebuilt)
    *wr = sWrFdBits;
  else
    orFdSet(wr, &sWrFdBits);
}

// Recomputes the status set and its highest descriptor from the enabled status sensors of both
// priorities.
void BkWorld::sRebuildStBits() {
  sStEnFdRedoFds = uFalse;
  FD_ZERO(&sStEnFdBits);
  sStEnFdMaxFd = -1;
  for (int p = 0; p < 2; ++p) {
    BkSensorStFdArray* arr = sStEnFdArray[p];
    if (arr == nullptr) continue;
    for (xui32 i = 0; i < arr->mMaxEleId; ++i) {
      BkSensorStFd* s = slotObj(arr, i);
      if (s == nullptr || !s->mEnabled || s->mFd < 0 || s->mFd >= BK_WORLD_SELECT_FD_MAX) continue;
      FD_SET(s->mFd, &sStEnFdBits);
      if (s->mFd > sStEnFdMaxFd) sStEnFdMaxFd = s->mFd;
    }
  }
}

// Status bits are always merged into the read set, because status sensors are selected for
// reading.
void BkWorld::sMakeSelectRequestStFds(fd_set* rd) {
  if (sStEnFdRedoFds == uTrue) sRebuildStBits();
  orFdSet(rd, &sStEnFdBits);
}

// Waits through the poll sensor when there is one, and through select otherwise. The no-timer
// value means an unbounded wait in both cases.
int BkWorld::sSelect(int nfds, fd_set* rd, fd_set* wr, fd_set* ex, timeval* tout) {
  if (sSensorDevPoll != nullptr) {
    bool unlimited = tout == nullptr || tvEqual(*tout, noTimerTimeout());
    // The poll sensor takes a null timeout as "wait forever".
    return sSensorDevPoll->mWaitForEvents(unlimited ? nullptr : tout);
  }
  if (tout == nullptr || tvEqual(*tout, noTimerTimeout()))
    return select(nfds, rd, wr, ex, nullptr);
  // select may change its timeout argument, so it gets a copy and *tout stays as computed.
  timeval t = *tout;
  return select(nfds, rd, wr, ex, &t);
}

// ---------------------------------------------------------------------------
// Dispatch

unsigned BkWorld::sDispatchSensors(fd_set* rd, fd_set* wr, fd_set* ex, timeval* tout,
                                   int rcvNum) {
  // Poll results are dispatched by the poll sensor; a negative count reports 0 callbacks.
  if (sSensorDevPoll != nullptr) {
    int n = sSensorDevPoll->mDispatchSensors(rcvNum);
    return n > 0 ? static_cast<unsigned>(n) : 0u;
  }
  return dispatchSensors(rd, wr, ex, tout, rcvNum);
}

// Timers run first on every pass. Then, for priority 0 and after it priority 1, write, read and
// status sensors run, until the total goes past sDispatchNum.
unsigned BkWorld::dispatchSensors(fd_set* rd, fd_set* wr, fd_set* ex, timeval* tout,
                                  int rcvNum) {
  (void)ex;
  (void)tout;
  // Timers run even when no descriptor is ready, which is how a timeout pass does its work.
  sDispatchSensorTimers();
  // With no ready descriptors the fd walks are skipped.
  if (rcvNum == 0) return 0;
  unsigned total = 0;
  for (uint8_t pri = 0; pri < 2; ++pri) {
    // Priority 1 only runs if priority 0 stayed within the budget. With the default of 100, a pass
    // that has already made 101 callbacks leaves priority 1 for the next pass.
    if (pri == 1 && total > sDispatchNum) break;
    total += sDispatchSensorWrFds(pri, wr, rcvNum);
    if (total > sDispatchNum) break;
    BkSensorRdFdArray* ra = sRdFdArray[pri];
    // A small array (at most 32 slots) with at most 16 ready descriptors is cheaper to scan by
    // slot. Otherwise the ready bits are walked through the fd index table.
    if (ra != nullptr && ra->mMaxEleId <= 32 && rcvNum <= 16)
      total += sDispatchSensorRdFdsFromArrayFirst(pri, rd, rcvNum);
    else
      total += sDispatchSensorRdFdsFromFdFirst(pri, rd, rcvNum);
    if (total > sDispatchNum) break;
    if (sIsUseStFd == uTrue) total += sDispatchSensorStFds(pri, rd, rcvNum);
  }
  return total;
}

// Calls the write handler. sInvNum only advances when the line is logged, so it numbers logged
// invocations.
void BkWorld::sDispatchWr(BkSensorWrFd* s) {
  if (s->mHandleWrFd == nullptr) {
    if ((g_logLev & L_CRIT) && (g_procMask & APP)) {
      ULOG(L_CRIT, APP, SRC, "ERROR:WrF[%x] Inv[%d]", hx(s), static_cast<int>(sInvNum));
      ++sInvNum;
    }
    return;
  }
  if ((g_logLev & L_INFO) && (g_procMask & LIBBK)) {
    ULOG(L_INFO, LIBBK, SRC, "WrF[%x] Id(%d) fd(%d) Inv[%d]", hx(s), static_cast<int>(s->mId),
         s->mFd, static_cast<int>(sInvNum));
    // The counter moves before the handler runs, so the logged number matches this invocation.
    ++sInvNum;
  }
  s->mHandleWrFd(this, s);
}

void BkWorld::sDispatchRd(BkSensorRdFd* s) {
  if (s->mHandleRdFd == nullptr) {
    if ((g_logLev & L_CRIT) && (g_procMask & APP)) {
      ULOG(L_CRIT, APP, SRC, "ERROR:RdF[%x] Inv[%d]", hx(s), static_cast<int>(sInvNum));
      ++sInvNum;
    }
    return;
  }
  if ((g_logLev & L_INFO) && (g_procMask & LIBBK)) {
    ULOG(L_INFO, LIBBK, SRC, "RdF[%x] Id(%d) fd(%d) Inv[%d]", hx(s), static_cast<int>(s->mId),
         s->mFd, static_cast<int>(sInvNum));
    ++sInvNum;
  }
  s->mHandleRdFd(this, s);
}

void BkWorld::sDispatchSt(BkSensorStFd* s) {
  if (s->mHandleStFd == nullptr) {
    if ((g_logLev & L_CRIT) && (g_procMask & APP)) {
      ULOG(L_CRIT, APP, SRC, "ERROR:StF[%x] Inv[%d]", hx(s), static_cast<int>(sInvNum));
      ++sInvNum;
    }
    return;
  }
  if ((g_logLev & L_INFO) && (g_procMask & LIBBK)) {
    ULOG(L_INFO, LIBBK, SRC, "StF[%x] Id(%d) fd(%d) Inv[%d]", hx(s), static_cast<int>(s->mId),
         s->mFd, static_cast<int>(sInvNum));
    ++sInvNum;
  }
  s->mHandleStFd(this, s);
}

namespace {
// The range check has to come before FD_ISSET, which must not see a descriptor outside the fd_set.
inline bool inSet(int fd, const fd_set* set) {
  return fd >= 0 && fd < BK_WORLD_SELECT_FD_MAX && FD_ISSET(fd, set);
}

// One callback more for the class; true when the class must stop.
inline bool classDone(unsigned c, unsigned limit, int rcvNum) {
  // A class also stops once it has made rcvNum callbacks, because select reported no more ready
  // descriptors than that. With rcvNum 3, at most 3 handlers of the class run.
  if (c > limit) return true;
  return rcvNum > 0 && c >= static_cast<unsigned>(rcvNum);
}
}  // namespace

// Walks the enable list of one priority and calls each listed write sensor whose descriptor is in
// wr.
unsigned BkWorld::sDispatchSensorWrFds(uint8_t pri, fd_set* wr, int rcvNum) {
  if (pri > 1 || wr == nullptr) return 0;
  BkSensorEnableArray* en = sWrFdEnableArray[pri];
  if (en == nullptr) return 0;
  unsigned c = 0;
  // A handler that adds enable entries during the walk does not reach them until the next pass.
  const xui32 bound = en->mMaxEleId;  // the write walk keeps its starting bound
  for (xui32 i = 0; i < bound; ++i) {
    GenUInt* e = slotObj(sWrFdEnableArray[pri], i);
    if (e == nullptr) continue;
    BkSensorWrFd* s = slotObj(sWrFdArray[pri], e->mVal);
    if (s == nullptr || !inSet(s->mFd, wr)) continue;
    sDispatchWr(s);
    ++c;
    if (classDone(c, sDispatchNum, rcvNum)) break;
  }
  return c;
}

// Checks every read slot of the priority against rd. The bound is read again each step, so slots
// that handlers add are seen.
unsigned BkWorld::sDispatchSensorRdFdsFromArrayFirst(uint8_t pri, fd_set* rd, int rcvNum) {
  if (pri > 1 || rd == nullptr) return 0;
  unsigned c = 0;
  // The array pointer is checked on every step, in case a handler clears it.
  for (xui32 i = 0; sRdFdArray[pri] != nullptr && i < sRdFdArray[pri]->mMaxEleId; ++i) {
    BkSensorRdFd* s = slotObj(sRdFdArray[pri], i);
    if (s == nullptr || !inSet(s->mFd, rd)) continue;
    sDispatchRd(s);
    ++c;
    if (classDone(c, sDispatchNum, rcvNum)) break;
  }
  return c;
}

// Walks only the set bits of rd and maps each descriptor through the index table to its read
// sensor.
unsigned BkWorld::sDispatchSensorRdFdsFromFdFirst(uint8_t pri, fd_set* rd, int rcvNum) {
  if (pri > 1 || rd == nullptr || sFd2RdArrayIdxArray[pri] == nullptr) return 0;
  // A local copy lets the loop clear bits without changing the caller's set.
  uint64_t words[BK_WORLD_SELECT_FD_MAX / 64];
  static_assert(sizeof(words) == sizeof(fd_set), "fd_set is 16 words of 64 bits");
  memcpy(words, rd, sizeof(words));
  unsigned c = 0;
  // Set bits in ascending order: the lowest one of each word, cleared in
  // turn, so that empty words and bytes cost nothing.
  for (int w = 0; w < BK_WORLD_SELECT_FD_MAX / 64; ++w) {
    // bits & (bits−1) clears the lowest set bit. For example, 0b1010 in word 1 gives fds 65 and
    // then 67.
    for (uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
      // The number of trailing zeros is the bit position within the word; the word number adds 64
      // per word.
      int fd = w * 64 + __builtin_ctzll(bits);
      // Descriptors beyond the table have no index and are skipped.
      if (static_cast<xui32>(fd) >= sFd2RdArrayIdxArrayMaxNum) continue;
      xi32 idx = sFd2RdArrayIdxArray[pri][fd];
      if (idx < 0) continue;
      BkSensorRdFd* s = slotObj(sRdFdArray[pri], static_cast<xui32>(idx));
      // The index is checked against the sensor's own fd, so a stale table entry for a reused slot
      // runs nothing.
      if (s == nullptr || s->mFd != fd) continue;
      sDispatchRd(s);
      ++c;
      if (classDone(c, sDispatchNum, rcvNum)) return c;
    }
  }
  return c;
}

// Checks each status slot of the priority against rd, including slots that handlers add during the
// walk.
unsigned BkWorld::sDispatchSensorStFds(uint8_t pri, fd_set* rd, int rcvNum) {
  if (pri > 1 || rd == nullptr) return 0;
  unsigned c = 0;
  for (xui32 i = 0; sStEnFdArray[pri] != nullptr && i < sStEnFdArray[pri]->mMaxEleId; ++i) {
    BkSensorStFd* s = slotObj(sStEnFdArray[pri], i);
    // A disabled sensor's descriptor may linger in the cached read set until
    // that set is rebuilt; it is not dispatched meanwhile.
    if (s == nullptr || s->mEnabled == 0 || !inSet(s->mFd, rd)) continue;
    sDispatchSt(s);
    ++c;
    if (classDone(c, sDispatchNum, rcvNum)) break;
  }
  return c;
}

// Fires every enabled timer whose due time has passed. Each one is re-armed before its handler
// runs, and timers whose repeat count is used up are unregistered.
void BkWorld::sDispatchSensorTimers() {
  // From the first dispatch on sInvNum is nonzero, which enables the clock-step check in
  // sMakeSelectRequestSensorTimers.
  if (sInvNum == 0) sInvNum = 1;
  gettimeofday(&eventTime, nullptr);
  if (sTimerArray == nullptr || sTimerArray->mHoldNum == 0 || sTimerArray->mMaxEleId == 0) return;
  xui32 k = 0;
  for (xui32 i = 0; i < sTimerArray->mMaxEleId; ++i) {
    BkSensorTimer* t = slotObj(sTimerArray, i);
    if (t == nullptr || !t->mEnabled || tvLess(eventTime, t->mNextTo)) continue;
    // late is how far eventTime is past the due time, as the difference of the two tvMsec values.
    // It decides below whether the cadence is kept.
    xui32 late = static_cast<xui32>(tvMsec(eventTime) - tvMsec(t->mNextTo));
    if (t->mRemainNum != 0)
      ULOG(L_INFO, LIBBK, SRC,
           "<sDispatchSensorTimers> sensorTimer->mReload(%u) sensorTimer->mRemainNum(%u) "
           "sensorTimer->mRepeatNum(%u) sensorTimer->mReloadTimerVal(%u.%u) "
           "sTimerArray->mMaxEleId(%u)diffTimer(%u) sensorTimer->mMinGuardTime(%u)"
           "sensorTimer->mNextTo(%u,%u)eventTime(%u,%u)",
           t->mReload, t->mRemainNum, t->mRepeatNum, static_cast<unsigned>(t->mReloadTimeVal.tv_sec),
           static_cast<unsigned>(t->mReloadTimeVal.tv_usec), sTimerArray->mMaxEleId, late,
           t->mMinGuardTime, static_cast<unsigned>(t->mNextTo.tv_sec),
           static_cast<unsigned>(t->mNextTo.tv_usec), static_cast<unsigned>(eventTime.tv_sec),
           static_cast<unsigned>(eventTime.tv_usec));
    // Re-armed before the handler: a late expiry drops the missed periods.
    if (late > t->mMinGuardTime)
      t->mNextTo = eventTime + t->mReloadTimeVal;
    else
      t->mNextTo += t->mReloadTimeVal;
    // k counts timers fired in this pass, for the sampled trace below.
    ++k;
    xui32 traceEvery = 100000;
    // mRepeatNum 0 repeats without end. Otherwise mRemainNum counts down once per firing and is
    // traced more often.
    if (t->mRepeatNum != 0) {
      if (t->mRemainNum > 0) --t->mRemainNum;
      traceEvery = 10000;
    }
    // With a period of 1 s, due at 10.0: a run within mMinGuardTime keeps the next due time at
    // 11.0, while a run at 10.3 past the guard moves it to 11.3.
    if (k >= traceEvery) {
      k = 0;
      if ((g_logLev & L_INFO) && (g_procMask & LIBBK)) {
        ULOG(L_INFO, LIBBK, SRC, "Tm[%x] Id(%d) Inv[%d]", hx(t), static_cast<int>(t->mId),
             static_cast<int>(sInvNum));
        ++sInvNum;
      }
    }
    // A timer without a handler still counts down and is re-armed; it only logs.
    if (t->mHandleTimer != nullptr) {
      t->mHandleTimer(this, t);
    } else if ((g_logLev & L_CRIT) && (g_procMask & APP)) {
      ULOG(L_CRIT, APP, SRC, "ERROR:Tm[%x] Inv[%d] NULL", hx(t), static_cast<int>(sInvNum));
      ++sInvNum;
    }
    // The handler may have unregistered its own timer: then there is nothing left to do.
    if (slotObj(sTimerArray, i) != t) continue;
    // The adjust mark, set when the clock stepped back, lasts through exactly one firing.
    if (t->mIsAdjust) t->mIsAdjust = 0;
    // When the last repeat has fired, the slot is reset here, after the handler, so the handler
    // still saw a registered timer.
    if (t->mRepeatNum != 0 && t->mRemainNum == 0) {
      if (sTimerArray->mReset(i) == uTrue)
        ULOG(L_INFO, LIBBK, SRC, "BkSensorTimer[%x,%d] sUnregister", hx(t), static_cast<int>(i));
      else
        ULOG(L_CRIT, APP, SRC, "ERROR:BkSensorTimer[%x,%d] sUnregister err(%s)", hx(t),
             static_cast<int>(i), errorData.string);
    }
  }
}

// ---------------------------------------------------------------------------
// Recovery after a failed wait

void BkWorld::sSelectError(fd_set* rd, fd_set* wr, fd_set* ex) {
  // After a failed wait, the poll sensor recovers its own table, and select mode probes the sets.
  if (sSensorDevPoll != nullptr)
    sDevPollError();
  else
    selectError(rd, wr, ex);
}

namespace {
// uTrue when select refuses the descriptor on its own.
bool probeFails(int fd, bool forWrite) {
  // Tests one descriptor at a time with a zero-timeout select, so a single bad descriptor can be
  // singled out from a set that failed as a whole.
  fd_set one;
  FD_ZERO(&one);
  FD_SET(fd, &one);
  timeval zero = {0, 0};
  // Only an error counts. A descriptor that is ready or idle passes the probe.
  int rc = forWrite ? select(fd + 1, nullptr, &one, nullptr, &zero)
                    : select(fd + 1, &one, nullptr, nullptr, &zero);
  return rc < 0;
}
}  // namespace

// For each requested descriptor that select rejects alone, closes it and unregisters its sensors.
// Then it clears the sets and flags every cache for rebuild. POSIX leaves the sets unchanged after
// a failed select, so they still hold the request.
void BkWorld::selectError(fd_set* rd, fd_set* wr, fd_set* ex) {
  // Read descriptors are probed first; their status-sensor counterpart is handled in the status
  // pass below.
  for (int fd = 0; rd != nullptr && fd < BK_WORLD_SELECT_FD_MAX; ++fd) {
    if (!FD_ISSET(fd, rd) || !probeFails(fd, false)) continue;
    ULOG(L_MAJ, APP, SRC, "ERROR: In selectError rd fd(%d)", fd);
    // The descriptor is closed before its sensors are removed, so each read sensor on it at either
    // priority is unregistered.
    close(fd);
    for (int p = 0; p < 2; ++p) {
      for (xui32 i = 0; sRdFdArray[p] != nullptr && i < sRdFdArray[p]->mMaxEleId; ++i) {
        BkSensorRdFd* s = slotObj(sRdFdArray[p], i);
        if (s == nullptr || s->mFd != fd) continue;
        sUnregister(s);
        ULOG(L_MAJ, APP, SRC, "ERROR:selectError rd fd(%d)", fd);
      }
    }
  }
  for (int fd = 0; wr != nullptr && fd < BK_WORLD_SELECT_FD_MAX; ++fd) {
    if (!FD_ISSET(fd, wr) || !probeFails(fd, true)) continue;
    ULOG(L_MAJ, APP, SRC, "ERROR: In selectError wr fd(%d)", fd);
    close(fd);
    for (int p = 0; p < 2; ++p) {
      for (xui32 i = 0; sWrFdArray[p] != nullptr && i < sWrFdArray[p]->mMaxEleId; ++i) {
        BkSensorWrFd* s = slotObj(sWrFdArray[p], i);
        if (s == nullptr || s->mFd != fd) continue;
        sUnregister(s);
        ULOG(L_MAJ, APP, SRC, "selectError wr fd(%d)", fd);
      }
    }
  }
  // Status descriptors are found through the read set, because they are requested there.
  if (sIsUseStFd == uTrue) {
    for (int fd = 0; rd != nullptr && fd < BK_WORLD_SELECT_FD_MAX; ++fd) {
      if (!FD_ISSET(fd, rd) || !probeFails(fd, false)) continue;
      ULOG(L_MAJ, APP, SRC, "ERROR: In selectError rd fd(%d)", fd);
      close(fd);
      for (int p = 0; p < 2; ++p) {
        BkSensorStFdArray* arr = sStEnFdArray[p];
        for (xui32 i = 0; arr != nullptr && i < arr->mMaxEleId; ++i) {
          BkSensorStFd* s = slotObj(arr, i);
          if (s == nullptr || s->mFd != fd) continue;
          // Unregistration of a sensor of the enabled status set.
          FD_CLR(fd, &sStEnFdBits);
          FD_CLR(fd, &sRdFdBits);
          // A status sensor is unregistered by resetting its slot; success flags the read cache,
          // which embeds the status bits.
          if (arr->mReset(i) == uTrue) {
            ULOG(L_INFO, LIBBK, SRC, "BkSensorStFd[%x,%d] sUnregister", hx(s), static_cast<int>(i));
            sRdFdRedoFds = uTrue;
          } else {
            ULOG(L_CRIT, APP, SRC, "ERROR:BkSensorStFd[%x,%d] sUnregister err(%s)", hx(s),
                 static_cast<int>(i), errorData.string);
          }
          ULOG(L_MAJ, APP, SRC, "ERROR:selectError stRd fd(%d)", fd);
        }
      }
    }
  }
  // The sets are cleared so that nothing from the failed request remains.
  if (rd != nullptr) FD_ZERO(rd);
  if (wr != nullptr) FD_ZERO(wr);
  if (ex != nullptr) FD_ZERO(ex);
  // Lists every descriptor still registered after the cleanup, to help identify what the failure
  // left behind.
  if ((g_logLev & L_MAJ) && (g_procMask & APP)) {
    for (int p = 0; p < 2; ++p) {
      for (xui32 i = 0; sRdFdArray[p] != nullptr && i < sRdFdArray[p]->mMaxEleId; ++i)
        if (BkSensorRdFd* s = slotObj(sRdFdArray[p], i))
          ULOG(L_MAJ, APP, SRC, "ERROR:In valid  rd fd(%d)", s->mFd);
      for (xui32 i = 0; sWrFdArray[p] != nullptr && i < sWrFdArray[p]->mMaxEleId; ++i)
        if (BkSensorWrFd* s = slotObj(sWrFdArray[p], i))
          ULOG(L_MAJ, APP, SRC, "ERROR:In valid  wr fd(%d)", s->mFd);
      if (sIsUseStFd == uTrue)
        for (xui32 i = 0; sStEnFdArray[p] != nullptr && i < sStEnFdArray[p]->mMaxEleId; ++i)
          if (BkSensorStFd* s = slotObj(sStEnFdArray[p], i))
            ULOG(L_MAJ, APP, SRC, "ERROR:In valid  stRd fd(%d)", s->mFd);
    }
  }
  // Every cache is rebuilt on the next pass from the sensors that survived.
  sRdFdRedoFds = uTrue;
  sWrFdRedoFds = uTrue;
  sStEnFdRedoFds = uTrue;
}
