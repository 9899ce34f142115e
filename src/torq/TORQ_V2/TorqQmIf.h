// The policy interface towards block "QMIM": message ids, the body records
// in the exact byte layout the policy block reads and writes (host order,
// natural alignment, texts NUL-terminated in fixed fields), and the IPC
// head of what the proxy sends.
//
// Every layout is pinned by static_assert: the policy block is a separate
// product, so a changed offset is an interoperability fault, not a refactor.
#ifndef TORQQMIF_H
#define TORQQMIF_H

#include <cstddef>

#include "ATrcType.h"
#include "BcmPcscfCTX.h"
#include "BcmType.h"
#include "CscfComENUM.h"
#include "CscfComType.h"
#include "IpcMsg.h"
#include "ScfgId.h"
#include "UType.h"

// --- Message ids (byte 3: 1 request, 2 answer, 3 notification).
constexpr IpcMsgID CSCF_rqRxAuth = 0x01950E48;
constexpr IpcMsgID CSCF_rsRxAuth = 0x02950E48;
constexpr IpcMsgID CSCF_rqRxSessionTermination = 0x01950E49;
constexpr IpcMsgID CSCF_rsRxSessionTermination = 0x02950E49;
constexpr IpcMsgID CSCF_rqSbiSessionTermination = 0x01950FA3;
constexpr IpcMsgID CSCF_rsSbiSessionTermination = 0x02950FA3;
constexpr IpcMsgID CSCF_rqRxAbortSession = 0x01950E4A;
constexpr IpcMsgID CSCF_rsRxAbortSession = 0x02950E4A;
constexpr IpcMsgID CSCF_rqRxReleaseSession = 0x01950E4B;
constexpr IpcMsgID CSCF_rsRxReleaseSession = 0x02950E4B;
constexpr IpcMsgID CSCF_rqRxGetSessionInfo = 0x01950E4C;
constexpr IpcMsgID CSCF_rsRxGetSessionInfo = 0x02950E4C;
constexpr IpcMsgID CSCF_nfHttpNotifyEvent = 0x03950F5E;
constexpr IpcMsgID CSCF_rsHttpNotifyEvent = 0x02950F5E;
constexpr IpcMsgID CSCF_nfHttpNotifyTerminate = 0x03950F5F;
constexpr IpcMsgID CSCF_rsHttpNotifyTerminate = 0x02950F5F;

// --- Enumerations (u32 on the wire).
// CscfRxResultCode comes with the CSCF common types (4 bytes, checked below).
enum CscfRxTCause : xui32 {
  cscfRxTC_UNKNOWN = 0,
  cscfRxTC_DIAMETER_LOGOUT = 1,
  cscfRxTC_DIAMETER_SERVICE_NOT_PROVIDED = 2,
  cscfRxTC_DIAMETER_BAD_ANSWER = 3,
  cscfRxTC_DIAMETER_ADMINISTRATIVE = 4,
  cscfRxTC_DIAMETER_LINK_BROKEN = 5,
  cscfRxTC_DIAMETER_AUTH_EXPIRED = 6,
  cscfRxTC_DIAMETER_USER_MOVED = 7,
  cscfRxTC_DIAMETER_SESSION_TIMEOUT = 8
};
enum CscfUeMsgType : xui32 {
  UE_MSG_NONE = 0,
  UE_MSG_REGISTER = 1,
  UE_MSG_INVITE = 2,
  UE_MSG_MESSAGE = 3,
  UE_MSG_SUBSCRIBE = 4,
  UE_MSG_NOTIFY = 5,
  UE_MSG_PUBLISH = 6,
  UE_MSG_OPTIONS = 7,
  UE_MSG_PRACK = 8,
  UE_MSG_REFER = 9,
  UE_MSG_UPDATE = 10
};
enum SubscriptionIdType : xui32 {
  SIT_END_USER_E164 = 0,
  SIT_END_USER_IMSI = 1,
  SIT_END_USER_SIP_URI = 2,
  SIT_END_USER_NAI = 3,
  SIT_END_USER_PRIVATE = 4,
  SIT_END = 5
};
enum RxRequestType : xui32 { RRT_INITIAL_REQUEST = 0, RRT_UPDATE_REQUEST = 1, RRT_PCSCF_RESTORATION = 2, RRT_END = 3 };
enum ServiceInfoStatus : xui32 {
  SIS_FINAL_SERVICE_INFORMATION = 0,
  SIS_PRELIMINARY_SERVICE_INFORMATION = 1,
  SIS_END = 2
};
enum SipForkingIndication : xui32 { SIF_SINGLE_DIALOGUE = 0, SIF_SEVERAL_DIALOGUES = 1, SIF_END = 2 };
enum RequiredAccessInfo : xui32 { USER_LOCATION = 0, MS_TIME_ZONE = 1, RA_ALL = 2 };
enum DRMP : xui32 {
  DRMP_PRIORITY_0 = 0,
  DRMP_PRIORITY_1, DRMP_PRIORITY_2, DRMP_PRIORITY_3, DRMP_PRIORITY_4, DRMP_PRIORITY_5, DRMP_PRIORITY_6,
  DRMP_PRIORITY_7, DRMP_PRIORITY_8, DRMP_PRIORITY_9, DRMP_PRIORITY_10, DRMP_PRIORITY_11, DRMP_PRIORITY_12,
  DRMP_PRIORITY_13, DRMP_PRIORITY_14,
  DRMP_PRIORITY_15 = 15,
  DRMP_END = 16
};
enum AuthSessionState : xui32 { ASS_STATE_MAINTAINED = 0, ASS_NO_STATE_MAINTAINED = 1, ASS_END = 2 };
enum AnTrusted : xui32 { ANT_TRUSTED = 0, ANT_UNTRUSTED = 1, ANT_END = 2 };
enum IpCanType : xui32 {
  ICT_3GPP_GPRS = 0,
  ICT_DOCSIS = 1,
  ICT_xDSL = 2,
  ICT_WiMAX = 3,
  ICT_3GPP2 = 4,
  ICT_3GPP_EPS = 5,
  ICT_NON_3GPP_EPS = 6,
  ICT_FBA = 7,
  ICT_3GPP_5GS = 8,
  ICT_NON_3GPP_5GS = 9,
  ICT_END = 10
};
enum RatType : xui32 {
  RAT_WLAN = 0,
  RAT_VIRTUAL = 1,
  RAT_UTRAN = 1000,
  RAT_GERAN = 1001,
  RAT_GAN = 1002,
  RAT_HSPA_EVOLUTION = 1003,
  RAT_EUTRAN = 1004,
  RAT_EUTRAN_NB_IOT = 1005,
  RAT_NG_RAN = 1006,
  RAT_CDMA2000_1X = 2000,
  RAT_HRPD = 2001,
  RAT_UMB = 2002,
  RAT_EHRPD = 2003
};
enum UserEquipmentInfoType : xui32 {
  UEIT_IMESIV = 0,
  UEIT_MAC = 1,
  UEIT_EUI64 = 2,
  UEIT_MODIFIED_EUI64 = 3,
  UEIT_END = 4
};
enum TGppUserLocationInfo : xui32 {
  ULI_CGI = 0,
  ULI_SAI = 1,
  ULI_RAI = 2,
  ULI_TAI = 128,
  ULI_ECGI = 129,
  ULI_TAI_ECGI = 130,
  ULI_ENODEB_ID = 131,
  ULI_TAI_ENODEB_ID = 132,
  ULI_EXT_ENODEB_ID = 133,
  ULI_TAI_EXT_ENODB_ID = 134,
  ULI_NCGI = 135,
  ULI_TAI_NCGI = 136,
  ULI_END = 137
};
enum ReservPriority : xui32 { E_PRIO_1 = 0, E_PRIO_16 = 15 };
enum AccessType : xui32 { AT_3GPP_ACCESS = 0, AT_NON_3GPP_ACCESS = 1 };
enum TariffChangeUsage : xui32 {
  TCU_UNIT_BEFORE_TARIFF_CHANGE = 0,
  TCU_UNIT_AFTER_TARIFF_CHANGE = 1,
  TCU_UNIT_INDETERMINATE = 2,
  TCU_END = 3
};
enum SponsoringAction : xui32 { SPA_DISABLE_SPONSORING = 0, SPA_ENABLE_SPONSORING = 1, SPA_END = 2 };

