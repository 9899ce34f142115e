// The Cx messages the serving and interrogating roles exchange with the HSS
// through its peer block: ids, bodies, expected body lengths and one-line
// summaries. The proxy has no Cx peer; these are the shared definitions the
// other roles build on.
//
// Bodies travel after the 24-byte IPC head in the sender's host byte order.
// Texts are 128 bytes unless a field says otherwise, NUL-terminated within
// their fields when this process writes them; a peer's text may fill its
// field, and a peer's count may exceed its array, so the summary reads
// neither beyond its field.
//
// Presence. A body's bit_mask says which of its optional members are valid:
// bit i (1 << i) stands for the i-th member of the body's
// `..._present` constants below, in declaration order. Members without a
// bit are always present; counted arrays are valid up to their count.
#ifndef BCMCXMSG_H
#define BCMCXMSG_H

#include <cstddef>
#include <type_traits>

#include "ATrcType.h"
#include "BcmType.h"
#include "CscfComType.h"
#include "OalTrace.h"
#include "SipAuthInfo.h"
#include "UType.h"

// ---------------------------------------------------------------------------
// Message ids: requests 0x0195..., their answers 0x0295... with the same
// lower three bytes.
constexpr xui32 CSCF_rqCxUserRegStatus = 0x01950BC9;
constexpr xui32 CSCF_rqCxRegNotify = 0x01950BCA;
constexpr xui32 CSCF_rqCxDeRegNotify = 0x01950BCB;
constexpr xui32 CSCF_rqCxNetworkDereg = 0x01950BCC;
constexpr xui32 CSCF_rqCxUserLocation = 0x01950BCD;
constexpr xui32 CSCF_rqCxUserProfileUpdate = 0x01950BCE;
constexpr xui32 CSCF_rqCxAuthentication = 0x01950BCF;
constexpr xui32 CSCF_rqCxOamDeReg = 0x01950BD0;
constexpr xui32 CSCF_rqCxOamReReg = 0x01950BD1;
constexpr xui32 CSCF_rsCxUserRegStatus = 0x02950BC9;
constexpr xui32 CSCF_rsCxRegNotify = 0x02950BCA;
constexpr xui32 CSCF_rsCxDeRegNotify = 0x02950BCB;
constexpr xui32 CSCF_rsCxNetworkDereg = 0x02950BCC;
constexpr xui32 CSCF_rsCxUserLocation = 0x02950BCD;
constexpr xui32 CSCF_rsCxUserProfileUpdate = 0x02950BCE;
constexpr xui32 CSCF_rsCxAuthentication = 0x02950BCF;
constexpr xui32 CSCF_rsCxOamDeReg = 0x02950BD0;
constexpr xui32 CSCF_rsCxOamReReg = 0x02950BD1;

// ---------------------------------------------------------------------------
// Value domains (32 bits on the wire).

// Server assignment asked of the HSS.
enum CscfAssignType : xui32 {
  cscfAssignType_NoAssign = 0,
  cscfAssignType_Registration = 1,
  cscfAssignType_ReRegistration = 2,
  cscfAssignType_UnregisteredUser = 3,
  cscfAssignType_TimeoutDereg = 4,
  cscfAssignType_UserDereg = 5,
  cscfAssignType_TimeoutDeregStoreServerName = 6,
  cscfAssignType_UserDeregStoreServerName = 7,
  cscfAssignType_AdminDereg = 8,
  cscfAssignType_AuthFailure = 9,
  cscfAssignType_AuthTimeout = 10,
  cscfAssignType_DeregTooMuch = 11
};

// What a registration-status or location query is for.
enum CscfAuthorType : xui32 { cscfAuthorType_Reg = 0, cscfAuthorType_Dereg = 1, cscfAuthorType_RegCapa = 2 };

// Why the HSS de-registers a user.
enum CscfDeregReason : xui32 {
  cscfDR_PermTerm = 0,
  cscfDR_NewServerAssign = 1,
  cscfDR_ServerChange = 2,
  cscfDR_RemoveScscf = 3
};

// Whether the user is registered more than once.
enum CscfMultiRegiInd : xui32 { CscfMultiRegiInd_NotMultiRegi = 0, CscfMultiRegiInd_MultiRegi = 1 };

