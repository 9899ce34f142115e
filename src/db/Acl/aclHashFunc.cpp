// Hash and compare functions of the hash tables.
#include "aclHashFunc.h"

#include <cstring>

#include "aceAssert.h"
#include "acpStr.h"

// The lane table of aclHashHashBinaryWithLen: a lane's state byte XOR the input byte is the index,
// and the entry found there becomes the lane's next state.
const acp_uint8_t gAclHashBinaryPermut[256] = {
    1,   87,  49,  12,  176, 178, 102, 166, 121, 193, 6,   84,  249, 230, 44,  163,
    14,  197, 213, 181, 161, 85,  218, 80,  64,  239, 24,  226, 236, 142, 38,  200,
    110, 177, 104, 103, 141, 253, 255, 50,  77,  101, 81,  18,  45,  96,  31,  222,
    25,  107, 190, 70,  86,  237, 240, 34,  72,  242, 20,  214, 244, 227, 149, 235,
    97,  234, 57,  22,  60,  250, 82,  175, 208, 5,   127, 199, 111, 62,  135, 248,
    174, 169, 211, 58,  66,  154, 106, 195, 245, 171, 17,  187, 182, 179, 0,   243,
    132, 56,  148, 75,  128, 133, 158, 100, 130, 126, 91,  13,  153, 246, 216, 219,
    119, 68,  223, 78,  83,  88,  201, 99,  122, 11,  92,  32,  136, 114, 52,  10,
    138, 30,  48,  183, 156, 35,  61,  26,  143, 74,  251, 94,  129, 162, 63,  152,
    170, 7,   115, 167, 241, 206, 3,   150, 55,  59,  151, 220, 90,  53,  23,  131,
    125, 173, 15,  238, 79,  95,  89,  16,  105, 137, 225, 224, 217, 160, 37,  123,
    118, 73,  2,   157, 46,  116, 9,   145, 134, 228, 207, 212, 202, 215, 69,  229,
    27,  188, 67,  124, 168, 252, 42,  4,   29,  108, 21,  247, 19,  205, 39,  203,
    233, 40,  186, 147, 198, 192, 155, 33,  164, 191, 98,  204, 165, 180, 117, 76,
    140, 36,  210, 172, 41,  54,  159, 8,   185, 232, 113, 196, 231, 47,  146, 120,
    51,  65,  28,  144, 254, 221, 93,  189, 194, 139, 112, 43,  71,  109, 184, 209};

namespace {

// All steps work on an unsigned 32-bit value, so every shift and add wraps modulo 2^32 and no
// input can overflow. Both integer hashes end here.
acp_uint32_t sIntHash(acp_uint32_t aKey) {
  acp_uint32_t k = aKey;
  k += ~(k << 15);
  k ^= (k >> 10);
  k += (k << 3);
  k ^= (k >> 6);
  k += ~(k << 11);
  k ^= (k >> 16);
  return k;
}

// Two bytes read big-endian (first byte high), each taken unsigned.
inline acp_uint32_t sGet16(const acp_uint8_t* p) {
  // Bytes 0x12 then 0x34 give 0x1234 whatever the host byte order, so the string hash of a text is
  // the same on every platform.
  return (static_cast<acp_uint32_t>(p[0]) << 8) | p[1];
}

}  // namespace

acp_uint32_t aclHashHashInt32(void* aKey, acp_size_t aKeyLength) {
  (void)aKeyLength;
  acp_uint32_t sKey;
  // memcpy reads a key at any alignment; the bytes are taken in host order.
  memcpy(&sKey, aKey, sizeof(sKey));
  return sIntHash(sKey);
}

acp_uint32_t aclHashHashInt64(void* aKey, acp_size_t aKeyLength) {
  (void)aKeyLength;
  acp_uint64_t sKey;
  memcpy(&sKey, aKey, sizeof(sKey));
  // The two halves are folded before mixing: 0x0000000100000002 becomes 1 ^ 2 = 3, and so does
  // 0x0000000200000001, so the two keys share a hash.
  return sIntHash(static_cast<acp_uint32_t>(sKey >> 32) ^ static_cast<acp_uint32_t>(sKey));
}

