// Fetch conversions into integer and bit buffers: see ulnConvInteger.h.
#include "ulnConvInteger.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "acpCStrDouble.h"
#include "ulnError.h"
#include "ulnTypes.h"

namespace {

// Converts one fetched column value of any supported source type into a fixed-width integer or bit
// buffer. Each exported ulnc<source>_<target> member, generated by the macro at the end, forwards
// to an sFrom<source> reader together with the sTarget row that gives the buffer's width,
// signedness and limits. Readers widen the source into a 128-bit sWide, so any signed or unsigned
// 64-bit value keeps its sign, and most paths end in sCheckedStore, which applies the sign and
// range rules before sStore writes the bytes. Errors are posted through sPost and returned as -1,
// while a truncation warning still returns 0.
constexpr acp_uint32_t kErrOutOfRange = 0x5107204a;             // 22003
constexpr acp_uint32_t kErrInvalidCast = 0x5107504c;            // 22018
constexpr acp_uint32_t kErrUnsigned = 0x5107704e;               // 22003, unsigned target
constexpr acp_uint32_t kWarnFractionalTruncation = 0x52046030;  // 01S07

// Wide enough for both the INT64 and UINT64 ranges, so comparing a negative value with kU64Max or
// any other limit never wraps.
typedef __int128 sWide;

// Describes one integer buffer: mWidth is the number of bytes sStore writes, mUnsigned selects the
// unsigned-specific error, mBit marks the bit target, and [mMin, mMax] is the inclusive range that
// sCheckedStore enforces.
struct sTarget {
  acp_uint32_t mWidth;
  bool mUnsigned;
  bool mBit;
  sWide mMin;
  sWide mMax;
};

// Cast into sWide so UINT64_MAX stays positive, which a signed 64-bit type could not hold.
constexpr sWide kU64Max = static_cast<sWide>(UINT64_MAX);

constexpr sTarget sTarget_STINYINT = {1, false, false, INT8_MIN, INT8_MAX};
constexpr sTarget sTarget_UTINYINT = {1, true, false, 0, UINT8_MAX};
constexpr sTarget sTarget_SSHORT = {2, false, false, INT16_MIN, INT16_MAX};
constexpr sTarget sTarget_USHORT = {2, true, false, 0, UINT16_MAX};
constexpr sTarget sTarget_SLONG = {4, false, false, INT32_MIN, INT32_MAX};
constexpr sTarget sTarget_ULONG = {4, true, false, 0, UINT32_MAX};
constexpr sTarget sTarget_SBIGINT = {8, false, false, INT64_MIN, INT64_MAX};
constexpr sTarget sTarget_UBIGINT = {8, true, false, 0, kU64Max};
// The bit target is unsigned with range [0, 1], but its mBit flag makes sCheckedStore skip the
// unsigned error, so a negative integer gets the generic 22003 from the range test.
constexpr sTarget sTarget_BIT = {1, true, true, 0, 1};

// Posts aCode for this row and column and always returns -1, so error paths can return its result
// directly; the warning path discards it.
acp_sint32_t sPost(ulnFnContext* aFnContext, const ulnColumn* aColumn, acp_uint16_t aRow, acp_uint32_t aCode) {
  (void)ulnErrorExtended(aFnContext, aRow, aColumn->mColumnNumber, aCode);
  return -1;
}

// Stores aValue, already inside the target, at the target's width.
void sStore(ulnConvBuffer* aBuffer, ulnConvLength* aLength, const sTarget& aTarget, sWide aValue) {
  const acp_uint64_t sBits = static_cast<acp_uint64_t>(aValue);  // two's complement of the low 64 bits
  // Widths 1, 2 and 4 narrow to exactly that size before copying, so the low-order bytes are
  // stored in host order, e.g. -1 into SSHORT stores 0xFFFF; any other width (8 here) copies all
  // 64 bits; memcpy lets the application's buffer be unaligned.
  switch (aTarget.mWidth) {
    case 1: {
      const acp_uint8_t v = static_cast<acp_uint8_t>(sBits);
      std::memcpy(aBuffer->mBuffer, &v, 1);
      break;
    }
    case 2: {
      const acp_uint16_t v = static_cast<acp_uint16_t>(sBits);
      std::memcpy(aBuffer->mBuffer, &v, 2);
      break;
    }
    case 4: {
      const acp_uint32_t v = static_cast<acp_uint32_t>(sBits);
      std::memcpy(aBuffer->mBuffer, &v, 4);
      break;
    }
    default: std::memcpy(aBuffer->mBuffer, &sBits, 8); break;
  }
  // Both lengths are always the full width: a fixed target is never delivered in pieces.
  aLength->mWritten = static_cast<acp_sint32_t>(aTarget.mWidth);
  aLength->mTotal = static_cast<acp_sint32_t>(aTarget.mWidth);
}

// The range rules every integer source ends in; 01S07 after storing when
// aFraction says something was cut.
acp_sint32_t sCheckedStore(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                           ulnConvLength* aLength, acp_uint16_t aRow, const sTarget& aTarget, sWide aValue,
                           bool aFraction) {
  // The unsigned test comes before the range test, so -5 into UTINYINT reports the
  // unsigned-specific error rather than the generic out-of-range one.
  if (aTarget.mUnsigned && !aTarget.mBit && aValue < 0) {
    return sPost(aFnContext, aColumn, aRow, kErrUnsigned);
  }
  // The limits are inclusive: 127 into STINYINT is stored, while 128 posts 22003.
  if (aValue < aTarget.mMin || aValue > aTarget.mMax) {
    return sPost(aFnContext, aColumn, aRow, kErrOutOfRange);
  }
  sStore(aBuffer, aLength, aTarget, aValue);
  // The warning is posted only after the store, so the caller still gets 0 and a filled buffer.
  if (aFraction) {
    (void)sPost(aFnContext, aColumn, aRow, kWarnFractionalTruncation);
  }
  return 0;
}

// A floating value into a bit: [0, 2) only; 1 for anything but zero.
acp_sint32_t sFloatingToBit(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                            ulnConvLength* aLength, acp_uint16_t aRow, acp_double_t aValue) {
  // NaN fails every comparison, so it is tested explicitly; 1.5 is accepted, while 2.0 and -0.1
  // are out of range.
  if (std::isnan(aValue) || aValue < 0 || aValue >= 2) {
    return sPost(aFnContext, aColumn, aRow, kErrOutOfRange);
  }
  // Zero stores 0 and any other accepted value stores 1; only values other than exactly 0 or 1
  // flag truncation, e.g. 0.3 stores 1 with 01S07.
  return sCheckedStore(aFnContext, aBuffer, aColumn, aLength, aRow, sTarget_BIT, aValue == 0 ? 0 : 1,
                       aValue != 0 && aValue != 1);
}

// Shared rules for REAL and DOUBLE: bit targets branch away first, then NaN and negatives into
// unsigned targets are refused before the range test, so each gets its own error.
acp_sint32_t sFromFloating(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                           ulnConvLength* aLength, acp_uint16_t aRow, const sTarget& aTarget, acp_double_t aValue) {
  if (aTarget.mBit) {
    return sFloatingToBit(aFnContext, aBuffer, aColumn, aLength, aRow, aValue);
  }
  if (std::isnan(aValue)) {
    return sPost(aFnContext, aColumn, aRow, kErrOutOfRange);
  }
  // Every negative is refused for an unsigned target, even -0.5, which would truncate to 0.
  if (aTarget.mUnsigned && aValue < 0) {
    return sPost(aFnContext, aColumn, aRow, kErrUnsigned);
  }
  // The limits are exact in a long double; the test precedes truncation, so
  // 2147483647.9 is beyond a 32-bit target.
  const long double x = aValue;
  if (x > static_cast<long double>(aTarget.mMax) || x < static_cast<long double>(aTarget.mMin)) {
    return sPost(aFnContext, aColumn, aRow, kErrOutOfRange);
  }
  // Truncates toward zero, so -3.7 becomes -3 and 3.7 becomes 3; because the cut value differs
  // from x, 01S07 is posted.
  const long double sCut = std::trunc(x);
  return sCheckedStore(aFnContext, aBuffer, aColumn, aLength, aRow, aTarget, static_cast<sWide>(sCut), sCut != x);
}

// A decimal's integer part with its sign; false after posting when it
// passes 64 bits (unsigned readers for unsigned targets).
bool sDecimalValue(ulnFnContext* aFnContext, ulnColumn* aColumn, acp_uint16_t aRow, const sTarget& aTarget,
                   const ulncNumeric* aDecimal, sWide* aValue) {
  acp_uint8_t sOverflow = 0;
  // mSign 0 is negative. Only non-negative decimals go through the unsigned reader, which accepts
  // up to UINT64_MAX; negatives take the signed path, so sCheckedStore can post the unsigned
  // error.
  if (aTarget.mUnsigned && aDecimal->mSign != 0) {
    *aValue = static_cast<sWide>(ulncDecimalToULong(aDecimal, &sOverflow));
  } else {
    const acp_uint64_t sMagnitude = ulncDecimalToSLong(aDecimal, &sOverflow);
    *aValue = aDecimal->mSign == 0 ? -static_cast<sWide>(sMagnitude) : static_cast<sWide>(sMagnitude);
  }
  // The overflow is posted here, so the caller only returns -1 and posts nothing further.
  if (sOverflow != 0) {
    (void)sPost(aFnContext, aColumn, aRow, kErrOutOfRange);
    return false;
  }
  return true;
}

// Reads CHAR or NCHAR text: checks the buffer, takes the text in the client set, validates it as a
// numeric literal, and then takes one of three paths: bit, exponent or plain integer.
acp_sint32_t sFromText(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                       acp_uint16_t aRow, const sTarget& aTarget, bool aNational) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRow)) return -1;
  ulnConvClientText t;
  if (!t.take(aFnContext, aColumn, aNational)) return -1;
  acp_sint32_t sScale = 0;
  // sScale is used below only as a fraction flag (sScale > 0) for 01S07.
  if (ulncIsValidNumericLiterals(t.mText, t.mLength, &sScale) == 0) {
    return sPost(aFnContext, aColumn, aRow, kErrInvalidCast);
  }
  // Bit targets parse the text as a double so that sFloatingToBit's [0, 2) rule applies, e.g.
  // "1.0" stores 1 with no warning.
  if (aTarget.mBit) {
    acp_double_t x = 0;
    if (acpCStrToDouble(t.mText, static_cast<acp_size_t>(t.mLength), &x, nullptr) != 0) {
      return sPost(aFnContext, aColumn, aRow, kErrInvalidCast);
    }
    return sFloatingToBit(aFnContext, aBuffer, aColumn, aLength, aRow, x);
  }
  // An exponent marker of either case sends the literal to the decimal path.
  const bool sExponent = std::memchr(t.mText, 'e', static_cast<size_t>(t.mLength)) != nullptr ||
                         std::memchr(t.mText, 'E', static_cast<size_t>(t.mLength)) != nullptr;
  if (sExponent) {
    // The exponent scales the value: read the literal as a number.
    acp_uint8_t sDigits[ULNC_DECIMAL_INTEGER_DIGITS];
    ulncNumeric sDecimal;
    // Set to positive in advance, because ulncCharToNumeric returns early on empty text without
    // setting the sign.
    sDecimal.mSign = 1;
    ulncNumericInitialize(&sDecimal, 10, ULNC_ENDIAN_BIG, sDigits, sizeof(sDigits));
    // Both nonzero results of ulncCharToNumeric are reported as out of range.
    if (ulncCharToNumeric(&sDecimal, ULNC_DECIMAL_INTEGER_DIGITS, reinterpret_cast<const acp_uint8_t*>(t.mText),
                          t.mLength) != 0) {
      return sPost(aFnContext, aColumn, aRow, kErrOutOfRange);
    }
    sWide sValue = 0;
    if (!sDecimalValue(aFnContext, aColumn, aRow, aTarget, &sDecimal, &sValue)) return -1;
    // For example, "1.5E1" parses to digits 15 with precision 2 and scale 0, so 15 is stored.
    return sCheckedStore(aFnContext, aBuffer, aColumn, aLength, aRow, aTarget, sValue, sScale > 0);
  }
  // The text is not terminated where it lies.
  const std::string sText(t.mText, static_cast<size_t>(t.mLength));
  // errno is cleared first, so only an ERANGE set by this call is seen.
  errno = 0;
  const acp_sint64_t sValue = ulncStrToSLong(sText.c_str(), nullptr, 10);
  if (errno == ERANGE) {
    return sPost(aFnContext, aColumn, aRow, kErrOutOfRange);
  }
  // A value within 64 bits is then range-checked against the target, e.g. "300" into UTINYINT
  // posts 22003.
  return sCheckedStore(aFnContext, aBuffer, aColumn, aLength, aRow, aTarget, sValue, sScale > 0);
}

