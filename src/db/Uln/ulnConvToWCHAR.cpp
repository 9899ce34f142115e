// Fetch conversions into wide character buffers: see ulnConvToWCHAR.h.
#include "ulnConvToWCHAR.h"

#include <cstring>

#include "ulnDbc.h"
#include "ulnError.h"

namespace {

// Passed as the argument of the HY003 diagnostic that ulncBINARY_WCHAR posts when it refuses a
// wide buffer.
constexpr acp_sint32_t kSqlCWChar = -8;  // the ODBC code of SQL_C_WCHAR

// Terminates every wide piece from the total that the piece's converter stored in aLength->mTotal.
// A total that does not fit gets a 16-bit NUL at the end of the buffer, and 01004 is posted
// against this column and row.
acp_sint32_t sTerminate(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, const ulnColumn* aColumn,
                        const ulnConvLength* aLength, acp_uint16_t aRow) {
  return ulnConvWCharNullTerminate(aFnContext, aBuffer, aLength->mTotal, aColumn->mColumnNumber, aRow);
}

// Text of the client set (a number, a date) as UTF-16 pieces.
acp_sint32_t sClientTextPiece(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                              ulnConvLength* aLength, acp_uint16_t aRow, const ulnDbc* aDbc, const acp_char_t* aText,
                              acp_uint32_t aTextLength) {
  // The charset object must be finalized on both paths, because it holds the converted text until
  // ulnConvFillPiece has copied it out.
  ulnCharSet sCharSet;
  ulnCharSetInitialize(&sCharSet);
  // The number or date text is in the client set, so it is converted from the client module to the
  // connection's wide module, with ULN_CHARSET_CONVERT_ENDIAN_RESULT applied to the result.
  if (ulnCharSetConvert(&sCharSet, aFnContext, nullptr, aDbc->mClientCharsetLangModule, aDbc->mWcharCharsetLangModule,
                        aText, static_cast<acp_sint32_t>(aTextLength), ULN_CHARSET_CONVERT_ENDIAN_RESULT) != 0) {
    ulnCharSetFinalize(&sCharSet);
    return -1;
  }
  // aWide true makes mDeliveredLen count UTF-16 units, so a later SQLGetData call resumes inside
  // the converted text, not inside the client text.
  const acp_sint32_t sResult =
      ulnConvFillPiece(aFnContext, aBuffer, aColumn, aLength, aRow, ulnCharSetGetConvertedText(&sCharSet),
                       static_cast<acp_uint32_t>(ulnCharSetGetConvertedTextLen(&sCharSet)), true);
  ulnCharSetFinalize(&sCharSet);
  return sResult;
}

}  // namespace

// Column bytes are in the database set, so that module is the source; the mDataLength bytes at
// mData are the whole value, and ulnConvTextPiece starts from the column's position.
ULNC_CONVERTER(ulncCHAR_WCHAR) {
  ulnDbc* sDbc = ulnConvGetDbc(aFnContext);
  if (sDbc == nullptr) return -1;
  return ulnConvTextPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, sDbc->mCharsetLangModule, aColumn->mData,
                          static_cast<acp_uint32_t>(aColumn->mDataLength), true);
}
// VARCHAR values reach the client in the same shape as CHAR values, so the CHAR converter serves
// both.
ULNC_CONVERTER(ulncVARCHAR_WCHAR) { return ulncCHAR_WCHAR(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }

// Same as ulncCHAR_WCHAR, but the source is the connection's national character set module.
ULNC_CONVERTER(ulncNCHAR_WCHAR) {
  ulnDbc* sDbc = ulnConvGetDbc(aFnContext);
  if (sDbc == nullptr) return -1;
  return ulnConvTextPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, sDbc->mNcharCharsetLangModule,
                          aColumn->mData, static_cast<acp_uint32_t>(aColumn->mDataLength), true);
}
ULNC_CONVERTER(ulncNVARCHAR_WCHAR) { return ulncNCHAR_WCHAR(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }

// ulnConvValueOf reads exactly sizeof(T) bytes from mData, so each integer width must pick its own
// T; all three widen to acp_sint64_t for the shared text.
ULNC_CONVERTER(ulncSMALLINT_WCHAR) {
  return ulnConvIntegerPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, ulnConvValueOf<acp_sint16_t>(aColumn), true);
}
ULNC_CONVERTER(ulncINTEGER_WCHAR) {
  return ulnConvIntegerPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, ulnConvValueOf<acp_sint32_t>(aColumn), true);
}
ULNC_CONVERTER(ulncBIGINT_WCHAR) {
  return ulnConvIntegerPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, ulnConvValueOf<acp_sint64_t>(aColumn), true);
}
// REAL and DOUBLE share one path; ulnConvFloatingPiece takes the column and picks "%.7G" or
// "%.15G" from it.
ULNC_CONVERTER(ulncREAL_WCHAR) { return ulnConvFloatingPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, true); }
ULNC_CONVERTER(ulncDOUBLE_WCHAR) { return ulnConvFloatingPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, true); }

