// The registration core's start, parameters, commands and switch-over
// entry points.
#include "SipRegApi.h"

#include <sys/time.h>

#include <cstring>
#include <new>

#include "SipMsgApi.h"
#include "SipRegApiCom.h"
#include "SipRegBsm.h"
#include "SipRegData.h"
#include "SipRegEntity.h"
#include "SipRegLog.h"
#include "SipRegMsg.h"
#include "SipRegTimer.h"
#include "SipUtil.h"

namespace {

const char* const kSrc = "SipRegApi";

// Gives the word the parameter log line prints; any value other than uTrue reads as "false".
const char* sTF(Boolean b) { return b == uTrue ? "true" : "false"; }

// The checks of one expiry limit at start and on replacement.
bool sExpiryTooSmall(const char* name, xui32 value) {
  // Returns false for a value at or above SIP_REG_MIN_EXPIRES_LIMIT; otherwise logs the MIN line
  // and returns true, so callers can OR several checks together.
  if (value >= SIP_REG_MIN_EXPIRES_LIMIT) return false;
  SIP_REG_MIN(kSrc, "%s(%d) is too small. It MUST be greater than %d", name, static_cast<int>(value),
              static_cast<int>(SIP_REG_MIN_EXPIRES_LIMIT));
  return true;
}

// The four event commands: instance check, one event, its result.
SipRtn sRunCommand(SipRegBindId bindId, xui32 evtId, xui16 rspCode, SipMsgId msgId) {
  // Resolves the binding, refuses one made by another instance, then feeds a single event to the
  // binding state machine; the state machine writes its outcome into evt.rslt, which is the
  // command's result.
  SipRegBindCtx* b = nullptr;
  SipRtn rtn = sipRegApiFind(kSrc, bindId, &b);
  if (rtn != sipRtn_OK) return rtn;
  rtn = sipRegApiOwnInstance(kSrc, b);
  if (rtn != sipRtn_OK) return rtn;
  SipRegEvt evt;
  // Zeroed so every event field the four commands leave unset reaches the state machine as zero.
  memset(&evt, 0, sizeof(evt));
  evt.evtId = evtId;
  evt.msgId = msgId;
  evt.rspCode = rspCode;
  sipRegBindBSM(&evt, b);
  return evt.rslt;
}

// A prepared response must answer REGISTER with a status in [lo, hi].
bool sResponseFits(SipMsgId msgId, xui16 lo, xui16 hi) {
  SipMethod method = sipMethod_EXTENSION;
  SipRspCls cls = sipRspCls_none;
  xui16 code = 0;
  if (sipMsgGetType(msgId, &method, &cls, &code) != sipRtn_OK) return false;
  // A request has no response class, so cls none refuses it; a 486 REGISTER response fits [300,
  // 699] but not [200, 299], and a 200 to another method fits neither.
  return cls != sipRspCls_none && method == sipMethod_REGISTER && code >= lo && code <= hi;
}

}  // namespace

SipRtn sipRegApiFind(const char* src, SipRegBindId bindId, SipRegBindCtx** ppBinding) {
  // Without the registration tables no id can be found, so NotExist comes before the id check; an
  // id of 0 is refused as BadArg and never looked up.
  if (sipRegTables() == nullptr) return sipRtn_NotExist;
  if (bindId == 0) {
    SIP_REG_MIN(src, "SipRegBindId is invalid");
    return sipRtn_BadArg;
  }
  if (sipRegFindBindCtx(bindId, ppBinding) != uTrue) {
    SIP_REG_MIN(src, "FAIL sipRegFindBindCtx(bindId:0x%lx)", bindId);
    return sipRtn_NotExist;
  }
  return sipRtn_OK;
}

SipRtn sipRegApiOwnInstance(const char* src, const SipRegBindCtx* b) {
  const SipRegEntity* ent = SipRegEntity::sInstance;
  // Expects the core to exist, since sInstance is read without a check; a binding in the tables
  // runs commands only when its instance id equals this core's.
  if (b->instId == ent->mInstId) return sipRtn_OK;
  SIP_REG_MAJ(src, "bindId:0x%lx) INSTANCE ID mismatched(binding:%u VS block:%u)", b->bindId, b->instId,
              ent->mInstId);
  return sipRtn_Unexpected;
}

// ---------------------------------------------------------------------------
// Start, stop, parameters.

