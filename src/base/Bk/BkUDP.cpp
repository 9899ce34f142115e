// UDP endpoint: establishment with its opening attempt, the read handler,
// datagram sends, the multicast interface, the snapshot and the close.
#include "BkUDP.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "BkUtil.h"

namespace {
constexpr const char* SRC = "BkUDP";

// Length passed to sendto: sockaddr_in for AF_INET and sockaddr_in6 otherwise. bkSendTo calls it
// only for the two IP families.
socklen_t addrLenOf(const BkAddr* a) {
  return a->mFamily == AF_INET ? static_cast<socklen_t>(sizeof(sockaddr_in))
                               : static_cast<socklen_t>(sizeof(sockaddr_in6));
}

// One datagram into the endpoint's buffer; the sender into mReadRemAddr.
ssize_t bkRecvFrom(BkUDP* conn, int fd) {
  // In V4 mode only a sockaddr_in can arrive. In the other modes the full 28-byte BkAddr leaves
  // room for an IPv6 sender.
  socklen_t len = conn->mIpMode == bkIPvModeV4 ? static_cast<socklen_t>(sizeof(sockaddr_in))
                                               : static_cast<socklen_t>(sizeof(BkAddr));
  // Cleared so that no bytes of the previous sender remain when a shorter IPv4 address is written
  // over them.
  memset(&conn->mReadRemAddr, 0, sizeof(conn->mReadRemAddr));
  // At most mReadBuffLen bytes are read, one less than the buffer holds, so the caller can always
  // append a zero byte.
  return recvfrom(fd, conn->mReadBuff, conn->mReadBuffLen, 0,
                  reinterpret_cast<sockaddr*>(&conn->mReadRemAddr), &len);
}

ssize_t bkSendTo(int fd, const char* buf, unsigned int len, BkAddr* to) {
  // Other families are refused with errno set to EAFNOSUPPORT, and mSend then logs that like any
  // failed send.
  if (to->mFamily != AF_INET && to->mFamily != AF_INET6) {
    ULOG(L_CRIT, APP, SRC, "bkSendTo: unknown family: %d", static_cast<int>(to->mFamily));
    errno = EAFNOSUPPORT;
    return -1;
  }
  return sendto(fd, buf, len, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(to), addrLenOf(to));
}

void closeSocket(BkUDP* conn) {
  if (conn->mFd >= 0) close(conn->mFd);
  // Setting the descriptor to -1 makes a second call do nothing, as when the early close in
  // bkUDPClose is later followed by the destructor.
  conn->mFd = -1;
}

// Sets one socket buffer size; uFalse when the system refuses it.
Boolean setBuf(int fd, int opt, const char* name) {
  int size = BK_UDP_SOCKBUF;
  if (setsockopt(fd, SOL_SOCKET, opt, &size, sizeof(size)) < 0) {
    ULOG(L_CRIT, APP, SRC, "ERROR: %s [%s]", name, strerror(errno));
    return uFalse;
  }
  // The size read back is only logged, since it may differ from the size asked for. A failing
  // getsockopt does not fail the call.
  int got = 0;
  socklen_t len = sizeof(got);
  if (getsockopt(fd, SOL_SOCKET, opt, &got, &len) < 0) {
    int e = errno;
    ULOG(L_CRIT, APP, SRC, "getsockopt(fd(%d) %s) Fail. err(%d,%s)", fd, name, e, strerror(e));
  } else {
    ULOG(L_INFO, LIBBK, SRC, "fd(%d) %s: (%d)", fd, name, got);
  }
  return uTrue;
}
}  // namespace

// ---------------------------------------------------------------------------
// Record

