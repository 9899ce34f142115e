// The entry points as an application with a bug calls them: a null handle
// or a handle of another type, zero-length output buffers at the end of a
// readable page, a parameter number at the top of its range, data at
// execution without data, and a failed transaction call. Each call that
// could take the process down runs in a child of its own, so that a crash or
// a hang fails its case instead of the executable.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "TestChild.h"
#include "UlnEntryInternal.h"
#include "UlnEntryW.h"
#include "UlnServerUtil.h"

namespace {

// ---------------------------------------------------------------------------
// A call in a child of its own

// Runs aBody in a forked child, which sends back what it returns (a
// trivially copyable record) through a pipe. Empty when the child ended
// normally and *aOut holds the record; otherwise what went wrong.
template <typename T>
std::string inChild(const std::function<T()>& aBody, T* aOut) {
  // The record crosses into another process as raw bytes through write and read, so only a
  // trivially copyable type arrives with its meaning intact; a type holding pointers or owning
  // memory would point into the child's address space.
  static_assert(std::is_trivially_copyable<T>::value, "sent through a pipe");
  int sPipe[2];
  // Close-on-exec keeps either end of the pipe out of any program the process starts with exec, so
  // the only holders of the write end are this process and the child forked below.
  if (pipe2(sPipe, O_CLOEXEC) != 0) return "pipe failed";
  // Anything still in the stdio buffers is written now, once, instead of also sitting in the
  // child's copy of the buffers after the fork.
  fflush(stdout);
  fflush(stderr);
  // The child gets a copy of the whole process: live handles, globals and mapped pages. Whatever
  // the body changes or breaks stays in that copy.
  const pid_t sPid = fork();
  // When fork fails, both pipe ends are closed here because no child will ever use them.
  if (sPid < 0) {
    close(sPipe[0]);
    close(sPipe[1]);
    return "fork failed";
  }
  // The child branch never returns. It runs the body, writes the record and leaves with exit code
  // 0, or with 3 when the record did not go into the pipe whole.
  if (sPid == 0) {
    close(sPipe[0]);
    // A crash or hang inside the body ends or stalls only the child. The parent sees it as a
    // missing record, a signal or a timeout.
    const T sOut = aBody();
    const bool sWritten = write(sPipe[1], &sOut, sizeof(sOut)) == static_cast<ssize_t>(sizeof(sOut));
    // _exit skips atexit handlers, static destructors and the stdio flush. These belong to the
    // copy of the parent's state, and running them in the child would act twice on it.
    _exit(sWritten ? 0 : 3);
  }
  // The parent drops its write end, so once the child has ended no writer is left and the read
  // below cannot wait for data.
  close(sPipe[1]);
  // The wait is given 20000, which the message further down reports as 20 s. A result of -1 is
  // read below as the child not having ended in that time.
  const int sCode = testchild::exitCode(sPid, 20000);
  // The child is ended with SIGKILL when it is still there, and its wait status is kept. A death
  // by SIGKILL is therefore this kill, not the call, and the signal test below leaves it to the
  // timeout message.
  const int sStatus = testchild::end(sPid, SIGKILL, 0);
  // The read comes after the child has ended, so a record written in full is already in the pipe.
  // A short or failed read means the body never got as far as the write, for example because it
  // crashed.
  const bool sRead = read(sPipe[0], aOut, sizeof(*aOut)) == static_cast<ssize_t>(sizeof(*aOut));
  close(sPipe[0]);
  // Only a clean exit together with a whole record counts. Exit 0 with a short read cannot happen
  // through the child branch, which exits 3 on a short write.
  if (sCode == 0 && sRead) return "";
  // Signals are checked before the timeout. A child that died of SIGSEGV, for example, reports
  // "died of signal 11" even though the exit code read earlier was not 0.
  if (sStatus != -1 && WIFSIGNALED(sStatus) && WTERMSIG(sStatus) != SIGKILL) {
    return "died of signal " + std::to_string(WTERMSIG(sStatus));
  }
  if (sCode == -1) return "did not return within 20 s";
  // This is left for a nonzero exit without a foreign signal: the child's own 3 after a short
  // write, or a tool inside the child that ended it with a code of its own.
  return "ended with exit code " + std::to_string(sCode) + " (a sanitizer's report is above)";
}

// A buffer of aBytes that ends where an unreadable page begins (in a child:
// the pages stay mapped until it ends); NULL when the pages cannot be had.
char* bufferAtPageEnd(long aBytes) {
  // Two pages are mapped and the second is made inaccessible, so the last readable byte sits right
  // before a guard page.
  const long sPage = sysconf(_SC_PAGESIZE);
  void* sPages = mmap(nullptr, 2 * sPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // When either mapping step fails the caller gets NULL. The pages from a successful mmap are then
  // left mapped, which only matters until the child ends.
  if (sPages == MAP_FAILED || mprotect(static_cast<char*>(sPages) + sPage, sPage, PROT_NONE) != 0) {
    return nullptr;
  }
  // The pointer is aBytes before the guard page. With a page of 4096 and aBytes 3, the buffer
  // covers offsets 4093 to 4095 and its first byte past the end faults. With aBytes 0 the pointer
  // is the guard page itself, so any touch faults. aBytes must not exceed the page size.
  return static_cast<char*>(sPages) + sPage - aBytes;
}

// What a call did to the handle it was given, read back in the child.
struct Outcome {
  SQLRETURN mRc = 0;
  SQLSMALLINT mHeaderRc = 0;  // SQL_DIAG_RETURNCODE of the given handle
  SQLINTEGER mRecords = 0;    // SQL_DIAG_NUMBER of the given handle
};

// A step-by-step case run in a child: the first step that did not go as
// expected, or nothing.
struct Verdict {
  char mFailure[512] = {};
};

// The macro returns from the enclosing lambda, so it only works in bodies that return a Verdict.
// The message holds the line of the check, the condition's text and aWhat, cut to 511 characters
// by snprintf.
#define CHILD_EXPECT(aCondition, aWhat)                                                            \
  do {                                                                                             \
    if (!(aCondition)) {                                                                           \
      Verdict sFailed;                                                                             \
      snprintf(sFailed.mFailure, sizeof(sFailed.mFailure), "line %d: %s: %s", __LINE__, #aCondition, \
               std::string(aWhat).c_str());                                                        \
      return sFailed;                                                                              \
    }                                                                                              \
  } while (0)

// ---------------------------------------------------------------------------
// The four handle kinds and a connected set of them

// The last three are no handles at all: none, a small number, and an
// address inside a live statement that no object starts at.
enum Kind { kEnv, kDbc, kStmt, kDesc, kNone, kNumber, kInside };
// Both tables are indexed by Kind, so their order must follow the enum. A kind past kDesc has type
// 0 because it is never read back as a handle.
const char* const kKindName[] = {"an environment", "a connection",      "a statement",        "a descriptor",
                                 "a null handle",  "the number 2",      "an address inside a statement"};
const SQLSMALLINT kKindType[] = {SQL_HANDLE_ENV, SQL_HANDLE_DBC, SQL_HANDLE_STMT, SQL_HANDLE_DESC, 0, 0, 0};

// This is one connected set of all four handle kinds on a server of its own. The first four Kind
// values index mHandle, and the destructor frees whatever open got as far as allocating.
struct Handles {
  // The server the connection string points at; its port is read from it in open.
  ulntest::SessionServer mServer;
  // Null until allocated. close uses null to tell which handles to free.
  void* mHandle[4] = {};

  // Each step returns false at the first failure and leaves the handles made so far in mHandle for
  // close to free. The ODBC 3 version is set on the environment before the connection is
  // allocated.
  bool open(const std::vector<std::string>& aSession = {}, const std::vector<std::string>& aExtra = {}) {
    if (!mServer.start(aSession, aExtra)) return false;
    if (SQLAllocEnv(&mHandle[kEnv]) != SQL_SUCCESS) return false;
    if (SQLSetEnvAttr(mHandle[kEnv], SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0) !=
        SQL_SUCCESS) {
      return false;
    }
    if (SQLAllocConnect(mHandle[kEnv], &mHandle[kDbc]) != SQL_SUCCESS) return false;
    // The connection goes to this set's own server, through the port it reports.
    std::string sIn = "DSN=127.0.0.1;PORT_NO=" + mServer.portText() + ";UID=SYS;PWD=MANAGER;TIMEOUT=5";
    if (!SQL_SUCCEEDED(SQLDriverConnect(mHandle[kDbc], nullptr, reinterpret_cast<SQLCHAR*>(sIn.data()), SQL_NTS,
                                        nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT))) {
      return false;
    }
    if (SQLAllocStmt(mHandle[kDbc], &mHandle[kStmt]) != SQL_SUCCESS) return false;
    // The descriptor is allocated explicitly on the connection, so it is a handle the application
    // owns and can free with SQLFreeHandle.
    if (SQLAllocHandle(SQL_HANDLE_DESC, mHandle[kDbc], &mHandle[kDesc]) != SQL_SUCCESS) return false;
    // A successful call on each, so that every header starts clean.
    SQLINTEGER sValue = 0;
    SQLINTEGER sCount = 0;
    SQLINTEGER sLength = 0;
    // The entries are ordered like Kind, so the loop below can index sRc by handle kind. A
    // successful call leaves each header with SQL_SUCCESS and no records, the state
    // checkHandleTable asserts before its cases.
    const SQLRETURN sRc[] = {SQLGetEnvAttr(mHandle[kEnv], SQL_ATTR_ODBC_VERSION, &sValue, 0, &sLength),
                             SQLGetConnectAttr(mHandle[kDbc], SQL_ATTR_AUTOCOMMIT, &sValue, 0, nullptr),
                             SQLGetStmtAttr(mHandle[kStmt], SQL_ATTR_PARAMSET_SIZE, &sValue, 0, nullptr),
                             SQLGetDescField(mHandle[kDesc], 0, SQL_DESC_COUNT, &sCount, 0, nullptr)};
    for (int k = kEnv; k <= kDesc; ++k) {
      EXPECT_EQ(SQL_SUCCESS, sRc[k]) << "a clean call on " << kKindName[k];
    }
    return true;
  }
  // Handles are freed in reverse order of their making: descriptor and statement before the
  // connection is disconnected and freed, and the environment last. Null entries are skipped, so a
  // partly opened set is cleaned too.
  void close() {
    if (mHandle[kDesc] != nullptr) {
      EXPECT_EQ(SQL_SUCCESS, SQLFreeHandle(SQL_HANDLE_DESC, mHandle[kDesc]));
    }
    if (mHandle[kStmt] != nullptr) {
      EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(mHandle[kStmt], SQL_DROP));
    }
    if (mHandle[kDbc] != nullptr) {
      EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(mHandle[kDbc]));
      EXPECT_EQ(SQL_SUCCESS, SQLFreeConnect(mHandle[kDbc]));
    }
    if (mHandle[kEnv] != nullptr) {
      EXPECT_EQ(SQL_SUCCESS, SQLFreeEnv(mHandle[kEnv]));
    }
    // Nulling every entry turns a second close, such as the destructor after an explicit close,
    // into a no-op for the handles.
    for (void*& sHandle : mHandle) sHandle = nullptr;
    mServer.stop();
  }
  // Destruction closes, so a test that stops at a failed ASSERT still frees its handles and stops
  // the server.
  ~Handles() { close(); }

