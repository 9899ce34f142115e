// The bodies qmim reads and writes, by byte offset: every message of the
// policy interface between the P-CSCF and the policy block. Host byte order
// (x86-64), natural alignment; enumerations and Booleans are u32; texts
// NUL-terminated in their fields; gaps are padding or reserved words.
#ifndef QMIMBODY_H
#define QMIMBODY_H

#include <cstdint>

#include "StandinCscf.h"

// ---------------------------------------------------------------------------
// Records inside the bodies.

// CscsfFlows (72): the flow numbers of one media component.
inline constexpr StandinField kFlowsFields[] = {
    {"mMediaComponentNumber", 0, 4, standinKind_U32},
    {"mFlowNumberNum", 4, 4, standinKind_U32},
    {"mFlowNumber", 8, 4, standinKind_U32, 16, "mFlowNumberNum"},
};
// Each entry reads as name, byte offset, element size and kind, then an optional element count,
// the name of its count field and a nested layout; mFlowNumber is 16 u32 elements from offset 8,
// so 8 + 16 × 4 = 72, and it names mFlowNumberNum as its count field.
inline constexpr StandinLayout kFlows = standinLayout("CscsfFlows", 72, kFlowsFields);

// CscfAccessNetworkChargingID (1,284): one access-network charging id.
inline constexpr StandinField kAncidFields[] = {
    {"mAccessNetworkChargingIDValue", 0, 128, standinKind_Text},
    {"mFlowsNum", 128, 4, standinKind_U32},
    {"mFlows", 132, 72, standinKind_Rec, 16, "mFlowsNum", &kFlows},
};
// The 72 in mFlows is the size of one element: 128 bytes of text, the 4-byte mFlowsNum, then 16
// kFlows records give 132 + 1152 = 1284. kRsAuth, kRqRelease and kRqGetInfo each hold 16 of these,
// so a size change here means re-offsetting every field after their mANCID.
inline constexpr StandinLayout kAncid = standinLayout("CscfAccessNetworkChargingID", 1284, kAncidFields);
// static_assert runs at compile time, so a table that standinLayoutOk rejects stops the build
// instead of showing up when a body is read.
static_assert(standinLayoutOk(kAncid), "CscfAccessNetworkChargingID");

// UserEquipmentInfo (68).
inline constexpr StandinField kUeInfoFields[] = {
    {"mUserEquipmentInfoType", 0, 4, standinKind_U32},
    {"mUserEquipmentInfoValue", 4, 64, standinKind_Text},
};
// A 4-byte type word and a 64-byte text with no padding give 4 + 64 = 68; kRsAuth holds one at
// 21264.
inline constexpr StandinLayout kUeInfo = standinLayout("UserEquipmentInfo", 68, kUeInfoFields);

