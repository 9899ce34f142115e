// The statement-level operations: direct statements (with the unnamed
// cache), EXECUTE IMMEDIATE, PREPARE / EXECUTE / DECLARE STATEMENT, and the
// cursor operations DECLARE, OPEN, FETCH, CLOSE and CLOSE RELEASE.
#include <cstdint>
#include <cstring>

#include "aceAssert.h"
#include "ulpLibCore.h"
#include "ulpLibUtil.h"
#include "ulpLibError.h"
#include "ulpLibOps.h"

namespace {

// The FOR count of an array statement: iters bounds the array (or makes one
// of plain variables); an atomic statement without a count is refused.
int sForCount(ulpSqlstmt* aStmt) {
  // A nonzero FOR count turns plain host variables into an array of that many rows, or trims an
  // existing array but never enlarges it. Example: isarr 0 and iters 5 gives isarr 1 and arrsize
  // 5; arrsize 10 with iters 4 gives 4; arrsize 10 with iters 20 stays 10.
  if (aStmt->iters != 0) {
    if (aStmt->isarr == 0) {
      aStmt->isarr = 1;
      aStmt->arrsize = aStmt->iters;
    } else if (aStmt->iters < aStmt->arrsize) {
      aStmt->arrsize = aStmt->iters;
    }
  } else if (aStmt->isatomic == 1) {
    // The refusal is written into the statement's own sqlca, sqlcode and sqlstate, and -1 stops
    // the caller before any CLI call is made.
    ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), static_cast<int>(ulpERR_ABORT_FOR_ITER_ZERO >> 12),
                     false, ulpERR_ABORT_FOR_ITER_ZERO);
    return -1;
  }
  return 0;
}

// sPrepare, sBind, sParamAttrs and sRowAttrs pass the statement's own sqlca, sqlcode and sqlstate
// to the core routines, so each failure is reported on this statement.
int sPrepare(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, const char* aText, ulpSqlstmt* aStmt) {
  return ulpPrepareCore(aConn, aNode, aText, ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt));
}

// aNode may be nullptr, as on the uncached path, where no record keeps the bindings.
int sBind(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, SQLHSTMT aHstmt, ulpSqlstmt* aStmt) {
  return ulpBindHostVarCore(aConn, aNode, aHstmt, aStmt, ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt));
}

int sParamAttrs(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, SQLHSTMT aHstmt, ulpSqlstmt* aStmt) {
  return ulpSetStmtAttrParamCore(aConn, aNode, aHstmt, aStmt, ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt));
}

int sRowAttrs(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, SQLHSTMT aHstmt, ulpSqlstmt* aStmt) {
  return ulpSetStmtAttrRowCore(aConn, aNode, aHstmt, aStmt, ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt));
}

// Prepares the record again from its own text when a fail-over marked it
// or its connection.
int sReprepareIfMarked(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, ulpSqlstmt* aStmt) {
  // Either flag is enough. The connection-wide one covers every record on that connection.
  if (aConn->mNeedReprepare == 0 && aNode->mNeedReprepare == 0) {
    return 0;
  }
  // Only the record's flag is cleared here. The connection's flag stays set, so other records
  // still prepare again at their next use.
  aNode->mNeedReprepare = 0;
  // The stored text mQueryStr is used, not the text of the current call, so the record keeps what
  // it was prepared with.
  return sPrepare(aConn, aNode, aNode->mQueryStr, aStmt);
}

// SELECT INTO after the execution: one row, the cursor closed, VARCHAR
// lengths copied. A failed fetch closes the cursor too.
int sSingleRow(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, SQLHSTMT aHstmt, ulpSqlstmt* aStmt) {
  // A failed fetch closes the cursor so that the handle can run again. The close result is ignored
  // because the fetch's own outcome is already recorded.
  if (ulpFetchCore(aConn, aNode, aHstmt, ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt)) != 0) {
    (void)SQLFreeStmt(aHstmt, SQL_CLOSE);
    return -1;
  }
  // The cursor is closed before the VARCHAR lengths are copied. A failing close is reported and
  // the lengths are left uncopied.
  SQLRETURN sRc = SQLFreeStmt(aHstmt, SQL_CLOSE);
  if (ulpCliFailed(sRc)) {
    ulpStmtCliOutcome(aConn, aHstmt, sRc, aStmt, ULP_CLI_KIND_GENERAL);
    return -1;
  }
  ulpCopyVarcharLen(aStmt);
  return 0;
}

// True when the array flag, array size or atomic flag of this call differs from what the record
// remembers. Example: a record with arrsize 10 and a call with arrsize 4 differ, so the parameter
// attributes are set again.
bool sArraySettingsDiffer(const ulpLibStmtNode* aNode, const ulpSqlstmt* aStmt) {
  return aStmt->isarr != aNode->mIsArr || aStmt->arrsize != aNode->mArrSize || aStmt->isatomic != aNode->mIsAtomic;
}

