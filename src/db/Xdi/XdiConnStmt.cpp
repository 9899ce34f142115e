// The connection set's statement side: connect statements with host
// switching and retry, the replication slots, reconnect, and the close forms
// with their disconnect statements. Every statement runs through the
// embedded-SQL runtime under the connection's name.
#include <sys/select.h>

#include <cstdio>
#include <cstring>

#include "XdiConn.h"
#include "XdiStmt.h"

namespace {

// Source name carried by every log line of this file.
const char kSrc[] = "XdiConn";

#define XDI_LOG(lev, ...) ULOG((lev), LIBXDI, kSrc, __VA_ARGS__)

// Room for the connection string, terminator included; a longer one makes the connect refuse with
// xdiRtn_INVALID_VALUE instead of cutting it.
constexpr int kConnStrLen = 128;

// Copies src into a buffer of `size` bytes; false when it does not fit.
bool copyBounded(char* dst, size_t size, const char* src) {
  if (src == nullptr) return false;
  const int n = snprintf(dst, size, "%s", src);
  return n >= 0 && static_cast<size_t>(n) < size;
}

// Toggles between index 0 and 1; any index other than 0 becomes 0.
void switchHost(XdiConnScfg* c) { c->mDbHostIdx = c->mDbHostIdx == 0 ? 1 : 0; }

// The close of the main connection and of one slot, with the lines naming
// the operation that asked for it.
void closeDb(XdiConn* conn, const char* fn) {
  XDI_LOG(L_MAJ, "%s> CLOSE DB CONNECT: conn(%s) status(%d->%d)", fn, conn->mDbConn.mConnName,
          conn->mDbConn.mConnStatus, 0);
  conn->mDbConn.mConnStatus = 0;
  xdiVuvuzureDisconnect(conn->mDbConn.mConnName);
}

// repNo is not checked here; each caller bounds it first.
void closeRep(XdiConn* conn, const char* fn, int repNo) {
  XdiConnElem& e = conn->mRepConn[repNo];
  XDI_LOG(L_MAJ, "%s> CLOSE REP CONNECT: conn(%s) status(%d->%d)", fn, e.mConnName, e.mConnStatus, 0);
  e.mConnStatus = 0;
  xdiVuvuzureDisconnect(e.mConnName);
}

}  // namespace

void XdiConn::mCloseConn() {
  mCloseDbConn();
  mCloseRepConn();
}

// The main connection is matched before the slots, so a slot with the same name is never closed
// this way; an unknown name closes nothing and logs nothing.
void XdiConn::mCloseConn(char* connName) {
  static const char kFn[] = "mCloseConn";
  if (connName == nullptr || connName[0] == '\0') {
    XDI_LOG(L_MAJ, "%s> CLOSE CONNECT ERROR: invalid connName", kFn);
    return;
  }
  if (strcmp(connName, mDbConn.mConnName) == 0) {
    closeDb(this, kFn);
    return;
  }
  // Bounded by XDI_HOST_NUM as well as mRepCnt, so a larger mRepCnt never indexes past mRepConn.
  for (int i = 0; i < mRepCnt && i < XDI_HOST_NUM; ++i) {
    if (strcmp(connName, mRepConn[i].mConnName) == 0) {
      closeRep(this, kFn, i);
      return;
    }
  }
}

void XdiConn::mCloseDbConn() { closeDb(this, "mCloseDbConn"); }

void XdiConn::mCloseRepConn() {
  // Each slot below mRepCnt gets a disconnect statement, whether it was open or not.
  for (int i = 0; i < mRepCnt && i < XDI_HOST_NUM; ++i) closeRep(this, "mCloseRepConn", i);
}

void XdiConn::mCloseRepConn(int repNo) {
  if (repNo < 0 || repNo >= XDI_HOST_NUM) {
    // Two slots exist; a number beyond them names none.
    XDI_LOG(L_MAJ, "%s> INVALID repNo(%d): nothing closed", "mCloseRepConn", repNo);
    return;
  }
  closeRep(this, "mCloseRepConn", repNo);
}

