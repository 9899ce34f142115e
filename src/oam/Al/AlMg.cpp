/*
 * Runs the agent manager, which routes messages between the agent libraries, the transfer layer
 * and the application. AlMg owns a dispatcher (AlMgDsb), a transfer layer (AlMgTrs), and one
 * AlMgLib record per library enabled in the mask; each record links a transfer entity, a
 * registration handler and the library object that alMgInitLib creates. Incoming packs are
 * checked, split into messages and routed by destination module: requests go to the library's
 * RecvMsg, registration and service messages to its AlMgReg. Every library answers through
 * sLibNtfyCb, which sends messages through the library's transfer entity and passes any other
 * notification to the application. All libraries build their outgoing messages in the transfer
 * layer's one mComMsg.
 */
#include "AlMg.h"

#include <cstring>
#include <new>

#include "AlEvt.h"
#include "AlMgReg.h"
#include "AlMsr.h"
#include "AlUtil.h"
#include "OaTrace.h"
#include "OaUtil.h"

namespace {

constexpr const char* kSrc = "AlMg";

class Trace : public OaFnTrace {
 public:
  explicit Trace(const char* fn) : OaFnTrace(kSrc, fn) {}
};

// A library counts as enabled only when its mask bit is set and its record exists; mLibMask stays
// 0 until AlMg's constructor succeeds, so before that nothing is enabled.
bool sEnabled(const AlMg* mg, int lib) { return (mg->mLibMask & g_LibMask[lib]) != 0 && mg->mLibMnt[lib] != nullptr; }

// The transfer's hand-over of a finished pack: the dispatcher's mAppNtfy.
OaRtn sTrsHandOver(OalLib lib, AlNtfy ntfy, AlNtfyParm* parm, void* user) {
  return static_cast<AlMgDsb*>(user)->mAppNtfy(lib, ntfy, parm);
}

// The library kinds' receive, report and end functions on an untyped object.
OaRtn sRecv(OalLib lib, AlLibEntity e, OaBlkPhy* src, OaMsgFmt* msg) {
  switch (lib) {
    case oalLib_Event: return alEvtRecvMsg(static_cast<AlEvt*>(e), src, msg);
    case oalLib_Msrmt: return alMsrRecvMsg(static_cast<AlMsr*>(e), src, msg);
    case oalLib_Conf: return alCfgRecvMsg(static_cast<AlCfg*>(e), src, msg);
    case oalLib_Rscmt: return alRscRecvMsg(static_cast<AlRsc*>(e), src, msg);
    case oalLib_Trace: return alTrcRecvMsg(static_cast<AlTrc*>(e), src, msg);
    case oalLib_Test: return alTstRecvMsg(static_cast<AlTst*>(e), src, msg);
    default: return oaRtnInvalidParm;
  }
}

OaRtn sReport(OalLib lib, AlLibEntity e, OalRes* res, OalPriLvl pri) {
  switch (lib) {
    case oalLib_Event: return alEvtReport(static_cast<AlEvt*>(e), res, pri);
    case oalLib_Msrmt: return alMsrReport(static_cast<AlMsr*>(e), res, pri);
    case oalLib_Conf: return alCfgReport(static_cast<AlCfg*>(e), res, pri);
    case oalLib_Rscmt: return alRscReport(static_cast<AlRsc*>(e), res, pri);
    case oalLib_Trace: return alTrcReport(static_cast<AlTrc*>(e), res, pri);
    case oalLib_Test: return alTstReport(static_cast<AlTst*>(e), res, pri);
    default: return oaRtnInvalidParm;
  }
}

OaRtn sEnd(OalLib lib, AlLibEntity e) {
  switch (lib) {
    case oalLib_Event: return alEvtTerm(static_cast<AlEvt*>(e));
    case oalLib_Msrmt: return alMsrTerm(static_cast<AlMsr*>(e));
    case oalLib_Conf: return alCfgTerm(static_cast<AlCfg*>(e));
    case oalLib_Rscmt: return alRscTerm(static_cast<AlRsc*>(e));
    case oalLib_Trace: return alTrcTerm(static_cast<AlTrc*>(e));
    case oalLib_Test: return alTstTerm(static_cast<AlTst*>(e));
    default: return oaRtnInvalidParm;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Dispatcher.

AlMgDsb::AlMgDsb(AlMg* pMg, const AlNtfyCbInfo* pNtfyCb, OaRtn* pRetCode)
    : mIsValid(uFalse), mMg(nullptr), mNtfyCb{nullptr, nullptr} {
  OaRtn rtn = oaRtnSuccess;
  if (pMg == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pMg=null)");
    rtn = oaRtnInvalidParm;
  } else if (pNtfyCb == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pNtfyCb=null)");
    rtn = oaRtnInvalidParm;
  } else {
    mMg = pMg;
    mNtfyCb = *pNtfyCb;
    mIsValid = uTrue;
  }
  if (pRetCode != nullptr) *pRetCode = rtn;
}

OaRtn AlMgDsb::mAppNtfy(OalLib lib, AlNtfy ntfy, AlNtfyParm* parm) {
  ULOG(L_DEB0, LIBOAMA, kSrc, "lib(%s) ntfy type:%s", alUtilLibType2Str(lib), alUtilNtfyType2Str(ntfy));
  // With no application callback, every notification fails with oaRtnFail.
  if (mNtfyCb.mCb == nullptr) return oaRtnFail;
  return mNtfyCb.mCb(lib, ntfy, parm, mNtfyCb.mUserPtr);
}

// Every library's callback: userPtr is the dispatcher set in alMgInitLib. Only send requests go to
// the transfer layer; any other notification goes to the application.
OaRtn AlMgDsb::sLibNtfyCb(OalLib lib, AlNtfy ntfy, AlNtfyParm* parm, void* userPtr) {
  AlMgDsb* d = static_cast<AlMgDsb*>(userPtr);
  if (ntfy != alNtfySndMgMsg) return d->mAppNtfy(lib, ntfy, parm);
  ULOG(L_DEB0, LIBOAMA, kSrc, "lib(%s) msg type:%s", alUtilLibType2Str(lib),
       oaUtilMsgType2Str(parm->mSndMgMsg.mMsg->mHeader.mType));
  // A library that is out of range or not enabled gets oaRtnNotExist, and its message is left
  // unstamped and unsent.
  if (lib < 0 || lib >= oalLib_Max || !sEnabled(d->mMg, lib)) return oaRtnNotExist;
  // Before sending, the source block becomes this block and the destination becomes the library's
  // transfer entity's block.
  alUtilModifyMsg(d->mMg, lib, parm->mSndMgMsg.mMsg);
  return d->mMg->mLibMnt[lib]->mTrsMnt->mSendMsg(parm->mSndMgMsg.mMsg, parm->mSndMgMsg.mPriLvl);
}

OaRtn AlMgDsb::mSendMsg2Lib(OalLib lib, OaBlkPhy* pSrc, OaMsgFmt* pMsg, xui32 msgLen) {
  if (lib < 0 || lib >= oalLib_Max) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(libType:%d)", static_cast<int>(lib));
    return oaRtnInvalidParm;
  }
  // The record follows the 24-byte body head and must end inside the body.
  const xui32 body = msgLen - OA_MSG_HEAD_LEN;
  if (body < OA_MSG_BD_AM_REQ_HEAD_LEN || pMsg->mBody.mAmReq.mRptFmt.mLen > body - OA_MSG_BD_AM_REQ_HEAD_LEN) {
    // A body shorter than the head logs a record length of 0, since the length field cannot be
    // counted as read.
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid request body(bodySize:%u, rptLen:%u)", body,
         body < OA_MSG_BD_AM_REQ_HEAD_LEN ? 0u : pMsg->mBody.mAmReq.mRptFmt.mLen);
    return oaRtnInvalidParm;
  }
  // The record's address is written into the message so that AlReqLib::mRecvMsg can check that it
  // lies inside the body.
  pMsg->mBody.mAmReq.mRptFmt.mData = reinterpret_cast<uintptr_t>(pMsg->mBody.mBuff + OA_MSG_BD_AM_REQ_HEAD_LEN);
  return sRecv(lib, mMg->mLibMnt[lib]->mEntity, pSrc, pMsg);
}

