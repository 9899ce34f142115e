// NUL-terminated texts of the database client: bounded length, integer
// parsing and searching. Every layer parses numbers through these calls so
// that all of them accept exactly the same texts. No call allocates or
// keeps state; all are safe from any thread.
#ifndef ACP_CSTR_H
#define ACP_CSTR_H

#include "acpTypes.h"

// Search flags of acpCStrFindChar and acpCStrFindCStr.
constexpr acp_sint32_t ACP_CSTR_CASE_SENSITIVE = 0x0;
constexpr acp_sint32_t ACP_CSTR_CASE_INSENSITIVE = 0x1;  // ASCII letters fold
constexpr acp_sint32_t ACP_CSTR_SEARCH_FORWARD = 0x0;
constexpr acp_sint32_t ACP_CSTR_SEARCH_BACKWARD = 0x2;

// Length of aStr up to its NUL, at most aMaxLen (aStr may lack a NUL beyond
// aMaxLen bytes).
acp_size_t acpCStrLen(const acp_char_t* aStr, acp_size_t aMaxLen);

// Parses an unsigned magnitude from at most aStrLen bytes of aStr.
// - No white space is skipped. One "-" (sign -1) or "+" may lead.
// - aBase 2..36, or 0: "0x"/"0X" followed by a hexadecimal digit selects 16,
//   a leading "0" selects 8, else 10. With base 16 the same prefix is skipped.
// - Digits are consumed while they belong to the base; a magnitude beyond
//   2^64-1 stores 0xFFFFFFFFFFFFFFFF, returns 34 and still consumes digits.
// On success (0 or 34) *aSign is -1 or +1, *aResult the magnitude and *aEnd
// (when aEnd is not null) the position after the last digit. A text without
// digits gives 0 with sign +1, magnitude 0 and *aEnd = aStr (before any sign).
// 14 when aStr, aSign or aResult is null; 22 for a bad base (nothing stored).
acp_rc_t acpCStrToInt64(const acp_char_t* aStr, acp_size_t aStrLen, acp_sint32_t* aSign,
                        acp_uint64_t* aResult, acp_sint32_t aBase, acp_char_t** aEnd);
// As acpCStrToInt64 for a 32-bit magnitude: above 0xFFFFFFFF it stores
// 0xFFFFFFFF and returns 34. Any error of the 64-bit parse is returned with
// *aResult untouched. The caller applies *aSign.
acp_rc_t acpCStrToInt32(const acp_char_t* aStr, acp_size_t aStrLen, acp_sint32_t* aSign,
                        acp_uint32_t* aResult, acp_sint32_t aBase, acp_char_t** aEnd);

// Finds aFindChar in aCStr starting at aFromIndex: forwards up to the last
// character, backwards down to 0 (a start equal to the length looks at the
// terminating NUL first, so a NUL is found there). 0 with *aFoundIndex set;
// 2 when absent; 22 for a null or empty text or aFromIndex outside
// 0..length.
acp_rc_t acpCStrFindChar(const acp_char_t* aCStr, acp_char_t aFindChar, acp_sint32_t* aFoundIndex,
                         acp_sint32_t aFromIndex, acp_sint32_t aFlag);
// Finds the text aFindCStr in aCStr; candidate starts move from aFromIndex
// up to the length (forwards) or down to 0 (backwards). 0 with the first
// matching start in *aFoundIndex; 2 when none matches; 22 for a null or
// empty text or pattern, or aFromIndex outside 0..length.
acp_rc_t acpCStrFindCStr(const acp_char_t* aCStr, const acp_char_t* aFindCStr,
                         acp_sint32_t* aFoundIndex, acp_sint32_t aFromIndex, acp_sint32_t aFlag);

#endif  // ACP_CSTR_H
