/*
 * Implements DES and triple DES (encrypt, decrypt, encrypt with three key schedules) with a CBC
 * driver. The FIPS 46-3 tables are checked with static_assert and turned at compile time into
 * byte-indexed permutation tables and combined S-box/P tables. secDESetKey fills a DesKS with
 * sixteen subkeys, each a pair of words. secDESBlock1 and secDESBlock3 take a block as two words
 * loaded little-endian from its bytes, turn it into halves through the initial permutation, run
 * the rounds and return through the final permutation. secDES and sec3DES check their arguments
 * and pass to the shared cbc function, which does the chaining and calls the block functions.
 */
#include "SecDES.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Source name for the ULOG lines of this file.
const char* const kSrc = "SecDES";

// ---------------------------------------------------------------------------
// FIPS 46-3 tables, bit positions counted from 1 at the most significant bit.

constexpr std::uint8_t kIP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// Permutation P of the S-box output; it is folded into des_SPtrans and not applied separately.
constexpr std::uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23,
                                 26, 5, 18, 31, 10, 2,  8,  24, 14, 32, 27,
                                 3,  9, 19, 13, 30, 6,  22, 11, 4,  25};

// Selects 56 of the 64 key bits; the first 28 entries form C and the last 28 form D in
// secDESetKey.
constexpr std::uint8_t kPC1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// Picks the 48 subkey bits from the 56-bit C||D value, so its entries run from 1 to 56.
constexpr std::uint8_t kPC2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
    26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The left rotations of C and D per round. They sum to 28, so both halves are back at their start
