// Module records, their tables and the operation names.
#include "cmpModule.h"

#include <initializer_list>

#include "cmbError.h"

cmpArgFunction gCmpArgInitializeFunctionBASEClient[CMP_OP_BASE_MAX_VER1] = {cmpArgInitializeBASEError, cmpArgNULL};
cmpArgFunction gCmpArgFinalizeFunctionBASEClient[CMP_OP_BASE_MAX_VER1] = {cmpArgFinalizeBASEError, cmpArgNULL};
cmpMarshalFunction gCmpReadFunctionBASEClient[CMP_OP_BASE_MAX_VER1] = {cmpReadBASEError, cmpReadBASEHandshake};
cmpMarshalFunction gCmpWriteFunctionBASEClient[CMP_OP_BASE_MAX_VER1] = {cmpWriteBASEError, cmpWriteBASEHandshake};
cmpCallbackFunction gCmpCallbackFunctionBASEClient[CMP_OP_BASE_MAX_VER1] = {cmpCallbackBASEError,
                                                                            cmpCallbackBASEHandshake};

cmpArgFunction gCmpArgInitializeFunctionDBClient[CMP_OP_DB_MAX] = {
    cmpArgInitializeDBMessage,  // 0 Message
    cmpArgInitializeDBErrorResult,  // 1 ErrorResult
    cmpArgNULL,  // 2 ErrorInfo
    cmpArgInitializeDBErrorInfoResult,  // 3 ErrorInfoResult
    cmpArgInitializeDBConnect,  // 4 Connect
    cmpArgNULL,  // 5 ConnectResult
    cmpArgNULL,  // 6 Disconnect
    cmpArgNULL,  // 7 DisconnectResult
    cmpArgNULL,  // 8 PropertyGet
    cmpArgInitializeDBPropertyGetResult,  // 9 PropertyGetResult
    cmpArgInitializeDBPropertySet,  // 10 PropertySet
    cmpArgNULL,  // 11 PropertySetResult
    cmpArgInitializeDBPrepare,  // 12 Prepare
    cmpArgInitializeDBPrepareResult,  // 13 PrepareResult
    cmpArgNULL,  // 14 PlanGet
    cmpArgInitializeDBPlanGetResult,  // 15 PlanGetResult
    cmpArgNULL,  // 16 ColumnInfoGet
    cmpArgInitializeDBColumnInfoGetResult,  // 17 ColumnInfoGetResult
    cmpArgInitializeDBColumnInfoGetListResult,  // 18 ColumnInfoGetListResult
    cmpArgNULL,  // 19 ColumnInfoSet
    cmpArgNULL,  // 20 ColumnInfoSetResult
    cmpArgNULL,  // 21 ParamInfoGet
    cmpArgNULL,  // 22 ParamInfoGetResult
    cmpArgNULL,  // 23 ParamInfoSet
    cmpArgNULL,  // 24 ParamInfoSetResult
    cmpArgInitializeDBParamInfoSetList,  // 25 ParamInfoSetList
    cmpArgNULL,  // 26 ParamInfoSetListResult
    cmpArgInitializeDBParamDataIn,  // 27 ParamDataIn
    cmpArgInitializeDBParamDataOut,  // 28 ParamDataOut
    cmpArgInitializeDBParamDataOutList,  // 29 ParamDataOutList
    cmpArgInitializeDBParamDataInList,  // 30 ParamDataInList
    cmpArgNULL,  // 31 ParamDataInListResult
    cmpArgNULL,  // 32 Execute
    cmpArgNULL,  // 33 ExecuteResult
    cmpArgNULL,  // 34 FetchMove
    cmpArgNULL,  // 35 FetchMoveResult
    cmpArgNULL,  // 36 Fetch
    cmpArgNULL,  // 37 FetchBeginResult
    cmpArgInitializeDBFetchResult,  // 38 FetchResult
    cmpArgInitializeDBFetchListResult,  // 39 FetchListResult
    cmpArgNULL,  // 40 FetchEndResult
    cmpArgNULL,  // 41 Free
    cmpArgNULL,  // 42 FreeResult
    cmpArgNULL,  // 43 Cancel
    cmpArgNULL,  // 44 CancelResult
    cmpArgNULL,  // 45 Transaction
    cmpArgNULL,  // 46 TransactionResult
    cmpArgNULL,  // 47 LobGetSize
    cmpArgNULL,  // 48 LobGetSizeResult
    cmpArgNULL,  // 49 LobGet
    cmpArgInitializeDBLobGetResult,  // 50 LobGetResult
    cmpArgNULL,  // 51 LobPutBegin
    cmpArgNULL,  // 52 LobPutBeginResult
    cmpArgInitializeDBLobPut,  // 53 LobPut
    cmpArgNULL,  // 54 LobPutEnd
    cmpArgNULL,  // 55 LobPutEndResult
    cmpArgNULL,  // 56 LobFree
    cmpArgNULL,  // 57 LobFreeResult
    cmpArgInitializeDBLobFreeAll,  // 58 LobFreeAll
    cmpArgNULL,  // 59 LobFreeAllResult
    cmpArgNULL,  // 60 XaOperation
    cmpArgInitializeDBXaXid,  // 61 XaXid
    cmpArgNULL,  // 62 XaResult
    cmpArgInitializeDBXaTransaction,  // 63 XaTransaction
    cmpArgNULL,  // 64 LobGetBytePosCharLen
    cmpArgInitializeDBLobGetBytePosCharLenResult,  // 65 LobGetBytePosCharLenResult
    cmpArgNULL,  // 66 LobGetCharPosCharLen
    cmpArgNULL,  // 67 LobBytePos
    cmpArgNULL,  // 68 LobBytePosResult
    cmpArgNULL,  // 69 LobCharLength
    cmpArgNULL,  // 70 LobCharLengthResult
    cmpArgNULL,  // 71 ParamDataInResult
    cmpArgNULL,  // 72 Handshake
    cmpArgNULL,  // 73 HandshakeResult
    cmpArgNULL,  // 74 PrepareByCID
    cmpArgNULL,  // 75 CancelByCID
    cmpArgNULL,  // 76 LobTrim
    cmpArgNULL,  // 77 LobTrimResult
    cmpArgNULL,  // 78 ConnectEx
    cmpArgNULL,  // 79 ConnectExResult
    cmpArgNULL,  // 80 FetchV2
    cmpArgNULL,  // 81 PropertySetV2
};

