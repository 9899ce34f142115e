// TCP connection engine: listeners and accept. A listener is started inside
// the call (LISTEN is reported before the call returns) or left to a retry
// timer that tries every 2000 ms (TCP) or 200 ms (Unix-domain) until it
// listens. Each readiness of a listening socket accepts one connection, which
// inherits the listener's settings and passes the same connected step as an
// outgoing client.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BkCTCPPriv.h"

using namespace bkctcp;

namespace {
// Source tag passed to every ULOG, BKCTCP_START and BKCTCP_END call in this file.
constexpr const char* SRC = "BkCTCPServer";

unsigned hx(const void* p) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)); }

// Places a built listener record in a slot. NULL after its CRIT line.
BkCTCPConn* placeListener(BkCTCPEntity* entity, BkCTCPConn* rec) {
  // mSet stores the record in the entity's connection array and reports through ptr and idx the
  // slot that mAttachSlot then binds; callers use only the returned pointer afterwards, never
  // their stack record.
  void* ptr = nullptr;
  xui32 idx = 0;
  BkCTCPConn* conn = entity->mConnArray->mSet(rec, &ptr, &idx);
  if (conn == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR : server Set BkCTCPConn");
    return nullptr;
  }
  // If attaching fails, the already placed record is cleaned so no half-built slot stays behind,
  // and the caller just returns nullptr.
  if (entity->mAttachSlot(conn, idx, ptr) != uTrue) {
    ULOG(L_CRIT, APP, SRC, "ERROR : server Set BkCTCPMsg");
    conn->mClean();
    return nullptr;
  }
  return conn;
}

// Arms the retry timer of a listener; uFalse when the world refuses it.
Boolean armRetry(BkCTCPEntity* entity, BkCTCPConn* conn, xui32 intv) {
  // mInitial and mReload are equal, so the first attempt and every later one are intv apart. The
  // timer is stopped by bkCTCPInitializeServerFn once the accept read sensor is registered, so
  // each tick retries until then.
  BkSensorTimerOpt to;
  bkSensorTimerOptSetDefault(&to);
  to.mHandleTimer = bkCTCPInitializeServerRetryFn;
  to.mInitial = intv;
  to.mReload = intv;
  to.mUserPtr = conn;
  to.mRepeatNum = 0;
  BkRtn r = bkWorldRegister(entity->mWorld, &to, &conn->mSensorTimer);
  if (r != bkRtn_SUCCESS) {
    // Cleared so that the mSensorTimer check in bkCTCPInitializeServerFn does not unregister a
    // timer that never registered.
    conn->mSensorTimer = nullptr;
    // Unix-domain listeners keep their path in mLocalHostName and have no port, so they log a
    // different message.
    if (conn->mConnType == bkCTCPConnTypeUnTCP)
      ULOG(L_CRIT, APP, SRC, "ERROR : hName[%s] retry. err[%s,%u]", conn->mLocalHostName,
           bkUtilRtn2Str(r), static_cast<unsigned>(r));
    else
      ULOG(L_CRIT, APP, SRC, "ERROR : hName[%s] portNo[%d] retry. err[%s,%u]", conn->mHostName,
           conn->mPortNum, bkUtilRtn2Str(r), static_cast<unsigned>(r));
    return uFalse;
  }
  return uTrue;
}

// Closes a listener's socket after a failed attempt.
Boolean attemptFailed(BkCTCPConn* conn) {
  // Resetting mFd to -1 makes the next Unix-domain attempt open a fresh socket, because that
  // branch opens one only when mFd < 0. The constant uFalse lets callers write return
  // attemptFailed(conn).
  bkCTCPMakeClose(conn->mFd);
  conn->mFd = -1;
  return uFalse;
}
}  // namespace