acp_uint32_t aclHashHashCStringWithLen(const void* aKey, acp_size_t aLength) {
  const acp_uint8_t* p = static_cast<const acp_uint8_t*>(aKey);
  // p is never read for an empty key, so a null pointer with length 0 hashes to 0 without a fault.
  if (aLength == 0) {
    return 0;
  }
  acp_uint32_t h = 0;
  // Each whole 4-byte block adds its first byte pair into h and mixes in the second pair shifted
  // by 11. A 7-byte key runs here once, and its last 3 bytes go to case 3 below.
  for (acp_size_t sBlocks = aLength / 4; sBlocks > 0; sBlocks--, p += 4) {
    h += sGet16(p);
    const acp_uint32_t sTmp = (sGet16(p + 2) << 11) ^ h;
    h = (h << 16) ^ sTmp;
    h += h >> 11;
  }
  // The 1 to 3 bytes after the last whole block; p already points at them.
  switch (aLength % 4) {
    case 3:
      h += sGet16(p);
      h ^= h << 16;
      h ^= static_cast<acp_uint32_t>(p[2]) << 18;
      h += h >> 11;
      break;
    case 2:
      h += sGet16(p);
      h ^= h << 11;
      h += h >> 17;
      break;
    case 1:
      h += p[0];
      h ^= h << 10;
      h += h >> 1;
      break;
    default:
      break;
  }
  // Closing mix, applied to every key with at least one byte, including keys shorter than a block.
  h ^= h << 3;
  h += h >> 5;
  h ^= h << 2;
  h += h >> 15;
  h ^= h << 10;
  return h;
}

acp_uint32_t aclHashHashBinaryWithLen(const void* aKey, acp_size_t aLength) {
  const acp_uint8_t* p = static_cast<const acp_uint8_t*>(aKey);
  // The lanes start from different states, so they give different bytes even though all of them
  // consume the same input.
  acp_uint8_t h0 = 0;
  acp_uint8_t h1 = 1;
  acp_uint8_t h2 = 2;
  acp_uint8_t h3 = 3;
  for (acp_size_t i = 0; i < aLength; i++) {
    const acp_uint8_t c = p[i];
    h0 = gAclHashBinaryPermut[h0 ^ c];
    h1 = gAclHashBinaryPermut[h1 ^ c];
    h2 = gAclHashBinaryPermut[h2 ^ c];
    h3 = gAclHashBinaryPermut[h3 ^ c];
  }
  // Lane 0 supplies the top byte and lane 3 the bottom byte.
  return (static_cast<acp_uint32_t>(h0) << 24) | (static_cast<acp_uint32_t>(h1) << 16) |
         (static_cast<acp_uint32_t>(h2) << 8) | h3;
}

acp_uint32_t aclHashHashCString(void* aKey, acp_size_t aKeyLength) {
  if (aKey == nullptr) {
    return 0;
  }
  // strnlen stops at the first NUL or after aKeyLength bytes. Bytes after a NUL are therefore
  // never hashed, which matches the strncmp in aclHashCompCString, so keys that compare equal hash
  // equal.
  return aclHashHashCStringWithLen(aKey, strnlen(static_cast<const acp_char_t*>(aKey), aKeyLength));
}

acp_uint32_t aclHashHashString(void* aKey, acp_size_t aKeyLength) {
  (void)aKeyLength;
  ACE_ASSERT(((acp_str_t *)aKey)->mString != NULL);
  acp_str_t* sStr = static_cast<acp_str_t*>(aKey);
  const acp_sint32_t sLength = acpStrGetLength(sStr);
  // A negative length is hashed as an empty text, so no negative value reaches the size_t
  // parameter.
  return aclHashHashCStringWithLen(sStr->mString, sLength < 0 ? 0 : static_cast<acp_size_t>(sLength));
}

acp_sint32_t aclHashCompInt32(void* aKey1, void* aKey2, acp_size_t aKeyLength) {
  (void)aKeyLength;
  acp_uint32_t sKey1;
  acp_uint32_t sKey2;
  memcpy(&sKey1, aKey1, sizeof(sKey1));
  memcpy(&sKey2, aKey2, sizeof(sKey2));
  // The keys are equal exactly when the wrapped difference is 0; for example, 1 - 2 gives
  // 0xFFFFFFFF, which is not 0.
  return static_cast<acp_sint32_t>(sKey1 - sKey2);
}

acp_sint32_t aclHashCompInt64(void* aKey1, void* aKey2, acp_size_t aKeyLength) {
  (void)aKeyLength;
  acp_sint64_t sKey1;
  acp_sint64_t sKey2;
  memcpy(&sKey1, aKey1, sizeof(sKey1));
  memcpy(&sKey2, aKey2, sizeof(sKey2));
  // Explicit comparisons avoid the overflow that subtracting two 64-bit values could cause, and
  // the -1, 0 or 1 always fits in 32 bits.
  return sKey1 == sKey2 ? 0 : (sKey1 < sKey2 ? -1 : 1);
}

acp_sint32_t aclHashCompCString(void* aKey1, void* aKey2, acp_size_t aKeyLength) {
  // Comparison ends at the first NUL in either key, so keys with the same text and different
  // trailing bytes are equal.
  return strncmp(static_cast<const acp_char_t*>(aKey1), static_cast<const acp_char_t*>(aKey2), aKeyLength);
}

acp_sint32_t aclHashCompString(void* aKey1, void* aKey2, acp_size_t aKeyLength) {
  (void)aKeyLength;
  return acpStrCmp(static_cast<acp_str_t*>(aKey1), static_cast<acp_str_t*>(aKey2), ACP_STR_CASE_SENSITIVE);
}
