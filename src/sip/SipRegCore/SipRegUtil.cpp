// Registration utilities: event texts, canonical URIs, the REGISTER's star
// Contact and expiry, header parameter search, the instance UUID and the
// GRUU values.
#include "SipRegUtil.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "SecAES.h"
#include "SecUtil.h"
#include "SipEvt.h"
#include "SipMsgApi.h"
#include "SipRegEntity.h"
#include "SipRegLog.h"
#include "SipUtil.h"

namespace {

// Source tag passed as the first argument of every log line in this file.
const char* const kSrc = "SipRegUtil";

// Plaintext "%d|aor": at most 4 + 1 + 127 characters, so at most 144 bytes
// of ciphertext and 192 characters of token.
constexpr xui32 kMaxPlain = 4 + 1 + SIP_REG_URI_LEN;
// AES-CBC output is the plaintext rounded up to whole 16-byte blocks. The encrypt and decrypt
// paths use the same rounding.
constexpr xui32 kMaxCipher = (kMaxPlain + 15) / 16 * 16;
// A token longer than any this core makes is refused before decoding.
constexpr xui32 kMaxToken = 4 * ((kMaxCipher + 2) / 3);

// Accepts the standard Base64 alphabet plus '='. The token scan in sipRegUtilGetTGruuValue stops
// at the first other character, so the '@' or ';' that follows a token ends it.
bool sBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=';
}

}  // namespace

// Shared by sipRegUtilSetTGruuValue and sipRegUtilGetTGruuValue. Each copies it into a local
// AesBlock before use, so a token made by one can be read by the other only while both use these
// bytes.
const unsigned char SIP_REG_TGRUU_IV[16] = {0x5a, 0x17, 0xc3, 0x08, 0x9e, 0x41, 0xb2, 0x6d,
                                            0x30, 0xf5, 0x8c, 0x27, 0xd9, 0x64, 0x1b, 0xae};

// The top byte of evt selects the family. The two families listed here get their own names, and an
// id that matches no case in its family gets an "unknown_" text. Every other family is handed to
// STR_SipEvt.
const char* STR_SipRegEvt(xui32 evt) {
  switch (evt & 0xFF000000u) {
    case 0x11000000u:
      switch (evt) {
        case sipRegCmdEvt_Unknown:
          return "sipRegCmdEvt_Unknown";
        case sipRegCmdEvt_AcceptBinding:
          return "sipRegCmdEvt_AcceptBinding";
        case sipRegCmdEvt_RejectBinding:
          return "sipRegCmdEvt_RejectBinding";
        case sipRegCmdEvt_ReqAuth:
          return "sipRegCmdEvt_ReqAuth";
        case sipRegCmdEvt_Respond:
          return "sipRegCmdEvt_Respond";
        default:
          return "unknown_SipRegCmdEvt";
      }
    case 0x12000000u:
      switch (evt) {
        case sipRegTimerEvt_Unknown:
          return "sipRegTimerEvt_Unknown";
        case sipRegTimerEvt_Reg_await_expired:
          return "sipRegTimerEvt_Reg_await_expired";
        case sipRegTimerEvt_Refresh_await_expired:
          return "sipRegTimerEvt_Refresh_await_expired";
        default:
          return "unknown_SipRegTimerEvt";
      }
    default:
      return STR_SipEvt(evt);
  }
}

