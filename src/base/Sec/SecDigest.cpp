/*
 * Computes HTTP Digest values and runs the client side of an AKA nonce check on Milenage, which is
 * built over a table-driven AES-128. The three calculators chain through hex text: secDigestCalHA1
 * and secDigestCalHA2 each write 32 hex characters, and secDigestCal hashes those as its ha1 and
 * ha2. secDigestAuthNonce decodes RAND and AUTN, runs f2345 for RES and AK, recovers SQN and then
 * checks the network MAC with f1. Each Milenage function first rebuilds the process-wide Ekey from
 * K in milenageStart. ComputeOPc and RijndaelEncrypt always use the schedule built last, so the
 * key schedule must run before either of them.
 */
#include "SecDigest.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "GenUtil.h"
#include "SecMD5.h"
#include "SecGF.h"
#include "SecUtil.h"

namespace {

// Source tag passed to every ULOG in this file.
const char* const kSrc = "SecDigest";

char* hexDump(const void* p, xui32 len) {
  return genUtilGetHexDump(p, len, uFalse);
}

// A text for "%.*s": never a null pointer, even for an empty text.
inline const char* txt(const char* p) { return p ? p : ""; }

// A null pointer is refused only with a non-zero length. Null with 0, and non-null with 0, both
// pass as an empty text.
inline bool badText(const void* p, xui32 len) { return p == nullptr && len != 0; }

// ---------------------------------------------------------------------------
// Rijndael (AES-128) of Milenage on little-endian column words: byte 0 of a
// column is its least significant byte.

using secgf::gmul;
using secgf::kSBox;

// The mask keeps the right shift below 32 when n is 0, so rotl32(w, 0) gives w | w = w.
constexpr xui32 rotl32(xui32 x, unsigned n) { return (x << n) | (x >> ((32 - n) & 31)); }

using Tab4 = std::array<std::array<xui32, 256>, 4>;

// ft_tab[i][x]: S-box value of x through MixColumns, for a byte in row i.
constexpr Tab4 makeFt() {
  Tab4 t{};
  for (unsigned x = 0; x < 256; x++) {
    const std::uint8_t s = kSBox[x];
    // This is the column for a byte in row 0: MixColumns sends s to 2s in row 0, to s in rows 1
    // and 2, and to 3s in row 3. Rotating by 8i bits moves the same pattern to a byte in row i.
    // For x = 0, s = 0x63, so 2s = 0xC6, 3s = 0xA5 and w = 0xA56363C6.
    const xui32 w = static_cast<xui32>(gmul(s, 2)) | (static_cast<xui32>(s) << 8) |
                    (static_cast<xui32>(s) << 16) | (static_cast<xui32>(gmul(s, 3)) << 24);
    for (unsigned i = 0; i < 4; i++) t[i][x] = rotl32(w, 8 * i);
  }
  return t;
}
// fl_tab[i][x]: S-box value of x placed in byte i, for the last round.
constexpr Tab4 makeFl() {
  Tab4 t{};
  for (unsigned x = 0; x < 256; x++)
    for (unsigned i = 0; i < 4; i++) t[i][x] = static_cast<xui32>(kSBox[x]) << (8 * i);
  return t;
}
constexpr Tab4 ft_tab = makeFt();
constexpr Tab4 fl_tab = makeFl();

// One constant per 4-word group of the key expansion. 0x1B follows 0x80 because doubling 0x80
// reduces by the AES polynomial.
constexpr xui32 rnd_con[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1B, 0x36};

// Byte 0 becomes the least significant byte, so b(w, i) reads row i of the column back.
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

inline xui32 b(xui32 w, unsigned i) { return (w >> (8 * i)) & 0xFF; }

// Milenage building blocks (TS 35.206): TEMP = E[RAND xor OPc], and one
// output block E[rot(TEMP xor OPc, r) xor c] xor OPc.
struct MilenageCtx {
  // OPc from ComputeOPc under the current K.
  unsigned char opc[16];
  // TEMP = E[RAND xor OPc], shared by every output block of the same run.
  unsigned char temp[16];
};

void milenageStart(const unsigned char* k, const unsigned char* rand, MilenageCtx* m) {
  // Overwrites the shared Ekey with K's schedule. ComputeOPc and every later RijndaelEncrypt in
  // this run depend on it.
  RijndaelKeySchedule(k);
  ComputeOPc(m->opc);
  unsigned char in[16];
  for (int i = 0; i < 16; i++) in[i] = rand[i] ^ m->opc[i];
  RijndaelEncrypt(in, m->temp);
}

// rotBytes: rotation towards the most significant end in bytes; cLast: the
// last byte of the constant c.
void milenageOut(const MilenageCtx& m, int rotBytes, unsigned char cLast, unsigned char* out) {
  unsigned char in[16];
  // Byte i lands at i - rotBytes, modulo 16. With rotBytes = 4, byte 4 goes to 0 and byte 0 goes
  // to 12, which rotates the 128-bit value 32 bits towards its most significant end.
  for (int i = 0; i < 16; i++) in[(i + 16 - rotBytes) % 16] = m.temp[i] ^ m.opc[i];
  // Each constant c is zero except in its last byte, so only byte 15 changes. For OUT2, c2 = 1
  // flips the low bit of byte 15.
  in[15] ^= cLast;
  RijndaelEncrypt(in, out);
  for (int i = 0; i < 16; i++) out[i] ^= m.opc[i];
}

// OUT1 of f1 and f1*; logs its steps when asked to.
void milenageOut1(const unsigned char* k, const unsigned char* rand, const unsigned char* sqn,
                  const unsigned char* amf, unsigned char* out1, bool trace) {
  MilenageCtx m;
  milenageStart(k, rand, &m);
  if (trace) {
    unsigned char x[16];
    for (int i = 0; i < 16; i++) x[i] = rand[i] ^ m.opc[i];
    ULOG(L_DEB3, APP, kSrc, "op_c : %s", hexDump(m.opc, 16));
    ULOG(L_DEB3, APP, kSrc, "rijndaelInput : %s", hexDump(x, 16));
    ULOG(L_DEB3, APP, kSrc, "temp :%s ", hexDump(m.temp, 16));
  }
  // IN1 is built as SQN || AMF || SQN || AMF. AMF is filled in after the first trace, so that
  // trace shows only the two SQN copies.
  unsigned char in1[16] = {0};
  for (int i = 0; i < 6; i++) {
    in1[i] = sqn[i];
    in1[i + 8] = sqn[i];
  }
  if (trace) ULOG(L_DEB3, APP, kSrc, "in1 : %s", hexDump(in1, 16));
  for (int i = 0; i < 2; i++) {
    in1[i + 6] = amf[i];
    in1[i + 14] = amf[i];
  }
  if (trace) ULOG(L_DEB3, APP, kSrc, "in1 : %s", hexDump(in1, 16));
  unsigned char in[16];
  // Byte i goes to i + 8. For an 8-byte rotation of 16 bytes this equals i - 8, so the direction
  // does not matter.
  for (int i = 0; i < 16; i++) in[(i + 8) % 16] = in1[i] ^ m.opc[i];  // r1 = 64 bits
  if (trace) ULOG(L_DEB3, APP, kSrc, "rijndaelInput : %s", hexDump(in, 16));
  for (int i = 0; i < 16; i++) in[i] ^= m.temp[i];  // c1 is all zero
  if (trace) ULOG(L_DEB3, APP, kSrc, "rijndaelInput : %s", hexDump(in, 16));
  RijndaelEncrypt(in, out1);
  if (trace) ULOG(L_DEB3, APP, kSrc, "out1 : %s", hexDump(out1, 16));
  // The first 8 bytes are MAC-A and the last 8 are MAC-S.
  for (int i = 0; i < 16; i++) out1[i] ^= m.opc[i];
}

// Used only for values outside the enumerations. Each such call overwrites the text returned by
// the one before it.
char g_algoStrBuf[64];
char g_qopStrBuf[64];

}  // namespace

