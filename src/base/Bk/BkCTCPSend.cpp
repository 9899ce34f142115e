// TCP connection engine: the send path. A message is written at once when
// nothing is pending; what the socket cannot take waits, copied, in the
// write buffer (the rest of the message in flight) or whole in the outgoing
// queue, and the write handler drains both in order when the socket becomes
// writable. The caller's buffer is never kept past the call.
//
// A send that finds messages queued first hands them to the socket as the
// write handler would (every kDrainEvery queued messages, see there), and is
// written directly when they all went.
//
// The write handler hands the message in flight and the queued messages
// behind it to the socket in one gathered write (up to kGatherMsgs messages
// or kGatherBytes bytes), then settles each message by what the socket took:
// the same bytes, in the same order, with the same per-message state and
// lines as writing them one by one, at one system call per batch instead of
// one per message. Under a peer that reads in bursts the queue is where
// messages wait, so draining it is the cost that counts.
//
// Queue records have 16-bit lengths. A message above 65535 bytes (allowed
// when the entity's write limit is higher, as the load-distributor link's
// are) is queued as consecutive pieces that the handler writes back to back;
// such a message is only queued when every piece is sure to find room, so a
// refusal never leaves part of it behind.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/uio.h>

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

ssize_t writeSockV(int fd, iovec* iov, int cnt) {
  if (cnt == 1) return writeSock(fd, static_cast<const char*>(iov[0].iov_base), iov[0].iov_len);
  msghdr mh;
  memset(&mh, 0, sizeof(mh));
  mh.msg_iov = iov;
  mh.msg_iovlen = static_cast<size_t>(cnt);
  return sendmsg(fd, &mh, MSG_NOSIGNAL);
}

// Batch of one gathered write in the write handler.
constexpr int kGatherMsgs = 64;
constexpr size_t kGatherBytes = 256 * 1024;

// A send that finds messages queued first drains them when the queue holds a
// multiple of this many. The socket usually has room again long before the
// world reports it writable (TCP waits until a third of its buffer is free),
// so the queue stays short and warm instead of growing through a burst; a
// peer that reads nothing costs one refused write per this many sends. A
// message in flight with nothing queued behind it is left to the handler:
// the next send then waits in the queue as before.
constexpr xui32 kDrainEvery = 16;

// Piece of a message above the 16-bit record length; a multiple of 8, so the
// pieces' records carry no padding.
constexpr xui32 kQueuePiece = 65528;

enum QueueResult { queueDone, queueRefused, queueBroken };

// Whether the pieces of a long message (record bytes `need`) are sure to be
// taken: all into the free run the next record goes to, or after growth,
// counting at least one growth (a first growth may only undo fragmentation)
// and every growth that the bytes need, within the growth limit.
bool queueTakesLong(const GenPool* q, xui64 need) {
  const bool wrapped = q->mCurPCount > 0 && q->mLastPPtr < q->mFirstPPtr;
  const xui64 run = q->mCurPCount == 0 ? q->mQueueSize : wrapped ? q->mRemSpace : q->mRemRightSpace;
  if (need <= run) return true;
  if (q->mIsGrow != uTrue || q->mPoolGrowSize == 0) return false;
  const xui64 used = static_cast<xui64>(q->mQueueSize) - q->mRemSpace - q->mRemButNotUsed;
  xui64 size = static_cast<xui64>(q->mQueueSize) + q->mPoolGrowSize;
  while (size < used + need) size += q->mPoolGrowSize;
  return size <= q->mMaxGrowSize;
}

// Appends a copy of the message to the queue, in pieces when it is longer
// than a record can be. queueBroken: pieces were queued and a later one could
// not be (no memory for growth); the link's byte stream is no longer whole.
QueueResult queueMsg(GenPool* q, const char* msg, xui32 len) {
  if (len <= 0xFFFF)
    return q->mSetPayload(msg, static_cast<xui16>(len), nullptr, nullptr, 0) == uTrue ? queueDone
                                                                                      : queueRefused;
  const xui32 whole = len / kQueuePiece;
  const xui32 tail = len % kQueuePiece;
  xui64 need = static_cast<xui64>(whole) * GenPool::sRecordSize(static_cast<xui16>(kQueuePiece), 0, uFalse);
  if (tail != 0) need += GenPool::sRecordSize(static_cast<xui16>(tail), 0, uFalse);
  if (!queueTakesLong(q, need)) return queueRefused;
  for (xui32 off = 0; off < len; off += kQueuePiece) {
    const xui32 n = len - off < kQueuePiece ? len - off : kQueuePiece;
    if (q->mSetPayload(msg + off, static_cast<xui16>(n), nullptr, nullptr, 0) != uTrue)
      return off == 0 ? queueRefused : queueBroken;
  }
  return queueDone;
}

