/*
 * A scripted fake of the client's SQL entry points. Each extern "C" function appends a line to
 * gFake.mLog, then sCall pops the next Answer queued for its operation name, copies that answer's
 * diagnostics onto the handle and returns its code (SQL_SUCCESS when nothing is queued). Handles
 * are heap Handle objects tracked in sLiveHandles and counted in gFake.mLive, and freeing one also
 * frees every handle below it. Executing a text that starts with SELECT takes the next queued
 * result set from gFake.mResults, and each fetch pops one row into the columns registered by
 * SQLBindCol. One mutex, sFakeLock, guards the log, the script and the handle set.
 */
#include "UlpFakeCli.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <strings.h>

namespace ulpfake {

// The single shared state: tests fill it and read it, and every entry point below consults it, so
// it persists across tests until reset.
Fake gFake;

// Clears the log, the script and the queued results, and restores a row count of 1 that does not
// fail; mLive and the live handle set are left alone, so handle counts carry over between tests.
void Fake::reset() {
  mLog.clear();
  mScript.clear();
  mResults.clear();
  mRowCount = 1;
  mRowCountFails = false;
  mXaName.clear();
}

// Appends rather than replaces, so several calls for the same operation queue answers that are
// served in order, each one used once.
void Fake::script(const std::string& aOp, SQLRETURN aRc, std::vector<Diag> aDiags) {
  mScript[aOp].push_back(Answer{aRc, std::move(aDiags)});
}

// First in, first out: an operation with no queue, or an emptied one, gets a default Answer, which
// is SQL_SUCCESS with no diagnostics. It takes no lock itself; sCall holds sFakeLock around it.
Answer Fake::next(const std::string& aOp) {
  auto sIt = mScript.find(aOp);
  if (sIt == mScript.end() || sIt->second.empty()) {
    return Answer{};
  }
  Answer sAnswer = sIt->second.front();
  sIt->second.pop_front();
  return sAnswer;
}

// Counts log lines by prefix, so "Fetch" also counts "FetchScroll 1 0" lines and "Execute" counts
// every "Execute <text>" line; a line shorter than the prefix never matches.
int Fake::count(const std::string& aPrefix) const {
  int sCount = 0;
  for (const std::string& sLine : mLog) {
    if (sLine.compare(0, aPrefix.size(), aPrefix) == 0) {
      ++sCount;
    }
  }
  return sCount;
}

}  // namespace ulpfake

using ulpfake::Answer;
using ulpfake::gFake;
using ulpfake::Handle;

