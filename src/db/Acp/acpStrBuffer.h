// Editing, formatting and parsing of counted strings (acp_str_t, see
// acpStr.h for the four forms and the meaning of mSize and mLength).
//
// Result codes: 0; 12 growth beyond 2^31-1 bytes or no memory; 13 the string
// is constant; 14 a required output pointer is null (acpStrToInteger); 22 a
// null string or pointer, an invalid capacity code (mSize 0 without a
// positive mExtendSize; a borrowed buffer with mExtendSize other than 0 or
// -1) or a bad index; 34 a range outside the text or an overflow; 40035 the
// text was cut to fit a string that cannot grow. A refused string is left
// unchanged.
//
// Growth: a string with a positive mExtendSize and mSize 0 or above grows to
// the smallest multiple of mExtendSize above the size it needs; a string
// that cannot grow takes only capacity - 1 - length bytes, keeps its NUL and
// returns 40035 (the cut rule). After every modification of a string with a
// buffer, a NUL follows the text. The owner of a string with a positive
// mSize frees mString with acpMemFree.
//
// A string is used by one thread at a time; nothing here locks.
#ifndef ACP_STR_BUFFER_H
#define ACP_STR_BUFFER_H

#include <cstdarg>

#include "acpPrintf.h"
#include "acpStr.h"
#include "acpTypes.h"

// Search flags of acpStrFindChar, acpStrFindCharSet and acpStrFindCString.
constexpr acp_sint32_t ACP_STR_FLAG_IGNORE_CASE = 0x1;  // ASCII letters compare lowered
constexpr acp_sint32_t ACP_STR_FLAG_BACKWARD = 0x2;     // from the end towards the start

// ---------------------------------------------------------------------------
// The four forms

// Constant string over aText (not owned, never changed); length counted on
// first use.
inline void acpStrSetConstCString(acp_str_t* aStr, const acp_char_t* aText) {
  aStr->mExtendSize = 0;
  aStr->mSize = -1;
  aStr->mLength = -1;
  aStr->mString = const_cast<acp_char_t*>(aText);
}
// Constant string of aLength bytes at aText (need not be NUL-terminated).
inline void acpStrSetConstCStringWithLen(acp_str_t* aStr, const acp_char_t* aText, acp_sint32_t aLength) {
  aStr->mExtendSize = 0;
  aStr->mSize = -1;
  aStr->mLength = aLength;
  aStr->mString = const_cast<acp_char_t*>(aText);
}
// Empty string over the caller's buffer of aBufferSize bytes (at least 1);
// never grows. The buffer starts as the empty text.
inline void acpStrInitBorrowed(acp_str_t* aStr, acp_char_t* aBuffer, acp_sint32_t aBufferSize) {
  aStr->mExtendSize = 0;
  aStr->mSize = ~aBufferSize;
  aStr->mLength = 0;
  aStr->mString = aBuffer;
  aBuffer[0] = '\0';
}
// Empty growable string without a buffer; the first write allocates one in
// steps of aExtendSize (positive) bytes.
inline void acpStrInitGrowable(acp_str_t* aStr, acp_sint32_t aExtendSize) {
  aStr->mExtendSize = aExtendSize;
  aStr->mSize = 0;
  aStr->mLength = 0;
  aStr->mString = nullptr;
}
// Releases the own buffer of a string with a positive mSize and makes it an
// empty growable string of the same step; does nothing for other forms.
void acpStrFreeBuffer(acp_str_t* aStr);

// ---------------------------------------------------------------------------
// Buffer

// Allocates and zero-fills the own buffer of a string with a positive mSize
// and a null mString: 0 or the allocator's code (string unchanged). Nothing
// to do (0) for any other string.
acp_rc_t acpStrAllocBuffer(acp_str_t* aStr);
// mString, first allocating the own buffer when one is due; null when that
// allocation fails.
acp_char_t* acpStrGetBuffer(acp_str_t* aStr);
// Grows the buffer to mExtendSize x floor((aSize + mExtendSize) /
// mExtendSize) bytes (> aSize). 12 when that exceeds 2^31-1 or aSize is
// negative; 22 for a string that cannot grow; the reallocation's code.
// Nothing changes on failure.
acp_rc_t acpStrExtendBuffer(acp_str_t* aStr, acp_sint64_t aSize);

// ---------------------------------------------------------------------------
// Copy, append and format

