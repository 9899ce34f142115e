// Protocol modules: base (handshake and error), db (the database session)
// and rp (replication). A module holds five tables indexed by operation id:
// argument initialize, argument finalize, read (unmarshal), write
// (marshal) and receive callback. An operation in a block is its one-byte
// id followed by its fields.
//
// Marshal functions are resumable state machines over cmpMarshalState: on
// entry with mStep 0 they set mStep to the number of fields n; while mStep
// = k > 0 they move field n - k + 1 with the block codec (cmbBlockCodec.h;
// a byte string on the write side also gets &mRemain); a codec failure
// returns -1, an incomplete field returns 0 with mStep unchanged (the field
// continues or starts again in the next block, after the repeated operation
// id), a complete one decrements mStep. The operation is complete when the
// function returns 0 with mStep 0. A step above n is a program error
// (asserted "0"). Operations without fields return 0 at once.
//
// The argument record of an operation is armed by its initialize function
// (cmiProtocol::mFinalizeFunction holds the finalize function while the
// argument holds resources) and finalized exactly once, after which
// mFinalizeFunction is cmpArgNULL. Module records and tables are read-only
// after start, except the db and rp callback tables, which the client core
// fills once (cmpModuleInitializeStatic resets them to cmpCallbackNULL).
//
// The tables of this unit hold every module's functions and every
// operation name; the fields of each operation are listed once, in the
// field-kind table of its module (cmpMarshal.h), which drives its named
// marshal and argument functions (cmpBase.cpp, cmpMarshalDB.cpp,
// cmpMarshalRP.cpp, declared in cmpCatalogue.h); the base callbacks answer
// through the communication interface (cmpBaseAnswer.cpp).
#ifndef CMP_MODULE_H
#define CMP_MODULE_H

#include "aciErrorMgr.h"
#include "acpTypes.h"
#include "cmbBlock.h"
#include "cmpArgDB.h"
#include "cmpArgRP.h"
#include "cmtVariable.h"

struct cmiProtocolContext;
struct cmiProtocol;

enum cmpModuleID : acp_uint8_t {
  CMP_MODULE_BASE = 0,
  CMP_MODULE_DB = 1,
  CMP_MODULE_RP = 2,
  CMP_MODULE_MAX = 3
};

// Progress of one operation through its marshal function.
struct cmpMarshalState {
  acp_uint32_t mStep;    // fields still to transfer; 0 = not started / finished
  acp_uint32_t mRemain;  // write side: bytes of the byte string in progress still to write
};

typedef ACI_RC (*cmpArgFunction)(cmiProtocol* aProtocol);
typedef ACI_RC (*cmpMarshalFunction)(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState);
typedef ACI_RC (*cmpCallbackFunction)(cmiProtocolContext* aContext, cmiProtocol* aProtocol, void* aUserData,
                                      void* aCallerArg);

// Base module argument records.
struct cmpArgBASEError {
  acp_uint32_t mErrorCode;
  cmtVariable mErrorMessage;
};
struct cmpArgBASEHandshake {
  acp_uint8_t mBaseVersion;
  acp_uint8_t mModuleID;
  acp_uint8_t mModuleVersion;
};

// The argument records of all operations: m + module + operation name.
union cmpArg {
  cmpArgBASEError mBASEError;
  cmpArgBASEHandshake mBASEHandshake;
  CMP_ARG_DB_MEMBERS
  CMP_ARG_RP_MEMBERS
};

// One operation in transit.
struct cmiProtocol {
  acp_uint8_t mOpID;
  cmpArgFunction mFinalizeFunction;  // cmpArgNULL when nothing is due
  cmpArg mArg;
};

struct cmpModule {
  const acp_char_t* mName;  // "base", "db", "rp"
  acp_uint8_t mModuleID;
  acp_uint8_t mModuleVersion;  // one above the highest version a peer may agree to
  acp_uint8_t mOpMax;          // number of operations
  cmpArgFunction* mArgInitializeFunction;
  cmpArgFunction* mArgFinalizeFunction;
  cmpMarshalFunction* mReadFunction;
  cmpMarshalFunction* mWriteFunction;
  cmpCallbackFunction* mCallbackFunction;
};

