// The OAM TCP link: start, engine events, received frames, sends, the
// IfRegister pack and termination. The peers' state table is in OaIfTcp.h.
#include "OaIfTcp.h"

#include <cstring>
#include <new>

#include "OaIfPriv.h"
#include "OaTrace.h"
#include "OaUtil.h"

namespace {

const char kSrc[] = "OaIfTcp";

// An unregistered peer's first frame is judged by the message type at pack
// offset 16 and gives its id from pack offset 28: 32 bytes at least.
constexpr xui32 kRegReadLen = 32;

}  // namespace

// Every early return leaves mIsValid uFalse, and mMsg is zeroed before any argument check, so even
// a refused link has a defined transmit buffer.
OaIfTcp::OaIfTcp(BkWorld* pBk, const OaIfMgrCbInfo* pCbInfo, OaRtn* pRetCode)
    : mIsValid(uFalse),
      mBk(nullptr),
      mEntityList(nullptr),
      mTcpEntity(nullptr),
      mTcpServer(nullptr),
      mCbInfo{},
      mMyBlkPhy{} {
  OaFnTrace tr(kSrc, "OaIfTcp");
  memset(&mMsg, 0, sizeof(mMsg));
  if (!oaIfCtorArgsOk(kSrc, pBk, pCbInfo, pRetCode)) return;
  // A failed allocation gives oaRtnAllocErr and leaves mBk null and the callbacks unset, so the
  // link stays unusable.
  mEntityList = new (std::nothrow) OaIfTcpEntityList();
  if (mEntityList == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "create mEntityList fail");
    if (pRetCode != nullptr) *pRetCode = oaRtnAllocErr;
    return;
  }
  // The callback record is copied, so the caller's record need not outlive the link.
  mCbInfo = *pCbInfo;
  mBk = pBk;
  mIsValid = uTrue;
  if (pRetCode != nullptr) *pRetCode = oaRtnSuccess;
  tr.end(0);
}

// mTerm runs before the list is deleted, so each peer is terminated while the engine it
// disconnects through still exists.
OaIfTcp::~OaIfTcp() {
  OaFnTrace tr(kSrc, "~OaIfTcp");
  mTerm();
  delete mEntityList;  // destroys every peer; each has no connection left
  mEntityList = nullptr;
  tr.end(0);
}

// The order matters: the engine must exist before the listener and the peers, because both are
// built on mTcpEntity. The result of each mInitTcpConn is ignored, so a manager whose peer fails
// is simply not watched.
OaRtn OaIfTcp::mInit(const OaIfBlkInfo* pBlkInfo, const OaIfConnList* pConnList, const OaIfTcpInfo* pTcpInfo) {
  OaFnTrace tr(kSrc, "mInit");
  if (pTcpInfo == nullptr) return oaIfRefuse(kSrc, "pTcpInfo");
  if (pConnList == nullptr) return oaIfRefuse(kSrc, "pConnList");
  // A failed address leaves mMyBlkPhy 0.
  oaUtilBlkInfo2BlkPhy(pBlkInfo, &mMyBlkPhy, 255, 0);
  if (mInitTcpEntity() != oaRtnSuccess) return oaRtnFail;
  if (pTcpInfo->mIsListen == uTrue && mInitTcpServer(&pTcpInfo->mLocalHost) != oaRtnSuccess) return oaRtnFail;
  // A null mConnInfo ends the loop at once, and a null mHostId gives host 0. For example, with
  // mConnNum 3 and mHostId null, three peers are started, each with host 0.
  for (xui32 i = 0; i < pConnList->mConnNum && pConnList->mConnInfo != nullptr; ++i) {
    xui8 hostId = pConnList->mHostId != nullptr ? static_cast<xui8>(pConnList->mHostId[i]) : 0;
    mInitTcpConn(&pConnList->mConnInfo[i], hostId, &pTcpInfo->mLocalHost);
  }
  return tr.end(oaRtnSuccess);
}