  // The header of a handle, as the application reads it.
  Outcome header(Kind aKind) const {
    Outcome sOut;
    (void)SQLGetDiagField(kKindType[aKind], mHandle[aKind], 0, SQL_DIAG_RETURNCODE, &sOut.mHeaderRc, 0, nullptr);
    (void)SQLGetDiagField(kKindType[aKind], mHandle[aKind], 0, SQL_DIAG_NUMBER, &sOut.mRecords, 0, nullptr);
    return sOut;
  }
};

// ---------------------------------------------------------------------------
// Every entry point that takes a handle, given one it does not take

// What an entry point promises for a handle it does not take.
enum Expect {
  kInvalid,     // SQL_INVALID_HANDLE; a live handle of another type reads it as its return code, with no record
  kDiagReader,  // SQL_INVALID_HANDLE; a reader of diagnostics leaves the handle's header as it was
  kFixed        // SQL_ERROR whatever it is given (it looks at no argument)
};

// mTakes is the one kind the entry point accepts. The table check skips it and gives the call
// every other kind.
struct EntryCase {
  const char* mName;
  Kind mTakes;
  Expect mExpect;
  // The call gets the handle under test and fills every other argument itself.
  std::function<SQLRETURN(void*)> mCall;
};

// Scratch the calls write into; each call runs in a child, so nothing of it
// reaches the next one.
char gText[512];
SQLWCHAR gWide[256];
SQLSMALLINT gShort;
SQLINTEGER gInt;
SQLLEN gLen;
SQLULEN gULen;
SQLUSMALLINT gUShort[256];
SQLUINTEGER gUInt;
SQLPOINTER gPtr;
SQLCHAR* gPlan;
SQLCHAR* const gSql = reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT 1 FROM DUAL"));
SQLCHAR* const gName = reinterpret_cast<SQLCHAR*>(const_cast<char*>("T"));
SQLWCHAR gWideSql[] = {'S', 'E', 'L', 'E', 'C', 'T', ' ', '1', 0};
SQLWCHAR gWideName[] = {'T', 0};
// Its values would only matter to a connect call that got past the check of the handle it was
// given.
SQLCHAR gConnStr[] = "DSN=127.0.0.1;PORT_NO=1;UID=SYS;PWD=MANAGER";
SQLWCHAR gWideConnStr[] = {'D', 'S', 'N', '=', 'x', 0};

// Gives the narrow text scratch in the pointer type the narrow entry points take.
SQLCHAR* t() { return reinterpret_cast<SQLCHAR*>(gText); }
// SQLSetConnectOptionW takes its value as an integer, so the wide name's address is passed as a
// 64-bit number.
acp_uint64_t wideAddress() { return static_cast<acp_uint64_t>(reinterpret_cast<std::uintptr_t>(gWideName)); }

