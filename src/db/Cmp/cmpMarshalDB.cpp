// The db operations: one field-kind table (kind and member of every wire
// field, in wire order) drives the named marshal functions and the argument
// functions of the operations whose records hold values with resources.
#include <cstddef>

#include "cmpMarshal.h"
#include "cmpModule.h"

namespace {

// Source tag given to the marshal loop by every generated read and write below, so step assertions
// report against it.
constexpr const acp_char_t* sSource = "src/cm/cmp/cmpMarshalDB";

// Id 0 has one Variable, so mStep 1 moves it, and the call returns 0 with mStep still 1 until the
// whole message has passed.
const cmpField sFieldsMessage[] = {
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgDBMessage, mMessage)},
};
// Id 1 has three scalars and then the message. An error message split across blocks resumes with
// mStep 1, after the operation id, index and code are done.
const cmpField sFieldsErrorResult[] = {
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBErrorResult, mOperationID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBErrorResult, mErrorIndex)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBErrorResult, mErrorCode)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgDBErrorResult, mErrorMessage)},
};
// Id 2 is a lone UINT code with no resources, so it has no argument initialize or finalize.
const cmpField sFieldsErrorInfo[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBErrorInfo, mErrorCode)},
};
// Id 3 has the same kinds and order as the base module's Error: code, then message.
const cmpField sFieldsErrorInfoResult[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBErrorInfoResult, mErrorCode)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgDBErrorInfoResult, mErrorMessage)},
};
// Id 4 puts the three Variables first and the USHORT mode last. If the user name (field 2 of 4)
// spans blocks, mStep stays 3 until it completes, and the mode is moved only after the password.
const cmpField sFieldsConnect[] = {
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgDBConnect, mDBName)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgDBConnect, mUserName)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgDBConnect, mPassword)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBConnect, mMode)},
};
// Id 6 carries one UCHAR option and has no resources.
const cmpField sFieldsDisconnect[] = {
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBDisconnect, mOption)},
};
// Id 8 carries only the property id.
const cmpField sFieldsPropertyGet[] = {
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBPropertyGet, mPropertyID)},
};
// Ids 9 and 10 share this table, so the PropertySet record is read, written, initialized and
// finalized through these PropertyGetResult offsets. The Any value moves second and resumes with
// mRemain on write.
const cmpField sFieldsPropertyGetResult[] = {
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBPropertyGetResult, mPropertyID)},
    {CMP_FIELD_KIND_ANY, offsetof(cmpArgDBPropertyGetResult, mValue)},
};
// Id 12 places the statement text between two scalars, so mPrepareMode is moved only after the
// whole text has.
const cmpField sFieldsPrepare[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBPrepare, mStatementID)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgDBPrepare, mStatementString)},
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBPrepare, mPrepareMode)},
};
// Id 13 has eight fields. An unfinished mPrepareInfo1 (field 5) holds mStep at 4, and
// mPrepareInfoValue (field 7) moves only after both earlier Variables finish.
const cmpField sFieldsPrepareResult[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBPrepareResult, mStatementID)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBPrepareResult, mStatementType)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBPrepareResult, mParamCount)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBPrepareResult, mResultSetCount)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgDBPrepareResult, mPrepareInfo1)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgDBPrepareResult, mPrepareInfo2)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBPrepareResult, mPrepareInfoValue)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgDBPrepareResult, mPrepareInfo3)},
};
// Ids 14 and 43 share this table, so PlanGet and Cancel both send only the statement id.
const cmpField sFieldsPlanGet[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBPlanGet, mStatementID)},
};
// Id 15 sends the statement id, then the plan text as its only resource.
const cmpField sFieldsPlanGetResult[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBPlanGetResult, mStatementID)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgDBPlanGetResult, mPlan)},
};
// Id 16 picks one column by statement, result set and column number.
const cmpField sFieldsColumnInfoGet[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBColumnInfoGet, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBColumnInfoGet, mResultSetID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBColumnInfoGet, mColumnNumber)},
};
// Id 17 has ten fields, all scalars except the trailing display name, which is its only member
// with resources.
const cmpField sFieldsColumnInfoGetResult[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBColumnInfoGetResult, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBColumnInfoGetResult, mResultSetID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBColumnInfoGetResult, mColumnNumber)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBColumnInfoGetResult, mDataType)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBColumnInfoGetResult, mLanguage)},
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBColumnInfoGetResult, mArguments)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgDBColumnInfoGetResult, mPrecision)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgDBColumnInfoGetResult, mScale)},
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBColumnInfoGetResult, mFlag)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgDBColumnInfoGetResult, mDisplayName)},
};
// Id 18 sends its three counters first and the Collection of column data last, so the collection
// resumes at mStep 1.
const cmpField sFieldsColumnInfoGetListResult[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBColumnInfoGetListResult, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBColumnInfoGetListResult, mResultSetID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBColumnInfoGetListResult, mColumnCount)},
    {CMP_FIELD_KIND_COLLECTION, offsetof(cmpArgDBColumnInfoGetListResult, mListData)},
};
// Id 19 carries the column attributes without mFlag or a display name. All its fields are scalars,
// so it has no argument functions.
const cmpField sFieldsColumnInfoSet[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBColumnInfoSet, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBColumnInfoSet, mResultSetID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBColumnInfoSet, mColumnNumber)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBColumnInfoSet, mDataType)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBColumnInfoSet, mLanguage)},
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBColumnInfoSet, mArguments)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgDBColumnInfoSet, mPrecision)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgDBColumnInfoSet, mScale)},
};
// Id 21 names one parameter of a statement.
const cmpField sFieldsParamInfoGet[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBParamInfoGet, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBParamInfoGet, mParamNumber)},
};
// Id 22 has nine scalars ending with mInOutType and mFlag, and no resources.
const cmpField sFieldsParamInfoGetResult[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBParamInfoGetResult, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBParamInfoGetResult, mParamNumber)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBParamInfoGetResult, mDataType)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBParamInfoGetResult, mLanguage)},
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBParamInfoGetResult, mArguments)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgDBParamInfoGetResult, mPrecision)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgDBParamInfoGetResult, mScale)},
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBParamInfoGetResult, mInOutType)},
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBParamInfoGetResult, mFlag)},
};
// Id 23 has the same fields as id 22 without the trailing mFlag.
const cmpField sFieldsParamInfoSet[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBParamInfoSet, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBParamInfoSet, mParamNumber)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBParamInfoSet, mDataType)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBParamInfoSet, mLanguage)},
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBParamInfoSet, mArguments)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgDBParamInfoSet, mPrecision)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgDBParamInfoSet, mScale)},
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBParamInfoSet, mInOutType)},
};
// Id 25 sends statement and count, then the Collection; mStep 1 holds while the collection is in
// flight.
const cmpField sFieldsParamInfoSetList[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBParamInfoSetList, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBParamInfoSetList, mParamCount)},
    {CMP_FIELD_KIND_COLLECTION, offsetof(cmpArgDBParamInfoSetList, mListData)},
};
// Id 27 sends one parameter value as an Any after its statement and parameter numbers.
const cmpField sFieldsParamDataIn[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBParamDataIn, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBParamDataIn, mParamNumber)},
    {CMP_FIELD_KIND_ANY, offsetof(cmpArgDBParamDataIn, mData)},
};
// Id 28 sends statement, row and parameter, then the Any value at mStep 1.
const cmpField sFieldsParamDataOut[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBParamDataOut, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBParamDataOut, mRowNumber)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBParamDataOut, mParamNumber)},
    {CMP_FIELD_KIND_ANY, offsetof(cmpArgDBParamDataOut, mData)},
};
// Id 29 sends a row's output values as one Collection after the statement and row.
const cmpField sFieldsParamDataOutList[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBParamDataOutList, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBParamDataOutList, mRowNumber)},
    {CMP_FIELD_KIND_COLLECTION, offsetof(cmpArgDBParamDataOutList, mListData)},
};
// Id 30 moves the row range and execute option before the Collection, so these scalars are
// complete before any list data moves.
const cmpField sFieldsParamDataInList[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBParamDataInList, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBParamDataInList, mFromRowNumber)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBParamDataInList, mToRowNumber)},
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBParamDataInList, mExecuteOption)},
    {CMP_FIELD_KIND_COLLECTION, offsetof(cmpArgDBParamDataInList, mListData)},
};
// Id 31 has five scalars ending with a ULONG affected-row count, and no resources.
const cmpField sFieldsParamDataInListResult[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBParamDataInListResult, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBParamDataInListResult, mFromRowNumber)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBParamDataInListResult, mToRowNumber)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBParamDataInListResult, mResultSetCount)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgDBParamDataInListResult, mAffectedRowCount)},
};
// Id 32 has three scalars: statement, row and option.
const cmpField sFieldsExecute[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBExecute, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBExecute, mRowNumber)},
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBExecute, mExecuteOption)},
};
// Id 33 is shaped like id 31 but carries one row number in place of a range.
const cmpField sFieldsExecuteResult[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBExecuteResult, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBExecuteResult, mRowNumber)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBExecuteResult, mResultSetCount)},
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgDBExecuteResult, mAffectedRowCount)},
};
// Id 34 moves mWhence, then mOffset as a signed 64-bit SLONG.
const cmpField sFieldsFetchMove[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBFetchMove, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBFetchMove, mResultSetID)},
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBFetchMove, mWhence)},
    {CMP_FIELD_KIND_SLONG, offsetof(cmpArgDBFetchMove, mOffset)},
};
// Id 36 gives a record count and a column range within one result set.
const cmpField sFieldsFetch[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBFetch, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBFetch, mResultSetID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBFetch, mRecordCount)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBFetch, mColumnFrom)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBFetch, mColumnTo)},
};
// Ids 37 and 40 share this table, so both results carry only the statement and result set.
const cmpField sFieldsFetchBeginResult[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBFetchBeginResult, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBFetchBeginResult, mResultSetID)},
};
// Id 38 is a single Any; write resumes it through mRemain at mStep 1.
const cmpField sFieldsFetchResult[] = {
    {CMP_FIELD_KIND_ANY, offsetof(cmpArgDBFetchResult, mValue)},
};
// Id 39 moves the count and size before the Collection, which the loop does not check against
// them.
const cmpField sFieldsFetchListResult[] = {
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBFetchListResult, mListCount)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBFetchListResult, mListSize)},
    {CMP_FIELD_KIND_COLLECTION, offsetof(cmpArgDBFetchListResult, mListData)},
};
// Id 41 sends statement, result set and mode, with no resources.
const cmpField sFieldsFree[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBFree, mStatementID)},
    {CMP_FIELD_KIND_USHORT, offsetof(cmpArgDBFree, mResultSetID)},
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBFree, mMode)},
};
// Id 45 is a single UCHAR operation code.
const cmpField sFieldsTransaction[] = {
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBTransaction, mOperation)},
};
// Ids 47, 54, 56 and 69 share this table, so LobGetSize, LobPutEnd, LobFree and LobCharLength
// carry only the ULONG locator.
const cmpField sFieldsLobGetSize[] = {
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgDBLobGetSize, mLocatorID)},
};
// Id 48 sends the locator, then a UINT size.
const cmpField sFieldsLobGetSizeResult[] = {
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgDBLobGetSizeResult, mLocatorID)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBLobGetSizeResult, mSize)},
};
// Ids 49, 64 and 66 share this table: locator, offset and size.
const cmpField sFieldsLobGet[] = {
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgDBLobGet, mLocatorID)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBLobGet, mOffset)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBLobGet, mSize)},
};
// Ids 50 and 53 share this table, so LobGetResult and LobPut both move locator, offset and then
// the data Variable, and their argument functions act on that same member.
const cmpField sFieldsLobGetResult[] = {
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgDBLobGetResult, mLocatorID)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBLobGetResult, mOffset)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgDBLobGetResult, mData)},
};
// Id 51 has four scalars and no resources.
const cmpField sFieldsLobPutBegin[] = {
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgDBLobPutBegin, mLocatorID)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBLobPutBegin, mOffset)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBLobPutBegin, mPutValue2)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBLobPutBegin, mPutValue3)},
};
// Id 58 sends the ULONG count before the Collection; the loop does not check one against the
// other.
const cmpField sFieldsLobFreeAll[] = {
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgDBLobFreeAll, mLocatorCount)},
    {CMP_FIELD_KIND_COLLECTION, offsetof(cmpArgDBLobFreeAll, mListData)},
};
// Id 60 sends the operation byte, mRmID as SINT, then two SLONG values; it has no resources.
const cmpField sFieldsXaOperation[] = {
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBXaOperation, mOperation)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgDBXaOperation, mRmID)},
    {CMP_FIELD_KIND_SLONG, offsetof(cmpArgDBXaOperation, mFlag)},
    {CMP_FIELD_KIND_SLONG, offsetof(cmpArgDBXaOperation, mArgument)},
};
// Id 61 moves the format id and the two length values before mData, as separate values; the loop
// never checks mData against the lengths.
const cmpField sFieldsXaXid[] = {
    {CMP_FIELD_KIND_SLONG, offsetof(cmpArgDBXaXid, mFormatID)},
    {CMP_FIELD_KIND_SLONG, offsetof(cmpArgDBXaXid, mGTRIDLength)},
    {CMP_FIELD_KIND_SLONG, offsetof(cmpArgDBXaXid, mBQUALLength)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgDBXaXid, mData)},
};
// Id 62 sends the operation and its SINT return value.
const cmpField sFieldsXaResult[] = {
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBXaResult, mOperation)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgDBXaResult, mReturnValue)},
};
// Id 63 joins the id 60 fields and the id 61 fields in one record of eight fields, with mData
// last, so that Variable resumes at mStep 1.
const cmpField sFieldsXaTransaction[] = {
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgDBXaTransaction, mOperation)},
    {CMP_FIELD_KIND_SINT, offsetof(cmpArgDBXaTransaction, mRmID)},
    {CMP_FIELD_KIND_SLONG, offsetof(cmpArgDBXaTransaction, mFlag)},
    {CMP_FIELD_KIND_SLONG, offsetof(cmpArgDBXaTransaction, mArgument)},
    {CMP_FIELD_KIND_SLONG, offsetof(cmpArgDBXaTransaction, mFormatID)},
    {CMP_FIELD_KIND_SLONG, offsetof(cmpArgDBXaTransaction, mGTRIDLength)},
    {CMP_FIELD_KIND_SLONG, offsetof(cmpArgDBXaTransaction, mBQUALLength)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgDBXaTransaction, mData)},
};
// Id 65 sends locator, offset and character length before the data Variable.
const cmpField sFieldsLobGetBytePosCharLenResult[] = {
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgDBLobGetBytePosCharLenResult, mLocatorID)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBLobGetBytePosCharLenResult, mOffset)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBLobGetBytePosCharLenResult, mCharLength)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgDBLobGetBytePosCharLenResult, mData)},
};
// Id 67 sends the locator and a UINT character offset.
const cmpField sFieldsLobBytePos[] = {
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgDBLobBytePos, mLocatorID)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBLobBytePos, mCharOffset)},
};
// Id 68 sends the locator and the UINT byte offset.
const cmpField sFieldsLobBytePosResult[] = {
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgDBLobBytePosResult, mLocatorID)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBLobBytePosResult, mByteOffset)},
};
// Id 70 sends the locator and the UINT length.
const cmpField sFieldsLobCharLengthResult[] = {
    {CMP_FIELD_KIND_ULONG, offsetof(cmpArgDBLobCharLengthResult, mLocatorID)},
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgDBLobCharLengthResult, mLength)},
};

}  // namespace

