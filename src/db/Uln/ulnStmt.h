// Statement handle: family (connection, child statement, the ring of
// sub-statements of a multi-statement text), descriptors, identity,
// results, work buffers, cursor and attributes.
//
// A statement lives in its own memory manager on the connection's pool and
// uses the connection's lock. It creates its four descriptors (APD, ARD, IPD,
// IRD) with itself; an application APD or ARD set on it replaces its own,
// which is kept aside until the application one goes.
#ifndef ULN_STMT_H
#define ULN_STMT_H

#include "ulnCache.h"
#include "ulnCursor.h"
#include "ulnDesc.h"
#include "ulnObject.h"

struct ulnDbc;

constexpr acp_uint32_t ULN_STMT_CHUNK_SIZE = 30720;
constexpr acp_uint32_t ULN_STMT_ROW_BLOCK_SIZE_THRESHOLD = 65536;
constexpr acp_uint32_t ULN_STMT_TABLE_NAME_SIZE = 88;
constexpr acp_sint32_t ULN_GD_COLUMN_NONE = -1;
constexpr acp_uint8_t ULN_HAS_DATA_AT_EXEC_PARAM = 1;
constexpr acp_uint8_t ULN_HAS_DATA_AT_EXEC_LOB = 2;

// Result flags.
constexpr acp_uint32_t ULN_RESULT_TYPE_ROWCOUNT = 1;
constexpr acp_uint32_t ULN_RESULT_TYPE_RESULTSET = 2;

// One outcome of an execution: a row count or a result set, for a range of
// parameter rows.
struct ulnResult {
  acp_list_node_t mList;
  acp_uint32_t mType;              // ULN_RESULT_TYPE_* bits
  acp_uint32_t mFromRowNumber;
  acp_uint32_t mToRowNumber;
  acp_sint64_t mAffectedRowCount;  // -1: none
};

// A positioned or bulk change run on a keyset child whose array execution
// waits for data at execution: the child's own parameter settings, put
// back when that execution ends, and the parent's rowset rows whose
// statuses it then gives (ulnSetPos.cpp). mActive 0: nothing waits.
struct ulnSetPosWait {
  acp_uint32_t mActive;
  acp_uint32_t mBindType;
  acp_uint32_t mParamsetSize;
  acp_uint16_t* mStatusPtr;
  acp_uint32_t* mProcessedPtr;
  acp_uint32_t mProcessed;  // the execution's processed count meanwhile
  acp_uint32_t mFirst;
  acp_uint32_t mCount;
  acp_bool_t mUseRowOperation;
  acp_uint16_t mSuccess;
};

struct ulnStmt {
  ulnObject mObj;

  // Family.
  ulnDbc* mParentDbc;
  ulnStmt* mChildStmt;              // keyset, positioned and bulk operations
  acp_list_node_t mSubStmtRing;     // ring of a multi-statement text; alone at first
  ulnStmt* mCurrentSubStmt;
  acp_uint8_t mIsSubStmtMode;
  ulnStmt* mSubStmtOwner;
  acp_uint16_t mParamCount;

  // Descriptors.
  ulnDesc* mAttrApd;
  ulnDesc* mAttrArd;
  ulnDesc* mAttrIpd;
  ulnDesc* mAttrIrd;
  ulnDesc* mOrgApd;                 // own APD kept aside while an application one is set
  ulnDesc* mOrgArd;
  ulnDesc* mKeysetIrd;

  // Identity.
  acp_uint32_t mStmtCID;            // session id << 16 | sequence
  acp_uint32_t mStatementID;        // server statement id (prepare result)
  acp_uint8_t mIsPrepared;
  acp_uint32_t mStatementType;
  void* mDeferredPrepareStateFunc;  // deferred-prepare marker (ulnUpdateDeferredState)
  acp_uint8_t mAttrDeferredPrepare;

  // Progress.
  acp_uint32_t mNeedDataFuncID;     // pending function id
  acp_uint32_t mLastFetchFuncID;

  // Results.
  acp_uint16_t mResultSetCount;
  acp_uint16_t mCurrentResultSetID;
  acp_list_t mResultList;
  acp_list_t mResultFreeList;
  ulnResult* mCurrentResult;
  acp_uint32_t mCurrentResultRowNumber;
  acp_uint32_t mResultType;
  acp_sint64_t mTotalAffectedRowCount;

