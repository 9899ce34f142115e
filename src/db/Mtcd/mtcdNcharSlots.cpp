// NCHAR and NVARCHAR slots and the national-text conversions.
#include "mtcdNcharSlots.h"

#include <cstring>

#include "aciConv.h"
#include "aciErrorMgr.h"
#include "mtcHash.h"
#include "mtcMakeValue.h"
#include "mtcTemplate.h"
#include "mtcd.h"
#include "mtcdExtendedPrivate.h"
#include "mtcl.h"
#include "mtd.h"

namespace {

// Size of the 16-bit length prefix that starts every mtdNcharType image; value bytes follow it, so
// each size computed here adds 2, e.g. precision 10 in UTF-16 gives 10*2+2 = 22 bytes.
constexpr acp_uint32_t kHeader = 2;
// The space U+0020 as the byte pair 0x00 0x20, used both to pad NCHAR values and to test NCHAR
// tails when the national set is UTF-16.
const acp_uint8_t kUtf16Blank[2] = {0x00, 0x20};

// Records aCode as the current error and returns ACI_FAILURE, so failure paths can be written as a
// single return statement.
ACI_RC sFail(acp_uint32_t aCode) {
  (void)aciSetErrorCode(aCode);
  return ACI_FAILURE;
}

// Resolves the column, row and flag to one value image through mtdValueForModule, passing
// mtcdNcharNull as this module's NULL image.
const mtdNcharType* sImage(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return static_cast<const mtdNcharType*>(mtdValueForModule(aColumn, aRow, aFlag, mtcdNcharNull));
}

// False when no national character set is configured at all.
bool sNationalIsUtf16() { return mtlNationalCharSet != nullptr && mtlNationalCharSet->id == MTL_UTF16_ID; }

// A column's own language wins over the national set; the result is null only when both are
// absent.
const mtlModule* sLanguageOf(const mtcColumn* aColumn) {
  return (aColumn != nullptr && aColumn->language != nullptr) ? aColumn->language : mtlNationalCharSet;
}

// Characters of aLength bytes under aLanguage; false at a bad sequence.
bool sCount(const mtlModule* aLanguage, const acp_uint8_t* aBytes, acp_uint32_t aLength, acp_uint32_t* aCount) {
  // nextCharPtr advances p by one character at each call, so count ends as the number of
  // characters rather than bytes.
  acp_uint8_t* p = const_cast<acp_uint8_t*>(aBytes);
  acp_uint8_t* const end = p + aLength;
  acp_uint32_t count = 0;
  while (p < end) {
    // Any result other than NC_VALID rejects the whole text, and *aCount is then left untouched.
    if (aLanguage->nextCharPtr(&p, end) != NC_VALID) {
      return false;
    }
    count++;
  }
  *aCount = count;
  // An empty text succeeds with a count of 0.
  return true;
}

// A borrowed view of one value's bytes for comparison; the code owns nothing, and a length of 0 is
// treated as NULL.
struct Side {
  const acp_uint8_t* bytes;
  acp_uint32_t length;  // 0: NULL
};

// Reads an in-memory image, whose length comes from its own 2-byte header.
Side sMtd(const mtdValueInfo* aInfo) {
  const mtdNcharType* v = sImage(aInfo->column, aInfo->value, aInfo->flag);
  return {v->value, v->length};
}

// Reads a stored key: only the low 16 bits of aInfo->length count, e.g. 0x10006 gives 6, and a
// null value pointer gives length 0, which means NULL.
Side sStored(const mtdValueInfo* aInfo) {
  return {static_cast<const acp_uint8_t*>(aInfo->value), aInfo->value == nullptr ? 0u : (aInfo->length & 0xFFFF)};
}

// NCHAR: the extra part of the longer value compared with blanks.
acp_sint32_t sPaddedOrder(const Side& a, const Side& b) {
  // Both sides are compared over their common prefix first; memcmp is skipped when that prefix is
  // empty.
  const acp_uint32_t common = a.length < b.length ? a.length : b.length;
  const int c = common == 0 ? 0 : memcmp(a.bytes, b.bytes, common);
  if (c != 0) {
    return c < 0 ? -1 : 1;
  }
  // With equal prefixes and equal lengths the values are equal; otherwise the result depends only
  // on the tail of the longer value.
  if (a.length == b.length) {
    return 0;
  }
  // A non-blank in the tail makes the longer side greater, even when that byte sorts below the
  // blank, e.g. "AB" vs "AB\t" gives -1.
  const Side& longer = a.length > b.length ? a : b;
  const acp_sint32_t greater = a.length > b.length ? 1 : -1;
  // In UTF-16 the tail is read in 2-byte units from the common prefix, so a trailing odd byte is
  // never examined; "AB" against "AB" plus two blanks gives 0.
  if (sNationalIsUtf16()) {
    for (acp_uint32_t i = common; i + 2 <= longer.length; i += 2) {
      if (mtcCompareOneChar(longer.bytes + i, 2, kUtf16Blank, 2) == 0) {
        return greater;
      }
    }
    return 0;
  }
  // For other national sets each tail byte must be 0x20 for equality, e.g. "AB" vs "AB  " gives 0
  // but "AB" vs "ABC" gives -1.
  for (acp_uint32_t i = common; i < longer.length; i++) {
    if (longer.bytes[i] != 0x20) {
      return greater;
    }
  }
  return 0;
}

// NVARCHAR: bytes, then the shorter first.
acp_sint32_t sVaryingOrder(const Side& a, const Side& b) {
  // Byte order over the common prefix, then the shorter value sorts first, e.g. "AB" vs "ABC"
  // gives -1 with no blank padding.
  const acp_uint32_t common = a.length < b.length ? a.length : b.length;
  const int c = common == 0 ? 0 : memcmp(a.bytes, b.bytes, common);
  if (c != 0) {
    return c < 0 ? -1 : 1;
  }
  return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
}

// NULL is tested before the operands are swapped, so a NULL sorts after every non-NULL value in
// both directions and two NULLs compare equal; descending order swaps operands instead of negating
// the result.
template <bool kPadded>
acp_sint32_t sCompare(const Side& a, const Side& b, bool aDescending) {
  if (a.length == 0 || b.length == 0) {
    return a.length == b.length ? 0 : (a.length == 0 ? 1 : -1);
  }
  const Side& x = aDescending ? b : a;
  const Side& y = aDescending ? a : b;
  return kPadded ? sPaddedOrder(x, y) : sVaryingOrder(x, y);
}

// Without arguments the precision defaults to 1; a second (scale) argument is refused with
// mtErrInvalidScale.
ACI_RC sEstimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision) {
  if (*aArguments == 0) {
    *aArguments = 1;
    *aPrecision = 1;
  }
  if (*aArguments != 1) {
    return sFail(mtErrInvalidScale);
  }
  acp_uint32_t width = 0, limit = 0;
  // Bytes per character and the highest precision depend on the national set: UTF-8 gives at most
  // 21843*3+2 = 65531 bytes and UTF-16 at most 32766*2+2 = 65534, both within the 16-bit length.
  if (mtlNationalCharSet != nullptr && mtlNationalCharSet->id == MTL_UTF8_ID) {
    width = 3;
    limit = 21843;
  } else if (sNationalIsUtf16()) {
    width = 2;
    limit = 32766;
  } else {
    return sFail(mtErrNotApplicable);  // no other national set has a size rule
  }
  // A negative precision becomes a huge unsigned value and fails the limit check below; a
  // precision of 0 passes and gives a 2-byte column.
  const acp_uint32_t precision = static_cast<acp_uint32_t>(*aPrecision);
  if (precision > limit) {
    return sFail(mtErrInvalidLength);
  }
  *aColumnSize = width * precision + kHeader;
  return ACI_SUCCESS;
}

