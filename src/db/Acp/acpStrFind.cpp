// Counted strings: search for a byte, a byte of a set, or a text, forwards
// or backwards from an exclusive start index.
#include <cstring>

#include "acpChar.h"
#include "acpStrBuffer.h"

namespace {

// Lowers the byte only when ACP_STR_FLAG_IGNORE_CASE is set; every comparison folds both sides
// through here, so case-blind searches agree on both sides.
inline acp_char_t sFold(acp_char_t aChar, acp_sint32_t aFlag) {
  return (aFlag & ACP_STR_FLAG_IGNORE_CASE) != 0 ? acpCharToLower(aChar) : aChar;
}

// The first candidate of a walk over [0, aLength): *aStart, and +1 or -1 in
// *aStep. ACP_RC_ENOENT when the walk is empty, ACP_RC_EINVAL for a bad
// index.
acp_rc_t sWalkStart(acp_sint32_t aLength, acp_sint32_t aFrom, acp_sint32_t aFlag, acp_sint64_t* aStart,
                    acp_sint64_t* aStep) {
  // aFrom is exclusive: backwards the walk starts just below it, with -1 meaning the last byte;
  // for a text of 5 bytes, aFrom 5 starts at 4 and aFrom 0 starts at -1, which gives ENOENT.
  if ((aFlag & ACP_STR_FLAG_BACKWARD) != 0) {
    *aStep = -1;
    if (aFrom == -1) {
      *aStart = aLength - 1;
    } else if (aFrom > aLength) {
      return ACP_RC_EINVAL;
    } else {
      *aStart = static_cast<acp_sint64_t>(aFrom) - 1;
    }
    return *aStart < 0 ? ACP_RC_ENOENT : ACP_RC_SUCCESS;
  }
  *aStep = 1;
  // Forwards, aFrom -1 starts at index 0, and aFrom 4 of a 5-byte text starts at 5, past the end,
  // so ENOENT. The 64-bit start keeps aFrom + 1 from overflowing at the 32-bit maximum.
  if (aFrom < -1) {
    return ACP_RC_EINVAL;
  }
  *aStart = static_cast<acp_sint64_t>(aFrom) + 1;
  return *aStart >= aLength ? ACP_RC_ENOENT : ACP_RC_SUCCESS;
}

// Walks the text and reports the first position whose byte satisfies aMatch.
template <typename Match>
acp_rc_t sFindByte(acp_str_t* aStr, acp_sint32_t* aFound, acp_sint32_t aFrom, acp_sint32_t aFlag, Match aMatch) {
  // A null or empty text gives ENOENT before the start index is checked, so even a bad aFrom gives
  // ENOENT there.
  const acp_sint32_t sLength = aStr->mString == nullptr ? 0 : acpStrGetLength(aStr);
  if (sLength <= 0) {
    return ACP_RC_ENOENT;
  }
  acp_sint64_t sPos = 0;
  acp_sint64_t sStep = 0;
  const acp_rc_t sRC = sWalkStart(sLength, aFrom, aFlag, &sPos, &sStep);
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }
  // One bound check on both sides serves either direction; the start was already shown to be in
  // range.
  for (; sPos >= 0 && sPos < sLength; sPos += sStep) {
    // The text byte is folded here, and the matcher compares it with bytes that were folded the
    // same way.
    if (aMatch(sFold(aStr->mString[sPos], aFlag))) {
      *aFound = static_cast<acp_sint32_t>(sPos);
      return ACP_RC_SUCCESS;
    }
  }
  return ACP_RC_ENOENT;
}

}  // namespace

acp_rc_t acpStrFindChar(acp_str_t* aStr, acp_char_t aChar, acp_sint32_t* aFound, acp_sint32_t aFrom,
                        acp_sint32_t aFlag) {
  if (aStr == nullptr || aFound == nullptr) {
    return ACP_RC_EINVAL;
  }
  const acp_char_t sWanted = sFold(aChar, aFlag);
  return sFindByte(aStr, aFound, aFrom, aFlag, [sWanted](acp_char_t aByte) { return aByte == sWanted; });
}

acp_rc_t acpStrFindCharSet(acp_str_t* aStr, const acp_char_t* aSet, acp_sint32_t* aFound, acp_sint32_t aFrom,
                           acp_sint32_t aFlag) {
  if (aStr == nullptr || aSet == nullptr || aFound == nullptr) {
    return ACP_RC_EINVAL;
  }
  // The set members are folded again for each text byte, so the set is scanned once per byte; an
  // empty set matches nothing.
  return sFindByte(aStr, aFound, aFrom, aFlag, [aSet, aFlag](acp_char_t aByte) {
    for (const acp_char_t* sMember = aSet; *sMember != '\0'; sMember++) {
      if (sFold(*sMember, aFlag) == aByte) {
        return true;
      }
    }
    return false;
  });
}

acp_rc_t acpStrFindCString(acp_str_t* aStr, const acp_char_t* aPattern, acp_sint32_t* aFound,
                           acp_sint32_t aFrom, acp_sint32_t aFlag) {
  if (aStr == nullptr || aFound == nullptr) {
    return ACP_RC_EINVAL;
  }
  const acp_sint32_t sLength = aStr->mString == nullptr ? 0 : acpStrGetLength(aStr);
  if (sLength <= 0) {
    return ACP_RC_ENOENT;
  }
  // The empty-text check comes first, so an empty text with an empty pattern gives ENOENT, not
  // EINVAL.
  if (aPattern == nullptr || aPattern[0] == '\0') {
    return ACP_RC_EINVAL;
  }
  const acp_sint64_t sPatternLength = static_cast<acp_sint64_t>(strlen(aPattern));
  // The last index a match can begin at: a text of 10 bytes and a pattern of 3 give 7. A pattern
  // longer than the text makes it negative, and the search finds nothing.
  const acp_sint64_t sLastStart = sLength - sPatternLength;
  acp_sint64_t sPos = 0;
  acp_sint64_t sStep = 0;
  acp_rc_t sRC = sWalkStart(sLength, aFrom, aFlag, &sPos, &sStep);
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }
  // With aFrom -1 the backward walk begins at the last possible start rather than at the last
  // byte.
  if (sStep < 0 && aFrom == -1) {
    sPos = sLastStart;
  }
  // Forwards, a start beyond sLastStart can never fit the pattern. Backwards, a given aFrom is
  // clamped down, so a match may begin just below aFrom and cover aFrom itself: in "abcabc", "bc"
  // searched from aFrom 5 is found at 4.
  if (sPos > sLastStart) {
    if (sStep > 0) {
      return ACP_RC_ENOENT;
    }
    sPos = sLastStart;  // backwards: a match never runs past the end
  }
  for (; sPos >= 0 && sPos <= sLastStart; sPos += sStep) {
    acp_sint64_t k = 0;
    // k counts the matching bytes and stops at the first mismatch; only k equal to the pattern
    // length is a match.
    while (k < sPatternLength && sFold(aStr->mString[sPos + k], aFlag) == sFold(aPattern[k], aFlag)) {
      k++;
    }
    if (k == sPatternLength) {
      *aFound = static_cast<acp_sint32_t>(sPos);
      return ACP_RC_SUCCESS;
    }
  }
  return ACP_RC_ENOENT;
}
