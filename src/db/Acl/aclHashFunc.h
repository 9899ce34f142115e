// Hash and compare functions for the hash tables of the database client:
// 32-bit and 64-bit integer keys, NUL-terminated texts, counted strings and
// byte strings. Every function is pure (aclHashHashString also stores a
// counted length back into its key) and callable from any thread.
#ifndef ACL_HASH_FUNC_H
#define ACL_HASH_FUNC_H

#include "acpTypes.h"

// The 256-entry permutation of the byte hash (Pearson hashing). The data-type
// layer hashes with the same table.
extern const acp_uint8_t gAclHashBinaryPermut[256];

// The 32-bit integer hash of *(acp_uint32_t*)aKey.
acp_uint32_t aclHashHashInt32(void* aKey, acp_size_t aKeyLength);
// High 32 bits XOR low 32 bits of *(acp_uint64_t*)aKey, then the 32-bit hash.
acp_uint32_t aclHashHashInt64(void* aKey, acp_size_t aKeyLength);
// A NUL-terminated text in a key of aKeyLength bytes: the string hash of the
// text (counted up to aKeyLength); 0 for a null key.
acp_uint32_t aclHashHashCString(void* aKey, acp_size_t aKeyLength);
// aKey is an acp_str_t*: the string hash of its text. A length of -1 is
// counted and stored back into the key; a null mString is an assertion
// failure.
acp_uint32_t aclHashHashString(void* aKey, acp_size_t aKeyLength);
// The string hash (SuperFastHash with a start of 0; 0 for no bytes) of
// aLength bytes.
acp_uint32_t aclHashHashCStringWithLen(const void* aKey, acp_size_t aLength);
// The four-lane Pearson byte hash of aLength bytes (0x00010203 for none).
acp_uint32_t aclHashHashBinaryWithLen(const void* aKey, acp_size_t aLength);

// First minus second (wrapping; only 0 / not 0 is meaningful).
acp_sint32_t aclHashCompInt32(void* aKey1, void* aKey2, acp_size_t aKeyLength);
// -1, 0 or 1 as signed 64-bit integers.
acp_sint32_t aclHashCompInt64(void* aKey1, void* aKey2, acp_size_t aKeyLength);
// strncmp over aKeyLength.
acp_sint32_t aclHashCompCString(void* aKey1, void* aKey2, acp_size_t aKeyLength);
// acpStrCmp of two acp_str_t* keys, case-sensitive.
acp_sint32_t aclHashCompString(void* aKey1, void* aKey2, acp_size_t aKeyLength);

#endif  // ACL_HASH_FUNC_H
