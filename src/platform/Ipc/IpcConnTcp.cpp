// IPC links over the TCP engine: framing, the authentication handshake, the
// read path, the engine's events, closing and reconnection.
//
//   class   | state    | event                         | result
//   --------+----------+-------------------------------+-----------------------------------------
//   Client  | INIT     | engine CONNECTED              | AUTH_ING, request sent (fail: ABORT, closed)
//   Client  | AUTH_ING | answer isOK                   | CONNECTED, placed, counted, monitor told
//   Client  | AUTH_ING | refusal / bad answer          | AUTH_FAIL (monitor told), released
//   GClient | AUTH_ING | valid request                 | answer sent, CONNECTED, placed, monitor told
//   GClient | AUTH_ING | bad request or link lost      | released, link disconnected, no event
//   Server  | INIT     | engine LISTEN                 | LISTEN, monitor told
//   any     | CONNECTED| engine OVERFLOW               | unchanged, monitor told OVERFLOW
//   any     | any      | CLOSE/ABORT/CANCEL/FDMAX/...  | monitor told; kept (Client, reconnect,
//           |          |                               | not FDMAX) with a 5000 ms retry, else released
#include <cstring>

#include "BkCTCP.h"
#include "BkLoopConn.h"
#include "BkTTm.h"
#include "GenErr.h"
#include "GenPool.h"
#include "IpcAuth.h"
#include "IpcConfig.h"
#include "IpcConnTcp.h"
#include "IpcCtl.h"
#include "IpcDest.h"
#include "IpcEntity.h"
#include "IpcUtil.h"