// The narrow entry points, each with the kind it takes and the outcome promised for any other. The
// local n is a copy of gName, so lambdas that need it capture it by value.
std::vector<EntryCase> narrowCases() {
  SQLCHAR* n = gName;
  return {
      {"SQLAllocHandle(DBC)", kEnv, kInvalid, [](void* h) { return SQLAllocHandle(SQL_HANDLE_DBC, h, &gPtr); }},
      {"SQLAllocHandle(STMT)", kDbc, kInvalid, [](void* h) { return SQLAllocHandle(SQL_HANDLE_STMT, h, &gPtr); }},
      {"SQLAllocHandle(DESC)", kDbc, kInvalid, [](void* h) { return SQLAllocHandle(SQL_HANDLE_DESC, h, &gPtr); }},
      {"SQLAllocHandleStd(DBC)", kEnv, kInvalid, [](void* h) { return SQLAllocHandleStd(SQL_HANDLE_DBC, h, &gPtr); }},
      {"SQLAllocHandleStd(STMT)", kDbc, kInvalid,
       [](void* h) { return SQLAllocHandleStd(SQL_HANDLE_STMT, h, &gPtr); }},
      {"SQLAllocConnect", kEnv, kInvalid, [](void* h) { return SQLAllocConnect(h, &gPtr); }},
      {"SQLAllocStmt", kDbc, kInvalid, [](void* h) { return SQLAllocStmt(h, &gPtr); }},
      {"SQLFreeHandle(ENV)", kEnv, kInvalid, [](void* h) { return SQLFreeHandle(SQL_HANDLE_ENV, h); }},
      {"SQLFreeHandle(DBC)", kDbc, kInvalid, [](void* h) { return SQLFreeHandle(SQL_HANDLE_DBC, h); }},
      {"SQLFreeHandle(STMT)", kStmt, kInvalid, [](void* h) { return SQLFreeHandle(SQL_HANDLE_STMT, h); }},
      {"SQLFreeHandle(DESC)", kDesc, kInvalid, [](void* h) { return SQLFreeHandle(SQL_HANDLE_DESC, h); }},
      {"SQLFreeEnv", kEnv, kInvalid, [](void* h) { return SQLFreeEnv(h); }},
      {"SQLFreeConnect", kDbc, kInvalid, [](void* h) { return SQLFreeConnect(h); }},
      {"SQLFreeStmt", kStmt, kInvalid, [](void* h) { return SQLFreeStmt(h, SQL_CLOSE); }},
      {"SQLSetConnectAttr", kDbc, kInvalid,
       [](void* h) { return SQLSetConnectAttr(h, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(1), 0); }},
      {"SQLGetConnectAttr", kDbc, kInvalid,
       [](void* h) { return SQLGetConnectAttr(h, SQL_ATTR_AUTOCOMMIT, &gUInt, 0, &gInt); }},
      {"SQLSetConnectOption", kDbc, kInvalid, [](void* h) { return SQLSetConnectOption(h, SQL_ATTR_AUTOCOMMIT, 1); }},
      {"SQLGetConnectOption", kDbc, kInvalid,
       [](void* h) { return SQLGetConnectOption(h, SQL_ATTR_AUTOCOMMIT, gText); }},
      {"SQLSetDescField", kDesc, kInvalid,
       [](void* h) { return SQLSetDescField(h, 1, SQL_DESC_TYPE, reinterpret_cast<SQLPOINTER>(4), 0); }},
      {"SQLGetDescField", kDesc, kInvalid,
       [](void* h) { return SQLGetDescField(h, 0, SQL_DESC_COUNT, &gShort, 0, &gInt); }},
      {"SQLGetDescRec", kDesc, kInvalid,
       [](void* h) {
         // A record number of 1 and short buffers: the call only has to get as far as rejecting
         // the handle.
         return SQLGetDescRec(h, 1, t(), 64, &gShort, &gShort, &gShort, &gLen, &gShort, &gShort, &gShort);
       }},
      {"SQLDescribeCol", kStmt, kInvalid,
       [](void* h) { return SQLDescribeCol(h, 1, t(), 64, &gShort, &gShort, &gULen, &gShort, &gShort); }},
      {"SQLDescribeParam", kStmt, kInvalid,
       [](void* h) { return SQLDescribeParam(h, 1, &gShort, &gULen, &gShort, &gShort); }},
      {"SQLColAttribute", kStmt, kInvalid,
       [](void* h) { return SQLColAttribute(h, 1, SQL_DESC_NAME, gText, 64, &gShort, &gLen); }},
      {"SQLColAttributes", kStmt, kInvalid,
       [](void* h) { return SQLColAttributes(h, 1, SQL_COLUMN_NAME, gText, 64, &gShort, &gLen); }},
      {"SQLNumResultCols", kStmt, kInvalid, [](void* h) { return SQLNumResultCols(h, &gShort); }},
      {"SQLNumParams", kStmt, kInvalid, [](void* h) { return SQLNumParams(h, &gShort); }},
      {"SQLBindCol", kStmt, kInvalid, [](void* h) { return SQLBindCol(h, 1, SQL_C_CHAR, gText, 64, &gLen); }},
      {"SQLBindParameter", kStmt, kInvalid,
       [](void* h) {
         return SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &gInt, 0, &gLen);
       }},
      {"SQLSetParam", kStmt, kInvalid,
       [](void* h) { return SQLSetParam(h, 1, SQL_C_SLONG, SQL_INTEGER, 0, 0, &gInt, &gLen); }},
      {"SQLBindParam", kStmt, kInvalid,
       [](void* h) { return SQLBindParam(h, 1, SQL_C_SLONG, SQL_INTEGER, 0, 0, &gInt, &gLen); }},
      {"SQLBindParameterByNameBeta", kStmt, kInvalid,
       [n](void* h) {
         // The named binding also gets the name through the captured n.
         return SQLBindParameterByNameBeta(h, n, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &gInt, 0, &gLen);
       }},
      {"SQLPrepare", kStmt, kInvalid, [](void* h) { return SQLPrepare(h, gSql, SQL_NTS); }},
      {"SQLPrepareByName", kStmt, kInvalid, [n](void* h) { return SQLPrepareByName(h, gSql, SQL_NTS, n); }},
      {"SQLNativeSql", kDbc, kInvalid, [](void* h) { return SQLNativeSql(h, gSql, SQL_NTS, t(), 64, &gInt); }},
      {"SQLGetDiagRec(ENV)", kEnv, kDiagReader,
       [](void* h) { return SQLGetDiagRec(SQL_HANDLE_ENV, h, 1, t(), &gInt, t() + 8, 64, &gShort); }},
      {"SQLGetDiagRec(DBC)", kDbc, kDiagReader,
       [](void* h) { return SQLGetDiagRec(SQL_HANDLE_DBC, h, 1, t(), &gInt, t() + 8, 64, &gShort); }},
      {"SQLGetDiagRec(STMT)", kStmt, kDiagReader,
       [](void* h) { return SQLGetDiagRec(SQL_HANDLE_STMT, h, 1, t(), &gInt, t() + 8, 64, &gShort); }},
      {"SQLGetDiagRec(DESC)", kDesc, kDiagReader,
       [](void* h) { return SQLGetDiagRec(SQL_HANDLE_DESC, h, 1, t(), &gInt, t() + 8, 64, &gShort); }},
      {"SQLGetDiagField(ENV)", kEnv, kDiagReader,
       [](void* h) { return SQLGetDiagField(SQL_HANDLE_ENV, h, 0, SQL_DIAG_NUMBER, &gInt, 0, &gShort); }},
      {"SQLGetDiagField(DBC)", kDbc, kDiagReader,
       [](void* h) { return SQLGetDiagField(SQL_HANDLE_DBC, h, 0, SQL_DIAG_NUMBER, &gInt, 0, &gShort); }},
      {"SQLGetDiagField(STMT)", kStmt, kDiagReader,
       [](void* h) { return SQLGetDiagField(SQL_HANDLE_STMT, h, 0, SQL_DIAG_NUMBER, &gInt, 0, &gShort); }},
      {"SQLGetDiagField(DESC)", kDesc, kDiagReader,
       [](void* h) { return SQLGetDiagField(SQL_HANDLE_DESC, h, 0, SQL_DIAG_NUMBER, &gInt, 0, &gShort); }},
      {"SQLError(env)", kEnv, kDiagReader,
       [](void* h) { return SQLError(h, nullptr, nullptr, t(), &gInt, t() + 8, 64, &gShort); }},
      {"SQLError(dbc)", kDbc, kDiagReader,
       [](void* h) { return SQLError(nullptr, h, nullptr, t(), &gInt, t() + 8, 64, &gShort); }},
      {"SQLError(stmt)", kStmt, kDiagReader,
       [](void* h) { return SQLError(nullptr, nullptr, h, t(), &gInt, t() + 8, 64, &gShort); }},
      {"SQLConnect", kDbc, kInvalid,
       [](void* h) { return SQLConnect(h, gConnStr, SQL_NTS, gConnStr, SQL_NTS, gConnStr, SQL_NTS); }},
      {"SQLDriverConnect", kDbc, kInvalid,
       [](void* h) {
         // The out buffer is the 64-byte text scratch, with its length going to gShort.
         return SQLDriverConnect(h, nullptr, gConnStr, SQL_NTS, t(), 64, &gShort, SQL_DRIVER_NOPROMPT);
       }},
      {"SQLDisconnect", kDbc, kInvalid, [](void* h) { return SQLDisconnect(h); }},
      {"SQLDataSources", kEnv, kFixed,
       [](void* h) { return SQLDataSources(h, 1, t(), 64, &gShort, t() + 64, 64, &gShort); }},
      {"SQLSetCursorName", kStmt, kFixed, [n](void* h) { return SQLSetCursorName(h, n, SQL_NTS); }},
      {"SQLGetCursorName", kStmt, kFixed, [](void* h) { return SQLGetCursorName(h, t(), 64, &gShort); }},
      {"SQLColumnPrivileges", kStmt, kFixed,
       [n](void* h) { return SQLColumnPrivileges(h, nullptr, 0, nullptr, 0, n, SQL_NTS, nullptr, 0); }},
      {"SQLCopyDesc", kDesc, kFixed, [](void* h) { return SQLCopyDesc(h, h); }},
      {"SQLSetDescRec", kDesc, kFixed,
       [](void* h) { return SQLSetDescRec(h, 1, SQL_INTEGER, 0, 4, 0, 0, &gInt, &gLen, &gLen); }},
      {"SQLExtendedFetch", kStmt, kInvalid,
       [](void* h) { return SQLExtendedFetch(h, SQL_FETCH_NEXT, 0, &gULen, gUShort); }},
      {"SQLGetData", kStmt, kInvalid, [](void* h) { return SQLGetData(h, 1, SQL_C_CHAR, gText, 64, &gLen); }},
      {"SQLPutData", kStmt, kInvalid, [](void* h) { return SQLPutData(h, gText, 4); }},
      {"SQLParamData", kStmt, kInvalid, [](void* h) { return SQLParamData(h, &gPtr); }},
      {"SQLRowCount", kStmt, kInvalid, [](void* h) { return SQLRowCount(h, &gLen); }},
      {"SQLRowCountByMultiStmt", kStmt, kInvalid, [](void* h) { return SQLRowCountByMultiStmt(h, &gLen); }},
      {"SQLMoreResults", kStmt, kInvalid, [](void* h) { return SQLMoreResults(h); }},
      {"SQLCloseCursor", kStmt, kInvalid, [](void* h) { return SQLCloseCursor(h); }},
      {"SQLGetPlan", kStmt, kInvalid, [](void* h) { return SQLGetPlan(h, &gPlan); }},
      {"SQLTransact(env)", kEnv, kInvalid, [](void* h) { return SQLTransact(h, nullptr, SQL_COMMIT); }},
      {"SQLTransact(dbc)", kDbc, kInvalid, [](void* h) { return SQLTransact(nullptr, h, SQL_COMMIT); }},
      {"SQLGetInfo", kDbc, kInvalid, [](void* h) { return SQLGetInfo(h, SQL_ODBC_VER, gText, 64, &gShort); }},
      {"SQLGetFunctions", kDbc, kInvalid, [](void* h) { return SQLGetFunctions(h, 1, gUShort); }},
      {"SQLGetTypeInfo", kStmt, kInvalid, [](void* h) { return SQLGetTypeInfo(h, 0); }},
      {"SQLTables", kStmt, kInvalid,
       [n](void* h) { return SQLTables(h, nullptr, 0, nullptr, 0, n, SQL_NTS, nullptr, 0); }},
      {"SQLColumns", kStmt, kInvalid,
       [n](void* h) { return SQLColumns(h, nullptr, 0, nullptr, 0, n, SQL_NTS, nullptr, 0); }},
      {"SQLSpecialColumns", kStmt, kInvalid,
       [n](void* h) { return SQLSpecialColumns(h, 1, nullptr, 0, nullptr, 0, n, SQL_NTS, 0, 0); }},
      {"SQLStatistics", kStmt, kInvalid,
       [n](void* h) { return SQLStatistics(h, nullptr, 0, nullptr, 0, n, SQL_NTS, 0, 0); }},
      {"SQLProcedureColumns", kStmt, kInvalid,
       [n](void* h) { return SQLProcedureColumns(h, nullptr, 0, nullptr, 0, n, SQL_NTS, nullptr, 0); }},
      {"SQLProcedures", kStmt, kInvalid,
       [n](void* h) { return SQLProcedures(h, nullptr, 0, nullptr, 0, n, SQL_NTS); }},
      {"SQLForeignKeys", kStmt, kInvalid,
       [n](void* h) {
         return SQLForeignKeys(h, nullptr, 0, nullptr, 0, n, SQL_NTS, nullptr, 0, nullptr, 0, nullptr, 0);
       }},
      {"SQLPrimaryKeys", kStmt, kInvalid,
       [n](void* h) { return SQLPrimaryKeys(h, nullptr, 0, nullptr, 0, n, SQL_NTS); }},
      {"SQLTablePrivileges", kStmt, kInvalid,
       [n](void* h) { return SQLTablePrivileges(h, nullptr, 0, nullptr, 0, n, SQL_NTS); }},
      {"SQLSetStmtAttr", kStmt, kInvalid,
       [](void* h) { return SQLSetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0); }},
      {"SQLGetStmtAttr", kStmt, kInvalid,
       [](void* h) { return SQLGetStmtAttr(h, SQL_ATTR_PARAMSET_SIZE, &gUInt, 0, &gInt); }},
      {"SQLSetStmtOption", kStmt, kInvalid, [](void* h) { return SQLSetStmtOption(h, SQL_ATTR_PARAMSET_SIZE, 1); }},
      {"SQLGetStmtOption", kStmt, kInvalid,
       [](void* h) { return SQLGetStmtOption(h, SQL_ATTR_PARAMSET_SIZE, gText); }},
      {"SQLParamOptions", kStmt, kInvalid, [](void* h) { return SQLParamOptions(h, 1, &gULen); }},
      {"SQLSetEnvAttr", kEnv, kInvalid,
       [](void* h) { return SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(3), 0); }},
      {"SQLGetEnvAttr", kEnv, kInvalid,
       [](void* h) { return SQLGetEnvAttr(h, SQL_ATTR_ODBC_VERSION, &gInt, 0, &gInt); }},
      {"SQLSetScrollOptions", kStmt, kInvalid, [](void* h) { return SQLSetScrollOptions(h, 1, 0, 1); }},
      {"SQLCancel", kStmt, kInvalid, [](void* h) { return SQLCancel(h); }},
      {"SQLExecDirect", kStmt, kInvalid, [](void* h) { return SQLExecDirect(h, gSql, SQL_NTS); }},
      {"SQLExecute", kStmt, kInvalid, [](void* h) { return SQLExecute(h); }},
      {"SQLFetch", kStmt, kInvalid, [](void* h) { return SQLFetch(h); }},
      {"SQLFetchScroll", kStmt, kInvalid, [](void* h) { return SQLFetchScroll(h, SQL_FETCH_NEXT, 0); }},
      {"SQLEndTran(ENV)", kEnv, kInvalid, [](void* h) { return SQLEndTran(SQL_HANDLE_ENV, h, SQL_COMMIT); }},
      {"SQLEndTran(DBC)", kDbc, kInvalid, [](void* h) { return SQLEndTran(SQL_HANDLE_DBC, h, SQL_COMMIT); }},
      {"SQLBindFileToCol", kStmt, kInvalid,
       [](void* h) { return SQLBindFileToCol(h, 1, t(), &gLen, &gUInt, 64, &gLen); }},
      {"SQLBindFileToParam", kStmt, kInvalid,
       [](void* h) { return SQLBindFileToParam(h, 1, SQL_BLOB, t(), &gLen, &gUInt, 64, &gLen); }},
      {"SQLFreeLob", kStmt, kInvalid, [](void* h) { return SQLFreeLob(h, 1); }},
      {"SQLGetLobLength", kStmt, kInvalid,
       [](void* h) { return SQLGetLobLength(h, 1, SQL_C_BLOB_LOCATOR, &gUInt); }},
      {"SQLGetLob", kStmt, kInvalid,
       [](void* h) { return SQLGetLob(h, SQL_C_BLOB_LOCATOR, 1, 0, 4, SQL_C_BINARY, gText, 64, &gUInt); }},
      {"SQLPutLob", kStmt, kInvalid,
       [](void* h) { return SQLPutLob(h, SQL_C_BLOB_LOCATOR, 1, 0, 0, SQL_C_BINARY, gText, 4); }},
      {"SQLTrimLob", kStmt, kInvalid, [](void* h) { return SQLTrimLob(h, SQL_C_BLOB_LOCATOR, 1, 0); }},
      {"SQLSetPos", kStmt, kInvalid, [](void* h) { return SQLSetPos(h, 1, 0, 0); }},
      {"SQLBulkOperations", kStmt, kInvalid, [](void* h) { return SQLBulkOperations(h, 4); }},
  };
}