// True when the source character at aText is its language's quote.
bool sIsQuote(const mtlModule* aLanguage, const acp_uint8_t* aText, const acp_uint8_t* aEnd) {
  const acp_uint32_t size = aLanguage->specialCharSize;
  return static_cast<acp_uint64_t>(aEnd - aText) >= size &&
         memcmp(aText, aLanguage->specialCharSet[MTL_QT_IDX], size) == 0;
}

// Same test as sIsQuote, using the language's MTL_BS_IDX special character.
bool sIsBackslash(const mtlModule* aLanguage, const acp_uint8_t* aText, const acp_uint8_t* aEnd) {
  const acp_uint32_t size = aLanguage->specialCharSize;
  return static_cast<acp_uint64_t>(aEnd - aText) >= size &&
         memcmp(aText, aLanguage->specialCharSet[MTL_BS_IDX], size) == 0;
}

// One character from *aText into *aWrite: copied when the languages are
// equal, else converted. aRoomError is recorded when it does not fit.
// *aWritten tells how many bytes were written.
ACI_RC sOneChar(const mtlModule* aSource, const mtlModule* aDest, const acp_uint8_t** aText, const acp_uint8_t* aEnd,
                acp_uint8_t** aWrite, const acp_uint8_t* aWriteEnd, acp_uint32_t aRoomError, acp_uint32_t* aWritten) {
  // Free bytes left in the output, measured before any write.
  const acp_uint64_t room = static_cast<acp_uint64_t>(aWriteEnd - *aWrite);
  // With equal languages the character is copied raw; a size of 0 from mtlGetOneCharSize is taken
  // as one byte, so the caller's loop always advances.
  if (aSource->id == aDest->id) {
    acp_uint32_t size = mtlGetOneCharSize(*aText, aEnd, aSource);
    if (size == 0) {
      size = 1;
    }
    if (size > room) {
      return sFail(aRoomError);
    }
    memcpy(*aWrite, *aText, size);
    *aText += size;
    *aWrite += size;
    *aWritten = size;
    return ACI_SUCCESS;
  }
  // The converter takes signed remaining counts, so the output room is clamped to 0x7FFFFFFF;
  // consumed input and produced output are the drop in each count.
  acp_sint32_t sourceRemain = static_cast<acp_sint32_t>(aEnd - *aText);
  acp_sint32_t destRemain = static_cast<acp_sint32_t>(room > 0x7FFFFFFF ? 0x7FFFFFFF : room);
  const acp_sint32_t sourceBefore = sourceRemain, destBefore = destRemain;
  if (aciConvConvertCharSet2(static_cast<aciConvCharSetList>(mtlGetIdnCharSet(aSource)),
                             static_cast<aciConvCharSetList>(mtlGetIdnCharSet(aDest)), *aText, &sourceRemain, *aWrite,
                             &destRemain, 0) != ACI_SUCCESS) {
    // Only the converter's no-room error is replaced by aRoomError, so callers can tell a full
    // buffer apart from a bad character, whose error code is kept.
    if (aciGetErrorCode() == aciERR_ABORT_CONVERT_DEST_TOO_SMALL) {
      return sFail(aRoomError);
    }
    return ACI_FAILURE;
  }
  *aText += sourceBefore - sourceRemain;
  *aWrite += destBefore - destRemain;
  *aWritten = static_cast<acp_uint32_t>(destBefore - destRemain);
  return ACI_SUCCESS;
}