// A cached statement (its record latch held by the caller).
int sRunCached(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, ulpSqlstmt* aStmt) {
  // SELECT INTO takes a different route: no parameter attributes, then row attributes after the
  // execution, then a single-row fetch.
  bool sSelect = (aStmt->stmttype == ulpStmtType_DIRECT_SELECT);
  if (sReprepareIfMarked(aConn, aNode, aStmt) != 0) {
    return -1;
  }
  // On a full rebind, the parameter attributes are set again only when the core also reports that
  // they changed.
  if (ulpCheckNeedReBindAllCore(aNode, aStmt) == 1) {
    if (sBind(aConn, aNode, aNode->mHstmt, aStmt) != 0) {
      return -1;
    }
    if (!sSelect && ulpCheckNeedReSetStmtAttrCore(aNode, aStmt) == 1 &&
        sParamAttrs(aConn, aNode, aNode->mHstmt, aStmt) != 0) {
      return -1;
    }
  } else if (!sSelect && sArraySettingsDiffer(aNode, aStmt) && sParamAttrs(aConn, aNode, aNode->mHstmt, aStmt) != 0) {
    return -1;
  }
  // The cached handle is executed as already prepared; the text is not sent again.
  if (ulpExecuteCore(aConn, aNode, aStmt, aNode->mHstmt) != 0) {
    return -1;
  }
  if (sSelect) {
    // Row attributes are set again only when they changed since the last run of this record.
    if (ulpCheckNeedReSetStmtAttrCore(aNode, aStmt) == 1 && sRowAttrs(aConn, aNode, aNode->mHstmt, aStmt) != 0) {
      return -1;
    }
    return sSingleRow(aConn, aNode, aNode->mHstmt, aStmt);
  }
  return 0;
}

// A statement seen for the first time on the cached path: made, run, and
// kept in the cache when it ran.
int sRunNewCached(ulpLibConnNode* aConn, ulpSqlstmt* aStmt) {
  bool sSelect = (aStmt->stmttype == ulpStmtType_DIRECT_SELECT);
  // A null name makes the record unnamed, so it can be found only by its text in the unnamed list.
  ulpLibStmtNode* sNode = ulpLibStNewNode(aStmt, nullptr);
  if (sNode == nullptr) {
    return -1;
  }
  // If the allocation fails, the new record is freed before anything is registered.
  SQLRETURN sRc = SQLAllocStmt(aConn->mHdbc, &sNode->mHstmt);
  if (ulpCliFailed(sRc)) {
    ulpStmtCliOutcome(aConn, nullptr, sRc, aStmt, ULP_CLI_KIND_GENERAL);
    ulpLibStFreeNode(sNode);
    return -1;
  }
  int sResult = sPrepare(aConn, sNode, aStmt->stmt, aStmt);
  // Binding is skipped without host variables, but a non-SELECT still gets its parameter
  // attributes so that FOR counts and atomic settings reach the handle.
  if (sResult == 0 && aStmt->numofhostvar > 0) {
    sResult = sBind(aConn, sNode, sNode->mHstmt, aStmt);
  }
  if (sResult == 0 && !sSelect) {
    sResult = sParamAttrs(aConn, sNode, sNode->mHstmt, aStmt);
  }
  if (sResult == 0) {
    sResult = ulpExecuteCore(aConn, sNode, aStmt, sNode->mHstmt);
  }
  if (sResult == 0 && sSelect) {
    sResult = sRowAttrs(aConn, sNode, sNode->mHstmt, aStmt);
    if (sResult == 0) {
      sResult = sSingleRow(aConn, sNode, sNode->mHstmt, aStmt);
    }
  }
  // Any failure drops the handle and frees the record, so a statement that did not run is not
  // cached and the next call starts from scratch.
  if (sResult != 0) {
    (void)SQLFreeStmt(sNode->mHstmt, SQL_DROP);
    ulpLibStFreeNode(sNode);
    return -1;
  }
  (void)ulpLibStAddUnnamedStmt(&aConn->mUnnamedStmtList, sNode);
  return 0;
}

// Direct statement on a handle of its own (temporary, or the connection's).
int sRunUncached(ulpLibConnNode* aConn, ulpSqlstmt* aStmt) {
  bool sSelect = (aStmt->stmttype == ulpStmtType_DIRECT_SELECT);
  // Single-threaded, the connection's shared mHstmt is used. Multi-threaded, each call allocates a
  // temporary handle of its own.
  bool sOwn = !ulpIsMultiThread();
  SQLHSTMT sHstmt = aConn->mHstmt;
  if (!sOwn) {
    SQLRETURN sRc = SQLAllocStmt(aConn->mHdbc, &sHstmt);
    if (ulpCliFailed(sRc)) {
      ulpStmtCliOutcome(aConn, nullptr, sRc, aStmt, ULP_CLI_KIND_GENERAL);
      return -1;
    }
  }
  int sResult = 0;
  // Parameter attributes are set only together with a bind, so a statement without host variables
  // goes straight to the direct execution.
  if (aStmt->numofhostvar > 0) {
    sResult = sBind(aConn, nullptr, sHstmt, aStmt);
    if (sResult == 0 && !sSelect) {
      sResult = sParamAttrs(aConn, nullptr, sHstmt, aStmt);
    }
  }
  if (sResult == 0) {
    // With no record passed, nothing of this run is remembered for a later call.
    sResult = ulpExecDirectCore(aConn, nullptr, aStmt, sHstmt, aStmt->stmt);
  }
  if (sResult == 0 && sSelect) {
    sResult = sRowAttrs(aConn, nullptr, sHstmt, aStmt);
    if (sResult == 0) {
      sResult = sSingleRow(aConn, nullptr, sHstmt, aStmt);
    }
  }
  // The handle starts afresh for the next statement: no binding or cursor
  // of this one survives on it.
  SQLRETURN sRc = SQLFreeStmt(sHstmt, SQL_DROP);
  // The shared handle is replaced by a fresh one. mHstmt is set to null first, so if the drop
  // fails no new handle is allocated and mHstmt stays null.
  if (sOwn) {
    aConn->mHstmt = nullptr;
    if (!ulpCliFailed(sRc)) {
      sRc = SQLAllocStmt(aConn->mHdbc, &aConn->mHstmt);
    }
  }
  // A cleanup failure overrides the statement's result: -1 is returned and the cleanup outcome is
  // reported even if the statement itself ran.
  if (ulpCliFailed(sRc)) {
    ulpStmtCliOutcome(aConn, nullptr, sRc, aStmt, ULP_CLI_KIND_GENERAL);
    return -1;
  }
  // Otherwise the statement's own result is returned, including a failure reported earlier.
  return sResult;
}

}  // namespace

