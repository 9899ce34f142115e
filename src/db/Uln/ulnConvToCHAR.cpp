// Fetch conversions into narrow character buffers: see ulnConvToCHAR.h.
#include "ulnConvToCHAR.h"

#include <cstring>

#include "acpPrintf.h"
#include "ulnConvDate.h"
#include "ulnDbc.h"
#include "ulnError.h"
#include "ulnTypes.h"

namespace {

constexpr acp_uint32_t kErrInvalidDatetimeFormat = 0x51010009;  // 22007

}  // namespace

// ---- terminators and shared pieces --------------------------------------------

acp_sint32_t ulnConvCharNullTerminate(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, acp_sint32_t aNeeded,
                                      acp_uint16_t aColumnNumber, acp_uint16_t aRowNumber) {
  // aNeeded is the byte count still owed to the caller, or SQL_NO_TOTAL when it is unknown; any
  // other negative count is reported as a memory-management error and the conversion fails with
  // -1.
  if (aNeeded < 0 && aNeeded != SQL_NO_TOTAL) {
    (void)ulnErrorExtended(aFnContext, aRowNumber, aColumnNumber, ulnErrorCode_MemoryManagementError,
                           "Data size incorrect. Possible memory corruption");
    return -1;
  }
  // A zero-size buffer writes nothing and falls through to the right-truncation warning, so a
  // length-only fetch is still flagged as truncated.
  if (aBuffer->mBufferSize != 0) {
    if (aBuffer->mBuffer == nullptr) {
      return -1;
    }
    // The terminator fits only when the buffer holds aNeeded + 1 bytes. For example, size 10 with
    // 9 needed stores mBuffer[9] = 0 with no warning; with 10 needed, the last byte mBuffer[9]
    // becomes the terminator and truncation is recorded.
    if (aNeeded != SQL_NO_TOTAL && static_cast<acp_sint64_t>(aBuffer->mBufferSize) >= aNeeded + 1LL) {
      aBuffer->mBuffer[aNeeded] = 0;
      return 0;
    }
    if (aBuffer->mBufferSize > 0) {
      aBuffer->mBuffer[aBuffer->mBufferSize - 1] = 0;
    }
  }
  (void)ulnErrorExtended(aFnContext, aRowNumber, aColumnNumber, ulnErrorCode_StringRightTruncated);
  // Truncation is a warning kept in mStatus, not a failure, so the function still returns 0.
  aBuffer->mStatus = ULN_CONV_STATUS_TRUNCATED;
  return 0;
}

acp_sint32_t ulnConvWCharNullTerminate(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, acp_sint32_t aNeeded,
                                       acp_uint16_t aColumnNumber, acp_uint16_t aRowNumber) {
  if (aNeeded < 0 && aNeeded != SQL_NO_TOTAL) {
    (void)ulnErrorExtended(aFnContext, aRowNumber, aColumnNumber, ulnErrorCode_MemoryManagementError,
                           "Data size incorrect. Possible memory corruption");
    return -1;
  }
  // The wide terminator is two zero bytes placed on a 2-byte boundary.
  static const acp_uint8_t kNul[2] = {0, 0};
  if (aBuffer->mBufferSize != 0) {
    if (aBuffer->mBuffer == nullptr) {
      return -1;
    }
    // Needs aNeeded + 2 bytes, and the offset is rounded down to even. For example, size 20 with
    // 18 needed zeroes bytes 18 and 19. With 19 needed it is truncated: (20 & ~1) - 2 = 18 again.
    // A size of 7 puts the terminator at bytes 4 and 5.
    if (aNeeded != SQL_NO_TOTAL && static_cast<acp_sint64_t>(aBuffer->mBufferSize) >= aNeeded + 2LL) {
      std::memcpy(aBuffer->mBuffer + (aNeeded & ~1), kNul, 2);
      return 0;
    }
    if (aBuffer->mBufferSize >= 2) {
      std::memcpy(aBuffer->mBuffer + (aBuffer->mBufferSize & ~1) - 2, kNul, 2);
    }
  }
  (void)ulnErrorExtended(aFnContext, aRowNumber, aColumnNumber, ulnErrorCode_StringRightTruncated);
  aBuffer->mStatus = ULN_CONV_STATUS_TRUNCATED;
  return 0;
}