// Operation ids (the index into every table of the module).
enum cmpOpBASE : acp_uint8_t {
  CMP_OP_BASE_Error = 0,
  CMP_OP_BASE_Handshake = 1,
  CMP_OP_BASE_MAX_VER1 = 2
};

enum cmpOpDB : acp_uint8_t {
  CMP_OP_DB_Message = 0, CMP_OP_DB_ErrorResult, CMP_OP_DB_ErrorInfo, CMP_OP_DB_ErrorInfoResult, CMP_OP_DB_Connect,
  CMP_OP_DB_ConnectResult, CMP_OP_DB_Disconnect, CMP_OP_DB_DisconnectResult, CMP_OP_DB_PropertyGet,
  CMP_OP_DB_PropertyGetResult, CMP_OP_DB_PropertySet, CMP_OP_DB_PropertySetResult, CMP_OP_DB_Prepare,
  CMP_OP_DB_PrepareResult, CMP_OP_DB_PlanGet, CMP_OP_DB_PlanGetResult, CMP_OP_DB_ColumnInfoGet,
  CMP_OP_DB_ColumnInfoGetResult, CMP_OP_DB_ColumnInfoGetListResult, CMP_OP_DB_ColumnInfoSet,
  CMP_OP_DB_ColumnInfoSetResult, CMP_OP_DB_ParamInfoGet, CMP_OP_DB_ParamInfoGetResult, CMP_OP_DB_ParamInfoSet,
  CMP_OP_DB_ParamInfoSetResult, CMP_OP_DB_ParamInfoSetList, CMP_OP_DB_ParamInfoSetListResult, CMP_OP_DB_ParamDataIn,
  CMP_OP_DB_ParamDataOut, CMP_OP_DB_ParamDataOutList, CMP_OP_DB_ParamDataInList, CMP_OP_DB_ParamDataInListResult,
  CMP_OP_DB_Execute, CMP_OP_DB_ExecuteResult, CMP_OP_DB_FetchMove, CMP_OP_DB_FetchMoveResult, CMP_OP_DB_Fetch,
  CMP_OP_DB_FetchBeginResult, CMP_OP_DB_FetchResult, CMP_OP_DB_FetchListResult, CMP_OP_DB_FetchEndResult,
  CMP_OP_DB_Free, CMP_OP_DB_FreeResult, CMP_OP_DB_Cancel, CMP_OP_DB_CancelResult, CMP_OP_DB_Transaction,
  CMP_OP_DB_TransactionResult, CMP_OP_DB_LobGetSize, CMP_OP_DB_LobGetSizeResult, CMP_OP_DB_LobGet,
  CMP_OP_DB_LobGetResult, CMP_OP_DB_LobPutBegin, CMP_OP_DB_LobPutBeginResult, CMP_OP_DB_LobPut, CMP_OP_DB_LobPutEnd,
  CMP_OP_DB_LobPutEndResult, CMP_OP_DB_LobFree, CMP_OP_DB_LobFreeResult, CMP_OP_DB_LobFreeAll,
  CMP_OP_DB_LobFreeAllResult, CMP_OP_DB_XaOperation, CMP_OP_DB_XaXid, CMP_OP_DB_XaResult, CMP_OP_DB_XaTransaction,
  CMP_OP_DB_LobGetBytePosCharLen, CMP_OP_DB_LobGetBytePosCharLenResult, CMP_OP_DB_LobGetCharPosCharLen,
  CMP_OP_DB_LobBytePos, CMP_OP_DB_LobBytePosResult, CMP_OP_DB_LobCharLength, CMP_OP_DB_LobCharLengthResult,
  CMP_OP_DB_ParamDataInResult, CMP_OP_DB_Handshake, CMP_OP_DB_HandshakeResult, CMP_OP_DB_PrepareByCID,
  CMP_OP_DB_CancelByCID, CMP_OP_DB_LobTrim, CMP_OP_DB_LobTrimResult, CMP_OP_DB_ConnectEx, CMP_OP_DB_ConnectExResult,
  CMP_OP_DB_FetchV2, CMP_OP_DB_PropertySetV2,
  CMP_OP_DB_MAX
};
static_assert(CMP_OP_DB_MAX == 82, "82 db operations");

