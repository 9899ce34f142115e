// The bodies isdh reads and writes, by byte offset: the control message of
// the IPsec manager in its four forms (an 8-byte header, type and length of
// what follows, then the record). Host byte order (x86-64); texts
// NUL-terminated in their fields; reserved bytes zero.
#ifndef ISDHBODY_H
#define ISDHBODY_H

#include <cstdint>

#include "StandinBody.h"

constexpr uint32_t kIsdhRqCtrlSa = 0x01950E25, kIsdhRsCtrlSa = 0x02950E25;

// mType of the header.
constexpr uint32_t kTypeCreate = 1, kTypeCreateRes = 2, kTypeDelete = 3, kTypeDeleteRes = 4;
// mFailCode of the answers.
constexpr uint32_t kFailOk = 0, kFailNotExist = 3;
// The header's length of each record.
constexpr uint32_t kCreateRecLen = 504, kDeleteRecLen = 16;

// The create request: header and IpsCtlCreateSa (8 + 504).
inline constexpr StandinField kCreateRqFields[] = {
    {"mType", 0, 4, standinKind_U32},
    {"mBodyLen", 4, 4, standinKind_U32},
    {"mPRI", 8, 65, standinKind_Text},
    {"mLocalIP", 73, 65, standinKind_Text},
    {"mRemoteIP", 138, 65, standinKind_Text},
    {"mReserved1", 203, 1, standinKind_U8},
    {"mIPProtocol", 204, 4, standinKind_I32},
    {"mAlgIntegrity", 208, 4, standinKind_I32},
    {"mAlgEncryption", 212, 4, standinKind_I32},
    {"mSpiUC", 216, 4, standinKind_I32},
    {"mSpiUS", 220, 4, standinKind_I32},
    {"mPortUC", 224, 4, standinKind_U32},
    {"mPortUS", 228, 4, standinKind_U32},
    {"mPortPC", 232, 4, standinKind_U32},
    {"mPortPS", 236, 4, standinKind_U32},
    {"mCK", 240, 129, standinKind_Text},
    {"mIK", 369, 129, standinKind_Text},
    {"mReserved2", 498, 1, standinKind_U8, 6},
    {"mUser", 504, 8, standinKind_X64},
};
inline constexpr StandinLayout kCreateRq = standinLayout("IpsCtlCreateSa", 512, kCreateRqFields);
static_assert(standinLayoutOk(kCreateRq), "IpsCtlCreateSa");

// The create answer: header and IpsCtlCreateSaRes (8 + 24).
inline constexpr StandinField kCreateRsFields[] = {
    {"mType", 0, 4, standinKind_U32},
    {"mBodyLen", 4, 4, standinKind_U32},
    {"mSaIdx", 8, 4, standinKind_I32},
    {"mSpiPC", 12, 4, standinKind_I32},
    {"mSpiPS", 16, 4, standinKind_I32},
    {"mFailCode", 20, 4, standinKind_I32},
    {"mUser", 24, 8, standinKind_X64},
};
inline constexpr StandinLayout kCreateRs = standinLayout("IpsCtlCreateSaRes", 32, kCreateRsFields);
static_assert(standinLayoutOk(kCreateRs), "IpsCtlCreateSaRes");

// The delete request: header and IpsCtlDeleteSa (8 + 16).
inline constexpr StandinField kDeleteRqFields[] = {
    {"mType", 0, 4, standinKind_U32},
    {"mBodyLen", 4, 4, standinKind_U32},
    {"mSaIdx", 8, 4, standinKind_I32},
    {"mReserved", 12, 1, standinKind_U8, 4},
    {"mUser", 16, 8, standinKind_X64},
};
inline constexpr StandinLayout kDeleteRq = standinLayout("IpsCtlDeleteSa", 24, kDeleteRqFields);
static_assert(standinLayoutOk(kDeleteRq), "IpsCtlDeleteSa");

// The delete answer: header and IpsCtlDeleteSaRes (8 + 16).
inline constexpr StandinField kDeleteRsFields[] = {
    {"mType", 0, 4, standinKind_U32},
    {"mBodyLen", 4, 4, standinKind_U32},
    {"mFailCode", 8, 4, standinKind_I32},
    {"mReserved", 12, 1, standinKind_U8, 4},
    {"mUser", 16, 8, standinKind_X64},
};
inline constexpr StandinLayout kDeleteRs = standinLayout("IpsCtlDeleteSaRes", 24, kDeleteRsFields);
static_assert(standinLayoutOk(kDeleteRs), "IpsCtlDeleteSaRes");

#endif  // ISDHBODY_H