namespace {

// Unchecked cast: every non-null handle passed in must be one that sAlloc created and that has not
// been freed.
Handle* sH(void* aHandle) { return static_cast<Handle*>(aHandle); }

// Both success codes count as success, so a call scripted with SQL_SUCCESS_WITH_INFO still takes
// effect.
bool sOk(SQLRETURN aRc) { return aRc == SQL_SUCCESS || aRc == SQL_SUCCESS_WITH_INFO; }

// Logs the call, takes its scripted answer and leaves its diagnostics on
// the handle (a call's records replace the earlier ones, as in the core).
std::mutex sFakeLock;  // the threads test calls from eight threads at once

// aOp is the script key and aLine the logged text with its arguments. Diagnostics are replaced
// even by an empty list, so a successful call clears earlier records. With a null handle the
// answer is still consumed but its diagnostics are dropped.
SQLRETURN sCall(void* aHandle, const std::string& aOp, const std::string& aLine) {
  std::lock_guard<std::mutex> sGuard(sFakeLock);
  gFake.mLog.push_back(aLine);
  Answer sAnswer = gFake.next(aOp);
  if (aHandle != nullptr) {
    sH(aHandle)->mDiags = sAnswer.mDiags;
    sH(aHandle)->mErrorRecord = 1;
  }
  return sAnswer.mRc;
}

// Handles created and not yet deleted; sFree deletes only members, so a pointer that is unknown or
// already freed is never deleted.
std::set<Handle*> sLiveHandles;

// Frees a handle and, as the client does, the handles under it.
void sFree(void* aHandle) {
  // A null handle is a no-op and takes no lock.
  if (aHandle == nullptr) {
    return;
  }
  std::lock_guard<std::mutex> sGuard(sFakeLock);
  // Breadth-first collection indexed by position, because push_back during the scan would
  // invalidate iterators. For example, freeing an env first adds its dbcs, then each dbc's
  // statements.
  std::vector<Handle*> sDoomed = {sH(aHandle)};
  for (std::size_t i = 0; i < sDoomed.size(); ++i) {
    for (Handle* sChild : sLiveHandles) {
      if (sChild->mParent == sDoomed[i]) {
        sDoomed.push_back(sChild);
      }
    }
  }
  for (Handle* sDead : sDoomed) {
    // erase returns 1 only for a live handle, so a root that was never tracked is skipped instead
    // of being deleted.
    if (sLiveHandles.erase(sDead) == 1) {
      delete sDead;
      gFake.mLive--;
    }
  }
}

// Allocation is scripted and logged under the same name; on a scripted failure no handle is
// created and *aOut is left untouched. The failure's diagnostics land on the parent, and they are
// dropped for AllocEnv, whose parent is null.
SQLRETURN sAlloc(int aType, void* aParent, void** aOut, const std::string& aOp) {
  SQLRETURN sRc = sCall(aParent, aOp, aOp);
  if (!sOk(sRc)) {
    return sRc;
  }
  Handle* sHandle = new Handle();
  sHandle->mType = aType;
  sHandle->mParent = sH(aParent);
  *aOut = sHandle;
  // The lock is taken again here because sCall released it; the handle is only registered after it
  // is fully set up.
  std::lock_guard<std::mutex> sGuard(sFakeLock);
  sLiveHandles.insert(sHandle);
  gFake.mLive++;
  return sRc;
}

// Case-insensitive check of the first six characters: "select x" counts, but " SELECT" with
// leading space and "WITH ..." do not.
bool sIsQuery(const std::string& aText) { return strncasecmp(aText.c_str(), "SELECT", 6) == 0; }

// Each executed query consumes one queued result set, in queue order. A query with nothing queued
// still opens with no rows, so its first fetch gives SQL_NO_DATA unless a fetch answer is
// scripted. Non-queries clear the rows and close the cursor.
void sStartResult(Handle* aStmt) {
  std::lock_guard<std::mutex> sGuard(sFakeLock);
  aStmt->mResult.clear();
  if (sIsQuery(aStmt->mText) && !gFake.mResults.empty()) {
    aStmt->mResult = gFake.mResults.front();
    gFake.mResults.pop_front();
  }
  aStmt->mOpen = sIsQuery(aStmt->mText);
}

// NULL values set the indicator to SQL_NULL_DATA and leave the target untouched.
void sWriteColumn(const Handle::Col& aCol, const std::optional<std::string>& aValue) {
  if (!aValue.has_value()) {
    if (aCol.mInd != nullptr) {
      *aCol.mInd = SQL_NULL_DATA;
    }
    return;
  }
  const std::string& sText = *aValue;
  switch (aCol.mCType) {
    case SQL_C_CHAR:
    case SQL_C_BINARY: {
      // Copies at most mLength - 1 bytes and then a terminator, for binary too. For example,
      // "hello" into a 4-byte buffer becomes "hel" while the indicator below still reports 5. A
      // buffer length of zero writes nothing.
      if (aCol.mLength > 0) {
        std::size_t sCopy = std::min<std::size_t>(sText.size(), static_cast<std::size_t>(aCol.mLength) - 1);
        std::memcpy(aCol.mTarget, sText.data(), sCopy);
        static_cast<char*>(aCol.mTarget)[sCopy] = '\0';
      }
      break;
    }
    case SQL_C_SLONG:
    case SQL_C_ULONG:
      *static_cast<SQLINTEGER*>(aCol.mTarget) = static_cast<SQLINTEGER>(std::atoll(sText.c_str()));
      break;
    case SQL_C_SSHORT:
    case SQL_C_USHORT:
      *static_cast<SQLSMALLINT*>(aCol.mTarget) = static_cast<SQLSMALLINT>(std::atoi(sText.c_str()));
      break;
    case SQL_C_SBIGINT:
    case SQL_C_UBIGINT:
      *static_cast<SQLBIGINT*>(aCol.mTarget) = std::atoll(sText.c_str());
      break;
    case SQL_C_DOUBLE:
      *static_cast<double*>(aCol.mTarget) = std::atof(sText.c_str());
      break;
    default:
      break;
  }
  // The indicator always gets the full text length, even after a truncated copy or for a C type
  // that was not written.
  if (aCol.mInd != nullptr) {
    *aCol.mInd = static_cast<SQLLEN>(sText.size());
  }
}

SQLRETURN sFetch(Handle* aStmt, const std::string& aLine) {
  bool sScripted = false;
  {
    std::lock_guard<std::mutex> sGuard(sFakeLock);
    // The check must come before sCall, which pops the answer. The count guard keeps operator[]
    // from inserting an empty queue.
    sScripted = gFake.mScript.count("Fetch") != 0 && !gFake.mScript["Fetch"].empty();
  }
  SQLRETURN sRc = sCall(aStmt, "Fetch", aLine);
  // The operator[] lookup inserts a 0 entry when the attribute was never set, which reads as a
  // null pointer here and as 0 in SQLGetStmtAttr later.
  SQLULEN* sFetched = reinterpret_cast<SQLULEN*>(aStmt->mAttrs[SQL_ATTR_ROWS_FETCHED_PTR]);
  if (sFetched != nullptr) {
    *sFetched = 0;
  }
  // A scripted failure returns before any row is consumed, so the same row is still there for the
  // next fetch.
  if (sScripted && !sOk(sRc)) {
    return sRc;
  }
  if (aStmt->mResult.empty()) {
    // With no rows left, the result is SQL_NO_DATA unless an answer was scripted, in which case
    // the scripted code is returned with no row written.
    return sScripted ? sRc : SQL_NO_DATA;
  }
  // A scripted success code such as SQL_SUCCESS_WITH_INFO, with a "22002" record, still delivers
  // this row together with its diagnostics.
  ulpfake::Row sRow = aStmt->mResult.front();
  aStmt->mResult.pop_front();
  for (auto& sEntry : aStmt->mCols) {
    // Bound columns are numbered from 1. Bound columns past the end of the row are left untouched,
    // and unbound row values are ignored.
    std::size_t sIndex = sEntry.first - 1;
    if (sIndex < sRow.size()) {
      sWriteColumn(sEntry.second, sRow[sIndex]);
    }
  }
  if (sFetched != nullptr) {
    *sFetched = 1;
  }
  return sRc;
}

}  // namespace