// --- Shared records.
struct UserEquipmentInfo {
  UserEquipmentInfoType mUserEquipmentInfoType;
  char mUserEquipmentInfoValue[64];
};
struct UnitValue {
  xui32 bit_mask;
  xi64 valueDigits;
  xi32 exponent;
};
struct CcMoney {
  UnitValue unitValue;
  xui32 currencyCode;
};
struct GrantedServiceUnit {
  xui32 bit_mask;
  xui64 tariffTimeChange;
  xui32 ccTime;
  CcMoney ccMoney;
  xui64 ccTotalOctets;
  xui64 ccInputOctets;
  xui64 ccOutputOctets;
  xui64 ccServiceSpecificUnits;
};
struct UsedServiceUnit {
  xui32 bit_mask;
  TariffChangeUsage tariffChangeUsage;
  xui32 ccTime;
  CcMoney ccMoney;
  xui64 ccTotalOctets;
  xui64 ccInputOctets;
  xui64 ccOutputOctets;
  xui64 ccServiceSpecificUnits;
};
struct Sponsored_Connectivity_Data {
  xui32 bit_mask;
  char sponsorIdentity[64];
  char applicationServiceProviderIdentity[64];
  GrantedServiceUnit grantedServiceUnit;
  UsedServiceUnit usedServiceUnit;
  SponsoringAction sponsoringAction;
};
struct Flows {
  char contVers[10];
  xui32 fNums[10];
  xui32 medCompN;
};
struct AfEventNotification {
  AfEvent afEvent;
  Flows flow[10];
};
struct AnGwAddress {
  char anGwIpv4addr[16];
  char anGwIpv6addr[64];
};
struct Plmn {
  char mcc[4];
  char mnc[4];
};

// Presence bits of CSCF_rqSbiAuthStruct::bit_mask.
constexpr xui32 TORQ_QM_AUTH_SESSION_ID = 1u << 0;
constexpr xui32 TORQ_QM_AUTH_SERVICE_URN = 1u << 1;
constexpr xui32 TORQ_QM_AUTH_PPREFER_SERVICE = 1u << 2;
constexpr xui32 TORQ_QM_AUTH_RESOURCE_PRIORITY = 1u << 3;
constexpr xui32 TORQ_QM_AUTH_IND_ASC_URI = 1u << 4;
constexpr xui32 TORQ_QM_AUTH_LOCAL_FLOW = 1u << 5;
constexpr xui32 TORQ_QM_AUTH_LOCAL_AUDIO = 1u << 6;
constexpr xui32 TORQ_QM_AUTH_LOCAL_VIDEO = 1u << 7;
constexpr xui32 TORQ_QM_AUTH_LOCAL_APP = 1u << 8;
constexpr xui32 TORQ_QM_AUTH_REMOTE_FLOW = 1u << 9;
constexpr xui32 TORQ_QM_AUTH_REMOTE_AUDIO = 1u << 10;
constexpr xui32 TORQ_QM_AUTH_REMOTE_VIDEO = 1u << 11;
constexpr xui32 TORQ_QM_AUTH_REMOTE_APP = 1u << 12;
constexpr xui32 TORQ_QM_AUTH_PRECONDITION_STATUS = 1u << 19;
constexpr xui32 TORQ_QM_AUTH_SDP_OWNER_FORKING = 1u << 20;
constexpr xui32 TORQ_QM_AUTH_RX_REQUEST_TYPE = 1u << 27;
constexpr xui32 TORQ_QM_AUTH_REQUIRED_ACCESS_INFO = 1u << 28;

