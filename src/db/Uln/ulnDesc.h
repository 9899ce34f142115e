// Descriptors and descriptor records.
//
// A statement creates its four descriptors (APD, ARD, IPD, IRD; allocation
// type "auto"); the application may allocate further descriptors on a
// connection (type "user", always ARD-typed at birth) and set them as a
// statement's APD or ARD. A descriptor holds header fields and records
// indexed by record number (0 is the bookmark column) in an array that grows
// in steps of 50 entries. Records live in the descriptor's memory until it is
// rolled back to its initial save point (unbind, reset parameters) or
// destroyed; removing a record only unlinks it.
//
// An application descriptor keeps the list of statements that use it
// (associated statements) so that freeing it can give each of them its own
// descriptor back.
//
// Descriptor calls are never refused by the state tables; the descriptor's
// lock is its parent's (the connection's).
#ifndef ULN_DESC_H
#define ULN_DESC_H

#include "ulnBindInfo.h"
#include "ulnObject.h"
#include "ulnPDContext.h"
#include "ulnTypes.h"

struct ulnStmt;
struct ulnDescRec;

constexpr acp_uint32_t ULN_DESC_REC_ARRAY_STEP = 50;

struct ulnDesc {
  ulnObject mObj;
  ulnObject* mParentObject;      // statement (implicit) or connection (application)
  acp_uint32_t mAllocType;       // SQL_DESC_ALLOC_AUTO / SQL_DESC_ALLOC_USER
  acp_uint32_t* mRowsProcessedPtr;   // SQL_DESC_ROWS_PROCESSED_PTR
  acp_uint16_t* mArrayStatusPtr;     // SQL_DESC_ARRAY_STATUS_PTR
  acp_sint32_t* mBindOffsetPtr;      // SQL_DESC_BIND_OFFSET_PTR
  acp_uint32_t mArraySize;           // SQL_DESC_ARRAY_SIZE
  acp_uint32_t mBindType;            // SQL_DESC_BIND_TYPE
  acp_uint16_t mHighestRecordNumber; // SQL_DESC_COUNT
  acp_uint32_t mInitialSP;
  acp_list_t mAssociatedStmtList;
  acp_uint32_t mDescRecArraySize;    // capacity in entries
  ulnDescRec** mDescRecArray;
  ulnDescRec** mInitialDescRecArray; // the array made before the initial save point
  acp_list_t mDescRecList;
  acp_uint16_t mDescRecCount;
  acp_list_t mPDContextList;
  ulnStmt* mStmt;                    // owning statement; NULL for application descriptors
};

struct ulnDescRec {
  acp_list_node_t mList;
  ulnDesc* mParentDesc;
  acp_uint16_t mIndex;
  ulnBindInfo mBindInfo;
  ulnMeta mMeta;
  acp_uint32_t mParamInOut;          // 0 unknown, 1 in, 2 in-out, 3 out; 4 unset (counts as in)
  ulnPDContext mPDContext;
  void* mLobArray;                   // LOB elements per row; NULL until a LOB parameter needs them
  acp_uint32_t* mFileOptionsPtr;     // file binding: one option per row; NULL otherwise
  acp_uint32_t mOutParamBufferSize;
  acp_uint8_t* mOutParamBuffer;
  void* mDataPtr;                    // SQL_DESC_DATA_PTR
  acp_sint32_t* mOctetLengthPtr;     // SQL_DESC_OCTET_LENGTH_PTR
  acp_sint32_t* mIndicatorPtr;       // SQL_DESC_INDICATOR_PTR
  acp_sint32_t mDisplaySize;
  acp_sint16_t mUnnamed;
  acp_sint16_t mUnsigned;
  acp_sint16_t mSearchable;
  const acp_char_t* mTypeName;
  const acp_char_t* mDisplayName;
  const acp_char_t* mColumnName;
  const acp_char_t* mBaseColumnName;
  const acp_char_t* mTableName;
  const acp_char_t* mBaseTableName;
  const acp_char_t* mCatalogName;
  const acp_char_t* mSchemaName;
  const acp_char_t* mLiteralPrefix;
  const acp_char_t* mLiteralSuffix;
};

// Life cycle. aParent is the statement or connection; aDescType 1..4 (else
// an internal fault); aAllocType SQL_DESC_ALLOC_USER gives state 2, any
// other state 1. The descriptor lives in a memory manager of its own on the
// parent's pool and uses the parent's lock and diagnostic pool. 0, or -1
// with *aDesc NULL and nothing left allocated.
acp_sint32_t ulnDescCreate(ulnObject* aParent, ulnDesc** aDesc, acp_uint32_t aDescType, acp_uint32_t aAllocType);
void ulnDescInitialize(ulnDesc* aDesc, ulnObject* aParent);
void ulnDescInitializeUserPart(ulnDesc* aDesc);
acp_sint32_t ulnDescRollBackToInitial(ulnDesc* aDesc);
acp_sint32_t ulnDescDestroy(ulnDesc* aDesc);