// The field-kind table of the module, indexed by operation id; ids
// without fields (or without marshal functions) hold no fields.
const cmpFieldList gCmpFieldsDBClient[CMP_OP_DB_MAX] = {
    {sFieldsMessage, 1},  // 0 Message
    {sFieldsErrorResult, 4},  // 1 ErrorResult
    {sFieldsErrorInfo, 1},  // 2 ErrorInfo
    {sFieldsErrorInfoResult, 2},  // 3 ErrorInfoResult
    {sFieldsConnect, 4},  // 4 Connect
    {nullptr, 0},  // 5
    {sFieldsDisconnect, 1},  // 6 Disconnect
    {nullptr, 0},  // 7
    {sFieldsPropertyGet, 1},  // 8 PropertyGet
    {sFieldsPropertyGetResult, 2},  // 9 PropertyGetResult
    {sFieldsPropertyGetResult, 2},  // 10 PropertySet
    {nullptr, 0},  // 11
    {sFieldsPrepare, 3},  // 12 Prepare
    {sFieldsPrepareResult, 8},  // 13 PrepareResult
    {sFieldsPlanGet, 1},  // 14 PlanGet
    {sFieldsPlanGetResult, 2},  // 15 PlanGetResult
    {sFieldsColumnInfoGet, 3},  // 16 ColumnInfoGet
    {sFieldsColumnInfoGetResult, 10},  // 17 ColumnInfoGetResult
    {sFieldsColumnInfoGetListResult, 4},  // 18 ColumnInfoGetListResult
    {sFieldsColumnInfoSet, 8},  // 19 ColumnInfoSet
    {nullptr, 0},  // 20
    {sFieldsParamInfoGet, 2},  // 21 ParamInfoGet
    {sFieldsParamInfoGetResult, 9},  // 22 ParamInfoGetResult
    {sFieldsParamInfoSet, 8},  // 23 ParamInfoSet
    {nullptr, 0},  // 24
    {sFieldsParamInfoSetList, 3},  // 25 ParamInfoSetList
    {nullptr, 0},  // 26
    {sFieldsParamDataIn, 3},  // 27 ParamDataIn
    {sFieldsParamDataOut, 4},  // 28 ParamDataOut
    {sFieldsParamDataOutList, 3},  // 29 ParamDataOutList
    {sFieldsParamDataInList, 5},  // 30 ParamDataInList
    {sFieldsParamDataInListResult, 5},  // 31 ParamDataInListResult
    {sFieldsExecute, 3},  // 32 Execute
    {sFieldsExecuteResult, 4},  // 33 ExecuteResult
    {sFieldsFetchMove, 4},  // 34 FetchMove
    {nullptr, 0},  // 35
    {sFieldsFetch, 5},  // 36 Fetch
    {sFieldsFetchBeginResult, 2},  // 37 FetchBeginResult
    {sFieldsFetchResult, 1},  // 38 FetchResult
    {sFieldsFetchListResult, 3},  // 39 FetchListResult
    {sFieldsFetchBeginResult, 2},  // 40 FetchEndResult
    {sFieldsFree, 3},  // 41 Free
    {nullptr, 0},  // 42
    {sFieldsPlanGet, 1},  // 43 Cancel
    {nullptr, 0},  // 44
    {sFieldsTransaction, 1},  // 45 Transaction
    {nullptr, 0},  // 46
    {sFieldsLobGetSize, 1},  // 47 LobGetSize
    {sFieldsLobGetSizeResult, 2},  // 48 LobGetSizeResult
    {sFieldsLobGet, 3},  // 49 LobGet
    {sFieldsLobGetResult, 3},  // 50 LobGetResult
    {sFieldsLobPutBegin, 4},  // 51 LobPutBegin
    {nullptr, 0},  // 52
    {sFieldsLobGetResult, 3},  // 53 LobPut
    {sFieldsLobGetSize, 1},  // 54 LobPutEnd
    {nullptr, 0},  // 55
    {sFieldsLobGetSize, 1},  // 56 LobFree
    {nullptr, 0},  // 57
    {sFieldsLobFreeAll, 2},  // 58 LobFreeAll
    {nullptr, 0},  // 59
    {sFieldsXaOperation, 4},  // 60 XaOperation
    {sFieldsXaXid, 4},  // 61 XaXid
    {sFieldsXaResult, 2},  // 62 XaResult
    {sFieldsXaTransaction, 8},  // 63 XaTransaction
    {sFieldsLobGet, 3},  // 64 LobGetBytePosCharLen
    {sFieldsLobGetBytePosCharLenResult, 4},  // 65 LobGetBytePosCharLenResult
    {sFieldsLobGet, 3},  // 66 LobGetCharPosCharLen
    {sFieldsLobBytePos, 2},  // 67 LobBytePos
    {sFieldsLobBytePosResult, 2},  // 68 LobBytePosResult
    {sFieldsLobGetSize, 1},  // 69 LobCharLength
    {sFieldsLobCharLengthResult, 2},  // 70 LobCharLengthResult
    {nullptr, 0},  // 71
    {nullptr, 0},  // 72
    {nullptr, 0},  // 73
    {nullptr, 0},  // 74
    {nullptr, 0},  // 75
    {nullptr, 0},  // 76
    {nullptr, 0},  // 77
    {nullptr, 0},  // 78
    {nullptr, 0},  // 79
    {nullptr, 0},  // 80
    {nullptr, 0},  // 81
};

