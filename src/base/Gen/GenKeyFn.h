// Key functions, digests and the key-method choice of the hashed tables.
//
// A key function turns a key of any length into a bucket index below the
// bucket count. The results are bit-exact and must never change: processes
// that share a hash table in shared memory compute the same bucket for the
// same key.
#ifndef GENKEYFN_H
#define GENKEYFN_H

#include <cstring>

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
// Variant A is inline: hash-table lookups compute it on every call.
xui64 MurmurHash64B(const void* key, int len, unsigned int seed);
inline xui64 MurmurHash64A(const void* key, int len, unsigned int seed) {
  const xui64 m = 0xc6a4a7935bd1e995ULL;
  const int r = 47;
  xui64 h = seed ^ (static_cast<xui64>(static_cast<xi64>(len)) * m);
  const unsigned char* data = static_cast<const unsigned char*>(key);
  const int blocks = len > 0 ? len / 8 : 0;
  for (int i = 0; i < blocks; ++i) {
    xui64 k;
    memcpy(&k, data, 8);
    data += 8;
    k *= m;
    k ^= k >> r;
    k *= m;
    h ^= k;
    h *= m;
  }
  switch (len & 7) {
    case 7: h ^= static_cast<xui64>(data[6]) << 48; [[fallthrough]];
    case 6: h ^= static_cast<xui64>(data[5]) << 40; [[fallthrough]];
    case 5: h ^= static_cast<xui64>(data[4]) << 32; [[fallthrough]];
    case 4: h ^= static_cast<xui64>(data[3]) << 24; [[fallthrough]];
    case 3: h ^= static_cast<xui64>(data[2]) << 16; [[fallthrough]];
    case 2: h ^= static_cast<xui64>(data[1]) << 8; [[fallthrough]];
    case 1:
      h ^= static_cast<xui64>(data[0]);
      h *= m;
      break;
    default: break;
  }
  h ^= h >> r;
  h *= m;
  h ^= h >> r;
  return h;
}

// genKeyFnDefOver16Byte before its reduction: the low 32 bits of
// MurmurHash64A with seed 0x12345678.
inline xui32 genKeyHashDefOver16Byte(const void* key, xui32 keyLen) {
  return static_cast<xui32>(MurmurHash64A(key, static_cast<int>(keyLen), 0x12345678u));
}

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
