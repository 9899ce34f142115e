// Bounded length, integer parsing and character/text search.
#include "acpCStr.h"

#include <cstring>

#include "acpChar.h"

// strnlen stops at the first NUL or after aMaxLen bytes, whichever comes first, so no byte beyond
// aMaxLen is read even when the text has no NUL.
acp_size_t acpCStrLen(const acp_char_t* aStr, acp_size_t aMaxLen) { return strnlen(aStr, aMaxLen); }

namespace {

// The cast to an unsigned byte keeps bytes above 127 from giving a negative index; callers treat
// any value not below the base as the end of the digits.
inline acp_uint32_t sDigitOf(acp_char_t aChar) {
  return gAcpCharDigitValue[static_cast<acp_uint8_t>(aChar)];
}

// Text length counted up to the largest signed 32-bit value.
inline acp_sint32_t sSearchLength(const acp_char_t* aCStr) {
  // Capping the count at the largest signed 32-bit value keeps every index the searches use
  // representable as acp_sint32_t.
  return static_cast<acp_sint32_t>(strnlen(aCStr, ACP_SINT32_MAX));
}

inline acp_char_t sFold(acp_char_t aChar, acp_sint32_t aFlag) {
  return (aFlag & ACP_CSTR_CASE_INSENSITIVE) != 0 ? acpCharToLower(aChar) : aChar;
}

}  // namespace

acp_rc_t acpCStrToInt64(const acp_char_t* aStr, acp_size_t aStrLen, acp_sint32_t* aSign,
                        acp_uint64_t* aResult, acp_sint32_t aBase, acp_char_t** aEnd) {
  if (aStr == nullptr || aSign == nullptr || aResult == nullptr) {
    return ACP_RC_EFAULT;
  }
  // Base 0 asks for detection from the text, so it is let through; the check runs before any
  // output is written.
  if (aBase != 0 && (aBase < 2 || aBase > 36)) {
    return ACP_RC_EINVAL;
  }
  // The "no number" outcome: nothing consumed, not even a sign.
  auto sNoNumber = [&]() {
    *aSign = 1;
    *aResult = 0;
    if (aEnd != nullptr) *aEnd = const_cast<acp_char_t*>(aStr);
    return ACP_RC_SUCCESS;
  };

  acp_size_t i = 0;
  if (aStrLen == 0 || aStr[0] == '\0') {
    return sNoNumber();
  }
  acp_sint32_t sSign = 1;
  if (aStr[0] == '-') {
    sSign = -1;
    i++;
  } else if (aStr[0] == '+') {
    i++;
  }
  if (i >= aStrLen || aStr[i] == '\0') {
    return sNoNumber();
  }

  acp_uint64_t sBase = static_cast<acp_uint64_t>(aBase);
  // The prefix is taken only when a hexadecimal digit follows the x, and aStrLen - i > 2 keeps
  // that third byte within the bound; in base 0, "0x" with no such digit falls to octal and parses
  // just the 0.
  if (aBase == 16 || aBase == 0) {
    if (aStrLen - i > 2 && aStr[i] == '0' && (aStr[i + 1] == 'x' || aStr[i + 1] == 'X') &&
        acpCharIsXDigit(aStr[i + 2])) {
      sBase = 16;
      i += 2;
    } else if (aBase == 0) {
      // In base 0 a leading zero selects octal, so "017" gives 15, while "17" gives 17.
      sBase = aStr[i] == '0' ? 8 : 10;
    }
  }
  if (sDigitOf(aStr[i]) >= sBase) {
    return sNoNumber();
  }

  // The overflow test avoids multiplying first: in base 10 the cutoff is 1844674407370955161 with
  // limit 5, so at that value a next digit of 6 would pass 2^64-1.
  const acp_uint64_t sCutoff = ACP_UINT64_MAX / sBase;
  const acp_uint64_t sCutlim = ACP_UINT64_MAX % sBase;
  acp_uint64_t sValue = 0;
  acp_rc_t sRC = ACP_RC_SUCCESS;
  for (; i < aStrLen; i++) {
    const acp_uint64_t sDigit = sDigitOf(aStr[i]);
    if (sDigit >= sBase) {
      break;
    }
    // Once overflowed, the loop keeps consuming digits without changing the value, so *aEnd still
    // lands after the whole number.
    if (sRC == ACP_RC_ERANGE) {
      continue;  // an overflowed number still consumes its digits
    }
    if (sValue > sCutoff || (sValue == sCutoff && sDigit > sCutlim)) {
      sRC = ACP_RC_ERANGE;
      sValue = ACP_UINT64_MAX;
      continue;
    }
    sValue = sValue * sBase + sDigit;
  }
  *aSign = sSign;
  *aResult = sValue;
  if (aEnd != nullptr) *aEnd = const_cast<acp_char_t*>(aStr + i);
  return sRC;
}

