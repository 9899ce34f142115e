// Two threads on one connection against a frozen tools/dbsrv: thread A
// waits inside a call for the server's answer (a fetch past the prefetched
// rows, an execution, the read of a large object), and thread B disconnects,
// ends the transaction or frees A's statement. With FORCE_UNLOCK=1, B takes
// the lock from A but goes on only once A has left; A ends with its own
// result: its answer when the server resumes (SIGCONT), 08S01 when it dies
// (SIGKILL), HYT01 when CONNECTION_TIMEOUT passes first. Nothing dies, the
// handles are freed, and a new connection works.
//
// The test knows the server is frozen from its threads' states in /proc,
// that A waits for it from the thread's system call (a poll on the link)
// and that B waits for A from the lock's waiter count; it sleeps only
// between those looks.
#include <dirent.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "UlnEntry.h"
#include "UlnServerUtil.h"
#include "ulnDbc.h"
#include "ulnLock.h"

namespace {

constexpr int kRows = 30;
constexpr int kPrefetched = 10;
constexpr int kLobBytes = 300000;

const char* const kTables =
    "CREATE TABLE T (K INTEGER PRIMARY KEY, V VARCHAR(20));\n"
    "WITH RECURSIVE C(N) AS (SELECT 1 UNION ALL SELECT N + 1 FROM C WHERE N < 30) "
    "INSERT INTO T SELECT N, 'row ' || N FROM C;\n"
    "CREATE TABLE L (K INTEGER PRIMARY KEY, B BLOB);\n"
    "INSERT INTO L VALUES (1, RANDOMBLOB(300000));\n";

enum class Blocked { FETCH, EXECDIRECT, GETDATA_LOB };
enum class Other { DISCONNECT, ENDTRAN, FREE_STMT };
enum class ServerEnd { RESUMED, KILLED, TIMED_OUT };

struct Case {
  const char* mName;
  Blocked mBlocked;
  Other mOther;
  ServerEnd mEnd;
  bool mForce;
};

std::ostream& operator<<(std::ostream& aOut, const Case& aCase) { return aOut << aCase.mName; }

std::string stateOf(SQLSMALLINT aType, void* aHandle) {
  SQLCHAR sState[6] = {};
  SQLINTEGER sNative = 0;
  SQLCHAR sText[512] = {};
  SQLSMALLINT sLength = 0;
  if (!SQL_SUCCEEDED(SQLGetDiagRec(aType, aHandle, 1, sState, &sNative, sText, sizeof(sText), &sLength))) {
    return "";
  }
  return reinterpret_cast<char*>(sState);
}

// True while thread aTid is blocked in a wait for a descriptor (the link's
// poll) rather than running or already gone.
bool waitsInPoll(pid_t aTid) {
  std::ifstream sIn("/proc/self/task/" + std::to_string(aTid) + "/syscall");
  long sNumber = -1;
  if (!(sIn >> sNumber)) return false;
  return sNumber == SYS_epoll_wait || sNumber == SYS_epoll_pwait || sNumber == SYS_poll ||
         sNumber == SYS_ppoll || sNumber == SYS_recvfrom || sNumber == SYS_read;
}

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// True once every thread of process aPid is stopped. kill() returns before
// a stop signal has stopped anything: the thread that takes it stops the
// others, and until then a session thread of the server can still answer.
bool allStopped(pid_t aPid) {
  DIR* sDir = opendir(("/proc/" + std::to_string(aPid) + "/task").c_str());
  if (sDir == nullptr) return false;
  bool sStopped = true;
  int sThreads = 0;
  while (const dirent* sEntry = readdir(sDir)) {
    if (sEntry->d_name[0] == '.') continue;
    ++sThreads;
    std::ifstream sIn("/proc/" + std::to_string(aPid) + "/task/" + sEntry->d_name + "/stat");
    const std::string sStat((std::istreambuf_iterator<char>(sIn)), std::istreambuf_iterator<char>());
    const size_t sEnd = sStat.rfind(')');
    const char sState = sEnd != std::string::npos && sEnd + 2 < sStat.size() ? sStat[sEnd + 2] : '?';
    if (sState != 'T' && sState != 't') sStopped = false;
  }
  closedir(sDir);
  return sStopped && sThreads > 0;
}

class ForceUnlock : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { ASSERT_TRUE(mServer.startOnTables(kTables)) << mServer.errors(); }
  void TearDown() override {
    if (mServer.mPid > 0) {
      ::kill(mServer.mPid, SIGCONT);
    }
    mServer.stop();
  }

