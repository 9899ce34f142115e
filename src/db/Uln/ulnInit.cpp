// Client start and stop, and the protocol callback registry: see ulnInit.h.
#include "ulnInit.h"

#include "ulnCancel.h"
#include "ulnExecute.h"
#include "ulnFetch.h"
#include "ulnLob.h"
#include "ulnParamData.h"
#include "ulnTransaction.h"

#include "ulnDescribe.h"
#include "ulnPrepare.h"

#include "aceAssert.h"
#include "acpInit.h"
#include "acpThr.h"
#include "mtcc.h"
#include "mtcl.h"
#include "ulnCommunication.h"
#include "ulnConnect.h"
#include "ulnDbc.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulnProperties.h"
#include "ulnTraceLog.h"
#include "ulxConnection.h"
#include "ulxProtocol.h"

#define ULN_SOURCE "src/ul/uln/ulnInit"

namespace {

// Every entry point runs acpThrOnce before sLock, so the mutex is created exactly once before its
// first use.
acp_thr_once_t gUlnInitOnce = ACP_THR_ONCE_INITIALIZER;
acp_thr_mutex_t gUlnInitMutex;
// 0 means not started or fully stopped, and a positive value counts nested starts. -1 is a final
// failed state that both start and stop refuse.
acp_sint32_t gUlnInitCount = 0;

constexpr const acp_char_t* kDefaultLanguage = "US7ASCII";

// A lock or unlock failure is asserted, not returned.
void sLock() { ULN_ASSERT(acpThrMutexLock(&gUlnInitMutex) == ACP_RC_SUCCESS); }
void sUnlock() { ULN_ASSERT(acpThrMutexUnlock(&gUlnInitMutex) == ACP_RC_SUCCESS); }

// The steps run in order: communication layer, language module, NLS module, config file, protocol
// callbacks, trace log. The first failure returns -1 at once and leaves the earlier steps in
// place.
acp_sint32_t sFirstStart() {
  if (cmiInitialize(static_cast<acp_uint32_t>(-1)) != ACI_SUCCESS) {
    return -1;
  }
  if (mtlInitialize(kDefaultLanguage, ACP_TRUE) != 0) {
    return -1;
  }
  const mtlModule* sModule = nullptr;
  // 8 is the length of the kDefaultLanguage name.
  if (mtlModuleByName(&sModule, kDefaultLanguage, 8) != 0) {
    return -1;
  }
  ulnSetNlsModuleForUT(sModule);
  ulnConfigFileLoad();
  // Every table entry is registered for the DB module, so each op id has a handler before any
  // connection exists.
  for (const ulnCallbackEntry& sEntry : gUlnCallbackTable) {
    if (cmiSetCallback(CMP_MODULE_DB, sEntry.mOpID, sEntry.mCallback) != ACI_SUCCESS) {
      return -1;
    }
  }
  ulnInitTraceLog();
  return 0;
}

}  // namespace

void ulnInitializeOnce() {
  // The count is reset only here, by the once guard.
  ULN_ASSERT(acpThrMutexCreate(&gUlnInitMutex, ACP_THR_MUTEX_DEFAULT) == ACP_RC_SUCCESS);
  gUlnInitCount = 0;
}

acp_sint32_t ulnInitialize() {
  // acpInitialize runs on every call, whatever the count; ulnFinalize calls acpFinalize on its
  // success path.
  ULN_ASSERT(acpInitialize() == ACP_RC_SUCCESS);
  acpThrOnce(&gUlnInitOnce, ulnInitializeOnce);
  sLock();
  acp_sint32_t sResult = 0;
  // Once failed, the count stays -1 and every later start fails.
  if (gUlnInitCount < 0) {
    gUlnInitCount = -1;
    sResult = -1;
  } else if (gUlnInitCount > 0) {
    // A nested start only counts; no setup is repeated.
    gUlnInitCount++;
  } else if (sFirstStart() != 0) {
    // Nothing that was set up is undone: the failure is final.
    gUlnInitCount = -1;
    sResult = -1;
  } else {
    gUlnInitCount = 1;
  }
  sUnlock();
  return sResult;
}

