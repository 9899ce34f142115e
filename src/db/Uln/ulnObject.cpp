// Object header and function context: see ulnObject.h and ulnFnContext.h.
#include "ulnObject.h"

#include <cstdint>

#include "acpPrintf.h"
#include "ulnDbc.h"
#include "ulnDesc.h"
#include "ulnFnContext.h"
#include "ulnStmt.h"

// The source path that ULN_ASSERT reports for failures in this unit.
#define ULN_SOURCE "src/ul/uln/ulnObject"

namespace {

const acp_char_t* sUnknown(acp_uint32_t aValue) {
  // The buffer is per thread and reused. "0x" plus 8 hex digits and the terminator need 11 of its
  // 16 bytes. A returned text holds only until the next unknown value is formatted on the same
  // thread.
  static thread_local acp_char_t sBuffer[16];
  acpSnprintf(sBuffer, sizeof(sBuffer), "0x%08X", aValue);
  return sBuffer;
}

// Whether a value given as a handle can be an object at all, judged from the
// value alone: no object lives in the first page of the address space, and
// every object is aligned for its header. A small number or an odd value
// passed as a handle is refused without being read.
bool sCanBeObject(const void* aHandle) {
  const std::uintptr_t sAddress = reinterpret_cast<std::uintptr_t>(aHandle);
  // Example with an 8-byte header alignment: 0x10 is refused as below 4096, 0x1004 as misaligned,
  // and 0x1008 passes and may then be read.
  return sAddress >= 4096 && sAddress % alignof(ulnObject) == 0;
}

bool sIsLive(const ulnObject* aObject) {
  if (!sCanBeObject(aObject)) {
    return false;
  }
  acp_uint32_t sType = ulnObjectGetType(aObject);
  // Only the four types from ULN_OBJ_TYPE_ENV to ULN_OBJ_TYPE_DESC count as live.
  // ULN_OBJ_TYPE_DESTROYED (6) and 0 do not, so a freed header is never written through.
  return sType > ULN_OBJ_TYPE_MIN && sType < ULN_OBJ_TYPE_MAX;
}

}  // namespace

void ulnObjectInitialize(ulnObject* aObject, acp_uint32_t aType, acp_uint32_t aDescType, acp_uint16_t aState,
                         uluChunkPool* aPool, uluMemory* aMemory) {
  ULN_ASSERT(aObject != NULL);
  ULN_ASSERT(aPool != NULL);
  ULN_ASSERT(aMemory != NULL);
  ULN_ASSERT(aType > ULN_OBJ_TYPE_MIN && aType < ULN_OBJ_TYPE_MAX);
  acpListInitObj(&aObject->mList, aObject);
  // The type is stored atomically, as ulnObjectGetType loads it, because handle checks read it
  // from other threads.
  ulnObjectSetType(aObject, aType);
  aObject->mDescType = aDescType;
  aObject->mState = aState;
  // Stored atomically because the busy mark is read without the lock.
  ulnBusyStore(&aObject->mExecFuncID, ULN_FID_NONE);
  aObject->mPool = aPool;
  aObject->mMemory = aMemory;
  // The lock and condition are left null here; the owning object fills them in after the header.
  aObject->mLock = nullptr;
  aObject->mCond = nullptr;
  aObject->mSqlErrorRecordNumber = 1;
}

acp_sint32_t ulnObjectGetSqlErrorRecordNumber(ulnObject* aObject) { return aObject->mSqlErrorRecordNumber; }

void ulnObjectSetSqlErrorRecordNumber(ulnObject* aObject, acp_sint32_t aNumber) {
  aObject->mSqlErrorRecordNumber = aNumber;
}

const acp_char_t* STR_ulnObjType(acp_uint32_t aType) {
  switch (aType) {
    case ULN_OBJ_TYPE_ENV: return "ULN_OBJ_TYPE_ENV";
    case ULN_OBJ_TYPE_DBC: return "ULN_OBJ_TYPE_DBC";
    case ULN_OBJ_TYPE_STMT: return "ULN_OBJ_TYPE_STMT";
    case ULN_OBJ_TYPE_DESC: return "ULN_OBJ_TYPE_DESC";
    case ULN_OBJ_TYPE_DESTROYED: return "ULN_OBJ_TYPE_DESTROYED";
    default: return sUnknown(aType);
  }
}

