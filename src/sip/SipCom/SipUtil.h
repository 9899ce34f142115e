// Text functions, transport-record normal form, digest nonces and hash
// texts of the SIP stack. All run on the stack's single thread.
//
// Text functions of enums return constant texts with a fixed fallback for
// values outside the enum. STR_SipTpInfo and STR_SipServerInfo write into a
// static buffer of their own (512 bytes) that the next call of the same
// function overwrites.
#ifndef SIPUTIL_H
#define SIPUTIL_H

#include "BkType.h"
#include "SecDigest.h"
#include "SipAuthInfo.h"
#include "SipRtn.h"
#include "SipTpTypes.h"
#include "SipTrsTypes.h"
#include "UType.h"

// HA status of a cluster inside the stack.
enum SipHaStatus : xui32 {
  sipHaStatus_Init = 1,
  sipHaStatus_Active = 2,
  sipHaStatus_Standby = 3,
};

// Texts of results and enums.
const char* STR_SipRtn(SipRtn rtn);  // above 29: MIN line, "Invalid RtnCode"
// Despite its name, the SipRtn of an event-library result (a code, not a text).
SipRtn STR_BkRtn2SipRtn(BkRtn rtn);
const char* STR_SipTpState(SipTpState state);  // fallback "Unkwon State"
const char* STR_SipTrsState(SipTrsState state);
const char* STR_SipTrsEvent(SipTrsEvent event);
const char* STR_SipTrsTimerType(SipTrsTimerType type);
const char* STR_SipUserType(SipUserType type);
const char* STR_SipDigestAlg(SipDigestAlg alg);
const char* STR_SipDigestQop(SipDigestQop qop);
const char* STR_SipHaStatus(SipHaStatus status);  // fallback "Not defined"

// One-line texts of records; null gives "null".
const char* STR_SipTpInfo(const SipTpInfo* pInfo);
const char* STR_SipServerInfo(const SipServerInfo* pInfo);
// One-line text of a credential record into buf (at most buffLen - 1
// characters and a NUL), or into a static 1024-byte buffer when buf is null
// or buffLen 0. A null record, an unknown algorithm or an unknown MD5
// choice give the empty text. Lengths beyond their fields are clamped.
char* STR_SipAuthInfo(const SipAuthInfo* pInfo, char* buf, xui32 buffLen);

// Brings *pInfo into normal form in place: every byte of each host text
// from its NUL up to index 63 is zeroed (index 64 never touched), and an
// address with an empty host becomes type unspec, port 0. Protocol,
// cluster and SigComp flag are kept. Always sipRtn_OK; pInfo must be valid.
SipRtn sipUtilFillTpInfo(SipTpInfo* pInfo);

// ---------------------------------------------------------------------------
// Digest nonces and hash texts. Nonce texts are standard Base64 of
// little-endian blocks, NUL-terminated; on failure nothing is written to
// the outputs.

// hashHex receives 2 * hashLen lowercase digits and a NUL (so it must hold
// 2 * min(hashLen, 256) + 1 bytes); at most 256 bytes are converted.
void sipUtilHash2Hex(const unsigned char* hash, xui16 hashLen, char* hashHex);
// Converts (n + 1) / 2 digit pairs of the text (either case), at most 128
// bytes (256 digits); *hashLen receives the byte count. An odd last digit
// stands for the high half of its byte. hash must hold 128 bytes.
void sipUtilHex2Hash(const char* hashHex, unsigned char* hash, xui16* hashLen);

// 32 hex digits of the MD5 of "%04d%02d%02d%02d%02d%02d%1d%lu" (local time,
// authCnt, key) and a NUL. buffSize below 33: sipRtn_ResourceLimit.
SipRtn sipUtilMake2617Nonce(xui64 key, uint8_t authCnt, char* buff, xui32 buffSize);
// Base64 of authInfo . key (8 bytes) . authCnt. authInfoLen above 180 or a
// text that does not fit buffSize - 1: sipRtn_ResourceLimit.
SipRtn sipUtilMake3310Nonce(xui64 key, const unsigned char* authInfo, xui16 authInfoLen,
                            uint8_t authCnt, char* buff, xui32 buffSize);
// Base64 of seconds (8) . keyLen (2) . key . authCnt. A null key or keyLen 0
// leaves the key bytes out (the length field keeps keyLen). keyLen above
// 370 or a text that does not fit buffSize - 1: sipRtn_ResourceLimit.
SipRtn sipUtilMake2617NonceExt(const unsigned char* keyVal, xui16 keyLen, uint8_t authCnt, char* buff,
                               xui32 buffSize);
// Base64 of authInfo . keyLen (2) . key . authCnt, encoded straight into
// buff. A block above 512 bytes: sipRtn_ResourceLimit; buffSize below
// 4n/3 + 4: sipRtn_InternalErr.
SipRtn sipUtilMake3310NonceExt(const unsigned char* keyVal, xui16 keyLen,
                               const unsigned char* authInfo, xui16 authInfoLen, uint8_t authCnt,
                               char* buff, xui32 buffSize);
// Key of a nonce made by the Ext makers into buff (buffLen bytes) and its
// length into *pKeyLen. Undecodable text, text that could decode beyond 512
// bytes, or a block too short for the key it announces: sipRtn_InternalErr;
// a key longer than buffLen: sipRtn_ResourceLimit.
SipRtn sipUtilGetKeyValFrom2617Nonce(const char* nonce, unsigned char* buff, xui32 buffLen,
                                     xui16* pKeyLen);
SipRtn sipUtilGetKeyValFrom3310Nonce(const char* nonce, xui16 authInfoLen, unsigned char* buff,
                                     xui32 buffLen, xui16* pKeyLen);

// ---------------------------------------------------------------------------
// Digest algorithms across the three enumerations: the credential store's,
// the Authorization header's and the digest engine's. MD5-KT and unknown
// values map to plain MD5, which is how both credential checks compare them.
enum DigestAlg : xui32;
DigestAlg sipUtilGetDigestAlg(SipDigestAlg alg);
SecDigestAlgo sipUtilGetSecDigestAlgo(DigestAlg alg);

#endif  // SIPUTIL_H
