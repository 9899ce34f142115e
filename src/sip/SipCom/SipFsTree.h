// Parse trees of the SIP grammar (SipMsgParser): the FS_ records that the
// decoders build in a caller's arena, the encoders write back and the dumpers
// print.
//
// Shapes (see ApGlb.h for the general contract):
//   - `bit_mask` holds one presence bit per optional member, 0x80 for the
//     first in declaration order, then 0x40 and so on; a 16-bit mask lies in
//     memory as two bytes, the first eight optional members in the low byte
//     (0x0080 .. 0x0001), the next in the high byte (0x8000 ..). A member
//     whose bit is clear holds no defined value (the arena is not cleared);
//   - a choice is `choice` (from 1, in declaration order) and the union `u`;
//   - a list is a pointer to its first node {next, value}; node types end in
//     "_" and the last node's next is null;
//   - text is either a NUL-terminated copy (char*), a payload {length, value}
//     with `length` bytes at `value` and no NUL, or a fixed 256-byte array
//     with its u16 length (FS_TStr, FS_QStr).
// Every pointer in a tree addresses the arena it was decoded into and is one
// of the arena's recorded cells, so a byte copy of the arena is made live
// elsewhere by genSlistModifyOffset. Pointer cells lie at multiples of 8 from
// the start of their record (the arena refuses others); the static_asserts
// below hold that for the records that carry them.
#ifndef SIPFSTREE_H
#define SIPFSTREE_H

#include <cstddef>
#include <cstdint>

#include "UType.h"

// ---------------------------------------------------------------------------
// Texts.

// Raw header value (or start line): `length` bytes at `value`, no NUL.
struct FS_Payload {
  xui16 length;
  uint8_t* value;
};
// One element of a comma-separated header value.
struct FS_Payload2 {
  xui16 length;
  uint8_t* value;
};
typedef FS_Payload FS_StartLine;
typedef FS_Payload FS_CallId;
typedef FS_Payload FS_ContLength;
typedef FS_Payload FS_CSeq;
typedef FS_Payload FS_ContType;
typedef FS_Payload FS_Expires;
typedef FS_Payload FS_From;
typedef FS_Payload FS_To;

// Up to 256 bytes in place (display names).
constexpr xui16 FS_TSTR_MAX = 256;
struct FS_TStr {
  xui16 length;
  uint8_t value[FS_TSTR_MAX];
};
typedef FS_TStr FS_QStr;

// ---------------------------------------------------------------------------
// Header lists of a message (PDU 0) and the comma list of PDU 17.

#define SIP_FS_LIST_NODE(Name, Elem) \
  struct Name##_ {                   \
    Name##_* next;                   \
    Elem value;                      \
  };                                 \
  typedef Name##_* Name

SIP_FS_LIST_NODE(FS_ContactList, FS_Payload2);
SIP_FS_LIST_NODE(FS_ViaList, FS_Payload2);
SIP_FS_LIST_NODE(FS_RouteList, FS_Payload2);
SIP_FS_LIST_NODE(FS_RecRouteList, FS_Payload2);
SIP_FS_LIST_NODE(FS_ReasonList, FS_Payload2);
SIP_FS_LIST_NODE(FS_WwwAuthenticateList, FS_Payload);
SIP_FS_LIST_NODE(FS_ProxyAuthenticateList, FS_Payload);
SIP_FS_LIST_NODE(FS_AuthorizationList, FS_Payload);
SIP_FS_LIST_NODE(FS_ProxyAuthorizationList, FS_Payload);
// PDU 17: the value is the pointer to the first node.
SIP_FS_LIST_NODE(FS_MValue, FS_Payload2);

// An extension header: its name as written and its raw value.
struct FS_ExtHdr {
  uint8_t bit_mask;  // 0x80 mHdrValue
  char* mHdrName;
  FS_Payload mHdrValue;
};
constexpr uint8_t FS_ExtHdr_mHdrValue_present = 0x80;
SIP_FS_LIST_NODE(FS_ExtHdrList, FS_ExtHdr);

