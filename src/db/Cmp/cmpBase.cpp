// The base module's operations (handshake and error) and the db results
// that carry no fields.
#include "cmbBlockCodec.h"
#include "cmbError.h"
#include "cmpModule.h"

namespace {

constexpr const acp_char_t* sSource = "src/cm/cmp/cmpBASE";

// Runs the field steps of one operation: aField(k) moves field k (1-based)
// and reports completion; the shape every marshal function shares.
template <typename Field>
ACI_RC sMarshal(cmpMarshalState* aState, acp_uint32_t aFieldCount, Field aField) {
  if (aState->mStep == 0) {
    aState->mStep = aFieldCount;
  }
  CM_ASSERT(sSource, aState->mStep <= aFieldCount, "0");
  while (aState->mStep > 0) {
    acp_bool_t sComplete = ACP_FALSE;
    if (aField(aFieldCount - aState->mStep + 1, &sComplete) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    if (sComplete == ACP_FALSE) {
      return ACI_SUCCESS;
    }
    aState->mStep--;
  }
  return ACI_SUCCESS;
}

}  // namespace

ACI_RC cmpReadBASEError(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState) {
  cmpArgBASEError* sArg = &aProtocol->mArg.mBASEError;
  return sMarshal(aMarshalState, 2, [&](acp_uint32_t aField, acp_bool_t* aComplete) {
    return aField == 1 ? cmbBlockReadUInt(aBlock, &sArg->mErrorCode, aComplete)
                       : cmbBlockReadVariable(aBlock, &sArg->mErrorMessage, aComplete);
  });
}

ACI_RC cmpWriteBASEError(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState) {
  cmpArgBASEError* sArg = &aProtocol->mArg.mBASEError;
  return sMarshal(aMarshalState, 2, [&](acp_uint32_t aField, acp_bool_t* aComplete) {
    return aField == 1 ? cmbBlockWriteUInt(aBlock, sArg->mErrorCode, aComplete)
                       : cmbBlockWriteVariable(aBlock, &sArg->mErrorMessage, &aMarshalState->mRemain, aComplete);
  });
}

ACI_RC cmpReadBASEHandshake(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState) {
  cmpArgBASEHandshake* sArg = &aProtocol->mArg.mBASEHandshake;
  acp_uint8_t* const sFields[] = {&sArg->mBaseVersion, &sArg->mModuleID, &sArg->mModuleVersion};
  return sMarshal(aMarshalState, 3, [&](acp_uint32_t aField, acp_bool_t* aComplete) {
    return cmbBlockReadUChar(aBlock, sFields[aField - 1], aComplete);
  });
}

ACI_RC cmpWriteBASEHandshake(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState) {
  cmpArgBASEHandshake* sArg = &aProtocol->mArg.mBASEHandshake;
  const acp_uint8_t sFields[] = {sArg->mBaseVersion, sArg->mModuleID, sArg->mModuleVersion};
  return sMarshal(aMarshalState, 3, [&](acp_uint32_t aField, acp_bool_t* aComplete) {
    return cmbBlockWriteUChar(aBlock, sFields[aField - 1], aComplete);
  });
}

ACI_RC cmpArgInitializeBASEError(cmiProtocol* aProtocol) {
  return cmtVariableInitialize(&aProtocol->mArg.mBASEError.mErrorMessage);
}

ACI_RC cmpArgFinalizeBASEError(cmiProtocol* aProtocol) {
  return cmtVariableFinalize(&aProtocol->mArg.mBASEError.mErrorMessage);
}

#define CMP_DB_FIELDLESS(aName)                                                                       \
  ACI_RC cmpRead##aName(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState) {  \
    (void)aBlock;                                                                                    \
    (void)aProtocol;                                                                                 \
    (void)aMarshalState;                                                                             \
    return ACI_SUCCESS;                                                                              \
  }                                                                                                  \
  ACI_RC cmpWrite##aName(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState) { \
    (void)aBlock;                                                                                    \
    (void)aProtocol;                                                                                 \
    (void)aMarshalState;                                                                             \
    return ACI_SUCCESS;                                                                              \
  }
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