BkUDP::BkUDP(BkWorld* world, int fd, BkAddr* locAddr, BkUDPHandleRead handleRead,
             unsigned char pri, void* userPtr, unsigned int buffLen, BkUDPHandleEvent handleEvent,
             unsigned int receiveNum)
    : mBkWorld(world),
      mFd(fd),
      mPri(pri),
      mState(bkUDPStateINIT),
      mSensorTimer(nullptr),
      mSensorRdFd(nullptr),
      mHandleRead(handleRead),
      mHandleEvent(handleEvent),
      mIpMode(bkIPvModeV6),
      mLocPort(0),
      mReceiveNum(receiveNum == 0 ? 1 : receiveNum),
      mUserPtr(userPtr),
      mReadBuff(nullptr),
      mReadBuffLen(buffLen),
      mReadLen(0),
      mInCallback(0),
      mIsClosePending(uFalse) {
  memset(&mLocAddr, 0, sizeof(mLocAddr));
  if (locAddr != nullptr) mLocAddr = *locAddr;
  memset(&mReadRemAddr, 0, sizeof(mReadRemAddr));
  memset(mLocHostName, 0, sizeof(mLocHostName));
  // One byte beyond buffLen holds the terminator that bkUDPHandleFn writes after the data. nothrow
  // leaves nullptr on failure, which bkUDPEstablish checks.
  mReadBuff = new (std::nothrow) char[static_cast<size_t>(buffLen) + 1];
  if (mReadBuff != nullptr) memset(mReadBuff, 0, static_cast<size_t>(buffLen) + 1);
}

BkUDP::~BkUDP() {
  closeSocket(this);
  if (mSensorRdFd != nullptr) bkWorldUnregister(mBkWorld, mSensorRdFd);
  mSensorRdFd = nullptr;
  if (mSensorTimer != nullptr) bkWorldUnregister(mBkWorld, mSensorTimer);
  mSensorTimer = nullptr;
  delete[] mReadBuff;
  mReadBuff = nullptr;
}

Boolean BkUDP::mSetMCIf() {
  int rc;
  // V4 names the interface by the local IPv4 address. The other modes pass the local IPv6 scope id
  // as the interface index.
  if (mIpMode == bkIPvModeV4) {
    rc = setsockopt(mFd, IPPROTO_IP, IP_MULTICAST_IF, &mLocAddr.mIn4.sin_addr,
                    sizeof(mLocAddr.mIn4.sin_addr));
  } else {
    unsigned int ifIndex = mLocAddr.mIn6.sin6_scope_id;
    rc = setsockopt(mFd, IPPROTO_IPV6, IPV6_MULTICAST_IF, &ifIndex, sizeof(ifIndex));
  }
  if (rc != 0) {
    char room[BK_UTIL_SOCKADDR_STR_MAX];
    ULOG(L_MIN, LIBBK, SRC, "ERROR : set addr(%s) to default interface for multicast [%s]",
         bkUtilGetSockAddr(&mLocAddr, uFalse, room), strerror(errno));
    return uFalse;
  }
  return uTrue;
}

int BkUDP::mSend(char* sendBuff, unsigned int sendLen, BkAddr* remAddr) {
  xi32 fd = -1;
  // The descriptor comes from the read sensor, so a send is possible only once
  // bkUDPInitializeServerFn has registered the socket.
  if (mSensorRdFd == nullptr || bkSensorRdFdGetFd(mSensorRdFd, &fd) != bkRtn_SUCCESS || fd < 0)
    return -1;
  // Reset so that the errno captured below belongs to this send.
  errno = 0;
  ssize_t n = bkSendTo(fd, sendBuff, sendLen, remAddr);
  int e = errno;
  // The hex dump is built only when INFO or CRIT logging is on. A full send buffer (EAGAIN or
  // EWOULDBLOCK) on the non-blocking socket returns -1 without a log line.
  if ((g_logLev & (L_INFO | L_CRIT)) != 0) {
    char room[BK_UTIL_SOCKADDR_STR_MAX];
    if (n == static_cast<ssize_t>(sendLen)) {
      ULOG(L_INFO, LIBBK, SRC, "UDPWRITE writeLen(%d) sendLen(%d) addr(%s) data(%s)",
           static_cast<int>(n), static_cast<int>(sendLen), bkUtilGetSockAddr(remAddr, uFalse, room),
           bkUtilGetHexDump(sendBuff, sendLen, uFalse));
    } else if (n >= 0) {
      ULOG(L_CRIT, APP, SRC, "ERROR:writeLen(%d) sendLen(%d) addr(%s) data(%s)",
           static_cast<int>(n), static_cast<int>(sendLen), bkUtilGetSockAddr(remAddr, uFalse, room),
           bkUtilGetHexDump(sendBuff, sendLen, uFalse));
    } else if (e != EAGAIN && e != EWOULDBLOCK) {
      ULOG(L_CRIT, APP, SRC, "ERROR:writeLen -1 addr(%s) data(%s) [%s]",
           bkUtilGetSockAddr(remAddr, uFalse, room), bkUtilGetHexDump(sendBuff, sendLen, uFalse),
           strerror(e));
    }
  }
  return static_cast<int>(n);
}

