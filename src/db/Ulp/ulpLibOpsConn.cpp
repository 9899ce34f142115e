// The connection-level operations: CONNECT, DISCONNECT, AUTOCOMMIT, COMMIT,
// BATCH, FREE, ALTER SESSION, FREE LOB, FAILOVER, the thread option, and the
// XA callbacks.
#include <cstdint>
#include <cstring>

#include "aceAssert.h"
#include "acpCStr.h"
#include "ulnConnString.h"
#include "ulpLibCore.h"
#include "ulpLibUtil.h"
#include "ulpLibError.h"
#include "ulpLibOps.h"

namespace {

// Size of the connection-string buffer, terminator included; sBuildConnStr refuses text that would
// reach it.
constexpr acp_size_t ULP_CONN_STR_SIZE = 1024;
// Used when host variable 2 (or 3 on the retry) is NULL or empty.
const char* const ULP_DEFAULT_CONN_OPT = "DSN=127.0.0.1;CONNTYPE=1";
// Name given in messages about the default record.
const char* const ULP_DEFAULT_CONN_NAME = "default connection";

// Frees the connection's handles (disconnecting first when connected) and
// clears them.
void sReleaseHandles(ulpLibConnNode* aConn, bool aConnected) {
  // Order: statement handle first, then disconnect before the connection handle is freed, then the
  // environment last. All three pointers end null, so ulpLibResolveConn (mHenv) and sConnect
  // (mHdbc) see the record as unconnected.
  if (aConn->mHstmt != nullptr) {
    (void)SQLFreeHandle(SQL_HANDLE_STMT, aConn->mHstmt);
  }
  if (aConnected && aConn->mHdbc != nullptr) {
    (void)SQLDisconnect(aConn->mHdbc);
  }
  if (aConn->mHdbc != nullptr) {
    (void)SQLFreeConnect(aConn->mHdbc);
  }
  if (aConn->mHenv != nullptr) {
    (void)SQLFreeEnv(aConn->mHenv);
  }
  aConn->mHstmt = nullptr;
  aConn->mHdbc = nullptr;
  aConn->mHenv = nullptr;
}

// "UID=...;PWD=...;" then aOptions (the default options when none). false
// when it does not fit into the connection string.
bool sBuildConnStr(char* aText, const char* aUser, const char* aPasswd, const char* aOptions) {
  // Starts empty so the appends build from the beginning; the same buffer is rebuilt for the
  // second attempt.
  aText[0] = '\0';
  if (ulnConnStrAppendStrAttr(aText, ULP_CONN_STR_SIZE, "UID", aUser) != 0 ||
      ulnConnStrAppendStrAttr(aText, ULP_CONN_STR_SIZE, "PWD", aPasswd) != 0) {
    return false;
  }
  const char* sOptions = (aOptions != nullptr && aOptions[0] != '\0') ? aOptions : ULP_DEFAULT_CONN_OPT;
  acp_size_t sUsed = acpCStrLen(aText, ULP_CONN_STR_SIZE);
  acp_size_t sLen = acpCStrLen(sOptions, ULP_CONN_STR_SIZE);
  // Example: user and password parts of 20 characters plus 1003 characters of options gives 1023,
  // which fits with its terminator; 1004 characters would give 1024 and is refused.
  if (sUsed + sLen >= ULP_CONN_STR_SIZE) {
    return false;
  }
  // sLen + 1 copies the terminator as well.
  std::memcpy(aText + sUsed, sOptions, sLen + 1);
  return true;
}

// A connection string that does not fit names only the options: the user
// and the password never reach a message that the database layer logs.
void sConnStrTooLong(ulpSqlstmt* aStmt, const char* aOptions) {
  // Code -1 goes unchanged into sqlcode and SQLCODE; the row's message names the options text.
  ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), -1, false, ulpERR_ABORT_ConnStrTooLong,
                   aOptions != nullptr ? aOptions : ULP_DEFAULT_CONN_OPT);
}

SQLRETURN sDriverConnect(ulpLibConnNode* aConn, char* aConnStr) {
  return SQLDriverConnect(aConn->mHdbc, nullptr, reinterpret_cast<SQLCHAR*>(aConnStr), SQL_NTS, nullptr, 0, nullptr,
                          SQL_DRIVER_NOPROMPT);
}