// Digits are built right to left from index 23 and then moved to the front, so aText needs 24
// bytes; the longest result, the most negative 64-bit value, is 20 characters. For example, -42
// puts '2' at 22, '4' at 21 and '-' at 20, giving length 3; the memmove carries the NUL along.
acp_uint32_t ulnConvIntegerText(acp_sint64_t aValue, acp_char_t* aText) {
  // The magnitude as unsigned, so that the most negative value has one.
  acp_uint64_t sMagnitude = aValue < 0 ? 0 - static_cast<acp_uint64_t>(aValue) : static_cast<acp_uint64_t>(aValue);
  acp_uint32_t sAt = 23;
  aText[sAt] = '\0';
  // A do-while loop, so a value of 0 still yields the single digit "0".
  do {
    aText[--sAt] = static_cast<acp_char_t>('0' + sMagnitude % 10);
    sMagnitude /= 10;
  } while (sMagnitude != 0);
  if (aValue < 0) {
    aText[--sAt] = '-';
  }
  const acp_uint32_t sLength = 23 - sAt;
  std::memmove(aText, aText + sAt, sLength + 1);
  return sLength;
}

// mData holds a 64-bit second count followed by a 64-bit microsecond count, which are turned into
// days and printed with 15 significant digits. For example, 129600 s and 0 µs give 1.5, printed as
// "1.5". aText needs 50 bytes.
acp_uint32_t ulnConvIntervalText(const ulnColumn* aColumn, acp_char_t* aText) {
  acp_sint64_t sSecond;
  acp_sint64_t sMicro;
  std::memcpy(&sSecond, aColumn->mData, 8);
  std::memcpy(&sMicro, aColumn->mData + 8, 8);
  const acp_double_t sDays =
      static_cast<acp_double_t>(sSecond) / 86400.0 + static_cast<acp_double_t>(sMicro) * 1e-6 / 86400.0;
  (void)acpSnprintf(aText, 50, "%.15G", sDays);
  return static_cast<acp_uint32_t>(std::strlen(aText));
}

acp_uint32_t ulnConvFloatingText(const ulnColumn* aColumn, acp_char_t* aText) {
  // REAL is printed from its float value with 7 significant digits and everything else as a double
  // with 15, so 0.1f gives "0.1" rather than float noise. Large magnitudes switch to exponent
  // form, such as "1E+20".
  if (aColumn->mMTYPE == ULN_MTYPE_REAL) {
    (void)acpSnprintf(aText, 50, "%.7G", static_cast<acp_double_t>(ulnConvValueOf<acp_float_t>(aColumn)));
  } else {
    (void)acpSnprintf(aText, 50, "%.15G", ulnConvValueOf<acp_double_t>(aColumn));
  }
  return static_cast<acp_uint32_t>(std::strlen(aText));
}

// Formats the packed date with the connection's date format into at most 128 bytes of aText. A
// formatting failure records kErrInvalidDatetimeFormat for the row and column and returns -1;
// otherwise it returns the text length.
acp_sint32_t ulnConvDateText(ulnFnContext* aFnContext, const ulnDbc* aDbc, const ulnColumn* aColumn,
                             acp_uint16_t aRowNumber, acp_char_t* aText) {
  mtdPackedDate sDate;
  std::memcpy(&sDate, aColumn->mData, sizeof(sDate));
  const acp_char_t* sFormat = ulnConvGetDateFormat(aDbc);
  acp_sint32_t sLength = 0;
  if (ulnConvMtdDateToChar(&sDate, reinterpret_cast<acp_uint8_t*>(aText), &sLength, 128,
                           reinterpret_cast<const acp_uint8_t*>(sFormat),
                           static_cast<acp_sint32_t>(std::strlen(sFormat))) != 0) {
    (void)ulnErrorExtended(aFnContext, aRowNumber, aColumn->mColumnNumber, kErrInvalidDatetimeFormat);
    return -1;
  }
  return sLength;
}