// ---------------------------------------------------------------------------
// Milenage.

xui32 Ekey[44];

// Expands 16 key bytes into 44 words, which form 11 round keys of 4 column words. Word i is word
// i-4 XOR word i-1. When i is a multiple of 4, word i-1 is first rotated, substituted and XORed
// with a round constant.
void RijndaelKeySchedule(const unsigned char key[16]) {
  for (int i = 0; i < 4; i++) Ekey[i] = load32le(key + 4 * i);
  for (int i = 4; i < 44; i++) {
    xui32 t = Ekey[i - 1];
    if (i % 4 == 0) {
      // The first byte of the word is its low byte, so a one-byte left rotation is a right shift
      // by 8: bytes a0 a1 a2 a3 become a1 a2 a3 a0.
      const xui32 r = (t >> 8) | (t << 24);  // RotWord on little-endian bytes
      // fl_tab[i] puts S(byte i) back in byte i. rnd_con index i/4 - 1 runs from 0 at i = 4 to 9
      // at i = 40 and changes only byte 0.
      t = (fl_tab[0][b(r, 0)] | fl_tab[1][b(r, 1)] | fl_tab[2][b(r, 2)] | fl_tab[3][b(r, 3)]) ^
          rnd_con[i / 4 - 1];
    }
    Ekey[i] = Ekey[i - 4] ^ t;
  }
}

