// The event library object, its alarm part and its threshold part.
#include "AlEvt.h"

#include <cstring>
#include <ctime>
#include <new>

#include "AlEvtEvent.h"
#include "OaTrace.h"
#include "OaUtil.h"

namespace {

// Source name given to every log line and function trace in this file.
constexpr const char* kSrc = "AlEvt";

// Binds the file's source name, so each method builds its trace with just its own name. t.end(x)
// hands x back as the method's result, and early error returns skip it.
class Trace : public OaFnTrace {
 public:
  explicit Trace(const char* fn) : OaFnTrace(kSrc, fn) {}
};

// Copies as much of text as the field holds, always terminated.
template <size_t N>
void sCut(char (&dst)[N], const char* src) {
  // strnlen reads at most N - 1 bytes, so an unterminated or overlong source is cut there. With N
  // = 8 and "ABCDEFGHIJ", the field gets "ABCDEFG" and its terminator.
  const size_t n = strnlen(src, N - 1);
  memcpy(dst, src, n);
  dst[n] = '\0';
}

// Every operation on the current-alarm table reaches it through this handle from the library's
// shared-memory info.
OamaAlarmShmUID* sAlarmTable(AlEvt* e) { return e->mAlMgInfo.mShmInfo.mGetAlarmShmUID(); }

// The reporting process's IPC address: a virtual-server address when the
// event belongs to a cluster, else the physical one of this host; relay 15,
// block and instance from the agent's own address.
xui32 sIpcId(const OaBlkPhy& me, const AlEventNeId& ne) {
  const bool virt = ne.mVClusterId != 0;
  const xui32 choice = virt ? 1u : 0u;  // IpcAddrChoice_VirServer / _Physical
  // Only the low byte of the virtual server id is kept, so it cannot reach into the choice and
  // relay bits above it.
  const xui32 id = virt ? (ne.mVServerId & 0xFFu) : me.u.mHostId;
  // Worked example: host 3, block 2, instance 1 and no cluster give
  // (0<<28)|(15<<24)|(3<<16)|(2<<8)|1 = 0x0F030201. With a cluster and virtual server 0x105, the
  // top nibble becomes 1 and the id byte 0x05.
  return (choice << 28) | (15u << 24) | (id << 16) | (static_cast<xui32>(me.u.mBlkId) << 8) | me.u.mInstId;
}

}  // namespace

// A null pAlEvt leaves *pIsValid untouched, so each part relies on its own mIsValid starting as
// uFalse; pIsValid itself must not be null.
void alEvtPartInit(AlEvt* pAlEvt, Boolean* pIsValid, OaRtn* pRetCode) {
  OaRtn rtn = oaRtnSuccess;
  if (pAlEvt == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pAlEvt=null)");
    rtn = oaRtnInvalidParm;
  } else {
    *pIsValid = uTrue;
  }
  if (pRetCode != nullptr) *pRetCode = rtn;
}

// ---------------------------------------------------------------------------
// The working record.

AlEventInfo::AlEventInfo(AlEvt* pAlEvt, OaRtn* pRetCode)
    : mAlEvt(pAlEvt), mNeId{0, 0, 0}, mOccurTime(0), mAlarm{fltAlarmModeOff, fltAlarmLevelCri, 0}, mIsValid(uFalse) {
  // Both texts start empty, so a record whose set-up stops early still holds terminated strings.
  mInfo[0] = '\0';
  mProcKey[0] = '\0';
  alEvtPartInit(pAlEvt, &mIsValid, pRetCode);
}

// Must run before the alarm step, because mAlarmProcess, mGetAlarmLevel and mFindCurAlarm all read
// the profile it loads into mShmEventPf.
OaRtn AlEventInfo::mInitEventPf(unsigned eventId) {
  Trace t("mInitEventPf");
  if (mShmEventPf.mSelect(mAlEvt->mAlMgInfo.mShmInfo.mGetEvtPfShmUID(), eventId) != shmRtn_Success) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "not exist event profile(%s)", "");
    return oaRtnNotExist;
  }
  return t.end(oaRtnSuccess);
}