// Returns 1 once connected, 0 on failure. Without iteration it makes one try on the current host.
// With iteration it first switches host and then never returns until a try succeeds. Trace from
// index 0: switch to 1; try 1 on host 1 fails; try 2 on host 1 fails and switches to 0; try 3 on
// host 0 fails and switches to 1; from then on every failure alternates.
int XdiConn::mEstablishDbConn(Boolean iteration) {
  static const char kFn[] = "mEstablishDbConn";
  XdiConnScfg& c = mConnScfg;
  xui32 iterationCnt = 0;
  int connCnt = 0;
  if (iteration == uTrue) switchHost(&c);
  for (;;) {
    ++iterationCnt;
    const XdiRtn r = xdiVuvuzureConnect(mDbConn.mConnName, c.mDbHost[c.mDbHostIdx], c.mDbPort, c.mUserId,
                                        c.mUserPasswd, iteration);
    if (r == xdiRtn_SUCCESS) {
      // Status 1 is what xdiVuvuzureReconnect reads as "already connected".
      mDbConn.mConnStatus = 1;
      connCnt = 1;
      XDI_LOG(L_DEB0,
              "%s> DB CONNECT SUCCESS: conn(%s) connCnt(%d) host(%s) port(%u) user(%s) status(%d) iteration(%d) "
              "iterationCnt(%d)",
              kFn, mDbConn.mConnName, connCnt, c.mDbHost[c.mDbHostIdx], c.mDbPort, c.mUserId, mDbConn.mConnStatus,
              static_cast<int>(iteration), static_cast<int>(iterationCnt));
      return connCnt;
    }
    // Cleared so that a later reconnect tries again.
    mDbConn.mConnStatus = 0;
    XDI_LOG(L_MAJ, "%s> DB CONNECT ERROR(%d): status(%d) iteration(%d) iterationCnt(%d)", kFn, static_cast<int>(r),
            mDbConn.mConnStatus, static_cast<int>(iteration), static_cast<int>(iterationCnt));
    // Single try: the host index is left as it was.
    if (iteration != uTrue) return connCnt;
    XDI_LOG(L_DEB0, "%s> DB CONNECT(mDbHostIdx=%d) FAIL: iteration(%d) iterationCnt(%d)", kFn, c.mDbHostIdx,
            static_cast<int>(iteration), static_cast<int>(iterationCnt));
    // The first two tries go to the same host; from the second on, each failure moves to the other
    // one.
    if (iterationCnt >= 2) switchHost(&c);
    // Start-up only, before the event loop runs: the caller waits here.
    timeval pause = {1, 0};
    (void)select(0, nullptr, nullptr, nullptr, &pause);
  }
}

