// Fetch conversions into fixed-size and binary targets: see ulnConvFixed.h.
#include "ulnConvFixed.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "acpCStrDouble.h"
#include "acpPrintf.h"
#include "mtcdDateValue.h"
#include "ulnCharSet.h"
#include "ulnConvDate.h"
#include "ulnDbc.h"
#include "ulnDesc.h"
#include "ulnError.h"
#include "ulnFnContext.h"
#include "ulnStmt.h"
#include "ulnTypes.h"

namespace {

constexpr acp_uint32_t kErrInvalidCast = 0x5107504c;            // 22018
constexpr acp_uint32_t kErrOutOfRange = 0x5107204a;             // 22003
constexpr acp_uint32_t kErrScaleRange = 0x51078050;             // 22003, scale of SQL_NUMERIC_STRUCT
constexpr acp_uint32_t kErrPrecisionRange = 0x5120904f;         // 22003, precision of SQL_NUMERIC_STRUCT
constexpr acp_uint32_t kWarnFractionalTruncation = 0x52046030;  // 01S07

// Posts the code for the row and the column's number and returns ulnErrorExtended's result, which
// every caller here discards.
acp_sint32_t sPost(ulnFnContext* aFnContext, const ulnColumn* aColumn, acp_uint16_t aRow, acp_uint32_t aCode) {
  return ulnErrorExtended(aFnContext, aRow, aColumn->mColumnNumber, aCode);
}

// Copies exactly aSize bytes, the fixed size of the target, and reports that size as both written
// and total.
void sPut(ulnConvBuffer* aBuffer, ulnConvLength* aLength, const void* aValue, acp_sint32_t aSize) {
  std::memcpy(aBuffer->mBuffer, aValue, static_cast<size_t>(aSize));
  aLength->mWritten = aSize;
  aLength->mTotal = aSize;
}

// A double for a float target: beyond the largest float is out of range.
bool sFitsFloat(acp_double_t aValue) { return !(std::fabs(aValue) > FLT_MAX); }

// A value beyond FLT_MAX posts out of range and leaves the buffer untouched; otherwise it is
// narrowed to the nearest float without any warning for lost digits. A NaN passes, because the
// comparison in sFitsFloat is false for it.
acp_sint32_t sStoreFloat(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                         acp_uint16_t aRow, acp_double_t aValue) {
  if (!sFitsFloat(aValue)) {
    (void)sPost(aFnContext, aColumn, aRow, kErrOutOfRange);
    return -1;
  }
  const acp_float_t sFloat = static_cast<acp_float_t>(aValue);
  sPut(aBuffer, aLength, &sFloat, 4);
  return 0;
}

// The column text is taken in client form (national when aNational is set), checked for numeric
// syntax, then parsed to a double; a parse result of 34 is posted as out of range. A float target
// then goes through sStoreFloat's range check.
acp_sint32_t sTextToDouble(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                           acp_uint16_t aRow, bool aNational, bool aFloat) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRow)) return -1;
  ulnConvClientText t;
  if (!t.take(aFnContext, aColumn, aNational)) return -1;
  acp_sint32_t sScale = 0;
  if (ulncIsValidNumericLiterals(t.mText, t.mLength, &sScale) == 0) {
    (void)sPost(aFnContext, aColumn, aRow, kErrInvalidCast);
    return -1;
  }
  acp_double_t d = 0.0;
  if (acpCStrToDouble(t.mText, static_cast<acp_size_t>(t.mLength), &d, nullptr) == 34) {
    (void)sPost(aFnContext, aColumn, aRow, kErrOutOfRange);
    return -1;
  }
  if (aFloat) return sStoreFloat(aFnContext, aBuffer, aColumn, aLength, aRow, d);
  sPut(aBuffer, aLength, &d, 8);
  return 0;
}

template <typename T>
T sValue(const ulnColumn* aColumn) {
  // Copies the value out of the column data with memcpy, so mData needs no alignment for T.
  T v;
  std::memcpy(&v, aColumn->mData, sizeof(T));
  return v;
}

// An integer into a float or double; 01S07 when the stored value does not
// come back as the integer.
template <typename TInt, typename TFloat>
acp_sint32_t sIntegerToFloating(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                                ulnConvLength* aLength, acp_uint16_t aRow) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRow)) return -1;
  const TInt sInteger = sValue<TInt>(aColumn);
  // The converted value is stored and 0 is returned even when the warning is posted. Example: the
  // integer 16777217 stored as a float becomes 16777216, which does not convert back, so the
  // warning follows.
  const TFloat sStored = static_cast<TFloat>(sInteger);
  sPut(aBuffer, aLength, &sStored, sizeof(TFloat));
  // 2^63 as a float or double is beyond the integer: no round trip.
  const bool sBack = static_cast<long double>(sStored) < 9223372036854775808.0L &&
                     static_cast<long double>(sStored) >= -9223372036854775808.0L &&
                     static_cast<TInt>(sStored) == sInteger;
  if (!sBack) {
    (void)sPost(aFnContext, aColumn, aRow, kWarnFractionalTruncation);
  }
  return 0;
}