// The authentication scheme asked for.
typedef SipDigestAlg CscfRqAuthData;

// A user's service profile as the serving role keeps it; its inner layout
// belongs to that role, here it only sizes the bodies.
struct CscfProfile {
  xui8 mOpaque[6352];
};

constexpr xui32 CSCF_CX_PUID_MAX = 16;   // identities per (de-)registration
constexpr xui32 CSCF_CX_URI_MAX = 16;    // associated URIs per answer
constexpr xui32 CSCF_CX_RESTOR_MAX = 5;  // restoration records per answer
constexpr xui32 CSCF_CX_AUTH_MAX = 5;    // authentication vectors per answer

// ---------------------------------------------------------------------------
// Requests.

// Registration status (UAR), 552 bytes.
constexpr xui32 CSCF_rqCxUserRegStatus_mUEIP_present = 0x1;
struct CSCF_rqCxUserRegStatusStruct {
  xui32 mDomainID;
  BcmBcsmId mCallID;
  CscfURI mPUID;
  CscfVNID mVNID;
  CscfURI mPRID;
  CscfAuthorType mAuthorType;
  xui32 bit_mask;
  char mUEIP[128];
  AS_TRC_CALL_ID mTrcJob;
};

// Server assignment at registration (SAR), 4,544 bytes.
constexpr xui32 CSCF_rqCxRegNotify_mPRID_present = 0x1;
constexpr xui32 CSCF_rqCxRegNotify_mHSSName_present = 0x2;
constexpr xui32 CSCF_rqCxRegNotify_mWildPSI_present = 0x4;
constexpr xui32 CSCF_rqCxRegNotify_mWildIMPU_present = 0x8;
constexpr xui32 CSCF_rqCxRegNotify_mRestorInfo_present = 0x10;
struct CSCF_rqCxRegNotifyStruct {
  xui32 mDomainID;
  BcmBcsmId mCallID;
  CscfAssignType mAssignType;
  Boolean mUserDataAvail;
  CscfName mServerName;
  CscfURI mPUID;
  xui32 bit_mask;
  CscfURI mPRID;
  CscfName mHSSName;
  CscfURI mWildPSI;
  CscfURI mWildIMPU;
  CscfRestorInfo mRestorInfo;
  CscfMultiRegiInd mMultiRegiInd;
  AS_TRC_CALL_ID mTrcJob;
  xui32 mPridRestoration;
};

// Server assignment at de-registration, 2,736 bytes.
constexpr xui32 CSCF_rqCxDeRegNotify_mPRID_present = 0x1;
constexpr xui32 CSCF_rqCxDeRegNotify_mHSSName_present = 0x2;
constexpr xui32 CSCF_rqCxDeRegNotify_mWildPSI_present = 0x4;
constexpr xui32 CSCF_rqCxDeRegNotify_mWildIMPU_present = 0x8;
struct CSCF_rqCxDeRegNotifyStruct {
  xui32 mDomainID;
  BcmBcsmId mCallID;
  CscfAssignType mAssignType;
  CscfName mServerName;
  xui32 mPUIDCnt;
  CscfURI mPUID[CSCF_CX_PUID_MAX];
  xui32 bit_mask;
  CscfURI mPRID;
  CscfName mHSSName;
  CscfURI mWildPSI;
  CscfURI mWildIMPU;
  AS_TRC_CALL_ID mTrcJob;
};

// Network-initiated de-registration (RTR) from the HSS, 4,256 bytes.
struct CSCF_rqCxNetworkDeregStruct {
  xi32 mTrsID;
  xui32 mPUIDCnt;
  CscfURI mPUID[CSCF_CX_PUID_MAX];
  CscfURI mPRID;
  CscfDeregReason mDeregReason;
  xui32 mAssocURICnt;
  CscfURI mAssocURI[CSCF_CX_URI_MAX];
  AS_TRC_CALL_ID mTrcJob;
};

// Location query (LIR), 168 bytes.
struct CSCF_rqCxUserLocationStruct {
  xui32 mDomainID;
  BcmBcsmId mCallID;
  CscfURI mPUID;
  Boolean mIsOriginating;
  CscfAuthorType mAuthorType;
  AS_TRC_CALL_ID mTrcJob;
};