// The engine frames every connection as TPKT. Both callbacks find the link again through the user
// pointer this. On failure mTcpEntity is null, so mTerm and the peer loop skip it.
OaRtn OaIfTcp::mInitTcpEntity() {
  OaFnTrace tr(kSrc, "mInitTcpEntity");
  BkCTCPInitOpt opt;
  bkCTCPInitOptSetDefault(&opt);
  // The engine's default 65,000-byte limit would refuse legal frames and
  // abort the link: every frame up to the TPKT maximum must pass.
  opt.mMaxReadHandleBufSize = OA_IF_TCP_FRAME_MAX;
  BkRtn r = bkCTCPInit(mBk, bkCTCPEntityTPKT, sTcpReadFn, sTcpEventFn, this, &opt, &mTcpEntity);
  if (r != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBOAMA, kSrc, "init bkCTCPInit fail(%s)", oaUtilBkRtn2Str(r));
    mTcpEntity = nullptr;
    return oaRtnFail;
  }
  return tr.end(oaRtnSuccess);
}

// The listener serves every IP version on the configured name and port, with retry on. A failure
// leaves mTcpServer null, so mTerm does not release it.
OaRtn OaIfTcp::mInitTcpServer(const OaIfHostInfo* pLocalHost) {
  OaFnTrace tr(kSrc, "mInitTcpServer");
  BkCTCPInitServerOpt opt;
  bkCTCPInitServerOptSetDefault(&opt);
  opt.mIsRetry = uTrue;
  BkRtn r = bkCTCPInitializeServer(mTcpEntity, bkIPvModeAll, pLocalHost->mName, pLocalHost->mPort, this, &opt,
                                   &mTcpServer);
  if (r != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBOAMA, kSrc, "init bkCTCPInitializeServer fail(%s)", oaUtilBkRtn2Str(r));
    mTcpServer = nullptr;
    return oaRtnFail;
  }
  return tr.end(oaRtnSuccess);
}

// The peer borrows the link's transmit buffer and gets sTcpEntityTermFn with this as its user
// pointer. rtn starts as oaRtnAllocErr, so the log shows that code when the new itself fails.
OaRtn OaIfTcp::mInitTcpConn(const OaIfConnInfo* pConnInfo, xui8 hostId, const OaIfHostInfo* pLocalHost) {
  OaFnTrace tr(kSrc, "mInitTcpConn");
  OaRtn rtn = oaRtnAllocErr;
  auto* ent = new (std::nothrow) OaIfTcpEntity(mBk, sTcpEntityTermFn, this, &mMsg, &rtn);
  if (ent == nullptr || ent->mIsValid != uTrue) {
    ULOG(L_MIN, LIBOAMA, kSrc, "create tcp_entity fail(%s)", oaUtilOaRtn2Str(rtn));
    delete ent;
    return oaRtnAllocErr;
  }
  rtn = ent->mInit(mTcpEntity, &pConnInfo->mHostInfo, &pConnInfo->mBlkInfo, hostId, pConnInfo->mSysId, pLocalHost);
  // Deleting a peer that fails here also runs its destructor, which terminates any connection it
  // has already requested.
  if (rtn != oaRtnSuccess || mEntityList->push(&ent) != uTrue) {
    ULOG(L_MIN, LIBOAMA, kSrc, "init tcp_entity fail(%s)", oaUtilOaRtn2Str(rtn));
    delete ent;
    return oaRtnFail;
  }
  ULOG(L_CRIT, LIBOAMA, kSrc, "OaIfTcp::mInitTcpConn> New Conn List(%s)", oaUtilConnId2Str(&ent->mConnId));
  // Init is reported only after the peer is listed, so the manager can already send to or look up
  // that id from inside the callback.
  mReport(ent, oaIfEventInit);
  return tr.end(oaRtnSuccess);
}

// Peers are terminated only while the engine exists, because each peer requests its disconnection
// through it. Each pointer is cleared before its release, so a second call or a callback raised
// during the release finds nothing to free.
OaRtn OaIfTcp::mTerm() {
  OaFnTrace tr(kSrc, "mTerm");
  if (mTcpEntity != nullptr && mEntityList != nullptr)
    for (OaIfTcpEntityCons* c = mEntityList->head; c != nullptr; c = c->cdr) c->car->mTerm();
  if (mTcpServer != nullptr) {
    BkCTCPConn* srv = mTcpServer;
    mTcpServer = nullptr;
    bkCTCPRequestDisConn(mTcpEntity, srv);
  }
  if (mTcpEntity != nullptr) {
    BkCTCPEntity* eng = mTcpEntity;
    mTcpEntity = nullptr;
    bkCTCPDestroy(eng);
  }
  return tr.end(oaRtnSuccess);
}

