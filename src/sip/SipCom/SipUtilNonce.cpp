// Digest nonces and hash texts. Nonces carry a key (a dialog id, a
// registration key) so that credentials find the context that challenged
// them without a nonce table; the readers take network input, so every
// length they read is checked against what was actually decoded.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "SecMD5.h"
#include "SecUtil.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipUtil";

// Failures log at L_MIN and the finished nonce at L_DEB1, both tagged with kSrc.
#define SIP_NONCE_MIN(...) ULOG(L_MIN, APP, kSrc, __VA_ARGS__)
#define SIP_NONCE_DEB(...) ULOG(L_DEB1, APP, kSrc, __VA_ARGS__)

// Work area of the Ext makers and of the readers.
constexpr xui32 WORK_AREA = 512;
// Work area of the numeric-key makers.
constexpr xui32 SMALL_AREA = 256;
// Largest nonce text whose decoding fits the work area (3 bytes per group).
constexpr size_t READ_MAX_TEXT = WORK_AREA / 3 * 4;

// Logs the missing argument under the calling function's name and gives sipRtn_BadArg, so each
// check in the public functions is one line; sZero does the same for zero values.
SipRtn sNull(const char* fn, const char* what) {
  SIP_NONCE_MIN("<%s> : %s is NULL", fn, what);
  return sipRtn_BadArg;
}
SipRtn sZero(const char* fn, const char* what) {
  SIP_NONCE_MIN("<%s> : %s is zero", fn, what);
  return sipRtn_BadArg;
}