// Sponsored_Connectivity_Data (312) and its parts.
inline constexpr StandinField kUnitValueFields[] = {
    {"bit_mask", 0, 4, standinKind_U32},
    {"valueDigits", 8, 8, standinKind_I64},
    {"exponent", 16, 4, standinKind_I32},
};
// valueDigits is 8 bytes on an 8-byte boundary, so bytes 4 to 7 after bit_mask are padding.
// exponent ends at 20, and the record rounds up to 24, a multiple of 8.
inline constexpr StandinLayout kUnitValue = standinLayout("unitValue", 24, kUnitValueFields);
inline constexpr StandinField kCcMoneyFields[] = {
    {"unitValue", 0, 24, standinKind_Rec, 1, nullptr, &kUnitValue},
    {"currencyCode", 24, 4, standinKind_U32},
};
// The 24-byte unitValue is followed by currencyCode at 24..28, then 4 bytes of padding to 32,
// which keeps the 8-byte unitValue aligned wherever ccMoney is nested.
inline constexpr StandinLayout kCcMoney = standinLayout("ccMoney", 32, kCcMoneyFields);
inline constexpr StandinField kGrantedUnitFields[] = {
    {"bit_mask", 0, 4, standinKind_U32},
    {"tariffTimeChange", 8, 8, standinKind_U64},
    {"ccTime", 16, 4, standinKind_U32},
    {"ccMoney", 24, 32, standinKind_Rec, 1, nullptr, &kCcMoney},
    {"ccTotalOctets", 56, 8, standinKind_U64},
    {"ccInputOctets", 64, 8, standinKind_U64},
    {"ccOutputOctets", 72, 8, standinKind_U64},
    {"ccServiceSpecificUnits", 80, 8, standinKind_U64},
};
// Padding at 4..8 after bit_mask and at 20..24 after ccTime keeps tariffTimeChange and ccMoney on
// 8-byte boundaries; the four octet counters then run from 56 to 88.
inline constexpr StandinLayout kGrantedUnit = standinLayout("grantedServiceUnit", 88, kGrantedUnitFields);
inline constexpr StandinField kUsedUnitFields[] = {
    {"bit_mask", 0, 4, standinKind_U32},
    {"tariffChangeUsage", 4, 4, standinKind_U32},
    {"ccTime", 8, 4, standinKind_U32},
    {"ccMoney", 16, 32, standinKind_Rec, 1, nullptr, &kCcMoney},
    {"ccTotalOctets", 48, 8, standinKind_U64},
    {"ccInputOctets", 56, 8, standinKind_U64},
    {"ccOutputOctets", 64, 8, standinKind_U64},
    {"ccServiceSpecificUnits", 72, 8, standinKind_U64},
};
// Unlike grantedServiceUnit, tariffChangeUsage is a 4-byte word at 4, so ccTime lands at 8 and the
// padding moves to 12..16 before ccMoney, giving 80 rather than 88.
inline constexpr StandinLayout kUsedUnit = standinLayout("usedServiceUnit", 80, kUsedUnitFields);
inline constexpr StandinField kSponsoredFields[] = {
    {"bit_mask", 0, 4, standinKind_U32},
    {"sponsorIdentity", 4, 64, standinKind_Text},
    {"applicationServiceProviderIdentity", 68, 64, standinKind_Text},
    {"grantedServiceUnit", 136, 88, standinKind_Rec, 1, nullptr, &kGrantedUnit},
    {"usedServiceUnit", 224, 80, standinKind_Rec, 1, nullptr, &kUsedUnit},
    {"sponsoringAction", 304, 4, standinKind_U32},
};
// The two 64-byte texts end at 132, and 4 bytes of padding put grantedServiceUnit at 136.
// usedServiceUnit runs from 224 to 304, and sponsoringAction at 304..308 is padded to 312.
inline constexpr StandinLayout kSponsored = standinLayout("Sponsored_Connectivity_Data", 312, kSponsoredFields);
// kRqAuth, kRsSessTerm and kRqGetInfo each hold one at an offset that is a multiple of 8: 14216,
// 448 and 20784.
static_assert(standinLayoutOk(kSponsored), "Sponsored_Connectivity_Data");

// AfEventNotification (564) with its ten Flows (56).
inline constexpr StandinField kAfFlowsFields[] = {
    {"contVers", 0, 10, standinKind_Text},
    {"fNums", 12, 4, standinKind_U32, 10},
    {"medCompN", 52, 4, standinKind_U32},
};
// contVers is a 10-byte text, so two bytes of padding align the ten u32 fNums at 12. They end at
// 12 + 40 = 52, and medCompN fills 52 to 56; unlike mFlowNumber, fNums names no count field.
inline constexpr StandinLayout kAfFlows = standinLayout("Flows", 56, kAfFlowsFields);
inline constexpr StandinField kAfEventNotifFields[] = {
    {"afEvent", 0, 4, standinKind_U32},
    {"flow", 4, 56, standinKind_Rec, 10, nullptr, &kAfFlows},
};
// afEvent is followed by ten Flows with no count field: 4 + 10 × 56 = 564, which is the whole of
// mAfEvtNotif in kNfEvent.
inline constexpr StandinLayout kAfEventNotif = standinLayout("AfEventNotification", 564, kAfEventNotifFields);
static_assert(standinLayoutOk(kAfEventNotif), "AfEventNotification");

