// Flat value records and enumerations of the SIP message model: what typed
// header access hands to every layer above it (transport, transactions,
// dialogs, call, subscription and registration managers), and what the
// conversion layer (SipMsgCnvt.h) fills from a parse tree and builds a tree
// from.
//
// Layout contract. The records are plain values copied by size, also into
// contexts kept in shared memory by other processes of the same build, so
// they are trivially copyable, hold no pointers (except the raw-text records
// SipMsgHdrValue and SipMsgMValue, which never leave the process), store
// every enumeration as 32 bits and Boolean as 4 bytes, and keep their
// natural layout; the static_asserts at the end freeze sizes and the key
// offsets. Changing a member breaks every stored context: don't.
//
// Texts are fixed arrays holding a NUL-terminated string: an array of n
// bytes holds at most n - 1 characters; an absent text is "". A member
// guarded by a presence bit means something only while its bit is set.
#ifndef SIPMSGTYPES_H
#define SIPMSGTYPES_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "SipRtn.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Raw values and identifiers.

// A message of the message model; 0 is no message.
typedef xui64 SipMsgId;

// Raw header text as stored in a message: mLength characters at mValue, not
// NUL-terminated, owned by the message.
struct SipMsgHdrValue {
  char* mValue;
  xui32 mLength;
};
typedef SipMsgHdrValue SipMsgBody;

// One element of a comma-separated header value as split by the grammar.
struct SipMsgMValue {
  xui16 mLength;
  char* mValue;
};

enum SipMsgType : xui32 { sipMsgType_Request = 0, sipMsgType_Response = 1 };

// ---------------------------------------------------------------------------
// Enumerations.

enum SipMethod : xui32 {
  sipMethod_REGISTER = 1,
  sipMethod_INVITE = 2,
  sipMethod_ACK = 3,
  sipMethod_BYE = 4,
  sipMethod_CANCEL = 5,
  sipMethod_OPTIONS = 6,
  sipMethod_SUBSCRIBE = 7,
  sipMethod_NOTIFY = 8,
  sipMethod_PRACK = 9,
  sipMethod_REFER = 10,
  sipMethod_MESSAGE = 11,
  sipMethod_INFO = 12,
  sipMethod_UPDATE = 13,
  sipMethod_PUBLISH = 14,
  sipMethod_PING = 15,
  sipMethod_EXTENSION = 16,  // any other method; its text travels in mExt
};

enum SipRspCls : xui32 {
  sipRspCls_none = 0,
  sipRspCls_1xx = 1,
  sipRspCls_2xx = 2,
  sipRspCls_3xx = 3,
  sipRspCls_4xx = 4,
  sipRspCls_5xx = 5,
  sipRspCls_6xx = 6,
};

// A record that was only cleared holds 0, which is no enumerator.
enum SipProtocol : xui32 {
  sipProtocol_unspec = 1,
  sipProtocol_udp = 2,
  sipProtocol_tcp = 3,
  sipProtocol_tls = 4,
  sipProtocol_sctp = 5,
};

enum SipHostType : xui32 {
  sipHostType_unspec = 1,
  sipHostType_IPv4 = 2,
  sipHostType_IPv6 = 3,
  sipHostType_Domain = 4,
};

enum SipUriScheme : xui32 {
  sipUriScheme_unspec = 1,  // no URI
  sipUriScheme_sip = 2,
  sipUriScheme_sips = 3,
  sipUriScheme_tel = 4,
  sipUriScheme_pres = 5,
  sipUriScheme_im = 6,
};

// ---------------------------------------------------------------------------
// Hosts, addresses and URIs.

struct SipHost {
  SipHostType mType;
  char mValue[65];  // IPv4, IPv6 (without brackets) or domain name
};

struct SipAddress {
  SipHost mHost;
  xui16 mPort;  // 0: the text has no port
};

// Presence bits of SipUri.bit_mask (URI parameters).
constexpr xui16 SipUri_transport_present = 0x0001;
constexpr xui16 SipUri_user_present = 0x0002;
constexpr xui16 SipUri_ttl_present = 0x0004;
constexpr xui16 SipUri_method_present = 0x0008;
constexpr xui16 SipUri_maddr_present = 0x0010;
constexpr xui16 SipUri_lr_present = 0x0020;    // flag only
constexpr xui16 SipUri_orig_present = 0x0040;  // flag only
constexpr xui16 SipUri_phone_present = 0x0080;
constexpr xui16 SipUri_sigcomp_present = 0x0100;  // comp=sigcomp, flag only
constexpr xui16 SipUri_iotl_present = 0x0200;

