// Overload control over a real overload segment of a site (plsm, hamgr):
// the segment as its first process makes it (the cdh loader), the
// admission checks with a driven clock, and the lock record shared by
// forked processes: four processes admitting together, a holder killed
// with the lock, two processes making the records at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "CcOvlc.h"
#include "CscfComTestUtil.h"

namespace {

using cctest::CcSite;

time_t g_now = 1000;
time_t nowFn() { return g_now; }

// The overload segment made in this process as its first process does;
// everything goes with the object.
class OvldSite {
 public:
  bool start(const std::string& clusters = "one") {
    if (!mSite.start(clusters)) return false;
    std::string err;
    if (!cdhBuildOvld(true, &err)) {
      fprintf(stderr, "%s\n", err.c_str());
      return false;
    }
    g_now = 1000;
    ccOvlcSetClock(nowFn);
    return true;
  }
  ~OvldSite() {
    cdhRemoveOvld();
    ccOvlcSetClock(nullptr);
    ccGenShmSetWait(nullptr);
  }
  // Limits, grade and gaps as the outside writer sets them.
  bool set(const std::string& fields) {
    std::string err;
    return cdhSetOvld(fields, &err);
  }
  CcSite mSite;
};

// The outcome of n INVITE rate checks as a string of 'A' and 'R'.
std::string invites(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += ccCallGap_INVITE() == uTrue ? 'A' : 'R';
  return out;
}

TEST(Ovlc, SegmentGoldenAndRecordsOfTheFirstProcess) {
  OvldSite site;
  ASSERT_TRUE(site.start());
  T_ovldShm* s = g_ovldShm;
  EXPECT_EQ(s->shmKey, site.mSite.mOvldKey);
  EXPECT_EQ(s->sizeall, 3024u);
  shmid_ds ds;
  ASSERT_EQ(shmctl(shmget(site.mSite.mOvldKey, 0, 0), IPC_STAT, &ds), 0);
  EXPECT_EQ(ds.shm_segsz, 3056u);
  ASSERT_EQ(s->countall, 2);
  EXPECT_EQ(s->tblShm[0].OffSet, 0u);
  EXPECT_EQ(s->tblShm[0].TbSize, 2352u);
  EXPECT_EQ(s->tblShm[1].OffSet, 2352u);
  EXPECT_EQ(s->tblShm[1].TbSize, 672u);
  EXPECT_EQ(s->tblShm[0].TbId, (6u << 16) + 0x3C01);  // "LCDH" is block 6
  EXPECT_EQ(s->tblShm[1].TbId, (6u << 16) + 0x3C02);
  EXPECT_EQ(s->tblShm[0].NeedSync, uFalse);
  // Both records at uid 1 of the first cluster, the overload record zero,
  // the lock initialised and published.
  T_OVLD_BCM* rec = nullptr;
  ASSERT_EQ(s->mOVLD_BCM->mFind(1, 1, &rec, nullptr), uTrue);
  EXPECT_EQ(rec, g_BCMOVLD);
  T_OVLD_BCM zero;
  memset(&zero, 0, sizeof(zero));
  EXPECT_EQ(memcmp(rec, &zero, sizeof(zero)), 0);
  EXPECT_EQ(s->mOVLD_BCM->mGetHoldEleNum(1), 1u);
  T_OVLD_LOCK* lock = nullptr;
  ASSERT_EQ(s->mOVLD_LOCK->mFind(1, 1, &lock, nullptr), uTrue);
  EXPECT_EQ(lock, g_OVLDLOCK);
  EXPECT_EQ(lock->used, 1u);
  EXPECT_EQ(reinterpret_cast<char*>(&g_OVLDLOCK->lock) - s->shmPtr,
            2352 + 264 + 168 + 16 + 112 + 8 + 8);  // row 1, its record at 8, the lock at 8
  // With all limits 0 everything is admitted and counted.
  EXPECT_EQ(invites(3), "AAA");
  EXPECT_EQ(ccCpuGap_INVITE(), uTrue);
  EXPECT_EQ(g_BCMOVLD->CallPassCount, 3u);
  EXPECT_EQ(g_BCMOVLD->mLastCallTime, 0);
}

// A reader of a segment whose records exist only points at them: nothing
// is changed and the lock (held by the making process) is not initialised
// again.
TEST(Ovlc, AReaderUsesTheRecordsAsTheyAre) {
  CcSite site;
  ASSERT_TRUE(site.start("one"));
  shmtest::Children kids;
  shmtest::Pipe up, down;
  const pid_t maker = kids.mFork([&]() {
    std::string err;
    const bool ok = cdhBuildOvld(true, &err) && cdhSetOvld("mCPS=7 mCpuGRADE=2 mMajGap=3", &err);
    if (ok) g_OVLDLOCK->lock.mLock();
    up.mSendByte(ok ? 'y' : 'n');
    down.mRecvByte();
    if (ok) g_OVLDLOCK->lock.mUnlock();
    cdhRemoveOvld();
    return ok ? 0 : 1;
  });
  ASSERT_EQ(up.mRecvByte(), 'y');
  shmtest::LogCapture log;
  ASSERT_EQ(ccInitOvldShm(nullptr, uFalse), uTrue);
  EXPECT_TRUE(log.mHas("<ccInitOvldShm> Test g_BCMOVLD->mCPS = 7"));
  EXPECT_EQ(g_BCMOVLD->mMajGap, 3u);
  EXPECT_EQ(g_OVLDLOCK->lock.mTryLock(), EBUSY);  // still the maker's
  down.mSendByte('x');
  EXPECT_EQ(kids.mWait(maker), 0);
  EXPECT_EQ(g_OVLDLOCK->lock.mLock(), 0);
  g_OVLDLOCK->lock.mUnlock();
  cdhRemoveOvld();
}

TEST(Ovlc, FiveInvitesAgainstALimitOfThree) {
  OvldSite site;
  ASSERT_TRUE(site.start());
  ASSERT_TRUE(site.set("mCPS=3"));
  T_OVLD_BCM* b = g_BCMOVLD;
  shmtest::LogCapture log;
  EXPECT_EQ(invites(5), "AAARR");
  EXPECT_TRUE(log.mHas("<ccCallGap_INVITE> OVERLOAD CHECK cps(3), (if cps > 0 -> run) \n"));
  EXPECT_TRUE(log.mHas("<ccCallGap_INVITE> OVERLOAD INVITE succ = 3, attc =  4 cps_ovld_flag = 1"));
  EXPECT_TRUE(log.mHas("<ccCallGap_INVITE> OVERLOAD INVITE succ = 3, attc =  5 cps_ovld_flag = 1"));
  EXPECT_TRUE(log.mHas("<ccCallGap_INVITE> OVERLOAD CHECK (3) alarm (0) cps(3) attc(5) succ(3)"));
  EXPECT_EQ(b->secCallAttemptCount, 5u);
  EXPECT_EQ(b->secCallPassCount, 3u);
  EXPECT_EQ(b->CallAttemptCount, 5u);
  EXPECT_EQ(b->CallPassCount, 3u);
  EXPECT_EQ(b->mLastCallTime, 1000);
  EXPECT_EQ(b->peakCps, 0u);

  // The next second: its first INVITE is admitted and the peak taken; its
  // second raises the alarm from this process's rejections.
  g_now = 1001;
  EXPECT_EQ(invites(1), "A");
  EXPECT_EQ(b->peakCps, 5u);
  EXPECT_EQ(b->secCallAttemptCount, 1u);
  EXPECT_EQ(b->secCallPassCount, 1u);
  EXPECT_EQ(b->mOverloadCall_Flag, uFalse);
  EXPECT_EQ(invites(1), "A");
  EXPECT_EQ(b->mOverloadCall_Flag, uTrue);
  // A window without rejections keeps the alarm; the one after clears it at
  // its second attempt.
  g_now = 1002;
  EXPECT_EQ(invites(2), "AA");
  EXPECT_EQ(b->mOverloadCall_Flag, uFalse);
  // A window of one attempt hands the transfer to the next window's first.
  g_now = 1003;
  EXPECT_EQ(invites(4), "AAAR");
  g_now = 1004;
  EXPECT_EQ(invites(1), "A");
  g_now = 1005;
  EXPECT_EQ(invites(1), "A");  // count 1 before counting: pending moves
  EXPECT_EQ(b->mOverloadCall_Flag, uTrue);
  EXPECT_EQ(b->peakCps, 5u);

  // A clock that steps back opens a window for the earlier second.
  g_now = 1001;
  EXPECT_EQ(invites(4), "AAAR");
  EXPECT_EQ(b->mLastCallTime, 1001);

  // mmiCPS wins over mCPS; both 0 count without touching the window.
  ASSERT_TRUE(site.set("mmiCPS=1 mCPS=100"));
  g_now = 1010;
  EXPECT_EQ(invites(2), "AR");
  ASSERT_TRUE(site.set("mmiCPS=0 mCPS=0"));
  const xui32 attempts = b->CallAttemptCount, sec = b->secCallAttemptCount;
  g_now = 1020;
  EXPECT_EQ(invites(3), "AAA");
  EXPECT_EQ(b->CallAttemptCount, attempts + 3);
  EXPECT_EQ(b->secCallAttemptCount, sec + 3);  // goes on across seconds
  EXPECT_EQ(b->mLastCallTime, 1010);
  EXPECT_EQ(g_OVLDLOCK->lock.mTryLock(), 0);  // every way out released it
  g_OVLDLOCK->lock.mUnlock();
}

TEST(Ovlc, RegisterLimitOfTwo) {
  OvldSite site;
  ASSERT_TRUE(site.start());
  ASSERT_TRUE(site.set("mRPS=2 mCPS=1"));
  T_OVLD_BCM* b = g_BCMOVLD;
  shmtest::LogCapture log;
  EXPECT_EQ(ccCallGap_REGISTER(), uTrue);
  EXPECT_EQ(ccCallGap_REGISTER(), uTrue);
  EXPECT_EQ(ccCallGap_REGISTER(), uFalse);
  EXPECT_TRUE(log.mHas("<ccCallGap_REGISTER> OVERLOAD REGISTER succ = 2, attc =  3 regi_ovld_flag = 1 \n"));
  EXPECT_TRUE(log.mHas("<ccCallGap_REGISTER> OVERLOAD CHECK rps(2), (if rps > 0 -> run)\n"));
  EXPECT_EQ(b->RegisterAttemptCount, 3u);
  EXPECT_EQ(b->RegisterPassCount, 2u);
  EXPECT_EQ(b->mLastRegTime, 1000);
  g_now = 1001;
  EXPECT_EQ(ccCallGap_REGISTER(), uTrue);
  EXPECT_EQ(ccCallGap_REGISTER(), uTrue);
  EXPECT_EQ(b->mOverloadRegi_Flag, uTrue);
  EXPECT_EQ(b->peakCps, 0u);  // no peak for REGISTER
  // The INVITE window is another one.
  EXPECT_EQ(invites(2), "AR");
  EXPECT_EQ(b->mOverloadCall_Flag, uFalse);
}

TEST(Ovlc, CpuGappingByGrade) {
  OvldSite site;
  ASSERT_TRUE(site.start());
  struct Case {
    const char* mSet;
    int mAttempts;
    const char* mWant;  // INVITE outcome of rate then CPU check per attempt
    const char* mLine;
  };
  const Case cases[] = {
      {"mCPS=100 mCpuGRADE=2 mMajGap=3", 9, "AARAARAAR", "<ccCpuGap_INVITE> OVLD CPU MAJOR att(6) gap(3)"},
      {"mCPS=100 mCpuGRADE=3 mCriGap=2", 4, "ARAR", "<ccCpuGap_INVITE> OVLD CPU CRITICAL att(4) gap(2)"},
      {"mCPS=100 mCpuGRADE=1 mMinGap=4", 5, "AAARA", "<ccCpuGap_INVITE> OVLD CPU MINOR att(4) gap(4)"},
      {"mCPS=100 mCpuGRADE=1 mMinGap=0", 3, "AAA", nullptr},
      {"mCPS=0 mCpuGRADE=3 mCriGap=1", 2, "AA", "<ccCpuGap_INVITE> OVLD CHECK OFF  = 0"},
      {"mCPS=100 mCpuGRADE=4 mCriGap=1", 2, "AA", nullptr},
      // Beyond the rate limit the CPU check is not reached.
      {"mCPS=3 mCpuGRADE=2 mMajGap=4", 5, "AAARR", nullptr},
  };
  time_t second = 2000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mSet);
    ASSERT_TRUE(site.set(c.mSet));
    g_now = ++second;
    shmtest::LogCapture log;
    std::string got;
    for (int i = 0; i < c.mAttempts; ++i)
      got += ccCallGap_INVITE() == uTrue && ccCpuGap_INVITE() == uTrue ? 'A' : 'R';
    EXPECT_EQ(got, c.mWant);
    if (c.mLine != nullptr) {
      EXPECT_TRUE(log.mHas(c.mLine)) << log.mText();
    }
    EXPECT_EQ(g_OVLDLOCK->lock.mTryLock(), 0);  // released on every way out
    g_OVLDLOCK->lock.mUnlock();
  }
  // Alone on a fresh window count of 0 at grade 3: 0 modulo 5 rejects.
  ASSERT_TRUE(site.set("mCPS=10 mCpuGRADE=3 mCriGap=5"));
  g_BCMOVLD->secCallAttemptCount = 0;
  EXPECT_EQ(ccCpuGap_INVITE(), uFalse);
  // ccOverload runs both and logs both.
  ASSERT_TRUE(site.set("mCPS=1 mCpuGRADE=0"));
  g_now = ++second;
  EXPECT_EQ(ccOverload(), uTrue);
  shmtest::LogCapture log;
  EXPECT_EQ(ccOverload(), uFalse);
  EXPECT_TRUE(log.mHas("<ccCallGap_INVITE> OVERLOAD INVITE succ"));
  EXPECT_TRUE(log.mHas("<ccCpuGap_INVITE> OVERLOAD CHECK cps(1), (if cps > 0 -> run)\n"));
}