// Mode 0 connects as the database user, any other mode as the system user. Returns how many slots
// below mRepCnt are open in the requested mode, counting those already open.
int XdiConn::mEstablishRepConn(int connMode) {
  static const char kFn[] = "mEstablishRepConn";
  XdiConnScfg& c = mConnScfg;
  char* user = connMode == 0 ? c.mUserId : c.mSysId;
  char* passwd = connMode == 0 ? c.mUserPasswd : c.mSysPasswd;
  int connCnt = 0;
  for (int repNo = 0; repNo < mRepCnt && repNo < XDI_HOST_NUM; ++repNo) {
    XdiConnElem& e = mRepConn[repNo];
    // A slot already open under the other mode does not match, so it is closed and reopened under
    // this one.
    if (e.mConnStatus == 1 && e.mConnMode == connMode) {
      ++connCnt;
      XDI_LOG(L_DEB0,
              "%s> REP CONNECT ALEADY EXIST: repNo(%d) conn(%s) connCnt(%d) host(%s) port(%u) user(%s) status(%d) "
              "mode(%d)",
              kFn, repNo, e.mConnName, connCnt, c.mRepHost[repNo], c.mDbPort, user, e.mConnStatus, e.mConnMode);
      continue;
    }
    // Closing first frees the slot's name from any earlier session before the connect reuses it.
    mCloseRepConn(repNo);
    // One try only: slots use their own host mRepHost[repNo], the main port and no host switching.
    const XdiRtn r = xdiVuvuzureConnect(e.mConnName, c.mRepHost[repNo], c.mDbPort, user, passwd, uFalse);
    if (r == xdiRtn_SUCCESS) {
      e.mConnStatus = 1;
      // Recording the mode lets a later call with the same mode keep this session.
      e.mConnMode = connMode;
      ++connCnt;
      XDI_LOG(L_DEB0,
              "%s> REP CONNECT SUCCESS: repNo(%d) conn(%s) connCnt(%d) host(%s) port(%u) user(%s) status(%d) mode(%d)",
              kFn, repNo, e.mConnName, connCnt, c.mRepHost[repNo], c.mDbPort, user, e.mConnStatus, e.mConnMode);
    } else {
      e.mConnStatus = 0;
      XDI_LOG(L_MAJ, "%s> REP CONNECT ERROR(%d): repNo(%d) host(%s) port(%u) user(%s) status(%d)", kFn,
              static_cast<int>(r), repNo, c.mRepHost[repNo], c.mDbPort, user, e.mConnStatus);
    }
  }
  return connCnt;
}

// iteration is ignored. The user and password are copied into bounded local buffers, the
// connection string is built from host and port, and a CONNECT statement carries the three host
// variables.
XdiRtn xdiVuvuzureConnect(char* connName, char* hostname, unsigned short port, char* userid, char* passwd,
                          Boolean iteration) {
  static const char kFn[] = "xdiVuvuzureConnect";
  (void)iteration;
  if (connName == nullptr) {
    XDI_LOG(L_CRIT, "%s> INVAIL CONNECTION NAME ERROR", kFn);
    return xdiRtn_INVALID_VALUE;
  }
  char user[XDI_PARAM_LEN];
  char pw[XDI_PARAM_LEN];
  char connStr[kConnStrLen];
  if (!copyBounded(user, sizeof(user), userid) || !copyBounded(pw, sizeof(pw), passwd) || hostname == nullptr) {
    XDI_LOG(L_CRIT, "%s> INVALID CONNECT PARAMETER: conn(%s) user or password missing or over %d characters", kFn,
            connName, XDI_PARAM_LEN - 1);
    return xdiRtn_INVALID_VALUE;
  }
  // With host h and port 5 the text is
  // "DSN=h;CONNTYPE=1;PORT_NO=5;TIMEOUT=1;CONNECTION_TIMEOUT=2".
  const int n = snprintf(connStr, sizeof(connStr), "DSN=%s;CONNTYPE=%u;PORT_NO=%u;TIMEOUT=1;CONNECTION_TIMEOUT=2",
                         hostname, 1u, static_cast<unsigned>(port));
  if (n < 0 || n >= kConnStrLen) {
    XDI_LOG(L_CRIT, "%s> INVALID CONNECT PARAMETER: conn(%s) connection string over %d characters: host(%s)", kFn,
            connName, kConnStrLen - 1, hostname);
    return xdiRtn_INVALID_VALUE;
  }
  XDI_LOG(L_DEB1, "%s> CONNECT STR:%s", kFn, connStr);

  // Order: user, password, connection string; the statement has no SQL text.
  ulpHostVar vars[3];
  memset(vars, 0, sizeof(vars));
  vars[0].mHostVar = user;
  vars[1].mHostVar = pw;
  vars[2].mHostVar = connStr;
  ulpSqlstmt s;
  xdiStmtInit(&s, ulpStmtType_CONNECT);
  s.numofhostvar = 3;
  s.hostvalue = vars;
  s.stmt = nullptr;
  s.sqlinfo = 0;
  const int sqlcode = xdiStmtRun(connName, &s);
  if (sqlcode != 0) {
    XDI_LOG(L_CRIT, "%s> DB CONNECT ERROR(%d): conn(%s) result(%d:%s)", kFn, sqlcode, connName, xdiSqlcode(),
            xdiSqlerrm());
    return xdiRtn_SQL_ERROR;
  }
  XDI_LOG(L_MAJ, "%s> DB CONNECT SUCCESS: conn(%s)", kFn, connName);
  // Autocommit is switched on after every successful connect, main or slot, and its result is not
  // checked; the process-wide flag is set either way.
  xdiStmtAutocommit(connName, true);
  gAutoCommitFlag = uTrue;
  return xdiRtn_SUCCESS;
}

