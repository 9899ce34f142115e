// The OAM link over IPC (see OaIfIpc.h).
#include "OaIfIpc.h"

#include <cstring>
#include <new>

#include "BkUtil.h"
#include "Ipc.h"
#include "IpcUtil.h"
#include "OaIfPriv.h"
#include "OaTrace.h"
#include "OaUtil.h"

namespace {

const char kSrc[] = "OaIfIpc";

// The system id of an address on the own system.
constexpr xui32 kOwnSys = 255;
// Host 0 in an address means the own host.
constexpr xui8 kOwnHost = 0;

struct MsgName {
  xui32 mId;
  const char* mName;
};
// Names of the six OAM message ids, searched linearly by T_OAMAOaIfIpcMsgName; an id not in the
// table yields null.
const MsgName kMsgNames[] = {
    {OA_IF_IPC_RQ_REG_MSG, "OAMA_rqRegMsg"}, {OA_IF_IPC_RQ_GEN_MSG, "OAMA_rqGenMsg"},
    {OA_IF_IPC_RS_REG_MSG, "OAMA_rsRegMsg"}, {OA_IF_IPC_RS_GEN_MSG, "OAMA_rsGenMsg"},
    {OA_IF_IPC_NF_REG_MSG, "OAMA_nfRegMsg"}, {OA_IF_IPC_NF_GEN_MSG, "OAMA_nfGenMsg"},
};

Boolean sDestOk(const OaConnId* id, IpcEntity* ipc) {
  // ipcIsDestOK reports a reachable destination with 0, mapped here to uTrue; any other result
  // counts as unreachable.
  return ipcIsDestOK(id->u.mHostId, id->u.mBlkId, id->u.mInstId, ipc) == 0 ? uTrue : uFalse;
}

}  // namespace

const char* T_OAMAOaIfIpcMsgName(int msgId) {
  for (const MsgName& m : kMsgNames)
    if (m.mId == static_cast<xui32>(msgId)) return m.mName;
  return nullptr;
}

// Starts Disconnected with no entity and an unspecified route. Only after the argument check
// passes does it copy the world and callbacks and become valid.
OaIfIpc::OaIfIpc(BkWorld* pBk, const OaIfMgrCbInfo* pCbInfo, Boolean isInit, OaRtn* pRetCode)
    : mIsValid(uFalse),
      mBk(nullptr),
      mIsInit(isInit),
      mIpc(nullptr),
      mMsg{},
      mMsgTable{},
      mIpcRdmId(OA_IF_IPC_RDM_NOT_SPEC),
      mStatus(oaIfStatusDisconnected),
      mCbInfo{},
      mMakeSeqId(0),
      mMsgBodyMax(OA_IF_IPC_BODY_MAX),
      mMyBlkPhy{},
      mTimer{},
      mConnList{} {
  OaFnTrace tr(kSrc, "OaIfIpc");
  if (!oaIfCtorArgsOk(kSrc, pBk, pCbInfo, pRetCode)) return;
  mBk = pBk;
  mCbInfo = *pCbInfo;
  mIsValid = uTrue;
  if (pRetCode != nullptr) *pRetCode = oaRtnSuccess;
  tr.end(0);
}

OaIfIpc::~OaIfIpc() {
  OaFnTrace tr(kSrc, "~OaIfIpc");
  // A link that never left Disconnected has no timer or entity to release, so only its peer list
  // is freed.
  if (mStatus != oaIfStatusDisconnected) mTerm();
  mFreeConnList();
  tr.end(0);
}

void OaIfIpc::mFreeConnList() {
  delete[] mConnList.mConnId;
  mConnList.mConnId = nullptr;
  mConnList.mNum = 0;
}

