// Parameter builders that read text (character buffers, and binary buffers
// sent as text): see ulnParamDataIn.h.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "acpCStr.h"
#include "acpCStrDouble.h"
#include "mtcMakeValue.h"
#include "mtcNumeric.h"
#include "ulnConv.h"
#include "ulnConvDate.h"
#include "ulnConvNumeric.h"
#include "ulnDbc.h"
#include "ulnParamDataInBuild.h"
#include "ulnStmt.h"
#include "ulnTypes.h"

// Gets its result in up to two steps. length() first applies the buffer's length rules. Only when
// it gives 0 does this hand back the bytes: wide text is converted into the database set, and any
// other C type is returned untouched. The returned pointer is either the user's data or the
// converted text held in mCharSet.
acp_sint32_t ulnParamBuild::text(const acp_uint8_t** aText, acp_sint32_t* aLength) {
  const acp_uint32_t sCTYPE = mApd->mMeta.mCTYPE;
  // A result of 1 (NULL) or -1 (failure, already posted) goes straight back, so aText is left
  // unset in those cases and callers must test the result first.
  const acp_sint32_t sSelected = length(sCTYPE, aLength);
  if (sSelected != 0) return sSelected;
  *aText = mData;
  if (sCTYPE == ULN_CTYPE_WCHAR) {
    // *aLength & ~1 drops an odd trailing byte so only whole two-byte units are converted. For
    // example, 7 bytes convert as 6.
    if (ulnCharSetConvert(mCharSet, mFn, nullptr, mDbc->mWcharCharsetLangModule, mDbc->mCharsetLangModule, mData,
                          *aLength & ~1, ULN_CHARSET_CONVERT_ENDIAN_SOURCE) != 0) {
      return -1;
    }
    *aText = ulnCharSetGetConvertedText(mCharSet);
    *aLength = ulnCharSetGetConvertedTextLen(mCharSet);
  }
  return 0;
}