// An interval holds an 8-byte second count followed by 8-byte microseconds, turned into fractional
// days: 129600 s and 0 us give 1.5.
acp_double_t sIntervalDays(const ulnColumn* aColumn) {
  acp_sint64_t sSecond;
  acp_sint64_t sMicro;
  std::memcpy(&sSecond, aColumn->mData, 8);
  std::memcpy(&sMicro, aColumn->mData + 8, 8);
  return static_cast<acp_double_t>(sSecond) / 86400.0 + (static_cast<acp_double_t>(sMicro) * 1e-6) / 86400.0;
}

// Piece by piece: the bytes still to deliver are counted before the piece;
// 01004 once per row while the rest does not fit.
acp_sint32_t sFinishPiece(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                          acp_uint16_t aRow) {
  // A negative total means more bytes were delivered than the column holds; the piece is refused
  // with a memory error.
  if (aLength->mTotal < 0) {
    (void)ulnErrorExtended(aFnContext, aRow, aColumn->mColumnNumber, ulnErrorCode_MemoryManagementError,
                           "Data size incorrect. Possible memory corruption");
    return -1;
  }
  // Compared as unsigned sizes. Whenever the rest is longer than the buffer, the status becomes
  // truncated; the warning is posted only while the status is still 0, so later pieces of the same
  // value do not repeat it.
  if (static_cast<acp_uint32_t>(aLength->mTotal) > static_cast<acp_uint32_t>(aBuffer->mBufferSize)) {
    if (aBuffer->mStatus == 0) {
      (void)sPost(aFnContext, aColumn, aRow, ulnErrorCode_StringRightTruncated);
    }
    aBuffer->mStatus = ULN_CONV_STATUS_TRUNCATED;
  }
  return 0;
}

acp_sint32_t sByteCopy(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                       acp_uint16_t aRow) {
  // The rest is what the column holds minus what earlier calls delivered; each piece advances
  // mDeliveredLen by the bytes written, so the next call resumes there. Example: 100 bytes with 60
  // delivered give a total of 40.
  const acp_sint64_t sRest = static_cast<acp_sint64_t>(aColumn->mDataLength) - aColumn->mDeliveredLen;
  aLength->mTotal = static_cast<acp_sint32_t>(sRest);
  aLength->mWritten = 0;
  // A negative rest skips the copy and goes straight to the check that reports it.
  if (sRest < 0) return sFinishPiece(aFnContext, aBuffer, aColumn, aLength, aRow);
  // With no buffer or a zero size, nothing is copied and only the total is reported.
  if (aBuffer->mBuffer != nullptr && aBuffer->mBufferSize > 0) {
    aLength->mWritten = static_cast<acp_sint32_t>(ulnConvCopy(aBuffer->mBuffer,
                                                              static_cast<acp_uint32_t>(aBuffer->mBufferSize),
                                                              aColumn->mData + aColumn->mDeliveredLen,
                                                              static_cast<acp_uint32_t>(sRest)));
  }
  aColumn->mDeliveredLen += static_cast<acp_uint32_t>(aLength->mWritten);
  return sFinishPiece(aFnContext, aBuffer, aColumn, aLength, aRow);
}

// A count header (4-byte bits or 1-byte nibbles), then the value bytes.
acp_sint32_t sCountedCopy(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                          acp_uint16_t aRow, acp_uint32_t aHeader) {
  // mDeliveredLen counts header bytes too, so the total is header + value - delivered. Example:
  // header 4, 10 value bytes and an 8-byte buffer give total 14 and write 4 + 4 on the first call;
  // the second call reports total 6 and copies from value offset 4.
  const acp_sint64_t sValueLength = aColumn->mDataLength;
  aLength->mTotal = static_cast<acp_sint32_t>(aHeader + sValueLength - aColumn->mDeliveredLen);
  aLength->mWritten = 0;
  const acp_uint32_t sSize = aBuffer->mBuffer != nullptr && aBuffer->mBufferSize > 0
                                 ? static_cast<acp_uint32_t>(aBuffer->mBufferSize)
                                 : 0;
  if (sSize > 0 && aLength->mTotal >= 0) {
    if (aColumn->mDeliveredLen == 0) {
      // A buffer smaller than the header gets nothing, and mDeliveredLen stays 0, so the next call
      // starts over with the header.
      if (sSize >= aHeader) {
        // The 4-byte header carries mPrecision as a 32-bit count; the 1-byte header carries it cut
        // to one byte.
        if (aHeader == 4) {
          const acp_uint32_t sBits = aColumn->mPrecision;
          std::memcpy(aBuffer->mBuffer, &sBits, 4);
        } else {
          aBuffer->mBuffer[0] = static_cast<acp_uint8_t>(aColumn->mPrecision);
        }
        const acp_uint32_t sCopied = ulnConvCopy(aBuffer->mBuffer + aHeader, sSize - aHeader, aColumn->mData,
                                                 static_cast<acp_uint32_t>(sValueLength));
        aLength->mWritten = static_cast<acp_sint32_t>(aHeader + sCopied);
      }
    } else {
      // Later pieces are located in the value by subtracting the header from what was delivered.
      const acp_uint32_t sFrom = aColumn->mDeliveredLen - aHeader;
      aLength->mWritten = static_cast<acp_sint32_t>(ulnConvCopy(aBuffer->mBuffer, sSize, aColumn->mData + sFrom,
                                                                static_cast<acp_uint32_t>(sValueLength) - sFrom));
    }
    aColumn->mDeliveredLen += static_cast<acp_uint32_t>(aLength->mWritten);
  }
  return sFinishPiece(aFnContext, aBuffer, aColumn, aLength, aRow);
}