// mOnePollRcvNum 1 means "use the entity's value", because mInitializeServer keeps only values of
// 2 or more. mIsRetry uFalse means the first attempt runs inside the call.
BkRtn bkCTCPInitServerOptSetDefault(BkCTCPInitServerOpt* opt) {
  BKCTCP_START(SRC, "bkCTCPInitServerOptSetDefault");
  if (opt == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPInitServerOptSetDefault : null input");
    return bkRtn_BADARG;
  }
  opt->mPri = 0;
  opt->mIsRetry = uFalse;
  opt->mIsSoftClose = uFalse;
  opt->mForced = uFalse;
  opt->mOnePollRcvNum = 1;
  BKCTCP_END(SRC, "bkCTCPInitServerOptSetDefault");
  return bkRtn_SUCCESS;
}

// ---------------------------------------------------------------------------
// Set-up

BkCTCPConn* BkCTCPEntity::mInitializeServer(const char* hostName, unsigned short port, char pri,
                                            void* userPtr, Boolean isRetry, Boolean isSoftClose,
                                            unsigned onePollRcvNum, BkIPvMode ipmode) {
  BKCTCP_START(SRC, "mInitializeServer:TCP");
  // Built on the stack and copied into a slot by placeListener; every step after that works on the
  // returned conn.
  BkCTCPConn rec;
  rec.mInitConn(mWorld);
  setName(rec.mHostName, hostName);
  rec.mPri = pri;
  rec.mUserPtr = userPtr;
  rec.mIsSoftClose = isSoftClose;
  rec.mPortNum = port;
  rec.mChoice = bkCTCPChoiceServer;
  rec.mEntity = this;
  rec.mConnType = bkCTCPConnTypeTCP;
  // Example: 0 or 1 falls back to the entity's mOnePollRcvNum, while 4 stays 4.
  rec.mOnePollRcvNum = onePollRcvNum >= 2 ? onePollRcvNum : mOnePollRcvNum;
  rec.mIPvMode = ipmode;
  ULOG(L_DEB0, LIBBK, SRC, "ipmode=%d, host=%s, port=%d", static_cast<int>(ipmode), rec.mHostName,
       port);
  // The host is resolved before a slot is taken, so a bad name fails the call without using up any
  // array entry.
  BkRtn r = bkUtilSetAddrFromHostName(ipmode, rec.mHostName, &rec.mLocAddr.mBkAddr, port);
  if (r != bkRtn_SUCCESS) {
    ULOG(L_MIN, APP, SRC, "ERROR: host[%s], error[%s]", rec.mHostName, bkUtilRtn2Str(r));
    return nullptr;
  }
  if ((g_logLev & L_DEB0) && (g_procMask & LIBBK)) {
    ULOG(L_DEB0, LIBBK, SRC, "Bk Local AddrInfo: ");
    rec.mLocAddr.mBkAddr.mDisplay();
  }
  // These hints drive getaddrinfo in bkCTCPListen: passive addresses for bind, stream sockets, and
  // only the family just resolved. The port is kept as text because getaddrinfo takes the service
  // as a string, so 8080 becomes "8080".
  rec.mHints.ai_flags = AI_PASSIVE;
  rec.mHints.ai_socktype = SOCK_STREAM;
  rec.mHints.ai_family = rec.mLocAddr.mBkAddr.mFamily;
  snprintf(rec.mPortStr, sizeof(rec.mPortStr), "%u", static_cast<unsigned>(port));

  BkCTCPConn* conn = placeListener(this, &rec);
  if (conn == nullptr) return nullptr;
  // With retry, nothing is opened now. The first attempt runs when the timer fires after
  // BK_CTCP_SRV_RETRY_TCP, and the caller gets a listener that is not yet in LISTEN.
  if (isRetry == uTrue) {
    if (armRetry(this, conn, BK_CTCP_SRV_RETRY_TCP) != uTrue) {
      conn->mClean();
      return nullptr;
    }
    BKCTCP_END(SRC, "mInitializeServer:TCP");
    return conn;
  }
  // The key is read before the attempt because the LISTEN callback fired inside
  // bkCTCPInitializeServerFn may clean the record. stillOpen compares the slot against this key to
  // tell whether conn still names this listener.
  BkCTCPMagicKey key = conn->mMagicKey;
  if (bkCTCPInitializeServerFn(conn) != uTrue) {
    conn->mClean();
    return nullptr;
  }
  // The LISTEN callback may already have closed the listener again.
  if (!stillOpen(conn, key)) return nullptr;
  BKCTCP_END(SRC, "mInitializeServer:TCP");
  return conn;
}

