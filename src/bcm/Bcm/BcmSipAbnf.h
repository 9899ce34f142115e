// IMS header grammar (grammar BcmSipAbnf, tag BCM_): the descriptor handed
// to the grammar runtime, its eight PDUs and the trees they decode into.
//
// Use: one context per user, `apGlbInit(BcmSipAbnf)`, and an arena
// formatted without pointer slots (`genSlistInit(buf, size, 0)`): the trees
// are read in place and never moved, so nothing is recorded for re-basing.
//   apGlbDecode(glb, pdu, value, len, arena, &out)  raw header value -> tree
//   apGlbEncode(glb, pdu, tree, &buf, &used, size)  tree -> text + NUL
//   apGlbTrace(glb, pdu, tree, buf, size, asText)   tree -> value notation
// For a list PDU (`mVarType` 4) `out`/`tree` is the address of the pointer to
// the first node. Every row needs the whole value (a value with text left
// over fails with mErrNo 36, mInStrUsedLen telling where the match ended).
// Other decode errors: 1 no match, 20 the arena ran out while building the
// tree, 25 a Security-* number above 4294967295 or longer than allowed, 60
// no room for the PDU slot. A value is read only, never written, and never
// past value + len. Encoders and printers fail with mErrNo 5 and leave in
// mErrMsg the reason and the rules they were in, innermost first
// ("[Buffer Space too small] GenVal CcfPrm ChargeAddrPrm PChargingFnAddrValue ").
//
// PDU table:
//   0 BCM_PVisitNetIDValue      list   P-Visited-Network-ID
//   1 BCM_PChargingFnAddrValue  list   P-Charging-Function-Addresses
//   2 BCM_PChargingVectorValue  record P-Charging-Vector
//   3 BCM_SecurityClient        list   Security-Client
//   4 BCM_SecurityServer        list   Security-Server
//   5 BCM_SecurityVerify        list   Security-Verify
//   6 BCM_TFeatureCapsValue     record Feature-Caps
//   7 BCM_PUEFlowInfoValue      list   P-UE-Flow-Info
//
// Shared lexical rules: parameter names and keywords match letters in
// either case; LWS (optional blanks and tabs with at most one line fold) may
// stand around "=", ";" and ","; a value is not followed by LWS except that
// the closing quote of a quoted string takes the LWS after it. A quoted
// string holds at most 128 bytes between its quotes, and a line break inside
// it is accepted only as the fold CR LF followed by a blank or tab. A
// generic value is a quoted string, else a host value (digit first: IPv4,
// kept even when other characters follow; "[": IPv6 reference; letter, "-"
// or a digit that is no IPv4: a host name with a dot), else a token.
//
// One thread per context; the functions keep nothing outside the context
// and the arena.
#ifndef BCMSIPABNF_H
#define BCMSIPABNF_H

#include <cstddef>
#include <cstdint>

#include "ApGlb.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Shared value records.

// Bytes between the quotes of a quoted string, escapes as written, no NUL.
constexpr xui16 BCM_QSTR_MAX = 128;
struct BCM_QStr {
  xui16 length;
  uint8_t value[BCM_QSTR_MAX];
};

// A host value of a generic value (texts NUL-terminated in the arena; the
// IPv6 text without its brackets).
constexpr xui16 BCM_HostVal_mIpv4_chosen = 1;
constexpr xui16 BCM_HostVal_mIpv6literal_chosen = 2;
constexpr xui16 BCM_HostVal_mHostNameVal_chosen = 3;
struct BCM_HostVal {
  xui16 choice;
  union {
    char* mIpv4;
    char* mIpv6literal;
    char* mHostNameVal;
  } u;
};

// A host (icid-generated-at): the host name needs no dot.
constexpr xui16 BCM_Host_mIpv4_chosen = 1;
constexpr xui16 BCM_Host_mIpv6literal_chosen = 2;
constexpr xui16 BCM_Host_mHostName_chosen = 3;
struct BCM_Host {
  xui16 choice;
  union {
    char* mIpv4;
    char* mIpv6literal;
    char* mHostName;
  } u;
};
typedef BCM_Host BCM_IcidGenAddr;