// ---------------------------------------------------------------------------
// Threshold grading.

AlEvtThreshold::AlEvtThreshold(AlEvt* pAlEvt, OaRtn* pRetCode) : mAlEvt(pAlEvt), mIsValid(uFalse) {
  alEvtPartInit(pAlEvt, &mIsValid, pRetCode);
}

// The loaded row stays in mShmThresholdPf until the next lookup; mGetAlarmLevel reads it right
// after a successful call.
OaRtn AlEvtThreshold::mFindThresholdPf(unsigned st, unsigned pc, unsigned sp) {
  Trace t("mFindThresholdPf");
  if (mShmThresholdPf.mSelect(mAlEvt->mAlMgInfo.mShmInfo.mGetPfShmUID(), static_cast<int>(st), static_cast<int>(pc),
                              static_cast<int>(sp)) != shmRtn_Success) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "not exist threshold profile");
    return oaRtnNotExist;
  }
  return t.end(oaRtnSuccess);
}

OaRtn AlEvtThreshold::mGetAlarmLevel(AlEventInfo* pEvtInfo, FltAlarmLevel* pRetLevel) {
  Trace t("mGetAlarmLevel");
  if (pEvtInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pEvtInfo=null)");
    return oaRtnInvalidParm;
  }
  if (pRetLevel == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pRetLevel=null)");
    return oaRtnInvalidParm;
  }
  const SHM_FLT_EVENT_PROFILE& pf = pEvtInfo->mShmEventPf;
  // thresholdType 0 marks a plain event: the level comes straight from the profile, and mOnOff
  // keeps what the application reported.
  if (pf.thresholdType == 0) {
    *pRetLevel = static_cast<FltAlarmLevel>(pf.alarmLevel);
    return t.end(oaRtnSuccess);
  }
  if (mFindThresholdPf(pf.sysType, pf.probableCause, pf.specialProblem) != oaRtnSuccess) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "find threshold profile fail(st:%d, pc:%d, sp:%d)", static_cast<int>(pf.sysType),
         static_cast<int>(pf.probableCause), static_cast<int>(pf.specialProblem));
    return oaRtnNotExist;
  }
  const xui32 v = pEvtInfo->mAlarm.mThresholdVal;
  const SHM_FLT_THRESHOLD_PROFILE& th = mShmThresholdPf;
  FltAlarmLevel level;
  // A non-zero orderType grades upward: with criVal 90, majVal 80 and minVal 70, a value of 85 is
  // major and 60 is normal. orderType 0 grades downward: with criVal 10, majVal 20 and minVal 30,
  // a value of 15 is major and 40 is normal.
  if (th.orderType != 0) {
    level = v >= th.criVal ? fltAlarmLevelCri
            : v >= th.majVal ? fltAlarmLevelMaj
            : v >= th.minVal ? fltAlarmLevelMin
                             : fltAlarmLevelNor;
  } else {
    level = v <= th.criVal ? fltAlarmLevelCri
            : v <= th.majVal ? fltAlarmLevelMaj
            : v <= th.minVal ? fltAlarmLevelMin
                             : fltAlarmLevelNor;
  }
  // A threshold event that is back to normal clears its alarm whatever the
  // application said.
  pEvtInfo->mAlarm.mOnOff = level == fltAlarmLevelNor ? fltAlarmModeOff : fltAlarmModeOn;
  *pRetLevel = level;
  return t.end(oaRtnSuccess);
}

// ---------------------------------------------------------------------------
// Current alarms.

AlEvtAlarm::AlEvtAlarm(AlEvt* pAlEvt, OaRtn* pRetCode) : mAlEvt(pAlEvt), mIsValid(uFalse) {
  alEvtPartInit(pAlEvt, &mIsValid, pRetCode);
}

