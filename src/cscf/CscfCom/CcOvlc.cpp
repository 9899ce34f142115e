// The admission checks over the host's overload record (CcOvlc.h).
//
// Window of one method (INVITE: mLastCallTime, REGISTER: mLastRegTime):
//
//   none (time 0) --first limited attempt--> open(T): counts cleared, then
//                                            counted as in open(T)
//   open(T) --attempt in T--> open(T): attempt counted; admitted while the
//                             window's admissions are below the limit
//   open(T) --attempt in T' != T--> open(T'): counts restart at 1, admitted
//
// The limit is read before the lock, everything else of the record under
// it; the lock's result is not examined (a dead holder's lock is recovered
// by T_MtxLock::mLock and handed over held).
#include "CcOvlc.h"

#include <ctime>

namespace {

const char kSrc[] = "CcOvlc";

// This process's pending alarms: set by a rejection by rate, moved into the
// record's alarm flag at the next window whose count this process finds at 1.
int cps_ovld_flag = 0;
int regi_ovld_flag = 0;

time_t (*sNowFn)() = nullptr;

time_t sNow() {
  if (sNowFn != nullptr) return sNowFn();
  struct timeval tv;
  ccGetSysTime(&tv);
  return tv.tv_sec;
}

// uTrue when the record and its lock are there; else the MAJ line.
Boolean sReady(const char* fn) {
  if (g_ovldShm == nullptr) {
    ULOG(L_MAJ, APP, kSrc, "<%s> g_ovldShm is NULL", fn);
    return uFalse;
  }
  if (g_BCMOVLD == nullptr || g_OVLDLOCK == nullptr) {
    ULOG(L_MAJ, APP, kSrc, "<%s> g_BCMOVLD or g_OVLDLOCK is NULL", fn);
    return uFalse;
  }
  return uTrue;
}

xui32 sInviteLimit() { return g_BCMOVLD->mmiCPS != 0 ? g_BCMOVLD->mmiCPS : g_BCMOVLD->mCPS; }
xui32 sRegisterLimit() { return g_BCMOVLD->mmiRPS != 0 ? g_BCMOVLD->mmiRPS : g_BCMOVLD->mRPS; }

// The fields of one method's window.
struct Window {
  time_t* mLastTime;
  xui32* mSecAttempt;
  xui32* mSecPass;
  xui32* mAttempt;
  xui32* mPass;
  Boolean* mAlarm;
  int* mPending;
  xui32* mPeak;  // null: no peak kept
};

// One attempt against limit (not 0) at second now, under the lock.
Boolean sCount(const Window& w, xui32 limit, time_t now) {
  // Alarm transfer, before the attempt is counted.
  if (*w.mSecAttempt == 1) {
    *w.mAlarm = *w.mPending != 0 ? uTrue : uFalse;
    *w.mPending = 0;
  }
  if (*w.mLastTime == 0) {
    *w.mLastTime = now;
    *w.mSecPass = 0;
    *w.mSecAttempt = 0;
    if (w.mPeak != nullptr) *w.mPeak = 0;
  }
  if (*w.mLastTime == now) {
    ++*w.mSecAttempt;
    ++*w.mAttempt;
    if (*w.mSecPass < limit) {
      ++*w.mSecPass;
      ++*w.mPass;
      return uTrue;
    }
    *w.mPending = 1;
    return uFalse;
  }
  if (w.mPeak != nullptr && *w.mSecAttempt > *w.mPeak) *w.mPeak = *w.mSecAttempt;
  *w.mSecPass = 1;
  *w.mSecAttempt = 1;
  ++*w.mPass;
  ++*w.mAttempt;
  *w.mLastTime = now;
  return uTrue;
}

// A limit of 0: admitted and counted, the window left alone.
void sCountOff(const Window& w) {
  ++*w.mSecAttempt;
  ++*w.mAttempt;
  ++*w.mSecPass;
  ++*w.mPass;
}

}  // namespace

void ccOvlcSetClock(time_t (*nowFn)()) {
  sNowFn = nowFn;
  cps_ovld_flag = 0;
  regi_ovld_flag = 0;
}