// --- Bodies.
struct CSCF_rqSbiAuthStruct {
  xui64 mCallId;
  B_bcsmDir mBcsmDir;
  B_ipVer mIpVer;
  char mLocalIP[64];
  xi32 mLocalPort;
  xi32 mLocalVideoPort;
  xi32 mLocalAppPort;
  char mLocalSdp[4096];
  char mRemoteIP[64];
  xi32 mRemotePort;
  xi32 mRemoteVidoePort;
  xi32 mRemoteAppPort;
  char mRemoteSdp[4096];
  char mAnswerSdp[4096];
  Boolean mSupportRTCP;
  char mChargingID[64];
  SubscriptionIdType mSubsciriptionIdType;
  char mSubscriptionID[64];
  Boolean mIsPrecondition;
  xui32 bit_mask;
  char mSessionId[128];
  char mServiceURN[64];
  char mPPreferService[64];
  char mResourcePriority[64];
  char mIndAscUri[256];
  char mPPreferIdentity[64];
  char mCallerPAssertId[64];
  char mCalleePAssertId[64];
  char mReqURI[128];
  xui32 mAnswerSdpOwner;
  xui32 mReserved1;
  AS_TRC_CALL_ID mTrcJob;
  xui32 update_bit_mask;
  char mAccessNetwork[64];
  char mPKtFlowInfo[64];
  char mAFApplicationId[64];
  CscfUeMsgType mUeMsgType;
  Boolean mReqAniReport;
  RequiredAccessInfo mReqAccessInfo;
  DRMP mDrmp;
  char mIpDomainId[64];
  AuthSessionState mAuthSessionState;
  ServiceInfoStatus mServiceInfoStatus;
  SipForkingIndication mSipForkingIndication;
  ReservPriority mReservationPriority;
  char mCalledStationId[64];
  char mMpsIdentifier[64];
  char mGcsIdentifier[64];
  char mMcpttIdentifier[64];
  char mMcvideoIdentifier[64];
  RxRequestType mRxRequestType;
  RequiredAccessInfo mRequiredAccessInfo;
  xui32 mAfRequestedData;
  xui32 mPreEmptionControlInfo;
  char mServiceUrn[64];
  xui32 mReserved2;
  Sponsored_Connectivity_Data mSponsoredConnectivityData;
  Boolean mServiceTypePrivate;
  xui32 mReserved3;
};

struct CSCF_rsSbiAuthStruct {
  xui64 mCallId;
  char mSessionId[128];
  Boolean mIsFinal;
  CscfRxResultCode mResultCode;
  char mDestRealm[64];
  char mDestHost[64];
  xui32 mANCIDNum;
  CscfAccessNetworkChargingID mANCID[CSCF_ANCID_MAX];
  char mANCAddr[64];
  xui32 mReserved1;
  AS_TRC_CALL_ID mTrcJob;
  char mIndAscUri[256];
  CscfUeMsgType mUeMsgType;
  xui32 bit_mask;
  DRMP mDrmp;
  AuthSessionState mAuthSessionState;
  AnTrusted mAnTrusted;
  xui32 mServiceAuthorizationInfo;
  IpCanType mIpCanType;
  Boolean mNetLocAccessSupport;
  RatType mRatType;
  SubscriptionIdType mSubscriptionIdType;
  char mSubscriptionID[64];
  UserEquipmentInfo mUserEquipmentInfo;
  xui32 mRetryInterval;
  xui32 mSupportedFeatures_1;
  xui32 mSupportedFeatures_2;
};

// mClass and mRequiredAccessInfo presence bits of the termination request.
constexpr xui32 TORQ_QM_STR_CLASS = 1u << 0;
constexpr xui32 TORQ_QM_STR_REQUIRED_ACCESS_INFO = 1u << 2;
struct CSCF_rqRxSessionTerminationStruct {
  xui64 mCallId;
  char mSessionId[128];
  char mDestRealm[64];
  char mDestHost[64];
  char mSubscriptionID[64];
  CscfRxTCause mTerminationCause;
  xui32 bit_mask;
  char mClass[64];
  AS_TRC_CALL_ID mTrcJob;
  CscfUeMsgType mUeMsgType;
  DRMP mDrmp;
  RequiredAccessInfo mRequiredAccessInfo;
  xui32 mReserved1;
};

struct CSCF_rsRxSessionTerminationStruct {
  xui64 mCallId;
  char mSessionId[128];
  CscfRxResultCode mResultCode;
  xui32 mReserved1;
  AS_TRC_CALL_ID mTrcJob;
  CscfUeMsgType mUeMsgType;
  xui32 bit_mask;
  DRMP mDrmp;
  TGppUserLocationInfo m3GppUserLocationInfo;
  char mUserLocationInfoTime[64];
  char m3GppMsTimeZone[64];
  char mTwanIdentifier[64];
  xui32 mTcpSourcePort;
  xui32 mUdpSourcePort;
  char mUeLocalIpAddress[64];
  Boolean mNetLocAccessSupport;
  xui32 mReserved2;
  Sponsored_Connectivity_Data mSponsoredConnectivityData;
};

struct CSCF_rqSbiSessionTerminationType {
  xui64 mCallId;
  char mSessionId[128];
  CscfRxTCause mTerminationCause;
  xui32 mReserved1;
  AS_TRC_CALL_ID mTrcJob;
  char mIndAscUri[256];
};

struct CSCF_rsSbiSessionTerminationType {
  xui64 mCallId;
  char mSessionId[128];
  CscfRxResultCode mResultCode;
  xui32 mReserved1;
  AS_TRC_CALL_ID mTrcJob;
};

struct CSCF_rqRxAbortSessionStruct {
  xui64 mCallId;
  char mSessionId[128];
  CscfRxACause mAbortCause;
  xui32 mReserved1;
  AS_TRC_CALL_ID mTrcJob;
  CscfUeMsgType mUeMsgType;
  xui32 bit_mask;
  DRMP mDrmp;
  xui32 mReserved2;
};

