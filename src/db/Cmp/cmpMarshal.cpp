// The field-kind driven marshal loop shared by the base, db and rp modules.
#include "cmpMarshal.h"

#include "cmbBlockCodec.h"
#include "cmbError.h"

namespace {

// Reinterprets the bytes at aArg + mOffset as the member, so the type each kind selects must match
// the member that the table's offsetof names.
template <typename T>
T* sMember(void* aArg, const cmpField* aField) {
  return reinterpret_cast<T*>(static_cast<acp_uint8_t*>(aArg) + aField->mOffset);
}

// Only the Variable, Collection and Any writers get aRemain, the resume point of a value split
// across blocks. An unlisted kind returns -1 without setting an error here.
ACI_RC sWriteField(cmbBlock* aBlock, void* aArg, const cmpField* aField, acp_uint32_t* aRemain,
                   acp_bool_t* aComplete) {
  switch (aField->mKind) {
    case CMP_FIELD_KIND_UCHAR:
      return cmbBlockWriteUChar(aBlock, *sMember<acp_uint8_t>(aArg, aField), aComplete);
    case CMP_FIELD_KIND_USHORT:
      return cmbBlockWriteUShort(aBlock, *sMember<acp_uint16_t>(aArg, aField), aComplete);
    case CMP_FIELD_KIND_UINT:
      return cmbBlockWriteUInt(aBlock, *sMember<acp_uint32_t>(aArg, aField), aComplete);
    case CMP_FIELD_KIND_SINT:
      return cmbBlockWriteSInt(aBlock, *sMember<acp_sint32_t>(aArg, aField), aComplete);
    case CMP_FIELD_KIND_ULONG:
      return cmbBlockWriteULong(aBlock, *sMember<acp_uint64_t>(aArg, aField), aComplete);
    case CMP_FIELD_KIND_SLONG:
      return cmbBlockWriteSLong(aBlock, *sMember<acp_sint64_t>(aArg, aField), aComplete);
    case CMP_FIELD_KIND_VARIABLE:
      return cmbBlockWriteVariable(aBlock, sMember<cmtVariable>(aArg, aField), aRemain, aComplete);
    case CMP_FIELD_KIND_COLLECTION:
      return cmbBlockWriteCollection(aBlock, sMember<cmtCollection>(aArg, aField), aRemain, aComplete);
    case CMP_FIELD_KIND_ANY:
      return cmbBlockWriteAny(aBlock, sMember<cmtAny>(aArg, aField), aRemain, aComplete);
  }
  return ACI_FAILURE;
}

// No resume counter is passed to readers; an unlisted kind returns -1 without setting an error
// here.
ACI_RC sReadField(cmbBlock* aBlock, void* aArg, const cmpField* aField, acp_bool_t* aComplete) {
  switch (aField->mKind) {
    case CMP_FIELD_KIND_UCHAR:
      return cmbBlockReadUChar(aBlock, sMember<acp_uint8_t>(aArg, aField), aComplete);
    case CMP_FIELD_KIND_USHORT:
      return cmbBlockReadUShort(aBlock, sMember<acp_uint16_t>(aArg, aField), aComplete);
    case CMP_FIELD_KIND_UINT:
      return cmbBlockReadUInt(aBlock, sMember<acp_uint32_t>(aArg, aField), aComplete);
    case CMP_FIELD_KIND_SINT:
      return cmbBlockReadSInt(aBlock, sMember<acp_sint32_t>(aArg, aField), aComplete);
    case CMP_FIELD_KIND_ULONG:
      return cmbBlockReadULong(aBlock, sMember<acp_uint64_t>(aArg, aField), aComplete);
    case CMP_FIELD_KIND_SLONG:
      return cmbBlockReadSLong(aBlock, sMember<acp_sint64_t>(aArg, aField), aComplete);
    case CMP_FIELD_KIND_VARIABLE:
      return cmbBlockReadVariable(aBlock, sMember<cmtVariable>(aArg, aField), aComplete);
    case CMP_FIELD_KIND_COLLECTION:
      return cmbBlockReadCollection(aBlock, sMember<cmtCollection>(aArg, aField), aComplete);
    case CMP_FIELD_KIND_ANY:
      return cmbBlockReadAny(aBlock, sMember<cmtAny>(aArg, aField), aComplete);
  }
  return ACI_FAILURE;
}

template <typename Move>
ACI_RC sMarshal(const acp_char_t* aSource, const cmpFieldList* aList, cmpMarshalState* aState, Move aMove) {
  // mStep 0 marks a fresh operation, and the loop leaves mStep at 0 when all fields are done, so
  // the same state object starts the next operation without a reset.
  if (aState->mStep == 0) {
    aState->mStep = aList->mCount;
  }
  CM_ASSERT(aSource, aState->mStep <= aList->mCount, "0");
  while (aState->mStep > 0) {
    acp_bool_t sComplete = ACP_FALSE;
    // mStep counts the fields still to move, so the index is mCount - mStep. With three fields,
    // mStep 3, 2 and 1 select indexes 0, 1 and 2.
    if (aMove(&aList->mFields[aList->mCount - aState->mStep], &sComplete) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    // A field that needs more block space ends this call with success and mStep untouched, so the
    // next call retries the same field with the same state.
    if (sComplete == ACP_FALSE) {
      return ACI_SUCCESS;
    }
    aState->mStep--;
  }
  return ACI_SUCCESS;
}

// Record order of the members with resources: the wire order, except
// where a record lays its fixed-size members elsewhere, which never moves
// a Variable, Collection or Any relative to another one.
template <typename Apply>
ACI_RC sEachResource(void* aArg, const cmpFieldList* aList, Apply aApply) {
  // Fixed-size kinds fall through untouched; only Variable, Collection and Any members reach
  // aApply.
  for (acp_uint32_t i = 0; i < aList->mCount; i++) {
    const cmpField* sField = &aList->mFields[i];
    ACI_RC sRC = ACI_SUCCESS;
    switch (sField->mKind) {
      case CMP_FIELD_KIND_VARIABLE:
        sRC = aApply(sMember<cmtVariable>(aArg, sField));
        break;
      case CMP_FIELD_KIND_COLLECTION:
        sRC = aApply(sMember<cmtCollection>(aArg, sField));
        break;
      case CMP_FIELD_KIND_ANY:
        sRC = aApply(sMember<cmtAny>(aArg, sField));
        break;
      default:
        break;
    }
    // Stops at the first failure. Members before it stay initialized (or finalized), and those
    // after it are not visited.
    if (sRC != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
  }
  return ACI_SUCCESS;
}

// The overload is picked by member pointer type, so sEachResource calls the matching type's
// initialize for each resource kind.
struct sInitialize {
  ACI_RC operator()(cmtVariable* aValue) const { return cmtVariableInitialize(aValue); }
  ACI_RC operator()(cmtCollection* aValue) const { return cmtCollectionInitialize(aValue); }
  ACI_RC operator()(cmtAny* aValue) const { return cmtAnyInitialize(aValue); }
};
// Same dispatch as sInitialize, calling the matching finalize.
struct sFinalize {
  ACI_RC operator()(cmtVariable* aValue) const { return cmtVariableFinalize(aValue); }
  ACI_RC operator()(cmtCollection* aValue) const { return cmtCollectionFinalize(aValue); }
  ACI_RC operator()(cmtAny* aValue) const { return cmtAnyFinalize(aValue); }
};

}  // namespace

ACI_RC cmpMarshalWrite(const acp_char_t* aSource, cmbBlock* aBlock, void* aArg, const cmpFieldList* aList,
                       cmpMarshalState* aState) {
  // The lambda captures by reference, so each field writer advances the caller's own
  // aState->mRemain.
  return sMarshal(aSource, aList, aState, [&](const cmpField* aField, acp_bool_t* aComplete) {
    return sWriteField(aBlock, aArg, aField, &aState->mRemain, aComplete);
  });
}

ACI_RC cmpMarshalRead(const acp_char_t* aSource, cmbBlock* aBlock, void* aArg, const cmpFieldList* aList,
                      cmpMarshalState* aState) {
  // Reading never touches mRemain, so aState's mRemain is left as it was.
  return sMarshal(aSource, aList, aState, [&](const cmpField* aField, acp_bool_t* aComplete) {
    return sReadField(aBlock, aArg, aField, aComplete);
  });
}

ACI_RC cmpArgInitializeFields(void* aArg, const cmpFieldList* aList) {
  return sEachResource(aArg, aList, sInitialize());
}

ACI_RC cmpArgFinalizeFields(void* aArg, const cmpFieldList* aList) { return sEachResource(aArg, aList, sFinalize()); }