  // A connected environment and connection; false when a step failed.
  bool connect(void** aEnv, void** aDbc, const std::string& aMore) {
    const std::string sIn =
        "DSN=127.0.0.1;PORT_NO=" + mServer.portText() + ";UID=SYS;PWD=MANAGER" + aMore;
    return SQLAllocEnv(aEnv) == SQL_SUCCESS && SQLAllocConnect(*aEnv, aDbc) == SQL_SUCCESS &&
           SQL_SUCCEEDED(SQLDriverConnect(*aDbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sIn.c_str())),
                                          SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT));
  }

  ulntest::SessionServer mServer;
};

TEST_P(ForceUnlock, TheOtherThreadsCallWaitsForTheCallInside) {
  const Case& sCase = GetParam();
  const bool sTimesOut = sCase.mEnd == ServerEnd::TIMED_OUT;
  void* sEnv = nullptr;
  void* sDbc = nullptr;
  const std::string sMore = std::string(";CONNECTION_TIMEOUT=") + (sTimesOut ? "1" : "60") +
                            (sCase.mForce ? ";FORCE_UNLOCK=1" : "");
  ASSERT_TRUE(connect(&sEnv, &sDbc, sMore)) << stateOf(SQL_HANDLE_DBC, sDbc);
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(sDbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(0), 0));
  void* sStmt = nullptr;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocStmt(sDbc, &sStmt));

  // The statement up to the call that needs the server.
  SQLINTEGER sKey = 0;
  switch (sCase.mBlocked) {
    case Blocked::FETCH:
      ASSERT_EQ(SQL_SUCCESS, SQLSetStmtAttr(sStmt, 12001, reinterpret_cast<SQLPOINTER>(kPrefetched), 0));
      ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(sStmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(
                                                      "SELECT K, V FROM T ORDER BY K")),
                                           SQL_NTS))
          << stateOf(SQL_HANDLE_STMT, sStmt);
      ASSERT_EQ(SQL_SUCCESS, SQLBindCol(sStmt, 1, SQL_C_SLONG, &sKey, sizeof(sKey), nullptr));
      for (int i = 1; i <= kPrefetched; ++i) {
        ASSERT_EQ(SQL_SUCCESS, SQLFetch(sStmt));
        ASSERT_EQ(i, sKey);
      }
      break;
    case Blocked::EXECDIRECT:
      break;
    case Blocked::GETDATA_LOB:
      ASSERT_EQ(SQL_SUCCESS, SQLExecDirect(sStmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(
                                                      "SELECT B FROM L WHERE K = 1")),
                                           SQL_NTS))
          << stateOf(SQL_HANDLE_STMT, sStmt);
      ASSERT_EQ(SQL_SUCCESS, SQLFetch(sStmt)) << stateOf(SQL_HANDLE_STMT, sStmt);
      break;
  }

  ASSERT_EQ(0, ::kill(mServer.mPid, SIGSTOP));
  for (int i = 0; !allStopped(mServer.mPid); ++i) {
    ASSERT_LT(i, 10000) << "the server did not stop";
    pause();
  }
  std::atomic<pid_t> sTidA{0};
  std::atomic<bool> sDoneA{false};
  SQLRETURN sRcA = -99;
  std::vector<unsigned char> sLob(kLobBytes + 1);
  SQLLEN sLobLength = 0;
  std::thread sA([&] {
    sTidA.store(static_cast<pid_t>(syscall(SYS_gettid)));
    switch (sCase.mBlocked) {
      case Blocked::FETCH:
        sRcA = SQLFetch(sStmt);
        break;
      case Blocked::EXECDIRECT:
        sRcA = SQLExecDirect(sStmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT K FROM T WHERE K = 5")),
                             SQL_NTS);
        break;
      case Blocked::GETDATA_LOB:
        sRcA = SQLGetData(sStmt, 1, SQL_C_BINARY, sLob.data(), static_cast<SQLLEN>(sLob.size()), &sLobLength);
        break;
    }
    sDoneA.store(true);
  });
  while (sTidA.load() == 0 || (!waitsInPoll(sTidA.load()) && !sDoneA.load())) pause();
  if (sDoneA.load()) {
    // The thread ends before the case does.
    sA.join();
    ::kill(mServer.mPid, SIGCONT);
    FAIL() << "the call did not wait for the frozen server: it returned " << sRcA << " "
           << stateOf(SQL_HANDLE_STMT, sStmt);
  }

  std::atomic<bool> sDoneB{false};
  SQLRETURN sRcB = -99;
  std::thread sB([&] {
    switch (sCase.mOther) {
      case Other::DISCONNECT:
        sRcB = SQLDisconnect(sDbc);
        break;
      case Other::ENDTRAN:
        sRcB = SQLEndTran(SQL_HANDLE_DBC, sDbc, SQL_COMMIT);
        break;
      case Other::FREE_STMT:
        sRcB = SQLFreeHandle(SQL_HANDLE_STMT, sStmt);
        break;
    }
    sDoneB.store(true);
  });
  ulnLock* sLock = static_cast<ulnDbc*>(sDbc)->mObj.mLock;
  while (ulnLockGetWaiters(sLock) == 0 && !sDoneB.load()) pause();
  EXPECT_FALSE(sDoneB.load()) << "the other thread's call did not wait for the call inside";

  switch (sCase.mEnd) {
    case ServerEnd::RESUMED:
      ASSERT_EQ(0, ::kill(mServer.mPid, SIGCONT));
      break;
    case ServerEnd::KILLED:
      mServer.kill();
      break;
    case ServerEnd::TIMED_OUT:
      break;  // the server stays frozen until the client gives up
  }
  sA.join();
  sB.join();

  // A's own result.
  switch (sCase.mEnd) {
    case ServerEnd::RESUMED:
      EXPECT_EQ(SQL_SUCCESS, sRcA) << stateOf(SQL_HANDLE_STMT, sStmt);
      if (sCase.mBlocked == Blocked::FETCH) {
        EXPECT_EQ(kPrefetched + 1, sKey);
      }
      if (sCase.mBlocked == Blocked::GETDATA_LOB) {
        EXPECT_EQ(kLobBytes, sLobLength);
      }
      break;
    case ServerEnd::KILLED:
      EXPECT_EQ(SQL_ERROR, sRcA);
      break;
    case ServerEnd::TIMED_OUT:
      EXPECT_EQ(SQL_ERROR, sRcA);
      break;
  }
  // A disconnect frees the statements with the link: only after the end of
  // a transaction is A's statement left to read its record from.
  const bool sStmtGone = sCase.mOther != Other::ENDTRAN;
  if (!sStmtGone && sCase.mEnd != ServerEnd::RESUMED) {
    EXPECT_EQ(sCase.mEnd == ServerEnd::KILLED ? "08S01" : "HYT01", stateOf(SQL_HANDLE_STMT, sStmt));
  }
  // B's result, after A's: a link that failed under A is gone for B.
  if (sCase.mOther == Other::ENDTRAN && sCase.mEnd != ServerEnd::RESUMED) {
    EXPECT_EQ(SQL_ERROR, sRcB);
    EXPECT_EQ("08003", stateOf(SQL_HANDLE_DBC, sDbc));
  } else {
    EXPECT_EQ(SQL_SUCCESS, sRcB) << stateOf(SQL_HANDLE_DBC, sDbc);
  }

  // Every handle goes.
  if (!sStmtGone) {
    EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, sStmt));
  }
  if (sCase.mOther != Other::DISCONNECT) {
    EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(sDbc)) << stateOf(SQL_HANDLE_DBC, sDbc);
  }
  EXPECT_EQ(SQL_SUCCESS, SQLFreeConnect(sDbc));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeEnv(sEnv));

  // A new connection works (on a new server where the first one died).
  if (sCase.mEnd == ServerEnd::KILLED) {
    mServer.stop();
    ASSERT_TRUE(mServer.startOnTables(kTables)) << mServer.errors();
  } else {
    ASSERT_EQ(0, ::kill(mServer.mPid, SIGCONT));
  }
  void* sEnv2 = nullptr;
  void* sDbc2 = nullptr;
  ASSERT_TRUE(connect(&sEnv2, &sDbc2, "")) << stateOf(SQL_HANDLE_DBC, sDbc2);
  void* sStmt2 = nullptr;
  ASSERT_EQ(SQL_SUCCESS, SQLAllocStmt(sDbc2, &sStmt2));
  SQLINTEGER sCount = 0;
  ASSERT_EQ(SQL_SUCCESS,
            SQLExecDirect(sStmt2, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT COUNT(*) FROM T")), SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, SQLBindCol(sStmt2, 1, SQL_C_SLONG, &sCount, sizeof(sCount), nullptr));
  ASSERT_EQ(SQL_SUCCESS, SQLFetch(sStmt2));
  EXPECT_EQ(kRows, sCount);
  EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_STMT, sStmt2));
  EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(sDbc2));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeConnect(sDbc2));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeEnv(sEnv2));
}

