// The TCP peer link: connect with address iteration, and link information.
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "acpPrintf.h"
#include "cmbError.h"
#include "cmnLinkPeerSock.h"
#include "cmnLinkPeerTCP.h"

// Connect resolves every target through this pointer rather than by a direct call, so assigning
// another function with the same signature changes how names and ports become address lists.
cmnLinkResolveFunction gCmnLinkPeerResolveTCP = acpInetGetAddrInfo;

namespace {

constexpr const acp_char_t* sSource = "src/cm/cmn/cmnLinkPeerTCP";

inline cmnLinkPeerTCP* sTcp(cmnLinkPeer* aLink) { return reinterpret_cast<cmnLinkPeerTCP*>(aLink); }

void sCloseSocket(cmnLinkPeerTCP* aLink) {
  // The -1 check makes a second close a no-op, and resetting the handle keeps it that way, so
  // failure paths may call this more than once.
  if (aLink->mDesc.mSock.mHandle != -1) {
    (void)acpSockClose(&aLink->mDesc.mSock);
    aLink->mDesc.mSock.mHandle = -1;
  }
}

// Opens a socket of the address's family and connects it within aTimeout.
// 0 when connected (the socket stays open); otherwise the socket is closed,
// *aOpenFailed tells whether the socket could not even be opened, and the
// result is the error of the attempt.
acp_rc_t sTryAddress(cmnLinkPeerTCP* aLink, const struct addrinfo* aAddr, acp_time_t aTimeout, bool* aOpenFailed) {
  *aOpenFailed = false;
  // An address longer than the descriptor's buffer is rejected before any socket is opened;
  // *aOpenFailed stays false, so the caller moves on to the next address.
  if (aAddr->ai_addrlen > CMN_LINK_TCP_ADDR_SIZE) {
    return EINVAL;  // an address the descriptor could not record
  }
  acp_rc_t sRC = acpSockOpen(&aLink->mDesc.mSock, aAddr->ai_family, SOCK_STREAM, 0);
  if (sRC != ACP_RC_SUCCESS) {
    // Marks the socket as not open so later closes skip it.
    aLink->mDesc.mSock.mHandle = -1;
    *aOpenFailed = true;
    return sRC;
  }
  sRC = acpSockTimedConnect(&aLink->mDesc.mSock, aAddr->ai_addr, aAddr->ai_addrlen, aTimeout);
  if (sRC != ACP_RC_SUCCESS) {
    sCloseSocket(aLink);
    return sRC;
  }
  // The connected address is recorded so the remote info keys report the address actually reached;
  // the length check above keeps this copy inside mAddr.
  memcpy(aLink->mDesc.mAddr, aAddr->ai_addr, aAddr->ai_addrlen);
  aLink->mDesc.mAddrLen = aAddr->ai_addrlen;
  return ACP_RC_SUCCESS;
}

// The order in which a host name's addresses are tried: IPv4 then IPv6 (or
// IPv6 first when preferred), at most CMN_LINK_TCP_MAX_ADDRESSES in all,
// other families skipped.
acp_uint32_t sOrderAddresses(const struct addrinfo* aList, bool aPreferIPv6,
                             const struct addrinfo* aOrder[CMN_LINK_TCP_MAX_ADDRESSES]) {
  const struct addrinfo* sV4[CMN_LINK_TCP_MAX_ADDRESSES];
  const struct addrinfo* sV6[CMN_LINK_TCP_MAX_ADDRESSES];
  acp_uint32_t sV4Count = 0;
  acp_uint32_t sV6Count = 0;
  // Collection stops once both lists together hold the maximum, so aOrder can never overflow;
  // addresses past that point are dropped whatever their family.
  for (const struct addrinfo* a = aList; a != nullptr && sV4Count + sV6Count < CMN_LINK_TCP_MAX_ADDRESSES;
       a = a->ai_next) {
    if (a->ai_family == AF_INET) {
      sV4[sV4Count++] = a;
    } else if (a->ai_family == AF_INET6) {
      sV6[sV6Count++] = a;
    }
  }
  // Within each family the resolver's order is kept. Example: a list v6a, v4a, v6b with IPv4
  // preferred is tried as v4a, v6a, v6b.
  const struct addrinfo** sFirst = aPreferIPv6 ? sV6 : sV4;
  const struct addrinfo** sSecond = aPreferIPv6 ? sV4 : sV6;
  const acp_uint32_t sFirstCount = aPreferIPv6 ? sV6Count : sV4Count;
  const acp_uint32_t sSecondCount = aPreferIPv6 ? sV4Count : sV6Count;
  acp_uint32_t sCount = 0;
  for (acp_uint32_t i = 0; i < sFirstCount; i++) aOrder[sCount++] = sFirst[i];
  for (acp_uint32_t i = 0; i < sSecondCount; i++) aOrder[sCount++] = sSecond[i];
  return sCount;
}

// Numeric host and port of an address.
ACI_RC sHostAndPort(const void* aAddr, acp_uint32_t aAddrLen, acp_char_t aHost[CMN_LINK_TCP_HOST_SIZE],
                    acp_char_t aPort[CMN_LINK_TCP_PORT_SIZE]) {
  const acp_sock_addr_t* sAddr = static_cast<const acp_sock_addr_t*>(aAddr);
  if (acpInetGetNameInfo(sAddr, aAddrLen, aHost, CMN_LINK_TCP_HOST_SIZE, NI_NUMERICHOST) != ACP_RC_SUCCESS ||
      acpInetGetServInfo(sAddr, aAddrLen, aPort, CMN_LINK_TCP_PORT_SIZE, NI_NUMERICSERV) != ACP_RC_SUCCESS) {
    CM_SET_ERROR(sSource, cmERR_GETNAMEINFO_FAIL);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

}  // namespace

ACI_RC cmnLinkPeerConnectTCP(cmnLinkPeer* aLink, cmnLinkConnectArg* aArg, acp_time_t aTimeout, acp_sint32_t aOption) {
  cmnLinkPeerTCP* sLink = sTcp(aLink);
  struct in_addr sV4Literal;
  acp_sint32_t sFamily = AF_UNSPEC;
  // The port is always passed as digits, so the resolver is told not to look up a service name.
  acp_sint32_t sFlags = AI_NUMERICSERV;
  bool sLiteral = false;
  if (acpInetStrToAddr(AF_INET, aArg->mTarget, &sV4Literal) == ACP_RC_SUCCESS) {
    sFamily = AF_INET;
    sFlags |= AI_NUMERICHOST;
    sLiteral = true;
  } else if (strchr(aArg->mTarget, ':') != nullptr) {
    sFamily = AF_INET6;
    sFlags |= AI_NUMERICHOST;
    sLiteral = true;
  }
  acp_char_t sPort[CMN_LINK_TCP_PORT_SIZE];
  (void)acpSnprintf(sPort, sizeof(sPort), "%u", static_cast<acp_uint32_t>(aArg->mPort));
  struct addrinfo* sList = nullptr;
  const acp_rc_t sResolveRC = gCmnLinkPeerResolveTCP(&sList, aArg->mTarget, sPort, SOCK_STREAM, sFlags, sFamily);
  // A successful call that returns no list counts as a resolve failure too; a list returned
  // alongside an error is still freed.
  if (sResolveRC != ACP_RC_SUCCESS || sList == nullptr) {
    cmnLinkSetResolveError(sSource, sResolveRC);
    if (sList != nullptr) {
      acpInetFreeAddrInfo(sList);
    }
    return ACI_FAILURE;
  }

  const struct addrinfo* sOrder[CMN_LINK_TCP_MAX_ADDRESSES];
  acp_uint32_t sCount = 0;
  // A literal has one address to try, so only the list's head is used and the family ordering is
  // skipped.
  if (sLiteral) {
    sOrder[sCount++] = sList;
  } else {
    sCount = sOrderAddresses(sList, aArg->mPreferIPv6 != 0, sOrder);
  }
  // Stays the result when no IPv4 or IPv6 address is found and the loop below never runs.
  acp_rc_t sLastRC = ECONNREFUSED;  // a name without IPv4 or IPv6 address
  bool sConnected = false;
  for (acp_uint32_t i = 0; i < sCount && !sConnected; i++) {
    bool sOpenFailed = false;
    sLastRC = sTryAddress(sLink, sOrder[i], aTimeout, &sOpenFailed);
    // Failing to open a socket ends the whole connect at once instead of trying further addresses;
    // a failed connect only moves on to the next address.
    if (sOpenFailed) {
      errno = sLastRC;
      CM_SET_ERROR(sSource, cmERR_SOCKET_OPEN_ERROR);
      acpInetFreeAddrInfo(sList);
      return ACI_FAILURE;
    }
    sConnected = sLastRC == ACP_RC_SUCCESS;
  }
  acpInetFreeAddrInfo(sList);
  if (!sConnected) {
    // The code of the last attempt decides the error: EINVAL, for example from an address too long
    // to record, becomes the invalid-argument error, and anything else the general connect
    // failure.
    errno = sLastRC;
    CM_SET_ERROR(sSource, sLastRC == EINVAL ? cmERR_CONNECT_INVALID_ARGUMENT : cmERR_CONNECT_FAIL);
    return ACI_FAILURE;
  }
  // A connected socket is closed again if the options cannot be applied, so a failed connect never
  // leaves it open.
  if (aLink->mPeerOp->mSetOptions(aLink, aOption) != ACI_SUCCESS) {
    sCloseSocket(sLink);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC cmnLinkPeerGetInfoTCP(cmnLinkPeer* aLink, acp_char_t* aBuffer, acp_uint32_t aBufferSize, acp_uint32_t aKey) {
  return cmnLinkPeerGetInfoInet(&sTcp(aLink)->mDesc, "TCP", aBuffer, aBufferSize, aKey);
}

ACI_RC cmnLinkPeerGetInfoInet(cmnLinkDescTCP* aDesc, const acp_char_t* aImplName, acp_char_t* aBuffer,
                              acp_uint32_t aBufferSize, acp_uint32_t aKey) {
  // Keys are compared by value, so this range test and the local-key test below rely on the order
  // of the key constants.
  if (aKey > CMN_LINK_INFO_REMOTE_SOCKADDR) {
    CM_SET_ERROR(sSource, cmERR_UNSUPPORTED_LINK_INFO_KEY);
    return ACI_FAILURE;
  }
  if (aKey == CMN_LINK_INFO_IMPL) {
    return cmnLinkPutInfoText(sSource, aBuffer, aBufferSize, "%s", aImplName);
  }
  // Returns the raw stored address bytes, not text; the buffer must hold mAddrLen bytes.
  if (aKey == CMN_LINK_INFO_REMOTE_SOCKADDR) {
    if (aBufferSize < aDesc->mAddrLen) {
      CM_SET_ERROR(sSource, cmERR_STRING_TRUNCATED);
      return ACI_FAILURE;
    }
    memcpy(aBuffer, aDesc->mAddr, aDesc->mAddrLen);
    return ACI_SUCCESS;
  }
  acp_char_t sHost[CMN_LINK_TCP_HOST_SIZE];
  acp_char_t sPort[CMN_LINK_TCP_PORT_SIZE];
  // Local keys ask the socket for its own address; every other key, the all-info key included,
  // formats the remote address recorded at connect.
  const bool sLocal = aKey >= CMN_LINK_INFO_LOCAL_ADDRESS && aKey <= CMN_LINK_INFO_LOCAL_PORT;
  if (sLocal) {
    struct sockaddr_storage sAddr;
    acp_sock_len_t sAddrLen = sizeof(sAddr);
    if (acpSockGetName(&aDesc->mSock, reinterpret_cast<acp_sock_addr_t*>(&sAddr), &sAddrLen) !=
        ACP_RC_SUCCESS) {
      CM_SET_ERROR(sSource, cmERR_GETSOCKNAME_FAIL);
      return ACI_FAILURE;
    }
    if (sHostAndPort(&sAddr, sAddrLen, sHost, sPort) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
  } else if (sHostAndPort(aDesc->mAddr, aDesc->mAddrLen, sHost, sPort) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  switch (aKey) {
    case CMN_LINK_INFO_ALL:
      return cmnLinkPutInfoText(sSource, aBuffer, aBufferSize, "%s %s:%s", aImplName, sHost, sPort);
    case CMN_LINK_INFO_LOCAL_ADDRESS:
    case CMN_LINK_INFO_REMOTE_ADDRESS:
      return cmnLinkPutInfoText(sSource, aBuffer, aBufferSize, "%s:%s", sHost, sPort);
    case CMN_LINK_INFO_LOCAL_IP_ADDRESS:
    case CMN_LINK_INFO_REMOTE_IP_ADDRESS:
      return cmnLinkPutInfoText(sSource, aBuffer, aBufferSize, "%s", sHost);
    default:  // the two port keys
      return cmnLinkPutInfoText(sSource, aBuffer, aBufferSize, "%s", sPort);
  }
}