// Before the first round, the input is XORed with round key words 0 to 3.
void RijndaelEncrypt(const unsigned char input[16], unsigned char output[16]) {
  xui32 s[4], t[4];
  for (int j = 0; j < 4; j++) s[j] = load32le(input + 4 * j) ^ Ekey[j];
  for (int r = 1; r < 10; r++) {
    // Column j takes row k from column (j + k) mod 4, which is ShiftRows on this layout. It then
    // adds round-key words 4r to 4r+3. Nine such rounds are followed by a last round through
    // fl_tab, without MixColumns, that uses words 40 to 43.
    for (int j = 0; j < 4; j++)
      t[j] = ft_tab[0][b(s[j], 0)] ^ ft_tab[1][b(s[(j + 1) & 3], 1)] ^
             ft_tab[2][b(s[(j + 2) & 3], 2)] ^ ft_tab[3][b(s[(j + 3) & 3], 3)] ^ Ekey[4 * r + j];
    for (int j = 0; j < 4; j++) s[j] = t[j];
  }
  for (int j = 0; j < 4; j++)
    t[j] = fl_tab[0][b(s[j], 0)] ^ fl_tab[1][b(s[(j + 1) & 3], 1)] ^
           fl_tab[2][b(s[(j + 2) & 3], 2)] ^ fl_tab[3][b(s[(j + 3) & 3], 3)] ^ Ekey[40 + j];
  for (int j = 0; j < 4; j++) store32le(output + 4 * j, t[j]);
}

// Uses whatever Ekey holds, so it must follow RijndaelKeySchedule(K).
void ComputeOPc(unsigned char op_c[16]) {
  RijndaelEncrypt(OP, op_c);
  for (int i = 0; i < 16; i++) op_c[i] ^= OP[i];
}

void f1(const unsigned char k[16], const unsigned char rand[16], const unsigned char sqn[6],
        const unsigned char amf[2], unsigned char mac_a[8]) {
  unsigned char out1[16];
  // With trace on, f1 logs its intermediate values. f1star calls the same helper without tracing.
  milenageOut1(k, rand, sqn, amf, out1, true);
  std::memcpy(mac_a, out1, 8);
}

void f1star(const unsigned char k[16], const unsigned char rand[16],
            const unsigned char sqn[6], const unsigned char amf[2], unsigned char mac_s[8]) {
  unsigned char out1[16];
  milenageOut1(k, rand, sqn, amf, out1, false);
  std::memcpy(mac_s, out1 + 8, 8);
}

void f2345(const unsigned char k[16], const unsigned char rand[16], unsigned char res[8],
           unsigned char ck[16], unsigned char ik[16], unsigned char ak[6]) {
  MilenageCtx m;
  milenageStart(k, rand, &m);
  unsigned char out[16];
  milenageOut(m, 0, 1, out);  // OUT2: r2 = 0, c2 = 1
  // RES is the last 8 bytes of OUT2 and AK is its first 6 bytes.
  std::memcpy(res, out + 8, 8);
  std::memcpy(ak, out, 6);
  milenageOut(m, 4, 2, ck);  // OUT3: r3 = 32, c3 = 2
  milenageOut(m, 8, 4, ik);  // OUT4: r4 = 64, c4 = 4
}