namespace {
constexpr const char* SRC = "IpcConnTcp";

// Delay before each reconnection attempt, armed by startRetry. The same value is used again after
// every failed attempt.
constexpr xui32 RETRY_MSEC = 5000;
constexpr xui32 QUEUE_LIMIT = 65536000;  // largest queue a peer may ask for

// The reconnection record carried by the timer.
struct IpcTConnRetryInfo {
  // Handed to bkTTmSet as a pointer plus sizeof. The handler copies it back out of tm->mArg with
  // memcpy, and the host names are held in fixed 64-byte arrays.
  IpcEntity* mEntity;
  char mLocalHostName[64];
  char mRemoteHostName[64];
  xui16 mPort;
  xui32 mRTout;
  xui32 mRTNum;
  xui32 mTmID;
};

// A single file-level buffer in which mSendAuth builds every authentication request. It is
// 8-aligned so it can be read as a message.
alignas(8) char gBuff[10240];

// Gets back the record kept as the engine link's user pointer. Returns null for a null link or a
// failed lookup.
IpcConn* recordOf(BkCTCPConn* tcp) {
  void* p = nullptr;
  if (tcp == nullptr || bkCTCPConnGetUserPtr(tcp, &p) != bkRtn_SUCCESS) return nullptr;
  return static_cast<IpcConn*>(p);
}

Boolean ipcConnSkPTmTRetryHandleFn(BkTTm* tm);

bool startRetry(IpcConn* conn, IpcTConnRetryInfo* info) {
  xui32 id = 0;
  // A one-shot timer (count 1) of RETRY_MSEC. Its id is stored both in info and in
  // conn->mRetryTmID, and the handler compares the two to detect a record that has moved on.
  if (bkTTmSet(RETRY_MSEC, 1, ipcConnSkPTmTRetryHandleFn, conn, &id, info, sizeof(*info), TTM_100Msec, 0) !=
      bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcConnTCPHandleEvent> skPTmSet(%d) ipcConnSkPTmTRetryHandleFn Fail", RETRY_MSEC);
    // On failure no retry is scheduled. Neither caller checks the result.
    return false;
  }
  info->mTmID = id;
  conn->mRetryTmID = id;
  ULOG(L_INFO, LIBIPCA, SRC, "<ipcConnTCPHandleEvent> skPTmSet(%d) ipcConnSkPTmTRetryHandleFn OK. tmID(%d)", RETRY_MSEC, id);
  return true;
}

// Address text and mode of a host name kept from the lost link: own-host
// peers use the loop-back name with the entity's mode; a configured name
// is looked up through the configuration. uFalse when it cannot be.
bool resolveName(IpcEntity* e, const char* name, char* out, BkIPvMode* mode) {
  // Turns a host name into a host id, then into that host's IPC address, which is written into out
  // (assumed to be 64 bytes). *mode is set by the address lookup. The entity argument is not used.
  xHostID host = 0;
  if (ipcUtilConfig()->HostName2ID(name, &host) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcsmHostAlive::mRequestConnectionToPeerHostSM> scfgGetHostID fail");
    return false;
  }
  if (ipcUtilConfig()->HostID2IpcAddr(host, mode, out, 64) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcsmHostAlive::mRequestConnectionToPeerHostSM> HostID2IpcAddr fail");
    return false;
  }
  (void)e;
  return true;
}

Boolean ipcConnSkPTmTRetryHandleFn(BkTTm* tm) {
  IpcConn* conn = static_cast<IpcConn*>(tm->mUserPtr);
  IpcTConnRetryInfo info;
  // The record is copied before the stale check, so the warning can still name the remote host and
  // port.
  memcpy(&info, tm->mArg, sizeof(info));
  // The timer is stale when the record is gone, has no entity, or its mRetryTmID no longer
  // matches. mConnClean and a CONNECTED event both reset that id to 0.
  if (conn == nullptr || conn->mEntity == nullptr || conn->mRetryTmID != tm->mTmID) {
    ULOG(L_WARN, LIBIPCA, SRC, "<ipcConnSkPTmTRetryHandleFn> ipc_conn has already cleared. remote[%s/%d]",
         info.mRemoteHostName, info.mPort);
    return uFalse;
  }
  IpcEntity* e = conn->mEntity;
  // The id is cleared before the request, so a later CONNECTED event does not cancel a timer that
  // has already fired. A failed request re-arms a fresh timer below.
  conn->mRetryTmID = 0;
  BkCTCPReqConnOpt opt;
  bkCTCPReqConnOptSetDefault(&opt);
  opt.mRetryNum = info.mRTNum;
  opt.mRetryTout = info.mRTout;
  opt.mPri = 1;
  opt.mIsSoftClose = uTrue;
  char local[64] = "";
  char remote[64] = "";
  BkIPvMode mode = e->mIpMode;
  // A peer on this same host, when a loop-back name exists, gets that name on both ends and keeps
  // the entity's IP mode.
  if (conn->mPhID.mHostID == e->mMyPhID.mHostID && ipcUtilLoopHostName(e->mIpMode) != nullptr) {
    // Own-host links were opened on the loop-back name: reuse it.
    snprintf(local, sizeof(local), "%s", ipcUtilLoopHostName(e->mIpMode));
    snprintf(remote, sizeof(remote), "%s", ipcUtilLoopHostName(e->mIpMode));
  } else {
    BkIPvMode lmode = mode;
    // The local name is optional: if it is empty, nullptr goes to the engine. The mode found for
    // the local name (lmode) is dropped; only the remote lookup sets the mode used to connect.
    if (info.mLocalHostName[0] != '\0' && !resolveName(e, info.mLocalHostName, local, &lmode)) return uFalse;
    if (!resolveName(e, info.mRemoteHostName, remote, &mode)) return uFalse;
  }
  BkCTCPConn* tcp = nullptr;
  // conn is passed as the new link's user pointer, so the later CONNECTED event finds this record
  // through info.mUserPtr.
  if (bkCTCPRequestConnection(e->mCTCPEntity, mode, remote, info.mPort, local[0] != '\0' ? local : nullptr, 0, conn, &opt,
                              &tcp) == bkRtn_SUCCESS) {
    conn->uc.mTCP = tcp;
    ULOG(L_DEB0, LIBIPCA, SRC,
         "<ipcConnSkPTmTRetryHandleFn> conn->u.mTCP = entity->mTCPEntity->mRequestConnection(r[%s],port[%d],l[%s], rtNum[%d]) OK. tmID(%d)",
         remote, info.mPort, local, info.mRTNum, tm->mTmID);
    // The handler returns uFalse on every path.
    return uFalse;
  }
  ULOG(L_MIN, LIBIPCA, SRC,
       "<ipcConnSkPTmTRetryHandleFn> conn->u.mTCP = entity->mTCPEntity->mRequestConnection(r[%s],port[%d],l[%s]) Fail",
       remote, info.mPort, local);
  // A refused request re-arms the timer with the same info, so the attempts repeat every
  // RETRY_MSEC until one is accepted or the record stops matching.
  startRetry(conn, &info);
  return uFalse;
}

// Places an authenticated record, counts it and tells the monitor; the
// application role then reports relay channels to the manager.
bool completeHandshake(IpcConn* conn) {
  IpcEntity* e = conn->mEntity;
  ULOG(L_INFO, LIBIPCA, SRC, "mCheckAuth() OK conn(%s)", conn->mPrintInfo());
  conn->mPrimitive.mState = IpcConnState_CONNECTED;
  xui32 with = conn->mPrimitive.mWith;
  // mArrayID < 0 means the record has not been placed yet. It is then placed by peer kind: the RDM
  // array, the App array, or the single mSmConn slot. A record kept across a reconnect still has
  // its slot, so only the IPCSM pointer is refreshed.
  if (conn->mArrayID < 0) {
    bool ok;
    if (with == IpcConnWith_IPCRDM) {
      ok = e->mSet2RdmArray(conn) == uTrue;
    } else if (with == IpcConnWith_App) {
      ok = e->mSet2AppArray(conn) == uTrue;
    } else if (with == IpcConnWith_IPCSM) {
      e->mSmConn = conn;
      ok = true;
    } else {
      ULOG(L_MIN, LIBIPCA, SRC, "<ipcConnSet2EntityConnArray> Invalid conn with(%s)", ipcUtilConnWith2Str(with));
      ok = false;
    }
    if (!ok) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::mHandleAuthIngConn> ipcConnSet2EntityConnArray() Fail. conn(%s)",
           conn->mPrintInfo());
      return false;
    }
  } else if (with == IpcConnWith_IPCSM) {
    e->mSmConn = conn;
  }
  // This +1 on the entity's count pairs with the -1 in ipcConnCTCPHandleEvent when the link
  // closes.
  if (conn->mPrimitive.mState == IpcConnState_CONNECTED) e->mCheckEntityState(conn, +1);
  if (e->mEventHandlerFn != nullptr) e->mEventHandlerFn(e, conn, IpcConnState_CONNECTED);
  // These follow-ups apply only to an entity with the App role. Their failures are only logged;
  // the handshake still counts as done.
  if (e->mChoice == IpcEntityChoice_App) {
    if (with == IpcConnWith_IPCRDM && ipcInternalSendIpcInternalReqRdmChn(e, conn) != uTrue)
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::mHandleAuthIngConn> ipcUtilSendIpcInternalReqRdmChn() Fail. conn(%s)",
           conn->mPrintInfo());
    if (with == IpcConnWith_IPCSM) {
      if (ipcInternalSendMyRdmChnInfo(e) != uTrue)
        ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::mHandleAuthIngConn> ipcInternalSendMyRdmChnInfo() Fail");
      if (e->mNotifyHostStateFn != nullptr && ipcInternalSendCtlRegHostStatNotify(e) != uTrue)
        ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::mHandleAuthIngConn> ipcInternalSendCtlRegHostStatNotify() Fail");
    }
  }
  return true;
}