constexpr xui16 BCM_GenVal_mHostVal_chosen = 1;
constexpr xui16 BCM_GenVal_mQStr_chosen = 2;
constexpr xui16 BCM_GenVal_mToken_chosen = 3;
struct BCM_GenVal {
  xui16 choice;
  union {
    BCM_HostVal mHostVal;
    BCM_QStr mQStr;
    char* mToken;
  } u;
};
// One name per parameter that carries a generic value.
typedef BCM_GenVal BCM_IcidVal;
typedef BCM_GenVal BCM_OrigIoi;
typedef BCM_GenVal BCM_TermIoi;
typedef BCM_GenVal BCM_ChaParm;
typedef BCM_GenVal BCM_CcfPrm;
typedef BCM_GenVal BCM_EcfPrm;
typedef BCM_GenVal BCM_visited;
typedef BCM_GenVal BCM_icsi;
typedef BCM_GenVal BCM_trf;
typedef BCM_GenVal BCM_loopback;
typedef BCM_GenVal BCM_src;
typedef BCM_GenVal BCM_msrc;
typedef BCM_GenVal BCM_dst;

// A generic parameter: token name [= generic value].
constexpr uint8_t BCM_GenPrm_mPrmValue_present = 0x80;
struct BCM_GenPrm {
  uint8_t bit_mask;
  char* mPrmName;
  BCM_GenVal mPrmValue;  // when bit 0x80
};

#define BCM_ABNF_LIST_NODE(Name, Elem) \
  struct Name##_ {                     \
    Name##_* next;                     \
    Elem value;                        \
  };                                   \
  typedef Name##_* Name

BCM_ABNF_LIST_NODE(BCM_GenParmList, BCM_GenPrm);

// ---------------------------------------------------------------------------
// PDU 0: P-Visited-Network-ID.

constexpr uint8_t BCM_VNetworkSpec_mGenParmList_present = 0x80;
constexpr xui16 BCM_VNetworkSpec_mToken_chosen = 1;
constexpr xui16 BCM_VNetworkSpec_mQStr_chosen = 2;
struct BCM_VNetworkSpec {
  uint8_t bit_mask;
  xui16 choice;
  union {
    char* mToken;
    BCM_QStr mQStr;
  } u;
  BCM_GenParmList_* mGenParmList;  // null without parameters
};
BCM_ABNF_LIST_NODE(BCM_PVisitNetIDValue, BCM_VNetworkSpec);

// ---------------------------------------------------------------------------
// PDU 1: P-Charging-Function-Addresses.

constexpr xui16 BCM_ChargeAddrPrm_mCcfPrm_chosen = 1;
constexpr xui16 BCM_ChargeAddrPrm_mEcfPrm_chosen = 2;
constexpr xui16 BCM_ChargeAddrPrm_mGenPrm_chosen = 3;
struct BCM_ChargeAddrPrm {
  xui16 choice;
  union {
    BCM_CcfPrm mCcfPrm;
    BCM_EcfPrm mEcfPrm;
    BCM_GenPrm mGenPrm;
  } u;
};
BCM_ABNF_LIST_NODE(BCM_PChargingFnAddrValue, BCM_ChargeAddrPrm);

// ---------------------------------------------------------------------------
// PDU 2: P-Charging-Vector.

constexpr xui16 BCM_PChgVecPrm_mIcidGenAddr_chosen = 1;
constexpr xui16 BCM_PChgVecPrm_mOrigIoi_chosen = 2;
constexpr xui16 BCM_PChgVecPrm_mTermIoi_chosen = 3;
constexpr xui16 BCM_PChgVecPrm_mChaParm_chosen = 4;
constexpr xui16 BCM_PChgVecPrm_mGenPrm_chosen = 5;
struct BCM_PChgVecPrm {
  xui16 choice;
  union {
    BCM_IcidGenAddr mIcidGenAddr;
    BCM_OrigIoi mOrigIoi;
    BCM_TermIoi mTermIoi;
    BCM_ChaParm mChaParm;
    BCM_GenPrm mGenPrm;
  } u;
};
BCM_ABNF_LIST_NODE(BCM_PChgVecPrmList, BCM_PChgVecPrm);