// Only the connection's presence is checked here; the digits need no character set.
ULNC_CONVERTER(ulncNUMERIC_WCHAR) {
  if (ulnConvGetDbc(aFnContext) == nullptr) return -1;
  acp_uint8_t sDigits[ULNC_DECIMAL_PRINT_DIGITS];
  ulncNumeric sDecimal;
  // The decimal is built with base-10, big-endian digits in the local sDigits array, which bounds
  // how many digits can be printed.
  ulncNumericInitialize(&sDecimal, 10, ULNC_ENDIAN_BIG, sDigits, sizeof(sDigits));
  // A cmtNumeric that does not convert is reported as a protocol error for this row and column,
  // and nothing is written.
  if (ulncCmtNumericToDecimal(reinterpret_cast<const cmtNumeric*>(aColumn->mData), &sDecimal) != 0) {
    (void)ulnErrorExtended(aFnContext, aRowNumber, aColumn->mColumnNumber, ulnErrorCode_InvalidProtocol);
    return -1;
  }
  // Printed into a local array of units, then copied: the application's
  // buffer need not be aligned for 16-bit stores.
  const acp_uint32_t sUnits = aBuffer->mBufferSize > 0 ? static_cast<acp_uint32_t>(aBuffer->mBufferSize) / 2 : 0;
  // sRoom is the buffer's capacity in 16-bit units, capped at the local array. For example,
  // mBufferSize 11 gives 5 units.
  acp_uint16_t sText[ULNC_DECIMAL_PRINT_DIGITS + 4];
  const acp_uint32_t sRoom = sUnits < ULNC_DECIMAL_PRINT_DIGITS + 4 ? sUnits : ULNC_DECIMAL_PRINT_DIGITS + 4;
  // With no application buffer, a null text pointer is passed so that only the lengths are
  // computed; printing starts at mDeliveredLen, counted in characters.
  ulncDecimalPrintW(&sDecimal, aBuffer->mBuffer != nullptr ? sText : nullptr, sRoom, aColumn->mDeliveredLen, aLength);
  // Only bytes the printer reports in mWritten are copied, so an empty piece leaves the
  // application's buffer untouched.
  if (aBuffer->mBuffer != nullptr && aLength->mWritten > 0) {
    std::memcpy(aBuffer->mBuffer, sText, static_cast<size_t>(aLength->mWritten));
  }
  // mWritten is in bytes and the position is in UTF-16 units, so 10 bytes written move
  // mDeliveredLen by 5.
  aColumn->mDeliveredLen += static_cast<acp_uint32_t>(aLength->mWritten) / 2;
  return sTerminate(aFnContext, aBuffer, aColumn, aLength, aRowNumber);
}

// A bit is a single character, so the total is always 2 bytes. Holding the digit and its 16-bit
// NUL takes mBufferSize 4.
ULNC_CONVERTER(ulncBIT_WCHAR) {
  if (ulnConvGetDbc(aFnContext) == nullptr) return -1;
  aLength->mTotal = 2;
  aLength->mWritten = 0;
  if (aBuffer->mBuffer != nullptr && aBuffer->mBufferSize >= 2) {
    // ulnConvBitToUChar yields the bit as 0 or 1, which offsets '0' to the character '0' or '1'.
    const acp_uint16_t c = static_cast<acp_uint16_t>('0' + ulnConvBitToUChar(aColumn->mData));
    std::memcpy(aBuffer->mBuffer, &c, 2);
    aLength->mWritten = 2;
  }
  return sTerminate(aFnContext, aBuffer, aColumn, aLength, aRowNumber);
}

ULNC_CONVERTER(ulncVARBIT_WCHAR) { return ulnConvBitsPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, true); }