int ulpRunDirectQuery(const char* aConnName, ulpSqlstmt* aStmt, void*) {
  // No connection means -1 before any size or FOR-count work is done.
  ulpLibConnNode* sConn = ulpLibResolveConn(aConnName, aStmt);
  if (sConn == nullptr) {
    return -1;
  }
  // Column and row sizes are set before the FOR count, which may then reduce arrsize.
  ulpSetColRowSizeCore(aStmt);
  if (sForCount(aStmt) != 0) {
    return -1;
  }
  int sResult = 0;
  acp_uint32_t sType = aStmt->stmttype;
  // Only DML, SELECT and PSM texts use the cache when the option is 1. Every other type, such as
  // DIRECT_RELEASE, runs uncached.
  if (gUlpLibOption[ULP_OPT_STMT_CACHE] == 1 &&
      (sType == ulpStmtType_DIRECT_DML || sType == ulpStmtType_DIRECT_SELECT || sType == ulpStmtType_DIRECT_PSM)) {
    // The lookup key is the statement text, so identical texts share one record and its handle.
    ulpLibStmtNode* sNode = ulpLibStLookupUnnamedStmt(&sConn->mUnnamedStmtList, aStmt->stmt);
    if (sNode != nullptr) {
      // The write latch is held for the whole run, so two threads with the same text do not
      // interleave binds and executions on one handle.
      ulpLatchWrite(&sNode->mLatch, __FILE__, __LINE__);
      sResult = sRunCached(sConn, sNode, aStmt);
      ulpLatchRelease(&sNode->mLatch, __FILE__, __LINE__);
    } else {
      sResult = sRunNewCached(sConn, aStmt);
    }
  } else {
    sResult = sRunUncached(sConn, aStmt);
  }
  // After a successful DIRECT_RELEASE with sqlinfo 3, the connection is also disconnected, and the
  // disconnect result becomes the result.
  if (sResult == 0 && sType == ulpStmtType_DIRECT_RELEASE && aStmt->sqlinfo == 3) {
    return ulpDisconnect(aConnName, aStmt, nullptr);
  }
  return sResult;
}

int ulpExecuteImmediate(const char* aConnName, ulpSqlstmt* aStmt, void*) {
  ulpLibConnNode* sConn = ulpLibResolveConn(aConnName, aStmt);
  if (sConn == nullptr) {
    return -1;
  }
  // Multi-threaded, a temporary handle is used; single-threaded, the connection's shared mHstmt is
  // used.
  bool sTemp = ulpIsMultiThread();
  SQLHSTMT sHstmt = sConn->mHstmt;
  if (sTemp) {
    SQLRETURN sRc = SQLAllocStmt(sConn->mHdbc, &sHstmt);
    if (ulpCliFailed(sRc)) {
      ulpStmtCliOutcome(sConn, nullptr, sRc, aStmt, ULP_CLI_KIND_GENERAL);
      return -1;
    }
  }
  // Nothing is bound: the text runs exactly as given. On failure a temporary handle is dropped and
  // the shared one only closed, so the shared one stays usable.
  if (ulpExecDirectCore(sConn, nullptr, aStmt, sHstmt, aStmt->stmt) != 0) {
    if (sTemp) {
      (void)SQLFreeStmt(sHstmt, SQL_DROP);
    } else {
      (void)SQLFreeStmt(sHstmt, SQL_CLOSE);
    }
    return -1;
  }
  // A temporary handle is dropped after success too, and a failing drop turns the result into -1.
  if (sTemp) {
    SQLRETURN sRc = SQLFreeStmt(sHstmt, SQL_DROP);
    if (ulpCliFailed(sRc)) {
      ulpStmtCliOutcome(sConn, nullptr, sRc, aStmt, ULP_CLI_KIND_GENERAL);
      return -1;
    }
    return 0;
  }
  // The shared handle is closed through the core routine, which reports on this statement's
  // diagnostics.
  return ulpCloseStmtCore(sConn, nullptr, sHstmt, ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt));
}

// ---------------------------------------------------------------------------
// Named statements

namespace {

// A new named statement (PREPARE of a new name, DECLARE STATEMENT): its
// record, its CLI statement, the text prepared when aPrepare, and its place
// in the registry. On failure nothing of it remains.
int sNewNamedStmt(ulpLibConnNode* aConn, ulpSqlstmt* aStmt, bool aPrepare) {
  // The record carries the statement name, which is its key in the connection's statement hash
  // table.
  ulpLibStmtNode* sNode = ulpLibStNewNode(aStmt, aStmt->stmtname);
  if (sNode == nullptr) {
    return -1;
  }
  SQLRETURN sRc = SQLAllocStmt(aConn->mHdbc, &sNode->mHstmt);
  if (ulpCliFailed(sRc)) {
    ulpStmtCliOutcome(aConn, nullptr, sRc, aStmt, ULP_CLI_KIND_GENERAL);
    ulpLibStFreeNode(sNode);
    return -1;
  }
  // DECLARE STATEMENT passes false, so its record gets a handle but no prepared text.
  int sResult = aPrepare ? sPrepare(aConn, sNode, aStmt->stmt, aStmt) : 0;
  // A null result from the registry means the name could not be added; it is reported as a
  // statement conflict, and the handle and record are then released.
  if (sResult == 0 && ulpLibStAddStmt(&aConn->mStmtHashTab, sNode) == nullptr) {
    ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), -1, false, ulpERR_ABORT_STMT_CONFLICT);
    sResult = -1;
  }
  if (sResult != 0) {
    (void)SQLFreeStmt(sNode->mHstmt, SQL_DROP);
    ulpLibStFreeNode(sNode);
  }
  return sResult;
}

}  // namespace

