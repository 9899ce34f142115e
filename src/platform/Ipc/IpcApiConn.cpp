// The ipc interface functions that start and stop the entity and open and
// close its direct connections and extra server.
#include <cstring>

#include "BkCTCP.h"
#include "BkUtil.h"
#include "Ipc.h"
#include "IpcConfig.h"
#include "IpcUtil.h"

namespace {
constexpr const char* SRC = "IpcApiConn";

// Same fallback as in IpcApi.cpp; a null result means ipcInit has not succeeded.
IpcEntity* pick(IpcEntity* e) { return e != nullptr ? e : g_IpcEntity; }

// uTrue when the TCP connection's local address is addr.
bool localAddrIs(IpcConn* conn, const BkAddr& addr) {
  // Only TCP records holding an engine handle can match, so loop-back records are never selected
  // by address.
  if (conn == nullptr || conn->mPrimitive.mChoice != IpcConnChoice_TCP || conn->uc.mTCP == nullptr) return false;
  BkCTCPConnInfo info;
  if (bkCTCPConnGetInfo(conn->uc.mTCP, &info) != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcAppReqDisAllConn> bkCTCPConnGetInfo fail.(%s)", conn->mPrintInfo());
    return false;
  }
  // Both sides have the same sockaddr layout, so ports and addresses compare as stored, without
  // byte-order conversion.
  const sockaddr_storage& a = reinterpret_cast<const sockaddr_storage&>(info.mLocAddr.mBkAddr);
  const sockaddr_storage& b = reinterpret_cast<const sockaddr_storage&>(addr);
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET) {
    const sockaddr_in& x = reinterpret_cast<const sockaddr_in&>(a);
    const sockaddr_in& y = reinterpret_cast<const sockaddr_in&>(b);
    return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
  }
  // For IPv6 only the port and the 16 address bytes count; flow info and scope id are not
  // compared.
  if (a.ss_family == AF_INET6) {
    const sockaddr_in6& x = reinterpret_cast<const sockaddr_in6&>(a);
    const sockaddr_in6& y = reinterpret_cast<const sockaddr_in6&>(b);
    return x.sin6_port == y.sin6_port && memcmp(&x.sin6_addr, &y.sin6_addr, 16) == 0;
  }
  // Families other than IPv4 and IPv6 never match.
  return false;
}

// The physical address of a block named in the configuration; false
// (logged) for an unknown name.
bool namedAddr(xHostID hostID, const char* blkName, xInstID instID, IpcAddrID* out) {
  xBlockID blk = 0;
  // The block id comes from the configuration store by name; the host and instance are taken as
  // given.
  if (ipcUtilConfig()->BlkName2ID(blkName, &blk) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcReqConnection : BlkName2ID(%s) Fail", blkName);
    return false;
  }
  out->value = ipcPhAddr(hostID, blk, instID).value;
  return true;
}

}  // namespace

