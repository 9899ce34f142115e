// The request-handling library family: construction, the receive and report
// paths, the id list, and the four functions of each member.
#include "AlLib.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "AlMsgCodec.h"
#include "AlMsr.h"
#include "OaTrace.h"
#include "OaUtil.h"

namespace {

// Every method below opens one of these traces and returns through t.end(x), which hands back the
// x it is given; paths that return early skip t.end.
typedef OaFnTrace Trace;

}  // namespace

// The three arguments are checked in order and the first null one wins; the id list is built only
// once all three pass, so a failed check leaves every pointer null and mIsValid uFalse.
template <class Tr>
AlReqLib<Tr>::AlReqLib(BkWorld* pBk, AlNotifyCb ntfyCb, AlUserPtr userPtr, OaMsgFmt* pComMsg, OaRtn* pRetCode)
    : mBk(nullptr), mIsValid(uFalse), mCbInfo{nullptr, nullptr}, mComMsg(nullptr), mIdList(nullptr) {
  Trace t(Tr::kName, Tr::kName);
  OaRtn rtn = oaRtnInvalidParm;
  if (pBk == nullptr) {
    ULOG(L_MIN, LIBOAMA, Tr::kName, "invalid parameter(pBk=null)");
  } else if (ntfyCb == nullptr) {
    ULOG(L_MIN, LIBOAMA, Tr::kName, "invalid parameter(ntfyCb=null)");
  } else if (pComMsg == nullptr) {
    ULOG(L_MIN, LIBOAMA, Tr::kName, "invalid parameter(pComMsg=null)");
  } else {
    mIdList = new (std::nothrow) IdList(kIdListSize, kIdListGrow, nullptr, nullptr, nullptr, uFalse);
    // A list that was built but reports itself invalid stays in mIdList, so the destructor still
    // frees it when the caller deletes this object.
    if (mIdList == nullptr || mIdList->mIsValid != uTrue) {
      ULOG(L_MIN, LIBOAMA, Tr::kName, "create IdList fail");
      rtn = oaRtnAllocErr;
    } else {
      mBk = pBk;
      mCbInfo.mCb = ntfyCb;
      mCbInfo.mUserPtr = userPtr;
      mComMsg = pComMsg;
      mIsValid = uTrue;
      rtn = oaRtnSuccess;
    }
  }
  // The result is written only when the caller asked for it; the caller also has mIsValid to tell
  // success from failure.
  if (pRetCode != nullptr) *pRetCode = rtn;
  t.end(0);
}

template <class Tr>
AlReqLib<Tr>::~AlReqLib() {
  delete mIdList;
  mIdList = nullptr;
}

template <class Tr>
OaRtn AlReqLib<Tr>::mSetId(xui32 reqId, xui32* pGetId) {
  Trace t(Tr::kName, "mSetId");
  AlReqIdInfo info{reqId};
  xui32 idx = 0;
  // The slot index that mSet reports becomes the local id; a null return means no slot could be
  // taken.
  if (mIdList->mSet(&info, nullptr, &idx) == nullptr) {
    ULOG(L_DEB2, LIBOAMA, Tr::kName, "get id fail");
    return oaRtnFail;
  }
  if (pGetId != nullptr) *pGetId = idx;
  return t.end(oaRtnSuccess);
}

template <class Tr>
AlReqIdInfo* AlReqLib<Tr>::mGetId(xui32 id) {
  Trace t(Tr::kName, "mGetId");
  AlReqIdInfo* info = nullptr;
  // On failure the null is returned without t.end, so only found ids are traced on the way out.
  if (mIdList->mFind(id, &info, nullptr) != uTrue) {
    ULOG(L_DEB2, LIBOAMA, Tr::kName, "invalid id(%d)", static_cast<int>(id));
    return nullptr;
  }
  return t.end(info);
}

template <class Tr>
OaRtn AlReqLib<Tr>::mClearId(xui32 id) {
  Trace t(Tr::kName, "mClearId");
  // The list's own reason for a failed reset is not logged here; callers only see oaRtnFail.
  if (mIdList->mReset(id) != uTrue) return oaRtnFail;
  return t.end(oaRtnSuccess);
}