// Delivers the next piece of aText after converting it from aSrcModule's character set to the
// client set, or to the wide set when aWide is set. The terminator is then chosen from the mTotal
// that ulnConvCopyStr leaves in aLength.
acp_sint32_t ulnConvTextPiece(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                              ulnConvLength* aLength, acp_uint16_t aRowNumber, const mtlModule* aSrcModule,
                              const acp_uint8_t* aText, acp_uint32_t aTextLength, bool aWide) {
  ulnDbc* sDbc = ulnConvGetDbc(aFnContext);
  if (sDbc == nullptr) {
    return -1;
  }
  const mtlModule* sDest = sDbc->mClientCharsetLangModule;
  if (aWide) {
    // A wide buffer is used only in whole 2-byte units, so a size of 9 is treated as 8.
    aBuffer->mBufferSize &= ~1;
    sDest = sDbc->mWcharCharsetLangModule;
  }
  // mTotal starts as the source bytes not yet delivered, since mDeliveredLen is subtracted in the
  // same units as aTextLength.
  aLength->mTotal = static_cast<acp_sint32_t>(aTextLength - aColumn->mDeliveredLen);
  if (ulnConvCopyStr(aFnContext, aSrcModule, sDest, aBuffer, aColumn, aText, aTextLength, aLength) != 0) {
    return -1;
  }
  return aWide ? ulnConvWCharNullTerminate(aFnContext, aBuffer, aLength->mTotal, aColumn->mColumnNumber, aRowNumber)
               : ulnConvCharNullTerminate(aFnContext, aBuffer, aLength->mTotal, aColumn->mColumnNumber, aRowNumber);
}

// Unlike ulnConvTextPiece, the text is copied as it is, with no character-set conversion.
// mDeliveredLen counts characters, so the byte offset is mDeliveredLen times the unit.
acp_sint32_t ulnConvFillPiece(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                              ulnConvLength* aLength, acp_uint16_t aRowNumber, const acp_uint8_t* aText,
                              acp_uint32_t aTextBytes, bool aWide) {
  const acp_uint32_t sUnit = aWide ? 2 : 1;
  const acp_uint64_t sFrom = static_cast<acp_uint64_t>(aColumn->mDeliveredLen) * sUnit;
  const acp_sint64_t sRest = static_cast<acp_sint64_t>(aTextBytes) - static_cast<acp_sint64_t>(sFrom);
  aLength->mTotal = static_cast<acp_sint32_t>(sRest);
  aLength->mWritten = 0;
  // A negative remainder writes nothing and leaves a negative mTotal, which the terminator then
  // reports as a memory-management error.
  if (sRest >= 0 && aBuffer->mBuffer != nullptr && aBuffer->mBufferSize > 0) {
    const acp_uint32_t sSize = static_cast<acp_uint32_t>(aBuffer->mBufferSize);
    const acp_uint32_t sCopied = ulnConvCopy(aBuffer->mBuffer, sSize, aText + sFrom, static_cast<acp_uint32_t>(sRest));
    // The whole rest counts as written only if one more unit fits for the terminator. For example,
    // with 10 narrow bytes, a 6-byte buffer and 6 bytes copied, 5 are kept and mDeliveredLen
    // becomes 5. The next call has 5 left, 6 >= 6 holds, and all 5 are delivered.
    if (static_cast<acp_uint64_t>(sSize) >= static_cast<acp_uint64_t>(sRest) + sUnit) {
      aLength->mWritten = static_cast<acp_sint32_t>(sCopied);
      aColumn->mDeliveredLen += sCopied / sUnit;
    } else {
      // The terminator takes the place of the last character copied, which
      // opens the next piece.
      const acp_sint32_t sKeptBytes = aWide ? (sSize & ~1u) - 2 : sCopied - 1;
      const acp_uint32_t sKept = sKeptBytes > 0 ? static_cast<acp_uint32_t>(sKeptBytes) / sUnit : 0;
      aLength->mWritten = static_cast<acp_sint32_t>(sKept * sUnit);
      aColumn->mDeliveredLen += sKept;
    }
  }
  return aWide ? ulnConvWCharNullTerminate(aFnContext, aBuffer, aLength->mTotal, aColumn->mColumnNumber, aRowNumber)
               : ulnConvCharNullTerminate(aFnContext, aBuffer, aLength->mTotal, aColumn->mColumnNumber, aRowNumber);
}