SipRtn sipRegCoreInit(SipEntity* pEntity, SipRegEvtRecvFn regEvtHandler, SipRegParm rcParm) {
  // A missing entity or handler is refused before any parameter is checked.
  if (pEntity == nullptr || regEvtHandler == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", pEntity == nullptr ? "pEntity" : "regEvtHandler");
    return sipRtn_BadArg;
  }
  // A zero mMaxAuthCnt or any expiry below the limit refuses the start with InvalParam; every bad
  // value is logged first, and an existing core is left untouched.
  bool bad = false;
  if (rcParm.mMaxAuthCnt == 0) {
    SIP_REG_MIN(kSrc, "maxAuthCnt is zero");
    bad = true;
  }
  // Each check sits left of the OR, so it runs and logs its line even after an earlier value
  // already failed; with bad on the left the later checks would be skipped and their faults
  // unreported.
  bad = sExpiryTooSmall("mDefaultRegiExpires", rcParm.mDefaultRegiExpires) || bad;
  bad = sExpiryTooSmall("mMinRegiExpires", rcParm.mMinRegiExpires) || bad;
  bad = sExpiryTooSmall("mMaxRegiExpires", rcParm.mMaxRegiExpires) || bad;
  if (bad) return sipRtn_InvalParam;
  // A restart deletes the previous core before the new one is made; a failed allocation or a
  // failed mInitialize both give InternalErr.
  delete SipRegEntity::sInstance;
  SipRegEntity* ent = new (std::nothrow) SipRegEntity();
  if (ent == nullptr || ent->mInitialize(pEntity, regEvtHandler, rcParm) != uTrue) {
    SIP_REG_MAJ(kSrc, "FAIL REG_ENTITY->mInitialize");
    return sipRtn_InternalErr;
  }
  return sipRtn_OK;
}

SipRtn sipRegCoreTerm() {
  SipRegEntity* ent = SipRegEntity::sInstance;
  // A core holding no entity counts as not started: NotExist, and nothing is torn down; otherwise
  // mTerminate runs before the delete.
  if (ent == nullptr || ent->mSipEntity == nullptr) return sipRtn_NotExist;
  ent->mTerminate();
  delete ent;
  return sipRtn_OK;
}

SipRtn sipRegGetDefaultParm(SipRegParm* rcParm) {
  if (rcParm == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "rcParm");
    return sipRtn_BadArg;
  }
  // Zeroed first so every field without a default below, such as mServiceRte, starts empty; the
  // expiries keep default 3600 between min 90 and max 7200.
  memset(rcParm, 0, sizeof(*rcParm));
  rcParm->mDefaultRegiExpires = 3600;
  rcParm->mMinRegiExpires = 90;
  rcParm->mMaxRegiExpires = 7200;
  rcParm->mApplyExpiresOfUE = uFalse;
  rcParm->mSupportPath = uTrue;
  rcParm->mSupportServiceRoute = uTrue;
  rcParm->mSupportAssocUri = uTrue;
  rcParm->mAuthReRegi = uFalse;
  rcParm->mSend100Trying = uFalse;
  rcParm->mMaxAuthCnt = 3;
  rcParm->mCheckNonceCount = uFalse;
  rcParm->mUseOpaque = uFalse;
  rcParm->mUseGruu = uFalse;
  rcParm->mUseTempGruu = uFalse;
  strcpy(rcParm->mGruuEncryptKey, "kivotra.qqz");
  return sipRtn_OK;
}

SipRtn sipRegGetRegParm(SipRegParm* pRcParm) {
  if (pRcParm == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pRcParm");
    return sipRtn_BadArg;
  }
  if (SipRegEntity::sInstance == nullptr) return sipRtn_NotExist;
  *pRcParm = SipRegEntity::sInstance->mRcParm;
  return sipRtn_OK;
}

