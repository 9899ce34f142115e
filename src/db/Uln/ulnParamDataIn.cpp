// Parameter builders of structures, integers, floating values, bits and
// binary buffers, the state of one build, and the builder array: see
// ulnParamDataIn.h. The text builders live in ulnParamDataInText.cpp.
#include "ulnParamDataIn.h"

#include <cstdio>
#include <cstring>

#include "ulnConvFixed.h"
#include "mtcNumeric.h"
#include "ulnConvNumeric.h"
#include "ulnDbc.h"
#include "ulnFnContext.h"
#include "ulnParamDataInBuild.h"
#include "ulnStmt.h"
#include "ulnTypes.h"

namespace {

// Diagnostic codes that the builders below pass to ulnParamBuild::post. The SQLSTATE beside each
// one is the state the application sees.
constexpr acp_uint32_t kErrBitValue = 0x5107b052;        // 22003, SQL_C_BIT only 0 or 1
constexpr acp_uint32_t kErrScaleRange = 0x51078050;      // 22003, scale of SQL_NUMERIC_STRUCT
constexpr acp_uint32_t kErrBitStructure = 0x5108405a;    // 22023
constexpr acp_uint32_t kErrNibbleStructure = 0x51083059; // 22023
constexpr acp_uint32_t kErrIntervalBuild = 0x5107d054;   // 07006, intervals are fetched only

}  // namespace

// ---- writers and the build state ----------------------------------------------

void ulnParamPutBE16(acp_uint8_t* aOut, acp_uint16_t aValue) {
  // Writes the most significant byte first, whatever the host order: 0x1234 becomes 0x12 then
  // 0x34. The 32- and 64-bit writers split their value into halves and call this, so every wire
  // number shares one byte order.
  aOut[0] = static_cast<acp_uint8_t>(aValue >> 8);
  aOut[1] = static_cast<acp_uint8_t>(aValue);
}
void ulnParamPutBE32(acp_uint8_t* aOut, acp_uint32_t aValue) {
  ulnParamPutBE16(aOut, static_cast<acp_uint16_t>(aValue >> 16));
  ulnParamPutBE16(aOut + 2, static_cast<acp_uint16_t>(aValue));
}
void ulnParamPutBE64(acp_uint8_t* aOut, acp_uint64_t aValue) {
  ulnParamPutBE32(aOut, static_cast<acp_uint32_t>(aValue >> 32));
  ulnParamPutBE32(aOut + 4, static_cast<acp_uint32_t>(aValue));
}

// Every field is set before any check, so a failed begin leaves mStmt and mDbc null rather than
// holding values from an earlier build. A statement context supplies its own statement and that
// statement's parent connection. A connection context takes the statement that owns the APD's
// descriptor. Any other object type, or a missing context, APD or IPD, gives false.
bool ulnParamBuild::begin(ulnFnContext* aFnContext, ulnDescRec* aApd, ulnDescRec* aIpd, void* aData,
                          acp_sint32_t aUserLength, acp_uint32_t aRow, ulnCharSet* aCharSet) {
  mFn = aFnContext;
  mApd = aApd;
  mIpd = aIpd;
  mData = static_cast<const acp_uint8_t*>(aData);
  mUserLength = aUserLength;
  mRow = aRow;
  mCharSet = aCharSet;
  mStmt = nullptr;
  mDbc = nullptr;
  ulnObject* sObj = aFnContext != nullptr ? aFnContext->mHandle.mObj : nullptr;
  if (sObj == nullptr || aApd == nullptr || aIpd == nullptr) return false;
  if (ulnObjectGetType(sObj) == ULN_OBJ_TYPE_STMT) {
    mStmt = reinterpret_cast<ulnStmt*>(sObj);
    mDbc = mStmt->mParentDbc;
  } else if (ulnObjectGetType(sObj) == ULN_OBJ_TYPE_DBC) {
    mDbc = reinterpret_cast<ulnDbc*>(sObj);
    mStmt = aApd->mParentDesc != nullptr ? aApd->mParentDesc->mStmt : nullptr;
  }
  return mStmt != nullptr && mDbc != nullptr;
}

// An APD bound as SQL_C_DEFAULT resolves to the default C type for the IPD's MTYPE, mapped back
// into ULN_CTYPE terms. Any explicit C type passes through unchanged.
acp_uint32_t ulnParamBuild::ctype() const {
  const acp_uint32_t sCTYPE = mApd->mMeta.mCTYPE;
  if (sCTYPE != ULN_CTYPE_DEFAULT) return sCTYPE;
  return ulnTypeMap_SQLC_CTYPE(ulnTypeGetDefault_SQL_C_TYPE(mIpd->mMeta.mMTYPE));
}

