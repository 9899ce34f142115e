// The cscfDH accessors of the six id tables of the system-parameter segment
// (CcSysParaShm.h). Each is one table operation on the part of the
// segment's first cluster; the family keeps the texts and the locking.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CcShmAcc.h"
#include "CcSysParaShm.h"
#include "CcUtil.h"

namespace {

// The segment pointer is read on every call. A call made before gSysParaShm is set therefore
// reaches ccAccTable with null and fails there, with cluster 0 in the text.
T_SysParaShm* sSeg() { return gSysParaShm; }

template <class E, class N>
E* sGet(GenShmUId<E, N>* T_SysParaShm::*member, xi32 uid) {
  // The result points into the segment, not at a copy. A later Set, Modify or Reset of the same
  // uid changes what the caller holds.
  return ccAccFind(sSeg(), member, uid);
}
template <class E, class N>
Boolean sSet(GenShmUId<E, N>* T_SysParaShm::*member, xi32 uid, const E* rec) {
  // Set callers take uid from the record's own key field through ccAccKeyOf. A null record becomes
  // uid 0, and the family refuses it.
  return ccAccSet(sSeg(), member, uid, rec);
}
template <class E, class N>
Boolean sDel(GenShmUId<E, N>* T_SysParaShm::*member, xi32 uid) {
  // Frees the row of uid in the first cluster's part. The part's change record is cleared to name
  // no row before the reset.
  return ccAccReset(sSeg(), member, uid);
}
template <class E, class N>
Boolean sChg(GenShmUId<E, N>* T_SysParaShm::*member, xi32 uid, const E* rec) {
  // Modify callers mostly pass uid as a separate argument, so the row written is the argument's,
  // whatever the record's key field holds.
  return ccAccModify(sSeg(), member, uid, rec);
}

// First used load-distribution row whose text field (fieldSize bytes)
// equals text; the walk's own failure texts stay.
R_CSCF_LD_INFO* sFindLd(const char* text, size_t offset, size_t fieldSize) {
  // A null text returns null without setting any text.
  if (text == nullptr) return nullptr;
  R_CSCF_LD_INFOShmUId* table = ccAccTable(sSeg(), &T_SysParaShm::mR_LD_INFOUId, "mNext");
  if (table == nullptr) return nullptr;
  const xui32 vc = ccAccVc(sSeg());
  // The walk restarts from the table's start on each call, so every search sees the rows from the
  // beginning.
  table->mRewind(vc);
  R_CSCF_LD_INFO* row = nullptr;
  xi32 uid = 0;
  while (table->mNext(vc, &row, &uid, nullptr) == uTrue) {
    // The field is reached by byte offset into the row, so one walk serves both text fields.
    // Callers pass offsetof and sizeof of the same member.
    const char* field = reinterpret_cast<const char*>(row) + offset;
    // The row's field is bounded by fieldSize, because another process may have left it without a
    // terminator. The caller's text is NUL-terminated, so it gets SIZE_MAX. For C_IP at most 65
    // row bytes are compared.
    if (ccUtilTextEq(field, fieldSize, text, SIZE_MAX) == uTrue) return row;
  }
  // Reached at the walk's end and on a failed mNext; only the latter leaves a text.
  return nullptr;
}

}  // namespace

// -- System information.
R_CSCF_SYSTEM_INFO* cscfDHGetSystemInfo(B_systemInfoType sysInfoType) {
  // The enum value is the uid itself: a sysInfoType of 3 addresses row 3 of the first cluster's
  // part.
  return sGet(&T_SysParaShm::mR_SYSTEM_INFOUId, static_cast<xi32>(sysInfoType));
}
Boolean cscfDHSetSystemInfo(R_CSCF_SYSTEM_INFO* sysInfo) {
  // Keyed by the record's C_SYSTEMINFO_TYPE, whereas Chg below keys by its argument.
  return sSet(&T_SysParaShm::mR_SYSTEM_INFOUId, ccAccKeyOf(sysInfo, &R_CSCF_SYSTEM_INFO::C_SYSTEMINFO_TYPE), sysInfo);
}
Boolean cscfDHDelSystemInfo(B_systemInfoType sysInfoType) {
  return sDel(&T_SysParaShm::mR_SYSTEM_INFOUId, static_cast<xi32>(sysInfoType));
}
Boolean cscfDHChgSystemInfo(B_systemInfoType sysInfoType, R_CSCF_SYSTEM_INFO* sysInfo) {
  return sChg(&T_SysParaShm::mR_SYSTEM_INFOUId, static_cast<xi32>(sysInfoType), sysInfo);
}

// -- Timers.
R_CSCF_TIMER_INFO* cscfDHGetTimerInfo(B_TimerType timerType) {
  return sGet(&T_SysParaShm::mR_TIMER_INFOUId, static_cast<xi32>(timerType));
}
Boolean cscfDHSetTimerInfo(R_CSCF_TIMER_INFO* timerInfo) {
  return sSet(&T_SysParaShm::mR_TIMER_INFOUId, ccAccKeyOf(timerInfo, &R_CSCF_TIMER_INFO::C_TIMER_ID), timerInfo);
}
Boolean cscfDHDelTimerInfo(B_TimerType timerType) {
  return sDel(&T_SysParaShm::mR_TIMER_INFOUId, static_cast<xi32>(timerType));
}
Boolean cscfDHChgTimerInfo(B_TimerType timerType, R_CSCF_TIMER_INFO* timerInfo) {
  return sChg(&T_SysParaShm::mR_TIMER_INFOUId, static_cast<xi32>(timerType), timerInfo);
}