struct CSCF_rsRxAbortSessionStruct {
  xui64 mCallId;
  char mSessionId[128];
  CscfRxResultCode mResultCode;
  xui32 mReserved1;
  AS_TRC_CALL_ID mTrcJob;
  xui32 bit_mask;
  DRMP mDrmp;
  char mErrorMessage[64];
};
typedef CSCF_rsRxAbortSessionStruct CSCF_rsRxReleaseSessionStruct;

struct CSCF_rqRxReleaseSessionStruct {
  xui64 mCallId;
  char mSessionId[128];
  xui32 mANCIDNum;
  CscfAccessNetworkChargingID mANCID[CSCF_ANCID_MAX];
  char mANCAddr[64];
  CscfRxACause mAbortCause;
  AS_TRC_CALL_ID mTrcJob;
  Boolean mTermCall;
  CscfUeMsgType mUeMsgType;
  xui32 bit_mask;
  DRMP mDrmp;
  AnTrusted mAnTrusted;
  TGppUserLocationInfo m3GppUserLocationInfo;
  char mUserLocationInfoTime[64];
  char m3GppMsTimeZone[64];
  char mTwanIdentifier[64];
  xui32 mTcpSourcePort;
  xui32 mUdpSourcePort;
  char mUeLocalIpAddress[64];
};

struct CSCF_rqRxGetSessionInfoStruct {
  xui64 mCallId;
  char mSessionId[128];
  xui32 mANCIDNum;
  CscfAccessNetworkChargingID mANCID[CSCF_ANCID_MAX];
  char mANCAddr[64];
  xui32 mReserved1;
  AS_TRC_CALL_ID mTrcJob;
  CscfUeMsgType mUeMsgType;
  xui32 bit_mask;
  DRMP mDrmp;
  xui32 mReserved2;
  Sponsored_Connectivity_Data mSponsoredConnectivityData;
};

struct CSCF_rsRxGetSessionInfoStruct {
  xui64 mCallId;
  char mSessionId[128];
  CscfRxResultCode mResultCode;
  char mLocalSdp[4096];
  char mRemoteSdp[4096];
  xui32 mReserved1;
  AS_TRC_CALL_ID mTrcJob;
  B_bcsmDir mBcsmDir;
  xui32 mAnswerSdpOwner;
  xui32 bit_mask;
  DRMP mDrmp;
  char mLocalIP[64];
  xi32 mLocalPort;
  xi32 mLocalVideoPort;
  char mRemoteIP[64];
  xi32 mRemotePort;
  xi32 mRemoteVidoePort;
  char mErrorMessage[64];
};

struct CSCF_rqSbiReleaseSessionStruct {
  xui64 mCallId;
  char mSessionId[128];
  char mEvSubsUri[128];
  AfEvent mEventType;
  AfEventNotification mAfEvtNotif;
  AccessType mAccessType;
  RatType mRatType;
  AnGwAddress mAnGwAddress;
  Plmn mPlmn;
  Boolean mTermCall;
  xui32 mReserved1;
  AS_TRC_CALL_ID mTrcJob;
};

// The part of the service-based termination notice the proxy reads; the
// rest of the notice is the policy block's.
struct TorqQmNotifyTerminate {
  xui64 mCallId;
  char mSessionId[128];
  TerminationCause mTerminationCause;
};
// Bytes a notice must carry for those three fields.
constexpr xui32 TORQ_QM_NOTIFY_TERMINATE_MIN = offsetof(TorqQmNotifyTerminate, mTerminationCause) + 4;

#define TORQ_QM_AT(T, f, off) static_assert(offsetof(T, f) == (off), #T "::" #f " offset")
static_assert(sizeof(B_bcsmDir) == 4 && sizeof(B_ipVer) == 4 && sizeof(Boolean) == 4 && sizeof(CscfRxResultCode) == 4 &&
                  sizeof(CscfRxACause) == 4 && sizeof(TerminationCause) == 4 && sizeof(AfEvent) == 4,
              "u32 enumerations");
static_assert(sizeof(AS_TRC_CALL_ID) == 16, "AS_TRC_CALL_ID");
static_assert(sizeof(CscsfFlows) == 72 && sizeof(CscfAccessNetworkChargingID) == 1284, "charging ids");
TORQ_QM_AT(CscfAccessNetworkChargingID, mFlowsNum, 128);
TORQ_QM_AT(CscfAccessNetworkChargingID, mFlows, 132);
TORQ_QM_AT(CscsfFlows, mFlowNumber, 8);
static_assert(sizeof(UserEquipmentInfo) == 68, "UserEquipmentInfo");
static_assert(sizeof(CcMoney) == 32 && sizeof(UnitValue) == 24, "ccMoney");
TORQ_QM_AT(UnitValue, valueDigits, 8);
TORQ_QM_AT(UnitValue, exponent, 16);
TORQ_QM_AT(CcMoney, currencyCode, 24);
static_assert(sizeof(GrantedServiceUnit) == 88 && sizeof(UsedServiceUnit) == 80, "service units");
TORQ_QM_AT(GrantedServiceUnit, tariffTimeChange, 8);
TORQ_QM_AT(GrantedServiceUnit, ccTime, 16);
TORQ_QM_AT(GrantedServiceUnit, ccMoney, 24);
TORQ_QM_AT(GrantedServiceUnit, ccTotalOctets, 56);
TORQ_QM_AT(GrantedServiceUnit, ccServiceSpecificUnits, 80);
TORQ_QM_AT(UsedServiceUnit, tariffChangeUsage, 4);
TORQ_QM_AT(UsedServiceUnit, ccTime, 8);
TORQ_QM_AT(UsedServiceUnit, ccMoney, 16);
TORQ_QM_AT(UsedServiceUnit, ccTotalOctets, 48);
TORQ_QM_AT(UsedServiceUnit, ccServiceSpecificUnits, 72);
static_assert(sizeof(Sponsored_Connectivity_Data) == 312, "Sponsored_Connectivity_Data");
TORQ_QM_AT(Sponsored_Connectivity_Data, sponsorIdentity, 4);
TORQ_QM_AT(Sponsored_Connectivity_Data, applicationServiceProviderIdentity, 68);
TORQ_QM_AT(Sponsored_Connectivity_Data, grantedServiceUnit, 136);
TORQ_QM_AT(Sponsored_Connectivity_Data, usedServiceUnit, 224);
TORQ_QM_AT(Sponsored_Connectivity_Data, sponsoringAction, 304);
static_assert(sizeof(Flows) == 56 && sizeof(AfEventNotification) == 564, "event notification");
TORQ_QM_AT(Flows, fNums, 12);
TORQ_QM_AT(Flows, medCompN, 52);
TORQ_QM_AT(AfEventNotification, flow, 4);
static_assert(sizeof(AnGwAddress) == 80 && sizeof(Plmn) == 8, "gateway address, PLMN");