OaRtn OaIfIpc::mInit(const OaIfBlkInfo* pBlkInfo, const OaIfConnList* pConnList) {
  OaFnTrace tr(kSrc, "mInit");
  if (pBlkInfo == nullptr) return oaIfRefuse(kSrc, "pBlkInfo");
  if (pConnList == nullptr) return oaIfRefuse(kSrc, "pConnList");
  // The own block is recorded with the own system and host ids.
  oaUtilBlkInfo2BlkPhy(pBlkInfo, &mMyBlkPhy, kOwnSys, kOwnHost);
  // A second mInit replaces the list rather than leaking it.
  mFreeConnList();
  // An empty list allocates nothing, and mChkConnList then finds every peer reachable at the first
  // check.
  if (pConnList->mConnNum != 0) {
    if (pConnList->mConnInfo == nullptr) return oaIfRefuse(kSrc, "pConnList->mConnInfo");
    mConnList.mConnId = new (std::nothrow) OaConnId[pConnList->mConnNum]{};
    if (mConnList.mConnId == nullptr) {
      ULOG(L_MIN, LIBOAMA, kSrc, "alloc connid list fail(%u)", pConnList->mConnNum);
      return oaRtnFail;
    }
    mConnList.mNum = pConnList->mConnNum;
    for (xui32 i = 0; i < mConnList.mNum; ++i) {
      const OaIfConnInfo& ci = pConnList->mConnInfo[i];
      // Managers are always addressed on the own host: mHostId is the TCP link's.
      // An entry whose block cannot be resolved keeps id 0, which no manager has.
      oaUtilBlkInfo2BlkPhy(&ci.mBlkInfo, &mConnList.mConnId[i], ci.mSysId, kOwnHost);
      ULOG(L_DEB2, LIBOAMA, kSrc, "blkinfo[%d](name:%s, id:%d, sysId:%d) connid(%s)", static_cast<int>(i),
           ci.mBlkInfo.mName, static_cast<int>(ci.mBlkInfo.mInstId), static_cast<int>(ci.mSysId),
           oaUtilConnId2Str(&mConnList.mConnId[i]));
    }
  }
  // With mIsInit the link creates its own IPC entity, registering the general-request handler
  // followed by an empty second row. Otherwise it stays Init until mSetIpcEntity hands it an
  // entity.
  if (mIsInit == uTrue) {
    mSetMsgTable(&mMsgTable[0], T_OAMAOaIfIpcMsgName(OA_IF_IPC_RQ_GEN_MSG), OA_IF_IPC_RQ_GEN_MSG, sIpcMsgHandleFn);
    mSetMsgTable(&mMsgTable[1], nullptr, 0, nullptr);
    // The block name is copied and terminated so ipcInit gets a string even when mName is full.
    char name[sizeof pBlkInfo->mName];
    std::memcpy(name, pBlkInfo->mName, sizeof name);
    name[sizeof name - 1] = '\0';
    IpcRtn rtn = ipcInit(mBk, name, static_cast<xInstID>(pBlkInfo->mInstId), mMsgTable, this, IpcEntityChoice_App,
                         &mIpc);
    if (rtn != 0) {
      ULOG(L_MIN, LIBOAMA, kSrc, "Ipc init fail(%s)", ipcRtn2Str(rtn));
      // Cleared so nothing later uses what ipcInit may have written.
      mIpc = nullptr;
      return oaRtnFail;
    }
    mSetStatus(oaIfStatusConnected);
    // The first reachability check runs after OA_IF_IPC_CHK_FIRST_MSEC.
    mSetTimer(uTrue, OA_IF_IPC_CHK_FIRST_MSEC);
  } else {
    mSetStatus(oaIfStatusInit);
  }
  // Reset so the first message after a start carries sequence number 1.
  mMakeSeqId = 0;
  return tr.end(oaRtnSuccess);
}

OaRtn OaIfIpc::mTerm() {
  OaFnTrace tr(kSrc, "mTerm");
  mSetTimer(uFalse, 0);
  // ipcTerm runs only for an entity this link created; an entity given through mSetIpcEntity is
  // neither ended nor forgotten.
  if (mIsInit == uTrue && mIpc != nullptr) ipcTerm(mIpc);
  if (mIsInit == uTrue) mIpc = nullptr;
  mFreeConnList();
  mSetStatus(oaIfStatusDisconnected);
  return tr.end(oaRtnSuccess);
}

