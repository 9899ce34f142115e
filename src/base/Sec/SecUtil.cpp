/*
 * Provides Base64 encoding and decoding and reads one PEM block, decrypting it when its headers
 * ask for it. secUtilPemDecode finds the block with searchPemInfo and decodes the body in
 * 64-character slices through secUtilBase64Decode. For an encrypted block it then asks the
 * callback for a pass phrase, picks a cipher row with searchAlgo, reads the IV, derives the key
 * with genKey and decrypts with pemDecrypt. The ciphertext staging buffer and the pass-phrase
 * buffer and length are file-level statics shared by every call, and the pass phrase is zeroed on
 * every exit after the callback runs.
 */
#include "SecUtil.h"

#include <cstdint>
#include <cstring>

#include "GenUtil.h"
#include "SecDES.h"
#include "SecMD5.h"

namespace {

const char* const kSrc = "SecUtil";

// ---------------------------------------------------------------------------
// Base64 tables.

const char data_bin2ascii[65] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Indexed by the low seven bits of an input byte. Values with bit 0x80 set
// are not Base64: 0xE0 white space, 0xF0 LF, 0xF1 CR, 0xF2 '-', 0xFF other.
constexpr unsigned char B64_WS = 0xE0;
constexpr unsigned char B64_ERROR = 0xFF;

// A constexpr constructor fills the table, so data_ascii2bin is a compile-time constant: every
// slot starts as B64_ERROR, and only the 64 alphabet characters, '=' and the filler characters are
// overwritten.
struct Ascii2Bin {
  unsigned char v[128];
  constexpr Ascii2Bin() : v() {
    for (int i = 0; i < 128; i++) v[i] = B64_ERROR;
    for (int i = 0; i < 26; i++) {
      v['A' + i] = static_cast<unsigned char>(i);
      v['a' + i] = static_cast<unsigned char>(26 + i);
    }
    for (int i = 0; i < 10; i++) v['0' + i] = static_cast<unsigned char>(52 + i);
    at('+') = 62;
    at('/') = 63;
    at('=') = 0;
    at('\t') = B64_WS;
    at(' ') = B64_WS;
    at('\n') = 0xF0;
    at('\r') = 0xF1;
    at('-') = 0xF2;
  }
  constexpr unsigned char& at(char c) { return v[static_cast<unsigned char>(c)]; }
};
constexpr Ascii2Bin data_ascii2bin{};

// Only the low seven bits index the table, so a byte with the top bit set decodes like its 7-bit
// counterpart; for example 0xC1 reads as 'A'.
inline unsigned char conv(unsigned char c) { return data_ascii2bin.v[c & 0x7F]; }
inline bool isWhite(unsigned char c) { return conv(c) == B64_WS; }
// White space, CR, LF and '-' may trail a Base64 block.
inline bool isTrailingFiller(unsigned char c) { return (conv(c) | 0x13) == 0xF3; }
inline bool notBase64(unsigned char v) { return (v & 0x80) != 0; }

// ---------------------------------------------------------------------------
// PEM reader constants and process-wide buffers.

const char binBegin[] = "-----BEGIN ";
const char binBar[] = "-----";
const char binEnd[] = "-----END ";
const char binNewline2[] = "\n\n";
const char binProc_type[] = "Proc-Type: 4,ENCRYPTED";
const char binDek_info[] = "DEK-Info: ";
const char binComma[] = ",";

constexpr xui32 kAlgoDesEde3Cbc = 1;
// The single cipher row: the 12-character name, algorithm code 1, a 24-byte key (three 8-byte DES
// keys) and an 8-byte IV.
const AlgoInfo algoTable[] = {{"DES-EDE3-CBC", 12, kAlgoDesEde3Cbc, 24, 8}};
static_assert(sizeof(AlgoInfo) == 16, "a cipher table row is 16 bytes");

constexpr xui32 kCipherBufSize = 4096;
constexpr xui32 kPasswordSize = 256;
constexpr xui32 kMaxKeyLen = 24;
constexpr xui32 kMaxIvLen = 8;

// Process-wide staging area for the decoded ciphertext of an encrypted block; its 4,096 bytes, not
// the caller's bufLen, limit the size of an encrypted body.
unsigned char cipherBuf[kCipherBufSize];
unsigned char password[kPasswordSize];
// Pass-phrase length written by the callback; -1 means refused, and secUtilPemDecode resets it
// before each callback.
xi32 passwordLen = -1;

void secureClear(void* p, std::size_t n) {
  volatile unsigned char* v = static_cast<volatile unsigned char*>(p);
  while (n--) *v++ = 0;
}

char* hexDump(const void* p, xui32 len) {
  return genUtilGetHexDump(p, len, uFalse);
}

// First occurrence of str (len bytes) lying wholly inside [from, to).
const char* searchStr(const char* from, const char* to, const char* str, std::size_t len) {
  // A null start, an empty or reversed range, or a range shorter than the pattern yields nullptr;
  // otherwise the last possible start is to - len.
  if (from == nullptr || to <= from || static_cast<std::size_t>(to - from) < len)
    return nullptr;
  const char* last = to - len;
  for (const char* p = from; p <= last; p++)
    if (*p == *str && std::memcmp(p, str, len) == 0) return p;
  return nullptr;
}

inline const char* skipSpaceLf(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\n')) p++;
  return p;
}

// Fills info with pointers into in, not copies, so in must outlive info; the memset first leaves
// every field zeroed on each failure path.
Boolean searchPemInfo(const char* in, xui32 inLen, PemInfo* info) {
  const char* end = in + inLen;
  std::memset(info, 0, sizeof(*info));

  const char* begin = searchStr(in, end, binBegin, sizeof(binBegin) - 1);
  if (begin == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "searchPemInfo : begin(-----BEGIN) search fail");
    return uFalse;
  }
  info->start = begin;
  // The label starts right after "-----BEGIN " and runs to the next "-----"; for "-----BEGIN RSA
  // PRIVATE KEY-----" labelLen is 15.
  info->label = begin + sizeof(binBegin) - 1;

