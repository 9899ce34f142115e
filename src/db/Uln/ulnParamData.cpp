// Parameter data of an execution: see ulnParamData.h.
#include "ulnParamData.h"

#include <cstring>

#include "ulnBind.h"
#include "acpMem.h"
#include "ulnBindInfo.h"
#include "ulnBlockReader.h"
#include "ulnCharSet.h"
#include "ulnCommunication.h"
#include "ulnConv.h"
#include "ulnDbc.h"
#include "ulnDesc.h"
#include "ulnDiagnostic.h"
#include "ulnError.h"
#include "ulnLob.h"
#include "ulnLock.h"
#include "ulnSetPos.h"
#include "ulnExecute.h"
#include "ulnStateMachine.h"
#include "ulnStmt.h"
#include "ulnTraceLog.h"
#include "ulnTypes.h"

// Sends an execution's parameter values to the server and takes back output values and per-row
// results. ulnBindDataWriteRow walks one row's parameters in order and picks a handler from
// gUlnParamProcessorTable by parameter class, adding 4 for large-object values. A
// data-at-execution value stops that walk with SQL_NEED_DATA; SQLParamData and SQLPutData then
// collect its pieces in the record's ulnPDContext and resume. The walk restarts at the statement's
// mProcessingParamNumber, which these functions share. The callbacks decode server messages into
// the application's bound buffers, the IPD large-object locators and the statement's result list.
#define ULN_SOURCE "src/ul/uln/ulnParamData"