cmpArgFunction gCmpArgFinalizeFunctionDBClient[CMP_OP_DB_MAX] = {
    cmpArgFinalizeDBMessage,  // 0 Message
    cmpArgFinalizeDBErrorResult,  // 1 ErrorResult
    cmpArgNULL,  // 2 ErrorInfo
    cmpArgFinalizeDBErrorInfoResult,  // 3 ErrorInfoResult
    cmpArgFinalizeDBConnect,  // 4 Connect
    cmpArgNULL,  // 5 ConnectResult
    cmpArgNULL,  // 6 Disconnect
    cmpArgNULL,  // 7 DisconnectResult
    cmpArgNULL,  // 8 PropertyGet
    cmpArgFinalizeDBPropertyGetResult,  // 9 PropertyGetResult
    cmpArgFinalizeDBPropertySet,  // 10 PropertySet
    cmpArgNULL,  // 11 PropertySetResult
    cmpArgFinalizeDBPrepare,  // 12 Prepare
    cmpArgFinalizeDBPrepareResult,  // 13 PrepareResult
    cmpArgNULL,  // 14 PlanGet
    cmpArgFinalizeDBPlanGetResult,  // 15 PlanGetResult
    cmpArgNULL,  // 16 ColumnInfoGet
    cmpArgFinalizeDBColumnInfoGetResult,  // 17 ColumnInfoGetResult
    cmpArgFinalizeDBColumnInfoGetListResult,  // 18 ColumnInfoGetListResult
    cmpArgNULL,  // 19 ColumnInfoSet
    cmpArgNULL,  // 20 ColumnInfoSetResult
    cmpArgNULL,  // 21 ParamInfoGet
    cmpArgNULL,  // 22 ParamInfoGetResult
    cmpArgNULL,  // 23 ParamInfoSet
    cmpArgNULL,  // 24 ParamInfoSetResult
    cmpArgFinalizeDBParamInfoSetList,  // 25 ParamInfoSetList
    cmpArgNULL,  // 26 ParamInfoSetListResult
    cmpArgFinalizeDBParamDataIn,  // 27 ParamDataIn
    cmpArgFinalizeDBParamDataOut,  // 28 ParamDataOut
    cmpArgFinalizeDBParamDataOutList,  // 29 ParamDataOutList
    cmpArgFinalizeDBParamDataInList,  // 30 ParamDataInList
    cmpArgNULL,  // 31 ParamDataInListResult
    cmpArgNULL,  // 32 Execute
    cmpArgNULL,  // 33 ExecuteResult
    cmpArgNULL,  // 34 FetchMove
    cmpArgNULL,  // 35 FetchMoveResult
    cmpArgNULL,  // 36 Fetch
    cmpArgNULL,  // 37 FetchBeginResult
    cmpArgFinalizeDBFetchResult,  // 38 FetchResult
    cmpArgFinalizeDBFetchListResult,  // 39 FetchListResult
    cmpArgNULL,  // 40 FetchEndResult
    cmpArgNULL,  // 41 Free
    cmpArgNULL,  // 42 FreeResult
    cmpArgNULL,  // 43 Cancel
    cmpArgNULL,  // 44 CancelResult
    cmpArgNULL,  // 45 Transaction
    cmpArgNULL,  // 46 TransactionResult
    cmpArgNULL,  // 47 LobGetSize
    cmpArgNULL,  // 48 LobGetSizeResult
    cmpArgNULL,  // 49 LobGet
    cmpArgFinalizeDBLobGetResult,  // 50 LobGetResult
    cmpArgNULL,  // 51 LobPutBegin
    cmpArgNULL,  // 52 LobPutBeginResult
    cmpArgFinalizeDBLobPut,  // 53 LobPut
    cmpArgNULL,  // 54 LobPutEnd
    cmpArgNULL,  // 55 LobPutEndResult
    cmpArgNULL,  // 56 LobFree
    cmpArgNULL,  // 57 LobFreeResult
    cmpArgFinalizeDBLobFreeAll,  // 58 LobFreeAll
    cmpArgNULL,  // 59 LobFreeAllResult
    cmpArgNULL,  // 60 XaOperation
    cmpArgFinalizeDBXaXid,  // 61 XaXid
    cmpArgNULL,  // 62 XaResult
    cmpArgFinalizeDBXaTransaction,  // 63 XaTransaction
    cmpArgNULL,  // 64 LobGetBytePosCharLen
    cmpArgFinalizeDBLobGetBytePosCharLenResult,  // 65 LobGetBytePosCharLenResult
    cmpArgNULL,  // 66 LobGetCharPosCharLen
    cmpArgNULL,  // 67 LobBytePos
    cmpArgNULL,  // 68 LobBytePosResult
    cmpArgNULL,  // 69 LobCharLength
    cmpArgNULL,  // 70 LobCharLengthResult
    cmpArgNULL,  // 71 ParamDataInResult
    cmpArgNULL,  // 72 Handshake
    cmpArgNULL,  // 73 HandshakeResult
    cmpArgNULL,  // 74 PrepareByCID
    cmpArgNULL,  // 75 CancelByCID
    cmpArgNULL,  // 76 LobTrim
    cmpArgNULL,  // 77 LobTrimResult
    cmpArgNULL,  // 78 ConnectEx
    cmpArgNULL,  // 79 ConnectExResult
    cmpArgNULL,  // 80 FetchV2
    cmpArgNULL,  // 81 PropertySetV2
};