// Has three outcomes. It returns -1 with no diagnostic for lengths never built here: data at
// execution, the default parameter, or the SQL_LEN_DATA_AT_EXEC range. It returns 1 when the NULL
// value must be sent. It returns 0 with *aLength set to the byte count to send.
acp_sint32_t ulnParamBuild::length(acp_uint32_t aCTYPE, acp_sint32_t* aLength) {
  const acp_sint32_t L = mUserLength;
  if (L == SQL_DATA_AT_EXEC || L == SQL_DEFAULT_PARAM || L <= SQL_LEN_DATA_AT_EXEC_OFFSET) {
    return -1;
  }
  // A null data pointer counts as NULL even when a positive length is given, so no builder reads
  // through it.
  if (L == SQL_NULL_DATA || mData == nullptr) {
    return 1;
  }
  const acp_sint32_t sBound = mApd->mMeta.mOctetLength;
  // For SQL_NTS, a positive bound octet length caps the scan. CHAR stops at the first zero byte,
  // WCHAR at the first zero unit. Any other C type sends the whole bound, or 0 when no bound is
  // set.
  if (L == SQL_NTS) {
    if (aCTYPE == ULN_CTYPE_CHAR) {
      const acp_char_t* sText = reinterpret_cast<const acp_char_t*>(mData);
      *aLength = static_cast<acp_sint32_t>(sBound > 0 ? strnlen(sText, static_cast<size_t>(sBound)) : std::strlen(sText));
    } else if (aCTYPE == ULN_CTYPE_WCHAR) {
      // Counts UTF-16 units up to the first zero unit or half the bound. With a bound of 10 and
      // "ab" followed by a zero unit, sUnits stops at 2 and the length is 4 bytes. Each unit is
      // copied out with memcpy, so the buffer need not be 2-byte aligned.
      acp_sint32_t sUnits = 0;
      const acp_sint32_t sLimit = sBound > 0 ? sBound / 2 : INT32_MAX / 2;
      for (;; sUnits++) {
        acp_uint16_t u;
        if (sUnits >= sLimit) break;
        std::memcpy(&u, mData + 2 * sUnits, 2);
        if (u == 0) break;
      }
      *aLength = 2 * sUnits;
    } else {
      *aLength = sBound > 0 ? sBound : 0;
    }
    return 0;
  }
  // Negative lengths that got past the checks above are refused. A zero or positive length is then
  // clipped to a positive bound: L 50 with a bound of 20 sends 20 bytes, and with no bound L is
  // used as given.
  if (L < 0) {
    // -4 and -6..-99 mean nothing for a buffer: never a size.
    return post(ULN_PARAM_ERR_INVALID_LENGTH, L);
  }
  *aLength = sBound > 0 && L > sBound ? sBound : L;
  return 0;
}

// Places head then body side by side at mChunkCursor and moves the cursor past both. The total is
// summed in 64 bits, so a sum beyond 32 bits posts an allocation error instead of wrapping. On
// growth the capacity doubles, or jumps to exactly the need when doubling falls short or passes 32
// bits. Example: cursor 100 in a 128-byte chunk, appending 40 bytes, grows the chunk to 256.
acp_sint32_t ulnParamBuild::append(const void* aHead, acp_uint32_t aHeadLength, const void* aBody,
                                   acp_uint32_t aBodyLength) {
  const acp_uint64_t sNeeded = static_cast<acp_uint64_t>(mStmt->mChunkCursor) + aHeadLength + aBodyLength;
  if (sNeeded > UINT32_MAX) {
    return post(ulnErrorCode_MemoryAllocError, "ulnParamDataInBuildAny");
  }
  if (sNeeded > mStmt->mChunkSize || mStmt->mChunk == nullptr) {
    acp_uint64_t sGrow = static_cast<acp_uint64_t>(mStmt->mChunkSize) * 2;
    if (sGrow < sNeeded) sGrow = sNeeded;
    if (sGrow > UINT32_MAX) sGrow = sNeeded;
    if (ulnStmtGrowChunk(mStmt, static_cast<acp_uint32_t>(sGrow)) != 0) {
      return post(ulnErrorCode_MemoryAllocError, "ulnParamDataInBuildAny");
    }
  }
  // The write address is taken only after any growth, from the statement's current mChunk.
  acp_uint8_t* sAt = mStmt->mChunk + mStmt->mChunkCursor;
  if (aHeadLength > 0) std::memcpy(sAt, aHead, aHeadLength);
  if (aBodyLength > 0) std::memcpy(sAt + aHeadLength, aBody, aBodyLength);
  mStmt->mChunkCursor = static_cast<acp_uint32_t>(sNeeded);
  return 0;
}