void fillTPKTHead(BkCTCPParamsTPKT* pkt, xui32 total) {
  pkt->mHead.mVrsn = 3;
  pkt->mHead.mResv = 0;
  unsigned char* b = reinterpret_cast<unsigned char*>(&pkt->mHead);
  b[2] = static_cast<unsigned char>((total >> 8) & 0xFF);
  b[3] = static_cast<unsigned char>(total & 0xFF);
}
}  // namespace

// ---------------------------------------------------------------------------
// Draining: what is pending (the message in flight, then the queue) goes to
// the socket until everything is written, the socket takes no more, or a
// write fails. Used by the write handler on writability and by a send that
// finds something pending, so that a message is copied into the queue only
// when the socket really cannot take it yet.

namespace {

enum DrainResult {
  drainEmpty,    // everything written; write sensor disabled
  drainPending,  // the socket is full; a message in flight, write sensor enabled
  drainEnded     // a write failed or a queued message was refused: the
                 // connection was aborted (its event reported), do not touch it
};

DrainResult drainOut(BkCTCPEntity* entity, BkCTCPConn* conn, int fd) {
  BkCTCPMsg* m = conn->mMsg;
  GenPool* q = m->mOutgoingMsg;
  do {
    // Gather: the rest of the message in flight, then queued messages in
    // order. A queued message that fails a check ends the batch; it meets the
    // check again as the first of the next one.
    iovec iov[kGatherMsgs];
    int cnt = 0;
    size_t offered = 0;
    const bool inFlight = m->mDoingWrite != 0;
    if (inFlight) {
      iov[cnt].iov_base = m->mWriteBuff + m->mWritePktLen - m->mWriteRestLen;
      iov[cnt].iov_len = m->mWriteRestLen;
      offered += iov[cnt++].iov_len;
    }
    if (q->mCurPCount > 0 && q->mRewind() == uTrue) {
      void* payload = nullptr;
      xui16 len = 0;
      while (cnt < kGatherMsgs && offered < kGatherBytes &&
             q->mNextPayload(&payload, &len, nullptr, nullptr, nullptr) == uTrue) {
        if (len > entity->mMaxWriteHandleBufSize) {
          if (cnt > 0) break;
          ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleWrFdFn> ERROR: MsgWrite fd(%d) lenth(%d)", fd,
               static_cast<int>(len));
          bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
          return drainEnded;
        }
        // Room for a copy of it in the write buffer, should the socket not
        // take all of it; never while the buffer holds the message in flight.
        if (len > m->mWriteBuffLen) {
          if (inFlight) break;
          if (!ensureWriteBuff(m, len)) {
            if (cnt > 0) break;
            ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleWrFdFn> ERROR: MsgWrite fd(%d) [%s]", fd,
                 "write buffer allocation");
            bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
            return drainEnded;
          }
        }
        iov[cnt].iov_base = payload;
        iov[cnt].iov_len = len;
        offered += len;
        ++cnt;
      }
    }
    if (cnt == 0) break;

    ssize_t n = writeSockV(fd, iov, cnt);
    if (n < 0) {
      int e = errno;
      if (e == EAGAIN || e == EWOULDBLOCK) {
        if (!inFlight) {
          // The oldest queued message becomes the one in flight, whole.
          void* payload = nullptr;
          xui16 len = 0;
          q->mGetPayload(&payload, &len, nullptr, nullptr);
          memcpy(m->mWriteBuff, payload, len);
          m->mWritePktLen = m->mWriteRestLen = len;
          m->mDoingWrite = 1;
        }
        bkSensorWrFdEnable(conn->mSensorWrFd);
        return drainPending;
      }
      ULOG(L_CRIT, APP, SRC, "<bkCTCPHandleWrFdFn> ERROR: MsgWrite fd(%d) [%s]", fd, strerror(e));
      bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
      return drainEnded;
    }