OaRtn AlEvtAlarm::mFindCurAlarm(AlEventInfo* pEvtInfo) {
  Trace t("mFindCurAlarm");
  const SHM_FLT_EVENT_PROFILE& pf = pEvtInfo->mShmEventPf;
  // With useOnlyPcFlag 1 the lookup passes -1 in place of the special problem. A text whose flag
  // is not 1 goes in as "notUse", so events that differ only in that text are looked up with the
  // same key.
  const int sp = pf.useOnlyPcFlag == 1 ? -1 : static_cast<int>(pf.specialProblem);
  const char* info = pf.infoFlag == 1 ? pEvtInfo->mInfo : "notUse";
  const char* key = pf.procKeyFlag == 1 ? pEvtInfo->mProcKey : "notUse";
  // On success the found row and its RID stay in mShmCurAlarm. mUpdateAlarm and mDeleteAlarm act
  // on that row, so this lookup must come first.
  if (mShmCurAlarm.mSelect(sAlarmTable(mAlEvt), static_cast<int>(pf.probableCause), sp, pEvtInfo->mNeId.mHostId,
                           pEvtInfo->mNeId.mVClusterId, pEvtInfo->mNeId.mVServerId, info, key) != shmRtn_Success) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "not found current alarm");
    return oaRtnFail;
  }
  return t.end(oaRtnSuccess);
}

OaRtn AlEvtAlarm::mInsertAlarm(AlEventInfo* pEvtInfo) {
  Trace t("mInsertAlarm");
  const SHM_FLT_EVENT_PROFILE& pf = pEvtInfo->mShmEventPf;
  // A new row starts cleared: nothing of the row loaded last carries over.
  mShmCurAlarm.mSetZero();
  SHM_OAMA_FLT_CUR_ALARM& r = mShmCurAlarm;
  r.probableCause = pf.probableCause;
  r.specialProblem = pf.specialProblem;
  // printRefNum, info and procKey are cut to the row's field sizes, so a text longer than its
  // field is stored shortened.
  sCut(r.printRefNum, pf.printRefNum);
  r.alarmLevel = static_cast<uint8_t>(pEvtInfo->mAlarm.mLevel);
  // The occurrence time is stored as formatted text, so a re-inserted row carries the time of the
  // current report.
  oaUtilTime2Str(pEvtInfo->mOccurTime, r.occurTime, sizeof(r.occurTime));
  r.hostId = pEvtInfo->mNeId.mHostId;
  r.vClusterId = pEvtInfo->mNeId.mVClusterId;
  r.vServerId = pEvtInfo->mNeId.mVServerId;
  r.thresholdVal = pEvtInfo->mAlarm.mThresholdVal;
  sCut(r.info, pEvtInfo->mInfo);
  sCut(r.procKey, pEvtInfo->mProcKey);
  r.mIpcId = sIpcId(mAlEvt->mAlMgInfo.mBlkInfo, pEvtInfo->mNeId);
  if (r.mInsert(sAlarmTable(mAlEvt)) != shmRtn_Success) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "insert fail");
    return oaRtnFail;
  }
  return t.end(oaRtnSuccess);
}

OaRtn AlEvtAlarm::mUpdateAlarm(AlEventInfo* pEvtInfo) {
  Trace t("mUpdateAlarm");
  // Only the value changes, since the level already matches; the RID is the one left by
  // mFindCurAlarm.
  mShmCurAlarm.thresholdVal = pEvtInfo->mAlarm.mThresholdVal;
  if (mShmCurAlarm.mUpdate(sAlarmTable(mAlEvt), mShmCurAlarm.mGetRID()) != shmRtn_Success) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "update fail");
    return oaRtnFail;
  }
  return t.end(oaRtnSuccess);
}

// Deletes by the RID of the row mFindCurAlarm loaded last; it is called only after a successful
// lookup.
OaRtn AlEvtAlarm::mDeleteAlarm() {
  Trace t("mDeleteAlarm");
  if (mShmCurAlarm.mDelete(sAlarmTable(mAlEvt), mShmCurAlarm.mGetRID()) != shmRtn_Success) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "delete fail");
    return oaRtnFail;
  }
  return t.end(oaRtnSuccess);
}

OaRtn AlEvtAlarm::mDeleteAllAlarms() {
  Trace t("mDeleteAllAlarms");
  SHM_OAMA_FLT_CUR_ALARM rows;
  // A fresh row object holds the key, so the working row in mShmCurAlarm is left as it was.
  if (rows.mDelete(sAlarmTable(mAlEvt), ALEVT_SYS_DOWN_ALARM) != shmRtn_Success) return oaRtnFail;
  return t.end(oaRtnSuccess);
}