// The literal frame of both modules. aUnicode allows the unicode kind.
template <bool kNchar>
ACI_RC sValue(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
              acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength, ACI_RC* aResult) {
  // NCHAR presets *aResult to success, while NVARCHAR sets it on the no-room paths and at the end.
  if (kNchar) {
    *aResult = ACI_SUCCESS;
  }
  // The image offset is rounded up to an even byte for the 2-byte length, e.g. 7 becomes 8 and 8
  // stays 8; the header plus at least one byte must fit, else the call reports no room.
  const acp_uint64_t offset = (static_cast<acp_uint64_t>(*aValueOffset) + 1) & ~1ULL;
  if (offset + kHeader >= aValueSize) {
    *aResult = ACI_FAILURE;
    return ACI_SUCCESS;
  }
  // Text is read in the database character set, except for an NCHAR literal of the client kind,
  // which uses the template's nlsUse when there is one.
  const acp_uint32_t kind = aColumn->flag & MTD_NCHAR_LITERAL_MASK;
  const mtlModule* source = mtlDBCharSet;
  if (kNchar && kind == MTD_NCHAR_LITERAL_CLIENT && aTemplate != nullptr && aTemplate->nlsUse != nullptr) {
    source = aTemplate->nlsUse;
  }
  const mtlModule* dest = sLanguageOf(aColumn);
  if (source == nullptr || dest == nullptr) {
    return sFail(mtErrNotApplicable);
  }
  // Characters are written right after the header slot; the header is filled only once the final
  // length is known.
  acp_uint8_t* const start = static_cast<acp_uint8_t*>(aValue) + offset + kHeader;
  const acp_uint8_t* const bufferEnd = static_cast<acp_uint8_t*>(aValue) + aValueSize;
  acp_uint8_t* write = start;
  const acp_uint8_t* text = static_cast<const acp_uint8_t*>(aToken);
  const acp_uint8_t* const end = text + aTokenLength;
  acp_uint32_t count = 0;
  // The unicode literal kind exists only for NCHAR; NVARCHAR always takes the plain path.
  if (kNchar && kind == MTD_NCHAR_LITERAL_UNICODE) {
    if (mtdNcharInterfaceToNchar4UnicodeLiteral(source, dest, text, end, &write, bufferEnd, &count) != ACI_SUCCESS) {
      *aResult = ACI_FAILURE;
      return ACI_FAILURE;
    }
  } else {
    while (text < end) {
      // A quote inside the literal must be doubled: the first quote is skipped and sOneChar copies
      // the second, so it''s becomes it's, while a single quote fails with mtErrInvalidLiteral.
      if (sIsQuote(source, text, end)) {
        text += source->specialCharSize;
        if (!sIsQuote(source, text, end)) {
          if (kNchar) {
            *aResult = ACI_FAILURE;
          }
          return sFail(mtErrInvalidLiteral);
        }
      }
      acp_uint32_t written = 0;
      // aciERR_ABORT_CONVERT_DEST_TOO_SMALL is passed as the room error, so running out of buffer
      // can be told apart from a bad character.
      if (sOneChar(source, dest, &text, end, &write, bufferEnd, aciERR_ABORT_CONVERT_DEST_TOO_SMALL, &written) !=
          ACI_SUCCESS) {
        if (aciGetErrorCode() == aciERR_ABORT_CONVERT_DEST_TOO_SMALL) {
          *aResult = ACI_FAILURE;  // no room: the caller grows the buffer
          return ACI_SUCCESS;
        }
        if (kNchar) {
          *aResult = ACI_FAILURE;
        }
        return ACI_FAILURE;
      }
      // Only characters that produced output bytes count toward the precision.
      if (written > 0) {
        count++;
      }
    }
  }
  // The byte count is stored in the 16-bit header; the character count becomes the column
  // precision, with 1 for an empty literal.
  const acp_uint32_t length = static_cast<acp_uint32_t>(write - start);
  mtdNcharType* image = reinterpret_cast<mtdNcharType*>(start - kHeader);
  image->length = static_cast<acp_uint16_t>(length);
  const mtdModule* module = kNchar ? &mtcdNchar : &mtcdNvarchar;
  mtcdSetColumn(aColumn, module, 1, length == 0 ? 1 : static_cast<acp_sint32_t>(count), 0);
  acp_uint32_t arguments = 1;
  acp_sint32_t precision = aColumn->precision, scale = 0;
  // The column size is recomputed through the module's estimate, which can still fail for an
  // unsupported national set or a count above its limit.
  if (module->estimate(&aColumn->size, &arguments, &precision, &scale) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  // The next value starts after this header and its bytes, e.g. offset 7 with "AB" in UTF-16 puts
  // the image at 8 and the next offset at 8+2+4 = 14.
  aColumn->offset = static_cast<acp_uint32_t>(offset);
  *aValueOffset = static_cast<acp_uint32_t>(offset + length + kHeader);
  *aResult = ACI_SUCCESS;
  return ACI_SUCCESS;
}

// NULL is returned as is. Otherwise the characters are counted in the target column's language: an
// invalid text fails with mtErrInvalidCharacter and a count above the precision fails with
// mtErrInvalidLength.
template <bool kNchar>
ACI_RC sCanonize(const mtcColumn* aCanon, void** aCanonized, const mtcColumn* aColumn, void* aValue) {
  const mtdNcharType* v = sImage(aColumn, aValue, MTD_OFFSET_USELESS);
  if (v->length == 0) {
    *aCanonized = aValue;
    return ACI_SUCCESS;
  }
  acp_uint32_t count = 0;
  if (!sCount(sLanguageOf(aCanon), v->value, v->length, &count)) {
    return sFail(mtErrInvalidCharacter);
  }
  const acp_uint32_t precision = static_cast<acp_uint32_t>(aCanon->precision);
  if (count > precision) {
    return sFail(mtErrInvalidLength);
  }
  // NVARCHAR, and NCHAR already at full precision, keep the input unchanged; only a short NCHAR
  // value is rewritten into the *aCanonized buffer.
  if (!kNchar || count == precision) {
    *aCanonized = aValue;
    return ACI_SUCCESS;
  }
  mtdNcharType* out = static_cast<mtdNcharType*>(*aCanonized);
  const acp_uint32_t pad = precision - count;
  // memmove tolerates the output overlapping the input.
  memmove(out->value, v->value, v->length);
  acp_uint32_t length = v->length;
  // Padding adds one blank per missing character, 2 bytes each in UTF-16, e.g. precision 5 with
  // "AB" (4 bytes) gives 4+3*2 = 10, and single 0x20 bytes otherwise.
  if (sNationalIsUtf16()) {
    for (acp_uint32_t i = 0; i < pad; i++, length += 2) {
      memcpy(out->value + length, kUtf16Blank, 2);
    }
  } else {
    memset(out->value + length, 0x20, pad);
    length += pad;
  }
  out->length = static_cast<acp_uint16_t>(length);
  return ACI_SUCCESS;
}

template <bool kNchar>
ACI_RC sValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize) {
  if (aValue == nullptr) {
    return sFail(mtErrInvalidValue);
  }
  const mtdNcharType* v = static_cast<const mtdNcharType*>(aValue);
  // Checked first so the length field is read only when both header bytes are present; the size
  // must then match exactly, e.g. length 6 requires aValueSize 8.
  if (aValueSize < kHeader || aValueSize != static_cast<acp_uint32_t>(v->length) + kHeader) {
    return sFail(mtErrInvalidValueSize);
  }
  // The precision is set from the byte length, not from a character count.
  mtcdSetColumn(aColumn, kNchar ? &mtcdNchar : &mtcdNvarchar, 1, v->length, 0);
  return ACI_SUCCESS;
}