// Unix-domain variant. Its address is a filesystem path, so there is no name resolution, and
// socket, bind and listen all run inside bkCTCPInitializeServerFn instead of bkCTCPListen.
BkCTCPConn* BkCTCPEntity::mInitializeServer(const char* path, char pri, void* userPtr,
                                            Boolean isRetry, Boolean forced,
                                            unsigned onePollRcvNum) {
  BKCTCP_START(SRC, "mInitializeServer:UnTCP");
  BkCTCPConn rec;
  rec.mInitConn(mWorld);
  setName(rec.mLocalHostName, path);
  rec.mPri = pri;
  rec.mUserPtr = userPtr;
  rec.mChoice = bkCTCPChoiceServer;
  rec.mEntity = this;
  rec.mConnType = bkCTCPConnTypeUnTCP;
  rec.mOnePollRcvNum = onePollRcvNum >= 2 ? onePollRcvNum : mOnePollRcvNum;
  rec.mIPvMode = bkIPvModeAll;
  rec.mLocAddr.mUnAddr.sun_family = AF_UNIX;
  BkRtn r = bkUtilSetAddrUn(rec.mLocalHostName, &rec.mLocAddr.mUnAddr);
  if (r != bkRtn_SUCCESS) {
    ULOG(L_MIN, APP, SRC, "mInitializeServer : invalid hostName[%s] err{%s:%u}", rec.mLocalHostName,
         bkUtilRtn2Str(r), static_cast<unsigned>(r));
    return nullptr;
  }
  ULOG(L_DEB0, LIBBK, SRC, "conn.localaddr[%s]", rec.mLocalHostName);
  BkCTCPConn* conn = placeListener(this, &rec);
  if (conn == nullptr) return nullptr;
  ULOG(L_DEB0, LIBBK, SRC, "new conn[0x%p] id[%u]", static_cast<void*>(conn), conn->mArrId);
  // Set on the stored record, not on rec, so every later attempt, retries included, reads it. When
  // it is uTrue, bkCTCPInitializeServerFn unlinks the path before bind.
  conn->mForced = forced;
  if (isRetry == uTrue) {
    if (armRetry(this, conn, BK_CTCP_SRV_RETRY_UN) != uTrue) {
      conn->mClean();
      return nullptr;
    }
    BKCTCP_END(SRC, "mInitializeServer:UnTCP");
    return conn;
  }
  BkCTCPMagicKey key = conn->mMagicKey;
  if (bkCTCPInitializeServerFn(conn) != uTrue) {
    conn->mClean();
    return nullptr;
  }
  if (!stillOpen(conn, key)) return nullptr;
  BKCTCP_END(SRC, "mInitializeServer:UnTCP");
  return conn;
}

BkRtn bkCTCPInitializeServer(BkCTCPEntity* pEntity, BkIPvMode ipmode, const char* localHost,
                             unsigned short port, void* userPtr, BkCTCPInitServerOpt* opt,
                             BkCTCPConn** srvConn) {
  BKCTCP_START(SRC, "bkCTCPInitializeServer");
  // Port 0 is rejected, so this overload only binds an explicit port.
  if (pEntity == nullptr || localHost == nullptr || port == 0 || srvConn == nullptr ||
      opt == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPInitializeServer : invalid null input(%p,%p,%u,%p,%p)",
         static_cast<void*>(pEntity), static_cast<const void*>(localHost),
         static_cast<unsigned>(port), static_cast<void*>(srvConn), static_cast<void*>(opt));
    return bkRtn_BADARG;
  }
  // Values of 3 or more are rejected. The unsigned cast also turns negative values into large
  // ones, so they fail the same test.
  if (static_cast<unsigned>(ipmode) >= 3) {
    ULOG(L_MIN, APP, SRC, "bkCTCPInitializeServer : invalid ipmode(%d)", static_cast<int>(ipmode));
    return bkRtn_BADARG;
  }
  if (nameTooLong(localHost)) {
    ULOG(L_MIN, APP, SRC, "bkCTCPInitializeServer : host name too long(%s)", localHost);
    return bkRtn_BADARG;
  }
  BkCTCPConn* conn = pEntity->mInitializeServer(localHost, port, opt->mPri, userPtr, opt->mIsRetry,
                                                opt->mIsSoftClose, opt->mOnePollRcvNum, ipmode);
  // Any failure inside mInitializeServer maps to bkRtn_BADVAL, including a listener closed by its
  // own LISTEN callback, and *srvConn is left untouched.
  if (conn == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPInitializeServer : invalid value");
    return bkRtn_BADVAL;
  }
  *srvConn = conn;
  BKCTCP_END(SRC, "bkCTCPInitializeServer");
  return bkRtn_SUCCESS;
}

