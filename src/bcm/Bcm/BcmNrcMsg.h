// The routing controller's dialogue: the routing request CSCF_rqTran
// (CSCF_Tran_RQ) and its answer CSCF_rsTran (CSCF_Tran_RS), the table of
// expected body lengths of the routing messages, and their printers.
//
// Bodies travel after the 24-byte IPC head in the sender's host byte order.
// Every text field is NUL-terminated within its width when this process
// writes it; a peer's text may fill its field to the last byte, so the
// printers never read a text beyond its field. Counts a peer sends (the
// capability counts) are likewise taken no further than their arrays.
//
// The printers and the length lookup run on the event-loop thread; they
// keep nothing between calls.
#ifndef BCMNRCMSG_H
#define BCMNRCMSG_H

#include <cstddef>
#include <type_traits>

#include "ATrcType.h"
#include "BcmType.h"
#include "CcNrcApp.h"
#include "CscfComENUM.h"
#include "UType.h"

// The question a routing request asks; the prefix names the asking role
// (p proxy, s serving, i interrogating, x the announcement service's
// media-server query).
enum B_nrcReq : int {
  NrcReq_none = 0,
  NrcReq_p_register_chk_RoamingDomain = 1,
  NrcReq_p_routing = 2,
  NrcReq_s_psi_routing = 3,
  NrcReq_s_tas_routing = 4,
  NrcReq_s_routing = 5,
  NrcReq_i_register_chk_RoamingNetwork = 6,
  NrcReq_i_uaa_capaSelection = 7,
  NrcReq_i_invite_chk_ioi = 8,
  NrcReq_i_routing = 9,
  NrcReq_x_mrf_routing = 10
};

// Outcome of a routing answer.
enum B_todoNrc : int { TodoNrc_fail = 0, TodoNrc_routeTo = 1, TodoNrc_chkAllowed = 2 };

// The routing request (3,320 bytes). Fields the asker does not use stay zero.
struct CSCF_Tran_RQ {
  BcmBcsmId mCallID;  // the requesting context; the answer carries it back
  xui32 mSubID;
  B_sysType mSysType;
  B_bcsmDir mBcsmDir;
  B_nrcReq mNrcReq;
  T_addrInfo mCdAddr;  // Request-URI
  T_addrInfo mToAddr;
  T_addrInfo mCgAddr;  // From
  AS_TRC_CALL_ID mTrcJob;
  char mVisitedNetworkID[64];
  char mServiceRouteDomain[64];
  char mServiceRouteIP[64];
  B_ipVer mServiceRouteIPVer;
  xui16 mServiceRoutePort;
  B_domProtoType mServiceRouteProto;
  T_addrInfo mSubsAddr_for_LIR;
  char mServerName_from_LIR[64];
  Boolean mUnavailHSS;
  char mApplicationServer[64];
  char mOrig_IOI[64];
  char mTerm_IOI[64];
  T_domainAddr mIncAddr;  // the element the request came from
  T_capaInfo mCapaInfo;   // for NrcReq_i_uaa_capaSelection
  xui32 mSCapaPriority;
  T_addrInfo mPAssertedID;
  char mPAssertedService[64];
  char mRoutingNum[32];
  xui32 mReserved[64];

  // Writes the request to the log (source "MSG_FORMAT_NRCM") at DEB1, and
  // nothing at any other level: one block line, then for
  // NrcReq_i_uaa_capaSelection one line per used capability and server
  // name.
  void mPutMsg() const;
};

// The routing answer (2,176 bytes).
struct CSCF_Tran_RS {
  BcmBcsmId mCallID;  // as in the request
  xui32 mSubID;
  B_sysType mSysType;
  B_bcsmDir mBcsmDir;
  B_nrcReq mNrcRequested;
  B_todoNrc mTodoNrc;
  T_addrInfo mCdAddr;
  T_addrInfo mToAddr;
  T_addrInfo mCgAddr;
  Boolean mEmergencyCallFlag;
  Boolean mRoamingCallFlag;
  Boolean mChgFlag;    // change the Request-URI to mChgCdAddr
  Boolean mChgToFlag;  // change To to mChgToAddr
  Boolean mChgCgFlag;  // change From to mChgCgAddr
  T_addrInfo mChgCdAddr;
  T_addrInfo mChgToAddr;
  T_addrInfo mChgCgAddr;
  AS_TRC_CALL_ID mTrcJob;
  T_domainAddr mIncAddr;
  T_domainAddr mOgtAddr;  // next hop
  T_domainAddr mTrfAddr;  // transit routing address
  xui32 mSCapaPriority;
  Boolean mExistPSI;  // a PSI prefix matched: the two texts below are valid
  char mApplicationServerInfo[64];
  char mServiceInfo[64];
  Boolean mNeedToReport_mIncAddr;
  Boolean mNeedToReport_mOgtAddr;
  Boolean mPAssertedIDChgFlag;
  T_addrInfo mPAssertedID;
  char mCIC[32];
  B_failCode mFailCode;  // when mTodoNrc is TodoNrc_fail
  B_q850Cause mQ850Cause;
  B_sipStatusCode mSipStatusCode;
  char mFailStr[128];
  char mAnnID[16];