OaRtn OaIfIpc::mSend(const OaConnId* pConnId, xui32 msgId, const uint8_t* pBuff, xui32 buffLen) {
  OaFnTrace tr(kSrc, "mSend");
  // State is checked before the arguments, so a send on an unconnected link reports
  // oaRtnInvalidState even with null pointers.
  if (mStatus != oaIfStatusConnected) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid ipc status(%s)", oaUtilOaIfStatus2Str(mStatus));
    return oaRtnInvalidState;
  }
  if (pBuff == nullptr) return oaIfRefuse(kSrc, "pBuff");
  if (pConnId == nullptr) return oaIfRefuse(kSrc, "pConnId");
  // Empty packs and packs above mMsgBodyMax are refused before anything is copied.
  if (buffLen == 0 || buffLen > mMsgBodyMax) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "invalid parameter(buffLen:%d, mMsgBodyMax:%d)", static_cast<int>(buffLen),
         static_cast<int>(mMsgBodyMax));
    return oaRtnInvalidParm;
  }
  IpcPhysicalID dst{};
  oaUtilConnId2IpcId(pConnId, &dst);
  // Only the low 4 bits of the remembered route go into the address.
  dst.mRdmID = static_cast<xui32>(mIpcRdmId) & 0xFu;
  dst.mChoice = 0;
  IpcPhysicalID src{};
  // The source is the low 24 bits of the entity's own id, or 0 without an entity.
  if (mIpc != nullptr) src.value = mIpc->mMyPhID.value & 0x00FFFFFFu;
  // Saved so a failed send gives its sequence number back: the next attempt reuses it.
  const xui32 prevSeq = mMakeSeqId;
  IpcMsgHead& h = mMsg.mHead;
  // OA_IF_NO_MSG_ID is sent as a general request.
  h.mMsgID = msgId == OA_IF_NO_MSG_ID ? OA_IF_IPC_RQ_GEN_MSG : msgId;
  h.mSrcID.value = src.value;
  h.mDestID.value = dst.value;
  h.mSeqNum = mGetMakeSeqId();
  h.mUserParm = 0;
  h.mBodyLen = buffLen;
  // A pack built in the buffer from mGetTxBuffer is already in place, so copying it onto itself is
  // skipped.
  if (pBuff != mMsg.mBody) {
    std::memcpy(mMsg.mBody, pBuff, buffLen);
    ULOG(L_DEB2, LIBOAMA, kSrc, "copy buffer(s:%p, d:%p)", static_cast<const void*>(pBuff),
         static_cast<void*>(mMsg.mBody));
  }
  int rdm = mIpcRdmId;
  // ipcSend may update the route in rdm; it is kept only when the send succeeds, so the next send
  // reuses it.
  IpcRtn rtn = ipcSend(&mMsg, &rdm, nullptr, nullptr);
  const xui32 sentId = h.mMsgID;
  if (rtn != 0) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "send msg(0x%x) fail(%s)", sentId, ipcRtn2Str(rtn));
    mMakeSeqId = prevSeq;
    return oaRtnFail;
  }
  mIpcRdmId = rdm;
  ULOG(L_DEB2, LIBOAMA, kSrc, "send msg(0x%x) rdm(%d) success", sentId, static_cast<int>(mIpcRdmId));
  return tr.end(oaRtnSuccess);
}

OaRtn OaIfIpc::mGetTxBuffer(OaIfTxBuffer* pRet) {
  OaFnTrace tr(kSrc, "mGetTxBuffer");
  if (pRet == nullptr) return oaIfRefuse(kSrc, "pRet");
  pRet->mBuffLen = IPC_MSG_BODY_MAX;
  pRet->mBuff = mMsg.mBody;
  return tr.end(oaRtnSuccess);
}

Boolean OaIfIpc::mIsDestOk(const OaConnId* pConnId) {
  OaFnTrace tr(kSrc, "mIsDestOk");
  if (pConnId == nullptr) {
    oaIfRefuse(kSrc, "pConnId");
    return uFalse;
  }
  return tr.end(sDestOk(pConnId, mIpc));
}