// The accepting side's check of a request; answers it (also a refusal).
bool checkAuthReq(IpcConn* conn, char* buff, xui32 len) {
  IpcEntity* e = conn->mEntity;
  // When the request fails validation, false is returned without any answer being sent, and
  // handleAuthIng closes the record.
  if (ipcAuthCheckReq(buff, len, conn->mPrintInfo()) != uTrue) return false;
  IpcMsg* req = reinterpret_cast<IpcMsg*>(buff);
  // The peer's address comes from the request's source id. Its kind is decided by comparing that
  // id with the entity's IPCRDM and IPCSM block ids.
  conn->mPhID.value = req->mHead.mSrcID.value;
  conn->mPrimitive.mWith = ipcAuthPeerKind(req->mHead.mSrcID, e->mBlkIdIPCRDM, e->mBlkIdIPCSM);
  IpcInternalReqAuthType rq;
  // The body is copied into a local struct instead of being read through a cast pointer into the
  // buffer.
  memcpy(&rq, req->mBody, sizeof(rq));
  Boolean isOK = uTrue;
  // Only an IPCRDM entity grows its queue, and only for peers that are not IPCSM. The request is
  // capped, so 100000000 becomes 65536000, and an unforced resize never shrinks a larger queue.
  if (e->mChoice == IpcEntityChoice_IPCRDM && rq.mOutBuffSize != 0 && conn->mPrimitive.mWith != IpcConnWith_IPCSM) {
    xui32 want = rq.mOutBuffSize < QUEUE_LIMIT ? rq.mOutBuffSize : QUEUE_LIMIT;
    if (conn->mResizeOutBuff(want, uFalse) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::mCheckAuthReq> mResizeOutBuff(%d) Fail", want);
      return false;
    }
    ULOG(L_DEB0, LIBIPCA, SRC, "%s > RqAuth->mOutBuffSize (%d)", "mCheckAuthReq", want);
  }
  // The application callback can refuse the peer. A refusal is still answered, with isOK uFalse,
  // and then returns false so the caller closes with AUTH_FAIL.
  if (e->mChoice == IpcEntityChoice_IPCSM && conn->mPrimitive.mWith == IpcConnWith_App &&
      e->mNotifyBlkInfoFromAppFn != nullptr && e->mNotifyBlkInfoFromAppFn(e, conn, conn->mPhID) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::mCheckAuthReq> mNotifyBlkInfoFromAppFn() Fail. conn(%s)", conn->mPrintInfo());
    isOK = uFalse;
  }
  alignas(8) char res[IPC_AUTH_RES_LEN];
  ipcAuthBuildRes(req, isOK, res);
  if (conn->mSend(res, IPC_AUTH_RES_LEN) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "mSend(0x%x, %d) Fail. conn(%s)", _IPC_MSG_ID_RES_AUTH_, IPC_AUTH_RES_LEN, conn->mPrintInfo());
    return false;
  }
  ULOG(L_DEB0, LIBIPCA, SRC, "send back IpcInternalResAuth, conn(%s) isOK(%d)", conn->mPrintInfo(), isOK);
  return isOK == uTrue;
}