ULNC_CONVERTER(ulncNIBBLE_WCHAR) {
  if (ulnConvGetDbc(aFnContext) == nullptr) return -1;
  // The precision holds the nibble count, so sRest counts the digits still to deliver. For
  // example, precision 5 with 2 delivered leaves 3.
  const acp_sint64_t sRest = static_cast<acp_sint64_t>(aColumn->mPrecision) - aColumn->mDeliveredLen;
  // Each remaining digit costs two bytes, so the total is twice the remaining count.
  aLength->mTotal = static_cast<acp_sint32_t>(2 * sRest);
  aLength->mWritten = 0;
  if (sRest > 0 && aBuffer->mBuffer != nullptr && aBuffer->mBufferSize >= 4) {
    // One 16-bit unit is kept for the terminator. For example, mBufferSize 10 gives (10 - 2) / 2 =
    // 4 digits.
    const acp_uint32_t sRoom = (static_cast<acp_uint32_t>(aBuffer->mBufferSize) - 2) / 2;
    const acp_uint32_t sCount = sRoom < sRest ? sRoom : static_cast<acp_uint32_t>(sRest);
    for (acp_uint32_t i = 0; i < sCount; i++) {
      const acp_uint32_t n = aColumn->mDeliveredLen + i;
      const acp_uint8_t sByte = aColumn->mData[n / 2];
      // Even nibble indexes take a byte's high half and odd ones its low half. For example, n = 3
      // reads mData[1] & 0xF.
      const acp_uint16_t c = ulnConvNibbleToWCharTable[n % 2 == 0 ? sByte >> 4 : sByte & 0xF];
      std::memcpy(aBuffer->mBuffer + 2 * i, &c, 2);
    }
    aLength->mWritten = static_cast<acp_sint32_t>(2 * sCount);
    aColumn->mDeliveredLen += sCount;
  }
  return sTerminate(aFnContext, aBuffer, aColumn, aLength, aRowNumber);
}

ULNC_CONVERTER(ulncBYTE_WCHAR) {
  if (ulnConvGetDbc(aFnContext) == nullptr) return -1;
  // The remaining bytes are counted from mDeliveredLen, which this converter keeps in source
  // bytes.
  const acp_sint64_t sRest = static_cast<acp_sint64_t>(aColumn->mDataLength) - aColumn->mDeliveredLen;
  // Each byte prints as two 16-bit hex digits, so it costs 4 bytes of output.
  aLength->mTotal = static_cast<acp_sint32_t>(4 * sRest);
  aLength->mWritten = 0;
  if (sRest > 0 && aBuffer->mBuffer != nullptr && aBuffer->mBufferSize > 0) {
    aLength->mWritten = ulnConvDumpAsWChar(aBuffer->mBuffer, static_cast<acp_uint32_t>(aBuffer->mBufferSize),
                                           aColumn->mData + aColumn->mDeliveredLen, static_cast<acp_uint32_t>(sRest));
    // The terminator is written here only when 2 bytes remain after the dump; sTerminate then
    // handles the case where the total did not fit.
    if (aBuffer->mBufferSize >= aLength->mWritten + 2) {
      std::memset(aBuffer->mBuffer + aLength->mWritten, 0, 2);
    }
    // Four output bytes stand for one source byte, so the position advances by mWritten / 4 whole
    // bytes.
    aColumn->mDeliveredLen += static_cast<acp_uint32_t>(aLength->mWritten) / 4;
  }
  return sTerminate(aFnContext, aBuffer, aColumn, aLength, aRowNumber);
}

// BINARY has no wide rendering. The call fails with HY003, which carries the wide type code but no
// row or column.
ULNC_CONVERTER(ulncBINARY_WCHAR) {
  (void)aBuffer;
  (void)aColumn;
  (void)aLength;
  (void)aRowNumber;
  (void)ulnError(aFnContext, ulnErrorCode_InvalidAppBufferType, kSqlCWChar);
  return -1;
}

ULNC_CONVERTER(ulncDATE_WCHAR) {
  ulnDbc* sDbc = ulnConvGetDbc(aFnContext);
  if (sDbc == nullptr) return -1;
  acp_char_t sText[128];
  // ulnConvDateText has already posted 22007 when it returns a negative length, so the failure is
  // only passed on.
  const acp_sint32_t sLength = ulnConvDateText(aFnContext, sDbc, aColumn, aRowNumber, sText);
  if (sLength < 0) return -1;
  return sClientTextPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, sDbc, sText,
                          static_cast<acp_uint32_t>(sLength));
}

ULNC_CONVERTER(ulncINTERVAL_WCHAR) {
  ulnDbc* sDbc = ulnConvGetDbc(aFnContext);
  if (sDbc == nullptr) return -1;
  acp_char_t sText[50];
  // The interval's days are printed in the client set, then go through the same wide
  // fill-then-terminate path as DATE text.
  const acp_uint32_t sLength = ulnConvIntervalText(aColumn, sText);
  return sClientTextPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, sDbc, sText, sLength);
}
