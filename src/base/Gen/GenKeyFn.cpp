/*
 * Maps a key of keyLen bytes to a bucket index below maxENum, and also computes MD5 and SHA-1
 * digests. Callers pick a key function through genKeyMethodChoice2Fn. Every key function hashes
 * the bytes and then reduces the result with % maxENum, so maxENum must be at least 1. The digest
 * code keeps its running state in a context. Init clears that state, Update buffers bytes into
 * 64-byte blocks and compresses each full block, and Final pads the data, appends the bit length
 * and writes the digest. genMD5 and genSHA1 run all three steps in one call.
 */
#include "GenKeyFn.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr xui32 kDefaultSeed = 0x12345678;

// Assembles a word with p[0] as the lowest byte, independent of host byte order; genEvaHash, the
// MD5 block loader and genKeyFnSHA1 rely on this.
inline xui32 rdLe32(const unsigned char* p) {
  return static_cast<xui32>(p[0]) | (static_cast<xui32>(p[1]) << 8) |
         (static_cast<xui32>(p[2]) << 16) | (static_cast<xui32>(p[3]) << 24);
}

// Assembles a word with p[0] as the highest byte, which is the word order SHA-1 uses for its
// message blocks.
inline xui32 rdBe32(const unsigned char* p) {
  return (static_cast<xui32>(p[0]) << 24) | (static_cast<xui32>(p[1]) << 16) |
         (static_cast<xui32>(p[2]) << 8) | static_cast<xui32>(p[3]);
}