TEST(Ovlc, WithoutTheSegmentEveryCheckAdmits) {
  shmtest::LogCapture log;
  EXPECT_EQ(ccCallGap_INVITE(), uTrue);
  EXPECT_EQ(ccCallGap_REGISTER(), uTrue);
  EXPECT_EQ(ccCpuGap_INVITE(), uTrue);
  EXPECT_EQ(log.mCount("g_ovldShm is NULL"), 3);
  EXPECT_TRUE(log.mHas("<ccCpuGap_INVITE> g_ovldShm is NULL"));
  EXPECT_GT(Linux_gethrtime(), 0);
  timeval tv{};
  EXPECT_EQ(ccGetSysTime(&tv), 0);
  EXPECT_GT(tv.tv_sec, 0);
}

// A segment whose lock table never completes for this reader: the record
// can be neither found nor stored, so the set-up fails and the checks, if
// called, admit instead of running unguarded.
TEST(Ovlc, RecordsThatCannotBeHadFailTheSetUp) {
  CcSite site;
  ASSERT_TRUE(site.start("one"));
  shmtest::Children kids;
  shmtest::Pipe up, down;
  kids.mFork([&]() {
    std::string err;
    const bool ok = cdhBuildOvld(true, &err);
    if (ok) reinterpret_cast<GenTableInfo*>(g_ovldShm->shmPtr + g_ovldShm->tblShm[1].OffSet)->mStoreIsComplete(uFalse);
    up.mSendByte(ok ? 'y' : 'n');
    down.mRecvByte();
    cdhRemoveOvld();
    return 0;
  });
  ASSERT_EQ(up.mRecvByte(), 'y');
  CcGenShmWait wait = {2, nullptr, [] {}};
  ccGenShmSetWait(&wait);
  shmtest::LogCapture log;
  EXPECT_EQ(ccInitOvldShm(nullptr, uFalse), uFalse);
  EXPECT_NE(g_ovldShm, nullptr);
  EXPECT_EQ(g_BCMOVLD, nullptr);
  EXPECT_EQ(g_OVLDLOCK, nullptr);
  EXPECT_TRUE(log.mHas("<ccInitOvldShm> overload records not available"));
  EXPECT_EQ(ccCallGap_INVITE(), uTrue);
  EXPECT_TRUE(log.mHas("<ccCallGap_INVITE> g_BCMOVLD or g_OVLDLOCK is NULL"));
  ccGenShmSetWait(nullptr);
  down.mSendByte('x');
  cdhRemoveOvld();
}