OaRtn AlEvtAlarm::mSetAlarm(AlEventInfo* pEvtInfo) {
  Trace t("mSetAlarm");
  if (mFindCurAlarm(pEvtInfo) != oaRtnSuccess) {
    if (mInsertAlarm(pEvtInfo) != oaRtnSuccess) {
      ULOG(L_DEB0, LIBOAMA, kSrc, "insert alarm fail");
      return oaRtnFail;
    }
    return t.end(oaRtnSuccess);
  }
  // The comparison is on the stored byte, because mInsertAlarm narrows the level to uint8_t the
  // same way.
  if (mShmCurAlarm.alarmLevel == static_cast<uint8_t>(pEvtInfo->mAlarm.mLevel)) {
    if (mShmCurAlarm.thresholdVal == pEvtInfo->mAlarm.mThresholdVal) {
      ULOG(L_DEB0, LIBOAMA, kSrc, "exist alarm");
      return oaRtnAlreadyExist;
    }
    if (mUpdateAlarm(pEvtInfo) != oaRtnSuccess) {
      ULOG(L_DEB0, LIBOAMA, kSrc, "update alarm fail");
      return oaRtnFail;
    }
    return t.end(oaRtnSuccess);
  }
  // A level change deletes the row first and then inserts a fresh one, so the stored occurrence
  // time becomes this report's; if the delete fails, nothing is inserted.
  if (mDeleteAlarm() != oaRtnSuccess) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "delete alarm fail");
    return oaRtnFail;
  }
  if (mInsertAlarm(pEvtInfo) != oaRtnSuccess) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "insert alarm fail");
    return oaRtnFail;
  }
  return t.end(oaRtnSuccess);
}

OaRtn AlEvtAlarm::mClearAlarm(AlEventInfo* pEvtInfo) {
  Trace t("mClearAlarm");
  const char* ref = pEvtInfo->mShmEventPf.printRefNum;
  ULOG(L_DEB0, LIBOAMA, kSrc, "pEvtInfo->mShmEventPf.printRefNum[%s], ALEVT_SYS_DOWN_ALARM[%s]", ref,
       ALEVT_SYS_DOWN_ALARM);
  // Matches on the exact print reference, not on the profile's pc and sp, so any profile carrying
  // this reference returns here without touching the table.
  if (strcmp(ref, ALEVT_SYS_DOWN_ALARM) == 0) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "system Down Clear Alarm");
    return t.end(oaRtnSuccess);
  }
  if (mFindCurAlarm(pEvtInfo) != oaRtnSuccess) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "not exist alarm");
    return oaRtnNotExist;
  }
  if (mDeleteAlarm() != oaRtnSuccess) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "clear alarm fail");
    return oaRtnFail;
  }
  return t.end(oaRtnSuccess);
}

OaRtn AlEvtAlarm::mAlarmProcess(AlEventInfo* pEvtInfo) {
  Trace t("mAlarmProcess");
  if (pEvtInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pEvtInfo=null)");
    return oaRtnInvalidParm;
  }
  const SHM_FLT_EVENT_PROFILE& pf = pEvtInfo->mShmEventPf;
  // Runs before the inhibit check, so a system-down clear removes the rows even when its own
  // profile is inhibited. A failed delete is only logged, and processing goes on.
  if (pf.probableCause == ALEVT_SYS_DOWN_PC && pf.specialProblem == ALEVT_SYS_DOWN_SP &&
      pEvtInfo->mAlarm.mOnOff == fltAlarmModeOff) {
    ULOG(L_CRIT, LIBOAMA, kSrc, "system down alarm clear");
    if (mDeleteAllAlarms() != oaRtnSuccess) ULOG(L_MIN, LIBOAMA, kSrc, "delete alarms fail");
  }
  if (pf.alarmInhibit == 1) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "alarm inhibit mode");
    return oaRtnFail;
  }
  // fltAlarmLevelMax remains only if grading fails, and then the method returns before the value
  // is used.
  FltAlarmLevel level = fltAlarmLevelMax;
  if (mAlEvt->mEvtThreshold->mGetAlarmLevel(pEvtInfo, &level) != oaRtnSuccess) {
    ULOG(L_DEB0, LIBOAMA, kSrc, "get alarmLevel fail");
    return oaRtnFail;
  }
  pEvtInfo->mAlarm.mLevel = level;
  // mOnOff is read after grading, because mGetAlarmLevel may have switched it.
  return t.end(pEvtInfo->mAlarm.mOnOff == fltAlarmModeOn ? mSetAlarm(pEvtInfo) : mClearAlarm(pEvtInfo));
}