IpcRtn ipcInit(BkWorld* world, char* blkName, xInstID instID, IpcMsgHandler* msgHandler, void* userPtr,
               IpcInitOpt* opt, IpcEntityChoice choice, IpcEntity** ppEntity) {
  // The choice is checked first, so an out-of-range value is reported even when the pointers are
  // also null.
  if (static_cast<unsigned>(choice) > 2) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcInit : invalid choice [%u]", static_cast<unsigned>(choice));
    return ipcRtn_BADVAL;
  }
  if (world == nullptr || blkName == nullptr || msgHandler == nullptr || opt == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcInit : null input(%p,%p,%p, %p)", static_cast<void*>(world),
         static_cast<void*>(blkName), static_cast<void*>(msgHandler), static_cast<void*>(opt));
    return ipcRtn_BADVAL;
  }
  ULOG(L_DEB3, LIBIPCA, SRC, "ConnQLen(%u) InterConnNum(%u) IntraConnNum(%u) OpRcvNum(%u) LoopConnQLen(%u)",
       opt->mConnQLen, opt->mInterConnNum, opt->mIntraConnNum, opt->mOpRcvNum, opt->mLoopConnQLen);
  // All the setup happens in the constructor; success is read back from mIsValid, since the
  // constructor has no return value.
  IpcEntity* e = new IpcEntity(world, blkName, instID, msgHandler, userPtr, choice, uFalse, opt->mConnQLen,
                               opt->mInterConnNum, opt->mIntraConnNum, opt->mOpRcvNum, opt->mLoopConnQLen,
                               opt->mOutBuffSize);
  // The global is set before the validity check and reset on failure. After a failed call
  // g_IpcEntity is null, whatever it held before.
  g_IpcEntity = e;
  if (e->mIsValid != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "entity = new IpcEntity(%s,%s_%d) Fail", ipcUtilEntityChoice2Str(choice), blkName, instID);
    delete e;
    g_IpcEntity = nullptr;
    return ipcRtn_BADVAL;
  }
  // *ppEntity is written only on success.
  if (ppEntity != nullptr) *ppEntity = e;
  // Made by the first successful call only. Later inits reuse it and ipcTerm leaves it, so its
  // head keeps whatever the last send wrote.
  if (g_IpcMsg == nullptr) {
    // Zeroed: a head field a sender never sets (the user parameter) and the
    // body bytes a short message leaves alone must not carry stale heap bytes
    // to the peer.
    g_IpcMsg = new IpcMsg();
    // ipcDirectSend never sets addresses, so a direct send from this fresh buffer carries these
    // values.
    g_IpcMsg->mHead.mSrcID.value = 0x0F000000u;
    g_IpcMsg->mHead.mDestID.value = 0x0F000000u;
  }
  return ipcRtn_SUCCESS;
}

IpcRtn ipcInit(BkWorld* world, char* blkName, xInstID instID, IpcMsgHandler* msgHandler, void* userPtr,
               IpcEntityChoice choice, IpcEntity** ppEntity) {
  if (static_cast<unsigned>(choice) > 2) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcInit : invalid choice [%u]", static_cast<unsigned>(choice));
    return ipcRtn_BADVAL;
  }
  IpcInitOpt opt;
  // Starts from the library defaults; only the relay kind enlarges the connection counts.
  ipcInitOptSetDefault(&opt);
  // Example: the relay kind gets 4 inter-host and 80 intra-host connections; the others keep the
  // defaults of 1 and 4.
  if (choice == IpcEntityChoice_IPCRDM) {
    opt.mInterConnNum = 4;
    opt.mIntraConnNum = 80;
  }
  return ipcInit(world, blkName, instID, msgHandler, userPtr, &opt, choice, ppEntity);
}

IpcRtn ipcTerm(IpcEntity* pEntity) {
  IpcEntity* e = pick(pEntity);
  if (e == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "Invalid NULL for ipcTerm()");
    return ipcRtn_BADVAL;
  }
  // Whichever entity is deleted, the global is cleared afterwards, even when a different entity
  // was passed in.
  delete e;
  g_IpcEntity = nullptr;
  return ipcRtn_SUCCESS;
}

IpcRtn ipcReqConnection(IpcAddrID addrID, void* userPtr, IpcConn** ppConn, IpcConnOpt* pOpt, IpcEntity* pEntity) {
  if (ppConn == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcReqConnection : null input(%p)", static_cast<void*>(ppConn));
    return ipcRtn_BADVAL;
  }
  // The process has one entity: the argument must be given, the global one
  // is used.
  if (pEntity == nullptr || g_IpcEntity == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcReqConnection : have no IpcEntity object. First call ipcInit()");
    return ipcRtn_BADVAL;
  }
  IpcConnOpt def;
  // Null options take the ipcSetDefault values: all IP versions, reconnect, 500 ms retry, no retry
  // limit, port 0.
  if (pOpt == nullptr) {
    ipcSetDefault(&def);
    pOpt = &def;
  }
  // The connection is tagged IpcConnWith_App; that tag is what lets ipcReqDisAllAppConn find it
  // later in mAppConnArray.
  IpcConn* c = g_IpcEntity->mRequestDirectConn(addrID, pOpt->mLocalHostName, userPtr, pOpt->mReconnect,
                                               pOpt->mRetryTout, pOpt->mRetryNum, IpcConnWith_App, pOpt->mIpMode,
                                               pOpt->mRemoteHostName, pOpt->mRemotePort);
  if (c == nullptr) {
    IpcAddrText t;
    ULOG(L_MIN, LIBIPCA, SRC, "entity->mRequestConnection(%s,%s,%d,%d,%d,%s,%d) Fail", ipcUtilAddrID2Str(addrID, &t),
         pOpt->mLocalHostName, pOpt->mReconnect, pOpt->mRetryTout, pOpt->mRetryNum, pOpt->mRemoteHostName,
         pOpt->mRemotePort);
    return ipcRtn_BADVAL;
  }
  *ppConn = c;
  return ipcRtn_SUCCESS;
}

