// Module records, their tables and the operation names.
#include "cmpModule.h"

#include <initializer_list>

#include "cmbError.h"

// Slots marked "catalogue" belong to operations whose fields (and argument
// records with resources) come with the db and rp operation catalogue; the
// base callbacks come with the communication interface. Until they are
// installed those slots are null and never dispatched.

cmpArgFunction gCmpArgInitializeFunctionBASEClient[CMP_OP_BASE_MAX_VER1] = {cmpArgInitializeBASEError, cmpArgNULL};
cmpArgFunction gCmpArgFinalizeFunctionBASEClient[CMP_OP_BASE_MAX_VER1] = {cmpArgFinalizeBASEError, cmpArgNULL};
cmpMarshalFunction gCmpReadFunctionBASEClient[CMP_OP_BASE_MAX_VER1] = {cmpReadBASEError, cmpReadBASEHandshake};
cmpMarshalFunction gCmpWriteFunctionBASEClient[CMP_OP_BASE_MAX_VER1] = {cmpWriteBASEError, cmpWriteBASEHandshake};
cmpCallbackFunction gCmpCallbackFunctionBASEClient[CMP_OP_BASE_MAX_VER1] = {cmpCallbackBASEError,
                                                                            cmpCallbackBASEHandshake};

cmpArgFunction gCmpArgInitializeFunctionDBClient[CMP_OP_DB_MAX] = {
    nullptr,  // 0 Message
    nullptr,  // 1 ErrorResult
    cmpArgNULL,  // 2 ErrorInfo
    nullptr,  // 3 ErrorInfoResult
    nullptr,  // 4 Connect
    cmpArgNULL,  // 5 ConnectResult
    cmpArgNULL,  // 6 Disconnect
    cmpArgNULL,  // 7 DisconnectResult
    cmpArgNULL,  // 8 PropertyGet
    nullptr,  // 9 PropertyGetResult
    nullptr,  // 10 PropertySet
    cmpArgNULL,  // 11 PropertySetResult
    nullptr,  // 12 Prepare
    nullptr,  // 13 PrepareResult
    cmpArgNULL,  // 14 PlanGet
    nullptr,  // 15 PlanGetResult
    cmpArgNULL,  // 16 ColumnInfoGet
    nullptr,  // 17 ColumnInfoGetResult
    nullptr,  // 18 ColumnInfoGetListResult
    cmpArgNULL,  // 19 ColumnInfoSet
    cmpArgNULL,  // 20 ColumnInfoSetResult
    cmpArgNULL,  // 21 ParamInfoGet
    cmpArgNULL,  // 22 ParamInfoGetResult
    cmpArgNULL,  // 23 ParamInfoSet
    cmpArgNULL,  // 24 ParamInfoSetResult
    nullptr,  // 25 ParamInfoSetList
    cmpArgNULL,  // 26 ParamInfoSetListResult
    nullptr,  // 27 ParamDataIn
    nullptr,  // 28 ParamDataOut
    nullptr,  // 29 ParamDataOutList
    nullptr,  // 30 ParamDataInList
    cmpArgNULL,  // 31 ParamDataInListResult
    cmpArgNULL,  // 32 Execute
    cmpArgNULL,  // 33 ExecuteResult
    cmpArgNULL,  // 34 FetchMove
    cmpArgNULL,  // 35 FetchMoveResult
    cmpArgNULL,  // 36 Fetch
    cmpArgNULL,  // 37 FetchBeginResult
    nullptr,  // 38 FetchResult
    nullptr,  // 39 FetchListResult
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
    nullptr,  // 50 LobGetResult
    cmpArgNULL,  // 51 LobPutBegin
    cmpArgNULL,  // 52 LobPutBeginResult
    nullptr,  // 53 LobPut
    cmpArgNULL,  // 54 LobPutEnd
    cmpArgNULL,  // 55 LobPutEndResult
    cmpArgNULL,  // 56 LobFree
    cmpArgNULL,  // 57 LobFreeResult
    nullptr,  // 58 LobFreeAll
    cmpArgNULL,  // 59 LobFreeAllResult
    cmpArgNULL,  // 60 XaOperation
    nullptr,  // 61 XaXid
    cmpArgNULL,  // 62 XaResult
    nullptr,  // 63 XaTransaction
    cmpArgNULL,  // 64 LobGetBytePosCharLen
    nullptr,  // 65 LobGetBytePosCharLenResult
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
    nullptr,  // 0 Message
    nullptr,  // 1 ErrorResult
    cmpArgNULL,  // 2 ErrorInfo
    nullptr,  // 3 ErrorInfoResult
    nullptr,  // 4 Connect
    cmpArgNULL,  // 5 ConnectResult
    cmpArgNULL,  // 6 Disconnect
    cmpArgNULL,  // 7 DisconnectResult
    cmpArgNULL,  // 8 PropertyGet
    nullptr,  // 9 PropertyGetResult
    nullptr,  // 10 PropertySet
    cmpArgNULL,  // 11 PropertySetResult
    nullptr,  // 12 Prepare
    nullptr,  // 13 PrepareResult
    cmpArgNULL,  // 14 PlanGet
    nullptr,  // 15 PlanGetResult
    cmpArgNULL,  // 16 ColumnInfoGet
    nullptr,  // 17 ColumnInfoGetResult
    nullptr,  // 18 ColumnInfoGetListResult
    cmpArgNULL,  // 19 ColumnInfoSet
    cmpArgNULL,  // 20 ColumnInfoSetResult
    cmpArgNULL,  // 21 ParamInfoGet
    cmpArgNULL,  // 22 ParamInfoGetResult
    cmpArgNULL,  // 23 ParamInfoSet
    cmpArgNULL,  // 24 ParamInfoSetResult
    nullptr,  // 25 ParamInfoSetList
    cmpArgNULL,  // 26 ParamInfoSetListResult
    nullptr,  // 27 ParamDataIn
    nullptr,  // 28 ParamDataOut
    nullptr,  // 29 ParamDataOutList
    nullptr,  // 30 ParamDataInList
    cmpArgNULL,  // 31 ParamDataInListResult
    cmpArgNULL,  // 32 Execute
    cmpArgNULL,  // 33 ExecuteResult
    cmpArgNULL,  // 34 FetchMove
    cmpArgNULL,  // 35 FetchMoveResult
    cmpArgNULL,  // 36 Fetch
    cmpArgNULL,  // 37 FetchBeginResult
    nullptr,  // 38 FetchResult
    nullptr,  // 39 FetchListResult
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
    nullptr,  // 50 LobGetResult
    cmpArgNULL,  // 51 LobPutBegin
    cmpArgNULL,  // 52 LobPutBeginResult
    nullptr,  // 53 LobPut
    cmpArgNULL,  // 54 LobPutEnd
    cmpArgNULL,  // 55 LobPutEndResult
    cmpArgNULL,  // 56 LobFree
    cmpArgNULL,  // 57 LobFreeResult
    nullptr,  // 58 LobFreeAll
    cmpArgNULL,  // 59 LobFreeAllResult
    cmpArgNULL,  // 60 XaOperation
    nullptr,  // 61 XaXid
    cmpArgNULL,  // 62 XaResult
    nullptr,  // 63 XaTransaction
    cmpArgNULL,  // 64 LobGetBytePosCharLen
    nullptr,  // 65 LobGetBytePosCharLenResult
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
    nullptr,  // 0 Message
    nullptr,  // 1 ErrorResult
    nullptr,  // 2 ErrorInfo
    nullptr,  // 3 ErrorInfoResult
    nullptr,  // 4 Connect
    cmpReadDBConnectResult,  // 5 ConnectResult
    nullptr,  // 6 Disconnect
    cmpReadDBDisconnectResult,  // 7 DisconnectResult
    nullptr,  // 8 PropertyGet
    nullptr,  // 9 PropertyGetResult
    nullptr,  // 10 PropertySet
    cmpReadDBPropertySetResult,  // 11 PropertySetResult
    nullptr,  // 12 Prepare
    nullptr,  // 13 PrepareResult
    nullptr,  // 14 PlanGet
    nullptr,  // 15 PlanGetResult
    nullptr,  // 16 ColumnInfoGet
    nullptr,  // 17 ColumnInfoGetResult
    nullptr,  // 18 ColumnInfoGetListResult
    nullptr,  // 19 ColumnInfoSet
    cmpReadDBColumnInfoSetResult,  // 20 ColumnInfoSetResult
    nullptr,  // 21 ParamInfoGet
    nullptr,  // 22 ParamInfoGetResult
    nullptr,  // 23 ParamInfoSet
    cmpReadDBParamInfoSetResult,  // 24 ParamInfoSetResult
    nullptr,  // 25 ParamInfoSetList
    cmpReadDBParamInfoSetListResult,  // 26 ParamInfoSetListResult
    nullptr,  // 27 ParamDataIn
    nullptr,  // 28 ParamDataOut
    nullptr,  // 29 ParamDataOutList
    nullptr,  // 30 ParamDataInList
    nullptr,  // 31 ParamDataInListResult
    nullptr,  // 32 Execute
    nullptr,  // 33 ExecuteResult
    nullptr,  // 34 FetchMove
    cmpReadDBFetchMoveResult,  // 35 FetchMoveResult
    nullptr,  // 36 Fetch
    nullptr,  // 37 FetchBeginResult
    nullptr,  // 38 FetchResult
    nullptr,  // 39 FetchListResult
    nullptr,  // 40 FetchEndResult
    nullptr,  // 41 Free
    cmpReadDBFreeResult,  // 42 FreeResult
    nullptr,  // 43 Cancel
    cmpReadDBCancelResult,  // 44 CancelResult
    nullptr,  // 45 Transaction
    cmpReadDBTransactionResult,  // 46 TransactionResult
    nullptr,  // 47 LobGetSize
    nullptr,  // 48 LobGetSizeResult
    nullptr,  // 49 LobGet
    nullptr,  // 50 LobGetResult
    nullptr,  // 51 LobPutBegin
    cmpReadDBLobPutBeginResult,  // 52 LobPutBeginResult
    nullptr,  // 53 LobPut
    nullptr,  // 54 LobPutEnd
    cmpReadDBLobPutEndResult,  // 55 LobPutEndResult
    nullptr,  // 56 LobFree
    cmpReadDBLobFreeResult,  // 57 LobFreeResult
    nullptr,  // 58 LobFreeAll
    cmpReadDBLobFreeAllResult,  // 59 LobFreeAllResult
    nullptr,  // 60 XaOperation
    nullptr,  // 61 XaXid
    nullptr,  // 62 XaResult
    nullptr,  // 63 XaTransaction
    nullptr,  // 64 LobGetBytePosCharLen
    nullptr,  // 65 LobGetBytePosCharLenResult
    nullptr,  // 66 LobGetCharPosCharLen
    nullptr,  // 67 LobBytePos
    nullptr,  // 68 LobBytePosResult
    nullptr,  // 69 LobCharLength
    nullptr,  // 70 LobCharLengthResult
    cmpReadDBParamDataInResult,  // 71 ParamDataInResult
    nullptr,  // 72 Handshake
    nullptr,  // 73 HandshakeResult
    nullptr,  // 74 PrepareByCID
    nullptr,  // 75 CancelByCID
    nullptr,  // 76 LobTrim
    nullptr,  // 77 LobTrimResult
    nullptr,  // 78 ConnectEx
    nullptr,  // 79 ConnectExResult
    nullptr,  // 80 FetchV2
    nullptr,  // 81 PropertySetV2
};