namespace {

// Parameter classes of a row (index into the processor table).
enum : acp_uint32_t {
  // Classes are added to kLobOffset to index gUlnParamProcessorTable: a large-object input at
  // execution gives 2 + 4 = 6, which selects ulnParamProcess_DEFAULT.
  kClassData = 0,
  kClassOutput = 1,
  kClassDataAtExec = 2,
  kLobOffset = 4
};

ulnStmt* sStmtOf(ulnFnContext* aFnContext) { return reinterpret_cast<ulnStmt*>(aFnContext->mHandle.mObj); }

bool sIsLob(acp_uint32_t aMTYPE) { return aMTYPE == ULN_MTYPE_BLOB || aMTYPE == ULN_MTYPE_CLOB; }
bool sIsLocator(acp_uint32_t aCTYPE) { return aCTYPE == ULN_CTYPE_BLOB_LOCATOR || aCTYPE == ULN_CTYPE_CLOB_LOCATOR; }
bool sIsOutput(const ulnDescRec* aIpdRec) { return aIpdRec->mParamInOut == 2 || aIpdRec->mParamInOut == 3; }
bool sIsLobParam(const ulnDescRec* aApdRec, const ulnDescRec* aIpdRec) {
  return sIsLob(aIpdRec->mMeta.mMTYPE) && !sIsLocator(aApdRec->mMeta.mCTYPE);
}

// Counts the parameters to walk as the larger of the statement's parameter count and the highest
// bound APD record, so 3 markers with records bound up to 5 gives 5.
acp_uint16_t sParamCount(ulnStmt* aStmt) {
  const acp_uint16_t sParams = aStmt->mParamCount;
  const acp_uint16_t sRecords = ulnDescGetHighestBoundIndex(ulnStmtGetApd(aStmt));
  return sParams > sRecords ? sParams : sRecords;
}

// The application's length of row aRow: its length/indicator value, else a
// NUL-terminated text while attribute 20011 is on, else the buffer length.
acp_sint32_t sUserLength(ulnStmt* aStmt, ulnDescRec* aApdRec, acp_uint32_t aRow) {
  // When either pointer is bound, ulnBindGetUserIndLenValue combines the two; SQL_NTS or the
  // buffer length is used only when neither is bound.
  acp_sint32_t* sLength = ulnBindGetRowLengthPtr(aStmt, aApdRec->mOctetLengthPtr, aRow);
  acp_sint32_t* sIndicator = ulnBindGetRowLengthPtr(aStmt, aApdRec->mIndicatorPtr, aRow);
  if (sLength != nullptr || sIndicator != nullptr) {
    return ulnBindGetUserIndLenValue(sIndicator, sLength);
  }
  return aStmt->mAttrNtsForNoLength != 0 ? SQL_NTS : aApdRec->mMeta.mOctetLength;
}

// True for the SQL_DATA_AT_EXEC marker or any length below -100.
bool sIsDataAtExecLength(acp_sint32_t aLength) { return aLength == SQL_DATA_AT_EXEC || aLength < -100; }

// The record's data-at-execution length pointer of a row.
acp_sint32_t* sDaeLengthPtr(ulnStmt* aStmt, ulnDescRec* aApdRec, acp_uint32_t aRow) {
  // The octet-length pointer is preferred, so a separately bound indicator is not read here when
  // both are bound.
  acp_sint32_t* sBase = aApdRec->mOctetLengthPtr != nullptr ? aApdRec->mOctetLengthPtr : aApdRec->mIndicatorPtr;
  return ulnBindGetRowLengthPtr(aStmt, sBase, aRow);
}

// Builds one value into the chunk at its cursor. 0 or -1.
acp_sint32_t sBuild(ulnFnContext* aFnContext, ulnDescRec* aApdRec, ulnDescRec* aIpdRec, void* aValue,
                    acp_sint32_t aLength, acp_uint32_t aRow) {
  // Each bound record carries the builder that writes its C type as the server's type; with none
  // there is no conversion, and the error reports the row 1-based.
  ulnParamDataInBuildAnyFunc sBuilder = aApdRec->mBindInfo.mParamDataInBuildAnyFunc;
  if (sBuilder == nullptr) {
    return ulnErrorExtended(aFnContext, static_cast<acp_sint32_t>(aRow + 1), aApdRec->mIndex,
                            ulnErrorCode_BindInfoMissingCase, "ulnParamProcess_DATA",
                            static_cast<acp_sint32_t>(aApdRec->mMeta.mCTYPE),
                            static_cast<acp_sint32_t>(aIpdRec->mMeta.mMTYPE));
  }
  ulnCharSet sCharSet;
  // The character-set state lives only for one builder call and is finalized even when the build
  // fails.
  ulnCharSetInitialize(&sCharSet);
  const acp_sint32_t sResult = sBuilder(aFnContext, aApdRec, aIpdRec, aValue, aLength, aRow, nullptr, &sCharSet);
  ulnCharSetFinalize(&sCharSet);
  return sResult;
}

// One value sent by itself (a parameter-data request).
acp_sint32_t sSendValue(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt, ulnDescRec* aApdRec,
                        ulnDescRec* aIpdRec, void* aValue, acp_sint32_t aLength, acp_uint32_t aRow) {
  // Starting the cursor at 0 makes the chunk hold this one value only.
  aStmt->mChunkCursor = 0;
  if (sBuild(aFnContext, aApdRec, aIpdRec, aValue, aLength, aRow) != 0) {
    return -1;
  }
  aStmt->mParamBuffer = aStmt->mChunk;
  aStmt->mParamBufferUsed = aStmt->mChunkCursor;
  // The request carries the chunk bytes from 0 to the cursor, named by the record's parameter
  // index.
  const acp_sint32_t sResult = ulnWriteParamDataInREQ(aFnContext, aPtContext, aApdRec->mIndex);
  // Clearing the cursor and counters after the write, whatever its result, leaves the chunk empty
  // for the next value or batch.
  aStmt->mChunkCursor = 0;
  aStmt->mParamBufferUsed = 0;
  aStmt->mParamBufferRowCount = 0;
  return sResult;
}

typedef acp_sint32_t (*ulnParamProcessFunc)(ulnFnContext* aFnContext, ulnPtContext* aPtContext,
                                            ulnDescRec* aApdRec, ulnDescRec* aIpdRec, void* aValue,
                                            acp_sint32_t* aLengthPtr, acp_uint32_t aRow);

// Sends a plain input value at once, with its length worked out from the application's length and
// indicator buffers.
acp_sint32_t ulnParamProcess_DATA(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnDescRec* aApdRec,
                                  ulnDescRec* aIpdRec, void* aValue, acp_sint32_t* aLengthPtr, acp_uint32_t aRow) {
  (void)aLengthPtr;
  ulnStmt* sStmt = sStmtOf(aFnContext);
  return sSendValue(aFnContext, aPtContext, sStmt, aApdRec, aIpdRec, aValue, sUserLength(sStmt, aApdRec, aRow),
                    aRow);
}

// Handles output-only and large-object classes: returning 0 lets the row walk go on with nothing
// sent for this parameter.
acp_sint32_t ulnParamProcess_DEFAULT(ulnFnContext*, ulnPtContext*, ulnDescRec*, ulnDescRec*, void*, acp_sint32_t*,
                                     acp_uint32_t) {
  return 0;
}

acp_sint32_t ulnParamProcess_ERROR(ulnFnContext*, ulnPtContext*, ulnDescRec*, ulnDescRec*, void*, acp_sint32_t*,
                                   acp_uint32_t) {
  return 0;
}

// Runs the data-at-execution state machine of one parameter; its -1 in the NEED_DATA case stops
// ulnBindDataWriteRow with mProcessingParamNumber still on this parameter.
acp_sint32_t ulnParamProcess_DATA_AT_EXEC(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnDescRec* aApdRec,
                                          ulnDescRec* aIpdRec, void* aValue, acp_sint32_t* aLengthPtr,
                                          acp_uint32_t aRow) {
  (void)aValue;
  (void)aLengthPtr;
  ulnStmt* sStmt = sStmtOf(aFnContext);
  ulnPDContext* sContext = &aApdRec->mPDContext;
  switch (sContext->mState) {
    case ULN_PD_ST_INITIAL:
    case ULN_PD_ST_NEED_DATA:
      sContext->mState = ULN_PD_ST_NEED_DATA;
      aFnContext->mSqlReturn = SQL_NEED_DATA;
      ulnDiagSetReturnCode(&sStmt->mObj.mDiagHeader, SQL_NEED_DATA);
      // The function that first asked for data is kept so SQLParamData and SQLPutData know which
      // statement the pending data goes to; a resume from SQLParamData keeps the stored one.
      if (aFnContext->mFuncID != ULN_FID_PARAMDATA) {
        ulnBusyStore(&sStmt->mNeedDataFuncID, aFnContext->mFuncID);
      }
      return -1;
    case ULN_PD_ST_CREATED:
      return ulnErrorExtended(aFnContext, static_cast<acp_sint32_t>(aRow + 1), aApdRec->mIndex,
                              ulnErrorCode_MemoryManagementError, "ulnParamProcess_DATA_AT_EXEC");
    // The pieces SQLPutData collected are sent as one value, then the context is released and
    // unlinked from the APD so it is not finalized twice.
    case ULN_PD_ST_ACCUMULATING_DATA: {
      const acp_sint32_t sLength = static_cast<acp_sint32_t>(sContext->mDataLength);
      const acp_sint32_t sResult =
          sSendValue(aFnContext, aPtContext, sStmt, aApdRec, aIpdRec, sContext->mBuffer, sLength, aRow);
      ulnPDContextFinalize(sContext);
      ulnDescRemovePDContext(ulnStmtGetApd(sStmt), sContext);
      return sResult;
    }
    default:
      return 0;
  }
}

// Indexed by class plus kLobOffset: 0 data, 1 output, 2 data-at-execution, 3 error, and the same
// order from 4 for large objects; entries 4 to 6 do nothing because large-object values go through
// locators.
const ulnParamProcessFunc gUlnParamProcessorTable[8] = {
    ulnParamProcess_DATA,    ulnParamProcess_DEFAULT, ulnParamProcess_DATA_AT_EXEC, ulnParamProcess_ERROR,
    ulnParamProcess_DEFAULT, ulnParamProcess_DEFAULT, ulnParamProcess_DEFAULT,      ulnParamProcess_ERROR};

// -------- data-at-execution contexts

acp_sint32_t sPrepareUser(ulnPDContext* aContext) {
  (void)aContext;
  return 0;
}
// User contexts own nothing: finalizing drops the pointer into the application's buffer without
// freeing it.
void sFinalizeUser(ulnPDContext* aContext) {
  aContext->mBuffer = nullptr;
  aContext->mBufferSize = 0;
  aContext->mDataLength = 0;
  aContext->mBufferKind = 0;
  aContext->mOp = nullptr;
  aContext->mState = ULN_PD_ST_INITIAL;
}
// Points at the application's data rather than copying it, so the data must stay valid until the
// value is sent.
acp_sint32_t sAccumulateUser(ulnPDContext* aContext, void* aData, acp_uint32_t aLength) {
  aContext->mBuffer = static_cast<acp_uint8_t*>(aData);
  aContext->mDataLength = aLength;
  return 0;
}
acp_sint32_t sPrepareAlloc(ulnPDContext* aContext) {
  // Any buffer left from an earlier use is freed before a new fixed-size one is taken.
  acpMemFree(aContext->mBuffer);
  aContext->mBuffer = nullptr;
  void* sBuffer = nullptr;
  if (acpMemAlloc(&sBuffer, ULN_PD_BUFFER_SIZE) != ACP_RC_SUCCESS) {
    return -1;
  }
  aContext->mBuffer = static_cast<acp_uint8_t*>(sBuffer);
  aContext->mBufferSize = ULN_PD_BUFFER_SIZE;
  return 0;
}
void sFinalizeAlloc(ulnPDContext* aContext) {
  acpMemFree(aContext->mBuffer);
  aContext->mBuffer = nullptr;
  aContext->mBufferSize = 0;
  aContext->mBufferKind = 0;
  aContext->mOp = nullptr;
  aContext->mState = ULN_PD_ST_INITIAL;
}
// Appends a piece; a zero-length piece succeeds with no copy.
acp_sint32_t sAccumulateAlloc(ulnPDContext* aContext, void* aData, acp_uint32_t aLength) {
  if (aLength == 0) {
    return 0;
  }
  // The sum is done in 64 bits so a huge piece cannot wrap past the check; with 100 bytes held, a
  // 50-byte piece and a 120-byte buffer it fails and nothing is copied.
  if (static_cast<acp_uint64_t>(aContext->mDataLength) + aLength > aContext->mBufferSize) {
    return -1;
  }
  std::memcpy(aContext->mBuffer + aContext->mDataLength, aData, aLength);
  aContext->mDataLength += aLength;
  return 0;
}

}  // namespace

