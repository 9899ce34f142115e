// Client error codes, the client error table and the raising of errors as
// diagnostic records.
//
// A client error code is 32 bits: module in bits 28-31 (5), action in bits
// 24-27 (0 fatal, 1 error, 2 warning or success), serial in bits 12-23, and
// the index of its entry in gUlnErrorFactory in bits 0-11. The native error
// shown to applications is the code shifted right by 12. Two codes are
// special everywhere: ulnErrorCode_Success raises nothing and
// ulnErrorCode_InvalidHandle never makes a record but sets SQL_INVALID_HANDLE.
//
// The return code of a call follows the SQLSTATE of each record added:
// class "00" success, "01" and "02" success with information, anything else
// an error; an added record never lowers what the call already reports (a
// warning after an error leaves SQL_ERROR).
#ifndef ULN_ERROR_H
#define ULN_ERROR_H

#include "aciErrorMgr.h"
#include "acpTypes.h"
#include "cmi.h"
#include "ulnSql.h"

struct ulnFnContext;
struct ulnDbc;

enum ulnErrorCode : acp_uint32_t {
  ulnErrorCode_Success = 0x52000000,
  ulnErrorCode_NoDefaultFactory = 0x51001001,
  ulnErrorCode_InvalidHandle = 0x51002002,
  ulnErrorCode_MemoryAllocError = 0x5000c006,
  ulnErrorCode_OptionValueChanged = 0x5201100a,
  ulnErrorCode_OptionIgnored = 0x5101200b,
  ulnErrorCode_OptionalFeatureNotImplemented = 0x5101300c,
  ulnErrorCode_FunctionSequenceError = 0x5101400d,
  ulnErrorCode_InvalidAttributeValue = 0x5101500e,
  ulnErrorCode_InvalidAttrOption = 0x5101600f,
  ulnErrorCode_InvalidAppBufferType = 0x51018010,
  ulnErrorCode_InvalidDescIndex = 0x51019011,
  ulnErrorCode_InvalidNullPointer = 0x5101c014,
  ulnErrorCode_InvalidBufferLength = 0x5101d015,
  ulnErrorCode_InvalidStringLength = 0x51020017,
  ulnErrorCode_InvalidConnType = 0x51026019,
  ulnErrorCode_StringRightTruncated = 0x5202701a,
  ulnErrorCode_InvalidCursorState = 0x5102e01f,
  ulnErrorCode_UnableToEstablishConnection = 0x50032023,
  ulnErrorCode_InvalidSqlType = 0x51034024,
  ulnErrorCode_ConnectionNameInUse = 0x51035025,
  ulnErrorCode_ConnectionDoesNotExist = 0x51036026,
  ulnErrorCode_InvalidProtocol = 0x51039028,
  ulnErrorCode_InvalidTransactionOpcode = 0x5103a029,
  ulnErrorCode_CommunicationLinkFailure = 0x5104302e,
  ulnErrorCode_MemoryManagementError = 0x50047031,
  ulnErrorCode_ConnectionTimeout = 0x5104d035,
  ulnErrorCode_CmCallbackNotExist = 0x5104e036,
  ulnErrorCode_CmErrorLinkFailure = 0x5104f037,
  ulnErrorCode_InvalidUseOfAutoDesc = 0x5105603b,
  ulnErrorCode_NotCursorSpecification = 0x5105703c,
  ulnErrorCode_InvalidTransactionState = 0x5105903d,
  ulnErrorCode_AttributeCannotBeSetNow = 0x5105e03e,
  ulnErrorCode_ConnTypeNotSupported = 0x51062040,
  ulnErrorCode_ConnStrPairIgnored = 0x52063041,
  ulnErrorCode_PortNotSet = 0x51067042,
  ulnErrorCode_HomeNotSetForUnixDomain = 0x51068043,
  ulnErrorCode_ReadOnlyAttribute = 0x5106d045,
  ulnErrorCode_InvalidPortEnv = 0x5106e046,
  ulnErrorCode_StringTooLongForAttribute = 0x51081057,
  ulnErrorCode_InvalidArraySize = 0x5108805e,
  ulnErrorCode_SysdbaAlreadyRunning = 0x5108a060,
  ulnErrorCode_IncompatibleProperty = 0x5108b061,
  ulnErrorCode_PasswordWillExpire = 0x5208c062,
  ulnErrorCode_InvalidConnStrFormat = 0x5108d063,
  ulnErrorCode_PutDataNullAfterPieces = 0x5111c066,
  ulnErrorCode_InvalidCharacterUse = 0x5113f07a,
  ulnErrorCode_FailoverSuccess = 0x5119007c,
  ulnErrorCode_InvalidIpAddress = 0x5119107d,
  ulnErrorCode_GetaddrinfoFailed = 0x5119207e,
  ulnErrorCode_InvalidConnectArgument = 0x5119307f,
  ulnErrorCode_TooManyStatements = 0x5120008c,
  ulnErrorCode_SslOperationFailure = 0x5120c097,
  ulnErrorCode_OpensslLoadFailed = 0x5120d098,
  ulnErrorCode_SslLinkFailure = 0x5120e099,
  ulnErrorCode_InvalidParameterType = 0x5101a012,
  ulnErrorCode_RestrictedDataTypeCTypeSqlType = 0x5101b013,
  ulnErrorCode_IndicatorRequired = 0x5104102c,
  ulnErrorCode_SomeParamsNotBound = 0x51051039,
  ulnErrorCode_UnhandledServerDataType = 0x5105203a,
  ulnErrorCode_BindInfoMissingCase = 0x51070048,
  ulnErrorCode_ColumnZeroNotBookmark = 0x51071049,
  ulnErrorCode_InvalidDescFieldIdentifier = 0x5107304b,
  ulnErrorCode_RestrictedDataTypeNotConvertible = 0x5107604d,
  ulnErrorCode_FailedToConvertCharset = 0x5108905f,
  ulnErrorCode_InvalidDataValue = 0x5113e079,
  ulnErrorCode_LobAutoCommitMode = 0x5112c069,
  ulnErrorCode_LobFileWriteFailed = 0x5112d06a,
  ulnErrorCode_LobFileReadFailed = 0x5112e06b,
  ulnErrorCode_LobFileOpenFailed = 0x5112f06c,
  ulnErrorCode_LobFileExists = 0x5113006d,
  ulnErrorCode_LobFileCloseFailed = 0x5113106e,
  ulnErrorCode_LobFileGetSizeFailed = 0x5113206f,
  ulnErrorCode_LobUnknownFileOption = 0x51133070,
  ulnErrorCode_LobNotOpened = 0x50137073,
  ulnErrorCode_LobInvalidFileOption = 0x51138074,
  ulnErrorCode_LobWrongState = 0x50139075,
  ulnErrorCode_LobFileTooBig = 0x5113a076,
  ulnErrorCode_LobInvalidSourceBuffer = 0x5113c078,
  ulnErrorCode_InvalidLobRange = 0x5114007b,
  ulnErrorCode_FetchTypeOutOfRange = 0x5104002b,
  ulnErrorCode_InvalidCursorPosition = 0x5104b033,
  ulnErrorCode_RowValueOutOfRange = 0x5104c034,
  ulnErrorCode_FetchBeforeFirstRowset = 0x5206f047,
  ulnErrorCode_CursorAfterEndOrBeforeStart = 0x5107a051,
  ulnErrorCode_ValueTooBigForParam = 0x5208705d,
  ulnErrorCode_PutDataTooBig32KB = 0x5111d067,
  ulnErrorCode_NonCharBinaryInPieces = 0x5111f068,
  ulnErrorCode_InvalidBookmarkValue = 0x5120108f,
  ulnErrorCode_HoleDetected = 0x52203091,
  ulnErrorCode_CursorOperationConflict = 0x51207095,
  ulnErrorCode_DerivedTableColumnMismatch = 0x51208096,
  ulnErrorCode_RestrictedDataTypeBookmark = 0x51204092,
  ulnErrorCode_DataTypeOutOfRange = 0x51205093
};

