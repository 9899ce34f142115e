// Statement attribute accessors: most live in the statement's descriptors
// (APD, ARD, IPD, IRD headers) or its cursor record. See ulnStmt.h.
#include <cstring>

#include "ulnStmt.h"

#define ULN_SOURCE "src/ul/uln/ulnStmt"

namespace {

// This is the offset a bind applies to its bound addresses. With no offset pointer set the offset
// is 0, so addresses are used as bound.
acp_sint32_t sOffsetValue(const acp_sint32_t* aPtr) { return aPtr != nullptr ? *aPtr : 0; }

}  // namespace

// The parameter binding attributes live in the APD header. The bind offset pointer, bind type,
// operation array and paramset size all read and write that descriptor.
void ulnStmtSetAttrParamBindOffsetPtr(ulnStmt* aStmt, acp_sint32_t* aPtr) { aStmt->mAttrApd->mBindOffsetPtr = aPtr; }
acp_sint32_t* ulnStmtGetAttrParamBindOffsetPtr(ulnStmt* aStmt) { return aStmt->mAttrApd->mBindOffsetPtr; }
acp_sint32_t ulnStmtGetParamBindOffsetValue(ulnStmt* aStmt) { return sOffsetValue(aStmt->mAttrApd->mBindOffsetPtr); }
void ulnStmtSetAttrParamBindType(ulnStmt* aStmt, acp_uint32_t aType) { aStmt->mAttrApd->mBindType = aType; }
acp_uint32_t ulnStmtGetAttrParamBindType(ulnStmt* aStmt) { return aStmt->mAttrApd->mBindType; }
void ulnStmtSetAttrParamOperationPtr(ulnStmt* aStmt, acp_uint16_t* aPtr) { aStmt->mAttrApd->mArrayStatusPtr = aPtr; }
acp_uint16_t* ulnStmtGetAttrParamOperationPtr(ulnStmt* aStmt) { return aStmt->mAttrApd->mArrayStatusPtr; }

// Returns the operation of zero-based parameter row aRow, or 0 when no operation array is set.
// aRow indexes the application's array directly, so it must lie within the array the application
// bound.
acp_uint16_t ulnStmtGetAttrParamOperationValue(ulnStmt* aStmt, acp_uint32_t aRow) {
  acp_uint16_t* sPtr = aStmt->mAttrApd->mArrayStatusPtr;
  return sPtr != nullptr ? sPtr[aRow] : 0;
}

void ulnStmtSetAttrParamsetSize(ulnStmt* aStmt, acp_uint32_t aSize) { aStmt->mAttrApd->mArraySize = aSize; }
acp_uint32_t ulnStmtGetAttrParamsetSize(ulnStmt* aStmt) { return aStmt->mAttrApd->mArraySize; }
// The row binding attributes are the ARD counterparts of the parameter ones above.
void ulnStmtSetAttrRowBindOffsetPtr(ulnStmt* aStmt, acp_sint32_t* aPtr) { aStmt->mAttrArd->mBindOffsetPtr = aPtr; }
acp_sint32_t* ulnStmtGetAttrRowBindOffsetPtr(ulnStmt* aStmt) { return aStmt->mAttrArd->mBindOffsetPtr; }
acp_sint32_t ulnStmtGetRowBindOffsetValue(ulnStmt* aStmt) { return sOffsetValue(aStmt->mAttrArd->mBindOffsetPtr); }
void ulnStmtSetAttrRowBindType(ulnStmt* aStmt, acp_uint32_t aType) { aStmt->mAttrArd->mBindType = aType; }
acp_uint32_t ulnStmtGetAttrRowBindType(ulnStmt* aStmt) { return aStmt->mAttrArd->mBindType; }
void ulnStmtSetAttrRowOperationPtr(ulnStmt* aStmt, acp_uint16_t* aPtr) { aStmt->mAttrArd->mArrayStatusPtr = aPtr; }
acp_uint16_t* ulnStmtGetAttrRowOperationPtr(ulnStmt* aStmt) { return aStmt->mAttrArd->mArrayStatusPtr; }
// Parameter status and processed count are IPD fields; the application's pointers are stored as
// given and written through later.
void ulnStmtSetAttrParamStatusPtr(ulnStmt* aStmt, acp_uint16_t* aPtr) { aStmt->mAttrIpd->mArrayStatusPtr = aPtr; }
acp_uint16_t* ulnStmtGetAttrParamStatusPtr(ulnStmt* aStmt) { return aStmt->mAttrIpd->mArrayStatusPtr; }