// Writes the MTYPE's NULL form into a zeroed buffer. Text, numeric and bit forms are a zero
// length. Integers, dates and both interval words set only the top bit of their first byte. The
// floating types send every bit but the sign. Binary is two zero words, and a nibble value is a
// 255 count. An unlisted wire kind returns -1 with nothing appended and no diagnostic.
acp_sint32_t ulnParamBuild::appendNull(ulnParamWire aWire) {
  acp_uint8_t b[16] = {};
  switch (aWire) {
    case ULN_PARAM_WIRE_TEXT: return append(b, 2);
    case ULN_PARAM_WIRE_NUMERIC: return append(b, 1);
    case ULN_PARAM_WIRE_BITS: return append(b, 4);
    case ULN_PARAM_WIRE_SMALLINT: b[0] = 0x80; return append(b, 2);
    case ULN_PARAM_WIRE_INTEGER: b[0] = 0x80; return append(b, 4);
    case ULN_PARAM_WIRE_BIGINT: b[0] = 0x80; return append(b, 8);
    case ULN_PARAM_WIRE_REAL: ulnParamPutBE32(b, 0x7FFFFFFFu); return append(b, 4);
    case ULN_PARAM_WIRE_DOUBLE: ulnParamPutBE64(b, 0x7FFFFFFFFFFFFFFFull); return append(b, 8);
    case ULN_PARAM_WIRE_BINARY: return append(b, 8);
    case ULN_PARAM_WIRE_NIBBLE: b[0] = 0xFF; return append(b, 1);
    case ULN_PARAM_WIRE_DATE: b[0] = 0x80; return append(b, 8);
    case ULN_PARAM_WIRE_INTERVAL: b[0] = 0x80; b[8] = 0x80; return append(b, 16);
  }
  return -1;
}

// A length above 0xFFFF cannot fit the 16-bit count, so it posts the invalid-length diagnostic
// with that length.
acp_sint32_t ulnParamBuild::appendCounted16(const void* aBytes, acp_sint64_t aLength) {
  if (aLength > 0xFFFF) {
    return post(ULN_PARAM_ERR_INVALID_LENGTH, static_cast<acp_sint32_t>(aLength));
  }
  acp_uint8_t sHead[2];
  ulnParamPutBE16(sHead, static_cast<acp_uint16_t>(aLength));
  return append(sHead, 2, aBytes, static_cast<acp_uint32_t>(aLength));
}

// Eight bytes: the year's 16 bits, then the packed month/day/hour word and the packed
// minute/second/microsecond word exactly as mtdDateType holds them.
acp_sint32_t ulnParamBuild::appendDate(const mtdDateType& aDate) {
  acp_uint8_t b[8];
  ulnParamPutBE16(b, static_cast<acp_uint16_t>(aDate.year));
  ulnParamPutBE16(b + 2, aDate.monDayHour);
  ulnParamPutBE32(b + 4, aDate.minSecMic);
  return append(b, 8);
}

// mtdDateInterfaceMakeDate checks and packs the fields. A nonzero result is posted as a date-time
// overflow naming aWho, and nothing is appended.
acp_sint32_t ulnParamBuild::appendFields(acp_sint16_t aYear, acp_uint16_t aMonth, acp_uint16_t aDay,
                                         acp_uint16_t aHour, acp_uint16_t aMinute, acp_uint16_t aSecond,
                                         acp_uint32_t aMicro, const acp_char_t* aWho) {
  mtdDateType sDate;
  if (mtdDateInterfaceMakeDate(&sDate, aYear, static_cast<acp_uint8_t>(aMonth), static_cast<acp_uint8_t>(aDay),
                               static_cast<acp_uint8_t>(aHour), static_cast<acp_uint8_t>(aMinute),
                               static_cast<acp_uint8_t>(aSecond), aMicro) != 0) {
    return post(ULN_PARAM_ERR_DATETIME_OVERFLOW, aWho);
  }
  return appendDate(sDate);
}