// A URI with the display name of the name-addr that carries it. URI headers
// and other URI parameters are not kept.
struct SipUri {
  SipUriScheme mScheme;
  char mDisplayName[129];  // "" when the header has none
  char mUserInfo[129];
  SipAddress mAddress;
  xui16 bit_mask;
  SipProtocol mTransport;   // optional
  char mUser[129];          // optional
  xui32 mTtl;               // optional
  SipMethod mMethod;        // optional
  char mMaddr[65];          // optional
  char mPhoneContext[129];  // optional
  char mIotl[65];           // optional
};
typedef SipUri SipRouteValue;
typedef SipUri SipRecRouteValue;

// ---------------------------------------------------------------------------
// Start line, From/To, Via, CSeq, Call-ID, Contact.

constexpr xui16 SipRequestLine_ext_present = 0x01;
struct SipRequestLine {
  SipMethod mMethod;
  SipUri mUri;  // the Request-URI
  xui16 bit_mask;
  char mExt[33];  // method text of sipMethod_EXTENSION; optional
};

struct SipResponseLine {
  xui16 mStatusCode;
  char mReason[129];
};

constexpr xui16 SipStartLineValue_mRequest_chosen = 1;
constexpr xui16 SipStartLineValue_mResponse_chosen = 2;
struct SipStartLineValue {
  xui16 choice;  // 1 request line, 2 status line
  union {
    SipRequestLine mRequest;
    SipResponseLine mResponse;
  } u;
};

constexpr xui16 SipFromTo_tag_present = 0x0001;
struct SipFromTo {
  SipUri mUri;
  xui16 bit_mask;
  char mTag[65];  // optional
};
typedef SipFromTo SipFromValue;
typedef SipFromTo SipToValue;

constexpr xui16 SipViaValue_branch_present = 0x01;
constexpr xui16 SipViaValue_ttl_present = 0x02;
constexpr xui16 SipViaValue_maddr_present = 0x04;
constexpr xui16 SipViaValue_received_present = 0x08;
constexpr xui16 SipViaValue_rport_present = 0x10;
struct SipViaValue {
  SipProtocol mSentProtocol;
  SipAddress mSentBy;
  xui16 bit_mask;
  char mBranch[129];   // optional
  xui32 mTtl;          // optional
  char mMaddr[65];     // optional
  char mReceived[65];  // optional; IPv4 or IPv6 text without brackets
  xui16 mRPort;        // optional; 0 = rport without value
};

constexpr xui16 SipCSeqValue_ext_present = 0x01;
struct SipCSeqValue {
  xui32 mCount;
  SipMethod mMethod;
  xui16 bit_mask;
  char mExt[33];  // method text of sipMethod_EXTENSION; optional
};

typedef char SipCallIdValue[129];

constexpr xui16 SipContactValue_q_present = 0x0001;
constexpr xui16 SipContactValue_expires_present = 0x0002;
struct SipContactValue {
  Boolean mSTAR;  // uTrue: the value "*" (blank mUri, bit_mask 0)
  SipUri mUri;
  xui16 bit_mask;
  float mQ;        // optional
  xui32 mExpires;  // optional, seconds
};

// ---------------------------------------------------------------------------
// Digest challenge and credential.

enum DigestQop : xui32 { digestQop_auth = 1, digestQop_auth_int = 2 };

enum DigestAlg : xui32 {
  digestAlg_MD5 = 1,
  digestAlg_MD5_sess = 2,
  digestAlg_AKAv1_MD5 = 3,
  digestAlg_AKAv1_MD5_sess = 4,
};

struct DigestQops {
  xui16 mNum;  // entries in use, at most 2
  DigestQop mQop[2];
};

constexpr xui16 SipDigestChallenge_stale_present = 0x01;
constexpr xui16 SipDigestChallenge_domain_present = 0x02;
constexpr xui16 SipDigestChallenge_opaque_present = 0x04;
constexpr xui16 SipDigestChallenge_algorithm_present = 0x08;
constexpr xui16 SipDigestChallenge_qops_present = 0x10;
constexpr xui16 SipDigestChallenge_ik_present = 0x20;
constexpr xui16 SipDigestChallenge_ck_present = 0x40;
struct SipDigestChallenge {
  char mRealm[65];
  char mNonce[129];
  xui16 bit_mask;
  Boolean mIsStale;
  char mDomain[129];
  char mOpaque[129];
  DigestAlg mAlgorithm;
  DigestQops mQops;
  char mIK[65];
  char mCK[65];
};
typedef SipDigestChallenge SipWwwAuthenticateValue;

