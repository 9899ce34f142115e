// TCP connection engine: the send path. A message is written at once when
// nothing is pending; what the socket cannot take waits, copied, in the
// write buffer (the rest of the message in flight) or whole in the outgoing
// queue, and the write handler drains both in order when the socket becomes
// writable. The caller's buffer is never kept past the call.
#include <fcntl.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "BkCTCPPriv.h"
#include "GenErr.h"

using namespace bkctcp;

namespace {
constexpr const char* SRC = "BkCTCPSend";

// Name of a connection in the lines of one operation.
const char* connName(BkCTCPConn* c, const char* op, char* room, size_t len) {
  if (c->mConnType == bkCTCPConnTypeUnTCP)
    snprintf(room, len, "<%s> UnTCP conn(%p) fd(%d) peer[%s]", op, static_cast<void*>(c), c->mFd,
             c->mHostName);
  else
    snprintf(room, len, "<%s> TCP conn(%p) fd(%d) host[%s] port[%d]", op, static_cast<void*>(c),
             c->mFd, c->mHostName, c->mPortNum);
  return room;
}

const char* sendName(BkCTCPConn* c, char* room, size_t len) {
  if (c->mConnType == bkCTCPConnTypeUnTCP)
    snprintf(room, len, "<mSend> conn(%p) fd(%d) peer[%s]", static_cast<void*>(c), c->mFd,
             c->mHostName);
  else
    snprintf(room, len, "<mSend> conn(%p) fd(%d) host[%s] port[%d]", static_cast<void*>(c), c->mFd,
             c->mHostName, c->mPortNum);
  return room;
}

// Makes the write buffer hold at least len bytes; its contents are not kept.
bool ensureWriteBuff(BkCTCPMsg* msg, xui32 len) {
  if (len <= msg->mWriteBuffLen) return true;
  char* nb = new (std::nothrow) char[static_cast<size_t>(len) + 1];
  if (nb == nullptr) return false;
  delete[] msg->mWriteBuff;
  msg->mWriteBuff = nb;
  msg->mWriteBuffLen = len;
  return true;
}

// One write; broken pipes come back as EPIPE whatever the signal policy.
ssize_t writeSock(int fd, const char* buf, size_t len) { return send(fd, buf, len, MSG_NOSIGNAL); }

void fillTPKTHead(BkCTCPParamsTPKT* pkt, xui32 total) {
  pkt->mHead.mVrsn = 3;
  pkt->mHead.mResv = 0;
  unsigned char* b = reinterpret_cast<unsigned char*>(&pkt->mHead);
  b[2] = static_cast<unsigned char>((total >> 8) & 0xFF);
  b[3] = static_cast<unsigned char>(total & 0xFF);
}
}  // namespace

// ---------------------------------------------------------------------------
// Sending

Boolean BkCTCPConn::mWriteMsgToSock(char* msg, unsigned int msglen) {
  char name[256];
  ULOG(L_DEB0, LIBBK, SRC, "<mWriteMsgToSock> msglen(%d)", static_cast<int>(msglen));
  BkCTCPMsg* m = mMsg;
  BkCTCPEntity* entity = mEntity;
  GenPool* q = m->mOutgoingMsg;
  if (m->mDoingWrite != 0 || q->mCurPCount > 0) {
    ULOG(L_DEB0, LIBBK, SRC, "INFO: %s wr[%d] pc[%d]",
         connName(this, "mWriteMsgToSock", name, sizeof(name)), m->mDoingWrite,
         static_cast<int>(q->mCurPCount));
    bkSensorWrFdEnable(mSensorWrFd);
    if (q->mSetPayload(msg, static_cast<xui16>(msglen), nullptr, nullptr, 0) == uTrue) return uTrue;
    if (entity != nullptr && entity->mHandleEvent != nullptr)
      entity->mHandleEvent(entity, this, bkCTCPStateOVERFLOW);
    ULOG(L_MIN, APP, SRC, "mWriteMsgToSock() Fail");
    return uFalse;
  }
  if (!ensureWriteBuff(m, msglen)) {
    ULOG(L_CRIT, APP, SRC, "ERROR: %s errMsg[%s]",
         connName(this, "mWriteMsgToSock", name, sizeof(name)), "write buffer allocation");
    bkCTCPMakeAbort(entity, this, bkCTCPStateABORT);
    ULOG(L_MIN, APP, SRC, "mWriteMsgToSock() Fail");
    return uFalse;
  }
  m->mWritePktLen = m->mWriteRestLen = msglen;
  m->mDoingWrite = 1;
  ssize_t n = writeSock(mFd, msg, msglen);
  if (n >= 0) {
    ULOG(L_DEB0, LIBBK, SRC, "<mWriteMsgToSock> write:fd(%d) %s", mFd,
         bkUtilGetHexDump(msg, static_cast<xui32>(n), uFalse));
    xui32 rest = msglen - static_cast<xui32>(n);
    m->mWritePktLen = m->mWriteRestLen = rest;
    if (rest == 0) {
      m->mDoingWrite = 0;
      bkSensorWrFdDisable(mSensorWrFd);
      return uTrue;
    }
    memcpy(m->mWriteBuff, msg + n, rest);
    bkSensorWrFdEnable(mSensorWrFd);
    return uTrue;
  }
  int e = errno;
  if (e == EAGAIN || e == EWOULDBLOCK) {
    memcpy(m->mWriteBuff, msg, msglen);
    bkSensorWrFdEnable(mSensorWrFd);
    ULOG(L_DEB0, LIBBK, SRC, "INFO: %s errMsg[%s]",
         connName(this, "mWriteMsgToSock", name, sizeof(name)), strerror(e));
    return uTrue;
  }
  ULOG(L_CRIT, APP, SRC, "ERROR: %s errMsg[%s]",
       connName(this, "mWriteMsgToSock", name, sizeof(name)), strerror(e));
  bkCTCPMakeAbort(entity, this, bkCTCPStateABORT);
  ULOG(L_MIN, APP, SRC, "mWriteMsgToSock() Fail");
  return uFalse;
}