namespace {

// ---- SQL_NUMERIC_STRUCT ----------------------------------------------------------

bool sHasScale(acp_uint32_t aMTYPE) {
  // Parameter types whose declared scale limits the decimal places an SQL_NUMERIC_STRUCT may
  // carry.
  return aMTYPE == ULN_MTYPE_NUMBER || aMTYPE == ULN_MTYPE_NUMERIC || aMTYPE == ULN_MTYPE_SMALLINT ||
         aMTYPE == ULN_MTYPE_INTEGER || aMTYPE == ULN_MTYPE_BIGINT;
}

// The structure must be exactly its own size. Its little-endian base-256 magnitude is converted to
// big-endian base-100 digits, checked against the parameter's scale, aligned, trimmed and encoded.
// aScaleFromStruct picks the structure's scale byte; otherwise the APD descriptor's scale is used.
acp_sint32_t sNumericStruct(ulnParamBuild& b, bool aScaleFromStruct) {
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = b.length(b.mApd->mMeta.mCTYPE, &sLength);
  if (sSelected < 0) return -1;
  if (sSelected == 1) return b.appendNull(ULN_PARAM_WIRE_NUMERIC);
  if (sLength != static_cast<acp_sint32_t>(sizeof(SQL_NUMERIC_STRUCT))) {
    return b.post(ULN_PARAM_ERR_BINARY_LENGTH);
  }
  SQL_NUMERIC_STRUCT sValue;
  std::memcpy(&sValue, b.mData, sizeof(sValue));
  // val is little-endian, so zero bytes at its high end carry nothing. An all-zero magnitude is
  // sent as count 1 and exponent byte 0x80 with no digits, whatever the sign or scale.
  acp_uint32_t sBytes = 16;
  while (sBytes > 0 && sValue.val[sBytes - 1] == 0) sBytes--;
  if (sBytes == 0) {
    static const acp_uint8_t kZero[2] = {0x01, 0x80};
    return b.append(kZero, 2);
  }
  acp_sint32_t sScale = aScaleFromStruct ? sValue.scale : b.mApd->mMeta.mScale;
  // Any sign byte other than 1 is treated as negative.
  const bool sNegative = sValue.sign != 1;

  ulncNumeric sSource;
  ulncNumericInitFromData(&sSource, 256, ULNC_ENDIAN_LITTLE, sValue.val, 16, sBytes);
  acp_uint8_t sBuffer[MTD_NUMERIC_MANTISSA_MAXIMUM];
  ulncNumeric sDigits;
  ulncNumericInitialize(&sDigits, 100, ULNC_ENDIAN_BIG, sBuffer, sizeof(sBuffer));
  if (ulncNumericToNumeric(&sDigits, &sSource) != 0) return -1;

  // Decimal places the value really has, for the parameter's scale.
  acp_sint32_t sPlaces = sScale;
  // Walks the base-100 digits from the least significant. Each zero pair removes two places, and a
  // last nonzero digit ending in 0 removes one more. Example: 150 at scale 2 (1.50) has digits 1
  // and 50, so sPlaces is 1, which a parameter of scale 1 accepts.
  for (acp_uint32_t i = sDigits.mSize; i > 0; i--) {
    const acp_uint8_t d = sBuffer[sizeof(sBuffer) - sDigits.mSize + i - 1];
    if (d == 0) {
      sPlaces -= 2;
      continue;
    }
    if (d % 10 == 0) sPlaces -= 1;
    break;
  }
  if (sHasScale(b.mIpd->mMeta.mMTYPE) && sPlaces > b.mIpd->mMeta.mScale) {
    return b.post(kErrScaleRange);
  }

  // The point onto a base-100 boundary.
  if (sScale % 2 != 0) {
    if (ulncShiftLeft(&sDigits) != 0) return -1;
    if (sScale > 0) sScale++;
  }
  acp_uint8_t d[MTD_NUMERIC_MANTISSA_MAXIMUM];
  acp_uint32_t sCount = sDigits.mSize;
  std::memcpy(d, sBuffer + sizeof(sBuffer) - sCount, sCount);
  // Trailing zero pairs are dropped, each lowering the scale by 2, but one digit always remains.
  // Example: 1500 at scale 2 (15.00) has digits 15 and 00; the 00 goes, leaving digit 15 at scale
  // 0.
  while (sCount > 1 && d[sCount - 1] == 0) {
    sCount--;
    sScale -= 2;
  }
  // Counts the decimal digits actually present: two per base-100 digit, less one for a leading
  // digit under 10 and one for a last digit ending in 0. For the single digit 15 that is 2.
  const acp_sint32_t sSignificant =
      static_cast<acp_sint32_t>(2 * sCount) - (d[0] < 10 ? 1 : 0) - (d[sCount - 1] % 10 == 0 ? 1 : 0);
  if (sSignificant > MTD_NUMERIC_PRECISION_MAXIMUM || sScale < -84 || sScale > 128) {
    return b.post(ULN_PARAM_ERR_INVALID_CAST);
  }
  // E is the base-100 exponent: digit count minus half the scale. For 15 at scale 0, E is 1, so
  // the wire bytes are 0x02, 0xC1 (0x80 | 65) and 15. That is the same form BIT_NUMERIC writes for
  // 1. A negative value clears the top bit, uses 64 - E and stores each digit as 99 - d.
  const acp_sint32_t E = static_cast<acp_sint32_t>(sCount) - sScale / 2;
  acp_uint8_t sWire[2 + MTD_NUMERIC_MANTISSA_MAXIMUM];
  sWire[0] = static_cast<acp_uint8_t>(sCount + 1);
  sWire[1] = static_cast<acp_uint8_t>(sNegative ? 64 - E : 0x80 | (64 + E));
  for (acp_uint32_t i = 0; i < sCount; i++) {
    sWire[2 + i] = static_cast<acp_uint8_t>(sNegative ? 99 - d[i] : d[i]);
  }
  return b.append(sWire, sCount + 2);
}

// ---- SQL_C_BIT -------------------------------------------------------------------

acp_sint32_t sBit(ulnParamBuild& b, ulnParamWire aWire, acp_uint32_t aTextBytes = 0) {
  // A null pointer sends NULL at once. A present byte is range-checked before the SQL_NULL_DATA
  // indicator is looked at, so a byte above 1 fails even when NULL is asked for.
  if (b.mData == nullptr) return b.appendNull(aWire);
  const acp_uint8_t v = b.mData[0];
  if (v > 1) return b.post(kErrBitValue);
  if (b.mUserLength == SQL_NULL_DATA) return b.appendNull(aWire);
  acp_uint8_t w[8] = {};
  switch (aWire) {
    case ULN_PARAM_WIRE_TEXT:
      // One digit, in the national form after a 0x00 byte.
      ulnParamPutBE16(w, static_cast<acp_uint16_t>(aTextBytes));
      // With one text byte, the count is 1 and the digit sits at w[2]. With two, the count is 2,
      // w[2] stays 0 and the digit sits at w[3].
      w[1 + aTextBytes] = static_cast<acp_uint8_t>('0' + v);
      return b.append(w, 2 + aTextBytes);
    case ULN_PARAM_WIRE_NUMERIC: w[0] = 0x02; w[1] = 0xC1; w[2] = v; return b.append(w, 3);
    // A bit count of 1 with the value in the top bit of the byte: 1 becomes 0x80.
    case ULN_PARAM_WIRE_BITS: ulnParamPutBE32(w, 1); w[4] = static_cast<acp_uint8_t>(v * 128); return b.append(w, 5);
    case ULN_PARAM_WIRE_SMALLINT: ulnParamPutBE16(w, v); return b.append(w, 2);
    case ULN_PARAM_WIRE_INTEGER: ulnParamPutBE32(w, v); return b.append(w, 4);
    case ULN_PARAM_WIRE_BIGINT: ulnParamPutBE64(w, v); return b.append(w, 8);
    // REAL and DOUBLE send the IEEE bits of 0.0 or 1.0, most significant byte first.
    case ULN_PARAM_WIRE_REAL: {
      const acp_float_t f = v;
      acp_uint32_t u;
      std::memcpy(&u, &f, 4);
      ulnParamPutBE32(w, u);
      return b.append(w, 4);
    }
    case ULN_PARAM_WIRE_DOUBLE: {
      const acp_double_t x = v;
      acp_uint64_t u;
      std::memcpy(&u, &x, 8);
      ulnParamPutBE64(w, u);
      return b.append(w, 8);
    }
    default: return -1;
  }
}

// ---- integer buffers ---------------------------------------------------------------

template <typename T>
__int128 sRead(const acp_uint8_t* aData) {
  // memcpy means the application buffer need not be aligned for T. Widening to __int128 keeps
  // every unsigned 64-bit value exact for the range check.
  T v;
  std::memcpy(&v, aData, sizeof(T));
  return v;
}

// An integer in aWidth bytes; the type's NULL pattern is never a value.
acp_sint32_t sInteger(ulnParamBuild& b, __int128 aValue, acp_uint32_t aWidth, const acp_char_t* aName) {
  // The range is symmetric, so each width's most negative value (0x80 followed by zeros) is
  // refused, since that pattern is the NULL form. For example, -32768 into SMALLINT posts
  // value-out-of-range, and unsigned 64-bit values above INT64_MAX are refused for BIGINT.
  const __int128 sMax = aWidth == 2 ? INT16_MAX : aWidth == 4 ? INT32_MAX : INT64_MAX;
  if (aValue > sMax || aValue < -sMax) {
    return b.post(ULN_PARAM_ERR_VALUE_OUT_OF_RANGE, aName);
  }
  acp_uint8_t w[8];
  if (aWidth == 2) {
    ulnParamPutBE16(w, static_cast<acp_uint16_t>(aValue));
  } else if (aWidth == 4) {
    ulnParamPutBE32(w, static_cast<acp_uint32_t>(aValue));
  } else {
    ulnParamPutBE64(w, static_cast<acp_uint64_t>(aValue));
  }
  return b.append(w, aWidth);
}

acp_sint32_t sToInteger(ulnParamBuild& b, ulnParamWire aWire, acp_uint32_t aWidth, const acp_char_t* aName) {
  // The value is read by the resolved C type, including SQL_C_DEFAULT. Locators are read as
  // unsigned 64-bit numbers. An unlisted type posts its raw APD C type and IPD MTYPE.
  if (b.mData == nullptr || b.mUserLength == SQL_NULL_DATA) return b.appendNull(aWire);
  __int128 v = 0;
  switch (b.ctype()) {
    case ULN_CTYPE_STINYINT: v = sRead<acp_sint8_t>(b.mData); break;
    case ULN_CTYPE_UTINYINT: v = sRead<acp_uint8_t>(b.mData); break;
    case ULN_CTYPE_SSHORT: v = sRead<acp_sint16_t>(b.mData); break;
    case ULN_CTYPE_USHORT: v = sRead<acp_uint16_t>(b.mData); break;
    case ULN_CTYPE_SLONG: v = sRead<acp_sint32_t>(b.mData); break;
    case ULN_CTYPE_ULONG: v = sRead<acp_uint32_t>(b.mData); break;
    case ULN_CTYPE_SBIGINT: v = sRead<acp_sint64_t>(b.mData); break;
    case ULN_CTYPE_UBIGINT:
    case ULN_CTYPE_BLOB_LOCATOR:
    case ULN_CTYPE_CLOB_LOCATOR: v = sRead<acp_uint64_t>(b.mData); break;
    default:
      return b.post(ulnErrorCode_RestrictedDataTypeCTypeSqlType, static_cast<acp_sint32_t>(b.mApd->mMeta.mCTYPE),
                    static_cast<acp_sint32_t>(b.mIpd->mMeta.mMTYPE));
  }
  return sInteger(b, v, aWidth, aName);
}

acp_sint32_t sFloating(ulnParamBuild& b, ulnParamWire aWire, acp_uint32_t aWidth) {
  // The floating bits are copied unchanged, only reordered to big-endian, with no check on the
  // value.
  if (b.mData == nullptr || b.mUserLength == SQL_NULL_DATA) return b.appendNull(aWire);
  acp_uint8_t w[8];
  if (aWidth == 4) {
    ulnParamPutBE32(w, static_cast<acp_uint32_t>(sRead<acp_uint32_t>(b.mData)));
  } else {
    ulnParamPutBE64(w, static_cast<acp_uint64_t>(sRead<acp_uint64_t>(b.mData)));
  }
  return b.append(w, aWidth);
}

// ---- binary buffers ---------------------------------------------------------------

// The length of a binary buffer: 0, 1 (NULL appended), -1.
acp_sint32_t sBinaryLength(ulnParamBuild& b, ulnParamWire aWire, acp_sint32_t* aLength) {
  // Works from the raw APD C type, so SQL_NTS on a binary buffer takes the bound octet length. It
  // returns 1 only when the NULL form was appended; if that append failed it returns -1.
  const acp_sint32_t sSelected = b.length(b.mApd->mMeta.mCTYPE, aLength);
  if (sSelected == 1) return b.appendNull(aWire) == 0 ? 1 : -1;
  return sSelected;
}

acp_sint32_t sCutToPrecision(const ulnParamBuild& b, acp_sint32_t aLength) {
  // A negative mPrecision means no cut. Otherwise 300 bytes with a precision of 255 sends 255.
  const acp_sint32_t sPrecision = b.mApd->mBindInfo.mPrecision;
  return sPrecision >= 0 && aLength > sPrecision ? sPrecision : aLength;
}

// A null aName selects REAL or DOUBLE, sent as raw bits. A name selects an integer type,
// range-checked by sInteger and reported under that name. The buffer length must equal the width
// exactly, so a 4-byte buffer for BIGINT posts the binary-length diagnostic.
acp_sint32_t sBinaryFixed(ulnParamBuild& b, ulnParamWire aWire, acp_uint32_t aWidth, const acp_char_t* aName) {
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = sBinaryLength(b, aWire, &sLength);
  if (sSelected != 0) return sSelected == 1 ? 0 : -1;
  if (sLength != static_cast<acp_sint32_t>(aWidth)) return b.post(ULN_PARAM_ERR_BINARY_LENGTH);
  if (aName == nullptr) {
    acp_uint8_t w[8];
    if (aWidth == 4) {
      ulnParamPutBE32(w, static_cast<acp_uint32_t>(sRead<acp_uint32_t>(b.mData)));
    } else {
      ulnParamPutBE64(w, static_cast<acp_uint64_t>(sRead<acp_uint64_t>(b.mData)));
    }
    return b.append(w, aWidth);
  }
  const __int128 v = aWidth == 2   ? sRead<acp_sint16_t>(b.mData)
                     : aWidth == 4 ? sRead<acp_sint32_t>(b.mData)
                                   : sRead<acp_sint64_t>(b.mData);
  return sInteger(b, v, aWidth, aName);
}

}  // namespace

