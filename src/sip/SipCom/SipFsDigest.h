// Parse trees of the digest authentication values (SipMsgParser, PDUs 7 and
// 8) and of the name-value parameter that they share with the Content-Type
// value: one node per parameter, in the order of the text.
//
// The shapes are those of SipFsTree.h: `choice` counts from 1, a list is a
// pointer to its first node {next, value}, quoted values are FS_QStr (the
// bytes between the quotes as written, backslashes included, at most 256,
// no NUL), other texts are NUL-terminated arena copies.
#ifndef SIPFSDIGEST_H
#define SIPFSDIGEST_H

#include <cstddef>

#include "SipFsTree.h"

// Quoted parameter values.
typedef FS_QStr FS_Realm;
typedef FS_QStr FS_Domain;
typedef FS_QStr FS_Nonce;
typedef FS_QStr FS_Opaque;
typedef FS_QStr FS_IkPrm;
typedef FS_QStr FS_CkPrm;
typedef FS_QStr FS_DigestUri;
typedef FS_QStr FS_CNonce;
typedef FS_QStr FS_Auts;

enum FS_Stale : xui32 { FS_Stale_true = 0, FS_Stale_false = 1 };

enum FS_BasicAlg : xui32 {
  FS_BasicAlg_MD5 = 0,
  FS_BasicAlg_MD5_sess = 1,
  FS_BasicAlg_AKAv1_MD5 = 2,
  FS_BasicAlg_AKAv1_MD5_sess = 3
};
struct FS_AlgVal {
  xui16 choice;  // 1 mBasicAlg, 2 mOtherAlg
  union {
    FS_BasicAlg mBasicAlg;
    char* mOtherAlg;  // any other algorithm token, as written
  } u;
};
constexpr xui16 FS_AlgVal_mBasicAlg_chosen = 1;
constexpr xui16 FS_AlgVal_mOtherAlg_chosen = 2;
typedef FS_AlgVal FS_Alg;

enum FS_BasicQopVal : xui32 { FS_BasicQopVal_auth = 0, FS_BasicQopVal_auth_int = 1 };
struct FS_QopVal {
  xui16 choice;  // 1 mBasicQopVal, 2 mOtherQopVal
  union {
    FS_BasicQopVal mBasicQopVal;
    char* mOtherQopVal;  // any other qop token, as written
  } u;
};
constexpr xui16 FS_QopVal_mBasicQopVal_chosen = 1;
constexpr xui16 FS_QopVal_mOtherQopVal_chosen = 2;
typedef FS_QopVal FS_MessageQop;
SIP_FS_LIST_NODE(FS_QopValList, FS_QopVal);

// The qop of a challenge: at least one value once decoded (no presence bit).
struct FS_QopOptions {
  FS_QopValList mQopValList;
};

// A generic name=value parameter (digest auth-param, Content-Type parameter).
struct FS_AuthPrm {
  char* mName;   // as written
  xui16 choice;  // 1 mValueToken, 2 mValueQStr
  union {
    char* mValueToken;
    FS_QStr mValueQStr;
  } u;
};
constexpr xui16 FS_AuthPrm_mValueToken_chosen = 1;
constexpr xui16 FS_AuthPrm_mValueQStr_chosen = 2;
SIP_FS_LIST_NODE(FS_AuthPrmList, FS_AuthPrm);

// ---------------------------------------------------------------------------
// PDU 7: one challenge (the parameters after "Digest").

struct FS_DigCln {
  xui16 choice;
  union {
    FS_Realm mRealm;              // 1
    FS_Domain mDomain;            // 2
    FS_Nonce mNonce;              // 3
    FS_Opaque mOpaque;            // 4
    FS_Stale mStale;              // 5
    FS_Alg mAlg;                  // 6
    FS_QopOptions mQopOptions;    // 7
    FS_IkPrm mIkPrm;              // 8
    FS_CkPrm mCkPrm;              // 9
    FS_AuthPrm mAuthPrm;          // 10 any other parameter
  } u;
};
constexpr xui16 FS_DigCln_mRealm_chosen = 1;
constexpr xui16 FS_DigCln_mDomain_chosen = 2;
constexpr xui16 FS_DigCln_mNonce_chosen = 3;
constexpr xui16 FS_DigCln_mOpaque_chosen = 4;
constexpr xui16 FS_DigCln_mStale_chosen = 5;
constexpr xui16 FS_DigCln_mAlg_chosen = 6;
constexpr xui16 FS_DigCln_mQopOptions_chosen = 7;
constexpr xui16 FS_DigCln_mIkPrm_chosen = 8;
constexpr xui16 FS_DigCln_mCkPrm_chosen = 9;
constexpr xui16 FS_DigCln_mAuthPrm_chosen = 10;
// The PDU value is the pointer to the first node.
SIP_FS_LIST_NODE(FS_DigestChallenge, FS_DigCln);

