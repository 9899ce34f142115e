// Credential record of the stack's digest users and its enumerations.
#ifndef SIPAUTHINFO_H
#define SIPAUTHINFO_H

#include <cstdint>

#include "UType.h"

enum SipDigestAlg : xui32 {
  sipDigestAlg_Unknown = 0,
  sipDigestAlg_MD5 = 1,
  sipDigestAlg_MD5_sess = 2,
  sipDigestAlg_AKAv1_MD5 = 3,
  sipDigestAlg_AKAv1_MD5_sess = 4,
  sipDigestAlg_MD5_KT = 5,
  // One past the last algorithm, so a valid code is below 6.
  sipDigestAlg_Max = 6,
};

enum SipDigestQop : xui32 {
  sipDigestQop_None = 0,
  sipDigestQop_Auth = 1,
  sipDigestQop_Auth_int = 2,
  sipDigestQop_Max = 3,
};

struct SipAuthInfo {
  char mPrid[128];  // private user identity
  char mRealm[128];
  SipDigestAlg mAlg;
  // Number of filled entries in mQop, whose two slots bound it at 2.
  uint8_t mQopCnt;
  SipDigestQop mQop[2];
  // The three arms share storage (the AKA vectors, the MD5 secret, and the nonce with its
  // response), so only one is held at a time.
  union {
    struct {
      char mAuthInfo[64];
      xui16 mAuthInfoLen;
      char mXres[40];
      xui16 mXresLen;
      char mIk[20];
      xui16 mIkLen;
      char mCk[20];
      xui16 mCkLen;
    } digestAKA;
    struct {
      uint8_t mChosen;  // 0 password, 1 HA1
      // Password and HA1 overlap, so only the one mChosen names holds text.
      union {
        char mPasswd[41];
        char mHA1[33];
      } u;
    } digestMD5;
    struct {
      char mNonce[128];
      xui16 mNonceLen;
      char mResponse[33];
    } digestMD5KT;
  } u;
};

#endif  // SIPAUTHINFO_H
