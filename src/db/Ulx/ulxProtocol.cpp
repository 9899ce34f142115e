// The XA exchanges with the server: see ulxProtocol.h.
#include "ulxProtocol.h"

#include <cstring>

#include "acpMem.h"
#include "cmbEndian.h"
#include "ulnBlockReader.h"
#include "ulnCommunication.h"
#include "ulnDbc.h"
#include "ulnDiagnostic.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulnLock.h"
#include "ulxXa.h"

namespace {

// Request head: op byte at 0, XA operation byte at 1, rmid at 2..5, flags at 6..13, argument at
// 14..21, 22 bytes in all.
constexpr acp_uint32_t kOperationSize = 22;
// The 22-byte head followed by the 152-byte XID.
constexpr acp_uint32_t kTransactionSize = 174;
// Three 8-byte XID fields and the 128 data bytes, the amount ulxCallbackXaXid needs before it
// reads an XID.
constexpr acp_uint32_t kXidSize = 24 + 128;

// The exchange the calling thread runs, so that a reply read by any other
// call is recognised as one nobody asked for.
thread_local ulxFnArgs* tCurrentArgs = nullptr;

// A reply is accepted only when the context it arrived on carries the same args that this thread's
// innermost exchange registered; anything else yields NULL, which both callbacks answer with a
// protocol error.
ulxFnArgs* sArgsOf(ulnFnContext* aFnContext) {
  return (tCurrentArgs != nullptr && aFnContext->mArgs == tCurrentArgs) ? tCurrentArgs : nullptr;
}

acp_uint8_t* sPutHead(acp_uint8_t* aAt, acp_uint8_t aOp, acp_uint8_t aXaOp, acp_sint32_t aRMID, long aFlags,
                      acp_sint64_t aArgument) {
  aAt[0] = aOp;
  aAt[1] = aXaOp;
  // Negative rmid and flags are sent as their two's-complement bit patterns; the server sees the
  // same bits.
  cmbPutU32(aAt + 2, static_cast<acp_uint32_t>(aRMID));
  cmbPutU64(aAt + 6, static_cast<acp_uint64_t>(aFlags));
  cmbPutU64(aAt + 14, static_cast<acp_uint64_t>(aArgument));
  return aAt + kOperationSize;
}

// One request and its replies; the caller holds the connection's lock.
acp_sint32_t sExchange(ulnDbc* aDbc, const acp_uint8_t* aRequest, acp_uint32_t aSize, ulxFnArgs* aArgs) {
  ulnFnContext sFnContext;
  ulnInitializeFnContext(&sFnContext, ULN_FID_NONE, &aDbc->mObj, ULN_OBJ_TYPE_DBC);
  // The callbacks reach the args through the context's mArgs, so this and tCurrentArgs must name
  // the same object for sArgsOf to match.
  sFnContext.mArgs = aArgs;
  // The previous value is restored at the end, so a nested exchange (the reopen after fail-over
  // runs inside the exchange whose link broke) hands the outer exchange its own args back.
  ulxFnArgs* sOuter = tCurrentArgs;
  tCurrentArgs = aArgs;
  (void)ulnClearDiagnosticInfoFromObject(&aDbc->mObj);
  ulnPtContext* sPt = &aDbc->mPtContext;
  acp_sint32_t sRc = -1;
  // The steps short-circuit: a failed initialise, write or flush-and-read skips the rest and
  // leaves -1.
  if (ulnInitializeProtocolContext(&sFnContext, sPt) == 0 && ulnWriteFixedREQ(&sFnContext, sPt, aRequest, aSize) == 0 &&
      ulnFlushAndReadProtocol(&sFnContext, sPt, aDbc->mConnectionTimeoutUs) == 0) {
    sRc = 0;
  }
  // Finalising runs whatever happened above, so the protocol context is always released; a failure
  // here also fails the exchange.
  if (ulnFinalizeProtocolContext(&sFnContext, sPt) != 0) {
    sRc = -1;
  }
  tCurrentArgs = sOuter;
  return sRc;
}

acp_sint32_t sLockedExchange(ulnDbc* aDbc, const acp_uint8_t* aRequest, acp_uint32_t aSize, ulxFnArgs* aArgs,
                             acp_sint32_t* aResult) {
  *aResult = XAER_RMERR;
  // The result was preset to XAER_RMERR above, so a missing handle reports that code without
  // sending anything.
  if (aDbc == nullptr) {
    return -1;
  }
  ulnLockAcquire(aDbc->mObj.mLock);
  // The result is read from the args even when this returns -1, so an exchange that broke after
  // the server's reply keeps the server's code.
  const acp_sint32_t sRc = sExchange(aDbc, aRequest, aSize, aArgs);
  ulnLockRelease(aDbc->mObj.mLock);
  *aResult = aArgs->mResultArrived == ACP_TRUE ? aArgs->mResult : XAER_RMERR;
  return sRc;
}

}  // namespace