template <bool kNchar>
ACI_RC sValueFromOracle(mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset, acp_uint32_t aValueSize,
                        const void* aOracleValue, acp_sint32_t aOracleLength, ACI_RC* aResult) {
  // A non-positive length gives an empty (NULL) value, and more than 0xFFFF bytes cannot be held
  // in the 16-bit length.
  const acp_uint32_t length = aOracleLength > 0 ? static_cast<acp_uint32_t>(aOracleLength) : 0;
  if (length > 0xFFFF) {
    return sFail(mtErrInvalidLength);
  }
  const mtdModule* module = kNchar ? &mtcdNchar : &mtcdNvarchar;
  // The precision equals the byte count, at least 1, and the module's estimate turns it into the
  // column size.
  mtcdSetColumn(aColumn, module, 1, length == 0 ? 1 : static_cast<acp_sint32_t>(length), 0);
  acp_uint32_t arguments = 1;
  acp_sint32_t precision = aColumn->precision, scale = 0;
  if (module->estimate(&aColumn->size, &arguments, &precision, &scale) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  const acp_uint64_t offset = (static_cast<acp_uint64_t>(*aValueOffset) + 1) & ~1ULL;
  // Both the full column size and the actual bytes must fit past the aligned offset; otherwise the
  // call reports no room and still returns success.
  if (offset + aColumn->size > aValueSize || offset + kHeader + length > aValueSize) {
    *aResult = ACI_FAILURE;
    return ACI_SUCCESS;
  }
  mtdNcharType* v = reinterpret_cast<mtdNcharType*>(static_cast<acp_uint8_t*>(aValue) + offset);
  v->length = static_cast<acp_uint16_t>(length);
  if (length > 0) {
    // Bytes are copied without any character-set conversion.
    memcpy(v->value, aOracleValue, length);
  }
  // The offset advances by the whole column size, not the value length, e.g. UTF-16 with 4 bytes
  // at offset 3 gives size 10, image at 4 and next offset 14.
  aColumn->offset = static_cast<acp_uint32_t>(offset);
  *aValueOffset = static_cast<acp_uint32_t>(offset + aColumn->size);
  *aResult = ACI_SUCCESS;
  return ACI_SUCCESS;
}

// The conversions: copy when the languages are equal, else one character
// at a time; never past aCapacity bytes.
ACI_RC sConvert(const mtlModule* aSource, const mtlModule* aDest, const acp_uint8_t* aBytes, acp_uint32_t aLength,
                acp_uint8_t* aOut, acp_uint64_t aCapacity, acp_uint32_t* aWritten) {
  // With equal languages the whole text is copied in one step, and any length above the capacity
  // fails before anything is written.
  if (aSource->id == aDest->id) {
    if (aLength > aCapacity) {
      return sFail(mtErrInvalidValueSize);
    }
    memcpy(aOut, aBytes, aLength);
    *aWritten = aLength;
    return ACI_SUCCESS;
  }
  if (aLength == 0) {
    *aWritten = 0;
    return ACI_SUCCESS;
  }
  const acp_uint8_t* text = aBytes;
  const acp_uint8_t* const end = aBytes + aLength;
  acp_uint8_t* write = aOut;
  const acp_uint8_t* const writeEnd = aOut + aCapacity;
  // The text is converted one character at a time; output that is full while input remains fails
  // with mtErrInvalidValueSize.
  while (text < end) {
    if (write >= writeEnd) {
      return sFail(mtErrInvalidValueSize);
    }
    acp_uint32_t written = 0;
    if (sOneChar(aSource, aDest, &text, end, &write, writeEnd, mtErrInvalidValueSize, &written) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
  }
  *aWritten = static_cast<acp_uint32_t>(write - aOut);
  return ACI_SUCCESS;
}

// Destination capacity in bytes comes from the destination language's maxPrecision for the column
// precision; a non-positive precision gives 0, so any non-empty text fails.
acp_uint64_t sNcharCapacity(const mtdNcharDestination* aDestination, const mtlModule* aDestLanguage) {
  const acp_sint32_t precision = aDestination->column->precision;
  return precision <= 0 ? 0 : aDestLanguage->maxPrecision(static_cast<acp_uint32_t>(precision));
}

// For a CHAR destination the precision itself is the byte capacity.
acp_uint64_t sCharCapacity(const mtdNcharDestination* aDestination) {
  const acp_sint32_t precision = aDestination->column->precision;
  return precision <= 0 ? 0 : static_cast<acp_uint64_t>(precision);
}

}  // namespace

ACI_RC mtdNcharInterfaceToNchar(const mtdNcharDestination* aDestination, const mtlModule* aSourceLanguage,
                                const mtlModule* aDestLanguage, const mtdNcharType* aSource, mtdNcharType* aResult) {
  // Forwards the image's value bytes and length to mtdNcharInterfaceToNchar2.
  return mtdNcharInterfaceToNchar2(aDestination, aSourceLanguage, aDestLanguage, aSource->value, aSource->length,
                                   aResult);
}

ACI_RC mtdNcharInterfaceToNchar2(const mtdNcharDestination* aDestination, const mtlModule* aSourceLanguage,
                                 const mtlModule* aDestLanguage, const acp_uint8_t* aSource, acp_uint16_t aSourceLength,
                                 mtdNcharType* aResult) {
  acp_uint32_t written = 0;
  // aResult->value must hold the capacity computed from the destination column; the written byte
  // count becomes the result's 16-bit length.
  if (sConvert(aSourceLanguage, aDestLanguage, aSource, aSourceLength, aResult->value,
               sNcharCapacity(aDestination, aDestLanguage), &written) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  aResult->length = static_cast<acp_uint16_t>(written);
  return ACI_SUCCESS;
}

ACI_RC mtdNcharInterfaceToChar(const mtdNcharDestination* aDestination, const mtlModule* aSourceLanguage,
                               const mtlModule* aDestLanguage, const mtdNcharType* aSource, mtdNcharCharType* aResult) {
  // Forwards the result's value buffer and length field to mtdNcharInterfaceToChar2.
  return mtdNcharInterfaceToChar2(aDestination, aSourceLanguage, aDestLanguage, aSource, aResult->value,
                                  &aResult->length);
}

ACI_RC mtdNcharInterfaceToChar2(const mtdNcharDestination* aDestination, const mtlModule* aSourceLanguage,
                                const mtlModule* aDestLanguage, const mtdNcharType* aSource, acp_uint8_t* aResult,
                                acp_uint16_t* aResultLength) {
  acp_uint32_t written = 0;
  // The capacity is the destination precision taken as a byte count, and *aResultLength is written
  // only on success.
  if (sConvert(aSourceLanguage, aDestLanguage, aSource->value, aSource->length, aResult, sCharCapacity(aDestination),
               &written) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  *aResultLength = static_cast<acp_uint16_t>(written);
  return ACI_SUCCESS;
}

ACI_RC mtdNcharInterfaceToNchar4UnicodeLiteral(const mtlModule* aSourceLanguage, const mtlModule* aDestLanguage,
                                               const acp_uint8_t* aText, const acp_uint8_t* aTextEnd,
                                               acp_uint8_t** aWrite, const acp_uint8_t* aWriteEnd,
                                               acp_uint32_t* aCount) {
  // An empty text succeeds without touching *aCount, but a non-empty one needs at least one free
  // output byte before it starts.
  if (aText >= aTextEnd) {
    return ACI_SUCCESS;
  }
  if (*aWrite >= aWriteEnd) {
    return sFail(mtErrInvalidValueSize);
  }
  const acp_uint8_t* text = aText;
  while (text < aTextEnd) {
    if (*aWrite >= aWriteEnd) {
      return sFail(mtErrInvalidValueSize);
    }
    // A doubled quote skips the first quote and falls through, so the second is copied as an
    // ordinary character below.
    if (sIsQuote(aSourceLanguage, text, aTextEnd)) {
      text += aSourceLanguage->specialCharSize;
      if (!sIsQuote(aSourceLanguage, text, aTextEnd)) {
        return sFail(mtErrInvalidLiteral);
      }
    } else if (sIsBackslash(aSourceLanguage, text, aTextEnd)) {
      // Four hexadecimal digits, one source character each.
      text += aSourceLanguage->specialCharSize;
      // Each digit is the last byte of one source character, and a multi-byte character is
      // accepted only if its first byte is zero, e.g. the UTF-16 pair 0x00 0x41 yields the byte
      // 0x41.
      acp_uint8_t digits[4];
      for (acp_uint32_t i = 0; i < 4; i++) {
        const acp_uint32_t size = mtlGetOneCharSize(text, aTextEnd, aSourceLanguage);
        if (size == 0) {
          return sFail(mtErrInvalidUnicodeEscape);
        }
        digits[i] = text[size - 1];
        if (size > 1 && text[0] != 0) {
          return sFail(mtErrInvalidUnicodeEscape);
        }
        text += size;
      }
      acp_uint8_t unit[2] = {0, 0};
      acp_uint32_t nibbles = 0;
      // The four digits are packed into one 2-byte unit; a failure here becomes
      // mtErrInvalidUnicodeEscape.
      if (mtcMakeNibble2(unit, 0, digits, 4, &nibbles) != ACI_SUCCESS) {
        return sFail(mtErrInvalidUnicodeEscape);
      }
      const acp_uint64_t room = static_cast<acp_uint64_t>(aWriteEnd - *aWrite);
      // A UTF-16 destination takes the unit as is; any other destination gets it converted from
      // mtclUTF16 by sOneChar.
      if (aDestLanguage->id == MTL_UTF16_ID) {
        if (room < 2) {
          return sFail(mtErrInvalidValueSize);
        }
        memcpy(*aWrite, unit, 2);
        *aWrite += 2;
      } else {
        const acp_uint8_t* unitText = unit;
        acp_uint32_t written = 0;
        if (sOneChar(&mtclUTF16, aDestLanguage, &unitText, unit + 2, aWrite, aWriteEnd, mtErrInvalidValueSize,
                     &written) != ACI_SUCCESS) {
          return ACI_FAILURE;
        }
      }
      (*aCount)++;
      continue;
    }
    acp_uint32_t written = 0;
    if (sOneChar(aSourceLanguage, aDestLanguage, &text, aTextEnd, aWrite, aWriteEnd, mtErrInvalidValueSize, &written) !=
        ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    (*aCount)++;
  }
  return ACI_SUCCESS;
}

// Defines, for one module, the initialize, estimate, literal, comparison and canonize slots;
// kPadded selects blank-padded comparison, canonize padding and the NCHAR-only literal handling.
// The logical and ascending key comparisons are identical, and canonize ignores the encryption
// info and template.
#define MTCD_DEFINE_NCHAR_SLOTS(aType, kPadded)                                                                     \
  ACI_RC mtdInitialize##aType(acp_uint32_t aNo) { return mtdInitializeModuleAndColumn(&mtcd##aType, aNo); }        \
  ACI_RC mtd##aType##Estimate(acp_uint32_t* aColumnSize, acp_uint32_t* aArguments, acp_sint32_t* aPrecision,       \
                              acp_sint32_t*) {                                                                    \
    return sEstimate(aColumnSize, aArguments, aPrecision);                                                         \
  }                                                                                                               \
  ACI_RC mtd##aType##Value(mtcTemplate* aTemplate, mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,   \
                           acp_uint32_t aValueSize, const void* aToken, acp_uint32_t aTokenLength,                \
                           ACI_RC* aResult) {                                                                     \
    return sValue<kPadded>(aTemplate, aColumn, aValue, aValueOffset, aValueSize, aToken, aTokenLength, aResult);   \
  }                                                                                                               \
  acp_sint32_t mtd##aType##LogicalComp(mtdValueInfo* a1, mtdValueInfo* a2) {                                       \
    return sCompare<kPadded>(sMtd(a1), sMtd(a2), false);                                                           \
  }                                                                                                               \
  acp_sint32_t mtd##aType##MtdMtdKeyAscComp(mtdValueInfo* a1, mtdValueInfo* a2) {                                  \
    return sCompare<kPadded>(sMtd(a1), sMtd(a2), false);                                                           \
  }                                                                                                               \
  acp_sint32_t mtd##aType##MtdMtdKeyDescComp(mtdValueInfo* a1, mtdValueInfo* a2) {                                 \
    return sCompare<kPadded>(sMtd(a1), sMtd(a2), true);                                                            \
  }                                                                                                               \
  acp_sint32_t mtd##aType##StoredMtdKeyAscComp(mtdValueInfo* a1, mtdValueInfo* a2) {                               \
    return sCompare<kPadded>(sStored(a1), sMtd(a2), false);                                                        \
  }                                                                                                               \
  acp_sint32_t mtd##aType##StoredMtdKeyDescComp(mtdValueInfo* a1, mtdValueInfo* a2) {                              \
    return sCompare<kPadded>(sStored(a1), sMtd(a2), true);                                                         \
  }                                                                                                               \
  acp_sint32_t mtd##aType##StoredStoredKeyAscComp(mtdValueInfo* a1, mtdValueInfo* a2) {                            \
    return sCompare<kPadded>(sStored(a1), sStored(a2), false);                                                     \
  }                                                                                                               \
  acp_sint32_t mtd##aType##StoredStoredKeyDescComp(mtdValueInfo* a1, mtdValueInfo* a2) {                           \
    return sCompare<kPadded>(sStored(a1), sStored(a2), true);                                                      \
  }                                                                                                               \
  ACI_RC mtd##aType##Canonize(const mtcColumn* aCanon, void** aCanonized, mtcEncryptInfo*, const mtcColumn* aColumn, \
                              void* aValue, mtcEncryptInfo*, mtcTemplate*) {                                       \
    return sCanonize<kPadded>(aCanon, aCanonized, aColumn, aValue);                                                \
  }