// Profile push (PPR) from the HSS, 7,144 bytes.
constexpr xui32 CSCF_rqCxUserProfileUpdate_mProfile_present = 0x1;
constexpr xui32 CSCF_rqCxUserProfileUpdate_mChrgAddr_present = 0x2;
struct CSCF_rqCxUserProfileUpdateStruct {
  xi32 mTrsID;
  CscfURI mPRID;
  CscfName mServerName;
  xui32 bit_mask;
  CscfProfile mProfile;
  CscfChrgAddr mChrgAddr;
  AS_TRC_CALL_ID mTrcJob;
};

// Authentication vectors (MAR), 840 bytes.
constexpr xui32 CSCF_rqCxAuthentication_mHSSName_present = 0x1;
constexpr xui32 CSCF_rqCxAuthentication_mWildIMPU_present = 0x2;
constexpr xui32 CSCF_rqCxAuthentication_mAuts_present = 0x4;
struct CSCF_rqCxAuthenticationStruct {
  xui32 mDomainID;
  BcmBcsmId mCallID;
  CscfURI mPUID;
  CscfURI mPRID;
  CscfRqAuthData mAuthData;
  CscfName mServerName;
  char mMethod[128];
  xui32 bit_mask;
  CscfName mHSSName;
  CscfURI mWildIMPU;
  char mAuts[32];
  AS_TRC_CALL_ID mTrcJob;
};

// Operator-ordered de-registration and re-registration, 280 bytes each.
struct CSCF_rqCxOamDeRegStruct {
  xui32 mTrsId;
  CscfURI mPUID;
  CscfURI mPRID;
  AS_TRC_CALL_ID mTrcJob;
};
struct CSCF_rqCxOamReRegStruct {
  xui32 mTrsId;
  CscfURI mPUID;
  CscfURI mPRID;
  AS_TRC_CALL_ID mTrcJob;
};

// ---------------------------------------------------------------------------
// Answers. mResult uTrue is success; otherwise mFailCode says why.

// 1,776 bytes.
constexpr xui32 CSCF_rsCxUserRegStatus_mServerCapa_present = 0x1;
constexpr xui32 CSCF_rsCxUserRegStatus_mServerName_present = 0x2;
constexpr xui32 CSCF_rsCxUserRegStatus_mHSSName_present = 0x4;
constexpr xui32 CSCF_rsCxUserRegStatus_mWildIMPU_present = 0x8;
struct CSCF_rsCxUserRegStatusStruct {
  BcmBcsmId mCallID;
  Boolean mResult;
  CscfFailCode mFailCode;
  xui32 bit_mask;
  T_capaInfo mServerCapa;
  CscfName mServerName;
  CscfName mHSSName;
  CscfURI mWildIMPU;
  AS_TRC_CALL_ID mTrcJob;
};

// 29,728 bytes.
constexpr xui32 CSCF_rsCxRegNotify_mProfile_present = 0x1;
constexpr xui32 CSCF_rsCxRegNotify_mChrgAddr_present = 0x2;
constexpr xui32 CSCF_rsCxRegNotify_mPRID_present = 0x4;
struct CSCF_rsCxRegNotifyStruct {
  BcmBcsmId mCallID;
  Boolean mResult;
  CscfFailCode mFailCode;
  CscfProfile mProfile;
  CscfChrgAddr mChrgAddr;
  xui32 bit_mask;
  CscfURI mPRID;
  xui32 mAssocURICnt;
  CscfURI mAssocURI[CSCF_CX_URI_MAX];
  xui32 mRestorInfoCnt;
  CscfRestorInfo mRestorInfo[CSCF_CX_RESTOR_MAX];
  xui32 mAssocRegiURICnt;
  CscfURI mAssocRegiURI[CSCF_CX_URI_MAX];
  AS_TRC_CALL_ID mTrcJob;
  xui32 mPridRestoration;
};