Boolean BkCTCPConn::mSend(char* sendBuff, xui16 sendLen) {
  char name[256];
  ULOG(L_DEB0, LIBBK, SRC, "mSend->mWriteMsgToSock(%d)", static_cast<int>(sendLen));
  if (sendLen == 0 || (mEntity != nullptr && sendLen > mEntity->mMaxWriteHandleBufSize)) {
    ULOG(L_CRIT, APP, SRC, "ERROR: %s sendLen(%d) ", sendName(this, name, sizeof(name)),
         static_cast<int>(sendLen));
    return uFalse;
  }
  if (mState != bkCTCPStateCONNECTED) {
    ULOG(L_CRIT, APP, SRC, "ERROR: %s not connected", sendName(this, name, sizeof(name)));
    return uFalse;
  }
  if (mEntity == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR: %s entity is null", sendName(this, name, sizeof(name)));
    mClean();
    return uFalse;
  }
  if (mMsg == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR: %s msg is null", sendName(this, name, sizeof(name)));
    bkCTCPMakeAbort(mEntity, this, bkCTCPStateABORT);
    return uFalse;
  }
  ULOG(L_DEB0, LIBBK, SRC, "mSend->mWriteMsgToSock(%d)", static_cast<int>(sendLen));
  return mWriteMsgToSock(sendBuff, sendLen);
}

Boolean BkCTCPConn::mSend(BkCTCPParamsTPKT* pkt, xui16 bodyLen) {
  xui32 total = static_cast<xui32>(bodyLen) + 4;
  if (total > BK_CTCP_SEND_MAX) {
    char name[256];
    ULOG(L_CRIT, APP, SRC, "ERROR: %s sendLen(%d) ", sendName(this, name, sizeof(name)),
         static_cast<int>(total));
    return uFalse;
  }
  fillTPKTHead(pkt, total);
  return mSend(reinterpret_cast<char*>(pkt), static_cast<xui16>(total));
}

BkRtn bkCTCPConnSend(BkCTCPConn* pConn, char* sendBuff, unsigned int sendLen,
                     Boolean immediateFlag) {
  (void)immediateFlag;  // every send is tried at once when nothing is pending
  BKCTCP_START(SRC, "bkCTCPConnSend");
  if (pConn == nullptr || sendBuff == nullptr || sendLen == 0) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnSend :  null input(%p, %p, %u)", static_cast<void*>(pConn),
         static_cast<void*>(sendBuff), sendLen);
    return bkRtn_BADARG;
  }
  if (pConn->mState != bkCTCPStateCONNECTED) {
    BkCTCPText st;
    ULOG(L_MIN, APP, SRC, "<%s> : %s is NOT CONNECTED(%s)", "bkCTCPConnSend", pConn->mPrintInfo(),
         bkCTCPState2Str(pConn->mState, &st));
    return bkRtn_BADSTATE;
  }
  if (sendLen > BK_CTCP_SEND_MAX) {
    char name[256];
    ULOG(L_CRIT, APP, SRC, "ERROR: %s sendLen(%d) ", sendName(pConn, name, sizeof(name)),
         static_cast<int>(sendLen));
    ULOG(L_MIN, APP, SRC, "bkCTCPConnSend : send fail");
    return bkRtn_BADSTATE;
  }
  if (pConn->mSend(sendBuff, static_cast<xui16>(sendLen)) != uTrue) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnSend : send fail");
    return bkRtn_BADSTATE;
  }
  BKCTCP_END(SRC, "bkCTCPConnSend");
  return bkRtn_SUCCESS;
}