cmpMarshalFunction gCmpWriteFunctionDBClient[CMP_OP_DB_MAX] = {
    nullptr,  // 0 Message
    nullptr,  // 1 ErrorResult
    nullptr,  // 2 ErrorInfo
    nullptr,  // 3 ErrorInfoResult
    nullptr,  // 4 Connect
    cmpWriteDBConnectResult,  // 5 ConnectResult
    nullptr,  // 6 Disconnect
    cmpWriteDBDisconnectResult,  // 7 DisconnectResult
    nullptr,  // 8 PropertyGet
    nullptr,  // 9 PropertyGetResult
    nullptr,  // 10 PropertySet
    cmpWriteDBPropertySetResult,  // 11 PropertySetResult
    nullptr,  // 12 Prepare
    nullptr,  // 13 PrepareResult
    nullptr,  // 14 PlanGet
    nullptr,  // 15 PlanGetResult
    nullptr,  // 16 ColumnInfoGet
    nullptr,  // 17 ColumnInfoGetResult
    nullptr,  // 18 ColumnInfoGetListResult
    nullptr,  // 19 ColumnInfoSet
    cmpWriteDBColumnInfoSetResult,  // 20 ColumnInfoSetResult
    nullptr,  // 21 ParamInfoGet
    nullptr,  // 22 ParamInfoGetResult
    nullptr,  // 23 ParamInfoSet
    cmpWriteDBParamInfoSetResult,  // 24 ParamInfoSetResult
    nullptr,  // 25 ParamInfoSetList
    cmpWriteDBParamInfoSetListResult,  // 26 ParamInfoSetListResult
    nullptr,  // 27 ParamDataIn
    nullptr,  // 28 ParamDataOut
    nullptr,  // 29 ParamDataOutList
    nullptr,  // 30 ParamDataInList
    nullptr,  // 31 ParamDataInListResult
    nullptr,  // 32 Execute
    nullptr,  // 33 ExecuteResult
    nullptr,  // 34 FetchMove
    cmpWriteDBFetchMoveResult,  // 35 FetchMoveResult
    nullptr,  // 36 Fetch
    nullptr,  // 37 FetchBeginResult
    nullptr,  // 38 FetchResult
    nullptr,  // 39 FetchListResult
    nullptr,  // 40 FetchEndResult
    nullptr,  // 41 Free
    cmpWriteDBFreeResult,  // 42 FreeResult
    nullptr,  // 43 Cancel
    cmpWriteDBCancelResult,  // 44 CancelResult
    nullptr,  // 45 Transaction
    cmpWriteDBTransactionResult,  // 46 TransactionResult
    nullptr,  // 47 LobGetSize
    nullptr,  // 48 LobGetSizeResult
    nullptr,  // 49 LobGet
    nullptr,  // 50 LobGetResult
    nullptr,  // 51 LobPutBegin
    cmpWriteDBLobPutBeginResult,  // 52 LobPutBeginResult
    nullptr,  // 53 LobPut
    nullptr,  // 54 LobPutEnd
    cmpWriteDBLobPutEndResult,  // 55 LobPutEndResult
    nullptr,  // 56 LobFree
    cmpWriteDBLobFreeResult,  // 57 LobFreeResult
    nullptr,  // 58 LobFreeAll
    cmpWriteDBLobFreeAllResult,  // 59 LobFreeAllResult
    nullptr,  // 60 XaOperation
    nullptr,  // 61 XaXid
    nullptr,  // 62 XaResult
    nullptr,  // 63 XaTransaction
    nullptr,  // 64 LobGetBytePosCharLen
    nullptr,  // 65 LobGetBytePosCharLenResult
    nullptr,  // 66 LobGetCharPosCharLen
    nullptr,  // 67 LobBytePos
    nullptr,  // 68 LobBytePosResult
    nullptr,  // 69 LobCharLength
    nullptr,  // 70 LobCharLengthResult
    cmpWriteDBParamDataInResult,  // 71 ParamDataInResult
    nullptr,  // 72 Handshake
    nullptr,  // 73 HandshakeResult
    nullptr,  // 74 PrepareByCID
    nullptr,  // 75 CancelByCID
    nullptr,  // 76 LobTrim
    nullptr,  // 77 LobTrimResult
    nullptr,  // 78 ConnectEx
    nullptr,  // 79 ConnectExResult
    nullptr,  // 80 FetchV2
    nullptr,  // 81 PropertySetV2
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
    nullptr,  // 1 MetaRepl
    nullptr,  // 2 MetaReplTbl
    nullptr,  // 3 MetaReplCol
    nullptr,  // 4 MetaReplIdx
    cmpArgNULL,  // 5 MetaReplIdxCol
    nullptr,  // 6 HandshakeAck
    cmpArgNULL,  // 7 TrBegin
    cmpArgNULL,  // 8 TrCommit
    cmpArgNULL,  // 9 TrAbort
    nullptr,  // 10 SPSet
    nullptr,  // 11 SPAbort
    cmpArgNULL,  // 12 StmtBegin
    cmpArgNULL,  // 13 StmtEnd
    cmpArgNULL,  // 14 CursorOpen
    cmpArgNULL,  // 15 CursorClose
    cmpArgNULL,  // 16 Insert
    cmpArgNULL,  // 17 Update
    cmpArgNULL,  // 18 Delete
    cmpArgNULL,  // 19 UIntID
    nullptr,  // 20 Value
    cmpArgNULL,  // 21 Stop
    cmpArgNULL,  // 22 KeepAlive
    cmpArgNULL,  // 23 Flush
    cmpArgNULL,  // 24 FlushAck
    cmpArgNULL,  // 25 Ack
    cmpArgNULL,  // 26 LobCursorOpen
    cmpArgNULL,  // 27 LobCursorClose
    cmpArgNULL,  // 28 LobPrepare4Write
    nullptr,  // 29 LobPartialWrite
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
    nullptr,  // 1 MetaRepl
    nullptr,  // 2 MetaReplTbl
    nullptr,  // 3 MetaReplCol
    nullptr,  // 4 MetaReplIdx
    cmpArgNULL,  // 5 MetaReplIdxCol
    nullptr,  // 6 HandshakeAck
    cmpArgNULL,  // 7 TrBegin
    cmpArgNULL,  // 8 TrCommit
    cmpArgNULL,  // 9 TrAbort
    nullptr,  // 10 SPSet
    nullptr,  // 11 SPAbort
    cmpArgNULL,  // 12 StmtBegin
    cmpArgNULL,  // 13 StmtEnd
    cmpArgNULL,  // 14 CursorOpen
    cmpArgNULL,  // 15 CursorClose
    cmpArgNULL,  // 16 Insert
    cmpArgNULL,  // 17 Update
    cmpArgNULL,  // 18 Delete
    cmpArgNULL,  // 19 UIntID
    nullptr,  // 20 Value
    cmpArgNULL,  // 21 Stop
    cmpArgNULL,  // 22 KeepAlive
    cmpArgNULL,  // 23 Flush
    cmpArgNULL,  // 24 FlushAck
    cmpArgNULL,  // 25 Ack
    cmpArgNULL,  // 26 LobCursorOpen
    cmpArgNULL,  // 27 LobCursorClose
    cmpArgNULL,  // 28 LobPrepare4Write
    nullptr,  // 29 LobPartialWrite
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
    nullptr,  // 0 Version
    nullptr,  // 1 MetaRepl
    nullptr,  // 2 MetaReplTbl
    nullptr,  // 3 MetaReplCol
    nullptr,  // 4 MetaReplIdx
    nullptr,  // 5 MetaReplIdxCol
    nullptr,  // 6 HandshakeAck
    nullptr,  // 7 TrBegin
    nullptr,  // 8 TrCommit
    nullptr,  // 9 TrAbort
    nullptr,  // 10 SPSet
    nullptr,  // 11 SPAbort
    nullptr,  // 12 StmtBegin
    nullptr,  // 13 StmtEnd
    nullptr,  // 14 CursorOpen
    nullptr,  // 15 CursorClose
    nullptr,  // 16 Insert
    nullptr,  // 17 Update
    nullptr,  // 18 Delete
    nullptr,  // 19 UIntID
    nullptr,  // 20 Value
    nullptr,  // 21 Stop
    nullptr,  // 22 KeepAlive
    nullptr,  // 23 Flush
    nullptr,  // 24 FlushAck
    nullptr,  // 25 Ack
    nullptr,  // 26 LobCursorOpen
    nullptr,  // 27 LobCursorClose
    nullptr,  // 28 LobPrepare4Write
    nullptr,  // 29 LobPartialWrite
    nullptr,  // 30 LobFinish2Write
    nullptr,  // 31 TxAck
    nullptr,  // 32 RequestAck
    nullptr,  // 33 Handshake
    nullptr,  // 34 SyncPKBegin
    nullptr,  // 35 SyncPK
    nullptr,  // 36 SyncPKEnd
    nullptr,  // 37 FailbackEnd
    nullptr,  // 38 SyncTableNumber
    nullptr,  // 39 SyncStart
    nullptr,  // 40 SyncRebuildIndex
    nullptr,  // 41 LobTrim
    nullptr,  // 42 MetaReplCheck
    nullptr,  // 43 MetaDictTableCount
};