extern "C" {

// The type numbers 1, 2 and 3 match Handle::mType. Each allocation has its own script key.
SQLRETURN SQLAllocEnv(SQLHENV* aEnv) { return sAlloc(1, nullptr, aEnv, "AllocEnv"); }
SQLRETURN SQLAllocConnect(SQLHENV aEnv, SQLHDBC* aDbc) { return sAlloc(2, aEnv, aDbc, "AllocConnect"); }
SQLRETURN SQLAllocStmt(SQLHDBC aDbc, SQLHSTMT* aStmt) { return sAlloc(3, aDbc, aStmt, "AllocStmt"); }

// The handle type is only logged, and freeing goes by the handle alone. sCall gets nullptr, so the
// diagnostics of a scripted failure are lost, and on failure the handle stays alive.
SQLRETURN SQLFreeHandle(SQLSMALLINT aType, SQLHANDLE aHandle) {
  SQLRETURN sRc = sCall(nullptr, "FreeHandle", "FreeHandle " + std::to_string(aType));
  if (sOk(sRc)) {
    sFree(aHandle);
  }
  return sRc;
}

// Both share the "FreeHandle" script key with direct SQLFreeHandle calls, so a queued failure hits
// whichever free comes first.
SQLRETURN SQLFreeEnv(SQLHENV aEnv) { return SQLFreeHandle(SQL_HANDLE_ENV, aEnv); }
SQLRETURN SQLFreeConnect(SQLHDBC aDbc) { return SQLFreeHandle(SQL_HANDLE_DBC, aDbc); }

SQLRETURN SQLFreeStmt(SQLHSTMT aStmt, SQLUSMALLINT aOption) {
  SQLRETURN sRc = sCall(aStmt, "FreeStmt", "FreeStmt " + std::to_string(aOption));
  // A null statement still logs the call and consumes an answer before it returns
  // SQL_INVALID_HANDLE.
  if (!sOk(sRc) || aStmt == nullptr) {
    return aStmt == nullptr ? SQL_INVALID_HANDLE : sRc;
  }
  Handle* sStmt = sH(aStmt);
  switch (aOption) {
    case SQL_CLOSE:
      sStmt->mResult.clear();
      sStmt->mOpen = false;
      break;
    case SQL_DROP:
      // Frees the statement and anything below it; sStmt is not touched afterwards.
      sFree(aStmt);
      break;
    case SQL_UNBIND:
      sStmt->mCols.clear();
      break;
    // Other options, such as resetting parameters, are only logged.
    default:
      break;
  }
  return sRc;
}

SQLRETURN SQLSetConnectAttr(SQLHDBC aDbc, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aLength) {
  std::string sLine = "SetConnectAttr " + std::to_string(aAttribute);
  // The date format is logged as text, read up to the terminator for SQL_NTS or for aLength bytes
  // otherwise. Any other value is logged as the pointer's integer value. No connection attribute
  // is stored.
  if (aAttribute == VUVUZURE_ATTR_DATE_FORMAT && aValue != nullptr) {
    const char* sText = static_cast<const char*>(aValue);
    sLine += " " + (aLength == SQL_NTS ? std::string(sText) : std::string(sText, static_cast<std::size_t>(aLength)));
  } else {
    sLine += " " + std::to_string(reinterpret_cast<std::uintptr_t>(aValue));
  }
  return sCall(aDbc, "SetConnectAttr", sLine);
}

SQLRETURN SQLGetConnectAttr(SQLHDBC aDbc, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aBufferLength,
                            SQLINTEGER*) {
  SQLRETURN sRc = sCall(aDbc, "GetConnectAttr", "GetConnectAttr " + std::to_string(aAttribute));
  // Only the XA name writes output, copied from gFake.mXaName and truncated to fit aBufferLength;
  // other attributes leave aValue untouched.
  if (sOk(sRc) && aAttribute == VUVUZURE_ATTR_XA_NAME) {
    std::snprintf(static_cast<char*>(aValue), static_cast<std::size_t>(aBufferLength), "%s", gFake.mXaName.c_str());
  }
  return sRc;
}

SQLRETURN SQLSetStmtAttr(SQLHSTMT aStmt, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER) {
  std::uintptr_t sValue = reinterpret_cast<std::uintptr_t>(aValue);
  // Pointer attributes are logged only as "ptr" or "null", so logs do not depend on addresses.
  bool sPointer = aAttribute == SQL_ATTR_ROWS_FETCHED_PTR || aAttribute == SQL_ATTR_PARAM_STATUS_PTR ||
                  aAttribute == SQL_ATTR_ROW_STATUS_PTR;
  SQLRETURN sRc = sCall(aStmt, "SetStmtAttr",
                        "SetStmtAttr " + std::to_string(aAttribute) + "=" +
                            (sPointer ? std::string(sValue != 0 ? "ptr" : "null") : std::to_string(sValue)));
  if (sOk(sRc)) {
    // Stored raw only on success; sFetch later writes through the stored rows-fetched pointer.
    sH(aStmt)->mAttrs[aAttribute] = sValue;
  }
  return sRc;
}

SQLRETURN SQLGetStmtAttr(SQLHSTMT aStmt, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER, SQLINTEGER*) {
  // The row count is neither logged nor scripted. mRowCountFails gives SQL_ERROR without touching
  // the handle's diagnostics.
  if (aAttribute == VUVUZURE_STMT_ATTR_ROW_COUNT) {
    if (gFake.mRowCountFails) {
      return SQL_ERROR;
    }
    *static_cast<SQLBIGINT*>(aValue) = gFake.mRowCount;
    return SQL_SUCCESS;
  }
  auto sIt = sH(aStmt)->mAttrs.find(aAttribute);
  *static_cast<SQLUINTEGER*>(aValue) = (sIt == sH(aStmt)->mAttrs.end()) ? 0 : static_cast<SQLUINTEGER>(sIt->second);
  return SQL_SUCCESS;
}

SQLRETURN SQLBindCol(SQLHSTMT aStmt, SQLUSMALLINT aColumn, SQLSMALLINT aTargetType, SQLPOINTER aTarget,
                     SQLLEN aBufferLength, SQLLEN* aIndicator) {
  SQLRETURN sRc = sCall(aStmt, "BindCol",
                        "BindCol " + std::to_string(aColumn) + " " + std::to_string(aTargetType) + " " +
                            std::to_string(aBufferLength));
  if (sOk(sRc)) {
    // Keyed by column number, so rebinding a column replaces its earlier binding; a failed bind
    // keeps the old one.
    sH(aStmt)->mCols[aColumn] = Handle::Col{aTargetType, aTarget, aBufferLength, aIndicator};
  }
  return sRc;
}

SQLRETURN SQLBindParameter(SQLHSTMT aStmt, SQLUSMALLINT aNumber, SQLSMALLINT aIoType, SQLSMALLINT aValueType,
                           SQLSMALLINT aParamType, SQLULEN aColumnSize, SQLSMALLINT, SQLPOINTER, SQLLEN aBufferLength,
                           SQLLEN*) {
  // Only logged: the data pointer and the indicator are not kept, so parameter values are never
  // read.
  return sCall(aStmt, "BindParameter",
               "BindParameter " + std::to_string(aNumber) + " " + std::to_string(aIoType) + " " +
                   std::to_string(aValueType) + " " + std::to_string(aParamType) + " " + std::to_string(aColumnSize) +
                   " " + std::to_string(aBufferLength));
}

SQLRETURN SQLBindFileToCol(SQLHSTMT aStmt, SQLSMALLINT aColumn, SQLCHAR*, SQLLEN*, SQLUINTEGER*, SQLLEN aMax,
                           SQLLEN*) {
  return sCall(aStmt, "BindFileToCol", "BindFileToCol " + std::to_string(aColumn) + " " + std::to_string(aMax));
}

SQLRETURN SQLBindFileToParam(SQLHSTMT aStmt, SQLSMALLINT aNumber, SQLSMALLINT aSqlType, SQLCHAR*, SQLLEN*,
                             SQLUINTEGER*, SQLLEN aMax, SQLLEN*) {
  return sCall(aStmt, "BindFileToParam",
               "BindFileToParam " + std::to_string(aNumber) + " " + std::to_string(aSqlType) + " " +
                   std::to_string(aMax));
}

SQLRETURN SQLEndTran(SQLSMALLINT aType, SQLHANDLE aHandle, SQLSMALLINT aCompletion) {
  // aHandle may be an env or a dbc; any scripted diagnostics land on whichever is given.
  return sCall(aHandle, "EndTran", "EndTran " + std::to_string(aType) + " " + std::to_string(aCompletion));
}

SQLRETURN SQLPrepare(SQLHSTMT aStmt, SQLCHAR* aText, SQLINTEGER) {
  std::string sText = reinterpret_cast<const char*>(aText);
  // The log shows at most 200 characters, but the full text is stored, and only on success, so a
  // failed prepare keeps the previous text.
  SQLRETURN sRc = sCall(aStmt, "Prepare", "Prepare " + sText.substr(0, 200));
  if (sOk(sRc)) {
    sH(aStmt)->mText = sText;
  }
  return sRc;
}

SQLRETURN SQLExecute(SQLHSTMT aStmt) {
  // Logs the stored text, which is empty if nothing was prepared; results start only on success.
  SQLRETURN sRc = sCall(aStmt, "Execute", "Execute " + sH(aStmt)->mText.substr(0, 200));
  if (sOk(sRc)) {
    sStartResult(sH(aStmt));
  }
  return sRc;
}

SQLRETURN SQLExecDirect(SQLHSTMT aStmt, SQLCHAR* aText, SQLINTEGER) {
  std::string sText = reinterpret_cast<const char*>(aText);
  // Unlike Prepare and Execute, the logged text is not cut to 200 characters.
  SQLRETURN sRc = sCall(aStmt, "ExecDirect", "ExecDirect " + sText);
  if (sOk(sRc)) {
    sH(aStmt)->mText = sText;
    sStartResult(sH(aStmt));
  }
  return sRc;
}

// Both fetch entry points use the "Fetch" script key and differ only in the logged line.
SQLRETURN SQLFetch(SQLHSTMT aStmt) { return sFetch(sH(aStmt), "Fetch"); }

SQLRETURN SQLFetchScroll(SQLHSTMT aStmt, SQLSMALLINT aOrientation, SQLLEN aOffset) {
  return sFetch(sH(aStmt), "FetchScroll " + std::to_string(aOrientation) + " " + std::to_string(aOffset));
}

SQLRETURN SQLGetDiagRec(SQLSMALLINT, SQLHANDLE aHandle, SQLSMALLINT aRecNumber, SQLCHAR* aState, SQLINTEGER* aNative,
                        SQLCHAR* aText, SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength) {
  if (aHandle == nullptr) {
    return SQL_INVALID_HANDLE;
  }
  std::vector<ulpfake::Diag>& sDiags = sH(aHandle)->mDiags;
  // Records are numbered from 1 and are not consumed, so reading the same record twice gives the
  // same answer.
  if (aRecNumber < 1 || static_cast<std::size_t>(aRecNumber) > sDiags.size()) {
    return SQL_NO_DATA;
  }
  const ulpfake::Diag& sDiag = sDiags[aRecNumber - 1];
  // The state is copied with at most 5 characters plus a terminator. The message is cut to fit
  // aBufferLength, while *aTextLength reports its full length so truncation can be detected.
  std::snprintf(reinterpret_cast<char*>(aState), 6, "%s", sDiag.mState.c_str());
  *aNative = sDiag.mNative;
  std::snprintf(reinterpret_cast<char*>(aText), static_cast<std::size_t>(aBufferLength), "%s",
                sDiag.mMessage.c_str());
  *aTextLength = static_cast<SQLSMALLINT>(sDiag.mMessage.size());
  return SQL_SUCCESS;
}

SQLRETURN SQLGetDiagField(SQLSMALLINT, SQLHANDLE aHandle, SQLSMALLINT aRecNumber, SQLSMALLINT aField,
                          SQLPOINTER aInfo, SQLSMALLINT, SQLSMALLINT*) {
  std::vector<ulpfake::Diag>& sDiags = sH(aHandle)->mDiags;
  // SQL_DIAG_NUMBER gives the record count whatever record number is passed.
  if (aField == SQL_DIAG_NUMBER) {
    *static_cast<SQLINTEGER*>(aInfo) = static_cast<SQLINTEGER>(sDiags.size());
    return SQL_SUCCESS;
  }
  if (aRecNumber < 1 || static_cast<std::size_t>(aRecNumber) > sDiags.size()) {
    return SQL_NO_DATA;
  }
  const ulpfake::Diag& sDiag = sDiags[aRecNumber - 1];
  *static_cast<SQLINTEGER*>(aInfo) = (aField == SQL_DIAG_ROW_NUMBER) ? sDiag.mRow : sDiag.mNative;
  return SQL_SUCCESS;
}

SQLRETURN SQLError(SQLHENV aEnv, SQLHDBC aDbc, SQLHSTMT aStmt, SQLCHAR* aState, SQLINTEGER* aNative, SQLCHAR* aText,
                   SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength) {
  // Uses the most specific non-null handle: statement, then connection, then environment.
  void* sHandle = aStmt != nullptr ? aStmt : aDbc != nullptr ? aDbc : aEnv;
  if (sHandle == nullptr) {
    return SQL_INVALID_HANDLE;
  }
  SQLRETURN sRc = SQLGetDiagRec(0, sHandle, 1, aState, aNative, aText, aBufferLength, aTextLength);
  if (sRc == SQL_SUCCESS) {
    // Each successful call removes the record it returned, so repeated calls walk the records.
    // With two records, the third call returns SQL_NO_DATA.
    sH(sHandle)->mDiags.erase(sH(sHandle)->mDiags.begin());
  }
  return sRc;
}

SQLRETURN SQLDisconnect(SQLHDBC aDbc) { return sCall(aDbc, "Disconnect", "Disconnect"); }

SQLRETURN SQLDriverConnect(SQLHDBC aDbc, SQLHWND, SQLCHAR* aIn, SQLSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*,
                           SQLUSMALLINT) {
  // The whole connection string is logged, so tests can match on it.
  return sCall(aDbc, "DriverConnect", std::string("DriverConnect ") + reinterpret_cast<const char*>(aIn));
}

// The locator value is logged in decimal; nothing is released.
SQLRETURN SQLFreeLob(SQLHSTMT aStmt, SQL_LOB_LOC aLocator) {
  return sCall(aStmt, "FreeLob", "FreeLob " + std::to_string(aLocator));
}

}  // extern "C"