// Every blocked call meets every other thread's call once, each server end
// three times; without FORCE_UNLOCK the disconnect waits for the lock as it
// always did.
INSTANTIATE_TEST_SUITE_P(
    Calls, ForceUnlock,
    ::testing::Values(
        Case{"FetchDisconnectResumed", Blocked::FETCH, Other::DISCONNECT, ServerEnd::RESUMED, true},
        Case{"FetchEndTranKilled", Blocked::FETCH, Other::ENDTRAN, ServerEnd::KILLED, true},
        Case{"FetchFreeStmtTimedOut", Blocked::FETCH, Other::FREE_STMT, ServerEnd::TIMED_OUT, true},
        Case{"ExecDirectDisconnectKilled", Blocked::EXECDIRECT, Other::DISCONNECT, ServerEnd::KILLED, true},
        Case{"ExecDirectEndTranTimedOut", Blocked::EXECDIRECT, Other::ENDTRAN, ServerEnd::TIMED_OUT, true},
        Case{"ExecDirectFreeStmtResumed", Blocked::EXECDIRECT, Other::FREE_STMT, ServerEnd::RESUMED, true},
        Case{"GetDataLobDisconnectTimedOut", Blocked::GETDATA_LOB, Other::DISCONNECT, ServerEnd::TIMED_OUT, true},
        Case{"GetDataLobEndTranResumed", Blocked::GETDATA_LOB, Other::ENDTRAN, ServerEnd::RESUMED, true},
        Case{"GetDataLobFreeStmtKilled", Blocked::GETDATA_LOB, Other::FREE_STMT, ServerEnd::KILLED, true},
        Case{"WithoutForceFetchDisconnectResumed", Blocked::FETCH, Other::DISCONNECT, ServerEnd::RESUMED, false}),
    [](const ::testing::TestParamInfo<Case>& aInfo) { return std::string(aInfo.param.mName); });

}  // namespace
