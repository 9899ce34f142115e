// The body mgfm reads and writes, by byte offset: the one control record
// that every message between the P-CSCF and the media gateway controller
// carries (2,304 bytes). Host byte order (x86-64); texts NUL-terminated in
// their fields; reserved words zero.
#ifndef MGFMBODY_H
#define MGFMBODY_H

#include <cstdint>

#include "StandinCscf.h"

// The message set: requests (0x01...), answers (0x02...) of the same number.
constexpr uint32_t kMgRqCtrlTerm = 0x01950FB6, kMgRqSubTerm = 0x01950FB7, kMgRqAudit = 0x01950FB8,
                   kMgRqAuditCapa = 0x01950FB9, kMgRqNotify = 0x01950FBA;
constexpr uint32_t kMgRsCtrlTerm = 0x02950FB6, kMgRsSubTerm = 0x02950FB7, kMgRsAudit = 0x02950FB8,
                   kMgRsAuditCapa = 0x02950FB9, kMgRsNotify = 0x02950FBA;

// What the SDP is (mB_bcsmAlgSdp).
constexpr uint32_t kSdpOffer = 0, kSdpAnswer = 1, kSdpSubtract = 2;
// mFailCode of the answers.
constexpr uint32_t kMgFcNone = 0, kMgFcInvalidCtx = 1, kMgFcInvalidTerm = 2;

// CSCF_MGCO_Ctrl (2,304).
inline constexpr StandinField kMgCtrlFields[] = {
    {"mCallID", 0, 8, standinKind_X64},
    {"mCtxID", 8, 8, standinKind_X64},
    {"mOTermID", 16, 32, standinKind_Text},
    {"mTTermID", 48, 32, standinKind_Text},
    {"pDestAddr", 80, 4, standinKind_X32},
    {"mB_bcsmAlgSdp", 84, 4, standinKind_U32},
    {"SetRemoteSDP", 88, 4, standinKind_U32},
    {"mBcsmDir", 92, 4, standinKind_U32},
    {"mMyUID", 96, 4, standinKind_X32},
    {"mSDP", 100, 2048, standinKind_Text},
    {"mReserved1", 2148, 4, standinKind_U32},
    {"mTrcJob", 2152, 16, standinKind_Rec, 1, nullptr, &kStandinTrcJob},
    {"mFailCode", 2168, 4, standinKind_U32},
    {"mFailStr", 2172, 128, standinKind_Text},
    {"mReserved2", 2300, 4, standinKind_U32},
};
inline constexpr StandinLayout kMgCtrl = standinLayout("CSCF_MGCO_Ctrl", 2304, kMgCtrlFields);
static_assert(standinLayoutOk(kMgCtrl), "CSCF_MGCO_Ctrl");

#endif  // MGFMBODY_H