// Two address texts, 16 then 64 bytes, give 80; kNfEvent places this record at 840.
inline constexpr StandinField kAnGwFields[] = {
    {"anGwIpv4addr", 0, 16, standinKind_Text},
    {"anGwIpv6addr", 16, 64, standinKind_Text},
};
inline constexpr StandinLayout kAnGw = standinLayout("AnGwAddress", 80, kAnGwFields);
inline constexpr StandinField kPlmnFields[] = {
    {"mcc", 0, 4, standinKind_Text},
    {"mnc", 4, 4, standinKind_Text},
};
// mcc and mnc are 4-byte texts NUL-terminated within their fields, so each holds at most three
// characters; kNfEvent places this record at 920.
inline constexpr StandinLayout kPlmn = standinLayout("Plmn", 8, kPlmnFields);

// ---------------------------------------------------------------------------
// CSCF_rqRxAuth: CSCF_rqSbiAuthStruct (14,536), the proxy's authorization
// request.
inline constexpr StandinField kRqAuthFields[] = {
    {"mCallId", 0, 8, standinKind_X64},
    {"mBcsmDir", 8, 4, standinKind_U32},
    {"mIpVer", 12, 4, standinKind_U32},
    {"mLocalIP", 16, 64, standinKind_Text},
    {"mLocalPort", 80, 4, standinKind_I32},
    {"mLocalVideoPort", 84, 4, standinKind_I32},
    {"mLocalAppPort", 88, 4, standinKind_I32},
    {"mLocalSdp", 92, 4096, standinKind_Text},
    {"mRemoteIP", 4188, 64, standinKind_Text},
    {"mRemotePort", 4252, 4, standinKind_I32},
    {"mRemoteVidoePort", 4256, 4, standinKind_I32},
    {"mRemoteAppPort", 4260, 4, standinKind_I32},
    {"mRemoteSdp", 4264, 4096, standinKind_Text},
    {"mAnswerSdp", 8360, 4096, standinKind_Text},
    {"mSupportRTCP", 12456, 4, standinKind_U32},
    {"mChargingID", 12460, 64, standinKind_Text},
    {"mSubsciriptionIdType", 12524, 4, standinKind_U32},
    {"mSubscriptionID", 12528, 64, standinKind_Text},
    {"mIsPrecondition", 12592, 4, standinKind_U32},
    {"bit_mask", 12596, 4, standinKind_X32},
    {"mSessionId", 12600, 128, standinKind_Text},
    {"mServiceURN", 12728, 64, standinKind_Text},
    {"mPPreferService", 12792, 64, standinKind_Text},
    {"mResourcePriority", 12856, 64, standinKind_Text},
    {"mIndAscUri", 12920, 256, standinKind_Text},
    {"mPPreferIdentity", 13176, 64, standinKind_Text},
    {"mCallerPAssertId", 13240, 64, standinKind_Text},
    {"mCalleePAssertId", 13304, 64, standinKind_Text},
    {"mReqURI", 13368, 128, standinKind_Text},
    {"mAnswerSdpOwner", 13496, 4, standinKind_U32},
    {"reserved1", 13500, 4, standinKind_U32},
    {"mTrcJob", 13504, 16, standinKind_Rec, 1, nullptr, &kStandinTrcJob},
    {"update_bit_mask", 13520, 4, standinKind_X32},
    {"mAccessNetwork", 13524, 64, standinKind_Text},
    {"mPKtFlowInfo", 13588, 64, standinKind_Text},
    {"mAFApplicationId", 13652, 64, standinKind_Text},
    {"mUeMsgType", 13716, 4, standinKind_U32},
    {"mReqAniReport", 13720, 4, standinKind_U32},
    {"mReqAccessInfo", 13724, 4, standinKind_U32},
    {"mDrmp", 13728, 4, standinKind_U32},
    {"mIpDomainId", 13732, 64, standinKind_Text},
    {"mAuthSessionState", 13796, 4, standinKind_U32},
    {"mServiceInfoStatus", 13800, 4, standinKind_U32},
    {"mSipForkingIndication", 13804, 4, standinKind_U32},
    {"mReservationPriority", 13808, 4, standinKind_U32},
    {"mCalledStationId", 13812, 64, standinKind_Text},
    {"mMpsIdentifier", 13876, 64, standinKind_Text},
    {"mGcsIdentifier", 13940, 64, standinKind_Text},
    {"mMcpttIdentifier", 14004, 64, standinKind_Text},
    {"mMcvideoIdentifier", 14068, 64, standinKind_Text},
    {"mRxRequestType", 14132, 4, standinKind_U32},
    {"mRequiredAccessInfo", 14136, 4, standinKind_U32},
    {"mAfRequestedData", 14140, 4, standinKind_U32},
    {"mPreEmptionControlInfo", 14144, 4, standinKind_U32},
    {"mServiceUrn", 14148, 64, standinKind_Text},
    {"reserved2", 14212, 4, standinKind_U32},
    {"mSponsoredConnectivityData", 14216, 312, standinKind_Rec, 1, nullptr, &kSponsored},
    {"mServiceTypePrivate", 14528, 4, standinKind_U32},
    {"reserved3", 14532, 4, standinKind_U32},
};
// onMsg and checkHead take the call id as the first 8 bytes of a body by memcpy, not through these
// tables, so mCallId must stay at offset 0 in every layout. reserved2 at 14212 puts the sponsored
// record on the 8-byte boundary 14216. reserved3 rounds 14532 up to 14536, the length kMsgs gives
// this request; onMsg drops a request of any other length without answering it.
inline constexpr StandinLayout kRqAuth = standinLayout("CSCF_rqRxAuth", 14536, kRqAuthFields);
static_assert(standinLayoutOk(kRqAuth), "CSCF_rqRxAuth");

