// Signal policy of the process world: every case runs in a child process
// (death tests or forked children), since the policy is process-wide.
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "BkTestLog.h"
#include "BkTestWorld.h"

#ifndef BK_TEST_PSTACK
#define BK_TEST_PSTACK "/usr/bin/pstack"
#endif

namespace {

// Kept global because the clean handlers receive no test context; the file outlives the child, so
// the parent can read the tokens after the child has exited.
char g_mark[128];  // file the clean handlers append their tokens to

// Opens the file again on each call with O_APPEND, so tokens from successive handlers pile up in
// the order they ran. A failed open is dropped quietly, and the read-back comparison then shows
// the missing token.
void mark(const char* token) {
  int fd = open(g_mark, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  (void)!write(fd, token, strlen(token));
  close(fd);
}

// A file that was never written reads as an empty string, which is what the SIGTERM case expects.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The tag travels as an integer inside mUserPtr and is turned back into a number here. For
// example, a sensor added with tag 1 appends "R1 ".
void cleanRd(BkWorld*, BkSensorRdFd* s) {
  char t[32];
  snprintf(t, sizeof(t), "R%d ", static_cast<int>(reinterpret_cast<intptr_t>(s->mUserPtr)));
  mark(t);
}
void cleanWr(BkWorld*, BkSensorWrFd* s) {
  char t[32];
  snprintf(t, sizeof(t), "W%d ", static_cast<int>(reinterpret_cast<intptr_t>(s->mUserPtr)));
  mark(t);
}
void onRd(BkWorld*, BkSensorRdFd*) {}
void onWr(BkWorld*, BkSensorWrFd*) {}

// Counts sensor handler runs. It is only read inside the forked child that raised the signals.
int g_sigRuns = 0;
void onSig(BkWorld*, BkSensorSig*) { ++g_sigRuns; }

// The process world with the signal policy, in a child that starts without one.
BkWorld* policyWorld() {
  // Clearing g_World first lets the child build the process world and its signal policy from
  // scratch.
  g_World = nullptr;
  BkWorldOpt o;
  bkWorldOptSetDefault(bkWorld_Select, &o);
  return bkTestNewWorld(&o);
}

// Returns null when bkWorldRegister refuses the sensor, because s starts null. The torn-down world
// case relies on this.
BkSensorRdFd* addRd(BkWorld* w, int fd, uint8_t pri, int tag) {
  BkSensorRdFdOpt o;
  bkSensorRdFdOptSetDefault(&o);
  o.mHandleRdFd = onRd;
  o.mHandleCleanRdFd = cleanRd;
  o.mFd = fd;
  o.mPri = pri;
  o.mUserPtr = reinterpret_cast<void*>(static_cast<intptr_t>(tag));
  BkSensorRdFd* s = nullptr;
  bkWorldRegister(w, &o, &s);
  return s;
}

BkSensorWrFd* addWr(BkWorld* w, int fd, uint8_t pri, int tag) {
  BkSensorWrFdOpt o;
  bkSensorWrFdOptSetDefault(&o);
  o.mHandleWrFd = onWr;
  o.mHandleCleanWrFd = cleanWr;
  o.mFd = fd;
  o.mPri = pri;
  o.mUserPtr = reinterpret_cast<void*>(static_cast<intptr_t>(tag));
  BkSensorWrFd* s = nullptr;
  bkWorldRegister(w, &o, &s);
  return s;
}

BkSensorSig* addSig(BkWorld* w, int sig) {
  BkSensorSigOpt o;
  bkSensorSigOptSetDefault(&o);
  o.mHandleSig = onSig;
  o.mSig = static_cast<uint8_t>(sig);
  BkSensorSig* s = nullptr;
  bkWorldRegister(w, &o, &s);
  return s;
}

// A zero core limit keeps the crash cases, which end by the signal, from leaving core files
// behind.
void noCore() {
  rlimit rl = {0, 0};
  setrlimit(RLIMIT_CORE, &rl);
}

class BkSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fast style forks without re-executing, so the children see g_mark and mCrit as they are
    // set just below.
    GTEST_FLAG_SET(death_test_style, "fast");
    snprintf(g_mark, sizeof(g_mark), "%s/mark", mLog.dir());
    snprintf(mCrit, sizeof(mCrit), "%s/XCRITLOG", mLog.dir());
  }
  void TearDown() override {
    unlink(g_mark);
    unlink(mCrit);
  }
  BkTestLog mLog;
  char mCrit[128];
};

}  // namespace