SipRtn sipRegSetRegParm(const SipRegParm* p) {
  if (p == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pRcParm");
    return sipRtn_BadArg;
  }
  SipRegEntity* ent = SipRegEntity::sInstance;
  if (ent == nullptr) return sipRtn_NotExist;
  // The whole request is logged before the checks, so a refused set also appears in the log.
  SIP_REG_INFO(kSrc,
               "mDefaultRegiExpires(%u) mMinRegiExpires(%u) mMaxRegiExpires(%u) mApplyExpiresOfUE(%s) mSupportPath(%s) "
               "mSupportServiceRoute(%s) mServiceRte(%.*s) mSupportAssocUri(%s) mAuthReRegi(%s) mSend100Trying(%s) "
               "mMaxAuthCnt(%u) mCheckNonceCount(%s) mUseOpaque(%s)",
               p->mDefaultRegiExpires, p->mMinRegiExpires, p->mMaxRegiExpires, sTF(p->mApplyExpiresOfUE),
               sTF(p->mSupportPath), sTF(p->mSupportServiceRoute), SIP_FLD(p->mServiceRte),
               sTF(p->mSupportAssocUri), sTF(p->mAuthReRegi), sTF(p->mSend100Trying), p->mMaxAuthCnt,
               sTF(p->mCheckNonceCount), sTF(p->mUseOpaque));
  bool bad = sExpiryTooSmall("mDefaultRegiExpires", p->mDefaultRegiExpires);
  bad = sExpiryTooSmall("mMinRegiExpires", p->mMinRegiExpires) || bad;
  bad = sExpiryTooSmall("mMaxRegiExpires", p->mMaxRegiExpires) || bad;
  if (bad) return sipRtn_InvalParam;
  // Only these seven fields are replaced; Path, Service-Route, associated URI, nonce count, opaque
  // and GRUU settings in *p are ignored and keep the values the core has.
  SipRegParm& r = ent->mRcParm;
  r.mDefaultRegiExpires = p->mDefaultRegiExpires;
  r.mMinRegiExpires = p->mMinRegiExpires;
  r.mMaxRegiExpires = p->mMaxRegiExpires;
  r.mApplyExpiresOfUE = p->mApplyExpiresOfUE;
  r.mAuthReRegi = p->mAuthReRegi;
  r.mSend100Trying = p->mSend100Trying;
  r.mMaxAuthCnt = p->mMaxAuthCnt;
  return sipRtn_OK;
}

SipRtn sipRegSetGruuParm(Boolean useGruu, Boolean useTempGruu, const char* encryptKey) {
  if (encryptKey == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "encryptKey");
    return sipRtn_BadArg;
  }
  SipRegEntity* ent = SipRegEntity::sInstance;
  if (ent == nullptr) return sipRtn_NotExist;
  // The flags and key text are stored before mSetGruuKey runs, so when it fails they stay in place
  // and the call still returns InternalErr.
  ent->mRcParm.mUseGruu = useGruu;
  ent->mRcParm.mUseTempGruu = useTempGruu;
  // A longer key text is cut to the field.
  memset(ent->mRcParm.mGruuEncryptKey, 0, sizeof(ent->mRcParm.mGruuEncryptKey));
  sipCopyText(ent->mRcParm.mGruuEncryptKey, sizeof(ent->mRcParm.mGruuEncryptKey), encryptKey);
  if (ent->mSetGruuKey() != uTrue) {
    SIP_REG_MAJ(kSrc, "FAIL secAESetKey");
    return sipRtn_InternalErr;
  }
  return sipRtn_OK;
}

SipRtn sipRegSetTraceFn(SipRegTraceFn regTraceFn) {
  if (regTraceFn == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "regTraceFn");
    return sipRtn_BadArg;
  }
  if (SipRegEntity::sInstance == nullptr) return sipRtn_NotExist;
  // Replaces any handler set before; the core must exist.
  SipRegEntity::sInstance->mRegTrcHandler = regTraceFn;
  return sipRtn_OK;
}

SipRtn sipRegSetCtxRemoveFn(SipRegCtxRemoveFn regCtxRemoveFn) {
  if (regCtxRemoveFn == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "regCtxRemoveFn");
    return sipRtn_BadArg;
  }
  if (SipRegEntity::sInstance == nullptr) return sipRtn_NotExist;
  SipRegEntity::sInstance->mRegCtxRemoveHandler = regCtxRemoveFn;
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Commands.

SipRtn sipRegAcceptBinding(SipRegBindId bindId, xui16 rspCode, SipMsgId msgId) {
  // A msgId of 0 skips the check; a prepared message must be a REGISTER response of 2xx to accept
  // (3xx to 6xx to reject), else InvalidMsg before the binding is looked up.
  if (msgId != 0 && !sResponseFits(msgId, 200, 299)) return sipRtn_InvalidMsg;
  return sRunCommand(bindId, sipRegCmdEvt_AcceptBinding, rspCode, msgId);
}