static_assert(sizeof(CSCF_rqSbiAuthStruct) == 14536, "CSCF_rqSbiAuthStruct");
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mBcsmDir, 8);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mIpVer, 12);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mLocalIP, 16);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mLocalPort, 80);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mLocalVideoPort, 84);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mLocalAppPort, 88);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mLocalSdp, 92);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mRemoteIP, 4188);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mRemotePort, 4252);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mRemoteVidoePort, 4256);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mRemoteAppPort, 4260);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mRemoteSdp, 4264);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mAnswerSdp, 8360);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mSupportRTCP, 12456);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mChargingID, 12460);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mSubsciriptionIdType, 12524);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mSubscriptionID, 12528);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mIsPrecondition, 12592);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, bit_mask, 12596);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mSessionId, 12600);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mServiceURN, 12728);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mPPreferService, 12792);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mResourcePriority, 12856);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mIndAscUri, 12920);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mPPreferIdentity, 13176);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mCallerPAssertId, 13240);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mCalleePAssertId, 13304);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mReqURI, 13368);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mAnswerSdpOwner, 13496);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mTrcJob, 13504);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, update_bit_mask, 13520);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mAccessNetwork, 13524);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mPKtFlowInfo, 13588);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mAFApplicationId, 13652);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mUeMsgType, 13716);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mReqAniReport, 13720);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mReqAccessInfo, 13724);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mDrmp, 13728);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mIpDomainId, 13732);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mAuthSessionState, 13796);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mServiceInfoStatus, 13800);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mSipForkingIndication, 13804);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mReservationPriority, 13808);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mCalledStationId, 13812);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mMpsIdentifier, 13876);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mGcsIdentifier, 13940);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mMcpttIdentifier, 14004);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mMcvideoIdentifier, 14068);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mRxRequestType, 14132);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mRequiredAccessInfo, 14136);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mAfRequestedData, 14140);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mPreEmptionControlInfo, 14144);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mServiceUrn, 14148);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mSponsoredConnectivityData, 14216);
TORQ_QM_AT(CSCF_rqSbiAuthStruct, mServiceTypePrivate, 14528);

static_assert(sizeof(CSCF_rsSbiAuthStruct) == 21344, "CSCF_rsSbiAuthStruct");
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mSessionId, 8);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mIsFinal, 136);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mResultCode, 140);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mDestRealm, 144);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mDestHost, 208);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mANCIDNum, 272);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mANCID, 276);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mANCAddr, 20820);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mTrcJob, 20888);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mIndAscUri, 20904);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mUeMsgType, 21160);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, bit_mask, 21164);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mDrmp, 21168);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mAuthSessionState, 21172);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mAnTrusted, 21176);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mServiceAuthorizationInfo, 21180);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mIpCanType, 21184);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mNetLocAccessSupport, 21188);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mRatType, 21192);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mSubscriptionIdType, 21196);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mSubscriptionID, 21200);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mUserEquipmentInfo, 21264);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mRetryInterval, 21332);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mSupportedFeatures_1, 21336);
TORQ_QM_AT(CSCF_rsSbiAuthStruct, mSupportedFeatures_2, 21340);

static_assert(sizeof(CSCF_rqRxSessionTerminationStruct) == 432, "CSCF_rqRxSessionTerminationStruct");
TORQ_QM_AT(CSCF_rqRxSessionTerminationStruct, mDestRealm, 136);
TORQ_QM_AT(CSCF_rqRxSessionTerminationStruct, mDestHost, 200);
TORQ_QM_AT(CSCF_rqRxSessionTerminationStruct, mSubscriptionID, 264);
TORQ_QM_AT(CSCF_rqRxSessionTerminationStruct, mTerminationCause, 328);
TORQ_QM_AT(CSCF_rqRxSessionTerminationStruct, bit_mask, 332);
TORQ_QM_AT(CSCF_rqRxSessionTerminationStruct, mClass, 336);
TORQ_QM_AT(CSCF_rqRxSessionTerminationStruct, mTrcJob, 400);
TORQ_QM_AT(CSCF_rqRxSessionTerminationStruct, mUeMsgType, 416);
TORQ_QM_AT(CSCF_rqRxSessionTerminationStruct, mDrmp, 420);
TORQ_QM_AT(CSCF_rqRxSessionTerminationStruct, mRequiredAccessInfo, 424);

