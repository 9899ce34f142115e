// Execution and fetch against the server stand-in (tools/dbsrv as a real
// process on 127.0.0.1) beside the same work done in-process, in the same
// run:
//  - fetching 100,000 rows with prefetch 0 (the server's choice), 100 and
//    1000 rows per request, beside the same query stepped through sqlite3
//    on the database file;
//  - inserting 10,000 rows as one array execution beside 10,000 single
//    executions of the same prepared statement.
// Rows per second are the items processed; the ratios are read off the
// report.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ulnAllocHandle.h"
#include "ulnBind.h"
#include "ulnConnect.h"
#include "ulnDbc.h"
#include "ulnEnv.h"
#include "ulnExecute.h"
#include "ulnFetch.h"
#include "ulnPrepare.h"
#include "ulnStmt.h"
#include "ulnStmtAttr.h"
#include "ulnTransaction.h"

namespace {

// Matches the recursive fill in client(), which makes X = 1 to 100000: 100,000 rows.
constexpr int kFetchRows = 100000;
constexpr acp_uint32_t kInsertRows = 10000;

// dbsrv with its SQL stage on a database in a private directory.
struct Server {
  // mPid stays -1 if setup fails before the fork. mPort is 0 unless the ready line parsed.
  pid_t mPid = -1;
  int mStdin = -1;
  int mPort = 0;
  std::string mDir;
  std::string mDb;
  Server() {
    char sTemplate[64];
    // The pid and the random suffix from mkdtemp keep separate runs from sharing a directory.
    snprintf(sTemplate, sizeof(sTemplate), "/tmp/uln_bench_%d_XXXXXX", getpid());
    if (mkdtemp(sTemplate) == nullptr) return;
    mDir = sTemplate;
    mDb = mDir + "/bench.db";
    const std::string sInit = mDir + "/init.sql";
    FILE* f = fopen(sInit.c_str(), "w");
    fputs("CREATE TABLE BIG (K INTEGER, V VARCHAR(20));\nCREATE TABLE INS (K INTEGER, V VARCHAR(20));\n", f);
    fclose(f);
    int sIn[2], sOut[2];
    // Close-on-exec shuts these descriptors in the child at exec. dup2 clears the flag on its
    // copies, so the child keeps only stdin and stdout on the pipes.
    if (pipe2(sIn, O_CLOEXEC) != 0 || pipe2(sOut, O_CLOEXEC) != 0) return;
    mPid = fork();
    if (mPid == 0) {
      dup2(sIn[0], STDIN_FILENO);
      dup2(sOut[1], STDOUT_FILENO);
      const int sNull = open("/dev/null", O_WRONLY);
      dup2(sNull, STDERR_FILENO);
      execl(DBSRV_PATH, DBSRV_PATH, "-a", "127.0.0.1", "-q", "--session", ("sql=" + mDb).c_str(), "--init",
            sInit.c_str(), static_cast<char*>(nullptr));
      // Reached only when execl fails. _exit leaves without running the parent's exit handlers or
      // static destructors in the child.
      _exit(127);
    }
    close(sIn[0]);
    close(sOut[1]);
    // The parent keeps only the write end of the child's stdin; the child's stdin stays open for
    // as long as mStdin does.
    mStdin = sIn[1];
    std::string sLine;
    char c;
    while (read(sOut[0], &c, 1) == 1 && c != '\n') sLine += c;
    close(sOut[0]);
    if (sscanf(sLine.c_str(), "dbsrv ready port=%d", &mPort) != 1) mPort = 0;
  }
  ~Server() {
    if (mPid > 0) {
      // Closing mStdin gives the child end-of-file on its stdin; waitpid then blocks until the
      // child exits.
      close(mStdin);
      int sStatus = 0;
      waitpid(mPid, &sStatus, 0);
    }
    // Removes the database, its -wal and -shm files and the init script. rmdir succeeds only if
    // nothing else is left in the directory.
    for (const char* s : {"/bench.db", "/bench.db-wal", "/bench.db-shm", "/init.sql"}) unlink((mDir + s).c_str());
    rmdir(mDir.c_str());
  }
};

struct Client {
  ulnEnv* mEnv = nullptr;
  ulnDbc* mDbc = nullptr;
  ulnStmt* mStmt = nullptr;
  bool mOk = false;
  explicit Client(int aPort) {
    ulnAllocHandle(SQL_HANDLE_ENV, nullptr, reinterpret_cast<void**>(&mEnv));
    ulnAllocHandle(SQL_HANDLE_DBC, mEnv, reinterpret_cast<void**>(&mDbc));
    // One transaction per iteration: the stand-in's commit of each row on
    // its own would measure the disk, not the client.
    const std::string s =
        "DSN=127.0.0.1;PORT_NO=" + std::to_string(aPort) + ";UID=SYS;PWD=MANAGER;TIMEOUT=60;AUTOCOMMIT=OFF";
    // mOk is set only by the connect result; the statement handle is allocated either way.
    mOk = SQL_SUCCEEDED(ulnDriverConnect(mDbc, s.c_str(), SQL_NTS, nullptr, 0, nullptr)) == ACP_TRUE;
    ulnAllocHandle(SQL_HANDLE_STMT, mDbc, reinterpret_cast<void**>(&mStmt));
  }
  ~Client() {
    ulnFreeHandle(SQL_HANDLE_STMT, mStmt);
    ulnDisconnect(mDbc);
    ulnFreeHandle(SQL_HANDLE_DBC, mDbc);
    ulnFreeHandle(SQL_HANDLE_ENV, mEnv);
  }
};

Server& server() {
  // Started on first use and stopped at exit by the static's destructor.
  static Server sServer;
  return sServer;
}

Client& client() {
  // server() finishes constructing before sClient does, so the server is destroyed after the
  // client disconnects.
  static Client sClient(server().mPort);
  // Fills BIG once per process and commits, since the connection runs with AUTOCOMMIT=OFF.
  static bool sFilled = [] {
    ulnExecDirect(sClient.mStmt,
                  "INSERT INTO BIG WITH RECURSIVE C(X) AS (SELECT 1 UNION ALL SELECT X + 1 FROM C WHERE X < 100000) "
                  "SELECT X, 'value ' || X FROM C",
                  SQL_NTS);
    ulnFreeStmt(sClient.mStmt, SQL_CLOSE);
    ulnEndTran(SQL_HANDLE_DBC, sClient.mDbc, SQL_COMMIT);
    return true;
  }();
  (void)sFilled;
  return sClient;
}

void BM_FetchThroughClient(benchmark::State& aState) {
  Client& c = client();
  if (!c.mOk) {
    aState.SkipWithError("no server");
    return;
  }
  // Sets attribute 12001 to the benchmark argument, which is 0, 100 or 1000 per the registration
  // below.
  ulnSetStmtAttr(c.mStmt, 12001, reinterpret_cast<void*>(static_cast<acp_uint64_t>(aState.range(0))));
  acp_sint32_t sKey = 0;
  char sValue[24];
  acp_sint32_t sLength = 0;
  for (auto _ : aState) {
    ulnExecDirect(c.mStmt, "SELECT K, V FROM BIG", SQL_NTS);
    ulnBindCol(c.mStmt, 1, -16, &sKey, 4, nullptr);
    ulnBindCol(c.mStmt, 2, 1, sValue, sizeof(sValue), &sLength);
    int sRows = 0;
    while (ulnFetch(c.mStmt) == SQL_SUCCESS) sRows++;
    ulnFreeStmt(c.mStmt, SQL_CLOSE);
    if (sRows != kFetchRows) aState.SkipWithError("short result");
  }
  aState.SetItemsProcessed(aState.iterations() * kFetchRows);
}
// Real time is used because part of the work runs in the server process, which this process's CPU
// time would not count.
BENCHMARK(BM_FetchThroughClient)->Arg(0)->Arg(100)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FetchInProcessSqlite(benchmark::State& aState) {
  (void)client();
  sqlite3* sDb = nullptr;
  // Opened read-only on the same database file that the server writes.
  sqlite3_open_v2(server().mDb.c_str(), &sDb, SQLITE_OPEN_READONLY, nullptr);
  for (auto _ : aState) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(sDb, "SELECT K, V FROM BIG", -1, &s, nullptr);
    int sRows = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_int(s, 0));
      benchmark::DoNotOptimize(sqlite3_column_text(s, 1));
      sRows++;
    }
    sqlite3_finalize(s);
    if (sRows != kFetchRows) aState.SkipWithError("short result");
  }
  sqlite3_close(sDb);
  aState.SetItemsProcessed(aState.iterations() * kFetchRows);
}
BENCHMARK(BM_FetchInProcessSqlite)->UseRealTime()->Unit(benchmark::kMillisecond);