OaRtn AlMgDsb::mDsbMsg(OaBlkPhy* pSrc, OaMsgFmt* pMsg, xui32 msgLen) {
  const OaModId mod = pMsg->mHeader.mDstId.mMod;
  // Only destination modules with the 0x100 bit set are looked up; any other module, or one the
  // lookup does not know, is refused.
  const OalLib lib = (mod & 0x100) != 0 ? alUtilGetLibType(mod) : oalLib_Max;
  if (lib == oalLib_Max) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid id(mDstId.mMod:%s)", oaUtilModId2Str(mod));
    return oaRtnInvalidParm;
  }
  ULOG(L_DEB0, LIBOAMA, kSrc, "msg type:%s", oaUtilMsgType2Str(pMsg->mHeader.mType));
  const OaMsgType type = pMsg->mHeader.mType;
  // Message types not listed are dropped, yet still reported as success.
  if (type != oaMsgTypeAlRegister && type != oaMsgTypeAlUnregister && type != oaMsgTypeAlService &&
      type != oaMsgTypeRequest)
    return oaRtnSuccess;
  if (!sEnabled(mMg, lib)) return oaRtnNotExist;
  if (type == oaMsgTypeRequest) return mSendMsg2Lib(lib, pSrc, pMsg, msgLen);
  // Registration and service messages need at least one xi32 of body before the registration
  // handler reads it.
  if (msgLen < OA_MSG_HEAD_LEN + sizeof(xi32)) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid msg body(bodySize:%u)", msgLen - OA_MSG_HEAD_LEN);
    return oaRtnInvalidParm;
  }
  return mMg->mLibMnt[lib]->mRegMnt->mRecvMsg(pMsg);
}

