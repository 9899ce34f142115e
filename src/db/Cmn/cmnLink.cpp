// Link allocation through the allocation table.
#include "cmnLink.h"

#include <cerrno>
#include <cstring>

#include "acpMem.h"
#include "cmbError.h"
#include "cmnLinkListenSock.h"
#include "cmnLinkPeerIPC.h"
#include "cmnLinkPeerSSL.h"
#include "cmnLinkPeerTCP.h"
#include "cmnLinkPeerUNIX.h"

namespace {

constexpr const acp_char_t* sSource = "src/cm/cmn/cmnLink";

// Feature value by implementation and type: server-side peers over TCP,
// Unix-domain sockets and IPC carry 2.
constexpr acp_uint32_t sFeature[CMN_LINK_IMPL_MAX][CMN_LINK_TYPE_MAX] = {
    {0, 2, 0},  // TCP
    {0, 2, 0},  // UNIX
    {0, 2, 0},  // IPC
    {0, 0, 0},  // SSL
};

}  // namespace

cmnLinkAllocInfo gCmnLinkAllocInfoClient[CMN_LINK_IMPL_MAX * CMN_LINK_TYPE_MAX] = {
    {cmnLinkListenMapTCP, cmnLinkListenSizeTCP},    // TCP listen
    {cmnLinkPeerMapTCP, cmnLinkPeerSizeTCP},        // TCP server peer
    {cmnLinkPeerMapTCP, cmnLinkPeerSizeTCP},        // TCP client peer
    {cmnLinkListenMapUNIX, cmnLinkListenSizeUNIX},  // UNIX listen
    {cmnLinkPeerMapUNIX, cmnLinkPeerSizeUNIX},   // UNIX server peer
    {cmnLinkPeerMapUNIX, cmnLinkPeerSizeUNIX},   // UNIX client peer
    {nullptr, nullptr},                          // IPC listen (none)
    {nullptr, nullptr},                          // IPC server peer (none)
    {cmnLinkPeerClientMapIPC, cmnLinkPeerClientSizeIPC},  // IPC client peer
    {nullptr, nullptr},                          // SSL listen (none)
    {cmnLinkPeerMapSSL, cmnLinkPeerSizeSSL},     // SSL server peer
    {cmnLinkPeerMapSSL, cmnLinkPeerSizeSSL},     // SSL client peer
};

acp_bool_t cmnLinkIsSupportedImpl(acp_uint32_t aImpl) { return aImpl < CMN_LINK_IMPL_MAX ? ACP_TRUE : ACP_FALSE; }

ACI_RC cmnLinkAlloc(cmnLink** aLink, acp_uint32_t aType, acp_uint32_t aImpl) {
  if (aImpl >= CMN_LINK_IMPL_MAX) {
    CM_SET_ERROR(sSource, cmERR_UNSUPPORTED_LINK_IMPL);
    return ACI_FAILURE;
  }
  CM_ASSERT(sSource, aType < CMN_LINK_TYPE_MAX, "aType < CMN_LINK_TYPE_MAX");
  const cmnLinkAllocInfo* sAllocInfo = &gCmnLinkAllocInfoClient[aImpl * CMN_LINK_TYPE_MAX + aType];
  CM_ASSERT(sSource, sAllocInfo->mMap != nullptr, "sAllocInfo->mMap != NULL");
  CM_ASSERT(sSource, sAllocInfo->mSize != nullptr, "sAllocInfo->mSize != NULL");

  void* sRecord = nullptr;
  const acp_rc_t sRC = acpMemAlloc(&sRecord, sAllocInfo->mSize());
  if (sRC != ACP_RC_SUCCESS) {
    errno = sRC;
    return ACI_FAILURE;
  }
  memset(sRecord, 0, sAllocInfo->mSize());
  cmnLink* sLink = static_cast<cmnLink*>(sRecord);
  sLink->mType = aType;
  sLink->mImpl = aImpl;
  sLink->mFeature = sFeature[aImpl][aType];
  sLink->mHeaderKind = CMN_LINK_HEADER_KIND_UNKNOWN;
  acpListInitObj(&sLink->mDispatchListNode, sLink);
  acpListInitObj(&sLink->mReadyListNode, sLink);
  if (sAllocInfo->mMap(sLink) != ACI_SUCCESS || sLink->mOp->mInitialize(sLink) != ACI_SUCCESS) {
    acpMemFree(sRecord);
    return ACI_FAILURE;
  }
  *aLink = sLink;
  return ACI_SUCCESS;
}

ACI_RC cmnLinkFree(cmnLink* aLink) {
  CM_ASSERT(sSource, acpListIsEmpty(&aLink->mDispatchListNode) == ACP_TRUE,
            "acpListIsEmpty(&aLink->mDispatchListNode) == ACP_TRUE");
  if (aLink->mOp->mFinalize(aLink) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  acpMemFree(aLink);
  return ACI_SUCCESS;
}