// ---------------------------------------------------------------------------
// Establishment

BkRtn bkUDPOptSetDefault(BkUDPOpt* opt) {
  if (opt == nullptr) return bkRtn_BADARG;
  opt->mPri = 1;
  opt->mUserPtr = nullptr;
  // 1500 bytes per datagram by default; recvfrom cuts longer datagrams to the buffer size.
  opt->mReadBuffLen = 1500;
  opt->mIpMode = bkIPvModeV6;
  opt->mHostName = nullptr;
  opt->mIsRetry = uTrue;
  opt->mHandleEvent = nullptr;
  opt->mReceiveNum = 1;
  return bkRtn_SUCCESS;
}

Boolean bkUDPInitializeServerFn(BkUDP* conn) {
  // A socket is created only when none is open. Each failure below closes it, so the next attempt
  // starts from a fresh socket.
  if (conn->mFd < 0) {
    // Mode All opens the family of the resolved address (IPv6 takes IPv4
    // peers too).
    int family = conn->mIpMode == bkIPvModeV4 ? AF_INET
                 : conn->mIpMode == bkIPvModeV6 ? AF_INET6
                                                : conn->mLocAddr.mFamily;
    conn->mFd = socket(family, SOCK_DGRAM, 0);
    if (conn->mFd < 0) {
      conn->mFd = -1;
      ULOG(L_CRIT, APP, SRC, "ERROR : socket open [%s]", strerror(errno));
      return uFalse;
    }
    // Non-blocking, so that the read loop in bkUDPHandleFn ends on EAGAIN instead of waiting.
    if (fcntl(conn->mFd, F_SETFL, O_NONBLOCK) < 0) {
      ULOG(L_CRIT, APP, SRC, "ERROR : makeNonBlocking [%s]", strerror(errno));
      closeSocket(conn);
      return uFalse;
    }
    // A dual-stack socket is asked for only in mode All. A refusal is ignored and leaves the
    // system default in place.
    if (conn->mIpMode == bkIPvModeAll && family == AF_INET6) {
      int off = 0;
      (void)setsockopt(conn->mFd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));
    }
  }
  // A bind failure also drops the socket, so a later attempt reopens it.
  if (bind(conn->mFd, reinterpret_cast<sockaddr*>(&conn->mLocAddr), sizeof(BkAddr)) != 0) {
    char room[BK_UTIL_SOCKADDR_STR_MAX];
    ULOG(L_CRIT, APP, SRC, "ERROR bind : [%s] addr[%s]", strerror(errno),
         bkUtilGetSockAddr(&conn->mLocAddr, uFalse, room));
    closeSocket(conn);
    return uFalse;
  }
  BkSensorRdFdOpt ro;
  bkSensorRdFdOptSetDefault(&ro);
  ro.mHandleRdFd = bkUDPHandleFn;
  ro.mFd = conn->mFd;
  ro.mPri = conn->mPri;
  ro.mUserPtr = conn;
  // The read sensor carries the endpoint as its user pointer and calls bkUDPHandleFn on each
  // readiness.
  if (bkWorldRegister(conn->mBkWorld, &ro, &conn->mSensorRdFd) != bkRtn_SUCCESS) {
    conn->mSensorRdFd = nullptr;
    ULOG(L_CRIT, APP, SRC, "ERROR : server BkSensorRdFd Register");
    closeSocket(conn);
    return uFalse;
  }
  // Once the socket is bound and watched, the retry timer is no longer needed.
  if (conn->mSensorTimer != nullptr) {
    bkWorldUnregister(conn->mBkWorld, conn->mSensorTimer);
    conn->mSensorTimer = nullptr;
  }
  // LISTEN is set as soon as the socket is watched. The buffer sizes come after, and a refused
  // size makes the attempt return uFalse.
  conn->mState = bkUDPStateLISTEN;
  if (setBuf(conn->mFd, SO_SNDBUF, "SO_SNDBUF") != uTrue) return uFalse;
  if (setBuf(conn->mFd, SO_RCVBUF, "SO_RCVBUF") != uTrue) return uFalse;
  if (conn->mHandleEvent != nullptr) {
    // The count lets a bkUDPClose called from the event callback only mark the close pending,
    // instead of freeing the record while the callback is still running.
    ++conn->mInCallback;
    conn->mHandleEvent(conn, conn->mState);
    --conn->mInCallback;
  }
  return uTrue;
}

