// Statement records of the database layer (see XdiStmt.h).
#include "XdiStmt.h"

#include <cstring>

namespace {

// Option entries handed to the runtime with every statement; it takes
// entries 0 to 2 once, at the process's first statement.
short sEsqlOpts[10] = {0, 1, 1, 0, 0, 0, 0, 0, 0, 0};

}  // namespace

void xdiStmtInit(ulpSqlstmt* stmt, ulpStmtType type) {
  memset(stmt, 0, sizeof(*stmt));
  stmt->stmttype = type;
  stmt->sqlcaerr = ulpGetSqlca();
  stmt->sqlcodeerr = ulpGetSqlcode();
  stmt->sqlstateerr = reinterpret_cast<ulpSqlstate*>(ulpGetSqlstate());
  stmt->esqlopts = sEsqlOpts;
  stmt->ismt = 0;
  stmt->stmtname = nullptr;
  if (type != ulpStmtType_CONNECT && type != ulpStmtType_DISCONNECT) {
    stmt->cursorsensitivity = 1;
    stmt->iters = 0;
    stmt->scrollcur = 0;
    stmt->cursorscrollable = 0;
    stmt->cursorwithhold = 0;
    stmt->isatomic = 0;
    stmt->statusptr = nullptr;
    stmt->errcodeptr = nullptr;
  }
}

int xdiStmtRun(const char* connName, ulpSqlstmt* stmt) {
  (void)ulpDoEmsql(connName, stmt, nullptr);
  return ulpGetSqlca()->sqlcode;
}

void xdiStmtAutocommit(const char* connName, bool on) {
  ulpSqlstmt s;
  xdiStmtInit(&s, ulpStmtType_AUTOCOMMIT);
  s.sqlinfo = on ? 1 : 0;
  (void)xdiStmtRun(connName, &s);
}

int xdiSqlcode() { return *ulpGetSqlcode(); }

const char* xdiSqlerrm() {
  ulpSqlca* ca = ulpGetSqlca();
  // The runtime terminates the message; a full buffer is cut at its end.
  ca->sqlerrm.sqlerrmc[sizeof(ca->sqlerrm.sqlerrmc) - 1] = '\0';
  return ca->sqlerrm.sqlerrmc;
}

bool xdiSqlConnLost() {
  const char* state = ulpGetSqlstate();
  return state[0] == '0' && state[1] == '8';
}

void xdiHostVar(ulpHostVar* var, void* addr, short type, acp_uint32_t sizeOf, acp_uint32_t len, short inOut,
                short dynAlloc) {
  memset(var, 0, sizeof(*var));
  var->mHostVar = addr;
  var->mType = type;
  var->mSizeof = sizeOf;
  var->mLen = len;
  var->mMaxlen = len;
  var->mInOut = inOut;
  var->mIsDynAlloc = dynAlloc;
  var->mHostInd = nullptr;
  var->isarr = 0;
  var->isstruct = 0;
  var->mUnsign = 0;
}