// _exit(7) is only reached if raise returns, so exit code 0 proves the clean-up handler ended the
// process itself.
TEST_F(BkSignal, InterruptRunsCleanHandlersAndExitsZero) {
  BkTestPipe a, b, c;
  EXPECT_EXIT(
      {
        BkWorld* w = policyWorld();
        addRd(w, a.rd, 1, 1);
        BkSensorRdFd* gone = addRd(w, b.rd, 1, 9);
        addRd(w, c.rd, 1, 2);
        addWr(w, a.wr, 0, 3);
        bkWorldUnregister(w, gone);
        raise(SIGINT);
        _exit(7);
      },
      ::testing::ExitedWithCode(0), "");
  // Read sensors come first in registration order, then write sensors. Tag 9 is absent because its
  // sensor was unregistered before the signal.
  EXPECT_EQ(readFile(g_mark), "R1 R2 W3 ");
  EXPECT_TRUE(mLog.has("BkWorld::sDoCleanUp Caught Signal INT=2"));
  EXPECT_EXIT(
      {
        policyWorld();
        raise(SIGHUP);
        _exit(7);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(mLog.has("BkWorld::sDoCleanUp Caught Signal HUP=1"));
}

// SIGTERM keeps the default action: the child dies by the signal and no clean handler leaves a
// token.
TEST_F(BkSignal, TerminateKeepsTheSystemDefault) {
  BkTestPipe a;
  EXPECT_EXIT(
      {
        BkWorld* w = policyWorld();
        addRd(w, a.rd, 0, 1);
        raise(SIGTERM);
        _exit(7);
      },
      ::testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(readFile(g_mark), "");
  EXPECT_FALSE(mLog.has("Caught Signal TERM"));
}

// Two raises but one log line. After the first signal SIGPIPE is set to SIG_IGN, which the child
// checks through sigaction before choosing its exit code.
TEST_F(BkSignal, BrokenPipeLoggedOnceThenIgnored) {
  EXPECT_EXIT(
      {
        policyWorld();
        raise(SIGPIPE);
        raise(SIGPIPE);
        struct sigaction sa;
        sigaction(SIGPIPE, nullptr, &sa);
        _exit(sa.sa_handler == SIG_IGN ? 0 : 7);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(mLog.count("BkWorld::sDoIgnore Caught Signal PIPE=13"), 1);
}

TEST_F(BkSignal, CrashDumpsStacksAndEndsWithTheSignal) {
  const char* crit = mCrit;
  EXPECT_EXIT(
      {
        noCore();
        policyWorld();
        g_BkStackToolPath = BK_TEST_PSTACK;
        g_BkCritLogPath = crit;
        raise(SIGSEGV);
        _exit(7);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_TRUE(mLog.has("BkWorld::sMakeCore Caught Signal SEGV=11"));
  EXPECT_TRUE(mLog.has(std::string("BkWorld::sMakeCore available [") + BK_TEST_PSTACK + " "));
  EXPECT_TRUE(mLog.has("BkWorld::sMakeCore set SIG_DFL for Signal SEGV=11"));
  std::string rec = readFile(mCrit);
  // The header "MMDD_HH:MM:SS.uuuuuu" takes indices 0 to 19 and its newline sits at 20. That is 21
  // bytes, so at least 22 bytes means some stack text follows.
  ASSERT_GE(rec.size(), 22u) << rec;
  // "MMDD_HH:MM:SS.uuuuuu" and the stack text, every line indented by nine blanks.
  EXPECT_EQ(rec[4], '_');
  EXPECT_EQ(rec[7], ':');
  EXPECT_EQ(rec[13], '.');
  EXPECT_EQ(rec[20], '\n');
  EXPECT_NE(rec.find("\n         "), std::string::npos) << rec;
  EXPECT_NE(rec.find("#0"), std::string::npos) << rec;
  // The record may hold at most 2048 bytes beyond the 22-byte floor.
  EXPECT_LE(rec.size(), 22u + 2048u);
}

TEST_F(BkSignal, CrashWithoutStackToolStillEndsWithTheSignal) {
  const char* crit = mCrit;
  EXPECT_EXIT(
      {
        noCore();
        policyWorld();
        g_BkStackToolPath = "/nonexistent/pstack";
        g_BkCritLogPath = crit;
        raise(SIGBUS);
        _exit(7);
      },
      ::testing::KilledBySignal(SIGBUS), "");
  EXPECT_TRUE(mLog.has("BkWorld::sMakeCore [/nonexistent/pstack] file not find"));
  EXPECT_TRUE(mLog.has("BkWorld::sMakeCore set SIG_DFL for Signal BUS=7"));
  struct stat st;
  // stat failing shows that no critical record was written when the stack tool is missing.
  EXPECT_NE(stat(mCrit, &st), 0);
  // No world at all: logged, and the default action still ends the process.
  EXPECT_EXIT(
      {
        noCore();
        g_World = nullptr;
        signal(SIGFPE, BkWorld::sMakeCore);
        raise(SIGFPE);
        _exit(7);
      },
      ::testing::KilledBySignal(SIGFPE), "");
  EXPECT_TRUE(mLog.has("BkWorld::sMakeCore Caught Signal FPE=8. no world object"));
}

TEST_F(BkSignal, SensorRunsInsideTheHandlerAndIsRearmed) {
  EXPECT_EQ(bkTestInChild([] {
              BkWorld* w = policyWorld();
              g_sigRuns = 0;
              if (addSig(w, SIGUSR2) == nullptr) return 1;
              raise(SIGUSR2);
              if (g_sigRuns != 1) return 2;
              if (w->sIsInvokedSig != uTrue || w->sInvokedSigId != SIGUSR2) return 3;
              // The next pass re-arms the signal.
              signal(SIGUSR2, SIG_IGN);
              timeval tout = {1000000, 999999};
              // The pass is expected to clear sIsInvokedSig and to re-arm the signal.
              w->sMakeSelectRequestSigNTime(&tout);
              if (w->sIsInvokedSig != uFalse) return 4;
              struct sigaction sa;
              sigaction(SIGUSR2, nullptr, &sa);
              if (sa.sa_handler != BkWorld::sHandleSignal) return 5;
              raise(SIGUSR2);
              if (g_sigRuns != 2) return 6;
              // A sensor for SIGINT takes it away from the clean-up.
              if (addSig(w, SIGINT) == nullptr) return 7;
              raise(SIGINT);
              if (g_sigRuns != 3) return 8;
              return 0;
            }),
            0);
  EXPECT_TRUE(mLog.has("SIG["));
}

TEST_F(BkSignal, PolicyTableAndInheritedActions) {
  EXPECT_EQ(bkTestInChild([] {
              // A disposition inherited as SIG_IGN must survive the policy, as the last table
              // entry checks.
              signal(SIGUSR1, SIG_IGN);  // inherited: stays
              policyWorld();
              struct {
                int sig;
                void (*h)(int);
              } table[] = {
                  {SIGHUP, BkWorld::sDoCleanUp}, {SIGINT, BkWorld::sDoCleanUp},
                  {SIGQUIT, BkWorld::sMakeCore}, {SIGILL, BkWorld::sMakeCore},
                  {SIGABRT, BkWorld::sMakeCore}, {SIGBUS, BkWorld::sMakeCore},
                  {SIGFPE, BkWorld::sMakeCore},  {SIGSEGV, BkWorld::sMakeCore},
                  {SIGSYS, BkWorld::sMakeCore},  {SIGPIPE, BkWorld::sDoIgnore},
                  {SIGTERM, SIG_DFL},            {SIGALRM, SIG_DFL},
                  {SIGCHLD, SIG_DFL},            {SIGUSR1, SIG_IGN},
              };
              for (auto& e : table) {
                struct sigaction sa;
                sigaction(e.sig, nullptr, &sa);
                // The failing signal number becomes the child's exit code. This names the bad
                // entry, and since signal numbers are nonzero, 0 still means success.
                if (sa.sa_handler != e.h) return e.sig;
              }
              raise(SIGUSR1);  // ignored as inherited
              return 0;
            }),
            0);
  EXPECT_TRUE(mLog.has("BkWorld::useDefaultSignalHandler Unregister signal(10)"));
  EXPECT_TRUE(mLog.has("SYSTEM DEF sa.sa_mask=0x"));
}

TEST_F(BkSignal, UnregisteredSignalStaysCaughtWithoutSensor) {
  EXPECT_EQ(bkTestInChild([] {
              BkWorld* w = policyWorld();
              g_sigRuns = 0;
              BkSensorSig* s = addSig(w, SIGUSR2);
              // After unregistering, the signal is still caught and marked. Its bit in sSignals
              // stays set even though no sensor runs.
              if (bkWorldUnregister(w, s) != bkRtn_SUCCESS) return 1;
              raise(SIGUSR2);  // finds no sensor; still handled, still marked
              if (g_sigRuns != 0 || w->sIsInvokedSig != uTrue) return 2;
              if (!(w->sSignals & (1u << SIGUSR2))) return 3;
              return 0;
            }),
            0);
}

TEST_F(BkSignal, TeardownFreesArraysAndKeepsTheWorld) {
  EXPECT_EQ(bkTestInChild([] {
              BkWorld* w = policyWorld();
              BkSensorTimerOpt o;
              bkSensorTimerOptSetDefault(&o);
              BkSensorTimer* t = nullptr;
              bkWorldRegister(w, &o, &t);
              // Teardown frees the sensor arrays but keeps the world valid, so later registrations
              // must fail without crashing.
              if (bkWorldCleanUp(w) != bkRtn_SUCCESS) return 1;
              if (w->sTimerArray || w->sRdFdArray[0] || w->sRdFdArray[1] || w->sWrFdArray[1] ||
                  w->sWrFdEnableArray[0] || w->sSigArray)
                return 2;
              if (w->mIsValid != uTrue || w->sFd2RdArrayIdxArray[0] == nullptr) return 3;
              // A torn-down world takes no sensors (and does not crash on them).
              if (bkWorldRegister(w, &o, &t) != bkRtn_RLIMIT) return 4;
              BkTestPipe p;
              if (addRd(w, p.rd, 0, 1) != nullptr || addWr(w, p.wr, 1, 1) != nullptr) return 5;
              if (addSig(w, SIGUSR1) != nullptr) return 6;
              return 0;
            }),
            0);
  // cleanUp ends the process with the code it is given.
  EXPECT_EXIT(
      {
        BkWorld* w = policyWorld();
        w->cleanUp(4);
      },
      ::testing::ExitedWithCode(4), "");
}

// Numbers with no short name (16, 20, 25) and numbers out of range (0, 64, -3) all give "UNKNOWN".
// Each lookup is done both with a buffer and with a null buffer.
TEST(BkSignalName, ShortNames) {
  struct {
    int sig;
    const char* name;
  } table[] = {{1, "HUP"},  {2, "INT"},      {3, "QUIT"},  {11, "SEGV"}, {12, "USR2"},
               {13, "PIPE"}, {16, "UNKNOWN"}, {20, "UNKNOWN"}, {25, "UNKNOWN"}, {26, "VTALRM"},
               {29, "IO"},   {31, "SYS"},     {0, "UNKNOWN"}, {64, "UNKNOWN"}, {-3, "UNKNOWN"}};
  BkSigText buf;
  for (auto& e : table) {
    EXPECT_STREQ(bkSig2Str(e.sig, &buf), e.name) << e.sig;
    EXPECT_STREQ(bkSig2Str(e.sig, nullptr), e.name) << e.sig;
  }
  // When a buffer is given, the returned pointer is the buffer's own text.
  EXPECT_EQ(bkSig2Str(1, &buf), buf.mText);
}