// Only some function ids have texts. Others, such as ULN_FID_BINDCOL, print in hex, for example
// "0x00000001".
const acp_char_t* STR_ulnFunctionId(acp_uint32_t aFuncId) {
  switch (aFuncId) {
    case ULN_FID_ALLOCHANDLE: return "ULN_FID_ALLOCHANDLE";
    case ULN_FID_CANCEL: return "ULN_FID_CANCEL";
    case ULN_FID_CONNECT: return "ULN_FID_CONNECT";
    case ULN_FID_DRIVERCONNECT: return "ULN_FID_DRIVERCONNECT";
    case ULN_FID_DISCONNECT: return "ULN_FID_DISCONNECT";
    case ULN_FID_ENDTRAN: return "ULN_FID_ENDTRAN";
    case ULN_FID_EXECDIRECT: return "ULN_FID_EXECDIRECT";
    case ULN_FID_EXECUTE: return "ULN_FID_EXECUTE";
    case ULN_FID_FETCH: return "ULN_FID_FETCH";
    case ULN_FID_FREEHANDLE_ENV: return "ULN_FID_FREEHANDLE_ENV";
    case ULN_FID_FREEHANDLE_DBC: return "ULN_FID_FREEHANDLE_DBC";
    case ULN_FID_FREEHANDLE_STMT: return "ULN_FID_FREEHANDLE_STMT";
    case ULN_FID_FREEHANDLE_DESC: return "ULN_FID_FREEHANDLE_DESC";
    case ULN_FID_FREESTMT: return "ULN_FID_FREESTMT";
    case ULN_FID_GETDESCREC: return "ULN_FID_GETDESCREC";
    case ULN_FID_PREPARE: return "ULN_FID_PREPARE";
    case ULN_FID_SETDESCFIELD: return "ULN_FID_SETDESCFIELD";
    case ULN_FID_NONE: return "ULN_FID_NONE";
    default: return sUnknown(aFuncId);
  }
}

const acp_char_t* STR_SQLRETURN(SQLRETURN aRc) {
  switch (aRc) {
    case SQL_SUCCESS: return "SQL_SUCCESS";
    case SQL_SUCCESS_WITH_INFO: return "SQL_SUCCESS_WITH_INFO";
    case SQL_STILL_EXECUTING: return "SQL_STILL_EXECUTING";
    case SQL_NEED_DATA: return "SQL_NEED_DATA";
    case SQL_NO_DATA: return "SQL_NO_DATA";
    case SQL_ERROR: return "SQL_ERROR";
    case SQL_INVALID_HANDLE: return "SQL_INVALID_HANDLE";
    // SQLRETURN is a signed short, so the value is widened through 16 bits. An unknown -3 prints
    // as "0x0000FFFD", not "0xFFFFFFFD".
    default: return sUnknown(static_cast<acp_uint32_t>(static_cast<acp_uint16_t>(aRc)));
  }
}

void ulnInitializeFnContext(ulnFnContext* aFnContext, acp_uint32_t aFuncId, ulnObject* aObject,
                            acp_uint32_t aObjType) {
  // Every field is reset, so a context reused for a new call keeps nothing of the previous one.
  // mIsLocked 0 records that no lock is held yet.
  aFnContext->mHandle.mObj = aObject;
  aFnContext->mObjType = aObjType;
  aFnContext->mFuncID = aFuncId;
  aFnContext->mWhere = ULN_STATE_NOWHERE;
  aFnContext->mStateFunc = nullptr;
  aFnContext->mUlErrorCode = ULN_STATE_ARG_NONE;
  aFnContext->mFlag = 0;
  aFnContext->mSqlReturn = SQL_SUCCESS;
  aFnContext->mArgs = nullptr;
  aFnContext->mIsLocked = 0;
  aFnContext->mRetryAfterRefusal = 0;
  // A destroyed object has no header left to reset; the gate refuses it.
  if (sIsLive(aObject)) {
    ulnDiagSetReturnCode(&aObject->mDiagHeader, SQL_SUCCESS);
  }
}

acp_bool_t ulnObjectIsHandleOf(const void* aHandle, acp_uint32_t aType) {
  // The type is read only after the value passes sCanBeObject. A freed object matches only when
  // aType is ULN_OBJ_TYPE_DESTROYED.
  return (sCanBeObject(aHandle) && ulnObjectGetType(static_cast<const ulnObject*>(aHandle)) == aType) ? ACP_TRUE
                                                                                                      : ACP_FALSE;
}

SQLRETURN ulnObjectCheckHandle(void* aHandle, acp_uint32_t aType) {
  if (ulnObjectIsHandleOf(aHandle, aType) == ACP_TRUE) {
    return SQL_SUCCESS;
  }
  ulnObject* sObject = static_cast<ulnObject*>(aHandle);
  // Example: a statement passed where a connection is expected gets SQL_INVALID_HANDLE as its own
  // return code. A destroyed or unreadable value is left untouched.
  if (sIsLive(sObject)) {
    ulnDiagSetReturnCode(&sObject->mDiagHeader, SQL_INVALID_HANDLE);
  }
  return SQL_INVALID_HANDLE;
}

void ulnFnContextSetSqlReturn(ulnFnContext* aFnContext, SQLRETURN aRc) { aFnContext->mSqlReturn = aRc; }

ulnDbc* ulnObjectGetDbc(ulnObject* aObject) {
  if (aObject == nullptr) {
    return nullptr;
  }
  // A descriptor resolves through its parent, which may be a statement or a connection. An
  // environment or any other type yields null.
  switch (ulnObjectGetType(aObject)) {
    case ULN_OBJ_TYPE_DBC:
      return reinterpret_cast<ulnDbc*>(aObject);
    case ULN_OBJ_TYPE_STMT:
      return reinterpret_cast<ulnStmt*>(aObject)->mParentDbc;
    case ULN_OBJ_TYPE_DESC:
      return ulnObjectGetDbc(reinterpret_cast<ulnDesc*>(aObject)->mParentObject);
    default:
      return nullptr;
  }
}

ulnDbc* ulnFnContextGetDbc(ulnFnContext* aFnContext) { return ulnObjectGetDbc(aFnContext->mHandle.mObj); }
