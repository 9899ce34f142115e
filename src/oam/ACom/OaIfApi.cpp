// The functions the OAM agent calls on its interface manager.
#include "OaIf.h"
#include <new>

#include "OaIfPriv.h"
#include "OaTrace.h"
#include "OaUtil.h"

namespace {
const char kSrc[] = "OaIf";
}  // namespace

// Construction and start are two steps. Any construction failure is reported as oaRtnAllocErr,
// whatever code the constructor stored in rtn, after the partial manager is destroyed. A start
// failure returns mInit's own code. *ppNewEntity is written only once both steps succeed.
OaRtn oaIfInit(OaIfInitOpt* pOpt, OaIf** ppNewEntity) {
  OaFnTrace tr(kSrc, "oaIfInit");
  if (pOpt == nullptr) return oaIfRefuse(kSrc, "pOpt");
  if (ppNewEntity == nullptr) return oaIfRefuse(kSrc, "ppNewEntity");
  // Preset so the failure log names allocation when new returns null and the constructor never ran
  // to write rtn.
  OaRtn rtn = oaRtnAllocErr;
  OaIf* mgr = new (std::nothrow) OaIf(pOpt->mBk, pOpt->mIfType, &pOpt->mCbInfo, pOpt->mIpcInfo.mIsInit, &rtn);
  if (mgr == nullptr || mgr->mIsValid != uTrue) {
    ULOG(L_MIN, LIBOAMA, kSrc, "create OaIf fail(%s)", oaUtilOaRtn2Str(rtn));
    // delete on null does nothing; on a built but invalid manager the destructor runs on whatever
    // was made.
    delete mgr;
    return oaRtnAllocErr;
  }
  rtn = mgr->mInit(&pOpt->mBlkInfo, &pOpt->mConnList, &pOpt->mTcpInfo);
  if (rtn != oaRtnSuccess) {
    ULOG(L_MIN, LIBOAMA, kSrc, "init OaIf fail(%s)", oaUtilOaRtn2Str(rtn));
    delete mgr;
    return rtn;
  }
  *ppNewEntity = mgr;
  return tr.end(oaRtnSuccess);
}

OaRtn oaIfTerm(OaIf* pEnt) {
  OaFnTrace tr(kSrc, "oaIfTerm");
  if (pEnt == nullptr) return oaIfRefuse(kSrc, "pEnt");
  // The destructor releases the peer table and both links; the caller's pointer is dangling
  // afterwards.
  delete pEnt;
  return tr.end(oaRtnSuccess);
}

OaRtn oaIfSend(OaIf* pEnt, OaConnId* pDstId, uint8_t* pBuff, xui32 buffLen, xui32 msgId) {
  OaFnTrace tr(kSrc, "oaIfSend");
  if (pEnt == nullptr) return oaIfRefuse(kSrc, "pEnt");
  if (pDstId == nullptr) return oaIfRefuse(kSrc, "pDstId");
  return tr.end(pEnt->mSend(pDstId, msgId, pBuff, buffLen));
}

OaRtn oaIfGetTxBuffer(OaIf* pEnt, OaIfTxBuffer* pRet) {
  OaFnTrace tr(kSrc, "oaIfGetTxBuffer");
  if (pEnt == nullptr) return oaIfRefuse(kSrc, "pEnt");
  if (pRet == nullptr) return oaIfRefuse(kSrc, "pRet");
  return tr.end(pEnt->mGetTxBuffer(pRet));
}

OaRtn oaIfSetIpcEntity(OaIf* pEnt, IpcEntity* pEntity) {
  OaFnTrace tr(kSrc, "oaIfSetIpcEntity");
  if (pEnt == nullptr) return oaIfRefuse(kSrc, "pEnt");
  if (pEntity == nullptr) return oaIfRefuse(kSrc, "pEntity");
  // Only the pure IPC type forwards. The mixed types succeed here without touching the IPC link,
  // unlike Get and Add below, which do forward for them.
  if (pEnt->mIfType != oaIfTypeIpc) return tr.end(oaRtnSuccess);
  return tr.end(pEnt->mSetIpcEntity(pEntity));
}