xi64 Linux_gethrtime() {
  struct timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  return static_cast<xi64>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int ccGetSysTime(struct timeval* tp) {
  gettimeofday(tp, nullptr);
  return 0;
}

Boolean ccCallGap_INVITE() {
  const char* fn = "ccCallGap_INVITE";
  if (!sReady(fn)) return uTrue;
  T_OVLD_BCM* b = g_BCMOVLD;
  const xui32 limit = sInviteLimit();
  const time_t now = sNow();
  ULOG(L_MIN, APP, kSrc, "<%s> OVERLOAD CHECK cps(%d), (if cps > 0 -> run) ", fn, static_cast<int>(limit));
  g_OVLDLOCK->lock.mLock();
  const Window w = {&b->mLastCallTime,  &b->secCallAttemptCount, &b->secCallPassCount, &b->CallAttemptCount,
                    &b->CallPassCount,  &b->mOverloadCall_Flag,  &cps_ovld_flag,       &b->peakCps};
  Boolean ok = uTrue;
  if (limit == 0) {
    sCountOff(w);
  } else {
    ok = sCount(w, limit, now);
    if (ok != uTrue)
      ULOG(L_MIN, APP, kSrc, "<%s> OVERLOAD INVITE succ = %d, attc =  %d cps_ovld_flag = %d", fn,
           static_cast<int>(b->secCallPassCount), static_cast<int>(b->secCallAttemptCount), cps_ovld_flag);
  }
  ULOG(L_MIN, APP, kSrc, "<%s> OVERLOAD CHECK (%d) alarm (%d) cps(%d) attc(%d) succ(%d)", fn, static_cast<int>(limit),
       static_cast<int>(b->mOverloadCall_Flag), static_cast<int>(limit), static_cast<int>(b->secCallAttemptCount),
       static_cast<int>(b->secCallPassCount));
  g_OVLDLOCK->lock.mUnlock();
  return ok;
}

Boolean ccCallGap_REGISTER() {
  const char* fn = "ccCallGap_REGISTER";
  if (!sReady(fn)) return uTrue;
  T_OVLD_BCM* b = g_BCMOVLD;
  const xui32 limit = sRegisterLimit();
  const time_t now = sNow();
  ULOG(L_MIN, APP, kSrc, "<%s> OVERLOAD CHECK rps(%d), (if rps > 0 -> run)", fn, static_cast<int>(limit));
  g_OVLDLOCK->lock.mLock();
  const Window w = {&b->mLastRegTime,      &b->secRegisterAttemptCount, &b->secRegisterPassCount,
                    &b->RegisterAttemptCount, &b->RegisterPassCount,    &b->mOverloadRegi_Flag,
                    &regi_ovld_flag,       nullptr};
  Boolean ok = uTrue;
  if (limit == 0) {
    sCountOff(w);
  } else {
    ok = sCount(w, limit, now);
    if (ok != uTrue)
      ULOG(L_MIN, APP, kSrc, "<%s> OVERLOAD REGISTER succ = %d, attc =  %d regi_ovld_flag = %d ", fn,
           static_cast<int>(b->secRegisterPassCount), static_cast<int>(b->secRegisterAttemptCount), regi_ovld_flag);
  }
  ULOG(L_MIN, APP, kSrc, "<%s> OVERLOAD CHECK (%d) alarm (%d)", fn, static_cast<int>(limit),
       static_cast<int>(b->mOverloadRegi_Flag));
  g_OVLDLOCK->lock.mUnlock();
  return ok;
}

Boolean ccCpuGap_INVITE() {
  const char* fn = "ccCpuGap_INVITE";
  if (!sReady(fn)) return uTrue;
  T_OVLD_BCM* b = g_BCMOVLD;
  const xui32 limit = sInviteLimit();
  ULOG(L_MIN, APP, kSrc, "<%s> OVERLOAD CHECK cps(%d), (if cps > 0 -> run)", fn, static_cast<int>(limit));
  const xui32 grade = b->mCpuGRADE;
  const xui32* gap = nullptr;
  const char* level = nullptr;
  switch (grade) {
    case 3: gap = &b->mCriGap, level = "CRITICAL"; break;
    case 2: gap = &b->mMajGap, level = "MAJOR"; break;
    case 1: gap = &b->mMinGap, level = "MINOR"; break;
    default:
      if (limit == 0) ULOG(L_MAJ, APP, kSrc, "<%s> OVLD CHECK OFF  = %d", fn, 0);
      return uTrue;
  }
  g_OVLDLOCK->lock.mLock();
  if (limit == 0) {
    ULOG(L_MAJ, APP, kSrc, "<%s> OVLD CHECK OFF  = %d", fn, 0);
    g_OVLDLOCK->lock.mUnlock();
    return uTrue;
  }
  const xui32 n = *gap;
  const xui32 attempts = b->secCallAttemptCount;
  if (n == 0 || attempts % n != 0) {
    g_OVLDLOCK->lock.mUnlock();
    return uTrue;
  }
  ULOG(L_MAJ, APP, kSrc, "<%s> OVLD CPU %s att(%d) gap(%d)", fn, level, static_cast<int>(attempts),
       static_cast<int>(n));
  g_OVLDLOCK->lock.mUnlock();
  return uFalse;
}

Boolean ccOverload() {
  const Boolean rate = ccCallGap_INVITE();
  const Boolean cpu = ccCpuGap_INVITE();
  return rate == uTrue && cpu == uTrue ? uTrue : uFalse;
}