// The header section: seven single headers as raw values, nine lists, and
// every other header line.
struct FS_MsgHdrList {
  xui16 bit_mask;
  FS_CallId mCallId;
  FS_ContLength mContLength;
  FS_CSeq mCSeq;
  FS_ContactList mContactList;
  FS_ContType mContType;
  FS_Expires mExpires;
  FS_From mFrom;
  FS_To mTo;
  FS_ViaList mViaList;
  FS_RouteList mRouteList;
  FS_RecRouteList mRecRouteList;
  FS_WwwAuthenticateList mWwwAuthenticateList;
  FS_ProxyAuthenticateList mProxyAuthenticateList;
  FS_AuthorizationList mAuthorizationList;
  FS_ProxyAuthorizationList mProxyAuthorizationList;
  FS_ReasonList mReasonList;
  FS_ExtHdrList mExtHdrList;
};
constexpr xui16 FS_MsgHdrList_mContLength_present = 0x0080;
constexpr xui16 FS_MsgHdrList_mContactList_present = 0x0040;
constexpr xui16 FS_MsgHdrList_mContType_present = 0x0020;
constexpr xui16 FS_MsgHdrList_mExpires_present = 0x0010;
constexpr xui16 FS_MsgHdrList_mViaList_present = 0x0008;
constexpr xui16 FS_MsgHdrList_mRouteList_present = 0x0004;
constexpr xui16 FS_MsgHdrList_mRecRouteList_present = 0x0002;
constexpr xui16 FS_MsgHdrList_mWwwAuthenticateList_present = 0x0001;
constexpr xui16 FS_MsgHdrList_mProxyAuthenticateList_present = 0x8000;
constexpr xui16 FS_MsgHdrList_mAuthorizationList_present = 0x4000;
constexpr xui16 FS_MsgHdrList_mProxyAuthorizationList_present = 0x2000;
constexpr xui16 FS_MsgHdrList_mReasonList_present = 0x1000;
constexpr xui16 FS_MsgHdrList_mExtHdrList_present = 0x0800;

// PDU 0.
struct FS_SipMessage {
  FS_StartLine mStartLine;
  FS_MsgHdrList mMsgHdrList;
};

// ---------------------------------------------------------------------------
// Method.

enum FS_BaseMethod : xui32 {
  FS_BM_NONE = 0,
  FS_BM_INVITE = 1,
  FS_BM_ACK = 2,
  FS_BM_OPTIONS = 3,
  FS_BM_BYE = 4,
  FS_BM_CANCEL = 5,
  FS_BM_REGISTER = 6,
  FS_BM_PRACK = 7,
  FS_BM_INFO = 8,
  FS_BM_COMET = 9,
  FS_BM_REFER = 10,
  FS_BM_SUBSCRIBE = 11,
  FS_BM_NOTIFY = 12,
  FS_BM_MESSAGE = 13,
  FS_BM_UPDATE = 14,
  FS_BM_DO = 15,
  FS_BM_PUBLISH = 16,
  FS_BM_PING = 17
};
constexpr xui32 FS_BM_COUNT = 18;

struct FS_Method {
  xui16 choice;  // 1 mBaseMethod, 2 mExtMethod
  union {
    FS_BaseMethod mBaseMethod;
    char* mExtMethod;
  } u;
};
constexpr xui16 FS_Method_mBaseMethod_chosen = 1;
constexpr xui16 FS_Method_mExtMethod_chosen = 2;
typedef FS_Method FS_MethodPrm;

// ---------------------------------------------------------------------------
// Host and port.

struct FS_Host {
  xui16 choice;  // 1 mIpv4, 2 mIpv6literal (without brackets), 3 mHostName
  union {
    char* mIpv4;
    char* mIpv6literal;
    char* mHostName;
  } u;
};
constexpr xui16 FS_Host_mIpv4_chosen = 1;
constexpr xui16 FS_Host_mIpv6literal_chosen = 2;
constexpr xui16 FS_Host_mHostName_chosen = 3;
typedef FS_Host FS_MaddrPrm;
typedef FS_Host FS_ViaMaddr;

struct FS_HostPort {
  uint8_t bit_mask;  // 0x80 mPort
  FS_Host mHost;
  xui32 mPort;
};
constexpr uint8_t FS_HostPort_mPort_present = 0x80;

