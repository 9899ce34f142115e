// Execution, the SELECT INTO fetch, closing, fail-over marking, the date
// format and the recording of CLI outcomes.
#include <cstdint>
#include <cstring>

#include "acpCStr.h"
#include "acpEnv.h"
#include "acpMem.h"
#include "ulpLibCore.h"
#include "ulpLibUtil.h"
#include "ulpLibError.h"

namespace {


// Copies at most aCapacity - 1 characters and always terminates, so aCapacity must be at least 1;
// with capacity 6 a SQLSTATE keeps its five characters plus the terminator.
void sCopyText(char* aTarget, acp_size_t aCapacity, const char* aSource) {
  acp_size_t sLen = acpCStrLen(aSource, aCapacity - 1);
  std::memcpy(aTarget, aSource, sLen);
  aTarget[sLen] = '\0';
}

// The status array of an array execution: the caller's, or a temporary one
// (freed by sStatusDone). Refuses an array size of 0 without a caller's
// array (row 86) instead of asking the allocator for 0 bytes.
struct StatusArray {
  // Points either at the caller's statusptr or at a calloc'd block; only the second kind is freed,
  // as mTemporary records.
  acp_uint16_t* mArray = nullptr;
  bool mTemporary = false;
};

// Must run before the execution, because the CLI writes one status per row into this array while
// it executes. When it returns -1 the outcome is already recorded and a temporary array may
// already exist, which the caller releases with sStatusFree.
int sStatusBegin(ulpLibConnNode* aConn, ulpSqlstmt* aStmt, SQLHSTMT aHstmt, acp_uint32_t aArrSize,
                 StatusArray* aStatus) {
  if (aStmt->statusptr != nullptr) {
    aStatus->mArray = static_cast<acp_uint16_t*>(aStmt->statusptr);
  } else {
    if (aArrSize == 0) {
      ulpSetRowOutcome(aStmt->sqlcaerr, aStmt->sqlcodeerr, *aStmt->sqlstateerr,
                       static_cast<int>(ulpERR_ABORT_FOR_ITER_ZERO >> 12), false, ulpERR_ABORT_FOR_ITER_ZERO);
      return -1;
    }
    void* sMem = nullptr;
    if (acpMemCalloc(&sMem, aArrSize, sizeof(acp_uint16_t)) != ACP_RC_SUCCESS) {
      ulpFatal(ulpERR_ABORT_Memory_Alloc_Error, __FILE__, __LINE__);
    }
    aStatus->mArray = static_cast<acp_uint16_t*>(sMem);
    aStatus->mTemporary = true;
  }
  if (aStmt->errcodeptr != nullptr) {
    // Each row's error code starts at 0, so rows without a diagnostic record still read 0 after
    // ulpGetOnerrErrCodeCore; the caller's array must hold aArrSize ints.
    std::memset(aStmt->errcodeptr, 0, sizeof(int) * aArrSize);
  }
  SQLRETURN sRc = SQLSetStmtAttr(aHstmt, SQL_ATTR_PARAM_STATUS_PTR, aStatus->mArray, 0);
  if (ulpCliFailed(sRc)) {
    ulpSetErrorInfo4CLI(aConn, aHstmt, sRc, aStmt->sqlcaerr, aStmt->sqlcodeerr, *aStmt->sqlstateerr,
                        ULP_CLI_KIND_GENERAL);
    return -1;
  }
  return 0;
}

// Can be called on a fresh or an already freed StatusArray, since it frees only a temporary array
// and resets both fields; sRun relies on this and calls it on every exit path.
void sStatusFree(StatusArray* aStatus) {
  if (aStatus->mTemporary) {
    acpMemFree(aStatus->mArray);
  }
  aStatus->mArray = nullptr;
  aStatus->mTemporary = false;
}

// Rows that succeeded into sqlerrd[3], then the status pointer taken back.
int sStatusEnd(ulpLibConnNode* aConn, ulpSqlstmt* aStmt, SQLHSTMT aHstmt, SQLRETURN aExecRc, acp_uint32_t aArrSize,
               bool aAtomic, StatusArray* aStatus) {
  // An atomic run counts as one unit: 1 when the whole execution returned SQL_SUCCESS, otherwise
  // 0. A non-atomic run counts the rows whose status is SQL_ROW_SUCCESS or
  // SQL_ROW_SUCCESS_WITH_INFO, but a status of 1 anywhere resets the count to 0 and ends the scan.
  // For example, SUCCESS, SUCCESS, ERROR gives 2.
  int sDone = 0;
  if (aAtomic) {
    sDone = (aExecRc == SQL_SUCCESS) ? 1 : 0;
  } else {
    for (acp_uint32_t i = 0; i < aArrSize; ++i) {
      acp_uint16_t sRow = aStatus->mArray[i];
      if (sRow == 1) {
        sDone = 0;
        break;
      }
      if (sRow == SQL_ROW_SUCCESS || sRow == SQL_ROW_SUCCESS_WITH_INFO) {
        ++sDone;
      }
    }
  }
  // This is written after ulpSetErrorInfo4CLI in sRun, because that call's success and no-data
  // paths zero sqlerrd[3].
  aStmt->sqlcaerr->sqlerrd[3] = sDone;
  // The status pointer is taken back because the temporary array is freed right after this
  // returns; if it stayed set, the statement would keep an address that the next execution writes
  // into.
  SQLRETURN sRc = SQLSetStmtAttr(aHstmt, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
  if (ulpCliFailed(sRc)) {
    ulpSetErrorInfo4CLI(aConn, aHstmt, sRc, aStmt->sqlcaerr, aStmt->sqlcodeerr, *aStmt->sqlstateerr,
                        ULP_CLI_KIND_GENERAL);
    return -1;
  }
  return 0;
}

// The common run of ulpExecuteCore and ulpExecDirectCore.
int sRun(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, ulpSqlstmt* aStmt, SQLHSTMT aHstmt, const char* aText,
         bool aUseArray, acp_uint32_t aArrSize, bool aAtomic, unsigned aKind) {
  StatusArray sStatus;
  if (aUseArray && sStatusBegin(aConn, aStmt, aHstmt, aArrSize, &sStatus) != 0) {
    sStatusFree(&sStatus);
    return -1;
  }
  // Only a prepared execution (no text) that has a statement record has recorded input bindings to
  // check.
  if (aText == nullptr && aNode != nullptr) {
    // A negative indicator below -3 means nothing to the CLI: refuse it
    // before the server sees it.
    for (acp_uint16_t i = 0; i < aNode->mInCount; ++i) {
      const SQLINTEGER* sInd = static_cast<const SQLINTEGER*>(aNode->mInBinds[i].mIndAddr);
      if (sInd != nullptr && *sInd < -3) {
        ulpSetRowOutcome(aStmt->sqlcaerr, aStmt->sqlcodeerr, *aStmt->sqlstateerr, -1, true,
                         ulpERR_ABORT_INVALID_INDICATOR);
        sStatusFree(&sStatus);
        return -1;
      }
    }
  }
  SQLRETURN sRc = (aText == nullptr)
                      ? SQLExecute(aHstmt)
                      : SQLExecDirect(aHstmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(aText)), SQL_NTS);
  // The per-row native codes are read from the diagnostic records before ulpSetErrorInfo4CLI
  // records the outcome. This happens only when the caller supplied errcodeptr and the CLI
  // reported an error or info.
  if (aStmt->errcodeptr != nullptr && (sRc == SQL_ERROR || sRc == SQL_SUCCESS_WITH_INFO)) {
    if (ulpGetOnerrErrCodeCore(aConn, aStmt, aHstmt, static_cast<int*>(aStmt->errcodeptr)) != 0) {
      sStatusFree(&sStatus);
      return -1;
    }
  }
  // The outcome is written even for failures; sRecorded is -1 only when the row count could not be
  // read or the connection turned out to be missing.
  int sRecorded = ulpSetErrorInfo4CLI(aConn, aHstmt, sRc, aStmt->sqlcaerr, aStmt->sqlcodeerr, *aStmt->sqlstateerr,
                                      aKind);
  if (aUseArray) {
    int sEnd = sStatusEnd(aConn, aStmt, aHstmt, sRc, aArrSize, aAtomic, &sStatus);
    sStatusFree(&sStatus);
    if (sEnd != 0) {
      return -1;
    }
  } else {
    aStmt->sqlcaerr->sqlerrd[3] = 0;
  }
  // SQL_SUCCESS, SQL_SUCCESS_WITH_INFO and SQL_NO_DATA take this branch, so an update that touched
  // no rows still returns 0.
  if (sRc != SQL_ERROR && sRc != SQL_INVALID_HANDLE && sRc != SQL_NEED_DATA) {
    // The row count could not be read: the outcome already says -1.
    return (sRecorded == 0) ? 0 : -1;
  }
  // sDiagnostics turns a fail-over report into the negated fail-over native code; every prepared
  // statement of the connection is then marked for re-preparing.
  if (*aStmt->sqlcodeerr == -ULP_NATIVE_FAILOVER_SUCCESS) {
    ulpSetFailoverFlag(aConn);
  }
  return -1;
}

// ulpExecuteCore passes ulpStmtType_EXECUTE_DML as aOther, so an EXECUTE_DML or DIRECT_DML
// statement reads its affected-row count into sqlerrd[2], and any other type gets 0 there.
unsigned sCountKind(acp_uint32_t aType, acp_uint32_t aOther) {
  return (aType == ulpStmtType_DIRECT_DML || aType == aOther) ? ULP_CLI_KIND_ROWCOUNT : ULP_CLI_KIND_NO_ROWCOUNT;
}

}  // namespace