void bkUDPInitializeServerRetryFn(BkWorld* pWorld, BkSensorTimer* sensor) {
  (void)pWorld;
  void* user = nullptr;
  // The timer's user pointer is the endpoint set in bkUDPEstablish; without one the tick ends
  // here.
  if (bkSensorTimerGetUserPtr(sensor, &user) != bkRtn_SUCCESS || user == nullptr) return;
  BkUDP* conn = static_cast<BkUDP*>(user);
  // After a successful attempt, a close asked for in the LISTEN callback frees the endpoint here.
  // A failed attempt does nothing and leaves the timer registered.
  if (bkUDPInitializeServerFn(conn) == uTrue && conn->mInCallback == 0 &&
      conn->mIsClosePending == uTrue)
    delete conn;
}

BkRtn bkUDPEstablish(BkWorld* world, unsigned short portNo, BkUDPHandleRead handleRead,
                     BkUDPOpt* opt, BkUDP** conn) {
  if (world == nullptr || conn == nullptr) return bkRtn_BADARG;
  BkUDPOpt defaults;
  if (opt == nullptr) {
    bkUDPOptSetDefault(&defaults);
    opt = &defaults;
  }
  // Accepted values: priority 0 or 1, a buffer of at least one byte, mIsRetry exactly uTrue or
  // uFalse, at least one datagram per readiness, and a mode of All, V6 or V4.
  if (opt->mPri > 1 || opt->mReadBuffLen < 1 ||
      (opt->mIsRetry != uFalse && opt->mIsRetry != uTrue) || opt->mReceiveNum < 1 ||
      static_cast<unsigned>(opt->mIpMode) > bkIPvModeV4)
    return bkRtn_BADARG;
  // The name must fit with its NUL in mLocHostName, so 255 characters pass and 256 are refused.
  if (opt->mHostName != nullptr && strlen(opt->mHostName) >= BK_UDP_HOST_LEN) {
    ULOG(L_MIN, LIBBK, SRC, "bkUDPEstablish : host name too long(%u)",
         static_cast<unsigned>(strlen(opt->mHostName)));
    return bkRtn_BADARG;
  }
  BkAddr loc;
  memset(&loc, 0, sizeof(loc));
  if (bkUtilSetAddrFromHostName(opt->mIpMode, opt->mHostName, &loc, portNo) != bkRtn_SUCCESS) {
    ULOG(L_CRIT, APP, SRC, "ERROR");
    return bkRtn_BADARG;
  }
  BkUDP* c = new (std::nothrow) BkUDP(world, -1, &loc, handleRead, opt->mPri, opt->mUserPtr,
                                      opt->mReadBuffLen, opt->mHandleEvent, opt->mReceiveNum);
  if (c == nullptr || c->mReadBuff == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR : new BkUDP(%u) fail", opt->mReadBuffLen);
    delete c;
    *conn = nullptr;
    return bkRtn_BADVAL;
  }
  *conn = c;
  if (opt->mHostName != nullptr && opt->mHostName[0] != '\0')
    snprintf(c->mLocHostName, sizeof(c->mLocHostName), "%s", opt->mHostName);
  else
    snprintf(c->mLocHostName, sizeof(c->mLocHostName), "ANY");
  c->mLocPort = portNo;
  c->mIpMode = opt->mIpMode;
  // The timer fires every BK_UDP_RETRY_MSEC (2000 ms) with the endpoint as its user pointer. It is
  // registered before the first attempt, which unregisters it on success.
  if (opt->mIsRetry == uTrue) {
    BkSensorTimerOpt to;
    bkSensorTimerOptSetDefault(&to);
    to.mHandleTimer = bkUDPInitializeServerRetryFn;
    to.mInitial = BK_UDP_RETRY_MSEC;
    to.mReload = BK_UDP_RETRY_MSEC;
    to.mRepeatNum = 0;
    to.mUserPtr = c;
    to.mMinGuardTime = 3000;
    to.mGuardNum = 3;
    if (bkWorldRegister(world, &to, &c->mSensorTimer) != bkRtn_SUCCESS) {
      c->mSensorTimer = nullptr;
      ULOG(L_CRIT, APP, SRC, "ERROR:portNo[%d]  register Timer", portNo);
      delete c;
      *conn = nullptr;
      return bkRtn_BADVAL;
    }
  }
  // A failed first attempt frees the endpoint, its timer included, and reports bkRtn_BADVAL.
  if (bkUDPInitializeServerFn(c) != uTrue) {
    delete c;
    *conn = nullptr;
    return bkRtn_BADVAL;
  }
  // The LISTEN callback closed the endpoint again.
  if (c->mIsClosePending == uTrue) {
    delete c;
    *conn = nullptr;
    return bkRtn_BADVAL;
  }
  return bkRtn_SUCCESS;
}