BkRtn bkCTCPInitializeServer(BkCTCPEntity* pEntity, const char* localHost, void* userPtr,
                             BkCTCPInitServerOpt* opt, BkCTCPConn** srvConn) {
  BKCTCP_START(SRC, "bkCTCPInitializeServer");
  // This overload has no port, so the path itself is the only address checked.
  if (pEntity == nullptr || localHost == nullptr || srvConn == nullptr || opt == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPInitializeServer : invalid null input(%p,%p,%p,%p)",
         static_cast<void*>(pEntity), static_cast<const void*>(localHost),
         static_cast<void*>(srvConn), static_cast<void*>(opt));
    return bkRtn_BADARG;
  }
  // A cut path would name another socket.
  if (localHost[0] == '\0' || nameTooLong(localHost)) {
    ULOG(L_MIN, APP, SRC, "bkCTCPInitializeServer : invalid path(%s)", localHost);
    return bkRtn_BADARG;
  }
  BkCTCPConn* conn = pEntity->mInitializeServer(localHost, opt->mPri, userPtr, opt->mIsRetry,
                                                opt->mForced, opt->mOnePollRcvNum);
  if (conn == nullptr) {
    ULOG(L_MIN, APP, SRC, "bkCTCPInitializeServer : invalid value");
    return bkRtn_BADVAL;
  }
  *srvConn = conn;
  BKCTCP_END(SRC, "bkCTCPInitializeServer");
  return bkRtn_SUCCESS;
}

// ---------------------------------------------------------------------------
// Start attempt and binding