XdiRtn xdiVuvuzureConnect(Boolean iteration) {
  static const char kFn[] = "xdiVuvuzureConnect";
  // Setup must succeed before the main connection is tried; slots are not opened here. With
  // iteration the call returns only once connected.
  if (gXdiConn.mSetup() != uTrue) {
    XDI_LOG(L_CRIT, "%s> mSetup ERROR", kFn);
    return xdiRtn_SQL_ERROR;
  }
  XDI_LOG(L_DEB1, "%s> iteration(%d)", kFn, static_cast<int>(iteration));
  if (gXdiConn.mEstablishDbConn(iteration) == 0) {
    XDI_LOG(L_CRIT, "%s> mEstablishDbConn ERROR: connection not exist connCnt(%d)", kFn, 0);
    return xdiRtn_SQL_ERROR;
  }
  return xdiRtn_SUCCESS;
}

XdiRtn xdiVuvuzureReconnect(Boolean iteration) {
  static const char kFn[] = "xdiVuvuzureReconnect";
  if (gXdiConn.mIsValid != uTrue) {
    XDI_LOG(L_CRIT, "%s> DB RECONNECT ERROR: gXdiConn is invalid", kFn);
    return xdiRtn_INVALID_VALUE;
  }
  // Only the status is consulted, not whether the link still works; xdiTblRowResult clears it when
  // a statement reports a lost connection.
  if (gXdiConn.mDbConn.mConnStatus != 0) {
    XDI_LOG(L_DEB1, "%s> DB RECONNECT SUCCESS: gXdiConn is already exist connName(%s)", kFn,
            gXdiConn.mDbConn.mConnName);
    return xdiRtn_SUCCESS;
  }
  XDI_LOG(L_DEB1, "%s> iteration(%d). DbHostIdx(%d)", kFn, static_cast<int>(iteration),
          gXdiConn.mConnScfg.mDbHostIdx);
  if (gXdiConn.mEstablishDbConn(iteration) == 0) {
    XDI_LOG(L_CRIT, "%s> mEstablishDbConn ERROR: connection not exist connCnt(%d)", kFn, 0);
    return xdiRtn_SQL_ERROR;
  }
  XDI_LOG(L_MAJ, "%s> DB RECONNECT SUCCESS", kFn);
  return xdiRtn_SUCCESS;
}

void xdiVuvuzureDisconnect() { gXdiConn.mCloseConn(); }

void xdiVuvuzureDisconnect(char* connName) {
  // With a name, a DISCONNECT with no host variables runs and its sqlcode is dropped; the close
  // helpers have already cleared the status.
  if (connName == nullptr) {
    XDI_LOG(L_INFO, "%s> CONNECTION NOT EXIST: just return", "xdiVuvuzureDisconnect");
    return;
  }
  ulpSqlstmt s;
  xdiStmtInit(&s, ulpStmtType_DISCONNECT);
  s.numofhostvar = 0;
  (void)xdiStmtRun(connName, &s);
}
