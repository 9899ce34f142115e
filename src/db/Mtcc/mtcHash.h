// Hashing and byte-string matching of the data-type library.
//
// The hash is Pearson's method run on four independent byte lanes over one
// fixed permutation table: for each byte c that enters, every lane byte h
// becomes P[h ^ c]; the starting hash supplies the four lanes (bits 24-31,
// 16-23, 8-15, 0-7) and the result packs them back in the same places. The
// four variants differ only in which bytes enter and in what order. None
// fails, allocates or keeps state; all may be called from any thread.
#ifndef MTC_HASH_H
#define MTC_HASH_H

#include "acpTypes.h"

// The permutation of the hash: the same table as the byte hash of the
// client's hash tables (aclHashFunc.h).
extern const acp_uint8_t (&mtcHashPermut)[256];

// Starting hash of a value hashed on its own.
constexpr acp_uint32_t mtcHashInitialValue = 0x01020304;

// All bytes, from the last to the first (a little-endian number enters from
// its most significant byte). Length 0 returns aHash.
acp_uint32_t mtcHash(acp_uint32_t aHash, const void* aValue, acp_uint32_t aLength);
// All bytes, from the first to the last.
acp_uint32_t mtcHashWithExponent(acp_uint32_t aHash, const void* aValue, acp_uint32_t aLength);
// Two-byte runs at doubling gaps: bytes 0-1, 4-5, 10-11, 20-21, 38-39, ...
acp_uint32_t mtcHashSkip(acp_uint32_t aHash, const void* aValue, acp_uint32_t aLength);
// All bytes but 0x00 and 0x20, from the first to the last.
acp_uint32_t mtcHashWithoutSpace(acp_uint32_t aHash, const void* aValue, acp_uint32_t aLength);

// Three-way order of two counted byte strings (bytes unsigned; a string that
// is a prefix of the other sorts first; case matters). Only the sign counts.
acp_sint32_t mtcStrMatch(const void* aString1, acp_uint64_t aLength1, const void* aString2, acp_uint64_t aLength2);
// 0 when the strings have the same length and equal bytes apart from ASCII
// letter case; -1 otherwise (no order).
acp_sint32_t mtcStrCaselessMatch(const void* aString1, acp_uint64_t aLength1, const void* aString2,
                                 acp_uint64_t aLength2);
// 1 when two characters (bytes and byte count) are equal, else 0.
acp_sint32_t mtcCompareOneChar(const acp_uint8_t* aChar1, acp_uint8_t aLength1, const acp_uint8_t* aChar2,
                               acp_uint8_t aLength2);

#endif  // MTC_HASH_H