OaRtn AlMgDsb::mRecvMsg(OaBlkPhy* pSrc, uint8_t* pBuff, xui32 buffLen) {
  Trace t("mRecvMsg");
  if (pBuff == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pBuff=null)");
    return oaRtnInvalidParm;
  }
  if (buffLen < OA_MSG_PACK_HEAD_LEN) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invlaid parameter(buffLen:%d)", static_cast<int>(buffLen));
    return oaRtnInvalidParm;
  }
  OaMsgPackHeader ph;
  // The header is copied out so that it is read whatever the buffer's alignment.
  memcpy(&ph, pBuff, sizeof(ph));
  if (ph.mMsgNum == 0) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid msg count(0)");
    return oaRtnInvalidParm;
  }
  oaUtilPrintMsgPack(&ph);
  // The sum is widened to 64 bits so a huge mMsgSize cannot wrap; the pack must be exactly its
  // stated size plus the pack head.
  if (static_cast<uint64_t>(ph.mMsgSize) + OA_MSG_PACK_HEAD_LEN != buffLen) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid msg size(pack:%d!=recv:%d)", static_cast<int>(ph.mMsgSize),
         static_cast<int>(buffLen - OA_MSG_PACK_HEAD_LEN));
    return oaRtnInvalidParm;
  }
  // Messages are routed where they lie; one that does not sit on its
  // alignment is routed from an aligned copy.
  static OaMsgFmt* sAligned = new (std::nothrow) OaMsgFmt;
  // Each message is routed in turn and its result is dropped; the call succeeds once the pack head
  // checks pass, whatever happens to single messages.
  alUtilWalkPack(pBuff, buffLen, [&](const OaMsgHeader& h, const uint8_t* bytes, xui32 msgLen) {
    // An oversized message is skipped and the walk goes on with the next one.
    if (h.mBodySize > OA_MSG_BODY_MAX) {
      ULOG(L_MIN, LIBOAMA, kSrc, "invalid msg body(bodySize:%u)", h.mBodySize);
      return;
    }
    OaMsgFmt* msg = reinterpret_cast<OaMsgFmt*>(const_cast<uint8_t*>(bytes));
    // If alignof(OaMsgFmt) were 8, a message starting 4 bytes past an 8-byte boundary would be
    // copied first.
    if (reinterpret_cast<uintptr_t>(bytes) % alignof(OaMsgFmt) != 0) {
      if (sAligned == nullptr) return;
      // Each misaligned message overwrites the shared copy, so nothing routed from it may keep a
      // pointer past mDsbMsg.
      memcpy(sAligned, bytes, msgLen);
      msg = sAligned;
    }
    oaUtilPrintMsgFmt(msg, uTrue, msgLen);
    mDsbMsg(pSrc, msg, msgLen);
  });
  return t.end(oaRtnSuccess);
}