// Writes the low `bytes` bytes of v least significant first, the order sReadKey uses to rebuild
// the 2-byte key length.
void sPutLe(unsigned char* at, xui64 v, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Encodes the block into `area` (which holds 4*ceil(len/3)+1 bytes) and
// copies it into buff when it fits buffSize - 1 characters.
SipRtn sEncodeCopy(const char* fn, const unsigned char* block, xui32 len, unsigned char* area,
                   char* buff, xui32 buffSize) {
  xui32 encLen = 0;
  if (secUtilBase64Encode(block, len, area, &encLen) != uTrue) {
    SIP_NONCE_MIN("<%s> FAIL secUtilBase64Encode(blockLen:%u)", fn, len);
    return sipRtn_InternalErr;
  }
  // One byte of buff stays for the terminator; every caller rejects buffSize 0 first, so buffSize
  // - 1 does not wrap.
  if (encLen > buffSize - 1) {
    SIP_NONCE_MIN("%s] buffSize is too small (nonceLen:%d buffSize:%d)", fn, encLen, buffSize);
    return sipRtn_ResourceLimit;
  }
  memcpy(buff, area, encLen + 1);
  return sipRtn_OK;
}

// Decodes a nonce and copies the key whose 2-byte length sits at `at`.
SipRtn sReadKey(const char* fn, const char* nonce, xui32 at, unsigned char* buff, xui32 buffLen,
                xui16* pKeyLen) {
  // One static area serves both readers, so a decoded block lives only until the next read.
  static unsigned char sArea[WORK_AREA];
  size_t n = strlen(nonce);
  // The text must be a nonzero multiple of 4 characters and at most 680, and 680 characters decode
  // to at most 510 bytes, inside sArea.
  if (n == 0 || n % 4 != 0 || n > READ_MAX_TEXT) {
    SIP_NONCE_MIN("%s] FAIL secUtilBase64Decode(nonce:%.64s) length(%zu)", fn, nonce, n);
    return sipRtn_InternalErr;
  }
  xui32 decLen = 0;
  if (secUtilBase64Decode(reinterpret_cast<const unsigned char*>(nonce), static_cast<xui32>(n),
                          sArea, &decLen) != uTrue) {
    SIP_NONCE_MIN("%s] FAIL secUtilBase64Decode(nonce:%.64s)", fn, nonce);
    return sipRtn_InternalErr;
  }
  // Widened to 64 bits so at + 2 cannot wrap; the 2-byte length itself must lie inside the decoded
  // bytes.
  if (decLen < static_cast<xui64>(at) + 2) {
    SIP_NONCE_MIN("%s] nonce block(%u) too short for its key length at %u", fn, decLen, at);
    return sipRtn_InternalErr;
  }
  xui16 keyLen = static_cast<xui16>(sArea[at] | (sArea[at + 1] << 8));
  // The key must lie wholly inside the block: a 16-byte block from sipUtilMake2617NonceExt with
  // keyLen 5 has its length at 8 and needs decLen of at least 15.
  if (decLen < static_cast<xui64>(at) + 2 + keyLen) {
    SIP_NONCE_MIN("%s] nonce block(%u) too short for its key(%u)", fn, decLen, keyLen);
    return sipRtn_InternalErr;
  }
  if (keyLen > buffLen) {
    SIP_NONCE_MIN("%s] buffSize is too small (keyLen:%d buffLen:%d)", fn, keyLen, buffLen);
    return sipRtn_ResourceLimit;
  }
  memcpy(buff, sArea + at + 2, keyLen);
  *pKeyLen = keyLen;
  return sipRtn_OK;
}

// Any character that is not a hex digit counts as 0.
int sHexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

void sipUtilHash2Hex(const unsigned char* hash, xui16 hashLen, char* hashHex) {
  static const char kDigit[] = "0123456789abcdef";
  // At most 256 bytes become 512 digits, so the NUL goes at 2 * n after the clamp.
  xui32 n = hashLen > 256 ? 256 : hashLen;
  for (xui32 i = 0; i < n; ++i) {
    hashHex[2 * i] = kDigit[hash[i] >> 4];
    hashHex[2 * i + 1] = kDigit[hash[i] & 0x0f];
  }
  hashHex[2 * n] = '\0';
}

void sipUtilHex2Hash(const char* hashHex, unsigned char* hash, xui16* hashLen) {
  size_t n = strnlen(hashHex, 256);
  // Rounds up so an odd last digit still makes a byte: "abc" gives 0xab and 0xc0, hashLen 2.
  xui32 pairs = static_cast<xui32>((n + 1) / 2);
  for (xui32 i = 0; i < pairs; ++i) {
    int hi = sHexVal(hashHex[2 * i]);
    int lo = 2 * i + 1 < n ? sHexVal(hashHex[2 * i + 1]) : 0;
    hash[i] = static_cast<unsigned char>(hi * 16 + lo);
  }
  *hashLen = static_cast<xui16>(pairs);
}

SipRtn sipUtilMake2617Nonce(xui64 key, uint8_t authCnt, char* buff, xui32 buffSize) {
  if (buff == nullptr) return sNull(__func__, "buff");
  if (buffSize == 0) return sZero(__func__, "buffSize");
  // Static text buffer, overwritten by each call.
  static char sData[SMALL_AREA];
  time_t now = time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  // %1d is only a minimum width, so an authCnt of 12 still writes two digits.
  snprintf(sData, sizeof(sData), "%04d%02d%02d%02d%02d%02d%1d%lu", lt.tm_year + 1900,
           lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec, authCnt,
           static_cast<unsigned long>(key));
  unsigned char md[16];
  secMD5(reinterpret_cast<const unsigned char*>(sData), static_cast<xui32>(strlen(sData)), md);
  // 32 hex digits of the 16-byte MD5 and their NUL need 33 bytes.
  if (buffSize < 33) {
    SIP_NONCE_MIN("%s] buffSize(%d) too small", __func__, buffSize);
    return sipRtn_ResourceLimit;
  }
  sipUtilHash2Hex(md, sizeof(md), buff);
  return sipRtn_OK;
}

SipRtn sipUtilMake3310Nonce(xui64 key, const unsigned char* authInfo, xui16 authInfoLen,
                            uint8_t authCnt, char* buff, xui32 buffSize) {
  if (buff == nullptr) return sNull(__func__, "buff");
  if (buffSize == 0) return sZero(__func__, "buffSize");
  if (authInfo == nullptr) return sNull(__func__, "authInfo");
  if (authInfoLen == 0) return sZero(__func__, "authInfoLen");
  // 180 bytes plus the 8-byte key and authCnt make a 189-byte block, whose 252-character Base64
  // text and NUL fit the 256-byte sText.
  if (authInfoLen > 180) {
    SIP_NONCE_MIN("%s] authInfoLen(%u) above 180", __func__, authInfoLen);
    return sipRtn_ResourceLimit;
  }
  static unsigned char sBlock[SMALL_AREA];
  static unsigned char sText[SMALL_AREA];
  memcpy(sBlock, authInfo, authInfoLen);
  // The key follows authInfo least significant byte first, then authCnt as the last byte.
  sPutLe(sBlock + authInfoLen, key, 8);
  sBlock[authInfoLen + 8] = authCnt;
  return sEncodeCopy(__func__, sBlock, authInfoLen + 9u, sText, buff, buffSize);
}

SipRtn sipUtilMake2617NonceExt(const unsigned char* keyVal, xui16 keyLen, uint8_t authCnt, char* buff,
                               xui32 buffSize) {
  if (buff == nullptr) return sNull(__func__, "buff");
  if (buffSize == 0) return sZero(__func__, "buffSize");
  bool withKey = keyVal != nullptr && keyLen != 0;
  // 370 is the largest key whose block, 8 + 2 + 370 + 1 = 381 bytes, encodes to 508 characters and
  // a NUL inside the 512-byte sText.
  if (withKey && keyLen > 370) {
    SIP_NONCE_MIN("%s] keyLen(%u) above 370", __func__, keyLen);
    return sipRtn_ResourceLimit;
  }
  static unsigned char sBlock[WORK_AREA];
  static unsigned char sText[WORK_AREA];
  // The seconds fill bytes 0 to 7, which is why the 2617 reader finds the key length at offset 8.
  sPutLe(sBlock, static_cast<xui64>(time(nullptr)), 8);
  sPutLe(sBlock + 8, keyLen, 2);
  xui32 n = 10;
  if (withKey) {
    memcpy(sBlock + n, keyVal, keyLen);
    n += keyLen;
  }
  sBlock[n++] = authCnt;
  return sEncodeCopy(__func__, sBlock, n, sText, buff, buffSize);
}

SipRtn sipUtilMake3310NonceExt(const unsigned char* keyVal, xui16 keyLen,
                               const unsigned char* authInfo, xui16 authInfoLen, uint8_t authCnt,
                               char* buff, xui32 buffSize) {
  if (buff == nullptr) return sNull(__func__, "buff");
  if (buffSize == 0) return sZero(__func__, "buffSize");
  if (authInfo == nullptr) return sNull(__func__, "authInfo");
  if (authInfoLen == 0) return sZero(__func__, "authInfoLen");
  bool withKey = keyVal != nullptr && keyLen != 0;
  // Summed in 32 bits, so two 16-bit lengths cannot wrap before the check against the 512-byte
  // sBlock.
  xui32 n = authInfoLen + 2u + (withKey ? keyLen : 0u) + 1u;
  if (n > WORK_AREA) {
    SIP_NONCE_MIN("%s] nonce block(%u) above %u bytes", __func__, n, WORK_AREA);
    return sipRtn_ResourceLimit;
  }
  static unsigned char sBlock[WORK_AREA];
  memcpy(sBlock, authInfo, authInfoLen);
  sPutLe(sBlock + authInfoLen, keyLen, 2);
  xui32 at = authInfoLen + 2u;
  if (withKey) {
    memcpy(sBlock + at, keyVal, keyLen);
    at += keyLen;
  }
  sBlock[at] = authCnt;
  // Base64 needs 4 characters per 3 bytes rounded up; for n = 10 it writes 16 characters, and the
  // bound 13 + 4 = 17 leaves room for its NUL.
  if (buffSize < (4 * n) / 3 + 4) {
    SIP_NONCE_MIN("%s] buffSize(%u) too small for block(%u)", __func__, buffSize, n);
    return sipRtn_InternalErr;
  }
  xui32 encLen = 0;
  // The text goes straight into buff with no work area, unlike the other makers.
  if (secUtilBase64Encode(sBlock, n, reinterpret_cast<unsigned char*>(buff), &encLen) != uTrue) {
    SIP_NONCE_MIN("%s] FAIL secUtilBase64Encode(blockLen:%u)", __func__, n);
    return sipRtn_InternalErr;
  }
  SIP_NONCE_DEB("[sipUtilMake3310NonceExt] Nonce(%s)", buff);
  return sipRtn_OK;
}

SipRtn sipUtilGetKeyValFrom2617Nonce(const char* nonce, unsigned char* buff, xui32 buffLen,
                                     xui16* pKeyLen) {
  if (nonce == nullptr) return sNull(__func__, "nonce");
  if (buff == nullptr) return sNull(__func__, "buff");
  if (buffLen == 0) return sZero(__func__, "buffLen");
  if (pKeyLen == nullptr) return sNull(__func__, "pKeyLen");
  // The key length follows the 8-byte seconds field written by sipUtilMake2617NonceExt.
  return sReadKey(__func__, nonce, 8, buff, buffLen, pKeyLen);
}

SipRtn sipUtilGetKeyValFrom3310Nonce(const char* nonce, xui16 authInfoLen, unsigned char* buff,
                                     xui32 buffLen, xui16* pKeyLen) {
  if (nonce == nullptr) return sNull(__func__, "nonce");
  if (authInfoLen == 0) return sZero(__func__, "authInfoLen");
  if (buff == nullptr) return sNull(__func__, "buff");
  if (buffLen == 0) return sZero(__func__, "buffLen");
  if (pKeyLen == nullptr) return sNull(__func__, "pKeyLen");
  // The key length follows authInfoLen bytes of authInfo, so the caller must pass the authInfoLen
  // the nonce was made with; a different one reads the wrong bytes as the length.
  return sReadKey(__func__, nonce, authInfoLen, buff, buffLen, pKeyLen);
}