constexpr acp_uint32_t ULN_ERROR_TABLE_SIZE = 154;
constexpr acp_uint32_t ULN_SERVER_ERROR_MAP_SIZE = 254;

// The client error table: {SQLSTATE, message format} by index (code & 0xFFF).
extern const aci_client_error_factory_t gUlnErrorFactory[ULN_ERROR_TABLE_SIZE];

struct ulnServerErrorSQLSTATEMap {
  const acp_char_t* mSQLSTATE;
  acp_uint32_t mErrorCode;  // full server code; its low 12 bits play no part
};
// 254 entries and an end entry with code 0; matched on code >> 12, first wins.
extern const ulnServerErrorSQLSTATEMap gUlnServerErrorSQLSTATEMap[ULN_SERVER_ERROR_MAP_SIZE + 1];

// Raises aErrorCode on the context's handle with row and column number -1.
// Success code: nothing, 0. Invalid handle: SQL_INVALID_HANDLE on the handle's
// header and the context, no record, -1. Otherwise a record is added: 0 when
// the call's return code is then SQL_SUCCESS or SQL_SUCCESS_WITH_INFO, -1
// otherwise. The variadic arguments fill the format's <N%x> placeholders.
// aFnContext may be NULL (work done for no call, such as the conversions of
// the wide entry points): nothing is recorded and only the result is given,
// -1 for an error.
acp_sint32_t ulnError(ulnFnContext* aFnContext, acp_uint32_t aErrorCode, ...);
// As ulnError with the given row and column numbers.
acp_sint32_t ulnErrorExtended(ulnFnContext* aFnContext, acp_sint32_t aRowNumber, acp_sint32_t aColumnNumber,
                              acp_uint32_t aErrorCode, ...);