cmpMarshalFunction gCmpReadFunctionDBClient[CMP_OP_DB_MAX] = {
    cmpReadDBMessage,  // 0 Message
    cmpReadDBErrorResult,  // 1 ErrorResult
    cmpReadDBErrorInfo,  // 2 ErrorInfo
    cmpReadDBErrorInfoResult,  // 3 ErrorInfoResult
    cmpReadDBConnect,  // 4 Connect
    cmpReadDBConnectResult,  // 5 ConnectResult
    cmpReadDBDisconnect,  // 6 Disconnect
    cmpReadDBDisconnectResult,  // 7 DisconnectResult
    cmpReadDBPropertyGet,  // 8 PropertyGet
    cmpReadDBPropertyGetResult,  // 9 PropertyGetResult
    cmpReadDBPropertySet,  // 10 PropertySet
    cmpReadDBPropertySetResult,  // 11 PropertySetResult
    cmpReadDBPrepare,  // 12 Prepare
    cmpReadDBPrepareResult,  // 13 PrepareResult
    cmpReadDBPlanGet,  // 14 PlanGet
    cmpReadDBPlanGetResult,  // 15 PlanGetResult
    cmpReadDBColumnInfoGet,  // 16 ColumnInfoGet
    cmpReadDBColumnInfoGetResult,  // 17 ColumnInfoGetResult
    cmpReadDBColumnInfoGetListResult,  // 18 ColumnInfoGetListResult
    cmpReadDBColumnInfoSet,  // 19 ColumnInfoSet
    cmpReadDBColumnInfoSetResult,  // 20 ColumnInfoSetResult
    cmpReadDBParamInfoGet,  // 21 ParamInfoGet
    cmpReadDBParamInfoGetResult,  // 22 ParamInfoGetResult
    cmpReadDBParamInfoSet,  // 23 ParamInfoSet
    cmpReadDBParamInfoSetResult,  // 24 ParamInfoSetResult
    cmpReadDBParamInfoSetList,  // 25 ParamInfoSetList
    cmpReadDBParamInfoSetListResult,  // 26 ParamInfoSetListResult
    cmpReadDBParamDataIn,  // 27 ParamDataIn
    cmpReadDBParamDataOut,  // 28 ParamDataOut
    cmpReadDBParamDataOutList,  // 29 ParamDataOutList
    cmpReadDBParamDataInList,  // 30 ParamDataInList
    cmpReadDBParamDataInListResult,  // 31 ParamDataInListResult
    cmpReadDBExecute,  // 32 Execute
    cmpReadDBExecuteResult,  // 33 ExecuteResult
    cmpReadDBFetchMove,  // 34 FetchMove
    cmpReadDBFetchMoveResult,  // 35 FetchMoveResult
    cmpReadDBFetch,  // 36 Fetch
    cmpReadDBFetchBeginResult,  // 37 FetchBeginResult
    cmpReadDBFetchResult,  // 38 FetchResult
    cmpReadDBFetchListResult,  // 39 FetchListResult
    cmpReadDBFetchEndResult,  // 40 FetchEndResult
    cmpReadDBFree,  // 41 Free
    cmpReadDBFreeResult,  // 42 FreeResult
    cmpReadDBCancel,  // 43 Cancel
    cmpReadDBCancelResult,  // 44 CancelResult
    cmpReadDBTransaction,  // 45 Transaction
    cmpReadDBTransactionResult,  // 46 TransactionResult
    cmpReadDBLobGetSize,  // 47 LobGetSize
    cmpReadDBLobGetSizeResult,  // 48 LobGetSizeResult
    cmpReadDBLobGet,  // 49 LobGet
    cmpReadDBLobGetResult,  // 50 LobGetResult
    cmpReadDBLobPutBegin,  // 51 LobPutBegin
    cmpReadDBLobPutBeginResult,  // 52 LobPutBeginResult
    cmpReadDBLobPut,  // 53 LobPut
    cmpReadDBLobPutEnd,  // 54 LobPutEnd
    cmpReadDBLobPutEndResult,  // 55 LobPutEndResult
    cmpReadDBLobFree,  // 56 LobFree
    cmpReadDBLobFreeResult,  // 57 LobFreeResult
    cmpReadDBLobFreeAll,  // 58 LobFreeAll
    cmpReadDBLobFreeAllResult,  // 59 LobFreeAllResult
    cmpReadDBXaOperation,  // 60 XaOperation
    cmpReadDBXaXid,  // 61 XaXid
    cmpReadDBXaResult,  // 62 XaResult
    cmpReadDBXaTransaction,  // 63 XaTransaction
    cmpReadDBLobGetBytePosCharLen,  // 64 LobGetBytePosCharLen
    cmpReadDBLobGetBytePosCharLenResult,  // 65 LobGetBytePosCharLenResult
    cmpReadDBLobGetCharPosCharLen,  // 66 LobGetCharPosCharLen
    cmpReadDBLobBytePos,  // 67 LobBytePos
    cmpReadDBLobBytePosResult,  // 68 LobBytePosResult
    cmpReadDBLobCharLength,  // 69 LobCharLength
    cmpReadDBLobCharLengthResult,  // 70 LobCharLengthResult
    cmpReadDBParamDataInResult,  // 71 ParamDataInResult
    cmpMarshalDBNull,  // 72 Handshake
    cmpMarshalDBNull,  // 73 HandshakeResult
    cmpMarshalDBNull,  // 74 PrepareByCID
    cmpMarshalDBNull,  // 75 CancelByCID
    cmpMarshalDBNull,  // 76 LobTrim
    cmpMarshalDBNull,  // 77 LobTrimResult
    cmpMarshalDBNull,  // 78 ConnectEx
    cmpMarshalDBNull,  // 79 ConnectExResult
    cmpMarshalDBNull,  // 80 FetchV2
    cmpMarshalDBNull,  // 81 PropertySetV2
};