// Decodes uri into a SipUri and re-encodes it canonically, so canUri is written only by the
// encoder. An empty uri, a null canUri and a size of 0 are refused before any parsing.
Boolean sipRegUtilMakeCanonicalUri(const char* uri, char* canUri, xui16 canUriSize) {
  if (uri == nullptr || uri[0] == '\0') {
    SIP_REG_DEB2(kSrc, "%s is NULL or null value", "uri");
    return uFalse;
  }
  if (canUri == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "canUri");
    return uFalse;
  }
  if (canUriSize == 0) {
    SIP_REG_DEB2(kSrc, "%s is zero", "canUriSize");
    return uFalse;
  }
  SipUri su;
  memset(&su, 0, sizeof(su));
  SipRtn rtn = sipMsgDecode2SipUri(uri, static_cast<xui32>(strlen(uri)), &su);
  if (rtn != sipRtn_OK) {
    SIP_REG_MIN(kSrc, "FAIL sipMsgDecode2SipUri(uri:%s rtn:%s)", uri, STR_SipRtn(rtn));
    return uFalse;
  }
  xui32 len = 0;
  rtn = sipMsgEncodeSipUri2Canonical(&su, canUri, canUriSize, &len, uFalse);
  if (rtn != sipRtn_OK) {
    SIP_REG_MIN(kSrc, "FAIL sipMsgEncodeSipUri2Canonical(rtn:%s)", STR_SipRtn(rtn));
    return uFalse;
  }
  return uTrue;
}

Boolean sipRegIsStarContact(SipMsgId msgId) {
  SipContactValue cv;
  memset(&cv, 0, sizeof(cv));
  // Only Contact value 0 is read. A message with no readable Contact gives uFalse, the same answer
  // as a non-star Contact; the MIN line is the only difference.
  if (sipMsgGetValue(msgId, sipMsgPDU_Contact, &cv, sizeof(cv), 0) != sipRtn_OK) {
    SIP_REG_MIN(kSrc, "FAIL sipMsgGetValue(sipMsgPDU_Contact)");
    return uFalse;
  }
  return cv.mSTAR == uTrue ? uTrue : uFalse;
}

int sipRegExpiresHeader(SipMsgId msgId, Boolean* pPresent) {
  // pPresent is cleared first so it reads uFalse on every early return. It is set once the header
  // is found, even if its value then proves unreadable.
  if (pPresent != nullptr) *pPresent = uFalse;
  SipMsgHdrValue hv = {nullptr, 0};
  if (sipMsgGetHdrValue(msgId, "Expires", &hv, 0) != sipRtn_OK || hv.mValue == nullptr) return -1;
  if (pPresent != nullptr) *pPresent = uTrue;
  // Leading digits only; a value beyond int stays at its largest.
  xui32 i = 0;
  while (i < hv.mLength && (hv.mValue[i] == ' ' || hv.mValue[i] == '\t')) ++i;
  // Example: the value " 3600;x" skips the space, reads 3600 and stops at ';'. A value "abc", or
  // one of only blanks, gives -1 with *pPresent uTrue.
  if (i == hv.mLength || hv.mValue[i] < '0' || hv.mValue[i] > '9') return -1;
  long long v = 0;
  for (; i < hv.mLength && hv.mValue[i] >= '0' && hv.mValue[i] <= '9'; ++i) {
    v = v * 10 + (hv.mValue[i] - '0');
    // Clamping at each step keeps v at most INT_MAX before the next multiply, so the long long
    // never overflows; "99999999999" ends as INT_MAX.
    if (v > INT_MAX) v = INT_MAX;
  }
  return static_cast<int>(v);
}

Boolean sipRegDetermineExpires(SipMsgId msgId, int* pExpires) {
  if (pExpires == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pExpires");
    return uFalse;
  }
  // The header is read first only to give value its fallback. The Contact is still required:
  // without a readable Contact the call gives uFalse and leaves *pExpires untouched, even when the
  // header had a number.
  int value = sipRegExpiresHeader(msgId, nullptr);
  if (value >= 0) SIP_REG_DEB3(kSrc, "expires(%d) msgId(0x%lx)", value, msgId);
  SipContactValue cv;
  memset(&cv, 0, sizeof(cv));
  if (sipMsgGetValue(msgId, sipMsgPDU_Contact, &cv, sizeof(cv), 0) != sipRtn_OK) {
    SIP_REG_MIN(kSrc, "FAIL sipMsgGetValue(sipMsgPDU_Contact)");
    return uFalse;
  }
  // A Contact expires parameter overrides the header, except on a star Contact, whose parameter is
  // ignored. With neither, -1 is written and uTrue returned. An unsigned expires above INT_MAX is
  // clamped, so 4294967295 becomes INT_MAX.
  if (cv.mSTAR != uTrue && (cv.bit_mask & SipContactValue_expires_present))
    value = cv.mExpires > static_cast<xui32>(INT_MAX) ? INT_MAX : static_cast<int>(cv.mExpires);
  *pExpires = value;
  SIP_REG_DEB3(kSrc, "expires(%d)", value);
  return uTrue;
}