constexpr uint8_t BCM_PChargingVectorValue_mPChgVecPrmList_present = 0x80;
struct BCM_PChargingVectorValue {
  uint8_t bit_mask;
  BCM_IcidVal mIcidVal;
  BCM_PChgVecPrmList_* mPChgVecPrmList;  // null without parameters
};

// ---------------------------------------------------------------------------
// PDUs 3, 4, 5: Security-Client, Security-Server, Security-Verify.

enum BCM_SecMechBasicName : xui32 {
  BCM_SecMechanismName_digest = 0,
  BCM_SecMechanismName_tls = 1,
  BCM_SecMechanismName_ipsec_ike = 2,
  BCM_SecMechanismName_ipsec_man = 3,
  BCM_SecMechanismName_ipsec_3gpp = 4
};
constexpr xui32 BCM_SEC_MECH_BASIC_COUNT = 5;

// A mechanism name: a standard one, or any other token whose text lies in
// the decode arena (in a getter's copy, in the getters' static name buffer).
constexpr xui16 BCM_SecMechanismName_mBasic_chosen = 1;
constexpr xui16 BCM_SecMechanismName_mOther_chosen = 2;
struct BCM_SecMechanismName {
  xui16 choice;  // 0 unset
  union {
    BCM_SecMechBasicName mBasicSecMechName;
    char* mOtherSecMechName;
  } u;
};

enum BCM_SecAlgorithm : xui32 { BCM_Algorithm_hmac_md5_96 = 0, BCM_Algorithm_hmac_sha_1_96 = 1 };
enum BCM_SecProtocol : xui32 { BCM_Protocol_ah = 0, BCM_Protocol_esp = 1 };
enum BCM_SecMode : xui32 { BCM_Mode_trans = 0, BCM_Mode_tun = 1 };
// The first enumerator's name says "deb3"; its text is "des-ede3-cbc".
enum BCM_SecEncryptAlgorithm : xui32 {
  BCM_EncryptAlgorithm_des_deb3_cbc = 0,
  BCM_EncryptAlgorithm_aes_cbc = 1,
  BCM_EncryptAlgorithm_null = 2
};

// The q value as written (at most 5 characters and a NUL).
typedef char BCM_SecQValue[6];
typedef BCM_SecQValue BCM_SecPreference;

// Presence bits of BCM_SecMechParm.bit_mask, in member order; the ninth
// member takes the top bit of the high byte.
constexpr xui16 BCM_SecMechParm_mPreference_present = 0x0080;
constexpr xui16 BCM_SecMechParm_mAlgorithm_present = 0x0040;
constexpr xui16 BCM_SecMechParm_mProtocol_present = 0x0020;
constexpr xui16 BCM_SecMechParm_mMode_present = 0x0010;
constexpr xui16 BCM_SecMechParm_mEncryptAlgorithm_present = 0x0008;
constexpr xui16 BCM_SecMechParm_mSpi_c_present = 0x0004;
constexpr xui16 BCM_SecMechParm_mSpi_s_present = 0x0002;
constexpr xui16 BCM_SecMechParm_mPort_c_present = 0x0001;
constexpr xui16 BCM_SecMechParm_mPort_s_present = 0x8000;
struct BCM_SecMechParm {
  xui16 bit_mask;
  BCM_SecPreference mPreference;
  BCM_SecAlgorithm mAlgorithm;
  BCM_SecProtocol mProtocol;
  BCM_SecMode mMode;
  BCM_SecEncryptAlgorithm mEncryptAlgorithm;
  xui32 mSpi_c;
  xui32 mSpi_s;
  xui32 mPort_c;
  xui32 mPort_s;
};
BCM_ABNF_LIST_NODE(BCM_SecMechParmList, BCM_SecMechParm);

constexpr uint8_t BCM_SecMechanism_mSecMechParmList_present = 0x80;
struct BCM_SecMechanism {
  uint8_t bit_mask;
  BCM_SecMechanismName mSecMechanismName;
  BCM_SecMechParmList_* mSecMechParmList;  // null without parameters
};
BCM_ABNF_LIST_NODE(BCM_SecurityClient, BCM_SecMechanism);
BCM_ABNF_LIST_NODE(BCM_SecurityServer, BCM_SecMechanism);
BCM_ABNF_LIST_NODE(BCM_SecurityVerify, BCM_SecMechanism);