// 32 bytes.
struct CSCF_rsCxDeRegNotifyStruct {
  BcmBcsmId mCallID;
  Boolean mResult;
  CscfFailCode mFailCode;
  AS_TRC_CALL_ID mTrcJob;
};

// 2,080 bytes.
struct CSCF_rsCxNetworkDeregStruct {
  xi32 mTrsID;
  Boolean mResult;
  CscfFailCode mFailCode;
  xui32 mAssocURICnt;
  CscfURI mAssocURI[CSCF_CX_URI_MAX];
  AS_TRC_CALL_ID mTrcJob;
};

// 1,928 bytes; the only body that carries the trace jobs of the call.
constexpr xui32 CSCF_rsCxUserLocation_mServerName_present = 0x1;
constexpr xui32 CSCF_rsCxUserLocation_mServerCapa_present = 0x2;
constexpr xui32 CSCF_rsCxUserLocation_mWildPSI_present = 0x4;
constexpr xui32 CSCF_rsCxUserLocation_mWildIMPU_present = 0x8;
struct CSCF_rsCxUserLocationStruct {
  BcmBcsmId mCallID;
  Boolean mResult;
  CscfFailCode mFailCode;
  xui32 bit_mask;
  CscfName mServerName;
  T_capaInfo mServerCapa;
  CscfURI mWildPSI;
  CscfURI mWildIMPU;
  CcTrcJobs mTrcJob;
};

// 32 bytes.
struct CSCF_rsCxUserProfileUpdateStruct {
  xi32 mTrsID;
  Boolean mResult;
  CscfFailCode mFailCode;
  AS_TRC_CALL_ID mTrcJob;
};

// 2,472 bytes.
struct CSCF_rsCxAuthenticationStruct {
  BcmBcsmId mCallID;
  Boolean mResult;
  CscfFailCode mFailCode;
  CscfURI mPUID;
  CscfURI mPRID;
  xi32 mNumberAuthItem;  // used entries of mAuthData
  SipAuthInfo mAuthData[CSCF_CX_AUTH_MAX];
  AS_TRC_CALL_ID mTrcJob;
};

// 32 bytes each.
struct CSCF_rsCxOamDeRegStruct {
  xui32 mTrsId;
  Boolean mResult;
  CscfFailCode mFailCode;
  AS_TRC_CALL_ID mTrcJob;
};
struct CSCF_rsCxOamReRegStruct {
  xui32 mTrsId;
  Boolean mResult;
  CscfFailCode mFailCode;
  AS_TRC_CALL_ID mTrcJob;
};

// ---------------------------------------------------------------------------
// Operations (event-loop thread).

// Expected body length of a Cx message: the size of its body above, except
// the operator de- and re-registration pair, whose length is not checked
// (0). 0 for an unknown id; nothing is logged.
xui32 bcmUtilGetCxMsgLen(xui32 msgId);

// One-line summary of a Cx message: its head fields, then the optional
// parts its bit_mask announces (PRID, HSS name, wildcard PSI or IMPU,
// restoration information, capability counts, charging addresses), then
// its trace record " Trc(mask:callKey)" (the location answer: the ten job
// ids of its CcTrcJobs). Written into one static buffer of 8192 characters
// (cut there), overwritten by the next call. "UNKNOWN" for an unknown id;
// the empty text for a null body. body must hold the whole record of the
// id (callers check the length with bcmUtilGetCxMsgLen first).
const char* STR_CxMsg(xui32 msgId, const void* body);

// ---------------------------------------------------------------------------
// Frozen layout: the peers read these offsets.
static_assert(sizeof(CscfAssignType) == 4 && sizeof(CscfAuthorType) == 4 && sizeof(CscfDeregReason) == 4 &&
                  sizeof(CscfMultiRegiInd) == 4 && sizeof(CscfFailCode) == 4 && sizeof(CscfRqAuthData) == 4,
              "Cx enumerations are 32 bits");
static_assert(sizeof(CscfProfile) == 6352, "CscfProfile is 6,352 bytes");
static_assert(sizeof(SipAuthInfo) == 436, "SipAuthInfo is 436 bytes");
static_assert(sizeof(CcTrcJobs) == 168 && sizeof(AS_TRC_CALL_ID) == 16, "trace records");

