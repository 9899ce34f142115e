/*
 * Drives one library's registration with its manager. Link changes from the dispatcher enter
 * through mRecvConnSt, and answers and service messages enter through mRecvMsg. Both paths change
 * the three state fields through their setters and report to the application through the
 * dispatcher's mAppNtfy. Requests are built in the transfer's shared mComMsg and sent through the
 * library's own transfer entity. A 10,000 ms one-shot guards each request and is cancelled by the
 * answer, a lost link or destruction. A request is accepted only while mProcSt is Idle, so at most
 * one is outstanding.
 */
#include "AlMgReg.h"

#include <cstring>

#include "AlUtil.h"
#include "OaTrace.h"
#include "OaUtil.h"

namespace {

constexpr const char* kSrc = "AlMgReg";

class Trace : public OaFnTrace {
 public:
  explicit Trace(const char* fn) : OaFnTrace(kSrc, fn) {}
};

}  // namespace

// Only a null library record fails. The states start as after a lost link, and the timer is marked
// unarmed so the first mSetTimer cancels nothing.
AlMgReg::AlMgReg(AlMgLib* pLibMnt, OaRtn* pRetCode)
    : mIsValid(uFalse),
      mLibMnt(nullptr),
      mProcSt(alRegProcStIdle),
      mRegSt(alRegStIdle),
      mSvcSt(alSvcStOut),
      mTimer{0, uFalse} {
  Trace t("AlMgReg");
  OaRtn rtn = oaRtnSuccess;
  if (pLibMnt == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pLibMnt=null)");
    rtn = oaRtnInvalidParm;
  } else {
    mLibMnt = pLibMnt;
    ULOG(L_INFO, LIBOAMA, kSrc, "- pLibMnt:%p", static_cast<void*>(pLibMnt));
    mIsValid = uTrue;
  }
  if (pRetCode != nullptr) *pRetCode = rtn;
  t.end(0);
}

// Cancelling the timer here keeps the wheel from calling sProcTimeoutFn with a pointer to a freed
// machine. A machine whose constructor failed has no record and skips this.
AlMgReg::~AlMgReg() {
  if (mLibMnt != nullptr) mDisconnect();
}

const char* AlMgReg::mLib() const { return alUtilLibType2Str(mLibMnt->mType); }

// The parameter block is zeroed and only the matching field is filled: mRegSt for alNtfyRegSt,
// mSvcSt for any other kind.
void AlMgReg::mNotify(AlNtfy ntfy) {
  AlNtfyParm parm;
  memset(static_cast<void*>(&parm), 0, sizeof(parm));
  if (ntfy == alNtfyRegSt)
    parm.mRegSt = mRegSt;
  else
    parm.mSvcSt = mSvcSt;
  mLibMnt->mMg->mDsbMnt->mAppNtfy(mLibMnt->mType, ntfy, &parm);
}

OaRtn AlMgReg::mSetProcSt(AlRegProcSt procSt) {
  mProcSt = procSt;
  ULOG(L_DEB1, LIBOAMA, kSrc, "lib(%s): mProcSt(%s)", mLib(), alUtilRegProcSt2Str(procSt));
  return oaRtnSuccess;
}

OaRtn AlMgReg::mSetRegSt(AlRegSt regSt) {
  mRegSt = regSt;
  ULOG(L_DEB1, LIBOAMA, kSrc, "lib(%s): mRegSt(%s)", mLib(), alUtilRegSt2Str(regSt));
  return oaRtnSuccess;
}

OaRtn AlMgReg::mSetSvcSt(AlSvcSt svcSt) {
  mSvcSt = svcSt;
  ULOG(L_DEB1, LIBOAMA, kSrc, "lib(%s): mSvcSt(%s)", mLib(), alUtilSvcSt2Str(svcSt));
  return oaRtnSuccess;
}