acp_sint32_t ulnFinalize() {
  acpThrOnce(&gUlnInitOnce, ulnInitializeOnce);
  sLock();
  // A stop without a matching start puts the client into the failed state.
  if (gUlnInitCount <= 0) {
    gUlnInitCount = -1;
    sUnlock();
    return -1;
  }
  gUlnInitCount--;
  // Teardown runs only when the last start is stopped, in roughly the reverse order of
  // sFirstStart.
  if (gUlnInitCount == 0) {
    ulnFinalTraceLog();
    ulnConfigFileUnLoad();
    // When mtlFinalize fails, cmiFinalize is skipped, and the count goes to -1.
    if (mtlFinalize() != 0 || cmiFinalize() != ACI_SUCCESS) {
      gUlnInitCount = -1;
      sUnlock();
      return -1;
    }
  }
  sUnlock();
  // Reached only on success; the failing paths return before acpFinalize.
  ULN_ASSERT(acpFinalize() == ACP_RC_SUCCESS);
  return 0;
}

// Leaves the init count untouched.
acp_sint32_t ulnDestroy() {
  mtcDestroyForClient();
  (void)cmiDestroy();
  return 0;
}

acp_sint32_t ulnLoadOpenedXaConnections2APRE() { return ulxXaRegisterOpenedConnections2APRE(); }

// The count is read under the init lock so a concurrent start or stop is not seen halfway.
acp_sint32_t ulnGetInitCount() {
  acpThrOnce(&gUlnInitOnce, ulnInitializeOnce);
  sLock();
  acp_sint32_t sCount = gUlnInitCount;
  sUnlock();
  return sCount;
}

// Placeholder handler: it reports an invalid protocol error naming the first table entry with the
// received op id, or its own name when none matches.
ACI_RC ulnCallbackNotYetBuilt(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                              void* aUserContext) {
  (void)aServiceSession;
  const acp_char_t* sName = "ulnCallbackNotYetBuilt";
  for (const ulnCallbackEntry& sEntry : gUlnCallbackTable) {
    if (sEntry.mOpID == aProtocol->mOpID) {
      sName = sEntry.mName;
      break;
    }
  }
  (void)ulnError(static_cast<ulnFnContext*>(aUserContext), ulnErrorCode_InvalidProtocol, sName);
  // The read cursor moves to the end of the block, so the rest of the message is not parsed. The
  // error travels through the function context, and ACI_SUCCESS is returned.
  aPtContext->mReadBlock->mCursor = aPtContext->mReadBlock->mDataSize;
  return ACI_SUCCESS;
}

// Counts the table entries whose handler is still the placeholder.
acp_uint32_t ulnCallbackCountNotYetBuilt() {
  acp_uint32_t sCount = 0;
  for (const ulnCallbackEntry& sEntry : gUlnCallbackTable) {
    if (sEntry.mCallback == ulnCallbackNotYetBuilt) {
      sCount++;
    }
  }
  return sCount;
}

// A free-result reply needs no handling and is accepted as is.
ACI_RC ulnCallbackFreeResult(cmiProtocolContext* aPtContext, cmiProtocol* aProtocol, void* aServiceSession,
                             void* aUserContext) {
  (void)aPtContext;
  (void)aProtocol;
  (void)aServiceSession;
  (void)aUserContext;
  return ACI_SUCCESS;
}