// ---------------------------------------------------------------------------
// Receive, send, info, close

void bkUDPHandleFn(BkWorld* pWorld, BkSensorRdFd* sensor) {
  (void)pWorld;
  void* user = nullptr;
  xi32 fd = -1;
  bkSensorRdFdGetUserPtr(sensor, &user);
  bkSensorRdFdGetFd(sensor, &fd);
  BkUDP* conn = static_cast<BkUDP*>(user);
  if (conn == nullptr) return;
  unsigned int handed = 0;
  bool stoppedOnResult = false;
  // Held across the whole loop, so a bkUDPClose from the read callback only marks the close
  // pending.
  ++conn->mInCallback;
  // Up to mReceiveNum datagrams per readiness. For example, with 4 allowed and two queued, two are
  // handed over and the third read ends the loop with EAGAIN.
  for (unsigned int i = 0; i < conn->mReceiveNum; ++i) {
    errno = 0;
    ssize_t n = bkRecvFrom(conn, fd);
    // mReadLen keeps the last recvfrom result, -1 included.
    conn->mReadLen = static_cast<int>(n);
    if (n > 0) {
      // n is at most mReadBuffLen, so the terminator fits in the extra byte the constructor
      // allocated.
      conn->mReadBuff[n] = '\0';
      BkUDPRecvInfo info;
      // The callback gets its own copy of the sender, while mReadBuff is shared and is overwritten
      // by the next read.
      info.mReadRemAddr = conn->mReadRemAddr;
      info.mReadBuff = conn->mReadBuff;
      info.mReadLen = static_cast<int>(n);
      if (conn->mHandleRead != nullptr)
        conn->mHandleRead(conn, &info);
      else
        ULOG(L_CRIT, APP, SRC, "ERROR: BkUDP conn->mHandleRead is NULL");
      ++handed;
      // Closed from inside the callback: nothing more is read.
      if (conn->mIsClosePending == uTrue) break;
      continue;
    }
    // A zero-length datagram (n == 0) also ends the loop, without reaching the read callback.
    stoppedOnResult = true;
    if (n == 0) {
      ULOG(L_DEB3, LIBBK, SRC, "mReadLen = 0");
    } else {
      int e = errno;
      if (e == EAGAIN || e == EWOULDBLOCK)
        ULOG(L_DEB3, LIBBK, SRC, "mReadLen<0 (%s)", strerror(e));
      else
        ULOG(L_CRIT, APP, SRC, "ERROR : bkRecvFrom[%s]", strerror(e));
    }
    break;
  }
  --conn->mInCallback;
  // A summary is logged when the loop ended on a read result or handed over more than one
  // datagram.
  if (stoppedOnResult || handed > 1)
    ULOG(L_INFO, LIBBK, SRC, "receiveNum[%d]", static_cast<int>(handed));
  // The endpoint is freed only when no other callback of it is still running.
  if (conn->mInCallback == 0 && conn->mIsClosePending == uTrue) delete conn;
}

