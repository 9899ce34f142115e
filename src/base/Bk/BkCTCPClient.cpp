// TCP connection engine: outgoing connections. A request opens a
// non-blocking socket, issues one connect and hands everything else to a
// retry timer whose first expiry comes at once: completion is seen by
// issuing connect again (EISCONN or success), pending connects wait along a
// growing table and are cancelled when it is spent, refused attempts are
// retried on a new socket at a fixed interval. Exactly one of CONNECTED,
// CANCEL or ABORT reaches the event callback per request, never inside the
// request call. The step that makes a socket a CONNECTED connection is
// shared with accepted and handed-over connections.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "BkCTCPPriv.h"

using namespace bkctcp;

namespace {
constexpr const char* SRC = "BkCTCPClient";

// Expiries of all client retry timers, shown in the trace only.
xui32 g_BkCTCPRetryCount = 0;

// Stored waits of a TCP client from the request options (units of 10 ms).
xui32 tcpRetryTout(xui32 opt) { return opt < 100 ? 1000 : opt * 10; }
// A request's pending wait, in ms, from an option in units of 10 ms: an option of 0 gives 1 ms,
// options 1 to 49 are multiplied by ten (the default 20 gives 200 ms), and 50 or more give 10 ms.
// The wait is only the timer's period until the first pending result moves it onto the
// g_BkCTCPInprogressToutList steps.
xui32 tcpInprogressTout(xui32 opt) {
  if (opt == 0) return 1;
  if (opt < 50) return opt * 10;
  return 10;
}
// Unix-domain waits: the option times ten; a period of 0 would make the timer
// fire on every pass of the world, so one unit is the least.
xui32 unWait(xui32 opt) { return opt == 0 ? 10 : opt * 10; }

// Cuts a pointer to its low bits so it can be printed with %x in trace lines.
unsigned hx(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// A non-blocking connect reports EINPROGRESS while it is still under way, and EALREADY when it is
// repeated before it finishes; both mean "wait".
bool isPending(int e) { return e == EALREADY || e == EINPROGRESS; }

// Link-local IPv6 peers need the interface they are reached through.
void applyScopeRule(BkCTCPConn* conn, BkAddr* peer) {
  // IPv4 peers and non-link-local IPv6 peers are routed without a scope id, so they are left as
  // they are.
  if (peer->mFamily != AF_INET6) return;
  const unsigned char* b = peer->mIn6.sin6_addr.s6_addr;
  // This is the fe80::/10 link-local prefix test: the first byte is 0xFE and the top two bits of
  // the second byte are 10.
  if (!(b[0] == 0xFE && (b[1] & 0xC0) == 0x80)) return;
  // The all-zero IPv6 address is the unspecified address, so a local address equal to it names no
  // interface.
  static const unsigned char zero[16] = {0};
  BkAddr* loc = &conn->mLocAddr.mBkAddr;
  // A local IPv6 address bound to a specific interface lends its scope id to the peer. Otherwise
  // the interface index comes from bkUtilGetIfIndexByPeerAddr.
  if (loc->mFamily == AF_INET6 && memcmp(loc->mIn6.sin6_addr.s6_addr, zero, 16) != 0)
    peer->mIn6.sin6_scope_id = loc->mIn6.sin6_scope_id;
  else
    peer->mIn6.sin6_scope_id = static_cast<uint32_t>(bkUtilGetIfIndexByPeerAddr(peer));
  ULOG(L_DEB0, LIBBK, SRC, "scode-id set(%d)", static_cast<int>(peer->mIn6.sin6_scope_id));
}

// The destination is zeroed first, and then at most sizeof(BkAddr) bytes are copied. A longer
// sockaddr is cut, and a shorter one leaves zeros after it.
void copyAddr(BkCTCPAddr* dst, const sockaddr* src, socklen_t len) {
  memset(dst, 0, sizeof(*dst));
  size_t n = len;
  if (n > sizeof(BkAddr)) n = sizeof(BkAddr);
  memcpy(&dst->mBkAddr, src, n);
}

// The address is copied and formatted only when both the debug level and the LIBBK mask are on, so
// a normal run pays nothing.
void traceAddrInfo(const addrinfo* ai) {
  if (!((g_logLev & L_DEB0) && (g_procMask & LIBBK))) return;
  BkCTCPAddr a;
  copyAddr(&a, ai->ai_addr, ai->ai_addrlen);
  char room[ADDR_ROOM];
  ULOG(L_DEB0, LIBBK, SRC, "\nfamily: %d\nsocktype: %d\nprotocol: %d\naddr: %s\naddrlen: %d\n",
       ai->ai_family, ai->ai_socktype, ai->ai_protocol, bkUtilGetSockAddr(&a.mBkAddr, uTrue, room),
       static_cast<int>(ai->ai_addrlen));
}

// The refused rule. Returns false when the connection was cancelled (and
// cleaned): the caller must not touch it any more.
bool refusedRule(BkCTCPConn* conn, BkSensorTimer* sensor, bool isUn) {
  // mRetryNum counts the refusals that may still be retried. When it reaches 1, the next refusal
  // cancels the request. For example, with mRetryNum 3 the first two refusals leave 2 and then 1,
  // and the third reports CANCEL.
  if (conn->mRetryNum == 1) {
    if (isUn) ULOG(L_CRIT, APP, SRC, "<bkCTCPConnectRetryUn> conn->mRetryNum=1");
    // After the CANCEL the connection must not be used any more, which is why the function returns
    // false.
    bkCTCPMakeAbort(conn->mEntity, conn, bkCTCPStateCANCEL);
    return false;
  }
  // A retry count of 0 is never decremented, so refusals are retried for as long as the request
  // lives.
  if (conn->mRetryNum == 0) {
    if (isUn) ULOG(L_CRIT, APP, SRC, "<bkCTCPConnectRetryUn> conn->mRetryNum=0");
  } else {
    if (isUn)
      ULOG(L_CRIT, APP, SRC, "<bkCTCPConnectRetryUn> conn->mRetryNum(%d)",
           static_cast<int>(conn->mRetryNum));
    --conn->mRetryNum;
  }
  // The refused socket is closed, and mFd is set to -1. On the next expiry the retry functions see
  // the -1 and open a fresh socket; the TCP path also resolves the host name again.
  bkCTCPMakeClose(conn->mFd);
  conn->mFd = -1;
  // The next attempt comes after the fixed refusal wait, in place of the pending step that may
  // have been the period until now.
  bkSensorTimerChangeReload(sensor, conn->mRetryTout);
  return true;
}

// The pending rule of a TCP client. false when the budget was spent and the
// connection cancelled.
bool pendingRule(BkCTCPConn* conn, BkSensorTimer* sensor, int e) {
  char peer[ADDR_ROOM];
  // Each pending result takes the next wait from the table and advances the index. The request
  // sets mInprogressRetryCount to the table size, so both bounds agree for TCP clients. The index
  // is only zeroed at the request, so the table is shared by all pending results of one request,
  // including those on sockets opened after a refusal.
  if (conn->mInprogressRetryVal < conn->mInprogressRetryCount &&
      conn->mInprogressRetryVal < g_BkCTCPInprogressToutListSize) {
    ULOG(L_DEB0, LIBBK, SRC, "EINPROGRESS conn(%x) fd(%d) peer(%s) inprogress(%d:%d) [%s]", hx(conn),
         conn->mFd, bkUtilGetSockAddr(&conn->mPeerAddr.mBkAddr, uFalse, peer),
         static_cast<int>(conn->mInprogressRetryVal), static_cast<int>(conn->mInprogressRetryCount),
         strerror(e));
    // The waits run 2, 3, 4 ... 5000 ms, which is 16664 ms in all. After 19 pending results the
    // 20th one cancels the request.
    bkSensorTimerChangeReload(sensor, g_BkCTCPInprogressToutList[conn->mInprogressRetryVal]);
    ++conn->mInprogressRetryVal;
    return true;
  }
  ULOG(L_MIN, APP, SRC, "TCP:CANCEL EINPROGRESS conn(%x) fd(%d) peer(%s) inprogress(%d:%d) [%s]",
       hx(conn), conn->mFd, bkUtilGetSockAddr(&conn->mPeerAddr.mBkAddr, uFalse, peer),
       static_cast<int>(conn->mInprogressRetryVal), static_cast<int>(conn->mInprogressRetryCount),
       strerror(e));
  // Once the table is spent, CANCEL is reported rather than ABORT. The caller must leave the
  // connection alone, because this function returns false.
  bkCTCPMakeAbort(conn->mEntity, conn, bkCTCPStateCANCEL);
  return false;
}
}  // namespace

// Each wait is used once, in order, by pendingRule. The waits grow so that a slow connect is
// polled often at first and rarely later.
const xui32 g_BkCTCPInprogressToutList[] = {2,   3,   4,   5,    10,   20,   30,   40,   50,  100,
                                            200, 300, 400, 500, 1000, 2000, 3000, 4000, 5000};
const xui32 g_BkCTCPInprogressToutListSize =
    sizeof(g_BkCTCPInprogressToutList) / sizeof(g_BkCTCPInprogressToutList[0]);

BkRtn bkCTCPReqConnOptSetDefault(BkCTCPReqConnOpt* opt) {
  BKCTCP_START(SRC, "bkCTCPReqConnOptSetDefault");
  if (opt == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPReqConnOptSetDefault : null input");
    return bkRtn_BADARG;
  }
  // Priority of the connection's fd sensors.
  opt->mPri = 1;
  // 0 means refused connects are retried without limit (see refusedRule).
  opt->mRetryNum = 0;
  // Units of 10 ms. tcpRetryTout turns 100 into 1000 ms, and any option below 100 into the same
  // 1000 ms.
  opt->mRetryTout = 100;
  // Units of 10 ms: tcpInprogressTout gives 200 ms, and unWait gives 200 ms for a Unix-domain
  // client.
  opt->mInprogressRetryTout = 20;
  opt->mIsSoftClose = uFalse;
  opt->mForced = uFalse;
  // Any value below 2 makes the request take the entity's mOnePollRcvNum instead.
  opt->mOnePollRcvNum = 1;
  BKCTCP_END(SRC, "bkCTCPReqConnOptSetDefault");
  return bkRtn_SUCCESS;
}

// ---------------------------------------------------------------------------
// Socket buffers and the connected step

Boolean bkCTCPSetSockBuffLen(BkCTCPEntity* entity, int fd) {
  BKCTCP_START(SRC, "bkCTCPSetSockBuffLen");
  if (entity == nullptr) return uFalse;
  int size = static_cast<int>(entity->mSockBuffLen);
  // A length of 0, or one of BK_CTCP_SOCKBUF_MAX or more, leaves the kernel's sizes untouched and
  // still counts as success.
  if (entity->mSockBuffLen == 0 || entity->mSockBuffLen >= BK_CTCP_SOCKBUF_MAX) {
    BKCTCP_END(SRC, "bkCTCPSetSockBuffLen");
    return uTrue;
  }
  const struct {
    int opt;
    const char* setLine;
    const char* getLine;
    const char* okLine;
  } steps[] = {{SO_SNDBUF, "ERROR: SO_SNDBUFF [%s]", "getsockopt(fd(%d) SO_SNDBUF) fail. err(%d, %s)",
                "fd(%d) SO_SNDBUFF: (%d)"},
               {SO_RCVBUF, "ERROR: SO_RCVBUFF [%s]", "getsockopt(fd(%d) SO_RCVBUF) fail. err(%d, %s)",
                "fd(%d) SO_RCVBUFF: (%d)"}};
  // The send buffer is set before the receive buffer. Each size is read back only to be logged. A
  // failed set or read returns uFalse, and every caller then drops the socket.
  for (const auto& s : steps) {
    if (setsockopt(fd, SOL_SOCKET, s.opt, &size, sizeof(size)) < 0) {
      ULOG(L_CRIT, APP, SRC, s.setLine, strerror(errno));
      return uFalse;
    }
    int got = 0;
    socklen_t len = sizeof(got);
    if (getsockopt(fd, SOL_SOCKET, s.opt, &got, &len) < 0) {
      int e = errno;
      ULOG(L_CRIT, APP, SRC, s.getLine, fd, e, strerror(e));
      return uFalse;
    }
    ULOG(L_DEB0, LIBBK, SRC, s.okLine, fd, got);
  }
  BKCTCP_END(SRC, "bkCTCPSetSockBuffLen");
  return uTrue;
}

// The common last step for sockets that are now connected. It registers the read and write
// sensors, records the local address and the IP mode, flushes anything queued before the connect,
// and only then reports CONNECTED.
void bkCTCPMakeConnected(BkCTCPEntity* entity, BkCTCPConn* conn) {
  BKCTCP_START(SRC, "bkCTCPMakeConnected");
  if (entity == nullptr || conn == nullptr) return;
  BkWorld* w = entity->mWorld;
  // The retry timer is dropped, so no further connect attempt fires once the connection is made.
  // This can be the timer whose handler is running right now.
  if (conn->mSensorTimer != nullptr) {
    bkWorldUnregister(w, conn->mSensorTimer);
    conn->mSensorTimer = nullptr;
  }
  BkSensorRdFdOpt ro;
  bkSensorRdFdOptSetDefault(&ro);
  ro.mHandleRdFd = bkCTCPHandleRdFdFn;
  ro.mFd = conn->mFd;
  ro.mPri = static_cast<uint8_t>(conn->mPri);
  ro.mUserPtr = conn;
  // The clean-read callback is installed for Unix-domain sockets only.
  ro.mHandleCleanRdFd = conn->mConnType == bkCTCPConnTypeUnTCP ? bkCTCPHandleCleanRdFd : nullptr;
  ULOG(L_DEB0, LIBBK, SRC, "conn->mPri(%d)", static_cast<int>(conn->mPri));
  // If either sensor cannot be registered, the connection is aborted with ABORT in place of
  // CONNECTED, and the caller hears of it only through the event callback.
  BkRtn r = bkWorldRegister(w, &ro, &conn->mSensorRdFd);
  if (r != bkRtn_SUCCESS) {
    conn->mSensorRdFd = nullptr;
    ULOG(L_CRIT, APP, SRC, "ERROR: fd(%d) BkSensorRdFd Register. err(%s:%u)", conn->mFd,
         bkUtilRtn2Str(r), static_cast<unsigned>(r));
    bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
    return;
  }
  BkSensorWrFdOpt wo;
  bkSensorWrFdOptSetDefault(&wo);
  wo.mHandleWrFd = bkCTCPHandleWrFdFn;
  wo.mFd = conn->mFd;
  wo.mPri = static_cast<uint8_t>(conn->mPri);
  wo.mUserPtr = conn;
  r = bkWorldRegister(w, &wo, &conn->mSensorWrFd);
  if (r != bkRtn_SUCCESS) {
    conn->mSensorWrFd = nullptr;
    ULOG(L_CRIT, APP, SRC, "ERROR: fd(%d) BkSensorWrFd Register %s %u", conn->mFd, bkUtilRtn2Str(r),
         static_cast<unsigned>(r));
    bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
    return;
  }
  // The length passed selects which member of the address union getsockname may fill. A failure is
  // ignored, and the address is left as it was.
  socklen_t len = conn->mConnType == bkCTCPConnTypeUnTCP ? static_cast<socklen_t>(sizeof(sockaddr_un))
                                                         : static_cast<socklen_t>(sizeof(BkAddr));
  (void)getsockname(conn->mFd, reinterpret_cast<sockaddr*>(&conn->mLocAddr), &len);
  // The write sensor stays off until there is something to send. bkCTCPHandleWrFdFn, called just
  // below for queued data, takes care of it from there.
  bkSensorWrFdDisable(conn->mSensorWrFd);
  conn->mState = bkCTCPStateCONNECTED;
  // Unix-domain links have no IP version, so bkIPvModeAll stands for them. TCP links take their
  // mode from the family of the peer address.
  conn->mIPvMode = conn->mConnType == bkCTCPConnTypeUnTCP ? bkIPvModeAll
                                                          : conn->mPeerAddr.mBkAddr.mGetIPvMode();
  ULOG(L_DEB0, LIBBK, SRC, "connection established: ipmode(%s)", ipModeStr(conn->mIPvMode));
  BkCTCPMsg* m = conn->mMsg;
  // Data sent before the connect finished sits half-written or in the queue, and it is pushed out
  // now, before the CONNECTED event.
  if (m != nullptr && (m->mDoingWrite != 0 ||
                       (m->mOutgoingMsg != nullptr && m->mOutgoingMsg->mCurPCount > 0))) {
    // The write handler can close the connection, and the slot can then be reused. The magic key
    // saved here lets stillOpen tell whether this is still the same connection.
    BkCTCPMagicKey key = conn->mMagicKey;
    bkCTCPHandleWrFdFn(w, conn->mSensorWrFd);
    // A connection closed during the flush has already had its event, so CONNECTED is not
    // reported.
    if (!stillOpen(conn, key)) return;
  } else {
    bkSensorWrFdDisable(conn->mSensorWrFd);
  }
  // The event comes last, so the callback sees a registered and fully set-up connection that it
  // may send on or close.
  if (entity->mHandleEvent != nullptr) entity->mHandleEvent(entity, conn, conn->mState);
  BKCTCP_END(SRC, "bkCTCPMakeConnected");
}

// ---------------------------------------------------------------------------
// Requests

BkCTCPConn* BkCTCPEntity::mRequestConnection(const char* hostName, xui16 portNum,
                                             const char* localHostName, char pri, void* userPtr,
                                             xui32 retryNum, xui32 retryTout,
                                             xui32 inprogressRetryTout, xui16 localPortNum,
                                             Boolean isSoftClose, xui32 onePollRcvNum,
                                             BkIPvMode IPvMode) {
  BKCTCP_START(SRC, "mRequestConnection:TCP");
  // A zeroed record is copied into a free slot. mSet returns the slot's record, its user pointer
  // in ptr and its index in idx, or null when no slot can be had.
  BkCTCPConn zero;
  memset(static_cast<void*>(&zero), 0, sizeof(zero));
  void* ptr = nullptr;
  xui32 idx = 0;
  BkCTCPConn* conn = mConnArray->mSet(&zero, &ptr, &idx);
  if (conn == nullptr) {
    ULOG(L_CRIT, APP, SRC, "<mRequestConnection:TCP> : new Conn Set mConnArray");
    return nullptr;
  }
  conn->mInitConn(mWorld);
  conn->mHints.ai_family = 0;
  // Without slot buffers the connection cannot frame or queue data, so the request is given up.
  // mClean gives the slot back.
  if (mAttachSlot(conn, idx, ptr) != uTrue) {
    ULOG(L_CRIT, APP, SRC, "<mRequestConnection:TCP> : new Conn Set mConnArray");
    conn->mClean();
    return nullptr;
  }
  conn->mIsSoftClose = isSoftClose;
  // A per-request value of 2 or more overrides the entity's receive count per poll.
  conn->mOnePollRcvNum = onePollRcvNum >= 2 ? onePollRcvNum : mOnePollRcvNum;
  setName(conn->mHostName, hostName);
  setName(conn->mLocalHostName, localHostName);
  conn->mPri = pri;
  conn->mUserPtr = userPtr;
  conn->mPortNum = portNum;
  conn->mRetryNum = retryNum;
  // In ms: options below 100 units give 1000 ms, and larger ones are multiplied by ten.
  conn->mRetryTout = tcpRetryTout(retryTout);
  conn->mInprogressRetryTout = tcpInprogressTout(inprogressRetryTout);
  // All 19 steps of the pending table are allowed for this request (see pendingRule).
  conn->mInprogressRetryCount = g_BkCTCPInprogressToutListSize;
  conn->mInprogressRetryVal = 0;
  conn->mConnType = bkCTCPConnTypeTCP;
  conn->mChoice = bkCTCPChoiceClient;
  conn->mIPvMode = IPvMode;

  memset(&conn->mLocAddr, 0, sizeof(conn->mLocAddr));
  memset(&conn->mPeerAddr, 0, sizeof(conn->mPeerAddr));
  // V6 and V4 restrict name resolution to one family. Any other mode leaves AF_UNSPEC, so
  // getaddrinfo may return both IPv4 and IPv6 addresses.
  int family = IPvMode == bkIPvModeV6 ? AF_INET6 : (IPvMode == bkIPvModeV4 ? AF_INET : AF_UNSPEC);
  conn->mLocAddr.mBkAddr.mFamily = static_cast<sa_family_t>(family);
  conn->mPeerAddr.mBkAddr.mFamily = static_cast<sa_family_t>(family);
  conn->mHints.ai_family = family;
  ULOG(L_DEB0, LIBBK, SRC, "ipmode=%s, family=%d", ipModeStr(IPvMode), family);
  // getaddrinfo wants the service as text. Six bytes hold "65535" and its NUL.
  snprintf(conn->mPortStr, sizeof(conn->mPortStr), "%u", static_cast<unsigned>(portNum));
  ULOG(L_DEB0, LIBBK, SRC, "port=%s", conn->mPortStr);

  // The local address is built even when no local host is named. It is bound only when
  // mLocalHostName is not empty.
  BkRtn r = bkUtilSetAddrFromHostName(IPvMode, conn->mLocalHostName, &conn->mLocAddr.mBkAddr,
                                      localPortNum);
  if (r != bkRtn_SUCCESS) {
    ULOG(L_MIN, APP, SRC, "ERROR : host[%s], error[%s]", conn->mLocalHostName, bkUtilRtn2Str(r));
    conn->mClean();
    return nullptr;
  }

  addrinfo* res = nullptr;
  // Only ai_family of the hints is set in this function. The rest comes from the record as
  // mInitConn left it.
  int gr = getaddrinfo(conn->mHostName, conn->mPortStr, &conn->mHints, &res);
  if (gr != 0) {
    conn->mClean();
    ULOG(L_CRIT, APP, SRC, "ERROR : getaddrinfo() Error [%s]", gai_strerror(gr));
    return nullptr;
  }
  xui32 period = 0;
  bool stopped = false;
  // The resolved addresses are tried in order. A failure to create the socket, bind it, set its
  // options or set its buffer sizes moves on to the next address, and so does EADDRNOTAVAIL from
  // connect. Any other connect result stops the loop with that address.
  for (addrinfo* ai = res; ai != nullptr; ai = ai->ai_next) {
    traceAddrInfo(ai);
    conn->mFd = socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
    if (conn->mFd < 0) {
      int e = errno;
      ULOG(L_MIN, APP, SRC, "socket(%d:%s) Fail", e, strerror(e));
      conn->mFd = -1;
      continue;
    }
    if (conn->mLocalHostName[0] != '\0') {
      ULOG(L_DEB0, LIBBK, SRC, "Having local addr and port");
      // The local port is put into the address just before bind. mLocAddr keeps it, so a rebind
      // after a refusal uses the same port.
      conn->mLocAddr.mBkAddr.mSetPort(localPortNum);
      int br = bind(conn->mFd, reinterpret_cast<sockaddr*>(&conn->mLocAddr.mBkAddr),
                    inetLen(&conn->mLocAddr.mBkAddr));
      if (br != 0) {
        char room[ADDR_ROOM];
        ULOG(L_CRIT, APP, SRC, "ERROR : TCP server socket bind [%s][%s] bind(%d)", strerror(errno),
             bkUtilGetSockAddr(&conn->mLocAddr.mBkAddr, uFalse, room), br);
        close(conn->mFd);
        conn->mFd = -1;
        continue;
      }
      ULOG(L_DEB0, LIBBK, SRC, "local addr not null. bind success!!");
    }
    r = bkUtilSetTCPFd(conn->mFd, BK_CTCP_FD_ALL, modeOfFamily(ai->ai_family));
    if (r != bkRtn_SUCCESS) {
      ULOG(L_MIN, APP, SRC, "bkUtilSetTCPFd fail: %s", bkUtilRtn2Str(r));
      bkCTCPMakeClose(conn->mFd);
      conn->mFd = -1;
      continue;
    }
    if (bkCTCPSetSockBuffLen(this, conn->mFd) != uTrue) {
      bkCTCPMakeClose(conn->mFd);
      conn->mFd = -1;
      continue;
    }
    BkCTCPAddr peer;
    copyAddr(&peer, ai->ai_addr, ai->ai_addrlen);
    applyScopeRule(conn, &peer.mBkAddr);
    // The connect result is kept in mRtnConnect, and the retry timer judges the outcome later;
    // nothing is reported from inside this call.
    conn->mRtnConnect = connect(conn->mFd, reinterpret_cast<sockaddr*>(&peer.mBkAddr),
                                inetLen(&peer.mBkAddr));
    if (conn->mRtnConnect != 0) {
      int e = errno;
      if (e == EADDRNOTAVAIL) {
        bkCTCPMakeClose(conn->mFd);
        conn->mFd = -1;
        continue;
      }
      // A pending connect first waits the pending period. Any other error waits the refusal period
      // before the timer retries it and applies the refused rule.
      period = isPending(e) ? conn->mInprogressRetryTout : conn->mRetryTout;
    } else {
      // Even an immediate success waits for the timer. Its first expiry comes at once, and
      // bkCTCPConnectRetryNet sees mRtnConnect == 0 and reports CONNECTED from there.
      period = conn->mInprogressRetryTout;
    }
    // The chosen address is kept, so that the timer repeats connect on the same peer for as long
    // as this socket lives.
    conn->mPeerAddr = peer;
    stopped = true;
    break;
  }
  // Every address failed before connect could settle on one. No socket is left open; the slot is
  // freed and null is returned.
  if (!stopped) {
    freeaddrinfo(res);
    conn->mClean();
    ULOG(L_CRIT, APP, SRC, "ERROR : socket open fail");
    return nullptr;
  }
  freeaddrinfo(res);

  BkSensorTimerOpt to;
  bkSensorTimerOptSetDefault(&to);
  to.mHandleTimer = bkCTCPEstablishClientRetryFn;
  // An initial delay of 0 makes the first expiry come on the next pass of the world. The reload
  // period is then changed by the pending and refused rules as the attempt goes on.
  to.mInitial = 0;
  to.mReload = period;
  to.mUserPtr = conn;
  to.mRepeatNum = 0;
  r = bkWorldRegister(mWorld, &to, &conn->mSensorTimer);
  if (r != bkRtn_SUCCESS) {
    conn->mSensorTimer = nullptr;
    ULOG(L_CRIT, APP, SRC,
         "<mRequestConnection:TCP> ERROR : tmTiemr bkCTCPEClientRetryFn hostName[%s] portNo[%d]. "
         "err(%s:%u)",
         conn->mHostName, conn->mPortNum, bkUtilRtn2Str(r), static_cast<unsigned>(r));
    conn->mClean();
    return nullptr;
  }
  // The long request line is formatted only when debug tracing of LIBBK is on.
  if ((g_logLev & L_DEB0) && (g_procMask & LIBBK)) {
    char loc[ADDR_ROOM];
    char peer[ADDR_ROOM];
    ULOG(L_DEB0, LIBBK, SRC,
         "TCPREQ: hostName(%s) portNum(%d) localHostName(%s) retryNum(%d) retryTout(%d) "
         "inprogressRetryTout(%d) localPortNum(%d) isSoftClose(%d) conn(%x) fd(%d) Loc(%s) "
         "Peer(%s) mInprogressRetryCount(%d)",
         hostName, portNum, localHostName != nullptr ? localHostName : "NULL",
         static_cast<int>(retryNum), static_cast<int>(retryTout),
         static_cast<int>(inprogressRetryTout), localPortNum, static_cast<int>(isSoftClose),
         hx(conn), conn->mFd, bkUtilGetSockAddr(&conn->mLocAddr.mBkAddr, uFalse, loc),
         bkUtilGetSockAddr(&conn->mPeerAddr.mBkAddr, uFalse, peer),
         static_cast<int>(conn->mInprogressRetryCount));
  }
  BKCTCP_END(SRC, "mRequestConnection:TCP");
  return conn;
}

BkCTCPConn* BkCTCPEntity::mRequestConnection(const char* peerName, const char* localName,
                                             char pri, void* userPtr, xui32 retryNum,
                                             xui32 retryTout, xui32 inprogressRetryTout,
                                             Boolean forced, xui32 onePollRcvNum) {
  BKCTCP_START(SRC, "mRequestConnection:UnTCP");
  BkCTCPConn zero;
  memset(static_cast<void*>(&zero), 0, sizeof(zero));
  void* ptr = nullptr;
  xui32 idx = 0;
  BkCTCPConn* conn = mConnArray->mSet(&zero, &ptr, &idx);
  if (conn == nullptr) {
    ULOG(L_CRIT, APP, SRC, "<mRequestConnection:UnTCP> ERROR : new Conn Set mConnArray");
    return nullptr;
  }
  conn->mInitConn(mWorld);
  conn->mHints.ai_family = 0;
  // The connection type is set before the slot is attached, while the TCP request sets it only
  // after.
  conn->mConnType = bkCTCPConnTypeUnTCP;
  if (mAttachSlot(conn, idx, ptr) != uTrue) {
    ULOG(L_CRIT, APP, SRC, "<mRequestConnection:UnTCP> ERROR : new Conn Set mConnArray");
    conn->mClean();
    return nullptr;
  }
  conn->mForced = forced;
  // As for TCP, a value of 2 or more overrides the entity's receive count per poll.
  conn->mOnePollRcvNum = onePollRcvNum >= 2 ? onePollRcvNum : mOnePollRcvNum;
  setName(conn->mLocalHostName, localName);
  setName(conn->mHostName, peerName);
  conn->mRetryNum = retryNum;
  conn->mPri = pri;
  conn->mUserPtr = userPtr;
  // Both waits are the option times ten, in ms. For example, the default refusal option 100 gives
  // 1000 ms here too.
  conn->mRetryTout = unWait(retryTout);
  conn->mInprogressRetryTout = unWait(inprogressRetryTout);
  conn->mChoice = bkCTCPChoiceClient;
  conn->mIPvMode = bkIPvModeAll;

  memset(&conn->mLocAddr, 0, sizeof(conn->mLocAddr));
  memset(&conn->mPeerAddr, 0, sizeof(conn->mPeerAddr));
  conn->mLocAddr.mUnAddr.sun_family = AF_UNIX;
  conn->mPeerAddr.mUnAddr.sun_family = AF_UNIX;
  // Both paths must fit a sockaddr_un. If either is rejected, the request is cleaned and fails.
  BkRtn r = bkUtilSetAddrUn(conn->mLocalHostName, &conn->mLocAddr.mUnAddr);
  if (r == bkRtn_SUCCESS) r = bkUtilSetAddrUn(conn->mHostName, &conn->mPeerAddr.mUnAddr);
  if (r != bkRtn_SUCCESS) {
    ULOG(L_MIN, APP, SRC, "mRequestConnection: invalid hostName[%s] err{%s:%u}", conn->mHostName,
         bkUtilRtn2Str(r), static_cast<unsigned>(r));
    conn->mClean();
    return nullptr;
  }
  conn->mFd = socket(AF_UNIX, SOCK_STREAM, 0);
  if (conn->mFd < 0) {
    conn->mFd = -1;
    ULOG(L_CRIT, APP, SRC, "<mRequestConnection:UnTCP> ERROR : socket open [%s]", strerror(errno));
    conn->mClean();
    return nullptr;
  }
  if (conn->mLocalHostName[0] != '\0') {
    // With mForced, any existing file at the local path is removed first, so that bind does not
    // fail because a socket file is left over.
    if (conn->mForced == uTrue) (void)unlink(conn->mLocalHostName);
    if (bind(conn->mFd, reinterpret_cast<sockaddr*>(&conn->mLocAddr.mUnAddr),
             sizeof(sockaddr_un)) != 0) {
      ULOG(L_CRIT, APP, SRC, "<mRequestConnection:UnTCP> ERROR : socket localbind [%s](%s)",
           strerror(errno), conn->mLocalHostName);
      conn->mClean();
      return nullptr;
    }
  }
  r = bkUtilSetUnTCPFd(conn->mFd, BK_CTCP_FD_ALL);
  if (r != bkRtn_SUCCESS) {
    ULOG(L_CRIT, APP, SRC, "<mRequestConnection:UnTCP> ERROR : socket option set [%s] err[%s,%u]",
         strerror(errno), bkUtilRtn2Str(r), static_cast<unsigned>(r));
    conn->mClean();
    return nullptr;
  }
  if (bkCTCPSetSockBuffLen(this, conn->mFd) != uTrue) {
    conn->mClean();
    return nullptr;
  }
  // Only the return value is kept. When it is nonzero, bkCTCPConnectRetryUn connects again on the
  // first expiry and judges the outcome from that call's errno.
  conn->mRtnConnect = connect(conn->mFd, reinterpret_cast<sockaddr*>(&conn->mPeerAddr.mUnAddr),
                              sizeof(sockaddr_un));

  BkSensorTimerOpt to;
  bkSensorTimerOptSetDefault(&to);
  to.mHandleTimer = bkCTCPEstablishClientRetryFn;
  to.mInitial = 0;
  // A Unix-domain client polls at this fixed period while its connect is pending; it has no step
  // table and no limit.
  to.mReload = conn->mInprogressRetryTout;
  to.mUserPtr = conn;
  to.mRepeatNum = 0;
  r = bkWorldRegister(mWorld, &to, &conn->mSensorTimer);
  if (r != bkRtn_SUCCESS) {
    conn->mSensorTimer = nullptr;
    ULOG(L_CRIT, APP, SRC,
         "<mRequestConnection:TCP> ERROR : tmTiemr bkCTCPEClientRetryFn peerName[%s] "
         "localName[%s]. err(%s:%u)",
         conn->mHostName, conn->mLocalHostName, bkUtilRtn2Str(r), static_cast<unsigned>(r));
    conn->mClean();
    return nullptr;
  }
  ULOG(L_DEB0, LIBBK, SRC, "<mRequestConnection:UnTCP> Request conn(%x) fd(%d) ", hx(conn),
       conn->mFd);
  BKCTCP_END(SRC, "mRequestConnection:UnTCP");
  return conn;
}

BkRtn bkCTCPRequestConnection(BkCTCPEntity* pEntity, BkIPvMode ipmode, const char* remoteHost,
                              xui16 rport, const char* localHost, xui16 lport, void* userPtr,
                              BkCTCPReqConnOpt* opt, BkCTCPConn** cliConn) {
  BKCTCP_START(SRC, "bkCTCPRequestConnection");
  // A port of 0 is rejected along with null pointers. localHost may be null, in which case no
  // local bind is made.
  if (pEntity == nullptr || remoteHost == nullptr || cliConn == nullptr || opt == nullptr ||
      rport == 0) {
    ULOG(L_MIN, APP, SRC, "bkCTCPRequestConnnection : null input(%p,%p,%u,%p, %p)",
         static_cast<void*>(pEntity), static_cast<const void*>(remoteHost),
         static_cast<unsigned>(rport), static_cast<void*>(cliConn), static_cast<void*>(opt));
    return bkRtn_BADARG;
  }
  // Only the three modes 0, 1 and 2 are accepted.
  if (static_cast<unsigned>(ipmode) >= 3) {
    ULOG(L_MIN, APP, SRC, "bkCTCPInitializeServer : invalid ipmode(%d)", static_cast<int>(ipmode));
    return bkRtn_BADARG;
  }
  // A longer name would not fit the connection's fields; a cut one names
  // another host.
  if (nameTooLong(remoteHost) || nameTooLong(localHost)) {
    ULOG(L_MIN, APP, SRC, "bkCTCPRequestConnnection : name too long(%s)(%s)", remoteHost,
         localHost != nullptr ? localHost : "NULL");
    return bkRtn_BADARG;
  }
  BkCTCPConn* conn = pEntity->mRequestConnection(
      remoteHost, rport, localHost, opt->mPri, userPtr, opt->mRetryNum, opt->mRetryTout,
      opt->mInprogressRetryTout, lport, opt->mIsSoftClose, opt->mOnePollRcvNum, ipmode);
  // The request itself failed, so the caller gets bkRtn_BADVAL and *cliConn is not written.
  if (conn == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPRequestConnnection : invalid value");
    return bkRtn_BADVAL;
  }
  *cliConn = conn;
  BKCTCP_END(SRC, "bkCTCPRequestConnection");
  return bkRtn_SUCCESS;
}

BkRtn bkCTCPRequestConnection(BkCTCPEntity* pEntity, const char* remoteHost,
                              const char* localHost, void* userPtr, BkCTCPReqConnOpt* opt,
                              BkCTCPConn** cliConn) {
  BKCTCP_START(SRC, "bkCTCPRequestConnection");
  // Unlike the TCP form, localHost must not be null. It may still be empty, and then the socket is
  // not bound to a local path.
  if (pEntity == nullptr || remoteHost == nullptr || localHost == nullptr || cliConn == nullptr ||
      opt == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPRequestConnnection : null input(%p,%p,%p,%p,%p)",
         static_cast<void*>(pEntity), static_cast<const void*>(remoteHost),
         static_cast<const void*>(localHost), static_cast<void*>(cliConn),
         static_cast<void*>(opt));
    return bkRtn_BADARG;
  }
  // A cut path would name another socket.
  if (remoteHost[0] == '\0' || nameTooLong(remoteHost) || nameTooLong(localHost)) {
    ULOG(L_MIN, APP, SRC, "bkCTCPRequestConnnection : invalid path(%s)(%s)", remoteHost, localHost);
    return bkRtn_BADARG;
  }
  BkCTCPConn* conn = pEntity->mRequestConnection(
      remoteHost, localHost, opt->mPri, userPtr, opt->mRetryNum, opt->mRetryTout,
      opt->mInprogressRetryTout, opt->mForced, opt->mOnePollRcvNum);
  if (conn == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPRequestConnnection : invalid value");
    return bkRtn_BADVAL;
  }
  *cliConn = conn;
  BKCTCP_END(SRC, "bkCTCPRequestConnection");
  return bkRtn_SUCCESS;
}