#define BCM_CX_PLAIN(T) static_assert(std::is_trivially_copyable<T>::value, #T " is a plain value")
BCM_CX_PLAIN(CSCF_rqCxUserRegStatusStruct);
BCM_CX_PLAIN(CSCF_rqCxRegNotifyStruct);
BCM_CX_PLAIN(CSCF_rqCxDeRegNotifyStruct);
BCM_CX_PLAIN(CSCF_rqCxNetworkDeregStruct);
BCM_CX_PLAIN(CSCF_rqCxUserLocationStruct);
BCM_CX_PLAIN(CSCF_rqCxUserProfileUpdateStruct);
BCM_CX_PLAIN(CSCF_rqCxAuthenticationStruct);
BCM_CX_PLAIN(CSCF_rqCxOamDeRegStruct);
BCM_CX_PLAIN(CSCF_rqCxOamReRegStruct);
BCM_CX_PLAIN(CSCF_rsCxUserRegStatusStruct);
BCM_CX_PLAIN(CSCF_rsCxRegNotifyStruct);
BCM_CX_PLAIN(CSCF_rsCxDeRegNotifyStruct);
BCM_CX_PLAIN(CSCF_rsCxNetworkDeregStruct);
BCM_CX_PLAIN(CSCF_rsCxUserLocationStruct);
BCM_CX_PLAIN(CSCF_rsCxUserProfileUpdateStruct);
BCM_CX_PLAIN(CSCF_rsCxAuthenticationStruct);
BCM_CX_PLAIN(CSCF_rsCxOamDeRegStruct);
BCM_CX_PLAIN(CSCF_rsCxOamReRegStruct);
#undef BCM_CX_PLAIN

static_assert(sizeof(CSCF_rqCxUserRegStatusStruct) == 552 && offsetof(CSCF_rqCxUserRegStatusStruct, mCallID) == 8 &&
                  offsetof(CSCF_rqCxUserRegStatusStruct, mPUID) == 16 &&
                  offsetof(CSCF_rqCxUserRegStatusStruct, mVNID) == 144 &&
                  offsetof(CSCF_rqCxUserRegStatusStruct, mPRID) == 272 &&
                  offsetof(CSCF_rqCxUserRegStatusStruct, mAuthorType) == 400 &&
                  offsetof(CSCF_rqCxUserRegStatusStruct, bit_mask) == 404 &&
                  offsetof(CSCF_rqCxUserRegStatusStruct, mUEIP) == 408 &&
                  offsetof(CSCF_rqCxUserRegStatusStruct, mTrcJob) == 536,
              "CSCF_rqCxUserRegStatusStruct layout");
static_assert(sizeof(CSCF_rqCxRegNotifyStruct) == 4544 && offsetof(CSCF_rqCxRegNotifyStruct, mCallID) == 8 &&
                  offsetof(CSCF_rqCxRegNotifyStruct, mAssignType) == 16 &&
                  offsetof(CSCF_rqCxRegNotifyStruct, mUserDataAvail) == 20 &&
                  offsetof(CSCF_rqCxRegNotifyStruct, mServerName) == 24 &&
                  offsetof(CSCF_rqCxRegNotifyStruct, mPUID) == 152 &&
                  offsetof(CSCF_rqCxRegNotifyStruct, bit_mask) == 280 &&
                  offsetof(CSCF_rqCxRegNotifyStruct, mPRID) == 284 &&
                  offsetof(CSCF_rqCxRegNotifyStruct, mHSSName) == 412 &&
                  offsetof(CSCF_rqCxRegNotifyStruct, mWildPSI) == 540 &&
                  offsetof(CSCF_rqCxRegNotifyStruct, mWildIMPU) == 668 &&
                  offsetof(CSCF_rqCxRegNotifyStruct, mRestorInfo) == 796 &&
                  offsetof(CSCF_rqCxRegNotifyStruct, mMultiRegiInd) == 4512 &&
                  offsetof(CSCF_rqCxRegNotifyStruct, mTrcJob) == 4520 &&
                  offsetof(CSCF_rqCxRegNotifyStruct, mPridRestoration) == 4536,
              "CSCF_rqCxRegNotifyStruct layout");