// Returns 1 when the given text differs from the stored one or when any of the three cursor
// attributes on the handle differs from what the statement asks for; otherwise returns 0.
int ulpIsNeedReprepare(ulpLibStmtNode* aNode, ulpSqlstmt* aStmt) {
  // A null text skips the text comparison, so only the cursor attributes decide.
  if (aStmt->stmt != nullptr) {
    if (aNode->mQueryStr == nullptr) {
      return 1;
    }
    // Only the first mQueryLen characters of the new text are compared with the stored text.
    if (std::strncmp(aStmt->stmt, aNode->mQueryStr, static_cast<acp_size_t>(aNode->mQueryLen)) != 0) {
      return 1;
    }
  }
  struct {
    SQLINTEGER mAttr;
    acp_uint32_t mWanted;
  } sChecks[3] = {{SQL_ATTR_CURSOR_SCROLLABLE, aStmt->cursorscrollable},
                  {SQL_ATTR_CURSOR_SENSITIVITY, aStmt->cursorsensitivity},
                  {VUVUZURE_STMT_ATTR_CURSOR_HOLD, aStmt->cursorwithhold}};
  // Each attribute is read back from the handle itself, and the read is asserted to succeed.
  for (const auto& sCheck : sChecks) {
    SQLUINTEGER sValueNow = 0;
    SQLRETURN sRC = SQLGetStmtAttr(aNode->mHstmt, sCheck.mAttr, &sValueNow, 0, nullptr);
    ACE_ASSERT(SQL_SUCCEEDED(sRC));
    // The first mismatch returns at once; the remaining attributes are not read.
    if (sValueNow != sCheck.mWanted) {
      return 1;
    }
  }
  return 0;
}

// Sets the cursor attributes a prepare needs and records in mIsScrollable whether the handle was
// made scrollable, so a later non-scrollable request knows whether to undo it.
int ulpSetStmtAttr4Prepare(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, ulpSqlstmt* aStmt) {
  SQLRETURN sRc = SQL_SUCCESS;
  // A cursorsensitivity of 2 gives a keyset-driven cursor with SQL_CONCUR_VALUES; any other value
  // gives a static, read-only cursor.
  if (aStmt->cursorscrollable == 1) {
    bool sSensitive = (aStmt->cursorsensitivity == 2);
    sRc = SQLSetStmtAttr(aNode->mHstmt, SQL_ATTR_CURSOR_TYPE,
                         ulpAttrValue(sSensitive ? SQL_CURSOR_KEYSET_DRIVEN : SQL_CURSOR_STATIC), 0);
    if (!ulpCliFailed(sRc)) {
      sRc = SQLSetStmtAttr(aNode->mHstmt, SQL_ATTR_CONCURRENCY,
                           ulpAttrValue(sSensitive ? SQL_CONCUR_VALUES : SQL_CONCUR_READ_ONLY), 0);
    }
    // The record counts as scrollable only when both attributes were accepted.
    if (!ulpCliFailed(sRc)) {
      aNode->mIsScrollable = 1;
    }
  } else if (aNode->mIsScrollable == 1) {
    // A non-scrollable request changes the handle only if it was made scrollable before, restoring
    // forward-only and insensitive.
    sRc = SQLSetStmtAttr(aNode->mHstmt, SQL_ATTR_CURSOR_TYPE, ulpAttrValue(SQL_CURSOR_FORWARD_ONLY), 0);
    if (!ulpCliFailed(sRc)) {
      sRc = SQLSetStmtAttr(aNode->mHstmt, SQL_ATTR_CURSOR_SENSITIVITY, ulpAttrValue(SQL_INSENSITIVE), 0);
    }
    if (!ulpCliFailed(sRc)) {
      aNode->mIsScrollable = 0;
    }
  }
  if (!ulpCliFailed(sRc)) {
    // Hold is set on every call; any cursorwithhold other than 1 becomes 0.
    sRc = SQLSetStmtAttr(aNode->mHstmt, VUVUZURE_STMT_ATTR_CURSOR_HOLD, ulpAttrValue(aStmt->cursorwithhold == 1 ? 1 : 0), 0);
  }
  // The first failing call skips the later ones and is reported with the record's handle.
  if (ulpCliFailed(sRc)) {
    ulpStmtCliOutcome(aConn, aNode->mHstmt, sRc, aStmt, ULP_CLI_KIND_GENERAL);
    return -1;
  }
  return 0;
}

int ulpPrepare(const char* aConnName, ulpSqlstmt* aStmt, void*) {
  ulpLibConnNode* sConn = ulpLibResolveConn(aConnName, aStmt);
  if (sConn == nullptr) {
    return -1;
  }
  // An existing name reuses its record and handle instead of creating new ones.
  ulpLibStmtNode* sNode = ulpLibStLookupStmt(&sConn->mStmtHashTab, aStmt->stmtname);
  if (sNode != nullptr) {
    // Before preparing different text, a bound handle is unbound, its parameters are reset and its
    // cursor is closed, in that order, stopping at the first failure.
    if (ulpIsNeedReprepare(sNode, aStmt) == 1) {
      if (ulpIsBoundState(sNode->mStmtState)) {
        SQLUSMALLINT sOptions[3] = {SQL_UNBIND, SQL_RESET_PARAMS, SQL_CLOSE};
        for (SQLUSMALLINT sOption : sOptions) {
          SQLRETURN sRc = SQLFreeStmt(sNode->mHstmt, sOption);
          if (ulpCliFailed(sRc)) {
            ulpStmtCliOutcome(sConn, sNode->mHstmt, sRc, aStmt, ULP_CLI_KIND_GENERAL);
            return -1;
          }
        }
      }
      // The new text replaces the record's stored text for later re-prepares.
      if (sPrepare(sConn, sNode, aStmt->stmt, aStmt) != 0) {
        return -1;
      }
    } else if (sReprepareIfMarked(sConn, sNode, aStmt) != 0) {
      // Unchanged text and attributes prepare again only when a fail-over flag is set.
      return -1;
    }
    ulpSetSuccessInfo(aStmt);
    return 0;
  }
  // A new name gets a new record, a prepare and registration together, and nothing remains if any
  // step fails.
  if (sNewNamedStmt(sConn, aStmt, true) != 0) {
    return -1;
  }
  ulpSetSuccessInfo(aStmt);
  return 0;
}