// A length of 0 passes these checks. The peer's own mSend then refuses a peer that is not yet
// usable with oaRtnInvalidState.
OaRtn OaIfTcp::mSend(const OaConnId* pConnId, const uint8_t* pBuff, xui32 buffLen) {
  OaFnTrace tr(kSrc, "mSend");
  if (pConnId == nullptr) return oaIfRefuse(kSrc, "pConnId");
  if (pBuff == nullptr) return oaIfRefuse(kSrc, "pBuff");
  if (buffLen > OA_IF_TCP_PACK_MAX) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid parameter(buffLen:%u, max:%u)", buffLen, OA_IF_TCP_PACK_MAX);
    return oaRtnInvalidParm;
  }
  OaIfTcpEntity* ent = mFindEntity(pConnId);
  if (ent == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "not exist connid");
    return oaRtnNotExist;
  }
  OaRtn rtn = ent->mSend(pBuff, buffLen);
  if (rtn != oaRtnSuccess) {
    ULOG(L_MIN, LIBOAMA, kSrc, "send fail(%s)", oaUtilOaRtn2Str(rtn));
    return rtn;
  }
  return tr.end(oaRtnSuccess);
}

OaRtn OaIfTcp::mGetTxBuffer(OaIfTxBuffer* pRet) {
  OaFnTrace tr(kSrc, "mGetTxBuffer");
  // The length handed out is 65,536, but mSend refuses packs above OA_IF_TCP_PACK_MAX (65,531), so
  // the manager must keep its packs five bytes shorter than the buffer.
  pRet->mBuffLen = BK_CTCP_TPKT_BODY_MAX;
  pRet->mBuff = reinterpret_cast<uint8_t*>(mMsg.mBody);
  return tr.end(oaRtnSuccess);
}

// A null connection never matches, so peers without a connection are never found through it. The
// search runs from the head, that is newest first.
OaIfTcpEntity* OaIfTcp::mFindEntity(const BkCTCPConn* pTcpConn) {
  OaFnTrace tr(kSrc, "mFindEntity");
  for (OaIfTcpEntityCons* c = mEntityList->head; c != nullptr; c = c->cdr) {
    if (c->car->mTcpConn == pTcpConn && pTcpConn != nullptr) {
      ULOG(L_DEB2, LIBOAMA, kSrc, "found entity:%p", static_cast<void*>(c->car));
      return tr.end(c->car);
    }
  }
  return tr.end(static_cast<OaIfTcpEntity*>(nullptr));
}

// The first match from the head is the newest peer with that id. Unregistered server-side peers
// all have id 0, so a lookup of 0 finds the newest of them.
OaIfTcpEntity* OaIfTcp::mFindEntity(const OaConnId* pConnId) {
  OaFnTrace tr(kSrc, "mFindEntity");
  for (OaIfTcpEntityCons* c = mEntityList->head; c != nullptr; c = c->cdr) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "OaIfTcp::mFindEntity> pConn(%s)", oaUtilConnId2Str(pConnId));
    ULOG(L_DEB2, LIBOAMA, kSrc, "OaIfTcp::mFindEntity> ListConn(%s)", oaUtilConnId2Str(&c->car->mConnId));
    if (c->car->mConnId.mValue == pConnId->mValue) return tr.end(c->car);
  }
  return tr.end(static_cast<OaIfTcpEntity*>(nullptr));
}

