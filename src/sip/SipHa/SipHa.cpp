// The SIP switch-over of one virtual cluster (state table and step order in
// SipHa.h).
#include "SipHa.h"

#include "SipApi.h"
#include "SipCallApi.h"
#include "SipCallEntity.h"
#include "SipDlgApi.h"
#include "SipDlgEntity.h"
#include "SipRegApi.h"
#include "SipRegEntity.h"
#include "SipSubsApi.h"
#include "SipSubsEntity.h"
#include "SipTrsApi.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipHa";

#define SIP_HA_LOG(lev, ...) ULOG(lev, LIBPS, kSrc, __VA_ARGS__)

// One manager step of a switch-over: run when a manager of `mUsed` is in
// use. The texts are the tag and the words of its log lines; a step
// without a success text logs nothing when it passes.
struct SipHaStep {
  xui32 mUsed;
  SipRtn (*mFn)(uint8_t clustId);
  const char* mFailText;
  const char* mOkText;
};

const SipHaStep kActiveSteps[] = {
    {SIP_HA_USED_REG_CORE, sipRegLoadData, "[REG] Load Data Fail", "[REG] DATA LOADED"},
    {SIP_HA_USED_REG_CORE, sipRegSyncWithUser, "[REG] Sync Data Fail", "[REG] SYNC COMPLETED"},
    {SIP_HA_USED_CALL_MGR, sipCallLoadData, "[CALL] Load Data Fail", "[CALL] DATA LOADED"},
    {SIP_HA_USED_SUBS_MGR, sipSubsLoadData, "[SUBS] Load Data Fail", "[SUBS] DATA LOADED"},
    {SIP_HA_USED_DIALOG, sipDlgLoadData, "[DIALOG] Load Data Fail", "[DIALOG] DATA LOADED"},
    {SIP_HA_USED_DIALOG, sipDlgSyncWithUser, "[DIALOG] Sync Data Fail", "[DIALOG] SYNC COMPLETED"},
    {SIP_HA_USED_CALL_MGR, sipCallSyncWithUser, "[CALL] Sync Data Fail", "[CALL] SYNC COMPLETED"},
    {SIP_HA_USED_SUBS_MGR, sipSubsSyncWithUser, "[SUBS] Sync Data Fail", "[SUBS] SYNC COMPLETED"},
};

const SipHaStep kStandbySteps[] = {
    {SIP_HA_USED_REG_CORE, sipRegClearData, "[REG] Clear Data fail", nullptr},
    {SIP_HA_USED_CALL_MGR, sipCallClearData, "[CALL] Clear Data fail", nullptr},
    {SIP_HA_USED_SUBS_MGR, sipSubsClearData, "[SUBS] Clear Data fail", nullptr},
    {SIP_HA_USED_DIALOG, sipDlgClearData, "[DIALOG] Clear Data fail", "[DIALOG] Cleared Data OK"},
};

// The step's result, with its MIN line.
SipRtn sLogStep(const char* fn, SipRtn rtn, const char* failText, const char* okText) {
  if (rtn != sipRtn_OK) {
    SIP_HA_LOG(L_MIN, "<%s> : %s. err(%u:%s)", fn, failText, static_cast<xui32>(rtn), STR_SipRtn(rtn));
  } else if (okText != nullptr) {
    SIP_HA_LOG(L_MIN, "<%s> : %s", fn, okText);
  }
  return rtn;
}

// Steps 1 to 4 of both directions: the entity and the cluster's status.
// sipRtn_OK and *pDone uFalse when the switch-over is to go on; *pDone
// uTrue when the cluster already has the status `target` (its lines
// logged); another result ends the switch-over with it.
SipRtn sBegin(const char* fn, uint8_t clustId, SipHaStatus target, const char* targetWord, SipEntity** ppEntity,
              Boolean* pDone) {
  *pDone = uFalse;
  SIP_HA_LOG(L_DEB1, "<%s> begin ", fn);
  *ppEntity = getSipEntity();
  if (*ppEntity == nullptr) {
    SIP_HA_LOG(L_MIN, "<%s> : SipRegCore & SipCallMgr & SipSubsMgr is not used  or not initalized.", fn);
    return sipRtn_NotInit;
  }
  SipHaStatus status = sipHaStatus_Init;
  SipRtn rtn = sipGetHaStatus(*ppEntity, clustId, &status);
  if (rtn != sipRtn_OK) {
    SIP_HA_LOG(L_MIN, "<%s> : GetHaStatus with cluster(%u) fail. err(%u:%s)", fn, clustId, static_cast<xui32>(rtn),
               STR_SipRtn(rtn));
    return rtn;
  }
  if (status == target) {
    SIP_HA_LOG(L_INFO, "<%s> : Cluster(%u) is already %s. no action", fn, clustId, STR_SipHaStatus(status));
    SIP_HA_LOG(L_DEB1, "<%s> end ", fn);
    *pDone = uTrue;
    return sipRtn_OK;
  }
  SIP_HA_LOG(L_MAJ, "<%s> : Cluster(%u) %s start to change %s", fn, clustId, STR_SipHaStatus(status), targetWord);
  return sipRtn_OK;
}