  // Writes the answer to the log (source "MSG_FORMAT_NRCM"). TodoNrc_fail:
  // the line "\n ERROR -------- TodoNrc_fail REPORT" and the answer block at
  // MIN. Any other outcome: the answer block at DEB1 and, when mExistPSI is
  // set, the PSI line at DEB1. mChgCgFlag and mChgCgAddr are not printed.
  void mPutMsg() const;
};

// Expected body length of a routing-controller message: CSCF_rqTran 3320,
// CSCF_rsTran 2176, the domain routing request 3744 and answer 2496,
// CSCF_rqDomSts 88, CSCF_rsDomSts 96. Any other id gives 0 with the MIN
// line "<bcmUtilGetNrcMsgLen> : unknown nrc msgId(%x)"; a receiver refuses
// a message whose length differs from this.
xui32 bcmUtilGetNrcMsgLen(xui32 msgId);

// Summary text of a routing message: always "TODO" (a constant text).
const char* STR_NrcMsg(xui32 msgId, const void* body);

// Names the printers use: the enumerator's name, or the empty text (never
// null) for any other value. Constant texts. The transport is taken as its
// 32-bit value: a peer's record may hold any.
const char* STR_B_nrcReq(B_nrcReq v);
const char* STR_B_todoNrc(B_todoNrc v);
const char* STR_B_domProtoType(int v);

// ---------------------------------------------------------------------------
// Frozen layout: the peer reads these offsets.
static_assert(sizeof(B_nrcReq) == 4 && sizeof(B_todoNrc) == 4 && sizeof(B_bcsmDir) == 4 &&
                  sizeof(B_sysType) == 4 && sizeof(B_failCode) == 4 && sizeof(B_q850Cause) == 4 &&
                  sizeof(B_sipStatusCode) == 4 && sizeof(Boolean) == 4,
              "enumerations are 32 bits on the wire");
static_assert(sizeof(T_addrInfo) == 192 && offsetof(T_addrInfo, mDomain) == 64 &&
                  offsetof(T_addrInfo, mPhoneContext) == 128,
              "T_addrInfo layout");

static_assert(std::is_trivially_copyable<CSCF_Tran_RQ>::value, "CSCF_Tran_RQ is a plain value");
static_assert(sizeof(CSCF_Tran_RQ) == 3320, "CSCF_Tran_RQ is 3,320 bytes");
static_assert(offsetof(CSCF_Tran_RQ, mSubID) == 8 && offsetof(CSCF_Tran_RQ, mSysType) == 12 &&
                  offsetof(CSCF_Tran_RQ, mBcsmDir) == 16 && offsetof(CSCF_Tran_RQ, mNrcReq) == 20 &&
                  offsetof(CSCF_Tran_RQ, mCdAddr) == 24 && offsetof(CSCF_Tran_RQ, mToAddr) == 216 &&
                  offsetof(CSCF_Tran_RQ, mCgAddr) == 408 && offsetof(CSCF_Tran_RQ, mTrcJob) == 600 &&
                  offsetof(CSCF_Tran_RQ, mVisitedNetworkID) == 616 &&
                  offsetof(CSCF_Tran_RQ, mServiceRouteDomain) == 680 &&
                  offsetof(CSCF_Tran_RQ, mServiceRouteIP) == 744 &&
                  offsetof(CSCF_Tran_RQ, mServiceRouteIPVer) == 808 &&
                  offsetof(CSCF_Tran_RQ, mServiceRoutePort) == 812 &&
                  offsetof(CSCF_Tran_RQ, mServiceRouteProto) == 816 &&
                  offsetof(CSCF_Tran_RQ, mSubsAddr_for_LIR) == 820 &&
                  offsetof(CSCF_Tran_RQ, mServerName_from_LIR) == 1012 &&
                  offsetof(CSCF_Tran_RQ, mUnavailHSS) == 1076 &&
                  offsetof(CSCF_Tran_RQ, mApplicationServer) == 1080 &&
                  offsetof(CSCF_Tran_RQ, mOrig_IOI) == 1144 && offsetof(CSCF_Tran_RQ, mTerm_IOI) == 1208 &&
                  offsetof(CSCF_Tran_RQ, mIncAddr) == 1272 && offsetof(CSCF_Tran_RQ, mCapaInfo) == 1416 &&
                  offsetof(CSCF_Tran_RQ, mSCapaPriority) == 2772 &&
                  offsetof(CSCF_Tran_RQ, mPAssertedID) == 2776 &&
                  offsetof(CSCF_Tran_RQ, mPAssertedService) == 2968 &&
                  offsetof(CSCF_Tran_RQ, mRoutingNum) == 3032 && offsetof(CSCF_Tran_RQ, mReserved) == 3064,
              "CSCF_Tran_RQ layout");