template <class Tr>
OaRtn AlReqLib<Tr>::mRecvMsg(OaBlkPhy* pDmId, OaMsgFmt* pMsg) {
  Trace t(Tr::kName, "mRecvMsg");
  (void)pDmId;
  // Only requests are decoded; any other type is refused before any id is touched.
  if (pMsg->mHeader.mType != oaMsgTypeRequest) {
    ULOG(L_DEB2, LIBOAMA, Tr::kName, "invalid msgtype(%s)", oaUtilMsgType2Str(pMsg->mHeader.mType));
    return oaRtnInvalidParm;
  }
  const OaMsgBdAmReq& body = pMsg->mBody.mAmReq;
  // The dispatcher aims mData inside the received body; a record that is
  // not there, or runs past the body, is never read.
  const uintptr_t data = static_cast<uintptr_t>(body.mRptFmt.mData);
  // The record must start at or after the body head and fit in what remains of the body. The
  // length is compared with end - data rather than adding it to data, so a huge mLen cannot wrap
  // the sum: with data at first + 10, any mLen above end - first - 10 is refused.
  const uintptr_t first = reinterpret_cast<uintptr_t>(pMsg->mBody.mBuff) + OA_MSG_BD_AM_REQ_HEAD_LEN;
  const uintptr_t end = reinterpret_cast<uintptr_t>(pMsg->mBody.mBuff) + OA_MSG_BODY_MAX;
  if (data < first || data > end || body.mRptFmt.mLen > end - data) {
    ULOG(L_DEB2, LIBOAMA, Tr::kName, "decode fail(%s)", oaUtilOaRtn2Str(oaRtnInvalidParm));
    return oaRtnInvalidParm;
  }
  // The request lives only for the notification; the application copies
  // what it keeps.
  OalReq req;
  // Fields the decoder does not fill are zero when the application reads them.
  memset(static_cast<void*>(&req), 0, sizeof(req));
  OaRtn rtn = alMsgDecode(reinterpret_cast<uint8_t*>(data), body.mRptFmt.mLen, Tr::sReq(&req));
  if (rtn != oaRtnSuccess) {
    ULOG(L_DEB2, LIBOAMA, Tr::kName, "decode fail(%s)", oaUtilOaRtn2Str(rtn));
    return rtn;
  }
  xui32 id = 0;
  // The id is taken only after a successful decode, so a bad record never holds a slot.
  if (mSetId(body.mId, &id) != oaRtnSuccess) {
    ULOG(L_DEB2, LIBOAMA, Tr::kName, "set id fail(%s)", oaUtilOaRtn2Str(oaRtnFail));
    return oaRtnFail;
  }
  // The application sees the local id, not the manager's; it must answer with that value for
  // mReport to find the request.
  req.mId = id;
  req.mReserved = body.mReserved;
  AlNtfyParm parm;
  memset(static_cast<void*>(&parm), 0, sizeof(parm));
  parm.mReqRpt = &req;
  // Whatever the callback returns, the id stays taken until a last response releases it.
  return t.end(mCbInfo.mCb(Tr::kLib, alNtfyReqRpt, &parm, mCbInfo.mUserPtr));
}