enum cmpOpRP : acp_uint8_t {
  CMP_OP_RP_Version = 0, CMP_OP_RP_MetaRepl, CMP_OP_RP_MetaReplTbl, CMP_OP_RP_MetaReplCol, CMP_OP_RP_MetaReplIdx,
  CMP_OP_RP_MetaReplIdxCol, CMP_OP_RP_HandshakeAck, CMP_OP_RP_TrBegin, CMP_OP_RP_TrCommit, CMP_OP_RP_TrAbort,
  CMP_OP_RP_SPSet, CMP_OP_RP_SPAbort, CMP_OP_RP_StmtBegin, CMP_OP_RP_StmtEnd, CMP_OP_RP_CursorOpen,
  CMP_OP_RP_CursorClose, CMP_OP_RP_Insert, CMP_OP_RP_Update, CMP_OP_RP_Delete, CMP_OP_RP_UIntID, CMP_OP_RP_Value,
  CMP_OP_RP_Stop, CMP_OP_RP_KeepAlive, CMP_OP_RP_Flush, CMP_OP_RP_FlushAck, CMP_OP_RP_Ack, CMP_OP_RP_LobCursorOpen,
  CMP_OP_RP_LobCursorClose, CMP_OP_RP_LobPrepare4Write, CMP_OP_RP_LobPartialWrite, CMP_OP_RP_LobFinish2Write,
  CMP_OP_RP_TxAck, CMP_OP_RP_RequestAck, CMP_OP_RP_Handshake, CMP_OP_RP_SyncPKBegin, CMP_OP_RP_SyncPK,
  CMP_OP_RP_SyncPKEnd, CMP_OP_RP_FailbackEnd, CMP_OP_RP_SyncTableNumber, CMP_OP_RP_SyncStart,
  CMP_OP_RP_SyncRebuildIndex, CMP_OP_RP_LobTrim, CMP_OP_RP_MetaReplCheck, CMP_OP_RP_MetaDictTableCount,
  CMP_OP_RP_MAX_VER1
};
static_assert(CMP_OP_RP_MAX_VER1 == 44, "44 rp operations");

extern cmpModule gCmpModuleClientBASE;
extern cmpModule gCmpModuleClientDB;
extern cmpModule gCmpModuleClientRP;
extern cmpModule* gCmpModuleClient[CMP_MODULE_MAX];

extern cmpArgFunction gCmpArgInitializeFunctionBASEClient[CMP_OP_BASE_MAX_VER1];
extern cmpArgFunction gCmpArgFinalizeFunctionBASEClient[CMP_OP_BASE_MAX_VER1];
extern cmpMarshalFunction gCmpReadFunctionBASEClient[CMP_OP_BASE_MAX_VER1];
extern cmpMarshalFunction gCmpWriteFunctionBASEClient[CMP_OP_BASE_MAX_VER1];
extern cmpCallbackFunction gCmpCallbackFunctionBASEClient[CMP_OP_BASE_MAX_VER1];
extern cmpArgFunction gCmpArgInitializeFunctionDBClient[CMP_OP_DB_MAX];
extern cmpArgFunction gCmpArgFinalizeFunctionDBClient[CMP_OP_DB_MAX];
extern cmpMarshalFunction gCmpReadFunctionDBClient[CMP_OP_DB_MAX];
extern cmpMarshalFunction gCmpWriteFunctionDBClient[CMP_OP_DB_MAX];
extern cmpCallbackFunction gCmpCallbackFunctionDBClient[CMP_OP_DB_MAX];
extern cmpArgFunction gCmpArgInitializeFunctionRPClient[CMP_OP_RP_MAX_VER1];
extern cmpArgFunction gCmpArgFinalizeFunctionRPClient[CMP_OP_RP_MAX_VER1];
extern cmpMarshalFunction gCmpReadFunctionRPClient[CMP_OP_RP_MAX_VER1];
extern cmpMarshalFunction gCmpWriteFunctionRPClient[CMP_OP_RP_MAX_VER1];
extern cmpCallbackFunction gCmpCallbackFunctionRPClient[CMP_OP_RP_MAX_VER1];