// The integer is printed in the connection's own character set and then passed through
// ulnConvTextPiece for conversion and piecewise delivery. The 24-byte array matches
// ulnConvIntegerText's index 23.
acp_sint32_t ulnConvIntegerPiece(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                                 ulnConvLength* aLength, acp_uint16_t aRowNumber, acp_sint64_t aValue, bool aWide) {
  ulnDbc* sDbc = ulnConvGetDbc(aFnContext);
  if (sDbc == nullptr) return -1;
  acp_char_t sText[24];
  const acp_uint32_t sLength = ulnConvIntegerText(aValue, sText);
  return ulnConvTextPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, sDbc->mCharsetLangModule,
                          reinterpret_cast<const acp_uint8_t*>(sText), sLength, aWide);
}

// REAL and DOUBLE share this path; ulnConvFloatingText picks the precision from mMTYPE.
acp_sint32_t ulnConvFloatingPiece(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                                  ulnConvLength* aLength, acp_uint16_t aRowNumber, bool aWide) {
  ulnDbc* sDbc = ulnConvGetDbc(aFnContext);
  if (sDbc == nullptr) return -1;
  acp_char_t sText[50];
  const acp_uint32_t sLength = ulnConvFloatingText(aColumn, sText);
  return ulnConvTextPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, sDbc->mCharsetLangModule,
                          reinterpret_cast<const acp_uint8_t*>(sText), sLength, aWide);
}

// ---- the CHAR family ------------------------------------------------------------

ULNC_CONVERTER(ulncCHAR_CHAR) {
  // CHAR text is read in the connection's character set; VARCHAR reuses this path unchanged.
  ulnDbc* sDbc = ulnConvGetDbc(aFnContext);
  if (sDbc == nullptr) return -1;
  return ulnConvTextPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, sDbc->mCharsetLangModule, aColumn->mData,
                          static_cast<acp_uint32_t>(aColumn->mDataLength), false);
}
ULNC_CONVERTER(ulncVARCHAR_CHAR) { return ulncCHAR_CHAR(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }

ULNC_CONVERTER(ulncNCHAR_CHAR) {
  // NCHAR differs from CHAR only in its source character set, the connection's NCHAR module.
  ulnDbc* sDbc = ulnConvGetDbc(aFnContext);
  if (sDbc == nullptr) return -1;
  return ulnConvTextPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, sDbc->mNcharCharsetLangModule,
                          aColumn->mData, static_cast<acp_uint32_t>(aColumn->mDataLength), false);
}
ULNC_CONVERTER(ulncNVARCHAR_CHAR) { return ulncNCHAR_CHAR(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }

// SMALLINT, INTEGER and BIGINT are each widened to a signed 64-bit value and printed by
// ulnConvIntegerPiece.
ULNC_CONVERTER(ulncSMALLINT_CHAR) {
  return ulnConvIntegerPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, ulnConvValueOf<acp_sint16_t>(aColumn), false);
}
ULNC_CONVERTER(ulncINTEGER_CHAR) {
  return ulnConvIntegerPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, ulnConvValueOf<acp_sint32_t>(aColumn), false);
}
ULNC_CONVERTER(ulncBIGINT_CHAR) {
  return ulnConvIntegerPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, ulnConvValueOf<acp_sint64_t>(aColumn), false);
}
ULNC_CONVERTER(ulncREAL_CHAR) { return ulnConvFloatingPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, false); }
ULNC_CONVERTER(ulncDOUBLE_CHAR) { return ulnConvFloatingPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, false); }

// The decoded protocol numeric is expanded into a base-10, big-endian decimal in a 256-digit local
// buffer. A value that does not fit is treated as a protocol error.
ULNC_CONVERTER(ulncNUMERIC_CHAR) {
  if (ulnConvGetDbc(aFnContext) == nullptr) return -1;
  acp_uint8_t sDigits[ULNC_DECIMAL_PRINT_DIGITS];
  ulncNumeric sDecimal;
  ulncNumericInitialize(&sDecimal, 10, ULNC_ENDIAN_BIG, sDigits, sizeof(sDigits));
  if (ulncCmtNumericToDecimal(reinterpret_cast<const cmtNumeric*>(aColumn->mData), &sDecimal) != 0) {
    (void)ulnErrorExtended(aFnContext, aRowNumber, aColumn->mColumnNumber, ulnErrorCode_InvalidProtocol);
    return -1;
  }
  // Printing starts at the mDeliveredLen-th character, so repeated calls continue the text;
  // mDeliveredLen then advances by the characters written.
  ulncDecimalPrint(&sDecimal, aBuffer->mBuffer, aBuffer->mBufferSize > 0 ? aBuffer->mBufferSize : 0,
                   aColumn->mDeliveredLen, aLength);
  aColumn->mDeliveredLen += static_cast<acp_uint32_t>(aLength->mWritten);
  return ulnConvCharNullTerminate(aFnContext, aBuffer, aLength->mTotal, aColumn->mColumnNumber, aRowNumber);
}