int ulpExecute(const char* aConnName, ulpSqlstmt* aStmt, void*) {
  ulpLibConnNode* sConn = ulpLibResolveConn(aConnName, aStmt);
  if (sConn == nullptr) {
    return -1;
  }
  ulpLibStmtNode* sNode = ulpLibStLookupStmt(&sConn->mStmtHashTab, aStmt->stmtname);
  // EXECUTE needs an earlier PREPARE or DECLARE STATEMENT under this name.
  if (sNode == nullptr) {
    ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), ULP_SQLCODE_STMT_NOT_EXIST, false,
                     ulpERR_ABORT_STMT_NOT_EXIST, aStmt->stmtname);
    return -1;
  }
  // Sizes are set before the FOR count can trim arrsize.
  ulpSetColRowSizeCore(aStmt);
  if (sForCount(aStmt) != 0) {
    return -1;
  }
  // A record still in state NEW came from DECLARE STATEMENT without a PREPARE, so there is nothing
  // to execute.
  if (sNode->mStmtState == ulpStmtState_NEW) {
    ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), -1, false, ulpERR_ABORT_STMT_NOT_PREPARED,
                     aStmt->stmtname);
    return -1;
  }
  if (sReprepareIfMarked(sConn, sNode, aStmt) != 0) {
    return -1;
  }
  // A record in state PREPARED was never bound, so it is bound and its attributes are set
  // unconditionally. Later states bind again only what changed.
  if (aStmt->numofhostvar > 0) {
    if (sNode->mStmtState == ulpStmtState_PREPARED) {
      if (sBind(sConn, sNode, sNode->mHstmt, aStmt) != 0 || sParamAttrs(sConn, sNode, sNode->mHstmt, aStmt) != 0) {
        return -1;
      }
    } else {
      // Only the parameter bindings are checked here; column bindings are left to FETCH.
      if (ulpCheckNeedReBindParamCore(sNode, aStmt) == 1 && sBind(sConn, sNode, sNode->mHstmt, aStmt) != 0) {
        return -1;
      }
      if (ulpCheckNeedReSetStmtAttrCore(sNode, aStmt) == 1 && sParamAttrs(sConn, sNode, sNode->mHstmt, aStmt) != 0) {
        return -1;
      }
    }
  }
  // A statement without host variables executes on whatever binding it already has.
  return ulpExecuteCore(sConn, sNode, aStmt, sNode->mHstmt);
}

int ulpDeclareStmt(const char* aConnName, ulpSqlstmt* aStmt, void*) {
  ulpLibConnNode* sConn = ulpLibResolveConn(aConnName, aStmt);
  if (sConn == nullptr) {
    return -1;
  }
  // An existing name is kept as it is, and the call still reports success.
  if (ulpLibStLookupStmt(&sConn->mStmtHashTab, aStmt->stmtname) == nullptr && sNewNamedStmt(sConn, aStmt, false) != 0) {
    return -1;
  }
  ulpSetSuccessInfo(aStmt);
  return 0;
}

// ---------------------------------------------------------------------------
// Cursors