IpcRtn ipcReqConnection(xHostID hostID, char* blkName, xInstID instID, void* userPtr, IpcConn** ppConn,
                        IpcConnOpt* pOpt, IpcEntity* pEntity) {
  if (blkName == nullptr || ppConn == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcReqConnection : null input(%p,%p)", static_cast<void*>(blkName),
         static_cast<void*>(ppConn));
    return ipcRtn_BADVAL;
  }
  IpcAddrID a;
  // An unknown block name fails here, before any entity check.
  if (!namedAddr(hostID, blkName, instID, &a)) return ipcRtn_BADVAL;
  return ipcReqConnection(a, userPtr, ppConn, pOpt, pEntity);
}

IpcRtn ipcReqDisConn(IpcConn* pConn, IpcEntity* pEntity) {
  if (pConn == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcReqDisConn : null input(%p)", static_cast<void*>(pConn));
    return ipcRtn_BADVAL;
  }
  IpcEntity* e = pick(pEntity);
  if (e == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcReqDisConn : have no IpcEntity: First call ipcInit()");
    return ipcRtn_BADVAL;
  }
  // The description is copied before the request, so the failure line does not read the
  // connection's own text after mRequestDisConn has run. It is cut at 511 characters.
  const char* text = pConn->mPrintInfo();
  char saved[512];
  snprintf(saved, sizeof(saved), "%s", text);
  if (e->mRequestDisConn(pConn) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "entity->mRequestDisConn(%s) Fail", saved);
    return ipcRtn_BADVAL;
  }
  return ipcRtn_SUCCESS;
}

// No caller releases by address, so neither form releases anything: the
// request is logged with its address and refused.
IpcRtn ipcReqDisConn(IpcAddrID addrID, IpcEntity* pEntity) {
  // The entity is still checked, so an uninitialised process gets its own log line before the
  // refusal.
  if (pick(pEntity) == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcReqDisConn : have no IpcEntity. First call ipcInit()");
    return ipcRtn_BADVAL;
  }
  IpcAddrText t;
  ULOG(L_MIN, LIBIPCA, SRC, "ipcReqDisConn : invalid adddress[%s]", ipcUtilAddrID2Str(addrID, &t));
  return ipcRtn_BADVAL;
}

IpcRtn ipcReqDisConn(xHostID hostID, char* blkName, xInstID instID, IpcEntity* pEntity) {
  if (blkName == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcReqDisConn : null input(%p)", static_cast<void*>(blkName));
    return ipcRtn_BADVAL;
  }
  IpcAddrID a;
  // The address form always refuses, so a known name also ends in BADVAL; only the log line
  // differs from an unknown one.
  if (!namedAddr(hostID, blkName, instID, &a)) return ipcRtn_BADVAL;
  return ipcReqDisConn(a, pEntity);
}

int ipcUtilGetConnFd(IpcConn* conn) {
  // A null conn passes this test and is caught by the next one, so it also yields -1.
  if (conn != nullptr && conn->mPrimitive.mChoice != IpcConnChoice_TCP) {
    ULOG(L_MIN, LIBIPCA, SRC, "Invalid choice(%d) for ipcUtilGetConnFd()", static_cast<int>(conn->mPrimitive.mChoice));
    return -1;
  }
  BkCTCPConnInfo info;
  memset(&info, 0, sizeof(info));
  if (conn == nullptr || conn->uc.mTCP == nullptr || bkCTCPConnGetInfo(conn->uc.mTCP, &info) != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcUtilGetConnFd : get connInfo fail");
    return -1;
  }
  // This is the engine's descriptor for the connection; the caller must not close it.
  return info.mFd;
}

