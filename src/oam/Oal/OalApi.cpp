// The agent interface after start-up: reports, configuration reports,
// termination, the IPC hand-over and the parameter lookup.
#include <strings.h>

#include "Oal.h"
#include "OalPriv.h"
#include "OaTrace.h"
#include "OalLogWrite.h"
#include "OalText.h"
#include "OamShm.h"

namespace {

constexpr const char* kSrc = "OalApi";

// The counts that the log writer and the codec walk must fit their arrays.
// A trace protocol report with more than 10 job ids would make them read
// past the id array, so it is refused like the other counts.
bool sResCountsOk(OalLib lib, OalRes* pRes) {
  // n is read from the union arm that belongs to lib, so the caller must fill the arm that matches
  // the library it passes; measurement and resource reports share the limit of 20 values, so mNum
  // 20 passes and 21 fails.
  xui32 n = 0;
  switch (lib) {
    case oalLib_Msrmt:
    case oalLib_Rscmt:
      n = lib == oalLib_Msrmt ? pRes->u.mMsrmtResInfo.mNum : pRes->u.mRscmtResInfo.mNum;
      if (n > OAL_MAX_DATA_NUM) {
        ULOG(L_MIN, LIBOAMA, kSrc, "oalReport> data number(%d) too big (<%d)", static_cast<int>(n),
             static_cast<int>(OAL_MAX_DATA_NUM));
        return false;
      }
      return true;
    case oalLib_Conf:
      n = pRes->u.mConfResInfo.mParaList.mNum;
      if (n > OAL_MAX_PARA_NUM) {
        ULOG(L_MIN, LIBOAMA, kSrc, "oalReport> Para number(%d) too big (<%d)", static_cast<int>(n),
             static_cast<int>(OAL_MAX_PARA_NUM));
        return false;
      }
      // A configuration report sent through oalReport is stamped as a parameter list in place,
      // before the log writer and the agent manager read it, so any mParaType the caller set is
      // overwritten.
      pRes->u.mConfResInfo.mParaType = oalParaType_ParaList;
      return true;
    case oalLib_Trace:
      // Only protocol reports carry a job id list; registration and unregistration results pass
      // without a count check.
      if (pRes->u.mTraceResInfo.mTraceChoice == OalTraceResChoice_Protocol &&
          pRes->u.mTraceResInfo.u.mProtocol.mJobIdList.mCount > OAL_MAX_TRC_JOB_ID) {
        ULOG(L_MIN, LIBOAMA, kSrc, "oalReport> job id number(%d) too big (<%d)",
             static_cast<int>(pRes->u.mTraceResInfo.u.mProtocol.mJobIdList.mCount),
             static_cast<int>(OAL_MAX_TRC_JOB_ID));
        return false;
      }
      return true;
    case oalLib_Event:
    // Event and test reports have no counted array checked here.
    case oalLib_Test: return true;
    default: ULOG(L_MIN, LIBOAMA, kSrc, "oalReport> libType not found(%s)", oalLib2Str(lib)); return false;
  }
}

bool sIsNull(const void* p, const char* name) { return oalIsNullArg(p, kSrc, name); }

}  // namespace

OalRtn oalReport(OalEntity* pEntity, OalLib lib, OalRes* pRes, OalPriLvl priLvl) {
  OaFnTrace tr(kSrc, "oalReport");
  if (sIsNull(pEntity, "pEntity") || sIsNull(pRes, "pRes")) return oalRtn_NullPointer;
  // The counts are checked before anything else, so the log writer never walks past an array; a
  // refused report writes no log record and never reaches the agent manager.
  if (!sResCountsOk(lib, pRes)) {
    ULOG(L_MIN, LIBOAMA, kSrc, "oalReport> alMgReport() fail");
    return oalRtn_Fail;
  }
  // The log record is written before the hand-over, so a report that the agent manager then
  // refuses still appears in the message log.
  const OalRtn logRtn = oalResLogWrite(lib, pRes, pEntity->mOaLog);
  if (logRtn != oalRtn_Success) {
    ULOG(L_MIN, LIBOAMA, kSrc, "oalReport> oalResLogWrite() fail");
    return logRtn;
  }
  const OaRtn rtn = alMgReport(pEntity->mAlMg, lib, pRes, priLvl);
  if (rtn != oaRtnSuccess) {
    ULOG(L_MIN, LIBOAMA, kSrc, "oalReport> alMgReport() fail");
    if (rtn == oaRtnNotExist) return oalRtn_NotExist;
    if (rtn == oaRtnAlreadyExist) return oalRtn_AlreadyExist;
    return oalRtn_Fail;
  }
  return tr.end(oalRtn_Success);
}

