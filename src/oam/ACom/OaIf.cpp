// The OAM interface manager: links, peer table, status rule, sends.
//
// Status rule (mSetStatus), one peer, statuses before the change IPC first;
// the only place where the user's event callback runs:
//   IPC           TCP           change                 event
//   Disconnected  Disconnected  TCP -> Init            oaIfEventInit
//   Disconnected  Init          TCP -> Connected       oaIfEventConnected
//   Disconnected  Connected     TCP -> Disconnected    oaIfEventDisconnected
//   Init          Init          TCP -> Connected       oaIfEventConnected
//   Connected     Init          TCP -> Connected       none
//   Connected     Connected     TCP -> Disconnected    none
//   Connected     Disconnected  IPC -> Disconnected    oaIfEventDisconnected
//   Connected     Init          IPC -> Disconnected    none
//   Connected     Connected     TCP -> Init            oaIfEventInit
//   Init          Disconnected  IPC -> Init            none ("same status")
// In general: a new Init or Connected that differs from the other link's
// status is an event; a new Disconnected is one when both links are then
// Disconnected; a status that does not change is no event.
#include "OaIf.h"

#include <new>

#include "BkTTm.h"
#include "OaIfIpc.h"
#include "OaIfPriv.h"
#include "OaTrace.h"
#include "OaUtil.h"

namespace {

const char kSrc[] = "OaIf";

// The calls of the IPC link; a missing link fails them the way a link that
// cannot reach anyone does.
OaRtn sIpcInit(OaIfIpc* l, const OaIfBlkInfo* b, const OaIfConnList* c) {
  return l != nullptr ? l->mInit(b, c) : oaRtnFail;
}
Boolean sIpcIsDestOk(OaIfIpc* l, const OaConnId* id) { return l != nullptr ? l->mIsDestOk(id) : uFalse; }
OaRtn sIpcSend(OaIfIpc* l, const OaConnId* id, xui32 msgId, const uint8_t* b, xui32 n) {
  return l != nullptr ? l->mSend(id, msgId, b, n) : oaRtnFail;
}
// With no link, *pRet is cleared to an empty buffer. mGetTxBuffer discards this return code, so
// the cleared fields are all its caller sees.
OaRtn sIpcGetTxBuffer(OaIfIpc* l, OaIfTxBuffer* pRet) {
  if (l != nullptr) return l->mGetTxBuffer(pRet);
  pRet->mBuffLen = 0;
  pRet->mBuff = nullptr;
  return oaRtnFail;
}
OaRtn sIpcSetEntity(OaIfIpc* l, IpcEntity* e) { return l != nullptr ? l->mSetIpcEntity(e) : oaRtnFail; }
OaRtn sIpcGetEntity(OaIfIpc* l, IpcEntity** e) { return l != nullptr ? l->mGetIpcEntity(e) : oaRtnFail; }
OaRtn sIpcAddMsgId(OaIfIpc* l, const char* n, xui32 id) { return l != nullptr ? l->mAddMsgId(n, id) : oaRtnFail; }

// Any type other than oaIfTypeIpc selects the TCP status, including oaIfTypeIpc_Tcp and
// oaIfTypeTcp_Ipc.
OaIfStatus* sStatusOf(OaIfEntity* e, OaIfType t) { return t == oaIfTypeIpc ? &e->mStatus.mIpc : &e->mStatus.mTcp; }

}  // namespace