// ---- the builders -------------------------------------------------------------------

ULN_PARAM_BUILDER(OLD) {
  ULN_PARAM_BUILD_BEGIN(b);
  (void)aUserDataPtr;
  // Reports the unsupported pair on standard output, then posts the diagnostic; the data pointer
  // is never read.
  std::printf("parameter binding of [%d to %d] is not supported\n", static_cast<acp_sint32_t>(aDescRecApd->mMeta.mCTYPE),
              static_cast<acp_sint32_t>(aDescRecIpd->mMeta.mMTYPE));
  std::fflush(stdout);
  return b.post(ulnErrorCode_RestrictedDataTypeCTypeSqlType, static_cast<acp_sint32_t>(aDescRecApd->mMeta.mCTYPE),
                static_cast<acp_sint32_t>(aDescRecIpd->mMeta.mMTYPE));
}

// Takes the scale from the APD descriptor, whereas BINARY_NUMERIC below uses the structure's own
// scale byte.
ULN_PARAM_BUILDER(NUMERIC_NUMERIC) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sNumericStruct(b, false);
}
ULN_PARAM_BUILDER(BINARY_NUMERIC) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sNumericStruct(b, true);
}

// Sends the bit as one digit of database-set text; BIT_NCHAR uses the two-byte national form.
ULN_PARAM_BUILDER(BIT_CHAR) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sBit(b, ULN_PARAM_WIRE_TEXT, 1);
}
ULN_PARAM_BUILDER(BIT_NCHAR) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sBit(b, ULN_PARAM_WIRE_TEXT, 2);
}
ULN_PARAM_BUILDER(BIT_NUMERIC) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sBit(b, ULN_PARAM_WIRE_NUMERIC);
}
ULN_PARAM_BUILDER(BIT_BIT) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sBit(b, ULN_PARAM_WIRE_BITS);
}
ULN_PARAM_BUILDER(BIT_SMALLINT) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sBit(b, ULN_PARAM_WIRE_SMALLINT);
}
ULN_PARAM_BUILDER(BIT_INTEGER) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sBit(b, ULN_PARAM_WIRE_INTEGER);
}
ULN_PARAM_BUILDER(BIT_BIGINT) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sBit(b, ULN_PARAM_WIRE_BIGINT);
}
ULN_PARAM_BUILDER(BIT_REAL) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sBit(b, ULN_PARAM_WIRE_REAL);
}
ULN_PARAM_BUILDER(BIT_DOUBLE) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sBit(b, ULN_PARAM_WIRE_DOUBLE);
}

