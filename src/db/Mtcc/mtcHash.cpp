// Four-lane Pearson hashes and byte-string matching.
#include "mtcHash.h"

#include <cstring>

#include "aclHashFunc.h"
#include "acpChar.h"

// A reference to the library's table, so both names share one copy.
const acp_uint8_t (&mtcHashPermut)[256] = gAclHashBinaryPermut;

namespace {

// The lane state: four bytes updated together by every byte that enters.
struct mtcHashLanes {
  // h3 holds bits 24-31 of the hash and h0 bits 0-7.
  acp_uint8_t h3, h2, h1, h0;

  // For example, mtcHashInitialValue 0x01020304 gives h3 1, h2 2, h1 3 and h0 4.
  explicit mtcHashLanes(acp_uint32_t aHash)
      : h3(static_cast<acp_uint8_t>(aHash >> 24)),
        h2(static_cast<acp_uint8_t>(aHash >> 16)),
        h1(static_cast<acp_uint8_t>(aHash >> 8)),
        h0(static_cast<acp_uint8_t>(aHash)) {}

  void mFeed(acp_uint8_t c) {
    // The table is a permutation and xor with c is one-to-one, so lanes that start different stay
    // different, and lanes that start equal stay equal for all input.
    h3 = gAclHashBinaryPermut[h3 ^ c];
    h2 = gAclHashBinaryPermut[h2 ^ c];
    h1 = gAclHashBinaryPermut[h1 ^ c];
    h0 = gAclHashBinaryPermut[h0 ^ c];
  }

  acp_uint32_t mValue() const {
    return (static_cast<acp_uint32_t>(h3) << 24) | (static_cast<acp_uint32_t>(h2) << 16) |
           (static_cast<acp_uint32_t>(h1) << 8) | h0;
  }
};

}  // namespace

acp_uint32_t mtcHash(acp_uint32_t aHash, const void* aValue, acp_uint32_t aLength) {
  const acp_uint8_t* p = static_cast<const acp_uint8_t*>(aValue);
  mtcHashLanes s(aHash);
  // Counts down from aLength and reads i - 1, so the unsigned index never has to pass below 0.
  for (acp_uint32_t i = aLength; i > 0; i--) {
    s.mFeed(p[i - 1]);
  }
  return s.mValue();
}

acp_uint32_t mtcHashWithExponent(acp_uint32_t aHash, const void* aValue, acp_uint32_t aLength) {
  const acp_uint8_t* p = static_cast<const acp_uint8_t*>(aValue);
  mtcHashLanes s(aHash);
  for (acp_uint32_t i = 0; i < aLength; i++) {
    s.mFeed(p[i]);
  }
  return s.mValue();
}

acp_uint32_t mtcHashSkip(acp_uint32_t aHash, const void* aValue, acp_uint32_t aLength) {
  const acp_uint8_t* p = static_cast<const acp_uint8_t*>(aValue);
  mtcHashLanes s(aHash);
  // 64-bit position and gap: the gap doubles and must not wrap back into
  // the value.
  acp_uint64_t sPos = 0;
  acp_uint64_t sGap = 2;
  while (sPos < aLength) {
    s.mFeed(p[sPos]);
    // The second byte of a run may lie past the end. With length 5, bytes 0, 1 and 4 enter.
    if (sPos + 1 < aLength) {
      s.mFeed(p[sPos + 1]);
    }
    sPos += 2 + sGap;
    sGap *= 2;
  }
  return s.mValue();
}

acp_uint32_t mtcHashWithoutSpace(acp_uint32_t aHash, const void* aValue, acp_uint32_t aLength) {
  const acp_uint8_t* p = static_cast<const acp_uint8_t*>(aValue);
  mtcHashLanes s(aHash);
  for (acp_uint32_t i = 0; i < aLength; i++) {
    // 0x00 and 0x20 are skipped anywhere, so "a b" and "ab" hash alike.
    if (p[i] != 0x00 && p[i] != 0x20) {
      s.mFeed(p[i]);
    }
  }
  return s.mValue();
}

acp_sint32_t mtcStrMatch(const void* aString1, acp_uint64_t aLength1, const void* aString2, acp_uint64_t aLength2) {
  // With different lengths, only the shorter length is compared, and an equal prefix puts the
  // shorter string first. For example, "ab" against "abc" gives -1.
  if (aLength1 < aLength2) {
    if (aLength1 == 0) {
      return -1;
    }
    return memcmp(aString1, aString2, aLength1) > 0 ? 1 : -1;
  }
  if (aLength1 > aLength2) {
    if (aLength2 == 0) {
      return 1;
    }
    return memcmp(aString1, aString2, aLength2) < 0 ? -1 : 1;
  }
  if (aLength1 == 0) {
    return 0;
  }
  // Equal lengths return memcmp's own value, whose size need not be 1.
  return memcmp(aString1, aString2, aLength1);
}

acp_sint32_t mtcStrCaselessMatch(const void* aString1, acp_uint64_t aLength1, const void* aString2,
                                 acp_uint64_t aLength2) {
  if (aLength1 != aLength2) {
    return -1;
  }
  const acp_uint8_t* a = static_cast<const acp_uint8_t*>(aString1);
  const acp_uint8_t* b = static_cast<const acp_uint8_t*>(aString2);
  for (acp_uint64_t i = 0; i < aLength1; i++) {
    acp_uint8_t x = a[i];
    acp_uint8_t y = b[i];
    // A byte the library classes as lowercase is moved down by 0x20 to its capital before
    // comparing.
    if ((acpCharClassOf(static_cast<acp_char_t>(x)) & ACP_CHAR_LOWER) != 0) {
      x = static_cast<acp_uint8_t>(x - 0x20);
    }
    if ((acpCharClassOf(static_cast<acp_char_t>(y)) & ACP_CHAR_LOWER) != 0) {
      y = static_cast<acp_uint8_t>(y - 0x20);
    }
    if (x != y) {
      return -1;
    }
  }
  return 0;
}

acp_sint32_t mtcCompareOneChar(const acp_uint8_t* aChar1, acp_uint8_t aLength1, const acp_uint8_t* aChar2,
                               acp_uint8_t aLength2) {
  // Characters of different byte counts are never equal, and two empty characters are equal.
  if (aLength1 != aLength2) {
    return 0;
  }
  if (aLength1 == 0) {
    return 1;
  }
  return memcmp(aChar1, aChar2, aLength1) == 0 ? 1 : 0;
}
