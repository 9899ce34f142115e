// Statement operations of the database layer (see XdiVuvuzure.h).
#include "XdiVuvuzure.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>

#include "XdiConn.h"
#include "XdiStmt.h"

namespace {

// Source name given to every log line written by this file.
const char kSrc[] = "XdiVuvuzure";

// Routes every log line of this file under LIBXDI with kSrc.
#define XDI_LOG(lev, ...) ULOG((lev), LIBXDI, kSrc, __VA_ARGS__)

// Room of each formatted statement buffer, NUL included, so the longest accepted text is 65535
// characters.
constexpr size_t kBufLen = 65536;
constexpr size_t kTblLen = 41;      // table name of the table test, with its suffix
constexpr size_t kRepTblLen = 128;  // table name of the replication changes
// Room for a 512-character signature plus its terminator.
constexpr size_t kSgntrLen = 513;
// Counts are never negative, so the GetCount functions report failures as negated return codes.
// Callers tell them apart by sign; a lost connection, for example, gives -xdiRtn_DISCONNECTED.
constexpr int kCountDisconnected = -static_cast<int>(xdiRtn_DISCONNECTED);
constexpr int kCountSqlError = -static_cast<int>(xdiRtn_SQL_ERROR);
constexpr int kCountInvalid = -static_cast<int>(xdiRtn_INVALID_VALUE);

// Working variables of the statement under way.
char* pSql_stmt = nullptr;

// The two placeholders are bound in order, table name first and then user name. A nonzero count
// means that user has a table of that name.
const char kExistSql[] =
    "SELECT COUNT(*)             FROM SYSTEM_.SYS_TABLES_ A, SYSTEM_.SYS_USERS_ B WHERE A.TABLE_NAME = ?  AND "
    "B.USER_NAME = ?  AND A.USER_ID = B.USER_ID";
// A round trip that only checks that the main connection answers.
const char kNormalSql[] = "SELECT COUNT(*)             FROM DUAL";
const char kSgntrSql[] = "SELECT DB_SIGNATURE                 FROM V$DATABASE";

// printf-style text into a buffer of `size` bytes; false (CRIT line, the
// buffer emptied) when the format is missing or the text does not fit.
bool vformatInto(const char* fn, char* buf, size_t size, const char* fmt, va_list ap) {
  // The buffer is emptied first, so it holds "" on every failure path.
  buf[0] = '\0';
  if (fmt == nullptr) {
    XDI_LOG(L_CRIT, "%s> INVALID SQL: no text", fn);
    return false;
  }
  const int n = vsnprintf(buf, size, fmt, ap);
  if (n < 0 || static_cast<size_t>(n) >= size) {
    XDI_LOG(L_CRIT, "%s> SQL TOO LONG: %d characters, room for %zu", fn, n, size - 1);
    buf[0] = '\0';
    return false;
  }
  return true;
}

// Lets the compiler check the arguments against the format: argument 4 is the format, and the
// values start at 5.
bool formatInto(const char* fn, char* buf, size_t size, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
bool formatInto(const char* fn, char* buf, size_t size, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const bool ok = vformatInto(fn, buf, size, fmt, ap);
  va_end(ap);
  return ok;
}

// The table name with its cluster suffix into `size` bytes.
bool tableName(const char* fn, char* buf, size_t size, const char* name, unsigned int vcid) {
  if (name == nullptr) {
    XDI_LOG(L_CRIT, "%s> INVALID TABLE NAME: NULL", fn);
    return false;
  }
  return vcid != 0 ? formatInto(fn, buf, size, "%s_%u", name, vcid) : formatInto(fn, buf, size, "%s", name);
}

// Closes the connection a failed statement ran on: the main one, or the one
// of that name.
void closeLost(bool mainConn, char* connName) {
  if (mainConn) {
    gXdiConn.mCloseDbConn();
  } else {
    gXdiConn.mCloseConn(connName);
  }
}

// The result of a failed statement after its CRIT line: the connection is
// closed for class "08".
XdiRtn failure(bool mainConn, char* connName) {
  if (xdiSqlConnLost()) {
    closeLost(mainConn, connName);
    return xdiRtn_DISCONNECTED;
  }
  return xdiRtn_SQL_ERROR;
}

// The execute step on a connection: the autocommit mode, then the text.
XdiRtn execOn(const char* fn, bool mainConn, char* connName, char* text) {
  xdiStmtAutocommit(connName, gAutoCommitFlag == uTrue);
  ulpSqlstmt s;
  xdiStmtInit(&s, ulpStmtType_EXEC_IMMEDIATE);
  s.stmt = text;
  const int sqlcode = xdiStmtRun(connName, &s);
  // Sqlcode 100 means no data: it is logged at DEB1 only and never closes the connection.
  if (sqlcode == 100) {
    XDI_LOG(L_DEB1, "%s> EXEC SQL SQL_NO_DATA: SQL(%s) conn(%s) result(%d:%s)", fn, text, connName, xdiSqlcode(),
            xdiSqlerrm());
    return xdiRtn_NO_DATA;
  }
  if (sqlcode != 0) {
    XDI_LOG(L_CRIT, "%s> EXEC SQL ERROR: SQL(%s) conn(%s) result(%d:%s)", fn, text, connName, xdiSqlcode(),
            xdiSqlerrm());
    return failure(mainConn, connName);
  }
  XDI_LOG(L_DEB1, "%s> EXEC SQL SUCCESS: SQL(%s) conn(%s)", fn, text, connName);
  return xdiRtn_SUCCESS;
}

// Formats the text into the caller's buffer and records it in pSql_stmt. It stores the chosen
// connection name in the shared pConnName and then executes. A missing or overlong text returns
// xdiRtn_INVALID_VALUE before any connection is looked up.
XdiRtn vexecute(const char* fn, bool mainConn, const char* connName, char* buf, const char* qry, va_list ap) {
  if (!vformatInto(fn, buf, kBufLen, qry, ap)) return xdiRtn_INVALID_VALUE;
  pSql_stmt = buf;
  XDI_LOG(L_DEB1, "%s> SQL(%s)", fn, buf);
  if (mainConn) {
    pConnName = gXdiConn.mGetDbConnName();
    // A missing main connection logs at CRIT, while a missing named connection logs at MAJ.
    if (pConnName == nullptr) {
      XDI_LOG(L_CRIT, "%s> CONNECTION NOT EXIST ERROR: SQL(%s)", fn, buf);
      return xdiRtn_DISCONNECTED;
    }
  } else {
    if (connName == nullptr) {
      XDI_LOG(L_MAJ, "%s> CONNECTION NOT EXIST ERROR: SQL(%s)", fn, buf);
      return xdiRtn_DISCONNECTED;
    }
    pConnName = const_cast<char*>(connName);
  }
  return execOn(fn, mainConn, pConnName, buf);
}

// The count host variable: an int result column.
void countVar(ulpHostVar* var, int* count) {
  xdiHostVar(var, count, ulpHostType_INTEGER, sizeof(int), 0, 1, 0);
}

// The condition and the WHERE clause need separate buffers, because the clause is formatted from
// the condition.
struct CountBufs {
  char cond[kBufLen];
  char where[kBufLen];
};

// Builds "SELECT COUNT(*) FROM name[_vcid][ WHERE cond]" in sql_stmt. Table "T" with vcid 2 and
// condition "A = 1" gives "SELECT COUNT(*) FROM T_2 WHERE A = 1", and an empty condition adds no
// WHERE. It then prepares, declares, opens and fetches, and returns the count or a negated return
// code.
int vcount(const char* fn, bool mainConn, const char* connName, CountBufs* b, const char* tablename,
           unsigned int vcid, const char* qry, va_list ap) {
  if (!vformatInto(fn, b->cond, kBufLen, qry, ap)) return kCountInvalid;
  if (b->cond[0] == '\0') {
    b->where[0] = '\0';
  } else if (!formatInto(fn, b->where, kBufLen, " WHERE %s", b->cond)) {
    return kCountInvalid;
  }
  if (tablename == nullptr) {
    XDI_LOG(L_CRIT, "%s> INVALID TABLE NAME: NULL", fn);
    return kCountInvalid;
  }
  const bool fits = vcid != 0
                        ? formatInto(fn, sql_stmt, kBufLen, "SELECT COUNT(*) FROM %s_%u%s", tablename, vcid, b->where)
                        : formatInto(fn, sql_stmt, kBufLen, "SELECT COUNT(*) FROM %s%s", tablename, b->where);
  if (!fits) return kCountInvalid;
  pConnName = mainConn ? gXdiConn.mGetDbConnName() : const_cast<char*>(connName);
  if (pConnName == nullptr) {
    XDI_LOG(L_CRIT, "%s> CONNECTION NOT EXIST ERROR: SQL(%s)", fn, sql_stmt);
    return kCountDisconnected;
  }
  XDI_LOG(L_DEB1, "%s> SQL(%s)", fn, sql_stmt);

  // The main connection uses its own statement and cursor names; named connections use "S" and
  // "C".
  char* stmtName = const_cast<char*>(mainConn ? "STMT_COUNT" : "S");
  char* curName = const_cast<char*>(mainConn ? "CUR_COUNT" : "C");
  // The sqlcodes of prepare, declare and open are not tested; only the fetch's sqlcode decides the
  // outcome.
  ulpSqlstmt s;
  xdiStmtInit(&s, ulpStmtType_PREPARE);
  s.stmt = sql_stmt;
  s.stmtname = stmtName;
  (void)xdiStmtRun(pConnName, &s);
  xdiStmtInit(&s, ulpStmtType_DECLARE_CURSOR);
  s.stmtname = stmtName;
  s.curname = curName;
  (void)xdiStmtRun(pConnName, &s);
  xdiStmtInit(&s, ulpStmtType_OPEN);
  s.curname = curName;
  (void)xdiStmtRun(pConnName, &s);
  // Starts at -1 and is overwritten by a successful fetch.
  int count = -1;
  ulpHostVar var;
  countVar(&var, &count);
  xdiStmtInit(&s, ulpStmtType_FETCH);
  s.curname = curName;
  s.numofhostvar = 1;
  s.hostvalue = &var;
  const int fetched = xdiStmtRun(pConnName, &s);

  // On the main connection the cursor is closed before the fetch result is judged. On a named
  // connection no close is issued.
  if (mainConn) {
    xdiStmtInit(&s, ulpStmtType_CLOSE);
    s.curname = curName;
    (void)xdiStmtRun(pConnName, &s);
    if (fetched != 0) {
      // What is examined now is what the close left behind.
      XDI_LOG(L_CRIT, "%s> EXEC SQL ERROR & CLOSE CUR_COUNT: SQL(%s) conn(%s) result(%d:%s)", fn, sql_stmt,
              pConnName, xdiSqlcode(), xdiSqlerrm());
      // Maps the failure result to the matching negated count.
      return failure(true, pConnName) == xdiRtn_DISCONNECTED ? kCountDisconnected : kCountSqlError;
    }
  } else if (fetched != 0) {
    XDI_LOG(L_CRIT, "%s> EXEC SQL ERROR: SQL(%s) conn(%s) result(%d:%s)", fn, sql_stmt, pConnName, xdiSqlcode(),
            xdiSqlerrm());
    return failure(false, pConnName) == xdiRtn_DISCONNECTED ? kCountDisconnected : kCountSqlError;
  }
  XDI_LOG(L_DEB1, "%s> EXEC SQL SUCCESS: SQL(%s) conn(%s)", fn, sql_stmt, pConnName);
  return count;
}

// A direct query with its host variables on a connection; the sqlcode.
int directQuery(char* connName, const char* sql, ulpHostVar* vars, acp_uint16_t n) {
  ulpSqlstmt s;
  xdiStmtInit(&s, ulpStmtType_DIRECT_SELECT);
  s.stmt = const_cast<char*>(sql);
  s.numofhostvar = n;
  s.hostvalue = vars;
  return xdiStmtRun(connName, &s);
}

// Counts catalog rows for the suffixed table name under the configured user. An empty user id
// returns xdiRtn_INVALID_VALUE without a log line. The name lives in a static buffer that every
// call reuses.
XdiRtn existTable(bool mainConn, const char* connName, const char* tableNameIn, unsigned int vcid) {
  static const char kFn[] = "xdiVuvuzureExistTable";
  static char sTableName[kTblLen];
  if (!mainConn && connName == nullptr) {
    XDI_LOG(L_CRIT, "%s> CONNECTION NOT EXIST ERROR", kFn);
    return xdiRtn_DISCONNECTED;
  }
  if (!tableName(kFn, sTableName, sizeof(sTableName), tableNameIn, vcid)) return xdiRtn_INVALID_VALUE;
  char* userId = gXdiConn.mConnScfg.mUserId;
  if (userId[0] == '\0') return xdiRtn_INVALID_VALUE;
  pConnName = mainConn ? gXdiConn.mGetDbConnName() : const_cast<char*>(connName);
  if (pConnName == nullptr) {
    XDI_LOG(L_CRIT, "%s> CONNECTION NOT EXIST ERROR", kFn);
    return xdiRtn_DISCONNECTED;
  }
  int count = -1;
  ulpHostVar vars[3];
  // The first host variable is the output count; the next two fill the placeholders of kExistSql
  // in order.
  countVar(&vars[0], &count);
  xdiHostVar(&vars[1], sTableName, ulpHostType_CHAR, 0, kTblLen, 0, 0);
  xdiHostVar(&vars[2], userId, ulpHostType_CHAR, 0, 65001, 0, 1);
  if (directQuery(pConnName, kExistSql, vars, 3) != 0) {
    XDI_LOG(L_CRIT, "%s> EXEC SQL ERROR: conn(%s) result(%d:%s)", kFn, pConnName, xdiSqlcode(), xdiSqlerrm());
    return failure(false, pConnName);
  }
  XDI_LOG(L_DEB1,
          "%s> EXEC SQL SUCCESS: conn(%s) SELECT COUNT(*) INTO :s_cnt(%d) FROM SYSTEM_.SYS_TABLES_ A, "
          "SYSTEM_.SYS_USERS_ B WHERE A.TABLE_NAME = '%s' AND B.USER_NAME = '%s' AND A.USER_ID = B.USER_ID",
          kFn, pConnName, count, sTableName, userId);
  // Any nonzero count, not only 1, is reported as xdiRtn_EXIST.
  return count != 0 ? xdiRtn_EXIST : xdiRtn_NOT_EXIST;
}

// A one-column direct query on the main connection (probe, signature).
XdiRtn mainQuery(const char* fn, const char* sql, ulpHostVar* var) {
  pConnName = gXdiConn.mGetDbConnName();
  if (pConnName == nullptr) {
    XDI_LOG(L_CRIT, "%s> CONNECTION NOT EXIST ERROR", fn);
    return xdiRtn_DISCONNECTED;
  }
  if (directQuery(pConnName, sql, var, 1) != 0) {
    XDI_LOG(L_CRIT, "%s> EXEC SQL ERROR: conn(%s) reslt(%d:%s)", fn, pConnName, xdiSqlcode(), xdiSqlerrm());
    return failure(true, pConnName);
  }
  return xdiRtn_SUCCESS;
}

// The end of a transaction: sqlinfo 0 commit, 2 rollback.
XdiRtn endTransaction(const char* fn, int how) {
  const bool commit = how == 0;
  if (gAutoCommitFlag == uTrue) {
    if (commit) {
      XDI_LOG(L_MAJ, "%s> TRANSACTION COMMIT ERROR: EXPECTED BEGIN AUTOCOMMIT(%d)", fn, 1);
    } else {
      XDI_LOG(L_WARN, "%s> TRANSACTION ROLLBACK ERROR: EXPECTED BEGIN AUTOCOMMIT(%d)", fn, 1);
    }
    return xdiRtn_INVALID_VALUE;
  }
  pConnName = gXdiConn.mGetDbConnName();
  if (pConnName == nullptr) {
    gAutoCommitFlag = uTrue;
    XDI_LOG(L_MAJ, "%s> CONNECTION NOT EXIST ERROR: AUTOCOMMIT(%d)", fn, 1);
    return xdiRtn_DISCONNECTED;
  }
  ulpSqlstmt s;
  xdiStmtInit(&s, ulpStmtType_COMMIT);
  s.sqlinfo = how;
  if (xdiStmtRun(pConnName, &s) != 0) {
    gAutoCommitFlag = uTrue;
    if (commit) {
      XDI_LOG(L_CRIT, "%s> EXEC SQL COMMIT ERROR: conn(%s) ressult(%d:%s) AUTOCOMMIT(%d)", fn, pConnName,
              xdiSqlcode(), xdiSqlerrm(), 1);
    } else {
      XDI_LOG(L_CRIT, "%s> EXEC SQL ROLLBACK ERROR: conn(%s) result(%d:%s) AUTOCOMMIT(%d)", fn, pConnName,
              xdiSqlcode(), xdiSqlerrm(), 1);
    }
    return failure(true, pConnName);
  }
  // After a successful end, the connection goes back to autocommit.
  xdiStmtAutocommit(pConnName, true);
  gAutoCommitFlag = uTrue;
  if (commit) {
    XDI_LOG(L_DEB1, "%s> EXEC SQL COMMIT SUCCESS: conn(%s) AUTOCOMMIT(%d)", fn, pConnName, 1);
  } else {
    XDI_LOG(L_DEB1, "%s> EXEC SQL ROLLBACK SUCCESS: conn(%s) AUTOCOMMIT(%d)", fn, pConnName, 1);
  }
  return xdiRtn_SUCCESS;
}

// Adding (add) or dropping a table in the server-side replication.
XdiRtn replChange(const char* fn, bool add, const char* name, unsigned int vcid) {
  XdiConn& x = gXdiConn;
  // Unless exactly two replication slots are configured, the function returns success without any
  // change.
  if (x.mRepCnt != 2) return xdiRtn_SUCCESS;
  static char sTbl[kRepTblLen];
  if (!tableName(fn, sTbl, sizeof(sTbl), name, vcid)) return xdiRtn_INVALID_VALUE;
  const char* repName = x.mConnScfg.mRepName;
  const char* userId = x.mConnScfg.mUserId;

  const int connCnt = x.mEstablishRepConn(1);
  // Adding needs every slot connected, while dropping goes ahead with at least one connected slot.
  if (add && (connCnt == 0 || connCnt != x.mRepCnt)) {
    XDI_LOG(L_CRIT, "%s> mEstablishRepConn ERROR: connection not exist connCnt(%d) mRepCnt(%d) ", fn, connCnt,
            x.mRepCnt);
    return xdiRtn_DISCONNECTED;
  }
  if (!add && connCnt == 0) {
    XDI_LOG(L_CRIT, "%s> mEstablishRepConn ERROR: connection not exist: connCnt(%d)", fn, 0);
    return xdiRtn_SQL_ERROR;
  }

  // Each slot decides on its own count: a failed count is a failure, never
  // a number of rows.
  int failCnt = 0;
  bool allListed = true;   // every slot lists the table
  bool noneListed = true;  // no counted slot lists it
  for (int repNo = 0; repNo < x.mRepCnt; ++repNo) {
    char* conn = x.mGetRepConnName(repNo);
    if (conn == nullptr) {
      XDI_LOG(L_CRIT, "%s> CONNECTION NOT EXIST ERROR", fn);
      allListed = false;
      continue;
    }
    // Passes vcid 0 because sTbl already carries the suffix. The count runs on the slot's own
    // connection.
    const int cnt = xdiVuvuzureGetCount(conn, "SYSTEM_.SYS_REPL_ITEMS_", 0,
                                        "REPLICATION_NAME = '%s' AND LOCAL_USER_NAME = '%s' AND LOCAL_TABLE_NAME = "
                                        "'%s' AND REMOTE_USER_NAME = '%s' AND REMOTE_TABLE_NAME = '%s'",
                                        repName, userId, sTbl, userId, sTbl);
    XDI_LOG(L_DEB1, "%s> COUNT SYSTEM_.SYS_REPL_ITEMS_: connName(%s) repCnt(%d) repName(%s) userId(%s) tblName(%s)",
            fn, conn, cnt, repName, userId, sTbl);
    // A negative value is a failed count, not a number of rows.
    if (cnt < 0) {
      ++failCnt;
      continue;
    }
    if (cnt < 1) allListed = false;
    if (cnt != 0) noneListed = false;
  }
  if (failCnt != 0) {
    x.mCloseRepConn();
    XDI_LOG(L_CRIT, "%s> ALTER REPLICATION FAILED: failCnt(%d)", fn, failCnt);
    return xdiRtn_SQL_ERROR;
  }
  // Adding with both slots counting 1 succeeds at once. Dropping with one slot at 1 and the other
  // at 0 goes on to the ALTER phases.
  if (add ? allListed : noneListed) {
    x.mCloseRepConn();
    XDI_LOG(L_CRIT, "%s> ALTER REPLICATION SUCCEED: failCnt(%d)", fn, 0);
    return xdiRtn_SUCCESS;
  }

  // One phase on every slot; a slot that does not take part is a failure.
  auto phase = [&](const std::function<void(char*)>& step) {
    for (int repNo = 0; repNo < x.mRepCnt; ++repNo) {
      char* conn = x.mGetRepConnName(repNo);
      if (conn == nullptr) {
        ++failCnt;
        XDI_LOG(L_CRIT, "%s> CONNECTION NOT EXIST ERROR: failCnt(%d)", fn, failCnt);
        continue;
      }
      step(conn);
    }
  };
  // The STOP result is only logged; it does not add to failCnt.
  phase([&](char* conn) {
    (void)xdiVuvuzureSQLExecute(conn, "ALTER REPLICATION %s STOP", repName);
    XDI_LOG(L_MAJ, "%s> ALTER REPLICATION %s STOP: connName(%s)", fn, repName, conn);
  });
  phase([&](char* conn) {
    const XdiRtn r = xdiVuvuzureSQLExecute(conn, add ? "ALTER REPLICATION %s ADD TABLE FROM %s.%s TO %s.%s"
                                                     : "ALTER REPLICATION %s DROP TABLE FROM %s.%s TO %s.%s",
                                           repName, userId, sTbl, userId, sTbl);
    if (r != xdiRtn_SUCCESS) ++failCnt;
    if (add) {
      XDI_LOG(L_MAJ, "%s> ALTER REPLICATION %s ADD: connName(%s) failCnt(%d)", fn, repName, conn, failCnt);
    } else {
      XDI_LOG(L_MAJ, "%s> ALTER REPLICATION %s DROP: connName(%s) failCnt(%d)", fn, repName, conn, failCnt);
    }
  });
  phase([&](char* conn) {
    if (xdiVuvuzureSQLExecute(conn, "ALTER REPLICATION %s START", repName) != xdiRtn_SUCCESS) ++failCnt;
    XDI_LOG(L_MAJ, "%s> ALTER REPLICATION %s START: connName(%s) failCnt(%d)", fn, repName, conn, failCnt);
  });
  // Closed before the result is judged, so the connections are released on success and on failure
  // alike.
  x.mCloseRepConn();
  if (failCnt != 0) {
    XDI_LOG(L_CRIT, "%s> ALTER REPLICATION FAILED: failCnt(%d)", fn, failCnt);
    return xdiRtn_SQL_ERROR;
  }
  XDI_LOG(L_CRIT, "%s> ALTER REPLICATION SUCCEED: failCnt(%d)", fn, failCnt);
  return xdiRtn_SUCCESS;
}

}  // namespace

// Shared with the table classes (XdiVuvuzure.h).
char* pConnName = nullptr;
// The shared statement buffer that vcount builds its COUNT text in.
char sql_stmt[XDI_SQL_STMT_LEN];

// Runs on the main connection. The formatted text sits in this overload's static buffer until its
// next call.
XdiRtn xdiVuvuzureSQLExecute(const char* qry, ...) {
  static char sBuf[kBufLen];
  va_list ap;
  va_start(ap, qry);
  const XdiRtn r = vexecute("xdiVuvuzureSQLExecute", true, nullptr, sBuf, qry, ap);
  va_end(ap);
  return r;
}

// Runs on a named connection with its own static buffer. On failure, a lost connection is closed
// by name.
XdiRtn xdiVuvuzureSQLExecute(const char* connName, const char* qry, ...) {
  static char sBuf[kBufLen];
  va_list ap;
  va_start(ap, qry);
  const XdiRtn r = vexecute("xdiVuvuzureSQLExecute", false, connName, sBuf, qry, ap);
  va_end(ap);
  return r;
}

// Counts on the main connection using this overload's static buffers.
int xdiVuvuzureGetCount(const char* tablename, unsigned int vcid, const char* qry, ...) {
  static CountBufs sBufs;
  va_list ap;
  va_start(ap, qry);
  const int r = vcount("xdiVuvuzureGetCount", true, nullptr, &sBufs, tablename, vcid, qry, ap);
  va_end(ap);
  return r;
}

// A null connection name is refused before any formatting, with a negated xdiRtn_DISCONNECTED.
int xdiVuvuzureGetCount(const char* connName, const char* tablename, unsigned int vcid, const char* qry, ...) {
  static CountBufs sBufs;
  if (connName == nullptr) {
    XDI_LOG(L_CRIT, "%s> CONNECTION NOT EXIST ERROR: SQL(%s)", "xdiVuvuzureGetCount", tablename);
    return kCountDisconnected;
  }
  va_list ap;
  va_start(ap, qry);
  const int r = vcount("xdiVuvuzureGetCount", false, connName, &sBufs, tablename, vcid, qry, ap);
  va_end(ap);
  return r;
}

// Checks on the main connection.
XdiRtn xdiVuvuzureExistTable(const char* tablename, unsigned int vcid) {
  return existTable(true, nullptr, tablename, vcid);
}

// Checks on a named connection; a null name gives xdiRtn_DISCONNECTED.
XdiRtn xdiVuvuzureExistTable(const char* connName, const char* tableName, unsigned int vcid) {
  return existTable(false, connName, tableName, vcid);
}

// Gives the same result as the main-connection check, plus a DEB0 line describing the outcome.
XdiRtn xdiVuvuzureExistRepTable(const char* tableName, unsigned int vcid) {
  const XdiRtn r = existTable(true, nullptr, tableName, vcid);
  if (r == xdiRtn_EXIST) {
    XDI_LOG(L_DEB0, "%s> tableName(%s) vcid(%u) exist", __func__, tableName, vcid);
  } else {
    XDI_LOG(L_DEB0, "%s> xdiVuvuzureExistTable result(%d): tableName(%s) vcid(%u)", __func__, static_cast<int>(r),
            tableName, vcid);
  }
  return r;
}

// The count is only logged; success means the query ran.
XdiRtn xdiVuvuzureNormal() {
  int count = -1;
  ulpHostVar var;
  countVar(&var, &count);
  const XdiRtn r = mainQuery(__func__, kNormalSql, &var);
  if (r == xdiRtn_SUCCESS) {
    XDI_LOG(L_DEB1, "%s> EXEC SQL SUCCESS: conn(%s) SELECT COUNT(*) INTO :s_cnt(%d) FROM DUAL", __func__, pConnName,
            count);
  }
  return r;
}

// Reads the signature into a zeroed static buffer, then copies at most 511 characters to dbSgntr,
// which must hold 512 bytes.
XdiRtn xdiVuvuzureDbSgntr(char* dbSgntr) {
  if (dbSgntr == nullptr) {
    XDI_LOG(L_CRIT, "%s> INVALID SIGNATURE BUFFER: NULL", __func__);
    return xdiRtn_INVALID_VALUE;
  }
  static char sSgntr[kSgntrLen];
  memset(sSgntr, 0, sizeof(sSgntr));
  ulpHostVar var;
  xdiHostVar(&var, sSgntr, ulpHostType_CHAR, 0, kSgntrLen, 1, 0);
  const XdiRtn r = mainQuery(__func__, kSgntrSql, &var);
  if (r != xdiRtn_SUCCESS) return r;
  // 512 bytes written; a 512-character signature is cut to keep the text
  // terminated.
  strncpy(dbSgntr, sSgntr, kSgntrLen - 2);
  dbSgntr[kSgntrLen - 2] = '\0';
  XDI_LOG(L_DEB1, "%s> EXEC SQL SUCCESS: conn(%s) SELECT DB_SIGNATURE INTO :s_dbSgntr(%s) FROM V$DATABASE", __func__,
          pConnName, dbSgntr);
  return xdiRtn_SUCCESS;
}

// Refuses a second begin while a transaction is open. Otherwise it turns autocommit off on the
// main connection and clears gAutoCommitFlag, so later statements stay in the transaction until
// xdiVuvuzureCommit or xdiVuvuzureRollback.
XdiRtn xdiVuvuzureBegin() {
  if (gAutoCommitFlag == uFalse) {
    XDI_LOG(L_MAJ, "%s> TRANSACTION BEGIN ERROR: EXPECTED COMMIT OR ROLLBACK AUTOCOMMIT(%d)", __func__, 0);
    return xdiRtn_INVALID_VALUE;
  }
  pConnName = gXdiConn.mGetDbConnName();
  if (pConnName == nullptr) {
    XDI_LOG(L_CRIT, "%s> CONNECTION NOT EXIST ERROR", __func__);
    return xdiRtn_DISCONNECTED;
  }
  xdiStmtAutocommit(pConnName, false);
  gAutoCommitFlag = uFalse;
  return xdiRtn_SUCCESS;
}

XdiRtn xdiVuvuzureCommit() { return endTransaction(__func__, 0); }

XdiRtn xdiVuvuzureRollback() { return endTransaction(__func__, 2); }

// Sends the timeout through the named overload with the main connection's name, so a lost
// connection is closed with mCloseConn by that name.
XdiRtn xdiVuvuzureSetQueryTimeout(unsigned int timeout) {
  char* conn = gXdiConn.mGetDbConnName();
  if (conn == nullptr) {
    XDI_LOG(L_MAJ, "%s> CONNECTION NOT EXIST ERROR: QUERY_TIMEOUT(%d)", __func__, static_cast<int>(timeout));
    return xdiRtn_DISCONNECTED;
  }
  const XdiRtn r = xdiVuvuzureSQLExecute(conn, "ALTER SESSION SET QUERY_TIMEOUT = %d", static_cast<int>(timeout));
  if (r != xdiRtn_SUCCESS) {
    XDI_LOG(L_CRIT, "%s> EXEC SQL ALTER SESSION QUERY_TIMEOUT. ERROR: xdiRtn(%d) timeout(%d)", __func__,
            static_cast<int>(r), static_cast<int>(timeout));
  } else {
    XDI_LOG(L_DEB1, "%s> EXEC SQL ALTER SESSION QUERY_TIMEOUT SUCCESS: xdiRtn(%d) timeout(%d)", __func__,
            static_cast<int>(r), static_cast<int>(timeout));
  }
  return r;
}

// Applies to the suffixed table name; a vcid of 0 uses the bare name.
XdiRtn xdiAddReplication(const char* tableName, unsigned int vcid) {
  return replChange(__func__, true, tableName, vcid);
}

// Applies to the suffixed table name; a vcid of 0 uses the bare name.
XdiRtn xdiDelReplication(const char* tablename, unsigned int vcid) {
  return replChange(__func__, false, tablename, vcid);
}