// after 16 rounds.
constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Indexed [box][row][column], with rows 0..3 and columns 0..15.
constexpr std::uint8_t kSBox[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// Every S-box row must be a permutation of 0..15: a typing slip in the
// table above would otherwise go unnoticed until a known-answer test.
constexpr bool sboxRowsArePermutations() {
  // Each value sets its own bit in seen; 0xFFFF means all sixteen values 0..15 occurred, so none
  // was repeated.
  for (int s = 0; s < 8; s++)
    for (int r = 0; r < 4; r++) {
      unsigned seen = 0;
      for (int c = 0; c < 16; c++) seen |= 1u << kSBox[s][r][c];
      if (seen != 0xFFFFu) return false;
    }
  return true;
}
static_assert(sboxRowsArePermutations(), "DES S-box rows are permutations");

template <std::size_t N>
constexpr bool isPermutation(const std::uint8_t (&t)[N], unsigned width) {
  // A 64-bit mask allows widths up to 64. Entries must lie in 1..width and may not repeat; for
  // PC-2 (48 entries out of 56) this proves distinct bits, not a full permutation.
  std::uint64_t seen = 0;
  for (std::size_t i = 0; i < N; i++) {
    if (t[i] < 1 || t[i] > width) return false;
    const std::uint64_t bit = std::uint64_t{1} << (t[i] - 1);
    if (seen & bit) return false;
    seen |= bit;
  }
  return true;
}
static_assert(isPermutation(kIP, 64), "IP is a permutation");
static_assert(isPermutation(kP, 32), "P is a permutation");
static_assert(isPermutation(kPC2, 56), "PC-2 selects distinct bits");

// ---------------------------------------------------------------------------
// Generated lookup tables.

// A bit permutation applied byte by byte: tab[i][v] is the output that input
// byte i holding v contributes. `map[j]` is the input position (1-based, from
// the most significant of inBits) of output bit j+1 (of outBits).
template <std::size_t InBytes>
using PermTab = std::array<std::array<std::uint64_t, 256>, InBytes>;

// For each output bit j, every table entry of the source byte whose value has the source bit set
// gets outBit. Example: kIP[0] is 58, so src is 57, byte 7 and bitInByte 6; every tab[7][v] with v
// & 0x40 gets the top output bit. A permutation then costs one OR per input byte instead of one
// per bit.
template <std::size_t InBytes>
constexpr PermTab<InBytes> makePermTab(const std::uint8_t* map, unsigned outBits) {
  PermTab<InBytes> tab{};
  for (unsigned j = 0; j < outBits; j++) {
    const unsigned src = map[j] - 1u;  // 0-based from the top
    const std::size_t byte = src / 8;
    const unsigned bitInByte = 7u - (src % 8);
    const std::uint64_t outBit = std::uint64_t{1} << (outBits - 1 - j);
    for (unsigned v = 0; v < 256; v++)
      if (v & (1u << bitInByte)) tab[byte][v] |= outBit;
  }
  return tab;
}

// The final permutation is the inverse of the initial one.
constexpr std::array<std::uint8_t, 64> invertIP() {
  // If IP sends input bit kIP[j] to output bit j+1, the inverse sends bit j+1 back to position
  // kIP[j].
  std::array<std::uint8_t, 64> fp{};
  for (unsigned j = 0; j < 64; j++) fp[kIP[j] - 1] = static_cast<std::uint8_t>(j + 1);
  return fp;
}
constexpr std::array<std::uint8_t, 64> kFP = invertIP();

constexpr PermTab<8> kIPTab = makePermTab<8>(kIP, 64);
constexpr PermTab<8> kFPTab = makePermTab<8>(kFP.data(), 64);
// With outBits = 56 the result lands in the low 56 bits of the 64-bit value.
constexpr PermTab<8> kPC1Tab = makePermTab<8>(kPC1, 56);
// Seven input bytes, because PC-2 reads the 56-bit C||D value.
constexpr PermTab<7> kPC2Tab = makePermTab<7>(kPC2, 48);

// des_SPtrans[i][g]: S-box i applied to the 6-bit group g (row from the
// outer bits, column from the inner four), placed at its output nibble and
// sent through the permutation P.
constexpr std::array<std::array<xui32, 64>, 8> makeSPtrans() {
  // Example: g = 33 (binary 100001) gives row ((33>>4)&2)|(33&1) = 3 and column (33>>1)&0xF = 0.
  // The S-box value is put at nibble 28 - 4*i (box 0 at the top) and then moved bit by bit through
  // P.
  std::array<std::array<xui32, 64>, 8> t{};
  for (unsigned i = 0; i < 8; i++)
    for (unsigned g = 0; g < 64; g++) {
      const unsigned row = ((g >> 4) & 2u) | (g & 1u);
      const unsigned col = (g >> 1) & 0xFu;
      const xui32 pre = static_cast<xui32>(kSBox[i][row][col]) << (28 - 4 * i);
      xui32 out = 0;
      for (unsigned j = 0; j < 32; j++)
        if (pre & (0x80000000u >> (kP[j] - 1))) out |= 0x80000000u >> j;
      t[i][g] = out;
    }
  return t;
}
constexpr std::array<std::array<xui32, 64>, 8> des_SPtrans = makeSPtrans();

// Counts the ones in bits 1..7 and sets bit 0 so that the byte has an odd number of ones. Example:
// 0x00 becomes 0x01, and 0x03 becomes 0x02.
constexpr std::array<std::uint8_t, 256> makeOddParity() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned v = 0; v < 256; v++) {
    unsigned ones = 0;
    for (unsigned b = 1; b < 8; b++) ones += (v >> b) & 1u;
    t[v] = static_cast<std::uint8_t>((v & 0xFEu) | ((ones & 1u) ? 0u : 1u));
  }
  return t;
}
constexpr std::array<std::uint8_t, 256> odd_parity = makeOddParity();

// The four weak and twelve semi-weak keys, odd parity in every byte.
constexpr std::uint8_t weak_keys[16][8] = {
    {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01},
    {0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE},
    {0x1F, 0x1F, 0x1F, 0x1F, 0x0E, 0x0E, 0x0E, 0x0E},
    {0xE0, 0xE0, 0xE0, 0xE0, 0xF1, 0xF1, 0xF1, 0xF1},
    {0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE},
    {0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01, 0xFE, 0x01},
    {0x1F, 0xE0, 0x1F, 0xE0, 0x0E, 0xF1, 0x0E, 0xF1},
    {0xE0, 0x1F, 0xE0, 0x1F, 0xF1, 0x0E, 0xF1, 0x0E},
    {0x01, 0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1},
    {0xE0, 0x01, 0xE0, 0x01, 0xF1, 0x01, 0xF1, 0x01},
    {0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E, 0xFE},
    {0xFE, 0x1F, 0xFE, 0x1F, 0xFE, 0x0E, 0xFE, 0x0E},
    {0x01, 0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E},
    {0x1F, 0x01, 0x1F, 0x01, 0x0E, 0x01, 0x0E, 0x01},
    {0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1, 0xFE},
    {0xFE, 0xE0, 0xFE, 0xE0, 0xFE, 0xF1, 0xFE, 0xF1}};

