// Test-only stand-in for the fetch matrix and the server-numeric decoder,
// with the few cells the decoding and conversion-entry tests use (NULL,
// CHAR, INTEGER, BIGINT, NUMERIC). The product's matrix replaces this unit.
#include <cstring>

#include "ulnConv.h"
#include "ulnDbc.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulnTypes.h"

namespace {

acp_sint32_t sNull(ulnFnContext*, ulnAppBuffer*, ulnColumn*, ulnLengthPair* aLength, acp_uint16_t) {
  aLength->mWritten = -1;
  aLength->mNeeded = -1;
  return 0;
}

// Text into a character buffer, piece by piece, terminated; 01004 while cut.
acp_sint32_t sCharChar(ulnFnContext* aFnContext, ulnAppBuffer* aBuffer, ulnColumn* aColumn, ulnLengthPair* aLength,
                       acp_uint16_t aRow) {
  ulnDbc* sDbc = ulnFnContextGetDbc(aFnContext);
  const mtlModule* sDb = sDbc != nullptr ? sDbc->mCharsetLangModule : nullptr;
  const mtlModule* sClient = sDbc != nullptr ? sDbc->mClientCharsetLangModule : nullptr;
  if (ulnConvCopyStr(aFnContext, sDb, sClient, aBuffer, aColumn, aColumn->mBuffer,
                     static_cast<acp_uint32_t>(aColumn->mDataLength), aLength) != 0) {
    return -1;
  }
  if (aBuffer->mBuffer != nullptr && aBuffer->mBufferSize > 0) {
    aBuffer->mBuffer[aLength->mWritten] = '\0';
  }
  if (aLength->mWritten < aLength->mNeeded) {
    (void)ulnErrorExtended(aFnContext, aRow, aBuffer->mColumnNumber, ulnErrorCode_StringRightTruncated);
  }
  return 0;
}

template <typename T>
acp_sint32_t sFixed(ulnFnContext*, ulnAppBuffer* aBuffer, ulnColumn* aColumn, ulnLengthPair* aLength, acp_uint16_t) {
  T sValue;
  std::memcpy(&sValue, aColumn->mBuffer, sizeof(T));
  std::memcpy(aBuffer->mBuffer, &sValue, sizeof(T));
  aLength->mWritten = aLength->mNeeded = static_cast<acp_sint32_t>(sizeof(T));
  return 0;
}

// Fails always: the entry must mark the column.
acp_sint32_t sFail(ulnFnContext* aFnContext, ulnAppBuffer* aBuffer, ulnColumn*, ulnLengthPair*, acp_uint16_t aRow) {
  (void)ulnErrorExtended(aFnContext, aRow, aBuffer->mColumnNumber, ulnErrorCode_InvalidDataValue);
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

// Keeps the image's bytes so that a test can see what reached it; a length
// above 21 is refused.
acp_sint32_t ulncMtNumericToCmNumeric(cmtNumeric* aOut, const acp_uint8_t* aServerNumeric) {
  if (aServerNumeric[0] > 21) return -1;
  std::memset(aOut, 0, sizeof(*aOut));
  aOut->mSize = aServerNumeric[0];
  aOut->mSign = aServerNumeric[1];
  std::memcpy(aOut->mMantissa, aServerNumeric + 2,
              aServerNumeric[0] - 1u < CMT_NUMERIC_MANTISSA_MAX ? aServerNumeric[0] - 1u : CMT_NUMERIC_MANTISSA_MAX);
  return 0;
}