OaRtn oaIfGetIpcEntity(OaIf* pEnt, IpcEntity** ppEntity) {
  OaFnTrace tr(kSrc, "oaIfGetIpcEntity");
  if (pEnt == nullptr) return oaIfRefuse(kSrc, "pEnt");
  if (ppEntity == nullptr) return oaIfRefuse(kSrc, "ppEntity");
  // Only the pure TCP type is refused; oaIfTypeIpc_Tcp and oaIfTypeTcp_Ipc forward to the IPC
  // link.
  if (pEnt->mIfType == oaIfTypeTcp) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invaid state(only ipc mode)");
    return oaRtnInvalidState;
  }
  return tr.end(pEnt->mGetIpcEntity(ppEntity));
}

OaRtn oaIfAddIpcMsgId(OaIf* pEnt, char* pMsgName, xui32 msgId) {
  OaFnTrace tr(kSrc, "oaIfAddIpcMsgId");
  if (pEnt == nullptr) return oaIfRefuse(kSrc, "pEnt");
  if (pMsgName == nullptr) return oaIfRefuse(kSrc, "pMsgName");
  if (pEnt->mIfType == oaIfTypeTcp) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invaid state(only ipc mode)");
    return oaRtnInvalidState;
  }
  return tr.end(pEnt->mAddIpcMsgId(pMsgName, msgId));
}

// Bits 0-7 of an address are its host id.
static void sSetHost(const char* fn, OaConnId* id, xui32 hostId) {
  ULOG(L_CRIT, LIBOAMA, kSrc, "%s> Before mConnId(%s)", fn, oaUtilConnId2Str(id));
  // Keeps bits 8-31 and puts the low byte of hostId in bits 0-7: mValue 0x12345678 with hostId
  // 0x1AB gives 0x123456AB.
  id->mValue = (id->mValue & ~0xFFu) | (hostId & 0xFFu);
  ULOG(L_CRIT, LIBOAMA, kSrc, "%s> After mConnId(%s)", fn, oaUtilConnId2Str(id));
}

OaRtn oaIfChgHostId(OaIf* oaIf, OaConnId* pSrcId, xui32 hostId) {
  const char fn[] = "oaIfChgHostId";
  OaFnTrace tr(kSrc, fn);
  // pSrcId is checked before the manager, so a call with both null logs pSrcId.
  if (pSrcId == nullptr) return oaIfRefuse(kSrc, "pSrcId");
  if (oaIf == nullptr) return oaIfRefuse(kSrc, "oaIf");
  if (oaIf->mTcp == nullptr) return oaIfRefuse(kSrc, "oaIf->mTcp");
  OaIfEntity* ent = oaIf->mFindEntity(pSrcId);
  if (ent == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "%s> oaIf->mFindEntity(%s) fail.", fn, oaUtilConnId2Str(pSrcId));
    return oaRtnNotExist;
  }
  // The TCP peer is looked up under the old id, before the caller's id
  // might change with the table's.
  const OaConnId old = *pSrcId;
  sSetHost(fn, &ent->mConnId, hostId);
  // The TCP link's peer still carries the old id, so it is found with the saved copy; a failure
  // here leaves the table entry already changed.
  OaIfTcpEntity* tcpEnt = oaIf->mTcp->mFindEntity(&old);
  if (tcpEnt == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "%s> oaIf->mTcp->mFindEntity(%s) fail.", fn, oaUtilConnId2Str(&old));
    return oaRtnNotExist;
  }
  sSetHost(fn, &tcpEnt->mConnId, hostId);
  return tr.end(oaRtnSuccess);
}

OaRtn oaIfDisconnGClient(OaIf* oaIf) {
  OaFnTrace tr(kSrc, "oaIfDisconnGClient");
  if (oaIf == nullptr) return oaIfRefuse(kSrc, "oaIf");
  if (oaIf->mTcp == nullptr) return oaIfRefuse(kSrc, "oaIf->mTcp");
  // Any failure of the TCP link is returned as it is.
  OaRtn rtn = oaIf->mTcp->mDisconnAllGClientConn();
  if (rtn != oaRtnSuccess) {
    ULOG(L_MIN, LIBOAMA, kSrc, "%s> oaIf->mTcp->mDisconnAllGClientConn(%d) fail.", "oaIfDisconnGClient",
         static_cast<int>(rtn));
    return rtn;
  }
  return tr.end(oaRtnSuccess);
}
