// Socket block transfer and the socket dispatcher.
#include "cmnSock.h"

#include <sys/socket.h>

#include <cerrno>

#include "cmbError.h"

namespace {

constexpr const acp_char_t* sSource = "src/cm/cmn/cmnSock";

inline bool sIsClosed(acp_rc_t aRC) { return aRC == ACP_RC_EOF || aRC == ECONNRESET || aRC == ECONNREFUSED; }

acp_sint32_t sEventsOf(cmnDirection aDirection) {
  switch (aDirection) {
    case CMN_DIRECTION_RD: return ACP_POLL_IN;
    case CMN_DIRECTION_WR: return ACP_POLL_OUT;
    case CMN_DIRECTION_RDWR: return ACP_POLL_IN | ACP_POLL_OUT;
    default: return 0;
  }
}

}  // namespace

cmnDispatcherWaitLinkFunction gCmnDispatcherWaitLinkClient[CMN_DISPATCHER_IMPL_MAX] = {
    cmnDispatcherWaitLinkSOCK,
    nullptr,  // the IPC link installs its wait
};

ACI_RC cmnSockRecv(cmbBlock* aBlock, cmnLink* aLink, acp_sock_t* aSock, acp_uint32_t aSize, acp_time_t aTimeout) {
  CM_ASSERT(sSource, aSize <= aBlock->mBlockSize, "aSize <= aBlock->mBlockSize");
  while (aBlock->mDataSize < aSize) {
    if (aTimeout != ACP_TIME_INFINITE &&
        cmnDispatcherWaitLink(aLink, CMN_DIRECTION_RD, aTimeout) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    for (;;) {
      acp_size_t sCount = 0;
      const acp_rc_t sRC = acpSockRecv(aSock, aBlock->mData + aBlock->mDataSize,
                                       static_cast<acp_size_t>(aBlock->mBlockSize - aBlock->mDataSize), &sCount, 0);
      // The result decides first; the count means something only on success.
      if (sRC == ACP_RC_SUCCESS) {
        aBlock->mDataSize = static_cast<acp_uint16_t>(aBlock->mDataSize + sCount);
        break;
      }
      if (sRC == ACP_RC_EINTR) {
        if (aTimeout != ACP_TIME_INFINITE &&
            cmnDispatcherWaitLink(aLink, CMN_DIRECTION_RD, aTimeout) != ACI_SUCCESS) {
          return ACI_FAILURE;
        }
        continue;
      }
      if (sRC == ACP_RC_EAGAIN) {
        if (cmnDispatcherWaitLink(aLink, CMN_DIRECTION_RD, aTimeout) != ACI_SUCCESS) {
          return ACI_FAILURE;
        }
        continue;
      }
      errno = sRC;
      CM_SET_ERROR(sSource, sIsClosed(sRC) ? cmERR_CONNECTION_CLOSED : cmERR_READ_FAIL);
      return ACI_FAILURE;
    }
  }
  return ACI_SUCCESS;
}

ACI_RC cmnSockSend(cmbBlock* aBlock, cmnLink* aLink, acp_sock_t* aSock, acp_time_t aTimeout) {
  if (aBlock->mCursor == aBlock->mDataSize) {
    aBlock->mCursor = 0;
  }
  while (aBlock->mCursor < aBlock->mDataSize) {
    if (aTimeout != ACP_TIME_INFINITE &&
        cmnDispatcherWaitLink(aLink, CMN_DIRECTION_WR, aTimeout) != ACI_SUCCESS) {
      return ACI_FAILURE;
    }
    acp_size_t sCount = 0;
    const acp_rc_t sRC = acpSockSend(aSock, aBlock->mData + aBlock->mCursor,
                                     static_cast<acp_size_t>(aBlock->mDataSize - aBlock->mCursor), &sCount,
                                     MSG_NOSIGNAL);
    if (sRC == ACP_RC_SUCCESS) {
      aBlock->mCursor = static_cast<acp_uint16_t>(aBlock->mCursor + sCount);
      continue;
    }
    if (sRC == ACP_RC_EINTR) {
      continue;
    }
    errno = sRC;
    if (sRC == ACP_RC_EAGAIN) {
      CM_SET_ERROR(sSource, cmERR_SOCKET_WOULD_BLOCK);
    } else if (sRC == ACP_RC_ETIMEDOUT) {
      CM_SET_ERROR(sSource, cmERR_TIMED_OUT);
    } else {
      CM_SET_ERROR(sSource, cmERR_WRITE_FAIL);
    }
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

ACI_RC cmnSockCheck(cmnLink* aLink, acp_sock_t* aSock, acp_bool_t* aIsClosed) {
  (void)aLink;
  acp_rc_t sRC;
  acp_uint8_t sByte;
  do {
    sRC = acpSockRecv(aSock, &sByte, 1, nullptr, MSG_PEEK | MSG_DONTWAIT);
  } while (sRC == ACP_RC_EINTR);
  if (sRC == ACP_RC_SUCCESS || sRC == ACP_RC_EAGAIN) {
    *aIsClosed = ACP_FALSE;
    return ACI_SUCCESS;
  }
  if (sIsClosed(sRC)) {
    *aIsClosed = ACP_TRUE;
    return ACI_SUCCESS;
  }
  errno = sRC;
  CM_SET_ERROR(sSource, cmERR_READ_FAIL);
  return ACI_FAILURE;
}

ACI_RC cmnSockSetBlockingMode(acp_sock_t* aSock, acp_bool_t aBlockingMode) {
  const acp_rc_t sRC = acpSockSetBlockMode(aSock, aBlockingMode);
  if (sRC != ACP_RC_SUCCESS) {
    errno = sRC;
    CM_SET_ERROR(sSource, aBlockingMode == ACP_TRUE ? cmERR_SET_BLOCKING_FAIL : cmERR_SET_NONBLOCKING_FAIL);
    return ACI_FAILURE;
  }
  return ACI_SUCCESS;
}

acp_bool_t cmnDispatcherIsSupportedImpl(acp_uint32_t aImpl) {
  return aImpl < CMN_DISPATCHER_IMPL_MAX ? ACP_TRUE : ACP_FALSE;
}

acp_uint32_t cmnDispatcherImplForLinkImpl(acp_uint32_t aLinkImpl) {
  switch (aLinkImpl) {
    case CMN_LINK_IMPL_TCP:
    case CMN_LINK_IMPL_UNIX:
    case CMN_LINK_IMPL_SSL:
      return CMN_DISPATCHER_IMPL_SOCK;
    case CMN_LINK_IMPL_IPC:
      return CMN_DISPATCHER_IMPL_IPC;
    default:
      return CMN_DISPATCHER_IMPL_MAX;
  }
}

ACI_RC cmnDispatcherWaitLink(cmnLink* aLink, cmnDirection aDirection, acp_time_t aTimeout) {
  const acp_uint32_t sImpl = cmnDispatcherImplForLinkImpl(aLink->mImpl);
  CM_ASSERT("src/cm/cmn/cmnDispatcher", sImpl < CMN_DISPATCHER_IMPL_MAX, "sImpl < CMN_DISPATCHER_IMPL_MAX");
  return gCmnDispatcherWaitLinkClient[sImpl](aLink, aDirection, aTimeout);
}

ACI_RC cmnDispatcherWaitLinkSOCK(cmnLink* aLink, cmnDirection aDirection, acp_time_t aTimeout) {
  acp_sock_t* sSock = nullptr;
  if (aLink->mOp->mGetSock(aLink, &sSock) != ACI_SUCCESS) {
    return ACI_FAILURE;
  }
  acp_rc_t sRC;
  do {
    sRC = acpSockPoll(sSock, sEventsOf(aDirection), aTimeout);
  } while (sRC == ACP_RC_EINTR);
  if (sRC == ACP_RC_SUCCESS) {
    return ACI_SUCCESS;
  }
  errno = sRC;
  CM_SET_ERROR("src/cm/cmn/cmnDispatcherSOCK", sRC == ACP_RC_ETIMEDOUT ? cmERR_TIMED_OUT : cmERR_SELECT_FAIL);
  return ACI_FAILURE;
}