// CSCF_rsRxAuth: CSCF_rsSbiAuthStruct (21,344), the authorization answer.
inline constexpr StandinField kRsAuthFields[] = {
    {"mCallId", 0, 8, standinKind_X64},
    {"mSessionId", 8, 128, standinKind_Text},
    {"mIsFinal", 136, 4, standinKind_U32},
    {"mResultCode", 140, 4, standinKind_U32},
    {"mDestRealm", 144, 64, standinKind_Text},
    {"mDestHost", 208, 64, standinKind_Text},
    {"mANCIDNum", 272, 4, standinKind_U32},
    {"mANCID", 276, 1284, standinKind_Rec, 16, "mANCIDNum", &kAncid},
    {"mANCAddr", 20820, 64, standinKind_Text},
    {"reserved1", 20884, 4, standinKind_U32},
    {"mTrcJob", 20888, 16, standinKind_Rec, 1, nullptr, &kStandinTrcJob},
    {"mIndAscUri", 20904, 256, standinKind_Text},
    {"mUeMsgType", 21160, 4, standinKind_U32},
    {"bit_mask", 21164, 4, standinKind_X32},
    {"mDrmp", 21168, 4, standinKind_U32},
    {"mAuthSessionState", 21172, 4, standinKind_U32},
    {"mAnTrusted", 21176, 4, standinKind_U32},
    {"mServiceAuthorizationInfo", 21180, 4, standinKind_U32},
    {"mIpCanType", 21184, 4, standinKind_U32},
    {"mNetLocAccessSupport", 21188, 4, standinKind_U32},
    {"mRatType", 21192, 4, standinKind_U32},
    {"mSubscriptionIdType", 21196, 4, standinKind_U32},
    {"mSubscriptionID", 21200, 64, standinKind_Text},
    {"mUserEquipmentInfo", 21264, 68, standinKind_Rec, 1, nullptr, &kUeInfo},
    {"mRetryInterval", 21332, 4, standinKind_U32},
    {"mSupportedFeatures_1", 21336, 4, standinKind_U32},
    {"mSupportedFeatures_2", 21340, 4, standinKind_U32},
};
// The 16 kAncid records from 276 fill 20544 bytes, ending at 20820. mResultCode is at 140 here,
// not at 136 as in the proxy's answers. answer() fills mCallId, mTrcJob, mResultCode, mUeMsgType,
// mIsFinal and mSessionId by name before the rules' shape is applied, so those names must keep
// matching.
inline constexpr StandinLayout kRsAuth = standinLayout("CSCF_rsRxAuth", 21344, kRsAuthFields);
static_assert(standinLayoutOk(kRsAuth), "CSCF_rsRxAuth");