// In the order they are registered at the first start.
const ulnCallbackEntry gUlnCallbackTable[ULN_CALLBACK_COUNT] = {
    {CMP_OP_DB_Message, ulnCallbackMessage, "ulnCallbackMessage"},
    {CMP_OP_DB_ErrorResult, ulnCallbackErrorResult, "ulnCallbackErrorResult"},
    {CMP_OP_DB_PrepareResult, ulnCallbackPrepareResult, "ulnCallbackPrepareResult"},
    {CMP_OP_DB_ColumnInfoGetResult, ulnCallbackColumnInfoGetResult, "ulnCallbackColumnInfoGetResult"},
    {CMP_OP_DB_ColumnInfoGetListResult, ulnCallbackColumnInfoGetListResult, "ulnCallbackColumnInfoGetListResult"},
    {CMP_OP_DB_ColumnInfoSetResult, ulnCallbackColumnInfoSetResult, "ulnCallbackColumnInfoSetResult"},
    {CMP_OP_DB_ParamInfoSetResult, ulnCallbackParamInfoSetResult, "ulnCallbackParamInfoSetResult"},
    {CMP_OP_DB_ParamInfoSetListResult, ulnCallbackParamInfoSetListResult, "ulnCallbackParamInfoSetListResult"},
    {CMP_OP_DB_ParamInfoGetResult, ulnCallbackParamInfoGetResult, "ulnCallbackParamInfoGetResult"},
    {CMP_OP_DB_ParamDataInResult, ulnCallbackParamDataInResult, "ulnCallbackParamDataInResult"},
    {CMP_OP_DB_ParamDataOut, ulnCallbackParamDataOut, "ulnCallbackParamDataOut"},
    {CMP_OP_DB_ParamDataOutList, ulnCallbackParamDataOutList, "ulnCallbackParamDataOutList"},
    {CMP_OP_DB_ParamDataInListResult, ulnCallbackParamDataInListResult, "ulnCallbackParamDataInListResult"},
    {CMP_OP_DB_DisconnectResult, ulnCallbackDisconnectResult, "ulnCallbackDisconnectResult"},
    {CMP_OP_DB_PropertySetResult, ulnCallbackDBPropertySetResult, "ulnCallbackDBPropertySetResult"},
    {CMP_OP_DB_PropertyGetResult, ulnCallbackDBPropertyGetResult, "ulnCallbackDBPropertyGetResult"},
    {CMP_OP_DB_FetchMoveResult, ulnCallbackFetchMoveResult, "ulnCallbackFetchMoveResult"},
    {CMP_OP_DB_FetchBeginResult, ulnCallbackFetchBeginResult, "ulnCallbackFetchBeginResult"},
    {CMP_OP_DB_FetchResult, ulnCallbackFetchResult, "ulnCallbackFetchResult"},
    {CMP_OP_DB_FetchListResult, ulnCallbackFetchListResult, "ulnCallbackFetchListResult"},
    {CMP_OP_DB_FetchEndResult, ulnCallbackFetchEndResult, "ulnCallbackFetchEndResult"},
    {CMP_OP_DB_ExecuteResult, ulnCallbackExecuteResult, "ulnCallbackExecuteResult"},
    {CMP_OP_DB_TransactionResult, ulnCallbackTransactionResult, "ulnCallbackTransactionResult"},
    {CMP_OP_DB_FreeResult, ulnCallbackFreeResult, "ulnCallbackFreeResult"},
    {CMP_OP_DB_LobGetSizeResult, ulnCallbackLobGetSizeResult, "ulnCallbackLobGetSizeResult"},
    {CMP_OP_DB_LobPutBeginResult, ulnCallbackDBLobPutBeginResult, "ulnCallbackDBLobPutBeginResult"},
    {CMP_OP_DB_LobPutEndResult, ulnCallbackDBLobPutEndResult, "ulnCallbackDBLobPutEndResult"},
    {CMP_OP_DB_LobGetResult, ulnCallbackLobGetResult, "ulnCallbackLobGetResult"},
    {CMP_OP_DB_LobFreeResult, ulnCallbackLobFreeResult, "ulnCallbackLobFreeResult"},
    {CMP_OP_DB_LobFreeAllResult, ulnCallbackLobFreeAllResult, "ulnCallbackLobFreeAllResult"},
    {CMP_OP_DB_LobTrimResult, ulnCallbackLobTrimResult, "ulnCallbackLobTrimResult"},
    {CMP_OP_DB_PlanGetResult, ulnCallbackPlanGetResult, "ulnCallbackPlanGetResult"},
    {CMP_OP_DB_XaResult, ulxCallbackXaGetResult, "ulxCallbackXaGetResult"},
    {CMP_OP_DB_XaXid, ulxCallbackXaXid, "ulxCallbackXaXid"},
    {CMP_OP_DB_ConnectResult, ulnCallbackDBConnectResult, "ulnCallbackDBConnectResult"},
    {CMP_OP_DB_CancelResult, ulnCallbackCancelResult, "ulnCallbackCancelResult"},
    {CMP_OP_DB_ConnectExResult, ulnCallbackDBConnectExResult, "ulnCallbackDBConnectExResult"},
};
