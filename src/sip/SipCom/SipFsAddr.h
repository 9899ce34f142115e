// Parse trees of the address-led header values (SipMsgParser PDUs 2 to 6:
// From/To, Via, Contact, Route, Record-Route) and of the generic header
// parameter that these and the Event, Subscription-State and Reason values
// share. Shapes as in SipFsTree.h.
#ifndef SIPFSADDR_H
#define SIPFSADDR_H

#include <cstddef>

#include "SipFsTree.h"

// ---------------------------------------------------------------------------
// Generic header parameter: name [= value].

struct FS_HostVal {
  // Only the member named by choice is set. All three are text pointers, so the number alone tells
  // an IPv4 text from an IPv6 literal or a host name.
  xui16 choice;  // 1 mIpv4, 2 mIpv6literal (without brackets), 3 mHostNameVal
  union {
    char* mIpv4;
    char* mIpv6literal;
    char* mHostNameVal;
  } u;
};
constexpr xui16 FS_HostVal_mIpv4_chosen = 1;
constexpr xui16 FS_HostVal_mIpv6literal_chosen = 2;
constexpr xui16 FS_HostVal_mHostNameVal_chosen = 3;

// A parameter value is a host, a quoted string or a plain token, by choice 1 to 3.
struct FS_GenVal {
  xui16 choice;  // 1 mHostVal, 2 mQStr (between the quotes, as written), 3 mToken
  union {
    FS_HostVal mHostVal;
    FS_QStr mQStr;
    char* mToken;
  } u;
};
constexpr xui16 FS_GenVal_mHostVal_chosen = 1;
constexpr xui16 FS_GenVal_mQStr_chosen = 2;
constexpr xui16 FS_GenVal_mToken_chosen = 3;

// For a parameter written without '=' the 0x80 bit stays clear and mPrmValue is not to be read.
struct FS_GenPrm {
  uint8_t bit_mask;  // 0x80 mPrmValue
  char* mPrmName;    // as written, case kept
  FS_GenVal mPrmValue;
};
constexpr uint8_t FS_GenPrm_mPrmValue_present = 0x80;
// Declares the node type FS_GenPrmList_ holding next and value, and FS_GenPrmList as the pointer
// to the first node.
SIP_FS_LIST_NODE(FS_GenPrmList, FS_GenPrm);

// ---------------------------------------------------------------------------
// PDU 2: From or To.

struct FS_FromToPrm {
  xui16 choice;  // 1 mTag, 2 mExt
  union {
    char* mTag;
    FS_GenPrm mExt;
  } u;
};
constexpr xui16 FS_FromToPrm_mTag_chosen = 1;
constexpr xui16 FS_FromToPrm_mExt_chosen = 2;
SIP_FS_LIST_NODE(FS_FromToPrmList, FS_FromToPrm);

// Without the 0x80 bit the address has no parameters and mFromToPrmList is not read.
struct FS_FromTo {
  uint8_t bit_mask;  // 0x80 mFromToPrmList
  FS_UriAddr mUriAddr;
  FS_FromToPrmList mFromToPrmList;
};
constexpr uint8_t FS_FromTo_mFromToPrmList_present = 0x80;

// ---------------------------------------------------------------------------
// PDU 4: Contact.

struct FS_ContactPrms {
  // q is kept as a float and expires as a number, so ;q=0.7 and ;expires=3600 need no text; any
  // other parameter stays generic.
  xui16 choice;  // 1 mCpQ, 2 mCpExpires, 3 mGenPrm
  union {
    float mCpQ;
    xui32 mCpExpires;
    FS_GenPrm mGenPrm;
  } u;
};
constexpr xui16 FS_ContactPrms_mCpQ_chosen = 1;
constexpr xui16 FS_ContactPrms_mCpExpires_chosen = 2;
constexpr xui16 FS_ContactPrms_mGenPrm_chosen = 3;
SIP_FS_LIST_NODE(FS_ContactPrmsList, FS_ContactPrms);

struct FS_ContactAddr {
  uint8_t bit_mask;  // 0x80 mPrmsList
  FS_UriAddr mUriAddr;
  FS_ContactPrmsList mPrmsList;
};
constexpr uint8_t FS_ContactAddr_mPrmsList_present = 0x80;

// A Contact of * carries no address, so choice 2 leaves mContactAddr unset.
struct FS_ContactValue {
  xui16 choice;  // 1 mContactAddr, 2 mSTAR (the byte "*")
  union {
    FS_ContactAddr mContactAddr;
    char mSTAR;
  } u;
};
constexpr xui16 FS_ContactValue_mContactAddr_chosen = 1;
constexpr xui16 FS_ContactValue_mSTAR_chosen = 2;

// ---------------------------------------------------------------------------
// PDUs 5 and 6: one Route or Record-Route element.

struct FS_RouteValue {
  uint8_t bit_mask;  // 0x80 mPrmList
  FS_UriAddr mUriAddr;
  FS_GenPrmList mPrmList;
};
constexpr uint8_t FS_RouteValue_mPrmList_present = 0x80;
// Route and Record-Route elements share one layout but are separate types, each with its own
// presence constant.
struct FS_RecRouteValue {
  uint8_t bit_mask;  // 0x80 mPrmList
  FS_UriAddr mUriAddr;
  FS_GenPrmList mPrmList;
};
constexpr uint8_t FS_RecRouteValue_mPrmList_present = 0x80;

// ---------------------------------------------------------------------------
// PDU 3: Via.