// ---------------------------------------------------------------------------
// Block helpers. Inside the rounds a half is a 32-bit word whose most
// significant bit is bit 1 of FIPS 46-3; the subkey of a round is kept as
// eight 6-bit groups, one per byte (groups 1-4 in the first word, 5-8 in the
// second, first group in the top byte).

inline xui32 rotl32(xui32 x, unsigned n) { return (x << n) | (x >> ((32 - n) & 31)); }
// The mask on the left shift keeps n = 0 from shifting by 32, which C++ leaves undefined.
inline xui32 rotr32(xui32 x, unsigned n) { return (x >> n) | (x << ((32 - n) & 31)); }

// Byte i is taken from bit 56 - 8*i, so byte 0 is the most significant byte of x.
inline std::uint64_t permute8(const PermTab<8>& tab, std::uint64_t x) {
  std::uint64_t r = 0;
  for (unsigned i = 0; i < 8; i++) r |= tab[i][(x >> (56 - 8 * i)) & 0xFF];
  return r;
}

// The cipher function f(R, K) with expansion E folded into rotations.
inline xui32 desF(xui32 r, xui32 k0, xui32 k1) {
  const xui32 e = rotr32(r, 1);  // bit 32 on top, then bits 1..31
  // Each further 4-bit left rotation brings the next overlapping 6-bit group of E to the top:
  // rotl32(e, 4) >> 26 yields bits 4..9. Each group is XORed with its subkey byte and masked to 6
  // bits. The eight results fill disjoint bits after P, so XOR joins them.
  return des_SPtrans[0][((e >> 26) ^ (k0 >> 24)) & 0x3F] ^
         des_SPtrans[1][((rotl32(e, 4) >> 26) ^ (k0 >> 16)) & 0x3F] ^
         des_SPtrans[2][((rotl32(e, 8) >> 26) ^ (k0 >> 8)) & 0x3F] ^
         des_SPtrans[3][((rotl32(e, 12) >> 26) ^ k0) & 0x3F] ^
         des_SPtrans[4][((rotl32(e, 16) >> 26) ^ (k1 >> 24)) & 0x3F] ^
         des_SPtrans[5][((rotl32(e, 20) >> 26) ^ (k1 >> 16)) & 0x3F] ^
         des_SPtrans[6][((rotl32(e, 24) >> 26) ^ (k1 >> 8)) & 0x3F] ^
         des_SPtrans[7][((rotl32(e, 28) >> 26) ^ k1) & 0x3F];
}

// data words (little-endian block bytes) -> 64-bit big-endian block.
inline std::uint64_t wordsToBlock(const xui32 data[2]) {
  // Block byte i is byte i & 3 of word i >> 2 (little-endian), and it is placed so that block byte
  // 0 is the most significant byte.
  std::uint64_t x = 0;
  for (unsigned i = 0; i < 8; i++) {
    const xui32 w = data[i >> 2];
    x = (x << 8) | ((w >> (8 * (i & 3))) & 0xFF);
  }
  return x;
}

// Inverse of wordsToBlock; the words are cleared first because bytes are ORed in.
inline void blockToWords(std::uint64_t x, xui32 data[2]) {
  data[0] = data[1] = 0;
  for (unsigned i = 0; i < 8; i++) {
    const xui32 b = static_cast<xui32>((x >> (56 - 8 * i)) & 0xFF);
    data[i >> 2] |= b << (8 * (i & 3));
  }
}

// p[0] becomes the lowest byte of data[0], the layout that wordsToBlock reads back in byte order.
inline void loadBytes(const unsigned char* p, xui32 data[2]) {
  data[0] = static_cast<xui32>(p[0]) | (static_cast<xui32>(p[1]) << 8) |
            (static_cast<xui32>(p[2]) << 16) | (static_cast<xui32>(p[3]) << 24);
  data[1] = static_cast<xui32>(p[4]) | (static_cast<xui32>(p[5]) << 8) |
            (static_cast<xui32>(p[6]) << 16) | (static_cast<xui32>(p[7]) << 24);
}