// ---------------------------------------------------------------------------
// PDU 6: Feature-Caps.

constexpr xui16 BCM_TFeaCapsPrm_mloopback_chosen = 1;
constexpr xui16 BCM_TFeaCapsPrm_mtrf_chosen = 2;
constexpr xui16 BCM_TFeaCapsPrm_mvisited_chosen = 3;
constexpr xui16 BCM_TFeaCapsPrm_micsi_chosen = 4;
struct BCM_TFeaCapsPrm {
  xui16 choice;
  union {
    BCM_loopback mloopback;
    BCM_trf mtrf;
    BCM_visited mvisited;
    BCM_icsi micsi;
  } u;
};
BCM_ABNF_LIST_NODE(BCM_TFeaCapsPrmList, BCM_TFeaCapsPrm);

constexpr uint8_t BCM_TFeatureCapsValue_mTFeaCapsPrmList_present = 0x80;
struct BCM_TFeatureCapsValue {
  uint8_t bit_mask;
  BCM_TFeaCapsPrmList_* mTFeaCapsPrmList;  // null without indicators
};

// ---------------------------------------------------------------------------
// PDU 7: P-UE-Flow-Info.

enum BCM_UEValTypePrm : xui32 {
  BCM_msig = 0,
  BCM_maudio = 1,
  BCM_mvideo = 2,
  BCM_mapplication = 3
};

// The union member names are the parameter names with "m" in front: `msrc`
// is the value of "src", `mmsrc` that of "msrc".
constexpr xui16 BCM_UEValVecPrm_msrc_chosen = 1;
constexpr xui16 BCM_UEValVecPrm_mmsrc_chosen = 2;
constexpr xui16 BCM_UEValVecPrm_mdst_chosen = 3;
struct BCM_UEValVecPrm {
  xui16 choice;
  union {
    BCM_src msrc;
    BCM_msrc mmsrc;
    BCM_dst mdst;
  } u;
};
BCM_ABNF_LIST_NODE(BCM_UEValList, BCM_UEValVecPrm);

struct BCM_UEValType {
  BCM_UEValTypePrm mUEValTypePrm;
  BCM_UEValList_* mUEValList;  // null for a flow without parameters
};
BCM_ABNF_LIST_NODE(BCM_PUEFlowInfoValue, BCM_UEValType);

// ---------------------------------------------------------------------------
// Descriptor.

constexpr xui16 BCM_PVisitNetIDValue_PDU = 0;
constexpr xui16 BCM_PChargingFnAddrValue_PDU = 1;
constexpr xui16 BCM_PChargingVectorValue_PDU = 2;
constexpr xui16 BCM_SecurityClient_PDU = 3;
constexpr xui16 BCM_SecurityServer_PDU = 4;
constexpr xui16 BCM_SecurityVerify_PDU = 5;
constexpr xui16 BCM_TFeatureCapsValue_PDU = 6;
constexpr xui16 BCM_PUEFlowInfoValue_PDU = 7;
constexpr xui32 BCM_SIP_ABNF_PDU_NUM = 8;

// The constant descriptor (kind 2; only mSrcArr, mCutArr and mPDUNum set),
// its PDU table and literal table.
extern const ApGlbEntry BcmSipAbnf_BCM_Entry;
extern const ApGlbSrc BcmSipAbnf_BCM_SrcArr[BCM_SIP_ABNF_PDU_NUM];
extern const uint8_t* const BcmSipAbnf_BCM_CutArr;
// What apGlbInit is given.
extern const ApGlbEntry* const BcmSipAbnf;

