// The connection's protocol context and the database operations exchanged
// with the server.
//
// Every operation on a connection or its statements uses the connection's
// one protocol context. A call initialises it, appends requests with the
// writers below (each writes its operation code and fields big-endian in
// place into the write block, sending a full block first as a non-final
// block when the request's fixed part would pass the block's end), flushes
// the message, reads the whole response message (each response operation
// goes to the callback registered at client start) and finalises:
//
//   idle --writer--> requests pending (flag 1) --flush--> replies owed
//        --read--> idle (count 0)
//
// Fixed parts never cross a block; statement texts and parameter data go
// through the communication layer's split write; property and login strings
// are copied in one piece and must fit one block. A fixed-size writer that
// fails leaves nothing of its request in the block.
//
// The connected flag gates every write and read: while it is clear nothing
// is written or read and "Communication link failure. Server closed the
// connection." is posted (after asking session fail-over for a transparent
// reconnect). Send and receive failures become diagnostics the same way.
//
// These functions take no locks: the caller holds the connection's lock.
#ifndef ULN_COMMUNICATION_H
#define ULN_COMMUNICATION_H

#include "acpTypes.h"
#include "cmi.h"

struct ulnFnContext;
struct ulnDbc;
struct ulnBindInfo;
struct ulnServerMessageCallbackStruct;

struct ulnPtContext {
  acp_sint32_t mNeedReadProtocol;  // responses still owed since the last read
  acp_uint8_t mNeedFlush;          // a request was appended since the last flush
  cmiProtocolContext mCmiPtContext;
};

// The one-byte packet ulnWriteProtocol records.
struct ulnPacket {
  acp_uint8_t mOpID;
};

// Replies the server sends for one request of each operation (0 or 1).
extern const acp_sint32_t gUlnCmProtocolTable[CMP_OP_DB_MAX];
// The operation's name ("CMP_OP_DB_Prepare", ...).
const acp_char_t* ulnCmProtocolName(acp_uint32_t aOpID);

// Execute options without a reply.
constexpr acp_uint8_t ULN_EXECUTE_OPTION_NO_REPLY_FIRST = 3;
constexpr acp_uint8_t ULN_EXECUTE_OPTION_NO_REPLY_LAST = 6;
// Limits of the list requests and the property strings.
constexpr acp_uint32_t ULN_MAX_PARAM_INFO_LIST = 1637;
constexpr acp_uint32_t ULN_MAX_LOB_FREE_LIST = 4092;
constexpr acp_uint32_t ULN_MAX_PROPERTY_STRING = 32741;
constexpr acp_uint32_t ULN_BLOCK_PAYLOAD_MAX = 32752;

acp_sint32_t ulnInitializeProtocolContext(ulnFnContext* aFnContext, ulnPtContext* aPtContext);
// Records the request just written: pending flag, reply count (with the IPC
// adjustments). 0, or -1 (nothing pending) for a connection not connected.
acp_sint32_t ulnWriteProtocol(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnPacket* aPacket);
// Sends the write block as the message's last block.
acp_sint32_t ulnFlushProtocol(ulnFnContext* aFnContext, ulnPtContext* aPtContext);
// Receives the response message when replies are pending (timeout in µs).
// 0 when the call's return code is still a success.
acp_sint32_t ulnReadProtocol(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_time_t aTimeout);
acp_sint32_t ulnFlushAndReadProtocol(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_time_t aTimeout);
// Flushes what is pending and reads what is owed (connection time-out).
acp_sint32_t ulnFinalizeProtocolContext(ulnFnContext* aFnContext, ulnPtContext* aPtContext);

// Writers (the context's object is the statement for the statement
// operations, the connection or a statement otherwise). 0 or -1.
acp_sint32_t ulnWritePrepareREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, const acp_char_t* aText,
                                acp_uint32_t aLength, acp_uint8_t aMode);
acp_sint32_t ulnWritePrepareByCIDREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, const acp_char_t* aText,
                                     acp_uint32_t aLength);
acp_sint32_t ulnWriteColumnInfoGetREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint16_t aColumn);
acp_sint32_t ulnWriteParamInfoGetREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint16_t aParam);
acp_sint32_t ulnWriteParamInfoSetREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint16_t aParam,
                                     ulnBindInfo* aBindInfo);
acp_sint32_t ulnWriteParamInfoSetListREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint16_t aCount);
acp_sint32_t ulnWriteParamDataInREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint16_t aParam);
acp_sint32_t ulnWriteParamDataInListREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aFromRow,
                                        acp_uint32_t aToRow, acp_uint8_t aExecuteOption);
acp_sint32_t ulnWriteExecuteREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aStatementID,
                                acp_uint32_t aRowIndex, acp_uint8_t aExecuteOption);
acp_sint32_t ulnWriteFetchREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint16_t aRecordCount,
                              acp_uint16_t aColumnFrom, acp_uint16_t aColumnTo);
acp_sint32_t ulnWriteFetchV2REQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aRecordCount,
                                acp_uint16_t aColumnFrom, acp_uint16_t aColumnTo);
acp_sint32_t ulnWriteFetchMoveREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint8_t aWhence,
                                  acp_sint64_t aOffset);
acp_sint32_t ulnWritePlanGetREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aStatementID);
acp_sint32_t ulnWriteTransactionREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint16_t aCompletionType);
acp_sint32_t ulnWriteCancelREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aStatementID);
acp_sint32_t ulnWriteCancelByCIDREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aCID);
acp_sint32_t ulnWriteLobGetSizeREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint64_t aLocator);
acp_sint32_t ulnWriteLobGetREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint64_t aLocator,
                               acp_uint32_t aOffset, acp_uint32_t aSize);
acp_sint32_t ulnWriteLobPutBeginREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint64_t aLocator,
                                    acp_uint32_t aOffset, acp_uint32_t aSize);
acp_sint32_t ulnWriteLobPutEndREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint64_t aLocator);
acp_sint32_t ulnWriteLobFreeREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint64_t aLocator);
acp_sint32_t ulnWriteLobFreeAllREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint64_t aCount,
                                   const acp_uint64_t* aLocators);
acp_sint32_t ulnWriteLobTrimREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint64_t aLocator,
                                acp_uint32_t aOffset);
// aValue by the property's kind: a NUL-terminated text, an integer (u8,
// u32, isolation) carried in the pointer, or a pointer to a u64.
acp_sint32_t ulnWritePropertySetV2REQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint16_t aPropertyID,
                                      void* aValue);
acp_sint32_t ulnWritePropertyGetREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint16_t aPropertyID);
// The login request: database name, user and password (each at most 65535
// bytes), mode.
acp_sint32_t ulnWriteConnectExREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, const acp_char_t* aDatabase,
                                  const acp_char_t* aUser, const acp_char_t* aPassword, acp_uint16_t aMode);
acp_sint32_t ulnWriteDisconnectREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext);
// A fixed-size request of another layer (XA), built whole in aRequest (its
// operation code first, aSize bytes): appended like the writers above.
acp_sint32_t ulnWriteFixedREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, const acp_uint8_t* aRequest,
                              acp_uint32_t aSize);
acp_sint32_t ulnWriteFreeREQ(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_uint32_t aStatementID,
                             acp_uint8_t aMode);

// Sends one property at once while connected (nothing otherwise: it goes
// at connect). aValue as for ulnWritePropertySetV2REQ.
acp_sint32_t ulnSendConnectAttr(ulnFnContext* aFnContext, acp_uint16_t aPropertyID, void* aValue);

// The server-message callback record (caller-owned); always 0.
acp_sint32_t ulnRegisterServerMessageCallback(ulnDbc* aDbc, ulnServerMessageCallbackStruct* aRecord);
// The callback of CMP_OP_DB_Message.
ACI_RC ulnCallbackMessage(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                          void* aUserContext);

// Bounds of a response read "in the same block": ACP_TRUE when aLength more
// bytes lie between the read block's cursor and its data end.
acp_bool_t ulnReadBlockHas(cmiProtocolContext* aPtContext, acp_uint32_t aLength);

#endif  // ULN_COMMUNICATION_H