// The name given here appears in the out-of-range diagnostic.
ULN_PARAM_BUILDER(TO_SMALLINT) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sToInteger(b, ULN_PARAM_WIRE_SMALLINT, 2, "Smallint");
}
ULN_PARAM_BUILDER(TO_INTEGER) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sToInteger(b, ULN_PARAM_WIRE_INTEGER, 4, "Integer");
}
ULN_PARAM_BUILDER(TO_BIGINT) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sToInteger(b, ULN_PARAM_WIRE_BIGINT, 8, "Bigint");
}
ULN_PARAM_BUILDER(FLOAT_REAL) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sFloating(b, ULN_PARAM_WIRE_REAL, 4);
}
ULN_PARAM_BUILDER(DOUBLE_DOUBLE) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sFloating(b, ULN_PARAM_WIRE_DOUBLE, 8);
}

// An 8-byte head holds the length in its first word and zero in the second. The bytes that follow
// are cut to mPrecision.
ULN_PARAM_BUILDER(BINARY_BINARY) {
  ULN_PARAM_BUILD_BEGIN(b);
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = sBinaryLength(b, ULN_PARAM_WIRE_BINARY, &sLength);
  if (sSelected != 0) return sSelected == 1 ? 0 : -1;
  sLength = sCutToPrecision(b, sLength);
  acp_uint8_t sHead[8] = {};
  ulnParamPutBE32(sHead, static_cast<acp_uint32_t>(sLength));
  return b.append(sHead, 8, b.mData, static_cast<acp_uint32_t>(sLength));
}