// Writes a status only when the application set a status array; without one the status is dropped.
void ulnStmtSetAttrParamStatusValue(ulnStmt* aStmt, acp_uint32_t aRow, acp_uint16_t aValue) {
  acp_uint16_t* sPtr = aStmt->mAttrIpd->mArrayStatusPtr;
  if (sPtr != nullptr) {
    sPtr[aRow] = aValue;
  }
}

void ulnStmtSetAttrParamsProcessedPtr(ulnStmt* aStmt, acp_uint32_t* aPtr) { aStmt->mAttrIpd->mRowsProcessedPtr = aPtr; }
acp_uint32_t* ulnStmtGetAttrParamsProcessedPtr(ulnStmt* aStmt) { return aStmt->mAttrIpd->mRowsProcessedPtr; }

// Both processed-count writers go through the application's pointer and do nothing when it is
// NULL, so callers need not check.
void ulnStmtSetParamsProcessedValue(ulnStmt* aStmt, acp_uint32_t aValue) {
  if (aStmt->mAttrIpd->mRowsProcessedPtr != nullptr) {
    *aStmt->mAttrIpd->mRowsProcessedPtr = aValue;
  }
}

void ulnStmtIncreaseParamsProcessedValue(ulnStmt* aStmt) {
  if (aStmt->mAttrIpd->mRowsProcessedPtr != nullptr) {
    (*aStmt->mAttrIpd->mRowsProcessedPtr)++;
  }
}

void ulnStmtSetAttrRowStatusPtr(ulnStmt* aStmt, acp_uint16_t* aPtr) { aStmt->mAttrIrd->mArrayStatusPtr = aPtr; }
acp_uint16_t* ulnStmtGetAttrRowStatusPtr(ulnStmt* aStmt) { return aStmt->mAttrIrd->mArrayStatusPtr; }

// Row status lives in the IRD. A NULL array means no statuses are wanted, so nothing is written.
void ulnStmtSetAttrRowStatusValue(ulnStmt* aStmt, acp_uint32_t aRow, acp_uint16_t aValue) {
  acp_uint16_t* sPtr = aStmt->mAttrIrd->mArrayStatusPtr;
  if (sPtr == nullptr) {
    return;
  }
  // While the statement's running function is the extended fetch, a success-with-info row status
  // is stored as plain success. Every other status passes unchanged.
  if (ulnBusyLoad(&aStmt->mObj.mExecFuncID) == ULN_FID_EXTENDEDFETCH && aValue == SQL_ROW_SUCCESS_WITH_INFO) {
    aValue = SQL_ROW_SUCCESS;
  }
  sPtr[aRow] = aValue;
}

acp_uint16_t ulnStmtGetAttrRowStatusValue(ulnStmt* aStmt, acp_uint32_t aRow) {
  acp_uint16_t* sPtr = aStmt->mAttrIrd->mArrayStatusPtr;
  return sPtr != nullptr ? sPtr[aRow] : 0;
}

// Handed to the descriptor helper together with the IRD, which holds the row status array.
void ulnStmtInitRowStatusArrayValue(ulnStmt* aStmt, acp_uint32_t aFrom, acp_uint32_t aSize, acp_uint16_t aValue) {
  ulnDescInitStatusArrayValues(aStmt->mAttrIrd, aFrom, aSize, aValue);
}

// The rows-fetched pointer is the IRD's rows-processed field, the same slot the parameter count
// uses in the IPD.
void ulnStmtSetAttrRowsFetchedPtr(ulnStmt* aStmt, acp_uint32_t* aPtr) { aStmt->mAttrIrd->mRowsProcessedPtr = aPtr; }
acp_uint32_t* ulnStmtGetAttrRowsFetchedPtr(ulnStmt* aStmt) { return aStmt->mAttrIrd->mRowsProcessedPtr; }

void ulnStmtSetRowsFetchedValue(ulnStmt* aStmt, acp_uint32_t aValue) {
  if (aStmt->mAttrIrd->mRowsProcessedPtr != nullptr) {
    *aStmt->mAttrIrd->mRowsProcessedPtr = aValue;
  }
}

// Cursor attributes live in the statement's cursor record; these setters store values without
// checking them against each other.
void ulnStmtSetAttrConcurrency(ulnStmt* aStmt, acp_uint32_t aValue) { aStmt->mCursor.mConcurrency = aValue; }
acp_uint32_t ulnStmtGetAttrConcurrency(ulnStmt* aStmt) { return aStmt->mCursor.mConcurrency; }
void ulnStmtSetAttrCursorScrollable(ulnStmt* aStmt, acp_uint32_t aValue) { aStmt->mCursor.mScrollable = aValue; }
acp_uint32_t ulnStmtGetAttrCursorScrollable(ulnStmt* aStmt) { return aStmt->mCursor.mScrollable; }