    // Settle each message by the bytes the socket took.
    size_t left = static_cast<size_t>(n);
    int i = 0;
    if (inFlight) {
      const size_t w = left < m->mWriteRestLen ? left : m->mWriteRestLen;
      ULOG(L_DEB0, LIBBK, SRC, "write:fd(%d) %s", fd,
           bkUtilGetHexDump(iov[0].iov_base, static_cast<xui32>(w), uFalse));
      m->mWriteRestLen -= static_cast<xui32>(w);
      left -= w;
      if (m->mWriteRestLen != 0) {
        bkSensorWrFdEnable(conn->mSensorWrFd);
        return drainPending;
      }
      m->mDoingWrite = 0;
      i = 1;
    }
    for (; i < cnt; ++i) {
      void* payload = nullptr;
      xui16 len = 0;
      q->mGetPayload(&payload, &len, nullptr, nullptr);  // the message of iov[i]
      const char* data = static_cast<const char*>(payload);
      if (left == 0) {
        // Nothing of it was taken: the socket is full, as a write of it
        // alone would have found; it waits whole as the message in flight.
        memcpy(m->mWriteBuff, data, len);
        m->mWritePktLen = m->mWriteRestLen = len;
        m->mDoingWrite = 1;
        bkSensorWrFdEnable(conn->mSensorWrFd);
        return drainPending;
      }
      const size_t w = left < len ? left : len;
      ULOG(L_DEB0, LIBBK, SRC, "write:fd(%d) %s", fd,
           bkUtilGetHexDump(data, static_cast<xui32>(w), uFalse));
      left -= w;
      if (w < len) {
        m->mWriteRestLen = len - static_cast<xui32>(w);
        memcpy(m->mWriteBuff, data + w, m->mWriteRestLen);
        m->mWritePktLen = m->mWriteRestLen;
        m->mDoingWrite = 1;
        bkSensorWrFdEnable(conn->mSensorWrFd);
        return drainPending;
      }
    }
  } while (q->mCurPCount > 0 || m->mDoingWrite != 0);
  bkSensorWrFdDisable(conn->mSensorWrFd);
  return drainEmpty;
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
  if (q->mCurPCount > 0 && q->mCurPCount % kDrainEvery == 0) {
    // What waits goes first, as far as the socket takes it now; this
    // message is queued only behind what is still left.
    const DrainResult dr = drainOut(entity, this, mFd);
    if (dr == drainEnded) {
      ULOG(L_MIN, APP, SRC, "mWriteMsgToSock() Fail");
      return uFalse;
    }
  }
  if (m->mDoingWrite != 0 || q->mCurPCount > 0) {
    ULOG(L_DEB0, LIBBK, SRC, "INFO: %s wr[%d] pc[%d]",
         connName(this, "mWriteMsgToSock", name, sizeof(name)), m->mDoingWrite,
         static_cast<int>(q->mCurPCount));
    bkSensorWrFdEnable(mSensorWrFd);
    const QueueResult qr = queueMsg(q, msg, msglen);
    if (qr == queueDone) return uTrue;
    if (qr == queueBroken) {
      ULOG(L_CRIT, APP, SRC, "ERROR: %s errMsg[%s]",
           connName(this, "mWriteMsgToSock", name, sizeof(name)), "outgoing queue allocation");
      bkCTCPMakeAbort(entity, this, bkCTCPStateABORT);
      ULOG(L_MIN, APP, SRC, "mWriteMsgToSock() Fail");
      return uFalse;
    }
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

Boolean BkCTCPConn::mSend(char* sendBuff, xui32 sendLen) {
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
  return mSend(reinterpret_cast<char*>(pkt), total);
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
  // The entity's write limit bounds the length (BkCTCPConn::mSend), also
  // above 16 bits: the load-distributor link carries messages of up to
  // 131212 bytes.
  if (pConn->mSend(sendBuff, sendLen) != uTrue) {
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
  if (pConn->mSend(reinterpret_cast<char*>(pkt), static_cast<xui32>(total)) != uTrue) {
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
  (void)drainOut(entity, conn, fd);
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