// ---- Date-time targets ---------------------------------------------------

enum sDateTarget { kDate, kTime, kTimestamp };

// A DATE target gets year, month and day and warns when any time part is nonzero; microseconds
// count toward that warning only for a stored date, not for parsed text. A TIME target warns on
// nonzero microseconds. A TIMESTAMP keeps every field, with microseconds times 1000 as its
// fraction, and never warns. The result is 0 either way.
acp_sint32_t sFillDateTime(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                           ulnConvLength* aLength, acp_uint16_t aRow, const mtdPackedDate* aDate, sDateTarget aTarget,
                           bool aFromText) {
  const acp_uint32_t h = ulncMtdhour(aDate), mi = ulncMtdminute(aDate), s = ulncMtdsecond(aDate),
                     us = ulncMtdmicroSecond(aDate);
  bool sWarn = false;
  if (aTarget == kDate) {
    SQL_DATE_STRUCT d = {static_cast<acp_sint16_t>(ulncMtdyear(aDate)), static_cast<acp_uint16_t>(ulncMtdmonth(aDate)),
                         static_cast<acp_uint16_t>(ulncMtdday(aDate))};
    sPut(aBuffer, aLength, &d, 6);
    sWarn = h != 0 || mi != 0 || s != 0 || (!aFromText && us != 0);
  } else if (aTarget == kTime) {
    SQL_TIME_STRUCT t = {static_cast<acp_uint16_t>(h), static_cast<acp_uint16_t>(mi), static_cast<acp_uint16_t>(s)};
    sPut(aBuffer, aLength, &t, 6);
    sWarn = us != 0;
  } else {
    SQL_TIMESTAMP_STRUCT ts = {static_cast<acp_sint16_t>(ulncMtdyear(aDate)),
                               static_cast<acp_uint16_t>(ulncMtdmonth(aDate)),
                               static_cast<acp_uint16_t>(ulncMtdday(aDate)),
                               static_cast<acp_uint16_t>(h),
                               static_cast<acp_uint16_t>(mi),
                               static_cast<acp_uint16_t>(s),
                               us * 1000};
    sPut(aBuffer, aLength, &ts, 16);
  }
  if (sWarn) {
    (void)sPost(aFnContext, aColumn, aRow, kWarnFractionalTruncation);
  }
  return 0;
}

acp_sint32_t sTextToDate(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                         acp_uint16_t aRow, bool aNational, sDateTarget aTarget) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRow)) return -1;
  // A DATE target starts zeroed, so time parts absent from the format stay 0 and raise no warning;
  // TIME and TIMESTAMP start from mtcdDateNull, and the parser writes only the fields the format
  // names.
  mtdPackedDate sDate = aTarget == kDate ? mtdPackedDate{0, 0, 0} : mtcdDateNull;
  ulnConvClientText t;
  if (!t.take(aFnContext, aColumn, aNational)) return -1;
  ulnDbc* sDbc = ulnConvGetDbc(aFnContext);
  // Without a connection the call fails with -1 and posts nothing here.
  if (sDbc == nullptr) return -1;
  // The text is read with the connection's date format; a parse failure has already been posted by
  // ulnConvCharToMtdDate.
  const acp_char_t* sFormat = ulnConvGetDateFormat(sDbc);
  if (ulnConvCharToMtdDate(aFnContext, aColumn->mColumnNumber, aRow, &sDate,
                           reinterpret_cast<const acp_uint8_t*>(t.mText), t.mLength,
                           reinterpret_cast<const acp_uint8_t*>(sFormat),
                           static_cast<acp_sint32_t>(std::strlen(sFormat))) != 0) {
    return -1;
  }
  return sFillDateTime(aFnContext, aBuffer, aColumn, aLength, aRow, &sDate, aTarget, true);
}

acp_sint32_t sDateToDate(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                         acp_uint16_t aRow, sDateTarget aTarget) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRow)) return -1;
  mtdPackedDate sDate;
  // The packed date is copied out of the column data rather than read in place.
  std::memcpy(&sDate, aColumn->mData, sizeof(sDate));
  return sFillDateTime(aFnContext, aBuffer, aColumn, aLength, aRow, &sDate, aTarget, false);
}