// ---------------------------------------------------------------------------
// URI parameters and headers.

enum FS_BasicTrsp : xui32 {
  FS_BasicTrsp_udp = 0,
  FS_BasicTrsp_tcp = 1,
  FS_BasicTrsp_sctp = 2,
  FS_BasicTrsp_tls = 3
};
struct FS_Trsp {
  xui16 choice;  // 1 mBasicTrsp, 2 mOtherTrsp
  union {
    FS_BasicTrsp mBasicTrsp;
    char* mOtherTrsp;
  } u;
};
typedef FS_Trsp FS_TrspPrm;

enum FS_BasicUserPrm : xui32 { FS_BasicUserPrm_phone = 0, FS_BasicUserPrm_ip = 1 };
struct FS_UserPrm {
  xui16 choice;  // 1 mBasicUserPrm, 2 mOtherUserPrm
  union {
    FS_BasicUserPrm mBasicUserPrm;
    char* mOtherUserPrm;
  } u;
};

struct FS_PhonePrm {
  char* mPhoneContext;
};
struct FS_SigcompIdPrm {
  char* mUUID;  // from "urn:uuid=" through the closing double quote
};
struct FS_IotlPrm {
  char* mIotl;
};
struct FS_OtherPrm {
  uint8_t bit_mask;  // 0x80 mPvalue
  char* mPname;
  char* mPvalue;
};
constexpr uint8_t FS_OtherPrm_mPvalue_present = 0x80;

// The flag members (lr, orig, comp=sigcomp) are never written or read: the
// choice alone says the flag is there.
struct FS_UriPrm {
  xui16 choice;
  union {
    FS_TrspPrm mTrspPrm;          // 1 transport
    FS_UserPrm mUserPrm;          // 2 user
    FS_MethodPrm mMethodPrm;      // 3 method
    xui32 mTtlPrm;                // 4 ttl
    FS_MaddrPrm mMaddrPrm;        // 5 maddr
    char mLrPrm;                  // 6 lr
    char mOrigPrm;                // 7 orig
    FS_PhonePrm mPhonePrm;        // 8 phone-context
    char mSigcompPrm;             // 9 comp=sigcomp
    FS_SigcompIdPrm mSigcompIdPrm;  // 10 sigcomp-id
    FS_IotlPrm mIotlPrm;          // 11 iotl
    FS_OtherPrm mOtherPrm;        // 12 any other parameter
  } u;
};
constexpr xui16 FS_UriPrm_mTrspPrm_chosen = 1;
constexpr xui16 FS_UriPrm_mUserPrm_chosen = 2;
constexpr xui16 FS_UriPrm_mMethodPrm_chosen = 3;
constexpr xui16 FS_UriPrm_mTtlPrm_chosen = 4;
constexpr xui16 FS_UriPrm_mMaddrPrm_chosen = 5;
constexpr xui16 FS_UriPrm_mLrPrm_chosen = 6;
constexpr xui16 FS_UriPrm_mOrigPrm_chosen = 7;
constexpr xui16 FS_UriPrm_mPhonePrm_chosen = 8;
constexpr xui16 FS_UriPrm_mSigcompPrm_chosen = 9;
constexpr xui16 FS_UriPrm_mSigcompIdPrm_chosen = 10;
constexpr xui16 FS_UriPrm_mIotlPrm_chosen = 11;
constexpr xui16 FS_UriPrm_mOtherPrm_chosen = 12;
SIP_FS_LIST_NODE(FS_UriPrms, FS_UriPrm);

struct FS_Hdr {
  uint8_t bit_mask;  // 0x80 mHvalue (absent when the value is empty)
  char* mHname;
  char* mHvalue;
};
constexpr uint8_t FS_Hdr_mHvalue_present = 0x80;
SIP_FS_LIST_NODE(FS_Hdrs, FS_Hdr);

// ---------------------------------------------------------------------------
// Absolute URIs (any scheme but the five of FS_SipUri).