namespace {

// A new CLI statement for a record whose cursor attributes or text changed.
int sRenewHandle(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, ulpSqlstmt* aStmt) {
  // Cursor attributes are set on a fresh handle, so the old one is dropped first; if the drop
  // fails the record keeps its old handle.
  SQLRETURN sRc = SQLFreeStmt(aNode->mHstmt, SQL_DROP);
  if (ulpCliFailed(sRc)) {
    ulpStmtCliOutcome(aConn, aNode->mHstmt, sRc, aStmt, ULP_CLI_KIND_GENERAL);
    return -1;
  }
  aNode->mHstmt = nullptr;
  // mIsScrollable is reset because the new handle starts with default attributes.
  aNode->mIsScrollable = 0;
  sRc = SQLAllocStmt(aConn->mHdbc, &aNode->mHstmt);
  if (ulpCliFailed(sRc)) {
    ulpStmtCliOutcome(aConn, nullptr, sRc, aStmt, ULP_CLI_KIND_GENERAL);
    return -1;
  }
  return 0;
}

int sDeclareOnStmt(ulpLibConnNode* aConn, ulpSqlstmt* aStmt) {
  ulpLibStmtHashTab* sCurTab = &aConn->mCursorHashTab;
  // DECLARE CURSOR FOR a statement name requires that statement to exist.
  ulpLibStmtNode* sNode = ulpLibStLookupStmt(&aConn->mStmtHashTab, aStmt->stmtname);
  if (sNode == nullptr) {
    ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), ULP_SQLCODE_STMT_NOT_EXIST, false,
                     ulpERR_ABORT_STMT_NOT_EXIST, aStmt->stmtname);
    return -1;
  }
  bool sLinked = false;
  // If the cursor name already points to this record, it stays linked. If it points to another
  // named statement's record, it is unlinked and that record's cursor state becomes NONE while the
  // record survives. If it points to a cursor-only record, that record's handle is dropped and the
  // name unlinked.
  ulpLibStmtNode* sCur = ulpLibStLookupCur(sCurTab, aStmt->curname);
  if (sCur == sNode) {
    sLinked = true;
  } else if (sCur != nullptr && sCur->mStmtName[0] != '\0') {
    (void)ulpLibStDeleteCur(sCurTab, aStmt->curname);
    sCur->mCursorState = ulpCurState_NONE;
  } else if (sCur != nullptr) {
    SQLRETURN sRc = SQLFreeStmt(sCur->mHstmt, SQL_DROP);
    if (ulpCliFailed(sRc)) {
      ulpStmtCliOutcome(aConn, sCur->mHstmt, sRc, aStmt, ULP_CLI_KIND_GENERAL);
      return -1;
    }
    (void)ulpLibStDeleteCur(sCurTab, aStmt->curname);
  }
  if (!sLinked) {
    // A record carries at most one cursor name, so its previous cursor name is unlinked before the
    // new one is added.
    if (sNode->mCursorName[0] != '\0') {
      char sOld[ULP_NAME_MAX_SIZE + 1];
      std::memcpy(sOld, sNode->mCursorName, sizeof(sOld));
      (void)ulpLibStDeleteCur(sCurTab, sOld);
    }
    (void)ulpLibStAddCurLink(sCurTab, sNode, aStmt->curname);
  }
  // On a change, the handle is renewed, the attributes are set and the text is prepared, falling
  // back to the stored text when the call has none.
  if (ulpIsNeedReprepare(sNode, aStmt) == 1) {
    if (sRenewHandle(aConn, sNode, aStmt) != 0 || ulpSetStmtAttr4Prepare(aConn, sNode, aStmt) != 0 ||
        sPrepare(aConn, sNode, aStmt->stmt != nullptr ? aStmt->stmt : sNode->mQueryStr, aStmt) != 0) {
      return -1;
    }
    sNode->mCursorState = ulpCurState_DECLARED;
  } else if (!sLinked) {
    // A newly linked record becomes DECLARED. An already-linked record that did not change keeps
    // its state, so an open cursor stays open.
    sNode->mCursorState = ulpCurState_DECLARED;
  }
  ulpSetSuccessInfo(aStmt);
  return 0;
}

// A cursor-only record for a query text, linked under the cursor name.
ulpLibStmtNode* sNewCursorRecord(ulpLibConnNode* aConn, ulpSqlstmt* aStmt) {
  // A cursor-only record has no statement name; it is reachable only through the cursor table.
  ulpLibStmtNode* sNode = ulpLibStNewNode(aStmt, nullptr);
  if (sNode == nullptr) {
    return nullptr;
  }
  SQLRETURN sRc = SQLAllocStmt(aConn->mHdbc, &sNode->mHstmt);
  if (ulpCliFailed(sRc)) {
    ulpStmtCliOutcome(aConn, nullptr, sRc, aStmt, ULP_CLI_KIND_GENERAL);
    ulpLibStFreeNode(sNode);
    return nullptr;
  }
  // Attributes must be set before the prepare, since the prepare fixes the cursor type. Either
  // failure drops the handle and frees the record.
  if (ulpSetStmtAttr4Prepare(aConn, sNode, aStmt) != 0 || sPrepare(aConn, sNode, aStmt->stmt, aStmt) != 0) {
    (void)SQLFreeStmt(sNode->mHstmt, SQL_DROP);
    ulpLibStFreeNode(sNode);
    return nullptr;
  }
  (void)ulpLibStAddCurLink(&aConn->mCursorHashTab, sNode, aStmt->curname);
  return sNode;
}

int sDeclareOnText(ulpLibConnNode* aConn, ulpSqlstmt* aStmt) {
  ulpLibStmtHashTab* sCurTab = &aConn->mCursorHashTab;
  // The record is found by cursor name, not by text.
  ulpLibStmtNode* sNode = ulpLibStLookupCur(sCurTab, aStmt->curname);
  bool sKeepState = false;
  if (sNode == nullptr) {
    sNode = sNewCursorRecord(aConn, aStmt);
    if (sNode == nullptr) {
      return -1;
    }
  } else if (ulpIsNeedReprepare(sNode, aStmt) == 1) {
    // A record that belongs to a named statement is not re-prepared in place. The cursor is
    // unlinked from it, its cursor state becomes NONE, and a new cursor-only record takes over the
    // name.
    if (sNode->mStmtName[0] != '\0') {
      (void)ulpLibStDeleteCur(sCurTab, aStmt->curname);
      sNode->mCursorState = ulpCurState_NONE;
      sNode = sNewCursorRecord(aConn, aStmt);
      if (sNode == nullptr) {
        return -1;
      }
    } else if (ulpCloseStmtCore(aConn, sNode, sNode->mHstmt, ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt)) != 0 ||
               ulpSetStmtAttr4Prepare(aConn, sNode, aStmt) != 0 || sPrepare(aConn, sNode, aStmt->stmt, aStmt) != 0) {
      return -1;
    }
  } else if (sNode->mCursorState != ulpCurState_NONE) {
    // A re-declare of unchanged text on a live cursor only follows fail-over flags, with the
    // stored text, and keeps the cursor state.
    if (aConn->mNeedReprepare != 0 || sNode->mNeedReprepare != 0) {
      sNode->mNeedReprepare = 0;
      if (ulpSetStmtAttr4Prepare(aConn, sNode, aStmt) != 0 || sPrepare(aConn, sNode, sNode->mQueryStr, aStmt) != 0) {
        return -1;
      }
    }
    sKeepState = true;
  } else if (ulpSetStmtAttr4Prepare(aConn, sNode, aStmt) != 0 || sPrepare(aConn, sNode, aStmt->stmt, aStmt) != 0) {
    return -1;
  }
  // With host variables, the binding is done here at DECLARE rather than waiting for OPEN.
  if (aStmt->numofhostvar > 0) {
    ulpSetColRowSizeCore(aStmt);
    if (sBind(aConn, sNode, sNode->mHstmt, aStmt) != 0 || sParamAttrs(aConn, sNode, sNode->mHstmt, aStmt) != 0) {
      return -1;
    }
  }
  // Every path except the live-cursor one marks the cursor DECLARED.
  if (!sKeepState) {
    sNode->mCursorState = ulpCurState_DECLARED;
  }
  ulpSetSuccessInfo(aStmt);
  return 0;
}

