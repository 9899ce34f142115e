// The base module's callbacks and replies: the accepting side of a
// handshake answers with the versions both sides agree to, or with a base
// Error operation carrying the reason.
#include <cstring>

#include "cmbError.h"
#include "cmi.h"
#include "cmpModule.h"

namespace {

constexpr const acp_char_t* sSource = "src/cm/cmp/cmpBASE";

// Most characters of an error message sent in a base Error operation.
constexpr acp_uint32_t sErrorMessageMax = 2048;

// Caps a peer's version at the local limit; it is used for both the base and the module version.
acp_uint8_t sMin(acp_uint8_t aLeft, acp_uint8_t aRight) { return aLeft < aRight ? aLeft : aRight; }

// The flush runs only after a successful write; a write failure returns -1 with nothing flushed.
ACI_RC sSendAndFlush(cmiProtocolContext* aCtx, cmiProtocol* aProtocol) {
  if (cmiWriteProtocol(aCtx, aProtocol) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  return cmiFlushProtocol(aCtx, ACP_TRUE);
}

}  // namespace

// Builds the reply on the stack without cmiInitializeProtocol. The handshake record holds only
// bytes, so cmpArgNULL as finalizer has nothing to release.
ACI_RC answerHandshake(cmiProtocolContext* aCtx, acp_uint8_t aBaseVersion, acp_uint8_t aModuleID,
                       acp_uint8_t aModuleVersion) {
  cmiProtocol sProtocol;
  sProtocol.mOpID = CMP_OP_BASE_Handshake;
  sProtocol.mFinalizeFunction = cmpArgNULL;
  sProtocol.mArg.mBASEHandshake.mBaseVersion = aBaseVersion;
  sProtocol.mArg.mBASEHandshake.mModuleID = aModuleID;
  sProtocol.mArg.mBASEHandshake.mModuleVersion = aModuleVersion;
  return sSendAndFlush(aCtx, &sProtocol);
}

ACI_RC answerError(cmiProtocolContext* aCtx) {
  const acp_uint32_t sCode = aciGetErrorCode();
  const acp_char_t* sMessage = aciGetErrorMsg(sCode);
  cmiProtocol sProtocol;
  sProtocol.mOpID = CMP_OP_BASE_Error;
  sProtocol.mFinalizeFunction = cmpArgNULL;
  // Initializes the Error record before any member is set; a failure returns -1 and nothing is
  // sent.
  if (cmiInitializeProtocol(&sProtocol, &gCmpModuleClientBASE, CMP_OP_BASE_Error) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  sProtocol.mArg.mBASEError.mErrorCode = sCode;
  if (sMessage != nullptr && sMessage[0] != '\0') {
    // The length is capped at 2048 characters, so a 3000-character message is sent as its first
    // 2048. The terminating zero is never counted.
    const acp_uint32_t sLength = static_cast<acp_uint32_t>(strnlen(sMessage, sErrorMessageMax));
    if (cmtVariableSetData(&sProtocol.mArg.mBASEError.mErrorMessage,
                           reinterpret_cast<acp_uint8_t*>(const_cast<acp_char_t*>(sMessage)),
                           sLength) != ACI_SUCCESS) {
      (void)cmiFinalizeProtocol(&sProtocol);
      return ACI_FAILURE;
    }
  }
  return sSendAndFlush(aCtx, &sProtocol);  // cmiWriteProtocol finalizes the record
}

ACI_RC cmpCallbackBASEHandshake(cmiProtocolContext* aCtx, cmiProtocol* aProtocol, void* aUserData,
                                void* aCallerArg) {
  (void)aUserData;
  (void)aCallerArg;
  const cmpArgBASEHandshake* sArg = &aProtocol->mArg.mBASEHandshake;
  cmiSession* sSession = aCtx->mSession;
  // With a session, only the session's own module id is accepted; before one exists, either the DB
  // or the RP module is.
  const bool sKnown = sSession != nullptr ? sArg->mModuleID == sSession->mModuleID
                                          : sArg->mModuleID == CMP_MODULE_DB || sArg->mModuleID == CMP_MODULE_RP;
  // An unknown id is answered with a base Error carrying cmERR_INVALID_MODULE. The return value is
  // answerError's, so a rejection that is sent successfully yields 0.
  if (!sKnown) {
    CM_SET_ERROR(sSource, cmERR_INVALID_MODULE);
    return answerError(aCtx);
  }
  // Each version is the lower of the peer's and one below the local module's mModuleVersion. With
  // a local value of 4, a peer offering 5 gets 3 and a peer offering 2 gets 2.
  const acp_uint8_t sBaseVersion =
      sMin(sArg->mBaseVersion, static_cast<acp_uint8_t>(gCmpModuleClientBASE.mModuleVersion - 1));
  const acp_uint8_t sModuleVersion =
      sMin(sArg->mModuleVersion, static_cast<acp_uint8_t>(gCmpModuleClient[sArg->mModuleID]->mModuleVersion - 1));
  // The agreed versions are stored only on an existing session; without one they are only sent
  // back.
  if (sSession != nullptr) {
    sSession->mBaseVersion = sBaseVersion;
    sSession->mModuleVersion = sModuleVersion;
  }
  return answerHandshake(aCtx, sBaseVersion, sArg->mModuleID, sModuleVersion);
}

ACI_RC cmpCallbackBASEError(cmiProtocolContext* aCtx, cmiProtocol* aProtocol, void* aUserData, void* aCallerArg) {
  (void)aCtx;
  (void)aProtocol;
  (void)aUserData;
  (void)aCallerArg;
  // This side never asks for a base Error; receiving one is a program error.
  CM_ASSERT(sSource, 0, "0");
  return ACI_FAILURE;
}