static_assert(sizeof(CSCF_Tran_RQ) == CSCF_TRAN_RQ_SIZE, "the size nrcAppSend is given");

static_assert(std::is_trivially_copyable<CSCF_Tran_RS>::value, "CSCF_Tran_RS is a plain value");
static_assert(sizeof(CSCF_Tran_RS) == 2176, "CSCF_Tran_RS is 2,176 bytes");
static_assert(offsetof(CSCF_Tran_RS, mSubID) == 8 && offsetof(CSCF_Tran_RS, mSysType) == 12 &&
                  offsetof(CSCF_Tran_RS, mBcsmDir) == 16 && offsetof(CSCF_Tran_RS, mNrcRequested) == 20 &&
                  offsetof(CSCF_Tran_RS, mTodoNrc) == 24 && offsetof(CSCF_Tran_RS, mCdAddr) == 28 &&
                  offsetof(CSCF_Tran_RS, mToAddr) == 220 && offsetof(CSCF_Tran_RS, mCgAddr) == 412 &&
                  offsetof(CSCF_Tran_RS, mEmergencyCallFlag) == 604 &&
                  offsetof(CSCF_Tran_RS, mRoamingCallFlag) == 608 && offsetof(CSCF_Tran_RS, mChgFlag) == 612 &&
                  offsetof(CSCF_Tran_RS, mChgToFlag) == 616 && offsetof(CSCF_Tran_RS, mChgCgFlag) == 620 &&
                  offsetof(CSCF_Tran_RS, mChgCdAddr) == 624 && offsetof(CSCF_Tran_RS, mChgToAddr) == 816 &&
                  offsetof(CSCF_Tran_RS, mChgCgAddr) == 1008 && offsetof(CSCF_Tran_RS, mTrcJob) == 1200 &&
                  offsetof(CSCF_Tran_RS, mIncAddr) == 1216 && offsetof(CSCF_Tran_RS, mOgtAddr) == 1360 &&
                  offsetof(CSCF_Tran_RS, mTrfAddr) == 1504 && offsetof(CSCF_Tran_RS, mSCapaPriority) == 1648 &&
                  offsetof(CSCF_Tran_RS, mExistPSI) == 1652 &&
                  offsetof(CSCF_Tran_RS, mApplicationServerInfo) == 1656 &&
                  offsetof(CSCF_Tran_RS, mServiceInfo) == 1720 &&
                  offsetof(CSCF_Tran_RS, mNeedToReport_mIncAddr) == 1784 &&
                  offsetof(CSCF_Tran_RS, mNeedToReport_mOgtAddr) == 1788 &&
                  offsetof(CSCF_Tran_RS, mPAssertedIDChgFlag) == 1792 &&
                  offsetof(CSCF_Tran_RS, mPAssertedID) == 1796 && offsetof(CSCF_Tran_RS, mCIC) == 1988 &&
                  offsetof(CSCF_Tran_RS, mFailCode) == 2020 && offsetof(CSCF_Tran_RS, mQ850Cause) == 2024 &&
                  offsetof(CSCF_Tran_RS, mSipStatusCode) == 2028 && offsetof(CSCF_Tran_RS, mFailStr) == 2032 &&
                  offsetof(CSCF_Tran_RS, mAnnID) == 2160,
              "CSCF_Tran_RS layout");

#endif  // BCMNRCMSG_H