// ---------------------------------------------------------------------------
// Retry timer

void bkCTCPEstablishClientRetryFn(BkWorld* pWorld, BkSensorTimer* sensor) {
  // The timer's user pointer is the connection it retries, set when the request registered the
  // timer.
  void* user = nullptr;
  bkSensorTimerGetUserPtr(sensor, &user);
  BkCTCPConn* conn = static_cast<BkCTCPConn*>(user);
  ++g_BkCTCPRetryCount;
  if (conn == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR: bkCTCPEstablishClientRetry conn is null");
    // A timer without a connection can do nothing more, so it is removed.
    if (sensor != nullptr) bkWorldUnregister(pWorld, sensor);
    return;
  }
  ULOG(L_DEB0, LIBBK, SRC, "<bkCTCPEstablishClientRetry> Retry(%d) conn(%x) fd(%d)",
       static_cast<int>(g_BkCTCPRetryCount), hx(conn), conn->mFd);
  BkCTCPEntity* entity = conn->mEntity;
  // mEntity is NULL once a connection is cleaned. Such a record is cleaned again, and its timer is
  // dropped here.
  if (entity == nullptr) {
    ULOG(L_CRIT, APP, SRC, "<bkCTCPEstablishClientRetry> ERROR: conn(%x) fd(%d) entity is null",
         hx(conn), conn->mFd);
    conn->mClean();
    // Nothing holds this timer any more.
    if (sensor != nullptr) bkWorldUnregister(pWorld, sensor);
    return;
  }
  Boolean ok = conn->mConnType == bkCTCPConnTypeUnTCP ? bkCTCPConnectRetryUn(sensor, conn)
                                                      : bkCTCPConnectRetryNet(sensor, conn);
  // uFalse means that a socket could not be created, bound or set up, or that the host could not
  // be resolved; that is reported as ABORT. A cancel by the pending or refused rule returns uTrue,
  // so it is not followed by an abort.
  if (ok != uTrue) bkCTCPMakeAbort(entity, conn, bkCTCPStateABORT);
}