  const char* bar = searchStr(info->label, end, binBar, sizeof(binBar) - 1);
  if (bar == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "searchPemInfo : start bar(-----) search fail");
    return uFalse;
  }
  info->labelLen = static_cast<xui32>(bar - info->label);

  const char* p = skipSpaceLf(bar + sizeof(binBar) - 1, end);

  const char* e = searchStr(p, end, binEnd, sizeof(binEnd) - 1);
  if (e == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "searchPemInfo : end(-----END) search fiail");
    return uFalse;
  }
  if (searchStr(e + sizeof(binEnd) - 1, end, binBar, sizeof(binBar) - 1) == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "searchPemInfo : end bar(-----) search fail");
    return uFalse;
  }

  // A blank line (two LFs) before "-----END " separates the headers from the body; without one,
  // the whole span is taken as body and the block as unencrypted.
  const char* nn = searchStr(p, e, binNewline2, sizeof(binNewline2) - 1);
  const char* body;
  if (nn == nullptr) {
    ULOG(L_DEB3, APP, kSrc, "searchPemInfo : Need Only Base64 Decoding");
    info->header = p;
    info->headerLen = 0;
    info->cipher = uFalse;
    body = p;
  } else {
    info->header = p;
    info->headerLen = static_cast<xui32>(nn - p);
    body = nn + sizeof(binNewline2) - 1;

    // Once a header exists, it must hold "Proc-Type: 4,ENCRYPTED", then "DEK-Info: " and a comma,
    // all before the blank line, or the block is rejected.
    const char* pt = searchStr(p, nn, binProc_type, sizeof(binProc_type) - 1);
    if (pt == nullptr) {
      ULOG(L_CRIT, APP, kSrc, "searchPemInfo : (Proc-Type: ) search fail");
      return uFalse;
    }
    const char* r = skipSpaceLf(pt + sizeof(binProc_type) - 1, nn);
    const char* dek = searchStr(r, nn, binDek_info, sizeof(binDek_info) - 1);
    if (dek == nullptr) {
      ULOG(L_CRIT, APP, kSrc, "searchPemInfo : (DEK-Info: ) search fail");
      return uFalse;
    }
    const char* algo = dek + sizeof(binDek_info) - 1;
    const char* comma = searchStr(algo, nn, binComma, sizeof(binComma) - 1);
    if (comma == nullptr) {
      ULOG(L_CRIT, APP, kSrc, "searchPemInfo : Algo(,)IV search fail");
      return uFalse;
    }
    info->algo = algo;
    info->algoLen = static_cast<xui32>(comma - algo);
    info->iv = comma + 1;
    info->cipher = uTrue;
    ULOG(L_DEB3, APP, kSrc, "searchPemInfo : Need Encryption Operation");
  }

  while (body < e && (*body == '\n' || *body == ' ' || *body == '\r')) body++;
  // bodyLen runs up to "-----END ", so it includes embedded and trailing line ends; the Base64
  // decoder drops trailing filler at the end of each slice.
  info->body = body;
  info->bodyLen = static_cast<xui32>(e - body);
  return uTrue;
}

