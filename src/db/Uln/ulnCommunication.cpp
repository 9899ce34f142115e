// Seam of the protocol exchange: see ulnCommunication.h.
#include "ulnCommunication.h"

#include "ulnError.h"
#include "ulnFnContext.h"

namespace {

acp_sint32_t sNotYet(ulnFnContext* aFnContext, const acp_char_t* aName) {
  (void)ulnError(aFnContext, ulnErrorCode_InvalidProtocol, aName);
  return -1;
}

}  // namespace

acp_sint32_t ulnInitializeProtocolContext(ulnFnContext* aFnContext, ulnPtContext* aPtContext) {
  (void)aFnContext;
  aPtContext->mNeedReadProtocol = 0;
  aPtContext->mNeedFlush = 0;
  return 0;
}

acp_sint32_t ulnWriteProtocol(ulnFnContext* aFnContext, ulnPtContext* aPtContext, ulnPacket* aPacket) {
  (void)aPtContext;
  (void)aPacket;
  return sNotYet(aFnContext, "ulnWriteProtocol");
}

acp_sint32_t ulnFlushProtocol(ulnFnContext* aFnContext, ulnPtContext* aPtContext) {
  (void)aPtContext;
  return sNotYet(aFnContext, "ulnFlushProtocol");
}

acp_sint32_t ulnReadProtocol(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_time_t aTimeout) {
  (void)aPtContext;
  (void)aTimeout;
  return sNotYet(aFnContext, "ulnReadProtocol");
}

acp_sint32_t ulnFlushAndReadProtocol(ulnFnContext* aFnContext, ulnPtContext* aPtContext, acp_time_t aTimeout) {
  if (ulnFlushProtocol(aFnContext, aPtContext) != 0) {
    return -1;
  }
  return ulnReadProtocol(aFnContext, aPtContext, aTimeout);
}

acp_sint32_t ulnFinalizeProtocolContext(ulnFnContext* aFnContext, ulnPtContext* aPtContext) {
  (void)aFnContext;
  aPtContext->mNeedReadProtocol = 0;
  aPtContext->mNeedFlush = 0;
  return 0;
}