Boolean bkCTCPConnectRetryNet(BkSensorTimer* sensor, BkCTCPConn* conn) {
  if (conn == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR: bkCTCPConnectRetryNet conn is null");
    return uFalse;
  }
  ULOG(L_DEB0, LIBBK, SRC, "<bkCTCPConnectRetryNet> conn(%x) fd(%d)", hx(conn), conn->mFd);
  BkCTCPEntity* entity = conn->mEntity;
  if (entity == nullptr) {
    ULOG(L_CRIT, APP, SRC, "<bkCTCPConnectRetryNet> ERROR: conn(%x) fd(%d) entity is null", hx(conn),
         conn->mFd);
    return uFalse;
  }
  char peerText[ADDR_ROOM];
  // A socket from the request, or from an earlier retry, is still trying to connect to mPeerAddr.
  if (conn->mFd >= 0) {
    // The connect returned 0 when it was issued, and this first expiry is where CONNECTED gets
    // reported.
    if (conn->mRtnConnect == 0) {
      bkCTCPMakeConnected(entity, conn);
      return uTrue;
    }
    // Connecting again is how the state of a non-blocking connect is read. A return of 0 or
    // EISCONN means connected, a pending error means wait, and any other error counts as a
    // refusal.
    conn->mRtnConnect = connect(conn->mFd, reinterpret_cast<sockaddr*>(&conn->mPeerAddr.mBkAddr),
                                inetLen(&conn->mPeerAddr.mBkAddr));
    if (conn->mRtnConnect == 0) {
      bkCTCPMakeConnected(entity, conn);
      return uTrue;
    }
    int e = errno;
    if (isPending(e)) {
      // If the rule cancelled the connection, it is not touched again; this branch falls through
      // to return without using conn.
      pendingRule(conn, sensor, e);
    } else if (e == EISCONN) {
      ULOG(L_DEB0, LIBBK, SRC, "EISCONN conn(%x) fd(%d) [%s]", hx(conn), conn->mFd, strerror(e));
      bkCTCPMakeConnected(entity, conn);
    } else {
      ULOG(L_MIN, APP, SRC, "ERROR: conn(%x) fd(%d) mRetryTout(%d) mPeer(%s) connect[%s]", hx(conn),
           conn->mFd, static_cast<int>(conn->mRetryTout),
           bkUtilGetSockAddr(&conn->mPeerAddr.mBkAddr, uFalse, peerText), strerror(e));
      refusedRule(conn, sensor, false);
    }
    return uTrue;
  }

  // After a refusal: resolve again and start from the first address.
  addrinfo* res = nullptr;
  // The socket was closed after a refusal. Resolving the name again picks up address changes, and
  // the addresses are tried from the first one.
  int gr = getaddrinfo(conn->mHostName, conn->mPortStr, &conn->mHints, &res);
  if (gr != 0) {
    ULOG(L_CRIT, APP, SRC, "ERROR : getaddrinfo() Error [%s]", gai_strerror(gr));
    return uFalse;
  }
  for (addrinfo* ai = res; ai != nullptr; ai = ai->ai_next) {
    traceAddrInfo(ai);
    conn->mFd = socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
    if (conn->mFd < 0) {
      conn->mFd = -1;
      continue;
    }
    if (conn->mLocalHostName[0] != '\0') {
      // mLocAddr still carries the port that the request set, so each new socket binds to the same
      // local address and port.
      if (bind(conn->mFd, reinterpret_cast<sockaddr*>(&conn->mLocAddr.mBkAddr),
               inetLen(&conn->mLocAddr.mBkAddr)) != 0) {
        int e = errno;
        ULOG(L_CRIT, APP, SRC, "ERROR : Bind fail err(%d:%s)", e, strerror(e));
        close(conn->mFd);
        conn->mFd = -1;
        continue;
      }
      ULOG(L_DEB0, LIBBK, SRC, "localHost not null. bind success!!");
    }
    BkRtn r = bkUtilSetTCPFd(conn->mFd, BK_CTCP_FD_ALL, modeOfFamily(ai->ai_family));
    if (r != bkRtn_SUCCESS) {
      ULOG(L_MIN, APP, SRC, "bkUtilSetTCPFd fail: %s", bkUtilRtn2Str(r));
      bkCTCPMakeClose(conn->mFd);
      conn->mFd = -1;
      continue;
    }
    BkCTCPAddr peer;
    copyAddr(&peer, ai->ai_addr, ai->ai_addrlen);
    applyScopeRule(conn, &peer.mBkAddr);
    conn->mRtnConnect = connect(conn->mFd, reinterpret_cast<sockaddr*>(&peer.mBkAddr),
                                inetLen(&peer.mBkAddr));
    // On this path success is reported at once, inside the timer handler, and the timer is dropped
    // by bkCTCPMakeConnected.
    if (conn->mRtnConnect == 0) {
      conn->mPeerAddr = peer;
      freeaddrinfo(res);
      bkCTCPMakeConnected(entity, conn);
      return uTrue;
    }
    int e = errno;
    if (e == EADDRNOTAVAIL) {
      bkCTCPMakeClose(conn->mFd);
      conn->mFd = -1;
      continue;
    }
    // The chosen address is kept, so later expiries repeat connect on this socket and this peer.
    conn->mPeerAddr = peer;
    freeaddrinfo(res);
    if (isPending(e)) {
      pendingRule(conn, sensor, e);
    } else if (e == EISCONN) {
      ULOG(L_DEB0, LIBBK, SRC, "EISCONN conn(%x) fd(%d) [%s]", hx(conn), conn->mFd, strerror(e));
      bkCTCPMakeConnected(entity, conn);
    } else {
      ULOG(L_MIN, APP, SRC, "ERROR: conn(%x) fd(%d) mRetryTout(%d) mPeer(%s) connect[%s]", hx(conn),
           conn->mFd, static_cast<int>(conn->mRetryTout),
           bkUtilGetSockAddr(&conn->mPeerAddr.mBkAddr, uFalse, peerText), strerror(e));
      if (conn->mRetryNum == 0) ULOG(L_DEB0, LIBBK, SRC, "retryNum is zero, fd(%d)", conn->mFd);
      refusedRule(conn, sensor, false);
    }
    return uTrue;
  }
  // Every address failed before connect settled on one. uFalse makes the timer handler report
  // ABORT.
  freeaddrinfo(res);
  ULOG(L_CRIT, APP, SRC, "ERROR : conn(%x) fd(%d) socket open [%s]", hx(conn), conn->mFd,
       strerror(errno));
  return uFalse;
}