static_assert(sizeof(CSCF_rqCxDeRegNotifyStruct) == 2736 && offsetof(CSCF_rqCxDeRegNotifyStruct, mCallID) == 8 &&
                  offsetof(CSCF_rqCxDeRegNotifyStruct, mAssignType) == 16 &&
                  offsetof(CSCF_rqCxDeRegNotifyStruct, mServerName) == 20 &&
                  offsetof(CSCF_rqCxDeRegNotifyStruct, mPUIDCnt) == 148 &&
                  offsetof(CSCF_rqCxDeRegNotifyStruct, mPUID) == 152 &&
                  offsetof(CSCF_rqCxDeRegNotifyStruct, bit_mask) == 2200 &&
                  offsetof(CSCF_rqCxDeRegNotifyStruct, mPRID) == 2204 &&
                  offsetof(CSCF_rqCxDeRegNotifyStruct, mHSSName) == 2332 &&
                  offsetof(CSCF_rqCxDeRegNotifyStruct, mWildPSI) == 2460 &&
                  offsetof(CSCF_rqCxDeRegNotifyStruct, mWildIMPU) == 2588 &&
                  offsetof(CSCF_rqCxDeRegNotifyStruct, mTrcJob) == 2720,
              "CSCF_rqCxDeRegNotifyStruct layout");
static_assert(sizeof(CSCF_rqCxNetworkDeregStruct) == 4256 && offsetof(CSCF_rqCxNetworkDeregStruct, mPUIDCnt) == 4 &&
                  offsetof(CSCF_rqCxNetworkDeregStruct, mPUID) == 8 &&
                  offsetof(CSCF_rqCxNetworkDeregStruct, mPRID) == 2056 &&
                  offsetof(CSCF_rqCxNetworkDeregStruct, mDeregReason) == 2184 &&
                  offsetof(CSCF_rqCxNetworkDeregStruct, mAssocURICnt) == 2188 &&
                  offsetof(CSCF_rqCxNetworkDeregStruct, mAssocURI) == 2192 &&
                  offsetof(CSCF_rqCxNetworkDeregStruct, mTrcJob) == 4240,
              "CSCF_rqCxNetworkDeregStruct layout");
static_assert(sizeof(CSCF_rqCxUserLocationStruct) == 168 && offsetof(CSCF_rqCxUserLocationStruct, mCallID) == 8 &&
                  offsetof(CSCF_rqCxUserLocationStruct, mPUID) == 16 &&
                  offsetof(CSCF_rqCxUserLocationStruct, mIsOriginating) == 144 &&
                  offsetof(CSCF_rqCxUserLocationStruct, mAuthorType) == 148 &&
                  offsetof(CSCF_rqCxUserLocationStruct, mTrcJob) == 152,
              "CSCF_rqCxUserLocationStruct layout");
static_assert(sizeof(CSCF_rqCxUserProfileUpdateStruct) == 7144 &&
                  offsetof(CSCF_rqCxUserProfileUpdateStruct, mPRID) == 4 &&
                  offsetof(CSCF_rqCxUserProfileUpdateStruct, mServerName) == 132 &&
                  offsetof(CSCF_rqCxUserProfileUpdateStruct, bit_mask) == 260 &&
                  offsetof(CSCF_rqCxUserProfileUpdateStruct, mProfile) == 264 &&
                  offsetof(CSCF_rqCxUserProfileUpdateStruct, mChrgAddr) == 6616 &&
                  offsetof(CSCF_rqCxUserProfileUpdateStruct, mTrcJob) == 7128,
              "CSCF_rqCxUserProfileUpdateStruct layout");