BkRtn bkCTCPConnSendTPKT(BkCTCPConn* pConn, BkCTCPParamsTPKT* pkt, unsigned int bodyLen,
                         Boolean immediateFlag) {
  (void)immediateFlag;
  BKCTCP_START(SRC, "bkCTCPConnSendTPKT");
  if (pConn == nullptr || pkt == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnSend : null input(%p,%p)", static_cast<void*>(pConn),
         static_cast<void*>(pkt));
    return bkRtn_BADARG;
  }
  if (pConn->mState != bkCTCPStateCONNECTED) {
    BkCTCPText st;
    ULOG(L_MIN, APP, SRC, "<%s> : %s is NOT CONNECTED(%s)", "bkCTCPConnSendTPKT",
         pConn->mPrintInfo(), bkCTCPState2Str(pConn->mState, &st));
    return bkRtn_BADSTATE;
  }
  xui64 total = static_cast<xui64>(bodyLen) + 4;
  if (total > BK_CTCP_SEND_MAX) {
    char name[256];
    ULOG(L_CRIT, APP, SRC, "ERROR: %s sendLen(%d) ", sendName(pConn, name, sizeof(name)),
         static_cast<int>(total));
    ULOG(L_MIN, APP, SRC, "bkCTCPConnSend : send fail");
    return bkRtn_BADSTATE;
  }
  fillTPKTHead(pkt, static_cast<xui32>(total));
  if (pConn->mSend(reinterpret_cast<char*>(pkt), static_cast<xui16>(total)) != uTrue) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnSend : send fail");
    return bkRtn_BADSTATE;
  }
  BKCTCP_END(SRC, "bkCTCPConnSendTPKT");
  return bkRtn_SUCCESS;
}

// ---------------------------------------------------------------------------
// Write handler

void bkCTCPHandleWrFdFn(BkWorld* pWorld, BkSensorWrFd* sensor) {
  void* user = nullptr;
  xi32 fd = -1;
  bkSensorWrFdGetUserPtr(sensor, &user);
  bkSensorWrFdGetFd(sensor, &fd);
  BkCTCPConn* conn = static_cast<BkCTCPConn*>(user);
  if (conn == nullptr) {
    ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleWrFdFn> ERROR: fd(%d) conn is null", fd);
    bkCTCPMakeClose(fd);
    if (sensor != nullptr) bkWorldUnregister(pWorld, sensor);
    return;
  }
  BkCTCPEntity* entity = conn->mEntity;
  if (entity == nullptr) {
    ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleWrFdFn> ERROR: fd(%d) entity is null", fd);
    conn->mClean();
    return;
  }
  BkCTCPMsg* m = conn->mMsg;
  if (m == nullptr) {
    ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleWrFdFn> ERROR: fd(%d) msg is null", fd);
    bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
    return;
  }
  GenPool* q = m->mOutgoingMsg;
  if (m->mDoingWrite == 0 && q->mCurPCount == 0) {
    ULOG(L_DEB0, LIBBK, SRC, "<bkCTCPHandleWrFdFn> INFO:fd(%d) cnt(%d) finished write job", fd, 0);
    bkSensorWrFdDisable(conn->mSensorWrFd);
    return;
  }
  do {
    if (m->mDoingWrite != 0) {
      ssize_t n =
          writeSock(fd, m->mWriteBuff + m->mWritePktLen - m->mWriteRestLen, m->mWriteRestLen);
      if (n < 0) {
        int e = errno;
        if (e == EAGAIN || e == EWOULDBLOCK) {
          bkSensorWrFdEnable(conn->mSensorWrFd);
          return;
        }
        ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleWrFdFn> ERROR: MsgWrite fd(%d) [%s]", fd, strerror(e));
        bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
        return;
      }
      ULOG(L_DEB0, LIBBK, SRC, "write:fd(%d) %s", fd,
           bkUtilGetHexDump(m->mWriteBuff + m->mWritePktLen - m->mWriteRestLen,
                            static_cast<xui32>(n), uFalse));
      m->mWriteRestLen -= static_cast<xui32>(n);
      if (m->mWriteRestLen != 0) {
        bkSensorWrFdEnable(conn->mSensorWrFd);
        return;
      }
      m->mDoingWrite = 0;
    } else {
      void* payload = nullptr;
      xui16 len = 0;
      void* arg = nullptr;
      xui16 argLen = 0;
      if (q->mGetPayload(&payload, &len, &arg, &argLen) != uTrue) {
        bkSensorWrFdDisable(conn->mSensorWrFd);
        return;
      }
      const char* data = static_cast<const char*>(payload);
      if (len > entity->mMaxWriteHandleBufSize) {
        ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleWrFdFn> ERROR: MsgWrite fd(%d) lenth(%d)", fd,
             static_cast<int>(len));
        bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
        return;
      }
      if (!ensureWriteBuff(m, len)) {
        ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleWrFdFn> ERROR: MsgWrite fd(%d) [%s]", fd,
             "write buffer allocation");
        bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
        return;
      }
      m->mWritePktLen = len;
      ssize_t n = writeSock(fd, data, len);
      if (n < 0) {
        int e = errno;
        if (e == EAGAIN || e == EWOULDBLOCK) {
          bkSensorWrFdEnable(conn->mSensorWrFd);
          memcpy(m->mWriteBuff, data, len);
          m->mDoingWrite = 1;
          m->mWriteRestLen = len;
          return;
        }
        ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleWrFdFn> ERROR: MsgWrite fd(%d) [%s]", fd, strerror(e));
        bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
        return;
      }
      ULOG(L_DEB0, LIBBK, SRC, "write:fd(%d) %s", fd,
           bkUtilGetHexDump(data, static_cast<xui32>(n), uFalse));
      m->mWriteRestLen = len - static_cast<xui32>(n);
      if (m->mWriteRestLen != 0) {
        memcpy(m->mWriteBuff, data + n, m->mWriteRestLen);
        m->mWritePktLen = m->mWriteRestLen;
        m->mDoingWrite = 1;
        bkSensorWrFdEnable(conn->mSensorWrFd);
        return;
      }
    }
  } while (q->mCurPCount > 0 || m->mDoingWrite != 0);
  bkSensorWrFdDisable(conn->mSensorWrFd);
}

