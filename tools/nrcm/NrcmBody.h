// The bodies nrcm reads and writes, by byte offset: the routing request and
// answer, and the domain-status request and answer. Host byte order
// (x86-64); texts NUL-terminated in their fields; gaps are padding.
#ifndef NRCMBODY_H
#define NRCMBODY_H

#include <cstdint>

#include "StandinCscf.h"

// Each answer id is its request's id with the top byte 0x02 instead of 0x01, and nrcm's onMsg
// picks a layout by these exact values.
constexpr uint32_t kNrcRqTran = 0x01950E2E, kNrcRsTran = 0x02950E2E;
constexpr uint32_t kNrcRqDomSts = 0x01950E32, kNrcRsDomSts = 0x02950E32;

// Routing outcomes (mTodoNrc) and transports, IP versions (T_domainAddr).
constexpr uint32_t kTodoNrcFail = 0, kTodoNrcRouteTo = 1, kTodoNrcChkAllowed = 2;
// kIpVerV6 is 1 and kIpVerV4 is 2, so neither version is the zero value. nrcm chooses between them
// by whether the address text contains a colon, and kProtoUdp is the only transport it writes.
constexpr uint32_t kIpVerV6 = 1, kIpVerV4 = 2, kProtoUdp = 1;

// A party address split into user part, domain and phone-context (192).
inline constexpr StandinField kAddrInfoFields[] = {
    {"mUserInfo", 0, 64, standinKind_Text},
    {"mDomain", 64, 64, standinKind_Text},
    {"mPhoneContext", 128, 64, standinKind_Text},
};
// Nested as a 192-byte record in both routing bodies (mCdAddr, mToAddr, mCgAddr and others). Each
// of its three 64-byte texts holds at most 63 characters plus the NUL.
inline constexpr StandinLayout kAddrInfo = standinLayout("T_addrInfo", 192, kAddrInfoFields);

// A network element's domain, trust flag and transport address (144).
inline constexpr StandinField kDomainAddrFields[] = {
    {"mDomain", 0, 64, standinKind_Text},
    {"mIsTrust", 64, 4, standinKind_U32},
    {"mIP", 68, 64, standinKind_Text},
    {"mIPVer", 132, 4, standinKind_U32},
    {"mPort", 136, 2, standinKind_U16},
    {"mProto", 140, 4, standinKind_U32},
};
// mPort ends at byte 138 and mProto starts at 140, so bytes 138 and 139 are padding. nrcm fills
// this record inside mOgtAddr through dotted names such as mOgtAddr.mIP.
inline constexpr StandinLayout kDomainAddr = standinLayout("T_domainAddr", 144, kDomainAddrFields);

// CSCF_rqTran, the routing request (3,320).
inline constexpr StandinField kTranRqFields[] = {
    {"mCallID", 0, 8, standinKind_X64},
    {"mSubID", 8, 4, standinKind_U32},
    {"mSysType", 12, 4, standinKind_U32},
    {"mBcsmDir", 16, 4, standinKind_U32},
    {"mNrcReq", 20, 4, standinKind_U32},
    {"mCdAddr", 24, 192, standinKind_Rec, 1, nullptr, &kAddrInfo},
    {"mToAddr", 216, 192, standinKind_Rec, 1, nullptr, &kAddrInfo},
    {"mCgAddr", 408, 192, standinKind_Rec, 1, nullptr, &kAddrInfo},
    {"mTrcJob", 600, 16, standinKind_Rec, 1, nullptr, &kStandinTrcJob},
    {"mVisitedNetworkID", 616, 64, standinKind_Text},
    {"mServiceRouteDomain", 680, 64, standinKind_Text},
    {"mServiceRouteIP", 744, 64, standinKind_Text},
    {"mServiceRouteIPVer", 808, 4, standinKind_U32},
    {"mServiceRoutePort", 812, 2, standinKind_U16},
    {"mServiceRouteProto", 816, 4, standinKind_U32},
    {"mSubsAddr_for_LIR", 820, 192, standinKind_Rec, 1, nullptr, &kAddrInfo},
    {"mServerName_from_LIR", 1012, 64, standinKind_Text},
    {"mUnavailHSS", 1076, 4, standinKind_U32},
    {"mApplicationServer", 1080, 64, standinKind_Text},
    {"mOrig_IOI", 1144, 64, standinKind_Text},
    {"mTerm_IOI", 1208, 64, standinKind_Text},
    {"mIncAddr", 1272, 144, standinKind_Rec, 1, nullptr, &kDomainAddr},
    {"mCapaInfo", 1416, 1356, standinKind_Rec, 1, nullptr, &kStandinCapaInfo},
    {"mSCapaPriority", 2772, 4, standinKind_U32},
    {"mPAssertedID", 2776, 192, standinKind_Rec, 1, nullptr, &kAddrInfo},
    {"mPAssertedService", 2968, 64, standinKind_Text},
    {"mRoutingNum", 3032, 32, standinKind_Text},
    {"mReserved", 3064, 4, standinKind_U32, 64},
};
// The sizes add up to the record size. mCapaInfo runs from 1416 to 2772, and mReserved is 64 words
// of 4 bytes from 3064, ending at 3064 + 256 = 3320. mServiceRoutePort ends at 814, which leaves
// two padding bytes before 816.
inline constexpr StandinLayout kTranRq = standinLayout("CSCF_rqTran", 3320, kTranRqFields);
// The build stops here if standinLayoutOk rejects the table, so an offset or size edit that breaks
// the check is caught at compile time.
static_assert(standinLayoutOk(kTranRq), "CSCF_rqTran");