// The wide entry points, in the same shape as narrowCases. Text inputs are the wide name or the
// wide statement, and outputs go to gWide with lengths in bytes or characters as each function
// counts them.
std::vector<EntryCase> wideCases() {
  // A copy of gWideName for the lambdas that take a wide name by capture.
  SQLWCHAR* n = gWideName;
  return {
      {"SQLSetConnectAttrW(text)", kDbc, kInvalid,
       [n](void* h) { return SQLSetConnectAttrW(h, VUVUZURE_ATTR_DATE_FORMAT, n, 2); }},
      {"SQLSetConnectAttrW(number)", kDbc, kInvalid,
       [](void* h) { return SQLSetConnectAttrW(h, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(1), 0); }},
      {"SQLGetConnectAttrW", kDbc, kInvalid,
       [](void* h) { return SQLGetConnectAttrW(h, VUVUZURE_ATTR_DATE_FORMAT, gWide, 64, &gInt); }},
      {"SQLSetConnectOptionW", kDbc, kInvalid,
       [](void* h) { return SQLSetConnectOptionW(h, VUVUZURE_ATTR_DATE_FORMAT, wideAddress()); }},
      {"SQLGetConnectOptionW", kDbc, kInvalid,
       [](void* h) { return SQLGetConnectOptionW(h, VUVUZURE_ATTR_DATE_FORMAT, gWide); }},
      {"SQLSetDescFieldW", kDesc, kInvalid, [n](void* h) { return SQLSetDescFieldW(h, 1, SQL_DESC_NAME, n, 2); }},
      {"SQLGetDescFieldW", kDesc, kInvalid,
       [](void* h) { return SQLGetDescFieldW(h, 1, SQL_DESC_NAME, gWide, 64, &gInt); }},
      {"SQLGetDescRecW", kDesc, kInvalid,
       [](void* h) {
         // A length of 32 characters fits inside gWide's 256 units.
         return SQLGetDescRecW(h, 1, gWide, 32, &gShort, &gShort, &gShort, &gLen, &gShort, &gShort, &gShort);
       }},
      {"SQLDescribeColW", kStmt, kInvalid,
       [](void* h) { return SQLDescribeColW(h, 1, gWide, 32, &gShort, &gShort, &gULen, &gShort, &gShort); }},
      {"SQLColAttributeW", kStmt, kInvalid,
       [](void* h) { return SQLColAttributeW(h, 1, SQL_DESC_NAME, gWide, 64, &gShort, &gLen); }},
      {"SQLColAttributesW", kStmt, kInvalid,
       [](void* h) { return SQLColAttributesW(h, 1, SQL_COLUMN_NAME, gWide, 64, &gShort, &gLen); }},
      {"SQLGetDiagFieldW(ENV)", kEnv, kDiagReader,
       [](void* h) { return SQLGetDiagFieldW(SQL_HANDLE_ENV, h, 1, SQL_DIAG_MESSAGE_TEXT, gWide, 64, &gShort); }},
      {"SQLGetDiagFieldW(DBC)", kDbc, kDiagReader,
       [](void* h) { return SQLGetDiagFieldW(SQL_HANDLE_DBC, h, 1, SQL_DIAG_MESSAGE_TEXT, gWide, 64, &gShort); }},
      {"SQLGetDiagFieldW(STMT)", kStmt, kDiagReader,
       [](void* h) { return SQLGetDiagFieldW(SQL_HANDLE_STMT, h, 1, SQL_DIAG_MESSAGE_TEXT, gWide, 64, &gShort); }},
      {"SQLGetDiagFieldW(DESC)", kDesc, kDiagReader,
       [](void* h) { return SQLGetDiagFieldW(SQL_HANDLE_DESC, h, 1, SQL_DIAG_MESSAGE_TEXT, gWide, 64, &gShort); }},
      {"SQLGetDiagRecW(ENV)", kEnv, kDiagReader,
       [](void* h) { return SQLGetDiagRecW(SQL_HANDLE_ENV, h, 1, gWide, &gInt, gWide + 8, 64, &gShort); }},
      {"SQLGetDiagRecW(DBC)", kDbc, kDiagReader,
       [](void* h) { return SQLGetDiagRecW(SQL_HANDLE_DBC, h, 1, gWide, &gInt, gWide + 8, 64, &gShort); }},
      {"SQLGetDiagRecW(STMT)", kStmt, kDiagReader,
       [](void* h) { return SQLGetDiagRecW(SQL_HANDLE_STMT, h, 1, gWide, &gInt, gWide + 8, 64, &gShort); }},
      {"SQLGetDiagRecW(DESC)", kDesc, kDiagReader,
       [](void* h) { return SQLGetDiagRecW(SQL_HANDLE_DESC, h, 1, gWide, &gInt, gWide + 8, 64, &gShort); }},
      {"SQLErrorW(env)", kEnv, kDiagReader,
       [](void* h) { return SQLErrorW(h, nullptr, nullptr, gWide, &gInt, gWide + 8, 64, &gShort); }},
      {"SQLErrorW(dbc)", kDbc, kDiagReader,
       [](void* h) { return SQLErrorW(nullptr, h, nullptr, gWide, &gInt, gWide + 8, 64, &gShort); }},
      {"SQLErrorW(stmt)", kStmt, kDiagReader,
       [](void* h) { return SQLErrorW(nullptr, nullptr, h, gWide, &gInt, gWide + 8, 64, &gShort); }},
      {"SQLPrepareW", kStmt, kInvalid, [](void* h) { return SQLPrepareW(h, gWideSql, SQL_NTS); }},
      {"SQLExecDirectW", kStmt, kInvalid, [](void* h) { return SQLExecDirectW(h, gWideSql, SQL_NTS); }},
      {"SQLGetInfoW", kDbc, kInvalid, [](void* h) { return SQLGetInfoW(h, SQL_ODBC_VER, gWide, 64, &gShort); }},
      {"SQLNativeSqlW", kDbc, kInvalid,
       [](void* h) { return SQLNativeSqlW(h, gWideSql, SQL_NTS, gWide, 64, &gInt); }},
      {"SQLConnectW", kDbc, kInvalid, [n](void* h) { return SQLConnectW(h, n, SQL_NTS, n, SQL_NTS, n, SQL_NTS); }},
      {"SQLDriverConnectW", kDbc, kInvalid,
       [](void* h) { return SQLDriverConnectW(h, nullptr, gWideConnStr, SQL_NTS, gWide, 64, &gShort, 0); }},
      {"SQLTablesW", kStmt, kInvalid,
       [n](void* h) { return SQLTablesW(h, nullptr, 0, nullptr, 0, n, SQL_NTS, nullptr, 0); }},
      {"SQLColumnsW", kStmt, kInvalid,
       [n](void* h) { return SQLColumnsW(h, nullptr, 0, nullptr, 0, n, SQL_NTS, nullptr, 0); }},
      {"SQLProcedureColumnsW", kStmt, kInvalid,
       [n](void* h) { return SQLProcedureColumnsW(h, nullptr, 0, nullptr, 0, n, SQL_NTS, nullptr, 0); }},
      {"SQLSpecialColumnsW", kStmt, kInvalid,
       [n](void* h) { return SQLSpecialColumnsW(h, 1, nullptr, 0, nullptr, 0, n, SQL_NTS, 0, 0); }},
      {"SQLStatisticsW", kStmt, kInvalid,
       [n](void* h) { return SQLStatisticsW(h, nullptr, 0, nullptr, 0, n, SQL_NTS, 0, 0); }},
      {"SQLProceduresW", kStmt, kInvalid,
       [n](void* h) { return SQLProceduresW(h, nullptr, 0, nullptr, 0, n, SQL_NTS); }},
      {"SQLPrimaryKeysW", kStmt, kInvalid,
       [n](void* h) { return SQLPrimaryKeysW(h, nullptr, 0, nullptr, 0, n, SQL_NTS); }},
      {"SQLTablePrivilegesW", kStmt, kInvalid,
       [n](void* h) { return SQLTablePrivilegesW(h, nullptr, 0, nullptr, 0, n, SQL_NTS); }},
      {"SQLForeignKeysW", kStmt, kInvalid,
       [n](void* h) {
         // Only the table name is given; every other name argument is null with length 0.
         return SQLForeignKeysW(h, nullptr, 0, nullptr, 0, n, SQL_NTS, nullptr, 0, nullptr, 0, nullptr, 0);
       }},
      {"SQLSetStmtAttrW", kStmt, kInvalid,
       [](void* h) { return SQLSetStmtAttrW(h, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(1), 0); }},
      {"SQLGetStmtAttrW", kStmt, kInvalid,
       [](void* h) { return SQLGetStmtAttrW(h, SQL_ATTR_PARAMSET_SIZE, &gUInt, 0, &gInt); }},
      {"SQLGetTypeInfoW", kStmt, kInvalid, [](void* h) { return SQLGetTypeInfoW(h, 0); }},
      {"SQLDataSourcesW", kEnv, kFixed,
       [](void* h) { return SQLDataSourcesW(h, 1, gWide, 32, &gShort, gWide + 32, 32, &gShort); }},
      {"SQLSetCursorNameW", kStmt, kFixed, [n](void* h) { return SQLSetCursorNameW(h, n, SQL_NTS); }},
      {"SQLGetCursorNameW", kStmt, kFixed, [](void* h) { return SQLGetCursorNameW(h, gWide, 32, &gShort); }},
      {"SQLColumnPrivilegesW", kStmt, kFixed,
       [n](void* h) { return SQLColumnPrivilegesW(h, nullptr, 0, nullptr, 0, n, SQL_NTS, nullptr, 0); }},
  };
}