// The connecting side's check of the answer. *closed: a refusal already
// closed the record.
bool checkAuthRes(IpcConn* conn, char* buff, xui32 len, bool* closed) {
  IpcEntity* e = conn->mEntity;
  Boolean isOK = uFalse;
  xui32 out = 0;
  // A malformed answer returns false with *closed still false, so handleAuthIng does the closing.
  if (ipcAuthCheckRes(buff, len, &isOK, &out) != uTrue) return false;
  if (isOK != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::mCheckAuthRes> Authentication Fail. conn(%s)", conn->mPrintInfo());
    // A refusal releases the record here. *closed tells the caller not to close it a second time.
    ipcConnMakeClosed(conn, IpcConnState_AUTH_FAIL, uFalse);
    *closed = true;
    return false;
  }
  // out is the size the peer asked for; 0 means no request. It is honoured only on links to an
  // IPCRDM peer, and only by entities with the IPCRDM or App role.
  if (out != 0 && conn->mPrimitive.mWith == IpcConnWith_IPCRDM &&
      (e->mChoice == IpcEntityChoice_IPCRDM || e->mChoice == IpcEntityChoice_App)) {
    xui32 want = out < QUEUE_LIMIT ? out : QUEUE_LIMIT;
    if (conn->mResizeOutBuff(want, uFalse) != uTrue) {
      ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::mCheckAuthRes> mResizeOutBuff(%d) Fail", want);
      return false;
    }
  }
  return true;
}

// The handshake step of the read path; false when it failed (the record
// is closed then).
bool handleAuthIng(IpcConn* conn, char* buff, xui32 len) {
  xui32 cls = conn->mPrimitive.mClass;
  bool closed = false;
  bool ok;
  // The accepting side (GClient) checks the request; the connecting side (Client) checks the
  // answer. Any other class fails.
  if (cls == IpcConnClass_GClient) {
    ok = checkAuthReq(conn, buff, len);
    if (!ok) ULOG(L_MIN, LIBIPCA, SRC, "ipcConn->mCheckAuthReq() Fail. conn(%s)", conn->mPrintInfo());
  } else if (cls == IpcConnClass_Client) {
    ok = checkAuthRes(conn, buff, len, &closed);
    if (!ok && !closed) ULOG(L_MIN, LIBIPCA, SRC, "ipcConn->mCheckAuthRes() Fail. conn(%s)", conn->mPrintInfo());
  } else {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::mCheckAuth> Invalid conn class(%s)", ipcUtilConnClass2Str(cls));
    ok = false;
  }
  if (!ok) {
    if (!closed) {
      ULOG(L_MIN, LIBIPCA, SRC, "mCheckAuth() Fail. conn(%s)", conn->mPrintInfo());
      // For a GClient still in AUTH_ING, ipcConnMakeClosed raises no event, which matches the
      // silent release in the state table.
      ipcConnMakeClosed(conn, IpcConnState_AUTH_FAIL, uFalse);
    }
    return false;
  }
  if (!completeHandshake(conn)) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::mHandleRead> mHandleAuthIngConn() Fail conn(%s)", conn->mPrintInfo());
    return false;
  }
  return true;
}

