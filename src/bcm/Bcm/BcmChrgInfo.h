// The charging record the proxy sends to the charging block: one body of
// 11,848 bytes per charged SIP event, with the charging vector, the
// charging function addresses, server capabilities and application-server
// data nested in it, and the enumerations it carries.
//
// The body travels as this process's memory image: integers little-endian,
// every field at its natural alignment, texts NUL-terminated inside their
// fixed widths (bytes after the NUL mean nothing), enumerations as 32-bit
// values. Sizes and offsets are fixed by the static_asserts below; the
// charging block reads the record by them.
//
// The framework fills only the SIP part of a record (bcmUtilFillCDRSipInfo,
// BcmUtilChrg.h); the application's senders fill the rest.
#ifndef BCMCHRGINFO_H
#define BCMCHRGINFO_H

#include <sys/time.h>

#include <cstddef>
#include <type_traits>

#include "ATrcType.h"
#include "BcmType.h"
#include "CscfComENUM.h"
#include "SipMsgTypes.h"
#include "UType.h"

// Kind of record.
enum B_CallTicketType {
  CallTicketType_EVENT = 1,    // end of an out-of-dialog or REGISTER transaction
  CallTicketType_START = 2,    // answer of a call
  CallTicketType_INTERIM = 3,  // session change inside a call
  CallTicketType_STOP = 4,     // release of an answered call
  CallTicketType_ATTEMPT = 5,  // new INVITE
  CallTicketType_CANCEL = 6    // end of a call that was never answered
};

// Network element that writes the record.
enum B_cdrLoc {
  cdrLoc_S_CSCF = 0,
  cdrLoc_P_CSCF = 1,
  cdrLoc_I_CSCF = 2,
  cdrLoc_MRFC = 3,
  cdrLoc_MGCF = 4,
  cdrLoc_BGCF = 5,
  cdrLoc_AS = 6,
  cdrLoc_UE = 7
};

enum B_CallLogType { CallLogType_Out_Call = 1, CallLogType_In_Call = 2, CallLogType_Sub_Call = 3 };

enum B_UEType { UEType_SoIP = 1, UEType_Biz = 2 };

// Why a session ended, by who released it (bcmUtilGetDisconRsn).
enum B_DisconResType {
  DisconResType_Unknown = 0,
  DisconResType_Orig_Recovery = 1,
  DisconResType_Term_Recovery = 2,
  DisconResType_Unusual_Termintion = 3,
  DisconResType_Operator_Recovery = 4,
  DisconResType_Sys_Recovery = 5,
  DisconResType_Svc = 6,
  DisconResType_QoS = 7,
  B_DisconResType_Max = 8
};

// Charging vector of the session (656 bytes).
struct ChargingVectorInfo {
  char mOrigIOI[CSCF_TEXT_LEN];
  char mTermIOI[CSCF_TEXT_LEN];
  char mICID[CSCF_TEXT_LEN];  // IMS charging id
  char mGCID[CSCF_TEXT_LEN];  // access network charging id
  char mGGSN[CSCF_TEXT_LEN];  // access network charging address
  char mCha[CSCF_CHA_LEN];
};

// Charging function addresses (512 bytes): active and standby collection
// (CCF) and event (ECF) functions.
struct ChargingFnInfo {
  char mActCCF[CSCF_TEXT_LEN];
  char mStdCCF[CSCF_TEXT_LEN];
  char mActECF[CSCF_TEXT_LEN];
  char mStdECF[CSCF_TEXT_LEN];
};

// Server capabilities (1,744 bytes).
struct ServerCapInfo {
  T_capaInfo mCapInfo;
  xui32 mServerNameNum;
  char mServerName[3][CSCF_TEXT_LEN];
};

// One application server of the session (516 bytes).
struct ASInfo {
  char mAsURI[CSCF_TEXT_LEN];
  char mASServiceInfo[CSCF_TEXT_LEN];
  xui32 mAsCalledURINum;
  char mAsCalledURI[2][CSCF_TEXT_LEN];
};

constexpr xui32 CSCF_CHRG_AS_MAX = 4;

