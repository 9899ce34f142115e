// The XA exchanges with the server and their reply callbacks.
//
// Requests (big-endian, one block each):
//   CMP_OP_DB_XaOperation   (22 bytes): op, XA operation, u32 rmid, u64 flags,
//                           u64 argument (0, or recover's array size)
//   CMP_OP_DB_XaTransaction (174 bytes): op, XA operation, u32 rmid, u64 flags,
//                           u64 argument 0, the XID (u64 format id, u64 global
//                           transaction id length, u64 branch qualifier
//                           length, 128 data bytes)
// Replies: CMP_OP_DB_XaResult (XA operation, u32 result) and, for recover,
// one CMP_OP_DB_XaXid per recovered XID after the result, which announces
// their number.
//
// Each exchange runs on the XA connection's connection handle with a
// function context of its own (its diagnostics cleared first, so that the
// first record afterwards belongs to this exchange), holding the
// connection's lock, within the connection's time-out. The result starts as
// XAER_RMERR: an exchange that fails before the server answers reports it;
// one that fails after the server answered keeps the server's code.
//
// The reply callbacks accept replies only inside an XA exchange of the
// calling thread; anywhere else such a reply is a protocol error (posted on
// the call that read it) and is skipped whole.
#ifndef ULX_PROTOCOL_H
#define ULX_PROTOCOL_H

#include "acpTypes.h"
#include "cmi.h"
#include "ulxConnection.h"

struct ulnDbc;

// What the reply callbacks fill during one exchange.
struct ulxFnArgs {
  acp_bool_t mResultArrived;
  acp_uint8_t mXaOp;        // as the result names it
  acp_sint32_t mResult;
  XID* mXids;               // slots for recover, allocated by the result (acpMemAlloc)
  acp_sint32_t mXidSlots;   // the count the result announced
  acp_sint32_t mXidCount;   // XIDs received so far
};

// Open and close (and any operation without an XID): 0, or -1 when writing,
// flushing or reading failed. *aResult gets the server's code, or
// XAER_RMERR when none arrived.
acp_sint32_t ulxConnectionProtocol(ulnDbc* aDbc, acp_uint8_t aXaOp, acp_sint32_t aRMID, long aFlags,
                                   acp_sint32_t* aResult);
// Start, end, prepare, commit, rollback, forget, heuristic completion; as
// above.
acp_sint32_t ulxTransactionProtocol(ulnDbc* aDbc, acp_uint8_t aXaOp, acp_sint32_t aRMID, long aFlags,
                                    const XID* aXid, acp_sint32_t* aResult);
// Recover with aCount as the argument. On 0 the received XIDs go to *aXids
// (caller frees with acpMemFree; NULL when none) and their number to
// *aXidCount; on -1 nothing is handed over. *aResult as above.
acp_sint32_t ulxRecoverProtocol(ulnDbc* aDbc, acp_sint32_t aRMID, long aFlags, long aCount, acp_sint32_t* aResult,
                                XID** aXids, acp_sint32_t* aXidCount);

// XA open of the connection's record again on a session that fail-over
// moved to another server: called with the connection's lock held (inside
// the exchange whose link broke). 0 when the server answered XA_OK (the
// record is then connected again), -1 otherwise.
acp_sint32_t ulxReopenAfterFailover(ulnDbc* aDbc);

// The reply callbacks, registered at client start.
ACI_RC ulxCallbackXaGetResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                              void* aUserContext);
ACI_RC ulxCallbackXaXid(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                        void* aUserContext);

#endif  // ULX_PROTOCOL_H