// ---------------------------------------------------------------------------
// The library object.

AlEvt::AlEvt(AlMgInfo* pMgInfo, OaRtn* pRetCode)
    : mIsValid(uFalse), mAlMgInfo{}, mEvtEvent(nullptr), mEvtAlarm(nullptr), mEvtThreshold(nullptr) {
  // mIsValid stays uFalse here, since only alEvtInit sets it after all parts are built. A null
  // pMgInfo leaves mAlMgInfo value-initialised.
  Trace t("AlEvt");
  OaRtn rtn = oaRtnSuccess;
  if (pMgInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pMgInfo=null)");
    rtn = oaRtnInvalidParm;
  } else {
    mAlMgInfo = *pMgInfo;
  }
  if (pRetCode != nullptr) *pRetCode = rtn;
  t.end(0);
}

AlEvt::~AlEvt() {
  // Each part pointer is null until alEvtInit builds it, so a partly built library can be deleted
  // here; deleting a null pointer does nothing.
  delete mEvtEvent;
  delete mEvtAlarm;
  delete mEvtThreshold;
}

OaRtn AlEvt::mSendMsg(OaMsgFmt* pMsg, OalPriLvl priLvl) {
  Trace t("mSendMsg");
  if (pMsg == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pMsg=null)");
    return oaRtnInvalidParm;
  }
  pMsg->mHeader.mType = oaMsgTypeResponse;
  pMsg->mHeader.mDstId.mMod = oaModIdAmEvt;
  pMsg->mHeader.mSrcId.mBlk = mAlMgInfo.mBlkInfo;
  pMsg->mHeader.mSrcId.mMod = oaModIdAlEvt;
  // The body size counts the encoded report plus the response head in front of it; 200 encoded
  // bytes give 200 + OA_MSG_BD_AM_RES_HEAD_LEN.
  pMsg->mHeader.mBodySize = pMsg->mBody.mAmRes.mRptFmt.mLen + OA_MSG_BD_AM_RES_HEAD_LEN;
  AlNtfyParm parm;
  // Zeroing the whole parameter leaves every field other than the message and priority at zero.
  memset(static_cast<void*>(&parm), 0, sizeof(parm));
  parm.mSndMgMsg.mMsg = pMsg;
  parm.mSndMgMsg.mPriLvl = priLvl;
  return t.end(mAlMgInfo.mCbInfo.mCb(oalLib_Event, alNtfySndMgMsg, &parm, mAlMgInfo.mCbInfo.mUserPtr));
}

OaRtn AlEvt::mRecvMsg(AlDmId*, OaMsgFmt*) { return oaRtnSuccess; }

OaRtn AlEvt::mReport(OalRes* pResInfo, OalPriLvl priLvl) {
  // mEvtEvent is set whenever alEvtInit has succeeded, and alEvtReport has already checked
  // pResInfo, so this call needs a library made by alEvtInit.
  const OaRtn rtn = mEvtEvent->mNfEvent(&pResInfo->u.mEventResInfo, priLvl);
  if (rtn != oaRtnSuccess) ULOG(L_MIN, LIBOAMA, kSrc, "nfEvent process fail");
  return rtn;
}

OaRtn AlEvt::mInitCsm() {
  Trace t("mInitCsm");
  // A local row object only serves to call mCreateTable on the library's table. Its result is not
  // checked, and oaRtnSuccess is always returned.
  SHM_OAMA_FLT_CUR_ALARM rows;
  rows.mCreateTable(sAlarmTable(this));
  return t.end(oaRtnSuccess);
}

