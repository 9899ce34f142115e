// The body cdrm reads, by byte offset: the charging record the P-CSCF
// reports for every charged SIP event (11,848 bytes). Host byte order
// (x86-64); texts NUL-terminated in their fields; enumerations 32 bits;
// gaps are padding.
#ifndef CDRMBODY_H
#define CDRMBODY_H

#include <cstdint>

#include "StandinCscf.h"

// The message ID that cdrm's onMsg treats as a charging record; a message with any other ID is
// recorded and logged by its ID only, without checkRecord.
constexpr uint32_t kCdrNfChargingInfo = 0x03950E2A;

// Record types (mCallTicketType) from 1, the writer (mCdrLoc) and the log
// type (mCallLogType) the P-CSCF always writes.
constexpr uint32_t kTicketEvent = 1, kTicketCancel = 6;
// checkRecord fails a whole record with "loc" when mCdrLoc differs from kCdrLocPCscf and with
// "log" when mCallLogType differs from kCallLogSubCall; ticketName maps types 1 to 6 to EVENT
// through CANCEL and any other type to "?".
constexpr uint32_t kCdrLocPCscf = 1, kCallLogSubCall = 3;

// The host of a SIP address (69): its kind and the address or name.
inline constexpr StandinField kCdrSipHostFields[] = {
    {"mType", 0, 4, standinKind_U32},
    {"mValue", 4, 65, standinKind_Text},
};
// The two fields fill all 69 bytes with no gap: the 4-byte kind at 0, then 65 bytes of text ending
// at 69.
inline constexpr StandinLayout kCdrSipHost = standinLayout("SipHost", 69, kCdrSipHostFields);
// Each static_assert after a layout stops the build when standinLayoutOk rejects that table.
static_assert(standinLayoutOk(kCdrSipHost), "SipHost");

// A SIP address (76): host and port.
inline constexpr StandinField kCdrSipAddressFields[] = {
    {"mHost", 0, 69, standinKind_Rec, 1, nullptr, &kCdrSipHost},
    {"mPort", 72, 2, standinKind_U16},
};
// The host takes bytes 0 to 68, bytes 69 to 71 are a gap so the port sits at 72, and bytes 74 and
// 75 pad the record to 76.
inline constexpr StandinLayout kCdrSipAddress = standinLayout("SipAddress", 76, kCdrSipAddressFields);
static_assert(standinLayoutOk(kCdrSipAddress), "SipAddress");

// A time (16): seconds and microseconds; all zero means not set.
inline constexpr StandinField kCdrTimevalFields[] = {
    {"tv_sec", 0, 8, standinKind_I64},
    {"tv_usec", 8, 8, standinKind_I64},
};
// The charging record uses this as a two-entry array for mTrsTime and a five-entry array for
// mCallTime: 736 + 5 × 16 = 816, where mDisconnectReason begins.
inline constexpr StandinLayout kCdrTimeval = standinLayout("timeval", 16, kCdrTimevalFields);
static_assert(standinLayoutOk(kCdrTimeval), "timeval");

// The charging vector (656).
inline constexpr StandinField kCdrCvInfoFields[] = {
    {"mOrigIOI", 0, 128, standinKind_Text}, {"mTermIOI", 128, 128, standinKind_Text},
    {"mICID", 256, 128, standinKind_Text},  {"mGCID", 384, 128, standinKind_Text},
    {"mGGSN", 512, 128, standinKind_Text},  {"mCha", 640, 16, standinKind_Text},
};
// Five 128-byte texts cover 0 to 639, then a 16-byte text at 640 ends the record at 656.
inline constexpr StandinLayout kCdrCvInfo = standinLayout("ChargingVectorInfo", 656, kCdrCvInfoFields);
static_assert(standinLayoutOk(kCdrCvInfo), "ChargingVectorInfo");

// The charging function addresses (512).
inline constexpr StandinField kCdrFnInfoFields[] = {
    {"mActCCF", 0, 128, standinKind_Text},
    {"mStdCCF", 128, 128, standinKind_Text},
    {"mActECF", 256, 128, standinKind_Text},
    {"mStdECF", 384, 128, standinKind_Text},
};
// Four 128-byte texts back to back: 4 × 128 = 512.
inline constexpr StandinLayout kCdrFnInfo = standinLayout("ChargingFnInfo", 512, kCdrFnInfoFields);
static_assert(standinLayoutOk(kCdrFnInfo), "ChargingFnInfo");

// Server capabilities (1,744).
inline constexpr StandinField kCdrScInfoFields[] = {
    {"mCapInfo", 0, 1356, standinKind_Rec, 1, nullptr, &kStandinCapaInfo},
    {"mServerNameNum", 1356, 4, standinKind_U32},
    {"mServerName", 1360, 128, standinKind_Text, 3, "mServerNameNum"},
};
// The capability record fills 0 to 1355 and the count follows at 1356; the last two entries of the
// third field make it three 128-byte names tied to that count field: 1360 + 3 × 128 = 1744.
inline constexpr StandinLayout kCdrScInfo = standinLayout("ServerCapInfo", 1744, kCdrScInfoFields);
static_assert(standinLayoutOk(kCdrScInfo), "ServerCapInfo");

