// Key functions, digests and the key-method choice of the hashed tables.
//
// A key function turns a key of any length into a bucket index below the
// bucket count. The results are bit-exact and must never change: processes
// that share a hash table in shared memory compute the same bucket for the
// same key.
#ifndef GENKEYFN_H
#define GENKEYFN_H

#include "UType.h"

// Which key function a shared-memory hash table calls for its keys.
// LightKey selects genKeyFnLight, DefOver16Byte selects genKeyFnDefOver16Byte;
// DefBelow16Byte, UnDetermined and any other value select
// genKeyFnDefBelow16Byte.
enum GenKeyMethodChoice : int {
  genKeyMethodChoiceUnDetermined = 0,
  genKeyMethodChoiceLightKey = 1,
  genKeyMethodChoiceDefBelow16Byte = 2,
  genKeyMethodChoiceDefOver16Byte = 3
};
static_assert(sizeof(GenKeyMethodChoice) == 4, "GenKeyMethodChoice is 4 bytes");

// Text of a method choice ("genKeyMethodChoiceLightKey", ...); unknown values
// give "genKeyMethodChoice(<n>)" in a static buffer.
const char* genKeyMethodChoice2Str(GenKeyMethodChoice choice);

// The key function a table with this choice calls (never null).
GenKeyMethodFn genKeyMethodChoice2Fn(GenKeyMethodChoice choice);

// Key functions (GenKeyMethodFn shape); maxENum must be at least 1.
// Light key: h = (h << 1) ^ (signed byte), result h % maxENum.
xui32 genKeyFnLight(const void* key, xui32 keyLen, xui32 maxENum);
xui32 genUtilLightKeyFn(const void* key, xui32 keyLen, xui32 maxENum);
// Old default key.
xui32 genKeyFnDefaultOld(const void* key, xui32 keyLen, xui32 maxENum);
xui32 genUtilDefaultKeyFn(const void* key, xui32 keyLen, xui32 maxENum);
// lookup2 with initial value 0x12345678, reduced.
xui32 genKeyFnDefBelow16Byte(const void* key, xui32 keyLen, xui32 maxENum);
// Low 32 bits of MurmurHash64A with seed 0x12345678, reduced.
xui32 genKeyFnDefOver16Byte(const void* key, xui32 keyLen, xui32 maxENum);
// First four SHA-1 digest bytes (little-endian), reduced. Leaves the digest
// in the static buffer shared with genSHA1.
xui32 genKeyFnSHA1(const void* key, xui32 keyLen, xui32 maxENum);

// Jenkins lookup2 hash with the caller's initial value, unreduced.
xui32 genEvaHash(const void* k, xui32 len, xui32 initial);
// The two published MurmurHash2 64-bit variants, full 64-bit result.
xui64 MurmurHash64A(const void* key, int len, unsigned int seed);
xui64 MurmurHash64B(const void* key, int len, unsigned int seed);

// Incremental digest states behind the one-shot functions.
struct GenMD5state_st {
  xui32 A, B, C, D;
  xui32 Nl, Nh;
  xui32 data[16];
  xui32 num;
};
struct GenSHAstate_st {
  xui32 h0, h1, h2, h3, h4;
  xui32 Nl, Nh;
  xui32 data[16];
  xui32 num;
};

// Incremental MD5: any split of the input over update calls gives the same
// digest; final pads, writes the 16-byte digest and leaves num at 0. The
// record must be initialised again before reuse.
void genMD5Init(GenMD5state_st* c);
void genMD5Update(GenMD5state_st* c, const void* data, xui32 len);
void genMD5Final(GenMD5state_st* c, unsigned char* md);

// MD5 (RFC 1321) of data into md (16 bytes) or, when md is null, into a
// static buffer that the next call overwrites; returns the buffer used.
unsigned char* genMD5(const void* data, xui32 data_len, unsigned char* md);
// SHA-1 (FIPS 180-1) into md (20 bytes) or the static buffer shared with
// genKeyFnSHA1; returns the buffer used.
unsigned char* genSHA1(const void* data, xui32 data_len, unsigned char* md);

#endif  // GENKEYFN_H