constexpr xui16 SipDigestCredential_algorithm_present = 0x001;
constexpr xui16 SipDigestCredential_cnonce_present = 0x002;
constexpr xui16 SipDigestCredential_opaque_present = 0x004;
constexpr xui16 SipDigestCredential_qop_present = 0x008;
constexpr xui16 SipDigestCredential_noncecount_present = 0x010;
constexpr xui16 SipDigestCredential_integrity_protected_present = 0x020;
constexpr xui16 SipDigestCredential_response_present = 0x040;
constexpr xui16 SipDigestCredential_nonce_present = 0x080;
constexpr xui16 SipDigestCredential_digestUri_present = 0x100;
constexpr xui16 SipDigestCredential_auts_present = 0x200;
struct SipDigestCredential {
  char mUserName[129];
  char mRealm[65];
  xui16 bit_mask;
  DigestAlg mAlgorithm;
  char mCnonce[129];
  char mOpaque[129];
  DigestQop mQoP;
  char mNonceCount[9];
  Boolean mIntegrityProtected;
  char mResponse[33];
  char mNonce[129];
  char mDigestUri[129];
  char mAuts[129];
};
typedef SipDigestCredential SipAuthorizationValue;

// ---------------------------------------------------------------------------
// Expires, Content-Length, Content-Type, RAck.

typedef xui32 SipExpiresValue;
typedef xui32 SipContLengthValue;

struct SipContTypeValue {
  char mType[33];
  char mSubType[33];
};

struct SipRAckValue {
  xui32 mRSeq;
  xui32 mCSeq;
  SipMethod mMethod;
};

// ---------------------------------------------------------------------------
// Event, Subscription-State, Date, Reason.

constexpr xui32 SipEventValue_id_present = 0x01;
struct SipEventValue {
  char mType[33];  // the event package
  xui32 bit_mask;
  char mID[129];  // optional
};

enum SipSubStateVal : xui32 {
  sipSubStateVal_active = 0,
  sipSubStateVal_pending = 1,
  sipSubStateVal_terminated = 2,
  sipSubStateVal_nospec = 3,
};

enum SipEventReasonValue : xui32 {
  sipEventReasonValue_deactivated = 0,
  sipEventReasonValue_probation = 1,
  sipEventReasonValue_rejected = 2,
  sipEventReasonValue_timeout = 3,
  sipEventReasonValue_giveup = 4,
  sipEventReasonValue_noresource = 5,
};

constexpr xui32 SipSubStateValue_reason_present = 0x01;
constexpr xui32 SipSubStateValue_expires_present = 0x02;
constexpr xui32 SipSubStateValue_retryAfter_present = 0x04;
struct SipSubStateValue {
  SipSubStateVal mSubStateVal;
  xui32 bit_mask;
  SipEventReasonValue mReason;  // optional
  xui32 mExpires;               // optional, seconds
  xui32 mRetryAfter;            // optional, seconds
};

enum SipWkdayValue : xui32 {
  sipWkdayValue_Mon = 0,
  sipWkdayValue_Tue = 1,
  sipWkdayValue_Wed = 2,
  sipWkdayValue_Thu = 3,
  sipWkdayValue_Fri = 4,
  sipWkdayValue_Sat = 5,
  sipWkdayValue_Sun = 6,
};

enum SipMonthValue : xui32 {
  sipMonthValue_Jan = 0,
  sipMonthValue_Feb = 1,
  sipMonthValue_Mar = 2,
  sipMonthValue_Apr = 3,
  sipMonthValue_May = 4,
  sipMonthValue_Jun = 5,
  sipMonthValue_Jul = 6,
  sipMonthValue_Aug = 7,
  sipMonthValue_Sep = 8,
  sipMonthValue_Oct = 9,
  sipMonthValue_Nov = 10,
  sipMonthValue_Dec = 11,
};

struct SipTimeValue {
  xui32 mOclock;
  xui32 mMinute;
  xui32 mSecond;
};

struct SipDateValue {
  xui32 mDay;
  SipWkdayValue mWkday;
  SipMonthValue mMonth;
  xui32 mYear;
  SipTimeValue mTime;  // GMT
};

enum SipReasonBasicProt : xui32 { sipReasonBasicProt_SIP = 0, sipReasonBasicProt_Q850 = 1 };

