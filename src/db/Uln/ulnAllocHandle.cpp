// Handle allocation: see ulnAllocHandle.h.
#include "ulnAllocHandle.h"

#include <cstring>

#include "ulnDbc.h"
#include "ulnDesc.h"
#include "ulnEnv.h"
#include "ulnError.h"
#include "ulnStateMachine.h"
#include "ulnStmt.h"
#include "ulnTraceLog.h"

#define ULN_SOURCE "src/ul/uln/ulnAllocHandle"

namespace {

constexpr acp_uint32_t kMaxStatements = 65535;  // more than this many are refused

// Copies a default link path of the environment, cut to fit the field.
void sCopyPath(acp_char_t* aField, acp_str_t* aPath) {
  // A null string is copied as an empty path, which leaves only the terminator in the field.
  const acp_char_t* sText = aPath->mString != nullptr ? aPath->mString : "";
  std::strncpy(aField, sText, ULN_MAX_FILEPATH_LEN - 1);
  // strncpy writes no terminator when the source fills the limit, so one is forced here; a longer
  // path keeps only its first ULN_MAX_FILEPATH_LEN - 1 bytes.
  aField[ULN_MAX_FILEPATH_LEN - 1] = '\0';
}

// A connection that never joined its environment: gone with its lock.
void sDiscardDbc(ulnDbc* aDbc) {
  // The lock and condition are read before ulnDbcDestroy because aDbc's fields cannot be read
  // afterwards; they are destroyed after the connection.
  ulnLock* sLock = aDbc->mObj.mLock;
  ulnCond* sCond = aDbc->mObj.mCond;
  (void)ulnDbcDestroy(aDbc);
  ulnCondDestroy(sCond);
  ulnLockDestroy(sLock);
}

SQLRETURN sAllocEnv(void** aOutputHandle) {
  // No environment exists yet to hold a diagnostic, so the only sign of failure is SQL_ERROR.
  if (aOutputHandle == nullptr) {
    return SQL_ERROR;
  }
  ulnEnv* sEnv = nullptr;
  if (ulnEnvCreate(&sEnv) != 0) {
    return SQL_ERROR;
  }
  (void)ulnEnvInitialize(sEnv);
  *aOutputHandle = sEnv;
  return SQL_SUCCESS;
}

SQLRETURN sAllocDbc(ulnEnv* aEnv, void** aOutputHandle) {
  ulnFnContext sFnContext;
  acp_sint16_t sType = SQL_HANDLE_DBC;
  ulnInitializeFnContext(&sFnContext, ULN_FID_ALLOCHANDLE, ulnObjectOf(aEnv), ULN_OBJ_TYPE_ENV);
  // When the gate refuses the call, its return code is returned without ulnExit, so ulnExit runs
  // only after a successful ulnEnter.
  if (ulnEnter(&sFnContext, &sType) != 0) {
    return sFnContext.mSqlReturn;
  }
  if (aOutputHandle == nullptr) {
    (void)ulnError(&sFnContext, ulnErrorCode_InvalidNullPointer);
  } else {
    ulnDbc* sDbc = nullptr;
    if (ulnDbcCreate(&sDbc) != 0) {
      (void)ulnError(&sFnContext, ulnErrorCode_MemoryAllocError, "ulnAllocHandleDbc");
    } else if (ulnDbcInitialize(sDbc) != 0) {
      // Initialization failed before ulnEnvAddDbc, so the connection is not linked and is torn
      // down directly, together with its lock.
      sDiscardDbc(sDbc);
      (void)ulnError(&sFnContext, ulnErrorCode_NoDefaultFactory, "ulnAllocHandleDbc");
    } else {
      // The connection is linked to the environment first, then inherits the environment's ODBC
      // version and its default Unix-domain and IPC paths.
      ulnEnvAddDbc(aEnv, sDbc);
      sDbc->mOdbcVersion = static_cast<acp_sint32_t>(aEnv->mOdbcVersion);
      sCopyPath(sDbc->mUnixdomainFilepath, &aEnv->mProperties.mUnixdomainFilepath);
      sCopyPath(sDbc->mIpcFilepath, &aEnv->mProperties.mIpcFilepath);
      *aOutputHandle = sDbc;
    }
  }
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

SQLRETURN sAllocStmt(void* aInputHandle, void** aOutputHandle) {
  ulnDbc* sDbc = ulnDbcSwitch(static_cast<ulnDbc*>(aInputHandle));
  ulnFnContext sFnContext;
  acp_sint16_t sType = SQL_HANDLE_STMT;
  ulnInitializeFnContext(&sFnContext, ULN_FID_ALLOCHANDLE, ulnObjectOf(sDbc),
                         ULN_OBJ_TYPE_DBC);
  if (ulnEnter(&sFnContext, &sType) != 0) {
    return sFnContext.mSqlReturn;
  }
  ulnStmt* sStmt = nullptr;
  if (aOutputHandle == nullptr) {
    (void)ulnError(&sFnContext, ulnErrorCode_InvalidNullPointer);
  } else if (ulnDbcGetStmtCount(sDbc) > kMaxStatements) {
    (void)ulnError(&sFnContext, ulnErrorCode_TooManyStatements);
  } else if (ulnStmtCreate(sDbc, &sStmt) != 0) {
    (void)ulnError(&sFnContext, ulnErrorCode_MemoryAllocError, "AllocHandleStmt");
  } else {
    ulnStmtInitialize(sStmt);
    ulnDbcAddStmt(sDbc, sStmt);
    acp_sint32_t sAhead = ulnDbcGetAttrFetchAheadRows(sDbc);
    // A negative fetch-ahead setting becomes ACP_SINT32_MAX (e.g. -1 gives 2147483647); any value
    // of 0 or more is copied unchanged.
    sStmt->mAttrPrefetchRows = sAhead < 0 ? static_cast<acp_uint32_t>(ACP_SINT32_MAX) : static_cast<acp_uint32_t>(sAhead);
    sStmt->mAttrDeferredPrepare = sDbc->mDeferPrepares;
    *aOutputHandle = sStmt;
  }
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

SQLRETURN sAllocDesc(void* aInputHandle, void** aOutputHandle) {
  ulnDbc* sDbc = ulnDbcSwitch(static_cast<ulnDbc*>(aInputHandle));
  ulnFnContext sFnContext;
  acp_sint16_t sType = SQL_HANDLE_DESC;
  ulnInitializeFnContext(&sFnContext, ULN_FID_ALLOCHANDLE, ulnObjectOf(sDbc),
                         ULN_OBJ_TYPE_DBC);
  if (ulnEnter(&sFnContext, &sType) != 0) {
    return sFnContext.mSqlReturn;
  }
  ulnDesc* sDesc = nullptr;
  if (aOutputHandle == nullptr) {
    (void)ulnError(&sFnContext, ulnErrorCode_InvalidNullPointer);
  } else if (ulnDescCreate(&sDbc->mObj, &sDesc, ULN_DESC_TYPE_ARD, SQL_DESC_ALLOC_USER) != 0) {
    (void)ulnError(&sFnContext, ulnErrorCode_MemoryAllocError, "AllocHandleDesc");
  } else {
    // Generic initialization comes first, then the user-allocated part; only after both is the
    // descriptor linked to the connection.
    ulnDescInitialize(sDesc, &sDbc->mObj);
    ulnDescInitializeUserPart(sDesc);
    ulnDbcAddDesc(sDbc, sDesc);
    *aOutputHandle = sDesc;
  }
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

const acp_char_t* sTypeName(acp_sint16_t aHandleType) {
  switch (aHandleType) {
    case SQL_HANDLE_ENV: return "env";
    case SQL_HANDLE_DBC: return "dbc";
    case SQL_HANDLE_STMT: return "stmt";
    case SQL_HANDLE_DESC: return "desc";
    default: return "invalid";
  }
}

}  // namespace

SQLRETURN ulnAllocHandle(acp_sint16_t aHandleType, void* aInputHandle, void** aOutputHandle) {
  SQLRETURN sRc = SQL_ERROR;
  switch (aHandleType) {
    case SQL_HANDLE_ENV:
      sRc = sAllocEnv(aOutputHandle);
      break;
    case SQL_HANDLE_DBC:
      sRc = sAllocDbc(static_cast<ulnEnv*>(aInputHandle), aOutputHandle);
      break;
    case SQL_HANDLE_STMT:
      sRc = sAllocStmt(aInputHandle, aOutputHandle);
      break;
    case SQL_HANDLE_DESC:
      sRc = sAllocDesc(aInputHandle, aOutputHandle);
      break;
    // An unknown handle type gets SQL_ERROR without a gate or a diagnostic.
    default:
      break;
  }
  // After SQL_ERROR the caller always finds a null handle, whichever branch failed; other results
  // leave what the branch wrote.
  if (sRc == SQL_ERROR && aOutputHandle != nullptr) {
    *aOutputHandle = nullptr;
  }
  // Every call is traced at MID level with the type name, the input handle and the resulting
  // output handle (null when aOutputHandle is null).
  ULN_TRACE_LOG(nullptr, ULN_TRACE_LOG_MID, nullptr, 0, "%-18s| %-4s [in: %p out: %p] %d", "ulnAllocHandle",
                sTypeName(aHandleType), aInputHandle, aOutputHandle != nullptr ? *aOutputHandle : nullptr,
                static_cast<acp_sint32_t>(sRc));
  return sRc;
}

SQLRETURN ulnAllocHandleStd(acp_sint16_t aHandleType, void* aInputHandle, void** aOutputHandle) {
  SQLRETURN sRc = ulnAllocHandle(aHandleType, aInputHandle, aOutputHandle);
  // SQL_SUCCEEDED accepts both SQL_SUCCESS and SQL_SUCCESS_WITH_INFO; other handle types and
  // failed allocations are left untouched.
  if (aHandleType == SQL_HANDLE_ENV && SQL_SUCCEEDED(sRc) == ACP_TRUE) {
    (void)ulnEnvSetOdbcVersion(static_cast<ulnEnv*>(*aOutputHandle), SQL_OV_ODBC3);
  }
  return sRc;
}