// Indexed by context kind: 0 has no operations, 1 points at the application's buffer, 2 copies
// pieces into its own allocated buffer.
ulnPDContextOpSet gUlnPDContextOpSet[3] = {{nullptr, nullptr, nullptr},
                                           {sPrepareUser, sFinalizeUser, sAccumulateUser},
                                           {sPrepareAlloc, sFinalizeAlloc, sAccumulateAlloc}};

// Leaves the context in CREATED; callers move it to ACCUMULATING_DATA before the first piece.
void ulnPDContextInitialize(ulnPDContext* aContext, acp_uint32_t aKind) {
  acpListInitObj(&aContext->mList, aContext);
  aContext->mBuffer = nullptr;
  aContext->mBufferSize = 0;
  aContext->mDataLength = 0;
  aContext->mBufferKind = aKind;
  aContext->mOp = &gUlnPDContextOpSet[aKind];
  aContext->mState = ULN_PD_ST_CREATED;
}

// A context of kind 0 or never initialized has no finalizer, so only its state is reset.
void ulnPDContextFinalize(ulnPDContext* aContext) {
  if (aContext->mOp != nullptr && aContext->mOp->mFinalize != nullptr) {
    aContext->mOp->mFinalize(aContext);
  } else {
    aContext->mState = ULN_PD_ST_INITIAL;
  }
}

// Row-wise binding uses the bind type as the row size, column-wise binding the element's octet
// length: with column-wise binding, no offset and a 10-byte buffer, row 3 is at base + 30.
void* ulnBindGetRowValuePtr(ulnStmt* aStmt, ulnDescRec* aApdRec, acp_uint32_t aRow) {
  if (aApdRec->mDataPtr == nullptr) {
    return nullptr;
  }
  const acp_uint32_t sBindType = ulnStmtGetAttrParamBindType(aStmt);
  const acp_sint64_t sStride = sBindType != 0 ? sBindType : aApdRec->mMeta.mOctetLength;
  return static_cast<acp_uint8_t*>(aApdRec->mDataPtr) + ulnStmtGetParamBindOffsetValue(aStmt) +
         static_cast<acp_sint64_t>(aRow) * sStride;
}

// Column-wise length arrays step by 4 bytes, the size of one acp_sint32_t; row-wise ones step by
// the row size like the values.
acp_sint32_t* ulnBindGetRowLengthPtr(ulnStmt* aStmt, acp_sint32_t* aBase, acp_uint32_t aRow) {
  if (aBase == nullptr) {
    return nullptr;
  }
  const acp_uint32_t sBindType = ulnStmtGetAttrParamBindType(aStmt);
  const acp_sint64_t sStride = sBindType != 0 ? sBindType : 4;
  return reinterpret_cast<acp_sint32_t*>(reinterpret_cast<acp_uint8_t*>(aBase) +
                                         ulnStmtGetParamBindOffsetValue(aStmt) +
                                         static_cast<acp_sint64_t>(aRow) * sStride);
}

// Output-only parameters are skipped because nothing of theirs is sent; the first input or
// input-output parameter with a data-at-execution length makes the row need data.
acp_bool_t ulnBindRowHasDataAtExec(ulnStmt* aStmt, acp_uint32_t aRow) {
  ulnDesc* sApd = ulnStmtGetApd(aStmt);
  ulnDesc* sIpd = ulnStmtGetIpd(aStmt);
  const acp_uint16_t sCount = sParamCount(aStmt);
  for (acp_uint32_t i = 1; i <= sCount; i++) {
    ulnDescRec* sApdRec = ulnDescGetDescRec(sApd, i);
    ulnDescRec* sIpdRec = ulnDescGetDescRec(sIpd, i);
    if (sApdRec == nullptr || sIpdRec == nullptr || sIpdRec->mParamInOut == 2) {
      continue;
    }
    acp_sint32_t* sLength = sDaeLengthPtr(aStmt, sApdRec, aRow);
    if (sLength != nullptr && sIsDataAtExecLength(*sLength)) {
      return ACP_TRUE;
    }
  }
  return ACP_FALSE;
}