cmpMarshalFunction gCmpWriteFunctionDBClient[CMP_OP_DB_MAX] = {
    cmpWriteDBMessage,  // 0 Message
    cmpWriteDBErrorResult,  // 1 ErrorResult
    cmpWriteDBErrorInfo,  // 2 ErrorInfo
    cmpWriteDBErrorInfoResult,  // 3 ErrorInfoResult
    cmpWriteDBConnect,  // 4 Connect
    cmpWriteDBConnectResult,  // 5 ConnectResult
    cmpWriteDBDisconnect,  // 6 Disconnect
    cmpWriteDBDisconnectResult,  // 7 DisconnectResult
    cmpWriteDBPropertyGet,  // 8 PropertyGet
    cmpWriteDBPropertyGetResult,  // 9 PropertyGetResult
    cmpWriteDBPropertySet,  // 10 PropertySet
    cmpWriteDBPropertySetResult,  // 11 PropertySetResult
    cmpWriteDBPrepare,  // 12 Prepare
    cmpWriteDBPrepareResult,  // 13 PrepareResult
    cmpWriteDBPlanGet,  // 14 PlanGet
    cmpWriteDBPlanGetResult,  // 15 PlanGetResult
    cmpWriteDBColumnInfoGet,  // 16 ColumnInfoGet
    cmpWriteDBColumnInfoGetResult,  // 17 ColumnInfoGetResult
    cmpWriteDBColumnInfoGetListResult,  // 18 ColumnInfoGetListResult
    cmpWriteDBColumnInfoSet,  // 19 ColumnInfoSet
    cmpWriteDBColumnInfoSetResult,  // 20 ColumnInfoSetResult
    cmpWriteDBParamInfoGet,  // 21 ParamInfoGet
    cmpWriteDBParamInfoGetResult,  // 22 ParamInfoGetResult
    cmpWriteDBParamInfoSet,  // 23 ParamInfoSet
    cmpWriteDBParamInfoSetResult,  // 24 ParamInfoSetResult
    cmpWriteDBParamInfoSetList,  // 25 ParamInfoSetList
    cmpWriteDBParamInfoSetListResult,  // 26 ParamInfoSetListResult
    cmpWriteDBParamDataIn,  // 27 ParamDataIn
    cmpWriteDBParamDataOut,  // 28 ParamDataOut
    cmpWriteDBParamDataOutList,  // 29 ParamDataOutList
    cmpWriteDBParamDataInList,  // 30 ParamDataInList
    cmpWriteDBParamDataInListResult,  // 31 ParamDataInListResult
    cmpWriteDBExecute,  // 32 Execute
    cmpWriteDBExecuteResult,  // 33 ExecuteResult
    cmpWriteDBFetchMove,  // 34 FetchMove
    cmpWriteDBFetchMoveResult,  // 35 FetchMoveResult
    cmpWriteDBFetch,  // 36 Fetch
    cmpWriteDBFetchBeginResult,  // 37 FetchBeginResult
    cmpWriteDBFetchResult,  // 38 FetchResult
    cmpWriteDBFetchListResult,  // 39 FetchListResult
    cmpWriteDBFetchEndResult,  // 40 FetchEndResult
    cmpWriteDBFree,  // 41 Free
    cmpWriteDBFreeResult,  // 42 FreeResult
    cmpWriteDBCancel,  // 43 Cancel
    cmpWriteDBCancelResult,  // 44 CancelResult
    cmpWriteDBTransaction,  // 45 Transaction
    cmpWriteDBTransactionResult,  // 46 TransactionResult
    cmpWriteDBLobGetSize,  // 47 LobGetSize
    cmpWriteDBLobGetSizeResult,  // 48 LobGetSizeResult
    cmpWriteDBLobGet,  // 49 LobGet
    cmpWriteDBLobGetResult,  // 50 LobGetResult
    cmpWriteDBLobPutBegin,  // 51 LobPutBegin
    cmpWriteDBLobPutBeginResult,  // 52 LobPutBeginResult
    cmpWriteDBLobPut,  // 53 LobPut
    cmpWriteDBLobPutEnd,  // 54 LobPutEnd
    cmpWriteDBLobPutEndResult,  // 55 LobPutEndResult
    cmpWriteDBLobFree,  // 56 LobFree
    cmpWriteDBLobFreeResult,  // 57 LobFreeResult
    cmpWriteDBLobFreeAll,  // 58 LobFreeAll
    cmpWriteDBLobFreeAllResult,  // 59 LobFreeAllResult
    cmpWriteDBXaOperation,  // 60 XaOperation
    cmpWriteDBXaXid,  // 61 XaXid
    cmpWriteDBXaResult,  // 62 XaResult
    cmpWriteDBXaTransaction,  // 63 XaTransaction
    cmpWriteDBLobGetBytePosCharLen,  // 64 LobGetBytePosCharLen
    cmpWriteDBLobGetBytePosCharLenResult,  // 65 LobGetBytePosCharLenResult
    cmpWriteDBLobGetCharPosCharLen,  // 66 LobGetCharPosCharLen
    cmpWriteDBLobBytePos,  // 67 LobBytePos
    cmpWriteDBLobBytePosResult,  // 68 LobBytePosResult
    cmpWriteDBLobCharLength,  // 69 LobCharLength
    cmpWriteDBLobCharLengthResult,  // 70 LobCharLengthResult
    cmpWriteDBParamDataInResult,  // 71 ParamDataInResult
    cmpMarshalDBNull,  // 72 Handshake
    cmpMarshalDBNull,  // 73 HandshakeResult
    cmpMarshalDBNull,  // 74 PrepareByCID
    cmpMarshalDBNull,  // 75 CancelByCID
    cmpMarshalDBNull,  // 76 LobTrim
    cmpMarshalDBNull,  // 77 LobTrimResult
    cmpMarshalDBNull,  // 78 ConnectEx
    cmpMarshalDBNull,  // 79 ConnectExResult
    cmpMarshalDBNull,  // 80 FetchV2
    cmpMarshalDBNull,  // 81 PropertySetV2
};

cmpCallbackFunction gCmpCallbackFunctionDBClient[CMP_OP_DB_MAX] = {
    cmpCallbackNULL,  // 0 Message
    cmpCallbackNULL,  // 1 ErrorResult
    cmpCallbackNULL,  // 2 ErrorInfo
    cmpCallbackNULL,  // 3 ErrorInfoResult
    cmpCallbackNULL,  // 4 Connect
    cmpCallbackNULL,  // 5 ConnectResult
    cmpCallbackNULL,  // 6 Disconnect
    cmpCallbackNULL,  // 7 DisconnectResult
    cmpCallbackNULL,  // 8 PropertyGet
    cmpCallbackNULL,  // 9 PropertyGetResult
    cmpCallbackNULL,  // 10 PropertySet
    cmpCallbackNULL,  // 11 PropertySetResult
    cmpCallbackNULL,  // 12 Prepare
    cmpCallbackNULL,  // 13 PrepareResult
    cmpCallbackNULL,  // 14 PlanGet
    cmpCallbackNULL,  // 15 PlanGetResult
    cmpCallbackNULL,  // 16 ColumnInfoGet
    cmpCallbackNULL,  // 17 ColumnInfoGetResult
    cmpCallbackNULL,  // 18 ColumnInfoGetListResult
    cmpCallbackNULL,  // 19 ColumnInfoSet
    cmpCallbackNULL,  // 20 ColumnInfoSetResult
    cmpCallbackNULL,  // 21 ParamInfoGet
    cmpCallbackNULL,  // 22 ParamInfoGetResult
    cmpCallbackNULL,  // 23 ParamInfoSet
    cmpCallbackNULL,  // 24 ParamInfoSetResult
    cmpCallbackNULL,  // 25 ParamInfoSetList
    cmpCallbackNULL,  // 26 ParamInfoSetListResult
    cmpCallbackNULL,  // 27 ParamDataIn
    cmpCallbackNULL,  // 28 ParamDataOut
    cmpCallbackNULL,  // 29 ParamDataOutList
    cmpCallbackNULL,  // 30 ParamDataInList
    cmpCallbackNULL,  // 31 ParamDataInListResult
    cmpCallbackNULL,  // 32 Execute
    cmpCallbackNULL,  // 33 ExecuteResult
    cmpCallbackNULL,  // 34 FetchMove
    cmpCallbackNULL,  // 35 FetchMoveResult
    cmpCallbackNULL,  // 36 Fetch
    cmpCallbackNULL,  // 37 FetchBeginResult
    cmpCallbackNULL,  // 38 FetchResult
    cmpCallbackNULL,  // 39 FetchListResult
    cmpCallbackNULL,  // 40 FetchEndResult
    cmpCallbackNULL,  // 41 Free
    cmpCallbackNULL,  // 42 FreeResult
    cmpCallbackNULL,  // 43 Cancel
    cmpCallbackNULL,  // 44 CancelResult
    cmpCallbackNULL,  // 45 Transaction
    cmpCallbackNULL,  // 46 TransactionResult
    cmpCallbackNULL,  // 47 LobGetSize
    cmpCallbackNULL,  // 48 LobGetSizeResult
    cmpCallbackNULL,  // 49 LobGet
    cmpCallbackNULL,  // 50 LobGetResult
    cmpCallbackNULL,  // 51 LobPutBegin
    cmpCallbackNULL,  // 52 LobPutBeginResult
    cmpCallbackNULL,  // 53 LobPut
    cmpCallbackNULL,  // 54 LobPutEnd
    cmpCallbackNULL,  // 55 LobPutEndResult
    cmpCallbackNULL,  // 56 LobFree
    cmpCallbackNULL,  // 57 LobFreeResult
    cmpCallbackNULL,  // 58 LobFreeAll
    cmpCallbackNULL,  // 59 LobFreeAllResult
    cmpCallbackNULL,  // 60 XaOperation
    cmpCallbackNULL,  // 61 XaXid
    cmpCallbackNULL,  // 62 XaResult
    cmpCallbackNULL,  // 63 XaTransaction
    cmpCallbackNULL,  // 64 LobGetBytePosCharLen
    cmpCallbackNULL,  // 65 LobGetBytePosCharLenResult
    cmpCallbackNULL,  // 66 LobGetCharPosCharLen
    cmpCallbackNULL,  // 67 LobBytePos
    cmpCallbackNULL,  // 68 LobBytePosResult
    cmpCallbackNULL,  // 69 LobCharLength
    cmpCallbackNULL,  // 70 LobCharLengthResult
    cmpCallbackNULL,  // 71 ParamDataInResult
    cmpCallbackNULL,  // 72 Handshake
    cmpCallbackNULL,  // 73 HandshakeResult
    cmpCallbackNULL,  // 74 PrepareByCID
    cmpCallbackNULL,  // 75 CancelByCID
    cmpCallbackNULL,  // 76 LobTrim
    cmpCallbackNULL,  // 77 LobTrimResult
    cmpCallbackNULL,  // 78 ConnectEx
    cmpCallbackNULL,  // 79 ConnectExResult
    cmpCallbackNULL,  // 80 FetchV2
    cmpCallbackNULL,  // 81 PropertySetV2
};