// Four processes on one record within one second admit exactly the limit
// together, window after window.
TEST(Ovlc, FourProcessesAdmitTheLimitTogether) {
  OvldSite site;
  ASSERT_TRUE(site.start());
  ASSERT_TRUE(site.set("mCPS=37"));
  for (time_t second = 5000; second < 5003; ++second) {
    SCOPED_TRACE(second);
    g_now = second;
    shmtest::Children kids;
    shmtest::Pipe go, report[4];
    for (int k = 0; k < 4; ++k) {
      kids.mFork([&, k]() {
        go.mRecvByte();
        int admitted = 0;
        for (int i = 0; i < 25; ++i) admitted += ccCallGap_INVITE() == uTrue;
        report[k].mSend(&admitted, sizeof(admitted));
        return 0;
      });
    }
    for (int k = 0; k < 4; ++k) go.mSendByte('g');
    int total = 0;
    for (int k = 0; k < 4; ++k) {
      int n = -1;
      ASSERT_TRUE(report[k].mRecv(&n, sizeof(n)));
      total += n;
    }
    EXPECT_EQ(total, 37);
    EXPECT_EQ(g_BCMOVLD->secCallAttemptCount, 100u);
    EXPECT_EQ(g_BCMOVLD->secCallPassCount, 37u);
  }
  EXPECT_EQ(g_BCMOVLD->CallAttemptCount, 300u);
  EXPECT_EQ(g_BCMOVLD->peakCps, 100u);
}