// Appends only as much as keeps the text within 2047 characters and always terminates it, so a
// 2048-byte buffer holds the result; any excess is dropped.
void sAppendText(char* aText, const char* aMore) {
  acp_size_t sHave = acpCStrLen(aText, 2047);
  acp_size_t sMore = acpCStrLen(aMore, 2047 - sHave);
  std::memcpy(aText + sHave, aMore, sMore);
  aText[sHave + sMore] = '\0';
}

// Empties the default record or removes a named one (its statements freed).
void sForgetConn(ulpLibConnNode* aConn) {
  // The default record is reset in place rather than removed; a named record leaves the registry.
  if (aConn == ulpLibConGetDefaultConn()) {
    ulpLibConInitDefaultConn();
  } else {
    (void)ulpLibConDelConn(aConn->mConnName);
  }
}

// Runs with the connection latch held by ulpConnect.
int sConnect(const char* aConnName, ulpSqlstmt* aStmt) {
  ulpLibConnNode* sConn = nullptr;
  bool sNew = false;
  // A named connection gets a fresh node that is not registered until the connection and its
  // statement handle exist, so any earlier failure leaves nothing in the registry.
  if (aConnName != nullptr) {
    if (ulpLibConLookupConn(aConnName) != nullptr) {
      ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), ULP_SQLCODE_CONN_EXIST, false,
                       ulpERR_ABORT_CONNAME_EXIST, aConnName);
      return -1;
    }
    sConn = ulpLibConNewNode(aConnName);
    // A NULL node is reported as a name too long for the record.
    if (sConn == nullptr) {
      ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), ULP_SQLCODE_CONN_NAME_TOO_LONG, false,
                       ulpERR_ABORT_ConnNameTooLong, aConnName);
      return -1;
    }
    sNew = true;
  } else {
    sConn = ulpLibConGetDefaultConn();
    // The default record is reused; a connection handle already present means it is connected.
    if (sConn->mHdbc != nullptr) {
      ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), ULP_SQLCODE_CONN_EXIST, false,
                       ulpERR_ABORT_CONNAME_EXIST, ULP_DEFAULT_CONN_NAME);
      return -1;
    }
  }
  // Frees only a node this call created; the default record stays, with its handles cleared on the
  // paths that allocated them.
  auto sFail = [&]() {
    if (sNew) {
      ulpLibConFreeConnNode(sConn);
    }
    return -1;
  };
  // A record owned by XA cannot be connected over and is reported as an existing name.
  if (sConn->mIsXa == 1) {
    ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), ULP_SQLCODE_CONN_EXIST, false,
                     ulpERR_ABORT_CONNAME_EXIST, aConnName != nullptr ? aConnName : ULP_DEFAULT_CONN_NAME);
    return sFail();
  }

  // Host variables in order are user, password, options and second options; missing ones stay
  // NULL, and more than four stops the process.
  char* sVars[4] = {nullptr, nullptr, nullptr, nullptr};
  ACE_ASSERT(aStmt->numofhostvar <= 4);
  for (acp_uint16_t i = 0; i < aStmt->numofhostvar; ++i) {
    sVars[i] = static_cast<char*>(aStmt->hostvalue[i].mHostVar);
  }
  // The record keeps the caller's pointers, not copies.
  sConn->mUser = sVars[0];
  sConn->mPasswd = sVars[1];
  sConn->mConnOpt = sVars[2];
  sConn->mConnOpt2 = sVars[3];
  // A missing user, or an attribute type of 0 or -1, is rejected before any handle is allocated.
  // aEmptyState true reports no SQLSTATE.
  acp_sint32_t sUserType = (sVars[0] == nullptr) ? 0 : ulnConnStrGetAttrType(sVars[0]);
  if (sUserType == 0 || sUserType == -1) {
    ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), -1, true, ulpERR_ABORT_INVALID_USER);
    return sFail();
  }
  acp_sint32_t sPasswdType = (sVars[1] == nullptr) ? 0 : ulnConnStrGetAttrType(sVars[1]);
  if (sPasswdType == 0 || sPasswdType == -1) {
    ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), -1, true, ulpERR_ABORT_INVALID_PASSWD);
    return sFail();
  }

  SQLRETURN sRc = SQLAllocEnv(&sConn->mHenv);
  // If the environment allocation fails, the connection allocation is skipped and the same report
  // path is taken.
  if (!ulpCliFailed(sRc)) {
    sRc = SQLAllocConnect(sConn->mHenv, &sConn->mHdbc);
  }
  if (ulpCliFailed(sRc)) {
    ulpStmtCliOutcome(sConn, nullptr, sRc, aStmt, ULP_CLI_KIND_ALLOC);
    sReleaseHandles(sConn, false);
    return sFail();
  }

  char sConnStr[ULP_CONN_STR_SIZE];
  if (!sBuildConnStr(sConnStr, sVars[0], sVars[1], sVars[2])) {
    sConnStrTooLong(aStmt, sVars[2]);
    sReleaseHandles(sConn, false);
    return sFail();
  }
  bool sFirstFailed = false;
  char sMessage[2048] = {};
  sRc = sDriverConnect(sConn, sConnStr);
  // Second options act as a fallback. With them, an SQL_ERROR on the first attempt retries with
  // the same user and password; without them, or on an invalid handle, the first result is final.
  if (sRc == SQL_INVALID_HANDLE || (sRc == SQL_ERROR && sVars[3] == nullptr)) {
    ulpStmtCliOutcome(sConn, nullptr, sRc, aStmt, ULP_CLI_KIND_NO_ROWCOUNT);
    sReleaseHandles(sConn, false);
    return sFail();
  }
  if (sRc == SQL_ERROR) {
    // The first failure's text plus the connection's error text is kept. On a later success it
    // becomes the warning message; on a second failure it is placed before the second error's
    // message.
    sAppendText(sMessage, "Failed first connection attempt.");
    (void)ulpGetConnErrorMsg(sConn, sMessage);
    if (!sBuildConnStr(sConnStr, sVars[0], sVars[1], sVars[3])) {
      sConnStrTooLong(aStmt, sVars[3]);
      sReleaseHandles(sConn, false);
      return sFail();
    }
    sRc = sDriverConnect(sConn, sConnStr);
    if (ulpCliFailed(sRc)) {
      ulpStmtCliOutcome(sConn, nullptr, sRc, aStmt, ULP_CLI_KIND_NO_ROWCOUNT);
      sAppendText(sMessage, "Failed second connection attempt.");
      sAppendText(sMessage, ulpStmtCa(aStmt)->sqlerrm.sqlerrmc);
      // Only sqlerrmc and sqlerrml take the combined text, up to 2047 characters; sqlcode, SQLCODE
      // and SQLSTATE stay those of the second attempt.
      acp_size_t sLen = acpCStrLen(sMessage, 2047);
      std::memcpy(ulpStmtCa(aStmt)->sqlerrm.sqlerrmc, sMessage, sLen + 1);
      ulpStmtCa(aStmt)->sqlerrm.sqlerrml = static_cast<short>(sLen);
      sReleaseHandles(sConn, false);
      return sFail();
    }
    sFirstFailed = true;
  }
  (void)ulpSetDateFmtCore(sConn);

  // The date-format result above is not checked. The connection is already up here, so a failed
  // statement allocation disconnects as well.
  sRc = SQLAllocStmt(sConn->mHdbc, &sConn->mHstmt);
  if (ulpCliFailed(sRc)) {
    ulpStmtCliOutcome(sConn, nullptr, sRc, aStmt, ULP_CLI_KIND_GENERAL);
    sConn->mHstmt = nullptr;
    sReleaseHandles(sConn, true);
    return sFail();
  }
  // If registration fails, the fully made connection is torn down and the name is reported as
  // existing.
  if (sNew && ulpLibConAddConn(sConn) == nullptr) {
    ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), ULP_SQLCODE_CONN_EXIST, false,
                     ulpERR_ABORT_CONNAME_EXIST, aConnName);
    sReleaseHandles(sConn, true);
    return sFail();
  }
  // sqlinfo 1 sets option byte 4 for the whole process; nothing here clears it.
  if (aStmt->sqlinfo == 1) {
    gUlpLibOption[ULP_OPT_NCHAR_UTF16] = 1;
  }
  if (sFirstFailed) {
    // Code 1 makes sqlcode and SQLCODE 1 with an empty SQLSTATE, carrying the first attempt's
    // message as a warning.
    ulpSetErrorInfo4PCOMP(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), sMessage, 1, nullptr);
  } else {
    ulpSetSuccessInfo(aStmt);
  }
  return 0;
}