// Builds the TCP link, then the IPC link, then the peer table, stopping at the first one that
// fails. On any such failure *pRetCode is oaRtnAllocErr, whatever code the link reported, and
// mIsValid stays uFalse. Objects already built stay owned until the destructor frees them.
OaIf::OaIf(BkWorld* pBk, OaIfType ifType, const OaIfCbInfo* pCbInfo, Boolean isIpcComm, OaRtn* pRetCode)
    : mIsValid(uFalse),
      mBk(nullptr),
      mIpc(nullptr),
      mTcp(nullptr),
      mIfType(ifType),
      mEntityList(nullptr),
      mCbInfo{} {
  OaFnTrace tr(kSrc, "OaIf");
  if (!oaIfCtorArgsOk(kSrc, pBk, pCbInfo, pRetCode)) return;
  mBk = pBk;
  mCbInfo = *pCbInfo;
  // Both links get this object as their user pointer. sEntityEventCb and sEntityRecvCb cast it
  // back to reach the peer table and the user's callbacks.
  OaIfMgrCbInfo mgrCb{sEntityEventCb, sEntityRecvCb, this};
  OaRtn rtn = oaRtnAllocErr;
  mTcp = new (std::nothrow) OaIfTcp(pBk, &mgrCb, &rtn);
  if (mTcp == nullptr || mTcp->mIsValid != uTrue) {
    ULOG(L_MIN, LIBOAMA, kSrc, "create mTcp fail(%s)", oaUtilOaRtn2Str(rtn));
    if (pRetCode != nullptr) *pRetCode = oaRtnAllocErr;
    return;
  }
  rtn = oaRtnAllocErr;
  mIpc = new (std::nothrow) OaIfIpc(pBk, &mgrCb, isIpcComm, &rtn);
  if (mIpc == nullptr || mIpc->mIsValid != uTrue) {
    ULOG(L_MIN, LIBOAMA, kSrc, "create mIpc fail(%s)", oaUtilOaRtn2Str(rtn));
    if (pRetCode != nullptr) *pRetCode = oaRtnAllocErr;
    return;
  }
  mEntityList = new (std::nothrow) OaIfEntityList(OA_IF_ENTITY_LIST_SIZE, OA_IF_ENTITY_LIST_GROW);
  if (mEntityList == nullptr || mEntityList->mIsValid != uTrue) {
    ULOG(L_MIN, LIBOAMA, kSrc, "create mEntityList fail(%s)", oaUtilOaRtn2Str(oaRtnAllocErr));
    if (pRetCode != nullptr) *pRetCode = oaRtnAllocErr;
    return;
  }
  bkTTmInit(pBk, TTM_100Msec);  // the links' timers run on it
  mIsValid = uTrue;
  if (pRetCode != nullptr) *pRetCode = oaRtnSuccess;
  tr.end(0);
}

// Runs whether or not construction finished; deleting a member still null is a no-op. The peer
// table goes first, then the TCP link, then the IPC link.
OaIf::~OaIf() {
  OaFnTrace tr(kSrc, "~OaIf");
  delete mEntityList;
  mEntityList = nullptr;
  delete mTcp;
  mTcp = nullptr;
  delete mIpc;
  mIpc = nullptr;
  tr.end(0);
}

// Every type except oaIfTypeTcp initialises IPC first; pure IPC stops there, and the other types
// go on to TCP. pTcpInfo is required even for pure IPC, while pConnList is passed on unchecked.
// Any link failure is reported as oaRtnFail.
OaRtn OaIf::mInit(const OaIfBlkInfo* pBlkInfo, const OaIfConnList* pConnList, const OaIfTcpInfo* pTcpInfo) {
  OaFnTrace tr(kSrc, "mInit");
  if (pBlkInfo == nullptr) return oaIfRefuse(kSrc, "pBlkInfo");
  if (pTcpInfo == nullptr) return oaIfRefuse(kSrc, "pTcpInfo");
  OaRtn rtn;
  if (mIfType != oaIfTypeTcp) {
    rtn = sIpcInit(mIpc, pBlkInfo, pConnList);
    if (rtn != oaRtnSuccess) {
      ULOG(L_MIN, LIBOAMA, kSrc, "init mIpc fail(%s)", oaUtilOaRtn2Str(rtn));
      return oaRtnFail;
    }
    if (mIfType == oaIfTypeIpc) return tr.end(oaRtnSuccess);
  }
  rtn = mTcp->mInit(pBlkInfo, pConnList, pTcpInfo);
  if (rtn != oaRtnSuccess) {
    ULOG(L_MIN, LIBOAMA, kSrc, "init mTcp fail(%s)", oaUtilOaRtn2Str(rtn));
    return oaRtnFail;
  }
  return tr.end(oaRtnSuccess);
}

// Terminates only the links that were built and are valid. It always reports success, so it can
// run after a partly failed construction.
OaRtn OaIf::mTerm() {
  OaFnTrace tr(kSrc, "mTerm");
  if (mIpc != nullptr && mIpc->mIsValid == uTrue) mIpc->mTerm();
  if (mTcp != nullptr && mTcp->mIsValid == uTrue) mTcp->mTerm();
  return tr.end(oaRtnSuccess);
}