  // Buffers (from the statement's memory).
  acp_uint8_t* mChunk;
  acp_uint32_t mChunkSize;
  acp_uint32_t mChunkCursor;        // where the next parameter value is appended
  acp_char_t* mPlanTree;
  acp_char_t* mPrepareTextBuf;
  acp_uint32_t mPrepareTextBufMaxLen;
  acp_char_t* mQstrForRowset;
  acp_uint32_t mQstrForRowsetLen;
  acp_uint32_t mQstrForRowsetSize;
  acp_uint32_t mQstrForRowsetBaseLen;     // the base up to "IN (?"
  acp_uint32_t mQstrForRowsetParamCount;  // placeholders of the built text
  acp_char_t* mQstrForUpdate;
  acp_uint32_t mQstrForUpdateLen;
  acp_uint32_t mQstrForUpdateSize;
  acp_char_t* mQstrForDelete;
  acp_uint32_t mQstrForDeleteLen;
  acp_uint32_t mQstrForDeleteSize;
  acp_uint8_t* mRowsetParamBuf;
  acp_uint32_t mRowsetParamBufSize;
  acp_uint16_t* mRowsetParamStatusBuf;
  acp_uint32_t mRowsetParamStatusBufSize;
  acp_uint32_t* mColumnIgnoreFlagsBuf;
  acp_uint32_t mColumnIgnoreFlagsBufSize;
  ulnSetPosWait mSetPosWait;  // on a keyset child
  acp_char_t mTableNameForUpdate[ULN_STMT_TABLE_NAME_SIZE];
  acp_uint32_t mTableNameForUpdateLen;

  // Cursor and fetch.
  ulnCursor mCursor;
  ulnCache* mCache;
  ulnKeyset* mKeyset;
  acp_uint32_t mFetchMode;
  acp_uint32_t mAttrPrefetchRows;
  acp_uint32_t mAttrPrefetchBlocks;
  acp_uint32_t mAttrPrefetchMemory;
  acp_uint32_t mPreviousRowsetSize;    // the rowset size before its last change; read once by NEXT
  acp_uint32_t mRowsReceived;          // rows the last fetch request brought
  acp_sint32_t mGetDataColumn;         // column read in pieces; ULN_GD_COLUMN_NONE
  acp_sint64_t mLastRowPosition;       // last row copied or decoded; -1 none
  ulnStmt* mParentStmt;                // the keyset-driven statement of a child
  acp_sint64_t mChildFirstKeyPosition; // keyset position of a child's first row
  acp_uint32_t mAttrRowBlockSizeThreshold;
  acp_uint32_t mAttrRowsetSize;     // rowset size of extended fetch
  void* mAttrFetchBookmarkPtr;

  // Attributes.
  acp_uint32_t mAttrQueryTimeout;
  acp_uint32_t mAttrRetrieveData;
  acp_uint32_t mAttrUseBookMarks;

  // Execution progress (kept across SQL_NEED_DATA): parameter-set row,
  // large-object row, current parameter (1 when no walk is under way), the
  // data-at-execution flags, rows written to the buffer and not yet sent,
  // the largest parameter-set size whose information was sent.
  acp_uint32_t mProcessingRow;
  acp_uint32_t mProcessingLobRow;
  acp_uint16_t mProcessingParamNumber;
  acp_uint8_t mHasDataAtExecParam;     // ULN_HAS_DATA_AT_EXEC_PARAM | ULN_HAS_DATA_AT_EXEC_LOB
  acp_uint32_t mParamBufferRowCount;
  acp_uint32_t mMaxParamSetSizeSent;
  acp_uint32_t mAttrAtomicExecution;   // 2027
  acp_uint8_t mAttrNtsForNoLength;     // 20011

  // Parameter data to send (rows in the server's value format).
  acp_uint8_t* mParamBuffer;
  acp_uint32_t mParamBufferSize;
  acp_uint32_t mParamBufferUsed;

  // Parameter binding (ulnBind.h): estimated converted bytes of one
  // parameter row, the OR of the directions (with output added for large
  // objects bound to buffers) and of the non-LOB parameters' directions, the
  // rebuild flag, large-object parameters present.
  acp_uint32_t mParamRowSizeEstimate;
  acp_uint32_t mInOutTypeMask;
  acp_uint32_t mInOutTypeWithoutLobMask;
  acp_uint8_t mBuildBindInfo;
  acp_uint8_t mHasLobParams;