// CSCF_rsTran, the routing answer (2,176).
inline constexpr StandinField kTranRsFields[] = {
    {"mCallID", 0, 8, standinKind_X64},
    {"mSubID", 8, 4, standinKind_U32},
    {"mSysType", 12, 4, standinKind_U32},
    {"mBcsmDir", 16, 4, standinKind_U32},
    {"mNrcRequested", 20, 4, standinKind_U32},
    {"mTodoNrc", 24, 4, standinKind_U32},
    {"mCdAddr", 28, 192, standinKind_Rec, 1, nullptr, &kAddrInfo},
    {"mToAddr", 220, 192, standinKind_Rec, 1, nullptr, &kAddrInfo},
    {"mCgAddr", 412, 192, standinKind_Rec, 1, nullptr, &kAddrInfo},
    {"mEmergencyCallFlag", 604, 4, standinKind_U32},
    {"mRoamingCallFlag", 608, 4, standinKind_U32},
    {"mChgFlag", 612, 4, standinKind_U32},
    {"mChgToFlag", 616, 4, standinKind_U32},
    {"mChgCgFlag", 620, 4, standinKind_U32},
    {"mChgCdAddr", 624, 192, standinKind_Rec, 1, nullptr, &kAddrInfo},
    {"mChgToAddr", 816, 192, standinKind_Rec, 1, nullptr, &kAddrInfo},
    {"mChgCgAddr", 1008, 192, standinKind_Rec, 1, nullptr, &kAddrInfo},
    {"mTrcJob", 1200, 16, standinKind_Rec, 1, nullptr, &kStandinTrcJob},
    {"mIncAddr", 1216, 144, standinKind_Rec, 1, nullptr, &kDomainAddr},
    {"mOgtAddr", 1360, 144, standinKind_Rec, 1, nullptr, &kDomainAddr},
    {"mTrfAddr", 1504, 144, standinKind_Rec, 1, nullptr, &kDomainAddr},
    {"mSCapaPriority", 1648, 4, standinKind_U32},
    {"mExistPSI", 1652, 4, standinKind_U32},
    {"mApplicationServerInfo", 1656, 64, standinKind_Text},
    {"mServiceInfo", 1720, 64, standinKind_Text},
    {"mNeedToReport_mIncAddr", 1784, 4, standinKind_U32},
    {"mNeedToReport_mOgtAddr", 1788, 4, standinKind_U32},
    {"mPAssertedIDChgFlag", 1792, 4, standinKind_U32},
    {"mPAssertedID", 1796, 192, standinKind_Rec, 1, nullptr, &kAddrInfo},
    {"mCIC", 1988, 32, standinKind_Text},
    {"mFailCode", 2020, 4, standinKind_U32},
    {"mQ850Cause", 2024, 4, standinKind_U32},
    {"mSipStatusCode", 2028, 4, standinKind_U32},
    {"mFailStr", 2032, 128, standinKind_Text},
    {"mAnnID", 2160, 16, standinKind_Text},
};
// The answer repeats request fields at other offsets: mTodoNrc sits at 24, which moves mCdAddr to
// 28 (24 in the request) and mTrcJob to 1200 (600 in the request). This is why nrcm copies by
// field name. mAnnID ends the record at 2160 + 16 = 2176.
inline constexpr StandinLayout kTranRs = standinLayout("CSCF_rsTran", 2176, kTranRsFields);
static_assert(standinLayoutOk(kTranRs), "CSCF_rsTran");

// CSCF_rqDomSts, the domain-status request (88).
inline constexpr StandinField kDomStsRqFields[] = {
    {"mTR_IDX", 0, 8, standinKind_X64},
    {"mIPVer", 8, 4, standinKind_U32},
    {"mIP", 12, 64, standinKind_Text},
    {"mPort", 76, 2, standinKind_U16},
    {"mSts", 80, 4, standinKind_U32},
    {"mSysIpcAddr", 84, 4, standinKind_X32},
};
// mPort ends at 78, so bytes 78 and 79 are padding before mSts at 80. mSysIpcAddr fills the last 4
// bytes up to 88.
inline constexpr StandinLayout kDomStsRq = standinLayout("CSCF_rqDomSts", 88, kDomStsRqFields);
static_assert(standinLayoutOk(kDomStsRq), "CSCF_rqDomSts");

// CSCF_rsDomSts, the domain-status answer (96).
inline constexpr StandinField kDomStsRsFields[] = {
    {"mTR_IDX", 0, 8, standinKind_X64},
    {"mIPVer", 8, 4, standinKind_U32},
    {"mIP", 12, 64, standinKind_Text},
    {"mPort", 76, 2, standinKind_U16},
    {"mResult", 80, 4, standinKind_U32},
    {"mSts", 84, 4, standinKind_U32},
    {"mSysIpcAddr", 88, 4, standinKind_X32},
};
// Same as the request up to mPort, then mResult at 80 moves mSts to 84 and mSysIpcAddr to 88,
// making the answer 8 bytes longer. mIP stays at offset 12, which nrcm relies on when it prints it
// by raw offset.
inline constexpr StandinLayout kDomStsRs = standinLayout("CSCF_rsDomSts", 96, kDomStsRsFields);
static_assert(standinLayoutOk(kDomStsRs), "CSCF_rsDomSts");

#endif  // NRCMBODY_H