Boolean sipRegCheckPrmFromHeader(SipMsgId msgId, const char* header, const char* param) {
  if (msgId == 0) {
    SIP_REG_MIN(kSrc, "SipMsgId is invalid");
    return uFalse;
  }
  if (header == nullptr || header[0] == '\0' || param == nullptr || param[0] == '\0') {
    SIP_REG_DEB2(kSrc, "%s is NULL or null value", header == nullptr || header[0] == '\0' ? "header" : "param");
    return uFalse;
  }
  xui32 cnt = 0;
  // A failing count call is treated as no match and is not logged.
  if (sipMsgGetHdrValueCount(msgId, header, &cnt) != sipRtn_OK) return uFalse;
  SIP_REG_DEB3(kSrc, "sipMsgGetHdrValueCount(%s) cnt(%d)", header, static_cast<int>(cnt));
  const xui32 plen = static_cast<xui32>(strlen(param));
  for (xui32 i = 0; i < cnt; ++i) {
    SipMsgHdrValue v = {nullptr, 0};
    // Values that cannot be read are skipped rather than ending the search.
    if (sipMsgGetHdrValue(msgId, header, &v, i) != sipRtn_OK || v.mValue == nullptr) continue;
    // Whole-value match. Because the lengths must agree, "gr" does not match "gruu", and "GR"
    // fails because case counts.
    if (v.mLength == plen && memcmp(v.mValue, param, plen) == 0) {
      SIP_REG_DEB3(kSrc, "tag value(%s) is Found", param);
      return uTrue;
    }
  }
  return uFalse;
}

Boolean sipRegUtilGetSipInsValue(const char* contact, char* buf, xui32 bufSize) {
  if (contact == nullptr || buf == nullptr || bufSize == 0) return uFalse;
  // Only the first "sip.instance", and the first "uuid" after it, are considered.
  const char* ins = strstr(contact, "sip.instance");
  if (ins == nullptr) return uFalse;
  const char* uuid = strstr(ins, "uuid");
  if (uuid == nullptr) return uFalse;
  // After "uuid:" or after the escaped colon "uuid%3A". A "uuid" that ends
  // the text leaves nothing to take.
  const size_t rest = strlen(uuid);
  // Example: "<urn:uuid:abc>" skips 5 past "uuid" to "abc>" and copies "abc"; "uuid%3Aabc>" skips
  // 7 to the same text. When "uuid" ends the text, rest is 4 and skip is 7, so the check below
  // refuses it before start could pass the terminator.
  const size_t skip = uuid[4] == ':' ? 5 : 7;
  if (skip > rest) return uFalse;
  const char* start = uuid + skip;
  const size_t n = strcspn(start, ">");
  // n >= bufSize keeps one byte for the terminator. n is 0 when a '>' or the end of the text comes
  // right after the prefix.
  if (n == 0 || n >= bufSize) return uFalse;
  memcpy(buf, start, n);
  buf[n] = '\0';
  SIP_REG_DEB3(kSrc, "Get UUID(%s) is Found", buf);
  return uTrue;
}

