// Module start and stop, callbacks, links and sessions.
//
//   module state   count   event                      next
//   idle           0       cmiInitialize ok            running (1)
//   running        n > 0   cmiInitialize               n + 1 (table registered again)
//   running        n > 0   cmiFinalize ok              n - 1 (0: layers stopped)
//   any            >= 0    a failed start or stop      broken (-1), for good
//   idle           0       cmiFinalize                 broken (-1)
#include <initializer_list>

#include "aciErrorMgr.h"
#include "acpThr.h"
#include "cmbError.h"
#include "cmbPool.h"
#include "cmbShm.h"
#include "cmi.h"
#include "cmnSock.h"
#include "cmtVariable.h"

// The once guard ensures the mutex is created exactly once per process, before the first lock.
acp_thr_once_t gCMInitOnceClient = ACP_THR_ONCE_INITIALIZER;
acp_thr_mutex_t gCMInitMutexClient;
// A value of 0 means idle, a positive value is the reference count, and -1 means broken for good.
acp_sint32_t gCMInitCountClient = 0;
// Written only by the first successful start; the senders read it as the pending-block limit.
acp_uint32_t gMaxPendingList = 0;

namespace {

constexpr const acp_char_t* sSource = "src/cm/cmi/cmi";

// Reached through acpThrOnce from both cmiInitialize and cmiFinalize. A failed mutex creation
// stops the process.
void cmiInitializeOnce() {
  CM_ASSERT(sSource, acpThrMutexCreate(&gCMInitMutexClient, ACP_THR_MUTEX_DEFAULT) == ACP_RC_SUCCESS,
            "acpThrMutexCreate(&gCMInitMutexClient, ACP_THR_MUTEX_DEFAULT) == ACP_RC_SUCCESS");
  gCMInitCountClient = 0;
}

// Lock and unlock failures stop the process, so callers never run unlocked.
void sLock() {
  CM_ASSERT(sSource, acpThrMutexLock(&gCMInitMutexClient) == ACP_RC_SUCCESS,
            "acpThrMutexLock(&gCMInitMutexClient) == ACP_RC_SUCCESS");
}

void sUnlock() {
  CM_ASSERT(sSource, acpThrMutexUnlock(&gCMInitMutexClient) == ACP_RC_SUCCESS,
            "acpThrMutexUnlock(&gCMInitMutexClient) == ACP_RC_SUCCESS");
}

// The registration result is ignored, so a failed registration does not fail the start.
void sRegisterMessages() {
  (void)aciRegistErrorFromBuffer(CM_ERROR_SECTION, CM_ERROR_VERSION_ID, CM_ERROR_MSG_COUNT, gCmErrorMsgClient);
}

// The slot is cleared before the free so no lookup sees a freed pool. A null slot (never created,
// or already freed) is skipped, so repeated calls do nothing.
void sFreeSharedPool(acp_uint8_t aImpl) {
  cmbPool* sPool = gCmbPoolSharedPoolClient[aImpl];
  if (sPool != nullptr) {
    gCmbPoolSharedPoolClient[aImpl] = nullptr;
    (void)cmbPoolFree(sPool);
  }
}

// The layers in start order; a failure undoes nothing but the pools (the
// module is broken for good afterwards).
ACI_RC sStartLayers() {
  // Pools are created LOCAL first, then IPC, each set as the shared pool for its kind. If the IPC
  // allocation fails, the LOCAL pool stays in its slot for the caller to free.
  for (acp_uint8_t sImpl : {CMB_POOL_IMPL_LOCAL, CMB_POOL_IMPL_IPC}) {
    cmbPool* sPool = nullptr;
    if (cmbPoolAlloc(&sPool, sImpl, CMI_BLOCK_DEFAULT_SIZE) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    (void)cmbPoolSetSharedPool(sPool, sImpl);
  }
  // The first failing layer prevents the later ones from starting; layers already started are not
  // stopped.
  if (cmbShmInitializeStatic() != ACI_SUCCESS || cmmSessionInitializeStatic() != ACI_SUCCESS ||
      cmtVariableInitializeStatic() != ACI_SUCCESS || cmpModuleInitializeStatic() != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC sStopLayers() {
  ACI_RC sResult = ACI_SUCCESS;
  // Layers stop in reverse start order. After the first failure the remaining layers are skipped,
  // but both pools are still freed.
  if (cmpModuleFinalizeStatic() != ACI_SUCCESS || cmtVariableFinalizeStatic() != ACI_SUCCESS ||
      cmmSessionFinalizeStatic() != ACI_SUCCESS || cmbShmFinalizeStatic() != ACI_SUCCESS) {
    sResult = ACI_FAILURE;
  }
  sFreeSharedPool(CMB_POOL_IMPL_IPC);
  sFreeSharedPool(CMB_POOL_IMPL_LOCAL);
  return sResult;
}

// Reinterprets a link as a peer link; it is used only after sAssertPeer.
cmnLinkPeer* sPeer(cmnLink* aLink) { return reinterpret_cast<cmnLinkPeer*>(aLink); }

void sAssertPeer(cmnLink* aLink) {
  CM_ASSERT(sSource, aLink->mType == CMN_LINK_TYPE_PEER_SERVER || aLink->mType == CMN_LINK_TYPE_PEER_CLIENT,
            "aLink->mType == CMN_LINK_TYPE_PEER_SERVER || aLink->mType == CMN_LINK_TYPE_PEER_CLIENT");
}

void sAssertListen(cmnLink* aLink) {
  CM_ASSERT(sSource, aLink->mType == CMN_LINK_TYPE_LISTEN, "aLink->mType == CMN_LINK_TYPE_LISTEN");
}

}  // namespace

ACI_RC cmiInitialize(acp_uint32_t aMaxPending) {
  // acpThrOnce must run before sLock, because the mutex is created in cmiInitializeOnce.
  acpThrOnce(&gCMInitOnceClient, cmiInitializeOnce);
  sLock();
  ACI_RC sResult = ACI_SUCCESS;
  // A broken module fails here without setting an error record.
  if (gCMInitCountClient < 0) {
    sResult = ACI_FAILURE;
  } else if (gCMInitCountClient > 0) {
    // Later starts ignore aMaxPending; the limit from the first start stays in force.
    gCMInitCountClient++;
    sRegisterMessages();
  } else if (sStartLayers() != ACI_SUCCESS) {
    gCMInitCountClient = -1;
    sFreeSharedPool(CMB_POOL_IMPL_IPC);
    sFreeSharedPool(CMB_POOL_IMPL_LOCAL);
    sResult = ACI_FAILURE;
  } else {
    // The limit is stored only after every layer has started.
    gMaxPendingList = aMaxPending;
    gCMInitCountClient++;
    sRegisterMessages();
  }
  sUnlock();
  return sResult;
}

ACI_RC cmiFinalize() {
  acpThrOnce(&gCMInitOnceClient, cmiInitializeOnce);
  sLock();
  ACI_RC sResult = ACI_SUCCESS;
  // For example, cmiFinalize at count 0 sets -1, after which every cmiInitialize fails.
  if (gCMInitCountClient <= 0) {
    gCMInitCountClient = -1;  // a stop without a start, or after a failure
    sResult = ACI_FAILURE;
  } else {
    gCMInitCountClient--;
    // Only the last reference stops the layers. A stop failure sets -1 even though the count had
    // reached 0.
    if (gCMInitCountClient == 0 && sStopLayers() != ACI_SUCCESS) {
      gCMInitCountClient = -1;
      sResult = ACI_FAILURE;
    }
  }
  sUnlock();
  return sResult;
}

ACI_RC cmiDestroy() { return ACI_SUCCESS; }

ACI_RC cmiSetCallback(acp_uint8_t aModuleID, acp_uint8_t aOpID, cmpCallbackFunction aCallback) {
  // The base module (0) is rejected as well; only db and rp accept callbacks.
  if (aModuleID != CMP_MODULE_DB && aModuleID != CMP_MODULE_RP) {
    CM_SET_ERROR(sSource, cmERR_INVALID_MODULE);
    return ACI_FAILURE;
  }
  cmpModule* sModule = gCmpModuleClient[aModuleID];
  // If mOpMax is n, operation ids 0 to n-1 are accepted.
  if (aOpID >= sModule->mOpMax) {
    CM_SET_ERROR(sSource, cmERR_INVALID_OPERATION);
    return ACI_FAILURE;
  }
  // A null callback becomes cmpCallbackNULL, so this function never leaves a null slot in the
  // table.
  sModule->mCallbackFunction[aOpID] = aCallback != nullptr ? aCallback : cmpCallbackNULL;
  return ACI_SUCCESS;
}

const acp_char_t* cmiGetOpName(acp_uint32_t aModuleID, acp_uint32_t aOpID) {
  switch (aModuleID) {
    // Each bound is inclusive; an id above it yields null, which the caller must check.
    case CMP_MODULE_BASE: return aOpID <= CMP_OP_BASE_MAX_VER1 ? gCmpOpBaseMapClient[aOpID] : nullptr;
    case CMP_MODULE_DB: return aOpID <= CMP_OP_DB_MAX ? gCmpOpDBMapClient[aOpID] : nullptr;
    case CMP_MODULE_RP: return aOpID <= CMP_OP_RP_MAX_VER1 ? gCmpOpRPMapClient[aOpID] : nullptr;
    default:
      // An unknown module stops the process; the return exists only to end the function.
      CM_ASSERT(sSource, 0, "0");
      return nullptr;
  }
}

// Only the upper bound of the implementation id is checked.
acp_bool_t cmiIsSupportedLinkImpl(acp_uint32_t aImpl) { return aImpl < CMN_LINK_IMPL_MAX ? ACP_TRUE : ACP_FALSE; }
ACI_RC cmiAllocLink(cmnLink** aLink, acp_uint32_t aType, acp_uint32_t aImpl) {
  return cmnLinkAlloc(aLink, aType, aImpl);
}
ACI_RC cmiFreeLink(cmnLink* aLink) { return cmnLinkFree(aLink); }
ACI_RC cmiCloseLink(cmnLink* aLink) { return aLink->mOp->mClose(aLink); }
ACI_RC cmiWaitLink(cmnLink* aLink, acp_time_t aTimeout) {
  return cmnDispatcherWaitLink(aLink, CMN_DIRECTION_RD, aTimeout);
}

ACI_RC cmiListenLink(cmnLink* aLink, cmnLinkListenArg* aListenArg) {
  sAssertListen(aLink);
  cmnLinkListen* sListen = reinterpret_cast<cmnLinkListen*>(aLink);
  return sListen->mListenOp->mListen(sListen, aListenArg);
}

ACI_RC cmiAcceptLink(cmnLink* aLinkListen, cmnLink** aLinkPeer) {
  sAssertListen(aLinkListen);
  cmnLinkListen* sListen = reinterpret_cast<cmnLinkListen*>(aLinkListen);
  cmnLinkPeer* sPeerLink = nullptr;
  // On failure *aLinkPeer is left unwritten.
  if (sListen->mListenOp->mAccept(sListen, &sPeerLink) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  *aLinkPeer = &sPeerLink->mLink;
  return ACI_SUCCESS;
}

ACI_RC cmiGetLinkInfo(cmnLink* aLink, acp_char_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t aKey) {
  sAssertPeer(aLink);
  return sPeer(aLink)->mPeerOp->mGetInfo(sPeer(aLink), aBuffer, aBufferSize, aKey);
}

ACI_RC cmiCheckLink(cmnLink* aLink, acp_bool_t* aIsClosed) {
  sAssertPeer(aLink);
  return sPeer(aLink)->mPeerOp->mCheck(sPeer(aLink), aIsClosed);
}

ACI_RC cmiShutdownLink(cmnLink* aLink, cmnDirection aDirection) {
  sAssertPeer(aLink);
  return sPeer(aLink)->mPeerOp->mShutdown(sPeer(aLink), aDirection);
}

ACI_RC cmiAddSession(cmiSession* aSession, void* aOwner, acp_uint8_t aModuleID) {
  // The module id is checked before cmmSessionAdd, so a session with an unknown module is never
  // registered.
  CM_ASSERT(sSource, aModuleID != CMP_MODULE_BASE, "aModuleID != CMP_MODULE_BASE");
  if (aModuleID >= CMP_MODULE_MAX) {
    CM_SET_ERROR(sSource, cmERR_UNKNOWN_MODULE);
    return ACI_FAILURE;
  }
  // The session's fields are set only after a successful add; a failed add leaves them unchanged.
  if (cmmSessionAdd(aSession) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  aSession->mOwner = aOwner;
  aSession->mLink = nullptr;
  aSession->mCounterpartID = 0;
  aSession->mBaseVersion = 0;
  aSession->mModuleVersion = 0;
  aSession->mModuleID = aModuleID;
  return ACI_SUCCESS;
}

ACI_RC cmiRemoveSession(cmiSession* aSession) {
  // Session id 0 is treated as not added, and cmmSessionRemove is not called.
  if (aSession->mSessionID == 0) {
    CM_SET_ERROR(sSource, cmERR_SESSION_NOT_ADDED);
    return ACI_FAILURE;
  }
  return cmmSessionRemove(aSession);
}

ACI_RC cmiSetLinkForSession(cmiSession* aSession, cmnLink* aLink) {
  // A null link detaches even when no link was attached.
  if (aLink == nullptr) {
    aSession->mLink = nullptr;
    return ACI_SUCCESS;
  }
  // The current link must be detached first; attaching the same link twice also fails.
  if (aSession->mLink != nullptr) {
    CM_SET_ERROR(sSource, cmERR_LINK_ALREADY_REGISTERED);
    return ACI_FAILURE;
  }
  if (aLink->mType != CMN_LINK_TYPE_PEER_SERVER && aLink->mType != CMN_LINK_TYPE_PEER_CLIENT) {
    CM_SET_ERROR(sSource, cmERR_INVALID_LINK_TYPE);
    return ACI_FAILURE;
  }
  aSession->mLink = aLink;
  return ACI_SUCCESS;
}

// Hands back the attached link, which is null when none is attached.
ACI_RC cmiGetLinkForSession(cmiSession* aSession, cmnLink** aLink) {
  *aLink = aSession->mLink;
  return ACI_SUCCESS;
}
