// Refused connection attributes: see ulnConnAttribute.h.
#include "ulnConnAttribute.h"

#include "acpMem.h"
#include "ulnDbc.h"
#include "ulnError.h"
#include "ulnFnContext.h"

namespace {

constexpr acp_uint32_t kInitialIds = 8;

acp_sint32_t sHas(const acp_sint32_t* aArr, acp_uint32_t aCnt, acp_sint32_t aId) {
  for (acp_uint32_t i = 0; i < aCnt; i++) {
    if (aArr[i] == aId) {
      return 0;
    }
  }
  return -1;
}

acp_sint32_t sAdd(ulnConnAttrArr* aAll, acp_sint32_t** aArr, acp_uint32_t* aCnt, acp_uint32_t* aSize,
                  acp_sint32_t aId) {
  if (sHas(*aArr, *aCnt, aId) == 0) {
    return 0;
  }
  if ((*aCnt + 1) * sizeof(acp_sint32_t) > *aSize) {
    acp_uint32_t sNewSize = (*aSize == 0) ? kInitialIds * sizeof(acp_sint32_t) : *aSize * 2;
    void* sBlock = *aArr;
    if (acpMemRealloc(&sBlock, sNewSize) != ACP_RC_SUCCESS) {
      ulnConnAttrArrFinal(aAll);
      return -1;
    }
    *aArr = static_cast<acp_sint32_t*>(sBlock);
    *aSize = sNewSize;
  }
  (*aArr)[(*aCnt)++] = aId;
  return 0;
}

}  // namespace

void ulnConnAttrArrInit(ulnConnAttrArr* aArr) { *aArr = ulnConnAttrArr{}; }

void ulnConnAttrArrReInit(ulnConnAttrArr* aArr) {
  aArr->mCnt = 0;
  aArr->mPropCnt = 0;
}

void ulnConnAttrArrFinal(ulnConnAttrArr* aArr) {
  acpMemFree(aArr->mArr);
  acpMemFree(aArr->mPropArr);
  ulnConnAttrArrInit(aArr);
}

acp_sint32_t ulnConnAttrArrAddId(ulnConnAttrArr* aArr, acp_sint32_t aId) {
  return sAdd(aArr, &aArr->mArr, &aArr->mCnt, &aArr->mSize, aId);
}

acp_sint32_t ulnConnAttrArrAddPropertyId(ulnConnAttrArr* aArr, acp_sint32_t aPropertyId) {
  return sAdd(aArr, &aArr->mPropArr, &aArr->mPropCnt, &aArr->mPropSize, aPropertyId);
}

acp_sint32_t ulnConnAttrArrHasId(ulnConnAttrArr* aArr, acp_sint32_t aId) {
  return sHas(aArr->mArr, aArr->mCnt, aId);
}

acp_sint32_t ulnConnAttrArrHasPropertyId(ulnConnAttrArr* aArr, acp_sint32_t aPropertyId) {
  return sHas(aArr->mPropArr, aArr->mPropCnt, aPropertyId);
}

acp_sint32_t ulnSetConnectAttrOff(ulnFnContext* aFnContext, ulnDbc* aDbc, acp_sint32_t aPropertyId) {
  ulnConnAttrArr* sArr = &aDbc->mUnsupportedProperties;
  acp_sint32_t sResult = 0;
  switch (aPropertyId) {
    case ULN_PROPERTY_LOB_CACHE_THRESHOLD:
      aDbc->mLobCacheThreshold = 0;
      sResult = ulnConnAttrArrAddId(sArr, ULN_CONN_ATTR_LOB_CACHE_THRESHOLD);
      break;
    case ULN_PROPERTY_ISOLATION_LEVEL:
      aDbc->mTxnIsolation = 0;
      sResult = ulnConnAttrArrAddId(sArr, ULN_CONN_ATTR_TXN_ISOLATION);
      break;
    case ULN_PROPERTY_30:
      break;
    default:
      (void)ulnError(aFnContext, ulnErrorCode_IncompatibleProperty, "UNKNOWN");
      return -1;
  }
  if (sResult == 0) {
    sResult = ulnConnAttrArrAddPropertyId(sArr, aPropertyId);
  }
  if (sResult != 0) {
    (void)ulnError(aFnContext, ulnErrorCode_MemoryAllocError, "ulnSetConnectAttrOff");
    return -1;
  }
  return 0;
}