Boolean bkCTCPListen(BkCTCPConn* conn) {
  BKCTCP_START(SRC, "bkCTCPListen");
  // With a host name, each getaddrinfo result is tried in order until one socket opens, is
  // configured and binds. With an empty name, the address already in mLocAddr is bound. On uFalse
  // the caller closes mFd through attemptFailed.
  BkCTCPEntity* entity = conn->mEntity;
  addrinfo* res = nullptr;
  if (conn->mHostName[0] != '\0') {
    ULOG(L_DEB0, LIBBK, SRC, "host=%s, port=%s", conn->mHostName, conn->mPortStr);
    int gr = getaddrinfo(conn->mHostName, conn->mPortStr, &conn->mHints, &res);
    if (gr != 0) {
      ULOG(L_CRIT, APP, SRC, "ERROR : getaddrinfo() Error [%s]", gai_strerror(gr));
      return uFalse;
    }
    bool bound = false;
    int lastErr = 0;
    for (addrinfo* ai = res; ai != nullptr && !bound; ai = ai->ai_next) {
      BkCTCPAddr a;
      memset(&a, 0, sizeof(a));
      // The copy is capped at sizeof(BkAddr) so a long ai_addrlen cannot overrun a; shorter
      // addresses leave the rest zeroed by the memset.
      size_t n = ai->ai_addrlen > sizeof(BkAddr) ? sizeof(BkAddr) : ai->ai_addrlen;
      memcpy(&a.mBkAddr, ai->ai_addr, n);
      if ((g_logLev & L_DEB0) && (g_procMask & LIBBK)) {
        char room[ADDR_ROOM];
        ULOG(L_DEB0, LIBBK, SRC,
             "\nfamily: %d\nsocktype: %d\nprotocol: %d\naddr: %s\naddrlen: %d\n", ai->ai_family,
             ai->ai_socktype, ai->ai_protocol, bkUtilGetSockAddr(&a.mBkAddr, uTrue, room),
             static_cast<int>(ai->ai_addrlen));
      }
      // Each result gets its own socket, which is closed with mFd reset before moving on if any
      // later step fails. At most one socket is therefore open when the loop ends.
      conn->mFd = socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
      if (conn->mFd < 0) {
        lastErr = errno;
        conn->mFd = -1;
        continue;
      }
      bool ok = bkCTCPSetSockBuffLen(entity, conn->mFd) == uTrue;
      if (ok) {
        BkRtn r = bkUtilSetTCPFd(conn->mFd, BK_CTCP_FD_ALL, modeOfFamily(ai->ai_family));
        if (r != bkRtn_SUCCESS) {
          ULOG(L_MIN, APP, SRC, "bkUtilSetTCPFd fail");
          ok = false;
        }
      }
      // IPv6 addresses such as link-local ones need a scope id to bind, so it is filled from the
      // interface index matching the address.
      if (ok && ai->ai_family == AF_INET6) {
        a.mBkAddr.mIn6.sin6_scope_id = static_cast<uint32_t>(bkUtilGetIfIndex(&a.mBkAddr));
        ULOG(L_DEB0, LIBBK, SRC, "scode-id set(%d)", static_cast<int>(a.mBkAddr.mIn6.sin6_scope_id));
      }
      // Binding uses ai_addrlen rather than sizeof(a), so the length matches the family of this
      // result.
      if (ok && bind(conn->mFd, reinterpret_cast<sockaddr*>(&a.mBkAddr), ai->ai_addrlen) != 0) {
        lastErr = errno;
        ULOG(L_CRIT, APP, SRC, "ERROR : Bind fail err(%d:%s)", lastErr, strerror(lastErr));
        ok = false;
      }
      if (!ok) {
        bkCTCPMakeClose(conn->mFd);
        conn->mFd = -1;
        continue;
      }
      // Only the address that actually bound is stored. lastErr holds the errno of the last failed
      // socket() or bind(), which the failure log below reports.
      conn->mLocAddr = a;
      bound = true;
      ULOG(L_DEB0, LIBBK, SRC, "bind success");
    }
    if (!bound) {
      ULOG(L_CRIT, APP, SRC, "ERROR : Could Not open socket err(%d:%s)", lastErr, strerror(lastErr));
      freeaddrinfo(res);
      return uFalse;
    }
  } else {
    ULOG(L_DEB0, LIBBK, SRC, "hostName is NULL or empty");
    // This path uses the address resolved at set-up and never calls getaddrinfo, so res stays
    // null; that is why the freeaddrinfo calls below test res first.
    BkAddr* la = &conn->mLocAddr.mBkAddr;
    conn->mFd = socket(la->mFamily, SOCK_STREAM, 0);
    if (conn->mFd < 0) {
      conn->mFd = -1;
      ULOG(L_CRIT, APP, SRC, "ERROR : TCP server socket open [%s]", strerror(errno));
      return uFalse;
    }
    // On failure here or at bind, the socket stays in mFd; bkCTCPInitializeServerFn closes it
    // through attemptFailed.
    BkRtn r = bkUtilSetTCPFd(conn->mFd, BK_CTCP_FD_ALL, conn->mIPvMode);
    if (r != bkRtn_SUCCESS) {
      ULOG(L_MIN, APP, SRC, "bkUtilSetTCPFd fail: %s", bkUtilRtn2Str(r));
      return uFalse;
    }
    if (bind(conn->mFd, reinterpret_cast<sockaddr*>(la), inetLen(la)) != 0) {
      char room[ADDR_ROOM];
      ULOG(L_CRIT, APP, SRC, "ERROR : TCP server socket bind [%s]. %s", strerror(errno),
           bkUtilGetSockAddr(la, uFalse, room));
      return uFalse;
    }
  }
  // The mode is taken from the address that actually bound, which may differ from the mode
  // requested at set-up.
  conn->mIPvMode = conn->mLocAddr.mBkAddr.mGetIPvMode();
  ULOG(L_DEB0, LIBBK, SRC, "listen sock IPvMode = %s", ipModeStr(conn->mIPvMode));
  // res is freed on both outcomes of listen.
  if (listen(conn->mFd, BK_CTCP_LISTEN_BACKLOG) != 0) {
    ULOG(L_CRIT, APP, SRC, "ERROR: server socket listen [%s]", strerror(errno));
    if (res != nullptr) freeaddrinfo(res);
    return uFalse;
  }
  if (res != nullptr) freeaddrinfo(res);
  BKCTCP_END(SRC, "bkCTCPListen");
  return uTrue;
}