// Expands to a cmpReadDB and cmpWriteDB pair over table row aID. The id given must equal that
// row's position, since nothing checks the name against the row.
#define CMP_MARSHAL_DB(aName, aID) \
  ACI_RC cmpReadDB##aName(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState) { \
    return cmpMarshalRead(sSource, aBlock, &aProtocol->mArg, &gCmpFieldsDBClient[aID], aMarshalState); \
  } \
  ACI_RC cmpWriteDB##aName(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState) { \
    return cmpMarshalWrite(sSource, aBlock, &aProtocol->mArg, &gCmpFieldsDBClient[aID], aMarshalState); \
  }
// Ids left out of this list (5, 7, 11, 20, 24, 26, 35, 42, 44, 46, 52, 55, 57, 59, and 71 onward)
// get no marshal functions here, and their table rows hold no fields.
CMP_MARSHAL_DB(Message, 0)
CMP_MARSHAL_DB(ErrorResult, 1)
CMP_MARSHAL_DB(ErrorInfo, 2)
CMP_MARSHAL_DB(ErrorInfoResult, 3)
CMP_MARSHAL_DB(Connect, 4)
CMP_MARSHAL_DB(Disconnect, 6)
CMP_MARSHAL_DB(PropertyGet, 8)
CMP_MARSHAL_DB(PropertyGetResult, 9)
CMP_MARSHAL_DB(PropertySet, 10)
CMP_MARSHAL_DB(Prepare, 12)
CMP_MARSHAL_DB(PrepareResult, 13)
CMP_MARSHAL_DB(PlanGet, 14)
CMP_MARSHAL_DB(PlanGetResult, 15)
CMP_MARSHAL_DB(ColumnInfoGet, 16)
CMP_MARSHAL_DB(ColumnInfoGetResult, 17)
CMP_MARSHAL_DB(ColumnInfoGetListResult, 18)
CMP_MARSHAL_DB(ColumnInfoSet, 19)
CMP_MARSHAL_DB(ParamInfoGet, 21)
CMP_MARSHAL_DB(ParamInfoGetResult, 22)
CMP_MARSHAL_DB(ParamInfoSet, 23)
CMP_MARSHAL_DB(ParamInfoSetList, 25)
CMP_MARSHAL_DB(ParamDataIn, 27)
CMP_MARSHAL_DB(ParamDataOut, 28)
CMP_MARSHAL_DB(ParamDataOutList, 29)
CMP_MARSHAL_DB(ParamDataInList, 30)
CMP_MARSHAL_DB(ParamDataInListResult, 31)
CMP_MARSHAL_DB(Execute, 32)
CMP_MARSHAL_DB(ExecuteResult, 33)
CMP_MARSHAL_DB(FetchMove, 34)
CMP_MARSHAL_DB(Fetch, 36)
CMP_MARSHAL_DB(FetchBeginResult, 37)
CMP_MARSHAL_DB(FetchResult, 38)
CMP_MARSHAL_DB(FetchListResult, 39)
CMP_MARSHAL_DB(FetchEndResult, 40)
CMP_MARSHAL_DB(Free, 41)
CMP_MARSHAL_DB(Cancel, 43)
CMP_MARSHAL_DB(Transaction, 45)
CMP_MARSHAL_DB(LobGetSize, 47)
CMP_MARSHAL_DB(LobGetSizeResult, 48)
CMP_MARSHAL_DB(LobGet, 49)
CMP_MARSHAL_DB(LobGetResult, 50)
CMP_MARSHAL_DB(LobPutBegin, 51)
CMP_MARSHAL_DB(LobPut, 53)
CMP_MARSHAL_DB(LobPutEnd, 54)
CMP_MARSHAL_DB(LobFree, 56)
CMP_MARSHAL_DB(LobFreeAll, 58)
CMP_MARSHAL_DB(XaOperation, 60)
CMP_MARSHAL_DB(XaXid, 61)
CMP_MARSHAL_DB(XaResult, 62)
CMP_MARSHAL_DB(XaTransaction, 63)
CMP_MARSHAL_DB(LobGetBytePosCharLen, 64)
CMP_MARSHAL_DB(LobGetBytePosCharLenResult, 65)
CMP_MARSHAL_DB(LobGetCharPosCharLen, 66)
CMP_MARSHAL_DB(LobBytePos, 67)
CMP_MARSHAL_DB(LobBytePosResult, 68)
CMP_MARSHAL_DB(LobCharLength, 69)
CMP_MARSHAL_DB(LobCharLengthResult, 70)
#undef CMP_MARSHAL_DB