// Scans every slot of the table and matches on mConnId.mValue alone, returning the first used
// match. The pointer is into the table's storage.
OaIfEntity* OaIf::mFindEntity(const OaConnId* pConnId) {
  OaFnTrace tr(kSrc, "mFindEntity");
  ULOG(L_DEB2, LIBOAMA, kSrc, "find connid:%s", oaUtilConnId2Str(pConnId));
  for (xui32 i = 0; i < mEntityList->mMaxEleNum; ++i) {
    OaIfEntityListEle* ele = mEntityList->mArray[i];
    if (ele == nullptr || ele->mIsUsed != uTrue) continue;
    ULOG(L_DEB2, LIBOAMA, kSrc, "OaIf::mFindEntity> mConnId(%s,%d)", oaUtilConnId2Str(&ele->mObj.mConnId),
         static_cast<int>(ele->mObj.mConnId.mValue));
    ULOG(L_DEB2, LIBOAMA, kSrc, "OaIf::mFindEntity> pConnId(%s,%d)", oaUtilConnId2Str(pConnId),
         static_cast<int>(pConnId->mValue));
    if (ele->mObj.mConnId.mValue == pConnId->mValue) {
      ULOG(L_DEB2, LIBOAMA, kSrc, "exist entity");
      return tr.end(&ele->mObj);
    }
  }
  ULOG(L_DEB2, LIBOAMA, kSrc, "not exist entity");
  return tr.end(static_cast<OaIfEntity*>(nullptr));
}

// Does not look for an existing entry, so callers check with mFindEntity first. Both links start
// Disconnected and the given link is then set to Init. By the status rule that always raises
// oaIfEventInit to the user before this returns. mSetStatus's result is not checked.
OaRtn OaIf::mAddEntity(OaIfType ifType, const OaConnId* pConnId) {
  OaFnTrace tr(kSrc, "mAddEntity");
  xui32 idx = 0;
  OaIfEntity* ent = mEntityList->mPreSet(&idx, nullptr);
  if (ent == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "add entity fail");
    return oaRtnFail;
  }
  ent->mConnId = *pConnId;
  ent->mStatus.mIpc = oaIfStatusDisconnected;
  ent->mStatus.mTcp = oaIfStatusDisconnected;
  mSetStatus(ent, ifType, oaIfStatusInit);
  return tr.end(oaRtnSuccess);
}

// An unchanged status returns oaRtnFail and raises no event. Callers ignore that code, so a
// repeated report is harmless.
OaRtn OaIf::mSetStatus(OaIfEntity* pEntity, OaIfType ifType, OaIfStatus ifStatus) {
  OaFnTrace tr(kSrc, "mSetStatus");
  ULOG(L_DEB0, LIBOAMA, kSrc, "status(%s)", oaUtilOaIfStatus2Str(ifStatus));
  OaIfStatus* mine = sStatusOf(pEntity, ifType);
  if (*mine == ifStatus) {
    ULOG(L_INFO, LIBOAMA, kSrc, "same status(%s)", oaUtilOaIfStatus2Str(ifStatus));
    return oaRtnFail;
  }
  *mine = ifStatus;
  // Computed after the write, so it compares the new status with the other link's. Example: IPC
  // Connected, TCP Init, TCP set to Connected gives differ false, and Connected needs differ, so
  // no event.
  const bool differ = pEntity->mStatus.mIpc != pEntity->mStatus.mTcp;
  // oaIfEventMax marks "no event"; only the three branches below replace it.
  OaIfEvent event = oaIfEventMax;
  if (ifStatus == oaIfStatusInit && differ)
    event = oaIfEventInit;
  else if (ifStatus == oaIfStatusConnected && differ)
    event = oaIfEventConnected;
  else if (ifStatus == oaIfStatusDisconnected && !differ)
    event = oaIfEventDisconnected;
  if (event != oaIfEventMax) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "event callback(connId(%s), ifType(%s), event(%s))",
         oaUtilConnId2Str(&pEntity->mConnId), oaUtilOaIfType2Str(ifType), oaUtilOaIfEvent2Str(event));
    // The user's callback runs synchronously inside this call, and through it inside whichever
    // link callback or send led here.
    mCbInfo.mEventCb(&pEntity->mConnId, event, mCbInfo.mUserPtr);
  }
  return tr.end(oaRtnSuccess);
}