static_assert(sizeof(CSCF_rsRxSessionTerminationStruct) == 760, "CSCF_rsRxSessionTerminationStruct");
TORQ_QM_AT(CSCF_rsRxSessionTerminationStruct, mResultCode, 136);
TORQ_QM_AT(CSCF_rsRxSessionTerminationStruct, mTrcJob, 144);
TORQ_QM_AT(CSCF_rsRxSessionTerminationStruct, mUeMsgType, 160);
TORQ_QM_AT(CSCF_rsRxSessionTerminationStruct, bit_mask, 164);
TORQ_QM_AT(CSCF_rsRxSessionTerminationStruct, mDrmp, 168);
TORQ_QM_AT(CSCF_rsRxSessionTerminationStruct, m3GppUserLocationInfo, 172);
TORQ_QM_AT(CSCF_rsRxSessionTerminationStruct, mUserLocationInfoTime, 176);
TORQ_QM_AT(CSCF_rsRxSessionTerminationStruct, m3GppMsTimeZone, 240);
TORQ_QM_AT(CSCF_rsRxSessionTerminationStruct, mTwanIdentifier, 304);
TORQ_QM_AT(CSCF_rsRxSessionTerminationStruct, mTcpSourcePort, 368);
TORQ_QM_AT(CSCF_rsRxSessionTerminationStruct, mUdpSourcePort, 372);
TORQ_QM_AT(CSCF_rsRxSessionTerminationStruct, mUeLocalIpAddress, 376);
TORQ_QM_AT(CSCF_rsRxSessionTerminationStruct, mNetLocAccessSupport, 440);
TORQ_QM_AT(CSCF_rsRxSessionTerminationStruct, mSponsoredConnectivityData, 448);

static_assert(sizeof(CSCF_rqSbiSessionTerminationType) == 416, "CSCF_rqSbiSessionTerminationType");
TORQ_QM_AT(CSCF_rqSbiSessionTerminationType, mTerminationCause, 136);
TORQ_QM_AT(CSCF_rqSbiSessionTerminationType, mTrcJob, 144);
TORQ_QM_AT(CSCF_rqSbiSessionTerminationType, mIndAscUri, 160);
static_assert(sizeof(CSCF_rsSbiSessionTerminationType) == 160, "CSCF_rsSbiSessionTerminationType");
TORQ_QM_AT(CSCF_rsSbiSessionTerminationType, mResultCode, 136);
TORQ_QM_AT(CSCF_rsSbiSessionTerminationType, mTrcJob, 144);

static_assert(sizeof(CSCF_rqRxAbortSessionStruct) == 176, "CSCF_rqRxAbortSessionStruct");
TORQ_QM_AT(CSCF_rqRxAbortSessionStruct, mAbortCause, 136);
TORQ_QM_AT(CSCF_rqRxAbortSessionStruct, mTrcJob, 144);
TORQ_QM_AT(CSCF_rqRxAbortSessionStruct, mUeMsgType, 160);
TORQ_QM_AT(CSCF_rqRxAbortSessionStruct, bit_mask, 164);
TORQ_QM_AT(CSCF_rqRxAbortSessionStruct, mDrmp, 168);
static_assert(sizeof(CSCF_rsRxAbortSessionStruct) == 232, "CSCF_rsRxAbortSessionStruct");
TORQ_QM_AT(CSCF_rsRxAbortSessionStruct, mResultCode, 136);
TORQ_QM_AT(CSCF_rsRxAbortSessionStruct, mTrcJob, 144);
TORQ_QM_AT(CSCF_rsRxAbortSessionStruct, bit_mask, 160);
TORQ_QM_AT(CSCF_rsRxAbortSessionStruct, mDrmp, 164);
TORQ_QM_AT(CSCF_rsRxAbortSessionStruct, mErrorMessage, 168);

static_assert(sizeof(CSCF_rqRxReleaseSessionStruct) == 21056, "CSCF_rqRxReleaseSessionStruct");
TORQ_QM_AT(CSCF_rqRxReleaseSessionStruct, mANCIDNum, 136);
TORQ_QM_AT(CSCF_rqRxReleaseSessionStruct, mANCID, 140);
TORQ_QM_AT(CSCF_rqRxReleaseSessionStruct, mANCAddr, 20684);
TORQ_QM_AT(CSCF_rqRxReleaseSessionStruct, mAbortCause, 20748);
TORQ_QM_AT(CSCF_rqRxReleaseSessionStruct, mTrcJob, 20752);
TORQ_QM_AT(CSCF_rqRxReleaseSessionStruct, mTermCall, 20768);
TORQ_QM_AT(CSCF_rqRxReleaseSessionStruct, mUeMsgType, 20772);
TORQ_QM_AT(CSCF_rqRxReleaseSessionStruct, bit_mask, 20776);
TORQ_QM_AT(CSCF_rqRxReleaseSessionStruct, mDrmp, 20780);
TORQ_QM_AT(CSCF_rqRxReleaseSessionStruct, mAnTrusted, 20784);
TORQ_QM_AT(CSCF_rqRxReleaseSessionStruct, m3GppUserLocationInfo, 20788);
TORQ_QM_AT(CSCF_rqRxReleaseSessionStruct, mUserLocationInfoTime, 20792);
TORQ_QM_AT(CSCF_rqRxReleaseSessionStruct, m3GppMsTimeZone, 20856);
TORQ_QM_AT(CSCF_rqRxReleaseSessionStruct, mTwanIdentifier, 20920);
TORQ_QM_AT(CSCF_rqRxReleaseSessionStruct, mTcpSourcePort, 20984);
TORQ_QM_AT(CSCF_rqRxReleaseSessionStruct, mUdpSourcePort, 20988);
TORQ_QM_AT(CSCF_rqRxReleaseSessionStruct, mUeLocalIpAddress, 20992);

static_assert(sizeof(CSCF_rqRxGetSessionInfoStruct) == 21096, "CSCF_rqRxGetSessionInfoStruct");
TORQ_QM_AT(CSCF_rqRxGetSessionInfoStruct, mANCIDNum, 136);
TORQ_QM_AT(CSCF_rqRxGetSessionInfoStruct, mANCID, 140);
TORQ_QM_AT(CSCF_rqRxGetSessionInfoStruct, mANCAddr, 20684);
TORQ_QM_AT(CSCF_rqRxGetSessionInfoStruct, mTrcJob, 20752);
TORQ_QM_AT(CSCF_rqRxGetSessionInfoStruct, mUeMsgType, 20768);
TORQ_QM_AT(CSCF_rqRxGetSessionInfoStruct, bit_mask, 20772);
TORQ_QM_AT(CSCF_rqRxGetSessionInfoStruct, mDrmp, 20776);
TORQ_QM_AT(CSCF_rqRxGetSessionInfoStruct, mSponsoredConnectivityData, 20784);