// CSCF_rqRxSessionTermination (432).
inline constexpr StandinField kRqSessTermFields[] = {
    {"mCallId", 0, 8, standinKind_X64},
    {"mSessionId", 8, 128, standinKind_Text},
    {"mDestRealm", 136, 64, standinKind_Text},
    {"mDestHost", 200, 64, standinKind_Text},
    {"mSubscriptionID", 264, 64, standinKind_Text},
    {"mTerminationCause", 328, 4, standinKind_U32},
    {"bit_mask", 332, 4, standinKind_X32},
    {"mClass", 336, 64, standinKind_Text},
    {"mTrcJob", 400, 16, standinKind_Rec, 1, nullptr, &kStandinTrcJob},
    {"mUeMsgType", 416, 4, standinKind_U32},
    {"mDrmp", 420, 4, standinKind_U32},
    {"mRequiredAccessInfo", 424, 4, standinKind_U32},
    {"reserved1", 428, 4, standinKind_U32},
};
// answer() copies mCallId, mTrcJob, mSessionId and mUeMsgType from this layout into kRsSessTerm by
// name. The trailing reserved1 rounds 428 up to 432, the length kMsgs checks.
inline constexpr StandinLayout kRqSessTerm = standinLayout("CSCF_rqRxSessionTermination", 432, kRqSessTermFields);
static_assert(standinLayoutOk(kRqSessTerm), "CSCF_rqRxSessionTermination");

// CSCF_rsRxSessionTermination (760).
inline constexpr StandinField kRsSessTermFields[] = {
    {"mCallId", 0, 8, standinKind_X64},
    {"mSessionId", 8, 128, standinKind_Text},
    {"mResultCode", 136, 4, standinKind_U32},
    {"reserved1", 140, 4, standinKind_U32},
    {"mTrcJob", 144, 16, standinKind_Rec, 1, nullptr, &kStandinTrcJob},
    {"mUeMsgType", 160, 4, standinKind_U32},
    {"bit_mask", 164, 4, standinKind_X32},
    {"mDrmp", 168, 4, standinKind_U32},
    {"m3GppUserLocationInfo", 172, 4, standinKind_U32},
    {"mUserLocationInfoTime", 176, 64, standinKind_Text},
    {"m3GppMsTimeZone", 240, 64, standinKind_Text},
    {"mTwanIdentifier", 304, 64, standinKind_Text},
    {"mTcpSourcePort", 368, 4, standinKind_U32},
    {"mUdpSourcePort", 372, 4, standinKind_U32},
    {"mUeLocalIpAddress", 376, 64, standinKind_Text},
    {"mNetLocAccessSupport", 440, 4, standinKind_U32},
    {"reserved2", 444, 4, standinKind_U32},
    {"mSponsoredConnectivityData", 448, 312, standinKind_Rec, 1, nullptr, &kSponsored},
};
// reserved2 at 444 puts the 312-byte sponsored record at 448, a multiple of 8, so the body ends at
// 760.
inline constexpr StandinLayout kRsSessTerm = standinLayout("CSCF_rsRxSessionTermination", 760, kRsSessTermFields);
static_assert(standinLayoutOk(kRsSessTerm), "CSCF_rsRxSessionTermination");