static_assert(sizeof(CSCF_rqCxAuthenticationStruct) == 840 && offsetof(CSCF_rqCxAuthenticationStruct, mCallID) == 8 &&
                  offsetof(CSCF_rqCxAuthenticationStruct, mPUID) == 16 &&
                  offsetof(CSCF_rqCxAuthenticationStruct, mPRID) == 144 &&
                  offsetof(CSCF_rqCxAuthenticationStruct, mAuthData) == 272 &&
                  offsetof(CSCF_rqCxAuthenticationStruct, mServerName) == 276 &&
                  offsetof(CSCF_rqCxAuthenticationStruct, mMethod) == 404 &&
                  offsetof(CSCF_rqCxAuthenticationStruct, bit_mask) == 532 &&
                  offsetof(CSCF_rqCxAuthenticationStruct, mHSSName) == 536 &&
                  offsetof(CSCF_rqCxAuthenticationStruct, mWildIMPU) == 664 &&
                  offsetof(CSCF_rqCxAuthenticationStruct, mAuts) == 792 &&
                  offsetof(CSCF_rqCxAuthenticationStruct, mTrcJob) == 824,
              "CSCF_rqCxAuthenticationStruct layout");
static_assert(sizeof(CSCF_rqCxOamDeRegStruct) == 280 && offsetof(CSCF_rqCxOamDeRegStruct, mPUID) == 4 &&
                  offsetof(CSCF_rqCxOamDeRegStruct, mPRID) == 132 &&
                  offsetof(CSCF_rqCxOamDeRegStruct, mTrcJob) == 264,
              "CSCF_rqCxOamDeRegStruct layout");
static_assert(sizeof(CSCF_rqCxOamReRegStruct) == 280 && offsetof(CSCF_rqCxOamReRegStruct, mPUID) == 4 &&
                  offsetof(CSCF_rqCxOamReRegStruct, mPRID) == 132 &&
                  offsetof(CSCF_rqCxOamReRegStruct, mTrcJob) == 264,
              "CSCF_rqCxOamReRegStruct layout");
static_assert(sizeof(CSCF_rsCxUserRegStatusStruct) == 1776 && offsetof(CSCF_rsCxUserRegStatusStruct, mResult) == 8 &&
                  offsetof(CSCF_rsCxUserRegStatusStruct, mFailCode) == 12 &&
                  offsetof(CSCF_rsCxUserRegStatusStruct, bit_mask) == 16 &&
                  offsetof(CSCF_rsCxUserRegStatusStruct, mServerCapa) == 20 &&
                  offsetof(CSCF_rsCxUserRegStatusStruct, mServerName) == 1376 &&
                  offsetof(CSCF_rsCxUserRegStatusStruct, mHSSName) == 1504 &&
                  offsetof(CSCF_rsCxUserRegStatusStruct, mWildIMPU) == 1632 &&
                  offsetof(CSCF_rsCxUserRegStatusStruct, mTrcJob) == 1760,
              "CSCF_rsCxUserRegStatusStruct layout");
static_assert(sizeof(CSCF_rsCxRegNotifyStruct) == 29728 && offsetof(CSCF_rsCxRegNotifyStruct, mResult) == 8 &&
                  offsetof(CSCF_rsCxRegNotifyStruct, mFailCode) == 12 &&
                  offsetof(CSCF_rsCxRegNotifyStruct, mProfile) == 16 &&
                  offsetof(CSCF_rsCxRegNotifyStruct, mChrgAddr) == 6368 &&
                  offsetof(CSCF_rsCxRegNotifyStruct, bit_mask) == 6880 &&
                  offsetof(CSCF_rsCxRegNotifyStruct, mPRID) == 6884 &&
                  offsetof(CSCF_rsCxRegNotifyStruct, mAssocURICnt) == 7012 &&
                  offsetof(CSCF_rsCxRegNotifyStruct, mAssocURI) == 7016 &&
                  offsetof(CSCF_rsCxRegNotifyStruct, mRestorInfoCnt) == 9064 &&
                  offsetof(CSCF_rsCxRegNotifyStruct, mRestorInfo) == 9068 &&
                  offsetof(CSCF_rsCxRegNotifyStruct, mAssocRegiURICnt) == 27648 &&
                  offsetof(CSCF_rsCxRegNotifyStruct, mAssocRegiURI) == 27652 &&
                  offsetof(CSCF_rsCxRegNotifyStruct, mTrcJob) == 29704 &&
                  offsetof(CSCF_rsCxRegNotifyStruct, mPridRestoration) == 29720,
              "CSCF_rsCxRegNotifyStruct layout");