// An Init event for an unknown peer creates its entry, which itself raises Init to the user.
// Connected or Disconnected for an unknown peer gives oaRtnNotExist. Any other event is only
// looked up. Repeated statuses still return success.
OaRtn OaIf::sEntityEventCb(OaIfType ifType, OaConnId* pSrcId, OaIfEvent event, void* pUserPtr) {
  OaFnTrace tr(kSrc, "sEntityEventCb");
  auto* self = static_cast<OaIf*>(pUserPtr);
  ULOG(L_DEB2, LIBOAMA, kSrc, "connId(%s), ifType(%s), event(%s)", oaUtilConnId2Str(pSrcId),
       oaUtilOaIfType2Str(ifType), oaUtilOaIfEvent2Str(event));
  OaIfEntity* ent = self->mFindEntity(pSrcId);
  if (event == oaIfEventInit) {
    if (ent != nullptr) {
      self->mSetStatus(ent, ifType, oaIfStatusInit);
    } else if (self->mAddEntity(ifType, pSrcId) != oaRtnSuccess) {
      ULOG(L_MIN, LIBOAMA, kSrc, "add entity fail");
      return oaRtnFail;
    }
    return tr.end(oaRtnSuccess);
  }
  if (ent == nullptr) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "not exist entity");
    return oaRtnNotExist;
  }
  if (event == oaIfEventConnected)
    self->mSetStatus(ent, ifType, oaIfStatusConnected);
  else if (event == oaIfEventDisconnected)
    self->mSetStatus(ent, ifType, oaIfStatusDisconnected);
  return tr.end(oaRtnSuccess);
}

// An unknown sender over TCP is refused. Over IPC it is registered: add sets IPC Init with TCP
// Disconnected, which differ, so oaIfEventInit fires. Connected then differs from Disconnected, so
// oaIfEventConnected fires. Both events reach the user before the message does.
OaRtn OaIf::sEntityRecvCb(OaIfType ifType, OaConnId* pSrcId, xui32 msgId, uint8_t* pBuff, xui32 buffLen,
                          void* pUserPtr) {
  OaFnTrace tr(kSrc, "sEntityRecvCb");
  auto* self = static_cast<OaIf*>(pUserPtr);
  OaIfEntity* ent = self->mFindEntity(pSrcId);
  if (ent == nullptr) {
    if (ifType != oaIfTypeIpc) {
      ULOG(L_MIN, LIBOAMA, kSrc, "not exist (connid:%s)", oaUtilConnId2Str(pSrcId));
      return oaRtnNotExist;
    }
    // The second lookup is needed because mAddEntity returns only a code, not the new entry.
    if (self->mAddEntity(ifType, pSrcId) != oaRtnSuccess || (ent = self->mFindEntity(pSrcId)) == nullptr) {
      ULOG(L_MIN, LIBOAMA, kSrc, "add entity fail(connid:%s)", oaUtilConnId2Str(pSrcId));
      return oaRtnFail;
    }
    self->mSetStatus(ent, oaIfTypeIpc, oaIfStatusConnected);
  }
  ULOG(L_DEB0, LIBOAMA, kSrc, "conn status (connid:%s, status:%s)", oaUtilConnId2Str(pSrcId),
       oaUtilOaIfStatus2Str(*sStatusOf(ent, ifType)));
  // The message is delivered to the user whatever the peer's current status is; the status is only
  // logged.
  self->mCbInfo.mRecvCb(pSrcId, msgId, pBuff, buffLen, self->mCbInfo.mUserPtr);
  return tr.end(oaRtnSuccess);
}

OaRtn OaIf::mSendByIpc(const OaConnId* pDstId, xui32 msgId, const uint8_t* pBuff, xui32 buffLen) {
  OaFnTrace tr(kSrc, "mSendByIpc");
  if (mIpc == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid ipc_handle");
    return oaRtnFail;
  }
  // A missing link was already refused above, so this result is the link's own send result.
  return tr.end(sIpcSend(mIpc, pDstId, msgId, pBuff, buffLen));
}

