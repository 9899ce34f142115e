// Wide entry points: the conversions around the narrow work (see
// UlnEntryW.h for what each one converts and reports).
#include "UlnEntryW.h"

#include <cstdlib>
#include <cstring>

#include "UlnEntryInternal.h"
#include "mtcl.h"
#include "ulnCatalogFunctions.h"
#include "ulnCharSet.h"
#include "ulnConnect.h"
#include "ulnConnectAttr.h"
#include "ulnDbc.h"
#include "ulnDesc.h"
#include "ulnDescribe.h"
#include "ulnDiagnostic.h"
#include "ulnEscape.h"
#include "ulnExecute.h"
#include "ulnGetInfo.h"
#include "ulnObject.h"
#include "ulnPrepare.h"

namespace {

// The cast checks nothing about the handle's type. Callers either run sRefused on the handle
// first, or pass it to a core call that receives the handle type separately.
ulnObject* sObj(void* aHandle) { return static_cast<ulnObject*>(aHandle); }

// A wide form reads its handle (the connection whose character set a text
// is converted for) before the core does, and writes the caller's buffers
// after it: a null handle, or one of another type, is refused first, as the
// core refuses it, and nothing of the caller's text or buffers is touched.
bool sRefused(void* aHandle, acp_uint32_t aType) { return ulnObjectCheckHandle(aHandle, aType) != SQL_SUCCESS; }

// The wide side: the module chosen at the first environment, else UTF-16
// itself (an environment made another way chose nothing).
const mtlModule* sWide() { return gWcharModule != nullptr ? gWcharModule : &mtclUTF16; }

// Connection attributes whose values are texts. Only these are converted: from UTF-16 when set,
// and back to UTF-16 when read. Every other attribute goes to the core as given, in both the
// attribute forms and the old option forms.
bool sIsTextConnAttr(SQLINTEGER aAttr) {
  switch (aAttr) {
    case SQL_ATTR_CURRENT_CATALOG:
    case VUVUZURE_ATTR_DATE_FORMAT:
    case VUVUZURE_ATTR_NLS_USE:
    case VUVUZURE_ATTR_APP_INFO:
    case VUVUZURE_ATTR_XA_NAME:
    case VUVUZURE_ATTR_NLS_CHARACTERSET:
    case VUVUZURE_ATTR_NLS_NCHAR_CHARACTERSET:
      return true;
    default:
      return false;
  }
}

// Descriptor fields whose values are texts. The descriptor set and get forms use this test, and so
// do the column-attribute forms after the field number has been mapped. Any other field passes
// through to the core untouched.
bool sIsTextDescField(SQLINTEGER aField) {
  switch (aField) {
    case SQL_DESC_TYPE_NAME:
    case SQL_DESC_TABLE_NAME:
    case SQL_DESC_SCHEMA_NAME:
    case SQL_DESC_CATALOG_NAME:
    case SQL_DESC_LABEL:
    case SQL_DESC_BASE_COLUMN_NAME:
    case SQL_DESC_BASE_TABLE_NAME:
    case SQL_DESC_LITERAL_PREFIX:
    case SQL_DESC_LITERAL_SUFFIX:
    case SQL_DESC_LOCAL_TYPE_NAME:
    case SQL_DESC_NAME:
      return true;
    default:
      return false;
  }
}

// Information types whose values are texts.
bool sIsTextInfo(SQLUSMALLINT aType) {
  // The information types are listed by number as they stand. A type not listed counts as
  // non-text, so SQLGetInfoW returns the core's answer with its narrow length unchanged.
  switch (aType) {
    case 2: case 6: case 7: case 10: case 11: case 13: case 14:
    case 16: case 17: case 18: case 19: case 20: case 21:
    case 25: case 27: case 29:
    case 36: case 37: case 38: case 39: case 40: case 41: case 42:
    case 45: case 47: case 73: case 77: case 87: case 89: case 90: case 94:
    case 103: case 111: case 113: case 171:
    case 10002: case 10003: case 10004:
      return true;
    default:
      return false;
  }
}

bool sIsTextDiagField(SQLSMALLINT aField) {
  // The test is a numeric range: any field numbered between SQL_DIAG_MESSAGE_TEXT and
  // SQL_DIAG_SERVER_NAME counts as text, plus SQL_DIAG_SQLSTATE.
  return aField == SQL_DIAG_SQLSTATE || (aField >= SQL_DIAG_MESSAGE_TEXT && aField <= SQL_DIAG_SERVER_NAME);
}

// Bytes of a UTF-16 text before its first zero unit.
acp_sint64_t sWideBytes(const SQLWCHAR* aText) {
  // Counts 16-bit units up to the first zero unit, so the text must be non-null and terminated.
  // The zero unit itself is not counted: three units and a zero give 6.
  acp_sint64_t sUnits = 0;
  while (aText[sUnits] != 0) {
    ++sUnits;
  }
  return sUnits * 2;
}

// The longest text in bytes a conversion takes: its result, up to twice
// the source, must still be counted in 32 bits.
constexpr acp_sint64_t kMaxWideBytes = ACP_SINT32_MAX / 2;

// One input text converted for the core (allocating form). Owns what the
// conversion allocated until it goes out of scope.
struct WideIn {
  // Holds the conversion state and its result buffer. The constructor initialises it and the
  // destructor finalises it, so mText is usable only while this object lives.
  ulnCharSet mCharSet;
  // A null input text leaves this null with length 0, and that pair is what the core is given.
  const acp_char_t* mText = nullptr;
  acp_sint32_t mLength = 0;
  WideIn() { ulnCharSetInitialize(&mCharSet); }
  ~WideIn() { ulnCharSetFinalize(&mCharSet); }
  // Copying is deleted so that each ulnCharSet is initialised once and finalised once, by the
  // object that holds it.
  WideIn(const WideIn&) = delete;
  WideIn& operator=(const WideIn&) = delete;