enum FS_ViaBasicTrsp : xui32 {
  // Transport codes count from 0, unlike the choice numbers, which count from 1.
  FS_ViaBasicTrsp_UDP = 0,
  FS_ViaBasicTrsp_TCP = 1,
  FS_ViaBasicTrsp_SCTP = 2,
  FS_ViaBasicTrsp_TLS = 3
};
struct FS_ViaTrsp {
  // Transports outside the four basic ones keep their token as text in mOtherTrsp.
  xui16 choice;  // 1 mViaBasicTrsp, 2 mOtherTrsp
  union {
    FS_ViaBasicTrsp mViaBasicTrsp;
    char* mOtherTrsp;
  } u;
};
constexpr xui16 FS_ViaTrsp_mViaBasicTrsp_chosen = 1;
constexpr xui16 FS_ViaTrsp_mOtherTrsp_chosen = 2;

struct FS_SentProtocol {
  char* mProtocolName;     // as written
  char* mProtocolVersion;  // as written
  FS_ViaTrsp mViaTrsp;
};

struct FS_SentBy {
  // mPort holds a value only with the 0x80 bit; a sent-by of a host alone leaves it clear.
  uint8_t bit_mask;  // 0x80 mPort
  FS_Host mHost;
  xui32 mPort;
};
constexpr uint8_t FS_SentBy_mPort_present = 0x80;

// A received address of either kind is text, and choice alone tells which.
struct FS_ViaReceived {
  xui16 choice;  // 1 mIpv4, 2 mIpv6 (without brackets)
  union {
    char* mIpv4;
    char* mIpv6;
  } u;
};
constexpr xui16 FS_ViaReceived_mIpv4_chosen = 1;
constexpr xui16 FS_ViaReceived_mIpv6_chosen = 2;

struct FS_ViaRport {
  // A bare ;rport leaves the 0x80 bit clear, while ;rport=5060 sets it with mPort 5060.
  uint8_t bit_mask;  // 0x80 mPort
  xui32 mPort;
};
constexpr uint8_t FS_ViaRport_mPort_present = 0x80;

struct FS_ViaPrms {
  // choice holds the number noted beside each member below, matching the constants that follow.
  xui16 choice;
  union {
    xui32 mViaTtl;                // 1
    FS_ViaMaddr mViaMaddr;        // 2
    FS_ViaReceived mViaReceived;  // 3
    char* mViaBranch;             // 4
    FS_ViaRport mViaRport;        // 5
    FS_GenPrm mViaExt;            // 6
  } u;
};
constexpr xui16 FS_ViaPrms_mViaTtl_chosen = 1;
constexpr xui16 FS_ViaPrms_mViaMaddr_chosen = 2;
constexpr xui16 FS_ViaPrms_mViaReceived_chosen = 3;
constexpr xui16 FS_ViaPrms_mViaBranch_chosen = 4;
constexpr xui16 FS_ViaPrms_mViaRport_chosen = 5;
constexpr xui16 FS_ViaPrms_mViaExt_chosen = 6;
SIP_FS_LIST_NODE(FS_ViaPrmsList, FS_ViaPrms);

// Fields run in header order: protocol, sent-by, then the optional parameters.
struct FS_ViaValue {
  uint8_t bit_mask;  // 0x80 mViaPrmsList
  FS_SentProtocol mSentProtocol;
  FS_SentBy mSentBy;
  FS_ViaPrmsList mViaPrmsList;
};
constexpr uint8_t FS_ViaValue_mViaPrmsList_present = 0x80;

// Each check fails the build unless the type is 8-aligned and the named pointer sits at an offset
// divisible by 8, so a layout change that shifts a pointer cell is caught at compile time.
#define SIP_FS_CELL8(T, m)                                  \
  static_assert(alignof(T) == 8 && offsetof(T, m) % 8 == 0, \
                #T "." #m " is a pointer cell at a multiple of 8")
SIP_FS_CELL8(FS_GenPrm, mPrmName);
SIP_FS_CELL8(FS_GenPrm, mPrmValue.u.mToken);
SIP_FS_CELL8(FS_GenPrm, mPrmValue.u.mHostVal.u.mIpv4);
// The checks also reach into list nodes, through their value member.
SIP_FS_CELL8(FS_GenPrmList_, value.mPrmValue.u.mHostVal.u.mHostNameVal);
SIP_FS_CELL8(FS_FromToPrmList_, value.u.mTag);
SIP_FS_CELL8(FS_FromToPrmList_, value.u.mExt.mPrmName);
SIP_FS_CELL8(FS_FromTo, mUriAddr.u.mNameAddr.mAddrSpec.u.mKnown.mUriPrms);
SIP_FS_CELL8(FS_FromTo, mFromToPrmList);
SIP_FS_CELL8(FS_ContactPrmsList_, value.u.mGenPrm.mPrmValue.u.mToken);
SIP_FS_CELL8(FS_ContactValue, u.mContactAddr.mPrmsList);
SIP_FS_CELL8(FS_ContactValue, u.mContactAddr.mUriAddr.u.mAddrSpecNP.u.mKnownNP.mHdrs);
SIP_FS_CELL8(FS_RouteValue, mPrmList);
SIP_FS_CELL8(FS_RecRouteValue, mPrmList);
SIP_FS_CELL8(FS_ViaValue, mSentProtocol.mProtocolVersion);
SIP_FS_CELL8(FS_ViaValue, mSentProtocol.mViaTrsp.u.mOtherTrsp);
SIP_FS_CELL8(FS_ViaValue, mSentBy.mHost.u.mHostName);
SIP_FS_CELL8(FS_ViaValue, mViaPrmsList);
SIP_FS_CELL8(FS_ViaPrmsList_, value.u.mViaBranch);
SIP_FS_CELL8(FS_ViaPrmsList_, value.u.mViaReceived.u.mIpv6);
SIP_FS_CELL8(FS_ViaPrmsList_, value.u.mViaMaddr.u.mIpv4);
#undef SIP_FS_CELL8

#endif  // SIPFSADDR_H