// One start attempt, called directly at set-up or by the retry timer. On success it registers the
// accept sensor, stops the timer, sets LISTEN and fires the callback, in that order. On failure it
// closes the socket but keeps the record and any timer, so a retrying listener tries again on the
// next tick.
Boolean bkCTCPInitializeServerFn(BkCTCPConn* conn) {
  BKCTCP_START(SRC, "bkCTCPInitializeServerFn");
  if (conn == nullptr) return uFalse;
  BkCTCPEntity* entity = conn->mEntity;
  if (entity == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR: conn(%x) fd(%d) entity is null", hx(conn), conn->mFd);
    return uFalse;
  }
  if (conn->mConnType == bkCTCPConnTypeUnTCP) {
    // A new socket is opened only when none is held, for example after attemptFailed reset mFd.
    if (conn->mFd < 0) {
      conn->mFd = socket(AF_UNIX, SOCK_STREAM, 0);
      if (conn->mFd < 0) {
        conn->mFd = -1;
        ULOG(L_CRIT, APP, SRC, "ERROR : UnTCP server socket open [%s]", strerror(errno));
        return uFalse;
      }
    }
    if (bkUtilSetUnTCPFd(conn->mFd, BK_CTCP_FD_ALL) != bkRtn_SUCCESS) {
      ULOG(L_CRIT, APP, SRC, "ERROR : UnTCP bkUtilSetUnTCPFd");
      return attemptFailed(conn);
    }
    if (bkCTCPSetSockBuffLen(entity, conn->mFd) != uTrue) {
      ULOG(L_CRIT, APP, SRC, "ERROR : UnTCP bkCTCPSetSockBuffLen");
      return attemptFailed(conn);
    }
    // Forced mode removes any existing file at the path first, because bind on a Unix path fails
    // when that file exists. The result is ignored, since a missing file is not an error here.
    if (conn->mForced == uTrue) (void)unlink(conn->mLocAddr.mUnAddr.sun_path);
    if (bind(conn->mFd, reinterpret_cast<sockaddr*>(&conn->mLocAddr.mUnAddr),
             sizeof(sockaddr_un)) != 0) {
      ULOG(L_CRIT, APP, SRC, "ERROR : UnTCP server socket(%s) bind [%s]",
           conn->mLocAddr.mUnAddr.sun_path, strerror(errno));
      return attemptFailed(conn);
    }
    if (listen(conn->mFd, BK_CTCP_LISTEN_BACKLOG) != 0) {
      ULOG(L_CRIT, APP, SRC, "ERROR: UnTCP server socket listen [%s]", strerror(errno));
      return attemptFailed(conn);
    }
  } else if (bkCTCPListen(conn) != uTrue) {
    ULOG(L_MIN, APP, SRC, "TCPListen fail");
    return attemptFailed(conn);
  }
  BkSensorRdFdOpt ro;
  bkSensorRdFdOptSetDefault(&ro);
  ro.mHandleRdFd = bkCTCPHandleAcceptFn;
  ro.mFd = conn->mFd;
  ro.mPri = static_cast<uint8_t>(conn->mPri);
  ro.mUserPtr = conn;
  // Only Unix-domain listeners get a clean handler on their read sensor; TCP listeners pass
  // nullptr.
  ro.mHandleCleanRdFd = conn->mConnType == bkCTCPConnTypeUnTCP ? bkCTCPHandleCleanRdFd : nullptr;
  BkRtn r = bkWorldRegister(entity->mWorld, &ro, &conn->mSensorRdFd);
  if (r != bkRtn_SUCCESS) {
    conn->mSensorRdFd = nullptr;
    ULOG(L_CRIT, APP, SRC, "ERROR : server BkSensorRdFd Register err(%s:%u)", bkUtilRtn2Str(r),
         static_cast<unsigned>(r));
    return attemptFailed(conn);
  }
  // The timer is removed only after the read sensor is registered, so a registration failure above
  // leaves retries running.
  if (conn->mSensorTimer != nullptr) {
    bkWorldUnregister(entity->mWorld, conn->mSensorTimer);
    conn->mSensorTimer = nullptr;
  }
  // The state is set before the callback so the handler sees LISTEN. The handler may clean conn,
  // which is why set-up rechecks with stillOpen.
  conn->mState = bkCTCPStateLISTEN;
  if (entity->mHandleEvent != nullptr) entity->mHandleEvent(entity, conn, bkCTCPStateLISTEN);
  BKCTCP_END(SRC, "bkCTCPInitializeServerFn");
  return uTrue;
}