#define CMP_ARG_DB(aInit, aFinal, aID) \
  ACI_RC aInit(cmiProtocol* aProtocol) { return cmpArgInitializeFields(&aProtocol->mArg, &gCmpFieldsDBClient[aID]); } \
  ACI_RC aFinal(cmiProtocol* aProtocol) { return cmpArgFinalizeFields(&aProtocol->mArg, &gCmpFieldsDBClient[aID]); }
CMP_ARG_DB(cmpArgInitializeDBMessage, cmpArgFinalizeDBMessage, 0)
CMP_ARG_DB(cmpArgInitializeDBErrorResult, cmpArgFinalizeDBErrorResult, 1)
CMP_ARG_DB(cmpArgInitializeDBErrorInfoResult, cmpArgFinalizeDBErrorInfoResult, 3)
CMP_ARG_DB(cmpArgInitializeDBConnect, cmpArgFinalizeDBConnect, 4)
CMP_ARG_DB(cmpArgInitializeDBPropertyGetResult, cmpArgFinalizeDBPropertyGetResult, 9)
CMP_ARG_DB(cmpArgInitializeDBPropertySet, cmpArgFinalizeDBPropertySet, 10)
CMP_ARG_DB(cmpArgInitializeDBPrepare, cmpArgFinalizeDBPrepare, 12)
CMP_ARG_DB(cmpArgInitializeDBPrepareResult, cmpArgFinalizeDBPrepareResult, 13)
CMP_ARG_DB(cmpArgInitializeDBPlanGetResult, cmpArgFinalizeDBPlanGetResult, 15)
CMP_ARG_DB(cmpArgInitializeDBColumnInfoGetResult, cmpArgFinalizeDBColumnInfoGetResult, 17)
CMP_ARG_DB(cmpArgInitializeDBColumnInfoGetListResult, cmpArgFinalizeDBColumnInfoGetListResult, 18)
CMP_ARG_DB(cmpArgInitializeDBParamInfoSetList, cmpArgFinalizeDBParamInfoSetList, 25)
CMP_ARG_DB(cmpArgInitializeDBParamDataIn, cmpArgFinalizeDBParamDataIn, 27)
CMP_ARG_DB(cmpArgInitializeDBParamDataOut, cmpArgFinalizeDBParamDataOut, 28)
CMP_ARG_DB(cmpArgInitializeDBParamDataOutList, cmpArgFinalizeDBParamDataOutList, 29)
CMP_ARG_DB(cmpArgInitializeDBParamDataInList, cmpArgFinalizeDBParamDataInList, 30)
CMP_ARG_DB(cmpArgInitializeDBFetchResult, cmpArgFinalizeDBFetchResult, 38)
CMP_ARG_DB(cmpArgInitializeDBFetchListResult, cmpArgFinalizeDBFetchListResult, 39)
CMP_ARG_DB(cmpArgInitializeDBLobGetResult, cmpArgFinalizeDBLobGetResult, 50)
CMP_ARG_DB(cmpArgInitializeDBLobPut, cmpArgFinalizeDBLobPut, 53)
CMP_ARG_DB(cmpArgInitializeDBLobFreeAll, cmpArgFinalizeDBLobFreeAll, 58)
CMP_ARG_DB(cmpArgInitializeDBXaXid, cmpArgFinalizeDBXaXid, 61)
CMP_ARG_DB(cmpArgInitializeDBXaTransaction, cmpArgFinalizeDBXaTransaction, 63)
CMP_ARG_DB(cmpArgInitializeDBLobGetBytePosCharLenResult, cmpArgFinalizeDBLobGetBytePosCharLenResult, 65)
#undef CMP_ARG_DB
