// Shared pieces of the table classes over the database layer.
#include "XdiTbl.h"

#include <cstdio>
#include <cstring>

#include "XdiConn.h"
#include "XdiStmt.h"
#include "XdiVuvuzure.h"

// Lines go out under library bit APP with the caller's source name.
#define XDI_TBL_LOG(lev, src, ...) ULOG((lev), APP, (src), __VA_ARGS__)

namespace {
const char kNoRepConn[] = "%s> mEstablishRepConn ERROR: connection not exist";
}  // namespace

bool xdiTblAppend(char* buf, size_t size, size_t* len, const char* text, size_t n) {
  // The text fits when *len + n < size, leaving room for the NUL: with size 8 and *len 5, two
  // characters fit and three are refused.
  if (*len + n >= size) return false;
  memcpy(buf + *len, text, n);
  *len += n;
  buf[*len] = '\0';
  return true;
}

bool xdiTblAppend(char* buf, size_t size, size_t* len, const char* text) {
  // text must not be NULL.
  return xdiTblAppend(buf, size, len, text, strlen(text));
}

bool xdiTblAppendQuoted(char* buf, size_t size, size_t* len, const char* text, size_t n) {
  if (!xdiTblAppend(buf, size, len, "'")) return false;
  // One character at a time, each quote followed by a second one: O'Neil becomes 'O''Neil', 9
  // characters.
  for (size_t i = 0; i < n; ++i) {
    if (!xdiTblAppend(buf, size, len, &text[i], 1)) return false;
    if (text[i] == '\'' && !xdiTblAppend(buf, size, len, "'")) return false;
  }
  return xdiTblAppend(buf, size, len, "'");
}

// Both expr and where are XDI_TBL_COND_LEN bytes, so a condition that fits expr can still be
// refused once the 7 characters of " WHERE " are added. A 65,530-character condition fits expr,
// but needs 65,537 characters plus the NUL in where, so it is refused.
bool xdiTblBuildWhere(const char* src, const char* fn, const char* tblName, char* where, const char* whereCond,
                      va_list ap) {
  char expr[XDI_TBL_COND_LEN];
  where[0] = '\0';
  expr[0] = '\0';
  if (whereCond != nullptr) {
    // Consumes ap; the caller needs va_copy to format it again.
    const int n = vsnprintf(expr, sizeof(expr), whereCond, ap);
    if (n < 0 || static_cast<size_t>(n) >= sizeof(expr)) {
      XDI_TBL_LOG(L_MAJ, src, "%s> %s CONDITION TOO LONG: %d characters, room for %zu", fn, tblName, n,
                  sizeof(expr) - 1);
      return false;
    }
  }
  // A format that prints nothing, such as "%s" with "", also yields no WHERE clause.
  if (expr[0] == '\0') return true;
  size_t len = 0;
  if (!xdiTblAppend(where, XDI_TBL_COND_LEN, &len, " WHERE ") || !xdiTblAppend(where, XDI_TBL_COND_LEN, &len, expr)) {
    XDI_TBL_LOG(L_MAJ, src, "%s> %s CONDITION TOO LONG: %zu characters, room for %zu", fn, tblName,
                strlen(expr) + 7, XDI_TBL_COND_LEN - 1);
    where[0] = '\0';
    return false;
  }
  return true;
}

int xdiTblRunNamed(ulpStmtType type, const char* stmtName, const char* curName, ulpHostVar* vars,
                   acp_uint16_t nVars) {
  ulpSqlstmt s;
  xdiStmtInit(&s, type);
  s.stmt = sql_stmt;
  s.stmtname = const_cast<char*>(stmtName);
  s.curname = const_cast<char*>(curName);
  s.hostvalue = vars;
  s.numofhostvar = nVars;
  return xdiStmtRun(pConnName, &s);
}