  // Statement attribute 2051: prepare cuts a multi-statement text.
  acp_uint8_t mAttrMultiStatement;
  acp_uint8_t mIsQuery;  // the prepared text starts with SELECT

  // Large objects and query analysis (made by their own layers).
  void* mLobCache;
  void* mAnalyzeStmt;
};

// A statement on aDbc's pool: the object (state S1) with a save point, the
// connection's lock, a diagnostic header on the connection's diagnostic pool,
// the four descriptors (APD, ARD, IPD, IRD) and the work chunk. On failure
// everything made so far is undone: -1 with *aStmt NULL.
acp_sint32_t ulnStmtCreate(ulnDbc* aDbc, ulnStmt** aStmt);
// The defaults and the cursor's initialisation.
void ulnStmtInitialize(ulnStmt* aStmt);
// Frees everything the statement owns (not an application descriptor set on
// it) and its memory; type 6. 0, or -1 when a descriptor could not be
// destroyed.
acp_sint32_t ulnStmtDestroy(ulnStmt* aStmt);

// Descriptors. Setting an application descriptor keeps the own one aside
// and joins the descriptor's associated-statement list.
acp_sint32_t ulnStmtSetApd(ulnStmt* aStmt, ulnDesc* aDesc);
ulnDesc* ulnStmtGetApd(ulnStmt* aStmt);
acp_sint32_t ulnStmtSetArd(ulnStmt* aStmt, ulnDesc* aDesc);
ulnDesc* ulnStmtGetArd(ulnStmt* aStmt);
void ulnStmtSetIpd(ulnStmt* aStmt, ulnDesc* aDesc);
ulnDesc* ulnStmtGetIpd(ulnStmt* aStmt);
void ulnStmtSetIrd(ulnStmt* aStmt, ulnDesc* aDesc);
ulnDesc* ulnStmtGetIrd(ulnStmt* aStmt);
void ulnRecoverOriginalApd(ulnStmt* aStmt);
void ulnRecoverOriginalArd(ulnStmt* aStmt);

// Descriptor header fields reached as statement attributes.
void ulnStmtSetAttrParamBindOffsetPtr(ulnStmt* aStmt, acp_sint32_t* aPtr);
acp_sint32_t* ulnStmtGetAttrParamBindOffsetPtr(ulnStmt* aStmt);
acp_sint32_t ulnStmtGetParamBindOffsetValue(ulnStmt* aStmt);
void ulnStmtSetAttrParamBindType(ulnStmt* aStmt, acp_uint32_t aType);
acp_uint32_t ulnStmtGetAttrParamBindType(ulnStmt* aStmt);
void ulnStmtSetAttrParamOperationPtr(ulnStmt* aStmt, acp_uint16_t* aPtr);
acp_uint16_t* ulnStmtGetAttrParamOperationPtr(ulnStmt* aStmt);
acp_uint16_t ulnStmtGetAttrParamOperationValue(ulnStmt* aStmt, acp_uint32_t aRow);
void ulnStmtSetAttrParamsetSize(ulnStmt* aStmt, acp_uint32_t aSize);
acp_uint32_t ulnStmtGetAttrParamsetSize(ulnStmt* aStmt);
void ulnStmtSetAttrRowBindOffsetPtr(ulnStmt* aStmt, acp_sint32_t* aPtr);
acp_sint32_t* ulnStmtGetAttrRowBindOffsetPtr(ulnStmt* aStmt);
acp_sint32_t ulnStmtGetRowBindOffsetValue(ulnStmt* aStmt);
void ulnStmtSetAttrRowBindType(ulnStmt* aStmt, acp_uint32_t aType);
acp_uint32_t ulnStmtGetAttrRowBindType(ulnStmt* aStmt);
void ulnStmtSetAttrRowOperationPtr(ulnStmt* aStmt, acp_uint16_t* aPtr);
acp_uint16_t* ulnStmtGetAttrRowOperationPtr(ulnStmt* aStmt);
void ulnStmtSetAttrParamStatusPtr(ulnStmt* aStmt, acp_uint16_t* aPtr);
acp_uint16_t* ulnStmtGetAttrParamStatusPtr(ulnStmt* aStmt);
void ulnStmtSetAttrParamStatusValue(ulnStmt* aStmt, acp_uint32_t aRow, acp_uint16_t aValue);
void ulnStmtSetAttrParamsProcessedPtr(ulnStmt* aStmt, acp_uint32_t* aPtr);
acp_uint32_t* ulnStmtGetAttrParamsProcessedPtr(ulnStmt* aStmt);
void ulnStmtSetParamsProcessedValue(ulnStmt* aStmt, acp_uint32_t aValue);
void ulnStmtIncreaseParamsProcessedValue(ulnStmt* aStmt);
void ulnStmtSetAttrRowStatusPtr(ulnStmt* aStmt, acp_uint16_t* aPtr);
acp_uint16_t* ulnStmtGetAttrRowStatusPtr(ulnStmt* aStmt);
// During extended fetch SQL_ROW_SUCCESS_WITH_INFO is stored as SQL_ROW_SUCCESS.
void ulnStmtSetAttrRowStatusValue(ulnStmt* aStmt, acp_uint32_t aRow, acp_uint16_t aValue);
acp_uint16_t ulnStmtGetAttrRowStatusValue(ulnStmt* aStmt, acp_uint32_t aRow);
void ulnStmtInitRowStatusArrayValue(ulnStmt* aStmt, acp_uint32_t aFrom, acp_uint32_t aSize, acp_uint16_t aValue);
void ulnStmtSetAttrRowsFetchedPtr(ulnStmt* aStmt, acp_uint32_t* aPtr);
acp_uint32_t* ulnStmtGetAttrRowsFetchedPtr(ulnStmt* aStmt);
void ulnStmtSetRowsFetchedValue(ulnStmt* aStmt, acp_uint32_t aValue);