acp_sint32_t sFromCHAR(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                       acp_uint16_t aRow, const sTarget& aTarget) {
  return sFromText(aFnContext, aBuffer, aColumn, aLength, aRow, aTarget, false);
}
acp_sint32_t sFromNCHAR(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                        acp_uint16_t aRow, const sTarget& aTarget) {
  return sFromText(aFnContext, aBuffer, aColumn, aLength, aRow, aTarget, true);
}

// Stores ulnConvBitToUChar's result directly through sStore, bypassing sCheckedStore, so no range
// check or diagnostic applies.
acp_sint32_t sFromBIT(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                      acp_uint16_t aRow, const sTarget& aTarget) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRow)) return -1;
  sStore(aBuffer, aLength, aTarget, ulnConvBitToUChar(aColumn->mData));
  return 0;
}

// Shared reader for the signed integer sources, where T has the source's width; memcpy reads the
// column data without assuming alignment, and widening to sWide keeps the sign for the range test.
template <typename T>
acp_sint32_t sFromInteger(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                          ulnConvLength* aLength, acp_uint16_t aRow, const sTarget& aTarget) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRow)) return -1;
  T sValue;
  std::memcpy(&sValue, aColumn->mData, sizeof(T));
  return sCheckedStore(aFnContext, aBuffer, aColumn, aLength, aRow, aTarget, sValue, false);
}
// One instantiation per source width, named to match the macro's sFrom<source> spelling.
const auto sFromSMALLINT = sFromInteger<acp_sint16_t>;
const auto sFromINTEGER = sFromInteger<acp_sint32_t>;
const auto sFromBIGINT = sFromInteger<acp_sint64_t>;