acp_sint32_t sNotConvertible(ulnFnContext* aFnContext, ulnColumn* aColumn, acp_uint16_t aRow) {
  (void)sPost(aFnContext, aColumn, aRow, ulnErrorCode_RestrictedDataTypeNotConvertible);
  return -1;
}

// ---- SQL_NUMERIC_STRUCT targets -------------------------------------------

acp_sint32_t sTextToStruct(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                           acp_uint16_t aRow, const acp_char_t* aText, acp_sint32_t aTextLength) {
  // The parsed number is written straight into sOut.val as base-256 little-endian digits, with at
  // most 38 decimal digits. Parse result 1 posts an invalid cast, 2 out of range, and any other
  // nonzero result a scale error.
  SQL_NUMERIC_STRUCT sOut;
  ulncNumeric n;
  // Sign 1 is positive in SQL_NUMERIC_STRUCT; the parse may change it.
  n.mSign = 1;
  ulncNumericInitialize(&n, 256, ULNC_ENDIAN_LITTLE, sOut.val, sizeof(sOut.val));
  switch (ulncCharToNumeric(&n, 38, reinterpret_cast<const acp_uint8_t*>(aText), aTextLength)) {
    case 0: break;
    case 1: (void)sPost(aFnContext, aColumn, aRow, kErrInvalidCast); return -1;
    case 2: (void)sPost(aFnContext, aColumn, aRow, kErrOutOfRange); return -1;
    default: (void)sPost(aFnContext, aColumn, aRow, kErrScaleRange); return -1;
  }
  if (n.mSize > sizeof(sOut.val)) {
    (void)sPost(aFnContext, aColumn, aRow, kErrOutOfRange);
    return -1;
  }
  // The scale must fit the struct's one signed byte.
  if (n.mScale < -128 || n.mScale > 127) {
    (void)sPost(aFnContext, aColumn, aRow, kErrScaleRange);
    return -1;
  }
  sOut.precision = static_cast<acp_uint8_t>(n.mPrecision);
  sOut.scale = static_cast<acp_sint8_t>(n.mScale);
  sOut.sign = static_cast<acp_uint8_t>(n.mSign);
  // 19 bytes is the whole struct: precision, scale, sign and the 16 value bytes.
  sPut(aBuffer, aLength, &sOut, 19);
  return 0;
}

acp_sint32_t sColumnTextToStruct(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                                 ulnConvLength* aLength, acp_uint16_t aRow, bool aNational) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRow)) return -1;
  ulnConvClientText t;
  if (!t.take(aFnContext, aColumn, aNational)) return -1;
  return sTextToStruct(aFnContext, aBuffer, aColumn, aLength, aRow, t.mText, t.mLength);
}

// The floating value is printed with the digits its type can hold (15 for double, 7 for float) and
// then parsed as text, so a float 0.1 arrives as 0.1 and not as its wider binary expansion.
acp_sint32_t sFloatingToStruct(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                               ulnConvLength* aLength, acp_uint16_t aRow, bool aDouble) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRow)) return -1;
  acp_char_t sText[40];
  if (aDouble) {
    (void)acpSnprintf(sText, 40, "%.15G", sValue<acp_double_t>(aColumn));
  } else {
    (void)acpSnprintf(sText, 20, "%.7G", static_cast<acp_double_t>(sValue<acp_float_t>(aColumn)));
  }
  return sTextToStruct(aFnContext, aBuffer, aColumn, aLength, aRow, sText, static_cast<acp_sint32_t>(std::strlen(sText)));
}

acp_sint32_t sIntegerToStruct(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                              ulnConvLength* aLength, acp_uint16_t aRow, acp_sint64_t aValue) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRow)) return -1;
  SQL_NUMERIC_STRUCT s;
  // The integer is stored as its decimal digits at scale 0 by ulncSLongToSQLNUMERIC.
  ulncSLongToSQLNUMERIC(aValue, &s);
  sPut(aBuffer, aLength, &s, 19);
  return 0;
}

acp_sint32_t sBitToStruct(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                          acp_uint16_t aRow) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRow)) return -1;
  // A bit becomes precision 1, scale 0 and a value byte of 0 or 1.
  SQL_NUMERIC_STRUCT s = {};
  s.precision = 1;
  s.scale = 0;
  s.sign = 1;
  s.val[0] = ulnConvBitToUChar(aColumn->mData);
  sPut(aBuffer, aLength, &s, 19);
  return 0;
}

// Counts the value bytes up to the highest nonzero one, with a minimum of 1 so that zero still has
// one byte. Example: {0x39, 0x30, 0, ...} gives 2.
acp_uint32_t sSignificantBytes(const acp_uint8_t* aVal) {
  acp_uint32_t n = 16;
  while (n > 1 && aVal[n - 1] == 0) n--;
  return n;
}

}  // namespace

