// The conversion entry and the helpers of the conversion functions: see
// ulnConv.h.
#include "ulnConv.h"

#include <cerrno>
#include <cstring>

#include "ulnCharSet.h"
#include "ulnDbc.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulnObject.h"
#include "ulnStmt.h"
#include "ulnSql.h"
#include "ulnTypes.h"

#define ULN_SOURCE "src/ul/uln/ulnConv"

namespace {

// Digit characters indexed by a four-bit value; the byte tables below are built from it.
constexpr acp_char_t kHex[] = "0123456789ABCDEF";

// Built at compile time: cell i holds the digit of i's high four bits when kHigh is set, and of
// its low four bits otherwise. So byte 0xA7 gives 'A' in the high table and '7' in the low one.
template <typename T, bool kHigh>
struct sHexTable {
  T mCell[256];
  constexpr sHexTable() : mCell() {
    for (int i = 0; i < 256; i++) {
      mCell[i] = static_cast<T>(kHex[kHigh ? i >> 4 : i & 0xF]);
    }
  }
};

constexpr sHexTable<acp_char_t, true> kCharHigh;
constexpr sHexTable<acp_char_t, false> kCharLow;
constexpr sHexTable<acp_uint16_t, true> kWCharHigh;
constexpr sHexTable<acp_uint16_t, false> kWCharLow;

// NULL into the application's pointers: the length (when it is another
// pointer) 0, the indicator -1; without an indicator 22002 fails the column.
void sReportNull(ulnFnContext* aFnContext, ulnConvBuffer* aAppBuffer, const ulnColumn* aColumn, acp_uint16_t aRow,
                 ulnIndLenPair* aIndLen) {
  // When the length and indicator share one pointer, only the indicator write below lands, so the
  // application sees -1 rather than 0.
  if (aIndLen->mLengthPtr != nullptr && aIndLen->mLengthPtr != aIndLen->mIndicatorPtr) {
    *aIndLen->mLengthPtr = 0;
  }
  if (aIndLen->mIndicatorPtr != nullptr) {
    *aIndLen->mIndicatorPtr = SQL_NULL_DATA;
    return;
  }
  (void)ulnErrorExtended(aFnContext, aRow, aColumn->mColumnNumber, ulnErrorCode_IndicatorRequired);
  aAppBuffer->mStatus = ULN_CONV_STATUS_FAILED;
}

bool sBlank(acp_char_t c) { return c == ' ' || c == '\t'; }
bool sDigit(acp_char_t c) { return c >= '0' && c <= '9'; }

}  // namespace