OaRtn OaIfTcp::mDisconnAllGClientConn() {
  OaFnTrace tr(kSrc, "mDisconnAllGClientConn");
  char text[512];
  ULOG(L_CRIT, LIBOAMA, kSrc, "OaIfTcp::mDisconnAllGClientConn> Server Disconnect Start");
  // The listener's disconnection is requested even when mTcpServer is null; the outcome is only
  // logged.
  BkRtn r = bkCTCPRequestDisConn(mTcpEntity, mTcpServer);
  const char* srvText = mTcpServer != nullptr ? bkCTCPConnPrintInfo(mTcpServer, text, sizeof(text)) : "null";
  if (r != bkRtn_SUCCESS)
    ULOG(L_CRIT, LIBOAMA, kSrc, "OaIfTcp::mDisconnAllGClientConn> TcpConn(%s) NOK(%d)", srvText, r);
  else
    ULOG(L_CRIT, LIBOAMA, kSrc, "OaIfTcp::mDisconnAllGClientConn> TcpConn(%s) OK", srvText);
  ULOG(L_CRIT, LIBOAMA, kSrc, "OaIfTcp::mDisconnAllGClientConn> GClient Disconnect Start");
  // The engine may report a close from inside the request and so remove
  // the peer: the next cell is taken first.
  for (OaIfTcpEntityCons* c = mEntityList->head, *next = nullptr; c != nullptr; c = next) {
    next = c->cdr;
    OaIfTcpEntity* ent = c->car;
    BkCTCPConnInfo info;
    if (ent->mTcpConn == nullptr || bkCTCPConnGetInfo(ent->mTcpConn, &info) != bkRtn_SUCCESS) continue;
    ULOG(L_INFO, LIBOAMA, kSrc, "OaIfTcp::mDisconnAllGClientConn> TcpConn(%s)",
         bkCTCPConnPrintInfo(ent->mTcpConn, text, sizeof(text)));
    // Only connections the listener accepted are closed; client-side peers keep their connections.
    if (info.mChoice != bkCTCPChoiceGClient) continue;
    // The text is taken before the request, since the connection may be released inside it.
    bkCTCPConnPrintInfo(ent->mTcpConn, text, sizeof(text));
    r = bkCTCPRequestDisConn(mTcpEntity, ent->mTcpConn);
    if (r != bkRtn_SUCCESS)
      ULOG(L_CRIT, LIBOAMA, kSrc, "OaIfTcp::mDisconnAllGClientConn> TcpConn(%s) NOK(%d)", text, r);
    else
      ULOG(L_CRIT, LIBOAMA, kSrc, "OaIfTcp::mDisconnAllGClientConn> TcpConn(%s) OK", text);
  }
  return tr.end(oaRtnSuccess);
}

// One pack holding one header with no body: the pack header says count 1 and length
// OA_MSG_HEAD_LEN. The fixed send length OA_IF_TCP_REG_LEN covers both, and the TPKT head makes
// the frame 44 bytes.
OaRtn OaIfTcp::mSendRegMsg(OaIfTcpEntity* pTcpEntity) {
  OaFnTrace tr(kSrc, "mSendRegMsg");
  OaMsgPackHeader pack{1, OA_MSG_HEAD_LEN, {0, 0}};
  OaMsgHeader msg{};
  msg.mType = oaMsgTypeIfRegister;
  msg.mDstId.mBlk = pTcpEntity->mConnId;
  msg.mDstId.mMod = oaModIdIf;
  msg.mSrcId.mBlk = mMyBlkPhy;
  msg.mSrcId.mMod = oaModIdIf;
  msg.mBodySize = 0;
  memcpy(mMsg.mBody, &pack, sizeof(pack));
  memcpy(mMsg.mBody + sizeof(pack), &msg, sizeof(msg));
  // The bytes already sit in the transmit buffer, so the peer's mSend sends them without copying.
  return tr.end(pTcpEntity->mSend(reinterpret_cast<uint8_t*>(mMsg.mBody), OA_IF_TCP_REG_LEN));
}

// Only the block part of the message id becomes the connection id; the module is dropped.
OaRtn OaIfTcp::mGetMsgId2ConnId(const OaMsgId* pMsgId, OaConnId* pConnId) {
  OaFnTrace tr(kSrc, "mGetMsgId2ConnId");
  *pConnId = pMsgId->mBlk;
  return tr.end(oaRtnSuccess);
}