static_assert(sizeof(CSCF_rsRxGetSessionInfoStruct) == 8576, "CSCF_rsRxGetSessionInfoStruct");
TORQ_QM_AT(CSCF_rsRxGetSessionInfoStruct, mResultCode, 136);
TORQ_QM_AT(CSCF_rsRxGetSessionInfoStruct, mLocalSdp, 140);
TORQ_QM_AT(CSCF_rsRxGetSessionInfoStruct, mRemoteSdp, 4236);
TORQ_QM_AT(CSCF_rsRxGetSessionInfoStruct, mTrcJob, 8336);
TORQ_QM_AT(CSCF_rsRxGetSessionInfoStruct, mBcsmDir, 8352);
TORQ_QM_AT(CSCF_rsRxGetSessionInfoStruct, mAnswerSdpOwner, 8356);
TORQ_QM_AT(CSCF_rsRxGetSessionInfoStruct, bit_mask, 8360);
TORQ_QM_AT(CSCF_rsRxGetSessionInfoStruct, mDrmp, 8364);
TORQ_QM_AT(CSCF_rsRxGetSessionInfoStruct, mLocalIP, 8368);
TORQ_QM_AT(CSCF_rsRxGetSessionInfoStruct, mLocalPort, 8432);
TORQ_QM_AT(CSCF_rsRxGetSessionInfoStruct, mLocalVideoPort, 8436);
TORQ_QM_AT(CSCF_rsRxGetSessionInfoStruct, mRemoteIP, 8440);
TORQ_QM_AT(CSCF_rsRxGetSessionInfoStruct, mRemotePort, 8504);
TORQ_QM_AT(CSCF_rsRxGetSessionInfoStruct, mRemoteVidoePort, 8508);
TORQ_QM_AT(CSCF_rsRxGetSessionInfoStruct, mErrorMessage, 8512);

static_assert(sizeof(CSCF_rqSbiReleaseSessionStruct) == 952, "CSCF_rqSbiReleaseSessionStruct");
TORQ_QM_AT(CSCF_rqSbiReleaseSessionStruct, mEvSubsUri, 136);
TORQ_QM_AT(CSCF_rqSbiReleaseSessionStruct, mEventType, 264);
TORQ_QM_AT(CSCF_rqSbiReleaseSessionStruct, mAfEvtNotif, 268);
TORQ_QM_AT(CSCF_rqSbiReleaseSessionStruct, mAccessType, 832);
TORQ_QM_AT(CSCF_rqSbiReleaseSessionStruct, mRatType, 836);
TORQ_QM_AT(CSCF_rqSbiReleaseSessionStruct, mAnGwAddress, 840);
TORQ_QM_AT(CSCF_rqSbiReleaseSessionStruct, mPlmn, 920);
TORQ_QM_AT(CSCF_rqSbiReleaseSessionStruct, mTermCall, 928);
TORQ_QM_AT(CSCF_rqSbiReleaseSessionStruct, mTrcJob, 936);
static_assert(TORQ_QM_NOTIFY_TERMINATE_MIN == 140, "notice fields end at 140");
#undef TORQ_QM_AT

// --- Sending.
// Body length the proxy sends with msgId; 0 with "unknown QM MEESAGE(%x)"
// at MIN for an id it does not send with a body.
xui32 torqQmBodyLen(IpcMsgID msgId);
// Takes the next request number of the interface (one process-wide
// counter from 0).
xui32 torqQmNextSeq();
// The addresses of a message to a peer block about context ctxId (policy,
// media gateway): source the own instance and block in the context's
// cluster (top byte 0x2F); destination *pKeptAddr, first set to instance
// 255 of peerBlk in that cluster when it is zero.
void torqPeerFillAddr(IpcMsgHead* pHead, xBlockID peerBlk, BcmBcsmId ctxId, IpcAddrID* pKeptAddr);
// Fills the head of a policy message about context ctxId: source the own
// instance and block in the context's cluster (top byte 0x2F); destination
// *pQmimAddr, first set to instance 255 of "QMIM" in that cluster when it
// is zero; seqNum as given; body length by id.
void torqQmFillHead(IpcMsgHead* pHead, IpcMsgID msgId, BcmBcsmId ctxId, IpcAddrID* pQmimAddr, xui32 seqNum);
// Notes the relay channel that carried a message in the kept address, so
// the context's later messages take the same channel.
void torqQmKeepRelay(IpcAddrID* pQmimAddr, int rdmId);
// Fills the head and sends the message (body already in place); the relay
// channel is kept after a successful send (DEB3 "OK msgID(..) ... send to
// QMIM(..)" line). uFalse with the MIN line "callCtxId:0x..) FAIL
// msgID(..) seqNum(..) send to QMIM(<address>)" when the IPC layer refuses
// it: nothing is retried and the kept address keeps its relay field.
Boolean torqQmSend(IpcMsg* pMsg, IpcMsgID msgId, BcmBcsmId ctxId, IpcAddrID* pQmimAddr, xui32 seqNum);

// --- Answers applied to contexts.
// Copies count charging ids from src to dst and answers the count copied.
// The lists and their flow arrays hold 16 entries: a count above that (of
// the list, of an entry's flows or of a flow's numbers) comes from a peer
// and is cut to 16 with a MIN line, so no entry past the arrays is read or
// written. 0 for a NULL list.
xui32 torqCpyANCID(CscfAccessNetworkChargingID* dst, const CscfAccessNetworkChargingID* src, xui32 count);
// Session id, Destination-Realm and -Host of an authorization answer kept
// in the call or binding (whatever the result); mQmAuthed set by a final
// success: 2001, or with isPCF any result but 1. uFalse only for a NULL
// answer or context.
Boolean torqQmProcRsSbiAuth(BcmPCallCTX_* pCallCtx, const CSCF_rsSbiAuthStruct* pRsAuth, Boolean isPCF);
Boolean torqQmRegRsSbiAuth(BcmPBindCTX_* pBindCtx, const CSCF_rsSbiAuthStruct* pRsAuth, Boolean isPCF);