// The result of the attempt is ignored because a failure leaves the timer armed for the next
// interval. A null user pointer unregisters the timer, since there is no listener to retry.
void bkCTCPInitializeServerRetryFn(BkWorld* pWorld, BkSensorTimer* sensor) {
  void* user = nullptr;
  bkSensorTimerGetUserPtr(sensor, &user);
  BkCTCPConn* conn = static_cast<BkCTCPConn*>(user);
  if (conn == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR: bkCTCPInitializeServerRetryFn conn is null");
    if (sensor != nullptr) bkWorldUnregister(pWorld, sensor);
    return;
  }
  ULOG(L_DEB0, LIBBK, SRC, "bkCTCPInitializeServerRetryFn : conn[%p]", static_cast<void*>(conn));
  (void)bkCTCPInitializeServerFn(conn);
}

// ---------------------------------------------------------------------------
// Accept

void bkCTCPHandleAcceptFn(BkWorld* pWorld, BkSensorRdFd* sensor) {
  // Runs once per readiness of the listening fd and accepts exactly one connection; further
  // pending connections wait for the next readiness.
  void* user = nullptr;
  xi32 lfd = -1;
  bkSensorRdFdGetUserPtr(sensor, &user);
  bkSensorRdFdGetFd(sensor, &lfd);
  BkCTCPConn* srv = static_cast<BkCTCPConn*>(user);
  if (srv == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR: serverConn(%d) is null", lfd);
    // A read sensor without its listener record or entity ends the process with status 1.
    exit(1);
  }
  BkCTCPEntity* entity = srv->mEntity;
  if (entity == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR: entity fd(%d) is null", lfd);
    exit(1);
  }
  // Signals are held only around accept, and released on both the error and success paths if
  // holding succeeded.
  bool held = bkWorldHoldSignals(pWorld) == bkRtn_SUCCESS;
  BkCTCPAddr peer;
  memset(&peer, 0, sizeof(peer));
  // plen starts at the size of the largest address this listener can return. sockaddr_in6 also
  // covers IPv4 peers.
  socklen_t plen;
  bool isUn = srv->mConnType == bkCTCPConnTypeUnTCP;
  if (isUn) {
    ULOG(L_DEB0, LIBBK, SRC, "accept for UNIX TCP");
    plen = sizeof(sockaddr_un);
  } else {
    ULOG(L_DEB0, LIBBK, SRC, "accept for network TCP");
    plen = sizeof(sockaddr_in6);
  }
  int nfd = accept(lfd, reinterpret_cast<sockaddr*>(&peer), &plen);
  if (nfd < 0) {
    int e = errno;
    if (held) bkWorldReleaseSignals(pWorld);
    unsigned hold = entity->mConnArray != nullptr ? entity->mConnArray->mHoldNum : 0;
    ULOG(L_CRIT, APP, SRC, "ERROR:openFdNum(%d) serverSocket xaccept(%d) err(%d)[%s]",
         static_cast<int>(hold), lfd, e, strerror(e));
    // Transient errors drop only this attempt, and the listener stays registered. ENFILE and
    // EMFILE report FDMAX and keep listening. Any other error reports BADDATA and closes the
    // listener.
    switch (e) {
      case EINTR:
      case EAGAIN:
      case ENOMEM:
      case EFAULT:
      case ECONNABORTED:
        return;
      case ENFILE:
      case EMFILE:
        if (entity->mHandleEvent != nullptr) entity->mHandleEvent(entity, srv, bkCTCPStateFDMAX);
        return;
      default: {
        BkCTCPMagicKey key = srv->mMagicKey;
        if (entity->mHandleEvent != nullptr) entity->mHandleEvent(entity, srv, bkCTCPStateBADDATA);
        // The callback may have closed the listener itself.
        if (stillOpen(srv, key)) srv->mClean();
        return;
      }
    }
  }
  ULOG(L_DEB0, LIBBK, SRC, "accept success. fd(%d)", nfd);
  if (held) bkWorldReleaseSignals(pWorld);

  // The accepted fd is configured by the listener's type, and for TCP by the peer's address
  // family.
  BkRtn r = isUn ? bkUtilSetUnTCPFd(nfd, BK_CTCP_FD_ALL)
                 : bkUtilSetTCPFd(nfd, BK_CTCP_FD_ALL, peer.mBkAddr.mGetIPvMode());
  if (r != bkRtn_SUCCESS) {
    ULOG(L_MIN, APP, SRC, "bkUtilSetTCPFd fail: %s", bkUtilRtn2Str(r));
    bkCTCPMakeClose(nfd);
    return;
  }
  // Until a slot is taken, failures close nfd directly with bkCTCPMakeClose.
  if (bkCTCPSetSockBuffLen(entity, nfd) != uTrue) {
    bkCTCPMakeClose(nfd);
    return;
  }
  // The accepted record inherits priority, user pointer, soft-close, per-poll receive count and
  // mCopyPtr from the listener. bkCTCPChoiceGClient marks it as accepted rather than as the
  // listener.
  BkCTCPConn rec;
  rec.mInitConn(entity->mWorld);
  rec.mEntity = entity;
  rec.mFd = nfd;
  rec.mChoice = bkCTCPChoiceGClient;
  rec.mConnType = srv->mConnType;
  rec.mPri = srv->mPri;
  rec.mUserPtr = srv->mUserPtr;
  rec.mIsSoftClose = srv->mIsSoftClose;
  rec.mOnePollRcvNum = srv->mOnePollRcvNum;
  rec.mCopyPtr = srv->mCopyPtr;
  void* ptr = nullptr;
  xui32 idx = 0;
  BkCTCPConn* conn = entity->mConnArray->mSet(&rec, &ptr, &idx);
  if (conn == nullptr) {
    ULOG(L_CRIT, APP, SRC, "ERROR : new BkCTCPConn Set");
    bkCTCPMakeClose(nfd);
    return;
  }
  // Once the slot holds the record, failure goes through conn->mClean instead of bkCTCPMakeClose.
  if (entity->mAttachSlot(conn, idx, ptr) != uTrue) {
    ULOG(L_CRIT, APP, SRC, "ERROR : new BkCTCPMsg Set");
    conn->mClean();
    return;
  }
  // accept can report a length larger than the buffer it was given when the address was cut short,
  // so the copy is capped at sizeof(BkCTCPAddr).
  size_t n = plen > sizeof(BkCTCPAddr) ? sizeof(BkCTCPAddr) : plen;
  memcpy(&conn->mPeerAddr, &peer, n);
  bkCTCPMakeConnected(entity, conn);
}
