// Overload control: the host-wide overload segment and the admission checks
// of new INVITEs and REGISTERs.
//
// The overload segment holds two id tables with one record in use in each,
// at uid 1 of the first cluster (mClustIds[0]) of block "LCDH" here:
//   T_OVLD_BCM  (table ("LCDH" block id << 16) + 0x3C01, 5 rows): limits,
//               CPU grade and gaps (written from outside this system),
//               window counters, totals, peak and alarm flags (written here)
//   T_OVLD_LOCK (table + 0x3C02, 2 rows): the process-shared robust lock
//               (T_MtxLock) that guards every access to T_OVLD_BCM.
// With one cluster the tables take 2352 and 672 bytes, the user area 3024
// and the segment 3056. Neither table is replicated.
//
// Admission (called by the world thread for each new request):
//   INVITE:   ccCallGap_INVITE, then, only when it admits, ccCpuGap_INVITE
//   REGISTER: ccCallGap_REGISTER
// Rate check, per method: a window is one second of the wall clock; the
// first attempt of a new second opens it and is admitted; at most L
// attempts of a window are admitted (L = mmiCPS when not 0, else mCPS; for
// REGISTER mmiRPS / mRPS); L = 0 admits and only counts. A rejection sets
// this process's pending flag, which moves into the record's alarm flag the
// next time this process finds the window's attempt count at exactly 1
// before counting (so the alarm follows the window after a rejection).
// CPU check: at grade G (mCpuGRADE 1 minor, 2 major, 3 critical) with gap N,
// the attempts N, 2N, ... of the current INVITE window are rejected; other
// grades, L = 0 or N = 0 admit.
// Log lines name the unit "CcOvlc" under the APP bit of g_procMask.
#ifndef CCOVLC_H
#define CCOVLC_H

#include <sys/time.h>

#include <cstddef>
#include <ctime>

#include "BkWorld.h"
#include "CcGenShm.h"
#include "CcMutex.h"
#include "CcSysParaRec.h"

// One of the five keep entries of the record (not used by this system).
struct t_keepData {
  float cpuLoad;
  xui32 mCpuAllSz;
  xui32 mCpuTopSz;
  xui32 misCritical;
  xui32 mGrade;
  xui32 CallAttemptCount;
  xui32 CallPassCount;
  xui32 RegisterAttemptCount;
  xui32 RegisterPassCount;
  xui32 mRefCallCnt;
  xui32 mRefRegCnt;
  Boolean mOverloadCall_Flag;
  Boolean mOverloadRegi_Flag;
};

// The host's overload record (360 bytes).
struct T_OVLD_BCM {
  xui32 mmiLevel;  // not used here
  xui32 mmiCPS;    // INVITE limit per second; when not 0 it wins over mCPS
  xui32 mmiRPS;    // REGISTER limit per second; when not 0 it wins over mRPS
  xui32 mCPS;
  xui32 mRPS;
  xui32 mCallGap;        // not used here
  time_t mLastCallTime;  // second of the INVITE window; 0: none opened yet
  time_t mLastRegTime;   // the same for REGISTER
  xui32 peakCps;         // most INVITE attempts counted in one window
  xui32 mMinGap;         // gaps at CPU grades 1, 2, 3
  xui32 mMajGap;
  xui32 mCriGap;
  xui32 mCpuGRADE;  // 1 minor, 2 major, 3 critical; else no CPU gapping
  xui32 secCallAttemptCount;
  xui32 secCallPassCount;
  xui32 secRegisterAttemptCount;
  xui32 secRegisterPassCount;
  xui32 CallAttemptCount;  // totals since the record was made (wrap)
  xui32 CallPassCount;
  xui32 RegisterAttemptCount;
  xui32 RegisterPassCount;
  Boolean mOverloadCall_Flag;  // INVITE alarm
  Boolean mOverloadRegi_Flag;  // REGISTER alarm
  t_keepData mKeep[5];         // not used here
};

// The lock record: used is 0 until lock is initialised in the segment, 1
// afterwards (published with a release store; readers load it acquiring).
struct T_OVLD_LOCK {
  xui32 used;
  T_MtxLock lock;
};