// Each case given each live handle of a kind it does not take, then values
// that are no handles; the given handle's header is read back in the child.
void checkHandleTable(const std::vector<EntryCase>& aCases) {
  Handles sHandles;
  // Without a connected set no case can run, so the test stops here and shows the server's errors.
  ASSERT_TRUE(sHandles.open()) << sHandles.mServer.errors();
  // Every header must read clean before the cases start. Any header value read in a child after a
  // call can then come only from that call.
  for (int k = kEnv; k <= kDesc; ++k) {
    const Outcome sClean = sHandles.header(static_cast<Kind>(k));
    ASSERT_EQ(SQL_SUCCESS, sClean.mHeaderRc) << kKindName[k];
    ASSERT_EQ(0, sClean.mRecords) << kKindName[k];
  }
  for (const EntryCase& sCase : aCases) {
    for (int g = kEnv; g <= kInside; ++g) {
      const Kind sGiven = static_cast<Kind>(g);
      if (sGiven == sCase.mTakes) continue;
      // Only the first four kinds are real handles whose header can be read back.
      const bool sLive = sGiven <= kDesc;
      // For kInside the address is one byte into the live statement, so it falls inside a real
      // object yet is not the start of any handle.
      void* sHandle = sLive              ? sHandles.mHandle[sGiven]
                      : sGiven == kNone   ? nullptr
                      : sGiven == kNumber ? reinterpret_cast<void*>(2)
                                          : static_cast<char*>(sHandles.mHandle[kStmt]) + 1;
      // Non-handles get no read-back, since reading a header from them would repeat the same bad
      // argument in another call. An empty function is skipped in the child.
      std::function<void(Outcome*)> sReadBack;
      if (sLive) {
        sReadBack = [&sHandles, sGiven](Outcome* aOut) {
          const Outcome sHeader = sHandles.header(sGiven);
          aOut->mHeaderRc = sHeader.mHeaderRc;
          aOut->mRecords = sHeader.mRecords;
        };
      }
      Outcome sOut;
      // Because each call runs in a child, whatever it does to a handle is lost when the child
      // ends. The next case therefore meets the same clean parent handles.
      const std::string sFault = inChild<Outcome>(
          [&] {
            Outcome sIn;
            sIn.mRc = sCase.mCall(sHandle);
            if (sReadBack) sReadBack(&sIn);
            return sIn;
          },
          &sOut);
      const std::string sWhat = std::string(sCase.mName) + " given " + kKindName[sGiven];
      // A crash, hang or bad exit fails just this pairing, and the loop moves on to the next one.
      if (!sFault.empty()) {
        ADD_FAILURE() << sWhat << ": " << sFault;
        continue;
      }
      // kFixed expects SQL_ERROR from every input; kInvalid and kDiagReader expect
      // SQL_INVALID_HANDLE.
      EXPECT_EQ(sCase.mExpect == kFixed ? SQL_ERROR : SQL_INVALID_HANDLE, sOut.mRc) << sWhat;
      // A non-handle has no header of its own to check.
      if (!sLive) continue;
      // Only kInvalid changes the header of the handle it was wrongly given. For example,
      // SQLFreeStmt given the connection must leave that connection's header reading
      // SQL_INVALID_HANDLE with 0 records. Diagnostic readers and kFixed calls must leave it
      // reading SQL_SUCCESS.
      EXPECT_EQ(sCase.mExpect == kInvalid ? SQL_INVALID_HANDLE : SQL_SUCCESS, sOut.mHeaderRc)
          << sWhat << ": the return code the handle's own header reads";
      EXPECT_EQ(0, sOut.mRecords) << sWhat << ": records on the given handle";
    }
  }
  // The handles themselves are untouched by all of it: the connection
  // still works.
  EXPECT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, sHandles.mHandle[kDbc], SQL_COMMIT));
}

// The narrow table: each listed entry point against each of six wrong kinds.
TEST(UlnEntryHandleGate, NarrowEntryPointsRefuseAHandleTheyDoNotTake) { checkHandleTable(narrowCases()); }

// The wide table, checked the same way as the narrow one.
TEST(UlnEntryHandleGate, WideEntryPointsRefuseAHandleTheyDoNotTake) { checkHandleTable(wideCases()); }

// ---------------------------------------------------------------------------
// Calls on a database with tables, each child on a connection of its own

const char* const kTables =
    "CREATE TABLE T (K INTEGER PRIMARY KEY, LABEL VARCHAR(40));\n"
    "CREATE TABLE L (K INTEGER PRIMARY KEY, B BLOB);\n";

// The server with its tables in a database file of its own.
class UlnEntryBadArgs : public ::testing::Test {
 protected:
  // ASSERT in SetUp stops the test before its body runs when the server did not start.
  void SetUp() override { ASSERT_TRUE(mServer.startOnTables(kTables)) << mServer.errors(); }
  void TearDown() override { mServer.stop(); }
  // aMore is appended as extra attributes, such as ";AUTOCOMMIT=OFF".
  std::string connString(const std::string& aMore = "") const {
    return "DSN=127.0.0.1;PORT_NO=" + mServer.portText() + ";UID=SYS;PWD=MANAGER;TIMEOUT=5" + aMore;
  }
  // A connected environment, connection and statement of the calling
  // process; false when any step failed.
  bool connect(void** aEnv, void** aDbc, void** aStmt, const std::string& aMore = "") const {
    std::string sIn = connString(aMore);
    return SQLAllocEnv(aEnv) == SQL_SUCCESS && SQLAllocConnect(*aEnv, aDbc) == SQL_SUCCESS &&
           SQL_SUCCEEDED(SQLDriverConnect(*aDbc, nullptr, reinterpret_cast<SQLCHAR*>(sIn.data()), SQL_NTS, nullptr,
                                          0, nullptr, SQL_DRIVER_NOPROMPT)) &&
           SQLAllocStmt(*aDbc, aStmt) == SQL_SUCCESS;
  }
  // Connected handles with a cursor open on T (the implementation row
  // descriptor *aIrd reads an open cursor's columns: K and LABEL).
  void openCursor(void** aEnv, void** aDbc, void** aStmt, void** aIrd) const {
    ASSERT_TRUE(connect(aEnv, aDbc, aStmt));
    ASSERT_EQ(SQL_SUCCESS, SQLPrepare(*aStmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT K, LABEL FROM T")),
                                      SQL_NTS));
    ASSERT_EQ(SQL_SUCCESS, SQLExecute(*aStmt));
    // Statement attribute 10012 is read into *aIrd. After the execution above, it is the
    // descriptor that describes K and LABEL, read later as record 2 for the name LABEL.
    ASSERT_EQ(SQL_SUCCESS, SQLGetStmtAttr(*aStmt, 10012, aIrd, 0, nullptr));
  }
  // Gives the first diagnostic record as its five-character state, a space and the message, for
  // example "HY009 Invalid use of null pointer.". It gives "(no record)" when the read does not
  // succeed. sState holds the state and its closing zero.
  static std::string stateOf(SQLSMALLINT aType, void* aHandle) {
    SQLCHAR sState[6] = {};
    SQLINTEGER sNative = 0;
    SQLCHAR sText[512] = {};
    SQLSMALLINT sLength = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(aType, aHandle, 1, sState, &sNative, sText, sizeof(sText), &sLength))) {
      return "(no record)";
    }
    return std::string(reinterpret_cast<char*>(sState)) + " " + reinterpret_cast<char*>(sText);
  }
  // The value starts at 99, so a read that fails shows up as something other than the SQL_ERROR or
  // SQL_SUCCESS the tests compare with.
  static SQLSMALLINT returnCodeOf(SQLSMALLINT aType, void* aHandle) {
    SQLSMALLINT sRc = 99;
    (void)SQLGetDiagField(aType, aHandle, 0, SQL_DIAG_RETURNCODE, &sRc, 0, nullptr);
    return sRc;
  }
  // A case passes only when the child ended cleanly and the Verdict it sent names no failure. Each
  // failing part is reported under aWhat.
  void expectPassed(const std::string& aWhat, const std::function<Verdict()>& aBody) {
    Verdict sVerdict;
    const std::string sFault = inChild<Verdict>(aBody, &sVerdict);
    EXPECT_EQ("", sFault) << aWhat;
    EXPECT_STREQ("", sVerdict.mFailure) << aWhat;
  }

  ulntest::SessionServer mServer;
};

// A parameter number at the top of the 16-bit range binds (the count of a
// descriptor's records may be raised by any binding), and every walk over
// the parameters ends: the execution that follows reports the parameters
// left unbound, and the statement goes on working. SQLBindFileToParam's
// number -1 reaches the core as parameter 65535.
TEST_F(UlnEntryBadArgs, ParameterNumberAtTheTopOfItsRange) {
  struct Case {
    const char* mName;
    SQLINTEGER mKey;  // of the row the statement inserts at the end
    std::function<SQLRETURN(void* aStmt)> mBind;
  } sCases[] = {
      {"SQLBindParameter 65535", 7,
       [](void* aStmt) {
         // gInt is a global, so the address bound to parameter 65535 stays valid until the
         // execution.
         return SQLBindParameter(aStmt, 65535, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &gInt, 4, nullptr);
       }},
      {"SQLBindFileToParam -1", 8,
       [](void* aStmt) {
         // Static storage keeps the option and indicator valid after the lambda returns, because
         // the binding holds their addresses until SQLExecute.
         static SQLUINTEGER sOption = 1;
         static SQLLEN sIndicator = 0;
         return SQLBindFileToParam(aStmt, -1, SQL_BLOB, t(), nullptr, &sOption, 64, &sIndicator);
       }},
  };
  for (const Case& sCase : sCases) {
    // Each case runs in a child on a connection of its own. The handles are never freed and end
    // with the child.
    expectPassed(sCase.mName, [&]() {
      void* sEnv = nullptr;
      void* sDbc = nullptr;
      void* sStmt = nullptr;
      CHILD_EXPECT(connect(&sEnv, &sDbc, &sStmt), "connect");
      CHILD_EXPECT(SQLPrepare(sStmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("INSERT INTO T VALUES (?, ?)")),
                              SQL_NTS) == SQL_SUCCESS,
                   stateOf(SQL_HANDLE_STMT, sStmt));
      SQLINTEGER sKey = sCase.mKey;
      // SQL_NTS tells the binding to take the text's length from its closing zero.
      SQLLEN sNts = SQL_NTS;
      // "seven" is 6 bytes with its zero, which matches the buffer length of 6 given to the
      // bindings.
      char sValue[] = "seven";
      CHILD_EXPECT(SQLBindParameter(sStmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &sKey, 4, nullptr) ==
                       SQL_SUCCESS,
                   stateOf(SQL_HANDLE_STMT, sStmt));
      CHILD_EXPECT(SQLBindParameter(sStmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, sValue, 6, &sNts) ==
                       SQL_SUCCESS,
                   stateOf(SQL_HANDLE_STMT, sStmt));
      CHILD_EXPECT(sCase.mBind(sStmt) == SQL_SUCCESS, stateOf(SQL_HANDLE_STMT, sStmt));
      // With parameters 1, 2 and 65535 bound, the parameters between them are not, so the
      // execution must fail and not fill them in.
      CHILD_EXPECT(SQLExecute(sStmt) == SQL_ERROR, "the execution with parameters 3 to 65534 unbound");
      CHILD_EXPECT(stateOf(SQL_HANDLE_STMT, sStmt) == "HY000 Some parameters were not bound.",
                   stateOf(SQL_HANDLE_STMT, sStmt));
      // The statement and its connection go on: the bindings reset, the
      // row inserted and read back.
      CHILD_EXPECT(SQLFreeStmt(sStmt, SQL_RESET_PARAMS) == SQL_SUCCESS, stateOf(SQL_HANDLE_STMT, sStmt));
      CHILD_EXPECT(SQLBindParameter(sStmt, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &sKey, 4, nullptr) ==
                       SQL_SUCCESS,
                   stateOf(SQL_HANDLE_STMT, sStmt));
      CHILD_EXPECT(SQLBindParameter(sStmt, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, sValue, 6, &sNts) ==
                       SQL_SUCCESS,
                   stateOf(SQL_HANDLE_STMT, sStmt));
      CHILD_EXPECT(SQLExecute(sStmt) == SQL_SUCCESS, stateOf(SQL_HANDLE_STMT, sStmt));
      // The row is looked up by the key of this case, 7 or 8, which the insert above just
      // committed.
      std::string sQuery = "SELECT LABEL FROM T WHERE K = " + std::to_string(sKey);
      CHILD_EXPECT(SQLExecDirect(sStmt, reinterpret_cast<SQLCHAR*>(sQuery.data()), SQL_NTS) == SQL_SUCCESS,
                   stateOf(SQL_HANDLE_STMT, sStmt));
      char sRead[16] = {};
      SQLLEN sReadLength = 0;
      // The 16-byte buffer holds "seven" with room to spare, so the fetch reports plain success
      // and no truncation.
      CHILD_EXPECT(SQLBindCol(sStmt, 1, SQL_C_CHAR, sRead, sizeof(sRead), &sReadLength) == SQL_SUCCESS,
                   stateOf(SQL_HANDLE_STMT, sStmt));
      CHILD_EXPECT(SQLFetch(sStmt) == SQL_SUCCESS, stateOf(SQL_HANDLE_STMT, sStmt));
      CHILD_EXPECT(std::string(sRead) == "seven", sRead);
      return Verdict{};
    });
  }
}