Boolean sipRegUtilSetPGruuValue(const char* aor, const char* uuid, char* pGruu, xui32 pGruuSize) {
  if (aor == nullptr || aor[0] == '\0' || uuid == nullptr || uuid[0] == '\0') {
    SIP_REG_DEB2(kSrc, "%s is NULL or null value", aor == nullptr || aor[0] == '\0' ? "aor" : "uuid");
    return uFalse;
  }
  if (pGruu == nullptr || pGruuSize == 0) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pGruu");
    return uFalse;
  }
  // "%%" writes a literal '%'. So aor "sip:u@h" with uuid "abc" gives
  // pub-gruu="sip:u@h;gr=urn%3Auuid%3Aabc".
  const int n = snprintf(pGruu, pGruuSize, "pub-gruu=\"%s;gr=urn%%3Auuid%%3A%s\"", aor, uuid);
  // A value cut short by the buffer is never returned: the output is emptied and uFalse is given.
  if (n < 0 || static_cast<xui32>(n) >= pGruuSize) {
    pGruu[0] = '\0';
    return uFalse;
  }
  SIP_REG_DEB3(kSrc, "Public GRUU(%s) ", pGruu);
  return uTrue;
}

Boolean sipRegUtilSetTGruuValue(const char* aor, const char* uuid, char* tGruu, xui32 tGruuSize) {
  if (aor == nullptr || aor[0] == '\0' || uuid == nullptr || uuid[0] == '\0') {
    SIP_REG_DEB2(kSrc, "%s is NULL or null value", aor == nullptr || aor[0] == '\0' ? "aor" : "uuid");
    return uFalse;
  }
  if (tGruu == nullptr || tGruuSize == 0) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "tGruu");
    return uFalse;
  }
  // The AES key schedule lives in the entity, so without a running entity no token can be made.
  SipRegEntity* ent = SipRegEntity::sInstance;
  if (ent == nullptr) return uFalse;
  char plain[kMaxPlain + 1];
  // time mod 10000 is 0..9999, at most four digits, and %.*s cuts the AOR to SIP_REG_URI_LEN - 1
  // characters, so the text fits in plain. Because of the number, tokens for the same AOR differ
  // from one second to the next.
  const int plen = snprintf(plain, sizeof(plain), "%d|%.*s", static_cast<int>(time(nullptr) % 10000),
                            static_cast<int>(SIP_REG_URI_LEN - 1), aor);
  if (plen <= 0) return uFalse;
  // snprintf returns the length it wanted to write. The clamp keeps inLen inside plain should that
  // length ever exceed the buffer.
  const xui32 inLen = static_cast<xui32>(plen) < sizeof(plain) ? static_cast<xui32>(plen) : sizeof(plain) - 1;
  unsigned char cipher[kMaxCipher];
  AesBlock iv;
  // secAES receives the working copy, so the shared constant is never changed and every call
  // starts from the same vector.
  memcpy(iv, SIP_REG_TGRUU_IV, sizeof(iv));
  if (secAES(reinterpret_cast<const unsigned char*>(plain), static_cast<xi32>(inLen), ent->mAesKS, 1, &iv, cipher,
             AES_CBC) == nullptr) {
    SIP_REG_MIN(kSrc, "FAIL! secAES Encryption for Temp GRUU");
    return uFalse;
  }
  // Matches the size of the encrypted output. "42|sip:u@h" is 10 bytes, so it fills one 16-byte
  // block, which Base64 turns into 24 characters.
  const xui32 cipherLen = (inLen + 15) / 16 * 16;
  unsigned char token[kMaxToken + 1];
  xui32 tokenLen = 0;
  if (secUtilBase64Encode(cipher, cipherLen, token, &tokenLen) != uTrue) {
    SIP_REG_MIN(kSrc, "FAIL! secUtilBase64Encode for Temp GRUU");
    return uFalse;
  }
  // Everything from '@' on is appended after the token: aor "sip:u@h" gives
  // temp-gruu="sip:tgruu.<token>@h;gr". An AOR without '@' gives "sip:tgruu.<token>;gr".
  const char* host = strchr(aor, '@');
  const int n = snprintf(tGruu, tGruuSize, "temp-gruu=\"sip:tgruu.%s%.*s;gr\"", reinterpret_cast<char*>(token),
                         static_cast<int>(SIP_REG_URI_LEN - 1), host != nullptr ? host : "");
  if (n < 0 || static_cast<xui32>(n) >= tGruuSize) {
    tGruu[0] = '\0';
    return uFalse;
  }
  SIP_REG_DEB3(kSrc, "Temp GRUU(%s) From (%s)", tGruu, plain);
  return uTrue;
}