// Sends one row's parameters from mProcessingParamNumber on; when a handler returns nonzero the
// number stays at that parameter so a later call resumes there, and a full pass resets it to 1.
acp_sint32_t ulnBindDataWriteRow(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aStmt,
                                 acp_uint32_t aRow) {
  ulnDesc* sApd = ulnStmtGetApd(aStmt);
  ulnDesc* sIpd = ulnStmtGetIpd(aStmt);
  const acp_uint16_t sCount = sParamCount(aStmt);
  // Storing the number each turn is what lets SQLParamData and SQLPutData see which parameter is
  // current.
  for (acp_uint32_t i = aStmt->mProcessingParamNumber; i <= sCount; i++) {
    aStmt->mProcessingParamNumber = i;
    ulnDescRec* sApdRec = ulnDescGetDescRec(sApd, i);
    if (sApdRec == nullptr) {
      return ulnErrorExtended(aFnContext, static_cast<acp_sint32_t>(aRow + 1), i, ulnErrorCode_SomeParamsNotBound);
    }
    ulnDescRec* sIpdRec = ulnDescGetDescRec(sIpd, i);
    if (sIpdRec == nullptr) {
      return ulnErrorExtended(aFnContext, static_cast<acp_sint32_t>(aRow + 1), i, ulnErrorCode_MemoryManagementError,
                              "BindDataWriteRow");
    }
    acp_uint32_t sLobOffset = 0;
    // A large-object value bound by a buffer rather than a locator is sent later through its
    // locator, so the row is marked as having such parameters.
    if (sIsLobParam(sApdRec, sIpdRec)) {
      aStmt->mHasLobParams = 1;
      sLobOffset = kLobOffset;
    }
    acp_sint32_t* sLength = sDaeLengthPtr(aStmt, sApdRec, aRow);
    const bool sAtExec = sLength != nullptr && sIsDataAtExecLength(*sLength);
    const bool sOutput = sIpdRec->mParamInOut == 2;  // output only: nothing to send
    acp_uint32_t sClass = kClassData;
    if (sOutput) {
      sClass = kClassOutput;
    } else if (sAtExec) {
      // The LOB flag lets the execution know that a value to be collected must also be written to
      // a locator.
      aStmt->mHasDataAtExecParam |= ULN_HAS_DATA_AT_EXEC_PARAM;
      if (sLobOffset != 0) {
        aStmt->mHasDataAtExecParam |= ULN_HAS_DATA_AT_EXEC_LOB;
      }
      sClass = kClassDataAtExec;
    }
    void* sValue = ulnBindGetRowValuePtr(aStmt, sApdRec, aRow);
    if (gUlnParamProcessorTable[sClass + sLobOffset](aFnContext, aPtContext, sApdRec, sIpdRec, sValue, sLength,
                                                     aRow) != 0) {
      return -1;
    }
    // Output and input-output buffers are reset to length 0 and a NULL indicator before results
    // arrive; when both pointers are the same cell only the indicator is written, so it ends as
    // SQL_NULL_DATA.
    if (sIsOutput(sIpdRec)) {
      acp_sint32_t* sLen = ulnBindGetRowLengthPtr(aStmt, sApdRec->mOctetLengthPtr, aRow);
      acp_sint32_t* sInd = ulnBindGetRowLengthPtr(aStmt, sApdRec->mIndicatorPtr, aRow);
      if (sLen != nullptr && sLen != sInd) {
        *sLen = 0;
      }
      if (sInd != nullptr) {
        *sInd = SQL_NULL_DATA;
      }
    }
  }
  aStmt->mProcessingParamNumber = 1;
  return 0;
}

// Adds one row's input values to the shared chunk for a batched send; large-object and output-only
// parameters are left out.
acp_sint32_t ulnParamProcess_DATAs(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aRow) {
  (void)aPtContext;
  ulnStmt* sStmt = sStmtOf(aFnContext);
  ulnDesc* sApd = ulnStmtGetApd(sStmt);
  ulnDesc* sIpd = ulnStmtGetIpd(sStmt);
  const acp_uint16_t sCount = sParamCount(sStmt);
  // Remembers where the row starts so any failure drops the half-built row and the chunk keeps
  // only whole rows.
  const acp_uint32_t sRowStart = sStmt->mChunkCursor;
  for (acp_uint32_t i = 1; i <= sCount; i++) {
    ulnDescRec* sApdRec = ulnDescGetDescRec(sApd, i);
    ulnDescRec* sIpdRec = sApdRec != nullptr ? ulnDescGetDescRec(sIpd, i) : nullptr;
    if (sApdRec == nullptr) {
      sStmt->mChunkCursor = sRowStart;
      return ulnErrorExtended(aFnContext, static_cast<acp_sint32_t>(aRow + 1), i, ulnErrorCode_SomeParamsNotBound);
    }
    if (sIpdRec == nullptr) {
      sStmt->mChunkCursor = sRowStart;
      return ulnErrorExtended(aFnContext, static_cast<acp_sint32_t>(aRow + 1), i, ulnErrorCode_MemoryManagementError,
                              "BindDataWriteRow");
    }
    if (sIsLobParam(sApdRec, sIpdRec) || sIpdRec->mParamInOut == 2) {
      continue;
    }
    if (sBuild(aFnContext, sApdRec, sIpdRec, ulnBindGetRowValuePtr(sStmt, sApdRec, aRow),
               sUserLength(sStmt, sApdRec, aRow), aRow) != 0) {
      sStmt->mChunkCursor = sRowStart;
      return -1;
    }
  }
  // The row is counted only after every parameter was built.
  sStmt->mParamBufferRowCount++;
  return 0;
}

// Resets output buffers of one row as ulnBindDataWriteRow does, from mProcessingParamNumber on; a
// missing APD or IPD record ends it with -1 and no diagnostic.
acp_sint32_t ulnBindDataSetUserIndLenValue(ulnStmt* aStmt, acp_uint32_t aRow) {
  ulnDesc* sApd = ulnStmtGetApd(aStmt);
  ulnDesc* sIpd = ulnStmtGetIpd(aStmt);
  const acp_uint16_t sCount = sParamCount(aStmt);
  for (acp_uint32_t i = aStmt->mProcessingParamNumber; i <= sCount; i++) {
    ulnDescRec* sApdRec = ulnDescGetDescRec(sApd, i);
    ulnDescRec* sIpdRec = ulnDescGetDescRec(sIpd, i);
    if (sApdRec == nullptr || sIpdRec == nullptr) {
      return -1;
    }
    if (!sIsOutput(sIpdRec)) {
      continue;
    }
    acp_sint32_t* sLen = ulnBindGetRowLengthPtr(aStmt, sApdRec->mOctetLengthPtr, aRow);
    acp_sint32_t* sInd = ulnBindGetRowLengthPtr(aStmt, sApdRec->mIndicatorPtr, aRow);
    if (sLen != nullptr && sLen != sInd) {
      *sLen = 0;
    }
    if (sInd != nullptr) {
      *sInd = SQL_NULL_DATA;
    }
  }
  return 0;
}

// ---------------------------------------------------------------------------
// SQLPutData and SQLParamData