namespace {

// The BIT header plus the packed bit bytes may not exceed this. For example, 65,000 digits need
// 8,125 bytes plus the header, which is still allowed; longer text gets HY090 with the text
// length.
constexpr acp_uint32_t kErrBitLimitBytes = 8200;     // BIT value with its count
// The most nibble digits accepted. The CHAR_NIBBLE image on the stack is sized from this limit.
constexpr acp_uint32_t kNibbleDigitsMaximum = 254;
// The most BYTE text characters accepted. CHAR_BYTE sizes its image at half this count in bytes,
// so 65534 characters give at most 32767 value bytes.
constexpr acp_uint32_t kByteDigitsMaximum = 65534;

// The text of a diagnostic: the bytes given, terminated.
std::string sQuote(const acp_uint8_t* aText, acp_sint32_t aLength) {
  // A zero or negative length gives an empty string rather than a negative size.
  return std::string(reinterpret_cast<const char*>(aText), static_cast<size_t>(aLength > 0 ? aLength : 0));
}

// A value-layer failure of parsing aText: overflow names the type.
acp_sint32_t sParseFailure(ulnParamBuild& b, const acp_char_t* aTypeName, const acp_uint8_t* aText,
                           acp_sint32_t aLength) {
  // Only an overflow reported by the value layer, with a type name given, becomes "<type> value
  // out of range". Any other failure quotes the text as an invalid number.
  if (aciGetErrorCode() == mtErrValueOverflow && aTypeName != nullptr) {
    return b.post(ULN_PARAM_ERR_VALUE_OUT_OF_RANGE, aTypeName);
  }
  return b.post(ULN_PARAM_ERR_INVALID_NUMBER, sQuote(aText, aLength).c_str());
}

// An SQL_NUMERIC_STRUCT as decimal text (the default buffer of a NUMBER or
// NUMERIC parameter sent as text). false when the working numeric fails.
bool sNumericStructText(const ulnParamBuild& b, std::string* aOut) {
  // Exactly sizeof(SQL_NUMERIC_STRUCT) bytes are read from the buffer whatever the user's length
  // says. The copy also avoids reading a possibly unaligned structure in place.
  SQL_NUMERIC_STRUCT sValue;
  std::memcpy(&sValue, b.mData, sizeof(sValue));
  ulncNumeric sSource;
  // The 16 val bytes are read as a little-endian base-256 number. The sign and scale fields are
  // not part of it.
  ulncNumericInitFromData(&sSource, 256, ULNC_ENDIAN_LITTLE, sValue.val, 16, 16);
  acp_uint8_t sBuffer[48];
  ulncNumeric sDecimal;
  // The value is converted to base-10 digits, big-endian, right-aligned in the 48-byte buffer.
  // mSize is the digit count.
  ulncNumericInitialize(&sDecimal, 10, ULNC_ENDIAN_BIG, sBuffer, sizeof(sBuffer));
  if (ulncNumericToNumeric(&sDecimal, &sSource) != 0) return false;
  std::string sDigits;
  // Reads only the last mSize bytes, the significant digits, as ASCII characters.
  for (acp_uint32_t i = sizeof(sBuffer) - sDecimal.mSize; i < sizeof(sBuffer); i++) {
    sDigits.push_back(static_cast<char>('0' + sBuffer[i]));
  }
  // The scale comes from the APD record, not from the structure's own scale field. With digits
  // "12345", scale 2 gives "123.45" and scale -2 gives "1234500". With digits "5", scale 3 first
  // pads to "0005" and then gives "0.005".
  const acp_sint32_t sScale = b.mApd->mMeta.mScale;
  if (sScale < 0) {
    // A zero value stays "0" rather than gaining trailing zeros.
    if (sDigits != "0") sDigits.append(static_cast<size_t>(-sScale), '0');
  } else if (sScale > 0) {
    // Left-pads so at least one digit stays before the point. For example, "5" with scale 3 needs
    // 3 + 1 - 1 = 3 zeros.
    if (sDigits.size() <= static_cast<size_t>(sScale)) {
      sDigits.insert(0, static_cast<size_t>(sScale) + 1 - sDigits.size(), '0');
    }
    sDigits.insert(sDigits.size() - static_cast<size_t>(sScale), 1, '.');
  }
  *aOut = (sValue.sign != 1 && sDigits.find_first_not_of("0.") != std::string::npos ? "-" : "") + sDigits;
  return true;
}

// Text into CHAR or VARCHAR (cut to the precision) or into NCHAR or
// NVARCHAR (whole), converted from aSource to aTarget as needed.
acp_sint32_t sTextToText(ulnParamBuild& b, const mtlModule* aSource, const mtlModule* aTarget,
                         const acp_uint8_t* aText, acp_sint32_t aLength, bool aCut, bool aAlwaysConvert) {
  // Wide text is recognised by its module id. Only wide text has its lengths rounded down to whole
  // two-byte units and is converted with the source-endian flag.
  const bool sWideSource = aSource != nullptr && aSource->id == MTL_UTF16_ID;
  acp_sint32_t sLength = aLength;
  // The cut counts bytes before conversion, and a negative precision means no cut. For example,
  // precision 10 with 14 bytes sends the first 10 bytes.
  if (aCut && b.mApd->mBindInfo.mPrecision >= 0 && sLength > b.mApd->mBindInfo.mPrecision) {
    sLength = b.mApd->mBindInfo.mPrecision;
  }
  // Applies after the cut, so an odd precision of 7 on wide text sends 6 bytes.
  if (sWideSource) sLength &= ~1;
  // With identical narrow sets and no forced conversion, the bytes are sent unchanged.
  if (!aAlwaysConvert && aSource == aTarget && !sWideSource) {
    return b.appendCounted16(aText, sLength);
  }
  if (ulnCharSetConvert(b.mCharSet, b.mFn, nullptr, aSource, aTarget, aText, sLength,
                        sWideSource ? ULN_CHARSET_CONVERT_ENDIAN_SOURCE : 0) != 0) {
    return -1;
  }
  // The converted length can exceed the source length. appendCounted16 then refuses values that do
  // not fit its 16-bit count.
  return b.appendCounted16(ulnCharSetGetConvertedText(b.mCharSet), ulnCharSetGetConvertedTextLen(b.mCharSet));
}

// aDigits bounds the mantissa given to mtcMakeNumeric. aRound canonizes the result to the bind
// precision and scale. aTypeName names the type in overflow diagnostics.
acp_sint32_t sNumericText(ulnParamBuild& b, acp_uint32_t aDigits, bool aRound, const acp_char_t* aTypeName) {
  const acp_uint8_t* sText = nullptr;
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = b.text(&sText, &sLength);
  if (sSelected < 0) return -1;
  if (sSelected == 1) return b.appendNull(ULN_PARAM_WIRE_NUMERIC);
  // The extra bytes and the 8-byte alignment let both buffers be used in place as mtdNumericType.
  alignas(8) acp_uint8_t sParsed[MTD_NUMERIC_SIZE_MAXIMUM + 2];
  alignas(8) acp_uint8_t sRounded[MTD_NUMERIC_SIZE_MAXIMUM + 2];
  mtdNumericType* sValue = reinterpret_cast<mtdNumericType*>(sParsed);
  if (mtcMakeNumeric(sValue, aDigits, sText, static_cast<acp_uint32_t>(sLength)) != 0) {
    return sParseFailure(b, aTypeName, sText, sLength);
  }
  // A parsed value of length 0 is sent as it is, without canonizing.
  if (aRound && sValue->length > 0) {
    acp_uint8_t sChanged = 0;
    // A canonize failure, such as too many digits for the precision, is reported the same way as a
    // parse failure. sChanged decides which of the two buffers is sent.
    if (mtcNumericCanonize(sValue, reinterpret_cast<mtdNumericType*>(sRounded), b.mApd->mBindInfo.mPrecision,
                           b.mApd->mBindInfo.mScale, &sChanged) != 0) {
      return sParseFailure(b, aTypeName, sText, sLength);
    }
    if (sChanged != 0) sValue = reinterpret_cast<mtdNumericType*>(sRounded);
  }
  // The wire form is the length byte followed by that many bytes, so a value of length 5 appends 6
  // bytes.
  return b.append(sValue, 1u + sValue->length);
}

// Decimal integer text for SMALLINT (aLimit 32767) and INTEGER.
acp_sint32_t sIntegerText(ulnParamBuild& b, acp_sint64_t aLimit, acp_uint32_t aWidth) {
  const acp_uint8_t* sText = nullptr;
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = b.text(&sText, &sLength);
  if (sSelected < 0) return -1;
  if (sSelected == 1) return b.appendNull(aWidth == 2 ? ULN_PARAM_WIRE_SMALLINT : ULN_PARAM_WIRE_INTEGER);
  const std::string s = sQuote(sText, sLength);
  long double sValue = 0;
  if (!s.empty()) {
    acp_sint32_t sSign = 1;
    acp_uint64_t sMagnitude = 0;
    acp_char_t* sEnd = nullptr;
    // Text that acpCStrToInt64 refuses outright is an invalid number. It is not retried as a
    // double.
    if (acpCStrToInt64(s.c_str(), s.size(), &sSign, &sMagnitude, 10, &sEnd) != 0) {
      return b.post(ULN_PARAM_ERR_INVALID_NUMBER, s.c_str());
    }
    // The integer parse used up the whole string, so no fraction or exponent follows.
    if (sEnd == s.c_str() + s.size()) {
      sValue = sSign < 0 ? -static_cast<long double>(sMagnitude) : static_cast<long double>(sMagnitude);
    } else {
      acp_double_t d = 0;
      acp_char_t* sDoubleEnd = nullptr;
      if (acpCStrToDouble(s.c_str(), s.size(), &d, &sDoubleEnd) != 0 || sDoubleEnd != s.c_str() + s.size()) {
        return b.post(ULN_PARAM_ERR_INVALID_NUMBER, s.c_str());
      }
      // NaN has no integer value and is reported out of range. An infinity fails the limit check
      // that follows.
      if (std::isnan(d)) return b.post(ULN_PARAM_ERR_OUT_OF_RANGE);
      sValue = std::trunc(static_cast<long double>(d));
    }
  }
  // The check is against ±aLimit in long double. For example, "40000" for SMALLINT fails here with
  // 22003.
  if (sValue > aLimit || sValue < -aLimit) return b.post(ULN_PARAM_ERR_OUT_OF_RANGE);
  acp_uint8_t w[4];
  if (aWidth == 2) {
    // Casting through the signed type keeps two's-complement bits, which are then written
    // big-endian.
    ulnParamPutBE16(w, static_cast<acp_uint16_t>(static_cast<acp_sint16_t>(sValue)));
  } else {
    ulnParamPutBE32(w, static_cast<acp_uint32_t>(static_cast<acp_sint32_t>(sValue)));
  }
  return b.append(w, aWidth);
}

// Each value is parsed by the value layer and its IEEE bits are sent big-endian, 4 bytes for REAL
// and 8 for DOUBLE. memcpy reads the bits without aliasing the float.
acp_sint32_t sFloatText(ulnParamBuild& b, bool aDouble) {
  const acp_uint8_t* sText = nullptr;
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = b.text(&sText, &sLength);
  if (sSelected < 0) return -1;
  if (sSelected == 1) return b.appendNull(aDouble ? ULN_PARAM_WIRE_DOUBLE : ULN_PARAM_WIRE_REAL);
  acp_uint8_t w[8];
  if (aDouble) {
    acp_double_t d = 0;
    if (mtcMakeDouble(&d, sText, static_cast<acp_uint32_t>(sLength)) != 0) {
      return sParseFailure(b, "Double", sText, sLength);
    }
    acp_uint64_t u;
    std::memcpy(&u, &d, 8);
    ulnParamPutBE64(w, u);
    return b.append(w, 8);
  }
  acp_float_t f = 0;
  if (mtcMakeReal(&f, sText, static_cast<acp_uint32_t>(sLength)) != 0) {
    return sParseFailure(b, "Real", sText, sLength);
  }
  acp_uint32_t u;
  std::memcpy(&u, &f, 4);
  ulnParamPutBE32(w, u);
  return b.append(w, 4);
}

}  // namespace

