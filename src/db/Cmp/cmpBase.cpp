// The base module's operations (handshake and error) and the db results
// that carry no fields.
#include <cstddef>

#include "cmpMarshal.h"
#include "cmpModule.h"

namespace {

// Source tag passed as aSource to every marshal call in this file, so the marshal loop's step
// assertion reports against it.
constexpr const acp_char_t* sSource = "src/cm/cmp/cmpBASE";

// Wire order of the base Error operation is the UINT code, then the Variable message. The Variable
// is the record's only member with resources, so it alone is touched by the initialize and
// finalize functions below.
const cmpField sFieldsError[] = {
    {CMP_FIELD_KIND_UINT, offsetof(cmpArgBASEError, mErrorCode)},
    {CMP_FIELD_KIND_VARIABLE, offsetof(cmpArgBASEError, mErrorMessage)},
};
// The handshake travels as three single-byte fields and holds no Variable, Collection or Any, so
// it has no initialize or finalize pair.
const cmpField sFieldsHandshake[] = {
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgBASEHandshake, mBaseVersion)},
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgBASEHandshake, mModuleID)},
    {CMP_FIELD_KIND_UCHAR, offsetof(cmpArgBASEHandshake, mModuleVersion)},
};

}  // namespace

// Entries sit at positions 0 and 1, so CMP_OP_BASE_Error and CMP_OP_BASE_Handshake must index them
// in that order. Any further positions up to CMP_OP_BASE_MAX_VER1 are zero-filled, which means no
// fields.
const cmpFieldList gCmpFieldsBASEClient[CMP_OP_BASE_MAX_VER1] = {{sFieldsError, 2}, {sFieldsHandshake, 3}};

// A two-field run: mStep 2 reads the code and mStep 1 the message. If the message spans blocks,
// the call returns 0 with mStep still 1, and the next call resumes at the message.
ACI_RC cmpReadBASEError(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState) {
  return cmpMarshalRead(sSource, aBlock, &aProtocol->mArg, &gCmpFieldsBASEClient[CMP_OP_BASE_Error], aMarshalState);
}

// The message's partial progress between calls is kept in aMarshalState->mRemain, so the same
// state must be passed back until mStep returns to 0.
ACI_RC cmpWriteBASEError(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState) {
  return cmpMarshalWrite(sSource, aBlock, &aProtocol->mArg, &gCmpFieldsBASEClient[CMP_OP_BASE_Error], aMarshalState);
}

// Each of the three byte fields moves on its own step, and mStep falls from 3 to 0 as they
// complete.
ACI_RC cmpReadBASEHandshake(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState) {
  return cmpMarshalRead(sSource, aBlock, &aProtocol->mArg, &gCmpFieldsBASEClient[CMP_OP_BASE_Handshake],
                        aMarshalState);
}

ACI_RC cmpWriteBASEHandshake(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState) {
  return cmpMarshalWrite(sSource, aBlock, &aProtocol->mArg, &gCmpFieldsBASEClient[CMP_OP_BASE_Handshake],
                         aMarshalState);
}

// Only mErrorMessage is initialized; mErrorCode is left as it was.
ACI_RC cmpArgInitializeBASEError(cmiProtocol* aProtocol) {
  return cmpArgInitializeFields(&aProtocol->mArg, &gCmpFieldsBASEClient[CMP_OP_BASE_Error]);
}

ACI_RC cmpArgFinalizeBASEError(cmiProtocol* aProtocol) {
  return cmpArgFinalizeFields(&aProtocol->mArg, &gCmpFieldsBASEClient[CMP_OP_BASE_Error]);
}

// The operations that have ids but cannot be marshalled fail at once and
// leave the caller's error state as it was.
ACI_RC cmpMarshalDBNull(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState) {
  (void)aBlock;
  (void)aProtocol;
  (void)aMarshalState;
  return ACI_FAILURE;
}

// Replication dummy reads and writes share the null behaviour, so each always returns -1.
ACI_RC cmpReadRPDummy(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState) {
  return cmpMarshalDBNull(aBlock, aProtocol, aMarshalState);
}

ACI_RC cmpWriteRPDummy(cmbBlock* aBlock, cmiProtocol* aProtocol, cmpMarshalState* aMarshalState) {
  return cmpMarshalDBNull(aBlock, aProtocol, aMarshalState);
}

// Generates a read and write pair for a result with no fields. Both return 0 without touching the
// block, the record or the marshal state, so mStep stays 0.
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