// ---------------------------------------------------------------------------
// PDU 8: one credential.

enum FS_Protected : xui32 { FS_Protected_yes = 0, FS_Protected_no = 1 };
struct FS_IntegrityProtected {
  FS_Protected mProtected;
};

struct FS_DigResp {
  xui16 choice;
  union {
    char* mUserName;                           // 1 without quotes
    FS_Realm mRealm;                           // 2
    FS_Nonce mNonce;                           // 3
    FS_DigestUri mDigestUri;                   // 4 (not parsed)
    char* mDResp;                              // 5 32 lower-case hex digits
    FS_Alg mAlg;                               // 6
    FS_CNonce mCNonce;                         // 7
    FS_Opaque mOpaque;                         // 8
    FS_MessageQop mMessageQop;                 // 9
    char* mNonceCount;                         // 10 8 lower-case hex digits
    FS_IntegrityProtected mIntegrityProtected; // 11
    FS_AuthPrm mAuthPrm;                       // 12 any other parameter
    FS_Auts mAuts;                             // 13
  } u;
};
constexpr xui16 FS_DigResp_mUserName_chosen = 1;
constexpr xui16 FS_DigResp_mRealm_chosen = 2;
constexpr xui16 FS_DigResp_mNonce_chosen = 3;
constexpr xui16 FS_DigResp_mDigestUri_chosen = 4;
constexpr xui16 FS_DigResp_mDResp_chosen = 5;
constexpr xui16 FS_DigResp_mAlg_chosen = 6;
constexpr xui16 FS_DigResp_mCNonce_chosen = 7;
constexpr xui16 FS_DigResp_mOpaque_chosen = 8;
constexpr xui16 FS_DigResp_mMessageQop_chosen = 9;
constexpr xui16 FS_DigResp_mNonceCount_chosen = 10;
constexpr xui16 FS_DigResp_mIntegrityProtected_chosen = 11;
constexpr xui16 FS_DigResp_mAuthPrm_chosen = 12;
constexpr xui16 FS_DigResp_mAuts_chosen = 13;
SIP_FS_LIST_NODE(FS_DigestCredential, FS_DigResp);

// Pointer cells at multiples of 8 (see SipFsTree.h).
#define SIP_FS_CELL8(T, m) \
  static_assert(alignof(T) == 8 && offsetof(T, m) % 8 == 0, #T "." #m " is a pointer cell at a multiple of 8")
SIP_FS_CELL8(FS_AlgVal, u.mOtherAlg);
SIP_FS_CELL8(FS_QopValList_, value.u.mOtherQopVal);
SIP_FS_CELL8(FS_AuthPrm, mName);
SIP_FS_CELL8(FS_AuthPrm, u.mValueToken);
SIP_FS_CELL8(FS_AuthPrmList_, value.u.mValueToken);
SIP_FS_CELL8(FS_DigestChallenge_, value.u.mAuthPrm.mName);
SIP_FS_CELL8(FS_DigestChallenge_, value.u.mAuthPrm.u.mValueToken);
SIP_FS_CELL8(FS_DigestChallenge_, value.u.mAlg.u.mOtherAlg);
SIP_FS_CELL8(FS_DigestChallenge_, value.u.mQopOptions.mQopValList);
SIP_FS_CELL8(FS_DigestCredential_, value.u.mUserName);
SIP_FS_CELL8(FS_DigestCredential_, value.u.mMessageQop.u.mOtherQopVal);
SIP_FS_CELL8(FS_DigestCredential_, value.u.mAuthPrm.u.mValueToken);
#undef SIP_FS_CELL8

#endif  // SIPFSDIGEST_H