// NCHAR uses the blank-padded order and padding; NVARCHAR uses plain byte order with no padding.
MTCD_DEFINE_NCHAR_SLOTS(Nchar, true)
MTCD_DEFINE_NCHAR_SLOTS(Nvarchar, false)

acp_uint32_t mtdNcharActualSize(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  // Header plus value bytes, so a NULL takes the same 2 bytes that mtdNcharNullValueSize returns.
  return sImage(aColumn, aRow, aFlag)->length + kHeader;
}

// Precision is counted in characters of the column's language, not bytes; an undecodable value
// fails with mtErrInvalidCharacter.
ACI_RC mtdNcharGetPrecision(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag, acp_sint32_t* aPrecision,
                            acp_sint32_t* aScale) {
  const mtdNcharType* v = sImage(aColumn, aRow, aFlag);
  acp_uint32_t count = 0;
  if (!sCount(sLanguageOf(aColumn), v->value, v->length, &count)) {
    return sFail(mtErrInvalidCharacter);
  }
  *aPrecision = static_cast<acp_sint32_t>(count);
  *aScale = 0;
  return ACI_SUCCESS;
}

// NULL is only a zero length; the value bytes are left as they were, and nothing is written if no
// image is resolved.
void mtdNcharNull(const mtcColumn* aColumn, void* aRow, acp_uint32_t aFlag) {
  mtdNcharType* v = static_cast<mtdNcharType*>(mtdValueForModule(aColumn, aRow, aFlag, mtcdNcharNull));
  if (v != nullptr) {
    v->length = 0;
  }
}