// A 4-byte float widens to double exactly before the shared floating rules run.
acp_sint32_t sFromREAL(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                       acp_uint16_t aRow, const sTarget& aTarget) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRow)) return -1;
  acp_float_t sValue;
  std::memcpy(&sValue, aColumn->mData, 4);
  return sFromFloating(aFnContext, aBuffer, aColumn, aLength, aRow, aTarget, sValue);
}
acp_sint32_t sFromDOUBLE(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn, ulnConvLength* aLength,
                         acp_uint16_t aRow, const sTarget& aTarget) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRow)) return -1;
  acp_double_t sValue;
  std::memcpy(&sValue, aColumn->mData, 8);
  return sFromFloating(aFnContext, aBuffer, aColumn, aLength, aRow, aTarget, sValue);
}

acp_sint32_t sFromNUMERIC(ulnFnContext* aFnContext, ulnConvBuffer* aBuffer, ulnColumn* aColumn,
                          ulnConvLength* aLength, acp_uint16_t aRow, const sTarget& aTarget) {
  if (!ulnConvCheckBuffer(aFnContext, aBuffer, aColumn, aRow)) return -1;
  // The column data is read in place as a cmtNumeric.
  const cmtNumeric* sNumeric = reinterpret_cast<const cmtNumeric*>(aColumn->mData);
  // Bit targets go through the float value so the [0, 2) rule applies.
  if (aTarget.mBit) {
    return sFloatingToBit(aFnContext, aBuffer, aColumn, aLength, aRow, ulncCmtNumericToFloat(sNumeric));
  }
  // mSign 0 is negative, and any such value is refused here, before any digit work.
  if (aTarget.mUnsigned && sNumeric->mSign == 0) {
    return sPost(aFnContext, aColumn, aRow, kErrUnsigned);
  }
  acp_uint8_t sDigits[ULNC_DECIMAL_INTEGER_DIGITS];
  ulncNumeric sDecimal;
  // A base-10 big-endian decimal, the layout that the decimal readers assert.
  ulncNumericInitialize(&sDecimal, 10, ULNC_ENDIAN_BIG, sDigits, sizeof(sDigits));
  if (ulncCmtNumericToDecimal(sNumeric, &sDecimal) != 0) {
    // More digits than a 38-digit decimal holds.
    return sPost(aFnContext, aColumn, aRow, kErrOutOfRange);
  }
  sWide sValue = 0;
  if (!sDecimalValue(aFnContext, aColumn, aRow, aTarget, &sDecimal, &sValue)) return -1;
  // mScale > 0 flags 01S07 even when every fraction digit is zero, e.g. 12.34 stores 12 and warns.
  return sCheckedStore(aFnContext, aBuffer, aColumn, aLength, aRow, aTarget, sValue, sDecimal.mScale > 0);
}