// SQLPutData with no data but a length: an error with a record (HY009) for
// every kind of parameter that takes data at execution, and the statement
// can take its data again.
TEST_F(UlnEntryBadArgs, PutDataWithoutData) {
  struct Case {
    const char* mName;
    const char* mText;
    SQLSMALLINT mCType;
    SQLSMALLINT mSqlType;
    const char* mMore;  // connection string attributes
  } sCases[] = {
      {"text", "INSERT INTO T VALUES (1, ?)", SQL_C_CHAR, SQL_VARCHAR, ""},
      {"number", "INSERT INTO T (K) VALUES (?)", SQL_C_SLONG, SQL_INTEGER, ""},
      {"large object", "INSERT INTO L VALUES (1, ?)", SQL_C_BINARY, SQL_BLOB, ";AUTOCOMMIT=OFF"},
  };
  for (const Case& sCase : sCases) {
    expectPassed(sCase.mName, [&]() {
      void* sEnv = nullptr;
      void* sDbc = nullptr;
      void* sStmt = nullptr;
      CHILD_EXPECT(connect(&sEnv, &sDbc, &sStmt, sCase.mMore), "connect");
      CHILD_EXPECT(SQLPrepare(sStmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sCase.mText)), SQL_NTS) ==
                       SQL_SUCCESS,
                   stateOf(SQL_HANDLE_STMT, sStmt));
      // Only the marker's address matters: it is the value pointer of the binding, and
      // SQLParamData must hand it back as the parameter's token.
      char sMarker = 'm';
      // This indicator makes SQLExecute stop with SQL_NEED_DATA and not read the bound value.
      SQLLEN sAtExec = SQL_DATA_AT_EXEC;
      CHILD_EXPECT(SQLBindParameter(sStmt, 1, SQL_PARAM_INPUT, sCase.mCType, sCase.mSqlType, 40, 0, &sMarker, 0,
                                    &sAtExec) == SQL_SUCCESS,
                   stateOf(SQL_HANDLE_STMT, sStmt));
      // In round 0 the null data is rejected and the transaction rolled back. In round 1 the same
      // statement runs again with real data, which shows it can take its data after the error.
      for (int sRound = 0; sRound < 2; ++sRound) {
        CHILD_EXPECT(SQLExecute(sStmt) == SQL_NEED_DATA, stateOf(SQL_HANDLE_STMT, sStmt));
        SQLPOINTER sToken = nullptr;
        CHILD_EXPECT(SQLParamData(sStmt, &sToken) == SQL_NEED_DATA, stateOf(SQL_HANDLE_STMT, sStmt));
        CHILD_EXPECT(sToken == &sMarker, "the marker of the parameter");
        if (sRound == 0) {
          // A null pointer with a nonzero length is the case under test; the expected answer is
          // SQL_ERROR with a HY009 record.
          CHILD_EXPECT(SQLPutData(sStmt, nullptr, 10) == SQL_ERROR, "null data of 10 bytes");
          CHILD_EXPECT(stateOf(SQL_HANDLE_STMT, sStmt) == "HY009 Invalid use of null pointer.",
                       stateOf(SQL_HANDLE_STMT, sStmt));
          // A large object's row is in before its value: it goes again.
          CHILD_EXPECT(SQLEndTran(SQL_HANDLE_DBC, sDbc, SQL_ROLLBACK) == SQL_SUCCESS, stateOf(SQL_HANDLE_DBC, sDbc));
          continue;
        }
        // For the number case the four bytes are the integer 5, so the row gets K = 5. The other
        // cases get the four bytes of "five" without its zero, as text or binary.
        SQLINTEGER sNumber = 5;
        char sText[] = "five";
        void* sData = sCase.mCType == SQL_C_SLONG ? static_cast<void*>(&sNumber) : static_cast<void*>(sText);
        CHILD_EXPECT(SQLPutData(sStmt, sData, 4) == SQL_SUCCESS, stateOf(SQL_HANDLE_STMT, sStmt));
        // SQL_SUCCESS here means the last parameter has its data and the execution has finished.
        CHILD_EXPECT(SQLParamData(sStmt, &sToken) == SQL_SUCCESS, stateOf(SQL_HANDLE_STMT, sStmt));
      }
      return Verdict{};
    });
  }
}

// A failed transaction call: the header's return code is the call's result.
TEST_F(UlnEntryBadArgs, FailedTransactionCallsReadTheirResult) {
  void* sEnv = nullptr;
  void* sDbc = nullptr;
  void* sStmt = nullptr;
  // Autocommit is off, so the connection has a transaction for SQLEndTran to act on.
  ASSERT_TRUE(connect(&sEnv, &sDbc, &sStmt, ";AUTOCOMMIT=OFF"));
  // A connection allocated but never connected; transaction calls on it are expected to fail with
  // state 08003.
  void* sIdle = nullptr;  // never connected
  ASSERT_EQ(SQL_SUCCESS, SQLAllocConnect(sEnv, &sIdle));
  struct Case {
    const char* mName;
    SQLSMALLINT mType;
    void* mHandle;
    std::function<SQLRETURN()> mCall;
    const char* mState;
  } sCases[] = {
      {"SQLEndTran completion 7", SQL_HANDLE_DBC, sDbc, [&] { return SQLEndTran(SQL_HANDLE_DBC, sDbc, 7); },
       "HY012"},
      {"SQLTransact completion 7", SQL_HANDLE_DBC, sDbc, [&] { return SQLTransact(nullptr, sDbc, 7); }, "HY012"},
      {"SQLEndTran of the environment, completion 7", SQL_HANDLE_ENV, sEnv,
       [&] { return SQLEndTran(SQL_HANDLE_ENV, sEnv, 7); }, "HY012"},
      {"SQLEndTran unconnected", SQL_HANDLE_DBC, sIdle,
       [&] { return SQLEndTran(SQL_HANDLE_DBC, sIdle, SQL_COMMIT); }, "08003"},
      {"SQLTransact unconnected", SQL_HANDLE_DBC, sIdle, [&] { return SQLTransact(nullptr, sIdle, SQL_COMMIT); },
       "08003"},
  };
  // For each case the call must return SQL_ERROR, leave a first record with the expected state,
  // and leave SQL_ERROR as its handle's header return code.
  for (const Case& sCase : sCases) {
    EXPECT_EQ(SQL_ERROR, sCase.mCall()) << sCase.mName;
    // Only the five-character state is compared. "(no record)" therefore fails the check as well,
    // since its first five characters match no state.
    EXPECT_EQ(sCase.mState, stateOf(sCase.mType, sCase.mHandle).substr(0, 5)) << sCase.mName;
    EXPECT_EQ(SQL_ERROR, returnCodeOf(sCase.mType, sCase.mHandle)) << sCase.mName;
  }
  // A call that succeeds reads its own result again.
  EXPECT_EQ(SQL_SUCCESS, SQLEndTran(SQL_HANDLE_DBC, sDbc, SQL_COMMIT));
  EXPECT_EQ(SQL_SUCCESS, returnCodeOf(SQL_HANDLE_DBC, sDbc));
  // The idle connection is freed without a disconnect, since it was never connected. The others go
  // statement first, then connection, then environment.
  EXPECT_EQ(SQL_SUCCESS, SQLFreeConnect(sIdle));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(sStmt, SQL_DROP));
  EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(sDbc));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeConnect(sDbc));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeEnv(sEnv));
}