// Replaces the text by aCount bytes of aBuffer (which must not lie in the
// string's own buffer). 0, 40035 (cut), 12, 13, 22 or the allocator's code.
acp_rc_t acpStrCpyBuffer(acp_str_t* aStr, const acp_char_t* aBuffer, acp_uint64_t aCount);
// Appends aCount bytes; the same results.
acp_rc_t acpStrCatBuffer(acp_str_t* aStr, const acp_char_t* aBuffer, acp_uint64_t aCount);
// Replaces the text by / appends the formatted text (acpPrintf.h rules).
// The engine's error code, 40035 when characters were dropped, 13, 22, the
// allocator's code, else 0. On a cut the whole format is still processed.
acp_rc_t acpStrCpyFormat(acp_str_t* aStr, const acp_char_t* aFormat, ...);
acp_rc_t acpStrCpyFormatArgs(acp_str_t* aStr, const acp_char_t* aFormat, va_list aArgs);
acp_rc_t acpStrCatFormat(acp_str_t* aStr, const acp_char_t* aFormat, ...);
acp_rc_t acpStrCatFormatArgs(acp_str_t* aStr, const acp_char_t* aFormat, va_list aArgs);

// Output operations of a string target, called only by the printf engine:
// they append to aOutput->mString, growing it or dropping what does not fit,
// and add every produced character to mWritten. They write no NUL.
acp_rc_t acpStrPrintfPutChrToString(acpPrintfOutput* aOutput, acp_char_t aChar);
acp_rc_t acpStrPrintfPutStrToString(acpPrintfOutput* aOutput, const acp_char_t* aString, acp_uint64_t aLen);
acp_rc_t acpStrPrintfPutPadToString(acpPrintfOutput* aOutput, acp_char_t aPadder, acp_sint32_t aLen);
extern const acpPrintfOutputOp gAcpStrPrintfOutputOpToString;

// ---------------------------------------------------------------------------
// Characters and numbers

// Replaces every aFind byte in the range [aStart, aStart + aLength) by
// aReplace (aStart < 0: from 0; aLength < 0: to the end). 0 when at least one
// byte was replaced, 2 when none, 34 when the range leaves the text, 13, 22.
// The length is counted again afterwards (a NUL replacement shortens it).
acp_rc_t acpStrReplaceChar(acp_str_t* aStr, acp_char_t aFind, acp_char_t aReplace, acp_sint32_t aStart,
                           acp_sint32_t aLength);
// Parses an unsigned 64-bit magnitude from aStart (negative: 0): white
// space, then one "+" or "-" (sign -1), then digits of aBase (2..36, or 0:
// "0x"/"0X" selects 16, a leading "0" 8, else 10; base 16 skips "0x"/"0X").
// *aSign is +1 or -1 and is never applied to *aValue. *aEnd (when not null)
// gets the offset after the last digit. 0; 22 for no digit (a prefix "0x"
// without one too; *aEnd where the digits should begin), a start at or
// beyond the length or a bad base (*aEnd 0), or a null mString; 34 on
// overflow (*aEnd at the digit that overflows); 14 for a null aStr, aSign or
// aValue. Only bytes inside the text's length are read.
acp_rc_t acpStrToInteger(acp_str_t* aStr, acp_sint32_t* aSign, acp_uint64_t* aValue, acp_sint32_t* aEnd,
                         acp_sint32_t aStart, acp_sint32_t aBase);
// ASCII letters to upper / lower case; other bytes unchanged. 0, 13, 22.
acp_rc_t acpStrUpper(acp_str_t* aStr);
acp_rc_t acpStrLower(acp_str_t* aStr);

// ---------------------------------------------------------------------------
// Search (acpStrFind.cpp)
//
// aFrom is exclusive so that the previous hit finds the next one: forwards
// the search starts at aFrom + 1 (-1: at 0; below -1: 22); backwards at
// aFrom - 1 (-1: at the last byte; above the length: 22). 0 with the offset
// in *aFound; 2 when nothing is found (also for an empty text), *aFound
// untouched; 22 for null arguments.

acp_rc_t acpStrFindChar(acp_str_t* aStr, acp_char_t aChar, acp_sint32_t* aFound, acp_sint32_t aFrom,
                        acp_sint32_t aFlag);
// The first byte that occurs in the NUL-terminated aSet (an empty set finds
// nothing).
acp_rc_t acpStrFindCharSet(acp_str_t* aStr, const acp_char_t* aSet, acp_sint32_t* aFound, acp_sint32_t aFrom,
                           acp_sint32_t aFlag);
// The first start of the NUL-terminated aPattern (null or empty: 22); a match
// never runs past the end of the text.
acp_rc_t acpStrFindCString(acp_str_t* aStr, const acp_char_t* aPattern, acp_sint32_t* aFound,
                           acp_sint32_t aFrom, acp_sint32_t aFlag);

#endif  // ACP_STR_BUFFER_H
