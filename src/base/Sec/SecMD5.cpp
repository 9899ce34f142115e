#include "SecMD5.h"

#include <cstring>

namespace {

inline xui32 rotl(xui32 x, int n) { return (x << n) | (x >> (32 - n)); }

inline xui32 load32le(const unsigned char* p) {
  return static_cast<xui32>(p[0]) | (static_cast<xui32>(p[1]) << 8) |
         (static_cast<xui32>(p[2]) << 16) | (static_cast<xui32>(p[3]) << 24);
}

inline void store32le(unsigned char* p, xui32 v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// The pending block lives in c->data as little-endian words; these helpers
// address it byte by byte regardless of the host's byte order.
inline void putPending(MD5state_st* c, xui32 idx, unsigned char b) {
  xui32& w = c->data[idx >> 2];
  const int sh = static_cast<int>((idx & 3) * 8);
  w = (w & ~(0xFFu << sh)) | (static_cast<xui32>(b) << sh);
}

#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
#define MD5_STEP(f, a, b, c, d, x, t, s) \
  (a) = (b) + rotl((a) + f((b), (c), (d)) + (x) + (t), (s))

// One 64-byte block given as 16 little-endian words.
void secMD5block(MD5state_st* c, const xui32* X) {
  xui32 a = c->A, b = c->B, cc = c->C, d = c->D;

  MD5_STEP(MD5_F, a, b, cc, d, X[0], 0xd76aa478, 7);
  MD5_STEP(MD5_F, d, a, b, cc, X[1], 0xe8c7b756, 12);
  MD5_STEP(MD5_F, cc, d, a, b, X[2], 0x242070db, 17);
  MD5_STEP(MD5_F, b, cc, d, a, X[3], 0xc1bdceee, 22);
  MD5_STEP(MD5_F, a, b, cc, d, X[4], 0xf57c0faf, 7);
  MD5_STEP(MD5_F, d, a, b, cc, X[5], 0x4787c62a, 12);
  MD5_STEP(MD5_F, cc, d, a, b, X[6], 0xa8304613, 17);
  MD5_STEP(MD5_F, b, cc, d, a, X[7], 0xfd469501, 22);
  MD5_STEP(MD5_F, a, b, cc, d, X[8], 0x698098d8, 7);
  MD5_STEP(MD5_F, d, a, b, cc, X[9], 0x8b44f7af, 12);
  MD5_STEP(MD5_F, cc, d, a, b, X[10], 0xffff5bb1, 17);
  MD5_STEP(MD5_F, b, cc, d, a, X[11], 0x895cd7be, 22);
  MD5_STEP(MD5_F, a, b, cc, d, X[12], 0x6b901122, 7);
  MD5_STEP(MD5_F, d, a, b, cc, X[13], 0xfd987193, 12);
  MD5_STEP(MD5_F, cc, d, a, b, X[14], 0xa679438e, 17);
  MD5_STEP(MD5_F, b, cc, d, a, X[15], 0x49b40821, 22);

  MD5_STEP(MD5_G, a, b, cc, d, X[1], 0xf61e2562, 5);
  MD5_STEP(MD5_G, d, a, b, cc, X[6], 0xc040b340, 9);
  MD5_STEP(MD5_G, cc, d, a, b, X[11], 0x265e5a51, 14);
  MD5_STEP(MD5_G, b, cc, d, a, X[0], 0xe9b6c7aa, 20);
  MD5_STEP(MD5_G, a, b, cc, d, X[5], 0xd62f105d, 5);
  MD5_STEP(MD5_G, d, a, b, cc, X[10], 0x02441453, 9);
  MD5_STEP(MD5_G, cc, d, a, b, X[15], 0xd8a1e681, 14);
  MD5_STEP(MD5_G, b, cc, d, a, X[4], 0xe7d3fbc8, 20);
  MD5_STEP(MD5_G, a, b, cc, d, X[9], 0x21e1cde6, 5);
  MD5_STEP(MD5_G, d, a, b, cc, X[14], 0xc33707d6, 9);
  MD5_STEP(MD5_G, cc, d, a, b, X[3], 0xf4d50d87, 14);
  MD5_STEP(MD5_G, b, cc, d, a, X[8], 0x455a14ed, 20);
  MD5_STEP(MD5_G, a, b, cc, d, X[13], 0xa9e3e905, 5);
  MD5_STEP(MD5_G, d, a, b, cc, X[2], 0xfcefa3f8, 9);
  MD5_STEP(MD5_G, cc, d, a, b, X[7], 0x676f02d9, 14);
  MD5_STEP(MD5_G, b, cc, d, a, X[12], 0x8d2a4c8a, 20);

  MD5_STEP(MD5_H, a, b, cc, d, X[5], 0xfffa3942, 4);
  MD5_STEP(MD5_H, d, a, b, cc, X[8], 0x8771f681, 11);
  MD5_STEP(MD5_H, cc, d, a, b, X[11], 0x6d9d6122, 16);
  MD5_STEP(MD5_H, b, cc, d, a, X[14], 0xfde5380c, 23);
  MD5_STEP(MD5_H, a, b, cc, d, X[1], 0xa4beea44, 4);
  MD5_STEP(MD5_H, d, a, b, cc, X[4], 0x4bdecfa9, 11);
  MD5_STEP(MD5_H, cc, d, a, b, X[7], 0xf6bb4b60, 16);
  MD5_STEP(MD5_H, b, cc, d, a, X[10], 0xbebfbc70, 23);
  MD5_STEP(MD5_H, a, b, cc, d, X[13], 0x289b7ec6, 4);
  MD5_STEP(MD5_H, d, a, b, cc, X[0], 0xeaa127fa, 11);
  MD5_STEP(MD5_H, cc, d, a, b, X[3], 0xd4ef3085, 16);
  MD5_STEP(MD5_H, b, cc, d, a, X[6], 0x04881d05, 23);
  MD5_STEP(MD5_H, a, b, cc, d, X[9], 0xd9d4d039, 4);
  MD5_STEP(MD5_H, d, a, b, cc, X[12], 0xe6db99e5, 11);
  MD5_STEP(MD5_H, cc, d, a, b, X[15], 0x1fa27cf8, 16);
  MD5_STEP(MD5_H, b, cc, d, a, X[2], 0xc4ac5665, 23);

  MD5_STEP(MD5_I, a, b, cc, d, X[0], 0xf4292244, 6);
  MD5_STEP(MD5_I, d, a, b, cc, X[7], 0x432aff97, 10);
  MD5_STEP(MD5_I, cc, d, a, b, X[14], 0xab9423a7, 15);
  MD5_STEP(MD5_I, b, cc, d, a, X[5], 0xfc93a039, 21);
  MD5_STEP(MD5_I, a, b, cc, d, X[12], 0x655b59c3, 6);
  MD5_STEP(MD5_I, d, a, b, cc, X[3], 0x8f0ccc92, 10);
  MD5_STEP(MD5_I, cc, d, a, b, X[10], 0xffeff47d, 15);
  MD5_STEP(MD5_I, b, cc, d, a, X[1], 0x85845dd1, 21);
  MD5_STEP(MD5_I, a, b, cc, d, X[8], 0x6fa87e4f, 6);
  MD5_STEP(MD5_I, d, a, b, cc, X[15], 0xfe2ce6e0, 10);
  MD5_STEP(MD5_I, cc, d, a, b, X[6], 0xa3014314, 15);
  MD5_STEP(MD5_I, b, cc, d, a, X[13], 0x4e0811a1, 21);
  MD5_STEP(MD5_I, a, b, cc, d, X[4], 0xf7537e82, 6);
  MD5_STEP(MD5_I, d, a, b, cc, X[11], 0xbd3af235, 10);
  MD5_STEP(MD5_I, cc, d, a, b, X[2], 0x2ad7d2bb, 15);
  MD5_STEP(MD5_I, b, cc, d, a, X[9], 0xeb86d391, 21);

  c->A += a;
  c->B += b;
  c->C += cc;
  c->D += d;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

unsigned char g_secMD5Result[16];

}  // namespace

void secMD5Init(MD5state_st* c) {
  std::memset(c, 0, sizeof(*c));
  c->A = 0x67452301;
  c->B = 0xefcdab89;
  c->C = 0x98badcfe;
  c->D = 0x10325476;
}

void secMD5Update(MD5state_st* c, const void* data, xui32 len) {
  if (len == 0) return;
  const unsigned char* p = static_cast<const unsigned char*>(data);

  // Bit count: the low word takes len << 3 with carry into the high word,
  // which also takes the bits shifted out of the low word.
  const xui32 lo = c->Nl + (len << 3);
  if (lo < c->Nl) c->Nh++;
  c->Nh += len >> 29;
  c->Nl = lo;

  xui32 num = static_cast<xui32>(c->num);
  if (num != 0) {
    while (num < 64 && len > 0) {
      putPending(c, num++, *p++);
      len--;
    }
    if (num < 64) {
      c->num = static_cast<xi32>(num);
      return;
    }
    secMD5block(c, c->data);
    num = 0;
  }

  xui32 X[16];
  while (len >= 64) {
    for (int i = 0; i < 16; i++) X[i] = load32le(p + 4 * i);
    secMD5block(c, X);
    p += 64;
    len -= 64;
  }

  for (xui32 i = 0; i < len; i++) putPending(c, num++, p[i]);
  c->num = static_cast<xi32>(num);
}

void secMD5Final(unsigned char* md, MD5state_st* c) {
  xui32 num = static_cast<xui32>(c->num);
  putPending(c, num++, 0x80);
  if (num > 56) {
    while (num < 64) putPending(c, num++, 0);
    secMD5block(c, c->data);
    num = 0;
  }
  while (num < 56) putPending(c, num++, 0);
  c->data[14] = c->Nl;
  c->data[15] = c->Nh;
  secMD5block(c, c->data);
  c->num = 0;

  store32le(md, c->A);
  store32le(md + 4, c->B);
  store32le(md + 8, c->C);
  store32le(md + 12, c->D);
}

unsigned char* secMD5(const unsigned char* data, xui32 data_len, unsigned char* md) {
  if (md == nullptr) md = g_secMD5Result;
  MD5state_st c;
  secMD5Init(&c);
  secMD5Update(&c, data, data_len);
  secMD5Final(md, &c);
  return md;
}