// The wide forms that convert text out, given a buffer of 0 to 3 bytes or
// characters that ends where an unreadable page begins: nothing beyond the
// given length is read or written (a fault ends the child), and with a
// length of 0 the buffer is not touched at all.
TEST_F(UlnEntryBadArgs, WideOutputIntoBuffersAtTheEndOfAPage) {
  void* sEnv = nullptr;
  void* sDbc = nullptr;
  void* sStmt = nullptr;
  void* sIrd = nullptr;
  ASSERT_NO_FATAL_FAILURE(openCursor(&sEnv, &sDbc, &sStmt, &sIrd));
  SQLSMALLINT sColumns = 0;
  ASSERT_EQ(SQL_SUCCESS, SQLNumResultCols(sStmt, &sColumns));
  // Two columns are needed because every call asks for column or record 2.
  ASSERT_EQ(2, sColumns);
  SQLWCHAR sFormat[] = {'Y', 'Y', 'Y', 'Y', 0};
  // Eight bytes are four wide characters, so the date format reads back as "YYYY" and
  // SQLGetConnectAttrW has text to return.
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttrW(sDbc, VUVUZURE_ATTR_DATE_FORMAT, sFormat, 8));
  std::string sConn = connString();
  // Each byte of the connection string becomes one UTF-16 unit. This keeps its meaning only
  // because the string is all ASCII: address, port digits and names.
  std::u16string sWideConn(sConn.begin(), sConn.end());

  // Each call with the buffer and the buffer length (bytes or characters).
  struct Case {
    const char* mName;
    bool mCharacters;  // the length counts characters (2 bytes each)
    std::function<SQLRETURN(void* aBuffer, SQLSMALLINT aLength)> mCall;
  } sCases[] = {
      {"SQLGetDescFieldW", false,
       [&](void* b, SQLSMALLINT n) { return SQLGetDescFieldW(sIrd, 2, SQL_DESC_NAME, b, n, &gInt); }},
      {"SQLGetDescRecW", true,
       [&](void* b, SQLSMALLINT n) {
         return SQLGetDescRecW(sIrd, 2, static_cast<SQLWCHAR*>(b), n, &gShort, &gShort, &gShort, &gLen, &gShort,
                               &gShort, &gShort);
       }},
      {"SQLDescribeColW", true,
       [&](void* b, SQLSMALLINT n) {
         return SQLDescribeColW(sStmt, 2, static_cast<SQLWCHAR*>(b), n, &gShort, &gShort, &gULen, &gShort, &gShort);
       }},
      {"SQLColAttributeW", false,
       [&](void* b, SQLSMALLINT n) { return SQLColAttributeW(sStmt, 2, SQL_DESC_NAME, b, n, &gShort, &gLen); }},
      {"SQLColAttributesW", false,
       [&](void* b, SQLSMALLINT n) { return SQLColAttributesW(sStmt, 2, SQL_COLUMN_NAME, b, n, &gShort, &gLen); }},
      {"SQLGetInfoW", false, [&](void* b, SQLSMALLINT n) { return SQLGetInfoW(sDbc, 17, b, n, &gShort); }},
      {"SQLGetConnectAttrW", false,
       [&](void* b, SQLSMALLINT n) { return SQLGetConnectAttrW(sDbc, VUVUZURE_ATTR_DATE_FORMAT, b, n, &gInt); }},
      {"SQLNativeSqlW", true,
       [&](void* b, SQLSMALLINT n) {
         return SQLNativeSqlW(sDbc, gWideSql, SQL_NTS, static_cast<SQLWCHAR*>(b), n, &gInt);
       }},
      {"SQLDriverConnectW", true,
       [&](void* b, SQLSMALLINT n) {
         // A fresh connection for each call, disconnected and freed afterwards, so the outer
         // connection keeps its state. A result of -99 marks a failed allocation and fails the
         // expectation below.
         void* sOther = nullptr;
         if (SQLAllocConnect(sEnv, &sOther) != SQL_SUCCESS) return static_cast<SQLRETURN>(-99);
         const SQLRETURN sRc =
             SQLDriverConnectW(sOther, nullptr, reinterpret_cast<SQLWCHAR*>(sWideConn.data()), SQL_NTS,
                               static_cast<SQLWCHAR*>(b), n, &gShort, SQL_DRIVER_NOPROMPT);
         (void)SQLDisconnect(sOther);
         (void)SQLFreeConnect(sOther);
         return sRc;
       }},
  };
  for (const Case& sCase : sCases) {
    // Lengths run from 0 to 3 units. Length 0 gives a zero-byte buffer that starts at the guard
    // page, so any write at all faults.
    for (SQLSMALLINT sLength = 0; sLength <= 3; ++sLength) {
      const std::string sWhat = std::string(sCase.mName) + " with buffer length " + std::to_string(sLength);
      Outcome sOut;
      const std::string sFault = inChild<Outcome>(
          [&] {
            Outcome sIn;
            // Character counts become bytes at 2 each. SQLDescribeColW at length 3, for example,
            // gets a 6-byte buffer.
            char* sBuffer = bufferAtPageEnd(sCase.mCharacters ? 2 * sLength : sLength);
            // A failed mapping gives -99, which no expectation accepts, so it fails the case and
            // is not skipped.
            sIn.mRc = sBuffer == nullptr ? -99 : sCase.mCall(sBuffer, sLength);
            return sIn;
          },
          &sOut);
      if (!sFault.empty()) {
        ADD_FAILURE() << sWhat << ": " << sFault;
        continue;
      }
      // Too small for any of the texts: a truncation, never a failure.
      EXPECT_EQ(SQL_SUCCESS_WITH_INFO, sOut.mRc) << sWhat;
    }
  }
  // The outer statement, connection and environment are freed in the parent, in reverse order of
  // their making.
  EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(sStmt, SQL_DROP));
  EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(sDbc));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeConnect(sDbc));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeEnv(sEnv));
}

// What a wide byte form left in a buffer that ends where an unreadable page
// begins. Sent through a pipe whole: no padding between the fields.
struct WideOut {
  // Held as 32 bits, so all three fields are 4-byte aligned.
  SQLINTEGER mRc = 0;  // the SQLRETURN
  // Starts at -1, so a call that never writes a length shows as -1 and not as a plausible 0.
  SQLINTEGER mLength = -1;
  // 128 bytes covers the largest length tried, 2n+3, for texts of up to 62 characters, the limit
  // the test asserts.
  unsigned char mBytes[128] = {};
};
// Any padding would be bytes the child never sets but still sends, so the layout is pinned to the
// three fields.
static_assert(sizeof(WideOut) == 2 * sizeof(SQLINTEGER) + 128, "no padding");