// Sends a 16-bit count and the bytes. A length still above 0xFFFF after the precision cut is
// refused by appendCounted16.
ULN_PARAM_BUILDER(BINARY_BYTE) {
  ULN_PARAM_BUILD_BEGIN(b);
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = sBinaryLength(b, ULN_PARAM_WIRE_TEXT, &sLength);
  if (sSelected != 0) return sSelected == 1 ? 0 : -1;
  return b.appendCounted16(b.mData, sCutToPrecision(b, sLength));
}

// The buffer holds a host-order 32-bit bit count, then packed bits. A count of 10 needs 2 data
// bytes, so the buffer needs at least 6. Only those bytes follow the big-endian count and any
// surplus is ignored. The 64-bit sum keeps counts near UINT32_MAX from wrapping.
ULN_PARAM_BUILDER(BINARY_BIT) {
  ULN_PARAM_BUILD_BEGIN(b);
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = sBinaryLength(b, ULN_PARAM_WIRE_BITS, &sLength);
  if (sSelected != 0) return sSelected == 1 ? 0 : -1;
  if (sLength < 4) return b.post(kErrBitStructure);
  const acp_uint32_t sCount = static_cast<acp_uint32_t>(sRead<acp_uint32_t>(b.mData));
  const acp_uint64_t sBytes = (static_cast<acp_uint64_t>(sCount) + 7) / 8;
  if (static_cast<acp_uint64_t>(sLength) < 4 + sBytes) return b.post(kErrBitStructure);
  acp_uint8_t sHead[4];
  ulnParamPutBE32(sHead, sCount);
  return b.append(sHead, 4, b.mData + 4, static_cast<acp_uint32_t>(sBytes));
}

// The first byte counts nibbles and (count + 1) / 2 bytes follow, so a count of 5 needs 4 buffer
// bytes. MTD_NIBBLE_NULL_LENGTH is refused as a value because it marks NULL. The count and bytes
// are appended as stored.
ULN_PARAM_BUILDER(BINARY_NIBBLE) {
  ULN_PARAM_BUILD_BEGIN(b);
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = sBinaryLength(b, ULN_PARAM_WIRE_NIBBLE, &sLength);
  if (sSelected != 0) return sSelected == 1 ? 0 : -1;
  if (sLength < 1) return b.post(kErrNibbleStructure);
  const acp_uint8_t sCount = b.mData[0];
  const acp_uint32_t sBytes = (sCount + 1u) / 2;
  if (sCount == MTD_NIBBLE_NULL_LENGTH || static_cast<acp_uint32_t>(sLength) < 1 + sBytes) {
    return b.post(kErrNibbleStructure);
  }
  return b.append(b.mData, 1 + sBytes);
}