Boolean sipRegUtilGetTGruuValue(const char* tGruu, char* aor) {
  if (tGruu == nullptr || tGruu[0] == '\0') {
    SIP_REG_DEB2(kSrc, "%s is NULL or null value", "tGruu");
    return uFalse;
  }
  if (aor == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "aor");
    return uFalse;
  }
  SipRegEntity* ent = SipRegEntity::sInstance;
  if (ent == nullptr) return uFalse;
  // The token starts right after the first "tgruu." (6 characters) and runs while the characters
  // are Base64.
  const char* at = strstr(tGruu, "tgruu.");
  size_t tokenLen = 0;
  if (at != nullptr) {
    at += 6;
    while (at[tokenLen] != '\0' && sBase64Char(at[tokenLen])) ++tokenLen;
  }
  if (at == nullptr || tokenLen == 0) {
    SIP_REG_MIN(kSrc, "FAIL! Get STEP1. Base64 String  From Temp GRUU");
    return uFalse;
  }
  // Base64 decodes to fewer bytes than it has characters. Refusing tokens longer than kMaxToken
  // before decoding therefore keeps the decoded bytes inside this buffer.
  unsigned char cipher[kMaxToken];
  xui32 cipherLen = 0;
  // The token comes from the network: only whole blocks of a length this
  // core can have made are decrypted.
  if (tokenLen > kMaxToken ||
      secUtilBase64Decode(reinterpret_cast<const unsigned char*>(at), static_cast<xui32>(tokenLen), cipher,
                          &cipherLen) != uTrue ||
      cipherLen == 0 || cipherLen % 16 != 0 || cipherLen > kMaxCipher) {
    SIP_REG_MIN(kSrc, "FAIL! secUtilBase64Decode From Temp GRUU");
    return uFalse;
  }
  // The entity's schedule is copied before inversion, so the encrypting key used by
  // sipRegUtilSetTGruuValue stays intact.
  AesKS inv = ent->mAesKS;
  secAESInvKey(&inv);
  unsigned char plain[kMaxCipher + 1];
  AesBlock iv;
  memcpy(iv, SIP_REG_TGRUU_IV, sizeof(iv));
  // Uses the same fixed vector and CBC mode as encryption, but with 0 and the inverted schedule
  // where encryption passes 1 and the original.
  if (secAES(cipher, static_cast<xi32>(cipherLen), inv, 0, &iv, plain, AES_CBC) == nullptr) {
    SIP_REG_MIN(kSrc, "FAIL! secAES Decryption From Temp GRUU");
    return uFalse;
  }
  // plain has kMaxCipher + 1 bytes, so the terminator fits even after the largest accepted cipher
  // length. The zero bytes that filled out the last block also end the text.
  plain[cipherLen] = '\0';
  const char* text = reinterpret_cast<const char*>(plain);
  SIP_REG_DEB3(kSrc, "decryptTxt(%s)", text);
  // The first '|' separates the time number from the AOR. "42|sip:u@h" followed by zero bytes
  // yields "sip:u@h".
  const char* bar = strchr(text, '|');
  if (bar == nullptr) {
    SIP_REG_MIN(kSrc, "FAIL! GET AOR From Decrypted TempGruu");
    return uFalse;
  }
  // aor must hold SIP_REG_URI_LEN bytes, and the copy is bounded to that size.
  sipCopyText(aor, SIP_REG_URI_LEN, bar + 1);
  SIP_REG_DEB3(kSrc, "aor(%s) from tGruu(%s)", aor, tGruu);
  return uTrue;
}