ULN_PARAM_BUILDER(CHAR_CHAR) {
  ULN_PARAM_BUILD_BEGIN(b);
  // ctype() resolves SQL_C_DEFAULT, so a default buffer on a NUMBER or NUMERIC parameter reaches
  // the numeric-structure branch.
  const acp_uint32_t sCTYPE = b.ctype();
  if (sCTYPE == ULN_CTYPE_NUMERIC) {
    // The default buffer of a NUMBER or NUMERIC parameter holds a numeric
    // structure (fixed size, whatever the length says); it travels as its
    // decimal text.
    if (b.mData == nullptr || b.mUserLength == SQL_NULL_DATA) return b.appendNull(ULN_PARAM_WIRE_TEXT);
    // The decimal text is ASCII. It is treated as client-set text, converted to the database set,
    // and cut to the precision like any CHAR input.
    std::string sText;
    if (!sNumericStructText(b, &sText)) return -1;
    return sTextToText(b, b.mDbc->mClientCharsetLangModule, b.mDbc->mCharsetLangModule,
                       reinterpret_cast<const acp_uint8_t*>(sText.data()), static_cast<acp_sint32_t>(sText.size()),
                       true, false);
  }
  // Only SQL_C_CHAR is read in the client set. Every other C type reaching this point is read as
  // wide text.
  const mtlModule* sSource =
      sCTYPE == ULN_CTYPE_CHAR ? b.mDbc->mClientCharsetLangModule : b.mDbc->mWcharCharsetLangModule;
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = b.length(sCTYPE, &sLength);
  if (sSelected < 0) return -1;
  if (sSelected == 1) return b.appendNull(ULN_PARAM_WIRE_TEXT);
  // The text is cut to the precision and converted only when the sets differ or the source is
  // wide.
  return sTextToText(b, sSource, b.mDbc->mCharsetLangModule, b.mData, sLength, true, false);
}

