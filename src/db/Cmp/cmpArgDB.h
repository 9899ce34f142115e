// Argument records of the db operations with fields: one member per wire
// field, in wire order, of the in-memory type of its wire kind. Included by
// cmpModule.h, whose cmpArg union holds them (CMP_ARG_DB_MEMBERS).
#ifndef CMP_ARG_DB_H
#define CMP_ARG_DB_H

#include "acpTypes.h"
#include "cmtAny.h"
#include "cmtCollection.h"
#include "cmtVariable.h"

struct cmpArgDBMessage {
  cmtVariable mMessage;
};
// Field widths mix in wire order: an 8-bit mOperationID, a 16-bit mErrorIndex (0 to 65535), a
// 32-bit mErrorCode, then the cmtVariable message.
struct cmpArgDBErrorResult {
  acp_uint8_t mOperationID;
  acp_uint16_t mErrorIndex;
  acp_uint32_t mErrorCode;
  cmtVariable mErrorMessage;
};
struct cmpArgDBErrorInfo {
  acp_uint32_t mErrorCode;
};
// The same 32-bit mErrorCode as cmpArgDBErrorInfo, followed by the message.
struct cmpArgDBErrorInfoResult {
  acp_uint32_t mErrorCode;
  cmtVariable mErrorMessage;
};
// On the wire, three cmtVariable fields come before the 16-bit mMode.
struct cmpArgDBConnect {
  cmtVariable mDBName;
  cmtVariable mUserName;
  cmtVariable mPassword;
  acp_uint16_t mMode;
};
struct cmpArgDBDisconnect {
  acp_uint8_t mOption;
};
struct cmpArgDBPropertyGet {
  acp_uint16_t mPropertyID;
};
// mValue is a cmtAny, so this record does not fix its wire kind; cmpArgDBPropertySet below is an
// alias with the same two fields.
struct cmpArgDBPropertyGetResult {
  acp_uint16_t mPropertyID;
  cmtAny mValue;
};
// This is an alias, not a copy, so a field added to cmpArgDBPropertyGetResult also changes
// cmpArgDBPropertySet.
typedef cmpArgDBPropertyGetResult cmpArgDBPropertySet;  // same fields
struct cmpArgDBPrepare {
  acp_uint32_t mStatementID;
  cmtVariable mStatementString;
  acp_uint8_t mPrepareMode;
};
// Two 32-bit fields, two 16-bit counts, two cmtVariable fields, a 16-bit mPrepareInfoValue and a
// third cmtVariable, in that wire order.
struct cmpArgDBPrepareResult {
  acp_uint32_t mStatementID;
  acp_uint32_t mStatementType;
  acp_uint16_t mParamCount;
  acp_uint16_t mResultSetCount;
  cmtVariable mPrepareInfo1;
  cmtVariable mPrepareInfo2;
  acp_uint16_t mPrepareInfoValue;
  cmtVariable mPrepareInfo3;
};
struct cmpArgDBPlanGet {
  acp_uint32_t mStatementID;
};
struct cmpArgDBPlanGetResult {
  acp_uint32_t mStatementID;
  cmtVariable mPlan;
};
struct cmpArgDBColumnInfoGet {
  acp_uint32_t mStatementID;
  acp_uint16_t mResultSetID;
  acp_uint16_t mColumnNumber;
};
// The first three fields repeat those of cmpArgDBColumnInfoGet, and the description of the column
// follows them.
struct cmpArgDBColumnInfoGetResult {
  acp_uint32_t mStatementID;
  acp_uint16_t mResultSetID;
  acp_uint16_t mColumnNumber;
  acp_uint32_t mDataType;
  acp_uint32_t mLanguage;
  acp_uint8_t mArguments;
  // mPrecision and mScale are signed 32-bit, unlike the unsigned mDataType and mLanguage, so they
  // can carry negative values.
  acp_sint32_t mPrecision;
  acp_sint32_t mScale;
  acp_uint8_t mFlag;
  cmtVariable mDisplayName;
};
// The columns travel as one cmtCollection after the 16-bit mColumnCount, not as one record per
// column.
struct cmpArgDBColumnInfoGetListResult {
  acp_uint32_t mStatementID;
  acp_uint16_t mResultSetID;
  acp_uint16_t mColumnCount;
  cmtCollection mListData;
};
// Holds the fields of cmpArgDBColumnInfoGetResult up to mScale, without mFlag and mDisplayName; it
// is defined separately, so a change to one does not reach the other.
struct cmpArgDBColumnInfoSet {
  acp_uint32_t mStatementID;
  acp_uint16_t mResultSetID;
  acp_uint16_t mColumnNumber;
  acp_uint32_t mDataType;
  acp_uint32_t mLanguage;
  acp_uint8_t mArguments;
  acp_sint32_t mPrecision;
  acp_sint32_t mScale;
};
struct cmpArgDBParamInfoGet {
  acp_uint32_t mStatementID;
  acp_uint16_t mParamNumber;
};
struct cmpArgDBParamInfoGetResult {
  acp_uint32_t mStatementID;
  acp_uint16_t mParamNumber;
  acp_uint32_t mDataType;
  acp_uint32_t mLanguage;
  acp_uint8_t mArguments;
  acp_sint32_t mPrecision;
  acp_sint32_t mScale;
  acp_uint8_t mInOutType;
  acp_uint8_t mFlag;
};
// Holds the fields of cmpArgDBParamInfoGetResult without the final mFlag, and is defined
// separately from it.
struct cmpArgDBParamInfoSet {
  acp_uint32_t mStatementID;
  acp_uint16_t mParamNumber;
  acp_uint32_t mDataType;
  acp_uint32_t mLanguage;
  acp_uint8_t mArguments;
  acp_sint32_t mPrecision;
  acp_sint32_t mScale;
  acp_uint8_t mInOutType;
};
struct cmpArgDBParamInfoSetList {
  acp_uint32_t mStatementID;
  acp_uint16_t mParamCount;
  cmtCollection mListData;
};
struct cmpArgDBParamDataIn {
  acp_uint32_t mStatementID;
  acp_uint16_t mParamNumber;
  cmtAny mData;
};
// Compared with cmpArgDBParamDataIn, a 16-bit mRowNumber sits between mStatementID and
// mParamNumber.
struct cmpArgDBParamDataOut {
  acp_uint32_t mStatementID;
  acp_uint16_t mRowNumber;
  acp_uint16_t mParamNumber;
  cmtAny mData;
};
struct cmpArgDBParamDataOutList {
  acp_uint32_t mStatementID;
  acp_uint16_t mRowNumber;
  cmtCollection mListData;
};
// mFromRowNumber and mToRowNumber are 16-bit, so neither can exceed 65535.
struct cmpArgDBParamDataInList {
  acp_uint32_t mStatementID;
  acp_uint16_t mFromRowNumber;
  acp_uint16_t mToRowNumber;
  acp_uint8_t mExecuteOption;
  cmtCollection mListData;
};
struct cmpArgDBParamDataInListResult {
  acp_uint32_t mStatementID;
  acp_uint16_t mFromRowNumber;
  acp_uint16_t mToRowNumber;
  acp_uint16_t mResultSetCount;
  // mAffectedRowCount is 64-bit, while the row numbers beside it are 16-bit.
  acp_uint64_t mAffectedRowCount;
};
struct cmpArgDBExecute {
  acp_uint32_t mStatementID;
  acp_uint16_t mRowNumber;
  acp_uint8_t mExecuteOption;
};
struct cmpArgDBExecuteResult {
  acp_uint32_t mStatementID;
  acp_uint16_t mRowNumber;
  acp_uint16_t mResultSetCount;
  acp_uint64_t mAffectedRowCount;
};
// mOffset is signed 64-bit, so it can be negative, unlike the unsigned 16-bit counts of
// cmpArgDBFetch.
struct cmpArgDBFetchMove {
  acp_uint32_t mStatementID;
  acp_uint16_t mResultSetID;
  acp_uint8_t mWhence;
  acp_sint64_t mOffset;
};
struct cmpArgDBFetch {
  acp_uint32_t mStatementID;
  acp_uint16_t mResultSetID;
  acp_uint16_t mRecordCount;
  acp_uint16_t mColumnFrom;
  acp_uint16_t mColumnTo;
};
struct cmpArgDBFetchBeginResult {
  acp_uint32_t mStatementID;
  acp_uint16_t mResultSetID;
};
struct cmpArgDBFetchResult {
  cmtAny mValue;
};
// A 16-bit mListCount and a 32-bit mListSize come before the cmtCollection.
struct cmpArgDBFetchListResult {
  acp_uint16_t mListCount;
  acp_uint32_t mListSize;
  cmtCollection mListData;
};
typedef cmpArgDBFetchBeginResult cmpArgDBFetchEndResult;  // same fields
struct cmpArgDBFree {
  acp_uint32_t mStatementID;
  acp_uint16_t mResultSetID;
  acp_uint8_t mMode;
};
// cmpArgDBCancel carries only the 32-bit mStatementID, with the layout of cmpArgDBPlanGet.
typedef cmpArgDBPlanGet cmpArgDBCancel;  // same fields
struct cmpArgDBTransaction {
  acp_uint8_t mOperation;
};
// cmpArgDBLobPutEnd, cmpArgDBLobFree and cmpArgDBLobCharLength alias this record, so each of them
// carries the 64-bit mLocatorID alone.
struct cmpArgDBLobGetSize {
  acp_uint64_t mLocatorID;
};
struct cmpArgDBLobGetSizeResult {
  acp_uint64_t mLocatorID;
  acp_uint32_t mSize;
};
// mOffset and mSize are 32-bit beside a 64-bit mLocatorID, so each is at most 4294967295;
// cmpArgDBLobGetBytePosCharLen and cmpArgDBLobGetCharPosCharLen reuse this layout.
struct cmpArgDBLobGet {
  acp_uint64_t mLocatorID;
  acp_uint32_t mOffset;
  acp_uint32_t mSize;
};
struct cmpArgDBLobGetResult {
  acp_uint64_t mLocatorID;
  acp_uint32_t mOffset;
  cmtVariable mData;
};
struct cmpArgDBLobPutBegin {
  acp_uint64_t mLocatorID;
  acp_uint32_t mOffset;
  acp_uint32_t mPutValue2;
  acp_uint32_t mPutValue3;
};
// cmpArgDBLobPut carries mLocatorID, mOffset and mData, just as cmpArgDBLobGetResult does.
typedef cmpArgDBLobGetResult cmpArgDBLobPut;  // same fields
typedef cmpArgDBLobGetSize cmpArgDBLobPutEnd;  // same fields
typedef cmpArgDBLobGetSize cmpArgDBLobFree;  // same fields
// mLocatorCount is a 64-bit field that comes before the cmtCollection.
struct cmpArgDBLobFreeAll {
  acp_uint64_t mLocatorCount;
  cmtCollection mListData;
};
struct cmpArgDBXaOperation {
  acp_uint8_t mOperation;
  acp_sint32_t mRmID;
  acp_sint64_t mFlag;
  acp_sint64_t mArgument;
};
struct cmpArgDBXaXid {
  acp_sint64_t mFormatID;
  acp_sint64_t mGTRIDLength;
  acp_sint64_t mBQUALLength;
  cmtVariable mData;
};
struct cmpArgDBXaResult {
  acp_uint8_t mOperation;
  acp_sint32_t mReturnValue;
};
// The fields of cmpArgDBXaOperation followed by those of cmpArgDBXaXid, with the same order and
// types; it is a separate definition, so changes to either record must be repeated here.
struct cmpArgDBXaTransaction {
  acp_uint8_t mOperation;
  acp_sint32_t mRmID;
  acp_sint64_t mFlag;
  acp_sint64_t mArgument;
  acp_sint64_t mFormatID;
  acp_sint64_t mGTRIDLength;
  acp_sint64_t mBQUALLength;
  cmtVariable mData;
};
typedef cmpArgDBLobGet cmpArgDBLobGetBytePosCharLen;  // same fields
// Like cmpArgDBLobGetResult, with a 32-bit mCharLength between mOffset and mData.
struct cmpArgDBLobGetBytePosCharLenResult {
  acp_uint64_t mLocatorID;
  acp_uint32_t mOffset;
  acp_uint32_t mCharLength;
  cmtVariable mData;
};
typedef cmpArgDBLobGet cmpArgDBLobGetCharPosCharLen;  // same fields
struct cmpArgDBLobBytePos {
  acp_uint64_t mLocatorID;
  acp_uint32_t mCharOffset;
};
struct cmpArgDBLobBytePosResult {
  acp_uint64_t mLocatorID;
  acp_uint32_t mByteOffset;
};
typedef cmpArgDBLobGetSize cmpArgDBLobCharLength;  // same fields
// Like cmpArgDBLobBytePosResult, a 64-bit mLocatorID followed by one 32-bit value.
struct cmpArgDBLobCharLengthResult {
  acp_uint64_t mLocatorID;
  acp_uint32_t mLength;
};

