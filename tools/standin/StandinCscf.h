// Records that the bodies of more than one CSCF peer carry, laid out for
// the peer stand-ins' body tables (StandinBody.h).
#ifndef STANDINCSCF_H
#define STANDINCSCF_H

#include "StandinBody.h"

// The call-trace job of a traced session (16 bytes).
inline constexpr StandinField kStandinTrcJobFields[] = {
    {"mask", 0, 4, standinKind_U32},
    {"callKey", 4, 4, standinKind_U32},
    {"callTime", 8, 8, standinKind_U64},
};
inline constexpr StandinLayout kStandinTrcJob = standinLayout("AS_TRC_CALL_ID", 16, kStandinTrcJobFields);
static_assert(standinLayoutOk(kStandinTrcJob), "AS_TRC_CALL_ID");

// Server capabilities and candidate server names (1,356 bytes).
inline constexpr StandinField kStandinCapaInfoFields[] = {
    {"mManCapaCnt", 0, 4, standinKind_U32},
    {"mOptCapaCnt", 4, 4, standinKind_U32},
    {"mManCapa", 8, 4, standinKind_I32, 8, "mManCapaCnt"},
    {"mOptCapa", 40, 4, standinKind_I32, 8, "mOptCapaCnt"},
    {"mServerNameCnt", 72, 4, standinKind_U32},
    {"mServerName", 76, 128, standinKind_Text, 10, "mServerNameCnt"},
};
inline constexpr StandinLayout kStandinCapaInfo = standinLayout("T_capaInfo", 1356, kStandinCapaInfoFields);
static_assert(standinLayoutOk(kStandinCapaInfo), "T_capaInfo");

#endif  // STANDINCSCF_H