// The callback is synchronous, so the manager may call back into the link before this returns.
void OaIfTcp::mReport(OaIfTcpEntity* pEnt, OaIfEvent event) {
  ULOG(L_DEB2, LIBOAMA, kSrc, "connId(%s) event(%s) callback", oaUtilConnId2Str(&pEnt->mConnId),
       oaUtilOaIfEvent2Str(event));
  mCbInfo.mEventCb(oaIfTypeTcp, &pEnt->mConnId, event, mCbInfo.mUserPtr);
}

// Removing a peer also destroys it, as the registration-timeout path relies on.
void OaIfTcp::mRemove(OaIfTcpEntity* pEnt) { mEntityList->deletePtr(&pEnt); }

// When the peer cannot be built or listed, the accepted connection is disconnected at once, so no
// connection is left without an owner. Nothing is reported until the remote side registers.
void OaIfTcp::mAccept(BkCTCPConn* pConn) {
  OaRtn rtn = oaRtnAllocErr;
  auto* ent = new (std::nothrow) OaIfTcpEntity(mBk, sTcpEntityTermFn, this, &mMsg, &rtn);
  if (ent == nullptr || ent->mIsValid != uTrue || mEntityList->push(&ent) != uTrue) {
    ULOG(L_MIN, LIBOAMA, kSrc, "create tcp_entity fail(%s)", oaUtilOaRtn2Str(rtn));
    delete ent;
    bkCTCPRequestDisConn(mTcpEntity, pConn);
    return;
  }
  ULOG(L_DEB2, LIBOAMA, kSrc, "create entity:%p", static_cast<void*>(ent));
  ent->mInit(mTcpEntity, pConn);
}

// The link is recovered from the engine's user pointer. A choice of bkCTCPChoiceGClient marks a
// connection the listener accepted, and every branch below depends on that flag.
void OaIfTcp::sTcpEventFn(BkCTCPEntity* pEntity, BkCTCPConn* pConn, BkCTCPState state) {
  OaFnTrace tr(kSrc, "sTcpEventFn");
  void* user = nullptr;
  bkCTCPGetUserPtr(pEntity, &user);
  auto* self = static_cast<OaIfTcp*>(user);
  BkCTCPConnInfo info{};
  if (self == nullptr || bkCTCPConnGetInfo(pConn, &info) != bkRtn_SUCCESS) return;
  ULOG(L_DEB2, LIBOAMA, kSrc, "state:%s, choice:%d", oaUtilTCPState2Str(state), static_cast<int>(info.mChoice));
  const bool accepted = info.mChoice == bkCTCPChoiceGClient;
  switch (state) {
    case bkCTCPStateCONNECTED: {
      if (accepted) {
        self->mAccept(pConn);
        break;
      }
      OaIfTcpEntity* ent = self->mFindEntity(pConn);
      if (ent == nullptr) break;
      ent->mSetConnected();
      self->mSendRegMsg(ent);  // a failed IfRegister still leaves the peer connected
      self->mReport(ent, oaIfEventConnected);
      break;
    }
    case bkCTCPStateCLOSE:
    case bkCTCPStateABORT:
    case bkCTCPStateBADDATA: {
      ULOG(L_MIN, LIBOAMA, kSrc, "state check [%d]", static_cast<int>(state));
      OaIfTcpEntity* ent = self->mFindEntity(pConn);
      if (ent == nullptr) break;
      self->mReport(ent, oaIfEventDisconnected);
      // An accepted peer has no address to dial, so it is dropped rather than reconnected.
      if (accepted) {
        self->mRemove(ent);  // its disconnect request meets the closing connection
      } else if (ent->mReconnect() != oaRtnSuccess) {
        ULOG(L_MIN, LIBOAMA, kSrc, "reconnect fail");
        self->mRemove(ent);
      }
      break;
    }
    // A cancelled request never connected, so no Disconnected is reported; accepted connections
    // are ignored here.
    case bkCTCPStateCANCEL: {
      OaIfTcpEntity* ent = self->mFindEntity(pConn);
      if (ent == nullptr || accepted) break;
      if (ent->mReconnect() != oaRtnSuccess) {
        ULOG(L_MIN, LIBOAMA, kSrc, "reconnect fail");
        self->mRemove(ent);
      }
      break;
    }
    default:
      break;
  }
  tr.end(0);
}