OaRtn OaIfIpc::mSetIpcEntity(IpcEntity* pEntity) {
  OaFnTrace tr(kSrc, "mSetIpcEntity");
  if (pEntity == nullptr) return oaIfRefuse(kSrc, "pEntity");
  // Only for a link that does not own its entity: taking one makes it Connected, registers the
  // general-request handler and starts the first check.
  if (mIsInit == uTrue) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "invalid state");
    return oaRtnInvalidState;
  }
  mIpc = pEntity;
  mSetStatus(oaIfStatusConnected);
  mAddMsgId(T_OAMAOaIfIpcMsgName(OA_IF_IPC_RQ_GEN_MSG), OA_IF_IPC_RQ_GEN_MSG);  // a failure is only logged
  mSetTimer(uTrue, OA_IF_IPC_CHK_FIRST_MSEC);
  return tr.end(oaRtnSuccess);
}

OaRtn OaIfIpc::mGetIpcEntity(IpcEntity** ppEntity) {
  OaFnTrace tr(kSrc, "mGetIpcEntity");
  if (ppEntity == nullptr) return oaIfRefuse(kSrc, "ppEntity");
  if (mStatus != oaIfStatusConnected) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid ipc status(%s)", oaUtilOaIfStatus2Str(mStatus));
    return oaRtnInvalidState;
  }
  *ppEntity = mIpc;
  return tr.end(oaRtnSuccess);
}

OaRtn OaIfIpc::mAddMsgId(const char* pMsgName, xui32 msgId) {
  OaFnTrace tr(kSrc, "mAddMsgId");
  if (pMsgName == nullptr) return oaIfRefuse(kSrc, "pMsgName");
  if (mStatus != oaIfStatusConnected) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid ipc status(%s)", oaUtilOaIfStatus2Str(mStatus));
    return oaRtnInvalidState;
  }
  ULOG(L_DEB2, LIBOAMA, kSrc, "msg_name:%s, msg_id:0x%x", pMsgName, msgId);
  IpcMsgHandler row{};
  mSetMsgTable(&row, pMsgName, msgId, sIpcMsgHandleFn);
  IpcRtn rtn = ipcRegMsgHandler(&row, mIpc);
  if (rtn != 0) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "Ipc reg fail(%s)", ipcRtn2Str(rtn));
    return oaRtnFail;
  }
  return tr.end(oaRtnSuccess);
}

OaRtn OaIfIpc::mSetMsgTable(IpcMsgHandler* pMsgHandler, const char* pMsgName, xui32 msgId, IpcMsgHandleFn msgFn) {
  OaFnTrace tr(kSrc, "mSetMsgTable");
  if (pMsgHandler == nullptr) return oaIfRefuse(kSrc, "pMsgHandler");
  pMsgHandler->mMsgName = pMsgName;
  pMsgHandler->mMsgID = msgId;
  pMsgHandler->mMsgHandleFn = msgFn;
  // Every row carries this link, which sIpcMsgHandleFn reads back from userPtr.
  pMsgHandler->mUserPtr = this;
  ULOG(L_DEB2, LIBOAMA, kSrc, "msg_table(name:%s, id:%p, fn:%p)", pMsgName != nullptr ? pMsgName : "(null)",
       reinterpret_cast<void*>(static_cast<uintptr_t>(msgId)), reinterpret_cast<void*>(msgFn));
  return tr.end(oaRtnSuccess);
}

OaRtn OaIfIpc::mSetStatus(OaIfStatus sts) {
  OaFnTrace tr(kSrc, "mSetStatus");
  // No comparison and no user event: the status is overwritten and logged on every call.
  mStatus = sts;
  ULOG(L_DEB2, LIBOAMA, kSrc, "change status:%s", oaUtilOaIfStatus2Str(sts));
  return tr.end(oaRtnSuccess);
}

xui32 OaIfIpc::mGetMakeSeqId() {
  OaFnTrace tr(kSrc, "mGetMakeSeqId");
  // Counts 1, 2 ... OA_IF_IPC_SEQ_MAX and then wraps to 0.
  mMakeSeqId = mMakeSeqId + 1 > OA_IF_IPC_SEQ_MAX ? 0 : mMakeSeqId + 1;
  return tr.end(mMakeSeqId);
}