OaRtn AlMgDsb::mRecvConnSt(OaBlkPhy* pDmId, AlConnSt connSt) {
  Trace t("mRecvConnSt");
  OaRtn rtn = oaRtnSuccess;
  for (int lib = 0; lib < oalLib_Max; ++lib) {
    if (!sEnabled(mMg, lib)) continue;
    AlMgLib* l = mMg->mLibMnt[lib];
    ULOG(L_DEB2, LIBOAMA, kSrc, "lib(%s): dmId(0x%08x) == connId(0x%08x)", alUtilLibType2Str(static_cast<OalLib>(lib)),
         l->mTrsMnt->mDmId.mValue, pDmId->mValue);
    // Every enabled library on that transfer entity gets the state; the result returned is the
    // last match's, or success when none matches.
    if (l->mTrsMnt->mDmId.mValue == pDmId->mValue) rtn = l->mRegMnt->mRecvConnSt(connSt);
  }
  return t.end(rtn);
}

// ---------------------------------------------------------------------------
// Library records and the manager.

AlMgLib::AlMgLib(AlMg* pMg, OalLib type, AlMgTrsEntity* pTrsEntity, OaRtn* pRetCode)
    : mIsValid(uFalse), mMg(nullptr), mEntity(nullptr), mType(type), mTrsMnt(nullptr), mRegMnt(nullptr) {
  OaRtn rtn = oaRtnSuccess;
  if (pMg == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pMg=null)");
    rtn = oaRtnInvalidParm;
  } else if (pTrsEntity == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pTrsEntity=null)");
    rtn = oaRtnInvalidParm;
  } else {
    mMg = pMg;
    mTrsMnt = pTrsEntity;
    OaRtn made = oaRtnAllocErr;
    mRegMnt = new (std::nothrow) AlMgReg(this, &made);
    if (mRegMnt == nullptr || mRegMnt->mIsValid != uTrue) {
      ULOG(L_MIN, LIBOAMA, kSrc, "lib(%s): create RegMnt fail(%d)", alUtilLibType2Str(type), static_cast<int>(made));
      rtn = oaRtnAllocErr;
    } else {
      mIsValid = uTrue;
    }
  }
  if (pRetCode != nullptr) *pRetCode = rtn;
}

AlMgLib::~AlMgLib() { delete mRegMnt; }