// Binds the header's names to the compile-time tables by reference, so the cells are not stored a
// second time.
const acp_char_t (&ulnConvByteToCharTableHIGH)[256] = kCharHigh.mCell;
const acp_char_t (&ulnConvByteToCharTableLOW)[256] = kCharLow.mCell;
const acp_uint16_t (&ulnConvByteToWCharTableHIGH)[256] = kWCharHigh.mCell;
const acp_uint16_t (&ulnConvByteToWCharTableLOW)[256] = kWCharLow.mCell;
// Seventeen characters: the sixteen digits plus the literal's terminator.
const acp_char_t ulnConvNibbleToCharTable[17] = "0123456789ABCDEF";
const acp_uint16_t ulnConvNibbleToWCharTable[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                    '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

acp_sint32_t ulnConvert(ulnFnContext* aFnContext, ulnConvBuffer* aAppBuffer, ulnColumn* aColumn,
                        acp_uint16_t aUserRowNumber, ulnIndLenPair* aIndLen) {
  // The matrix is checked before the NULL test, so an unconvertible pair fails with 07006 even
  // when the value is NULL.
  ulnConvFunction sFunction = ulnConvGetFilter(aAppBuffer->mCTYPE, aColumn->mMTYPE);
  if (sFunction == nullptr) {
    (void)ulnErrorExtended(aFnContext, aUserRowNumber, aColumn->mColumnNumber,
                           ulnErrorCode_RestrictedDataTypeNotConvertible);
    aAppBuffer->mStatus = ULN_CONV_STATUS_FAILED;
    return 0;
  }
  if (aColumn->mDataLength == SQL_NULL_DATA) {
    sReportNull(aFnContext, aAppBuffer, aColumn, aUserRowNumber, aIndLen);
    return 0;
  }
  ulnConvLength sLength = {0, 0};
  // A failing cell has already posted its diagnostic; only this column is marked, and 0 is still
  // returned so the row's other columns go on.
  if (sFunction(aFnContext, aAppBuffer, aColumn, &sLength, aUserRowNumber) != 0) {
    aAppBuffer->mStatus = ULN_CONV_STATUS_FAILED;
    return 0;
  }
  // With SQL_NO_TOTAL the piece state is never reset here. Example: written 10 of total 10 resets
  // it; written 7 of 10 keeps mDeliveredLen for the next GetData call.
  if (sLength.mTotal != SQL_NO_TOTAL && sLength.mWritten >= sLength.mTotal) {
    // The whole value is delivered: the next call starts a new one.
    aColumn->mGDState = 0;
    aColumn->mDeliveredLen = 0;
    aColumn->mRemainTextLen = 0;
  }
  // A conversion reporting total 0, such as an empty value, is reported like a NULL column.
  if (sLength.mTotal == SQL_NULL_DATA || sLength.mTotal == 0) {
    sReportNull(aFnContext, aAppBuffer, aColumn, aUserRowNumber, aIndLen);
    return 0;
  }
  // The length pointer gets mTotal, the whole length, not mWritten, so after truncation the
  // application sees the full size.
  if (aIndLen->mLengthPtr != nullptr) {
    *aIndLen->mLengthPtr = sLength.mTotal;
  }
  if (aIndLen->mIndicatorPtr != nullptr && aIndLen->mIndicatorPtr != aIndLen->mLengthPtr) {
    *aIndLen->mIndicatorPtr = 0;
  }
  return 0;
}

// memmove tolerates overlapping source and destination.
acp_uint32_t ulnConvCopy(acp_uint8_t* aDest, acp_uint32_t aDestSize, const acp_uint8_t* aSrc, acp_uint32_t aSrcSize) {
  if (aDest == nullptr) {
    return 0;
  }
  const acp_uint32_t sCount = aDestSize < aSrcSize ? aDestSize : aSrcSize;
  if (sCount > 0) {
    std::memmove(aDest, aSrc, sCount);
  }
  return sCount;
}

acp_sint32_t ulnConvCopyStr(ulnFnContext* aFnContext, const mtlModule* aSrcModule, const mtlModule* aDestModule,
                            ulnConvBuffer* aAppBuffer, ulnColumn* aColumn, const acp_uint8_t* aSource,
                            acp_uint32_t aSourceLength, ulnConvLength* aLength) {
  const bool sWideDest = aDestModule != nullptr && aDestModule->id == MTL_UTF16_ID;
  acp_sint32_t sBufferSize = aAppBuffer->mBuffer != nullptr ? aAppBuffer->mBufferSize : 0;
  acp_sint32_t sUsable = 0;
  // Room for the terminator is held back: a wide buffer is rounded down to whole 16-bit units and
  // loses 2 bytes, a narrow one loses 1. Example: wide size 11 becomes 10 with 8 usable; narrow
  // size 11 leaves 10 usable.
  if (sBufferSize > 0) {
    if (sWideDest) {
      sBufferSize &= ~1;
      sUsable = sBufferSize >= 2 ? sBufferSize - 2 : 0;
    } else {
      sUsable = sBufferSize - 1;
    }
  }
  acp_uint8_t* sOut = aAppBuffer->mBuffer;

  // Held-over bytes of a split character first.
  const acp_uint32_t sHeldCopy = ulnConvCopy(sOut, static_cast<acp_uint32_t>(sUsable), aColumn->mRemainText,
                                             aColumn->mRemainTextLen);
  // Held bytes that did not fit are shifted to the front of mRemainText for the following piece.
  std::memmove(aColumn->mRemainText, aColumn->mRemainText + sHeldCopy, aColumn->mRemainTextLen - sHeldCopy);
  aColumn->mRemainTextLen -= sHeldCopy;
  sUsable -= static_cast<acp_sint32_t>(sHeldCopy);
  // If room is left after the held bytes, all of them must have fit.
  if (sUsable > 0) {
    ULN_ASSERT(aColumn->mRemainTextLen == 0);
  }

  const bool sClob = aColumn->mMTYPE == ULN_MTYPE_CLOB;
  // A CLOB source is read from its start; other types resume at mDeliveredLen within the same
  // source.
  const acp_uint32_t sFrom = sClob ? 0 : aColumn->mDeliveredLen;
  if (aSourceLength < sFrom) {
    return -1;
  }
  const acp_uint8_t* sRest = aSource + sFrom;
  const acp_uint32_t sRestLength = aSourceLength - sFrom;

  // Same module and narrow output means a plain byte copy, with mDeliveredLen counted in source
  // bytes.
  if (aSrcModule == aDestModule && !sWideDest) {
    const acp_uint32_t sCopied =
        sUsable > 0 ? ulnConvCopy(sOut + sHeldCopy, static_cast<acp_uint32_t>(sUsable), sRest, sRestLength) : 0;
    // The total is the rest of the source plus the held bytes, both those written and those still
    // held.
    aLength->mTotal = static_cast<acp_sint32_t>(sRestLength + sHeldCopy + aColumn->mRemainTextLen);
    aLength->mWritten = static_cast<acp_sint32_t>(sHeldCopy + sCopied);
    aColumn->mDeliveredLen += sCopied;
    return 0;
  }

  ulnCharSet sCharSet;
  ulnCharSetInitialize(&sCharSet);
  // Only non-CLOB conversions add ULN_CHARSET_CONVERT_COUNT_ALL.
  const acp_uint32_t sFlag = sClob ? ULN_CHARSET_CONVERT_ENDIAN_RESULT
                                   : ULN_CHARSET_CONVERT_ENDIAN_RESULT | ULN_CHARSET_CONVERT_COUNT_ALL;
  // A full buffer is the normal end of a piece and a converter failure has
  // posted its own diagnostic, so the result code is not looked at.
  (void)ulnCharSetConvertUseBuffer(&sCharSet, aFnContext, nullptr, aSrcModule, aDestModule, sRest,
                                   static_cast<acp_sint32_t>(sRestLength),
                                   sUsable > 0 ? sOut + sHeldCopy : nullptr, sUsable > 0 ? sUsable : 0, sFlag);
  // Written is the held bytes plus the converter's output; the total adds the converter's mDstLen
  // and the bytes still held.
  aLength->mWritten = static_cast<acp_sint32_t>(sHeldCopy) + sCharSet.mCopiedDesLen;
  aLength->mTotal =
      static_cast<acp_sint32_t>(sHeldCopy) + sCharSet.mDstLen + static_cast<acp_sint32_t>(aColumn->mRemainTextLen);
  // The position advances by the source bytes consumed, so the next piece resumes after them.
  aColumn->mDeliveredLen += static_cast<acp_uint32_t>(sCharSet.mConvedSrcLen);
  // A character split at the buffer's end leaves its converted bytes in the converter; they are
  // kept on the column to open the next piece.
  if (sCharSet.mRemainTextLen > 0) {
    std::memcpy(aColumn->mRemainText, sCharSet.mRemainText, static_cast<acp_size_t>(sCharSet.mRemainTextLen));
    aColumn->mRemainTextLen = static_cast<acp_uint32_t>(sCharSet.mRemainTextLen);
  }
  ulnCharSetFinalize(&sCharSet);
  return 0;
}

acp_sint32_t ulnConvDumpAsChar(acp_uint8_t* aBuffer, acp_uint32_t aBufferLength, const acp_uint8_t* aData,
                               acp_uint32_t aDataLength) {
  acp_uint32_t sBytes = aDataLength;
  // Example: a 7-byte buffer with 5 data bytes would need 11, so (7-1)/2 = 3 bytes give 6
  // characters and one byte stays free.
  if (aBufferLength < 2 * aDataLength + 1) {
    sBytes = aBufferLength == 0 ? 0 : (aBufferLength - 1) / 2;
  }
  for (acp_uint32_t i = 0; i < sBytes; i++) {
    aBuffer[2 * i] = static_cast<acp_uint8_t>(ulnConvByteToCharTableHIGH[aData[i]]);
    aBuffer[2 * i + 1] = static_cast<acp_uint8_t>(ulnConvByteToCharTableLOW[aData[i]]);
  }
  return static_cast<acp_sint32_t>(2 * sBytes);
}

acp_sint32_t ulnConvDumpAsWChar(acp_uint8_t* aBuffer, acp_uint32_t aBufferLength, const acp_uint8_t* aData,
                                acp_uint32_t aDataLength) {
  // Each byte takes four bytes (two 16-bit digits), and two bytes stay for the terminator.
  // Example: a 10-byte buffer gives (10-2)/4 = 2 data bytes, 8 bytes written.
  acp_uint32_t sBytes = aBufferLength < 6 ? 0 : (aBufferLength - 2) / 4;
  if (sBytes > aDataLength) {
    sBytes = aDataLength;
  }
  for (acp_uint32_t i = 0; i < sBytes; i++) {
    const acp_uint16_t sHigh = ulnConvByteToWCharTableHIGH[aData[i]];
    const acp_uint16_t sLow = ulnConvByteToWCharTableLOW[aData[i]];
    // memcpy stores each unit without assuming aBuffer is 16-bit aligned.
    std::memcpy(aBuffer + 4 * i, &sHigh, 2);
    std::memcpy(aBuffer + 4 * i + 2, &sLow, 2);
  }
  return static_cast<acp_sint32_t>(4 * sBytes);
}

acp_sint64_t ulncStrToSLong(const acp_char_t* aText, acp_char_t** aEnd, acp_sint32_t aBase) {
  const acp_char_t* sAt = aText;
  while (sBlank(*sAt)) {
    sAt++;
  }
  bool sNegative = false;
  if (*sAt == '+' || *sAt == '-') {
    sNegative = *sAt == '-';
    sAt++;
  }
  // Accumulated as a negative number so that the smallest value fits.
  acp_sint64_t sValue = 0;
  bool sDigits = false;
  bool sOverflow = false;
  // Only '0' to '9' count, so a base above 10 takes no letters.
  while (sDigit(*sAt) && *sAt - '0' < aBase) {
    const acp_sint32_t sDigitValue = *sAt - '0';
    sDigits = true;
    if (!sOverflow) {
      // The test keeps sValue * aBase - digit at or above INT64_MIN. After overflow, digits are
      // still consumed so *aEnd lands after them.
      if (sValue < (INT64_MIN + sDigitValue) / aBase) {
        sOverflow = true;
      } else {
        sValue = sValue * aBase - sDigitValue;
      }
    }
    sAt++;
  }
  // With no digit, *aEnd is the text's start, before any blanks or sign.
  if (aEnd != nullptr) {
    *aEnd = const_cast<acp_char_t*>(sDigits ? sAt : aText);
  }
  if (!sDigits) {
    return 0;
  }
  // Example: "+9223372036854775808" accumulates to INT64_MIN, which has no positive counterpart,
  // so it returns INT64_MAX with ERANGE; "-9223372036854775808" returns INT64_MIN.
  if (!sNegative && sValue == INT64_MIN) {
    sOverflow = true;
  }
  if (sOverflow) {
    errno = ERANGE;
    return sNegative ? INT64_MIN : INT64_MAX;
  }
  return sNegative ? sValue : -sValue;
}

acp_sint32_t ulncIsValidNumericLiterals(const acp_char_t* aText, acp_sint32_t aLength, acp_sint32_t* aScale) {
  *aScale = 0;
  // An empty text, one starting with NUL, or (below) one of only blanks counts as valid with scale
  // 0.
  if (aLength <= 0 || aText[0] == '\0') {
    return 1;
  }
  acp_sint32_t i = 0;
  while (i < aLength && sBlank(aText[i])) {
    i++;
  }
  if (i == aLength) {
    return 1;
  }
  if (aText[i] == '+' || aText[i] == '-') {
    i++;
  }
  acp_sint32_t sIntDigits = 0;
  while (i < aLength && sDigit(aText[i])) {
    i++;
    sIntDigits++;
  }
  acp_sint32_t sFraction = 0;
  if (i < aLength && aText[i] == '.') {
    i++;
    while (i < aLength && sDigit(aText[i])) {
      i++;
      sFraction++;
    }
  }
  if (sIntDigits == 0 && sFraction == 0) {
    return 0;  // a lone sign or point
  }
  acp_sint64_t sExponent = 0;
  if (i < aLength && (aText[i] == 'e' || aText[i] == 'E')) {
    i++;
    bool sNegative = false;
    if (i < aLength && (aText[i] == '+' || aText[i] == '-')) {
      sNegative = aText[i] == '-';
      i++;
    }
    acp_sint32_t sExpDigits = 0;
    while (i < aLength && sDigit(aText[i])) {
      // Digits past the cap are still consumed but no longer grow the exponent, so it cannot
      // overflow.
      if (sExponent < 100000000) {
        sExponent = sExponent * 10 + (aText[i] - '0');
      }
      i++;
      sExpDigits++;
    }
    if (sExpDigits == 0) {
      return 0;
    }
    if (sNegative) {
      sExponent = -sExponent;
    }
  }
  while (i < aLength && sBlank(aText[i])) {
    i++;
  }
  // Anything other than trailing blanks after the literal makes it invalid.
  if (i != aLength) {
    return 0;
  }
  // Example: "12.345e1" has 3 fraction digits and exponent 1, giving scale 2; "1.5e-2" gives 1 -
  // (-2) = 3; "1.5e3" gives -2, stored as 0. The scale is capped at INT32_MAX.
  const acp_sint64_t sScale = sFraction - sExponent;
  *aScale = sScale > 0 ? static_cast<acp_sint32_t>(sScale > INT32_MAX ? INT32_MAX : sScale) : 0;
  return 1;
}

ulnDbc* ulnConvGetDbc(ulnFnContext* aFnContext) {
  // A statement handle yields its parent connection; any other handle type, or no handle, gives
  // NULL.
  ulnObject* sObj = aFnContext != nullptr ? aFnContext->mHandle.mObj : nullptr;
  if (sObj == nullptr) return nullptr;
  if (ulnObjectGetType(sObj) == ULN_OBJ_TYPE_DBC) return reinterpret_cast<ulnDbc*>(sObj);
  if (ulnObjectGetType(sObj) == ULN_OBJ_TYPE_STMT) return reinterpret_cast<ulnStmt*>(sObj)->mParentDbc;
  return nullptr;
}

const acp_char_t* ulnConvGetDateFormat(const ulnDbc* aDbc) {
  // Used when the connection's mDateFormat is NULL.
  return aDbc->mDateFormat != nullptr ? aDbc->mDateFormat : "YYYY/MM/DD HH:MI:SS";
}

bool ulnConvClientText::take(ulnFnContext* aFnContext, const ulnColumn* aColumn, bool aNational) {
  // Non-national text is used in place: the pointer is into the column's data and is valid only
  // while the row stays.
  if (!aNational) {
    mText = reinterpret_cast<const acp_char_t*>(aColumn->mData);
    mLength = aColumn->mDataLength;
    return true;
  }
  ulnDbc* sDbc = ulnConvGetDbc(aFnContext);
  // National text is converted from the connection's NCHAR module to its client module into
  // mCharSet, which owns the result until this object is destroyed.
  if (sDbc == nullptr ||
      ulnCharSetConvert(&mCharSet, aFnContext, nullptr, sDbc->mNcharCharsetLangModule, sDbc->mClientCharsetLangModule,
                        aColumn->mData, aColumn->mDataLength, ULN_CHARSET_CONVERT_ENDIAN_RESULT) != 0) {
    return false;
  }
  mText = reinterpret_cast<const acp_char_t*>(ulnCharSetGetConvertedText(&mCharSet));
  mLength = ulnCharSetGetConvertedTextLen(&mCharSet);
  return true;
}