// An accepted engine connection: a record in AUTH_ING, no event yet.
IpcConn* sSetGCliConn(IpcEntity* e, BkCTCPConn* tcp) {
  if (e == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sSetGCliConn> Invalid NULL input");
    return nullptr;
  }
  BkCTCPConnInfo info;
  // Only links of plain TCP type are accepted. Anything else, or a failed info read, returns null
  // and the caller disconnects.
  if (bkCTCPConnGetInfo(tcp, &info) != bkRtn_SUCCESS || info.mType != bkCTCPConnTypeTCP) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sSetGCliConn> unknown type [%u]", static_cast<unsigned>(info.mType));
    return nullptr;
  }
  // The record is taken with the entity's own address as a placeholder. checkAuthReq later writes
  // the peer's real source id into it.
  IpcConn* conn = e->mTakeRecord("sSetGCliConn", e->mMyPhID, IpcConnChoice_TCP, IpcConnClass_GClient,
                                 IpcConnWith_NotDetermined, uFalse, 0);
  if (conn == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::sSetGCliConn> mConnArray->mSet fail");
    return nullptr;
  }
  // The high byte of the value is set to IPC_ADDR_RDM_NOT_SPEC, which stays in place until the
  // request arrives.
  conn->mPhID.value = IPC_ADDR_RDM_NOT_SPEC << 24;
  conn->mPrimitive.mState = IpcConnState_AUTH_ING;
  conn->uc.mTCP = tcp;
  // Links the engine connection back to this record for recordOf and info.mUserPtr.
  bkCTCPConnSetUserPtr(tcp, conn);
  return conn;
}

}  // namespace

unsigned int ipcConnCTCPHandleHead(char* head) {
  // Builds an unsigned value from the four bytes at offset 20 of the head, most significant byte
  // first, and returns it to the engine.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(head) + 20;
  return (static_cast<unsigned>(p[0]) << 24) | (static_cast<unsigned>(p[1]) << 16) | (static_cast<unsigned>(p[2]) << 8) |
         p[3];
}

void ipcCTCPOutBuffGrowNotifyFn(BkCTCPEntity*, BkCTCPConn* tcp, int oldQueueSize) {
  IpcConn* conn = recordOf(tcp);
  GenPool* q = nullptr;
  if (conn == nullptr || bkCTCPConnGetOutgoingQ(tcp, &q) != bkRtn_SUCCESS || q == nullptr) {
    ULOG(L_CRIT, LIBIPCA, SRC, "Invalid Event] OutBuff Grow");
    return;
  }
  // Logged at CRIT with the queue size before and after the growth; nothing else is changed.
  ULOG(L_CRIT, LIBIPCA, SRC, " %s Grow (%d) => (%d)", conn->mPrintInfo(), oldQueueSize, q->mQueueSize);
}

void ipcConnCTCPHandleRead(BkCTCPEntity* tcpEntity, BkCTCPConn* tcp, char* buff, unsigned int len) {
  if (tcpEntity == nullptr || tcp == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "Invalid NULL for ipcConnTCPHandleRead()");
    return;
  }
  IpcConn* conn = recordOf(tcp);
  if (conn == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcConnCTCPHandleRead : bkCTCPConnGetUserPtr fail");
    return;
  }
  void* ent = nullptr;
  bkCTCPGetUserPtr(tcpEntity, &ent);
  // The entity is refreshed from the engine entity's user pointer on every read. mHandleRead
  // refuses a record whose mEntity is null.
  conn->mEntity = static_cast<IpcEntity*>(ent);
  conn->mHandleRead(buff, len);
}

Boolean IpcConn::mHandleRead(char* buff, xui32 len) {
  if (buff == nullptr || len < IPC_MSG_HEAD_LEN || mEntity == nullptr) return uFalse;
  // A record still in INIT has no handshake in progress, so its frames are refused.
  if (mPrimitive.mState == IpcConnState_INIT) {
    ULOG(L_MIN, LIBIPCA, SRC, "Invalid State for IpcConn::mHandleRead. conn(%s)", mPrintInfo());
    return uFalse;
  }
  // The head is converted to host order in place before any field is read, including mBodyLen in
  // the check below.
  ipcConnNtoH(buff);
  IpcMsg* msg = reinterpret_cast<IpcMsg*>(buff);
  // The engine framed 24 + mBodyLen bytes; never trust a head beyond them.
  if (msg->mHead.mBodyLen > len - IPC_MSG_HEAD_LEN) return uFalse;
  // Counted frames are the ones that passed the checks above, handshake frames included. Bytes are
  // counted as the whole frame, head plus body.
  ++mStatCur.mRxPkt;
  mStatCur.mRxByte += len;
  // Handshake frames never reach mMsgHandle. A failed handshake returns uFalse, and the record has
  // already been closed.
  if (mPrimitive.mState == IpcConnState_AUTH_ING) return handleAuthIng(this, buff, len) ? uTrue : uFalse;
  // On links to an IPCRDM peer, the source RDM id is overwritten with the low four bits of the
  // peer's instance number. For example, instance 0x13 gives 3.
  if (mPrimitive.mWith == IpcConnWith_IPCRDM) msg->mHead.mSrcID.mRdmID = mPhID.mInstID & 0xF;
  msg->mMsgHandle(mEntity, this);
  return uTrue;
}