namespace {

// Collects one SQLPutData piece for the current parameter: character and binary types gather
// pieces in an allocated context, other types take one piece that points at the application's
// data.
acp_sint32_t sPutDataCore(ulnFnContext* aFnContext, ulnStmt* aStmt, void* aData, acp_sint32_t aLength) {
  const acp_uint16_t sNumber = aStmt->mProcessingParamNumber;
  ulnDesc* sApd = ulnStmtGetApd(aStmt);
  ulnDescRec* sApdRec = ulnDescGetDescRec(sApd, sNumber);
  if (sApdRec == nullptr) {
    return ulnErrorExtended(aFnContext, static_cast<acp_sint32_t>(aStmt->mProcessingRow + 1), sNumber,
                            ulnErrorCode_SomeParamsNotBound);
  }
  ulnDescRec* sIpdRec = ulnDescGetDescRec(ulnStmtGetIpd(aStmt), sNumber);
  if (sIpdRec == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnPutDataCore");
  }
  ulnPDContext* sContext = &sApdRec->mPDContext;
  const acp_uint32_t sCTYPE = sApdRec->mMeta.mCTYPE;
  if (sIsLobParam(sApdRec, sIpdRec)) {
    // Large-object pieces go straight to the value's locator.
    return ulnPutDataLob(aFnContext, aStmt, sApdRec, sIpdRec, aData, aLength);
  }
  // A length names bytes to read from the data pointer: with no data to
  // read them from the piece is refused before anything is collected.
  if (aData == nullptr && aLength > 0) {
    return ulnError(aFnContext, ulnErrorCode_InvalidNullPointer);
  }
  // Lengths that name no amount of data leave what was collected unchanged.
  if (aLength < 0 && aLength != SQL_NTS && aLength != SQL_NULL_DATA) {
    return ulnError(aFnContext, ulnErrorCode_InvalidBufferLength, aLength);
  }
  // The state must be NEED_DATA or ACCUMULATING_DATA; INITIAL or CREATED means SQLParamData never
  // named this parameter.
  if (sCTYPE == ULN_CTYPE_CHAR || sCTYPE == ULN_CTYPE_WCHAR || sCTYPE == ULN_CTYPE_BINARY) {
    if (sContext->mState == ULN_PD_ST_INITIAL || sContext->mState == ULN_PD_ST_CREATED) {
      return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnPutDataVariable");
    }
    // The first piece sets up an allocated context and links it to the APD so
    // ulnCancelNeedDataParam and the execution can find it.
    if (sContext->mState == ULN_PD_ST_NEED_DATA) {
      ulnPDContextInitialize(sContext, 2);
      if (sContext->mOp->mPrepare(sContext) != 0) {
        return ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnPutDataVariable");
      }
      sContext->mState = ULN_PD_ST_ACCUMULATING_DATA;
      ulnDescAddPDContext(sApd, sContext);
    }
    acp_uint32_t sPiece = 0;
    // For SQL_NTS the size is worked out here: wide text counts 16-bit units up to a zero unit and
    // doubles them, so "AB" gives 4 bytes, while other text uses strlen; SQL_NULL_DATA adds 0
    // bytes.
    if (aLength == SQL_NTS) {
      sPiece = aData == nullptr ? 0
               : sCTYPE == ULN_CTYPE_WCHAR
                   ? [&]() {
                       const acp_uint16_t* w = static_cast<const acp_uint16_t*>(aData);
                       acp_uint32_t n = 0;
                       while (w[n] != 0) n++;
                       return n * 2;
                     }()
                   : static_cast<acp_uint32_t>(std::strlen(static_cast<const acp_char_t*>(aData)));
    } else if (aLength != SQL_NULL_DATA) {
      sPiece = static_cast<acp_uint32_t>(aLength);
    }
    // A piece that would overflow the buffer drops everything collected for the parameter.
    if (sContext->mOp->mAccumulate(sContext, aData, sPiece) != 0) {
      ulnPDContextFinalize(sContext);
      ulnDescRemovePDContext(sApd, sContext);
      // The parameter starts over: its next SQLParamData asks for it again.
      sContext->mState = ULN_PD_ST_NEED_DATA;
      return ulnError(aFnContext, ulnErrorCode_PutDataTooBig32KB);
    }
    return 0;
  }
  // Non-character types follow the same state rule but take exactly one piece.
  if (sContext->mState == ULN_PD_ST_INITIAL || sContext->mState == ULN_PD_ST_CREATED) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnPutDataFixed");
  }
  if (sContext->mState == ULN_PD_ST_ACCUMULATING_DATA) {
    return ulnErrorExtended(aFnContext, SQL_NO_ROW_NUMBER, sNumber, ulnErrorCode_NonCharBinaryInPieces);
  }
  // The user context keeps a pointer to the application's data with the bound octet length, or 0
  // when that length is not positive; nothing is copied.
  ulnPDContextInitialize(sContext, 1);
  sContext->mState = ULN_PD_ST_ACCUMULATING_DATA;
  (void)sContext->mOp->mAccumulate(
      sContext, aData, sApdRec->mMeta.mOctetLength > 0 ? static_cast<acp_uint32_t>(sApdRec->mMeta.mOctetLength) : 0);
  return 0;
}

// The marker of the parameter now current: its APD data pointer.
acp_sint32_t sReturnUserMarker(ulnFnContext* aFnContext, ulnStmt* aStmt, void** aValue) {
  // Reads the current number at call time, so after a resume it names the parameter that now needs
  // data.
  const acp_uint16_t sNumber = aStmt->mProcessingParamNumber;
  ulnDescRec* sApdRec = ulnDescGetDescRec(ulnStmtGetApd(aStmt), sNumber);
  ulnDescRec* sIpdRec = ulnDescGetDescRec(ulnStmtGetIpd(aStmt), sNumber);
  if (sApdRec == nullptr || sIpdRec == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ParamDataReturnUserMarker");
  }
  if (aValue != nullptr) {
    *aValue = sApdRec->mDataPtr;
  }
  return 0;
}

// The marker of the companion statement's current parameter: positioned
// and bulk operations bind one parameter per result column of the owning
// statement that takes part, so the application is shown the ARD data
// pointer of that column.
acp_sint32_t sReturnOwnerMarker(ulnFnContext* aFnContext, ulnStmt* aOwner, ulnStmt* aCompanion, void** aValue) {
  // Parameter N matches the N-th column whose ignore flag is not 1: with flags 0,1,0 parameter 2
  // is column 3.
  const acp_uint16_t sNumber = aCompanion->mProcessingParamNumber;
  const acp_uint16_t sColumns = ulnStmtGetColumnCount(aOwner);
  acp_uint16_t sTaking = 0;
  for (acp_uint32_t c = 1; c <= sColumns && c <= aOwner->mColumnIgnoreFlagsBufSize; c++) {
    if (aOwner->mColumnIgnoreFlagsBuf[c - 1] == 1 || ++sTaking != sNumber) {
      continue;
    }
    ulnDescRec* sArdRec = ulnDescGetDescRec(ulnStmtGetArd(aOwner), c);
    // A missing ARD or IRD record ends the search with the same error as no match.
    if (sArdRec == nullptr || ulnStmtGetIrdRec(aOwner, c) == nullptr) {
      break;
    }
    if (aValue != nullptr) {
      *aValue = sArdRec->mDataPtr;
    }
    return 0;
  }
  return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ParamDataReturnUserMarker");
}