OaRtn alEvtInit(AlMgInfo* pMgInfo, AlEvt** ppNewEntity) {
  Trace t("alEvtInit");
  // code starts as oaRtnAllocErr, so a failed nothrow allocation, where the constructor never
  // runs, still reports failure.
  OaRtn code = oaRtnAllocErr;
  AlEvt* e = new (std::nothrow) AlEvt(pMgInfo, &code);
  if (e != nullptr && code == oaRtnSuccess) {
    // part collects each part's code, but the decisions rest on the part pointer and its mIsValid.
    OaRtn part = oaRtnAllocErr;
    e->mEvtEvent = new (std::nothrow) AlEvtEvent(e, &part);
    if (e->mEvtEvent == nullptr || e->mEvtEvent->mIsValid != uTrue) {
      ULOG(L_MIN, LIBOAMA, kSrc, "create evtEvent fail");
      code = oaRtnAllocErr;
    }
    // Each later part is built only if the earlier ones succeeded; after a failure the remaining
    // pointers stay null.
    if (code == oaRtnSuccess) {
      e->mEvtAlarm = new (std::nothrow) AlEvtAlarm(e, &part);
      if (e->mEvtAlarm == nullptr || e->mEvtAlarm->mIsValid != uTrue) {
        ULOG(L_MIN, LIBOAMA, kSrc, "create evtAlarm fail");
        code = oaRtnAllocErr;
      }
    }
    if (code == oaRtnSuccess) {
      e->mEvtThreshold = new (std::nothrow) AlEvtThreshold(e, &part);
      if (e->mEvtThreshold == nullptr || e->mEvtThreshold->mIsValid != uTrue) {
        ULOG(L_MIN, LIBOAMA, kSrc, "create evtThreshold fail");
        code = oaRtnAllocErr;
      }
    }
  }
  // Any failure, a null ppNewEntity included, deletes the object with whatever parts it has and
  // reports oaRtnAllocErr whatever code held.
  if (e == nullptr || code != oaRtnSuccess || ppNewEntity == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "create AlEvt fail(%s)", oaUtilOaRtn2Str(code));
    delete e;
    return oaRtnAllocErr;
  }
  // The table is created before the library is marked valid and handed out.
  e->mInitCsm();
  e->mIsValid = uTrue;
  *ppNewEntity = e;
  return t.end(oaRtnSuccess);
}

OaRtn alEvtTerm(AlEvt* pEntity) {
  if (pEntity == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pEntity=null)");
    return oaRtnInvalidParm;
  }
  delete pEntity;
  return oaRtnSuccess;
}

// Returns oaRtnInvalidParm at the first null argument, checked in argument order.
OaRtn alEvtRecvMsg(AlEvt* pEntity, AlDmId* pDmId, OaMsgFmt* pMsg) {
  if (pEntity == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pEntity=null)");
    return oaRtnInvalidParm;
  }
  if (pDmId == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pDmId=null)");
    return oaRtnInvalidParm;
  }
  if (pMsg == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pMsg=null)");
    return oaRtnInvalidParm;
  }
  return pEntity->mRecvMsg(pDmId, pMsg);
}

OaRtn alEvtReport(AlEvt* pEntity, OalRes* pResInfo, OalPriLvl priLvl) {
  if (pEntity == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pEntity=null)");
    return oaRtnInvalidParm;
  }
  if (pResInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pResInfo=null)");
    return oaRtnInvalidParm;
  }
  return pEntity->mReport(pResInfo, priLvl);
}

OaRtn alEvtUtilGetTime(unsigned long long* pRetTime) {
  *pRetTime = static_cast<unsigned long long>(time(nullptr));
  return oaRtnSuccess;
}

OaRtn alEvtUtilDiffTime(unsigned long long start, unsigned long long end, unsigned* pRetDiffTime) {
  *pRetDiffTime = static_cast<unsigned>(end - start);
  return oaRtnSuccess;
}