// National columns are never cut, and the text is always converted to the national set, even when
// source and target modules are the same.
ULN_PARAM_BUILDER(CHAR_NCHAR) {
  ULN_PARAM_BUILD_BEGIN(b);
  const acp_uint32_t sCTYPE = b.ctype();
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = b.length(sCTYPE, &sLength);
  if (sSelected < 0) return -1;
  if (sSelected == 1) return b.appendNull(ULN_PARAM_WIRE_TEXT);
  const mtlModule* sSource =
      sCTYPE == ULN_CTYPE_CHAR ? b.mDbc->mClientCharsetLangModule : b.mDbc->mWcharCharsetLangModule;
  return sTextToText(b, sSource, b.mDbc->mNcharCharsetLangModule, b.mData, sLength, false, true);
}

// Binary bytes are sent unconverted as text, cut to the precision when one is set.
ULN_PARAM_BUILDER(BINARY_CHAR) {
  ULN_PARAM_BUILD_BEGIN(b);
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = b.length(ULN_CTYPE_BINARY, &sLength);
  if (sSelected < 0) return -1;
  if (sSelected == 1) return b.appendNull(ULN_PARAM_WIRE_TEXT);
  const acp_sint32_t sPrecision = b.mApd->mBindInfo.mPrecision;
  return b.appendCounted16(b.mData, sPrecision >= 0 && sLength > sPrecision ? sPrecision : sLength);
}