void f5star(const unsigned char k[16], const unsigned char rand[16], unsigned char ak[6]) {
  MilenageCtx m;
  milenageStart(k, rand, &m);
  unsigned char out[16];
  // AK for resynchronisation comes from OUT5, a different block from the AK that f2345 returns.
  milenageOut(m, 12, 8, out);  // OUT5: r5 = 96, c5 = 8
  std::memcpy(ak, out, 6);
}

// ---------------------------------------------------------------------------
// Digest.

const char* secDigestAlgo2Str(SecDigestAlgo algo) {
  // There is no default branch. Values outside the enumerators leave the switch and reach the
  // formatted text, so 7 gives "unknown[00000007]".
  switch (algo) {
    case secDigestAlgo_MD5: return "MD5";
    case secDigestAlgo_MD5_SESS: return "MD5-sess";
    case secDigestAlgo_AKAv1_MD5: return "AKAv1-MD5";
    case secDigestAlgo_AKAv1_MD5_SESS: return "AKAv1-MD5-sess";
  }
  std::snprintf(g_algoStrBuf, sizeof(g_algoStrBuf), "unknown[%08x]",
                static_cast<unsigned>(algo));
  return g_algoStrBuf;
}

const char* secDigestQoP2Str(SecDigestQoP qop) {
  switch (qop) {
    case secDigestQoP_none: return "none";
    case secDigestQoP_auth: return "auth";
    case secDigestQoP_auth_int: return "auth-int";
  }
  std::snprintf(g_qopStrBuf, sizeof(g_qopStrBuf), "unknown[%08x]", static_cast<unsigned>(qop));
  return g_qopStrBuf;
}

void secDigestCvtHex(const char* hash, char* hex, Boolean toCapital) {
  // Only uTrue selects capitals; any other value gives lower case.
  const char* digits = toCapital == uTrue ? "0123456789ABCDEF" : "0123456789abcdef";
  for (int i = 0; i < 16; i++) {
    const unsigned char v = static_cast<unsigned char>(hash[i]);
    // High nibble first: the byte 0xA5 becomes "a5".
    hex[2 * i] = digits[v >> 4];
    hex[2 * i + 1] = digits[v & 0xF];
  }
  hex[32] = '\0';
}