OaRtn OaIf::mSendByTcp(const OaConnId* pDstId, const uint8_t* pBuff, xui32 buffLen) {
  OaFnTrace tr(kSrc, "mSendByTcp");
  if (mTcp == nullptr || mTcp->mIsValid != uTrue) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid tcp_handle");
    return oaRtnFail;
  }
  return tr.end(mTcp->mSend(pDstId, pBuff, buffLen));
}

// An unknown destination is refused for pure TCP. Otherwise it must be reachable through the IPC
// link, and it is then registered and marked IPC Connected, raising the same Init and Connected
// events as a first receive. The mixed types try their first link and fall back to the other only
// on failure. The TCP path drops msgId.
OaRtn OaIf::mSend(const OaConnId* pDstId, xui32 msgId, const uint8_t* pBuff, xui32 buffLen) {
  OaFnTrace tr(kSrc, "mSend");
  if (mFindEntity(pDstId) == nullptr) {
    if (mIfType == oaIfTypeTcp) {
      ULOG(L_MIN, LIBOAMA, kSrc, "not exist (connid:%s)", oaUtilConnId2Str(pDstId));
      return oaRtnNotExist;
    }
    if (sIpcIsDestOk(mIpc, pDstId) != uTrue) {
      ULOG(L_MIN, LIBOAMA, kSrc, "not connected(connid:%s)", oaUtilConnId2Str(pDstId));
      return oaRtnFail;
    }
    OaIfEntity* ent = nullptr;
    if (mAddEntity(oaIfTypeIpc, pDstId) != oaRtnSuccess || (ent = mFindEntity(pDstId)) == nullptr) {
      ULOG(L_MIN, LIBOAMA, kSrc, "add entity fail(connid:%s)", oaUtilConnId2Str(pDstId));
      return oaRtnFail;
    }
    mSetStatus(ent, oaIfTypeIpc, oaIfStatusConnected);
  }
  OaRtn rtn = oaRtnFail;
  switch (mIfType) {
    case oaIfTypeIpc:
      rtn = mSendByIpc(pDstId, msgId, pBuff, buffLen);
      break;
    case oaIfTypeIpc_Tcp:
      rtn = mSendByIpc(pDstId, msgId, pBuff, buffLen);
      if (rtn != oaRtnSuccess) rtn = mSendByTcp(pDstId, pBuff, buffLen);
      break;
    case oaIfTypeTcp:
      rtn = mSendByTcp(pDstId, pBuff, buffLen);
      break;
    case oaIfTypeTcp_Ipc:
      rtn = mSendByTcp(pDstId, pBuff, buffLen);
      if (rtn != oaRtnSuccess) rtn = mSendByIpc(pDstId, msgId, pBuff, buffLen);
      break;
    // rtn stays oaRtnFail, so an unknown type sends nothing.
    default:
      ULOG(L_MIN, LIBOAMA, kSrc, "invalid if-type(%d)", static_cast<int>(mIfType));
      break;
  }
  return tr.end(rtn);
}

// The buffer comes from IPC for the IPC-first types and from TCP otherwise. The links' return
// codes are discarded and this always reports success; an empty *pRet is how a failure shows.
OaRtn OaIf::mGetTxBuffer(OaIfTxBuffer* pRet) {
  OaFnTrace tr(kSrc, "mGetTxBuffer");
  if (mIfType == oaIfTypeIpc || mIfType == oaIfTypeIpc_Tcp)
    sIpcGetTxBuffer(mIpc, pRet);
  else
    mTcp->mGetTxBuffer(pRet);
  return tr.end(oaRtnSuccess);
}

// These pass through to the IPC link; without one they give oaRtnFail.
OaRtn OaIf::mSetIpcEntity(IpcEntity* pEntity) { return sIpcSetEntity(mIpc, pEntity); }
OaRtn OaIf::mGetIpcEntity(IpcEntity** ppEntity) { return sIpcGetEntity(mIpc, ppEntity); }
OaRtn OaIf::mAddIpcMsgId(const char* pMsgName, xui32 msgId) { return sIpcAddMsgId(mIpc, pMsgName, msgId); }