// Only the pointer is checked; a null buffer posts an invalid-pointer error and stops the
// conversion.
bool ulnConvCheckBuffer(ulnFnContext* aFnContext, const ulnConvBuffer* aBuffer, const ulnColumn* aColumn,
                        acp_uint16_t aRowNumber) {
  if (aBuffer->mBuffer != nullptr) return true;
  (void)ulnErrorExtended(aFnContext, aRowNumber, aColumn->mColumnNumber, ulnErrorCode_InvalidNullPointer);
  return false;
}

// The first bit of a bit value is the high bit of the first byte: 0x80 gives 1 and 0x7F gives 0.
acp_uint8_t ulnConvBitToUChar(const acp_uint8_t* aBits) { return static_cast<acp_uint8_t>(aBits[0] >> 7); }

// Maps the column's server type to its default SQL C type, then to the converter's own C type.
acp_uint32_t ulnGetDefaultUlCType(const ulnColumn* aColumn) {
  return ulnTypeMap_SQLC_CTYPE(ulnTypeGetDefault_SQL_C_TYPE(aColumn->mMTYPE));
}

void debug_dump_numeric(const ulncNumeric* aNumeric) {
  (void)acpPrintf("mBase      = %d\n", static_cast<acp_sint32_t>(aNumeric->mBase));
  (void)acpPrintf("mSize      = %d\n", static_cast<acp_sint32_t>(aNumeric->mSize));
  (void)acpPrintf("mPrecision = %d\n", aNumeric->mPrecision);
  (void)acpPrintf("mScale     = %d\n", aNumeric->mScale);
  (void)acpPrintf("mSign      = %d\n", static_cast<acp_sint32_t>(aNumeric->mSign));
  (void)acpPrintf("mBuffer    = ");
  // Prints all mCapacity bytes of the buffer, including those past mSize.
  for (acp_uint32_t i = 0; i < aNumeric->mCapacity; i++) {
    (void)acpPrintf("%02X ", static_cast<acp_uint32_t>(aNumeric->mBuffer[i]));
  }
  (void)acpPrintf("\n");
}

ULNC_CONVERTER(ulncNULL) {
  (void)aFnContext;
  (void)aBuffer;
  (void)aColumn;
  (void)aRowNumber;
  // -1 in both lengths marks the value as NULL; the buffer is not touched and may be null.
  aLength->mWritten = -1;
  aLength->mTotal = -1;
  return 0;
}

// ---- float ------------------------------------------------------------------

ULNC_CONVERTER(ulncCHAR_FLOAT) { return sTextToDouble(aFnContext, aBuffer, aColumn, aLength, aRowNumber, false, true); }
// VARCHAR text takes the same path as CHAR.
ULNC_CONVERTER(ulncVARCHAR_FLOAT) { return ulncCHAR_FLOAT(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncNCHAR_FLOAT) { return sTextToDouble(aFnContext, aBuffer, aColumn, aLength, aRowNumber, true, true); }
ULNC_CONVERTER(ulncNVARCHAR_FLOAT) { return ulncNCHAR_FLOAT(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncBIT_FLOAT) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRowNumber)) return -1;
  // A bit gives 0.0 or 1.0.
  const acp_float_t f = ulnConvBitToUChar(aColumn->mData);
  sPut(aBuffer, aLength, &f, 4);
  return 0;
}
ULNC_CONVERTER(ulncVARBIT_FLOAT) { return ulncBIT_FLOAT(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncSMALLINT_FLOAT) {
  return sIntegerToFloating<acp_sint16_t, acp_float_t>(aFnContext, aBuffer, aColumn, aLength, aRowNumber);
}
ULNC_CONVERTER(ulncINTEGER_FLOAT) {
  return sIntegerToFloating<acp_sint32_t, acp_float_t>(aFnContext, aBuffer, aColumn, aLength, aRowNumber);
}
ULNC_CONVERTER(ulncBIGINT_FLOAT) {
  return sIntegerToFloating<acp_sint64_t, acp_float_t>(aFnContext, aBuffer, aColumn, aLength, aRowNumber);
}
ULNC_CONVERTER(ulncREAL_FLOAT) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRowNumber)) return -1;
  // A REAL is already a 4-byte float and is copied bit for bit.
  sPut(aBuffer, aLength, aColumn->mData, 4);
  return 0;
}
ULNC_CONVERTER(ulncDOUBLE_FLOAT) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRowNumber)) return -1;
  const acp_double_t d = sValue<acp_double_t>(aColumn);
  if (sStoreFloat(aFnContext, aBuffer, aColumn, aLength, aRowNumber, d) != 0) return -1;
  acp_float_t f;
  std::memcpy(&f, aBuffer->mBuffer, 4);
  acp_char_t sDouble[128];
  acp_char_t sFloat[128];
  (void)acpSnprintf(sDouble, sizeof(sDouble), "%.15G", d);
  (void)acpSnprintf(sFloat, sizeof(sFloat), "%.7G", static_cast<acp_double_t>(f));
  if (std::strncmp(sDouble, sFloat, sizeof(sDouble)) != 0) {
    (void)sPost(aFnContext, aColumn, aRowNumber, kWarnFractionalTruncation);
  }
  return 0;
}
ULNC_CONVERTER(ulncINTERVAL_FLOAT) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRowNumber)) return -1;
  // The interval is turned into days before the float range check.
  return sStoreFloat(aFnContext, aBuffer, aColumn, aLength, aRowNumber, sIntervalDays(aColumn));
}
ULNC_CONVERTER(ulncNUMERIC_FLOAT) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRowNumber)) return -1;
  // The numeric goes through a double, so the float check sees the double's rounded value.
  return sStoreFloat(aFnContext, aBuffer, aColumn, aLength, aRowNumber,
                     ulncCmtNumericToDouble(reinterpret_cast<const cmtNumeric*>(aColumn->mData)));
}