// 10,000 rows: one array execution (aState.range(0) 1) or one execution per
// row (0).
void BM_Insert(benchmark::State& aState) {
  Client& c = client();
  if (!c.mOk) {
    aState.SkipWithError("no server");
    return;
  }
  const bool sArray = aState.range(0) == 1;
  std::vector<acp_sint32_t> sKeys(kInsertRows);
  // 16 bytes per value; the longest value, "row 9999", is 8 characters plus its terminator.
  std::vector<char> sValues(kInsertRows * 16);
  for (acp_uint32_t i = 0; i < kInsertRows; i++) {
    sKeys[i] = static_cast<acp_sint32_t>(i);
    snprintf(&sValues[i * 16], 16, "row %u", i);
  }
  for (auto _ : aState) {
    // INS is emptied each round, so every round inserts into an empty table. The delete and the
    // inserts are committed together below.
    ulnExecDirect(c.mStmt, "DELETE FROM INS", SQL_NTS);
    ulnPrepare(c.mStmt, "INSERT INTO INS VALUES (?, ?)", SQL_NTS, nullptr);
    if (sArray) {
      // Array path: attribute 22 is set to 10,000, and each parameter is bound once to the start
      // of its array, with element sizes 4 and 16.
      ulnSetStmtAttr(c.mStmt, 22, reinterpret_cast<void*>(static_cast<acp_uint64_t>(kInsertRows)));
      ulnBindParameter(c.mStmt, 1, nullptr, 1, -16, 4, 0, 0, sKeys.data(), 4, nullptr);
      ulnBindParameter(c.mStmt, 2, nullptr, 1, 1, 12, 20, 0, sValues.data(), 16, nullptr);
      if (ulnExecute(c.mStmt) != SQL_SUCCESS) aState.SkipWithError("array execute failed");
    } else {
      // Per-row path: attribute 22 is 1, and both parameters are rebound to row i before each
      // execution of the prepared statement.
      ulnSetStmtAttr(c.mStmt, 22, reinterpret_cast<void*>(static_cast<acp_uint64_t>(1)));
      for (acp_uint32_t i = 0; i < kInsertRows; i++) {
        ulnBindParameter(c.mStmt, 1, nullptr, 1, -16, 4, 0, 0, &sKeys[i], 4, nullptr);
        ulnBindParameter(c.mStmt, 2, nullptr, 1, 1, 12, 20, 0, &sValues[i * 16], 16, nullptr);
        if (ulnExecute(c.mStmt) != SQL_SUCCESS) {
          aState.SkipWithError("execute failed");
          break;
        }
      }
    }
    ulnEndTran(SQL_HANDLE_DBC, c.mDbc, SQL_COMMIT);
    // The bound buffers end with this function: no statement may keep them.
    ulnFreeStmt(c.mStmt, SQL_RESET_PARAMS);
    // Puts attribute 22 back to 1, so later work on the shared statement starts from single rows.
    ulnSetStmtAttr(c.mStmt, 22, reinterpret_cast<void*>(static_cast<acp_uint64_t>(1)));
  }
  aState.SetItemsProcessed(aState.iterations() * kInsertRows);
}
BENCHMARK(BM_Insert)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
