// Counted string of the database client (acp_str_t) and its comparison.
//
// mSize encodes who owns the buffer:
//   -1          constant text (mString not owned, never changed);
//   below -1    a caller's buffer of ~mSize bytes, never grown;
//   0           no buffer yet (usable when mExtendSize is positive);
//   above 0     own buffer of mSize bytes (allocated on first write when
//               mString is null), grown in steps of mExtendSize.
// mLength -1 means "not counted yet": a user that needs the length counts
// the text (0 for a null mString) and stores the count back into mLength.
// A string is used by one thread at a time.
#ifndef ACP_STR_H
#define ACP_STR_H

#include "acpTypes.h"

struct acp_str_t {
  acp_sint32_t mExtendSize;  // growth step in bytes; 0 or less: never grows
  acp_sint32_t mSize;        // capacity code, see above
  acp_sint32_t mLength;      // text length, -1 = not counted yet
  acp_char_t* mString;       // the text, NUL-terminated when owned or borrowed
};

// Comparison flags.
constexpr acp_sint32_t ACP_STR_CASE_SENSITIVE = 0x0;
constexpr acp_sint32_t ACP_STR_CASE_INSENSITIVE = 0x1;

// Capacity in bytes of a string's buffer: mSize when 0 or more, ~mSize when
// negative (0 for a constant string).
inline acp_sint32_t acpStrGetBufferSize(const acp_str_t* aStr) {
  return aStr->mSize >= 0 ? aStr->mSize : ~aStr->mSize;
}
// The text length; a length of -1 is counted first and stored back.
acp_sint32_t acpStrGetLength(acp_str_t* aStr);

// Compares two counted strings; with ACP_STR_CASE_INSENSITIVE upper-case
// ASCII letters compare as their lower-case letters. The result is 0 for
// equal texts, otherwise the difference of the first differing bytes (taken
// unsigned after folding, -255..255) or -1/1 where one text is a prefix of
// the other. Null and empty texts, and lengths that bound only one side, follow
// fixed rules (a null or empty text is smaller than any non-empty one; see the
// implementation's table). Lengths of -1 are counted and stored back, so both
// strings may change in mLength.
acp_sint32_t acpStrCmp(acp_str_t* aLhs, acp_str_t* aRhs, acp_sint32_t aFlag);
// As acpStrCmp against a NUL-terminated text that is never bounded. On a
// bounded match of aLhs's whole length, case-sensitive comparison gives 0,
// case-insensitive comparison -1 when aRhs continues.
acp_sint32_t acpStrCmpCString(acp_str_t* aLhs, const acp_char_t* aRhs, acp_sint32_t aFlag);

#endif  // ACP_STR_H