AlMg::AlMg(const AlInitOpt* pOpt, OaRtn* pRetCode)
    : mIsValid(uFalse),
      mLibMask(0),
      mMyBlkPhy{},
      mBk(nullptr),
      mShmInfo{},
      mTrsMnt(nullptr),
      mLibMnt{},
      mDsbMnt(nullptr),
      mStatTableInfo(nullptr) {
  Trace t("AlMg");
  OaRtn rtn = oaRtnSuccess;
  // A failed step records its result and returns, leaving what was already built in the members
  // for the destructor; mIsValid stays uFalse.
  auto fail = [&](OaRtn r) {
    rtn = r;
    if (pRetCode != nullptr) *pRetCode = rtn;
  };
  if (pOpt == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pOpt=null)");
    fail(oaRtnInvalidParm);
    return;
  }
  ULOG(L_INFO, LIBOAMA, kSrc, "- mBk:%p", static_cast<void*>(pOpt->mBk));
  ULOG(L_INFO, LIBOAMA, kSrc, "- mBlkInfo:%s", alUtilBlkInfo2Str(&pOpt->mBlkInfo));
  ULOG(L_INFO, LIBOAMA, kSrc, "- mLibMask:0x%x", pOpt->mLibMask);
  ULOG(L_INFO, LIBOAMA, kSrc, "- mDmList.mDmInfoNum:%d", static_cast<int>(pOpt->mDmList.mDmInfoNum));
  OaRtn part = oaRtnAllocErr;
  // The dispatcher comes first because the transfer layer is handed a hand-over bound to it.
  mDsbMnt = new (std::nothrow) AlMgDsb(this, &pOpt->mNtfyCb, &part);
  if (mDsbMnt == nullptr || mDsbMnt->mIsValid != uTrue) {
    ULOG(L_MIN, LIBOAMA, kSrc, "create DsbMnt fail(%d)", static_cast<int>(part));
    fail(oaRtnAllocErr);
    return;
  }
  part = oaRtnAllocErr;
  mTrsMnt = new (std::nothrow) AlMgTrs(this, {sTrsHandOver, mDsbMnt}, &pOpt->mAppTx, &pOpt->mDmList, &part);
  if (mTrsMnt == nullptr || mTrsMnt->mIsValid != uTrue) {
    ULOG(L_MIN, LIBOAMA, kSrc, "create TrsMnt fail(%d)", static_cast<int>(part));
    fail(oaRtnAllocErr);
    return;
  }
  mStatTableInfo = pOpt->mStatTableInfo;
  for (int lib = 0; lib < oalLib_Max; ++lib) {
    if ((pOpt->mLibMask & g_LibMask[lib]) == 0) continue;
    const OalLib l = static_cast<OalLib>(lib);
    // Every enabled library needs a transfer entity for its dm id; without one construction stops
    // with oaRtnNotExist.
    AlMgTrsEntity* trs = mTrsMnt->mGetTrsEntity(&pOpt->mLibInfo[lib].mDmId);
    if (trs == nullptr) {
      ULOG(L_MIN, LIBOAMA, kSrc, "not found TrsEntity(lib:%s, dmId:%s)", alUtilLibType2Str(l),
           alUtilDmId2Str(&pOpt->mLibInfo[lib].mDmId));
      fail(oaRtnNotExist);
      return;
    }
    part = oaRtnAllocErr;
    mLibMnt[lib] = new (std::nothrow) AlMgLib(this, l, trs, &part);
    if (mLibMnt[lib] == nullptr || mLibMnt[lib]->mIsValid != uTrue) {
      ULOG(L_MIN, LIBOAMA, kSrc, "create LibMnt(%s) fail(%d)", alUtilLibType2Str(l), static_cast<int>(part));
      fail(oaRtnAllocErr);
      return;
    }
  }
  OaIfBlkInfo me;
  memset(&me, 0, sizeof(me));
  // A null block name becomes an empty one.
  snprintf(me.mName, sizeof(me.mName), "%s", pOpt->mBlkInfo.mName != nullptr ? pOpt->mBlkInfo.mName : "");
  me.mInstId = pOpt->mBlkInfo.mInstId;
  if (oaUtilBlkInfo2BlkPhy(&me, &mMyBlkPhy, 255, 0) != oaRtnSuccess) {
    ULOG(L_MIN, LIBOAMA, kSrc, "get my-blkid fail");
    fail(oaRtnFail);
    return;
  }
  bkTTmInit(pOpt->mBk, TTM_100Msec);
  mShmInfo = pOpt->mShmInfo;
  mBk = pOpt->mBk;
  // The mask is stored only at the end, so sEnabled is false for every library until construction
  // has fully succeeded.
  mLibMask = pOpt->mLibMask;
  mIsValid = uTrue;
  if (pRetCode != nullptr) *pRetCode = oaRtnSuccess;
  t.end(0);
}

// The library records go before the transfer layer and dispatcher; their library objects are not
// ended here, so alMgTerm and alMgInit end them before deleting.
AlMg::~AlMg() {
  for (AlMgLib*& l : mLibMnt) {
    delete l;
    l = nullptr;
  }
  delete mTrsMnt;
  mTrsMnt = nullptr;
  delete mDsbMnt;
  mDsbMnt = nullptr;
}

// ---------------------------------------------------------------------------
// Functions.