acp_sint32_t ulxConnectionProtocol(ulnDbc* aDbc, acp_uint8_t aXaOp, acp_sint32_t aRMID, long aFlags,
                                   acp_sint32_t* aResult) {
  acp_uint8_t sRequest[kOperationSize];
  (void)sPutHead(sRequest, CMP_OP_DB_XaOperation, aXaOp, aRMID, aFlags, 0);
  // Zero-initialised: no result arrived, no slots, no XIDs.
  ulxFnArgs sArgs = {};
  return sLockedExchange(aDbc, sRequest, sizeof(sRequest), &sArgs, aResult);
}

acp_sint32_t ulxTransactionProtocol(ulnDbc* aDbc, acp_uint8_t aXaOp, acp_sint32_t aRMID, long aFlags,
                                    const XID* aXid, acp_sint32_t* aResult) {
  acp_uint8_t sRequest[kTransactionSize];
  // Branch requests send argument 0; the XID follows the head at offset 22.
  acp_uint8_t* sAt = sPutHead(sRequest, CMP_OP_DB_XaTransaction, aXaOp, aRMID, aFlags, 0);
  cmbPutU64(sAt, static_cast<acp_uint64_t>(aXid->formatID));
  cmbPutU64(sAt + 8, static_cast<acp_uint64_t>(aXid->gtrid_length));
  cmbPutU64(sAt + 16, static_cast<acp_uint64_t>(aXid->bqual_length));
  // All 128 data bytes are sent, whatever the two lengths say.
  std::memcpy(sAt + 24, aXid->data, sizeof(aXid->data));
  ulxFnArgs sArgs = {};
  return sLockedExchange(aDbc, sRequest, sizeof(sRequest), &sArgs, aResult);
}

acp_sint32_t ulxRecoverProtocol(ulnDbc* aDbc, acp_sint32_t aRMID, long aFlags, long aCount, acp_sint32_t* aResult,
                                XID** aXids, acp_sint32_t* aXidCount) {
  acp_uint8_t sRequest[kOperationSize];
  (void)sPutHead(sRequest, CMP_OP_DB_XaOperation, ULX_XA_RECOVER, aRMID, aFlags, aCount);
  ulxFnArgs sArgs = {};
  // aCount goes out as the request's argument.
  const acp_sint32_t sRc = sLockedExchange(aDbc, sRequest, sizeof(sRequest), &sArgs, aResult);
  *aXids = nullptr;
  *aXidCount = 0;
  // On failure the slots the result callback may have allocated are freed here, and the outputs
  // stay NULL and 0.
  if (sRc != 0) {
    acpMemFree(sArgs.mXids);
    return -1;
  }
  *aXids = sArgs.mXids;
  *aXidCount = sArgs.mXidCount;
  return 0;
}

