// HTTP Digest values (RFC 2617; AKAv1 of RFC 3310) with a client-side AKA
// nonce check, and the Milenage functions (3GPP TS 35.206) it runs on.
#ifndef SEC_DIGEST_H
#define SEC_DIGEST_H

#include "UType.h"

// Fixed types: a caller may hand in any number, which the functions refuse.
enum SecDigestAlgo : unsigned int {
  secDigestAlgo_MD5 = 1,
  secDigestAlgo_MD5_SESS = 2,
  secDigestAlgo_AKAv1_MD5 = 3,
  secDigestAlgo_AKAv1_MD5_SESS = 4
};

enum SecDigestQoP : unsigned int {
  secDigestQoP_none = 1,
  secDigestQoP_auth = 2,
  secDigestQoP_auth_int = 3
};

typedef unsigned char SecDigestHash[16];  // raw MD5 digest
typedef char SecDigestHashHex[33];        // 32 hex characters and a NUL

// Texts are pointer plus length and need no NUL; a null pointer with
// length 0 is an empty text.
struct SecDigestCalHA1_IN {
  SecDigestAlgo algo;
  const char* userName;
  xui32 userNameLen;
  const char* realm;
  xui32 realmLen;
  const char* passwd;  // for the AKAv1 algorithms: RES, 8 raw bytes
  xui32 passwdLen;
  const char* nonce;   // -sess algorithms only
  xui32 nonceLen;
  const char* cnonce;  // -sess algorithms only
  xui32 cnonceLen;
};

struct SecDigestCalHA2_IN {
  SecDigestAlgo algo;  // logged only
  SecDigestQoP qop;
  const char* method;
  xui32 methodLen;
  const char* uri;
  xui32 uriLen;
  const char* body;    // auth-int only
  xui32 bodyLen;
};

struct SecDigestCal_IN {
  SecDigestAlgo algo;  // logged only
  SecDigestQoP qop;
  SecDigestHashHex ha1;  // first 32 characters used
  SecDigestHashHex ha2;  // first 32 characters used
  const char* nonce;
  xui32 nonceLen;
  char nonceCnt[9];      // 8 hex characters; first 8 used
  const char* cnonce;
  xui32 cnonceLen;
};

// AKA nonce: the first 32 bytes of the Base64-decoded nonce.
typedef unsigned char AKA_RAND[16];
typedef unsigned char AKA_SQN[6];
typedef unsigned char AKA_AMF[2];
typedef unsigned char AKA_MAC[8];
typedef unsigned char AKA_AK[6];
struct AKA_AUTH_t {
  AKA_SQN seq_ak;  // SQN xor AK
  AKA_AMF amf;
  AKA_MAC mac;     // MAC-A
};
struct AKA_NONCE {
  AKA_RAND rand;
  AKA_AUTH_t auth;  // AUTN
};
static_assert(sizeof(AKA_NONCE) == 32, "AKA nonce layout");

// Each calculator writes 32 lower-case hex characters and a NUL into out
// (33 bytes) and returns uTrue, or logs and returns uFalse leaving out alone.
Boolean secDigestCalHA1(SecDigestCalHA1_IN* in, char* out);
Boolean secDigestCalHA2(SecDigestCalHA2_IN* in, char* out);
Boolean secDigestCal(SecDigestCal_IN* in, char* out);
// 16 bytes at hash as 32 hex characters and a NUL, high nibble first.
void secDigestCvtHex(const char* hash, char* hex, Boolean toCapital);
const char* secDigestAlgo2Str(SecDigestAlgo algo);
const char* secDigestQoP2Str(SecDigestQoP qop);
// Client-side check of an AKA nonce (Base64 of RAND || AUTN, at least 44
// characters) under the subscriber key K (16 bytes at passwd). Writes RES
// (8 bytes) into res, also when the network's MAC does not verify.
Boolean secDigestAuthNonce(const char* nonce, xui32 nonceLen, const char* passwd, char* res);

// ---------------------------------------------------------------------------
// Milenage. OP, the operator variant field, is a build-time constant (CMake
// cache variable TORQ_MILENAGE_OP, 16 comma-separated byte values). It is
// defined alone in its own object file, so a test program that defines its
// own `OP` links with that one instead.
extern const unsigned char OP[16];
// The AES-128 key schedule of the last key given (44 words); process-wide.
extern xui32 Ekey[44];

void f1(const unsigned char k[16], const unsigned char rand[16], const unsigned char sqn[6],
        const unsigned char amf[2], unsigned char mac_a[8]);
void f1star(const unsigned char k[16], const unsigned char rand[16],
            const unsigned char sqn[6], const unsigned char amf[2], unsigned char mac_s[8]);
void f2345(const unsigned char k[16], const unsigned char rand[16], unsigned char res[8],
           unsigned char ck[16], unsigned char ik[16], unsigned char ak[6]);
void f5star(const unsigned char k[16], const unsigned char rand[16], unsigned char ak[6]);
// OPc = E[OP] xor OP under the current Ekey.
void ComputeOPc(unsigned char op_c[16]);
void RijndaelKeySchedule(const unsigned char key[16]);
void RijndaelEncrypt(const unsigned char input[16], unsigned char output[16]);

#endif  // SEC_DIGEST_H