// CSCF_rqSbiSessionTermination (416).
inline constexpr StandinField kRqSbiSessTermFields[] = {
    {"mCallId", 0, 8, standinKind_X64},
    {"mSessionId", 8, 128, standinKind_Text},
    {"mTerminationCause", 136, 4, standinKind_U32},
    {"reserved1", 140, 4, standinKind_U32},
    {"mTrcJob", 144, 16, standinKind_Rec, 1, nullptr, &kStandinTrcJob},
    {"mIndAscUri", 160, 256, standinKind_Text},
};
// The trace job at 144..160 plus the 256-byte mIndAscUri gives 416. answer() treats every request
// that is neither authorization nor Rx termination as this one and uses the rules key
// rssbisessterm.
inline constexpr StandinLayout kRqSbiSessTerm =
    standinLayout("CSCF_rqSbiSessionTermination", 416, kRqSbiSessTermFields);
static_assert(standinLayoutOk(kRqSbiSessTerm), "CSCF_rqSbiSessionTermination");

// A session id, a result and the trace job (160): the service-based
// termination answer, and the body of the termination notice as this
// block sends it (the proxy reads its first 140 bytes: the cause stands
// where the result stands here).
inline constexpr StandinField kRsSbiSessTermFields[] = {
    {"mCallId", 0, 8, standinKind_X64},
    {"mSessionId", 8, 128, standinKind_Text},
    {"mResultCode", 136, 4, standinKind_U32},
    {"reserved1", 140, 4, standinKind_U32},
    {"mTrcJob", 144, 16, standinKind_Rec, 1, nullptr, &kStandinTrcJob},
};
// The field list stops at 160, so this answer has no mUeMsgType. answer() copies only mCallId,
// mTrcJob and mSessionId into it and sets mResultCode.
inline constexpr StandinLayout kRsSbiSessTerm =
    standinLayout("CSCF_rsSbiSessionTermination", 160, kRsSbiSessTermFields);
static_assert(standinLayoutOk(kRsSbiSessTerm), "CSCF_rsSbiSessionTermination");
inline constexpr StandinField kNfTerminateFields[] = {
    {"mCallId", 0, 8, standinKind_X64},
    {"mSessionId", 8, 128, standinKind_Text},
    {"mTerminationCause", 136, 4, standinKind_U32},
    {"reserved1", 140, 4, standinKind_U32},
    {"mTrcJob", 144, 16, standinKind_Rec, 1, nullptr, &kStandinTrcJob},
};
// The offsets match kRsSbiSessTerm, with mTerminationCause in place of mResultCode. request()
// sends this for the terminate command, which takes no call or reg word, and accepts either
// CSCF_rsRxAbortSession or CSCF_rsHttpNotifyTerminate as its answer.
inline constexpr StandinLayout kNfTerminate = standinLayout("CSCF_nfHttpNotifyTerminate", 160, kNfTerminateFields);
static_assert(standinLayoutOk(kNfTerminate), "CSCF_nfHttpNotifyTerminate");

// CSCF_rqRxAbortSession (176).
inline constexpr StandinField kRqAbortFields[] = {
    {"mCallId", 0, 8, standinKind_X64},
    {"mSessionId", 8, 128, standinKind_Text},
    {"mAbortCause", 136, 4, standinKind_U32},
    {"reserved1", 140, 4, standinKind_U32},
    {"mTrcJob", 144, 16, standinKind_Rec, 1, nullptr, &kStandinTrcJob},
    {"mUeMsgType", 160, 4, standinKind_U32},
    {"bit_mask", 164, 4, standinKind_X32},
    {"mDrmp", 168, 4, standinKind_U32},
    {"reserved2", 172, 4, standinKind_U32},
};
// request() sends this for the abort command. It fills mCallId, fills mSessionId from the session
// answer() handed out for that id, and sets mUeMsgType to 1 when the command says reg. FIELD=VALUE
// words set other fields, and len=N can replace the 176 sent by default.
inline constexpr StandinLayout kRqAbort = standinLayout("CSCF_rqRxAbortSession", 176, kRqAbortFields);
static_assert(standinLayoutOk(kRqAbort), "CSCF_rqRxAbortSession");