inline void storeBytes(const xui32 data[2], unsigned char* p) {
  for (unsigned i = 0; i < 8; i++)
    p[i] = static_cast<unsigned char>(data[i >> 2] >> (8 * (i & 3)));
}

// After this step data[0] holds L0 and data[1] holds R0 as big-endian halves, no longer as
// little-endian bytes; rounds expects this form.
inline void initialPerm(xui32 data[2]) {
  const std::uint64_t y = permute8(kIPTab, wordsToBlock(data));
  data[0] = static_cast<xui32>(y >> 32);
  data[1] = static_cast<xui32>(y);
}

inline void finalPerm(xui32 data[2]) {
  const std::uint64_t x = (static_cast<std::uint64_t>(data[0]) << 32) | data[1];
  blockToWords(permute8(kFPTab, x), data);
}

// Subkey r is held in k[2r] and k[2r+1]. Each pass does two Feistel rounds without swapping the
// halves, so 8 passes give 16 rounds. Decryption starts from k[30],k[31] (round 16), then
// k[28],k[29], and ends with k[0],k[1].
inline void rounds(xui32 data[2], const DesKS& ks, int enc) {
  xui32 l = data[0], r = data[1];
  const xui32* k = ks.ks.mBlockInt;
  if (enc) {
    for (int i = 0; i < 32; i += 4) {
      l ^= desF(r, k[i], k[i + 1]);
      r ^= desF(l, k[i + 2], k[i + 3]);
    }
  } else {
    for (int i = 30; i > 0; i -= 4) {
      l ^= desF(r, k[i], k[i + 1]);
      r ^= desF(l, k[i - 2], k[i - 1]);
    }
  }
  // Preoutput R16 L16: the halves change places after the last round.
  data[0] = r;
  data[1] = l;
}

enum class Flavour { Single, Triple };

// Shared CBC driver of secDES and sec3DES; the arguments are checked.
void cbc(const unsigned char* in, xi32 inLen, const DesKS* ks, Flavour fl, xi32 enc,
         DesBlock* ivec, unsigned char* out, bool updateIv) {
  // Working chaining value; the caller's vector is written only at the end, and only when updateIv
  // is set.
  unsigned char v[8];
  std::memcpy(v, *ivec, 8);
  xui32 d[2];
  // Single uses ks[0] only; Triple reads ks[0..2], so ks must point to three schedules. A
  // direction of 1 encrypts.
  auto crypt = [&](int direction) {
    if (fl == Flavour::Single)
      secDESBlock1(d, ks[0], direction);
    else
      secDESBlock3(d, ks[0], ks[1], ks[2], direction);
  };
  const xi32 whole = inLen / 8;
  const xi32 rest = inLen % 8;
  if (enc) {
    for (xi32 b = 0; b < whole; b++) {
      for (int i = 0; i < 8; i++) v[i] ^= in[8 * b + i];
      loadBytes(v, d);
      crypt(1);
      storeBytes(d, v);
      std::memcpy(out + 8 * b, v, 8);
    }
    if (rest) {
      // Bytes past rest keep the chaining value, which equals XOR with zero padding. A whole
      // 8-byte block is written, so output must hold inLen rounded up to 8.
      for (int i = 0; i < rest; i++) v[i] ^= in[8 * whole + i];
      loadBytes(v, d);
      crypt(1);
      storeBytes(d, v);
      std::memcpy(out + 8 * whole, v, 8);
    }
  } else {
    // Decryption takes whole blocks only (checked by the callers).
    unsigned char x[8];
    unsigned char p[8];
    for (xi32 b = 0; b < whole; b++) {
      std::memcpy(x, in + 8 * b, 8);  // read before out may overwrite it
      loadBytes(x, d);
      crypt(0);
      storeBytes(d, p);
      for (int i = 0; i < 8; i++) out[8 * b + i] = static_cast<unsigned char>(p[i] ^ v[i]);
      // The next chaining value is the ciphertext just read, kept in x because out may already
      // have overwritten in.
      std::memcpy(v, x, 8);
    }
  }
  if (updateIv) std::memcpy(*ivec, v, 8);
}