// PDU functions (called by the runtime through the table only).
xui16 _xdpBcmSipAbnf_BCM_PVisitNetIDValue(ApGlb* glb);
xui16 _xepBcmSipAbnf_BCM_PVisitNetIDValue(ApGlb* glb);
xui16 _xtpBcmSipAbnf_BCM_PVisitNetIDValue(ApGlb* glb);
xui16 _xdpBcmSipAbnf_BCM_PChargingFnAddrValue(ApGlb* glb);
xui16 _xepBcmSipAbnf_BCM_PChargingFnAddrValue(ApGlb* glb);
xui16 _xtpBcmSipAbnf_BCM_PChargingFnAddrValue(ApGlb* glb);
xui16 _xdpBcmSipAbnf_BCM_PChargingVectorValue(ApGlb* glb);
xui16 _xepBcmSipAbnf_BCM_PChargingVectorValue(ApGlb* glb);
xui16 _xtpBcmSipAbnf_BCM_PChargingVectorValue(ApGlb* glb);
xui16 _xdpBcmSipAbnf_BCM_SecurityClient(ApGlb* glb);
xui16 _xepBcmSipAbnf_BCM_SecurityClient(ApGlb* glb);
xui16 _xtpBcmSipAbnf_BCM_SecurityClient(ApGlb* glb);
xui16 _xdpBcmSipAbnf_BCM_SecurityServer(ApGlb* glb);
xui16 _xepBcmSipAbnf_BCM_SecurityServer(ApGlb* glb);
xui16 _xtpBcmSipAbnf_BCM_SecurityServer(ApGlb* glb);
xui16 _xdpBcmSipAbnf_BCM_SecurityVerify(ApGlb* glb);
xui16 _xepBcmSipAbnf_BCM_SecurityVerify(ApGlb* glb);
xui16 _xtpBcmSipAbnf_BCM_SecurityVerify(ApGlb* glb);
xui16 _xdpBcmSipAbnf_BCM_TFeatureCapsValue(ApGlb* glb);
xui16 _xepBcmSipAbnf_BCM_TFeatureCapsValue(ApGlb* glb);
xui16 _xtpBcmSipAbnf_BCM_TFeatureCapsValue(ApGlb* glb);
xui16 _xdpBcmSipAbnf_BCM_PUEFlowInfoValue(ApGlb* glb);
xui16 _xepBcmSipAbnf_BCM_PUEFlowInfoValue(ApGlb* glb);
xui16 _xtpBcmSipAbnf_BCM_PUEFlowInfoValue(ApGlb* glb);

// Texts of the Security-* enumerations as the header writes them
// ("ipsec-3gpp", "hmac-sha-1-96", "des-ede3-cbc"); null for a value outside
// the enumeration.
const char* bcmSecMechBasicNameText(xui32 v);
const char* bcmSecAlgorithmText(xui32 v);
const char* bcmSecProtocolText(xui32 v);
const char* bcmSecModeText(xui32 v);
const char* bcmSecEncryptAlgorithmText(xui32 v);

// ---------------------------------------------------------------------------
// Frozen layout. The security records are kept in replicated binding records.
static_assert(sizeof(BCM_SecMechBasicName) == 4 && sizeof(BCM_SecAlgorithm) == 4 &&
                  sizeof(BCM_SecProtocol) == 4 && sizeof(BCM_SecMode) == 4 &&
                  sizeof(BCM_SecEncryptAlgorithm) == 4 && sizeof(BCM_UEValTypePrm) == 4,
              "enumerations are stored as 32 bits");
static_assert(offsetof(BCM_SecMechanismName, u) == 8 && sizeof(BCM_SecMechanismName) == 16,
              "BCM_SecMechanismName layout");
static_assert(offsetof(BCM_SecMechParm, mPreference) == 2 &&
                  offsetof(BCM_SecMechParm, mAlgorithm) == 8 &&
                  offsetof(BCM_SecMechParm, mProtocol) == 12 &&
                  offsetof(BCM_SecMechParm, mMode) == 16 &&
                  offsetof(BCM_SecMechParm, mEncryptAlgorithm) == 20 &&
                  offsetof(BCM_SecMechParm, mSpi_c) == 24 &&
                  offsetof(BCM_SecMechParm, mSpi_s) == 28 &&
                  offsetof(BCM_SecMechParm, mPort_c) == 32 &&
                  offsetof(BCM_SecMechParm, mPort_s) == 36 && sizeof(BCM_SecMechParm) == 40,
              "BCM_SecMechParm layout");
static_assert(sizeof(BCM_QStr) == 130, "BCM_QStr is 130 bytes");

#endif  // BCMSIPABNF_H