// CSCF_rsRxAbortSession and CSCF_rsRxReleaseSession (232, one layout).
inline constexpr StandinField kRsAbortFields[] = {
    {"mCallId", 0, 8, standinKind_X64},
    {"mSessionId", 8, 128, standinKind_Text},
    {"mResultCode", 136, 4, standinKind_U32},
    {"reserved1", 140, 4, standinKind_U32},
    {"mTrcJob", 144, 16, standinKind_Rec, 1, nullptr, &kStandinTrcJob},
    {"bit_mask", 160, 4, standinKind_X32},
    {"mDrmp", 164, 4, standinKind_U32},
    {"mErrorMessage", 168, 64, standinKind_Text},
};
// The proxy sends this answer to both the abort request and the terminate notice; onMsg logs its
// mResultCode, which lies wholly within the first 140 bytes it requires.
inline constexpr StandinLayout kRsAbort = standinLayout("CSCF_rsRxAbortSession", 232, kRsAbortFields);
static_assert(standinLayoutOk(kRsAbort), "CSCF_rsRxAbortSession");
// This reuses kRsAbortFields at the same 232 bytes, so editing that table changes both answers.
inline constexpr StandinLayout kRsRelease = standinLayout("CSCF_rsRxReleaseSession", 232, kRsAbortFields);

// CSCF_rqRxReleaseSession (21,056).
inline constexpr StandinField kRqReleaseFields[] = {
    {"mCallId", 0, 8, standinKind_X64},
    {"mSessionId", 8, 128, standinKind_Text},
    {"mANCIDNum", 136, 4, standinKind_U32},
    {"mANCID", 140, 1284, standinKind_Rec, 16, "mANCIDNum", &kAncid},
    {"mANCAddr", 20684, 64, standinKind_Text},
    {"mAbortCause", 20748, 4, standinKind_U32},
    {"mTrcJob", 20752, 16, standinKind_Rec, 1, nullptr, &kStandinTrcJob},
    {"mTermCall", 20768, 4, standinKind_U32},
    {"mUeMsgType", 20772, 4, standinKind_U32},
    {"bit_mask", 20776, 4, standinKind_X32},
    {"mDrmp", 20780, 4, standinKind_U32},
    {"mAnTrusted", 20784, 4, standinKind_U32},
    {"m3GppUserLocationInfo", 20788, 4, standinKind_U32},
    {"mUserLocationInfoTime", 20792, 64, standinKind_Text},
    {"m3GppMsTimeZone", 20856, 64, standinKind_Text},
    {"mTwanIdentifier", 20920, 64, standinKind_Text},
    {"mTcpSourcePort", 20984, 4, standinKind_U32},
    {"mUdpSourcePort", 20988, 4, standinKind_U32},
    {"mUeLocalIpAddress", 20992, 64, standinKind_Text},
};
// After 16 kAncid records (140 + 20544 = 20684) come the address and mAbortCause, which put
// mTrcJob at 20752. request() writes mUeMsgType at 20772 for reg, and the 64-byte
// mUeLocalIpAddress ends the body at 21056.
inline constexpr StandinLayout kRqRelease = standinLayout("CSCF_rqRxReleaseSession", 21056, kRqReleaseFields);
static_assert(standinLayoutOk(kRqRelease), "CSCF_rqRxReleaseSession");

// CSCF_rqRxGetSessionInfo (21,096).
inline constexpr StandinField kRqGetInfoFields[] = {
    {"mCallId", 0, 8, standinKind_X64},
    {"mSessionId", 8, 128, standinKind_Text},
    {"mANCIDNum", 136, 4, standinKind_U32},
    {"mANCID", 140, 1284, standinKind_Rec, 16, "mANCIDNum", &kAncid},
    {"mANCAddr", 20684, 64, standinKind_Text},
    {"reserved1", 20748, 4, standinKind_U32},
    {"mTrcJob", 20752, 16, standinKind_Rec, 1, nullptr, &kStandinTrcJob},
    {"mUeMsgType", 20768, 4, standinKind_U32},
    {"bit_mask", 20772, 4, standinKind_X32},
    {"mDrmp", 20776, 4, standinKind_U32},
    {"reserved2", 20780, 4, standinKind_U32},
    {"mSponsoredConnectivityData", 20784, 312, standinKind_Rec, 1, nullptr, &kSponsored},
};
// Up to mTrcJob at 20752 this matches kRqRelease, except that reserved1 stands where mAbortCause
// does. reserved2 at 20780 aligns the sponsored record at 20784, which ends at 21096.
inline constexpr StandinLayout kRqGetInfo = standinLayout("CSCF_rqRxGetSessionInfo", 21096, kRqGetInfoFields);
static_assert(standinLayoutOk(kRqGetInfo), "CSCF_rqRxGetSessionInfo");