Boolean secDigestCalHA1(SecDigestCalHA1_IN* in, char* out) {
  if (in == nullptr) {
    ULOG(L_MIN, APP, kSrc, "secDigestCalHA1 : input is null");
    return uFalse;
  }
  if (badText(in->userName, in->userNameLen)) {
    ULOG(L_MIN, APP, kSrc, "secDigestCalHA1 : invalid in->userName(%p,%u)",
         static_cast<const void*>(in->userName), in->userNameLen);
    return uFalse;
  }
  if (badText(in->realm, in->realmLen)) {
    ULOG(L_MIN, APP, kSrc, "secDigestCalHA1 : invalid in->realm(%p,%u)",
         static_cast<const void*>(in->realm), in->realmLen);
    return uFalse;
  }
  if (badText(in->passwd, in->passwdLen)) {
    ULOG(L_MIN, APP, kSrc, "secDigestCalHA1 : invalid in->passwd(%p,%u)",
         static_cast<const void*>(in->passwd), in->passwdLen);
    return uFalse;
  }
  ULOG(L_DEB0, APP, kSrc, "secDigestCalHA1 : Algo(%s) UserName(%.*s) Realm(%.*s) Passwd(%u:%p)",
       secDigestAlgo2Str(in->algo), static_cast<int>(in->userNameLen), txt(in->userName),
       static_cast<int>(in->realmLen), txt(in->realm), in->passwdLen,
       static_cast<const void*>(in->passwd));

  const bool aka =
      in->algo == secDigestAlgo_AKAv1_MD5 || in->algo == secDigestAlgo_AKAv1_MD5_SESS;
  const xui32 kResLen = 8;
  // For the AKAv1 algorithms the password is the raw 8-byte RES, so any other length is refused.
  if (aka && in->passwdLen != kResLen) {
    ULOG(L_MIN, APP, kSrc, "secDigestAuthNonce : invalid AKAv1 Len(%u) !=(%u)", in->passwdLen,
         kResLen);
    return uFalse;
  }

  SecDigestHash ha1;
  MD5state_st c;
  secMD5Init(&c);
  secMD5Update(&c, in->userName, in->userNameLen);
  secMD5Update(&c, ":", 1);
  secMD5Update(&c, in->realm, in->realmLen);
  secMD5Update(&c, ":", 1);
  secMD5Update(&c, in->passwd, in->passwdLen);
  secMD5Final(ha1, &c);

  // Session variants rehash: HA1 = MD5(hex(MD5(user:realm:passwd)):nonce:cnonce). Nonce and cnonce
  // are checked only on this path.
  if (in->algo == secDigestAlgo_MD5_SESS || in->algo == secDigestAlgo_AKAv1_MD5_SESS) {
    ULOG(L_DEB3, APP, kSrc, "morvell algo is SESS");
    if (badText(in->nonce, in->nonceLen)) {
      ULOG(L_MIN, APP, kSrc, "secDigestCalHA1 : invalid in->nonce(%p,%u)",
           static_cast<const void*>(in->nonce), in->nonceLen);
      return uFalse;
    }
    if (badText(in->cnonce, in->cnonceLen)) {
      ULOG(L_MIN, APP, kSrc, "secDigestCalHA1 : invalid in->cnonce(%p,%u)",
           static_cast<const void*>(in->cnonce), in->cnonceLen);
      return uFalse;
    }
    ULOG(L_DEB3, APP, kSrc, "secDigestCalHA1 : nonce(%.*s) cnonce(%.*s)",
         static_cast<int>(in->nonceLen), txt(in->nonce), static_cast<int>(in->cnonceLen),
         txt(in->cnonce));
    SecDigestHashHex first;
    // The lower-case hex text of the first hash is hashed, not its 16 raw bytes.
    secDigestCvtHex(reinterpret_cast<const char*>(ha1), first, uFalse);
    secMD5Init(&c);
    secMD5Update(&c, first, 32);
    secMD5Update(&c, ":", 1);
    secMD5Update(&c, in->nonce, in->nonceLen);
    secMD5Update(&c, ":", 1);
    secMD5Update(&c, in->cnonce, in->cnonceLen);
    secMD5Final(ha1, &c);
  }

  secDigestCvtHex(reinterpret_cast<const char*>(ha1), out, uFalse);
  ULOG(L_DEB3, APP, kSrc, "HA1 :%s", out);
  return uTrue;
}

Boolean secDigestCalHA2(SecDigestCalHA2_IN* in, char* out) {
  if (in == nullptr) {
    ULOG(L_MIN, APP, kSrc, "secDigestCalHA2 : input is null");
    return uFalse;
  }
  if (badText(in->method, in->methodLen)) {
    ULOG(L_MIN, APP, kSrc, "secDigestCalHA2 : invalid method(%p,%u)",
         static_cast<const void*>(in->method), in->methodLen);
    return uFalse;
  }
  // Unlike the other texts, a non-null uri with length 0 is refused; only a null pointer with
  // length 0 passes as empty.
  if ((in->uri != nullptr && in->uriLen == 0) || badText(in->uri, in->uriLen)) {
    ULOG(L_MIN, APP, kSrc, "secDigestCalHA2 : invalid uri(%p,%u)",
         static_cast<const void*>(in->uri), in->uriLen);
    return uFalse;
  }
  ULOG(L_DEB0, APP, kSrc, "algo(%s) qop(%s) method(%.*s) uri(%.*s)", secDigestAlgo2Str(in->algo),
       secDigestQoP2Str(in->qop), static_cast<int>(in->methodLen), txt(in->method),
       static_cast<int>(in->uriLen), txt(in->uri));

  SecDigestHash ha2;
  MD5state_st c;
  switch (in->qop) {
    // With no qop and with auth, the value is the same: HA2 = MD5(method:uri).
    case secDigestQoP_none:
    case secDigestQoP_auth:
      secMD5Init(&c);
      secMD5Update(&c, in->method, in->methodLen);
      secMD5Update(&c, ":", 1);
      secMD5Update(&c, in->uri, in->uriLen);
      secMD5Final(ha2, &c);
      break;
    case secDigestQoP_auth_int: {
      if (badText(in->body, in->bodyLen)) {
        ULOG(L_MIN, APP, kSrc, "secDigestCalHA2 : auth-int must exist body(%p,%u)",
             static_cast<const void*>(in->body), in->bodyLen);
        return uFalse;
      }
      SecDigestHash hbody;
      SecDigestHashHex hbodyHex;
      // auth-int appends the lower-case hex of MD5(body): HA2 = MD5(method:uri:hex(MD5(body))).
      secMD5(reinterpret_cast<const unsigned char*>(in->body), in->bodyLen, hbody);
      secDigestCvtHex(reinterpret_cast<const char*>(hbody), hbodyHex, uFalse);
      secMD5Init(&c);
      secMD5Update(&c, in->method, in->methodLen);
      secMD5Update(&c, ":", 1);
      secMD5Update(&c, in->uri, in->uriLen);
      secMD5Update(&c, ":", 1);
      secMD5Update(&c, hbodyHex, 32);
      secMD5Final(ha2, &c);
      break;
    }
    default:
      ULOG(L_MIN, APP, kSrc, "secDigestCalHA2 : Unknown qop(%u)", static_cast<unsigned>(in->qop));
      return uFalse;
  }

  secDigestCvtHex(reinterpret_cast<const char*>(ha2), out, uFalse);
  ULOG(L_DEB3, APP, kSrc, "HA2 : %s", out);
  return uTrue;
}