// Any armed timer is cancelled first, so arming twice leaves one pending timeout. With enabled
// false the call only cancels.
OaRtn AlMgReg::mSetTimer(Boolean enabled) {
  ULOG(L_DEB2, LIBOAMA, kSrc, "lib(%s): mTimer.mEnabled(%d), enabled(%d)", mLib(), static_cast<int>(mTimer.mEnabled),
       static_cast<int>(enabled));
  if (mTimer.mEnabled == uTrue) {
    bkTTmCancel(mTimer.mId);
    mTimer.mEnabled = uFalse;
    mTimer.mId = 0;
  }
  if (enabled == uTrue) {
    alUtilSetOneShot(AL_REG_TIMEOUT_MSEC, this, sProcTimeoutFn, &mTimer.mId);
    mTimer.mEnabled = uTrue;
  }
  return oaRtnSuccess;
}

// Only RegSt is reset. mProcSt keeps the pending request, which is why mRecvMsg still accepts an
// answer that arrives after the timeout.
Boolean AlMgReg::sProcTimeoutFn(BkTTm* ttm) {
  AlMgReg* r = static_cast<AlMgReg*>(ttm->mUserPtr);
  r->mTimer.mEnabled = uFalse;
  r->mTimer.mId = 0;
  if (r->mProcSt != alRegProcStReqReg && r->mProcSt != alRegProcStReqUnreg) {
    ULOG(L_MIN, LIBOAMA, kSrc, "lib(%s): invalid mProcSt(%s)", r->mLib(), alUtilRegProcSt2Str(r->mProcSt));
    return uFalse;
  }
  ULOG(L_WARN, LIBOAMA, kSrc, "lib(%s): time out(mProcSt:%s)", r->mLib(), alUtilRegProcSt2Str(r->mProcSt));
  r->mSetRegSt(alRegStIdle);
  r->mNotify(alNtfyRegSt);
  return uTrue;
}

// The state moves to next and the timer is armed only after the send succeeded. A failed build or
// send leaves the machine Idle for the next link event.
OaRtn AlMgReg::mRequest(OaMsgType type, AlRegProcSt next) {
  if (mProcSt != alRegProcStIdle) {
    ULOG(L_MIN, LIBOAMA, kSrc, "lib(%s): invalid mProcSt(%s)", mLib(), alUtilRegProcSt2Str(mProcSt));
    return oaRtnInvalidState;
  }
  AlMg* mg = mLibMnt->mMg;
  // Every library's machine builds its request in this one buffer, filling and sending it within
  // this call.
  OaMsgFmt* msg = &mg->mTrsMnt->mComMsg;
  OaRtn rtn = alUtilMakeMsg(mg, type, mLibMnt->mType, oaModIdAmApp, msg);
  if (rtn != oaRtnSuccess) {
    ULOG(L_MIN, LIBOAMA, kSrc, "lib(%s): create msg fail", mLib());
    return rtn;
  }
  // The requests carry no body of their own: never the body another
  // library left in the shared buffer.
  msg->mHeader.mBodySize = 0;
  rtn = mLibMnt->mTrsMnt->mSendMsg(msg, oalPriLvlMiddle);
  if (rtn != oaRtnSuccess) {
    ULOG(L_MIN, LIBOAMA, kSrc, "lib(%s): send msg fail", mLib());
    return rtn;
  }
  mSetProcSt(next);
  mSetTimer(uTrue);
  return oaRtnSuccess;
}

OaRtn AlMgReg::mReqRegister() {
  Trace t("mReqRegister");
  return t.end(mRequest(oaMsgTypeAlRegister, alRegProcStReqReg));
}

OaRtn AlMgReg::mReqUnregister() {
  Trace t("mReqUnregister");
  return t.end(mRequest(oaMsgTypeAlUnregister, alRegProcStReqUnreg));
}