acp_sint32_t ulxReopenAfterFailover(ulnDbc* aDbc) {
  // Precondition: the handle is linked to its record, which ulxXaOpen does right after allocating
  // it.
  ulxConn* sConn = aDbc->mXaConnection;
  acp_uint8_t sRequest[kOperationSize];
  (void)sPutHead(sRequest, CMP_OP_DB_XaOperation, ULX_XA_OPEN, sConn->mRMID, sConn->mOpenFlags, 0);
  ulxFnArgs sArgs = {};
  // Calls sExchange directly because the caller already holds the connection's lock; the stored
  // open flags of the first open are sent again.
  if (sExchange(aDbc, sRequest, sizeof(sRequest), &sArgs) != 0 || sArgs.mResultArrived != ACP_TRUE ||
      sArgs.mResult != XA_OK) {
    return -1;
  }
  // Only an XA_OK answer marks the record connected again; any other outcome leaves the status
  // unchanged.
  ulxConnSetConn(sConn);
  return 0;
}

ACI_RC ulxCallbackXaGetResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                              void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  ulnBlockReader r{aPtContext};
  // Five bytes are needed: the 1-byte operation and the 4-byte result. Fewer fails the read.
  if (!r.has(5)) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulxCallbackXaGetResult");
    return ACI_FAILURE;
  }
  const acp_uint8_t sXaOp = r.u8();
  const acp_sint32_t sResult = static_cast<acp_sint32_t>(r.u32());
  ulxFnArgs* sArgs = sArgsOf(sFnContext);
  // The reply has already been consumed, so success is returned to keep the stream in step while
  // the error is posted.
  if (sArgs == nullptr) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulxCallbackXaGetResult");
    return ACI_SUCCESS;
  }
  sArgs->mResultArrived = ACP_TRUE;
  sArgs->mXaOp = sXaOp;
  sArgs->mResult = sResult;
  // A positive recover result announces how many XIDs follow; for 3 the slots take 3 * 152 = 456
  // bytes. Slots from an earlier result in the same exchange are freed first.
  if (sXaOp == ULX_XA_RECOVER && sResult > 0) {
    acpMemFree(sArgs->mXids);
    sArgs->mXids = nullptr;
    sArgs->mXidSlots = 0;
    sArgs->mXidCount = 0;
    void* sSlots = nullptr;
    if (acpMemAlloc(&sSlots, static_cast<acp_size_t>(sResult) * sizeof(XID)) != ACP_RC_SUCCESS) {
      // The XIDs that follow find no slots and are skipped: the link stays
      // in step with the server.
      (void)ulnError(sFnContext, ulnErrorCode_MemoryAllocError, "ulxCallbackXaGetResult");
      return ACI_SUCCESS;
    }
    sArgs->mXids = static_cast<XID*>(sSlots);
    sArgs->mXidSlots = sResult;
  }
  return ACI_SUCCESS;
}

ACI_RC ulxCallbackXaXid(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                        void* aUserContext) {
  (void)aProtocol;
  (void)aServiceSession;
  ulnFnContext* sFnContext = static_cast<ulnFnContext*>(aUserContext);
  ulnBlockReader r{aPtContext};
  // A whole 152-byte XID must be readable before anything is taken from it.
  if (!r.has(kXidSize)) {
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulxCallbackXaXid");
    return ACI_FAILURE;
  }
  ulxFnArgs* sArgs = sArgsOf(sFnContext);
  if (sArgs == nullptr || sArgs->mXids == nullptr || sArgs->mXidCount >= sArgs->mXidSlots) {
    // No slot for it (none announced, or more than announced): a protocol
    // error, and the XID is read past so that the rest of the message stays
    // readable. Nothing is written beyond the slots.
    (void)ulnError(sFnContext, ulnErrorCode_InvalidProtocol, "ulxCallbackXaXid");
    r.skip(kXidSize);
    return ACI_SUCCESS;
  }
  // The check above guarantees mXidCount < mXidSlots, so this slot lies inside the allocation.
  XID* sXid = &sArgs->mXids[sArgs->mXidCount];
  sXid->formatID = static_cast<acp_sint64_t>(r.u64());
  sXid->gtrid_length = static_cast<acp_sint64_t>(r.u64());
  sXid->bqual_length = static_cast<acp_sint64_t>(r.u64());
  // at() is the current read position; the data bytes are copied from there and then skipped.
  std::memcpy(sXid->data, r.at(), sizeof(sXid->data));
  r.skip(sizeof(sXid->data));
  sArgs->mXidCount++;
  return ACI_SUCCESS;
}