// Allocation for a null output: inLen rounded up to whole blocks (at least
// one byte, so that an empty input still yields a pointer of our own).
unsigned char* allocOut(xi32 inLen) {
  // Example: an inLen of 13 gives 16 bytes; an inLen of 0 gives 0, so 1 byte is requested.
  const std::size_t n = (static_cast<std::size_t>(inLen) + 7) & ~static_cast<std::size_t>(7);
  return static_cast<unsigned char*>(std::malloc(n ? n : 1));
}

}  // namespace

// ---------------------------------------------------------------------------

void secDESetParity(DesBlock* key) {
  // Each byte keeps its top seven bits, and bit 0 is set to give it odd parity.
  for (int i = 0; i < 8; i++) (*key)[i] = odd_parity[(*key)[i]];
}

// A byte passes only when odd_parity leaves it unchanged, that is when it already has odd parity.
Boolean secDESCheckParity(DesBlock* key) {
  for (int i = 0; i < 8; i++)
    if ((*key)[i] != odd_parity[(*key)[i]]) return uFalse;
  return uTrue;
}

// Exact 8-byte comparison against each of the 16 entries.
Boolean secDESIsWeakKey(DesBlock* key) {
  for (const auto& w : weak_keys)
    if (std::memcmp(w, *key, 8) == 0) return uTrue;
  return uFalse;
}

// key must point to 8 readable bytes. Returns 0 when the schedule is written; returns -1 for bad
// parity or -2 for a weak key, in which case the schedule is not touched. Both checks are made
// only when CheckParity is uTrue.
xi32 secDESetKey(const unsigned char* key, DesKS* schedule, Boolean CheckParity) {
  DesBlock k;
  std::memcpy(k, key, 8);
  if (CheckParity == uTrue) {
    if (!secDESCheckParity(&k)) return -1;
    if (secDESIsWeakKey(&k)) return -2;
  }

  std::uint64_t kx = 0;
  // Key byte 0 becomes the most significant byte, matching the bit numbering of the tables.
  for (int i = 0; i < 8; i++) kx = (kx << 8) | k[i];
  const std::uint64_t cd = permute8(kPC1Tab, kx);  // 56 bits
  // C is the upper 28 of the 56 bits returned by PC-1, and D is the lower 28.
  xui32 c = static_cast<xui32>(cd >> 28) & 0x0FFFFFFF;
  xui32 d = static_cast<xui32>(cd) & 0x0FFFFFFF;

  for (int r = 0; r < 16; r++) {
    const unsigned s = kShifts[r];
    // Rotation left within 28 bits; the mask drops the bits shifted above bit 27.
    c = ((c << s) | (c >> (28 - s))) & 0x0FFFFFFF;
    d = ((d << s) | (d >> (28 - s))) & 0x0FFFFFFF;
    const std::uint64_t in56 = (static_cast<std::uint64_t>(c) << 28) | d;
    std::uint64_t sub = 0;  // 48 bits
    // Byte i of the 56-bit value is taken from bit 48 - 8*i, so byte 0 is its most significant
    // byte.
    for (unsigned i = 0; i < 7; i++) sub |= kPC2Tab[i][(in56 >> (48 - 8 * i)) & 0xFF];
    xui32 w0 = 0, w1 = 0;
    // Splits the 48-bit subkey into eight 6-bit groups, one per byte with the top byte first:
    // groups 1-4 go into w0 and groups 5-8 into w1. Group 1 is sub >> 42.
    for (unsigned g = 0; g < 4; g++) {
      w0 = (w0 << 8) | static_cast<xui32>((sub >> (42 - 6 * g)) & 0x3F);
      w1 = (w1 << 8) | static_cast<xui32>((sub >> (18 - 6 * g)) & 0x3F);
    }
    schedule->ks.mBlockInt[2 * r] = w0;
    schedule->ks.mBlockInt[2 * r + 1] = w1;
  }
  return 0;
}

// One full DES block on words in loadBytes form; a nonzero enc encrypts.
void secDESBlock1(xui32 data[2], DesKS ks, int enc) {
  initialPerm(data);
  rounds(data, ks, enc);
  finalPerm(data);
}