constexpr xui16 SipReasonProtocol_mBasicProtocol_chosen = 1;
constexpr xui16 SipReasonProtocol_mOtherProtocol_chosen = 2;
struct SipReasonProtocol {
  xui16 choice;  // 1 basic, 2 other
  union {
    SipReasonBasicProt mBasicProtocol;
    char mOtherProtocol[64];
  } u;
};

constexpr xui32 SipReasonValue_cause_present = 0x01;
constexpr xui32 SipReasonValue_text_present = 0x02;
struct SipReasonValue {
  xui32 bit_mask;
  SipReasonProtocol mReasonProtocol;
  xui32 mProtocolCause;   // optional
  char mReasonText[128];  // optional
};

// ---------------------------------------------------------------------------
// Kinds of typed header values.

enum SipMsgPDU : xui32 {
  sipMsgPDU_StartLine = 1,
  sipMsgPDU_To = 2,
  sipMsgPDU_From = 3,
  sipMsgPDU_Via = 4,
  sipMsgPDU_CSeq = 5,
  sipMsgPDU_CallId = 6,
  sipMsgPDU_Contact = 7,
  sipMsgPDU_Route = 8,
  sipMsgPDU_RecRoute = 9,
  sipMsgPDU_WwwAuthenticate = 10,
  sipMsgPDU_ProxyAuthenticate = 11,
  sipMsgPDU_Authorization = 12,
  sipMsgPDU_ProxyAuthorization = 13,
  sipMsgPDU_Expires = 14,
  sipMsgPDU_ContLength = 15,
  sipMsgPDU_ContType = 16,
  sipMsgPDU_RAck = 17,
  sipMsgPDU_Event = 18,
  sipMsgPDU_SubState = 19,
  sipMsgPDU_Date = 20,
  sipMsgPDU_Reason = 21,
  sipMsgPDU_event = 22,  // Event filed under the lower-case name "event"
  sipMsgPDU_Max = 23,    // one past the last kind
};

// ---------------------------------------------------------------------------
// Record check and small utilities (SIP thread; no state).

// Record size of kind pdu (1 to 22), 0 for any other value.
xui32 sipMsgUtilValueSize(SipMsgPDU pdu);

// The check of every typed access: a null value gives sipRtn_InvalParam, a
// kind outside 1 to 22 sipRtn_InternalErr, a valLen other than the kind's
// record size sipRtn_BadArg (each with its MIN line), else sipRtn_OK.
// Reads nothing of the record.
SipRtn sipMsgUtilCheckValue(SipMsgPDU pdu, const void* value, xui32 valLen);

// Class of a status code by its hundreds (100..699) into *rspCls, sipRtn_OK.
// A code outside 100..699 gives sipRtn_BadArg with *rspCls untouched; a null
// rspCls sipRtn_InvalParam.
SipRtn sipMsgUtilRspCode2RspCls(xui16 rspCode, SipRspCls* rspCls);

// Enumerator names ("sipHostType_IPv4", "sipMsgPDU_Via"); another value
// gives "unknown[%u]" in a 32-byte static buffer of the function, which the
// next such call overwrites. Never null.
const char* STR_SipHostType(SipHostType type);
const char* STR_SipMsgPDU(SipMsgPDU pdu);

// ---------------------------------------------------------------------------
// Frozen layout.