typedef char* FS_Segment;    // one path segment without its "/"
typedef char* FS_SegmentNP;
SIP_FS_LIST_NODE(FS_AbsPath, FS_Segment);
SIP_FS_LIST_NODE(FS_AbsPathNoSlash, FS_Segment);
SIP_FS_LIST_NODE(FS_AbsPathNP, FS_SegmentNP);

struct FS_Authority {
  xui16 length;
  uint8_t* value;
};
typedef FS_Authority FS_AuthorityNP;

struct FS_NetPath {
  uint8_t bit_mask;  // 0x80 mAbsPath
  FS_Authority mAuthority;
  FS_AbsPath mAbsPath;
};
constexpr uint8_t FS_NetPath_mAbsPath_present = 0x80;

struct FS_HierPart {
  uint8_t bit_mask;  // 0x80 mQuery
  xui16 choice;      // 1 mNetPath, 2 mAbsPathNoSlash
  union {
    FS_NetPath mNetPath;
    FS_AbsPathNoSlash mAbsPathNoSlash;
  } u;
  char* mQuery;  // without the "?"
};
constexpr uint8_t FS_HierPart_mQuery_present = 0x80;

struct FS_AbsUri {
  char* mScheme;  // as written, without the ":"
  xui16 choice;   // 1 mHierPart, 2 mOpaquePart
  union {
    FS_HierPart mHierPart;
    char* mOpaquePart;
  } u;
};

// Forms without URI parameters: they end at ";" (and at "," or "?" in the
// opaque part, the segments and the authority after its first byte).
struct FS_NetPathNP {
  FS_AuthorityNP mAuthorityNP;
  FS_AbsPathNP mAbsPathNP;  // null when no path follows the authority
};
struct FS_HierPartNP {
  xui16 choice;  // 1 mNetPathNP, 2 mAbsPathNP
  union {
    FS_NetPathNP mNetPathNP;
    FS_AbsPathNP mAbsPathNP;
  } u;
};
struct FS_AbsUriNP {
  char* mScheme;
  xui16 choice;  // 1 mHierPartNP, 2 mOpaquePartNP
  union {
    FS_HierPartNP mHierPartNP;
    char* mOpaquePartNP;
  } u;
};

// ---------------------------------------------------------------------------
// SIP-like URIs, addresses and PDU 1.

enum FS_SipBaseScheme : xui32 {
  FS_SipBaseScheme_sip = 0,
  FS_SipBaseScheme_sips = 1,
  FS_SipBaseScheme_tel = 2,
  FS_SipBaseScheme_im = 3,
  FS_SipBaseScheme_pres = 4
};

struct FS_SipUri {
  uint8_t bit_mask;  // 0x80 mUserInfo, 0x40 mUriPrms, 0x20 mHdrs
  FS_SipBaseScheme mSipBaseScheme;
  char* mUserInfo;   // between the scheme and the "@", password included
  FS_HostPort mHostPort;
  FS_UriPrms mUriPrms;
  FS_Hdrs mHdrs;
};
constexpr uint8_t FS_SipUri_mUserInfo_present = 0x80;
constexpr uint8_t FS_SipUri_mUriPrms_present = 0x40;
constexpr uint8_t FS_SipUri_mHdrs_present = 0x20;

struct FS_SipUriNP {
  uint8_t bit_mask;  // 0x80 mUserInfo, 0x40 mHdrs
  FS_SipBaseScheme mSipBaseScheme;
  char* mUserInfo;
  FS_HostPort mHostPort;
  FS_Hdrs mHdrs;
};
constexpr uint8_t FS_SipUriNP_mUserInfo_present = 0x80;
constexpr uint8_t FS_SipUriNP_mHdrs_present = 0x40;

struct FS_DisplayName {
  xui16 choice;  // 1 mTStr (unquoted words), 2 mQStr (between the quotes)
  union {
    FS_TStr mTStr;
    FS_QStr mQStr;
  } u;
};

struct FS_AddrSpec {
  xui16 choice;  // 1 mKnown, 2 mUnknown
  union {
    FS_SipUri mKnown;
    FS_AbsUri mUnknown;
  } u;
};