BkRtn bkUDPSend(BkUDP* conn, char* sendBuff, unsigned int sendLen, BkAddr* remAddr,
                int* writeLen) {
  if (conn == nullptr || sendBuff == nullptr || sendLen == 0 || remAddr == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkUDPSend :  null input(%p, %p, %u)", static_cast<void*>(conn),
         static_cast<void*>(sendBuff), sendLen);
    return bkRtn_BADARG;
  }
  int n = conn->mSend(sendBuff, sendLen, remAddr);
  // Success needs at least one byte written. Both 0 and -1 map to bkRtn_BADARG, and writeLen is
  // set only on success.
  if (n > 0) {
    if (writeLen != nullptr) *writeLen = n;
    return bkRtn_SUCCESS;
  }
  ULOG(L_MIN, LIBBK, SRC, "bkUDPSend : send fail");
  return bkRtn_BADARG;
}

BkRtn bkUDPGetInfo(BkUDP* conn, BkUDPInfo* info) {
  if (conn == nullptr || info == nullptr) {
    ULOG(L_MIN, LIBBK, SRC, "bkUDPGetInfo :  null input(%p, %p)", static_cast<void*>(conn),
         static_cast<void*>(info));
    return bkRtn_BADARG;
  }
  info->mFd = conn->mFd;
  info->mState = conn->mState;
  info->mLocAddr = conn->mLocAddr;
  info->mReadRemAddr = conn->mReadRemAddr;
  memcpy(info->mLocHostName, conn->mLocHostName, sizeof(info->mLocHostName));
  info->mIpMode = conn->mIpMode;
  info->mLocPort = conn->mLocPort;
  info->mUserPtr = conn->mUserPtr;
  ULOG(L_DEB3, LIBBK, SRC, "bkUDPGetInfo : BkUDPConn(%p) mLocAddr(%s)", static_cast<void*>(conn),
       conn->mLocAddr.mGetAddrStr(nullptr, 0));
  return bkRtn_SUCCESS;
}

BkRtn bkUDPClose(BkUDP* conn) {
  if (conn == nullptr) return bkRtn_SUCCESS;
  // Inside a callback the socket and both sensors are released at once, so no further event
  // arrives. The record itself is freed once the count is back to 0, by bkUDPHandleFn, the retry
  // handler or bkUDPEstablish.
  if (conn->mInCallback > 0) {
    // Inside one of the endpoint's own callbacks: stop everything now, free
    // the record once the callback has returned.
    closeSocket(conn);
    if (conn->mSensorRdFd != nullptr) bkWorldUnregister(conn->mBkWorld, conn->mSensorRdFd);
    conn->mSensorRdFd = nullptr;
    if (conn->mSensorTimer != nullptr) bkWorldUnregister(conn->mBkWorld, conn->mSensorTimer);
    conn->mSensorTimer = nullptr;
    conn->mIsClosePending = uTrue;
    return bkRtn_SUCCESS;
  }
  // Outside callbacks, the destructor does the same release and also frees the read buffer.
  delete conn;
  return bkRtn_SUCCESS;
}