// Steps 7 and 8: the new status written.
SipRtn sEnd(const char* fn, SipEntity* pEntity, uint8_t clustId, SipHaStatus target) {
  SipRtn rtn = sipSetHaStatus(pEntity, clustId, target);
  if (rtn != sipRtn_OK) {
    SIP_HA_LOG(L_MIN, "<%s> : SetHaStatus with cluster(%u) fail. err(%u:%s)", fn, clustId, static_cast<xui32>(rtn),
               STR_SipRtn(rtn));
    return rtn;
  }
  SIP_HA_LOG(L_MAJ, "<%s> : Cluster(%u) end to change %s", fn, clustId, STR_SipHaStatus(target));
  SIP_HA_LOG(L_DEB1, "<%s> end ", fn);
  return sipRtn_OK;
}

}  // namespace

void getUsed(xui32* flag) {
  if (flag == nullptr) return;
  const char* const fn = "getUsed";
  xui32 used = 0;
  if (SipRegEntity::sInstance != nullptr) {
    used |= SIP_HA_USED_REG_CORE;
    SIP_HA_LOG(L_INFO, "<%s> : SipRegCore(%p) is used", fn, static_cast<void*>(SipRegEntity::sInstance));
  }
  if (SipCallEntity::sInstance != nullptr) {
    used |= SIP_HA_USED_CALL_MGR;
    SIP_HA_LOG(L_INFO, "<%s> : SipCallMgr(%p) is used", fn, static_cast<void*>(SipCallEntity::sInstance));
  }
  if (SipSubsEntity::sInstance != nullptr) {
    used |= SIP_HA_USED_SUBS_MGR;
    SIP_HA_LOG(L_INFO, "<%s> : SipSubsMgr(%p) is used", fn, static_cast<void*>(SipSubsEntity::sInstance));
  }
  SIP_HA_LOG(L_INFO, "<%s> : flag(0x%08x)", fn, used);
  *flag = used;
}

SipEntity* getSipEntity() {
  // In the S-CSCF role the registration core holds the stack; the P-CSCF
  // never starts the core, and its stack is the one the dialog layer was
  // attached to.
  if (SipRegEntity::sInstance != nullptr) return SipRegEntity::sInstance->mSipEntity;
  return SipDlgEntity::sGetInstance()->mSipEntity;
}

SipRtn sipHaSetActive(uint8_t clustId) {
  const char* const fn = __func__;
  SipEntity* e = nullptr;
  Boolean done = uFalse;
  SipRtn rtn = sBegin(fn, clustId, sipHaStatus_Active, "Active", &e, &done);
  if (rtn != sipRtn_OK || done == uTrue) return rtn;
  xui32 used = 0;
  getUsed(&used);
  for (const SipHaStep& s : kActiveSteps) {
    if ((used & s.mUsed) == 0) continue;
    rtn = sLogStep(fn, s.mFn(clustId), s.mFailText, s.mOkText);
    if (rtn != sipRtn_OK) return rtn;
  }
  return sEnd(fn, e, clustId, sipHaStatus_Active);
}

SipRtn sipHaSetStandby(uint8_t clustId) {
  const char* const fn = __func__;
  SipEntity* e = nullptr;
  Boolean done = uFalse;
  SipRtn rtn = sBegin(fn, clustId, sipHaStatus_Standby, "Standby", &e, &done);
  if (rtn != sipRtn_OK || done == uTrue) return rtn;
  xui32 used = 0;
  getUsed(&used);
  // Giving up goes all the way: a manager that fails to let go must not keep
  // the others (or the cluster's transactions) running on the standby side.
  for (const SipHaStep& s : kStandbySteps) {
    if ((used & s.mUsed) != 0) (void)sLogStep(fn, s.mFn(clustId), s.mFailText, s.mOkText);
  }
  (void)sLogStep(fn, sipTermTrsCID(e, clustId), "[TRS} Clear Data fail", nullptr);
  return sEnd(fn, e, clustId, sipHaStatus_Standby);
}