// Data asked for by a positioned or bulk operation goes to the statement's
// companion (its keyset child), which runs the operation's execution.
ulnStmt* sDataStmt(ulnStmt* aStmt) {
  // The pending function was stored when SQL_NEED_DATA was returned; only SETPOS or BULKOPERATIONS
  // with a child statement send data to the child.
  const acp_uint32_t sPending = ulnBusyLoad(&aStmt->mNeedDataFuncID);
  if ((sPending == ULN_FID_SETPOS || sPending == ULN_FID_BULKOPERATIONS) && aStmt->mChildStmt != nullptr) {
    return aStmt->mChildStmt;
  }
  return aStmt;
}

// SQLParamData's work on aStmt (the statement or its companion) through
// aFnContext; aOwner is the statement the application called.
void sParamDataCore(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnStmt* aOwner, ulnStmt* aStmt,
                    void** aValue) {
  // Used only to check the records of the parameter current before resuming; the marker reads the
  // number again.
  const acp_uint16_t sNumber = aStmt->mProcessingParamNumber;
  auto sMarker = [&]() {
    (void)(aStmt == aOwner ? sReturnUserMarker(aFnContext, aStmt, aValue)
                           : sReturnOwnerMarker(aFnContext, aOwner, aStmt, aValue));
  };
  // Only records missing for the current parameter cause the error; a NEED_DATA state means
  // SQLPutData was not called since the last marker.
  if (ulnDescGetDescRec(ulnStmtGetApd(aStmt), sNumber) == nullptr ||
      ulnDescGetDescRec(ulnStmtGetIpd(aStmt), sNumber) == nullptr) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnParamDataCore");
  } else if (ulnDescGetDescRec(ulnStmtGetApd(aStmt), sNumber)->mPDContext.mState == ULN_PD_ST_NEED_DATA) {
    // No piece of the current value yet: the application is told which one.
    sMarker();
    aFnContext->mSqlReturn = SQL_NEED_DATA;
    ulnDiagSetReturnCode(&aStmt->mObj.mDiagHeader, SQL_NEED_DATA);
  } else {
    // A large-object value goes on with the locator phase, any other resumes the execution from
    // the current parameter.
    if (sIsLobParam(ulnDescGetDescRec(ulnStmtGetApd(aStmt), sNumber),
                    ulnDescGetDescRec(ulnStmtGetIpd(aStmt), sNumber))) {
      // The value went to its locator piece by piece: the large-object
      // phase goes on with the next one.
      (void)ulnExecLobPhase(aFnContext, aPtContext);
    } else {
      (void)ulnExecuteResume(aFnContext, aPtContext);
    }
    // Still NEED_DATA means another parameter asks for data, so its marker is returned; any other
    // result ends the data exchange and clears the pending function.
    if (aFnContext->mSqlReturn == SQL_NEED_DATA) {
      sMarker();
    } else {
      ulnBusyStore(&aStmt->mNeedDataFuncID, ULN_FID_NONE);
    }
  }
}

}  // namespace

// Puts one piece of the pending parameter's data on the statement that awaits it, which is the
// child statement for positioned and bulk operations.
SQLRETURN ulnPutData(ulnStmt* aStmt, void* aData, acp_sint32_t aStrLenOrInd) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_PUTDATA, ulnObjectOf(aStmt), ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, &aStrLenOrInd) != 0) {
    return sFnContext.mSqlReturn;
  }
  ulnStmt* sData = sDataStmt(aStmt);
  if (sData == aStmt) {
    (void)sPutDataCore(&sFnContext, aStmt, aData, aStrLenOrInd);
  } else {
    // The child gets its own function context and is cleared of old diagnostics, so only this
    // piece's result is copied back into the caller's context.
    ulnFnContext sDataContext;
    ulnInitializeFnContext(&sDataContext, ULN_FID_PUTDATA, ulnObjectOf(sData), ULN_OBJ_TYPE_STMT);
    ulnDiagRecRemoveAll(&sData->mObj);
    (void)sPutDataCore(&sDataContext, sData, aData, aStrLenOrInd);
    ulnSetPosTakeChildResult(&sFnContext, &sDataContext);
  }
  ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_MID, nullptr, 0, "%-18s| [len: %d] %d", "ulnPutData", aStrLenOrInd,
                sFnContext.mSqlReturn);
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

// Resumes an execution after the application supplied a parameter's data, or returns the marker of
// the parameter still awaiting it.
SQLRETURN ulnParamData(ulnStmt* aStmt, void** aValue) {
  if (ulnObjectCheckHandle(aStmt, ULN_OBJ_TYPE_STMT) != SQL_SUCCESS) {
    return SQL_INVALID_HANDLE;
  }
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_PARAMDATA, ulnObjectOf(aStmt), ULN_OBJ_TYPE_STMT);
  if (ulnEnter(&sFnContext, nullptr) != 0) {
    return sFnContext.mSqlReturn;
  }
  // The parent connection's protocol context is set up around the resume, since resuming can send
  // requests and read replies.
  ulnPtContext* sPt = &aStmt->mParentDbc->mPtContext;
  (void)ulnInitializeProtocolContext(&sFnContext, sPt);
  ulnStmt* sData = sDataStmt(aStmt);
  if (sData == aStmt) {
    sParamDataCore(&sFnContext, sPt, aStmt, aStmt, aValue);
  } else {
    ulnFnContext sDataContext;
    ulnInitializeFnContext(&sDataContext, ULN_FID_PARAMDATA, ulnObjectOf(sData), ULN_OBJ_TYPE_STMT);
    ulnDiagRecRemoveAll(&sData->mObj);
    sParamDataCore(&sDataContext, sPt, aStmt, sData, aValue);
    // ulnSetPosEndWait is called before the child's result is copied into the caller's context.
    ulnSetPosEndWait(aStmt, &sDataContext);
    ulnSetPosTakeChildResult(&sFnContext, &sDataContext);
    // The child clears its own pending function in sParamDataCore; the owner's is cleared here
    // once the child no longer needs data.
    if (sDataContext.mSqlReturn != SQL_NEED_DATA) {
      ulnBusyStore(&aStmt->mNeedDataFuncID, ULN_FID_NONE);
    }
  }
  (void)ulnFinalizeProtocolContext(&sFnContext, sPt);
  ULN_TRACE_LOG(&sFnContext, ULN_TRACE_LOG_MID, nullptr, 0, "%-18s| %d", "ulnParamData", sFnContext.mSqlReturn);
  (void)ulnExit(&sFnContext);
  return sFnContext.mSqlReturn;
}