// The table row whose name the DEK-Info name begins with.
const AlgoInfo* searchAlgo(const PemInfo& info) {
  for (const AlgoInfo& row : algoTable)
    if (info.algoLen >= row.binLen && std::memcmp(info.algo, row.bin, row.binLen) == 0)
      return &row;
  return nullptr;
}

int hexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The DEK-Info initial vector is written in hexadecimal, two digits a byte.
bool decodeIv(const PemInfo& info, xui32 ivLen, unsigned char* iv) {
  const char* hdrEnd = info.header + info.headerLen;
  // Needs 2*ivLen characters between iv and the header end; with ivLen 8 that is 16 hex digits,
  // and text "01AB..." gives iv[0]=0x01 and iv[1]=0xAB.
  if (info.iv > hdrEnd || static_cast<xui32>(hdrEnd - info.iv) < 2 * ivLen) return false;
  for (xui32 i = 0; i < ivLen; i++) {
    const int hi = hexVal(info.iv[2 * i]);
    const int lo = hexVal(info.iv[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    iv[i] = static_cast<unsigned char>((hi << 4) | lo);
  }
  return true;
}

// Key derivation of the PEM encryption format: D1 = MD5(pass || salt),
// Di = MD5(Di-1 || pass || salt), key = D1 || D2 || ... cut to the key length.
// The salt is the first 8 bytes of the initial vector. Clears the pass phrase.
void genKey(const AlgoInfo& row, const unsigned char* salt, unsigned char* key) {
  unsigned char d[16];
  xui32 have = 0;
  bool first = true;
  // For a 24-byte key, round one gives D1 (16 bytes) and round two gives D2, of which only n = 24
  // - 16 = 8 bytes are copied.
  while (have < row.keyLen) {
    MD5state_st c;
    secMD5Init(&c);
    if (!first) secMD5Update(&c, d, sizeof(d));
    secMD5Update(&c, password, static_cast<xui32>(passwordLen));
    secMD5Update(&c, salt, 8);
    secMD5Final(d, &c);
    secureClear(&c, sizeof(c));
    const xui32 n = (row.keyLen - have < 16) ? row.keyLen - have : 16;
    std::memcpy(key + have, d, n);
    have += n;
    first = false;
  }
  secureClear(d, sizeof(d));
  // Zeroing the shared pass-phrase buffer here means each decode needs a fresh callback;
  // passwordLen is left unchanged.
  secureClear(password, sizeof(password));
}

Boolean pemDecrypt(const AlgoInfo& row, unsigned char* key, const unsigned char* iv,
                   const unsigned char* in, xui32 inLen, unsigned char* out) {
  if (row.algo != kAlgoDesEde3Cbc) {
    ULOG(L_CRIT, APP, kSrc, "pemDecrypt : unknown algorithm");
    return uFalse;
  }
  DesBlock k[3];
  DesKS ks[3];
  // The 24-byte key is split into three consecutive 8-byte DES keys, and each gets its parity set
  // before its schedule is built.
  for (int i = 0; i < 3; i++) {
    std::memcpy(k[i], key + 8 * i, 8);
    secDESetParity(&k[i]);
  }
  Boolean ok = uTrue;
  if (secDESetKey(k[0], &ks[0], uFalse) != 0) {
    ULOG(L_CRIT, APP, kSrc, "pemDecrypt  : k1 des key set fail");
    ok = uFalse;
  } else if (secDESetKey(k[1], &ks[1], uFalse) != 0) {
    ULOG(L_CRIT, APP, kSrc, "pemDecrypt : k2 des key set fail");
    ok = uFalse;
  } else if (secDESetKey(k[2], &ks[2], uFalse) != 0) {
    ULOG(L_CRIT, APP, kSrc, "pemDecrypt : k3 des key set fail");
    ok = uFalse;
  }
  if (ok) {
    DesBlock ivec;
    std::memcpy(ivec, iv, 8);
    if (sec3DES(in, static_cast<xi32>(inLen), ks[0], ks[1], ks[2], 0, &ivec, out,
                DES_EDE_CBC) == nullptr) {
      ULOG(L_CRIT, APP, kSrc, "pemDecrypt : sec3DES decrypt fail");
      ok = uFalse;
    }
  }
  secureClear(k, sizeof(k));
  secureClear(ks, sizeof(ks));
  return ok;
}

}  // namespace

// ---------------------------------------------------------------------------

Boolean secUtilBase64Encode(const unsigned char* in, xui32 inLen, unsigned char* buf,
                            xui32* enLen) {
  if (in == nullptr || buf == nullptr || enLen == nullptr) {
    ULOG(L_MIN, APP, kSrc, "secUtilBase64Encode : null input");
    return uFalse;
  }
  unsigned char* o = buf;
  xui32 i = 0;
  // Each full 3-byte group packs into 24 bits and gives four 6-bit indices, most significant
  // first.
  for (; i + 3 <= inLen; i += 3) {
    const xui32 v = (static_cast<xui32>(in[i]) << 16) | (static_cast<xui32>(in[i + 1]) << 8) |
                    in[i + 2];
    *o++ = data_bin2ascii[(v >> 18) & 0x3F];
    *o++ = data_bin2ascii[(v >> 12) & 0x3F];
    *o++ = data_bin2ascii[(v >> 6) & 0x3F];
    *o++ = data_bin2ascii[v & 0x3F];
  }
  const xui32 rest = inLen - i;
  // One or two leftover bytes are zero-padded: "Ma" (0x4D 0x61) gives v = 0x4D6100, indices 19, 22
  // and 4, and output "TWE="; a single byte yields two characters and "==".
  if (rest) {
    xui32 v = static_cast<xui32>(in[i]) << 16;
    if (rest == 2) v |= static_cast<xui32>(in[i + 1]) << 8;
    *o++ = data_bin2ascii[(v >> 18) & 0x3F];
    *o++ = data_bin2ascii[(v >> 12) & 0x3F];
    *o++ = (rest == 2) ? data_bin2ascii[(v >> 6) & 0x3F] : '=';
    *o++ = '=';
  }
  *o = '\0';
  *enLen = static_cast<xui32>(o - buf);
  return uTrue;
}

Boolean secUtilBase64Decode(const unsigned char* in, xui32 inLen, unsigned char* buf,
                            xui32* deLen) {
  if (in == nullptr || buf == nullptr || deLen == nullptr) {
    ULOG(L_MIN, APP, kSrc, "secUtilBase64Decode : null input");
    return uFalse;
  }
  while (inLen > 0 && isWhite(*in)) {
    in++;
    inLen--;
  }
  while (inLen > 3 && isTrailingFiller(in[inLen - 1])) inLen--;

  // Nothing left to decode is as wrong as a ragged length: the last-group
  // count below needs four characters.
  if (inLen == 0 || inLen % 4 != 0) {
    ULOG(L_CRIT, APP, kSrc, "secUtilBase64Decode invalid length(%d)", static_cast<int>(inLen));
    return uFalse;
  }

  unsigned char* o = buf;
  // Every 4-character group writes 3 bytes, pad groups included, so buf needs room for 3 * inLen /
  // 4 bytes even when deLen ends smaller.
  for (xui32 i = 0; i < inLen; i += 4) {
    const unsigned char a = conv(in[i]), b = conv(in[i + 1]), c = conv(in[i + 2]),
                        d = conv(in[i + 3]);
    if (notBase64(a) || notBase64(b) || notBase64(c) || notBase64(d)) {
      ULOG(L_CRIT, APP, kSrc,
           "secUtilBase64Decode invalid input(0x%02x 0x%02x 0x%02x 0x%02x) pos(%d)", a, b, c,
           d, static_cast<int>(i + 4));
      return uFalse;
    }
    const xui32 v = (static_cast<xui32>(a) << 18) | (static_cast<xui32>(b) << 12) |
                    (static_cast<xui32>(c) << 6) | d;
    *o++ = static_cast<unsigned char>(v >> 16);
    *o++ = static_cast<unsigned char>(v >> 8);
    *o++ = static_cast<unsigned char>(v);
  }
  xui32 pad = 0;
  // Pad characters are counted only among the last three characters, matched on their low seven
  // bits; "QQ==" decodes to 0x41 0x00 0x00 with pad 2, so deLen = 3*0 + 1 = 1.
  for (xui32 j = inLen - 3; j < inLen; j++)
    if ((in[j] & 0x7F) == '=') pad++;
  *deLen = 3 * (inLen / 4 - 1) + (3 - pad);
  return uTrue;
}

Boolean secUtilPemDecode(const char* in, xui32 inLen, unsigned char* buf, xui32 bufLen,
                         xui32* readLen, PemCallBack callback, void* cbUserPtr) {
  if (in == nullptr || buf == nullptr || readLen == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "secUtilPemDecode : null input");
    return uFalse;
  }
  PemInfo info;
  if (!searchPemInfo(in, inLen, &info)) {
    ULOG(L_CRIT, APP, kSrc, "secUtilPemDecode : searchPemInfo fail");
    return uFalse;
  }

  // A first check of bufLen at 3 bytes per 4 body characters, with the line ends in bodyLen
  // counted as well.
  const xui32 need = (info.bodyLen / 4) * 3;
  if (need > bufLen) {
    ULOG(L_MIN, APP, kSrc, "secUtilPemDecode : buffer short ( %d > %d)", static_cast<int>(need),
         static_cast<int>(bufLen));
    return uFalse;
  }

  // An encrypted body is staged in cipherBuf, which is smaller than many
  // callers' buffers: every slice is checked against the target's capacity.
  unsigned char* target = info.cipher ? cipherBuf : buf;
  const xui32 capacity = info.cipher ? kCipherBufSize : bufLen;
  const char* cur = info.body;
  const char* bodyEnd = info.body + info.bodyLen;
  xui32 written = 0;
  xui32 consumed = 0;
  // The body is decoded 64 characters at a time, and the CR/LF after each slice is skipped;
  // consumed adds the skipped line ends plus 64, so it tracks cur only when each full line holds
  // 64 Base64 characters, as when a 64-character line and its LF advance both by 65.
  while (consumed < info.bodyLen) {
    const xui32 take = (info.bodyLen - consumed < 64) ? info.bodyLen - consumed : 64;
    const xui32 sliceMax = (take / 4) * 3;
    // Checked per slice against the real target, since cipherBuf's 4,096 bytes may be smaller than
    // a bufLen that passed the first check.
    if (written + sliceMax > capacity) {
      ULOG(L_MIN, APP, kSrc, "secUtilPemDecode : buffer short ( %d > %d)",
           static_cast<int>(written + sliceMax), static_cast<int>(capacity));
      return uFalse;
    }
    xui32 n = 0;
    if (!secUtilBase64Decode(reinterpret_cast<const unsigned char*>(cur), take,
                             target + written, &n)) {
      ULOG(L_CRIT, APP, kSrc, "secUtilPemDecode : base64 Decode fail");
      return uFalse;
    }
    written += n;
    cur += take;
    while (cur < bodyEnd && (*cur == '\n' || *cur == '\r')) {
      cur++;
      consumed++;
    }
    consumed += 64;
  }

  if (!info.cipher) {
    *readLen = written;
    return uTrue;
  }

  if (callback == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "secUtilPemDecode : need callback fn");
    return uFalse;
  }
  // The cell is reset for every call, so a callback that writes nothing
  // refuses instead of reusing an earlier caller's length.
  passwordLen = -1;
  callback(password, &passwordLen, cbUserPtr);
  // genKey hashes passwordLen bytes of the 256-byte buffer, so a length above 256 is refused just
  // like -1.
  if (passwordLen < 0 || passwordLen > static_cast<xi32>(kPasswordSize)) {
    ULOG(L_CRIT, APP, kSrc, "secUtilPemDecode : callback fail");
    secureClear(password, sizeof(password));
    return uFalse;
  }

  const AlgoInfo* row = searchAlgo(info);
  if (row == nullptr) {
    ULOG(L_CRIT, APP, kSrc, "secUtilPemDecode : algorithm search fail");
    ULOG(L_DEB3, APP, kSrc, "%s", hexDump(info.algo, info.algoLen));
    secureClear(password, sizeof(password));
    return uFalse;
  }

  unsigned char iv[kMaxIvLen];
  // The row's sizes are checked against the local iv and key arrays before decodeIv and genKey
  // write into them.
  if (row->ivLen > kMaxIvLen || row->keyLen > kMaxKeyLen || !decodeIv(info, row->ivLen, iv)) {
    ULOG(L_CRIT, APP, kSrc, "secUtilPemDecode : iv decode fail");
    secureClear(password, sizeof(password));
    return uFalse;
  }

  unsigned char key[kMaxKeyLen];
  genKey(*row, iv, key);

  // Decrypts the written ciphertext bytes from cipherBuf into buf; the pad check then trims the
  // plaintext length.
  Boolean ok = pemDecrypt(*row, key, iv, cipherBuf, written, buf);
  xui32 plainLen = 0;
  if (ok) {
    // The PKCS #5 pad count must name 1 to 8 bytes that the data holds.
    const xui32 pad = written ? buf[written - 1] : 0;
    // For example, written 48 with a last byte of 0x05 gives plainLen 43; a last byte of 0 or
    // above 8 rejects the block.
    if (pad == 0 || pad > 8 || pad > written) {
      ULOG(L_CRIT, APP, kSrc, "pemDecrypt : invalid pad count(%u) len(%u)", pad, written);
      ok = uFalse;
    } else {
      plainLen = written - pad;
    }
  }
  secureClear(key, sizeof(key));

  if (!ok) {
    ULOG(L_CRIT, APP, kSrc, "secUtilPemDecode : decrypt fail");
    ULOG(L_DEB2, APP, kSrc, "decrypt Info : in 0x%d, len %d",
         static_cast<int>(reinterpret_cast<std::uintptr_t>(cipherBuf)),
         static_cast<int>(written));
    ULOG(L_DEB3, APP, kSrc, "iv : %s", hexDump(iv, row->ivLen));
    ULOG(L_DEB3, APP, kSrc, "algoInfo : binadd, binLen, algo, key, iv");
    ULOG(L_DEB3, APP, kSrc, "%s", hexDump(row, sizeof(AlgoInfo)));
    return uFalse;
  }
  *readLen = plainLen;
  return uTrue;
}