// --- Call authorization.
// Fills the body of the call's authorization request (cleared first); the
// flow-port variant (isLO) adds ports, identities, the RTCP flag and the
// required access information, and has neither request type nor emergency
// URN. uFalse with a MIN line when the local or remote SDP, the ICID, the
// subscription id or (under preconditions) the answer SDP is missing.
Boolean torqQmFillRqSbiAuth(CSCF_rqSbiAuthStruct* pBody, BcmPCallCTX_* pCallCtx, const char* locIP,
                            const char* rmtIP, xui32 AnswerSdpOwner, Boolean isTerm, Boolean isLO);
// Fill and send in the process's outgoing message, with a new request
// number, to the call's kept policy address.
Boolean torqQmSndRqSbiAuth(BcmPCallCTX_* pCallCtx, const char* locIP, const char* rmtIP, xui32 AnswerSdpOwner,
                           Boolean isTerm);
Boolean torqQmSndRqSbiAuth_LO(BcmPCallCTX_* pCallCtx, const char* locIP, const char* rmtIP, xui32 AnswerSdpOwner,
                              Boolean isTerm);

// --- Session termination requests (new request number each). The body
// fills are the senders' own; the call's requests and the binding's after
// an abort or release go to any instance (kept address zeroed first).
void torqQmFillRqSessTerm(CSCF_rqRxSessionTerminationStruct* pBody, const BcmPCallCTX_* pCallCtx);
void torqQmFillRqSbiSessTerm(CSCF_rqSbiSessionTerminationType* pBody, const BcmPCallCTX_* pCallCtx);
void torqQmFillRqSessTermReg(CSCF_rqRxSessionTerminationStruct* pBody, const BcmPBindCTX_* pBindCtx,
                             const BcmPTrCTX_* pTrCtx);
void torqQmFillRqSessTermNoCall(CSCF_rqRxSessionTerminationStruct* pBody, const BcmPBindCTX_* pBindCtx);
Boolean torqQmSndRqSessTerm(BcmPCallCTX_* pCallCtx);
Boolean torqQmSndRqSbiSessTerm(BcmPCallCTX_* pCallCtx);
Boolean torqQmSndRqSessTermReg(BcmPBindCTX_* pBindCtx, BcmPTrCTX_* pTrCtx);
Boolean torqQmSndRqSessTerm_noCall(BcmPBindCTX_* pBindCtx);

// --- Answers to the policy block's requests: the context's id and policy
// session id, the result, the trace record of a traced context (traced is
// uFalse for the binding's get-session-info answer), the request's number.
void torqQmFillRsSess(CSCF_rsRxAbortSessionStruct* pBody, BcmBcsmId ctxId, const char* rxSessId,
                      CscfRxResultCode rc, const AS_TRC_CALL_ID* pTrc);
void torqQmFillRsGetSessInfo(CSCF_rsRxGetSessionInfoStruct* pBody, BcmBcsmId ctxId, const char* rxSessId,
                             CscfRxResultCode rc, const AS_TRC_CALL_ID* pTrc);
Boolean torqQmSndRsAbortSess(BcmPCallCTX_* pCallCtx, CscfRxResultCode rc, xui32 seqNum);
Boolean torqQmSndRsSbiAbortSess(BcmPCallCTX_* pCallCtx, CscfRxResultCode rc, xui32 seqNum);
Boolean torqQmSndRsRelSess(BcmPCallCTX_* pCallCtx, CscfRxResultCode rc, xui32 seqNum);
Boolean torqQmSndRsSbiRelSess(BcmPCallCTX_* pCallCtx, CscfRxResultCode rc, xui32 seqNum);
Boolean torqQmSndRsGetSessInfo(BcmPCallCTX_* pCallCtx, CscfRxResultCode rc, xui32 seqNum);
Boolean torqQmSndRsAbortSess_Reg(BcmPBindCTX_* pBindCtx, CscfRxResultCode rc, xui32 seqNum);
Boolean torqQmSndRsRelSess_Reg(BcmPBindCTX_* pBindCtx, CscfRxResultCode rc, xui32 seqNum);
Boolean torqQmSndRsGetSessInfo_Reg(BcmPBindCTX_* pBindCtx, CscfRxResultCode rc, xui32 seqNum);

// --- Registration authorization: the binding id of the transaction, no
// SDP, the four flow ports and six flow bits when the UE sent flows, the
// subscription id when given. uFalse (MIN line) without an ICID.
Boolean torqQmFillRqAuthReg(CSCF_rqSbiAuthStruct* pBody, const BcmPTrCTX_* pTrCtx, const char* locIP,
                            const char* rmtIP, const char* mPuid_Subs);
Boolean torqQmSendRqAuthReg(BcmPTrCTX_* pTrCtx, const char* locIP, const char* rmtIP, const char* mPuid_Subs);

// --- Receiving.
// The error answer (5002 from every caller) of a request or notification
// whose context is gone: the request's mCallId and mSessionId, its number,
// back to its source. uFalse for a message that has no answer.
Boolean torqQmSendErrRsp(IpcMsg* pReq, CscfRxResultCode rc, xui32 seqNum);
// The IPC handler of every policy message: a body shorter than its record
// is dropped with a MIN line (and never answered); the message is matched
// to its call, or registration transaction, inline answers go first, the
// context learns the sender's address, and the message becomes the event
// 0x80 << 32 | id on the context's machine.
void torqQmMsgHandler(IpcEntity* entity, IpcConn* conn, IpcMsg* msg, void* userPtr);

#endif  // TORQQMIF_H