ULN_PARAM_BUILDER(BINARY_NCHAR) {
  ULN_PARAM_BUILD_BEGIN(b);
  // Raw bytes of the client set: SQL_NTS ends at their first NUL.
  acp_sint32_t sLength = 0;
  // The CHAR length rules are used so that SQL_NTS is measured to the first NUL, which the binary
  // rules would not do.
  const acp_sint32_t sSelected = b.length(ULN_CTYPE_CHAR, &sLength);
  if (sSelected < 0) return -1;
  if (sSelected == 1) return b.appendNull(ULN_PARAM_WIRE_TEXT);
  // The bytes are taken as client-set text and always converted to the national set, with no cut.
  return sTextToText(b, b.mDbc->mClientCharsetLangModule, b.mDbc->mNcharCharsetLangModule, b.mData, sLength, false,
                     true);
}

ULN_PARAM_BUILDER(CHAR_SMALLINT) {
  ULN_PARAM_BUILD_BEGIN(b);
  // The limit 32767 with 2-byte output. Text outside ±32767 is refused.
  return sIntegerText(b, 32767, 2);
}
ULN_PARAM_BUILDER(CHAR_INTEGER) {
  ULN_PARAM_BUILD_BEGIN(b);
  // The limit 2147483647 with 4-byte output.
  return sIntegerText(b, 2147483647, 4);
}