// Runs only the 16 rounds, without IP or FP, so data must already be in half form.
void secDESBlock2(xui32 data[2], DesKS ks, int enc) { rounds(data, ks, enc); }

// IP and FP are applied once around the three round sets, because FP followed by IP between the
// stages would cancel. Encryption runs ks1 forward, ks2 backward and ks3 forward; decryption runs
// the same steps in reverse order.
void secDESBlock3(xui32 data[2], DesKS ks1, DesKS ks2, DesKS ks3, int enc) {
  initialPerm(data);
  if (enc) {
    rounds(data, ks1, 1);
    rounds(data, ks2, 0);
    rounds(data, ks3, 1);
  } else {
    rounds(data, ks3, 0);
    rounds(data, ks2, 1);
    rounds(data, ks1, 0);
  }
  finalPerm(data);
}

unsigned char* secDES(const unsigned char* in, xi32 inLen, DesKS schedule, xi32 enc,
                      DesBlock* ivec, unsigned char* output, DesMode mode) {
  if (in == nullptr) {
    ULOG(L_MIN, APP, kSrc, "Invalid NULL input for secDES");
    return nullptr;
  }
  // Decryption works on whole blocks: a ragged length would make the last
  // block read past the caller's input.
  if (inLen < 0 || (!enc && inLen % 8 != 0)) {
    ULOG(L_MIN, APP, kSrc, "Invalid input inLen for secDES");
    return nullptr;
  }
  unsigned char* allocated = nullptr;
  if (output == nullptr) {
    // When the allocation fails this returns null without a log line.
    allocated = allocOut(inLen);
    if (allocated == nullptr) return nullptr;
    output = allocated;
  }
  // These modes are refused with their own log line, and a buffer allocated above is freed.
  if (mode == DES_ECB || mode == DES_CFB || mode == DES_OFB) {
    ULOG(L_MIN, APP, kSrc, "under construction for secDES");
    std::free(allocated);
    return nullptr;
  }
  if (mode != DES_CBC && mode != DES_CBC_NOT_UPDATE_IV) {
    ULOG(L_MIN, APP, kSrc, "Invalid Mode input for secDES");
    std::free(allocated);
    return nullptr;
  }
  if (ivec == nullptr) {
    ULOG(L_MIN, APP, kSrc, "Invalid NULL input ivec for secDES CBCmode");
    std::free(allocated);
    return nullptr;
  }
  // Passes one schedule; the output is written only by cbc, which updates the vector only for
  // DES_CBC.
  cbc(in, inLen, &schedule, Flavour::Single, enc, ivec, output, mode == DES_CBC);
  return output;
}

unsigned char* sec3DES(const unsigned char* in, xi32 inLen, DesKS ks1, DesKS ks2,
                       DesKS ks3, xi32 enc, DesBlock* ivec, unsigned char* output,
                       DesMode mode) {
  if (in == nullptr) {
    ULOG(L_MIN, APP, kSrc, "Invalid NULL input for sec3DES");
    return nullptr;
  }
  // An empty input is refused here, while secDES accepts it.
  if (inLen <= 0 || (!enc && inLen % 8 != 0)) {
    ULOG(L_MIN, APP, kSrc, "Invalid input inLen for sec3DES");
    return nullptr;
  }
  unsigned char* allocated = nullptr;
  if (output == nullptr) {
    allocated = allocOut(inLen);
    if (allocated == nullptr) return nullptr;
    output = allocated;
  }
  if (mode != DES_EDE_CBC && mode != DES_EDE_CBC_NOT_UPDATE_IV) {
    ULOG(L_MIN, APP, kSrc, "Invalid input mode for sec3DES");
    std::free(allocated);
    return nullptr;
  }
  if (ivec == nullptr) {
    ULOG(L_MIN, APP, kSrc, "Invalid input ivec for sec3DES");
    std::free(allocated);
    return nullptr;
  }
  // Copies the three schedules into one array, because cbc reads them as ks[0], ks[1] and ks[2].
  const DesKS ks[3] = {ks1, ks2, ks3};
  cbc(in, inLen, ks, Flavour::Triple, enc, ivec, output, mode == DES_EDE_CBC);
  return output;
}