  // aLength: characters, or SQL_NTS. aShort: the length is computed in 16
  // bits (names and connect arguments). 0, or -1 when the conversion failed.
  int convert(ulnObject* aHandle, const mtlModule* aTarget, const SQLWCHAR* aText, acp_sint32_t aLength, bool aShort) {
    if (aText == nullptr) {
      return 0;
    }
    // SQL_NTS measures the text up to its zero unit. Any other length counts characters at 2 bytes
    // each, so 10 gives 20. The 64-bit product holds even the largest 32-bit length.
    const acp_sint64_t sWhole = (aLength == SQL_NTS) ? sWideBytes(aText) : static_cast<acp_sint64_t>(aLength) * 2;
    // Only the 32-bit path is bounded. A length of 536,870,912 characters gives 1,073,741,824
    // bytes, one above ACP_SINT32_MAX / 2, and fails.
    if (!aShort && sWhole > kMaxWideBytes) {
      return -1;  // a length no text of this client can have
    }
    // With aShort, the byte count goes through a 16-bit signed type, the width of the length
    // parameters of names and connect arguments. The 32-bit path was already bounded above.
    const acp_sint32_t sBytes = aShort ? static_cast<acp_sint16_t>(sWhole) : static_cast<acp_sint32_t>(sWhole);
    // A non-zero answer leaves mText null and mLength 0. The caller then returns SQL_ERROR without
    // calling the core.
    if (ulnCharSetConvert(&mCharSet, nullptr, aHandle, sWide(), aTarget, aText, sBytes,
                          ULN_CHARSET_CONVERT_ENDIAN_SOURCE) != 0) {
      return -1;
    }
    // Both values are read only after success. They point into mCharSet's result, not into the
    // caller's text.
    mText = reinterpret_cast<const acp_char_t*>(ulnCharSetGetConvertedText(&mCharSet));
    mLength = ulnCharSetGetConvertedTextLen(&mCharSet);
    return 0;
  }
};

// A text-valued attribute or field (buffer form): aSrcBytes of UTF-16 into
// a temporary buffer of twice the size, then aCall(text, length).
template <typename Call>
SQLRETURN sSetText(ulnObject* aHandle, const void* aValue, acp_sint32_t aSrcBytes, Call aCall) {
  // A count of 0 or below is refused, SQL_NTS included, so the set forms need an explicit positive
  // byte count. SQLSetConnectOptionW measures its text first; it passes -1 for an oversized one
  // and 0 for a null one, and both end here.
  if (aSrcBytes <= 0 || aSrcBytes > kMaxWideBytes) {
    return SQL_ERROR;  // nothing to allocate a buffer for, or more than one can count
  }
  // The narrow text gets twice the source bytes: 40 bytes of UTF-16 get an 80-byte buffer. The
  // bound above keeps this product within 32 bits.
  acp_sint32_t sSize = aSrcBytes * 2;
  void* sBuffer = std::malloc(static_cast<std::size_t>(sSize));
  if (sBuffer == nullptr) {
    return SQL_ERROR;
  }
  ulnCharSet sCharSet;
  ulnCharSetInitialize(&sCharSet);
  // If the conversion fails, the result stays SQL_ERROR and aCall is never made.
  SQLRETURN sRc = SQL_ERROR;
  if (ulnCharSetConvertUseBuffer(&sCharSet, nullptr, aHandle, sWide(), gClientModule, aValue, aSrcBytes, sBuffer,
                                 sSize, ULN_CHARSET_CONVERT_ENDIAN_SOURCE) == 0) {
    // aCall gets the number of bytes copied as its length, so it does not depend on a terminator
    // in the buffer.
    sRc = aCall(sBuffer, sCharSet.mCopiedDesLen);
  }
  // The buffer is finalised and freed only after aCall returns, so the callee may use it just for
  // the duration of the call.
  ulnCharSetFinalize(&sCharSet);
  std::free(sBuffer);
  return sRc;
}

// DID_NOT_FIT covers both a failed conversion and a text that was cut short. NO_MEMORY means only
// that the copy could not be allocated, and each caller turns it into SQL_ERROR.
enum class OutResult { CONVERTED, DID_NOT_FIT, NO_MEMORY };

// Converts the narrow text that the core left in aBuffer into UTF-16 in
// place, within aCapacity bytes, and closes it with a zero unit that must
// also fit in the aBufferBytes of the caller's buffer. *aWideBytes: the
// converted bytes, also when the text did not fit (then the bytes of UTF-16
// the buffer begins with, 0 when it still holds the narrow text). Only
// whole characters fit: a character split at the capacity (its first bytes
// placed, the rest carried over, as the pieces of SQLGetData need) means the
// text did not fit, even when it was the last one. The narrow text is read
// up to a zero byte, for at most aNarrowLength bytes (the length the core
// reported) and never beyond aNarrowBufferBytes, the buffer length the core
// was given: the core reports the length of the whole text, also where it
// wrote none of it (a buffer length of 0), and the caller's buffer ends
// there.
OutResult sConvertOut(ulnObject* aHandle, const mtlModule* aSource, void* aBuffer, acp_sint32_t aNarrowLength,
                      acp_sint32_t aNarrowBufferBytes, acp_sint32_t aCapacity, acp_sint32_t aBufferBytes,
                      acp_sint32_t* aWideBytes) {
  // The narrow length is clamped to the buffer length the core got, then to zero. A reported 300
  // with a 100-byte buffer reads at most 100 bytes. A negative length, such as SQL_NULL_DATA,
  // copies nothing.
  acp_sint32_t sNarrow = aNarrowLength < aNarrowBufferBytes ? aNarrowLength : aNarrowBufferBytes;
  if (sNarrow < 0) {
    sNarrow = 0;
  }
  // The narrow text is copied out first because the UTF-16 result is written into the same buffer.
  // Converting straight from it would overwrite bytes not yet read.
  char* sCopy = static_cast<char*>(std::malloc(static_cast<std::size_t>(sNarrow) + 1));
  if (sCopy == nullptr) {
    return OutResult::NO_MEMORY;
  }
  acp_sint32_t sLen = 0;
  const char* sNarrowText = static_cast<const char*>(aBuffer);
  // Stops at the first zero byte or at the clamped length, whichever comes first. A text that the
  // core cut short and terminated therefore ends at its terminator.
  while (sLen < sNarrow && sNarrowText[sLen] != '\0') {
    sCopy[sLen] = sNarrowText[sLen];
    ++sLen;
  }
  sCopy[sLen] = '\0';
  ulnCharSet sCharSet;
  ulnCharSetInitialize(&sCharSet);
  // A capacity below zero becomes zero. With a BufferLength of 1, sOutBytes passes -1, so nothing
  // is written and any non-empty text counts as not fitting.
  acp_sint32_t sRc = ulnCharSetConvertUseBuffer(&sCharSet, nullptr, aHandle, aSource, sWide(), sCopy, sLen, aBuffer,
                                                aCapacity > 0 ? aCapacity : 0, ULN_CHARSET_CONVERT_ENDIAN_RESULT);
  // Both results are read before the state is finalised. A remaining length above zero means part
  // of the text was left past the capacity.
  const acp_sint32_t sWritten = sCharSet.mCopiedDesLen;
  const bool sSplit = sCharSet.mRemainTextLen > 0;
  ulnCharSetFinalize(&sCharSet);
  std::free(sCopy);
  *aWideBytes = sWritten;
  // Two more bytes must fit for the zero unit. 10 converted bytes fit a 12-byte limit (10 + 2 =
  // 12) but not an 11-byte one.
  if (sRc != 0 || sSplit || sWritten + 2 > aBufferBytes) {
    return OutResult::DID_NOT_FIT;
  }
  // The terminator is written byte by byte because the caller's buffer need not be 2-byte aligned.
  static_cast<acp_uint8_t*>(aBuffer)[sWritten] = 0;
  static_cast<acp_uint8_t*>(aBuffer)[sWritten + 1] = 0;
  *aWideBytes = sWritten;
  return OutResult::CONVERTED;
}

// The zero unit that ends a buffer whose text did not fit, written byte by
// byte: a buffer given as a pointer and a byte count need not be aligned.
// aWideBytes: the UTF-16 that the conversion wrote at the start of the
// buffer. The buffer keeps the whole units of it and nothing else: what
// lies between them and the zero unit (the first bytes of a character that
// did not fit, narrow text not yet overwritten where a character had no
// counterpart) is cleared, so that no reader takes it for text. A buffer
// that nothing was converted into keeps its narrow text.
void sCloseUnit(void* aBuffer, acp_sint32_t aUnit, acp_sint32_t aWideBytes) {
  // A negative unit index writes nothing. It comes from a BufferLength of 0 or 1 in sOutBytes (0 /
  // 2 - 1 or 1 / 2 - 1 is -1), or a BufferLength of 0 in sOutChars.
  if (aBuffer == nullptr || aUnit < 0) {
    return;
  }
  // sEnd is the byte just past the zero unit. With aUnit 4 it is 10, so the zero unit lies at
  // bytes 8 and 9.
  const acp_sint32_t sEnd = 2 * aUnit + 2;
  // An odd count of converted bytes is rounded down to whole units, so a half unit is cleared.
  // With 7 bytes converted and aUnit 4, bytes 6 to 9 are zeroed.
  acp_sint32_t sFrom = aWideBytes > 0 ? (aWideBytes & ~1) : sEnd - 2;
  // Converted bytes at or past the zero unit are capped, so only that unit is cleared. With 12
  // bytes converted and aUnit 4, just bytes 8 and 9 are zeroed.
  if (sFrom > sEnd - 2) {
    sFrom = sEnd - 2;
  }
  std::memset(static_cast<acp_uint8_t*>(aBuffer) + sFrom, 0, static_cast<std::size_t>(sEnd - sFrom));
}

// The byte forms (capacity BufferLength - 2, length in bytes, too small:
// BufferLength and result 1). aRc is the core's result.
SQLRETURN sOutBytes(ulnObject* aHandle, void* aBuffer, acp_sint32_t aBufferLength, acp_sint32_t aNarrowLength,
                    SQLRETURN aRc, acp_sint32_t* aReported) {
  // The capacity leaves two bytes of BufferLength for the zero unit, and the fit check uses the
  // whole BufferLength. With a BufferLength of 20, up to 18 bytes of UTF-16 fit, with the
  // terminator at bytes 18 and 19.
  acp_sint32_t sWide = 0;
  switch (sConvertOut(aHandle, gClientModule, aBuffer, aNarrowLength, aBufferLength, aBufferLength - 2, aBufferLength,
                      &sWide)) {
    case OutResult::CONVERTED:
      *aReported = sWide;
      return aRc;
    case OutResult::DID_NOT_FIT:
      // The zero unit goes into the last whole unit of the buffer. A BufferLength of 21 gives unit
      // 9 (bytes 18 and 19), and the odd last byte is left alone.
      sCloseUnit(aBuffer, aBufferLength / 2 - 1, sWide);
      *aReported = aBufferLength;
      // Here the result becomes SQL_SUCCESS_WITH_INFO whatever the core returned. The length
      // reported is the buffer length, not the length of the whole text.
      return SQL_SUCCESS_WITH_INFO;
    default:
      // Reached only when the copy of the narrow text could not be allocated.
      return SQL_ERROR;
  }
}

// The character forms with "BufferLength - 1, result kept" when too small.
SQLRETURN sOutChars(ulnObject* aHandle, const mtlModule* aSource, void* aBuffer, acp_sint32_t aBufferLength,
                    acp_sint32_t aNarrowLength, SQLRETURN aRc, acp_sint32_t* aReported) {
  acp_sint32_t sWide = 0;
  // The buffer length counts characters, so capacity and limit are both 2 * BufferLength bytes.
  // Because the limit equals the capacity, a text that fills the capacity exactly leaves no room
  // for the zero unit and does not fit.
  switch (sConvertOut(aHandle, aSource, aBuffer, aNarrowLength, aBufferLength, 2 * aBufferLength, 2 * aBufferLength,
                      &sWide)) {
    case OutResult::CONVERTED:
      *aReported = sWide / 2;
      return aRc;
    case OutResult::DID_NOT_FIT:
      // The zero unit goes into the last character slot: a BufferLength of 10 puts it at unit 9,
      // bytes 18 and 19.
      sCloseUnit(aBuffer, aBufferLength - 1, sWide);
      *aReported = aBufferLength - 1;
      // Unlike the byte forms, the core's result is kept, and the length reported is BufferLength
      // - 1 characters.
      return aRc;
    default:
      return SQL_ERROR;
  }
}

// SQLGetDiagRecW and SQLErrorW after the core's narrow reading.
SQLRETURN sDiagOut(ulnObject* aHandle, SQLRETURN aRc, const char* aNarrowState, SQLWCHAR* aState, SQLWCHAR* aText,
                   SQLSMALLINT aBufferLength, acp_sint32_t aNarrowLength, SQLSMALLINT* aTextLength, int aFactor) {
  // A negative result, such as SQL_ERROR or SQL_INVALID_HANDLE, returns before any caller buffer
  // is touched.
  if (aRc < 0) {
    return aRc;
  }
  // With no record, the outputs are emptied so that no narrow bytes are left in them. The state
  // gets a zero unit, the text gets one when it has room, and the length is 0.
  if (aRc == SQL_NO_DATA) {
    if (aState != nullptr) {
      aState[0] = 0;
    }
    if (aBufferLength > 0 && aText != nullptr) {
      aText[0] = 0;
    }
    if (aTextLength != nullptr) {
      *aTextLength = 0;
    }
    return aRc;
  }
  if (aState != nullptr) {
    // The five SQLSTATE bytes are widened one byte to one unit, with no character set conversion.
    // Going through unsigned char keeps bytes above 127 from being sign-extended.
    for (int i = 0; i < 5; ++i) {
      aState[i] = static_cast<unsigned char>(aNarrowState[i]);
    }
    aState[5] = 0;
  }
  // Without a text buffer, or with nothing to convert, the core's narrow length is passed on as it
  // stands.
  acp_sint32_t sReported = aNarrowLength;
  if (aBufferLength > 0 && aNarrowLength > 0 && aText != nullptr) {
    acp_sint32_t sWide = 0;
    // One unit is kept for the terminator: a 64-character buffer allows 126 bytes of text within
    // 128 bytes in all.
    switch (sConvertOut(aHandle, gClientModule, aText, aNarrowLength, aBufferLength, 2 * aBufferLength - 2,
                        2 * aBufferLength, &sWide)) {
      case OutResult::CONVERTED:
        sReported = sWide / 2;
        break;
      case OutResult::DID_NOT_FIT:
        // A message that did not fit is closed in its last unit and turns the result into
        // SQL_SUCCESS_WITH_INFO. The length reported stays the core's narrow length.
        sCloseUnit(aText, aBufferLength - 1, sWide);
        aRc = SQL_SUCCESS_WITH_INFO;
        break;
      default:
        return SQL_ERROR;
    }
  }
  // aFactor scales the length reported: 1 for SQLGetDiagRecW, 2 for SQLErrorW. A message of 30
  // characters reports 30 through the first and 60 through the second.
  if (aTextLength != nullptr) {
    *aTextLength = static_cast<SQLSMALLINT>(sReported * aFactor);
  }
  return aRc;
}

}  // namespace