// -- Authentication data.
R_CSCF_AUTH_DATA* cscfDHGetAuthData(xui32 authAlg) {
  return sGet(&T_SysParaShm::mR_AUTH_DATAUId, static_cast<xi32>(authAlg));
}
Boolean cscfDHSetAuthData(R_CSCF_AUTH_DATA* authData) {
  return sSet(&T_SysParaShm::mR_AUTH_DATAUId, ccAccKeyOf(authData, &R_CSCF_AUTH_DATA::C_AUTH_IDX), authData);
}
// The uid is the algorithm index cast to signed.
Boolean cscfDHDelAuthData(xui32 authAlg) { return sDel(&T_SysParaShm::mR_AUTH_DATAUId, static_cast<xi32>(authAlg)); }
Boolean cscfDHChgAuthData(xui32 authAlg, R_CSCF_AUTH_DATA* authData) {
  return sChg(&T_SysParaShm::mR_AUTH_DATAUId, static_cast<xi32>(authAlg), authData);
}

// -- Load-distribution (own address) information.
R_CSCF_LD_INFO* cscfDHGetLDInfo(B_sysType sysType) {
  return sGet(&T_SysParaShm::mR_LD_INFOUId, static_cast<xi32>(sysType));
}
Boolean cscfDHSetLDInfo(R_CSCF_LD_INFO* ldInfo) {
  return sSet(&T_SysParaShm::mR_LD_INFOUId, ccAccKeyOf(ldInfo, &R_CSCF_LD_INFO::C_SYS_TYPE), ldInfo);
}
// Frees the row keyed by the role number.
Boolean cscfDHDelLDInfo(B_sysType sysType) { return sDel(&T_SysParaShm::mR_LD_INFOUId, static_cast<xi32>(sysType)); }
Boolean cscfDHChgLDInfo(B_sysType sysType, R_CSCF_LD_INFO* ldInfo) {
  return sChg(&T_SysParaShm::mR_LD_INFOUId, static_cast<xi32>(sysType), ldInfo);
}
R_CSCF_LD_INFO* cscfDHGetLDInfoByDomain(const char* domain) {
  // Compares over the 65-byte C_SYSTEM_DOMAIN. The row returned is the first the walk reaches, so
  // of two rows with equal domains only one is ever found.
  return sFindLd(domain, offsetof(R_CSCF_LD_INFO, C_SYSTEM_DOMAIN), sizeof(R_CSCF_LD_INFO::C_SYSTEM_DOMAIN));
}
R_CSCF_LD_INFO* cscfDHGetLDInfoByIp(const char* ipaddr) {
  // The same search over the 65-byte C_IP field. An address held only in C_IP_V6 is not found.
  return sFindLd(ipaddr, offsetof(R_CSCF_LD_INFO, C_IP), sizeof(R_CSCF_LD_INFO::C_IP));
}

// -- Overload configuration.
R_CSCF_OVLD_CONF* cscfDHGetOvldConf(xui16 hostId) { return sGet(&T_SysParaShm::mR_OVLD_CONFUId, xi32{hostId}); }
Boolean cscfDHSetOvldConf(R_CSCF_OVLD_CONF* ovldConf) {
  // C_HOST_ID is 16 bits, widened to the xi32 uid: host 7 gives uid 7.
  return sSet(&T_SysParaShm::mR_OVLD_CONFUId, ccAccKeyOf(ovldConf, &R_CSCF_OVLD_CONF::C_HOST_ID), ovldConf);
}
// The xui16 host id widens to the uid without a cast, so any host id from 0 to 65535 is kept
// unchanged.
Boolean cscfDHDelOvldConf(xui16 hostId) { return sDel(&T_SysParaShm::mR_OVLD_CONFUId, xi32{hostId}); }
Boolean cscfDHChgOvldConf(xui16 hostId, R_CSCF_OVLD_CONF* ovldConf) {
  return sChg(&T_SysParaShm::mR_OVLD_CONFUId, xi32{hostId}, ovldConf);
}

// -- Number plans.
R_CSCF_NUM_PLAN* cscfDHGetNumPlan(xui32 numPlanIdx) {
  return sGet(&T_SysParaShm::mR_NUM_PLANUId, static_cast<xi32>(numPlanIdx));
}
Boolean cscfDHSetNumPlan(R_CSCF_NUM_PLAN* numPlan) {
  return sSet(&T_SysParaShm::mR_NUM_PLANUId, ccAccKeyOf(numPlan, &R_CSCF_NUM_PLAN::C_NUMPLAN_IDX), numPlan);
}
Boolean cscfDHDelNumPlan(xui32 numPlanIdx) {
  return sDel(&T_SysParaShm::mR_NUM_PLANUId, static_cast<xi32>(numPlanIdx));
}
Boolean cscfDHChgNumPlan(R_CSCF_NUM_PLAN* numPlan) {
  // Unlike the other Chg accessors, this one takes the uid from the record's C_NUMPLAN_IDX. A null
  // record becomes uid 0, which the family refuses.
  return sChg(&T_SysParaShm::mR_NUM_PLANUId, ccAccKeyOf(numPlan, &R_CSCF_NUM_PLAN::C_NUMPLAN_IDX), numPlan);
}
