// Test-only stand-in for the fetch matrix, with the few cells the decoding
// and conversion-entry tests use (NULL, CHAR, INTEGER, BIGINT, NUMERIC).
// The product's matrix replaces this unit.
#include <cstring>

#include "ulnConv.h"
#include "ulnDbc.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulnTypes.h"

namespace {

acp_sint32_t sNull(ulnFnContext*, ulnConvBuffer*, ulnColumn*, ulnConvLength* aLength, acp_uint16_t) {
  aLength->mWritten = -1;
  aLength->mTotal = -1;
  return 0;
}

// Text into a character buffer, piece by piece, terminated; 01004 while cut.
acp_sint32_t sCharChar(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                       acp_uint16_t aRow) {
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  const mtlModule* sDb = sDbc != nullptr ? sDbc->mCharsetLangModule : nullptr;
  const mtlModule* sClient = sDbc != nullptr ? sDbc->mClientCharsetLangModule : nullptr;
  if (ulnConvCopyStr(aFnContext, sDb, sClient, aBuffer, aColumn, aColumn->mData,
                     static_cast<acp_uint32_t>(aColumn->mDataLength), aLength) != 0) {
    return -1;
  }
  if (aBuffer->mBuffer != nullptr && aBuffer->mBufferSize > 0) {
    aBuffer->mBuffer[aLength->mWritten] = '\0';
  }
  if (aLength->mWritten < aLength->mTotal) {
    (void)ulnErrorExtended(aFnContext, aRow, aColumn->mColumnNumber, ulnErrorCode_StringRightTruncated);
  }
  return 0;
}

template <typename T>
acp_sint32_t sFixed(ulnFnContext*, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength, acp_uint16_t) {
  T sValue;
  std::memcpy(&sValue, aColumn->mData, sizeof(T));
  std::memcpy(aBuffer->mBuffer, &sValue, sizeof(T));
  aLength->mWritten = aLength->mTotal = static_cast<acp_sint32_t>(sizeof(T));
  return 0;
}

// Fails always: the entry must mark the column.
acp_sint32_t sFail(ulnFnContext* aFnContext, ulnConvBuffer*, ulnColumn* aColumn, ulnConvLength*, acp_uint16_t aRow) {
  (void)ulnErrorExtended(aFnContext, aRow, aColumn->mColumnNumber, ulnErrorCode_InvalidDataValue);
  return -1;
}

}  // namespace

ulnConvFunction ulnConvGetFilter(acp_uint32_t aCTYPE, acp_uint32_t aMTYPE) {
  if (aMTYPE == ULN_MTYPE_NULL) return sNull;
  if (aCTYPE == ULN_CTYPE_CHAR && (aMTYPE == ULN_MTYPE_CHAR || aMTYPE == ULN_MTYPE_VARCHAR)) return sCharChar;
  if (aCTYPE == ULN_CTYPE_SLONG && aMTYPE == ULN_MTYPE_INTEGER) return sFixed<acp_sint32_t>;
  if (aCTYPE == ULN_CTYPE_SBIGINT && aMTYPE == ULN_MTYPE_BIGINT) return sFixed<acp_sint64_t>;
  if (aCTYPE == ULN_CTYPE_NUMERIC && aMTYPE == ULN_MTYPE_NUMERIC) return sFail;
  return nullptr;
}