Boolean bkCTCPConnectRetryUn(BkSensorTimer* sensor, BkCTCPConn* conn) {
  if (conn == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR: bkCTCPConnectRetryUn conn is null");
    return uFalse;
  }
  ULOG(L_DEB0, LIBBK, SRC, "<bkCTCPConnectRetryUn> conn(%x) fd(%d)", hx(conn), conn->mFd);
  BkCTCPEntity* entity = conn->mEntity;
  if (entity == nullptr) {
    ULOG(L_CRIT, APP, SRC, "<bkCTCPConnectRetryUn> ERROR: conn(%x) fd(%d) entity is null", hx(conn),
         conn->mFd);
    return uFalse;
  }
  // There is no socket after a refusal, so a new one is opened, bound and set up with the same
  // paths that the request stored.
  if (conn->mFd < 0) {
    conn->mFd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (conn->mFd < 0) {
      conn->mFd = -1;
      ULOG(L_CRIT, APP, SRC, "<bkCTCPConnectRetryUn> ERROR : conn(%x) fd(%d) socket open [%s]",
           hx(conn), conn->mFd, strerror(errno));
      return uFalse;
    }
    if (conn->mLocalHostName[0] != '\0') {
      if (conn->mForced == uTrue) (void)unlink(conn->mLocalHostName);
      if (bind(conn->mFd, reinterpret_cast<sockaddr*>(&conn->mLocAddr.mUnAddr),
               sizeof(sockaddr_un)) != 0) {
        ULOG(L_CRIT, APP, SRC, "<bkCTCPConnectRetryUn> ERROR : conn(%x) fd(%d)socket bind [%s]. %s",
             hx(conn), conn->mFd, strerror(errno), conn->mLocalHostName);
        return uFalse;
      }
    }
    if (bkUtilSetUnTCPFd(conn->mFd, BK_CTCP_FD_ALL) != bkRtn_SUCCESS) {
      ULOG(L_CRIT, APP, SRC, "<bkCTCPConnectRetryUn> ERROR : conn(%x) fd(%d) socket option [%s]",
           hx(conn), conn->mFd, strerror(errno));
      return uFalse;
    }
  }
  int e = 0;
  // When the last connect has already returned 0, it is not repeated, and e stays 0.
  if (conn->mRtnConnect != 0) {
    conn->mRtnConnect = connect(conn->mFd, reinterpret_cast<sockaddr*>(&conn->mPeerAddr.mUnAddr),
                                sizeof(sockaddr_un));
    e = errno;
  }
  if (conn->mRtnConnect == 0) {
    bkCTCPMakeConnected(entity, conn);
  } else if (e == EISCONN) {
    ULOG(L_DEB0, LIBBK, SRC, "EISCONN conn(%x) fd(%d) [%s]", hx(conn), conn->mFd, strerror(e));
    bkCTCPMakeConnected(entity, conn);
  } else if (isPending(e)) {
    // A pending Unix-domain connect simply polls again after the fixed wait, with no limit on the
    // number of polls.
    bkSensorTimerChangeReload(sensor, conn->mInprogressRetryTout);
  } else {
    char peerText[BK_UTIL_SOCKADDR_UN_STR_MAX];
    ULOG(L_DEB0, LIBBK, SRC, "ERROR: conn(%x) fd(%d) mRetryTout(%d) mPeer(%s) connect[%s]", hx(conn),
         conn->mFd, static_cast<int>(conn->mRetryTout),
         bkUtilGetSockAddrUn(&conn->mPeerAddr.mUnAddr, uFalse, peerText), strerror(e));
    // Refusals follow the same count and close as TCP clients. The next expiry opens a new socket
    // through the mFd < 0 branch above.
    refusedRule(conn, sensor, true);
  }
  return uTrue;
}