// Cursor record.
void ulnStmtSetAttrConcurrency(ulnStmt* aStmt, acp_uint32_t aValue);
acp_uint32_t ulnStmtGetAttrConcurrency(ulnStmt* aStmt);
void ulnStmtSetAttrCursorScrollable(ulnStmt* aStmt, acp_uint32_t aValue);
acp_uint32_t ulnStmtGetAttrCursorScrollable(ulnStmt* aStmt);
// 0 is refused (-1).
acp_sint32_t ulnStmtSetAttrCursorSensitivity(ulnStmt* aStmt, acp_uint32_t aValue);
acp_uint32_t ulnStmtGetAttrCursorSensitivity(ulnStmt* aStmt);
void ulnStmtSetAttrCursorType(ulnStmt* aStmt, acp_uint32_t aValue);
acp_uint32_t ulnStmtGetAttrCursorType(ulnStmt* aStmt);
void ulnStmtSetAttrCursorHold(ulnStmt* aStmt, acp_uint32_t aValue);
acp_uint32_t ulnStmtGetAttrCursorHold(ulnStmt* aStmt);
acp_bool_t ulnStmtIsCursorOpen(ulnStmt* aStmt);

// Statement attributes and flags.
void ulnStmtSetAttrQueryTimeout(ulnStmt* aStmt, acp_uint32_t aValue);
acp_uint32_t ulnStmtGetAttrQueryTimeout(ulnStmt* aStmt);
void ulnStmtSetAttrRetrieveData(ulnStmt* aStmt, acp_uint32_t aValue);
acp_uint32_t ulnStmtGetAttrRetrieveData(ulnStmt* aStmt);
void ulnStmtSetAttrUseBookMarks(ulnStmt* aStmt, acp_uint32_t aValue);
acp_uint32_t ulnStmtGetAttrUseBookMarks(ulnStmt* aStmt);
void ulnStmtSetAttrFetchBookmarkPtr(ulnStmt* aStmt, void* aPtr);
void* ulnStmtGetAttrFetchBookmarkPtr(ulnStmt* aStmt);
// 64 bits with SQL_UB_VARIABLE, else 32 bits; 0 without a pointer.
acp_sint64_t ulnStmtGetAttrFetchBookmarkVal(ulnStmt* aStmt);
acp_uint32_t ulnStmtGetAttrRowBlockSizeThreshold(ulnStmt* aStmt);
void ulnStmtSetFetchMode(ulnStmt* aStmt, acp_uint32_t aMode);
acp_uint32_t ulnStmtGetFetchMode(ulnStmt* aStmt);
void ulnStmtSetPrepared(ulnStmt* aStmt, acp_uint8_t aPrepared);

