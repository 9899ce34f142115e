// Bind information of a descriptor record: what a parameter was last sent
// to the server as. Built before each execution (ulnBind.h); the descriptor
// layer initialises it and marks it unsent when the application changes a
// record.
#ifndef ULN_BIND_INFO_H
#define ULN_BIND_INFO_H

#include "acpTypes.h"
#include "ulnTypes.h"

struct ulnFnContext;

// Writes one value of a parameter onto the wire (the conversion layer's
// parameter builders have this shape).
typedef acp_sint32_t (*ulnParamDataInBuildAnyFunc)(ulnFnContext* aFnContext, void* aDescRecApd,
                                                   void* aDescRecIpd, void* aUserDataPtr,
                                                   acp_sint32_t aUserOctetLength, acp_uint32_t aRowNo,
                                                   void* aOutValue);

struct ulnBindInfo {
  acp_uint32_t mType;       // MTYPE sent; ULN_MTYPE_MAX when nothing was sent
  acp_sint32_t mPrecision;
  acp_sint32_t mScale;
  acp_uint32_t mLanguage;
  acp_uint32_t mInOutType;  // 1, 2, 3; 4 initially
  acp_uint8_t mArguments;
  ulnParamDataInBuildAnyFunc mParamDataInBuildAnyFunc;
  acp_uint32_t mParamDataInBuildAnyFuncID;  // index into the builder array
};

inline void ulnBindInfoInitialize(ulnBindInfo* aBindInfo) {
  aBindInfo->mType = ULN_MTYPE_MAX;
  aBindInfo->mPrecision = 0;
  aBindInfo->mScale = 0;
  aBindInfo->mLanguage = 0;
  aBindInfo->mInOutType = 4;
  aBindInfo->mArguments = 0;
  aBindInfo->mParamDataInBuildAnyFunc = nullptr;
  aBindInfo->mParamDataInBuildAnyFuncID = 0;
}
inline void ulnBindInfoSetType(ulnBindInfo* aBindInfo, acp_uint32_t aType) { aBindInfo->mType = aType; }
inline acp_uint32_t ulnBindInfoGetType(const ulnBindInfo* aBindInfo) { return aBindInfo->mType; }

#endif  // ULN_BIND_INFO_H