OaRtn AlMgReg::mDisconnect() {
  Trace t("mDisconnect");
  mSetTimer(uFalse);
  mSetProcSt(alRegProcStIdle);
  mSetRegSt(alRegStIdle);
  mSetSvcSt(alSvcStOut);
  return t.end(oaRtnSuccess);
}

OaRtn AlMgReg::mRecvConnSt(AlConnSt connSt) {
  Trace t("mRecvConnSt");
  ULOG(L_DEB0, LIBOAMA, kSrc, "lib(%s): connect-status(%s)", mLib(), alUtilConnectSt2Str(connSt));
  switch (connSt) {
    case alConnStConnected: return t.end(mReqRegister());
    case alConnStDisconnecting: return t.end(mReqUnregister());
    case alConnStDisconnected: return t.end(mDisconnect());
    default:
      ULOG(L_MIN, LIBOAMA, kSrc, "lib(%s): invalid parameter(connSt:%d)", mLib(), static_cast<int>(connSt));
      return oaRtnInvalidParm;
  }
}

OaRtn AlMgReg::mRecvMsg(OaMsgFmt* pMsg) {
  Trace t("mRecvMsg");
  const OaMsgType type = pMsg->mHeader.mType;
  ULOG(L_INFO, LIBOAMA, kSrc, "lib(%s): msgtype(%s)", mLib(), oaUtilMsgType2Str(type));
  if (type == oaMsgTypeAlRegister || type == oaMsgTypeAlUnregister) {
    const bool reg = type == oaMsgTypeAlRegister;
    // An answer must match the awaited procedure. For example, an AlUnregister answer while
    // mProcSt is ReqReg gives oaRtnInvalidState and the timer keeps running.
    if (mProcSt != (reg ? alRegProcStReqReg : alRegProcStReqUnreg)) {
      ULOG(L_MIN, LIBOAMA, kSrc, "lib(%s): invalid mProcSt(%s)", mLib(), alUtilRegProcSt2Str(mProcSt));
      return oaRtnInvalidState;
    }
    mSetTimer(uFalse);
    if (pMsg->mBody.mAmRetCode == oaMsgBdRetSuccess) {
      ULOG(L_INFO, LIBOAMA, kSrc, reg ? "lib(%s): success reg." : "lib(%s): success unreg.", mLib());
      mSetRegSt(reg ? alRegStRegisterd : alRegStUnregisterd);
    } else {
      ULOG(L_MIN, LIBOAMA, kSrc, reg ? "lib(%s): fail reg." : "lib(%s): fail unreg.", mLib());
      mSetRegSt(alRegStIdle);
    }
    // The notification goes out while mProcSt still names the finished request; it returns to Idle
    // only afterwards.
    mNotify(alNtfyRegSt);
    mSetProcSt(alRegProcStIdle);
    return t.end(oaRtnSuccess);
  }
  if (type == oaMsgTypeAlService) {
    if (mRegSt != alRegStRegisterd) {
      ULOG(L_MIN, LIBOAMA, kSrc, "lib(%s): invalid mRegSt(%s)", mLib(), alUtilRegSt2Str(mRegSt));
      return oaRtnInvalidState;
    }
    const OaMsgBdSvc code = pMsg->mBody.mAmSvcCode;
    // An unknown code is logged but still returns oaRtnSuccess, with mSvcSt unchanged and no
    // notification.
    if (code != oaMsgBdSvcOut && code != oaMsgBdSvcIn) {
      ULOG(L_MIN, LIBOAMA, kSrc, "lib(%s): invalid service-code(%d)", mLib(), static_cast<int>(code));
      return t.end(oaRtnSuccess);
    }
    mSetSvcSt(code == oaMsgBdSvcIn ? alSvcStIn : alSvcStOut);
    mNotify(alNtfySvcSt);
    return t.end(oaRtnSuccess);
  }
  ULOG(L_DEB2, LIBOAMA, kSrc, "lib(%s): invalid msgtype(%d)", mLib(), static_cast<int>(type));
  return oaRtnInvalidParm;
}