// An application server (516).
inline constexpr StandinField kCdrAsInfoFields[] = {
    {"mAsURI", 0, 128, standinKind_Text},
    {"mASServiceInfo", 128, 128, standinKind_Text},
    {"mAsCalledURINum", 256, 4, standinKind_U32},
    {"mAsCalledURI", 260, 128, standinKind_Text, 2, "mAsCalledURINum"},
};
// Two 128-byte texts, the count at 256, then two called URIs: 260 + 2 × 128 = 516.
inline constexpr StandinLayout kCdrAsInfo = standinLayout("ASInfo", 516, kCdrAsInfoFields);
static_assert(standinLayoutOk(kCdrAsInfo), "ASInfo");

// CSCF_ChargingInfo_NF (11,848).
inline constexpr StandinField kCdrChargingInfoFields[] = {
    {"mCallTicketType", 0, 4, standinKind_U32},
    {"mVClustId", 4, 1, standinKind_U8},
    {"mSystemId", 6, 2, standinKind_U16},
    {"mInstId", 8, 1, standinKind_U8},
    {"mCdrLoc", 12, 4, standinKind_U32},
    {"mIncomingEntIP", 16, 76, standinKind_Rec, 1, nullptr, &kCdrSipAddress},
    {"mOutgoingEntIP", 92, 76, standinKind_Rec, 1, nullptr, &kCdrSipAddress},
    {"mCallLogType", 168, 4, standinKind_U32},
    {"mCtxId", 176, 8, standinKind_X64},
    {"mCallDir", 184, 4, standinKind_U32},
    {"mUEType", 188, 4, standinKind_U32},
    {"mRxCallingPartyNum", 192, 128, standinKind_Text},
    {"mTxCallingPartyNum", 320, 128, standinKind_Text},
    {"mRxCalledPartyNum", 448, 128, standinKind_Text},
    {"mTxCalledPartyNum", 576, 128, standinKind_Text},
    {"mTrsTime", 704, 16, standinKind_Rec, 2, nullptr, &kCdrTimeval},
    {"mCallTime", 736, 16, standinKind_Rec, 5, nullptr, &kCdrTimeval},
    {"mDisconnectReason", 816, 4, standinKind_U32},
    {"mCauseType", 820, 4, standinKind_U32},
    {"mQ850Cause", 824, 4, standinKind_U32},
    {"mFailCode", 828, 4, standinKind_U32},
    {"mSipStatusCode", 832, 4, standinKind_U32},
    {"mPCRFRejectCode", 836, 4, standinKind_U32},
    {"mSIPMethod", 840, 10, standinKind_Text},
    {"mSIPResponse", 852, 4, standinKind_U32},
    {"mEvent", 856, 20, standinKind_Text},
    {"mExpires", 876, 4, standinKind_U32},
    {"mContentType", 880, 32, standinKind_Text},
    {"mContentLength", 912, 4, standinKind_U32},
    {"mContentDisposition", 916, 32, standinKind_Text},
    {"mReqUri", 948, 128, standinKind_Text},
    {"mUserSessionID", 1076, 128, standinKind_Text},
    {"mFrom", 1204, 128, standinKind_Text},
    {"mTo", 1332, 128, standinKind_Text},
    {"mContact", 1460, 64, standinKind_Text},
    {"mPKTUEIP", 1524, 64, standinKind_Text},
    {"mCallingPAssertedIDNum", 1588, 4, standinKind_U32},
    {"mCallingPAssertedID", 1592, 128, standinKind_Text, 2, "mCallingPAssertedIDNum"},
    {"mCalledPAssertedIDNum", 1848, 4, standinKind_U32},
    {"mCalledPAssertedID", 1852, 128, standinKind_Text, 2, "mCalledPAssertedIDNum"},
    {"mPAssociatedURINum", 2108, 4, standinKind_U32},
    {"mPAssociatedURI", 2112, 128, standinKind_Text, 3, "mPAssociatedURINum"},
    {"mPAccessNetworkInfo", 2496, 128, standinKind_Text},
    {"mAcceptContact", 2624, 128, standinKind_Text},
    {"mSdpMediaType", 2752, 4, standinKind_U32},
    {"mSdp", 2756, 4096, standinKind_Text},
    {"mCvInfo", 6852, 656, standinKind_Rec, 1, nullptr, &kCdrCvInfo},
    {"mChrgFnInfo", 7508, 512, standinKind_Rec, 1, nullptr, &kCdrFnInfo},
    {"mScInfo", 8020, 1744, standinKind_Rec, 1, nullptr, &kCdrScInfo},
    {"mAsInfoNum", 9764, 4, standinKind_U32},
    {"mAsInfo", 9768, 516, standinKind_Rec, 4, "mAsInfoNum", &kCdrAsInfo},
    {"mTrcJob", 11832, 16, standinKind_Rec, 1, nullptr, &kStandinTrcJob},
};
// Repeated fields run back to back, with the next field starting where they end: mAsInfo at 9768 +
// 4 × 516 = 11832, where mTrcJob begins, and 11832 + 16 = 11848. The gaps are byte 5, bytes 9 to
// 11, bytes 172 to 175 before the 8-byte mCtxId at 176, and bytes 850 and 851 after mSIPMethod.
// checkRecord needs every byte from mScInfo at 8020 up to 11832 to be zero, and textsEnded follows
// each Rec field into its sub-layout.
inline constexpr StandinLayout kCdrChargingInfo =
    standinLayout("CSCF_ChargingInfo_NF", 11848, kCdrChargingInfoFields);
static_assert(standinLayoutOk(kCdrChargingInfo), "CSCF_ChargingInfo_NF");

#endif  // CDRMBODY_H