// Every interval source is refused with the not-convertible code, leaving the buffer and lengths
// untouched.
acp_sint32_t sFromINTERVAL(ulnFnContext* aFnContext, ulnConvBuffer*, ulnColumn* aColumn, ulnConvLength*,
                           acp_uint16_t aRow, const sTarget&) {
  return sPost(aFnContext, aColumn, aRow, ulnErrorCode_RestrictedDataTypeNotConvertible);
}

// The forwarding members read as their base source.
const auto sFromVARCHAR = sFromCHAR;
const auto sFromNVARCHAR = sFromNCHAR;
const auto sFromVARBIT = sFromBIT;

}  // namespace

// Expands to one exported converter per source/target pair and passes it the matching sTarget_
// constant.
#define ULNC_DEFINE_INTEGER_MEMBER(aSource, aTarget)                                                   \
  ULNC_CONVERTER(ulnc##aSource##_##aTarget) {                                                          \
    return sFrom##aSource(aFnContext, aBuffer, aColumn, aLength, aRowNumber, sTarget_##aTarget);        \
  }
// Defines the 9 targets for each of the 13 listed sources, 117 converters in all.
ULNC_INTEGER_SOURCES(ULNC_DEFINE_INTEGER_MEMBER)
#undef ULNC_DEFINE_INTEGER_MEMBER