static_assert(sizeof(CSCF_rsCxDeRegNotifyStruct) == 32 && offsetof(CSCF_rsCxDeRegNotifyStruct, mResult) == 8 &&
                  offsetof(CSCF_rsCxDeRegNotifyStruct, mFailCode) == 12 &&
                  offsetof(CSCF_rsCxDeRegNotifyStruct, mTrcJob) == 16,
              "CSCF_rsCxDeRegNotifyStruct layout");
static_assert(sizeof(CSCF_rsCxNetworkDeregStruct) == 2080 && offsetof(CSCF_rsCxNetworkDeregStruct, mResult) == 4 &&
                  offsetof(CSCF_rsCxNetworkDeregStruct, mFailCode) == 8 &&
                  offsetof(CSCF_rsCxNetworkDeregStruct, mAssocURICnt) == 12 &&
                  offsetof(CSCF_rsCxNetworkDeregStruct, mAssocURI) == 16 &&
                  offsetof(CSCF_rsCxNetworkDeregStruct, mTrcJob) == 2064,
              "CSCF_rsCxNetworkDeregStruct layout");
static_assert(sizeof(CSCF_rsCxUserLocationStruct) == 1928 && offsetof(CSCF_rsCxUserLocationStruct, mResult) == 8 &&
                  offsetof(CSCF_rsCxUserLocationStruct, mFailCode) == 12 &&
                  offsetof(CSCF_rsCxUserLocationStruct, bit_mask) == 16 &&
                  offsetof(CSCF_rsCxUserLocationStruct, mServerName) == 20 &&
                  offsetof(CSCF_rsCxUserLocationStruct, mServerCapa) == 148 &&
                  offsetof(CSCF_rsCxUserLocationStruct, mWildPSI) == 1504 &&
                  offsetof(CSCF_rsCxUserLocationStruct, mWildIMPU) == 1632 &&
                  offsetof(CSCF_rsCxUserLocationStruct, mTrcJob) == 1760,
              "CSCF_rsCxUserLocationStruct layout");
static_assert(sizeof(CSCF_rsCxUserProfileUpdateStruct) == 32 &&
                  offsetof(CSCF_rsCxUserProfileUpdateStruct, mResult) == 4 &&
                  offsetof(CSCF_rsCxUserProfileUpdateStruct, mFailCode) == 8 &&
                  offsetof(CSCF_rsCxUserProfileUpdateStruct, mTrcJob) == 16,
              "CSCF_rsCxUserProfileUpdateStruct layout");
static_assert(sizeof(CSCF_rsCxAuthenticationStruct) == 2472 &&
                  offsetof(CSCF_rsCxAuthenticationStruct, mResult) == 8 &&
                  offsetof(CSCF_rsCxAuthenticationStruct, mFailCode) == 12 &&
                  offsetof(CSCF_rsCxAuthenticationStruct, mPUID) == 16 &&
                  offsetof(CSCF_rsCxAuthenticationStruct, mPRID) == 144 &&
                  offsetof(CSCF_rsCxAuthenticationStruct, mNumberAuthItem) == 272 &&
                  offsetof(CSCF_rsCxAuthenticationStruct, mAuthData) == 276 &&
                  offsetof(CSCF_rsCxAuthenticationStruct, mTrcJob) == 2456,
              "CSCF_rsCxAuthenticationStruct layout");
static_assert(sizeof(CSCF_rsCxOamDeRegStruct) == 32 && offsetof(CSCF_rsCxOamDeRegStruct, mResult) == 4 &&
                  offsetof(CSCF_rsCxOamDeRegStruct, mFailCode) == 8 &&
                  offsetof(CSCF_rsCxOamDeRegStruct, mTrcJob) == 16,
              "CSCF_rsCxOamDeRegStruct layout");
static_assert(sizeof(CSCF_rsCxOamReRegStruct) == 32 && offsetof(CSCF_rsCxOamReRegStruct, mResult) == 4 &&
                  offsetof(CSCF_rsCxOamReRegStruct, mFailCode) == 8 &&
                  offsetof(CSCF_rsCxOamReRegStruct, mTrcJob) == 16,
              "CSCF_rsCxOamReRegStruct layout");

#endif  // BCMCXMSG_H