// Abandons collection of a data-at-execution execution: every context of parameters up to the
// current one is released and the processing counters go back to their starting values.
void ulnCancelNeedDataParam(ulnStmt* aStmt) {
  ulnDesc* sApd = ulnStmtGetApd(aStmt);
  for (acp_uint32_t i = 1; i <= aStmt->mProcessingParamNumber; i++) {
    ulnDescRec* sApdRec = ulnDescGetDescRec(sApd, i);
    if (sApdRec == nullptr) {
      continue;
    }
    ulnPDContextFinalize(&sApdRec->mPDContext);
    ulnDescRemovePDContext(sApd, &sApdRec->mPDContext);
  }
  aStmt->mProcessingRow = 0;
  aStmt->mProcessingLobRow = 0;
  aStmt->mProcessingParamNumber = 1;
  aStmt->mHasDataAtExecParam = 0;
  ulnStmtSetParamsProcessedValue(aStmt, 0);
}

// ---------------------------------------------------------------------------
// Callbacks

ACI_RC ulnCallbackParamDataInResult(cmiProtocolContext*, cmiProtocol*, void*, void*) { return ACI_SUCCESS; }
// Takes the message without reading any of it and returns success.
ACI_RC ulnCallbackParamDataOut(cmiProtocolContext*, cmiProtocol*, void*, void*) { return ACI_SUCCESS; }

namespace {

// Stores in row aRow's IPD large-object element the locator the server made; the element array is
// sized to the parameter set, at least 1, on first use.
acp_sint32_t sStoreLobLocator(ulnFnContext* aFnContext, ulnStmt* aStmt, ulnDescRec* aIpdRec, acp_uint32_t aRow,
                              const acp_uint8_t* aValue) {
  ulnLob* sLob = ulnDescRecGetLobElement(aIpdRec, aRow);
  if (sLob == nullptr) {
    const acp_uint32_t sSetSize = ulnStmtGetAttrParamsetSize(aStmt) > 0 ? ulnStmtGetAttrParamsetSize(aStmt) : 1;
    if (ulnDescRecArrangeLobArray(aIpdRec, sSetSize) == 0) {
      sLob = ulnDescRecGetLobElement(aIpdRec, aRow);
    }
  }
  if (sLob == nullptr) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnBindStoreLobLocator : Cannot find LOB locator");
  }
  // Each execution gives the element a new locator.
  if (ulnLobInitialize(sLob, aIpdRec->mMeta.mMTYPE) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError, "ulnBindStoreLobLocator : IPD record is not lob type");
  }
  // The value holds the locator in its first 8 bytes and the size in the next 8; the size is
  // truncated to 32 bits, and a locator of 0 records size 0.
  const acp_uint64_t sLocator = cmbGetU64(aValue);
  if (sLob->mOp->mSetLocator(aFnContext, nullptr, sLob, sLocator) != 0) {
    return ulnError(aFnContext, ulnErrorCode_MemoryManagementError,
                    "ulnBindStoreLobLocator : ulnLob is not in a state where LOB locator can be set");
  }
  sLob->mSize = sLocator != 0 ? static_cast<acp_uint32_t>(cmbGetU64(aValue + 8)) : 0;
  return 0;
}

}  // namespace

// Reads an output-parameter message: a 12-byte header of statement ID, 1-based row number and data
// length, then the row's values in parameter order.
ACI_RC ulnCallbackParamDataOutList(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                                   void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  ulnBlockReader r{aPtContext};
  if (!r.has(12)) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackParamDataOutList");
    return ACI_FAILURE;
  }
  const acp_uint32_t sStatementID = r.u32();
  const acp_uint32_t sRowNumber = r.u32();
  const acp_uint32_t sLength = r.u32();
  ulnObject* sObj = sFnContext->mHandle.mObj;
  ulnStmt* sStmt = sObj != nullptr && ulnObjectGetType(sObj) == ULN_OBJ_TYPE_STMT ? reinterpret_cast<ulnStmt*>(sObj)
                                                                                  : nullptr;
  const acp_time_t sWait = sStmt != nullptr ? sStmt->mParentDbc->mConnectionTimeoutUs : 0;
  // On any rejected message the data bytes are still read past so the stream stays in step for the
  // next message.
  auto sSkip = [&]() { return cmiSplitSkipRead(aPtContext, sLength, sWait) == ACI_SUCCESS ? ACI_SUCCESS : ACI_FAILURE; };
  if (sStmt == nullptr) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryManagementError, "ulnCallbackParamDataOut : Object type does not match");
    return sSkip();
  }
  if (sStmt->mStatementID != sStatementID) {
    (void)ulnErrorExtended(sFnContext, static_cast<acp_sint32_t>(sRowNumber), SQL_COLUMN_NUMBER_UNKNOWN,
                           ulnErrorCode_MemoryManagementError, "ulnCallbackParamDataOut");
    return sSkip();
  }
  // The row names application array elements: only rows of this parameter
  // set may be written.
  const acp_uint32_t sSetSize = ulnStmtGetAttrParamsetSize(sStmt) > 0 ? ulnStmtGetAttrParamsetSize(sStmt) : 1;
  if (sRowNumber < 1 || sRowNumber > sSetSize) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackParamDataOutList");
    return sSkip();
  }
  void* sData = nullptr;
  // At least 1 byte is asked for, so a zero-length message still gets a buffer to free.
  if (acpMemAlloc(&sData, sLength > 0 ? sLength : 1) != ACP_RC_SUCCESS) {
    return sSkip();
  }
  acp_uint8_t* sBytes = static_cast<acp_uint8_t*>(sData);
  if (cmiSplitRead(aPtContext, sLength, sBytes, sWait) != ACI_SUCCESS) {
    acpMemFree(sData);
    (void)ulnErrHandleCmError(sFnContext, aPtContext);
    return ACI_FAILURE;
  }
  // The server numbers rows from 1; the application's arrays are indexed from 0.
  const acp_uint32_t sRow = sRowNumber - 1;
  ulnDesc* sApd = ulnStmtGetApd(sStmt);
  ulnDesc* sIpd = ulnStmtGetIpd(sStmt);
  const acp_uint16_t sCount = sParamCount(sStmt);
  acp_uint32_t sAt = 0;
  // sAt walks the data in parameter order: large-object parameters take a fixed header each, input
  // parameters take none, output parameters take their encoded length; the first failure stops the
  // walk but the message still counts as handled.
  for (acp_uint32_t i = 1; i <= sCount; i++) {
    ulnDescRec* sApdRec = ulnDescGetDescRec(sApd, i);
    ulnDescRec* sIpdRec = ulnDescGetDescRec(sIpd, i);
    if (sApdRec == nullptr || sIpdRec == nullptr) {
      (void)ulnError(sFnContext, ulnErrorCode_MemoryManagementError, "ulnCallbackParamDataOut");
      break;
    }
    if (sIsLobParam(sApdRec, sIpdRec)) {
      // The locator the server made for this row's value; the large-object
      // phase writes the value to it.
      if (static_cast<acp_uint64_t>(sAt) + ULN_LOB_VALUE_HEADER > sLength ||
          sStoreLobLocator(sFnContext, sStmt, sIpdRec, sRow, sBytes + sAt) != 0) {
        break;
      }
      sAt += ULN_LOB_VALUE_HEADER;
      continue;
    }
    if (!sIsOutput(sIpdRec)) {
      continue;  // inputs take no data
    }
    if (sIpdRec->mOutParamBuffer == nullptr) {
      (void)ulnError(sFnContext, ulnErrorCode_MemoryManagementError, "ulnBindProcssOutParamData");
      break;
    }
    ulnColumn sColumn;
    ulnColumnInitialize(&sColumn, i, sApdRec->mBindInfo.mType);
    // The column is decoded from what is left of the data, so a value cannot be read past its end.
    if (sAt > sLength || ulnDataBuildColumnFromMT(sFnContext, sBytes + sAt, sLength - sAt, &sColumn) != 0) {
      break;
    }
    sAt += sColumn.mMtLength;
    // A pair of C and server types with no filter cannot be converted into the application's
    // buffer.
    if (ulnConvGetFilter(sApdRec->mMeta.mCTYPE, sColumn.mMTYPE) == nullptr) {
      (void)ulnErrorExtended(sFnContext, static_cast<acp_sint32_t>(sRowNumber), i,
                             ulnErrorCode_RestrictedDataTypeNotConvertible);
      break;
    }
    ulnConvBuffer sBuffer;
    sBuffer.mCTYPE = sApdRec->mMeta.mCTYPE;
    sBuffer.mBuffer = static_cast<acp_uint8_t*>(ulnBindGetRowValuePtr(sStmt, sApdRec, sRow));
    sBuffer.mBufferSize = sApdRec->mMeta.mOctetLength;
    sBuffer.mFileOptionPtr = nullptr;
    sBuffer.mStatus = 0;
    // Conversion writes the value into row sRow's bound buffer and fills the matching length and
    // indicator cells.
    ulnIndLenPair sIndLen{ulnBindGetRowLengthPtr(sStmt, sApdRec->mOctetLengthPtr, sRow),
                          ulnBindGetRowLengthPtr(sStmt, sApdRec->mIndicatorPtr, sRow)};
    (void)ulnConvert(sFnContext, &sBuffer, &sColumn, static_cast<acp_uint16_t>(sRowNumber), &sIndLen);
  }
  acpMemFree(sData);
  return ACI_SUCCESS;
}