// The TPKT head is stripped, and frames shorter than it are dropped. A registered peer hands every
// payload up whole with OA_IF_NO_MSG_ID. An unregistered peer gets only the registration check.
void OaIfTcp::sTcpReadFn(BkCTCPEntity* pEntity, BkCTCPConn* pConn, char* readBuff, unsigned int readPktLen) {
  OaFnTrace tr(kSrc, "sTcpReadFn");
  void* user = nullptr;
  bkCTCPGetUserPtr(pEntity, &user);
  auto* self = static_cast<OaIfTcp*>(user);
  if (self == nullptr || readBuff == nullptr || readPktLen < sizeof(BkCTCPHeadTPKT)) return;
  uint8_t* payload = reinterpret_cast<uint8_t*>(readBuff) + sizeof(BkCTCPHeadTPKT);
  const xui32 len = readPktLen - static_cast<xui32>(sizeof(BkCTCPHeadTPKT));
  ULOG(L_DEB2, LIBOAMA, kSrc, "recvLen:%d, body:%d", static_cast<int>(readPktLen), static_cast<int>(len));
  OaIfTcpEntity* ent = self->mFindEntity(pConn);
  if (ent == nullptr) {
    ULOG(L_MIN, LIBOAMA, kSrc, "not exist tcp_conn(%p)", static_cast<void*>(pConn));
    return;
  }
  if (ent->mIsInit == uTrue) {
    ULOG(L_DEB2, LIBOAMA, kSrc, "connId(%s) recv(%d) callback", oaUtilConnId2Str(&ent->mConnId),
         static_cast<int>(len));
    self->mCbInfo.mRecvCb(oaIfTypeTcp, &ent->mConnId, OA_IF_NO_MSG_ID, payload, len, self->mCbInfo.mUserPtr);
    return;
  }
  ULOG(L_DEB2, LIBOAMA, kSrc, "check connid");
  // For example, a 20-byte payload is dropped, because the id at offset 28 would lie beyond it.
  if (len < kRegReadLen) {
    ULOG(L_MIN, LIBOAMA, kSrc, "short frame(%u<%u)", len, kRegReadLen);
    return;
  }
  // The frame buffer carries no alignment promise: the fields are copied out.
  OaMsgPackHeader pack;
  memcpy(&pack, payload, sizeof(pack));
  oaUtilPrintMsgPack(&pack);
  OaMsgFmt* first = reinterpret_cast<OaMsgFmt*>(payload + sizeof(pack));
  // The zeroed header means that, for a frame shorter than a full header, the fields after the
  // first 16 bytes read as 0.
  OaMsgHeader head{};
  memcpy(&head, first, sizeof(xui32) * 4);  // mType, mDstId and mBlk of mSrcId: offsets 16 to 31
  if (len >= sizeof(pack) + sizeof(head)) {
    memcpy(&head, first, sizeof(head));
    oaUtilPrintMsgFmt(reinterpret_cast<const OaMsgFmt*>(&head), uFalse, sizeof(head));
  }
  if (head.mType != oaMsgTypeIfRegister) {
    ULOG(L_MIN, LIBOAMA, kSrc, "invalid msgType(%s)", oaUtilMsgType2Str(head.mType));
    return;
  }
  OaConnId id{};
  self->mGetMsgId2ConnId(&head.mSrcId, &id);
  ent->mSetConnected(&id);
  self->mReport(ent, oaIfEventInit);
  self->mReport(ent, oaIfEventConnected);
  tr.end(0);
}

// The user pointer is the link given to the peer at construction. The peer has already run mTerm,
// so removal only destroys it.
void OaIfTcp::sTcpEntityTermFn(OaIfTcpEntity* pEntity, void* pUserPtr) {
  OaFnTrace tr(kSrc, "sTcpEntityTermFn");
  static_cast<OaIfTcp*>(pUserPtr)->mRemove(pEntity);
  tr.end(0);
}