// ---- double -----------------------------------------------------------------

ULNC_CONVERTER(ulncCHAR_DOUBLE) { return sTextToDouble(aFnContext, aBuffer, aColumn, aLength, aRowNumber, false, false); }
ULNC_CONVERTER(ulncVARCHAR_DOUBLE) { return ulncCHAR_DOUBLE(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncNCHAR_DOUBLE) { return sTextToDouble(aFnContext, aBuffer, aColumn, aLength, aRowNumber, true, false); }
ULNC_CONVERTER(ulncNVARCHAR_DOUBLE) { return ulncNCHAR_DOUBLE(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncBIT_DOUBLE) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRowNumber)) return -1;
  const acp_double_t d = ulnConvBitToUChar(aColumn->mData);
  sPut(aBuffer, aLength, &d, 8);
  return 0;
}
ULNC_CONVERTER(ulncVARBIT_DOUBLE) { return ulncBIT_DOUBLE(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncSMALLINT_DOUBLE) {
  return sIntegerToFloating<acp_sint16_t, acp_double_t>(aFnContext, aBuffer, aColumn, aLength, aRowNumber);
}
ULNC_CONVERTER(ulncINTEGER_DOUBLE) {
  return sIntegerToFloating<acp_sint32_t, acp_double_t>(aFnContext, aBuffer, aColumn, aLength, aRowNumber);
}
ULNC_CONVERTER(ulncBIGINT_DOUBLE) {
  return sIntegerToFloating<acp_sint64_t, acp_double_t>(aFnContext, aBuffer, aColumn, aLength, aRowNumber);
}
ULNC_CONVERTER(ulncREAL_DOUBLE) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRowNumber)) return -1;
  // Widening a float to double is exact, so no warning is possible.
  const acp_double_t d = sValue<acp_float_t>(aColumn);
  sPut(aBuffer, aLength, &d, 8);
  return 0;
}
ULNC_CONVERTER(ulncDOUBLE_DOUBLE) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRowNumber)) return -1;
  sPut(aBuffer, aLength, aColumn->mData, 8);
  return 0;
}
ULNC_CONVERTER(ulncINTERVAL_DOUBLE) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRowNumber)) return -1;
  // Interval as days; unlike the float path, no range check is needed for a double.
  const acp_double_t d = sIntervalDays(aColumn);
  sPut(aBuffer, aLength, &d, 8);
  return 0;
}
ULNC_CONVERTER(ulncNUMERIC_DOUBLE) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRowNumber)) return -1;
  const acp_double_t d = ulncCmtNumericToDouble(reinterpret_cast<const cmtNumeric*>(aColumn->mData));
  sPut(aBuffer, aLength, &d, 8);
  return 0;
}

// ---- binary -----------------------------------------------------------------