// Always a single '0' or '1' with a total of 1, and mDeliveredLen is never advanced. A 1-byte
// buffer gets the digit, which the terminator then overwrites, and truncation is recorded.
ULNC_CONVERTER(ulncBIT_CHAR) {
  if (ulnConvGetDbc(aFnContext) == nullptr) return -1;
  aLength->mTotal = 1;
  aLength->mWritten = 0;
  if (aBuffer->mBuffer != nullptr && aBuffer->mBufferSize != 0) {
    aBuffer->mBuffer[0] = static_cast<acp_uint8_t>('0' + ulnConvBitToUChar(aColumn->mData));
    aLength->mWritten = 1;
  }
  return ulnConvCharNullTerminate(aFnContext, aBuffer, 1, aColumn->mColumnNumber, aRowNumber);
}

// mPrecision is the bit count and mDeliveredLen counts bits already delivered. Bits are read most
// significant first: bit 10 is byte 1, shifted right by 7 - 2 = 5. Wide output stores 16-bit
// characters in host order.
acp_sint32_t ulnConvBitsPiece(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                              ulnConvLength* aLength, acp_uint16_t aRowNumber, bool aWide) {
  if (ulnConvGetDbc(aFnContext) == nullptr) return -1;
  const acp_uint32_t sUnit = aWide ? 2 : 1;
  const acp_sint64_t sRest = static_cast<acp_sint64_t>(aColumn->mPrecision) - aColumn->mDeliveredLen;
  aLength->mTotal = static_cast<acp_sint32_t>(sRest * sUnit);
  aLength->mWritten = 0;
  if (sRest > 0 && aBuffer->mBuffer != nullptr && aBuffer->mBufferSize > 0) {
    const acp_uint32_t sRoom = static_cast<acp_uint32_t>(aBuffer->mBufferSize) / sUnit;
    const acp_uint32_t sCount = sRoom < sRest ? sRoom : static_cast<acp_uint32_t>(sRest);
    for (acp_uint32_t i = 0; i < sCount; i++) {
      const acp_uint32_t sBit = aColumn->mDeliveredLen + i;
      const acp_uint16_t c = static_cast<acp_uint16_t>('0' + ((aColumn->mData[sBit / 8] >> (7 - sBit % 8)) & 1));
      if (aWide) {
        std::memcpy(aBuffer->mBuffer + 2 * i, &c, 2);
      } else {
        aBuffer->mBuffer[i] = static_cast<acp_uint8_t>(c);
      }
    }
    // If there is no room for the terminator, one bit fewer is kept. For example, 10 bits with a
    // 4-byte narrow buffer writes 4 digits, but 4 >= 11 fails, so 3 are kept and the terminator
    // lands on the 4th.
    if (static_cast<acp_uint64_t>(aBuffer->mBufferSize) >= static_cast<acp_uint64_t>(sRest * sUnit) + sUnit) {
      aLength->mWritten = static_cast<acp_sint32_t>(sCount * sUnit);
      aColumn->mDeliveredLen += sCount;
    } else {
      // The terminator replaces the last bit written: it opens the next piece.
      const acp_uint32_t sKept = sCount > 0 ? sCount - 1 : 0;
      aLength->mWritten = static_cast<acp_sint32_t>(sKept * sUnit);
      aColumn->mDeliveredLen += sKept;
    }
  }
  return aWide ? ulnConvWCharNullTerminate(aFnContext, aBuffer, aLength->mTotal, aColumn->mColumnNumber, aRowNumber)
               : ulnConvCharNullTerminate(aFnContext, aBuffer, aLength->mTotal, aColumn->mColumnNumber, aRowNumber);
}

// VARBIT is delivered as narrow '0'/'1' text through ulnConvBitsPiece.
ULNC_CONVERTER(ulncVARBIT_CHAR) { return ulnConvBitsPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, false); }