acp_rc_t acpCStrToInt32(const acp_char_t* aStr, acp_size_t aStrLen, acp_sint32_t* aSign,
                        acp_uint32_t* aResult, acp_sint32_t aBase, acp_char_t** aEnd) {
  acp_uint64_t sValue = 0;
  acp_sint32_t sSign = 1;
  acp_char_t* sEnd = nullptr;
  if (aResult == nullptr) {
    return ACP_RC_EFAULT;
  }
  acp_rc_t sRC = acpCStrToInt64(aStr, aStrLen, &sSign, &sValue, aBase, &sEnd);
  if (sRC != ACP_RC_SUCCESS) {
    return sRC;
  }
  *aSign = sSign;
  if (aEnd != nullptr) *aEnd = sEnd;
  // The magnitude is checked without the sign, so "-4294967296" also stores 0xFFFFFFFF and returns
  // ERANGE with sign -1.
  if (sValue > ACP_UINT32_MAX) {
    *aResult = ACP_UINT32_MAX;
    return ACP_RC_ERANGE;
  }
  *aResult = static_cast<acp_uint32_t>(sValue);
  return ACP_RC_SUCCESS;
}

acp_rc_t acpCStrFindChar(const acp_char_t* aCStr, acp_char_t aFindChar, acp_sint32_t* aFoundIndex,
                         acp_sint32_t aFromIndex, acp_sint32_t aFlag) {
  if (aCStr == nullptr || aFoundIndex == nullptr) {
    return ACP_RC_EINVAL;
  }
  const acp_sint32_t sLen = sSearchLength(aCStr);
  // aFromIndex may equal the length, which lets a backward search begin on the terminating NUL.
  if (sLen == 0 || aFromIndex < 0 || aFromIndex > sLen) {
    return ACP_RC_EINVAL;
  }
  const acp_char_t sFind = sFold(aFindChar, aFlag);
  if ((aFlag & ACP_CSTR_SEARCH_BACKWARD) != 0) {
    for (acp_sint32_t i = aFromIndex; i >= 0; i--) {
      if (sFold(aCStr[i], aFlag) == sFind) {
        *aFoundIndex = i;
        return ACP_RC_SUCCESS;
      }
    }
  } else {
    for (acp_sint32_t i = aFromIndex; i < sLen; i++) {
      if (sFold(aCStr[i], aFlag) == sFind) {
        *aFoundIndex = i;
        return ACP_RC_SUCCESS;
      }
    }
  }
  return ACP_RC_ENOENT;
}

acp_rc_t acpCStrFindCStr(const acp_char_t* aCStr, const acp_char_t* aFindCStr,
                         acp_sint32_t* aFoundIndex, acp_sint32_t aFromIndex, acp_sint32_t aFlag) {
  // An empty pattern is rejected rather than matching at every position.
  if (aCStr == nullptr || aFindCStr == nullptr || aFindCStr[0] == '\0' || aFoundIndex == nullptr) {
    return ACP_RC_EINVAL;
  }
  const acp_sint32_t sLen = sSearchLength(aCStr);
  if (sLen == 0 || aFromIndex < 0 || aFromIndex > sLen) {
    return ACP_RC_EINVAL;
  }
  // A mismatch at the text's NUL ends every comparison, so no byte past the
  // text is read.
  auto sMatchAt = [&](acp_sint32_t aStart) {
    for (acp_sint32_t k = 0; aFindCStr[k] != '\0'; k++) {
      if (sFold(aCStr[aStart + k], aFlag) != sFold(aFindCStr[k], aFlag)) {
        return false;
      }
    }
    return true;
  };
  if ((aFlag & ACP_CSTR_SEARCH_BACKWARD) != 0) {
    for (acp_sint32_t i = aFromIndex; i >= 0; i--) {
      if (sMatchAt(i)) {
        *aFoundIndex = i;
        return ACP_RC_SUCCESS;
      }
    }
  } else {
    // A start equal to the length compares the pattern's first byte against the NUL, which never
    // matches because an empty pattern was rejected above.
    for (acp_sint32_t i = aFromIndex; i <= sLen; i++) {
      if (sMatchAt(i)) {
        *aFoundIndex = i;
        return ACP_RC_SUCCESS;
      }
    }
  }
  return ACP_RC_ENOENT;
}