static_assert(sizeof(time_t) == 8, "window times are 64-bit in the segment");
static_assert(sizeof(t_keepData) == 52, "t_keepData is 52 bytes");
static_assert(offsetof(T_OVLD_BCM, mLastCallTime) == 24 && offsetof(T_OVLD_BCM, mLastRegTime) == 32 &&
                  offsetof(T_OVLD_BCM, peakCps) == 40 && offsetof(T_OVLD_BCM, mCpuGRADE) == 56 &&
                  offsetof(T_OVLD_BCM, secCallAttemptCount) == 60 && offsetof(T_OVLD_BCM, RegisterPassCount) == 88 &&
                  offsetof(T_OVLD_BCM, mOverloadCall_Flag) == 92 && offsetof(T_OVLD_BCM, mOverloadRegi_Flag) == 96 &&
                  offsetof(T_OVLD_BCM, mKeep) == 100,
              "T_OVLD_BCM offsets");
static_assert(sizeof(T_OVLD_BCM) == 360, "T_OVLD_BCM is 360 bytes");
static_assert(offsetof(T_OVLD_LOCK, lock) == 8 && sizeof(T_OVLD_LOCK) == 96, "T_OVLD_LOCK layout");

GEN_SHM_UID_DECLARE_PART(T_OVLD_BCMShmUId, T_OVLD_BCM, CC_UID_PART_PRINT_SIZE);
GEN_SHM_UID_DECLARE_PART(T_OVLD_LOCKShmUId, T_OVLD_LOCK, CC_UID_PART_PRINT_SIZE);
static_assert(sizeof(T_OVLD_BCMShmUId_2_Ele) == 376 && offsetof(T_OVLD_BCMShmUId_2_Ele, mBase) == 8 &&
                  offsetof(T_OVLD_BCMShmUId_2_Ele, mUserIdx) == 368,
              "overload record element");
static_assert(sizeof(T_OVLD_LOCKShmUId_2_Ele) == 112 && offsetof(T_OVLD_LOCKShmUId_2_Ele, mUserIdx) == 104,
              "lock record element");

constexpr xui32 CC_TBL_OVLD_BCM = 0x3C01;
constexpr xui32 CC_TBL_OVLD_LOCK = 0x3C02;
constexpr xui32 CC_OVLD_BCM_MAX = 5;
constexpr xui32 CC_OVLD_LOCK_MAX = 2;
constexpr xi32 CC_OVLD_UID = 1;  // the uid of both records
constexpr xui32 CC_OVLD_SHMKEY_DEF = 0x7000;

class T_ovldShm : public T_GenShm {
 public:
  T_OVLD_BCMShmUId* mOVLD_BCM;
  T_OVLD_LOCKShmUId* mOVLD_LOCK;

  T_ovldShm(BkWorld* pWorld, GssEntity* pGssEntity, Boolean master);
  Boolean mInit_T_OVLD_BCMShmUId(xui32 tblId, void** member);
  Boolean mInit_T_OVLD_LOCKShmUId(xui32 tblId, void** member);
  // Registers the two tables (ids with a fresh lookup of "LCDH").
  void mAddTables();
  // The two per-table steps; results not checked.
  void mInitTables();
};

extern T_ovldShm* g_ovldShm;      // the segment object (set first by set-up)
extern T_OVLD_BCM* g_BCMOVLD;     // the overload record in the segment
extern T_OVLD_LOCK* g_OVLDLOCK;   // the lock record in the segment

// Start-up: builds g_ovldShm (key "CSCF_OVLD", 0x7000 when the store has
// none; clusters of "LCDH"), attaches (creates as master) and formats or
// attaches the two tables, then finds the two records at uid 1 of the
// first cluster or stores them: an all-zero overload record, and a lock
// record whose row is reserved first and whose lock is initialised in
// place before `used` turns 1 (another process that finds the row with
// `used` 0 waits for it, 1 ms steps, at most 1 s). When another process
// stored a record first, it is looked up again. uTrue when both pointers
// are set; uFalse (CRIT line) when the clusters or the segment cannot be
// had, or a record can be neither found nor stored (reason in errorData).
Boolean ccInitOvldShm(BkWorld* pWorld, Boolean isMaster);

// The admission checks (uTrue admit, uFalse reject). Without the segment or
// its records they admit with a MAJ line. Never call one while this
// process holds the lock.
Boolean ccCallGap_INVITE();
Boolean ccCallGap_REGISTER();
Boolean ccCpuGap_INVITE();
// Both INVITE checks, the second whatever the first gave; uTrue when both
// admit.
Boolean ccOverload();

// CLOCK_MONOTONIC in nanoseconds; 0 when it cannot be read.
xi64 Linux_gethrtime();
// gettimeofday into *tp; 0 in every case.
int ccGetSysTime(struct timeval* tp);

// Test equipment only: nowFn (null: the wall clock) gives the second the
// rate checks use, and the process's pending alarm flags start afresh.
void ccOvlcSetClock(time_t (*nowFn)());

#endif  // CCOVLC_H