// The record (11,848 bytes).
struct CSCF_ChargingInfo_NF {
  B_CallTicketType mCallTicketType;
  xui8 mVClustId;   // virtual cluster of the session context
  xui16 mSystemId;  // low 16 bits of the system id
  xui8 mInstId;     // instance that owned the context
  B_cdrLoc mCdrLoc;
  SipAddress mIncomingEntIP;  // where the session came from
  SipAddress mOutgoingEntIP;  // next hop it was sent to
  B_CallLogType mCallLogType;
  BcmBcsmId mCtxId;
  B_bcsmDir mCallDir;
  B_UEType mUEType;
  char mRxCallingPartyNum[CSCF_TEXT_LEN];
  char mTxCallingPartyNum[CSCF_TEXT_LEN];
  char mRxCalledPartyNum[CSCF_TEXT_LEN];
  char mTxCalledPartyNum[CSCF_TEXT_LEN];
  struct timeval mTrsTime[2];   // by SipMsgType: request, response
  struct timeval mCallTime[5];  // by SipCallTimeId: attempt .. release
  B_DisconResType mDisconnectReason;
  B_causeType mCauseType;
  B_q850Cause mQ850Cause;
  B_failCode mFailCode;
  B_sipStatusCode mSipStatusCode;
  xui32 mPCRFRejectCode;  // policy abort cause of a call
  // The SIP part, from one message.
  char mSIPMethod[10];
  xui32 mSIPResponse;  // 0 for a request
  char mEvent[20];
  xui32 mExpires;
  char mContentType[32];
  xui32 mContentLength;
  char mContentDisposition[32];
  char mReqUri[CSCF_TEXT_LEN];
  char mUserSessionID[CSCF_TEXT_LEN];  // Call-ID
  char mFrom[CSCF_TEXT_LEN];
  char mTo[CSCF_TEXT_LEN];
  char mContact[64];
  char mPKTUEIP[64];
  xui32 mCallingPAssertedIDNum;  // all values, even when more than two are kept
  char mCallingPAssertedID[2][CSCF_TEXT_LEN];
  xui32 mCalledPAssertedIDNum;
  char mCalledPAssertedID[2][CSCF_TEXT_LEN];
  xui32 mPAssociatedURINum;
  char mPAssociatedURI[3][CSCF_TEXT_LEN];
  char mPAccessNetworkInfo[CSCF_TEXT_LEN];
  char mAcceptContact[CSCF_TEXT_LEN];
  B_MediaType mSdpMediaType;
  char mSdp[4096];
  // The application's part again.
  ChargingVectorInfo mCvInfo;
  ChargingFnInfo mChrgFnInfo;
  ServerCapInfo mScInfo;
  xui32 mAsInfoNum;
  ASInfo mAsInfo[CSCF_CHRG_AS_MAX];
  AS_TRC_CALL_ID mTrcJob;
};

// ---------------------------------------------------------------------------
// Frozen layout.
static_assert(sizeof(B_CallTicketType) == 4 && sizeof(B_cdrLoc) == 4 && sizeof(B_CallLogType) == 4 &&
                  sizeof(B_UEType) == 4 && sizeof(B_DisconResType) == 4 && sizeof(B_bcsmDir) == 4,
              "record enumerations are 32 bits");
static_assert(sizeof(B_causeType) == 4 && sizeof(B_q850Cause) == 4 && sizeof(B_failCode) == 4 &&
                  sizeof(B_sipStatusCode) == 4 && sizeof(B_MediaType) == 4,
              "cause and media enumerations of the record are 32 bits");
static_assert(sizeof(AS_TRC_CALL_ID) == 16 && offsetof(AS_TRC_CALL_ID, callKey) == 4 &&
                  offsetof(AS_TRC_CALL_ID, callTime) == 8 && sizeof(T_capaInfo) == 1356,
              "trace job and capability records as the record carries them");
static_assert(sizeof(struct timeval) == 16 && offsetof(struct timeval, tv_usec) == 8, "timeval is two i64");
static_assert(sizeof(SipAddress) == 76 && offsetof(SipAddress, mPort) == 72 &&
                  offsetof(SipAddress, mHost) + offsetof(SipHost, mValue) == 4,
              "SipAddress as the record carries it");
static_assert(sizeof(ChargingVectorInfo) == 656 && offsetof(ChargingVectorInfo, mTermIOI) == 128 &&
                  offsetof(ChargingVectorInfo, mICID) == 256 && offsetof(ChargingVectorInfo, mGCID) == 384 &&
                  offsetof(ChargingVectorInfo, mGGSN) == 512 && offsetof(ChargingVectorInfo, mCha) == 640,
              "ChargingVectorInfo layout");
static_assert(sizeof(ChargingFnInfo) == 512 && offsetof(ChargingFnInfo, mStdCCF) == 128 &&
                  offsetof(ChargingFnInfo, mActECF) == 256 && offsetof(ChargingFnInfo, mStdECF) == 384,
              "ChargingFnInfo layout");
static_assert(sizeof(ServerCapInfo) == 1744 && offsetof(ServerCapInfo, mServerNameNum) == 1356 &&
                  offsetof(ServerCapInfo, mServerName) == 1360,
              "ServerCapInfo layout");
static_assert(sizeof(ASInfo) == 516 && offsetof(ASInfo, mASServiceInfo) == 128 &&
                  offsetof(ASInfo, mAsCalledURINum) == 256 && offsetof(ASInfo, mAsCalledURI) == 260,
              "ASInfo layout");