struct FS_NameAddr {
  uint8_t bit_mask;  // 0x80 mDisplayName
  FS_DisplayName mDisplayName;
  FS_AddrSpec mAddrSpec;
};
constexpr uint8_t FS_NameAddr_mDisplayName_present = 0x80;

struct FS_AddrSpecNP {
  xui16 choice;  // 1 mKnownNP, 2 mUnknownNP
  union {
    FS_SipUriNP mKnownNP;
    FS_AbsUriNP mUnknownNP;
  } u;
};

// The address of a From, To, Contact, Route or Record-Route value.
struct FS_UriAddr {
  xui16 choice;  // 1 mNameAddr, 2 mAddrSpecNP
  union {
    FS_NameAddr mNameAddr;
    FS_AddrSpecNP mAddrSpecNP;
  } u;
};

// PDU 1.
struct FS_Uri {
  xui16 choice;  // 1 mNameAddr, 2 mAddrSpec
  union {
    FS_NameAddr mNameAddr;
    FS_AddrSpec mAddrSpec;
  } u;
};

// ---------------------------------------------------------------------------
// Pointer cells at multiples of 8.
#define SIP_FS_CELL8(T, m) \
  static_assert(alignof(T) == 8 && offsetof(T, m) % 8 == 0, #T "." #m " is a pointer cell at a multiple of 8")
SIP_FS_CELL8(FS_Payload, value);
SIP_FS_CELL8(FS_Payload2, value);
SIP_FS_CELL8(FS_ContactList_, next);
SIP_FS_CELL8(FS_ContactList_, value.value);
SIP_FS_CELL8(FS_WwwAuthenticateList_, value.value);
SIP_FS_CELL8(FS_MValue_, value.value);
SIP_FS_CELL8(FS_ExtHdr, mHdrName);
SIP_FS_CELL8(FS_ExtHdr, mHdrValue.value);
SIP_FS_CELL8(FS_ExtHdrList_, value.mHdrValue.value);
SIP_FS_CELL8(FS_MsgHdrList, mCallId.value);
SIP_FS_CELL8(FS_MsgHdrList, mContactList);
SIP_FS_CELL8(FS_MsgHdrList, mExtHdrList);
SIP_FS_CELL8(FS_SipMessage, mMsgHdrList.mTo.value);
SIP_FS_CELL8(FS_Method, u.mExtMethod);
SIP_FS_CELL8(FS_Host, u.mHostName);
SIP_FS_CELL8(FS_HostPort, mHost.u.mIpv4);
SIP_FS_CELL8(FS_UriPrm, u.mOtherPrm.mPname);
SIP_FS_CELL8(FS_UriPrm, u.mOtherPrm.mPvalue);
SIP_FS_CELL8(FS_UriPrm, u.mTrspPrm.u.mOtherTrsp);
SIP_FS_CELL8(FS_UriPrms_, value.u.mMaddrPrm.u.mIpv6literal);
SIP_FS_CELL8(FS_Hdrs_, value.mHvalue);
SIP_FS_CELL8(FS_AbsPath_, value);
SIP_FS_CELL8(FS_NetPath, mAuthority.value);
SIP_FS_CELL8(FS_NetPath, mAbsPath);
SIP_FS_CELL8(FS_HierPart, u.mAbsPathNoSlash);
SIP_FS_CELL8(FS_HierPart, mQuery);
SIP_FS_CELL8(FS_AbsUri, u.mOpaquePart);
SIP_FS_CELL8(FS_NetPathNP, mAbsPathNP);
SIP_FS_CELL8(FS_AbsUriNP, u.mHierPartNP.u.mNetPathNP.mAbsPathNP);
SIP_FS_CELL8(FS_SipUri, mUserInfo);
SIP_FS_CELL8(FS_SipUri, mHdrs);
SIP_FS_CELL8(FS_SipUriNP, mHdrs);
SIP_FS_CELL8(FS_Uri, u.mNameAddr.mAddrSpec.u.mKnown.mUriPrms);
SIP_FS_CELL8(FS_UriAddr, u.mAddrSpecNP.u.mUnknownNP.mScheme);
#undef SIP_FS_CELL8

#endif  // SIPFSTREE_H