// Catalog names of the wide forms.
namespace {

// One catalog argument as the caller gave it: the text and its 16-bit length, which is a character
// count, SQL_NTS or a negative code.
struct WideName {
  SQLWCHAR* mText;
  SQLSMALLINT mLength;
};

// Converts the N names, then runs aCall(names) with the converted texts.
template <std::size_t N, typename Call>
SQLRETURN sCatalogW(SQLHSTMT aStmt, const WideName (&aNames)[N], Call aCall) {
  // The handle is checked before anything is converted, so a refused handle leaves nothing
  // allocated.
  if (sRefused(aStmt, ULN_OBJ_TYPE_STMT)) {
    return SQL_INVALID_HANDLE;
  }
  // There is one WideIn per name, and all of them live until aCall returns. Their destructors free
  // every conversion, also on an early error return.
  WideIn sIn[N];
  for (std::size_t i = 0; i < N; ++i) {
    acp_sint32_t sLength = aNames[i].mLength;
    // Only a non-null text whose length is negative and not SQL_NTS takes this branch. A null text
    // goes to convert, which leaves it null with length 0.
    if (aNames[i].mText != nullptr && sLength < 0 && sLength != SQL_NTS) {
      if (sLength >= -100) {
        // Not a count of characters (SQL_NULL_DATA, a bad length): the
        // catalog operation gives it its meaning; nothing is converted, so
        // no buffer is sized from it.
        sIn[i].mText = "";
        // The negative code reaches the catalog operation unchanged through sShort.
        sIn[i].mLength = sLength;
        continue;
      }
      // The offset is removed to get the character count: -105 becomes 5 characters, converted as
      // 10 bytes.
      sLength = -100 - sLength;  // a data-at-execution length: its characters
    }
    // Each name converts to the client set with a 16-bit length. The first failure returns
    // SQL_ERROR, and the catalog operation is never called.
    if (sIn[i].convert(sObj(aStmt), gClientModule, aNames[i].mText, sLength, true) != 0) {
      return SQL_ERROR;
    }
  }
  // aCall gets the array, and each lambda reads n[i] in the order of its own name list.
  return aCall(sIn);
}

// Narrows a converted byte length back to the SQLSMALLINT that the catalog operations take.
SQLSMALLINT sShort(const WideIn& aIn) { return static_cast<SQLSMALLINT>(aIn.mLength); }

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------
// Attributes, options and descriptor fields

SQLRETURN SQLSetConnectAttrW(SQLHDBC aDbc, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aLength) {
  // The handle is checked first because the conversion below is made for this connection.
  if (sRefused(aDbc, ULN_OBJ_TYPE_DBC)) {
    return SQL_INVALID_HANDLE;
  }
  // Non-text attributes and null values go to the core with the caller's own length.
  if (!sIsTextConnAttr(aAttribute) || aValue == nullptr) {
    return ulnSetConnectAttr(static_cast<ulnDbc*>(aDbc), aAttribute, aValue, aLength);
  }
  // For text attributes, aLength must be the positive UTF-16 byte count of the value. SQL_NTS or 0
  // gives SQL_ERROR from sSetText.
  return sSetText(sObj(aDbc), aValue, aLength, [&](void* aText, acp_sint32_t aTextLength) {
    return ulnSetConnectAttr(static_cast<ulnDbc*>(aDbc), aAttribute, aText, aTextLength);
  });
}

// The old option form has no length. A text value is measured up to its zero unit; any other
// option passes its value as a pointer with length 0.
SQLRETURN SQLSetConnectOptionW(SQLHDBC aDbc, SQLUSMALLINT aOption, acp_uint64_t aValue) {
  if (sRefused(aDbc, ULN_OBJ_TYPE_DBC)) {
    return SQL_INVALID_HANDLE;
  }
  void* sValue = reinterpret_cast<void*>(aValue);
  if (!sIsTextConnAttr(aOption)) {
    return ulnSetConnectAttr(static_cast<ulnDbc*>(aDbc), aOption, sValue, 0);
  }
  // A null value measures 0 bytes and an oversized one becomes -1, so both end in SQL_ERROR from
  // sSetText.
  const acp_sint64_t sWhole = (sValue == nullptr) ? 0 : sWideBytes(static_cast<const SQLWCHAR*>(sValue));
  const acp_sint32_t sBytes = sWhole > kMaxWideBytes ? -1 : static_cast<acp_sint32_t>(sWhole);
  return sSetText(sObj(aDbc), sValue, sBytes, [&](void* aText, acp_sint32_t aTextLength) {
    return ulnSetConnectAttr(static_cast<ulnDbc*>(aDbc), aOption, aText, aTextLength);
  });
}

// Follows the same pattern as SQLSetConnectAttrW: for text fields, aBufferLength is the UTF-16
// byte count of the value.
SQLRETURN SQLSetDescFieldW(SQLHDESC aDesc, SQLSMALLINT aRecNumber, SQLSMALLINT aField, SQLPOINTER aValue,
                           SQLINTEGER aBufferLength) {
  if (sRefused(aDesc, ULN_OBJ_TYPE_DESC)) {
    return SQL_INVALID_HANDLE;
  }
  if (!sIsTextDescField(aField) || aValue == nullptr) {
    return ulnSetDescField(static_cast<ulnDesc*>(aDesc), aRecNumber, aField, aValue, aBufferLength);
  }
  return sSetText(sObj(aDesc), aValue, aBufferLength, [&](void* aText, acp_sint32_t aTextLength) {
    return ulnSetDescField(static_cast<ulnDesc*>(aDesc), aRecNumber, aField, aText, aTextLength);
  });
}

// The core writes narrow text into the caller's buffer, which is then converted to UTF-16 in
// place.
SQLRETURN SQLGetConnectAttrW(SQLHDBC aDbc, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aBufferLength,
                             SQLINTEGER* aLengthPtr) {
  if (sRefused(aDbc, ULN_OBJ_TYPE_DBC)) {
    return SQL_INVALID_HANDLE;
  }
  SQLINTEGER sNarrow = 0;
  SQLRETURN sRc = ulnGetConnectAttr(static_cast<ulnDbc*>(aDbc), aAttribute, aValue, aBufferLength, &sNarrow);
  // The narrow length is stored first, so it stands for non-text attributes, null values and
  // conversions that end in SQL_ERROR.
  if (aLengthPtr != nullptr) {
    *aLengthPtr = sNarrow;
  }
  if (!sIsTextConnAttr(aAttribute) || aValue == nullptr) {
    return sRc;
  }
  acp_sint32_t sReported = sNarrow;
  // The conversion runs whatever the core returned, since its only tests are the attribute kind
  // and a non-null value.
  sRc = sOutBytes(sObj(aDbc), aValue, aBufferLength, sNarrow, sRc, &sReported);
  if (aLengthPtr != nullptr && sRc != SQL_ERROR) {
    *aLengthPtr = sReported;
  }
  return sRc;
}

// The old form has no buffer length. It uses 256 bytes for the core's narrow text and for the
// UTF-16 result, and reports no length.
SQLRETURN SQLGetConnectOptionW(SQLHDBC aDbc, SQLUSMALLINT aOption, SQLPOINTER aValue) {
  if (sRefused(aDbc, ULN_OBJ_TYPE_DBC)) {
    return SQL_INVALID_HANDLE;
  }
  SQLINTEGER sNarrow = 0;
  SQLRETURN sRc = ulnGetConnectAttr(static_cast<ulnDbc*>(aDbc), aOption, aValue, 256, &sNarrow);
  if (!sIsTextConnAttr(aOption) || aValue == nullptr) {
    return sRc;
  }
  acp_sint32_t sWide = 0;
  // Capacity and limit are both 256, so the zero unit must fit inside 256 bytes: 127 two-byte
  // characters (254 bytes) fit, but 128 do not.
  switch (sConvertOut(sObj(aDbc), gClientModule, aValue, sNarrow, 256, 256, 256, &sWide)) {
    case OutResult::CONVERTED:
      return sRc;
    case OutResult::DID_NOT_FIT:
      // Unit 127 is the last one in 256 bytes, at bytes 254 and 255.
      sCloseUnit(aValue, 127, sWide);
      return SQL_SUCCESS_WITH_INFO;
    default:
      return SQL_ERROR;
  }
}

SQLRETURN SQLGetDescFieldW(SQLHDESC aDesc, SQLSMALLINT aRecNumber, SQLSMALLINT aField, SQLPOINTER aValue,
                           SQLINTEGER aBufferLength, SQLINTEGER* aLengthPtr) {
  if (sRefused(aDesc, ULN_OBJ_TYPE_DESC)) {
    return SQL_INVALID_HANDLE;
  }
  SQLINTEGER sNarrow = 0;
  SQLRETURN sRc = ulnGetDescField(static_cast<ulnDesc*>(aDesc), aRecNumber, aField, aValue, aBufferLength, &sNarrow);
  if (aLengthPtr != nullptr) {
    *aLengthPtr = sNarrow;
  }
  // Any other core result, such as SQL_NO_DATA or SQL_ERROR, returns before the buffer is
  // converted, leaving the narrow length.
  if (!sIsTextDescField(aField) || aValue == nullptr || (sRc != SQL_SUCCESS && sRc != SQL_SUCCESS_WITH_INFO)) {
    return sRc;
  }
  acp_sint32_t sReported = sNarrow;
  // Byte form: the length reported is in UTF-16 bytes, or the buffer length when the text did not
  // fit.
  sRc = sOutBytes(sObj(aDesc), aValue, aBufferLength, sNarrow, sRc, &sReported);
  if (aLengthPtr != nullptr && sRc != SQL_ERROR) {
    *aLengthPtr = sReported;
  }
  return sRc;
}

// The name buffer goes to the core as a narrow buffer of aBufferLength bytes, then is widened in
// place. The name length comes back in characters.
SQLRETURN SQLGetDescRecW(SQLHDESC aDesc, SQLSMALLINT aRecNumber, SQLWCHAR* aName, SQLSMALLINT aBufferLength,
                         SQLSMALLINT* aNameLength, SQLSMALLINT* aType, SQLSMALLINT* aSubType, SQLLEN* aLength,
                         SQLSMALLINT* aPrecision, SQLSMALLINT* aScale, SQLSMALLINT* aNullable) {
  if (sRefused(aDesc, ULN_OBJ_TYPE_DESC)) {
    return SQL_INVALID_HANDLE;
  }
  SQLSMALLINT sNarrow = 0;
  SQLRETURN sRc = ulnGetDescRec(static_cast<ulnDesc*>(aDesc), aRecNumber, reinterpret_cast<acp_char_t*>(aName),
                                aBufferLength, &sNarrow, aType, aSubType, aLength, aPrecision, aScale, aNullable);
  if (aNameLength != nullptr) {
    *aNameLength = sNarrow;
  }
  // With no name buffer there is nothing to convert, and the narrow length stands.
  if (aName == nullptr) {
    return sRc;
  }
  acp_sint32_t sReported = sNarrow;
  sRc = sOutChars(sObj(aDesc), gClientModule, aName, aBufferLength, sNarrow, sRc, &sReported);
  if (aNameLength != nullptr && sRc != SQL_ERROR) {
    *aNameLength = static_cast<SQLSMALLINT>(sReported);
  }
  return sRc;
}

// Follows the same in-place pattern as SQLGetDescRecW for the column name. The other outputs come
// straight from the core.
SQLRETURN SQLDescribeColW(SQLHSTMT aStmt, SQLUSMALLINT aColumn, SQLWCHAR* aName, SQLSMALLINT aBufferLength,
                          SQLSMALLINT* aNameLength, SQLSMALLINT* aDataType, SQLULEN* aColumnSize,
                          SQLSMALLINT* aDecimalDigits, SQLSMALLINT* aNullable) {
  if (sRefused(aStmt, ULN_OBJ_TYPE_STMT)) {
    return SQL_INVALID_HANDLE;
  }
  SQLSMALLINT sNarrow = 0;
  SQLRETURN sRc = ulnDescribeCol(static_cast<ulnStmt*>(aStmt), aColumn, reinterpret_cast<acp_char_t*>(aName),
                                 aBufferLength, &sNarrow, aDataType, reinterpret_cast<acp_sint32_t*>(aColumnSize),
                                 aDecimalDigits, aNullable);
  if (aNameLength != nullptr) {
    *aNameLength = sNarrow;
  }
  if (aName == nullptr) {
    return sRc;
  }
  acp_sint32_t sReported = sNarrow;
  sRc = sOutChars(sObj(aStmt), gClientModule, aName, aBufferLength, sNarrow, sRc, &sReported);
  if (aNameLength != nullptr && sRc != SQL_ERROR) {
    *aNameLength = static_cast<SQLSMALLINT>(sReported);
  }
  return sRc;
}

// Shared by both column-attribute forms. The field is mapped first, and the mapped number decides
// both what the core returns and whether the result is treated as text.
static SQLRETURN sColAttributeW(SQLHSTMT aStmt, SQLUSMALLINT aColumn, SQLUSMALLINT aField, SQLPOINTER aText,
                                SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength, acp_sint32_t* aNumeric) {
  if (sRefused(aStmt, ULN_OBJ_TYPE_STMT)) {
    return SQL_INVALID_HANDLE;
  }
  SQLUSMALLINT sField = ColAttributesMap(aField);
  SQLSMALLINT sNarrow = 0;
  SQLRETURN sRc = ulnColAttribute(static_cast<ulnStmt*>(aStmt), aColumn, sField, static_cast<acp_char_t*>(aText),
                                  aBufferLength, &sNarrow, aNumeric);
  if (aTextLength != nullptr) {
    *aTextLength = sNarrow;
  }
  // The text test uses the mapped field, so a field number of the old form is judged by what it
  // maps to.
  if (!sIsTextDescField(sField) || aText == nullptr) {
    return sRc;
  }
  acp_sint32_t sReported = sNarrow;
  // Byte form: the length is reported in UTF-16 bytes, or as aBufferLength with
  // SQL_SUCCESS_WITH_INFO when the text did not fit.
  sRc = sOutBytes(sObj(aStmt), aText, aBufferLength, sNarrow, sRc, &sReported);
  if (aTextLength != nullptr && sRc != SQL_ERROR) {
    *aTextLength = static_cast<SQLSMALLINT>(sReported);
  }
  return sRc;
}

SQLRETURN SQLColAttributeW(SQLHSTMT aStmt, SQLUSMALLINT aColumn, SQLUSMALLINT aField, SQLPOINTER aText,
                           SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength, SQLPOINTER aNumeric) {
  // The numeric output is passed on as a 32-bit integer pointer.
  return sColAttributeW(aStmt, aColumn, aField, aText, aBufferLength, aTextLength,
                        static_cast<acp_sint32_t*>(aNumeric));
}

SQLRETURN SQLColAttributesW(SQLHSTMT aStmt, SQLUSMALLINT aColumn, SQLUSMALLINT aField, SQLPOINTER aText,
                            SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength, SQLLEN* aNumeric) {
  return sColAttributeW(aStmt, aColumn, aField, aText, aBufferLength, aTextLength, aNumeric);
}

// ---------------------------------------------------------------------------
// Diagnostics

SQLRETURN SQLGetDiagFieldW(SQLSMALLINT aHandleType, SQLHANDLE aHandle, SQLSMALLINT aRecNumber, SQLSMALLINT aField,
                           SQLPOINTER aInfo, SQLSMALLINT aBufferLength, SQLSMALLINT* aLengthPtr) {
  // There is no handle check here: the caller's handle type goes to ulnGetDiagField together with
  // the handle.
  SQLSMALLINT sNarrow = 0;
  // The length is zeroed first, so that any result other than SQL_SUCCESS leaves 0 rather than the
  // caller's old value.
  if (aLengthPtr != nullptr) {
    *aLengthPtr = 0;
  }
  SQLRETURN sRc = ulnGetDiagField(aHandleType, sObj(aHandle), aRecNumber, aField, aInfo, aBufferLength, &sNarrow);
  // Any other result, SQL_SUCCESS_WITH_INFO included, returns here with the length still 0 and the
  // buffer not converted.
  if (sRc != SQL_SUCCESS) {
    return sRc;
  }
  if (aLengthPtr != nullptr) {
    *aLengthPtr = sNarrow;
  }
  if (!sIsTextDiagField(aField) || aInfo == nullptr) {
    return sRc;
  }
  acp_sint32_t sReported = sNarrow;
  sRc = sOutBytes(sObj(aHandle), aInfo, aBufferLength, sNarrow, sRc, &sReported);
  if (aLengthPtr != nullptr && sRc != SQL_ERROR) {
    *aLengthPtr = static_cast<SQLSMALLINT>(sReported);
  }
  return sRc;
}

SQLRETURN SQLGetDiagRecW(SQLSMALLINT aHandleType, SQLHANDLE aHandle, SQLSMALLINT aRecNumber, SQLWCHAR* aState,
                         SQLINTEGER* aNative, SQLWCHAR* aText, SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength) {
  // The state goes into a local 6-byte array and is widened afterwards. The message is written
  // narrow into the caller's buffer and widened there by sDiagOut.
  char sState[6] = {};
  SQLSMALLINT sNarrow = 0;
  SQLRETURN sRc = ulnGetDiagRec(aHandleType, sObj(aHandle), aRecNumber, sState, aNative,
                                reinterpret_cast<acp_char_t*>(aText), aBufferLength, &sNarrow, ACP_FALSE, ACP_FALSE);
  // With factor 1, the length is reported in characters.
  return sDiagOut(sObj(aHandle), sRc, sState, aState, aText, aBufferLength, sNarrow, aTextLength, 1);
}

SQLRETURN SQLErrorW(SQLHENV aEnv, SQLHDBC aDbc, SQLHSTMT aStmt, SQLWCHAR* aState, SQLINTEGER* aNative, SQLWCHAR* aText,
                    SQLSMALLINT aBufferLength, SQLSMALLINT* aTextLength) {
  char sState[6] = {};
  SQLSMALLINT sNarrow = 0;
  // ACP_TRUE sets aAdvanceOnInfo for the shared old-style reader.
  SQLRETURN sRc = ulnEntryOldError(aEnv, aDbc, aStmt, sState, aNative, reinterpret_cast<acp_char_t*>(aText),
                                   aBufferLength, &sNarrow, ACP_TRUE);
  // The handle for the conversion follows the reader's order: statement, else connection, else
  // environment. With all three null, the reader's negative result makes sDiagOut return before
  // this handle is used.
  void* sHandle = aStmt != nullptr ? aStmt : aDbc != nullptr ? aDbc : aEnv;
  // With factor 2, the character count from sDiagOut is doubled: 12 characters report 24.
  return sDiagOut(sObj(sHandle), sRc, sState, aState, aText, aBufferLength, sNarrow, aTextLength, 2);
}

// ---------------------------------------------------------------------------
// Statement text

SQLRETURN SQLPrepareW(SQLHSTMT aStmt, SQLWCHAR* aText, SQLINTEGER aLength) {
  // The statement text converts with the 32-bit bound and a null target module. A null text
  // reaches the core as null with length 0.
  if (sRefused(aStmt, ULN_OBJ_TYPE_STMT)) {
    return SQL_INVALID_HANDLE;
  }
  WideIn sText;
  if (sText.convert(sObj(aStmt), nullptr, aText, aLength, false) != 0) {
    return SQL_ERROR;
  }
  // sText lives until ulnPrepare returns, so the converted text stays valid for the whole call.
  return ulnPrepare(static_cast<ulnStmt*>(aStmt), sText.mText, sText.mLength, nullptr);
}

// Converts the same way as SQLPrepareW, then executes directly.
SQLRETURN SQLExecDirectW(SQLHSTMT aStmt, SQLWCHAR* aText, SQLINTEGER aLength) {
  if (sRefused(aStmt, ULN_OBJ_TYPE_STMT)) {
    return SQL_INVALID_HANDLE;
  }
  WideIn sText;
  if (sText.convert(sObj(aStmt), nullptr, aText, aLength, false) != 0) {
    return SQL_ERROR;
  }
  return ulnExecDirect(static_cast<ulnStmt*>(aStmt), sText.mText, sText.mLength);
}

// The input converts like a statement text. The output is widened from the connection's own client
// module rather than from gClientModule.
SQLRETURN SQLNativeSqlW(SQLHDBC aDbc, SQLWCHAR* aIn, SQLINTEGER aInLength, SQLWCHAR* aOut, SQLINTEGER aOutLength,
                        SQLINTEGER* aOutLengthPtr) {
  if (sRefused(aDbc, ULN_OBJ_TYPE_DBC)) {
    return SQL_INVALID_HANDLE;
  }
  WideIn sText;
  if (sText.convert(sObj(aDbc), nullptr, aIn, aInLength, false) != 0) {
    return SQL_ERROR;
  }
  SQLINTEGER sNarrow = 0;
  SQLRETURN sRc = ulnNativeSql(static_cast<ulnDbc*>(aDbc), sText.mText, sText.mLength,
                               reinterpret_cast<acp_char_t*>(aOut), aOutLength, &sNarrow);
  if (aOutLengthPtr != nullptr) {
    *aOutLengthPtr = sNarrow;
  }
  if (aOut == nullptr) {
    return sRc;
  }
  acp_sint32_t sReported = sNarrow;
  // Character form: when the text does not fit, the core's result is kept and aOutLength - 1
  // characters are reported.
  sRc = sOutChars(sObj(aDbc), static_cast<ulnDbc*>(aDbc)->mClientCharsetLangModule, aOut, aOutLength, sNarrow, sRc,
                  &sReported);
  if (aOutLengthPtr != nullptr && sRc != SQL_ERROR) {
    *aOutLengthPtr = sReported;
  }
  return sRc;
}

// The core writes narrow text into aValue. Text types are widened in place and their lengths
// reported in UTF-16 bytes.
SQLRETURN SQLGetInfoW(SQLHDBC aDbc, SQLUSMALLINT aInfoType, SQLPOINTER aValue, SQLSMALLINT aBufferLength,
                      SQLSMALLINT* aLength) {
  if (sRefused(aDbc, ULN_OBJ_TYPE_DBC)) {
    return SQL_INVALID_HANDLE;
  }
  SQLSMALLINT sNarrow = 0;
  SQLRETURN sRc = ulnGetInfo(static_cast<ulnDbc*>(aDbc), aInfoType, aValue, aBufferLength, &sNarrow);
  if (aLength != nullptr) {
    *aLength = sNarrow;
  }
  if (!sIsTextInfo(aInfoType)) {
    return sRc;
  }
  // With no buffer, the narrow length is doubled: a 15-byte narrow text reports 30.
  if (aValue == nullptr) {
    if (aLength != nullptr) {
      *aLength = static_cast<SQLSMALLINT>(2 * sNarrow);
    }
    return sRc;
  }
  acp_sint32_t sReported = sNarrow;
  // Byte form: a text that does not fit gives SQL_SUCCESS_WITH_INFO and reports aBufferLength.
  sRc = sOutBytes(sObj(aDbc), aValue, aBufferLength, sNarrow, sRc, &sReported);
  if (aLength != nullptr && sRc != SQL_ERROR) {
    *aLength = static_cast<SQLSMALLINT>(sReported);
  }
  return sRc;
}

// ---------------------------------------------------------------------------
// Connecting

SQLRETURN SQLConnectW(SQLHDBC aDbc, SQLWCHAR* aServer, SQLSMALLINT aServerLength, SQLWCHAR* aUser,
                      SQLSMALLINT aUserLength, SQLWCHAR* aPassword, SQLSMALLINT aPasswordLength) {
  // The connect module's set-up hook runs first, before the handle is checked. A non-zero answer
  // gives SQL_ERROR.
  if (gSQLConnectModule.mSetup(aDbc) != 0) {
    return SQL_ERROR;
  }
  if (sRefused(aDbc, ULN_OBJ_TYPE_DBC)) {
    return SQL_INVALID_HANDLE;
  }
  WideIn sServer;
  WideIn sUser;
  WideIn sPassword;
  // Each argument converts with a 16-bit length. The first failure skips the rest, and no
  // connection is attempted.
  if (sServer.convert(sObj(aDbc), gClientModule, aServer, aServerLength, true) != 0 ||
      sUser.convert(sObj(aDbc), gClientModule, aUser, aUserLength, true) != 0 ||
      sPassword.convert(sObj(aDbc), gClientModule, aPassword, aPasswordLength, true) != 0) {
    return SQL_ERROR;
  }
  // The converted lengths are narrowed to SQLSMALLINT for the connect hook.
  return gSQLConnectModule.mConnect(aDbc, sServer.mText, static_cast<SQLSMALLINT>(sServer.mLength), sUser.mText,
                                    static_cast<SQLSMALLINT>(sUser.mLength), sPassword.mText,
                                    static_cast<SQLSMALLINT>(sPassword.mLength));
}

// The connection string converts to the client set and runs through the shared hook sequence. The
// completed string comes back narrow in aOut and is widened in place.
SQLRETURN SQLDriverConnectW(SQLHDBC aDbc, SQLHWND aWindow, SQLWCHAR* aIn, SQLSMALLINT aInLength, SQLWCHAR* aOut,
                            SQLSMALLINT aBufferLength, SQLSMALLINT* aOutLengthPtr, SQLUSMALLINT aCompletion) {
  if (sRefused(aDbc, ULN_OBJ_TYPE_DBC)) {
    return SQL_INVALID_HANDLE;
  }
  WideIn sIn;
  if (sIn.convert(sObj(aDbc), gClientModule, aIn, aInLength, true) != 0) {
    return SQL_ERROR;
  }
  SQLSMALLINT sNarrow = 0;
  SQLRETURN sRc = ulnEntryDriverConnect(aDbc, aWindow, sIn.mText, static_cast<SQLSMALLINT>(sIn.mLength),
                                        reinterpret_cast<acp_char_t*>(aOut), aBufferLength, &sNarrow, aCompletion);
  // With no output buffer, the core's result stands and aOutLengthPtr is never written.
  if (aOut == nullptr) {
    return sRc;
  }
  acp_sint32_t sWide = 0;
  acp_sint32_t sReported = 0;
  // One unit is kept for the terminator: an aBufferLength of 100 allows 198 bytes of text within
  // 200.
  switch (sConvertOut(sObj(aDbc), gClientModule, aOut, sNarrow, aBufferLength, 2 * aBufferLength - 2,
                      2 * aBufferLength, &sWide)) {
    case OutResult::CONVERTED:
      sReported = sWide / 2;
      break;
    case OutResult::DID_NOT_FIT:
      sCloseUnit(aOut, aBufferLength - 1, sWide);
      // When the text does not fit, aBufferLength itself is reported, together with
      // SQL_SUCCESS_WITH_INFO.
      sReported = aBufferLength;
      sRc = SQL_SUCCESS_WITH_INFO;
      break;
    default:
      return SQL_ERROR;
  }
  if (aOutLengthPtr != nullptr) {
    *aOutLengthPtr = static_cast<SQLSMALLINT>(sReported);
  }
  return sRc;
}

// ---------------------------------------------------------------------------
// Catalog functions: every name to the client character set (allocating
// form, 16-bit lengths); a failed conversion calls nothing.

SQLRETURN SQLTablesW(SQLHSTMT aStmt, SQLWCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLWCHAR* aSchema,
                     SQLSMALLINT aSchemaLength, SQLWCHAR* aTable, SQLSMALLINT aTableLength, SQLWCHAR* aTypes,
                     SQLSMALLINT aTypesLength) {
  // Four names, read in the lambda as n[0] to n[3] in this order.
  const WideName sNames[] = {{aCatalog, aCatalogLength}, {aSchema, aSchemaLength}, {aTable, aTableLength},
                             {aTypes, aTypesLength}};
  return sCatalogW(aStmt, sNames, [&](WideIn* n) {
    return ulnTables(static_cast<ulnStmt*>(aStmt), n[0].mText, sShort(n[0]), n[1].mText, sShort(n[1]), n[2].mText,
                     sShort(n[2]), n[3].mText, sShort(n[3]));
  });
}

SQLRETURN SQLColumnsW(SQLHSTMT aStmt, SQLWCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLWCHAR* aSchema,
                      SQLSMALLINT aSchemaLength, SQLWCHAR* aTable, SQLSMALLINT aTableLength, SQLWCHAR* aColumn,
                      SQLSMALLINT aColumnLength) {
  const WideName sNames[] = {{aCatalog, aCatalogLength}, {aSchema, aSchemaLength}, {aTable, aTableLength},
                             {aColumn, aColumnLength}};
  return sCatalogW(aStmt, sNames, [&](WideIn* n) {
    return ulnColumns(static_cast<ulnStmt*>(aStmt), n[0].mText, sShort(n[0]), n[1].mText, sShort(n[1]), n[2].mText,
                      sShort(n[2]), n[3].mText, sShort(n[3]));
  });
}

SQLRETURN SQLProcedureColumnsW(SQLHSTMT aStmt, SQLWCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLWCHAR* aSchema,
                               SQLSMALLINT aSchemaLength, SQLWCHAR* aProcedure, SQLSMALLINT aProcedureLength,
                               SQLWCHAR* aColumn, SQLSMALLINT aColumnLength) {
  const WideName sNames[] = {{aCatalog, aCatalogLength}, {aSchema, aSchemaLength}, {aProcedure, aProcedureLength},
                             {aColumn, aColumnLength}};
  return sCatalogW(aStmt, sNames, [&](WideIn* n) {
    return ulnProcedureColumns(static_cast<ulnStmt*>(aStmt), n[0].mText, sShort(n[0]), n[1].mText, sShort(n[1]),
                               n[2].mText, sShort(n[2]), n[3].mText, sShort(n[3]));
  });
}

SQLRETURN SQLSpecialColumnsW(SQLHSTMT aStmt, SQLUSMALLINT aIdentifierType, SQLWCHAR* aCatalog,
                             SQLSMALLINT aCatalogLength, SQLWCHAR* aSchema, SQLSMALLINT aSchemaLength,
                             SQLWCHAR* aTable, SQLSMALLINT aTableLength, SQLUSMALLINT aScope, SQLUSMALLINT aNullable) {
  // The identifier type, scope and nullable arguments are not texts; they reach the core through
  // the lambda's captures.
  const WideName sNames[] = {{aCatalog, aCatalogLength}, {aSchema, aSchemaLength}, {aTable, aTableLength}};
  return sCatalogW(aStmt, sNames, [&](WideIn* n) {
    return ulnSpecialColumns(static_cast<ulnStmt*>(aStmt), aIdentifierType, n[0].mText, sShort(n[0]), n[1].mText,
                             sShort(n[1]), n[2].mText, sShort(n[2]), aScope, aNullable);
  });
}

SQLRETURN SQLStatisticsW(SQLHSTMT aStmt, SQLWCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLWCHAR* aSchema,
                         SQLSMALLINT aSchemaLength, SQLWCHAR* aTable, SQLSMALLINT aTableLength, SQLUSMALLINT aUnique,
                         SQLUSMALLINT aReserved) {
  const WideName sNames[] = {{aCatalog, aCatalogLength}, {aSchema, aSchemaLength}, {aTable, aTableLength}};
  return sCatalogW(aStmt, sNames, [&](WideIn* n) {
    return ulnStatistics(static_cast<ulnStmt*>(aStmt), n[0].mText, sShort(n[0]), n[1].mText, sShort(n[1]),
                         n[2].mText, sShort(n[2]), aUnique, aReserved);
  });
}

SQLRETURN SQLProceduresW(SQLHSTMT aStmt, SQLWCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLWCHAR* aSchema,
                         SQLSMALLINT aSchemaLength, SQLWCHAR* aProcedure, SQLSMALLINT aProcedureLength) {
  const WideName sNames[] = {{aCatalog, aCatalogLength}, {aSchema, aSchemaLength}, {aProcedure, aProcedureLength}};
  return sCatalogW(aStmt, sNames, [&](WideIn* n) {
    return ulnProcedures(static_cast<ulnStmt*>(aStmt), n[0].mText, sShort(n[0]), n[1].mText, sShort(n[1]),
                         n[2].mText, sShort(n[2]));
  });
}

SQLRETURN SQLPrimaryKeysW(SQLHSTMT aStmt, SQLWCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLWCHAR* aSchema,
                          SQLSMALLINT aSchemaLength, SQLWCHAR* aTable, SQLSMALLINT aTableLength) {
  const WideName sNames[] = {{aCatalog, aCatalogLength}, {aSchema, aSchemaLength}, {aTable, aTableLength}};
  return sCatalogW(aStmt, sNames, [&](WideIn* n) {
    return ulnPrimaryKeys(static_cast<ulnStmt*>(aStmt), n[0].mText, sShort(n[0]), n[1].mText, sShort(n[1]),
                          n[2].mText, sShort(n[2]));
  });
}

SQLRETURN SQLTablePrivilegesW(SQLHSTMT aStmt, SQLWCHAR* aCatalog, SQLSMALLINT aCatalogLength, SQLWCHAR* aSchema,
                              SQLSMALLINT aSchemaLength, SQLWCHAR* aTable, SQLSMALLINT aTableLength) {
  const WideName sNames[] = {{aCatalog, aCatalogLength}, {aSchema, aSchemaLength}, {aTable, aTableLength}};
  return sCatalogW(aStmt, sNames, [&](WideIn* n) {
    return ulnTablePrivileges(static_cast<ulnStmt*>(aStmt), n[0].mText, sShort(n[0]), n[1].mText, sShort(n[1]),
                              n[2].mText, sShort(n[2]));
  });
}

SQLRETURN SQLForeignKeysW(SQLHSTMT aStmt, SQLWCHAR* aPkCatalog, SQLSMALLINT aPkCatalogLength, SQLWCHAR* aPkSchema,
                          SQLSMALLINT aPkSchemaLength, SQLWCHAR* aPkTable, SQLSMALLINT aPkTableLength,
                          SQLWCHAR* aFkCatalog, SQLSMALLINT aFkCatalogLength, SQLWCHAR* aFkSchema,
                          SQLSMALLINT aFkSchemaLength, SQLWCHAR* aFkTable, SQLSMALLINT aFkTableLength) {
  // Six names: the primary-key side is n[0] to n[2] and the foreign-key side is n[3] to n[5].
  const WideName sNames[] = {{aPkCatalog, aPkCatalogLength}, {aPkSchema, aPkSchemaLength},
                             {aPkTable, aPkTableLength},     {aFkCatalog, aFkCatalogLength},
                             {aFkSchema, aFkSchemaLength},   {aFkTable, aFkTableLength}};
  return sCatalogW(aStmt, sNames, [&](WideIn* n) {
    return ulnForeignKeys(static_cast<ulnStmt*>(aStmt), n[0].mText, sShort(n[0]), n[1].mText, sShort(n[1]),
                          n[2].mText, sShort(n[2]), n[3].mText, sShort(n[3]), n[4].mText, sShort(n[4]), n[5].mText,
                          sShort(n[5]));
  });
}

// ---------------------------------------------------------------------------
// No text to convert: as the narrow forms

SQLRETURN SQLSetStmtAttrW(SQLHSTMT aStmt, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aLength) {
  // Forwards to the narrow entry point unchanged, since no argument here is converted.
  return SQLSetStmtAttr(aStmt, aAttribute, aValue, aLength);
}

SQLRETURN SQLGetStmtAttrW(SQLHSTMT aStmt, SQLINTEGER aAttribute, SQLPOINTER aValue, SQLINTEGER aBufferLength,
                          SQLINTEGER* aLengthPtr) {
  return SQLGetStmtAttr(aStmt, aAttribute, aValue, aBufferLength, aLengthPtr);
}

SQLRETURN SQLGetTypeInfoW(SQLHSTMT aStmt, SQLSMALLINT aDataType) { return SQLGetTypeInfo(aStmt, aDataType); }

// ---------------------------------------------------------------------------
// Fixed results

SQLRETURN SQLDataSourcesW(SQLHENV, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLWCHAR*, SQLSMALLINT,
                          SQLSMALLINT*) {
  // Returns SQL_ERROR without reading any argument, and so do the three forms below.
  return SQL_ERROR;
}
SQLRETURN SQLSetCursorNameW(SQLHSTMT, SQLWCHAR*, SQLSMALLINT) { return SQL_ERROR; }
SQLRETURN SQLGetCursorNameW(SQLHSTMT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*) { return SQL_ERROR; }
SQLRETURN SQLColumnPrivilegesW(SQLHSTMT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLWCHAR*, SQLSMALLINT,
                               SQLWCHAR*, SQLSMALLINT) {
  return SQL_ERROR;
}

}  // extern "C"