cmpArgFunction gCmpArgInitializeFunctionRPClient[CMP_OP_RP_MAX_VER1] = {
    cmpArgNULL,  // 0 Version
    cmpArgInitializeRPMetaRepl,  // 1 MetaRepl
    cmpArgInitializeRPMetaReplTbl,  // 2 MetaReplTbl
    cmpArgInitializeRPMetaReplCol,  // 3 MetaReplCol
    cmpArgInitializeRPMetaReplIdx,  // 4 MetaReplIdx
    cmpArgNULL,  // 5 MetaReplIdxCol
    cmpArgInitializeRPHandshakeAck,  // 6 HandshakeAck
    cmpArgNULL,  // 7 TrBegin
    cmpArgNULL,  // 8 TrCommit
    cmpArgNULL,  // 9 TrAbort
    cmpArgInitializeRPSPSet,  // 10 SPSet
    cmpArgInitializeRPSPAbort,  // 11 SPAbort
    cmpArgNULL,  // 12 StmtBegin
    cmpArgNULL,  // 13 StmtEnd
    cmpArgNULL,  // 14 CursorOpen
    cmpArgNULL,  // 15 CursorClose
    cmpArgNULL,  // 16 Insert
    cmpArgNULL,  // 17 Update
    cmpArgNULL,  // 18 Delete
    cmpArgNULL,  // 19 UIntID
    cmpArgInitializeRPValue,  // 20 Value
    cmpArgNULL,  // 21 Stop
    cmpArgNULL,  // 22 KeepAlive
    cmpArgNULL,  // 23 Flush
    cmpArgNULL,  // 24 FlushAck
    cmpArgNULL,  // 25 Ack
    cmpArgNULL,  // 26 LobCursorOpen
    cmpArgNULL,  // 27 LobCursorClose
    cmpArgNULL,  // 28 LobPrepare4Write
    cmpArgInitializeRPPartialWrite,  // 29 LobPartialWrite
    cmpArgNULL,  // 30 LobFinish2Write
    cmpArgNULL,  // 31 TxAck
    cmpArgNULL,  // 32 RequestAck
    cmpArgNULL,  // 33 Handshake
    cmpArgNULL,  // 34 SyncPKBegin
    cmpArgNULL,  // 35 SyncPK
    cmpArgNULL,  // 36 SyncPKEnd
    cmpArgNULL,  // 37 FailbackEnd
    cmpArgNULL,  // 38 SyncTableNumber
    cmpArgNULL,  // 39 SyncStart
    cmpArgNULL,  // 40 SyncRebuildIndex
    cmpArgNULL,  // 41 LobTrim
    cmpArgNULL,  // 42 MetaReplCheck
    cmpArgNULL,  // 43 MetaDictTableCount
};