// Refuses 0 by returning -1 and leaves the stored sensitivity unchanged; any other value is stored
// and 0 is returned.
acp_sint32_t ulnStmtSetAttrCursorSensitivity(ulnStmt* aStmt, acp_uint32_t aValue) {
  if (aValue == 0) {
    return -1;
  }
  aStmt->mCursor.mSensitivity = aValue;
  return 0;
}

acp_uint32_t ulnStmtGetAttrCursorSensitivity(ulnStmt* aStmt) { return aStmt->mCursor.mSensitivity; }
void ulnStmtSetAttrCursorType(ulnStmt* aStmt, acp_uint32_t aValue) { aStmt->mCursor.mCursorType = aValue; }
acp_uint32_t ulnStmtGetAttrCursorType(ulnStmt* aStmt) { return aStmt->mCursor.mCursorType; }
void ulnStmtSetAttrCursorHold(ulnStmt* aStmt, acp_uint32_t aValue) { aStmt->mCursor.mHoldability = aValue; }
acp_uint32_t ulnStmtGetAttrCursorHold(ulnStmt* aStmt) { return aStmt->mCursor.mHoldability; }

// Returns true only in the OPEN state; every other cursor state counts as not open.
acp_bool_t ulnStmtIsCursorOpen(ulnStmt* aStmt) {
  return ulnCursorGetState(&aStmt->mCursor) == ULN_CURSOR_STATE_OPEN ? ACP_TRUE : ACP_FALSE;
}

void ulnStmtSetAttrQueryTimeout(ulnStmt* aStmt, acp_uint32_t aValue) { aStmt->mAttrQueryTimeout = aValue; }
acp_uint32_t ulnStmtGetAttrQueryTimeout(ulnStmt* aStmt) { return aStmt->mAttrQueryTimeout; }
void ulnStmtSetAttrRetrieveData(ulnStmt* aStmt, acp_uint32_t aValue) { aStmt->mAttrRetrieveData = aValue; }
acp_uint32_t ulnStmtGetAttrRetrieveData(ulnStmt* aStmt) { return aStmt->mAttrRetrieveData; }
void ulnStmtSetAttrUseBookMarks(ulnStmt* aStmt, acp_uint32_t aValue) { aStmt->mAttrUseBookMarks = aValue; }
acp_uint32_t ulnStmtGetAttrUseBookMarks(ulnStmt* aStmt) { return aStmt->mAttrUseBookMarks; }
void ulnStmtSetAttrFetchBookmarkPtr(ulnStmt* aStmt, void* aPtr) { aStmt->mAttrFetchBookmarkPtr = aPtr; }
void* ulnStmtGetAttrFetchBookmarkPtr(ulnStmt* aStmt) { return aStmt->mAttrFetchBookmarkPtr; }

// Reads the bookmark the application points at; returns 0 when no pointer is set.
acp_sint64_t ulnStmtGetAttrFetchBookmarkVal(ulnStmt* aStmt) {
  if (aStmt->mAttrFetchBookmarkPtr == nullptr) {
    return 0;
  }
  // With variable-length bookmarks the value is 8 bytes. Otherwise it is 4 bytes, sign-extended,
  // so a stored -1 returns -1. memcpy reads it without needing the application's buffer to be
  // aligned.
  if (aStmt->mAttrUseBookMarks == SQL_UB_VARIABLE) {
    acp_sint64_t sValue = 0;
    std::memcpy(&sValue, aStmt->mAttrFetchBookmarkPtr, sizeof(sValue));
    return sValue;
  }
  acp_sint32_t sValue = 0;
  std::memcpy(&sValue, aStmt->mAttrFetchBookmarkPtr, sizeof(sValue));
  return sValue;
}

acp_uint32_t ulnStmtGetAttrRowBlockSizeThreshold(ulnStmt* aStmt) { return aStmt->mAttrRowBlockSizeThreshold; }
void ulnStmtSetFetchMode(ulnStmt* aStmt, acp_uint32_t aMode) { aStmt->mFetchMode = aMode; }
acp_uint32_t ulnStmtGetFetchMode(ulnStmt* aStmt) { return aStmt->mFetchMode; }
// Stores the flag the plan request checks: a statement with 0 here is refused a plan.
void ulnStmtSetPrepared(ulnStmt* aStmt, acp_uint8_t aPrepared) { aStmt->mIsPrepared = aPrepared; }