// Declares one member per record, aliases included under their own names, so mDBPropertySet and
// mDBPropertyGetResult have the same type. Inside the cmpArg union they all share one storage, and
// only one is meaningful at a time. Every line except the last ends in a backslash, so a record
// added here needs one as well.
#define CMP_ARG_DB_MEMBERS \
  cmpArgDBMessage mDBMessage; \
  cmpArgDBErrorResult mDBErrorResult; \
  cmpArgDBErrorInfo mDBErrorInfo; \
  cmpArgDBErrorInfoResult mDBErrorInfoResult; \
  cmpArgDBConnect mDBConnect; \
  cmpArgDBDisconnect mDBDisconnect; \
  cmpArgDBPropertyGet mDBPropertyGet; \
  cmpArgDBPropertyGetResult mDBPropertyGetResult; \
  cmpArgDBPropertySet mDBPropertySet; \
  cmpArgDBPrepare mDBPrepare; \
  cmpArgDBPrepareResult mDBPrepareResult; \
  cmpArgDBPlanGet mDBPlanGet; \
  cmpArgDBPlanGetResult mDBPlanGetResult; \
  cmpArgDBColumnInfoGet mDBColumnInfoGet; \
  cmpArgDBColumnInfoGetResult mDBColumnInfoGetResult; \
  cmpArgDBColumnInfoGetListResult mDBColumnInfoGetListResult; \
  cmpArgDBColumnInfoSet mDBColumnInfoSet; \
  cmpArgDBParamInfoGet mDBParamInfoGet; \
  cmpArgDBParamInfoGetResult mDBParamInfoGetResult; \
  cmpArgDBParamInfoSet mDBParamInfoSet; \
  cmpArgDBParamInfoSetList mDBParamInfoSetList; \
  cmpArgDBParamDataIn mDBParamDataIn; \
  cmpArgDBParamDataOut mDBParamDataOut; \
  cmpArgDBParamDataOutList mDBParamDataOutList; \
  cmpArgDBParamDataInList mDBParamDataInList; \
  cmpArgDBParamDataInListResult mDBParamDataInListResult; \
  cmpArgDBExecute mDBExecute; \
  cmpArgDBExecuteResult mDBExecuteResult; \
  cmpArgDBFetchMove mDBFetchMove; \
  cmpArgDBFetch mDBFetch; \
  cmpArgDBFetchBeginResult mDBFetchBeginResult; \
  cmpArgDBFetchResult mDBFetchResult; \
  cmpArgDBFetchListResult mDBFetchListResult; \
  cmpArgDBFetchEndResult mDBFetchEndResult; \
  cmpArgDBFree mDBFree; \
  cmpArgDBCancel mDBCancel; \
  cmpArgDBTransaction mDBTransaction; \
  cmpArgDBLobGetSize mDBLobGetSize; \
  cmpArgDBLobGetSizeResult mDBLobGetSizeResult; \
  cmpArgDBLobGet mDBLobGet; \
  cmpArgDBLobGetResult mDBLobGetResult; \
  cmpArgDBLobPutBegin mDBLobPutBegin; \
  cmpArgDBLobPut mDBLobPut; \
  cmpArgDBLobPutEnd mDBLobPutEnd; \
  cmpArgDBLobFree mDBLobFree; \
  cmpArgDBLobFreeAll mDBLobFreeAll; \
  cmpArgDBXaOperation mDBXaOperation; \
  cmpArgDBXaXid mDBXaXid; \
  cmpArgDBXaResult mDBXaResult; \
  cmpArgDBXaTransaction mDBXaTransaction; \
  cmpArgDBLobGetBytePosCharLen mDBLobGetBytePosCharLen; \
  cmpArgDBLobGetBytePosCharLenResult mDBLobGetBytePosCharLenResult; \
  cmpArgDBLobGetCharPosCharLen mDBLobGetCharPosCharLen; \
  cmpArgDBLobBytePos mDBLobBytePos; \
  cmpArgDBLobBytePosResult mDBLobBytePosResult; \
  cmpArgDBLobCharLength mDBLobCharLength; \
  cmpArgDBLobCharLengthResult mDBLobCharLengthResult;

#endif  // CMP_ARG_DB_H