cmpArgFunction gCmpArgFinalizeFunctionRPClient[CMP_OP_RP_MAX_VER1] = {
    cmpArgNULL,  // 0 Version
    cmpArgFinalizeRPMetaRepl,  // 1 MetaRepl
    cmpArgFinalizeRPMetaReplTbl,  // 2 MetaReplTbl
    cmpArgFinalizeRPMetaReplCol,  // 3 MetaReplCol
    cmpArgFinalizeRPMetaReplIdx,  // 4 MetaReplIdx
    cmpArgNULL,  // 5 MetaReplIdxCol
    cmpArgFinalizeRPHandshakeAck,  // 6 HandshakeAck
    cmpArgNULL,  // 7 TrBegin
    cmpArgNULL,  // 8 TrCommit
    cmpArgNULL,  // 9 TrAbort
    cmpArgFinalizeRPSPSet,  // 10 SPSet
    cmpArgFinalizeRPSPAbort,  // 11 SPAbort
    cmpArgNULL,  // 12 StmtBegin
    cmpArgNULL,  // 13 StmtEnd
    cmpArgNULL,  // 14 CursorOpen
    cmpArgNULL,  // 15 CursorClose
    cmpArgNULL,  // 16 Insert
    cmpArgNULL,  // 17 Update
    cmpArgNULL,  // 18 Delete
    cmpArgNULL,  // 19 UIntID
    cmpArgFinalizeRPValue,  // 20 Value
    cmpArgNULL,  // 21 Stop
    cmpArgNULL,  // 22 KeepAlive
    cmpArgNULL,  // 23 Flush
    cmpArgNULL,  // 24 FlushAck
    cmpArgNULL,  // 25 Ack
    cmpArgNULL,  // 26 LobCursorOpen
    cmpArgNULL,  // 27 LobCursorClose
    cmpArgNULL,  // 28 LobPrepare4Write
    cmpArgFinalizeRPPartialWrite,  // 29 LobPartialWrite
    cmpArgNULL,  // 30 LobFinish2Write
    cmpArgNULL,  // 31 TxAck
    cmpArgNULL,  // 32 RequestAck
    cmpArgNULL,  // 33 Handshake
    cmpArgNULL,  // 34 SyncPKBegin
    cmpArgNULL,  // 35 SyncPK
    cmpArgNULL,  // 36 SyncPKEnd
    cmpArgNULL,  // 37 FailbackEnd
    cmpArgNULL,  // 38 SyncTableNumber
    cmpArgNULL,  // 39 SyncStart
    cmpArgNULL,  // 40 SyncRebuildIndex
    cmpArgNULL,  // 41 LobTrim
    cmpArgNULL,  // 42 MetaReplCheck
    cmpArgNULL,  // 43 MetaDictTableCount
};

cmpMarshalFunction gCmpReadFunctionRPClient[CMP_OP_RP_MAX_VER1] = {
    cmpReadRPVersion,  // 0 Version
    cmpReadRPMetaRepl,  // 1 MetaRepl
    cmpReadRPMetaReplTbl,  // 2 MetaReplTbl
    cmpReadRPMetaReplCol,  // 3 MetaReplCol
    cmpReadRPMetaReplIdx,  // 4 MetaReplIdx
    cmpReadRPMetaReplIdxCol,  // 5 MetaReplIdxCol
    cmpReadRPHandshakeAck,  // 6 HandshakeAck
    cmpReadRPTrBegin,  // 7 TrBegin
    cmpReadRPTrCommit,  // 8 TrCommit
    cmpReadRPTrAbort,  // 9 TrAbort
    cmpReadRPSPSet,  // 10 SPSet
    cmpReadRPSPAbort,  // 11 SPAbort
    cmpReadRPStmtBegin,  // 12 StmtBegin
    cmpReadRPStmtEnd,  // 13 StmtEnd
    cmpReadRPCursorOpen,  // 14 CursorOpen
    cmpReadRPCursorClose,  // 15 CursorClose
    cmpReadRPInsert,  // 16 Insert
    cmpReadRPUpdate,  // 17 Update
    cmpReadRPDelete,  // 18 Delete
    cmpReadRPUIntID,  // 19 UIntID
    cmpReadRPValue,  // 20 Value
    cmpReadRPStop,  // 21 Stop
    cmpReadRPKeepAlive,  // 22 KeepAlive
    cmpReadRPFlush,  // 23 Flush
    cmpReadRPFlushAck,  // 24 FlushAck
    cmpReadRPAck,  // 25 Ack
    cmpReadRPLobCursorOpen,  // 26 LobCursorOpen
    cmpReadRPLobCursorClose,  // 27 LobCursorClose
    cmpReadRPLobPrepare4Write,  // 28 LobPrepare4Write
    cmpReadRPLobPartialWrite,  // 29 LobPartialWrite
    cmpReadRPLobFinish2Write,  // 30 LobFinish2Write
    cmpReadRPTxAck,  // 31 TxAck
    cmpReadRPRequestAck,  // 32 RequestAck
    cmpReadRPHandshake,  // 33 Handshake
    cmpReadRPSyncPKBegin,  // 34 SyncPKBegin
    cmpReadRPSyncPK,  // 35 SyncPK
    cmpReadRPSyncPKEnd,  // 36 SyncPKEnd
    cmpReadRPFailbackEnd,  // 37 FailbackEnd
    cmpReadRPSyncTableNumber,  // 38 SyncTableNumber
    cmpReadRPSyncStart,  // 39 SyncStart
    cmpReadRPSyncRebuildIndex,  // 40 SyncRebuildIndex
    cmpReadRPLobTrim,  // 41 LobTrim
    cmpReadRPDummy,  // 42 MetaReplCheck
    cmpReadRPDummy,  // 43 MetaDictTableCount
};

cmpMarshalFunction gCmpWriteFunctionRPClient[CMP_OP_RP_MAX_VER1] = {
    cmpWriteRPVersion,  // 0 Version
    cmpWriteRPMetaRepl,  // 1 MetaRepl
    cmpWriteRPMetaReplTbl,  // 2 MetaReplTbl
    cmpWriteRPMetaReplCol,  // 3 MetaReplCol
    cmpWriteRPMetaReplIdx,  // 4 MetaReplIdx
    cmpWriteRPMetaReplIdxCol,  // 5 MetaReplIdxCol
    cmpWriteRPHandshakeAck,  // 6 HandshakeAck
    cmpWriteRPTrBegin,  // 7 TrBegin
    cmpWriteRPTrCommit,  // 8 TrCommit
    cmpWriteRPTrAbort,  // 9 TrAbort
    cmpWriteRPSPSet,  // 10 SPSet
    cmpWriteRPSPAbort,  // 11 SPAbort
    cmpWriteRPStmtBegin,  // 12 StmtBegin
    cmpWriteRPStmtEnd,  // 13 StmtEnd
    cmpWriteRPCursorOpen,  // 14 CursorOpen
    cmpWriteRPCursorClose,  // 15 CursorClose
    cmpWriteRPInsert,  // 16 Insert
    cmpWriteRPUpdate,  // 17 Update
    cmpWriteRPDelete,  // 18 Delete
    cmpWriteRPUIntID,  // 19 UIntID
    cmpWriteRPValue,  // 20 Value
    cmpWriteRPStop,  // 21 Stop
    cmpWriteRPKeepAlive,  // 22 KeepAlive
    cmpWriteRPFlush,  // 23 Flush
    cmpWriteRPFlushAck,  // 24 FlushAck
    cmpWriteRPAck,  // 25 Ack
    cmpWriteRPLobCursorOpen,  // 26 LobCursorOpen
    cmpWriteRPLobCursorClose,  // 27 LobCursorClose
    cmpWriteRPLobPrepare4Write,  // 28 LobPrepare4Write
    cmpWriteRPLobPartialWrite,  // 29 LobPartialWrite
    cmpWriteRPLobFinish2Write,  // 30 LobFinish2Write
    cmpWriteRPTxAck,  // 31 TxAck
    cmpWriteRPRequestAck,  // 32 RequestAck
    cmpWriteRPHandshake,  // 33 Handshake
    cmpWriteRPSyncPKBegin,  // 34 SyncPKBegin
    cmpWriteRPSyncPK,  // 35 SyncPK
    cmpWriteRPSyncPKEnd,  // 36 SyncPKEnd
    cmpWriteRPFailbackEnd,  // 37 FailbackEnd
    cmpWriteRPSyncTableNumber,  // 38 SyncTableNumber
    cmpWriteRPSyncStart,  // 39 SyncStart
    cmpWriteRPSyncRebuildIndex,  // 40 SyncRebuildIndex
    cmpWriteRPLobTrim,  // 41 LobTrim
    cmpWriteRPDummy,  // 42 MetaReplCheck
    cmpWriteRPDummy,  // 43 MetaDictTableCount
};