// Only the value bytes are hashed; the length header is not.
acp_uint32_t mtdNcharHash(acp_uint32_t aHash, const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  const mtdNcharType* v = sImage(aColumn, aRow, aFlag);
  return mtcHashWithoutSpace(aHash, v->value, v->length);
}

// An empty string and NULL share length 0, so both test as NULL.
acp_bool_t mtdNcharIsNull(const mtcColumn* aColumn, const void* aRow, acp_uint32_t aFlag) {
  return sImage(aColumn, aRow, aFlag)->length == 0 ? ACP_TRUE : ACP_FALSE;
}

// Swaps the two bytes of the 16-bit length header; the character bytes are left in their order.
void mtdNcharEndian(void* aValue) {
  acp_uint8_t* p = static_cast<acp_uint8_t*>(aValue);
  const acp_uint8_t t = p[0];
  p[0] = p[1];
  p[1] = t;
}

ACI_RC mtdNcharValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize) {
  return sValidate<true>(aColumn, aValue, aValueSize);
}
ACI_RC mtdNvarcharValidate(mtcColumn* aColumn, void* aValue, acp_uint32_t aValueSize) {
  return sValidate<false>(aColumn, aValue, aValueSize);
}

ACI_RC mtdNcharValueFromOracle(mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset, acp_uint32_t aValueSize,
                               const void* aOracleValue, acp_sint32_t aOracleLength, ACI_RC* aResult) {
  return sValueFromOracle<true>(aColumn, aValue, aValueOffset, aValueSize, aOracleValue, aOracleLength, aResult);
}
ACI_RC mtdNvarcharValueFromOracle(mtcColumn* aColumn, void* aValue, acp_uint32_t* aValueOffset,
                                  acp_uint32_t aValueSize, const void* aOracleValue, acp_sint32_t aOracleLength,
                                  ACI_RC* aResult) {
  return sValueFromOracle<false>(aColumn, aValue, aValueOffset, aValueSize, aOracleValue, aOracleLength, aResult);
}