Boolean IpcConn::mSendAuth() {
  if (mEntity == nullptr) return uFalse;
  // The request carries the entity's mOutBuffSize, which an accepting IPCRDM entity may use to
  // grow its queue in checkAuthReq.
  ipcAuthBuildReq(mEntity->mMyPhID, mPhID, mEntity->mMyPort, mEntity->mOutBuffSize, gBuff);
  if (mSend(gBuff, IPC_AUTH_REQ_LEN) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "<IpcConn::mSendAuth> fail");
    return uFalse;
  }
  return uTrue;
}

Boolean IpcConn::mResizeOutBuff(xui32 size, Boolean forced) {
  ULOG(L_DEB0, LIBIPCA, SRC, "mResizeOutBuff call (%d)", size);
  // uc is a union, so this checks whichever member is set. The choice check below is what confirms
  // it is a TCP link.
  if (uc.mTCP == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "mResizeOutBuff : Invalid IpcConn. union conn = NULL");
    return uFalse;
  }
  if (mPrimitive.mChoice != IpcConnChoice_TCP) {
    ULOG(L_MIN, LIBIPCA, SRC, "mResizeOutBuff : Invalid Primitive Choice(%d)", static_cast<int>(mPrimitive.mChoice));
    return uFalse;
  }
  GenPool* q = nullptr;
  if (bkCTCPConnGetOutgoingQ(uc.mTCP, &q) != bkRtn_SUCCESS || q == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "mResizeOutBuff : no curPool");
    return uFalse;
  }
  // An unforced call never shrinks. A current size of 4096 with 1024 requested keeps the queue and
  // still returns uTrue.
  if (forced != uTrue && q->mQueueSize >= size) {
    ULOG(L_INFO, LIBIPCA, SRC, "Current outgoing queueuLen(%d) >= req queueLen(%d). so not change", q->mQueueSize, size);
    return uTrue;
  }
  GenPool* clone = nullptr;
  // A failed clone leaves the old queue in place and returns uFalse.
  if (q->mClone(&clone, size) != uTrue || clone == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "GenPool->mClone(%d) Fail. err(%s)", size, errorData.string);
    return uFalse;
  }
  xui32 old = q->mQueueSize;
  // The clone is installed on the link before the old pool is deleted.
  bkCTCPConnSetOutgoingQ(uc.mTCP, clone);
  ULOG(L_DEB0, LIBIPCA, SRC, "Outgoing Pool (%d) = > (%d) Changed", old, clone->mQueueSize);
  delete q;
  return uTrue;
}

void IpcConn::mConnClean() {
  ULOG(L_DEB0, LIBIPCA, SRC, "<IpcConn::~IpcConn> delete (0x%p)[%s]", static_cast<void*>(this), mPrintInfo());
  if (mPrimitive.mChoice == IpcConnChoice_TCP && uc.mTCP != nullptr && mEntity != nullptr) {
    BkCTCPConnInfo info;
    // A disconnect is requested only for links the engine still reports as INIT, CONNECTED or
    // LISTEN. The user pointer is cleared first, so later engine events for that link find no
    // record.
    if (bkCTCPConnGetInfo(uc.mTCP, &info) == bkRtn_SUCCESS &&
        (info.mState == bkCTCPStateINIT || info.mState == bkCTCPStateCONNECTED || info.mState == bkCTCPStateLISTEN)) {
      bkCTCPConnSetUserPtr(uc.mTCP, nullptr);
      bkCTCPRequestDisConn(mEntity->mCTCPEntity, uc.mTCP);
    }
  } else if (mPrimitive.mChoice == IpcConnChoice_Loop && uc.mLoop != nullptr) {
    bkLoopConnTerm(uc.mLoop);
  }
  // Nulling mTCP also clears mLoop, because the two share the union.
  uc.mTCP = nullptr;
  mArrayID = -1;
  mPrimitive.mState = IpcConnState_INIT;
  // Any pending retry timer is cancelled. The zeroed id also makes a timer that fires anyway fail
  // the handler's id check.
  if (mRetryTmID != 0) bkTTmCancel(mRetryTmID);
  mRetryTmID = 0;
  mShmLBlkInfo = nullptr;
}