cmpCallbackFunction gCmpCallbackFunctionRPClient[CMP_OP_RP_MAX_VER1] = {
    cmpCallbackNULL,  // 0 Version
    cmpCallbackNULL,  // 1 MetaRepl
    cmpCallbackNULL,  // 2 MetaReplTbl
    cmpCallbackNULL,  // 3 MetaReplCol
    cmpCallbackNULL,  // 4 MetaReplIdx
    cmpCallbackNULL,  // 5 MetaReplIdxCol
    cmpCallbackNULL,  // 6 HandshakeAck
    cmpCallbackNULL,  // 7 TrBegin
    cmpCallbackNULL,  // 8 TrCommit
    cmpCallbackNULL,  // 9 TrAbort
    cmpCallbackNULL,  // 10 SPSet
    cmpCallbackNULL,  // 11 SPAbort
    cmpCallbackNULL,  // 12 StmtBegin
    cmpCallbackNULL,  // 13 StmtEnd
    cmpCallbackNULL,  // 14 CursorOpen
    cmpCallbackNULL,  // 15 CursorClose
    cmpCallbackNULL,  // 16 Insert
    cmpCallbackNULL,  // 17 Update
    cmpCallbackNULL,  // 18 Delete
    cmpCallbackNULL,  // 19 UIntID
    cmpCallbackNULL,  // 20 Value
    cmpCallbackNULL,  // 21 Stop
    cmpCallbackNULL,  // 22 KeepAlive
    cmpCallbackNULL,  // 23 Flush
    cmpCallbackNULL,  // 24 FlushAck
    cmpCallbackNULL,  // 25 Ack
    cmpCallbackNULL,  // 26 LobCursorOpen
    cmpCallbackNULL,  // 27 LobCursorClose
    cmpCallbackNULL,  // 28 LobPrepare4Write
    cmpCallbackNULL,  // 29 LobPartialWrite
    cmpCallbackNULL,  // 30 LobFinish2Write
    cmpCallbackNULL,  // 31 TxAck
    cmpCallbackNULL,  // 32 RequestAck
    cmpCallbackNULL,  // 33 Handshake
    cmpCallbackNULL,  // 34 SyncPKBegin
    cmpCallbackNULL,  // 35 SyncPK
    cmpCallbackNULL,  // 36 SyncPKEnd
    cmpCallbackNULL,  // 37 FailbackEnd
    cmpCallbackNULL,  // 38 SyncTableNumber
    cmpCallbackNULL,  // 39 SyncStart
    cmpCallbackNULL,  // 40 SyncRebuildIndex
    cmpCallbackNULL,  // 41 LobTrim
    cmpCallbackNULL,  // 42 MetaReplCheck
    cmpCallbackNULL,  // 43 MetaDictTableCount
};

const acp_char_t* const gCmpOpBaseMapClient[CMP_OP_BASE_MAX_VER1 + 1] = {
    "CMP_OP_BASE_Error",
    "CMP_OP_BASE_Handshake",
    "CMP_OP_BASE_MAX_VER1",
};

const acp_char_t* const gCmpOpDBMapClient[CMP_OP_DB_MAX + 1] = {
    "CMP_OP_DB_Message",
    "CMP_OP_DB_ErrorResult",
    "CMP_OP_DB_ErrorInfo",
    "CMP_OP_DB_ErrorInfoResult",
    "CMP_OP_DB_Connect",
    "CMP_OP_DB_ConnectResult",
    "CMP_OP_DB_Disconnect",
    "CMP_OP_DB_DisconnectResult",
    "CMP_OP_DB_PropertyGet",
    "CMP_OP_DB_PropertyGetResult",
    "CMP_OP_DB_PropertySet",
    "CMP_OP_DB_PropertySetResult",
    "CMP_OP_DB_Prepare",
    "CMP_OP_DB_PrepareResult",
    "CMP_OP_DB_PlanGet",
    "CMP_OP_DB_PlanGetResult",
    "CMP_OP_DB_ColumnInfoGet",
    "CMP_OP_DB_ColumnInfoGetResult",
    "CMP_OP_DB_ColumnInfoGetListResult",
    "CMP_OP_DB_ColumnInfoSet",
    "CMP_OP_DB_ColumnInfoSetResult",
    "CMP_OP_DB_ParamInfoGet",
    "CMP_OP_DB_ParamInfoGetResult",
    "CMP_OP_DB_ParamInfoSet",
    "CMP_OP_DB_ParamInfoSetResult",
    "CMP_OP_DB_ParamInfoSetList",
    "CMP_OP_DB_ParamInfoSetListResult",
    "CMP_OP_DB_ParamDataIn",
    "CMP_OP_DB_ParamDataOut",
    "CMP_OP_DB_ParamDataOutList",
    "CMP_OP_DB_ParamDataInList",
    "CMP_OP_DB_ParamDataInListResult",
    "CMP_OP_DB_Execute",
    "CMP_OP_DB_ExecuteResult",
    "CMP_OP_DB_FetchMove",
    "CMP_OP_DB_FetchMoveResult",
    "CMP_OP_DB_Fetch",
    "CMP_OP_DB_FetchBeginResult",
    "CMP_OP_DB_FetchResult",
    "CMP_OP_DB_FetchListResult",
    "CMP_OP_DB_FetchEndResult",
    "CMP_OP_DB_Free",
    "CMP_OP_DB_FreeResult",
    "CMP_OP_DB_Cancel",
    "CMP_OP_DB_CancelResult",
    "CMP_OP_DB_Transaction",
    "CMP_OP_DB_TransactionResult",
    "CMP_OP_DB_LobGetSize",
    "CMP_OP_DB_LobGetSizeResult",
    "CMP_OP_DB_LobGet",
    "CMP_OP_DB_LobGetResult",
    "CMP_OP_DB_LobPutBegin",
    "CMP_OP_DB_LobPutBeginResult",
    "CMP_OP_DB_LobPut",
    "CMP_OP_DB_LobPutEnd",
    "CMP_OP_DB_LobPutEndResult",
    "CMP_OP_DB_LobFree",
    "CMP_OP_DB_LobFreeResult",
    "CMP_OP_DB_LobFreeAll",
    "CMP_OP_DB_LobFreeAllResult",
    "CMP_OP_DB_XaOperation",
    "CMP_OP_DB_XaXid",
    "CMP_OP_DB_XaResult",
    "CMP_OP_DB_XaTransaction",
    "CMP_OP_DB_LobGetBytePosCharLen",
    "CMP_OP_DB_LobGetBytePosCharLenResult",
    "CMP_OP_DB_LobGetCharPosCharLen",
    "CMP_OP_DB_LobBytePos",
    "CMP_OP_DB_LobBytePosResult",
    "CMP_OP_DB_LobCharLength",
    "CMP_OP_DB_LobCharLengthResult",
    "CMP_OP_DB_ParamDataInResult",
    "CMP_OP_DB_Handshake",
    "CMP_OP_DB_HandshakeResult",
    "CMP_OP_DB_PrepareByCID",
    "CMP_OP_DB_CancelByCID",
    "CMP_OP_DB_LobTrim",
    "CMP_OP_DB_LobTrimResult",
    "CMP_OP_DB_ConnectEx",
    "CMP_OP_DB_ConnectExResult",
    "CMP_OP_DB_FetchV2",
    "CMP_OP_DB_PropertySetV2",
    "CMP_OP_DB_MAX",
};