// Records.
acp_sint32_t ulnDescAddDescRec(ulnDesc* aDesc, ulnDescRec* aRec);
acp_sint32_t ulnDescRemoveDescRec(ulnDesc* aDesc, ulnDescRec* aRec);
// The record of aIndex, or NULL (beyond the capacity too).
ulnDescRec* ulnDescGetDescRec(ulnDesc* aDesc, acp_uint16_t aIndex);
acp_uint16_t ulnDescFindHighestBoundIndex(ulnDesc* aDesc, acp_uint16_t aIndex);
acp_uint16_t ulnDescGetHighestBoundIndex(ulnDesc* aDesc);
acp_sint32_t ulnDescCheckConsistency(ulnDesc* aDesc);
void ulnDescInitStatusArrayValues(ulnDesc* aDesc, acp_uint32_t aFrom, acp_uint32_t aSize, acp_uint16_t aValue);

// Associated statements.
acp_sint32_t ulnDescAddStmtToAssociatedStmtList(ulnStmt* aStmt, ulnDesc* aDesc);
void ulnDescRemoveStmtFromAssociatedStmtList(ulnStmt* aStmt, ulnDesc* aDesc);
// The statement of a node of mAssociatedStmtList.
ulnStmt* ulnDescGetAssociatedStmt(acp_list_node_t* aNode);
// Records aMemory's current save point in *aMark, marks a new one and copies
// the associated list into aList (entries from aMemory). 0 or -1.
acp_sint32_t ulnDescSaveAssociatedStmtList(ulnDesc* aDesc, uluMemory* aMemory, acp_list_t* aList,
                                           acp_uint32_t* aMark);
// Adds the copied statements back to the descriptor (entries from its own
// memory), then rolls aMemory back to aMark. 0 or -1.
acp_sint32_t ulnDescRecoverAssociatedStmtList(ulnDesc* aDesc, uluMemory* aMemory, acp_list_t* aList,
                                              acp_uint32_t aMark);

// Parameter-data contexts active on the descriptor.
void ulnDescAddPDContext(ulnDesc* aDesc, ulnPDContext* aContext);
void ulnDescRemovePDContext(ulnDesc* aDesc, ulnPDContext* aContext);
void ulnDescRemoveAllPDContext(ulnDesc* aDesc);

// Record life cycle and fields.
acp_sint32_t ulnDescRecCreate(ulnDesc* aDesc, ulnDescRec** aRec);
acp_sint32_t ulnDescRecInitialize(ulnDesc* aDesc, ulnDescRec* aRec, acp_uint16_t aIndex);
void ulnDescRecInitLobArray(ulnDescRec* aRec);
void ulnDescRecInitOutParamBuffer(ulnDescRec* aRec);
// True when the record has an octet length pointer and the length for aRow
// (at the pointer plus the descriptor's bind offset plus aRow times its bind
// type, or times 4 when bound column-wise) is SQL_DATA_AT_EXEC or below
// SQL_LEN_DATA_AT_EXEC_OFFSET.
acp_bool_t ulnDescRecIsDataAtExecParam(ulnDescRec* aRec, acp_uint32_t aRow);
void ulnDescRecSetDisplayName(ulnDescRec* aRec, const acp_char_t* aName);
void ulnDescRecSetColumnName(ulnDescRec* aRec, const acp_char_t* aName);
void ulnDescRecSetBaseColumnName(ulnDescRec* aRec, const acp_char_t* aName);
void ulnDescRecSetTableName(ulnDescRec* aRec, const acp_char_t* aName);
void ulnDescRecSetBaseTableName(ulnDescRec* aRec, const acp_char_t* aName);
void ulnDescRecSetSchemaName(ulnDescRec* aRec, const acp_char_t* aName);
void ulnDescRecSetCatalogName(ulnDescRec* aRec, const acp_char_t* aName);

// Entry operations behind SQLSetDescField, SQLGetDescField, SQLGetDescRec.
SQLRETURN ulnSetDescField(ulnDesc* aDesc, acp_sint16_t aRecNumber, acp_sint16_t aFieldIdentifier, void* aValuePtr,
                          acp_sint32_t aBufferLength);
SQLRETURN ulnGetDescField(ulnDesc* aDesc, acp_sint16_t aRecNumber, acp_sint16_t aFieldIdentifier, void* aValuePtr,
                          acp_sint32_t aBufferLength, acp_sint32_t* aStringLengthPtr);
SQLRETURN ulnGetDescRec(ulnDesc* aDesc, acp_sint16_t aRecNumber, acp_char_t* aName, acp_sint16_t aBufferLength,
                        acp_sint16_t* aStringLengthPtr, acp_sint16_t* aTypePtr, acp_sint16_t* aSubTypePtr,
                        acp_sint32_t* aLengthPtr, acp_sint16_t* aPrecisionPtr, acp_sint16_t* aScalePtr,
                        acp_sint16_t* aNullablePtr);

#endif  // ULN_DESC_H
