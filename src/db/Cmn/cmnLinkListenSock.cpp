// The TCP and Unix-domain listen links.
#include "cmnLinkListenSock.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "acpInet.h"
#include "acpPrintf.h"
#include "cmbError.h"
#include "cmnLinkPeerSock.h"
#include "cmnLinkPeerTCP.h"
#include "cmnLinkPeerUNIX.h"

namespace {

constexpr const acp_char_t* sSourceTCP = "src/cm/cmn/cmnLinkListenTCP";
constexpr const acp_char_t* sSourceUNIX = "src/cm/cmn/cmnLinkListenUNIX";

// The casts hold because a cmnLinkListenSock begins with cmnLinkListen, which begins with cmnLink,
// so every link pointer here is the address of the whole record.
inline cmnLinkListenSock* sListen(cmnLink* aLink) { return reinterpret_cast<cmnLinkListenSock*>(aLink); }
inline cmnLinkListenSock* sListen(cmnLinkListen* aLink) { return reinterpret_cast<cmnLinkListenSock*>(aLink); }

// Shared by both map functions: the asserts check that the allocation-table row that chose this
// map matches the link's type and implementation before the TCP or UNIX tables are installed.
ACI_RC sMap(cmnLink* aLink, acp_uint32_t aImpl, const cmnLinkOP* aOp, const cmnLinkListenOP* aListenOp,
            const acp_char_t* aSource) {
  CM_ASSERT(aSource, aLink->mType == CMN_LINK_TYPE_LISTEN, "aLink->mType == CMN_LINK_TYPE_LISTEN");
  CM_ASSERT(aSource, aLink->mImpl == aImpl, "aLink->mImpl == aImpl");
  aLink->mOp = aOp;
  reinterpret_cast<cmnLinkListen*>(aLink)->mListenOp = aListenOp;
  return ACI_SUCCESS;
}

// Sets an int option to 1; used for SO_REUSEADDR and also for IPV6_V6ONLY. On failure the return
// code is formatted into aFormat, e.g. "SO_REUSEADDR: %d", and also left in errno for the error
// record.
ACI_RC sSetReuse(acp_sock_t* aSock, acp_sint32_t aLevel, acp_sint32_t aOption, const acp_char_t* aFormat,
                 const acp_char_t* aSource) {
  const acp_sint32_t sOne = 1;
  const acp_rc_t sRC = acpSockSetOpt(aSock, aLevel, aOption, &sOne, sizeof(sOne));
  if (sRC != ACP_RC_SUCCESS) {
    acp_char_t sText[64];
    (void)acpSnprintf(sText, sizeof(sText), aFormat, sRC);
    errno = sRC;
    CM_SET_ERROR(aSource, cmERR_SETSOCKOPT_FAIL, sText);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

// Bind first, then listen. A failure in either leaves the socket open; only Close releases it.
ACI_RC sBindAndListen(cmnLinkListenSock* aLink, const acp_sock_addr_t* aAddr, acp_sock_len_t aAddrLen,
                      acp_uint32_t aBacklog, const acp_char_t* aSource) {
  acp_rc_t sRC = acpSockBind(&aLink->mSock, aAddr, aAddrLen, ACP_FALSE);
  if (sRC != ACP_RC_SUCCESS) {
    errno = sRC;
    CM_SET_ERROR(aSource, cmERR_SOCKET_BIND_ERROR);
    return ACI_FAILURE;
  }
  sRC = acpSockListen(&aLink->mSock, static_cast<acp_sint32_t>(aBacklog));
  if (sRC != ACP_RC_SUCCESS) {
    errno = sRC;
    CM_SET_ERROR(aSource, cmERR_LISTEN_FAIL);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

// A failed open resets the handle to -1 so Close and a later Listen see no socket.
ACI_RC sOpen(cmnLinkListenSock* aLink, acp_sint32_t aFamily, const acp_char_t* aSource) {
  const acp_rc_t sRC = acpSockOpen(&aLink->mSock, aFamily, SOCK_STREAM, 0);
  if (sRC != ACP_RC_SUCCESS) {
    aLink->mSock.mHandle = -1;
    errno = sRC;
    CM_SET_ERROR(aSource, cmERR_SOCKET_OPEN_ERROR);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

// Accepts the waiting connection into a new server-side peer of aImpl. The
// connection is taken even when no peer can be made for it.
ACI_RC sAccept(cmnLinkListenSock* aLink, acp_uint32_t aImpl, acp_sock_len_t aScratchRoom, cmnLinkPeer** aPeer,
               const acp_char_t* aSource) {
  *aPeer = nullptr;
  cmnLink* sNew = nullptr;
  void* sDesc = nullptr;
  // Either the link allocation or the descriptor lookup can fail; both paths drain the waiting
  // connection below.
  if (cmnLinkAlloc(&sNew, CMN_LINK_TYPE_PEER_SERVER, aImpl) != ACI_SUCCESS ||
      reinterpret_cast<cmnLinkPeer*>(sNew)->mPeerOp->mGetDesc(reinterpret_cast<cmnLinkPeer*>(sNew), &sDesc) !=
          ACI_SUCCESS) {
    // Keep the backlog from filling with connections nobody will serve.
    acp_sock_t sScratch = {-1, ACP_TRUE};
    // 128 bytes holds the peer address; aScratchRoom caps the length the accept may write, 128 for
    // TCP and sizeof(sockaddr_un) for UNIX.
    acp_uint8_t sAddr[128];
    acp_sock_len_t sAddrLen = aScratchRoom;
    if (acpSockAccept(&sScratch, &aLink->mSock, reinterpret_cast<acp_sock_addr_t*>(sAddr), &sAddrLen) ==
        ACP_RC_SUCCESS) {
      (void)acpSockClose(&sScratch);
    }
    // sNew is non-null when only mGetDesc failed; the assert makes a failing free an assertion
    // failure rather than a silent leak.
    if (sNew != nullptr) {
      CM_ASSERT(aSource, cmnLinkFree(sNew) == ACI_SUCCESS, "cmnLinkFree(sLink) == ACI_SUCCESS");
    }
    return ACI_FAILURE;
  }
  cmnLinkPeer* sPeer = reinterpret_cast<cmnLinkPeer*>(sNew);
  acp_rc_t sRC;
  // The TCP descriptor keeps the remote address and the length the accept wrote back; the UNIX
  // path treats the descriptor as a bare socket and records no address.
  if (aImpl == CMN_LINK_IMPL_TCP) {
    cmnLinkDescTCP* sTcpDesc = static_cast<cmnLinkDescTCP*>(sDesc);
    acp_sock_len_t sAddrLen = sizeof(sTcpDesc->mAddr);
    sRC = acpSockAccept(&sTcpDesc->mSock, &aLink->mSock, reinterpret_cast<acp_sock_addr_t*>(sTcpDesc->mAddr),
                        &sAddrLen);
    sTcpDesc->mAddrLen = sAddrLen;
  } else {
    sRC = acpSockAccept(static_cast<acp_sock_t*>(sDesc), &aLink->mSock, nullptr, nullptr);
  }
  // A failed accept marks the descriptor's socket -1 before the link is freed below.
  if (sRC != ACP_RC_SUCCESS) {
    static_cast<acp_sock_t*>(sDesc)->mHandle = -1;
    errno = sRC;
    CM_SET_ERROR(aSource, cmERR_ACCEPT_FAIL);
  } else if (sPeer->mPeerOp->mSetOptions(sPeer, 0) == ACI_SUCCESS) {
    *aPeer = sPeer;
    return ACI_SUCCESS;
  }
  // Reached after a failed accept or a failed SetOptions; the error recorded by that step is what
  // the caller sees.
  CM_ASSERT(aSource, cmnLinkFree(sNew) == ACI_SUCCESS, "cmnLinkFree(sLink) == ACI_SUCCESS");
  return ACI_FAILURE;
}

}  // namespace

// Entries follow the field order of cmnLinkOP: name, then initialize, finalize, close, get socket,
// get and set dispatch info.
const cmnLinkOP gCmnLinkListenOpTCPClient = {
    "TCP-LISTEN",
    cmnLinkListenInitializeTCP,
    cmnLinkListenFinalizeTCP,
    cmnLinkListenCloseTCP,
    cmnLinkListenGetSocketTCP,
    cmnLinkListenGetDispatchInfoTCP,
    cmnLinkListenSetDispatchInfoTCP,
};
const cmnLinkListenOP gCmnLinkListenListenOpTCPClient = {cmnLinkListenListenTCP, cmnLinkListenAcceptTCP};

const cmnLinkOP gCmnLinkListenOpUNIXClient = {
    "UNIX-LISTEN",
    cmnLinkListenInitializeUNIX,
    cmnLinkListenFinalizeUNIX,
    cmnLinkListenCloseUNIX,
    cmnLinkListenGetSocketUNIX,
    cmnLinkListenGetDispatchInfoUNIX,
    cmnLinkListenSetDispatchInfoUNIX,
};
const cmnLinkListenOP gCmnLinkListenListenOpUNIXClient = {cmnLinkListenListenUNIX, cmnLinkListenAcceptUNIX};

// These map and size functions fill the TCP and UNIX listen rows of gCmnLinkAllocInfoClient.
ACI_RC cmnLinkListenMapTCP(cmnLink* aLink) {
  return sMap(aLink, CMN_LINK_IMPL_TCP, &gCmnLinkListenOpTCPClient, &gCmnLinkListenListenOpTCPClient, sSourceTCP);
}
acp_uint32_t cmnLinkListenSizeTCP() { return sizeof(cmnLinkListenSock); }
ACI_RC cmnLinkListenMapUNIX(cmnLink* aLink) {
  return sMap(aLink, CMN_LINK_IMPL_UNIX, &gCmnLinkListenOpUNIXClient, &gCmnLinkListenListenOpUNIXClient,
              sSourceUNIX);
}
acp_uint32_t cmnLinkListenSizeUNIX() { return sizeof(cmnLinkListenSock); }

// Handle -1 is the "no socket" mark that Close skips and Listen requires.
ACI_RC cmnLinkListenInitializeTCP(cmnLink* aLink) {
  sListen(aLink)->mSock.mHandle = -1;
  sListen(aLink)->mSock.mBlockMode = ACP_TRUE;
  sListen(aLink)->mDispatchInfo = 0;
  return ACI_SUCCESS;
}
// Goes through the op table, so a UNIX link also lands in the shared Close.
ACI_RC cmnLinkListenFinalizeTCP(cmnLink* aLink) { return aLink->mOp->mClose(aLink); }
// Safe to repeat: a second call finds -1 and does nothing. The close result is ignored, so this
// always succeeds.
ACI_RC cmnLinkListenCloseTCP(cmnLink* aLink) {
  acp_sock_t* sSock = &sListen(aLink)->mSock;
  if (sSock->mHandle != -1) {
    (void)acpSockClose(sSock);
    sSock->mHandle = -1;
  }
  return ACI_SUCCESS;
}
ACI_RC cmnLinkListenGetSocketTCP(cmnLink* aLink, acp_sock_t** aSock) {
  *aSock = &sListen(aLink)->mSock;
  return ACI_SUCCESS;
}
ACI_RC cmnLinkListenGetDispatchInfoTCP(cmnLink* aLink, acp_sint32_t* aDispatchInfo) {
  *aDispatchInfo = sListen(aLink)->mDispatchInfo;
  return ACI_SUCCESS;
}
ACI_RC cmnLinkListenSetDispatchInfoTCP(cmnLink* aLink, acp_sint32_t aDispatchInfo) {
  sListen(aLink)->mDispatchInfo = aDispatchInfo;
  return ACI_SUCCESS;
}

// The Unix-domain listen link has the same record: its plain operations are
// the TCP ones.
ACI_RC cmnLinkListenInitializeUNIX(cmnLink* aLink) { return cmnLinkListenInitializeTCP(aLink); }
ACI_RC cmnLinkListenFinalizeUNIX(cmnLink* aLink) { return cmnLinkListenFinalizeTCP(aLink); }
ACI_RC cmnLinkListenCloseUNIX(cmnLink* aLink) { return cmnLinkListenCloseTCP(aLink); }
ACI_RC cmnLinkListenGetSocketUNIX(cmnLink* aLink, acp_sock_t** aSock) {
  return cmnLinkListenGetSocketTCP(aLink, aSock);
}
ACI_RC cmnLinkListenGetDispatchInfoUNIX(cmnLink* aLink, acp_sint32_t* aDispatchInfo) {
  return cmnLinkListenGetDispatchInfoTCP(aLink, aDispatchInfo);
}
ACI_RC cmnLinkListenSetDispatchInfoUNIX(cmnLink* aLink, acp_sint32_t aDispatchInfo) {
  return cmnLinkListenSetDispatchInfoTCP(aLink, aDispatchInfo);
}

// Refused while a socket is open, so a relisten needs Close first.
ACI_RC cmnLinkListenListenTCP(cmnLinkListen* aLink, cmnLinkListenArg* aArg) {
  cmnLinkListenSock* sLink = sListen(aLink);
  if (sLink->mSock.mHandle != -1) {
    CM_SET_ERROR(sSourceTCP, cmERR_SOCKET_ALREADY_OPENED);
    return ACI_FAILURE;
  }
  // The port goes to getaddrinfo as a decimal string, e.g. 20300 becomes "20300"; 16 bytes fit any
  // 32-bit value.
  acp_char_t sPort[16];
  (void)acpSnprintf(sPort, sizeof(sPort), "%u", aArg->mTCP.mPort);
  struct addrinfo* sList = nullptr;
  // A null host with AI_PASSIVE asks for the wildcard address; mIPv6 of 1 or 2 picks AF_INET6, 0
  // picks AF_INET.
  const acp_rc_t sRC = acpInetGetAddrInfo(&sList, nullptr, sPort, SOCK_STREAM, AI_PASSIVE,
                                          aArg->mTCP.mIPv6 != 0 ? AF_INET6 : AF_INET);
  // An empty list counts as a resolution failure even when the call itself succeeded.
  if (sRC != ACP_RC_SUCCESS || sList == nullptr) {
    cmnLinkSetResolveError(sSourceTCP, sRC);
    if (sList != nullptr) {
      acpInetFreeAddrInfo(sList);
    }
    return ACI_FAILURE;
  }
  // Only the first resolved address is used. Each step runs only after the previous one succeeded,
  // and the list is freed on every path.
  ACI_RC sResult = sOpen(sLink, sList->ai_family, sSourceTCP);
  if (sResult == ACI_SUCCESS) {
    sResult = sSetReuse(&sLink->mSock, SOL_SOCKET, SO_REUSEADDR, "SO_REUSEADDR: %d", sSourceTCP);
  }
  // IPV6_V6ONLY is set only for mIPv6 2 and only when the resolved family really is IPv6.
  if (sResult == ACI_SUCCESS && sList->ai_family == AF_INET6 && aArg->mTCP.mIPv6 == 2) {
    sResult = sSetReuse(&sLink->mSock, IPPROTO_IPV6, IPV6_V6ONLY, "IPV6_V6ONLY: %d", sSourceTCP);
  }
  if (sResult == ACI_SUCCESS) {
    sResult = sBindAndListen(sLink, sList->ai_addr, sList->ai_addrlen, aArg->mTCP.mMaxListen, sSourceTCP);
  }
  acpInetFreeAddrInfo(sList);
  return sResult;
}

ACI_RC cmnLinkListenAcceptTCP(cmnLinkListen* aLink, cmnLinkPeer** aPeer) {
  return sAccept(sListen(aLink), CMN_LINK_IMPL_TCP, 128, aPeer, sSourceTCP);
}

ACI_RC cmnLinkListenListenUNIX(cmnLinkListen* aLink, cmnLinkListenArg* aArg) {
  cmnLinkListenSock* sLink = sListen(aLink);
  if (sLink->mSock.mHandle != -1) {
    CM_SET_ERROR(sSourceUNIX, cmERR_SOCKET_ALREADY_OPENED);
    return ACI_FAILURE;
  }
  const acp_char_t* sPath = aArg->mUNIX.mFilePath;
  // strnlen reads at most 108 characters, so a long path is not scanned to its end; 108 or more
  // gives the truncation error, since sun_path also needs the terminating NUL.
  if (strnlen(sPath, CMN_LINK_UNIX_PATH_MAX + 1) > CMN_LINK_UNIX_PATH_MAX) {
    CM_SET_ERROR(sSourceUNIX, cmERR_UNIX_PATH_TRUNCATED);
    return ACI_FAILURE;
  }
  // The socket is opened before the path is checked on disk; a failure after this leaves it open
  // until Close.
  if (sOpen(sLink, AF_UNIX, sSourceUNIX) != ACI_SUCCESS ||
      sSetReuse(&sLink->mSock, SOL_SOCKET, SO_REUSEADDR, "SO_REUSEADDR: %d", sSourceUNIX) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  struct sockaddr_un sAddr;
  // Zeroing makes the copied path NUL-terminated and clears the rest of the address.
  memset(&sAddr, 0, sizeof(sAddr));
  sAddr.sun_family = AF_UNIX;
  (void)acpSnprintf(sAddr.sun_path, sizeof(sAddr.sun_path), "%s", sPath);
  // Only a socket left behind by an earlier listener is removed; a regular
  // file (or anything else) at the path is kept, and the bind refuses it.
  struct stat sStat;
  // lstat does not follow symlinks, so a symlink to a socket is kept and the bind fails on it. The
  // unlink result is ignored; a failed removal shows up as a bind error.
  if (lstat(sAddr.sun_path, &sStat) == 0 && S_ISSOCK(sStat.st_mode)) {
    (void)unlink(sAddr.sun_path);
  }
  // The full structure size is passed as the address length, not the path length.
  return sBindAndListen(sLink, reinterpret_cast<acp_sock_addr_t*>(&sAddr), sizeof(sAddr),
                        aArg->mUNIX.mMaxListen, sSourceUNIX);
}

ACI_RC cmnLinkListenAcceptUNIX(cmnLinkListen* aLink, cmnLinkPeer** aPeer) {
  // The scratch room here is the size of a Unix-domain address, for the drain accept after a
  // failed allocation.
  return sAccept(sListen(aLink), CMN_LINK_IMPL_UNIX, static_cast<acp_sock_len_t>(sizeof(struct sockaddr_un)), aPeer,
                 sSourceUNIX);
}