// ---------------------------------------------------------------------------
// Execution

int ulpExecuteCore(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, ulpSqlstmt* aStmt, SQLHSTMT aHstmt) {
  // DIRECT_SELECT and OPEN never run as arrays, even when the record holds arrays; the array size
  // and the atomic flag come from the record.
  bool sUseArray = aNode->mIsArr == 1 && aStmt->stmttype != ulpStmtType_DIRECT_SELECT &&
                   aStmt->stmttype != ulpStmtType_OPEN;
  int sRc = sRun(aConn, aNode, aStmt, aHstmt, nullptr, sUseArray, aNode->mArrSize, aNode->mIsAtomic != 0,
                 sCountKind(aStmt->stmttype, ulpStmtType_EXECUTE_DML));
  if (sRc == 0) {
    aNode->mStmtState = ulpStmtState_EXECUTED;
  }
  return sRc;
}

int ulpExecDirectCore(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, ulpSqlstmt* aStmt, SQLHSTMT aHstmt,
                      const char* aText) {
  // Here the array settings come from aStmt, because aNode may be nullptr; EXEC_IMMEDIATE and
  // DIRECT_SELECT never use an array.
  bool sUseArray = aStmt->isarr == 1 && aStmt->stmttype != ulpStmtType_EXEC_IMMEDIATE &&
                   aStmt->stmttype != ulpStmtType_DIRECT_SELECT;
  int sRc = sRun(aConn, aNode, aStmt, aHstmt, aText, sUseArray, aStmt->arrsize, aStmt->isatomic == 1,
                 sCountKind(aStmt->stmttype, ulpStmtType_EXEC_IMMEDIATE));
  if (sRc == 0 && aNode != nullptr) {
    // After a direct execution the record is NEW again, which is the state ulpSetFailoverFlag
    // skips.
    aNode->mStmtState = ulpStmtState_NEW;
  }
  return sRc;
}