// Runs with the connection latch held by ulpDisconnect.
int sDisconnect(const char* aConnName, ulpSqlstmt* aStmt) {
  ulpLibConnNode* sConn = ulpLibResolveConn(aConnName, aStmt);
  if (sConn == nullptr) {
    return -1;
  }
  // A record adopted from XA is closed only through the XA layer.
  if (sConn->mIsXa == 1) {
    ulpSetRowOutcome(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), -1, false, ulpERR_ABORT_Conn_Disconn_in_XA);
    return -1;
  }
  if (sConn->mHstmt != nullptr) {
    (void)SQLFreeHandle(SQL_HANDLE_STMT, sConn->mHstmt);
    sConn->mHstmt = nullptr;
  }
  SQLRETURN sRc = SQLDisconnect(sConn->mHdbc);
  ulpStmtCliOutcome(sConn, nullptr, sRc, aStmt, ULP_CLI_KIND_GENERAL);
  // Done means success, a warning, or an error whose report is connection-missing (-2 with
  // "08003"). In those cases the handles are freed and the record is forgotten.
  bool sDone = sRc != SQL_ERROR || (*ulpStmtCode(aStmt) == -2 && std::strncmp(ulpStmtState(aStmt), "08003", 6) == 0);
  if (sDone) {
    SQLRETURN sDbcRc = SQLFreeHandle(SQL_HANDLE_DBC, sConn->mHdbc);
    SQLRETURN sEnvRc = ulpCliFailed(sDbcRc) ? sDbcRc : SQLFreeHandle(SQL_HANDLE_ENV, sConn->mHenv);
    // If freeing fails, the record remains with its statements, cursors and unnamed statements
    // dropped, and an allocation-kind report is written.
    if (ulpCliFailed(sDbcRc) || ulpCliFailed(sEnvRc)) {
      ulpStmtCliOutcome(sConn, nullptr, SQL_ERROR, aStmt, ULP_CLI_KIND_ALLOC);
      ulpLibStDelAllStmtCur(&sConn->mStmtHashTab, &sConn->mCursorHashTab);
      ulpLibStDelAllUnnamedStmt(&sConn->mUnnamedStmtList);
      return -1;
    }
    sForgetConn(sConn);
    return 0;
  }
  (void)SQLFreeHandle(SQL_HANDLE_DBC, sConn->mHdbc);
  (void)SQLFreeHandle(SQL_HANDLE_ENV, sConn->mHenv);
  sForgetConn(sConn);
  return -1;
}

}  // namespace