// Operation names, one per id plus the bound name ("CMP_OP_DB_MAX", ...).
extern const acp_char_t* const gCmpOpBaseMapClient[CMP_OP_BASE_MAX_VER1 + 1];
extern const acp_char_t* const gCmpOpDBMapClient[CMP_OP_DB_MAX + 1];
extern const acp_char_t* const gCmpOpRPMapClient[CMP_OP_RP_MAX_VER1 + 1];

// Does nothing; 0. The argument function of operations without resources.
ACI_RC cmpArgNULL(cmiProtocol* aProtocol);
// The callback of an operation nobody handles: -1 with
// cmERR_CALLBACK_DOES_NOT_EXIST.
ACI_RC cmpCallbackNULL(cmiProtocolContext* aContext, cmiProtocol* aProtocol, void* aUserData, void* aCallerArg);

// Every db and rp callback slot = cmpCallbackNULL; 0.
ACI_RC cmpModuleInitializeStatic();
// Nothing to release; 0.
ACI_RC cmpModuleFinalizeStatic();

// Base module: Error = mErrorCode (UInt), mErrorMessage (Variable);
// Handshake = three UChar (base version, module id, module version).
ACI_RC cmpReadBASEError(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState);
ACI_RC cmpWriteBASEError(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState);
ACI_RC cmpReadBASEHandshake(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState);
ACI_RC cmpWriteBASEHandshake(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState);
ACI_RC cmpArgInitializeBASEError(cmiProtocol* aProtocol);
ACI_RC cmpArgFinalizeBASEError(cmiProtocol* aProtocol);

// The base callbacks and their replies (they answer through the
// communication interface, cmi.h). The handshake callback accepts the
// session's module (without a session: db or rp), else records
// cmERR_INVALID_MODULE and answers with answerError; the agreed versions
// are min(requested, module version - 1) and go into the session when there
// is one. answerHandshake sends a base Handshake with the three values and
// flushes it as the last block; answerError sends the thread's last error
// code with at most 2048 characters of its message. A received base Error
// is a program error (asserted).
ACI_RC cmpCallbackBASEHandshake(cmiProtocolContext* aContext, cmiProtocol* aProtocol, void* aUserData,
                                void* aCallerArg);
ACI_RC cmpCallbackBASEError(cmiProtocolContext* aContext, cmiProtocol* aProtocol, void* aUserData, void* aCallerArg);
ACI_RC answerHandshake(cmiProtocolContext* aContext, acp_uint8_t aBaseVersion, acp_uint8_t aModuleID,
                       acp_uint8_t aModuleVersion);
ACI_RC answerError(cmiProtocolContext* aContext);

// db results without fields: the operation is its id byte alone; both
// functions return 0 without touching the block.
#define CMP_DB_FIELDLESS(aName)                                                                      \
  ACI_RC cmpRead##aName(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState); \
  ACI_RC cmpWrite##aName(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState);
CMP_DB_FIELDLESS(DBConnectResult)
CMP_DB_FIELDLESS(DBDisconnectResult)
CMP_DB_FIELDLESS(DBPropertySetResult)
CMP_DB_FIELDLESS(DBColumnInfoSetResult)
CMP_DB_FIELDLESS(DBParamInfoSetResult)
CMP_DB_FIELDLESS(DBParamInfoSetListResult)
CMP_DB_FIELDLESS(DBParamDataInResult)
CMP_DB_FIELDLESS(DBFetchMoveResult)
CMP_DB_FIELDLESS(DBFreeResult)
CMP_DB_FIELDLESS(DBCancelResult)
CMP_DB_FIELDLESS(DBTransactionResult)
CMP_DB_FIELDLESS(DBLobPutBeginResult)
CMP_DB_FIELDLESS(DBLobPutEndResult)
CMP_DB_FIELDLESS(DBLobFreeResult)
CMP_DB_FIELDLESS(DBLobFreeAllResult)
#undef CMP_DB_FIELDLESS

#include "cmpCatalogue.h"

#endif  // CMP_MODULE_H