#define SIP_MSG_FLAT(T)                                                                    \
  static_assert(std::is_trivially_copyable<T>::value && std::is_standard_layout<T>::value, \
                #T " is a plain value")
SIP_MSG_FLAT(SipHost);
SIP_MSG_FLAT(SipAddress);
SIP_MSG_FLAT(SipUri);
SIP_MSG_FLAT(SipStartLineValue);
SIP_MSG_FLAT(SipFromTo);
SIP_MSG_FLAT(SipViaValue);
SIP_MSG_FLAT(SipCSeqValue);
SIP_MSG_FLAT(SipContactValue);
SIP_MSG_FLAT(SipDigestChallenge);
SIP_MSG_FLAT(SipDigestCredential);
SIP_MSG_FLAT(SipContTypeValue);
SIP_MSG_FLAT(SipRAckValue);
SIP_MSG_FLAT(SipEventValue);
SIP_MSG_FLAT(SipSubStateValue);
SIP_MSG_FLAT(SipDateValue);
SIP_MSG_FLAT(SipReasonValue);
#undef SIP_MSG_FLAT

static_assert(sizeof(SipMethod) == 4 && sizeof(SipProtocol) == 4 && sizeof(SipHostType) == 4 &&
                  sizeof(SipUriScheme) == 4 && sizeof(SipMsgPDU) == 4 && sizeof(DigestAlg) == 4,
              "enumerations are stored as 32 bits");
static_assert(sizeof(SipHost) == 72 && sizeof(SipAddress) == 76, "SipAddress layout");
static_assert(offsetof(SipUri, mDisplayName) == 4 && offsetof(SipUri, mUserInfo) == 133 &&
                  offsetof(SipUri, mAddress) == 264 && offsetof(SipUri, bit_mask) == 340 &&
                  offsetof(SipUri, mTransport) == 344 && offsetof(SipUri, mUser) == 348 &&
                  offsetof(SipUri, mTtl) == 480 && offsetof(SipUri, mMethod) == 484 &&
                  offsetof(SipUri, mMaddr) == 488 && offsetof(SipUri, mPhoneContext) == 553 &&
                  offsetof(SipUri, mIotl) == 682,
              "SipUri layout");
static_assert(sizeof(SipUri) == 748, "SipUri is 748 bytes");
static_assert(offsetof(SipRequestLine, mUri) == 4 && offsetof(SipRequestLine, bit_mask) == 752 &&
                  sizeof(SipRequestLine) == 788,
              "SipRequestLine layout");
static_assert(sizeof(SipResponseLine) == 132 && offsetof(SipStartLineValue, u) == 4 &&
                  sizeof(SipStartLineValue) == 792,
              "SipStartLineValue layout");
static_assert(offsetof(SipFromTo, bit_mask) == 748 && offsetof(SipFromTo, mTag) == 750 &&
                  sizeof(SipFromTo) == 816,
              "SipFromTo layout");
static_assert(offsetof(SipViaValue, mSentBy) == 4 && offsetof(SipViaValue, bit_mask) == 80 &&
                  offsetof(SipViaValue, mBranch) == 82 && offsetof(SipViaValue, mTtl) == 212 &&
                  offsetof(SipViaValue, mMaddr) == 216 && offsetof(SipViaValue, mReceived) == 281 &&
                  offsetof(SipViaValue, mRPort) == 346 && sizeof(SipViaValue) == 348,
              "SipViaValue layout");
static_assert(offsetof(SipCSeqValue, bit_mask) == 8 && offsetof(SipCSeqValue, mExt) == 10 &&
                  sizeof(SipCSeqValue) == 44,
              "SipCSeqValue layout");
static_assert(offsetof(SipContactValue, mUri) == 4 && offsetof(SipContactValue, bit_mask) == 752 &&
                  offsetof(SipContactValue, mQ) == 756 &&
                  offsetof(SipContactValue, mExpires) == 760 && sizeof(SipContactValue) == 764,
              "SipContactValue layout");
static_assert(offsetof(SipDigestChallenge, bit_mask) == 194 &&
                  offsetof(SipDigestChallenge, mIsStale) == 196 &&
                  offsetof(SipDigestChallenge, mAlgorithm) == 460 &&
                  offsetof(SipDigestChallenge, mQops) == 464 &&
                  offsetof(SipDigestChallenge, mIK) == 476 && sizeof(SipDigestChallenge) == 608,
              "SipDigestChallenge layout");
static_assert(offsetof(SipDigestCredential, bit_mask) == 194 &&
                  offsetof(SipDigestCredential, mAlgorithm) == 196 &&
                  offsetof(SipDigestCredential, mQoP) == 460 &&
                  offsetof(SipDigestCredential, mNonceCount) == 464 &&
                  offsetof(SipDigestCredential, mIntegrityProtected) == 476 &&
                  offsetof(SipDigestCredential, mAuts) == 771 && sizeof(SipDigestCredential) == 900,
              "SipDigestCredential layout");
static_assert(sizeof(SipContTypeValue) == 66 && sizeof(SipRAckValue) == 12 &&
                  sizeof(SipCallIdValue) == 129,
              "small records");
static_assert(offsetof(SipEventValue, bit_mask) == 36 && sizeof(SipEventValue) == 172,
              "SipEventValue layout");
static_assert(sizeof(SipSubStateValue) == 20 && sizeof(SipDateValue) == 28, "Event records");
static_assert(offsetof(SipReasonValue, mReasonProtocol) == 4 &&
                  offsetof(SipReasonValue, mProtocolCause) == 72 &&
                  offsetof(SipReasonValue, mReasonText) == 76 && sizeof(SipReasonValue) == 204,
              "SipReasonValue layout");

#endif  // SIPMSGTYPES_H