// ---------------------------------------------------------------------------
// Queue accessors and blocking mode

BkRtn bkCTCPConnIsWriting(BkCTCPConn* pConn, Boolean* isWriting) {
  BKCTCP_START(SRC, "bkCTCPConnIsWriting");
  if (pConn == nullptr || isWriting == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnIsWriting : null input(%p,%p)", static_cast<void*>(pConn),
         static_cast<void*>(isWriting));
    return bkRtn_BADARG;
  }
  if (pConn->mMsg == nullptr || pConn->mMsg->mOutgoingMsg == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnIsWriting : invalid conn(%p). mMsg is null",
         static_cast<void*>(pConn));
    return bkRtn_BADVAL;
  }
  *isWriting = (pConn->mMsg->mDoingWrite != 0 || pConn->mMsg->mOutgoingMsg->mCurPCount > 0)
                   ? uTrue
                   : uFalse;
  BKCTCP_END(SRC, "bkCTCPConnIsWriting");
  return bkRtn_SUCCESS;
}

BkRtn bkCTCPConnGetOutgoingQ(BkCTCPConn* pConn, GenPool** ppOutgoingQ) {
  BKCTCP_START(SRC, "bkCTCPConnGetOutgoingQ");
  if (pConn == nullptr || ppOutgoingQ == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnGetOutgoingMsg : null input[%p,%p]",
         static_cast<void*>(pConn), static_cast<void*>(ppOutgoingQ));
    return bkRtn_BADARG;
  }
  if (pConn->mMsg == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnGetOutgoingMsg : invalid conn(%p). mMsg is null",
         static_cast<void*>(pConn));
    return bkRtn_BADVAL;
  }
  *ppOutgoingQ = pConn->mMsg->mOutgoingMsg;
  BKCTCP_END(SRC, "bkCTCPConnGetOutgoingQ");
  return bkRtn_SUCCESS;
}

BkRtn bkCTCPConnSetOutgoingQ(BkCTCPConn* pConn, GenPool* pOutgoingQ) {
  BKCTCP_START(SRC, "bkCTCPConnSetOutgoingQ");
  if (pConn == nullptr || pOutgoingQ == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnSetOutgoingMsg : null input[%p,%p]",
         static_cast<void*>(pConn), static_cast<void*>(pOutgoingQ));
    return bkRtn_BADARG;
  }
  if (pConn->mMsg == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnSetOutgoingMsg : invalid conn(%p). mMsg is null",
         static_cast<void*>(pConn));
    return bkRtn_BADVAL;
  }
  // The previous queue now belongs to the caller.
  pConn->mMsg->mOutgoingMsg = pOutgoingQ;
  pOutgoingQ->mUserPtr = pConn;
  BKCTCP_END(SRC, "bkCTCPConnSetOutgoingQ");
  return bkRtn_SUCCESS;
}