// Offset 0 with length 0 makes a NULL. Otherwise the piece must end within the column size minus
// the header, e.g. column size 22 with offset 10 and length 10 ends at 20, which is accepted.
ACI_RC mtdNcharStoredValue2MtdValue(acp_uint32_t aColumnSize, void* aDestValue, acp_uint32_t aDestValueOffset,
                                    acp_uint32_t aLength, const void* aValue) {
  mtdNcharType* v = static_cast<mtdNcharType*>(aDestValue);
  if (aDestValueOffset == 0 && aLength == 0) {
    v->length = 0;
    return ACI_SUCCESS;
  }
  const acp_uint64_t end = static_cast<acp_uint64_t>(aDestValueOffset) + aLength;
  if (end + kHeader > aColumnSize) {
    return sFail(mtErrInvalidStoredValue);
  }
  // The length is set to this piece's end, so after pieces written in increasing offset order the
  // last one fixes the total length.
  v->length = static_cast<acp_uint16_t>(end);
  memcpy(v->value + aDestValueOffset, aValue, aLength);
  return ACI_SUCCESS;
}

// Both sizes are the 2-byte length header: a NULL image carries nothing else.
acp_uint32_t mtdNcharNullValueSize() { return kHeader; }
acp_uint32_t mtdNcharHeaderSize() { return kHeader; }