ULN_PARAM_BUILDER(CHAR_BIGINT) {
  ULN_PARAM_BUILD_BEGIN(b);
  const acp_uint8_t* sText = nullptr;
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = b.text(&sText, &sLength);
  if (sSelected < 0) return -1;
  if (sSelected == 1) return b.appendNull(ULN_PARAM_WIRE_BIGINT);
  acp_uint8_t sDigits[ULNC_DECIMAL_INTEGER_DIGITS];
  ulncNumeric sDecimal;
  sDecimal.mSign = 1;
  ulncNumericInitialize(&sDecimal, 10, ULNC_ENDIAN_BIG, sDigits, sizeof(sDigits));
  // A result of 2 from the digit parse means more digits than ULNC_DECIMAL_INTEGER_DIGITS,
  // reported as out of range. Any other non-zero result means the text is not a number.
  switch (ulncCharToNumeric(&sDecimal, ULNC_DECIMAL_INTEGER_DIGITS, sText, sLength)) {
    case 0: break;
    case 2: return b.post(ULN_PARAM_ERR_OUT_OF_RANGE);
    default: return b.post(ULN_PARAM_ERR_INVALID_NUMBER, sQuote(sText, sLength).c_str());
  }
  acp_uint8_t sOverflow = 0;
  // The magnitude comes back unsigned. A sign of 0 marks a negative value.
  const acp_uint64_t sMagnitude = ulncDecimalToSLong(&sDecimal, &sOverflow);
  if (sOverflow != 0) return b.post(ULN_PARAM_ERR_OUT_OF_RANGE);
  // Unsigned negation gives the two's-complement bits. For example, magnitude 5 with sign 0 gives
  // 0xFFFFFFFFFFFFFFFB.
  const acp_uint64_t sValue = sDecimal.mSign == 0 ? 0 - sMagnitude : sMagnitude;
  // A result with exactly these bits, which is what magnitude 2^63 with sign 0 produces, is
  // refused as out of range.
  if (sValue == 0x8000000000000000ull) return b.post(ULN_PARAM_ERR_OUT_OF_RANGE);
  acp_uint8_t w[8];
  ulnParamPutBE64(w, sValue);
  return b.append(w, 8);
}

ULN_PARAM_BUILDER(CHAR_NUMERIC) {
  ULN_PARAM_BUILD_BEGIN(b);
  // Uses the full mantissa, then rounds to the bind precision and scale.
  return sNumericText(b, MTD_NUMERIC_MANTISSA_MAXIMUM, true, "Numeric");
}
ULN_PARAM_BUILDER(CHAR_FLOAT) {
  ULN_PARAM_BUILD_BEGIN(b);
  // Mantissa digits come from the precision as (p + 2) / 2, kept between 1 and the maximum.
  // Precision 38 gives 20, and precision 0 or below gives 1. No rounding to the scale follows.
  acp_sint32_t sDigits = (b.mApd->mBindInfo.mPrecision + 2) / 2;
  if (sDigits < 1) sDigits = 1;
  if (sDigits > static_cast<acp_sint32_t>(MTD_NUMERIC_MANTISSA_MAXIMUM)) sDigits = MTD_NUMERIC_MANTISSA_MAXIMUM;
  return sNumericText(b, static_cast<acp_uint32_t>(sDigits), false, "Float");
}
ULN_PARAM_BUILDER(CHAR_REAL) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sFloatText(b, false);
}
ULN_PARAM_BUILDER(CHAR_DOUBLE) {
  ULN_PARAM_BUILD_BEGIN(b);
  return sFloatText(b, true);
}