// Adds one record built from aErrorMgr to the context's handle (nothing
// without a context or a handle) and sets the return codes; 0 or -1 as
// ulnError.
acp_sint32_t ulnErrorAddDiagRec(ulnFnContext* aFnContext, aci_client_error_mgr_t* aErrorMgr,
                                acp_sint32_t aRowNumber, acp_sint32_t aColumnNumber);
// Fill aErrorMgr from the table only.
void ulnErrorMgrSetUlError(aci_client_error_mgr_t* aErrorMgr, acp_uint32_t aErrorCode, ...);
void ulnErrorMgrSetUlErrorVA(aci_client_error_mgr_t* aErrorMgr, acp_uint32_t aErrorCode, va_list aArgs);
SQLRETURN ulnErrorDecideSqlReturnCode(const acp_char_t* aSqlState);
// The mapped SQLSTATE of a server code and the matched code >> 12 (when
// aMatched is not NULL): "HY000" and 0 without an entry.
const acp_char_t* ulnErrorMgrGetSQLSTATE_Server(acp_uint32_t aServerErrorCode, acp_uint32_t* aMatched);

// Fills aErrorMgr with the client error standing for communication error
// aCmError (aDbc, which may be NULL, decides the SYSDBA case).
void ulnErrorMgrSetCmError(ulnDbc* aDbc, aci_client_error_mgr_t* aErrorMgr, acp_uint32_t aCmError);
// The first steps of ulnErrHandleCmError without adding the record: the
// calling thread's last communication error mapped into *aErrorMgr, the
// connected flag cleared for link failures (after reading what the server
// still sent on a closed aPtContext). 0, or -1 (with HY013 posted) when the
// context's object is neither a connection nor a statement.
acp_sint32_t ulnErrorMgrPrepareCmError(ulnFnContext* aFnContext, cmiProtocolContext* aPtContext,
                                       aci_client_error_mgr_t* aErrorMgr);
// Maps the calling thread's last communication error onto the context's
// connection (the handle or the statement's parent): the record is added
// with row and column -1, link failures clear the connected flag, and for a
// closed connection what the server still sent on aPtContext (when given)
// is read first. -1, or 0 when the record is not an error.
acp_sint32_t ulnErrHandleCmError(ulnFnContext* aFnContext, cmiProtocolContext* aPtContext);

// The receive callback of CMP_OP_DB_ErrorResult (user data: the function
// context): records the server error as the Part of the failed request
// wants it. Always 0; a message that passes the block's data end posts
// HY000 "Internal Error : Invalid Protocol." and fails the read instead.
ACI_RC ulnCallbackErrorResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                              void* aUserContext);

// For an operation whose body failed while the context still reports success
// (SQL_SUCCESS or SQL_SUCCESS_WITH_INFO): posts HY000 "Internal Error :
// Invalid Protocol. (<operation>)" so that a failure is never reported as
// success. SQL_NEED_DATA and SQL_NO_DATA stay. aBodyResult is the body's 0
// or -1.
void ulnErrorCheckBodyFailure(ulnFnContext* aFnContext, acp_sint32_t aBodyResult, const acp_char_t* aOperation);

#endif  // ULN_ERROR_H