// n must stay between 1 and 31, because a shift by 32 is undefined; every caller here passes a
// constant in that range.
inline xui32 rotl32(xui32 x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

// ---------------------------------------------------------------------------
const char* genKeyMethodChoice2Str(GenKeyMethodChoice choice) {
  switch (choice) {
    case genKeyMethodChoiceUnDetermined: return "genKeyMethodChoiceUnDetermined";
    case genKeyMethodChoiceLightKey: return "genKeyMethodChoiceLightKey";
    case genKeyMethodChoiceDefBelow16Byte: return "genKeyMethodChoiceDefBelow16Byte";
    case genKeyMethodChoiceDefOver16Byte: return "genKeyMethodChoiceDefOver16Byte";
  }
  // Unknown values are formatted into this one static buffer, so each such call overwrites the
  // text that an earlier call returned.
  static char unknown[48];
  snprintf(unknown, sizeof(unknown), "genKeyMethodChoice(%d)", static_cast<int>(choice));
  return unknown;
}

GenKeyMethodFn genKeyMethodChoice2Fn(GenKeyMethodChoice choice) {
  switch (choice) {
    case genKeyMethodChoiceLightKey: return genKeyFnLight;
    case genKeyMethodChoiceDefOver16Byte: return genKeyFnDefOver16Byte;
    // genKeyMethodChoiceUnDetermined, genKeyMethodChoiceDefBelow16Byte and any out-of-range value
    // all fall through to genKeyFnDefBelow16Byte.
    default: return genKeyFnDefBelow16Byte;
  }
}

// ---------------------------------------------------------------------------
// Light key: every byte counts as a signed 8-bit number widened to 32 bits,
// so bytes above 0x7F set the high bits.
xui32 genUtilLightKeyFn(const void* key, xui32 keyLen, xui32 maxENum) {
  const signed char* p = static_cast<const signed char*>(key);
  // Example: for the key "AB" (0x41, 0x42), h becomes 0x41, then (0x82 ^ 0x42) = 0xC0 = 192. With
  // maxENum 100 the result is 92.
  xui32 h = 0;
  for (xui32 i = 0; i < keyLen; ++i)
    h = (h << 1) ^ static_cast<xui32>(static_cast<xi32>(p[i]));
  return h % maxENum;
}

xui32 genKeyFnLight(const void* key, xui32 keyLen, xui32 maxENum) {
  return genUtilLightKeyFn(key, keyLen, maxENum);
}

// Old default key, kept for tables built with it.
xui32 genUtilDefaultKeyFn(const void* key, xui32 keyLen, xui32 maxENum) {
  const signed char* p = static_cast<const signed char*>(key);
  xui32 a = 0;
  for (xui32 i = 0; i < keyLen; ++i) {
    xui32 b = static_cast<xui32>(static_cast<xi32>(p[i]));
    // A zero byte skips the multiplication, which would otherwise reset a to 0. As a result the
    // previous value is just halved. Example: for the key "A" (65), a = 65, and with maxENum 10
    // the function returns (65 + 6) % 10 = 1.
    xui32 t = (b != 0) ? a * b : a;
    a = b + (t >> 1);
  }
  return (a + a / maxENum) % maxENum;
}

xui32 genKeyFnDefaultOld(const void* key, xui32 keyLen, xui32 maxENum) {
  return genUtilDefaultKeyFn(key, keyLen, maxENum);
}

// ---------------------------------------------------------------------------
// Bob Jenkins' lookup2.
#define GEN_LOOKUP2_MIX(a, b, c) \
  do {                           \
    a -= b; a -= c; a ^= (c >> 13); \
    b -= c; b -= a; b ^= (a << 8);  \
    c -= a; c -= b; c ^= (b >> 13); \
    a -= b; a -= c; a ^= (c >> 12); \
    b -= c; b -= a; b ^= (a << 16); \
    c -= a; c -= b; c ^= (b >> 5);  \
    a -= b; a -= c; a ^= (c >> 3);  \
    b -= c; b -= a; b ^= (a << 10); \
    c -= a; c -= b; c ^= (b >> 15); \
  } while (0)

xui32 genEvaHash(const void* key, xui32 length, xui32 initial) {
  const unsigned char* k = static_cast<const unsigned char*>(key);
  // Keys of 12 bytes or more are folded three little-endian words at a time, and each block is
  // mixed before the next one is added.
  xui32 a = 0x9e3779b9, b = 0x9e3779b9, c = initial;
  xui32 len = length;
  while (len >= 12) {
    a += rdLe32(k);
    b += rdLe32(k + 4);
    c += rdLe32(k + 8);
    GEN_LOOKUP2_MIX(a, b, c);
    k += 12;
    len -= 12;
  }
  // The full length goes into c before the tail bytes are added. The tail bytes that land in c
  // start at bit 8. Example: a 5-byte key skips the loop, c gets seed + 5, k[4] goes into b and
  // k[0..3] go into a.
  c += length;
  switch (len) {  // the first byte of c is reserved for the length
    case 11: c += static_cast<xui32>(k[10]) << 24; [[fallthrough]];
    case 10: c += static_cast<xui32>(k[9]) << 16; [[fallthrough]];
    case 9: c += static_cast<xui32>(k[8]) << 8; [[fallthrough]];
    case 8: b += static_cast<xui32>(k[7]) << 24; [[fallthrough]];
    case 7: b += static_cast<xui32>(k[6]) << 16; [[fallthrough]];
    case 6: b += static_cast<xui32>(k[5]) << 8; [[fallthrough]];
    case 5: b += k[4]; [[fallthrough]];
    case 4: a += static_cast<xui32>(k[3]) << 24; [[fallthrough]];
    case 3: a += static_cast<xui32>(k[2]) << 16; [[fallthrough]];
    case 2: a += static_cast<xui32>(k[1]) << 8; [[fallthrough]];
    case 1: a += k[0]; break;
    default: break;
  }
  // One final mix runs even for an empty key. In that case only the seed and a zero length feed
  // into c.
  GEN_LOOKUP2_MIX(a, b, c);
  return c;
}

xui32 genKeyFnDefBelow16Byte(const void* key, xui32 keyLen, xui32 maxENum) {
  // The fixed seed makes equal keys land in the same bucket across runs and across tables of the
  // same size.
  return genEvaHash(key, keyLen, kDefaultSeed) % maxENum;
}

// ---------------------------------------------------------------------------
// Austin Appleby's MurmurHash2, 64-bit variant B (variant A is inline in
// the header). Blocks are read in native (little-endian) order through
// memcpy, so unaligned keys are fine.
xui64 MurmurHash64B(const void* key, int len, unsigned int seed) {
  const xui32 m = 0x5bd1e995;
  const int r = 24;
  // Mixing len into the seed makes keys that differ only in trailing zero bytes hash differently.
  xui32 h1 = seed ^ static_cast<xui32>(len);
  xui32 h2 = 0;
  const unsigned char* data = static_cast<const unsigned char*>(key);
  // Each 8-byte step feeds its first word into h1 and its second word into h2. Example: for len
  // 13, one step consumes 8 bytes, the 4-byte word goes into h1, and the last byte goes into h2.
  while (len >= 8) {
    xui32 k1;
    memcpy(&k1, data, 4);
    data += 4;
    k1 *= m; k1 ^= k1 >> r; k1 *= m;
    h1 *= m; h1 ^= k1;
    len -= 4;
    xui32 k2;
    memcpy(&k2, data, 4);
    data += 4;
    k2 *= m; k2 ^= k2 >> r; k2 *= m;
    h2 *= m; h2 ^= k2;
    len -= 4;
  }
  if (len >= 4) {
    xui32 k1;
    memcpy(&k1, data, 4);
    data += 4;
    k1 *= m; k1 ^= k1 >> r; k1 *= m;
    h1 *= m; h1 ^= k1;
    len -= 4;
  }
  // Only 1 to 3 leftover bytes reach here, and they all go into h2. A length of 0, or a negative
  // length, skips straight to the final mixing.
  switch (len) {
    case 3: h2 ^= static_cast<xui32>(data[2]) << 16; [[fallthrough]];
    case 2: h2 ^= static_cast<xui32>(data[1]) << 8; [[fallthrough]];
    case 1:
      h2 ^= data[0];
      h2 *= m;
      break;
    default: break;
  }
  // The four cross-mixing rounds let every input byte affect both halves. h1 then becomes the
  // upper 32 bits of the result and h2 the lower 32 bits.
  h1 ^= h2 >> 18; h1 *= m;
  h2 ^= h1 >> 22; h2 *= m;
  h1 ^= h2 >> 17; h1 *= m;
  h2 ^= h1 >> 19; h2 *= m;
  xui64 h = h1;
  h = (h << 32) | h2;
  return h;
}

xui32 genKeyFnDefOver16Byte(const void* key, xui32 keyLen, xui32 maxENum) {
  // The hash from genKeyHashDefOver16Byte is reduced modulo maxENum as a 64-bit value before it is
  // narrowed to the bucket index.
  return genKeyHashDefOver16Byte(key, keyLen) % maxENum;
}

// ---------------------------------------------------------------------------
// MD5 (RFC 1321).
void genMD5Init(GenMD5state_st* c) {
  // The memset clears the buffered byte count num and the bit counters Nl and Nh before the four
  // chaining words are set.
  memset(c, 0, sizeof(*c));
  c->A = 0x67452301;
  c->B = 0xefcdab89;
  c->C = 0x98badcfe;
  c->D = 0x10325476;
}

namespace {

// md5Block adds kMd5T[i] at step i and rotates by kMd5S[i]. The rotation amounts repeat in groups
// of four within each 16-step round.
const xui32 kMd5T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
const int kMd5S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                       5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                       4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                       6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

void md5Block(GenMD5state_st* c) {
  xui32 a = c->A, b = c->B, cc = c->C, d = c->D;
  const xui32* X = c->data;
  for (int i = 0; i < 64; ++i) {
    xui32 f;
    int g;
    // g chooses which of the 16 message words enters step i. Rounds 2 to 4 visit the words in
    // different orders computed modulo 16.
    if (i < 16) {
      f = (b & cc) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (b & d) | (cc & ~d);
      g = (5 * i + 1) & 15;
    } else if (i < 48) {
      f = b ^ cc ^ d;
      g = (3 * i + 5) & 15;
    } else {
      f = cc ^ (b | ~d);
      g = (7 * i) & 15;
    }
    // The four registers move one place at each step, and only b receives the newly mixed value.
    xui32 tmp = d;
    d = cc;
    cc = b;
    b = b + rotl32(a + f + kMd5T[i] + X[g], kMd5S[i]);
    a = tmp;
  }
  c->A += a;
  c->B += b;
  c->C += cc;
  c->D += d;
}

}  // namespace

// Pending bytes are kept in data[] as bytes; words are formed per block.
void genMD5Update(GenMD5state_st* c, const void* data, xui32 len) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  // Nl:Nh hold the total bit count as a 64-bit number. Example: for len = 0x20000000, len << 3
  // wraps around to 0 and len >> 29 adds 1 to Nh. A carry out of Nl is detected by the new low
  // word ending up smaller than the old one.
  xui32 lo = c->Nl + (len << 3);
  if (lo < c->Nl) c->Nh++;
  c->Nh += len >> 29;
  c->Nl = lo;
  unsigned char* buf = reinterpret_cast<unsigned char*>(c->data);
  while (len > 0) {
    xui32 take = 64 - c->num;
    if (take > len) take = len;
    memcpy(buf + c->num, p, take);
    c->num += take;
    p += take;
    len -= take;
    if (c->num == 64) {
      unsigned char blk[64];
      // data[] is both the byte buffer and the word array. The bytes are therefore copied out
      // first, so that converting them to words in place does not overwrite bytes that are still
      // unread.
      memcpy(blk, buf, 64);
      for (int i = 0; i < 16; ++i) c->data[i] = rdLe32(blk + 4 * i);
      md5Block(c);
      c->num = 0;
    }
  }
}