template <class Tr>
OaRtn AlReqLib<Tr>::mReport(OalRes* pResInfo, OalPriLvl priLvl) {
  Trace t(Tr::kName, "mReport");
  // Only an AlTrc protocol trace report counts as unsolicited; it skips the id lookup and never
  // releases an id.
  const bool unsolicited = Tr::sIsUnsolicited(pResInfo);
  AlReqIdInfo* info = nullptr;
  if (!unsolicited) {
    info = mGetId(pResInfo->mId);
    if (info == nullptr) {
      ULOG(L_DEB2, LIBOAMA, Tr::kName, "invalid id(%d)", static_cast<int>(pResInfo->mId));
      return oaRtnInvalidParm;
    }
  }
  OaMsgBdAmRes& body = mComMsg->mBody.mAmRes;
  // len goes in as the room after the body head and comes back from the encoder as the bytes it
  // wrote.
  xui32 len = OA_MSG_BD_AM_RES_ROOM;
  body.mRptFmt.mLen = len;
  OaRtn rtn = alMsgEncode(Tr::sRes(pResInfo), mComMsg->mBody.mBuff + OA_MSG_BD_AM_RES_HEAD_LEN, &len);
  if (rtn != oaRtnSuccess) {
    ULOG(L_DEB2, LIBOAMA, Tr::kName, "encode fail(%s)", oaUtilOaRtn2Str(rtn));
    return rtn;
  }
  body.mRptFmt.mLen = len;
  if (unsolicited) ULOG(L_DEB2, LIBOAMA, Tr::kName, "msgHeader");
  mComMsg->mHeader.mType = oaMsgTypeResponse;
  mComMsg->mHeader.mDstId.mMod = Tr::kMgrMod;
  mComMsg->mHeader.mSrcId.mMod = Tr::kAgentMod;
  // A record of n bytes gives a body of n + OA_MSG_BD_AM_RES_HEAD_LEN; the receiver takes the
  // record from just after that head.
  mComMsg->mHeader.mBodySize = len + OA_MSG_BD_AM_RES_HEAD_LEN;
  if (unsolicited) ULOG(L_DEB2, LIBOAMA, Tr::kName, "msgBody");
  // No id stands behind an unsolicited report: it carries what the
  // application gave (the trace report helpers give 0).
  body.mId = info != nullptr ? info->mReqId : pResInfo->mId;
  body.mReserved = pResInfo->mReserved;
  body.mIsLast = pResInfo->mIsLast;
  // A reference means nothing to the receiver; never send an address.
  body.mRptFmt.mData = 0;
  if (unsolicited) ULOG(L_DEB2, LIBOAMA, Tr::kName, "callback");
  AlNtfyParm parm;
  memset(static_cast<void*>(&parm), 0, sizeof(parm));
  parm.mSndMgMsg.mMsg = mComMsg;
  parm.mSndMgMsg.mPriLvl = priLvl;
  // Both values are read before the callback, so the release below follows the response that was
  // handed on, whatever the callback does meanwhile.
  const xui32 localId = pResInfo->mId;
  const Boolean isLast = pResInfo->mIsLast;
  rtn = mCbInfo.mCb(Tr::kLib, alNtfySndMgMsg, &parm, mCbInfo.mUserPtr);
  // A failed release only leaves its reason in errorData.
  if (!unsolicited && isLast == uTrue) mClearId(localId);
  return t.end(rtn);
}

// The method bodies exist only in this file, so each member needs its instantiation here; a new
// member needs its own line.
template class AlReqLib<AlTrcTraits>;
template class AlReqLib<AlTstTraits>;
template class AlReqLib<AlCfgTraits>;
template class AlReqLib<AlRscTraits>;
template class AlReqLib<AlMsrTraits>;

// ---------------------------------------------------------------------------
// The functions of the members: argument checks in front of the methods.