Boolean secDigestCal(SecDigestCal_IN* in, char* out) {
  if (in == nullptr) {
    ULOG(L_MIN, APP, kSrc, "secDigestCal : input is null");
    return uFalse;
  }
  if (badText(in->nonce, in->nonceLen)) {
    ULOG(L_MIN, APP, kSrc, "secDigestCal : invalid nonce(%p,%u)",
         static_cast<const void*>(in->nonce), in->nonceLen);
    return uFalse;
  }
  ULOG(L_DEB0, APP, kSrc, "secDigestCal : ha1(%.32s) ha2(%.32s) algo(%s) qop(%s) nonce(%.*s)",
       in->ha1, in->ha2, secDigestAlgo2Str(in->algo), secDigestQoP2Str(in->qop),
       static_cast<int>(in->nonceLen), txt(in->nonce));

  const char* qopText;
  switch (in->qop) {
    // An empty text gives qopLen 0, and that makes the nonce-count branch below skip.
    case secDigestQoP_none: qopText = ""; break;
    case secDigestQoP_auth: qopText = "auth"; break;
    case secDigestQoP_auth_int: qopText = "auth-int"; break;
    default:
      ULOG(L_MIN, APP, kSrc, "secDigestCal : unknown qop[%u]", static_cast<unsigned>(in->qop));
      return uFalse;
  }
  const xui32 qopLen = static_cast<xui32>(std::strlen(qopText));

  MD5state_st c;
  secMD5Init(&c);
  secMD5Update(&c, in->ha1, 32);
  secMD5Update(&c, ":", 1);
  secMD5Update(&c, in->nonce, in->nonceLen);
  secMD5Update(&c, ":", 1);
  // With a qop, the response is MD5(HA1:nonce:nc:cnonce:qop:HA2). Without one it is
  // MD5(HA1:nonce:HA2), and cnonce is not checked.
  if (qopLen != 0) {
    ULOG(L_DEB3, APP, kSrc, "qop = %d/%s", static_cast<int>(qopLen), qopText);
    if (badText(in->cnonce, in->cnonceLen)) {
      ULOG(L_MIN, APP, kSrc, "secDigestCal : invalid cnonce(%p,%u)",
           static_cast<const void*>(in->cnonce), in->cnonceLen);
      return uFalse;
    }
    ULOG(L_DEB3, APP, kSrc, "secDigestCal : nonceCnt(%.*s), cnonce(%.*s)", 8, in->nonceCnt,
         static_cast<int>(in->cnonceLen), txt(in->cnonce));
    // Exactly the first 8 characters of nonceCnt are hashed, whatever they hold.
    secMD5Update(&c, in->nonceCnt, 8);
    secMD5Update(&c, ":", 1);
    secMD5Update(&c, in->cnonce, in->cnonceLen);
    secMD5Update(&c, ":", 1);
    secMD5Update(&c, qopText, qopLen);
    secMD5Update(&c, ":", 1);
  }
  secMD5Update(&c, in->ha2, 32);
  SecDigestHash resp;
  secMD5Final(resp, &c);
  secDigestCvtHex(reinterpret_cast<const char*>(resp), out, uFalse);
  return uTrue;
}