OaRtn OaIfIpc::mSetTimer(Boolean enabled, xui32 interval) {
  OaFnTrace tr(kSrc, "mSetTimer");
  ULOG(L_DEB2, LIBOAMA, kSrc, "enabled:%d", static_cast<int>(enabled));
  // The timer's result is only logged; the call always reports success, including when mTerm uses
  // it with uFalse.
  BkRtn rtn = oaIfTimerSet(&mTimer, enabled, interval, sChkDestOkFn, this);
  if (enabled == uTrue) ULOG(L_DEB2, LIBOAMA, kSrc, "timer ret:%s", bkUtilRtn2Str(rtn));
  return tr.end(oaRtnSuccess);
}

OaRtn OaIfIpc::mChkConnList() {
  OaFnTrace tr(kSrc, "mChkConnList");
  // Each reachable peer gets Init and then Connected on every check that runs, even when an
  // earlier check already reported it; the callback's results are ignored.
  bool all = true;
  for (xui32 i = 0; i < mConnList.mNum; ++i) {
    OaConnId* id = &mConnList.mConnId[i];
    if (sDestOk(id, mIpc) == uTrue) {
      ULOG(L_DEB2, LIBOAMA, kSrc, "conneted connid(%s)", oaUtilConnId2Str(id));
      mCbInfo.mEventCb(oaIfTypeIpc, id, oaIfEventInit, mCbInfo.mUserPtr);
      mCbInfo.mEventCb(oaIfTypeIpc, id, oaIfEventConnected, mCbInfo.mUserPtr);
    } else {
      ULOG(L_DEB2, LIBOAMA, kSrc, "disconnected connid(%s)", oaUtilConnId2Str(id));
      all = false;
    }
  }
  ULOG(L_DEB2, LIBOAMA, kSrc, "all connected:%d", all ? 1 : 0);
  return tr.end(all ? oaRtnSuccess : oaRtnFail);
}

Boolean OaIfIpc::sChkDestOkFn(BkTTm* ttm) {
  OaFnTrace tr(kSrc, "sChkDestOkFn");
  // The link comes back through the user pointer that mSetTimer gave oaIfTimerSet.
  auto* self = static_cast<OaIfIpc*>(ttm->mUserPtr);
  // The expiring one-shot timer needs no cancel: forget it first.
  self->mTimer.mEnabled = uFalse;
  self->mTimer.mId = 0;
  // Rechecks every OA_IF_IPC_CHK_AGAIN_MSEC while any peer is unreachable; once all are reachable,
  // no timer stays armed.
  if (self->mChkConnList() != oaRtnSuccess) self->mSetTimer(uTrue, OA_IF_IPC_CHK_AGAIN_MSEC);
  return tr.end(uTrue);
}

void OaIfIpc::sIpcMsgHandleFn(IpcEntity* entity, IpcConn* conn, IpcMsg* msg, void* userPtr) {
  OaFnTrace tr(kSrc, "sIpcMsgHandleFn");
  // A message missing any part is dropped without reaching the user.
  if (entity == nullptr || conn == nullptr || msg == nullptr || userPtr == nullptr) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "Invalid NULL input");
    return;
  }
  auto* self = static_cast<OaIfIpc*>(userPtr);
  ULOG(L_DEB0, LIBOAMA, kSrc, "msgHead(%s)", ipcUtilMsgHead2Str(&msg->mHead));
  IpcPhysicalID srcIpc{};
  srcIpc.value = msg->mHead.mSrcID.value;
  // A source whose system id cannot be read is handed up with system 0.
  OaConnId src{};
  if (oaUtilIpcId2ConnId(&srcIpc, &src, kOwnSys) != oaRtnSuccess) oaUtilIpcId2ConnId(&srcIpc, &src, 0);
  // Message id and body go up unchanged, with the source given as an OAM id.
  self->mCbInfo.mRecvCb(oaIfTypeIpc, &src, msg->mHead.mMsgID, msg->mBody, msg->mHead.mBodyLen, self->mCbInfo.mUserPtr);
  tr.end(0);
}