// Records one result of a batched execution covering rows sFrom to sTo: a skipped 4-byte field,
// the two row numbers, a result-set count and an affected-row count, 22 bytes in all.
ACI_RC ulnCallbackParamDataInListResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol,
                                        void* aServiceSession, void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  ulnBlockReader r{aPtContext};
  if (!r.has(22)) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackParamDataInListResult");
    return ACI_FAILURE;
  }
  (void)r.u32();
  const acp_uint32_t sFrom = r.u32();
  const acp_uint32_t sTo = r.u32();
  const acp_uint16_t sResultSetCount = r.u16();
  const acp_uint64_t sAffected = r.u64();
  ulnObject* sObj = sFnContext->mHandle.mObj;
  if (sObj == nullptr || ulnObjectGetType(sObj) != ULN_OBJ_TYPE_STMT) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryManagementError, "ulnCallbackParamDataInListResult");
    return ACI_SUCCESS;
  }
  ulnStmt* sStmt = reinterpret_cast<ulnStmt*>(sObj);
  // Errors after the header return ACI_SUCCESS, so the message counts as handled while the
  // diagnostic is recorded.
  const acp_uint32_t sSetSize = ulnStmtGetAttrParamsetSize(sStmt) > 0 ? ulnStmtGetAttrParamsetSize(sStmt) : 1;
  // The range names status elements: only rows of this parameter set.
  if (sFrom < 1 || sTo < sFrom || sTo > sSetSize) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulnCallbackParamDataInListResult");
    return ACI_SUCCESS;
  }
  sStmt->mResultSetCount = sResultSetCount;
  ulnResult* sResult = nullptr;
  if (ulnExecTakeResult(sStmt, &sResult) != 0) {
    (void)ulnError(sFnContext, ulnErrorCode_MemoryAllocError, "ulnCallbackParamDataInListResult");
    return ACI_SUCCESS;
  }
  // Row numbers are stored 0-based, so a range from 1 to 3 becomes 0 to 2.
  sResult->mAffectedRowCount = static_cast<acp_sint64_t>(sAffected);
  sResult->mFromRowNumber = sFrom - 1;
  sResult->mToRowNumber = sTo - 1;
  sResult->mType = ulnExecIsRowCountType(sStmt->mStatementType) ? ULN_RESULT_TYPE_ROWCOUNT : 0;
  if (sResultSetCount != 0) {
    sResult->mType |= ULN_RESULT_TYPE_RESULTSET;
    sStmt->mResultType = ULN_RESULT_TYPE_RESULTSET;
  }
  // The result is put at the head of the statement's result list.
  acpListPrependNode(&sStmt->mResultList, &sResult->mList);
  // Each row of the range counts the whole affected number: rows 2 to 4 with 5 affected add 15 to
  // the total.
  for (acp_uint32_t sRow = sFrom; sRow <= sTo; sRow++) {
    sStmt->mTotalAffectedRowCount += static_cast<acp_sint64_t>(sAffected);
    ulnExecMarkNoDataRow(sFnContext, sStmt, sAffected, sRow);
  }
  if (sAffected == 0 && ulnExecIsNoDataType(sStmt->mStatementType)) {
    ULN_TRACE_LOG(sFnContext, ULN_TRACE_LOG_MID, nullptr, 0, "%-18s| [rows from %u to %u] SQL_NO_DATA",
                  "ulnCBDataInListRes", sFrom, sTo);
  }
  return ACI_SUCCESS;
}