Boolean secDigestAuthNonce(const char* nonce, xui32 nonceLen, const char* passwd, char* res) {
  const xui32 kMinNonceLen = 44;  // Base64 of RAND (16) and AUTN (16)
  if (nonce == nullptr || passwd == nullptr || res == nullptr) {
    ULOG(L_MIN, APP, kSrc, "secDigestAuthNonce : input is null");
    return uFalse;
  }
  if (nonceLen < kMinNonceLen) {
    ULOG(L_MIN, APP, kSrc, "secDigestAuthNonce : too short nonceLen(%u) < min(%u)", nonceLen,
         kMinNonceLen);
    return uFalse;
  }
  // 44 Base64 characters carry at most 33 bytes, which fit in 34. Padding can leave fewer, and the
  // length check below catches that.
  unsigned char work[34];
  xui32 decLen = 0;
  // Only the first 44 characters are decoded; the rest of the nonce plays no part.
  if (!secUtilBase64Decode(reinterpret_cast<const unsigned char*>(nonce), kMinNonceLen, work,
                           &decLen)) {
    ULOG(L_MIN, APP, kSrc, "secUtilBase64Decode : nonce Fail %s", hexDump(nonce, nonceLen));
    return uFalse;
  }
  // Fewer than 32 bytes would leave part of AUTN unset.
  if (decLen < sizeof(AKA_NONCE)) {
    ULOG(L_MIN, APP, kSrc, "secDigestAuthNonce : too short decoded nonce(%u) < min(%u)", decLen,
         static_cast<xui32>(sizeof(AKA_NONCE)));
    return uFalse;
  }
  AKA_NONCE an;
  std::memcpy(&an, work, sizeof(an));
  ULOG(L_DEB3, APP, kSrc, "rand : %s", hexDump(an.rand, sizeof(an.rand)));
  ULOG(L_DEB3, APP, kSrc, "autn : %s", hexDump(&an.auth, sizeof(an.auth)));

  const unsigned char* k = reinterpret_cast<const unsigned char*>(passwd);
  unsigned char* resOut = reinterpret_cast<unsigned char*>(res);
  unsigned char ck[16], ik[16];
  AKA_AK ak;
  // K is read as 16 raw bytes at passwd. RES goes straight into res before the MAC is checked, so
  // res holds RES on failure too.
  f2345(k, an.rand, resOut, ck, ik, ak);
  // CK and IK are not returned, and they are zeroed before the function leaves.
  std::memset(ck, 0, sizeof(ck));
  std::memset(ik, 0, sizeof(ik));
  ULOG(L_DEB3, APP, kSrc, "ak : %s", hexDump(ak, sizeof(ak)));

  AKA_SQN sqn;
  // AUTN carries SQN xor AK, so XORing with AK gives SQN back.
  for (int i = 0; i < 6; i++) sqn[i] = an.auth.seq_ak[i] ^ ak[i];
  ULOG(L_DEB3, APP, kSrc, "sqn : %s", hexDump(sqn, sizeof(sqn)));

  AKA_MAC xmac;
  f1(k, an.rand, sqn, an.auth.amf, xmac);
  ULOG(L_DEB3, APP, kSrc, "mac : %s", hexDump(xmac, sizeof(xmac)));

  // Authentication succeeds only if the MAC computed from the recovered SQN and AMF equals MAC-A
  // from AUTN, byte for byte.
  if (std::memcmp(xmac, an.auth.mac, sizeof(xmac)) == 0) {
    ULOG(L_DEB3, APP, kSrc, "RES : %s", hexDump(resOut, 8));
    return uTrue;
  }
  ULOG(L_MIN, APP, kSrc, "secDigestAuthNonce : authentication Fail");
  ULOG(L_MIN, APP, kSrc, "RECV : %s", hexDump(an.auth.mac, sizeof(an.auth.mac)));
  ULOG(L_MIN, APP, kSrc, "CALC : %s", hexDump(xmac, sizeof(xmac)));
  return uFalse;
}