ULN_PARAM_BUILDER(CHAR_BIT) {
  ULN_PARAM_BUILD_BEGIN(b);
  const acp_uint8_t* sText = nullptr;
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = b.text(&sText, &sLength);
  if (sSelected < 0) return -1;
  if (sSelected == 1) return b.appendNull(ULN_PARAM_WIRE_BITS);
  // One text character per bit, rounded up to whole bytes. For example, 20 characters need 3
  // bytes.
  const acp_uint32_t sBytes = (static_cast<acp_uint32_t>(sLength) + 7) / 8;
  if (sBytes + MTD_BIT_HEADER_SIZE > kErrBitLimitBytes) return b.post(ULN_PARAM_ERR_INVALID_LENGTH, sLength);
  // uint32 elements keep the image aligned for mtdBitType. The two extra elements leave slack past
  // the header and the bits.
  std::vector<acp_uint32_t> sImage((MTD_BIT_HEADER_SIZE + sBytes) / 4 + 2);
  mtdBitType* sBits = reinterpret_cast<mtdBitType*>(sImage.data());
  if (mtcMakeBit(sBits, sText, static_cast<acp_uint32_t>(sLength)) != 0) {
    return b.post(ULN_PARAM_ERR_INVALID_NUMBER, sQuote(sText, sLength).c_str());
  }
  // The bit count, not the text length, is checked against a non-negative bind precision.
  if (b.mApd->mBindInfo.mPrecision >= 0 && sBits->length > static_cast<acp_uint32_t>(b.mApd->mBindInfo.mPrecision)) {
    return b.post(ULN_PARAM_ERR_VALUE_OUT_OF_RANGE, "Bit");
  }
  acp_uint8_t sHead[4];
  ulnParamPutBE32(sHead, sBits->length);
  // The wire form is a u32 bit count followed by only the bytes the bits occupy.
  return b.append(sHead, 4, sBits->value, (sBits->length + 7) / 8);
}

ULN_PARAM_BUILDER(CHAR_BINARY) {
  ULN_PARAM_BUILD_BEGIN(b);
  const acp_uint8_t* sText = nullptr;
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = b.text(&sText, &sLength);
  if (sSelected < 0) return -1;
  if (sSelected == 1) return b.appendNull(ULN_PARAM_WIRE_BINARY);
  // The image is sized from the text length plus the header, with slack, and uint32 elements keep
  // it aligned for mtdBinaryType.
  std::vector<acp_uint32_t> sImage((static_cast<size_t>(sLength) + MTD_BINARY_HEADER_SIZE) / 4 + 2);
  mtdBinaryType* sBinary = reinterpret_cast<mtdBinaryType*>(sImage.data());
  if (mtcMakeBinary(sBinary, sText, static_cast<acp_uint32_t>(sLength)) != 0) {
    return b.post(ULN_PARAM_ERR_INVALID_NUMBER, sQuote(sText, sLength).c_str());
  }
  // Zero-initialised, so the second u32 of the wire head is 0 as the BINARY form requires.
  acp_uint8_t sHead[8] = {};
  ulnParamPutBE32(sHead, sBinary->length);
  return b.append(sHead, 8, sBinary->value, sBinary->length);
}

ULN_PARAM_BUILDER(CHAR_NIBBLE) {
  ULN_PARAM_BUILD_BEGIN(b);
  const acp_uint8_t* sText = nullptr;
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = b.text(&sText, &sLength);
  if (sSelected < 0) return -1;
  if (sSelected == 1) return b.appendNull(ULN_PARAM_WIRE_NIBBLE);
  // The length is compared unsigned and text() never yields a negative length here, so only texts
  // over 254 digits fail, with HY090.
  if (static_cast<acp_uint32_t>(sLength) > kNibbleDigitsMaximum) return b.post(ULN_PARAM_ERR_INVALID_LENGTH, sLength);
  acp_uint8_t sImage[MTD_NIBBLE_HEADER_SIZE + kNibbleDigitsMaximum / 2 + 2];
  mtdNibbleType* sNibble = reinterpret_cast<mtdNibbleType*>(sImage);
  if (mtcMakeNibble(sNibble, sText, static_cast<acp_uint32_t>(sLength)) != 0) {
    return b.post(ULN_PARAM_ERR_INVALID_NUMBER, sQuote(sText, sLength).c_str());
  }
  // The image is already in wire form: the count byte followed by (count + 1) / 2 packed bytes.
  // For example, 5 digits send 1 + 3 = 4 bytes.
  return b.append(sImage, 1u + (sNibble->length + 1u) / 2);
}

