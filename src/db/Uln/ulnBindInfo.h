// Bind information of a descriptor record: what a parameter was last sent
// to the server as. Built before each execution (ulnBind.h); the descriptor
// layer initialises it and marks it unsent when the application changes a
// record.
#ifndef ULN_BIND_INFO_H
#define ULN_BIND_INFO_H

#include "acpTypes.h"
#include "ulnTypes.h"

struct ulnFnContext;
struct ulnDescRec;
struct ulnCharSet;

// Appends one value of a parameter in its wire form to the statement's
// chunk (the parameter builders of ulnParamDataIn.h have this shape).
typedef acp_sint32_t (*ulnParamDataInBuildAnyFunc)(ulnFnContext* aFnContext, ulnDescRec* aDescRecApd,
                                                   ulnDescRec* aDescRecIpd, void* aUserDataPtr,
                                                   acp_sint32_t aUserOctetLength, acp_uint32_t aRowNo,
                                                   acp_uint8_t* aReserved, ulnCharSet* aCharSet);

struct ulnBindInfo {
  acp_uint32_t mType;       // MTYPE sent; ULN_MTYPE_MAX when nothing was sent
  acp_sint32_t mPrecision;
  acp_sint32_t mScale;
  acp_uint32_t mLanguage;
  acp_uint32_t mInOutType;  // 1, 2, 3; 4 initially
  acp_uint8_t mArguments;
  ulnParamDataInBuildAnyFunc mParamDataInBuildAnyFunc;  // the builder of the (C type, MTYPE) pair
};

inline void ulnBindInfoInitialize(ulnBindInfo* aBindInfo) {
  aBindInfo->mType = ULN_MTYPE_MAX;
  aBindInfo->mPrecision = 0;
  aBindInfo->mScale = 0;
  aBindInfo->mLanguage = 0;
  aBindInfo->mInOutType = 4;
  aBindInfo->mArguments = 0;
  aBindInfo->mParamDataInBuildAnyFunc = nullptr;
}
inline void ulnBindInfoSetType(ulnBindInfo* aBindInfo, acp_uint32_t aType) { aBindInfo->mType = aType; }
inline acp_uint32_t ulnBindInfoGetType(const ulnBindInfo* aBindInfo) { return aBindInfo->mType; }

#endif  // ULN_BIND_INFO_H