// IRD records not counting the bookmark record 0 (the keyset IRD's count
// minus 1 with a keyset-driven cursor).
acp_uint16_t ulnStmtGetColumnCount(ulnStmt* aStmt);
ulnDescRec* ulnStmtGetIrdRec(ulnStmt* aStmt, acp_uint16_t aColumn);

// Results.
acp_sint32_t ulnResultCreate(ulnStmt* aStmt, ulnResult** aResult);
ulnResult* ulnStmtGetNextResult(ulnStmt* aStmt);
acp_bool_t ulnStmtIsLastResult(ulnStmt* aStmt);

// Buffers: grow to at least the size asked (never shrink); a failed
// allocation leaves the buffer NULL with capacity 0 and returns -1.
acp_sint32_t ulnStmtAllocChunk(ulnStmt* aStmt, acp_uint32_t aSize, acp_uint8_t** aChunk);
// Makes the chunk hold at least aSize bytes, keeping the mChunkCursor bytes
// already written (an address into the chunk is stale afterwards; offsets
// stay). 0, or -1 with the chunk unchanged when memory runs out.
acp_sint32_t ulnStmtGrowChunk(ulnStmt* aStmt, acp_uint32_t aSize);
acp_sint32_t ulnStmtAllocPlanTree(ulnStmt* aStmt, acp_uint32_t aSize);
void ulnStmtFreePlanTree(ulnStmt* aStmt);
acp_sint32_t ulnStmtEnsureAllocPrepareTextBuf(ulnStmt* aStmt, acp_uint32_t aSize);
acp_sint32_t ulnStmtEnsureReallocQstrForRowset(ulnStmt* aStmt, acp_uint32_t aSize);
acp_sint32_t ulnStmtEnsureAllocQstrForUpdate(ulnStmt* aStmt, acp_uint32_t aSize);
acp_sint32_t ulnStmtEnsureAllocQstrForDelete(ulnStmt* aStmt, acp_uint32_t aSize);
acp_sint32_t ulnStmtEnsureAllocRowsetParamBuf(ulnStmt* aStmt, acp_uint32_t aSize);
acp_sint32_t ulnStmtEnsureAllocRowsetParamStatusBuf(ulnStmt* aStmt, acp_uint32_t aSize);
acp_sint32_t ulnStmtEnsureAllocColumnIgnoreFlagsBuf(ulnStmt* aStmt, acp_uint32_t aCount);
// Once per statement: "schema"."table" or "table" of the first result
// column into the 88-byte field; -1 without such a column or table name.
acp_sint32_t ulnStmtBuildTableNameForUpdate(ulnStmt* aStmt);
void ulnStmtClearBindInfoSentFlagAll(ulnStmt* aStmt);
acp_uint8_t ulnStmtGetCmParamInOutType(acp_uint32_t aInOut);
// Prepare mode bits: 2 unless cursor hold is 1; 4 with a keyset-driven cursor.
acp_uint8_t ulnStmtGetPrepareMode(ulnStmt* aStmt, acp_uint8_t aMode);

// Sub-statements of a multi-statement text.
acp_sint32_t ulnStmtMakeSubStmt(ulnStmt* aStmt, ulnStmt** aSubStmt);
void ulnStmtCleanUpSubStmt(ulnStmt* aStmt, ulnStmt* aFrom);
ulnStmt* ulnStmtGetSubStmtBySELECT(ulnStmt* aStmt, ulnStmt* aFrom);
void ulnStmtAdjustParamNumber(ulnStmt** aStmt, acp_uint16_t* aNumber);
// The statement after aStmt in its ring (aStmt itself when alone).
ulnStmt* ulnStmtGetNextSubStmt(ulnStmt* aStmt);
// The statement a call on aStmt works on: in multi-statement mode its
// current sub-statement, otherwise aStmt. A null handle or a handle of
// another type is returned as it is, unread beyond its type, for the call's
// gate to refuse.
ulnStmt* ulnStmtGetCurrent(ulnStmt* aStmt);

#endif  // ULN_STMT_H