OaRtn alMgInitLib(AlMg* pMg, OalLib lib) {
  Trace t("alMgInitLib");
  if (pMg == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pMg=null)");
    return oaRtnInvalidParm;
  }
  if (lib < 0 || lib >= oalLib_Max || pMg->mLibMnt[lib] == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(libType:%d)", static_cast<int>(lib));
    return oaRtnInvalidParm;
  }
  AlMgLib* rec = pMg->mLibMnt[lib];
  OaMsgFmt* buf = &pMg->mTrsMnt->mComMsg;
  AlMgInfo info{};
  info.mBk = pMg->mBk;
  // The dispatcher is the user pointer, so every library notification arrives at sLibNtfyCb.
  info.mCbInfo = {AlMgDsb::sLibNtfyCb, pMg->mDsbMnt};
  // All libraries share this one buffer, the transfer layer's mComMsg.
  info.mComMsg = buf;
  info.mBlkInfo = pMg->mMyBlkPhy;
  info.mShmInfo = pMg->mShmInfo;
  info.mSvcSt = &rec->mRegMnt->mSvcSt;
  OaRtn rtn = oaRtnFail;
  switch (lib) {
    case oalLib_Event:
      rtn = alEvtInit(&info, reinterpret_cast<AlEvt**>(&rec->mEntity));
      break;
    case oalLib_Msrmt: {
      int shmKey = 0;
      int semKey = 0;
      // Both keys come from this block's own id and instance.
      rtn = oaUtilGetShmKey(pMg->mMyBlkPhy.u.mBlkId, pMg->mMyBlkPhy.u.mInstId, &shmKey);
      if (rtn != oaRtnSuccess) {
        ULOG(L_MIN, LIBOAMA, kSrc, "oaUtilGetShmKey() is fail");
        return rtn;
      }
      rtn = oaUtilGetSemKey(pMg->mMyBlkPhy.u.mBlkId, pMg->mMyBlkPhy.u.mInstId, &semKey);
      if (rtn != oaRtnSuccess) {
        ULOG(L_MIN, LIBOAMA, kSrc, "oaUtilGetSemKey() is fail");
        return rtn;
      }
      alMsrInit(info.mBk, info.mCbInfo.mCb, info.mCbInfo.mUserPtr, buf, shmKey, semKey, pMg->mStatTableInfo,
                reinterpret_cast<AlMsr**>(&rec->mEntity));
      // For this kind, the result is that of printing the shared memory table.
      rtn = alMsrPrintShmTable(static_cast<AlMsr*>(rec->mEntity));
      break;
    }
    case oalLib_Conf:
      rtn = alCfgInit(info.mBk, info.mCbInfo.mCb, info.mCbInfo.mUserPtr, buf, reinterpret_cast<AlCfg**>(&rec->mEntity));
      break;
    case oalLib_Rscmt:
      rtn = alRscInit(info.mBk, info.mCbInfo.mCb, info.mCbInfo.mUserPtr, buf, reinterpret_cast<AlRsc**>(&rec->mEntity));
      break;
    case oalLib_Trace:
      rtn = alTrcInit(info.mBk, info.mCbInfo.mCb, info.mCbInfo.mUserPtr, buf, reinterpret_cast<AlTrc**>(&rec->mEntity));
      break;
    case oalLib_Test:
      rtn = alTstInit(info.mBk, info.mCbInfo.mCb, info.mCbInfo.mUserPtr, buf, reinterpret_cast<AlTst**>(&rec->mEntity));
      break;
    default: break;
  }
  return t.end(rtn);
}

OaRtn alMgTermLib(AlMg* pMg, OalLib lib) {
  if (pMg == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pMg=null)");
    return oaRtnInvalidParm;
  }
  if (lib < 0 || lib >= oalLib_Max || pMg->mLibMnt[lib] == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(libType:%d)", static_cast<int>(lib));
    return oaRtnInvalidParm;
  }
  AlMgLib* rec = pMg->mLibMnt[lib];
  // mEntity is cleared even when ending fails; the record itself stays until the manager is
  // deleted.
  const OaRtn rtn = sEnd(lib, rec->mEntity);
  rec->mEntity = nullptr;
  return rtn;
}