// A named connection must be registered, while the default one counts only if it has an
// environment. A miss writes the connection-missing outcome.
ulpLibConnNode* ulpLibResolveConn(const char* aConnName, ulpSqlstmt* aStmt) {
  ulpLibConnNode* sConn = nullptr;
  if (aConnName != nullptr) {
    sConn = ulpLibConLookupConn(aConnName);
  } else {
    sConn = ulpLibConGetDefaultConn();
    if (sConn->mHenv == nullptr) {
      sConn = nullptr;
    }
  }
  if (sConn == nullptr) {
    ulpSetNotConnected(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt),
                       aConnName != nullptr ? aConnName : ULP_DEFAULT_CONN_NAME);
  }
  return sConn;
}

int ulpSetOptionThread(const char*, ulpSqlstmt* aStmt, void*) {
  // ulpDoEmsql overwrites this byte from ismt on every later call.
  gUlpLibOption[ULP_OPT_MT] = static_cast<acp_uint8_t>(aStmt->sqlinfo);
  return 0;
}

int ulpConnect(const char* aConnName, ulpSqlstmt* aStmt, void*) {
  // The MT latch calls serialise CONNECT and DISCONNECT only when option byte 0 marks several
  // threads.
  ulpLatchWriteMT(&gUlpConnMgr.mConnLatch, __FILE__, __LINE__);
  int sRc = sConnect(aConnName, aStmt);
  ulpLatchReleaseMT(&gUlpConnMgr.mConnLatch, __FILE__, __LINE__);
  return sRc;
}

int ulpDisconnect(const char* aConnName, ulpSqlstmt* aStmt, void*) {
  ulpLatchWriteMT(&gUlpConnMgr.mConnLatch, __FILE__, __LINE__);
  int sRc = sDisconnect(aConnName, aStmt);
  ulpLatchReleaseMT(&gUlpConnMgr.mConnLatch, __FILE__, __LINE__);
  return sRc;
}