static_assert(std::is_trivially_copyable<CSCF_ChargingInfo_NF>::value, "the record is a plain value");
static_assert(sizeof(CSCF_ChargingInfo_NF) == 11848, "CSCF_ChargingInfo_NF is 11848 bytes");
static_assert(offsetof(CSCF_ChargingInfo_NF, mVClustId) == 4 && offsetof(CSCF_ChargingInfo_NF, mSystemId) == 6 &&
                  offsetof(CSCF_ChargingInfo_NF, mInstId) == 8 && offsetof(CSCF_ChargingInfo_NF, mCdrLoc) == 12 &&
                  offsetof(CSCF_ChargingInfo_NF, mIncomingEntIP) == 16 &&
                  offsetof(CSCF_ChargingInfo_NF, mOutgoingEntIP) == 92 &&
                  offsetof(CSCF_ChargingInfo_NF, mCallLogType) == 168 &&
                  offsetof(CSCF_ChargingInfo_NF, mCtxId) == 176 && offsetof(CSCF_ChargingInfo_NF, mCallDir) == 184 &&
                  offsetof(CSCF_ChargingInfo_NF, mUEType) == 188 &&
                  offsetof(CSCF_ChargingInfo_NF, mRxCallingPartyNum) == 192 &&
                  offsetof(CSCF_ChargingInfo_NF, mTxCallingPartyNum) == 320 &&
                  offsetof(CSCF_ChargingInfo_NF, mRxCalledPartyNum) == 448 &&
                  offsetof(CSCF_ChargingInfo_NF, mTxCalledPartyNum) == 576 &&
                  offsetof(CSCF_ChargingInfo_NF, mTrsTime) == 704 && offsetof(CSCF_ChargingInfo_NF, mCallTime) == 736,
              "CSCF_ChargingInfo_NF head and session fields");
static_assert(offsetof(CSCF_ChargingInfo_NF, mDisconnectReason) == 816 &&
                  offsetof(CSCF_ChargingInfo_NF, mCauseType) == 820 &&
                  offsetof(CSCF_ChargingInfo_NF, mQ850Cause) == 824 &&
                  offsetof(CSCF_ChargingInfo_NF, mFailCode) == 828 &&
                  offsetof(CSCF_ChargingInfo_NF, mSipStatusCode) == 832 &&
                  offsetof(CSCF_ChargingInfo_NF, mPCRFRejectCode) == 836,
              "CSCF_ChargingInfo_NF cause fields");
static_assert(offsetof(CSCF_ChargingInfo_NF, mSIPMethod) == 840 && offsetof(CSCF_ChargingInfo_NF, mSIPResponse) == 852 &&
                  offsetof(CSCF_ChargingInfo_NF, mEvent) == 856 && offsetof(CSCF_ChargingInfo_NF, mExpires) == 876 &&
                  offsetof(CSCF_ChargingInfo_NF, mContentType) == 880 &&
                  offsetof(CSCF_ChargingInfo_NF, mContentLength) == 912 &&
                  offsetof(CSCF_ChargingInfo_NF, mContentDisposition) == 916 &&
                  offsetof(CSCF_ChargingInfo_NF, mReqUri) == 948 &&
                  offsetof(CSCF_ChargingInfo_NF, mUserSessionID) == 1076 &&
                  offsetof(CSCF_ChargingInfo_NF, mFrom) == 1204 && offsetof(CSCF_ChargingInfo_NF, mTo) == 1332 &&
                  offsetof(CSCF_ChargingInfo_NF, mContact) == 1460 && offsetof(CSCF_ChargingInfo_NF, mPKTUEIP) == 1524,
              "CSCF_ChargingInfo_NF SIP fields");
static_assert(offsetof(CSCF_ChargingInfo_NF, mCallingPAssertedIDNum) == 1588 &&
                  offsetof(CSCF_ChargingInfo_NF, mCallingPAssertedID) == 1592 &&
                  offsetof(CSCF_ChargingInfo_NF, mCalledPAssertedIDNum) == 1848 &&
                  offsetof(CSCF_ChargingInfo_NF, mCalledPAssertedID) == 1852 &&
                  offsetof(CSCF_ChargingInfo_NF, mPAssociatedURINum) == 2108 &&
                  offsetof(CSCF_ChargingInfo_NF, mPAssociatedURI) == 2112 &&
                  offsetof(CSCF_ChargingInfo_NF, mPAccessNetworkInfo) == 2496 &&
                  offsetof(CSCF_ChargingInfo_NF, mAcceptContact) == 2624 &&
                  offsetof(CSCF_ChargingInfo_NF, mSdpMediaType) == 2752 && offsetof(CSCF_ChargingInfo_NF, mSdp) == 2756,
              "CSCF_ChargingInfo_NF identity and body fields");
static_assert(offsetof(CSCF_ChargingInfo_NF, mCvInfo) == 6852 && offsetof(CSCF_ChargingInfo_NF, mChrgFnInfo) == 7508 &&
                  offsetof(CSCF_ChargingInfo_NF, mScInfo) == 8020 &&
                  offsetof(CSCF_ChargingInfo_NF, mAsInfoNum) == 9764 &&
                  offsetof(CSCF_ChargingInfo_NF, mAsInfo) == 9768 && offsetof(CSCF_ChargingInfo_NF, mTrcJob) == 11832,
              "CSCF_ChargingInfo_NF charging groups");

#endif  // BCMCHRGINFO_H