cmpMarshalFunction gCmpWriteFunctionRPClient[CMP_OP_RP_MAX_VER1] = {
    nullptr,  // 0 Version
    nullptr,  // 1 MetaRepl
    nullptr,  // 2 MetaReplTbl
    nullptr,  // 3 MetaReplCol
    nullptr,  // 4 MetaReplIdx
    nullptr,  // 5 MetaReplIdxCol
    nullptr,  // 6 HandshakeAck
    nullptr,  // 7 TrBegin
    nullptr,  // 8 TrCommit
    nullptr,  // 9 TrAbort
    nullptr,  // 10 SPSet
    nullptr,  // 11 SPAbort
    nullptr,  // 12 StmtBegin
    nullptr,  // 13 StmtEnd
    nullptr,  // 14 CursorOpen
    nullptr,  // 15 CursorClose
    nullptr,  // 16 Insert
    nullptr,  // 17 Update
    nullptr,  // 18 Delete
    nullptr,  // 19 UIntID
    nullptr,  // 20 Value
    nullptr,  // 21 Stop
    nullptr,  // 22 KeepAlive
    nullptr,  // 23 Flush
    nullptr,  // 24 FlushAck
    nullptr,  // 25 Ack
    nullptr,  // 26 LobCursorOpen
    nullptr,  // 27 LobCursorClose
    nullptr,  // 28 LobPrepare4Write
    nullptr,  // 29 LobPartialWrite
    nullptr,  // 30 LobFinish2Write
    nullptr,  // 31 TxAck
    nullptr,  // 32 RequestAck
    nullptr,  // 33 Handshake
    nullptr,  // 34 SyncPKBegin
    nullptr,  // 35 SyncPK
    nullptr,  // 36 SyncPKEnd
    nullptr,  // 37 FailbackEnd
    nullptr,  // 38 SyncTableNumber
    nullptr,  // 39 SyncStart
    nullptr,  // 40 SyncRebuildIndex
    nullptr,  // 41 LobTrim
    nullptr,  // 42 MetaReplCheck
    nullptr,  // 43 MetaDictTableCount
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