SipRtn sipRegRejectBinding(SipRegBindId bindId, xui16 rspCode, SipMsgId msgId) {
  if (msgId != 0 && !sResponseFits(msgId, 300, 699)) return sipRtn_InvalidMsg;
  return sRunCommand(bindId, sipRegCmdEvt_RejectBinding, rspCode, msgId);
}

SipRtn sipRegReqAuth(SipRegBindId bindId, SipMsgId msgId) {
  // The challenge always runs with code 401.
  return sRunCommand(bindId, sipRegCmdEvt_ReqAuth, 401, msgId);
}

SipRtn sipRegRespond(SipRegBindId bindId, xui16 rspCode, SipMsgId msgId) {
  return sRunCommand(bindId, sipRegCmdEvt_Respond, rspCode, msgId);
}

SipRtn sipRegMakeRsp(SipRegBindId bindId, xui16 rspCode, SipMsgId* pMsgId) {
  if (pMsgId == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pMsgId");
    return sipRtn_BadArg;
  }
  SipRegBindCtx* b = nullptr;
  SipRtn rtn = sipRegApiFind(kSrc, bindId, &b);
  if (rtn != sipRtn_OK) return rtn;
  // Builds a response with no instance check and no state machine event; a failed build gives
  // InternalErr.
  return sipRegMakeResponse(b, rspCode, pMsgId) == uTrue ? sipRtn_OK : sipRtn_InternalErr;
}

SipRtn sipRegRemoveBinding(SipRegBindId bindId) {
  SipRegBindCtx* b = nullptr;
  SipRtn rtn = sipRegApiFind(kSrc, bindId, &b);
  if (rtn != sipRtn_OK) return rtn;
  // A failed removal is reported as DbErr.
  if (sipRegRemoveBindCtx(b, uTrue) != uTrue) {
    SIP_REG_MIN(kSrc, "FAIL sipRegRemoveBindCtx(bindId:0x%lx)", bindId);
    return sipRtn_DbErr;
  }
  return sipRtn_OK;
}

SipRtn sipRegSetDeregBinding(SipRegBindId bindId) {
  SipRegBindCtx* b = nullptr;
  SipRtn rtn = sipRegApiFind(kSrc, bindId, &b);
  if (rtn != sipRtn_OK) return rtn;
  // Marks the binding deregistered and stops all its timers with no message or state machine
  // event; the binding stays in the tables.
  b->bindState = sipRegBindState_Deregistered;
  sipRegCancelTimer(b, sipRegTimerId_all);
  return sipRtn_OK;
}

SipRtn sipRegAdjustExpiresTime(SipRegBindId bindId, xui32 remainSec) {
  if (remainSec == 0) {
    SIP_REG_DEB2(kSrc, "%s is zero", "remainSec");
    return sipRtn_BadArg;
  }
  SipRegBindCtx* b = nullptr;
  SipRtn rtn = sipRegApiFind(kSrc, bindId, &b);
  if (rtn != sipRtn_OK) return rtn;
  // Only a registered binding is adjusted; for remainSec 600 at now 1000 s, expireTime becomes
  // 1600 s and the refresh-await timer, cancelled first, restarts at 600 s.
  if (b->bindState != sipRegBindState_Registered) {
    SIP_REG_MIN(kSrc, "bindId:0x%lx) invalid binding state(%s)", bindId, STR_SipRegBindState(b->bindState));
    return sipRtn_BadState;
  }
  sipRegCancelTimer(b, sipRegTimerId_refresh_await);
  struct timeval now;
  gettimeofday(&now, nullptr);
  b->timeInfo.expireTime = now;
  b->timeInfo.expireTime.tv_sec += remainSec;
  sipRegSetTimer(b, sipRegTimerId_refresh_await, remainSec);
  return sipRtn_OK;
}

