// The connection's protocol context and the exchange of database operations
// with the server.
//
// Every operation on a connection or its statements uses the connection's
// one protocol context: writers append requests to the write block, a flush
// ends the message, and one read receives the whole response message and
// dispatches each operation to the callback registered at client start.
//
// Until the connect path lands, the exchange functions below are the named
// seam of it: each posts HY000 "Internal Error : Invalid Protocol. (<its
// name>)" and fails. Nothing reaches them before then, since they are called
// only on connected connections.
#ifndef ULN_COMMUNICATION_H
#define ULN_COMMUNICATION_H

#include "acpTypes.h"
#include "cmi.h"

struct ulnFnContext;

struct ulnPtContext {
  acp_sint32_t mNeedReadProtocol;  // responses still owed since the last read
  acp_uint8_t mNeedFlush;          // a request was appended since the last flush
  cmiProtocolContext mCmiPtContext;
};

// The one-byte packet ulnWriteProtocol records.
struct ulnPacket {
  acp_uint8_t mOpID;
};

acp_sint32_t ulnInitializeProtocolContext(ulnFnContext* aFnContext, ulnPtContext* aPtContext);
acp_sint32_t ulnWriteProtocol(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnPacket* aPacket);
acp_sint32_t ulnFlushProtocol(ulnFnContext* aFnContext, ulnPtContext* aPtContext);
acp_sint32_t ulnReadProtocol(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_time_t aTimeout);
acp_sint32_t ulnFlushAndReadProtocol(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_time_t aTimeout);
acp_sint32_t ulnFinalizeProtocolContext(ulnFnContext* aFnContext, ulnPtContext* aPtContext);

#endif  // ULN_COMMUNICATION_H
