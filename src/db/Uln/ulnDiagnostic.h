// Diagnostic headers and records of the call-level interface.
//
// Every handle embeds a diagnostic header; each call's failures and warnings
// are diagnostic records on it (raised through ulnError, ulnError.h). Records
// live from the call that adds them until the next call on the same handle
// clears them in ulnEnter; they are never freed one by one: their storage,
// taken from the header's memory manager, goes back in one step at the next
// clear.
//
// Storage: an environment's or connection's header has a chunk pool of its
// own (3168-byte chunks, 10 save points, 1 initial chunk); the headers of a
// connection's statements and descriptors draw from the connection's.
//
// Locking: a call changes its handle's records inside ulnEnter/ulnExit, but
// the record reader (ulnGetDiagRec) must not wait for a running call and the
// unlocked cancel clears records without the handle lock. So every change and
// every read of a header's list, counts and return code happens under the
// header's latch: a short recursive mutex owned by the header that owns the
// pool and shared by the headers drawing from it (the pool and its memory
// managers are not thread-safe either).
#ifndef ULN_DIAGNOSTIC_H
#define ULN_DIAGNOSTIC_H

#include "acpList.h"
#include "acpThr.h"
#include "acpTypes.h"
#include "ulnSql.h"
#include "uluMemory.h"

struct ulnObject;
struct ulnDiagHeader;

struct ulnDiagRec {
  acp_list_node_t mList;
  ulnDiagHeader* mHeader;
  acp_bool_t mIsStatic;         // the header's spare record
  acp_char_t mSQLSTATE[6];      // "00000" by default
  acp_sint32_t mNativeErrorCode;
  acp_char_t* mMessageText;     // in the header's memory; "" by default
  const acp_char_t* mServerName;
  const acp_char_t* mConnectionName;
  const acp_char_t* mClassOrigin;
  const acp_char_t* mSubClassOrigin;
  acp_sint32_t mColumnNumber;   // SQL_COLUMN_NUMBER_UNKNOWN by default
  acp_sint32_t mRowNumber;      // SQL_NO_ROW_NUMBER by default
};

struct ulnDiagHeader {
  uluChunkPool* mPool;
  uluMemory* mMemory;
  ulnObject* mObject;
  acp_list_t mDiagRecList;       // record 1 first
  acp_uint32_t mNumber;          // SQL_DIAG_NUMBER
  acp_uint32_t mAllocedDiagRecCount;  // records taken from mMemory since the last clear
  acp_sint32_t mCursorRowCount;  // kept at 0
  acp_sint64_t mRowCount;        // SQL_DIAG_ROW_COUNT
  SQLRETURN mReturnCode;         // SQL_DIAG_RETURNCODE of the handle's last call
  ulnDiagRec mStaticDiagRec;     // used when mMemory cannot give a record
  acp_thr_mutex_t* mLatch;       // see the file comment
  acp_bool_t mOwnsPool;          // mPool and mLatch are this header's own
};

// Sets up aHeader for aObject: with aPool NULL a pool of its own and a latch
// of its own are made, otherwise a memory manager on aPool and aLatch (the
// pool owner's latch) are used. 0, or -1 with nothing left allocated.
acp_sint32_t ulnCreateDiagHeader(ulnDiagHeader* aHeader, ulnObject* aObject, uluChunkPool* aPool,
                                 acp_thr_mutex_t* aLatch);
// Frees the header's memory manager (and its pool and latch when it owns
// them). Always 0.
acp_sint32_t ulnDestroyDiagHeader(ulnDiagHeader* aHeader);

// A record taken from the header's memory (counted in the allocation count),
// initialised with the defaults: 0, or -1 with *aRec NULL.
acp_sint32_t ulnDiagRecCreate(ulnDiagHeader* aHeader, ulnDiagRec** aRec);
void ulnDiagRecDestroy(ulnDiagRec* aRec);
void ulnDiagRecInitialize(ulnDiagHeader* aHeader, ulnDiagRec* aRec, acp_bool_t aIsStatic);
// Links a record: memory errors (native 0x5000C, 0x50047) first, others last.
void ulnDiagHeaderAddDiagRec(ulnDiagHeader* aHeader, ulnDiagRec* aRec);
// Unlinks a record when the header has any.
void ulnDiagHeaderRemoveDiagRec(ulnDiagHeader* aHeader, ulnDiagRec* aRec);

// Empties the object's diagnostics: record memory back, count 0, return code
// SQL_SUCCESS, row count 0, old-style record number 1. 0, or -1 when the
// memory could not be rolled back.
acp_sint32_t ulnClearDiagnosticInfoFromObject(ulnObject* aObject);
// The aNumber-th record (from 1) into *aRec: 0, or -1 with *aRec NULL.
acp_sint32_t ulnGetDiagRecFromObject(ulnObject* aObject, ulnDiagRec** aRec, acp_sint32_t aNumber);
ulnDiagHeader* ulnGetDiagHeaderFromObject(ulnObject* aObject);

