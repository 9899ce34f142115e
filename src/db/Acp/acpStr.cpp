// Counted strings: length counting and comparison.
//
// Comparison rules of acpStrCmp(first, second), in order (lengths of -1 are
// counted first; "non-empty" means the first byte is not NUL):
//   1 first text null      0 when the second is null, else -1 when the
//                          second is non-empty, 0 when it is empty
//   2 second text null     1 when the first is non-empty, else 0
//   3 first length 0       0 when the second length is 0, else -1 when the
//                          second is non-empty, 0 when it is empty
//   4 second length 0      1 when the first is non-empty, else 0
//   then bytes compare from the start (after case folding when asked): the
//   first differing bytes give first - second (unsigned), a NUL in both at
//   the same place gives 0, and on equality
//   6 both lengths > 0     over the shorter length; the shorter string is
//                          smaller (-1 / 1), equal lengths 0
//   7 one > 0, one < 0     over the positive length; case-sensitive 0;
//                          case-insensitive: the counted string is smaller
//                          when the other text continues, else 0
//   8 both < 0             up to the NULs
#include "acpStr.h"

#include <cstring>

#include "acpChar.h"

acp_sint32_t acpStrGetLength(acp_str_t* aStr) {
  if (aStr->mLength == -1) {
    aStr->mLength = aStr->mString == nullptr ? 0 : static_cast<acp_sint32_t>(strlen(aStr->mString));
  }
  return aStr->mLength;
}

namespace {

inline acp_uint8_t sFold(acp_char_t aChar, acp_sint32_t aFlag) {
  const acp_char_t sChar = (aFlag & ACP_STR_CASE_INSENSITIVE) != 0 ? acpCharToLower(aChar) : aChar;
  return static_cast<acp_uint8_t>(sChar);
}

inline bool sNonEmpty(const acp_char_t* aText) { return aText != nullptr && aText[0] != '\0'; }

// Compares at most aMax bytes (aMax < 0: no bound). Returns the difference of
// the first differing bytes, or 0; *aCommonNul tells that both texts ended
// together inside the bound.
acp_sint32_t sCompareBytes(const acp_char_t* aLhs, const acp_char_t* aRhs, acp_sint64_t aMax,
                           acp_sint32_t aFlag, bool* aCommonNul) {
  *aCommonNul = false;
  for (acp_sint64_t k = 0; aMax < 0 || k < aMax; k++) {
    const acp_uint8_t sL = sFold(aLhs[k], aFlag);
    const acp_uint8_t sR = sFold(aRhs[k], aFlag);
    if (sL != sR) {
      return static_cast<acp_sint32_t>(sL) - static_cast<acp_sint32_t>(sR);
    }
    if (sL == 0) {
      *aCommonNul = true;
      return 0;
    }
  }
  return 0;
}

// Rule 7 for a counted side of aCountedLen bytes that matched: the counted
// side is smaller (aSmaller) when the unbounded text goes on.
acp_sint32_t sBoundedTail(const acp_char_t* aUnbounded, acp_sint32_t aCountedLen, acp_sint32_t aFlag,
                          acp_sint32_t aSmaller) {
  if ((aFlag & ACP_STR_CASE_INSENSITIVE) == 0) {
    return 0;
  }
  return aUnbounded[aCountedLen] != '\0' ? aSmaller : 0;
}

}  // namespace

acp_sint32_t acpStrCmp(acp_str_t* aLhs, acp_str_t* aRhs, acp_sint32_t aFlag) {
  const acp_sint32_t sLhsLen = acpStrGetLength(aLhs);
  const acp_sint32_t sRhsLen = acpStrGetLength(aRhs);
  const acp_char_t* sLhs = aLhs->mString;
  const acp_char_t* sRhs = aRhs->mString;

  if (sLhs == nullptr) {
    return sNonEmpty(sRhs) ? -1 : 0;
  }
  if (sRhs == nullptr) {
    return sNonEmpty(sLhs) ? 1 : 0;
  }
  if (sLhsLen == 0) {
    if (sRhsLen == 0) return 0;
    return sNonEmpty(sRhs) ? -1 : 0;
  }
  if (sRhsLen == 0) {
    return sNonEmpty(sLhs) ? 1 : 0;
  }

  bool sCommonNul = false;
  if (sLhsLen > 0 && sRhsLen > 0) {
    const acp_sint32_t sMin = sLhsLen < sRhsLen ? sLhsLen : sRhsLen;
    const acp_sint32_t sDiff = sCompareBytes(sLhs, sRhs, sMin, aFlag, &sCommonNul);
    if (sDiff != 0 || sCommonNul) return sDiff;
    if (sLhsLen == sRhsLen) return 0;
    return sLhsLen < sRhsLen ? -1 : 1;
  }
  if (sLhsLen > 0) {
    const acp_sint32_t sDiff = sCompareBytes(sLhs, sRhs, sLhsLen, aFlag, &sCommonNul);
    if (sDiff != 0 || sCommonNul) return sDiff;
    return sBoundedTail(sRhs, sLhsLen, aFlag, -1);
  }
  if (sRhsLen > 0) {
    const acp_sint32_t sDiff = sCompareBytes(sLhs, sRhs, sRhsLen, aFlag, &sCommonNul);
    if (sDiff != 0 || sCommonNul) return sDiff;
    return sBoundedTail(sLhs, sRhsLen, aFlag, 1);
  }
  return sCompareBytes(sLhs, sRhs, -1, aFlag, &sCommonNul);
}

acp_sint32_t acpStrCmpCString(acp_str_t* aLhs, const acp_char_t* aRhs, acp_sint32_t aFlag) {
  const acp_sint32_t sLhsLen = acpStrGetLength(aLhs);
  const acp_char_t* sLhs = aLhs->mString;

  if (sLhs == nullptr) {
    return sNonEmpty(aRhs) ? -1 : 0;
  }
  if (aRhs == nullptr) {
    return sNonEmpty(sLhs) ? 1 : 0;
  }
  if (sLhsLen == 0) {
    return sNonEmpty(aRhs) ? -1 : 0;
  }
  bool sCommonNul = false;
  if (sLhsLen > 0) {
    const acp_sint32_t sDiff = sCompareBytes(sLhs, aRhs, sLhsLen, aFlag, &sCommonNul);
    if (sDiff != 0 || sCommonNul) return sDiff;
    return sBoundedTail(aRhs, sLhsLen, aFlag, -1);
  }
  return sCompareBytes(sLhs, aRhs, -1, aFlag, &sCommonNul);
}