IpcRtn ipcReqDisAllAppConn(char* localHostName, xui16 port, IpcEntity* pEntity) {
  IpcEntity* e = pick(pEntity);
  if (e == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcReqDisAllAppConn : have no IpcEntity object. First call ipcInit()");
    return ipcRtn_BADVAL;
  }
  IpcConnPtrArray* set = e->mAppConnArray;
  // "All" needs both an empty (or null) name and port 0. Name "" with port 8000, or a name with
  // port 0, goes through address resolution instead.
  bool all = (localHostName == nullptr || localHostName[0] == '\0') && port == 0;
  BkAddr addr;
  // Resolution uses the entity's IP mode. In the "all" case addr is never filled, and it is never
  // read, because every localAddrIs call is short-circuited by all.
  if (!all && bkUtilSetAddrFromHostName(e->mIpMode, localHostName, &addr, port) != bkRtn_SUCCESS) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcAppReqDisAllAppConn> (%s) resolution fail", localHostName != nullptr ? localHostName : "NULL");
    return ipcRtn_BADVAL;
  }
  int released = 0;
  if (e->mEtcSvConn != nullptr && (all || localAddrIs(e->mEtcSvConn, addr))) {
    ULOG(L_INFO, LIBIPCA, SRC, "EtcSvConn(%s)", e->mEtcSvConn->mPrintInfo());
    if (e->mRequestDisConn(e->mEtcSvConn) != uTrue) ULOG(L_MIN, LIBIPCA, SRC, "ipcAppReqDisAllConn> EtcSvConn Fail");
    // The pointer is cleared whether or not the request succeeded, so the entity no longer refers
    // to that server.
    e->mEtcSvConn = nullptr;
    ++released;
  }
  if (set != nullptr) {
    // The scan stops at the smaller of the highest used id and the array's size; unused slots are
    // skipped.
    for (xui32 i = 0; i < set->mMaxEleId && i < set->mMaxEleNum; ++i) {
      if (set->mArray[i]->mIsUsed != uTrue) continue;
      IpcConn* c = set->mArray[i]->mObj;
      if (!all && !localAddrIs(c, addr)) continue;
      ULOG(L_INFO, LIBIPCA, SRC, "AppConn(%s)", c->mPrintInfo());
      if (e->mRequestDisConn(c) != uTrue) ULOG(L_MIN, LIBIPCA, SRC, "ipcAppReqDisAllConn> GC/Client Conn Fail");
      // Counted even when the request failed, so a failed release still makes the call succeed.
      ++released;
    }
  }
  // The "all" form succeeds even with nothing to release; a filtered form succeeds only when at
  // least one connection matched.
  if (all || released > 0) return ipcRtn_SUCCESS;
  ULOG(L_MIN, LIBIPCA, SRC, "ipcAppReqDisAllConn host(%s) port(%u) is not existed", localHostName, port);
  return ipcRtn_BADVAL;
}

IpcRtn ipcInitServer(BkIPvMode ipmode, char* hname, IpcConn** ppConn, xui16 port, IpcEntity* pEntity) {
  if (hname == nullptr || ppConn == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcInitServer : null input(%p,%p)", static_cast<void*>(hname), static_cast<void*>(ppConn));
    return ipcRtn_BADVAL;
  }
  IpcEntity* e = pick(pEntity);
  if (e == nullptr) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcInitServer : have no IpcEntity. First call ipcInit()");
    return ipcRtn_BADVAL;
  }
  if (e->mInitializeSvConn(ipmode, hname, port) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "ipcInitServer : make server(%s:%u) Fail", hname, port);
    return ipcRtn_BADVAL;
  }
  *ppConn = e->mEtcSvConn;
  return ipcRtn_SUCCESS;
}

IpcRtn ipcResizeOutBuff(IpcConn* conn, xui32 queueLen, Boolean /*forced*/) {
  if (conn == nullptr || queueLen == 0) {
    ULOG(L_MIN, LIBIPCA, SRC, "<ipcAppResizeOutBuff> invalid NULL input");
    return ipcRtn_BADVAL;
  }
  // forced is ignored and uFalse is always passed; a queueLen of 0 has already been refused above.
  if (conn->mResizeOutBuff(queueLen, uFalse) != uTrue) {
    ULOG(L_MIN, LIBIPCA, SRC, "mResizeOutBuff(%d) Fail", queueLen);
    return ipcRtn_BADVAL;
  }
  return ipcRtn_SUCCESS;
}