const acp_char_t* const gCmpOpRPMapClient[CMP_OP_RP_MAX_VER1 + 1] = {
    "CMP_OP_RP_Version",
    "CMP_OP_RP_MetaRepl",
    "CMP_OP_RP_MetaReplTbl",
    "CMP_OP_RP_MetaReplCol",
    "CMP_OP_RP_MetaReplIdx",
    "CMP_OP_RP_MetaReplIdxCol",
    "CMP_OP_RP_HandshakeAck",
    "CMP_OP_RP_TrBegin",
    "CMP_OP_RP_TrCommit",
    "CMP_OP_RP_TrAbort",
    "CMP_OP_RP_SPSet",
    "CMP_OP_RP_SPAbort",
    "CMP_OP_RP_StmtBegin",
    "CMP_OP_RP_StmtEnd",
    "CMP_OP_RP_CursorOpen",
    "CMP_OP_RP_CursorClose",
    "CMP_OP_RP_Insert",
    "CMP_OP_RP_Update",
    "CMP_OP_RP_Delete",
    "CMP_OP_RP_UIntID",
    "CMP_OP_RP_Value",
    "CMP_OP_RP_Stop",
    "CMP_OP_RP_KeepAlive",
    "CMP_OP_RP_Flush",
    "CMP_OP_RP_FlushAck",
    "CMP_OP_RP_Ack",
    "CMP_OP_RP_LobCursorOpen",
    "CMP_OP_RP_LobCursorClose",
    "CMP_OP_RP_LobPrepare4Write",
    "CMP_OP_RP_LobPartialWrite",
    "CMP_OP_RP_LobFinish2Write",
    "CMP_OP_RP_TxAck",
    "CMP_OP_RP_RequestAck",
    "CMP_OP_RP_Handshake",
    "CMP_OP_RP_SyncPKBegin",
    "CMP_OP_RP_SyncPK",
    "CMP_OP_RP_SyncPKEnd",
    "CMP_OP_RP_FailbackEnd",
    "CMP_OP_RP_SyncTableNumber",
    "CMP_OP_RP_SyncStart",
    "CMP_OP_RP_SyncRebuildIndex",
    "CMP_OP_RP_LobTrim",
    "CMP_OP_RP_MetaReplCheck",
    "CMP_OP_RP_MetaDictTableCount",
    "CMP_OP_RP_MAX_VER1",
};

cmpModule gCmpModuleClientBASE = {"base",
                                  CMP_MODULE_BASE,
                                  2,
                                  CMP_OP_BASE_MAX_VER1,
                                  gCmpArgInitializeFunctionBASEClient,
                                  gCmpArgFinalizeFunctionBASEClient,
                                  gCmpReadFunctionBASEClient,
                                  gCmpWriteFunctionBASEClient,
                                  gCmpCallbackFunctionBASEClient};
cmpModule gCmpModuleClientDB = {"db",
                                CMP_MODULE_DB,
                                3,
                                CMP_OP_DB_MAX,
                                gCmpArgInitializeFunctionDBClient,
                                gCmpArgFinalizeFunctionDBClient,
                                gCmpReadFunctionDBClient,
                                gCmpWriteFunctionDBClient,
                                gCmpCallbackFunctionDBClient};
cmpModule gCmpModuleClientRP = {"rp",
                                CMP_MODULE_RP,
                                2,
                                CMP_OP_RP_MAX_VER1,
                                gCmpArgInitializeFunctionRPClient,
                                gCmpArgFinalizeFunctionRPClient,
                                gCmpReadFunctionRPClient,
                                gCmpWriteFunctionRPClient,
                                gCmpCallbackFunctionRPClient};
cmpModule* gCmpModuleClient[CMP_MODULE_MAX] = {&gCmpModuleClientBASE, &gCmpModuleClientDB, &gCmpModuleClientRP};

ACI_RC cmpArgNULL(cmiProtocol* aProtocol) {
  (void)aProtocol;
  return ACI_SUCCESS;
}

ACI_RC cmpCallbackNULL(cmiProtocolContext* aContext, cmiProtocol* aProtocol, void* aUserData, void* aCallerArg) {
  (void)aContext;
  (void)aProtocol;
  (void)aUserData;
  (void)aCallerArg;
  CM_SET_ERROR("src/cm/cmp/cmpModule", cmERR_CALLBACK_DOES_NOT_EXIST);
  return ACI_FAILURE;
}

ACI_RC cmpModuleInitializeStatic() {
  for (cmpModule* sModule : {&gCmpModuleClientDB, &gCmpModuleClientRP}) {
    for (acp_uint32_t i = 0; i < sModule->mOpMax; i++) {
      sModule->mCallbackFunction[i] = cmpCallbackNULL;
    }
  }
  return ACI_SUCCESS;
}

ACI_RC cmpModuleFinalizeStatic() { return ACI_SUCCESS; }