void genMD5Final(GenMD5state_st* c, unsigned char* md) {
  unsigned char bits[8];
  // The bit count is captured before padding, because the Update calls that add the padding raise
  // Nl as well.
  xui32 lo = c->Nl, hi = c->Nh;
  for (int i = 0; i < 4; ++i) {
    bits[i] = static_cast<unsigned char>(lo >> (8 * i));
    bits[4 + i] = static_cast<unsigned char>(hi >> (8 * i));
  }
  static const unsigned char pad[64] = {0x80};
  // Padding brings the length to 56 bytes modulo 64, leaving room for the 8 length bytes. Example:
  // with num 10, 46 pad bytes give one block. With num 60, 60 pad bytes give 120, and the 8 length
  // bytes finish the second block.
  xui32 padLen = (c->num < 56) ? (56 - c->num) : (120 - c->num);
  genMD5Update(c, pad, padLen);
  genMD5Update(c, bits, 8);
  xui32 v[4] = {c->A, c->B, c->C, c->D};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) md[4 * i + j] = static_cast<unsigned char>(v[i] >> (8 * j));
}

// ---------------------------------------------------------------------------
// SHA-1 (FIPS 180-1).
namespace {

void sha1Init(GenSHAstate_st* c) {
  memset(c, 0, sizeof(*c));
  c->h0 = 0x67452301;
  c->h1 = 0xefcdab89;
  c->h2 = 0x98badcfe;
  c->h3 = 0x10325476;
  c->h4 = 0xc3d2e1f0;
}

void sha1Block(GenSHAstate_st* c) {
  xui32 w[80];
  for (int i = 0; i < 16; ++i) w[i] = c->data[i];
  // The message schedule extends the 16 block words to 80 by XORing four earlier words and
  // rotating the result left by 1.
  for (int i = 16; i < 80; ++i) w[i] = rotl32(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  xui32 a = c->h0, b = c->h1, cc = c->h2, d = c->h3, e = c->h4;
  for (int i = 0; i < 80; ++i) {
    xui32 f, k;
    if (i < 20) {
      f = (b & cc) | (~b & d);
      k = 0x5a827999;
    } else if (i < 40) {
      f = b ^ cc ^ d;
      k = 0x6ed9eba1;
    } else if (i < 60) {
      f = (b & cc) | (b & d) | (cc & d);
      k = 0x8f1bbcdc;
    } else {
      f = b ^ cc ^ d;
      k = 0xca62c1d6;
    }
    xui32 t = rotl32(a, 5) + f + e + k + w[i];
    e = d;
    d = cc;
    cc = rotl32(b, 30);
    b = a;
    a = t;
  }
  c->h0 += a;
  c->h1 += b;
  c->h2 += cc;
  c->h3 += d;
  c->h4 += e;
}

void sha1Update(GenSHAstate_st* c, const unsigned char* p, xui32 len) {
  xui32 lo = c->Nl + (len << 3);
  if (lo < c->Nl) c->Nh++;
  c->Nh += len >> 29;
  c->Nl = lo;
  unsigned char* buf = reinterpret_cast<unsigned char*>(c->data);
  while (len > 0) {
    xui32 take = 64 - c->num;
    if (take > len) take = len;
    memcpy(buf + c->num, p, take);
    c->num += take;
    p += take;
    len -= take;
    if (c->num == 64) {
      unsigned char blk[64];
      memcpy(blk, buf, 64);
      for (int i = 0; i < 16; ++i) c->data[i] = rdBe32(blk + 4 * i);
      sha1Block(c);
      c->num = 0;
    }
  }
}

void sha1Final(GenSHAstate_st* c, unsigned char* md) {
  unsigned char bits[8];
  xui32 lo = c->Nl, hi = c->Nh;
  for (int i = 0; i < 4; ++i) {
    // Unlike MD5, SHA-1 writes the length with the high word first and each byte big-endian, and
    // the digest below uses the same byte order.
    bits[i] = static_cast<unsigned char>(hi >> (24 - 8 * i));
    bits[4 + i] = static_cast<unsigned char>(lo >> (24 - 8 * i));
  }
  static const unsigned char pad[64] = {0x80};
  xui32 padLen = (c->num < 56) ? (56 - c->num) : (120 - c->num);
  sha1Update(c, pad, padLen);
  sha1Update(c, bits, 8);
  xui32 v[5] = {c->h0, c->h1, c->h2, c->h3, c->h4};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 4; ++j) md[4 * i + j] = static_cast<unsigned char>(v[i] >> (24 - 8 * j));
}

unsigned char g_genMd5Buf[16];
unsigned char g_genSha1Buf[20];

}  // namespace

unsigned char* genMD5(const void* data, xui32 data_len, unsigned char* md) {
  // If md is null, the result goes into a file-level buffer that the next null-md call overwrites.
  unsigned char* out = md ? md : g_genMd5Buf;
  GenMD5state_st c;
  genMD5Init(&c);
  // A null data pointer ignores data_len and produces the digest of empty input.
  if (data != nullptr) genMD5Update(&c, data, data_len);
  genMD5Final(&c, out);
  return out;
}

unsigned char* genSHA1(const void* data, xui32 data_len, unsigned char* md) {
  unsigned char* out = md ? md : g_genSha1Buf;
  GenSHAstate_st c;
  sha1Init(&c);
  if (data != nullptr) sha1Update(&c, static_cast<const unsigned char*>(data), data_len);
  sha1Final(&c, out);
  return out;
}

xui32 genKeyFnSHA1(const void* key, xui32 keyLen, xui32 maxENum) {
  unsigned char* d = genSHA1(key, keyLen, nullptr);
  // Only the first four digest bytes, read little-endian, pick the bucket. They come from the
  // shared static buffer, because genSHA1 is called here with a null md.
  return rdLe32(d) % maxENum;
}