// A process killed while it holds the lock blocks nobody: the next check
// takes the lock over and goes on.
TEST(Ovlc, AHolderKilledWithTheLockDoesNotBlock) {
  OvldSite site;
  ASSERT_TRUE(site.start());
  ASSERT_TRUE(site.set("mCPS=2"));
  shmtest::Children kids;
  shmtest::Pipe up;
  const pid_t pid = kids.mFork([&]() {
    g_OVLDLOCK->lock.mLock();
    up.mSendByte('L');
    pause();
    return 0;
  });
  ASSERT_EQ(up.mRecvByte(), 'L');
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  kids.mWait(pid);
  shmtest::LogCapture log;
  EXPECT_EQ(invites(3), "AAR");
  EXPECT_TRUE(log.mHas("The last owner of  this  mutex  died"));
  EXPECT_EQ(g_OVLDLOCK->lock.mTryLock(), 0);
  g_OVLDLOCK->lock.mUnlock();
}

// Two processes that set up on a fresh segment at once make one lock
// record, initialised once: one of them reserves it, the other waits for
// it; afterwards the lock excludes between them.
TEST(Ovlc, TwoFirstProcessesMakeOneLockRecord) {
  CcSite site;
  ASSERT_TRUE(site.start("one"));
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    // A formatted segment without records, as its creator leaves it.
    T_ovldShm* fresh = new T_ovldShm(nullptr, nullptr, uTrue);
    const int stale = shmget(site.mOvldKey, 0, 0);
    if (stale >= 0) shmctl(stale, IPC_RMID, nullptr);
    fresh->SetKey(site.mOvldKey);
    ASSERT_EQ(fresh->chkCluster("LCDH"), uTrue);
    fresh->mAddTables();
    ASSERT_EQ(fresh->AttachShm(), uTrue);
    fresh->mInitTables();
    ASSERT_NE(fresh->mOVLD_LOCK, nullptr);
    ASSERT_EQ(fresh->mOVLD_LOCK->mGetHoldEleNum(1), 0u);

    shmtest::LogCapture log;
    g_logLev |= L_DEB1;
    shmtest::Children kids;
    shmtest::Pipe go, ready, hold, release;
    pid_t pids[2];
    for (int k = 0; k < 2; ++k) {
      pids[k] = kids.mFork([&, k]() {
        go.mRecvByte();
        if (ccInitOvldShm(nullptr, uFalse) != uTrue) return 1;
        ready.mSendByte('r');
        if (k == 0) {
          hold.mRecvByte();
          g_OVLDLOCK->lock.mLock();
          release.mSendByte('h');
          hold.mRecvByte();
          g_OVLDLOCK->lock.mUnlock();
        } else {
          release.mRecvByte();  // the other holds it now
          const int busy = g_OVLDLOCK->lock.mTryLock();
          ready.mSendByte(busy == EBUSY ? 'b' : 'f');
        }
        return 0;
      });
    }
    go.mSendByte('g');
    go.mSendByte('g');
    ASSERT_EQ(ready.mRecvByte(), 'r');
    ASSERT_EQ(ready.mRecvByte(), 'r');
    hold.mSendByte('1');
    EXPECT_EQ(ready.mRecvByte(), 'b');  // mutual exclusion across them
    hold.mSendByte('2');
    for (pid_t p : pids) EXPECT_EQ(kids.mWait(p), 0);
    EXPECT_EQ(fresh->mOVLD_LOCK->mGetHoldEleNum(1), 1u);
    EXPECT_EQ(fresh->mOVLD_BCM->mGetHoldEleNum(1), 1u);
    T_OVLD_LOCK* lock = nullptr;
    ASSERT_EQ(fresh->mOVLD_LOCK->mFind(1, 1, &lock, nullptr), uTrue);
    EXPECT_EQ(lock->used, 1u);
    EXPECT_EQ(log.mCount("<ccInitOvldShm> lock record initialised"), 1);
    delete fresh->mOVLD_BCM;
    delete fresh->mOVLD_LOCK;
    delete fresh;  // the creator removes the segment
  }
}

}  // namespace