ULNC_CONVERTER(ulncBINARY_BINARY) { return sByteCopy(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
// Every type listed here is delivered as its stored bytes, piece by piece, through sByteCopy.
ULNC_CONVERTER(ulncBYTE_BINARY) { return sByteCopy(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncCHAR_BINARY) { return sByteCopy(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncVARCHAR_BINARY) { return sByteCopy(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncNCHAR_BINARY) { return sByteCopy(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncNVARCHAR_BINARY) { return sByteCopy(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncSMALLINT_BINARY) { return sByteCopy(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncINTEGER_BINARY) { return sByteCopy(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncBIGINT_BINARY) { return sByteCopy(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncREAL_BINARY) { return sByteCopy(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncDOUBLE_BINARY) { return sByteCopy(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncNUMERIC_BINARY) { return sByteCopy(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncDATE_BINARY) { return sByteCopy(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncINTERVAL_BINARY) { return sByteCopy(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
// Bit and varbit values get a 4-byte count header before their bytes; nibbles get a 1-byte header.
ULNC_CONVERTER(ulncBIT_BINARY) { return sCountedCopy(aFnContext, aBuffer, aColumn, aLength, aRowNumber, 4); }
ULNC_CONVERTER(ulncVARBIT_BINARY) { return sCountedCopy(aFnContext, aBuffer, aColumn, aLength, aRowNumber, 4); }
ULNC_CONVERTER(ulncNIBBLE_BINARY) { return sCountedCopy(aFnContext, aBuffer, aColumn, aLength, aRowNumber, 1); }

// ---- date, time, timestamp ---------------------------------------------------

ULNC_CONVERTER(ulncCHAR_DATE) { return sTextToDate(aFnContext, aBuffer, aColumn, aLength, aRowNumber, false, kDate); }
ULNC_CONVERTER(ulncVARCHAR_DATE) { return ulncCHAR_DATE(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncNCHAR_DATE) { return sTextToDate(aFnContext, aBuffer, aColumn, aLength, aRowNumber, true, kDate); }
ULNC_CONVERTER(ulncNVARCHAR_DATE) { return ulncNCHAR_DATE(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncDATE_DATE) { return sDateToDate(aFnContext, aBuffer, aColumn, aLength, aRowNumber, kDate); }
// An interval has no calendar value, so every date-time target refuses it.
ULNC_CONVERTER(ulncINTERVAL_DATE) {
  (void)aBuffer;
  (void)aLength;
  return sNotConvertible(aFnContext, aColumn, aRowNumber);
}
ULNC_CONVERTER(ulncCHAR_TIME) { return sTextToDate(aFnContext, aBuffer, aColumn, aLength, aRowNumber, false, kTime); }
ULNC_CONVERTER(ulncVARCHAR_TIME) { return ulncCHAR_TIME(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncNCHAR_TIME) { return sTextToDate(aFnContext, aBuffer, aColumn, aLength, aRowNumber, true, kTime); }
ULNC_CONVERTER(ulncNVARCHAR_TIME) { return ulncNCHAR_TIME(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncDATE_TIME) { return sDateToDate(aFnContext, aBuffer, aColumn, aLength, aRowNumber, kTime); }
ULNC_CONVERTER(ulncINTERVAL_TIME) { return ulncINTERVAL_DATE(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncCHAR_TIMESTAMP) {
  return sTextToDate(aFnContext, aBuffer, aColumn, aLength, aRowNumber, false, kTimestamp);
}
ULNC_CONVERTER(ulncVARCHAR_TIMESTAMP) { return ulncCHAR_TIMESTAMP(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncNCHAR_TIMESTAMP) {
  return sTextToDate(aFnContext, aBuffer, aColumn, aLength, aRowNumber, true, kTimestamp);
}
ULNC_CONVERTER(ulncNVARCHAR_TIMESTAMP) {
  return ulncNCHAR_TIMESTAMP(aFnContext, aBuffer, aColumn, aLength, aRowNumber);
}
ULNC_CONVERTER(ulncDATE_TIMESTAMP) { return sDateToDate(aFnContext, aBuffer, aColumn, aLength, aRowNumber, kTimestamp); }
ULNC_CONVERTER(ulncINTERVAL_TIMESTAMP) { return ulncINTERVAL_DATE(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }

// ---- SQL_NUMERIC_STRUCT -------------------------------------------------------

ULNC_CONVERTER(ulncCHAR_NUMERIC) { return sColumnTextToStruct(aFnContext, aBuffer, aColumn, aLength, aRowNumber, false); }
ULNC_CONVERTER(ulncVARCHAR_NUMERIC) { return ulncCHAR_NUMERIC(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncNCHAR_NUMERIC) { return sColumnTextToStruct(aFnContext, aBuffer, aColumn, aLength, aRowNumber, true); }
ULNC_CONVERTER(ulncNVARCHAR_NUMERIC) { return ulncNCHAR_NUMERIC(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncREAL_NUMERIC) { return sFloatingToStruct(aFnContext, aBuffer, aColumn, aLength, aRowNumber, false); }
ULNC_CONVERTER(ulncDOUBLE_NUMERIC) { return sFloatingToStruct(aFnContext, aBuffer, aColumn, aLength, aRowNumber, true); }
ULNC_CONVERTER(ulncBIT_NUMERIC) { return sBitToStruct(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncVARBIT_NUMERIC) { return sBitToStruct(aFnContext, aBuffer, aColumn, aLength, aRowNumber); }
ULNC_CONVERTER(ulncSMALLINT_NUMERIC) {
  return sIntegerToStruct(aFnContext, aBuffer, aColumn, aLength, aRowNumber, sValue<acp_sint16_t>(aColumn));
}
ULNC_CONVERTER(ulncINTEGER_NUMERIC) {
  return sIntegerToStruct(aFnContext, aBuffer, aColumn, aLength, aRowNumber, sValue<acp_sint32_t>(aColumn));
}
ULNC_CONVERTER(ulncBIGINT_NUMERIC) {
  return sIntegerToStruct(aFnContext, aBuffer, aColumn, aLength, aRowNumber, sValue<acp_sint64_t>(aColumn));
}
// The stored numeric must have a scale that fits one signed byte; its 16 mantissa bytes are copied
// as they are. If the statement's ARD record sets a scale or precision, -32768 meaning unset, the
// value is rescaled and its digit count checked before the struct is written.
ULNC_CONVERTER(ulncNUMERIC_NUMERIC) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRowNumber)) return -1;
  const cmtNumeric* sNumeric = reinterpret_cast<const cmtNumeric*>(aColumn->mData);
  if (sNumeric->mScale < -128 || sNumeric->mScale > 127) {
    (void)sPost(aFnContext, aColumn, aRowNumber, kErrScaleRange);
    return -1;
  }
  SQL_NUMERIC_STRUCT s = {};
  s.precision = sNumeric->mPrecision;
  s.scale = static_cast<acp_sint8_t>(sNumeric->mScale);
  s.sign = sNumeric->mSign;
  std::memcpy(s.val, sNumeric->mMantissa, sizeof(s.val));
  ulnObject* sObj = aFnContext->mHandle.mObj;
  // Only a statement handle has an ARD; for any other handle the struct is delivered with the
  // stored scale and precision.
  ulnDesc* sArd = sObj != nullptr && ulnObjectGetType(sObj) == ULN_OBJ_TYPE_STMT
                      ? ulnStmtGetArd(reinterpret_cast<ulnStmt*>(sObj))
                      : nullptr;
  if (sArd != nullptr) {
    // A column past the ARD's highest record has no record, and that is reported as a memory
    // management error.
    ulnDescRec* sRec = sArd->mHighestRecordNumber >= aColumn->mColumnNumber
                           ? ulnDescGetDescRec(sArd, aColumn->mColumnNumber)
                           : nullptr;
    if (sRec == nullptr) {
      (void)ulnErrorExtended(aFnContext, aRowNumber, aColumn->mColumnNumber, ulnErrorCode_MemoryManagementError,
                             "ulncNUMERIC_NUMERIC");
      return -1;
    }
    const acp_sint16_t sWantScale = sRec->mMeta.mScale;
    const acp_sint16_t sWantPrecision = sRec->mMeta.mPrecision;
    if (sWantScale != -32768 && sWantScale != s.scale) {
      ulncNumeric n;
      n.mSign = s.sign;
      ulncNumericInitFromData(&n, 256, ULNC_ENDIAN_LITTLE, s.val, sizeof(s.val), sSignificantBytes(s.val));
      // Each step changes the scale by one power of ten. Example: 12345 at scale 2 (123.45) wanted
      // at scale 0 is divided twice to 123; wanted at scale 3 it is multiplied once to 123450. A
      // failed step posts a scale error.
      for (acp_sint32_t k = s.scale; k < sWantScale; k++) {
        if (n.mMultiply(&n, 10) != 0) {
          (void)sPost(aFnContext, aColumn, aRowNumber, kErrScaleRange);
          return -1;
        }
      }
      for (acp_sint32_t k = s.scale; k > sWantScale; k--) {
        if (n.mDivide(&n, 10) != 0) {
          (void)sPost(aFnContext, aColumn, aRowNumber, kErrScaleRange);
          return -1;
        }
      }
      s.scale = static_cast<acp_sint8_t>(sWantScale);
    }
    if (sWantScale != -32768 || sWantPrecision != -32768) {
      // A copy is counted so that s.val keeps the value: it is divided by 10 until zero, and each
      // division adds one digit, so 12345 counts 5 and zero counts 0.
      acp_uint8_t sCopy[16];
      std::memcpy(sCopy, s.val, sizeof(sCopy));
      ulncNumeric c;
      ulncNumericInitFromData(&c, 256, ULNC_ENDIAN_LITTLE, sCopy, sizeof(sCopy), sSignificantBytes(sCopy));
      acp_sint32_t sDigits = 0;
      while (sSignificantBytes(sCopy) > 1 || sCopy[0] != 0) {
        (void)c.mDivide(&c, 10);
        c.mSize = sSignificantBytes(sCopy);
        sDigits++;
      }
      // With no precision set, the limit is 38; a value with more digits than the limit is
      // refused, and otherwise the struct reports the limit as its precision.
      const acp_sint32_t P = sWantPrecision != -32768 ? sWantPrecision : 38;
      if (sDigits > P) {
        (void)sPost(aFnContext, aColumn, aRowNumber, kErrPrecisionRange);
        return -1;
      }
      s.precision = static_cast<acp_uint8_t>(P);
    }
  }
  sPut(aBuffer, aLength, &s, 19);
  return 0;
}
ULNC_CONVERTER(ulncINTERVAL_NUMERIC) {
  // An interval is no number: refused like INTERVAL to integer and to the
  // date-time targets, rather than reporting a value as NULL.
  (void)aBuffer;
  (void)aLength;
  return sNotConvertible(aFnContext, aColumn, aRowNumber);
}

// Lets other units finish a binary piece with the same negative-total check and once-per-value
// truncation warning.
acp_sint32_t ulnConvFinishBinaryPiece(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                                      ulnConvLength* aLength, acp_uint16_t aRowNumber) {
  return sFinishPiece(aFnContext, aBuffer, aColumn, aLength, aRowNumber);
}