ULN_PARAM_BUILDER(BINARY_SMALLINT) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sBinaryFixed(b, ULN_PARAM_WIRE_SMALLINT, 2, "Smallint");
}
ULN_PARAM_BUILDER(BINARY_INTEGER) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sBinaryFixed(b, ULN_PARAM_WIRE_INTEGER, 4, "Integer");
}
ULN_PARAM_BUILDER(BINARY_BIGINT) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sBinaryFixed(b, ULN_PARAM_WIRE_BIGINT, 8, "Bigint");
}
ULN_PARAM_BUILDER(BINARY_DOUBLE) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sBinaryFixed(b, ULN_PARAM_WIRE_DOUBLE, 8, nullptr);
}
ULN_PARAM_BUILDER(BINARY_REAL) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sBinaryFixed(b, ULN_PARAM_WIRE_REAL, 4, nullptr);
}

// Always posts, whatever the buffer holds, NULL included.
ULN_PARAM_BUILDER(BINARY_INTERVAL) {
  ULN_PARAM_BUILD_BEGIN(b);
  return b.post(kErrIntervalBuild);
}

// The buffer must be exactly the size of SQL_TIMESTAMP_STRUCT. The ODBC fraction is in nanoseconds
// and is divided down to microseconds: 123456789 becomes 123456.
ULN_PARAM_BUILDER(BINARY_TIMESTAMP) {
  ULN_PARAM_BUILD_BEGIN(b);
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = sBinaryLength(b, ULN_PARAM_WIRE_DATE, &sLength);
  if (sSelected != 0) return sSelected == 1 ? 0 : -1;
  if (sLength != static_cast<acp_sint32_t>(sizeof(SQL_TIMESTAMP_STRUCT))) return b.post(ULN_PARAM_ERR_BINARY_LENGTH);
  SQL_TIMESTAMP_STRUCT t;
  std::memcpy(&t, b.mData, sizeof(t));
  return b.appendFields(t.year, t.month, t.day, t.hour, t.minute, t.second, t.fraction / 1000,
                        "ulnParamDataInBuildAny_BINARY_TIMESTAMP");
}

namespace {

// The date-time structures: fixed size, NULL by indicator or pointer.
template <typename T>
bool sDateStruct(ulnParamBuild& b, T* aValue) {
  // Reads a whole T whenever the pointer is set and the indicator is not SQL_NULL_DATA. The bound
  // length is not consulted.
  if (b.mData == nullptr || b.mUserLength == SQL_NULL_DATA) return false;
  std::memcpy(aValue, b.mData, sizeof(T));
  return true;
}

}  // namespace

// Only the date fields are taken; the time is zero.
ULN_PARAM_BUILDER(DATE_DATE) {
  ULN_PARAM_BUILD_BEGIN(b);
  SQL_DATE_STRUCT d;
  if (!sDateStruct(b, &d)) return b.appendNull(ULN_PARAM_WIRE_DATE);
  return b.appendFields(d.year, d.month, d.day, 0, 0, 0, 0, "Parameter");
}
ULN_PARAM_BUILDER(TIME_TIME) {
  ULN_PARAM_BUILD_BEGIN(b);
  SQL_TIME_STRUCT t;
  if (!sDateStruct(b, &t)) return b.appendNull(ULN_PARAM_WIRE_DATE);
  // Only the time fields come from the structure. The date part is the fixed 1111-11-11 and the
  // microseconds are zero.
  return b.appendFields(1111, 11, 11, t.hour, t.minute, t.second, 0, "Parameter");
}
ULN_PARAM_BUILDER(TIMESTAMP_DATE) {
  ULN_PARAM_BUILD_BEGIN(b);
  SQL_TIMESTAMP_STRUCT t;
  if (!sDateStruct(b, &t)) return b.appendNull(ULN_PARAM_WIRE_DATE);
  return b.appendFields(t.year, t.month, t.day, 0, 0, 0, 0, "Parameter");
}
// Drops the timestamp's date and fraction, packing the time with the same fixed date part as
// TIME_TIME.
ULN_PARAM_BUILDER(TIMESTAMP_TIME) {
  ULN_PARAM_BUILD_BEGIN(b);
  SQL_TIMESTAMP_STRUCT t;
  if (!sDateStruct(b, &t)) return b.appendNull(ULN_PARAM_WIRE_DATE);
  return b.appendFields(1111, 11, 11, t.hour, t.minute, t.second, 0, "Parameter");
}
ULN_PARAM_BUILDER(TIMESTAMP_TIMESTAMP) {
  ULN_PARAM_BUILD_BEGIN(b);
  SQL_TIMESTAMP_STRUCT t;
  if (!sDateStruct(b, &t)) return b.appendNull(ULN_PARAM_WIRE_DATE);
  return b.appendFields(t.year, t.month, t.day, t.hour, t.minute, t.second, t.fraction / 1000, "Parameter");
}

#define ULN_PARAM_BUILDER_ENTRY(aSuffix) ulnParamDataInBuildAny_##aSuffix,
// Expanding ULN_PARAM_BUILDERS with the entry macro lists the functions in the order the header
// declares them, so each builder's id is its index here.
const ulnParamDataInBuildAnyFunc gUlnParamDataInBuildAnyFuncArray[ULN_BIND_PARAMDATA_IN_FUNC_MAX] = {
    ULN_PARAM_BUILDERS(ULN_PARAM_BUILDER_ENTRY)};
#undef ULN_PARAM_BUILDER_ENTRY