// A missing cursor is reported with its name, and the caller gets null.
ulpLibStmtNode* sFindCursor(ulpLibConnNode* aConn, ulpSqlstmt* aStmt) {
  ulpLibStmtNode* sNode = ulpLibStLookupCur(&aConn->mCursorHashTab, aStmt->curname);
  if (sNode == nullptr) {
    ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), ULP_SQLCODE_CUR_NOT_EXIST, false,
                     ulpERR_ABORT_CUR_NOT_EXIST, aStmt->curname);
  }
  return sNode;
}

// The connection and the cursor's record; NULL with the outcome of the
// one missing.
ulpLibStmtNode* sResolveCursor(const char* aConnName, ulpSqlstmt* aStmt, ulpLibConnNode** aConn) {
  *aConn = ulpLibResolveConn(aConnName, aStmt);
  // If the connection is missing, the cursor is not looked up, and *aConn is left null.
  return (*aConn == nullptr) ? nullptr : sFindCursor(*aConn, aStmt);
}

}  // namespace

int ulpDeclareCursor(const char* aConnName, ulpSqlstmt* aStmt, void*) {
  ulpLibConnNode* sConn = ulpLibResolveConn(aConnName, aStmt);
  if (sConn == nullptr) {
    return -1;
  }
  // A statement name selects DECLARE ... FOR a prepared statement; without one, the statement's
  // own query text is used.
  return (aStmt->stmtname != nullptr) ? sDeclareOnStmt(sConn, aStmt) : sDeclareOnText(sConn, aStmt);
}

int ulpOpen(const char* aConnName, ulpSqlstmt* aStmt, void*) {
  ulpLibConnNode* sConn = nullptr;
  ulpLibStmtNode* sNode = sResolveCursor(aConnName, aStmt, &sConn);
  if (sNode == nullptr) {
    return -1;
  }
  ulpSetColRowSizeCore(aStmt);
  // An undeclared cursor cannot be opened, even though its record exists.
  if (sNode->mCursorState == ulpCurState_NONE) {
    ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), -1, false, ulpERR_ABORT_CUR_NOT_DECLARED,
                     aStmt->curname);
    return -1;
  }
  // PREPARED and CLOSED records bind unconditionally. BOUND, ATTRSET and EXECUTED records bind
  // again only when the parameters changed. Any other state, such as NEW, is refused.
  switch (sNode->mStmtState) {
    case ulpStmtState_PREPARED:
    case ulpStmtState_CLOSED:
      if (sReprepareIfMarked(sConn, sNode, aStmt) != 0) {
        return -1;
      }
      if (aStmt->numofhostvar > 0 &&
          (sBind(sConn, sNode, sNode->mHstmt, aStmt) != 0 || sParamAttrs(sConn, sNode, sNode->mHstmt, aStmt) != 0)) {
        return -1;
      }
      break;
    case ulpStmtState_BOUND:
    case ulpStmtState_ATTRSET:
    case ulpStmtState_EXECUTED:
      if (sReprepareIfMarked(sConn, sNode, aStmt) != 0) {
        return -1;
      }
      if (aStmt->numofhostvar > 0 && ulpCheckNeedReBindParamCore(sNode, aStmt) == 1) {
        if (sBind(sConn, sNode, sNode->mHstmt, aStmt) != 0) {
          return -1;
        }
        // Inside the rebind branch, the parameter attributes are set again only if the core
        // reports that they changed.
        if (ulpCheckNeedReSetStmtAttrCore(sNode, aStmt) == 1 && sParamAttrs(sConn, sNode, sNode->mHstmt, aStmt) != 0) {
          return -1;
        }
      }
      break;
    default:
      ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), -1, false, ulpERR_ABORT_STMT_NOT_PREPARED,
                       sNode->mStmtName);
      return -1;
  }
  // Only a successful execution moves the cursor to OPENED; a failure leaves its state as it was.
  if (ulpExecuteCore(sConn, sNode, aStmt, sNode->mHstmt) != 0) {
    return -1;
  }
  sNode->mCursorState = ulpCurState_OPENED;
  return 0;
}