namespace allib {

// On failure the object is freed whether new failed or the constructor refused, and the caller
// always gets oaRtnAllocErr; the log shows the constructor's own reason when there was an object.
template <class L>
OaRtn init(L* made, const char* name, OaRtn built, L** ppNewEntity) {
  if (made == nullptr || made->mIsValid != uTrue) {
    ULOG(L_MIN, LIBOAMA, name, "create %s fail(%s)", name, oaUtilOaRtn2Str(made == nullptr ? oaRtnAllocErr : built));
    delete made;
    return oaRtnAllocErr;
  }
  *ppNewEntity = made;
  return oaRtnSuccess;
}

// The arguments are checked in order, first failure wins, before the library method runs.
template <class Lib>
OaRtn recvMsg(Lib* pEntity, OaBlkPhy* pDmId, OaMsgFmt* pMsg, const char* name, const char* fn) {
  Trace t(name, fn);
  if (pEntity == nullptr) {
    ULOG(L_MIN, LIBOAMA, name, "invalid parameter(pEntity=null)");
    return oaRtnInvalidParm;
  }
  if (pDmId == nullptr) {
    ULOG(L_MIN, LIBOAMA, name, "invalid parameter(pDmId=null)");
    return oaRtnInvalidParm;
  }
  if (pMsg == nullptr) {
    ULOG(L_MIN, LIBOAMA, name, "invalid parameter(pMsg=null)");
    return oaRtnInvalidParm;
  }
  return t.end(pEntity->mRecvMsg(pDmId, pMsg));
}

template <class Lib>
OaRtn report(Lib* pEntity, OalRes* pResInfo, OalPriLvl priLvl, const char* name, const char* fn) {
  Trace t(name, fn);
  if (pEntity == nullptr) {
    ULOG(L_MIN, LIBOAMA, name, "invalid parameter(pEntity=null)");
    return oaRtnInvalidParm;
  }
  if (pResInfo == nullptr) {
    ULOG(L_MIN, LIBOAMA, name, "invalid parameter(pResInfo=null)");
    return oaRtnInvalidParm;
  }
  return t.end(pEntity->mReport(pResInfo, priLvl));
}

// Deleting the object runs ~AlReqLib, which frees the id list; open requests go with it without
// any notice.
template <class Lib>
OaRtn term(Lib* pEntity, const char* name, const char* fn) {
  Trace t(name, fn);
  if (pEntity == nullptr) {
    ULOG(L_MIN, LIBOAMA, name, "invalid parameter(pEntity=null)");
    return oaRtnInvalidParm;
  }
  delete pEntity;
  return t.end(oaRtnSuccess);
}

template <class Lib>
OaRtn create(BkWorld* pBk, AlNotifyCb ntfyCb, AlUserPtr userPtr, OaMsgFmt* pMsg, Lib** ppNewEntity,
             const char* name, const char* fn) {
  Trace t(name, fn);
  OaRtn built = oaRtnAllocErr;
  // built stays oaRtnAllocErr when new itself fails, since the constructor never ran to overwrite
  // it.
  Lib* made = new (std::nothrow) Lib(pBk, ntfyCb, userPtr, pMsg, &built);
  OaRtn rtn = init(made, name, built, ppNewEntity);
  return rtn == oaRtnSuccess ? t.end(rtn) : rtn;
}

}  // namespace allib

// Each use stamps out Init, RecvMsg, Report and Term for one member, naming it for the logs;
// AL_LIB_FUNCTIONS(AlTrc, alTrc) gives alTrcInit logging under "AlTrc" with trace name
// "alTrcInit".
#define AL_LIB_FUNCTIONS(Lib, pfx)                                                                       \
  OaRtn pfx##Init(BkWorld* pBk, AlNotifyCb ntfyCb, AlUserPtr userPtr, OaMsgFmt* pMsg, Lib** ppNewEntity) { \
    return allib::create(pBk, ntfyCb, userPtr, pMsg, ppNewEntity, #Lib, #pfx "Init");                     \
  }                                                                                                        \
  OaRtn pfx##RecvMsg(Lib* pEntity, OaBlkPhy* pDmId, OaMsgFmt* pMsg) {                                      \
    return allib::recvMsg(pEntity, pDmId, pMsg, #Lib, #pfx "RecvMsg");                                     \
  }                                                                                                        \
  OaRtn pfx##Report(Lib* pEntity, OalRes* pResInfo, OalPriLvl priLvl) {                                    \
    return allib::report(pEntity, pResInfo, priLvl, #Lib, #pfx "Report");                                  \
  }                                                                                                        \
  OaRtn pfx##Term(Lib* pEntity) { return allib::term(pEntity, #Lib, #pfx "Term"); }

// AlMsr is left out because its Init also sets up the statistics segment; its other three
// functions are written out below.
AL_LIB_FUNCTIONS(AlTrc, alTrc)
AL_LIB_FUNCTIONS(AlTst, alTst)
AL_LIB_FUNCTIONS(AlCfg, alCfg)
AL_LIB_FUNCTIONS(AlRsc, alRsc)

OaRtn alMsrRecvMsg(AlMsr* pEntity, OaBlkPhy* pDmId, OaMsgFmt* pMsg) {
  return allib::recvMsg(pEntity, pDmId, pMsg, "AlMsr", "alMsrRecvMsg");
}
OaRtn alMsrReport(AlMsr* pEntity, OalRes* pResInfo, OalPriLvl priLvl) {
  return allib::report(pEntity, pResInfo, priLvl, "AlMsr", "alMsrReport");
}
OaRtn alMsrTerm(AlMsr* pEntity) { return allib::term(pEntity, "AlMsr", "alMsrTerm"); }

// Used by alMsrInit (AlMsr.cpp): the common construction check.
OaRtn alMsrCheckMade(AlMsr* made, OaRtn built, AlMsr** out) {
  return allib::init(made, "AlMsr", built, out);
}