// mPrecision counts nibbles, and the even-indexed nibble is a byte's high half; nibble 3 is the
// low half of byte 1. One byte is held back for the terminator, so a 1-byte buffer receives no
// digits.
ULNC_CONVERTER(ulncNIBBLE_CHAR) {
  if (ulnConvGetDbc(aFnContext) == nullptr) return -1;
  const acp_sint64_t sRest = static_cast<acp_sint64_t>(aColumn->mPrecision) - aColumn->mDeliveredLen;
  aLength->mTotal = static_cast<acp_sint32_t>(sRest);
  aLength->mWritten = 0;
  if (sRest > 0 && aBuffer->mBuffer != nullptr && aBuffer->mBufferSize > 1) {
    const acp_uint32_t sRoom = static_cast<acp_uint32_t>(aBuffer->mBufferSize) - 1;
    const acp_uint32_t sCount = sRoom < sRest ? sRoom : static_cast<acp_uint32_t>(sRest);
    for (acp_uint32_t i = 0; i < sCount; i++) {
      const acp_uint32_t n = aColumn->mDeliveredLen + i;
      const acp_uint8_t sByte = aColumn->mData[n / 2];
      aBuffer->mBuffer[i] = static_cast<acp_uint8_t>(ulnConvNibbleToCharTable[n % 2 == 0 ? sByte >> 4 : sByte & 0xF]);
    }
    aLength->mWritten = static_cast<acp_sint32_t>(sCount);
    aColumn->mDeliveredLen += sCount;
  }
  return ulnConvCharNullTerminate(aFnContext, aBuffer, aLength->mTotal, aColumn->mColumnNumber, aRowNumber);
}

// Each source byte becomes two characters, so mTotal is twice the bytes left. mDeliveredLen
// advances by whole source bytes: the characters written divided by 2.
ULNC_CONVERTER(ulncBYTE_CHAR) {
  if (ulnConvGetDbc(aFnContext) == nullptr) return -1;
  const acp_sint64_t sRest = static_cast<acp_sint64_t>(aColumn->mDataLength) - aColumn->mDeliveredLen;
  aLength->mTotal = static_cast<acp_sint32_t>(2 * sRest);
  aLength->mWritten = 0;
  if (sRest > 0 && aBuffer->mBuffer != nullptr && aBuffer->mBufferSize > 0) {
    aLength->mWritten = ulnConvDumpAsChar(aBuffer->mBuffer, static_cast<acp_uint32_t>(aBuffer->mBufferSize),
                                          aColumn->mData + aColumn->mDeliveredLen, static_cast<acp_uint32_t>(sRest));
    aBuffer->mBuffer[aLength->mWritten] = 0;
    aColumn->mDeliveredLen += static_cast<acp_uint32_t>(aLength->mWritten) / 2;
  }
  return ulnConvCharNullTerminate(aFnContext, aBuffer, aLength->mTotal, aColumn->mColumnNumber, aRowNumber);
}
ULNC_CONVERTER(ulncBINARY_CHAR) { return ulncBYTE_CHAR(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }

// The whole date is formatted again on every call, and ulnConvFillPiece then delivers the part
// after mDeliveredLen characters.
ULNC_CONVERTER(ulncDATE_CHAR) {
  ulnDbc* sDbc = ulnConvGetDbc(aFnContext);
  if (sDbc == nullptr) return -1;
  acp_char_t sText[128];
  const acp_sint32_t sLength = ulnConvDateText(aFnContext, sDbc, aColumn, aRowNumber, sText);
  if (sLength < 0) return -1;
  return ulnConvFillPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, reinterpret_cast<acp_uint8_t*>(sText),
                          static_cast<acp_uint32_t>(sLength), false);
}

// The interval text is likewise rebuilt on each call and delivered in pieces by ulnConvFillPiece.
ULNC_CONVERTER(ulncINTERVAL_CHAR) {
  if (ulnConvGetDbc(aFnContext) == nullptr) return -1;
  acp_char_t sText[50];
  const acp_uint32_t sLength = ulnConvIntervalText(aColumn, sText);
  return ulnConvFillPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber, reinterpret_cast<acp_uint8_t*>(sText),
                          sLength, false);
}