ULN_PARAM_BUILDER(CHAR_BYTE) {
  ULN_PARAM_BUILD_BEGIN(b);
  const acp_uint8_t* sText = nullptr;
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = b.text(&sText, &sLength);
  if (sSelected < 0) return -1;
  if (sSelected == 1) return b.appendNull(ULN_PARAM_WIRE_TEXT);
  if (static_cast<acp_uint32_t>(sLength) > kByteDigitsMaximum) return b.post(ULN_PARAM_ERR_INVALID_LENGTH, sLength);
  // uint16 elements keep the image aligned for mtdByteType, sized at half the text length plus the
  // header, with slack.
  std::vector<acp_uint16_t> sImage((MTD_BYTE_HEADER_SIZE + static_cast<size_t>(sLength) / 2) / 2 + 2);
  mtdByteType* sByte = reinterpret_cast<mtdByteType*>(sImage.data());
  if (mtcMakeByte(sByte, sText, static_cast<acp_uint32_t>(sLength)) != 0) {
    return b.post(ULN_PARAM_ERR_INVALID_NUMBER, sQuote(sText, sLength).c_str());
  }
  // Sends only the parsed bytes, counted with 16 bits.
  return b.appendCounted16(sByte->value, sByte->length);
}

ULN_PARAM_BUILDER(CHAR_TIMESTAMP) {
  ULN_PARAM_BUILD_BEGIN(b);
  const acp_uint8_t* sText = nullptr;
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = b.text(&sText, &sLength);
  if (sSelected < 0) return -1;
  if (sSelected == 1) return b.appendNull(ULN_PARAM_WIRE_DATE);
  // The date starts as the null date. ulnConvCharToMtdDate fills it from the text using the
  // connection's date format.
  mtdDateType sDate = mtcdDateNull;
  const acp_char_t* sFormat = ulnConvGetDateFormat(b.mDbc);
  // The conversion posts its own diagnostic, given the parameter number and row + 1 narrowed to 16
  // bits, so a failure here returns -1 without posting again.
  if (ulnConvCharToMtdDate(aFnContext, aDescRecApd->mIndex, static_cast<acp_uint16_t>(aRowNo + 1), &sDate, sText,
                           sLength, reinterpret_cast<const acp_uint8_t*>(sFormat),
                           static_cast<acp_sint32_t>(std::strlen(sFormat))) != 0) {
    return -1;
  }
  return b.appendDate(sDate);
}

ULN_PARAM_BUILDER(BINARY_DATE) {
  // Forwards the same arguments. The buffer is therefore read by text() under its APD C type and
  // parsed as a date string.
  return ulnParamDataInBuildAny_CHAR_TIMESTAMP(aFnContext, aDescRecApd, aDescRecIpd, aUserDataPtr, aUserOctetLength,
                                               aRowNo, aReserved, aCharSet);
}

ULN_PARAM_BUILDER(CHAR_INTERVAL) {
  ULN_PARAM_BUILD_BEGIN(b);
  const acp_uint8_t* sText = nullptr;
  acp_sint32_t sLength = 0;
  const acp_sint32_t sSelected = b.text(&sText, &sLength);
  if (sSelected < 0) return -1;
  if (sSelected == 1) return b.appendNull(ULN_PARAM_WIRE_INTERVAL);
  mtdIntervalType sInterval;
  if (mtcMakeInterval(&sInterval, sText, static_cast<acp_uint32_t>(sLength)) != 0) {
    return b.post(ULN_PARAM_ERR_INVALID_NUMBER, sQuote(sText, sLength).c_str());
  }
  // The wire form is 16 bytes: the seconds, then the microseconds, each as a big-endian 64-bit
  // value.
  acp_uint8_t w[16];
  ulnParamPutBE64(w, static_cast<acp_uint64_t>(sInterval.second));
  ulnParamPutBE64(w + 8, static_cast<acp_uint64_t>(sInterval.microsecond));
  return b.append(w, 16);
}