// The wide forms that count their buffer in bytes, at lengths around the
// UTF-16 length of the text: 2n-1, 2n and 2n+1 bytes cannot hold n
// characters and their closing zero unit, so the call reports a truncation
// (SQL_SUCCESS_WITH_INFO, length BufferLength) and the buffer keeps the
// whole characters that fit before a zero unit at BufferLength / 2 - 1; half
// a character never counts as fitting. 2n+2 and 2n+3 hold the text and its
// zero unit and report 2n bytes.
TEST_F(UlnEntryBadArgs, WideByteFormsAroundTheLengthOfTheText) {
  void* sEnv = nullptr;
  void* sDbc = nullptr;
  void* sStmt = nullptr;
  void* sIrd = nullptr;
  ASSERT_NO_FATAL_FAILURE(openCursor(&sEnv, &sDbc, &sStmt, &sIrd));
  void* sFailed = nullptr;
  // A second statement whose execution fails, so that record 1 of its diagnostics has a state and
  // a message to read.
  ASSERT_EQ(SQL_SUCCESS, SQLAllocStmt(sDbc, &sFailed));
  ASSERT_EQ(SQL_ERROR, SQLExecDirect(sFailed, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT * FROM NOPE")),
                                     SQL_NTS));
  // Setting the date format and the application info gives those attributes known texts for the
  // narrow reads to take as reference.
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(sDbc, VUVUZURE_ATTR_DATE_FORMAT,
                                           const_cast<char*>("YYYY-MM-DD HH24:MI"), SQL_NTS));
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(sDbc, VUVUZURE_ATTR_APP_INFO, const_cast<char*>("entry table"), SQL_NTS));

  // Each form as a narrow call (for the text) and a wide one (buffer, byte
  // length, length output widened to 32 bits).
  using Narrow = std::function<SQLRETURN(char* aBuffer)>;
  using Wide = std::function<SQLRETURN(void* aBuffer, SQLSMALLINT aBufferLength, SQLINTEGER* aLength)>;
  // The outer lambda captures by reference, while the inner ones copy sDbc and aAttr. The pair
  // therefore holds the attribute it was made for after the helper returns.
  auto sConnAttr = [&](SQLINTEGER aAttr) {
    return std::make_pair(Narrow([=](char* b) { return SQLGetConnectAttr(sDbc, aAttr, b, 256, &gInt); }),
                          Wide([=](void* b, SQLSMALLINT n, SQLINTEGER* l) {
                            return SQLGetConnectAttrW(sDbc, aAttr, b, n, l);
                          }));
  };
  // SQLGetInfoW reports its length in 16 bits. It is widened into the 32-bit slot so every form
  // fills WideOut the same way, and -1 shows a length never written.
  auto sInfo = [&](SQLUSMALLINT aType) {
    return std::make_pair(Narrow([=](char* b) { return SQLGetInfo(sDbc, aType, b, 256, &gShort); }),
                          Wide([=](void* b, SQLSMALLINT n, SQLINTEGER* l) {
                            SQLSMALLINT sShort = -1;
                            const SQLRETURN sRc = SQLGetInfoW(sDbc, aType, b, n, &sShort);
                            *l = sShort;
                            return sRc;
                          }));
  };
  // Both forms read record 1 of the statement whose execution failed.
  auto sDiag = [&](SQLSMALLINT aField) {
    return std::make_pair(
        Narrow([=](char* b) { return SQLGetDiagField(SQL_HANDLE_STMT, sFailed, 1, aField, b, 256, &gShort); }),
        Wide([=](void* b, SQLSMALLINT n, SQLINTEGER* l) {
          SQLSMALLINT sShort = -1;
          const SQLRETURN sRc = SQLGetDiagFieldW(SQL_HANDLE_STMT, sFailed, 1, aField, b, n, &sShort);
          *l = sShort;
          return sRc;
        }));
  };
  // aOdbc2 picks the older SQLColAttributesW with SQL_COLUMN_NAME, or SQLColAttributeW with
  // SQL_DESC_NAME. The narrow reference uses SQLColAttribute with the same field either way.
  auto sColAttr = [&](bool aOdbc2) {
    const SQLUSMALLINT sField = aOdbc2 ? SQL_COLUMN_NAME : SQL_DESC_NAME;
    return std::make_pair(Narrow([=](char* b) { return SQLColAttribute(sStmt, 2, sField, b, 256, &gShort, &gLen); }),
                          Wide([=](void* b, SQLSMALLINT n, SQLINTEGER* l) {
                            SQLSMALLINT sShort = -1;
                            const SQLRETURN sRc = aOdbc2 ? SQLColAttributesW(sStmt, 2, sField, b, n, &sShort, &gLen)
                                                         : SQLColAttributeW(sStmt, 2, sField, b, n, &sShort, &gLen);
                            *l = sShort;
                            return sRc;
                          }));
  };
  // Each entry pairs a label with a narrow and a wide reader of the same value.
  const std::pair<const char*, std::pair<Narrow, Wide>> sForms[] = {
      {"SQLGetConnectAttrW NLS_USE", sConnAttr(VUVUZURE_ATTR_NLS_USE)},
      {"SQLGetConnectAttrW DATE_FORMAT", sConnAttr(VUVUZURE_ATTR_DATE_FORMAT)},
      {"SQLGetConnectAttrW APP_INFO", sConnAttr(VUVUZURE_ATTR_APP_INFO)},
      {"SQLGetInfoW DBMS_NAME", sInfo(17)},
      {"SQLGetInfoW DRIVER_NAME", sInfo(6)},
      {"SQLGetInfoW DBMS_VER", sInfo(18)},
      {"SQLGetDiagFieldW SQLSTATE", sDiag(SQL_DIAG_SQLSTATE)},
      {"SQLGetDiagFieldW MESSAGE_TEXT", sDiag(SQL_DIAG_MESSAGE_TEXT)},
      {"SQLGetDescFieldW NAME",
       {Narrow([&](char* b) { return SQLGetDescField(sIrd, 2, SQL_DESC_NAME, b, 256, &gInt); }),
        Wide([&](void* b, SQLSMALLINT n, SQLINTEGER* l) { return SQLGetDescFieldW(sIrd, 2, SQL_DESC_NAME, b, n, l); })}},
      {"SQLColAttributeW NAME", sColAttr(false)},
      {"SQLColAttributesW COLUMN_NAME", sColAttr(true)},
  };
  for (const auto& sForm : sForms) {
    char sNarrow[256] = {};
    // The narrow read must succeed into 256 bytes. Its text, up to the first zero, is what the
    // wide units are compared against.
    ASSERT_EQ(SQL_SUCCESS, sForm.second.first(sNarrow)) << sForm.first;
    const std::string sText = sNarrow;
    const SQLSMALLINT n = static_cast<SQLSMALLINT>(sText.size());
    // The text must be non-empty, and 2n+3 bytes must fit in WideOut's 128, so n is at most 62.
    ASSERT_TRUE(n > 0 && 2 * n + 3 <= static_cast<int>(sizeof(WideOut::mBytes))) << sForm.first << ": " << sText;
    // Five lengths per form. For "LABEL", n is 5, so the buffers are 9 to 13 bytes.
    for (SQLSMALLINT sLength = 2 * n - 1; sLength <= 2 * n + 3; ++sLength) {
      const std::string sWhat = std::string(sForm.first) + " (\"" + sText + "\") into " + std::to_string(sLength) +
                                " bytes";
      WideOut sOut;
      const std::string sFault = inChild<WideOut>(
          [&] {
            WideOut sIn;
            char* sBuffer = bufferAtPageEnd(sLength);
            if (sBuffer == nullptr) {
              sIn.mRc = -99;
              return sIn;
            }
            // Fresh mapped pages read as zero. Filling with a nonzero byte means any zero unit
            // found later was written by the call.
            std::memset(sBuffer, 0xA5, static_cast<size_t>(sLength));
            sIn.mRc = sForm.second.second(sBuffer, sLength, &sIn.mLength);
            // The bytes are copied into the record because the mapping exists only in the child.
            std::memcpy(sIn.mBytes, sBuffer, static_cast<size_t>(sLength));
            return sIn;
          },
          &sOut);
      if (!sFault.empty()) {
        ADD_FAILURE() << sWhat << ": " << sFault;
        continue;
      }
      // The units the buffer holds, in host order, up to its zero unit.
      const bool sFits = sLength >= 2 * n + 2;
      // When the text does not fit, the zero unit is at sLength / 2 - 1. For "LABEL" at 9 bytes
      // that is unit 3: "LAB", a zero at bytes 6 and 7, and byte 8 unused. At 10 and 11 bytes it
      // is unit 4, "LABE". At 12 and 13 bytes the whole text fits and the zero unit is at 5.
      const int sZeroUnit = sFits ? n : sLength / 2 - 1;
      std::u16string sUnits;
      for (int u = 0; u < sZeroUnit; ++u) {
        char16_t sUnit = 0;
        // memcpy reads each unit in host order without assuming mBytes is aligned for char16_t.
        std::memcpy(&sUnit, sOut.mBytes + 2 * u, 2);
        sUnits.push_back(sUnit);
      }
      char16_t sZero = 1;
      std::memcpy(&sZero, sOut.mBytes + 2 * sZeroUnit, 2);
      EXPECT_EQ(sFits ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO, sOut.mRc) << sWhat;
      // A text that fits reports its 2n bytes, 10 for "LABEL". A truncation reports the buffer
      // length itself, not the length the text would need.
      EXPECT_EQ(sFits ? 2 * n : sLength, sOut.mLength) << sWhat;
      EXPECT_EQ(0, sZero) << sWhat << ": no zero unit at unit " << sZeroUnit;
      // Each narrow byte is widened to one unit and compared with the units kept before the zero
      // unit.
      EXPECT_EQ(std::u16string(sText.begin(), sText.begin() + sZeroUnit), sUnits) << sWhat;
    }
  }

  // A character that UTF-16 as this client speaks it has no unit for (a
  // 4-byte UTF-8 client text, chosen in a child, since the choice is the
  // process's): a truncation at every length, the buffer keeping the units
  // converted before it and zeros up to its zero unit, no narrow byte left
  // between them.
  const char sNonBmp[] = "ab\xF0\x9D\x84\x9E";  // "ab" and U+1D11E
  ASSERT_EQ(SQL_SUCCESS, SQLSetConnectAttr(sDbc, VUVUZURE_ATTR_APP_INFO, const_cast<char*>(sNonBmp), SQL_NTS));
  // Lengths 7 to 12 bytes. The 16-byte stack buffer holds all of them, so these calls need no
  // guard page.
  for (SQLSMALLINT sLength = 7; sLength <= 12; ++sLength) {
    const std::string sWhat = "SQLGetConnectAttrW APP_INFO (U+1D11E last) into " + std::to_string(sLength) + " bytes";
    WideOut sOut;
    const std::string sFault = inChild<WideOut>(
        [&] {
          WideOut sIn;
          // The assignment changes only the child's copy of the global. The parent's client text
          // conversion stays as it was for the cleanup below.
          gClientModule = &mtclUTF8;
          unsigned char sBuffer[16];
          // Bytes the call does not write keep a nonzero fill, so the zero units checked below
          // must come from the call.
          std::memset(sBuffer, 0xA5, sizeof(sBuffer));
          sIn.mRc = SQLGetConnectAttrW(sDbc, VUVUZURE_ATTR_APP_INFO, sBuffer, sLength, &sIn.mLength);
          std::memcpy(sIn.mBytes, sBuffer, sizeof(sBuffer));
          return sIn;
        },
        &sOut);
    ASSERT_EQ("", sFault) << sWhat;
    // Half the length, rounded down, counts the units checked. At 7 bytes that is 3, "ab" and one
    // zero; at 12 bytes it is 6, "ab" and four zeros.
    const size_t sUnits = static_cast<size_t>(sLength / 2);  // up to and with the zero unit
    std::u16string sKept(sUnits, u'?');
    // The bytes are copied straight into the string's storage, in host order.
    std::memcpy(&sKept[0], sOut.mBytes, 2 * sUnits);
    EXPECT_EQ(SQL_SUCCESS_WITH_INFO, sOut.mRc) << sWhat;
    EXPECT_EQ(sLength, sOut.mLength) << sWhat;
    // Only "ab" survives. Every unit after it, up to and including the zero unit, must be zero,
    // with no byte of the 4-byte sequence left behind.
    EXPECT_EQ(u"ab" + std::u16string(sUnits - 2, u'\0'), sKept) << sWhat;
  }

  // Both statements go before the connection they were allocated on, then the environment.
  EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(sFailed, SQL_DROP));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeStmt(sStmt, SQL_DROP));
  EXPECT_EQ(SQL_SUCCESS, SQLDisconnect(sDbc));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeConnect(sDbc));
  EXPECT_EQ(SQL_SUCCESS, SQLFreeEnv(sEnv));
}

// The application descriptors a statement takes as attributes (10010 row,
// 10011 parameter) must be descriptors: anything else is an invalid
// attribute value, read no further than its type.
TEST_F(UlnEntryBadArgs, DescriptorAttributesTakeOnlyDescriptors) {
  // The whole check runs in one child, so an attribute value that is dereferenced wrongly ends
  // only the child.
  expectPassed("descriptor attributes", [&]() {
    void* sEnv = nullptr;
    void* sDbc = nullptr;
    void* sStmt = nullptr;
    CHILD_EXPECT(connect(&sEnv, &sDbc, &sStmt), "connect");
    void* sDesc = nullptr;
    CHILD_EXPECT(SQLAllocHandle(SQL_HANDLE_DESC, sDbc, &sDesc) == SQL_SUCCESS, stateOf(SQL_HANDLE_DBC, sDbc));
    const struct {
      const char* mName;
      void* mValue;
    } sValues[] = {{"a statement", sStmt},
                   {"a connection", sDbc},
                   {"the environment", sEnv},
                   {"the number 2", reinterpret_cast<void*>(2)},
                   {"the number 0xFFFFFFFF", reinterpret_cast<void*>(static_cast<std::uintptr_t>(0xFFFFFFFFu))},
                   {"an address inside a descriptor", static_cast<char*>(sDesc) + 1}};
    // Each of the two attributes first rejects all six values with HY024, then takes the
    // application's own descriptor.
    for (SQLINTEGER sAttribute : {10010, 10011}) {
      for (const auto& sValue : sValues) {
        const std::string sWhat = std::to_string(sAttribute) + " set to " + sValue.mName;
        CHILD_EXPECT(SQLSetStmtAttr(sStmt, sAttribute, sValue.mValue, 0) == SQL_ERROR, sWhat);
        CHILD_EXPECT(stateOf(SQL_HANDLE_STMT, sStmt) == "HY024 Invalid attribute value.",
                     sWhat + ": " + stateOf(SQL_HANDLE_STMT, sStmt));
      }
      // A descriptor of the application's own is taken.
      CHILD_EXPECT(SQLSetStmtAttr(sStmt, sAttribute, sDesc, 0) == SQL_SUCCESS, stateOf(SQL_HANDLE_STMT, sStmt));
    }
    return Verdict{};
  });
}

// A wide text whose length in characters is more bytes than a length can
// count: an error, with no conversion tried.
TEST_F(UlnEntryBadArgs, WideTextLengthsBeyondCounting) {
  expectPassed("wide lengths", [&]() {
    void* sEnv = nullptr;
    void* sDbc = nullptr;
    void* sStmt = nullptr;
    CHILD_EXPECT(connect(&sEnv, &sDbc, &sStmt), "connect");
    // The second length is the largest signed 32-bit value the code names, far past any byte
    // count.
    for (SQLINTEGER sLength : {0x40000000, ACP_SINT32_MAX}) {
      const std::string sWhat = " with length " + std::to_string(sLength);
      // Each call is expected to fail at the length, before any conversion, so the short text
      // behind the length is never read past its end.
      CHILD_EXPECT(SQLPrepareW(sStmt, gWideSql, sLength) == SQL_ERROR, "SQLPrepareW" + sWhat);
      CHILD_EXPECT(SQLExecDirectW(sStmt, gWideSql, sLength) == SQL_ERROR, "SQLExecDirectW" + sWhat);
      CHILD_EXPECT(SQLNativeSqlW(sDbc, gWideSql, sLength, gWide, 64, &gInt) == SQL_ERROR, "SQLNativeSqlW" + sWhat);
      CHILD_EXPECT(SQLSetConnectAttrW(sDbc, VUVUZURE_ATTR_DATE_FORMAT, gWideName, sLength) == SQL_ERROR,
                   "SQLSetConnectAttrW" + sWhat);
    }
    // The statement goes on.
    CHILD_EXPECT(SQLPrepareW(sStmt, gWideSql, SQL_NTS) == SQL_SUCCESS, stateOf(SQL_HANDLE_STMT, sStmt));
    return Verdict{};
  });
}

}  // namespace