XdiRtn xdiTblRowResult(const char* src, const char* fn, int sqlcode) {
  if (sqlcode == 0) return xdiRtn_SUCCESS;
  // Code 0 is handled first, then 100, then the three listed error codes, then everything else.
  const char* state = ulpGetSqlstate();
  if (sqlcode == 100) {
    XDI_TBL_LOG(L_DEB0, src, "%s> [%d:%s] str(%s) SQL(%s)", fn, sqlcode, state, xdiSqlerrm(), sql_stmt);
    return xdiRtn_NO_DATA;
  }
  // Only these three codes look at the SQLSTATE; any other code with class "08" returns
  // xdiRtn_SQL_ERROR and leaves the connection open.
  if (sqlcode == -1 || sqlcode == 1 || sqlcode == -2) {
    XDI_TBL_LOG(L_MAJ, src, "%s> FAIL: [%d:%s] str(%s) SQL(%s)", fn, sqlcode, state, xdiSqlerrm(), sql_stmt);
    if (xdiSqlConnLost()) {
      // With the status cleared, the next xdiVuvuzureReconnect connects again.
      gXdiConn.mCloseDbConn();
      return xdiRtn_DISCONNECTED;
    }
    return xdiRtn_SQL_ERROR;
  }
  XDI_TBL_LOG(L_MAJ, src, "%s> FAIL: unknown sqlcode(%d) SQLSTATE(%s)", fn, sqlcode, state);
  return xdiRtn_SQL_ERROR;
}

bool xdiTblRepUsable(const char* src, const char* fn, int repNo) {
  // The bound is XDI_HOST_NUM, not mRepCnt.
  if (repNo >= XDI_HOST_NUM || gXdiConn.mRepConn[repNo].mConnStatus == 0) {
    XDI_TBL_LOG(L_CRIT, src, "%s> REP CONNECT IS ABNORMAL", fn);
    return false;
  }
  return true;
}

XdiRtn xdiTblDropOnPair(const char* src, const char* fn, const char* tblName, unsigned int vcid) {
  // Mode 1 uses the system user for the replication step; if no slot opens, nothing is dropped.
  if (gXdiConn.mEstablishRepConn(1) == 0) {
    XDI_TBL_LOG(L_CRIT, src, kNoRepConn, fn);
    return xdiRtn_SQL_ERROR;
  }
  if (gXdiConn.mConnScfg.mRepName[0] != '\0') {
    const XdiRtn r = xdiDelReplication(tblName, vcid);
    if (r != xdiRtn_SUCCESS) XDI_TBL_LOG(L_CRIT, src, "%s> ALTER REPLICATION DROP ERROR(%d)", fn, static_cast<int>(r));
  }
  // The slots are closed before reopening as the database user.
  gXdiConn.mCloseRepConn();
  if (gXdiConn.mEstablishRepConn(0) == 0) {
    XDI_TBL_LOG(L_CRIT, src, kNoRepConn, fn);
    return xdiRtn_SQL_ERROR;
  }
  XdiRtn kept = xdiRtn_SUCCESS;
  for (int repNo = 0; repNo < gXdiConn.mRepCnt; ++repNo) {
    if (!xdiTblRepUsable(src, fn, repNo)) continue;
    const char* conn = gXdiConn.mRepConn[repNo].mConnName;
    // tblName "T" with vcid 7 runs "DROP TABLE T_7".
    const XdiRtn r = vcid != 0 ? xdiVuvuzureSQLExecute(conn, "DROP TABLE %s_%u", tblName, vcid)
                               : xdiVuvuzureSQLExecute(conn, "DROP TABLE %s", tblName);
    if (r != xdiRtn_SUCCESS) {
      // A later success does not reset kept: if slot 0 fails and slot 1 succeeds, slot 0's result
      // is returned.
      kept = r;
      XDI_TBL_LOG(L_CRIT, src, "%s> DROP TABLE %s ERROR(%d)", fn, tblName, static_cast<int>(r));
    } else {
      XDI_TBL_LOG(L_CRIT, src, "%s> DROP TABLE %s SUCCESS(%d)", fn, tblName, 0);
    }
  }
  // The slots are closed even when every drop failed.
  gXdiConn.mCloseRepConn();
  return kept;
}