// Moves every record of aSource to aTarget (copies made on aTarget, inserted
// by the memory-error rule, unlinked from aSource): 0, or -1 when aTarget has
// no record left for one of them (the rest stay on aSource).
acp_sint32_t ulnDiagRecMoveAll(ulnObject* aTarget, ulnObject* aSource);
// Unlinks every record without giving memory back.
void ulnDiagRecRemoveAll(ulnObject* aObject);

// Header fields (read under the latch).
SQLRETURN ulnDiagGetReturnCode(ulnDiagHeader* aHeader);
void ulnDiagSetReturnCode(ulnDiagHeader* aHeader, SQLRETURN aRc);
acp_sint32_t ulnDiagGetNumber(ulnDiagHeader* aHeader);
acp_sint32_t ulnDiagGetCursorRowCount(ulnDiagHeader* aHeader);
acp_sint64_t ulnDiagGetRowCount(ulnDiagHeader* aHeader);
void ulnDiagSetRowCount(ulnDiagHeader* aHeader, acp_sint64_t aRowCount);
const acp_char_t* ulnDiagGetDynamicFunction(ulnDiagHeader* aHeader);  // always ""
acp_sint32_t ulnDiagGetDynamicFunctionCode(ulnDiagHeader* aHeader);   // always 0

// Record fields.
// Copies aText (NULL: empty) into the header's memory; an allocation failure
// leaves the message empty and returns -1.
acp_sint32_t ulnDiagRecSetMessageText(ulnDiagRec* aRec, const acp_char_t* aText);
const acp_char_t* ulnDiagRecGetMessageText(ulnDiagRec* aRec);
void ulnDiagRecSetSqlState(ulnDiagRec* aRec, const acp_char_t* aState);
const acp_char_t* ulnDiagRecGetSqlState(ulnDiagRec* aRec);
void ulnDiagRecSetNativeErrorCode(ulnDiagRec* aRec, acp_sint32_t aCode);
acp_sint32_t ulnDiagRecGetNativeErrorCode(ulnDiagRec* aRec);
acp_sint32_t ulnDiagGetNative(ulnDiagRec* aRec);
void ulnDiagRecSetRowNumber(ulnDiagRec* aRec, acp_sint32_t aRow);
acp_sint32_t ulnDiagRecGetRowNumber(ulnDiagRec* aRec);
void ulnDiagRecSetColumnNumber(ulnDiagRec* aRec, acp_sint32_t aColumn);
acp_sint32_t ulnDiagRecGetColumnNumber(ulnDiagRec* aRec);
const acp_char_t* ulnDiagGetClassOrigin(ulnDiagRec* aRec);
const acp_char_t* ulnDiagGetSubClassOrigin(ulnDiagRec* aRec);
const acp_char_t* ulnDiagGetConnectionName(ulnDiagRec* aRec);
const acp_char_t* ulnDiagGetServerName(ulnDiagRec* aRec);

// Field classes of ulnGetDiagField.
constexpr acp_sint32_t ULN_DIAG_HDR_CLASS = 1;
constexpr acp_sint32_t ULN_DIAG_REC_CLASS = 2;
// 0 and the class of aField, or -1 for an id of neither class.
acp_sint32_t ulnDiagGetDiagIdentifierClass(acp_sint16_t aField, acp_sint32_t* aClass);

// Reading, behind SQLGetDiagRec / SQLError / SQLGetDiagField. Return codes:
// SQL_SUCCESS, SQL_SUCCESS_WITH_INFO (text cut), SQL_NO_DATA, SQL_ERROR,
// SQL_INVALID_HANDLE. A handle that is busy in another thread's call is read
// without waiting for that call (the latch keeps the read consistent).
SQLRETURN ulnGetDiagRec(acp_sint16_t aHandleType, ulnObject* aObject, acp_sint16_t aRecNumber,
                        acp_char_t* aSqlstate, acp_sint32_t* aNativeError, acp_char_t* aMessageText,
                        acp_sint16_t aBufferLength, acp_sint16_t* aTextLength, acp_bool_t aRemoveAfterGet,
                        acp_bool_t aNoLock);
SQLRETURN ulnGetDiagField(acp_sint16_t aHandleType, ulnObject* aObject, acp_sint16_t aRecNumber,
                          acp_sint16_t aDiagIdentifier, void* aDiagInfo, acp_sint16_t aBufferLength,
                          acp_sint16_t* aStringLength);

#endif  // ULN_DIAGNOSTIC_H