OalRtn oalConfReport(OalEntity* pEntity, OalRes* pRes, OalPriLvl priLvl) {
  OaFnTrace tr(kSrc, "oalConfReport");
  if (sIsNull(pEntity, "pEntity") || sIsNull(pRes, "pRes")) return oalRtn_NullPointer;
  const OalConfResInfo& conf = pRes->u.mConfResInfo;
  // Unlike oalReport, the count is checked only when the caller already marked the record as a
  // parameter list, and mParaType is left as the caller gave it.
  if (conf.mParaType == oalParaType_ParaList && conf.mParaList.mNum > OAL_MAX_PARA_NUM) {
    ULOG(L_MIN, LIBOAMA, kSrc, "oalConfReport> Para number(%d) too big (<%d)", static_cast<int>(conf.mParaList.mNum),
         static_cast<int>(OAL_MAX_PARA_NUM));
    return oalRtn_Fail;
  }
  // The record goes to the configuration library of the agent manager without passing the log
  // writer.
  if (alMgReport(pEntity->mAlMg, oalLib_Conf, pRes, priLvl) != oaRtnSuccess) {
    ULOG(L_MIN, LIBOAMA, kSrc, "oalConfReport> alCfgReport() fail");
    return oalRtn_Fail;
  }
  return tr.end(oalRtn_Success);
}

OalRtn oalTerm(OalEntity* pEntity) {
  OaFnTrace tr(kSrc, "oalTerm");
  if (sIsNull(pEntity, "pEntity")) return oalRtn_NullPointer;
  ULOG(L_DEB3, LIBOAMA, kSrc, "pEntity->pShm [%x]", static_cast<unsigned>(reinterpret_cast<uintptr_t>(pEntity->pShm)));
  // The teardown order is segment, agent manager, links; any failure returns at once and leaves
  // the later parts running.
  if (closeShm(pEntity->pShm) == shmRtn_Fail) {
    ULOG(L_MIN, LIBOAMA, kSrc, "oalTerm> remove Shm() fail");
    return oalRtn_Fail;
  }
  if (alMgTerm(pEntity->mAlMg) != oaRtnSuccess) {
    ULOG(L_MIN, LIBOAMA, kSrc, "oalTerm> alTerm() fail");
    return oalRtn_Fail;
  }
  // Cleared so that the shared-memory queries, which test mAlMg for null, no longer reach the
  // ended agent manager.
  pEntity->mAlMg = nullptr;
  if (oaIfTerm(pEntity->mOaIf) != oaRtnSuccess) {
    ULOG(L_MIN, LIBOAMA, kSrc, "oalTerm> oaIfTerm() fail");
    return oalRtn_Fail;
  }
  return tr.end(oalRtn_Success);
}

OalRtn oalSetIpcEntity(OalEntity* pEntity, IpcEntity* pIpcEntity) {
  OaFnTrace tr(kSrc, "oalSetIpcEntity");
  if (sIsNull(pEntity, "pEntity") || sIsNull(pIpcEntity, "pIpcEntity")) return oalRtn_NullPointer;
  // The link layer keeps the IPC entity; a null one is refused before it is reached.
  if (oaIfSetIpcEntity(pEntity->mOaIf, pIpcEntity) != oaRtnSuccess) return oalRtn_Fail;
  return tr.end(oalRtn_Success);
}

OalRtn oalGetIpcEntity(OalEntity* pEntity, IpcEntity** ppIpcEntity) {
  OaFnTrace tr(kSrc, "oalGetIpcEntity");
  if (sIsNull(pEntity, "pEntity") || sIsNull(ppIpcEntity, "ppIpcEntity")) return oalRtn_NullPointer;
  if (oaIfGetIpcEntity(pEntity->mOaIf, ppIpcEntity) != oaRtnSuccess) return oalRtn_Fail;
  return tr.end(oalRtn_Success);
}

char* oalGetParam(OalParaList* pParaList, const char* pParaName) {
  OaFnTrace tr(kSrc, "oalGetParam");
  if (sIsNull(pParaList, "pParaList") || sIsNull(pParaName, "pParaName")) return nullptr;
  // mNum is clamped to 96 so a larger count never walks past the list; for example mNum 200
  // searches 96 entries, and mNum 0 returns null at once.
  const xui32 n = pParaList->mNum < OAL_MAX_PARA_NUM ? pParaList->mNum : OAL_MAX_PARA_NUM;
  for (xui32 i = 0; i < n; ++i) {
    // Names are compared only within the name field's width, so a name without a NUL is never read
    // past its field; the returned value points into pParaList itself, and a duplicate name later
    // in the list is never reached.
    if (strncasecmp(pParaList->mPara[i].mName, pParaName, sizeof(pParaList->mPara[i].mName)) == 0) {
      return tr.end(pParaList->mPara[i].mVal);
    }
  }
  return tr.end(static_cast<char*>(nullptr));
}