// CSCF_rsRxGetSessionInfo (8,576).
inline constexpr StandinField kRsGetInfoFields[] = {
    {"mCallId", 0, 8, standinKind_X64},
    {"mSessionId", 8, 128, standinKind_Text},
    {"mResultCode", 136, 4, standinKind_U32},
    {"mLocalSdp", 140, 4096, standinKind_Text},
    {"mRemoteSdp", 4236, 4096, standinKind_Text},
    {"reserved1", 8332, 4, standinKind_U32},
    {"mTrcJob", 8336, 16, standinKind_Rec, 1, nullptr, &kStandinTrcJob},
    {"mBcsmDir", 8352, 4, standinKind_U32},
    {"mAnswerSdpOwner", 8356, 4, standinKind_U32},
    {"bit_mask", 8360, 4, standinKind_X32},
    {"mDrmp", 8364, 4, standinKind_U32},
    {"mLocalIP", 8368, 64, standinKind_Text},
    {"mLocalPort", 8432, 4, standinKind_I32},
    {"mLocalVideoPort", 8436, 4, standinKind_I32},
    {"mRemoteIP", 8440, 64, standinKind_Text},
    {"mRemotePort", 8504, 4, standinKind_I32},
    {"mRemoteVidoePort", 8508, 4, standinKind_I32},
    {"mErrorMessage", 8512, 64, standinKind_Text},
};
// The two 4096-byte SDP texts run from 140 to 8332, reserved1 puts mTrcJob at 8336, and
// mErrorMessage closes the body at 8576. mResultCode sits at 136, as in kRsAbort.
inline constexpr StandinLayout kRsGetInfo = standinLayout("CSCF_rsRxGetSessionInfo", 8576, kRsGetInfoFields);
static_assert(standinLayoutOk(kRsGetInfo), "CSCF_rsRxGetSessionInfo");

// CSCF_nfHttpNotifyEvent: CSCF_rqSbiReleaseSessionStruct (952).
inline constexpr StandinField kNfEventFields[] = {
    {"mCallId", 0, 8, standinKind_X64},
    {"mSessionId", 8, 128, standinKind_Text},
    {"mEvSubsUri", 136, 128, standinKind_Text},
    {"mEventType", 264, 4, standinKind_U32},
    {"mAfEvtNotif", 268, 564, standinKind_Rec, 1, nullptr, &kAfEventNotif},
    {"mAccessType", 832, 4, standinKind_U32},
    {"mRatType", 836, 4, standinKind_U32},
    {"mAnGwAddress", 840, 80, standinKind_Rec, 1, nullptr, &kAnGw},
    {"mPlmn", 920, 8, standinKind_Rec, 1, nullptr, &kPlmn},
    {"mTermCall", 928, 4, standinKind_U32},
    {"reserved1", 932, 4, standinKind_U32},
    {"mTrcJob", 936, 16, standinKind_Rec, 1, nullptr, &kStandinTrcJob},
};
// The 564-byte event record spans 268 to 832, the gateway addresses 840 to 920 and the PLMN 920 to
// 928; reserved1 puts mTrcJob at 936. request() sends this for the notify command and waits for
// CSCF_rsHttpNotifyEvent, which has no body.
inline constexpr StandinLayout kNfEvent = standinLayout("CSCF_nfHttpNotifyEvent", 952, kNfEventFields);
static_assert(standinLayoutOk(kNfEvent), "CSCF_nfHttpNotifyEvent");

#endif  // QMIMBODY_H