OaRtn alMgInit(AlInitOpt* pOpt, AlMg** ppNewEntity) {
  Trace t("alMgInit");
  if (pOpt == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pOpt=null)");
    return oaRtnInvalidParm;
  }
  if (ppNewEntity == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(ppNewEntity=null)");
    return oaRtnInvalidParm;
  }
  OaRtn made = oaRtnAllocErr;
  AlMg* mg = new (std::nothrow) AlMg(pOpt, &made);
  if (mg == nullptr || mg->mIsValid != uTrue) {
    ULOG(L_MIN, LIBOAMA, kSrc, "create AlMg fail(%d)", static_cast<int>(made));
    // Nothing of a manager that could not be built is handed out or kept.
    delete mg;
    // An invalid-parameter or success result from a manager that still could not be built becomes
    // oaRtnAllocErr; oaRtnNotExist and oaRtnFail pass through, so a missing transfer entity
    // reports oaRtnNotExist.
    return made == oaRtnSuccess || made == oaRtnInvalidParm ? oaRtnAllocErr : made;
  }
  int started = 0;
  // Libraries start in index order; the first failure ends every started library up to that index,
  // then deletes the manager.
  for (int lib = 0; lib < oalLib_Max; ++lib) {
    if (mg->mLibMnt[lib] == nullptr) continue;
    const OaRtn rtn = alMgInitLib(mg, static_cast<OalLib>(lib));
    if (rtn != oaRtnSuccess) {
      ULOG(L_MIN, LIBOAMA, kSrc, "create lib(%s) fail", alUtilLibType2Str(static_cast<OalLib>(lib)));
      // Libraries started before are ended too: nothing is left behind.
      for (int k = 0; k <= lib; ++k)
        if (mg->mLibMnt[k] != nullptr && mg->mLibMnt[k]->mEntity != nullptr) alMgTermLib(mg, static_cast<OalLib>(k));
      delete mg;
      return rtn;
    }
    ++started;
  }
  // A mask that enables no library is refused, so a returned manager always runs at least one.
  if (started == 0) {
    ULOG(L_MIN, LIBOAMA, kSrc, "no library enabled(mask:0x%x)", pOpt->mLibMask);
    delete mg;
    return oaRtnFail;
  }
  *ppNewEntity = mg;
  return t.end(oaRtnSuccess);
}

OaRtn alMgTerm(AlMg* pMg) {
  Trace t("alMgTerm");
  // A null manager is accepted and reported as success.
  if (pMg == nullptr) return t.end(oaRtnSuccess);
  for (int lib = 0; lib < oalLib_Max; ++lib)
    if (pMg->mLibMnt[lib] != nullptr) alMgTermLib(pMg, static_cast<OalLib>(lib));
  delete pMg;
  return t.end(oaRtnSuccess);
}

OaRtn alMgRecvConnSt(AlMg* pMg, OaBlkPhy* pDmId, AlConnSt connSt) {
  if (pMg == nullptr || pDmId == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(entity=null)");
    return oaRtnInvalidParm;
  }
  ULOG(L_DEB2, LIBOAMA, kSrc, "connst(%s):%s", oaUtilBlkPhy2Str(pDmId), alUtilConnectSt2Str(connSt));
  return pMg->mDsbMnt->mRecvConnSt(pDmId, connSt);
}

OaRtn alMgRecvMsg(AlMg* pMg, OaBlkPhy* pSrc, uint8_t* pBuff, xui32 buffLen) {
  if (pMg == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(entity=null)");
    return oaRtnInvalidParm;
  }
  return pMg->mDsbMnt->mRecvMsg(pSrc, pBuff, buffLen);
}

OaRtn alMgReport(AlMg* pMg, OalLib lib, OalRes* pRes, OalPriLvl priLvl) {
  if (pMg == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(entity=null)");
    return oaRtnInvalidParm;
  }
  // An unknown or disabled library is reported before a null response is checked for.
  if (lib < 0 || lib >= oalLib_Max || !sEnabled(pMg, lib)) {
    ULOG(L_MIN, LIBOAMA, kSrc, "not exist entity");
    return oaRtnNotExist;
  }
  if (pRes == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(pRes=null)");
    return oaRtnInvalidParm;
  }
  return sReport(lib, pMg->mLibMnt[lib]->mEntity, pRes, priLvl);
}

// The library's record must exist: its transfer entity gives the destination block.
OaRtn alUtilMakeMsg(AlMg* pMg, OaMsgType type, OalLib lib, OaModId dstMod, OaMsgFmt* pMsg) {
  pMsg->mHeader.mType = type;
  pMsg->mHeader.mDstId.mBlk = pMg->mLibMnt[lib]->mTrsMnt->mDmId;
  pMsg->mHeader.mDstId.mMod = dstMod;
  pMsg->mHeader.mSrcId.mBlk = pMg->mMyBlkPhy;
  pMsg->mHeader.mSrcId.mMod = alUtilGetModId(lib);
  return oaRtnSuccess;
}

OaRtn alUtilModifyMsg(AlMg* pMg, OalLib lib, OaMsgFmt* pMsg) {
  pMsg->mHeader.mSrcId.mBlk = pMg->mMyBlkPhy;
  pMsg->mHeader.mDstId.mBlk = pMg->mLibMnt[lib]->mTrsMnt->mDmId;
  return oaRtnSuccess;
}
