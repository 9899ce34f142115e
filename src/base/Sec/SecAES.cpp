/*
 * Implements AES encryption and decryption with 32-bit lookup tables that are built at compile
 * time from the S-boxes and field multiplication of SecGF, plus a CBC driver. secAESetKey expands
 * a key into round-key words and a round count in an AesKS. secAESInvKey rewrites that record in
 * place into the decryption form. The block functions and secAES then take the record by value. A
 * decryption schedule must therefore come from secAESetKey followed by secAESInvKey, because
 * decryptBlock walks the round keys forward with the Td tables. State words, keys and tables are
 * all big-endian words.
 */
#include "SecAES.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "SecGF.h"

namespace {

// Source name for the ULOG lines of this file.
const char* const kSrc = "SecAES";

// ---------------------------------------------------------------------------
// Tables generated from the field arithmetic of FIPS-197 at compile time.

using secgf::gmul;
using secgf::kInvSBox;
using secgf::kSBox;

// b0 becomes the most significant byte, the byte order that every table, state word and round key
// here uses.
constexpr xui32 word(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  return (static_cast<xui32>(b0) << 24) | (static_cast<xui32>(b1) << 16) |
         (static_cast<xui32>(b2) << 8) | b3;
}

// Masking the left shift with 31 keeps rotr32(x, 0) from shifting by 32, which C++ leaves
// undefined; with n = 0 it returns x.
constexpr xui32 rotr32(xui32 x, unsigned n) { return (x >> n) | (x << ((32 - n) & 31)); }

using Tab = std::array<xui32, 256>;

// AESTe0: S-box value times the MixColumns column (2, 1, 1, 3); AESTe1..3 are
// the same for the other three row positions (byte rotations).
constexpr Tab makeTe(unsigned rot) {
  Tab t{};
  for (unsigned x = 0; x < 256; x++) {
    const std::uint8_t s = kSBox[x];
    // Rotating right by 8 bits per row position moves each product one byte lane down, so Te1[x]
    // is Te0[x] rotated by 8 and a round can XOR four lookups without further shifting.
    t[x] = rotr32(word(gmul(s, 2), s, s, gmul(s, 3)), 8 * rot);
  }
  return t;
}
// The plain S-box value is repeated in all four lanes, so the last round and subWord can pick any
// lane by masking instead of shifting.
constexpr Tab makeTe4() {
  Tab t{};
  for (unsigned x = 0; x < 256; x++) t[x] = word(kSBox[x], kSBox[x], kSBox[x], kSBox[x]);
  return t;
}
// AESTd0: inverse S-box value times the InvMixColumns column (e, 9, d, b).
constexpr Tab makeTd(unsigned rot) {
  Tab t{};
  for (unsigned x = 0; x < 256; x++) {
    const std::uint8_t s = kInvSBox[x];
    // The same lane rotation as makeTe, applied to the inverse column, gives Td1..Td3.
    t[x] = rotr32(word(gmul(s, 0x0E), gmul(s, 0x09), gmul(s, 0x0D), gmul(s, 0x0B)), 8 * rot);
  }
  return t;
}
// Inverse S-box in all four lanes, masked by lane in the last decryption round.
constexpr Tab makeTd4() {
  Tab t{};
  for (unsigned x = 0; x < 256; x++)
    t[x] = word(kInvSBox[x], kInvSBox[x], kInvSBox[x], kInvSBox[x]);
  return t;
}

constexpr Tab AESTe0 = makeTe(0);
constexpr Tab AESTe1 = makeTe(1);
constexpr Tab AESTe2 = makeTe(2);
constexpr Tab AESTe3 = makeTe(3);
constexpr Tab AESTe4 = makeTe4();
constexpr Tab AESTd0 = makeTd(0);
constexpr Tab AESTd1 = makeTd(1);
constexpr Tab AESTd2 = makeTd(2);
constexpr Tab AESTd3 = makeTd(3);
constexpr Tab AESTd4 = makeTd4();

// Round constants in the top byte, one used per nk words of key expansion; AES-128 uses all ten
// (index 0..9), the longer keys use fewer.
constexpr xui32 AESrcon[10] = {0x01000000, 0x02000000, 0x04000000, 0x08000000,
                               0x10000000, 0x20000000, 0x40000000, 0x80000000,
                               0x1B000000, 0x36000000};

inline xui32 load32be(const unsigned char* p) {
  return (static_cast<xui32>(p[0]) << 24) | (static_cast<xui32>(p[1]) << 16) |
         (static_cast<xui32>(p[2]) << 8) | p[3];
}

inline void store32be(unsigned char* p, xui32 v) {
  p[0] = static_cast<unsigned char>(v >> 24);
  p[1] = static_cast<unsigned char>(v >> 16);
  p[2] = static_cast<unsigned char>(v >> 8);
  p[3] = static_cast<unsigned char>(v);
}

// Substitutes each byte of w through the S-box; each Te4 lookup is masked to the lane its input
// byte came from.
inline xui32 subWord(xui32 w) {
  return (AESTe4[w >> 24] & 0xFF000000) ^ (AESTe4[(w >> 16) & 0xFF] & 0x00FF0000) ^
         (AESTe4[(w >> 8) & 0xFF] & 0x0000FF00) ^ (AESTe4[w & 0xFF] & 0x000000FF);
}

// Only these counts match a key size. Any other value would make the block loops read round keys
// past the 60 words the record holds.
inline bool validRounds(xui32 r) { return r == 10 || r == 12 || r == 14; }

// One initial AddRoundKey, then mRounds - 1 table rounds and a final round, with rk advancing 4
// words per round; with mRounds = 10 this reads words 0..43. All input is loaded before out is
// written, so in and out may be the same block.
void encryptBlock(const unsigned char* in, const AesKS& ks, unsigned char* out) {
  const xui32* rk = ks.ks.mBlock32;
  xui32 s0 = load32be(in) ^ rk[0];
  xui32 s1 = load32be(in + 4) ^ rk[1];
  xui32 s2 = load32be(in + 8) ^ rk[2];
  xui32 s3 = load32be(in + 12) ^ rk[3];
  for (xui32 r = 1; r < ks.mRounds; r++) {
    rk += 4;
    // Taking the top byte of s0, then the next bytes of s1, s2 and s3 is ShiftRows; the four Te
    // lookups combine SubBytes and MixColumns for one output column.
    const xui32 t0 = AESTe0[s0 >> 24] ^ AESTe1[(s1 >> 16) & 0xFF] ^
                     AESTe2[(s2 >> 8) & 0xFF] ^ AESTe3[s3 & 0xFF] ^ rk[0];
    const xui32 t1 = AESTe0[s1 >> 24] ^ AESTe1[(s2 >> 16) & 0xFF] ^
                     AESTe2[(s3 >> 8) & 0xFF] ^ AESTe3[s0 & 0xFF] ^ rk[1];
    const xui32 t2 = AESTe0[s2 >> 24] ^ AESTe1[(s3 >> 16) & 0xFF] ^
                     AESTe2[(s0 >> 8) & 0xFF] ^ AESTe3[s1 & 0xFF] ^ rk[2];
    const xui32 t3 = AESTe0[s3 >> 24] ^ AESTe1[(s0 >> 16) & 0xFF] ^
                     AESTe2[(s1 >> 8) & 0xFF] ^ AESTe3[s2 & 0xFF] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  // The last round has no MixColumns, so each plain S-box byte is masked from Te4 into its lane.
  auto last = [](xui32 a, xui32 b, xui32 c, xui32 d, xui32 k) {
    return (AESTe4[a >> 24] & 0xFF000000) ^ (AESTe4[(b >> 16) & 0xFF] & 0x00FF0000) ^
           (AESTe4[(c >> 8) & 0xFF] & 0x0000FF00) ^ (AESTe4[d & 0xFF] & 0x000000FF) ^ k;
  };
  const xui32 o0 = last(s0, s1, s2, s3, rk[0]);
  const xui32 o1 = last(s1, s2, s3, s0, rk[1]);
  const xui32 o2 = last(s2, s3, s0, s1, rk[2]);
  const xui32 o3 = last(s3, s0, s1, s2, rk[3]);
  store32be(out, o0);
  store32be(out + 4, o1);
  store32be(out + 8, o2);
  store32be(out + 12, o3);
}

// Expects the schedule rewritten by secAESInvKey. The inner rounds take s3 for the second byte,
// the reverse diagonal (InvShiftRows), with the Td tables.
void decryptBlock(const unsigned char* in, const AesKS& ks, unsigned char* out) {
  const xui32* rk = ks.ks.mBlock32;
  xui32 s0 = load32be(in) ^ rk[0];
  xui32 s1 = load32be(in + 4) ^ rk[1];
  xui32 s2 = load32be(in + 8) ^ rk[2];
  xui32 s3 = load32be(in + 12) ^ rk[3];
  for (xui32 r = 1; r < ks.mRounds; r++) {
    rk += 4;
    const xui32 t0 = AESTd0[s0 >> 24] ^ AESTd1[(s3 >> 16) & 0xFF] ^
                     AESTd2[(s2 >> 8) & 0xFF] ^ AESTd3[s1 & 0xFF] ^ rk[0];
    const xui32 t1 = AESTd0[s1 >> 24] ^ AESTd1[(s0 >> 16) & 0xFF] ^
                     AESTd2[(s3 >> 8) & 0xFF] ^ AESTd3[s2 & 0xFF] ^ rk[1];
    const xui32 t2 = AESTd0[s2 >> 24] ^ AESTd1[(s1 >> 16) & 0xFF] ^
                     AESTd2[(s0 >> 8) & 0xFF] ^ AESTd3[s3 & 0xFF] ^ rk[2];
    const xui32 t3 = AESTd0[s3 >> 24] ^ AESTd1[(s2 >> 16) & 0xFF] ^
                     AESTd2[(s1 >> 8) & 0xFF] ^ AESTd3[s0 & 0xFF] ^ rk[3];
    s0 = t0;
    s1 = t1;
    s2 = t2;
    s3 = t3;
  }
  rk += 4;
  // The last round applies only the inverse S-box, through the lane masks of Td4.
  auto last = [](xui32 a, xui32 b, xui32 c, xui32 d, xui32 k) {
    return (AESTd4[a >> 24] & 0xFF000000) ^ (AESTd4[(b >> 16) & 0xFF] & 0x00FF0000) ^
           (AESTd4[(c >> 8) & 0xFF] & 0x0000FF00) ^ (AESTd4[d & 0xFF] & 0x000000FF) ^ k;
  };
  const xui32 o0 = last(s0, s3, s2, s1, rk[0]);
  const xui32 o1 = last(s1, s0, s3, s2, rk[1]);
  const xui32 o2 = last(s2, s1, s0, s3, rk[2]);
  const xui32 o3 = last(s3, s2, s1, s0, rk[3]);
  store32be(out, o0);
  store32be(out + 4, o1);
  store32be(out + 8, o2);
  store32be(out + 12, o3);
}

}  // namespace

// Reads 4*nk key bytes, stores mRounds and writes 4*(nr+1) schedule words.
Boolean secAESetKey(const unsigned char* key, AesKS* schedule, AesKeyLength keyLen) {
  if (key == nullptr || schedule == nullptr) {
    ULOG(L_MIN, APP, kSrc, "secAESetKey invalid input null");
    return uFalse;
  }
  xui32 nk, nr;
  switch (keyLen) {
    case AES_KEY128: nk = 4; nr = 10; break;
    case AES_KEY192: nk = 6; nr = 12; break;
    case AES_KEY256: nk = 8; nr = 14; break;
    default:
      ULOG(L_MIN, APP, kSrc, "secAESetKey invalid Key Length");
      return uFalse;
  }
  xui32* w = schedule->ks.mBlock32;
  schedule->mRounds = nr;
  for (xui32 i = 0; i < nk; i++) w[i] = load32be(key + 4 * i);
  // 44, 52 or 60 words for the three key sizes; the largest fills the 60-word record exactly.
  const xui32 total = 4 * (nr + 1);
  // Example for nk = 4 and i = 4: w3 is rotated one byte left, substituted and XORed with
  // AESrcon[0], and w4 = w0 ^ t. Only 256-bit keys get the extra subWord at the midpoint of each
  // 8-word group.
  for (xui32 i = nk; i < total; i++) {
    xui32 t = w[i - 1];
    if (i % nk == 0)
      t = subWord((t << 8) | (t >> 24)) ^ AESrcon[i / nk - 1];
    else if (nk == 8 && i % 8 == 4)
      t = subWord(t);
    w[i] = w[i - nk] ^ t;
  }
  return uTrue;
}

// Expects an encryption schedule from secAESetKey.
Boolean secAESInvKey(AesKS* schedule) {
  if (schedule == nullptr) return uFalse;
  xui32* rk = schedule->ks.mBlock32;
  const xui32 nr = schedule->mRounds;
  if (nr == 0) return uTrue;  // nothing to convert; the block functions refuse it
  if (nr > 14) return uTrue;  // never index past the 15 round keys the record holds
  // Reverses the order of the round keys in 4-word groups, so that decryptBlock can walk forward.
  // With nr = 10, words 0..3 change places with 40..43, 4..7 with 36..39, and so on until i
  // reaches j at 20, where the middle key stays in place.
  for (xui32 i = 0, j = 4 * nr; i < j; i += 4, j -= 4)
    for (xui32 k = 0; k < 4; k++) {
      const xui32 t = rk[i + k];
      rk[i + k] = rk[j + k];
      rk[j + k] = t;
    }
  // InvMixColumns on the inner round keys: the Td tables hold the inverse
  // S-box, so feeding them S-box values leaves InvMixColumns alone.
  for (xui32 i = 4; i < 4 * nr; i++) {
    const xui32 v = rk[i];
    rk[i] = AESTd0[AESTe4[v >> 24] & 0xFF] ^ AESTd1[AESTe4[(v >> 16) & 0xFF] & 0xFF] ^
            AESTd2[AESTe4[(v >> 8) & 0xFF] & 0xFF] ^ AESTd3[AESTe4[v & 0xFF] & 0xFF];
  }
  return uTrue;
}

// The schedule is copied by value, so checking mRounds here covers the copy that encryptBlock
// reads.
Boolean secAESBlockEncrypt(const unsigned char* in, AesKS schedule, unsigned char* out) {
  if (!validRounds(schedule.mRounds) || in == nullptr || out == nullptr) return uFalse;
  encryptBlock(in, schedule, out);
  return uTrue;
}

Boolean secAESBlockDecrypt(const unsigned char* in, AesKS schedule, unsigned char* out) {
  if (!validRounds(schedule.mRounds) || in == nullptr || out == nullptr) return uFalse;
  decryptBlock(in, schedule, out);
  return uTrue;
}

unsigned char* secAES(const unsigned char* in, xi32 inLen, AesKS schedule, xi32 enc,
                      AesBlock* ivec, unsigned char* out, AesMode mode) {
  if (in == nullptr) {
    ULOG(L_MIN, APP, kSrc, "Invalid NULL input for secAES");
    return nullptr;
  }
  // Decryption works on whole blocks: a ragged length would make the last
  // block read past the caller's input.
  if (inLen < 0 || (!enc && inLen % 16 != 0)) {
    ULOG(L_MIN, APP, kSrc, "Invalid input inLen for secAES");
    return nullptr;
  }
  // Holds only a buffer allocated here, so the failure paths below free that buffer and never the
  // caller's out.
  unsigned char* allocated = nullptr;
  if (out == nullptr) {
    // Rounds up to whole blocks: an inLen of 20 gives 32 bytes. An inLen of 0 gives 0, so 1 byte
    // is requested to still get a pointer.
    const std::size_t n =
        (static_cast<std::size_t>(inLen) + 15) & ~static_cast<std::size_t>(15);
    allocated = static_cast<unsigned char*>(std::malloc(n ? n : 1));
    if (allocated == nullptr) {
      ULOG(L_MIN, APP, kSrc, "secAES malloc fail");
      return nullptr;
    }
    out = allocated;
  }
  if (mode != AES_CBC && mode != AES_CBC_NOT_UPDATE_IV) {
    ULOG(L_MIN, APP, kSrc, "Invalid Mode input for secAES");
    std::free(allocated);
    return nullptr;
  }
  if (ivec == nullptr) {
    ULOG(L_MIN, APP, kSrc, "Invalid NULL input ivec for secAES CBCmode");
    std::free(allocated);
    return nullptr;
  }

  // Working chaining value. The caller's vector is written only at the end, so the early returns
  // leave it as it was.
  unsigned char v[16];
  std::memcpy(v, *ivec, 16);
  const xi32 whole = inLen / 16;
  const xi32 rest = inLen % 16;
  if (enc) {
    for (xi32 b = 0; b < whole; b++) {
      for (int i = 0; i < 16; i++) v[i] ^= in[16 * b + i];
      encryptBlock(v, schedule, v);
      std::memcpy(out + 16 * b, v, 16);
    }
    // Bytes past rest keep the chaining value, which equals XOR with zero padding. A whole 16-byte
    // block is written, so out must hold inLen rounded up to 16.
    if (rest) {
      for (int i = 0; i < rest; i++) v[i] ^= in[16 * whole + i];
      encryptBlock(v, schedule, v);
      std::memcpy(out + 16 * whole, v, 16);
    }
  } else {
    unsigned char x[16];
    unsigned char p[16];
    for (xi32 b = 0; b < whole; b++) {
      std::memcpy(x, in + 16 * b, 16);  // kept before out may overwrite it
      decryptBlock(x, schedule, p);
      for (int i = 0; i < 16; i++) out[16 * b + i] = static_cast<unsigned char>(p[i] ^ v[i]);
      // The next chaining value is the ciphertext block just read, taken from the copy in x
      // because out may already have overwritten in.
      std::memcpy(v, x, 16);
    }
  }
  // Stores the last ciphertext block, so a following call with the same vector continues the
  // chain.
  if (mode == AES_CBC) std::memcpy(*ivec, v, 16);
  return out;
}