int ulpFetch(const char* aConnName, ulpSqlstmt* aStmt, void*) {
  ulpLibConnNode* sConn = nullptr;
  ulpLibStmtNode* sNode = sResolveCursor(aConnName, aStmt, &sConn);
  if (sNode == nullptr) {
    return -1;
  }
  ulpSetColRowSizeCore(aStmt);
  // FETCH needs an OPEN first; DECLARED or NONE is refused.
  if (sNode->mCursorState != ulpCurState_OPENED && sNode->mCursorState != ulpCurState_FETCHED) {
    ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), -1, false, ulpERR_ABORT_CUR_NOT_OPENED);
    return -1;
  }
  // The record must hold bindings from an execution before rows can be fetched.
  if (!ulpIsBoundState(sNode->mStmtState)) {
    ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), -1, false, ulpERR_ABORT_STMT_NOT_EXECUTED,
                     sNode->mStmtName);
    return -1;
  }
  // Only the column bindings are checked, and row attributes are set again only after such a
  // rebind.
  if (aStmt->numofhostvar > 0 && ulpCheckNeedReBindColCore(sNode, aStmt) == 1) {
    if (sBind(sConn, sNode, sNode->mHstmt, aStmt) != 0) {
      return -1;
    }
    if (ulpCheckNeedReSetStmtAttrCore(sNode, aStmt) == 1 && sRowAttrs(sConn, sNode, sNode->mHstmt, aStmt) != 0) {
      return -1;
    }
  }
  // The rows-fetched pointer is set on the first fetch after an OPEN; later fetches in state
  // FETCHED reuse it.
  if (sNode->mCursorState != ulpCurState_FETCHED) {
    SQLRETURN sRc = SQLSetStmtAttr(sNode->mHstmt, SQL_ATTR_ROWS_FETCHED_PTR, &sNode->mRowsFetched, 0);
    if (ulpCliFailed(sRc)) {
      ulpStmtCliOutcome(sConn, sNode->mHstmt, sRc, aStmt, ULP_CLI_KIND_GENERAL);
      return -1;
    }
  }
  struct Scroll {
    SQLSMALLINT mOrientation;
    bool mOffset;
  };
  // Indexed by scrollcur. Index 0 uses plain SQLFetch. Only 6 and 7 pass sqlinfo as the offset; 5
  // fetches relative with offset 0. Example: scrollcur 7 becomes SQL_FETCH_ABSOLUTE with offset
  // sqlinfo.
  static const Scroll sScrolls[8] = {{0, false},
                                     {SQL_FETCH_FIRST, false},
                                     {SQL_FETCH_PRIOR, false},
                                     {SQL_FETCH_NEXT, false},
                                     {SQL_FETCH_LAST, false},
                                     {SQL_FETCH_RELATIVE, false},
                                     {SQL_FETCH_RELATIVE, true},
                                     {SQL_FETCH_ABSOLUTE, true}};
  ACE_ASSERT(aStmt->scrollcur >= 0 && aStmt->scrollcur <= 7);
  SQLRETURN sRc = SQL_SUCCESS;
  if (aStmt->scrollcur == 0) {
    sRc = SQLFetch(sNode->mHstmt);
  } else {
    const Scroll& sScroll = sScrolls[aStmt->scrollcur];
    sRc = SQLFetchScroll(sNode->mHstmt, sScroll.mOrientation, sScroll.mOffset ? aStmt->sqlinfo : 0);
  }
  // VARCHAR lengths are copied whatever the fetch returned, before the outcome is set.
  ulpCopyVarcharLen(aStmt);
  ulpStmtCliOutcome(sConn, sNode->mHstmt, sRc, aStmt, ULP_CLI_KIND_NO_ROWCOUNT);
  // With the NOT_NULL_PAD option at 1, SQLSTATE 22002 is turned into success, so the row counts as
  // fetched.
  if (ulpIs22002(ulpStmtState(aStmt)) && gUlpLibOption[ULP_OPT_NOT_NULL_PAD] == 1) {
    sRc = SQL_SUCCESS;
    ulpSetSuccessInfo(aStmt);
  }
  // sqlerrd[2] gets the rows-fetched count even when the fetch failed.
  ulpStmtCa(aStmt)->sqlerrd[2] = static_cast<int>(sNode->mRowsFetched);
  if (ulpCliFailed(sRc)) {
    return -1;
  }
  // Only a successful fetch moves the cursor to FETCHED.
  sNode->mCursorState = ulpCurState_FETCHED;
  return 0;
}

int ulpClose(const char* aConnName, ulpSqlstmt* aStmt, void*) {
  ulpLibConnNode* sConn = nullptr;
  ulpLibStmtNode* sNode = sResolveCursor(aConnName, aStmt, &sConn);
  if (sNode == nullptr) {
    return -1;
  }
  // CLOSE keeps the record and its cursor link; only the cursor is closed.
  if (ulpCloseStmtCore(sConn, sNode, sNode->mHstmt, ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt)) != 0) {
    return -1;
  }
  ulpSetSuccessInfo(aStmt);
  return 0;
}

int ulpCloseRelease(const char* aConnName, ulpSqlstmt* aStmt, void*) {
  ulpLibConnNode* sConn = nullptr;
  ulpLibStmtNode* sNode = sResolveCursor(aConnName, aStmt, &sConn);
  if (sNode == nullptr) {
    return -1;
  }
  // A named statement's record is only closed, so it stays usable under its name. A cursor-only
  // record loses its handle, and mHstmt is set to null.
  if (sNode->mStmtName[0] != '\0') {
    if (ulpCloseStmtCore(sConn, sNode, sNode->mHstmt, ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt)) != 0) {
      return -1;
    }
  } else {
    SQLRETURN sRc = SQLFreeStmt(sNode->mHstmt, SQL_DROP);
    if (ulpCliFailed(sRc)) {
      ulpStmtCliOutcome(sConn, sNode->mHstmt, sRc, aStmt, ULP_CLI_KIND_GENERAL);
      return -1;
    }
    sNode->mHstmt = nullptr;
  }
  (void)ulpLibStDeleteCur(&sConn->mCursorHashTab, aStmt->curname);
  // In both cases the cursor name is unlinked before success is reported.
  ulpSetSuccessInfo(aStmt);
  return 0;
}