SipRtn sipRegSetAuth(SipRegBindId bindId, const SipAuthInfo* pAuthInfo, int nNumItem, int nNumberAuthItem) {
  if (pAuthInfo == nullptr) {
    SIP_REG_DEB2(kSrc, "%s is NULL", "pAuthInfo");
    return sipRtn_BadArg;
  }
  // An empty PRID is refused before the binding is looked up.
  if (pAuthInfo->mPrid[0] == '\0') {
    SIP_REG_DEB2(kSrc, "%s is NULL or null value", "pAuthInfo->mPrid");
    return sipRtn_InvalParam;
  }
  SipRegBindCtx* b = nullptr;
  SipRtn rtn = sipRegApiFind(kSrc, bindId, &b);
  if (rtn != sipRtn_OK) return rtn;
  return sipRegSetAuthBindCtx(b, pAuthInfo, nNumItem, nNumberAuthItem) == uTrue ? sipRtn_OK : sipRtn_InvalParam;
}

SipRtn sipRegCheckMultiAuth(SipRegBindId bindId) {
  SipRegBindCtx* b = nullptr;
  SipRtn rtn = sipRegApiFind(kSrc, bindId, &b);
  if (rtn != sipRtn_OK) return rtn;
  SipMultiAuthInfo& m = b->multiAuthInfo;
  // The count and index may come by replication: both stay in the list.
  int num = m.mAuthItemNum;
  if (num > static_cast<int>(SIP_REG_MAX_AUTH_ITEM)) num = static_cast<int>(SIP_REG_MAX_AUTH_ITEM);
  if (num <= 1 || m.mCurrAuthItem < 0 || m.mCurrAuthItem >= num - 1) return sipRtn_InternalErr;
  ++m.mCurrAuthItem;
  SIP_REG_DEB3(kSrc, "<%s> : set authentication vector : num[%d/%d]", "sipRegCheckMultiAuth", m.mCurrAuthItem + 1,
               m.mAuthItemNum);
  return sipRtn_OK;
}

SipRtn sipRegRemoveBindingByPrid(const char* prid, uint8_t clustId) {
  if (prid == nullptr || prid[0] == '\0') {
    SIP_REG_DEB2(kSrc, "%s is NULL or null value", "prid");
    return sipRtn_BadArg;
  }
  if (sipRegTables() == nullptr) return sipRtn_NotExist;
  SipRegPrid2Bind* v = nullptr;
  if (sipRegGetPrid2Bind(prid, clustId, &v) != uTrue) return sipRtn_NotExist;
  SipRegBindId slots[SIP_REG_MAX_BIND_PER_KEY];
  // The list is copied because each removal changes the entry and may drop it from the hash; the
  // loop walks the copy and skips zero slots.
  memcpy(slots, v->mBindList, sizeof(slots));
  for (SipRegBindId id : slots) {
    if (id == 0) continue;
    SipRegBindCtx* b = nullptr;
    if (sipRegFindBindCtx(id, &b) != uTrue) {
      // A failed find or removal is only logged; the call still returns OK.
      SIP_REG_MIN(kSrc, "FAIL sipRegFindBindCtx(bindId:0x%lx)", id);
    } else if (sipRegRemoveBindCtx(b, uTrue) != uTrue) {
      SIP_REG_MIN(kSrc, "FAIL sipRegRemoveBindCtx(bindId:0x%lx)", id);
    }
    // The removals empty the entry, which then goes from the hash.
    SipRegPrid2Bind* again = nullptr;
    // Looked up again after each removal; once the entry is gone or empty, the remaining slots are
    // left.
    if (sipRegGetPrid2Bind(prid, clustId, &again) != uTrue || again->mBindCnt == 0) break;
  }
  return sipRtn_OK;
}

// ---------------------------------------------------------------------------
// Switch-over.

SipRtn sipRegLoadData(uint8_t clustId) {
  SipRegEntity* ent = SipRegEntity::sInstance;
  if (ent == nullptr) return sipRtn_NotExist;
  // Each switch-over step needs the core and maps the entity's Boolean result to OK or
  // InternalErr.
  return ent->mLoadBindData(clustId) == uTrue ? sipRtn_OK : sipRtn_InternalErr;
}

SipRtn sipRegSyncWithUser(uint8_t clustId) {
  SipRegEntity* ent = SipRegEntity::sInstance;
  if (ent == nullptr) return sipRtn_NotExist;
  return ent->mSyncWithUser(clustId) == uTrue ? sipRtn_OK : sipRtn_InternalErr;
}

SipRtn sipRegClearData(uint8_t clustId) {
  SipRegEntity* ent = SipRegEntity::sInstance;
  if (ent == nullptr) return sipRtn_NotExist;
  return ent->mClearAllBinds(clustId) == uTrue ? sipRtn_OK : sipRtn_InternalErr;
}