// Row numbers in the diagnostic records map to zero-based slots: a record for row 3 with native
// 1234 sets aErrCodes[2] = 1234. Records for row 0, rows past arrsize, or field reads that
// returned anything other than SQL_SUCCESS are skipped; a failing read records the outcome and
// returns -1.
int ulpGetOnerrErrCodeCore(ulpLibConnNode* aConn, ulpSqlstmt* aStmt, SQLHSTMT aHstmt, int* aErrCodes) {
  SQLINTEGER sCount = 0;
  SQLRETURN sRc = SQLGetDiagField(SQL_HANDLE_STMT, aHstmt, 0, SQL_DIAG_NUMBER, &sCount, 0, nullptr);
  if (ulpCliFailed(sRc)) {
    ulpSetErrorInfo4CLI(aConn, aHstmt, sRc, aStmt->sqlcaerr, aStmt->sqlcodeerr, *aStmt->sqlstateerr,
                        ULP_CLI_KIND_NO_ROWCOUNT);
    return -1;
  }
  for (SQLINTEGER n = 1; n <= sCount; ++n) {
    SQLINTEGER sRow = 0;
    SQLINTEGER sNative = 0;
    sRc = SQLGetDiagField(SQL_HANDLE_STMT, aHstmt, static_cast<SQLSMALLINT>(n), SQL_DIAG_ROW_NUMBER, &sRow, 0,
                          nullptr);
    if (!ulpCliFailed(sRc)) {
      sRc = SQLGetDiagField(SQL_HANDLE_STMT, aHstmt, static_cast<SQLSMALLINT>(n), SQL_DIAG_NATIVE, &sNative, 0,
                            nullptr);
    }
    if (ulpCliFailed(sRc)) {
      ulpSetErrorInfo4CLI(aConn, aHstmt, sRc, aStmt->sqlcaerr, aStmt->sqlcodeerr, *aStmt->sqlstateerr,
                          ULP_CLI_KIND_NO_ROWCOUNT);
      return -1;
    }
    if (sRc == SQL_SUCCESS && sRow >= 1 && static_cast<acp_uint32_t>(sRow) <= aStmt->arrsize) {
      aErrCodes[sRow - 1] = sNative;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Fetching and closing

void ulpCopyVarcharLen(ulpSqlstmt* aStmt) {
  for (acp_uint16_t i = 0; i < aStmt->numofhostvar; ++i) {
    ulpHostVar* sVar = &aStmt->hostvalue[i];
    if ((sVar->mType == ulpHostType_VARCHAR || sVar->mType == ulpHostType_NVARCHAR) && sVar->mVcInd != nullptr &&
        sVar->mHostInd != nullptr) {
      *sVar->mVcInd = *sVar->mHostInd;
    }
  }
}

// Fetches one row for a SELECT INTO, then tries a second fetch to prove there was only one. The
// rows fetched go to sFetched through SQL_ATTR_ROWS_FETCHED_PTR; the row status pointer is cleared
// first, so no earlier per-row status array is written.
int ulpFetchCore(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, SQLHSTMT aHstmt, ulpSqlca* aSqlca,
                 ulpSqlcode* aSqlcode, char* aSqlstate) {
  SQLULEN sFetched = 0;
  SQLRETURN sRc = SQLSetStmtAttr(aHstmt, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
  if (!ulpCliFailed(sRc)) {
    sRc = SQLSetStmtAttr(aHstmt, SQL_ATTR_ROWS_FETCHED_PTR, &sFetched, 0);
  }
  if (ulpCliFailed(sRc)) {
    ulpSetErrorInfo4CLI(aConn, aHstmt, sRc, aSqlca, aSqlcode, aSqlstate, ULP_CLI_KIND_GENERAL);
    return -1;
  }
  sRc = SQLFetch(aHstmt);
  ulpSetErrorInfo4CLI(aConn, aHstmt, sRc, aSqlca, aSqlcode, aSqlstate, ULP_CLI_KIND_NO_ROWCOUNT);
  // SQLSTATE 22002 means a NULL was fetched into a variable that has no indicator; when
  // ULP_OPT_NOT_NULL_PAD is 1 this counts as a success.
  if (ulpIs22002(aSqlstate) && gUlpLibOption[ULP_OPT_NOT_NULL_PAD] == 1) {
    sRc = SQL_SUCCESS;
    ulpSetErrorInfo4PCOMP(aSqlca, aSqlcode, aSqlstate, "Execute successfully", 0, "00000");
  }
  // Set after the outcome calls, because ulpSetErrorInfo4PCOMP zeroes sqlerrd[2].
  aSqlca->sqlerrd[2] = static_cast<int>(sFetched);
  if (ulpCliFailed(sRc)) {
    if (*aSqlcode == -ULP_NATIVE_FAILOVER_SUCCESS) {
      ulpSetFailoverFlag(aConn);
    }
    return -1;
  }
  if (aNode != nullptr) {
    aNode->mCursorState = ulpCurState_FETCHED;
  }
  // SQL_NO_DATA (100) lands here: there was no row, SQLCODE 100 is already recorded, and no second
  // fetch is made.
  if (sRc > SQL_SUCCESS_WITH_INFO) {
    return 0;
  }
  // One row was expected: a second one is an error.
  sRc = SQLFetch(aHstmt);
  if (sRc == SQL_NO_DATA) {
    return 0;
  }
  if (sRc == SQL_SUCCESS || sRc == SQL_SUCCESS_WITH_INFO) {
    ulpSetRowOutcome(aSqlca, aSqlcode, aSqlstate, static_cast<int>(ulpERR_ABORT_TOO_MANY_ROWS >> 12), true,
                     ulpERR_ABORT_TOO_MANY_ROWS);
    // Restored because ulpSetRowOutcome zeroes sqlerrd[2]; the count still reports the first
    // fetch.
    aSqlca->sqlerrd[2] = static_cast<int>(sFetched);
    return -1;
  }
  // The second fetch failed, and its own diagnostics replace the first fetch's outcome.
  ulpSetErrorInfo4CLI(aConn, aHstmt, sRc, aSqlca, aSqlcode, aSqlstate, ULP_CLI_KIND_NO_ROWCOUNT);
  if (*aSqlcode == -ULP_NATIVE_FAILOVER_SUCCESS) {
    ulpSetFailoverFlag(aConn);
  }
  // A 22002 on the second fetch means a second row was there, so with ULP_OPT_NOT_NULL_PAD set it
  // is reported as too many rows, with SQLCODE -1 and an empty SQLSTATE.
  if (ulpIs22002(aSqlstate) && gUlpLibOption[ULP_OPT_NOT_NULL_PAD] == 1) {
    ulpSetRowOutcome(aSqlca, aSqlcode, aSqlstate, -1, true, ulpERR_ABORT_TOO_MANY_ROWS);
    aSqlca->sqlerrd[2] = static_cast<int>(sFetched);
  }
  return -1;
}

// SQL_CLOSE closes the cursor but keeps the statement handle. Only after that succeeds is the
// record reset: both states become CLOSED, the array and struct flags are cleared and the binding
// arrays are freed.
int ulpCloseStmtCore(ulpLibConnNode* aConn, ulpLibStmtNode* aNode, SQLHSTMT aHstmt, ulpSqlca* aSqlca,
                     ulpSqlcode* aSqlcode, char* aSqlstate) {
  SQLRETURN sRc = SQLFreeStmt(aHstmt, SQL_CLOSE);
  if (ulpCliFailed(sRc)) {
    ulpSetErrorInfo4CLI(aConn, aHstmt, sRc, aSqlca, aSqlcode, aSqlstate, ULP_CLI_KIND_GENERAL);
    return -1;
  }
  if (aNode != nullptr) {
    aNode->mStmtState = ulpStmtState_CLOSED;
    aNode->mCursorState = ulpCurState_CLOSED;
    aNode->mIsArr = 0;
    aNode->mIsStruct = 0;
    ulpLibCoreFreeBinds(aNode);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Fail-over and the date format

void ulpSetFailoverFlag(ulpLibConnNode* aConn) {
  // Walks the unnamed statements, the statement hash and the cursor hash; only records past NEW
  // that hold query text are marked.
  for (ulpLibStmtNode* sNode = aConn->mUnnamedStmtList.mHead; sNode != nullptr; sNode = sNode->mNext) {
    if (sNode->mStmtState != ulpStmtState_NEW && sNode->mQueryStr != nullptr) {
      sNode->mNeedReprepare = 1;
    }
  }
  for (acp_uint32_t i = 0; i < ULP_STMT_BUCKETS; ++i) {
    for (ulpLibStmtNode* sNode = aConn->mStmtHashTab.mTable[i].mList; sNode != nullptr; sNode = sNode->mNext) {
      if (sNode->mStmtState != ulpStmtState_NEW && sNode->mQueryStr != nullptr) {
        sNode->mNeedReprepare = 1;
        // Only statements that carry a cursor name also have their cursor closed here.
        if (sNode->mCursorName[0] != '\0') {
          (void)SQLFreeStmt(sNode->mHstmt, SQL_CLOSE);
        }
      }
    }
    // The cursor table chains through mCurNext, not mNext; only cursors declared without a
    // statement name are closed and marked in this loop.
    for (ulpLibStmtNode* sNode = aConn->mCursorHashTab.mTable[i].mList; sNode != nullptr; sNode = sNode->mCurNext) {
      if (sNode->mStmtName[0] == '\0' && sNode->mCursorState != ulpCurState_NONE && sNode->mQueryStr != nullptr) {
        (void)SQLFreeStmt(sNode->mHstmt, SQL_CLOSE);
        sNode->mNeedReprepare = 1;
      }
    }
  }
  aConn->mNeedReprepare = 0;
}

int ulpSetDateFmtCore(ulpLibConnNode* aConn) {
  acp_char_t* sFormat = nullptr;
  // An unset variable leaves the connection's date format untouched and counts as success; only
  // SQL_SUCCESS from the CLI counts, so SQL_SUCCESS_WITH_INFO also gives -1.
  if (acpEnvGet("VUVUZURE_DATE_FORMAT", &sFormat) != ACP_RC_SUCCESS || sFormat == nullptr) {
    return 0;
  }
  SQLRETURN sRc = SQLSetConnectAttr(aConn->mHdbc, VUVUZURE_ATTR_DATE_FORMAT, sFormat, SQL_NTS);
  return (sRc == SQL_SUCCESS) ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Outcomes of CLI calls

void ulpSetNotConnected(ulpSqlca* aSqlca, ulpSqlcode* aSqlcode, char* aSqlstate, const char* aName) {
  // -2 is one of ulpSetErrorInfo4PCOMP's fixed codes, so both sqlca.sqlcode and the SQLCODE become
  // -2; aName fills the row's placeholder.
  ulpSetRowOutcome(aSqlca, aSqlcode, aSqlstate, -2, false, ulpERR_ABORT_NOT_CONNECTED, aName);
}

namespace {

// Only kind 1 reads a count; every other kind sets sqlerrd[2] to 0.
int sRowCount(SQLHSTMT aHstmt, ulpSqlca* aSqlca, unsigned aKind) {
  if (aKind != ULP_CLI_KIND_ROWCOUNT) {
    aSqlca->sqlerrd[2] = 0;
    return 0;
  }
  // The client gives the affected rows as a 64-bit count.
  SQLBIGINT sRows = 0;
  SQLRETURN sRc = SQLGetStmtAttr(aHstmt, VUVUZURE_STMT_ATTR_ROW_COUNT, &sRows, 0, nullptr);
  if (ulpCliFailed(sRc)) {
    // On a failing read only sqlca.sqlcode becomes -1; the message already in sqlerrmc stays, and
    // sqlerrml is recomputed from it, capped at 2047.
    aSqlca->sqlcode = -1;
    aSqlca->sqlerrd[2] = 0;
    aSqlca->sqlerrm.sqlerrml = static_cast<short>(acpCStrLen(aSqlca->sqlerrm.sqlerrmc, 2047));
    return -1;
  }
  aSqlca->sqlerrd[2] = static_cast<int>(sRows);
  return 0;
}

// The diagnostic path: SQLSTATE, message and native code of the first record
// (a fail-over report wins), SQLCODE made negative.
int sDiagnostics(ulpLibConnNode* aConn, SQLHSTMT aHstmt, ulpSqlca* aSqlca, ulpSqlcode* aSqlcode, char* aSqlstate) {
  bool sFound = false;
  if (aHstmt != nullptr) {
    // Reads records 1, 2, and so on until SQLGetDiagRec stops returning data. The first record
    // fills the outcome, and a later one replaces it only if its native code is the fail-over
    // code, which also ends the loop; records with natives 1234 and then the fail-over code report
    // the fail-over.
    for (SQLSMALLINT n = 1;; ++n) {
      SQLCHAR sState[6] = {};
      SQLINTEGER sNative = 0;
      SQLCHAR sMessage[2048] = {};
      SQLSMALLINT sLength = 0;
      SQLRETURN sRc = SQLGetDiagRec(SQL_HANDLE_STMT, aHstmt, n, sState, &sNative, sMessage, sizeof(sMessage), &sLength);
      if (sRc != SQL_SUCCESS && sRc != SQL_SUCCESS_WITH_INFO) {
        break;
      }
      bool sFailover = (sNative == ULP_NATIVE_FAILOVER_SUCCESS);
      if (!sFound || sFailover) {
        sCopyText(aSqlstate, 6, reinterpret_cast<char*>(sState));
        sCopyText(aSqlca->sqlerrm.sqlerrmc, sizeof(aSqlca->sqlerrm.sqlerrmc), reinterpret_cast<char*>(sMessage));
        aSqlca->sqlerrm.sqlerrml = sLength;
        *aSqlcode = sNative;
        sFound = true;
      }
      if (sFailover) {
        break;
      }
    }
  } else {
    // Without a statement handle, the connection's first record is read straight into the caller's
    // buffers, so aSqlstate must hold six bytes.
    SQLSMALLINT sLength = 0;
    SQLRETURN sRc = SQLGetDiagRec(SQL_HANDLE_DBC, aConn->mHdbc, 1, reinterpret_cast<SQLCHAR*>(aSqlstate), aSqlcode,
                                  reinterpret_cast<SQLCHAR*>(aSqlca->sqlerrm.sqlerrmc),
                                  sizeof(aSqlca->sqlerrm.sqlerrmc), &sLength);
    if (sRc == SQL_INVALID_HANDLE) {
      ulpSetNotConnected(aSqlca, aSqlcode, aSqlstate, aConn->mConnName);
      return -1;
    }
    sFound = (sRc == SQL_SUCCESS || sRc == SQL_SUCCESS_WITH_INFO);
    if (sFound) {
      aSqlca->sqlerrm.sqlerrml = sLength;
    }
  }
  // Mapping examples: native 1234 gives SQLCODE -1234, native 0 gives -1, and the fail-over code
  // gives its negation and sets the connection's mNeedReprepare.
  if (!sFound) {
    // No record: say nothing rather than repeat an earlier statement's text.
    aSqlstate[0] = '\0';
    aSqlca->sqlerrm.sqlerrmc[0] = '\0';
    aSqlca->sqlerrm.sqlerrml = 0;
    *aSqlcode = -1;
  } else if (*aSqlcode == 0) {
    *aSqlcode = -1;
  } else if (*aSqlcode == ULP_NATIVE_FAILOVER_SUCCESS) {
    aConn->mNeedReprepare = 1;
    *aSqlcode = -ULP_NATIVE_FAILOVER_SUCCESS;
  } else {
    *aSqlcode = -*aSqlcode;
  }
  aSqlca->sqlerrd[2] = 0;
  return 0;
}

}  // namespace

int ulpSetErrorInfo4CLI(ulpLibConnNode* aConn, SQLHSTMT aHstmt, int aRc, ulpSqlca* aSqlca, ulpSqlcode* aSqlcode,
                        char* aSqlstate, unsigned aKind) {
  // The raw aRc is stored first; the success, no-data and not-connected paths overwrite it, while
  // the diagnostic path leaves it there, for example SQL_ERROR.
  aSqlca->sqlcode = static_cast<SQLRETURN>(aRc);
  switch (aRc) {
    case SQL_SUCCESS:
      ulpSetErrorInfo4PCOMP(aSqlca, aSqlcode, aSqlstate, "Execute successfully", 0, "00000");
      return sRowCount(aHstmt, aSqlca, aKind);
    case SQL_SUCCESS_WITH_INFO:
      // Allocation calls (kind 3) skip SQLError and take the diagnostic path. When SQLError fails
      // without an invalid handle, 0 is returned with only sqlca.sqlcode set to 1 and the rest of
      // the outcome unchanged.
      if (aKind != ULP_CLI_KIND_ALLOC) {
        SQLSMALLINT sLength = 0;
        SQLRETURN sRc = SQLError(aConn->mHenv, aConn->mHdbc, aHstmt, reinterpret_cast<SQLCHAR*>(aSqlstate), aSqlcode,
                                 reinterpret_cast<SQLCHAR*>(aSqlca->sqlerrm.sqlerrmc),
                                 sizeof(aSqlca->sqlerrm.sqlerrmc), &sLength);
        if (sRc == SQL_SUCCESS || sRc == SQL_SUCCESS_WITH_INFO) {
          aSqlca->sqlerrm.sqlerrml = sLength;
          *aSqlcode = 1;
          return sRowCount(aHstmt, aSqlca, aKind);
        }
        if (sRc == SQL_INVALID_HANDLE) {
          ulpSetNotConnected(aSqlca, aSqlcode, aSqlstate, aConn->mConnName);
          aSqlca->sqlcode = -2;
          return -1;
        }
        return 0;
      }
      return sDiagnostics(aConn, aHstmt, aSqlca, aSqlcode, aSqlstate);
    case SQL_NO_DATA:
      // For kinds 2 and 3, SQL_NO_DATA is reported from the diagnostic records like an error.
      if (aKind == ULP_CLI_KIND_NO_ROWCOUNT || aKind == ULP_CLI_KIND_ROWCOUNT) {
        ulpSetErrorInfo4PCOMP(aSqlca, aSqlcode, aSqlstate, "Not found data", 100, "02000");
        return sRowCount(aHstmt, aSqlca, aKind);
      }
      return sDiagnostics(aConn, aHstmt, aSqlca, aSqlcode, aSqlstate);
    case SQL_INVALID_HANDLE:
      ulpSetNotConnected(aSqlca, aSqlcode, aSqlstate, aConn->mConnName);
      return -1;
    default:
      return sDiagnostics(aConn, aHstmt, aSqlca, aSqlcode, aSqlstate);
  }
}

// Uses the connection's own statement handle. aText must already be terminated and hold 2048
// bytes: its current length is capped at 2047 and the message fills what is left, so 2000
// characters already there leave room for 47 more.
int ulpGetConnErrorMsg(ulpLibConnNode* aConn, char* aText) {
  SQLCHAR sState[6] = {};
  SQLINTEGER sNative = 0;
  SQLCHAR sMessage[2048] = {};
  SQLSMALLINT sLength = 0;
  SQLRETURN sRc = SQLError(aConn->mHenv, aConn->mHdbc, aConn->mHstmt, sState, &sNative, sMessage, sizeof(sMessage),
                           &sLength);
  if (ulpCliFailed(sRc)) {
    return -1;
  }
  acp_size_t sHave = acpCStrLen(aText, 2047);
  sCopyText(aText + sHave, 2048 - sHave, reinterpret_cast<char*>(sMessage));
  return 0;
}