int ulpAutoCommit(const char* aConnName, ulpSqlstmt* aStmt, void*) {
  ulpLibConnNode* sConn = ulpLibResolveConn(aConnName, aStmt);
  if (sConn == nullptr) {
    return -1;
  }
  // Any non-zero sqlinfo turns autocommit on, and 0 turns it off.
  SQLRETURN sRc = SQLSetConnectAttr(sConn->mHdbc, SQL_ATTR_AUTOCOMMIT,
                                    ulpAttrValue(aStmt->sqlinfo != 0 ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
  if (ulpCliFailed(sRc)) {
    ulpStmtCliOutcome(sConn, nullptr, sRc, aStmt, ULP_CLI_KIND_GENERAL);
    return -1;
  }
  ulpSetSuccessInfo(aStmt);
  return 0;
}

int ulpCommit(const char* aConnName, ulpSqlstmt* aStmt, void*) {
  ulpLibConnNode* sConn = ulpLibResolveConn(aConnName, aStmt);
  if (sConn == nullptr) {
    return -1;
  }
  // sqlinfo 0 commits, 1 commits and releases, 2 rolls back, and 3 rolls back and releases; any
  // other value commits without release.
  bool sRollback = (aStmt->sqlinfo == 2 || aStmt->sqlinfo == 3);
  bool sRelease = (aStmt->sqlinfo == 1 || aStmt->sqlinfo == 3);
  SQLRETURN sRc = SQLEndTran(SQL_HANDLE_DBC, sConn->mHdbc, sRollback ? SQL_ROLLBACK : SQL_COMMIT);
  if (ulpCliFailed(sRc)) {
    // The report comes from the connection before it goes; the release
    // must not replace it.
    ulpStmtCliOutcome(sConn, nullptr, sRc, aStmt, ULP_CLI_KIND_GENERAL);
    if (sRelease) {
      // The three outcome objects are saved and put back, so the caller sees the transaction error
      // rather than the disconnect's outcome.
      ulpSqlca sCaSaved = *ulpStmtCa(aStmt);
      ulpSqlcode sCodeSaved = *ulpStmtCode(aStmt);
      ulpSqlstate sStateSaved;
      std::memcpy(sStateSaved, ulpStmtState(aStmt), sizeof(sStateSaved));
      (void)ulpDisconnect(aConnName, aStmt, nullptr);
      *ulpStmtCa(aStmt) = sCaSaved;
      *ulpStmtCode(aStmt) = sCodeSaved;
      std::memcpy(ulpStmtState(aStmt), sStateSaved, sizeof(sStateSaved));
    }
    return -1;
  }
  // On a failed release the disconnect's outcome stands.
  if (sRelease && ulpDisconnect(aConnName, aStmt, nullptr) != 0) {
    return -1;
  }
  ulpSetSuccessInfo(aStmt);
  return 0;
}

int ulpBatch(const char*, ulpSqlstmt* aStmt, void*) {
  // Nothing is run. Code 1 gives a warning outcome with SQLSTATE "00000", and the call returns 0.
  ulpSetErrorInfo4PCOMP(ulpStmtCa(aStmt), ulpStmtCode(aStmt), ulpStmtState(aStmt), "BATCH not supported", 1, "00000");
  return 0;
}

int ulpFree(const char* aConnName, ulpSqlstmt* aStmt, void*) {
  ulpLibConnNode* sConn = ulpLibResolveConn(aConnName, aStmt);
  if (sConn == nullptr) {
    return -1;
  }
  // The connection handle is freed without a disconnect. Each pointer is cleared only after its
  // own free succeeds, so a failed step leaves the remaining handles in the record.
  SQLRETURN sRc = SQLFreeConnect(sConn->mHdbc);
  if (!ulpCliFailed(sRc)) {
    sConn->mHdbc = nullptr;
    sRc = SQLFreeEnv(sConn->mHenv);
    if (!ulpCliFailed(sRc)) {
      sConn->mHenv = nullptr;
    }
  }
  if (ulpCliFailed(sRc)) {
    ulpStmtCliOutcome(sConn, nullptr, SQL_ERROR, aStmt, ULP_CLI_KIND_GENERAL);
    // On failure a named record is removed anyway, while the default record keeps its remaining
    // handles.
    if (sConn != ulpLibConGetDefaultConn()) {
      (void)ulpLibConDelConn(sConn->mConnName);
    }
    return -1;
  }
  sForgetConn(sConn);
  ulpSetSuccessInfo(aStmt);
  return 0;
}

int ulpAlterSession(const char* aConnName, ulpSqlstmt* aStmt, void*) {
  ulpLibConnNode* sConn = ulpLibResolveConn(aConnName, aStmt);
  if (sConn == nullptr) {
    return -1;
  }
  // The format arrives as a quoted literal: the quotes are not part of it.
  char* sFormat = aStmt->extrastr;
  SQLINTEGER sLength = 0;
  // Example: the literal 'YYYY-MM' (9 characters) gives a pointer past the opening quote and
  // length 8 - 1 = 7. An empty string passes length 0, and NULL passes NULL.
  if (sFormat != nullptr && sFormat[0] != '\0') {
    ++sFormat;
    sLength = static_cast<SQLINTEGER>(acpCStrLen(sFormat, 4096));
    if (sLength > 0) {
      --sLength;
    }
  }
  SQLRETURN sRc = SQLSetConnectAttr(sConn->mHdbc, VUVUZURE_ATTR_DATE_FORMAT, sFormat, sLength);
  // Anything but SQL_SUCCESS, warnings included, returns -1 with the CLI's report.
  if (sRc != SQL_SUCCESS) {
    ulpStmtCliOutcome(sConn, nullptr, sRc, aStmt, ULP_CLI_KIND_GENERAL);
    return -1;
  }
  ulpSetSuccessInfo(aStmt);
  return 0;
}

int ulpFreeLob(const char* aConnName, ulpSqlstmt* aStmt, void*) {
  ulpLibConnNode* sConn = ulpLibResolveConn(aConnName, aStmt);
  if (sConn == nullptr) {
    return -1;
  }
  SQLHSTMT sTemp = nullptr;
  // A temporary statement handle carries the SQLFreeLob calls and is dropped on every path after
  // it is allocated.
  SQLRETURN sRc = SQLAllocStmt(sConn->mHdbc, &sTemp);
  if (ulpCliFailed(sRc)) {
    ulpStmtCliOutcome(sConn, nullptr, sRc, aStmt, ULP_CLI_KIND_GENERAL);
    return -1;
  }
  int sResult = 0;
  for (acp_uint16_t i = 0; i < aStmt->numofhostvar && sResult == 0; ++i) {
    const ulpHostVar* sVar = &aStmt->hostvalue[i];
    acp_uint32_t sCount = 1;
    if (sVar->isarr != 0) {
      // Example: arrsize 10 with iters 4 frees 4 locators; iters 0 or 12 frees all 10. A non-array
      // variable frees one locator.
      sCount = (aStmt->iters != 0 && aStmt->iters < sVar->arrsize) ? aStmt->iters : sVar->arrsize;
    }
    const SQL_LOB_LOC* sLocators = static_cast<const SQL_LOB_LOC*>(sVar->mHostVar);
    for (acp_uint32_t j = 0; j < sCount; ++j) {
      sRc = SQLFreeLob(sTemp, sLocators[j]);
      if (ulpCliFailed(sRc)) {
        ulpStmtCliOutcome(sConn, sTemp, sRc, aStmt, ULP_CLI_KIND_ALLOC);
        sResult = -1;
        break;
      }
    }
  }
  SQLRETURN sDropRc = SQLFreeStmt(sTemp, SQL_DROP);
  // A locator error takes precedence, and the drop's failure is reported only when every locator
  // was freed.
  if (sResult != 0) {
    return -1;
  }
  if (ulpCliFailed(sDropRc)) {
    ulpStmtCliOutcome(sConn, nullptr, sDropRc, aStmt, ULP_CLI_KIND_GENERAL);
    return -1;
  }
  ulpSetSuccessInfo(aStmt);
  return 0;
}

int ulpFailOver(const char* aConnName, ulpSqlstmt* aStmt, void*) {
  ulpLibConnNode* sConn = ulpLibResolveConn(aConnName, aStmt);
  if (sConn == nullptr) {
    return -1;
  }
  void* sCallback = nullptr;
  // sqlinfo 0, or no host variable, passes NULL as the callback; otherwise host variable 0's
  // pointer is set.
  if (aStmt->sqlinfo != 0 && aStmt->numofhostvar > 0) {
    sCallback = aStmt->hostvalue[0].mHostVar;
  }
  SQLRETURN sRc = SQLSetConnectAttr(sConn->mHdbc, VUVUZURE_ATTR_FAILOVER_CALLBACK, sCallback, 0);
  if (sRc != SQL_SUCCESS) {
    ulpStmtCliOutcome(sConn, nullptr, sRc, aStmt, ULP_CLI_KIND_GENERAL);
    return -1;
  }
  ulpSetSuccessInfo(aStmt);
  return 0;
}

// ---------------------------------------------------------------------------
// XA

void ulpAfterXAOpen(int aRmid, SQLHENV aEnv, SQLHDBC aDbc) {
  // Before the runtime is set up, the handed-over connection is ignored.
  if (gUlpLibDoInitProc == 1) {
    return;
  }
  // With no statement at hand, the outcome goes to the calling thread's objects.
  ulpSqlca* sSqlca = ulpGetSqlca();
  ulpSqlcode* sSqlcode = ulpGetSqlcode();
  char* sSqlstate = ulpGetSqlstate();
  // Adopting an XA connection turns option byte 2 off for the process.
  gUlpLibOption[ULP_OPT_NOT_NULL_PAD] = 0;
  char sName[ULP_NAME_MAX_SIZE + 1] = {};
  SQLRETURN sRc = SQLGetConnectAttr(aDbc, VUVUZURE_ATTR_XA_NAME, sName, sizeof(sName), nullptr);
  if (ulpCliFailed(sRc)) {
    ulpSetRowOutcome(sSqlca, sSqlcode, sSqlstate, -1, false, ulpERR_ABORT_GET_XA_NAME);
    return;
  }
  // The buffer is one longer than the name size and is terminated at its end, so an unterminated
  // name is cut to ULP_NAME_MAX_SIZE characters.
  sName[ULP_NAME_MAX_SIZE] = '\0';
  ulpLibConnNode* sConn = nullptr;
  bool sNew = false;
  // A registered name reuses its record; an unknown name gets a new registered record; an empty
  // name uses the default record.
  if (sName[0] != '\0') {
    sConn = ulpLibConLookupConn(sName);
    if (sConn == nullptr) {
      sConn = ulpLibConNewNode(sName);
      if (sConn == nullptr) {
        ulpSetRowOutcome(sSqlca, sSqlcode, sSqlstate, ULP_SQLCODE_CONN_NAME_TOO_LONG, false,
                         ulpERR_ABORT_ConnNameTooLong, sName);
        return;
      }
      if (ulpLibConAddConn(sConn) == nullptr) {
        ulpLibConFreeConnNode(sConn);
        ulpSetRowOutcome(sSqlca, sSqlcode, sSqlstate, ULP_SQLCODE_CONN_EXIST, false, ulpERR_ABORT_CONNAME_EXIST,
                         sName);
        return;
      }
      sNew = true;
    }
  } else {
    sConn = ulpLibConGetDefaultConn();
    sNew = true;
  }
  // The handles come from the XA layer. mIsXa 1 makes CONNECT and DISCONNECT refuse this record.
  sConn->mHenv = aEnv;
  sConn->mHdbc = aDbc;
  sConn->mUser = nullptr;
  sConn->mPasswd = nullptr;
  sConn->mConnOpt = nullptr;
  sConn->mConnOpt2 = nullptr;
  sConn->mIsXa = 1;
  sConn->mXaRmid = static_cast<acp_uint32_t>(aRmid);
  ulpLatchWriteMT(&sConn->mLatch, __FILE__, __LINE__);
  (void)ulpSetDateFmtCore(sConn);
  ulpLatchReleaseMT(&sConn->mLatch, __FILE__, __LINE__);
  // Only a new record or the default record gets a statement handle, and an existing named record
  // keeps its own. On SQL_ERROR the handles are cleared, so the record stays but reads as
  // unconnected.
  if (sNew) {
    sRc = SQLAllocStmt(aDbc, &sConn->mHstmt);
    ulpSetErrorInfo4CLI(sConn, nullptr, sRc, sSqlca, sSqlcode, sSqlstate, ULP_CLI_KIND_GENERAL);
    if (sRc == SQL_ERROR) {
      sConn->mHenv = nullptr;
      sConn->mHdbc = nullptr;
      sConn->mHstmt = nullptr;
    }
  }
}

// Whichever connection was closed, only the default record is reset; named XA records keep their
// handles.
void ulpAfterXAClose() { ulpLibConInitDefaultConn(); }