void ipcConnMakeClosed(IpcConn* conn, IpcConnState state, Boolean keepRecord) {
  if (conn == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcConnMakeClosed> Invalid NULL input");
    return;
  }
  IpcEntity* e = conn->mEntity;
  // A record with no entity counts as already closed, so a second close does nothing.
  if (e == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcConnMakeClosed> Already closed conn");
    return;
  }
  ULOG(L_INFO, LIBIPCA, SRC, "<ipcConnMakeClosed> conn=%s, st=%s, doNotDelete=%d", conn->mPrintInfo(),
       ipcUtilConnState2Str(state), keepRecord);
  // An accepted link that never authenticated is released without an event and without a state
  // change.
  bool silent = conn->mPrimitive.mClass == IpcConnClass_GClient && conn->mPrimitive.mState == IpcConnState_AUTH_ING;
  if (!silent) {
    if (e->mEventHandlerFn != nullptr) e->mEventHandlerFn(e, conn, state);
    // The state is updated only after the handler runs, so the handler still sees the previous
    // state.
    conn->mPrimitive.mState = state;
  }
  xui32 with = conn->mPrimitive.mWith;
  if (with == IpcConnWith_IPCSM) {
    // With keepRecord set, the array slot and mSmConn stay in place, so after a reconnect
    // completeHandshake skips placement because mArrayID is still >= 0.
    if (e->mSmConn == conn && keepRecord != uTrue) e->mSmConn = nullptr;
  } else if ((with == IpcConnWith_IPCRDM || with == IpcConnWith_App) && conn->mArrayID >= 0 && keepRecord != uTrue) {
    IpcConnPtrArray* set = with == IpcConnWith_IPCRDM ? e->mRdmConnArray : e->mAppConnArray;
    // In an IPCRDM entity, IPCRDM peers on this same host are cleared from the App array rather
    // than the RDM array.
    if (e->mChoice == IpcEntityChoice_IPCRDM && with == IpcConnWith_IPCRDM &&
        conn->mPhID.mHostID == e->mMyPhID.mHostID)
      set = e->mAppConnArray;
    if (set != nullptr) set->mReset(static_cast<xui32>(conn->mArrayID));
  }
  if (keepRecord == uTrue) {
    // A kept record loses only its engine link. Its entity, slot, state and retry fields remain
    // for the retry timer.
    conn->uc.mTCP = nullptr;
    return;
  }
  // A link still open in the engine (a failed handshake) is disconnected,
  // so nothing of it reaches whatever record takes this slot next.
  e->mGiveBack(conn);
}