BkRtn bkCTCPConnGetRemSpace(BkCTCPConn* pConn, unsigned int* remSpace) {
  BKCTCP_START(SRC, "bkCTCPConnGetRemSpace");
  if (pConn == nullptr || remSpace == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnGetRemSpace : null input(%p,%p)", static_cast<void*>(pConn),
         static_cast<void*>(remSpace));
    return bkRtn_BADARG;
  }
  if (pConn->mMsg == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnGetRemSpace : invalid conn(%p). mMsg is null",
         static_cast<void*>(pConn));
    return bkRtn_BADVAL;
  }
  if (pConn->mMsg->mOutgoingMsg == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnGetRemSpace : invalid mMsg(%p). OutgoingMsg is null",
         static_cast<void*>(pConn->mMsg));
    return bkRtn_BADVAL;
  }
  *remSpace = pConn->mMsg->mOutgoingMsg->mRemSpace;
  BKCTCP_END(SRC, "bkCTCPConnGetRemSpace");
  return bkRtn_SUCCESS;
}

BkRtn bkCTCPConnGetMsgCount(BkCTCPConn* pConn, unsigned int* curMsgCount) {
  BKCTCP_START(SRC, "bkCTCPConnGetMsgCount");
  if (pConn == nullptr || curMsgCount == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnGetMsgCount : null input(%p,%p)", static_cast<void*>(pConn),
         static_cast<void*>(curMsgCount));
    return bkRtn_BADARG;
  }
  if (pConn->mMsg == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnGetMsgCount : invalid conn(%p). mMsg is null",
         static_cast<void*>(pConn));
    return bkRtn_BADVAL;
  }
  if (pConn->mMsg->mOutgoingMsg == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnGetMsgCount : invalid mMsg(%p). OutgoingMsg is null",
         static_cast<void*>(pConn->mMsg));
    return bkRtn_BADVAL;
  }
  *curMsgCount = pConn->mMsg->mOutgoingMsg->mCurPCount;
  BKCTCP_END(SRC, "bkCTCPConnGetMsgCount");
  return bkRtn_SUCCESS;
}

Boolean BkCTCPConn::mSetBlockingMode(Boolean isBlocking) {
  if (mChoice == bkCTCPChoiceServer) {
    ULOG(L_MIN, APP, SRC, "mChoice is bkCTCPChoiceServer");
    return uFalse;
  }
  if (mFd == 0) {
    ULOG(L_MIN, APP, SRC, "mFd is NULL");
    return uFalse;
  }
  int flags = fcntl(mFd, F_GETFL, 0);
  if (flags < 0) {
    ULOG(L_MIN, APP, SRC, "fcntl : GET Flags Fail");
    return uFalse;
  }
  int want = flags;
  if (isBlocking == uTrue) {
    if ((flags & O_NONBLOCK) == 0) {
      ULOG(L_DEB0, LIBBK, SRC, "fcntl : Blocking Mode");
      return uTrue;
    }
    want = flags & ~O_NONBLOCK;
  } else {
    if ((flags & O_NONBLOCK) != 0) {
      ULOG(L_DEB0, LIBBK, SRC, "fcntl : Non-Blocking Mode");
      return uTrue;
    }
    want = flags | O_NONBLOCK;
  }
  if (fcntl(mFd, F_SETFL, want) < 0) {
    ULOG(L_MIN, APP, SRC, "fcntl : SET Flags Fail");
    return uFalse;
  }
  return uTrue;
}

BkRtn bkCTCPConnSetBlock(BkCTCPConn* pConn, Boolean isBlocking) {
  BKCTCP_START(SRC, "bkCTCPConnSetBlock");
  if (pConn == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnSetBlock : null input");
    return bkRtn_BADARG;
  }
  if (pConn->mSetBlockingMode(isBlocking) != uTrue) {
    ULOG(L_MIN, APP, SRC, "bkCTCPConnSetBlock : set blocking mode fail ");
    return bkRtn_BADVAL;
  }
  BKCTCP_END(SRC, "bkCTCPConnSetBlock");
  return bkRtn_SUCCESS;
}