void ipcConnCTCPHandleEvent(BkCTCPEntity* tcpEntity, BkCTCPConn* tcp, BkCTCPState state) {
  if (tcpEntity == nullptr || tcp == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "Invalid NULL for ipcConnTCPHandleEvent()");
    return;
  }
  BkCTCPText st;
  ULOG(L_INFO, LIBIPCA, SRC, "<ipcConnTCPHandleEvent> tcp(%p) state(%s)", static_cast<void*>(tcp),
       bkCTCPState2Str(state, &st));
  void* ent = nullptr;
  bkCTCPGetUserPtr(tcpEntity, &ent);
  IpcEntity* e = static_cast<IpcEntity*>(ent);
  BkCTCPConnInfo info;
  // When the link's info cannot be read, the event is dropped. Otherwise the record is taken from
  // info.mUserPtr.
  if (bkCTCPConnGetInfo(tcp, &info) != bkRtn_SUCCESS) return;
  IpcConn* conn = static_cast<IpcConn*>(info.mUserPtr);
  switch (state) {
    case bkCTCPStateINIT:
      return;
    case bkCTCPStateLISTEN:
      if (conn == nullptr) return;
      conn->mPrimitive.mState = IpcConnState_LISTEN;
      // LISTEN binds the engine link to its server record before the monitor is told.
      conn->uc.mTCP = tcp;
      if (e != nullptr && e->mEventHandlerFn != nullptr) e->mEventHandlerFn(e, conn, IpcConnState_LISTEN);
      return;
    case bkCTCPStateCONNECTED:
      if (info.mChoice == bkCTCPChoiceGClient) {
        // An accepted connection gets a fresh record in AUTH_ING. If none can be made, the link is
        // disconnected straight away.
        if (sSetGCliConn(e, tcp) == nullptr) {
          ULOG(L_MIN, LIBIPCA, SRC, "<ipcConnTCPHandleEvent> IpcConn::sSetGCliConn(%p) Fail", static_cast<void*>(tcp));
          bkCTCPRequestDisConn(tcpEntity, tcp);
        }
        return;
      }
      // From here on, only connecting (Client) links that have a record continue.
      if (info.mChoice != bkCTCPChoiceClient || conn == nullptr) {
        ULOG(L_MIN, LIBIPCA, SRC, "<ipcConnTCPHandleEvent> Invalid tcp_conn choice(%d) for skTCPStateCONNECTED",
             static_cast<int>(info.mChoice));
        return;
      }
      conn->uc.mTCP = tcp;
      conn->mPrimitive.mState = IpcConnState_AUTH_ING;
      // The link is up, so any pending reconnection timer is cancelled.
      if (conn->mRetryTmID != 0) {
        bkTTmCancel(conn->mRetryTmID);
        conn->mRetryTmID = 0;
      }
      if (conn->mSendAuth() != uTrue) {
        ULOG(L_MIN, LIBIPCA, SRC, "<ipcConnTCPHandleEvent> conn->mSendAuth() Fail. conn(%s)", conn->mPrintInfo());
        // If the request cannot be sent, the record is closed as ABORT and released; it is not
        // kept for a retry.
        ipcConnMakeClosed(conn, IpcConnState_ABORT, uFalse);
        return;
      }
      ULOG(L_DEB0, LIBIPCA, SRC, "<ipcConnTCPHandleEvent> ipcConn->mSendAuth() OK. conn(%s)", conn->mPrintInfo());
      return;
    case bkCTCPStateOVERFLOW:
      // OVERFLOW is only reported to the monitor; the state is left unchanged.
      if (conn != nullptr && e != nullptr && e->mEventHandlerFn != nullptr) e->mEventHandlerFn(e, conn, IpcConnState_OVERFLOW);
      return;
    default:
      break;
  }
  // Close-type states (CLOSE, ABORT, CANCEL, FDMAX and others) continue here. A record without an
  // entity has already been closed.
  if (conn == nullptr || conn->mEntity == nullptr) return;
  IpcConnState mapped = ipcUtilBkCTCPSt2IpcSt(state);
  if (conn->mPrimitive.mClass == IpcConnClass_GClient && conn->mPrimitive.mState == IpcConnState_AUTH_ING) {
    ipcConnMakeClosed(conn, mapped, uFalse);  // silent: never authenticated
    return;
  }
  if (e->mChoice == IpcEntityChoice_App && conn->mPrimitive.mWith == IpcConnWith_IPCRDM) {
    xui32 saved = conn->mPrimitive.mState;
    // The state is set to the mapped one only while this message is sent, then restored, so
    // ipcConnMakeClosed still sees the earlier state.
    conn->mPrimitive.mState = mapped;
    if (ipcInternalSendIpcInternalReqRdmChn(e, conn) != uTrue)
      ULOG(L_MIN, LIBIPCA, SRC, "<ipcConnUnTCPHandleEvent> ipcInternalSendIpcInternalReqRdmChn() Fail");
    conn->mPrimitive.mState = saved;
  }
  // This -1 pairs with the +1 applied in completeHandshake.
  e->mCheckEntityState(conn, -1);
  // Links that are not plain TCP stop here: they are neither closed nor retried.
  if (info.mType != bkCTCPConnTypeTCP) return;
  // The record is kept only for reconnect links whose state is not FDMAX. A reconnect link in
  // ABORT is kept; one in FDMAX is released.
  Boolean keep = conn->mReConnect == uTrue && mapped != IpcConnState_FDMAX ? uTrue : uFalse;
  IpcTConnRetryInfo rinfo;
  memset(&rinfo, 0, sizeof(rinfo));
  if (keep == uTrue) {
    rinfo.mEntity = e;
    if (info.mLocalHostName != nullptr) snprintf(rinfo.mLocalHostName, sizeof(rinfo.mLocalHostName), "%s", info.mLocalHostName);
    if (info.mHostName != nullptr) snprintf(rinfo.mRemoteHostName, sizeof(rinfo.mRemoteHostName), "%s", info.mHostName);
    rinfo.mPort = info.mPortNum;
    // Each later connect request retries inside the engine with a timeout of 500 and the record's
    // mRetryMaxNum attempts.
    rinfo.mRTout = 500;
    rinfo.mRTNum = conn->mRetryMaxNum;
  }
  // The engine closes this link itself: forget it before the record moves.
  bkCTCPConnSetUserPtr(tcp, nullptr);
  conn->uc.mTCP = nullptr;
  ipcConnMakeClosed(conn, mapped, keep);
  // Only Client links get a retry timer. A kept record of any other choice is left without a link
  // and without a timer, and the CRIT line is written for every case that does not retry.
  if (keep == uTrue && info.mChoice == bkCTCPChoiceClient) {
    startRetry(conn, &rinfo);
  } else {
    ULOG(L_CRIT, LIBIPCA, SRC, "<ipcConnTCPHandleEvent> bkCTCPChoiceServer so Do not try reconnection fd(%d) istate(%s)",
         info.mFd, ipcUtilConnState2Str(mapped));
  }
}
